// The rotation that looks along a direction.
#pragma once

#include "3dmath.h"

// Pitch (x) and yaw (y) of the direction v, roll (z) 0. Pitch = asin(-v.y / |v|), 0 for a
// vector shorter than 1e-7; yaw in [0, 2 pi) from a = asin(|x| / h), h = sqrt(x^2 + z^2): a
// for x >= 0 and z > 0, pi - a for x >= 0 and z <= 0, pi + a for x < 0 and z <= 0,
// 2 pi - a for x < 0 and z > 0, and 0 when h is below 1e-7.
void DirectionToRotation(Vec3* pOut, const Vec3* pV);
