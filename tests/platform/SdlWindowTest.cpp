// The window backend under a virtual X display: a window opens and shows the
// presented picture, scaled to it or at its own size, as a capture of the display confirms.
#include "StringBytes.h"
#include "VirtualDisplay.h"

#include "win/backend.h"
#include "win/platform.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Counts the pixels of each colour (0xRRGGBB) in an xwd capture of the root window.
bool CountColours(const std::string& xwd, const std::string& display, std::map<uint32_t, int>* pCounts)
{
    std::string file = (fs::temp_directory_path() / ("kvxwd-" + std::to_string(getpid()) + ".xwd")).string();
    std::string command = xwd + " -root -silent -display " + display + " > " + file;
    if (std::system(command.c_str()) != 0) return false;
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    fs::remove(file);
    std::string d = all.str();
    if (d.size() < 100) return false;
    uint32_t headerSize = Be32(d, 0), width = Be32(d, 16), height = Be32(d, 20), byteOrder = Be32(d, 28);
    uint32_t bitsPerPixel = Be32(d, 44), bytesPerLine = Be32(d, 48), ncolors = Be32(d, 76);
    uint32_t redMask = Be32(d, 56), greenMask = Be32(d, 60), blueMask = Be32(d, 64);
    size_t pixelBytes = bitsPerPixel / 8;
    if (bitsPerPixel != 24 && bitsPerPixel != 32) return false;
    size_t start = size_t(headerSize) + size_t(ncolors) * 12;
    if (d.size() < start + size_t(bytesPerLine) * height) return false;
    auto channel = [](uint32_t v, uint32_t mask) {
        int shift = 0;
        while (mask && !(mask & 1)) { mask >>= 1; ++shift; }
        return (v >> shift) & 0xFF;
    };
    pCounts->clear();
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            size_t at = start + size_t(y) * bytesPerLine + size_t(x) * pixelBytes;
            uint32_t v = 0;
            for (size_t i = 0; i < pixelBytes; ++i) {
                uint32_t byte = uint8_t(d[at + i]);
                v |= byteOrder == 0 ? byte << (8 * i) : byte << (8 * (pixelBytes - 1 - i));
            }
            ++(*pCounts)[channel(v, redMask) << 16 | channel(v, greenMask) << 8 | channel(v, blueMask)];
        }
    return true;
}

LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Opens a window of 80x60 times the scale, presents a picture of four 40x30 quadrants and
// captures the display until it shows each quadrant at that scale; then does the same with
// the lower left quadrant changed. "" on success, else what went wrong.
std::string ShowAndCapture(const std::string& xwd, const std::string& displayName, int scale)
{
    PlatformUseBackend(PlatformBackend::Sdl);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "_Window_test";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "_Window_test", "Kolvane", WS_POPUP, 0, 0, 80 * scale, 60 * scale, nullptr, nullptr,
                                nullptr, nullptr);
    if (!hwnd) return "no window";
    ShowWindow(hwnd, SW_SHOW);

    uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    const int nEach = 40 * 30 * scale * scale;
    std::map<uint32_t, int> counts;
    for (int step = 0; step < 2; ++step) {
        // The second picture changes the lower rows only: a window at the picture's own size
        // sends just those.
        if (step == 1) colours[2] = 0xFFFF00;
        std::vector<uint32_t> picture(80 * 60);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) picture[size_t(y) * 80 + x] = colours[(y >= 30) * 2 + (x >= 40)];
        bool bShown = false;
        for (int attempt = 0; attempt < 100 && !bShown; ++attempt) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            BackendPresent(picture.data(), 80, 60, 80);
            usleep(50000);
            if (!CountColours(xwd, displayName, &counts)) return "xwd could not capture the display";
            bShown = true;
            for (uint32_t c : colours) bShown = bShown && counts[c] == nEach;
        }
        if (!bShown) {
            std::string report = "picture " + std::to_string(step + 1) + " at scale " + std::to_string(scale) + ":";
            for (uint32_t c : colours) report += " " + std::to_string(counts[c]);
            return report + " pixels of its four colours on the display; " + std::to_string(nEach) + " of each expected";
        }
    }
    return "";
}

// Runs ShowAndCapture in a child process on a virtual display of its own.
void ShowAndCaptureUnderXvfb(int scale)
{
    std::string xvfb = FindProgram("Xvfb"), xwd = FindProgram("xwd");
    if (xvfb.empty() || xwd.empty())
        GTEST_SKIP() << "Xvfb or xwd is not installed (scripts/install-deps.sh installs xvfb and x11-apps); "
                        "the window backend is not tested here";
    VirtualDisplay display;
    ASSERT_TRUE(display.Start(xvfb)) << "Xvfb did not start";

    // The window runs in a child process, so the display libraries' start-up
    // allocations stay out of this process's leak check.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        setenv("DISPLAY", display.name.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("WAYLAND_DISPLAY");
        display.pid = -1; // the parent stops the display
        std::string result = ShowAndCapture(xwd, display.name, scale);
        PlatformUseBackend(PlatformBackend::Headless);
        (void)!write(fds[1], result.data(), result.size());
        _exit(result.empty() ? 0 : 1);
    }
    close(fds[1]);
    std::string report;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
}

} // namespace

TEST(SdlWindow, ShowsThePresentedPictureScaledUnderXvfb) { ShowAndCaptureUnderXvfb(2); }

TEST(SdlWindow, ShowsThePresentedPictureAndItsChangedRowsAtItsOwnSizeUnderXvfb) { ShowAndCaptureUnderXvfb(1); }
