// The speed gauge of the unit designer and the unit windows: a line that rises from the
// bottom left to a knee as high as the speed is of the maximum and runs flat from there, red
// for a slow unit and green for a fast one, and the speed in km/h written into a sibling static.
#pragma once

#include "gui/DDControls.h"

class CSpeedGauge : public CDDStatic {
public:
    // nTextId names the sibling static that shows the speed (-1: none).
    CSpeedGauge(const RECT* pRect, int nId, int nTextId);
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "SpeedGauge"); }
    void DrawContents() override;

    // Stores the figures, writes "%d km/h" with the truncated speed (metres per second) times
    // 18 / 5 into the sibling static, and redraws. Both users pass 5.0 and 5.0 for the knee.
    void SetValues(float fMaximum, float fSpeed, float fKneeNumerator, float fKneeDenominator);

    // Where the line bends, in the control's client coordinates of a w x h control.
    POINT Knee(int w, int h) const;
    // The share of the maximum the speed reaches, 0 to 1 (0 without a maximum above 0).
    float Ratio() const;

    float m_fMaximum = 0.0f;
    float m_fSpeed = 0.0f;
    float m_fKneeNumerator = 0.0f;
    float m_fKneeDenominator = 0.0f;
    int32_t m_nTextId = -1;
};
