// A start that fails on a missing or damaged library says why in a message box that
// reads even without the text table, and leaves the process with status 1, never the 0
// of a quit; so does a window asked for where there is no display. A setting alone never
// keeps the game from starting.
#include "ProgramRunner.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// A game folder of the test's own: links to the starter data but for one library, which
// is left out or replaced by bytes that are no library.
fs::path GameFolderWithout(const std::string& library, bool bDamaged)
{
    char tmpl[] = "/tmp/kvstartXXXXXX";
    if (!mkdtemp(tmpl)) return {};
    const fs::path root = tmpl;
    for (const auto& entry : fs::directory_iterator(GameFolder()))
        if (entry.path().filename() != library) fs::create_symlink(entry.path(), root / entry.path().filename());
    if (bDamaged) std::ofstream(root / library, std::ios::binary) << "not a library at all";
    return root;
}

// The text of the first message box the run wrote to standard error.
std::string MessageBoxText(const std::string& err)
{
    const std::string key = "message box \"Kolvane\": ";
    const size_t at = err.find(key);
    if (at == std::string::npos) return {};
    const size_t from = at + key.size();
    return err.substr(from, err.find(" -> ", from) - from);
}

} // namespace

TEST(StartFailure, ALibraryMissingOrDamagedIsNamedAndEndsWithStatusOne)
{
    struct Case {
        const char* library;
        bool bDamaged;
        const char* message;
    } cases[] = {
        {"mm.QBL", true, "Could not open the menu library."},
        {"mm.QBL", false, "Could not open the menu library."},
        {"textures.QBL", false, "Could not open the data libraries."},
        {"data0.QBL", true, "Could not open the data libraries."},
    };
    for (const Case& c : cases) {
        const fs::path root = GameFolderWithout(c.library, c.bDamaged);
        ASSERT_FALSE(root.empty());
        ProgramRunOptions options;
        options.env["KOLVANE_ROOT"] = root.string();
        options.script = "5000 close\n";
        options.timeoutSeconds = 60;
        ProgramRun run = RunProgram(options);
        const std::string what = std::string(c.library) + (c.bDamaged ? " damaged" : " missing");
        ASSERT_FALSE(run.timedOut) << what;
        EXPECT_EQ(run.signal, 0) << what << run.err;
        EXPECT_EQ(run.status, 1) << what << run.err;
        EXPECT_EQ(MessageBoxText(run.err), c.message) << what << run.err;
        fs::remove_all(root);
    }
}

TEST(StartFailure, ADeviceTheMachineLacksDoesNotKeepTheGameFromStarting)
{
    // Every kind the settings may name; the machine has one device (hardware), so for the
    // others the game takes that one, says so in the trace and reaches the main menu.
    for (int nDevice : {0, 1, 2}) {
        SCOPED_TRACE("Device=" + std::to_string(nDevice));
        const fs::path root = PrivateGameFolder();
        ASSERT_FALSE(root.empty());
        std::ifstream in(root / "3ZUDE.CFG");
        std::string cfg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        const size_t at = cfg.find("Device=");
        ASSERT_NE(at, std::string::npos);
        cfg[at + 7] = char('0' + nDevice);
        std::ofstream(root / "3ZUDE.CFG", std::ios::trunc) << cfg;
        ProgramRunOptions options;
        options.env["KOLVANE_ROOT"] = root.string();
        options.env["KOLVANE_TRACE"] = "1";
        options.script = "5000 key VK_ESCAPE\n8000 close\n";
        options.timeoutSeconds = 60;
        ProgramRun run = RunProgram(options);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(MessageBoxText(run.err), "") << run.err;
        EXPECT_NE(run.err.find("Front-end command 19001"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("3ZUDE.CFG [Config] Device=" + std::to_string(nDevice) +
                               ": this machine has no such Direct3D device; Hardware Acceleration is used"),
                  std::string::npos)
            << run.err;
        fs::remove_all(root);
    }
}

TEST(StartFailure, AMatchModeTheDisplayLacksShowsTheMatchInTheMenusMode)
{
    // The settings ask for a width no display mode has; the automatic demo (a match, after the
    // main menu has been left alone) still plays, in the menus' mode, and the trace says why.
    const fs::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    std::ifstream in(root / "3ZUDE.CFG");
    std::string cfg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const size_t at = cfg.find("Width=640");
    ASSERT_NE(at, std::string::npos);
    cfg.replace(at, 9, "Width=1234");
    std::ofstream(root / "3ZUDE.CFG", std::ios::trunc) << cfg;
    ProgramRunOptions options;
    options.args = {"/SINGLE"};
    options.env["KOLVANE_ROOT"] = root.string();
    options.env["KOLVANE_TRACE"] = "1";
    options.virtualStepMs = 20;
    options.timeoutSeconds = 300;
    options.script = "5000 key VK_ESCAPE\n70000 screenshot demo.png\n71000 close\n";
    ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(MessageBoxText(run.err), "") << run.err;
    EXPECT_NE(run.err.find("Front-end command 19059"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("3ZUDE.CFG [Config] Width=1234 Height=480 BitDepth=16: this display has no such mode; "
                           "640x480x16 is used"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(run.ReadFile("demo.png").empty()) << run.err;
    fs::remove_all(root);
}

TEST(StartFailure, WithoutADisplayAWindowIsRefusedWithStatusOne)
{
    // No --headless and no display: the program says why it cannot start, instead of waiting
    // for ever for input that cannot come.
    for (const char* pszProgram : {"kolvane", "pravik"}) {
        SCOPED_TRACE(pszProgram);
        ProgramRunOptions options;
        options.program = pszProgram;
        options.headless = false;
        options.virtualStepMs = 0;
        options.env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"KOLVANE_BACKEND", ""}};
        options.timeoutSeconds = 60;
        ProgramRun run = RunProgram(options);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find(std::string(pszProgram) + ": there is no display to open a window on"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("--headless"), std::string::npos) << run.err;
    }
}

TEST(StartFailure, AnOverlaySwitchOtherThanZeroOrOneStopsTheGameWithStatusTwo)
{
    for (const char* pszValue : {"off", "2", "00"}) {
        SCOPED_TRACE(pszValue);
        ProgramRunOptions options;
        options.env["KOLVANE_OVERLAYS"] = pszValue;
        options.timeoutSeconds = 60;
        const ProgramRun run = RunProgram(options);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(std::string("KOLVANE_OVERLAYS must be 0 or 1, not \"") + pszValue + "\""), std::string::npos)
            << run.err;
    }
}
