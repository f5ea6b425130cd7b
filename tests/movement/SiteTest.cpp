// Building sites: facings from the level ground around a cell, the site tests, the spiral
// searches, the ring around a planned building and the land reachability test.
#include "GridFixture.h"

#include "movement/BuildingSites.h"
#include "movement/RouteGraph.h"
#include "movement/RouteSearch.h"
#include "objects/GameObject.h"

#include <memory>
#include <vector>

namespace {

class SiteTest : public ::testing::Test {
protected:
    SiteTest() : m_World(300.0f, 10)
    {
        m_World.Build();
    }
    ~SiteTest() override
    {
        FreeRouteGraph();
        if (m_pBuilding)
            g_apObjects[m_pBuilding->m_oi] = nullptr;
    }
    CObjectGrid& Grid() { return *g_pObjectGrid; }

    // An entry whose building (object 7) belongs to player 0, whose base centre is then
    // (0, 0, 0): the corner cell.
    CBasePlanEntry LiveEntry()
    {
        if (!m_pBuilding) {
            m_pBuilding = std::make_unique<CGameObject>(nullptr, nullptr);
            m_pBuilding->m_oi = 7;
            m_pBuilding->m_wPlayer = 0;
            g_apObjects[7] = m_pBuilding.get();
        }
        CBasePlanEntry e;
        e.m_oi = 7;
        return e;
    }
    static void SetRect(CBasePlanEntry* e, int cmin, int cmax, int rmin, int rmax)
    {
        e->aSearch[0] = cmin;
        e->aSearch[1] = cmax;
        e->aSearch[2] = rmin;
        e->aSearch[3] = rmax;
    }
    // Only the listed cells are flat ground.
    void OnlyFlat(const std::vector<std::pair<int, int>>& cells)
    {
        for (int i = 0; i < Grid().nTotal; ++i)
            Grid().pCells[i].dwFlags &= ~CELL_FLAT;
        for (const auto& [c, r] : cells)
            Grid().Cell(c, r)->dwFlags |= CELL_FLAT;
    }

    GridWorld m_World;
    std::unique_ptr<CGameObject> m_pBuilding;
};

struct FacingCase {
    const char* pszWhat;
    uint32_t dwType;
    std::vector<int> level; // neighbours k that are level
    float fYaw;
};

TEST_F(SiteTest, FacingsFromTheLevelNeighbours)
{
    const FacingCase cases[] = {
        {"all eight, two-sided kind", 0x60102, {0, 1, 2, 3, 4, 5, 6, 7}, 5.497787f},
        {"3 and 5", 0x60102, {3, 5}, 2.3561945f},
        {"4 alone", 0x60102, {4}, 0.0f},
        {"0 and 2: through neighbour 0", 0x60102, {0, 2}, 4.712389f},
        {"none", 0x60102, {}, 0.0f},
        {"three-sided kind, 3 5 7", 0x60103, {3, 5, 7}, 2.3561945f},
        {"three-sided kind, 3 and 5 only", 0x60103, {3, 5}, 0.0f},
        {"single-cell kind below", 0x60101, {4}, 3.1415927f},
        {"single-cell kind, first of several", 0x200102, {2, 6}, 1.5707964f},
        {"single-cell kind, none", 0x20101, {}, 0.0f},
        {"other kind", 0x60104, {0, 1, 2}, 0.0f},
    };
    const int kNeighbour[8][2] = {{0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}};
    for (const FacingCase& c : cases) {
        std::vector<std::pair<int, int>> cells = {{5, 5}};
        for (int k : c.level)
            cells.emplace_back(5 + kNeighbour[k][0], 5 + kNeighbour[k][1]);
        OnlyFlat(cells);
        const CEuler e = Grid().GetSiteFacing(5, 5, c.dwType);
        EXPECT_EQ(e.y, c.fYaw) << c.pszWhat;
        EXPECT_EQ(e.x, 0.0f);
        EXPECT_EQ(e.z, 0.0f);
        EXPECT_EQ(e.m_nOrder, 513);
    }
}

TEST_F(SiteTest, LevelMeansFlatAndWithinFiveOfTheCell)
{
    m_World.SetGround([](float x, float) { return x >= 180.0f ? 5.0f : x >= 150.0f ? 4.9f : 0.0f; });
    m_World.Build();
    // Cell (5, 5) lies at 4.9 (its samples 151..180 straddle: 4.9, 5, 5, 4.9), (4, 5) at 0.
    const float h = Grid().Cell(5, 5)->fHeight;
    EXPECT_TRUE(Grid().IsFlatAtHeight(h, 4, 5));
    EXPECT_FALSE(Grid().IsFlatAtHeight(h + 5.0f, 4, 5));
    Grid().Cell(4, 5)->dwFlags &= ~CELL_FLAT;
    EXPECT_FALSE(Grid().IsFlatAtHeight(h, 4, 5));
    // Neighbours off the grid are clamped onto it.
    const Vec3 off(-100.0f, 0.0f, 45.0f);
    EXPECT_EQ(Grid().GetSiteFacingAt(&off, 0x60101).y,
              Grid().GetSiteFacing(0, 1, 0x60101).y);
}

TEST_F(SiteTest, TheCoastalKindNeedsShore)
{
    m_World.Map(6, 5) = 0x20;
    m_World.Map(7, 5) = 0x20;
    m_World.Build();
    ASSERT_NE(Grid().Cell(6, 4)->dwFlags & CELL_SHORE, 0u);
    const struct {
        int c, r;
        uint32_t dwType;
        bool bAllowed;
    } cases[] = {
        {3, 3, kShoreBuildingType, false}, // flat inland
        {6, 4, kShoreBuildingType, true},
        {3, 3, 0x60101, true},
        {6, 5, 0x60101, false},            // the water itself
        {-3, 3, 0x60101, false},           // clamped to (0, 3): the unanalysed ring
    };
    for (const auto& c : cases)
        EXPECT_EQ(Grid().IsSiteAllowed(c.c, c.r, c.dwType), c.bAllowed) << c.c << "," << c.r;
    Grid().ReserveArea(6, 4, 0);
    EXPECT_FALSE(Grid().IsSiteAllowed(6, 4, kShoreBuildingType));
    const Vec3 p(195.0f, 0.0f, 135.0f);
    EXPECT_FALSE(Grid().IsSiteAllowedAt(&p, kShoreBuildingType));
}

// Column 5 is water from row 0 to row 8: the base in the corner (0, 0) reaches column 4 and
// below by land but not columns 6 and beyond (no route graph).
class SpiralTest : public SiteTest {
protected:
    SpiralTest()
    {
        for (int r = 0; r <= 8; ++r)
            m_World.Map(5, r) = 0x20;
        m_World.Build();
    }
};

TEST_F(SpiralTest, AFlatStartCellIsTakenWithoutAReachTest)
{
    CBasePlanEntry e = LiveEntry();
    SetRect(&e, 7, 7, 7, 7);
    const SiteResult site = Grid().FindFlatSite(&e, 0, 0);
    EXPECT_EQ(site.nColumn, 7);
    EXPECT_EQ(site.nRow, 7);
    EXPECT_EQ(site.x, 225.0f);
    EXPECT_EQ(site.y, 0.0f);
    EXPECT_EQ(site.z, 225.0f);
    EXPECT_EQ(std::vector<int>(e.aSearch, e.aSearch + 4), (std::vector<int>{7, 7, 7, 7}));
}

TEST_F(SpiralTest, RingsGrowUntilAReachableSite)
{
    CBasePlanEntry e = LiveEntry();
    SetRect(&e, 7, 7, 7, 7);
    Grid().ReserveArea(7, 7, 0);
    const SiteResult site = Grid().FindFlatSite(&e, 0, 0);
    // Rings 1 and 2 hold only unreachable cells and water; ring 3's first row starts at (4, 4).
    EXPECT_EQ(site.nColumn, 4);
    EXPECT_EQ(site.nRow, 4);
    EXPECT_EQ(std::vector<int>(e.aSearch, e.aSearch + 4), (std::vector<int>{4, 10, 4, 10}));
    // The next search of the entry resumes there: (5, 4) is water, (6, 4) beyond it, so
    // the rest of the ring holds the next find.
    Grid().ReserveArea(4, 4, 0);
    const SiteResult next = Grid().FindFlatSite(&e, 0, 0);
    EXPECT_EQ(next.nColumn, 4);
    EXPECT_EQ(next.nRow, 5);
}

TEST_F(SpiralTest, WithoutAnEntryAnyFlatSiteWillDo)
{
    Grid().ReserveArea(7, 7, 0);
    const SiteResult site = Grid().FindFlatSite(nullptr, 7, 7);
    EXPECT_EQ(site.nColumn, 6);
    EXPECT_EQ(site.nRow, 6);
}

TEST_F(SpiralTest, NothingLeftAfterTheBorders)
{
    CBasePlanEntry e = LiveEntry();
    SetRect(&e, -2, 12, 0, 9);
    Grid().ReserveArea(5, 5, 10);
    const SiteResult site = Grid().FindFlatSite(&e, 0, 0);
    EXPECT_EQ(site.nColumn, 0);
    EXPECT_EQ(site.nRow, 0);
    EXPECT_EQ(site.x, 0.0f);
    EXPECT_EQ(site.z, 0.0f);
    // One round over the clipped borders, then the grown rectangle lies wholly outside.
    EXPECT_EQ(std::vector<int>(e.aSearch, e.aSearch + 4), (std::vector<int>{-1, 10, -1, 10}));
}

TEST_F(SpiralTest, ShoreSitesSpiralFromTheEntrysCell)
{
    CBasePlanEntry e = LiveEntry();
    e.nColumn = 2;
    e.nRow = 2;
    // Shore lies along both sides of the water column: (4, r) and (6, r). The second
    // ring's rows come before its columns: (4, 4) before (4, 1).
    const SiteResult site = Grid().FindShoreSite(&e);
    EXPECT_EQ(site.nColumn, 4);
    EXPECT_EQ(site.nRow, 4);
    EXPECT_EQ(std::vector<int>(e.aShore, e.aShore + 4), (std::vector<int>{0, 4, 0, 4}));
    EXPECT_EQ(std::vector<int>(e.aSearch, e.aSearch + 4), (std::vector<int>{0, 0, 0, 0}));
    // Standing on shore: taken at once, no rectangle stored.
    CBasePlanEntry on = LiveEntry();
    on.nColumn = 6;
    on.nRow = 3;
    const SiteResult here = Grid().FindShoreSite(&on);
    EXPECT_EQ(here.nColumn, 6);
    EXPECT_EQ(here.nRow, 3);
    EXPECT_EQ(std::vector<int>(on.aShore, on.aShore + 4), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(SiteTest, TheRingNearTheBorderTestsTheBorderColumn)
{
    m_World.Build();
    OnlyFlat({{0, 5}, {2, 5}});
    const SiteResult site = Grid().FindSiteInRing(-1, 2, 5, true);
    EXPECT_EQ(site.nColumn, 0);
    EXPECT_EQ(site.nRow, 5);
}

TEST_F(SiteTest, RoughEdgesOnlyWhenAllowed)
{
    m_World.Build();
    OnlyFlat({{5, 1}});
    Grid().Cell(5, 1)->dwFlags |= CELL_ROUGH_EDGE;
    const SiteResult refused = Grid().FindSiteInRing(-1, 5, 5, false);
    EXPECT_EQ(refused.nColumn, 0);
    EXPECT_EQ(refused.nRow, 0);
    const SiteResult taken = Grid().FindSiteInRing(-1, 5, 5, true);
    EXPECT_EQ(taken.nColumn, 5);
    EXPECT_EQ(taken.nRow, 1);
    CBasePlanEntry e;
    e.nColumn = 5;
    e.nRow = 5;
    EXPECT_EQ(Grid().FindSiteNearEntry(-1, &e, true).nRow, 1);
}

// A lake over columns 3..6, rows 0..7, with land above it; route nodes A (above the west
// shore) and B (above the east shore) are linked both ways.
TEST_F(SiteTest, ReachableAroundALakeByRoute)
{
    for (int r = 0; r <= 7; ++r)
        for (int c = 3; c <= 6; ++c)
            m_World.Map(c, r) = 0x20;
    m_World.Build();
    const Vec3 from(45.0f, 0.0f, 45.0f), to(255.0f, 0.0f, 45.0f), near(75.0f, 0.0f, 105.0f);
    EXPECT_TRUE(Grid().IsReachable(-1, &from, &to));  // no player: no test
    EXPECT_TRUE(Grid().IsReachable(0, &from, &near)); // a clear straight line
    EXPECT_FALSE(Grid().IsReachable(0, &from, &to));  // no route graph
    const struct {
        float fLinkValue;
        bool bReachable;
    } cases[] = {
        {-40.0f, true},
        {0.0f, true},
        {35.0f, true},
        // A link climbing more steeply than 35 degrees costs the search 999999: the route
        // stops at its start node and the rest is water.
        {35.5f, false},
    };
    for (const auto& c : cases) {
        std::vector<LndRouteLink> a = {{2, c.fLinkValue}}, b = {{1, c.fLinkValue}};
        LndRouteNode nodes[2] = {{1, 0, 45.0f, 0.0f, 255.0f, 1, a.data()}, {2, 0, 255.0f, 0.0f, 255.0f, 1, b.data()}};
        FreeRouteGraph();
        g_pRouteGraph = new RouteGraph;
        g_pRouteSearch = new RouteSearch;
        g_RouteSearchPool.Reset();
        g_pRouteGraph->Load(9, 2, nodes);
        EXPECT_EQ(Grid().IsReachable(0, &from, &to), c.bReachable) << c.fLinkValue;
    }
}

} // namespace

namespace {

// A water node N at (150, 150) in a lake over cells 3..6, with links to E (250, 150) and
// W (50, 150): a building beside it turns across the route, towards the water.
TEST_F(SiteTest, FacingAcrossTheNearestWaterRoute)
{
    for (int r = 3; r <= 6; ++r)
        for (int c = 3; c <= 6; ++c)
            m_World.Map(c, r) = 0x20;
    m_World.Build();
    const Vec3 south(160.0f, 0.0f, 100.0f);
    EXPECT_EQ(Grid().GetFacingAlongRoute(&south).y, 0.0f); // no graph: no node
    std::vector<LndRouteLink> links = {{2, 0.0f}, {3, 0.0f}};
    LndRouteNode nodes[3] = {{1, 0, 150.0f, 0.0f, 150.0f, 2, links.data()},
                             {2, 0, 250.0f, 0.0f, 150.0f, 0, nullptr},
                             {3, 0, 50.0f, 0.0f, 150.0f, 0, nullptr}};
    g_pRouteGraph = new RouteGraph;
    g_pRouteSearch = new RouteSearch;
    g_RouteSearchPool.Reset();
    g_pRouteGraph->Load(9, 3, nodes);
    // E is nearer to both points; the route's heading is -pi/2 (wrapped 3 pi/2).
    const CEuler s = Grid().GetFacingAlongRoute(&south);
    EXPECT_FLOAT_EQ(s.y, -1.5707964f + 4.712389f);
    EXPECT_EQ(s.m_nOrder, 513);
    const Vec3 north(160.0f, 0.0f, 200.0f);
    EXPECT_FLOAT_EQ(Grid().GetFacingAlongRoute(&north).y, -1.5707964f - 4.712389f);
}

} // namespace
