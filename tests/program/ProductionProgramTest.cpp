// The production panels in the real program, headless, in matches the runner saved and the game
// menu's "Load Game" restores: the vehicle panel orders a vehicle at the factory the player's
// truck put up and a right click takes the order back; the men panel hires a worker offer; and
// the corpus scenario "panelorders": a power station bought, placed and turned with the
// placement tool, a resource truck ordered (the vehicle panel's first kind: a construction
// truck, which a factory cannot make, is not offered) and born, a soldier bought, an offer
// hired, a waiting truck ordered to build and sent by its placement tool to where it raises a
// depot, the risen station turned with the rotation tool, all with the icons and markers shown
// and switched off.
#include "../support/CommandLog.h"
#include "../support/FileContents.h"
#include "ProgramRunner.h"
#include "ReferencePicture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The truck builds a vehicle factory (kind 3) at the start; the match is saved once it stands.
const char* const kProductionMatch = "[Match]\nLevel=pocket\n"
                                     "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\nInitial.Credits=100000\n"
                                     "[Seat0]\nKind=scripted\nCountry=3\nUnits=8 -250 -250\n"
                                     "[Seat1]\nKind=computer\nCountry=5\n"
                                     "[Script]\n1 0 build 3 -350 -250\n";
constexpr int kProductionSaveSlice = 60;

// The runner saves the match at the slice; the program loads it through "Load Game", the saved
// game and "Load" (the match is up by 12 s) and then plays the script.
ProgramRun PlaySavedMatch(const char* pszName, const char* pszMatch, int nSlice, const std::string& script)
{
    const fs::path root = PrivateGameFolder();
    EXPECT_FALSE(root.empty());
    const ProgramRun saving = WriteRunnerSavedGame(root, pszName, pszMatch, nSlice);
    EXPECT_EQ(saving.status, 0) << saving.err;
    ProgramRunOptions options = GameMenuRunOptions(root, 240);
    options.script = ScriptLine(5000, "click 320 70") + ScriptLine(8500, "click 320 158") + ScriptLine(9000, "click 270 330") + script;
    ProgramRun run = RunProgram(options);
    std::error_code ec;
    fs::remove_all(root, ec);
    return run;
}

} // namespace

TEST(ProductionProgram, TheVehiclePanelOrdersAVehicleAtTheFactory)
{
    // The TNK tab (the bar's eleventh) opens the vehicle panel above the bar; its first button
    // (right of the command panel) is ordered, then cancelled; the MAN tab opens the men panel.
    ProgramRun run = PlaySavedMatch("panel", kProductionMatch, kProductionSaveSlice,
                                    ScriptLine(14000, "click 378 462") + ScriptLine(15000, "screenshot open.png") +
                                        ScriptLine(15500, "click 190 419") + ScriptLine(17000, "screenshot ordered.png") +
                                        ScriptLine(17500, "rbuttondown 190 419") + ScriptLine(17600, "rbuttonup 190 419") +
                                        ScriptLine(18500, "screenshot cancelled.png") + ScriptLine(19000, "click 270 462") +
                                        ScriptLine(20000, "screenshot men.png") + ScriptLine(20500, "close"));
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("BeginSavedGame(panel-" + std::to_string(kProductionSaveSlice)), std::string::npos) << run.err;
    // The order went to the factory the truck put up.
    EXPECT_NE(run.err.find("The production panel orders unit record"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("at factory -1"), std::string::npos) << run.err;
    // The right click took the order back.
    EXPECT_NE(run.err.find("The production panel cancels an order of unit record"), std::string::npos) << run.err;
    for (const char* pszName : {"open", "ordered", "cancelled", "men"}) {
        const kvtest::Picture shot = run.Screenshot(std::string(pszName) + ".png");
        ASSERT_EQ(shot.pixels.size(), 640u * 480u) << run.err;
        kvtest::ExpectReferencePicture(std::string(KV_PROGRAM_TEST_DIR) + "/ref", std::string("panel_") + pszName, shot);
    }
}

namespace {

// The player's truck puts up the official entry door; by the save the offer list holds workers.
const char* const kDoorMatch = "[Match]\nLevel=pocket\n"
                               "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\nInitial.Credits=100000\n"
                               "[Seat0]\nKind=scripted\nCountry=3\n"
                               "[Seat1]\nKind=computer\nCountry=5\n"
                               "[Script]\n1 0 build 1 -250 -250\n";
constexpr int kDoorSaveSlice = 300;

} // namespace

TEST(ProductionProgram, TheMenPanelHiresAWorkerOffer)
{
    ProgramRun run = PlaySavedMatch("offer", kDoorMatch, kDoorSaveSlice,
                                    ScriptLine(14000, "click 270 462") + ScriptLine(15000, "screenshot men.png") +
                                        ScriptLine(15500, "click 334 419") + ScriptLine(17000, "screenshot hired.png") +
                                        ScriptLine(17500, "close"));
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    // The first offer's button, right of the three infantry kinds, hired its worker (command 71);
    // the hired offer's button is gone, the next one moved up.
    EXPECT_NE(run.err.find("The production panel hires offer"), std::string::npos) << run.err;
    for (const char* pszName : {"men", "hired"}) {
        const kvtest::Picture shot = run.Screenshot(std::string(pszName) + ".png");
        ASSERT_EQ(shot.pixels.size(), 640u * 480u) << run.err;
        kvtest::ExpectReferencePicture(std::string(KV_PROGRAM_TEST_DIR) + "/ref", std::string("offer_") + pszName, shot);
    }
}

namespace {

// The corpus scenario "panelorders" (tests/match/corpus): the runner plays its match file to
// the saved game's slice (its two build orders: the player's entry door and a vehicle
// factory), the program restores it and buys, orders and turns through the panels and the
// building tools; the scenario's later script lines are what the program sent, its log the
// program's world.
const fs::path kPanelCorpus = fs::path(KV_PROGRAM_TEST_DIR) / ".." / "match" / "corpus";
constexpr int kPanelOrdersSaveSlice = 120;

// The buttons and the places on the screen of the restored match.
const char* const kBuildingTab = "414 462";
const char* const kVehicleTab = "378 462";
const char* const kMenTab = "270 462";
const char* const kPowerStationButton = "334 419";   // the building panel's fourth
const char* const kResourceTruckButton = "190 419";  // the vehicle panel's first
const char* const kFirstSoldierButton = "190 419";
const char* const kFirstOfferButton = "334 419";     // right of the three infantry kinds
const char* const kStationPlace = "180 260";
const char* const kStationFacing = "280 265";
const char* const kRisenStation = "180 250";
const char* const kWaitingTruck = "142 185";         // the truck that carries a depot
const char* const kBuildButton = "104 404";          // the command panel's, beside the position button
const char* const kDepotPlace = "430 290";
const char* const kDepotFacing = "500 300";

std::string PanelOrdersScript()
{
    // "Load Game", the saved game, "Load": the match is up by 12 s.
    std::string s = ScriptLine(5000, "click 320 70") + ScriptLine(8500, "click 320 158") + ScriptLine(9000, "click 270 330");
    // The building panel buys a power station: the ghost follows the pointer from the door to
    // its place (cursor 22), a click fixes it, the pointer turns it (cursor 21), a click buys it.
    s += ScriptLine(14000, std::string("click ") + kBuildingTab) + ScriptLine(14500, std::string("click ") + kPowerStationButton);
    s += ScriptLine(15000, "move 200 250") + ScriptLine(15500, std::string("move ") + kStationPlace) +
         ScriptLine(16500, "screenshot placing.png") + ScriptLine(17000, std::string("click ") + kStationPlace);
    s += ScriptLine(17500, "move 260 270") + ScriptLine(18000, std::string("move ") + kStationFacing) +
         ScriptLine(18500, "screenshot turning.png") + ScriptLine(19000, std::string("click ") + kStationFacing);
    // A resource truck ordered at the factory; a soldier bought and a worker hired.
    s += ScriptLine(20000, std::string("click ") + kVehicleTab) + ScriptLine(20500, std::string("click ") + kResourceTruckButton) +
         ScriptLine(21500, "screenshot ordered.png");
    s += ScriptLine(22000, std::string("click ") + kMenTab) + ScriptLine(22500, std::string("click ") + kFirstSoldierButton) +
         ScriptLine(23500, std::string("click ") + kFirstOfferButton);
    // The waiting truck is selected and ordered to build: the placement tool opens for it, its
    // ghost follows the pointer onto ground the depot may stand on (cursor 20), a click fixes
    // the place, a second one the heading, and the truck drives there and raises the depot.
    s += ScriptLine(24500, std::string("click ") + kWaitingTruck) + ScriptLine(25500, std::string("click ") + kBuildButton);
    s += ScriptLine(26500, "move 400 280") + ScriptLine(27000, std::string("move ") + kDepotPlace) +
         ScriptLine(27500, "screenshot truck.png") + ScriptLine(28000, std::string("click ") + kDepotPlace);
    s += ScriptLine(28500, "move 480 295") + ScriptLine(29000, std::string("move ") + kDepotFacing) +
         ScriptLine(29500, std::string("click ") + kDepotFacing);
    // The truck was born and the station has risen; the station is selected and turned with the
    // rotation tool; the tool opened again is cancelled by a right click.
    s += ScriptLine(58000, std::string("click ") + kVehicleTab) + ScriptLine(59000, "screenshot born.png");
    s += ScriptLine(60500, std::string("click ") + kRisenStation) + ScriptLine(61500, "click 128 404") +
         ScriptLine(62000, "move 120 200") + ScriptLine(62500, "move 110 190") + ScriptLine(64000, "click 110 190") +
         ScriptLine(69000, "screenshot turned.png");
    s += ScriptLine(69500, "click 128 404") + ScriptLine(70000, "move 200 300") + ScriptLine(70500, "rbuttondown 200 300") +
         ScriptLine(70700, "rbuttonup 200 300") + ScriptLine(72500, "close");
    return s;
}

// The runner stops at the saved game's slice, before the program's commands.
CommandLogRun PlayPanelOrders(bool bOverlays)
{
    return PlaySavedMatchWithCommandLog("panels", ReadFileText(kPanelCorpus / "panelorders.match"), kPanelOrdersSaveSlice,
                                        PanelOrdersScript(), {{"KOLVANE_OVERLAYS", bOverlays ? "1" : "0"}}, 300);
}

// A little-endian field of a script line's body (the bytes after "raw TYPE"), 2 or 4 bytes
// wide, at the message's offset (the 12-byte header is not in the line); -1 when it is short.
int64_t CommandField(const std::string& line, size_t nOffset, size_t nWidth = 4)
{
    if (line.find(" raw ") == std::string::npos || nOffset < 12) return -1;
    const std::vector<uint8_t> body = CommandLogBody(line);
    if (body.size() < nOffset - 12 + nWidth) return -1;
    uint32_t n = 0;
    for (size_t i = 0; i < nWidth; ++i) n |= uint32_t(body[nOffset - 12 + i]) << (8 * i);
    return nWidth == 4 ? int64_t(int32_t(n)) : int64_t(n);
}

float CommandFloat(const std::string& line, size_t nOffset)
{
    const uint32_t n = uint32_t(CommandField(line, nOffset));
    float f = 0.0f;
    std::memcpy(&f, &n, sizeof f);
    return f;
}

} // namespace

TEST(ProductionProgram, PanelsAndToolsBuyOrderAndTurnAsTheCorpusScenarioRecordsThem)
{
    const CommandLogRun shown = PlayPanelOrders(true);
    ASSERT_FALSE(shown.run.timedOut) << shown.run.err;
    ASSERT_EQ(shown.run.status, 0) << shown.run.err;
    EXPECT_NE(shown.run.err.find("BeginSavedGame(panels-" + std::to_string(kPanelOrdersSaveSlice)), std::string::npos)
        << shown.run.err;

    // What the program sent, in its order: the station bought where the tool placed it, the
    // resource truck ordered at the factory (not as a waiting order), the soldier bought, the
    // offer hired, the waiting truck ordered to build (4) and sent to the place its tool chose
    // (89), the risen station turned, the second opening of the tool cancelled.
    const std::vector<int> expected = {121, 39, 81, 71, 4, 89, 88, 102};
    EXPECT_EQ(CommandLogTypes(shown.commands), expected) << shown.commands;
    EXPECT_NE(shown.run.err.find("The production panel orders unit record 26 for button"), std::string::npos);
    EXPECT_EQ(shown.run.err.find("at factory -1"), std::string::npos) << shown.run.err;
    // The build order names the one truck, and its tool sent that truck to its place.
    const std::string build = CommandLogLine(shown.commands, 4), place = CommandLogLine(shown.commands, 89);
    ASSERT_FALSE(build.empty() || place.empty()) << shown.commands;
    EXPECT_EQ(CommandField(build, 12, 2), 1) << build;
    EXPECT_EQ(CommandField(build, 14, 2), CommandField(place, 12, 2)) << build << "\n" << place;
    EXPECT_NE(shown.run.err.find("The building tool sends command 89 for object " + std::to_string(CommandField(place, 12, 2))),
              std::string::npos);
    // The purchase's tool showed only the invalid-place cursor; the truck's showed the valid one
    // over ground its depot may stand on (both are one picture).
    const size_t nOrdered = shown.run.err.find("The production panel orders unit record 26");
    const size_t nPlaced = shown.run.err.find("The building tool sends command 89");
    ASSERT_LT(nOrdered, nPlaced);
    EXPECT_LT(shown.run.err.find("The placement tool shows cursor 22"), nOrdered);
    EXPECT_EQ(shown.run.err.rfind("The placement tool shows cursor 20", nOrdered), std::string::npos);
    EXPECT_LT(shown.run.err.find("The placement tool shows cursor 20", nOrdered), nPlaced);
    const std::string rotate = CommandLogLine(shown.commands, 88), cancel = CommandLogLine(shown.commands, 102);
    ASSERT_FALSE(rotate.empty() || cancel.empty()) << shown.commands;
    EXPECT_EQ(CommandField(rotate, 12, 2), CommandField(cancel, 12, 2)) << "both tools were opened for the station";

    // The icons and markers switched off change nothing: the same commands in the same slices,
    // the same world after every slice.
    const CommandLogRun bare = PlayPanelOrders(false);
    ASSERT_EQ(bare.run.status, 0) << bare.run.err;
    EXPECT_EQ(bare.commands, shown.commands);
    const std::vector<std::string> shownSlices = SliceLogBlocks(shown.slices), bareSlices = SliceLogBlocks(bare.slices);
    EXPECT_GT(shownSlices.size(), 180u) << "the runs played too few slices to compare";
    ASSERT_EQ(shownSlices.size(), bareSlices.size());
    for (size_t i = 0; i < shownSlices.size(); ++i)
        ASSERT_EQ(shownSlices[i], bareSlices[i]) << "the overlays changed the world";

    // The corpus scenario's script after the saved game's slice is what the program sent, and
    // its log holds the program's world.
    ExpectScenarioHoldsTheProgramsRun(kPanelCorpus / "panelorders", shown);

    // The runner plays the scenario twice alike. At its end the station and the depot stand,
    // the resource truck was produced and has left the factory, and the player paid the prices
    // the panels showed and sent (the station, the soldier, the offer) and nothing else.
    const ProgramRun twice =
        RunMatchRunner({"--time=100000", "--twice", "--checksums", "--report", (kPanelCorpus / "panelorders.match").string()});
    ASSERT_EQ(twice.status, 0) << twice.err;
    const size_t nEnd = twice.out.rfind("\nend at ");
    ASSERT_NE(nEnd, std::string::npos) << twice.out;
    const std::string player = twice.out.substr(nEnd, twice.out.find("  player 1 ", nEnd) - nEnd);
    EXPECT_NE(player.find("Power station 1"), std::string::npos) << player;
    EXPECT_NE(player.find("Depot 1"), std::string::npos) << player;
    // The depot stands where the truck's tool placed it (the truck begins within 15 of its
    // place and the building rises where it stands), turned as the tool turned it.
    const size_t nLastSlice = twice.out.rfind("\nslice ", nEnd);
    const size_t nDepot = twice.out.find(" player 0 type 0x00060107 ", nLastSlice);
    ASSERT_LT(nDepot, nEnd) << "no depot in the last slice";
    float afDepot[4] = {};
    ASSERT_EQ(std::sscanf(twice.out.c_str() + twice.out.find("position (", nDepot), "position (%f, %f, %f) heading %f", &afDepot[0],
                          &afDepot[1], &afDepot[2], &afDepot[3]),
              4);
    EXPECT_LT(std::hypot(afDepot[0] - CommandFloat(place, 14), afDepot[2] - CommandFloat(place, 22)), 15.0f);
    EXPECT_NEAR(afDepot[3], CommandFloat(place, 30), 0.01f);
    EXPECT_NE(player.find("units produced 1,"), std::string::npos) << player;
    EXPECT_NE(player.find("factory orders: 0 in production, 0 waiting"), std::string::npos) << player;
    const int64_t nPaid = CommandField(CommandLogLine(shown.commands, 121), 12) + CommandField(CommandLogLine(shown.commands, 81), 12) +
                      CommandField(CommandLogLine(shown.commands, 71), 16);
    EXPECT_NE(player.find("credits " + std::to_string(100000 - nPaid) + "\n"), std::string::npos) << nPaid << player;

    // The ghost at its place with the invalid-place cursor of a purchase (22), turned with the
    // turning cursor (21); the order's progress; the truck's ghost on ground its depot may
    // stand on (cursor 20); the truck counted; the station turned beside the risen depot.
    for (const char* pszName : {"placing", "turning", "ordered", "truck", "born", "turned"}) {
        const kvtest::Picture shot = shown.run.Screenshot(std::string(pszName) + ".png");
        ASSERT_EQ(shot.pixels.size(), 640u * 480u) << shown.run.err;
        kvtest::ExpectReferencePicture(std::string(KV_PROGRAM_TEST_DIR) + "/ref", std::string("panelorders_") + pszName, shot);
    }
}
