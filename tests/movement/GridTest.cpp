// The object grid: its size, the flags from the field map and the terrain analysis, the
// shores, the area and sight tests, the line cost, filing objects and the repulsion.
#include "GridFixture.h"

#include "economy/Deposits.h"
#include "movement/Octagonal.h"
#include "objects/GameObject.h"
#include "shell/Console.h"

#include <cmath>

namespace {

constexpr uint32_t kAnalysisBits = CELL_FLAT | CELL_OPEN_WATER | CELL_COAL | CELL_IRON | CELL_PHOSNIT | CELL_OIL;

// The ground is height h on the cells of 30 units whose columns lie in [cLo, cHi], 0
// elsewhere (the cell's own four samples all fall inside it).
GroundFn ColumnWall(int cLo, int cHi, float h)
{
    return [=](float x, float) {
        const int c = FloatToInt((x - 1.0f) / 30.0f);
        return c >= cLo && c <= cHi ? h : 0.0f;
    };
}

struct SizeCase {
    float fWidth;
    int nCells;
    float fCellSize;
};

TEST(ObjectGridSize, CellsFollowTheWorldsWidth)
{
    const SizeCase cases[] = {
        {3000.0f, 100, 30.0f},
        {3010.0f, 100, 30.1f},
        // Narrower than one wanted cell: still one cell, no division by zero.
        {20.0f, 1, 20.0f},
        // No extent at all: one cell of the wanted size.
        {0.0f, 1, 30.0f},
    };
    for (const SizeCase& c : cases) {
        GridWorld world(c.fWidth, 8);
        CObjectGrid& grid = world.Build();
        EXPECT_EQ(grid.nCells, c.nCells) << c.fWidth;
        EXPECT_EQ(grid.nTotal, c.nCells * c.nCells) << c.fWidth;
        // The simulation divides rounding toward zero: 3010 / 100 is a little below 30.1.
        EXPECT_FLOAT_EQ(grid.fCellSize, c.fCellSize) << c.fWidth;
        EXPECT_TRUE(std::isfinite(grid.fInvCellSize)) << c.fWidth;
        EXPECT_EQ(grid.GetCellIndex(-50.0f, 1.0e6f), (c.nCells - 1) * c.nCells) << c.fWidth;
    }
}

TEST(ObjectGridCells, IndicesAndReferencePoints)
{
    GridWorld world(300.0f, 10);
    CObjectGrid& grid = world.Build();
    const CGridCell& cell = grid.pCells[3 * 10 + 7];
    EXPECT_EQ(cell.nIndex, 37);
    EXPECT_EQ(cell.fCentreX, 7.0f * 30.0f + 1.0f + 15.0f);
    EXPECT_EQ(cell.fCentreZ, 3.0f * 30.0f + 1.0f + 15.0f);
    const struct {
        float x, z;
        int nIndex;
    } points[] = {{0.0f, 0.0f, 0}, {29.9f, 0.0f, 0}, {30.01f, 0.0f, 1},
                  // x times 1/30 rounds toward zero: the boundary itself belongs to the cell below.
                  {30.0f, 0.0f, 0}, {299.9f, 299.9f, 99}, {-1.0f, 45.0f, 10},
                  {400.0f, 45.0f, 19}, {std::nanf(""), 0.0f, 0}};
    for (const auto& p : points)
        EXPECT_EQ(grid.GetCellIndex(p.x, p.z), p.nIndex) << p.x << "," << p.z;
}

// Bytes of the field map become the flags of the cells over them (on the outer ring, where
// no analysis adds bits).
TEST(ObjectGridFieldMap, CellFlagsAreTheOrOfTheirBlock)
{
    GridWorld world(300.0f, 20); // 2 x 2 bytes a cell
    world.Map(2, 0) = 0x20;
    world.Map(3, 1) = 0x01;
    world.Map(5, 1) = 0x80;
    world.Map(0, 2) = 0x04;
    CObjectGrid& grid = world.Build();
    const struct {
        int nColumn;
        uint32_t dwFlags;
    } cases[] = {{0, 0x01}, {1, 0x21}, {2, 0xFFFFFF80}, {3, 0x01}};
    for (const auto& c : cases)
        EXPECT_EQ(grid.Cell(c.nColumn, 0)->dwFlags, c.dwFlags) << c.nColumn;
    EXPECT_EQ(grid.Cell(0, 1)->dwFlags, 0x04u);
    EXPECT_EQ(grid.bHasWater, 0);
}

// 750 bytes over 100 cells: blocks start at trunc(7.5 c + 0.5) and are 7 wide, so some
// bytes lie under no cell at all.
TEST(ObjectGridFieldMap, BlocksOfAFractionalWidth)
{
    GridWorld world(3000.0f, 750);
    world.Map(7, 0) = 0x20;   // between the blocks of columns 0 (0..6) and 1 (8..14)
    world.Map(8, 0) = 0x02;   // first byte of column 1
    world.Map(749, 0) = 0x04; // last byte: column 99 covers 743..749
    CObjectGrid& grid = world.Build();
    EXPECT_EQ(grid.Cell(0, 0)->dwFlags, 0x01u);
    EXPECT_EQ(grid.Cell(1, 0)->dwFlags, 0x02u);
    EXPECT_EQ(grid.Cell(99, 0)->dwFlags, 0x04u);
}

TEST(ObjectGridFieldMap, AMissingMapLeavesOpenLand)
{
    GridWorld world(300.0f, 0);
    CObjectGrid& grid = world.Build();
    EXPECT_EQ(grid.Cell(0, 0)->dwFlags, 0x01u);
    EXPECT_EQ(grid.Cell(5, 5)->dwFlags, 0x01u | CELL_FLAT);
}

TEST(ObjectGridHeights, TheAverageOfFourSamplesInsideTheCell)
{
    GridWorld world(300.0f, 10);
    // The samples of cell (2, 1) lie at x 61 and 90, z 31 and 60.
    world.SetGround([](float x, float z) { return x + 1000.0f * z; });
    CObjectGrid& grid = world.Build();
    const float fSum = (61.0f + 31000.0f) + (90.0f + 31000.0f) + (90.0f + 60000.0f) + (61.0f + 60000.0f);
    EXPECT_EQ(grid.Cell(2, 1)->fHeight, fSum / 4.0f);
}

// Deposits of the level for the terrain analysis: the deposit grid sized to the world and
// one deposit of a level type (0 iron, 1 coal, 2 phosnit, 3 oil) at each point; cleared
// again when it goes.
class DepositsOnGrid {
public:
    DepositsOnGrid() { CResourceDeposit::UpdateSectorSize(); }
    ~DepositsOnGrid() { g_DepositGrid.Clear(); }
    CResourceDeposit* Add(int nType, float x, float z)
    {
        const LndDeposit record{0, x, z, 0, nType};
        CResourceDeposit::AddFromLevel(&record);
        return g_DepositGrid.Sector(g_DepositGrid.SectorX(x), g_DepositGrid.SectorZ(z)).pLast;
    }
};

// The terrain analysis leaves the outermost ring alone: no flat ground, open water or
// deposits there.
TEST(ObjectGridAnalysis, TheOuterRingIsNeverAnalysed)
{
    for (const uint8_t byte : {uint8_t(0x01), uint8_t(0x20)}) {
        GridWorld world(300.0f, 10);
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 10; ++c)
                world.Map(c, r) = byte;
        // Coal at the middle of every cell.
        DepositsOnGrid deposits;
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 10; ++c) deposits.Add(1, 15.0f + 30.0f * float(c), 15.0f + 30.0f * float(r));
        CObjectGrid& grid = world.Build();
        const uint32_t dwInner = CELL_COAL | (byte == 0x01 ? CELL_FLAT : CELL_OPEN_WATER);
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 10; ++c) {
                const bool bRing = r == 0 || c == 0 || r == 9 || c == 9;
                EXPECT_EQ(grid.Cell(c, r)->dwFlags & kAnalysisBits, bRing ? 0u : dwInner) << c << "," << r;
            }
        EXPECT_EQ(grid.bHasWater, byte == 0x20 ? 1 : 0);
    }
}

// A deposit counts for a cell when it lies nearer than 40 (octagonal) to the cell's middle.
TEST(ObjectGridAnalysis, DepositKindsAndTheirBits)
{
    const struct {
        const char* pszWhat;
        int nType;
        int nKind;     // given to the deposit when not 0
        float fAway;   // from the middle of cell (4, 6), along x
        uint32_t dwBit;
    } cases[] = {
        {"phosnit", 2, 0, 0.0f, CELL_PHOSNIT},
        {"iron", 0, 0, 0.0f, CELL_IRON},
        {"oil", 3, 0, 0.0f, CELL_OIL},
        {"coal", 1, 0, 0.0f, CELL_COAL},
        {"coal 39 away", 1, 0, 39.0f, CELL_COAL},
        {"coal 40 away", 1, 0, 40.0f, 0},
        {"a kind without a bit", 1, 3, 0.0f, 0},
    };
    for (const auto& c : cases) {
        GridWorld world(300.0f, 10);
        DepositsOnGrid deposits;
        CResourceDeposit* p = deposits.Add(c.nType, 135.0f - c.fAway, 195.0f);
        ASSERT_NE(p, nullptr) << c.pszWhat;
        if (c.nKind) p->m_resource = c.nKind;
        CObjectGrid& grid = world.Build();
        EXPECT_EQ(grid.Cell(4, 6)->dwFlags & ~(CELL_LAND | CELL_FLAT), c.dwBit) << c.pszWhat;
    }
}

// Flat ground needs both height differences 15 units either side within 7.
TEST(ObjectGridAnalysis, SlopesLimitFlatGround)
{
    const struct {
        float fSlopeX, fSlopeZ; // height per unit
        bool bFlat;
    } cases[] = {{0.0f, 0.0f, true},   {7.0f / 30.0f, 0.0f, true},  {7.5f / 30.0f, 0.0f, false},
                 {0.0f, -0.25f, false}, {0.0f, 0.2f, true},         {-0.2f, 0.2f, true}};
    for (const auto& c : cases) {
        GridWorld world(300.0f, 10);
        world.SetGround([&](float x, float z) { return x * c.fSlopeX + z * c.fSlopeZ; });
        CObjectGrid& grid = world.Build();
        EXPECT_EQ((grid.Cell(5, 5)->dwFlags & CELL_FLAT) != 0, c.bFlat) << c.fSlopeX << "," << c.fSlopeZ;
    }
}

// A lake of two cells, (5, 5) and (6, 5), in flat land.
TEST(ObjectGridShores, OneOrTwoWaterCellsInTheBlock)
{
    GridWorld world(300.0f, 10);
    world.Map(5, 5) = 0x20;
    world.Map(6, 5) = 0x20;
    CObjectGrid& grid = world.Build();
    ASSERT_EQ(grid.bHasWater, 1);
    const struct {
        int c, r;
        uint32_t dwShore;
    } cases[] = {
        {4, 4, CELL_SHORE_ONE},             // touches (5, 5) only
        {7, 6, CELL_SHORE_ONE},             // touches (6, 5) only
        {5, 4, CELL_SHORE},                 // touches both
        {6, 6, CELL_SHORE},
        {3, 3, 0},                          // no water in its block
        {1, 1, CELL_ROUGH_EDGE},            // next to the unanalysed ring
        {5, 5, 0},                          // the water itself is no flat ground
    };
    const uint32_t kShoreBits = CELL_SHORE | CELL_SHORE_ONE | CELL_ROUGH_EDGE;
    for (const auto& c : cases)
        EXPECT_EQ(grid.Cell(c.c, c.r)->dwFlags & kShoreBits, c.dwShore) << c.c << "," << c.r;
}

TEST(ObjectGridShores, TheBorderCellsBlockIsClipped)
{
    GridWorld world(90.0f, 3); // 3 x 3 cells, all on the ring
    CObjectGrid& grid = world.Build();
    // Flat ground with one open-water cell beside it, both in the corner.
    grid.Cell(0, 0)->dwFlags |= CELL_FLAT;
    grid.Cell(1, 0)->dwFlags |= CELL_OPEN_WATER;
    grid.Cell(0, 1)->dwFlags |= CELL_FLAT;
    grid.Cell(1, 1)->dwFlags |= CELL_FLAT;
    grid.bHasWater = 1;
    grid.MarkShores();
    EXPECT_EQ(grid.Cell(0, 0)->dwFlags & (CELL_SHORE | CELL_SHORE_ONE | CELL_ROUGH_EDGE), CELL_SHORE_ONE);
    // (1, 1) sees the unflagged cells of column 2 and row 2.
    EXPECT_EQ(grid.Cell(1, 1)->dwFlags & (CELL_SHORE | CELL_SHORE_ONE | CELL_ROUGH_EDGE),
              CELL_SHORE_ONE | CELL_ROUGH_EDGE);
}

TEST(ObjectGridShores, AnotherAnalysisAddsNothing)
{
    GridWorld world(300.0f, 10);
    world.Map(5, 5) = 0x20;
    world.SetGround(ColumnWall(3, 3, 40.0f));
    CObjectGrid& grid = world.Build();
    std::vector<uint32_t> before;
    for (int i = 0; i < grid.nTotal; ++i)
        before.push_back(grid.pCells[i].dwFlags);
    grid.AnalyseTerrain();
    grid.MarkShores();
    for (int i = 0; i < grid.nTotal; ++i)
        EXPECT_EQ(grid.pCells[i].dwFlags, before[size_t(i)]) << i;
}

// Cell (1, 1) spans 30..60; (0, 0) is water only.
TEST(ObjectGridArea, CornersAtTwiceTheRadiusButAtLeastTen)
{
    GridWorld world(300.0f, 10);
    world.Map(0, 0) = 0x20;
    CObjectGrid& grid = world.Build();
    const struct {
        float fRadius;
        bool bLand;
    } cases[] = {{2.0f, true}, {5.0f, true}, {7.4f, true}, {8.0f, false}, {0.0f, true}};
    for (const auto& c : cases)
        EXPECT_EQ(grid.IsAreaFlagged(CELL_LAND, c.fRadius, 45.0f, 45.0f), c.bLand) << c.fRadius;
    // A corner 16 away reaches the water cell: water is flagged there, land is not.
    EXPECT_FALSE(grid.IsAreaFlagged(CELL_WATER, 8.0f, 45.0f, 45.0f));
    EXPECT_TRUE(grid.IsAreaFlagged(CELL_LAND | CELL_WATER, 8.0f, 45.0f, 45.0f));
}

// A row of 100 cells of 30; sight runs along row 50 from the centre of one cell to another.
struct SightCase {
    const char* pszWhat;
    int nFrom, nTo;     // columns
    int nWallLo, nWallHi;
    float fWall;
    bool bSeen, bSeenFine;
};

TEST(ObjectGridSight, SamplesAndTheirSpacing)
{
    const SightCase cases[] = {
        // One cell apart: two samples, both in the start cell; the line starts 6 above it
        // and sinks to 6 above the end cell by the second sample.
        {"start cell raised", 10, 11, 10, 10, 10.0f, true, true},
        {"start cell far above the end", 10, 11, 10, 10, 50.0f, false, true},
        {"end cell raised", 10, 11, 11, 11, 500.0f, true, true},
        // 60 apart: ten samples, six cells apart: 10, 16, ..., 64.
        {"wall on a sample", 10, 70, 16, 16, 50.0f, false, false},
        {"wall between samples", 10, 70, 13, 13, 50.0f, true, false},
        {"wall at the end", 10, 70, 70, 70, 500.0f, true, true},
        {"wall beyond the last sample", 10, 70, 65, 69, 50.0f, true, false},
        {"low wall", 10, 70, 16, 16, 5.9f, true, true},
        // 9 apart: 3 samples, 3 cells apart.
        {"three samples", 10, 19, 13, 13, 50.0f, false, false},
        {"between three samples", 10, 19, 14, 15, 50.0f, true, false},
        {"same cell", 10, 10, 10, 10, 50.0f, true, true},
    };
    for (const SightCase& c : cases) {
        GridWorld world(3000.0f, 10);
        world.SetGround(ColumnWall(c.nWallLo, c.nWallHi, c.fWall));
        CObjectGrid& grid = world.Build();
        const float x1 = float(c.nFrom) * 30.0f + 15.0f, x2 = float(c.nTo) * 30.0f + 15.0f, z = 1515.0f;
        EXPECT_EQ(grid.HasLineOfSight(x1, z, 0.0f, x2, z, 0.0f), c.bSeen) << c.pszWhat;
        EXPECT_EQ(grid.HasLineOfSightFine(x1, z, 0.0f, x2, z, 0.0f), c.bSeenFine) << c.pszWhat;
    }
}

TEST(ObjectGridSight, HeightsAboveTheGroundSeeOver)
{
    GridWorld world(3000.0f, 10);
    world.SetGround(ColumnWall(16, 16, 50.0f));
    CObjectGrid& grid = world.Build();
    EXPECT_FALSE(grid.HasLineOfSight(315.0f, 1515.0f, 0.0f, 2115.0f, 1515.0f, 0.0f));
    EXPECT_TRUE(grid.HasLineOfSight(315.0f, 1515.0f, 60.0f, 2115.0f, 1515.0f, 60.0f));
}

// Costs over a grid of 10 x 10 cells of 30 with a slope along x.
TEST(ObjectGridLineCost, StepsOverTheCells)
{
    GridWorld world(300.0f, 10);
    world.Map(8, 2) = 0x20;
    world.Map(2, 8) = 0x20;
    world.SetGround([](float x, float) {
        const int c = FloatToInt((x - 1.0f) / 30.0f);
        return c >= 5 ? 10.0f * float(c - 4) : 0.0f; // steps of 10 from column 5 on
    });
    CObjectGrid& grid = world.Build();
    const struct {
        const char* pszWhat;
        uint32_t dwMask;
        float fMin, fMax;
        float x1, z1, x2, z2;
        float fCost;
    } cases[] = {
        {"same cell: the octagonal distance, no cell checked", 0, 0.0f, 0.0f, 31.0f, 32.0f, 50.0f, 40.0f, 23.0f},
        {"flat cells", 1, -5.0f, 5.0f, 15.0f, 75.0f, 135.0f, 75.0f, 120.0f},
        {"up the steps", 1, -5.0f, 10.0f, 105.0f, 75.0f, 195.0f, 75.0f, 90.0f + 2.0f * 20.0f},
        {"a step too high", 1, -5.0f, 9.9f, 105.0f, 75.0f, 195.0f, 75.0f, 10000.0f},
        {"down a step too deep", 1, -9.9f, 5.0f, 195.0f, 75.0f, 105.0f, 75.0f, 10000.0f},
        {"down the steps", 1, -10.0f, 5.0f, 195.0f, 75.0f, 105.0f, 75.0f, 90.0f + 2.0f * 20.0f},
        {"water at the end", 1, -5.0f, 50.0f, 195.0f, 75.0f, 255.0f, 75.0f, 10000.0f},
        {"water at the start is not checked", 1, -5.0f, 50.0f, 75.0f, 255.0f, 15.0f, 255.0f, 60.0f},
        {"water for ships", 0x20, -5.0f, 5.0f, 45.0f, 255.0f, 75.0f, 255.0f, 30.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(grid.GetLineCost(c.dwMask, c.fMin, c.fMax, c.x1, c.z1, c.x2, c.z2), c.fCost) << c.pszWhat;
}

TEST(Octagonal, LengthsKeepEveryStepAFloat)
{
    const struct {
        float a, b, fLength;
    } cases[] = {{3.0f, 4.0f, 5.5f}, {-3.0f, 4.0f, 5.5f}, {4.0f, -3.0f, 5.5f}, {0.0f, -7.0f, 7.0f},
                 {10.0f, 10.0f, 15.0f}, {0.0f, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        const float v[2] = {c.a, c.b};
        EXPECT_EQ(OctagonalLength(v), c.fLength) << c.a << "," << c.b;
        EXPECT_EQ(OctagonalLength(c.a, c.b), c.fLength) << c.a << "," << c.b;
    }
    // The 3D form: octagonal (octagonal (dx, dz), dy).
    EXPECT_EQ(OctagonalLength3D(3.0f, 2.0f, 4.0f), 5.5f + 2.0f - 1.0f);
}

} // namespace
