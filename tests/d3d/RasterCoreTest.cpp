// The rasteriser and the geometry pipeline on plain memory buffers.
#include "Pipeline.h"
#include "SoftRaster.h"
#include "../support/TestSequence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace kvd3d;

namespace {

// A 32-bit target with guard rows and columns around it, to catch stray writes.
struct GuardedTarget {
    // Guard pixels on every side of both buffers. A write up to 8 pixels past an edge meets the
    // pattern, and one that runs a little further along a row still does: x = -9 is the same
    // element as x = w + 7 of the row above.
    static constexpr int kGuard = 8;
    // Members are initialised in the order they are declared, so pitchPixels has to stay above mem
    // and depthMem, whose sizes are computed from it.
    int32_t w, h, pitchPixels;
    std::vector<uint32_t> mem;
    std::vector<uint16_t> depthMem;
    PixelBuffer target, depth;

    // Allocates both buffers with their guards: a 16 x 12 target gets a pitch of 32 pixels and 28
    // rows. fmt labels the colour buffer alone and has to be a format of four bytes, since mem
    // holds uint32_t. target and depth point into the vectors, so a copy of the struct would still
    // draw into the memory of the one it was copied from.
    GuardedTarget(int32_t width, int32_t height, PixelFormat fmt = PixelFormat::X8R8G8B8)
        : w(width), h(height), pitchPixels(width + 2 * kGuard),
          mem(size_t(pitchPixels) * (height + 2 * kGuard), 0xDEADBEEFu),
          depthMem(size_t(pitchPixels) * (height + 2 * kGuard), 0xFFFF)
    {
        // Pixel (0, 0) lies past the guard rows and the guard columns. For an 8 x 8 target the
        // pitch is 24 pixels, so it is element 8 * 24 + 8 = 200.
        target.pBits = reinterpret_cast<uint8_t*>(&mem[size_t(kGuard) * pitchPixels + kGuard]);
        // The pitch is in bytes and spans the guards too, so stepping down a row skips the right
        // guard of one row and the left guard of the next.
        target.nPitch = pitchPixels * 4;
        target.nWidth = w;
        target.nHeight = h;
        target.format = fmt;
        // The whole of mem starts as the guard pattern, so the inside is cleared here. The tests
        // that count by adding need it to start from 0.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) At(x, y) = 0;
        depth.pBits = reinterpret_cast<uint8_t*>(&depthMem[size_t(kGuard) * pitchPixels + kGuard]);
        depth.nPitch = pitchPixels * 2;
        depth.nWidth = w;
        depth.nHeight = h;
        depth.format = PixelFormat::R5G6B5;
    }
    // Takes coordinates relative to the drawn area. kGuard is added to y before the conversion to
    // size_t, so coordinates down to -kGuard also give a valid element.
    uint32_t& At(int32_t x, int32_t y) { return mem[size_t(y + kGuard) * pitchPixels + x + kGuard]; }
    // Walks the area with its guards and looks at the pixels outside the drawn rectangle, in the
    // colour and the depth memory alike. It checks the depth guards even when a test attached no
    // depth buffer; they then simply keep their first value.
    bool GuardsIntact()
    {
        for (int32_t y = -kGuard; y < h + kGuard; ++y)
            for (int32_t x = -kGuard; x < w + kGuard; ++x) {
                bool inside = x >= 0 && y >= 0 && x < w && y < h;
                if (!inside && mem[size_t(y + kGuard) * pitchPixels + x + kGuard] != 0xDEADBEEFu) return false;
                if (!inside && depthMem[size_t(y + kGuard) * pitchPixels + x + kGuard] != 0xFFFF) return false;
            }
        return true;
    }
};

// A vertex with 1/w of 1, so attributes run linearly over the screen, and texture coordinates of 0
// until a test sets them. Colours are split into floats from 0 to 255: 0x80C83200 becomes a 128, r
// 200, g 50, b 0. The default colour has 1 in each channel, which makes one drawing add exactly 1
// under CountingState.
ScreenVertex V(float x, float y, float z = 0.5f, uint32_t argb = 0xFF010101u)
{
    ScreenVertex v{};
    v.x = x;
    v.y = y;
    v.z = z;
    v.rhw = 1.0f;
    v.a = float(argb >> 24);
    v.r = float((argb >> 16) & 0xFF);
    v.g = float((argb >> 8) & 0xFF);
    v.b = float(argb & 0xFF);
    v.fog = 255.0f;
    return v;
}

// Additive blending of 1 counts how often each pixel is drawn.
RasterState CountingState()
{
    RasterState s;
    // With depth testing on, a second drawing of the same pixel could be rejected and a
    // double-drawn pixel would look right.
    s.bZEnable = false;
    s.bAlphaBlend = true;
    // Source times one plus destination times one: a pixel drawn twice in the default colour of V
    // reads 0x00020202, and one that was missed reads 0.
    s.srcBlend = BlendOne;
    s.destBlend = BlendOne;
    return s;
}

} // namespace

// A mesh of jittered vertices over the whole target: every pixel is drawn
// exactly once (no cracks, no double-drawn pixels on shared edges).
TEST(RasterFillRule, SharedEdgesDrawEveryPixelOnce)
{
    // 37 x 29 pixels over 7 x 6 cells gives cells of about 5.3 by 4.8 pixels, so the edges fall at
    // fractions of a pixel that differ from cell to cell.
    GuardedTarget t(37, 29);
    Rasterizer r;
    r.SetTarget(t.target, nullptr);
    r.SetState(CountingState());
    const int nx = 7, ny = 6;
    float px[nx + 1][ny + 1], py[nx + 1][ny + 1];
    // A fixed seed gives the same mesh in every run, so a failing pixel can be reproduced.
    uint32_t seed = 12345;
    auto jitter = [&]() {
        // The multiplication wraps modulo 2^32, as intended for a linear congruential generator.
        // The result is taken from bit 16 up because the low bits of such a generator repeat after
        // a short period. The returned value lies from -0.5 to 0.499.
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 16) % 1000) / 1000.0f - 0.5f;
    };
    for (int i = 0; i <= nx; ++i)
        for (int j = 0; j <= ny; ++j) {
            // Interior vertices move by at most 1.5 pixels on each axis. A vertex on the left or
            // right border keeps its x and one on the top or bottom its y, so the mesh still fills
            // the whole target and each pixel has to be covered.
            px[i][j] = float(i) * 37.0f / nx + ((i > 0 && i < nx) ? jitter() * 3.0f : 0.0f);
            py[i][j] = float(j) * 29.0f / ny + ((j > 0 && j < ny) ? jitter() * 3.0f : 0.0f);
        }
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            ScreenVertex a = V(px[i][j], py[i][j]), b = V(px[i + 1][j], py[i + 1][j]);
            ScreenVertex c = V(px[i][j + 1], py[i][j + 1]), d = V(px[i + 1][j + 1], py[i + 1][j + 1]);
            // Alternate the diagonal and the winding.
            if ((i + j) & 1) {
                // Odd cells are split from a to d, even ones from b to c. The two triangles of a
                // cell wind in opposite directions, so a rasteriser that dropped one winding would
                // leave half of each cell at 0.
                r.DrawTriangle(a, b, d);
                r.DrawTriangle(a, c, d);
            } else {
                r.DrawTriangle(a, b, c);
                r.DrawTriangle(c, d, b);
            }
        }
    // An exact comparison catches both faults at once: 0 is a crack between triangles and
    // 0x00020202 a pixel claimed by two of them. The assertion stops at the first bad pixel.
    for (int32_t y = 0; y < t.h; ++y)
        for (int32_t x = 0; x < t.w; ++x) ASSERT_EQ(t.At(x, y), 0x00010101u) << "pixel " << x << "," << y;
    EXPECT_TRUE(t.GuardsIntact());
}

// Pixels whose centres lie exactly on an edge belong to the triangle on the
// edge's right (top-left rule).
TEST(RasterFillRule, TopLeftRuleOnExactCentres)
{
    GuardedTarget t(8, 8);
    Rasterizer r;
    r.SetTarget(t.target, nullptr);
    // The diagonal of the square runs through the centres of pixels (0,0) to (3,3). Adding shows
    // who owns them: 2 if both triangles drew such a pixel, 0 if neither did.
    r.SetState(CountingState());
    // A square from (0.5, 0.5) to (4.5, 4.5): centres on the left and top edges
    // are in, those on the right and bottom edges are out.
    r.DrawTriangle(V(0.5f, 0.5f), V(4.5f, 0.5f), V(4.5f, 4.5f));
    // The second half shares the diagonal with the first. Together they cover the centres 0.5 to
    // 3.5 on both axes, 16 pixels; the centres at 4.5 lie on the right and bottom edges and stay
    // 0.
    r.DrawTriangle(V(0.5f, 0.5f), V(4.5f, 4.5f), V(0.5f, 4.5f));
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(t.At(x, y), (x < 4 && y < 4) ? 0x00010101u : 0u) << x << "," << y;
}

TEST(RasterBadInput, NonFiniteAndHugeCoordinatesNeverWriteOutside)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // drawsSomething concerns the triangle alone. The lines and the point made from the same
    // coordinates are held only to staying inside the target.
    struct Case { float x0, y0, x1, y1, x2, y2; bool drawsSomething; };
    const Case cases[] = {
        {nan, 0, 10, 0, 0, 10, false},
        {0, 0, inf, 0, 0, 10, false},
        {0, 0, 10, -inf, 0, 10, false},
        {-5.0e5f, -5.0e5f, 5.0e5f, -5.0e5f, 0, 5.0e5f, true},   // huge but inside the accepted range
        {-1.0e9f, 0, 1.0e9f, 0, 0, 10, false},                    // beyond it: refused
        {-100, -100, 200, -100, -100, 200, true},                 // clipped at every edge
        {3, 3, 3, 3, 3, 3, false},                                // degenerate
        {1.0e-30f, 0, 2.0e-30f, 1.0e-30f, 0, 3.0e-30f, false},    // sub-pixel
    };
    for (const Case& c : cases) {
        // A new target and rasteriser for each case, so m_nPixelsWritten starts afresh and damage
        // to a guard is reported for the case that caused it.
        GuardedTarget t(16, 12);
        Rasterizer r;
        // The depth buffer is attached so that stray depth writes show in its guards as well.
        r.SetTarget(t.target, &t.depth);
        RasterState s;
        r.SetState(s);
        r.DrawTriangle(V(c.x0, c.y0), V(c.x1, c.y1), V(c.x2, c.y2));
        // Read before the lines and the point are drawn, since what they write must not count for
        // the triangle.
        EXPECT_EQ(r.m_nPixelsWritten > 0, c.drawsSomething) << c.x0 << " " << c.x1;
        // A refused triangle may still have good edges: in the first case the vertex with the NaN
        // spoils the first line, while the second runs from (10, 0) to (0, 10) and is an ordinary
        // one. That is why no pixel count is expected here.
        r.DrawLine(V(c.x0, c.y0), V(c.x1, c.y1));
        r.DrawLine(V(c.x1, c.y1), V(c.x2, c.y2));
        r.DrawPoint(V(c.x0, c.y0));
        EXPECT_TRUE(t.GuardsIntact()) << c.x0 << " " << c.x1;
    }
}

TEST(RasterDepth, CompareFunctionsAndBias)
{
    // A bias of 1 moves the drawn depth one step nearer: at z 0.5 the triangle is equal to the
    // buffer and fails CmpLess, and with the bias it passes. The pairs at exactly 0.5 tell the
    // strict comparisons from those that accept equality.
    struct Case { uint8_t func; float z; int32_t bias; bool drawn; };
    // The depth buffer holds 0.5 (32768 after rounding 0.5 * 65535).
    const Case cases[] = {
        {CmpLess, 0.4f, 0, true},       {CmpLess, 0.6f, 0, false},      {CmpLessEqual, 0.5f, 0, true},
        {CmpLess, 0.5f, 0, false},      {CmpLess, 0.5f, 1, true},       {CmpGreater, 0.6f, 0, true},
        {CmpGreater, 0.4f, 0, false},   {CmpEqual, 0.5f, 0, true},      {CmpNever, 0.1f, 0, false},
        {CmpAlways, 0.9f, 0, true},     {CmpNotEqual, 0.5f, 0, false},  {CmpGreaterEqual, 0.5f, 0, true},
    };
    for (const Case& c : cases) {
        GuardedTarget t(4, 4);
        Rasterizer r;
        r.SetTarget(t.target, &t.depth);
        // Clearing works on the attached depth buffer, so it has to come after SetTarget. The test
        // relies on the clear and the triangle rounding 0.5 to the same 16-bit value; otherwise
        // CmpEqual would fail.
        r.ClearDepth(0, 0, 4, 4, 0.5f);
        RasterState s;
        s.zFunc = c.func;
        s.nZBias = c.bias;
        r.SetState(s);
        r.DrawTriangle(V(0, 0, c.z, 0xFFFFFFFF), V(4, 0, c.z, 0xFFFFFFFF), V(0, 4, c.z, 0xFFFFFFFF));
        // The target starts at 0 and the triangle is white, so any value but 0 means that the
        // depth test let it through. The centre of pixel (0, 0) lies well inside the triangle.
        EXPECT_EQ(t.At(0, 0) != 0, c.drawn) << int(c.func) << " z " << c.z << " bias " << c.bias;
    }
}

// Draws the same triangle twice, at first with depth writes off. The buffer must still hold the
// cleared 0xFFFF after the first drawing and the triangle's depth after the second, so the switch
// is shown to work both ways.
TEST(RasterDepth, WriteSwitchKeepsTheBuffer)
{
    GuardedTarget t(4, 4);
    Rasterizer r;
    r.SetTarget(t.target, &t.depth);
    r.ClearDepth(0, 0, 4, 4, 1.0f);
    RasterState s;
    s.bZWrite = false;
    r.SetState(s);
    r.DrawTriangle(V(0, 0, 0.25f), V(4, 0, 0.25f), V(0, 4, 0.25f));
    // The depth is put together from its two bytes, low byte first.
    EXPECT_EQ(t.depth.pBits[0] | (t.depth.pBits[1] << 8), 0xFFFF);
    s.bZWrite = true;
    // A change to s is handed over with SetState before the next drawing, as everywhere in these
    // tests.
    r.SetState(s);
    r.DrawTriangle(V(0, 0, 0.25f), V(4, 0, 0.25f), V(0, 4, 0.25f));
    EXPECT_EQ(t.depth.pBits[0] | (t.depth.pBits[1] << 8), 16384); // 0.25 * 65535 rounded
}

TEST(RasterBlend, FactorsOnOnePixel)
{
    // Destination (100, 100, 100), source (200, 50, 0) with alpha 128.
    struct Case { uint8_t src, dest; uint32_t expected; };
    // Worked for source alpha over inverse source alpha: 128 / 255 is 0.502, so red is 200 * 0.502
    // + 100 * 0.498 = 150 (0x96), green 75 (0x4B) and blue 50 (0x32). BlendBothSrcAlpha must give
    // the same although its destination factor says zero, as it sets both factors. One plus one
    // takes red to 300, which is clamped to 255. With BlendInvDestColor the destination adds 100 *
    // 155 / 255 = 61 to each channel, so blue becomes 0x3D.
    const Case cases[] = {
        {BlendOne, BlendZero, 0x00C83200u},
        {BlendOne, BlendOne, 0x00FF9664u},
        {BlendSrcAlpha, BlendInvSrcAlpha, 0x00964B32u},
        {BlendZero, BlendOne, 0x00646464u},
        {BlendOne, BlendInvDestColor, 0x00FF6F3Du},
        {BlendInvSrcColor, BlendOne, 0x008F8C64u},
        {BlendDestColor, BlendZero, 0x004E1400u},
        {BlendBothSrcAlpha, BlendZero, 0x00964B32u},
    };
    for (const Case& c : cases) {
        GuardedTarget t(2, 2);
        Rasterizer r;
        r.SetTarget(t.target, nullptr);
        // Has to follow SetTarget and come before the triangle, for it lays down the 100, 100, 100
        // that the factors work on.
        r.ClearTarget(0, 0, 2, 2, 0xFF646464u);
        RasterState s;
        s.bZEnable = false;
        s.bAlphaBlend = true;
        s.srcBlend = c.src;
        s.destBlend = c.dest;
        r.SetState(s);
        r.DrawTriangle(V(0, 0, 0, 0x80C83200u), V(2, 0, 0, 0x80C83200u), V(0, 2, 0, 0x80C83200u));
        // The top byte is masked off: the target has no alpha channel, and the test is about the
        // three colours.
        EXPECT_EQ(t.At(0, 0) & 0xFFFFFF, c.expected) << int(c.src) << "/" << int(c.dest);
    }
}

TEST(RasterTexture, AddressingModes)
{
    // A 4x1 texture of four colours; a one-pixel-high strip of 16 pixels maps u
    // from -1 to 3 (nearest filtering).
    uint32_t texels[4] = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u};
    TextureView tex;
    tex.pixels.pBits = reinterpret_cast<uint8_t*>(texels);
    // The pitch is in bytes: four texels of four bytes.
    tex.pixels.nPitch = 16;
    tex.pixels.nWidth = 4;
    tex.pixels.nHeight = 1;
    tex.pixels.format = PixelFormat::A8R8G8B8;
    struct Case { uint8_t mode; uint32_t expected[16]; };
    // Pixel x samples at u = -1 + (x + 0.5) / 4. At x = 0 that is -0.875, or -3.5 texels: wrapping
    // brings it to the first texel (1), mirroring flips that repeat and gives the last (4), and
    // clamping holds it at the first (1). From x = 4 to 7 u lies between 0 and 1, where the three
    // modes agree on 1, 2, 3, 4.
    const Case cases[] = {
        {AddrWrap, {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}},
        {AddrMirror, {4, 3, 2, 1, 1, 2, 3, 4, 4, 3, 2, 1, 1, 2, 3, 4}},
        {AddrClamp, {1, 1, 1, 1, 1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4}},
    };
    for (const Case& c : cases) {
        GuardedTarget t(16, 1);
        Rasterizer r;
        r.SetTarget(t.target, nullptr);
        RasterState s;
        s.bZEnable = false;
        // Decal puts the texel down as it is. Modulating it with the nearly black default colour
        // of V would lose the small numbers that tell the texels apart.
        s.texBlend = TexDecal;
        s.addressU = c.mode;
        s.pTexture[0] = &tex;
        r.SetState(s);
        ScreenVertex a = V(0, 0), b = V(16, 0), d = V(0, 1), e = V(16, 1);
        // u depends on x alone, -1 on the left edge and 3 on the right, so both triangles of the
        // strip continue the same mapping across their shared edge.
        a.u0 = d.u0 = -1.0f;
        b.u0 = e.u0 = 3.0f;
        r.DrawTriangle(a, b, d);
        r.DrawTriangle(d, b, e);
        for (int x = 0; x < 16; ++x) EXPECT_EQ(t.At(x, 0) & 0xFF, c.expected[x]) << int(c.mode) << " x " << x;
    }
}

TEST(RasterTexture, ColourKeyCutsOutAndNullTextureDrawsDiffuse)
{
    uint16_t texels[2] = {0x0000, 0xF800}; // black (the key) and red, 5-6-5
    TextureView tex;
    tex.pixels.pBits = reinterpret_cast<uint8_t*>(texels);
    tex.pixels.nPitch = 4;
    tex.pixels.nWidth = 2;
    tex.pixels.nHeight = 1;
    tex.pixels.format = PixelFormat::R5G6B5;
    // The key is switched on in two places, here for the texture and below in the state. The
    // second part of the test keeps the state's switch on with no texture bound.
    tex.bColorKey = true;
    GuardedTarget t(8, 1);
    Rasterizer r;
    r.SetTarget(t.target, nullptr);
    // The background is a colour that neither texel nor vertex has, so an untouched pixel is told
    // from one drawn black.
    r.ClearTarget(0, 0, 8, 1, 0xFF123456u);
    RasterState s;
    s.bZEnable = false;
    s.bColorKey = true;
    s.pTexture[0] = &tex;
    r.SetState(s);
    ScreenVertex a = V(0, 0, 0, 0xFFFFFFFF), b = V(8, 0, 0, 0xFFFFFFFF), d = V(0, 1, 0, 0xFFFFFFFF),
                 e = V(8, 1, 0, 0xFFFFFFFF);
    // u runs from 0 to 1 over 8 pixels and two texels: pixel 0 samples at 0.0625, the black one,
    // and pixel 7 at 0.9375, the red one. The vertices are white, so the red texel comes through
    // unchanged.
    b.u0 = e.u0 = 1.0f;
    r.DrawTriangle(a, b, d);
    r.DrawTriangle(d, b, e);
    EXPECT_EQ(t.At(0, 0), 0x00123456u); // keyed: untouched
    EXPECT_EQ(t.At(7, 0), 0x00FF0000u);
    s.pTexture[0] = nullptr;
    r.SetState(s);
    // One triangle is enough here: the centre of pixel 0 lies inside it, and that pixel still held
    // the background because the key had cut it out.
    r.DrawTriangle(a, b, d);
    EXPECT_EQ(t.At(0, 0), 0x00FFFFFFu);
}

TEST(RasterTexture, PerspectiveCorrectAcrossASpan)
{
    // One row, u from 0 at w = 1 to 1 at w = 3: the middle pixel is a quarter of
    // the way through the texture, not a half.
    uint32_t texels[8];
    for (int i = 0; i < 8; ++i) texels[i] = 0xFF000000u | uint32_t(i);
    TextureView tex;
    tex.pixels.pBits = reinterpret_cast<uint8_t*>(texels);
    tex.pixels.nPitch = 32;
    tex.pixels.nWidth = 8;
    tex.pixels.nHeight = 1;
    tex.pixels.format = PixelFormat::A8R8G8B8;
    GuardedTarget t(64, 1);
    Rasterizer r;
    r.SetTarget(t.target, nullptr);
    RasterState s;
    s.bZEnable = false;
    s.texBlend = TexDecal;
    // Clamping keeps a coordinate that rounds up to 1 at the right end on the last texel instead
    // of wrapping it to the first.
    s.addressU = AddrClamp;
    s.pTexture[0] = &tex;
    r.SetState(s);
    ScreenVertex a = V(0, 0), b = V(64, 0), d = V(0, 1), e = V(64, 1);
    a.rhw = d.rhw = 1.0f;
    // The rasteriser interpolates u/w and 1/w and divides them. Halfway, u/w is 1/6 and 1/w is
    // 2/3, which gives u = 0.25 and texel 2. Interpolating u itself would give 0.5 and texel 4.
    // The vertices carry the plain u, not u/w.
    b.rhw = e.rhw = 1.0f / 3.0f;
    b.u0 = e.u0 = 1.0f;
    r.DrawTriangle(a, b, d);
    r.DrawTriangle(d, b, e);
    EXPECT_EQ(t.At(32, 0) & 0xFF, 2u); // u = 0.25 at the middle: texel 2
    EXPECT_EQ(t.At(0, 0) & 0xFF, 0u);
    EXPECT_EQ(t.At(63, 0) & 0xFF, 7u);
}

TEST(RasterLines, LastPixelSwitchAndClipping)
{
    GuardedTarget t(10, 10);
    Rasterizer r;
    r.SetTarget(t.target, nullptr);
    // The additive state makes the joint of the two lines visible: drawn by both, pixel (5, 1)
    // would read 0x00020202.
    RasterState s = CountingState();
    s.bLastPixel = false;
    r.SetState(s);
    r.DrawLine(V(1.5f, 1.5f), V(5.5f, 1.5f)); // pixels 1..4
    r.DrawLine(V(5.5f, 1.5f), V(5.5f, 6.5f)); // pixels (5,1)..(5,5): the joint drawn once
    for (int x = 0; x < 10; ++x) EXPECT_EQ(t.At(x, 1), (x >= 1 && x <= 5) ? 0x00010101u : 0u) << x;
    EXPECT_EQ(t.At(5, 5), 0x00010101u);
    // The end of the second line is left out as well, since the last pixel is off and no further
    // line starts there.
    EXPECT_EQ(t.At(5, 6), 0u);
    s.bLastPixel = true;
    r.SetState(s);
    // Starts and ends far outside the target: clipping must keep all ten pixels of the row, each
    // drawn once, and leave the guard columns alone.
    r.DrawLine(V(-50.0f, 8.5f), V(50.0f, 8.5f));
    for (int x = 0; x < 10; ++x) EXPECT_EQ(t.At(x, 8), 0x00010101u);
    EXPECT_TRUE(t.GuardsIntact());
}

TEST(Pipeline, ClipPolygonKeepsWhatIsInFrontOfTheNearPlane)
{
    ViewportParams vp;
    vp.width = 100;
    vp.height = 100;
    ClipVertex in[3] = {};
    // w = z here; one vertex behind the eye.
    float pts[3][4] = {{0, 0, 0.5f, 1}, {0.5f, 0, 0.5f, 1}, {0, 0.5f, -1.0f, -1.0f}};
    for (int i = 0; i < 3; ++i) {
        in[i].x = pts[i][0];
        in[i].y = pts[i][1];
        in[i].z = pts[i][2];
        in[i].w = pts[i][3];
    }
    // A convex polygon gains at most one corner for each plane that cuts it, so a triangle cut by
    // the six sides of a view volume has at most nine, which 16 places hold.
    ClipVertex out[16];
    int n = ClipPolygon(in, 3, vp, out);
    // The first two vertices stay and the third is cut off. Both edges to it run from z = 0.5 to z
    // = -1 and cross z = 0 a third of the way along, where w is 1 - 2/3 = 1/3. The two crossings
    // and the two kept vertices make four.
    ASSERT_EQ(n, 4);
    for (int i = 0; i < n; ++i) {
        // The small tolerance allows for rounding in the interpolated z. w has to be strictly
        // positive, because the projection divides by it.
        EXPECT_GE(out[i].z, -1e-6f);
        EXPECT_GT(out[i].w, 0.0f);
    }
    // A NaN in a single coordinate makes the whole polygon vanish, which callers see as a count of
    // 0.
    in[0].x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(ClipPolygon(in, 3, vp, out), 0);
}

TEST(Pipeline, StableCosMatchesKnownValues)
{
    EXPECT_DOUBLE_EQ(StableCos(0.0), 1.0);
    EXPECT_NEAR(StableCos(3.141592653589793 / 3.0), 0.5, 1e-12);
    EXPECT_NEAR(StableCos(3.141592653589793), -1.0, 1e-12);
    // An argument that is negative and beyond a full turn, so both the symmetry of the cosine and
    // the reduction to one period are tried.
    EXPECT_NEAR(StableCos(-7.0), std::cos(7.0), 1e-12);
    // NaN is answered with 1, so an angle that is not a number does not spread further through the
    // calculations.
    EXPECT_DOUBLE_EQ(StableCos(std::numeric_limits<double>::quiet_NaN()), 1.0);
}

// The specialised span code gives exactly the pixels of the general code.
TEST(RasterFastPath, MatchesTheGeneralCode)
{
    uint16_t texels[16 * 8];
    // The multiplication is unsigned and wraps, and its upper 16 bits make a scattered but
    // repeatable texture.
    for (int i = 0; i < 16 * 8; ++i) texels[i] = uint16_t((i * 2654435761u) >> 16);
    // Black texels for the colour key to cut out; without them the keyed cases would seldom or
    // never skip a pixel.
    texels[5] = 0x0000;
    texels[17] = 0x0000;
    TextureView tex;
    tex.pixels.pBits = reinterpret_cast<uint8_t*>(texels);
    tex.pixels.nPitch = 32;
    tex.pixels.nWidth = 16;
    tex.pixels.nHeight = 8;
    tex.pixels.format = PixelFormat::R5G6B5;
    tex.bColorKey = true;
    // A 4-4-4-4 texture with every alpha, as the water has.
    uint16_t texels4444[16 * 8];
    for (int i = 0; i < 16 * 8; ++i) texels4444[i] = uint16_t((i * 40503u) ^ (i << 12));
    texels4444[9] = 0x0000;
    // Copies the size, the pitch and the key switch of the 5-6-5 texture. The pitch still fits
    // because both formats take two bytes a texel.
    TextureView alphaTex = tex;
    alphaTex.pixels.pBits = reinterpret_cast<uint8_t*>(texels4444);
    alphaTex.pixels.format = PixelFormat::A4R4G4B4;
    // A src of 0 means no blending, and the factors are then set to one and zero below. alpha4444
    // picks the second texture, and noZWrite keeps the depth test but not its writes.
    struct Case { bool linear, key, fog, textured, depth; uint8_t blend, src, dest; bool alpha4444 = false, noZWrite = false; };
    const Case cases[] = {
        {false, false, false, true, true, TexModulate, 0, 0},
        {true, false, true, true, true, TexModulate, 0, 0},
        {false, true, true, true, true, TexDecal, 0, 0},
        {true, true, false, true, false, TexDecalAlpha, 0, 0},
        {false, false, true, false, true, TexModulate, 0, 0},
        {true, false, true, true, true, TexModulateAlpha, 0, 0},
        {false, false, false, false, false, TexModulate, BlendSrcAlpha, BlendInvSrcAlpha},
        {true, false, true, true, true, TexModulate, BlendOne, BlendOne},
        {false, true, false, true, true, TexModulateAlpha, BlendBothSrcAlpha, BlendZero},
        // The water: 4-4-4-4, its alpha over what lies beneath, fogged, depth tested and not written.
        {false, false, true, true, true, TexModulateAlpha, BlendSrcAlpha, BlendInvSrcAlpha, true, true},
        {false, false, true, true, true, TexModulate, BlendSrcAlpha, BlendInvSrcAlpha, true},
        {false, true, false, true, true, TexDecal, BlendSrcAlpha, BlendInvSrcAlpha, true},
        {false, false, true, true, false, TexDecalAlpha, 0, 0, true},
        {false, false, false, true, true, TexModulateAlpha, BlendOne, BlendOne, true, true},
        {true, false, true, true, true, TexModulateAlpha, BlendSrcAlpha, BlendInvSrcAlpha, true}, // the general code
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> out[2], depth[2];
        // Pass 0 lets the rasteriser choose its rows and pass 1 forces the general code.
        // Everything else, from the first contents of the buffers to the seed, must be the same in
        // both, or the comparison says nothing about the rows.
        for (int pass = 0; pass < 2; ++pass) {
            out[pass].assign(48 * 40, 0x1234);
            // 0xC000 is about three quarters of the depth range. The triangles have depths from 0
            // to 1, so some pixels pass the test and others fail.
            depth[pass].assign(48 * 40, 0xC000);
            PixelBuffer target{reinterpret_cast<uint8_t*>(out[pass].data()), 96, 48, 40, PixelFormat::R5G6B5};
            PixelBuffer zb{reinterpret_cast<uint8_t*>(depth[pass].data()), 96, 48, 40, PixelFormat::R5G6B5};
            Rasterizer r;
            r.SetTarget(target, c.depth ? &zb : nullptr);
            RasterState s;
            s.bForceGeneric = pass == 1;
            s.bLinearMag = c.linear;
            s.bColorKey = c.key;
            s.bFog = c.fog;
            s.dwFogColor = 0x80406080u;
            s.texBlend = c.blend;
            // A bias other than 0, so that both ways of drawing have to apply it alike.
            s.nZBias = 1;
            s.bAlphaBlend = c.src != 0;
            s.srcBlend = c.src ? c.src : uint8_t(BlendOne);
            s.destBlend = c.dest ? c.dest : uint8_t(BlendZero);
            s.pTexture[0] = c.textured ? (c.alpha4444 ? &alphaTex : &tex) : nullptr;
            s.bZWrite = !c.noZWrite;
            r.SetState(s);
            // Made anew in each pass, so both draw the same 20 triangles.
            TestSequence seq{99};
            for (int i = 0; i < 20; ++i) {
                ScreenVertex v[3];
                for (ScreenVertex& p : v) {
                    // Corners may lie up to 5 pixels outside the 48 x 40 target, which brings in
                    // clipped rows.
                    p = V(seq.Next(-5, 53), seq.Next(-5, 45), seq.Next(0, 1), 0xFF000000u);
                    p.r = seq.Next(0, 255); p.g = seq.Next(0, 255); p.b = seq.Next(0, 255); p.a = seq.Next(0, 255);
                    p.fog = seq.Next(0, 255);
                    p.rhw = seq.Next(0.1f, 2.0f);
                    p.u0 = seq.Next(-2, 3);
                    p.v0 = seq.Next(-2, 3);
                }
                r.DrawTriangle(v[0], v[1], v[2]);
            }
        }
        EXPECT_TRUE(out[0] == out[1]) << c.linear << c.key << c.fog << c.textured << c.depth << c.alpha4444;
        // Tells something only in the cases with a depth buffer; in the others it is not attached
        // and both copies keep their first value.
        EXPECT_TRUE(depth[0] == depth[1]);
    }
}

// The fast 5-6-5 spans against the general code where their shortcuts end:
// spans longer than one block, depths too steep for the vector lanes, and
// spans that end at the last pixel of a buffer allocated to the byte.
TEST(RasterFastPath, MatchesTheGeneralCodeOnLongSpansSteepDepthsAndBufferEnds)
{
    std::vector<uint16_t> texels(32 * 32);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint16_t((i * 2654435761u) >> 13);
    // The second row's ninth texel (40 = 32 + 8) becomes the key's black.
    texels[40] = 0;
    TextureView tex;
    tex.pixels = {reinterpret_cast<uint8_t*>(texels.data()), 64, 32, 32, PixelFormat::R5G6B5};
    tex.bColorKey = true;
    // size is how far the corners lie from the triangle's middle, and zSpread the range of their
    // depths. blend is 0 for none, 1 for source alpha over the destination and 2 for adding.
    struct Case { int32_t w, h; float size, zSpread; bool linear, key, fog; uint8_t blend; };
    const Case cases[] = {
        {150, 24, 400.0f, 0.3f, false, false, true, 0},  // rows of 150 pixels: three blocks
        {150, 24, 400.0f, 0.3f, true, true, true, 1},
        {23, 11, 6.0f, 1.0f, false, true, false, 0},     // depth across the whole range in a few pixels
        {9, 5, 30.0f, 0.8f, true, false, true, 2},       // every span reaches the buffer's end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " size " << c.size);
        std::vector<uint16_t> out[2], depth[2];
        for (int pass = 0; pass < 2; ++pass) {
            // Exactly w * h pixels with no padding: 9 x 5 takes 90 bytes. Code that handles
            // several pixels at once must not touch what lies behind the end of the last row.
            out[pass].assign(size_t(c.w) * size_t(c.h), 0x4321);
            depth[pass].assign(size_t(c.w) * size_t(c.h), 0xE000);
            PixelBuffer target{reinterpret_cast<uint8_t*>(out[pass].data()), c.w * 2, c.w, c.h, PixelFormat::R5G6B5};
            PixelBuffer zb{reinterpret_cast<uint8_t*>(depth[pass].data()), c.w * 2, c.w, c.h, PixelFormat::Depth16};
            Rasterizer r;
            r.SetTarget(target, &zb);
            RasterState s;
            s.bForceGeneric = pass == 1;
            s.bLinearMag = c.linear;
            s.bColorKey = c.key;
            s.bFog = c.fog;
            s.dwFogColor = 0x80203040u;
            s.nZBias = 3;
            s.bAlphaBlend = c.blend != 0;
            s.srcBlend = c.blend == 1 ? uint8_t(BlendSrcAlpha) : uint8_t(BlendOne);
            s.destBlend = c.blend == 1 ? uint8_t(BlendInvSrcAlpha) : (c.blend == 2 ? uint8_t(BlendOne) : uint8_t(BlendZero));
            s.pTexture[0] = &tex;
            r.SetState(s);
            TestSequence seq{7};
            for (int i = 0; i < 40; ++i) {
                ScreenVertex v[3];
                // z0 leaves room for the spread, so z0 plus any part of it stays within 0 to 1.
                // With a spread of 1 z0 is 0 and a small triangle may cross the whole depth range.
                const float cx = seq.Next(0, float(c.w)), cy = seq.Next(0, float(c.h)), z0 = seq.Next(0, 1 - c.zSpread);
                for (ScreenVertex& p : v) {
                    p = V(cx + seq.Next(-c.size, c.size), cy + seq.Next(-c.size, c.size), z0 + seq.Next(0, c.zSpread));
                    p.r = seq.Next(0, 255); p.g = seq.Next(0, 255); p.b = seq.Next(0, 255); p.a = seq.Next(0, 255);
                    p.fog = seq.Next(0, 255);
                    p.rhw = seq.Next(0.2f, 2.0f);
                    p.u0 = seq.Next(-4, 4);
                    p.v0 = seq.Next(-4, 4);
                }
                r.DrawTriangle(v[0], v[1], v[2]);
            }
        }
        EXPECT_TRUE(out[0] == out[1]);
        EXPECT_TRUE(depth[0] == depth[1]);
    }
}

// Point-sampled 5-6-5 texels that decal, or modulate a colour that is white at every pixel,
// are copied as they are (the menus' unlit backdrops): against the general code, with the
// colours that are white only just, or not everywhere, beside them; on a small texture and on
// one whose texel indices need 32 bits, with perspective and without (the backdrop's w is
// the same at every vertex).
TEST(RasterFastPath, CopiedTexelsMatchTheGeneralCode)
{
    // The large texture has 256 * 512 = 131072 texels, so its last index, 131071, does not fit in
    // 16 bits; the small one's 128 do.
    std::vector<uint16_t> small(16 * 8), large(256 * 512);
    for (size_t i = 0; i < small.size(); ++i) small[i] = uint16_t((i * 2654435761u) >> 16);
    for (size_t i = 0; i < large.size(); ++i) large[i] = uint16_t((i * 2246822519u) >> 15);
    small[5] = 0;
    large[300] = 0;
    TextureView smallTex, largeTex;
    smallTex.pixels = {reinterpret_cast<uint8_t*>(small.data()), 32, 16, 8, PixelFormat::R5G6B5};
    largeTex.pixels = {reinterpret_cast<uint8_t*>(large.data()), 512, 256, 512, PixelFormat::R5G6B5};
    smallTex.bColorKey = largeTex.bColorKey = true;
    // The vertices' colours: white, brighter than white, white but for one vertex, a flat
    // near-white, grey; flat shading takes the first vertex's colour alone.
    enum Colour { White, OverWhite, OneGrey, NearWhite, Grey };
    struct Case { uint8_t blend; Colour colour; bool flat, key, depth, large, perspective; };
    // In the flat OneGrey case the grey corner is the second one, so the colour is white all over
    // and the texels may still be copied. The same corners without flat shading must not take that
    // way.
    const Case cases[] = {
        {TexModulate, White, false, false, true, true, false},   // the backdrop
        {TexModulate, White, false, true, true, false, true},
        {TexModulate, White, false, false, false, true, true},
        {TexModulate, OverWhite, false, true, true, true, false},
        {TexModulate, OneGrey, false, false, true, true, false},
        {TexModulate, OneGrey, true, false, true, false, false},  // flat: the first vertex is white
        {TexModulate, NearWhite, false, false, true, true, true},
        {TexModulate, Grey, false, true, true, true, true},
        {TexModulateAlpha, White, false, false, true, false, true},
        {TexDecal, Grey, false, true, true, true, false},
        {TexDecalAlpha, OneGrey, false, false, false, false, true},
        {TexCopy, Grey, false, false, true, true, true},
        {TexAdd, White, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "blend " << int(c.blend) << " colour " << int(c.colour) << " flat " << c.flat
                                          << " key " << c.key << " depth " << c.depth << " large " << c.large
                                          << " perspective " << c.perspective);
        constexpr int32_t kW = 120, kH = 72;
        std::vector<uint16_t> out[2], depth[2];
        for (int pass = 0; pass < 2; ++pass) {
            out[pass].assign(size_t(kW) * kH, 0x1234);
            depth[pass].assign(size_t(kW) * kH, 0xC000);
            PixelBuffer target{reinterpret_cast<uint8_t*>(out[pass].data()), kW * 2, kW, kH, PixelFormat::R5G6B5};
            PixelBuffer zb{reinterpret_cast<uint8_t*>(depth[pass].data()), kW * 2, kW, kH, PixelFormat::Depth16};
            Rasterizer r;
            r.SetTarget(target, c.depth ? &zb : nullptr);
            RasterState s;
            s.bForceGeneric = pass == 1;
            s.bColorKey = c.key;
            s.bFlat = c.flat;
            s.nZBias = 2;
            s.texBlend = c.blend;
            s.pTexture[0] = c.large ? &largeTex : &smallTex;
            r.SetState(s);
            TestSequence seq{31};
            for (int i = 0; i < 30; ++i) {
                ScreenVertex v[3];
                // Shared by the three corners: rhw where the case has no perspective, z for every
                // other triangle.
                const float rhw = seq.Next(0.2f, 2.0f), z = seq.Next(0, 1);
                for (int k = 0; k < 3; ++k) {
                    ScreenVertex& p = v[k];
                    // Large triangles (a backdrop's halves) and small ones; every other one
                    // faces the viewer (one depth all over).
                    const float size = i < 10 ? 160.0f : 12.0f;
                    // size widens x alone, by up to half of itself to either side; y is anywhere
                    // from 10 rows above the picture to 10 below it.
                    p = V(seq.Next(-10, kW + 10) + seq.Next(-size, size) * 0.5f, seq.Next(-10, kH + 10),
                          i % 2 ? z : seq.Next(0, 1));
                    // 300 has to be clamped to 255 and then counts as white, while 250 is close to
                    // white but must not be taken for it. The random greys end at 254, so none of
                    // them is white by chance.
                    const float value = c.colour == OverWhite ? 300.0f
                                        : c.colour == NearWhite ? 250.0f
                                        : c.colour == Grey || (c.colour == OneGrey && k == 1) ? seq.Next(0, 254)
                                                                                                : 255.0f;
                    p.r = p.g = p.b = value;
                    // The choice depends on the case and not on the pass, so both passes take the
                    // same number of values from the sequence.
                    p.rhw = c.perspective ? seq.Next(0.2f, 2.0f) : rhw;
                    p.u0 = seq.Next(-2, 3);
                    p.v0 = seq.Next(-2, 3);
                }
                r.DrawTriangle(v[0], v[1], v[2]);
            }
        }
        EXPECT_TRUE(out[0] == out[1]);
        EXPECT_TRUE(depth[0] == depth[1]);
    }
}

// The water's state (a 4-4-4-4 texture, its alpha over what lies beneath, fogged, depth tested
// and not written) is drawn by the specialised code, and the counts by state say so.
TEST(RasterFastPath, TheWatersStateIsDrawnBySpecialisedCode)
{
    uint16_t texels[8 * 8];
    // The top bit is set in each texel, so its alpha is at least 8 of 15 and no part of the
    // triangle is fully transparent.
    for (int i = 0; i < 8 * 8; ++i) texels[i] = uint16_t(0x8000 | (i * 977));
    TextureView tex;
    tex.pixels = {reinterpret_cast<uint8_t*>(texels), 16, 8, 8, PixelFormat::A4R4G4B4};
    // Both rounds of the loop draw into these buffers. Depth is not written, so the second round
    // meets the same depths as the first, and the colours are not looked at.
    std::vector<uint16_t> out(32 * 32, 0), depth(32 * 32, 0xFFFF);
    PixelBuffer target{reinterpret_cast<uint8_t*>(out.data()), 64, 32, 32, PixelFormat::R5G6B5};
    PixelBuffer zb{reinterpret_cast<uint8_t*>(depth.data()), 64, 32, 32, PixelFormat::Depth16};
    for (const bool bLinear : {false, true}) {
        Rasterizer r;
        r.SetTarget(target, &zb);
        RasterState s;
        s.pTexture[0] = &tex;
        s.texBlend = TexModulateAlpha;
        s.bAlphaBlend = true;
        s.srcBlend = BlendSrcAlpha;
        s.destBlend = BlendInvSrcAlpha;
        s.bFog = true;
        s.bZWrite = false;
        s.bLinearMag = bLinear;
        r.SetState(s);
        // Counting is on for this one triangle. Both rounds expect a single entry, so the test
        // relies on counting starting afresh each time it is turned on.
        CountRasterStates(true);
        r.DrawTriangle(V(0, 0, 0.5f, 0xFFFFFFFFu), V(32, 0, 0.5f, 0xFFFFFFFFu), V(0, 32, 0.5f, 0xFFFFFFFFu));
        CountRasterStates(false);
        const std::vector<RasterStateCount> counts = RasterStateCounts();
        ASSERT_EQ(counts.size(), 1u);
        EXPECT_EQ(counts[0].bGeneral, bLinear) << counts[0].strState; // filtered 4-4-4-4 texels: the general code
        EXPECT_EQ(counts[0].nPixels, 496u) << counts[0].strState; // 31 rows of 31 .. 1 pixels
        // The text is compared in full, so a change to the wording or order of a state's
        // description has to be made here too. The only difference between the rounds is the word
        // for filtering.
        EXPECT_EQ(counts[0].strState, std::string("target 565 z lessequal nowrite tex 4444") + (bLinear ? " linear" : "") +
                                          " modulatealpha blend 5/6 fog");
    }
}

// Both factors the inverse source alpha (the vapour trails: the alpha 4-4-4-4 smoke texture
// modulated by the vertices' alpha, depth tested and not written) take specialised rows:
// against the general code bit for bit, with the trails' own state and its neighbours (fog,
// depth written, no depth, a 5-6-5 texture filtered or keyed, none, modulate taking the
// texture's alpha), on triangles of a pixel or two as the trails' segments are and on large
// ones, in both builds of the rows, and counted as the specialised code.
TEST(RasterFastPath, InverseSourceAlphaBothWaysMatchesTheGeneralCode)
{
    uint16_t texels565[16 * 8];
    for (int i = 0; i < 16 * 8; ++i) texels565[i] = uint16_t((i * 2654435761u) >> 16);
    texels565[5] = 0x0000;
    uint16_t texels4444[16 * 8];
    for (int i = 0; i < 16 * 8; ++i) texels4444[i] = uint16_t((i * 40503u) ^ (i << 12));
    texels4444[9] = 0x0000;  // alpha 0
    // The two ends of the alpha range. The result is (source + destination) * (1 - alpha): at
    // alpha 0 the two simply add and may need clamping, 200 + 100 giving 255, and at alpha 255
    // both vanish and the pixel turns black.
    texels4444[10] = 0xF000; // alpha 255
    TextureView tex565, tex4444;
    tex565.pixels = {reinterpret_cast<uint8_t*>(texels565), 32, 16, 8, PixelFormat::R5G6B5};
    tex565.bColorKey = true;
    tex4444.pixels = {reinterpret_cast<uint8_t*>(texels4444), 32, 16, 8, PixelFormat::A4R4G4B4};
    enum Tex { None, Smoke, Plain, PlainLinear, PlainKeyed };
    // tex names a texture together with how it is read: the three Plain kinds share the 5-6-5
    // texels and differ in the filter and key switches set from them below.
    struct Case { const char* what; Tex tex; uint8_t texBlend; bool fog, depth, zWrite; };
    const Case cases[] = {
        {"the trails", Smoke, TexModulateAlpha, false, true, false},
        {"fogged", Smoke, TexModulateAlpha, true, true, false},
        {"depth written", Smoke, TexModulateAlpha, false, true, true},
        {"no depth", Smoke, TexModulateAlpha, true, false, false},
        {"modulate", Smoke, TexModulate, false, true, false},
        {"5-6-5", Plain, TexModulateAlpha, false, true, false},
        {"5-6-5 filtered", PlainLinear, TexModulate, true, true, false},
        {"5-6-5 keyed", PlainKeyed, TexDecal, false, true, true},
        {"untextured", None, TexModulateAlpha, true, true, false},
    };
    for (const Case& c : cases) {
        // Each case is drawn eight times: for both values of bPlainSimd, for tiny and for large
        // triangles, and in each of these by the specialised and by the general code.
        for (const bool bPlainSimd : {false, true}) {
            for (const float size : {1.5f, 40.0f}) {
                SCOPED_TRACE(::testing::Message() << c.what << (bPlainSimd ? ", plain" : "") << ", size " << size);
                constexpr int32_t kW = 64, kH = 48;
                std::vector<uint16_t> out[2], depth[2];
                uint64_t nPixels[2] = {0, 0};
                for (int pass = 0; pass < 2; ++pass) {
                    out[pass].resize(size_t(kW) * kH);
                    // A destination that changes from pixel to pixel, so a blend that reads the
                    // wrong neighbour shows up. Over one flat colour it would not.
                    for (size_t i = 0; i < out[pass].size(); ++i) out[pass][i] = uint16_t(i * 977u);
                    depth[pass].assign(size_t(kW) * kH, 0xC000);
                    PixelBuffer target{reinterpret_cast<uint8_t*>(out[pass].data()), kW * 2, kW, kH, PixelFormat::R5G6B5};
                    PixelBuffer zb{reinterpret_cast<uint8_t*>(depth[pass].data()), kW * 2, kW, kH, PixelFormat::Depth16};
                    Rasterizer r;
                    r.SetTarget(target, c.depth ? &zb : nullptr);
                    RasterState s;
                    s.bForceGeneric = pass == 1;
                    s.bPlainSimd = bPlainSimd;
                    s.bAlphaBlend = true;
                    s.srcBlend = BlendInvSrcAlpha;
                    s.destBlend = BlendInvSrcAlpha;
                    s.texBlend = c.texBlend;
                    s.pTexture[0] = c.tex == None ? nullptr : c.tex == Smoke ? &tex4444 : &tex565;
                    s.bLinearMag = c.tex == PlainLinear;
                    s.bColorKey = c.tex == PlainKeyed;
                    s.bFog = c.fog;
                    s.dwFogColor = 0x80406080u;
                    s.bZWrite = c.zWrite;
                    s.nZBias = 1;
                    r.SetState(s);
                    // Turned on for each pass and read before the next one starts, so the counts
                    // belong to that pass alone.
                    CountRasterStates(true);
                    TestSequence seq{17};
                    for (int i = 0; i < 60; ++i) {
                        ScreenVertex v[3];
                        const float cx = seq.Next(-4, kW + 4), cy = seq.Next(-4, kH + 4);
                        for (ScreenVertex& p : v) {
                            p = V(cx + seq.Next(-size, size), cy + seq.Next(-size, size), seq.Next(0, 1));
                            // Red may exceed 255, so the clamping of vertex colours is compared
                            // too.
                            p.r = seq.Next(0, 300); p.g = seq.Next(0, 255); p.b = seq.Next(0, 255);
                            // Mostly the trails' alpha 0, else any.
                            p.a = i % 3 ? 0.0f : seq.Next(0, 255);
                            p.fog = seq.Next(0, 255);
                            p.rhw = seq.Next(0.1f, 2.0f);
                            p.u0 = seq.Next(-2, 3);
                            p.v0 = seq.Next(-2, 3);
                        }
                        r.DrawTriangle(v[0], v[1], v[2]);
                    }
                    CountRasterStates(false);
                    for (const RasterStateCount& count : RasterStateCounts()) {
                        nPixels[pass] += count.nPixels;
                        // Equal pictures alone would not show that the specialised rows were used,
                        // as a fall back to the general code would also match. The general pass is
                        // exempt, since it is forced there.
                        if (pass == 0) {
                            EXPECT_FALSE(count.bGeneral) << count.strState;
                        }
                    }
                }
                // Guards against two empty pictures agreeing with each other.
                EXPECT_GT(nPixels[0], 0u);
                EXPECT_EQ(nPixels[0], nPixels[1]);
                EXPECT_TRUE(out[0] == out[1]);
                EXPECT_TRUE(depth[0] == depth[1]);
            }
        }
    }
}

// The sprite batches' states: a point-sampled 4-4-4-4 texture, modulate-alpha, source alpha
// over the destination, fogged, depth tested and not written (and written), on quads of
// two triangles as the batches draw them: facing the viewer (one 1/w over the quad) or
// not, white and opaque as the batches' vertices are or of any colour, with groups of
// pixels that all have alpha 0 (the texture's or the vertices') and groups without fog, at
// 1, 2, 3 and 8 threads. The specialised rows give the general
// code's pixels, depths and counts.
TEST(RasterFastPath, TheSpriteBatchesStatesMatchTheGeneralCode)
{
    uint16_t texels[32 * 16];
    for (int i = 0; i < 32 * 16; ++i) texels[i] = uint16_t((i * 40503u) ^ (i << 11));
    // Clears the alpha bits and keeps the colours of the first four of 16 rows, so whole groups of
    // neighbouring pixels have alpha 0 while their colour is not black.
    for (int i = 0; i < 32 * 4; ++i) texels[i] &= 0x0FFF; // the top quarter transparent
    TextureView tex;
    tex.pixels = {reinterpret_cast<uint8_t*>(texels), 64, 32, 16, PixelFormat::A4R4G4B4};
    // fogLo and fogHi bound the corners' fog values, where 255 means no fog. bFacing gives the
    // four corners one 1/w, bClearAlpha sets the alpha of every other quad to 0, and bWhite
    // replaces the random colours.
    struct Case { const char* what; bool bFacing, bZWrite, bClearAlpha, bWhite; float fogLo, fogHi; };
    const Case cases[] = {
        {"facing the viewer", true, false, false, false, 0, 255},
        {"not facing", false, false, false, false, 0, 255},
        {"no fog", true, false, false, false, 255, 255},
        {"white, opaque, no fog", true, false, false, true, 255, 255},
        {"white, opaque, fogged", false, false, false, true, 100, 255},
        {"vertices of alpha 0", true, false, true, false, 0, 255},
        {"depth written", true, true, false, false, 200, 255},
        {"depth written, alpha 0", false, true, true, false, 255, 255},
    };
    for (const Case& c : cases) {
        // Both passes use the same number of threads, so a difference points to the rows and not
        // to the splitting into bands.
        for (const int nThreads : {1, 2, 3, 8}) {
            SCOPED_TRACE(::testing::Message() << c.what << ", " << nThreads << " threads");
            constexpr int32_t kW = 150, kH = 97;
            std::vector<uint16_t> out[2], depth[2];
            uint64_t nPixels[2] = {0, 0}, nWritten[2] = {0, 0};
            for (int pass = 0; pass < 2; ++pass) {
                out[pass].resize(size_t(kW) * kH);
                for (size_t i = 0; i < out[pass].size(); ++i) out[pass][i] = uint16_t(i * 977u);
                depth[pass].resize(size_t(kW) * kH);
                // Depths from 0x9000 to 0xEFFF that step by 131 from pixel to pixel. The quads lie
                // between about 19660 and 45875, so their nearer parts pass everywhere and the
                // parts beyond 36864 pass at some pixels and fail at others, which mixes both
                // within one group.
                for (size_t i = 0; i < depth[pass].size(); ++i) depth[pass][i] = uint16_t(0x9000 + (i * 131u) % 0x6000);
                PixelBuffer target{reinterpret_cast<uint8_t*>(out[pass].data()), kW * 2, kW, kH, PixelFormat::R5G6B5};
                PixelBuffer zb{reinterpret_cast<uint8_t*>(depth[pass].data()), kW * 2, kW, kH, PixelFormat::Depth16};
                Rasterizer r;
                r.SetThreads(nThreads);
                r.SetTarget(target, &zb);
                RasterState s;
                s.bForceGeneric = pass == 1;
                s.bAlphaBlend = true;
                s.srcBlend = BlendSrcAlpha;
                s.destBlend = BlendInvSrcAlpha;
                s.texBlend = TexModulateAlpha;
                s.pTexture[0] = &tex;
                s.bFog = true;
                s.dwFogColor = 0x00241313u;
                s.bZWrite = c.bZWrite;
                r.SetState(s);
                CountRasterStates(true);
                TestSequence seq{29};
                for (int i = 0; i < 40; ++i) {
                    const float cx = seq.Next(-10, kW + 10), cy = seq.Next(-10, kH + 10);
                    // Every fourth quad is 90 pixels wide and gives long rows; the others are from
                    // 4 to 40 pixels wide.
                    const float half = i % 4 == 0 ? 45.0f : seq.Next(2, 20);
                    const float x[4] = {cx - half, cx + half, cx + half, cx - half};
                    const float y[4] = {cy - half, cy - half, cy + half, cy + half};
                    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                    const float rhw = seq.Next(0.2f, 2.0f);
                    ScreenVertex q[4];
                    for (int k = 0; k < 4; ++k) {
                        // The corners have depths of their own, so the two triangles of a quad
                        // usually lie in different planes that meet at the diagonal.
                        q[k] = V(x[k], y[k], seq.Next(0.3f, 0.7f));
                        q[k].rhw = c.bFacing ? rhw : seq.Next(0.2f, 2.0f);
                        // Every fifth white quad brighter than white (255 once clamped) at
                        // three corners and grey at the fourth.
                        const float white = i % 5 ? 255.0f : k == 2 ? 160.0f : 320.0f;
                        q[k].r = c.bWhite ? white : seq.Next(0, 255);
                        q[k].g = c.bWhite ? white : seq.Next(0, 255);
                        q[k].b = c.bWhite ? white : seq.Next(0, 255);
                        // The alpha of 0 goes to the odd quads; the even ones fall through to the
                        // other choices, so clear and visible quads overlap in one picture.
                        q[k].a = c.bClearAlpha && i % 2 ? 0.0f : c.bWhite ? white : seq.Next(0, 255);
                        q[k].fog = seq.Next(c.fogLo, c.fogHi);
                        // Texture coordinates from -0.5 to 1.5 on both axes: the texture repeats,
                        // and its transparent quarter crosses the quad in two bands, each an
                        // eighth of its height.
                        q[k].u0 = uv[k][0] * 2.0f - 0.5f;
                        q[k].v0 = uv[k][1] * 2.0f - 0.5f;
                    }
                    r.DrawTriangle(q[0], q[1], q[2]);
                    r.DrawTriangle(q[0], q[2], q[3]);
                }
                // With several threads triangles may still be held back. They have to be drawn
                // before counting is turned off and before the counts, m_nPixelsWritten and the
                // pictures are read, or the last ones would be missing.
                r.Flush();
                CountRasterStates(false);
                for (const RasterStateCount& count : RasterStateCounts()) {
                    nPixels[pass] += count.nPixels;
                    if (pass == 0) {
                        EXPECT_FALSE(count.bGeneral) << count.strState;
                    }
                }
                // The rasteriser's own total, kept apart from the counts by state, so each of the
                // two is compared between the passes.
                nWritten[pass] = r.m_nPixelsWritten;
            }
            // Enough pixels must get through the depth test in every case for the comparisons
            // after it to mean something.
            EXPECT_GT(nPixels[0], 1000u);
            EXPECT_EQ(nPixels[0], nPixels[1]);
            EXPECT_EQ(nWritten[0], nWritten[1]);
            EXPECT_TRUE(out[0] == out[1]);
            EXPECT_TRUE(depth[0] == depth[1]);
        }
    }
}
