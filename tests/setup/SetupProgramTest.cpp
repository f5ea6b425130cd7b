// The whole road from the front end's menus into a match, with the real program, headless,
// on the virtual clock (one 300 ms step a frame), in a game folder of the test's own that
// holds a career ("Player.dat") and a Skirmish profile "Quick" of one minute:
//   - the headline on each starter level: Single Player (the /SINGLE switch), Maneuvrs,
//     Skirmish, "Quick", France by its letter, weapon set 3, colour 4, the landscape by the
//     arrows, OK; the match shows the level, its time limit ends it, results, status 67;
//     /SINGLE then shows the game-for menu; the set-up the start command kept equals the
//     match runner's from the same choices byte for byte;
//   - Full Strategy with every page of the advanced options, the save screen and OK, after
//     which the settings file holds the profile;
//   - an insignia imported from a typed folder, with which the next run starts.
// The pictures of the screens are compared with references in tests/setup/ref; the three
// match pictures ("match_<level>") show the first frames of the match and depend on the
// simulation's starter data.
#include "match/Countries.h"
#include "SetupScreenTest.h"
#include "match/Countries.h"

#include "ProgramRunner.h"
#include "SetupProgramFolder.h"
#include "ReferencePicture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void ExpectScreen(const ProgramRun& run, const std::string& file, const std::string& name)
{
    const kvtest::Picture shot = run.Screenshot(file);
    ASSERT_EQ(shot.pixels.size(), 640u * 480u) << file << "\n" << run.err;
    kvtest::ExpectReferencePicture(fs::path(KV_SETUP_TEST_DIR) / "ref", name, shot);
}

// The pixels of a rectangle of a picture.
std::vector<uint32_t> Crop(const kvtest::Picture& p, int left, int top, int right, int bottom)
{
    std::vector<uint32_t> out;
    for (int y = top; y < bottom && y < p.height; ++y)
        for (int x = left; x < right && x < p.width; ++x) out.push_back(p.pixels[size_t(y) * size_t(p.width) + size_t(x)]);
    return out;
}

// Maneuvrs in the game-for menu (a career offers it), then the play style.
const char* const kToSkirmish = "5000 click 320 206\n10000 click 320 138\n";

// The headline: the second profile ("Quick"), OK; France by its letter twice (Finland, then
// France), weapon set 3, colour 4, OK; the landscape by as many right arrows as asked, OK;
// the first frames of the match; at its end Back on the save-replay dialog, then OK on the
// results and on the performance screen.
std::string HeadlineScript(int nArrows)
{
    std::string script = kToSkirmish;
    script += "15000 click 100 251\n"
              "16500 screenshot gametype.png\n"
              "17000 click 593 467\n"
              "22000 key F\n23000 key F\n"
              "24000 click 218 353\n"
              "25000 click 158 310\n"
              "25900 screenshot player.png\n"
              "26000 click 593 467\n";
    for (int i = 0; i < nArrows; ++i) script += std::to_string(30000 + 1000 * i) + " click 179 255\n";
    script += "32500 screenshot selection.png\n"
              "33000 click 593 467\n"
              "80000 screenshot match.png\n"
              "131000 click 359 355\n"
              "133500 click 593 466\n"
              "136000 screenshot results.png\n"
              "137000 click 593 466\n"
              "160000 close\n";
    return script;
}

// The runner's match file of the same choices: the profile "Quick" with its keys, the
// player's seat and one computer player.
const char* const kRunnerMatch = "[Match]\nLevel=lakeland\nProfile=Quick\n"
                                 "[Profile]\nPlayStyle=0\nStyle=0\nTime.Total=1\n"
                                 "[Seat0]\nKind=idle\nModels=3\nCountry=32\nCamo=04chas31.bmp\nCamoId=4\nInsignia=star.bmp\n"
                                 "[Seat1]\nKind=computer\nModels=1\nCountry=1\n";

class SetupProgram : public ::testing::Test {};

TEST_F(SetupProgram, TheHeadlineStartsAMatchOnEachStarterLevel)
{
    const struct {
        const char* pszLevel;
        int nArrows;
    } levels[] = {{"lakeland", 0}, {"pocket", 1}, {"strait", 2}};
    for (const auto& level : levels) {
        SCOPED_TRACE(level.pszLevel);
        CSetupGameFolder folder;
        ASSERT_FALSE(folder.Root().empty());
        const ProgramRun run = RunProgram(SetupRunOptions(folder, HeadlineScript(level.nArrows)));
        ASSERT_FALSE(run.timedOut) << run.err;
        EXPECT_EQ(run.status, 67) << run.err;
        EXPECT_EQ(FrontEndCommands(run.err), (std::vector<int>{19019, 19020, 19021, 19022, 19023, 19055, 19052, 19067}))
            << run.err;
        const std::string setup = FileText(run.configHome / "kolvane" / "startgame");
        ASSERT_EQ(setup.size(), 1684u) << "the start command keeps the set-up it starts";
        EXPECT_EQ(setup.substr(0, 6), std::string("Quick\0", 6));
        EXPECT_NE(setup.find(std::string(level.pszLevel) + '\0'), std::string::npos) << "the level chosen by the arrows";
        // The choice of the player set-up went into the settings file.
        const std::string ini = folder.Ini();
        for (const char* pszKey : {"Country=32", "WeaponSet=3", "Camo=04chas31.bmp", "Insignia=star.bmp"})
            EXPECT_NE(ini.find(pszKey), std::string::npos) << pszKey << "\n" << ini;
        ExpectScreen(run, "selection.png", std::string("selection_") + level.pszLevel);
        // Simulation-dependent: the first frames of the match.
        ExpectScreen(run, "match.png", std::string("match_") + level.pszLevel);
        if (std::string(level.pszLevel) != "lakeland") continue;

        ExpectScreen(run, "gametype.png", "game_type");
        ExpectScreen(run, "player.png", "player_setup");
        // The runner starts the same set-up from the same choices.
        const fs::path matchFile = folder.Root() / "quick.match";
        std::ofstream(matchFile) << kRunnerMatch;
        const ProgramRun runner = RunMatchRunner({"--keep", "--time=900", matchFile.string()});
        EXPECT_EQ(runner.status, 0) << runner.err;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(runner.err, m, std::regex("the run's game folder is kept: (\\S+)/game"))) << runner.err;
        const fs::path kept = m[1].str();
        const std::string runnerSetup = FileText(kept / "user" / "startgame");
        std::error_code ec;
        fs::remove_all(kept, ec);
        EXPECT_EQ(runnerSetup.size(), setup.size());
        EXPECT_TRUE(runnerSetup == setup) << "the set-up at 19055 equals the runner's byte for byte";

        // The status asks the launcher for the game-for menu again: /SINGLE shows it (Back
        // leads to the main menu, whose Escape ends the program).
        const ProgramRun again =
            RunProgram(SetupRunOptions(folder, "5000 screenshot gamefor.png\n5500 key VK_ESCAPE\n9000 key VK_ESCAPE\n12000 close\n"));
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(FrontEndCommands(again.err), (std::vector<int>{19019, 19001, 19000})) << again.err;
        ExpectScreen(again, "gamefor.png", "game_for");
    }
}

// Headless on the virtual clock only the frames before the script's events are drawn, unless
// KOLVANE_SCRIPTED_FRAMES=0 asks for every frame; either way the match's picture is the one drawn
// with every frame: on pocket the radio draws from the presentation generator before the first
// drawn frame after the start, and the selection marker's shimmer, made when a marker is first
// drawn, must still be made at the match's first frame, as when every frame is drawn.
TEST_F(SetupProgram, OnlyTheScriptedFramesDrawnTheMatchShowsWhatEveryFrameShows)
{
    CSetupGameFolder folder;
    ASSERT_FALSE(folder.Root().empty());
    for (const char* pszScripted : {"1", "0"}) {
        SCOPED_TRACE(std::string("KOLVANE_SCRIPTED_FRAMES=") + pszScripted);
        ProgramRunOptions options = SetupRunOptions(folder, HeadlineScript(1));
        options.env["KOLVANE_SCRIPTED_FRAMES"] = pszScripted;
        const ProgramRun run = RunProgram(options);
        ASSERT_FALSE(run.timedOut) << run.err;
        EXPECT_EQ(run.status, 67) << run.err;
        ExpectScreen(run, "match.png", "match_pocket");
    }
}

TEST_F(SetupProgram, FullStrategyWithEveryAdvancedPageSavesTheProfile)
{
    CSetupGameFolder folder;
    ASSERT_FALSE(folder.Root().empty());
    std::string script = "5000 click 320 206\n10000 click 320 206\n15000 click 55 467\n19000 screenshot adv_time.png\n";
    const char* const apszPages[] = {"resources", "units", "scoring", "options", "day"};
    for (int i = 0; i < 5; ++i) {
        const int t = 19500 + 1500 * i;
        script += std::to_string(t) + " click 38 " + std::to_string(128 + 48 * i) + "\n" + std::to_string(t + 1000) +
                  " screenshot adv_" + apszPages[i] + ".png\n";
    }
    // The save screen and its Back; OK stores the pages and saves the profile.
    script += "27000 click 287 466\n30000 screenshot save_profile.png\n30500 click 487 446\n34500 click 593 467\n";
    // The seventh page of each other game type, left with Back.
    const struct {
        int y;
        const char* pszName;
    } types[] = {{163, "flag"}, {131, "hunt"}, {195, "turn"}};
    int t = 38500;
    for (const auto& type : types) {
        script += std::to_string(t) + " click 184 " + std::to_string(type.y) + "\n" + std::to_string(t + 500) +
                  " click 55 467\n" + std::to_string(t + 4500) + " click 38 368\n" + std::to_string(t + 5500) +
                  " screenshot adv_" + type.pszName + ".png\n" + std::to_string(t + 6000) + " click 487 446\n";
        t += 10000;
    }
    script += std::to_string(t) + " close\n";
    const ProgramRun run = RunProgram(SetupRunOptions(folder, script));
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FrontEndCommands(run.err), (std::vector<int>{19019, 19020, 19021})) << run.err;
    // The profile "Standard" of Full Strategy's All Out War, with every key of the pages.
    const std::string ini = folder.Ini();
    const size_t at = ini.find("[1.0.Standard]");
    ASSERT_NE(at, std::string::npos) << ini;
    const std::string section = ini.substr(at, ini.find("\n[", at + 1) - at);
    for (const char* pszKey : {"Time.Total=-1", "Initial.Fuel=0", "Unit.Max=100", "Score.LMS=1", "Sun.dwDayLength=300",
                               "Speed=1.0"})
        EXPECT_NE(section.find(pszKey), std::string::npos) << pszKey << "\n" << section;
    for (const char* pszPage : {"time", "resources", "units", "scoring", "options", "day", "flag", "hunt", "turn"})
        ExpectScreen(run, std::string("adv_") + pszPage + ".png", std::string("advanced_") + pszPage);
    ExpectScreen(run, "save_profile.png", "save_profile");
}

TEST_F(SetupProgram, AnInsigniaImportedFromATypedFolderStartsTheNextRun)
{
    CSetupGameFolder folder;
    ASSERT_FALSE(folder.Root().empty());
    WriteTestBitmap(folder.Root() / "pics" / "eagle.bmp", 96, 96, 8);
    // The camouflage screen starts in a folder of its own (the data folder's name would
    // differ from run to run), which holds a pattern.
    WriteTestBitmap(folder.Root() / "camopics" / "sand.bmp", 256, 256, 8);
    std::ofstream(folder.Root() / "data" / "KOLVANE.INI", std::ios::app) << "\n[Importing]\nCamo=camopics\\\n";
    // Skirmish with its "Standard" profile; in the player set-up the camouflage import
    // screen with its pattern picked, and its Back, then the insignia import screen: the folder "pics" typed, Return,
    // the first picture, OK; OK in the player set-up writes the choice; the landscape
    // selection's Back leads to the player set-up again.
    const std::string script = std::string(kToSkirmish) +
                               "15000 click 593 467\n"
                               "20000 click 608 376\n"
                               "23500 click 100 139\n"
                               "24000 screenshot camo_import.png\n"
                               "24500 click 487 446\n"
                               "28000 click 608 185\n"
                               "32000 click 270 387\n"
                               "32500 key P\n32700 key I\n32900 key C\n33100 key S\n33300 key VK_RETURN\n"
                               "34000 click 100 139\n"
                               "35500 screenshot insignia_import.png\n"
                               "36000 click 593 467\n"
                               "40000 screenshot imported.png\n"
                               "40500 click 593 467\n"
                               "44000 click 487 446\n"
                               "48000 close\n";
    const ProgramRun run = RunProgram(SetupRunOptions(folder, script));
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FrontEndCommands(run.err), (std::vector<int>{19019, 19020, 19021, 19022, 19023, 19022})) << run.err;
    const std::string ini = folder.Ini();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(ini, m, std::regex("\\[Player\\][^\\[]*Insignia=([0-9A-F]{8}\\.bmp)"))) << ini;
    const std::string name = m[1].str();
    EXPECT_NE(ini.find("=" + name), std::string::npos) << "registered";
    EXPECT_TRUE(std::regex_search(ini, std::regex("\\[Importing\\][^\\[]*Insignia=pics\\\\\\r?\\n", std::regex::icase)))
        << "the typed folder is kept with its final backslash\n" << ini;
    EXPECT_EQ(fs::file_size(folder.Root() / "data" / "logos" / name), fs::file_size(folder.Root() / "pics" / "eagle.bmp"));
    ExpectScreen(run, "camo_import.png", "camo_import");
    ExpectScreen(run, "insignia_import.png", "insignia_import");

    // The next run's player set-up starts with the imported insignia.
    const ProgramRun next =
        RunProgram(SetupRunOptions(folder, std::string(kToSkirmish) + "15000 click 593 467\n20000 screenshot next.png\n20500 close\n"));
    EXPECT_EQ(next.status, 0) << next.err;
    const kvtest::Picture before = run.Screenshot("imported.png"), after = next.Screenshot("next.png");
    const std::vector<uint32_t> frame = Crop(after, 508, 50, 594, 136);
    EXPECT_EQ(frame, Crop(before, 508, 50, 594, 136)) << "the insignia frame shows the imported picture";
    size_t nGrey = 0;
    for (uint32_t p : frame)
        if (std::abs(int(p >> 16 & 0xFF) - int(p >> 8 & 0xFF)) <= 8 && std::abs(int(p & 0xFF) - int(p >> 8 & 0xFF)) <= 8 &&
            (p & 0xFF) > 8)
            ++nGrey;
    EXPECT_GT(nGrey, frame.size() / 2) << "the grey ramp of the imported picture";
}

} // namespace
