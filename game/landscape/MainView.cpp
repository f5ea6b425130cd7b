#include "landscape/MainView.h"

#include "input/CameraController.h"
#include "interface/InterfaceSeams.h"
#include "landscape/GroundHeight.h"
#include "landscape/HeightField.h"
#include "landscape/LandscapeFile.h"
#include "landscape/LandscapeScene.h"
#include "landscape/TerrainCamera.h"

#include "3derr.h"
#include "Camera.h"
#include "EngineConfig.h"
#include "Light.h"
#include "Render.h"
#include "RenderStates.h"
#include "ShellServices.h"
#include "InputDispatcher.h"
#include "Viewport.h"

#include <cmath>
#include <vector>

namespace {

constexpr float kNearPlane = 1.0f;
// The way the camera faces when the focus is the landscape's centre itself: north-east.
constexpr float kDefaultYaw = 0.7853982f;

} // namespace

float ApplyLevelLighting(const CLandscapeFile& level)
{
    const LndLighting& l = level.m_Lighting;
    g_RenderStates.SetAmbientLight(l.dwAmbientColour);
    g_RenderStates.SetLightColour(l.dwLightColour);
    g_MasterLight.SetDirection(Vec3(0.0f, -1.0f, 1.0f));
    // The near fog of the software device ("Device" 0), the far one of the others. The menus
    // switch fog off and paint their background black: the match takes both back.
    float fFar = l.fFarDistance;
    if (g_EngineConfig.Device == 0) {
        g_RenderStates.SetBackgroundColour(l.dwFogColourA);
        g_RenderStates.SetFog(l.dwFogColourA, l.fFogStartA, l.fFogEndA, fFar);
    } else {
        fFar = l.fFarDistance * 1.5f;
        g_RenderStates.SetBackgroundColour(l.dwFogColourB);
        g_RenderStates.SetFog(l.dwFogColourB, l.fFogStartB * 1.5f, l.fFogEndB * 1.5f, fFar);
    }
    g_RenderStates.EnableFog(1);
    return fFar;
}

void SetUpMainView(float fFar)
{
    if (!g_pSceneRoot) return;
    CViewport& vp = viewport[Main_Viewport()];
    vp.SetRect(0, 0, g_nScreenWidth, g_nScreenHeight);
    vp.SetCamera(&MainEngineCamera());
    vp.m_bActive = 1;
    // A level without a far distance of its own still shows what lies near.
    vp.SetProjection(kNearPlane, fFar > kNearPlane ? fFar : 4000.0f);
    vp.m_pRoot = g_pSceneRoot;
    vp.m_bChanged = 1;
    SampleHeightField();
}

void StartGameCamera(const Vec3& vFocus, float fHeight, float fPitch)
{
    g_bGameCamera = true;
    _Terrain_Camera* pCamera = g_CameraController->Camera();
    pCamera->Reset();
    // The camera stands between the focus and the landscape's centre and looks out at the
    // focus: whatever the level, it stands over the field, never in the stadium behind a base
    // at the edge. With the focus at the centre itself it looks north-east.
    float fMinX = 0.0f, fMaxX = 0.0f, fMinZ = 0.0f, fMaxZ = 0.0f, fTop = 0.0f;
    float fYaw = kDefaultYaw;
    if (GetLandscapeBounds(&fMinX, &fMaxX, &fMinZ, &fMaxZ, &fTop)) {
        const float dx = vFocus.x - (fMinX + fMaxX) * 0.5f;
        const float dz = vFocus.z - (fMinZ + fMaxZ) * 0.5f;
        if (dx * dx + dz * dz > 1.0f) fYaw = std::atan2(dx, dz);
    }
    // As far back as the height and pitch need for the focus to lie in the middle of the view.
    const float fBack = fHeight / std::tan(fPitch);
    Placement start;
    start.position = Vec3(vFocus.x - std::sin(fYaw) * fBack, 0.0f, vFocus.z - std::cos(fYaw) * fBack);
    pCamera->Set_Height(fHeight);
    pCamera->Set_Position(start.position);
    pCamera->Get_Position(&start.position);
    pCamera->Turn_Towards(Vec3(vFocus.x, GetGroundHeight(vFocus.x, vFocus.z), vFocus.z));
    pCamera->Get_Rotation(&start.rotation);
    pCamera->Set_Rotation(start.rotation);
    pCamera->Jump_To(start);
    // The camera's clocks start afresh: a match whose clock starts below the last one's (a
    // replay, the runner's second run) is seen from its first frame on.
    pCamera->_Last_Time = pCamera->_Position_Filter_Time = pCamera->_Rotation_Filter_Time = 0.0f;
    // The controller's keys count from now: a key held as the match starts moves the camera by
    // the time it is held in the match, not by all the time since the program started.
    const float fNow = float(timeGetTime()) / 1000.0f;
    g_CameraController->m_fTime = g_CameraController->m_fPrevTime = fNow;
    EngineTrace("The game camera starts at (%.0f, %.0f, %.0f) looking at (%.0f, %.0f)", double(start.position.x),
                double(start.position.y), double(start.position.z), double(vFocus.x), double(vFocus.z));
}

void ReleaseMainView()
{
    for (CViewport& vp : viewport)
        if (vp.m_pRoot == g_pSceneRoot) vp.m_pRoot = nullptr;
    if (g_bGameCamera) {
        if (CCameraController* pController = g_CameraController.Peek())
            if (_Terrain_Camera* pCamera = pController->PeekCamera()) pCamera->Reset();
    }
    g_bGameCamera = false;
    ResetHeightField(&g_pHeightField);
    // The level's fog and background go with it: the screens after the match draw as before it.
    g_RenderStates.EnableFog(0);
    g_RenderStates.SetBackgroundColour(0);
}

CCamera& MainEngineCamera() { return g_Cameras[0]; }

bool UpdateGameCamera(DWORD dwNow)
{
    if (!g_bGameCamera) return false;
    CCameraController* pController = g_CameraController.Get();
    pController->Update(float(dwNow) / 1000.0f);
    MainEngineCamera().m_mView = pController->Camera()->_View_Matrix;
    return true;
}

void PruneTrackedUnits()
{
    _Terrain_Camera* pCamera = g_pMainCamera;
    if (!pCamera) return;
    std::vector<int> gone;
    for (int n : pCamera->_Tracked_Units)
        if (!IsValidObjectId(n)) gone.push_back(n);
    for (int n : gone) pCamera->Remove_Tracked_Unit(n);
}

void DrawTrackedUnitMarkers()
{
    _Terrain_Camera* pCamera = g_pMainCamera;
    if (!pCamera) return;
    try {
        for (int n : pCamera->_Tracked_Units)
            if (IsValidObjectId(n)) DrawTrackedUnitMarker(n);
    } catch (...) {
        // The units are no longer followed; the frame goes on.
        pCamera->_Tracked_Units.clear();
    }
}

bool SelectionPreviewAllowed()
{
    const CCameraController* pController = g_CameraController.Peek();
    if (pController && pController->GetMode() == CAMERA_MODE_PAN) return false;
    return !g_InputDispatcher.IsKeyDown(0x1D) && !g_InputDispatcher.IsKeyDown(0x9D);
}
