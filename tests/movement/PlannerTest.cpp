// The path planner of a land unit on a small grid built in memory: when it drives straight,
// when the route and the obstacle passes run, how a route is trimmed into via points, the
// steering point, the reachable point near a lake, the terrain profiles and the record.

#include "GridFixture.h"

#include "RecordBytes.h"
#include "movement/Navigator.h"
#include "movement/Obstacles.h"
#include "movement/Octagonal.h"
#include "movement/Path.h"
#include "movement/PathPlanner.h"
#include "movement/RouteGraph.h"
#include "movement/RouteSearch.h"
#include "objects/Moveable.h"
#include "objects/ObjectRecord.h"
#include "shell/Console.h"

#include <cfenv>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr float kCell = 30.0f;
constexpr uint32_t kPlannerTank = 0x201;

class PlannerTest : public ::testing::Test {
protected:
    // 600 x 600: 20 x 20 cells of 30, open flat land until a test draws water.
    PlannerTest() : m_World(600.0f, 20) {}

    void SetUp() override
    {
        std::fesetround(FE_TOWARDZERO);
        m_World.SetGround([](float, float) { return 0.0f; });
    }
    void TearDown() override
    {
        m_Objects.clear();
        m_Units.clear();
        delete g_pRouteSearch;
        g_pRouteSearch = nullptr;
        FreeRouteGraph();
        g_fi_bNavPoints = 1;
        g_fi_repelstr = 1.0f;
    }

    void Build()
    {
        m_World.Build(kCell);
    }

    // A unit facing +z (heading 0) with its navigator and planner.
    CMoveable* Unit(float x, float z, uint32_t dwType = kPlannerTank, float fHeading = 0.0f)
    {
        m_Units.push_back(std::make_unique<CMoveable>(nullptr, nullptr));
        CMoveable* p = m_Units.back().get();
        p->Type = dwType;
        p->State = 0;
        p->fRadius = 5.0f;
        p->SetPosition(x, 0.0f, z);
        p->SetRotation(0.0f, fHeading, 0.0f);
        p->UpdateTransform(0);
        p->m_Navigator.Init(p);
        return p;
    }

    // A structure filed on the grid.
    CGameObject* Structure(float x, float z, float fRadius)
    {
        m_Objects.push_back(std::make_unique<CGameObject>(nullptr, nullptr));
        CGameObject* p = m_Objects.back().get();
        p->Type = 0x100;
        p->State = 0;
        p->m_oi = uint16_t(100 + m_Objects.size());
        p->fRadius = fRadius;
        p->SetPosition(x, 0.0f, z);
        p->vWorldPos = p->vPos;
        g_pObjectGrid->AddObject(p);
        return p;
    }

    static PathStep Order(float x, float z, int32_t nType = STEP_PENDING, int32_t why = 2, float fLess = 0.0f)
    {
        PathStep s;
        s.vPos = Vec3(x, 0.0f, z);
        s.fCloseEnoughRadius = 10.0f;
        s.fLessAmountToMove = fLess;
        s.Type = nType;
        s.why = why;
        return s;
    }

    static CPath& PathOf(CMoveable* p) { return p->m_Navigator.m_path; }
    static CPathPlanner& PlannerOf(CMoveable* p) { return *p->m_Navigator.m_pPlanner; }

    // Gives the unit the order and plans its current step once.
    static int Plan(CMoveable* p, const PathStep& order)
    {
        PathOf(p).Append(order);
        return PlannerOf(p).PlanStep(PathOf(p).GetCurrentStep());
    }

    // Route nodes linked both ways in a chain.
    void Chain(const std::vector<Vec3>& nodes)
    {
        m_Links.assign(nodes.size(), {});
        m_Nodes.clear();
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (i > 0) m_Links[i].push_back(LndRouteLink{int32_t(i), 0.0f});
            if (i + 1 < nodes.size()) m_Links[i].push_back(LndRouteLink{int32_t(i + 2), 0.0f});
            LndRouteNode rec{};
            rec.nId = int32_t(i + 1);
            rec.x = nodes[i].x;
            rec.y = nodes[i].y;
            rec.z = nodes[i].z;
            rec.nLinks = int32_t(m_Links[i].size());
            rec.pLinks = m_Links[i].data();
            m_Nodes.push_back(rec);
        }
        FreeRouteGraph();
        g_pRouteGraph = new RouteGraph;
        delete g_pRouteSearch;
        g_pRouteSearch = new RouteSearch;
        g_RouteSearchPool.Reset();
        g_pRouteGraph->Load(9, int(m_Nodes.size()), m_Nodes.data());
    }

    GridWorld m_World;
    std::vector<std::unique_ptr<CMoveable>> m_Units;
    std::vector<std::unique_ptr<CGameObject>> m_Objects;
    std::vector<std::vector<LndRouteLink>> m_Links;
    std::vector<LndRouteNode> m_Nodes;
};

TEST_F(PlannerTest, DistanceAndStepKindChooseTheStages)
{
    Build();
    struct Case {
        const char* pszName;
        float fCells;   // straight ahead, in cells
        int32_t nType;
        int32_t why;
        float fLess;
        uint32_t dwFlags;
    };
    const Case cases[] = {
        {"1.4 cells: straight", 1.4f, STEP_PENDING, 2, 0.0f, 0x0},
        {"1.5 cells exactly: still straight", 1.5f, STEP_PENDING, 2, 0.0f, 0x0},
        {"2 cells less 0.5 stopping short: straight", 2.0f, STEP_PENDING, 2, 15.0f, 0x0},
        {"2.5 cells: both obstacle passes, no route", 2.5f, STEP_PENDING, 2, 0.0f, 0x6},
        {"3.5 cells pending: route stage first", 3.5f, STEP_PENDING, 2, 0.0f, 0x7},
        {"3.5 cells direct order point", 3.5f, STEP_PASSED, 1, 0.0f, 0x7},
        {"3.5 cells planner point: no route stage", 3.5f, STEP_VIA, 2, 0.0f, 0x6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CMoveable* pUnit = Unit(300.0f, 150.0f);
        const PathStep order = Order(300.0f, 150.0f + c.fCells * kCell, c.nType, c.why, c.fLess);
        EXPECT_EQ(Plan(pUnit, order), 1);
        ASSERT_EQ(PathOf(pUnit).nSteps, 1);
        EXPECT_EQ(PathOf(pUnit).pSteps[0].dwFlags, c.dwFlags);
        EXPECT_EQ(PathOf(pUnit).pSteps[0].vPos.z, order.vPos.z);
    }
}

TEST_F(PlannerTest, BearingDecidesWhichObstaclePassesRun)
{
    Build();
    struct Case {
        float fDegrees;   // of the step off the unit's heading
        uint32_t dwFlags;
    };
    const Case cases[] = {
        {0.0f, 0x6},
        {30.0f, 0x6},
        {60.0f, 0x4},    // beyond an eighth of a turn: corridor pass only
        {120.0f, 0x0},   // behind: no pass
        {-150.0f, 0x0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fDegrees);
        CMoveable* pUnit = Unit(300.0f, 300.0f);
        const float a = c.fDegrees * 0.017453292f;
        // Heading 0 faces +z; a positive bearing lies towards -x.
        const float x = 300.0f - 75.0f * std::sin(a), z = 300.0f + 75.0f * std::cos(a);
        EXPECT_EQ(Plan(pUnit, Order(x, z)), 1);
        EXPECT_EQ(PathOf(pUnit).pSteps[0].dwFlags, c.dwFlags);
    }
}

TEST_F(PlannerTest, NoRouteStageWithoutNavPoints)
{
    Build();
    g_fi_bNavPoints = 0;
    CMoveable* pUnit = Unit(300.0f, 150.0f);
    EXPECT_EQ(Plan(pUnit, Order(300.0f, 150.0f + 3.5f * kCell)), 1);
    EXPECT_EQ(PathOf(pUnit).pSteps[0].dwFlags, 0x6u);
}

TEST_F(PlannerTest, RefusedStepsChangeNothing)
{
    Build();
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* pszName;
        Vec3 pos;
        bool bActive;
    };
    const Case cases[] = {
        {"x beyond 15000", Vec3(15000.5f, 0, 100), true},
        {"y beyond 15000", Vec3(100, -15001, 100), true},
        {"NaN", Vec3(100, 0, fNaN), true},
        {"planner inactive", Vec3(300, 0, 500), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CMoveable* pUnit = Unit(300.0f, 150.0f);
        if (!c.bActive) PlannerOf(pUnit).m_dwFlags = 0;
        PathStep order = Order(0, 0);
        order.vPos = c.pos;
        EXPECT_EQ(Plan(pUnit, order), 0);
        ASSERT_EQ(PathOf(pUnit).nSteps, 1);
        EXPECT_EQ(PathOf(pUnit).pSteps[0].dwFlags, 0u);
    }
}

TEST_F(PlannerTest, RouteAroundAWaterWallBecomesViaPoints)
{
    // Row 10 is water but for the gap in columns 18 and 19.
    m_World.Draw({});
    for (int c = 0; c < 18; ++c) m_World.Map(c, 10) = 0x20;
    Build();
    // Four nodes: one near the unit, two either side of the gap, one near the goal.
    Chain({Vec3(45, 0, 150), Vec3(555, 0, 255), Vec3(555, 0, 345), Vec3(400, 0, 450)});
    CMoveable* pUnit = Unit(45.0f, 45.0f);
    EXPECT_EQ(Plan(pUnit, Order(400.0f, 555.0f)), 1);

    // The first node lies off the straight line that a land unit may drive: dropped. The
    // last is bypassed from the gap more cheaply: dropped too.
    const CPath& path = PathOf(pUnit);
    ASSERT_EQ(path.nSteps, 3);
    EXPECT_EQ(path.nCurrentStep, 0);
    const float aExpected[3][2] = {{555, 255}, {555, 345}, {400, 555}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const PathStep& s = path.pSteps[i];
        EXPECT_EQ(s.vPos.x, aExpected[i][0]);
        EXPECT_EQ(s.vPos.z, aExpected[i][1]);
        EXPECT_EQ(s.Type, i < 2 ? STEP_VIA : STEP_PENDING);
        EXPECT_EQ(s.why, 2);
        if (i < 2) {
            EXPECT_EQ(s.fCloseEnoughRadius, 2.0f * kCell);
        }
    }
    // The route stage marks every point; the first, driven at now, had its corridor pass.
    EXPECT_EQ(path.pSteps[0].dwFlags, 0x5u);
    EXPECT_EQ(path.pSteps[1].dwFlags, 0x1u);
    EXPECT_EQ(path.pSteps[2].dwFlags, 0x1u);
}

TEST_F(PlannerTest, RouteTrimmedAtBothEnds)
{
    // A node just beside the unit and one across the water wall, linked over the water.
    for (int c = 0; c < 18; ++c) m_World.Map(c, 10) = 0x20;
    Build();
    Chain({Vec3(60, 0, 290), Vec3(60, 0, 345)});
    struct Case {
        const char* pszName;
        float fLess;
        std::vector<std::pair<float, float>> points;
    };
    const Case cases[] = {
        // The first node is within 30 of the unit: dropped although the straight line to
        // the next one crosses the water.
        {"close leading point dropped", 0.0f, {{60, 345}}},
        // Both nodes lie within the stopping distance, the first too: nothing is cut.
        {"first point already close enough keeps the route", 300.0f, {{60, 345}}},
        // Only the second is that close: it goes, and the first goes as a close point.
        {"tail cut at the first close point", 240.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CMoveable* pUnit = Unit(45.0f, 285.0f);
        PathStep order = Order(60.0f, 555.0f, STEP_PENDING, 2, c.fLess);
        RoutePoint* pRoute = PlannerOf(pUnit).PlanRoute(&order);
        std::vector<std::pair<float, float>> points;
        for (const RoutePoint* p = pRoute; p; p = p->pNext) points.emplace_back(p->x, p->z);
        FreeRoutePoints(pRoute);
        EXPECT_EQ(points, c.points);
        EXPECT_TRUE(order.dwFlags & 0x1);
    }
}

TEST_F(PlannerTest, ARouteLeadingAwayFromTheStepIsDropped)
{
    for (int c = 0; c < 18; ++c) m_World.Map(c, 10) = 0x20;
    Build();
    Chain({Vec3(45, 0, 150), Vec3(555, 0, 255), Vec3(555, 0, 345), Vec3(100, 0, 450)});
    // The goal lies beyond the wall but the route's end is farther from it than the unit.
    CMoveable* pUnit = Unit(45.0f, 45.0f);
    EXPECT_EQ(Plan(pUnit, Order(45.0f, 555.0f)), 1);
    ASSERT_EQ(PathOf(pUnit).nSteps, 1);
    EXPECT_TRUE(PathOf(pUnit).pSteps[0].dwFlags & 0x1);
}

// A wall of buildings across the level but for a gap at its far end: the ground's cost sees
// no building, so the route stage refuses the way round the wall as too long against the
// straight drive, and the corridor pass finds that drive blocked. The unit takes the way
// round by the gap (it used to stop where it stood, and was sent the same way again for good).
TEST_F(PlannerTest, ABlockedCorridorTakesTheRouteRefusedAsTooLong)
{
    m_World.Draw({});
    Build();
    for (int c = 0; c < 18; ++c) Structure(15.0f + kCell * float(c), 315.0f, 10.0f);
    Chain({Vec3(45, 0, 150), Vec3(555, 0, 255), Vec3(555, 0, 345), Vec3(45, 0, 450)});
    CMoveable* pUnit = Unit(45.0f, 45.0f);
    EXPECT_EQ(Plan(pUnit, Order(45.0f, 555.0f)), 1);
    const CPath& path = PathOf(pUnit);
    std::vector<std::pair<float, float>> points;
    for (int i = path.nCurrentStep; i < path.nSteps; ++i) points.emplace_back(path.pSteps[i].vPos.x, path.pSteps[i].vPos.z);
    const std::vector<std::pair<float, float>> expected = {{45, 150}, {555, 255}, {555, 345}, {45, 450}, {45, 555}};
    EXPECT_EQ(points, expected);
}

TEST_F(PlannerTest, CorridorDetourOfAShipTakesTheNearestWaterNode)
{
    struct Case {
        const char* pszName;
        uint32_t dwType;
        uint8_t byGround;     // every cell
        uint8_t byObstacle;   // one cell across the way
        float fRadius;
    };
    const Case cases[] = {
        {"ship round an island", 0x80201, 0x20, 0x01, 20.0f},
        {"tank round a pond", kPlannerTank, 0x01, 0x20, 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        for (int r = 0; r < 20; ++r)
            for (int col = 0; col < 20; ++col) m_World.Map(col, r) = c.byGround;
        m_World.Map(10, 8) = c.byObstacle;
        Build();
        // One node of each kind, both off the line of travel.
        Chain({Vec3(405, 0, 255), Vec3(45, 0, 45)});
        g_pObjectGrid->Cell(1, 1)->dwFlags = 0x01;
        g_pRouteGraph->m_pFirst->pNext->byKind = 0x01;

        CMoveable* pUnit = Unit(315.0f, 215.0f, c.dwType);
        EXPECT_EQ(Plan(pUnit, Order(315.0f, 290.0f)), 1);
        const CPath& path = PathOf(pUnit);
        ASSERT_EQ(path.nSteps, 2);
        const PathStep& via = path.pSteps[0];
        EXPECT_EQ(via.Type, STEP_VIA);
        EXPECT_EQ(via.fCloseEnoughRadius, c.fRadius);
        EXPECT_TRUE(via.dwFlags & 0x1);
        if (c.fRadius == 20.0f) {
            EXPECT_EQ(via.vPos.x, 405.0f);
            EXPECT_EQ(via.vPos.z, 255.0f);
        } else {
            EXPECT_NE(via.vPos.x, 315.0f);
        }
        m_Units.clear();
    }
}

TEST_F(PlannerTest, WaterRouteEndingOnOneNodeStopsTheShip)
{
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 20; ++c) m_World.Map(c, r) = 0x20;
    struct Case {
        bool bSwell;
        bool bStops;
    };
    // A swell the ship could sail over (1.5 a row, within its slope) rises from row 2 to 12
    // at row 10 and hides the goal at row 18 from the ship at row 2.
    for (const Case& c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.bSwell);
        Build();
        if (c.bSwell)
            for (int r = 2; r <= 18; ++r)
                for (int col = 0; col < 20; ++col)
                    g_pObjectGrid->Cell(col, r)->fHeight = 1.5f * float(8 - std::abs(r - 10));
        Chain({Vec3(315, 0, 315)});
        CMoveable* pUnit = Unit(315.0f, 75.0f, 0x80201);
        const int nPlanned = Plan(pUnit, Order(315.0f, 555.0f));
        EXPECT_EQ(nPlanned == 0, c.bStops);
        EXPECT_EQ(PathOf(pUnit).nSteps == 0, c.bStops);
        m_Units.clear();
    }
}

TEST_F(PlannerTest, ReachablePointNearALake)
{
    // A lake over columns 10..14, rows 5..14.
    for (int r = 5; r <= 14; ++r)
        for (int c = 10; c <= 14; ++c) m_World.Map(c, r) = 0x20;
    Build();
    struct Case {
        const char* pszName;
        Vec3 unit;
        Vec3 target;
        Vec3 expected;
    };
    const Case cases[] = {
        // The point is the corner of the first land cell met on the way back.
        {"target in the lake: the last land cell before it", Vec3(45, 0, 315), Vec3(375, 0, 315), Vec3(270, 0, 300)},
        {"land beyond the lake is reachable as it is", Vec3(45, 0, 315), Vec3(525, 0, 315), Vec3(525, 0, 315)},
        {"only water until the unit's cell: the unit stays", Vec3(285, 0, 315), Vec3(375, 0, 315), Vec3(285, 0, 315)},
        {"at the lake's edge", Vec3(45, 0, 165), Vec3(345, 0, 165), Vec3(270, 0, 150)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CMoveable* pUnit = Unit(c.unit.x, c.unit.z);
        Vec3 out;
        EXPECT_EQ(PlannerOf(pUnit).GetReachablePoint(&out, &c.target), &out);
        EXPECT_EQ(out.x, c.expected.x);
        EXPECT_EQ(out.y, c.expected.y);
        EXPECT_EQ(out.z, c.expected.z);
    }
    // An inactive planner takes every target.
    CMoveable* pUnit = Unit(45.0f, 300.0f);
    PlannerOf(pUnit).m_dwFlags = 0;
    const Vec3 wet(375.0f, 0.0f, 300.0f);
    Vec3 out;
    PlannerOf(pUnit).GetReachablePoint(&out, &wet);
    EXPECT_EQ(out.x, wet.x);
}

TEST_F(PlannerTest, SteeringPointPushedOntoTheUnitKeepsTheStep)
{
    Build();
    // The unit faces away from a via point 40 behind it; a structure halfway pushes the
    // steering target exactly back onto the unit (strength 1 x radii 10 x 40 / 20^2 = 1,
    // doubled).
    g_fi_repelstr = 2.0f;
    CMoveable* pUnit = Unit(300.0f, 300.0f);
    Structure(300.0f, 280.0f, 5.0f);
    PathStep step = Order(300.0f, 260.0f, STEP_VIA, 2);
    Vec3 out;
    PlannerOf(pUnit).GetSteeringPoint(&out, &step);
    EXPECT_EQ(out.x, 300.0f);
    EXPECT_EQ(out.z, 260.0f);
    EXPECT_FALSE(std::isnan(out.y));
    EXPECT_TRUE(step.dwFlags & 0x8);
}

TEST_F(PlannerTest, SteeringPointOfAnInactivePlannerIsTheStep)
{
    Build();
    CMoveable* pUnit = Unit(300.0f, 300.0f);
    PlannerOf(pUnit).m_dwFlags = 0;
    PathStep step = Order(100.0f, 100.0f);
    step.dwFlags = 0x8;
    Vec3 out;
    PlannerOf(pUnit).GetSteeringPoint(&out, &step);
    EXPECT_EQ(out.x, 100.0f);
    EXPECT_EQ(out.z, 100.0f);
    EXPECT_EQ(step.dwFlags, 0u);
}

TEST_F(PlannerTest, TerrainProfilesByKind)
{
    Build();
    struct Case {
        uint32_t dwType;
        float fClimb;
        float fMaxRise;
        float fMaxDrop;
        uint32_t dwMask;
    };
    const Case cases[] = {
        {0x202, 55.0f, 42.844f, -64.336f, 0x1},   // construction truck
        {0x203, 55.0f, 42.844f, -64.336f, 0x1},   // repair vehicle
        {0x80201, 3.0f, 1.5722f, -1.5722f, 0x20},  // ship
        {0x10201, 30.0f, 17.3205f, -30.0f, 0x21},  // aircraft
        {kPlannerTank, 30.0f, 17.3205f, -30.0f, 0x1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dwType);
        const CPathPlanner& planner = PlannerOf(Unit(300.0f, 300.0f, c.dwType));
        EXPECT_EQ(planner.m_fClimbAngle, c.fClimb);
        EXPECT_NEAR(planner.m_fMaxRise, c.fMaxRise, 1e-3f);
        EXPECT_NEAR(planner.m_fMaxDrop, c.fMaxDrop, 1e-3f);
        EXPECT_NEAR(planner.m_fSinClimb, std::sin(c.fClimb * 0.017453292f), 1e-6f);
        EXPECT_EQ(planner.m_dwPassMask, c.dwMask);
        EXPECT_EQ(planner.m_dwFlags, PLANNER_ACTIVE);
    }
}

TEST_F(PlannerTest, RecordRoundTripAndShortRecordRefused)
{
    Build();
    CMoveable* pUnit = Unit(123.5f, 456.25f);
    CPathPlanner& planner = PlannerOf(pUnit);
    planner.m_dwFlags = 0;
    std::vector<uint8_t> bytes;
    planner.Save(bytes);
    ASSERT_EQ(bytes.size(), size_t(CPathPlanner::RECORD_BYTES));
    EXPECT_EQ(GetF32(bytes.data() + 4), 0.0f);   // y
    EXPECT_EQ(GetU32(bytes.data() + 16), 0x1u);  // pass mask

    CMoveable* pOther = Unit(0.0f, 0.0f, 0x80201);
    CPathPlanner& other = PlannerOf(pOther);
    CRecordReader none(bytes.data(), bytes.size());
    EXPECT_TRUE(other.Load(none, 0));
    EXPECT_EQ(none.Offset(), 0u);

    CRecordReader shortIn(bytes.data(), bytes.size() - 1);
    EXPECT_FALSE(other.Load(shortIn, 35));
    EXPECT_EQ(other.m_dwPassMask, 0x20u);
    EXPECT_EQ(pOther->vPos.x, 0.0f);

    CRecordReader in(bytes.data(), bytes.size());
    EXPECT_TRUE(other.Load(in, int(bytes.size())));
    EXPECT_EQ(pOther->vPos.x, 123.5f);
    EXPECT_EQ(pOther->vPos.z, 456.25f);
    std::vector<uint8_t> again;
    other.Save(again);
    EXPECT_EQ(again, bytes);
}

} // namespace
