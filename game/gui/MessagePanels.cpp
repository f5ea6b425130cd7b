/*
 * Places short texts over the main view, closes each when its timer fires, and spreads panels of
 * one kind out through a slot table per kind. The timer starts in a base constructor; the placed
 * kind's own constructor then reads the view, takes a slot, turns it into a vertical offset where
 * the kind stacks, and calls Setup. Destruction runs the other way: the slot is freed first, then
 * the timer is killed and the game rules are told.
 */
#include "MessagePanels.h"

#include "InGameSeams.h"
#include "ScreenMessage.h"
#include "match/GameRules.h"

#include "ShellServices.h"

MessagePanelSlots g_CentredPanelSlots;
MessagePanelSlots g_LargePanelSlots;
MessagePanelSlots g_CentreBoxPanelSlots;
MessagePanelSlots g_LowerPanelSlots;

// Assigning in place keeps the table references held by placed panels valid. A panel still up
// keeps its slot number, and its destructor later clears that mark in the fresh table.
void ResetMessagePanelSlots()
{
    g_CentredPanelSlots = MessagePanelSlots();
    g_LargePanelSlots = MessagePanelSlots();
    g_CentreBoxPanelSlots = MessagePanelSlots();
    g_LowerPanelSlots = MessagePanelSlots();
}

// ---- CMessagePanel -----------------------------------------------------------------------------

CMessagePanel::CMessagePanel(const RECT* pRect, const char* pszText, COLORREF crText, uint32_t dwStyle)
    : CDDStatic(pRect, pszText, dwStyle | WS_VISIBLE)
{
    DrawBackground();
    SetColors(crText, 0xFFFFFFFF);
    m_dwStyle |= WS_VISIBLE;
}

void CMessagePanel::Update() { Draw(false); }

void CMessagePanel::Setup(const RECT* pRect, const char* pszText, COLORREF crText, uint32_t dwStyle)
{
    SetRect(pRect->left, pRect->top, pRect->right, pRect->bottom, true, true);
    SetColors(crText, 0xFFFFFFFF);
    // This replaces the whole style, so WS_VISIBLE has to be added again below.
    m_dwStyle = dwStyle;
    SetText(pszText);
    DrawBackground();
    m_dwStyle |= WS_VISIBLE;
}

// ---- CTimedMessagePanel ------------------------------------------------------------------------

CTimedMessagePanel::CTimedMessagePanel(UINT uElapseMs)
{
    // The panel's address serves as the timer id, which keeps the timers of several panels on the
    // one main window apart.
    m_nTimerId = SetTimer(g_hwndMain, reinterpret_cast<UINT_PTR>(this), uElapseMs, nullptr);
}

CTimedMessagePanel::CTimedMessagePanel(UINT uElapseMs, const RECT* pRect, const char* pszText, COLORREF crText,
                                       uint32_t dwStyle)
    : CMessagePanel(pRect, pszText, crText, dwStyle)
{
    m_nTimerId = SetTimer(g_hwndMain, reinterpret_cast<UINT_PTR>(this), uElapseMs, nullptr);
}

CTimedMessagePanel::~CTimedMessagePanel()
{
    if (m_nTimerId) KillTimer(g_hwndMain, m_nTimerId);
    if (m_bTellRules) g_GameRules.ForgetMessage(m_nId);
}

LRESULT CTimedMessagePanel::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A panel whose SetTimer failed holds 0 and matches no timer message.
    if (msg == WM_TIMER && m_nTimerId && static_cast<UINT_PTR>(wParam) == m_nTimerId) {
        Close();
        return 1;
    }
    return CDDWindow::WndProc(msg, wParam, lParam);
}

// ---- placed panels -----------------------------------------------------------------------------

CPlacedMessagePanel::CPlacedMessagePanel(UINT uDurationMs, MessagePanelSlots& slots)
    : CTimedMessagePanel(uDurationMs), m_Slots(slots)
{
}

CPlacedMessagePanel::~CPlacedMessagePanel()
{
    // A panel that found the table full has slot -1: it was counted but has no mark to free.
    if (m_nSlot >= 0 && m_nSlot < kMessagePanelSlots) m_Slots.bTaken[m_nSlot] = 0;
    if (m_Slots.nCount > 0) --m_Slots.nCount;
}

int CPlacedMessagePanel::TakeSlot()
{
    ++m_Slots.nCount;
    for (int i = 0; i < kMessagePanelSlots; ++i)
        if (!m_Slots.bTaken[i]) {
            m_Slots.bTaken[i] = 1;
            m_nSlot = i;
            return i;
        }
    // All taken: no slot of its own, placed as slot 1.
    m_nSlot = -1;
    return 1;
}

void CPlacedMessagePanel::TakeFixedSlot()
{
    m_Slots.bTaken[1] = 1;
    m_nSlot = 1;
    m_Slots.nCount = 1;
}

namespace {

struct ViewPlace {
    RECT rc;
    int mid;
};

ViewPlace MainViewPlace()
{
    ViewPlace p;
    GetMainViewRect(&p.rc);
    p.mid = (p.rc.top + p.rc.bottom) / 2;
    return p;
}

} // namespace

CCentredMessagePanel::CCentredMessagePanel(UINT uDurationMs, const char* pszText, COLORREF crText)
    : CPlacedMessagePanel(uDurationMs, g_CentredPanelSlots)
{
    const ViewPlace v = MainViewPlace();
    // Slots are 16 apart, the height of the band, so neighbouring slots touch without overlapping.
    // With mid = 240, slot 0 covers 174 to 190 and slot 1 covers 190 to 206.
    const int dy = (TakeSlot() - 1) * 16;
    const RECT r = {v.rc.left + 40, v.mid - 50 + dy, v.rc.right - 40, v.mid - 34 + dy};
    Setup(&r, pszText, crText, 1);
}

CCentredMessagePanel::~CCentredMessagePanel()
{
    // The pointer may already hold another message, which must stay.
    if (g_pCentredMessage == this) g_pCentredMessage = nullptr;
}

CLargeMessagePanel::CLargeMessagePanel(UINT uDurationMs, const char* pszText, COLORREF crText)
    : CPlacedMessagePanel(uDurationMs, g_LargePanelSlots)
{
    const ViewPlace v = MainViewPlace();
    // The step of 30 is less than the height of 115, so neighbours overlap: with mid = 240, slot 0
    // covers 110 to 225 and slot 1 covers 140 to 255.
    const int dy = TakeSlot() * 30 - 30;
    const RECT r = {v.rc.left + 40, v.mid - 100 + dy, v.rc.right - 40, v.mid + 15 + dy};
    Setup(&r, pszText, crText, 1);
    SetFonts(g_pDDFonts[7], nullptr);
}

CCentreBoxMessagePanel::CCentreBoxMessagePanel(UINT uDurationMs, const char* pszText, COLORREF crText)
    : CPlacedMessagePanel(uDurationMs, g_CentreBoxPanelSlots)
{
    const ViewPlace v = MainViewPlace();
    TakeFixedSlot();
    const RECT r = {v.rc.left + 20, v.mid - 60, v.rc.right - 20, v.mid + 60};
    Setup(&r, pszText, crText, 1);
}

CLowerMessagePanel::CLowerMessagePanel(UINT uDurationMs, const char* pszText, COLORREF crText)
    : CPlacedMessagePanel(uDurationMs, g_LowerPanelSlots)
{
    const ViewPlace v = MainViewPlace();
    // Both edges move, so the height stays the same; slot 1 ends at the view's bottom and slot 0
    // lies 30 higher.
    const int dy = TakeSlot() * 30 - 30;
    const RECT r = {v.rc.left + 80, v.mid + 15 + dy, v.rc.right - 80, v.rc.bottom + dy};
    Setup(&r, pszText, crText, 1);
}
