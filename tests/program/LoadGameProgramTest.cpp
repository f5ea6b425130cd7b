// The game program restores a saved game headless: the single-player game menu offers "Load
// Game" when the data folder holds a saved game, its "Load a Game" dialog lists it, and "Load"
// starts the match from it and plays on. The saved game is written by the match runner.
#include "ProgramRunner.h"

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

} // namespace

TEST(LoadGameProgram, TheGameMenuLoadsASavedGameAndPlaysOn)
{
    const fs::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    // The runner writes "later-30.sav" into the game's data folder.
    const ProgramRun saving = WriteRunnerSavedGame(root, "later", kLoadGameMatch, kLoadGameSaveSlice);
    ASSERT_FALSE(saving.timedOut);
    ASSERT_EQ(saving.status, 0) << saving.err << saving.out;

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
