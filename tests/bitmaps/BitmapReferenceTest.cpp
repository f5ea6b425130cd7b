// Pictures made by the resizers and the smoothing filter, compared byte for byte with the
// reference pictures in ref/. KOLVANE_UPDATE_REFS=1 rewrites them.
#include "BitmapTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace bmptest;

namespace {

// An insignia-like 16 x 16 picture: a white (key) field with a coloured cross and ring.
OwnedView* MakeInsignia()
{
    auto* pic = new OwnedView(16, 16, 24);
    for (LONG y = 0; y < 16; ++y)
        for (LONG x = 0; x < 16; ++x) {
            LONG dx = x * 2 - 15, dy = y * 2 - 15;
            LONG r2 = dx * dx + dy * dy;
            DWORD c = 0xFFFFFF;
            if (r2 > 120 && r2 < 200) c = 0x2040C0;
            if ((x == 7 || x == 8 || y == 7 || y == 8) && r2 < 140) c = 0xD02020 + DWORD(x * 8) + (DWORD(y * 8) << 8);
            pic->Set24(x, y, c);
        }
    return pic;
}

} // namespace

TEST(BitmapReference, InsigniaFittedAndReducedKeyed)
{
    std::unique_ptr<OwnedView> src(MakeInsignia());
    OwnedView fitted(MakeLayout(PixelLayout::L565, 24, 24));
    ASSERT_TRUE(ResizeBitmapKeyed(&src->view, &fitted.view, 0xFFFFFF));
    CompareWithReference("insignia24_565.bmp", fitted);
    OwnedView reduced(MakeLayout(PixelLayout::L565, 6, 6));
    ASSERT_TRUE(ResizeBitmapKeyed(&src->view, &reduced.view, 0xFFFFFF));
    CompareWithReference("insignia6_565_keyed.bmp", reduced);
    OwnedView plain(MakeLayout(PixelLayout::L565, 6, 6));
    ASSERT_TRUE(ResizeBitmap(&src->view, &plain.view));
    CompareWithReference("insignia6_565_plain.bmp", plain);
}

TEST(BitmapReference, InsigniaSmoothed)
{
    std::unique_ptr<OwnedView> src(MakeInsignia());
    ASSERT_EQ(SmoothBitmap(&src->view), 1);
    CompareWithReference("insignia16_smooth.bmp", *src);
}
