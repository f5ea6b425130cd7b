// The fast rows of triangles drawn with additive.
#include "RasterPixels.h"

namespace kvd3d::pixels {

const FastRowsFn* FastRowsAdd(bool bAvx2) { return FastRowsOfBlend<2>(bAvx2); }

} // namespace kvd3d::pixels
