// The operations through which the game drives the top-down map and asks it questions: its
// view, zoom and centre, the smooth scroll, screen points and world points, the units in a
// box, the unit under a point and the pings.
#include "interface/map/TopdownMap.h"

#include "interface/map/TopdownTexture.h"

#include "economy/Deposits.h"
#include "interface/map/IconMap.h"
#include "input/CameraController.h"
#include "input/CameraHandles.h"
#include "input/ViewRects.h"
#include "landscape/Landscape.h"
#include "match/GameSetup.h"
#include "objects/GameObject.h"

#include "3derr.h"
#include "Camera.h"
#include "Viewport.h"

#include <algorithm>
#include <cmath>

namespace {

// The map keeps two centres, the wanted one in m_vTargetCentre and the shown one in m_vCentre, and
// with smooth scroll on Update_Scroll carries the second towards the first each frame. The map
// extent times m_fZoom is the world width on show, and the projection, the clamping of the centre
// and the pixel scale all rest on that product. Screen_To_World turns pixels into ground points
// from that scale and Get_Centre, and both the box selection and the pick build on it. Units are
// held as object ids that may outlive their objects, so the queries drop dead ids first. Pings
// hold pointers into m_PingStyles, so they must go before the styles do.
constexpr float kHalfPi = 1.57079632679489661923f;

// The landscape's box in x and z; the 3000 square about the origin without a landscape.
void GetMapBounds(float* pMinX, float* pMinZ, float* pMaxX, float* pMaxZ)
{
    if (g_pLandscape) {
        // The order here is both minimums, then both maximums; the float[4] rectangles elsewhere
        // in these operations run min x, max x, min z, max z.
        g_pLandscape->GetExtent(pMinX, pMinZ, pMaxX, pMaxZ);
        return;
    }
    *pMinX = *pMinZ = -1500.0f;
    *pMaxX = *pMaxZ = 1500.0f;
}

float GroundHeight(float x, float z)
{
    return g_pLandscape ? g_pLandscape->GetHeight(x, z, g_pLandscape->GetBaseHeight()) : 0.0f;
}

bool IsLiveUnit(uint16_t oi) { return oi != 0xFFFF && GetGameObject(oi) != nullptr; }

} // namespace

// ---- view and placement ----------------------------------------------------------------

void _Topdown_Map::Activate(bool bOn)
{
    // The body below is a toggle, so a call that asks for the present state must stop here or it
    // would flip the map the wrong way. Without a landscape or icon map the state stays as it is,
    // even for a request to switch off.
    if (bOn == m_bActive || !g_pLandscape || !g_pIconMap) return;
    CViewport& view = viewport[kTopdownViewport];
    if (m_bActive) {
        view.m_bActive = 0;
    } else {
        const float fWidth = m_fZoom * GetMapExtent();
        MakeOrthoProjection(&view.m_mProjection, 1.0f, 10000.0f, fWidth, fWidth);
        // If the projection cannot be inverted, the identity stands in, so the inverse never keeps
        // a result from a failed call.
        if (!MatrixInverse(&view.m_mInverseProjection, &view.m_mProjection)) MatrixIdentity(&view.m_mInverseProjection);
        view.m_bActive = 1;
        CCamera& camera = g_Cameras[kTopdownViewport];
        camera.SetPosition(0.0f, 1000.0f, 0.0f);
        camera.SetRotation(kHalfPi, 0.0f, 0.0f);
        const C3DMatrix place = MatrixRotationX(kHalfPi);
        C3DMatrix lift(1), m(1);
        MatrixTranslation(&lift, 0.0f, 1000.0f, 0.0f);
        // The turn comes first and the lift second, so the 1000 units go straight up in the world
        // and are not themselves turned.
        MatrixMultiply(&m, &place, &lift);
        camera.SetCameraMatrix(m);
        Load_Landscape(g_GameSetup.m_Settings.m_szLandscapeName);
        view.m_pRoot = static_cast<C3DObject*>(this);
    }
    m_bActive = !m_bActive;
}

// With bOwnRect the view uses the second view's rectangle; otherwise it takes the icon map's place
// on screen. If the icon map is absent or has no parent, m_bHasView is cleared, which stops
// drawing, picking and box selection while m_bActive stays set.
void _Topdown_Map::Show(bool bOwnRect)
{
    m_bOwnViewRect = bOwnRect;
    RECT rc;
    if (bOwnRect) {
        GetSecondViewRect(&rc);
        SetSecondViewRect(&rc);
    } else if (g_pIconMap && g_pIconMap->GetParent()) {
        rc = g_pIconMap->GetScreenRect();
        SetSecondViewRect(&rc);
    } else {
        m_bHasView = false;
    }
}

void _Topdown_Map::Set_View_Rect(const float rect[4])
{
    // The input runs left, right, top, bottom, while SetRect wants a corner and a size: {10, 110,
    // 20, 70} becomes corner (10, 20), width 100, height 50.
    viewport[kTopdownViewport].SetRect(TruncateToInt(rect[0]), TruncateToInt(rect[2]), TruncateToInt(rect[1] - rect[0]),
                                       TruncateToInt(rect[3] - rect[2]));
}

void _Topdown_Map::Load_Landscape(const std::string& name)
{
    const CGameSettings& s = g_GameSetup.m_Settings;
    // Arena size is relative to 3000, so 6000 gives a scale of 2, and a size of zero or less
    // counts as 3000. The height setting is in thousandths.
    const float fSize = float(s.m_nArenaSize > 0 ? s.m_nArenaSize : 3000) / 3000.0f;
    LandscapePreview::LoadLandscape(name.c_str(), fSize, float(s.m_nArenaHeight) / 1000.0f);
    // The preview reads files of listed landscapes only; a name from elsewhere is not kept.
    if (IsListedLandscape(name.c_str())) {
        m_sLandscape = name;
    } else {
        EngineTrace("The top-down map does not show the landscape \"%.64s\": it is not one of the program's\n",
                    name.c_str());
        m_sLandscape.clear();
    }
    m_Deposits.clear();
    Rebuild_Deposits();
    Create_Topdown_Texture();
}

// The list borrows the grid's deposits and owns none of them. It is a snapshot: a later change to
// the sector lists shows only after another rebuild.
void _Topdown_Map::Rebuild_Deposits()
{
    m_Deposits.clear();
    for (int j = 0; j < kDepositSectors; ++j)
        for (int i = 0; i < kDepositSectors; ++i)
            for (CResourceDeposit* p = g_DepositGrid.Sector(i, j).pFirst; p; p = p->m_pNextInSector)
                m_Deposits.push_back(p);
}

// ---- zoom and centre -----------------------------------------------------------------------

void _Topdown_Map::Set_Zoom(float fZoom)
{
    // The floor of 0.1 keeps the shown width above zero for the divisions and the projection.
    // Activate's projection is not redone here; Render_Frame builds its own from m_fZoom each
    // frame.
    if (fZoom > 1.0f)
        m_fZoom = 1.0f;
    else if (fZoom >= 0.1f)
        m_fZoom = fZoom;
    else
        m_fZoom = 0.1f;   // NaN included
}

void _Topdown_Map::Look_At(const float pt[2])
{
    float target[2];
    Clamp_Centre(target, pt, false);
    m_vTargetCentre = Point2(target[0], target[1]);
    // While following, UpdateFrame derives the target from the main camera again, so the camera
    // must move too or the new target would be overwritten.
    if (!m_bFollowCamera) return;
    _Terrain_Camera* pCamera = g_CameraController->Camera();
    if (!pCamera) return;
    const Point2 h = GetHeadingXZ(pCamera->_Camera_Matrix);
    const float d = pCamera->_Distance;
    Vec3 p;
    pCamera->Get_Position(&p);
    // This reverses UpdateFrame's sum of position plus heading times distance. With heading (0,
    // 1), distance 200 and point (100, 500) the camera goes to (100, 300), its height unchanged.
    p.x = pt[0] - h.x * d;
    p.z = pt[1] - h.y * d;
    pCamera->Set_Position(p);
}

void _Topdown_Map::Jump_To(const float pt[2])
{
    float c[2];
    Clamp_Centre(c, pt, false);
    m_vTargetCentre = Point2(c[0], c[1]);
    Clamp_Centre(c, pt, true);
    m_vCentre = Point2(c[0], c[1]);
    // Replacing every tap with zero keeps errors gathered before the jump out of the next weighted
    // sum.
    Shift_History(&m_ScrollHistory.Taps, m_ScrollHistory.Taps.size(), Point2());
}

float* _Topdown_Map::Clamp_Centre(float out[2], const float pt[2], bool bInset) const
{
    float minX = 0.0f, minZ = 0.0f, maxX = 0.0f, maxZ = 0.0f;
    GetMapBounds(&minX, &minZ, &maxX, &maxZ);
    // The inset is half the shown width, which keeps the view's edges within the map. With an
    // extent of 3000 and zoom 0.5 it is 750, so bounds of -1500 to 1500 hold the centre to -750 to
    // 750; at zoom 1 only 0 is left.
    const float e = bInset ? GetMapExtent() * m_fZoom / 2.0f : 0.0f;
    // Both coordinates are read before out is written, so out and pt may be the same array.
    const float x = pt[0], z = pt[1];
    out[0] = x > maxX - e ? maxX - e : (x < minX + e ? minX + e : x);
    out[1] = z > maxZ - e ? maxZ - e : (z < minZ + e ? minZ + e : z);
    return out;
}

float* _Topdown_Map::Get_Centre(float out[2]) const
{
    // With smooth scroll off m_vCentre is not consulted; the target is clamped anew on each call,
    // so a zoom change counts at once.
    if (m_bSmoothScroll) {
        out[0] = m_vCentre.x;
        out[1] = m_vCentre.y;
        return out;
    }
    const float target[2] = {m_vTargetCentre.x, m_vTargetCentre.y};
    return Clamp_Centre(out, target, true);
}

void _Topdown_Map::Update_Scroll()
{
    if (!m_bSmoothScroll) return;
    float dt = m_Clock.fNow - m_Clock.fLast;
    if (dt < m_Clock.fMinStep) dt = m_Clock.fMinStep;
    if (dt > m_Clock.fMaxStep) dt = m_Clock.fMaxStep;
    // One second is the final cap, whatever the clock's own limits say, so a long stall cannot
    // cause a long run of steps.
    if (dt > 1.0f) dt = 1.0f;
    float target[2];
    const float wanted[2] = {m_vTargetCentre.x, m_vTargetCentre.y};
    Clamp_Centre(target, wanted, true);
    float step = std::min(0.1f, dt);
    float t = 0.0f;
    const PointQueue& history = m_ScrollHistory.Taps;
    while (t < dt) {
        const float taps = step / m_ScrollHistory.fStep;
        // The quotient is compared as a float before the cast, so a huge or infinite one never
        // reaches size_t. With a history step of 0.0009375, a 16 ms step gives 17 taps, and 40 ms
        // gives 42, held to a history of 32.
        const size_t n = taps >= float(history.size()) ? history.size() : (taps > 0.0f ? size_t(taps) : 0);
        // A remainder shorter than one tap is dropped, which also ends the loop.
        if (n == 0) break;
        float c[2];
        Get_Centre(c);
        // The present error, target minus centre, fills n taps, so the history covers time and not
        // frames.
        Shift_History(&m_ScrollHistory.Taps, n, Point2(target[0] - c[0], target[1] - c[1]));
        const size_t k = std::min(m_ScrollWeights.Taps.size(), history.size());
        // The sum is a velocity in world units per second. BuildFilters scales the weights to
        // total 2.2, so a steady error of 100 gives 220.
        Point2 s = Inner_Product(m_ScrollWeights.Taps.cbegin(), m_ScrollWeights.Taps.cbegin() + std::ptrdiff_t(k),
                                 history.cbegin(), Point2());
        if (FloatAbs(s.x) < 0.01f) s.x = 0.0f;
        if (FloatAbs(s.y) < 0.01f) s.y = 0.0f;
        // Averaging with the previous velocity softens starts and stops: from rest, a sum of 220
        // gives 110 on the first step.
        m_vScrollVelocity = Point2((m_vScrollVelocity.x + s.x) / 2.0f, (m_vScrollVelocity.y + s.y) / 2.0f);
        // Written as a negation so that NaN stops the scroll as well as a velocity near zero.
        if (!(Point2Length(m_vScrollVelocity) >= 1e-7f)) break;
        Get_Centre(c);
        const float moved[2] = {c[0] + step * m_vScrollVelocity.x, c[1] + step * m_vScrollVelocity.y};
        Clamp_Centre(c, moved, true);
        m_vCentre = Point2(c[0], c[1]);
        t += step;
        // The last step is the remainder: 0.25 seconds runs as 0.1, 0.1 and 0.05.
        step = dt - t > 0.1f ? 0.1f : dt - t;
    }
}

// ---- screen and world ------------------------------------------------------------------------

float* _Topdown_Map::Get_Units_Per_Pixel(float out[2]) const
{
    const RECT& r = viewport[kTopdownViewport].m_rcScreen;
    // The same world width spans both directions, so a view that is not square has different
    // scales in x and y. At 1500 units over 300 pixels, one pixel is 5 units.
    const float s = GetMapExtent() * m_fZoom;
    // An empty view shows nothing: no unit for any of its (no) pixels.
    out[0] = r.right > r.left ? s / float(r.right - r.left) : 0.0f;
    out[1] = r.bottom > r.top ? s / float(r.bottom - r.top) : 0.0f;
    return out;
}

void _Topdown_Map::Screen_To_World(Vec3* pOut, int x, int y) const
{
    const RECT& r = viewport[kTopdownViewport].m_rcScreen;
    // The right and bottom edges count as inside. A point beyond the view yields the ground at the
    // world's origin, with no other sign to the caller.
    if (x < r.left || y < r.top || x > r.right || y > r.bottom) {
        *pOut = Vec3(0.0f, GroundHeight(0.0f, 0.0f), 0.0f);
        return;
    }
    float u[2], c[2];
    Get_Units_Per_Pixel(u);
    Get_Centre(c);
    const float W = float(r.right - r.left), H = float(r.bottom - r.top);
    const float wx = (c[0] - u[0] * W / 2.0f) + float(x - r.left) * u[0];
    // Screen y grows downwards while z grows upwards on the map, hence the subtraction. Centred on
    // the origin at 5 units per pixel, the top left of a 300 by 300 view is (-750, 750).
    const float wz = (c[1] + u[1] * H / 2.0f) - float(y - r.top) * u[1];
    *pOut = Vec3(wx, GroundHeight(wx, wz), wz);
}

void _Topdown_Map::Get_Units_In_Rect(const RECT* pRect, std::vector<uint16_t>* pOut)
{
    if (!m_bHasView || !m_bActive || !pRect || !pOut) return;
    // A box dragged up or to the left is the same box.
    const int left = std::min(pRect->left, pRect->right), right = std::max(pRect->left, pRect->right);
    const int top = std::min(pRect->top, pRect->bottom), bottom = std::max(pRect->top, pRect->bottom);
    Vec3 a, b;
    Screen_To_World(&a, left, top);
    Screen_To_World(&b, right, bottom);
    // This must precede the loop, which uses each object's pointer without a null check.
    m_Units.remove_if([](uint16_t oi) { return !IsLiveUnit(oi); });
    for (uint16_t oi : m_Units) {
        const CGameObject* p = GetGameObject(oi);
        const Vec3& v = p->vWorldPos;
        // Corner a has the smaller x but the larger z, so the z test runs from b to a. Units
        // exactly on an edge are left out, and matches are appended to whatever pOut already
        // holds.
        if (a.x < v.x && v.x < b.x && b.z < v.z && v.z < a.z) pOut->push_back(p->m_oi);
    }
}

uint16_t _Topdown_Map::Pick_Object(int x, int y)
{
    if (!m_bHasView || !m_bActive) return 0xFFFF;
    m_Picked.clear();
    m_nPickState = 0;
    m_nPickX = x;
    m_nPickY = y;
    Vec3 w;
    Screen_To_World(&w, x, y);
    m_Units.remove_if([](uint16_t oi) { return !IsLiveUnit(oi); });
    const int nUsed = std::clamp(m_Markers.nUsed, 0, int(m_Markers.Records.size()));
    const float pt[2] = {w.x, w.z};
    for (int i = 0; i < nUsed; ++i) {
        const Topdown_Marker& r = m_Markers.Records[size_t(i)];
        if (!r.pShape || !IsLiveUnit(r.wObject)) continue;
        // A square of 100 units about the marker rules out distant ones before the costlier matrix
        // inverse and triangle tests.
        const float square[4] = {r.vPosition.x - 50.0f, r.vPosition.x + 50.0f, r.vPosition.z - 50.0f,
                                 r.vPosition.z + 50.0f};
        if (!IsPointInRect(square, pt)) continue;
        C3DMatrix m;
        MakeInverseTransform(&m, &r);
        Vec3 local;
        // The point is moved into the marker's own space, so the shape's triangles are tested as
        // stored, without transforming each vertex.
        VectorTransform(&local, &w, &m);
        const std::vector<Vec3>& shape = *r.pShape;
        // Each three vertices form a triangle. Adding 2 to k, rather than subtracting from the
        // size, avoids unsigned wraparound on an empty shape and skips an incomplete last
        // triangle.
        for (size_t k = 0; k + 2 < shape.size(); k += 3)
            if (PointInTriangleXZ(local.x, local.z, &shape[k], &shape[k + 1], &shape[k + 2]))
                m_Picked.push_back(r.wObject);
    }
    // Where markers overlap, the earliest record wins.
    return m_Picked.empty() ? 0xFFFF : m_Picked.front();
}

// ---- pings -------------------------------------------------------------------------------------

namespace {
void AddPings(_Topdown_Map& map, int nKind, const PingInfo* pInfo, const Vec3* pColour)
{
    if (!pInfo) return;
    const auto it = map.m_PingStyles.find(nKind);
    if (it == map.m_PingStyles.end()) return;
    // The height is added to a copy, so the caller's ping stays as it was.
    PingInfo info = *pInfo;
    info.vPosition.y += map.m_fPingHeight;
    // One ping is added per style of the kind. The loop variable must be a reference, because each
    // ping keeps the style's address.
    for (const Ping_Style& style : it->second) {
        Timed_Ping ping;
        ping.bHasColour = pColour ? 1 : 0;
        if (pColour) ping.vColour = *pColour;
        ping.pTexture = style.m_pTexture;
        ping.pStyle = &style;
        ping.Info = info;
        ping.fStart = map.m_Clock.fNow;
        map.m_TimedPings.push_back(ping);
    }
}
} // namespace

void _Topdown_Map::Add_Ping(int nKind, const PingInfo* pInfo) { AddPings(*this, nKind, pInfo, nullptr); }

void _Topdown_Map::Add_Timed_Ping(int nKind, const PingInfo* pInfo, const Vec3* pColour)
{
    // A missing colour becomes white, so these pings always carry one, while Add_Ping leaves the
    // colour flag at zero.
    const Vec3 white(1.0f, 1.0f, 1.0f);
    AddPings(*this, nKind, pInfo, pColour ? pColour : &white);
}

void _Topdown_Map::Expire_Pings()
{
    float r[4];
    GetVisibleWorldRect(r);
    const float fNow = m_Clock.fNow;
    m_TimedPings.remove_if([&](const Timed_Ping& ping) {
        // The last key in the style's ordered keys gives its lifetime: a ping started at 10.0 with
        // a last key of 2.5 survives at 12.5 and goes after it. The empty test must come first,
        // since rbegin needs an element.
        const bool bExpired = !ping.pStyle || ping.pStyle->m_Keys.empty() ||
                              fNow - ping.fStart > ping.pStyle->m_Keys.rbegin()->first;
        const float pt[2] = {ping.Info.vPosition.x, ping.Info.vPosition.z};
        // A ping outside the visible rectangle is removed for good and does not return when the
        // map scrolls back.
        return bExpired || !IsPointInRect(r, pt);
    });
}
