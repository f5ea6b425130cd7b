// The display of the selected unit's path: which steps get markers, the order of the line's
// points, the head that follows the unit, and when nothing is shown.

#include "GridFixture.h"

#include "landscape/LandscapeScene.h"
#include "movement/Navigator.h"
#include "movement/Path.h"
#include "movement/PathDisplay.h"
#include "movement/PathPlanner.h"
#include "objects/Moveable.h"

#include <memory>
#include <vector>

namespace {

// Puts a scene root of its own in place of the global one, so that a test can see the display
// being attached and taken away again, without any level or drawing.
class PathDisplayTest : public ::testing::Test {
protected:
    PathDisplayTest() : m_World(600.0f, 20)
    {
        // Ground rising towards +x: each line point sits 10 above the ground under it.
        m_World.SetGround([](float x, float) { return x / 10.0f; });
        m_World.Build();
        m_pSavedRoot = g_pSceneRoot;
        g_pSceneRoot = &m_Root;
        m_Unit.Type = 0x201;
        m_Unit.m_oi = 42;
        // The height of 7 differs on purpose from the ground's 10 at x = 100: it shows whether the
        // head of the line takes the unit's height or the ground's.
        m_Unit.SetPosition(100.0f, 7.0f, 100.0f);
        m_Unit.m_Navigator.Init(&m_Unit);
    }
    ~PathDisplayTest() override
    {
        // The body of the destructor runs before the members go, so the display leaves m_Root
        // while the root is still there, also after a failed ASSERT.
        RemovePathDisplay();
        g_pSceneRoot = m_pSavedRoot;
    }

    static PathStep Step(float x, float z, int32_t nType, int32_t why)
    {
        PathStep s;
        s.vPos = Vec3(x, 0.0f, z);
        s.Type = nType;
        s.why = why;
        return s;
    }
    CPath& Path() { return m_Unit.m_Navigator.m_path; }

    // Every child of the display that is not the line counts as a marker. A display must be shown,
    // as the pointer is not checked.
    int CountMarkers() const
    {
        int n = 0;
        for (C3DObject* p = g_pPathDisplay->pFirstChild; p; p = p->pNext)
            if (!dynamic_cast<CWaypointDisplay*>(p)) ++n;
        return n;
    }
    // Gives null if the display has no line; LinePoints does not check for that, so a test asserts
    // the line first.
    CWaypointDisplay* Line() const
    {
        for (C3DObject* p = g_pPathDisplay->pFirstChild; p; p = p->pNext)
            if (auto* pLine = dynamic_cast<CWaypointDisplay*>(p)) return pLine;
        return nullptr;
    }
    // Point i is the end of segment i, so the line's very first point also has a segment of its
    // own.
    std::vector<Vec3> LinePoints() const
    {
        std::vector<Vec3> v;
        for (const WaypointSegment& s : Line()->GetSegments()) v.push_back(s.vEnd);
        return v;
    }

    GridWorld m_World;
    C3DGroup m_Root;
    C3DGroup* m_pSavedRoot = nullptr;
    CMoveable m_Unit{nullptr, nullptr};
};

TEST_F(PathDisplayTest, MarkersForOrderPointsAndALineThroughEveryStep)
{
    // A direct move's start, a planner point, a via point of the order, the far point.
    for (const PathStep& s : {Step(50, 50, STEP_PASSED, 1), Step(200, 120, STEP_VIA, 2),
                              Step(300, 200, STEP_VIA, 1), Step(400, 300, STEP_PENDING, 1)})
        Path().Append(s);
    // The current step sets where the unit's point enters the line: before step 1, hence at index
    // 1 of the points.
    Path().nCurrentStep = 1;
    Path().ShowPathDisplay(2, &m_Unit);

    ASSERT_NE(g_pPathDisplay, nullptr);
    EXPECT_EQ(g_pPathDisplay->pParent, &m_Root);
    EXPECT_EQ(g_oiPathDisplayUnit, 42);
    EXPECT_EQ(CountMarkers(), 3);   // not the planner point
    ASSERT_NE(Line(), nullptr);
    const std::vector<Vec3> points = LinePoints();
    // Steps stand at ground plus 10, so x = 200 gives 20 + 10 = 30. The second point is the unit:
    // its own height 7 + 10 = 17, where the ground would give 20.
    const std::vector<Vec3> expected = {Vec3(50, 15, 50), Vec3(100, 17, 100), Vec3(200, 30, 120), Vec3(300, 40, 200),
                                        Vec3(400, 50, 300)};
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(points[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(points[i].y, expected[i].y);
        EXPECT_FLOAT_EQ(points[i].z, expected[i].z);
    }

    // The head follows the unit.
    m_Unit.SetPosition(120.0f, 3.0f, 110.0f);
    // Only the head's point is looked at again: its height is now 3 + 10 = 13, while the ground at
    // x = 120 would give 22.
    UpdatePathDisplayHead(&m_Unit);
    EXPECT_EQ(LinePoints()[1].x, 120.0f);
    EXPECT_EQ(LinePoints()[1].y, 13.0f);

    RemovePathDisplay();
    EXPECT_EQ(g_pPathDisplay, nullptr);
    EXPECT_EQ(g_PathDisplayHead, nullptr);
    EXPECT_EQ(g_oiPathDisplayUnit, 0xFFFF);
    EXPECT_EQ(m_Root.pFirstChild, nullptr);
    UpdatePathDisplayHead(&m_Unit);   // nothing shown: nothing to move
}

// A display needs both an order point already passed and an active planner; each case lacks one of
// these.
TEST_F(PathDisplayTest, NothingShownWithoutADirectOrderOrAnActivePlanner)
{
    struct Case {
        const char* pszName;
        std::vector<PathStep> steps;
        uint32_t dwPlannerFlags;
    };
    // In turn: no step has why 1; the only step with why 1 is still pending; the steps would do,
    // but the planner's flags are 0.
    const Case cases[] = {
        {"ordinary move with planner points", {Step(200, 120, STEP_VIA, 2), Step(400, 300, STEP_PENDING, 2)}, 1},
        {"direct order not yet passed", {Step(400, 300, STEP_PENDING, 1)}, 1},
        {"planner inactive", {Step(50, 50, STEP_PASSED, 1), Step(400, 300, STEP_PENDING, 1)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Path().Clear();
        for (const PathStep& s : c.steps) Path().Append(s);
        m_Unit.m_Navigator.m_pPlanner->m_dwFlags = c.dwPlannerFlags;
        // A display shown before goes in any case.
        g_pPathDisplay = new CPathDisplayGroup;
        // Any number but 0xFFFF serves here, so that the check below proves the id was reset and
        // not merely left alone.
        g_oiPathDisplayUnit = 7;
        Path().ShowPathDisplay(2, &m_Unit);
        EXPECT_EQ(g_pPathDisplay, nullptr);
        EXPECT_EQ(g_oiPathDisplayUnit, 0xFFFF);
    }
}

} // namespace
