// The trade toolbar and its trickle window.
#include "economy/windows/TradeWindows.h"

#include "economy/windows/TradeWindowParts.h"
#include "gui/ModelPreview.h"
#include "gui/RangeControls.h"
#include "interface/InterfaceKinds.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "input/ViewRects.h"
#include "ShellServices.h"
#include "shell/GameText.h"

#include <algorithm>
#include <cstdio>

namespace {

void ScrollLeftPart(DDPartInfo* p) { ui::SetPartPicture(p, "smscrl.bmp", 24, 8); }
void ScrollRightPart(DDPartInfo* p) { ui::SetPartPicture(p, "smscrr.bmp", 24, 8); }
void GetTradeScrollThumbImage(DDPartInfo* p) { ui::SetPartPicture(p, "smscrbtnlr.bmp", 24, 8); }

struct ModeButton {
    int nId;
    const char* pszBitmap;
    int nTip;
};
constexpr ModeButton kModeButtons[4] = {
    {IDC_TRADE_TRICKLE, "trickle.bmp", 639},
    {IDC_TRADE_BUY, "auctbuyres.bmp", 400},
    {IDC_TRADE_SELL, "auctsellres.bmp", 401},
    {IDC_TRADE_GIVEUNIT, "giveunit.bmp", 642},
};

// The toolbar's background (0x00BBGGRR): the dark blue of the match screen's panels.
constexpr COLORREF kTradeToolbarBackground = 0x241B0F;

// Null when the number names no player; the trickle window then keeps its initial values and its
// Send does nothing.
const CPlayer* LocalPlayerRecord() { return g_nLocalPlayer < kPlayerCount ? &g_aPlayers[g_nLocalPlayer] : nullptr; }

} // namespace

// ---- CTradeToolbar -----------------------------------------------------------------------------

CTradeToolbar::CTradeToolbar()
{
    CreateRightPanel(kTradeToolbarId, kTradeToolbarTab);
    const POINT off = GetFrameOffset();
    for (int i = 0; i < 4; ++i) {
        const ModeButton& b = kModeButtons[i];
        auto* p = new CDDCheckButton(off.x + 28 * i, off.y, off.x + 28 * i + 28, off.y + 28, b.pszBitmap, b.nId, 0x10000080);
        // Giving units away is an option of the match.
        if (b.nId == IDC_TRADE_GIVEUNIT && !g_GameRules.GetOptionBit4()) p->m_dwStyle &= ~WS_VISIBLE;
        p->SetColorKey(0);
        p->SetToolTipText(GetGameText(b.nTip));
        AddChild(p);
    }
    // Made before the scroll bar and the caption, which take their places from its rectangle: the
    // bar is the 8 pixel strip under it and the caption covers it.
    CreateModelPreview(false);
    CModelPreviewWnd* pPreview = GetModelPreview();
    const RECT rcPreview = pPreview->m_rcWindow;
    // The up and down hooks carry left and right arrows because this bar lies flat. They must be
    // set before the bar is constructed.
    g_pfnScrollUpPart = ScrollLeftPart;
    g_pfnScrollDownPart = ScrollRightPart;
    g_pfnScrollBoxPart = GetTradeScrollThumbImage;
    const RECT rcScroll = {rcPreview.left, rcPreview.bottom, rcPreview.right, rcPreview.bottom + 8};
    m_pScrollBar = new CDDScrollBar(&rcScroll, IDC_TRADE_SCROLL, 0x10000000);
    m_pScrollBar->SetBackgroundImage("ScrollBar.bmp", 0, 0);
    m_pScrollBar->SetRange(0, 1);
    m_pScrollBar->SetPos(0);
    m_pScrollBar->SetLineStep(1);
    m_pScrollBar->SetPageStep(1);
    AddChild(m_pScrollBar);
    auto* pCaption = new CDDStatic(&rcPreview, "", 0x10000001);
    pCaption->SetId(IDC_TRADE_CAPTION);
    pCaption->SetFonts(tradeui::HudFont(0), tradeui::HudFont(2));
    pCaption->SetColors(0, kDDTransparentKey);
    AddChild(pCaption);
    // Only the preview shows the 3D view through the toolbar: the main view ends at the
    // toolbar's edge, so nothing else draws under it and a see-through background would keep
    // the pictures of the windows shown before.
    SetColors(0, kTradeToolbarBackground);
    SetColorKey(kDDTransparentKey);
    m_dwPanelFlags |= IWF_SETSVISIBLE;
    m_dwStyle &= ~WS_VISIBLE;
    DeferPresent();
    // Needs the caption in place, as it also changes the caption's background from see-through to
    // the toolbar's colour.
    ShowPreview(false);
}

CTradeToolbar::~CTradeToolbar()
{
    // A toolbar that goes while it is open (the match screen's end) gives the main view back
    // its width.
    if (IsShown()) {
        RECT view;
        GetMainViewRect(&view);
        view.right = g_nScreenWidth;
        SetMainViewRect(&view);
    }
    if (CModelPreviewWnd* pPreview = GetModelPreview()) pPreview->Deactivate();
}

CDDStatic* CTradeToolbar::GetCaption() const
{
    CDDWindow* p = const_cast<CTradeToolbar*>(this)->FindChild(IDC_TRADE_CAPTION);
    return p ? static_cast<CDDStatic*>(p) : nullptr;
}

void CTradeToolbar::SetCaption(const char* pszText)
{
    if (CDDStatic* p = GetCaption()) {
        p->SetText(pszText ? pszText : "");
        p->Draw(true);
    }
}

void CTradeToolbar::ShowScrollBar(bool bShow)
{
    if (!m_pScrollBar) return;
    // Only the style bit changes here and nothing is drawn; when a window's constructor calls
    // this, the Draw at the end of Open shows the result.
    if (bShow) m_pScrollBar->m_dwStyle |= WS_VISIBLE;
    else m_pScrollBar->m_dwStyle &= ~WS_VISIBLE;
}

// The preview shows the 3D view of the given-away unit only while the give-unit window is open.
void CTradeToolbar::ShowPreview(bool bShow)
{
    CModelPreviewWnd* pPreview = GetModelPreview();
    if (!pPreview) return;
    // The caption lies over the preview: see-through only while the 3D preview draws there.
    if (CDDStatic* pCaption = GetCaption()) pCaption->SetColors(0, bShow ? kDDTransparentKey : kTradeToolbarBackground);
    if (bShow) {
        pPreview->m_dwStyle |= WS_VISIBLE;
        // A hidden toolbar only marks the preview visible. On the way through Show, the base Show
        // has run before a window is opened.
        if (IsShown()) pPreview->Activate();
    } else {
        pPreview->m_dwStyle &= ~WS_VISIBLE;
        // Drops the model, so that the unit shown last is not there when the preview opens again.
        pPreview->SetModel(nullptr);
        pPreview->Deactivate();
    }
}

// The caller has already constructed pWindow, so its constructor, with any change it makes to the
// caption or scroll bar, has run before the old window is closed here. The pointer is cleared in
// between so that it does not refer to the closed window while the preview is switched. The final
// Draw shows the new state of the toolbar.
void CTradeToolbar::Open(int nButtonId, CGameSubDialog* pWindow)
{
    // Checks the one button and clears the others, so Show can later tell from them which window
    // was open.
    for (const ModeButton& b : kModeButtons) CheckDlgButton(b.nId, b.nId == nButtonId ? 1 : 0);
    if (m_pSubWindow) m_pSubWindow->Close();
    m_pSubWindow = nullptr;
    ShowPreview(nButtonId == IDC_TRADE_GIVEUNIT);
    m_pSubWindow = pWindow;
    AddChild(pWindow);
    const POINT off = GetFrameOffset();
    pWindow->MoveTo(off.x, off.y, false);
    Draw(true);
}

void CTradeToolbar::OpenTrickle() { Open(IDC_TRADE_TRICKLE, new CTrickleWindow(this)); }
void CTradeToolbar::OpenBuy() { Open(IDC_TRADE_BUY, new CAuctionBuyWindow(this)); }
void CTradeToolbar::OpenSell() { Open(IDC_TRADE_SELL, new CAuctionSellWindow(this)); }

void CTradeToolbar::OpenGiveUnit()
{
    // The button is merely hidden when the option is off, so the command is refused here too.
    if (!g_GameRules.GetOptionBit4()) return;
    Open(IDC_TRADE_GIVEUNIT, new CGiveUnitWindow(this));
}

void CTradeToolbar::Show()
{
    InterfaceToolWindow::Show();
    // The check marks outlast Hide, so the last window comes back, built anew. With no button
    // checked, or with giving units away switched off, the trickle window opens.
    if (IsDlgButtonChecked(IDC_TRADE_BUY))
        OpenBuy();
    else if (IsDlgButtonChecked(IDC_TRADE_SELL))
        OpenSell();
    else if (IsDlgButtonChecked(IDC_TRADE_GIVEUNIT) && g_GameRules.GetOptionBit4())
        OpenGiveUnit();
    else
        OpenTrickle();
}

void CTradeToolbar::Hide()
{
    ShowPreview(false);
    if (m_pSubWindow) m_pSubWindow->Close();
    // Cleared so that WndProc no longer forwards scroll messages to the closed window.
    m_pSubWindow = nullptr;
    InterfaceToolWindow::Hide();
}

LRESULT CTradeToolbar::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        switch (int(wParam & 0xFFFF)) {
        case IDC_TRADE_GIVEUNIT: OpenGiveUnit(); return 1;
        case IDC_TRADE_BUY: OpenBuy(); return 1;
        case IDC_TRADE_SELL: OpenSell(); return 1;
        case IDC_TRADE_TRICKLE: OpenTrickle(); return 1;
        default: break;
        }
    } else if (msg == WM_HSCROLL && m_pSubWindow) {
        // The scroll bar is the toolbar's child, so its messages arrive here and must be passed on
        // for the open window to see them.
        return m_pSubWindow->WndProc(msg, wParam, lParam);
    }
    return InterfaceToolWindow::WndProc(msg, wParam, lParam);
}

// ---- CTrickleWindow ----------------------------------------------------------------------------

namespace {
constexpr int kApplyId = 8057;
constexpr int kTrickleOnId = 8058;
constexpr int kPercentId = 8056;
constexpr int kPercentTextId = 8059;
} // namespace

// Edits a copy of the player's automatic sale switch and percentage, taken here; the record itself
// is not written, and only the apply button sends the copy to the host.
CTrickleWindow::CTrickleWindow(CTradeToolbar* pToolbar) : m_pToolbar(pToolbar)
{
    if (const CPlayer* p = LocalPlayerRecord()) {
        m_bTrickle = p->m_bAutoSale ? 1 : 0;
        // The trackbar starts at 1, so a stored 0 becomes 1, and a stored 150 becomes 100.
        m_nPercent = std::clamp(int(p->m_nAutoSalePercent), 1, 100);
    }
    tradeui::MakeSubPanel(this);
    auto* pApply = new CDDButton(0, 36, 160, 68, "AuctBuy.bmp", kApplyId, 0x10000085);
    pApply->SetToolTipText(GetGameText(640));
    pApply->SetColorKey(0);
    AddChild(pApply);
    auto* pOn = new CDDCheckBox(8, 85, 150, 100, GetGameText(639), kTrickleOnId);
    pOn->SetFonts(tradeui::HudFont(0), tradeui::HudFont(1));
    pOn->SetCheck(m_bTrickle);
    AddChild(pOn);
    // Sets a global hook, so it has to come before the trackbar is constructed.
    tradeui::UseSmallTrackThumb();
    auto* pTrack = new CDDTrackBar(10, 104, 110, 119, kPercentId, 0x10000000);
    pTrack->SetRange(1, 100);
    pTrack->SetLineStep(1);
    pTrack->SetPageStep(1);
    pTrack->SetPos(m_nPercent);
    AddChild(pTrack);
    char sz[16];
    std::snprintf(sz, sizeof(sz), "%d %%", m_nPercent);
    tradeui::AddStatic(this, 114, 104, 154, 119, sz, kPercentTextId);
    if (m_pToolbar) {
        // This window uses neither caption nor scroll bar, so whatever the window before it left
        // is cleared.
        m_pToolbar->SetCaption("");
        m_pToolbar->ShowScrollBar(false);
    }
}

void CTrickleWindow::Send()
{
    const CPlayer* p = LocalPlayerRecord();
    if (!p) return;
    tradeui::SendToHost(BuildPlayerValuesMessage(int(g_nLocalPlayer), m_nPercent, m_bTrickle));
}

// Stores and shows the value without sending it. It is not clamped here; WndProc passes a position
// of the trackbar, whose range is 1 to 100.
void CTrickleWindow::SetPercentage(int nPercent)
{
    m_nPercent = nPercent;
    tradeui::SetItemText(this, kPercentTextId, "%d %%", nPercent);
    Draw(true);
}

LRESULT CTrickleWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        if (m_pToolbar) m_pToolbar->Draw(true);
        const int nId = int(wParam & 0xFFFF);
        if (nId == kApplyId) {
            Send();
            return 1;
        }
        if (nId == kTrickleOnId) {
            m_bTrickle = IsDlgButtonChecked(kTrickleOnId) ? 1 : 0;
            return 1;
        }
    } else if (msg == WM_HSCROLL) {
        if (m_pToolbar) m_pToolbar->Draw(true);
        auto* pControl = reinterpret_cast<CDDWindow*>(lParam);
        // The toolbar forwards its own scroll bar's messages to this window too, so the sender is
        // compared with the trackbar before the cast; others are ignored but still count as
        // handled.
        if (pControl && pControl == FindChild(kPercentId))
            SetPercentage(static_cast<CDDTrackBar*>(pControl)->GetPos());
        return 1;
    }
    return DefDlgProc(msg, wParam, lParam);
}
