// DIB views and the classification of their pixel layouts.
#include "bmpconv.h"

#include "3derr.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Without a sink the formatting is skipped altogether. The finished line is passed on through
// "%s", so a percent sign in a file name is not read as a format a second time. Lines are cut at
// 511 characters.
void BitmapTrace(const char* pszFormat, ...)
{
    if (!GetEngineTraceSink()) return;
    char line[512];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(line, sizeof line, pszFormat, args);
    va_end(args);
    EngineTrace("%s", line);
}

// A negative biHeight marks a DIB stored top row first; callers get the number of rows either way.
LONG SurfaceDib::GetHeight() const
{
    if (!pbmi) return 0;
    LONG h = pbmi->bmiHeader.biHeight;
    return h < 0 ? -h : h;
}

void SurfaceDib::Free()
{
    // Matches the calloc calls of CreateBitmapView. The pointers are cleared afterwards, so a
    // second Free does nothing.
    std::free(pbmi);
    std::free(pvBits);
    pbmi = nullptr;
    pvBits = nullptr;
    lPitch = 0;
}

// Counts the lowest unbroken run of set bits: 0x07E0 is shifted right five times to 0x3F and gives
// 6. The test for zero is needed because the first loop would never end without a set bit.
int CountMaskBits(DWORD mask)
{
    if (mask == 0) return 0;
    while ((mask & 1u) == 0) mask >>= 1;
    int n = 0;
    while (mask & 1u) {
        ++n;
        mask >>= 1;
    }
    return n;
}

// Alpha is whatever the three colours leave of the pixel: 16 bits without masks give 5, 5, 5 and
// 1, and 32 bits give 8, 8, 8 and 8. The outputs are untouched when the result is false, as for
// palette pictures without masks.
bool GetPixelLayout(int* pRed, int* pGreen, int* pBlue, int* pAlpha, const DibInfo* pbmi)
{
    if (!pbmi) return false;
    const DibInfoHeader& h = pbmi->bmiHeader;
    int r, g, b;
    if (h.biCompression == kDibBitFields) {
        const DWORD* masks = DibMasks(pbmi);
        r = CountMaskBits(masks[0]);
        g = CountMaskBits(masks[1]);
        b = CountMaskBits(masks[2]);
    } else if (h.biBitCount == 16) {
        r = g = b = 5;
    } else if (h.biBitCount == 24 || h.biBitCount == 32) {
        r = g = b = 8;
    } else {
        return false;
    }
    *pRed = r;
    *pGreen = g;
    *pBlue = b;
    *pAlpha = int(h.biBitCount) - r - g - b;
    return true;
}

// The 5-5-5 and 5-6-5 layouts are accepted with any alpha count, whereas the two 8-8-8 layouts
// differ by alpha alone.
PixelLayout ClassifyPixelLayout(int red, int green, int blue, int alpha)
{
    if (red == 5 && green == 5 && blue == 5) return PixelLayout::L555;
    if (red == 5 && green == 6 && blue == 5) return PixelLayout::L565;
    if (alpha == 4 && red == 4 && green == 4 && blue == 4) return PixelLayout::L4444;
    if (alpha == 0 && red == 8 && green == 8 && blue == 8) return PixelLayout::L888;
    if (alpha == 8 && red == 8 && green == 8 && blue == 8) return PixelLayout::L8888;
    return PixelLayout::None;
}

PixelLayout GetDibLayout(const DibInfo* pbmi)
{
    // The check of the bit count matters for headers with masks: 5-5-5 masks in a 32-bit header
    // leave 17 for alpha and still classify as L555, which is then refused because the texel is
    // not 16 bits.
    int r, g, b, a;
    if (!GetPixelLayout(&r, &g, &b, &a, pbmi)) return PixelLayout::None;
    PixelLayout layout = ClassifyPixelLayout(r, g, b, a);
    // The layout fixes the texel size: a header whose bit count disagrees is not one of the five.
    int bits = pbmi->bmiHeader.biBitCount;
    switch (layout) {
    case PixelLayout::L555:
    case PixelLayout::L565:
    case PixelLayout::L4444: return bits == 16 ? layout : PixelLayout::None;
    case PixelLayout::L888: return bits == 24 ? layout : PixelLayout::None;
    case PixelLayout::L8888: return bits == 32 ? layout : PixelLayout::None;
    default: return PixelLayout::None;
    }
}

// Bytes that hold pixels, rounded up: 10 pixels of 1 bit take 2 bytes. The product is formed in 64
// bits so that it cannot overflow, and a negative width gives 0.
int32_t DibRowBytes(const DibInfoHeader& header)
{
    int64_t bits = int64_t(header.biBitCount) * int64_t(header.biWidth);
    if (bits < 0) return 0;
    return int32_t((bits + 7) / 8);
}

// Rounds up to the four-byte row alignment of DIBs: 5 pixels of 24 bits are 15 bytes, padded to
// 16.
int32_t DibPaddedRowBytes(const DibInfoHeader& header)
{
    return (DibRowBytes(header) + 3) & ~3;
}

// Unlike DibPaddedRowBytes this rounds down and adds no padding: 5 pixels of 24 bits give 15, and
// 10 pixels of 1 bit give 1.
LONG DibFallbackPitch(const DibInfo* pbmi)
{
    if (!pbmi) return 0;
    int64_t bits = int64_t(pbmi->bmiHeader.biBitCount) * int64_t(pbmi->bmiHeader.biWidth);
    return LONG(bits / 8);
}

// Makes a zero-filled DIB whose header and pixels belong to the caller, who gives them back with
// Free. Zero sides are accepted, and a negative height is kept in the header while its magnitude
// sets the size.
SurfaceDib CreateBitmapView(LONG width, LONG height, int bitCount, DWORD redMask, DWORD greenMask, DWORD blueMask)
{
    if (width < 0 || width > kMaxBitmapSide || height < -kMaxBitmapSide || height > kMaxBitmapSide)
        throw CBitmapError("Picture size out of range");
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        throw CBitmapError("Unsupported bit count");
    SurfaceDib view;
    view.pbmi = static_cast<DibInfo*>(std::calloc(1, sizeof(DibInfo)));
    if (!view.pbmi) throw CBitmapError("Out of memory");
    DibInfoHeader& h = view.pbmi->bmiHeader;
    h.biSize = sizeof(DibInfoHeader);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bitCount);
    // A 16-bit picture always gets masks, 5-6-5 if none are given. At 24 and 32 bits masks are
    // stored only when one is given, and below 16 bits they are ignored.
    if (bitCount == 16 || redMask || greenMask || blueMask) {
        if (bitCount >= 16) {
            h.biCompression = kDibBitFields;
            DWORD* masks = DibMasks(view.pbmi);
            if (redMask || greenMask || blueMask) {
                masks[0] = redMask;
                masks[1] = greenMask;
                masks[2] = blueMask;
            } else {
                masks[0] = 0xF800;
                masks[1] = 0x07E0;
                masks[2] = 0x001F;
            }
        }
    }
    if (bitCount < 16) {
        h.biClrUsed = 1u << bitCount;
        h.biClrImportant = h.biClrUsed;
    }
    view.lPitch = DibPaddedRowBytes(h);
    LONG rows = height < 0 ? -height : height;
    size_t bytes = size_t(view.lPitch) * size_t(rows);
    h.biSizeImage = DWORD(bytes);
    // At least one byte is requested, so that a null pointer means lack of memory and not an empty
    // picture.
    view.pvBits = std::calloc(bytes ? bytes : 1, 1);
    if (!view.pvBits) {
        view.Free();
        throw CBitmapError("Out of memory");
    }
    return view;
}
