// Trails and debris over the small starter level, drawn headless and compared exactly: a
// vapour trail laid by an emitter flying across the view, then detached, fading from its tail
// while the trail pass ages it; a truck broken up into its fragments.
#include "../landscape/StarterLevelPicture.h"

#include "effects/Debris.h"
#include "effects/EffectSeams.h"
#include "effects/EffectSpawn.h"
#include "effects/TrailManager.h"

#include "PresentationRandom.h"
#include "Render.h"
#include "StatsOverlay.h"
#include "landscape/SimpleCamera.h"

#include <algorithm>

#include <cstdlib>
#include <vector>

namespace {

class TrailPicture : public StarterLevelPicture {
protected:
    void TearDown() override
    {
        g_TrailManager.ClearAtMatchEnd();
        g_pSmokeTexture = nullptr;
        g_pfnDrawEffectLists = m_pfnSavedPass;
        StarterLevelPicture::TearDown();
    }

    // The pocket level seen from behind and above, the effects pass in place, the trails
    // drawn untextured (without the level's effects) and none left from before.
    void StartOverThePocket()
    {
        Start();
        StarterLevelPicture::LoadPocket(Vec3(0, 90, -330), Vec3(0, 30, -150), false);
        g_pfnDrawEffectLists = DrawEffectLists;
        g_pSmokeTexture = nullptr;
        g_TrailManager.ClearAtMatchEnd();
    }

    // An emitter's matrix at (x, y, z), heading along +x (its z axis) or along +z.
    static C3DMatrix EmitterAt(float x, float y, float z, bool bAlongX)
    {
        C3DMatrix m(1);
        if (bAlongX) {
            m._11 = 0.0f;
            m._13 = -1.0f;
            m._31 = 1.0f;
            m._33 = 0.0f;
        }
        m._41 = x;
        m._42 = y;
        m._43 = z;
        return m;
    }

    EffectsPassFn m_pfnSavedPass = g_pfnDrawEffectLists;
};

} // namespace

TEST_F(TrailPicture, ADetachedTrailFadesFromItsTail)
{
    StartOverThePocket();

    // Kind 8, the widest trail (lifetime 3.5 s), laid by an emitter flying along x at a
    // height of 45, heading along +x (its z axis), over two seconds.
    CTrailStyleRef style;
    style.AssignSet(g_TrailManager[TrailKindKey{8, 0}]);
    g_TrailManager.AttachStyle(style.Get(), true);
    RotatingVaporTrail* pTrail = style.Get()->m_Set.m_Rotating.Get();
    for (int i = 0; i <= 20; ++i)
        pTrail->Update(float(i) * 0.1f, EmitterAt(-120.0f + 12.0f * float(i), 45.0f, -150.0f, true));
    ASSERT_GT(pTrail->m_nVertexCount, 4 * 15);

    // The emitter is gone at 2 s: its trail fades on in the pool until 5.5 s.
    g_TrailManager.AttachStyle(style.Get(), false);
    style.Release();
    ASSERT_EQ(g_TrailManager.GetRotatingPool()->m_Detached.size(), 1u);
    // At 4.5 s the points laid before 1 s have aged out: the tail starts half way, at x = 0.
    const CRotatingTrailRef kept = g_TrailManager.GetRotatingPool()->m_Detached.front();
    g_bSceneChanged = 1;
    ASSERT_EQ(1, RenderFrame(4500));
    ASSERT_EQ(g_TrailManager.GetRotatingPool()->m_Detached.size(), 1u) << "fading, still drawn";
    EXPECT_FLOAT_EQ(kept.Body()->trail.m_Points.front().m_Matrix._41, 0.0f);
    EXPECT_FLOAT_EQ(kept.Body()->trail.m_Points.front().m_fTime, 1.0f);
    const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(pszRoot, nullptr);
    kvtest::ExpectReferencePicture(std::string(pszRoot) + "/effects/ref", "trail_fading", ScenePictureOf(g_lpBackBuffer));

    // Past the newest point's life the pass lets it go without drawing it.
    g_bSceneChanged = 1;
    ASSERT_EQ(1, RenderFrame(5600));
    EXPECT_TRUE(g_TrailManager.GetRotatingPool()->m_Detached.empty());
    EXPECT_EQ(kept.Body()->nRefs, 1) << "only the test's handle is left";
}

// Trails reaching far beyond the view: one across it from far left to far right, one from
// behind the camera to beyond the far side. The segments beyond a side are left out of the
// draws, and the picture is the one of every segment drawn.
TEST_F(TrailPicture, SegmentsBeyondTheViewAreLeftOutAndThePictureStaysTheSame)
{
    StartOverThePocket();
    struct Path {
        float x0, z0, dx, dz, y;
        int nPoints;
        bool bAlongX; // heading along +x, else along +z
    };
    const Path kPaths[] = {
        {-600.0f, -150.0f, 5.0f, 0.0f, 45.0f, 241, true},
        {25.0f, -600.0f, 0.0f, 5.0f, 50.0f, 140, false},
    };
    std::vector<CTrailStyleRef> styles;
    for (const Path& path : kPaths) {
        CTrailStyleRef& style = styles.emplace_back();
        style.AssignSet(g_TrailManager[TrailKindKey{8, 0}]);
        g_TrailManager.AttachStyle(style.Get(), true);
        RotatingVaporTrail* pTrail = style.Get()->m_Set.m_Rotating.Get();
        pTrail->SetPointSpacing(1.0f);
        pTrail->SetLifetime(100.0f);
        for (int i = 0; i < path.nPoints; ++i)
            pTrail->Update(0.01f * float(i),
                           EmitterAt(path.x0 + path.dx * float(i), path.y, path.z0 + path.dz * float(i), path.bAlongX));
        ASSERT_EQ(pTrail->m_nVertexCount, 4 * path.nPoints);
    }

    const uint64_t nLeftOut = RotatingVaporTrail::SegmentsLeftOut();
    g_bSceneChanged = 1;
    ASSERT_EQ(1, RenderFrame(3000));
    const kvtest::Picture culled = ScenePictureOf(g_lpBackBuffer);
    EXPECT_GT(RotatingVaporTrail::SegmentsLeftOut() - nLeftOut, 200u) << "most of the first trail lies beyond the sides";

    RotatingVaporTrail::DrawEverySegment(true);
    g_bSceneChanged = 1;
    ASSERT_EQ(1, RenderFrame(3000));
    RotatingVaporTrail::DrawEverySegment(false);
    const kvtest::Picture whole = ScenePictureOf(g_lpBackBuffer);
    EXPECT_TRUE(culled == whole) << "the segments left out drew nothing";

    g_TrailManager.ClearAtMatchEnd();
    g_bSceneChanged = 1;
    ASSERT_EQ(1, RenderFrame(3000));
    EXPECT_FALSE(ScenePictureOf(g_lpBackBuffer) == whole) << "the trails are in the picture";
}

// A truck of the starter models broken up over the level: half its fragments thrown up and
// away, a second after the spawn, drawn up to the middle of the fog.
TEST_F(TrailPicture, ATruckBreaksUpIntoItsFragments)
{
    Start();
    StarterLevelPicture::LoadPocket(Vec3(-40, 60, -230), Vec3(0, 20, -150), false);
    C3DModel* pTruck = Model("1truck.a3d");
    ASSERT_NE(pTruck, nullptr);
    ASSERT_EQ(PrepareDebris(pTruck, 8), 1);
    const DebrisSet* pSet = FindDebrisSet(pTruck);
    ASSERT_NE(pSet, nullptr);
    ASSERT_GT(pSet->nFragments, 2);

    const float fRate = g_StatsOverlay.m_fFrameRate;
    g_StatsOverlay.m_fFrameRate = 60.0f;
    const C3DMatrix mCamera = g_CameraMatrix;
    g_CameraMatrix = C3DMatrix(1);
    SeedPresentationRandom(11);
    C3DObject truck;
    truck.Init(pTruck, nullptr, 0);
    Place(&truck, 0.0f, 0.0f, -150.0f, 0.6f);
    truck.vWorldPos = truck.vPos;
    const float afSize[2] = {6.0f, 6.0f};
    EXPECT_EQ(SpawnDebrisPieces(&truck, 1000, g_pLandscape, afSize, 0x01, 30.0f, 20.0f, 3.1415927f), 1);
    truck.Hide();
    EXPECT_EQ(CountDebris(), std::max(2, pSet->nFragments / 2));
    for (DWORD t = 1100; t <= 2000; t += 100) UpdateAllDebris(t);

    g_bSceneChanged = 1;
    ASSERT_EQ(1, RenderFrame(2000));
    const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(pszRoot, nullptr);
    kvtest::ExpectReferencePicture(std::string(pszRoot) + "/effects/ref", "debris_truck", ScenePictureOf(g_lpBackBuffer));

    RemoveAllDebris();
    DeleteQueuedObjects();
    FreeDebrisSet(pTruck);
    if (truck.pParent) truck.pParent->Detach(&truck, 0);
    g_CameraMatrix = mCamera;
    g_StatsOverlay.m_fFrameRate = fRate;
}
