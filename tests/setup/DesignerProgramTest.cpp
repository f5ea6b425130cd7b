// The unit designer in the real program, headless, as the corpus scenario "designer" records it:
// a match the runner saved once the player's vehicle factory and power station stand is loaded
// from the game menu's "Load Game"; the DSGN tab opens the designer on the land tab, the armour
// is dragged thinner, the first slot's button fits a weapon, the save tab's dialog takes the
// name "Raider" and saves it: the file holds the design, command 16 goes out and the kind
// joins, the vehicle panel shows the new kind's button, and the factory makes a Raider with
// the sheet's figures. Loaded twice it joins once more (a save does not make its name known),
// then not again; saved as a favourite, it joins the next match in its second slice.
#include "../support/CommandLog.h"
#include "../support/FileContents.h"
#include "../matchrun/ScenarioRun.h"
#include "ProgramRunner.h"
#include "SetupProgramFolder.h"
#include "ReferencePicture.h"
#include "ScratchFolder.h"

#include "setup/DesignMaths.h"
#include "setup/UnitDesign.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = fs::path(KV_SETUP_TEST_DIR) / ".." / "match" / "corpus";
constexpr int kSaveSlice = 60;
// The unit record of the design added nth (0: the first) after the level's kinds.
std::string AddedKind(int n) { return std::to_string(kLevelKinds + n); }

// The places on the screen of the restored match: the bar's DSGN and TNK tabs, in the designer
// (the right-hand panel from x 472) its air, sea, base, save and load tabs, the armour thickness bar's thumb at
// its first 10 mm, the first slot's button, the file dialogs' save (or load) button, the save dialog's
// favourite button and the first name of the dialog's list of designs, and the vehicle panel's
// right arrow and its last button.
const char* const kDesignTab = "234 462";
const char* const kVehicleTab = "378 462";
const char* const kAirTab = "514 18";
const char* const kSeaTab = "541 18";
const char* const kBaseTab = "568 18";
const char* const kSaveTab = "595 18";
const char* const kLoadTab = "622 18";
const char* const kThicknessThumb = "560 122";
const char* const kFirstSlot = "520 56";
const char* const kSaveButton = "620 41";
const char* const kFavouriteButton = "620 97";
const char* const kFirstDesign = "530 55";
const char* const kPanelRightArrow = "460 392";
const char* const kNewKindButton = "424 419";

// The keys of a name typed into the save dialog's name field, its first letter a capital.
std::string TypeName(int t, const std::string& strName)
{
    std::string s = ScriptLine(t, "keydown VK_SHIFT") + ScriptLine(t + 100, std::string("key ") + strName[0]) +
                    ScriptLine(t + 200, "keyup VK_SHIFT");
    for (size_t i = 1; i < strName.size(); ++i)
        s += ScriptLine(t + 200 + 100 * int(i), std::string("key ") + char(std::toupper(uint8_t(strName[i]))));
    return s;
}

std::string DesignerScript()
{
    // "Load Game", the saved game, "Load": the match is up by 12 s.
    std::string s = ScriptLine(5000, "click 320 70") + ScriptLine(8500, "click 320 158") + ScriptLine(9000, "click 270 330");
    s += ScriptLine(14000, std::string("click ") + kDesignTab) + ScriptLine(15000, "screenshot designer.png");
    // The armour thickness dragged down to 6 mm: a design light enough for the steel the new
    // factory holds.
    s += ScriptLine(15100, std::string("lbuttondown ") + kThicknessThumb) + ScriptLine(15200, "move 548 122") +
         ScriptLine(15300, "move 536 122") + ScriptLine(15400, "lbuttonup 536 122");
    s += ScriptLine(15500, std::string("click ") + kFirstSlot) + ScriptLine(16500, "screenshot weapon.png");
    // The save dialog's name field has the keys: "Raider".
    s += ScriptLine(17000, std::string("click ") + kSaveTab) + TypeName(17400, "Raider");
    s += ScriptLine(18500, "screenshot save.png") + ScriptLine(19000, std::string("click ") + kSaveButton) +
         ScriptLine(20000, "screenshot saved.png");
    s += ScriptLine(20500, std::string("click ") + kVehicleTab) + ScriptLine(21500, "screenshot panel.png");
    // The panel's right arrow scrolls to its end, where the new kind's button was added.
    for (int i = 0; i < 40; ++i) s += ScriptLine(21600 + 20 * i, std::string("click ") + kPanelRightArrow);
    s += ScriptLine(22500, "screenshot scrolled.png");
    s += ScriptLine(23000, std::string("click ") + kNewKindButton) + ScriptLine(24000, "screenshot ordered.png");
    // The designer, still open beside the panel: its load tab loads "Raider" twice.
    for (int t : {25500, 28000}) {
        s += ScriptLine(t, std::string("click ") + kLoadTab) + ScriptLine(t + 500, std::string("click ") + kFirstDesign);
        if (t == 25500) s += ScriptLine(t + 900, "screenshot load.png");
        s += ScriptLine(t + 1000, std::string("click ") + kSaveButton);
    }
    s += ScriptLine(29500, "screenshot loaded.png");
    // The loaded design saved as the favourite "Badger".
    s += ScriptLine(30000, std::string("click ") + kSaveTab) + TypeName(30400, "Badger");
    s += ScriptLine(31500, "screenshot favourite.png") + ScriptLine(32000, std::string("click ") + kFavouriteButton) +
         ScriptLine(33000, "screenshot favoured.png");
    // The other design tabs, each with its first chassis.
    s += ScriptLine(33500, std::string("click ") + kAirTab) + ScriptLine(34500, "screenshot air.png");
    s += ScriptLine(35000, std::string("click ") + kSeaTab) + ScriptLine(36000, "screenshot sea.png");
    s += ScriptLine(36500, std::string("click ") + kBaseTab) + ScriptLine(37500, "screenshot base.png");
    s += ScriptLine(38000, "close");
    return s;
}

int32_t I32(const std::string& bytes, size_t n)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= uint32_t(uint8_t(bytes[n + i])) << (8 * i);
    return int32_t(v);
}

// The units of player 0 a runner's first run (its --checksums output) saw born after its first
// slice with the type code and hit points given, out of any factory by its last slice.
std::vector<int> BornUnitsOfTheKind(const std::string& out, uint32_t dwType, int nHitPoints)
{
    std::vector<int> born;
    const ObjectSlices slices = ReadObjectSlices(out.substr(0, out.find("second run\n")));
    if (slices.empty()) return born;
    const auto& first = slices.begin()->second;
    for (const auto& [oi, o] : slices.rbegin()->second)
        if (o.nPlayer == 0 && o.dwType == dwType && o.nHitPoints == nHitPoints && o.nContainedBy == 65535 && !first.count(oi))
            born.push_back(oi);
    return born;
}

// The runner plays the match file twice alike, with the objects' figures of every slice; the
// human player's part of the report at its end (empty when the run gives none).
std::string PlayTwiceForThePlayersReport(const fs::path& match, ProgramRun* pRun)
{
    *pRun = RunMatchRunner({"--time=60000", "--twice", "--checksums", "--report", match.string()});
    const size_t nEnd = pRun->out.rfind("\nend at ");
    if (pRun->status != 0 || nEnd == std::string::npos) return {};
    return pRun->out.substr(nEnd, pRun->out.find("  player 1 ", nEnd) - nEnd);
}

// The slice after which the scenario's Raider stands born inside its factory.
constexpr int kRaiderInsideSlice = 175;

// The runner saves the scenario after the slice; the game restored from it is saved again at
// once to the same bytes and plays on as the scenario's log says.
void ExpectTheSavedDesignsPlayOn(int nSlice)
{
    const ScratchFolder folder("designer-saved");
    const std::string match = ReadFileText(kCorpus / "designer.match");
    const std::string saveAt = "--save-at=" + std::to_string(nSlice);
    for (const char* pszRun : {"whole", "restored"}) {
        fs::create_directories(folder / pszRun);
        std::ofstream(folder / pszRun / "designer.match") << match;
    }
    const std::string saved = (folder / "whole" / ("designer-" + std::to_string(nSlice) + ".sav")).string();
    const ProgramRun whole = RunMatchRunner({"--time=" + std::to_string(300 * (nSlice + 1)), saveAt,
                                             (folder / "whole" / "designer.match").string()});
    ASSERT_EQ(whole.status, 0) << whole.err;
    const ProgramRun restored =
        RunMatchRunner({"--time=60000", saveAt, "--load=" + saved, "--against=" + (kCorpus / "designer.log").string(),
                        (folder / "restored" / "designer.match").string()});
    EXPECT_EQ(restored.status, 0) << restored.err;
    const std::string again = ReadFileText(folder / "restored" / ("designer-" + std::to_string(nSlice) + ".sav"));
    EXPECT_FALSE(again.empty()) << restored.err;
    EXPECT_TRUE(again == ReadFileText(saved)) << "the restored game saves other bytes";
}

// The next match, in the program: from the game-for menu Maneuvrs, Full Strategy, its first
// profile, the player set-up as it stands and pocket (one right arrow); closed once the match
// has run some slices. The command log beside the folder's data holds what its slices ran.
ProgramRun PlayTheNextMatch(const CSetupGameFolder& folder)
{
    ProgramRunOptions options = SetupRunOptions(folder, "5000 click 320 206\n10000 click 320 206\n17000 click 593 467\n"
                                                        "26000 click 593 467\n30000 click 179 255\n33000 click 593 467\n"
                                                        "55000 close\n");
    options.env["KOLVANE_COMMAND_LOG"] = (folder.Root() / "next.txt").string();
    return RunProgram(options);
}

} // namespace

TEST(DesignerProgram, ADesignSavedInTheDesignerJoinsTheMatchIsBornAtTheFactoryAndJoinsTheNextAsAFavourite)
{
    const std::string match = ReadFileText(kCorpus / "designer.match");
    ASSERT_FALSE(match.empty());
    const CommandLogRun shown = PlaySavedMatchWithCommandLog("designer", match, kSaveSlice, DesignerScript(), {}, 300,
                                                             {"units/Raider.unt", "units/favs/Badger.unt"});
    ASSERT_FALSE(shown.run.timedOut) << shown.run.err;
    ASSERT_EQ(shown.run.status, 0) << shown.run.err;
    EXPECT_NE(shown.run.err.find("BeginSavedGame(designer-" + std::to_string(kSaveSlice)), std::string::npos) << shown.run.err;

    // What the program sent: the design (16), the order at the factory (39) of the kind it
    // added, the player's third unit record after the level's (after the two favourites the saved
    // match holds; its button replaced the favourite Raider's, at the panel's end); the first
    // load of "Raider" adds it once more (saving does not make a name known, loading does), the
    // second adds nothing; saving the favourite adds it too, as every save does.
    EXPECT_EQ(CommandLogTypes(shown.commands), (std::vector<int>{16, 39, 16, 16})) << shown.commands;
    EXPECT_NE(shown.run.err.find("The unit designer sends design \"Raider\" (command 16)"), std::string::npos);
    EXPECT_NE(shown.run.err.find("The unit designer sends design \"Badger\" (command 16)"), std::string::npos);
    EXPECT_NE(shown.run.err.find("The production panel orders unit record " + AddedKind(2) + " for button"), std::string::npos) << shown.run.err;
    EXPECT_NE(shown.run.err.find(" - Unit kind " + AddedKind(2) + " \"Raider\" takes its pictures: an icon, a production button"),
              std::string::npos);
    const std::vector<uint8_t> sheet = CommandLogBody(CommandLogLine(shown.commands, 16));
    ASSERT_EQ(sheet.size(), 204u) << shown.commands;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sheet.data()) + 140), "Raider");
    const std::string sheetBytes(sheet.begin(), sheet.end());

    // The file the dialog saved: the 464 bytes of the design, its name as key base and name, its
    // chassis and weapon count those of the sheet, its cost twice.
    const std::string unt = shown.dataFiles.at("units/Raider.unt");
    ASSERT_EQ(unt.size(), 464u);
    EXPECT_EQ(std::string(unt.c_str() + 136), "Raider");
    EXPECT_EQ(std::string(unt.c_str() + 200), "Raider");
    EXPECT_EQ(I32(unt, 48), I32(sheetBytes, 24)) << "chassis";
    EXPECT_EQ(I32(unt, 24), I32(sheetBytes, 40)) << "weapon count";
    EXPECT_EQ(I32(unt, 8), I32(sheetBytes, 44)) << "cost";
    EXPECT_EQ(I32(unt, 12), I32(sheetBytes, 44)) << "the cost's copy";
    // The favourite: the same design under its own name, in the favourites' folder.
    const std::string favourite = shown.dataFiles.at("units/favs/Badger.unt");
    ASSERT_EQ(favourite.size(), 464u);
    EXPECT_EQ(std::string(favourite.c_str() + 200), "Badger");
    EXPECT_EQ(favourite.substr(0, 136), unt.substr(0, 136)) << "the loaded design's parts and figures";

    // The corpus scenario's script after the saved game's slice is what the program sent, and
    // its log holds the program's world.
    ExpectScenarioHoldsTheProgramsRun(kCorpus / "designer", shown);

    // The runner plays the scenario twice alike: the design joined as the third kind after the level's in the slice the
    // program sent it in, and the factory (powered, its workers at work) makes a Raider with
    // the sheet's figures: a new unit of the player of the sheet's type code and hit points,
    // out of the factory by the end.
    ProgramRun twice;
    const std::string player = PlayTwiceForThePlayersReport(kCorpus / "designer.match", &twice);
    ASSERT_FALSE(player.empty()) << twice.err << twice.out;
    EXPECT_NE(player.find("Raider (kind " + AddedKind(2) + ") in slice 92, "), std::string::npos) << player;
    EXPECT_NE(player.find("units produced 1,"), std::string::npos) << player;
    EXPECT_NE(player.find("factory orders: 0 in production, 0 waiting"), std::string::npos) << player;
    EXPECT_EQ(BornUnitsOfTheKind(twice.out, uint32_t(I32(sheetBytes, 20)), I32(sheetBytes, 48)).size(), 1u)
        << "a Raider born with the sheet's type " << I32(sheetBytes, 20) << " and " << I32(sheetBytes, 48) << " hit points";

    // A game saved with the three designs in it and the Raider inside its factory comes back
    // to the same bytes and plays on as the scenario's log.
    ExpectTheSavedDesignsPlayOn(kRaiderInsideSlice);

    // The next match: a new one started from the menus, whose favourites are the build's two
    // and "Badger", the first by its name: it is sent in slice 2 and joins as the first kind
    // after the level's, with its icon and its production button.
    CSetupGameFolder folder;
    ASSERT_FALSE(folder.Root().empty());
    std::ofstream(folder.Root() / "data" / "units" / "favs" / "Badger.unt", std::ios::binary) << favourite;
    const ProgramRun next = PlayTheNextMatch(folder);
    ASSERT_FALSE(next.timedOut) << next.err;
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.err.find("\n2 - The favourite design \"Badger\" is sent (command 16)"), std::string::npos) << next.err;
    EXPECT_NE(next.err.find(" - Unit kind " + AddedKind(0) + " \"Badger\" takes its pictures: an icon, a production button"), std::string::npos);
    EXPECT_NE(next.err.find("\n3 - The favourite design \"Hawk\" is sent (command 16)"), std::string::npos);
    // A favourite is sent from inside its slice, before the slice runs its commands: the
    // command log writes it with that slice, as the sheet the handler was given.
    const std::string nextCommands = ReadFileText(folder.Root() / "next.txt");
    const std::string badger = CommandLogLine(nextCommands, 16);
    EXPECT_EQ(badger.rfind("2 0 raw 16 ", 0), 0u) << nextCommands;
    const std::vector<uint8_t> badgerSheet = CommandLogBody(badger);
    ASSERT_EQ(badgerSheet.size(), 204u) << nextCommands;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(badgerSheet.data()) + 140), "Badger");
    EXPECT_EQ(std::string(badgerSheet.begin(), badgerSheet.begin() + 136).substr(24, 20),
              std::string(sheetBytes.begin() + 24, sheetBytes.begin() + 44))
        << "the favourite's chassis, armour, fuel, kind and weapon count";
    EXPECT_NE(nextCommands.find("\n3 0 raw 16 "), std::string::npos) << "Hawk in the slice after: " << nextCommands;

    // The designer on its land tab, a weapon fitted, the save dialog with the name typed, the
    // designer after the save, the vehicle panel with the new kind's button, the order made;
    // the load dialog, the loaded design, the favourite's name typed and the design saved so;
    // the air, sea and base tabs.
    for (const char* pszName :
         {"designer", "weapon", "save", "saved", "panel", "scrolled", "ordered", "load", "loaded", "favourite", "favoured",
          "air", "sea", "base"}) {
        const kvtest::Picture shot = shown.run.Screenshot(std::string(pszName) + ".png");
        ASSERT_EQ(shot.pixels.size(), 640u * 480u) << shown.run.err;
        kvtest::ExpectReferencePicture(std::string(KV_SETUP_TEST_DIR) + "/ref", std::string("designer_") + pszName, shot);
    }
}

// A game saved with designs in it, loaded from the game menu's "Load Game": the designs come
// back after the level load drew the icons and made the panels, and each takes the pictures of
// its own model all the same: its icon and its button, which the vehicle panel offers at its end.
TEST(DesignerProgram, TheDesignsOfARestoredMatchTakeTheirIconsAndProductionButtons)
{
    const std::string match = ReadFileText(kCorpus / "designer.match");
    ASSERT_FALSE(match.empty());
    std::string script = ScriptLine(5000, "click 320 70") + ScriptLine(8500, "click 320 158") + ScriptLine(9000, "click 270 330");
    script += ScriptLine(14000, std::string("click ") + kVehicleTab);
    for (int i = 0; i < 40; ++i) script += ScriptLine(14100 + 20 * i, std::string("click ") + kPanelRightArrow);
    script += ScriptLine(15500, "screenshot restored.png") + ScriptLine(16000, "close");
    const CommandLogRun shown = PlaySavedMatchWithCommandLog("designer", match, kRaiderInsideSlice, script, {}, 300);
    ASSERT_FALSE(shown.run.timedOut) << shown.run.err;
    ASSERT_EQ(shown.run.status, 0) << shown.run.err;
    ASSERT_NE(shown.run.err.find("BeginSavedGame(designer-" + std::to_string(kRaiderInsideSlice)), std::string::npos)
        << shown.run.err;
    // The build's two favourites the runner's match added in its first slices, the Raider of the
    // designer, its second load and the favourite Badger.
    int nKind = kLevelKinds;
    for (const char* pszName : {"Hawk", "Raider", "Raider", "Raider", "Badger"}) {
        const std::string line = " - The restored match's unit kind " + std::to_string(nKind) + " \"" + pszName +
                                 "\" takes its pictures: an icon, a button picture";
        EXPECT_NE(shown.run.err.find(line), std::string::npos) << line << "\n" << shown.run.err;
        ++nKind;
    }
    const kvtest::Picture shot = shown.run.Screenshot("restored.png");
    ASSERT_EQ(shot.pixels.size(), 640u * 480u) << shown.run.err;
    kvtest::ExpectReferencePicture(std::string(KV_SETUP_TEST_DIR) + "/ref", "designer_restored", shot);
}

namespace {

// The corpus scenario "favourite": a Full Strategy match on pocket started from the game-for
// menu (Maneuvrs, Full Strategy, its first profile, the player set-up as it stands, pocket);
// once it is up, the build button of the player's construction truck opens the placement tool,
// a click fixes the official entry door's place, a second its heading, and the truck drives
// there and raises it. The build's favourite designs join in slices 2 and 3.
const char* const kFavouriteMatchScript = "5000 click 320 206\n10000 click 320 206\n17000 click 593 467\n"
                                          "26000 click 593 467\n30000 click 179 255\n33000 click 593 467\n"
                                          "50000 click 104 404\n50500 move 300 280\n51000 move 320 290\n"
                                          "51500 click 320 290\n52000 move 380 300\n52500 move 400 300\n"
                                          "53000 click 400 300\n81000 close\n";

// The seed the program's match was seeded with, from its trace; 0 when it says none.
int ProgramSeed(const std::string& trace)
{
    const std::string key = "Rand is seeded with ";
    const size_t n = trace.find(key);
    return n == std::string::npos ? 0 : std::atoi(trace.c_str() + n + key.size());
}

} // namespace

// A match started from the menus, with favourites: the program's command log writes its set-up
// (".setup") and who is who (".players") beside the commands; the corpus scenario "favourite"
// is that set-up file and the commands, which the runner plays again as the program's world,
// twice alike, the favourites joining once, from the script (the runner sends none of its own).
TEST(DesignerProgram, AMatchStartedFromTheMenusWithFavouritesPlaysAgainFromItsSetUpFile)
{
    CSetupGameFolder folder;
    ASSERT_FALSE(folder.Root().empty());
    ProgramRunOptions options = SetupRunOptions(folder, kFavouriteMatchScript);
    options.env["KOLVANE_COMMAND_LOG"] = (folder.Root() / "favourite.txt").string();
    CommandLogRun shown;
    shown.run = RunProgram(options);
    ASSERT_FALSE(shown.run.timedOut) << shown.run.err;
    ASSERT_EQ(shown.run.status, 0) << shown.run.err;
    shown.commands = ReadFileText(folder.Root() / "favourite.txt");
    shown.slices = ReadFileText(folder.Root() / "favourite.log");
    EXPECT_NE(shown.run.err.find("\n2 - The favourite design \"Hawk\" is sent (command 16)"), std::string::npos) << shown.run.err;
    EXPECT_NE(shown.run.err.find("\n3 - The favourite design \"Raider\" is sent (command 16)"), std::string::npos);
    EXPECT_NE(shown.run.err.find(" - Unit kind " + AddedKind(0) + " \"Hawk\" takes its pictures: an icon, a production button"), std::string::npos);
    EXPECT_NE(shown.run.err.find(" - Unit kind " + AddedKind(1) + " \"Raider\" takes its pictures: an icon, a production button"), std::string::npos);
    // The favourites as the slices ran them, the truck's build order (4) and its placement (89).
    const std::vector<int> types = CommandLogTypes(shown.commands);
    std::vector<int> orders;
    for (int n : types)
        if (n != 68) orders.push_back(n);   // the camera's record, sent every slice
    EXPECT_EQ(orders, (std::vector<int>{16, 16, 4, 89})) << shown.commands;
    EXPECT_EQ(CommandLogLine(shown.commands, 16).rfind("2 0 raw 16 ", 0), 0u) << shown.commands;
    EXPECT_EQ(ReadFileText(folder.Root() / "favourite.players"), "local 0 9999\nids 0 0 0 0 0 0 0 0\n");

    // The corpus scenario is the program's set-up file, its seed and what it sent, and its log
    // holds the program's world.
    const std::string setup = ReadFileText(folder.Root() / "favourite.setup");
    ASSERT_EQ(setup.size(), 1684u);
    EXPECT_TRUE(setup == ReadFileText(kCorpus / "favourite.setup")) << "copy the program's set-up file into the corpus";
    const std::string match = ReadFileText(kCorpus / "favourite.match");
    const int nSeed = ProgramSeed(shown.run.err);
    ASSERT_GT(nSeed, 0) << shown.run.err;
    EXPECT_NE(match.find("\nSetup=favourite.setup\nSeed=" + std::to_string(nSeed) + "\n"), std::string::npos)
        << "the program's seed is " << nSeed;
    ExpectScenarioHoldsTheProgramsRun(kCorpus / "favourite", shown);

    // The runner plays it twice alike; the player's kinds gain the two favourites once, in the
    // slices the program sent them, and the door stands.
    const ProgramRun twice = RunMatchRunner({"--time=33000", "--twice", "--report", (kCorpus / "favourite.match").string()});
    ASSERT_EQ(twice.status, 0) << twice.err;
    const size_t nEnd = twice.out.rfind("\nend at ");
    ASSERT_NE(nEnd, std::string::npos) << twice.out;
    const std::string player = twice.out.substr(nEnd, twice.out.find("  player 1 ", nEnd) - nEnd);
    EXPECT_NE(player.find("designs added: 2 (Hawk (kind " + AddedKind(0) + ") in slice 2, Raider (kind " + AddedKind(1) + ") in slice 3)"), std::string::npos)
        << player;
    EXPECT_NE(player.find("buildings: 1 (official_tunnel_0 1),"), std::string::npos) << player;
}

namespace {

// The chassis page's scroll bar arrows under the preview, and on a weapon page the shell list's
// drop button and the rounds bar.
const char* const kChassisRightArrow = "622 315";
const char* const kShellsDropButton = "603 81";
const char* const kThirdShell = "550 122";
const char* const kRoundsThumb = "557 94";

std::string ChassisShellsAndRoundsScript()
{
    std::string s = ScriptLine(5000, "click 320 70") + ScriptLine(8500, "click 320 158") + ScriptLine(9000, "click 270 330");
    s += ScriptLine(14000, std::string("click ") + kDesignTab);
    s += ScriptLine(15100, std::string("click ") + kChassisRightArrow) + ScriptLine(15400, std::string("click ") + kChassisRightArrow);
    // The armour dragged to its thinnest: a design light enough for the steel the factory holds.
    s += ScriptLine(15600, std::string("lbuttondown ") + kThicknessThumb) + ScriptLine(15700, "move 530 122") +
         ScriptLine(15800, "move 500 122") + ScriptLine(15900, "lbuttonup 500 122");
    s += ScriptLine(16000, "screenshot rows_chassis.png");
    s += ScriptLine(16500, std::string("click ") + kFirstSlot);
    s += ScriptLine(17600, std::string("click ") + kSaveTab) + TypeName(18000, "Plain");
    s += ScriptLine(19000, std::string("click ") + kSaveButton);
    s += ScriptLine(20500, std::string("click ") + kFirstSlot);
    s += ScriptLine(21000, std::string("click ") + kShellsDropButton) + ScriptLine(21700, "screenshot rows_drop.png");
    s += ScriptLine(21800, std::string("click ") + kThirdShell) + ScriptLine(22500, "screenshot rows_shell.png");
    s += ScriptLine(22600, std::string("lbuttondown ") + kRoundsThumb) + ScriptLine(22700, "move 545 94") +
         ScriptLine(22800, "move 530 94") + ScriptLine(22900, "lbuttonup 530 94") + ScriptLine(23500, "screenshot rows_rounds.png");
    s += ScriptLine(24000, std::string("click ") + kSaveTab) + TypeName(24400, "Raider");
    s += ScriptLine(25500, std::string("click ") + kSaveButton);
    // The vehicle panel's last button orders the Raider at the factory.
    s += ScriptLine(26000, std::string("click ") + kVehicleTab);
    for (int i = 0; i < 40; ++i) s += ScriptLine(26500 + 20 * i, std::string("click ") + kPanelRightArrow);
    s += ScriptLine(27500, "screenshot rows_panel.png") + ScriptLine(28000, std::string("click ") + kNewKindButton);
    s += ScriptLine(29000, "close");
    return s;
}

} // namespace

// The designer's other rows, as a player reaches them: the chassis bar's right arrow steps
// twice to the land tab's third chassis, its armour is dragged to 1 mm, the first slot's weapon
// is fitted and the design saved as it comes ("Plain"); then the slot's page again, the shell
// list's third shell, the rounds bar dragged down, and saved as "Raider", which the vehicle
// panel's last button orders. Both files hold the chosen chassis; the Raider's slot the third
// shell of the weapon's run and the rounds the bar shows, its sheet (the command the save
// sent) the same, and the factory makes a Raider of the sheet's figures.
TEST(DesignerProgram, AChassisScrolledToAndTheShellsAndRoundsSetAreWhatTheSavedDesignHolds)
{
    const std::string match = ReadFileText(kCorpus / "designer.match");
    ASSERT_FALSE(match.empty());
    const CommandLogRun shown = PlaySavedMatchWithCommandLog("designer", match, kSaveSlice, ChassisShellsAndRoundsScript(),
                                                             {}, 300, {"units/Plain.unt", "units/Raider.unt"});
    ASSERT_FALSE(shown.run.timedOut) << shown.run.err;
    ASSERT_EQ(shown.run.status, 0) << shown.run.err;
    EXPECT_EQ(CommandLogTypes(shown.commands), (std::vector<int>{16, 16, 39})) << shown.commands;
    EXPECT_NE(shown.run.err.find("The production panel orders unit record " + AddedKind(3) + " for button"), std::string::npos) << shown.run.err;

    const std::string plainBytes = shown.dataFiles.at("units/Plain.unt"), raiderBytes = shown.dataFiles.at("units/Raider.unt");
    ASSERT_EQ(plainBytes.size(), kUnitDesignBytes);
    ASSERT_EQ(raiderBytes.size(), kUnitDesignBytes);
    UnitDesign plain, raider;
    ReadUnitDesign(reinterpret_cast<const uint8_t*>(plainBytes.data()), &plain);
    ReadUnitDesign(reinterpret_cast<const uint8_t*>(raiderBytes.data()), &raider);
    EXPECT_EQ(UnitDesignFault(plain), nullptr);
    EXPECT_EQ(UnitDesignFault(raider), nullptr);
    const int nThirdChassis = GetDesignTabRule(kDesignLand).nFirstChassis + 2;
    EXPECT_EQ(plain.nChassis, nThirdChassis);
    EXPECT_EQ(raider.nChassis, nThirdChassis);
    EXPECT_EQ(plain.nThickness, 1);
    EXPECT_EQ(raider.nThickness, 1);
    ASSERT_GE(plain.nWeaponCount, 1);
    ASSERT_EQ(raider.nWeaponCount, plain.nWeaponCount);
    EXPECT_EQ(raider.aWeapons[0].nWeapon, plain.aWeapons[0].nWeapon) << "the same weapon in the first slot";
    EXPECT_EQ(raider.aShells[0].nShell, plain.aShells[0].nShell + 2) << "the third shell of the weapon's run";
    // The rounds as the pictures show them: the weapon's 16 as it came, 7 where the bar was let go.
    EXPECT_EQ(plain.aShells[0].nRounds, 16);
    EXPECT_EQ(raider.aShells[0].nRounds, 7);
    EXPECT_LT(raider.nAmmoValue, plain.nAmmoValue);

    // What the save sent is the design the file holds.
    DesignSheet sheet;
    const std::string plainLine = CommandLogLine(shown.commands, 16);
    const std::vector<uint8_t> body =
        CommandLogBody(CommandLogLine(shown.commands.substr(shown.commands.find(plainLine) + plainLine.size()), 16));
    ASSERT_EQ(body.size(), kDesignSheetBytes) << shown.commands;
    ReadDesignSheet(body.data(), &sheet);
    EXPECT_STREQ(sheet.szName, "Raider");
    EXPECT_EQ(sheet.nChassis, raider.nChassis);
    EXPECT_EQ(sheet.aShells[0].nShell, raider.aShells[0].nShell);
    EXPECT_EQ(sheet.aShells[0].nRounds, raider.aShells[0].nRounds);
    EXPECT_EQ(sheet.nAmmoValue, raider.nAmmoValue);

    // The runner plays the saved match's base and what the program sent, twice alike: the factory
    // makes the Raider (the fourth kind after the level's, after the two favourites and "Plain"), born with
    // the sheet's type code and hit points.
    std::string base, sent;
    SplitCorpusScript(match, kSaveSlice, &base, &sent);
    const ScratchFolder folder("designer-rows");
    std::ofstream(folder / "rows.match") << base << shown.commands;
    ProgramRun twice;
    const std::string player = PlayTwiceForThePlayersReport(folder / "rows.match", &twice);
    ASSERT_FALSE(player.empty()) << twice.err << twice.out;
    EXPECT_NE(player.find("Raider (kind " + AddedKind(3) + ") in slice "), std::string::npos) << player;
    EXPECT_NE(player.find("units produced 1,"), std::string::npos) << player;
    EXPECT_EQ(BornUnitsOfTheKind(twice.out, uint32_t(sheet.nTypeCode), sheet.nHitPoints).size(), 1u)
        << "a Raider born with the sheet's type " << sheet.nTypeCode << " and " << sheet.nHitPoints << " hit points";

    // The third chassis, the shell list open, the shell chosen, the rounds set and the vehicle
    // panel's end with the new kinds' buttons.
    for (const char* pszName : {"chassis", "drop", "shell", "rounds", "panel"}) {
        const kvtest::Picture shot = shown.run.Screenshot(std::string("rows_") + pszName + ".png");
        ASSERT_EQ(shot.pixels.size(), 640u * 480u) << shown.run.err;
        kvtest::ExpectReferencePicture(std::string(KV_SETUP_TEST_DIR) + "/ref", std::string("designer_rows_") + pszName, shot);
    }
}
