// Rotations as three angles with an order code, turned into rotation matrices and back,
// and the small vector helpers that go with them. Scene nodes, key-frame tracks, game
// objects, the cameras and the camera shake all use this one type.
#pragma once

#include "3dmath.h"

#include <cstdint>

// Three angles in radians (x, y, z: angle 0, 1 and 2) and the order code of the rotation.
// Codes 258 (0x102) and 513 (0x201) build a matrix; 528 (0x210) is only read back.
struct CEuler {
    enum : int32_t { ORDER_258 = 258, ORDER_513 = 513, ORDER_528 = 528 };

    float x = 0, y = 0, z = 0;
    int32_t m_nOrder = 0;

    CEuler() = default;
    CEuler(float fx, float fy, float fz, int32_t nOrder) : x(fx), y(fy), z(fz), m_nOrder(nOrder) {}

    // The whole matrix: the rotation of codes 258 and 513 (the identity for any other
    // code), no translation. Sines and cosines come from the simulation's maths, so every
    // machine builds the same bits.
    C3DMatrix* ToMatrix(C3DMatrix* pOut) const;
    // Rows 0 to 2, columns 0 to 2 only; the rest of the matrix is left as it is.
    void ToRotationRows(C3DMatrix* pOut) const;
    // Codes 258, 513 and 528 take the angles from the rotation part (asin arguments held
    // inside [-1, 1]); any other code leaves them as they are.
    void FromMatrix(const C3DMatrix* pIn);
};

Vec3& operator+=(Vec3& v, const Vec3& w);
Vec3& operator/=(Vec3& v, float s);
Vec3& operator*=(Vec3& v, float s);
// out = s x v; returns out.
Vec3* VectorScaleTo(Vec3* pOut, float s, const Vec3* pV);
// sqrt(x^2 + y^2 + z^2) computed in double, rounded to float.
float VectorLength(const Vec3* pV);
