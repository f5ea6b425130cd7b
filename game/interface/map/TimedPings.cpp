#include "interface/map/TimedPings.h"

#include <cfloat>
#include <cmath>

namespace {

float Lerp(float a, float b, float f) { return a + (b - a) * f; }

uint32_t Channel(float v)
{
    const float f = v * 0.65f * 255.0f;
    if (!(f > 0.0f)) return 0;
    return f >= 255.0f ? 255u : uint32_t(f);
}

float Unit(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

} // namespace

Ping_Key Ping_Key_Lerp(const Ping_Key& lo, const Ping_Key& hi, float f)
{
    f = Unit(f);
    Ping_Key k;
    k.bValid = 1;
    k.vColour = Vec3(Lerp(lo.vColour.x, hi.vColour.x, f), Lerp(lo.vColour.y, hi.vColour.y, f),
                     Lerp(lo.vColour.z, hi.vColour.z, f));
    k.fSize = Lerp(lo.fSize, hi.fSize, f);
    k.fRotation = Lerp(lo.fRotation, hi.fRotation, f);
    return k;
}

float Ping_Style::Clamp_Time(float t) const
{
    const float fFirst = m_Keys.empty() ? FLT_MAX : m_Keys.begin()->first;
    const float fLast = m_Keys.empty() ? -FLT_MAX : m_Keys.rbegin()->first;
    if (t > fLast) return fLast;
    if (t >= fFirst) return t;
    return fFirst;
}

std::pair<Ping_Style::Keys::const_iterator, Ping_Style::Keys::const_iterator> Ping_Style::Find_Keys(float t) const
{
    auto it = m_Keys.upper_bound(t);  // the first key after t
    if (it == m_Keys.begin()) return {m_Keys.end(), m_Keys.end()};
    auto lo = std::prev(it);
    return {lo, it};
}

Ping_Key Ping_Style::Key_At(float t) const
{
    const auto [lo, hi] = Find_Keys(t);
    Ping_Key k;
    if (lo == m_Keys.end() || hi == m_Keys.end()) {
        if (lo != m_Keys.end()) k = lo->second;
        k.Clear();
        return k;
    }
    const float fSpan = hi->first - lo->first;
    return Ping_Key_Lerp(lo->second, hi->second, (t - lo->first) / fSpan);
}

bool Ping_Style::Last_Time(float* pOut) const
{
    if (m_Keys.empty()) return false;
    *pOut = m_Keys.rbegin()->first;
    return true;
}

uint32_t PingDiffuse(const Ping_Key& key, bool bHasColour, const Vec3& vBase)
{
    Vec3 c = key.vColour;
    if (bHasColour) {
        const float b = std::sqrt(DotProduct(key.vColour, key.vColour)) / 1.73205f;
        c = Vec3(Unit(vBase.x * b), Unit(vBase.y * b), Unit(vBase.z * b));
    }
    return 0xFF000000u | Channel(c.x) << 16 | Channel(c.y) << 8 | Channel(c.z);
}
