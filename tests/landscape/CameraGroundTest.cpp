// The cameras' ground height and height field.
#include "CameraFixture.h"

#include "3derr.h"

#include <string>

namespace {

using CameraGroundTest = CameraTest;

// The fixture's reset has removed both the ground and the grid, so neither can answer.
TEST_F(CameraGroundTest, WithoutLandscapeTheGroundIs100)
{
    EXPECT_FLOAT_EQ(GetGroundHeight(0.0f, 0.0f), 100.0f);
    EXPECT_FLOAT_EQ(GetGroundHeight(-5000.0f, 7000.0f), 100.0f);
}

TEST_F(CameraGroundTest, WithoutGridTheLandscapeAnswers)
{
    TestGround ground;
    ground.height = [](float x, float z) { return x + 2.0f * z; };
    InstallGround(&ground);
    EXPECT_FLOAT_EQ(GetGroundHeight(3.0f, 4.0f), 11.0f);
}

TEST_F(CameraGroundTest, GridCellsAnswerAndBordersClamp)
{
    TestGround ground;
    // This ground's height is 0 everywhere, so a non-zero answer below can only come from the
    // grid.
    InstallGround(&ground);
    // 4 x 4 cells of 10 units from (-20, -20); each cell's height is 10 x row + column.
    GroundHeightGrid grid;
    grid.fOriginX = -20.0f;
    grid.fOriginZ = -20.0f;
    // A position becomes a cell by (x + 20) * 0.1: for (-5, 5) that is column 1.5 and row 2.5, cut
    // to 1 and 2, whose height is 21.
    grid.fCellsPerUnit = 0.1f;
    grid.nCells = 4;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) grid.heights.push_back(float(10 * row + column));
    SetGroundHeightGrid(&grid);
    struct Case {
        float x, z, expected;
    } cases[] = {
        {-19.0f, -19.0f, 0.0f},    // cell (0, 0)
        {-11.0f, -11.0f, 0.0f},    // anywhere in the same cell
        {-5.0f, 5.0f, 21.0f},      // row 2, column 1
        {19.9f, 19.9f, 33.0f},     // last cell
        {-5000.0f, 5.0f, 20.0f},   // far west: column 0
        {5.0f, 9000.0f, 32.0f},    // far north: row 3
        {1e30f, -1e30f, 0.0f},     // beyond the integers: clamped, never read outside
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(GetGroundHeight(c.x, c.z), c.expected) << c.x << ", " << c.z;
    SetGroundHeightGrid(nullptr);
}

// The trace sink below is a lambda without captures, so its text has to collect outside the test.
std::string g_Trace;

TEST_F(CameraGroundTest, SamplingAWideLandscape)
{
    TestGround ground;
    // A lower bound of exactly 0 would make the field look empty, as BoundsStartingAtZeroLookEmpty
    // shows.
    ground.fMinX = 0.5f;
    ground.fMaxX = 2000.5f;
    ground.fMinZ = -1000.0f;
    ground.fMaxZ = 1000.0f;
    // Each sample equals its own x, so a height tells which place it was taken from.
    ground.height = [](float x, float) { return x; };
    InstallGround(&ground);
    g_Trace.clear();
    SetEngineTraceSink([](const char* psz) { g_Trace += psz; });
    SampleHeightField();
    SetEngineTraceSink(nullptr);
    const auto pField = g_pHeightField.Get();
    ASSERT_TRUE(pField);
    EXPECT_EQ(pField->nCellsX, 200);
    EXPECT_EQ(pField->nCellsZ, 200);
    ASSERT_EQ(pField->heights.size(), 40000u);
    EXPECT_FLOAT_EQ(pField->heights[0], 0.5f);
    // The last sample of the first row sits on the far bound, so x runs fastest and 200 samples
    // span the 2000 units from edge to edge.
    EXPECT_FLOAT_EQ(pField->heights[199], 2000.5f);
    // 40000 floats of 4 bytes.
    EXPECT_NE(g_Trace.find("Heightfield(2000.000000 x 2000.000000): 160000 bytes\n"), std::string::npos) << g_Trace;
    EXPECT_NE(g_Trace.find("\nBuilding heightfield...\n"), std::string::npos);
}

TEST_F(CameraGroundTest, BoundsStartingAtZeroLookEmpty)
{
    TestGround ground;
    ground.fMinX = 0.0f;
    InstallGround(&ground);
    const auto pField = g_pHeightField.Get();
    EXPECT_FLOAT_EQ(pField->fMaxX, 1000.0f);
    // The record counts as empty although its upper bound has been filled in.
    EXPECT_TRUE(pField->IsEmpty());
}

TEST_F(CameraGroundTest, BeforeTheBoundsATargetIsClampedToTheOrigin)
{
    _Terrain_Camera& camera = Camera();
    // With the height free, y stays at 50 even though the ground without a landscape is 100; only
    // x and z are clamped.
    g_bCameraFreeHeight = true;
    camera.Set_Position(Vec3(300.0f, 50.0f, -70.0f));
    Vec3 p;
    camera.Get_Position(&p);
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.y, 50.0f);
    EXPECT_FLOAT_EQ(p.z, 0.0f);
}

TEST_F(CameraGroundTest, ResetGivesANewEmptyRecordAndOldHoldersKeepTheirs)
{
    TestGround ground;
    InstallGround(&ground);
    // Holding the record across the reset shows that a new one is put in its place and the old one
    // is not cleared: its bound still reads 1000.
    const auto pOld = g_pHeightField.Get();
    ResetHeightField(&g_pHeightField);
    const auto pNew = g_pHeightField.Get();
    EXPECT_NE(pOld, pNew);
    EXPECT_TRUE(pNew->IsEmpty());
    EXPECT_FLOAT_EQ(pOld->fMaxX, 1000.0f);
}

} // namespace
