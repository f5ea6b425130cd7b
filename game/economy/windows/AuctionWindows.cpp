// The market's sell and buy windows and their slider rows.
#include "economy/windows/TradeWindows.h"

#include "economy/windows/TradeWindowParts.h"
#include "gui/RangeControls.h"
#include "interface/ObjectIdList.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "objects/GameObject.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "3dmath.h"

#include <algorithm>
#include <climits>

// Row n of the window takes its resource slot, market rate and label text from entry n, and its
// control ids are the first id plus n. Changing the order here therefore moves the sliders and the
// holdings lines together.
const AuctionRow kAuctionRows[6] = {
    {VEC_STEEL, RATE_STEEL, 62},       {VEC_AMMO, RATE_AMMO, 59}, {VEC_FUEL, RATE_FUEL, 42},
    {VEC_IRON_ORE, RATE_IRON_ORE, 129}, {VEC_COAL, RATE_COAL, 128}, {VEC_PHOSNIT, RATE_PHOSNIT, 126},
};

namespace {

constexpr int kDealId = 8113;
constexpr int kCreditsNowId = 8020;
constexpr int kCreditsAfterId = 8021;
constexpr int kFirstSliderId = 8010;
constexpr int kFirstHoldingNowId = 8030;
constexpr int kFirstHoldingAfterId = 8040;
// A building that holds resources.
constexpr uint32_t kResourceHolder = 0x20100;

// Labels start a few pixels further right when the language is not the default one.
bool LanguageLayout() { return !g_bLangDefault; }

int ClampToInt(int64_t n) { return int(std::clamp<int64_t>(n, INT_MIN, INT_MAX)); }

// The credit value of n units at the rate: nothing at a rate that is not above 0.
float CreditValue(int32_t nUnits, float fRate) { return fRate > 0.0f ? float(nUnits) / fRate : 0.0f; }

} // namespace

// A holding of 0 or 1 gives 1, so the slider's range never shrinks to nothing.
int SellRowMaximum(int32_t nHolding) { return nHolding >= 2 ? nHolding : 1; }

// A rate is the number of units one credit buys: 1000 credits at 0.5 give a maximum of 500. A rate
// that is not above 0, negative credits or a result of at most 1 unit give 1, and the negated
// comparisons send a NaN the same way.
int BuyRowMaximum(int32_t nCredits, float fRate)
{
    if (!(fRate > 0.0f) || nCredits < 0) return 1;
    const float fUnits = float(nCredits) * fRate;
    if (!(fUnits > 1.0f)) return 1;
    // 2147483520 is the largest float below 2^31; from there up the result is set to INT_MAX,
    // since the next float no longer fits an int.
    return fUnits >= 2147483520.0f ? INT_MAX : FloatToInt(fUnits);
}

// ---- CResourceSliderRow ------------------------------------------------------------------------

void CResourceSliderRow::Create(CDDWindow* pParent, int nTop, int nId, const char* pszLabel, int nMaximum,
                                int32_t* pAmount)
{
    // The row keeps the pointer, not a copy, so the amount must outlive the row. It supplies the
    // slider's starting position here, and Update writes the position back through it.
    pBound = pAmount;
    pLabel = tradeui::AddStatic(pParent, LanguageLayout() ? 7 : 1, nTop, 53, nTop + 14, pszLabel, -1, 0x10000000);
    tradeui::UseSmallTrackThumb();
    pSlider = new CDDTrackBar(53, nTop, 120, nTop + 14, nId, 0x10000000);
    pSlider->SetRange(0, nMaximum);
    pSlider->SetPos(pBound ? *pBound : 0);
    pParent->AddChild(pSlider);
    pValue = tradeui::AddStatic(pParent, 121, nTop, 160, nTop + 14, "", -1, 0x10000000);
    pValue->SetTextInt(pBound ? *pBound : 0);
}

// The slider is the source: its position goes to the bound amount first, then to the number beside
// it.
void CResourceSliderRow::Update()
{
    if (!pSlider) return;
    if (pBound) *pBound = pSlider->GetPos();
    if (pValue) {
        pValue->SetTextInt(pSlider->GetPos());
        pValue->Draw(true);
    }
}

// ---- CAuctionWindow ----------------------------------------------------------------------------

CAuctionWindow::CAuctionWindow(CTradeToolbar* pToolbar, bool bBuy) : m_pToolbar(pToolbar), m_bBuy(bBuy)
{
    // Cleared before the rows are created, because each row reads its starting position from its
    // amount.
    m_Amounts.Clear();
    tradeui::MakeSubPanel(this);
    auto* pDeal = new CDDButton(0, 34, 160, 66, bBuy ? "AuctBuy.bmp" : "auctsell.bmp", kDealId, 0x10000085);
    pDeal->SetToolTipText(GetGameText(bBuy ? 400 : 401));
    pDeal->SetColorKey(0);
    AddChild(pDeal);
    tradeui::AddStatic(this, 6, 80, 38, 94, GetGameText(180), -1);
    tradeui::AddStatic(this, 64, 80, 114, 94, GetGameText(406), -1);
    tradeui::AddStatic(this, 64, 94, 114, 108, "0", kCreditsNowId);
    tradeui::AddStatic(this, 114, 80, 154, 94, GetGameText(407), -1);
    tradeui::AddStatic(this, 114, 94, 154, 108, "0", kCreditsAfterId);
    CreateChildDialog(106);
    m_Rows.reserve(6);
    for (int n = 0; n < 6; ++n) {
        // The maximum of 1 is only a start; Refresh sets the real range from the credits or the
        // holdings.
        m_Rows.emplace_back();
        m_Rows.back().Create(this, 110 + 14 * n, kFirstSliderId + n, GetGameText(kAuctionRows[n].nText), 1,
                             &m_Amounts.an[kAuctionRows[n].nSlot]);
    }
    CreateChildDialog(201);
    tradeui::AddStatic(this, 64, 210, 114, 224, GetGameText(406), -1);
    tradeui::AddStatic(this, 114, 210, 154, 224, GetGameText(407), -1);
    const int nNameLeft = LanguageLayout() ? 5 : 1;
    for (int n = 0; n < 6; ++n) {
        const int y = 224 + 14 * n;
        tradeui::AddStatic(this, nNameLeft, y, 63, y + 14, GetGameText(kAuctionRows[n].nText), -1);
        tradeui::AddStatic(this, 64, y, 111, y + 14, "0", kFirstHoldingNowId + n);
        tradeui::AddStatic(this, 112, y, 159, y + 14, "0", kFirstHoldingAfterId + n);
    }
    if (m_pToolbar) {
        m_pToolbar->SetCaption("");
        m_pToolbar->ShowScrollBar(false);
    }
    DeferPresent();
    m_dwStyle |= WS_VISIBLE;
}

CAuctionWindow::~CAuctionWindow() { m_Rows.clear(); }

int CAuctionWindow::DealValue() const
{
    float fValue = 0.0f;
    // The sum runs in the market's rate order.
    static constexpr int kSumOrder[6] = {VEC_STEEL, VEC_AMMO, VEC_FUEL, VEC_PHOSNIT, VEC_COAL, VEC_IRON_ORE};
    // Float addition rounds at each step, so the order of the terms can change the total. The
    // outer loop fixes that order independently of the order of the rows on screen, and the inner
    // loop finds the row with the slot's rate.
    for (int nSlot : kSumOrder)
        for (const AuctionRow& r : kAuctionRows)
            if (r.nSlot == nSlot) fValue = CreditValue(m_Amounts.an[nSlot], g_afMarketRates[r.nRate]) + fValue;
    return fValue >= 2147483520.0f ? INT_MAX : FloatToInt(fValue);
}

// Brings the sliders' ranges and the now and after figures up to date with the player's holdings,
// credits and the market rates. The chosen amounts are read from m_Amounts and put back on the
// sliders, so a choice in progress survives a refresh.
void CAuctionWindow::Refresh()
{
    // Stamped before the player check, so Update waits its full interval even when there is
    // nothing to show.
    m_dwLastRefresh = g_dwGameTime;
    if (g_nLocalPlayer >= kPlayerCount) return;
    ResourceVector held;
    held.Clear();
    AddPlayerHoldings(held, int(g_nLocalPlayer));
    const int32_t nCredits = g_aPlayers[g_nLocalPlayer].m_anStocks[STOCK_CREDITS];
    for (size_t n = 0; n < m_Rows.size() && n < 6; ++n) {
        const AuctionRow& r = kAuctionRows[n];
        CResourceSliderRow& row = m_Rows[n];
        const int32_t nHeld = held.an[r.nSlot];
        const int32_t nChosen = m_Amounts.an[r.nSlot];
        // When buying, each row's maximum assumes the whole purse goes to that one resource. Rows
        // set high together can therefore take the credits-after figure below 0.
        const int nMaximum = m_bBuy ? BuyRowMaximum(nCredits, g_afMarketRates[r.nRate]) : SellRowMaximum(nHeld);
        row.pSlider->SetRange(0, nMaximum);
        // A page is a tenth of the range, at least 1: a maximum of 500 pages by 50, one of 19 by
        // 1.
        row.pSlider->SetPageStep(nMaximum / 10 >= 2 ? nMaximum / 10 : 1);
        row.pSlider->SetPos(nChosen);
        row.pValue->SetTextInt(nChosen);
        row.pValue->Draw(true);
        tradeui::SetItemText(this, kFirstHoldingNowId + int(n), "%d", nHeld);
        // Computed in 64 bits, because a holding plus a chosen amount can exceed an int; the
        // result is clamped for display.
        const int64_t nAfter = m_bBuy ? int64_t(nHeld) + nChosen : int64_t(nHeld) - nChosen;
        tradeui::SetItemText(this, kFirstHoldingAfterId + int(n), "%d", ClampToInt(nAfter));
    }
    m_nDealValue = DealValue();
    tradeui::SetItemText(this, kCreditsNowId, "%d", nCredits);
    const int64_t nAfter = m_bBuy ? int64_t(nCredits) - m_nDealValue : int64_t(nCredits) + m_nDealValue;
    tradeui::SetItemText(this, kCreditsAfterId, "%d", ClampToInt(nAfter));
    if (m_pToolbar) m_pToolbar->Draw(true);
}

void CAuctionWindow::Update()
{
    // The unsigned difference stays right when the game time wraps around.
    if (!m_Rows.empty() && uint32_t(g_dwGameTime - m_dwLastRefresh) > 1000) Refresh();
    CGameSubDialog::Update();
}

// Sends the order to the host and resets the sliders; the player's stocks are not touched here. A
// purchase carries credits per resource, a sale carries units per resource.
void CAuctionWindow::Deal()
{
    if (g_nLocalPlayer >= kPlayerCount) return;
    ResourceVector amounts;
    amounts.Clear();
    if (m_bBuy) {
        // What each resource costs: the credits to spend on it.
        for (const AuctionRow& r : kAuctionRows) {
            // 300 units at a rate of 1.5 become 200 credits. Each resource is converted to a whole
            // number by itself, while DealValue converts the sum once, so the two totals can
            // differ slightly.
            const float fCredits = CreditValue(m_Amounts.an[r.nSlot], g_afMarketRates[r.nRate]);
            amounts.an[r.nSlot] = fCredits >= 2147483520.0f ? INT_MAX : FloatToInt(fCredits);
        }
        tradeui::SendToHost(BuildTradeMessage(CMD_BUY_RESOURCES, int(g_nLocalPlayer), kNoObject, amounts));
    } else {
        for (const AuctionRow& r : kAuctionRows) amounts.an[r.nSlot] = m_Amounts.an[r.nSlot];
        uint16_t oiBuilding = kNoObject;
        // A sale names a building only when exactly one object is selected and it holds resources;
        // otherwise kNoObject goes out.
        if (g_OwnSelection.GetCount() == 1) {
            const CGameObject* p = GetGameObject(g_OwnSelection[0]);
            if (p && HasType(p->Type, kResourceHolder)) oiBuilding = g_OwnSelection[0];
        }
        tradeui::SendToHost(BuildTradeMessage(CMD_SELL_RESOURCES, int(g_nLocalPlayer), oiBuilding, amounts));
    }
    for (CResourceSliderRow& row : m_Rows) {
        // Resetting the slider and then updating the row writes 0 into m_Amounts, so this must
        // come after the message is built.
        row.pSlider->SetPos(0);
        row.Update();
    }
    Draw(true);
    if (m_pToolbar) m_pToolbar->Draw(true);
}

LRESULT CAuctionWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && int(wParam & 0xFFFF) == kDealId) {
        Deal();
        return 1;
    }
    // The track bar is identified by its pointer in lParam. Only the moved row's amount and number
    // change at once; the after figures follow at the next Refresh. Scroll messages that match no
    // row are swallowed too.
    if (msg == WM_HSCROLL) {
        for (CResourceSliderRow& row : m_Rows)
            if (reinterpret_cast<LPARAM>(row.pSlider) == lParam) {
                row.Update();
                if (m_pToolbar) m_pToolbar->Draw(true);
                return 1;
            }
        return 1;
    }
    return DefDlgProc(msg, wParam, lParam);
}
