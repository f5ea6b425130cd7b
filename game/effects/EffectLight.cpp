// Effect light flashes.
#include "effects/EffectLight.h"

#include "effects/EffectEmitter.h"

#include "StatsOverlay.h"
#include "landscape/Landscape.h"
#include "match/MatchGlobals.h"

#include <algorithm>
#include <cstdint>

// Runs light flashes from spawn request to removal. AddLightFlash builds a start and an end
// description, enters the new node in this list and hands it to a landscape tile. Prerender blends
// range and position by elapsed game time and hides the node once its time is up. Being hidden is
// what marks a flash as finished: RemoveFinishedLightFlashes deletes such nodes, and the
// destructor takes them out of the list.
std::vector<CEffectLight*> g_EffectLights;

CEffectLight::CEffectLight() = default;

CEffectLight::~CEffectLight()
{
    auto it = std::find(g_EffectLights.begin(), g_EffectLights.end(), this);
    if (it != g_EffectLights.end())
        g_EffectLights.erase(it);
}

void CEffectLight::Prerender()
{
    m_dwElapsed += g_dwGameTime - m_dwLastTime;
    m_dwLastTime = g_dwGameTime;
    // A duration of 0 fails this test at once, so the division below never has a zero divisor.
    if (m_dwElapsed < m_dwDuration) {
        const float t = float(m_dwElapsed) / float(m_dwDuration);
        CLight::SetRange(m_StartDesc.m_fRange + (m_EndDesc.m_fRange - m_StartDesc.m_fRange) * t);
        const Vec3 p = m_StartDesc.m_vPosition + (m_EndDesc.m_vPosition - m_StartDesc.m_vPosition) * t;
        C3DObject::SetPosition(p);
        CLight::SetPosition(p);
    } else {
        Hide();
    }
    C3DLightObject::Prerender();
}

uint32_t LightFlashDuration(const EffectSpawnInfo* pInfo)
{
    const uint32_t f = pInfo->m_dwFlags;
    if ((f & FX_TIMED) && (f & FX_FRAMES))
        return uint32_t(std::max(pInfo->m_nLastFrame, 0));
    // A rate outside 1..1000 frames per second is taken as the nearest of them.
    const int nRate = std::clamp((f & FX_FRAME_RATE) ? pInfo->m_nFrameRate : 15, 1, 1000);
    // Without FX_FRAMES a flash lasts 16 frames, at the default rate 16 * 1000 / 15 = 1066 ms. The
    // 64-bit sums keep extreme frame numbers from overflowing, and a last frame before the first
    // gives 0.
    const int64_t nFrames =
        std::max<int64_t>((f & FX_FRAMES) ? int64_t(pInfo->m_nLastFrame) - int64_t(pInfo->m_nFirstFrame) : 16, 0);
    return uint32_t(std::min<int64_t>(nFrames * 1000 / nRate, UINT32_MAX));
}

CEffectLight* AddLightFlash(const EffectSpawnInfo* pInfo)
{
    if (!pInfo || !(pInfo->m_dwFlags & FX_LIGHT) || !(g_fCurrentFrameRate > kFlashMinFrameRate) || !g_pLandscape)
        return nullptr;
    // Hidden flashes still waiting for removal take no place under the limit.
    int nLit = 0;
    for (const CEffectLight* p : g_EffectLights)
        if (p->IsVisible())
            ++nLit;
    if (nLit >= kMaxLitFlashes)
        return nullptr;

    CLightDesc start;
    start.m_nType = 1;
    start.m_dwColour = pInfo->m_dwLightColour;
    start.m_vPosition = pInfo->m_vPos;
    start.m_vDirection = Vec3(0.0f, 0.0f, 0.0f);
    start.m_fRange = pInfo->m_fLightRange;
    start.m_fAttenuation0 = 1.0f;
    start.m_fAttenuation1 = start.m_fAttenuation2 = 0.0f;
    start.m_fTheta = start.m_fPhi = 0.0f;
    CLightDesc end = start;
    end.m_dwColour = 0;
    end.m_fAttenuation0 = 0.0f;
    end.m_nType = 0;
    if (!(pInfo->m_dwFlags & FX_END_POS))
        end.m_vPosition = pInfo->m_vPos;
    else
        end.m_vPosition = pInfo->m_vEndPos;
    end.m_fRange = (pInfo->m_dwFlags & FX_LIGHT_END_RANGE) ? pInfo->m_fLightEndRange : pInfo->m_fLightRange;

    auto* pLight = new CEffectLight;
    pLight->m_StartDesc = start;
    pLight->m_EndDesc = end;
    pLight->m_dwDuration = LightFlashDuration(pInfo);
    pLight->m_dwLastTime = g_dwGameTime;
    pLight->m_dwElapsed = 0;
    pLight->SetDesc(start);
    pLight->C3DObject::SetPosition(start.m_vPosition);
    g_EffectLights.push_back(pLight);
    g_pLandscape->AssignToTile(pLight);
    // Without a tile the flash would have no parent; deleting it also drops the list entry made
    // above.
    if (!pLight->pParent) {
        delete pLight;
        return nullptr;
    }
    return pLight;
}

void RemoveFinishedLightFlashes(bool bAll)
{
    // Collected first, because each delete erases from g_EffectLights and would invalidate a loop
    // running over it.
    std::vector<CEffectLight*> gone;
    for (CEffectLight* p : g_EffectLights)
        if (bAll || !p->IsVisible())
            gone.push_back(p);
    for (CEffectLight* p : gone) {
        if (p->pParent)
            p->pParent->Detach(p, 0);
        delete p;
    }
}
