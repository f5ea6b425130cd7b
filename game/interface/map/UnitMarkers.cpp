#include "interface/map/UnitMarkers.h"

#include "effects/HsvColour.h"

namespace {

constexpr uint32_t kStateInTunnel = 0x10000;

uint32_t Byte(float f)
{
    if (!(f > 0.0f)) return 0;
    return f >= 255.0f ? 255u : uint32_t(f);
}

float Unit(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

} // namespace

bool MarkerFollowsTurret(uint32_t T) { return (T & 0x800) && !(T & 0x200); }

Unit_Marker_Look UnitMarkerLook(uint32_t T, uint32_t S, float fRadius, float fTop, float fYaw, const float* pTurretYaw)
{
    Unit_Marker_Look look;
    look.fYaw = fYaw;
    look.fHeight = fTop + 700.0f;
    look.fColourFactor = 2.0f;
    float s = fRadius * 2.3f;
    look.fSize = s < 7.0f || !(s == s) ? 7.0f : (s > 25.0f ? 25.0f : s);
    if (S & kStateInTunnel) {
        look.fSize *= 0.6f;
        look.fColourFactor *= 0.5f;
    }
    if ((T & 0x2000200) == 0x2000200) look.fSize *= 0.1f;
    if (MarkerFollowsTurret(T)) {
        look.fColourFactor = 1.5f;
        look.fSize *= 0.8f;
        if (pTurretYaw) look.fYaw = *pTurretYaw;
    }
    if (T == 0x201 || T == 0x204) {
        look.fColourFactor = 2.2f;
        look.fSize *= 0.75f;
        look.fHeight -= 5.0f;
    }
    if (T & 0x100) look.fSize *= 1.3f;
    if ((T & 0x10200) == 0x10200) {
        look.fSize *= 1.1f;
        look.fHeight += 10.0f;
    }
    if ((T & 0x100200) == 0x100200) look.fSize *= 0.8f;
    if (T & 0x100) look.fHeight += 3.0f;
    return look;
}

uint32_t MarkerOwnerColour(uint32_t dwPacked, float k)
{
    const float r = Unit(float(dwPacked & 0xFF) * k / 255.0f);
    const float g = Unit(float((dwPacked >> 8) & 0xFF) * k / 255.0f);
    const float b = Unit(float((dwPacked >> 16) & 0xFF) * k / 255.0f);
    return 0xFF000000u | Byte(r * 255.0f) << 16 | Byte(g * 255.0f) << 8 | Byte(b * 255.0f);
}

uint32_t MarkerHealthColour(uint32_t dwCurrent, uint32_t dwMaximum)
{
    const float t = dwMaximum ? float(dwCurrent) / float(dwMaximum) : 0.0f;
    float lo[3], hi[3];
    RgbToHsv(lo, 1.0f, 0.0f, 0.0f);
    RgbToHsv(hi, 0.0f, 1.0f, 0.0f);
    float rgb[3];
    HsvToRgb(rgb, lo[0] + (hi[0] - lo[0]) * t, lo[1] + (hi[1] - lo[1]) * t, lo[2] + (hi[2] - lo[2]) * t);
    return 0xFF000000u | Byte(rgb[0] * 0.7f * 255.0f) << 16 | Byte(rgb[1] * 0.7f * 255.0f) << 8 |
           Byte(rgb[2] * 0.7f * 255.0f);
}

void WidenDrawRect(float r[4])
{
    r[0] *= r[0] >= 0.0f ? 0.9f : 1.1f;
    r[1] *= r[1] >= 0.0f ? 1.1f : 0.9f;
    r[2] *= r[2] >= 0.0f ? 0.9f : 1.1f;
    r[3] *= r[3] >= 0.0f ? 1.1f : 0.9f;
}

float MarkerShadowOffset(uint32_t T) { return (T & 0x100) ? 10.5f : 7.0f; }
