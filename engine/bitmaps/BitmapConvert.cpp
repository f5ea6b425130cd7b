// Conversion of pictures between pixel layouts, palette pictures included.
#include "PixelCodec.h"

#include <cstdlib>
#include <cstring>

using namespace pixel;

// Converts pictures between memory views whose layouts and pitches may differ, returning 1 on
// success and 0 on refusal. ConvertBitmapFormat is the general way in: palette pictures go to
// ConvertBitmapWithGdi, matching true-colour layouts to CopyBitmapRows, and the rest through the
// pixel codecs. ConvertPaletteBitmapTo16Bit creates its own target, and the flag declared here
// decides whether that target is 5-5-5 or 5-6-5.
BYTE g_bSettingUpLandscape = 0;

namespace {

// Both layouts are template arguments, so the layout is chosen once per picture and not again for
// each pixel.
template <PixelLayout S, PixelLayout D>
void ConvertPixels(LONG width, LONG height, const BYTE* src, LONG srcPitch, BYTE* dst, LONG dstPitch)
{
    for (LONG y = 0; y < height; ++y) {
        const BYTE* s = src + size_t(y) * size_t(srcPitch);
        BYTE* d = dst + size_t(y) * size_t(dstPitch);
        for (LONG x = 0; x < width; ++x) Codec<D>::WriteAll(d + x * Codec<D>::kSize, Codec<S>::Read(s + x * Codec<S>::kSize));
    }
}

// Number of colours a palette picture's table offers.
int TableColours(const DibInfoHeader& h)
{
    // A used count of zero, or one not below the full table, means the full table: at 8 bits a
    // count of 20 gives 20, while 0 gives 256.
    int full = 1 << h.biBitCount;
    int used = int(h.biClrUsed);
    return used > 0 && used < full ? used : full;
}

} // namespace

// Copies raw rows without decoding, so both views must already share a layout. Only the rows that
// both views have are copied.
int CopyBitmapRows(SurfaceDib source, SurfaceDib* pTarget)
{
    if (!pTarget || !UsableView(source) || !UsableView(*pTarget)) return 0;
    LONG srcPitch = ViewPitch(source), dstPitch = ViewPitch(*pTarget);
    LONG rows = source.GetHeight();
    if (pTarget->GetHeight() < rows) rows = pTarget->GetHeight();
    // The shorter pitch bounds each copy, so neither the source row nor the target row is overrun.
    size_t bytes = size_t(srcPitch < dstPitch ? srcPitch : dstPitch);
    const BYTE* src = static_cast<const BYTE*>(source.pvBits);
    BYTE* dst = static_cast<BYTE*>(pTarget->pvBits);
    for (LONG y = 0; y < rows; ++y) std::memmove(dst + size_t(y) * size_t(dstPitch), src + size_t(y) * size_t(srcPitch), bytes);
    return 1;
}

// Handles the cases where either side has a palette, and true colour too. The sizes must match
// exactly, and the target's colour table may be rewritten on the way.
int ConvertBitmapWithGdi(SurfaceDib source, SurfaceDib* pTarget)
{
    if (!pTarget || !UsableView(source) || !UsableView(*pTarget)) return 0;
    const DibInfoHeader& sh = source.pbmi->bmiHeader;
    const DibInfoHeader& th = pTarget->pbmi->bmiHeader;
    LONG width = sh.biWidth, height = source.GetHeight();
    // A target of another size would receive a blank picture: that is a failure.
    if (th.biWidth != width || pTarget->GetHeight() != height) return 0;
    bool srcPalette = sh.biBitCount < 16, dstPalette = th.biBitCount < 16;
    if (srcPalette && sh.biBitCount != 1 && sh.biBitCount != 4 && sh.biBitCount != 8) return 0;
    if (dstPalette && th.biBitCount != 1 && th.biBitCount != 4 && th.biBitCount != 8) return 0;
    PixelLayout srcLayout = srcPalette ? PixelLayout::None : GetDibLayout(source.pbmi);
    PixelLayout dstLayout = dstPalette ? PixelLayout::None : GetDibLayout(pTarget->pbmi);
    if ((!srcPalette && srcLayout == PixelLayout::None) || (!dstPalette && dstLayout == PixelLayout::None)) return 0;

    // The source's used colours replace the target's when the target has no more bits.
    DWORD n = sh.biClrUsed > 256 ? 256 : sh.biClrUsed;
    // This must come before the nearest-colour search, which then matches against the table just
    // copied. An 8-bit source with 20 used colours hands 20 entries to an 8-bit target; a source
    // with a used count of zero leaves the target's table as it was.
    if (n > 0 && sh.biBitCount >= th.biBitCount)
        std::memcpy(pTarget->pbmi->bmiColors, source.pbmi->bmiColors, n * sizeof(DibColor));

    LONG srcPitch = ViewPitch(source), dstPitch = ViewPitch(*pTarget);
    const BYTE* src = static_cast<const BYTE*>(source.pvBits);
    BYTE* dst = static_cast<BYTE*>(pTarget->pvBits);
    int dstColours = dstPalette ? TableColours(th) : 0;
    const DibColor* dstTable = pTarget->pbmi->bmiColors;

    if (!srcPalette && !dstPalette) {
        WithLayouts(srcLayout, dstLayout, [&]<PixelLayout S, PixelLayout D>() {
            ConvertPixels<S, D>(width, height, src, srcPitch, dst, dstPitch);
        });
        return 1;
    }

    // Colour of every pixel through one decoder, then encoded for the target.
    auto decode = [&](const BYTE* row, LONG x) -> Rgba {
        // Palette entries carry no alpha here, so the decoded colour has alpha 0.
        if (srcPalette) {
            const DibColor& c = source.pbmi->bmiColors[PaletteIndex(row, int(x), sh.biBitCount)];
            return {c.rgbRed, c.rgbGreen, c.rgbBlue, 0};
        }
        Rgba c{};
        WithLayout(srcLayout, [&]<PixelLayout S>() { c = Codec<S>::Read(row + x * Codec<S>::kSize); });
        return c;
    };
    int cache[256];
    // Each source index is matched against the target table once. An 8-bit picture of 640 by 480
    // then needs at most 256 searches instead of 307200.
    bool cached[256] = {};
    for (LONG y = 0; y < height; ++y) {
        const BYTE* s = src + size_t(y) * size_t(srcPitch);
        BYTE* d = dst + size_t(y) * size_t(dstPitch);
        for (LONG x = 0; x < width; ++x) {
            if (dstPalette) {
                int index;
                if (srcPalette) {
                    int si = PaletteIndex(s, int(x), sh.biBitCount);
                    if (!cached[si]) {
                        const DibColor& c = source.pbmi->bmiColors[si];
                        cache[si] = NearestColor(dstTable, dstColours, c.rgbRed, c.rgbGreen, c.rgbBlue);
                        cached[si] = true;
                    }
                    index = cache[si];
                } else {
                    // True-colour pixels are not remembered by the cache, so each one costs a full
                    // search of the target table.
                    Rgba c = decode(s, x);
                    index = NearestColor(dstTable, dstColours, c.r, c.g, c.b);
                }
                SetPaletteIndex(d, int(x), th.biBitCount, index);
            } else {
                Rgba c = decode(s, x);
                WithLayout(dstLayout, [&]<PixelLayout D>() { Codec<D>::WriteAll(d + x * Codec<D>::kSize, c); });
            }
        }
    }
    return 1;
}

int ConvertBitmapFormat(SurfaceDib source, SurfaceDib target)
{
    if (!UsableView(source) || !UsableView(target)) return 0;
    // The views were passed by value, so settling their pitches here leaves the caller's views
    // unchanged.
    source.lPitch = ViewPitch(source);
    target.lPitch = ViewPitch(target);
    LONG width = source.pbmi->bmiHeader.biWidth, height = source.GetHeight();
    // Never write past the target: a larger picture is refused.
    if (target.pbmi->bmiHeader.biWidth < width || target.GetHeight() < height) return 0;
    // The palette route demands equal sizes, whereas the true-colour route below also accepts a
    // target larger than the source and fills only the part the source covers.
    if (source.pbmi->bmiHeader.biBitCount < 16 || target.pbmi->bmiHeader.biBitCount < 16)
        return ConvertBitmapWithGdi(source, &target);

    int sr, sg, sb, sa, tr, tg, tb, ta;
    if (!GetPixelLayout(&sr, &sg, &sb, &sa, source.pbmi) || !GetPixelLayout(&tr, &tg, &tb, &ta, target.pbmi)) return 0;
    PixelLayout srcLayout = GetDibLayout(source.pbmi), dstLayout = GetDibLayout(target.pbmi);
    if (srcLayout == PixelLayout::None || dstLayout == PixelLayout::None) return 0;
    if (sr == tr && sg == tg && sb == tb && sa == ta) return CopyBitmapRows(source, &target);

    const BYTE* src = static_cast<const BYTE*>(source.pvBits);
    BYTE* dst = static_cast<BYTE*>(target.pvBits);
    WithLayouts(srcLayout, dstLayout, [&]<PixelLayout S, PixelLayout D>() {
        ConvertPixels<S, D>(width, height, src, source.lPitch, dst, target.lPitch);
    });
    return 1;
}

// On success the caller owns the new view in pResult and must free it; on failure pResult is left
// untouched.
int ConvertPaletteBitmapTo16Bit(SurfaceDib source, SurfaceDib* pResult)
{
    if (!pResult || !UsableView(source) || source.pbmi->bmiHeader.biBitCount >= 16) return 0;
    const DibInfoHeader& sh = source.pbmi->bmiHeader;
    SurfaceDib result;
    try {
        // The first set of masks is 5-5-5 and the second 5-6-5. The height is passed with its
        // sign, as the source header has it.
        if (g_bSettingUpLandscape)
            result = CreateBitmapView(sh.biWidth, sh.biHeight, 16, 0x7C00, 0x03E0, 0x001F);
        else
            result = CreateBitmapView(sh.biWidth, sh.biHeight, 16, 0xF800, 0x07E0, 0x001F);
    } catch (const CBitmapError&) {
        return 0;
    }
    DibInfoHeader& rh = result.pbmi->bmiHeader;
    rh.biXPelsPerMeter = sh.biXPelsPerMeter;
    rh.biYPelsPerMeter = sh.biYPelsPerMeter;
    // A 16-bit picture has no colour table, so the source's colour counts are not carried over.
    rh.biClrUsed = 0;
    rh.biClrImportant = 0;
    if (!ConvertBitmapWithGdi(source, &result)) {
        result.Free();
        return 0;
    }
    *pResult = result;
    return 1;
}
