// The game program restores a saved game headless: the single-player game menu offers "Load
// Game" when the data folder holds a saved game, its "Load a Game" dialog lists it, and "Load"
// starts the match from it and plays on. The saved game is written by the match runner. A
// two-human match the runner saved (a network game there) plays on in the program without
// network, and the runner, playing what the program sent as the network game, keeps its world.
#include "../support/CommandLog.h"
#include "FileContents.h"
#include "ProgramRunner.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A match of one minute on the starter level against the computer player, in which the
// human's units are on the move when the game is saved.
const char* const kLoadGameMatch = "[Match]\nLevel=pocket\n"
                                   "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=1\nInitial.Credits=100000\n"
                                   "[Seat0]\nKind=scripted\nCountry=3\nUnits=2 -200 -150  2 -150 -150\n"
                                   "[Seat1]\nKind=computer\nCountry=5\n"
                                   "[Script]\n"
                                   "1 0 build 1 -250 -250\n"
                                   "3 0 move 150 150 2 3\n";
constexpr int kLoadGameSaveSlice = 30;

// A private game folder whose data folder holds "later-30.sav", which the runner writes.
void MakeLaterSavedGame(fs::path* pRoot)
{
    *pRoot = PrivateGameFolder();
    ASSERT_FALSE(pRoot->empty());
    const ProgramRun saving = WriteRunnerSavedGame(*pRoot, "later", kLoadGameMatch, kLoadGameSaveSlice);
    ASSERT_FALSE(saving.timedOut);
    ASSERT_EQ(saving.status, 0) << saving.err << saving.out;
}

const fs::path kLoadCorpus = fs::path(KV_PROGRAM_TEST_DIR) / ".." / "match" / "corpus";
constexpr int kSkirmishSaveSlice = 10;

} // namespace

TEST(LoadGameProgram, TheGameMenuLoadsASavedGameAndPlaysOn)
{
    fs::path root;
    ASSERT_NO_FATAL_FAILURE(MakeLaterSavedGame(&root));

    ProgramRunOptions options = GameMenuRunOptions(root, 240);
    // On the game's virtual clock: "Load Game" in the first place of the game menu, the saved
    // game in the dialog's list, "Load". The restored match plays on from slice 31 until its
    // minute is up (slice 251) and the round results come; then the window is closed.
    options.script = "5000 click 320 70\n"
                     "8000 screenshot load-dialog.png\n"
                     "8500 click 320 158\n"
                     "9000 click 270 330\n"
                     "80000 screenshot results.png\n"
                     "82000 close\n";
    ProgramRun run = RunProgram(options);
    std::error_code ec;
    fs::remove_all(root, ec);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FrontEndCommands(run.err), (std::vector<int>{19019, 19058, 19052})) << run.err;
    EXPECT_NE(run.err.find("BeginSavedGame(later-" + std::to_string(kLoadGameSaveSlice) + ", 1)"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Last_Meaningful_AISlice 251"), std::string::npos) << run.err;
    for (const char* pszName : {"load-dialog", "results"}) {
        const kvtest::Picture shot = run.Screenshot(std::string(pszName) + ".png");
        ASSERT_EQ(shot.pixels.size(), 640u * 480u) << run.err;
        kvtest::ExpectReferencePicture(std::string(KV_PROGRAM_TEST_DIR) + "/ref",
                                       std::string("load_game_") + (pszName[0] == 'l' ? "dialog" : "results"), shot,
                                       ScreenshotChecksum);
    }
}

// The corpus scenario "skirmishload": a Skirmish match of two humans saved at slice 10; in the
// program "Load Game", a box on the docked map round the first seat's tanks (about (-250,
// -210) of pocket, the map 148 pixels from (476, 328)) and two clicks on the map send them far
// off and back. The program plays it as a game without network, the runner its commands as the
// network game it was, which checks its every sixth slice: the worlds must be one (the check
// once moved the units it looked at, and the runner parted from the program at slice 48).
TEST(LoadGameProgram, ATwoHumanSkirmishPlaysOnWithoutNetworkAsTheRunnerPlaysItsCommands)
{
    const std::string match = ReadFileText(kLoadCorpus / "skirmishload.match");
    ASSERT_NE(match.find("PlayStyle=0\n"), std::string::npos);
    std::string base, corpusSent;
    SplitCorpusScript(match, kSkirmishSaveSlice, &base, &corpusSent);
    const std::string script = ScriptLine(5000, "click 320 70") + ScriptLine(8500, "click 320 158") +
                               ScriptLine(9000, "click 270 330") + ScriptLine(14000, "lbuttondown 519 413") +
                               ScriptLine(14100, "move 524 418") + ScriptLine(14200, "move 535 429") +
                               ScriptLine(14300, "lbuttonup 535 429") + ScriptLine(16000, "click 600 350") +
                               ScriptLine(19000, "click 500 450") + ScriptLine(27000, "close");
    const CommandLogRun run = PlaySavedMatchWithCommandLog("skirmishload", base, kSkirmishSaveSlice, script, {}, 120);
    ASSERT_FALSE(run.run.timedOut) << run.run.err;
    EXPECT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_EQ(CommandLogTypes(run.commands), (std::vector<int>{15, 15})) << run.commands;
    // From slice 11 well past the second move (slice 42) and several checked slices after it.
    EXPECT_GE(SliceLogBlocks(run.slices).size(), 50u);
    ExpectScenarioHoldsTheProgramsRun(kLoadCorpus / "skirmishload", run);
    // The runner of this build, playing the scenario now, keeps the program's world too.
    const ScratchFolder folder("skirmishload");
    const ProgramRun runner = RunMatchRunner({"--time=24000", "--log=" + (folder / "run.log").string(),
                                              (kLoadCorpus / "skirmishload.match").string()});
    ASSERT_EQ(runner.status, 0) << runner.err;
    std::string why;
    EXPECT_TRUE(LogHoldsSlices(ReadFileText(folder / "run.log"), run.slices, &why)) << why;
}

// Headless on the real clock nobody sees the match's frames and none is drawn for nothing: a
// screenshot asks for its picture and gets the frame drawn for it, so two shots a few seconds
// apart in the restored match show the match as it is at each (its units drive on).
TEST(LoadGameProgram, OnTheRealClockHeadlessAScreenshotOfTheMatchShowsItsCurrentFrame)
{
    fs::path root;
    ASSERT_NO_FATAL_FAILURE(MakeLaterSavedGame(&root));

    const int k = SlowBuildFactor();
    ProgramRunOptions options = GameMenuRunOptions(root, 240);
    options.virtualStepMs = 0;
    // The load starts with the third click; the shots come once the match plays (its load
    // holds the loop, and the events after the wait keep their distances from its end).
    options.script = ScriptLine(5000 * k, "click 320 70") + ScriptLine(8500 * k, "click 320 158") +
                     ScriptLine(9000 * k, "click 270 330") +
                     ScriptLine(9001 * k, "wait " + std::to_string(120000 * k) + " BeginSavedGame(later-30, 1)") +
                     ScriptLine(15000 * k, "screenshot first.png") + ScriptLine(19000 * k, "screenshot second.png") +
                     ScriptLine(20000 * k, "close");
    ProgramRun run = RunProgram(options);
    std::error_code ec;
    fs::remove_all(root, ec);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_NE(run.err.find("BeginSavedGame(later-" + std::to_string(kLoadGameSaveSlice) + ", 1)"), std::string::npos)
        << run.err;
    const kvtest::Picture first = run.Screenshot("first.png"), second = run.Screenshot("second.png");
    ASSERT_EQ(first.pixels.size(), 640u * 480u) << run.err;
    ASSERT_EQ(second.pixels.size(), 640u * 480u) << run.err;
    EXPECT_NE(first, second) << "the second shot showed the first shot's frame again";
}
