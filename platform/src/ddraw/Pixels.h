// Pixel formats and pixel access shared by the DirectDraw surfaces and the GDI
// painter. Channels widen by shifting left (no bit replication) and narrow by
// shifting right (truncation), so a colour written and read back loses only
// its low bits.
#pragma once

#include "win/ddraw.h"

#include <cstring>

namespace kv {

struct Channel {
    int shift = 0;   // position of the lowest bit
    int bits = 0;    // width
};

// A pixel format prepared for per-pixel work.
struct PixelLayout {
    int bitCount = 0;        // 4, 8, 16, 24 or 32
    bool palettised = false;
    bool zbuffer = false;
    Channel r, g, b, a;
    DWORD pixelMask = 0;     // all bits of one pixel
};

Channel ChannelOfMask(DWORD mask);
// False for a format the layer does not keep in surfaces.
bool MakeLayout(const DDPIXELFORMAT& format, PixelLayout* pLayout);
bool SameFormat(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b);

inline DWORD ReadPixel(const BYTE* row, int x, int bitCount)
{
    switch (bitCount) {
    case 4: { BYTE v = row[x >> 1]; return (x & 1) ? (v & 0x0F) : (v >> 4); }
    case 8: return row[x];
    case 16: { uint16_t v; std::memcpy(&v, row + 2 * x, 2); return v; }
    case 24: { const BYTE* p = row + 3 * x; return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16); }
    case 32: { uint32_t v; std::memcpy(&v, row + 4 * x, 4); return v; }
    }
    return 0;
}

inline void WritePixel(BYTE* row, int x, int bitCount, DWORD value)
{
    switch (bitCount) {
    case 4: {
        BYTE& v = row[x >> 1];
        v = (x & 1) ? BYTE((v & 0xF0) | (value & 0x0F)) : BYTE((v & 0x0F) | ((value & 0x0F) << 4));
        break;
    }
    case 8: row[x] = BYTE(value); break;
    case 16: { uint16_t v = uint16_t(value); std::memcpy(row + 2 * x, &v, 2); break; }
    case 24: { BYTE* p = row + 3 * x; p[0] = BYTE(value); p[1] = BYTE(value >> 8); p[2] = BYTE(value >> 16); break; }
    case 32: { uint32_t v = value; std::memcpy(row + 4 * x, &v, 4); break; }
    }
}

inline DWORD WidenChannel(DWORD pixel, const Channel& c)
{
    if (c.bits == 0) return 0;
    DWORD v = (pixel >> c.shift) & ((1u << c.bits) - 1u);
    return c.bits >= 8 ? (v >> (c.bits - 8)) : (v << (8 - c.bits));
}

inline DWORD NarrowChannel(DWORD value8, const Channel& c)
{
    if (c.bits == 0) return 0;
    DWORD v = c.bits >= 8 ? (value8 << (c.bits - 8)) : (value8 >> (8 - c.bits));
    return v << c.shift;
}

// Nearest palette entry by squared RGB distance; the lowest index wins ties.
int NearestPaletteIndex(const PALETTEENTRY* palette, int count, int r, int g, int b);

// 0x00RRGGBB of a pixel (palettised: through the palette, black without one)
// and alpha 0..255 (255 for formats without alpha).
uint32_t PixelToRgb(DWORD pixel, const PixelLayout& layout, const PALETTEENTRY* palette);
// A pixel from 0x00RRGGBB and alpha (palettised: nearest entry).
DWORD RgbToPixel(uint32_t rgb, DWORD alpha, const PixelLayout& layout, const PALETTEENTRY* palette, int paletteSize);
DWORD PixelAlpha(DWORD pixel, const PixelLayout& layout);

// A rectangle of pixels in some format: what surfaces and DIB sections share.
struct PixelView {
    BYTE* bits = nullptr;
    LONG pitch = 0;
    int width = 0;
    int height = 0;
    PixelLayout layout;
    const PALETTEENTRY* palette = nullptr;   // palettised views
    int paletteSize = 0;

    BYTE* Row(int y) const { return bits + ptrdiff_t(y) * pitch; }
};

// Copies (and stretches, nearest texel) src rectangle into dst rectangle,
// converting formats through RGB. Rectangles must lie inside their views.
// With a key, source pixels in [keyLow, keyHigh] are skipped.
void StretchCopy(const PixelView& dst, const RECT& dstRect, const PixelView& src, const RECT& srcRect,
                 bool useKey, DWORD keyLow, DWORD keyHigh);

} // namespace kv
