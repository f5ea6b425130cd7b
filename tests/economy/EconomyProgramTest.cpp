// The economy's windows in the real program, headless: a Full Strategy match the runner saved
// with a base of player 0 (a steel works, a recreation centre and their workers) is loaded
// from the game menu's "Load Game"; the building is clicked, the command panel's inspect
// toggle opens the installation window, and its buttons and the resource panel's pages are
// used with the mouse. The trace shows what the windows sent and what the game did with it.
#include "ProgramRunner.h"
#include "ReferencePicture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Player 0's trucks raise his base on the lake level and his workers take their jobs; the
// computer player plays the other side.
const char* const kMatch =
    "[Match]\nLevel=lakeland\n"
    "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=20\nInitial.Credits=100000\n"
    "[Seat0]\nKind=scripted\nCountry=3\n"
    "Units=0 1030 400  2 1080 400  4 1130 400  1 1180 400  5 1030 440  3 1080 440  7 1130 440  6 1180 440  "
    "8 1030 480  14 1080 480  26 1130 480  26 1180 480  26 1030 520  74 1080 520  74 1130 520  74 1180 520  "
    "74 1030 560  74 1080 560  74 1130 560  74 1180 560  74 1030 600\n"
    "[Seat1]\nKind=computer\nCountry=5\n"
    "[Script]\n"
    "1 0 build 3 995 395\n1 0 build 4 935 470\n1 0 build 5 1210 490\n1 0 build 6 1180 570\n"
    "1 0 build 7 1040 300\n1 0 build 8 1050 600\n1 0 build 9 1130 640\n1 0 build 10 900 560\n"
    "1 0 build 11 1180 330\n1 0 build 12 1000 680\n"
    "250 0 assign 37 16 17\n250 0 assign 35 18 19\n250 0 assign 32 20 21\n250 0 assign 26 22\n"
    "250 0 assign 33 23\n";
constexpr int kSaveSlice = 400;

} // namespace

TEST(EconomyProgram, TheInstallationWindowAndTheResourcePanelSendTheirCommands)
{
    const fs::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    const ProgramRun saving = WriteRunnerSavedGame(root, "economy", kMatch, kSaveSlice);
    ASSERT_EQ(saving.status, 0) << saving.err;
    ProgramRunOptions options = GameMenuRunOptions(root, 240);
    // "Load Game", the saved game, "Load"; the current unit is the oil well (building 37) with
    // its two workers. The inspect toggle of the command panel opens the installation window;
    // the browser's right arrow steps to the second worker, Eject ejects him (the window
    // closes); the toggle opens it again and Send sends the first to rest. The button bar's
    // resource tab opens the priority page: reset, then a click right of the steel thumb; the
    // send tab, the computer player chosen in the list, a click right of the credits thumb,
    // Send. The exit dialog's Quit ends the match.
    options.script = ScriptLine(5000, "click 320 70") + ScriptLine(8500, "click 320 158") + ScriptLine(9000, "click 270 330") +
                     ScriptLine(14000, "move 320 200") + ScriptLine(31000, "click 104 404") + ScriptLine(32000, "screenshot workers.png") +
                     ScriptLine(32500, "click 624 316") + ScriptLine(33000, "screenshot stepped.png") + ScriptLine(33500, "click 556 50") +
                     ScriptLine(35500, "click 104 404") + ScriptLine(36500, "click 527 50") +
                     ScriptLine(38000, "click 198 462") + ScriptLine(39000, "screenshot priorities.png") + ScriptLine(39500, "click 556 54") +
                     ScriptLine(40000, "click 620 96") + ScriptLine(41000, "click 518 18") +
                     ScriptLine(42000, "click 577 96") + ScriptLine(42500, "click 577 112") +
                     ScriptLine(43000, "click 590 114") + ScriptLine(43500, "click 556 54") + ScriptLine(44500, "screenshot sent.png") +
                     ScriptLine(45000, "click 18 462") + ScriptLine(46000, "click 320 226") + ScriptLine(70000, "close");
    ProgramRun run = RunProgram(options);
    std::error_code ec;
    fs::remove_all(root, ec);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 67) << "back to the single-player mode: " << run.err;
    EXPECT_NE(run.err.find("BeginSavedGame(economy-" + std::to_string(kSaveSlice)), std::string::npos) << run.err;
    std::vector<std::string> sent;
    const std::string kSends = " sends command ";
    for (size_t at = run.err.find(kSends); at != std::string::npos; at = run.err.find(kSends, at + 1)) {
        const size_t from = run.err.rfind(" - ", at) + 3;
        sent.push_back(run.err.substr(from, run.err.find('\n', at) - from));
    }
    const std::vector<std::string> expected = {
        "The installation window sends command 76 for building 37",   // opened: the hold mark
        "The installation window sends command 70 for building 37",   // the second worker ejected
        "The installation window sends command 76 for building 37",   // closed
        "The installation window sends command 76 for building 37",
        "The installation window sends command 19 for building 37",   // the first sent to rest
        "The installation window sends command 76 for building 37",
        "The priority page sends command 18: steel 5",               // reset
        "The priority page sends command 18: steel 6",               // a page step up (and its release)
        "The priority page sends command 18: steel 6",
        "The send page sends command 82 to player 1: 10 credits, 0 steel",
    };
    EXPECT_EQ(sent, expected) << run.err;
    // The window on the oil well's workers, the second one shown, and the send page narrowing
    // the main view.
    for (const char* pszName : {"workers", "stepped", "priorities", "sent"}) {
        const kvtest::Picture shot = run.Screenshot(std::string(pszName) + ".png");
        ASSERT_EQ(shot.pixels.size(), 640u * 480u) << run.err;
        kvtest::ExpectReferencePicture(std::string(KV_ECONOMY_TEST_DIR) + "/ref", std::string("program_") + pszName,
                                       shot);
    }
}
