// The camera controller: turns the player's mouse and keys into movements of the terrain
// camera that shows the main 3D view of a match. Once per rendered frame the frame loop calls
// Update with the time; the controller applies the four camera keys and the zoom buttons,
// moves the camera by the mouse while a mouse camera mode is on, and runs the terrain
// camera's own update. It also owns the camera modes, the camera options, the zoom toward the
// point under the cursor and the focusing operations (CameraFocus.cpp).
#pragma once

#include "input/CameraHandles.h"

#include "3dmath.h"

#include <cstdint>
#include <vector>

class C3DObject;
class CGameObject;

// The camera modes.
enum : int32_t {
    CAMERA_MODE_NORMAL = 0,
    CAMERA_MODE_PAN = 1,      // pan with the mouse
    CAMERA_MODE_ROTATE = 2,   // rotate with the mouse
    CAMERA_MODE_MAP = 5,      // scroll the top-down map with the mouse
};

// The options of the camera: flags and one ratio. Four are kept in the settings file
// ("CamOptions": "AutoTrack", "ConstrainRot", "Filtered", "Show Focus") by the in-game
// options page, which reads them when it first builds its camera page.
struct CCameraOptions {
    bool m_bKeyMovement = true;          // the terrain camera moves by its own keys
    bool m_bFreeCameraView = false;      // follows the camera bar's free-camera button
    bool m_bConstrainRot = false;        // focusing keeps the camera's rotation
    bool m_bNoAutoFollow = false;        // following new targets only registers them
    bool m_bDragZoom = false;            // mode 2: vertical motion zooms
    bool m_bDragHeight = false;          // mode 2: vertical motion changes the height
    bool m_bCentreByLookAt = true;       // a distant centre is looked at, not swung to
    bool m_bShowFocus = true;            // the frame draws the look-at marker
    bool m_bDropTrackedWhenFree = true;  // the tracked units go while not following
    bool m_bInvertPitch = false;         // mode 2: vertical motion turns the other way
    bool m_bAutoTrack = true;            // following units without an own building chases
    bool m_bReplaceTracked = true;       // following new targets replaces the tracked units
    bool m_bEdgeScrollNeedsCtrl = false; // inverts the Ctrl key's edge-scroll suppression
    bool m_bCoupleHeight = true;         // distance = ratio x height
    bool m_bFiltered = false;
    float m_fHeightRatio = 1.85f;
    // What the terrain camera's steering reads: arrows move and Ctrl + arrows turn (off:
    // each channel uses the camera's own key table); Ctrl and plain arrows exchanged; and, in
    // look-at mode, the turning keys change the height, leave the pitch keys as they are, or
    // exchange the yaw keys.
    bool m_bArrowScheme = true;
    bool m_bSwapCtrl = false;
    bool m_bOrbitHeight = false;
    bool m_bOrbitPitch = false;
    bool m_bOrbitYaw = false;
};

// What a click or a box named, as the camera reads it: mode 0 nothing, 1 a ground point
// (vPos), 2 objects (the local player's units, other players' objects and the local player's
// buildings), 3 a resource deposit (vDeposit, its world position); and a copy of the local
// player's selection.
struct CCameraTargets {
    int32_t nMode = 0;
    Vec3 vPos;
    Vec3 vDeposit;
    std::vector<uint16_t> OwnUnits;
    std::vector<uint16_t> OwnBuildings;
    std::vector<uint16_t> Others;
    std::vector<uint16_t> SelOwn;
};

// The pointer position at the moment a mouse camera mode was entered (screen pixels).
struct CameraPoint {
    int32_t x = 0;
    int32_t y = 0;
};
extern CameraPoint g_ptCameraSavedCursor;

class CCameraController {
public:
    // Creates no camera.
    CCameraController();
    ~CCameraController();
    CCameraController(const CCameraController&) = delete;
    CCameraController& operator=(const CCameraController&) = delete;

    // Fills the caller's empty handle with a copy of the camera's (empty while there is no
    // camera yet).
    void GetCamera(CTerrainCameraPtr* pOut) const;
    // The terrain camera, made first when there is none (it becomes the main camera).
    _Terrain_Camera* Camera();
    bool HasCamera() const { return !m_Camera.IsEmpty(); }
    // The terrain camera, null while there is none.
    _Terrain_Camera* PeekCamera() const { return m_Camera.Peek(); }

    // The frame's step at fTime (seconds).
    void Update(float fTime);
    // Switches the camera mode; nothing happens for the current mode.
    void SetMode(int nMode);
    int32_t GetMode() const { return m_nMode; }
    // The camera bar's free-camera button: true when nothing changed, else whether there is a
    // camera.
    bool SetFreeCamera(bool bOn);
    // Zooms by fDelta world units: a free camera moves toward the point under the pointer, a
    // following or looking one changes its distance.
    void Zoom(float fDelta);
    // True while edge scrolling is suppressed: the Ctrl key held, inverted by the option.
    bool IsEdgeScrollSuppressed() const;
    // True while a selection box is dragged with either button and edge scrolling is not
    // suppressed: the camera then leaves its follow modes.
    bool ShouldDropAutoModes() const;
    void DropAutoModes();

    // ---- focus and follow (CameraFocus.cpp) ----
    // Brings the camera to the point: a turn with left Ctrl, a jump when near, with left Alt
    // or with the rotation constrained, else a look or a swing.
    void CentreOn(const Vec3* p);
    void CentreOnPoint(const Vec3* p) { CentreOn(p); }
    void JumpToPoint(const Vec3* p);
    void LookAtPoint(const Vec3* p);
    void SwingToPoint(const Vec3* p);
    // Hands the objects of a mode-2 record to the camera's follow or chase mode.
    void FollowTargets(const CCameraTargets* t);
    // An object under the cursor is followed (a turret's vehicle, a carried unit's carrier),
    // else the camera centres on the point.
    void FocusOn(C3DObject* pObject, const Vec3* p);
    void FocusOnClick(const CCameraTargets* t);
    void RetargetFollow(const CCameraTargets* t);
    // The right-button focus click at the screen point.
    void FocusAtCursor(int x, int y);

    float m_fTime;
    float m_fPrevTime;
    int32_t m_nMode = CAMERA_MODE_NORMAL;
    bool m_bFreeCamera = false;
    Vec3 m_vModeFactors{0.2f, 0.2f, 0.0f};
    CCameraOptions m_Options;

private:
    void ApplyKeysAndButtons(_Terrain_Camera* pCamera);
    void PanStep(_Terrain_Camera* pCamera);
    void RotateStep(_Terrain_Camera* pCamera);

    CTerrainCameraPtr m_Camera;
};

// The controller together with its reference count (0 after construction).
class CSharedCameraController : public CCameraController {
public:
    CSharedCameraController() = default;
    int32_t m_nRefCount = 0;
};

// Chase, follow and look-at off on the camera, in that order.
void StopCameraAutoModes(_Terrain_Camera* pCamera);
// The camera follows the one object (from behind it while the rotation is constrained).
void FollowUnit(_Terrain_Camera* pCamera, CGameObject* pObject);

inline float VectorLengthSquared(const Vec3* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }

// The controller's options the frame and the cameras read, with the construction values
// while there is no controller.
const CCameraOptions& GetCameraOptions();
