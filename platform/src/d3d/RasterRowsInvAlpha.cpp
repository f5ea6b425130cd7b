// The fast rows of triangles drawn with the inverse source alpha as both the source's and the
// destination's factor.
#include "RasterPixels.h"

namespace kvd3d::pixels {

const FastRowsFn* FastRowsInvAlpha(bool bAvx2) { return FastRowsOfBlend<3>(bAvx2); }

} // namespace kvd3d::pixels
