// Resizing between the five direct-colour layouts, plain and colour-keyed.
//
// Target texel (x, y) maps to source texel (x * rx, y * ry) truncated, with the ratios
// rounded toward zero to single precision. Reductions average the 2 x 2 block at the
// mapped texel; enlargements replicate it. Only red, green and blue are written.
#include "PixelCodec.h"

#include <cmath>

using namespace pixel;

float ResizeRatio(int32_t source, int32_t target)
{
    if (target <= 0 || source <= 0) return 0.0f;
    // Independent of the thread's rounding mode: correct the nearest float downwards until
    // it is the largest float not above the true quotient.
    float f = float(double(source) / double(target));
    while (double(f) * double(target) > double(source)) f = std::nextafter(f, 0.0f);
    for (;;) {
        float up = std::nextafter(f, INFINITY);
        if (double(up) * double(target) > double(source)) break;
        f = up;
    }
    return f;
}

namespace {

struct Geometry {
    LONG sw, sh, sp, tw, th, tp;
    const BYTE* src;
    BYTE* dst;
};

template <PixelLayout S, PixelLayout D>
void PointSample(const Geometry& g)
{
    using CS = Codec<S>;
    using CD = Codec<D>;
    double rx = ResizeRatio(g.sw, g.tw), ry = ResizeRatio(g.sh, g.th);
    for (LONG y = 0; y < g.th; ++y) {
        LONG sy = LONG(double(y) * ry);
        const BYTE* srow = g.src + size_t(sy) * size_t(g.sp);
        BYTE* d = g.dst + size_t(y) * size_t(g.tp);
        for (LONG x = 0; x < g.tw; ++x) {
            LONG sx = LONG(double(x) * rx);
            Rgba c = CS::Read(srow + sx * CS::kSize);
            CD::WriteRgb(d + x * CD::kSize, c.r, c.g, c.b);
        }
    }
}

// The 2 x 2 average at each mapped texel; with keyed set, texels whose fields equal the
// key fields are left out, and a window of key texels only gives the key colour.
template <PixelLayout S, PixelLayout D, bool keyed>
void Average(const Geometry& g, int keyR, int keyG, int keyB)
{
    using CS = Codec<S>;
    using CD = Codec<D>;
    double rx = ResizeRatio(g.sw, g.tw), ry = ResizeRatio(g.sh, g.th);
    for (LONG y = 0; y < g.th; ++y) {
        LONG sy = LONG(double(y) * ry);
        bool below = sy < g.sh - 1;
        const BYTE* srow = g.src + size_t(sy) * size_t(g.sp);
        BYTE* d = g.dst + size_t(y) * size_t(g.tp);
        for (LONG x = 0; x < g.tw; ++x) {
            LONG sx = LONG(double(x) * rx);
            bool right = sx < g.sw - 1;
            const BYTE* p = srow + sx * CS::kSize;
            const BYTE* window[4];
            int count = 0;
            window[count++] = p;
            if (right) window[count++] = p + CS::kSize;
            if (below) window[count++] = p + g.sp;
            if (right && below) window[count++] = p + g.sp + CS::kSize;
            int r = 0, gr = 0, b = 0, n = 0;
            for (int i = 0; i < count; ++i) {
                if constexpr (keyed) {
                    int fr, fg, fb;
                    CS::Fields(window[i], &fr, &fg, &fb);
                    if (fr == keyR && fg == keyG && fb == keyB) continue;
                }
                Rgba c = CS::Read(window[i]);
                r += c.r;
                gr += c.g;
                b += c.b;
                ++n;
            }
            if (n > 0) {
                CD::WriteRgb(d + x * CD::kSize, r / n, gr / n, b / n);
            } else {
                CD::WriteRgb(d + x * CD::kSize, keyR << (8 - CS::kRedBits), keyG << (8 - CS::kGreenBits),
                             keyB << (8 - CS::kBlueBits));
            }
        }
    }
}

// Steps shared by both entry points: pitch completion (stored back into the views),
// layout decoding and the views' sizes. False when nothing may be written.
bool Prepare(SurfaceDib* pSource, SurfaceDib* pTarget, PixelLayout* pSrc, PixelLayout* pDst, Geometry* pGeometry)
{
    if (!pSource || !pTarget) return false;
    if (pSource->lPitch < 1) pSource->lPitch = DibFallbackPitch(pSource->pbmi);
    if (pTarget->lPitch < 1) pTarget->lPitch = DibFallbackPitch(pTarget->pbmi);
    *pSrc = GetDibLayout(pSource->pbmi);
    *pDst = GetDibLayout(pTarget->pbmi);
    if (*pSrc == PixelLayout::None || *pDst == PixelLayout::None) return false;
    if (!UsableView(*pSource) || !UsableView(*pTarget)) return false;
    Geometry& g = *pGeometry;
    g.sw = pSource->pbmi->bmiHeader.biWidth;
    g.sh = pSource->GetHeight();
    g.sp = pSource->lPitch;
    g.tw = pTarget->pbmi->bmiHeader.biWidth;
    g.th = pTarget->GetHeight();
    g.tp = pTarget->lPitch;
    g.src = static_cast<const BYTE*>(pSource->pvBits);
    g.dst = static_cast<BYTE*>(pTarget->pvBits);
    return true;
}

} // namespace

BOOL ResizeBitmap(SurfaceDib* pSource, SurfaceDib* pTarget)
{
    PixelLayout src, dst;
    Geometry g;
    if (!Prepare(pSource, pTarget, &src, &dst, &g)) return FALSE;
    if (g.tw == 0 || g.th == 0) return TRUE;
    if (g.sw == 0 || g.sh == 0) return FALSE; // nothing to sample from
    bool reduce = g.sw > g.tw || g.sh > g.th;
    WithLayouts(src, dst, [&]<PixelLayout S, PixelLayout D>() {
        if (reduce) Average<S, D, false>(g, 0, 0, 0);
        else PointSample<S, D>(g);
    });
    return TRUE;
}

BOOL ResizeBitmapKeyed(SurfaceDib* pSource, SurfaceDib* pTarget, COLORREF key)
{
    PixelLayout src, dst;
    Geometry g;
    if (!Prepare(pSource, pTarget, &src, &dst, &g)) return FALSE;
    if (g.tw == 0 || g.th == 0) return TRUE;
    if (g.sw == 0 || g.sh == 0) return FALSE;
    bool reduce = g.sw > g.tw || g.sh > g.th;
    int r = GetRValue(key), gr = GetGValue(key), b = GetBValue(key);
    WithLayouts(src, dst, [&]<PixelLayout S, PixelLayout D>() {
        using CS = Codec<S>;
        if (reduce)
            Average<S, D, true>(g, r >> (8 - CS::kRedBits), gr >> (8 - CS::kGreenBits), b >> (8 - CS::kBlueBits));
        else
            PointSample<S, D>(g);
    });
    return TRUE;
}
