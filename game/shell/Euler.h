// Rotations as three angles with an order code, turned into rotation matrices and
// back, and the small vector helpers the shell and the cameras use.
#pragma once

#include "3dmath.h"

#include <cstdint>

struct CEuler {
    enum : uint32_t { ORDER_258 = 258, ORDER_513 = 513, ORDER_528 = 528 };

    float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f;  // radians
    uint32_t order = 0;

    CEuler() = default;
    CEuler(float f0, float f1, float f2, uint32_t dwOrder) : a0(f0), a1(f1), a2(f2), order(dwOrder) {}

    // Codes 258 and 513 build their rotation; any other code gives the identity.
    C3DMatrix* ToMatrix(C3DMatrix* pOut) const;
    // Codes 258, 513 and 528 take the angles from the rotation part; any other code
    // leaves them as they are.
    void FromMatrix(const C3DMatrix* pIn);
};

Vec3& operator+=(Vec3& v, const Vec3& w);
Vec3& operator/=(Vec3& v, float s);
Vec3& operator*=(Vec3& v, float s);
Vec3* VectorScaleTo(Vec3* pOut, float s, const Vec3* pV);
float VectorLength(const Vec3* pV);
