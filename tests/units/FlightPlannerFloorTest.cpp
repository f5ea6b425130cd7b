// The flight floor: the landscape's height inside its extent, the cell floor beyond it,
// and the cell height table that belongs to one level.
#include "../landscape/TileFixture.h"

#include "units/FlightPlanner.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <memory>

namespace {

float Flat10(float, float) { return 10.0f; }
float Flat50(float, float) { return 50.0f; }

class FlightFloorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_nRounding = std::fegetround();
        std::fesetround(FE_TOWARDZERO);
        ResetFlightPlannerGlobals();
    }
    void TearDown() override
    {
        g_pLandscape = nullptr;
        m_apLand[0].reset();
        m_apLand[1].reset();
        ResetFlightPlannerGlobals();
        std::fesetround(m_nRounding);
    }
    // A landscape of two 80 x 80 tiles side by side in x from x0, z 0..80: the first
    // at height hA, the second at hB.
    CLandscape* MakeLand(int n, float x0, HeightFn hA, HeightFn hB)
    {
        m_apLand[n] = std::make_unique<CLandscape>();
        m_apLand[n]->Attach(MakeTile(x0, 0.0f, 80.0f, hA, 0), 1);
        m_apLand[n]->Attach(MakeTile(x0 + 80.0f, 0.0f, 80.0f, hB, 1), 1);
        // The box of a node without a model of its own holds the origin: keep the tiles'.
        CLandscape* pLand = m_apLand[n].get();
        pLand->aBox[0].x = x0;
        pLand->aBox[7].x = x0 + 160.0f;
        return pLand;
    }

    std::unique_ptr<CLandscape> m_apLand[2];
    int m_nRounding = 0;
};

TEST_F(FlightFloorTest, InsideTheGroundOutsideTheCellFloor)
{
    // x 1000..1160, z 0..80: the minimum is not 0, so the column comes from x - min x.
    g_pLandscape = MakeLand(0, 1000.0f, Flat10, Flat50);
    float x0, x1, z0, z1;
    GetLandscapeBounds(&x0, &x1, &z0, &z1);
    ASSERT_EQ(x0, 1000.0f);
    ASSERT_EQ(x1, 1160.0f);
    ASSERT_EQ(z0, 0.0f);
    ASSERT_EQ(z1, 80.0f);
    struct Case {
        float x, z, fFloor;
    } cases[] = {
        {1040.0f, 40.0f, 10.0f},           // inside, first tile
        {1120.0f, 40.0f, 50.0f},           // inside, second tile
        {1160.0f, 40.0f, 50.0f},           // on the edge: still the ground
        {1460.0f, 40.0f, 50.0f + 480.0f},  // 300 beyond in x: 1.6 x 300
        {1310.0f, 40.0f, 50.0f + 300.0f},  // 150 beyond: 240 is under 300
        {850.0f, 40.0f, 10.0f + 300.0f},   // beyond the low edge: the first column's cell
        {700.0f, 40.0f, 10.0f + 480.0f},
        {1040.0f, 380.0f, 10.0f + 480.0f}, // beyond in z only
        {1460.0f, 230.0f, 50.0f + 480.0f}, // beyond in both: the larger distance
        {1310.0f, 380.0f, 50.0f + 480.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFlightFloorHeight(c.x, c.z), c.fFloor) << c.x << "," << c.z;
}

TEST_F(FlightFloorTest, NoLandscapeOrAnEmptyExtentGivesAFiniteFloor)
{
    // Without a landscape every point is outside and the cells are empty.
    EXPECT_EQ(GetFlightFloorHeight(0.0f, 0.0f), 300.0f);
    EXPECT_EQ(GetFlightFloorHeight(500.0f, -20.0f), 800.0f);
    // A landscape without tiles: its extent is a point.
    ResetFlightPlannerGlobals();
    auto pEmpty = std::make_unique<CLandscape>();
    g_pLandscape = pEmpty.get();
    EXPECT_EQ(GetCellFloorHeight(100.0f, 50.0f), 300.0f);
    EXPECT_EQ(GetCellFloorHeight(-400.0f, 50.0f), 640.0f);
    g_pLandscape = nullptr;
}

TEST_F(FlightFloorTest, EachLevelHasItsOwnCellHeights)
{
    // Asked before the level's landscape exists: nothing is kept.
    EXPECT_EQ(GetCellFloorHeight(-150.0f, 40.0f), 300.0f);
    g_pLandscape = MakeLand(0, 0.0f, Flat10, Flat10);
    EXPECT_EQ(GetCellFloorHeight(-150.0f, 40.0f), 310.0f);

    // The next level, after the level's reset: its own heights.
    ResetFlightPlannerGlobals();
    g_pLandscape = MakeLand(1, 0.0f, Flat50, Flat50);
    EXPECT_EQ(GetCellFloorHeight(-150.0f, 40.0f), 350.0f);
    EXPECT_EQ(GetCellHeightEntry(0, 0), 50.0f);
    EXPECT_EQ(GetCellHeightEntry(7, 7), 50.0f);
}

TEST_F(FlightFloorTest, CellsTakeTheHighestTileTheyCover)
{
    // Column 3 holds the last squares of the first tile and column 4 the first of the
    // second: the shared edge belongs to both, so column 4 takes the higher one.
    g_pLandscape = MakeLand(0, 0.0f, Flat10, Flat50);
    struct Case {
        int nRow, nColumn;
        float fHeight;
    } cases[] = {{0, 0, 10.0f}, {7, 2, 10.0f}, {3, 4, 50.0f}, {5, 7, 50.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(GetCellHeightEntry(c.nRow, c.nColumn), c.fHeight) << c.nRow << "," << c.nColumn;
}

}  // namespace
