// The corpus's trade scenario played twice in this process: once with no frame drawn, once
// with the trade toolbar opened from its tab on the match screen and its four windows shown in
// turn, each frame drawn after its slice. The windows only read the game: both give the same
// slices, and the corpus's log.
#include "MatchRun.h"

#include "economy/windows/TradeWindows.h"
#include "interface/MasterInterface.h"
#include "interface/ObjectIdList.h"
#include "match/MatchStart.h"

#include "win/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(TradeWindowsMatch, TheToolbarsWindowsLeaveTheWorldAlone)
{
    PlatformUseBackend(PlatformBackend::Headless);
    PlatformSetVirtualClock(300);
    MatchFile match;
    std::string error;
    ASSERT_TRUE(ReadMatchFile(std::string(KV_CORPUS_DIR) + "/trade.match", &match, &error)) << error;
    const char* pszGame = std::getenv("KOLVANE_GAME_DIR");
    ASSERT_NE(pszGame, nullptr);
    RunnerOptions options;
    options.strSourceFolder = pszGame;
    options.dwGameTime = 35000;
    const RunResult quiet = RunMatch(match, options, nullptr);
    ASSERT_TRUE(quiet.strError.empty()) << quiet.strError;
    ASSERT_FALSE(quiet.slices.empty());
    int nWindowsShown = 0;
    options.afterSlice = [&nWindowsShown](int32_t nSlice, const std::function<void()>& drawFrame) {
        auto* pScreen = static_cast<CMasterInterface*>(GetMasterInterface());
        if (!pScreen) return;
        if (nSlice == 1)
            if (InterfaceBtn* pTab = pScreen->FindTab(kTradeToolbarTab)) pTab->Toggle();
        CDDWindow* pBar = pScreen->FindChild(kTradeToolbarId);
        if (pBar && nSlice > 1 && nSlice % 10 == 0 && static_cast<CTradeToolbar*>(pBar)->IsShown()) {
            const int kModes[4] = {IDC_TRADE_BUY, IDC_TRADE_SELL, IDC_TRADE_GIVEUNIT, IDC_TRADE_TRICKLE};
            pBar->WndProc(WM_COMMAND, WPARAM(kModes[(nSlice / 10) % 4]), 0);
            ++nWindowsShown;
        }
        drawFrame();
    };
    const RunResult open = RunMatch(match, options, nullptr);
    ASSERT_TRUE(open.strError.empty()) << open.strError;
    EXPECT_GE(nWindowsShown, 8);
    EXPECT_EQ(CompareRuns(quiet, open), "");
}

} // namespace
