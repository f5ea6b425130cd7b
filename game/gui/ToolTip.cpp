// Tooltips.
#include "ToolTip.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Pixels the pointer may stray on either axis before an open tip closes: with 6, a move of 5 keeps
// it and a move of 6 hides it.
int16_t g_nToolTipMoveThreshold = 6;

// ---- the tooltip window ------------------------------------------------------------------------

CDDToolTip::CDDToolTip(int x, int y, const char* pszText, CDDWindow* pTarget)
{
    SetFonts(g_pDDFonts[4], nullptr);
    RECT measure = {0, 0, 20, 4};
    // The small surface serves only to measure: DrawFontText gets the rectangle by address and the
    // window size is read from it. With no text or no surface it stays 20 x 4, which gives a 24 x
    // 8 window.
    CSysMemSurface scratch;
    if (scratch.Create(12, 12) && pszText)
        DrawFontText(m_pFont, &scratch, pszText, static_cast<int>(std::strlen(pszText)), &measure, 0x401);
    scratch.Release();
    m_dwFrameStyle = 0xF1000002;
    const int w = (measure.right - measure.left) + 4, h = (measure.bottom - measure.top) + 4;
    // The tip is centred on x with its bottom at y; x = 100 and a width of 60 span 70..130.
    const int left = x - w / 2;
    int top = y - h;
    if (pTarget) {
        m_rcTarget = pTarget->GetScreenRect();
        // Over a target the tip rises by half the smaller height: 20 over a control 30 high puts
        // the top at y - 30.
        top -= std::min<int>(h, pTarget->m_rcClient.bottom) / 2;
    }
    SetRect(left, top, left + w, top + h, true, false);
    ApplyControlStyle(this, 2);
    SetTitle(pszText);
    SetStyle(m_dwStyle | WS_VISIBLE);
}

// Fits the tip into the new parent, then moves it vertically off the target.
CDDWindow* CDDToolTip::SetParent(CDDWindow* pParent)
{
    CDDWindow::SetParent(pParent);
    if (!pParent)
        return this;
    const int W = pParent->m_rcClient.right, H = pParent->m_rcClient.bottom;
    const int w = m_rcWindow.right - m_rcWindow.left, h = m_rcWindow.bottom - m_rcWindow.top;
    int left = m_rcWindow.left, top = m_rcWindow.top;
    if (left < 0)
        left = 0;
    if (left + w > W)
        left = W - w; // the right edge wins
    if (top < 0)
        top = 0;
    if (top + h > H)
        top = H - h; // the bottom edge wins
    auto overlapsTarget = [&]() { return top + h > m_rcTarget.top && top < m_rcTarget.bottom; };
    // A tip made without a target keeps an empty rectangle and skips this step.
    if (m_rcTarget.bottom > m_rcTarget.top) {
        if (top != 0 && overlapsTarget()) {
            // With top 90, height 20 and a target at 100..130 the overlap is 10, so the top goes
            // to 79 and the bottom to 99.
            const int overlap = std::max(0, top + h - static_cast<int>(m_rcTarget.top));
            if (overlap + 1 < top)
                top -= overlap + 1;
        }
        // Still overlapping means there was no room above, so the tip goes one pixel below the
        // target.
        if (overlapsTarget())
            top += m_rcTarget.bottom - top + 1;
    }
    m_rcWindow = {left, top, left + w, top + h};
    return this;
}

// The flag is ignored: a tip is redrawn with its background every time.
void CDDToolTip::Draw(bool) { CDDWindow::Draw(true); }

void CDDToolTip::DrawContents()
{
    RECT r = {2, 2, m_rcClient.right - 2, m_rcClient.bottom - 2};
    DrawWindowText(&m_Surface, m_pFont, m_pszText, &r, 1);
    CDDWindow::DrawContents();
}

void CDDToolTip::Update()
{
    if (m_dwStyle & WS_VISIBLE)
        BlitToScreen(false);
}

// ---- the tracker -------------------------------------------------------------------------------

CDDToolTipTracker::CDDToolTipTracker(CDDWindow* pOwner, int nDelayMs)
    : m_pOwner(pOwner), m_dwDelay(static_cast<DWORD>(nDelayMs))
{
}

LRESULT CDDToolTipTracker::WndProc(UINT msg, WPARAM, LPARAM lParam)
{
    if (msg == WM_MOUSEMOVE)
        OnMouseMove(static_cast<int>(static_cast<uint32_t>(lParam) & 0xFFFF),
                    static_cast<int>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF));
    else if (msg >= WM_LBUTTONDOWN && msg <= WM_RBUTTONDBLCLK)
        HideTip();
    return 0;
}

void CDDToolTipTracker::StartTimer()
{
    m_dwDue = timeGetTime() + m_dwDelay;
    if (m_dwDue == 0)
        m_dwDue = 1; // 0 means the timer is off
}

void CDDToolTipTracker::Update()
{
    // The signed difference survives the wrap of timeGetTime: a due time of 5 seen at 0xFFFFFFF0
    // gives -21, not yet due.
    if (m_dwDue && static_cast<int32_t>(timeGetTime() - m_dwDue) > 0)
        ShowTip();
}

void CDDToolTipTracker::OnMouseMove(int x, int y)
{
    // m_x and m_y are left alone here, so small moves add up from the point where the tip opened.
    if (m_pTip && std::abs(x - m_x) < g_nToolTipMoveThreshold && std::abs(y - m_y) < g_nToolTipMoveThreshold)
        return;
    if (m_pTip)
        HideTip();
    m_x = x;
    m_y = y;
    StartTimer();
}

void CDDToolTipTracker::ShowTip()
{
    // The timer goes off first, or Update would open another tip each frame. The exits without a
    // tip start it again, so a resting pointer is tried once more after the delay.
    StopTimer();
    CDDWindow* target = FindToolTipWindow(m_pOwner, m_x, m_y);
    if (!target || g_pCaptureWnd) {
        StartTimer();
        return;
    }
    char text[256];
    target->GetToolTipText(text, sizeof(text));
    if (!text[0]) {
        StartTimer();
        return;
    }
    // The pointer is in screen coordinates, while a child is placed relative to its owner.
    const RECT owner = m_pOwner->GetScreenRect();
    m_pTip = new CDDToolTip(m_x - owner.left, m_y - owner.top, text, target);
    m_pOwner->AddChild(m_pTip);
    m_pTip->Draw(true);
}

void CDDToolTipTracker::HideTip()
{
    StopTimer();
    if (!m_pTip)
        return;
    // Taken out of the owner before it is deleted; the owner's redraw then covers the place where
    // it stood.
    m_pOwner->RemoveChild(m_pTip);
    delete m_pTip;
    m_pTip = nullptr;
    m_pOwner->Draw(true);
    StartTimer();
}

// Searches depth first: a child's text wins over its parent's, and a branch without text lets the
// next sibling try. The result is null when nobody under the point has any.
CDDWindow* FindToolTipWindow(CDDWindow* pWindow, int x, int y)
{
    if (!pWindow)
        return nullptr;
    for (CDDWindow* c = pWindow->GetFirstChild(); c; c = c->GetNext())
        if (c->PtInWindow(x, y) && (c->GetStyle() & WS_VISIBLE) && c->IsToolTipEnabled())
            if (CDDWindow* found = FindToolTipWindow(c, x, y))
                return found;
    char text[256];
    pWindow->GetToolTipText(text, sizeof(text));
    return text[0] ? pWindow : nullptr;
}
