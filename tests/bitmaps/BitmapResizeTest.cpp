/*
 * Checks the two resizers on tiny pictures whose texel values encode their position, so each
 * expected result can be worked out by hand. A target index times the size ratio, cut to a whole
 * number, gives the source texel. If the target is smaller on either axis, the 2 x 2 block
 * starting at that texel is averaged; otherwise the texel is taken alone. The keyed resizer also
 * leaves key-coloured texels out of the average. Further tests cover the target bits that must
 * survive and the calls that must be refused.
 */
#include "BitmapTestSupport.h"

#include <gtest/gtest.h>

#include <cfenv>

using namespace bmptest;

namespace {

// A 1-row 8-8-8 picture whose texel x has blue x, so the source column of each target
// texel can be read back.
std::vector<int> MappedColumns(LONG from, LONG to)
{
    OwnedView src(from, 1, 24), dst(to, 1, 24);
    // The value fits in blue as long as the source is at most 256 texels wide, and the other
    // channels stay 0, so the whole texel read back is the column number.
    for (LONG x = 0; x < from; ++x) src.Set24(x, 0, DWORD(x));
    EXPECT_TRUE(ResizeBitmap(&src.view, &dst.view));
    std::vector<int> cols;
    for (LONG x = 0; x < to; ++x) cols.push_back(int(dst.Get24(x, 0)));
    return cols;
}

} // namespace

TEST(BitmapResize, EnlargingMapsColumnsWithRatiosRoundedTowardZero)
{
    // The same whatever rounding mode the thread runs in.
    for (int mode : {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD}) {
        std::fesetround(mode);
        // Target 3 would map to exactly 2 with a true 4 / 6, but the ratio is rounded down, so the
        // product is just under 2 and is cut to 1. The 3 to 9 case shows the same at targets 3 and
        // 6.
        EXPECT_EQ(MappedColumns(4, 6), (std::vector<int>{0, 0, 1, 1, 2, 3}));
        EXPECT_EQ(MappedColumns(3, 9), (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 2, 2}));
        EXPECT_EQ(MappedColumns(5, 5), (std::vector<int>{0, 1, 2, 3, 4}));
    }
    // The rounding mode belongs to the thread and would otherwise carry over into later tests.
    std::fesetround(FE_TONEAREST);
    // 2 / 3 has no exact float and the nearest one lies above it, so rounding toward zero must
    // give a smaller value. 1 / 2 is exact and stays as it is.
    EXPECT_LT(ResizeRatio(4, 6), 2.0f / 3.0f);
    EXPECT_EQ(ResizeRatio(1, 2), 0.5f);
}

TEST(BitmapResize, ReductionAveragesTheBlockAtTheMappedTexel)
{
    OwnedView src(8, 8, 24), half(2, 2, 24);
    for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 8; ++x) src.Set24(x, y, DWORD(x * 10 + y));
    ASSERT_TRUE(ResizeBitmap(&src.view, &half.view));
    // Target (1, 1) maps to (4, 4): averages (4,4) (5,4) (4,5) (5,5) only.
    DWORD want = (44 + 54 + 45 + 55) / 4;
    // The sum is 198, and 49.5 is cut to 49. The ratio is 4, yet the block stays 2 x 2 and does
    // not grow to 4 x 4.
    EXPECT_EQ(half.Get24(1, 1), want);

    OwnedView four(4, 4, 24), two(2, 2, 24);
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 4; ++x) four.Set24(x, y, DWORD(x * 10 + y * 3) << 8);
    ASSERT_TRUE(ResizeBitmap(&four.view, &two.view));
    // The values sit in green this time. Target (1, 0) maps to (2, 0), and 106 / 4 is cut to 26.
    EXPECT_EQ(two.Get24(1, 0) >> 8, DWORD(20 + 30 + 23 + 33) / 4);
}

TEST(BitmapResize, WiderButLowerTargetAveragesOnBothAxes)
{
    OwnedView src(4, 4, 24), dst(8, 2, 24);
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 4; ++x) src.Set24(x, y, DWORD(x * 40 + y * 4));
    ASSERT_TRUE(ResizeBitmap(&src.view, &dst.view));
    // Across, the ratio is 0.5, so targets 0 and 1 both map to source column 0 and get the same
    // average, 88 / 4 = 22. Down, it is 2, and that alone is enough to switch averaging on.
    DWORD want = (0 + 40 + 4 + 44) / 4;
    EXPECT_EQ(dst.Get24(0, 0), want);
    EXPECT_EQ(dst.Get24(1, 0), want);
    // The last source column has no right neighbour: (3,2) and (3,3) alone.
    EXPECT_EQ(dst.Get24(7, 1), DWORD(120 + 8 + 120 + 12) / 2);
}

TEST(BitmapResize, EdgeTexelsAverageWhatExists)
{
    OwnedView src(3, 3, 24), dst(2, 2, 24);
    for (LONG y = 0; y < 3; ++y)
        for (LONG x = 0; x < 3; ++x) src.Set24(x, y, DWORD(x * 30 + y * 3));
    ASSERT_TRUE(ResizeBitmap(&src.view, &dst.view));
    // 3 -> 2: ratio 1.5, target 1 maps to source 1 (1.5 truncated); all neighbours exist.
    EXPECT_EQ(dst.Get24(1, 1), DWORD(33 + 63 + 36 + 66) / 4);
    OwnedView one(1, 1, 24), tiny(2, 1, 24);
    tiny.Set24(0, 0, 10);
    tiny.Set24(1, 0, 21);
    ASSERT_TRUE(ResizeBitmap(&tiny.view, &one.view));
    // The only row has no neighbour below, so two texels are averaged: 31 / 2 is cut to 15.
    EXPECT_EQ(one.Get24(0, 0), 15u);
}

TEST(BitmapResize, AlphaAndSpareBitsOfTheTargetStay)
{
    using L = PixelLayout;
    for (L to : {L::L555, L::L4444, L::L8888}) {
        // The equal size takes the path that copies texels and the halved size the one that
        // averages; both must leave these bits alone.
        for (bool reduce : {false, true}) {
            OwnedView src(MakeLayout(L::L8888, 4, 4)), dst(MakeLayout(to, reduce ? 2 : 4, reduce ? 2 : 4));
            // With zero alpha in the source, a resizer that copied alpha would wipe out the
            // target's bits, and the whole-texel comparison would show it.
            std::memset(src->pvBits, 0x00, size_t(src->lPitch) * 4); // alpha 0 everywhere
            LONG w = dst->pbmi->bmiHeader.biWidth;
            for (LONG y = 0; y < w; ++y)
                for (LONG x = 0; x < w; ++x) {
                    if (to == L::L8888) dst.Set32(x, y, 0xAB000000);
                    else dst.Set16(x, y, to == L::L555 ? 0x8000 : 0xA000);
                }
            ASSERT_TRUE(ResizeBitmap(&src.view, &dst.view));
            if (to == L::L8888) EXPECT_EQ(dst.Get32(1, 1), 0xAB000000u);
            else EXPECT_EQ(dst.Get16(1, 1), to == L::L555 ? 0x8000 : 0xA000);
        }
    }
}

TEST(BitmapResize, LayoutConversionsOfTexels)
{
    OwnedView s555(MakeLayout(PixelLayout::L555, 1, 1)), d888(1, 1, 24), d4444(MakeLayout(PixelLayout::L4444, 1, 1));
    s555.Set16(0, 0, 0x7FFF);
    ASSERT_TRUE(ResizeBitmap(&s555.view, &d888.view));
    // Five-bit 31 becomes 248, not 255, because the low three bits are left at zero.
    EXPECT_EQ(d888.Get24(0, 0), 0xF8F8F8u);
    ASSERT_TRUE(ResizeBitmap(&s555.view, &d4444.view));
    // Each channel keeps its top four bits, 15, while the alpha bits of the target stay 0.
    EXPECT_EQ(d4444.Get16(0, 0), 0x0FFF);
    OwnedView s888(1, 1, 24), d565(MakeLayout(PixelLayout::L565, 1, 1));
    s888.Set24(0, 0, 0xFFFFFF);
    ASSERT_TRUE(ResizeBitmap(&s888.view, &d565.view));
    EXPECT_EQ(d565.Get16(0, 0), 0xFFFF);
}

TEST(BitmapResize, RowsAreTakenOnePitchApart)
{
    // 5 texels of 8-8-8 padded to 16 bytes: the second row starts at byte 16.
    OwnedView src(5, 2, 24), dst(1, 1, 24);
    ASSERT_EQ(src->lPitch, 16);
    src.Set24(0, 0, 0x000010);
    src.Set24(1, 0, 0x000010);
    src.Set24(0, 1, 0x000030);
    src.Set24(1, 1, 0x000030);
    // The block averages 0x10 twice and 0x30 twice, which gives 0x20. A second row taken at byte
    // 15 would begin in the padding and put 0x30 into the wrong channel.
    ASSERT_TRUE(ResizeBitmap(&src.view, &dst.view));
    EXPECT_EQ(dst.Get24(0, 0), 0x20u);
}

TEST(BitmapResize, RefusalsLeaveTexelsButCompletePitches)
{
    OwnedView pal(2, 2, 8), dst(2, 2, 24);
    // A pitch of 0 is filled in from width times bytes per texel, here 2 and 6 without padding,
    // even though the call then refuses the palette source.
    pal->lPitch = 0;
    dst->lPitch = 0;
    std::memset(dst->pvBits, 0x5A, 12);
    EXPECT_FALSE(ResizeBitmap(&pal.view, &dst.view));
    EXPECT_EQ(pal->lPitch, 2);
    EXPECT_EQ(dst->lPitch, 6);
    EXPECT_EQ(dst.Row(0)[0], 0x5A);
    SurfaceDib empty;
    EXPECT_FALSE(ResizeBitmap(&empty, &dst.view));
    EXPECT_FALSE(ResizeBitmapKeyed(&pal.view, &dst.view, 0));
}

TEST(BitmapResize, EmptyTargetWritesNothingAndEmptySourceIsRefused)
{
    OwnedView src(2, 2, 24), none(0, 2, 24), dst(2, 2, 24);
    // A target without columns is a success with nothing to do, whereas a source without columns
    // has no texel to map to and fails.
    EXPECT_TRUE(ResizeBitmap(&src.view, &none.view));
    EXPECT_FALSE(ResizeBitmap(&none.view, &dst.view));
}

// ---- Keyed ----

TEST(BitmapResizeKeyed, KeyTexelsDoNotBleedIntoAverages)
{
    // 4 x 4 of 5-5-5 halved: block (0,0) all key, block (1,0) three key + one red 30.
    const WORD key = 0x7FFF; // white in 5-5-5
    OwnedView src(MakeLayout(PixelLayout::L555, 4, 4)), dst(MakeLayout(PixelLayout::L555, 2, 2));
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 4; ++x) src.Set16(x, y, key);
    // The sum is divided by the number of texels that are not the key, so one red 30 beside three
    // white ones comes out as red 30 and not as a pink mix.
    src.Set16(3, 1, WORD(30 << 10));
    src.Set16(0, 2, WORD(30 << 10));
    src.Set16(1, 2, WORD(31 << 10));
    ASSERT_TRUE(ResizeBitmapKeyed(&src.view, &dst.view, 0xFFFFFF));
    EXPECT_EQ(dst.Get16(0, 0), key);
    EXPECT_EQ(dst.Get16(1, 0), WORD(30 << 10));
    // Reds 240 and 248 with two key texels: 244, red 30 in five bits.
    EXPECT_EQ(dst.Get16(0, 1), WORD(30 << 10));
}

TEST(BitmapResizeKeyed, AllKeyWindowsGiveTheKeyInTheTargetLayout)
{
    struct Case {
        PixelLayout from;
        DWORD keyTexel;
        COLORREF key;
        PixelLayout to;
        DWORD want;
    };
    // The key is compared at the source's precision, and a window of nothing but key gives that
    // reduced colour. Green 255 is 63 in six bits and comes back as 252, 0xFC. White in 5-5-5 is
    // 248 per channel, which in 5-6-5 is 31, 62, 31, or 0xFFDF. The spare bit and the source alpha
    // take no part in the match and do not reach the target.
    const Case cases[] = {
        {PixelLayout::L565, 0x07E0, 0x00FF00, PixelLayout::L888, 0x00FC00},
        {PixelLayout::L555, 0x7FFF, 0xFFFFFF, PixelLayout::L565, 0xFFDF},
        {PixelLayout::L555, 0xFFFF, 0x12F9FAFB, PixelLayout::L565, 0xFFDF}, // any channel 248..255; alpha ignored
        {PixelLayout::L8888, 0x7700FF00, 0x00FF00, PixelLayout::L4444, 0x00F0},
    };
    for (const Case& c : cases) {
        OwnedView src(MakeLayout(c.from, 2, 2)), dst(MakeLayout(c.to, 1, 1));
        for (LONG y = 0; y < 2; ++y)
            for (LONG x = 0; x < 2; ++x) {
                if (src->pbmi->bmiHeader.biBitCount == 16) src.Set16(x, y, WORD(c.keyTexel));
                else src.Set32(x, y, c.keyTexel);
            }
        ASSERT_TRUE(ResizeBitmapKeyed(&src.view, &dst.view, c.key));
        // The targets in the table have 16 or 24 bits, so two ways of reading are enough.
        DWORD got = dst->pbmi->bmiHeader.biBitCount == 16 ? dst.Get16(0, 0) : dst.Get24(0, 0);
        EXPECT_EQ(got, c.want) << std::hex << c.keyTexel;
    }
}

TEST(BitmapResizeKeyed, ExactMatchInEightBitSources)
{
    OwnedView src(2, 1, 24), dst(1, 1, 24);
    src.Set24(0, 0, 0x00FF00);
    src.Set24(1, 0, 0x00FE00); // one step off: not the key
    ASSERT_TRUE(ResizeBitmapKeyed(&src.view, &dst.view, RGB(0, 255, 0)));
    // Eight-bit channels are compared in full, so 0xFE is an ordinary colour, and it is the only
    // texel left to average.
    EXPECT_EQ(dst.Get24(0, 0), 0x00FE00u);
}

TEST(BitmapResizeKeyed, WithoutReductionTheKeyPlaysNoPart)
{
    OwnedView src(2, 2, 24), keyed(4, 3, 24), plain(4, 3, 24);
    src.Set24(0, 0, 0x00FF00);
    src.Set24(1, 0, 0x123456);
    src.Set24(0, 1, 0xABCDEF);
    // Neither axis shrinks, so nothing is averaged and the key texel is copied like any other.
    ASSERT_TRUE(ResizeBitmapKeyed(&src.view, &keyed.view, RGB(0, 255, 0)));
    ASSERT_TRUE(ResizeBitmap(&src.view, &plain.view));
    for (LONG y = 0; y < 3; ++y) EXPECT_EQ(std::memcmp(keyed.Row(y), plain.Row(y), 12), 0);
}

TEST(BitmapResizeKeyed, NarrowerButHigherTargetShrinksKeyed)
{
    OwnedView src(32, 8, 24), dst(16, 16, 24);
    // Each window holds one grey column and one key column, as the ratio across is 2. Counting the
    // key in would give 0x209F20 instead of the plain grey.
    for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 32; ++x) src.Set24(x, y, x % 2 ? 0x00FF00 : 0x404040);
    ASSERT_TRUE(ResizeBitmapKeyed(&src.view, &dst.view, RGB(0, 255, 0)));
    for (LONG y = 0; y < 16; ++y)
        for (LONG x = 0; x < 16; ++x) ASSERT_EQ(dst.Get24(x, y), 0x404040u) << x << "," << y;
}
