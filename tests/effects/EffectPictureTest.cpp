// The level's effects over the small starter level, drawn headless and compared exactly: the
// two glares of a head light, looked into and seen from behind.
#include "../landscape/StarterLevelPicture.h"

#include "effects/EffectSeams.h"
#include "effects/EffectSpawn.h"
#include "effects/HeadLight.h"
#include "effects/ShadowRenderer.h"
#include "match/MatchGlobals.h"

#include "PresentationRandom.h"
#include "Render.h"

#include <cstdlib>
#include <vector>

namespace {

class EffectPicture : public StarterLevelPicture {
protected:
    void ConfigureEngine(CEngineConfig& c) override
    {
        StarterLevelPicture::ConfigureEngine(c);
        c.Effects = 0x21;  // trails and shadows: the level load makes the shadow renderer
    }
    void TearDown() override
    {
        for (C3DObject* p : m_Nodes) {
            if (p->pParent) p->pParent->Detach(p, 0);
            delete p;
        }
        m_Nodes.clear();
        UnloadLevelEffects();
        if (g_pShadowRenderer) {
            CShadowRenderer* pShadows = g_pShadowRenderer;
            if (pShadows->pParent) pShadows->pParent->Detach(pShadows, 0);
            delete pShadows;
        }
        StarterLevelPicture::TearDown();
    }
    // The level as the match's level load builds it, its effects loaded.
    void LoadWithEffects(const Vec3& eye, const Vec3& target)
    {
        Start();
        StarterLevelPicture::LoadPocket(eye, target, false);
        ASSERT_EQ(LoadLevelEffects(), 1);
        SetUpEffectSprites(g_pLandscape, g_pSceneRoot);
        SeedPresentationRandom(7);
    }
    void Expect(const char* pszName)
    {
        g_bSceneChanged = 1;
        ASSERT_EQ(1, RenderFrame(g_dwGameTime));
        const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
        ASSERT_NE(pszRoot, nullptr);
        kvtest::ExpectReferencePicture(std::string(pszRoot) + "/effects/ref", pszName, ScenePictureOf(g_lpBackBuffer));
    }
    template <class Node>
    Node* Keep(Node* p)
    {
        m_Nodes.push_back(p);
        return p;
    }

    std::vector<C3DObject*> m_Nodes;
};

} // namespace

TEST_F(EffectPicture, AHeadLightsGlareFromTheFrontAndFromBehind)
{
    LoadWithEffects(Vec3(0, 40, -230), Vec3(0, 25, -150));
    // Two lamps side by side: the left points at the viewer, the right away from it.
    for (int i = 0; i < 2; ++i) {
        C3DObject* pLamp = Keep(new C3DObject);
        pLamp->SetRotation(0.0f, i ? 0.0f : 3.1415927f, 0.0f);
        pLamp->SetPosition(i ? 14.0f : -14.0f, 34.0f, -195.0f);
        g_pSceneRoot->Attach(pLamp, 0);
        pLamp->Show();
        C3DObject* pLight = CreateHeadLight(8.0f, GetPlayerLightColour(0), 1);
        pLamp->Attach(pLight, 1);
        pLight->Show();
    }
    Expect("head_light_glares");
}
