/*
 * Steers the main terrain camera from held keys, the camera bar's buttons and mouse drags. Update
 * runs once a frame: it applies the keys and buttons, then the step of the current mouse mode,
 * then updates the camera, and at last ends automatic modes the player has overridden. A mouse
 * step reads how far the pointer has gone from a resting point and puts it back there, so a drag
 * is not stopped by the screen's edge. SetMode saves the pointer on entering such a mode and
 * restores it on leaving. The camera itself is created on first use.
 */
#include "input/CameraController.h"

#include "input/CameraKeys.h"
#include "input/InputSeams.h"
#include "input/KeyIntervals.h"
#include "input/Keyboard.h"
#include "input/MouseEngine.h"
#include "interface/CameraBar.h"
#include "interface/InterfaceSeams.h"
#include "landscape/GroundHeight.h"
#include "shell/Shell.h"

#include "ShellServices.h"
#include "Viewport.h"

#include "win/windows.h"

#include <algorithm>
#include <cmath>

// Where the pointer stood when a mouse mode began; drag zoom also uses it as its resting point.
CameraPoint g_ptCameraSavedCursor;

namespace {

constexpr float kKeyRate = 150.0f;        // units per second a camera key is held
// Steps and vector lengths below this count as zero.
constexpr float kMinStep = 1e-7f;
// Lowest height the raise and lower keys can set.
constexpr float kMinHeight = 5.0f;
constexpr float kPanScale = 2.3f;
// Distance or height per pixel of a drag: 10 pixels give 25 units.
constexpr float kDragScale = 2.5f;
constexpr float kMapZoomScale = 0.01f;

// The unit vector along v, v itself when it is shorter than the smallest step.
Vec3 Unit(const Vec3& v)
{
    // Squared lengths are compared, so a zero vector never reaches the division.
    const float fLengthSquared = VectorLengthSquared(&v);
    if (fLengthSquared < kMinStep * kMinStep) return v;
    Vec3 u;
    VectorDivide(&u, &v, std::sqrt(fLengthSquared));
    return u;
}

bool IsMouseMode(int nMode) { return nMode == CAMERA_MODE_PAN || nMode == CAMERA_MODE_ROTATE || nMode == CAMERA_MODE_MAP; }

CameraPoint Pointer() { return {g_MouseEngine.m_nX.load(), g_MouseEngine.m_nY.load()}; }

CameraPoint ScreenCentre() { return {g_nScreenWidth / 2, g_nScreenHeight / 2}; }

void MovePointer(const CameraPoint& pt) { g_MouseEngine.SetPosition(pt.x, pt.y); }

Vec3 Forward(const _Terrain_Camera* pCamera)
{
    // The third row of the camera matrix is its viewing direction.
    return Vec3(pCamera->_Camera_Matrix._31, pCamera->_Camera_Matrix._32, pCamera->_Camera_Matrix._33);
}

bool PickMainView(int x, int y, Vec3* pOut)
{
    C3DObject* pHit = nullptr;
    return viewport[0].Pick(pOut, x, y, &pHit);
}

// The remainder of a mouse step truncated to a multiple of 1/65536, added to the step.
float DoubledStep(float f) { return f + std::trunc(f * 65536.0f) / 65536.0f; }

// The cameras' edge steering reads the system's pointer.
void RefreshLastMouse()
{
    POINT pt;
    if (GetCursorPos(&pt)) g_ptLastMouse = {int32_t(pt.x), int32_t(pt.y)};
}

} // namespace

void StopCameraAutoModes(_Terrain_Camera* pCamera)
{
    pCamera->Set_Chase_Mode(false);
    pCamera->Set_Follow_Mode(false);
    pCamera->Set_Look_At_Mode(false);
}

// Without a controller the defaults are returned; they are static so that the reference stays
// valid. Otherwise the reference lives only as long as the controller.
const CCameraOptions& GetCameraOptions()
{
    static const CCameraOptions s_Defaults;
    const CCameraController* pController = g_CameraController.Peek();
    return pController ? pController->m_Options : s_Defaults;
}

// Both times start equal, in seconds of timeGetTime, so the first frame counts key time from
// construction on.
CCameraController::CCameraController()
    : m_fTime(float(timeGetTime()) / 1000.0f), m_fPrevTime(m_fTime)
{
}

CCameraController::~CCameraController()
{
    m_Camera.Release();
}

void CCameraController::GetCamera(CTerrainCameraPtr* pOut) const
{
    // Without a camera the caller's pointer is left as it was.
    if (!m_Camera.IsEmpty()) *pOut = m_Camera;
}

// Creates the camera on the first call, gives it its default keys and publishes it as
// g_pMainCamera; later calls return the same one.
_Terrain_Camera* CCameraController::Camera()
{
    if (m_Camera.IsEmpty()) {
        _Terrain_Camera* pCamera = m_Camera.Get();
        pCamera->Set_Default_Keys();
        g_pMainCamera = pCamera;
    }
    return m_Camera.Peek();
}

// ---- frame ------------------------------------------------------------------------------------

void CCameraController::Update(float fTime)
{
    RefreshLastMouse();
    if (m_Camera.IsEmpty()) Camera()->Update(fTime);
    _Terrain_Camera* pCamera = Camera();
    // The previous and the new time bound the interval in which key time is counted, so both must
    // move on before the keys are applied.
    m_fPrevTime = m_fTime;
    m_fTime = fTime;
    ApplyKeysAndButtons(pCamera);
    if (m_nMode == CAMERA_MODE_PAN || m_nMode == CAMERA_MODE_MAP)
        PanStep(pCamera);
    else if (m_nMode == CAMERA_MODE_ROTATE)
        RotateStep(pCamera);
    pCamera->Update(m_fTime);

    // Read after the camera's own update. Turning ends only the chase, while moving ends chase,
    // follow and look-at together.
    const bool bMoved = pCamera->_Input_Flags[0], bTurned = pCamera->_Input_Flags[1];
    if ((bMoved || bTurned) && g_bPlayingReplay && IsAlternateView()) SetAlternateView(false);
    if (bTurned && pCamera->_Chase_Mode) pCamera->Set_Chase_Mode(false);
    if (bMoved) StopCameraAutoModes(pCamera);
    if (!pCamera->_Follow_Mode && m_Options.m_bDropTrackedWhenFree) pCamera->_Tracked_Units.clear();
}

void CCameraController::ApplyKeysAndButtons(_Terrain_Camera* pCamera)
{
    const float tIn = KeyHeldTime(GetCameraZoomInKey(), m_fPrevTime, m_fTime);
    const float tOut = KeyHeldTime(GetCameraZoomOutKey(), m_fPrevTime, m_fTime);
    // A key held for 0.02 s gives 3 units; both keys held equally long cancel out.
    float z = (tIn - tOut) * kKeyRate;

    // The camera bar's buttons move by a tenth of the distance per frame; while the camera
    // chases or looks at something they swap, so that zoom-in brings it closer.
    bool bIn = g_bCameraInHeld, bOut = g_bCameraOutHeld;
    if (pCamera->_Chase_Mode || pCamera->_Look_At_Mode) {
        const bool bSwappedIn = bOut;
        const bool bSwappedOut = !bOut && bIn;
        bIn = bSwappedIn;
        bOut = bSwappedOut;
    }
    // A held button replaces the keys' step: at a distance of 200, in gives 20 and out gives -20.
    const float d = pCamera->_Distance;
    if (bIn)
        z = d - 0.9f * d;
    else if (bOut)
        z = d - 1.1f * d;
    if (std::fabs(z) >= kMinStep) Zoom(z);

    const float tUp = KeyHeldTime(GetCameraRaiseKey(), m_fPrevTime, m_fTime);
    const float tDown = KeyHeldTime(GetCameraLowerKey(), m_fPrevTime, m_fTime);
    const float h = (tUp - tDown) * kKeyRate;
    if (std::fabs(h) >= kMinStep) {
        // A height of 6 lowered by 3 stops at 5. A chase survives the change; without one, follow
        // and look-at end.
        pCamera->Set_Height(std::max(pCamera->_Height + h, kMinHeight));
        if (!pCamera->_Chase_Mode) StopCameraAutoModes(pCamera);
    }
}

void CCameraController::Zoom(float fDelta)
{
    _Terrain_Camera* pCamera = Camera();
    // Here a positive step lengthens the distance, whereas below it moves a free camera forward;
    // hence the swapped buttons above.
    if (pCamera->_Look_At_Mode || pCamera->_Follow_Mode) {
        pCamera->Set_Distance(pCamera->_Distance + fDelta);
        return;
    }
    const bool bButton = g_bCameraInHeld || g_bCameraOutHeld;
    const CameraPoint centre = ScreenCentre();
    // While a bar button is held the pointer lies on the bar, so the aim is the middle of the
    // screen.
    const CameraPoint at = bButton ? centre : Pointer();
    Vec3 p;
    pCamera->Get_Position(&p);
    const Vec3 forward = Forward(pCamera);
    Vec3 aim;
    bool bHit = PickMainView(at.x, at.y, &aim);
    // When the pointer misses the ground the centre is tried, unless it was the point just tested.
    if (!bHit && !bButton) bHit = PickMainView(centre.x, centre.y, &aim);
    // Over the sky the camera moves along its view: forward for a positive step, back for
    // a negative one.
    if (!bHit) aim = p + forward;
    const Vec3 v = aim - p;
    // An aim point on the camera itself gives no direction: the view's is taken.
    const Vec3 u = VectorLengthSquared(&v) < kMinStep * kMinStep ? forward : Unit(v);
    pCamera->Set_Position(p + u * fDelta);
    // The position is read back, and the height is set to match it: y = 60 over ground at 22 gives
    // 38.
    Vec3 placed;
    pCamera->Get_Position(&placed);
    pCamera->Set_Height(placed.y - GetGroundHeight(placed.x, placed.z));
}

void CCameraController::PanStep(_Terrain_Camera* pCamera)
{
    const CameraPoint pt = Pointer();
    const CameraPoint centre = ScreenCentre();
    // Recentred each frame, so the next offset holds only the movement since this one.
    MovePointer(centre);
    const float sx = float(pt.x - centre.x) * kPanScale;
    const float sy = float(pt.y - centre.y) * kPanScale;
    if (m_nMode == CAMERA_MODE_PAN) {
        Vec3 rotation;
        pCamera->Get_Rotation(&rotation);
        const float fYaw = rotation.y, fRoll = rotation.z;
        // With yaw and roll 0, f is (0, 0, 1) and s is (-1, 0, 0): ten pixels to the right move
        // the camera by +23 in x, ten pixels down by -23 in z.
        Vec3 f(std::sin(fYaw) * std::cos(fRoll), -std::sin(fYaw) * std::sin(fRoll), std::cos(fYaw));
        f = Unit(f);
        const Vec3 s = Unit(Vec3(-f.z, 0.0f, f.x));
        Vec3 position;
        pCamera->Get_Position(&position);
        pCamera->Set_Position(position - s * sx - f * sy);
        return;
    }
    // A still pointer leaves the map's scroll untouched.
    if (pt.x == centre.x && pt.y == centre.y) return;
    float x = 0.0f, y = 0.0f;
    TopDownMapGetScroll(&x, &y);
    TopDownMapSetScroll(x + sx, y - sy);
}

void CCameraController::RotateStep(_Terrain_Camera* pCamera)
{
    const CameraPoint pt = Pointer();
    if (m_Options.m_bDragZoom) {
        const int dy = pt.y - g_ptCameraSavedCursor.y;
        // Put back before Zoom runs, because Zoom aims at the pointer and should keep to the spot
        // where the drag began.
        MovePointer(g_ptCameraSavedCursor);
        if (g_bSpaceHeld)
            TopDownMapSetZoom(TopDownMapGetZoom() + float(dy) * kMapZoomScale);
        else
            Zoom(float(dy) * kDragScale);
        return;
    }
    const CameraPoint centre = ScreenCentre();
    MovePointer(centre);
    const float dx = float(pt.x - centre.x), dy = float(pt.y - centre.y);
    if (m_Options.m_bDragHeight) {
        pCamera->Set_Height(pCamera->_Height + dy * kDragScale);
        return;
    }
    // Ten pixels give 0.08, doubled to about 0.16; the rotate factor 0.23 then makes a turn of
    // about 0.037 radians.
    float p = DoubledStep(dy * 0.008f);
    const float q = DoubledStep(dx * 0.012f);
    if (m_Options.m_bInvertPitch) p = -p;
    Vec3 rotation;
    pCamera->Get_Rotation(&rotation);
    rotation = rotation + Vec3(p * m_vModeFactors.x, q * m_vModeFactors.y, 0.0f * m_vModeFactors.z);
    pCamera->Set_Rotation(rotation);
}

// ---- modes and options ------------------------------------------------------------------------

void CCameraController::SetMode(int nMode)
{
    // Setting the same mode again must not overwrite the saved pointer with the centred one.
    if (nMode == m_nMode) return;
    m_vModeFactors = Vec3(0.2f, 0.2f, 0.0f);
    if (IsMouseMode(nMode)) {
        g_ptCameraSavedCursor = Pointer();
        _Terrain_Camera* pCamera = Camera();
        StopCameraAutoModes(pCamera);
        g_MouseEngine.RestoreBackground();
        MovePointer(ScreenCentre());
        m_vModeFactors = nMode == CAMERA_MODE_ROTATE ? Vec3(0.23f, 0.21f, 0.0f) : Vec3(6.5f, 6.5f, 0.0f);
        if (nMode == CAMERA_MODE_MAP) StopCameraAutoModes(pCamera);
    }
    // m_nMode still holds the mode being left, which is why it is assigned last.
    if (IsMouseMode(m_nMode)) {
        MovePointer(g_ptCameraSavedCursor);
        g_MouseEngine.DrawCursor();
    }
    m_nMode = nMode;
}

bool CCameraController::SetFreeCamera(bool bOn)
{
    // The options are written even when the state does not change; only a real change reports
    // whether a camera exists.
    m_Options.m_bFreeCameraView = bOn;
    m_Options.m_bEdgeScrollNeedsCtrl = bOn;
    if (bOn == m_bFreeCamera) return true;
    m_bFreeCamera = bOn;
    return HasCamera();
}

// Scrolling is allowed when Ctrl is held and needed, or neither; the two other cases suppress it.
bool CCameraController::IsEdgeScrollSuppressed() const { return g_bCtrlHeld != m_Options.m_bEdgeScrollNeedsCtrl; }

bool CCameraController::ShouldDropAutoModes() const
{
    RECT box;
    bool bOtherView = false;
    // The call needs somewhere to put the box and the view flag, but only its result counts here.
    return GetSelectionBox(&box, &bOtherView) && !IsEdgeScrollSuppressed();
}

void CCameraController::DropAutoModes() { StopCameraAutoModes(Camera()); }
