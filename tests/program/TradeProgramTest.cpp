// The trade toolbar in the game program, headless: the corpus scenario "trade" (a Full
// Strategy match) saved by the match runner and restored through "Load Game"; the RES tab
// opens the toolbar; the trickle sale is switched off and applied, a hundred steel sold, steel
// bought, and the selected tank given to player 2. What the windows sent and what the commands
// did is read from the trace; the toolbar's first look and the given tank's new colours are in
// the screenshots. The commands the program sent are the scenario's script, and the runner's
// log of it holds the program's world.
#include "FileContents.h"
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The scenario: the human's two tanks at his base, two computer players; gifts of units allowed
// (the default options). The runner saves it at slice 4.
const fs::path kCorpus = fs::path(KV_PROGRAM_TEST_DIR) / ".." / "match" / "corpus";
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
    const std::string match = ReadFileText(kCorpus / "trade.match");
    ASSERT_NE(match.find("[Script]\n"), std::string::npos);
    std::string base, corpusSent;
    SplitCorpusScript(match, kTradeSaveSlice, &base, &corpusSent);
    const ProgramRun saving = WriteRunnerSavedGame(root, "trade", base, kTradeSaveSlice);
    ASSERT_EQ(saving.status, 0) << saving.err;

    ProgramRunOptions options = GameMenuRunOptions(root, 300);
    options.env["KOLVANE_COMMAND_LOG"] = (root / "trade.txt").string();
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
    const std::string sentCommands = ReadFileText(root / "trade.txt"), slices = ReadFileText(root / "trade.log");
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
    EXPECT_EQ(corpusSent, sentCommands) << "write the corpus scenario's script anew from the program's commands";
    std::string why;
    EXPECT_TRUE(LogHoldsSlices(ReadFileText(kCorpus / "trade.log"), slices, &why)) << why;
    if (!HasFailure()) fs::remove_all(root, ec);
}
