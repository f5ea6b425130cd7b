// The waving landscape over four tiles of 8 x 8 squares of 10 units: grid point (k, l) of the
// animation lies at (10 k, 10 l), and cell (i, j) of a 64 x 64 terrain map marks point (i, j).
#include "effects/VertexAnimation.h"

#include "landscape/Landscape.h"
#include "landscape/LandscapeFile.h"

#include "../landscape/TileFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

struct Block {
    int i0, j0, n;   // n x n cells from (i0, j0)
};

// The animation writes into the tiles and empties their drawn vertices again when it is destroyed,
// so the tiles must outlive it. They do: the fixture owns them, and each test's animation is a
// local.
class VertexAnimationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The four tiles meet at (80, 80), which is grid point (8, 8). The sloping height makes a
        // point's rest height depend on both coordinates.
        for (int t = 0; t < 4; ++t)
            m_Owned.emplace_back(MakeTile(80.0f * float(t % 2), 80.0f * float(t / 2), 80.0f,
                                          [](float x, float z) { return 0.01f * x + 0.02f * z; }, t));
        for (auto& p : m_Owned) m_Tiles.push_back(p.get());
        m_Cells.assign(64 * 64, 0x01);
    }
    void Mark(const Block& b)
    {
        // The bit is added to the cell's 0x01, so overlapping blocks do no harm. Nothing checks
        // the range: a block must stay inside the 64 x 64 map.
        for (int j = b.j0; j < b.j0 + b.n; ++j)
            for (int i = b.i0; i < b.i0 + b.n; ++i) m_Cells[size_t(j * 64 + i)] |= kWavingCellBit;
    }
    LndByteGrid Map() { return LndByteGrid{64, 64, m_Cells.data()}; }
    // The grid points the animation moves, as (k, l), and their amplitudes.
    static std::vector<std::pair<int, float>> Points(const CLandscapeVertexAnimation& a)
    {
        std::vector<std::pair<int, float>> points;
        for (const auto& v : a.Vertices()) {
            // Rounding, not truncation, keeps a base of 49.9999 at point 5.
            const int k = int(std::lround(v.vBase.x / 10.0f)), l = int(std::lround(v.vBase.z / 10.0f));
            const std::pair<int, float> p{l * 100 + k, v.fAmplitude};
            // A point shared by tiles has one vertex in each. Only neighbours in the list are
            // merged, so copies that lay apart or differed in amplitude would show up as extra
            // points.
            if (points.empty() || points.back() != p) points.push_back(p);
        }
        return points;
    }

    std::vector<std::unique_ptr<CLandscapeTile>> m_Owned;
    std::vector<CLandscapeTile*> m_Tiles;
    std::vector<uint8_t> m_Cells;
};

} // namespace

TEST_F(VertexAnimationTest, WhichPointsMoveAndHowFar)
{
    struct Case {
        const char* pszWhat;
        std::vector<Block> blocks;
        std::vector<std::pair<int, float>> points;   // l * 100 + k, amplitude
    } const kCases[] = {
        {"no marks", {}, {}},
        {"narrower than three points", {{4, 4, 2}}, {}},
        {"three by three: the middle only, 9 / 25", {{4, 4, 3}}, {{505, 0.36f}}},
        {"on the grid's border nothing moves", {{0, 0, 3}}, {{101, 0.36f}}},
        {"five by five: 1.0 in the middle",
         {{1, 1, 5}},
         {{202, 16.0f / 25.0f}, {203, 20.0f / 25.0f}, {204, 16.0f / 25.0f}, {302, 20.0f / 25.0f}, {303, 1.0f},
          {304, 20.0f / 25.0f}, {402, 16.0f / 25.0f}, {403, 20.0f / 25.0f}, {404, 16.0f / 25.0f}}},
    };
    for (const Case& c : kCases) {
        m_Cells.assign(64 * 64, 0x01);
        for (const Block& b : c.blocks) Mark(b);
        const CLandscapeVertexAnimation a(m_Tiles, Map());
        std::vector<std::pair<int, float>> points = Points(a);
        // Sorted into the order of the expected lists, so the test does not depend on the order of
        // the animation's own list.
        std::sort(points.begin(), points.end());
        ASSERT_EQ(points.size(), c.points.size()) << c.pszWhat;
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].first, c.points[i].first) << c.pszWhat;
            EXPECT_FLOAT_EQ(points[i].second, c.points[i].second) << c.pszWhat;
        }
    }
}

TEST_F(VertexAnimationTest, TheTilesOfAPointMoveTogetherAndTheGroundStays)
{
    // Point (8, 8) is the corner of all four tiles.
    Mark({7, 7, 3});
    CLandscapeVertexAnimation a(m_Tiles, Map());
    // Only the middle of the 3 x 3 block moves, and it has one vertex in each of the four tiles.
    ASSERT_EQ(a.Vertices().size(), 4u);
    const float fHeight = m_Tiles[0]->GetTriangleHeight(0, 5.0f, 5.0f);
    for (int nTime : {0, 1234, 99999}) {
        a.Animate(nTime);
        const auto& first = a.Vertices().front();
        const CModelVertex& v0 = first.pTile->m_DrawnVertices[size_t(first.nVertex)];
        for (const auto& v : a.Vertices()) {
            const CModelVertex& w = v.pTile->m_DrawnVertices[size_t(v.nVertex)];
            EXPECT_EQ(w.x, v0.x);
            EXPECT_EQ(w.y, v0.y);
            EXPECT_EQ(w.z, v0.z);
            // The mesh, which the ground's heights come from, is not moved.
            const CModelVertex& m = v.pTile->GetMesh()->m_Vertices[size_t(v.nVertex)];
            EXPECT_FLOAT_EQ(m.x, 80.0f);
            EXPECT_FLOAT_EQ(m.z, 80.0f);
        }
    }
    EXPECT_EQ(m_Tiles[0]->GetTriangleHeight(0, 5.0f, 5.0f), fHeight);
    // Recomputes the table entry for the loop's last time: 99999 * 30 / 1000 is 2999 in whole
    // numbers. The phase is added and the mask wraps the sum at 4096, so a phase of 2000 would
    // give 4999 and entry 903.
    const Vec3 vOffset = a.Noise(int(99999 * 30 / 1000 + a.Vertices().front().nPhase) & 0xFFF);
    // Vertex 0 of the last tile is its corner at (80, 80), with a rest height of 0.8 + 1.6 = 2.4.
    const CModelVertex& w = m_Tiles[3]->m_DrawnVertices[0];
    EXPECT_NEAR(w.x, 80.0f + 0.36f * vOffset.x, 1e-4f);
    EXPECT_NEAR(w.y, 0.01f * 80.0f + 0.02f * 80.0f + 0.36f * vOffset.y, 1e-4f);
}

TEST_F(VertexAnimationTest, APointOfFiveTilesStaysStill)
{
    // A fifth tile over the first: the corner (8, 8) has five vertices.
    m_Owned.emplace_back(MakeTile(0.0f, 0.0f, 80.0f, [](float, float) { return 0.0f; }, 4));
    m_Tiles.push_back(m_Owned.back().get());
    Mark({7, 7, 3});
    const CLandscapeVertexAnimation a(m_Tiles, Map());
    EXPECT_TRUE(a.Vertices().empty());
}

TEST_F(VertexAnimationTest, TheMotionRepeatsAfter136AndAHalfSeconds)
{
    Mark({1, 1, 5});
    CLandscapeVertexAnimation a(m_Tiles, Map());
    std::vector<Vec3> before;
    a.Animate(1000);
    for (const auto& v : a.Vertices()) {
        const CModelVertex& w = v.pTile->m_DrawnVertices[size_t(v.nVertex)];
        before.emplace_back(w.x, w.y, w.z);
    }
    // 4096 entries at 30 a second.
    a.Animate(1000 + 136534);
    for (size_t i = 0; i < a.Vertices().size(); ++i) {
        const auto& v = a.Vertices()[i];
        const CModelVertex& w = v.pTile->m_DrawnVertices[size_t(v.nVertex)];
        EXPECT_EQ(w.x, before[i].x);
        EXPECT_EQ(w.y, before[i].y);
        EXPECT_EQ(w.z, before[i].z);
    }
    // Offsets stay within 7 units on each axis; a phase of 4096 is phase 0.
    for (int r = 0; r < kVertexNoiseEntries; ++r)
        for (float f : {a.Noise(r).x, a.Noise(r).y, a.Noise(r).z}) ASSERT_LE(std::fabs(f), 7.0f) << r;
    for (const auto& v : a.Vertices()) {
        EXPECT_GE(v.nPhase, 0);
        EXPECT_LE(v.nPhase, 4096);
    }
}

TEST_F(VertexAnimationTest, LettingGoGivesTheTilesTheirOwnVertices)
{
    Mark({4, 4, 3});
    {
        const CLandscapeVertexAnimation a(m_Tiles, Map());
        // Point (5, 5) lies inside the first tile alone. That tile gets a full set of 9 x 9
        // vertices although just one of them moves.
        EXPECT_EQ(m_Tiles[0]->m_DrawnVertices.size(), 81u);
        EXPECT_TRUE(m_Tiles[1]->m_DrawnVertices.empty()) << "a tile with nothing moving keeps its own";
    }
    // The closing brace above destroyed the animation, and that is what emptied the vector.
    EXPECT_TRUE(m_Tiles[0]->m_DrawnVertices.empty());
    // A map without bytes and no tiles move nothing.
    const CLandscapeVertexAnimation none(m_Tiles, LndByteGrid{64, 64, nullptr});
    EXPECT_TRUE(none.Vertices().empty());
    const CLandscapeVertexAnimation empty({}, Map());
    EXPECT_TRUE(empty.Vertices().empty());
}
