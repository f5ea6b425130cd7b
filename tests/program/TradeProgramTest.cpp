// The trade toolbar in the game program, headless: a Full Strategy saved game written by the
// match runner restored through "Load Game"; the RES tab opens the toolbar; the trickle sale
// is switched off and applied, a hundred steel sold, steel bought, and the selected tank
// given to player 2. What the windows sent and what the commands did is read from the trace;
// the toolbar's first look and the given tank's new colours are in the screenshots.
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The human's two tanks at his base, two computer players; gifts of units allowed (the
// default options).
const char* const kTradeMatch = "[Match]\nLevel=pocket\n"
                                "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\nInitial.Credits=100000\nInitial.Steel=1000\n"
                                "[Seat0]\nKind=scripted\nCountry=3\nUnits=31 -200 -150  31 -160 -150\n"
                                "[Seat1]\nKind=computer\nCountry=5\n"
                                "[Seat2]\nKind=computer\nCountry=6\n";
constexpr int kTradeSaveSlice = 4;

// The commands the toolbar sent, in their order, as the trace tells them.
std::vector<int> ToolbarCommands(const std::string& trace)
{
    std::vector<int> out;
    const std::string key = "The trade toolbar sends command ";
    for (size_t at = trace.find(key); at != std::string::npos; at = trace.find(key, at + 1)) {
        int n = 0;
        if (std::sscanf(trace.c_str() + at + key.size(), "%d", &n) == 1) out.push_back(n);
    }
    return out;
}

} // namespace

TEST(TradeProgram, TheToolbarSellsBuysStopsTheTrickleAndGivesATank)
{
    const fs::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    const ProgramRun saving = WriteRunnerSavedGame(root, "trade", kTradeMatch, kTradeSaveSlice);
    ASSERT_EQ(saving.status, 0) << saving.err;

    ProgramRunOptions options = GameMenuRunOptions(root, 300);
    // "Load Game", the saved game, "Load"; the RES tab (the eighth from the right of the
    // button bar); in the toolbar at the right edge (its client area from (476, 4)): the
    // trickle check box and apply; sell mode, the steel slider's track right of the thumb,
    // sell; buy mode, the same, buy; give-unit mode (the first tank is selected at the start),
    // the receiver list and its second entry, send.
    options.script = "5000 click 320 70\n"
                     "8500 click 320 158\n"
                     "9000 click 270 330\n"
                     "15000 move 320 200\n"
                     "20000 click 162 462\n"
                     "21000 screenshot trickle.png\n"
                     "21500 click 488 96\n"
                     "22000 click 556 56\n"
                     "23000 click 546 18\n"
                     "24500 click 594 121\n"
                     "25500 click 556 54\n"
                     "26500 click 518 18\n"
                     "28000 click 594 121\n"
                     "29000 click 556 54\n"
                     "30500 click 574 18\n"
                     "31500 screenshot giving.png\n"
                     "32000 click 580 96\n"
                     "33000 screenshot receivers.png\n"
                     "33500 click 580 121\n"
                     "34500 click 556 52\n"
                     "37000 screenshot given.png\n"
                     "37500 close\n";
    const ProgramRun run = RunProgram(options);
    std::error_code ec;
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("BeginSavedGame(trade-" + std::to_string(kTradeSaveSlice) + ", 1)"), std::string::npos) << run.err;
    const std::vector<int> sent = ToolbarCommands(run.err);
    EXPECT_EQ(sent, (std::vector<int>{106, 7, 6, 107})) << run.err;
    EXPECT_NE(run.err.find("Trade notice: "), std::string::npos) << "a sale and a purchase were made: " << run.err;
    // The tank (armed and moving) of player 0 goes to player 2 under an index of his range.
    const size_t at = run.err.find(" - Unit ");
    ASSERT_NE(at, std::string::npos) << run.err;
    int oiOld = 0, nFrom = -1, nTo = -1, oiNew = 0;
    unsigned dwType = 0;
    ASSERT_EQ(std::sscanf(run.err.c_str() + at, " - Unit %d (type 0x%X) of player %d given to player %d as %d", &oiOld,
                          &dwType, &nFrom, &nTo, &oiNew),
              5)
        << run.err;
    EXPECT_EQ(dwType & 0xA00u, 0xA00u) << std::hex << dwType;
    EXPECT_EQ(nFrom, 0);
    EXPECT_EQ(nTo, 2);
    EXPECT_GT(oiNew, 2 * 1024);
    EXPECT_LT(oiNew, 3 * 1024);
    const kvtest::Picture giving = run.Screenshot("giving.png"), given = run.Screenshot("given.png");
    ASSERT_EQ(giving.pixels.size(), 640u * 480u) << run.err;
    EXPECT_NE(giving.pixels, given.pixels) << "the tank changes colour and drives off";
    if (!HasFailure()) fs::remove_all(root, ec);
}
