// The level viewer: the game's start-up up to the match display, then a level built as
// the level load builds it, and the match frame over it until the window closes.
#include "LevelView.h"

#include "landscape/CameraController.h"
#include "landscape/HeightField.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeFile.h"
#include "landscape/LandscapeScene.h"

#include "Camera.h"
#include "EngineConfig.h"
#include "Light.h"
#include "Render.h"
#include "RenderStates.h"
#include "ShellServices.h"
#include "Viewport.h"
#include "directx.h"
#include "gui/ToolkitShellHooks.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/ShellSeams.h"
#include "shell/ShellState.h"

#include "win/platform.h"
#include "win/windows.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <strings.h>

namespace {

constexpr float kNearPlane = 1.0f;
constexpr float kFarPlane = 5000.0f;
constexpr float kStartHeight = 220.0f;
constexpr float kStartPitch = 0.45f;

int RunSimulationStep() { return 1; }

DWORD ViewerGameTime() { return timeGetTime(); }

bool EndsWith(const std::string& s, const char* pszTail)
{
    const size_t n = std::strlen(pszTail);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, pszTail) == 0;
}

// The level's lights and fog, as the level load sets them.
void ApplyLevelLighting(const CLandscapeFile& level)
{
    const LndLighting& l = level.m_Lighting;
    g_RenderStates.SetAmbientLight(l.dwAmbientColour);
    g_RenderStates.SetLightColour(l.dwLightColour);
    g_RenderStates.SetBackgroundColour(l.dwFogColourA);
    g_RenderStates.SetFog(l.dwFogColourA, l.fFogStartA, l.fFogEndA, l.fFarDistance);
    g_RenderStates.EnableFog(1);
    const Vec3 sun(0.4f, -0.8f, 0.45f);
    const float fLength = std::sqrt(DotProduct(sun, sun));
    g_MasterLight.SetDirection(sun / fLength);
}

// The main view over the whole screen, drawing the scene with the main engine camera
// that the match's terrain camera drives. It starts over the landscape's near edge,
// looking north and down over the field.
void SetUpMainView()
{
    CViewport& vp = viewport[Main_Viewport()];
    vp.SetRect(0, 0, g_nScreenWidth, g_nScreenHeight);
    vp.SetCamera(&g_Cameras[0]);
    vp.m_bActive = 1;
    vp.SetProjection(kNearPlane, kFarPlane);
    vp.m_pRoot = g_pSceneRoot;
    SampleHeightField();
    g_bGameCamera = true;
    _Terrain_Camera* pCamera = GetCameraController()->GetCamera();
    const Vec3 lo = g_pLandscape->aBox[0], hi = g_pLandscape->aBox[7];
    Placement start;
    start.position = Vec3((lo.x + hi.x) * 0.5f, 0.0f, lo.z + (hi.z - lo.z) * 0.1f);
    start.rotation = Vec3(kStartPitch, 0.0f, 0.0f);
    pCamera->Set_Height(kStartHeight);
    pCamera->Set_Position(start.position);
    pCamera->Set_Rotation(start.rotation);
    pCamera->Get_Position(&start.position);
    pCamera->Jump_To(start);
}

// Builds the level's scene as the level load does; false with the reason on stderr.
bool LoadLevel(const std::string& strPath, CLandscapeFile* pLevel)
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
    CreateWorldGrids(pLevel);
    if (!(pLevel->m_dwFlags & 4))
        PlaceTreesAndRocks(pLevel);
    g_pLandscape->BuildFromLevel();
    ApplyLevelLighting(*pLevel);
    return true;
}

} // namespace

bool ReadLevelViewOptions(const std::string& commandLine, LevelViewOptions* pOptions, std::string* pError)
{
    std::istringstream in(commandLine);
    std::string word;
    while (in >> word) {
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
    InstallShellHooks();
    InstallToolkitShellHooks();
    InstallRenderShellHooks();
    g_ShellSeams.match.pfnRunSimulation = RunSimulationStep;
    g_ShellSeams.match.pfnGameTime = ViewerGameTime;
    LoadGameText();
    if (!RegisterMainWindowClass(nullptr) || !InitApplication(nullptr, SW_SHOWNORMAL, false)
        || !SetUpGameDisplay()) {
        FreeGameText();
        return 1;
    }
    int nStatus = 0;
    CLandscapeFile level;
    if (LoadLevel(LevelFilePath(options.strLevel), &level)) {
        SetUpMainView();
        g_bMatchRunning = 1;
        RunMessageLoop(&g_bQuitProgram, &g_pMasterInterface);
        g_bMatchRunning = 0;
    } else {
        nStatus = 1;
    }
    for (CViewport& vp : viewport)
        vp.m_pRoot = nullptr;
    g_bGameCamera = false;
    DestroyCameraController();
    ResetHeightField(&g_pHeightField);
    FreeLandscapeScene();
    if (g_hwndMain && IsWindow(g_hwndMain))
        DestroyWindow(g_hwndMain);
    g_hwndMain = nullptr;
    FreeGameText();
    return nStatus;
}
