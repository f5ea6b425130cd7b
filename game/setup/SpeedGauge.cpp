#include "setup/SpeedGauge.h"

#include "3dmath.h"

#include <algorithm>
#include <cstdio>

CSpeedGauge::CSpeedGauge(const RECT* pRect, int nId, COLORREF crBar, COLORREF crBack, int nTextId)
    : m_nTextId(nTextId), m_crBar(crBar), m_crTrack(crBack)
{
    InitStatic(pRect->left, pRect->top, pRect->right, pRect->bottom, "", WS_VISIBLE);
    SetId(nId);
}

int CSpeedGauge::BarLength() const
{
    const int nWidth = m_rcClient.right - m_rcClient.left;
    if (!(m_fMaximum > 0.0f) || !(m_fValue > 0.0f)) return 0;
    const float fFraction = std::min(m_fValue / m_fMaximum, 1.0f);
    return std::clamp(FloatToInt(float(nWidth) * fFraction), 0, nWidth);
}

void CSpeedGauge::SetSpeed(float fMaximum, float fValue, float, float)
{
    m_fMaximum = fMaximum;
    m_fValue = fValue;
    if (m_pParent && m_nTextId != -1)
        if (CDDWindow* pText = m_pParent->FindChild(m_nTextId)) {
            char sz[32];
            std::snprintf(sz, sizeof(sz), "%d %s", FloatToInt(fValue) * 18 / 5, "km/h");
            pText->SetText(sz);
            pText->Draw(true);
        }
    Draw(true);
}

void CSpeedGauge::DrawContents()
{
    if (!m_Surface.m_lpSurface) return;
    const int w = m_rcClient.right - m_rcClient.left, h = m_rcClient.bottom - m_rcClient.top;
    const int y0 = h / 2 - 2, y1 = h / 2 + 2;
    m_Surface.FillRect(RECT{0, y0, w, y1}, m_crTrack);
    if (const int n = BarLength(); n > 0) m_Surface.FillRect(RECT{0, y0, n, y1}, m_crBar);
}
