// The tab control.
#include "DDTabControl.h"

#include "win/gdi.h"

#include <cstdio>

// Keeps an ordered list of pages with their tab widths and one index naming the current page. A
// press in the strip becomes an index by adding up widths, and SelectTab then tells the old page,
// hides it, moves the index, tells the new page and shows it before redrawing from the root
// window. Drawing walks the same widths, so tabs and hit areas line up. The index starts at 0, so
// the first page added is current without any notification.
CDDTabControl::CDDTabControl(const RECT* r, int nId, uint32_t dwStyle)
{
    SetRect(r->left, r->top, r->right, r->bottom, true, true);
    SetStyle(m_dwStyle | dwStyle);
    SetId(nId);
    SetColors(0x636363, 0xFFFFFFFF);
}

void CDDTabControl::AddPage(CDDWindow* pPage, int nTabWidth)
{
    // Null pages are dropped here because DrawContents uses each stored window unchecked.
    if (pPage)
        m_Pages.push_back({pPage, nTabWidth});
}

CDDWindow* CDDTabControl::GetCurPage() const
{
    // An empty list or an index out of range gives null, which SelectTab takes as no page to hide
    // or show.
    return (m_nCurrent >= 0 && m_nCurrent < GetPageCount()) ? m_Pages[static_cast<size_t>(m_nCurrent)].pWindow
                                                            : nullptr;
}

LRESULT CDDTabControl::NotifyPage(int nCode, CDDWindow* pPage)
{
    NMHDR hdr = {};
    // The handle field carries this object's own pointer, so a receiver has to cast it back.
    hdr.hwndFrom = reinterpret_cast<HWND>(this);
    hdr.idFrom = static_cast<UINT_PTR>(static_cast<uint32_t>(m_nId));
    hdr.code = static_cast<UINT>(nCode);
    return DDSendMessage(pPage, WM_NOTIFY, static_cast<WPARAM>(pPage ? pPage->GetId() : 0),
                         reinterpret_cast<LPARAM>(&hdr));
}

void CDDTabControl::SelectTab(int nIndex)
{
    if (nIndex == m_nCurrent)
        return;
    if (CDDWindow* old = GetCurPage()) {
        // The old page hears this while it is still visible and still the current one.
        NotifyPage(DDTN_PAGELEAVING, old);
        old->SetStyle(old->GetStyle() & ~WS_VISIBLE);
    }
    m_nCurrent = nIndex;
    if (CDDWindow* page = GetCurPage()) {
        // The index has already moved, but the page is not yet made visible; its style is read
        // afterwards, so a handler can still disable it and keep it from being shown.
        NotifyPage(DDTN_PAGESHOWN, page);
        if (!(page->GetStyle() & WS_DISABLED))
            page->SetStyle(page->GetStyle() | WS_VISIBLE);
    }
    GetRootWindow()->Draw(true);
}

LRESULT CDDTabControl::OnLButtonDown(int x, int y)
{
    const RECT screen = GetScreenRect();
    x -= screen.left;
    y -= screen.top;
    if (y >= m_nStripHeight)
        return 0;
    if (m_Pages.empty())
        return 1;
    int choice = 0, sum = 0;
    // With widths 60 and 80, x = 70 passes the first sum (60) and stops at the second (140),
    // giving tab 1.
    for (size_t i = 0; i < m_Pages.size(); ++i) {
        sum += m_Pages[i].nTabWidth;
        if (sum > x) {
            choice = static_cast<int>(i);
            break;
        }
    }
    SelectTab(choice);
    return 1;
}

LRESULT CDDTabControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND)
        return OnCommand(wParam, lParam);
    if (msg == WM_LBUTTONDOWN)
        return OnLButtonDown(static_cast<int>(static_cast<uint32_t>(lParam) & 0xFFFF),
                             static_cast<int>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF));
    return CDDWindow::WndProc(msg, wParam, lParam);
}

void CDDTabControl::DrawContents()
{
    HDC hdc = GetDC();
    if (!hdc)
        return;
    HPEN light = CreatePen(PS_SOLID, 1, 0xD5D5D5), middle = CreatePen(PS_SOLID, 1, 0x636363),
         dark = CreatePen(PS_SOLID, 1, 0x353535);
    HGDIOBJ old = SelectObject(hdc, light);
    const int W = m_rcClient.right, H = m_rcClient.bottom, S = m_nStripHeight;
    DrawLine(hdc, 0, S, 0, H);
    SelectObject(hdc, dark);
    DrawLine(hdc, 0, H, W, H);
    DrawLine(hdc, W, H, W, S);
    SelectObject(hdc, middle);
    DrawLine(hdc, 1, H - 1, W - 1, H - 1);
    DrawLine(hdc, W - 1, H - 1, W - 1, S + 1);
    int x = 0;
    for (int i = 0; i < GetPageCount(); ++i) {
        const int w = m_Pages[static_cast<size_t>(i)].nTabWidth;
        // Tabs other than the current one are inset by 2: for x = 60 and w = 80 the current tab
        // spans 60 to 142 from the top, another 62 to 140.
        const int c = i == m_nCurrent ? 0 : 2;
        const int left = x + c, top = c, right = x + w - c + 2;
        // The neighbours leave out the edge that would fall on the current tab's side.
        const bool rightOfCurrent = i == m_nCurrent + 1, leftOfCurrent = i == m_nCurrent - 1;
        SelectObject(hdc, light);
        if (!rightOfCurrent)
            DrawLine(hdc, left, S, left, top + 2);
        DrawLine(hdc, left + 2, top, right - 2, top);
        if (!leftOfCurrent) {
            SelectObject(hdc, dark);
            DrawLine(hdc, right, top + 2, right, S);
            SelectObject(hdc, middle);
            DrawLine(hdc, right - 1, top + 2, right - 1, S);
        }
        if (i != m_nCurrent) {
            SelectObject(hdc, light);
            DrawLine(hdc, left + 2, S, right - 2, S);
            if (!rightOfCurrent)
                DrawLine(hdc, left, S, left + 2, S);
            if (!leftOfCurrent)
                DrawLine(hdc, right - 2, S, right, S);
        }
        // The label is drawn with the bitmap font while the device context is let go.
        SelectObject(hdc, old);
        ReleaseDC(hdc);
        char label[128];
        m_Pages[static_cast<size_t>(i)].pWindow->GetText(label, sizeof(label));
        RECT r = {left + 2, top + 2, right - 2, S - 2};
        DrawWindowText(&m_Surface, m_pFont, label, &r, 1);
        // The new device context does not have the pen selected, so it is selected again below; on
        // failure the pens are still deleted.
        hdc = GetDC();
        if (!hdc)
            break;
        old = SelectObject(hdc, light);
        x += w;
    }
    if (hdc) {
        SelectObject(hdc, light);
        DrawLine(hdc, x, S, W, S);
        // The pens must be deselected before they are deleted.
        SelectObject(hdc, old);
        ReleaseDC(hdc);
    }
    DeleteObject(light);
    DeleteObject(middle);
    DeleteObject(dark);
}
