// The loading screen shown while a match is built.
#include "match/LoadScreen.h"

#include "landscape/LandscapeScene.h"
#include "match/LevelLoad.h"
#include "shell/ShellState.h"

#include "3dmath.h"
#include "ShellServices.h"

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

void ShowLoadScreen(const char* pszCaption, int nRange)
{
    if (!g_pLoadScreen)
        g_pLoadScreen = new CLoadScreen;
    else
        g_pLoadScreen->Draw(true);
    CLoadScreen& s = *g_pLoadScreen;
    s.m_pBar->SetRange(0, 100);
    s.m_pBar->SetPos(0);
    s.m_pCaption->SetText("");
    s.m_pBar->SetRange(0, nRange);
    s.m_pCaption->SetText(pszCaption ? pszCaption : "");
    s.Draw(true);
    UpdateScreen();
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
    UpdateScreen();
}

void CloseLoadScreen()
{
    delete g_pLoadScreen;
    g_pLoadScreen = nullptr;
    ClearScreen();
}

void InstallLoadScreenHooks()
{
    g_LandscapeSceneHooks.pfnShowLoadScreen = ShowLoadScreen;
    g_LandscapeSceneHooks.pfnSetLoadProgress = SetLoadProgress;
}
