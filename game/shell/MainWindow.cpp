// The main window: its procedure, activation and Alt-Tab, lost surfaces, the window mode
// of a display mode, the work-area clamp and the two view toggles.
#include "shell/Shell.h"

#include "3derr.h"
#include "DebugStream.h"
#include "Render.h"
#include "StatsOverlay.h"
#include "Viewport.h"
#include "directx.h"
#include "gui/DDWindow.h"
#include "gui/MessageBox.h"
#include "input/Cursors.h"
#include "input/InputSeams.h"
#include "input/MouseEngine.h"
#include "keyboard.h"
#include "shell/MusicPlayer.h"

#include "win/ddraw.h"
#include "win/windows.h"

#include <cstdlib>

// Handles the messages of the main window and keeps input, drawing surfaces and music in step with
// them. MainWndProc passes focus changes to Activate, which marks the surfaces as lost;
// RestoreLostSurfaces clears that mark later, once the screen is ready and the surfaces are back.
// SetWindowMode resizes through SetWindowPos, which comes back into MainWndProc, so
// ClampWindowToWorkArea and RefreshScreenRect also act on moves the program makes itself. The view
// and overlay toggles keep their own state.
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
// Like the rectangle above, filled when ToggleDisplayState enters state 1. Viewport i is kept at
// index i - 1, so viewport 3 is in slot 2.
uint8_t g_abSavedViewActive[3] = {};

void RefreshScreenRect(HWND hWnd)
{
    // The client rectangle starts at 0,0, so both corners are moved to screen coordinates. A 640
    // by 480 client area at screen point 100,80 becomes 100, 80, 740, 560.
    GetClientRect(hWnd, &g_rcScreenClient);
    POINT a = {g_rcScreenClient.left, g_rcScreenClient.top};
    POINT b = {g_rcScreenClient.right, g_rcScreenClient.bottom};
    ClientToScreen(hWnd, &a);
    ClientToScreen(hWnd, &b);
    g_rcScreenClient = {a.x, a.y, b.x, b.y};
}

// nLine comes from the caller because __LINE__ used in here would give the same number for every
// failure.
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
    if (!g_bSystemCursor) return nullptr;
    return LoadCursorA(nullptr, IDC_ARROW);
}

} // namespace

void SetGameCursor(int nCursor)
{
    g_nGameCursor = nCursor;
    g_hGameCursor = SelectGameCursor(nCursor);
    // Windows sends WM_SETCURSOR only on mouse activity, so the new cursor is set here at once.
    // Both globals must be stored first, since WindowCursor reads them.
    if (g_hwndMain) SetCursor(WindowCursor());
}

void Activate(bool bActive)
{
    // Set before the early return, so a repeated message still brings the ready flag up to date in
    // full screen.
    if (g_bFullScreen) g_bScreenReady = bActive ? 1 : 0;
    if ((bActive ? 1 : 0) == (g_bAppActive ? 1 : 0)) return;
    g_bAppActive = bActive ? 1 : 0;
    EngineTrace("Activate: %s", bActive ? "ON" : "OFF");
    if (bActive) {
        if (g_bGamePaused) {
            g_bGamePaused = 0;
            EngineTrace("Unpausing game");
        }
        AcquireMouse();
        g_Keyboard.Acquire();
        // Only a mark: the surfaces are restored in RestoreLostSurfaces, after the display mode
        // below has been set again.
        g_bSurfacesLost = 1;
        if (g_lpDD && g_bFullScreen) {
            DoneCursors();
            HRESULT hr = g_lpDD->SetCooperativeLevel(g_hwndMain, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT);
            if (hr != DD_OK)
                ReportActivationFailure(
                    __LINE__,
                    "g_lpDD->SetCooperativeLevel(g_hwndMain, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT)", hr);
            hr = g_lpDD->SetDisplayMode(g_dwDisplayWidth, g_dwDisplayHeight, g_dwDisplayBPP, 0, 0);
            if (hr != DD_OK)
                ReportActivationFailure(__LINE__, "g_lpDD->SetDisplayMode(g_vidModeX, g_vidModeY, g_vidModeBIT, 0, 0)",
                                        hr);
            InitCursors();
            RefreshGameScreen();
            SetMusicEnabled(true);
        }
    } else {
        if (g_pSharedMessageBox) {
            // The frame is drawn after the box is dismissed and before the pause flag goes up.
            // Without a shared message box the game is not paused here.
            g_pSharedMessageBox->Dismiss();
            RefreshGameScreen();
            g_bGamePaused = 1;
            EngineTrace("Pausing game");
        }
        UnacquireMouse();
        g_Keyboard.Unacquire();
        if (g_lpDD && g_bFullScreen) {
            SetMusicEnabled(false);
            DoneCursors();
            HRESULT hr = g_lpDD->SetCooperativeLevel(g_hwndMain, DDSCL_NORMAL);
            if (hr != DD_OK)
                ReportActivationFailure(__LINE__, "g_lpDD->SetCooperativeLevel(g_hwndMain, DDSCL_NORMAL )", hr);
            // Exclusive mode is dropped first, then the desktop's mode comes back and the GDI
            // surface is brought to the front so that other windows can be seen. A failed step is
            // reported and the next one still runs.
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
    // The mark stays set if either surface fails, so the next call tries both again. A missing
    // surface is passed over and does not count as a failure.
    g_bSurfacesLost = bFailed ? 1 : 0;
}

void SetWindowMode(int nWidth, int nHeight, int nBits)
{
    const DWORD dwMask = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    const DWORD dwWanted = g_bFullScreen ? WS_POPUP : dwMask;
    // Stored before the window test, so the mode is known even when there is no window yet.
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
    // Grows the client size by the frame. If the frame takes 3 pixels at the sides and bottom and
    // 22 at the top, 640 by 480 becomes -3, -22, 643, 483, a window of 646 by 505.
    // SWP_FRAMECHANGED below makes Windows apply a changed style.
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
    // With a work area ending at 1024 and a window 646 wide, an x of 500 is pulled back to 378.
    if (pPos->x > work.right - pPos->cx) pPos->x = work.right - pPos->cx;
    if (pPos->y > work.bottom - pPos->cy) pPos->y = work.bottom - pPos->cy;
}

void ToggleDisplayState()
{
    g_nDisplayState = (g_nDisplayState + 1) % 2;
    EngineTrace("%d_Display_State", int(g_nDisplayState));
    CViewport& main = viewport[Main_Viewport()];
    const auto setRect = [&main](const RECT& rc) { main.SetRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top); };
    if (g_nDisplayState == 1) {
        // Saved before setRect below overwrites it. The state starts at 0, so the first toggle
        // comes here and the other branch finds saved values.
        g_rcSavedView = main.m_rcScreen;
        if (g_pMasterInterface) g_pMasterInterface->SetStyle(g_pMasterInterface->GetStyle() & ~uint32_t(WS_VISIBLE));
        for (int i = 1; i <= 3; ++i) g_abSavedViewActive[i - 1] = viewport[i].m_bActive ? 1 : 0;
        viewport[1].m_bActive = 0;
        viewport[3].m_bActive = 0;
        setRect(RECT{0, 0, g_nScreenWidth, g_nScreenHeight});
    } else {
        if (g_pMasterInterface) {
            g_pMasterInterface->SetStyle(g_pMasterInterface->GetStyle() | WS_VISIBLE);
            g_pMasterInterface->Draw(true);
        }
        viewport[1].m_bActive = g_abSavedViewActive[0];
        viewport[3].m_bActive = g_abSavedViewActive[2];
        setRect(g_rcSavedView);
    }
}

void ToggleStatsOverlay()
{
    const bool bWasOn = g_bStatsOverlayOn != 0;
    g_bStatsOverlayOn = bWasOn ? 0 : 1;
    if (bWasOn) g_StatsOverlay.Hide();
    else g_StatsOverlay.Show();
}

LRESULT CALLBACK MainWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_CREATE: {
        GetClientRect(hWnd, &g_rcScreenClient);
        // Taken while the rectangle still starts at 0,0, where right and bottom equal the width
        // and height. RefreshScreenRect then turns them into screen positions, so the order
        // matters.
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
            // Returning 0 for WM_CLOSE keeps Windows from destroying the window itself; the flag
            // and the quit message end the loops instead.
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
            // Nothing is drawn here, but the area must be marked as valid or Windows would keep
            // sending WM_PAINT.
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
        // The position is edited in the message's own structure, which Windows reads back for the
        // move.
        ClampWindowToWorkArea(hWnd, wParam, reinterpret_cast<WINDOWPOS*>(lParam));
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    case WM_COMMAND: {
        const int nId = LOWORD(wParam);
        if (nId >= kFirstFrontEndCommand && nId <= kLastFrontEndCommand) {
            if (g_pBriefingRoomWnd)
                g_pBriefingRoomWnd->WndProc(WM_COMMAND, WPARAM(nId), 0);
            else
                FrontEndCommand(nId);
            return 1;
        }
        if (g_pMasterInterface) g_pMasterInterface->HandleMessage(uMsg, wParam, lParam);
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        if (!g_bDemoMode) OnViewMouse(uMsg, int(LOWORD(lParam)), int(HIWORD(lParam)));
        return 0;
    case WM_POWERBROADCAST:
        // Refuses a suspend request on Windows versions that ask first.
        return BROADCAST_QUERY_DENY;
    default:
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
}
