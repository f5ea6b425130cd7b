// A stand-in for the camera controller of the player's input: it owns the main view's
// terrain camera, carries the options the cameras read, and updates the camera each frame.
// The real controller (keys, mouse modes, zoom) replaces it.
#pragma once

#include "landscape/TerrainCamera.h"

#include "win/windows.h"

#include <cstdint>
#include <memory>

class CCameraController {
public:
    CCameraController();
    ~CCameraController();

    // The frame's camera update at time (seconds).
    void Update(float fTime);
    _Terrain_Camera* GetCamera() const { return m_pCamera.get(); }
    // True while a Ctrl key is held, inverted by the option.
    bool IsRotateTest() const { return g_bCtrlDown != m_bInvertRotate; }
    // The pointer near an edge drops follow modes when a target is followed and the
    // rotate test is false.
    bool ShouldDropAutoModes() const;
    void DropAutoModes();

    int32_t m_nMode = 0;
    bool m_bArrowScheme = true;      // arrows move, Ctrl + arrows turn
    bool m_bFreeCamera = false;      // the camera bar switched the arrow keys' two sets
    bool m_bSwapCtrl = false;
    bool m_bInvertRotate = false;
    bool m_bOrbitHeight = false;
    bool m_bOrbitPitch = false;
    bool m_bOrbitYaw = false;
    bool m_bShowFocus = true;        // the frame draws the look-at marker
    bool m_bCoupleHeight = true;     // distance = ratio x height
    float m_fHeightRatio = 1.85f;
    bool m_abLookAtFromCentre[2] = {false, false};

private:
    friend CCameraController* GetCameraController();
    std::unique_ptr<_Terrain_Camera> m_pCamera;
};

// The controller, created on first use.
CCameraController* GetCameraController();
// The controller when it exists, else null.
CCameraController* FindCameraController();
// Drops the controller and its camera (g_pMainCamera becomes null).
void DestroyCameraController();

class CCamera;
// The engine camera that renders the main view.
CCamera& MainEngineCamera();

// The frame's camera step: with the game camera driving the view, updates the controller
// at dwNow (milliseconds) and copies the terrain camera's view matrix to the main engine
// camera; false (nothing done) otherwise.
bool UpdateGameCamera(DWORD dwNow);
// The frame's tracked-unit steps: units that no longer exist leave the main camera's list;
// the markers of the rest are drawn (a failing drawing empties the list).
void PruneTrackedUnits();
void DrawTrackedUnitMarkers();
// The frame draws the selection preview only while the camera controller is not in mode 1
// and neither Ctrl key is down.
bool SelectionPreviewAllowed();
