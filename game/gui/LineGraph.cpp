/*
 * Turns lists of integers into polylines that share one scale. AddSeries widens the running
 * extremes and the longest length, then derives the scale and offsets for all series together, so
 * a series added later also moves the earlier ones. DrawContents only reads those results, with
 * ValueY flipping values into downward screen y. The extremes never shrink by themselves, so Clear
 * must come before an unrelated set.
 */
#include "LineGraph.h"

#include "win/gdi.h"

#include <algorithm>
#include <cmath>

CResultsGraph::CResultsGraph(const RECT& rect, int nId)
{
    SetRect(rect.left, rect.top, rect.right, rect.bottom, true, false);
    SetId(nId);
    // Green text, no background: the screen shows through.
    SetColors(0x00FF00, 0xFFFFFFFF);
}

bool CResultsGraph::IsKindOf(const char* pszTypeName) const { return DDTypeIs(pszTypeName, "CResultsGraph"); }

void CResultsGraph::Clear()
{
    m_Series.clear();
    m_nHighest = m_nLowest = 0;
    m_nLongest = 0;
    m_fScaleX = m_fScaleY = 0.0f;
    m_nOffsetX = m_nOffsetY = 0;
}

void CResultsGraph::AddSeries(const int32_t* pValues, int nCount, COLORREF colour)
{
    Series s;
    if (pValues && nCount > 0) s.values.assign(pValues, pValues + nCount);
    s.colour = colour;
    for (int32_t v : s.values) {
        m_nHighest = std::max(m_nHighest, v);
        m_nLowest = std::min(m_nLowest, v);
    }
    // Both extremes start at 0, so they are equal only while every value so far is 0; the added 1
    // keeps the height divisor above zero.
    if (m_nHighest == m_nLowest) ++m_nHighest;
    m_nLongest = std::max(m_nLongest, int(s.values.size()));
    m_Series.push_back(std::move(s));

    const float fWidth = float(m_rcClient.right - m_rcClient.left);
    const float fHeight = float(m_rcClient.bottom - m_rcClient.top);
    // The subtraction is done in 64 bits because the span of two int32 values can overflow 32.
    const float d = float(int64_t(m_nHighest) - int64_t(m_nLowest));
    const float m = d * 5.0f / 100.0f;
    // Values 0 to 100 on a height of 220 give m = 5, a scale of 220 / 110 = 2 and an offset of 10,
    // so 0 lands at y 210 and 100 at y 10.
    m_fScaleY = fHeight / (d + 2.0f * m);
    m_nOffsetY = int(std::lround(m * m_fScaleY));
    const float fLength = float(m_nLongest);
    const float mx = fLength * 5.0f / 100.0f;
    // With nothing but empty series the length is 0, and the scale stays 0 instead of dividing by
    // it.
    m_fScaleX = fLength + 2.0f * mx > 0.0f ? fWidth / (fLength + 2.0f * mx) : 0.0f;
    m_nOffsetX = int(std::lround(mx * m_fScaleX));
}

int CResultsGraph::ValueY(int32_t nValue) const
{
    const int nHeight = m_rcClient.bottom - m_rcClient.top;
    // Values are measured from the lowest, so that a range below 0 stays on the graph.
    return nHeight - int(std::lround(float(int64_t(nValue) - int64_t(m_nLowest)) * m_fScaleY) + m_nOffsetY);
}

void CResultsGraph::DrawContents()
{
    if (!m_Surface.m_lpSurface || m_Series.empty()) return;
    HDC hdc = GetDC();
    if (!hdc) return;
    for (const Series& s : m_Series) {
        if (s.values.empty()) continue;
        std::vector<POINT> points;
        for (size_t i = 0; i < s.values.size(); ++i)
            points.push_back({LONG(std::lround(float(i) * m_fScaleX)) + m_nOffsetX, ValueY(s.values[i])});
        HPEN pen = CreatePen(PS_SOLID, 2, s.colour);
        HGDIOBJ old = SelectObject(hdc, pen);
        // A polyline needs two points, so a lone value becomes a one-pixel stroke.
        if (points.size() == 1) {
            MoveToEx(hdc, points[0].x, points[0].y, nullptr);
            LineTo(hdc, points[0].x + 1, points[0].y);
        } else {
            Polyline(hdc, points.data(), int(points.size()));
        }
        // The pen has to leave the device context before it can be deleted.
        SelectObject(hdc, old);
        DeleteObject(pen);
    }
    HPEN grey = CreatePen(PS_SOLID, 1, 0x808080);
    HGDIOBJ old = SelectObject(hdc, grey);
    const int yLow = ValueY(m_nLowest), yHigh = ValueY(m_nHighest);
    MoveToEx(hdc, m_nOffsetX, yLow + 5, nullptr);
    LineTo(hdc, m_nOffsetX, yHigh - 5);
    const int xEnd = int(std::lround(float(std::max(m_nLongest - 1, 0)) * m_fScaleX)) + m_nOffsetX + 5;
    MoveToEx(hdc, m_nOffsetX - 5, yLow, nullptr);
    LineTo(hdc, xEnd, yLow);
    SelectObject(hdc, old);
    DeleteObject(grey);
    ReleaseDC(hdc);
}
