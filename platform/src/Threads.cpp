// Threads, events, critical sections and waiting.
#include "LayerInternal.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace kv;

namespace {

// Provides Win32 threads, events, critical sections, waits and interlocked operations on top of
// the C++ library and atomic builtins. CreateThread starts a detached std::thread and returns a
// handle object; both share a ThreadState, through which start, end and exit code are passed.
// Events and threads offer the same Wait method, so the wait functions look up an object by handle
// and need not know its kind. The Note calls report thread starts, blocking waits and event
// changes to the rest of the layer.
std::atomic<DWORD> g_nextThreadId{1};
// 0 means that no id has been given yet, which works because the counter starts at 1.
thread_local DWORD t_threadId = 0;

// A thread not started by CreateThread, such as the main one, gets its id when it first asks.
// CreateThread sets the id itself before the thread's routine runs.
DWORD ThisThreadId()
{
    if (t_threadId == 0) t_threadId = g_nextThreadId++;
    return t_threadId;
}

// An event that stays signalled until ResetEvent when manualReset is true, and otherwise lets one
// waiter through per signal. The lock guards signalled.
struct EventObject : KernelObject {
    EventObject(bool manual, bool initial) : KernelObject(Kind::Event), manualReset(manual), signalled(initial) {}
    std::mutex lock;
    std::condition_variable changed;
    bool manualReset;
    bool signalled;

    bool IsWaitable() const override { return true; }
    bool Wait(DWORD timeoutMs) override
    {
        std::unique_lock<std::mutex> guard(lock);
        auto ready = [this] { return signalled; };
        // A look without waiting takes no trip through the kernel's wait.
        if (timeoutMs == 0) {
            if (!signalled) return false;
        } else if (timeoutMs == INFINITE) changed.wait(guard, ready);
        else if (!changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), ready)) return false;
        // Cleared under the same lock that saw it set, so two waiters cannot both take one signal.
        if (!manualReset) signalled = false;
        return true;
    }
};

// Held by shared_ptr from both the running thread and its ThreadObject, so it outlives whichever
// of them goes first. The lock guards the fields below.
struct ThreadState {
    std::mutex lock;
    std::condition_variable changed;
    bool started = false; // false while created suspended
    bool done = false;
    // Reads as STILL_ACTIVE until the routine has returned.
    DWORD exitCode = STILL_ACTIVE;
};

struct ThreadObject : KernelObject {
    explicit ThreadObject(std::shared_ptr<ThreadState> s) : KernelObject(Kind::Thread), state(std::move(s)) {}
    std::shared_ptr<ThreadState> state;
    bool IsWaitable() const override { return true; }
    bool Wait(DWORD timeoutMs) override
    {
        std::unique_lock<std::mutex> guard(state->lock);
        auto ready = [this] { return state->done; };
        if (timeoutMs == INFINITE) {
            state->changed.wait(guard, ready);
            return true;
        }
        // Unlike an automatic event, a finished thread is not used up by a wait: done stays true
        // and later waits succeed at once. A timeout of 0 is a plain look.
        return state->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), ready);
    }
};

} // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, size_t, LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                    DWORD dwCreationFlags, LPDWORD lpThreadId)
{
    if (!lpStartAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto state = std::make_shared<ThreadState>();
    state->started = !(dwCreationFlags & CREATE_SUSPENDED);
    // Taken here rather than in the new thread, so that lpThreadId can be filled in without
    // waiting for the thread to run.
    DWORD id = g_nextThreadId++;
    try {
        std::thread([state, lpStartAddress, lpParameter, id] {
            t_threadId = id;
            {
                std::unique_lock<std::mutex> guard(state->lock);
                // A suspended thread really exists but stops here until ResumeThread. Testing
                // started means that a resume which comes before this wait is not lost.
                state->changed.wait(guard, [&] { return state->started; });
            }
            NoteThreadRunning();
            DWORD code = lpStartAddress(lpParameter);
            std::lock_guard<std::mutex> guard(state->lock);
            // The exit code is stored before done under one lock, so whoever sees the thread
            // finished also sees its code.
            state->exitCode = code;
            state->done = true;
            state->changed.notify_all();
        }).detach();
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A suspended thread is reported by ResumeThread instead, when it is allowed to run.
    if (state->started) NoteThreadCreated();
    if (lpThreadId) *lpThreadId = id;
    return RegisterObject(new ThreadObject(state));
}

DWORD ResumeThread(HANDLE hThread)
{
    auto* thread = ObjectOf<ThreadObject>(hThread, KernelObject::Kind::Thread);
    if (!thread) return DWORD(-1);
    std::lock_guard<std::mutex> guard(thread->state->lock);
    // Suspension is a flag and not a count: the first resume of a suspended thread returns 1,
    // further ones return 0.
    DWORD previous = thread->state->started ? 0 : 1;
    // Reported before started is set and while the lock is held, so the thread cannot report
    // itself running first.
    if (!thread->state->started) NoteThreadCreated();
    thread->state->started = true;
    thread->state->changed.notify_all();
    return previous;
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode)
{
    auto* thread = ObjectOf<ThreadObject>(hThread, KernelObject::Kind::Thread);
    if (!thread) return FALSE;
    if (!lpExitCode) return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> guard(thread->state->lock);
    *lpExitCode = thread->state->exitCode;
    return TRUE;
}

// Accepted and ignored, so callers must not count on priorities for their ordering.
BOOL SetThreadPriority(HANDLE, int) { return TRUE; }

// The pseudo handle of the calling thread.
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(intptr_t(-2)); }
DWORD GetCurrentThreadId() { return ThisThreadId(); }

// Recursive, because a thread may enter a critical section it already holds; each successful enter
// then needs its own leave. The other calls need pImpl set here first.
void InitializeCriticalSection(LPCRITICAL_SECTION cs) { cs->pImpl = new std::recursive_mutex; }
void DeleteCriticalSection(LPCRITICAL_SECTION cs)
{
    delete static_cast<std::recursive_mutex*>(cs->pImpl);
    cs->pImpl = nullptr;
}
void EnterCriticalSection(LPCRITICAL_SECTION cs) { static_cast<std::recursive_mutex*>(cs->pImpl)->lock(); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) { return static_cast<std::recursive_mutex*>(cs->pImpl)->try_lock() ? TRUE : FALSE; }
void LeaveCriticalSection(LPCRITICAL_SECTION cs) { static_cast<std::recursive_mutex*>(cs->pImpl)->unlock(); }

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR)
{
    return RegisterObject(new EventObject(bManualReset != FALSE, bInitialState != FALSE));
}

BOOL SetEvent(HANDLE hEvent)
{
    auto* event = ObjectOf<EventObject>(hEvent, KernelObject::Kind::Event);
    if (!event) return FALSE;
    {
        std::lock_guard<std::mutex> guard(event->lock);
        // This is a flag, so two sets before a wait release an automatic event's waiter once, not
        // twice.
        event->signalled = true;
        // An automatic event can satisfy one waiter, so waking the others would only send them
        // back to sleep.
        if (event->manualReset) event->changed.notify_all();
        else event->changed.notify_one();
    }
    // Counted once it can be taken: a waiting thread that looked before and saw nothing has
    // then not seen this setting, so the main loop waits for its next look.
    NoteEventSet();
    // Threads that look for it again are woken once it can be taken.
    NoteWaitChange();
    return TRUE;
}

BOOL ResetEvent(HANDLE hEvent)
{
    auto* event = ObjectOf<EventObject>(hEvent, KernelObject::Kind::Event);
    if (!event) return FALSE;
    std::lock_guard<std::mutex> guard(event->lock);
    // No one is notified, since waiters wait for the event to become signalled and not for the
    // opposite.
    event->signalled = false;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    // A timeout of 0 cannot block, so it is not reported as a blocking wait.
    if (dwMilliseconds != 0) NoteThreadBlocks();
    KernelObject* object = LookUpAnyObject(hHandle);
    if (!object || !object->IsWaitable()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return object->Wait(dwMilliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

// Waits by looking at the objects in turn with a timeout of 0 and sleeping a millisecond between
// rounds. Handles are checked before the first look, so a bad one fails the call before an event
// has been taken.
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds)
{
    if (dwMilliseconds != 0) NoteThreadBlocks();
    if (nCount == 0 || nCount > 64 || !lpHandles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<KernelObject*> objects;
    for (DWORD i = 0; i < nCount; ++i) {
        KernelObject* object = LookUpAnyObject(lpHandles[i]);
        if (!object || !object->IsWaitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(object);
    }
    // For INFINITE the deadline has no meaning and is not tested below.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds == INFINITE ? 0 : dwMilliseconds);
    std::vector<bool> done(nCount, false);
    for (;;) {
        size_t count = 0;
        for (DWORD i = 0; i < nCount; ++i) {
            // A successful look clears an automatic event, so done remembers it and the object is
            // not asked again in later rounds.
            if (!done[i] && objects[i]->Wait(0)) {
                // Within a round the lowest index wins: with handles 0 and 2 both ready, the
                // result is WAIT_OBJECT_0.
                if (!bWaitAll) return WAIT_OBJECT_0 + i;
                done[i] = true;
            }
            if (done[i]) ++count;
        }
        if (bWaitAll && count == nCount) return WAIT_OBJECT_0;
        // Tested after the round, so a timeout of 0 still looks at the objects once.
        if (dwMilliseconds != INFINITE && std::chrono::steady_clock::now() >= deadline) return WAIT_TIMEOUT;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Increment and decrement return the new value, while the exchange below returns the old one.
LONG InterlockedIncrement(LONG volatile* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedDecrement(LONG volatile* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedExchange(LONG volatile* p, LONG v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }
LONG InterlockedCompareExchange(LONG volatile* p, LONG exchange, LONG comparand)
{
    // On a mismatch the builtin stores the current value in comparand; on a match comparand
    // already equals it, so the old value is returned either way. With *p at 5, comparand 5 and
    // exchange 9, *p becomes 9 and 5 is returned; with comparand 4, *p stays 5 and 5 is returned.
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
