// The match's key map, the camera keys and the mouse-camera mode keys.
#include "input/CameraKeys.h"

#include "input/CameraController.h"

#include <new>

CKeyMap* g_pKeyMap = nullptr;

namespace {

// Page Down, Page Up, Home and End.
constexpr uint8_t kDefaultCameraKeys[4] = {209, 201, 199, 207};

uint8_t CameraKey(int n) { return g_pKeyMap ? g_pKeyMap->GetCameraKey(n) : kDefaultCameraKeys[n]; }

// Both mode keys: the drag options go; in the map-scroll mode nothing else happens.
void OnModeKey(int32_t nMode, bool bEnter, bool bLeave)
{
    CCameraController* pController = g_CameraController.Get();
    pController->m_Options.m_bDragZoom = false;
    pController->m_Options.m_bDragHeight = false;
    if (pController->GetMode() == CAMERA_MODE_MAP)
        return;
    if (bEnter)
        pController->SetMode(nMode);
    else if (bLeave)
        pController->SetMode(CAMERA_MODE_NORMAL);
}

} // namespace

void DeleteKeyMap()
{
    delete g_pKeyMap;
    g_pKeyMap = nullptr;
}

void CreateKeyMap()
{
    DeleteKeyMap();
    g_pKeyMap = new (std::nothrow) CKeyMap;
}

uint8_t GetCameraRaiseKey() { return CameraKey(0); }
uint8_t GetCameraLowerKey() { return CameraKey(1); }
uint8_t GetCameraZoomInKey() { return CameraKey(2); }
uint8_t GetCameraZoomOutKey() { return CameraKey(3); }

void OnRotateModeKey(bool bEnter, bool bLeave) { OnModeKey(2, bEnter, bLeave); }
void OnPanModeKey(bool bLeave, bool bEnter) { OnModeKey(1, bEnter, bLeave); }

