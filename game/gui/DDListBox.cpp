// The toolkit's list box.
#include "DDListBox.h"

#include "BitmapButton.h"

#include "3derr.h"
#include "3dmath.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Keeps a bounded array of text rows, each with a number attached, and draws the rows that fit
// next to a vertical scroll bar. New rows go through AddText, which drops the oldest one when the
// array is nearly full. WndProc turns keys and mouse into SetCurSel, which also scrolls the row
// into view, followed by a redraw and a WM_COMMAND to the parent. The first shown row,
// m_nTopIndex, is shared with the bar: SetCurSel sends it there and WM_VSCROLL reads it back.
char* CopyText(const char* psz)
{
    const size_t n = std::strlen(psz);
    char* p = new char[n + 1];
    std::memcpy(p, psz, n + 1);
    return p;
}

bool ItemLess(const CDDListItem& a, const CDDListItem& b)
{
    // Case does not count and a missing text sorts as an empty one, so "ant" and "Ant" are equal
    // and neither is less.
    return strcasecmp(a.pszText ? a.pszText : "", b.pszText ? b.pszText : "") < 0;
}

} // namespace

CDDListBox::CDDListBox(int left, int top, int right, int bottom, int nId, int nCapacity)
{
    Init(left, top, right, bottom, nId, nCapacity);
}

CDDListBox::CDDListBox(const RECT* r, int nId, int nCapacity) { Init(r->left, r->top, r->right, r->bottom, nId, nCapacity); }

void CDDListBox::Init(int left, int top, int right, int bottom, int nId, int nCapacity)
{
    SetId(nId);
    m_nTopIndex = 0;
    m_nCount = 0;
    m_nCurSel = -1;
    SetRect(left, top, right, bottom, true, true);
    SetText(" ");
    ApplyControlStyle(this, 3);
    m_nCapacity = nCapacity > 0 ? nCapacity : 0;
    // The trailing parentheses zero the array, so unused slots hold null texts. The extra slot
    // keeps the allocation non-empty even with a capacity of 0.
    m_pItems = new CDDListItem[static_cast<size_t>(m_nCapacity) + 1]();
    DDPartInfo box = {};
    g_pfnScrollBoxPart(&box);
    // The bar takes the right-hand strip in the list's own coordinates: with a list 200 wide and a
    // scroll box 16 wide it spans 184 to 200.
    m_pScrollBar = new CDDScrollBar(right - left - box.nWidth, 0, right - left, bottom - top, -1, WS_VISIBLE | SBS_VERT);
    AddChild(m_pScrollBar);
    // Comes last, because it needs the client height from SetRect and passes the page step to the
    // bar.
    SetFonts(g_pDDFonts[1], g_pDDFonts[2]);
}

CDDListBox::~CDDListBox()
{
    // The row texts are separate allocations and have to go before the array that points to them.
    ResetContent();
    delete[] m_pItems;
    m_pItems = nullptr;
    m_nCapacity = 0;
}

void CDDListBox::SetFonts(CBitmapFont* pFont, CBitmapFont* pHighlightFont)
{
    CDDWindow::SetFonts(pFont, pHighlightFont);
    MeasureFontText(m_pFont, " ", 1, &m_szRow);
    // A missing font measures 0: no rows then, and no division by zero later.
    m_nVisibleRows = m_szRow.cy > 0 ? FloatToInt(static_cast<float>(m_rcClient.bottom) / static_cast<float>(m_szRow.cy)) : 0;
    if (m_pScrollBar)
        m_pScrollBar->SetPageStep(m_nVisibleRows);
}

// ---- items -------------------------------------------------------------------------------------

int CDDListBox::AddString(const char* pszFormat, ...)
{
    // Room for a whole chat line (512 characters) and more; longer text is cut.
    char text[1024];
    va_list args;
    va_start(args, pszFormat);
    // With a null format the buffer stays an empty string, and an empty row is added. The text is
    // read as a format here, whereas AddText and LB_ADDSTRING take it as it stands.
    text[0] = '\0';
    if (pszFormat)
        std::vsnprintf(text, sizeof(text), pszFormat, args);
    va_end(args);
    return AddText(text);
}

int CDDListBox::AddText(const char* pszText)
{
    if (!pszText)
        pszText = "";
    // Makes room by dropping row 0 once one free slot is left. With a capacity of 128, the call
    // that finds 127 rows cuts them to 126 and ends at 127 again. The remaining rows move down by
    // one index.
    if (m_nCount >= m_nCapacity - 1 && m_nCount > 0) {
        delete[] m_pItems[0].pszText;
        for (int i = 1; i < m_nCount; ++i)
            m_pItems[i - 1] = m_pItems[i];
        --m_nCount;
        // The last text pointer now also sits one slot lower. Clearing this copy leaves each text
        // with one owner, so it is not freed twice.
        m_pItems[m_nCount] = {nullptr, 0};
    }
    if (m_nCount < m_nCapacity) {
        m_pItems[m_nCount].pszText = CopyText(pszText);
        m_pItems[m_nCount].dwData = 0;
        return m_nCount++;
    }
    // Reached only with a capacity of 0, since otherwise the step above has left a slot free.
    EngineTrace("CDDListBox::AddString(%s) failed. ran out of buffer space", pszText);
    return -1;
}

void CDDListBox::DeleteString(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_nCount)
        return;
    // Frees the text first, then closes the gap by copying pointers and clears the slot left over
    // at the end.
    delete[] m_pItems[nIndex].pszText;
    for (int i = nIndex + 1; i < m_nCount; ++i)
        m_pItems[i - 1] = m_pItems[i];
    --m_nCount;
    m_pItems[m_nCount] = {nullptr, 0};
}

void CDDListBox::ResetContent()
{
    for (int i = 0; i < m_nCount; ++i) {
        delete[] m_pItems[i].pszText;
        m_pItems[i] = {nullptr, 0};
    }
    // The array itself stays allocated, so the list can be filled again at once.
    m_nCount = 0;
}

const char* CDDListBox::GetItemText(int nIndex) const
{
    // The text still belongs to the list, so the pointer is good only until that row is deleted,
    // dropped or reset.
    return (nIndex >= 0 && nIndex < m_nCount) ? m_pItems[nIndex].pszText : nullptr;
}

void CDDListBox::SetItemData(int nIndex, DWORD dwData)
{
    if (nIndex >= 0 && nIndex < m_nCount)
        m_pItems[nIndex].dwData = dwData;
}

DWORD CDDListBox::GetItemData(int nIndex) const
{
    // A bad index gives 0, which looks the same as a row whose data is 0.
    return (nIndex >= 0 && nIndex < m_nCount) ? m_pItems[nIndex].dwData : 0;
}

int CDDListBox::FindString(const char* pszText) const
{
    if (!pszText || !*pszText)
        return -1;
    // The whole text has to match, apart from case: "map" does not find "Map 1". The first match
    // wins.
    for (int i = 0; i < m_nCount; ++i)
        if (m_pItems[i].pszText && strcasecmp(m_pItems[i].pszText, pszText) == 0)
            return i;
    return -1;
}

void CDDListBox::Sort()
{
    if (m_nCount < 2)
        return;
    // Both passes use the same order and move whole items, so a row's data stays with its text.
    QuickSortPartial(m_pItems, m_nCount, ItemLess);
    InsertionSort(m_pItems, m_nCount, ItemLess);
}

// ---- selection ---------------------------------------------------------------------------------

void CDDListBox::SetCurSel(int nIndex)
{
    if (m_nCount == 0)
        return;
    int top = m_nTopIndex;
    // -1 is allowed and means no selection. Anything lower becomes -1, and anything past the end
    // becomes the last row.
    if (nIndex < -1)
        nIndex = -1;
    if (nIndex > m_nCount - 1)
        nIndex = m_nCount - 1;
    if (nIndex < top)
        top = nIndex < 0 ? 0 : nIndex;
    const int h = RowHeight(), H = m_rcClient.bottom;
    // Scrolls just far enough to show the row in full. With rows of 16, a height of 100 and top 0,
    // row 9 would end at 160, so top becomes (11 * 16 - 100) / 16 = 4, and rows 4 to 9 take up 96.
    if ((nIndex - top + 1) * h > H)
        top = top + ((nIndex - top + 2) * h - H) / h;
    if (top != m_nTopIndex) {
        SetTopIndex(top);
        // Sends the clamped value, not the one that was asked for. The parent is not told here:
        // the callers in WndProc do that.
        m_pScrollBar->SetPos(m_nTopIndex);
    }
    m_nCurSel = nIndex;
}

void CDDListBox::SetTopIndex(int nIndex)
{
    if (m_nCount == 0)
        return;
    // The limit is the last row, not the last full page. The bar is left alone, as WM_VSCROLL
    // calls this with the bar's own position.
    if (nIndex > m_nCount - 1)
        nIndex = m_nCount - 1;
    if (nIndex < 0)
        nIndex = 0;
    m_nTopIndex = nIndex;
}

int CDDListBox::ItemFromPoint(int, int y) const
{
    const RECT screen = GetScreenRect();
    // y is a screen coordinate. With the list at 50, rows of 16 and top index 3, y = 90 gives 40 /
    // 16 = 2, so row 5. A point above the list gives a lower row than the top one, which lets a
    // drag scroll upwards.
    int i = (y - screen.top) / RowHeight() + m_nTopIndex;
    if (i > m_nCount - 1)
        i = m_nCount - 1;
    if (i < 0)
        i = 0;
    return i;
}

// ---- messages ----------------------------------------------------------------------------------

void CDDListBox::Notify(int nCode)
{
    // The id goes in the low half and the code in the high half, as Windows does it: id 5 with
    // LBN_SELCHANGE (1) gives 0x10005. lParam holds the toolkit object instead of a window handle.
    if (m_pParent)
        DDSendMessage(m_pParent, WM_COMMAND,
                      static_cast<WPARAM>((static_cast<uint32_t>(m_nId) & 0xFFFF) | (static_cast<uint32_t>(nCode) << 16)),
                      reinterpret_cast<LPARAM>(this));
}

void CDDListBox::Redraw()
{
    // A transparent list has its parent's picture behind it, so the parent has to repaint or the
    // old rows would show through the new ones.
    if ((m_dwExStyle & WS_EX_TRANSPARENT) && m_pParent)
        m_pParent->Draw(true);
    else
        Draw(true);
}

LRESULT CDDListBox::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const int x = static_cast<int>(static_cast<uint32_t>(lParam) & 0xFFFF);
    const int y = static_cast<int>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF);
    switch (msg) {
    case LB_ADDSTRING: return AddText(reinterpret_cast<const char*>(lParam));
    case LB_DELETESTRING: DeleteString(static_cast<int>(wParam)); return 1;
    case LB_RESETCONTENT: ResetContent(); return 1;
    case LB_SETCURSEL: SetCurSel(static_cast<int>(wParam)); return 1;
    case LB_GETCURSEL: return m_nCurSel;
    case LB_GETCOUNT: return m_nCount;
    case LB_GETTOPINDEX: return m_nTopIndex;
    case LB_GETITEMDATA: return static_cast<LRESULT>(GetItemData(static_cast<int>(wParam)));
    case LB_SETITEMDATA: SetItemData(static_cast<int>(wParam), static_cast<DWORD>(lParam)); return 1;
    case WM_KEYDOWN: {
        if (!HasFocus())
            return 0;
        const int s = m_nCurSel, v = m_nVisibleRows;
        int n;
        switch (wParam) {
        // A page step is one row less than the visible count, so one row stays in common: with 6
        // visible rows and row 10 selected, Page Down goes to 15 and Page Up to 5.
        case VK_PRIOR: n = s - (v - 1); break;
        case VK_NEXT: n = s + v - 1; break;
        case VK_END: n = m_nCount - 1; break;
        case VK_HOME: n = 0; break;
        case VK_LEFT:
        case VK_UP: n = s - 1; break;
        case VK_RIGHT:
        case VK_DOWN: n = s + 1; break;
        default: return 0;
        }
        if (m_nCount > 0) {
            // Up from row 0 gives -1, which SetCurSel would take as "no selection", so it is held
            // at 0. SetCurSel itself cuts off the upper end.
            SetCurSel(n < 0 ? 0 : n);
            Redraw();
            Notify(LBN_SELCHANGE);
        }
        return m_nId;
    }
    case WM_VSCROLL:
        if (m_nCount > 0) {
            // lParam is the bar object itself, and its position becomes the first shown row. The
            // selection does not change.
            if (CDDRangeControl* bar = reinterpret_cast<CDDRangeControl*>(lParam))
                SetTopIndex(bar->GetPos());
        }
        Redraw();
        return m_nId;
    case WM_LBUTTONDOWN:
        if (m_nCount > 0) {
            SetCurSel(ItemFromPoint(x, y));
            Redraw();
            Notify(LBN_SELCHANGE);
            // Holding the capture is what makes the moves that follow change the selection, until
            // the button is released.
            g_pCaptureWnd = this;
        }
        return m_nId;
    case WM_MOUSEMOVE:
        if (g_pCaptureWnd == this && m_nCount > 0) {
            SetCurSel(ItemFromPoint(x, y));
            Redraw();
            Notify(LBN_SELCHANGE);
        }
        return m_nId;
    case WM_LBUTTONUP:
        // Another control's capture is left alone.
        if (g_pCaptureWnd == this)
            g_pCaptureWnd = nullptr;
        return 0;
    case WM_LBUTTONDBLCLK:
        // Double clicks are reported only with LBS_NOTIFY, while selection changes are sent
        // without looking at that style.
        if (m_nCount > 0 && (m_dwStyle & LBS_NOTIFY)) {
            Notify(LBN_DBLCLK);
            g_pCaptureWnd = this;
        }
        return m_nId;
    default:
        return 0;
    }
}

// ---- drawing -----------------------------------------------------------------------------------

void CDDListBox::DrawContents()
{
    if (!m_Surface.m_lpSurface)
        return;
    // The highest useful top row: 20 rows with 6 visible give 14, and 0 means that the rows fit.
    int maxTop = m_nCount - m_nVisibleRows;
    if (maxTop < 0)
        maxTop = 0;
    if (m_pScrollBar->GetMax() != maxTop) {
        m_pScrollBar->SetRange(0, maxTop);
        if (m_dwStyle & LBS_SORT)
            Sort();
    }
    const bool shown = (m_pScrollBar->GetStyle() & WS_VISIBLE) != 0;
    // True when the bar's visibility is the opposite of what is needed: shown with nothing to
    // scroll, or hidden with rows out of view. After the switch the list is drawn afresh, and that
    // pass finds the two in agreement.
    if ((maxTop == 0) == shown) {
        m_pScrollBar->SetStyle(shown ? m_pScrollBar->GetStyle() & ~WS_VISIBLE : m_pScrollBar->GetStyle() | WS_VISIBLE);
        Draw(true);
        return;
    }
    const int W = m_rcClient.right, H = m_rcClient.bottom;
    // Rows start 3 pixels in, clear of the frame. The last one may be cut off by the bottom edge,
    // since the loop tests just where a row begins.
    for (int i = m_nTopIndex, y = 3; i < m_nCount && y < H && i >= 0; ++i, y += RowHeight()) {
        RECT r = {3, y, W, H};
        const char* t = m_pItems[i].pszText;
        if (t)
            DrawFontText(i == m_nCurSel ? m_pHighlightFont : m_pFont, &m_Surface, t, static_cast<int>(std::strlen(t)), &r,
                         0x20);
    }
    // Drawn last, so the frame lies over any row text that reaches the border.
    Draw3DFrame(&m_Surface, m_rcClient, true, true);
}
