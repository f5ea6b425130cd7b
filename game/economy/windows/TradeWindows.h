// The trade toolbar (panel 8101, opened by the match screen's tab 10022) and the sub-windows
// it shows one at a time: the trickle sale, the market's buy and sell windows and the
// give-unit window. The windows change nothing themselves: every act is a game command sent
// to the session host, and the figures they show are read again from the game, at most once
// a second of game time.
#pragma once

#include "economy/Trade.h"
#include "gui/GameDialog.h"
#include "gui/InterfaceWindow.h"

#include <cstdint>
#include <vector>

class CDDButton;
class CDDComboBox;
class CDDScrollBar;
class CDDStatic;
class CDDTrackBar;
class CModelPreviewWnd;
class CSpeedGauge;

// Control ids of the toolbar.
enum : int {
    IDC_TRADE_GIVEUNIT = 8001,
    IDC_TRADE_BUY = 8002,
    IDC_TRADE_SELL = 8003,
    IDC_TRADE_TRICKLE = 8004,
    IDC_TRADE_CAPTION = 8051,
    IDC_TRADE_SCROLL = 8052,
};
constexpr int kTradeToolbarId = 8101;
constexpr int kTradeToolbarTab = 10022;

class CTradeToolbar : public InterfaceToolWindow {
public:
    CTradeToolbar();
    ~CTradeToolbar() override;
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CTradeToolbar") || InterfaceWindow::IsKindOf(pszTypeName);
    }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Hide() override;
    void Show() override;

    void OpenTrickle();
    void OpenBuy();
    void OpenSell();
    // Nothing while the rules allow no gifts of units.
    void OpenGiveUnit();

    CGameSubDialog* GetSubWindow() const { return m_pSubWindow; }
    CDDScrollBar* GetScrollBar() const { return m_pScrollBar; }
    CDDStatic* GetCaption() const;
    void SetCaption(const char* pszText);
    void ShowScrollBar(bool bShow);

private:
    void Open(int nButtonId, CGameSubDialog* pWindow);
    void ShowPreview(bool bShow);

    CGameSubDialog* m_pSubWindow = nullptr;
    CDDScrollBar* m_pScrollBar = nullptr;
};

// The trickle sale's settings: a copy of the local player's, sent only by the apply button.
class CTrickleWindow : public CGameSubDialog {
public:
    explicit CTrickleWindow(CTradeToolbar* pToolbar);
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CTrickleWindow") || CGameDialog::IsKindOf(pszTypeName);
    }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void Send();
    void SetPercentage(int nPercent);

    int32_t m_bTrickle = 0;
    int32_t m_nPercent = 30;

private:
    CTradeToolbar* m_pToolbar = nullptr;
};

// One slider row of the market and send-resources windows: the resource's name, a slider of
// the amount and the amount as a number; the slider's position is kept in an int of the
// owning window.
struct CResourceSliderRow {
    CDDStatic* pLabel = nullptr;
    CDDTrackBar* pSlider = nullptr;
    CDDStatic* pValue = nullptr;
    int32_t* pBound = nullptr;

    void Create(CDDWindow* pParent, int nTop, int nId, const char* pszLabel, int nMaximum, int32_t* pBound);
    void Update();
};

// The market's sell and buy windows: six slider rows (steel, ammunition, fuel, iron ore, coal,
// phosnit), the credits and holdings now and after the deal.
class CAuctionWindow : public CGameSubDialog {
public:
    CAuctionWindow(CTradeToolbar* pToolbar, bool bBuy);
    ~CAuctionWindow() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Update() override;

    // Reads the holdings and credits again and sets the rows and figures.
    void Refresh();
    // The deal button: the sale or purchase of the chosen amounts, then every slider at 0.
    void Deal();
    // What the chosen amounts are worth at the current rates, in whole credits.
    int DealValue() const;

    std::vector<CResourceSliderRow> m_Rows;
    ResourceVector m_Amounts;
    int32_t m_nDealValue = 0;
    uint32_t m_dwLastRefresh = 0;

protected:
    CTradeToolbar* m_pToolbar = nullptr;
    bool m_bBuy = false;
};

class CAuctionSellWindow : public CAuctionWindow {
public:
    explicit CAuctionSellWindow(CTradeToolbar* pToolbar) : CAuctionWindow(pToolbar, false) {}
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CAuctionSellWindow") || CGameDialog::IsKindOf(pszTypeName);
    }
    void Sell() { Deal(); }
};

class CAuctionBuyWindow : public CAuctionWindow {
public:
    explicit CAuctionBuyWindow(CTradeToolbar* pToolbar) : CAuctionWindow(pToolbar, true) {}
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CAuctionBuyWindow") || CGameDialog::IsKindOf(pszTypeName);
    }
    void Buy() { Deal(); }
};

// The row of the market windows for each resource, in their order.
struct AuctionRow {
    int nSlot;  // ResourceVectorSlot
    int nRate;  // MarketRateSlot
    int nText;  // the resource's name
};
extern const AuctionRow kAuctionRows[6];

// The largest amount a row of the sell window offers: the holding, at least 1.
int SellRowMaximum(int32_t nHolding);
// The largest amount a row of the buy window offers: what the credits buy at the rate, at
// least 1 (also for a rate that is not above 0 and for unlimited credits), at most INT_MAX.
int BuyRowMaximum(int32_t nCredits, float fRate);

// The give-unit window: the selected unit in the toolbar's preview, its data sheet, the
// receiving player and the send button.
class CGiveUnitWindow : public CGameSubDialog {
public:
    explicit CGiveUnitWindow(CTradeToolbar* pToolbar);
    ~CGiveUnitWindow() override;
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CGiveUnitWindow") || CGameDialog::IsKindOf(pszTypeName);
    }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Update() override;

    void PickReceiver();
    void ShowUnit(int nIndex);
    void Refresh();
    void Send();

    CModelPreviewWnd* m_pPreview = nullptr;
    CDDStatic* m_pCaption = nullptr;
    CDDScrollBar* m_pScrollBar = nullptr;
    int32_t m_nShownIndex = 0;
    uint16_t m_oiShown = 0xFFFF;
    uint32_t m_dwLastRefresh = 0;
    int32_t m_nReceiver = -1;

private:
    void ClearSheet();
    CTradeToolbar* m_pToolbar = nullptr;
    CDDComboBox* m_pReceivers = nullptr;
    CSpeedGauge* m_pGauge = nullptr;
};
