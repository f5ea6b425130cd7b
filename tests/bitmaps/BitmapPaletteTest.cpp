/*
 * Checks how 8-bit palettes are made from the colours of a picture and how pixels are renumbered
 * to match. While colours are counted, an entry's rgbReserved holds its count, and 255 there marks
 * a free entry. Entry 0 is held back: it is (1, 1, 1) in the working table and black in a finished
 * palette, so picture colours start at index 1, the most frequent first. The later tests share one
 * palette between two pictures and fit a picture to a given one.
 */
#include "BitmapTestSupport.h"

#include <gtest/gtest.h>

using namespace bmptest;

namespace {

// Takes red, green, blue, while DibColor initialisers in these tests run blue, green, red.
// rgbReserved is left out because its meaning changes with the stage of the table; tests check it
// separately.
bool Is(const DibColor& c, int r, int g, int b) { return c.rgbRed == r && c.rgbGreen == g && c.rgbBlue == b; }

} // namespace

TEST(BitmapPalette, MostFrequentColoursComeFirstAndTheTargetGetsThem)
{
    OwnedView src(160, 1, 24);
    // Gives 10 blue, 50 green and 100 red pixels, so the order by frequency is the reverse of the
    // order in the row.
    for (LONG x = 0; x < 160; ++x) src.Set24(x, 0, x < 10 ? 0x0000FF : x < 60 ? 0x00FF00 : 0xFF0000);
    std::vector<DibColor> table = BuildColorTable(src->pbmi, src->pvBits, src->lPitch, nullptr, 256);
    ASSERT_EQ(table.size(), 256u);
    EXPECT_TRUE(Is(table[0], 1, 1, 1));
    EXPECT_TRUE(Is(table[1], 255, 0, 0));
    EXPECT_TRUE(Is(table[2], 0, 255, 0));
    EXPECT_TRUE(Is(table[3], 0, 0, 255));
    // A finished table has its counts cleared to 0, while free entries stay white with 255.
    EXPECT_EQ(table[3].rgbReserved, 0);
    EXPECT_TRUE(Is(table[4], 255, 255, 255));
    EXPECT_EQ(table[4].rgbReserved, 255);

    OwnedView dst(160, 1, 8);
    ASSERT_EQ(ConvertToPaletteBitmap(src.view, &dst.view), 1);
    EXPECT_TRUE(Is(dst->pbmi->bmiColors[0], 0, 0, 0));
    EXPECT_TRUE(Is(dst->pbmi->bmiColors[1], 255, 0, 0));
    for (int i = 4; i < 256; ++i) EXPECT_TRUE(Is(dst->pbmi->bmiColors[i], 255, 255, 255)) << i;
    // Pixels 0, 10 and 159 are blue, green and red, and must carry the indices of their colours in
    // the sorted table.
    EXPECT_EQ(dst.Row(0)[0], 3);
    EXPECT_EQ(dst.Row(0)[10], 2);
    EXPECT_EQ(dst.Row(0)[159], 1);
}

TEST(BitmapPalette, TableGrowsWhenFullAndKeepsTheFrequentOnes)
{
    // 300 distinct colours; colour 299 is the most frequent.
    OwnedView src(400, 1, 24);
    // Values 1 to 300 appear once each and 300 another 100 times, 101 in all. The shift puts the
    // low byte in green and the rest in red, so 300 is green 44, red 1.
    for (LONG x = 0; x < 400; ++x) src.Set24(x, 0, DWORD(x < 300 ? x + 1 : 300) << 8);
    std::vector<DibColor> table = BuildColorTable(src->pbmi, src->pvBits, src->lPitch, nullptr, 256);
    // 300 colours and the held-back entry need 301 places, so the table doubles from 256 to 512
    // and entry 301 is the first free one.
    ASSERT_EQ(table.size(), 512u);
    EXPECT_EQ(table[1].rgbGreen, 300 & 0xFF);
    EXPECT_EQ(table[1].rgbRed, 300 >> 8);
    EXPECT_EQ(table[300].rgbReserved, 0);   // used, count cleared
    EXPECT_EQ(table[301].rgbReserved, 255); // free
}

TEST(BitmapPalette, CountsStopAt254AndWhiteIsAnOrdinaryColour)
{
    OwnedView src(600, 1, 16, k555[0], k555[1], k555[2]);
    for (LONG x = 0; x < 600; ++x) src.Set16(x, 0, 0x7FFF);
    std::vector<DibColor> table = BuildColorTable(src->pbmi, src->pvBits, src->lPitch, nullptr, 256);
    EXPECT_TRUE(Is(table[1], 248, 248, 248));
    // Free entries are white too, so only the 255 in rgbReserved tells them from a real white.
    // That is why a count may not go past 254.
    EXPECT_TRUE(Is(table[2], 255, 255, 255));
    EXPECT_EQ(table[2].rgbReserved, 255);
    // Counts of an 8-bit picture's colours stop at 254; a white pixel is counted too.
    OwnedView pal(600, 1, 8);
    pal->pbmi->bmiColors[1] = DibColor{255, 255, 255, 0};
    pal.Row(0)[599] = 1;
    std::vector<DibColor> counts(512);
    FillColorEntries(counts.data(), 0, 512, 255, 255);
    // Takes entry 0 by hand, with used starting at 1. The picture's black differs from (1, 1, 1),
    // so it gets entry 1 and white gets entry 2, which leaves used at 3.
    counts[0] = DibColor{1, 1, 1, 254};
    int used = 1;
    AddPaletteColors(pal->pbmi, pal->pvBits, pal->lPitch, nullptr, counts.data(), &used);
    EXPECT_EQ(used, 3);
    EXPECT_TRUE(Is(counts[1], 0, 0, 0));
    EXPECT_EQ(counts[1].rgbReserved, 254);
    EXPECT_TRUE(Is(counts[2], 255, 255, 255));
    EXPECT_EQ(counts[2].rgbReserved, 1);
    // Neither a palette picture nor a 4-4-4-4 one is accepted as a source here; the empty table is
    // the refusal, and the conversion below turns it into 0.
    EXPECT_TRUE(BuildColorTable(pal->pbmi, pal->pvBits, pal->lPitch, nullptr, 256).empty());
    OwnedView four(MakeLayout(PixelLayout::L4444, 2, 1));
    EXPECT_TRUE(BuildColorTable(four->pbmi, four->pvBits, four->lPitch, nullptr, 256).empty());
    OwnedView dst(2, 1, 8);
    EXPECT_EQ(ConvertToPaletteBitmap(four.view, &dst.view), 0);
}

TEST(BitmapPalette, SharedPaletteAndRemapping)
{
    OwnedView a(2, 1, 8), b(2, 1, 8);
    // Red sits at index 0, which is black in the shared palette, so its pixel has to move to
    // another index.
    a->pbmi->bmiColors[0] = DibColor{0, 0, 255, 0}; // red
    a->pbmi->bmiColors[1] = DibColor{0, 255, 0, 0}; // green
    a.Row(0)[0] = 0;
    a.Row(0)[1] = 1;
    b->pbmi->bmiColors[7] = DibColor{255, 0, 0, 0}; // blue
    b.Row(0)[0] = 7;
    b.Row(0)[1] = 7;
    b->pbmi->bmiColors[0] = DibColor{9, 9, 9, 0};
    ASSERT_EQ(ShareCommonPalette(&a.view, &b.view), 1);
    EXPECT_EQ(std::memcmp(a->pbmi->bmiColors + 1, b->pbmi->bmiColors + 1, 255 * 4), 0);
    EXPECT_TRUE(Is(a->pbmi->bmiColors[0], 0, 0, 0));
    // Looks the colours up through the pixels, since the indices may change but the colour shown
    // may not.
    EXPECT_TRUE(Is(a->pbmi->bmiColors[a.Row(0)[0]], 255, 0, 0));
    EXPECT_TRUE(Is(a->pbmi->bmiColors[a.Row(0)[1]], 0, 255, 0));
    EXPECT_TRUE(Is(b->pbmi->bmiColors[b.Row(0)[0]], 0, 0, 255));
    EXPECT_EQ(b.Row(0)[0], 1); // blue was the most frequent: two pixels

    DibColor entries[256] = {};
    // No entry equals red 255, so the closest one, red 250 at index 4, must be chosen; the other
    // entries are black.
    entries[4] = DibColor{0, 0, 250, 0};
    OwnedView c(1, 1, 8);
    c->pbmi->bmiColors[2] = DibColor{0, 0, 255, 0};
    c.Row(0)[0] = 2;
    ASSERT_EQ(RemapToPalette(&c.view, entries), 1);
    EXPECT_EQ(c.Row(0)[0], 4);
    EXPECT_EQ(c->pbmi->bmiColors[4].rgbRed, 250);
}

TEST(BitmapPalette, CountUsedColorsAndFill)
{
    // CountUsedColors is given no pitch; at a width of 4, rows need no padding to a DWORD. The
    // five pixels not set stay 0, which counts as a used index.
    OwnedView v(4, 2, 8);
    v.Row(0)[0] = 1;
    v.Row(0)[1] = 1;
    v.Row(0)[2] = 9;
    EXPECT_EQ(CountUsedColors(v->pbmi, v->pvBits), 3); // 0, 1 and 9
    DibColor t[4];
    FillColorEntries(t, 1, 3, 7, 2);
    // The array starts uninitialised, so only entries the call has filled are read.
    EXPECT_TRUE(Is(t[1], 7, 7, 7));
    EXPECT_EQ(t[2].rgbReserved, 2);
}
