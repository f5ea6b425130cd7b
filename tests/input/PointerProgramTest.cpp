// The match's mouse and keys in the real program, headless: a match the runner saved is
// loaded from the game menu's "Load Game", then a box is dragged over the player's units, the
// ground is clicked and keys are pressed; the trace shows what the interface sent.
#include "../support/CommandLog.h"
#include "../support/FileContents.h"
#include "ProgramRunner.h"
#include "ReferencePicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kMatch = kShortMatchAgainstTheComputer;
constexpr int kSaveSlice = kShortMatchSaveSlice;

} // namespace

TEST(PointerProgram, ABoxSelectsTheUnitsAndAGroundClickMovesThem)
{
    const fs::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    const ProgramRun saving = WriteRunnerSavedGame(root, "pointer", kMatch, kSaveSlice);
    ASSERT_EQ(saving.status, 0) << saving.err;

    ProgramRunOptions options = GameMenuRunOptions(root, 240);
    // "Load Game", the saved game, "Load"; the match is up by 12 s. The pointer rests on the
    // truck in the middle, on the tank at the top (at the end, on the left edge). The stop key
    // after each step shows what is selected: a click on the truck in the middle; a Shift click on the
    // one above it adds it; a Shift click on the first takes it away again; a box over the
    // view; Ctrl+1 files the selection in group 1, the next-unit key moves on, 1 brings the
    // group back. Then ground clicks plain, with Ctrl, Shift and Alt; a right click looks
    // elsewhere; V gives the 3D view the whole screen.
    // Presses come 800 ms apart: a second press within the double-click time is a double click.
    const std::string ground = "450 250", truck = "250 285", other = "110 65";
    options.script = ScriptLine(5000, "click 320 70") + ScriptLine(8500, "click 320 158") + ScriptLine(9000, "click 270 330") +
                     ScriptLine(14000, "move " + truck) + ScriptLine(14200, "screenshot hover.png") +
                     ScriptLine(14300, "move 365 30") + ScriptLine(14400, "screenshot hover-enemy.png") +
                     ScriptLine(15000, "click " + truck) + ScriptLine(15200, "key S") +
                     ScriptLine(15700, "keydown VK_SHIFT") + ScriptLine(15800, "click " + other) + ScriptLine(15900, "keyup VK_SHIFT") +
                     ScriptLine(16000, "key S") +
                     ScriptLine(16500, "keydown VK_SHIFT") + ScriptLine(16600, "click " + truck) + ScriptLine(16700, "keyup VK_SHIFT") +
                     ScriptLine(16800, "key S") +
                     ScriptLine(17400, "lbuttondown 20 20") + ScriptLine(17500, "move 200 200") + ScriptLine(17600, "move 600 380") +
                     ScriptLine(17700, "screenshot box.png") + ScriptLine(17800, "lbuttonup 600 380") + ScriptLine(17900, "key S") +
                     ScriptLine(18000, "keydown VK_CONTROL") + ScriptLine(18100, "key 1") + ScriptLine(18200, "keyup VK_CONTROL") +
                     ScriptLine(18300, "key N") + ScriptLine(18400, "key S") + ScriptLine(18500, "key 1") + ScriptLine(18600, "key S") +
                     ScriptLine(19000, "click " + ground) +
                     ScriptLine(19700, "keydown VK_CONTROL") + ScriptLine(19800, "click " + ground) + ScriptLine(19900, "keyup VK_CONTROL") +
                     ScriptLine(20500, "keydown VK_SHIFT") + ScriptLine(20600, "click " + ground) + ScriptLine(20700, "keyup VK_SHIFT") +
                     ScriptLine(21300, "keydown VK_MENU") + ScriptLine(21400, "click " + ground) + ScriptLine(21500, "keyup VK_MENU") +
                     ScriptLine(23000, "screenshot before-focus.png") +
                     ScriptLine(23100, "rbuttondown 100 100") + ScriptLine(23200, "rbuttonup 100 100") +
                     ScriptLine(26000, "screenshot after-focus.png") +
                     ScriptLine(26100, "move 0 200") + ScriptLine(26200, "screenshot edge.png") +
                     ScriptLine(26300, "move 320 200") + ScriptLine(26400, "key V") + ScriptLine(26600, "screenshot full.png") +
                     ScriptLine(26800, "close");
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

namespace {

// The corpus scenario "mouseorders" (tests/match/corpus): its match file without the script is
// the match the runner saves and the program restores (two light tanks and a medium tank of
// the player beside his truck; the computer player's truck raises an iron ore mine close by,
// which the tanks fire at); its script is what the program sent, its log the program's world.
const fs::path kCorpus = fs::path(KV_INPUT_TEST_DIR) / ".." / "match" / "corpus";
constexpr int kOrdersSaveSlice = 10;

// The clicks and keys of the scenario; with bCamera the camera's gestures follow the plain
// move, while the tanks drive to its point.
std::string OrdersScript(bool bCamera)
{
    const std::string tankA = "320 185", tankB = "370 140", mine = "90 200", truck = "230 30";
    const std::string ground = "450 300", farther = "520 260";
    auto held = [](int nMs, const char* pszKey, const std::string& what) {
        return ScriptLine(nMs - 100, std::string("keydown ") + pszKey) + ScriptLine(nMs, what) + ScriptLine(nMs + 100, std::string("keyup ") + pszKey);
    };
    // "Load Game", the saved game, "Load"; the camera comes to rest by 30 s.
    std::string s = ScriptLine(5000, "click 320 70") + ScriptLine(8500, "click 320 158") + ScriptLine(9000, "click 270 330") +
                    ScriptLine(15000, "move 320 200");
    // The truck is ordered to build: its placement tool opens; a click on the truck fixes the
    // place where it stands, a click below turns the building to face the view, and the truck
    // raises it there.
    s += ScriptLine(31000, "click " + truck) + ScriptLine(31600, "key C");
    s += ScriptLine(32000, "click " + truck) + ScriptLine(32200, "click 230 120");
    // A double click on a light tank selects it alone: stop. Space takes the player's light
    // tanks: stop. A Shift click on the other takes it away: stop; again adds it; Ctrl+1 files
    // the two in group 1.
    s += ScriptLine(32400, "click " + tankA) + ScriptLine(32600, "click " + tankA) + ScriptLine(33200, "key S");
    s += held(34000, "VK_SPACE", "click " + tankA) + ScriptLine(34600, "key S");
    s += held(35400, "VK_SHIFT", "click " + tankB) + ScriptLine(36000, "key S");
    s += held(36800, "VK_SHIFT", "click " + tankB) + held(37400, "VK_CONTROL", "key 1");
    // The enemy's mine under the pointer (the cursor the tanks give it), then attacked; ground
    // clicks with Shift (a waypoint), Alt (the group order), Ctrl (go to or unload, then mines);
    // kamikaze on and off; lights on; formation A.
    s += ScriptLine(37700, "move " + mine) + ScriptLine(38100, "screenshot hover-attack.png") + ScriptLine(38200, "click " + mine);
    s += held(39000, "VK_SHIFT", "click " + farther);
    s += held(39800, "VK_MENU", "click " + farther);
    s += held(40600, "VK_CONTROL", "click " + farther);
    s += ScriptLine(41200, "key K") + ScriptLine(41600, "key K") + ScriptLine(42200, "key L") + ScriptLine(42800, "key Q");
    // Group 1 again and a plain move, which the tanks drive to the end.
    s += ScriptLine(43600, "key 1") + ScriptLine(44400, "click " + ground) + ScriptLine(44600, "move 320 200");
    if (bCamera) {
        // Raise, zoom, a view stored (Ctrl+Alt+1); the rotate mode turned by the pointer; zoom
        // out; the view recalled (Alt+1); a right click far up the view swings the camera
        // there; the chase of the current unit, and the look at the tracked units.
        s += ScriptLine(45000, "keydown VK_NEXT") + ScriptLine(45500, "keyup VK_NEXT") + ScriptLine(45800, "keydown VK_HOME") +
             ScriptLine(46200, "keyup VK_HOME");
        s += ScriptLine(46500, "keydown VK_CONTROL") + ScriptLine(46550, "keydown VK_MENU") + ScriptLine(46600, "key 1") +
             ScriptLine(46650, "keyup VK_MENU") + ScriptLine(46700, "keyup VK_CONTROL");
        s += ScriptLine(47000, "keydown X") + ScriptLine(47100, "move 420 200") + ScriptLine(47500, "move 470 230") + ScriptLine(47800, "keyup X") +
             ScriptLine(47900, "move 320 200");
        s += ScriptLine(48200, "keydown VK_END") + ScriptLine(48700, "keyup VK_END");
        s += held(49100, "VK_MENU", "key 1") + ScriptLine(50100, "screenshot preset.png");
        s += ScriptLine(50300, "rbuttondown 320 20") + ScriptLine(50400, "rbuttonup 320 20") + ScriptLine(52000, "screenshot swing.png");
        s += ScriptLine(52500, "key P") + ScriptLine(53500, "key T") + ScriptLine(54000, "move 320 200");
    } else {
        // The same pictures: a screenshot costs the program's clock a step.
        s += ScriptLine(50100, "screenshot preset.png") + ScriptLine(52000, "screenshot swing.png");
    }
    // A key that orders after the gestures: kamikaze for the two again.
    s += ScriptLine(56000, "key K") + ScriptLine(60000, "close");
    return s;
}

CommandLogRun PlayOrders(bool bCamera)
{
    const std::string match = ReadFileText(kCorpus / "mouseorders.match");
    return PlaySavedMatchWithCommandLog("orders", match.substr(0, match.find("[Script]")), kOrdersSaveSlice,
                                        OrdersScript(bCamera), {}, 240);
}

} // namespace

TEST(PointerProgram, ClicksAndKeysMakeTheCorpusScenarioAndTheCameraChangesNoSlice)
{
    const CommandLogRun moved = PlayOrders(true);
    ASSERT_FALSE(moved.run.timedOut) << moved.run.err;
    ASSERT_EQ(moved.run.status, 0) << moved.run.err;
    EXPECT_NE(moved.run.err.find("BeginSavedGame(orders-" + std::to_string(kOrdersSaveSlice)), std::string::npos);
    const CommandLogRun still = PlayOrders(false);
    ASSERT_EQ(still.run.status, 0) << still.run.err;

    // What the program sent, command by command: the types in their order.
    const std::vector<int> types = CommandLogTypes(moved.commands);
    const std::vector<int> expected = {
        4,         // the truck is ordered to build
        89,        // its placement tool sends it to the place chosen
        26,        // the double click selected one tank: stop
        26,        // Space took both light tanks: stop
        26,        // Shift took one away: stop
        23,        // the enemy's mine attacked by both
        36,        // Shift: a waypoint
        100,       // Alt: the group order
        24, 80,    // Ctrl: go to or unload, then mines
        105, 105,  // kamikaze on and off
        97,        // lights on
        99,        // formation A
        15,        // a plain move
        105,       // kamikaze again, after the camera's gestures
    };
    EXPECT_EQ(types, expected) << moved.commands;

    // The camera's gestures change nothing: the same commands in the same slices (the key after
    // them too), and the same world after every slice.
    EXPECT_EQ(moved.commands, still.commands);
    const std::vector<std::string> movedSlices = SliceLogBlocks(moved.slices), stillSlices = SliceLogBlocks(still.slices);
    EXPECT_GT(movedSlices.size(), 150u) << "the runs played too few slices to compare";
    ASSERT_EQ(movedSlices.size(), stillSlices.size());
    for (size_t i = 0; i < movedSlices.size(); ++i)
        ASSERT_EQ(movedSlices[i], stillSlices[i]) << "the camera's gestures changed the world";

    // The corpus scenario is what the program sent, and its log holds the program's world.
    const std::string match = ReadFileText(kCorpus / "mouseorders.match");
    const size_t nScript = match.find("[Script]\n");
    ASSERT_NE(nScript, std::string::npos);
    EXPECT_EQ(match.substr(nScript + 9), moved.commands) << "write the corpus scenario anew from the program's commands";
    std::string why;
    ASSERT_TRUE(LogHoldsSlices(ReadFileText(kCorpus / "mouseorders.log"), moved.slices, &why)) << why;

    // The runner plays the scenario twice alike, and the tanks of the plain move arrive where
    // the click pointed (the point is the command's first three floats): both come from farther
    // away, stand still at the end, and their formation (formation A, command 99) places them
    // round the point.
    const std::string move = moved.commands.substr(moved.commands.rfind(" raw 15 ") + 8);
    const int nMoveSlice = std::stoi(moved.commands.substr(moved.commands.rfind('\n', moved.commands.rfind(" raw 15 ")) + 1));
    std::vector<uint8_t> body;
    std::istringstream hex(move.substr(0, move.find('\n')));
    for (std::string b; hex >> b;) body.push_back(uint8_t(std::stoul(b, nullptr, 16)));
    ASSERT_GE(body.size(), 16u);
    float point[3];
    std::memcpy(point, body.data(), sizeof point);
    const ProgramRun twice = RunMatchRunner({"--time=54000", "--twice", "--checksums", (kCorpus / "mouseorders.match").string()});
    ASSERT_EQ(twice.status, 0) << twice.err;
    // A tank's place after a slice of the runner's first run.
    auto place = [&twice](int nSlice, int nTank, float* pX, float* pZ) {
        const size_t nAt = twice.out.find("slice " + std::to_string(nSlice) + " ");
        const size_t nObject = twice.out.find("  object " + std::to_string(nTank) + " ", nAt);
        float y = 0.0f;
        return nAt != std::string::npos && nObject != std::string::npos &&
               std::sscanf(twice.out.c_str() + twice.out.find("position (", nObject), "position (%f, %f, %f)", pX, &y, pZ) == 3;
    };
    float middle[2] = {};
    for (int nTank : {3, 4}) {
        SCOPED_TRACE("tank " + std::to_string(nTank));
        float x0 = 0, z0 = 0, x1 = 0, z1 = 0, x = 0, z = 0;
        ASSERT_TRUE(place(nMoveSlice - 1, nTank, &x0, &z0) && place(178, nTank, &x1, &z1) && place(179, nTank, &x, &z));
        EXPECT_LT(std::hypot(x - point[0], z - point[2]), 0.8f * std::hypot(x0 - point[0], z0 - point[2]));
        EXPECT_LT(std::hypot(x - x1, z - z1), 0.5f) << "still driving";
        middle[0] += x / 2.0f;
        middle[1] += z / 2.0f;
    }
    EXPECT_LT(std::hypot(middle[0] - point[0], middle[1] - point[2]), 30.0f)
        << "the tanks stand round " << middle[0] << ", " << middle[1] << ", not " << point[0] << ", " << point[2];

    // The attack cursor over the enemy's mine, the stored view recalled, and the swing of the
    // right click far up the view.
    for (const char* pszName : {"hover-attack", "preset", "swing"}) {
        const kvtest::Picture shot = moved.run.Screenshot(std::string(pszName) + ".png");
        ASSERT_EQ(shot.pixels.size(), 640u * 480u) << moved.run.err;
        kvtest::ExpectReferencePicture(std::string(KV_INPUT_TEST_DIR) + "/ref", std::string("orders_") + pszName, shot);
    }
}

TEST(PointerProgram, ACommandLogThatCannotBeWrittenStopsTheProgramAtStart)
{
    struct Case {
        const char* pszLog;
        const char* pszWhy;
    };
    const Case cases[] = {
        {"/nonexistent-kolvane-folder/orders.txt", "cannot write the command log /nonexistent-kolvane-folder/orders.txt"},
        {"orders.log", "the command log orders.log and its slice log would be one file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszLog);
        ProgramRunOptions options;
        options.env["KOLVANE_COMMAND_LOG"] = c.pszLog;
        options.script = "1000 close\n";
        const ProgramRun run = RunProgram(options);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(std::string("kolvane: ") + c.pszWhy), std::string::npos) << run.err;
    }
}
