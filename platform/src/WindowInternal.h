// The layer's windows as the message code and the input code see them.
#pragma once

#include "win/windows.h"

#include <string>
#include <vector>

struct HWND__ {
    std::string className;
    UINT classStyle = 0;
    WNDPROC proc = nullptr;
    HCURSOR classCursor = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect = {};        // top-level: screen; child: the parent's client coordinates
    int clientWidth = 0;
    int clientHeight = 0;
    HWND parent = nullptr;
    std::vector<HWND> children;
    std::string title;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    HINSTANCE instance = nullptr;
    bool visible = false;
    bool enabled = true;
    bool shownOnce = false;
    bool invalid = false;
    RECT invalidRect = {};
};

namespace kv {

// Live windows (not destroyed).
bool IsLiveWindow(HWND hwnd);
// True when hwnd is the window or one of its descendants.
bool IsWindowOrChild(HWND filter, HWND hwnd);
// Client origin in screen coordinates.
POINT ClientOrigin(HWND hwnd);
// A visible window with a region to paint that the filter allows, or null.
HWND WindowToPaint(HWND filter);
// Drops posted messages of a window that is going away, and its timers.
void ForgetWindowMessages(HWND hwnd);

} // namespace kv
