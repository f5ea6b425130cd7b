// The game program's start-up and front end, headless: the command-line switches, the
// exit codes the re-launcher reads, the disk check and walks through the real 3D menus
// with scripted clicks and keys. The probe program's stand-in menu serves where a test
// needs what no menu can give yet (restart codes, a small disk).
#include "ProgramRunner.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The centres of the six button places of the 3D button menus, in screen pixels.
constexpr int kPlaceX = 320;
constexpr int kPlaceY[7] = {0, 70, 138, 206, 274, 342, 410};

// The main menu is up at this time of the game's clock, after the intro movie and its own
// intro; a menu opened by a switch (no movie) is up well before it too.
constexpr int kMenuUpMs = 5000;
// A menu that follows a choice is up this much later (the outro of one, the intro of the next).
constexpr int kNextMenuMs = 3000;

std::string Click(int nMs, int nPlace)
{
    return std::to_string(nMs) + " click " + std::to_string(kPlaceX) + " " + std::to_string(kPlaceY[nPlace]) + "\n";
}

std::string Key(int nMs, const char* pszKey) { return std::to_string(nMs) + " key " + pszKey + "\n"; }

// Escape in each of the next nCount menus, then a close in case a screen stays open.
std::string Escapes(int nFromMs, int nCount)
{
    std::string script;
    for (int i = 0; i < nCount; ++i) script += Key(nFromMs + i * kNextMenuMs, "VK_ESCAPE");
    return script + std::to_string(nFromMs + nCount * kNextMenuMs) + " close\n";
}

// Compares a whole-screen picture the run wrote with its reference in tests/program/ref.
void ExpectScreenLikeReference(const ProgramRun& run, const std::string& file, const std::string& name)
{
    const kvtest::Picture shot = run.Screenshot(file);
    ASSERT_EQ(shot.pixels.size(), 640u * 480u) << run.err;
    kvtest::ExpectReferencePicture(std::string(KV_PROGRAM_TEST_DIR) + "/ref", name, shot, ScreenshotChecksum);
}

ProgramRunOptions GameOptions(const std::string& script)
{
    ProgramRunOptions options;
    options.env["KOLVANE_TRACE"] = "1";
    options.script = script;
    options.timeoutSeconds = 180;
    return options;
}

ProgramRunOptions ProbeOptions()
{
    ProgramRunOptions options;
    options.program = KV_PROBE_PROGRAM;
    options.env["KOLVANE_ROOT"] = GameFolder().string();
    options.env["KOLVANE_TRACE"] = "1";
    return options;
}

std::string FileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The loudest sample of a 16-bit stereo sound output of 22050 frames a second, over the
// clock's milliseconds [nFromMs, nToMs) (the output begins with the clock's start).
int LoudestSample(const std::string& wav, int nFromMs = 0, int nToMs = 1 << 30)
{
    const size_t from = 44 + size_t(nFromMs) * 22050 / 1000 * 4;
    const size_t to = std::min(wav.size(), 44 + size_t(nToMs) * 22050 / 1000 * 4);
    int n = 0;
    for (size_t i = from; i + 1 < to; i += 2) {
        int16_t v = int16_t(uint8_t(wav[i]) | uint8_t(wav[i + 1]) << 8);
        n = std::max(n, std::abs(int(v)));
    }
    return n;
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
        // Escape backs out of every menu the switch leads to, and out of the main menu.
        ProgramRunOptions options = GameOptions(Escapes(kMenuUpMs, 5));
        options.args = c.args;
        options.virtualStepMs = 20;  // coarser frames: the walk only needs the menus' timing
        ProgramRun run = RunProgram(options);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::vector<int> ids = FrontEndCommands(run.err);
        ASSERT_FALSE(ids.empty()) << run.err;
        EXPECT_EQ(ids.front(), c.nFirst) << (c.args.empty() ? "" : c.args[0]);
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
        // The game folder holds the build's automatic demo: the main menu offers "Replay".
        EXPECT_NE(run.out.find("menu: mb01.bmp|-|-|Multi Player|Options|Replay|Exit"), std::string::npos) << run.out;
    }
}

TEST(ProgramMainMenu, ExitAndEscapeBothQuitWithZero)
{
    for (const std::string& script : {Click(kMenuUpMs, 6), Key(kMenuUpMs, "VK_ESCAPE")}) {
        ProgramRun run = RunProgram(GameOptions(script));
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(FrontEndCommands(run.err), (std::vector<int>{19001, 19000})) << run.err;
    }
}

TEST(ProgramMainMenu, OptionsRoundTripThroughTheKeyConfiguration)
{
    // Options (place 4), then Key Config. (place 3): its screen, left with its Back button; the
    // options menu comes back; Back (place 5), then Exit (place 6) in the main menu.
    const int t = kMenuUpMs;
    ProgramRun run = RunProgram(GameOptions(Click(t, 4) + Click(t + kNextMenuMs, 3) +
                                            std::to_string(t + 2 * kNextMenuMs) + " click 487 446\n" +
                                            Click(t + 3 * kNextMenuMs, 5) + Click(t + 4 * kNextMenuMs, 6)));
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FrontEndCommands(run.err), (std::vector<int>{19001, 19016, 19016, 19001, 19000})) << run.err;
    EXPECT_EQ(run.err.find("The key configuration screen is not there yet"), std::string::npos) << run.err;
}

TEST(ProgramMainMenu, TheOptionsScreenOpensFromTheOptionsMenuAndComesBack)
{
    // Options (place 4), Audio Visual (place 2): the options screen, its Visual page; the
    // Audio page; its OK, then Back (place 5) and Exit (place 6). The run keeps a game folder
    // of its own: the screen writes its settings.
    const std::filesystem::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    const int t = kMenuUpMs, shown = t + 2 * kNextMenuMs;
    ProgramRunOptions options = GameOptions(
        Click(t, 4) + Click(t + kNextMenuMs, 2) + std::to_string(shown) + " screenshot options-visual.png\n" +
        std::to_string(shown + 500) + " click 60 200\n" + std::to_string(shown + 2000) + " screenshot options-audio.png\n" +
        std::to_string(shown + 2500) + " click 593 467\n" + Click(shown + 2500 + kNextMenuMs, 5) +
        Click(shown + 2500 + 2 * kNextMenuMs, 6));
    options.env["KOLVANE_ROOT"] = root.string();
    ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FrontEndCommands(run.err), (std::vector<int>{19001, 19016, 19016, 19001, 19000})) << run.err;
    EXPECT_EQ(run.err.find("The options screen is not there yet"), std::string::npos) << run.err;
    // Every control where it belongs, OK below the last check box, the sliders on their grooves.
    ExpectScreenLikeReference(run, "options-visual.png", "options_visual");
    ExpectScreenLikeReference(run, "options-audio.png", "options_audio");
    // The folders inside the game folder are kept relative to it, so the folder can move.
    const std::string cfg = FileText(root / "3ZUDE.CFG");
    EXPECT_NE(cfg.find("Models=.\\models\\\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("Textures=.\\textures\\\n"), std::string::npos) << cfg;
    std::filesystem::remove_all(root);
}

TEST(ProgramSettings, ABadSettingNeverKeepsTheGameFromStarting)
{
    // Each case spoils one settings file; the game still reaches the main menu and says why.
    namespace fs = std::filesystem;
    struct Case {
        const char* file;     // in the game folder
        const char* key;      // a key whose value is replaced, or null for a pipe in the file's place
        const char* value;
        const char* traced;
    } cases[] = {
        {"3ZUDE.CFG", "Device", "99", "3ZUDE.CFG [Config] Device=99 is out of range; 3 is used"},
        {"3ZUDE.CFG", "CurrentVoiceSet", "1", "3ZUDE.CFG [Config] CurrentVoiceSet=1 is out of range; 0 is used"},
        {"3ZUDE.CFG", nullptr, nullptr, "3ZUDE.CFG is not a regular file"},
        {"data/KOLVANE.INI", nullptr, nullptr, "KOLVANE.INI is not a regular file"},
    };
    for (const Case& c : cases) {
        const fs::path root = PrivateGameFolder();
        ASSERT_FALSE(root.empty());
        const fs::path file = root / c.file;
        if (c.key) {
            std::string text = FileText(file);
            const std::string key = std::string("\n") + c.key + "=";
            const size_t at = text.find(key);
            ASSERT_NE(at, std::string::npos) << c.key;
            const size_t end = text.find('\n', at + 1);
            text.replace(at, end - at, key + c.value);
            std::ofstream(file, std::ios::binary) << text;
        } else {
            fs::remove(file);
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0) << file;
        }
        ProgramRunOptions options = GameOptions(Key(kMenuUpMs, "VK_ESCAPE"));
        options.env["KOLVANE_ROOT"] = root.string();
        options.timeoutSeconds = 60;
        ProgramRun run = RunProgram(options);
        ASSERT_FALSE(run.timedOut) << c.file;
        EXPECT_EQ(run.status, 0) << c.file << "\n" << run.err;
        EXPECT_EQ(FrontEndCommands(run.err), (std::vector<int>{19001, 19000})) << c.file << "\n" << run.err;
        EXPECT_NE(run.err.find(c.traced), std::string::npos) << c.traced << "\n" << run.err;
        EXPECT_EQ(run.err.find("message box"), std::string::npos) << run.err;
        fs::remove_all(root);
    }
}

TEST(ProgramSettings, AClosingWhileTheSettingsBoxWaitsEndsTheProgram)
{
    // The options screen's OK cannot write the game's settings file (a folder stands in its
    // place, which no user can write over): the box that says so waits for its OK, and the
    // window is closed instead. The program ends, long before a late screenshot.
    namespace fs = std::filesystem;
    const fs::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    fs::remove(root / "data" / "KOLVANE.INI");
    fs::create_directory(root / "data" / "KOLVANE.INI");
    const int t = kMenuUpMs, shown = t + 2 * kNextMenuMs;
    ProgramRunOptions options = GameOptions(Click(t, 4) + Click(t + kNextMenuMs, 2) + std::to_string(shown) +
                                            " click 593 467\n" + std::to_string(shown + 2000) + " close\n" +
                                            "60000 screenshot late.bmp\n");
    options.env["KOLVANE_ROOT"] = root.string();
    options.timeoutSeconds = 120;
    ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.ReadFile("late.bmp").empty()) << run.err;
    // The box was up (its beep) when the close came.
    const size_t box = run.err.find("platform: beep 0x30");
    const size_t close = run.err.find("input script line 4 at");
    ASSERT_NE(box, std::string::npos) << run.err;
    ASSERT_NE(close, std::string::npos) << run.err;
    EXPECT_LT(box, close) << run.err;
    EXPECT_NE(run.err.find("Settings could not be saved"), std::string::npos) << run.err;
    fs::remove_all(root);
}

TEST(ProgramMainMenu, TheWorldLadderLeadsBackToTheGameForMenu)
{
    // The game-for menu's "World Ladder" (place 4), Escape on the world screen and in the
    // game-for menu it returns to, then Exit in the main menu.
    ProgramRunOptions options =
        GameOptions(Click(kMenuUpMs, 4) + Key(kMenuUpMs + kNextMenuMs, "VK_ESCAPE") +
                    Key(kMenuUpMs + 2 * kNextMenuMs, "VK_ESCAPE") + Click(kMenuUpMs + 3 * kNextMenuMs, 6));
    options.args = {"/SINGLE"};
    ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FrontEndCommands(run.err), (std::vector<int>{19019, 19024, 19019, 19001, 19000})) << run.err;
    EXPECT_EQ(run.err.find("is not there yet"), std::string::npos) << run.err;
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
    EXPECT_TRUE(FrontEndCommands(run.err).empty()) << run.err;

    options.env["KVPROBE_FREE_MB"] = "80";
    options.env["KVPROBE_RESULTS"] = "104";  // "Exit", after the build's demo's "Replay"
    run = RunProgram(options);
    EXPECT_EQ(FrontEndCommands(run.err), (std::vector<int>{19001, 19000})) << run.err;
}

TEST(ProgramTour, TheHeadlessTourOfPlayShEnds)
{
    ProgramRunOptions options;
    std::ifstream tour(std::string(KV_PROGRAM_TEST_DIR) + "/../../scripts/headless-tour.txt");
    std::stringstream text;
    text << tour.rdbuf();
    options.script = text.str();
    ASSERT_FALSE(options.script.empty());
    ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(run.ReadFile("main-menu.png").empty());
    EXPECT_FALSE(run.ReadFile("options-menu.png").empty());
}

TEST(ProgramTour, ClosingTheWindowWhileAMenuRunsEndsCleanly)
{
    // The menu's own loop ends first; the clean-up runs once it has let go of its models.
    for (const char* pszScript : {"2600 close\n", "3500 close\n", "5000 close\n"}) {
        ProgramRunOptions options;
        options.script = pszScript;
        ProgramRun run = RunProgram(options);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.signal, 0) << pszScript << run.err;
        EXPECT_EQ(run.status, 0) << pszScript << run.err;
    }
}

TEST(ProgramTour, AMenuOutroWithoutTheFocusWaitsForItAndAClosingStillEnds)
{
    // Options (place 4) in the main menu, and the program loses the focus as the main menu's
    // outro begins. The focus comes back: the outro goes on, the options menu comes and its
    // Back (place 5) and the main menu's Exit (place 6) end the run. Or the window is closed
    // while the focus is away: the run ends then, long before a late screenshot, and the choice
    // of the menu whose outro it ended is not carried out.
    const int t = kMenuUpMs;
    const std::string lost = Click(t, 4) + std::to_string(t + 10) + " deactivate\n";
    const struct {
        std::string script;
        std::vector<int> commands;
    } cases[] = {
        {lost + std::to_string(t + 2000) + " activate\n" + Click(t + 2000 + kNextMenuMs, 5) +
             Click(t + 2000 + 2 * kNextMenuMs, 6),
         {19001, 19016, 19001, 19000}},
        {lost + std::to_string(t + 1000) + " close\n30000 screenshot late.bmp\n60000 activate\n", {19001}},
    };
    for (const auto& c : cases) {
        ProgramRun run = RunProgram(GameOptions(c.script));
        ASSERT_FALSE(run.timedOut) << c.script;
        EXPECT_EQ(run.signal, 0) << c.script << run.err;
        EXPECT_EQ(run.status, 0) << c.script << run.err;
        EXPECT_EQ(FrontEndCommands(run.err), c.commands) << c.script << run.err;
        EXPECT_TRUE(run.ReadFile("late.bmp").empty()) << c.script;
    }
}

TEST(ProgramSound, AMenuSoundIsHeardInTheSoundOutput)
{
    // Leaving the main menu with Escape is silent; a click on Exit plays the button's click.
    auto run = [](bool bClick) {
        ProgramRunOptions options = GameOptions(bClick ? Click(kMenuUpMs, 6) : Key(kMenuUpMs, "VK_ESCAPE"));
        options.soundOut = "out.wav";
        ProgramRun result = RunProgram(options);
        EXPECT_EQ(result.status, 0) << result.err;
        return result.ReadFile("out.wav");
    };
    const std::string quiet = run(false);
    const std::string heard = run(true);
    ASSERT_GT(heard.size(), 44u);
    ASSERT_GT(quiet.size(), 44u);
    EXPECT_NE(heard, quiet);
    EXPECT_GT(LoudestSample(heard), LoudestSample(quiet));
}

TEST(ProgramSound, TheOptionsTestSoundIsHeardWhereTheCameraIs)
{
    // Options (place 4), Audio Visual (place 2), the audio page, then a click on the effects
    // slider: the test sound plays at the main camera, where the listener stands, so it is
    // heard at the full level of the slider. The music is muted, so the sound stands alone.
    const std::filesystem::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    {
        const std::filesystem::path ini = root / "data/KOLVANE.INI";
        std::string text = FileText(ini);
        const size_t at = text.find("MusicMute=0");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 11, "MusicMute=1");
        std::ofstream(ini, std::ios::trunc) << text;
    }
    const int t = kMenuUpMs;
    const int nSlider = t + 2 * kNextMenuMs + 1000;
    ProgramRunOptions options = GameOptions(
        Click(t, 4) + Click(t + kNextMenuMs, 2) + std::to_string(t + 2 * kNextMenuMs) + " click 55 197\n" +
        std::to_string(nSlider) + " click 400 173\n" + std::to_string(nSlider + 1500) + " click 593 467\n" +
        Click(nSlider + 1500 + kNextMenuMs, 5) + Click(nSlider + 1500 + 2 * kNextMenuMs, 6));
    options.env["KOLVANE_ROOT"] = root.string();
    options.soundOut = "out.wav";
    ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FrontEndCommands(run.err), (std::vector<int>{19001, 19016, 19016, 19001, 19000})) << run.err;
    EXPECT_NE(FileText(root / "data/KOLVANE.INI").find("SFXVol=90"), std::string::npos);
    const std::string wav = run.ReadFile("out.wav");
    EXPECT_LT(LoudestSample(wav, nSlider - 500, nSlider), 100) << "nothing plays before the slider moves";
    EXPECT_GT(LoudestSample(wav, nSlider, nSlider + 500), 10000);
    std::filesystem::remove_all(root);
}

TEST(ProgramCapture, F11WritesNumberedScreenshots)
{
    // A game folder of its own, so the pictures land there.
    namespace fs = std::filesystem;
    ProgramRunOptions options = GameOptions("");
    const fs::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    options.env["KOLVANE_ROOT"] = root.string();
    // A switch skips the intro movie: F11 twice in the game-for menu, then back out.
    options.args = {"/SINGLE"};
    options.script = Key(kMenuUpMs, "VK_F11") + Key(kMenuUpMs + 500, "VK_F11") + Escapes(kMenuUpMs + 1000, 2);
    ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(root / "data/screenshots/cap00001.bmp")) << run.out;
    EXPECT_TRUE(fs::exists(root / "data/screenshots/cap00002.bmp")) << run.out;
    EXPECT_FALSE(fs::exists(root / "data/screenshots/cap00003.bmp")) << run.out;
    EXPECT_EQ(fs::file_size(root / "data/screenshots/cap00001.bmp"), 54u + 640u * 480u * 3u);
    fs::remove_all(root);
}

TEST(ProgramMainMenu, TheMainMenuShowsTheStarterDataExactly)
{
    // The whole picture of the main menu once its intro has played, compared with the one
    // kept in tests/program/ref.
    // The intro movie runs on its own timing: the main menu is reached from the game-for menu
    // of a start without it, so that the picture is taken at the same moment of its loop.
    ProgramRunOptions options = GameOptions(Key(kMenuUpMs, "VK_ESCAPE") + "7000 move 320 150\n9000 screenshot main-menu.png\n" +
                                            Key(9500, "VK_ESCAPE"));
    options.args = {"/SINGLE"};
    ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    ExpectScreenLikeReference(run, "main-menu.png", "main_menu");
}

TEST(ProgramMainMenu, EightDrawingThreadsShowTheMenusOfOne)
{
    // The menus' intros, the main menu, the options menu and the options screen, drawn by
    // one thread and by eight (which hold draws back until a surface needs the pixels):
    // every picture the same.
    const int t = kMenuUpMs;
    std::string script = "3000 screenshot intro.png\n" + std::to_string(t - 500) + " screenshot main.png\n" +
                         Click(t, 4) + std::to_string(t + 1000) + " screenshot options-intro.png\n" +
                         std::to_string(t + kNextMenuMs - 500) + " screenshot options.png\n" + Click(t + kNextMenuMs, 2) +
                         std::to_string(t + 2 * kNextMenuMs) + " screenshot screen.png\n" +
                         std::to_string(t + 2 * kNextMenuMs + 500) + " close\n";
    const char* shots[] = {"intro.png", "main.png", "options-intro.png", "options.png", "screen.png"};
    ProgramRun runs[2];
    for (int i = 0; i < 2; ++i) {
        ProgramRunOptions options = GameOptions(script);
        options.env["KOLVANE_RENDER_THREADS"] = i == 0 ? "1" : "8";
        runs[i] = RunProgram(options);
        ASSERT_FALSE(runs[i].timedOut);
        EXPECT_EQ(runs[i].status, 0) << runs[i].err;
    }
    for (const char* shot : shots) {
        const kvtest::Picture one = runs[0].Screenshot(shot), eight = runs[1].Screenshot(shot);
        ASSERT_EQ(one.pixels.size(), 640u * 480u) << shot;
        EXPECT_TRUE(one.pixels == eight.pixels) << shot;
    }
}
