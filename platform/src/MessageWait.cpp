// Waiting for events on a thread of the game's own (MsgWaitForMultipleObjects), and the
// virtual clock's hold on such threads: a scripted run must see the same thing every
// time, so the main loop lets a waiting thread finish the work its event or time-out
// gave it before the clock or the script goes on.
#include "LayerInternal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace kv;

namespace {

struct Waiter {
    std::atomic<bool> waiting{false};
    std::atomic<uint64_t> seenEvents{0};
    std::atomic<bool> timed{false};
    std::atomic<uint32_t> deadline{0};  // virtual milliseconds
};

// Never destroyed: a thread still leaving while the process exits takes itself off the
// list after the static objects are gone.
std::mutex& g_waitersLock = *new std::mutex;
std::vector<Waiter*>& g_waiters = *new std::vector<Waiter*>;
std::atomic<uint64_t> g_eventsSet{0};
// Threads that woke and have not yet come back to wait.
std::atomic<int> g_busy{0};

// What a waiting thread looks for (an event set, the virtual clock moved) is announced
// here: between two looks it waits for the next announcement, a millisecond at most, so
// that a thread on the virtual clock answers at once instead of a sleep later.
std::mutex& g_changeLock = *new std::mutex;
std::condition_variable& g_change = *new std::condition_variable;
// Announcements so far, counted under g_changeLock: a waiter that read the count before its
// look sleeps only while no announcement came since, so none is missed.
std::atomic<uint64_t> g_changes{0};
template <class Duration> void WaitForChange(uint64_t seen, Duration most)
{
    std::unique_lock<std::mutex> lock(g_changeLock);
    g_change.wait_for(lock, most, [&] { return g_changes.load() != seen; });
}

// A thread that comes back to wait, first blocks or leaves is announced here: the main
// loop's wait for quiet threads sleeps until the next announcement and looks again only
// then. Each way a thread goes quiet is announced, so the wait never sleeps past the moment
// the last thread is quiet (a timed look on a busy machine left the core idle for the rest
// of it).
std::mutex& g_quietLock = *new std::mutex;
std::condition_variable& g_quiet = *new std::condition_variable;
std::atomic<uint64_t> g_quietChanges{0};
void NoteQuieter()
{
    {
        std::lock_guard<std::mutex> lock(g_quietLock);
        ++g_quietChanges;
    }
    g_quiet.notify_all();
}

// Whether every handle is an event, whose setting is announced; a thread's end is not, so a
// wait that includes one looks again every millisecond.
bool AllAnnounced(DWORD nCount, const HANDLE* pHandles)
{
    if (nCount == 0 || nCount > 64 || !pHandles) return false;
    for (DWORD i = 0; i < nCount; ++i)
        if (!LookUpObject(pHandles[i], KernelObject::Kind::Event)) return false;
    return true;
}

struct ThreadWaiter {
    Waiter waiter;
    bool registered = false;
    bool busy = false;
    // A new thread counts as busy until it first waits or sleeps.
    bool starting = false;

    void Register()
    {
        if (registered) return;
        std::lock_guard<std::mutex> lock(g_waitersLock);
        g_waiters.push_back(&waiter);
        registered = true;
    }
    void SetBusy(bool bBusy)
    {
        if (busy == bBusy) return;
        busy = bBusy;
        if (bBusy) ++g_busy;
        else --g_busy;
    }
    ~ThreadWaiter()
    {
        if (registered) {
            std::lock_guard<std::mutex> lock(g_waitersLock);
            g_waiters.erase(std::remove(g_waiters.begin(), g_waiters.end(), &waiter), g_waiters.end());
        }
        SetBusy(false);
        Started();
        NoteQuieter();
    }
    // Whether the thread was still starting.
    bool Started()
    {
        if (!starting) return false;
        starting = false;
        // Not announced here: inside a wait the thread is not yet on the list, and would look
        // quiet before its first look at its events (the wait announces it once it waits).
        --g_busy;
        return true;
    }
};

thread_local ThreadWaiter t_waiter;

bool ThreadsQuiet()
{
    if (g_busy.load() != 0) return false;
    const uint64_t events = g_eventsSet.load();
    const uint32_t now = ClockNow();
    std::lock_guard<std::mutex> lock(g_waitersLock);
    for (const Waiter* w : g_waiters) {
        if (!w->waiting.load() || w->seenEvents.load() != events) return false;
        if (w->timed.load() && int32_t(now - w->deadline.load()) >= 0) return false;
    }
    return true;
}

// Whether a handle is signalled now (taking an auto-reset event), without waiting.
DWORD Poll(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll)
{
    if (fWaitAll || nCount == 0 || nCount > 64 || !pHandles) return WaitForMultipleObjects(nCount, pHandles, fWaitAll, 0);
    for (DWORD i = 0; i < nCount; ++i) {
        const DWORD dwResult = WaitForSingleObject(pHandles[i], 0);
        if (dwResult == WAIT_OBJECT_0) return WAIT_OBJECT_0 + i;
        if (dwResult == WAIT_FAILED) return WAIT_FAILED;
    }
    return WAIT_TIMEOUT;
}

} // namespace

namespace kv {

void NoteEventSet() { ++g_eventsSet; }

void NoteWaitChange()
{
    {
        std::lock_guard<std::mutex> lock(g_changeLock);
        ++g_changes;
    }
    g_change.notify_all();
}

void NoteThreadCreated() { ++g_busy; }
void NoteThreadRunning() { t_waiter.starting = true; }
void NoteThreadBlocks()
{
    // Outside a wait for events the thread is quiet from here on.
    if (t_waiter.Started()) NoteQuieter();
}

void WaitForQuietThreads()
{
    if (!ClockIsVirtual()) return;
    {
        std::lock_guard<std::mutex> lock(g_waitersLock);
        if (g_waiters.empty() && g_busy.load() == 0) return;
    }
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        // The count is read before the look: an announcement after it ends the sleep.
        const uint64_t seen = g_quietChanges.load();
        if (ThreadsQuiet()) return;
        if (std::chrono::steady_clock::now() >= giveUp) {
            Trace("a waiting thread did not come back to wait");
            return;
        }
        std::unique_lock<std::mutex> lock(g_quietLock);
        g_quiet.wait_until(lock, giveUp, [&] { return g_quietChanges.load() != seen; });
    }
}

} // namespace kv

DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds, DWORD)
{
    ThreadWaiter& self = t_waiter;
    self.Started();
    self.Register();
    self.SetBusy(false);
    const bool bVirtual = ClockIsVirtual();
    const bool bTimed = dwMilliseconds != INFINITE;
    const uint32_t dwVirtualEnd = ClockNow() + (bTimed ? dwMilliseconds : 0);
    const auto realEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(bTimed ? dwMilliseconds : 0);
    auto wake = [&](DWORD dwResult) {
        self.SetBusy(true);
        self.waiter.waiting = false;
        return dwResult;
    };
    // A wait for events sleeps until one is set, the time is up or (on the virtual clock) the
    // clock moves, rather than looking again every millisecond (the menus' mouse thread woke
    // a thousand times a second for nothing; on the virtual clock each needless look was a
    // thread switch of the main loop's).
    const bool bAnnounced = !fWaitAll && AllAnnounced(nCount, pHandles);
    for (;;) {
        const uint64_t events = g_eventsSet.load();
        const uint64_t changes = g_changes.load();
        const DWORD dwResult = Poll(nCount, pHandles, fWaitAll);
        if (dwResult != WAIT_TIMEOUT) return wake(dwResult);
        if (bTimed) {
            const bool bOver = bVirtual ? int32_t(ClockNow() - dwVirtualEnd) >= 0
                                        : std::chrono::steady_clock::now() >= realEnd;
            if (bOver) return wake(WAIT_TIMEOUT);
        }
        self.waiter.timed = bVirtual && bTimed;
        self.waiter.deadline = dwVirtualEnd;
        self.waiter.seenEvents = events;
        self.waiter.waiting = true;
        if (bVirtual) NoteQuieter();
        if (bAnnounced) {
            // At most a tenth of a second between looks all the same.
            auto most = std::chrono::steady_clock::duration(std::chrono::milliseconds(100));
            if (bTimed && !bVirtual) most = std::min(most, realEnd - std::chrono::steady_clock::now());
            WaitForChange(changes, std::max(most, std::chrono::steady_clock::duration::zero()));
        } else {
            WaitForChange(changes, std::chrono::milliseconds(1));
        }
    }
}
