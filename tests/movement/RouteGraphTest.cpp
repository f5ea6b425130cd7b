// The route graph's building from level data, its bucket index, the nearest-node searches,
// the random node draw and the links from map squares to nodes.
#include "RouteFixture.h"

#include "match/MatchGlobals.h"

#include <cmath>
#include <set>

namespace {

using RouteGraphTest = RouteGraphFixture;

// The records carry height 50 and link value 12.5 in both runs. Loading them as version 8 must
// leave both at 0, which also takes the drop out of the edge cost.
TEST_F(RouteGraphTest, FileVersionDecidesHeightsAndLinkValues)
{
    // (300, 400) apart in x and z, 40 lower: 2D octagonal 550, with the drop 570.
    struct Case {
        uint32_t nVersion;
        float fY;
        float fCost;
        float fValue;
    };
    // The cost is the longest axis plus half of each shorter one: 400 + 300 / 2 = 550 on the flat,
    // and 550 + 40 / 2 = 570 once the heights count.
    const Case cases[] = {
        {8, 0.0f, 550.0f, 0.0f},
        {9, 50.0f, 570.0f, 12.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nVersion);
        Build({{1, 100.0f, 50.0f, 100.0f, {To(2, 12.5f)}}, {2, 400.0f, 10.0f, 500.0f, {}}}, c.nVersion);
        const RouteNode* pA = g_pRouteGraph->FindNodeById(1);
        ASSERT_NE(pA, nullptr);
        EXPECT_EQ(pA->vPos.y, c.fY);
        ASSERT_NE(pA->pFirstEdge, nullptr);
        EXPECT_EQ(pA->pFirstEdge->fCost, c.fCost);
        EXPECT_EQ(pA->pFirstEdge->fValue, c.fValue);
        EXPECT_EQ(pA->pFirstEdge->pTo, g_pRouteGraph->FindNodeById(2));
        EXPECT_EQ(pA->bHasEdges, 1);
        EXPECT_EQ(g_pRouteGraph->FindNodeById(2)->bHasEdges, 0);
    }
}

TEST_F(RouteGraphTest, BadLinksAreSkippedAndStrayNodesGoToTheBorder)
{
    // An unknown id and a link to the node itself are dropped, which leaves two of the four links.
    // Nodes 2 and 3 come after the record that links to them, so a link may name a later node.
    Build({{1, 100.0f, 0.0f, 100.0f, {To(99), To(1), To(2), To(3)}},
           {2, -500.0f, 0.0f, 4000.0f, {}},
           {3, 5000.0f, 0.0f, -10.0f, {}},
           {4, NAN, 0.0f, 100.0f, {}}});
    const RouteNode* pA = g_pRouteGraph->FindNodeById(1);
    int nEdges = 0;
    for (const RouteEdge* e = pA->pFirstEdge; e; e = e->pNext) {
        ASSERT_NE(e->pTo, nullptr);
        EXPECT_NE(e->pTo, pA);
        ++nEdges;
    }
    EXPECT_EQ(nEdges, 2);

    struct Where {
        int nId;
        int nBucket;
    };
    // The bucket is 10 * column + row, the column from x and the row from z in steps of 300. Node
    // 2 clamps to column 0, row 9, giving 9; node 3 to column 9, row 0, giving 90. The NaN x of
    // node 4 lands in column 0, so it shares bucket 0 with node 1.
    const Where where[] = {{1, 0}, {2, 9}, {3, 90}, {4, 0}};
    for (const Where& w : where) {
        SCOPED_TRACE(w.nId);
        const RouteNode* pNode = g_pRouteGraph->FindNodeById(w.nId);
        bool bFound = false;
        for (const RouteNode* p = g_pRouteGraph->m_apBucketFirst[w.nBucket]; p; p = p->pBucketNext)
            bFound = bFound || p == pNode;
        EXPECT_TRUE(bFound);
    }
    EXPECT_EQ(g_pRouteGraph->m_anBucketCount[0], 2);
    // A point at NaN finds no node.
    const Vec3 p = {NAN, 0.0f, 100.0f};
    EXPECT_EQ(FindNearestRouteNode(&p, 0xFF, 0), nullptr);
}

TEST_F(RouteGraphTest, NodeKindIsTheLowByteOfTheCellFlags)
{
    // The edge and the flags must be set before Build, which paints the cells and then loads the
    // nodes. The low byte of the water flags is 0x80 | 0x20 = 0xA0, and the set bits above it must
    // not reach byKind.
    s_fLakeEdge = 1500.0f;
    s_dwWater = 0xFFFFFF80u | 0x20u | 0x1000u;
    Build({{1, 100.0f, 0.0f, 100.0f, {}}, {2, 2000.0f, 0.0f, 100.0f, {}}});
    EXPECT_EQ(g_pRouteGraph->FindNodeById(1)->byKind, 0x01);
    EXPECT_EQ(g_pRouteGraph->FindNodeById(2)->byKind, 0xA0);
}

TEST_F(RouteGraphTest, NearestNodeSearches)
{
    s_fLakeEdge = 2500.0f;
    // Y comes first in the list; X lies in the earlier bucket of the 3 x 3 walk around
    // (1550, 1550). Both are 100 away.
    Build({{10, 1650.0f, 0.0f, 1550.0f, {}, 2},
           {11, 1450.0f, 0.0f, 1550.0f, {}, 3},
           {12, 0.0f, 0.0f, 0.0f, {}, 1},
           {13, 2900.0f, 0.0f, 2900.0f, {}, 1}});
    struct Case {
        const char* pszWhat;
        Vec3 vPos;
        uint32_t dwMask;
        int nRegion;
        int nNearest;  // id, 0 none
        int nNearby;
    };
    // FindNearestRouteNode covers the whole list, FindNearbyRouteNode just the 3 x 3 buckets
    // around the point, and both keep the first of equally near nodes. Node 13, the one water
    // node, is in column 9 and so out of the nearby walk from column 5. Region 0 accepts any
    // region. The distance must stay below 10000.
    const Case cases[] = {
        {"tie: list order / bucket order", {1550.0f, 0.0f, 1550.0f}, 0x01, 0, 10, 11},
        {"region picks", {1550.0f, 0.0f, 1550.0f}, 0x01, 3, 11, 11},
        {"region of nobody", {1550.0f, 0.0f, 1550.0f}, 0x01, 7, 0, 0},
        {"kind mask", {1550.0f, 0.0f, 1550.0f}, 0x20, 0, 13, 0},
        {"just under 10000", {-9999.0f, 0.0f, 0.0f}, 0x01, 1, 12, 12},
        {"10000 away", {-10000.0f, 0.0f, 0.0f}, 0x01, 1, 0, 0},
        {"NaN point", {NAN, 0.0f, NAN}, 0xFF, 0, 0, 0},
        {"far corner bucket only", {2950.0f, 0.0f, 2950.0f}, 0xFF, 0, 13, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        const RouteNode* pNearest = FindNearestRouteNode(&c.vPos, c.dwMask, c.nRegion);
        const RouteNode* pNearby = FindNearbyRouteNode(&c.vPos, c.dwMask, c.nRegion);
        EXPECT_EQ(pNearest ? pNearest->nId : 0, c.nNearest);
        EXPECT_EQ(pNearby ? pNearby->nId : 0, c.nNearby);
    }
}

TEST_F(RouteGraphTest, TakeRandomNodeNeverRepeatsAndEnds)
{
    std::vector<NodeSpec> specs;
    // This spacing puts two nodes in each of 20 buckets: columns 0 to 3, rows 0, 2, 4, 6 and 8.
    // Nodes that are alone in their buckets would not be drawn, as the end of the test shows.
    for (int i = 0; i < 40; ++i)
        specs.push_back({i + 1, 37.0f + float(i % 8) * 150.0f, 0.0f, 50.0f + float(i / 8) * 610.0f, {}});
    Build(specs);
    std::vector<int> first;
    std::set<int> seen;
    for (int i = 0; i < 40; ++i) {
        const RouteNode* p = g_pRouteGraph->TakeRandomNode();
        ASSERT_NE(p, nullptr) << "draw " << i;
        EXPECT_TRUE(seen.insert(p->nId).second) << "node " << p->nId << " again";
        first.push_back(p->nId);
    }
    EXPECT_EQ(g_pRouteGraph->TakeRandomNode(), nullptr);

    // The same seed draws the same nodes.
    Build(specs);
    // The first run was seeded in SetUp, before its Build, so equal draws also count on Build
    // taking no numbers from the generator.
    SeedGameRand(12345);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(g_pRouteGraph->TakeRandomNode()->nId, first[size_t(i)]);

    // No bucket of two nodes: nothing can be drawn.
    Build({{1, 100.0f, 0.0f, 100.0f, {}}, {2, 2000.0f, 0.0f, 2000.0f, {}}});
    EXPECT_EQ(g_pRouteGraph->TakeRandomNode(), nullptr);
    Build({});
    EXPECT_EQ(g_pRouteGraph->TakeRandomNode(), nullptr);
}

TEST_F(RouteGraphTest, MapSquaresGetTheirNearestLandAndWaterNodes)
{
    InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
    s_fLakeEdge = 520.0f;
    // Square (1, 1) spans 300..600, centre (450, 450). Square (5, 5) has no node of its
    // own; a node just outside it lies in a bucket the walk visits.
    Build({{1, 350.0f, 0.0f, 350.0f, {}},
           {2, 440.0f, 0.0f, 520.0f, {}},
           {3, 590.0f, 0.0f, 590.0f, {}},
           {4, 560.0f, 0.0f, 450.0f, {}},
           {5, 610.0f, 0.0f, 450.0f, {}},
           {6, 1801.0f, 0.0f, 1650.0f, {}}});
    LinkSquaresToRouteNodes();
    struct Case {
        int nColumn, nRow;
        int nLand, nWater;
    };
    // The node nearest the centre wins within each square. In (1, 1) node 2 is 10 and 70 off
    // against 100 and 100 for node 1, and water node 4 is 110 off against 140 and 140 for node 3.
    // Node 6 at x 1801 misses (5, 5), which ends at 1800, and serves (6, 5).
    const Case cases[] = {{1, 1, 2, 4}, {2, 1, 0, 5}, {5, 5, 0, 0}, {6, 5, 0, 6}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nColumn << "," << c.nRow);
        const MapSquare* pSquare = GetMapSquare(c.nRow * g_MapSquares.nSide + c.nColumn);
        ASSERT_NE(pSquare, nullptr);
        auto id = [](const void* p) { return p ? static_cast<const RouteNode*>(p)->nId : 0; };
        EXPECT_EQ(id(pSquare->pLandNode), c.nLand);
        EXPECT_EQ(id(pSquare->pWaterNode), c.nWater);
    }

    // A world of 800: squares of 400 span five buckets each way, and a node between the
    // buckets at the square's corners still serves its square.
    g_WorldBounds[2] = g_WorldBounds[3] = 800.0f;
    // The bounds change before Build so that the buckets shrink with them, from 300 to 80 units.
    // The lake edge is still 520, which makes node 2 water.
    InitMapSquares(0.0f, 0.0f, 800.0f, 800.0f);
    Build({{1, 150.0f, 0.0f, 150.0f, {}}, {2, 700.0f, 0.0f, 600.0f, {}}});
    LinkSquaresToRouteNodes();
    const MapSquare* pLow = GetMapSquare(GetMapSquareIndex(150.0f, 150.0f));
    ASSERT_NE(pLow, nullptr);
    EXPECT_EQ(pLow->pLandNode, g_pRouteGraph->FindNodeById(1));
    const MapSquare* pHigh = GetMapSquare(GetMapSquareIndex(700.0f, 600.0f));
    EXPECT_EQ(pHigh->pWaterNode, g_pRouteGraph->FindNodeById(2));
}

TEST_F(RouteGraphTest, TheNearestNodeIsFoundWhileTheGraphStandsAndNoneAfterTheTeardown)
{
    // Build is not used here, so PaintGrid does not run and the cells are as SetUp created them.
    CLandscapeFile file;
    file.AddRouteNode(1000.0f, 1200.0f, 1);
    ASSERT_EQ(CreateRouteGraph(&file), 1);
    const Vec3 p = {900.0f, 0.0f, 900.0f};
    const RouteNode* pNode = FindNearestRouteNode(&p, 0x01, 0);
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(pNode->vPos.x, 1000.0f);
    EXPECT_EQ(pNode->vPos.z, 1200.0f);
    EXPECT_EQ(FindNearestRouteNode(&p, 0x20, 0), nullptr);
    // Between matches the graph goes with the other globals.
    ResetAllGlobals();
    // TearDown calls FreeRouteGraph again with both pointers already null.
    EXPECT_EQ(g_pRouteGraph, nullptr);
    EXPECT_EQ(g_pRouteSearch, nullptr);
    EXPECT_EQ(FindNearestRouteNode(&p, 0x01, 0), nullptr);
}

} // namespace
