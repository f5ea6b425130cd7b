// The level's effects over the small starter level, drawn headless and compared exactly: the
// two glares of a head light, looked into and seen from behind; blob shadows of each family on
// a slope; a sprite of each kind and each shape. And where spawns land: the move-order arrow
// with the map shown or hidden, and requests near and beyond the far distance of the camera.
#include "../landscape/StarterLevelPicture.h"

#include "effects/EffectSeams.h"
#include "effects/EffectSpawn.h"
#include "effects/HeadLight.h"
#include "effects/ShadowRenderer.h"
#include "interface/map/TopdownMap.h"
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
        if (m_bOwnMap) {
            DeleteTopdownMap();
            g_bTopdownMapShown = false;
            viewport[kTopdownViewport].Release();
        }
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
    bool m_bOwnMap = false;
};

// A node with a blob shadow of the given family and its cell of "shadow.bmp": the vehicles'
// draped six corners (4), the buildings' six corners stretched from the sun (3), the aircraft's
// four (1).
class ShadowedNode : public C3DObject {
public:
    explicit ShadowedNode(DWORD dwShape) : m_dwShape(dwShape) {}
    void GetSpriteShape(SpriteShapeRecord* pOut) override
    {
        static const float kHex[6][2] = {{0.078125f, 0.046875f}, {0.015625f, 0.15625f}, {0.078125f, 0.265625f},
                                         {0.234375f, 0.265625f}, {0.296875f, 0.15625f}, {0.234375f, 0.046875f}};
        static const float kQuad[4][2] = {{0.0f, 0.3125f}, {0.0f, 0.765625f}, {0.640625f, 0.765625f}, {0.640625f, 0.3125f}};
        if (m_dwShape == 4) {
            C3DObject::GetSpriteShape(pOut);
            return;
        }
        pOut->dwShape = m_dwShape;
        for (int i = 0; i < (m_dwShape == 1 ? 4 : 6); ++i) {
            pOut->aVertices[i].tu = m_dwShape == 1 ? kQuad[i][0] : kHex[i][0];
            pOut->aVertices[i].tv = m_dwShape == 1 ? kQuad[i][1] : kHex[i][1];
        }
    }
    DWORD m_dwShape;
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

// The hill of the level rises to the east: its western slope climbs about 0.35 a unit.
TEST_F(EffectPicture, ShadowsOfEachFamilyLieOnASlope)
{
    LoadWithEffects(Vec3(40, 150, -250), Vec3(100, 35, -165));
    ASSERT_NE(g_pShadowRenderer, nullptr);
    C3DModel* pTruck = Model("1truck.a3d");
    ASSERT_NE(pTruck, nullptr);
    const struct {
        DWORD dwShape;
        float z, fAbove;
    } kNodes[] = {{4, -210.0f, 0.0f}, {3, -165.0f, 0.0f}, {1, -120.0f, 15.0f}};
    for (const auto& n : kNodes) {
        ShadowedNode* pNode = Keep(new ShadowedNode(n.dwShape));
        pNode->Init(pTruck, nullptr, 0);
        pNode->AllocSpriteCache();
        Place(pNode, 100.0f, n.fAbove, n.z, 0.5f);
    }
    Expect("shadow_families");
}

// One sprite of each of the nine kinds in a row, each at the sixth frame of its atlas, and below
// them the shapes of kind 3's burst: facing the camera, a strip turning about its axis, lying
// flat, in a plane of its own and a flat strip along a direction.
TEST_F(EffectPicture, SpritesOfEachKindAndShape)
{
    LoadWithEffects(Vec3(0, 40, -265), Vec3(0, 30, -205));
    for (int k = 0; k < kSpriteEffectKinds; ++k) {
        EffectSpawnInfo info;
        info.m_nKind = k;
        info.m_dwFlags = FX_SIZE | FX_FRAMES;
        info.m_vPos = Vec3(-24.0f + 6.0f * float(k), 37.0f, -205.0f);
        info.m_fWidth = info.m_fHeight = 5.0f;
        info.m_nFirstFrame = info.m_nLastFrame = 5;
        SpawnLevelEffect(&info);
    }
    const struct {
        uint32_t dwFlags;
        Vec3 vAxis;
    } kShapes[] = {{0, Vec3(0, 1, 0)},
                   {FX_STRIP, Vec3(0.6f, 0.8f, 0.0f)},
                   {FX_FLAT, Vec3(0, 1, 0)},
                   {FX_FLAT | FX_PLANE, Vec3(0.0f, 0.6f, -0.8f)},
                   {FX_FLAT | FX_STRIP, Vec3(1.0f, 0.0f, 0.0f)}};
    for (int i = 0; i < 5; ++i) {
        EffectSpawnInfo info;
        info.m_nKind = 3;
        info.m_dwFlags = FX_SIZE | FX_FRAMES | kShapes[i].dwFlags;
        info.m_vPos = Vec3(-22.0f + 11.0f * float(i), 27.0f, -205.0f);
        info.m_vAxis = kShapes[i].vAxis;
        info.m_fWidth = info.m_fHeight = 8.0f;
        info.m_nFirstFrame = info.m_nLastFrame = 3;
        SpawnLevelEffect(&info);
    }
    EXPECT_EQ(CountLiveEffects().nSprites, kSpriteEffectKinds + 5);
    Expect("sprite_kinds_and_shapes");
}

// The arrow of a move order stands on the ground whether the top-down map shows or not, and
// pings the map only while it shows. A request is made only within the far distance of the main
// camera along x and along z: sprites and markers alike.
TEST_F(EffectPicture, SpawnsByTheMapAndTheCamerasFarDistance)
{
    LoadWithEffects(Vec3(0, 40, -265), Vec3(0, 30, -205));
    ASSERT_EQ(g_fYon, 5000.0f) << "the level gives no far distance of its own";
    ASSERT_NE(g_MarkerEffectKinds[0].pModel, nullptr) << "the arrow's model loads";
    viewport[kTopdownViewport] = CViewport();
    g_pTopdownMap = new _Topdown_Map();
    m_bOwnMap = true;
    const Vec3 at(0.0f, 30.0f, -205.0f);
    const struct {
        const char* what;
        int nKind;
        bool bMapShown;
        float dx, dz;  // the camera's offset from the spawn
        int nMarkers, nSprites, nPings;
    } kCases[] = {
        {"arrow, map shown", 9, true, 0.0f, 0.0f, 1, 0, 1},
        {"arrow, map hidden", 9, false, 0.0f, 0.0f, 1, 0, 0},
        {"cross, map shown: no ping", 10, true, 0.0f, 0.0f, 1, 0, 0},
        {"arrow 6000 along z", 9, false, 0.0f, -6000.0f, 0, 0, 0},
        {"arrow 6000 along x", 9, false, 6000.0f, 0.0f, 0, 0, 0},
        {"arrow 4999 along x and z", 9, false, -4999.0f, -4999.0f, 1, 0, 0},
        {"burst 6000 along z", 3, false, 0.0f, -6000.0f, 0, 0, 0},
        {"burst 4999 along x and z", 3, false, 4999.0f, -4999.0f, 0, 1, 0},
    };
    for (const auto& c : kCases) {
        g_bTopdownMapShown = c.bMapShown;
        g_Cameras[0].LookAt(Vec3(at.x + c.dx, 40.0f, at.z + c.dz), Vec3(at.x + c.dx, 30.0f, at.z + c.dz + 60.0f));
        const EffectCounts before = CountLiveEffects();
        const size_t nPingsBefore = g_pTopdownMap->m_TimedPings.size();
        EffectSpawnInfo info;
        info.m_nKind = c.nKind;
        info.m_vPos = at;
        SpawnLevelEffect(&info);
        const EffectCounts after = CountLiveEffects();
        EXPECT_EQ(after.nMarkers - before.nMarkers, c.nMarkers) << c.what;
        EXPECT_EQ(after.nSprites - before.nSprites, c.nSprites) << c.what;
        EXPECT_EQ(int(g_pTopdownMap->m_TimedPings.size() - nPingsBefore), c.nPings) << c.what;
    }
    // The markers made stand on the ground, children of its tiles.
    for (CEffectMarker* p = g_pFirstEffectMarker; p; p = p->m_pNext)
        EXPECT_NE(p->pParent, nullptr);
}
