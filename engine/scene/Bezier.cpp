// Bezier curve points, octant angles and the heading curve of the flight code.
#include "Bezier.h"
#include "SimMath.h"

#include <cmath>

namespace {
// Evaluates Bezier points from Bernstein weights, direction angles by a linear formula per octant,
// and a cubic path from a start point to an end point. The point functions build their result in a
// local before storing it, so out may be one of the control points. CHeadingCurve works in two
// stages: Init derives the cubic's coefficients, and Evaluate then reads them for a fraction p of
// the way, 0 at the start and 1 at the end.
const int32_t kFactorials[12] = {1, 1, 2, 6, 24, 120, 720, 5040, 40320, 362880, 3628800, 39916800};
const float kInverseFactorials[12] = {
    1.0f, 1.0f, 1.0f / 2.0f, 1.0f / 6.0f, 1.0f / 24.0f, 1.0f / 120.0f, 1.0f / 720.0f, 1.0f / 5040.0f,
    1.0f / 40320.0f, 1.0f / 362880.0f, 1.0f / 3628800.0f, 1.0f / 39916800.0f};
} // namespace

Vec3* BezierPoint2(Vec3* out, const Vec3* p0, const Vec3* p1, const Vec3* p2, float t)
{
    const float m = 1.0f - t;
    // The weights sum to 1: t = 0.5 gives 0.25, 0.5 and 0.25.
    const float w0 = m * m, w1 = 2.0f * t * m, w2 = t * t;
    const Vec3 r(p0->x * w0 + p1->x * w1 + p2->x * w2, p0->y * w0 + p1->y * w1 + p2->y * w2,
                 p0->z * w0 + p1->z * w1 + p2->z * w2);
    *out = r;
    return out;
}

Vec3* BezierPoint3(Vec3* out, const Vec3* p0, const Vec3* p1, const Vec3* p2, const Vec3* p3, float t)
{
    const float m = 1.0f - t;
    const float w0 = m * m * m;
    // The factor shared by both middle weights; t = 0.5 gives weights 0.125, 0.375, 0.375 and
    // 0.125.
    const float r3 = 3.0f * t * m;
    const float w1 = m * r3, w2 = t * r3, w3 = t * t * t;
    const Vec3 r(p0->x * w0 + p1->x * w1 + p2->x * w2 + p3->x * w3,
                 p0->y * w0 + p1->y * w1 + p2->y * w2 + p3->y * w3,
                 p0->z * w0 + p1->z * w1 + p2->z * w2 + p3->z * w3);
    *out = r;
    return out;
}

Vec3* BezierPointN(Vec3* out, const Vec3* points, int count, float t)
{
    // The factorial tables stop at 11!, which is what twelve points need.
    if (count < 2 || count > 12) {
        *out = (count >= 1 && points) ? points[0] : Vec3();
        return out;
    }
    const int n = count - 1;
    const float m = 1.0f - t;
    float tPow = 1.0f;
    Vec3 r;
    const float nFact = static_cast<float>(kFactorials[n]);
    for (int i = 0; i <= n; ++i) {
        float c = nFact;
        if (i > 0)
            c *= kInverseFactorials[i];
        // c is now the binomial coefficient n! / (i! (n - i)!): for n = 3 and i = 1, 6 x 1 x 0.5 =
        // 3.
        if (n - i > 0)
            c *= kInverseFactorials[n - i];
        // (1 - t)^(n - i), computed afresh so that t = 1 (m = 0) gives exact zeros.
        float mp = 1.0f;
        for (int k = 0; k < n - i; ++k)
            mp *= m;
        const float w = c * tPow * mp;
        r.x += w * points[i].x;
        r.y += w * points[i].y;
        r.z += w * points[i].z;
        tPow *= t;
    }
    *out = r;
    return out;
}

float OctantAngleDegrees(float x, float y)
{
    const float ax = std::fabs(x), ay = std::fabs(y);
    // The smaller magnitude is divided by the larger in each octant, so the ratio stays within 0
    // to 1. A diagonal counts as not steep.
    const bool steep = ax < ay, left = x < 0.0f, down = y < 0.0f;
    // Here x can be 0 only when y is too, so the test avoids 0 / 0 and gives the origin angle 0.
    if (!steep && !left && !down)
        return x == 0.0f ? 0.0f : 45.0f * (ay / ax);
    // For (1, 2) this gives 45 x 1.5 = 67.5 degrees, where the exact angle is about 63.4.
    if (steep && !left && !down) return 45.0f * (2.0f - ax / ay);
    if (!steep && left && !down) return 45.0f * (4.0f - ay / ax);
    if (steep && left && !down) return 45.0f * (2.0f + ax / ay);
    if (!steep && !left && down) return 45.0f * (8.0f - ay / ax);
    if (steep && !left && down) return 45.0f * (6.0f + ax / ay);
    if (!steep && left && down) return 45.0f * (4.0f + ay / ax);
    return 45.0f * (6.0f - ax / ay);
}

float OctantAngle(float x, float y) { return OctantAngleDegrees(x, y) * 0.017453292f; }

void CHeadingCurve::Init(float x0, float y0, float heading, float x1, float y1)
{
    float u = x1 - x0, v = y1 - y0;
    m_fX0 = x0;
    m_fY0 = y0;
    // The coefficients divide by u and its cube, so a nearly vertical path swaps the axes and runs
    // along y instead. The end point must differ from the start.
    m_bSwapped = std::fabs(u) < 0.05f ? 1 : 0;
    float k;
    if (m_bSwapped) {
        const float t = u;
        u = v;
        v = t;
        // With the axes swapped the starting slope is dx/dy, the tangent of the complementary
        // angle.
        k = SimTan(1.5707964f - heading);
    } else {
        k = SimTan(heading);
    }
    m_fU = u;
    m_fV = v;
    m_fTanHeading = k;
    const float s = v / u;
    m_fSlope = s;
    // With 2v the cubic leaves with slope k and arrives at the end point (f(u) = v) with
    // the slope s of the line to it; with v alone it would end halfway across.
    m_fA = (s * u + k * u - 2.0f * v) / (u * u * u);
    // Follows from the end slope, 3 A u^2 + 2 B u + k = s. For u = 2, v = 2, k = 0: s = 1, A =
    // -0.25, B = 1, and the curve ends at -2 + 4 = 2.
    m_fB = ((s - k) / u) * 0.5f - m_fA * u * 1.5f;
    m_fC = k;
}

void CHeadingCurve::Evaluate(float* pX, float* pY, float* pHeading, float p) const
{
    // p divides the axis distance evenly, not the length of the curve.
    const float a = p * m_fU;
    const float q = a * a;
    const float f = m_fA * a * q + m_fB * q + m_fC * a;
    const float h = SimAtan2(3.0f * m_fA * q + 2.0f * m_fB * a + m_fC, 1.0f);
    if (!m_bSwapped) {
        *pX = m_fX0 + a;
        *pY = m_fY0 + f;
        *pHeading = h;
    } else {
        *pX = m_fX0 + f;
        *pY = m_fY0 + a;
        *pHeading = h - 1.5707964f;
    }
}
