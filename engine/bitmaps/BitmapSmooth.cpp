// In-place 3 x 3 smoothing of red, green and blue; alpha and spare bits stay.
#include "PixelCodec.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace pixel;

namespace {

template <PixelLayout L>
void SmoothPixels(LONG width, LONG height, const BYTE* src, LONG srcPitch, BYTE* dst, LONG dstPitch)
{
    using C = Codec<L>;
    // Raw channel values: the truncated weighted mean of the raw fields equals the
    // mean of the widened values narrowed again.
    static constexpr int kWeights[3][3] = {{1, 2, 1}, {2, 8, 2}, {1, 2, 1}};
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            int sum[3] = {0, 0, 0};
            int divisor = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                LONG yy = y + dy;
                if (yy < 0 || yy >= height) continue;
                const BYTE* row = src + size_t(yy) * size_t(srcPitch);
                for (int dx = -1; dx <= 1; ++dx) {
                    LONG xx = x + dx;
                    if (xx < 0 || xx >= width) continue;
                    int w = kWeights[dy + 1][dx + 1];
                    Rgba c = C::Read(row + xx * C::kSize);
                    sum[0] += w * c.r;
                    sum[1] += w * c.g;
                    sum[2] += w * c.b;
                    divisor += w;
                }
            }
            // Widened values divided, then written through the layout's narrowing; the
            // low bits of a widened value are zero, so this is the mean of the raw fields.
            int r = ((sum[0] / divisor) >> (8 - C::kRedBits)) << (8 - C::kRedBits);
            int g = ((sum[1] / divisor) >> (8 - C::kGreenBits)) << (8 - C::kGreenBits);
            int b = ((sum[2] / divisor) >> (8 - C::kBlueBits)) << (8 - C::kBlueBits);
            C::WriteRgb(dst + size_t(y) * size_t(dstPitch) + x * C::kSize, r, g, b);
        }
    }
}

} // namespace

int SmoothBitmap(SurfaceDib* pView)
{
    if (!pView || !UsableView(*pView)) return 0;
    PixelLayout layout = GetDibLayout(pView->pbmi);
    if (layout == PixelLayout::None) return 0;
    LONG pitch = ViewPitch(*pView);
    LONG width = pView->pbmi->bmiHeader.biWidth, height = pView->GetHeight();
    // Every output pixel comes from unsmoothed input: work from a copy.
    std::vector<BYTE> copy(size_t(pitch) * size_t(height));
    if (!copy.empty()) std::memcpy(copy.data(), pView->pvBits, copy.size());
    BYTE* dst = static_cast<BYTE*>(pView->pvBits);
    WithLayout(layout, [&]<PixelLayout L>() { SmoothPixels<L>(width, height, copy.data(), pitch, dst, pitch); });
    return 1;
}
