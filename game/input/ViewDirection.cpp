/*
 * Turns a direction vector into pitch and yaw angles.
 */
#include "input/ViewDirection.h"

#include "SimMath.h"

#include <cmath>

namespace {

// Rounding can push a quotient just past 1, where the arcsine is undefined.
float ClampedAsin(float f) { return SimAsin(f < -1.0f ? -1.0f : (f > 1.0f ? 1.0f : f)); }

} // namespace

void DirectionToRotation(Vec3* pOut, const Vec3* pV)
{
    constexpr float kPi = 3.14159265f;
    const float x = pV->x, y = pV->y, z = pV->z;
    const float fLength = std::sqrt(x * x + y * y + z * z);
    const float h = std::sqrt(x * x + z * z);
    float fPitch = 0.0f, fYaw = 0.0f;
    if (fLength >= 1e-7f)
        fPitch = ClampedAsin(-y / fLength);
    if (h >= 1e-7f) {
        // The arcsine covers a quarter turn, so the signs choose the quadrant: x -1, z 0 gives 3
        // pi / 2.
        const float a = ClampedAsin(std::fabs(x) / h);
        if (x >= 0.0f)
            fYaw = z > 0.0f ? a : kPi - a;
        else
            fYaw = z > 0.0f ? 2.0f * kPi - a : a + kPi;
    }
    *pOut = Vec3(fPitch, fYaw, 0.0f);
}
