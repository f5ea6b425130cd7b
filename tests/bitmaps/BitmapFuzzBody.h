// What the BMP reader fuzz target does with one input; the tests run it over mutated files
// too, so the sanitizer build checks the same road without libFuzzer.
#pragma once

#include "PackedBitmap.h"
#include "bmpconv.h"

#include <cstddef>
#include <cstdint>

namespace bmpfuzz {

inline SurfaceDib MakeTarget(PixelLayout layout, LONG w, LONG h)
{
    switch (layout) {
    case PixelLayout::L555: return CreateBitmapView(w, h, 16, 0x7C00, 0x03E0, 0x001F);
    case PixelLayout::L565: return CreateBitmapView(w, h, 16, 0xF800, 0x07E0, 0x001F);
    case PixelLayout::L4444: return CreateBitmapView(w, h, 16, 0x0F00, 0x00F0, 0x000F);
    case PixelLayout::L888: return CreateBitmapView(w, h, 24);
    case PixelLayout::L8888: return CreateBitmapView(w, h, 32);
    default: return CreateBitmapView(w, h, 8);
    }
}

// Reads the bytes as a BMP and, when they are one and no side is longer than nMaxSide,
// sends the picture through every routine. The conversions' cost grows with the picture
// and every path of theirs shows on a small one, so the fuzz target keeps nMaxSide small.
inline bool ExerciseBitmapBytes(const uint8_t* data, size_t size, LONG nMaxSide = 64)
{
    {
        CBitmapMemoryStream stream(data, size);
        PackedBitmap packed{};
        ReadPackedBitmapStream(&packed, stream);
        FreePackedBitmap(&packed);
    }
    CBitmapMemoryStream stream(data, size);
    LONG w = 0, h = 0;
    ReadBitmapSize(stream, &w, &h);
    SurfaceDib picture;
    try {
        if (!ReadBitmapFile(stream, &picture)) return false;
    } catch (const CBitmapError&) {
        return false;
    }
    LONG width = picture.pbmi->bmiHeader.biWidth, height = picture.GetHeight();
    if (width <= nMaxSide && height <= nMaxSide) {
        for (PixelLayout layout : {PixelLayout::None, PixelLayout::L555, PixelLayout::L565, PixelLayout::L4444,
                                   PixelLayout::L888, PixelLayout::L8888}) {
            SurfaceDib same = MakeTarget(layout, width, height);
            ConvertBitmapFormat(picture, same);
            SmoothBitmap(&same);
            SurfaceDib small = MakeTarget(layout, 5, 3), big = MakeTarget(layout, nMaxSide + 6, 9);
            ResizeBitmap(&picture, &small);
            ResizeBitmapKeyed(&picture, &big, 0x00FF00);
            ResizeBitmapKeyed(&same, &small, 0xFFFFFF);
            CBitmapMemoryStream again(data, size);
            LoadBitmapIntoView(again, small);
            CBitmapMemoryStream alpha(data, size);
            SetAlphaBitsOntoView(alpha, &small);
            same.Free();
            small.Free();
            big.Free();
        }
        SmoothBitmap(&picture);
        FlipDIBVertically(&picture);
        SurfaceDib palette = MakeTarget(PixelLayout::None, width, height);
        ConvertToPaletteBitmap(picture, &palette);
        palette.Free();
    }
    picture.Free();
    return true;
}

} // namespace bmpfuzz
