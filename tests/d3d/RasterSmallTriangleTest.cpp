// The specialised 5-6-5 rows (plain SSE2, and AVX2 where the processor has it)
// against the general per-pixel code, over a table of the small triangles a
// landscape and its models are made of: every pixel, depth and count must be
// the same.
#include "SoftRaster.h"
#include "../support/TestSequence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <limits>
#include <vector>

using namespace kvd3d;

namespace {

constexpr int32_t kTargetW = 48, kTargetH = 32;

struct Shape {
    const char* name;
    float p[3][2]; // vertex offsets from the cell origin, in pixels
    bool bEmpty = false; // draws nothing anywhere
};

// Shapes chosen where the fast rows change how they work: one group of eight
// or fewer pixels, nine (a second group of one), sixteen and seventeen, rows
// of one pixel, sub-pixel slivers, and the both-halves split at the middle vertex.
const Shape kShapes[] = {
    {"landscape tile half", {{0.2f, 0.1f}, {4.3f, 0.4f}, {0.6f, 12.2f}}},
    {"tile other half", {{4.3f, 0.4f}, {4.7f, 12.5f}, {0.6f, 12.2f}}},
    {"sub-pixel", {{0.3f, 0.3f}, {0.9f, 0.4f}, {0.5f, 0.95f}}},
    {"one row", {{0.0f, 0.2f}, {13.0f, 0.6f}, {6.0f, 0.9f}}},
    {"nine wide", {{0.0f, 0.0f}, {9.0f, 0.0f}, {9.0f, 3.0f}}},
    {"eight wide", {{0.5f, 0.0f}, {8.5f, 0.0f}, {0.5f, 4.0f}}},
    {"sixteen and seventeen", {{0.0f, 0.0f}, {17.0f, 0.0f}, {16.0f, 5.0f}}},
    {"tall sliver", {{0.5f, 0.0f}, {1.6f, 14.0f}, {0.4f, 13.0f}}},
    {"middle vertex left", {{5.0f, 0.0f}, {0.2f, 6.3f}, {7.1f, 11.0f}}},
    {"middle vertex right", {{2.0f, 0.0f}, {11.4f, 5.7f}, {3.3f, 10.0f}}},
    {"wide", {{0.0f, 0.0f}, {40.0f, 3.0f}, {22.0f, 9.0f}}},
    // Thinner than the gap between two columns of pixel centres at most of
    // the positions, so that the set-up gives up on them early, but not all.
    {"sliver between centres", {{0.55f, 0.0f}, {1.45f, 0.3f}, {1.0f, 9.0f}}},
    {"hairline", {{2.45f, 0.0f}, {2.6f, 0.0f}, {2.52f, 11.0f}}},
    {"sliver between rows", {{0.0f, 0.55f}, {12.0f, 0.6f}, {5.0f, 1.45f}}},
    {"inside one pixel", {{0.1f, 0.1f}, {0.45f, 0.2f}, {0.3f, 0.4f}}},
    {"huge hairline", {{1.55f, -900000.0f}, {1.6f, -900000.0f}, {1.58f, 900000.0f}}},
    {"huge", {{-900000.0f, 0.3f}, {900000.0f, 2.7f}, {1.0f, 900000.0f}}},
    {"zero area once snapped", {{0.0f, 0.0f}, {5.0f, 5.0f}, {10.01f, 10.0f}}, true},
    // Narrow rows go two to a group: rows of up to four pixels, an odd number
    // of them, and rows of four and five pixels side by side.
    {"narrow rows, even count", {{0.2f, 0.0f}, {3.9f, 0.3f}, {1.7f, 8.0f}}},
    {"narrow rows, odd count", {{0.0f, 0.1f}, {3.5f, 0.2f}, {2.2f, 7.0f}}},
    {"four and five wide", {{0.0f, 0.0f}, {5.0f, 0.0f}, {4.0f, 9.0f}}},
    {"four wide columns", {{0.5f, 0.0f}, {4.5f, 0.0f}, {4.5f, 6.0f}}},
    {"widening from one", {{3.0f, 0.0f}, {0.0f, 11.0f}, {9.0f, 11.0f}}},
    // Tall and one or two columns of centres wide (vapour trail fins seen edge on): rows of
    // one pixel, rows of two, rows with none between them, and the middle vertex's row.
    {"needle, one column", {{0.45f, 0.0f}, {0.62f, 20.0f}, {0.5f, 21.3f}}},
    {"needle, two columns", {{0.2f, 0.0f}, {1.9f, 30.0f}, {1.6f, 30.5f}}},
    {"two columns, rows of two", {{0.4f, 0.0f}, {1.7f, 0.2f}, {1.6f, 12.0f}}},
    {"two columns, middle vertex", {{0.5f, 0.0f}, {1.8f, 6.3f}, {0.7f, 14.0f}}},
    {"two columns on the grid", {{0.5f, 0.5f}, {2.5f, 0.5f}, {0.5f, 9.5f}}},
    {"three columns, tall", {{0.3f, 0.0f}, {2.8f, 25.0f}, {2.6f, 26.0f}}},
    // Tall needles whose rows of pixels lie somewhere along them, or nowhere: leaning across
    // one centre line, lying along one, crossing a centre line at a vertex, and four columns
    // wide (all rows walked).
    {"leaning needle, one column", {{0.2f, 0.0f}, {0.95f, 24.0f}, {0.85f, 24.5f}}},
    {"leaning needle, no pixel", {{0.3f, 0.0f}, {0.75f, 18.0f}, {0.7f, 18.02f}}},
    {"needle along a centre line", {{0.3125f, 0.0f}, {0.3125f, 22.0f}, {0.4f, 22.0f}}},
    {"needle, vertex on a centre line", {{1.5f, 3.5f}, {0.6f, 19.0f}, {2.4f, 19.1f}}},
    {"needle, three columns leaning", {{0.1f, 0.0f}, {3.3f, 28.0f}, {3.2f, 28.3f}}},
    {"needle, four columns", {{0.0f, 0.0f}, {4.2f, 27.0f}, {4.1f, 27.2f}}},
    // Thin diagonal slivers a few columns wide (a trail's fins seen at a slant), most of whose
    // rows hold no pixel: six, nine, sixteen and seventeen columns, one with no pixel at all,
    // edges and the middle vertex on centres, and taller than the target.
    {"diagonal sliver, six columns", {{0.1f, 0.0f}, {6.3f, 14.0f}, {6.45f, 14.4f}}},
    {"diagonal sliver, no pixel", {{0.55f, 0.0f}, {5.55f, 10.0f}, {5.6f, 10.05f}}},
    {"diagonal sliver, nine columns", {{0.2f, 0.3f}, {9.1f, 18.0f}, {9.6f, 18.2f}}},
    {"diagonal sliver, sixteen columns", {{0.6f, 0.0f}, {16.4f, 9.0f}, {16.45f, 9.5f}}},
    {"diagonal sliver, seventeen columns", {{0.4f, 0.0f}, {17.3f, 9.0f}, {17.45f, 9.5f}}},
    {"on the grid, twelve columns", {{0.5f, 0.5f}, {12.5f, 0.5f}, {0.5f, 9.5f}}},
    {"middle vertex on a centre", {{4.5f, 0.5f}, {0.5f, 6.5f}, {9.5f, 12.5f}}},
    {"sliver taller than the kept rows", {{0.3f, -40.0f}, {3.4f, 30.0f}, {3.3f, 31.0f}}},
};

struct StateCase {
    const char* name;
    bool textured, linear, key, fog, depth, zWrite;
    uint8_t texBlend, src, dest;
    float zSpread; // depth difference across the triangle
    bool flat = false;
    bool tex4444 = false; // a 4-4-4-4 texture (point sampled) rather than 5-6-5
    // The texture's layout, which decides how the fast rows find a texel: 0 16 x 16 (indices
    // of 16 bits), 1 512 x 256 (a column and a row of 16 bits each), 2 16 x 16 with rows
    // 32768 texels apart (neither).
    int texLayout = 0;
};

const StateCase kStates[] = {
    {"landscape", true, false, false, true, true, true, TexModulate, 0, 0, 0.01f},
    {"model", true, false, false, false, true, true, TexModulate, 0, 0, 0.2f},
    {"colour key decal", true, false, true, true, true, true, TexDecal, 0, 0, 0.05f},
    {"linear source alpha", true, true, false, true, true, false, TexModulate, BlendSrcAlpha, BlendInvSrcAlpha, 0.1f},
    {"additive", true, false, false, false, false, false, TexModulateAlpha, BlendOne, BlendOne, 0.0f},
    {"untextured fogged", false, false, false, true, true, true, TexModulate, 0, 0, 0.3f},
    {"untextured flat, no fog or depth", false, false, false, false, false, false, TexModulate, 0, 0, 0.0f, true},
    {"untextured, depth not written", false, false, false, true, true, false, TexModulate, 0, 0, 0.3f},
    {"steep depth", true, false, false, false, true, true, TexModulate, 0, 0, 0.4f}, // steep on the small shapes
    {"vapour trail", true, false, false, false, true, false, TexModulateAlpha, BlendInvSrcAlpha, BlendInvSrcAlpha,
     0.1f, false, true},
    {"smoke, fogged", true, false, false, true, true, false, TexModulateAlpha, BlendSrcAlpha, BlendInvSrcAlpha, 0.1f,
     false, true},
    {"modulated by texture alpha, additive", true, false, false, false, true, false, TexModulate, BlendOne, BlendOne,
     0.1f, false, true},
    {"decal alpha over the colour", true, false, false, true, true, true, TexDecalAlpha, 0, 0, 0.1f, false, true},
    {"texels copied", true, false, true, false, true, true, TexDecal, 0, 0, 0.2f},
    {"texture added", true, false, false, false, false, false, TexAdd, BlendSrcAlpha, BlendInvSrcAlpha, 0.0f},
    {"landscape, 512 x 256 texture", true, false, false, true, true, true, TexModulate, 0, 0, 0.01f, false, false, 1},
    {"colour key decal, rows far apart", true, false, true, true, true, true, TexDecal, 0, 0, 0.05f, false, false, 2},
    {"smoke, rows far apart", true, false, false, true, true, false, TexModulateAlpha, BlendSrcAlpha,
     BlendInvSrcAlpha, 0.1f, false, true, 2},
};

struct Result {
    std::vector<uint16_t> target, depth;
    uint64_t written = 0;
};

// pass 0: the general code, without the shortcuts for small triangles; 1: the fast rows without AVX2; 2: the fast rows
// as the processor allows; 3: the same held back for four drawing threads.
Result Draw(const StateCase& sc, const Shape& shape, int pass)
{
    const int32_t texW = sc.texLayout == 1 ? 512 : 16, texH = sc.texLayout == 1 ? 256 : 16;
    const int32_t texPitch = sc.texLayout == 2 ? 32768 : texW; // in texels
    std::vector<uint16_t> texels(size_t(texPitch) * (texH - 1) + texW);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint16_t(uint32_t(i % 256 + i / 256) * 2654435761u >> 16);
    texels[5] = texels[77] = 0; // keyed out
    TextureView tex;
    tex.pixels = PixelBuffer{reinterpret_cast<uint8_t*>(texels.data()), texPitch * 2, texW, texH,
                             sc.tex4444 ? PixelFormat::A4R4G4B4 : PixelFormat::R5G6B5};
    tex.bColorKey = true;

    Result res;
    // Exactly sized buffers: spans reaching the last pixel must not read past them.
    res.target.assign(size_t(kTargetW) * kTargetH, 0x5AA5);
    res.depth.assign(size_t(kTargetW) * kTargetH, 0xC000);
    PixelBuffer target{reinterpret_cast<uint8_t*>(res.target.data()), kTargetW * 2, kTargetW, kTargetH, PixelFormat::R5G6B5};
    PixelBuffer zb{reinterpret_cast<uint8_t*>(res.depth.data()), kTargetW * 2, kTargetW, kTargetH, PixelFormat::Depth16};
    Rasterizer r;
    r.SetTarget(target, sc.depth ? &zb : nullptr);
    RasterState s;
    s.bForceGeneric = pass == 0;
    s.bPlainSimd = pass == 1;
    s.bLinearMag = sc.linear;
    s.bColorKey = sc.key;
    s.bFog = sc.fog;
    s.bFlat = sc.flat;
    s.dwFogColor = 0x00507090u;
    s.bZWrite = sc.zWrite;
    s.nZBias = 2;
    s.texBlend = sc.texBlend;
    s.bAlphaBlend = sc.src != 0;
    s.srcBlend = sc.src ? sc.src : uint8_t(BlendOne);
    s.destBlend = sc.dest ? sc.dest : uint8_t(BlendZero);
    s.pTexture[0] = sc.textured ? &tex : nullptr;
    r.SetState(s);
    if (pass == 3) r.SetThreads(4);

    // The shape at a grid of sub-pixel positions, overlapping, and at the
    // target's right and bottom edges.
    int n = 0;
    for (float oy = -2.0f; oy < float(kTargetH); oy += 5.3125f)
        for (float ox = -3.0f; ox < float(kTargetW); ox += 6.1875f, ++n) {
            ScreenVertex v[3];
            for (int i = 0; i < 3; ++i) {
                ScreenVertex& q = v[i];
                q = ScreenVertex{};
                q.x = ox + shape.p[i][0];
                q.y = oy + shape.p[i][1];
                q.z = 0.3f + 0.02f * float(n % 7) + sc.zSpread * float(i) / 3.0f;
                q.rhw = 1.0f / (1.0f + 0.4f * float(i) + 0.05f * float(n % 5));
                q.r = float((n * 37 + i * 90) % 256);
                q.g = float((n * 53 + i * 60) % 256);
                q.b = float((n * 71 + i * 120) % 256);
                q.a = float((n * 29 + i * 80) % 256);
                q.fog = float((n * 13 + i * 100) % 256);
                q.u0 = 0.1f * float(n % 9) + 0.37f * float(i);
                q.v0 = 0.2f * float(n % 4) + 0.61f * float(i == 2);
            }
            r.DrawTriangle(v[0], v[1], v[2]);
        }
    r.Flush();
    res.written = r.m_nPixelsWritten;
    return res;
}

} // namespace

TEST(RasterSmallTriangles, FastRowsMatchTheGeneralCode)
{
    for (const StateCase& sc : kStates)
        for (const Shape& shape : kShapes) {
            const Result ref = Draw(sc, shape, 0);
            if (shape.bEmpty) EXPECT_EQ(ref.written, 0u) << sc.name << " / " << shape.name;
            else ASSERT_GT(ref.written, 0u) << sc.name << " / " << shape.name;
            for (int pass = 1; pass < 4; ++pass) {
                const Result got = Draw(sc, shape, pass);
                EXPECT_TRUE(got.target == ref.target) << sc.name << " / " << shape.name << " pass " << pass;
                EXPECT_TRUE(got.depth == ref.depth) << sc.name << " / " << shape.name << " pass " << pass;
                EXPECT_EQ(got.written, ref.written) << sc.name << " / " << shape.name << " pass " << pass;
            }
        }
}

// Tiny triangles on the 1/16 pixel grid, so that edges and vertices often fall
// exactly on pixel centres, near the clip's corner and inside it: a triangle
// the callers drop unseen must draw nothing in the general code, and where one
// pixel centre at most lies between its vertices, the one-pixel shortcut must
// agree with the general code's edge walk; a triangle the callers find to
// cover one pixel alone draws exactly that pixel, drawn alone or whole.
TEST(RasterSmallTriangles, TrianglesDroppedUnseenDrawNothingAndOnePixelAgrees)
{
    std::vector<uint16_t> pixels(size_t(kTargetW) * kTargetH, 0);
    PixelBuffer target{reinterpret_cast<uint8_t*>(pixels.data()), kTargetW * 2, kTargetW, kTargetH, PixelFormat::R5G6B5};
    RasterState s;
    s.clipLeft = 3;
    s.clipTop = 2;
    s.clipRight = 20;
    s.clipBottom = 15;
    Rasterizer fast, general;
    fast.SetTarget(target, nullptr);
    general.SetTarget(target, nullptr);
    fast.SetState(s);
    s.bForceGeneric = true;
    general.SetState(s);
    Rasterizer::Clip window{};
    ASSERT_TRUE(fast.DropWindow(&window));

    TestSequence seq;
    auto next = [&seq](int n) { return int(seq.Next() % uint32_t(n)); };
    int nDropped = 0, nOnePixel = 0, nFoundOne = 0;
    // Eight triangles in turn, each with what ClassifyFour found of it, for ClassifyEight.
    Rasterizer::SnappedVertex eight[8][3];
    Rasterizer::FourSmall eightFound[8];
    for (int k = 0; k < 40000; ++k) {
        ScreenVertex v[3] = {};
        Rasterizer::SnappedVertex sv[3];
        // Around the clip's top-left corner or inside it, spread over up to three pixels.
        const int bx = k % 2 ? 2 * 16 + next(4 * 16) : 8 * 16 + next(8 * 16);
        const int by = k % 2 ? 1 * 16 + next(4 * 16) : 6 * 16 + next(6 * 16);
        const int spread = 1 + next(48);
        for (int i = 0; i < 3; ++i) {
            v[i].x = float(bx + next(spread)) / 16.0f;
            v[i].y = float(by + next(spread)) / 16.0f;
            v[i].z = 0.5f;
            v[i].rhw = 1.0f;
            v[i].r = v[i].g = v[i].b = 255.0f;
        }
        Rasterizer::SnapVertices(v, 3, sv);
        const Rasterizer::SnappedVertex* const four[4][3] = {{&sv[0], &sv[1], &sv[2]}, {&sv[1], &sv[2], &sv[0]},
                                                             {&sv[2], &sv[0], &sv[1]}, {&sv[0], &sv[1], &sv[2]}};
        const unsigned mask = Rasterizer::NoPixelMask(four, window);
        ASSERT_TRUE(mask == 0 || mask == 15) << "triangle " << k; // the same triangle in every lane
        const bool bDropped = mask != 0;
        const Rasterizer::FourSmall small = Rasterizer::ClassifyFour(four, window);
        ASSERT_EQ(small.noPixel, mask) << "triangle " << k;
        ASSERT_TRUE(small.onePixel == 0 || small.onePixel == 15) << "triangle " << k;
        // The build without AVX2 finds the same.
        const Rasterizer::FourSmall plain = Rasterizer::ClassifyFour(four, window, true);
        ASSERT_EQ(plain.noPixel, small.noPixel) << "triangle " << k;
        ASSERT_EQ(plain.onePixel, small.onePixel) << "triangle " << k;
        for (int lane = 0; lane < 4 && small.onePixel; ++lane)
            ASSERT_TRUE(plain.x[lane] == small.x[lane] && plain.y[lane] == small.y[lane]) << "triangle " << k;
        // Eight different triangles at once find what each alone found, in its own lane.
        for (int i = 0; i < 3; ++i) eight[k % 8][i] = sv[i];
        eightFound[k % 8] = small;
        if (k % 8 == 7) {
            uint32_t idx[8][3];
            for (uint32_t t = 0; t < 8; ++t)
                for (uint32_t i = 0; i < 3; ++i) idx[t][i] = t * 3 + i;
            for (const bool bPlain : {false, true}) {
                const Rasterizer::EightSmall e = Rasterizer::ClassifyEight(&eight[0][0], idx, window, bPlain);
                for (int t = 0; t < 8; ++t) {
                    ASSERT_EQ(e.noPixel >> t & 1, eightFound[t].noPixel & 1) << "triangle " << k - 7 + t;
                    ASSERT_EQ(e.onePixel >> t & 1, eightFound[t].onePixel & 1) << "triangle " << k - 7 + t;
                    if (e.onePixel >> t & 1) {
                        ASSERT_TRUE(e.x[t] == eightFound[t].x[0] && e.y[t] == eightFound[t].y[0])
                            << "triangle " << k - 7 + t;
                    }
                }
            }
        }
        uint16_t* pOne = nullptr; // the one pixel, cleared before the general code draws
        if (small.onePixel) {
            ASSERT_TRUE(small.x[0] >= s.clipLeft && small.x[0] < s.clipRight && small.y[0] >= s.clipTop &&
                        small.y[0] < s.clipBottom)
                << "triangle " << k;
            pOne = &pixels[size_t(small.y[0] * kTargetW + small.x[0])];
            *pOne = 0;
        }
        const uint64_t nGeneral = general.m_nPixelsWritten, nFast = fast.m_nPixelsWritten;
        general.DrawTriangle(v[0], v[1], v[2]);
        fast.DrawTriangle(v[0], v[1], v[2]);
        const uint64_t drawn = general.m_nPixelsWritten - nGeneral;
        ASSERT_EQ(fast.m_nPixelsWritten - nFast, drawn) << "triangle " << k;
        if (bDropped) {
            ++nDropped;
            ASSERT_EQ(drawn, 0u) << "triangle " << k;
        }
        nOnePixel += drawn == 1;
        if (pOne) {
            // Exactly that pixel, and the shortcut for it draws it alike.
            ++nFoundOne;
            ASSERT_EQ(drawn, 1u) << "triangle " << k;
            ASSERT_EQ(*pOne, 0xFFFF) << "triangle " << k;
            *pOne = 0;
            const ScreenVertex* const pv[3] = {&v[0], &v[1], &v[2]};
            const Rasterizer::SnappedVertex* const ps[3] = {&sv[0], &sv[1], &sv[2]};
            const uint64_t nBefore = fast.m_nPixelsWritten;
            fast.DrawOnePixel(pv, ps, small.x[0], small.y[0]);
            ASSERT_EQ(fast.m_nPixelsWritten - nBefore, 1u) << "triangle " << k;
            ASSERT_EQ(*pOne, 0xFFFF) << "triangle " << k;
        }
    }
    // The table reaches both kinds often.
    EXPECT_GT(nDropped, 5000);
    EXPECT_GT(nOnePixel, 5000);
    EXPECT_GT(nFoundOne, 2000);
}

// A triangle with a vertex that is not finite (its position, or only its depth
// or 1/w) draws nothing: the tests of small triangles never find it to cover
// one pixel, next to a pixel centre or far from any.
TEST(RasterSmallTriangles, VerticesNotFiniteNeverMakeOnePixel)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        int vertex;         // the one spoilt
        float x, y, z, rhw; // its values
    } cases[] = {
        {"x not a number", 0, nan, 0.5f, 0.5f, 1.0f},
        {"y infinite", 1, 0.6f, inf, 0.5f, 1.0f},
        {"beyond the largest coordinate", 2, 2.0e6f, 0.4f, 0.5f, 1.0f},
        {"depth not a number", 0, 0.4f, 0.3f, nan, 1.0f},
        {"1/w infinite", 2, 0.6f, 0.7f, 0.5f, inf},
    };
    const Rasterizer::Clip window{0, 0, kTargetW, kTargetH};
    for (const auto& c : cases) {
        // Around the centre of the first pixel, which the triangle covers
        // when every vertex is finite, and still would with any vertex at
        // the origin.
        ScreenVertex v[3] = {};
        const float p[3][2] = {{0.2f, 0.2f}, {0.9f, 0.3f}, {0.3f, 0.9f}};
        for (int i = 0; i < 3; ++i) {
            v[i].x = p[i][0];
            v[i].y = p[i][1];
            v[i].z = 0.5f;
            v[i].rhw = 1.0f;
        }
        Rasterizer::SnappedVertex sv[3];
        Rasterizer::SnapVertices(v, 3, sv);
        const uint32_t idx[8][3] = {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2},
                                    {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}};
        ASSERT_EQ(Rasterizer::ClassifyEight(sv, idx, window).onePixel, 0xFFu) << "all finite";
        ScreenVertex& w = v[c.vertex];
        w.x = c.x;
        w.y = c.y;
        w.z = c.z;
        w.rhw = c.rhw;
        Rasterizer::SnapVertices(v, 3, sv);
        EXPECT_EQ(sv[c.vertex].ok, 0) << c.name;
        for (const bool bPlain : {false, true})
            EXPECT_EQ(Rasterizer::ClassifyEight(sv, idx, window, bPlain).onePixel, 0u) << c.name;
    }
}

// Slivers and small triangles of up to twenty columns and seventy rows on the 1/16 pixel grid,
// so that their edges and vertices often lie exactly on pixel centres, drawn by the fast rows
// (with AVX2 and without) and by the general code, through a clip that cuts some of them: after
// each triangle the pictures and the counts must be the same. Untextured and as a vapour trail
// is drawn (textured, blended, its depth tested but not written).
TEST(RasterSmallTriangles, SliversOnTheGridMatchTheGeneralCodeTriangleByTriangle)
{
    static uint16_t texels[16 * 16];
    for (int i = 0; i < 16 * 16; ++i) texels[i] = uint16_t(i * 2654435761u >> 16);
    TextureView tex;
    tex.pixels = PixelBuffer{reinterpret_cast<uint8_t*>(texels), 32, 16, 16, PixelFormat::A4R4G4B4};
    for (const bool bTrail : {false, true}) {
        std::vector<uint16_t> colour[3], depth[3];
        Rasterizer r[3]; // general, fast without AVX2, fast
        for (int p = 0; p < 3; ++p) {
            colour[p].assign(size_t(kTargetW) * kTargetH, 0x1234);
            depth[p].assign(size_t(kTargetW) * kTargetH, 0xC000);
            const PixelBuffer target{reinterpret_cast<uint8_t*>(colour[p].data()), kTargetW * 2, kTargetW, kTargetH,
                                     PixelFormat::R5G6B5};
            const PixelBuffer zb{reinterpret_cast<uint8_t*>(depth[p].data()), kTargetW * 2, kTargetW, kTargetH,
                                 PixelFormat::Depth16};
            r[p].SetTarget(target, bTrail ? &zb : nullptr);
            RasterState s;
            s.bForceGeneric = p == 0;
            s.bPlainSimd = p == 1;
            s.clipLeft = 2;
            s.clipTop = 1;
            s.clipRight = 45;
            s.clipBottom = 30;
            if (bTrail) {
                s.bZWrite = false;
                s.texBlend = TexModulateAlpha;
                s.bAlphaBlend = true;
                s.srcBlend = BlendInvSrcAlpha;
                s.destBlend = BlendInvSrcAlpha;
                s.pTexture[0] = &tex;
            }
            r[p].SetState(s);
        }
        TestSequence seq;
        auto next = [&seq](int n) { return int(seq.Next() % uint32_t(n)); };
        for (int k = 0; k < 6000; ++k) {
            ScreenVertex v[3] = {};
            const int w = 1 + next(20 * 16), h = 1 + next(70 * 16);
            const int bx = next(kTargetW * 16) - w / 2, by = next(kTargetH * 16) - h / 2;
            // Mostly thin: two vertices near each other, the third across the box.
            const int thin = k % 3 ? 1 + next(24) : w;
            const int ex[3] = {0, w, w - next(thin)}, ey[3] = {next(16), h, h - next(thin)};
            for (int i = 0; i < 3; ++i) {
                v[i].x = float(bx + ex[i]) / 16.0f;
                v[i].y = float(by + ey[i]) / 16.0f;
                v[i].z = 0.3f + 0.1f * float(i);
                v[i].rhw = 1.0f / (1.0f + 0.3f * float(i));
                v[i].r = float((k * 37 + i * 90) % 256);
                v[i].g = float((k * 53 + i * 60) % 256);
                v[i].b = float((k * 71 + i * 120) % 256);
                v[i].u0 = 0.13f * float(k % 7) + 0.4f * float(i);
                v[i].v0 = 0.7f * float(i == 2);
            }
            if (k % 2) std::swap(v[1], v[2]); // both windings
            for (int p = 0; p < 3; ++p) r[p].DrawTriangle(v[0], v[1], v[2]);
            for (int p = 1; p < 3; ++p) {
                ASSERT_TRUE(colour[p] == colour[0]) << (bTrail ? "trail" : "plain") << " triangle " << k << " pass " << p;
                ASSERT_TRUE(depth[p] == depth[0]) << (bTrail ? "trail" : "plain") << " triangle " << k << " pass " << p;
                ASSERT_EQ(r[p].m_nPixelsWritten, r[0].m_nPixelsWritten)
                    << (bTrail ? "trail" : "plain") << " triangle " << k << " pass " << p;
            }
        }
        EXPECT_GT(r[0].m_nPixelsWritten, 10000u);
    }
}
