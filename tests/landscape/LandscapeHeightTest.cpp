// Height queries, placement on the ground and tile assignment on small in-memory tiles.
#include "TileFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr float kDegrees = 57.29578f;

float Plane(float x, float z) { return 0.5f * x + 0.25f * z + 3.0f; }
float Slope45(float x, float) { return x; }
float Flat10(float, float) { return 10.0f; }
float Flat50(float, float) { return 50.0f; }
// Heights that differ at every vertex, so that the two triangles of a square lie on
// different planes.
float Bumpy(float x, float z) { return float((int(x) * 7 + int(z) * 13) % 11); }

struct LandscapeFixture : ::testing::Test {
    void SetUp() override { m_pLand = std::make_unique<CLandscape>(); }
    void TearDown() override { m_pLand.reset(); }
    CLandscapeTile* Add(CLandscapeTile* pTile)
    {
        m_pLand->Attach(pTile, 1);
        return pTile;
    }
    std::unique_ptr<CLandscape> m_pLand;
};

using HeightQueryTest = LandscapeFixture;

TEST_F(HeightQueryTest, HeightsLieOnTheTilePlane)
{
    Add(MakeTile(0, 0, 80, Plane));
    struct Case {
        float x, z;
    } cases[] = {{0, 0}, {80, 80}, {37.5f, 12.25f}, {5, 75}, {79.9f, 0.1f}, {40, 40}};
    for (const Case& c : cases)
        EXPECT_NEAR(m_pLand->GetHeight(c.x, c.z, -1.0f), Plane(c.x, c.z), 1e-4f) << c.x << "," << c.z;
    EXPECT_EQ(m_pLand->GetHeight(-0.01f, 40, -7.0f), -7.0f);
    EXPECT_EQ(m_pLand->GetHeight(40, 80.01f, -7.0f), -7.0f);
}

TEST_F(HeightQueryTest, SharedEdgeOfTwoTrianglesBelongsToTheFirst)
{
    CLandscapeTile* pTile = Add(MakeTile(0, 0, 80, Bumpy));
    // The diagonal of square (row 2, column 3) and the edge between squares 3 and 4 of row 2.
    struct Case {
        float x, z;
        int nTriangle;
    } cases[] = {
        {35, 25, 2 * (2 * 8 + 3)},       // diagonal: the (a, e, b) triangle comes first
        {40, 25, 2 * (2 * 8 + 3)},       // vertical edge: the right side of square 3 is its first triangle
        {35, 20, 2 * (1 * 8 + 3) + 1},   // edge between rows: the upper triangle of the square before
        {30, 20, 2 * (1 * 8 + 2)},       // a vertex: the first triangle holding it
    };
    for (const Case& c : cases) {
        const Vec3 p(c.x, 0, c.z);
        int t = -1;
        ASSERT_EQ(pTile->FindTriangle(&t, &p), 1);
        EXPECT_EQ(t, c.nTriangle) << c.x << "," << c.z;
        // Both triangles meet in the same height on their common edge.
        EXPECT_NEAR(m_pLand->GetHeight(c.x, c.z, -1.0f), pTile->GetTriangleHeight(t, c.x, c.z), 1e-5f);
    }
}

TEST_F(HeightQueryTest, TileBorderBelongsToTheFirstTileInChildOrder)
{
    struct Case {
        bool bLowFirst;
        float fExpected;
    } cases[] = {{true, 10.0f}, {false, 50.0f}};
    for (const Case& c : cases) {
        CLandscape land;
        CLandscapeTile* pLow = MakeTile(0, 0, 80, Flat10, 0);
        CLandscapeTile* pHigh = MakeTile(80, 0, 80, Flat50, 1);
        land.Attach(c.bLowFirst ? pLow : pHigh, 1);
        land.Attach(c.bLowFirst ? pHigh : pLow, 1);
        const Vec3 p(80, 0, 40);
        EXPECT_EQ(land.FindTile(&p), c.bLowFirst ? pLow : pHigh);
        EXPECT_EQ(land.GetHeight(80, 40, -1), c.fExpected);
        EXPECT_EQ(land.GetHeight(79.5f, 40, -1), 10.0f);
        EXPECT_EQ(land.GetHeight(80.5f, 40, -1), 50.0f);
        EXPECT_EQ(land.m_fBaseHeight, 50.0f);
    }
}

TEST_F(HeightQueryTest, BaseHeightFollowsTheHighestTileTop)
{
    EXPECT_EQ(m_pLand->m_fBaseHeight, 0.0f);
    EXPECT_EQ(m_pLand->GetHeight(1, 1, 4.5f), 4.5f);
    C3DObject obj;
    obj.SetPosition(1, 2, 3);
    EXPECT_EQ(m_pLand->GetHeightUnder(&obj), 0.0f);
    Add(MakeTile(0, 0, 80, [](float, float) { return -5000.0f; }));
    EXPECT_EQ(m_pLand->m_fBaseHeight, -1000.0f);
    Add(MakeTile(80, 0, 80, Slope45));
    EXPECT_EQ(m_pLand->m_fBaseHeight, 160.0f);
}

TEST_F(HeightQueryTest, HeightUnderSearchesOnlyTheParent)
{
    CLandscapeTile* pA = Add(MakeTile(0, 0, 80, Flat10, 0));
    Add(MakeTile(80, 0, 80, Flat50, 1));
    auto* pObj = new C3DObject;
    pObj->SetPosition(120, 0, 40);
    EXPECT_EQ(m_pLand->GetHeightUnder(pObj), 50.0f);
    pA->Attach(pObj, 0);   // a parent that does not hold the point
    EXPECT_EQ(m_pLand->GetHeightUnder(pObj), m_pLand->m_fBaseHeight);
    m_pLand->AssignToTile(pObj);
    EXPECT_NE(pObj->pParent, pA);
    EXPECT_EQ(m_pLand->GetHeightUnder(pObj), 50.0f);
    EXPECT_GE(pObj->poly, 0);
    // A parent that is no tile: base height.
    C3DObject group;
    pObj->pParent->Detach(pObj, 0);
    group.Attach(pObj, 0);
    EXPECT_EQ(m_pLand->GetHeightUnder(pObj), m_pLand->m_fBaseHeight);
}

TEST_F(HeightQueryTest, AssignToTileMovesOnlyWhenAnotherTileHoldsThePoint)
{
    CLandscapeTile* pA = Add(MakeTile(0, 0, 80, Flat10, 0));
    CLandscapeTile* pB = Add(MakeTile(80, 0, 80, Flat50, 1));
    auto* pObj = new C3DObject;
    pObj->SetPosition(10, 0, 10);
    m_pLand->AssignToTile(pObj);
    EXPECT_EQ(pObj->pParent, pA);
    pObj->SetPosition(80, 0, 10);   // on the border: the old tile still holds it
    m_pLand->AssignToTile(pObj);
    EXPECT_EQ(pObj->pParent, pA);
    pObj->SetPosition(100, 0, 10);
    m_pLand->AssignToTile(pObj);
    EXPECT_EQ(pObj->pParent, pB);
    EXPECT_EQ(pA->pFirstChild, nullptr);
    pObj->SetPosition(500, 0, 10);   // off the landscape: stays
    m_pLand->AssignToTile(pObj);
    EXPECT_EQ(pObj->pParent, pB);
}

using PlaceOnGroundTest = LandscapeFixture;

TEST_F(PlaceOnGroundTest, ModesOnASlopeOf45Degrees)
{
    Add(MakeTile(0, 0, 80, Slope45));
    struct Case {
        const char* pszName;
        int nMode;
        float fOffset;
        float fStartY;
        float fExpectedY;
        bool bTilted;
    } cases[] = {
        {"mode 0 from above", 0, 0.0f, 100.0f, 30.0f, false},
        {"mode 0 from below with offset", 0, 2.0f, -100.0f, 32.0f, false},
        {"mode 2 from above", 2, 0.0f, 100.0f, 30.0f, true},
        {"mode 4 above the ground stays", 4, 0.0f, 100.0f, 100.0f, false},
        {"mode 4 below the ground is raised and tilted", 4, 1.5f, 0.0f, 31.5f, true},
        {"mode 4 exactly at ground + offset", 4, 0.0f, 30.0f, 30.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        C3DObject obj;
        obj.SetPosition(30, c.fStartY, 20);
        m_pLand->PlaceOnGround(&obj, c.nMode, c.fOffset);
        EXPECT_EQ(obj.vPos.x, 30.0f);
        EXPECT_EQ(obj.vPos.z, 20.0f);
        EXPECT_NEAR(obj.vPos.y, c.fExpectedY, 1e-4f);
        if (c.bTilted) {
            // The up axis is the slope's normal; the object leans 45 degrees about z.
            const float a = 1.0f / std::sqrt(2.0f);
            EXPECT_NEAR(obj.mLocal._21, -a, 1e-6f);
            EXPECT_NEAR(obj.mLocal._22, a, 1e-6f);
            EXPECT_NEAR(obj.mLocal._23, 0.0f, 1e-6f);
            EXPECT_NEAR(obj.eRot.z * kDegrees, -45.0f, 1e-4f);
            EXPECT_NEAR(obj.eRot.x, 0.0f, 1e-6f);
            EXPECT_NEAR(obj.eRot.y, 0.0f, 1e-6f);
        } else {
            EXPECT_EQ(obj.mLocal._22, 1.0f);
            EXPECT_EQ(obj.eRot.z, 0.0f);
        }
    }
}

TEST_F(PlaceOnGroundTest, TiltKeepsTheHeadingOnAFlatTile)
{
    Add(MakeTile(0, 0, 80, Flat10));
    C3DObject obj;
    obj.SetRotation(0.3f, 1.0f, 0.2f);
    obj.SetPosition(40, 0, 40);
    // The heading of the forward axis projected onto the ground.
    const float fHeading = std::atan2(-obj.mLocal._31, obj.mLocal._33);
    m_pLand->PlaceOnGround(&obj, 2, 0.0f);
    EXPECT_NEAR(obj.vPos.y, 10.0f, 1e-6f);
    EXPECT_NEAR(obj.eRot.x, 0.0f, 1e-6f);
    EXPECT_NEAR(obj.eRot.y, fHeading, 1e-5f);
    EXPECT_NEAR(obj.eRot.z, 0.0f, 1e-6f);
}

TEST_F(PlaceOnGroundTest, OutsideTheLandscapeUsesTheBaseHeight)
{
    Add(MakeTile(0, 0, 80, Slope45));   // base height 80
    struct Case {
        const char* pszName;
        int nMode;
        float fStartY;
        float fExpectedY;
        bool bAnglesCleared;
    } cases[] = {
        {"mode 0 keeps the angles", 0, 5.0f, 80.0f, false},
        {"mode 2 clears x and z", 2, 5.0f, 80.0f, true},
        {"mode 4 below: only the height", 4, 5.0f, 80.0f, false},
        {"mode 4 above: down to the base, angles cleared", 4, 300.0f, 80.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        C3DObject obj;
        obj.SetRotation(0.25f, 0.5f, 0.75f);
        obj.SetPosition(-10, c.fStartY, 40);
        m_pLand->PlaceOnGround(&obj, c.nMode, 0.0f);
        EXPECT_EQ(obj.vPos.y, c.fExpectedY);
        EXPECT_EQ(obj.eRot.y, 0.5f);
        EXPECT_EQ(obj.eRot.x, c.bAnglesCleared ? 0.0f : 0.25f);
        EXPECT_EQ(obj.eRot.z, c.bAnglesCleared ? 0.0f : 0.75f);
    }
}

TEST_F(PlaceOnGroundTest, ObjectOnATileSearchesOnlyThatTile)
{
    CLandscapeTile* pA = Add(MakeTile(0, 0, 80, Flat10, 0));
    Add(MakeTile(80, 0, 80, Flat50, 1));
    auto* pObj = new C3DObject;
    pA->Attach(pObj, 0);
    pObj->SetPosition(120, 0, 40);   // over the second tile, still attached to the first
    m_pLand->PlaceOnGround(pObj, 0, 0.0f);
    EXPECT_EQ(pObj->vPos.y, m_pLand->m_fBaseHeight);
    m_pLand->AssignToTile(pObj);
    m_pLand->PlaceOnGround(pObj, 0, 0.0f);
    EXPECT_EQ(pObj->vPos.y, 50.0f);
}

TEST(LandscapeTileTest, FacesOutsideTheVertexArrayAreLeftOut)
{
    C3DModel* pModel = MakeTileModel(0, 0, 80, Flat10);
    auto* pMesh = static_cast<C3DModel*>(pModel->m_Children[0].get());
    pMesh->m_Faces[5].m_nCorner[1] = 81;
    pMesh->m_Faces[6].m_nCorner[2] = -1;
    CLandscapeTile tile;
    tile.InitTile(pModel, -20.0f, 200.0f);
    tile.BuildTriangleTable();
    EXPECT_EQ(tile.GetTriangleCount(), 126);
    Vec3 lo, hi;
    pModel->GetBounds(&lo, &hi);
    EXPECT_EQ(lo.y, -10.0f);
    EXPECT_EQ(hi.y, 210.0f);
    EXPECT_EQ(tile.dwKind, KIND_LANDSCAPE_TILE);
}

TEST(LandscapeTileTest, PassesAlternateAndACulledTileKeepsItsPass)
{
    CLandscape land;
    CLandscapeTile* pTile = MakeTile(0, 0, 80, Flat10);
    land.Attach(pTile, 1);
    land.Show();
    auto flags = [&] { return pTile->GetViewFlags(0) & (TILE_TERRAIN_DUE | TILE_OBJECTS_DUE); };
    EXPECT_EQ(pTile->Render(), 1);
    EXPECT_EQ(flags(), TILE_OBJECTS_DUE);
    pTile->SetCulled(true, 0);
    const uint8_t bCullingOff = g_bCullingOff;
    g_bCullingOff = 1;   // the cull leaves the flag as it is
    EXPECT_EQ(pTile->Render(), 0);
    EXPECT_EQ(flags(), TILE_OBJECTS_DUE);
    pTile->SetCulled(false, 0);
    pTile->Render();
    EXPECT_EQ(flags(), TILE_TERRAIN_DUE);
    g_bCullingOff = bCullingOff;
}


// The scan's answer written out plainly: the first triangle in table order whose band (first
// corner's z to its top corner's z, first corner's x to the right corners' x) holds the point
// and whose corners hold it; the last candidate otherwise.
int FirstTriangleOfTheTable(const CLandscapeTile& tile, int* pnLast, float x, float z)
{
    const CModelVertex* v = tile.GetMesh()->m_Vertices.data();
    if (*pnLast >= tile.GetTriangleCount()) *pnLast = -1;
    for (int t = 0; t < tile.GetTriangleCount(); ++t) {
        const uint16_t* i = &tile.m_Triangles[size_t(t) * 3];
        const CModelVertex &v0 = v[i[0]], &v1 = v[i[1]], &v2 = v[i[2]], &vTop = v[std::max(i[1], i[2])];
        if (!(v0.z <= z && z <= vTop.z) || !(std::min(v0.x, v1.x) <= x && x <= std::max(v1.x, v2.x))) continue;
        *pnLast = t;
        const Vec3 a(v0.x, v0.y, v0.z), b(v1.x, v1.y, v1.z), c(v2.x, v2.y, v2.z);
        if (PointInTriangleXZ(x, z, &a, &b, &c)) return 1;
    }
    return 0;
}

// The tile finds a point's triangle among those of the point's cell of x and z: the answer and the
// last candidate are the whole table's, on grid lines, vertices, cell edges, outside the tile,
// for faces in any order (a band turned upside down holds nothing) and after the table changed.
TEST(LandscapeTileTest, TheCellsAnswerAsTheWholeTable)
{
    struct Case {
        const char* pszName;
        bool bShuffled;
        bool bTableChanged;
    } cases[] = {{"grid order", false, false}, {"shuffled faces", true, false}, {"table changed", true, true}};
    for (const Case& c : cases) {
        C3DModel* pModel = MakeTileModel(-40, 10, 80, Bumpy);
        auto* pMesh = static_cast<C3DModel*>(pModel->m_Children[0].get());
        if (c.bShuffled) {
            // A fixed scramble, with some faces' corners turned so that their bands run downwards.
            for (size_t i = 0; i < pMesh->m_Faces.size(); ++i) {
                std::swap(pMesh->m_Faces[i], pMesh->m_Faces[(i * 37 + 11) % pMesh->m_Faces.size()]);
                if (i % 5 == 0) std::swap(pMesh->m_Faces[i].m_nCorner[0], pMesh->m_Faces[i].m_nCorner[2]);
            }
        }
        CLandscapeTile tile;
        tile.InitTile(pModel, -20.0f, 200.0f);
        tile.BuildTriangleTable();
        if (c.bTableChanged) tile.m_Triangles.erase(tile.m_Triangles.begin(), tile.m_Triangles.begin() + 30);
        int nFound = 0;
        for (float z = 5.0f; z <= 95.0f; z += 1.25f)
            for (float x = -45.0f; x <= 45.0f; x += 2.5f) {
                const Vec3 p(x, 0.0f, z);
                int t = 5, tExpected = 5;
                const int nExpected = FirstTriangleOfTheTable(tile, &tExpected, x, z);
                ASSERT_EQ(tile.FindTriangle(&t, &p), nExpected) << c.pszName << " " << x << "," << z;
                ASSERT_EQ(t, tExpected) << c.pszName << " " << x << "," << z;
                nFound += nExpected;
            }
        EXPECT_GT(nFound, 1000) << c.pszName;
        const Vec3 nan(0.0f, 0.0f, std::nanf(""));
        int t = 300;
        EXPECT_EQ(tile.FindTriangle(&t, &nan), 0) << c.pszName;
        EXPECT_EQ(t, -1) << c.pszName;
    }
}

} // namespace
