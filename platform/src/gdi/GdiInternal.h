// What the DirectDraw surfaces need of the GDI painter.
#pragma once

#include "../ddraw/Pixels.h"

namespace kv {

// A device context drawing into the view's memory (a surface's, while its DC is out).
HDC GdiCreateSurfaceDC(const PixelView& view);
void GdiDeleteSurfaceDC(HDC hdc);

} // namespace kv
