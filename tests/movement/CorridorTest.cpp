// The corridor walk over the grid cells between a unit and its step, and the detour round
// a blocked cell.
#include "movement/CorridorWalk.h"

#include "movement/Path.h"
#include "ObstacleWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Half a cell's diagonal plus twice the unit's half width of 2.
const float kReach = 30.0f * 1.4142135f * 0.5f + 4.0f;

void ExpectNear(Vec2 actual, Vec2 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3);
    EXPECT_NEAR(actual.z, expected.z, 1e-3);
}

class CorridorTest : public ::testing::Test {
protected:
    void SetUp() override { ResetObstacles(); }
    void TearDown() override { ResetObstacles(); }
};

TEST_F(CorridorTest, DetourRoundABlockedCell)
{
    struct Case {
        const char* name;
        Vec2 pass;
        Vec2 blocked;
        Vec2 detour;
    };
    const Case cases[] = {
        // The line to the pass cell stays clear of the blocked one: its nearest point.
        {"clear", {100, 0}, {50, 30}, {50, 0}},
        // The line cuts the blocked circle: the escape point on the pass cell's side.
        {"cut", {100, 40}, {50, 10}, {43.33f, 26.67f}},
        // Through the blocked centre: round it across the line, the second point when both
        // are equally near the pass cell.
        {"through the centre", {100, 0}, {50, 0}, {50, -20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeginAvoidPass(Vec2{0, 0}, Vec2{200, 0}, 2.0f, 0);
        EXPECT_EQ(SetCellDetourAt(c.pass, c.blocked, 20.0f), 1);
        EXPECT_EQ(g_nAvoidStatus, AVOID_DETOUR);
        EXPECT_EQ(g_nObstacles, 0);
        EXPECT_EQ(g_nObstaclesMet, 1);
        EXPECT_NEAR(g_vDetour.x, c.detour.x, 0.01);
        EXPECT_NEAR(g_vDetour.z, c.detour.z, 0.01);
    }
}

TEST_F(CorridorTest, WalkAlongTheLine)
{
    // Cells are 30 wide; the unit stands in column 0 of row 4 and heads for column 9 of
    // the same row, so the line's left side is row 5 and its right side row 3. Ground is at
    // 0; the unit may rise 17.3 and drop 30 from one cell to the next.
    const auto water = [](ObstacleWorld& w, int c, int r) { w.Cell(c, r).dwFlags = CELL_WATER; };
    const auto rows = [](ObstacleWorld& w, int r, float fHeight) {
        for (int c = 1; c < 10; ++c) w.Cell(c, r).fHeight = fHeight;
    };
    struct Case {
        const char* name;
        Vec2 unit;
        Vec2 goal;
        std::function<void(ObstacleWorld&)> setup;
        int nStatus;
        Vec2 detour;
        int nHeld;
    };
    const Case cases[] = {
        {"clear line", {16, 136}, {286, 136}, [](ObstacleWorld&) {}, AVOID_NOTHING, {}, 0},
        {"neighbouring cell too high", {46, 46}, {76, 46}, [](ObstacleWorld& w) { w.Cell(2, 1).fHeight = 20; },
         AVOID_BLOCKED, {}, 0},
        {"neighbouring cell within reach", {46, 46}, {76, 46}, [](ObstacleWorld& w) { w.Cell(2, 1).fHeight = 10; },
         AVOID_NOTHING, {}, 0},
        // A way round exists farther out, but the whole line is closed at one step.
        {"wall across the line", {16, 136}, {286, 136},
         [&](ObstacleWorld& w) {
             for (int r = 3; r <= 5; ++r) water(w, 3, r);
         },
         AVOID_BLOCKED, {}, 0},
        // No side is chosen in the first three steps: the cell becomes an obstacle record.
        {"blocked in the first steps", {16, 136}, {286, 136}, [&](ObstacleWorld& w) { water(w, 2, 4); }, AVOID_DETOUR,
         {76, 136 + kReach}, 1},
        // Equal side costs make no choice either.
        {"equal sides", {16, 136}, {286, 136}, [&](ObstacleWorld& w) { water(w, 4, 4); }, AVOID_DETOUR,
         {136, 136 + kReach}, 1},
        // The left side is cheaper than the right, and the cell beyond it costlier: the left
        // cell is the pass round the centre.
        {"left side", {16, 136}, {286, 136},
         [&](ObstacleWorld& w) {
             for (int c = 4; c < 10; ++c) water(w, c, 4);
             rows(w, 3, 5);
         },
         AVOID_DETOUR, {16 + 120 * (14400.0f / 15300.0f), 136 + 30 * (14400.0f / 15300.0f)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObstacleWorld world;
        CGameObject* pUnit = world.AddUnit(c.unit.x, c.unit.z, 2, 2);
        c.setup(world);
        AvoidingUnit unit{pUnit, 10.0f, 0.0f, 17.320508f, -30.0f};
        PathStep step;
        step.vPos = Vec3(c.goal.x, 0, c.goal.z);
        step.Type = STEP_VIA;
        WalkCorridorFor(unit, &step);
        EXPECT_EQ(g_nAvoidStatus, c.nStatus);
        EXPECT_EQ(g_nObstacles, c.nHeld);
        if (c.nStatus == AVOID_DETOUR) ExpectNear(g_vDetour, c.detour);
    }
}

TEST_F(CorridorTest, CentreCheapestKeepsClearOfTheCostlierSide)
{
    // Both sides rise beyond the unit's radius + 8 above the ground it measures against.
    struct Case {
        float fLeft;
        float fRight;
        Vec2 blocked;
    };
    const Case cases[] = {
        {12, 14, {136, 106}},
        {14, 12, {136, 166}},
        {13, 13, {136, 106}}, // equal: the right side
    };
    for (const Case& c : cases) {
        ObstacleWorld world;
        CGameObject* pUnit = world.AddUnit(16, 136, 2, 2);
        for (int col = 1; col < 10; ++col) {
            world.Cell(col, 5).fHeight = c.fLeft;
            world.Cell(col, 3).fHeight = c.fRight;
        }
        AvoidingUnit unit{pUnit, 10.0f, 0.0f, 17.320508f, -30.0f};
        PathStep step;
        step.vPos = Vec3(286, 0, 136);
        step.Type = STEP_VIA;
        WalkCorridorFor(unit, &step);
        EXPECT_EQ(g_nAvoidStatus, AVOID_DETOUR);
        // The pass is the centre cell of the fourth step; its line stays clear of the
        // blocked side.
        ExpectNear(g_vDetour, Vec2{136, 136});
        ExpectNear(g_aObstacles[g_nObstacles].vCentre, c.blocked);
        EXPECT_FLOAT_EQ(g_aObstacles[g_nObstacles].fRadius, kReach);
    }
}

TEST_F(CorridorTest, StepWithoutAPositionBlocksTheUnit)
{
    ObstacleWorld world;
    CGameObject* pUnit = world.AddUnit(16, 136, 2, 2);
    AvoidingUnit unit{pUnit, 10.0f, 0.0f, 17.320508f, -30.0f};
    PathStep step;
    step.vPos = Vec3(std::nanf(""), 0, 136);
    WalkCorridorFor(unit, &step);
    EXPECT_EQ(g_nAvoidStatus, AVOID_BLOCKED);
}

} // namespace
