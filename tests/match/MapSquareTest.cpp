// The map squares: their grid over the world's x extent, the square of a point at and
// beyond the edges, small worlds, and a second level replacing the first.

#include "match/MapSquares.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <string>

namespace {

class MapSquareTest : public ::testing::Test {
protected:
    void TearDown() override { FreeMapSquares(); }
};

TEST_F(MapSquareTest, PointsFallIntoTheirSquaresAndEdgesClamp)
{
    // Points are scaled by the reciprocal of the square size, so a point exactly on a
    // square's lower edge may fall into the square before it; the cases stay off the edges.
    InitMapSquares(-1500.0f, -1500.0f, 1500.0f, 1500.0f);
    ASSERT_EQ(g_MapSquares.nSide, 10);
    ASSERT_EQ(g_MapSquares.nCount, 100);
    EXPECT_FLOAT_EQ(g_MapSquares.fSize, 300.0f);
    struct Case {
        const char* name;
        float x, z;
        int nSquare;
    };
    const Case cases[] = {
        {"the minimum corner", -1500.0f, -1500.0f, 0},
        {"just inside the first square", -1200.5f, -1200.5f, 0},
        {"the first square of the second row", -1500.0f, -1199.0f, 10},
        {"the last column of the first row", 1499.0f, -1500.0f, 9},
        {"the maximum corner", 1500.0f, 1500.0f, 99},
        {"beyond the minimum", -5000.0f, -5000.0f, 0},
        {"beyond the maximum", 9000.0f, 9000.0f, 99},
        {"beyond x only", 9000.0f, -1500.0f, 9},
        {"just past the centre", 1.0f, 1.0f, 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetMapSquareIndex(c.x, c.z), c.nSquare);
    }
    EXPECT_EQ(GetMapSquare(99)->nColumn, 9);
    EXPECT_EQ(GetMapSquare(99)->nRow, 9);
    EXPECT_EQ(GetMapSquare(10)->nColumn, 0);
    EXPECT_EQ(GetMapSquare(10)->nRow, 1);
    EXPECT_EQ(GetMapSquare(100), nullptr);
    EXPECT_EQ(GetMapSquare(-1), nullptr);
}

// A point's square does not depend on the thread's rounding mode when it is asked: on the
// squares' edges, where the scaled position lands next to a whole number, both axes are
// worked out in the truncating mode whichever the compiler evaluates first.
TEST_F(MapSquareTest, AnEdgePointsSquareIsTheSameWhateverTheRoundingModeBefore)
{
    InitMapSquares(-1500.0f, -1500.0f, 1500.0f, 1500.0f);
    const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD};
    for (int k = 0; k <= 10; ++k) {
        const float fEdge = -1500.0f + 300.0f * float(k);
        const float points[][2] = {{fEdge, 1.0f}, {1.0f, fEdge}, {fEdge, fEdge}};
        for (const auto& p : points) {
            std::fesetround(FE_TOWARDZERO);
            const int nTruncating = GetMapSquareIndex(p[0], p[1]);
            for (int mode : modes) {
                SCOPED_TRACE(std::to_string(p[0]) + ", " + std::to_string(p[1]) + " mode " + std::to_string(mode));
                std::fesetround(mode);
                EXPECT_EQ(GetMapSquareIndex(p[0], p[1]), nTruncating);
            }
        }
    }
    std::fesetround(FE_TONEAREST);
}

TEST_F(MapSquareTest, SquaresSplitTheExtentEvenly)
{
    struct Case {
        float fWidth;
        int nSide;
        float fSize;
    };
    // Worlds narrower than one square still get one square, never a division by zero.
    const Case cases[] = {{3000.0f, 10, 300.0f}, {3010.0f, 10, 301.0f}, {299.0f, 1, 299.0f}, {0.0f, 1, 300.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fWidth);
        InitMapSquares(0.0f, 0.0f, c.fWidth, 50.0f);
        EXPECT_EQ(g_MapSquares.nSide, c.nSide);
        EXPECT_FLOAT_EQ(g_MapSquares.fSize, c.fSize);
        EXPECT_EQ(GetMapSquareIndex(c.fWidth, 0.0f), c.nSide - 1);
        EXPECT_EQ(GetMapSquareIndex(0.0f, 1.0e6f), (c.nSide - 1) * c.nSide);
    }
}

TEST_F(MapSquareTest, ASecondLevelReplacesTheFirstsSquares)
{
    InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
    GetMapSquare(5)->anPlayerWords[2] = 7;
    InitMapSquares(0.0f, 0.0f, 600.0f, 600.0f);
    EXPECT_EQ(g_MapSquares.nCount, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(GetMapSquare(i)->anPlayerWords[2], 0);
    EXPECT_EQ(g_WorldBounds[2], 600.0f);
}

TEST_F(MapSquareTest, NoSquaresNoIndex)
{
    FreeMapSquares();
    EXPECT_EQ(GetMapSquareIndex(10.0f, 10.0f), -1);
}

} // namespace
