// The filtered camera's steering from held keys and from the pointer resting on a screen
// edge: each frame the held intervals of twelve channels are convolved with short response
// kernels, so a tap gives a soft push and a held key ramps up to full speed and down again.
#include "gui/InGameSeams.h"
#include "interface/InterfaceSeams.h"
#include "input/InputSeams.h"
#include "input/CameraController.h"
#include "input/ViewRects.h"
#include "input/Keyboard.h"
#include "landscape/GroundHeight.h"
#include "landscape/SimpleCamera.h"
#include "landscape/TerrainCamera.h"

#include "ShellServices.h"

#include "win/windows.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace {

constexpr int kSlots = 32;
// Seconds of history that count towards movement; 0.89 s over 32 slots gives about 0.028 s a slot.
constexpr float kMovementWindow = 0.89f;
constexpr float kTurningWindow = 0.4f;
constexpr float kMovementGain = 490.0f;
// Radians per second, 220 degrees, spread over the weights of a turning kernel.
constexpr float kTurningGain = 3.8397243f;
constexpr float kEdgeNear = 4.0f;
constexpr float kEdgeCut = 0.5f;
constexpr float kDragSpeed = 200.0f;
constexpr float kHeightStep = 20.0f;
constexpr float kDeadZone = 0.01f;
// Radians: 75 degrees either way for free turning. The two orbit limits below are -85 and -3
// degrees.
constexpr float kTurnPitchLimit = 1.3089969f;
constexpr float kOrbitPitchMin = -1.4835298f;
constexpr float kOrbitPitchMax = -0.05235988f;
constexpr float kOrbitClearance = 8.0f;
constexpr bool kEdgeSteering = true;

// The shared edge state: moving lists (left, right, top, bottom), turning lists (the
// same), and the four nearness lists.
struct EdgeState {
    // Lists 0 to 3 feed channels 0, 1, 4 and 5; lists 4 to 7 feed channels 6 to 9.
    IntervalList lists[8];
    IntervalList nearness[4];
};
// One state for all cameras, since the pointer is shared; it outlives any single camera.
EdgeState g_Edges;

float Window(const ResponseKernel& kernel) { return float(kSlots) * kernel.period; }

// Turns magnitudes below 0.01 into an exact 0, so a fading push ends in a stop instead of a slow
// creep.
float DeadZone(float v) { return std::fabs(v) < kDeadZone ? 0.0f : v; }
Vec3 DeadZone(const Vec3& v) { return Vec3(DeadZone(v.x), DeadZone(v.y), DeadZone(v.z)); }

// The list grows while the condition holds: a new interval starts, an open one extends.
void UpdateEdgeList(IntervalList* pList, bool bCondition, float fTime, float fWindow)
{
    // m_bOpen still holds the previous call's condition here, so the interval also extends on the
    // call where the condition turns false: true at 1.0 and 1.1, false at 1.2 gives 1.0 to 1.2.
    // The Empty test protects back() when trimming has removed everything.
    if (!pList->m_bOpen && bCondition)
        pList->Add(fTime, fTime);
    else if (pList->m_bOpen && !pList->Empty())
        pList->m_Intervals.back().second = fTime;
    pList->m_bOpen = bCondition;
    pList->Trim(fTime - fWindow);
}

} // namespace

// Builds one kernel per channel, 0 to 5 for movement and 6 to 11 for turning. The weights rise
// from the oldest slot to the newest, so a fresh press acts at once and a released key fades as
// its interval ages.
void BuildSteeringKernels(std::vector<ResponseKernel>* pKernels)
{
    pKernels->clear();
    float fRampSum = 0.0f;
    for (int i = 0; i < kSlots; ++i) fRampSum += float(i);
    for (int k = 0; k < 12; ++k) {
        const bool bMovement = k < 6;
        const float fGain = bMovement ? kMovementGain : kTurningGain;
        ResponseKernel kernel;
        kernel.period = (bMovement ? kMovementWindow : kTurningWindow) / float(kSlots);
        // Dividing by the ramp sum, 496 for 32 slots, makes the weights add up to the gain. The
        // newest movement slot gets 31 x 490 / 496 = 30.6 and the oldest gets 0.
        for (int i = 0; i < kSlots; ++i) kernel.values.push_back(float(i) * fGain / fRampSum);
        pKernels->push_back(std::move(kernel));
    }
    (*pKernels)[8].period *= 2.5f;
    // Steer uses kernel 8 for both pitch channels, so this makes pitch slower and softer than yaw:
    // the weights now add up to about 1.65 instead of 3.84.
    for (float& w : (*pKernels)[8].values) w *= 0.43f;
    (*pKernels)[9].period *= 1.5f;
    for (float& w : (*pKernels)[9].values) w *= 0.55f;
}

void ResetCameraEdgeLists()
{
    // Only the window lengths change. Recorded intervals stay, and Sample_Input replaces these
    // lengths once it gets past its Alt test.
    for (IntervalList& list : g_Edges.lists) list.m_fWindow = 5.0f;
}

void ClearCameraEdgeLists() { g_Edges = EdgeState(); }

// Adds to fStart the weights of the slots that the intervals cover, slot 0 being the oldest. With
// a movement kernel, a key held for the last 0.2 s covers slots 24 to 30 and adds 189 x 490 / 496
// = 186.7.
float KernelSum(const IntervalList& intervals, float fTime, const ResponseKernel& kernel, float fStart)
{
    // A kernel without a positive period or with too few weights contributes nothing; the negated
    // test also catches an undefined period.
    if (!(kernel.period > 0.0f) || kernel.values.size() < size_t(kSlots)) return fStart;
    const float fOrigin = fTime - float(kSlots) * kernel.period;
    const auto slot = [&](float t) {
        float f = (t - fOrigin) / kernel.period;
        // Both clamps come before the cast, because converting a float outside int's range is
        // undefined. Times older than the window land in slot 0.
        if (!(f >= 0.0f)) f = 0.0f;
        if (f > float(kSlots - 1)) f = float(kSlots - 1);
        return int(f);
    };
    float fSum = fStart;
    for (const auto& [s, e] : intervals.m_Intervals) {
        if (!(e > s)) continue;
        const int o = slot(s), u = slot(e);
        // The end slot is left out, so an interval that starts and ends in the same slot adds
        // nothing. Overlapping intervals would count their shared slots twice.
        for (int i = o; i < u; ++i) fSum += kernel.values[size_t(i)];
    }
    return fSum;
}

void ComplementIntervals(IntervalList* pOut, const IntervalList& in)
{
    // The walk needs ordered, separate intervals, so a copy is normalised and the caller's list
    // stays as it was.
    IntervalList list = in;
    list.Normalise();
    // Built apart from pOut, which may therefore be the same list as the input.
    IntervalList out;
    // Each gap runs from the previous end to the next start: 1 to 2 and 3 to 4 give everything
    // before 1, 2 to 3, and everything after 4. An empty list gives the whole time line.
    float fPreviousEnd = -FLT_MAX;
    for (const auto& [s, e] : list.m_Intervals) {
        out.Add(fPreviousEnd, s);
        fPreviousEnd = e;
    }
    out.Add(fPreviousEnd, FLT_MAX);
    out.Normalise();
    *pOut = std::move(out);
}

// Fills the 3x3 part only, from angles in radians: x pitch, y yaw, z roll. Move uses the rows as
// the camera's local axes in world space. Zero angles give the identity; a yaw of a quarter turn
// makes the third row (1, 0, 0).
void SetRotationMatrix(C3DMatrix* m, const Vec3& angles)
{
    const float sp = std::sin(angles.x), cp = std::cos(angles.x);
    const float sy = std::sin(angles.y), cy = std::cos(angles.y);
    const float sr = std::sin(angles.z), cr = std::cos(angles.z);
    m->_11 = cy * cr;
    m->_12 = -cy * sr;
    m->_13 = -sy;
    m->_21 = -cr * sp * sy + cp * sr;
    m->_22 = sp * sy * sr + cp * cr;
    m->_23 = -sp * cy;
    m->_31 = cp * sy * cr + sp * sr;
    m->_32 = -sr * cp * sy + sp * cr;
    m->_33 = cp * cy;
}

void _Simple_Camera::Set_Default_Keys()
{
    // Channels work in opposing pairs: 0 and 1 along local x, 2 and 3 along y, 4 and 5 along z, 6
    // and 7 for yaw, 8 and 9 for pitch. The order must match the differences taken in Steer and
    // Move.
    static const int s_anOwn[12] = {kCamKeyD,  kCamKeyG,     0,         0,           kCamKeyR, kCamKeyF,
                                    kCamKeyLeft, kCamKeyRight, kCamKeyUp, kCamKeyDown, 0,        0};
    _Keys.resize(12);
    for (int k = 0; k < 12; ++k) _Keys[size_t(k)].key = s_anOwn[k];
}

void _Simple_Camera::Sample_Input(float fTime)
{
    // Nothing is sampled while Alt is held, but the earlier intervals and flags stay, so a push
    // already under way fades out as its intervals age.
    if (g_bAltHeld) return;
    if (_Keys.size() < 12) _Keys.resize(12);
    if (_Kernels.size() < 12) BuildSteeringKernels(&_Kernels);
    CCameraController* pController = g_CameraController.Get();
    const CCameraOptions& options = pController->m_Options;
    const float fMoveWindow = Window(_Kernels[0]), fTurnWindow = Window(_Kernels[6]);
    const float hm = fTime - fMoveWindow, ht = fTime - fTurnWindow;
    // An arrow may end up moving or turning, so its history must reach back over the longer
    // window: at 10 s the starts are 9.11 and 9.6, and 9.11 is used.
    const float h = hm < ht ? hm : ht;

    for (int k = 0; k < 10; ++k) _Keys[size_t(k)].intervals.Clear();
    for (int i = 0; i < 8; ++i) g_Edges.lists[i].m_fWindow = i < 4 ? fMoveWindow : fTurnWindow;
    // Done even when the pointer block below is skipped, so edge history keeps ageing during a
    // drag.
    for (IntervalList& list : g_Edges.lists) list.Trim(fTime - kEdgeCut);
    for (IntervalList& list : g_Edges.nearness) list.Trim(fTime - kEdgeCut);
    _Input_Flags[0] = _Input_Flags[1] = false;

    // Keys: the own table, or the arrows with Ctrl turning.
    if (!options.m_bArrowScheme) {
        for (int k = 0; k < 10; ++k)
            GetKeyIntervals(&_Keys[size_t(k)].intervals, _Keys[size_t(k)].key, k < 6 ? hm : ht, fTime);
    } else {
        IntervalList left, right, ctrl, plain;
        GetKeyIntervals(&left, kCamKeyLeftCtrl, h, fTime);
        GetKeyIntervals(&right, kCamKeyRightCtrl, h, fTime);
        IntervalList::Unite(&ctrl, left, right);
        if (options.m_bSwapCtrl) {
            IntervalList swapped;
            // With the option set, the time without Ctrl turns and the time with it moves.
            ComplementIntervals(&swapped, ctrl);
            ctrl = std::move(swapped);
        }
        // Each arrow's held time is split at the moments Ctrl changed, not by its present state.
        // An arrow held from 1.0 to 1.6 with Ctrl down from 1.2 to 1.3 turns for that 0.1 s and
        // moves for the rest.
        ComplementIntervals(&plain, ctrl);
        static const int s_anArrows[4] = {kCamKeyLeft, kCamKeyRight, kCamKeyUp, kCamKeyDown};
        // Up goes to channel 9 and Down to 8 here, while the own table and the screen edges put up
        // on 8.
        static const int s_anTurn[4] = {6, 7, 9, 8};
        static const int s_anMove[4] = {0, 1, 4, 5};
        for (int i = 0; i < 4; ++i) {
            IntervalList held;
            GetKeyIntervals(&held, s_anArrows[i], h, fTime);
            IntervalList::Intersect(&_Keys[size_t(s_anTurn[i])].intervals, held, ctrl);
            IntervalList::Intersect(&_Keys[size_t(s_anMove[i])].intervals, held, plain);
        }
    }

    // The pointer resting on a screen edge moves the camera, or turns it while the rotate
    // test holds.
    if (pController->GetMode() != CAMERA_MODE_PAN && pController->GetMode() != CAMERA_MODE_ROTATE && !g_bRightDrag && kEdgeSteering) {
        const int32_t x = g_ptLastMouse.x, y = g_ptLastMouse.y;
        const int32_t W = g_nScreenWidth - 1, H = g_nScreenHeight - 1;
        const bool t = pController->IsEdgeScrollSuppressed();
        // Only the outermost pixel counts: on a screen 1024 wide, x must be 0 or 1023.
        const bool abEdge[4] = {x == 0, x == W, y == 0, y == H};
        for (int i = 0; i < 4; ++i) {
            // Both lists are updated every time, so when the rotate test changes at an edge one
            // interval closes as the other opens.
            UpdateEdgeList(&g_Edges.lists[i], abEdge[i] && !t, fTime, g_Edges.lists[i].m_fWindow);
            UpdateEdgeList(&g_Edges.lists[4 + i], abEdge[i] && t, fTime, g_Edges.lists[4 + i].m_fWindow);
        }
        const bool abNear[4] = {float(x) < kEdgeNear, float(W - x) < kEdgeNear, float(y) < kEdgeNear,
                                float(H - y) < kEdgeNear};
        bool bNear = false;
        for (int i = 0; i < 4; ++i) {
            UpdateEdgeList(&g_Edges.nearness[i], abNear[i], fTime, g_Edges.nearness[i].m_fWindow);
            // Tests the history, not just the present position, so nearness lasts until the list
            // has been trimmed empty.
            bNear = bNear || !g_Edges.nearness[i].Empty();
        }
        if (bNear && pController->ShouldDropAutoModes()) pController->DropAutoModes();
        static const int s_anMoveChannel[4] = {0, 1, 4, 5};
        static const int s_anTurnChannel[4] = {6, 7, 8, 9};
        for (int i = 0; i < 4; ++i) {
            _Keys[size_t(s_anMoveChannel[i])].intervals.Union(g_Edges.lists[i]);
            _Keys[size_t(s_anTurnChannel[i])].intervals.Union(g_Edges.lists[4 + i]);
        }
    }

    // Space drags the second view with the arrows instead of moving the camera. The second
    // view moves from where it stands; a map docked on its panel stays there. (Moving the
    // main view's rectangle would give the second view the whole main view: every click
    // with Space held, the same-kind selection, would land on the map.)
    if (GetAsyncKeyState(VK_SPACE) & 0x8000) {
        const float fLeft = KeyHeldTime(kCamKeyLeft, _Last_Time, fTime);
        const float fRight = KeyHeldTime(kCamKeyRight, _Last_Time, fTime);
        const float fUp = KeyHeldTime(kCamKeyUp, _Last_Time, fTime);
        const float fDown = KeyHeldTime(kCamKeyDown, _Last_Time, fTime);
        const float dx = (fRight - fLeft) * kDragSpeed, dy = (fDown - fUp) * kDragSpeed;
        // The cast drops fractions of a pixel: 0.053 s of Right is 10.6 and moves the view by 10,
        // while 0.004 s moves nothing.
        const LONG nDx = LONG(dx), nDy = LONG(dy);
        const bool bDocked = TopDownMapExists() && !TopDownMapInSecondView();
        if ((nDx || nDy) && !bDocked) {
            RECT rect = {};
            GetSecondViewRect(&rect);
            rect.left += nDx;
            rect.right += nDx;
            rect.top += nDy;
            rect.bottom += nDy;
            SetSecondViewRect(&rect);
        }
        // Comes after the edge lists were merged in, so Space also stops edge movement, even with
        // a docked map. Turning channels are kept.
        for (int k : {0, 1, 4, 5}) _Keys[size_t(k)].intervals.Clear();
    }

    for (int k = 0; k < 10; ++k)
        if (_Keys[size_t(k)].intervals.TotalLength() > 0.0f) _Input_Flags[k < 6 ? 0 : 1] = true;
}

// Turns the sampled intervals into angular speed, then either rotates the camera in place or
// swings it round the look-at point. Sample_Input must have filled the keys and kernels first;
// otherwise nothing happens.
void _Simple_Camera::Steer(float fTime)
{
    if (_Kernels.size() < 12 || _Keys.size() < 12) return;
    float s6 = KernelSum(_Keys[6].intervals, fTime, _Kernels[6], 0.0f);
    // Shares kernel 6 with the opposite channel, so equal holds on both cancel exactly.
    float s7 = KernelSum(_Keys[7].intervals, fTime, _Kernels[6], 0.0f);
    float s8 = KernelSum(_Keys[8].intervals, fTime, _Kernels[8], 0.0f);
    float s9 = KernelSum(_Keys[9].intervals, fTime, _Kernels[8], 0.0f);
    const CCameraOptions& options = GetCameraOptions();
    if (_Look_At_Mode) {
        if (!options.m_bOrbitPitch) std::swap(s8, s9);
        if (options.m_bOrbitYaw) std::swap(s6, s7);
        if (options.m_bOrbitHeight) {
            if (g_pMainCamera) g_pMainCamera->Set_Height(g_pMainCamera->_Height + (s9 - s8) * kHeightStep);
            // The pair has been spent on height; zeroing it keeps the same keys from also changing
            // the orbit pitch.
            s8 = s9 = 0.0f;
        }
    }
    const Vec3 d(s9 - s8, s7 - s6, 0.0f);
    // Averages this speed with the previous one to soften jumps: from 0 to 2 gives 1 now and 2
    // next time. The raw value is stored, so a change is spread over just two calls.
    const Vec3 spin = (d + _Current_Spin) * 0.5f;
    _Current_Spin = d;
    float dt = fTime - _Last_Time;
    // A long stall counts as one second at most, which limits the jump after it.
    if (dt > 1.0f) dt = 1.0f;

    if (!_Look_At_Mode) {
        Vec3 rotation;
        Get_Rotation(&rotation);
        rotation = rotation + spin * dt;
        if (rotation.x < -kTurnPitchLimit) rotation.x = -kTurnPitchLimit;
        if (rotation.x > kTurnPitchLimit) rotation.x = kTurnPitchLimit;
        Set_Rotation(rotation);
        return;
    }
    // Orbit round the look-at point.
    _Look_At_Rotation = _Look_At_Rotation + spin * dt;
    // Keeps the orbit short of both vertical and level, unless free height is on.
    if (!g_bCameraFreeHeight) {
        if (_Look_At_Rotation.x < kOrbitPitchMin) _Look_At_Rotation.x = kOrbitPitchMin;
        if (_Look_At_Rotation.x > kOrbitPitchMax) _Look_At_Rotation.x = kOrbitPitchMax;
    }
    BuildCameraMatrix(&g_CameraMatrix, _Look_At_Rotation, Vec3());
    Vec3 position = _Look_At_Point + Vec3(g_CameraMatrix._31, g_CameraMatrix._32, g_CameraMatrix._33) * _Distance;
    const float fGround = _Filter_On ? GetGroundHeight(position.x, position.z) : GetLandscapeHeight(position.x, position.z);
    // Lifts the camera to at least 8 above the ground: over ground at 12, a height of 15 becomes
    // 20.
    if (position.y < fGround + kOrbitClearance) position.y = fGround + kOrbitClearance;
    Set_Position(position);
    Vec3 placed;
    // The view is aimed from the position actually set, since the lift above can make the orbit
    // angles no longer point at the target.
    Get_Position(&placed);
    const Vec3 v = _Look_At_Point - placed;
    Vec3 rotation;
    DirectionToRotation(&rotation, &v);
    Set_Rotation(rotation);
}

void _Simple_Camera::Move(float fTime)
{
    // In look-at mode Steer sets the position, so the movement channels are ignored.
    if (_Look_At_Mode || _Kernels.size() < 12 || _Keys.size() < 12) return;
    const float s0 = KernelSum(_Keys[0].intervals, fTime, _Kernels[0], 0.0f);
    const float s1 = KernelSum(_Keys[1].intervals, fTime, _Kernels[0], 0.0f);
    const float s2 = KernelSum(_Keys[2].intervals, fTime, _Kernels[1], 0.0f);
    const float s3 = KernelSum(_Keys[3].intervals, fTime, _Kernels[1], 0.0f);
    const float s4 = KernelSum(_Keys[4].intervals, fTime, _Kernels[2], 0.0f);
    const float s5 = KernelSum(_Keys[5].intervals, fTime, _Kernels[2], 0.0f);
    // Opposite channels are subtracted, giving a push in the camera's own axes.
    const Vec3 m = DeadZone(Vec3(s1 - s0, s2 - s3, s4 - s5));
    C3DMatrix r;
    SetRotationMatrix(&r, _Target.rotation);
    // Scaling the rows by the push and adding them turns it into a world-space velocity.
    const Vec3 w = DeadZone(Vec3(r._11, r._12, r._13) * m.x + Vec3(r._21, r._22, r._23) * m.y +
                            Vec3(r._31, r._32, r._33) * m.z);
    float dt = fTime - _Last_Time;
    if (dt > 1.0f) dt = 1.0f;
    // Same averaging as in Steer: after a push of 400 drops to 0, the camera moves at 200 for one
    // more call and then stops.
    const Vec3 v = DeadZone((w + _Current_Velocity) * 0.5f);
    Vec3 position;
    Get_Position(&position);
    Set_Position(position + v * dt);
    _Current_Velocity = w;
}
