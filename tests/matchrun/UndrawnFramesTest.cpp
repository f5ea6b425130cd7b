// The runner draws only the frames somebody looks at. The match screen's windows blit
// themselves every frame, drawn or not; the screen's blit queue, run only when a frame is
// shown, keeps one record a rectangle (it used to fill up to its limit over a long match and
// was worked off at the program's end). The world goes the same way with frames drawn and
// without.
#include "MatchRun.h"

#include "gui/ScreenBlits.h"

#include "win/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

TEST(UndrawnFrames, KeepTheBlitQueueShortAndLeaveTheWorldAlone)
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
    options.dwGameTime = 15000;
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
