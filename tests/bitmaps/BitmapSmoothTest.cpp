/*
 * Checks SmoothBitmap, which works in place and replaces colours by a weighted mean of a pixel and
 * its neighbours. One test lights a single pixel and reads how far it spreads; another smooths
 * flat pictures and confirms that alpha survives. The rest check that rows are found by pitch and
 * that palette or empty views give 0.
 */
#include "BitmapTestSupport.h"

#include <gtest/gtest.h>

using namespace bmptest;

TEST(BitmapSmooth, SinglePointSpreadsWithPositionDependentDivisors)
{
    struct Case {
        LONG w, h, px, py;
        LONG qx, qy;
        int want;
    };
    // A pixel weighs 8, its edge neighbours 2 and its corner neighbours 1. The divisor is the sum
    // of the weights that fall inside the picture: 8 + 4 * 2 + 4 = 20 inside, 8 + 2 * 2 + 1 = 13
    // at a corner. Quotients are cut, not rounded: 2040 / 13 gives 156.
    const Case cases[] = {
        {5, 5, 2, 2, 2, 2, 102}, // inside, 255 * 8 / 20
        {5, 5, 2, 2, 3, 2, 25},  // edge neighbour, 2 * 255 / 20
        {5, 5, 2, 2, 3, 3, 12},  // corner neighbour, 255 / 20
        {5, 5, 0, 0, 0, 0, 156}, // corner of the picture, 255 * 8 / 13
        {5, 5, 2, 0, 2, 0, 127}, // edge of the picture, 255 * 8 / 16
        {5, 1, 2, 0, 2, 0, 170}, // single row, inside: / 12
        {5, 1, 0, 0, 0, 0, 204}, // single row, end: / 10
        {1, 1, 0, 0, 0, 0, 255}, // single pixel unchanged
    };
    for (const Case& c : cases) {
        OwnedView v(c.w, c.h, 24);
        v.Set24(c.px, c.py, 0x0000FF);
        ASSERT_EQ(SmoothBitmap(&v.view), 1);
        EXPECT_EQ(int(v.Get24(c.qx, c.qy)), c.want) << c.w << "x" << c.h << " at " << c.qx << "," << c.qy;
    }
}

TEST(BitmapSmooth, UniformPicturesStayAndAlphaIsKept)
{
    using L = PixelLayout;
    for (L layout : {L::L555, L::L565, L::L4444, L::L888, L::L8888}) {
        OwnedView v(MakeLayout(layout, 4, 3));
        int bits = v->pbmi->bmiHeader.biBitCount;
        for (LONG y = 0; y < 3; ++y)
            for (LONG x = 0; x < 4; ++x) {
                BYTE* p = v.Row(y) + x * (bits / 8);
                // Bytes are 0x5A, but a pixel's top byte is 0xDA where x + y is odd, so blending
                // neighbouring alpha values would show.
                for (int i = 0; i < bits / 8; ++i) p[i] = BYTE(0x5A + ((x + y) % 2 ? 0x80 * (i == bits / 8 - 1) : 0));
            }
        std::vector<BYTE> before(size_t(v->lPitch) * 3);
        std::memcpy(before.data(), v->pvBits, before.size());
        ASSERT_EQ(SmoothBitmap(&v.view), 1);
        // Colours are uniform except where the top byte's top bit (alpha, spare bit or red)
        // differs; the alpha fields must be exactly as before in every layout.
        for (LONG y = 0; y < 3; ++y)
            for (LONG x = 0; x < 4; ++x) {
                const BYTE* was = before.data() + size_t(y) * size_t(v->lPitch) + x * (bits / 8);
                const BYTE* now = v.Row(y) + x * (bits / 8);
                if (layout == L::L555) {
                    EXPECT_EQ(now[1] & 0x80, was[1] & 0x80);
                } else if (layout == L::L4444) {
                    EXPECT_EQ(now[1] & 0xF0, was[1] & 0xF0);
                } else if (layout == L::L8888) {
                    EXPECT_EQ(now[3], was[3]);
                }
            }
    }
    OwnedView flat(3, 3, 24);
    std::memset(flat->pvBits, 0x77, size_t(flat->lPitch) * 3);
    ASSERT_EQ(SmoothBitmap(&flat.view), 1);
    EXPECT_EQ(flat.Get24(1, 1), 0x777777u);
    EXPECT_EQ(flat.Get24(0, 2), 0x777777u);
}

TEST(BitmapSmooth, NeighbourRowsAreOnePitchAway)
{
    // Ten pixels take 30 bytes, padded to 32, so a step of 30 would land in the wrong colour byte.
    OwnedView v(10, 3, 24);
    ASSERT_EQ(v->lPitch, 32);
    v.Set24(4, 0, 0xFF0000);
    ASSERT_EQ(SmoothBitmap(&v.view), 1);
    EXPECT_EQ(v.Get24(4, 1) >> 16, 2u * 255 / 20);
}

TEST(BitmapSmooth, PalettePicturesAreLeftAlone)
{
    OwnedView v(2, 2, 8);
    // Palette values are indices, so a mean of them would name an unrelated colour.
    v.Row(0)[0] = 9;
    EXPECT_EQ(SmoothBitmap(&v.view), 0);
    EXPECT_EQ(v.Row(0)[0], 9);
    SurfaceDib empty;
    EXPECT_EQ(SmoothBitmap(&empty), 0);
}
