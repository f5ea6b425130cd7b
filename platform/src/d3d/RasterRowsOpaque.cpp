// The fast rows of triangles drawn with no blending (or one the fast rows do not take).
#include "RasterPixels.h"

namespace kvd3d::pixels {

const FastRowsFn* FastRowsOpaque(bool bAvx2) { return FastRowsOfBlend<0>(bAvx2); }

} // namespace kvd3d::pixels
