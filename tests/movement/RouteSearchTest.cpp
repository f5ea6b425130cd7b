// The route search and FindRoute: statuses, the route's points and length, ties, the
// record pool's limit, and that every search leaves the pool free and no node bound.
#include "RouteFixture.h"

#include "shell/Console.h"

#include <utility>

namespace {

using RouteSearchTest = RouteGraphFixture;
using PointList = std::vector<std::pair<float, float>>;

TEST(RouteSearchListTest, OpenListKeepsEqualKeysInArrivalOrder)
{
    RouteSearchList open;
    open.nKind = RouteListOpen;
    const float afKeys[] = {5.0f, 3.0f, 5.0f, 3.0f, 1.0f};
    RouteSearchRecord aRecords[5];
    for (int i = 0; i < 5; ++i) {
        aRecords[i].fF = afKeys[i];
        open.InsertSorted(&aRecords[i]);
    }
    // The keys come out as 1, 3, 3, 5, 5, and among equals the record inserted earlier leads: 1
    // before 3, and 0 before 2.
    const int anOrder[] = {4, 1, 3, 0, 2};
    for (int n : anOrder) {
        RouteSearchRecord* p = open.PopFirst();
        ASSERT_EQ(p, &aRecords[n]);
        EXPECT_EQ(p->nList, RouteListNone);
    }
    EXPECT_EQ(open.PopFirst(), nullptr);
    EXPECT_EQ(open.pLast, nullptr);
}

// Four nodes in a row 300 apart; the link between the second and third is 50 steep.
// Node 5 stands alone.
std::vector<NodeSpec> Row()
{
    // The value 50 on the middle link lies between the limits 30 and 60 used below, so the limit
    // alone decides whether the row can be walked to its end.
    return {{1, 300.0f, 0.0f, 1500.0f, {To(2)}},
            {2, 600.0f, 0.0f, 1500.0f, {To(1), To(3, 50.0f)}},
            {3, 900.0f, 0.0f, 1500.0f, {To(2, 50.0f), To(4)}},
            {4, 1200.0f, 0.0f, 1500.0f, {To(3)}},
            {5, 2500.0f, 0.0f, 2500.0f, {}}};
}

TEST_F(RouteSearchTest, FindRouteStatusesPointsAndLength)
{
    Build(Row());
    const PointList all = {{300.0f, 1500.0f}, {600.0f, 1500.0f}, {900.0f, 1500.0f}, {1200.0f, 1500.0f}};
    struct Case {
        const char* pszWhat;
        Vec3 vFrom, vTo;
        uint32_t dwMask;
        float fMaxValue;
        float fDepth;
        int nStatus;
        PointList points;
        float fLength;
    };
    // Status 0 is a full route, 1 one cut before a link over fMaxValue, 2 one cut by the depth
    // limit, and 3 none, with length 99999. The length includes the way to the first node and on
    // from the last: 400 + 900 = 1300 for the start 400 away. The route cut at the steep link
    // still reports the full 900. With the budget spent at node 4, the goal is 21200 and 21500
    // off, so 900 + 21500 + 10600 = 33000.
    const Case cases[] = {
        {"every link allowed", {300, 0, 1500}, {1200, 0, 1500}, 1, 60.0f, 1000.0f, 0, all, 900.0f},
        {"steep link: route ends before it", {300, 0, 1500}, {1200, 0, 1500}, 1, 30.0f, 1000.0f, 1,
         {all[0], all[1]}, 900.0f},
        {"start node 400 away: emitted twice", {300, 0, 1100}, {1200, 0, 1500}, 1, 60.0f, 1000.0f, 0,
         {all[0], all[0], all[1], all[2], all[3]}, 1300.0f},
        {"start node 200 away: once", {300, 0, 1300}, {1200, 0, 1500}, 1, 60.0f, 1000.0f, 0, all, 1100.0f},
        {"both ends at one node", {310, 0, 1500}, {290, 0, 1500}, 1, 60.0f, 1000.0f, 0, {all[0]}, 20.0f},
        {"goal node not linked", {300, 0, 1500}, {2500, 0, 2500}, 1, 60.0f, 1000.0f, 3, {}, 99999.0f},
        {"no goal node, edge budget spent", {300, 0, 1500}, {-20000, 0, -20000}, 1, 60.0f, 3.0f, 2, all,
         33000.0f},
        {"no goal node, graph exhausted", {300, 0, 1500}, {-20000, 0, -20000}, 1, 60.0f, 1000.0f, 3, {},
         99999.0f},
        {"no node of the kind", {300, 0, 1500}, {1200, 0, 1500}, 0x20, 60.0f, 1000.0f, 3, {}, 99999.0f},
    };
    // The depth limit is a global that the chain test below uses as it stands, so it must be put
    // back. The loop's checks do not leave the test on failure, so the restore is still reached.
    const float fSavedDepth = g_fMax_Astar_Depth;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        g_fMax_Astar_Depth = c.fDepth;
        const RouteResult r = FindRoute(&c.vFrom, &c.vTo, c.dwMask, 10000.0f, c.fMaxValue);
        EXPECT_EQ(r.nStatus, c.nStatus);
        EXPECT_EQ(Points(r), c.points);
        EXPECT_EQ(r.fLength, c.fLength);
        // The caller owns the point list and frees it for each case, after Points has copied the
        // coordinates.
        FreeRoutePoints(r.pFirst);
        ExpectSearchIdle();
    }
    g_fMax_Astar_Depth = fSavedDepth;
}

TEST_F(RouteSearchTest, EqualRoutesFollowTheFirstLink)
{
    // A diamond: both ways from 1 to 4 cost the same, so the link listed first wins.
    struct Case {
        std::vector<LndRouteLink> links;
        float fVia;
    };
    // Each leg spans 300 by 300 and costs 300 + 150 = 450, so both ways total 900. Only the order
    // of the links differs between the cases, and fVia is the z of the middle node that must win.
    const Case cases[] = {{{To(2), To(3)}, 600.0f}, {{To(3), To(2)}, 1200.0f}};
    for (const Case& c : cases) {
        Build({{1, 300.0f, 0.0f, 900.0f, c.links},
               {2, 600.0f, 0.0f, 600.0f, {To(4)}},
               {3, 600.0f, 0.0f, 1200.0f, {To(4)}},
               {4, 900.0f, 0.0f, 900.0f, {}}});
        const Vec3 vFrom = {300.0f, 0.0f, 900.0f};
        const Vec3 vTo = {900.0f, 0.0f, 900.0f};
        const RouteResult r = FindRoute(&vFrom, &vTo, 1, 10000.0f, 60.0f);
        EXPECT_EQ(r.nStatus, 0);
        const PointList expected = {{300.0f, 900.0f}, {600.0f, c.fVia}, {900.0f, 900.0f}};
        EXPECT_EQ(Points(r), expected);
        FreeRoutePoints(r.pFirst);
    }
}

TEST_F(RouteSearchTest, WaterRouteWithinOneNodeNeedsSight)
{
    s_fLakeEdge = 1500.0f;
    Build({{10, 2000.0f, 0.0f, 1500.0f, {To(11)}}, {11, 2600.0f, 0.0f, 1500.0f, {To(10)}}});
    struct Case {
        bool bSight;
        uint32_t dwMask;
        int nStatus;
        size_t nPoints;
    };
    // Both ends are nearest to node 10, so the route is that single node. The blocked sight gives
    // status 4 for water alone; with land also in the mask, 0x21, the same ridge does not matter.
    const Case cases[] = {{false, 0x20, 4, 0}, {true, 0x20, 0, 1}, {false, 0x21, 0, 1}};
    const Vec3 vFrom = {1900.0f, 0.0f, 1500.0f};
    const Vec3 vTo = {2100.0f, 0.0f, 1500.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bSight << " " << c.dwMask);
        // The ridge has to be set after Build, because PaintGrid puts every height back to 0. It
        // covers about 50 units either side of x 2000, so both ends, 100 away, stand clear of it.
        SetRidge(2000.0f, !c.bSight);
        const RouteResult r = FindRoute(&vFrom, &vTo, c.dwMask, 10000.0f, 60.0f);
        EXPECT_EQ(r.nStatus, c.nStatus);
        EXPECT_EQ(Points(r).size(), c.nPoints);
        FreeRoutePoints(r.pFirst);
        ExpectSearchIdle();
    }
}

TEST_F(RouteSearchTest, ChainLongerThanThePoolEndsWithNoRoute)
{
    struct Case {
        int nNodes;
        int nStatus;
        size_t nPoints;
    };
    // The pool holds enough records for 2000 nodes but not for 2200. Running out must end as no
    // route, with the records given back.
    const Case cases[] = {{2200, 3, 0}, {2000, 0, 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nNodes);
        std::vector<NodeSpec> specs;
        for (int i = 0; i < c.nNodes; ++i) {
            // Fifty nodes to a row keep even 2200 of them inside the world: x reaches 10 + 49 * 59
            // = 2901 and z 10 + 43 * 67 = 2891.
            NodeSpec s{i + 1, 10.0f + float(i % 50) * 59.0f, 0.0f, 10.0f + float(i / 50) * 67.0f, {}};
            // Each node links only to the next, so there is no shortcut and the search has to pass
            // through every node to reach the last.
            if (i + 1 < c.nNodes) s.links.push_back(To(i + 2));
            specs.push_back(s);
        }
        Build(specs);
        // Starting exactly on the first node keeps it from being emitted twice, so the point count
        // equals the node count.
        const Vec3 vFrom = {specs.front().x, 0.0f, specs.front().z};
        const Vec3 vTo = {specs.back().x, 0.0f, specs.back().z};
        const RouteResult r = FindRoute(&vFrom, &vTo, 1, 1e30f, 1e30f);
        EXPECT_EQ(r.nStatus, c.nStatus);
        EXPECT_EQ(Points(r).size(), c.nPoints);
        FreeRoutePoints(r.pFirst);
        ExpectSearchIdle();
    }
}

} // namespace
