// The match's mouse and keys in the real program, headless: a match the runner saved is
// loaded from the game menu's "Load Game", then a box is dragged over the player's units, the
// ground is clicked and keys are pressed; the trace shows what the interface sent.
#include "ProgramRunner.h"
#include "ReferencePicture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A short match on the starter level against the computer player, saved at slice 10.
const char* const kMatch = "[Match]\nLevel=pocket\n"
                           "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\nInitial.Credits=100000\n"
                           "[Seat0]\nKind=scripted\nCountry=3\nUnits=2 -200 -150  2 -150 -150\n"
                           "[Seat1]\nKind=computer\nCountry=5\n";
constexpr int kSaveSlice = 10;

std::string At(int nMs, const std::string& line) { return std::to_string(nMs) + " " + line + "\n"; }

} // namespace

TEST(PointerProgram, ABoxSelectsTheUnitsAndAGroundClickMovesThem)
{
    const fs::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    const ProgramRun saving = WriteRunnerSavedGame(root, "pointer", kMatch, kSaveSlice);
    ASSERT_EQ(saving.status, 0) << saving.err;

    ProgramRunOptions options;
    options.args = {"/SINGLE"};
    options.env["KOLVANE_ROOT"] = root.string();
    options.env["KOLVANE_TRACE"] = "1";
    options.timeoutSeconds = 240;
    // "Load Game", the saved game, "Load"; the match is up by 12 s. The pointer rests on the
    // truck in the middle, on the tank at the top (at the end, on the left edge). The stop key
    // after each step shows what is selected: a click on the truck in the middle; a Shift click on the
    // one above it adds it; a Shift click on the first takes it away again; a box over the
    // view; Ctrl+1 files the selection in group 1, the next-unit key moves on, 1 brings the
    // group back. Then ground clicks plain, with Ctrl, Shift and Alt; a right click looks
    // elsewhere; V gives the 3D view the whole screen.
    // Presses come 800 ms apart: a second press within the double-click time is a double click.
    const std::string ground = "450 250", truck = "250 285", other = "110 65";
    options.script = At(5000, "click 320 70") + At(8500, "click 320 158") + At(9000, "click 270 330") +
                     At(14000, "move " + truck) + At(14200, "screenshot hover.png") +
                     At(14300, "move 365 30") + At(14400, "screenshot hover-enemy.png") +
                     At(15000, "click " + truck) + At(15200, "key S") +
                     At(15700, "keydown VK_SHIFT") + At(15800, "click " + other) + At(15900, "keyup VK_SHIFT") +
                     At(16000, "key S") +
                     At(16500, "keydown VK_SHIFT") + At(16600, "click " + truck) + At(16700, "keyup VK_SHIFT") +
                     At(16800, "key S") +
                     At(17400, "lbuttondown 20 20") + At(17500, "move 200 200") + At(17600, "move 600 380") +
                     At(17700, "screenshot box.png") + At(17800, "lbuttonup 600 380") + At(17900, "key S") +
                     At(18000, "keydown VK_CONTROL") + At(18100, "key 1") + At(18200, "keyup VK_CONTROL") +
                     At(18300, "key N") + At(18400, "key S") + At(18500, "key 1") + At(18600, "key S") +
                     At(19000, "click " + ground) +
                     At(19700, "keydown VK_CONTROL") + At(19800, "click " + ground) + At(19900, "keyup VK_CONTROL") +
                     At(20500, "keydown VK_SHIFT") + At(20600, "click " + ground) + At(20700, "keyup VK_SHIFT") +
                     At(21300, "keydown VK_MENU") + At(21400, "click " + ground) + At(21500, "keyup VK_MENU") +
                     At(23000, "screenshot before-focus.png") +
                     At(23100, "rbuttondown 100 100") + At(23200, "rbuttonup 100 100") +
                     At(26000, "screenshot after-focus.png") +
                     At(26100, "move 0 200") + At(26200, "screenshot edge.png") +
                     At(26300, "move 320 200") + At(26400, "key V") + At(26600, "screenshot full.png") +
                     At(26800, "close");
    ProgramRun run = RunProgram(options);
    std::error_code ec;
    fs::remove_all(root, ec);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("BeginSavedGame(pointer-" + std::to_string(kSaveSlice)), std::string::npos) << run.err;
    // Each order the interface sent: its type, how many ids and the first (the lowest
    // selected id is the current unit). The player's units are 1 to 4; the truck is 4.
    const std::vector<std::string> expected = {
        "26 for 1 ids, the first 4",    // the truck clicked
        "26 for 2 ids, the first 1",    // Shift added unit 1
        "26 for 1 ids, the first 1",    // Shift on the truck took it away
        "26 for 4 ids, the first 1",    // the box caught all four
        "26 for 1 ids, the first 4",    // the next unit
        "26 for 4 ids, the first 1",    // group 1 again
        "15 for 4 ids, the first 1",    // the ground: move
        "24 for 4 ids, the first 1",    // Ctrl: go to or unload
        "80 for 4 ids, the first 1",    //   then mines
        "36 for 4 ids, the first 1",    // Shift: a waypoint
        "100 for 4 ids, the first 1",   // Alt: the group order
    };
    const std::vector<std::string> sent = InterfaceCommandLines(run.err);
    EXPECT_EQ(sent, expected) << run.err;
    // The pointer over the truck, over the tank at the top and on the left edge (their cursors:
    // what the current unit, a construction truck, says of each; the scroll), the box over the
    // units, the view after the right click looked at another place, and the full-screen view
    // of the V key.
    for (const char* pszName : {"hover", "hover-enemy", "edge", "box", "after-focus", "full"}) {
        const kvtest::Picture shot = run.Screenshot(std::string(pszName) + ".png");
        ASSERT_EQ(shot.pixels.size(), 640u * 480u) << run.err;
        kvtest::ExpectReferencePicture(std::string(KV_INPUT_TEST_DIR) + "/ref", std::string("pointer_") + pszName,
                                       shot);
    }
    const kvtest::Picture before = run.Screenshot("before-focus.png");
    const kvtest::Picture after = run.Screenshot("after-focus.png");
    EXPECT_NE(before.pixels, after.pixels);
}
