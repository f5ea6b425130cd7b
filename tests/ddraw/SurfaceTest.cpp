/*
 * Checks surfaces, palettes, clippers and the conversion to 32 bits by writing known raw pixels,
 * running one operation and reading raw pixels or error codes back. The format tests run once for
 * each entry of AllFormats, while the others use the format that shows their case best. Most tests
 * go through the fixture: Plain makes a surface, Fill and SetPixelRaw set it up, and Pixel reads
 * it. Surfaces made directly with CreateSurface are added to m_surfaces, while other interfaces
 * are released by the test that got them. The Presentation tests need no surface and call
 * KvConvertTo32 on plain memory.
 */
#include "DDrawTestSupport.h"

#include <cstring>
#include <iterator>

namespace {

// One pixel format with what the tests need to know about it. bits is the size of a pixel in
// memory, from which the smallest pitch is worked out.
struct FormatCase {
    const char* name;
    DDPIXELFORMAT format;
    DWORD bits;
    // Neither value is 0, so both can be told from a destination that was never written.
    DWORD a, b;   // two distinct pixel values of the format
};

// Found by googletest through the argument's namespace, so it has to stay beside FormatCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
std::vector<FormatCase> AllFormats()
{
    return {
        {"pal4", KvPixelFormatPalette4(), 4, 0x3, 0xC},
        {"pal8", KvPixelFormatPalette8(), 8, 0x12, 0xE7},
        {"x555", KvPixelFormat555(), 16, 0x7C00, 0x03FF},
        {"a1555", KvPixelFormat1555(), 16, 0x801F, 0x7FE0},
        {"r565", KvPixelFormat565(), 16, 0xF81F, 0x07E0},
        {"a4444", KvPixelFormat4444(), 16, 0xF0F0, 0x0F0F},
        {"rgb888", KvPixelFormat888(), 24, 0x123456, 0xABCDEF},
        {"argb8888", KvPixelFormat8888(), 32, 0x80123456, 0x7FABCDEF},
    };
}

class SurfaceFormatTest : public DDrawTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(SurfaceFormatTest, LockReportsPitchAndFormat)
{
    const FormatCase& c = GetParam();
    IDirectDrawSurface* s = Plain(13, 7, c.format);
    ASSERT_NE(s, nullptr);
    DDSURFACEDESC2 d = {};
    d.dwSize = sizeof d;
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_NOSYSLOCK, nullptr), DD_OK);
    EXPECT_EQ(d.dwWidth, 13u);
    EXPECT_EQ(d.dwHeight, 7u);
    // The bits are rounded up to whole bytes. With 4 bits, 13 pixels are 52 bits or 7 bytes, and
    // the next check makes the pitch at least 8. With 24 bits they are 39 bytes, so at least 40.
    EXPECT_GE(d.lPitch, LONG((13 * c.bits + 7) / 8));
    EXPECT_EQ(d.lPitch % 4, 0);
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, c.bits);
    EXPECT_EQ(d.ddpfPixelFormat.dwRBitMask, c.format.dwRBitMask);
    EXPECT_EQ(d.ddpfPixelFormat.dwGBitMask, c.format.dwGBitMask);
    EXPECT_EQ(d.ddpfPixelFormat.dwFlags, c.format.dwFlags);
    EXPECT_TRUE(d.dwFlags & DDSD_LPSURFACE);
    ASSERT_NE(d.lpSurface, nullptr);
    // A new surface starts with every pixel 0.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) ASSERT_EQ(Pixel(s, x, y), 0u);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    // One lock allows one unlock; the second is an error.
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);

    DDPIXELFORMAT pf = {};
    EXPECT_EQ(s->GetPixelFormat(&pf), DD_OK);
    EXPECT_EQ(pf.dwRGBAlphaBitMask, c.format.dwRGBAlphaBitMask);
}

TEST_P(SurfaceFormatTest, FillCopyStretchAndKey)
{
    const FormatCase& c = GetParam();
    IDirectDrawSurface* src = Plain(4, 4, c.format);
    IDirectDrawSurface* dst = Plain(8, 8, c.format);
    ASSERT_TRUE(src && dst);

    // Fill: only the rectangle, with the raw value.
    RECT r = {1, 1, 3, 3};
    ASSERT_EQ(Fill(src, nullptr, c.a), DD_OK);
    // Leaves a border of a around a 2 x 2 centre of b, so the checks below can tell a shifted copy
    // from a right one.
    ASSERT_EQ(Fill(src, &r, c.b), DD_OK);
    EXPECT_EQ(Pixel(src, 0, 0), c.a);
    EXPECT_EQ(Pixel(src, 1, 1), c.b);
    EXPECT_EQ(Pixel(src, 2, 2), c.b);
    EXPECT_EQ(Pixel(src, 3, 3), c.a);

    // Copy to (4,4): same size, no stretch.
    RECT to = {4, 4, 8, 8};
    ASSERT_EQ(dst->Blt(&to, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixel(dst, 4, 4), c.a);
    // Destination (5, 5) is source (1, 1), the first pixel of b. (3, 3) lies just outside the
    // rectangle and must keep its first 0.
    EXPECT_EQ(Pixel(dst, 5, 5), c.b);
    EXPECT_EQ(Pixel(dst, 3, 3), 0u);

    // Stretch 4x4 to 8x8: each source pixel becomes a 2x2 block.
    ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(Pixel(dst, x, y), Pixel(src, x / 2, y / 2)) << x << "," << y;

    // Source key: the key colour leaves the destination as it was.
    ASSERT_EQ(Fill(dst, nullptr, 0), DD_OK);
    DDCOLORKEY key = {c.a, c.a};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    RECT part = {0, 0, 4, 4};
    // The border is a and is skipped, so (0, 0) stays 0, while the centre b arrives at (1, 1).
    ASSERT_EQ(dst->Blt(&part, src, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
    EXPECT_EQ(Pixel(dst, 0, 0), 0u);
    EXPECT_EQ(Pixel(dst, 1, 1), c.b);
    // BltFast with the key does the same.
    ASSERT_EQ(Fill(dst, nullptr, 0), DD_OK);
    ASSERT_EQ(dst->BltFast(4, 0, src, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(Pixel(dst, 4, 0), 0u);
    // BltFast was given (4, 0) as its corner, so source (1, 1) lands at (5, 1).
    EXPECT_EQ(Pixel(dst, 5, 1), c.b);
}

// The last argument names each run after its format instead of its index.
INSTANTIATE_TEST_SUITE_P(AllFormats, SurfaceFormatTest, ::testing::ValuesIn(AllFormats()),
                         [](const auto& info) { return std::string(info.param.name); });

// A keyed 16-bit blit over rows long enough to go many pixels at a time, with a tail: every
// pixel whose value lies in the key's range leaves the destination as it was, every other is
// copied, for ranges at either end of the values and across their middle (where a signed
// comparison would go wrong), and for runs of pixels all keyed or none.
TEST_F(DDrawTest, KeyedBlitOfLongRowsKeepsExactlyTheKeyedPixels)
{
    // lo and hi both belong to the range.
    struct KeyCase {
        const char* name;
        DWORD lo, hi;
    };
    // "across the middle" runs from 0x7FF0 to 0x8010. As signed 16-bit numbers these are 32752 and
    // -32752, a range that would hold nothing.
    const KeyCase keys[] = {
        {"zero", 0x0000, 0x0000},       {"the largest value", 0xFFFF, 0xFFFF}, {"green", 0x07E0, 0x07E0},
        {"a range", 0x0010, 0x0020},    {"across the middle", 0x7FF0, 0x8010}, {"every value", 0x0000, 0xFFFF},
    };
    // 37 leaves a tail of five pixels after groups of eight as well as after groups of sixteen.
    constexpr int kW = 37, kH = 3;
    for (const KeyCase& k : keys) {
        SCOPED_TRACE(k.name);
        IDirectDrawSurface* src = Plain(kW, kH, KvPixelFormat565());
        IDirectDrawSurface* dst = Plain(kW, kH, KvPixelFormat565());
        ASSERT_TRUE(src && dst);
        // Row 0: the values at and around the range's ends; row 1: eight keyed, eight not,
        // then a mix; row 2: a spread of values.
        const DWORD around[] = {k.lo - 1, k.lo, k.lo + 1, k.hi - 1, k.hi, k.hi + 1, 0x0000, 0xFFFF, 0x8000, 0x7FFF};
        // Works out the source pixel from its position, for both the filling and the check. The &
        // 0xFFFF is needed because k.lo - 1 wraps to 0xFFFFFFFF when lo is 0, and k.hi + 1 becomes
        // 0x10000 when hi is 0xFFFF; they end as 0xFFFF and 0.
        auto value = [&](int x, int y) -> DWORD {
            if (y == 0) return around[size_t(x) % std::size(around)] & 0xFFFF;
            // From x = 16 on, odd columns take hi, which is keyed, and even ones lo - 1, which is
            // not, except when the range holds every value.
            if (y == 1) return x < 8 ? k.lo : x < 16 ? (k.hi + 1) & 0xFFFF : (x & 1 ? k.hi : k.lo - 1) & 0xFFFF;
            // Falls on both sides of 0x8000 from the start: x = 0 gives 0x7F00 and x = 1 gives
            // 0x9DEF.
            return DWORD(x * 7919 + 0x7F00) & 0xFFFF;
        };
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                RECT p = {x, y, x + 1, y + 1};
                ASSERT_EQ(Fill(src, &p, value(x, y)), DD_OK);
            }
        ASSERT_EQ(Fill(dst, nullptr, 0x1234), DD_OK);
        DDCOLORKEY key = {k.lo, k.hi};
        // DDCKEY_COLORSPACE makes the high value count. Without it the key would shrink to the low
        // value alone.
        ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT | DDCKEY_COLORSPACE, &key), DD_OK);
        ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const DWORD v = value(x, y);
                // 0x1234 is what dst was filled with, so a keyed pixel must still show it.
                const DWORD want = v >= k.lo && v <= k.hi ? 0x1234 : v;
                ASSERT_EQ(Pixel(dst, x, y), want) << x << "," << y << " source " << std::hex << v;
            }
    }
}

TEST_F(DDrawTest, ColourKeyRoundTrip)
{
    IDirectDrawSurface* s = Plain(2, 2, KvPixelFormat565());
    DDCOLORKEY key = {};
    EXPECT_EQ(s->GetColorKey(DDCKEY_SRCBLT, &key), DDERR_NOCOLORKEY);
    // The high value is given as 0x1234 on purpose: without DDCKEY_COLORSPACE it is ignored and
    // the low value takes its place.
    DDCOLORKEY set = {0x07E0, 0x1234};
    ASSERT_EQ(s->SetColorKey(DDCKEY_SRCBLT, &set), DD_OK);
    ASSERT_EQ(s->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 0x07E0u);
    EXPECT_EQ(key.dwColorSpaceHighValue, 0x07E0u) << "a single key is low = high";
    DDSURFACEDESC d = {};
    d.dwSize = sizeof d;
    ASSERT_EQ(s->GetSurfaceDesc(&d), DD_OK);
    EXPECT_TRUE(d.dwFlags & DDSD_CKSRCBLT);
    EXPECT_EQ(d.ddckCKSrcBlt.dwColorSpaceLowValue, 0x07E0u);
    // A null key removes the one that was set, and asking for it then fails as it did at first.
    ASSERT_EQ(s->SetColorKey(DDCKEY_SRCBLT, nullptr), DD_OK);
    EXPECT_EQ(s->GetColorKey(DDCKEY_SRCBLT, &key), DDERR_NOCOLORKEY);
    // A key range with the colour-space flag.
    DDCOLORKEY range = {0x10, 0x20};
    ASSERT_EQ(s->SetColorKey(DDCKEY_SRCBLT | DDCKEY_COLORSPACE, &range), DD_OK);
    ASSERT_EQ(s->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceHighValue, 0x20u);
}

TEST_F(DDrawTest, BlitConvertsBetweenFormats)
{
    IDirectDrawSurface* from = Plain(2, 1, KvPixelFormat8888());
    IDirectDrawSurface* to = Plain(2, 1, KvPixelFormat565());
    SetPixelRaw(from, 0, 0, 0xFFFF0000);
    SetPixelRaw(from, 1, 0, 0xFF08FC08);
    ASSERT_EQ(to->Blt(nullptr, from, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixel(to, 0, 0), 0xF800u);
    // 0x08 >> 3 is 1 for red and blue, and 0xFC >> 2 is 0x3F for green. The alpha byte has no
    // place in 565 and is dropped.
    EXPECT_EQ(Pixel(to, 1, 0), (1u << 11) | (0x3Fu << 5) | 1u);
}

TEST_F(DDrawTest, FillWithZeroNeedsNoFormat)
{
    // A colour fill of 0 writes 0 whatever the format.
    for (const DDPIXELFORMAT& f : {KvPixelFormat565(), KvPixelFormat888(), KvPixelFormatPalette8()}) {
        IDirectDrawSurface* s = Plain(3, 3, f);
        SetPixelRaw(s, 1, 1, 0x5A5A5A);
        ASSERT_EQ(Fill(s, nullptr, 0), DD_OK);
        EXPECT_EQ(Pixel(s, 1, 1), 0u);
    }
}

TEST_F(DDrawTest, OverlappingBlitWithinOneSurface)
{
    IDirectDrawSurface* s = Plain(6, 1, KvPixelFormatPalette8());
    for (int x = 0; x < 6; ++x) SetPixelRaw(s, x, 0, DWORD(x + 1));
    RECT from = {0, 0, 4, 1}, to = {2, 0, 6, 1};
    // A plain copy from left to right would overwrite x = 2 and 3 before reading them and end in
    // 1, 2, 1, 2, 1, 2. The last two pixels must be 3 and 4.
    ASSERT_EQ(s->Blt(&to, s, &from, DDBLT_WAIT, nullptr), DD_OK);
    const DWORD expected[6] = {1, 2, 1, 2, 3, 4};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Pixel(s, x, 0), expected[x]) << x;

    // Rows 1-2 stretched over rows 1-4 of the same surface read the rows as they were.
    IDirectDrawSurface* t = Plain(1, 5, KvPixelFormat565());
    for (int y = 0; y < 5; ++y) SetPixelRaw(t, 0, y, DWORD(10 + y));
    RECT rows = {0, 1, 1, 3}, stretched = {0, 1, 1, 5};
    // Two rows become four: source row 1 goes to rows 1 and 2, source row 2 to rows 3 and 4.
    // Writing in place from the top would turn row 2 into 11 before it was read, and rows 3 and 4
    // would be 11 too.
    ASSERT_EQ(t->Blt(&stretched, t, &rows, DDBLT_WAIT, nullptr), DD_OK);
    const DWORD column[5] = {10, 11, 11, 12, 12};
    for (int y = 0; y < 5; ++y) EXPECT_EQ(Pixel(t, 0, y), column[y]) << y;
}

// Rectangles outside a surface are refused with the platform's error; nothing is written.
TEST_F(DDrawTest, RectanglesOutsideAreRefused)
{
    IDirectDrawSurface* src = Plain(4, 4, KvPixelFormat565());
    IDirectDrawSurface* dst = Plain(4, 4, KvPixelFormat565());
    ASSERT_EQ(Fill(src, nullptr, 0xFFFF), DD_OK);
    struct Case { RECT dest; RECT source; };
    const Case cases[] = {
        {{-1, 0, 3, 4}, {0, 0, 4, 4}},
        {{0, 0, 5, 4}, {0, 0, 4, 4}},
        {{0, 0, 4, 4}, {0, 0, 4, 5}},
        {{0, 0, 4, 4}, {2, 2, 1, 3}},          // inverted
        {{2, 2, 2, 3}, {0, 0, 4, 4}},          // empty
        {{0, 0, 4, 4}, {-0x7FFFFFFF, 0, 4, 4}},
    };
    // The last case has a width of 4 + 0x7FFFFFFF, more than a signed 32-bit number holds, so the
    // rectangle must be judged by its edges and not by a computed width.
    for (const Case& c : cases) {
        RECT d = c.dest, s = c.source;
        EXPECT_EQ(dst->Blt(&d, src, &s, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
        // The fill uses the destination rectangle alone, so it succeeds where just the source was
        // bad. The condition has no test of top against 0 or bottom against 4, because no case
        // here breaks those.
        EXPECT_EQ(Fill(dst, &d, 0x1234), d.left >= 0 && d.right <= 4 && d.left < d.right && d.top < d.bottom
                                               ? DD_OK : DDERR_INVALIDRECT);
    }
    // Four pixels from x = 1 end at 5, one past the surface. The next position is -16 when read as
    // signed, and outside either way.
    EXPECT_EQ(dst->BltFast(1, 1, src, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    EXPECT_EQ(dst->BltFast(0xFFFFFFF0u, 0, src, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    RECT outside = {3, 3, 5, 5};
    DDSURFACEDESC2 d = {};
    d.dwSize = sizeof d;
    EXPECT_EQ(dst->Lock(&outside, &d, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
    // The successful fills wrote 0x1234, so a 0xFFFF here could only come from src, through a blit
    // that should have been refused.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_NE(Pixel(dst, x, y), 0xFFFFu);
}

TEST_F(DDrawTest, ClipperClipsTheDestination)
{
    IDirectDrawSurface* src = Plain(4, 4, KvPixelFormatPalette8());
    IDirectDrawSurface* dst = Plain(4, 4, KvPixelFormatPalette8());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) SetPixelRaw(src, x, y, DWORD(y * 4 + x + 1));
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(m_dd->CreateClipper(0, &clipper, nullptr), DD_OK);
    ASSERT_EQ(dst->SetClipper(clipper), DD_OK);
    // Reaches two pixels past the surface on the right and at the bottom. Without a clipper such a
    // rectangle is refused, as the test above shows.
    RECT d = {2, 2, 6, 6};
    ASSERT_EQ(dst->Blt(&d, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixel(dst, 2, 2), 1u);
    // Clipping must not shift or stretch the picture: (3, 3) still takes source (1, 1), whose
    // value is 1 * 4 + 1 + 1 = 6.
    EXPECT_EQ(Pixel(dst, 3, 3), 6u);
    EXPECT_EQ(Pixel(dst, 1, 1), 0u);
    // While a clipper is attached BltFast is refused, even for a rectangle that fits.
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, 0), DDERR_BLTFASTCANTCLIP);
    // Detaching drops the surface's reference, which is why the release below can reach 0.
    ASSERT_EQ(dst->SetClipper(nullptr), DD_OK);
    EXPECT_EQ(clipper->Release(), 0u);
}

TEST_F(DDrawTest, LockOfRectanglePointsAtIt)
{
    IDirectDrawSurface* s = Plain(8, 8, KvPixelFormat888());
    DDSURFACEDESC d = {};
    d.dwSize = sizeof d;
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    BYTE* base = static_cast<BYTE*>(d.lpSurface);
    LONG pitch = d.lPitch;
    ASSERT_EQ(s->Unlock(nullptr), DD_OK);
    RECT r = {2, 3, 5, 6};
    ASSERT_EQ(s->Lock(&r, &d, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
    // Three rows down and two pixels of 3 bytes across. This also relies on the pixels staying at
    // the same address from one lock to the next.
    EXPECT_EQ(static_cast<BYTE*>(d.lpSurface), base + 3 * pitch + 2 * 3);
    // A locked surface refuses blits and device contexts.
    EXPECT_EQ(Fill(s, nullptr, 0), DDERR_SURFACEBUSY);
    HDC hdc = nullptr;
    EXPECT_EQ(s->GetDC(&hdc), DDERR_SURFACEBUSY);
    // Unlocked with the same rectangle it was locked with.
    ASSERT_EQ(s->Unlock(&r), DD_OK);
    // The description's size must be set.
    DDSURFACEDESC bad = {};
    EXPECT_EQ(s->Lock(nullptr, &bad, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(DDrawTest, LossAndRestore)
{
    IDirectDrawSurface* a = Plain(4, 4, KvPixelFormat565());
    IDirectDrawSurface* b = Plain(4, 4, KvPixelFormat565());
    EXPECT_EQ(a->IsLost(), DD_OK);
    // Marks both surfaces at once, but each has to be restored by itself.
    KvMarkSurfacesLost();
    EXPECT_EQ(a->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(b->Blt(nullptr, a, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(Fill(a, nullptr, 1), DDERR_SURFACELOST);
    DDSURFACEDESC2 d = {};
    d.dwSize = sizeof d;
    EXPECT_EQ(a->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(a->Unlock(nullptr), DDERR_NOTLOCKED) << "a failed lock leaves nothing to unlock";
    HDC hdc = nullptr;
    EXPECT_EQ(a->GetDC(&hdc), DDERR_SURFACELOST);
    EXPECT_EQ(a->Restore(), DD_OK);
    EXPECT_EQ(a->IsLost(), DD_OK);
    EXPECT_EQ(b->Blt(nullptr, a, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST) << "b is still lost";
    EXPECT_EQ(b->Restore(), DD_OK);
    // Works only now, because a blit needs both its source and its destination restored.
    EXPECT_EQ(b->Blt(nullptr, a, nullptr, DDBLT_WAIT, nullptr), DD_OK);
}

TEST_F(DDrawTest, ManagedTexturesSurviveLoss)
{
    DDSURFACEDESC2 d = {};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
    d.dwWidth = d.dwHeight = 16;
    d.ddpfPixelFormat = KvPixelFormat1555();
    d.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    d.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE | DDSCAPS2_HINTDYNAMIC;
    IDirectDrawSurface* t = nullptr;
    ASSERT_EQ(m_dd->CreateSurface(&d, &t, nullptr), DD_OK);
    // Not made by Plain, so the test adds it to the fixture's list itself.
    m_surfaces.push_back(t);
    KvMarkSurfacesLost();
    EXPECT_EQ(t->IsLost(), DD_OK);
    // With true the managed textures are lost as well; without an argument they are spared.
    KvMarkSurfacesLost(true);
    EXPECT_EQ(t->IsLost(), DDERR_SURFACELOST);
}

TEST_F(DDrawTest, PalettesRoundTripAndAttach)
{
    PALETTEENTRY entries[256];
    // The three channels run differently, so swapped channels would show: entry 200 is (200, 55,
    // 100).
    for (int i = 0; i < 256; ++i) entries[i] = {BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
    IDirectDrawPalette* p = nullptr;
    ASSERT_EQ(m_dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &p, nullptr), DD_OK);
    PALETTEENTRY back[256] = {};
    ASSERT_EQ(p->GetEntries(0, 0, 256, back), DD_OK);
    EXPECT_EQ(std::memcmp(back, entries, sizeof back), 0);
    PALETTEENTRY one = {9, 8, 7, 0x40};
    ASSERT_EQ(p->SetEntries(0, 255, 1, &one), DD_OK);
    ASSERT_EQ(p->GetEntries(0, 255, 1, back), DD_OK);
    EXPECT_EQ(back[0].peRed, 9);
    // The flags byte is stored along with the colour.
    EXPECT_EQ(back[0].peFlags, 0x40);
    // 255 + 2 is 257, one more than the palette holds.
    EXPECT_EQ(p->SetEntries(0, 255, 2, entries), DDERR_INVALIDPARAMS);
    // In 32 bits 0xFFFFFFFF + 2 wraps to 1, so a range check on the plain sum would let this
    // through.
    EXPECT_EQ(p->GetEntries(0, 0xFFFFFFFFu, 2, back), DDERR_INVALIDPARAMS);

    IDirectDrawSurface* s = Plain(2, 2, KvPixelFormatPalette8());
    IDirectDrawPalette* got = nullptr;
    EXPECT_EQ(s->GetPalette(&got), DDERR_NOPALETTEATTACHED);
    ASSERT_EQ(s->SetPalette(p), DD_OK);
    // One reference from creation and one from SetPalette; after this release the surface's is
    // left.
    EXPECT_EQ(p->Release(), 1u) << "the surface holds the palette";
    ASSERT_EQ(s->GetPalette(&got), DD_OK);
    EXPECT_EQ(got, p);
    // GetPalette added a reference for the caller, which has to be given back.
    got->Release();

    // A palette with 16 entries for 4-bit surfaces.
    IDirectDrawPalette* small = nullptr;
    ASSERT_EQ(m_dd->CreatePalette(DDPCAPS_4BIT, entries, &small, nullptr), DD_OK);
    // One entry too many for a palette of 16; exactly 16 is accepted below.
    EXPECT_EQ(small->GetEntries(0, 0, 17, back), DDERR_INVALIDPARAMS);
    EXPECT_EQ(small->GetEntries(0, 0, 16, back), DD_OK);
    small->Release();
}

TEST_F(DDrawTest, ReferenceCountsAreReal)
{
    IDirectDrawSurface* s = Plain(2, 2, KvPixelFormat565());
    IDirectDrawSurface* s4 = nullptr;
    ASSERT_EQ(s->QueryInterface(IID_IDirectDrawSurface4, reinterpret_cast<void**>(&s4)), DD_OK);
    // The count starts at 1 and QueryInterface made it 2, so AddRef gives 3. s and s4 share one
    // count, as releasing s4 brings it down to 1.
    EXPECT_EQ(s->AddRef(), 3u);
    EXPECT_EQ(s->Release(), 2u);
    EXPECT_EQ(s4->Release(), 1u);
    IDirectDraw* dd4 = nullptr;
    ASSERT_EQ(m_dd->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd4)), DD_OK);
    dd4->Release();
    // Starts as a non-null value, so the null below proves that a failed query clears it.
    void* unknown = reinterpret_cast<void*>(1);
    GUID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(s->QueryInterface(other, &unknown), E_NOINTERFACE);
    EXPECT_EQ(unknown, nullptr);
    // Colour control is there but unsupported.
    IDirectDrawColorControl* cc = nullptr;
    ASSERT_EQ(s->QueryInterface(IID_IDirectDrawColorControl, reinterpret_cast<void**>(&cc)), DD_OK);
    DDCOLORCONTROL controls = {};
    controls.dwSize = sizeof controls;
    EXPECT_EQ(cc->GetColorControls(&controls), DDERR_UNSUPPORTED);
    // The colour control keeps its own count: it reaches 0 here while the surface still has its
    // reference.
    EXPECT_EQ(cc->Release(), 0u);
}

TEST_F(DDrawTest, ZBufferIsLockableAndAttaches)
{
    for (DWORD bits : {16u, 24u, 32u}) {
        DDSURFACEDESC d = {};
        d.dwSize = sizeof d;
        // The depth of a z-buffer is given by DDSD_ZBUFFERBITDEPTH instead of a pixel format.
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH;
        d.dwWidth = 5;
        d.dwHeight = 3;
        d.dwZBufferBitDepth = bits;
        d.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
        IDirectDrawSurface* z = nullptr;
        ASSERT_EQ(m_dd->CreateSurface(&d, &z, nullptr), DD_OK);
        m_surfaces.push_back(z);
        DDBLTFX fx = {};
        fx.dwSize = sizeof fx;
        // All ones, so each depth gets its largest value from the same number.
        fx.dwFillDepth = 0xFFFFFFFFu;
        ASSERT_EQ(z->Blt(nullptr, nullptr, nullptr, DDBLT_DEPTHFILL | DDBLT_WAIT, &fx), DD_OK);
        DDSURFACEDESC l = {};
        l.dwSize = sizeof l;
        ASSERT_EQ(z->Lock(nullptr, &l, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
        EXPECT_EQ(l.dwZBufferBitDepth, bits);
        EXPECT_TRUE(l.ddpfPixelFormat.dwFlags & DDPF_ZBUFFER);
        const BYTE* p = static_cast<const BYTE*>(l.lpSurface);
        // The highest byte of the first pixel: byte 1, 2 or 3 for 16, 24 or 32 bits.
        EXPECT_EQ(p[bits / 8 - 1], 0xFF);
        ASSERT_EQ(z->Unlock(nullptr), DD_OK);
        HDC hdc = nullptr;
        EXPECT_EQ(z->GetDC(&hdc), DDERR_CANTCREATEDC);

        IDirectDrawSurface* target = Plain(5, 3, KvPixelFormat565(), DDSCAPS_SYSTEMMEMORY | DDSCAPS_3DDEVICE);
        ASSERT_EQ(target->AddAttachedSurface(z), DD_OK);
        // The same z-buffer cannot be attached twice.
        EXPECT_EQ(target->AddAttachedSurface(z), DDERR_SURFACEALREADYATTACHED);
        DDSCAPS caps = {DDSCAPS_ZBUFFER};
        IDirectDrawSurface* found = nullptr;
        ASSERT_EQ(target->GetAttachedSurface(&caps, &found), DD_OK);
        EXPECT_EQ(found, z);
        // GetAttachedSurface added a reference to z.
        found->Release();
        // Attaching works one way round: a z-buffer does not take a colour surface.
        EXPECT_EQ(z->AddAttachedSurface(target), DDERR_CANNOTATTACHSURFACE);
    }
}

TEST_F(DDrawTest, MipLevelsHalveAndChain)
{
    DDSURFACEDESC2 d = {};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT;
    d.dwWidth = 32;
    d.dwHeight = 16;
    // Three levels of 32 x 16, 16 x 8 and 8 x 4.
    d.dwMipMapCount = 3;
    d.ddpfPixelFormat = KvPixelFormat4444();
    d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX | DDSCAPS_SYSTEMMEMORY;
    IDirectDrawSurface* top = nullptr;
    ASSERT_EQ(m_dd->CreateSurface(&d, &top, nullptr), DD_OK);
    // The top level alone goes on the list; the loop below holds the lower ones just while it
    // looks at them.
    m_surfaces.push_back(top);
    DDSURFACEDESC2 got = {};
    got.dwSize = sizeof got;
    ASSERT_EQ(top->GetSurfaceDesc(&got), DD_OK);
    EXPECT_EQ(got.dwMipMapCount, 3u);
    IDirectDrawSurface* level = top;
    // The loop releases each level it leaves, so the top one needs an extra reference or the
    // fixture's would be lost.
    level->AddRef();
    DWORD w = 32, h = 16;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(level->GetSurfaceDesc(&got), DD_OK);
        EXPECT_EQ(got.dwWidth, w);
        EXPECT_EQ(got.dwHeight, h);
        DDSCAPS2 caps = {DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};
        IDirectDrawSurface* next = nullptr;
        HRESULT hr = level->GetAttachedSurface(&caps, &next);
        // Levels 0 and 1 have a level below them; the third is the last and finds nothing.
        EXPECT_EQ(hr, i < 2 ? DD_OK : DDERR_NOTFOUND);
        // Released only after the next level was fetched through it.
        level->Release();
        level = next;
        w /= 2;
        h /= 2;
    }
}

TEST_F(DDrawTest, TextureOverAnotherSurfacesMemory)
{
    IDirectDrawSurface* owner = Plain(8, 8, KvPixelFormat565());
    DDSURFACEDESC2 l = {};
    l.dwSize = sizeof l;
    // The lock is there to learn the address, pitch and format of the owner's pixels, which then
    // describe the texture.
    ASSERT_EQ(owner->Lock(nullptr, &l, DDLOCK_WAIT, nullptr), DD_OK);
    DDSURFACEDESC2 d = {};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_LPSURFACE | DDSD_PITCH;
    d.dwWidth = d.dwHeight = 8;
    // The texture must step through the rows as the owner does, or its pixels would land in the
    // wrong places.
    d.lPitch = l.lPitch;
    d.lpSurface = l.lpSurface;
    d.ddpfPixelFormat = l.ddpfPixelFormat;
    d.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    IDirectDrawSurface* t = nullptr;
    ASSERT_EQ(m_dd->CreateSurface(&d, &t, nullptr), DD_OK);
    m_surfaces.push_back(t);
    ASSERT_EQ(owner->Unlock(nullptr), DD_OK);
    ASSERT_EQ(Fill(t, nullptr, 0xABCD), DD_OK);
    // Written through t and read through owner at the last pixel, so both the memory and the pitch
    // must agree. As t keeps no pixels of its own, owner has to live as long as t is used.
    EXPECT_EQ(Pixel(owner, 7, 7), 0xABCDu);
}

TEST_F(DDrawTest, CreationErrors)
{
    struct Case { const char* what; DWORD flags, caps, w, h; DDPIXELFORMAT format; HRESULT expected; };
    DDPIXELFORMAT weird = KvPixelFormatRgb(16, 0, 0, 0);
    DDPIXELFORMAT twelve = KvPixelFormatRgb(12, 0xF00, 0x0F0, 0x00F);
    const Case cases[] = {
        {"no size", DDSD_CAPS, DDSCAPS_OFFSCREENPLAIN, 0, 0, {}, DDERR_INVALIDPARAMS},
        {"zero width", DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, 0, 0, 4, {}, DDERR_INVALIDPARAMS},
        {"too wide", DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, 0, 100000, 4, {}, DDERR_TOOBIGWIDTH},
        {"no masks", DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT, 0, 4, 4, weird, DDERR_INVALIDPIXELFORMAT},
        {"12 bits", DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT, 0, 4, 4, twelve, DDERR_INVALIDPIXELFORMAT},
        {"both memories", DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY, 4, 4, {}, DDERR_INVALIDCAPS},
        {"flip without exclusive", DDSD_CAPS | DDSD_BACKBUFFERCOUNT, DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX, 0, 0, {}, DDERR_NOEXCLUSIVEMODE},
        {"z of 8 bits", DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH, DDSCAPS_ZBUFFER, 4, 4, {}, DDERR_INVALIDPIXELFORMAT},
    };
    // The fields are filled in for each case, but the flags decide which of them count: the depth
    // of 8 is meant for "z of 8 bits" and the back buffer for "flip without exclusive".
    for (const Case& c : cases) {
        DDSURFACEDESC d = {};
        d.dwSize = sizeof d;
        d.dwFlags = c.flags;
        d.ddsCaps.dwCaps = c.caps;
        d.dwWidth = c.w;
        d.dwHeight = c.h;
        d.ddpfPixelFormat = c.format;
        d.dwBackBufferCount = 1;
        d.dwZBufferBitDepth = 8;
        // Starts as a non-null value to show that a refused creation sets the result to null.
        IDirectDrawSurface* s = reinterpret_cast<IDirectDrawSurface*>(1);
        EXPECT_EQ(m_dd->CreateSurface(&d, &s, nullptr), c.expected) << c.what;
        EXPECT_EQ(s, nullptr) << c.what;
    }
    // dwSize is left at 0 and must be refused like the other bad descriptions.
    DDSURFACEDESC wrongSize = {};
    IDirectDrawSurface* s = nullptr;
    EXPECT_EQ(m_dd->CreateSurface(&wrongSize, &s, nullptr), DDERR_INVALIDPARAMS);
}

TEST(DDErrorNames, NamesAndValues)
{
    EXPECT_EQ(uint32_t(DDERR_SURFACELOST), 0x887601C2u);
    EXPECT_STREQ(DDErrorName(DDERR_SURFACELOST), "DDERR_SURFACELOST");
    EXPECT_STREQ(DDErrorName(DDERR_WASSTILLDRAWING), "DDERR_WASSTILLDRAWING");
    // DDERR_GENERIC has the same value as E_FAIL, and the DirectDraw name is the one returned.
    EXPECT_STREQ(DDErrorName(E_FAIL), "DDERR_GENERIC");
    // An unknown code gives null and not an empty text, so callers must check before printing.
    EXPECT_EQ(DDErrorName(0x12345678), nullptr);
}

} // namespace

namespace {

// What presentation hands the backend: 0x00RRGGBB, channels widened by shifting.
TEST(Presentation, ConversionTo32Bits)
{
    struct Case { const char* name; DDPIXELFORMAT format; DWORD pixel; uint32_t expected; };
    const Case cases[] = {
        {"565 white", KvPixelFormat565(), 0xFFFF, 0x00F8FCF8},
        {"565 green", KvPixelFormat565(), 0x07E0, 0x0000FC00},
        {"555", KvPixelFormat555(), 0x7C1F, 0x00F800F8},
        {"888", KvPixelFormat888(), 0x123456, 0x00123456},
        {"x888 ignores the top byte", KvPixelFormatRgb(32, 0xFF0000, 0xFF00, 0xFF), 0xAB123456, 0x00123456},
        {"palette", KvPixelFormatPalette8(), 2, 0x00102030},
    };
    PALETTEENTRY palette[256] = {};
    // The entry has red first, but red goes to bits 16 to 23 of the result, giving 0x00102030.
    palette[2] = {0x10, 0x20, 0x30, 0};
    for (const Case& c : cases) {
        // The pixel is laid out low byte first, as it is in a surface; the narrower formats use
        // just the first bytes.
        BYTE row[4] = {BYTE(c.pixel), BYTE(c.pixel >> 8), BYTE(c.pixel >> 16), BYTE(c.pixel >> 24)};
        // A value no case expects, so an output that was never written fails.
        uint32_t out = 0xDEADBEEF;
        KvConvertTo32(row, 4, c.format, palette, 1, 1, &out, 1);
        EXPECT_EQ(out, c.expected) << c.name;
    }
    BYTE index = 2;
    uint32_t out = 0xDEADBEEF;
    KvConvertTo32(&index, 4, KvPixelFormatPalette8(), nullptr, 1, 1, &out, 1);
    EXPECT_EQ(out, 0u) << "a palette picture without a palette is black";
}

// 5-6-5 rows are converted eight pixels at a time and the rest one by one: every 16-bit value,
// in rows whose widths end inside a group, at its end and past it, with a pitch wider than the
// row, each pixel as the one-pixel conversion gives it.
TEST(Presentation, ConversionOf565RowsOfEveryWidth)
{
    // A width of 1 can never fill a group of eight, so this takes the one-by-one path and serves
    // as the reference.
    auto one = [](uint16_t v) {
        const BYTE pixel[2] = {BYTE(v), BYTE(v >> 8)};
        uint32_t out = 0;
        KvConvertTo32(pixel, 2, KvPixelFormat565(), nullptr, 1, 1, &out, 1);
        return out;
    };
    for (const DWORD width : {1u, 7u, 8u, 9u, 16u, 23u, 640u}) {
        // Rounded up so that all 65536 values fit: width 7 needs 9363 rows, which hold 65541
        // pixels, and the last 5 stay 0.
        const DWORD height = (65536 + width - 1) / width;
        // Six bytes more than the row needs, so a converter that ignored the pitch would drift
        // from the second row on.
        const LONG pitch = LONG(width * 2 + 6);
        std::vector<BYTE> rows(size_t(pitch) * height, 0);
        for (DWORD i = 0; i < 65536; ++i) {
            const size_t at = size_t(i / width) * size_t(pitch) + size_t(i % width) * 2;
            rows[at] = BYTE(i);
            rows[at + 1] = BYTE(i >> 8);
        }
        // The output rows have three spare pixels, prefilled so that a group of eight written past
        // the end of a row would show.
        std::vector<uint32_t> out(size_t(width + 3) * height, 0xDEADBEEF);
        KvConvertTo32(rows.data(), pitch, KvPixelFormat565(), nullptr, width, height, out.data(), LONG(width + 3));
        for (DWORD i = 0; i < 65536; ++i)
            ASSERT_EQ(out[size_t(i / width) * (width + 3) + i % width], one(uint16_t(i))) << "width " << width << " value " << i;
        EXPECT_EQ(out[width], 0xDEADBEEFu) << "past the row";
    }
}

} // namespace
