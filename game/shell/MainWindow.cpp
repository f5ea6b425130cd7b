// The main window: its procedure, activation and Alt-Tab, lost surfaces, the window mode
// of a display mode, the work-area clamp and the two view toggles.
#include "shell/Shell.h"
#include "shell/ShellSeams.h"

#include "3derr.h"
#include "DebugStream.h"
#include "directx.h"
#include "keyboard.h"
#include "shell/MusicPlayer.h"

#include "win/ddraw.h"
#include "win/windows.h"

#include <cstdlib>

BOOL g_bQuitProgram = 0;
BOOL g_bAppActive = 0;
uint8_t g_bScreenReady = 1;
uint8_t g_bSurfacesLost = 0;
int32_t g_bGamePaused = 0;
// g_rcScreenClient (the client area on the screen) is the engine's: viewports blitted in a window use it.
int32_t g_nDisplayState = 0;
uint8_t g_bStatsOverlayOn = 0;
CDDWindow* g_pBriefingRoomWnd = nullptr;
int32_t g_bDemoMode = 0;
HCURSOR g_hGameCursor = nullptr;
int32_t g_nGameCursor = 0;

namespace {

const char* const kMainFile = "Main";

RECT g_rcSavedView = {};
uint8_t g_abSavedViewActive[3] = {};

void RefreshScreenRect(HWND hWnd)
{
    GetClientRect(hWnd, &g_rcScreenClient);
    POINT a = {g_rcScreenClient.left, g_rcScreenClient.top};
    POINT b = {g_rcScreenClient.right, g_rcScreenClient.bottom};
    ClientToScreen(hWnd, &a);
    ClientToScreen(hWnd, &b);
    g_rcScreenClient = {a.x, a.y, b.x, b.y};
}

void ReportActivationFailure(int nLine, const char* pszCall, HRESULT hr)
{
    DebugStreamPrintf(g_DebugStream, "%s(%d): Error: %s  _  %d %s: %s\n", kMainFile, nLine, pszCall, int(hr),
                      GetDDErrorName(hr), GetDirectXErrorText(hr));
}

void SetMusicEnabled(bool bOn)
{
    if (bOn) {
        if (!g_pMusicPlayer && g_hwndMain) CreateMusicPlayer(g_hwndMain);
    } else {
        DestroyMusicPlayer();
    }
}

void RefreshGameScreen()
{
    if (g_bMatchRunning) RunFrame(g_pMasterInterface);
}

// The cursor the window shows: none while the cursor is hidden or the game draws its own,
// the game's choice among the system cursors, and the host's arrow while nothing else
// shows one.
HCURSOR WindowCursor()
{
    if (g_nGameCursor < 0) return nullptr;
    if (g_bSystemCursor && g_hGameCursor) return g_hGameCursor;
    if (!g_bSystemCursor && g_ShellSeams.input.pfnDrawSoftwareCursor) return nullptr;
    return LoadCursorA(nullptr, IDC_ARROW);
}

} // namespace

void SetGameCursor(int nCursor)
{
    g_nGameCursor = nCursor;
    if (g_ShellSeams.input.pfnSelectCursor) g_hGameCursor = g_ShellSeams.input.pfnSelectCursor(nCursor);
    if (g_hwndMain) SetCursor(WindowCursor());
}

bool IsNetMenuActive() { return g_ShellSeams.input.pfnIsNetMenuActive && g_ShellSeams.input.pfnIsNetMenuActive(); }

void Activate(bool bActive)
{
    if (g_bFullScreen) g_bScreenReady = bActive ? 1 : 0;
    if ((bActive ? 1 : 0) == (g_bAppActive ? 1 : 0)) return;
    g_bAppActive = bActive ? 1 : 0;
    EngineTrace("Activate: %s", bActive ? "ON" : "OFF");
    if (bActive) {
        if (g_bGamePaused) {
            g_bGamePaused = 0;
            EngineTrace("Unpausing game");
        }
        if (g_ShellSeams.input.pfnAcquireMouse) g_ShellSeams.input.pfnAcquireMouse();
        g_Keyboard.Acquire();
        g_bSurfacesLost = 1;
        if (g_lpDD && g_bFullScreen) {
            if (g_ShellSeams.input.pfnDoneCursors) g_ShellSeams.input.pfnDoneCursors();
            HRESULT hr = g_lpDD->SetCooperativeLevel(g_hwndMain, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT);
            if (hr != DD_OK)
                ReportActivationFailure(
                    __LINE__,
                    "g_lpDD->SetCooperativeLevel(g_hwndMain, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT)", hr);
            hr = g_lpDD->SetDisplayMode(g_dwDisplayWidth, g_dwDisplayHeight, g_dwDisplayBPP, 0, 0);
            if (hr != DD_OK)
                ReportActivationFailure(__LINE__, "g_lpDD->SetDisplayMode(g_vidModeX, g_vidModeY, g_vidModeBIT, 0, 0)",
                                        hr);
            if (g_ShellSeams.input.pfnInitCursors) g_ShellSeams.input.pfnInitCursors();
            RefreshGameScreen();
            SetMusicEnabled(true);
        }
    } else {
        if (g_ShellSeams.toolkit.pfnIsMessageBoxOpen && g_ShellSeams.toolkit.pfnIsMessageBoxOpen()) {
            if (g_ShellSeams.toolkit.pfnCloseMessageBox) g_ShellSeams.toolkit.pfnCloseMessageBox(1);
            RefreshGameScreen();
            g_bGamePaused = 1;
            EngineTrace("Pausing game");
        }
        if (g_ShellSeams.input.pfnUnacquireMouse) g_ShellSeams.input.pfnUnacquireMouse();
        g_Keyboard.Unacquire();
        if (g_lpDD && g_bFullScreen) {
            SetMusicEnabled(false);
            if (g_ShellSeams.input.pfnDoneCursors) g_ShellSeams.input.pfnDoneCursors();
            HRESULT hr = g_lpDD->SetCooperativeLevel(g_hwndMain, DDSCL_NORMAL);
            if (hr != DD_OK)
                ReportActivationFailure(__LINE__, "g_lpDD->SetCooperativeLevel(g_hwndMain, DDSCL_NORMAL )", hr);
            hr = g_lpDD->RestoreDisplayMode();
            if (hr != DD_OK) ReportActivationFailure(__LINE__, "g_lpDD->RestoreDisplayMode()", hr);
            hr = g_lpDD->FlipToGDISurface();
            if (hr != DD_OK) ReportDDError(hr, kMainFile, __LINE__);
        }
    }
}

void RestoreLostSurfaces()
{
    if (!g_bSurfacesLost || !g_bScreenReady) return;
    bool bFailed = false;
    if (g_lpPrimary) {
        HRESULT hr = g_lpPrimary->Restore();
        if (hr != DD_OK) {
            ReportDDError(hr, kMainFile, __LINE__);
            bFailed = true;
        }
    }
    if (g_lpZBuffer) {
        HRESULT hr = g_lpZBuffer->Restore();
        if (hr != DD_OK) {
            ReportDDError(hr, kMainFile, __LINE__);
            bFailed = true;
        }
    }
    g_bSurfacesLost = bFailed ? 1 : 0;
}

void SetWindowMode(int nWidth, int nHeight, int nBits)
{
    const DWORD dwMask = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    const DWORD dwWanted = g_bFullScreen ? WS_POPUP : dwMask;
    g_nScreenWidth = nWidth;
    g_nScreenHeight = nHeight;
    g_nScreenBitDepth = nBits;
    if (!g_hwndMain) return;
    DWORD dwStyle = DWORD(GetWindowLongA(g_hwndMain, GWL_STYLE));
    if ((dwStyle & dwMask) != dwWanted) {
        dwStyle = (dwStyle & ~dwMask) | dwWanted;
        SetWindowLongA(g_hwndMain, GWL_STYLE, LONG(dwStyle));
        SetWindowLongA(g_hwndMain, GWL_EXSTYLE, g_bFullScreen ? LONG(WS_EX_TOPMOST) : 0);
    }
    RECT rc = {0, 0, nWidth, nHeight};
    AdjustWindowRect(&rc, dwStyle, FALSE);
    SetWindowPos(g_hwndMain, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_FRAMECHANGED | SWP_NOZORDER);
}

void ClampWindowToWorkArea(HWND hWnd, WPARAM, WINDOWPOS* pPos)
{
    if (!pPos || g_bFullScreen || IsIconic(hWnd) || (pPos->flags & SWP_NOMOVE)) return;
    RECT work = {};
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) return;
    if (pPos->x < work.left) pPos->x = work.left;
    if (pPos->y < work.top) pPos->y = work.top;
    if (pPos->x > work.right - pPos->cx) pPos->x = work.right - pPos->cx;
    if (pPos->y > work.bottom - pPos->cy) pPos->y = work.bottom - pPos->cy;
}

void ToggleDisplayState()
{
    g_nDisplayState = (g_nDisplayState + 1) % 2;
    EngineTrace("%d_Display_State", int(g_nDisplayState));
    const RenderHooks& r = g_ShellSeams.render;
    const int nMain = g_ShellSeams.input.pfnGetMainViewIndex ? g_ShellSeams.input.pfnGetMainViewIndex() : 0;
    if (g_nDisplayState == 1) {
        if (r.pfnGetViewRect) r.pfnGetViewRect(nMain, &g_rcSavedView);
        if (g_pMasterInterface && g_ShellSeams.toolkit.pfnSetVisible)
            g_ShellSeams.toolkit.pfnSetVisible(g_pMasterInterface, false);
        for (int i = 1; i <= 3; ++i)
            g_abSavedViewActive[i - 1] = r.pfnGetViewportActive && r.pfnGetViewportActive(i) ? 1 : 0;
        if (r.pfnSetViewportActive) {
            r.pfnSetViewportActive(1, false);
            r.pfnSetViewportActive(3, false);
        }
        RECT full = {0, 0, g_nScreenWidth, g_nScreenHeight};
        if (r.pfnSetViewRect) r.pfnSetViewRect(nMain, &full);
    } else {
        if (g_pMasterInterface && g_ShellSeams.toolkit.pfnSetVisible)
            g_ShellSeams.toolkit.pfnSetVisible(g_pMasterInterface, true);
        if (r.pfnSetViewportActive) {
            r.pfnSetViewportActive(1, g_abSavedViewActive[0] != 0);
            r.pfnSetViewportActive(3, g_abSavedViewActive[2] != 0);
        }
        if (r.pfnSetViewRect) r.pfnSetViewRect(nMain, &g_rcSavedView);
    }
}

void ToggleStatsOverlay()
{
    const bool bWasOn = g_bStatsOverlayOn != 0;
    g_bStatsOverlayOn = bWasOn ? 0 : 1;
    if (g_ShellSeams.render.pfnShowStatsOverlay) g_ShellSeams.render.pfnShowStatsOverlay(!bWasOn);
}

LRESULT CALLBACK MainWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_CREATE: {
        GetClientRect(hWnd, &g_rcScreenClient);
        g_nScreenWidth = g_rcScreenClient.right;
        g_nScreenHeight = g_rcScreenClient.bottom;
        RefreshScreenRect(hWnd);
        return 0;
    }
    case WM_DESTROY:
    case WM_CLOSE:
        try {
            // A screen whose own loop runs inside the main one still holds its models and
            // windows: it ends first (the quit flag ends every loop), and the clean-up runs
            // when the window is destroyed after the outer loop.
            if (uMsg == WM_DESTROY || GetMessageLoopDepth() <= 1) OnDestroyMainWindow();
            g_bQuitProgram = 1;
            PostQuitMessage(0);
        } catch (...) {
            EngineTrace("**** ERROR caught in exiting");
            std::_Exit(0);
        }
        return 0;
    case WM_MOVE:
    case WM_SIZE:
        if (!g_bFullScreen) RefreshScreenRect(hWnd);
        return 0;
    case WM_KEYDOWN:
    case MM_MCINOTIFY:
        return 0;
    case WM_PAINT:
        if (g_lpBackBuffer && g_lpPrimary) {
            ValidateRect(hWnd, nullptr);
            return 0;
        }
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    case WM_ACTIVATEAPP:
        Activate(wParam != 0);
        return 0;
    case WM_SETCURSOR:
        if (g_bSystemCursor) ShowCursor(TRUE);
        SetCursor(WindowCursor());
        return 0;
    case WM_WINDOWPOSCHANGING:
        ClampWindowToWorkArea(hWnd, wParam, reinterpret_cast<WINDOWPOS*>(lParam));
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    case WM_COMMAND: {
        const int nId = LOWORD(wParam);
        if (nId >= kFirstFrontEndCommand && nId <= kLastFrontEndCommand) {
            if (g_pBriefingRoomWnd && g_ShellSeams.toolkit.pfnWndProc)
                g_ShellSeams.toolkit.pfnWndProc(g_pBriefingRoomWnd, WM_COMMAND, WPARAM(nId), 0);
            else
                FrontEndCommand(nId);
            return 1;
        }
        if (g_pMasterInterface && g_ShellSeams.toolkit.pfnHandleMessage)
            g_ShellSeams.toolkit.pfnHandleMessage(g_pMasterInterface, uMsg, wParam, lParam);
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        if (!g_bDemoMode && g_ShellSeams.input.pfnViewMouse)
            g_ShellSeams.input.pfnViewMouse(uMsg, int(LOWORD(lParam)), int(HIWORD(lParam)));
        return 0;
    case WM_POWERBROADCAST:
        return BROADCAST_QUERY_DENY;
    default:
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
}
