/*
 * Checks windows, the message queue, timers, scripted input, message boxes, events and threads,
 * largely on a headless backend and a virtual clock. On that clock a PeekMessageA call that finds
 * nothing moves time on by one step, so tests can count passes and compare exact times. Script
 * lines fall due as this time goes by, become messages in the queue, and reach the window
 * procedure when the loop dispatches them. The clock and the script are shared by the whole
 * process, so tests that set a virtual clock go back to the real one with a step of 0.
 */
#include "win/backend.h"
#include "win/platform.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace {

// Filled by the window procedure, so it also holds messages sent directly, which never pass
// through the queue and are missing from what Drain returns.
std::vector<MSG> g_received;

// Records before passing the message on, because the default procedure may send further ones from
// inside: WM_CLOSE must stand before the WM_DESTROY it leads to. Time and point stay 0, as a
// window procedure isn't given them.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_received.push_back({hwnd, message, wParam, lParam, 0, {0, 0}});
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A main window of a class that asks for double-clicks, on the virtual clock.
struct WindowFixture : ::testing::Test {
    HWND hwnd = nullptr;
    void SetUp() override
    {
        PlatformUseBackend(PlatformBackend::Headless);
        PlatformSetVirtualClock(10);
        PlatformSetVirtualTime(1000);
        WNDCLASSA wc = {};
        // Without CS_DBLCLKS the second of two quick clicks arrives as a plain WM_LBUTTONDOWN.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "_Test_class32";
        RegisterClassA(&wc);
        // The class name is written in another case than at registration, since class names are
        // matched without regard to case.
        hwnd = CreateWindowExA(0, "_test_CLASS32", "Kolvane", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        // Drops what the creation sent, so a test sees only what it causes itself.
        g_received.clear();
    }
    void TearDown() override
    {
        // Some tests destroy the window themselves, hence the check. The queue is emptied after
        // the window is gone and while the virtual clock still runs, so nothing left over, such as
        // a quit request, reaches the next test.
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {}
        PlatformSetInputScriptText("", nullptr);
        PlatformSetVirtualClock(0);
    }
    // Runs the main loop until the queue has been empty for the given number of passes.
    std::vector<MSG> Drain(int idlePasses = 1)
    {
        std::vector<MSG> taken;
        MSG msg;
        // Idle passes are added up, and a message in between doesn't reset the count. With steps
        // of 10 ms, Drain(60) from 1000 takes the clock to 1600 or beyond, past a script that ends
        // at 1400.
        for (int idle = 0; idle < idlePasses;) {
            if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                taken.push_back(msg);
                // Key messages become WM_CHAR messages in the queue here, so the same loop takes
                // those out on a later pass.
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            } else {
                ++idle;
            }
        }
        return taken;
    }
};

std::vector<UINT> MessagesOf(const std::vector<MSG>& list)
{
    std::vector<UINT> ids;
    for (const auto& m : list) ids.push_back(m.message);
    return ids;
}

} // namespace

TEST_F(WindowFixture, PostedMessagesComeInOrderAndRangesPickTheirOwn)
{
    PostMessageA(hwnd, WM_USER + 1, 1, 0);
    PostMessageA(hwnd, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageA(hwnd, WM_COMMAND, 19023, 0);
    PostQuitMessage(7);
    // The steps share one queue, so their order matters: what one removes, the next no longer
    // finds, and PM_NOREMOVE shows the same message again. WM_COMMAND comes out before the older
    // WM_USER + 1 because the range passes over that one. The quit request appears only to the
    // open range 0, 0.
    struct Step {
        UINT min, max, flags;
        UINT expected; // 0: nothing
    } steps[] = {
        {WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE, WM_KEYDOWN},
        {WM_KEYFIRST, WM_KEYLAST, PM_REMOVE, WM_KEYDOWN},
        {WM_KEYFIRST, WM_KEYLAST, PM_REMOVE, 0},  // keys purged; the quit request stays
        {WM_COMMAND, WM_COMMAND, PM_REMOVE, WM_COMMAND},
        {0, 0, PM_REMOVE, WM_USER + 1},
        {0, 0, PM_NOREMOVE, WM_QUIT},
        {0, 0, PM_REMOVE, WM_QUIT},
        {0, 0, PM_REMOVE, 0},
    };
    for (const auto& s : steps) {
        MSG msg = {};
        BOOL got = PeekMessageA(&msg, nullptr, s.min, s.max, s.flags);
        EXPECT_EQ(got ? msg.message : 0u, s.expected) << std::hex << s.min << "-" << s.max;
        if (got && msg.message == WM_QUIT) {
            EXPECT_EQ(msg.wParam, 7u);
        }
    }
}

TEST_F(WindowFixture, PostsFromOtherThreadsAllArriveInTheirOrder)
{
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < kEach; ++i) PostMessageA(hwnd, WM_MOUSEMOVE, WPARAM(t), LPARAM(i));
        });
    // All threads must be done before the queue is read, or an empty peek could mean "not yet"
    // instead of "no more".
    for (auto& thread : threads) thread.join();
    // Holds the count expected next from each thread: wParam says who posted and lParam is that
    // thread's running number. The threads may mix in any way, but each one's numbers must come
    // without a gap. The total of 4 * 500 = 2000 also shows that posted mouse moves aren't merged.
    std::vector<int> next(kThreads, 0);
    MSG msg;
    int total = 0;
    while (PeekMessageA(&msg, hwnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
        ASSERT_LT(msg.wParam, WPARAM(kThreads));
        EXPECT_EQ(msg.lParam, LPARAM(next[msg.wParam]++));
        ++total;
    }
    EXPECT_EQ(total, kThreads * kEach);
}

TEST_F(WindowFixture, WindowsGetCreatePaintCloseAndDestroy)
{
    DestroyWindow(hwnd);
    g_received.clear();
    hwnd = CreateWindowExA(0, "_Test_class32", "Kolvane", WS_POPUP | WS_VISIBLE, 0, 0, 320, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // The record is read before the first peek, so these messages have to be sent during the
    // creation itself and not wait in the queue.
    std::vector<UINT> created = MessagesOf(g_received);
    EXPECT_EQ(created.front(), UINT(WM_NCCREATE));
    EXPECT_NE(std::find(created.begin(), created.end(), UINT(WM_CREATE)), created.end());
    EXPECT_NE(std::find(created.begin(), created.end(), UINT(WM_ACTIVATEAPP)), created.end());
    RECT client;
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 200);
    // The shown window paints once; the default procedure validates it.
    EXPECT_EQ(MessagesOf(Drain()), std::vector<UINT>{WM_PAINT});
    InvalidateRect(hwnd, nullptr, FALSE);
    // Has the window painted at once, and the default procedure validates it, so the queue has no
    // WM_PAINT left to give.
    UpdateWindow(hwnd);
    EXPECT_EQ(MessagesOf(Drain()), std::vector<UINT>{});
    // WM_CLOSE goes to WM_DESTROY through the default procedure; messages to a
    // destroyed window are dropped.
    PostMessageA(hwnd, WM_USER, 0, 0);
    g_received.clear();
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(MessagesOf(g_received), (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(PostMessageA(hwnd, WM_USER, 0, 0));
    EXPECT_EQ(MessagesOf(Drain()), std::vector<UINT>{});
}

TEST(WindowGeometry, FramesAddToTheClientArea)
{
    // The frame takes 3 on the left, right and bottom and 22 at the top, so a client area of 640
    // by 480 needs a window of 646 by 505. A popup without a caption gets no frame, and its
    // rectangle stays as it was.
    struct Case {
        DWORD style, exStyle;
        RECT expected;
    } cases[] = {
        {WS_POPUP, WS_EX_TOPMOST, {0, 0, 640, 480}},
        {WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, {-3, -22, 643, 483}},
        {WS_OVERLAPPEDWINDOW, 0, {-3, -22, 643, 483}},
    };
    for (const auto& c : cases) {
        RECT r = {0, 0, 640, 480};
        ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, FALSE, c.exStyle));
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_GE(work.right - work.left, 640);
}

TEST_F(WindowFixture, TimersFireOnTheVirtualClockWithAnyId)
{
    static int panel;
    // A pointer fills the whole width of UINT_PTR, so the id survives only if it isn't cut to 32
    // bits on its way into wParam.
    UINT_PTR id = reinterpret_cast<UINT_PTR>(&panel); // an object's address as the id
    // With 10 ms for each empty pass, 100 ms take 10 passes. In the second row the timer is due at
    // 0xFFFFFFF0 + 100, which wraps to 84; a plain "now >= due" would be true at once and give 0
    // passes.
    struct Case {
        uint32_t start;
        UINT elapse;
        int passes; // empty passes of the main loop before the first WM_TIMER
    } cases[] = {
        {1000, 100, 10},
        {0xFFFFFFF0u, 100, 10}, // across the 32-bit wrap of the clock
        {5000, 5000, 500},
        {5000, 1, 1},           // shorter than the smallest period: 10 ms
    };
    for (const auto& c : cases) {
        PlatformSetVirtualTime(c.start);
        ASSERT_NE(SetTimer(hwnd, id, c.elapse, nullptr), 0u);
        int passes = 0;
        MSG msg;
        while (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ++passes;
        EXPECT_EQ(passes, c.passes) << c.start;
        EXPECT_EQ(msg.message, UINT(WM_TIMER));
        EXPECT_EQ(msg.wParam, id);
        EXPECT_EQ(msg.hwnd, hwnd);
        EXPECT_EQ(msg.time, c.start + uint32_t(c.passes) * 10u);
        // The next case jumps to another time, where a timer still running from this one could
        // fire and spoil the count.
        ASSERT_TRUE(KillTimer(hwnd, id));
    }
    EXPECT_FALSE(KillTimer(hwnd, id));
    // Repeating, and Sleep moves the virtual clock too.
    uint32_t before = timeGetTime();
    SetTimer(hwnd, 2, 50, nullptr);
    // The 120 ms hold two periods of 50, yet only one WM_TIMER may be waiting afterwards.
    Sleep(120);
    EXPECT_EQ(timeGetTime() - before, 120u);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)); // no pile-up of missed ticks
    KillTimer(hwnd, 2);
}

TEST(Clock, CountersShareOneClock)
{
    PlatformSetVirtualClock(10);
    PlatformSetVirtualTime(0xFFFFFFFFu);
    EXPECT_EQ(timeGetTime(), 0xFFFFFFFFu);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFFFu);
    // 0xFFFFFFFF + 2 wraps to 1. The performance counter then shows 1000, since one millisecond is
    // 1000 counts at a frequency of 1000000 per second.
    PlatformAdvanceClock(2);
    EXPECT_EQ(timeGetTime(), 1u);
    EXPECT_EQ(timeGetTime() - 0xFFFFFFFFu, 2u); // unsigned differences survive the wrap
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    EXPECT_EQ(frequency.QuadPart, 1000000);
    EXPECT_EQ(counter.QuadPart, 1000);
    PlatformSetVirtualClock(0);
    DWORD a = timeGetTime();
    DWORD b = timeGetTime();
    // Unsigned, so a clock that went backwards would give a huge difference and fail.
    EXPECT_LE(b - a, 1000u); // monotonic
}

TEST(Clock, APinnedCalendarGoesOnWithTheClockAcrossItsWrap)
{
    PlatformSetVirtualClock(10);
    // The wrap is only 256 ms away from here, so the 2500 ms cross it. The calendar counts whole
    // seconds and moves on by 2.
    PlatformSetVirtualTime(0xFFFFFF00u);
    PlatformSetCalendarTime(1805000000);
    EXPECT_EQ(PlatformCalendarTime(), 1805000000);
    PlatformAdvanceClock(2500); // past the 32-bit wrap of timeGetTime
    EXPECT_EQ(PlatformCalendarTime(), 1805000002);
    // Zero releases the pinned calendar.
    PlatformSetCalendarTime(0);
    PlatformSetVirtualClock(0);
    const int64_t nSystem = int64_t(std::time(nullptr));
    // The two clocks are read one after the other, and a second may begin in between, so a
    // difference of 1 is allowed.
    EXPECT_LE(std::abs(PlatformCalendarTime() - nSystem), 1) << "the system's clock again";
}

TEST_F(WindowFixture, ScriptedKeysBecomeKeyMessagesCharactersAndInputRecords)
{
    static std::vector<BackendInputEvent> records;
    records.clear();
    // The callback captures nothing and can reach the records because they are static. They
    // outlive the test, which is why they are cleared before use.
    BackendSetInputSink([](const BackendInputEvent& e, void*) { records.push_back(e); }, nullptr);
    ASSERT_TRUE(PlatformSetInputScriptText("1100 keydown VK_SHIFT\n"
                                           "1100 key a\n"
                                           "1100 keyup VK_SHIFT\n"
                                           "1200 key A   # lower case without shift\n"
                                           "1200 key 1\n"
                                           "1300 key VK_OEM_MINUS\n"
                                           "1300 key VK_RETURN\n"
                                           "1400 key VK_LEFT\n",
                                           nullptr));
    std::vector<MSG> taken = Drain(60);
    std::string chars;
    int keyDowns = 0;
    for (const auto& m : taken) {
        if (m.message == WM_CHAR) chars += char(m.wParam);
        if (m.message == WM_KEYDOWN) ++keyDowns;
    }
    // A letter in the script names a key and not a character: "key a" with shift held gives A, and
    // "key A" without it gives a. Shift and the left arrow give no character but do count among
    // the seven key-downs.
    EXPECT_EQ(chars, "Aa1-\r");
    EXPECT_EQ(keyDowns, 7);
    // The records carry DirectInput codes and the clock's time.
    std::vector<std::pair<uint32_t, uint32_t>> downs;
    for (const auto& r : records)
        if (r.kind == BackendInputEvent::KeyDown) downs.push_back({r.dikCode, r.time});
    // In the order of the script. The code belongs to the key, so A is 0x1E with and without
    // shift.
    std::vector<std::pair<uint32_t, uint32_t>> expected = {{0x2A, 1100}, {0x1E, 1100}, {0x1E, 1200}, {0x02, 1200},
                                                          {0x0C, 1300}, {0x1C, 1300}, {0xCB, 1400}};
    EXPECT_EQ(downs, expected);
    // The left arrow is an extended key in the message too.
    for (const auto& m : taken)
        if (m.message == WM_KEYDOWN && m.wParam == VK_LEFT) {
            // Bits 16 to 23 hold the scan code and bit 24 marks an extended key, so 0x14B is scan
            // code 0x4B with the mark. The input record writes the same key as 0xCB, which is 0x4B
            // + 0x80.
            EXPECT_EQ((m.lParam >> 16) & 0x1FF, 0x14B);
        }
    // TearDown doesn't take the sink off, so without this the keys of later tests would go on into
    // these records.
    BackendSetInputSink(nullptr, nullptr);
}

TEST_F(WindowFixture, ScriptedMouseGivesClientPositionsAndDoubleClicks)
{
    ASSERT_TRUE(PlatformSetInputScriptText("1100 move 10 20\n"
                                           "1200 click 100 50\n"
                                           "1300 click 101 51\n"   // soon and near: a double-click
                                           "2000 click 101 51\n"   // too late: a click again
                                           "2100 rbuttondown 5 6\n"
                                           "2100 rbuttonup 5 6\n",
                                           nullptr));
    std::vector<MSG> taken = Drain(120);
    std::vector<std::tuple<UINT, int, int>> mouse;
    for (const auto& m : taken)
        if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST)
            mouse.emplace_back(m.message, GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam));
    // A click at a new place gives a move first. The click at 2000 stays where the last one was
    // and gives none, and coming 700 ms after it, it is a plain WM_LBUTTONDOWN. A double-click
    // takes the place of the second button-down and doesn't follow it.
    std::vector<std::tuple<UINT, int, int>> expected = {
        {WM_MOUSEMOVE, 10, 20},     {WM_MOUSEMOVE, 100, 50},    {WM_LBUTTONDOWN, 100, 50}, {WM_LBUTTONUP, 100, 50},
        {WM_MOUSEMOVE, 101, 51},    {WM_LBUTTONDBLCLK, 101, 51}, {WM_LBUTTONUP, 101, 51},  {WM_LBUTTONDOWN, 101, 51},
        {WM_LBUTTONUP, 101, 51},    {WM_MOUSEMOVE, 5, 6},       {WM_RBUTTONDOWN, 5, 6},    {WM_RBUTTONUP, 5, 6},
    };
    EXPECT_EQ(mouse, expected);
}

TEST_F(WindowFixture, ScriptedCloseEndsTheLoop)
{
    ASSERT_TRUE(PlatformSetInputScriptText("1500 close\n", nullptr));
    MSG msg;
    int passes = 0;
    for (;;) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) break;
            DispatchMessageA(&msg);
            // The default procedure has destroyed the window by now, but that alone doesn't end
            // the loop; the quit request must be posted here.
            if (msg.message == WM_CLOSE) PostQuitMessage(0);
        } else {
            // The close is due after 50 passes, so the limit only keeps a lost event from looping
            // for ever.
            ASSERT_LT(++passes, 1000);
        }
    }
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(timeGetTime(), 1500u);
}

TEST_F(WindowFixture, ScriptedFocusChangesReachTheMainWindow)
{
    // The first line makes sure the program starts active; a repeated state changes nothing.
    ASSERT_TRUE(PlatformSetInputScriptText("1010 activate\n1100 deactivate\n1150 DEACTIVATE\n1200 activate\n", nullptr));
    Drain(30);
    std::vector<WPARAM> focus;
    for (const auto& m : g_received)
        if (m.message == WM_ACTIVATEAPP && m.hwnd == hwnd) focus.push_back(m.wParam);
    // Whether the first "activate" reports TRUE depends on the window being active already, so a
    // TRUE at the front is dropped. What remains shows that the second deactivation, which is also
    // written in capitals, adds no message.
    if (!focus.empty() && focus.front() == TRUE) focus.erase(focus.begin());
    EXPECT_EQ(focus, (std::vector<WPARAM>{FALSE, TRUE}));
}

// A wait holds the script until its text is written, counting what came since the wait before
// it (or since the start), and the events after it keep their distance from it.
TEST_F(WindowFixture, AScriptedWaitHoldsTheLaterEventsUntilItsTextIsWritten)
{
    ASSERT_TRUE(PlatformSetInputScriptText(
        "1100 wait 3000 the door opens\n1200 move 1 1\n1200 wait 3000 the door opens\n1300 close\n", nullptr));
    MSG msg;
    int passes = 0;
    bool bEarly = false, bLate = false;
    uint32_t written = 0;
    for (;;) {
        const uint32_t now = timeGetTime();
        // Written before the first wait is due at 1100, and it still counts, because that wait
        // looks back to the start. The second wait looks back only to the first, so this text
        // can't end it and the script stands still until the text of 1500.
        if (!bEarly && now >= 1050) {
            bEarly = true;
            OutputDebugStringA("before its time: the door opens");
        }
        if (!bLate && now >= 1500) {
            bLate = true;
            written = now;
            OutputDebugStringA("and now the door opens again");
        }
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) break;
            DispatchMessageA(&msg);
            if (msg.message == WM_CLOSE) PostQuitMessage(0);
        } else {
            ASSERT_LT(++passes, 1000);
        }
    }
    EXPECT_FALSE(IsWindow(hwnd));
    // The second wait saw the second line at the next pass, the close came 100 ms after that.
    EXPECT_GE(timeGetTime(), written + 100);
    // The 100 ms between the wait and the close in the script, plus at most three steps of 10 ms
    // for the passes that notice the text and deliver the close.
    EXPECT_LE(timeGetTime(), written + 130);
}

TEST(InputScript, MistakesNameTheirLine)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"10 dance\n", "line 1: unknown event \"dance\""},
        {"# fine\n\nx keydown A\n", "line 3:"},
        {"10 keydown VK_NOTHING\n", "unknown key"},
        {"10 move 5\n", "move takes a position"},
        {"10 click -1 4\n", "click takes a position"},
        {"10 answer MAYBE\n", "answer takes"},
        {"10 screenshot\n", "screenshot takes a file"},
        {"10 activate now\n", "activate takes nothing more"},
        {"10\n", "missing"},
        {"10 wait\n", "wait takes a limit in milliseconds and a text"},
        {"10 wait 5000\n", "wait takes a limit"},
        {"10 wait soon the text\n", "wait takes a limit"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(PlatformSetInputScriptText(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(PlatformLoadInputScript("/nonexistent/script.txt", &error));
    EXPECT_FALSE(error.empty());
}

TEST(MessageBoxes, HeadlessBoxesTakeScriptedAnswersOrTheirDefault)
{
    PlatformUseBackend(PlatformBackend::Headless);
    // Each box uses up one answer, even one that it has no button for. If IDCANCEL were kept after
    // the yes/no box, the retry box would return it instead of IDRETRY.
    ASSERT_TRUE(PlatformSetInputScriptText("0 answer IDNO\n0 answer IDCANCEL\n0 answer IDRETRY\n", nullptr));
    struct Case {
        UINT type;
        int expected;
    } cases[] = {
        {MB_YESNO | MB_ICONQUESTION, IDNO},          // the first answer
        {MB_YESNO, IDYES},                           // IDCANCEL is no button here: the default
        {MB_RETRYCANCEL | MB_ICONERROR, IDRETRY},
        {MB_OKCANCEL, IDOK},                         // no answer left: the default button
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_OK | MB_ICONERROR, IDOK},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageBoxA(nullptr, "Text", "Kolvane", c.type), c.expected) << std::hex << c.type;
    PlatformSetInputScriptText("", nullptr);
}

TEST(Threads, CriticalSectionsAreReentrantAndEventsTimeOut)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // Starts at -1, so a thread that never stored its result can't pass for TRUE or FALSE.
    std::atomic<int> otherGotIt{-1};
    // The try has to come from another thread, since the owner could always enter again. The
    // section was entered twice and is free for others only after the second leave.
    std::thread([&] { otherGotIt = TryEnterCriticalSection(&cs); }).join();
    EXPECT_EQ(otherGotIt, FALSE);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    std::thread([&] {
        otherGotIt = TryEnterCriticalSection(&cs);
        if (otherGotIt) LeaveCriticalSection(&cs);
    }).join();
    EXPECT_EQ(otherGotIt, TRUE);
    DeleteCriticalSection(&cs);

    // The second argument asks for manual reset and the third is the first state: autoEvent starts
    // unset and is cleared by the wait that takes it, manualEvent starts set and stays so until
    // ResetEvent.
    HANDLE autoEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE manualEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 20), WAIT_TIMEOUT);
    SetEvent(autoEvent);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT); // taken by the wait
    EXPECT_EQ(WaitForSingleObject(manualEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manualEvent, 0), WAIT_OBJECT_0); // stays set
    HANDLE both[2] = {autoEvent, manualEvent};
    // autoEvent was used up by the wait above, so only index 1 can answer.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    ResetEvent(manualEvent);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
    CloseHandle(autoEvent);
    CloseHandle(manualEvent);
    // A closed handle must give WAIT_FAILED; WAIT_TIMEOUT would look like an event that is merely
    // unset.
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_FAILED);
}

TEST(Threads, StartWaitAndExitCode)
{
    // Static, so that the thread function can use it without a capture; its one parameter carries
    // the 42 that comes back as the exit code.
    static HANDLE started;
    started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        SetEvent(started);
        return DWORD(reinterpret_cast<uintptr_t>(p));
    }, reinterpret_cast<LPVOID>(uintptr_t(42)), CREATE_SUSPENDED, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(WaitForSingleObject(started, 20), WAIT_TIMEOUT); // still suspended
    ResumeThread(thread);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    CloseHandle(thread);
    CloseHandle(started);
}

// On the real clock a wait for events sleeps until one is set: each setting from another
// thread wakes it with that event's index (none is lost between its look and its sleep), a
// wait that runs out returns no sooner than asked, and a wait on a thread's handle (whose end
// is not announced) still sees the end.
TEST(Threads, WaitsForEventsOnTheRealClockWakeForEverySetting)
{
    PlatformSetVirtualClock(0);
    HANDLE stop = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE input = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE seen = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> nInputs{0}, nOther{0};
    std::thread waiter([&] {
        const HANDLE handles[2] = {stop, input};
        for (;;) {
            const DWORD dw = MsgWaitForMultipleObjects(2, handles, FALSE, 10000, 0);
            if (dw == WAIT_OBJECT_0) break;
            if (dw == WAIT_OBJECT_0 + 1) ++nInputs;
            else ++nOther;
            SetEvent(seen);
        }
    });
    constexpr int kSettings = 200;
    for (int i = 0; i < kSettings; ++i) {
        // The event resets itself and holds one setting at most, so two in a row without a wait
        // between them would count as one. Waiting for the answer after each keeps the total at
        // exactly 200, and the time limit turns a lost wake-up into a failure instead of a hang.
        SetEvent(input);
        ASSERT_EQ(WaitForSingleObject(seen, 10000), WAIT_OBJECT_0) << "setting " << i;
    }
    SetEvent(stop);
    waiter.join();
    EXPECT_EQ(nInputs.load(), kSettings);
    EXPECT_EQ(nOther.load(), 0) << "no wait ran out or failed";

    // On threads of their own: a thread that once waits so stays among the waiters that the
    // virtual clock watches, which this test's own thread must not be.
    std::thread([&] {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(MsgWaitForMultipleObjects(1, &input, FALSE, 30, 0), DWORD(WAIT_TIMEOUT));
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));

        HANDLE thread = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        const HANDLE ends[2] = {input, thread};
        // The input event is unset by now, so only the end of the thread can answer, with index 1.
        EXPECT_EQ(MsgWaitForMultipleObjects(2, ends, FALSE, 10000, 0), DWORD(WAIT_OBJECT_0 + 1));
        CloseHandle(thread);
    }).join();
    for (HANDLE h : {stop, input, seen}) CloseHandle(h);
}

// On the virtual clock a thread's timed wait runs out only as the main loop moves the clock,
// and the main loop goes on only once the thread has done what the time-out gave it and waits
// again (from the time it then reads): after each step the thread has counted exactly the
// time-outs the steps so far hold, whatever the step.
TEST(VirtualClock, EveryStepWaitsUntilTheTimedOutThreadHasDoneItsWork)
{
    struct Case {
        uint32_t nStep;
        DWORD dwPeriod;
    };
    // Step 10 with period 50 times out on every fifth pass, 12 times in 60 passes. Step 7 with
    // period 30 also needs five passes, as 28 ms are too few. With step 70 and period 40 each pass
    // gives one time-out and not two, because the next wait starts from the time already reached.
    const Case cases[] = {{10, 50}, {7, 30}, {40, 40}, {70, 40}};
    struct Shared {
        HANDLE stop;
        DWORD dwPeriod;
        std::atomic<int> nTicks{0};
    };
    for (const Case& c : cases) {
        PlatformSetVirtualClock(c.nStep);
        PlatformSetVirtualTime(1000);
        Shared shared;
        shared.stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        shared.dwPeriod = c.dwPeriod;
        HANDLE thread = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
            Shared& s = *static_cast<Shared*>(p);
            for (;;) {
                if (MsgWaitForMultipleObjects(1, &s.stop, FALSE, s.dwPeriod, 0) != WAIT_TIMEOUT) return 0;
                // Some work between reading and writing the count: a step that went on
                // before the thread was done would see the old count.
                const int n = s.nTicks.load();
                std::this_thread::yield();
                s.nTicks = n + 1;
            }
        }, &shared, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        // The first step waits until the new thread waits, at the time it was started.
        uint32_t now = 1000, deadline = 1000 + c.dwPeriod;
        int nExpected = 0;
        for (int i = 0; i < 60; ++i) {
            PlatformAdvanceClock(c.nStep);
            now += c.nStep;
            // The signed difference keeps the comparison right even across a wrap of the clock.
            if (int32_t(now - deadline) >= 0) {
                ++nExpected;
                // Counted from now and not from the old deadline: with step 7 and period 30 the
                // first time-out comes at 1035, and the next is due at 1065 and seen at 1070. From
                // the old deadline it would be due at 1060 and come one pass too early.
                deadline = now + c.dwPeriod;
            }
            ASSERT_EQ(timeGetTime(), now);
            ASSERT_EQ(shared.nTicks.load(), nExpected) << "step " << c.nStep << ", period " << c.dwPeriod << ", pass " << i;
        }
        SetEvent(shared.stop);
        // shared lives in this loop pass and the thread uses it through a pointer, so the thread
        // must have ended before the scope does.
        EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
        CloseHandle(thread);
        CloseHandle(shared.stop);
    }
    PlatformSetVirtualClock(0);
}

TEST(VirtualClock, AWindowThatNeverValidatesDoesNotStopTime)
{
    PlatformUseBackend(PlatformBackend::Headless);
    PlatformSetVirtualClock(10);
    PlatformSetVirtualTime(0);
    WNDCLASSA wc = {};
    // WM_PAINT is answered without validating, so the window stays due for painting and no peek
    // ever comes back empty. If only empty passes moved the clock, it would stand still; ten peeks
    // must still make 100 ms.
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        return m == WM_PAINT ? 0 : DefWindowProcA(h, m, w, l);
    };
    wc.lpszClassName = "_Lazy_painter";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "_Lazy_painter", "", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    MSG msg;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, UINT(WM_PAINT));
        DispatchMessageA(&msg);
    }
    EXPECT_EQ(timeGetTime(), 100u);
    DestroyWindow(hwnd);
    PlatformSetVirtualClock(0);
}
