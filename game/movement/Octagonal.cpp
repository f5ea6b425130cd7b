// The octagonal length of movement.
#include "movement/Octagonal.h"

#include <cmath>

// For (3, -4) the sum is 7 and half the smaller size 1.5, which gives 5.5 where the Euclidean
// length is 5.
float OctagonalLength(float a, float b)
{
    const float fA = std::fabs(a);
    const float fB = std::fabs(b);
    const float fHalfMin = (fA < fB ? fA : fB) / 2.0f;
    const float fSum = fA + fB;
    return fSum - fHalfMin;
}

float OctagonalLength(const float v[2])
{
    return OctagonalLength(v[0], v[1]);
}

float OctagonalLength3D(float dx, float dy, float dz)
{
    return OctagonalLength(OctagonalLength(dx, dz), dy);
}
