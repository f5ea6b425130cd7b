// The fast rows of triangles drawn with source alpha over the destination.
#include "RasterPixels.h"

namespace kvd3d::pixels {

const FastRowsFn* FastRowsAlpha(bool bAvx2) { return FastRowsOfBlend<1>(bAvx2); }

} // namespace kvd3d::pixels
