/*
 * Draws a value as a horizontal bar whose length and colour both follow the position's share of
 * the maximum. The constructor splits the two end colours into components, which BlendedColour
 * mixes. DrawContents fills the background and then lays the bar over it, asking BarLength and
 * BarColour anew, so a changed position shows at the next draw.
 */
#include "ColoredGraph.h"

#include "3dmath.h"

#include <algorithm>

ColoredGraph::ColoredGraph(int left, int top, int right, int bottom, int nId, COLORREF crStart, COLORREF crEnd)
{
    SetRect(left, top, right, bottom, true, true);
    m_nId = nId;
    m_dwStyle = WS_VISIBLE;
    m_nMin = 0;
    m_nMax = 100;
    m_nPos = 0;
    m_crText = 0;
    m_crBack = 0x0F0A0A;
    m_nStartRed = int32_t(crStart & 0xFF);
    m_nStartGreen = int32_t((crStart >> 8) & 0xFF);
    m_nStartBlue = int32_t((crStart >> 16) & 0xFF);
    m_nEndRed = int32_t(crEnd & 0xFF);
    m_nEndGreen = int32_t((crEnd >> 8) & 0xFF);
    m_nEndBlue = int32_t((crEnd >> 16) & 0xFF);
}

COLORREF ColoredGraph::BlendedColour(float fFraction) const
{
    const float t = std::clamp(fFraction, 0.0f, 1.0f);
    int c[3] = {m_nStartRed + FloatToInt(float(m_nEndRed - m_nStartRed) * t),
                m_nStartGreen + FloatToInt(float(m_nEndGreen - m_nStartGreen) * t),
                m_nStartBlue + FloatToInt(float(m_nEndBlue - m_nStartBlue) * t)};
    // The 1 in both maxima keeps the division below from a zero divisor when the colours are
    // black.
    const int nBrightest = std::max({1, m_nStartRed, m_nStartGreen, m_nStartBlue, m_nEndRed, m_nEndGreen, m_nEndBlue});
    const int nBlended = std::max({1, c[0], c[1], c[2]});
    // From (200, 0, 0) to (0, 200, 0) at 0.5 the blend is (100, 100, 0); scaled by 200 / 100 it
    // becomes (200, 200, 0) instead of a dull middle.
    for (int& n : c) n = (n * nBrightest / nBlended) & 0xFF;
    return COLORREF(c[0] | c[1] << 8 | c[2] << 16);
}

int ColoredGraph::BarLength() const
{
    if (m_nMax == 0)
        return 0;
    const int nWidth = m_rcClient.right - m_rcClient.left;
    const float fLength = float(nWidth) * (float(m_nPos) / float(m_nMax));
    if (!(fLength > 0.0f))
        return 0;
    // The length is compared before it is converted, so a huge position never reaches FloatToInt.
    // With a width of 200 and a maximum of 100, position 50 gives 100 pixels and 150 gives 200.
    return std::min(fLength >= float(nWidth) ? nWidth : FloatToInt(fLength), nWidth);
}

COLORREF ColoredGraph::BarColour() const
{
    return BlendedColour(m_nMax == 0 ? 0.0f : float(m_nPos) / float(m_nMax));
}

void ColoredGraph::DrawContents()
{
    if (!m_Surface.m_lpSurface)
        return;
    // The whole bar is drawn each time, so that a bar that shrinks leaves nothing behind; a
    // bar without a background colour stands on the parent's picture.
    if (m_crBack != COLORREF(-1))
        m_Surface.FillRect(RECT{0, 0, m_rcClient.right - m_rcClient.left, m_rcClient.bottom - m_rcClient.top}, m_crBack);
    const int nLength = BarLength();
    if (nLength <= 0)
        return;
    const RECT bar = {0, 0, nLength, m_rcClient.bottom - m_rcClient.top};
    m_Surface.FillRect(bar, BarColour());
}
