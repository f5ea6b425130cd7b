#include "landscape/CameraInput.h"

#include "win/d3d.h"

#include <algorithm>
#include <cmath>

uint8_t g_abKeyboardState[256] = {};
bool g_bAltDown = false;
bool g_bCtrlDown = false;
bool g_bRightDrag = false;
MousePoint g_ptLastMouse = {0, 0};

void IntervalList::Normalise()
{
    std::sort(m_Intervals.begin(), m_Intervals.end());
    std::vector<std::pair<float, float>> merged;
    for (const auto& interval : m_Intervals) {
        if (interval.second < interval.first) continue;
        if (!merged.empty() && interval.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, interval.second);
        else
            merged.push_back(interval);
    }
    m_Intervals.swap(merged);
}

float IntervalList::LengthWithin(float fLo, float fHi) const
{
    float fSum = 0.0f;
    for (const auto& [s, e] : m_Intervals) {
        const float a = std::max(s, fLo), b = std::min(e, fHi);
        if (b > a) fSum += b - a;
    }
    return fSum;
}

float IntervalList::TotalLength() const
{
    float fSum = 0.0f;
    for (const auto& [s, e] : m_Intervals)
        if (e > s) fSum += e - s;
    return fSum;
}

void IntervalList::Trim(float fFrom)
{
    std::vector<std::pair<float, float>> kept;
    for (auto interval : m_Intervals) {
        if (interval.second < fFrom) continue;
        if (interval.first < fFrom) interval.first = fFrom;
        kept.push_back(interval);
    }
    m_Intervals.swap(kept);
}

void IntervalList::Union(const IntervalList& other)
{
    m_Intervals.insert(m_Intervals.end(), other.m_Intervals.begin(), other.m_Intervals.end());
    std::erase_if(m_Intervals, [](const auto& i) { return !(i.second > i.first); });
    Normalise();
}

void IntervalList::Unite(IntervalList* pOut, const IntervalList& a, const IntervalList& b)
{
    IntervalList out = a;
    out.Union(b);
    *pOut = std::move(out);
}

void IntervalList::Intersect(IntervalList* pOut, const IntervalList& a, const IntervalList& b)
{
    IntervalList na = a, nb = b, out;
    na.Normalise();
    nb.Normalise();
    for (const auto& [s1, e1] : na.m_Intervals)
        for (const auto& [s2, e2] : nb.m_Intervals) {
            const float s = std::max(s1, s2), e = std::min(e1, e2);
            if (e > s) out.Add(s, e);
        }
    out.Normalise();
    *pOut = std::move(out);
}

namespace {
// The key events the input code hands over: until it exists, a key counts as held for the
// whole span while its bit is set in the keyboard state.
} // namespace

void GetKeyIntervals(IntervalList* pOut, int nKey, float fFrom, float fTo)
{
    pOut->Clear();
    if (nKey <= 0 || nKey > 255) return;
    if ((g_abKeyboardState[nKey] & 0x80) && fTo > fFrom) pOut->Add(fFrom, fTo);
}

void DirectionToRotation(Vec3* pOut, const Vec3* pV)
{
    const float x = pV->x, y = pV->y, z = pV->z;
    const float fLength = std::sqrt(x * x + y * y + z * z);
    const float h = std::sqrt(x * x + z * z);
    float fYaw = 0.0f;
    if (h >= 1e-7f) {
        const float a = std::asin(std::min(std::fabs(x) / h, 1.0f));
        const float kPi = 3.14159265f;
        if (x >= 0.0f)
            fYaw = z > 0.0f ? a : kPi - a;
        else
            fYaw = z > 0.0f ? 2.0f * kPi - a : a + kPi;
    }
    float fPitch = 0.0f;
    if (fLength >= 1e-7f) fPitch = std::asin(std::clamp(-y / fLength, -1.0f, 1.0f));
    *pOut = Vec3(fPitch, fYaw, 0.0f);
}

void RgbToHsv(float afOut[3], float r, float g, float b)
{
    const float fMax = std::max(r, std::max(g, b)), fMin = std::min(r, std::min(g, b));
    const float fDelta = fMax - fMin;
    afOut[2] = fMax;
    afOut[1] = fMax > 0.0f ? fDelta / fMax : 0.0f;
    if (afOut[1] == 0.0f) {
        afOut[0] = -1.0f;
        return;
    }
    float h;
    if (r == fMax)
        h = (g - b) / fDelta;
    else if (g == fMax)
        h = 2.0f + (b - r) / fDelta;
    else
        h = 4.0f + (r - g) / fDelta;
    h *= 60.0f;
    if (h < 0.0f) h += 360.0f;
    afOut[0] = h;
}

void HsvToRgb(float afOut[3], float fHue, float fSaturation, float fValue)
{
    if (fSaturation == 0.0f) {
        afOut[0] = afOut[1] = afOut[2] = fValue;
        return;
    }
    if (fHue == 360.0f) fHue = 0.0f;
    const float h = fHue / 60.0f;
    const int i = int(std::floor(h));
    const float f = h - float(i);
    const float p = fValue * (1.0f - fSaturation), q = fValue * (1.0f - fSaturation * f),
                t = fValue * (1.0f - fSaturation * (1.0f - f));
    switch (i) {
    case 0: afOut[0] = fValue, afOut[1] = t, afOut[2] = p; break;
    case 1: afOut[0] = q, afOut[1] = fValue, afOut[2] = p; break;
    case 2: afOut[0] = p, afOut[1] = fValue, afOut[2] = t; break;
    case 3: afOut[0] = p, afOut[1] = q, afOut[2] = fValue; break;
    case 4: afOut[0] = t, afOut[1] = p, afOut[2] = fValue; break;
    default: afOut[0] = fValue, afOut[1] = p, afOut[2] = q; break;
    }
}

void SetMarkerRenderStates(IDirect3DDevice3* pDevice, bool bOn)
{
    if (!pDevice) return;
    if (bOn) {
        pDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        pDevice->SetRenderState(D3DRENDERSTATE_FOGENABLE, FALSE);
        pDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        pDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
        pDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
        pDevice->SetTexture(0, nullptr);
    } else {
        pDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
        pDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
        pDevice->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE);
    }
}
