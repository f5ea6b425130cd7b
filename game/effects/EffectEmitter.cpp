// Spawn requests and the emitters that repeat them.
#include "effects/EffectEmitter.h"

#include "effects/EffectSeams.h"
#include "3DObject.h"

#include <algorithm>
#include <cstring>

void EffectSpawnInfo::SetFloat(int nWord, float f)
{
    std::memcpy(&adwWords[nWord], &f, 4);
}

float EffectSpawnInfo::GetFloat(int nWord) const
{
    float f;
    std::memcpy(&f, &adwWords[nWord], 4);
    return f;
}

uint32_t FramePeriod(int nPerSecond)
{
    return uint32_t(1000 / std::clamp(nPerSecond, 1, 1000));
}

CEffectEmitter::CEffectEmitter()
{
    m_Effect.m_nKind = -1;
    SetRate(15);
}

void CEffectEmitter::SetRate(int nPerSecond)
{
    m_dwPeriod = FramePeriod(nPerSecond);
}

void CEffectEmitter::Advance(int32_t nAmount)
{
    const uint32_t dwMs = uint32_t(nAmount);
    const uint32_t dwFrames = dwMs / m_dwPeriod;
    m_nCurrent = int32_t(uint32_t(m_nCurrent) + dwFrames);
    m_nRemainder = int32_t(dwMs - dwFrames * m_dwPeriod);
}

void CEffectEmitter::OnFrameChanged(bool bChanged)
{
    if (!bChanged || m_Effect.m_nKind < 0)
        return;
    if (!m_pObject) {
        SpawnEffect(&m_Effect);
        return;
    }
    // The offsets are in the object's own space: placed with its matrix relative to its
    // parent, which for an object on a landscape tile is its place in the world.
    const EffectVec3 vPos = m_Effect.m_vPos, vEnd = m_Effect.m_vEndPos;
    Vec3 a = vPos, b = vEnd, wa, wb;
    VectorTransform(&wa, &a, &m_pObject->mLocal);
    VectorTransform(&wb, &b, &m_pObject->mLocal);
    m_Effect.m_vPos = wa;
    m_Effect.m_vEndPos = wb;
    SpawnEffect(&m_Effect);
    m_Effect.m_vPos = vPos;
    m_Effect.m_vEndPos = vEnd;
}
