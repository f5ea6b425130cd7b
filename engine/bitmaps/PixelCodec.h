// Reading and writing texels of the five direct-colour layouts. Channels widen to 8 bits by
// a left shift with zero low bits and narrow by a right shift; nothing is rounded.
// Used inside the bitmap code only.
#pragma once

#include "bmpconv.h"

#include <cstring>

namespace pixel {

// Channels are ints so that callers can sum weighted texels before dividing. Layouts without alpha
// read a as 0.
struct Rgba {
    int r, g, b, a;
};

// Only declared, so a layout without a specialisation fails to compile. In the specialisations
// WriteRgb keeps any alpha bits in the texel, while WriteAll replaces the whole texel.
template <PixelLayout L> struct Codec;

// Copying the bytes allows p to be unaligned, which a cast to WORD pointer would not.
inline WORD Load16(const BYTE* p)
{
    WORD w;
    std::memcpy(&w, p, 2);
    return w;
}
inline void Store16(BYTE* p, WORD w) { std::memcpy(p, &w, 2); }

template <> struct Codec<PixelLayout::L555> {
    static constexpr int kSize = 2;
    static constexpr int kRedBits = 5, kGreenBits = 5, kBlueBits = 5;
    static Rgba Read(const BYTE* p)
    {
        WORD w = Load16(p);
        // A full field of 31 widens to 248, not 255. The single alpha bit becomes 0x80 or 0.
        return {(w >> 10 & 31) << 3, (w >> 5 & 31) << 3, (w & 31) << 3, (w & 0x8000) ? 0x80 : 0};
    }
    // Raw fields, for key tests.
    static void Fields(const BYTE* p, int* r, int* g, int* b)
    {
        WORD w = Load16(p);
        *r = w >> 10 & 31;
        *g = w >> 5 & 31;
        *b = w & 31;
    }
    static void WriteRgb(BYTE* p, int r, int g, int b)
    {
        // The old texel is read first because its top bit has to survive. Channels must lie in 0
        // to 255: 256 >> 3 is 32, which would spill into the neighbouring field.
        WORD w = Load16(p);
        w = WORD((w & 0x8000) | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
        Store16(p, w);
    }
    static void WriteAll(BYTE* p, Rgba c)
    {
        // Alpha narrows to its top bit, so 127 is stored as 0 and 128 as 1.
        Store16(p, WORD((c.a >> 7) << 15 | (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3)));
    }
};

template <> struct Codec<PixelLayout::L565> {
    static constexpr int kSize = 2;
    static constexpr int kRedBits = 5, kGreenBits = 6, kBlueBits = 5;
    static Rgba Read(const BYTE* p)
    {
        WORD w = Load16(p);
        // Green has six bits and shifts by 2, so its maximum is 252 against 248 for red and blue.
        return {(w >> 11 & 31) << 3, (w >> 5 & 63) << 2, (w & 31) << 3, 0};
    }
    static void Fields(const BYTE* p, int* r, int* g, int* b)
    {
        WORD w = Load16(p);
        *r = w >> 11 & 31;
        *g = w >> 5 & 63;
        *b = w & 31;
    }
    // All 16 bits belong to colour, so nothing needs to be read back and kept.
    static void WriteRgb(BYTE* p, int r, int g, int b) { Store16(p, WORD((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3))); }
    static void WriteAll(BYTE* p, Rgba c) { WriteRgb(p, c.r, c.g, c.b); }
};

template <> struct Codec<PixelLayout::L4444> {
    static constexpr int kSize = 2;
    static constexpr int kRedBits = 4, kGreenBits = 4, kBlueBits = 4;
    static Rgba Read(const BYTE* p)
    {
        WORD w = Load16(p);
        return {(w >> 8 & 15) << 4, (w >> 4 & 15) << 4, (w & 15) << 4, (w >> 12 & 15) << 4};
    }
    static void Fields(const BYTE* p, int* r, int* g, int* b)
    {
        WORD w = Load16(p);
        *r = w >> 8 & 15;
        *g = w >> 4 & 15;
        *b = w & 15;
    }
    static void WriteRgb(BYTE* p, int r, int g, int b)
    {
        WORD w = Load16(p);
        // The mask keeps the four alpha bits at the top of the texel.
        Store16(p, WORD((w & 0xF000) | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4)));
    }
    static void WriteAll(BYTE* p, Rgba c) { Store16(p, WORD((c.a >> 4) << 12 | (c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4))); }
};

template <> struct Codec<PixelLayout::L888> {
    static constexpr int kSize = 3;
    static constexpr int kRedBits = 8, kGreenBits = 8, kBlueBits = 8;
    // Bytes lie in memory as blue, green, red.
    static Rgba Read(const BYTE* p) { return {p[2], p[1], p[0], 0}; }
    static void Fields(const BYTE* p, int* r, int* g, int* b)
    {
        *r = p[2];
        *g = p[1];
        *b = p[0];
    }
    static void WriteRgb(BYTE* p, int r, int g, int b)
    {
        p[2] = BYTE(r);
        p[1] = BYTE(g);
        p[0] = BYTE(b);
    }
    static void WriteAll(BYTE* p, Rgba c) { WriteRgb(p, c.r, c.g, c.b); }
};

template <> struct Codec<PixelLayout::L8888> {
    static constexpr int kSize = 4;
    static constexpr int kRedBits = 8, kGreenBits = 8, kBlueBits = 8;
    static Rgba Read(const BYTE* p) { return {p[2], p[1], p[0], p[3]}; }
    static void Fields(const BYTE* p, int* r, int* g, int* b)
    {
        *r = p[2];
        *g = p[1];
        *b = p[0];
    }
    // The fourth byte is left alone, so alpha survives a colour-only write.
    static void WriteRgb(BYTE* p, int r, int g, int b)
    {
        p[2] = BYTE(r);
        p[1] = BYTE(g);
        p[0] = BYTE(b);
    }
    static void WriteAll(BYTE* p, Rgba c)
    {
        WriteRgb(p, c.r, c.g, c.b);
        p[3] = BYTE(c.a);
    }
};

// Calls f.template operator()<Layout>() for a runtime layout; false for None.
template <typename F> bool WithLayout(PixelLayout layout, F&& f)
{
    // Turns the runtime layout into a template argument once, so pixel loops inside f carry no
    // switch per texel. The result tells only whether f was called.
    switch (layout) {
    case PixelLayout::L555: f.template operator()<PixelLayout::L555>(); return true;
    case PixelLayout::L565: f.template operator()<PixelLayout::L565>(); return true;
    case PixelLayout::L4444: f.template operator()<PixelLayout::L4444>(); return true;
    case PixelLayout::L888: f.template operator()<PixelLayout::L888>(); return true;
    case PixelLayout::L8888: f.template operator()<PixelLayout::L8888>(); return true;
    default: return false;
    }
}

// Both layouts at once: f.template operator()<Src, Dst>().
template <typename F> bool WithLayouts(PixelLayout src, PixelLayout dst, F&& f)
{
    bool ok = false;
    // The outer call fixes S and the inner one D, so f is instantiated for all 25 pairs. If src is
    // None the lambda never runs and ok stays false.
    WithLayout(src, [&]<PixelLayout S>() {
        ok = WithLayout(dst, [&]<PixelLayout D>() { f.template operator()<S, D>(); });
    });
    return ok;
}

// Pitch of a view, the fallback when it is below 1.
inline LONG ViewPitch(const SurfaceDib& view)
{
    return view.lPitch < 1 ? DibFallbackPitch(view.pbmi) : view.lPitch;
}

// A view that carries a header and pixels and whose pitch holds a row.
inline bool UsableView(const SurfaceDib& view)
{
    // Must come first, since the tests below read the header through pbmi.
    if (!view.pbmi || !view.pvBits) return false;
    if (view.pbmi->bmiHeader.biWidth < 0) return false;
    // A view of height 0 passes with any pitch, as it has no row to read.
    return ViewPitch(view) >= (LONG)DibRowBytes(view.pbmi->bmiHeader) || view.GetHeight() == 0;
}

// The colour of pixel x of a row of a palette picture (1, 4 or 8 bits).
inline int PaletteIndex(const BYTE* row, int x, int bits)
{
    // The leftmost pixel sits in the highest bits. At 1 bit, x = 10 is byte 1 shifted right by 5;
    // at 4 bits, x = 5 is the low half of byte 2.
    switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4);
    default: return row[x];
    }
}

// Changes only the bits of pixel x and keeps its neighbours in the same byte. Index bits beyond
// the depth are dropped.
inline void SetPaletteIndex(BYTE* row, int x, int bits, int index)
{
    switch (bits) {
    case 1: {
        // For x = 10 the mask is 0x80 >> 2 = 0x20, in byte 1.
        BYTE m = BYTE(0x80 >> (x & 7));
        row[x >> 3] = BYTE(index & 1 ? (row[x >> 3] | m) : (row[x >> 3] & ~m));
        break;
    }
    case 4:
        if (x & 1) row[x >> 1] = BYTE((row[x >> 1] & 0xF0) | (index & 15));
        else row[x >> 1] = BYTE((row[x >> 1] & 0x0F) | (index & 15) << 4);
        break;
    default: row[x] = BYTE(index); break;
    }
}

// Index of the nearest of n colours (squared distance, lowest index on ties).
inline int NearestColor(const DibColor* table, int n, int r, int g, int b)
{
    // Also the result for an empty table, so the caller must make sure that entry 0 exists.
    int best = 0;
    // Above any real distance, which for 8-bit channels is at most 3 * 255 * 255 = 195075.
    int bestDistance = 0x7FFFFFFF;
    for (int i = 0; i < n; ++i) {
        int dr = table[i].rgbRed - r, dg = table[i].rgbGreen - g, db = table[i].rgbBlue - b;
        int d = dr * dr + dg * dg + db * db;
        // The strict comparison is what keeps the lowest index on ties; palette sharing relies on
        // it.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}

} // namespace pixel
