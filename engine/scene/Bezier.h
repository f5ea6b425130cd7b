// Points on Bezier curves, a fast octant approximation of a direction angle, and a
// cubic path in a plane that leaves a point with a given heading.
#pragma once

#include "3dmath.h"

Vec3* BezierPoint2(Vec3* out, const Vec3* p0, const Vec3* p1, const Vec3* p2, float t);
Vec3* BezierPoint3(Vec3* out, const Vec3* p0, const Vec3* p1, const Vec3* p2, const Vec3* p3, float t);
// count from 2 to 12; any other count gives the first point (or the origin without one).
Vec3* BezierPointN(Vec3* out, const Vec3* points, int count, float t);

float OctantAngle(float x, float y);
float OctantAngleDegrees(float x, float y);

class CHeadingCurve {
public:
    void Init(float x0, float y0, float heading, float x1, float y1);
    void Evaluate(float* pX, float* pY, float* pHeading, float p) const;

    float m_fA = 0, m_fB = 0, m_fC = 0;
    float m_fX0 = 0, m_fY0 = 0;
    float m_fTanHeading = 0;
    float m_fSlope = 0;
    float m_fU = 0, m_fV = 0;
    int32_t m_bSwapped = 0;
};
