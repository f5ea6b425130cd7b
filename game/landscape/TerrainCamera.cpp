/*
 * Decides where a camera over the terrain stands and looks. When time has advanced, Update lets
 * Follow_Step turn the tracked units into a wanted placement, runs the base camera on it and hands
 * the filtered result to the main engine camera. _Target holds that wanted placement, which the
 * setters and presets also change. The mode setters call one another: chase switches follow on,
 * and follow needs a landscape and a tracked unit. An option can tie _Height to _Distance, so the
 * later of two setter calls then decides both.
 */
#include "landscape/TerrainCamera.h"

#include "input/CameraController.h"
#include "landscape/MainView.h"
#include "landscape/GroundHeight.h"
#include "landscape/HeightField.h"
#include "interface/CameraBar.h"
#include "objects/GameObject.h"
#include "setup/TrackedAirborne.h"

#include "Camera.h"
#include "Render.h"
#include "ShellServices.h"
#include "Viewport.h"

#include <cmath>
#include <vector>

bool g_bCameraFreeHeight = false;
// The height at the moment follow mode began; it bounds the height the camera gets when the mode
// ends.
float g_fFollowSavedHeight = 100.0f;
bool g_bGameCamera = false;
_Terrain_Camera* g_pMainCamera = nullptr;

namespace {

constexpr float kTwoPi = 6.28318530717959f;
// About 85 degrees, just short of straight up or down.
constexpr float kPitchLimit = 1.4835f;
// About -5 degrees. Negative pitch looks down, so this ceiling puts the chase camera above the
// units' centre before the ground rule applies.
constexpr float kChasePitchCeiling = -0.08726646f;
constexpr float kEpsilon = 1e-7f;

float ClampFloat(float v, float fLo, float fHi) { return v < fLo ? fLo : (v > fHi ? fHi : v); }

float Length(const Vec3& v) { return std::sqrt(DotProduct(v, v)); }

} // namespace

bool IsValidObjectId(int nObject)
{
    // The range test comes first so that the table is not read outside its bounds; an empty slot
    // counts as invalid too.
    return nObject >= 0 && nObject < kMaxObjects && g_apObjects[nObject] != nullptr;
}

Vec3 GetObjectWorldPosition(int nObject)
{
    if (!IsValidObjectId(nObject)) return Vec3();
    return g_apObjects[nObject]->vWorldPos;
}

Vec3 GetObjectForward(int nObject)
{
    if (!IsValidObjectId(nObject)) return Vec3(0.0f, 0.0f, 1.0f);
    const C3DMatrix& m = g_apObjects[nObject]->mWorld;
    return Vec3(m._31, m._32, m._33);
}

_Terrain_Camera::_Terrain_Camera() { Reset_Modes(); }

void _Terrain_Camera::Reset() { Reset_Modes(); }

void _Terrain_Camera::Reset_Modes()
{
    _Simple_Camera::Reset();
    _Tracked_Units.clear();
    // Leaving follow mode can derive a new height from the ground, so the default height is set
    // after this call. Stored presets survive a reset; only the current key is cleared.
    Set_Follow_Mode(false);
    Set_Chase_Mode(false);
    _Simple_Camera::Set_Position(Vec3(0.0f, 10.0f, 0.0f));
    _Keep_Above_Terrain = true;
    Set_Height(100.0f);
    _Input_Locked = false;
    _Chase_From_Behind = true;
    _Current_Preset.reset();
}

// ---- Height and distance ---------------------------------------------------------------------------

void _Terrain_Camera::Set_Distance(float fDistance)
{
    _Simple_Camera::Set_Distance(ClampFloat(fDistance, 12.0f, 700.0f));
    const CCameraOptions& options = GetCameraOptions();
    // The coupled height is written directly, without the limits of Set_Height. At a ratio of 2, a
    // distance of 700 gives a height of 350.
    if (options.m_bCoupleHeight) _Height = _Distance / options.m_fHeightRatio;
}

void _Terrain_Camera::Set_Height(float fHeight)
{
    _Height = ClampFloat(fHeight, 10.0f, 1000.0f);
    const CCameraOptions& options = GetCameraOptions();
    if (options.m_bCoupleHeight) {
        // Calling the base setter keeps this class's 12 to 700 limits out of the way. The height
        // is then worked out again from the stored _Distance, so the pair keeps the ratio even if
        // the base stored another value.
        _Simple_Camera::Set_Distance(options.m_fHeightRatio * _Height);
        _Height = _Distance / options.m_fHeightRatio;
    }
}

// ---- Modes ------------------------------------------------------------------------------------------

void _Terrain_Camera::Set_Follow_Mode(bool bOn)
{
    if (!HasLandscape()) {
        _Follow_Mode = false;
        // Ending chase mode this way also gives the steering keys back.
        if (_Chase_Mode) Set_Chase_Mode(false);
        return;
    }
    if (bOn == _Follow_Mode) return;
    const bool bWas = _Follow_Mode;
    // A request to follow with nothing tracked leaves the mode off, and chase mode cannot outlive
    // follow mode.
    _Follow_Mode = bOn && !_Tracked_Units.empty();
    if (_Chase_Mode && !_Follow_Mode) Set_Chase_Mode(false);
    if (bWas && !_Follow_Mode) {
        const std::shared_ptr<const HeightField> pField = g_pHeightField.Get();
        if (!pField || pField->heights.empty()) SampleHeightField();
        const float fGround = GetGroundHeight(_Target.position.x, _Target.position.z);
        // The new height is the camera's real clearance over the ground, so the view does not jump
        // when following ends. With a saved height of 100 it is held between 35 and 200.
        Set_Height(ClampFloat(_Target.position.y - fGround, 0.35f * g_fFollowSavedHeight, 2.0f * g_fFollowSavedHeight));
    } else if (!bWas && _Follow_Mode) {
        // Saved before the clamps below change it, since the exit branch measures against the
        // player's own height.
        g_fFollowSavedHeight = _Height;
        Set_Height(ClampFloat(_Height, 100.0f, 400.0f));
        Set_Distance(ClampFloat(_Distance, 60.0f, 500.0f));
    }
    // Also runs when follow mode starts; Follow_Step then turns look-at on again through Look_At
    // unless the camera is chasing.
    Set_Look_At_Mode(false);
}

void _Terrain_Camera::Set_Chase_Mode(bool bOn)
{
    if (bOn == _Chase_Mode) return;
    _Chase_Mode = bOn && !_Tracked_Units.empty();
    _Input_Locked = _Chase_Mode;
    if (_Force_Filter) _Filter_Default = _Chase_Mode;
    if (_Chase_Mode) {
        // _Chase_Mode is already set here, so without a landscape Set_Follow_Mode calls back and
        // clears it together with the input lock. Switching chase off leaves follow mode running.
        Set_Follow_Mode(true);
        Set_Look_At_Mode(false);
    }
}

void _Terrain_Camera::Set_Look_At_Mode(bool bOn)
{
    if (bOn != _Look_At_Mode) _Simple_Camera::Set_Look_At_Mode(bOn);
}

void _Terrain_Camera::Look_At(const Vec3& target)
{
    Set_Look_At_Target(target, true);
    Set_Look_At_Mode(true);
}

void _Terrain_Camera::Turn_Towards(const Vec3& point)
{
    // Follow mode must end first, or the next Follow_Step would aim the camera at the tracked
    // units again.
    Set_Follow_Mode(false);
    const Vec3 v = point - _Target.position;
    DirectionToRotation(&_Target.rotation, &v);
}

void _Terrain_Camera::Add_Tracked_Unit(int nObject)
{
    // Each unit is listed once, so it weighs once in the mean position and heading.
    for (int n : _Tracked_Units)
        if (n == nObject) return;
    _Tracked_Units.push_back(nObject);
}

// Removing the last unit does not end follow mode here; Follow_Step does that when it finds the
// list empty.
void _Terrain_Camera::Remove_Tracked_Unit(int nObject) { _Tracked_Units.remove(nObject); }

void _Terrain_Camera::Recall_View(int nKey)
{
    const auto it = _Presets.find(nKey);
    if (it == _Presets.end()) {
        _Current_Preset.reset();
        return;
    }
    _Current_Preset = nKey;
    const ViewPreset preset = it->second;
    // Leaving follow mode changes the height, so it comes before the preset's values. Height is
    // set after distance and therefore decides both when they are coupled.
    Set_Follow_Mode(false);
    Set_Distance(preset._Distance);
    Set_Height(preset._Height);
    _Simple_Camera::Set_Position(preset.placement.position);
    _Simple_Camera::Set_Rotation(preset.placement.rotation);
}

void _Terrain_Camera::Store_View(int nKey)
{
    ViewPreset& preset = _Presets[nKey];
    preset.key = nKey;
    preset._Height = _Height;
    preset._Distance = _Distance;
    // Keeps the wanted placement rather than the filtered one, so a view stored in mid-movement
    // recalls where the camera was heading.
    preset.placement = _Target;
}

// ---- Placement rules -----------------------------------------------------------------------------

Vec3 _Terrain_Camera::Clamp_To_Ground(const Vec3& p) const
{
    const float g = GetGroundHeight(p.x, p.z);
    // Normally the incoming y is ignored. Over ground at 20 with a height of 100 the result is
    // 120; with free height, y may lie anywhere from 120 to 1020.
    if (!g_bCameraFreeHeight) return Vec3(p.x, g + _Height, p.z);
    return Vec3(p.x, ClampFloat(p.y, g + _Height, g + 10.0f * _Height), p.z);
}

void _Terrain_Camera::Get_Chase_Placement(const Vec3& centre, const Vec3& direction, Vec3* pPosition, Vec3* pRotation)
{
    const float fLength = Length(direction);
    // Units facing every way at once: the camera keeps its own heading.
    const Vec3 d = fLength < kEpsilon ? _Target.rotation : direction / fLength;
    // Set_Distance raises this request to its own minimum of 12.
    if (_Distance < 1.0f) Set_Distance(3.0f);
    Vec3 angles;
    DirectionToRotation(&angles, &d);
    const float fPitch = angles.x < kChasePitchCeiling ? angles.x : kChasePitchCeiling;
    const float fYaw = angles.y;
    // This vector points along the view, toward the units, so subtracting it steps backwards. Its
    // y is negative, which lifts the camera: at -5 degrees and distance 100 by about 8.7.
    const Vec3 back(std::cos(fPitch) * std::sin(fYaw), std::sin(fPitch), std::cos(fPitch) * std::cos(fYaw));
    Vec3 c = Clamp_To_Ground(centre - back * _Distance);
    if (g_bCameraFreeHeight) c.y += 100.0f;
    // The ground rule may have moved the camera, so the rotation is taken from where it really
    // stands.
    const Vec3 look = centre - c;
    DirectionToRotation(pRotation, &look);
    *pPosition = c;
}

Vec3 _Terrain_Camera::Avoid_Terrain(const Vec3& p) const
{
    float fMinX, fMaxX, fMinZ, fMaxZ, fTop = 0.0f;
    if (!_Keep_Above_Terrain || !GetLandscapeBounds(&fMinX, &fMaxX, &fMinZ, &fMaxZ, &fTop)) return p;
    // Terrain whose top lies well below the camera cannot matter: with p.y at 100, a top under 80
    // skips the probing.
    if (fTop < 0.8f * p.y || fTop < 0.8f * _Height) return p;
    float g0 = GetGroundHeight(p.x, p.z);
    const Vec3 f(_Camera_Matrix._31, _Camera_Matrix._32, _Camera_Matrix._33);
    const Vec3 r(_Camera_Matrix._11, _Camera_Matrix._12, _Camera_Matrix._13);
    // The probes reach ahead by the camera height, within 5 to 200, and sideways by 35 percent of
    // that, at least 5.
    const float D = ClampFloat(_Height, 5.0f, 200.0f);
    const float W = 0.35f * D > 5.0f ? 0.35f * D : 5.0f;
    std::vector<Vec3> probes;
    probes.reserve(50);
    const Vec3 p1 = p + f * D;
    const Vec3 p2 = p1 + r * W;
    const Vec3 p3 = p1 - r * W;
    probes.push_back(p);
    probes.push_back(p1);
    probes.push_back(p2);
    probes.push_back(p3);
    const int n = 4;
    for (const Vec3& end : {p1, p2, p3}) {
        const Vec3 step = (end - p) / float(n);
        Vec3 q = p;
        for (int i = 1; i < n - 1; ++i) {
            probes.push_back(q);
            q = q + step;
        }
    }
    for (const Vec3& q : probes) {
        const float d = Length(q - p);
        if (d > 200.0f) continue;
        const float g = GetGroundHeight(q.x, q.z);
        // Ground counts less the farther away it is: a hill of 300 at distance 100 counts as 150.
        // Beyond 200 the weight would turn negative, hence the skip above.
        if ((1.0f - d / 200.0f) * g > g0) g0 = g;
    }
    const float k = g_bCameraFreeHeight ? 10.0f : 1.5f;
    // With g0 at 50 and a height of 100, y is held between 150 and 200, or up to 1050 with free
    // height.
    return Vec3(p.x, ClampFloat(p.y, g0 + _Height, g0 + k * _Height), p.z);
}

// ---- Frame --------------------------------------------------------------------------------------------

void _Terrain_Camera::Follow_Step()
{
    const bool bKeep = _Keep_Above_Terrain;
    // Dead units go before the averages, where they would count as standing at the origin. If none
    // remain, follow mode ends, so the division below has a nonzero count.
    if ((_Follow_Mode && !_Tracked_Units.empty()) || _Chase_Mode)
        _Tracked_Units.remove_if([](int n) { return !IsValidObjectId(n); });
    if (_Tracked_Units.empty()) Set_Follow_Mode(false);
    // Free height and the rotation limits are set afresh on each call, so what an earlier chase or
    // flight left behind does not linger.
    g_bCameraFreeHeight = false;
    _Rotation_Min = Vec3(-kPitchLimit, 0.0f, 0.0f);
    _Rotation_Max = Vec3(kPitchLimit, kTwoPi, 0.0f);
    if (_Follow_Mode) {
        Vec3 centre, direction;
        for (int n : _Tracked_Units) {
            centre = centre + GetObjectWorldPosition(n);
            direction = direction + GetObjectForward(n);
        }
        if (!_Tracked_Units.empty()) {
            centre = centre / float(_Tracked_Units.size());
            direction = direction / float(_Tracked_Units.size());
        }
        g_bCameraFreeHeight = IsAnyTrackedUnitAirborne(_Tracked_Units);
        if (!_Chase_Mode) {
            Look_At(centre);
        } else {
            if (!_Chase_From_Behind) direction = -direction;
            Vec3 position, rotation;
            Get_Chase_Placement(centre, direction, &position, &rotation);
            if (!g_bCameraFreeHeight) {
                _Rotation_Min = Vec3(-kPitchLimit, 0.0f, 0.0f);
                _Rotation_Max = Vec3(-0.0873f, kTwoPi, 0.0f);
            }
            _Simple_Camera::Set_Position(position);
            _Simple_Camera::Set_Rotation(rotation);
            // Get_Chase_Placement has already applied the ground rule, so Avoid_Terrain is passed
            // over.
            return;
        }
    }
    if (bKeep && !_Chase_Mode) _Simple_Camera::Set_Position(Avoid_Terrain(_Target.position));
}

void _Terrain_Camera::Update(float fTime)
{
    if (!g_bGameCamera) return;
    // When time stands still or runs back, only the base camera runs; following and the engine
    // camera are left alone.
    if (!(fTime > _Last_Time)) {
        _Simple_Camera::Update(fTime);
        return;
    }
    const std::shared_ptr<const HeightField> pField = g_pHeightField.GetOrCreate();
    if (pField->IsEmpty()) FillHeightFieldBounds();
    Follow_Step();
    _Simple_Camera::Update(fTime);
    // The base update may have moved the camera, so clearance is checked after it. With a height
    // of 100 over ground at 20, a y below 80 is raised to 80, and the view is aimed again from
    // there.
    if (_Look_At_Mode && !g_bCameraFreeHeight) {
        Vec3 p = _Target.position;
        const float g = GetGroundHeight(p.x, p.z);
        if (p.y - g < 0.6f * _Height) p.y = g + 0.6f * _Height;
        _Simple_Camera::Set_Position(p);
        const Vec3 v = _Look_At_Point - p;
        DirectionToRotation(&_Target.rotation, &v);
    }
    Build_View();
    // The main engine camera shows the filtered placement.
    Vec3 position, rotation;
    Get_Filtered_Position(&position);
    Get_Filtered_Rotation(&rotation);
    C3DMatrix m;
    BuildCameraMatrix(&m, rotation, position);
    MainEngineCamera().SetCameraMatrix(m);
}

void _Terrain_Camera::GetLookAtPoint(Vec3* pOut)
{
    // The main camera answers whenever it exists, even if another camera was asked.
    _Terrain_Camera* pMain = g_pMainCamera ? g_pMainCamera : this;
    if (!pMain->_Tracked_Units.empty() && pMain->_Look_At_Mode) {
        Vec3 centre;
        for (int n : pMain->_Tracked_Units) centre = centre + GetObjectWorldPosition(n);
        *pOut = centre / float(pMain->_Tracked_Units.size());
        return;
    }
    int32_t x = g_ptLastMouse.x, y = g_ptLastMouse.y;
    // While a zoom button of the camera bar is held the camera aims at the display's centre.
    if (g_bCameraInHeld || g_bCameraOutHeld) {
        x = g_nScreenWidth / 2;
        y = g_nScreenHeight / 2;
    }
    C3DObject* pHit = nullptr;
    if (viewport[Main_Viewport()].Pick(pOut, x, y, &pHit)) return;
    // Nothing was hit under the pointer, so a point _Distance ahead of the wanted position stands
    // in.
    const Vec3 forward(pMain->_Camera_Matrix._31, pMain->_Camera_Matrix._32, pMain->_Camera_Matrix._33);
    *pOut = pMain->_Target.position + forward * pMain->_Distance;
}

Vec3 GetCameraFocusPoint()
{
    _Terrain_Camera* pCamera = g_pMainCamera;
    if (!pCamera) return Vec3();
    // Unlike GetLookAtPoint, this takes the units' centre whether or not look-at mode is on.
    if (!pCamera->_Tracked_Units.empty()) {
        Vec3 centre;
        for (int n : pCamera->_Tracked_Units) centre = centre + GetObjectWorldPosition(n);
        return centre / float(pCamera->_Tracked_Units.size());
    }
    Vec3 point;
    pCamera->GetLookAtPoint(&point);
    return point;
}
