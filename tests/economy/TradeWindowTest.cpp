// The trade toolbar and its windows on the match screen: the tab that opens the toolbar, the
// trickle settings, the market's sell and buy windows and the give-unit window. What they
// send is read back from the pending bundle; nothing changes in the game until it runs.
#define KV_INTERFACE_TEST_DIR KV_ECONOMY_TEST_DIR
#include "../interface/InterfaceTestWorld.h"

#include "economy/Trade.h"
#include "economy/windows/TradeWindows.h"
#include "gui/DDComboBox.h"
#include "gui/ModelPreview.h"
#include "gui/RangeControls.h"
#include "input/ViewRects.h"
#include "interface/ObjectIdList.h"
#include "match/ComponentData.h"
#include "match/MatchStart.h"
#include "objects/Armed.h"
#include "objects/Moveable.h"
#include "objects/Weapon.h"
#include "setup/GameSettings.h"

#include <climits>
#include <cstring>

namespace {

using namespace uitest;

// Opens the trade toolbar on a two-player match screen, works its controls by passing messages
// straight to the window procedures, and reads the outcome from labels, window fields and queued
// commands. A test usually sets stocks or a selection, opens the toolbar, clicks a mode, moves the
// game clock on so that the window refreshes, and then clicks the button that sends. Where the
// effect on the game matters, the queued command is run by hand and the player or unit is checked
// before and after. The players, the selection and the game clock are globals, so SetUp gives them
// known values for each test.
class TradeWindowTest : public InterfaceScreen {
protected:
    void SetUp() override
    {
        InterfaceScreen::SetUp();
        CGameSettings settings = g_GameRules.GetSettings();
        // Bit 0x10 has to be set for the give-unit mode: with OPT_ECONOMY alone its button is
        // hidden, as a later test checks.
        settings.m_nOptions = OPT_ECONOMY | 0x10;
        g_GameRules.SetSettings(settings);
        g_nHumanPlayers = 2;
        g_nComputerPlayers = 0;
        // Every player slot is filled, not just the two in play. With all stocks at 0 a test names
        // only the holdings it needs, and the other sale sliders fall back to a maximum of 1.
        for (int p = 0; p < kPlayerCount; ++p) {
            std::snprintf(g_aPlayers[p].m_szName, sizeof(g_aPlayers[p].m_szName), "Player%c", 'A' + p);
            g_aPlayers[p].m_bAutoSale = 1;
            g_aPlayers[p].m_nAutoSalePercent = 30;
            for (int32_t& n : g_aPlayers[p].m_anStocks) n = 0;
        }
        g_OwnSelection.Clear();
        g_dwGameTime = 10000;
    }
    void TearDown() override
    {
        // The selection and the player count are globals and would otherwise carry over into
        // whatever test runs next.
        g_OwnSelection.Clear();
        g_nHumanPlayers = 0;
        InterfaceScreen::TearDown();
    }

    // The toolbar of the match screen, opened with its tab.
    CTradeToolbar* OpenToolbar()
    {
        m_pScreen = Screen();
        // EXPECT and not ASSERT, because gtest's fatal checks work only in functions that return
        // void. The null checks stop the work here, and the caller has to test the result.
        EXPECT_NE(m_pScreen, nullptr);
        InterfaceBtn* pTab = m_pScreen ? m_pScreen->FindTab(kTradeToolbarTab) : nullptr;
        EXPECT_NE(pTab, nullptr);
        if (!pTab) return nullptr;
        EXPECT_FALSE(pTab->m_dwStyle & WS_DISABLED);
        // This switches the tab over, so a second call in the same test would shut the toolbar
        // again.
        pTab->Toggle();
        return Toolbar();
    }
    // The toolbar opened on the give-unit window with only this unit selected.
    CGameSubDialog* GiveUnitWindowShowing(uint16_t oi)
    {
        CTradeToolbar* pBar = OpenToolbar();
        if (!pBar) return nullptr;
        g_OwnSelection.Clear();
        g_OwnSelection.Add(oi);
        Click(pBar, IDC_TRADE_GIVEUNIT);
        CGameSubDialog* pWindow = pBar->GetSubWindow();
        // A step of 10 ms is enough: a changed selection is shown at the next update, without
        // waiting for the one-second refresh.
        if (pWindow) AdvanceAndUpdate(pWindow, 10);
        return pWindow;
    }
    // Looks the toolbar up afresh and checks its kind before the cast. Gives null when there is no
    // match screen or no such child.
    static CTradeToolbar* Toolbar()
    {
        CDDWindow* p = g_pMasterInterface ? g_pMasterInterface->FindChild(kTradeToolbarId) : nullptr;
        return p && p->IsKindOf("CTradeToolbar") ? static_cast<CTradeToolbar*>(p) : nullptr;
    }
    // Null until OpenToolbar has run; a test that needs the tab a second time takes it from here.
    CMasterInterface* m_pScreen = nullptr;
    // A missing window, a missing control and a null text all come back as an empty string, so a
    // lookup that fails shows up as a wrong text and not as a crash.
    static std::string TextOf(CDDWindow* pWindow, int nId)
    {
        CDDWindow* p = pWindow ? pWindow->FindChild(nId) : nullptr;
        return p && p->Text() ? p->Text() : "";
    }
    // Looks only at the control's own visible bit, not at its parents. A missing control counts as
    // hidden, so a false result does not prove that the control exists.
    static bool Shown(CDDWindow* pWindow, int nId)
    {
        CDDWindow* p = pWindow ? pWindow->FindChild(nId) : nullptr;
        return p && (p->m_dwStyle & WS_VISIBLE);
    }
    // Gives the parent the command without touching the control. A check box or list must
    // therefore be set to its new state before the click, and a disabled or hidden button does not
    // hold the message back.
    static void Click(CDDWindow* pWindow, int nId) { pWindow->WndProc(WM_COMMAND, WPARAM(nId), 0); }
    // Moves a slider of the window as the mouse would and tells the window.
    static void Slide(CDDWindow* pWindow, int nId, int nPos)
    {
        auto* p = static_cast<CDDRangeControl*>(pWindow->FindChild(nId));
        // A failure here leaves only Slide, not the test that called it.
        ASSERT_NE(p, nullptr);
        p->SetPos(nPos);
        // Setting the position alone does not inform the window. The message carries the control
        // in its last parameter, which tells the window which slider moved.
        pWindow->WndProc(WM_HSCROLL, WPARAM(DDSB_THUMBRELEASED), reinterpret_cast<LPARAM>(p));
    }
    // Moves the clock by hand and updates once, so a test decides whether the one-second refresh
    // is due: 10 ms is too short, 1001 ms is enough.
    static void AdvanceAndUpdate(CDDWindow* pWindow, uint32_t dwMs)
    {
        g_dwGameTime += dwMs;
        pWindow->Update();
    }
    // Copies the queued commands of one type in the order they were sent. Other types are passed
    // over, so callers check the count before they read the first entry.
    static std::vector<std::vector<uint8_t>> SentOfType(int32_t nType)
    {
        std::vector<std::vector<uint8_t>> out;
        for (auto& m : SentCommands())
            if (TypeOf(m) == nType) out.push_back(m);
        return out;
    }
};

// ---- the toolbar -------------------------------------------------------------------------------

TEST_F(TradeWindowTest, TheTabOpensTheToolbarWithTheTrickleWindowAndNarrowsTheView)
{
    CTradeToolbar* pBar = OpenToolbar();
    ASSERT_NE(pBar, nullptr);
    EXPECT_TRUE(pBar->IsShown());
    ASSERT_NE(pBar->GetSubWindow(), nullptr);
    EXPECT_TRUE(pBar->GetSubWindow()->IsKindOf("CTrickleWindow")) << "no mode chosen yet: the trickle window";
    EXPECT_TRUE(pBar->IsDlgButtonChecked(IDC_TRADE_TRICKLE));
    RECT view;
    GetMainViewRect(&view);
    // The open toolbar takes 168 pixels off the right of the 640 pixel screen, which leaves 472.
    // Closing it must give the full width back.
    EXPECT_EQ(view.right, 640 - 168);
    EXPECT_FALSE(pBar->GetModelPreview()->m_dwStyle & WS_VISIBLE) << "the preview belongs to the give-unit window";
    m_pScreen->FindTab(kTradeToolbarTab)->Toggle();
    EXPECT_FALSE(pBar->IsShown());
    EXPECT_EQ(pBar->GetSubWindow(), nullptr);
    GetMainViewRect(&view);
    EXPECT_EQ(view.right, 640);
}

TEST_F(TradeWindowTest, TheModeButtonsOpenTheirWindowAndReopenTheCheckedOne)
{
    CTradeToolbar* pBar = OpenToolbar();
    ASSERT_NE(pBar, nullptr);
    const struct {
        int nButton;
        const char* pszKind;
        bool bPreview;
    } cases[] = {
        {IDC_TRADE_BUY, "CAuctionBuyWindow", false},
        {IDC_TRADE_SELL, "CAuctionSellWindow", false},
        {IDC_TRADE_GIVEUNIT, "CGiveUnitWindow", true},
        {IDC_TRADE_TRICKLE, "CTrickleWindow", false},
    };
    // Trickle comes last in the table because the toolbar already opens on it; after the other
    // three modes, choosing it is a real change. Each pass also checks that the other three
    // buttons have come up again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszKind);
        Click(pBar, c.nButton);
        ASSERT_NE(pBar->GetSubWindow(), nullptr);
        EXPECT_TRUE(pBar->GetSubWindow()->IsKindOf(c.pszKind));
        for (int nId : {IDC_TRADE_GIVEUNIT, IDC_TRADE_BUY, IDC_TRADE_SELL, IDC_TRADE_TRICKLE})
            EXPECT_EQ(pBar->IsDlgButtonChecked(nId) != 0, nId == c.nButton) << nId;
        EXPECT_EQ((pBar->GetModelPreview()->m_dwStyle & WS_VISIBLE) != 0, c.bPreview);
    }
    // The sell mode is chosen because it is not the one a fresh toolbar starts with, so reopening
    // on it shows that the checked button decides the window.
    Click(pBar, IDC_TRADE_SELL);
    pBar->Hide();
    pBar->Show();
    ASSERT_NE(pBar->GetSubWindow(), nullptr);
    EXPECT_TRUE(pBar->GetSubWindow()->IsKindOf("CAuctionSellWindow"));
}

TEST_F(TradeWindowTest, WithoutGiftsOfUnitsTheGiveUnitModeIsHiddenAndStaysShut)
{
    CGameSettings settings = g_GameRules.GetSettings();
    // Drops bit 0x10 from the options of SetUp before the toolbar is opened.
    settings.m_nOptions = OPT_ECONOMY;
    g_GameRules.SetSettings(settings);
    CTradeToolbar* pBar = OpenToolbar();
    ASSERT_NE(pBar, nullptr);
    EXPECT_FALSE(Shown(pBar, IDC_TRADE_GIVEUNIT));
    EXPECT_TRUE(Shown(pBar, IDC_TRADE_SELL));
    // The click reaches the toolbar although the button is hidden, so the toolbar itself has to
    // refuse the mode and keep the trickle window.
    Click(pBar, IDC_TRADE_GIVEUNIT);
    ASSERT_NE(pBar->GetSubWindow(), nullptr);
    EXPECT_TRUE(pBar->GetSubWindow()->IsKindOf("CTrickleWindow"));
}

// ---- the trickle window ------------------------------------------------------------------------

TEST_F(TradeWindowTest, TheTrickleSettingsReachTheGameOnlyThroughApply)
{
    // Runs the player's own match reset over the values from SetUp, before the window takes its
    // copy of the settings.
    g_aPlayers[0].ResetForGame();
    CTradeToolbar* pBar = OpenToolbar();
    ASSERT_NE(pBar, nullptr);
    CGameSubDialog* pWindow = pBar->GetSubWindow();
    ASSERT_NE(pWindow, nullptr);
    // A match starts with the sale on at 30 per cent.
    EXPECT_EQ(TextOf(pWindow, 8059), "30 %");
    auto* pCheck = static_cast<CDDToggle*>(pWindow->FindChild(8058));
    ASSERT_NE(pCheck, nullptr);
    EXPECT_EQ(pCheck->GetCheck(), 1);
    // The last position matters beyond this loop: 55 is the value that Apply sends further down.
    for (int nPos : {1, 100, 55}) {
        Slide(pWindow, 8056, nPos);
        EXPECT_EQ(TextOf(pWindow, 8059), std::to_string(nPos) + " %");
    }
    pCheck->SetCheck(0);
    Click(pWindow, 8058);
    EXPECT_TRUE(SentCommands().empty()) << "the slider and the check box change only the window's copy";
    EXPECT_EQ(g_aPlayers[0].m_nAutoSalePercent, 30);
    // Apply sends the percentage and the check box together in one command. The player still has
    // 30 per cent until that command is run below.
    Click(pWindow, 8057);
    const auto sent = SentOfType(CMD_PLAYER_VALUES);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], BuildPlayerValuesMessage(0, 55, 0));
    ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(sent[0].data()), false);
    EXPECT_EQ(g_aPlayers[0].m_nAutoSalePercent, 55);
    EXPECT_EQ(g_aPlayers[0].m_bAutoSale, 0);
}

// ---- the market windows ------------------------------------------------------------------------

TEST_F(TradeWindowTest, RowMaximaStayAtLeastOneAndWithinTheIntRange)
{
    // The maximum is the holding itself but not below 1, so 0 and -1 both give 1 and a slider
    // keeps a range to move in.
    const struct {
        int32_t nHolding;
        int nSell;
    } sell[] = {{0, 1}, {1, 1}, {2, 2}, {100, 100}, {-1, 1}};
    for (const auto& c : sell) EXPECT_EQ(SellRowMaximum(c.nHolding), c.nSell) << c.nHolding;
    // The maximum is credits times rate, held between 1 and INT_MAX: 1000 x 0.6 is 600, 1 x 0.6 is
    // raised to 1, and INT_MAX x 10 is cut back to INT_MAX. A rate of zero or less gives 1.
    const struct {
        int32_t nCredits;
        float fRate;
        int nBuy;
    } buy[] = {
        {1000, 0.6f, 600}, {1, 0.6f, 1},  {0, 10.0f, 1},        {1000, 0.0f, 1},
        {1000, -2.0f, 1},  {-1, 10.0f, 1}, {INT_MAX, 10.0f, INT_MAX},
    };
    for (const auto& c : buy) EXPECT_EQ(BuyRowMaximum(c.nCredits, c.fRate), c.nBuy) << c.nCredits << " at " << c.fRate;
}

TEST_F(TradeWindowTest, SellingFortyOfAHundredSteelShowsWhatIsLeftAndWhatItEarns)
{
    UpdateMarket();
    g_aPlayers[0].m_anStocks[STOCK_STEEL] = 100;
    g_aPlayers[0].m_anStocks[STOCK_CREDITS] = 1000;
    g_aPlayers[0].m_anStocks[STOCK_AMMO] = 1;
    CTradeToolbar* pBar = OpenToolbar();
    ASSERT_NE(pBar, nullptr);
    Click(pBar, IDC_TRADE_SELL);
    auto* pWindow = static_cast<CAuctionWindow*>(pBar->GetSubWindow());
    ASSERT_NE(pWindow, nullptr);
    ASSERT_EQ(pWindow->m_Rows.size(), 6u);
    AdvanceAndUpdate(pWindow, 1001);
    EXPECT_EQ(pWindow->m_Rows[0].pSlider->GetMax(), 100);
    EXPECT_EQ(pWindow->m_Rows[1].pSlider->GetMax(), 1) << "a holding of 1 gives a slider of 0 to 1";
    EXPECT_EQ(pWindow->m_Rows[2].pSlider->GetMax(), 1) << "a holding of 0 too";
    Slide(pWindow, 8010, 40);
    // The slider's value reaches the window's amounts at once, while the labels wait for the next
    // refresh.
    EXPECT_EQ(pWindow->m_Amounts.an[VEC_STEEL], 40);
    EXPECT_EQ(TextOf(pWindow, 8030), "100") << "nothing new before the next refresh";
    AdvanceAndUpdate(pWindow, 1001);
    EXPECT_EQ(TextOf(pWindow, 8030), "100");
    EXPECT_EQ(TextOf(pWindow, 8040), "60");
    EXPECT_EQ(TextOf(pWindow, 8020), "1000");
    EXPECT_EQ(TextOf(pWindow, 8021), "1066") << "40 / 0.6 = 66.67, truncated";
    Click(pWindow, 8113);
    const auto sent = SentOfType(CMD_SELL_RESOURCES);
    ASSERT_EQ(sent.size(), 1u);
    ResourceVector expected;
    // Cleared first because the whole message is compared byte for byte, so the resources that are
    // not sold must be 0. Nothing is selected, hence kNoObject as the building.
    expected.Clear();
    expected.an[VEC_STEEL] = 40;
    EXPECT_EQ(sent[0], BuildTradeMessage(CMD_SELL_RESOURCES, 0, kNoObject, expected));
    // Sliders and amounts have to go back together; an amount left behind a slider at 0 could go
    // out again with the next deal.
    for (const CResourceSliderRow& row : pWindow->m_Rows) EXPECT_EQ(row.pSlider->GetPos(), 0);
    for (int32_t n : pWindow->m_Amounts.an) EXPECT_EQ(n, 0) << "the chosen amounts are cleared after a deal";
    EXPECT_EQ(g_aPlayers[0].m_anStocks[STOCK_STEEL], 100) << "nothing is sold before the command runs";
    ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(sent[0].data()), false);
    EXPECT_EQ(g_aPlayers[0].m_anStocks[STOCK_STEEL], 60);
    EXPECT_EQ(g_aPlayers[0].m_anStocks[STOCK_CREDITS], 1066);
}

TEST_F(TradeWindowTest, ASaleNamesTheBuildingOnlyWhenOneResourceHolderIsSelected)
{
    UpdateMarket();
    CGameObject* pYard = Birth(0, kStockYard, 600.0f, 600.0f);
    CGameObject* pYard2 = Birth(0, kStockYard, 900.0f, 600.0f);
    CGameObject* pTank = Birth(0, kTank);
    ASSERT_TRUE(pYard && pYard2 && pTank);
    CTradeToolbar* pBar = OpenToolbar();
    ASSERT_NE(pBar, nullptr);
    Click(pBar, IDC_TRADE_SELL);
    const struct {
        const char* pszName;
        std::vector<uint16_t> selection;
        uint16_t oiNamed;
    } cases[] = {
        {"the yard", {pYard->m_oi}, pYard->m_oi},
        {"nothing", {}, kNoObject},
        {"two yards", {pYard->m_oi, pYard2->m_oi}, kNoObject},
        {"a tank", {pTank->m_oi}, kNoObject},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        g_OwnSelection.Clear();
        for (uint16_t oi : c.selection) g_OwnSelection.Add(oi);
        // Empties the pending bundle so that each case counts only its own sale.
        ResetLocalDelivery();
        // No update runs between the change of selection and this click, so the sale has to look
        // at the selection at the moment it is sent.
        Click(pBar->GetSubWindow(), 8113);
        const auto sent = SentOfType(CMD_SELL_RESOURCES);
        ASSERT_EQ(sent.size(), 1u) << "all sliders at 0 still send the deal";
        // The building's id is the two-byte value at offset 16 of the message.
        EXPECT_EQ(ReadMessageU16(sent[0].data(), 16), c.oiNamed);
    }
}

TEST_F(TradeWindowTest, TenSteelAtTheMarketsRateSendSixteenCreditsAndBuyNine)
{
    UpdateMarket();
    g_aPlayers[0].m_anStocks[STOCK_CREDITS] = 1000;
    CTradeToolbar* pBar = OpenToolbar();
    ASSERT_NE(pBar, nullptr);
    Click(pBar, IDC_TRADE_BUY);
    auto* pWindow = static_cast<CAuctionWindow*>(pBar->GetSubWindow());
    ASSERT_NE(pWindow, nullptr);
    AdvanceAndUpdate(pWindow, 1001);
    EXPECT_EQ(pWindow->m_Rows[0].pSlider->GetMax(), 600) << "1000 credits at 0.6";
    EXPECT_EQ(pWindow->m_Rows[4].pSlider->GetMax(), 10000) << "the coal row: 1000 credits at 10";
    Slide(pWindow, 8010, 10);
    AdvanceAndUpdate(pWindow, 1001);
    EXPECT_EQ(TextOf(pWindow, 8040), "10");
    EXPECT_EQ(TextOf(pWindow, 8021), "984") << "10 / 0.6 = 16.67: 16 credits";
    Click(pWindow, 8113);
    const auto sent = SentOfType(CMD_BUY_RESOURCES);
    ASSERT_EQ(sent.size(), 1u);
    // A purchase carries credits in the resource's slot, where a sale carries units. The amounts
    // start at offset 42 with four bytes each.
    EXPECT_EQ(ReadMessageI32(sent[0].data(), 42 + 4 * VEC_STEEL), 16);
    ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(sent[0].data()), false);
    EXPECT_EQ(g_aPlayers[0].m_anStocks[STOCK_STEEL], 9) << "16 x 0.6 = 9.6 units";
    // Rounding down twice makes the result differ from the window's forecast: 16 credits buy 9
    // units, those 9 are charged at 14, and the player keeps 986 credits where the window showed
    // 984.
    EXPECT_EQ(g_aPlayers[0].m_anStocks[STOCK_CREDITS], 1000 - 14) << "9 / 0.6000000238 = 14.99999";
}

// ---- the give-unit window ----------------------------------------------------------------------

TEST_F(TradeWindowTest, TheReceiversLeaveOutTheLocalPlayer)
{
    g_nHumanPlayers = 3;
    g_nComputerPlayers = 1;
    // With player 1 as the local one, the list holds players 0, 2 and 3. Entry and player number
    // agree only below the local player; from there on the player is the entry plus one.
    g_nLocalPlayer = 1;
    CTradeToolbar* pBar = OpenToolbar();
    ASSERT_NE(pBar, nullptr);
    Click(pBar, IDC_TRADE_GIVEUNIT);
    auto* pWindow = static_cast<CGiveUnitWindow*>(pBar->GetSubWindow());
    ASSERT_NE(pWindow, nullptr);
    auto* pList = static_cast<CDDComboBox*>(pWindow->FindChild(8053));
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(pWindow->m_nReceiver, 0);
    pList->SetCurSel(1);
    Click(pWindow, 8053);
    EXPECT_EQ(pWindow->m_nReceiver, 2) << "the second entry is player 2";
    pList->SetCurSel(2);
    Click(pWindow, 8053);
    EXPECT_EQ(pWindow->m_nReceiver, 3);
}

TEST_F(TradeWindowTest, WithoutAUnitTheWindowOffersNothingToSend)
{
    CGameObject* pYard = Birth(0, kStockYard, 600.0f, 600.0f);
    ASSERT_NE(pYard, nullptr);
    CTradeToolbar* pBar = OpenToolbar();
    ASSERT_NE(pBar, nullptr);
    Click(pBar, IDC_TRADE_GIVEUNIT);
    CGameSubDialog* pWindow = pBar->GetSubWindow();
    // A building counts as nothing to give, so both passes expect the same empty window.
    for (bool bBuilding : {false, true}) {
        SCOPED_TRACE(bBuilding ? "a building" : "nothing selected");
        g_OwnSelection.Clear();
        if (bBuilding) g_OwnSelection.Add(pYard->m_oi);
        AdvanceAndUpdate(pWindow, 1001);
        EXPECT_EQ(TextOf(pBar, IDC_TRADE_CAPTION), GetGameText(405));
        EXPECT_TRUE(pWindow->FindChild(8104)->m_dwStyle & WS_DISABLED);
        EXPECT_EQ(pBar->GetModelPreview()->GetModel(), nullptr);
        EXPECT_FALSE(Shown(pWindow, 8037));
        // The disabled button does not stop this message, so the window itself must decline to
        // send.
        Click(pWindow, 8104);
        EXPECT_TRUE(SentOfType(CMD_GIVE_UNIT).empty());
    }
}

TEST_F(TradeWindowTest, TheScrollBarStepsThroughTheSelectionAndANewSelectionStartsAgain)
{
    CGameObject* a = Birth(0, kTank, 300.0f, 300.0f);
    CGameObject* b = Birth(0, kRifles, 330.0f, 300.0f);
    CGameObject* c = Birth(0, kTruck, 360.0f, 300.0f);
    ASSERT_TRUE(a && b && c);
    CTradeToolbar* pBar = OpenToolbar();
    ASSERT_NE(pBar, nullptr);
    Click(pBar, IDC_TRADE_GIVEUNIT);
    auto* pWindow = static_cast<CGiveUnitWindow*>(pBar->GetSubWindow());
    g_OwnSelection.Clear();
    // The order of adding is the order of scrolling: position 0 is the tank, 1 the rifles, 2 the
    // truck.
    for (CGameObject* p : {a, b, c}) g_OwnSelection.Add(p->m_oi);
    AdvanceAndUpdate(pWindow, 10);
    CDDScrollBar* pScroll = pBar->GetScrollBar();
    EXPECT_TRUE(pScroll->m_dwStyle & WS_VISIBLE);
    EXPECT_EQ(pScroll->GetMin(), 0);
    EXPECT_EQ(pScroll->GetMax(), 2);
    EXPECT_EQ(pWindow->m_oiShown, a->m_oi);
    EXPECT_EQ(TextOf(pBar, IDC_TRADE_CAPTION), "Tank");
    pScroll->SetPos(2);
    // The scroll bar belongs to the toolbar, so the message goes there, and the give-unit window
    // has to follow it.
    pBar->WndProc(WM_HSCROLL, WPARAM(DDSB_THUMBRELEASED), reinterpret_cast<LPARAM>(pScroll));
    EXPECT_EQ(pWindow->m_oiShown, c->m_oi);
    EXPECT_EQ(TextOf(pBar, IDC_TRADE_CAPTION), "Truck");
    AdvanceAndUpdate(pWindow, 10);
    EXPECT_EQ(pWindow->m_oiShown, c->m_oi) << "the position chosen stays";
    g_OwnSelection.Clear();
    // Position 2 is still set from before, but the new selection has only position 0, so the index
    // must start again.
    g_OwnSelection.Add(b->m_oi);
    AdvanceAndUpdate(pWindow, 10);
    EXPECT_EQ(pWindow->m_oiShown, b->m_oi) << "a new selection starts at its first unit";
    EXPECT_EQ(pWindow->m_nShownIndex, 0);
    EXPECT_FALSE(pScroll->m_dwStyle & WS_VISIBLE) << "one unit: no scroll bar";
}

TEST_F(TradeWindowTest, TheDataSheetShowsHealthFuelAndHitPointsOnceASecond)
{
    // The global unit table keeps a pointer to this record, so it is static and stays valid even
    // if a failed check ends the test early. It is reset on each run because a static keeps its
    // old contents.
    static DesignRecord design;
    design = DesignRecord{};
    g_aUnitSpecs[0][kTank].pDesign = &design;
    g_aUnitSpecs[0][kTank].nFuelCapacity = 500;
    g_aUnitSpecs[0][kTank].ground.wSpeed = 25;
    CGameObject* pTank = Birth(0, kTank);
    ASSERT_NE(pTank, nullptr);
    pTank->m_dwMaxHitPoints = 100;
    pTank->m_dwCurrentHitPoints = 50;
    static_cast<CMoveable*>(pTank)->m_fFuelGuzzled = 200.7f;
    CGameSubDialog* pWindow = GiveUnitWindowShowing(pTank->m_oi);
    ASSERT_NE(pWindow, nullptr);
    AdvanceAndUpdate(pWindow, 10);
    EXPECT_EQ(TextOf(pWindow, 8025), "50 %");
    EXPECT_EQ(TextOf(pWindow, 8027), "300...500 L") << "the used fuel is truncated before it is taken off";
    EXPECT_EQ(TextOf(pWindow, 8028), "50...100");
    // 18 / 5 is 3.6, the factor from metres per second to kilometres per hour.
    EXPECT_EQ(TextOf(pWindow, 8030), "90 km/h") << "25 x 18 / 5";
    EXPECT_TRUE(Shown(pWindow, 8037));
    EXPECT_TRUE(Shown(pWindow, 8029));
    EXPECT_FALSE(pWindow->FindChild(8104)->m_dwStyle & WS_DISABLED);
    pTank->m_dwCurrentHitPoints = 25;
    // Only 610 ms have passed since the selection was first shown, so the old figures must stand.
    // The next 600 ms take it past a second.
    AdvanceAndUpdate(pWindow, 600);
    EXPECT_EQ(TextOf(pWindow, 8028), "50...100") << "an unchanged selection waits a second";
    AdvanceAndUpdate(pWindow, 600);
    EXPECT_EQ(TextOf(pWindow, 8028), "25...100");
    // Takes the record out of the shared unit table again so that later tests do not find it
    // there.
    g_aUnitSpecs[0][kTank].pDesign = nullptr;
}

TEST_F(TradeWindowTest, SendingTakesTheUnitFromTheSelectionAndTheCommandGivesIt)
{
    CGameObject* pTank = Birth(0, kTank);
    ASSERT_NE(pTank, nullptr);
    // The id is copied now because the transfer makes it invalid: the same object lives on under
    // its new owner, but the old id no longer finds it.
    const uint16_t oi = pTank->m_oi;
    CGameSubDialog* pWindow = GiveUnitWindowShowing(oi);
    ASSERT_NE(pWindow, nullptr);
    ResetLocalDelivery();
    Click(pWindow, 8104);
    EXPECT_FALSE(g_OwnSelection.Contains(oi));
    const auto sent = SentOfType(CMD_GIVE_UNIT);
    ASSERT_EQ(sent.size(), 1u);
    // Player 1 is the receiver without any choice in the list, being the first entry when player 0
    // is the local one.
    EXPECT_EQ(sent[0], BuildGiveUnitMessage(1, oi));
    EXPECT_EQ(pTank->m_wPlayer, 0) << "nothing changes before the command runs";
    ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(sent[0].data()), false);
    EXPECT_EQ(pTank->m_wPlayer, 1);
    EXPECT_EQ(GetGameObject(oi), nullptr);
}

TEST_F(TradeWindowTest, FiveWeaponRowsListTheUnitsOwnThenItsTurretsDepthFirst)
{
    CGameObject* pObject = Birth(0, kTank);
    auto* pTank = dynamic_cast<CArmed*>(pObject);
    ASSERT_NE(pTank, nullptr);
    // Appends a gun to the unit's weapon list. The number of rounds serves as a label that shows
    // which gun ended up in which row.
    auto addGun = [](CArmed* pUnit, uint16_t nRounds, uint16_t nMax) {
        auto* pGun = new CWeapon601;
        pGun->m_nRounds = nRounds;
        pGun->m_nMaxRounds = nMax;
        pUnit->m_apWeapons[pUnit->m_nWeapons++] = pGun;
    };
    addGun(pTank, 1, 10);
    addGun(pTank, 2, 10);
    // The turret keeps using this spec after the test body has ended, so it must not be a local on
    // the stack.
    static UnitSpec turretSpec;
    auto* pTurret = new CArmed(nullptr, &turretSpec, 0);
    pTurret->Init(nullptr, nullptr, NODE_KIND_GAME_OBJECT);
    pTank->Attach(pTurret, 0);
    // Adds guns 3 to 6, which makes six with the tank's two. There are five rows, so the gun with
    // 6 rounds is left out; the maximum of 20 marks the turret's guns.
    for (uint16_t n = 3; n <= 6; ++n) addGun(pTurret, n, 20);
    CGameSubDialog* pWindow = GiveUnitWindowShowing(pTank->m_oi);
    ASSERT_NE(pWindow, nullptr);
    // The space at the end is part of the text the window writes.
    const char* const want[5] = {"1...10 ", "2...10 ", "3...20 ", "4...20 ", "5...20 "};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(TextOf(pWindow, 8032 + k), want[k]) << k;
        EXPECT_TRUE(Shown(pWindow, 8044 + k)) << k;
    }
}

} // namespace
