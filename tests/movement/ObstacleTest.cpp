// The obstacle records and the detour choice: the projection of an obstacle onto the
// segment, the sort of the records, the cluster test and the check that drops useless
// detours.
#include "movement/Obstacles.h"

#include "movement/Path.h"
#include "movement/PathPlanner.h"
#include "objects/Moveable.h"
#include "shell/Console.h"
#include "ObstacleWorld.h"
#include "3derr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The obstacle table, its counters and the chosen detour are globals shared by every pass, so they
// are reset before and after each test. A test begins a pass with the unit's place and goal, adds
// or gathers records, then checks what the choice leaves in the globals.
class ObstacleTest : public ::testing::Test {
protected:
    void SetUp() override { ResetObstacles(); }
    void TearDown() override { ResetObstacles(); }
};

// EXPECT_FLOAT_EQ allows four units in the last place. A failure is reported at a line of this
// helper, so callers that loop over cases name the case with SCOPED_TRACE.
void ExpectVec2(Vec2 actual, float x, float z)
{
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.z, z);
}

// Records carrying only their keys; the centre's x numbers them in gathering order.
std::vector<ObstacleRecord> KeyedRecords(const std::vector<float>& keys)
{
    // The unset fields stay value-initialised. A sort that read anything besides fDistance would
    // still find equal values there, so fDistance alone decides the order, and the number in
    // vCentre.x shows where a record came from.
    std::vector<ObstacleRecord> records(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        records[i].fDistance = keys[i];
        records[i].vCentre.x = float(i);
    }
    return records;
}

// Both passes are needed, in this order: the quicksort pass may leave short runs unsorted, and the
// insertion sort finishes them without reordering equal keys.
void SortRecords(std::vector<ObstacleRecord>& records)
{
    SortObstacles(records.data(), int(records.size()));
    InsertionSortObstacles(records.data(), int(records.size()));
}

TEST_F(ObstacleTest, ObstacleBesideTheSegmentIsProjectedOntoIt)
{
    struct Case {
        const char* name;
        Vec2 goal;
        int bPastGoal;
        Vec2 centre;
        float fRadius;
        int nHeld;
        Vec2 escape;
        float fDepth;
        float fDistance;
    };
    // The distance is the larger offset plus half the smaller, less the radius: (50, 5) with
    // radius 10 gives 50 + 2.5 - 10 = 42.5. The escape lies one radius from the centre, towards
    // and past the line: z = 5 - 10 = -5. The depth is the radius less the gap to the line, 10 -
    // 5, except for a centre on the line, which has no side of its own.
    const Case cases[] = {
        {"beside the line", {100, 0}, 0, {50, 5}, 10, 1, {50, -5}, 5, 42.5f},
        // Through the centre the push goes across the direction of travel (to +z here).
        {"on the line", {100, 0}, 0, {50, 0}, 10, 1, {50, 10}, -90, 40},
        {"beyond the goal", {100, 0}, 0, {110, 5}, 10, 0, {}, 0, 0},
        {"beyond the goal of a destination", {100, 0}, 1, {110, 5}, 10, 1, {110, -5}, 5, 102.5f},
        {"behind the unit", {100, 0}, 1, {-5, 5}, 10, 0, {}, 0, 0},
        {"clear of the line", {100, 0}, 0, {50, 15}, 10, 0, {}, 0, 0},
        {"segment shorter than 4", {3, 0}, 1, {2, 1}, 10, 0, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once per test, not once per case, so each case clears the table itself.
        ResetObstacles();
        BeginAvoidPass(Vec2{0, 0}, c.goal, 0.0f, c.bPastGoal);
        EXPECT_EQ(AddObstacleRecord(c.centre, c.fRadius, nullptr), c.nHeld);
        EXPECT_EQ(g_nObstacles, c.nHeld);
        // An obstacle that is not held is still counted as met, even when the segment is too short
        // to be used.
        EXPECT_EQ(g_nObstaclesMet, 1);
        // The centre is written to the next free slot before it is decided whether the record is
        // held, so it can be checked for refused obstacles too.
        ExpectVec2(g_aObstacles[0].vCentre, c.centre.x, c.centre.z);
        // The escape, depth and distance have expected values just for the held cases; the zeros
        // in the other rows are fillers.
        if (!c.nHeld) continue;
        ExpectVec2(g_aObstacles[0].vEscape, c.escape.x, c.escape.z);
        EXPECT_FLOAT_EQ(g_aObstacles[0].fDepth, c.fDepth);
        EXPECT_FLOAT_EQ(g_aObstacles[0].fDistance, c.fDistance);
    }
}

TEST_F(ObstacleTest, TwentiethObstacleIsNotHeldButCounted)
{
    BeginAvoidPass(Vec2{0, 0}, Vec2{1000, 0}, 0.0f, 0);
    // The centres stand at x = 40, 80 and so on up to 840, each 3 off the line. With radius 10 and
    // 40 between centres no two circles overlap, so clustering plays no part.
    for (int i = 0; i < 21; ++i) AddObstacleRecord(Vec2{float(40 * (i + 1)), 3}, 10, nullptr);
    EXPECT_EQ(g_nObstacles, 19);
    EXPECT_EQ(g_nObstaclesMet, 21);
    // The spare slot holds the last one's figures.
    ExpectVec2(g_aObstacles[19].vCentre, 840, 3);
    // More obstacles met than held, 21 against 19, gives the "more" status. The nearest record
    // wins: its centre (40, 3) is pushed across the line to z = 3 - 10 = -7.
    ChooseDetour();
    EXPECT_EQ(g_nAvoidStatus, AVOID_DETOUR_MORE);
    ExpectVec2(g_vDetour, 40, -7);
}

TEST_F(ObstacleTest, MedianOfThreeMovesTheMedianKeyFirst)
{
    // First, middle and last keys of five records, and the key that must end up first.
    const float cases[][4] = {
        {1, 2, 3, 2}, {1, 3, 2, 2}, {2, 1, 3, 2}, {2, 3, 1, 2}, {3, 1, 2, 2}, {3, 2, 1, 2}, {2, 2, 2, 2}, {1, 1, 3, 1},
    };
    for (const auto& c : cases) {
        // The keys land at indices 0, 2 and 4. The 9s between them are larger than the sampled
        // keys and sit where the pick does not look.
        auto records = KeyedRecords({c[0], 9, c[1], 9, c[2]});
        MedianOfThreeObstacles(records.data(), 5);
        EXPECT_EQ(records[0].fDistance, c[3]) << c[0] << " " << c[1] << " " << c[2];
    }
}

// Both parts must be non-empty, or a recursion on them would not shrink. Keys equal to the pivot
// may land on either side, hence the two inclusive comparisons. The pivot itself may move: for {4,
// 3, 2, 1} the split must be 3, with the 4 alone on the right.
TEST_F(ObstacleTest, PartitionSplitsAroundTheFirstKey)
{
    const std::vector<std::vector<float>> inputs = {
        {5, 1, 9, 3, 7, 5, 2},
        {1, 2, 3, 4},
        {4, 3, 2, 1},
        {3, 3, 3, 3, 3},
    };
    for (const auto& keys : inputs) {
        auto records = KeyedRecords(keys);
        const float p = keys[0];
        const int nLeft = PartitionObstacles(records.data(), int(records.size()));
        ASSERT_GE(nLeft, 1);
        ASSERT_LT(nLeft, int(records.size()));
        for (int i = 0; i < int(records.size()); ++i) {
            if (i < nLeft)
                EXPECT_LE(records[i].fDistance, p);
            else
                EXPECT_GE(records[i].fDistance, p);
        }
    }
}

TEST_F(ObstacleTest, SortOrdersTheRecordsByDistance)
{
    // The row of 19 is a full table in reverse order. Except for the first row, the inputs are
    // longer than ten records, so that the quicksort pass has to partition them; sorted, all-equal
    // and negative keys are among them.
    const std::vector<std::vector<float>> inputs = {
        {3, 1, 2},
        {19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
        {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4},
        {7, 2, 7, 1, 7, 3, 2, 9, 0, 7, 2, 8, -1, 7, 5, 2, 6},
        {0.5f, -3, 12, 0.5f, 8, -3, 40, 2, 0.25f, 12, 6, 1},
    };
    for (const auto& keys : inputs) {
        auto records = KeyedRecords(keys);
        SortRecords(records);
        std::vector<float> sortedKeys(keys);
        std::sort(sortedKeys.begin(), sortedKeys.end());
        // The sorted keys alone would not reveal a record overwritten by a copy of another with
        // the same key, so the gathering numbers are collected as well.
        std::vector<float> ids;
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].fDistance, sortedKeys[i]);
            ids.push_back(records[i].vCentre.x);
        }
        // Every record is still there once.
        std::sort(ids.begin(), ids.end());
        for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], float(i));
    }
}

TEST_F(ObstacleTest, EqualKeysKeepTheirGatheringOrderUpToTenRecords)
{
    const std::vector<std::vector<float>> inputs = {
        {2, 1, 2, 1, 2},
        {5, 5, 5, 1, 5, 5, 1, 5, 5, 5},
        {3, 2, 1, 3, 2, 1, 3, 2, 1, 0},
    };
    for (const auto& keys : inputs) {
        auto records = KeyedRecords(keys);
        // The copy is taken before the sort, and std::stable_sort on it serves as the reference
        // for the order of equal keys.
        auto expected = records;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const ObstacleRecord& a, const ObstacleRecord& b) { return a.fDistance < b.fDistance; });
        SortRecords(records);
        for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].vCentre.x, expected[i].vCentre.x) << i;
    }
}

TEST_F(ObstacleTest, EqualKeysAboveTenRecordsFollowThePivotScheme)
{
    // Every machine must order equal keys alike: the quicksort pass moves them, and the
    // insertion sort keeps what it left.
    auto records = KeyedRecords({1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1});
    SortRecords(records);
    // Odd numbers carry key 0 and come first, even ones key 1. A stable sort would give 1, 3, 5,
    // 7, 9, 0, 2 and so on. Another pivot choice or partition may still sort correctly and yet
    // fail here, because it moves the equal keys differently.
    const float expected[] = {1, 9, 3, 5, 7, 0, 8, 10, 6, 2, 4};
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].vCentre.x, expected[i]) << i;
}

TEST_F(ObstacleTest, OverlappingObstaclesOnBothSidesAreClusteredAndPassedOnTheNearerSide)
{
    BeginAvoidPass(Vec2{0, 0}, Vec2{100, 0}, 0.0f, 0);
    // Gathered farther first: the sort brings the nearer one to the front.
    AddObstacleRecord(Vec2{55, -5}, 10, nullptr);
    // This one is at distance 50 + 2.5 - 10 = 42.5 against 47.5 for the first. The centres are 5
    // and 10 apart along the axes, well within the two radii, so the circles overlap, and their
    // own escapes lie on opposite sides of the line.
    AddObstacleRecord(Vec2{50, 5}, 10, nullptr);
    EXPECT_EQ(ChooseDetour(), AVOID_CLUSTER);
    EXPECT_EQ(g_nAvoidCluster, AVOID_CLUSTER);
    EXPECT_EQ(g_nAvoidStatus, AVOID_DETOUR);
    ExpectVec2(g_aObstacles[0].vCentre, 50, 5);
    // The farther obstacle is now passed on the nearer one's side too, and its escape
    // point lies more across the line of travel.
    ExpectVec2(g_aObstacles[1].vEscape, 55, -15);
    // The second obstacle's own escape was (55, 5). Turned to the first one's side it becomes -5 -
    // 10 = -15, which is farther off the line of travel than (50, -5), so it clears both circles.
    ExpectVec2(g_vDetour, 55, -15);
    EXPECT_EQ(g_nDetourIndex, 1);
}

TEST_F(ObstacleTest, OverlappingObstaclesOnOneSideTakeTheNearerEscape)
{
    BeginAvoidPass(Vec2{0, 0}, Vec2{100, 0}, 0.0f, 0);
    AddObstacleRecord(Vec2{58, 3}, 10, nullptr);
    AddObstacleRecord(Vec2{50, 5}, 10, nullptr);
    // Overlap alone does not make a cluster: both escapes already lie at negative z. The nearer
    // record (42.5 against 49.5) is taken, although the other's escape (58, -7) lies slightly more
    // across the line.
    EXPECT_EQ(ChooseDetour(), AVOID_NO_CLUSTER);
    EXPECT_EQ(g_nAvoidStatus, AVOID_DETOUR);
    ExpectVec2(g_vDetour, 50, -5);
    ExpectVec2(g_aObstacles[1].vEscape, 58, -7);
    EXPECT_EQ(g_nDetourIndex, 0);
}

TEST_F(ObstacleTest, StatusFollowsTheRecordsHeld)
{
    struct Case {
        const char* name;
        std::vector<Vec2> centres;
        int nStatus;
        int nCluster;
    };
    const Case cases[] = {
        {"nothing", {}, AVOID_NOTHING, 0},
        {"only near", {{50, 30}}, AVOID_NEAR, 0},
        {"one on the line", {{50, 5}}, AVOID_DETOUR, 0},
        {"one on the line and one near", {{50, 5}, {50, 30}}, AVOID_DETOUR, 0},
        {"two on the line and one near", {{50, 5}, {80, 5}, {50, 30}}, AVOID_DETOUR_MORE, AVOID_NO_CLUSTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases follow one another without a reset, so BeginAvoidPass must clear the counts
        // itself. A leftover record would turn "one on the line and one near" into two held.
        BeginAvoidPass(Vec2{0, 0}, Vec2{100, 0}, 0.0f, 0);
        for (Vec2 centre : c.centres) AddObstacleRecord(centre, 10, nullptr);
        // The return value is about the cluster test, not the status: it is 0 while fewer than two
        // records are held, since there is no pair to compare.
        EXPECT_EQ(ChooseDetour(), c.nCluster);
        EXPECT_EQ(g_nAvoidStatus, c.nStatus);
    }
}

TEST_F(ObstacleTest, EscapeAtTheUnitIsPassedOverInACluster)
{
    BeginAvoidPass(Vec2{0, 0}, Vec2{100, 0}, 0.0f, 0);
    // The records are written by hand to place an escape exactly on the unit, so both counters
    // have to be set with them. Equal counts mean that no further obstacle was met.
    g_nObstacles = g_nObstaclesMet = 2;
    ObstacleRecord& a = g_aObstacles[0];
    a.vCentre = {0, -5};
    a.vPush = {0, 5};
    // This escape coincides with the unit's place and gives no direction to steer in, so it cannot
    // be the detour although its record is the nearest.
    a.vEscape = {0, 0};
    a.fRadius = 5;
    a.fDepth = 3;
    a.fDistance = 1;
    ObstacleRecord& b = g_aObstacles[1];
    b.vCentre = {2, 3};
    b.vPush = {0, -5};
    b.vEscape = {2, -2};
    b.fRadius = 5;
    b.fDepth = 3;
    b.fDistance = 2;
    EXPECT_EQ(ChooseDetour(), AVOID_CLUSTER);
    // The second obstacle is turned to the first one's side, +z, and its escape becomes 3 + 5 = 8
    // instead of -2.
    ExpectVec2(g_vDetour, 2, 8);
    EXPECT_EQ(g_nDetourIndex, 1);
}

TEST_F(ObstacleTest, UselessDetoursAreDropped)
{
    struct Case {
        const char* name;
        int nStatus;
        Vec2 detour;
        float fLess;
        int nExpected;
    };
    // A dropped detour lowers the status to AVOID_NEAR, not to AVOID_NOTHING. The limit of 15 is
    // exclusive: a detour at exactly 15 stays. The last row has no detour status, so its point is
    // not judged.
    const Case cases[] = {
        {"beside the line", AVOID_DETOUR, {50, -10}, 0, AVOID_DETOUR},
        {"with others near", AVOID_DETOUR_MORE, {50, -10}, 0, AVOID_DETOUR_MORE},
        {"closer than 15 to the unit", AVOID_DETOUR, {10, 0}, 0, AVOID_NEAR},
        {"15 from the unit", AVOID_DETOUR, {15, 0}, 0, AVOID_DETOUR},
        {"within the stop distance of the step", AVOID_DETOUR, {50, -10}, 60, AVOID_NEAR},
        {"farther than the step", AVOID_DETOUR, {110, 20}, 0, AVOID_NEAR},
        {"behind the unit", AVOID_DETOUR, {-40, 0}, 0, AVOID_NEAR},
        {"no detour to check", AVOID_NEAR, {10, 0}, 0, AVOID_NEAR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeginAvoidPass(Vec2{0, 0}, Vec2{100, 0}, 0.0f, 0);
        // Status and detour are set by hand after the pass has begun, so the check is tested apart
        // from ChooseDetour.
        g_nAvoidStatus = c.nStatus;
        g_vDetour = c.detour;
        PathStep step;
        step.vPos = Vec3(100, 0, 0);
        step.fLessAmountToMove = c.fLess;
        ValidateDetourFor(&step);
        EXPECT_EQ(g_nAvoidStatus, c.nExpected);
    }
}

// The sink is handed nothing but the line, so the collected lines live in a global. Each is copied
// into a std::string and does not depend on the caller's buffer.
std::vector<std::string> g_Traces;
void CollectTrace(const char* pszLine) { g_Traces.push_back(pszLine); }

TEST_F(ObstacleTest, StepFarOutsideTheWorldIsMovedToTheOrigin)
{
    struct Case {
        Vec3 pos;
        bool bMoved;
    };
    // The limit holds per axis and is inclusive, so a corner at 10000 on both axes stays.
    // 10000.001f is the next float above 10000, the smallest step past the limit. A single axis
    // outside moves the whole position, height included.
    const Case cases[] = {
        {{10000, 5, -10000}, false},
        {{10000.001f, 5, 0}, true},
        {{0, 5, -10000.001f}, true},
    };
    SetEngineTraceSink(CollectTrace);
    for (const Case& c : cases) {
        g_Traces.clear();
        PathStep step;
        step.vPos = c.pos;
        ValidateDetourFor(&step);
        EXPECT_EQ(step.vPos.x, c.bMoved ? 0.0f : c.pos.x);
        EXPECT_EQ(step.vPos.y, c.bMoved ? 0.0f : c.pos.y);
        EXPECT_EQ(step.vPos.z, c.bMoved ? 0.0f : c.pos.z);
        ASSERT_EQ(g_Traces.size(), c.bMoved ? 1u : 0u);
        if (c.bMoved) {
            // Matched as a substring, so the trace may carry more text around it, but the spelling
            // must stay exactly the engine's.
            EXPECT_NE(g_Traces[0].find("Unexpected. navgator_collide() positiion is invalid"), std::string::npos);
        }
    }
    // The sink is global too; it is taken out so that later traces do not go on filling the list.
    SetEngineTraceSink(nullptr);
}

// A unit at (45, 45) of half width 2 heads for a via point 60 to the east. A standing
// obstacle lies beyond the grid's 3 x 3 steering block only in the close pass's reach;
// a moving one crosses the line ahead.
class ObstaclePassTest : public ObstacleTest {
protected:
    PathStep Step(float x, float z, int nType)
    {
        PathStep step;
        step.vPos = Vec3(x, 0.0f, z);
        step.Type = nType;
        return step;
    }
};

TEST_F(ObstaclePassTest, ClosePassSkipsMovingObjectsAndCoversTheSegment)
{
    ObstacleWorld world;
    CGameObject* pUnit = world.AddUnit(45, 45, 2, 3);
    // With the margin of 6 this circle would reach 11 and the line passes 5 from its centre, so it
    // would be held if moving objects counted. The expected counts, one held and two met, show it
    // was skipped altogether.
    world.AddObject(60, 40, 5, 10.0f, 1.0f, 0.0f);
    CGameObject* pStanding = world.AddObject(105, 48, 5);
    world.AddItem(110, 30, 4); // clear of the line
    AvoidingUnit unit{pUnit, 10.0f, 0.0f, 0.0f, 0.0f};
    PathStep step = Step(135, 45, STEP_VIA);
    CheckCloseObstaclesFor(unit, &step);
    EXPECT_FLOAT_EQ(g_fAvoidMargin, 6.0f);
    EXPECT_EQ(g_nObstacles, 1);
    EXPECT_EQ(g_nObstaclesMet, 2);
    EXPECT_EQ(g_aObstacles[0].pObject, pStanding);
    // A single record held is always a plain detour, however many were met.
    EXPECT_EQ(g_nAvoidStatus, AVOID_DETOUR);
    // The object's radius 5 and the margin 6 make the 11 by which the escape leaves the centre.
    ExpectVec2(g_vDetour, 105, 48 - 11);
}

TEST_F(ObstaclePassTest, GatheringWalksEachCellsChainThenItsItems)
{
    ObstacleWorld world;
    CGameObject* pUnit = world.AddUnit(45, 45, 2, 3);
    // Equal distances: the sort keeps the gathering order. The later filed object heads
    // the chain, and items come after the objects.
    world.AddItem(75, 48, 5);
    // Measured from the unit, the item and both objects are 30 + 1.5 less the same enlarged radius
    // away, so no distance can decide their order.
    CGameObject* pFirst = world.AddObject(75, 42, 5);
    CGameObject* pSecond = world.AddObject(75, 48, 5);
    BeginAvoidPass(Vec2{45, 45}, Vec2{105, 45}, 1.0f, 0);
    GatherObstaclesAround(pUnit, 0, 1);
    ASSERT_EQ(g_nObstacles, 3);
    EXPECT_EQ(g_aObstacles[0].pObject, pSecond);
    EXPECT_EQ(g_aObstacles[1].pObject, pFirst);
    EXPECT_EQ(g_aObstacles[2].pObject, nullptr);
}

TEST_F(ObstaclePassTest, SteeringPassLooksAheadOfMovingObstacles)
{
    struct Case {
        const char* name;
        float fTopSpeed;
        int nType;
        int nStatus;
        bool bAtStepDistance;
    };
    const Case cases[] = {
        // The moving obstacle's circle is 15.5 away: beyond a top speed of 10 it is ignored.
        {"slow unit", 10.0f, STEP_VIA, AVOID_NEAR, false},
        {"fast unit towards a via point", 20.0f, STEP_VIA, AVOID_DETOUR, true},
        {"fast unit towards a destination", 20.0f, STEP_PENDING, AVOID_DETOUR, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObstacleWorld world;
        CGameObject* pUnit = world.AddUnit(45, 45, 2, 3);
        // Driving east at 10: looked for 5 ahead, at (65, 40).
        CGameObject* pMoving = world.AddObject(60, 40, 5, 10.0f, 1.0f, 0.0f);
        world.AddObject(75, 48, 5);
        // The 15.5 comes from the looked-ahead place (65, 40): 20 + 2.5 from the unit, less the
        // radius 5 and the margin 2. A top speed of 10 falls short of it and 20 does not.
        AvoidingUnit unit{pUnit, c.fTopSpeed, 0.0f, 0.0f, 0.0f};
        PathStep step = Step(105, 45, c.nType);
        CheckNearObstaclesFor(unit, &step);
        ASSERT_EQ(g_nObstacles, 2);
        EXPECT_EQ(g_aObstacles[0].pObject, pMoving);
        ExpectVec2(g_aObstacles[0].vCentre, 65, 40);
        EXPECT_EQ(g_nAvoidCluster, AVOID_NO_CLUSTER);
        EXPECT_EQ(g_nAvoidStatus, c.nStatus);
        // The plain detour (65, 47) is (20, 2) from the unit, 20 + 1 = 21 by the
        // larger-plus-half-the-smaller measure, and the step is 60 away. Stretched by 60/21 it
        // ends near (102.1, 50.7). For a destination the detour stays where it is.
        if (c.bAtStepDistance) {
            // Moved out along its own direction to the step's distance.
            // (The simulation rounds toward zero: the last bits differ from the compiler's.)
            EXPECT_NEAR(g_vDetour.x, 45.0f + 20.0f * (60.0f / 21.0f), 1e-4);
            EXPECT_NEAR(g_vDetour.z, 45.0f + 2.0f * (60.0f / 21.0f), 1e-4);
        } else {
            ExpectVec2(g_vDetour, 65, 47);
        }
    }
}

TEST_F(ObstaclePassTest, SteeringMarginGrowsWithTheUnitsSpeed)
{
    struct Case {
        const char* name;
        bool bMoving;
        float fTopSpeed;
        float fCurrentSpeed;
        int bMovingSetting;
        float fMargin;
    };
    // The margin is the half width times 1 + 2 * speed / top speed: at half speed 2 * (1 + 1) = 4,
    // at full speed 2 * (1 + 2) = 6. Standing or switched off, the bare half width remains.
    const Case cases[] = {
        {"standing", false, 10, 0, 1, 2},
        {"full speed", true, 10, 10, 1, 6},
        {"half speed", true, 10, 5, 1, 4},
        {"switched off", true, 10, 10, 0, 2},
        // A unit without a top speed does not move: no division by it.
        {"no top speed", true, 0, 5, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObstacleWorld world;
        CGameObject* pUnit = world.AddUnit(45, 45, 2, 3);
        pUnit->State = c.bMoving ? STATE_MOVING : STATE_STOPPED;
        g_fi_bMoving = c.bMovingSetting;
        AvoidingUnit unit{pUnit, c.fTopSpeed, c.fCurrentSpeed, 0.0f, 0.0f};
        PathStep step = Step(105, 45, STEP_VIA);
        CheckNearObstaclesFor(unit, &step);
        // The setting is a global, so it is put back before the next case or test reads it.
        g_fi_bMoving = 1;
        EXPECT_FLOAT_EQ(g_fAvoidMargin, c.fMargin);
    }
}

TEST_F(ObstaclePassTest, PlannerPassesReadTheUnitsNavigatorAndProfile)
{
    ObstacleWorld world;
    CMoveable unit(nullptr, nullptr);
    unit.Type = 0x201;
    unit.vPos = Vec3(45, 0, 45);
    unit.vExtent = Vec3(2, 1, 2);
    unit.fRadiusXZ = 2;
    world.File(&unit);
    unit.m_Navigator.Init(&unit);
    ASSERT_NE(unit.m_Navigator.m_pPlanner, nullptr);
    CPathPlanner& planner = *unit.m_Navigator.m_pPlanner;
    unit.State = STATE_MOVING;
    // The speed limit acts as the unit's top speed here; with a current speed of 5 the ratio is
    // one half.
    unit.m_Navigator.m_fSpeedLimit = 10.0f;
    unit.m_Navigator.m_fCurrentSpeed = 5.0f;

    // Half its top speed: twice the half width of room.
    PathStep step = Step(105, 45, STEP_VIA);
    planner.CheckNearObstacles(&step);
    EXPECT_FLOAT_EQ(g_fAvoidMargin, 4.0f);

    // Its profile climbs 30 degrees: 17.3 over a cell of 30.
    const float heights[][2] = {{20.0f, float(AVOID_BLOCKED)}, {10.0f, float(AVOID_NOTHING)}};
    for (const auto& h : heights) {
        // Cells are 30 wide, so cell (2, 1) holds the step at (76, 45) and borders the unit's cell
        // (1, 1). A rise of 20 exceeds 30 * tan(30 degrees) = 17.3, while 10 does not.
        world.Cell(2, 1).fHeight = h[0];
        PathStep next = Step(76, 45, STEP_VIA);
        planner.WalkCorridor(&next);
        EXPECT_EQ(g_nAvoidStatus, int(h[1])) << h[0];
    }
}

} // namespace
