// The armed ground vehicles and the armed ship.
#include "objects/ArmedVehicle.h"

#include "ModelAnim.h"
#include "effects/EffectEmitter.h"
#include "match/MatchGlobals.h"
#include "movement/DriveStep.h"
#include "objects/ArmedWeapons.h"
#include "objects/UnitRecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The wake's effect kind and its first and last frame. CArmedShip::SetState passes the same three
// values to RemoveEffects, so attaching and removing must keep using the same numbers or old wakes
// stay behind.
constexpr int kWakeKind = 7;
constexpr int kWakeTagA = 12;
constexpr int kWakeTagB = 15;
constexpr uint32_t TYPE_DETECTOR_SHIP = 0x80A02;

} // namespace

int GetArmedVehicleEngineSound(int32_t nEngineKind)
{
    // Indexed by engine kind. From kind 4 on the sounds alternate: 4, 6 and 8 give 27, while 5, 7
    // and 9 give 30.
    static const int s_anSounds[10] = {25, 28, 26, 29, 27, 30, 27, 30, 27, 30};
    return nEngineKind >= 0 && nEngineKind <= 9 ? s_anSounds[nEngineKind] : -1;
}

CGameObject* ConstructArmedVehicle(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    return new CArmedVehicle(pMsg, pSpec);
}

CGameObject* ConstructArmedVehicleB(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    return new CArmedVehicleB(pMsg, pSpec);
}

CGameObject* ConstructArmedShip(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    return new CArmedShip(pMsg, pSpec);
}

// ---- Armed vehicle ---------------------------------------------------------------------------

CArmedVehicle::CArmedVehicle(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CArmed(pMsg, pSpec, 0)
{
    // Set here and not in a base constructor, because a virtual call made during construction
    // reaches only the class being built.
    SetLoopSound(GetSoundId(0));
    StartMovementAnimation();
    // Overwrites the first three air target entries and leaves the fourth as it was.
    SetAirTargets(0x10200, 0, 0);
}

CArmedVehicle::~CArmedVehicle() = default;

int CArmedVehicle::GetSoundId(int nEvent)
{
    if (nEvent < 0 || nEvent > 3) return CMoveable::GetSoundId(nEvent);
    if (!m_pSpec || !m_pSpec->pPartRecord) return -1;
    return GetArmedVehicleEngineSound(m_pSpec->pPartRecord->nEngineKind);
}

bool CArmedVehicle::SetState(uint32_t dwBits)
{
    // When the moving unit refuses the change, the animation is left alone and the refusal is
    // passed on.
    if (!CMoveable::SetState(dwBits)) return false;
    UpdateMovementAnimation();
    return true;
}

// ---- Second vehicle class ----------------------------------------------------------------------

CArmedVehicleB::CArmedVehicleB(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CArmed(pMsg, pSpec, 0)
{
    StartMovementAnimation();
    SetAirTargets(0x10200, 0, 0);
    SetLoopSound(GetSoundId(0));
}

CArmedVehicleB::~CArmedVehicleB() = default;

int CArmedVehicleB::GetSoundId(int nEvent)
{
    if (nEvent == 0) return 13;
    if (nEvent >= 1 && nEvent <= 3) return 14;
    return CMoveable::GetSoundId(nEvent);
}

bool CArmedVehicleB::SetState(uint32_t dwBits)
{
    if (!CMoveable::SetState(dwBits)) return false;
    UpdateMovementAnimation();
    return true;
}

// ---- Armed ship ------------------------------------------------------------------------------

CArmedShip::CArmedShip(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CArmed(pMsg, pSpec, 0)
{
    SetAirTargets(0x10200, 0, 0);
    if (pModelAnim) {
        pModelAnim->Stop();
        pModelAnim->SetMode(2);
        pModelAnim->Start(g_dwGameTime);
    }
}

CArmedShip::~CArmedShip() { DestructArmed(); }

int CArmedShip::GetSoundId(int nEvent)
{
    if (nEvent >= 0 && nEvent <= 3) {
        // Any other type, 0x80A02 among them, falls through to the moving unit's sound.
        if (Type == 0x80A01 || Type == 0x81A01) return 30;
        if (Type == 0x180A01) return 13;
    }
    return CMoveable::GetSoundId(nEvent);
}

bool CArmedShip::SetState(uint32_t dwBits)
{
    if (!CMoveable::SetState(dwBits)) return false;
    if (Type == TYPE_DETECTOR_SHIP) return true;
    // Removed before the motion test, so repeated calls while moving do not pile up wakes and a
    // stop clears the last one.
    RemoveEffects(kWakeKind, kWakeTagA, kWakeTagB);
    if (!(State & STATE_MOVING_KEPT)) return true;

    // The wake at the stern, along the ship's heading.
    float fMinZ = aBox[0].z;
    // The smallest z among the box corners is the stern in the ship's own coordinates, where the
    // bow points along +z.
    for (const Vec3& v : aBox)
        fMinZ = std::min(fMinZ, v.z);
    EffectSpawnInfo info;
    info.m_dwFlags = 0x6000100E;
    info.m_nKind = kWakeKind;
    info.m_vPos = Vec3(0.0f, 0.0f, fMinZ);
    // The wake widens with age: a radius of 20 starts it at 10 and ends it at 30.
    info.m_fWidth = info.m_fHeight = 0.5f * fRadiusXZ;
    info.m_fEndWidth = info.m_fEndHeight = 1.5f * fRadiusXZ;
    info.m_nFirstFrame = kWakeTagA;
    info.m_nLastFrame = kWakeTagB;
    info.m_vAxis = Vec3(mWorld._31, mWorld._32, mWorld._33);
    info.m_nFrameRate = 5;
    if (CEffectEmitter* pEmitter = AttachEffect(&info)) pEmitter->SetRate(4);
    return true;
}

int CArmedShip::CanAimAt(CArmed* pTurret, const EnemyInfo* pEntry)
{
    if (!pTurret || !pEntry) return 0;
    // The entry's angle is relative to the turret, so adding the turret's world heading gives the
    // target's world bearing.
    const float a = WrapAnglePi(pTurret->eWorldRot.y + pEntry->ti.A);
    // Wrapping keeps the difference right across the half-turn: heading 3.0 and bearing -3.0
    // differ by 6.0, which wraps to about -0.28 and is accepted.
    const float d = WrapAnglePi(eWorldRot.y - a);
    return std::fabs(d) < 2.0943952f ? 1 : 0;
}
