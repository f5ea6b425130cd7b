// The spline camera: a look-at point seen from an orbit, both moved along key-frame
// tracks; following an object; the landscape clamps; and the keyboard steps that append
// short moves to the tracks.
#include "Camera.h"
#include "MainCamera.h"

#include "StatsOverlay.h"

#include "win/dinput.h"
#include "win/windows.h"

#include <algorithm>
#include <cmath>

// The key bindings in their stored order (by action); the first spline camera sorts them.
// Constant-initialised, so they are in place before any camera is built.
CCameraKey g_CameraKeys[kCameraKeyCount] = {
    {CAMKEY_HEADING_NEG, DIK_LEFT, CAMMOD_CTRL},
    {CAMKEY_HEADING_NEG, DIK_NUMPAD4, CAMMOD_CTRL},
    {CAMKEY_HEADING_POS, DIK_RIGHT, CAMMOD_CTRL},
    {CAMKEY_HEADING_POS, DIK_NUMPAD6, CAMMOD_CTRL},
    {CAMKEY_PITCH_NEG, DIK_UP, CAMMOD_CTRL},
    {CAMKEY_PITCH_NEG, DIK_NUMPAD8, CAMMOD_CTRL},
    {CAMKEY_PITCH_POS, DIK_DOWN, CAMMOD_CTRL},
    {CAMKEY_PITCH_POS, DIK_NUMPAD2, CAMMOD_CTRL},
    {CAMKEY_ZOOM_IN, DIK_ADD, 0},
    {CAMKEY_ZOOM_IN, DIK_EQUALS, 0},
    {CAMKEY_ZOOM_OUT, DIK_SUBTRACT, 0},
    {CAMKEY_ZOOM_OUT, DIK_MINUS, 0},
    {CAMKEY_ZOOM_IN, DIK_UP, CAMMOD_ALT},
    {CAMKEY_ZOOM_IN, DIK_NUMPAD8, CAMMOD_ALT},
    {CAMKEY_ZOOM_OUT, DIK_DOWN, CAMMOD_ALT},
    {CAMKEY_ZOOM_OUT, DIK_NUMPAD2, CAMMOD_ALT},
    {CAMKEY_ZOOM_IN, DIK_A, CAMMOD_CTRL},
    {CAMKEY_ZOOM_OUT, DIK_Z, CAMMOD_CTRL},
    {CAMKEY_LEFT, DIK_LEFT, 0},
    {CAMKEY_LEFT, DIK_NUMPAD4, 0},
    {CAMKEY_RIGHT, DIK_RIGHT, 0},
    {CAMKEY_RIGHT, DIK_NUMPAD6, 0},
    {CAMKEY_FORWARD, DIK_UP, 0},
    {CAMKEY_FORWARD, DIK_NUMPAD8, 0},
    {CAMKEY_BACK, DIK_DOWN, 0},
    {CAMKEY_BACK, DIK_NUMPAD2, 0},
    {CAMKEY_RAISE, DIK_PRIOR, 0},
    {CAMKEY_RAISE, DIK_NUMPAD9, 0},
    {CAMKEY_LOWER, DIK_NEXT, 0},
    {CAMKEY_LOWER, DIK_NUMPAD3, 0},
    {CAMKEY_RAISE, DIK_A, 0},
    {CAMKEY_LOWER, DIK_Z, 0},
    {CAMKEY_TURN_NEG, DIK_LEFT, CAMMOD_CTRL | CAMMOD_SHIFT},
    {CAMKEY_TURN_NEG, DIK_NUMPAD4, CAMMOD_CTRL | CAMMOD_SHIFT},
    {CAMKEY_TURN_POS, DIK_RIGHT, CAMMOD_CTRL | CAMMOD_SHIFT},
    {CAMKEY_TURN_POS, DIK_NUMPAD6, CAMMOD_CTRL | CAMMOD_SHIFT},
    {0, 0, 0},
    {0, 0, 0},
};

namespace {

// Each row starts with the top speed per second, in radians for the angles (2.6179938 is 150
// degrees), and the ramp time in ms. The start time 0 and the speed 1 are the resting state
// ResetCameraAxes also sets.
constexpr CCameraAxis kRestingAxes[kCameraAxisCount] = {
    {150.0f, 800, 0, 1.0f},        // zoom
    {2.6179938f, 800, 0, 1.0f},    // heading
    {1.0471976f, 800, 0, 1.0f},    // pitch
    {400.0f, 1500, 0, 1.0f},       // forward
    {400.0f, 1500, 0, 1.0f},       // sideways
    {2.0943952f, 1000, 0, 1.0f},   // turn in place
    {80.0f, 800, 0, 1.0f},         // height
};

// These index g_CameraAxes and afChange, so their order must be that of the rows above.
enum { AXIS_ZOOM, AXIS_HEADING, AXIS_PITCH, AXIS_FORWARD, AXIS_SIDE, AXIS_TURN, AXIS_HEIGHT };

// Each axis in the order the keyboard step visits them: the action tested first (which
// wins when both are held) with its sign, then the other.
struct AxisActions {
    int nAxis;
    uint32_t dwFirst;
    float fFirstSign;
    uint32_t dwSecond;
};
constexpr AxisActions kAxisOrder[kCameraAxisCount] = {
    {AXIS_ZOOM, CAMKEY_ZOOM_IN, 1.0f, CAMKEY_ZOOM_OUT},
    {AXIS_HEADING, CAMKEY_HEADING_NEG, -1.0f, CAMKEY_HEADING_POS},
    {AXIS_PITCH, CAMKEY_PITCH_NEG, -1.0f, CAMKEY_PITCH_POS},
    {AXIS_FORWARD, CAMKEY_FORWARD, 1.0f, CAMKEY_BACK},
    {AXIS_SIDE, CAMKEY_LEFT, -1.0f, CAMKEY_RIGHT},
    {AXIS_HEIGHT, CAMKEY_RAISE, 1.0f, CAMKEY_LOWER},
    {AXIS_TURN, CAMKEY_TURN_NEG, -1.0f, CAMKEY_TURN_POS},
};

// Minus 40 degrees; a negative pitch puts the camera above the look-at point.
constexpr float kDefaultPitch = -0.6981317f;
constexpr float kPitchLimit = 1.4835298f;
constexpr uint32_t kLookAtMoveTime = 1200;
constexpr uint32_t kTrackFlags = SPLINE_POS_ABSOLUTE | SPLINE_ROT_ABSOLUTE;

// The two masks decide which track StepKeys replaces: these actions move the orbit, the others the
// look-at point. An action missing from both would ramp its axis and move nothing.
constexpr uint32_t kOrbitActions = CAMKEY_ZOOM_IN | CAMKEY_ZOOM_OUT | CAMKEY_HEADING_NEG | CAMKEY_HEADING_POS
    | CAMKEY_PITCH_NEG | CAMKEY_PITCH_POS;
constexpr uint32_t kLookAtActions = CAMKEY_LEFT | CAMKEY_RIGHT | CAMKEY_FORWARD | CAMKEY_BACK | CAMKEY_RAISE
    | CAMKEY_LOWER | CAMKEY_TURN_NEG | CAMKEY_TURN_POS;

bool g_bCameraKeysSorted = false;

int ModifierCount(uint32_t dwMask)
{
    return ((dwMask & 0xFF) != 0) + ((dwMask & 0xFF00) != 0) + ((dwMask & 0xFF0000) != 0);
}

void SwapKeys(CCameraKey& a, CCameraKey& b)
{
    const CCameraKey t = a;
    a = b;
    b = t;
}

bool KeyDown(const uint8_t* pState, int nKey) { return (pState[nKey] & 0x80) != 0; }

// What a followed object gives: half its model box height lifts the look-at point above
// its position; its bounding radius sets the smallest distance.
float HalfHeight(const C3DObject* pObject) { return (pObject->aBox[7].y - pObject->aBox[0].y) * 0.5f; }

Vec3 RaisedPosition(C3DObject* pObject, float fLift)
{
    const Vec3 p = *pObject->GetWorldPosition();
    return Vec3(p.x, p.y + fLift, p.z);
}

CEuler Rotation(float x, float y, float z)
{
    CEuler e;
    e.x = x;
    e.y = y;
    e.z = z;
    e.m_nOrder = 513;
    return e;
}

} // namespace

// Orders bindings by key, then by more modifiers first, so that CameraKeyActions meets the most
// demanding binding of a key before the plain one: Ctrl+Shift+Left, Ctrl+Left, Left. Ctrl+Up and
// Alt+Up tie, and the sort's own steps decide which comes first.
bool CameraTableEntryLess(const CCameraKey& a, const CCameraKey& b)
{
    if (a.byKey != b.byKey) return a.byKey < b.byKey;
    return ModifierCount(a.dwModifiers) > ModifierCount(b.dwModifiers);
}

// A quicksort that leaves ranges of ten or fewer handed to it untouched; SortCameraKeyTable
// finishes them by insertion. It recurses into the left part and loops on the right.
void SortCameraEntries(CCameraKey* a, int nCount)
{
    if (nCount <= 10) return;
    int lo = 0;
    const int hi = nCount;
    while (hi - lo > 1) {
        const int n = hi - lo;
        if (n > 2) {
            // The median of the first, middle and last binding goes to the front.
            int f = lo, m = lo + n / 2, l = hi - 1;
            if (CameraTableEntryLess(a[m], a[f])) std::swap(f, m);
            if (CameraTableEntryLess(a[l], a[m])) {
                m = l;
                if (CameraTableEntryLess(a[m], a[f])) m = f;
            }
            SwapKeys(a[lo], a[m]);
        }
        // The pivot is copied because the swaps below move its slot. Both scans stop on bindings
        // equal to it, which keeps them inside the range without a bounds test.
        const CCameraKey pivot = a[lo];
        int i = lo - 1, j = hi;
        for (;;) {
            do --j;
            while (CameraTableEntryLess(pivot, a[j]));
            do ++i;
            while (CameraTableEntryLess(a[i], pivot));
            if (i >= j) break;
            SwapKeys(a[i], a[j]);
        }
        SortCameraEntries(a + lo, j - lo + 1);
        lo = j + 1;
    }
}

void SortCameraKeyTable()
{
    SortCameraEntries(g_CameraKeys, kCameraKeyCount);
    // The insertion pass puts the whole table in order, whatever the quicksort left; the strict
    // comparison keeps tied bindings in their present order.
    for (int i = 1; i < kCameraKeyCount; ++i) {
        const CCameraKey key = g_CameraKeys[i];
        int j = i - 1;
        while (j >= 0 && CameraTableEntryLess(key, g_CameraKeys[j])) {
            g_CameraKeys[j + 1] = g_CameraKeys[j];
            --j;
        }
        g_CameraKeys[j + 1] = key;
    }
}

std::atomic<uint32_t> g_dwCameraHeldActions{0};

CCameraAxis g_CameraAxes[kCameraAxisCount] = {
    kRestingAxes[0], kRestingAxes[1], kRestingAxes[2], kRestingAxes[3],
    kRestingAxes[4], kRestingAxes[5], kRestingAxes[6],
};
uint8_t g_bCameraKeysActive = 0;
std::atomic<uint8_t> g_bCameraFrame{0};
std::atomic<uint8_t> g_bKeyboardThreadRunning{0};

void ResetCameraAxes()
{
    for (CCameraAxis& axis : g_CameraAxes) {
        axis.dwStartTime = 0;
        axis.fSpeed = 1.0f;
    }
}

uint32_t CameraKeyActions(const uint8_t* pKeyState)
{
    uint32_t dwModifiers = 0;
    if (KeyDown(pKeyState, DIK_LCONTROL) || KeyDown(pKeyState, DIK_RCONTROL))
        dwModifiers |= CAMMOD_CTRL;
    if (KeyDown(pKeyState, DIK_LMENU) || KeyDown(pKeyState, DIK_RMENU))
        dwModifiers |= CAMMOD_ALT;
    if (KeyDown(pKeyState, DIK_LSHIFT) || KeyDown(pKeyState, DIK_RSHIFT))
        dwModifiers |= CAMMOD_SHIFT;
    // The table is sorted: the first binding of a key that matches acts and the key's
    // other bindings are skipped.
    uint32_t dwActions = 0;
    // A binding needs its own modifiers but tolerates others. With Ctrl and Left held,
    // Ctrl+Shift+Left fails, Ctrl+Left adds CAMKEY_HEADING_NEG, and plain Left, which would match
    // too, is skipped.
    for (int i = 0; i < kCameraKeyCount; ++i) {
        const CCameraKey& key = g_CameraKeys[i];
        if (!KeyDown(pKeyState, key.byKey) || (key.dwModifiers & dwModifiers) != key.dwModifiers)
            continue;
        dwActions |= key.dwAction;
        while (i + 1 < kCameraKeyCount && g_CameraKeys[i + 1].byKey == key.byKey)
            ++i;
    }
    return dwActions | g_dwCameraHeldActions.load(std::memory_order_relaxed);
}

// Built after the key table in this file, so the first of them finds it in place.
CSplineCamera g_Cameras[4];

CSplineCamera::CSplineCamera() : m_mLookAt(1), m_mOrbit(1)
{
    m_eOrbit.m_nOrder = 513;
    m_LookAtTrack.m_dwFlags = kTrackFlags;
    m_OrbitTrack.m_dwFlags = kTrackFlags;
    if (!g_bCameraKeysSorted) {
        g_bCameraKeysSorted = true;
        SortCameraKeyTable();
    }
}

CSplineCamera::~CSplineCamera()
{
    m_LookAtTrack.Clear();
    m_OrbitTrack.Clear();
}

void CSplineCamera::SetScene(CLandscapeBase* pLandscape, CViewport* pViewport)
{
    m_pLandscape = pLandscape;
    m_pViewport = pViewport;
    SetDefaultView();
}

void CSplineCamera::SetDefaultView()
{
    CCameraLock lock(*this);
    Reset();
    // Of the flags only CAMF_ACTIVE survives; the other two make the next Update rebuild both
    // matrices from the values set below.
    m_dwCamFlags = (m_dwCamFlags & CAMF_ACTIVE) | CAMF_ORBIT | CAMF_LOOKAT_MOVED;
    m_mLookAt = C3DMatrix(1);
    m_mOrbit = C3DMatrix(1);
    m_LookAtTrack.Clear();
    m_OrbitTrack.Clear();
    m_pFollowed = nullptr;
    m_vLookAt = Vec3(0, 0, 0);
    m_vOffset = Vec3(0, 0, -150.0f);
    m_eOrbit = Rotation(kDefaultPitch, 0.0f, 0.0f);
    m_fMinDistance = 5.0f;
    m_fDistanceRange = 400.0f;
    m_fLookAtHeight = 5.0f;
    m_dwExtraKeys = 0;
}

void CSplineCamera::Update(uint32_t dwTime)
{
    if (!(m_dwCamFlags & CAMF_ACTIVE))
        return;
    CCameraLock lock(*this);
    // The look-at step comes first because turning in place changes the orbit's heading and raises
    // CAMF_ORBIT, which UpdateOrbit must still see in this pass.
    UpdateLookAt(dwTime);
    UpdateOrbit(dwTime);
    // CAMF_REBUILD may come from an earlier keyboard step that moved the point or orbit without
    // touching the camera matrix; it waits here until it is used.
    if (g_bCameraFrame.load() || (m_dwCamFlags & CAMF_REBUILD)) {
        m_dwCamFlags &= ~CAMF_REBUILD;
        MatrixMultiply(&m_mCamera, &m_mOrbit, &m_mLookAt);
        // The clamp may shift and tilt the matrix, so the position and the view's inverse are
        // taken after it.
        ClampToLandscape(&m_mCamera);
        m_vPosition = Vec3(m_mCamera._41, m_mCamera._42, m_mCamera._43);
        MatrixInverse(&m_mView, &m_mCamera);
    }
    m_bChanged = 1;
}

// Moves the look-at point by its track, or with no track puts it straight on the followed object,
// and returns whether m_mLookAt was rewritten. With bFollow false the followed object is not read
// at all.
bool CSplineCamera::UpdateLookAt(uint32_t dwTime, bool bFollow)
{
    C3DObject* pFollowed = bFollow ? m_pFollowed : nullptr;
    bool bChanged = false;
    if (m_LookAtTrack.GetKeyCount() == 0) {
        if (pFollowed) {
            m_fLookAtHeight = HalfHeight(pFollowed);
            m_vLookAt = RaisedPosition(pFollowed, m_fLookAtHeight);
            bChanged = true;
        }
    } else {
        if (pFollowed) {
            // The move chases a moving object: its end is where the object is now.
            const Vec3 target = RaisedPosition(pFollowed, HalfHeight(pFollowed));
            m_LookAtTrack.SetKeyAt(m_LookAtTrack.GetDuration(), &target, nullptr);
        }
        Vec3 pos;
        CEuler rot = Rotation(0, 0, 0);
        const int r = m_LookAtTrack.Step(dwTime, &pos, &rot);
        if (r == SPLINE_RUNNING || r == SPLINE_FINISHED) {
            m_vLookAt = pos;
            m_dwCamFlags |= CAMF_LOOKAT_MOVED;
            if (r == SPLINE_FINISHED)
                m_LookAtTrack.Clear();
            if (rot.y != 0.0f) {
                // Turning in place: the camera keeps its own place and the point swings
                // round it by the angle.
                const float t = rot.y;
                // h is the camera's horizontal distance from the point. At pitch 0, heading 0 and
                // distance 150, a turn of 90 degrees gives mx 150 and mz -150: the point moves
                // from straight ahead of the camera to its side, at the same distance. The next
                // lines turn that shift by the heading, and the heading drops by the same angle so
                // that the camera's place comes out unchanged.
                const float h = -std::cos(m_eOrbit.x) * m_vOffset.z;
                const float mx = h * std::sin(t), mz = h * std::cos(t) - h;
                const float c = std::cos(m_eOrbit.y), s = std::sin(m_eOrbit.y);
                m_vLookAt.x += mx * c - mz * s;
                m_vLookAt.z += mx * s + mz * c;
                m_eOrbit.y -= t;
                m_dwCamFlags |= CAMF_ORBIT | CAMF_LOOKAT_MOVED;
            }
        }
    }
    if (!bChanged && !(m_dwCamFlags & CAMF_LOOKAT_MOVED))
        return false;
    // A point put straight on a followed object skips this ground test unless CAMF_LOOKAT_MOVED is
    // set.
    if ((m_dwCamFlags & CAMF_LOOKAT_MOVED) && m_pLandscape) {
        const float fFallback = std::max(m_mLookAt._42, m_vLookAt.y);
        const float g = m_pLandscape->GetHeight(m_vLookAt.x, m_vLookAt.z, fFallback);
        if (m_vLookAt.y < g)
            m_vLookAt.y = g;
    }
    m_dwCamFlags &= ~CAMF_LOOKAT_MOVED;
    m_mLookAt._41 = m_vLookAt.x;
    m_mLookAt._42 = m_vLookAt.y;
    m_mLookAt._43 = m_vLookAt.z;
    m_dwCamFlags |= CAMF_REBUILD;
    return true;
}

void CSplineCamera::UpdateOrbit(uint32_t dwTime)
{
    if (m_OrbitTrack.GetKeyCount() == 0 && !(m_dwCamFlags & CAMF_ORBIT))
        return;
    if (m_OrbitTrack.GetKeyCount() != 0) {
        Vec3 pos;
        CEuler rot = Rotation(0, 0, 0);
        const int r = m_OrbitTrack.Step(dwTime, &pos, &rot);
        if (r == SPLINE_RUNNING || r == SPLINE_FINISHED) {
            m_vOffset = pos;
            m_eOrbit = rot;
            if (r == SPLINE_FINISHED)
                m_OrbitTrack.Clear();
        }
    }
    // The offset runs along negative z, so its negation is the distance. With the default limits
    // of 5 and 400 it is held from 5 to 405, also for values coming from a track.
    float d = -m_vOffset.z;
    if (d < m_fMinDistance)
        d = m_fMinDistance;
    if (d > m_fMinDistance + m_fDistanceRange)
        d = m_fMinDistance + m_fDistanceRange;
    m_vOffset.z = -d;
    // T(offset) x Rx(pitch) x Ry(heading).
    const float cx = std::cos(m_eOrbit.x), sx = std::sin(m_eOrbit.x);
    const float cy = std::cos(m_eOrbit.y), sy = std::sin(m_eOrbit.y);
    C3DMatrix rx(1), ry(1);
    // At the default pitch of -40 degrees and offset z of -150, the camera comes out about 96.4
    // above the point and 114.9 behind it.
    rx._22 = cx; rx._23 = -sx;
    rx._32 = sx; rx._33 = cx;
    ry._11 = cy; ry._13 = sy;
    ry._31 = -sy; ry._33 = cy;
    C3DMatrix m(1);
    m._41 = m_vOffset.x;
    m._42 = m_vOffset.y;
    m._43 = m_vOffset.z;
    MatrixMultiply(&m, &m, &rx);
    MatrixMultiply(&m_mOrbit, &m, &ry);
    m_dwCamFlags &= ~CAMF_ORBIT;
    m_dwCamFlags |= CAMF_REBUILD;
}

void CSplineCamera::ClampToLandscape(C3DMatrix* pCamera)
{
    if (!m_pLandscape)
        return;
    float x0, z0, x1, z1;
    m_pLandscape->GetExtent(&x0, &z0, &x1, &z1);
    const float x = pCamera->_41, z = pCamera->_43;
    const float dx = x < x0 ? x - x0 : (x > x1 ? x - x1 : 0.0f);
    const float dz = z < z0 ? z - z0 : (z > z1 ? z - z1 : 0.0f);
    // Camera and look-at point shift by the same amount, so the view direction stays. With x0 at 0
    // and x at -30, dx is -30 and both gain 30. m_vLookAt changes too, or the next look-at rebuild
    // would undo the shift.
    if (dx != 0.0f || dz != 0.0f) {
        pCamera->_41 -= dx;
        pCamera->_43 -= dz;
        m_vLookAt.x -= dx;
        m_vLookAt.z -= dz;
        m_mLookAt._41 -= dx;
        m_mLookAt._43 -= dz;
    }
    const float y = pCamera->_42;
    // Should GetHeight give back its third argument, y - 6, the test below passes and nothing is
    // lifted.
    const float g = m_pLandscape->GetHeight(pCamera->_41, pCamera->_43, y - 6.0f);
    if (y > g + 5.0f)
        return;
    // The camera stays at least 5 above the ground: at height 22 over ground at 20 it is lifted by
    // 3.
    const float fLift = g + 5.0f - y;
    // Pitch down in the camera's own frame so that it still faces the look-at point.
    const float a = -std::atan2(fLift, -m_vOffset.z);
    const float c = std::cos(a), s = std::sin(a);
    // Rows 1 and 2 turn about row 0, each pair read before either is written. Only the camera
    // matrix is tilted; the orbit keeps its pitch, so the tilt is worked out afresh at every
    // rebuild and goes when the ground falls away.
    for (int col = 0; col < 3; ++col) {
        const float up = pCamera->m(1, col), fwd = pCamera->m(2, col);
        pCamera->m(1, col) = c * up - s * fwd;
        pCamera->m(2, col) = s * up + c * fwd;
    }
    pCamera->_42 = y + fLift;
}

void CSplineCamera::LookAtObject(C3DObject* pObject, uint32_t dwStartTime)
{
    CCameraLock lock(*this);
    if (pObject) {
        const float h = HalfHeight(pObject);
        // The distance limits move with the object: a radius of 60 gives 80 as the minimum and,
        // with a range of 400, 480 as the maximum.
        m_fMinDistance = pObject->fRadius + 20.0f;
        m_fLookAtHeight = std::min(m_fLookAtHeight, h);
        const Vec3 target = RaisedPosition(pObject, h);
        MoveLookAt(&target, dwStartTime);
    }
    // This must follow MoveLookAt, which clears m_pFollowed. A null object ends following but
    // leaves a running move to finish.
    m_pFollowed = pObject;
}

void CSplineCamera::MoveLookAt(const Vec3* pTarget, uint32_t dwStartTime)
{
    CCameraLock lock(*this);
    m_LookAtTrack.Clear();
    m_LookAtTrack.AddKey(0, &m_vLookAt, nullptr, -1);
    m_LookAtTrack.AddKey(kLookAtMoveTime, pTarget, nullptr, -1);
    m_LookAtTrack.Start(dwStartTime);
    m_pFollowed = nullptr;
}

void CSplineCamera::StopMoving()
{
    if (!(m_dwCamFlags & CAMF_ACTIVE))
        return;
    CCameraLock lock(*this);
    m_pFollowed = nullptr;
    m_LookAtTrack.Clear();
    m_OrbitTrack.Clear();
    m_dwCamFlags |= CAMF_ORBIT | CAMF_LOOKAT_MOVED;
}

void CSplineCamera::ForgetObject(const C3DObject* pObject)
{
    CCameraLock lock(*this);
    if (pObject && pObject == m_pFollowed)
        StopMoving();
}

void CSplineCamera::HandleKeys(const uint8_t* pKeyState)
{
    CCameraLock lock(*this);
    StepKeys(pKeyState, timeGetTime());
}

void CSplineCamera::StepKeys(const uint8_t* pKeyState, uint32_t dwNow)
{
    if (!(m_dwCamFlags & CAMF_ACTIVE))
        return;
    CCameraLock lock(*this);
    // 1. Advance the camera; on the keyboard thread the matrices and a followed object's
    // place are left to the frame.
    if (g_bKeyboardThreadRunning.load()) {
        UpdateLookAt(dwNow, false);
        UpdateOrbit(dwNow);
    } else {
        Update(dwNow);
    }

    // 2. The held keys.
    uint32_t dwActions = CameraKeyActions(pKeyState);
    // 3. The held in-game camera buttons.
    dwActions |= m_dwExtraKeys;

    // 4. Moving the look-at point ends following.
    if (dwActions & kLookAtActions) {
        m_dwCamFlags |= CAMF_LOOKAT_MOVED;
        m_pFollowed = nullptr;
    }

    // 5. Nothing held: the ramps rest and an orbit move stops at once.
    if (dwActions == 0) {
        if (g_bCameraKeysActive) {
            ResetCameraAxes();
            g_bCameraKeysActive = 0;
        }
        // Only the orbit track goes: a look-at move, such as one started by LookAtObject, runs on
        // with no key held.
        m_OrbitTrack.Clear();
        return;
    }

    // 6. The move lasts about two frames.
    g_bCameraKeysActive = 1;
    const float fFrameRate = std::atomic_ref<float>(g_fCurrentFrameRate).load(std::memory_order_relaxed);
    float dt = 1.0f / fFrameRate;
    // A frame rate of 0 gives infinity, which cannot be converted to a whole number of
    // milliseconds. At 50 frames a second dt is 0.02, the move lasts 40 ms and fStep is 0.04 s.
    if (!std::isfinite(dt))
        dt = 0.1f;
    const uint32_t dwMoveTime = uint32_t(2000.0f * dt);
    const float fStep = 2.0f * dt;

    // 7. Each held axis ramps up to its top speed.
    float afChange[kCameraAxisCount] = {};
    for (const AxisActions& a : kAxisOrder) {
        CCameraAxis& axis = g_CameraAxes[a.nAxis];
        float fSign;
        if (dwActions & a.dwFirst)
            fSign = a.fFirstSign;
        else if (dwActions & a.dwSecond)
            fSign = -a.fFirstSign;
        else {
            axis.dwStartTime = 0;
            axis.fSpeed = 1.0f;
            continue;
        }
        // A start time of 0 marks a resting axis. The first step after a press gives no movement;
        // 400 ms into zoom's ramp of 800 the speed is 75, half of 150, and at an fStep of 0.04 s
        // the change is 3.
        if (axis.dwStartTime == 0) {
            axis.dwStartTime = dwNow;
            axis.fSpeed = 0.0f;
        } else if (dwNow - axis.dwStartTime > axis.dwRampTime) {
            axis.fSpeed = axis.fTopSpeed;
        } else {
            axis.fSpeed = float(dwNow - axis.dwStartTime) / float(axis.dwRampTime) * axis.fTopSpeed;
        }
        afChange[a.nAxis] = fSign * (axis.fSpeed * fStep);
    }

    // 8. The orbit: pitch within 85 degrees either way, distance within the limits.
    if (dwActions & kOrbitActions) {
        CEuler eNew = Rotation(m_eOrbit.x + afChange[AXIS_PITCH], m_eOrbit.y + afChange[AXIS_HEADING], m_eOrbit.z);
        eNew.x = std::clamp(eNew.x, -kPitchLimit, kPitchLimit);
        Vec3 vNew = m_vOffset;
        // Zooming in raises z towards 0, that is, nearer to the point; with limits of 5 and 400 it
        // stays between -405 and -5.
        vNew.z = std::clamp(vNew.z + afChange[AXIS_ZOOM], -(m_fMinDistance + m_fDistanceRange), -m_fMinDistance);
        CEuler eNow = m_eOrbit;
        eNow.m_nOrder = 513;
        // Each step with an orbit key held replaces the track, starting from where the orbit now
        // stands. As a move lasts about two frames, the next step normally arrives before it has
        // run out.
        m_OrbitTrack.Clear();
        m_OrbitTrack.AddKey(0, &m_vOffset, &eNow, -1);
        m_OrbitTrack.AddKey(dwMoveTime, &vNew, &eNew, -1);
        m_OrbitTrack.Start(dwNow);
    }

    // 9. The look-at point, along and across the view's heading.
    if (dwActions & kLookAtActions) {
        const float fHeading = std::atan2(m_mCamera._13, m_mCamera._33);
        const float c = std::cos(fHeading), s = std::sin(fHeading);
        const float fSide = afChange[AXIS_SIDE], fForward = afChange[AXIS_FORWARD];
        // Forward is (-s, c) and sideways (c, s) in x and z: at heading 0 they are plain z and x.
        Vec3 vNew(m_vLookAt.x + (fSide * c - fForward * s), m_vLookAt.y + afChange[AXIS_HEIGHT],
                  m_vLookAt.z + (fSide * s + fForward * c));
        if ((dwActions & (CAMKEY_RAISE | CAMKEY_LOWER)) && m_pLandscape) {
            const float g = m_pLandscape->GetHeight(vNew.x, vNew.z, m_pLandscape->GetBaseHeight());
            // Only an end more than 2 below the ground is lifted here; the look-at step makes its
            // own ground test as the point moves.
            if (vNew.y + 2.0f < g)
                vNew.y = g;
        }
        const CEuler eStart = Rotation(0, 0, 0);
        // The angle is not the look-at point's own: UpdateLookAt takes it as the turn in place.
        const CEuler eEnd = Rotation(0, afChange[AXIS_TURN], 0);
        m_LookAtTrack.Clear();
        m_LookAtTrack.AddKey(0, &m_vLookAt, &eStart, -1);
        m_LookAtTrack.AddKey(dwMoveTime, &vNew, &eEnd, -1);
        m_LookAtTrack.Start(dwNow);
    }
}

// Callers can hold this across several camera calls; as a recursive mutex it may be locked again
// by the thread that holds it.
std::recursive_mutex& MainCameraLock() { return *g_Cameras[0].m_pLock; }

void SetCameraFrame() { g_bCameraFrame = 1; }

void MarkMainCameraChanged() { g_Cameras[0].m_bChanged = 1; }
