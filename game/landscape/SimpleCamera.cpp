/*
 * Keeps two placements, a target that setters and steering change and a current one that chases it
 * through two smoothing filters. Update sets the frame's time and runs input and steering;
 * Build_View then advances the rotation and position filters to that time and makes the camera and
 * view matrices, so Update has to come first. Filter weights come from tunables shared by all
 * cameras and are rebuilt by Build_Kernels, which also empties the sample histories. Writes of the
 * target position take the main camera's lock, because another thread reads it.
 */
#include "landscape/SimpleCamera.h"

#include "landscape/GroundHeight.h"
#include "landscape/HeightField.h"
#include "landscape/TerrainCamera.h"

#include "3derr.h"
#include "EngineConfig.h"
#include "MainCamera.h"

#include "win/windows.h"

#include <cmath>

C3DMatrix g_CameraMatrix;
// A change here reaches a camera only when its Build_Kernels runs; setting _Kernels_Dirty brings
// that about in the next Update that sees time advance.
CameraFilterTunables g_CameraFilter;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
constexpr int kSamples = 32;
constexpr float kSubStep = 0.05f;
// Least height of the filtered position above the ground while the position filter runs.
constexpr float kClearance = 8.0f;
constexpr float kDeadZone = 0.01f;

float Seconds() { return float(timeGetTime()) / 1000.0f; }

// v brought into lo..hi by steps; the amount added goes to *pShift. Angles far outside
// (or not numbers at all) are first reduced so the steps stay few.
float WrapInto(float v, float fLo, float fHi, float fStep, float* pShift)
{
    // The shift is measured from here, so it includes what the fmod reduction below takes off as
    // well as the single steps. Both ends of the range are allowed, so a yaw of exactly 2 pi
    // stays.
    const float fStart = v;
    if (!std::isfinite(v)) {
        *pShift = 0.0f;
        return 0.0f;
    }
    if (std::fabs(v) > 1000.0f * fStep) v = std::fmod(v, fStep);
    while (v < fLo) v += fStep;
    while (v > fHi) v -= fStep;
    *pShift = v - fStart;
    return v;
}

Vec3 Product(const Vec3& a, const Vec3& b) { return Vec3(a.x * b.x, a.y * b.y, a.z * b.z); }

Vec3 WeightedSum(const FilterTrack& weights, const FilterTrack& samples)
{
    Vec3 s;
    // Samples and weights pair up oldest first; a shorter list ends the sum early.
    for (size_t i = 0; i < samples.samples.size() && i < weights.samples.size(); ++i)
        s = s + Product(weights.samples[i], samples.samples[i]);
    return s;
}

void Refill(FilterTrack* pTrack, const Vec3& value)
{
    for (Vec3& v : pTrack->samples) v = value;
}

// Pushes n copies of d at the back and drops as many of the oldest.
void Push(FilterTrack* pTrack, const Vec3& d, int n)
{
    // Adding one and dropping one in each round keeps the track's length, which must match that of
    // the weights.
    for (int i = 0; i < n; ++i) {
        pTrack->samples.push_back(d);
        pTrack->samples.pop_front();
    }
}

// Applied to the position filter's speed per axis: below 0.01 units per second it counts as zero,
// so the camera comes to rest instead of creeping.
float DeadZone(float v) { return std::fabs(v) < kDeadZone ? 0.0f : v; }

// Whole samples in step, 0..32.
int SampleCount(float fStep, float fPeriod)
{
    // Written as negated comparisons so that a NaN also gives 0.
    if (!(fPeriod > 0.0f) || !(fStep > 0.0f)) return 0;
    const float n = fStep / fPeriod;
    // The fraction is dropped: a 0.016 s step with a period of 0.06 / 32 = 0.001875 s gives 8
    // samples. The cap is tested before the cast, so a huge ratio cannot overflow the int.
    return n >= float(kSamples) ? kSamples : int(n);
}

} // namespace

// A pitch of 4.0 becomes 0.858 with a shift of -3.142; a yaw of -0.5 becomes 5.783 with a shift of
// 6.283. Roll is left alone.
void WrapCameraAngles(Vec3* pRotation, float* pPitchShift, float* pYawShift)
{
    float fPitchShift = 0.0f, fYawShift = 0.0f;
    pRotation->x = WrapInto(pRotation->x, -kPi, kPi, kPi, &fPitchShift);
    pRotation->y = WrapInto(pRotation->y, 0.0f, kTwoPi, kTwoPi, &fYawShift);
    if (pPitchShift) *pPitchShift = fPitchShift;
    if (pYawShift) *pYawShift = fYawShift;
}

void BuildCameraMatrix(C3DMatrix* pOut, const Vec3& rotation, const Vec3& position)
{
    const float sp = std::sin(rotation.x), cp = std::cos(rotation.x);
    const float sy = std::sin(rotation.y), cy = std::cos(rotation.y);
    // Only the elements that differ from the identity are written below, so this relies on a new
    // C3DMatrix being the identity.
    C3DMatrix rx, ry, t;
    rx._22 = cp;
    rx._23 = sp;
    rx._32 = -sp;
    rx._33 = cp;
    ry._11 = cy;
    ry._13 = -sy;
    ry._31 = sy;
    ry._33 = cy;
    t._41 = position.x;
    t._42 = position.y;
    t._43 = position.z;
    MatrixMultiply(pOut, &rx, &ry);
    // The output is also the first factor here, so MatrixMultiply has to cope with overlapping
    // arguments. Translation comes last so that the rotations do not turn the position.
    MatrixMultiply(pOut, pOut, &t);
}

// ---- Construction --------------------------------------------------------------------------------

_Simple_Camera::_Simple_Camera()
{
    for (FilterTrack* pTrack : {&_Position_Weights, &_Rotation_Weights, &_Position_History, &_Rotation_History})
        pTrack->samples.assign(kSamples, Vec3());
    _Position_Filter_Time = Seconds();
    Initialise();
}

// Unlike the defaulted copy constructor, this leaves some members at their initial values. Through
// Initialise it also resets the shared position tunables and edge lists, so assigning one camera
// affects the others.
_Simple_Camera& _Simple_Camera::operator=(const _Simple_Camera& other)
{
    // Needed because Initialise below would wipe the very state about to be copied.
    if (this == &other) return *this;
    Initialise();
    // The limits, the filter defines and the rotation filter's clock and velocity stay as
    // Initialise left them.
    const Vec3 rotationMin = _Rotation_Min, rotationMax = _Rotation_Max;
    const bool bForce = _Force_Filter, bDefault = _Filter_Default;
    const float fRotationTime = _Rotation_Filter_Time;
    const Vec3 rotationVelocity = _Rotation_Velocity;
    {
        // Covers the write of _Target, which Get_Published_Position may be reading on another
        // thread.
        std::lock_guard<std::recursive_mutex> lock(MainCameraLock());
        _Kernels_Dirty = other._Kernels_Dirty;
        _Look_At_Mode = other._Look_At_Mode;
        _Distance = other._Distance;
        _Look_At_Point = other._Look_At_Point;
        _Position_Weights = other._Position_Weights;
        _Rotation_Weights = other._Rotation_Weights;
        _Position_History = other._Position_History;
        _Rotation_History = other._Rotation_History;
        _Current = other._Current;
        _Position_Filter_Time = other._Position_Filter_Time;
        _Target = other._Target;
        _Position_Velocity = other._Position_Velocity;
        _Filter_On = other._Filter_On;
        _Input_Locked = other._Input_Locked;
        _Kernels = other._Kernels;
        _Keys = other._Keys;
        _Current_Velocity = other._Current_Velocity;
        _Current_Spin = other._Current_Spin;
        _Look_At_Rotation = other._Look_At_Rotation;
        _Last_Time = other._Last_Time;
        _Now = other._Now;
        _View_Matrix = other._View_Matrix;
        _Camera_Matrix = other._Camera_Matrix;
    }
    _Rotation_Min = rotationMin;
    _Rotation_Max = rotationMax;
    _Force_Filter = bForce;
    _Filter_Default = bDefault;
    _Rotation_Filter_Time = fRotationTime;
    _Rotation_Velocity = rotationVelocity;
    // These flags describe a single frame, so they are cleared instead of copied.
    _Input_Flags[0] = _Input_Flags[1] = false;
    return *this;
}

void _Simple_Camera::Initialise()
{
    // The qualified call keeps a derived class's Reset out: only the base state is reset, whatever
    // the object's real type.
    _Simple_Camera::Reset();
    // Pitch limits of 75 degrees down and up.
    _Rotation_Min = Vec3(-1.3089969f, 0.0f, 0.0f);
    _Rotation_Max = Vec3(1.3089969f, kTwoPi, 0.0f);
    _Current_Spin = Vec3();
    _Current_Velocity = Vec3();
    const float fNow = Seconds();
    _Last_Time = _Rotation_Filter_Time = _Position_Filter_Time = fNow;
    _Keys.resize(12);
    // Only the position tunables return to their defaults; the rotation window and gain keep their
    // working values.
    g_CameraFilter.fPositionWindow = g_CameraFilter.fDefaultPositionWindow;
    g_CameraFilter.fPositionGain = g_CameraFilter.fDefaultPositionGain;
    // The second Reset is needed because the weights built by the first one used the tunables as
    // they were before the two lines above.
    _Simple_Camera::Reset();
    _Filter_Default = false;
    // With FORCE_FILTER set, Update overwrites _Filter_On with FILTER_ON's value every time the
    // clock advances, so setting the flag by hand does not last.
    _Force_Filter = g_EngineConfig.GetDefine("FORCE_FILTER") != 0;
    if (_Force_Filter) _Filter_Default = g_EngineConfig.GetDefine("FILTER_ON") != 0;
    ResetCameraEdgeLists();
}

// Target and current placement stay, but Build_Kernels empties both histories. Look-at mode is
// cleared directly, without the re-wrapping of angles that Set_Look_At_Mode does.
void _Simple_Camera::Reset()
{
    _Look_At_Mode = false;
    _Input_Locked = false;
    _Distance = 100.0f;
    _Look_At_Point = Vec3(0.0f, 100.0f, 0.0f);
    _Position_Velocity = Vec3();
    Build_Kernels();
}

// Looks at the steering speeds only: it can be false while the filtered placement is still
// catching up with the target.
bool _Simple_Camera::Is_Moving() const
{
    const auto length = [](const Vec3& v) { return std::sqrt(DotProduct(v, v)); };
    return length(_Current_Velocity) >= 1e-7f || length(_Current_Spin) >= 1e-7f;
}

// The weights depend on _Filter_On as it is at this moment: with smoothing off the windows shrink
// to a tenth and the gains to three tenths.
void _Simple_Camera::Build_Kernels()
{
    float fPositionPeriod = g_CameraFilter.fPositionWindow / float(kSamples);
    float fRotationPeriod = g_CameraFilter.fRotationWindow / float(kSamples);
    float fPositionGain = g_CameraFilter.fPositionGain;
    float fRotationGain = g_CameraFilter.fRotationGain;
    if (!_Filter_On) {
        fPositionPeriod *= 0.1f;
        fRotationPeriod *= 0.1f;
        fPositionGain *= 0.3f;
        fRotationGain *= 0.3f;
    }
    struct Pair {
        FilterTrack* pWeights;
        FilterTrack* pHistory;
        float fPeriod;
        float fGain;
    };
    for (const Pair& pair : {Pair{&_Position_Weights, &_Position_History, fPositionPeriod, fPositionGain},
                             Pair{&_Rotation_Weights, &_Rotation_History, fRotationPeriod, fRotationGain}}) {
        pair.pWeights->samples.resize(kSamples);
        pair.pHistory->samples.resize(kSamples);
        pair.pWeights->period = pair.pHistory->period = pair.fPeriod;
        for (int i = 0; i < kSamples; ++i) {
            // A rising ramp from 0 for the oldest slot to 31/32 for the newest, so recent
            // differences count most.
            const float w = float(i) / float(kSamples);
            pair.pWeights->samples[size_t(i)] = Vec3(w, w, w);
        }
        // Scaled so that a constant difference of 100 gives the gain.
        Refill(pair.pHistory, Vec3(100.0f, 100.0f, 100.0f));
        // The ramp adds up to 15.5, so the sum over samples of 100 is 1550. A gain of 550 gives a
        // scale of 0.355, and a steady difference of 10 units then asks for a speed of 55 units
        // per second.
        const float fScale = pair.fGain / WeightedSum(*pair.pWeights, *pair.pHistory).y;
        for (Vec3& w : pair.pWeights->samples) w = w * fScale;
        // The test samples must go, or the filter would start with a false difference of 100 on
        // every axis.
        Refill(pair.pHistory, Vec3());
    }
    BuildSteeringKernels(&_Kernels);
    _Kernels_Dirty = false;
}

// ---- Target --------------------------------------------------------------------------------------

float _Simple_Camera::FloorHeight(float x, float z) const
{
    return _Filter_On ? GetGroundHeight(x, z) : GetLandscapeHeight(x, z);
}

void _Simple_Camera::SetTargetPosition(const Vec3& position)
{
    std::lock_guard<std::recursive_mutex> lock(MainCameraLock());
    _Target.position = position;
}

Vec3 _Simple_Camera::Get_Published_Position() const
{
    std::lock_guard<std::recursive_mutex> lock(MainCameraLock());
    return _Target.position;
}

void _Simple_Camera::Set_Position(const Vec3& position)
{
    // Holding the shared pointer keeps this height field alive to the end of the method, even if
    // the global one is reset meanwhile.
    const std::shared_ptr<const HeightField> pField = g_pHeightField.GetOrCreate();
    const float fMargin = 0.0f;
    Vec3 p = position;
    if (p.x < pField->fMinX - fMargin) p.x = pField->fMinX - fMargin;
    if (p.x > pField->fMaxX + fMargin) p.x = pField->fMaxX + fMargin;
    if (p.z < pField->fMinZ - fMargin) p.z = pField->fMinZ - fMargin;
    if (p.z > pField->fMaxZ + fMargin) p.z = pField->fMaxZ + fMargin;
    const float fGround = FloorHeight(p.x, p.z);
    // The caller's y is normally replaced, using the main camera's height and not this object's:
    // ground at 20 and a height of 150 give 170. It survives only in free-height mode or without a
    // main camera.
    if (!g_bCameraFreeHeight && g_pMainCamera) p.y = fGround + g_pMainCamera->_Height;
    SetTargetPosition(p);
}

// Reads without the lock, so it is for the thread that writes the target; other threads use
// Get_Published_Position.
void _Simple_Camera::Get_Position(Vec3* pOut) const { *pOut = _Target.position; }

// Applies no pitch limits: _Rotation_Min and _Rotation_Max are not consulted here.
void _Simple_Camera::Set_Rotation(const Vec3& rotation)
{
    Vec3 target = rotation;
    float fPitchShift = 0.0f, fYawShift = 0.0f;
    WrapCameraAngles(&target, &fPitchShift, &fYawShift);
    _Target.rotation = Vec3(target.x, target.y, rotation.z);
    // The filtered angles move by the same amounts, so the filter never swings the long way.
    _Current.rotation.x += fPitchShift;
    _Current.rotation.y += fYawShift;
    // The shift can push the filtered angles out of range. A requested yaw of 6.4 becomes 0.117
    // with a shift of -6.283; a filtered yaw of 6.2 goes to -0.083 and wraps back to 6.2, and the
    // seam test in Get_Filtered_Rotation then finds the short difference of 0.2.
    WrapCameraAngles(&_Current.rotation);
    _Current.rotation.z = 0.0f;
}

void _Simple_Camera::Get_Rotation(Vec3* pOut) const { *pOut = _Target.rotation; }

// Old samples and speeds are dropped so that they cannot pull the camera off the new placement. If
// the target differs from p, the filters start moving towards it again.
void _Simple_Camera::Jump_To(const Placement& p)
{
    Refill(&_Position_History, Vec3());
    Refill(&_Rotation_History, Vec3());
    _Current = p;
    _Rotation_Velocity = Vec3();
    _Position_Velocity = Vec3();
}

void _Simple_Camera::Set_Distance(float fDistance)
{
    _Distance = fDistance < 10.0f ? 10.0f : (fDistance > 3800.0f ? 3800.0f : fDistance);
}

void _Simple_Camera::Set_Look_At_Target(const Vec3& point, bool bOn)
{
    // The point has to be stored first, because switching the mode on computes the orbit direction
    // from it. If the mode is already on, that direction is not recomputed.
    _Look_At_Point = point;
    Set_Look_At_Mode(bOn);
}

void _Simple_Camera::Set_Look_At_Mode(bool bOn)
{
    if (bOn == _Look_At_Mode) return;
    if (bOn) {
        // Points from the look-at point to the camera, the reverse of the viewing direction.
        const Vec3 d = _Target.position - _Look_At_Point;
        DirectionToRotation(&_Look_At_Rotation, &d);
        // Stops a turn still under way from carrying over into the orbit.
        _Current_Spin = Vec3();
    } else {
        Vec3 rotation;
        Get_Rotation(&rotation);
        // Setting the rotation to itself wraps the angles and shifts the filtered ones to match
        // before normal steering resumes.
        Set_Rotation(rotation);
    }
    _Look_At_Mode = bOn;
}

// ---- Frame ---------------------------------------------------------------------------------------

void _Simple_Camera::Update(float fTime)
{
    if (!(fTime > _Last_Time)) {
        // A clock that stands still or runs back only re-bases the clocks.
        _Last_Time = _Rotation_Filter_Time = _Position_Filter_Time = fTime;
        return;
    }
    // The filters run later, from Build_View, and take this as the time to catch up to.
    _Now = fTime;
    if (_Force_Filter) _Filter_On = _Filter_Default;
    if (_Kernels_Dirty) Build_Kernels();
    // Sampled even while input is locked; the lock suppresses only steering and movement.
    Sample_Input(fTime);
    if (!_Input_Locked) {
        Steer(fTime);
        if (!_Look_At_Mode) Move(fTime);
    }
    // Set last, so that the steps above still find the previous frame's time in it.
    _Last_Time = fTime;
}

void _Simple_Camera::StepPositionFilter()
{
    float fElapsed = _Now - _Position_Filter_Time;
    // A gap of over one second counts as half a second, ten sub-steps, which bounds the loop. A
    // gap of 0.12 s runs as steps of 0.05, 0.05 and 0.02.
    if (fElapsed > 1.0f) fElapsed = 10.0f * kSubStep;
    _Position_Filter_Time = _Now;
    float fStep = fElapsed < kSubStep ? fElapsed : kSubStep;
    float fDone = 0.0f;
    while (fDone < fElapsed) {
        const int n = SampleCount(fStep, _Position_History.period);
        // A remainder shorter than one sample period ends the loop. The filter's clock has already
        // moved on, so that bit of time is dropped, not carried over.
        if (n == 0) break;
        // The difference is entered once per sample period covered, which ties the response to
        // elapsed time instead of the number of frames.
        Push(&_Position_History, _Target.position - _Current.position, n);
        Vec3 s = WeightedSum(_Position_Weights, _Position_History);
        s = Vec3(DeadZone(s.x), DeadZone(s.y), DeadZone(s.z));
        // Averaging with the previous speed softens starts and stops: from rest, a steady 55 gives
        // 27.5, then 41.25.
        _Position_Velocity = (s + _Position_Velocity) * 0.5f;
        _Current.position = _Current.position + _Position_Velocity * fStep;
        const float fFloor = GetGroundHeight(_Current.position.x, _Current.position.z) + kClearance;
        if (_Current.position.y < fFloor) _Current.position.y = fFloor;
        fDone += fStep;
        fStep = fElapsed - fDone < kSubStep ? fElapsed - fDone : kSubStep;
    }
}

void _Simple_Camera::Get_Filtered_Position(Vec3* pOut)
{
    // With smoothing off neither the current position nor the filter's clock advances, so the
    // first step after switching it on covers the whole gap, subject to the cap.
    if (!_Filter_On) {
        *pOut = _Target.position;
        return;
    }
    // A failure ends the stepping but not the frame: the caller gets the position reached so far.
    try {
        StepPositionFilter();
    } catch (...) {
        EngineTrace("%d - _Simple_Camera::Get_Filtered_Position(): EXCEPTION\n\n", int(timeGetTime()));
    }
    *pOut = _Current.position;
}

void _Simple_Camera::Get_Filtered_Rotation(Vec3* pOut)
{
    float fElapsed = _Now - _Rotation_Filter_Time;
    // Advanced before the smoothing test, unlike the position filter's clock, so switching
    // smoothing on does not leave a long gap to work off.
    _Rotation_Filter_Time = _Now;
    if (!_Filter_On) {
        *pOut = _Target.rotation;
        return;
    }
    if (fElapsed > 1.0f) fElapsed = 10.0f * kSubStep;
    float fStep = fElapsed < kSubStep ? fElapsed : kSubStep;
    float fDone = 0.0f;
    while (fDone < fElapsed) {
        const int n = SampleCount(fStep, _Rotation_History.period);
        if (n == 0) break;
        Vec3 target = _Target.rotation, current = _Current.rotation;
        WrapCameraAngles(&target);
        WrapCameraAngles(&current);
        Vec3 d(target.x - current.x, target.y - current.y, 0.0f);
        // The yaw turns the short way across the 2 pi / 0 seam.
        const bool bBothMiddle = target.y >= kPi / 2 && target.y <= 3 * kPi / 2 && current.y >= kPi / 2 &&
                                 current.y <= 3 * kPi / 2;
        // Target 0.1 and current 6.2 give 0.1 + 6.283 - 6.2 = 0.183 instead of -6.1. With both
        // yaws between a quarter and three quarters of a turn, as with 2.0 and 4.0, the plain
        // difference of -2.0 stands.
        if (!bBothMiddle && (target.y < kPi) != (current.y < kPi))
            d.y = target.y < kPi ? target.y + kTwoPi - current.y : target.y - current.y - kTwoPi;
        Push(&_Rotation_History, d, n);
        const Vec3 s = WeightedSum(_Rotation_Weights, _Rotation_History);
        _Rotation_Velocity = (s + _Rotation_Velocity) * 0.5f;
        const float fRoll = _Current.rotation.z;
        _Current.rotation = _Current.rotation + _Rotation_Velocity * fStep;
        WrapCameraAngles(&_Current.rotation);
        // Roll is not filtered; it keeps the value it had before the step.
        _Current.rotation.z = fRoll;
        fDone += fStep;
        fStep = fElapsed - fDone < kSubStep ? fElapsed - fDone : kSubStep;
    }
    *pOut = _Current.rotation;
}

void _Simple_Camera::Build_View()
{
    Vec3 rotation, position;
    Get_Filtered_Rotation(&rotation);
    Get_Filtered_Position(&position);
    // This floor also covers the unsmoothed case, where the filter's clearance does not apply. It
    // corrects only the local copy, not the camera's stored position.
    const float fGround = FloorHeight(position.x, position.z);
    if (position.y < fGround) position.y = fGround;
    C3DMatrix m;
    BuildCameraMatrix(&m, rotation, position);
    // Shared by all cameras: it holds the matrix of whichever one built its view last.
    g_CameraMatrix = m;
    Set_Camera_Matrix(&m);
}

void _Simple_Camera::Set_Camera_Matrix(const C3DMatrix* pMatrix)
{
    _Camera_Matrix = *pMatrix;
    // The view matrix is the inverse of the camera's placement. If there is no inverse, a default
    // matrix takes its place, so no stale or partial result is used.
    if (!MatrixInverse(&_View_Matrix, pMatrix)) _View_Matrix = C3DMatrix();
}
