// The engine's cameras. CCamera is a rotation and a position, the two matrices derived
// from them (camera-to-world and world-to-camera), a scene node whose children move with
// the camera, and a re-entrant lock for the threads that move it. CSplineCamera, the
// camera every viewport uses, looks at a point from an orbit around it; both glide along
// key-frame tracks, the point can follow an object, and the camera keeps itself inside
// the landscape and above its ground.
#pragma once

#include "3DObject.h"
#include "3dmath.h"
#include "LandscapeBase.h"
#include "Spline.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

struct CViewport;

class CCamera {
public:
    CCamera();
    virtual ~CCamera();
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    // The camera's lock (re-entrant). The operations of this class take no lock
    // themselves: their callers hold it where the keyboard thread could interfere.
    void Lock();
    void Unlock();

    // Identity matrices, rotation (0, 0, 0) with order 513, position (0, 0, 0); changed.
    void Reset();
    // Moves the camera along its own axes: the view matrix's translation row loses
    // (dx, dy, dz) and the camera matrix becomes T(dx, dy, dz) x camera. (0, 0, 0) only
    // recomputes the view matrix and the position from the camera matrix.
    void Translate(float dx, float dy, float dz);
    void TranslateMatrices(float dx, float dy, float dz);
    // Both matrices become the rotation of the stored angles (by their order code) with
    // the position in the translation row.
    void SetPosition(float x, float y, float z);
    // Turns the view matrix by the change of each angle (X, then Y, then Z) and rebuilds
    // the camera matrix from the negated angles and the position.
    void SetRotation(float x, float y, float z);
    void GetRotation(CEuler* pOut) const;
    void GetPosition(Vec3* pOut) const;

    // The viewport's calls around drawing: the attached nodes follow the camera matrix,
    // then are drawn; afterwards position and angles are read back from the matrix.
    void PrepareRender();
    void RenderAttached();
    void DetachObject(C3DObject* pObject);
    void ShowAttached();
    void DestroyAttached();

    // Places the camera by its camera matrix; the view matrix becomes its inverse.
    void SetCameraMatrix(const C3DMatrix& m);
    // Places the camera at eye looking at target with +y up.
    void LookAt(const Vec3& eye, const Vec3& target);
    // The view matrix from the camera matrix (its inverse) and the position from its
    // translation row.
    void RebuildView();

    const C3DMatrix& GetViewMatrix() const { return m_mView; }
    const C3DMatrix& GetCameraMatrix() const { return m_mCamera; }

    CEuler m_eRotation;
    Vec3 m_vPosition;
    C3DMatrix m_mCamera;   // camera-to-world: rows right, up, forward, position
    C3DMatrix m_mView;     // world-to-camera
    C3DObject m_Object;    // its children move with the camera
    std::unique_ptr<std::recursive_mutex> m_pLock;
    int32_t m_bChanged = 1;
};

// Hold a camera's lock for a scope.
class CCameraLock {
public:
    explicit CCameraLock(CCamera& camera) : m_Camera(camera) { m_Camera.Lock(); }
    ~CCameraLock() { m_Camera.Unlock(); }
    CCameraLock(const CCameraLock&) = delete;
    CCameraLock& operator=(const CCameraLock&) = delete;

private:
    CCamera& m_Camera;
};

// Post-multiply a matrix (all four rows) by a rotation about one axis; 0 leaves it as it is.
void MatrixRotateX(C3DMatrix* m, float a);
void MatrixRotateY(C3DMatrix* m, float a);
void MatrixRotateZ(C3DMatrix* m, float a);

// Flags of CSplineCamera::m_dwCamFlags.
enum : uint32_t {
    CAMF_ACTIVE = 0x1,        // updates and keys work
    CAMF_ORBIT = 0x2,         // the orbit matrix must be rebuilt
    CAMF_LOOKAT_MOVED = 0x4,  // the look-at point moved: ground check due
    CAMF_REBUILD = 0x10,      // the camera matrix must be rebuilt
};

// Action bits of the camera keys.
enum : uint32_t {
    CAMKEY_HEADING_NEG = 0x1,
    CAMKEY_HEADING_POS = 0x2,
    CAMKEY_PITCH_NEG = 0x4,
    CAMKEY_PITCH_POS = 0x8,
    CAMKEY_LEFT = 0x10,
    CAMKEY_RIGHT = 0x20,
    CAMKEY_FORWARD = 0x40,
    CAMKEY_BACK = 0x80,
    CAMKEY_RAISE = 0x100,
    CAMKEY_LOWER = 0x200,
    CAMKEY_ZOOM_IN = 0x400,
    CAMKEY_ZOOM_OUT = 0x800,
    CAMKEY_TURN_NEG = 0x1000,
    CAMKEY_TURN_POS = 0x2000,
};

// Modifier bits of a key binding: Ctrl in byte 0, Alt in byte 1, Shift in byte 2.
enum : uint32_t {
    CAMMOD_CTRL = 0x1,
    CAMMOD_ALT = 0x100,
    CAMMOD_SHIFT = 0x10000,
};

struct CCameraKey {
    uint32_t dwAction;
    uint8_t byKey;       // DirectInput key code
    uint32_t dwModifiers;
};
constexpr int kCameraKeyCount = 38;
// Sorted by the first spline camera built: by key code, the more specific binding first.
extern CCameraKey g_CameraKeys[kCameraKeyCount];

// The table's order: by key code, and for one key the binding that needs more modifiers first.
bool CameraTableEntryLess(const CCameraKey& a, const CCameraKey& b);
// The partition pass of the table sort: ranges of more than ten bindings are split around the
// median of their first, middle and last binding until the runs left are short.
void SortCameraEntries(CCameraKey* pFirst, int nCount);
// The whole sort of the 38 bindings: the partition pass, then an insertion sort.
void SortCameraKeyTable();
// Action bits held by the on-screen camera buttons, ORed into the bits of the keys.
extern std::atomic<uint32_t> g_dwCameraHeldActions;

// One ramp per pair of opposite actions: zoom, heading, pitch, forward, sideways, turn,
// height. Used by the keyboard step only.
struct CCameraAxis {
    float fTopSpeed;
    uint32_t dwRampTime;   // ms
    uint32_t dwStartTime;  // 0: not held
    float fSpeed;
};
constexpr int kCameraAxisCount = 7;
extern CCameraAxis g_CameraAxes[kCameraAxisCount];
// The last keyboard step had an action.
extern uint8_t g_bCameraKeysActive;
// Puts the seven ramps back to rest (start time 0, speed 1.0).
void ResetCameraAxes();
// The action bits of a 256-byte key state: for each held key the most specific of its
// bindings whose modifiers are all held (more held modifiers do not matter).
uint32_t CameraKeyActions(const uint8_t* pKeyState);

// Set by every frame of a match: the next update rebuilds the camera matrix.
extern std::atomic<uint8_t> g_bCameraFrame;
// Set by the keyboard thread while it runs: its steps then only advance the tracks.
extern std::atomic<uint8_t> g_bKeyboardThreadRunning;

class CSplineCamera : public CCamera {
public:
    CSplineCamera();
    ~CSplineCamera() override;

    // Stores the landscape (null for none) and the viewport and sets the default view.
    void SetScene(CLandscapeBase* pLandscape, CViewport* pViewport);
    void SetDefaultView();
    // The per-frame step.
    void Update(uint32_t dwTime);
    // Looks at the object (null stops following) and follows it from the given time.
    void LookAtObject(C3DObject* pObject, uint32_t dwStartTime);
    // Moves the look-at point to the target in 1200 ms from the given time.
    void MoveLookAt(const Vec3* pTarget, uint32_t dwStartTime);
    void StopMoving();
    void ForgetObject(const C3DObject* pObject);
    // One keyboard step with a 256-byte key state, now, under the lock.
    void HandleKeys(const uint8_t* pKeyState);
    void StepKeys(const uint8_t* pKeyState, uint32_t dwNow);

    // bFollow false leaves a followed object alone (the keyboard thread: the objects move
    // on the main thread, so only the frame's update reads where they are).
    bool UpdateLookAt(uint32_t dwTime, bool bFollow = true);
    void UpdateOrbit(uint32_t dwTime);
    void ClampToLandscape(C3DMatrix* pCamera);

    uint32_t m_dwCamFlags = 0;
    C3DMatrix m_mLookAt;
    C3DMatrix m_mOrbit;
    Vec3 m_vOffset;
    CEuler m_eOrbit;     // x pitch, y heading
    CSpline m_LookAtTrack;
    CSpline m_OrbitTrack;
    float m_fMinDistance = 5.0f;
    float m_fDistanceRange = 400.0f;
    float m_fLookAtHeight = 5.0f;
    Vec3 m_vLookAt;
    CLandscapeBase* m_pLandscape = nullptr;
    CViewport* m_pViewport = nullptr;
    C3DObject* m_pFollowed = nullptr;
    uint32_t m_dwExtraKeys = 0;
};

// One camera per viewport: 0 the main 3D view, 1 the menus' 3D widgets and previews,
// 2 the top-down map.
extern CSplineCamera g_Cameras[4];
