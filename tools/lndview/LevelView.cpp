// The level viewer: the game's start-up up to the match display, then a level built as
// the level load builds it, and the match frame over it until the window closes.
#include "LevelView.h"

#include "input/InputSeams.h"
#include "input/Keyboard.h"
#include "input/CameraController.h"
#include "landscape/MainView.h"
#include "landscape/CameraInput.h"
#include "landscape/Decorations.h"
#include "landscape/LandscapeDecals.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeFile.h"
#include "landscape/LandscapeScene.h"
#include "landscape/MainView.h"
#include "movement/ObjectGrid.h"

#include "Camera.h"
#include "EngineConfig.h"
#include "Light.h"
#include "Render.h"
#include "RenderStates.h"
#include "ShellServices.h"
#include "Viewport.h"
#include "directx.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/LoopDriver.h"
#include "shell/ShellState.h"

#include "win/platform.h"
#include "win/windows.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <strings.h>

namespace {

// The viewer runs no match. Each pass of the loop, before the frame, takes the pointer and the
// Ctrl key as the player's input code keeps them for the cameras (the viewer has no interface
// of its own; the spline camera takes the held keys from the game's keyboard thread), and the
// landscape's animations go by the real clock.
class CViewerDriver : public CLoopDriver {
public:
    int RunSimulation() override;
    DWORD GameTime() override { return timeGetTime(); }
};

int CViewerDriver::RunSimulation()
{
    POINT pt = {0, 0};
    if (GetCursorPos(&pt) && ScreenToClient(g_hwndMain, &pt))
        g_ptLastMouse = {std::clamp<int32_t>(pt.x, 0, g_nScreenWidth - 1), std::clamp<int32_t>(pt.y, 0, g_nScreenHeight - 1)};
    g_bCtrlHeld = (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
    g_bAltHeld = (GetAsyncKeyState(VK_MENU) & 0x8000) != 0;
    return 1;
}

bool EndsWith(const std::string& s, const char* pszTail)
{
    const size_t n = std::strlen(pszTail);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, pszTail) == 0;
}

// A fifth of the way in from the landscape's south-west corner.
Vec3 SouthWestFocus()
{
    const Vec3 lo = g_pLandscape->aBox[0], hi = g_pLandscape->aBox[7];
    return Vec3(lo.x + (hi.x - lo.x) * 0.2f, 0.0f, lo.z + (hi.z - lo.z) * 0.2f);
}

// Builds the level's scene as the level load does; false with the reason on stderr.
bool LoadLevel(const std::string& strPath, CLandscapeFile* pLevel, float* pfFar)
{
    if (!pLevel->Load(strPath.c_str())) {
        std::fprintf(stderr, "lndview: %s is no landscape the game can read\n", strPath.c_str());
        return false;
    }
    LandscapeSceneDesc desc;
    if (!FillSceneDesc(&desc, pLevel, 1.0f, 1.0f)) {
        std::fprintf(stderr, "lndview: the landscape %s cannot be built\n", strPath.c_str());
        return false;
    }
    ScaleLevelData(pLevel, desc.fScaleH, desc.fScaleV);
    if (!BuildLandscapeScene(&desc, pLevel)) {
        std::fprintf(stderr, "lndview: the scene of %s could not be built (see the trace)\n", strPath.c_str());
        return false;
    }
    CreateObjectGrid(pLevel);
    if (!(pLevel->m_dwFlags & 4))
        PlaceTreesAndRocks(pLevel);
    g_pLandscape->BuildFromLevel();
    *pfFar = ApplyLevelLighting(*pLevel);
    return true;
}

} // namespace

bool ReadLevelViewOptions(const std::string& commandLine, LevelViewOptions* pOptions, std::string* pError)
{
    std::istringstream in(commandLine);
    std::string word;
    while (in >> word) {
        if (!pOptions->strLevel.empty() && word == "spline" && !pOptions->bSplineCamera) {
            pOptions->bSplineCamera = true;
            continue;
        }
        if (!pOptions->strLevel.empty()) {
            *pError = "one level only: \"" + word + "\" is one too many";
            return false;
        }
        pOptions->strLevel = word;
    }
    if (pOptions->strLevel.empty()) {
        *pError = "no level given";
        return false;
    }
    return true;
}

std::string LevelFilePath(const std::string& strLevel)
{
    if (EndsWith(strLevel, ".lnd"))
        return strLevel;
    // The starter landscapes lie beside the program, each with its library.
    std::string folder = PlatformGameFolder();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + strLevel + ".LND";
}

int RunLevelView(const LevelViewOptions& options)
{
    std::fesetround(FE_TOWARDZERO);
    ResetShellState();
    InstallProgramHooks();
    static CViewerDriver s_Driver;
    SetLoopDriver(&s_Driver);
    LoadGameText();
    if (!RegisterMainWindowClass(nullptr) || !InitApplication(nullptr, SW_SHOWNORMAL, false)
        || !SetUpGameDisplay()) {
        FreeGameText();
        return 1;
    }
    int nStatus = 0;
    CLandscapeFile level;
    float fFar = 0.0f;
    if (LoadLevel(LevelFilePath(options.strLevel), &level, &fFar)) {
        // The match's main view; the terrain camera starts high and looking far, out at a point
        // a fifth of the way in from the landscape's south-west corner.
        SetUpMainView(fFar);
        if (!options.bSplineCamera) StartGameCamera(SouthWestFocus(), 220.0f, 0.2f);
        // The pointer starts in the middle of the view, away from the edges that steer.
        POINT centre = {g_nScreenWidth / 2, g_nScreenHeight / 2};
        if (ClientToScreen(g_hwndMain, &centre))
            SetCursorPos(centre.x, centre.y);
        g_bMatchRunning = 1;
        RunMessageLoop(&g_bQuitProgram, &g_pMasterInterface);
        g_bMatchRunning = 0;
    } else {
        nStatus = 1;
    }
    ReleaseMainView();
    g_CameraController.Release();
    ClearCameraEdgeLists();
    FreeLandscapeScene();
    if (g_hwndMain && IsWindow(g_hwndMain))
        DestroyWindow(g_hwndMain);
    g_hwndMain = nullptr;
    FreeGameText();
    return nStatus;
}
