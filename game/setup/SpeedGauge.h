// The unit designer's speed gauge: a bar of a speed against the fastest a chassis goes, and
// the speed in km/h written into a sibling static.
#pragma once

#include "gui/DDControls.h"

class CSpeedGauge : public CDDStatic {
public:
    // crBar and crBack are the bar's and the empty track's colours (0x00BBGGRR); nTextId names
    // the sibling static that shows the speed.
    CSpeedGauge(const RECT* pRect, int nId, COLORREF crBar, COLORREF crBack, int nTextId);
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "SpeedGauge"); }
    void DrawContents() override;

    // Stores the figures, writes "%d km/h" with the speed (units per second times 18 / 5) into
    // the sibling static and redraws the bar at value / maximum (at most the whole width; an
    // empty bar when the maximum is not above 0).
    void SetSpeed(float fMaximum, float fValue, float fUnused1, float fUnused2);
    // The width of the bar in pixels.
    int BarLength() const;

    float m_fMaximum = 0.0f;
    float m_fValue = 0.0f;
    int32_t m_nTextId = -1;
    COLORREF m_crBar = 0;
    COLORREF m_crTrack = 0;
};
