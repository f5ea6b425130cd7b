#include "LightPointSets.h"

#include "landscape/LandscapeScene.h"

#include "3DObject.h"

#include <algorithm>

std::vector<LightPointSetPair> g_LightPointSets;

namespace {

void DetachFromRoot(C3DObject* pObject)
{
    if (g_pSceneRoot && pObject) g_pSceneRoot->Detach(pObject, 0);
}

CLightPointSet* NewSet(const float afColour[3], float f1, float f2, float f3, float f4)
{
    return new CLightPointSet(afColour[0], afColour[1], afColour[2], f1, f2, f3, f4);
}

} // namespace

CLightPointSet::CLightPointSet(float r, float g, float b, float fParam1, float fParam2, float fParam3,
                               float fParam4)
    : m_afColour{r, g, b}, m_afParams{fParam1, fParam2, fParam3, fParam4}
{
    m_pObject = new C3DObject();
    m_pObject->Show();
    if (g_pSceneRoot) {
        g_pSceneRoot->Attach(m_pObject, 0);
        m_bNotAttached = 0;
    }
}

CLightPointSet::~CLightPointSet()
{
    for (C3DObject* pLight : m_Lights) {
        DetachFromRoot(pLight);
        delete pLight;
    }
    m_Lights.clear();
    if (!m_bNotAttached) DetachFromRoot(m_pObject);
    delete m_pObject;
}

void DestroyLightPointSets()
{
    for (LightPointSetPair& pair : g_LightPointSets) {
        delete pair.first;
        delete pair.second;
    }
    g_LightPointSets.clear();
}

void GetNightLightColour(uint32_t dwColour, bool bLocalPlayer, float afOut[3])
{
    const float d = bLocalPlayer ? 255.0f : 765.0f;
    for (int i = 0; i < 3; ++i) afOut[i] = float((dwColour >> (8 * i)) & 0xFF) / d * 1.3f;
    const float fMax = std::max({afOut[0], afOut[1], afOut[2]});
    if (fMax > 1.0f)
        for (int i = 0; i < 3; ++i) afOut[i] /= fMax;
}

void CreatePlayerLightPointSets(const float afColour[3])
{
    CLightPointSet* pL1 = NewSet(afColour, 150.0f, 200.0f, 1000.0f, 1.5f);
    CLightPointSet* pL2 = NewSet(afColour, 150.0f, 200.0f, 1000.0f, 1.5f);
    CLightPointSet* pS1 = NewSet(afColour, 80.0f, 40.0f, 1000.0f, 0.5f);
    CLightPointSet* pS2 = NewSet(afColour, 80.0f, 40.0f, 1000.0f, 0.5f);
    g_LightPointSets.emplace_back(pS1, pL1);
    g_LightPointSets.emplace_back(pS2, pL2);
}
