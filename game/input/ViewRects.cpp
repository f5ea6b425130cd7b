/*
 * Keeps the screen rectangles of the main and the second view and tells whether a point lies on
 * the top-down map. Setting the main rectangle sets the second one again, so that it stays inside
 * the new size. An edge the second view has once been pushed against is remembered in
 * g_abSecondViewEdge and holds it there.
 */
#include "input/ViewRects.h"

#include "input/InputSeams.h"
#include "interface/InterfaceSeams.h"

#include "Viewport.h"

#include <algorithm>

// In the order left, right, top, bottom. SetSecondViewRect sets these marks and does not clear
// them.
bool g_abSecondViewEdge[4] = {false, false, false, false};
bool g_bSecondViewShown = true;

namespace {

enum { kLeft, kRight, kTop, kBottom };

CViewport& MainView() { return viewport[Main_Viewport()]; }
CViewport& SecondView() { return viewport[GetSecondViewIndex()]; }

} // namespace

void GetMainViewRect(RECT* pRect)
{
    if (pRect) *pRect = MainView().m_rcScreen;
}

void GetSecondViewRect(RECT* pRect)
{
    if (pRect) *pRect = SecondView().m_rcScreen;
}

void SetMainViewRect(const RECT* pRect)
{
    if (!pRect) return;
    MainView().SetRect(pRect->left, pRect->top, pRect->right - pRect->left, pRect->bottom - pRect->top);
    // Passing the second view its own rectangle looks idle, but it fits that rectangle to the new
    // main view.
    if (TopDownMapExists() && TopDownMapInSecondView()) {
        RECT second;
        GetSecondViewRect(&second);
        SetSecondViewRect(&second);
    }
}

void SetSecondViewRect(const RECT* pRect)
{
    if (!pRect) return;
    CViewport& second = SecondView();
    // With the map outside the second view the rectangle is taken as given, without docking or
    // limits.
    if (TopDownMapExists() && !TopDownMapInSecondView()) {
        second.SetRect(pRect->left, pRect->top, pRect->right - pRect->left, pRect->bottom - pRect->top);
        return;
    }
    const RECT main = MainView().m_rcScreen;
    const LONG nMaxX = main.right - 1, nMaxY = main.bottom - 1;
    const LONG w = std::min<LONG>(pRect->right - pRect->left, nMaxX);
    const LONG h = std::min<LONG>(pRect->bottom - pRect->top, nMaxY);
    LONG L = pRect->left, T = pRect->top, R = L + w, B = T + h;
    // Right before left and bottom before top: a view wider or taller than the main view
    // ends at the left or the top edge.
    if (R > nMaxX || g_abSecondViewEdge[kRight]) {
        g_abSecondViewEdge[kRight] = true;
        R = nMaxX;
        L = nMaxX - w;
    }
    if (L < 0 || g_abSecondViewEdge[kLeft]) {
        g_abSecondViewEdge[kLeft] = true;
        L = 0;
        R = w;
    }
    if (B > nMaxY || g_abSecondViewEdge[kBottom]) {
        g_abSecondViewEdge[kBottom] = true;
        B = nMaxY;
        T = nMaxY - h;
    }
    if (T < 0 || g_abSecondViewEdge[kTop]) {
        g_abSecondViewEdge[kTop] = true;
        T = 0;
        B = h;
    }
    // Making a Direct3D viewport sets the scene's lights up again: without a map to show
    // there is none to make, and only the rectangle is kept.
    if (!second.GetViewport() && TopDownMapExists()) second.Create(0, 0, 100, 100);
    second.SetRect(L, T, R - L, B - T);
}

bool IsPointInSecondView(int x, int y)
{
    if (!viewport[2].m_bActive || !TopDownMapExists() || !TopDownMapSecondViewVisible()) return false;
    RECT box;
    bool bOtherView = false;
    if (GetSelectionBox(&box, &bOtherView)) return false;
    RECT r;
    GetSecondViewRect(&r);
    const bool bInside = r.left <= x && x < r.right && r.top <= y && y < r.bottom;
    // When the views are swapped the map fills the main view, so each point outside the small
    // window counts.
    return g_bViewsSwapped ? !bInside : bInside;
}

void ShowSecondView(bool bShow)
{
    if (!TopDownMapExists()) return;
    g_bSecondViewShown = bShow;
    SecondView().m_bActive = bShow ? 1 : 0;
    // When swapped, the map is in the main view and its own visibility must not follow the small
    // window.
    if (!g_bViewsSwapped) SetTopDownMapSecondViewVisible(bShow);
}

bool IsSecondViewShown() { return g_bSecondViewShown; }
