#include "MatchHooks.h"

#include "MatchGlobals.h"
#include "MatchStart.h"
#include "SliceSeams.h"
#include "Slices.h"
#include "MapSquares.h"
#include "landscape/CameraController.h"
#include "landscape/LandscapeScene.h"
#include "objects/GameObject.h"

#include "3dmath.h"

namespace {
// The camera record carries the main terrain camera's turn, place, height and distance.
bool CameraRecordSourceHook(CameraRecordSource* pOut)
{
    CCameraController* pController = FindCameraController();
    _Terrain_Camera* pCamera = pController ? pController->GetCamera() : nullptr;
    if (!pCamera || !pOut) return false;
    Vec3 rotation;
    Vec3 position;
    pCamera->Get_Rotation(&rotation);
    pCamera->Get_Position(&position);
    pOut->fPitch = rotation.x;
    pOut->fYaw = rotation.y;
    pOut->afPosition[0] = position.x;
    pOut->afPosition[1] = position.y;
    pOut->afPosition[2] = position.z;
    pOut->fHeight = pCamera->_Height;
    pOut->fDistance = pCamera->_Distance;
    return true;
}
} // namespace

void InstallMatchHooks()
{
    g_SliceHooks.pfnGetCameraRecordSource = CameraRecordSourceHook;
    // The level's scene gives the world rectangle that the grid and the map squares cover.
    g_LandscapeSceneHooks.pfnInitMapSquares = InitMapSquares;
    InstallMatchStartHooks();
}
