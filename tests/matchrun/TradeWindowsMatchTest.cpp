// The corpus's trade scenario played twice in this process: once with no frame drawn, once
// with the trade toolbar opened from its tab on the match screen and its four windows shown in
// turn, each frame drawn after its slice. The windows only read the game: both give the same
// slices, and the corpus's log. The same scenario shows what the runner does with the frames
// it leaves undrawn: the match screen's windows blit themselves every frame, drawn or not; the
// screen's blit queue, run only when a frame is shown, keeps one record a rectangle (it used to
// fill up to its limit over a long match and was worked off at the program's end), and the
// world goes the same way with frames drawn and without.
#include "MatchRun.h"

#include "gui/ScreenBlits.h"

#include "economy/windows/TradeWindows.h"
#include "interface/MasterInterface.h"
#include "interface/ObjectIdList.h"
#include "match/MatchStart.h"

#include "win/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// The corpus's trade match, headless on the virtual clock, from the build's game folder.
void PrepareTradeMatch(MatchFile* pMatch, RunnerOptions* pOptions, uint32_t dwGameTime)
{
    PlatformUseBackend(PlatformBackend::Headless);
    PlatformSetVirtualClock(300);
    std::string error;
    ASSERT_TRUE(ReadMatchFile(std::string(KV_CORPUS_DIR) + "/trade.match", pMatch, &error)) << error;
    const char* pszGame = std::getenv("KOLVANE_GAME_DIR");
    ASSERT_NE(pszGame, nullptr);
    pOptions->strSourceFolder = pszGame;
    pOptions->dwGameTime = dwGameTime;
}

TEST(TradeWindowsMatch, TheToolbarsWindowsLeaveTheWorldAlone)
{
    MatchFile match;
    RunnerOptions options;
    ASSERT_NO_FATAL_FAILURE(PrepareTradeMatch(&match, &options, 35000));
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

TEST(TradeWindowsMatch, UndrawnFramesKeepTheBlitQueueShortAndLeaveTheWorldAlone)
{
    MatchFile match;
    RunnerOptions options;
    ASSERT_NO_FATAL_FAILURE(PrepareTradeMatch(&match, &options, 15000));
    // Every tenth slice's frame is drawn; the queue is looked at after each slice.
    int nDrawn = 0, nUndrawn = 0, nMostQueued = 0;
    options.afterSlice = [&](int32_t nSlice, const std::function<void()>& drawFrame) {
        if (nSlice > 0 && nSlice % 10 == 0) {
            drawFrame();
            ++nDrawn;
        } else {
            ++nUndrawn;
        }
        nMostQueued = std::max(nMostQueued, GetScreenBlitCount());
    };
    const RunResult drawn = RunMatch(match, options, nullptr);
    ASSERT_TRUE(drawn.strError.empty()) << drawn.strError;
    ASSERT_GE(nDrawn, 4);
    ASSERT_GT(nUndrawn, 30);
    // The windows on the screen, not the frames, give the count.
    EXPECT_LE(nMostQueued, 40);
    options.afterSlice = nullptr;
    const RunResult plain = RunMatch(match, options, nullptr);
    ASSERT_TRUE(plain.strError.empty()) << plain.strError;
    EXPECT_EQ(CompareRuns(plain, drawn), "");
}

} // namespace
