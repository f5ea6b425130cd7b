// Vehicle tracks drawn into a ground texture: the integer line, the step-wise darkening
// down to its floor, both 16-bit layouts, end points clamped onto the texture.
#include "MarkSurfaces.h"

#include "landscape/Tracks.h"

namespace {

constexpr uint16_t Rgb555(int r, int g, int b, int top = 0) { return uint16_t(top << 15 | r << 10 | g << 5 | b); }
constexpr uint16_t Rgb565(int r, int g, int b) { return uint16_t(r << 11 | g << 5 | b); }

using TrackPaint = MarkSurfaceTest;

// Draws the segments into a 64 x 64 texture covering world x and z 0..64.
void Draw(IDirectDrawSurface* s, bool b565, const std::vector<TrackSegment>& segments)
{
    CLockedTexels texels(s);
    ASSERT_TRUE(texels.Is16Bit());
    DrawTrackSegments(texels, b565 ? kTexels565 : kTexels555, 0, 0, 64, 64, segments);
}

TrackSegment Segment(float x0, float z0, float x1, float z1) { return {{x0, 0, z0}, {x1, 0, z1}, 1.0f}; }

} // namespace

TEST_F(TrackPaint, ThirtyPassesBringFullFieldsDownToOne)
{
    IDirectDrawSurface* s = Texture(64, 64, false, Rgb555(31, 31, 31, 1));
    const std::vector<TrackSegment> standing = {Segment(10.5f, 20.5f, 10.5f, 20.5f)};
    for (int nPass = 1; nPass <= 31; ++nPass) {
        Draw(s, false, standing);
        const int f = std::max(31 - nPass, 1);
        ASSERT_EQ(Get(s, 10, 20), Rgb555(f, f, f, 1)) << "pass " << nPass;
    }
    EXPECT_EQ(Changed(s, 64, 64, Rgb555(31, 31, 31, 1)).size(), 1u);
}

TEST_F(TrackPaint, DarkeningByLayout)
{
    struct Case { bool b565; uint16_t wBefore, wAfter; };
    const Case cases[] = {
        {false, Rgb555(1, 0, 5), Rgb555(1, 0, 4)},          // fields at 1 and 0 stay
        {false, Rgb555(2, 31, 1, 1), Rgb555(1, 30, 1, 1)},  // bit 15 untouched
        {true, Rgb565(31, 63, 31), Rgb565(30, 62, 30)},     // green is six bits wide
        {true, Rgb565(1, 1, 0), Rgb565(1, 1, 0)},
        {true, Rgb565(0, 32, 2), Rgb565(0, 31, 1)},         // no borrow between fields
    };
    for (const Case& c : cases) {
        IDirectDrawSurface* s = Texture(64, 64, c.b565, c.wBefore);
        Draw(s, c.b565, {Segment(3, 3, 3, 3)});
        EXPECT_EQ(Get(s, 3, 3), c.wAfter) << std::hex << c.wBefore;
    }
}

TEST_F(TrackPaint, LinesVisitOneTexelPerStepAndClampOntoTheBorder)
{
    struct Case {
        TrackSegment seg;
        std::vector<std::pair<int, int>> texels;
    };
    const Case cases[] = {
        // Shallow: one texel per column; a row is taken once the error passes dx, so the
        // line may end a row short of its end point.
        {Segment(2, 2, 9, 4), {{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 3}, {7, 3}, {8, 3}, {9, 3}}},
        // Steep and backwards: one texel per row, the column taken as soon as the error
        // is positive (listed by row).
        {Segment(5, 9, 3, 4), {{3, 4}, {3, 5}, {3, 6}, {4, 7}, {4, 8}, {5, 9}}},
        // Outside the texture: both ends clamped onto border texels.
        {Segment(-50, 2, 100, 2), [] { std::vector<std::pair<int, int>> v; for (int x = 0; x < 64; ++x) v.emplace_back(x, 2); return v; }()},
        {Segment(62.5f, 1000, 62.5f, 1000), {{62, 63}}},
    };
    const uint16_t wGround = Rgb555(20, 20, 20);
    for (const Case& c : cases) {
        IDirectDrawSurface* s = Texture(64, 64, false, wGround);
        Draw(s, false, {c.seg});
        EXPECT_EQ(Changed(s, 64, 64, wGround), c.texels)
            << c.seg.vFrom.x << "," << c.seg.vFrom.z << " to " << c.seg.vTo.x << "," << c.seg.vTo.z;
    }
}
