/*
 * Builds a column of label, bar and value rows as child windows and keeps the window resting on
 * whatever lies at the bottom left of the screen. Each added row first becomes a Shown value,
 * which is either turned into child windows at once or, between BeginRows and EndRows, only
 * collected. EndRows compares the collected rows with those on display and rebuilds, resizes and
 * moves the window only when they differ.
 */
#include "interface/UnitInfoWindow.h"

#include "shell/Shell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

int g_nInfoLabelWidth = 60;
int g_nInfoBarRight = 120;
int g_nInfoWindowWidth = 205;
CUnitInfoWindow* g_pUnitInfoWindow = nullptr;

namespace {

constexpr int kRowHeight = 12;
CDDWindow* Label(int left, int top, int right, int bottom, const char* pszText)
{
    auto* s = new CDDStatic(left, top, right, bottom, pszText ? pszText : "", WS_VISIBLE);
    s->SetFonts(g_pDDFonts[4], g_pDDFonts[4]);
    s->SetColors(0xFFFFFF, 0);
    return s;
}

} // namespace

// ---- CUnitInfoWindow ---------------------------------------------------------------------------------

CUnitInfoWindow::CUnitInfoWindow()
{
    // The wide columns for the languages whose texts need them.
    if (!g_bLangDefault) {
        // Set before Init, which takes the window width from here; rows built later read the same
        // three globals for their columns.
        g_nInfoLabelWidth = 85;
        g_nInfoBarRight = 190;
        g_nInfoWindowWidth = 275;
    }
    SetColors(0, 0);
    Init(g_nInfoWindowWidth, 200, -1, -1);
    m_dwFrameStyle = 0;
    SetColorKey(m_crBack);
    g_pUnitInfoWindow = this;
}

CUnitInfoWindow::~CUnitInfoWindow()
{
    // Cleared only while it still points to this window, so a window made later keeps its
    // registration.
    if (g_pUnitInfoWindow == this) g_pUnitInfoWindow = nullptr;
}

CUnitInfoWindow::Row& CUnitInfoWindow::NewRow(const char* pszLabel)
{
    // The row count before the push gives the top edge: the third row starts at 2 x 12 = 24.
    const int y = int(m_Rows.size()) * kRowHeight;
    Row row;
    row.pLabel = Label(0, y, g_nInfoLabelWidth, y + kRowHeight, pszLabel);
    AddChild(row.pLabel);
    m_Rows.push_back(row);
    m_bFitted = false;
    // The reference points into m_Rows and holds only until the next row is added; AddShownRow
    // fills in the bar and value through it straight away.
    return m_Rows.back();
}

void CUnitInfoWindow::AddShownRow(const Shown& shown)
{
    if (m_bGathering) {
        m_Gathered.push_back(shown);
        return;
    }
    Row& row = NewRow(shown.strLabel.c_str());
    // The new row is already counted here, hence the minus one to get the same top edge as its
    // label.
    const int y = (int(m_Rows.size()) - 1) * kRowHeight;
    if (shown.bBar) {
        row.pBar = new ColoredGraph(g_nInfoLabelWidth, y + 2, g_nInfoBarRight, y + 5, -1, shown.crStart, shown.crEnd);
        row.pBar->SetPercent(shown.nPercent);
        AddChild(row.pBar);
        row.pValue = Label(g_nInfoBarRight + 3, y, g_nInfoWindowWidth, y + kRowHeight, shown.strValue.c_str());
    } else {
        row.pValue = Label(g_nInfoLabelWidth, y, g_nInfoWindowWidth, y + kRowHeight, shown.strValue.c_str());
    }
    AddChild(row.pValue);
    // Kept in step with m_Rows, entry for entry, because EndRows judges from it what is on
    // display.
    m_Shown.push_back(shown);
}

void CUnitInfoWindow::AddTextRow(const char* pszLabel, const char* pszText)
{
    if (!IsShown()) return;
    Shown shown;
    shown.strLabel = pszLabel ? pszLabel : "";
    shown.strValue = pszText ? pszText : "";
    AddShownRow(shown);
}

void CUnitInfoWindow::AddRow(const char* pszLabel, int nValue, int nMax, COLORREF crStart, COLORREF crEnd)
{
    if (!IsShown()) return;
    // The product is taken in 64 bits, as a value above about 21 million times 100 would overflow
    // an int. 45 of 60 gives 75; the result is not clamped here.
    const int nPercent = nMax != 0 ? int(int64_t(nValue) * 100 / nMax) : 0;
    char sz[16];
    std::snprintf(sz, sizeof(sz), "%d", nValue);
    AddShownRow({pszLabel ? pszLabel : "", sz, true, nPercent, crStart, crEnd});
}

void CUnitInfoWindow::AddFloatRow(const char* pszLabel, float fValue, float fMax, COLORREF crStart, COLORREF crEnd)
{
    if (!IsShown()) return;
    if (!std::isfinite(fValue)) fValue = 0.0f;
    const float fPercent = fMax != 0.0f ? fValue * 100.0f / fMax : 0.0f;
    // Converting a float outside the range of int is undefined, so a huge quotient, as from a tiny
    // maximum, becomes 0 percent while the number itself is still printed.
    const int nPercent = std::isfinite(fPercent) && std::fabs(fPercent) < 1e9f ? int(fPercent) : 0;
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%.1f", double(fValue));
    AddShownRow({pszLabel ? pszLabel : "", sz, true, nPercent, crStart, crEnd});
}

void CUnitInfoWindow::DeleteAll()
{
    // Each child is unlinked before it is deleted, so the loop always restarts from a valid first
    // child. The pointers in m_Rows dangle from then on and are dropped below; m_Gathered stays,
    // since EndRows still builds from it.
    while (CDDWindow* c = GetFirstChild()) {
        RemoveChild(c);
        delete c;
    }
    m_Rows.clear();
    m_Shown.clear();
    m_bFitted = false;
}

void CUnitInfoWindow::BeginRows()
{
    m_Gathered.clear();
    m_bGathering = true;
}

void CUnitInfoWindow::EndRows()
{
    // Must be off before the rebuild: otherwise AddShownRow would append to m_Gathered while the
    // loop below walks through it.
    m_bGathering = false;
    // Unchanged rows keep their windows and surfaces: nothing they show is different.
    if (m_bFitted && m_Gathered == m_Shown) {
        m_Gathered.clear();
        return;
    }
    DeleteAll();
    for (const Shown& shown : m_Gathered) AddShownRow(shown);
    m_Gathered.clear();
    FitToRows();
}

void CUnitInfoWindow::FitToRows()
{
    // The last child is the value label of the bottom row, so its right and bottom edges give the
    // size: three rows in the compact layout make 205 x 36. Without rows the window shrinks to 1 x
    // 1.
    CDDWindow* pLast = GetLastChild();
    const int nLeft = m_rcWindow.left, nTop = m_rcWindow.top;
    const int nRight = pLast ? pLast->m_rcWindow.right : 1;
    const int nBottom = pLast ? pLast->m_rcWindow.bottom : 1;
    SetSize(std::max(nRight, 1), std::max(nBottom, 1));
    MoveTo(nLeft, nTop, false);
    SetColorKey(m_crBack);
    Refresh();
    Draw(true);
    m_bFitted = true;
}

void CUnitInfoWindow::Refresh()
{
    const int nHeight = m_rcWindow.bottom - m_rcWindow.top;
    int nBottom = g_pButtonBar ? g_pButtonBar->GetScreenRect().top : g_nScreenHeight - 36;
    if (CDDWindow* pParent = GetParent()) {
        for (CDDWindow* w = pParent->GetFirstChild(); w; w = w->GetNext()) {
            if (w == this || !w->IsVisible()) continue;
            const InterfaceWindow* pPanel = AsInterfaceWindow(w);
            if (!pPanel || !pPanel->IsShown()) continue;
            const RECT r = w->GetScreenRect();
            // A shown panel is in the way when it begins left of this window's right edge and
            // reaches below its intended top. With a bottom of 564 and a height of 36, a panel
            // from 400 to 564 lifts the window to 364..400. The first such panel decides.
            if (r.left < m_rcWindow.right && r.bottom > nBottom - nHeight) {
                nBottom = r.top;
                break;
            }
        }
    }
    MoveTo(0, nBottom - nHeight, false);
}
