// Pravik in a real window under a virtual X display: the window has the dialog's caption,
// client size and icon, shows the same picture as headless, and its close box ends it.
#include "LauncherFolders.h"
#include "ReferencePicture.h"
#include "VirtualDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include <unistd.h>

// Last: the X headers define short macro names (None, Bool, Status).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include "XWatch.h"

namespace {

// The first window below `parent` whose name is `name`, or 0.
Window FindWindowNamed(Display* x, Window parent, const char* name)
{
    char* found = nullptr;
    if (XFetchName(x, parent, &found) && found) {
        bool same = std::string(found) == name;
        XFree(found);
        if (same) return parent;
    }
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    Window result = 0;
    if (XQueryTree(x, parent, &root, &up, &children, &count)) {
        for (unsigned i = 0; i < count && !result; ++i) result = FindWindowNamed(x, children[i], name);
        if (children) XFree(children);
    }
    return result;
}

} // namespace

TEST(PravikWindow, ShowsTheDialogInAWindowAndItsCloseBoxEndsIt)
{
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    VirtualDisplay display;
    ASSERT_TRUE(display.Start(xvfb));
    LauncherFolders folders;
    LauncherFolders::InstallProgram(folders.disc, "pravik");

    ProgramRunOptions options;
    options.headless = false;
    options.args = {"--backend=sdl"};
    options.virtualStepMs = 0;
    // The picture goes to a file of the test's own, so that the close box waits for it.
    const std::filesystem::path shotPath =
        std::filesystem::path(testing::TempDir()) / ("pravik_window_" + std::to_string(getpid()) + ".png");
    std::filesystem::remove(shotPath);
    options.script = "1500 screenshot " + shotPath.string() + "\n";
    // The close box ends the menu; the time limit only stops one that never shows its window.
    options.timeoutSeconds = 60 * SlowBuildFactor();
    options.env = {{"DISPLAY", display.name}, {"SDL_AUDIODRIVER", "dummy"}, {"LSAN_OPTIONS", "detect_leaks=0"}};
    std::atomic<bool> done{false};
    ProgramRun run;
    std::thread menu([&] {
        run = folders.Run(folders.disc / "pravik", options);
        done = true;
    });
    kvtest::JoinOnExit joiner{menu};

    kvtest::CountXErrorsInsteadOfExiting();
    Display* x = XOpenDisplay(display.name.c_str());
    ASSERT_NE(x, nullptr);
    Window window = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done && !window && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        window = FindWindowNamed(x, DefaultRootWindow(x), "Kolvane Launcher");
    }
    ASSERT_NE(window, 0u) << "no window of the menu";
    ASSERT_FALSE(done) << "the menu ended before its picture\n" << run.err;
    // The picture is taken at 1.5 s of the menu's clock, or at its first picture when it starts
    // later than that; a file still being written does not read as a picture yet.
    kvtest::Picture shot;
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (std::string error; !done && std::chrono::steady_clock::now() < deadline;) {
        if (kvtest::ReadPngFile(shotPath, &shot, &error)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(done) << "the menu ended before the close box\n" << run.err;
    // The window library may make the window again as its renderer starts (another visual), so
    // the first window of that name can be gone by now: the one that shows the picture is
    // looked up once more.
    if (const Window shown = FindWindowNamed(x, DefaultRootWindow(x), "Kolvane Launcher")) window = shown;
    XWindowAttributes attributes = {};
    ASSERT_TRUE(XGetWindowAttributes(x, window, &attributes)) << "the menu's window went away";
    EXPECT_EQ(attributes.width, 506);
    EXPECT_EQ(attributes.height, 375);
    // The icon: width, height, then the pixels.
    Atom iconAtom = XInternAtom(x, "_NET_WM_ICON", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(x, window, iconAtom, 0, 2, False, XA_CARDINAL, &type, &format, &items, &after, &data),
              Success);
    ASSERT_EQ(items, 2u);
    EXPECT_EQ(reinterpret_cast<unsigned long*>(data)[0], 32u);
    EXPECT_EQ(reinterpret_cast<unsigned long*>(data)[1], 32u);
    XFree(data);

    // The close box, as a window manager asks for it.
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, window, False, NoEventMask, &event);
    XFlush(x);
    menu.join();
    XCloseDisplay(x);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    std::filesystem::remove(shotPath);
    ASSERT_FALSE(shot.pixels.empty()) << run.err;
    kvtest::ExpectReferencePicture(std::filesystem::path(KV_LAUNCHER_TEST_DIR) / "ref", "setup", shot);
}
