/*
 * Turns mouse messages over the match views into selections, clicks, camera moves and a cursor. A
 * press arms g_SelectionBox and notes in g_bPressInSmallView where it began, moves stretch the
 * box, and the release reads both before it ends the box. The release handlers collect what was
 * hit in a CClickTargets, whose mode tells the code that acts on it what was found. Which window
 * holds the 3D view depends on g_bViewsSwapped, so the handlers compare it with the window under
 * the pointer.
 */
#include "input/ViewMouse.h"

#include "economy/Deposits.h"
#include "input/ClickTargets.h"
#include "input/ViewRects.h"
#include "input/Keyboard.h"
#include "input/MouseEngine.h"
#include "input/SelectionBox.h"
#include "interface/InterfaceSeams.h"
#include "interface/MasterInterface.h"
#include "interface/ObjectIdList.h"
#include "interface/RadioMessages.h"
#include "interface/SelectionHistory.h"
#include "gui/ScreenMessage.h"
#include "input/CameraController.h"
#include "landscape/MainView.h"
#include "match/MatchGlobals.h"
#include "objects/GameObject.h"
#include "objects/Moveable.h"
#include "objects/UnitRecord.h"
#include "match/Slices.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/ShellState.h"

#include "Camera.h"
#include "Render.h"
#include "ShellServices.h"
#include "Viewport.h"

#include <algorithm>
#include <cstdlib>
#include <set>

uint8_t g_bMapDrag = 0;
uint8_t g_bRightButtonDown = 0;
POINT g_ptLastDrag = {0, 0};
POINT g_ptRightPress = {0, 0};
std::atomic<int32_t> g_ptMouseX{0};
std::atomic<int32_t> g_ptMouseY{0};
std::atomic<int32_t> g_nEdgeClientWidth{0};
std::atomic<int32_t> g_nEdgeClientHeight{0};
uint16_t g_nHoveredObject = kNoObject;
uint8_t g_bMouseDragMode = 0;

namespace {

constexpr uint32_t kTypeBuilding = 0x100;
constexpr uint32_t kTypeMover = 0x200;
constexpr uint32_t kSceneNoLookAt = 0x20000000;
constexpr int kRadioLowFuel = 22;
constexpr int16_t kFuelledDesign = 5;
constexpr uint8_t kKeySpace = 57;
// The edge cursors and their arrow keys.
constexpr int kCursorLeft = 3, kCursorRight = 4, kCursorTop = 5, kCursorBottom = 6;
constexpr uint8_t kKeyLeft = 203, kKeyRight = 205, kKeyUp = 200, kKeyDown = 208;

// The topmost ancestor reached through live game-object parents.
CGameObject* TopmostLive(C3DObject* pNode)
{
    CGameObject* pObject = AsGameObject(pNode);
    while (pNode && pNode->pParent) {
        CGameObject* pParent = AsGameObject(pNode->pParent);
        // A parent that is no live game object ends the climb and the last object found stands.
        // The starting node's own id is not tested for being live, so callers that need that test
        // it themselves.
        if (!pParent || !LiveClickObject(pParent->m_oi)) break;
        pNode = pParent;
        pObject = pParent;
    }
    return pObject;
}

// A resource deposit's node, or a node of its model.
CResourceDeposit* AsDeposit(C3DObject* pNode)
{
    // The first game object on the way up decides: if it is not a deposit the result is null, and
    // the climb does not go on to its parents.
    for (; pNode; pNode = pNode->pParent)
        if (CGameObject* p = AsGameObject(pNode)) return dynamic_cast<CResourceDeposit*>(p);
    return nullptr;
}

// Shared by PickInBox and CollectObjectsInRect, so the preview and the final box start from the
// same test of what was drawn.
bool IsDrawnBoxCandidate(CGameObject* p)
{
    return p->IsVisible() && !p->IsCulled() && !(p->State & 0x10000u);
}

bool Intersect(const RECT& a, const RECT& b, RECT* pOut)
{
    // The intersection is written out even when it is empty. Rectangles that only share an edge do
    // not intersect: 0 to 10 and 10 to 20 give left 10 and right 10, which fails the strict test.
    RECT r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
    if (pOut) *pOut = r;
    return r.left < r.right && r.top < r.bottom;
}

// The first own mover of a fuelled design with less than a tenth of its fuel left says so.
void WarnLowFuel(const CClickTargets& t)
{
    for (uint16_t oi : t.OwnUnits) {
        CGameObject* p = LiveClickObject(oi);
        if (!p || !(p->Type & kTypeMover) || !p->m_pSpec || p->m_pSpec->nDesignKind != kFuelledDesign) continue;
        const CMoveable* pMover = p->AsMoveableObject();
        if (!pMover) continue;
        const float fCapacity = pMover->GetFuelCapacity();
        // A design without a tank has no fuel to run short of.
        if (fCapacity <= 0.0f) continue;
        // With a capacity of 200 and 181 used, 19 / 200 = 0.095 is below the limit and the unit
        // reports. The return after the first report keeps one release from posting a message for
        // each thirsty unit.
        if ((fCapacity - pMover->m_fFuelGuzzled) / fCapacity < 0.1f) {
            PostRadioEvent(kRadioLowFuel, oi);
            return;
        }
    }
}

bool PointOnMapView(int x, int y) { return IsPointInSecondView(x, y); }

bool IsPointInRect(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

bool InsideSmallWindow(int x, int y)
{
    RECT r = {};
    GetSecondViewRect(&r);
    return IsPointInRect(r, x, y);
}

CSplineCamera& SplineCamera() { return g_Cameras[0]; }

} // namespace

void ResetViewMouse()
{
    g_bMapDrag = 0;
    g_bRightButtonDown = 0;
    g_ptLastDrag = {0, 0};
    g_ptRightPress = {0, 0};
    g_nHoveredObject = kNoObject;
    g_bPressInSmallView = 0;
    // Reset overwrites the in-views flag, so the present value is passed back in to keep the box
    // clipped to its view.
    g_SelectionBox.Reset(g_SelectionBox.HasBoxObject());
}

void OnViewMouseMessage(uint32_t uMsg, int x, int y)
{
    switch (uMsg) {
    case WM_MOUSEMOVE: OnViewMouseMove(x, y); break;
    case WM_LBUTTONDOWN: OnViewLButtonDown(x, y); break;
    case WM_LBUTTONUP: OnViewLButtonUp(x, y); break;
    case WM_LBUTTONDBLCLK: OnViewLButtonDblClk(x, y); break;
    case WM_RBUTTONDOWN: OnViewRButtonDown(x, y); break;
    case WM_RBUTTONUP: OnViewRButtonUp(x, y); break;
    default: break;
    }
}

// ---- Left button ----------------------------------------------------------------------------

void OnViewLButtonDown(int x, int y)
{
    // While the map is being dragged or the mouse steers the camera, a left press must not arm a
    // box.
    if (g_bMapDrag || g_CameraController->GetMode() == 1) return;
    g_bMapDrag = 0;
    g_bPressInSmallView = 0;
    RECT main = {}, small = {};
    GetMainViewRect(&main);
    GetSecondViewRect(&small);
    const bool bInSmall = IsPointInRect(small, x, y);
    if (!IsPointInRect(main, x, y) && !bInSmall) return;
    // A press in the place of a hidden small window counts as one in the main view, which also
    // makes GetRect clip the box to the main view.
    if (bInSmall && IsSecondViewShown()) g_bPressInSmallView = 1;
    g_SelectionBox.Begin(x, y, 1);
}

void OnViewLButtonUp(int x, int y)
{
    if (g_bMapDrag) return;
    CClickTargets t;
    // The drag test and GetRect need the box as the moves left it, so End comes last in both
    // branches.
    if (g_SelectionBox.IsDragging(1)) {
        RECT box = {};
        g_SelectionBox.GetRect(&box);
        std::vector<uint16_t> ids;
        // Icons take precedence: objects in the views are looked for only when the box holds no
        // icon.
        ObjectsInIconRect(&box, &ids);
        if (ids.empty()) {
            // Equal flags mean the press began on the 3D view: in the main view when the views are
            // not swapped, in the small window when they are. Otherwise it began on the top-down
            // map.
            if (bool(g_bPressInSmallView) == bool(g_bViewsSwapped))
                PickInBox(t, box);
            else
                UnitsOnTopDownMap(&box, &ids);
        }
        // PickInBox does its own filtering and sets its own mode, so this step serves the icon and
        // map ids alone. With no ids, t goes to ApplyBoxSelection just as it is.
        if (!ids.empty()) {
            for (uint16_t oi : ids) t.Mark(oi);
            t.Filter();
            t.ExpandSameKind();
            t.SetMode(2);
        }
        ApplyBoxSelection(t);
    } else {
        bool bSkipExpand = false;
        uint16_t oiPicked = IconObjectAtPoint(x, y);
        // Space with a click on an icon narrows the selection to that icon's kind, compared by the
        // design's index. The remaining units are gathered before Commit, because the click that
        // follows may change g_OwnSelection.
        if (CGameObject* pIcon = LiveClickObject(oiPicked); pIcon && g_bSpaceHeld) {
            // The history keeps the selected units of the icon's kind.
            CSelectionSnapshot snapshot;
            snapshot.Capture();
            CIdSet kind;
            for (int i = 0; i < g_OwnSelection.GetCount(); ++i) {
                const CGameObject* p = GetGameObject(g_OwnSelection[i]);
                if (p && p->m_pSpec && pIcon->m_pSpec && p->m_pSpec->nIndex == pIcon->m_pSpec->nIndex)
                    kind.insert(p->m_oi);
            }
            const CIdSet sticky = snapshot.m_Sticky;
            snapshot.Commit(kind, sticky);
            // The kind has just been dealt with through the history, so the click below marks the
            // icon's object without expanding it again.
            bSkipExpand = true;
        }
        // An icon lies above the map, so the map is asked only when no live object was found
        // through an icon.
        if (!LiveClickObject(oiPicked) && PointOnMapView(x, y)) {
            oiPicked = TopDownMapPickObject(x, y);
            Vec3 ground;
            // Bare ground on the map becomes a position click and returns at once. This path has
            // to clear the press and end the box itself, because it skips the common ending below.
            if (!LiveClickObject(oiPicked)) {
                TopDownMapScreenToWorld(x, y, &ground);
                t.SetPosition(ground.x, ground.y, ground.z);
                t.SetMode(1);
                ExecuteClick(t);
                g_bPressInSmallView = 0;
                g_SelectionBox.End(x, y, 0);
                return;
            }
        }
        if (LiveClickObject(oiPicked)) {
            t.Mark(oiPicked);
            t.Filter();
            if (!bSkipExpand) t.ExpandSameKind();
            t.SetMode(2);
        } else {
            Vec3 ground;
            // With the views swapped and the small window hidden, its place still answers as map
            // ground. IsPointInSecondView excludes that rectangle when swapped, so without this
            // case the click would fall through to a 3D pick.
            if (g_bViewsSwapped && InsideSmallWindow(x, y) && !IsSecondViewShown() && TopDownMapExists()) {
                TopDownMapScreenToWorld(x, y, &ground);
                t.SetPosition(ground.x, ground.y, ground.z);
                t.SetMode(1);
            } else {
                PickAtPoint(t, x, y);
            }
        }
        ExecuteClick(t);
    }
    // This reads the own units left in t, so it has to follow the selection or click that worked
    // on them.
    WarnLowFuel(t);
    g_bPressInSmallView = 0;
    g_SelectionBox.End(x, y, 0);
}

void OnViewLButtonDblClk(int x, int y)
{
    if (g_bPlayingReplay) return;
    if (g_SelectionBox.IsDragging(1)) return;
    Vec3 at;
    C3DObject* pHit = nullptr;
    // A double click needs an object, so a pick that returns ground without a node is dropped.
    if (!viewport[0].Pick(&at, x, y, &pHit) || !pHit) return;
    CGameObject* pObject = TopmostLive(pHit);
    if (!pObject || !LiveClickObject(pObject->m_oi) || !IsInCameraLineOfSight(pObject->m_oi)) return;
    // Both selections are emptied only after the object has passed every test, so a double click
    // on something hidden leaves the selection alone.
    g_OwnSelection.Clear();
    g_OtherSelection.Clear();
    pObject->OnDoubleClick();
}

// ---- Picks ------------------------------------------------------------------------------------

void PickAtPoint(CClickTargets& t, int x, int y)
{
    Vec3 at;
    C3DObject* pHit = nullptr;
    if (!viewport[0].Pick(&at, x, y, &pHit)) {
        t.SetMode(0);
        return;
    }
    if (pHit && pHit->IsVisible()) {
        // Deposits are tested before line of sight, so one behind a hill can still be clicked. The
        // hover makes the same exception.
        if (CResourceDeposit* pDeposit = AsDeposit(pHit)) {
            t.SetTarget(pDeposit);
            t.SetMode(3);
            return;
        }
        CGameObject* pObject = TopmostLive(pHit);
        if (pObject && IsInCameraLineOfSight(pObject->m_oi)) {
            t.Mark(pObject->m_oi);
            t.ExpandSameKind();
            t.SetMode(2);
            return;
        }
        // Behind a hill: a unit the camera cannot see takes no click.
        if (pObject && pObject->pModel) {
            t.SetMode(0);
            return;
        }
    }
    // Reached for bare ground, for a hit node that is not visible, and for an unseen object
    // without a model of its own.
    t.SetPosition(at.x, at.y, at.z);
    t.SetMode(1);
}

bool IsRectInBox(const RECT& object, const RECT& box)
{
    // The absolute values make the size independent of which corner of the box comes first.
    const long nW = std::labs(long(box.right) - long(box.left));
    const long nH = std::labs(long(box.bottom) - long(box.top));
    // A box 100 wide and 4 high is small, and for a small box touching is enough. A thin stroke
    // across a large unit would hardly ever cover a tenth of it.
    const bool bSmall = nW < 5 || nH < 5 || nW * nH < 5;
    RECT inter = {};
    // A rectangle of no area intersects nothing by the strict rule: it counts when it lies on
    // or inside a small box.
    const long nObjectArea = long(object.right - object.left) * long(object.bottom - object.top);
    if (nObjectArea <= 0) {
        return bSmall && object.left <= box.right && object.right >= box.left && object.top <= box.bottom &&
               object.bottom >= box.top;
    }
    if (!Intersect(object, box, &inter)) return false;
    if (bSmall) return true;
    const float fInside = float(inter.right - inter.left) * float(inter.bottom - inter.top);
    // For an object of 40 by 20 pixels, an overlap of 10 by 10 is 100 / 800 = 0.125 and counts,
    // while 10 by 7 is 0.0875 and does not. The area is above zero here, since the empty case
    // returned earlier.
    return fInside / float(nObjectArea) > 0.1f;
}

void PickInBox(CClickTargets& t, const RECT& box)
{
    int nSteps = 0;
    // The step count bounds the walk to kMaxObjects, so it ends even if the list's links formed a
    // loop.
    for (CGameObject* p = GetFirstGameObject(); p && nSteps < kMaxObjects; p = p->m_pNextObject, ++nSteps) {
        if (!IsDrawnBoxCandidate(p) || !IsInCameraLineOfSight(p->m_oi)) continue;
        const RECT own = *p->GetScreenRect(0);
        if (IsRectInBox(own, box)) {
            t.Mark(p->m_oi);
            continue;
        }
        // Only the parts drawn with a model of their own (a turret, a load) have a rectangle
        // the last frame wrote: head lights and other nodes without one are no part of the
        // unit's picture.
        for (C3DObject* c = p->pFirstChild; c; c = c->pNext) {
            if (!c->pModel) continue;
            const RECT child = *c->GetScreenRect(0);
            // The part must also overlap the object's own rectangle, which keeps out a part whose
            // rectangle lies elsewhere on the screen. The hit marks the whole object, and one part
            // is enough.
            if (IsRectInBox(child, box) && Intersect(child, own, nullptr)) {
                t.Mark(p->m_oi);
                break;
            }
        }
    }
    t.Filter();
    t.ExpandSameKind();
    // Mode 2 is set even when nothing was marked, so a caller must allow for FirstObject returning
    // null, as FocusCameraOnBox does.
    t.SetMode(2);
}

void CollectObjectsInRect(std::vector<uint16_t>* pOut, const RECT& rect, bool bArea)
{
    // Only a box on the 3D view is previewed here; for one that began on the top-down map the list
    // stays as it came.
    if (!pOut || bool(g_bPressInSmallView) != bool(g_bViewsSwapped)) return;
    if (!bArea) {
        Vec3 at;
        C3DObject* pHit = nullptr;
        if (viewport[0].Pick(&at, rect.left, rect.top, &pHit) && pHit && pHit->IsVisible())
            if (CGameObject* p = TopmostLive(pHit); p && LiveClickObject(p->m_oi)) pOut->push_back(p->m_oi);
        return;
    }
    std::set<uint16_t> units, buildings;
    int nSteps = 0;
    for (CGameObject* p = GetFirstGameObject(); p && nSteps < kMaxObjects; p = p->m_pNextObject, ++nSteps) {
        if (!IsDrawnBoxCandidate(p) || !IsRectInBox(*p->GetScreenRect(0), rect)) continue;
        (p->Type & kTypeBuilding ? buildings : units).insert(p->m_oi);
    }
    if (IsKeyDown(kKeySpace)) {
        // The sets are copied first because they are emptied and refilled while the seeds are
        // walked. A seed returns only if AddSameKindObjects adds it.
        const std::set<uint16_t> seedUnits = units, seedBuildings = buildings;
        units.clear();
        buildings.clear();
        for (uint16_t oi : seedUnits)
            if (CGameObject* p = LiveClickObject(oi)) AddSameKindObjects(p, g_bAltHeld, units, int(g_nLocalPlayer));
        for (uint16_t oi : seedBuildings)
            if (CGameObject* p = LiveClickObject(oi)) AddSameKindObjects(p, g_bAltHeld, buildings, int(g_nLocalPlayer));
    }
    // Three units and one building in the box give the three units; buildings are reported only
    // when no unit was caught. The ids are appended, so what the caller's list already held stays.
    const std::set<uint16_t>& chosen = units.empty() ? buildings : units;
    pOut->insert(pOut->end(), chosen.begin(), chosen.end());
}

// ---- Right button ---------------------------------------------------------------------------

void OnViewRButtonDown(int x, int y)
{
    // Set before the tests that can return, because OnViewRButtonUp ignores a release without it
    // and would then leave a running camera mode on.
    g_bRightButtonDown = 1;
    if (g_CameraController->GetMode() == 1) return;
    RECT main = {}, small = {};
    GetMainViewRect(&main);
    GetSecondViewRect(&small);
    const bool bInSmall = IsSecondViewShown() && IsPointInRect(small, x, y);
    g_bMapDrag = 0;
    g_bPressInSmallView = 0;
    if (!IsPointInRect(main, x, y) && !bInSmall) return;
    g_bPressInSmallView = bInSmall ? 1 : 0;
    if (g_bMouseDragMode) {
        // Unequal flags mean the press is on the top-down map: in the small window normally, in
        // the main view when the views are swapped.
        g_bMapDrag = (bInSmall != bool(g_bViewsSwapped)) ? 1 : 0;
        // Space turns the map drag into a zoom. The map drag flag has to be cleared, or the next
        // move would switch the controller to mode 5.
        if (g_bMapDrag && g_bSpaceHeld) {
            g_CameraController->m_Options.m_bDragZoom = true;
            g_bMapDrag = 0;
            g_CameraController->SetMode(2);
        }
        g_ptRightPress = {x, y};
    }
    // If the left button already holds the box this call is ignored, and the right release then
    // finds no drag of its own and acts as a click.
    g_SelectionBox.Begin(x, y, 2);
    g_ptLastDrag = {x, y};
}

void OnViewRButtonUp(int x, int y)
{
    if (!g_bRightButtonDown) return;
    g_bRightButtonDown = 0;
    g_CameraController->m_Options.m_bDragZoom = false;
    // A camera mode still on means the press was used for steering or dragging, so its release
    // only ends that mode and must not refocus the camera as well.
    if (g_CameraController->GetMode() != 0) {
        g_CameraController->SetMode(0);
        g_SelectionBox.End(g_MouseEngine.m_nX.load(), g_MouseEngine.m_nY.load(), 0);
        g_bMapDrag = 0;
        return;
    }
    // The terrain camera handles the point itself; the picks and the spline camera below serve
    // only when it is not active.
    if (g_bTerrainCameraActive.load()) {
        g_CameraController->FocusAtCursor(x, y);
        g_bMapDrag = 0;
        g_SelectionBox.End(x, y, 0);
        return;
    }
    CClickTargets t;
    if (g_SelectionBox.IsDragging(2)) {
        RECT box = {};
        g_SelectionBox.GetRect(&box);
        PickInBox(t, box);
        FocusCameraOnBox(t);
    } else {
        PickAtPoint(t, x, y);
        FocusCameraOnClick(t);
    }
    g_SelectionBox.End(x, y, 0);
}

void FocusCameraOnClick(CClickTargets& t)
{
    const uint32_t dwNow = timeGetTime();
    switch (t.GetMode()) {
    case 1: SplineCamera().MoveLookAt(&t.GetPosition(), dwNow); break;
    case 2:
        // Mode 2 does not promise an object, hence the test before looking at it.
        if (CGameObject* p = t.FirstObject()) SplineCamera().LookAtObject(p, dwNow);
        break;
    case 3:
        if (CGameObject* p = t.GetTarget()) SplineCamera().LookAtObject(p, dwNow);
        break;
    default: break;
    }
}

void FocusCameraOnBox(CClickTargets& t)
{
    // Tracked units survive only when the targets hold entries in both SelOwn and OwnUnits and a
    // mode is set. Any other box releases the camera from them.
    const bool bKeep = !t.SelOwn.empty() && !t.OwnUnits.empty() && t.GetMode() != 0;
    if (!bKeep)
        if (_Terrain_Camera* pCamera = g_CameraController->PeekCamera()) pCamera->_Tracked_Units.clear();
    if (t.GetMode() == 2)
        if (CGameObject* p = t.FirstObject()) SplineCamera().LookAtObject(p, timeGetTime());
}

void FocusCameraOnMapClick(CGameObject* pObject, const Vec3& point, bool /*bRightButton*/)
{
    // A click on the minimap cancels a map drag even when the mode test below then returns.
    g_bMapDrag = 0;
    if (g_CameraController->GetMode() == 1) return;
    if (g_bTerrainCameraActive.load()) {
        if (_Terrain_Camera* pCamera = g_CameraController->PeekCamera())
            pCamera->Look_At(pObject ? *pObject->GetWorldPosition() : point);
        return;
    }
    const uint32_t dwNow = timeGetTime();
    // Without an object, or with one flagged against being looked at, the spline camera goes to
    // the clicked point instead.
    if (!pObject || (pObject->dwFlags & kSceneNoLookAt)) {
        SplineCamera().MoveLookAt(&point, dwNow);
        return;
    }
    if (CGameObject* pTop = TopmostLive(pObject); pTop && LiveClickObject(pTop->m_oi))
        SplineCamera().LookAtObject(pTop, dwNow);
}

// ---- Hover --------------------------------------------------------------------------------------

void OnViewMouseMove(int x, int y)
{
    if (!g_bMatchRunning) {
        SetGameCursor(0);
        return;
    }
    // Cleared before the early returns below, so a drag or a steering camera leaves no stale
    // object hovered.
    g_nHoveredObject = kNoObject;
    if (g_bMapDrag) {
        g_CameraController->SetMode(5);
        g_SelectionBox.Move(x, y);
        g_ptLastDrag = {x, y};
        return;
    }
    // In drag mode the first move after a right press starts the steering, not the press itself,
    // so a right click without movement can still focus the camera.
    if (g_bMouseDragMode && g_bRightButtonDown) g_CameraController->SetMode(1);
    if (g_CameraController->GetMode() == 1) return;

    int nCursor = 0;
    g_nEdgeClientWidth = g_nScreenWidth;
    g_nEdgeClientHeight = g_nScreenHeight;
    // These stores come after the drag and steering returns, so during those the edge test keeps
    // using the last hover position.
    g_ptMouseX = x;
    g_ptMouseY = y;
    const bool bOverIcon = IconsTakeMouseMove(x, y);
    g_SelectionBox.Move(x, y);
    if (g_SelectionBox.nDragButton.load() != 0) nCursor = -1;
    // The box was moved just above, so a drag goes on smoothly while the pointer crosses icons.
    if (bOverIcon) return;

    C3DObject* pNode = nullptr;
    // Without a top-down map the small window's place is the 3D view's, for the hover as for a
    // click there: the cursor shows what the click would do.
    const bool bInSmall = TopDownMapExists() && InsideSmallWindow(x, y);
    // Equal flags put the pointer over the 3D view, the same comparison the left release makes for
    // its box.
    if (bInSmall == bool(g_bViewsSwapped)) {
        Vec3 at;
        if (!viewport[0].Pick(&at, x, y, &pNode)) pNode = nullptr;
        // A click at this spot goes to the map's ground, so the hover must not offer the 3D object
        // behind it.
        if (pNode && bInSmall && !IsSecondViewShown() && g_bViewsSwapped) pNode = nullptr;
    } else {
        pNode = GetGameObject(TopDownMapPickObject(x, y));
    }
    if (pNode) {
        CGameObject* pTop = TopmostLive(pNode);
        C3DObject* pShown = pTop ? static_cast<C3DObject*>(pTop) : pNode;
        if (!pShown->IsVisible()) {
            nCursor = 1;
        } else {
            CGameObject* pHovered = nullptr;
            // An object behind a hill does not count as hovered, in line with PickAtPoint, which
            // gives it no click.
            if (pTop && LiveClickObject(pTop->m_oi) && (AsDeposit(pTop) || IsInCameraLineOfSight(pTop->m_oi)))
                pHovered = pTop;
            g_nHoveredObject = pHovered ? pHovered->m_oi : kNoObject;
            // With own units selected the first of them chooses the cursor, even for a null
            // target; otherwise the hovered object supplies its own.
            if (!g_OwnSelection.IsEmpty()) {
                CGameObject* pCurrent = GetGameObject(g_OwnSelection.First());
                nCursor = pCurrent ? pCurrent->GetCursorIdFor(pHovered) : 0;
            } else {
                nCursor = pHovered ? pHovered->GetCursorId() : 2;
            }
        }
    }
    if (g_pMasterInterface || g_bTerrainCameraActive.load()) {
        // Edge cursors replace whatever the hover chose. The vertical test runs last and wins in a
        // corner: at 0, 0 the top cursor shows, although MarkPointerEdgeKeys marks both arrow keys
        // there.
        if (x < 1) nCursor = kCursorLeft;
        else if (x >= g_nScreenWidth - 1) nCursor = kCursorRight;
        if (y < 1) nCursor = kCursorTop;
        else if (y >= g_nScreenHeight - 1) nCursor = kCursorBottom;
    }
    SetGameCursor(nCursor);
}

void ToggleDragMode()
{
    g_bMouseDragMode = g_bMouseDragMode ? 0 : 1;
    ShowScreenMessage("%s", GetGameText(g_bMouseDragMode ? 1280 : 1281));
}

void MarkPointerEdgeKeys(uint8_t* pSample)
{
    if (!pSample) return;
    const int32_t nDrag = g_SelectionBox.nDragButton.load();
    // The edge must not scroll the view under a box being stretched, nor send arrow keys into an
    // edit field.
    if (nDrag == 1 || nDrag == 2 || g_bEditFieldFocused.load()) return;
    const int32_t x = g_ptMouseX.load(), y = g_ptMouseY.load();
    const int32_t w = g_nEdgeClientWidth.load(), h = g_nEdgeClientHeight.load();
    // Nothing before the pointer's first move over the views.
    if (w <= 0 || h <= 0) return;
    // The mark is added with OR, so keys already down in the sample stay down. On a width of 1024
    // the right edge is x 1023.
    if (x <= 0) pSample[kKeyLeft] |= 0x80;
    else if (x >= w - 1) pSample[kKeyRight] |= 0x80;
    if (y <= 0) pSample[kKeyUp] |= 0x80;
    else if (y >= h - 1) pSample[kKeyDown] |= 0x80;
}
