#include "interface/map/MapTunnels.h"

#include <cmath>

namespace {
constexpr float kPi = 3.14159265358979f;
}

float TunnelHeading(const Vec3& d)
{
    const float hl = std::sqrt(d.x * d.x + d.z * d.z);
    if (!std::isfinite(hl) || std::fabs(hl) < 1e-7f) return 0.0f;
    // Under truncating rounding the ground length can come out one step below |d.x|.
    float fRatio = std::fabs(d.x) / hl;
    if (fRatio > 1.0f) fRatio = 1.0f;
    const float a = std::asin(fRatio);
    if (d.x >= 0.0f) return d.z > 0.0f ? a : kPi - a;
    return d.z > 0.0f ? 2.0f * kPi - a : kPi + a;
}

float TunnelPitch(const Vec3& d)
{
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!std::isfinite(l) || l < 1e-7f) return 0.0f;
    float fRatio = -d.y / l;
    fRatio = fRatio > 1.0f ? 1.0f : (fRatio < -1.0f ? -1.0f : fRatio);
    return std::asin(fRatio);
}

C3DMatrix TunnelStripMatrix(const Vec3& vStart, float fHeading)
{
    C3DMatrix m(1);
    const float c = std::cos(fHeading), s = std::sin(fHeading);
    m._11 = c;
    m._13 = -s;
    m._31 = s;
    m._33 = c;
    m._41 = vStart.x;
    m._42 = vStart.y;
    m._43 = vStart.z;
    return m;
}
