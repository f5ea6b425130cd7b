// The economy's windows in the real program, headless: the corpus scenario "windows" (a base
// of player 0 on the lake level, with a recreation centre and the workers at their jobs) saved
// by the runner and loaded from the game menu's "Load Game". The command panel's inspect
// toggle opens the installation window on the current building, N steps to the recreation
// centre, and the windows' buttons and the resource panel's pages are used with the mouse. The
// trace shows what the windows sent; the commands the program sent are the scenario's script
// and the runner's log of it holds the program's world, so the windows, open and drawn, change
// the world only through their commands.
#include "FileContents.h"
#include "ProgramRunner.h"
#include "ReferencePicture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = fs::path(KV_ECONOMY_TEST_DIR) / ".." / "match" / "corpus";
constexpr int kSaveSlice = 400;

// The program's trace lines " - The ... sends command ...", in their order, without the slice.
std::vector<std::string> SentLines(const std::string& trace)
{
    std::vector<std::string> sent;
    const std::string kSends = " sends command ";
    for (size_t at = trace.find(kSends); at != std::string::npos; at = trace.find(kSends, at + 1)) {
        const size_t from = trace.rfind(" - ", at) + 3;
        sent.push_back(trace.substr(from, trace.find('\n', at) - from));
    }
    return sent;
}

} // namespace

TEST(EconomyProgram, TheInstallationWindowAndTheResourcePanelSendTheirCommands)
{
    const fs::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    const std::string match = ReadFileText(kCorpus / "windows.match");
    ASSERT_NE(match.find("[Script]\n"), std::string::npos);
    std::string base, corpusSent;
    SplitCorpusScript(match, kSaveSlice, &base, &corpusSent);
    const ProgramRun saving = WriteRunnerSavedGame(root, "economy", base, kSaveSlice);
    ASSERT_EQ(saving.status, 0) << saving.err;
    ProgramRunOptions options = GameMenuRunOptions(root, 240);
    options.env["KOLVANE_COMMAND_LOG"] = (root / "windows.txt").string();
    // "Load Game", the saved game, "Load"; the current unit is the iron ore mine (building 40)
    // with its three workers. The inspect toggle of the command panel opens the installation
    // window; the browser's right arrow steps to the second worker, Eject ejects him (the window
    // closes); the toggle opens it again and Send sends the first to rest. The button bar's
    // resource tab opens the priority page: reset, then a click right of the steel thumb; the
    // send tab, the computer player chosen in the list, a click right of the credits thumb,
    // Send; the tab again closes the panel.
    std::string s = ScriptLine(5000, "click 320 70") + ScriptLine(8500, "click 320 158") + ScriptLine(9000, "click 270 330") +
                    ScriptLine(14000, "move 320 200");
    s += ScriptLine(31000, "click 104 404") + ScriptLine(32000, "screenshot workers.png") + ScriptLine(32500, "click 624 316") +
         ScriptLine(33000, "screenshot stepped.png") + ScriptLine(33500, "click 556 50") + ScriptLine(35500, "click 104 404") +
         ScriptLine(36500, "click 527 50");
    s += ScriptLine(38000, "click 198 462") + ScriptLine(39000, "screenshot priorities.png") + ScriptLine(39500, "click 556 54") +
         ScriptLine(40000, "click 620 96") + ScriptLine(41000, "click 518 18") + ScriptLine(42000, "click 577 96") +
         ScriptLine(42500, "click 577 112") + ScriptLine(43000, "click 590 114") + ScriptLine(43500, "click 556 54") +
         ScriptLine(44500, "screenshot sent.png") + ScriptLine(45000, "click 198 462");
    // N eight times: the recreation centre (building 32) with its four workers. Its window: the
    // second worker shown and ejected; Send sends the first to rest; opened again at once (its
    // hold mark keeps the resting worker in), the resting workers' tab and Work sends the first
    // of the two resting back, a tired worker of another building who walked in through the door
    // just before (so the Eject and Send waited 13 s for the door, and the tab is clicked after
    // them), while the door's queue still holds others walking to it; the devices tab, three of
    // the first kind and one of the fourth, Buy; opened again on the devices to see them
    // installed.
    for (int i = 0; i < 8; ++i) s += ScriptLine(45500 + 400 * i, "key N");
    s += ScriptLine(49000, "click 104 404") + ScriptLine(50500, "click 624 316") + ScriptLine(51000, "screenshot rec_stepped.png") +
         ScriptLine(51500, "click 556 50");
    s += ScriptLine(55500, "click 104 404") + ScriptLine(56500, "click 527 50");
    s += ScriptLine(57000, "click 104 404") + ScriptLine(70000, "click 518 18") + ScriptLine(70500, "screenshot rec_resting.png") +
         ScriptLine(71000, "click 585 50");
    s += ScriptLine(73000, "click 104 404") + ScriptLine(73500, "click 546 18") + ScriptLine(74000, "click 610 63") +
         ScriptLine(74300, "click 610 63") + ScriptLine(74600, "click 610 63") + ScriptLine(75000, "click 610 111") +
         ScriptLine(75500, "screenshot rec_devices.png") + ScriptLine(76000, "click 598 18");
    s += ScriptLine(77000, "click 104 404") + ScriptLine(77500, "click 546 18") + ScriptLine(78000, "screenshot rec_bought.png") +
         ScriptLine(78500, "click 104 404");
    // The resource tab opens the send page it showed last; with the recreation centre selected
    // it offers the whole holdings: the computer player chosen again, a click right of the
    // steel thumb, Send. The exit dialog's Quit ends the match.
    s += ScriptLine(79500, "click 198 462") + ScriptLine(80500, "click 577 96") + ScriptLine(81000, "click 577 112") +
         ScriptLine(81500, "click 580 124") + ScriptLine(82000, "screenshot steel.png") + ScriptLine(82500, "click 556 54");
    s += ScriptLine(84000, "click 18 462") + ScriptLine(85000, "click 320 226") + ScriptLine(108000, "close");
    options.script = s;
    ProgramRun run = RunProgram(options);
    const std::string sentCommands = ReadFileText(root / "windows.txt"), slices = ReadFileText(root / "windows.log");
    std::error_code ec;
    fs::remove_all(root, ec);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 67) << "back to the single-player mode: " << run.err;
    EXPECT_NE(run.err.find("BeginSavedGame(economy-" + std::to_string(kSaveSlice)), std::string::npos) << run.err;
    const std::vector<std::string> expected = {
        "The installation window sends command 76 for building 40",   // opened: the hold mark
        "The installation window sends command 70 for building 40",   // the second worker ejected
        "The installation window sends command 76 for building 40",   // closed
        "The installation window sends command 76 for building 40",
        "The installation window sends command 19 for building 40",   // the first sent to rest
        "The installation window sends command 76 for building 40",
        "The priority page sends command 18: steel 5",               // reset
        "The priority page sends command 18: steel 6",               // a page step up (and its release)
        "The priority page sends command 18: steel 6",
        "The send page sends command 82 to player 1: 10 credits, 0 steel",
        "The installation window sends command 76 for building 32",   // the recreation centre
        "The installation window sends command 70 for building 32",
        "The installation window sends command 76 for building 32",
        "The installation window sends command 76 for building 32",
        "The installation window sends command 19 for building 32",   // rests where he is
        "The installation window sends command 76 for building 32",
        "The installation window sends command 76 for building 32",
        "The installation window sends command 69 for building 32",   // back to work
        "The installation window sends command 76 for building 32",
        "The installation window sends command 76 for building 32",
        "The installation window sends command 33 for building 32",   // four devices bought
        "The installation window sends command 76 for building 32",
        "The installation window sends command 76 for building 32",   // the devices seen
        "The installation window sends command 76 for building 32",
        "The send page sends command 82 to player 1: 0 credits, 10 steel",
    };
    EXPECT_EQ(SentLines(run.err), expected) << run.err;
    // The iron ore mine's workers, the second shown, the priority page and the send page
    // narrowing the main view; on the recreation centre the second of four workers (the turning
    // worker in the preview), the rested one among the resting workers, the devices chosen and
    // then installed with the credits they cost gone, and the steel chosen for the computer.
    for (const char* pszName : {"workers", "stepped", "priorities", "sent", "rec_stepped", "rec_resting", "rec_devices",
                                "rec_bought", "steel"}) {
        const kvtest::Picture shot = run.Screenshot(std::string(pszName) + ".png");
        ASSERT_EQ(shot.pixels.size(), 640u * 480u) << run.err;
        kvtest::ExpectReferencePicture(std::string(KV_ECONOMY_TEST_DIR) + "/ref", std::string("program_") + pszName,
                                       shot);
    }
    // The corpus scenario is what the program sent, and its log holds the program's world: the
    // windows, open and drawn, changed it only through these commands.
    EXPECT_EQ(corpusSent, sentCommands) << "write the corpus scenario's script anew from the program's commands";
    std::string why;
    EXPECT_TRUE(LogHoldsSlices(ReadFileText(kCorpus / "windows.log"), slices, &why)) << why;
}
