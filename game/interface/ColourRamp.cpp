/*
 * Blends two RGB colours linearly, one channel at a time.
 */
#include "interface/ColourRamp.h"

#include "3dmath.h"

namespace {
int Channel(int a, int b, float t) { return FloatToInt(float(a) + float(b - a) * t) & 0xFF; }
} // namespace

COLORREF InterpolateColour(int r0, int g0, int b0, int r1, int g1, int b1, float t)
{
    // The negated test also catches NaN, which fails every comparison.
    if (!(t > 0.0f)) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    return RGB(Channel(r0, r1, t), Channel(g0, g1, t), Channel(b0, b1, t));
}
