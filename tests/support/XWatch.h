// For tests that watch a program's windows through X while the program runs on a thread of
// the test's own.
#pragma once

#include <thread>

#include <X11/Xlib.h>

namespace kvtest {

// Xlib's own handler ends the whole test process on an error (a window that went away), leaving
// the virtual display and the program running. This one only counts: the calls' results tell.
inline int& XErrorCount()
{
    static int n = 0;
    return n;
}
inline int CountXError(Display*, XErrorEvent*)
{
    ++XErrorCount();
    return 0;
}
inline void CountXErrorsInsteadOfExiting() { XSetErrorHandler(CountXError); }

// Joins a thread however the test leaves its scope (a failed assertion returns early).
struct JoinOnExit {
    std::thread& thread;
    ~JoinOnExit()
    {
        if (thread.joinable()) thread.join();
    }
};

} // namespace kvtest
