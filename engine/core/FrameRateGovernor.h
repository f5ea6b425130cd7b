// Counts rendered frames and measures the frame rate against a target of 30 frames a
// second; can scale model detail values by the ratio (switched off after every reset).
#pragma once

#include <cstdint>
#include <vector>

struct DetailCurve {
    float a, b, c;
    float fMin, fMax;
};

// The part of a model draw's render context the governor reads.
struct RenderContextDetail {
    uint32_t dwFlags;
    float fDetail;
};

class CFrameRateGovernor {
public:
    CFrameRateGovernor();
    void Reset();
    // time: the frame's clock value in milliseconds.
    void Update(uint32_t dwTime);
    float ScaleDetailValue(const RenderContextDetail& context) const;
    float ScaleValue(uint32_t dwFlags, float fValue) const;

    float m_fTargetFps;
    float m_fCurrentFps;
    float m_fInterval;
    float m_fLastTime;
    int32_t m_nFrames;
    int32_t m_nFramesAtLastMeasure;
    uint8_t m_bScaling;
    std::vector<DetailCurve> m_aDetailCurves;
};

extern CFrameRateGovernor g_FrameRateGovernor;
