// The game program's start-up and front end, headless: the command-line switches, the
// exit codes the re-launcher reads, the disk check and walks through the menus (with the
// probe program's stand-in button menu while the 3D menus are not built).
#include "ProgramRunner.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

ProgramRunOptions ProbeOptions()
{
    ProgramRunOptions options;
    options.program = KV_PROBE_PROGRAM;
    options.env["KOLVANE_ROOT"] = GameFolder().string();
    options.env["KOLVANE_TRACE"] = "1";
    return options;
}

// The front-end commands in the order the run handled them.
std::vector<int> Commands(const std::string& trace)
{
    std::vector<int> ids;
    const std::string key = "Front-end command ";
    for (size_t at = trace.find(key); at != std::string::npos; at = trace.find(key, at + 1))
        ids.push_back(std::atoi(trace.c_str() + at + key.size()));
    return ids;
}

} // namespace

TEST(ProgramSwitches, EachSwitchGivesItsFirstCommand)
{
    struct Case {
        std::vector<std::string> args;
        int nFirst;
    } cases[] = {
        {{"/MULTI", "/SINGLE"}, 19019}, {{"/TOURN"}, 19025}, {{"/MULTI"}, 19017}, {{"/BOOTCAMP"}, 19030},
        {{"/LOBBY"}, 19060},            {{"/single"}, 19001}, {{"/MENU"}, 19001}, {{}, 19001},
    };
    for (const Case& c : cases) {
        ProgramRunOptions options;
        options.args = c.args;
        options.env["KOLVANE_TRACE"] = "1";
        ProgramRun run = RunProgram(options);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::vector<int> ids = Commands(run.err);
        ASSERT_FALSE(ids.empty()) << run.err;
        EXPECT_EQ(ids.front(), c.nFirst) << (c.args.empty() ? "" : c.args[0]);
        // The screens that are not there yet end the program instead of spinning.
        EXPECT_EQ(ids.back(), 19000) << run.err;
    }
}

TEST(ProgramExitCodes, RestartCodesLeaveAsTheirStatus)
{
    struct Case {
        const char* pszPost;
        int nStatus;
    } cases[] = {{"19067", 67}, {"19065", 65}, {"19069", 69}, {"19000", 0}};
    for (const Case& c : cases) {
        ProgramRunOptions options = ProbeOptions();
        options.env["KVPROBE_POST"] = c.pszPost;
        ProgramRun run = RunProgram(options);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.signal, 0) << run.err;
        EXPECT_EQ(run.status, c.nStatus) << c.pszPost << "\n" << run.err;
        EXPECT_NE(run.out.find("menu: mb01.bmp|Multi Player|Options|"), std::string::npos) << run.out;
    }
}

TEST(ProgramMainMenu, ExitAndBackBothQuitWithZero)
{
    for (const char* pszResult : {"103", "2"}) {
        ProgramRunOptions options = ProbeOptions();
        options.env["KVPROBE_RESULTS"] = pszResult;
        ProgramRun run = RunProgram(options);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Commands(run.err), (std::vector<int>{19001, 19000})) << run.err;
    }
}

TEST(ProgramMainMenu, OptionsRoundTripAndAMissingScreen)
{
    ProgramRunOptions options = ProbeOptions();
    // Options, then Credits (not built: the menu comes back), Back, then Exit.
    options.env["KVPROBE_RESULTS"] = "102,103,104,103";
    ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Commands(run.err), (std::vector<int>{19001, 19016, 19016, 19001, 19000})) << run.err;
    EXPECT_NE(run.out.find("menu: options2.bmp|-|Audio Visual|Key Config.|Credits|Back|-"), std::string::npos)
        << run.out;
}

TEST(ProgramMainMenu, ScreenNotBuiltYetLeadsBackToTheMainMenu)
{
    ProgramRunOptions options = ProbeOptions();
    options.args = {"/SINGLE"};
    // The game-for menu's "World Ladder" (not built yet), then Exit in the main menu.
    options.env["KVPROBE_RESULTS"] = "102,103";
    ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Commands(run.err), (std::vector<int>{19019, 19024, 19001, 19000})) << run.err;
    EXPECT_NE(run.err.find("The world ladder screen is not there yet: back to the main menu"), std::string::npos)
        << run.err;
}

TEST(ProgramDiskCheck, TooLittleSpaceStopsBeforeTheWindow)
{
    ProgramRunOptions options = ProbeOptions();
    options.env["KVPROBE_FREE_MB"] = "79";
    ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("Free disk space is: 79 Megabytes."), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Not enough disk space free"), std::string::npos) << run.err;
    EXPECT_TRUE(Commands(run.err).empty()) << run.err;

    options.env["KVPROBE_FREE_MB"] = "80";
    options.env["KVPROBE_RESULTS"] = "103";
    run = RunProgram(options);
    EXPECT_EQ(Commands(run.err), (std::vector<int>{19001, 19000})) << run.err;
}

TEST(ProgramTour, TheHeadlessTourOfPlayShEnds)
{
    ProgramRunOptions options;
    options.script = "3000 screenshot main-menu.png\n3500 close\n";
    ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST(ProgramSound, AMenuSoundIsHeardInTheSoundOutput)
{
    auto run = [](bool bSound) {
        ProgramRunOptions options = ProbeOptions();
        options.soundOut = "out.wav";
        options.env["KVPROBE_RESULTS"] = "103";
        if (bSound) options.env["KVPROBE_SOUND"] = "0";  // the interface click
        ProgramRun result = RunProgram(options);
        EXPECT_EQ(result.status, 0) << result.err;
        return result.ReadFile("out.wav");
    };
    const std::string quiet = run(false);
    const std::string heard = run(true);
    ASSERT_GT(heard.size(), 44u);
    ASSERT_GT(quiet.size(), 44u);
    auto loudest = [](const std::string& wav) {
        int n = 0;
        for (size_t i = 44; i + 1 < wav.size(); i += 2) {
            int16_t v = int16_t(uint8_t(wav[i]) | uint8_t(wav[i + 1]) << 8);
            n = std::max(n, std::abs(int(v)));
        }
        return n;
    };
    EXPECT_NE(heard, quiet);
    EXPECT_GT(loudest(heard), loudest(quiet));
}

TEST(ProgramCapture, F11WritesNumberedScreenshots)
{
    // A game folder of its own (links to the starter data), so the pictures land there.
    namespace fs = std::filesystem;
    ProgramRunOptions options = ProbeOptions();
    char tmpl[] = "/tmp/kvcaptureXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path root = tmpl;
    for (const auto& entry : fs::directory_iterator(GameFolder())) {
        if (entry.path().filename() == "data") continue;
        fs::create_symlink(entry.path(), root / entry.path().filename());
    }
    fs::create_directory(root / "data");
    for (const auto& entry : fs::directory_iterator(GameFolder() / "data"))
        if (entry.path().filename() != "screenshots")
            fs::create_symlink(entry.path(), root / "data" / entry.path().filename());
    options.env["KOLVANE_ROOT"] = root.string();
    // A switch skips the intro movie, which a key would end.
    options.args = {"/SINGLE"};
    options.env["KVPROBE_KEYS_MS"] = "1000";
    options.env["KVPROBE_RESULTS"] = "2,2,103";
    options.script = "200 key VK_F11\n400 key VK_F11\n";
    ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(root / "data/screenshots/cap00001.bmp")) << run.out;
    EXPECT_TRUE(fs::exists(root / "data/screenshots/cap00002.bmp")) << run.out;
    EXPECT_FALSE(fs::exists(root / "data/screenshots/cap00003.bmp")) << run.out;
    EXPECT_EQ(fs::file_size(root / "data/screenshots/cap00001.bmp"), 54u + 640u * 480u * 3u);
    fs::remove_all(root);
}
