// Debris: fragments cut from a small model, the pieces a break-up makes by frame rate and
// view range, their puff flags, a throw of no height, and the end of every piece after ten
// seconds.
#include "effects/Debris.h"

#include "landscape/SimpleCamera.h"

#include "EngineConfig.h"
#include "Model.h"
#include "PresentationRandom.h"
#include "Render.h"
#include "StatsOverlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// Three triangles of one material along x: at 0, 10 and 20.
C3DModel* ThreeTriangles(const char* pszName, int nTriangles = 3, bool bTwoMaterials = false)
{
    auto* pModel = new C3DModel;
    pModel->m_strName = pszName;
    CMaterialDesc material;
    // Two descriptions are stored even for a one-material model, so material index 1 of the
    // alternating faces below stays in range.
    pModel->m_MaterialDescs.push_back(material);
    pModel->m_MaterialDescs.push_back(material);
    for (int i = 0; i < nTriangles; ++i) {
        const float x = 10.0f * float(i);
        // Each triangle gets three vertices of its own, starting at n: triangle 1 uses 3, 4 and 5.
        // Nothing is shared, so a fragment of two triangles carries six.
        const int32_t n = int32_t(pModel->m_Vertices.size());
        pModel->m_Vertices.push_back({x, 0, 0, 0, 1, 0, 0, 0});
        pModel->m_Vertices.push_back({x + 2, 0, 0, 0, 1, 0, 1, 0});
        pModel->m_Vertices.push_back({x, 2, 0, 0, 1, 0, 0, 1});
        CModelFace face = {};
        face.m_nCorner[0] = n;
        face.m_nCorner[1] = n + 1;
        face.m_nCorner[2] = n + 2;
        // With two materials the faces go 0, 1, 0, 1, so each material run is one triangle long.
        face.m_nMaterial = bTwoMaterials ? i % 2 : 0;
        pModel->m_Faces.push_back(face);
    }
    return pModel;
}

class DebrisTest : public ::testing::Test {
protected:
    // Spawning depends on global state, so the old frame rate, effects setting and camera are kept
    // for TearDown to put back. The rate of 60 lies above the limit of 10 at which a break-up is
    // cut to one piece, and the fixed seed makes random choices repeat from run to run.
    void SetUp() override
    {
        m_fRate = g_StatsOverlay.m_fFrameRate;
        m_nEffects = g_EngineConfig.Effects;
        m_mCamera = g_CameraMatrix;
        g_CameraMatrix = C3DMatrix(1);
        g_dwDebrisFlagMask = 0xFFFFFFFFu;
        g_EngineConfig.Effects = 1;
        g_StatsOverlay.m_fFrameRate = 60.0f;
        SeedPresentationRandom(7);
    }
    // Pieces go first, while the fragments they fly with still exist, then the queue of dead
    // objects, then the sets. Nodes are destroyed before the models they were initialised with.
    void TearDown() override
    {
        RemoveAllDebris();
        DeleteQueuedObjects();
        FreeAllDebrisSets();
        m_Nodes.clear();
        m_Models.clear();
        g_StatsOverlay.m_fFrameRate = m_fRate;
        g_EngineConfig.Effects = m_nEffects;
        g_CameraMatrix = m_mCamera;
    }
    C3DModel* Keep(C3DModel* pModel)
    {
        m_Models.emplace_back(pModel);
        return pModel;
    }
    // A node of the model at x.
    C3DObject* Node(C3DModel* pModel, float x = 0.0f)
    {
        m_Nodes.push_back(std::make_unique<C3DObject>());
        C3DObject* p = m_Nodes.back().get();
        p->Init(pModel, nullptr, 0);
        p->SetPosition(x, 0.0f, 0.0f);
        p->vWorldPos = Vec3(x, 0.0f, 0.0f);
        return p;
    }
    // Spawns at game time 1000, from which the ten-second life is counted. The result tells
    // whether the object broke up at all, 1 or 0, not how many pieces came of it; CountDebris
    // gives that.
    static int Spawn(C3DObject* p, DWORD dwFlags, float fHeight = 20.0f)
    {
        const float afSize[2] = {4.0f, 4.0f};
        return SpawnDebrisPieces(p, 1000, nullptr, afSize, dwFlags, fHeight, 10.0f, 0.5f);
    }

    float m_fRate = 0.0f;
    int32_t m_nEffects = 0;
    C3DMatrix m_mCamera;
    std::vector<std::unique_ptr<C3DModel>> m_Models;
    std::vector<std::unique_ptr<C3DObject>> m_Nodes;
};

} // namespace

TEST_F(DebrisTest, ThreeTrianglesOfOneMaterialGiveTwoFragments)
{
    C3DModel* pModel = Keep(ThreeTriangles("tri"));
    ASSERT_EQ(PrepareDebris(pModel, 8), 1);
    const DebrisSet* pSet = FindDebrisSet(pModel);
    ASSERT_NE(pSet, nullptr);
    ASSERT_EQ(pSet->nFragments, 2) << "two triangles a fragment";
    // The last two triangles make the first fragment, the first triangle the second.
    EXPECT_FLOAT_EQ(pSet->aPositions[0].x, 16.0f);
    // A fragment's position is the middle of its bounds, not the mean of its vertices: x from 10
    // to 22 gives 16, where the mean would be about 15.67. The single triangle spans 0 to 2 on
    // both axes, which gives 1.
    EXPECT_FLOAT_EQ(pSet->aPositions[1].x, 1.0f);
    EXPECT_FLOAT_EQ(pSet->aPositions[1].y, 1.0f);
    EXPECT_EQ(pSet->apFragments[0]->m_strName, "tri 1");
    EXPECT_EQ(pSet->apFragments[1]->m_strName, "tri 2");
    // Each fragment is a container: its triangles up to the middle of the fog, nothing beyond.
    const C3DModel* pFirst = pSet->apFragments[0];
    ASSERT_EQ(pFirst->GetRenderChildCount(), 2);
    EXPECT_EQ(pFirst->GetRenderChild(0)->m_strName, "hi res");
    EXPECT_EQ(pFirst->GetRenderChild(0)->GetFaceCount(), 2);
    EXPECT_EQ(pFirst->GetRenderChild(0)->GetVertexCount(), 6);
    EXPECT_EQ(pFirst->GetRenderChild(1)->m_strName, "lo res");
    EXPECT_EQ(pFirst->GetRenderChild(1)->GetFaceCount(), 0);
    ASSERT_FALSE(pFirst->m_MaterialDescs.empty());
    // A loose piece can be seen from behind, where a one-sided triangle would vanish under
    // back-face culling.
    EXPECT_TRUE(pFirst->m_MaterialDescs[0].m_dwMaterialFlags & MATF_DOUBLESIDED);
    // The fragment's vertices lie around its own origin.
    float fMinX = 1e9f, fMaxX = -1e9f;
    for (const CModelVertex& v : pFirst->GetRenderChild(0)->m_Vertices) {
        const float d = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        fMinX = std::min(fMinX, d);
        fMaxX = std::max(fMaxX, d);
    }
    // Despite its name, fMaxX holds a distance from the origin. The bounds are 12 by 2, so the
    // farthest corner is at most sqrt(36 + 1), about 6.08, from the middle. Vertices left in model
    // coordinates would reach 22 and fail here.
    EXPECT_LT(fMaxX, 8.0f);
    EXPECT_EQ(PrepareDebris(pModel, 8), 1) << "a second preparation keeps the set";
    EXPECT_EQ(g_aDebrisSets.size(), 1u);
}

TEST_F(DebrisTest, FreeingASetFreesItsFragmentsAndThePiecesFlyingWithThem)
{
    C3DModel* pModel = Keep(ThreeTriangles("freed"));
    // Taken after the test's own model is made, so the difference counts only what preparation
    // adds. Each fragment also has two render children, yet the total grows by just two: the
    // children are not counted in g_Models.
    const size_t nModels = g_Models.size();
    PrepareDebris(pModel, 8);
    EXPECT_EQ(g_Models.size(), nModels + 2) << "two fragment containers";
    Spawn(Node(pModel), 0x01);
    ASSERT_GT(CountDebris(), 0);
    FreeDebrisSet(pModel);
    EXPECT_EQ(FindDebrisSet(pModel), nullptr);
    EXPECT_EQ(g_Models.size(), nModels) << "no fragment is left behind";
    // The pieces must be gone as soon as the set is freed, with no DeleteQueuedObjects in between,
    // because their fragments no longer exist.
    EXPECT_EQ(g_pOldestDebris, nullptr);
}

TEST_F(DebrisTest, FragmentCountsByMaterialRuns)
{
    struct Case {
        const char* what;
        int nTriangles;
        bool bTwoMaterials;
        int nFragments;
    };
    const Case cases[] = {
        {"one run: divisor 2, two triangles a fragment", 4, false, 2},
        {"runs alternate: a fragment ends at each change", 4, true, 4},
        {"two triangles: one fragment", 2, false, 1},
    };
    for (const Case& c : cases) {
        C3DModel* pModel = Keep(ThreeTriangles(c.what, c.nTriangles, c.bTwoMaterials));
        ASSERT_EQ(PrepareDebris(pModel, 8), 1) << c.what;
        EXPECT_EQ(FindDebrisSet(pModel)->nFragments, c.nFragments) << c.what;
    }
    C3DModel* pEmpty = Keep(new C3DModel);
    EXPECT_EQ(PrepareDebris(pEmpty, 8), 0) << "no triangles, no set";
    EXPECT_EQ(FindDebrisSet(pEmpty), nullptr);
}

TEST_F(DebrisTest, PiecesByFrameRateNeverMoreThanTheFragments)
{
    C3DModel* pThree = Keep(ThreeTriangles("three"));
    C3DModel* pTwo = Keep(ThreeTriangles("two", 2));
    PrepareDebris(pThree, 8);
    PrepareDebris(pTwo, 8);
    struct Case {
        const char* what;
        C3DModel* pModel;
        float fRate;
        int nPieces;
    };
    const Case cases[] = {
        {"two fragments above 10 frames a second", pThree, 11.0f, 2},
        {"one piece at 10 or fewer", pThree, 10.0f, 1},
        {"a set of one fragment gives one piece, not two", pTwo, 60.0f, 1},
    };
    for (const Case& c : cases) {
        g_StatsOverlay.m_fFrameRate = c.fRate;
        // Pieces of earlier rows are still flying, so only the growth of the count is compared.
        const int nBefore = CountDebris();
        EXPECT_EQ(Spawn(Node(c.pModel), 0x59), 1) << c.what;
        EXPECT_EQ(CountDebris() - nBefore, c.nPieces) << c.what;
    }
}

TEST_F(DebrisTest, OnlyObjectsWithinTheViewRangeBreakUp)
{
    C3DModel* pModel = Keep(ThreeTriangles("range"));
    PrepareDebris(pModel, 8);
    // The camera matrix from SetUp puts the viewer at the origin, so a node's x is its distance.
    // The limit is inclusive.
    EXPECT_EQ(Spawn(Node(pModel, g_fYon), 0x01), 1) << "exactly at the view range";
    EXPECT_EQ(Spawn(Node(pModel, g_fYon + 1.0f), 0x01), 0) << "one unit further";
}

TEST_F(DebrisTest, PuffFlagsOfThePieces)
{
    C3DModel* pModel = Keep(ThreeTriangles("puffs", 8));
    PrepareDebris(pModel, 8);
    Spawn(Node(pModel), 0x59);
    int nBlast = 0, nSmoke = 0;
    // The check in the loop rules out both flags on one piece, and the sum after it rules out
    // neither, so together they prove exactly one puff a piece.
    for (CDebris* p = g_pOldestDebris; p; p = p->m_pNewer) {
        EXPECT_NE(p->m_dwFlags & (DEBRIS_BLAST | DEBRIS_SMOKE), DWORD(DEBRIS_BLAST | DEBRIS_SMOKE)) << "never both";
        nBlast += (p->m_dwFlags & DEBRIS_BLAST) != 0;
        nSmoke += (p->m_dwFlags & DEBRIS_SMOKE) != 0;
    }
    EXPECT_EQ(nBlast + nSmoke, CountDebris()) << "either one";
    RemoveAllDebris();
    Spawn(Node(pModel), 0x29);
    for (CDebris* p = g_pOldestDebris; p; p = p->m_pNewer) EXPECT_TRUE(p->m_dwFlags & DEBRIS_BLOOD);
    // A whole node without a set keeps the blast and drops the smoke.
    RemoveAllDebris();
    // PrepareDebris is not called for this model, so there are no fragments to throw and the node
    // flies whole, as a single piece.
    C3DModel* pPlain = Keep(ThreeTriangles("plain"));
    Spawn(Node(pPlain), 0x59);
    ASSERT_EQ(CountDebris(), 1);
    EXPECT_EQ(g_pOldestDebris->m_dwFlags & (DEBRIS_BLAST | DEBRIS_SMOKE), DWORD(DEBRIS_BLAST));
}

TEST_F(DebrisTest, AThrowOfNoHeightGoesNowhere)
{
    C3DModel* pModel = Keep(ThreeTriangles("flat"));
    PrepareDebris(pModel, 8);
    Spawn(Node(pModel), 0x01, 0.0f);
    ASSERT_GT(CountDebris(), 0);
    for (CDebris* p = g_pOldestDebris; p; p = p->m_pNewer) {
        EXPECT_EQ(p->m_fHorzSpeed, 0.0f);
        EXPECT_EQ(p->m_fVertSpeed, 0.0f);
        p->Move(1500);
        // No height means no speed, and dividing by either while working out the flight would turn
        // the position into NaN or infinity; isfinite catches both.
        EXPECT_TRUE(std::isfinite(p->vPos.x) && std::isfinite(p->vPos.y) && std::isfinite(p->vPos.z));
    }
}

TEST_F(DebrisTest, EveryPieceIsGoneTenSecondsAfterItsSpawn)
{
    C3DModel* pModel = Keep(ThreeTriangles("life", 8));
    PrepareDebris(pModel, 8);
    Spawn(Node(pModel), 0x59);
    const int nPieces = CountDebris();
    ASSERT_GT(nPieces, 0);
    // The pieces rise and fall while they live (no ground under them here).
    const float y0 = g_pOldestDebris->vPos.y;
    for (DWORD t = 1300; t <= 11000; t += 300) UpdateAllDebris(t);
    EXPECT_EQ(CountDebris(), nPieces) << "at exactly ten seconds they are still there";
    EXPECT_NE(g_pOldestDebris->vPos.y, y0);
    // 11001 is 10001 ms after the spawn at 1000, just past the life of ten seconds.
    UpdateAllDebris(11001);
    EXPECT_EQ(CountDebris(), 0);
    // The count falls to zero at once, while the objects themselves wait in g_DeadObjects. The
    // queue may hold other objects too, so its size is only checked from below.
    EXPECT_EQ(g_DeadObjects.size() >= size_t(nPieces), true) << "queued for the next frame";
    DeleteQueuedObjects();
    EXPECT_EQ(g_pOldestDebris, nullptr) << "deleted with the next frame";
}
