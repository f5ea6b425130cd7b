// The effects' seams: spawn requests, emitters and debris.
#include "effects/EffectEmitter.h"

#include <cstring>

EffectHooks g_EffectHooks;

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

void CEffectEmitter::OnFrameChanged(bool bChanged)
{
    if (bChanged && g_EffectHooks.pfnEmit)
        g_EffectHooks.pfnEmit(&m_Info, m_pObject);
}

void SpawnDebris(C3DObject* pObject, uint32_t dwTime, CLandscape* pLandscape, const float afSize[2], int nFlags,
                 float f1, float f2, float f3)
{
    if (g_EffectHooks.pfnSpawnDebris)
        g_EffectHooks.pfnSpawnDebris(pObject, dwTime, pLandscape, afSize, nFlags, f1, f2, f3);
}

void PrepareDebrisModel(C3DModel* pModel, int nFragments)
{
    if (g_EffectHooks.pfnPrepareDebrisModel)
        g_EffectHooks.pfnPrepareDebrisModel(pModel, nFragments);
}

void ReleaseDebrisModel(C3DModel* pModel)
{
    if (g_EffectHooks.pfnReleaseDebrisModel)
        g_EffectHooks.pfnReleaseDebrisModel(pModel);
}
