// The plan timeline: which waypoint the mouse finds on which row, and the drag of a waypoint
// in time, in edit mode only.
#define KV_INTERFACE_TEST_DIR KV_PLANS_TEST_DIR
#include "InterfaceTestWorld.h"

#include "plans/BattlePlan.h"
#include "plans/PlanTimeline.h"

namespace {

// Drives a real plan timeline with mouse messages and checks what it finds under the mouse and
// what a drag does to the plan. The fixture builds one plan item with three waypoints and hands
// the timeline an Owner, which answers from plain fields. A test can thus switch editing off after
// the timeline exists and count the reported moves.
class Owner : public CPlanTimelineOwner {
public:
    bool IsEditing() const override { return bEditing; }
    CBattlePlan* ShownPlan() const override { return pPlan; }
    void OnWaypointMoved() override { ++nMoved; }
    bool bEditing = true;
    CBattlePlan* pPlan = nullptr;
    int nMoved = 0;
};

class PlanTimelineTest : public uitest::InterfaceScreen {
protected:
    void SetUp() override
    {
        InterfaceScreen::SetUp();
        // One item: waypoints at 0, 50 and 100 %, each arriving and leaving at once.
        auto* pItem = new CPlanItem;
        for (int i = 0; i < 3; ++i) {
            auto* w = new CPlanWaypoint;
            w->x = 100.0f * float(i);
            pItem->AppendWaypoint(w);
            // Set after the append, so these times stand whatever AppendWaypoint writes: 0, 50 and
            // 100, with arrival equal to departure.
            w->fArrival = w->fDeparture = 50.0f * float(i);
        }
        m_Plan.AddItem(pItem);
        m_Owner.pPlan = &m_Plan;
        m_pTimeline = new CPlanTimeline(0, 0, 256, 72, 11050, &m_Owner);
    }
    void TearDown() override
    {
        // Cleared before the delete, so the global capture pointer cannot outlive the timeline.
        g_pCaptureWnd = nullptr;
        delete m_pTimeline;
        m_Plan.Clear();
        InterfaceScreen::TearDown();
    }
    // Packs x into the low 16 bits and y into the high 16. A negative x would overwrite y, so
    // coordinates must be 0 to 65535.
    void Mouse(UINT msg, int x, int y) { m_pTimeline->WndProc(msg, 0, LPARAM(uint32_t(x) | (uint32_t(y) << 16))); }
    CPlanWaypoint* Middle() { return m_Plan.pFirst->pFirst->pNext; }

    CBattlePlan m_Plan;
    Owner m_Owner;
    CPlanTimeline* m_pTimeline = nullptr;
};

TEST_F(PlanTimelineTest, TheMouseFindsAWaypointWithinTwoPixelsOnItsOwnRowOnly)
{
    const int x50 = m_pTimeline->PercentToX(50.0f);
    ASSERT_EQ(x50, 16 + 120);
    struct Row {
        int x, y;
        bool bHit;
    };
    // With x50 at 136, columns 134 to 138 bound the hits and 132 and 140 miss; 3 pixels off is
    // left untested. Downwards, 13 hits, while 12 and 27 miss.
    const Row kRows[] = {
        {x50, 17, true},       {x50 - 2, 17, true}, {x50 + 2, 17, true}, {x50 + 4, 17, false},
        {x50 - 4, 17, false},  {x50, 12, false},    {x50, 13, true},     {x50, 27, false},
    };
    for (const Row& r : kRows) {
        // Without this reset, a hit from the row before could pass for one of this row.
        m_pTimeline->m_pHot = nullptr;
        Mouse(WM_MOUSEMOVE, r.x, r.y);
        EXPECT_EQ(m_pTimeline->m_pHot == Middle(), r.bHit) << r.x << ", " << r.y;
    }
}

TEST_F(PlanTimelineTest, DraggingAWaypointMovesItInTimeAndSelectsIt)
{
    // No move comes first, so the press itself has to find the waypoint.
    Mouse(WM_LBUTTONDOWN, m_pTimeline->PercentToX(50.0f), 17);
    Mouse(WM_MOUSEMOVE, m_pTimeline->PercentToX(60.0f), 17);
    Mouse(WM_LBUTTONUP, m_pTimeline->PercentToX(60.0f), 17);
    EXPECT_FLOAT_EQ(Middle()->fArrival, 60.0f);
    EXPECT_FLOAT_EQ(Middle()->fDeparture, 60.0f);
    EXPECT_EQ(m_Plan.pSelectedWaypoint, Middle());
    EXPECT_EQ(m_Plan.pSelectedItem, m_Plan.pFirst);
    EXPECT_GT(m_Owner.nMoved, 0);
    EXPECT_EQ(m_pTimeline->m_pHot, nullptr);
    // The last waypoint dragged earlier keeps arriving and leaving at once.
    CPlanWaypoint* pLast = m_Plan.pFirst->pLast;
    Mouse(WM_LBUTTONDOWN, m_pTimeline->PercentToX(100.0f), 17);
    Mouse(WM_MOUSEMOVE, m_pTimeline->PercentToX(90.0f), 17);
    // Released far from the last move, at x 0; the checks below fix no exact time, just one under
    // 100.
    Mouse(WM_LBUTTONUP, 0, 17);
    EXPECT_FLOAT_EQ(pLast->fArrival, pLast->fDeparture);
    EXPECT_LT(pLast->fArrival, 100.0f);
}

TEST_F(PlanTimelineTest, OutsideEditModeNothingIsFoundOrDragged)
{
    m_Owner.bEditing = false;
    Mouse(WM_LBUTTONDOWN, m_pTimeline->PercentToX(50.0f), 17);
    Mouse(WM_MOUSEMOVE, m_pTimeline->PercentToX(60.0f), 17);
    Mouse(WM_LBUTTONUP, m_pTimeline->PercentToX(60.0f), 17);
    EXPECT_FLOAT_EQ(Middle()->fArrival, 50.0f);
    EXPECT_EQ(m_Owner.nMoved, 0);
}

} // namespace
