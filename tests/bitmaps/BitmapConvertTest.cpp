/*
 * Builds tiny pictures in memory, runs them through the three bitmap converters and compares
 * single texels, palette entries and pitches with values worked out by hand. ConvertBitmapFormat
 * and ConvertBitmapWithGdi fill a target that already has its header and rows, and report 1 for
 * success or 0 for a refusal. ConvertPaletteBitmapTo16Bit starts from an empty view and gives it
 * header and rows itself. Its 16-bit layout depends on the global g_bSettingUpLandscape, which
 * must be put back to 0 afterwards.
 */
#include "BitmapTestSupport.h"

#include <gtest/gtest.h>

using namespace bmptest;

namespace {

// Writes one texel given as raw bytes (little-endian word for 16 bits).
void PutRaw(OwnedView& v, LONG x, DWORD raw)
{
    int size = v->pbmi->bmiHeader.biBitCount / 8;
    // The low byte goes first, so a 24-bit 0x123456 is laid down as 56 34 12, which is blue,
    // green, red in memory.
    for (int i = 0; i < size; ++i) v.Row(0)[x * size + i] = BYTE(raw >> (8 * i));
}
DWORD GetRaw(OwnedView& v, LONG x)
{
    int size = v->pbmi->bmiHeader.biBitCount / 8;
    DWORD raw = 0;
    for (int i = 0; i < size; ++i) raw |= DWORD(v.Row(0)[x * size + i]) << (8 * i);
    return raw;
}

} // namespace

// Channels widen by shifting left and narrow by shifting right; alpha follows its field.
TEST(BitmapConvert, EveryLayoutPairFollowsTheChannelRule)
{
    using L = PixelLayout;
    struct Case {
        L from;
        DWORD in;
        L to;
        DWORD out;
    };
    // Widening leaves the new low bits zero: 5-bit white, 31, becomes 31 << 3 = 0xF8 and not 0xFF.
    // From 4-4-4-4 to 5-6-5, 15 becomes 30 in red and blue and 60 in green, which packs to 0xF000
    // | 0x0780 | 0x001E = 0xF79E.
    const Case cases[] = {
        {L::L555, 0x7FFF, L::L888, 0xF8F8F8},
        {L::L555, 0xFFFF, L::L8888, 0x80F8F8F8},
        {L::L555, 0x7FFF, L::L8888, 0x00F8F8F8},
        {L::L555, 0x7C1F, L::L565, 0xF81F},          // green doubled: 0 stays 0
        {L::L555, 0x03E0, L::L565, 0x07C0},          // green 31 -> 62
        {L::L555, 0x8000 | 0x4210, L::L4444, 0x8888}, // each halved, alpha 8 from bit 15
        {L::L565, 0xFFFF, L::L555, 0x7FFF},          // bit 15 cleared
        {L::L565, 0xFFFF, L::L888, 0xF8FCF8},        // 6-bit 63 -> 252
        {L::L565, 0xFFFF, L::L4444, 0x0FFF},
        {L::L565, 0xFFFF, L::L8888, 0x00F8FCF8},
        {L::L4444, 0xF0F0, L::L8888, 0xF000F000},    // alpha F0, red 0, green F0, blue 0
        {L::L4444, 0x8FFF, L::L555, 0xFBDE},         // each times 2, bit 15 from the nibble's top bit
        {L::L4444, 0x7FFF, L::L555, 0x7BDE},
        {L::L4444, 0x0FFF, L::L565, 0xF79E},          // red, blue times 2, green times 4
        {L::L4444, 0x0FFF, L::L888, 0xF0F0F0},
        {L::L888, 0xFFFFFF, L::L565, 0xFFFF},
        {L::L888, 0x123456, L::L555, (0x12 >> 3) << 10 | (0x34 >> 3) << 5 | (0x56 >> 3)},
        {L::L888, 0xFFFFFF, L::L4444, 0x0FFF},
        {L::L888, 0xABCDEF, L::L8888, 0x00ABCDEF},
        {L::L8888, 0xFF000000, L::L555, 0x8000},     // alpha FF sets bit 15
        {L::L8888, 0x7FFFFFFF, L::L555, 0x7FFF},     // alpha 7F clears it
        {L::L8888, 0x80FFFFFF, L::L4444, 0x8FFF},
        {L::L8888, 0x80ABCDEF, L::L888, 0xABCDEF},
        {L::L8888, 0xFF123456, L::L565, (0x12 >> 3) << 11 | (0x34 >> 2) << 5 | (0x56 >> 3)},
    };
    for (const Case& c : cases) {
        // Two equal texels side by side also check the step from one texel to the next, which
        // differs between 2, 3 and 4 bytes.
        OwnedView src(MakeLayout(c.from, 2, 1)), dst(MakeLayout(c.to, 2, 1));
        PutRaw(src, 0, c.in);
        PutRaw(src, 1, c.in);
        ASSERT_EQ(ConvertBitmapFormat(src.view, dst.view), 1);
        EXPECT_EQ(GetRaw(dst, 0), c.out) << std::hex << c.in << " to layout " << int(c.to);
        EXPECT_EQ(GetRaw(dst, 1), c.out);
    }
}

TEST(BitmapConvert, PitchesAreHonouredRowByRow)
{
    // A 5-6-5 target with a surface pitch larger than its rows.
    OwnedView src(3, 2, 24);
    src.Set24(0, 1, 0xFFFFFF);
    SurfaceDib dst = MakeLayout(PixelLayout::L565, 3, 2);
    // The rows are swapped for a block with 16 bytes per row, two rows making 32. Three 5-6-5
    // texels fill only 6 of them, so a converter that worked out the pitch from the width would
    // put row 1 in the wrong place.
    std::free(dst.pvBits);
    dst.lPitch = 16;
    dst.pvBits = std::calloc(32, 1);
    OwnedView owned(dst);
    ASSERT_EQ(ConvertBitmapFormat(src.view, owned.view), 1);
    EXPECT_EQ(owned.Get16(0, 1), 0xFFFF);
    EXPECT_EQ(owned.Get16(0, 0), 0);
    EXPECT_EQ(owned.Row(0)[6], 0); // beyond the row: untouched
}

TEST(BitmapConvert, EqualLayoutsCopyRows)
{
    // Both views are 5-5-5 but say so differently, one as plain 16-bit without masks and one
    // through bit fields. The layouts count as equal, so the words are copied and not converted
    // channel by channel.
    OwnedView plain(2, 2, 16), fields(2, 2, 16, k555[0], k555[1], k555[2]);
    plain->pbmi->bmiHeader.biCompression = kDibRgb;
    plain.Set16(1, 1, 0xFFFF);
    ASSERT_EQ(ConvertBitmapFormat(plain.view, fields.view), 1);
    EXPECT_EQ(fields.Get16(1, 1), 0xFFFF); // bit 15 copied as it is
}

TEST(BitmapConvert, LargerSourceOrUnknownLayoutIsRefusedUntouched)
{
    // The masks of odd give red six bits (0xFC00) and green and blue five each, which matches none
    // of the supported layouts.
    OwnedView big(4, 4, 24), small(2, 2, 16), odd(2, 2, 16, 0xFC00, 0x03E0, 0x001F);
    // The source is filled with ones so that a texel written before the size check would show up
    // in the zeroed target.
    std::memset(big->pvBits, 0xFF, size_t(big->lPitch) * 4);
    EXPECT_EQ(ConvertBitmapFormat(big.view, small.view), 0);
    EXPECT_EQ(small.Get16(0, 0), 0);
    OwnedView src(2, 2, 24);
    EXPECT_EQ(ConvertBitmapFormat(src.view, odd.view), 0);
    SurfaceDib empty;
    EXPECT_EQ(ConvertBitmapFormat(empty, small.view), 0);
    EXPECT_EQ(ConvertBitmapFormat(src.view, empty), 0);
}

TEST(BitmapConvert, PaletteToTrueColourAndBack)
{
    OwnedView pal(3, 1, 8);
    // DibColor lists blue, green, red and then a reserved byte, so the third number is the red
    // one.
    pal->pbmi->bmiColors[1] = DibColor{0, 0, 255, 0};   // red
    pal->pbmi->bmiColors[2] = DibColor{255, 255, 255, 0};
    pal.Row(0)[0] = 1;
    pal.Row(0)[1] = 2;
    pal.Row(0)[2] = 0;
    OwnedView rgb(3, 1, 24);
    ASSERT_EQ(ConvertBitmapFormat(pal.view, rgb.view), 1);
    EXPECT_EQ(rgb.Get24(0, 0), 0xFF0000u);
    EXPECT_EQ(rgb.Get24(1, 0), 0xFFFFFFu);
    EXPECT_EQ(rgb.Get24(2, 0), 0u);

    // True colour onto a palette target: the nearest entry, lowest index on ties.
    OwnedView back(3, 1, 8);
    // Pure red is only 55 away from entry 5. White is equally far from entries 6 and 7, so the
    // lower index wins, and black matches entry 0.
    back->pbmi->bmiColors[5] = DibColor{0, 0, 200, 0};
    back->pbmi->bmiColors[6] = DibColor{250, 250, 250, 0};
    back->pbmi->bmiColors[7] = DibColor{250, 250, 250, 0};
    ASSERT_EQ(ConvertBitmapFormat(rgb.view, back.view), 1);
    EXPECT_EQ(back.Row(0)[0], 5);
    EXPECT_EQ(back.Row(0)[1], 6);
    EXPECT_EQ(back.Row(0)[2], 0);
}

TEST(BitmapConvert, PaletteTargetTakesTheSourceColoursOnlyWhenNotWider)
{
    OwnedView src(1, 1, 8), dst(1, 1, 8), wide(1, 1, 16);
    // With 8 bits on both sides the target takes over the source's colour table, so the index 3 is
    // stored unchanged and still means the same colour.
    src->pbmi->bmiColors[3] = DibColor{9, 8, 7, 0};
    src.Row(0)[0] = 3;
    ASSERT_EQ(ConvertBitmapWithGdi(src.view, &dst.view), 1);
    EXPECT_EQ(dst->pbmi->bmiColors[3].rgbBlue, 9);
    EXPECT_EQ(dst.Row(0)[0], 3);
    // A smaller palette source onto an 8-bit target copies its 16 colours only.
    OwnedView four(2, 1, 4);
    four->pbmi->bmiColors[1] = DibColor{1, 2, 3, 0};
    four.Row(0)[0] = 0x10;
    OwnedView eight(2, 1, 8);
    eight->pbmi->bmiColors[1] = DibColor{50, 50, 50, 0};
    ASSERT_EQ(ConvertBitmapWithGdi(four.view, &eight.view), 1);
    EXPECT_EQ(eight->pbmi->bmiColors[1].rgbBlue, 50);
}

TEST(BitmapConvert, GdiConversionOfDifferentSizesFails)
{
    // The bit counts agree and only the widths differ, so the size alone causes the refusal.
    OwnedView a(2, 2, 8), b(3, 2, 8);
    EXPECT_EQ(ConvertBitmapWithGdi(a.view, &b.view), 0);
}

TEST(BitmapConvert, OneAndFourBitPicturesDecode)
{
    // The leftmost pixel sits in the highest bits of a byte. Nine 1-bit pixels need a second byte
    // for the last one, and three 4-bit pixels need two bytes, with the final low nibble left
    // over.
    OwnedView one(9, 1, 1), four(3, 1, 4);
    one->pbmi->bmiColors[1] = DibColor{255, 255, 255, 0};
    one.Row(0)[0] = 0x81; // pixels 0 and 7
    one.Row(0)[1] = 0x80; // pixel 8
    four->pbmi->bmiColors[0xA] = DibColor{0, 0, 255, 0};
    four.Row(0)[0] = 0x0A; // pixel 1
    four.Row(0)[1] = 0xA0; // pixel 2
    OwnedView a(9, 1, 24), b(3, 1, 24);
    ASSERT_EQ(ConvertBitmapFormat(one.view, a.view), 1);
    ASSERT_EQ(ConvertBitmapFormat(four.view, b.view), 1);
    for (int x = 0; x < 9; ++x) EXPECT_EQ(a.Get24(x, 0), (x == 0 || x == 7 || x == 8) ? 0xFFFFFFu : 0u) << x;
    EXPECT_EQ(b.Get24(0, 0), 0u);
    EXPECT_EQ(b.Get24(1, 0), 0xFF0000u);
    EXPECT_EQ(b.Get24(2, 0), 0xFF0000u);
}

TEST(BitmapConvert, PalettePicturesWidenToFiveSixFiveOrFiveFiveFive)
{
    // The negative height marks a top-down picture, and the converted header must keep that sign.
    OwnedView pal(3, -2, 8);
    pal->pbmi->bmiColors[1] = DibColor{255, 255, 255, 0};
    pal.Row(1)[2] = 1;
    for (BYTE landscape : {0, 1}) {
        g_bSettingUpLandscape = landscape;
        OwnedView wide;
        ASSERT_EQ(ConvertPaletteBitmapTo16Bit(pal.view, &wide.view), 1);
        EXPECT_EQ(GetDibLayout(wide->pbmi), landscape ? PixelLayout::L555 : PixelLayout::L565);
        // Three 16-bit texels take 6 bytes, rounded up to a multiple of four.
        EXPECT_EQ(wide->lPitch, 8);
        EXPECT_EQ(wide->pbmi->bmiHeader.biHeight, -2);
        // White fills every colour bit: 31, 31, 31 gives 0x7FFF with bit 15 clear, while 31, 63,
        // 31 uses all sixteen bits.
        EXPECT_EQ(wide.Get16(2, 1), landscape ? 0x7FFF : 0xFFFF);
        EXPECT_EQ(wide.Get16(1, 1), 0);
    }
    // The flag is global to the program, so leaving it set would turn later palette conversions
    // into 5-5-5.
    g_bSettingUpLandscape = 0;
}
