// Window classes, windows, their geometry and the default window procedure.
#include "BackendImpl.h"
#include "LayerInternal.h"
#include "WindowInternal.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

using namespace kv;

namespace {

// One registered class. CreateWindowExA copies these fields into the window it makes, so a window
// keeps its own procedure and cursor even after its class is unregistered.
struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HCURSOR cursor = nullptr;
    HINSTANCE instance = nullptr;
    ATOM atom = 0;
};

// Guards the class list, the live set, the main window and the focus. It is recursive because
// holders call helpers that lock again: WindowToPaint calls IsWindowOrChild, and CreateWindowExA
// calls IsLiveWindow. Let go of it before sending messages, as CreateWindowExA, DestroyWindow and
// SetFocus do, since a window procedure runs foreign code.
std::recursive_mutex g_windowLock;
std::vector<WindowClass> g_classes;
// Counts upward from here. Unregistering a class does not give its number back.
ATOM g_nextAtom = 0xC000;
// Kept for the whole run (never freed, never reused), so a stale handle never names
// a new window.
std::set<HWND>& g_live = *new std::set<HWND>;
// DestroyWindow moves a handle here from g_live. The object stays readable, so code that still
// holds the handle after sending a message can look at its fields.
std::vector<HWND>& g_destroyed = *new std::vector<HWND>;
// The first window without WS_CHILD created while this is null. The backend's window mirrors it.
// DestroyWindow clears it, and the next such window created then takes the place.
HWND g_mainWindow = nullptr;
HWND g_focus = nullptr;

// Frame sizes of our own: a 3-pixel border and a 19-pixel caption.
constexpr int kBorder = 3;
constexpr int kCaption = 19;

// The desktop is a static object that is not in g_live, so IsLiveWindow says no to it. Valid and
// IsWindow therefore test for it by address, and walks up the parents stop at it.
HWND__* DesktopHandle()
{
    static HWND__ desktop;
    static bool once = [] {
        desktop.className = "#32769";
        desktop.visible = true;
        return true;
    }();
    (void)once;
    return &desktop;
}

// The desktop window with the backend's current screen size.
HWND__* Desktop()
{
    // The size is refreshed here and not in DesktopHandle, so GetClientRect on the desktop handle
    // reports the size as of the last GetDesktopWindow call.
    HWND__& desktop = *DesktopHandle();
    int w = 0, h = 0;
    Backend().DesktopSize(&w, &h);
    desktop.rect = {0, 0, w, h};
    desktop.clientWidth = w;
    desktop.clientHeight = h;
    return &desktop;
}

// Returns a pointer into g_classes, which the next registration or removal may invalidate. Call it
// with g_windowLock held and copy what is needed before letting go.
WindowClass* FindClass(LPCSTR name)
{
    if (!name) return nullptr;
    for (auto& c : g_classes) {
        // A name whose value fits in 16 bits is an atom and not a pointer, so it must be compared
        // as a number and not read as text.
        if (IS_INTRESOURCE(name) ? c.atom == ATOM(uintptr_t(name)) : EqualNoCase(c.name, name)) return &c;
    }
    return nullptr;
}

// Computes how far the frame reaches in from each window edge. With WS_CAPTION the top is 19 + 3 =
// 22 and the other sides are 3; a menu on a window that is not a child adds 19 more, giving a top
// of 41.
void FrameOf(DWORD style, DWORD exStyle, BOOL menu, RECT* pFrame)
{
    *pFrame = {0, 0, 0, 0};
    bool child = style & WS_CHILD;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so the whole mask is compared: a
    // window with just a border gets no caption height. Both bits also satisfy the border test
    // below.
    if ((style & WS_CAPTION) == WS_CAPTION) pFrame->top += kCaption;
    if ((style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) || (exStyle & WS_EX_DLGMODALFRAME)) {
        pFrame->left += kBorder;
        pFrame->top += kBorder;
        pFrame->right += kBorder;
        pFrame->bottom += kBorder;
    }
    if (menu && !child) pFrame->top += kCaption;
}

// Must run after each change of rect, because the client size is stored and not computed on
// reading. A captioned 640 by 480 window gets 640 - 6 = 634 by 480 - 25 = 455. Windows smaller
// than their frame get zero, not a negative size.
void UpdateClientSize(HWND hwnd)
{
    RECT frame;
    FrameOf(hwnd->style, hwnd->exStyle, FALSE, &frame);
    hwnd->clientWidth = std::max<LONG>(0, hwnd->rect.right - hwnd->rect.left - frame.left - frame.right);
    hwnd->clientHeight = std::max<LONG>(0, hwnd->rect.bottom - hwnd->rect.top - frame.top - frame.bottom);
}

// The common check of the API functions. It sets the last error on failure, so callers can return
// straight away.
bool Valid(HWND hwnd)
{
    if (hwnd && (hwnd == DesktopHandle() || IsLiveWindow(hwnd))) return true;
    SetLastError(1400); // invalid window handle
    return false;
}

} // namespace

namespace kv {

HWND MainWindow()
{
    std::lock_guard<std::recursive_mutex> lock(g_windowLock);
    return g_mainWindow;
}

// Looks the pointer up without following it, so it can be asked about null and about handles of
// destroyed windows.
bool IsLiveWindow(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> lock(g_windowLock);
    return hwnd && g_live.count(hwnd);
}

// Climbs from hwnd through the parent links until it meets filter. Owner links are stored in the
// same field and are followed too. The climb stops at a window that is no longer live. A null
// filter matches nothing here, which is why WindowToPaint tests for it separately.
bool IsWindowOrChild(HWND filter, HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> lock(g_windowLock);
    for (HWND w = hwnd; w; w = g_live.count(w) ? w->parent : nullptr)
        if (w == filter) return true;
    return false;
}

POINT ClientOrigin(HWND hwnd)
{
    POINT p = {0, 0};
    std::lock_guard<std::recursive_mutex> lock(g_windowLock);
    for (HWND w = hwnd; w && w != DesktopHandle(); w = w->parent) {
        RECT frame;
        FrameOf(w->style, w->exStyle, FALSE, &frame);
        p.x += w->rect.left + frame.left;
        p.y += w->rect.top + frame.top;
    }
    return p;
}

HWND WindowToPaint(HWND filter)
{
    std::lock_guard<std::recursive_mutex> lock(g_windowLock);
    // The set is ordered by address, so the choice among several windows does not follow their
    // stacking. The same window comes back until its invalid flag is cleared.
    for (HWND w : g_live)
        if (w->invalid && w->visible && (!filter || IsWindowOrChild(filter, w))) return w;
    return nullptr;
}

} // namespace kv

ATOM RegisterClassA(const WNDCLASSA* c)
{
    if (!c || !c->lpszClassName || !c->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> lock(g_windowLock);
    // The comparison ignores case, so a second class that differs from the first just in capitals
    // is refused as well.
    if (FindClass(c->lpszClassName)) {
        SetLastError(1410); // class already exists
        return 0;
    }
    WindowClass wc;
    wc.name = c->lpszClassName;
    wc.style = c->style;
    wc.proc = c->lpfnWndProc;
    wc.cursor = c->hCursor;
    wc.instance = c->hInstance;
    wc.atom = g_nextAtom++;
    g_classes.push_back(wc);
    return wc.atom;
}

// Drops the fields that the older structure lacks and registers the rest through RegisterClassA.
ATOM RegisterClassExA(const WNDCLASSEXA* c)
{
    if (!c) return 0;
    WNDCLASSA plain = {c->style, c->lpfnWndProc, c->cbClsExtra, c->cbWndExtra, c->hInstance, c->hIcon,
                       c->hCursor, c->hbrBackground, c->lpszMenuName, c->lpszClassName};
    return RegisterClassA(&plain);
}

BOOL UnregisterClassA(LPCSTR lpClassName, HINSTANCE)
{
    std::lock_guard<std::recursive_mutex> lock(g_windowLock);
    for (size_t i = 0; i < g_classes.size(); ++i) {
        // Comparing addresses finds the index that erase needs while leaving the matching by name
        // or atom to FindClass. A null name matches no entry and ends in the failure below.
        if (&g_classes[i] == FindClass(lpClassName)) {
            g_classes.erase(g_classes.begin() + long(i));
            return TRUE;
        }
    }
    return Fail(1411); // class does not exist
}

// Works in three stages: it checks the arguments and records the window under the lock, opens the
// backend's window if this is the main one, then sends the creation messages with the lock
// released. Showing comes last, so the procedure has handled WM_CREATE before it sees
// WM_SHOWWINDOW or WM_SIZE.
HWND CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int x, int y, int nWidth,
                     int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam)
{
    NoteMainThread();
    HWND hwnd = nullptr;
    bool isMain = false;
    {
        std::lock_guard<std::recursive_mutex> lock(g_windowLock);
        WindowClass* wc = FindClass(lpClassName);
        if (!wc) {
            SetLastError(1407); // cannot find window class
            return nullptr;
        }
        if (hWndParent && !IsLiveWindow(hWndParent)) {
            SetLastError(1400);
            return nullptr;
        }
        if ((dwStyle & WS_CHILD) && !hWndParent) {
            SetLastError(1406); // a child needs a parent
            return nullptr;
        }
        hwnd = new HWND__;
        hwnd->className = wc->name;
        hwnd->classStyle = wc->style;
        hwnd->proc = wc->proc;
        hwnd->classCursor = wc->cursor;
        // Visibility lives in the visible field and is set by ShowWindow. GetWindowLongPtrA puts
        // the bit back when the style is read.
        hwnd->style = dwStyle & ~WS_VISIBLE;
        hwnd->exStyle = dwExStyle;
        hwnd->title = lpWindowName ? lpWindowName : "";
        hwnd->instance = hInstance;
        // A default x makes y zero as well, whatever the caller passed for it; a default width
        // likewise sets the height.
        if (x == CW_USEDEFAULT) x = y = 0;
        if (nWidth == CW_USEDEFAULT) { nWidth = 640; nHeight = 480; }
        hwnd->rect = {x, y, x + std::max(0, nWidth), y + std::max(0, nHeight)};
        if (dwStyle & WS_CHILD) {
            hwnd->parent = hWndParent;
            // For a child the menu argument carries the control's number, later read back through
            // GWL_ID.
            hwnd->id = LONG_PTR(intptr_t(hMenu));
            hWndParent->children.push_back(hwnd);
        } else {
            hwnd->parent = hWndParent; // the owner
        }
        UpdateClientSize(hwnd);
        // The window must be live before WM_NCCREATE goes out, because handlers may already call
        // functions that check the handle with Valid.
        g_live.insert(hwnd);
        if (!(dwStyle & WS_CHILD) && !g_mainWindow) {
            g_mainWindow = hwnd;
            isMain = true;
        }
    }
    if (isMain) Backend().OpenWindow(hwnd->title, hwnd->clientWidth, hwnd->clientHeight);

    // The members run in the structure's own order, with height before width and y before x. The
    // sizes are those after the defaults were filled in.
    CREATESTRUCTA cs = {lpParam, hInstance, hMenu, hWndParent, nHeight, nWidth, y, x,
                        LONG(dwStyle), lpWindowName, IS_INTRESOURCE(lpClassName) ? nullptr : lpClassName, dwExStyle};
    // Either message can refuse the window: a zero from WM_NCCREATE, in which case WM_CREATE is
    // not sent, or -1 from WM_CREATE. The error is set after DestroyWindow, whose handlers might
    // change it.
    if (!SendMessageA(hwnd, WM_NCCREATE, 0, LPARAM(&cs)) || SendMessageA(hwnd, WM_CREATE, 0, LPARAM(&cs)) == -1) {
        DestroyWindow(hwnd);
        SetLastError(1400);
        return nullptr;
    }
    if (dwStyle & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

// The window gets WM_DESTROY before its children go and WM_NCDESTROY after them. It stays live
// through both messages, so handlers can still use the handle, and it leaves g_live just after the
// second.
BOOL DestroyWindow(HWND hWnd)
{
    if (!IsLiveWindow(hWnd)) return Fail(1400);
    SendMessageA(hWnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        std::lock_guard<std::recursive_mutex> lock(g_windowLock);
        // A copy is needed because each child removes itself from this list as it is destroyed.
        children = hWnd->children;
    }
    for (HWND child : children) DestroyWindow(child);
    SendMessageA(hWnd, WM_NCDESTROY, 0, 0);
    bool wasMain = false;
    {
        std::lock_guard<std::recursive_mutex> lock(g_windowLock);
        g_live.erase(hWnd);
        g_destroyed.push_back(hWnd);
        if (hWnd->parent && (hWnd->style & WS_CHILD)) {
            auto& siblings = hWnd->parent->children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), hWnd), siblings.end());
        }
        // The focus is dropped without a WM_KILLFOCUS.
        if (g_focus == hWnd) g_focus = nullptr;
        if (g_mainWindow == hWnd) {
            g_mainWindow = nullptr;
            wasMain = true;
        }
    }
    ForgetWindowMessages(hWnd);
    if (wasMain) {
        Backend().CloseWindow();
        ForgetActivation();
    }
    return TRUE;
}

BOOL IsWindow(HWND hWnd) { return hWnd && (hWnd == DesktopHandle() || IsLiveWindow(hWnd)) ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND hWnd)
{
    if (!IsWindow(hWnd)) return FALSE;
    std::lock_guard<std::recursive_mutex> lock(g_windowLock);
    // A child counts as visible if its ancestors are too. The climb ends at the first window
    // without WS_CHILD, so a hidden owner does not hide the windows it owns.
    for (HWND w = hWnd; w && w != DesktopHandle(); w = (w->style & WS_CHILD) ? w->parent : nullptr)
        if (!w->visible) return FALSE;
    return TRUE;
}

// Returns whether the window was visible before, not whether the call worked. Everything but
// SW_HIDE counts as showing, so a minimized window keeps visible set and differs by WS_MINIMIZE.
BOOL ShowWindow(HWND hWnd, int nCmdShow)
{
    if (!Valid(hWnd) || hWnd == DesktopHandle()) return FALSE;
    bool was = hWnd->visible;
    bool now = nCmdShow != SW_HIDE;
    bool first = now && !hWnd->shownOnce;
    // Goes out before the flag changes, so a handler that asks still sees the old state.
    if (was != now) SendMessageA(hWnd, WM_SHOWWINDOW, now, 0);
    hWnd->visible = now;
    if (now) hWnd->shownOnce = true;
    if (nCmdShow == SW_MINIMIZE || nCmdShow == SW_SHOWMINIMIZED) hWnd->style |= WS_MINIMIZE;
    else if (now) hWnd->style &= ~WS_MINIMIZE;
    bool isMain = hWnd == MainWindow();
    if (isMain) Backend().ShowWindow(now);
    // The first showing tells the window its size and place, which CreateWindowExA did not send.
    // Width is in the low half and height in the high half: 634 by 455 is sent as 0x01C7027A.
    if (first) {
        SendMessageA(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(hWnd->clientWidth, hWnd->clientHeight));
        POINT origin = ClientOrigin(hWnd);
        SendMessageA(hWnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    }
    if (now && !was) InvalidateRect(hWnd, nullptr, TRUE);
    if (isMain && first) InjectActivate(true);
    return was ? TRUE : FALSE;
}

// Paints at once by sending WM_PAINT instead of waiting for the message loop. Clearing the invalid
// flag is left to the handler; DefWindowProcA does it through ValidateRect.
BOOL UpdateWindow(HWND hWnd)
{
    if (!Valid(hWnd)) return FALSE;
    if (hWnd->invalid && hWnd->visible) SendMessageA(hWnd, WM_PAINT, 0, 0);
    return TRUE;
}

// Adds a rectangle to the region to paint, which is kept as one bounding box: {0,0,10,10} and then
// {20,20,30,30} give {0,0,30,30}. A null rectangle means the whole client area, and an empty one
// changes nothing. The erase argument is not used.
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL)
{
    if (!hWnd) {
        std::vector<HWND> all;
        {
            std::lock_guard<std::recursive_mutex> lock(g_windowLock);
            // The handles are copied so that the loop does not walk g_live itself. A window that
            // goes away meanwhile is turned down by Valid.
            all.assign(g_live.begin(), g_live.end());
        }
        for (HWND w : all) InvalidateRect(w, nullptr, TRUE);
        return TRUE;
    }
    if (!Valid(hWnd)) return FALSE;
    std::lock_guard<std::recursive_mutex> lock(g_windowLock);
    RECT r = lpRect ? *lpRect : RECT{0, 0, hWnd->clientWidth, hWnd->clientHeight};
    if (r.right <= r.left || r.bottom <= r.top) return TRUE;
    if (!hWnd->invalid) {
        hWnd->invalidRect = r;
    } else {
        RECT& u = hWnd->invalidRect;
        u = {std::min(u.left, r.left), std::min(u.top, r.top), std::max(u.right, r.right), std::max(u.bottom, r.bottom)};
    }
    hWnd->invalid = true;
    return TRUE;
}

BOOL ValidateRect(HWND hWnd, const RECT* lpRect)
{
    if (!hWnd) {
        InvalidateRect(nullptr, nullptr, TRUE); // as the old call did: all windows are redrawn
        return TRUE;
    }
    if (!Valid(hWnd)) return FALSE;
    std::lock_guard<std::recursive_mutex> lock(g_windowLock);
    if (!lpRect) {
        hWnd->invalid = false;
        return TRUE;
    }
    const RECT& u = hWnd->invalidRect;
    // One box cannot have a piece cut out of it, so the region is cleared just when the given
    // rectangle covers all of it. A smaller rectangle leaves it as it was.
    if (lpRect->left <= u.left && lpRect->top <= u.top && lpRect->right >= u.right && lpRect->bottom >= u.bottom)
        hWnd->invalid = false;
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect)
{
    if (!Valid(hWnd) || !lpRect) return FALSE;
    *lpRect = {0, 0, hWnd->clientWidth, hWnd->clientHeight};
    return TRUE;
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    if (!Valid(hWnd) || !lpRect) return FALSE;
    std::lock_guard<std::recursive_mutex> lock(g_windowLock);
    RECT r = hWnd->rect;
    // A child's rect is relative to its parent's client area. With that origin at (103, 122), a
    // child at {10,20,60,50} is reported as {113,142,163,172}.
    if ((hWnd->style & WS_CHILD) && hWnd->parent) {
        POINT o = ClientOrigin(hWnd->parent);
        r = {r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
    }
    *lpRect = r;
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint)
{
    if (!Valid(hWnd) || !lpPoint) return FALSE;
    POINT o = ClientOrigin(hWnd);
    lpPoint->x += o.x;
    lpPoint->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint)
{
    if (!Valid(hWnd) || !lpPoint) return FALSE;
    POINT o = ClientOrigin(hWnd);
    lpPoint->x -= o.x;
    lpPoint->y -= o.y;
    return TRUE;
}

// Shifts points from one window's client coordinates to another's; null stands for the screen. The
// shift is the difference of the two origins, so it is the same for all points, and it is also
// returned with x in the low half and y in the high half.
int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints)
{
    POINT from = hWndFrom ? ClientOrigin(hWndFrom) : POINT{0, 0};
    POINT to = hWndTo ? ClientOrigin(hWndTo) : POINT{0, 0};
    int dx = from.x - to.x, dy = from.y - to.y;
    for (UINT i = 0; lpPoints && i < cPoints; ++i) {
        lpPoints[i].x += dx;
        lpPoints[i].y += dy;
    }
    return MAKELONG(WORD(dx), WORD(dy));
}

// The reverse of UpdateClientSize: from a wanted client area to the window around it. With
// WS_CAPTION and no menu, {0,0,640,480} becomes {-3,-22,643,483}, whose client area is again 640
// by 480.
BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle)
{
    if (!lpRect) return FALSE;
    RECT frame;
    FrameOf(dwStyle, dwExStyle, bMenu, &frame);
    lpRect->left -= frame.left;
    lpRect->top -= frame.top;
    lpRect->right += frame.right;
    lpRect->bottom += frame.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu) { return AdjustWindowRectEx(lpRect, dwStyle, bMenu, 0); }

// Proposes the new place, lets the window alter it, stores it and then reports what really
// changed. WM_MOVE and WM_SIZE are sent after comparing with the old values, so a call that
// changes nothing sends neither.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags)
{
    if (!Valid(hWnd) || hWnd == DesktopHandle()) return FALSE;
    WINDOWPOS pos = {hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags};
    if (uFlags & SWP_NOMOVE) { pos.x = hWnd->rect.left; pos.y = hWnd->rect.top; }
    if (uFlags & SWP_NOSIZE) { pos.cx = hWnd->rect.right - hWnd->rect.left; pos.cy = hWnd->rect.bottom - hWnd->rect.top; }
    // The handler gets a pointer to pos and may edit it, so the code below takes place and size
    // from pos and not from the arguments.
    SendMessageA(hWnd, WM_WINDOWPOSCHANGING, 0, LPARAM(&pos));
    // The handler may have destroyed the window.
    if (!IsLiveWindow(hWnd)) return FALSE;
    int oldW = hWnd->clientWidth, oldH = hWnd->clientHeight;
    RECT oldRect = hWnd->rect;
    {
        std::lock_guard<std::recursive_mutex> lock(g_windowLock);
        hWnd->rect = {pos.x, pos.y, pos.x + std::max(0, pos.cx), pos.y + std::max(0, pos.cy)};
        // No stacking order is kept; just the topmost bit follows this argument.
        if (!(uFlags & SWP_NOZORDER)) {
            if (hWndInsertAfter == HWND_TOPMOST) hWnd->exStyle |= WS_EX_TOPMOST;
            else if (hWndInsertAfter == HWND_NOTOPMOST) hWnd->exStyle &= ~WS_EX_TOPMOST;
        }
        UpdateClientSize(hWnd);
    }
    if (uFlags & SWP_SHOWWINDOW) ShowWindow(hWnd, SW_SHOW);
    if (uFlags & SWP_HIDEWINDOW) ShowWindow(hWnd, SW_HIDE);
    SendMessageA(hWnd, WM_WINDOWPOSCHANGED, 0, LPARAM(&pos));
    if (hWnd->rect.left != oldRect.left || hWnd->rect.top != oldRect.top) {
        POINT o = ClientOrigin(hWnd);
        SendMessageA(hWnd, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
    }
    if (hWnd->clientWidth != oldW || hWnd->clientHeight != oldH) {
        // The backend is resized before WM_SIZE, so a handler that draws at once meets the new
        // size.
        if (hWnd == MainWindow()) Backend().SetClientSize(hWnd->clientWidth, hWnd->clientHeight);
        SendMessageA(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(hWnd->clientWidth, hWnd->clientHeight));
        InvalidateRect(hWnd, nullptr, TRUE);
    }
    return TRUE;
}

// The repaint argument is not used; SetWindowPos invalidates the window when its client size
// changes.
BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL)
{
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

LONG_PTR GetWindowLongPtrA(HWND hWnd, int nIndex)
{
    if (!Valid(hWnd)) return 0;
    switch (nIndex) {
    // The cast to a signed 32-bit value extends the sign, so a style with WS_POPUP, the top bit,
    // reads as a negative number, as it does through GetWindowLongA.
    case GWL_STYLE: return LONG_PTR(int32_t(hWnd->style | (hWnd->visible ? WS_VISIBLE : 0)));
    case GWL_EXSTYLE: return LONG_PTR(int32_t(hWnd->exStyle));
    case GWL_USERDATA: return hWnd->userData;
    case GWL_ID: return hWnd->id;
    case GWL_WNDPROC: return LONG_PTR(reinterpret_cast<intptr_t>(hWnd->proc));
    case GWL_HINSTANCE: return LONG_PTR(reinterpret_cast<intptr_t>(hWnd->instance));
    case GWL_HWNDPARENT: return LONG_PTR(reinterpret_cast<intptr_t>(hWnd->parent));
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

// Returns the previous value, so zero can mean either a failure or an old value of zero. The
// parent and the instance can be read through GetWindowLongPtrA but not set here.
LONG_PTR SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR value)
{
    if (!Valid(hWnd)) return 0;
    LONG_PTR old = GetWindowLongPtrA(hWnd, nIndex);
    switch (nIndex) {
    case GWL_STYLE:
        hWnd->style = DWORD(value) & ~WS_VISIBLE;
        // A changed WS_VISIBLE bit goes through ShowWindow so that the messages and the backend
        // follow it.
        if (bool(DWORD(value) & WS_VISIBLE) != hWnd->visible) ShowWindow(hWnd, (DWORD(value) & WS_VISIBLE) ? SW_SHOW : SW_HIDE);
        break;
    case GWL_EXSTYLE: hWnd->exStyle = DWORD(value); break;
    case GWL_USERDATA: hWnd->userData = value; break;
    case GWL_ID: hWnd->id = value; break;
    case GWL_WNDPROC: hWnd->proc = reinterpret_cast<WNDPROC>(value); break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
    return old;
}

LONG GetWindowLongA(HWND hWnd, int nIndex) { return LONG(GetWindowLongPtrA(hWnd, nIndex)); }
LONG SetWindowLongA(HWND hWnd, int nIndex, LONG value)
{
    // A procedure does not fit in 32 bits: it goes through SetWindowLongPtr only.
    if (nIndex == GWL_WNDPROC) return Fail(ERROR_INVALID_PARAMETER);
    return LONG(SetWindowLongPtrA(hWnd, nIndex, value));
}

// The text goes through a message, so a window procedure can take it over; DefWindowProcA is what
// stores it in title. GetWindowTextA reads it back the same way.
BOOL SetWindowTextA(HWND hWnd, LPCSTR lpString) { return Valid(hWnd) ? BOOL(SendMessageA(hWnd, WM_SETTEXT, 0, LPARAM(lpString))) : FALSE; }

int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount)
{
    if (!Valid(hWnd) || !lpString || nMaxCount <= 0) return 0;
    return int(SendMessageA(hWnd, WM_GETTEXT, WPARAM(nMaxCount), LPARAM(lpString)));
}

int GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount)
{
    if (!Valid(hWnd) || !lpClassName || nMaxCount <= 0) return 0;
    // Copies at most nMaxCount - 1 characters and a terminator, so the returned length is that of
    // the possibly shortened name.
    lstrcpynA(lpClassName, hWnd->className.c_str(), nMaxCount);
    return lstrlenA(lpClassName);
}

HWND GetParent(HWND hWnd) { return Valid(hWnd) ? hWnd->parent : nullptr; }

HWND GetWindow(HWND hWnd, UINT uCmd)
{
    if (!Valid(hWnd)) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(g_windowLock);
    switch (uCmd) {
    case GW_CHILD: return hWnd->children.empty() ? nullptr : hWnd->children.front();
    case GW_OWNER: return (hWnd->style & WS_CHILD) ? nullptr : hWnd->parent;
    case GW_HWNDNEXT:
    case GW_HWNDPREV:
    case GW_HWNDFIRST:
    case GW_HWNDLAST: {
        // Siblings are known for children alone, through the parent's list, which is in order of
        // creation. Top-level windows get null.
        if (!(hWnd->style & WS_CHILD) || !hWnd->parent) return nullptr;
        auto& list = hWnd->parent->children;
        auto it = std::find(list.begin(), list.end(), hWnd);
        if (uCmd == GW_HWNDFIRST) return list.front();
        if (uCmd == GW_HWNDLAST) return list.back();
        if (uCmd == GW_HWNDNEXT) return (it + 1 == list.end()) ? nullptr : *(it + 1);
        return it == list.begin() ? nullptr : *(it - 1);
    }
    default: return nullptr;
    }
}

HWND GetDesktopWindow() { return Desktop(); }

HWND SetFocus(HWND hWnd)
{
    HWND previous;
    {
        std::lock_guard<std::recursive_mutex> lock(g_windowLock);
        previous = g_focus;
        // A dead handle is refused before g_focus changes, so the current focus stays.
        if (hWnd && !IsLiveWindow(hWnd)) return nullptr;
        g_focus = hWnd;
    }
    if (previous != hWnd) {
        // The new focus is already stored, so GetFocus inside the WM_KILLFOCUS handler returns the
        // window that gains it. Setting the focus to its present holder sends nothing.
        if (previous && IsLiveWindow(previous)) SendMessageA(previous, WM_KILLFOCUS, WPARAM(hWnd), 0);
        if (hWnd) SendMessageA(hWnd, WM_SETFOCUS, WPARAM(previous), 0);
    }
    return previous;
}

HWND GetFocus()
{
    std::lock_guard<std::recursive_mutex> lock(g_windowLock);
    return g_focus;
}

// The main window stands for both the active and the foreground window; SetForegroundWindow just
// tells whether the handle is valid.
HWND GetActiveWindow() { return MainWindow(); }
HWND GetForegroundWindow() { return MainWindow(); }
BOOL SetForegroundWindow(HWND hWnd) { return IsWindow(hWnd); }

// Returns whether the window was disabled before, so a first disabling of an enabled window
// returns FALSE although it worked.
BOOL EnableWindow(HWND hWnd, BOOL bEnable)
{
    if (!Valid(hWnd)) return FALSE;
    BOOL wasDisabled = !hWnd->enabled;
    hWnd->enabled = bEnable != FALSE;
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hWnd) { return Valid(hWnd) && hWnd->enabled; }
BOOL IsIconic(HWND hWnd) { return Valid(hWnd) && (hWnd->style & WS_MINIMIZE); }

BOOL SystemParametersInfoA(UINT uiAction, UINT, PVOID pvParam, UINT)
{
    if (uiAction == SPI_GETMOUSE && pvParam) {
        GetMouseParameters(static_cast<int*>(pvParam));
        return TRUE;
    }
    // The work area is the whole screen: nothing is taken off for a task bar.
    if (uiAction != SPI_GETWORKAREA || !pvParam) return Fail(ERROR_INVALID_PARAMETER);
    int w = 0, h = 0;
    Backend().DesktopSize(&w, &h);
    *static_cast<RECT*>(pvParam) = {0, 0, w, h};
    return TRUE;
}

int GetSystemMetrics(int nIndex)
{
    int w = 0, h = 0;
    Backend().DesktopSize(&w, &h);
    switch (nIndex) {
    case SM_CXSCREEN: return w;
    case SM_CYSCREEN: return h;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    default: return 0;
    }
}

UINT GetDoubleClickTime() { return 500; }
void InitCommonControls() {}

LRESULT CallWindowProcA(WNDPROC proc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hWnd, Msg, wParam, lParam) : 0;
}

// Closing runs as a chain of sent messages: Alt+F4 becomes WM_SYSCOMMAND with SC_CLOSE, that
// becomes WM_CLOSE, and that destroys the window. Each step passes through the window's own
// procedure, which can stop the chain by not handing the message on.
LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    switch (Msg) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    // Without this a window that ignores WM_PAINT would stay invalid, and WindowToPaint would keep
    // returning it.
    case WM_PAINT: ValidateRect(hWnd, nullptr); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT && IsLiveWindow(hWnd) && hWnd->classCursor) {
            SetCursor(hWnd->classCursor);
            return TRUE;
        }
        return FALSE;
    case WM_SYSKEYDOWN:
        // Bit 29 of lParam is set while Alt is held down.
        if (wParam == VK_F4 && (lParam & (1 << 29))) SendMessageA(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of the command are for the system's own use and are masked off: 0xF063
        // still counts as SC_CLOSE, 0xF060.
        if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(hWnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_SETTEXT:
        if (!IsLiveWindow(hWnd)) return FALSE;
        hWnd->title = lParam ? reinterpret_cast<const char*>(lParam) : "";
        if (hWnd == MainWindow()) Backend().SetTitle(hWnd->title);
        return TRUE;
    case WM_GETTEXT: {
        if (!IsLiveWindow(hWnd) || wParam == 0 || !lParam) return 0;
        lstrcpynA(reinterpret_cast<char*>(lParam), hWnd->title.c_str(), int(wParam));
        return lstrlenA(reinterpret_cast<char*>(lParam));
    }
    case WM_GETTEXTLENGTH: return IsLiveWindow(hWnd) ? LRESULT(hWnd->title.size()) : 0;
    case WM_MOUSEACTIVATE: return 1;
    case WM_POWERBROADCAST: return TRUE;
    default: return 0;
    }
}
