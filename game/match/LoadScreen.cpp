// The loading screen shown while a match is built.
#include "match/LoadScreen.h"

#include "landscape/LandscapeScene.h"
#include "match/LevelLoad.h"
#include "shell/ShellState.h"

#include "3dmath.h"
#include "ShellServices.h"

#include "win/platform.h"
#include "win/windows.h"

#include <algorithm>
#include <chrono>

CLoadScreen* g_pLoadScreen = nullptr;

RECT GetLoadBarRect(int nWidth, int nHeight)
{
    const float sx = float(nWidth) / 640.0f, sy = float(nHeight) / 480.0f;
    return {FloatToInt(151.0f * sx), FloatToInt(246.0f * sy), FloatToInt(488.0f * sx), FloatToInt(263.0f * sy)};
}

// ---- the bar ----------------------------------------------------------------------------------

CLoadBar::CLoadBar(const RECT* pRect, uint32_t dwStyle) : CDDProgress(pRect, 0, dwStyle)
{
    // The rectangle is in screen pixels already.
    SetRect(int(pRect->left), int(pRect->top), int(pRect->right), int(pRect->bottom), true, false);
    const int w = int(pRect->right - pRect->left), h = int(pRect->bottom - pRect->top);
    m_bHasPicture = m_Picture.LoadBitmapOfSize("LoadBar.bmp", w, h) != FALSE;
    if (!m_bHasPicture) m_Picture.Release();
}

CLoadBar::~CLoadBar() { m_Picture.Release(); }

void CLoadBar::DrawContents()
{
    if (!m_bHasPicture) {
        CDDProgress::DrawContents();
        return;
    }
    if (!m_Surface.m_lpSurface || m_nMax <= 0) return;
    const RECT rcClient = m_rcClient;
    const LONG width = rcClient.right - rcClient.left, height = rcClient.bottom - rcClient.top;
    const RECT shown = {0, 0, LONG(int64_t(width) * m_nPos / m_nMax), height};
    if (shown.right <= shown.left || shown.bottom <= shown.top) return;
    m_Surface.Blt(&shown, m_Picture, &shown, DDBLT_WAIT);
}

// ---- the screen -------------------------------------------------------------------------------

CLoadScreen::CLoadScreen()
{
    const int W = g_nScreenWidth, H = g_nScreenHeight;
    SetRect(0, 0, W, H, true, false);
    RECT rcBar = GetLoadBarRect(W, H);
    m_pBar = new CLoadBar(&rcBar, WS_VISIBLE);
    AddChild(m_pBar);
    const LONG nBarHeight = rcBar.bottom - rcBar.top;
    m_pCaption = new CDDStatic(int(rcBar.left), int(rcBar.top + nBarHeight), int(rcBar.right),
                               int(rcBar.bottom + nBarHeight), "", WS_VISIBLE | SS_CENTER);
    AddChild(m_pCaption);
    SetBackgroundImage("LoadScreen.bmp", 0, 0);
    SetStyle(m_dwStyle | WS_VISIBLE);
}

void CLoadScreen::Draw(bool bErase) { CDDWindow::Draw(bErase); }

namespace {
bool s_bLoadScreenEnabled = true;

// The screen is shown by the loaders' steps, once a step. A window's flips wait for the
// display's refresh (a headless display's and those on the virtual clock do not), and a
// level's loaders step some thousand times: in a window a step shows the screen only when a
// twentieth of a second has gone by since it was last shown.
constexpr auto kShowInterval = std::chrono::milliseconds(50);
std::chrono::steady_clock::time_point s_LastShown;

bool FlipsWaitForTheDisplay()
{
    const PlatformOptions& options = GetPlatformOptions();
    return options.backend == PlatformBackend::Sdl && !options.virtualClock && PlatformHasDisplay();
}

void ShowScreen(bool bAlways)
{
    const auto now = std::chrono::steady_clock::now();
    if (!bAlways && now - s_LastShown < kShowInterval && FlipsWaitForTheDisplay()) return;
    UpdateScreen();
    s_LastShown = std::chrono::steady_clock::now();
}

// The window's messages while a level loads, so that the window answers and the pointer
// moves: a paint redraws the loading screen; everything else (input, commands, a request to
// end the program) stays queued for the loops after the load. Neither the menus nor the match
// run meanwhile.
void PumpMessages()
{
    MSG msg;
    for (int i = 0; i < 4 && PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i) {
        DispatchMessageA(&msg);
        if (g_pLoadScreen) {
            g_pLoadScreen->Draw(true);
            ShowScreen(true);
        }
    }
}

// The loaders' steps pump the messages each time the bar passes a twentieth of its length:
// a fixed number of times a bar whatever the machine's speed, so that a run on the virtual
// clock sees the same times.
constexpr int kPumpsPerBar = 20;
int64_t s_nLastPump = 0;
} // namespace

void EnableLoadScreen(bool bEnable) { s_bLoadScreenEnabled = bEnable; }

void ShowLoadScreen(const char* pszCaption, int nRange)
{
    if (!s_bLoadScreenEnabled)
        return;
    if (!g_pLoadScreen) {
        g_pLoadScreen = new CLoadScreen;
        // What the screen and its bar draw is shown by the steps, not by each drawing.
        g_pLoadScreen->DeferPresent();
    } else
        g_pLoadScreen->Draw(true);
    CLoadScreen& s = *g_pLoadScreen;
    s.m_pBar->SetRange(0, 100);
    s.m_pBar->SetPos(0);
    s.m_pCaption->SetText("");
    s.m_pBar->SetRange(0, nRange);
    s.m_pCaption->SetText(pszCaption ? pszCaption : "");
    s.Draw(true);
    ShowScreen(true);
    s_nLastPump = 0;
    PumpMessages();
}

namespace {
// How much of the bar a position shows, in pixels.
int64_t ShownWidth(const CLoadBar& bar, int nPos)
{
    const int64_t nWidth = bar.m_rcClient.right - bar.m_rcClient.left;
    return nWidth * (int64_t(nPos) - bar.m_nMin) / (int64_t(bar.m_nMax) - bar.m_nMin);
}
} // namespace

void SetLoadProgress(int nValue)
{
    if (!g_pLoadScreen) return;
    CLoadBar& bar = *g_pLoadScreen->m_pBar;
    // The loaders report every model: a step that moves the bar by less than a pixel changes
    // nothing on the screen, and redrawing and presenting it cost most of a level's load.
    if (bar.m_nMax > bar.m_nMin && nValue >= bar.m_nMin && nValue <= bar.m_nMax &&
        ShownWidth(bar, nValue) == ShownWidth(bar, bar.m_nPos)) {
        bar.m_nPos = nValue;
        return;
    }
    bar.SetPos(nValue);
    ShowScreen(false);
    // A bar without a range (a loader with nothing to load) shows nothing and pumps nothing.
    const int64_t nWidth = bar.m_rcClient.right - bar.m_rcClient.left;
    if (nWidth <= 0 || bar.m_nMax <= bar.m_nMin) return;
    const int64_t nShown = ShownWidth(bar, std::clamp(bar.m_nPos, bar.m_nMin, bar.m_nMax));
    if (nShown * kPumpsPerBar / nWidth != s_nLastPump * kPumpsPerBar / nWidth) {
        s_nLastPump = nShown;
        PumpMessages();
    }
}

void CloseLoadScreen()
{
    delete g_pLoadScreen;
    g_pLoadScreen = nullptr;
    ClearScreen();
}
