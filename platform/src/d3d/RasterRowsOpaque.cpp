// The fast rows of triangles drawn with no blending (or one the fast rows do not take).
#include "RasterPixels.h"

namespace kvd3d::pixels {

const FastRowsFn* FastRowsOpaque(bool bAvx2) { return FastRowsOfBlend<0>(bAvx2); }

FastRowsFn FastRowsCopy(bool bAvx2, bool bDepth)
{
#ifdef KV_HAVE_AVX2_ROWS
    if (bAvx2)
        return bDepth ? &FastRowsAvx2<true, false, false, true, true, 0, true>
                      : &FastRowsAvx2<true, false, false, false, true, 0, true>;
#else
    (void)bAvx2;
#endif
    return bDepth ? &FastRows<true, false, false, true, true, 0, true> : &FastRows<true, false, false, false, true, 0, true>;
}

} // namespace kvd3d::pixels
