// Helpers of the step driving that other movement code shares: the speed clamp and the
// angle wraps, each a fixed sequence of single-precision steps.
#pragma once

// m = x when x > 1.0, else 1.0; the result is top when top <= m, else m.
float ClampDriveSpeed(float x, float fTop);
// Wraps a into (-pi, pi], one single-precision step of 2 pi at a time.
float WrapAnglePi(float a);
// Brings a to within pi of fNear by whole turns.
float WrapAngleNear(float a, float fNear);

struct Vec3;

// The octagonal distance of two points in x and z (heights never enter).
float OctagonalLengthXZ(const Vec3* pA, const Vec3* pB);
