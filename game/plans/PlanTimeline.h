// The plan timeline: a strip from 0 % to 100 % of the plan, one row per item, with the legs as
// bars, the waypoints as boxes from their arrival to their departure and, while the plan runs,
// how far each squad has come. In edit mode a waypoint is dragged along its row in time.
#pragma once

#include "gui/DDWindow.h"

class CBattlePlan;
struct CPlanItem;
struct CPlanWaypoint;

// What the timeline asks of the window it lies in.
class CPlanTimelineOwner {
public:
    virtual ~CPlanTimelineOwner() = default;
    virtual bool IsEditing() const = 0;
    // The plan edited (edit mode) or run (otherwise); null without one.
    virtual CBattlePlan* ShownPlan() const = 0;
    // A waypoint moved in time: the owner shows its new moments.
    virtual void OnWaypointMoved() = 0;
};

class CPlanTimeline : public CDDWindow {
public:
    static constexpr int kLeft = 16;
    static constexpr int kRowTop = 12;
    static constexpr int kRowHeight = 10;

    CPlanTimeline(int left, int top, int right, int bottom, int nId, CPlanTimelineOwner* pOwner);
    bool IsKindOf(const char*) const override { return false; }
    void DrawContents() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // The pixel column of a percent, and the percent of a column (window coordinates).
    int PercentToX(float p) const;
    float XToPercent(int x) const;
    // The mouse at (x, y) relative to the window: the hit test or the drag.
    void OnMouse(int x, int y);

    CPlanTimelineOwner* m_pOwner;
    CPlanWaypoint* m_pHot = nullptr;
    CPlanItem* m_pHotItem = nullptr;
    float m_fGrab = 0.0f;

private:
    int Width() const { return int(m_rcWindow.right - m_rcWindow.left); }
    int Height() const { return int(m_rcWindow.bottom - m_rcWindow.top); }
    void Fill(int left, int top, int right, int bottom, COLORREF colour);
};
