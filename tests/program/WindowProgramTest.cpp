// The game in a real window under a virtual X display: it starts with the window
// backend, sets its display up and shows the main menu, the same picture as headless.
#include "ProgramRunner.h"
#include "VirtualDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Last: the X headers define short macro names (None, Bool, Status).
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

// Under the sanitizers: the desktop's message bus library keeps a block for the life of the
// process, which is none of the game's; and the window system's driver libraries are loaded
// and unloaded during the run, so blocks they keep cannot be told apart by name: leaks are
// checked in the headless runs instead. The file is removed when the object goes.
struct WindowRunSuppressions {
    std::string path = "/tmp/kvwindow-lsan-" + std::to_string(getpid()) + ".txt";
    WindowRunSuppressions() { std::ofstream(path) << "leak:libdbus-1.so\nleak:libubsan.so\n"; }
    ~WindowRunSuppressions() { std::remove(path.c_str()); }
    std::string Options() const { return "suppressions=" + path + ":print_suppressions=0:detect_leaks=0"; }
};

// The options of a run of the game in a window of the virtual display.
ProgramRunOptions WindowRun(const VirtualDisplay& display, const WindowRunSuppressions& suppressions)
{
    ProgramRunOptions options;
    options.headless = false;
    options.args = {"--backend=sdl"};
    options.env["KOLVANE_TRACE"] = "1";
    options.env["DISPLAY"] = display.name;
    options.env["SDL_AUDIODRIVER"] = "dummy";
    options.env["LSAN_OPTIONS"] = suppressions.Options();
    return options;
}

// Whether the cursor the X server shows now has a pixel that is not transparent.
bool CursorIsVisible(Display* x)
{
    XFixesCursorImage* image = XFixesGetCursorImage(x);
    if (!image) return false;
    bool visible = false;
    for (size_t i = 0; i < size_t(image->width) * image->height && !visible; ++i)
        visible = (image->pixels[i] >> 24) != 0;
    XFree(image);
    return visible;
}

// Each test runs the game on a virtual display of its own; without Xvfb it is skipped.
class WindowProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string xvfb = FindProgram("Xvfb");
        if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(display.Start(xvfb));
    }
    VirtualDisplay display;
    WindowRunSuppressions suppressions;
};

} // namespace

TEST_F(WindowProgram, StartsInAWindowAndReachesTheMainMenu)
{
    ProgramRunOptions options = WindowRun(display, suppressions);
    options.args.push_back("/SINGLE");
    // From the game-for menu back to the main menu, as the headless picture test does.
    options.script = "5000 key VK_ESCAPE\n7000 move 320 150\n9000 screenshot window-menu.png\n9500 key VK_ESCAPE\n13000 close\n";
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
}

TEST_F(WindowProgram, ThePointerIsVisibleOverTheGame)
{
    // The game draws no cursor of its own yet: over its window the host's arrow shows, from
    // the intro movie to the main menu, however the pointer moves.
    ProgramRunOptions options = WindowRun(display, suppressions);
    options.virtualStepMs = 0; // the pointer is watched in real time
    options.script = "7000 close\n";
    Display* x = XOpenDisplay(display.name.c_str());
    ASSERT_NE(x, nullptr);
    int eventBase = 0, errorBase = 0;
    ASSERT_TRUE(XFixesQueryExtension(x, &eventBase, &errorBase));

    std::atomic<bool> done{false};
    ProgramRun run;
    std::thread game([&] {
        run = RunProgram(options);
        done = true;
    });
    // The pointer moves over the window now and then; a moment after each move the cursor is
    // looked at, while a window of the game is under it.
    int nOverWindow = 0, nHidden = 0;
    const Window root = DefaultRootWindow(x);
    for (int i = 0; !done; ++i) {
        XWarpPointer(x, None, root, 0, 0, 0, 0, 100 + (i * 37) % 400, 100 + (i * 53) % 300);
        XSync(x, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        Window rootOut = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        if (!XQueryPointer(x, root, &rootOut, &child, &rx, &ry, &wx, &wy, &mask) || child == None) continue;
        if (done) break;
        ++nOverWindow;
        if (!CursorIsVisible(x)) ++nHidden;
    }
    game.join();
    XCloseDisplay(x);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_GE(nOverWindow, 10) << "the game's window was not under the pointer long enough to tell";
    EXPECT_EQ(nHidden, 0) << "of " << nOverWindow << " looks at the pointer over the game's window";
}

TEST_F(WindowProgram, AMissingSoundDeviceIsOneLine)
{
    // The virtual display has no sound card: the sound library's own complaints stay out of
    // the trace, which says in one line that there is no sound device.
    ProgramRunOptions options = WindowRun(display, suppressions);
    options.env["SDL_AUDIODRIVER"] = "alsa";
    options.script = "3000 close\n";
    ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("ALSA lib"), std::string::npos) << run.err;
    const size_t line = run.err.find("no sound device");
    if (line == std::string::npos) GTEST_SKIP() << "this machine has a sound device";
    EXPECT_EQ(run.err.find("no sound device", line + 1), std::string::npos) << run.err;
}
