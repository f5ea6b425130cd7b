/*
 * Checks how a bitmap header is read as a pixel layout and how a view reports its height. Each
 * table row goes into the header of a 1x1 bitmap, which GetPixelLayout then reads for the alpha
 * width and GetDibLayout for the named layout. The two can part ways: 10-10-10 masks are readable,
 * yet have no named layout.
 */
#include "BitmapTestSupport.h"

#include <gtest/gtest.h>

using namespace bmptest;

TEST(PixelLayout, MasksAndBitCountsDecideTheLayout)
{
    struct Case {
        int bits;
        DWORD compression;
        DWORD masks[3];
        PixelLayout want;
        // Bits of the pixel that no colour uses: 5-5-5 in 16 leaves 1, 10-10-10 in 32 leaves 2.
        int alpha;
    };
    const Case cases[] = {
        {16, kDibBitFields, {0x7C00, 0x03E0, 0x001F}, PixelLayout::L555, 1},
        {16, kDibBitFields, {0xF800, 0x07E0, 0x001F}, PixelLayout::L565, 0},
        {16, kDibBitFields, {0x0F00, 0x00F0, 0x000F}, PixelLayout::L4444, 4},
        {16, kDibBitFields, {0x001F, 0x03E0, 0x7C00}, PixelLayout::L555, 1}, // blue on top still reads as 5-5-5
        {16, kDibBitFields, {0xFC00, 0x03E0, 0x001F}, PixelLayout::None, 0},  // 6-5-5
        {16, kDibRgb, {}, PixelLayout::L555, 1},
        {24, kDibRgb, {}, PixelLayout::L888, 0},
        {32, kDibRgb, {}, PixelLayout::L8888, 8},
        {32, kDibBitFields, {0xFF0000, 0x00FF00, 0x0000FF}, PixelLayout::L8888, 8}, // alpha from the bit count
        {32, kDibBitFields, {0x3FF00000, 0x000FFC00, 0x000003FF}, PixelLayout::None, 2},
    };
    for (const Case& c : cases) {
        OwnedView v(1, 1, c.bits);
        v->pbmi->bmiHeader.biCompression = c.compression;
        // Rows with kDibRgb write zeros here, so their result has to come from the bit count.
        for (int i = 0; i < 3; ++i) DibMasks(v->pbmi)[i] = c.masks[i];
        int r, g, b, a;
        ASSERT_TRUE(GetPixelLayout(&r, &g, &b, &a, v->pbmi));
        EXPECT_EQ(a, c.alpha) << c.masks[0];
        EXPECT_EQ(GetDibLayout(v->pbmi), c.want) << c.masks[0];
    }
    OwnedView palette(1, 1, 8);
    int r, g, b, a;
    EXPECT_FALSE(GetPixelLayout(&r, &g, &b, &a, palette->pbmi));
    EXPECT_EQ(GetDibLayout(palette->pbmi), PixelLayout::None);
    EXPECT_EQ(GetDibLayout(nullptr), PixelLayout::None);
}

TEST(PixelLayout, ViewHeightIsAbsolute)
{
    // A negative height in a DIB header marks rows stored top down.
    OwnedView up(2, 3, 24), down(2, -3, 24);
    EXPECT_EQ(up->GetHeight(), 3);
    EXPECT_EQ(down->GetHeight(), 3);
    EXPECT_EQ(SurfaceDib{}.GetHeight(), 0);
}
