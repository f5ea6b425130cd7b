// Bringing the main view's camera to what the player pointed at: a ground point, one unit or
// a set of units. A focus moves the camera (jump), turns it (face, look at), swings it round
// to a new viewpoint, or hands the targets to the camera's follow and chase modes.
#include "input/CameraController.h"

#include "input/InputSeams.h"
#include "input/ViewDirection.h"
#include "input/ViewRects.h"
#include "interface/InterfaceSeams.h"
#include "landscape/GroundHeight.h"
#include "landscape/Landscape.h"
#include "objects/GameObject.h"
#include "shell/Shell.h"

#include "InputDispatcher.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint8_t kLeftCtrl = 29;
constexpr uint8_t kLeftAlt = 56;
// CentreOn compares this with the full 3D distance from the camera's filtered position, height
// included; at exactly 280 it no longer jumps.
constexpr float kJumpDistance = 280.0f;
constexpr float kMinSwingPitch = 0.0872664601f;   // 5 degrees

Vec3 Forward(const _Terrain_Camera* pCamera)
{
    return Vec3(pCamera->_Camera_Matrix._31, pCamera->_Camera_Matrix._32, pCamera->_Camera_Matrix._33);
}

void AddTracked(_Terrain_Camera* pCamera, const std::vector<uint16_t>& ids)
{
    for (uint16_t oi : ids) pCamera->Add_Tracked_Unit(oi);
}

} // namespace

// The automatic modes go off first, so that none left on from before acts on the new placement.
// Left Ctrl wins over the rest and only turns the camera; left Alt or constrained rotation forces
// a jump without measuring the distance.
void CCameraController::CentreOn(const Vec3* p)
{
    _Terrain_Camera* pCamera = Camera();
    StopCameraAutoModes(pCamera);
    if (g_InputDispatcher.IsKeyDown(kLeftCtrl)) {
        pCamera->Face_Point(*p);
        return;
    }
    bool bJump = g_InputDispatcher.IsKeyDown(kLeftAlt) || m_Options.m_bConstrainRot;
    if (!bJump) {
        Vec3 filtered;
        pCamera->Get_Filtered_Position(&filtered);
        const Vec3 d = *p - filtered;
        bJump = std::sqrt(DotProduct(d, d)) < kJumpDistance;
    }
    if (bJump)
        JumpToPoint(p);
    else if (m_Options.m_bCentreByLookAt)
        LookAtPoint(p);
    else
        SwingToPoint(p);
}

// Keeps the view direction and backs off from the point along it. The step uses the height read
// before the clamp: distance 200 and height 100 give (150 + 200) / 2 * 1.3 = 227.5, while 300 and
// 300 give 390, cut to 350.
void CCameraController::JumpToPoint(const Vec3* p)
{
    _Terrain_Camera* pCamera = Camera();
    const float d = pCamera->_Distance, h = pCamera->_Height;
    pCamera->Set_Height(std::clamp(h, 35.0f, 280.0f));
    const float e = std::clamp(((d + h) / 2.0f + std::max(d, h)) / 2.0f * 1.3f, 30.0f, 350.0f);
    pCamera->Set_Position(*p - Forward(pCamera) * e);
}

void CCameraController::LookAtPoint(const Vec3* p)
{
    _Terrain_Camera* pCamera = Camera();
    pCamera->Look_At(*p);
    pCamera->Set_Look_At_Mode(true);
}

// Puts the camera on the horizontal line from its present place to the point, short of the point
// by r. With height 100, r is 85; going from x, z = (0, 0) to (300, 400) the direction is (0.6,
// 0.8) and the new place (249, 332).
void CCameraController::SwingToPoint(const Vec3* p)
{
    _Terrain_Camera* pCamera = Camera();
    StopCameraAutoModes(pCamera);
    pCamera->Set_Height(std::clamp(pCamera->_Height, 28.0f, 350.0f));
    Vec3 c;
    pCamera->Get_Position(&c);
    Vec3 u(p->x - c.x, 0.0f, p->z - c.z);
    const float fLength = std::sqrt(DotProduct(u, u));
    // Straight above the point the length is near 0; skipping the division leaves u near zero, so
    // the new place falls practically on the point itself.
    if (fLength >= 1e-7f) u = u / fLength;
    const float r = std::clamp(pCamera->_Height * 0.85f, 50.0f, 200.0f);
    Vec3 position(p->x - r * u.x, 0.0f, p->z - r * u.z);
    position.y = GetLandscapeHeight(position.x, position.z) + pCamera->_Height;
    pCamera->Set_Position(position);
    const Vec3 v = *p - position;
    Vec3 a;
    DirectionToRotation(&a, &v);
    Vec3 rotation;
    pCamera->Get_Rotation(&rotation);
    // Only the yaw comes from the new direction. The pitch is the camera's own, raised to at least
    // 5 degrees, and the roll becomes 0.
    pCamera->Set_Rotation(Vec3(std::max(rotation.x, kMinSwingPitch), a.y, 0.0f));
}

// Tracks a single list: own units, else other players' objects, else own buildings. Buildings
// still decide the mode when units win: a box holding both tracks the units, but follows instead
// of chasing.
void CCameraController::FollowTargets(const CCameraTargets* t)
{
    _Terrain_Camera* pCamera = Camera();
    if (m_Options.m_bReplaceTracked) pCamera->_Tracked_Units.clear();
    if (!t->OwnUnits.empty())
        AddTracked(pCamera, t->OwnUnits);
    else if (!t->Others.empty())
        AddTracked(pCamera, t->Others);
    else
        AddTracked(pCamera, t->OwnBuildings);
    if (m_Options.m_bNoAutoFollow) return;
    if (m_Options.m_bAutoTrack && t->OwnBuildings.empty())
        pCamera->Set_Chase_Mode(true);
    else
        pCamera->Set_Follow_Mode(true);
}

void FollowUnit(_Terrain_Camera* pCamera, CGameObject* pObject)
{
    pCamera->_Tracked_Units.clear();
    pCamera->Add_Tracked_Unit(pObject->m_oi);
    if (GetCameraOptions().m_bConstrainRot) {
        // Behind the object along the camera's own horizontal view, which stays as it is.
        Vec3 along = Forward(pCamera);
        // Dropping y before normalising makes the whole _Distance count horizontally. A view
        // straight down leaves almost no direction, and the camera then stands above the object.
        along.y = 0.0f;
        const float fLength = std::sqrt(DotProduct(along, along));
        if (fLength >= 1e-7f) along = along / fLength;
        Vec3 position = pObject->vWorldPos - along * pCamera->_Distance;
        position.y = GetLandscapeHeight(position.x, position.z) + pCamera->_Height;
        pCamera->Set_Position(position);
    }
    pCamera->Set_Follow_Mode(true);
}

void CCameraController::FocusOn(C3DObject* pObject, const Vec3* p)
{
    if (!pObject || (pObject->dwKind & KIND_LANDSCAPE_TILE)) {
        CentreOn(p);
        return;
    }
    // A turret leads to its vehicle, a carried unit to its carrier.
    while (IsGameObjectNode(pObject->pParent)) pObject = pObject->pParent;
    if (CGameObject* pGameObject = AsGameObject(pObject))
        FollowUnit(Camera(), pGameObject);
    else
        CentreOn(p);
}

void CCameraController::FocusOnClick(const CCameraTargets* t)
{
    switch (t->nMode) {
    case 1:
        CentreOn(&t->vPos);
        break;
    case 3:
        CentreOn(&t->vDeposit);
        break;
    case 2:
        FollowTargets(t);
        if (g_bPlayingReplay) SetAlternateView(false);
        break;
    default:
        break;
    }
}

// The tracked units are kept only when the box holds own units and something is selected. With
// m_bReplaceTracked off, such a box therefore extends the tracked set, while a box of other
// players' objects starts a new one.
void CCameraController::RetargetFollow(const CCameraTargets* t)
{
    if (t->OwnUnits.empty() || t->SelOwn.empty() || t->nMode == 0) Camera()->_Tracked_Units.clear();
    if (t->nMode == 2) FollowTargets(t);
}

void CCameraController::FocusAtCursor(int x, int y)
{
    CCameraTargets t;
    RECT box;
    bool bBoxInSecondView = false;
    if (GetSelectionBox(&box, &bBoxInSecondView) && IsSelectionRightDrag()) {
        std::vector<uint16_t> ids;
        if (AreUnitIconsEnabled()) ObjectsInIconRect(&box, &ids);
        if (ids.empty() && bBoxInSecondView) UnitsOnTopDownMap(&box, &ids);
        if (!ids.empty())
            CameraTargetsFromObjects(ids, &t);
        else
            CameraTargetsInBox(&box, &t);
        RetargetFollow(&t);
    } else {
        uint16_t oi = AreUnitIconsEnabled() ? HoveredIconObject(0) : 0xFFFF;
        // Set once the map's ground point has been centred on; otherwise the same click would be
        // resolved again by CameraTargetsAtPoint and could move the camera a second time.
        bool bCentred = false;
        if (!IsValidObjectId(oi) && IsPointInSecondView(x, y)) {
            oi = TopDownMapPickObject(x, y);
            if (!IsValidObjectId(oi)) {
                Vec3 ground;
                TopDownMapScreenToWorld(x, y, &ground);
                CentreOn(&ground);
                bCentred = true;
            }
        }
        if (!bCentred) {
            if (IsValidObjectId(oi))
                CameraTargetsFromObjects({oi}, &t);
            else
                CameraTargetsAtPoint(x, y, &t);
            FocusOnClick(&t);
        }
    }
    EndFocusClick(x, y);
}
