// The unit icons in the real program, headless: a match the runner saved is loaded from the game
// menu's "Load Game", the player's units are selected with a box over the view, and then picked
// again through their icons: a click on one icon, and a box over two icons. The trace shows
// the selections the interface sent; pictures show the strip and the markers.
#include "ProgramRunner.h"
#include "ReferencePicture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kMatch = kShortMatchAgainstTheComputer;
constexpr int kSaveSlice = kShortMatchSaveSlice;

} // namespace

TEST(IconProgram, UnitsArePickedByAClickOnTheirIconAndByABoxOverIcons)
{
    const fs::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    const ProgramRun saving = WriteRunnerSavedGame(root, "icons", kMatch, kSaveSlice);
    ASSERT_EQ(saving.status, 0) << saving.err;

    ProgramRunOptions options = GameMenuRunOptions(root, 240);
    // "Load Game", the saved game, "Load"; the match is up by 12 s. A box over the view takes
    // the four units; their icons stand in a row from x 4 (with several units selected the
    // command panel hides the unit information window), 25 pixels each, from y 359 (29 pixels
    // above the main view's bottom) to 384. A click on the
    // second icon takes its unit alone; a box over the first two icons of the four (taken again
    // by a box over the view) takes those two. The stop key after each shows what is selected.
    options.script = ScriptLine(5000, "click 320 70") + ScriptLine(8500, "click 320 158") + ScriptLine(9000, "click 270 330") +
                     ScriptLine(14000, "lbuttondown 20 20") + ScriptLine(14100, "move 200 200") + ScriptLine(14200, "move 600 380") +
                     ScriptLine(14300, "lbuttonup 600 380") + ScriptLine(14400, "key S") + ScriptLine(14800, "move 320 200") +
                     ScriptLine(15000, "screenshot strip.png") +
                     ScriptLine(15500, "click 41 372") + ScriptLine(15700, "key S") + ScriptLine(16000, "move 320 200") + ScriptLine(16200, "screenshot one.png") +
                     ScriptLine(17000, "lbuttondown 20 20") + ScriptLine(17100, "move 200 200") + ScriptLine(17200, "move 600 380") +
                     ScriptLine(17300, "lbuttonup 600 380") + ScriptLine(17400, "key S") +
                     ScriptLine(18000, "lbuttondown 2 352") + ScriptLine(18100, "move 30 370") + ScriptLine(18200, "move 45 386") +
                     ScriptLine(18300, "lbuttonup 45 386") + ScriptLine(18400, "key S") + ScriptLine(18800, "move 320 200") + ScriptLine(19000, "screenshot two.png") +
                     ScriptLine(19500, "close");
    ProgramRun run = RunProgram(options);
    std::error_code ec;
    fs::remove_all(root, ec);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("BeginSavedGame(icons-" + std::to_string(kSaveSlice)), std::string::npos) << run.err;
    const std::vector<std::string> sent = InterfaceCommandLines(run.err);
    const std::vector<std::string> expected = {
        "26 for 4 ids, the first 1",   // the box over the view: stop
        "26 for 1 ids, the first 2",   // the second icon clicked
        "26 for 4 ids, the first 1",   // the box over the view again
        "26 for 2 ids, the first 1",   // the box over the first two icons
    };
    EXPECT_EQ(sent, expected) << run.err;
    for (const char* pszName : {"strip", "one", "two"}) {
        const kvtest::Picture shot = run.Screenshot(std::string(pszName) + ".png");
        ASSERT_EQ(shot.pixels.size(), 640u * 480u) << run.err;
        kvtest::ExpectReferencePicture(std::string(KV_INTERFACE_TEST_DIR) + "/ref", std::string("icons_") + pszName,
                                       shot);
    }
}
