// The vehicle panel in the real program, headless: a match the runner saved once the player's
// truck has put up a vehicle factory is loaded from the game menu's "Load Game"; the panel's
// tab opens it, a click on the first vehicle's button orders one at the factory and a right
// click takes the order back; then the men panel is opened.
#include "ProgramRunner.h"
#include "ReferencePicture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
