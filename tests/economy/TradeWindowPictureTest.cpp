// Pictures of the trade toolbar on the match screen, drawn with the starter pictures on a
// small world without a level (the 3D view stays black): the trickle window, the buy and sell
// windows with a few holdings, the give-unit window showing a tank, and the whole screen with
// the main view narrowed by the open toolbar.
#define KV_INTERFACE_TEST_DIR KV_ECONOMY_TEST_DIR
#include "../interface/InterfaceTestWorld.h"

#include "economy/Trade.h"
#include "economy/windows/TradeWindows.h"
#include "interface/ObjectIdList.h"
#include "match/MatchStart.h"
#include "setup/GameSettings.h"

namespace {

using namespace uitest;

class TradeWindowPictureTest : public InterfaceScreen {
protected:
    void SetUp() override
    {
        InterfaceScreen::SetUp();
        const std::pair<int, const char*> texts[] = {
            {62, "Steel"},    {59, "Ammunition"}, {42, "Fuel"},        {128, "Coal"},    {129, "Iron ore"},
            {126, "Phosnit"}, {180, "Credits"},   {406, "Now"},        {407, "After"},   {639, "Trickle sale"},
            {644, "To"},      {405, "No unit to give"}};
        for (const auto& [n, psz] : texts) SetGameText(n, psz);
        CGameSettings settings = g_GameRules.GetSettings();
        settings.m_nOptions = OPT_ECONOMY | 0x10;
        g_GameRules.SetSettings(settings);
        g_nHumanPlayers = 2;
        g_nComputerPlayers = 0;
        std::snprintf(g_aPlayers[0].m_szName, sizeof(g_aPlayers[0].m_szName), "%s", "Anna");
        std::snprintf(g_aPlayers[1].m_szName, sizeof(g_aPlayers[1].m_szName), "%s", "Bert");
        g_aPlayers[0].m_bAutoSale = 1;
        g_aPlayers[0].m_nAutoSalePercent = 30;
        g_aPlayers[0].m_anStocks[STOCK_STEEL] = 250;
        g_aPlayers[0].m_anStocks[STOCK_AMMO] = 40;
        g_aPlayers[0].m_anStocks[STOCK_FUEL] = 75;
        g_aPlayers[0].m_anStocks[STOCK_CREDITS] = 1200;
        UpdateMarket();
        g_dwGameTime = 50000;
    }
    void TearDown() override
    {
        g_OwnSelection.Clear();
        g_nHumanPlayers = 0;
        InterfaceScreen::TearDown();
    }
    // Nothing else draws under the panel here: bClear shows the toolbar's window alone.
    void Expect(const RECT& r, const char* pszName, bool bClear = true)
    {
        if (bClear) ClearBack();
        g_dwGameTime += 1001;
        Frame();
        guitest::ExpectPicture(g_lpBackBuffer, r, pszName);
    }
};

TEST_F(TradeWindowPictureTest, TheToolbarsWindows)
{
    CGameObject* pTank = Birth(0, kTank);
    ASSERT_NE(pTank, nullptr);
    CMasterInterface* pScreen = Screen();
    ASSERT_NE(pScreen, nullptr);
    InterfaceBtn* pTab = pScreen->FindTab(kTradeToolbarTab);
    ASSERT_NE(pTab, nullptr);
    pTab->Toggle();
    auto* pBar = static_cast<CTradeToolbar*>(pScreen->FindChild(kTradeToolbarId));
    ASSERT_NE(pBar, nullptr);
    const RECT r = pBar->GetScreenRect();
    Expect({0, 0, 640, 480}, "trade_main_view_narrowed", false);
    Expect(r, "trade_trickle");
    pBar->WndProc(WM_COMMAND, WPARAM(IDC_TRADE_BUY), 0);
    Expect(r, "trade_buy");
    pBar->WndProc(WM_COMMAND, WPARAM(IDC_TRADE_SELL), 0);
    Expect(r, "trade_sell");
    g_OwnSelection.Clear();
    g_OwnSelection.Add(pTank->m_oi);
    pBar->WndProc(WM_COMMAND, WPARAM(IDC_TRADE_GIVEUNIT), 0);
    Frame();
    Expect(r, "trade_giveunit_tank");
}

} // namespace
