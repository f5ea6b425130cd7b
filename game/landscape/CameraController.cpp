/*
 * Keeps one controller, created on first request, whose terrain camera is also published through
 * g_pMainCamera as a non-owning pointer. In the frame, UpdateGameCamera has Update refresh the
 * Ctrl, Alt and pointer globals and step the camera, then copies the resulting view matrix into
 * g_Cameras[0]. The tracked-unit functions go through g_pMainCamera instead and do nothing while
 * it is null, so they do not create a controller.
 */
#include "landscape/CameraController.h"

#include "interface/InterfaceSeams.h"

#include "Camera.h"
#include "InputDispatcher.h"

#include <vector>

namespace {
std::unique_ptr<CCameraController> g_pCameraController;
} // namespace

CCameraController::CCameraController() = default;

CCameraController::~CCameraController()
{
    // Clears the pointer only while it still names this controller's camera, so a different camera
    // published there stays.
    if (g_pMainCamera == m_pCamera.get()) g_pMainCamera = nullptr;
}

CCameraController* GetCameraController()
{
    if (!g_pCameraController) {
        // The controller exists before its camera, whose construction reads its options.
        g_pCameraController = std::make_unique<CCameraController>();
        g_pCameraController->m_pCamera = std::make_unique<_Terrain_Camera>();
        g_pCameraController->m_pCamera->Set_Default_Keys();
        // Published last, once the camera is built and has its keys.
        g_pMainCamera = g_pCameraController->m_pCamera.get();
    }
    return g_pCameraController.get();
}

CCameraController* FindCameraController() { return g_pCameraController.get(); }

void DestroyCameraController()
{
    g_pCameraController.reset();
    // The edge lists live outside the controller, so without this call the next one would inherit
    // the old pointer history.
    ClearCameraEdgeLists();
}

void CCameraController::Update(float fTime)
{
    // Until the input code keeps them, the stand-in reads the modifier keys from the key
    // events and the pointer from the cursor itself.
    g_bCtrlDown = g_InputDispatcher.IsKeyDown(0x1D) || g_InputDispatcher.IsKeyDown(0x9D);
    g_bAltDown = g_InputDispatcher.IsKeyDown(0x38) || g_InputDispatcher.IsKeyDown(0xB8);
    POINT pt;
    // A failed cursor query keeps the previous position.
    if (GetCursorPos(&pt)) g_ptLastMouse = {int32_t(pt.x), int32_t(pt.y)};
    if (m_pCamera) m_pCamera->Update(fTime);
}

bool CCameraController::ShouldDropAutoModes() const
{
    return m_pCamera && m_pCamera->_Follow_Mode && !m_pCamera->_Tracked_Units.empty() && !IsRotateTest();
}

void CCameraController::DropAutoModes()
{
    if (!m_pCamera) return;
    m_pCamera->Set_Chase_Mode(false);
    m_pCamera->Set_Follow_Mode(false);
    m_pCamera->Set_Look_At_Mode(false);
}

CCamera& MainEngineCamera() { return g_Cameras[0]; }

bool UpdateGameCamera(DWORD dwNow)
{
    if (!g_bGameCamera) return false;
    CCameraController* pController = GetCameraController();
    pController->Update(float(dwNow) / 1000.0f);
    MainEngineCamera().m_mView = pController->GetCamera()->_View_Matrix;
    return true;
}

void PruneTrackedUnits()
{
    _Terrain_Camera* pCamera = g_pMainCamera;
    if (!pCamera) return;
    // Removal waits until the walk is over, because changing _Tracked_Units inside the loop could
    // invalidate its iterators.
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
    // Looks the controller up without creating it; with none, the Ctrl keys alone decide.
    const CCameraController* pController = FindCameraController();
    if (pController && pController->m_nMode == 1) return false;
    return !g_InputDispatcher.IsKeyDown(0x1D) && !g_InputDispatcher.IsKeyDown(0x9D);
}
