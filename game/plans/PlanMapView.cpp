/*
 * Draws the editor's shown plan over the minimap picture, mirrors its routes as lines in the 3D
 * landscape, and turns mouse input into changes to the plan. Moving the mouse decides what a click
 * would do: it stores an edit mode in the editor according to what lies under the pointer, and
 * releasing the left button carries that mode out. Picking and editing work in landscape
 * coordinates, while drawing converts them to window pixels. The two sides meet in the plan's
 * selected route, waypoint and leg, of which waypoint and leg exclude each other. Drawing with a
 * plan shown rebuilds the landscape lines from scratch.
 */
#include "plans/PlanMapView.h"

#include "plans/BattlePlan.h"
#include "plans/PlanEditor.h"
#include "plans/PlanRun.h"

#include "interface/ObjectIdList.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeScene.h"
#include "movement/Octagonal.h"
#include "objects/WaypointDisplay.h"
#include "shell/ShellState.h"

#include "3DObject.h"
#include "BitmapFont.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "win/gdi.h"

const uint8_t g_abSquadBadge[10][10] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 1, 1, 1, 0, 0, 0, 0}, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {0, 0, 1, 1, 1, 1, 0, 0, 0, 0}, {0, 0, 1, 1, 1, 1, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 0, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 1, 0, 1, 0, 1, 0, 1, 1, 0},
    {0, 0, 1, 1, 1, 1, 1, 1, 0, 0},
};
const uint8_t g_abLinkBadge[10][10] = {
    {0, 0, 0, 0, 1, 1, 0, 0, 0, 0}, {0, 1, 0, 0, 1, 1, 0, 0, 0, 0}, {0, 0, 1, 1, 1, 1, 1, 0, 0, 0},
    {0, 0, 0, 1, 1, 1, 1, 0, 0, 0}, {0, 0, 0, 1, 1, 1, 1, 0, 0, 0}, {0, 0, 0, 1, 1, 1, 1, 0, 0, 0},
    {0, 0, 0, 0, 1, 1, 1, 1, 0, 0}, {0, 0, 0, 0, 1, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
    {0, 0, 0, 1, 1, 1, 1, 0, 0, 0},
};

namespace {

// One CreatePen call's arguments.
struct PenRow {
    int nStyle;
    int nWidth;
    COLORREF crColour;
};
// Indexed by CPlanMapView::Pen, so the rows must stay in that enum's order. A COLORREF is
// 0x00BBGGRR: 0x0000FF is red and 0xFF0000 blue. The dotted row keeps width 1 because GDI draws
// wider CreatePen pens solid.
constexpr PenRow kPens[CPlanMapView::kPenCount] = {
    {PS_SOLID, 2, 0x000096}, {PS_SOLID, 2, 0x009696}, {PS_SOLID, 2, 0x0000FF}, {PS_SOLID, 2, 0x00FFFF},
    {PS_SOLID, 2, 0xFF0000}, {PS_SOLID, 2, 0xFF6464}, {PS_DOT, 1, 0x646464},   {PS_SOLID, 1, 0x00FF00},
};

constexpr COLORREF kSquadBadgeColour = 0x64FFFF;
constexpr COLORREF kLinkBadgeColour = 0x00FF00;
constexpr uint32_t kHighlightedPath = 0xFFFFFF;
constexpr uint32_t kPath = 150;
// Lifts the landscape line above the ground height so that it does not lie in the surface.
constexpr float kPathHeight = 10.0f;
// 20 degrees in radians, the half angle of the link's arrowhead.
constexpr float kArrowTurn = 0.34906584f;
constexpr uint32_t kIdTextFlags = 32;

// The numbers handed to SetGameCursor and to the drag box's End.
enum Cursor : int {
    CURSOR_ARROW = 0,
    CURSOR_NORMAL = 8,
    CURSOR_ADD_WAYPOINT = 14,
    CURSOR_MOVE_WAYPOINT = 15,
    CURSOR_NEW_ITEM = 16,
    CURSOR_PICK = 18,
    CURSOR_GIVE = 19,
};

float GroundHeight(float x, float z)
{
    // Without a landscape the ground counts as flat at height 0, so routes can still be drawn.
    if (!g_pLandscape) return 0.0f;
    return g_pLandscape->GetHeight(x, z, g_pLandscape->GetBaseHeight());
}

// Accepts a point between the ends (1) and a leg shorter than 1 (3). Codes 0 and 2 mean the
// nearest point is an end, which is left to the waypoint test.
bool UsableCode(int nCode) { return nCode == 1 || nCode == 3; }

// The node that carries the routes' lines in the landscape. The level's scene may go first (it
// frees what hangs on its root): the view then forgets the node instead of freeing it again.
class CPlanPathRoot : public C3DObject {
public:
    explicit CPlanPathRoot(CPlanMapView* pView) : m_pView(pView) {}
    ~CPlanPathRoot() override
    {
        // The comparison matters: only the node the view currently holds may clear the pointer.
        // ClearPathDisplay empties it before deleting, so this does nothing then; it takes effect
        // when the scene deletes the node first.
        if (m_pView && m_pView->m_pPathDisplay == this) m_pView->m_pPathDisplay = nullptr;
    }

    CPlanMapView* m_pView;
};

} // namespace

// Projects R onto the line through P and Q; t is the share of the way from P to Q. With P (0,0), Q
// (100,0) and R (25,10), t is 2500 / 10000 = 0.25, giving (25,0) with code 1.
SegmentNearest NearestPointOfSegment(float px, float pz, float qx, float qz, float rx, float rz)
{
    const float dx = qx - px, dz = qz - pz;
    const float len2 = dx * dx + dz * dz;
    // Also keeps the division below from a zero length when both ends coincide.
    if (len2 < 1.0f) return {qx, qz, 3};
    const float t = ((rx - px) * dx + (rz - pz) * dz) / len2;
    if (t < 0.0f) return {px, pz, 0};
    if (t > 1.0f) return {qx, qz, 2};
    return {px + t * dx, pz + t * dz, 1};
}

// ---- construction ------------------------------------------------------------------------------

CPlanMapView::CPlanMapView(int left, int top, int right, int bottom, int nId, uint32_t dwStyle, CPlanEditor* pEditor,
                           CSurface* pThumbnail)
    : CIconMap(left, top, right, bottom, pThumbnail), m_pEditor(pEditor)
{
    // A thumbnail object without a surface counts as no picture, and the landscape's own is loaded
    // instead.
    if (!pThumbnail || !pThumbnail->m_lpSurface) {
        const RECT rect = {left, top, right, bottom};
        LoadThumbnail(rect, GetPlanLandscapeName().c_str());
    }
    SetZoom(m_nZoom);
    SetId(nId);
    m_dwStyle = dwStyle;
    // The pens are made once and kept for the view's lifetime; the destructor deletes them.
    for (int i = 0; i < kPenCount; ++i) m_ahPens[i] = CreatePen(kPens[i].nStyle, kPens[i].nWidth, kPens[i].crColour);
}

CPlanMapView::~CPlanMapView()
{
    // The landscape node points back at this view, so it has to go before the view does.
    ClearPathDisplay();
    for (HPEN& h : m_ahPens) {
        if (h) DeleteObject(h);
        h = nullptr;
    }
}

void CPlanMapView::ZoomIn()
{
    // Zoom stays between 1 and kMaxZoom; at a limit the same level is set and rendered again.
    SetZoom(std::min(m_nZoom + 1, kMaxZoom));
    Render();
    Invalidate(nullptr, false);
}

void CPlanMapView::ZoomOut()
{
    SetZoom(std::max(m_nZoom - 1, 1));
    Render();
    Invalidate(nullptr, false);
}

// Takes the routes' lines out of the landscape and frees them. Harmless to call when there are
// none.
void CPlanMapView::ClearPathDisplay()
{
    C3DObject* p = m_pPathDisplay;
    if (!p) return;
    // Cleared before the delete so that the node's destructor finds nothing of its own to reset.
    m_pPathDisplay = nullptr;
    p->Hide();
    // The parent must let go of the node first, or it would keep a pointer to freed memory. A node
    // made without a scene root has no parent.
    if (p->pParent) p->pParent->Detach(p, 0);
    delete p;
}

// ---- picking -----------------------------------------------------------------------------------

namespace {

// The waypoint of the route nearest by the distance, closer than the pick radius (a negative
// distance counts as none).
template <class Distance>
CPlanWaypoint* NearestWaypoint(CPlanItem* pItem, Distance distance)
{
    CPlanWaypoint* pBest = nullptr;
    // Starting at the radius makes it the limit: a distance of exactly 30 is not picked. With
    // equal distances the earlier waypoint of the route wins.
    float fBest = CPlanMapView::kPickRadius;
    for (CPlanWaypoint* w = pItem->pFirst; w; w = w->pNext) {
        const float d = distance(w);
        if (d >= 0.0f && d < fBest) {
            fBest = d;
            pBest = w;
        }
    }
    return pBest;
}

float WaypointDistance(const CPlanWaypoint* w, float x, float z) { return OctagonalLength(w->x - x, w->z - z); }

// How far the point is from the leg that ends at the waypoint, -1 without a leg or where the
// nearest point is one of the leg's ends.
float LegDistance(const CPlanWaypoint* w, float x, float z)
{
    // The first waypoint of a route has no predecessor and so no leg to measure.
    if (!w->pLeg || !w->pPrev) return -1.0f;
    const SegmentNearest n = NearestPointOfSegment(w->pPrev->x, w->pPrev->z, w->x, w->z, x, z);
    return UsableCode(n.nCode) ? OctagonalLength(n.x - x, n.z - z) : -1.0f;
}

} // namespace

CPlanWaypoint* CPlanMapView::FindWaypoint(float x, float z) const
{
    // Searches the edited plan, not the shown one, and only its selected route; with no route
    // selected nothing is found.
    const CBattlePlan* pPlan = m_pEditor ? m_pEditor->m_pPlan.get() : nullptr;
    if (!pPlan || !pPlan->pSelectedItem) return nullptr;
    return NearestWaypoint(pPlan->pSelectedItem, [x, z](const CPlanWaypoint* w) { return WaypointDistance(w, x, z); });
}

CPlanLeg* CPlanMapView::FindLeg(float x, float z) const
{
    const CBattlePlan* pPlan = m_pEditor ? m_pEditor->m_pPlan.get() : nullptr;
    if (!pPlan || !pPlan->pSelectedItem) return nullptr;
    // A leg is found through the waypoint it ends at. LegDistance is negative without a leg, so a
    // waypoint returned here has one.
    const CPlanWaypoint* w =
        NearestWaypoint(pPlan->pSelectedItem, [x, z](const CPlanWaypoint* p) { return LegDistance(p, x, z); });
    return w ? w->pLeg : nullptr;
}

// Looks through all routes and returns the one with the nearest waypoint or leg. It takes the plan
// as an argument so that a run's plan can be searched too.
CPlanItem* CPlanMapView::FindItemIn(const CBattlePlan* pPlan, float x, float z)
{
    if (!pPlan) return nullptr;
    CPlanItem* pBest = nullptr;
    float fBest = kPickRadius;
    for (CPlanItem* pItem = pPlan->pFirst; pItem; pItem = pItem->pNext)
        for (const CPlanWaypoint* w = pItem->pFirst; w; w = w->pNext) {
            // The waypoint, or else the leg that ends at it.
            float d = WaypointDistance(w, x, z);
            // The leg is tried only when the waypoint does not beat the best so far. With a best
            // of 12, a waypoint 20 away and its leg 5 away, the route is taken at 5. A result of
            // -1 is rejected by the next test.
            if (!(d < fBest)) d = LegDistance(w, x, z);
            if (d >= 0.0f && d < fBest) {
                fBest = d;
                pBest = pItem;
            }
        }
    return pBest;
}

CPlanItem* CPlanMapView::FindItem(float x, float z) const
{
    return FindItemIn(m_pEditor ? m_pEditor->m_pPlan.get() : nullptr, x, z);
}

// ---- selection and editing ---------------------------------------------------------------------

void CPlanMapView::SelectWaypointAt(float x, float z)
{
    CBattlePlan* pPlan = m_pEditor->m_pPlan.get();
    if (!pPlan || !pPlan->pSelectedItem) return;
    // A miss stores null, so clicking away from the waypoints deselects.
    pPlan->pSelectedWaypoint = FindWaypoint(x, z);
    pPlan->pSelectedLeg = nullptr;
}

void CPlanMapView::SelectLegAt(float x, float z)
{
    CBattlePlan* pPlan = m_pEditor->m_pPlan.get();
    if (!pPlan || !pPlan->pSelectedItem) return;
    pPlan->pSelectedLeg = FindLeg(x, z);
    // Cleared before UpdateTrackbars, which reads the selection. Because of this line SelectLegAt
    // also serves to drop a waypoint selection, even when no leg is found.
    pPlan->pSelectedWaypoint = nullptr;
    if (pPlan->pSelectedLeg) m_pEditor->UpdateTrackbars();
}

void CPlanMapView::SelectItemAt(float x, float z)
{
    // Works on the shown plan, so it selects routes in run mode as well as in edit mode.
    CBattlePlan* pPlan = m_pEditor->ShownPlan();
    if (!pPlan) return;
    pPlan->pSelectedItem = FindItemIn(pPlan, x, z);
    pPlan->pSelectedWaypoint = nullptr;
    pPlan->pSelectedLeg = nullptr;
}

void CPlanMapView::NewItemAt(float x, float z)
{
    CBattlePlan* pPlan = m_pEditor->EditedPlanOrNew();
    auto* pItem = new CPlanItem();
    // Ids come from the plan's running counter, so two routes made here in the same plan do not
    // share one.
    pItem->nId = pPlan->nNextId++;
    pPlan->AddItem(pItem);
    auto* pWaypoint = new CPlanWaypoint();
    pWaypoint->x = x;
    pWaypoint->z = z;
    pItem->AppendWaypoint(pWaypoint);
    pPlan->pSelectedItem = pItem;
    pPlan->pSelectedWaypoint = pWaypoint;
    pPlan->pSelectedLeg = nullptr;
    // The next click then extends this route instead of starting another. The limit of kMaxItems
    // is kept by OnPlanMouseMove, which does not offer PEM_NEW_ITEM in a full plan.
    m_pEditor->m_nEditMode = PEM_ADD_WAYPOINT;
}

void CPlanMapView::AddWaypointAt(float x, float z)
{
    CBattlePlan* pPlan = m_pEditor->EditedPlanOrNew();
    // With no route selected the last one is extended; only a plan without routes falls through to
    // NewItemAt.
    if (!pPlan->pSelectedItem) pPlan->pSelectedItem = pPlan->pLast;
    CPlanItem* pItem = pPlan->pSelectedItem;
    if (!pItem) {
        NewItemAt(x, z);
        return;
    }
    auto* pWaypoint = new CPlanWaypoint();
    pWaypoint->x = x;
    pWaypoint->z = z;
    pItem->AppendWaypoint(pWaypoint);
    // Called after the append so that the new waypoint is part of the route when the times are
    // distributed.
    pItem->DistributeTimes(nullptr);
}

// ---- drawing -----------------------------------------------------------------------------------

POINT CPlanMapView::PlanPixel(float x, float z) const
{
    // The result may lie outside the window, as on a zoomed map; callers test OnMap where it
    // matters.
    const Vec3 v(x, 0.0f, z);
    int pt[2];
    PosToWindow(&v, pt);
    return {pt[0], pt[1]};
}

// Leaves its pen selected in the device context; DrawContents puts the former one back at the end.
void CPlanMapView::Line(HDC hdc, int nPen, POINT a, POINT b)
{
    SelectObject(hdc, m_ahPens[nPen]);
    MoveToEx(hdc, a.x, a.y, nullptr);
    LineTo(hdc, b.x, b.y);
}

// The top left corner goes to (x, y); cells that are 0 leave the picture beneath untouched.
void CPlanMapView::Badge(HDC hdc, const uint8_t (*abMask)[10], int x, int y, COLORREF colour)
{
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i)
            if (abMask[j][i]) SetPixelV(hdc, x + i, y + j, colour);
}

void CPlanMapView::DrawSideLines(HDC hdc, POINT a, POINT b)
{
    // Beside the line, across it: sideways when it runs more up and down than across.
    const bool bSteep = std::abs(b.y - a.y) > std::abs(b.x - a.x);
    // A leg from (10,10) to (15,50) is steep, 40 against 5, so its side lines run from x 8 to 13
    // and from x 12 to 17.
    const POINT d = bSteep ? POINT{2, 0} : POINT{0, 2};
    Line(hdc, OUTLINE, {a.x - d.x, a.y - d.y}, {b.x - d.x, b.y - d.y});
    Line(hdc, OUTLINE, {a.x + d.x, a.y + d.y}, {b.x + d.x, b.y + d.y});
}

void CPlanMapView::DrawWaypointMark(HDC hdc, const CPlanWaypoint* w, bool bHighlight)
{
    const POINT p = PlanPixel(w->x, w->z);
    if (OnMap(p)) {
        SelectObject(hdc, m_ahPens[MARK]);
        // Polyline does not close a figure by itself, so the first corner is repeated as the fifth
        // point.
        const POINT box[5] = {{p.x - 2, p.y - 2}, {p.x + 2, p.y - 2}, {p.x + 2, p.y + 2}, {p.x - 2, p.y + 2}, {p.x - 2, p.y - 2}};
        Polyline(hdc, box, 5);
        if (bHighlight) {
            SelectObject(hdc, m_ahPens[OUTLINE]);
            const POINT outer[5] = {
                {p.x - 4, p.y - 4}, {p.x + 4, p.y - 4}, {p.x + 4, p.y + 4}, {p.x - 4, p.y + 4}, {p.x - 4, p.y - 4}};
            Polyline(hdc, outer, 5);
        }
    }
    // Outside the OnMap test on purpose: a leg can cross the map although its end waypoint lies
    // off it.
    if (w->pLeg && w->pPrev) {
        const POINT a = PlanPixel(w->pPrev->x, w->pPrev->z);
        Line(hdc, LEG, a, p);
        if (bHighlight) DrawSideLines(hdc, a, p);
    }
}

void CPlanMapView::DrawSelectedWaypoint(HDC hdc, const CPlanWaypoint* w)
{
    const POINT p = PlanPixel(w->x, w->z);
    if (!OnMap(p)) return;
    SelectObject(hdc, m_ahPens[SELECTED_WAYPOINT]);
    const POINT box[5] = {{p.x - 3, p.y - 3}, {p.x + 3, p.y - 3}, {p.x + 3, p.y + 3}, {p.x - 3, p.y + 3}, {p.x - 3, p.y - 3}};
    Polyline(hdc, box, 5);
    // Two bars rise from the waypoint, arrival on the left and departure on the right, one pixel
    // per ten units of time: an arrival of 120 gives 12 pixels. Window y grows downwards, hence
    // the subtraction.
    Line(hdc, ARRIVAL, {p.x - 1, p.y}, {p.x - 1, p.y - int(w->fArrival * 0.1f)});
    Line(hdc, DEPARTURE, {p.x + 1, p.y}, {p.x + 1, p.y - int(w->fDeparture * 0.1f)});
}

void CPlanMapView::DrawSelectedLeg(HDC hdc, const CPlanLeg* pLeg)
{
    const CPlanWaypoint* w = pLeg->pWaypoint;
    // A leg is drawn from the waypoint before its own, so without one there is nothing to draw.
    if (!w || !w->pPrev) return;
    const POINT a = PlanPixel(w->pPrev->x, w->pPrev->z), b = PlanPixel(w->x, w->z);
    Line(hdc, SELECTED_LEG, a, b);
    DrawSideLines(hdc, a, b);
}

void CPlanMapView::DrawItem(HDC hdc, C3DObject* pRoot, CPlanItem* pItem, bool bHighlight)
{
    // The landscape line hangs on the common root, so it is hidden and removed along with it. The
    // same loop draws the route on the map and adds its points to this line.
    auto* pLine = new CWaypointDisplay(bHighlight ? kHighlightedPath : kPath);
    pLine->Show();
    pRoot->Attach(pLine, 0);
    for (const CPlanWaypoint* w = pItem->pFirst; w; w = w->pNext) {
        DrawWaypointMark(hdc, w, bHighlight);
        const Vec3 v(w->x, GroundHeight(w->x, w->z) + kPathHeight, w->z);
        pLine->AddPoint(&v);
    }
    const CPlanWaypoint* pFirst = pItem->pFirst;
    if (!pFirst) return;
    const POINT a = PlanPixel(pFirst->x, pFirst->z);
    if (OnMap(a)) {
        SelectObject(hdc, m_ahPens[MARK]);
        // A triangle around the first waypoint shows where the route starts.
        const POINT tri[4] = {{a.x, a.y - 4}, {a.x + 4, a.y + 4}, {a.x - 4, a.y + 4}, {a.x, a.y - 4}};
        Polyline(hdc, tri, 4);
        if (pItem->pSquad) Badge(hdc, g_abSquadBadge, a.x, a.y - 15, kSquadBadgeColour);
    }
    // The link runs between the two routes' first waypoints, so both routes need one.
    const CPlanItem* pLinked = pItem->pLinked;
    if (!pLinked || !pLinked->pFirst) return;
    const POINT b = PlanPixel(pLinked->pFirst->x, pLinked->pFirst->z);
    Line(hdc, LINK, a, b);
    // The arrowhead: ten pixels back along the link, turned each way; none for two routes that
    // start on one pixel.
    const float dx = float(a.x - b.x), dy = float(a.y - b.y);
    const float fLength = OctagonalLength(dx, dy);
    if (fLength > 0.0f) {
        // Scales the link's direction to about ten pixels. With a at (140,100), b at (100,100) and
        // a length of 40, (ux, uy) is (10, 0); turned by 20 degrees each way, the corners are
        // (109,103) and (109,97), with the tip on b.
        const float ux = dx / (fLength / 10.0f), uy = dy / (fLength / 10.0f);
        const float c = std::cos(kArrowTurn), s = std::sin(kArrowTurn);
        const POINT l = {b.x + LONG(ux * c - uy * s), b.y + LONG(ux * s + uy * c)};
        const POINT r = {b.x + LONG(ux * c + uy * s), b.y + LONG(-ux * s + uy * c)};
        SelectObject(hdc, m_ahPens[LINK]);
        const POINT head[4] = {b, l, r, b};
        Polyline(hdc, head, 4);
    }
    // Minus 5 centres the 10 x 10 mask on the middle of the link.
    Badge(hdc, g_abLinkBadge, (a.x + b.x) / 2 - 5, (a.y + b.y) / 2 - 5, kLinkBadgeColour);
}

void CPlanMapView::DrawPlan(HDC hdc, CBattlePlan* pPlan)
{
    // Removes the previous lines first; overwriting m_pPathDisplay without this would leave them
    // in the landscape.
    ClearPathDisplay();
    auto* pRoot = new CPlanPathRoot(this);
    pRoot->Show();
    // Without a scene the node is still built and held by the view, which frees it at the next
    // ClearPathDisplay.
    if (g_pSceneRoot) g_pSceneRoot->Attach(pRoot, 0);
    m_pPathDisplay = pRoot;
    for (CPlanItem* pItem = pPlan->pFirst; pItem; pItem = pItem->pNext)
        DrawItem(hdc, pRoot, pItem, pItem == pPlan->pSelectedItem);
}

void CPlanMapView::DrawItemIds(const CBattlePlan* pPlan)
{
    CBitmapFont* pFont = GetFont();
    if (!pFont) return;
    for (const CPlanItem* pItem = pPlan->pFirst; pItem; pItem = pItem->pNext) {
        if (!pItem->pFirst) continue;
        const POINT p = PlanPixel(pItem->pFirst->x, pItem->pFirst->z);
        if (!OnMap(p)) continue;
        RECT r = {p.x - 12, p.y - 8, p.x + 6, p.y + 6};
        // Moves the box back inside at the left and top edges while keeping its size. For p.x = 5
        // it spans -7 to 11 and becomes 0 to 18; right has to change before left is reset.
        if (r.left < 0) {
            r.right -= r.left;
            r.left = 0;
        }
        if (r.top < 0) {
            r.bottom -= r.top;
            r.top = 0;
        }
        char sz[16];
        std::snprintf(sz, sizeof(sz), "%d", pItem->nId);
        DrawFontText(pFont, &m_Surface, sz, int(std::strlen(sz)), &r, kIdTextFlags);
    }
}

void CPlanMapView::DrawContents()
{
    if (!m_Surface.m_lpSurface || !m_Image.m_lpSurface) return;
    // Copying the picture wipes the previous drawing, so every mark is drawn anew on top.
    m_Surface.Blt(&m_rcClient, m_Image, nullptr, DDBLT_WAIT);
    const bool bEdit = m_pEditor && m_pEditor->IsEditing();
    CBattlePlan* pPlan = m_pEditor ? m_pEditor->ShownPlan() : nullptr;
    if (!pPlan) {
        // With no plan to show, the lines in the landscape must go too.
        ClearPathDisplay();
        return;
    }
    HDC hdc = GetDC();
    if (!hdc) return;
    // Selecting a pen here is how the former object is obtained. It is restored below, so that no
    // pen of the view is still selected when the destructor deletes it.
    HGDIOBJ old = SelectObject(hdc, m_ahPens[LEG]);
    DrawPlan(hdc, pPlan);
    if (bEdit) {
        if (pPlan->pSelectedWaypoint) DrawSelectedWaypoint(hdc, pPlan->pSelectedWaypoint);
        else if (pPlan->pSelectedLeg) DrawSelectedLeg(hdc, pPlan->pSelectedLeg);
    }
    SelectObject(hdc, old);
    ReleaseDC(hdc);
    // Comes after ReleaseDC because the text goes straight to the surface, which DirectDraw keeps
    // locked while its device context is out.
    if (bEdit) DrawItemIds(pPlan);
}

// ---- the mouse ---------------------------------------------------------------------------------

void CPlanMapView::MouseToPos(int x, int y, float* pX, float* pZ) const
{
    const int pt[2] = {x, y};
    Vec3 v;
    WindowToPos(pt, &v);
    *pX = v.x;
    *pZ = v.z;
}

// Only stores both values; the cursor appears when OnPlanMouseMove reaches SetGameCursor, and the
// mode waits for the button's release.
void CPlanMapView::SetModeAndCursor(int nMode, int nCursor)
{
    m_pEditor->m_nEditMode = nMode;
    m_nCursor = nCursor;
}

// The branches go from the most binding state to the least: a running drag, run mode, linking,
// then what is under the pointer. The last group sets the mode that OnPlanLeftUp acts on.
void CPlanMapView::OnPlanMouseMove(int x, int y)
{
    if (!m_pDragBox) return;
    m_pDragBox->Move(x, y);
    m_ptMouse = {x, y};
    if (!m_bActive) {
        m_nCursor = CURSOR_ARROW;
        SetGameCursor(m_nCursor);
        return;
    }
    float fx, fz;
    MouseToPos(x, y, &fx, &fz);
    CPlanEditor& e = *m_pEditor;
    CBattlePlan* pPlan = e.m_pPlan.get();
    if (m_pDragBox->IsDragging(1)) {
        m_nCursor = CURSOR_NORMAL;
        if (e.m_nEditMode == PEM_MOVE_WAYPOINT && pPlan) {
            // The first move of a drag picks a waypoint if none is selected; later moves keep it
            // even when they pass nearer to another.
            if (!pPlan->pSelectedWaypoint) SelectWaypointAt(fx, fz);
            if (CPlanWaypoint* w = pPlan->pSelectedWaypoint) {
                w->x = fx;
                w->z = fz;
                if (pPlan->pSelectedItem) pPlan->pSelectedItem->DistributeTimes(nullptr);
            }
            e.Redraw();
            m_nCursor = CURSOR_MOVE_WAYPOINT;
        }
    } else if (m_pDragBox->IsDragging(2)) {
        // This drag belongs to the base map, so it returns without setting a cursor here.
        CIconMap::OnMouseMove(x, y);
        return;
    } else if (!e.IsEditing()) {
        // The give cursor needs both a route under the pointer and at least one selected unit.
        m_nCursor = FindItemIn(e.ShownPlan(), fx, fz) && g_OwnSelection.GetCount() > 0 ? CURSOR_GIVE : CURSOR_ARROW;
    } else if (e.m_nEditMode == PEM_LINK) {
        // Tested before the picks below, which would overwrite PEM_LINK as soon as the mouse
        // moved.
        m_nCursor = CURSOR_GIVE;
    } else if (FindWaypoint(fx, fz)) {
        // A waypoint in reach wins over a leg even when the leg is nearer: 25 away from the
        // waypoint and 2 from the leg still means moving the waypoint. Both searches cover only
        // the selected route; other routes come after them.
        SetModeAndCursor(PEM_MOVE_WAYPOINT, CURSOR_MOVE_WAYPOINT);
    } else if (FindLeg(fx, fz)) {
        SetModeAndCursor(PEM_PICK_LEG, CURSOR_PICK);
    } else if (pPlan && FindItem(fx, fz)) {
        SetModeAndCursor(PEM_PICK_ITEM, CURSOR_PICK);
    } else if (pPlan && pPlan->pSelectedItem) {
        SetModeAndCursor(PEM_ADD_WAYPOINT, CURSOR_ADD_WAYPOINT);
    } else {
        SetModeAndCursor(PEM_NEW_ITEM, CURSOR_NEW_ITEM);
        if (pPlan) {
            pPlan->pSelectedItem = nullptr;
            pPlan->pSelectedWaypoint = nullptr;
            pPlan->pSelectedLeg = nullptr;
            // A plan holds at most six routes: over empty ground the player may only pick one.
            if (pPlan->nItems >= kMaxItems) SetModeAndCursor(PEM_PICK_ITEM, CURSOR_PICK);
        }
    }
    SetGameCursor(m_nCursor);
}

void CPlanMapView::OnPlanLeftUp(int x, int y)
{
    if (!m_pDragBox) return;
    float fx, fz;
    MouseToPos(x, y, &fx, &fz);
    CPlanEditor& e = *m_pEditor;
    if (m_pDragBox->IsDragging(1)) {
        if (e.m_nEditMode == PEM_MOVE_WAYPOINT) {
            // Ends the move. SelectLegAt also clears the selected waypoint, so the next drag picks
            // its own.
            SelectLegAt(fx, fz);
            e.UpdateControls();
        }
    } else if (m_bActive && e.IsEditing()) {
        auto selectWaypoint = [&]() {
            if (!e.m_pPlan) return;
            SelectWaypointAt(fx, fz);
            if (e.m_pPlan->pSelectedWaypoint) {
                e.UpdateTrackbars();
                e.UpdateControls();
            }
        };
        switch (e.m_nEditMode) {
        case PEM_NEW_ITEM:
            NewItemAt(fx, fz);
            e.UpdateControls();
            if (e.m_pPlan) {
                // A route of one waypoint has no leg, so this leaves the route selected with
                // neither waypoint nor leg.
                SelectLegAt(fx, fz);
                e.UpdateControls();
            }
            break;
        case PEM_PICK_ITEM:
            SelectItemAt(fx, fz);
            // Must follow SelectItemAt, since FindLeg searches the route just selected.
            SelectLegAt(fx, fz);
            e.UpdateControls();
            break;
        case PEM_PICK_LEG:
            SelectLegAt(fx, fz);
            e.UpdateControls();
            break;
        case PEM_ADD_WAYPOINT:
            AddWaypointAt(fx, fz);
            SelectLegAt(fx, fz);
            e.UpdateControls();
            // Comes last so that the waypoint ends up selected: SelectWaypointAt drops the leg
            // chosen two steps earlier.
            selectWaypoint();
            break;
        case PEM_MOVE_WAYPOINT: selectWaypoint(); break;
        case PEM_LINK:
            if (CBattlePlan* pPlan = e.m_pPlan.get(); pPlan && pPlan->pSelectedItem) {
                CPlanItem* pFound = FindItem(fx, fz);
                // A route never follows itself.
                if (pFound != pPlan->pSelectedItem) {
                    // Clicking where there is no route removes the link and stores -1 as its id.
                    // Clicking the selected route itself leaves an existing link as it was.
                    pPlan->pSelectedItem->pLinked = pFound;
                    pPlan->pSelectedItem->nLinkedId = pFound ? pFound->nId : -1;
                }
            }
            e.UpdateControls();
            // Linking lasts for one click, whatever it hit.
            e.m_nEditMode = PEM_NONE;
            break;
        default: break;
        }
    } else if (m_bActive && !e.IsEditing()) {
        SelectItemAt(fx, fz);
        if (g_OwnSelection.GetCount() > 0) {
            // The route is selected first, as the commands go to the editor without naming one.
            // The squad is removed before the selected units are added, so they replace it rather
            // than join it.
            e.WndProc(WM_COMMAND, WPARAM(IDC_PED_REMOVESQUAD), 0);
            e.WndProc(WM_COMMAND, WPARAM(IDC_PED_ADDUNITS), 0);
        }
    }
    if (g_pCaptureWnd == this) g_pCaptureWnd = nullptr;
    // Ends the drag only now, because the branches above still ask IsDragging.
    m_pDragBox->End(x, y, CURSOR_NORMAL);
    Invalidate(nullptr, false);
}

void CPlanMapView::OnPlanRightUp(int x, int y)
{
    if (!m_pDragBox) return;
    CPlanEditor& e = *m_pEditor;
    // A right click without a drag first clears the selection; only when no route is selected does
    // the base map get the click.
    if (!m_pDragBox->IsDragging(2) && m_bActive) {
        CBattlePlan* pPlan = e.ShownPlan();
        if (pPlan && pPlan->pSelectedItem) {
            pPlan->pSelectedItem = nullptr;
            pPlan->pSelectedWaypoint = nullptr;
            pPlan->pSelectedLeg = nullptr;
            e.UpdateControls();
            e.Redraw();
        } else {
            CIconMap::OnRButtonUp(x, y);
        }
    }
    // Any right release also cancels linking, even one that ends a drag.
    if (e.m_nEditMode == PEM_LINK) e.m_nEditMode = PEM_NONE;
    if (g_pCaptureWnd == this) g_pCaptureWnd = nullptr;
    m_pDragBox->End(x, y, CURSOR_NORMAL);
}

LRESULT CPlanMapView::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Other messages go to the base map unchanged; these three reach it only where a handler
    // passes them on.
    if (msg != WM_MOUSEMOVE && msg != WM_LBUTTONUP && msg != WM_RBUTTONUP) return CIconMap::WndProc(msg, wParam, lParam);
    const RECT r = GetScreenRect();
    // The mouse position arrives in screen coordinates. The cast to int16_t keeps the sign left or
    // above the origin: 0xFFF6 becomes -10 instead of 65526.
    const int x = int(int16_t(LOWORD(lParam))) - r.left, y = int(int16_t(HIWORD(lParam))) - r.top;
    switch (msg) {
    case WM_MOUSEMOVE: OnPlanMouseMove(x, y); break;
    case WM_LBUTTONUP: OnPlanLeftUp(x, y); break;
    default: OnPlanRightUp(x, y); break;
    }
    return 1;
}
