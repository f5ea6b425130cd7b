// The game in a real window under a virtual X display: it starts with the window
// backend, sets its display up and shows the main menu, the same picture as headless.
#include "ProgramRunner.h"
#include "VirtualDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Last: the X headers define short macro names (None, Bool, Status).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include "XWatch.h"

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

// The shape of a cursor as the X server shows it: size, hot spot and ARGB pixels.
struct PointerPicture {
    int width = 0, height = 0, xhot = 0, yhot = 0;
    std::vector<uint32_t> pixels;
    bool operator==(const PointerPicture&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PointerPicture& shape)
{
    return out << shape.width << "x" << shape.height << " cursor, hot spot " << shape.xhot << "," << shape.yhot;
}

PointerPicture ShownCursor(Display* x)
{
    PointerPicture shape;
    XFixesCursorImage* image = XFixesGetCursorImage(x);
    if (!image) return shape;
    shape.width = image->width;
    shape.height = image->height;
    shape.xhot = image->xhot;
    shape.yhot = image->yhot;
    for (size_t i = 0; i < size_t(image->width) * image->height; ++i) shape.pixels.push_back(uint32_t(image->pixels[i]));
    XFree(image);
    return shape;
}

// The host's arrow: the cursor font's left pointer, which the window library's system arrow
// is made of, shown a moment on the bare screen before any window of the game is there.
PointerPicture HostArrow(Display* x)
{
    const Window root = DefaultRootWindow(x);
    const Cursor arrow = XCreateFontCursor(x, XC_left_ptr);
    XDefineCursor(x, root, arrow);
    XWarpPointer(x, None, root, 0, 0, 0, 0, 10, 10);
    XSync(x, False);
    const PointerPicture shape = ShownCursor(x);
    XUndefineCursor(x, root);
    XFreeCursor(x, arrow);
    XSync(x, False);
    return shape;
}

// A game folder of the test's own whose engine settings choose the pointer: "Mouse" 0 the
// game draws its own, 1 the host's cursor shows. Empty when it cannot be made.
std::filesystem::path GameFolderWithMouse(int nMouse)
{
    const std::filesystem::path root = PrivateGameFolder();
    if (root.empty()) return {};
    std::ifstream in(root / "3ZUDE.CFG");
    std::string cfg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = cfg.find("Mouse=");
    if (at == std::string::npos) return {};
    cfg[at + 6] = char('0' + nMouse);
    std::ofstream(root / "3ZUDE.CFG", std::ios::trunc) << cfg;
    return root;
}

// The host's screen as 0x00RRGGBB pixels (what the window shows; the host's own cursor is
// not part of it).
kvtest::Picture GrabScreen(Display* x)
{
    kvtest::Picture shot;
    const Window root = DefaultRootWindow(x);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x, root, &attributes)) return shot;
    XImage* image = XGetImage(x, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image) return shot;
    shot.width = attributes.width;
    shot.height = attributes.height;
    for (int y = 0; y < shot.height; ++y)
        for (int xx = 0; xx < shot.width; ++xx) shot.pixels.push_back(uint32_t(XGetPixel(image, xx, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return shot;
}

// The game's arrow cursor: the frames of its strip in the game folder's data, each pixel
// 0x00RRGGBB or ~0 where it is transparent (pure green).
std::vector<std::vector<uint32_t>> ArrowFrames()
{
    std::ifstream in(GameFolder() / "data" / "cursarrw.bmp", std::ios::binary);
    const std::string bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::vector<uint32_t>> frames;
    if (bmp.size() < 54 + 64 * 16 * 3) return frames;
    auto byte = [&](size_t i) { return uint32_t(uint8_t(bmp[i])); };
    const uint32_t offset = byte(10) | byte(11) << 8 | byte(12) << 16 | byte(13) << 24;
    if (offset + 64 * 16 * 3 > bmp.size()) return frames;
    frames.assign(4, std::vector<uint32_t>(16 * 16));
    for (int y = 0; y < 16; ++y)
        for (int xx = 0; xx < 64; ++xx) {
            const size_t at = offset + size_t(15 - y) * 64 * 3 + size_t(xx) * 3;
            const uint32_t rgb = byte(at + 2) << 16 | byte(at + 1) << 8 | byte(at);
            frames[size_t(xx / 16)][size_t(y) * 16 + size_t(xx % 16)] = rgb == 0x00FF00 ? ~0u : rgb;
        }
    return frames;
}

// Whether the screen shows a frame of the game's arrow with its tip (the hot spot) at (px,
// py): nine in ten of its pixels within the display's 16-bit steps of the picture.
bool ShowsArrowAt(const kvtest::Picture& screen, const std::vector<std::vector<uint32_t>>& frames, int px, int py)
{
    for (const std::vector<uint32_t>& frame : frames) {
        int opaque = 0, same = 0;
        for (int y = 0; y < 16; ++y)
            for (int xx = 0; xx < 16; ++xx) {
                const uint32_t want = frame[size_t(y) * 16 + size_t(xx)];
                if (want == ~0u || px + xx >= screen.width || py + y >= screen.height) continue;
                ++opaque;
                const uint32_t got = screen.pixels[size_t(py + y) * size_t(screen.width) + size_t(px + xx)];
                bool close = true;
                for (int shift : {0, 8, 16}) close = close && std::abs(int((want >> shift) & 255) - int((got >> shift) & 255)) < 8;
                if (close) ++same;
            }
        if (opaque > 0 && same * 10 >= opaque * 9) return true;
    }
    return false;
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
    // With the host's cursors chosen ("Mouse" = 1) the game draws no pointer of its own: over
    // its window the host's arrow shows, from the intro movie to the main menu, however the
    // pointer moves.
    const std::filesystem::path gameRoot = GameFolderWithMouse(1);
    ASSERT_FALSE(gameRoot.empty());
    ProgramRunOptions options = WindowRun(display, suppressions);
    options.env["KOLVANE_ROOT"] = gameRoot.string();
    options.virtualStepMs = 0; // the pointer is watched in real time
    options.script = "7000 close\n";
    kvtest::CountXErrorsInsteadOfExiting();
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
    kvtest::JoinOnExit joiner{game};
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
    std::filesystem::remove_all(gameRoot);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_GE(nOverWindow, 10) << "the game's window was not under the pointer long enough to tell";
    EXPECT_EQ(nHidden, 0) << "of " << nOverWindow << " looks at the pointer over the game's window";
}

TEST_F(WindowProgram, TheGamesPointerIsSeenOverTheMenusAndTheOptionsPage)
{
    // The host's screen is looked at over the main menu, the options menu and the options
    // screen's page, the pointer put somewhere plain a moment before. "Mouse" 0: the game's
    // arrow is on the screen at the pointer and the host's cursor is hidden; "Mouse" 1: the
    // host's arrow shows, from the first menu on, and the screen has no arrow of the game's.
    const std::vector<std::vector<uint32_t>> frames = ArrowFrames();
    ASSERT_EQ(frames.size(), 4u) << "the starter data's arrow cursor";
    struct Look {
        int nAtMs;  // on the game's clock, real time here
        int x, y;
        const char* name;
    };
    // A slower build reaches each screen later: every time is stretched alike.
    const int k = SlowBuildFactor();
    const Look looks[] = {{5600 * k, 40, 300, "main_menu"},
                          {10100 * k, 60, 60, "options_menu"},
                          {14100 * k, 30, 320, "options_page"}};
    for (int nMouse : {0, 1}) {
        SCOPED_TRACE(nMouse ? "host cursors" : "drawn pointer");
        const std::filesystem::path root = GameFolderWithMouse(nMouse);
        ASSERT_FALSE(root.empty());
        ProgramRunOptions options = WindowRun(display, suppressions);
        options.env["KOLVANE_ROOT"] = root.string();
        options.virtualStepMs = 0;
        // Options (place 4), then Audio Visual (place 2): the options screen's page.
        options.script = std::to_string(6500 * k) + " click 320 274\n" + std::to_string(10500 * k) +
                         " click 320 138\n" + std::to_string(15000 * k) + " close\n";
        kvtest::CountXErrorsInsteadOfExiting();
        Display* x = XOpenDisplay(display.name.c_str());
        ASSERT_NE(x, nullptr);
        const PointerPicture arrow = HostArrow(x);
        ASSERT_FALSE(arrow.pixels.empty());
        std::atomic<bool> done{false};
        ProgramRun run;
        const auto start = std::chrono::steady_clock::now();
        std::thread game([&] {
            run = RunProgram(options);
            done = true;
        });
        kvtest::JoinOnExit joiner{game};
        for (const Look& look : looks) {
            SCOPED_TRACE(look.name);
            std::this_thread::sleep_until(start + std::chrono::milliseconds(look.nAtMs - 500));
            XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, look.x, look.y);
            XSync(x, False);
            std::this_thread::sleep_until(start + std::chrono::milliseconds(look.nAtMs));
            ASSERT_FALSE(done) << run.err;
            const kvtest::Picture screen = GrabScreen(x);
            ASSERT_FALSE(screen.pixels.empty());
            // Kept for a look: the test's output folder, one picture a look.
            std::string error;
            std::error_code ec;
            std::filesystem::create_directories(kvtest::TestOutputFolder(), ec);
            kvtest::WritePngFile(kvtest::TestOutputFolder() / ("host_" + std::string(look.name) + "_mouse" +
                                                              std::to_string(nMouse) + ".png"),
                                 screen, &error);
            EXPECT_EQ(ShowsArrowAt(screen, frames, look.x, look.y), nMouse == 0);
            EXPECT_EQ(CursorIsVisible(x), nMouse == 1);
            if (nMouse == 1) {
                EXPECT_EQ(ShownCursor(x), arrow);
            }
        }
        game.join();
        XCloseDisplay(x);
        std::filesystem::remove_all(root);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("Front-end command 19016"), std::string::npos) << run.err;
    }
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
