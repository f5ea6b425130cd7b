/*
 * Fills the tables in g_ShellSeams with function pointers, through which the shell reaches the
 * window toolkit and the render engine. Functions whose signatures already fit are stored
 * directly; the small local ones adapt the rest, turning a bool into an HRESULT, a null text into
 * an empty one, or a call into one on engine camera 0. The two install functions fill separate
 * tables and do not depend on each other.
 */
#include "ToolkitShellHooks.h"

#include "ButtonMenu.h"
#include "DDDialog.h"
#include "DDWindow.h"
#include "FrontEndScreens.h"
#include "MenuScreen.h"
#include "MessageBox.h"
#include "OptionsScreen.h"
#include "ScreenBlits.h"
#include "ScreenMessage.h"
#include "shell/ShellSeams.h"

#include "Camera.h"
#include "Model.h"
#include "Render.h"
#include "StatsOverlay.h"
#include "Viewport.h"
#include "directx.h"

namespace {

BOOL HandleWindowMessage(CDDWindow* pWindow, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // Compared with zero rather than cast, since LRESULT can be wider than BOOL and a cast could
    // drop the bits that are set.
    return pWindow->HandleMessage(uMsg, wParam, lParam) != 0;
}

void WindowIdle(CDDWindow* pWindow)
{
    // Only dialogs have an idle turn; the cast gives null for a plain window and for a null
    // pointer, and both are skipped.
    if (CDDDialog* pDialog = dynamic_cast<CDDDialog*>(pWindow)) pDialog->OnIdle();
}

void DrawWindow(CDDWindow* pWindow, int nFlag) { pWindow->Draw(nFlag != 0); }

void UpdateWindow(CDDWindow* pWindow) { pWindow->Update(); }

LRESULT WindowProc(CDDWindow* pWindow, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return pWindow->WndProc(uMsg, wParam, lParam);
}

// The queue reports only success or failure, so any failure reaches the shell as the generic
// DirectDraw error.
HRESULT RunBlitQueue() { return RunScreenBlits() ? DD_OK : DDERR_GENERIC; }

HRESULT ReplayBlitQueue() { return ReplayScreenBlits() ? DD_OK : DDERR_GENERIC; }

int ShowToolkitMessageBox(const char* pszText, UINT uType)
{
    // The text goes in as an argument, never as the format, so a percent sign in it is shown as it
    // stands.
    return ShowMessageBox(g_hwndMain, uType, "%s", pszText ? pszText : "");
}

bool IsSharedMessageBoxOpen() { return g_pSharedMessageBox != nullptr; }

void CloseSharedMessageBox(int /*nButton*/)
{
    // The button number is dropped, and without an open shared box the call does nothing.
    if (g_pSharedMessageBox) g_pSharedMessageBox->Dismiss();
}

void ShowInterfaceScreenMessage(const char* pszText) { ShowScreenMessage("%s", pszText ? pszText : ""); }

bool StartRender() { return InitRender() != 0; }

void RenderSceneFrame(DWORD dwGameTime) { RenderFrame(dwGameTime); }

HRESULT PresentSceneFrame() { return PresentFrame() ? DD_OK : DDERR_GENERIC; }

void CleanUpModelCache() { CleanUpModels(); }

void ShowStatsOverlay(bool bShow)
{
    if (bShow)
        g_StatsOverlay.Show();
    else
        g_StatsOverlay.Hide();
}

// The sound listener stands where the main engine camera stands, in the menus and in a match.
bool MainCameraListener(C3DMatrix* pView, Vec3* pPosition)
{
    // Matrix and position are read from the same camera in one call, so the listener's direction
    // and place belong together.
    const CCamera& camera = g_Cameras[0];
    *pView = camera.GetViewMatrix();
    camera.GetPosition(pPosition);
    // The camera is an element of a global array, so there is always one to report.
    return true;
}

// Outside the game camera's control the main camera moves itself along its tracks.
void UpdateMainCamera(DWORD dwNow) { g_Cameras[0].Update(dwNow); }

// The camera shake starts from the main camera's placement and puts back the shaken one
// with its view matrix.
bool MainCameraMatrix(C3DMatrix* pCamera)
{
    *pCamera = g_Cameras[0].GetCameraMatrix();
    return true;
}

// Both matrices are stored as given and nothing is derived here, so the caller must pass a view
// that matches the camera matrix.
void SetMainCameraMatrices(const C3DMatrix* pCamera, const C3DMatrix* pView)
{
    g_Cameras[0].m_mCamera = *pCamera;
    g_Cameras[0].m_mView = *pView;
}

void CreateFirstViewport()
{
    // The first engine viewport: 20 x 20 in 640 x 480 units at the top left, engine camera 1.
    if (viewport[0].Create(0, 0, 20, 20)) viewport[0].SetCamera(&g_Cameras[1]);
}

} // namespace

// Overwrites whatever the hooks held, except the button menu, which is set only while still null.
void InstallToolkitShellHooks()
{
    ToolkitHooks& hooks = g_ShellSeams.toolkit;
    hooks.pfnHandleMessage = HandleWindowMessage;
    hooks.pfnOnIdle = WindowIdle;
    hooks.pfnDraw = DrawWindow;
    hooks.pfnUpdate = UpdateWindow;
    hooks.pfnWndProc = WindowProc;
    hooks.pfnRunBlitQueue = RunBlitQueue;
    hooks.pfnReplayBlitQueue = ReplayBlitQueue;
    hooks.pfnBlitQueueHasEntries = HasQueuedBlits;
    hooks.pfnFreeBlitQueue = ClearScreenBlits;
    hooks.pfnShowMessageBox = ShowToolkitMessageBox;
    hooks.pfnIsMessageBoxOpen = IsSharedMessageBoxOpen;
    hooks.pfnCloseMessageBox = CloseSharedMessageBox;
    hooks.pfnInitWindowToolkit = InitWindowToolkit;
    hooks.pfnDoneWindowToolkit = DoneWindowToolkit;
    // A test program's stand-in menu, set before the program starts, stays.
    if (!hooks.pfnRunButtonMenu) hooks.pfnRunButtonMenu = RunButtonMenu;
    hooks.pfnLoadMenuFonts = LoadMenuFonts;
    hooks.pfnFreeMenuFonts = FreeMenuFonts;
    hooks.pfnRunOptionsScreen = RunOptionsScreen;
    // This hook sits in the input part of the seams, not in the toolkit's.
    g_ShellSeams.input.pfnShowScreenMessage = ShowInterfaceScreenMessage;
    InstallFrontEndScreenHooks();
}

// DoneRender is stored as it is; the other entries go through the local functions above, which
// hide the engine's own types and return values from the shell.
void InstallRenderShellHooks()
{
    RenderHooks& hooks = g_ShellSeams.render;
    hooks.pfnInitRender = StartRender;
    hooks.pfnDoneRender = DoneRender;
    hooks.pfnRenderFrame = RenderSceneFrame;
    hooks.pfnPresentFrame = PresentSceneFrame;
    hooks.pfnCleanUpModelCache = CleanUpModelCache;
    hooks.pfnShowStatsOverlay = ShowStatsOverlay;
    hooks.pfnCreateFirstViewport = CreateFirstViewport;
    hooks.pfnGetListener = MainCameraListener;
    hooks.pfnUpdateCameras = UpdateMainCamera;
    hooks.pfnGetMainCameraMatrix = MainCameraMatrix;
    hooks.pfnSetMainCameraMatrices = SetMainCameraMatrices;
}
