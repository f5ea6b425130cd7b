// BMP files onto views: conversion, palette reduction, resizing and alpha pictures.
#include "3dmath.h"
#include "PixelCodec.h"

#include <cstdlib>
#include <cstring>

using namespace pixel;

namespace {

// Reads a picture; a damaged file is traced and gives false.
bool ReadPicture(CBitmapStream& stream, SurfaceDib* pView)
{
    // Failure comes in two ways: an exception for a damaged picture, traced here, and false for an
    // unsupported compression, which the header reader has already traced.
    try {
        if (ReadBitmapFile(stream, pView)) return true;
    } catch (const CBitmapError& e) {
        BitmapTrace("%s", e.what());
    }
    pView->Free();
    return false;
}

// A palette picture becomes a 16-bit one; true-colour pictures stay.
bool WidenPalettePicture(SurfaceDib* pView)
{
    if (pView->pbmi->bmiHeader.biBitCount >= 16) return true;
    SurfaceDib wide;
    // The palette picture is freed only once its replacement exists. On failure the view still
    // holds the old picture, and the caller frees it as usual.
    if (!ConvertPaletteBitmapTo16Bit(*pView, &wide)) return false;
    pView->Free();
    *pView = wide;
    return true;
}

} // namespace

// Picks one of three routes by bit depth. A true-colour target takes the picture widened to at
// least 16 bits, a palette target takes a true-colour picture by way of a 16-bit one, and palette
// to palette converts directly. The target is a copy of the view, but its pixel memory is the
// caller's and is written in place.
int LoadBitmapIntoView(CBitmapStream& stream, SurfaceDib target)
{
    if (!UsableView(target)) return 0;
    SurfaceDib picture;
    if (!ReadPicture(stream, &picture)) return 0;
    int result = 0;
    int targetBits = target.pbmi->bmiHeader.biBitCount;
    int pictureBits = picture.pbmi->bmiHeader.biBitCount;
    if (targetBits >= 16) {
        // The picture may be smaller than the target but not larger, because ConvertBitmapFormat
        // refuses that.
        if (WidenPalettePicture(&picture)) result = ConvertBitmapFormat(picture, target);
    } else if (pictureBits >= 16) {
        // Through a 5-5-5 picture of the target's size, then to the target's palette.
        SurfaceDib temp;
        try {
            temp = CreateBitmapView(target.pbmi->bmiHeader.biWidth, target.pbmi->bmiHeader.biHeight, 16, 0x7C00, 0x03E0,
                                    0x001F);
        } catch (const CBitmapError&) {
            picture.Free();
            return 0;
        }
        // The second step runs only if the first succeeded, and the temporary picture is freed
        // either way.
        result = ConvertBitmapFormat(picture, temp) && ConvertToPaletteBitmap(temp, &target) ? 1 : 0;
        temp.Free();
    } else {
        target.lPitch = ViewPitch(target);
        // This route needs picture and target to be of equal size.
        result = ConvertBitmapWithGdi(picture, &target);
    }
    picture.Free();
    return result;
}

BOOL SetBitmapOntoView(CBitmapStream& stream, SurfaceDib* pView)
{
    if (!pView || !LoadBitmapIntoView(stream, *pView)) {
        BitmapTrace("Failed to set bitmap onto surface: %s", "Conversion failed");
        return FALSE;
    }
    return TRUE;
}

// Loads the picture at its own size into a view obtained from the holder, then converts or resizes
// it onto the target. The holder decides where that intermediate picture lives, so Acquire and
// Release must be paired.
BOOL StretchBitmapOntoView(CBitmapStream& stream, SurfaceDib* pView, CPictureHolder& holder)
{
    if (!pView || !UsableView(*pView)) return FALSE;
    BitmapHeaders headers;
    bool bHeaders = false;
    try {
        // Reading the headers puts the stream back at the picture's start, which SetBitmapOntoView
        // needs because it reads the same picture again from the beginning.
        bHeaders = ReadBitmapHeaders(stream, &headers);
    } catch (const CBitmapError& e) {
        BitmapTrace("%s", e.what());
    }
    BOOL ok = FALSE;
    SurfaceDib temp;
    // When Acquire fails nothing was obtained, so Release is called only inside this branch.
    if (bHeaders && holder.Acquire(headers.width, headers.rows, *pView, &temp)) {
        ok = SetBitmapOntoView(stream, &temp);
        if (ok) {
            // Equal sizes need only a format conversion; any other size goes through ResizeBitmap.
            if (pView->pbmi->bmiHeader.biWidth == headers.width && pView->GetHeight() == headers.rows)
                ok = ConvertBitmapFormat(temp, *pView) ? TRUE : FALSE;
            else
                ok = ResizeBitmap(&temp, pView);
            // Rows arrive in file order: a bottom-up file is turned upright, a top-down
            // one already is.
            if (ok && !headers.bTopDown) ok = FlipDIBVertically(pView) ? TRUE : FALSE;
        }
        holder.Release(&temp);
    }
    if (!ok) BitmapTrace("Failed to stretch bitmap onto surface: %s", "Conversion failed");
    return ok;
}

namespace {

// Keeps the picture in memory of its own, in the target's format.
class CMemoryPictureHolder : public CPictureHolder {
public:
    // Creates a view of the picture's size with the target's bit depth and, for a bitfield target,
    // its three channel masks. Returns false instead of throwing when the view cannot be made.
    bool Acquire(LONG width, LONG height, const SurfaceDib& target, SurfaceDib* pView) override
    {
        const int bits = target.pbmi->bmiHeader.biBitCount;
        const DWORD* masks = DibMasks(target.pbmi);
        try {
            if (bits >= 16 && target.pbmi->bmiHeader.biCompression == kDibBitFields)
                *pView = CreateBitmapView(width, height, bits, masks[0], masks[1], masks[2]);
            else
                *pView = CreateBitmapView(width, height, bits);
            // The compression field tells whether the masks count, so it is copied for the new
            // view to be read in the same way as the target.
            if (bits >= 16) pView->pbmi->bmiHeader.biCompression = target.pbmi->bmiHeader.biCompression;
        } catch (const CBitmapError&) {
            return false;
        }
        return true;
    }
    void Release(SurfaceDib* pView) override { pView->Free(); }
};

} // namespace

BOOL StretchBitmapOntoView(CBitmapStream& stream, SurfaceDib* pView)
{
    // The holder lives only for this call, and the intermediate picture is freed through it before
    // the call returns.
    CMemoryPictureHolder holder;
    return StretchBitmapOntoView(stream, pView, holder);
}

namespace {

// Writes the red channel of one picture into the alpha bits of another and leaves the target's
// colour bits as they are. A is the layout of the alpha picture and T that of the target.
template <PixelLayout A, PixelLayout T>
void CopyAlpha(LONG width, LONG height, const BYTE* src, LONG srcPitch, BYTE* dst, LONG dstPitch)
{
    for (LONG y = 0; y < height; ++y) {
        const BYTE* s = src + size_t(y) * size_t(srcPitch);
        BYTE* d = dst + size_t(y) * size_t(dstPitch) ;
        for (LONG x = 0; x < width; ++x) {
            int red = Codec<A>::Read(s + x * Codec<A>::kSize).r; // widened to 8 bits
            BYTE* p = d + x * Codec<T>::kSize;
            if constexpr (T == PixelLayout::L555) {
                // One alpha bit remains, so red from 128 up sets it and anything lower clears it.
                Store16(p, WORD((Load16(p) & 0x7FFF) | (red >> 7) << 15));
            } else if constexpr (T == PixelLayout::L4444) {
                // Keeps the top four bits of red: 200 >> 4 is 12, which puts 0xC in the highest
                // four bits.
                Store16(p, WORD((Load16(p) & 0x0FFF) | (red >> 4) << 12));
            } else {
                p[3] = BYTE(red);
            }
        }
    }
}

BOOL AlphaOntoView(CBitmapStream& stream, SurfaceDib* pTarget)
{
    if (!pTarget || !UsableView(*pTarget)) return FALSE;
    int bits = pTarget->pbmi->bmiHeader.biBitCount;
    // Palette and 24-bit targets have no room for alpha.
    if (bits < 16 || bits == 24) return FALSE;
    SurfaceDib alpha;
    try {
        if (!ReadBitmapFile(stream, &alpha)) return FALSE;
    } catch (const CBitmapError&) {
        alpha.Free();
        return FALSE;
    }
    BOOL ok = FALSE;
    if (WidenPalettePicture(&alpha)) {
        PixelLayout a = GetDibLayout(alpha.pbmi), t = GetDibLayout(pTarget->pbmi);
        // Palette pictures have been widened to one of these two 16-bit layouts by now, so a
        // 24-bit or 32-bit alpha picture is refused here.
        bool alphaOk = a == PixelLayout::L555 || a == PixelLayout::L565;
        bool targetOk = t == PixelLayout::L555 || t == PixelLayout::L4444 || t == PixelLayout::L8888;
        if (alphaOk && targetOk) {
            // An alpha picture larger than its target is clipped to the target.
            LONG width = alpha.pbmi->bmiHeader.biWidth, height = alpha.GetHeight();
            if (pTarget->pbmi->bmiHeader.biWidth < width) width = pTarget->pbmi->bmiHeader.biWidth;
            if (pTarget->GetHeight() < height) height = pTarget->GetHeight();
            const BYTE* src = static_cast<const BYTE*>(alpha.pvBits);
            BYTE* dst = static_cast<BYTE*>(pTarget->pvBits);
            LONG srcPitch = ViewPitch(alpha), dstPitch = ViewPitch(*pTarget);
            WithLayout(a, [&]<PixelLayout A>() {
                // The generic lambda is compiled for each layout, and this test keeps CopyAlpha
                // from being built for sources that alphaOk has already ruled out.
                if constexpr (A == PixelLayout::L555 || A == PixelLayout::L565) {
                    if (t == PixelLayout::L555) CopyAlpha<A, PixelLayout::L555>(width, height, src, srcPitch, dst, dstPitch);
                    else if (t == PixelLayout::L4444) CopyAlpha<A, PixelLayout::L4444>(width, height, src, srcPitch, dst, dstPitch);
                    else CopyAlpha<A, PixelLayout::L8888>(width, height, src, srcPitch, dst, dstPitch);
                }
            });
            // Set once the layouts were accepted; clipping the alpha picture does not count as a
            // failure.
            ok = TRUE;
        }
    }
    alpha.Free();
    return ok;
}

} // namespace

BOOL SetAlphaBitsOntoView(CBitmapStream& stream, SurfaceDib* pTarget)
{
    if (AlphaOntoView(stream, pTarget)) return TRUE;
    BitmapTrace("Failed to set alpha bits onto surface: %s", "Conversion failed");
    return FALSE;
}

// Puts an "a" before the extension, which becomes ".bmp" whatever it was: "wall.bmp" gives
// "walla.bmp". A name without a dot is returned unchanged.
std::string AlphaBitmapName(const std::string& bitmapName)
{
    size_t dot = bitmapName.rfind('.');
    if (dot == std::string::npos) return bitmapName;
    return bitmapName.substr(0, dot) + "a.bmp";
}

// Blends the picture over the background and writes the result back into the picture. The mask's
// red channel is the picture's weight, and x and y give the place of the picture's first pixel in
// the background. Unsuitable views or layouts make it return without a change.
void BlendBitmapOverBackground(SurfaceDib* pPicture, SurfaceDib* pMask, SurfaceDib* pBackground, int x, int y)
{
    if (!pPicture || !pMask || !pBackground || !UsableView(*pPicture) || !UsableView(*pMask) ||
        !UsableView(*pBackground))
        return;
    PixelLayout layout = GetDibLayout(pPicture->pbmi);
    if (layout == PixelLayout::None || layout == PixelLayout::L4444) return;
    // The mask and the background are read in the picture's layout; only the parts that
    // lie inside both are blended.
    if (GetDibLayout(pMask->pbmi) != layout || GetDibLayout(pBackground->pbmi) != layout) return;
    // The blended area is the part that picture and mask have in common, counted from their first
    // pixel.
    LONG width = pPicture->pbmi->bmiHeader.biWidth, height = pPicture->GetHeight();
    if (pMask->pbmi->bmiHeader.biWidth < width) width = pMask->pbmi->bmiHeader.biWidth;
    if (pMask->GetHeight() < height) height = pMask->GetHeight();
    LONG bw = pBackground->pbmi->bmiHeader.biWidth, bh = pBackground->GetHeight();
    LONG picPitch = ViewPitch(*pPicture), maskPitch = ViewPitch(*pMask), backPitch = ViewPitch(*pBackground);
    BYTE* pic = static_cast<BYTE*>(pPicture->pvBits);
    const BYTE* mask = static_cast<const BYTE*>(pMask->pvBits);
    const BYTE* back = static_cast<const BYTE*>(pBackground->pvBits);
    WithLayout(layout, [&]<PixelLayout L>() {
        using C = Codec<L>;
        for (LONG py = 0; py < height; ++py) {
            LONG by = y + py;
            // Rows and columns that fall outside the background are skipped, so those picture
            // pixels keep their colour. This also allows a negative x or y.
            if (by < 0 || by >= bh) continue;
            for (LONG px = 0; px < width; ++px) {
                LONG bx = x + px;
                if (bx < 0 || bx >= bw) continue;
                BYTE* p = pic + size_t(py) * size_t(picPitch) + px * C::kSize;
                // The weight runs from 0 for background alone to 1 for picture alone. Mask red 204
                // gives 0.8, so a picture value of 100 over a background of 50 becomes 50 * 0.2 +
                // 100 * 0.8 = 90.
                float a = float(C::Read(mask + size_t(py) * size_t(maskPitch) + px * C::kSize).r) / 255.0f;
                // The picture pixel is read before it is overwritten at the same address, so a
                // second call would blend the already blended colours again.
                Rgba f = C::Read(p);
                Rgba b = C::Read(back + size_t(by) * size_t(backPitch) + bx * C::kSize);
                int r = FloatToInt(float(b.r) * (1.0f - a) + float(f.r) * a);
                int g = FloatToInt(float(b.g) * (1.0f - a) + float(f.g) * a);
                int bl = FloatToInt(float(b.b) * (1.0f - a) + float(f.b) * a);
                C::WriteRgb(p, r, g, bl);
            }
        }
    });
}
