// The program's message queue, timers and the message calls.
#include "BackendImpl.h"
#include "LayerInternal.h"
#include "WindowInternal.h"
#include "win/platform.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

using namespace kv;

namespace kv {
void NoteRetrievedInput(const MSG& msg);
}

namespace {

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    uint32_t due;
    TIMERPROC proc;
};

std::mutex g_queueLock;
std::condition_variable g_queueChanged;
std::deque<MSG> g_posted;
bool g_quitPosted = false;
int g_quitCode = 0;
std::vector<Timer> g_timers;
UINT_PTR g_nextTimerId = 1;
DWORD g_lastMessageTime = 0;

bool InRange(UINT message, UINT min, UINT max) { return (min == 0 && max == 0) || (message >= min && message <= max); }

bool WindowMatches(HWND filter, HWND hwnd)
{
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(intptr_t(-1))) return hwnd == nullptr;
    return IsWindowOrChild(filter, hwnd);
}

POINT CursorNow()
{
    POINT p = {0, 0};
    GetCursorPos(&p);
    return p;
}

// Timer ids are unsigned and wrap with the clock: due when (now - due) is "not negative".
bool IsDue(uint32_t now, uint32_t due) { return int32_t(now - due) >= 0; }

} // namespace

namespace kv {

void ForgetWindowMessages(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(g_queueLock);
    for (auto it = g_posted.begin(); it != g_posted.end();)
        it = it->hwnd == hwnd ? g_posted.erase(it) : it + 1;
    for (auto it = g_timers.begin(); it != g_timers.end();)
        it = it->hwnd == hwnd ? g_timers.erase(it) : it + 1;
}

// Puts a message at the front (the character of a key comes before later input).
void PostFront(const MSG& msg)
{
    std::lock_guard<std::mutex> lock(g_queueLock);
    g_posted.push_front(msg);
    g_queueChanged.notify_all();
}

} // namespace kv

BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (hWnd && !IsLiveWindow(hWnd)) return Fail(1400);
    MSG msg = {hWnd, Msg, wParam, lParam, ClockNow(), CursorNow()};
    std::lock_guard<std::mutex> lock(g_queueLock);
    g_posted.push_back(msg);
    g_queueChanged.notify_all();
    return TRUE;
}

BOOL PlatformPostLatestMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (hWnd && !IsLiveWindow(hWnd)) return Fail(1400);
    MSG msg = {hWnd, uMsg, wParam, lParam, ClockNow(), CursorNow()};
    std::lock_guard<std::mutex> lock(g_queueLock);
    for (auto it = g_posted.begin(); it != g_posted.end();)
        it = (it->hwnd == hWnd && it->message == uMsg) ? g_posted.erase(it) : it + 1;
    g_posted.push_back(msg);
    g_queueChanged.notify_all();
    return TRUE;
}

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    // The procedure runs on the calling thread; only posting crosses threads.
    if (!IsLiveWindow(hWnd) || !hWnd->proc) {
        SetLastError(1400);
        return 0;
    }
    return hWnd->proc(hWnd, Msg, wParam, lParam);
}

void PostQuitMessage(int nExitCode)
{
    std::lock_guard<std::mutex> lock(g_queueLock);
    g_quitPosted = true;
    g_quitCode = nExitCode;
    g_queueChanged.notify_all();
}

BOOL PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    if (!lpMsg) return FALSE;
    NoteMainThread();
    PlatformPumpEvents();
    bool remove = wRemoveMsg & PM_REMOVE;
    uint32_t now = ClockNow();
    {
        std::lock_guard<std::mutex> lock(g_queueLock);
        // Posted messages first, in the order they came.
        for (auto it = g_posted.begin(); it != g_posted.end(); ++it) {
            if (!InRange(it->message, wMsgFilterMin, wMsgFilterMax) || !WindowMatches(hWnd, it->hwnd)) continue;
            *lpMsg = *it;
            if (remove) {
                g_posted.erase(it);
                NoteRetrievedInput(*lpMsg);
            }
            g_lastMessageTime = lpMsg->time;
            return TRUE;
        }
        // Then the quit request, whatever the window filter.
        if (g_quitPosted && InRange(WM_QUIT, wMsgFilterMin, wMsgFilterMax)) {
            *lpMsg = {nullptr, WM_QUIT, WPARAM(g_quitCode), 0, now, CursorNow()};
            if (remove) g_quitPosted = false;
            return TRUE;
        }
    }
    // Then painting, while a window has something to paint.
    if (InRange(WM_PAINT, wMsgFilterMin, wMsgFilterMax)) {
        if (HWND paint = WindowToPaint(hWnd == reinterpret_cast<HWND>(intptr_t(-1)) ? nullptr : hWnd)) {
            *lpMsg = {paint, WM_PAINT, 0, 0, now, CursorNow()};
            // Painting comes only when nothing else waits: the pass goes by, so that a
            // window that never validates cannot stop the virtual clock.
            if (remove) ClockMainLoopPass();
            return TRUE;
        }
    }
    // Then the timers that are due.
    if (InRange(WM_TIMER, wMsgFilterMin, wMsgFilterMax)) {
        std::lock_guard<std::mutex> lock(g_queueLock);
        for (auto& timer : g_timers) {
            if (!IsDue(now, timer.due) || !WindowMatches(hWnd, timer.hwnd)) continue;
            *lpMsg = {timer.hwnd, WM_TIMER, WPARAM(timer.id), LPARAM(reinterpret_cast<intptr_t>(timer.proc)), now, CursorNow()};
            if (remove) timer.due = now + timer.elapse;
            g_lastMessageTime = now;
            return TRUE;
        }
    }
    // Nothing: one pass of the main loop has gone by.
    ClockMainLoopPass();
    return FALSE;
}

BOOL GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    if (!lpMsg) return -1;
    for (;;) {
        if (PeekMessageA(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE)) return lpMsg->message != WM_QUIT;
        if (ClockIsVirtual()) continue;
        // Real time: wait for a post, a little at a time so input and timers are seen.
        std::unique_lock<std::mutex> lock(g_queueLock);
        g_queueChanged.wait_for(lock, std::chrono::milliseconds(5));
    }
}

LRESULT DispatchMessageA(const MSG* lpMsg)
{
    if (!lpMsg) return 0;
    if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
        proc(lpMsg->hwnd, WM_TIMER, UINT_PTR(lpMsg->wParam), lpMsg->time);
        return 0;
    }
    if (!lpMsg->hwnd) return 0;
    return SendMessageA(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

DWORD GetMessageTime() { return g_lastMessageTime; }

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc)
{
    if (hWnd && !IsLiveWindow(hWnd)) return Fail(1400);
    if (uElapse < 10) uElapse = 10;
    uint32_t now = ClockNow();
    std::lock_guard<std::mutex> lock(g_queueLock);
    if (!hWnd) nIDEvent = g_nextTimerId++;
    for (auto& timer : g_timers) {
        if (timer.hwnd == hWnd && timer.id == nIDEvent) {
            timer.elapse = uElapse;
            timer.due = now + uElapse;
            timer.proc = lpTimerFunc;
            return hWnd ? 1 : nIDEvent;
        }
    }
    g_timers.push_back({hWnd, nIDEvent, uElapse, now + uElapse, lpTimerFunc});
    // With a window the old call answered non-zero; without one, the new id.
    return hWnd ? (nIDEvent ? nIDEvent : 1) : nIDEvent;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    std::lock_guard<std::mutex> lock(g_queueLock);
    for (auto it = g_timers.begin(); it != g_timers.end(); ++it) {
        if (it->hwnd == hWnd && it->id == uIDEvent) {
            g_timers.erase(it);
            return TRUE;
        }
    }
    return Fail(ERROR_INVALID_PARAMETER);
}
