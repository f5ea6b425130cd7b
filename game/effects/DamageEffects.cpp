// The smoke and fire of damaged units and buildings: emitters attached by the ratio of the
// hit points left. The State bits that record them are part of the world: they are set
// whether or not the emitter could be attached (effects off, object out of sight).
#include "effects/DamageEffects.h"

#include "effects/EffectEmitter.h"
#include "effects/EffectSeams.h"

#include "objects/GameObject.h"

#include <algorithm>

namespace {

constexpr int kSmokeKind = 6;

bool HasAllBits(uint32_t dwType, uint32_t dwBits) { return (dwType & dwBits) == dwBits; }

// The top of the object's box in its own space.
Vec3 BoxTop(const CGameObject* p) { return p->aBox[7]; }

} // namespace

int DamageSmokeRate(float r)
{
    if (r < 0.1f) return 6;
    if (r < 0.2f) return 5;
    if (r < 0.3f) return 4;
    if (r < 0.4f) return 3;
    if (r < 0.5f) return 2;
    return 0;
}

void UpdateDamageEffects(CGameObject* pObject)
{
    if (!pObject || HasAllBits(pObject->Type, 0x2000200) || pObject->m_dwMaxHitPoints == 0)
        return;
    const float r = float(pObject->m_dwCurrentHitPoints) / float(pObject->m_dwMaxHitPoints);
    if (r >= 0.6f)
        return;
    if (pObject->State & STATE_DAMAGE_SMOKE) {
        if (CEffectEmitter* pSmoke = pObject->FindEffect(kSmokeKind))
            if (const int nRate = DamageSmokeRate(r))
                pSmoke->SetRate(nRate);
    } else {
        const float R = pObject->fRadius;
        const Vec3 B = BoxTop(pObject);
        EffectSpawnInfo info;
        info.m_nKind = kSmokeKind;
        info.m_dwFlags = 0xF100F;
        info.m_nFirstFrame = 8;
        info.m_nLastFrame = 15;
        info.m_nFrameRate = 5;
        info.m_vPos = Vec3(0.0f, B.y + 0.5f * R, 0.0f);
        info.m_vEndPos = Vec3(0.0f, B.y + 2.0f * R, 0.0f);
        info.m_fWidth = info.m_fHeight = R;
        info.m_fEndWidth = 2.0f * R;
        info.m_fEndHeight = 2.5f * R;
        if (pObject->Type & 0x100)
            info.m_vPosJitter = Vec3(0.3f * B.x, 0.7f * B.y, 0.3f * B.z);
        else
            info.m_vPosJitter = Vec3(0.3f * B.x, 2.0f, 0.3f * B.z);
        info.m_vEndPosJitter = Vec3(2.0f, 2.0f, 2.0f);
        info.m_fWidthJitter = info.m_fHeightJitter = 0.2f * R;
        info.m_fEndWidthJitter = info.m_fEndHeightJitter = 0.2f * R;
        if (CEffectEmitter* pSmoke = pObject->AttachEffect(&info))
            pSmoke->SetRate(1);
        pObject->SetState(STATE_DAMAGE_SMOKE);
    }
    if (r < 0.2f)
        pObject->AddFireEffect(false);
}

void CGameObject::AddFireEffect(bool /*bFromBlast*/)
{
    if (State & STATE_DAMAGE_FIRE)
        return;
    const float R = fRadius;
    const Vec3 B = BoxTop(this);
    const float H = std::max(R, B.y);
    EffectSpawnInfo info;
    info.m_nKind = 4;
    info.m_dwFlags = 0x20000302;
    info.m_fWidth = R;
    info.m_fHeight = H;
    info.m_vAxis = Vec3(0.0f, 1.0f, 0.0f);
    info.m_dwLightColour = 0x7DC4FF;
    info.m_fLightRange = 2.0f * R;
    const bool bLow = (Type & 0x100) || HasAllBits(Type, 0xC200);
    info.m_vPos = Vec3(0.0f, bLow ? 0.5f * B.y : B.y, 0.0f);
    if (CEffectEmitter* pFire = AttachEffect(&info))
        pFire->SetRate(2);
    SetState(STATE_DAMAGE_FIRE);
}

void StartBurning(CGameObject* pObject)
{
    if (pObject)
        pObject->AddFireEffect(true);
}
