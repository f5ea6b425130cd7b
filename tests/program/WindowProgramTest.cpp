// The game in a real window under a virtual X display: it starts with the window
// backend, sets its display up and shows the main menu, the same picture as headless.
#include "ProgramRunner.h"
#include "VirtualDisplay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

TEST(WindowProgram, StartsInAWindowAndReachesTheMainMenu)
{
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    VirtualDisplay display;
    ASSERT_TRUE(display.Start(xvfb));
    ProgramRunOptions options;
    options.headless = false;
    options.args = {"--backend=sdl", "/SINGLE"};
    options.env["KOLVANE_TRACE"] = "1";
    options.env["DISPLAY"] = display.name;
    options.env["SDL_AUDIODRIVER"] = "dummy";
    // From the game-for menu back to the main menu, as the headless picture test does.
    options.script = "5000 key VK_ESCAPE\n7000 move 320 150\n9000 screenshot window-menu.png\n9500 key VK_ESCAPE\n13000 close\n";
    // Under the sanitizers: the desktop's message bus library keeps a block for the life of
    // the process, which is none of the game's.
    const std::string suppressions = "/tmp/kvwindow-lsan-" + std::to_string(getpid()) + ".txt";
    {
        std::ofstream(suppressions) << "leak:libdbus-1.so\nleak:libubsan.so\n";
    }
    // The window system's driver libraries are loaded and unloaded during the run, so blocks
    // they keep cannot be told apart by name: leaks are checked in the headless runs instead.
    options.env["LSAN_OPTIONS"] = "suppressions=" + suppressions + ":print_suppressions=0:detect_leaks=0";
    ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Activate: ON"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Front-end command 19001"), std::string::npos) << run.err;
    const kvtest::Picture shot = run.Screenshot("window-menu.png");
    ASSERT_EQ(shot.pixels.size(), 640u * 480u) << run.err;
    // The window shows the same picture as the headless main menu.
    kvtest::ExpectReferencePicture(std::string(KV_PROGRAM_TEST_DIR) + "/ref", "main_menu", shot, ScreenshotChecksum);
    std::remove(suppressions.c_str());
}
