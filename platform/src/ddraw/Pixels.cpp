/*
 * Turns DirectDraw pixel format descriptions into shift-and-width layouts, and copies rectangles
 * of pixels between views with scaling, colour keying and conversion. A layout is worked out once
 * per format, and the per-pixel functions then use it without going back to the masks. StretchCopy
 * chooses the path: equal layouts of 8, 16 or 32 bits run through typed row loops that move raw
 * values, and the rest goes pixel by pixel, by way of RGB and alpha where the layouts differ.
 * Nothing here takes a lock, so callers keep the views' memory and palettes steady during a call.
 */
#include "Pixels.h"

#include <vector>

#include <emmintrin.h>

namespace kv {

// Counts the zeros below the mask and then the run of ones: 0x07E0 gives shift 5 and 6 bits. Ones
// above a gap are not counted.
Channel ChannelOfMask(DWORD mask)
{
    Channel c;
    // A zero mask has no set bit to stop at, so the first loop below would never end.
    if (mask == 0) return c;
    while (!(mask & 1u)) { mask >>= 1; ++c.shift; }
    while (mask & 1u) { mask >>= 1; ++c.bits; }
    return c;
}

// The first matching kind wins, in the order tested. *pLayout is written only on success, so a
// refused format leaves the caller's layout as it was.
bool MakeLayout(const DDPIXELFORMAT& format, PixelLayout* pLayout)
{
    PixelLayout l;
    if (format.dwFlags & DDPF_ZBUFFER) {
        DWORD bits = format.dwZBufferBitDepth;
        if (bits != 16 && bits != 24 && bits != 32) return false;
        l.bitCount = int(bits);
        l.zbuffer = true;
    } else if (format.dwFlags & DDPF_PALETTEINDEXED8) {
        l.bitCount = 8;
        l.palettised = true;
    } else if (format.dwFlags & DDPF_PALETTEINDEXED4) {
        l.bitCount = 4;
        l.palettised = true;
    } else if (format.dwFlags & DDPF_RGB) {
        DWORD bits = format.dwRGBBitCount;
        if (bits != 16 && bits != 24 && bits != 32) return false;
        l.bitCount = int(bits);
        l.r = ChannelOfMask(format.dwRBitMask);
        l.g = ChannelOfMask(format.dwGBitMask);
        l.b = ChannelOfMask(format.dwBBitMask);
        if (format.dwFlags & DDPF_ALPHAPIXELS) l.a = ChannelOfMask(format.dwRGBAlphaBitMask);
        // All three colours are required, while alpha may stay empty. The loop then refuses
        // channels that reach past the pixel, such as mask 0xFF0000 in a 16-bit format (16 + 8 >
        // 16), and channels wider than 8 bits.
        if (l.r.bits == 0 || l.g.bits == 0 || l.b.bits == 0) return false;
        for (const Channel* c : {&l.r, &l.g, &l.b, &l.a})
            if (c->bits > 0 && (c->shift + c->bits > int(bits) || c->bits > 8)) return false;
    } else {
        return false;
    }
    // Shifting a 32-bit value by 32 is undefined, so that depth is handled apart; 4 bits give 0xF
    // and 16 give 0xFFFF.
    l.pixelMask = l.bitCount >= 32 ? 0xFFFFFFFFu : ((1u << l.bitCount) - 1u);
    *pLayout = l;
    return true;
}

bool SameFormat(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b)
{
    const DWORD kinds = DDPF_RGB | DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXED4 | DDPF_ZBUFFER | DDPF_ALPHAPIXELS;
    if ((a.dwFlags & kinds) != (b.dwFlags & kinds)) return false;
    // For palettised formats the kind flag already settles the depth, so the bit count matters
    // only for the other two kinds.
    if (a.dwRGBBitCount != b.dwRGBBitCount && (a.dwFlags & (DDPF_RGB | DDPF_ZBUFFER))) return false;
    if (a.dwFlags & DDPF_RGB) {
        if (a.dwRBitMask != b.dwRBitMask || a.dwGBitMask != b.dwGBitMask || a.dwBBitMask != b.dwBBitMask) return false;
        if ((a.dwFlags & DDPF_ALPHAPIXELS) && a.dwRGBAlphaBitMask != b.dwRGBAlphaBitMask) return false;
    }
    return true;
}

// An empty palette yields index 0. The largest distance, 3 * 255 * 255 = 195075, fits easily in an
// int.
int NearestPaletteIndex(const PALETTEENTRY* palette, int count, int r, int g, int b)
{
    int best = 0;
    int bestDistance = 0x7FFFFFFF;
    for (int i = 0; i < count; ++i) {
        int dr = int(palette[i].peRed) - r, dg = int(palette[i].peGreen) - g, db = int(palette[i].peBlue) - b;
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) { bestDistance = d; best = i; }
    }
    return best;
}

uint32_t PixelToRgb(DWORD pixel, const PixelLayout& layout, const PALETTEENTRY* palette)
{
    if (layout.palettised) {
        if (!palette) return 0;
        // No entry count is passed in, so the index is cut to the pixel's width: below 16 or below
        // 256.
        const PALETTEENTRY& e = palette[pixel & (layout.bitCount == 4 ? 0x0Fu : 0xFFu)];
        return (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
    }
    if (layout.zbuffer) return 0;
    return (WidenChannel(pixel, layout.r) << 16) | (WidenChannel(pixel, layout.g) << 8) | WidenChannel(pixel, layout.b);
}

DWORD PixelAlpha(DWORD pixel, const PixelLayout& layout)
{
    if (layout.a.bits == 0) return 255;
    return WidenChannel(pixel, layout.a);
}

// For a 5-6-5 layout 0xFF8000 becomes 31 << 11 | 32 << 5 = 0xFC00. A channel of zero width
// contributes nothing, so alpha drops out where the format has none.
DWORD RgbToPixel(uint32_t rgb, DWORD alpha, const PixelLayout& layout, const PALETTEENTRY* palette, int paletteSize)
{
    DWORD r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    if (layout.palettised) {
        if (!palette) return 0;
        return DWORD(NearestPaletteIndex(palette, paletteSize, int(r), int(g), int(b)));
    }
    if (layout.zbuffer) return 0;
    return NarrowChannel(r, layout.r) | NarrowChannel(g, layout.g) | NarrowChannel(b, layout.b) |
           NarrowChannel(alpha, layout.a);
}

namespace {

// One row of a keyed copy: the pixels outside [lo, hi] over the destination's (the surfaces
// are distinct: a blit within one surface reads from a copy).
template <typename T>
void KeyedRow(T* __restrict out, const T* __restrict in, int w, T lo, T hi)
{
    for (int x = 0; x < w; ++x) {
        const T v = in[x];
        if (v < lo || v > hi) out[x] = v;
    }
}

// 16-bit pixels eight at a time: v is keyed when v - lo, wrapping, is at most hi - lo.
template <>
void KeyedRow<uint16_t>(uint16_t* __restrict out, const uint16_t* __restrict in, int w, uint16_t lo, uint16_t hi)
{
    // The saturating subtraction below leaves zero exactly for keyed pixels. With lo 10 and hi 12,
    // v = 11 gives 1 - 2, clamped to 0, while v = 9 wraps to 65535 and leaves 65533. This needs hi
    // >= lo, which StretchCopy ensures.
    const __m128i vLo = _mm_set1_epi16(short(lo)), vRange = _mm_set1_epi16(short(uint16_t(hi - lo)));
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        const __m128i keyed = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, vLo), vRange), zero);
        const int bits = _mm_movemask_epi8(keyed);
        if (bits == 0xFFFF) continue;
        __m128i* pOut = reinterpret_cast<__m128i*>(out + x);
        if (bits == 0) {
            _mm_storeu_si128(pOut, v);
            continue;
        }
        const __m128i old = _mm_loadu_si128(pOut);
        // Mixed group: keyed lanes keep the old destination pixel, the others take the source.
        _mm_storeu_si128(pOut, _mm_or_si128(_mm_and_si128(keyed, old), _mm_andnot_si128(keyed, v)));
    }
    // The last w % 8 pixels go singly, so no load or store passes the end of the row.
    for (; x < w; ++x) {
        const uint16_t v = in[x];
        if (v < lo || v > hi) out[x] = v;
    }
}

template <typename T>
void CopyRows(const PixelView& dst, const RECT& d, const PixelView& src, const RECT& s, bool useKey, DWORD lo, DWORD hi)
{
    const int w = int(d.right - d.left), h = int(d.bottom - d.top);
    const int sw = int(s.right - s.left), sh = int(s.bottom - s.top);
    const bool stretch = (w != sw || h != sh);
    std::vector<int> columns;
    if (stretch) {
        columns.resize(size_t(w));
        // Source columns are worked out once for all rows; w = 4 from sw = 2 gives 0, 0, 1, 1. The
        // result stays below sw because x < w.
        for (int x = 0; x < w; ++x) columns[size_t(x)] = int((int64_t(x) * sw) / w);
    }
    for (int y = 0; y < h; ++y) {
        int sy = stretch ? int(s.top) + int((int64_t(y) * sh) / h) : int(s.top) + y;
        const T* in = reinterpret_cast<const T*>(src.Row(sy)) + s.left;
        T* out = reinterpret_cast<T*>(dst.Row(int(d.top) + y)) + d.left;
        if (!stretch && !useKey) {
            std::memmove(out, in, size_t(w) * sizeof(T));
        } else if (!stretch) {
            KeyedRow(out, in, w, T(lo), T(hi));
        } else {
            if (!useKey) {
                for (int x = 0; x < w; ++x) out[x] = in[columns[size_t(x)]];
            } else {
                for (int x = 0; x < w; ++x) {
                    T v = in[columns[size_t(x)]];
                    if (DWORD(v) < lo || DWORD(v) > hi) out[x] = v;
                }
            }
        }
    }
}

} // namespace

void StretchCopy(const PixelView& dst, const RECT& d, const PixelView& src, const RECT& s,
                 bool useKey, DWORD keyLow, DWORD keyHigh)
{
    const int w = int(d.right - d.left), h = int(d.bottom - d.top);
    const int sw = int(s.right - s.left), sh = int(s.bottom - s.top);
    // Empty or inverted rectangles copy nothing, and the divisions by w and h below never see
    // zero.
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
    keyLow &= src.layout.pixelMask;
    keyHigh &= src.layout.pixelMask;
    // An inverted range shrinks to the single colour keyLow.
    if (keyHigh < keyLow) keyHigh = keyLow;

    const PixelLayout& dl = dst.layout;
    const PixelLayout& sl = src.layout;
    // Palettes are not compared: two palettised views of equal depth exchange indices unchanged.
    const bool same = dl.bitCount == sl.bitCount && dl.palettised == sl.palettised && dl.zbuffer == sl.zbuffer &&
                      dl.r.shift == sl.r.shift && dl.r.bits == sl.r.bits && dl.g.shift == sl.g.shift &&
                      dl.g.bits == sl.g.bits && dl.b.shift == sl.b.shift && dl.b.bits == sl.b.bits &&
                      dl.a.shift == sl.a.shift && dl.a.bits == sl.a.bits;
    if (same) {
        switch (dl.bitCount) {
        case 8: CopyRows<uint8_t>(dst, d, src, s, useKey, keyLow, keyHigh); return;
        case 16: CopyRows<uint16_t>(dst, d, src, s, useKey, keyLow, keyHigh); return;
        case 32: CopyRows<uint32_t>(dst, d, src, s, useKey, keyLow, keyHigh); return;
        default: break;
        }
    }
    // Conversions, 4- and 24-bit pixels: one pixel at a time.
    for (int y = 0; y < h; ++y) {
        int sy = int(s.top) + int((int64_t(y) * sh) / h);
        const BYTE* in = src.Row(sy);
        BYTE* out = dst.Row(int(d.top) + y);
        for (int x = 0; x < w; ++x) {
            int sx = int(s.left) + int((int64_t(x) * sw) / w);
            DWORD v = ReadPixel(in, sx, sl.bitCount);
            // The key is tested on the raw source value, before conversion, so it is always in the
            // source's format.
            if (useKey && v >= keyLow && v <= keyHigh) continue;
            if (!same) v = RgbToPixel(PixelToRgb(v, sl, src.palette), PixelAlpha(v, sl), dl, dst.palette, dst.paletteSize);
            WritePixel(out, int(d.left) + x, dl.bitCount, v);
        }
    }
}

} // namespace kv
