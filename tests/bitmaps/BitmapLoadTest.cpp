/*
 * Writes small hand-made pictures out as BMP bytes and loads them back through memory streams,
 * checking what lands in the target view. The loads cover plain conversion, refusal, stretching
 * and taking alpha from a second picture. Every load gets a stream of its own, because reading
 * moves a stream forward. Two settings are global, the landscape flag and the trace sink, so the
 * tests that set them also put them back.
 */
#include "3derr.h"
#include "BitmapTestSupport.h"

#include <gtest/gtest.h>

using namespace bmptest;

namespace {

// Bytes of a BMP written from a view.
std::vector<uint8_t> BmpOf(const SurfaceDib& view)
{
    // The writer takes a path, so the bytes go by way of a folder on disk and are read back while
    // that folder still exists. EXPECT is used because gtest's ASSERT macros return without a
    // value and can't stand in a function that returns a vector.
    TempFolder dir;
    std::string path = dir.File("x.bmp");
    EXPECT_TRUE(SaveBitmapFile(path.c_str(), view));
    return ReadWholeFile(path);
}

// Kept at namespace scope because the sink is a plain function and can't carry state. Each line is
// copied into a string, so it stays readable after the call that traced it.
std::vector<std::string> g_traces;
void Capture(const char* line) { g_traces.push_back(line); }

} // namespace

TEST(BitmapLoad, PalettePictureReachesSixteenBitsThroughFiveSixFive)
{
    OwnedView pal(2, 1, 8);
    pal->pbmi->bmiColors[1] = DibColor{0xFF, 0x0C, 0x84, 0}; // blue 255, green 12, red 132
    pal.Row(0)[1] = 1;
    std::vector<uint8_t> file = BmpOf(pal.view);
    OwnedView dst(MakeLayout(PixelLayout::L8888, 2, 1));
    CBitmapMemoryStream stream(file.data(), file.size());
    ASSERT_EQ(LoadBitmapIntoView(stream, dst.view), 1);
    // Through 5-6-5: red 132 -> 16 -> 128, green 12 -> 3 -> 12, blue 255 -> 31 -> 248.
    EXPECT_EQ(dst.Get32(1, 0), 0x00800CF8u);
    // The flag changes the intermediate layout to 5-5-5. Red and blue have five bits in both
    // layouts, so only green can come out different.
    g_bSettingUpLandscape = 1;
    CBitmapMemoryStream again(file.data(), file.size());
    ASSERT_EQ(LoadBitmapIntoView(again, dst.view), 1);
    EXPECT_EQ(dst.Get32(1, 0), 0x008008F8u); // 5-5-5 green: 12 -> 1 -> 8
    // Cleared again, or later loads in this process would go through 5-5-5 as well.
    g_bSettingUpLandscape = 0;
}

TEST(BitmapLoad, TrueColourOntoAPaletteViewGetsItsFrequentColours)
{
    OwnedView rgb(3, 1, 24);
    rgb.Set24(0, 0, 0xFF0000);
    rgb.Set24(1, 0, 0xFF0000);
    rgb.Set24(2, 0, 0x0000FF);
    std::vector<uint8_t> file = BmpOf(rgb.view);
    OwnedView pal(3, 1, 8);
    CBitmapMemoryStream stream(file.data(), file.size());
    ASSERT_EQ(LoadBitmapIntoView(stream, pal.view), 1);
    // Indices follow frequency: red covers two pixels and gets 1, blue covers one and gets 2.
    // Index 0 is held back for black.
    EXPECT_EQ(pal.Row(0)[0], 1);
    EXPECT_EQ(pal.Row(0)[2], 2);
    EXPECT_EQ(pal->pbmi->bmiColors[0].rgbRed, 0);
    EXPECT_EQ(pal->pbmi->bmiColors[1].rgbRed, 248); // through 5-5-5
}

TEST(BitmapLoad, PictureLargerThanItsViewIsRefusedAndTraced)
{
    OwnedView big(8, 8, 24);
    std::vector<uint8_t> file = BmpOf(big.view);
    OwnedView small(4, 4, 16);
    // A known pattern over all four rows, so that a refused load which had already written to the
    // first row would show.
    std::memset(small->pvBits, 0x33, size_t(small->lPitch) * 4);
    CBitmapMemoryStream stream(file.data(), file.size());
    g_traces.clear();
    SetEngineTraceSink(Capture);
    EXPECT_FALSE(SetBitmapOntoView(stream, &small.view));
    SetEngineTraceSink(nullptr);
    EXPECT_EQ(small.Row(0)[0], 0x33);
    ASSERT_EQ(g_traces.size(), 1u);
    EXPECT_EQ(g_traces[0], "Failed to set bitmap onto surface: Conversion failed");

    // Too short for the BMP headers, and it starts with "BB" where a BMP has "BM". The loader must
    // answer 0 and let no exception out.
    std::vector<uint8_t> junk(20, 0x42);
    CBitmapMemoryStream bad(junk.data(), junk.size());
    EXPECT_EQ(LoadBitmapIntoView(bad, small.view), 0);
}

TEST(BitmapLoad, StretchEnlargesAndTurnsUpright)
{
    // Bottom-up 2 x 2 file: memory row 0 is the picture's bottom row (blue).
    OwnedView pic(2, 2, 24);
    pic.Set24(0, 0, 0x0000FF);
    pic.Set24(1, 0, 0x0000FF);
    pic.Set24(0, 1, 0xFF0000);
    pic.Set24(1, 1, 0xFF0000);
    std::vector<uint8_t> file = BmpOf(pic.view);
    // Size 2 keeps the picture's size and size 4 enlarges it; the rows must be turned over in both
    // cases.
    for (LONG size : {2, 4}) {
        OwnedView dst(MakeLayout(PixelLayout::L8888, size, size));
        CBitmapMemoryStream stream(file.data(), file.size());
        ASSERT_TRUE(StretchBitmapOntoView(stream, &dst.view));
        EXPECT_EQ(dst.Get32(0, 0), 0x00FF0000u) << size; // top row of the picture first
        EXPECT_EQ(dst.Get32(size - 1, size - 1), 0x000000FFu) << size;
    }
}

TEST(BitmapLoad, AlphaComesFromTheRedOfASecondPicture)
{
    OwnedView mask(3, 1, 16, k555[0], k555[1], k555[2]);
    mask.Set16(0, 0, WORD(15 << 10));
    mask.Set16(1, 0, WORD(16 << 10));
    mask.Set16(2, 0, WORD(31 << 10));
    std::vector<uint8_t> file = BmpOf(mask.view);
    struct Case {
        PixelLayout target;
        DWORD want[3];
    };
    // Five-bit reds 15, 16 and 31 widen to 120, 128 and 248, and the target keeps the top bits
    // that fit. One bit gives 0, 1, 1; four bits give 7, 8, 15. Whole texels are compared, so the
    // colour bits must still be zero.
    const Case cases[] = {
        {PixelLayout::L555, {0x0000, 0x8000, 0x8000}},
        {PixelLayout::L4444, {0x7000, 0x8000, 0xF000}},
        {PixelLayout::L8888, {0x78000000, 0x80000000, 0xF8000000}},
    };
    for (const Case& c : cases) {
        OwnedView dst(MakeLayout(c.target, 3, 1));
        CBitmapMemoryStream stream(file.data(), file.size());
        ASSERT_TRUE(SetAlphaBitsOntoView(stream, &dst.view));
        for (LONG x = 0; x < 3; ++x) {
            DWORD got = c.target == PixelLayout::L8888 ? dst.Get32(x, 0) : dst.Get16(x, 0);
            EXPECT_EQ(got, c.want[x]) << int(c.target) << " texel " << x;
        }
    }
    // Neither layout has bits for alpha, so there is nothing to set and the call must fail.
    for (PixelLayout refused : {PixelLayout::L888, PixelLayout::L565}) {
        OwnedView dst(MakeLayout(refused, 3, 1));
        CBitmapMemoryStream stream(file.data(), file.size());
        EXPECT_FALSE(SetAlphaBitsOntoView(stream, &dst.view));
    }
}

TEST(BitmapLoad, LargerAlphaPictureIsClippedToItsTarget)
{
    OwnedView mask(6, 4, 16, k565[0], k565[1], k565[2]);
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 6; ++x) mask.Set16(x, y, 0xF800);
    std::vector<uint8_t> file = BmpOf(mask.view);
    OwnedView dst(MakeLayout(PixelLayout::L8888, 2, 2));
    CBitmapMemoryStream stream(file.data(), file.size());
    // Unlike a colour load, a larger picture is no reason to refuse here. Full red in five bits is
    // 31, which becomes alpha 248, or 0xF8.
    ASSERT_TRUE(SetAlphaBitsOntoView(stream, &dst.view));
    EXPECT_EQ(dst.Get32(1, 1), 0xF8000000u);
}

TEST(BitmapLoad, AlphaPictureNames)
{
    // The letter goes in front of the last extension only, and a name without an extension comes
    // back unchanged.
    EXPECT_EQ(AlphaBitmapName("tree.bmp"), "treea.bmp");
    EXPECT_EQ(AlphaBitmapName("tree"), "tree");
    EXPECT_EQ(AlphaBitmapName("a.b.bmp"), "a.ba.bmp");
}
