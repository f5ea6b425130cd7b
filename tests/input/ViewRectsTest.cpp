// The main and the second view's rectangles: placing, clamping, showing and hit-testing the
// second view.
#include "input/ViewRects.h"
#include "interface/InterfaceSeams.h"

#include "Render.h"
#include "Viewport.h"

#include <gtest/gtest.h>

namespace {

// A top-down map whose flags the test sets.
class TestMap : public TopDownMapStandIn {
public:
    bool InSecondView() override { return bInSecondView; }
    bool SecondViewVisible() override { return bVisible; }
    // Writes the flag that SecondViewVisible reads, so a test can see whether a call of
    // ShowSecondView reached the map.
    void SetSecondViewVisible(bool b) override { bVisible = b; }

    bool bInSecondView = true;
    bool bVisible = true;
};

class ViewRectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The edge flags survive from one placement to the next. They are cleared first so that a
        // test does not start with its second view held to an edge by an earlier one.
        Reset();
        SetTopDownMapStandIn(&m_Map);
        const RECT main = {0, 0, 640, 480};
        SetMainViewRect(&main);
    }
    void TearDown() override
    {
        SetTopDownMapStandIn(nullptr);
        Reset();
    }
    static void Reset()
    {
        for (bool& b : g_abSecondViewEdge) b = false;
        g_bSecondViewShown = true;
        g_bViewsSwapped = 0;
        for (CViewport& vp : viewport) {
            vp.m_rcScreen = {0, 0, 0, 0};
            vp.m_bActive = 0;
        }
    }
    static RECT Second()
    {
        RECT r;
        GetSecondViewRect(&r);
        return r;
    }
    static RECT At(LONG x, LONG y, LONG w, LONG h) { return {x, y, x + w, y + h}; }

    TestMap m_Map;
};

// RECT has no comparison of its own. The tests use this one inside EXPECT_TRUE, since gtest's own
// templates would not find an operator in an unnamed namespace.
bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

TEST_F(ViewRectsTest, TheSecondViewIsClampedAndKeepsToTheEdgesItTouched)
{
    struct Case {
        const char* what;
        bool bInSecondView;
        RECT asked, placed;
    };
    // The order matters, because the edge flags carry over. The second case asks for a right side
    // of 700, is moved to 639 - 200 = 439 and is held there, so the third case asks for 100 and
    // still gets 439.
    const Case cases[] = {
        {"inside: unchanged", true, At(100, 100, 200, 150), At(100, 100, 200, 150)},
        {"past the right edge: 639 - 200", true, At(500, 100, 200, 150), At(439, 100, 200, 150)},
        {"back at 100: still at the right edge", true, At(100, 100, 200, 150), At(439, 100, 200, 150)},
        {"the map not in the second view: anything, even off the screen", false, At(-50, 900, 20, 20),
         At(-50, 900, 20, 20)},
        {"larger than the main view: cut to 639 x 479 at the left and the top", true, At(10, 10, 900, 700),
         At(0, 0, 639, 479)},
    };
    for (const Case& c : cases) {
        m_Map.bInSecondView = c.bInSecondView;
        SetSecondViewRect(&c.asked);
        const RECT r = Second();
        EXPECT_TRUE(r == c.placed) << c.what << ": " << r.left << "," << r.top << " " << r.right << "," << r.bottom;
    }
    // Left, right, top, bottom: only the edges pushed against.
    EXPECT_FALSE(g_abSecondViewEdge[0]);
    // The right edge was pushed in the second case and the bottom in the last, where 479 rows from
    // y = 10 would end at 489. The fourth case's left of -50 set no flag, and reaching 0 by being
    // pushed from the other side does not count as touching the left or the top.
    EXPECT_TRUE(g_abSecondViewEdge[1]);
    EXPECT_FALSE(g_abSecondViewEdge[2]);
    EXPECT_TRUE(g_abSecondViewEdge[3]);
}

TEST_F(ViewRectsTest, WithoutAMapTheSecondViewIsClampedToo)
{
    SetTopDownMapStandIn(nullptr);
    const RECT asked = At(500, 10, 200, 150);
    SetSecondViewRect(&asked);
    EXPECT_TRUE(Second() == At(439, 10, 200, 150));
    // And there is nothing to show or point at.
    ShowSecondView(false);
    // Without a map the call to hide is ignored and the view stays shown. The point tested next
    // lies inside the placed rectangle, yet is not over a map.
    EXPECT_TRUE(IsSecondViewShown());
    EXPECT_FALSE(IsPointInSecondView(500, 50));
}

TEST_F(ViewRectsTest, ASmallerMainViewPushesTheSecondViewIn)
{
    const RECT second = At(400, 300, 200, 150);
    SetSecondViewRect(&second);
    const RECT main = {0, 0, 500, 400};
    SetMainViewRect(&main);
    // The limits are one less than the main view's size: 499 - 200 = 299 and 399 - 150 = 249.
    EXPECT_TRUE(Second() == At(299, 249, 200, 150));
}

TEST_F(ViewRectsTest, ThePointerIsOverTheMapInEitherSwapState)
{
    const RECT second = At(400, 300, 200, 150);
    SetSecondViewRect(&second);
    viewport[2].m_bActive = 1;
    struct Case {
        const char* what;
        bool bSwapped, bActive, bVisible;
        int x, y;
        bool bOver;
    };
    // The inset covers x from 400 up to but not including 600, so x = 600 is already outside.
    const Case cases[] = {
        {"inside the inset", false, true, true, 450, 350, true},
        {"its right edge is outside", false, true, true, 600, 350, false},
        {"outside the inset", false, true, true, 100, 100, false},
        {"map hidden", false, true, false, 450, 350, false},
        {"second viewport inactive", false, false, true, 450, 350, false},
        // Swapped, the map fills the main view and the inset shows the 3D scene.
        {"swapped, outside the inset", true, true, true, 100, 100, true},
        {"swapped, inside the inset", true, true, true, 450, 350, false},
    };
    for (const Case& c : cases) {
        // Set before the rectangle is placed, because GetSecondViewIndex chooses the viewport by
        // this flag.
        g_bViewsSwapped = c.bSwapped ? 1 : 0;
        // The inset is viewport 2 normally and viewport 0 while swapped.
        viewport[GetSecondViewIndex()].m_rcScreen = second;
        // Viewport 2 belongs to the map in both swap states, so its active flag is set by fixed
        // index and not through GetSecondViewIndex.
        viewport[2].m_bActive = c.bActive ? 1 : 0;
        m_Map.bVisible = c.bVisible;
        EXPECT_EQ(IsPointInSecondView(c.x, c.y), c.bOver) << c.what;
    }
}

TEST_F(ViewRectsTest, HidingWhileSwappedLeavesTheMapsVisibility)
{
    ShowSecondView(false);
    EXPECT_FALSE(IsSecondViewShown());
    EXPECT_EQ(viewport[2].m_bActive, 0u);
    EXPECT_FALSE(m_Map.bVisible);
    ShowSecondView(true);
    EXPECT_TRUE(m_Map.bVisible);
    g_bViewsSwapped = 1;
    // While swapped the inset is viewport 0, so hiding it switches that one off. The map now fills
    // the main view and has to stay visible.
    ShowSecondView(false);
    EXPECT_FALSE(IsSecondViewShown());
    EXPECT_EQ(viewport[0].m_bActive, 0u);
    EXPECT_TRUE(m_Map.bVisible);
}
