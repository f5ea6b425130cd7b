/*
 * Draws a plan as rows of legs and waypoints against a percent scale and lets the mouse drag a
 * waypoint in time. PercentToX and XToPercent link the drawing and the mouse to the same scale.
 * Messages reach OnMouse through WndProc, which also takes and gives up the mouse capture that
 * marks a drag. The plan belongs to the owner window: it is asked for anew at each drawing and
 * mouse event, and told when a waypoint has moved.
 */
#include "plans/PlanTimeline.h"

#include "plans/BattlePlan.h"
#include "plans/PlanRun.h"
#include "shell/ShellState.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
// A COLORREF holds red in its lowest byte, so the legs are bright or dark red and the boxes bright
// or dark yellow.
constexpr COLORREF kSelectedLeg = 255;
constexpr COLORREF kLeg = 150;
constexpr COLORREF kHotBox = 0xFFFF;
constexpr COLORREF kBox = 0x9696;
constexpr uint32_t kLabelFlags = 32;
constexpr float kTolerancePixels = 2.0f;

} // namespace

CPlanTimeline::CPlanTimeline(int left, int top, int right, int bottom, int nId, CPlanTimelineOwner* pOwner)
    : m_pOwner(pOwner)
{
    SetRect(left, top, right, bottom, true, false);
    SetId(nId);
    m_dwStyle = WS_VISIBLE;
    SetFonts(g_pDDFonts[4], g_pDDFonts[5]);
}

int CPlanTimeline::PercentToX(float p) const
{
    const float fScale = float(Width() - kLeft) / 100.0f;
    // In a window 216 wide each percent takes 2 pixels: 50 lies at 116, while 100 would lie at 216
    // and is held at the last column, 215.
    return std::min(kLeft + int(p * fScale + 0.5f), Width() - 1);
}

float CPlanTimeline::XToPercent(int x) const
{
    const int nSpan = Width() - kLeft;
    if (nSpan <= 0) return 0.0f;
    // Columns left of the scale count as 0 percent. The result may pass 100 for a mouse beyond the
    // right edge.
    return float(std::max(x - kLeft, 0)) / float(nSpan) * 100.0f;
}

void CPlanTimeline::Fill(int left, int top, int right, int bottom, COLORREF colour)
{
    right = std::min(right, Width() - 1);
    bottom = std::min(bottom, Height() - 1);
    // Clipping can leave nothing of an area, and such areas are dropped here so that callers need
    // not test for them.
    if (right <= left || bottom <= top) return;
    m_Surface.FillArea(left, top, right, bottom, colour);
}

// The order of painting matters: legs first, then the progress over them, then the boxes, which
// must stay visible on top.
void CPlanTimeline::DrawContents()
{
    if (!m_Surface.m_lpSurface) return;
    const int w = Width();
    Fill(kLeft, 0, w - 1, 1, kWhite);
    for (int i = 0; i <= 4; ++i) {
        const int x = PercentToX(float(25 * i));
        Fill(x, 0, x + 1, 10, kWhite);
        // The line at 100 percent gets no label, as there is no room to its right.
        if (i == 4 || !m_pFont) continue;
        char sz[16];
        std::snprintf(sz, sizeof(sz), "%d%s", 25 * i, "%");
        RECT r = {x + 2, 0, x + 20, 12};
        DrawFontText(m_pFont, &m_Surface, sz, int(std::strlen(sz)), &r, kLabelFlags);
    }
    const CBattlePlan* pPlan = m_pOwner ? m_pOwner->ShownPlan() : nullptr;
    if (!pPlan) return;
    int nRow = 0;
    for (const CPlanItem* pItem = pPlan->pFirst; pItem; pItem = pItem->pNext, ++nRow) {
        const int top = kRowTop + kRowHeight * nRow;
        if (m_pFont) {
            char sz[16];
            std::snprintf(sz, sizeof(sz), "%d", pItem->nId);
            RECT r = {2, top, 20, top + 10};
            DrawFontText(m_pFont, &m_Surface, sz, int(std::strlen(sz)), &r, kLabelFlags);
        }
        const bool bSelected = pItem == pPlan->pSelectedItem;
        for (const CPlanWaypoint* p = pItem->pFirst; p; p = p->pNext) {
            // The first waypoint has no predecessor, and so no bar leads to it.
            if (!p->pLeg || !p->pPrev) continue;
            const int a = PercentToX(p->pPrev->fArrival), b = PercentToX(p->fArrival);
            const COLORREF c = bSelected ? kSelectedLeg : kLeg;
            // Two full-height ends and a thinner middle make the bar.
            Fill(a, top, a + 2, top + 10, c);
            Fill(b - 3, top, b - 1, top + 10, c);
            Fill(a, top + 3, b, top + 7, c);
        }
        if (pItem->pSquad) {
            const float fProgress = pItem->pSquad->Progress();
            for (const CPlanWaypoint* p = pItem->pFirst; p; p = p->pNext) {
                if (!p->pLeg || !p->pPrev) continue;
                const float a = p->pPrev->fArrival, o = std::min(p->fArrival, fProgress);
                // The part already covered is wiped with the background colour: on a leg from 20
                // to 60 with progress 42, the stretch from 20 to 42 disappears.
                if (o > a) Fill(PercentToX(a), top, PercentToX(o), top + 10, m_crBack);
            }
        }
        for (const CPlanWaypoint* p = pItem->pFirst; p; p = p->pNext) {
            const int a = PercentToX(p->fArrival), d = PercentToX(p->fDeparture);
            Fill(a, top, d + 1, top + 10, bSelected && p == m_pHot ? kHotBox : kBox);
            if (p->pPrev) {
                // Columns of shrinking height taper the box outwards, only on sides where a
                // neighbour exists.
                Fill(a, top, a + 1, top + 10, kWhite);
                Fill(a - 1, top + 1, a, top + 9, kWhite);
                Fill(a - 2, top + 2, a - 1, top + 8, kWhite);
            }
            if (p->pNext) {
                Fill(d, top, d + 1, top + 10, kWhite);
                Fill(d + 1, top + 1, d + 2, top + 9, kWhite);
                Fill(d + 2, top + 2, d + 3, top + 8, kWhite);
            }
        }
    }
}

void CPlanTimeline::OnMouse(int x, int y)
{
    // Outside edit mode the plan is null, so nothing can be hit or dragged.
    CBattlePlan* pPlan = m_pOwner && m_pOwner->IsEditing() ? m_pOwner->ShownPlan() : nullptr;
    const bool bCaptured = g_pCaptureWnd == this;
    // No new hit test is made during a drag, so a fast mouse cannot lose its waypoint or catch
    // another.
    if ((!bCaptured || !m_pHot) && y > kRowTop) {
        m_pHot = nullptr;
        m_pHotItem = nullptr;
        if (pPlan) {
            // Each row is 10 high from 12 on: y = 35 gives 23 / 10 = 2, the third item.
            const int nRow = (y - kRowTop) / kRowHeight;
            CPlanItem* pItem = pPlan->pFirst;
            for (int i = 0; pItem && i < nRow; ++i) pItem = pItem->pNext;
            if (pItem) {
                const float p = XToPercent(x);
                const int nSpan = std::max(Width() - kLeft, 1);
                // The tolerance is turned into percent: 2 pixels of a span of 200 are 1 percent.
                const float t = kTolerancePixels / float(nSpan) * 100.0f;
                for (CPlanWaypoint* w = pItem->pFirst; w; w = w->pNext)
                    if (w->fArrival - t <= p && p <= w->fDeparture + t) {
                        m_pHot = w;
                        m_pHotItem = pItem;
                        // Remembers where the box was gripped, so it does not jump to the mouse.
                        // Gripped at 43 with its arrival at 40, it keeps 3; with the mouse at 50
                        // it moves to 47.
                        m_fGrab = p - w->fArrival;
                        break;
                    }
            }
        }
    }
    if (bCaptured && m_pHot && pPlan) {
        pPlan->pSelectedWaypoint = m_pHot;
        pPlan->pSelectedLeg = m_pHot->pLeg;
        pPlan->pSelectedItem = m_pHotItem;
        m_pHot->Move(XToPercent(x) - m_fGrab);
        Draw(true);
        m_pOwner->OnWaypointMoved();
    }
    SetGameCursor(m_pHot ? 1 : 0);
}

LRESULT CPlanTimeline::WndProc(UINT msg, WPARAM, LPARAM lParam)
{
    const RECT r = GetScreenRect();
    // The mouse position comes packed in screen coordinates and is made relative to the window.
    const int x = int(uint32_t(lParam) & 0xFFFF) - r.left;
    const int y = int((uint32_t(lParam) >> 16) & 0xFFFF) - r.top;
    switch (msg) {
    case WM_MOUSEMOVE: OnMouse(x, y); return 1;
    case WM_LBUTTONDOWN:
        // The capture is taken before OnMouse, so that the press itself already selects the
        // waypoint it hits.
        g_pCaptureWnd = this;
        OnMouse(x, y);
        return 1;
    case WM_LBUTTONUP:
    // A double click ends a drag just as a release does.
    case WM_LBUTTONDBLCLK:
        if (g_pCaptureWnd == this) {
            g_pCaptureWnd = nullptr;
            m_pHot = nullptr;
            m_pHotItem = nullptr;
        }
        return 1;
    default: return 0;
    }
}
