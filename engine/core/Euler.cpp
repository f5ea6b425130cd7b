/*
 * Turns three angles into the nine rotation elements of a matrix and back, with the order code
 * choosing the formula. ToMatrix prepares the whole matrix and lets ToRotationRows fill in the
 * rotation. FromMatrix undoes this for codes 258 and 513: one element is the plain sine of x up to
 * sign, and in two pairs of others the common factor cos x cancels inside atan2.
 */
#include "Euler.h"

#include "SimMath.h"

#include <cmath>

namespace {

// Rounding can leave a sine element just outside the range, such as 1.0000001, for which asin has
// no real result.
float ClampUnit(float f) { return f < -1.0f ? -1.0f : (f > 1.0f ? 1.0f : f); }

} // namespace

void CEuler::ToRotationRows(C3DMatrix* pOut) const
{
    C3DMatrix& m = *pOut;
    if (m_nOrder != ORDER_258 && m_nOrder != ORDER_513) {
        m._11 = 1; m._12 = 0; m._13 = 0;
        m._21 = 0; m._22 = 1; m._23 = 0;
        m._31 = 0; m._32 = 0; m._33 = 1;
        return;
    }
    const float afAngle[3] = {x, y, z};
    float afSin[3], afCos[3];
    SimSinCosEach(3, afAngle, afSin, afCos);
    const float sx = afSin[0], cx = afCos[0], sy = afSin[1], cy = afCos[1], sz = afSin[2], cz = afCos[2];
    if (m_nOrder == ORDER_258) {
        m._11 = cy * cz - sx * sy * sz; m._12 = -cx * sz; m._13 = sy * cz + sx * cy * sz;
        m._21 = cy * sz + sx * sy * cz; m._22 = cx * cz; m._23 = sy * sz - sx * cy * cz;
        m._31 = -cx * sy;               m._32 = sx;       m._33 = cx * cy;
    } else {
        m._11 = cy * cz + sx * sy * sz;  m._12 = -cy * sz + sx * sy * cz; m._13 = cx * sy;
        m._21 = cx * sz;                 m._22 = cx * cz;                 m._23 = -sx;
        m._31 = -sy * cz + sx * cy * sz; m._32 = sy * sz + sx * cy * cz;  m._33 = cx * cy;
    }
}

C3DMatrix* CEuler::ToMatrix(C3DMatrix* pOut) const
{
    // Init goes first because ToRotationRows leaves the fourth row and column as it finds them.
    pOut->Init(1);
    ToRotationRows(pOut);
    return pOut;
}

void CEuler::FromMatrix(const C3DMatrix* pIn)
{
    const C3DMatrix& m = *pIn;
    float fAsin, afAtan2[2];
    switch (m_nOrder) {
    case ORDER_258: {
        const float afY[2] = {-m._31, -m._12}, afX[2] = {m._33, m._22};
        SimAsinAndTwoAtan2(ClampUnit(m._32), afY, afX, &fAsin, afAtan2);
        // asin keeps x within a quarter turn either way: x = 2 comes back as about 1.14 with y and
        // z half a turn away, which is the same rotation.
        x = fAsin;
        y = afAtan2[0];
        z = afAtan2[1];
        break;
    }
    case ORDER_513: {
        const float afY[2] = {m._13, m._21}, afX[2] = {m._33, m._22};
        SimAsinAndTwoAtan2(ClampUnit(m._23), afY, afX, &fAsin, afAtan2);
        // Element _23 holds -sin x in this order, hence the sign change.
        x = -fAsin;
        y = afAtan2[0];
        z = afAtan2[1];
        break;
    }
    case ORDER_528: {
        const float afY[2] = {-m._23, -m._12}, afX[2] = {m._33, m._11};
        SimAsinAndTwoAtan2(ClampUnit(m._13), afY, afX, &fAsin, afAtan2);
        x = afAtan2[0];
        y = fAsin;
        z = afAtan2[1];
        break;
    }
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
    // Squares are taken in double because a component of 1e20 would overflow a float when squared.
    const double x = pV->x, y = pV->y, z = pV->z;
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}
