// The plan map view: the minimap inside the battle-plan editor on which the plan is drawn with
// pens over the landscape's picture and edited with the mouse. A click in empty ground starts
// a route, further clicks add waypoints, a waypoint is dragged to a new place, legs and routes
// are picked and one route is linked to another; outside edit mode a click on a route gives
// the player's selected units to its squad. Every route is also shown as a line in the 3D
// landscape.
#pragma once

#include "interface/map/IconMap.h"

#include <cstdint>

class C3DObject;
class CBattlePlan;
class CPlanEditor;
struct CPlanItem;
struct CPlanLeg;
struct CPlanWaypoint;

// The nearest point of the segment from P to Q to a point R: code 0 P itself (before it), 1 a
// point between, 2 Q (past it), 3 Q of a segment shorter than 1.
struct SegmentNearest {
    float x, z;
    int nCode;
};
SegmentNearest NearestPointOfSegment(float px, float pz, float qx, float qz, float rx, float rz);

// The 10 x 10 masks drawn beside a route's first waypoint (it has a squad) and on its link.
extern const uint8_t g_abSquadBadge[10][10];
extern const uint8_t g_abLinkBadge[10][10];

class CPlanMapView : public CIconMap {
public:
    static constexpr float kPickRadius = 30.0f;
    static constexpr int kMaxZoom = 5;
    static constexpr int kMaxItems = 6;
    enum Pen : int { LEG, MARK, SELECTED_LEG, SELECTED_WAYPOINT, ARRIVAL, DEPARTURE, OUTLINE, LINK, kPenCount };

    // Over the picture of the minimap's thumbnail (the landscape's own when there is none).
    CPlanMapView(int left, int top, int right, int bottom, int nId, uint32_t dwStyle, CPlanEditor* pEditor,
                 CSurface* pThumbnail);
    ~CPlanMapView() override;
    bool IsKindOf(const char*) const override { return false; }
    void DrawContents() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void ZoomIn();
    void ZoomOut();
    void ClearPathDisplay();

    // The nearest waypoint or leg of the edited plan's selected route, the nearest route of the
    // plan, each closer than the pick radius (null without).
    CPlanWaypoint* FindWaypoint(float x, float z) const;
    CPlanLeg* FindLeg(float x, float z) const;
    CPlanItem* FindItem(float x, float z) const;
    static CPlanItem* FindItemIn(const CBattlePlan* pPlan, float x, float z);

    void SelectWaypointAt(float x, float z);
    void SelectLegAt(float x, float z);
    void SelectItemAt(float x, float z);
    void NewItemAt(float x, float z);
    void AddWaypointAt(float x, float z);

    // The mouse at the window point (x, y).
    void OnPlanMouseMove(int x, int y);
    void OnPlanLeftUp(int x, int y);
    void OnPlanRightUp(int x, int y);

    // The window pixel of a landscape point, and whether a pixel lies on the map.
    POINT PlanPixel(float x, float z) const;
    bool OnMap(POINT p) const { return p.x >= 0 && p.x < m_nWidth && p.y >= 0 && p.y < m_nHeight; }

    CPlanEditor* m_pEditor;
    C3DObject* m_pPathDisplay = nullptr;
    HPEN m_ahPens[kPenCount] = {};
    int m_nCursor = 0;

private:
    void MouseToPos(int x, int y, float* pX, float* pZ) const;
    void DrawPlan(HDC hdc, CBattlePlan* pPlan);
    void DrawItem(HDC hdc, C3DObject* pRoot, CPlanItem* pItem, bool bHighlight);
    void DrawWaypointMark(HDC hdc, const CPlanWaypoint* pWaypoint, bool bHighlight);
    void DrawSelectedWaypoint(HDC hdc, const CPlanWaypoint* pWaypoint);
    void DrawSelectedLeg(HDC hdc, const CPlanLeg* pLeg);
    void DrawSideLines(HDC hdc, POINT a, POINT b);
    void DrawItemIds(const CBattlePlan* pPlan);
    void Line(HDC hdc, int nPen, POINT a, POINT b);
    void Badge(HDC hdc, const uint8_t (*abMask)[10], int x, int y, COLORREF colour);
    void SetModeAndCursor(int nMode, int nCursor);
};
