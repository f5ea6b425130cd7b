/*
 * Turns a speed and its maximum into a bent line and a text. SetValues stores the figures and
 * redraws; Ratio gives both the height of the line and its colour, and Knee gives the bend.
 */
#include "setup/SpeedGauge.h"

#include "interface/ColourRamp.h"

#include "3dmath.h"
#include "win/gdi.h"

#include <cstdio>

CSpeedGauge::CSpeedGauge(const RECT* pRect, int nId, int nTextId) : m_nTextId(nTextId)
{
    InitStatic(pRect->left, pRect->top, pRect->right, pRect->bottom, "", WS_VISIBLE);
    SetId(nId);
}

void CSpeedGauge::SetValues(float fMaximum, float fSpeed, float fKneeNumerator, float fKneeDenominator)
{
    m_fMaximum = fMaximum;
    m_fSpeed = fSpeed;
    m_fKneeNumerator = fKneeNumerator;
    m_fKneeDenominator = fKneeDenominator;
    if (m_pParent && m_nTextId != -1)
        if (CDDWindow* pText = m_pParent->FindChild(m_nTextId)) {
            char sz[32];
            // The product is taken before the integer division: 12.7 m/s is cut to 12, then 12 *
            // 18 / 5 gives 43 km/h.
            std::snprintf(sz, sizeof(sz), "%d %s", FloatToInt(fSpeed) * 18 / 5, "km/h");
            pText->SetText(sz);
            pText->Draw(true);
        }
    Draw(true);
}

float CSpeedGauge::Ratio() const
{
    // Written as a negated test so that a NaN maximum also ends as 0.
    if (!(m_fMaximum > 0.0f)) return 0.0f;
    const float r = m_fSpeed / m_fMaximum;
    if (!(r > 0.0f)) return 0.0f;
    return r > 1.0f ? 1.0f : r;
}

POINT CSpeedGauge::Knee(int w, int h) const
{
    // A knee share outside 0..1 (or a denominator of 0) would put the bend off the control.
    float fShare = m_fKneeDenominator != 0.0f ? m_fKneeNumerator / m_fKneeDenominator : 0.0f;
    if (!(fShare > 0.0f)) fShare = 0.0f;
    if (fShare > 1.0f) fShare = 1.0f;
    // The bend runs from w / 8 at share 0 to 2 * w / 3 at share 1: for w = 240, from 30 to 160.
    const int x = FloatToInt(fShare * float(2 * w / 3 - w / 8) + float(w / 8));
    const int y = h - FloatToInt(float(h - 1) * Ratio());
    return POINT{x, y};
}

void CSpeedGauge::DrawContents()
{
    if (!m_Surface.m_lpSurface) return;
    const int w = m_rcClient.right - m_rcClient.left, h = m_rcClient.bottom - m_rcClient.top;
    HDC hdc = GetDC();
    if (!hdc) return;
    HPEN pen = CreatePen(PS_SOLID, 1, InterpolateColour(248, 0, 0, 0, 248, 0, Ratio()));
    HGDIOBJ old = SelectObject(hdc, pen);
    const POINT knee = Knee(w, h);
    MoveToEx(hdc, 0, h, nullptr);
    LineTo(hdc, knee.x, knee.y);
    LineTo(hdc, w, knee.y);
    // The pen must be out of the device context before it is deleted.
    SelectObject(hdc, old);
    DeleteObject(pen);
    ReleaseDC(hdc);
}
