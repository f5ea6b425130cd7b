// The one clock of timeGetTime, GetTickCount, the high-resolution counter and the
// message times: monotonic, starting near zero, or virtual for scripted runs.
#include "LayerInternal.h"
#include "win/platform.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

using namespace kv;

namespace {

const std::chrono::steady_clock::time_point g_start = std::chrono::steady_clock::now();
std::atomic<uint32_t> g_virtualStep{0};
std::atomic<uint32_t> g_virtualNow{0};
std::atomic<uint32_t> g_readsWithoutStep{0};
std::atomic<bool> g_mainThreadKnown{false};
std::thread::id g_mainThread;

uint64_t RealMicroseconds()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - g_start).count());
}

} // namespace

namespace kv {

bool ClockIsVirtual() { return g_virtualStep.load() != 0; }
uint32_t ClockStep() { return g_virtualStep.load(); }

uint32_t ClockNow()
{
    if (!ClockIsVirtual()) return uint32_t(RealMicroseconds() / 1000u);
    // A loop that waits on the clock without ever passing the main loop still
    // sees time go by, so that it ends.
    if (IsMainThread() && ++g_readsWithoutStep > 100000u) {
        g_readsWithoutStep = 0;
        g_virtualNow += 1;
        NoteWaitChange(); // timed waits may be over
    }
    return g_virtualNow.load();
}

void ClockMainLoopPass()
{
    if (ClockIsVirtual()) PlatformAdvanceClock(g_virtualStep.load());
}

void NoteMainThread()
{
    if (!g_mainThreadKnown.load()) {
        g_mainThread = std::this_thread::get_id();
        g_mainThreadKnown = true;
    }
}

bool IsMainThread()
{
    NoteMainThread();
    return std::this_thread::get_id() == g_mainThread;
}

} // namespace kv

void PlatformSetVirtualClock(uint32_t stepMs)
{
    // The thread that puts the clock on virtual time runs the main loop: known before any other
    // thread's first look at the clock could take its place.
    NoteMainThread();
    if (stepMs && !ClockIsVirtual()) g_virtualNow = uint32_t(RealMicroseconds() / 1000u);
    g_virtualStep = stepMs;
}

void PlatformSetVirtualTime(uint32_t now)
{
    g_virtualNow = now;
    NoteWaitChange(); // timed waits may be over
}

void PlatformAdvanceClock(uint32_t ms)
{
    if (!ClockIsVirtual()) return;
    g_readsWithoutStep = 0;
    // A thread started just before comes to its first wait at the time it was started,
    // not a step later; then every thread does what the new time gives it.
    const bool bMain = IsMainThread();
    if (bMain) WaitForQuietThreads();
    g_virtualNow += ms;
    NoteWaitChange(); // timed waits may be over
    if (bMain) WaitForQuietThreads();
}

namespace {
std::atomic<int64_t> g_pinnedCalendar{0};
std::atomic<uint32_t> g_pinnedAt{0};
} // namespace

int64_t PlatformCalendarTime()
{
    const int64_t pinned = g_pinnedCalendar.load();
    if (!pinned) return int64_t(std::time(nullptr));
    return pinned + int64_t((ClockNow() - g_pinnedAt.load()) / 1000u);
}

void PlatformSetCalendarTime(int64_t seconds)
{
    g_pinnedAt = ClockNow();
    g_pinnedCalendar = seconds;
}

DWORD timeGetTime() { return ClockNow(); }
DWORD GetTickCount() { return ClockNow(); }
UINT timeBeginPeriod(UINT) { return TIMERR_NOERROR; }
UINT timeEndPeriod(UINT) { return TIMERR_NOERROR; }

BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency)
{
    if (!lpFrequency) return FALSE;
    lpFrequency->QuadPart = 1000000;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpCount)
{
    if (!lpCount) return FALSE;
    lpCount->QuadPart = ClockIsVirtual() ? LONGLONG(ClockNow()) * 1000 : LONGLONG(RealMicroseconds());
    return TRUE;
}

void Sleep(DWORD dwMilliseconds)
{
    if (ClockIsVirtual() && IsMainThread()) {
        // Virtual time passes at once; the other threads still get to run.
        PlatformAdvanceClock(dwMilliseconds);
        std::this_thread::yield();
        return;
    }
    NoteThreadBlocks();
    if (dwMilliseconds == 0) std::this_thread::yield();
    else std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}
