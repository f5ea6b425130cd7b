// The main loop's message handling and idle turn, the music intensity of a match and the
// activation of the full-screen program.
#include "ShellTestFolder.h"

#include "shell/GameText.h"
#include "shell/MusicPlayer.h"
#include "shell/Shell.h"
#include "shell/LoopDriver.h"
#include "shell/ShellState.h"
#include "gui/DDWindow.h"
#include "gui/MessageBox.h"
#include "match/MatchGlobals.h"

#include "win/platform.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <utility>
#include <vector>

namespace {

int g_nHandled = 0;
int g_nDispatched = 0;
int g_nIdle = 0;
int g_nPumped = 0;
BOOL* g_pbQuit = nullptr;

// How long a run of the main loop took, on the real clock and on the program's clock.
struct LoopTimes {
    std::chrono::microseconds real;
    DWORD dwClock;
};

// Runs the main loop without a window, driven by the driver, until its quit flag is set.
LoopTimes RunLoopWithoutAWindow(CLoopDriver& driver)
{
    SetLoopDriver(&driver);
    BOOL bQuit = FALSE;
    g_pbQuit = &bQuit;
    CDDWindow* pNone = nullptr;
    const DWORD dwStart = timeGetTime();
    const auto start = std::chrono::steady_clock::now();
    RunMessageLoop(&bQuit, &pNone);
    return {std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start),
            timeGetTime() - dwStart};
}

LRESULT CALLBACK CountingProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_USER + 1) ++g_nDispatched;
    // Ends the loop, as a dialog's button does.
    if (m == WM_USER + 2) *g_pbQuit = TRUE;
    return DefWindowProcA(h, m, w, l);
}

// The current window of a test: it takes every second message of the test's own kind.
struct CTakingWindow : CDDWindow {
    bool IsKindOf(const char*) const override { return false; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM) override
    {
        if (uMsg != WM_USER + 1) return 0;
        ++g_nHandled;
        return wParam % 2 == 0;
    }
};

// Counts the loop's idle and pump turns and ends the loop after a number of them.
struct CCountingDriver : CLoopDriver {
    int nIdleTurns = 0, nPumpTurns = 0;
    void OnIdle(CDDWindow*) override
    {
        if (++g_nIdle == nIdleTurns) *g_pbQuit = TRUE;
    }
    void PumpNetworkMessages() override
    {
        if (++g_nPumped == nPumpTurns) *g_pbQuit = TRUE;
    }
};

} // namespace

TEST(MainLoop, WindowTakesMessagesFirstAndIdlesWhenTheQueueIsEmpty)
{
    ShellFolders();
    PlatformUseBackend(PlatformBackend::Headless);
    ResetShellState();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = "LoopTestWindow";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "LoopTestWindow", "t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    g_hwndMain = hwnd;

    g_nHandled = g_nDispatched = g_nIdle = g_nPumped = 0;
    // The window takes every second message; the idle turn ends the loop after three passes.
    CCountingDriver driver;
    driver.nIdleTurns = 3;
    SetLoopDriver(&driver);
    for (int i = 0; i < 4; ++i) PostMessageA(hwnd, WM_USER + 1, WPARAM(i), 0);
    BOOL bQuit = FALSE;
    g_pbQuit = &bQuit;
    CTakingWindow window;
    CDDWindow* pWindow = &window;
    RunMessageLoop(&bQuit, &pWindow);
    EXPECT_EQ(g_nHandled, 4);
    EXPECT_EQ(g_nDispatched, 2);  // only those the window did not take
    EXPECT_EQ(g_nIdle, 3);
    EXPECT_EQ(g_nPumped, 0);

    // Without a window the idle turn pumps the game connection.
    bQuit = FALSE;
    driver.nPumpTurns = 2;
    CDDWindow* pNone = nullptr;
    RunMessageLoop(&bQuit, &pNone);
    EXPECT_EQ(g_nPumped, 2);

    // The program's quit flag ends every loop, and a message taken then is dropped.
    bQuit = FALSE;
    g_bQuitProgram = TRUE;
    PostMessageA(hwnd, WM_USER + 1, 1, 0);
    g_nDispatched = 0;
    RunMessageLoop(&bQuit, &pNone);
    EXPECT_EQ(g_nDispatched, 0);
    g_bQuitProgram = FALSE;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    DestroyWindow(hwnd);
    g_hwndMain = nullptr;
    SetLoopDriver(nullptr);
}

TEST(MainLoop, HeadlessAndPacedTheGameDrawsOnlyTheFramesSomeoneWantsAndOtherwiseEveryFrame)
{
    // Paced frames that no window shows (headless on the real clock, here forced on the
    // virtual clock to set the times): no frame draws while nobody wants a picture, however
    // long the passes go on; a test that wants every picture gets every frame. Unpaced (the
    // scripted runs) every frame draws.
    struct PacingGuard {
        ~PacingGuard()
        {
            PlatformSetFramePacingForTest(-1);
            PlatformWantEveryPictureForTest(false);
            PlatformSetVirtualClock(0);
        }
    } guard;
    PlatformUseBackend(PlatformBackend::Headless);
    PlatformSetVirtualClock(10);
    const struct {
        int nPaced;
        bool bEveryPicture;
        std::vector<std::pair<uint32_t, bool>> frames;  // the clock's time, whether it draws
    } cases[] = {
        {1, false, {{1000, false}, {1010, false}, {1100, false}, {1400, false}, {61000, false}}},
        {1, true, {{1000, true}, {1010, true}, {1011, true}}},
        {0, false, {{1000, true}, {1010, true}, {1011, true}, {1100, true}}},
    };
    for (const auto& c : cases) {
        PlatformSetFramePacingForTest(c.nPaced);
        PlatformWantEveryPictureForTest(c.bEveryPicture);
        CLoopDriver driver;
        for (const auto& [dwTime, bDraws] : c.frames) {
            PlatformSetVirtualTime(dwTime);
            EXPECT_EQ(driver.DrawsFrame(), bDraws) << "paced " << c.nPaced << " every " << c.bEveryPicture << " at " << dwTime;
        }
    }
    PlatformWantEveryPictureForTest(false);

    // On the real clock a headless match's passes, and those without a window, rest to the blanks of a display (60 a
    // second): three passes end on three blanks in a row.
    PlatformSetFramePacingForTest(-1);
    PlatformSetVirtualClock(0);
    ASSERT_TRUE(PlatformPacesFrames());
    CLoopDriver driver;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) driver.EndPass();
    EXPECT_GE(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count(),
              2 * 1000000 / 60);
}

TEST(MainLoop, APausedMatchRestsBetweenItsLooksAtTheQueueOnTheRealClockAndNeverOnTheVirtual)
{
    // Paused (left while a message box was open) the match has nothing to do until input comes.
    // On the real clock each look at the empty queue is followed by a rest; on the virtual clock
    // a look is one step of the clock and the next follows at once (scripted times stay put).
    // Input ends the pause: the message the test posts after the fourth rest clears it.
    ShellFolders();
    PlatformUseBackend(PlatformBackend::Headless);
    struct ClockGuard {
        ~ClockGuard()
        {
            PlatformSetVirtualClock(0);
            ResetShellState();
            SetLoopDriver(nullptr);
        }
    } guard;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER + 3) g_bGamePaused = 0;
        return DefWindowProcA(h, m, w, l);
    };
    wc.lpszClassName = "PausedLoopTestWindow";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "PausedLoopTestWindow", "t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    struct CPausedDriver : CLoopDriver {
        HWND hwnd = nullptr;
        int nRests = 0, nRuns = 0;
        void RestForInput() override
        {
            CLoopDriver::RestForInput();
            if (++nRests == 4) PostMessageA(hwnd, WM_USER + 3, 0, 0);
        }
        void PumpNetworkMessages() override {}
        int RunSimulation() override
        {
            ++nRuns;
            *g_pbQuit = TRUE;
            return 0;
        }
    };
    for (const uint32_t dwStep : {0u, 10u}) {
        ResetShellState();
        PlatformSetVirtualClock(dwStep);
        g_bMatchRunning = 1;
        g_bGamePaused = 1;
        CPausedDriver driver;
        driver.hwnd = hwnd;
        const LoopTimes taken = RunLoopWithoutAWindow(driver);
        EXPECT_EQ(driver.nRests, 4) << dwStep;
        EXPECT_EQ(driver.nRuns, 1) << dwStep;  // the match goes on once the pause is over
        if (dwStep == 0) {
            EXPECT_GE(taken.real.count(), 3 * 1000 * int64_t(CLoopDriver::kInputRestMs));
        } else {
            EXPECT_LT(taken.dwClock, 4 * CLoopDriver::kInputRestMs) << "a paused pass on the virtual clock slept";
        }
    }
    DestroyWindow(hwnd);
}

TEST(MainLoop, AMatchOfAnInactiveFullScreenProgramGoesOnAndRestsBetweenItsPassesOnTheRealClockAndNeverOnTheVirtual)
{
    // A full-screen program that is not active may draw nothing: its frames return at once, but
    // its match goes on (every pass runs the simulation). On the real clock each pass then rests
    // as a shown frame waits for a blank, instead of spinning a core; on the virtual clock the
    // passes follow each other at once. Once drawing is allowed again the rest is the normal one.
    ShellFolders();
    PlatformUseBackend(PlatformBackend::Headless);
    struct Guard {
        ~Guard()
        {
            PlatformSetVirtualClock(0);
            PlatformSetFramePacingForTest(-1);
            ResetShellState();
            SetLoopDriver(nullptr);
        }
    } guard;
    struct CInactiveDriver : CLoopDriver {
        int nRests = 0, nRuns = 0, nQuitAfter = 6;
        void RestWhileNothingIsShown() override
        {
            ++nRests;
            CLoopDriver::RestWhileNothingIsShown();
        }
        void PumpNetworkMessages() override {}
        int RunSimulation() override
        {
            if (++nRuns == nQuitAfter) *g_pbQuit = TRUE;
            return g_bScreenReady ? 0 : 1;  // a frame is due every pass that cannot draw it
        }
    };
    for (const uint32_t dwStep : {0u, 10u}) {
        ResetShellState();
        PlatformSetVirtualClock(dwStep);
        g_bMatchRunning = 1;
        g_bScreenReady = 0;
        CInactiveDriver driver;
        const LoopTimes taken = RunLoopWithoutAWindow(driver);
        EXPECT_EQ(driver.nRuns, 6) << dwStep;
        EXPECT_EQ(driver.nRests, 6) << dwStep;
        if (dwStep == 0) {
            EXPECT_GE(taken.real.count(), 5 * 1000 * int64_t(CLoopDriver::kUnshownPassRestMs));
        } else {
            EXPECT_LT(taken.dwClock, 6 * CLoopDriver::kUnshownPassRestMs) << "an unshown pass on the virtual clock slept";
        }
    }
    // Drawing allowed: the pass ends in the normal rest, not this one.
    ResetShellState();
    PlatformSetVirtualClock(10);
    g_bMatchRunning = 1;
    CInactiveDriver driver;
    driver.nQuitAfter = 2;
    RunLoopWithoutAWindow(driver);
    EXPECT_EQ(driver.nRuns, 2);
    EXPECT_EQ(driver.nRests, 0);
}

TEST(MainLoop, ALoopThatEndsWithAMessageInHandLeavesARequestToEndTheProgramQueued)
{
    // The message taken just as the loop's flag is set is dropped, unless it asks the program
    // to end: a dialog that has just closed must not swallow the close.
    ShellFolders();
    PlatformUseBackend(PlatformBackend::Headless);
    ResetShellState();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = "EndLoopTestWindow";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "EndLoopTestWindow", "t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    g_hwndMain = hwnd;
    struct Case {
        UINT uMsg;
        bool bKept;
    } cases[] = {{WM_USER + 1, false}, {WM_CLOSE, true}, {WM_QUIT, true}};
    for (const Case& c : cases) {
        BOOL bQuit = FALSE;
        g_pbQuit = &bQuit;
        g_nDispatched = 0;
        PostMessageA(hwnd, WM_USER + 2, 0, 0);
        if (c.uMsg == WM_QUIT) PostQuitMessage(7);
        else PostMessageA(hwnd, c.uMsg, 3, 0);
        CDDWindow* pNone = nullptr;
        RunMessageLoop(&bQuit, &pNone);
        EXPECT_EQ(g_nDispatched, 0) << c.uMsg;
        MSG msg;
        const bool bQueued = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        EXPECT_EQ(bQueued, c.bKept) << c.uMsg;
        if (bQueued) {
            EXPECT_EQ(msg.message, c.uMsg);
            EXPECT_EQ(msg.wParam, WPARAM(c.uMsg == WM_QUIT ? 7 : 3));
        }
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    DestroyWindow(hwnd);
    g_hwndMain = nullptr;
}

TEST(MainLoop, AnAutomaticDemoTakesNoMouseInput)
{
    ShellFolders();
    PlatformUseBackend(PlatformBackend::Headless);
    ResetShellState();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = "DemoLoopTestWindow";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "DemoLoopTestWindow", "t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    g_hwndMain = hwnd;
    static int s_nMouse = 0, s_nKeys = 0;
    // The screen counts what reaches it and takes it all.
    struct CCountingScreen : CDDWindow {
        bool IsKindOf(const char*) const override { return false; }
        LRESULT HandleMessage(UINT uMsg, WPARAM, LPARAM) override
        {
            if (uMsg >= WM_MOUSEFIRST && uMsg <= WM_MOUSELAST) ++s_nMouse;
            if (uMsg == WM_KEYDOWN) ++s_nKeys;
            return 1;
        }
    } screen;
    CCountingDriver driver;
    driver.nIdleTurns = 1;
    SetLoopDriver(&driver);
    // The mouse reaches the screen outside a demo, and only the keys during one.
    for (const int bDemo : {0, 1}) {
        s_nMouse = s_nKeys = 0;
        g_bDemoMode = bDemo;
        for (UINT uMsg : {UINT(WM_MOUSEMOVE), UINT(WM_LBUTTONDOWN), UINT(WM_LBUTTONUP), UINT(WM_RBUTTONDOWN),
                          UINT(WM_KEYDOWN)})
            PostMessageA(hwnd, uMsg, 0, MAKELPARAM(5, 5));
        BOOL bQuit = FALSE;
        g_pbQuit = &bQuit;
        g_nIdle = 0;
        CDDWindow* pWindow = &screen;
        RunMessageLoop(&bQuit, &pWindow);
        EXPECT_EQ(s_nMouse, bDemo ? 0 : 4) << bDemo;
        EXPECT_EQ(s_nKeys, 1) << bDemo;
    }
    g_bDemoMode = 0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    DestroyWindow(hwnd);
    g_hwndMain = nullptr;
    SetLoopDriver(nullptr);
}

TEST(MainLoop, MusicRisesAtOnceAndFallsAStepEveryThirtySeconds)
{
    const ShellTestFolders& f = ShellFolders();
    const std::string music = f.game + "/music";
    std::filesystem::create_directories(music);
    std::filesystem::remove(f.data + "/KOLVANE.INI");
    WriteHostFile(music + "/kvmusic.ini", "[themes]\nnum=1\n[Theme1]\nName=One\nStyle=a.sty\nDLS=\nChord=a.cdm\nTemplate1=calm.sgt\n");
    WriteHostFile(music + "/calm.wav", WaveFile(4410));
    WriteHostFile(music + "/calm.txt", "tempo 120\nmeasure 1\n");
    CreateMusicPlayer(nullptr);
    ASSERT_NE(g_pMusicPlayer, nullptr);
    ResetMusicDetail();

    struct Step {
        DWORD dwNow;
        uint8_t bMedium, bHigh;
        int nSegment;
    } steps[] = {
        {1001, 0, 0, 1},   // the calm segment
        {2002, 0, 1, 3},   // a high event: up at once
        {2500, 1, 0, 3},   // within a second of the last check: not looked at
        {3003, 0, 0, 3},   // held
        {32001, 0, 0, 3},  // 29999 ms after the rise
        {33003, 0, 0, 2},  // 31001 ms after the rise: one step down
        {34004, 1, 0, 2},  // a medium event keeps it
        {63002, 0, 0, 2},  // 29999 ms after the fall at 33003
        {64004, 0, 0, 1},  // 31001 ms after it: down again
    };
    for (const Step& s : steps) {
        g_dwGameTime = s.dwNow;
        g_abMusicEvents[0] = s.bMedium;
        g_abMusicEvents[1] = s.bHigh;
        UpdateMusicDetail();
        EXPECT_EQ(g_pMusicPlayer->GetCurrentSegment(), s.nSegment) << s.dwNow;
    }
    DestroyMusicPlayer();
    std::filesystem::remove_all(music);
    g_dwGameTime = 0;
}

TEST(MainWindowState, DeactivatingWithAMessageBoxOpenPausesUntilActiveAgain)
{
    ResetShellState();
    g_bFullScreen = 1;
    // The toolkit's shared message box is open.
    CDDMessageBox box;
    g_pSharedMessageBox = &box;
    Activate(true);
    EXPECT_EQ(g_bAppActive, 1);
    EXPECT_EQ(g_bScreenReady, 1);
    EXPECT_EQ(g_bSurfacesLost, 1);
    Activate(false);
    EXPECT_EQ(g_bAppActive, 0);
    EXPECT_EQ(g_bScreenReady, 0);  // nothing is drawn while away
    EXPECT_EQ(box.GetResult(), IDOK);  // closed as if OK had been pressed
    g_pSharedMessageBox = nullptr;
    EXPECT_EQ(g_bGamePaused, 1);
    EXPECT_EQ(UpdateScreen(), 0);
    Activate(true);
    EXPECT_EQ(g_bGamePaused, 0);
    EXPECT_EQ(g_bScreenReady, 1);

    // Windowed, drawing stays allowed while the program is inactive.
    g_bFullScreen = 0;
    Activate(false);
    EXPECT_EQ(g_bAppActive, 0);
    EXPECT_EQ(g_bScreenReady, 1);
    ResetShellState();
}
