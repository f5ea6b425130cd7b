// Trails and debris over the small starter level, drawn headless and compared exactly: a
// vapour trail laid by an emitter flying across the view, then detached, fading from its tail
// while the trail pass ages it; a truck broken up into its fragments.
#include "../landscape/StarterLevelPicture.h"

#include "effects/Debris.h"
#include "effects/EffectSeams.h"
#include "effects/EffectSpawn.h"
#include "effects/TrailManager.h"

#include "NamedTexture.h"
#include "PresentationRandom.h"
#include "Render.h"
#include "StatsOverlay.h"
#include "landscape/SimpleCamera.h"

#include <algorithm>
#include <iterator>

#include <cmath>
#include <cstdlib>
#include <string>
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

    // A trail of kind 8 laid by an emitter moving along the corners of a path, a point every
    // fStep, over 100 s of its life of 150 s (drawn at 150 s: the tail has faded to nothing,
    // the head keeps a third of its size and colours). bAlongX heads the emitter along +x.
    struct DensePath {
        const char* pszName;
        std::vector<Vec3> corners;
        float fStep;
        bool bAlongX;
    };
    RotatingVaporTrail* LayDenseTrail(const DensePath& path, std::vector<CTrailStyleRef>* pStyles)
    {
        CTrailStyleRef& style = pStyles->emplace_back();
        style.AssignSet(g_TrailManager[TrailKindKey{8, 0}]);
        g_TrailManager.AttachStyle(style.Get(), true);
        RotatingVaporTrail* pTrail = style.Get()->m_Set.m_Rotating.Get();
        pTrail->SetPointSpacing(0.001f);
        pTrail->SetLifetime(150.0f);
        std::vector<Vec3> points;
        for (size_t c = 0; c + 1 < path.corners.size(); ++c) {
            const Vec3 a = path.corners[c], b = path.corners[c + 1];
            const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
            const int n = std::max(1, int(std::sqrt(dx * dx + dy * dy + dz * dz) / path.fStep + 0.5f));
            for (int i = c ? 1 : 0; i <= n; ++i) {
                const float t = float(i) / float(n);
                points.push_back(Vec3(a.x + dx * t, a.y + dy * t, a.z + dz * t));
            }
        }
        EXPECT_LT(points.size(), size_t(kMaxTrailPoints)) << path.pszName;
        for (size_t i = 0; i < points.size(); ++i)
            pTrail->Update(100.0f * float(i) / float(points.size() - 1),
                           EmitterAt(points[i].x, points[i].y, points[i].z, path.bAlongX));
        return pTrail;
    }

    EffectsPassFn m_pfnSavedPass = g_pfnDrawEffectLists;
};

// The brightness of each 16 x 16 pixel tile, the three channels summed.
std::vector<int> TileSums(const kvtest::Picture& p)
{
    const int nw = (p.width + 15) / 16, nh = (p.height + 15) / 16;
    std::vector<int> sums(size_t(nw * nh), 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint32_t c = p.pixels[size_t(y * p.width + x)];
            sums[size_t((y / 16) * nw + x / 16)] += int(c >> 16 & 0xFF) + int(c >> 8 & 0xFF) + int(c & 0xFF);
        }
    return sums;
}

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

// Trails whose emitters have gone lay their vertices in turn in one buffer the pass shares: a
// long trail, a short one drawn over it and one in between, each drawn as it would be from
// vertices of its own, none keeping vertices to draw after the pass.
TEST_F(TrailPicture, DetachedTrailsSharingTheirVerticesDrawAsTheirOwn)
{
    StartOverThePocket();
    struct Lay {
        int nPoints;
        float y;
    };
    const Lay kTrails[] = {{200, 45.0f}, {12, 46.0f}, {60, 50.0f}};
    auto lay = [&](std::vector<CTrailStyleRef>* pStyles) {
        std::vector<RotatingVaporTrail*> trails;
        for (const Lay& l : kTrails) {
            CTrailStyleRef& style = pStyles->emplace_back();
            style.AssignSet(g_TrailManager[TrailKindKey{8, 0}]);
            g_TrailManager.AttachStyle(style.Get(), true);
            RotatingVaporTrail* pTrail = style.Get()->m_Set.m_Rotating.Get();
            pTrail->SetPointSpacing(0.5f);
            pTrail->SetLifetime(100.0f);
            for (int i = 0; i < l.nPoints; ++i)
                pTrail->Update(0.01f * float(i), EmitterAt(-60.0f + 0.7f * float(i), l.y, -150.0f, true));
            trails.push_back(pTrail);
        }
        return trails;
    };
    g_bSceneChanged = 1;
    ASSERT_EQ(1, RenderFrame(3000));
    const kvtest::Picture ground = ScenePictureOf(g_lpBackBuffer);
    const float fTime = float(g_dwFrameTime) / 1000.0f;

    // Attached, each drawn from its own vertices, built at the pass's time.
    std::vector<CTrailStyleRef> own;
    for (RotatingVaporTrail* pTrail : lay(&own)) pTrail->Refresh(fTime);
    g_bSceneChanged = 1;
    ASSERT_EQ(1, RenderFrame(3000));
    const kvtest::Picture drawnFromOwn = ScenePictureOf(g_lpBackBuffer);
    EXPECT_FALSE(drawnFromOwn == ground) << "the trails are in the picture";
    g_TrailManager.ClearAtMatchEnd();
    own.clear();

    std::vector<CTrailStyleRef> styles;
    const std::vector<RotatingVaporTrail*> trails = lay(&styles);
    for (CTrailStyleRef& style : styles) g_TrailManager.AttachStyle(style.Get(), false);
    ASSERT_EQ(g_TrailManager.GetRotatingPool()->m_Detached.size(), std::size(kTrails));
    g_bSceneChanged = 1;
    ASSERT_EQ(1, RenderFrame(3000));
    EXPECT_TRUE(ScenePictureOf(g_lpBackBuffer) == drawnFromOwn);
    for (size_t i = 0; i < trails.size(); ++i) {
        EXPECT_EQ(trails[i]->m_Points.size(), size_t(kTrails[i].nPoints)) << "trail " << i;
        EXPECT_EQ(trails[i]->m_nVertexCount, 0) << "trail " << i << " keeps no vertices";
    }
}

// The draw tests the segments against the sides in blocks of eight by the boxes each build
// keeps: a block is left out only where every one of its points lies beyond a side, the point
// it shares with the next block as well, never where a point is not a number, and a build
// after the points have moved tests where they are now. Each trail is built first far beyond
// the left side, all of it left out, then its points are moved and it is built again.
TEST_F(TrailPicture, TheBlocksLeftOutAreThoseOfTheLastBuildWhollyBeyondASide)
{
    StartOverThePocket();
    enum Where { kIn, kOut, kNan };
    struct Case {
        const char* what;
        std::vector<Where> points;  // newest first
        uint64_t nLeftOut;          // segments
    };
    auto run = [](std::initializer_list<std::pair<Where, int>> runs) {
        std::vector<Where> v;
        for (const auto& r : runs) v.insert(v.end(), size_t(r.second), r.first);
        return v;
    };
    const Case kCases[] = {
        {"one block in view", run({{kIn, 9}}), 0},
        {"a last block of one segment in view", run({{kIn, 10}}), 0},
        {"a block beyond the side but for the point it shares", run({{kOut, 8}, {kIn, 2}}), 0},
        {"a block beyond the side and a last block in view", run({{kOut, 9}, {kIn, 2}}), 8},
        {"in view, a block beyond the side, in view", run({{kIn, 2}, {kOut, 16}, {kIn, 2}}), 8},
        {"two blocks beyond the side", run({{kOut, 17}}), 16},
        {"one segment beyond the side", run({{kOut, 2}}), 1},
        {"a point not a number keeps its block", run({{kOut, 4}, {kNan, 1}, {kOut, 5}}), 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        g_TrailManager.ClearAtMatchEnd();
        std::vector<CTrailStyleRef> styles;
        CTrailStyleRef& style = styles.emplace_back();
        style.AssignSet(g_TrailManager[TrailKindKey{8, 0}]);
        g_TrailManager.AttachStyle(style.Get(), true);
        RotatingVaporTrail* pTrail = style.Get()->m_Set.m_Rotating.Get();
        pTrail->SetPointSpacing(0.5f);
        pTrail->SetLifetime(100.0f);
        const int n = int(c.points.size());
        for (int i = 0; i < n; ++i) pTrail->Update(0.01f * float(i), EmitterAt(-2000.0f + 5.0f * float(i), 45.0f, -150.0f, true));
        ASSERT_EQ(pTrail->m_nVertexCount, 4 * n);
        uint64_t nBefore = RotatingVaporTrail::SegmentsLeftOut();
        g_bSceneChanged = 1;
        ASSERT_EQ(1, RenderFrame(3000));
        EXPECT_EQ(RotatingVaporTrail::SegmentsLeftOut() - nBefore, uint64_t(n - 1)) << "first built beyond the side";

        // In view from x = -30 on, 3 apart; beyond the left side from x = -600 on, 5 apart.
        int nIn = 0, nOut = 0;
        for (int i = 0; i < n; ++i) {
            float& x = pTrail->m_Points[size_t(n - 1 - i)].m_Matrix._41;
            x = c.points[size_t(i)] == kIn    ? -30.0f + 3.0f * float(nIn++)
                : c.points[size_t(i)] == kOut ? -600.0f - 5.0f * float(nOut++)
                                              : std::nanf("");
        }
        pTrail->BuildVertices(0.01f * float(n - 1));
        ASSERT_EQ(pTrail->m_nVertexCount, 4 * n);
        nBefore = RotatingVaporTrail::SegmentsLeftOut();
        g_bSceneChanged = 1;
        ASSERT_EQ(1, RenderFrame(3000));
        EXPECT_EQ(RotatingVaporTrail::SegmentsLeftOut() - nBefore, c.nLeftOut);
        const kvtest::Picture culled = ScenePictureOf(g_lpBackBuffer);
        RotatingVaporTrail::DrawEverySegment(true);
        g_bSceneChanged = 1;
        ASSERT_EQ(1, RenderFrame(3000));
        RotatingVaporTrail::DrawEverySegment(false);
        EXPECT_TRUE(culled == ScenePictureOf(g_lpBackBuffer)) << "the blocks left out drew nothing";
    }
}

// Dense trails, their points a quarter of a pixel or so apart on the screen: the pass merges them into far fewer segments, and the picture is the one of
// every segment drawn wherever a pixel can show it (each 16 x 16 tile as bright as the trail
// drawn whole, within an eighth of the trail's light there and a little more): the ends where they were, the fade along the trail,
// a trail turning back on itself a few pixels wide, one coming in across the screen's left
// side and one from behind the eye.
TEST_F(TrailPicture, DenseTrailsAreMergedIntoFewerSegmentsAndLookTheSame)
{
    StartOverThePocket();
    const DensePath kPaths[] = {
        {"a straight trail fading to its tail", {Vec3(-50, 45, -150), Vec3(50, 45, -150)}, 0.06f, true},
        {"a trail turning back two wide", {Vec3(-50, 40, -150), Vec3(30, 40, -150), Vec3(30, 40, -148), Vec3(-50, 40, -148)},
         0.1f, true},
        {"across the left side", {Vec3(-140, 50, -150), Vec3(-30, 50, -150)}, 0.06f, true},
        {"from behind the eye", {Vec3(20, 60, -400), Vec3(20, 60, -250)}, 0.1f, false},
        // Drawn in two runs with the blocks beyond the side left out between them: the older
        // run, turning back, merges from where its own points land, not from the last trail's.
        {"turning back, out across the left side and in again",
         {Vec3(-40, 40, -150), Vec3(30, 40, -150), Vec3(30, 40, -148), Vec3(-140, 40, -148), Vec3(-140, 40, -145),
          Vec3(-60, 40, -145)},
         0.18f, true},
    };
    g_bSceneChanged = 1;
    ASSERT_EQ(1, RenderFrame(150000));
    const std::vector<int> background = TileSums(ScenePictureOf(g_lpBackBuffer));
    for (const DensePath& path : kPaths) {
        SCOPED_TRACE(path.pszName);
        g_TrailManager.ClearAtMatchEnd();
        std::vector<CTrailStyleRef> styles;
        const RotatingVaporTrail* pTrail = LayDenseTrail(path, &styles);
        const uint64_t nMerged = RotatingVaporTrail::PointsMerged();
        g_bSceneChanged = 1;
        ASSERT_EQ(1, RenderFrame(150000));
        const kvtest::Picture merged = ScenePictureOf(g_lpBackBuffer);
        EXPECT_GT(RotatingVaporTrail::PointsMerged() - nMerged, pTrail->m_Points.size() / 4) << "many points merged";
        RotatingVaporTrail::DrawEverySegment(true);
        g_bSceneChanged = 1;
        ASSERT_EQ(1, RenderFrame(150000));
        RotatingVaporTrail::DrawEverySegment(false);
        const kvtest::Picture whole = ScenePictureOf(g_lpBackBuffer);
        EXPECT_FALSE(merged == whole) << "the merge moved pixels (else this case proves nothing)";
        // Nothing of the trails drawn before stays behind in the merge: the trail laid again
        // after another one has been drawn gives the same picture.
        g_TrailManager.ClearAtMatchEnd();
        std::vector<CTrailStyleRef> others;
        LayDenseTrail(kPaths[size_t(&path - kPaths + 2) % std::size(kPaths)], &others);
        g_bSceneChanged = 1;
        ASSERT_EQ(1, RenderFrame(150000));
        g_TrailManager.ClearAtMatchEnd();
        others.clear();
        styles.clear();
        pTrail = LayDenseTrail(path, &styles);
        g_bSceneChanged = 1;
        ASSERT_EQ(1, RenderFrame(150000));
        EXPECT_TRUE(ScenePictureOf(g_lpBackBuffer) == merged) << "drawn again after another trail";

        const std::vector<int> m = TileSums(merged), w = TileSums(whole);
        int nLit = 0, nOff = 0;
        for (size_t i = 0; i < m.size(); ++i) {
            const int lit = w[i] - background[i];
            if (lit > 256) ++nLit;
            if (std::abs(m[i] - w[i]) > 1024 + lit / 8 && ++nOff <= 5) {
                ADD_FAILURE() << "tile " << i % 40 << ", " << i / 40 << ": merged " << m[i] - background[i]
                              << " over the ground, whole " << lit;
            }
        }
        EXPECT_GT(nLit, 8) << "the trail is in the picture";
        EXPECT_EQ(nOff, 0);
    }

    // One of them exactly, to look at, with the trails' smoke: the trail turning back.
    g_pSmokeTexture = LoadTextureByName("smoke.bmp", true);
    ASSERT_NE(g_pSmokeTexture, nullptr);
    g_TrailManager.ClearAtMatchEnd();
    std::vector<CTrailStyleRef> styles;
    LayDenseTrail(kPaths[1], &styles);
    g_bSceneChanged = 1;
    ASSERT_EQ(1, RenderFrame(150000));
    const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(pszRoot, nullptr);
    kvtest::ExpectReferencePicture(std::string(pszRoot) + "/effects/ref", "trail_dense_turning_back",
                                   ScenePictureOf(g_lpBackBuffer));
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
