/*
 * Converts a rotation between three angles in radians and a matrix, and adds a few vector helpers.
 * The order field chooses which product of the three turns the matrix holds, so FromMatrix gives
 * back the angles of ToMatrix only under the same order. Both reach the matrix as a flat run of
 * floats from _11, four to a row.
 */
#include "shell/Euler.h"

#include <cmath>

namespace {

struct SinCos {
    float s, c;
};

// Computes in long double and rounds to float once, at the end.
SinCos Angle(float a)
{
    long double x = a;
    return {static_cast<float>(std::sin(x)), static_cast<float>(std::cos(x))};
}

// Rounding can push a matrix element slightly past 1, and asin of such a value is NaN.
float ClampUnit(float x)
{
    return x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
}

}  // namespace

C3DMatrix* CEuler::ToMatrix(C3DMatrix* pOut) const
{
    // The formulas below fill only the nine rotation elements; the rest keep what Init gave them.
    pOut->Init(1);
    float* m = &pOut->_11;
    const SinCos r1 = Angle(a0), r2 = Angle(a1), r3 = Angle(a2);
    const float c1 = r1.c, s1 = r1.s, c2 = r2.c, s2 = r2.s, c3 = r3.c, s3 = r3.s;
    if (order == ORDER_258) {
        m[0] = c2 * c3 - s1 * s2 * s3;
        m[1] = -c1 * s3;
        m[2] = s1 * c2 * s3 + s2 * c3;
        m[4] = s1 * s2 * c3 + c2 * s3;
        m[5] = c1 * c3;
        m[6] = s2 * s3 - s1 * c2 * c3;
        m[8] = -c1 * s2;
        m[9] = s1;
        m[10] = c1 * c2;
    } else if (order == ORDER_513) {
        m[0] = s1 * s2 * s3 + c2 * c3;
        m[1] = s1 * s2 * c3 - c2 * s3;
        m[2] = c1 * s2;
        m[4] = c1 * s3;
        m[5] = c1 * c3;
        m[6] = -s1;
        m[8] = s1 * c2 * s3 - s2 * c3;
        m[9] = s1 * c2 * c3 + s2 * s3;
        m[10] = c1 * c2;
    }
    return pOut;
}

void CEuler::FromMatrix(const C3DMatrix* pIn)
{
    const float* m = &pIn->_11;
    switch (order) {
    case ORDER_258:
        a0 = static_cast<float>(std::asin(static_cast<double>(ClampUnit(m[9]))));
        // Both arguments carry the factor cos(a0), which cancels while it is positive. At a0 of 90
        // degrees both are about zero, and a1 and a2 can no longer be told apart.
        a1 = static_cast<float>(std::atan2(static_cast<double>(-m[8]), static_cast<double>(m[10])));
        a2 = static_cast<float>(std::atan2(static_cast<double>(-m[1]), static_cast<double>(m[5])));
        break;
    case ORDER_513:
        a0 = static_cast<float>(-std::asin(static_cast<double>(ClampUnit(m[6]))));
        a1 = static_cast<float>(std::atan2(static_cast<double>(m[2]), static_cast<double>(m[10])));
        a2 = static_cast<float>(std::atan2(static_cast<double>(m[4]), static_cast<double>(m[5])));
        break;
    case ORDER_528:
        a0 = static_cast<float>(std::atan2(static_cast<double>(-m[6]), static_cast<double>(m[10])));
        a1 = static_cast<float>(std::asin(static_cast<double>(ClampUnit(m[2]))));
        a2 = static_cast<float>(std::atan2(static_cast<double>(-m[1]), static_cast<double>(m[0])));
        break;
    default:
        break;
    }
}

Vec3& operator+=(Vec3& v, const Vec3& w)
{
    v.x += w.x;
    v.y += w.y;
    v.z += w.z;
    return v;
}

Vec3& operator/=(Vec3& v, float s)
{
    v.x /= s;
    v.y /= s;
    v.z /= s;
    return v;
}

Vec3& operator*=(Vec3& v, float s)
{
    v.x *= s;
    v.y *= s;
    v.z *= s;
    return v;
}

Vec3* VectorScaleTo(Vec3* pOut, float s, const Vec3* pV)
{
    pOut->x = s * pV->x;
    pOut->y = s * pV->y;
    pOut->z = s * pV->z;
    return pOut;
}

float VectorLength(const Vec3* pV)
{
    // Squares are summed in double, so large floats do not overflow.
    double x = pV->x, y = pV->y, z = pV->z;
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}
