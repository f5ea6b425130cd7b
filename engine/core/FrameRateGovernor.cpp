// The frame-rate governor.
#include "FrameRateGovernor.h"

#include <cmath>

CFrameRateGovernor g_FrameRateGovernor;

// The two counters are set here because Reset leaves them alone, so frame counting runs on across
// a reset.
CFrameRateGovernor::CFrameRateGovernor() : m_nFrames(0), m_nFramesAtLastMeasure(0)
{
    Reset();
}

void CFrameRateGovernor::Reset()
{
    m_fTargetFps = 30.0f;
    m_fCurrentFps = 30.0f;
    m_fInterval = 0.8f;
    m_bScaling = 0;
    m_fLastTime = 0.0f;
    m_aDetailCurves.resize(18, DetailCurve{0, 0, 0, 0, 0});
    for (DetailCurve& c : m_aDetailCurves)
        c = DetailCurve{0.0f, 1.0f, 0.0f, 0.01f, 10.0f};
    m_aDetailCurves[1] = DetailCurve{0.0f, 0.8f, 0.0f, 0.1f, 3.0f};
    m_aDetailCurves[0] = DetailCurve{0.0f, 1.2f, 0.0f, 0.001f, 10.0f};
}

void CFrameRateGovernor::Update(uint32_t dwTime)
{
    m_nFrames += 1;
    const float t = static_cast<float>(dwTime) / 1000.0f;
    if (m_fLastTime > t || t - m_fLastTime > m_fInterval) {
        // The rate is an average since the last measure: 25 frames in 1 second give 25. Between
        // measures the former value stands.
        m_fCurrentFps = static_cast<float>(m_nFrames - m_nFramesAtLastMeasure) / (t - m_fLastTime);
        m_fLastTime = t;
        m_nFramesAtLastMeasure = m_nFrames;
    }
}

float CFrameRateGovernor::ScaleDetailValue(const RenderContextDetail& context) const
{
    if (!m_bScaling)
        return context.fDetail;
    return ScaleValue(context.dwFlags, context.fDetail);
}

float CFrameRateGovernor::ScaleValue(uint32_t dwFlags, float fValue) const
{
    if (!m_bScaling)
        return fValue;
    const float v = std::fabs(fValue);
    const DetailCurve& c = m_aDetailCurves[(dwFlags & 0x100) ? 1 : 6];
    // Slower frames raise the ratio: at 15 frames a second against a target of 30, r is 2, so
    // curve 1 gives 0.8 x 2 = 1.6 and a value of 5 becomes 8.
    const float r = m_fTargetFps / m_fCurrentFps;
    float f = c.a * r * r + c.b * r + c.c;
    // The negated second test also sends a NaN to fMin.
    if (f > c.fMax)
        f = c.fMax;
    else if (!(f >= c.fMin))
        f = c.fMin;
    return v * f;
}
