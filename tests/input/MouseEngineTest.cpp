// The mouse engine's input side: records read from the device turn into the pointer's
// position and the main window's mouse messages.
#include "MouseTestSupport.h"

using namespace mousetest;

namespace {

// Most tests follow one pattern: Start acquires the engine at a known point, Move and Button hand
// records to the device, Settle or Pass lets the engine's thread take them, and then the queued
// messages or m_nX and m_nY are compared. A check made before Settle could run ahead of the
// thread.
class MouseEngineTest : public MouseTest {};

// Each press is compared with the press before it, even when that one was already a double click,
// so three quick presses give down, double, double.
TEST_F(MouseEngineTest, TwoQuickPressesGiveADoubleClickAndAThirdGivesAnother)
{
    Start(100, 50);
    for (int i = 0; i < 3; ++i) {
        Button(0, true);
        Settle();
        Button(0, false);
        Settle();
        Pass(50);
    }
    const std::vector<Posted> expected = {{WM_LBUTTONDOWN, 100, 50},   {WM_LBUTTONUP, 100, 50},
                                          {WM_LBUTTONDBLCLK, 100, 50}, {WM_LBUTTONUP, 100, 50},
                                          {WM_LBUTTONDBLCLK, 100, 50}, {WM_LBUTTONUP, 100, 50}};
    EXPECT_EQ(TakeMouseMessages(), expected);
}

TEST_F(MouseEngineTest, APressAfterTheDoubleClickTimeIsAPlainPress)
{
    Start(10, 10);
    Button(0, true);
    Settle();
    Button(0, false);
    Settle();
    // Pass moves in steps of 10 ms, so at least the full double-click time lies between the
    // presses; an interval that long no longer counts as a double click.
    Pass(GetDoubleClickTime());
    Button(0, true);
    Settle();
    const std::vector<Posted> expected = {
        {WM_LBUTTONDOWN, 10, 10}, {WM_LBUTTONUP, 10, 10}, {WM_LBUTTONDOWN, 10, 10}};
    EXPECT_EQ(TakeMouseMessages(), expected);
}

TEST_F(MouseEngineTest, APressAndAReleaseInOneBufferStayTwoMessagesInOrder)
{
    Start(30, 40);
    Button(1, true);
    Button(1, false);
    Button(0, true);
    Button(0, false);
    // This one Settle comes after all four records, so the thread finds them together in the
    // buffer.
    Settle();
    // One button change a pass: the rest come with the next passes of the thread.
    Pass(400);
    const std::vector<Posted> expected = {
        {WM_RBUTTONDOWN, 30, 40}, {WM_RBUTTONUP, 30, 40}, {WM_LBUTTONDOWN, 30, 40}, {WM_LBUTTONUP, 30, 40}};
    EXPECT_EQ(TakeMouseMessages(), expected);
}

TEST_F(MouseEngineTest, AtMostOnePointerMoveIsPending)
{
    Start(100, 100);
    for (int i = 1; i <= 3; ++i) {
        Move(5, 1);
        Settle();
    }
    Button(1, true);
    Settle();
    Move(0, 4);
    // Three moves of (5, 1) lead from (100, 100) to (115, 103). Their pending move message is gone
    // once the later move is posted, yet the press still carries 115, 103, so no position is lost.
    Settle();
    // The button press stays before the move that came after it.
    const std::vector<Posted> expected = {{WM_RBUTTONDOWN, 115, 103}, {WM_MOUSEMOVE, 115, 107}};
    EXPECT_EQ(TakeMouseMessages(), expected);
}

TEST_F(MouseEngineTest, AccelerationDoublesAndQuadruplesAboveTheThresholds)
{
    PlatformSetMouseParameters(6, 10, 2);
    struct Case {
        int raw;
        int moved;
    };
    // A threshold must be exceeded, by magnitude and not by sign: 6 stays 6, 8 and 10 double to 16
    // and 20, while 11 and -12 quadruple to 44 and -48.
    const Case cases[] = {{12, 48}, {8, 16}, {5, 5}, {-12, -48}, {6, 6}, {10, 20}, {11, 44}};
    Start(300, 200);
    for (const Case& c : cases) {
        // Going back to the same point keeps the cases independent and far enough from the edges
        // that clamping cannot hide a wrong factor.
        g_MouseEngine.SetPosition(300, 200);
        Move(c.raw, -c.raw);
        Settle();
        EXPECT_EQ(g_MouseEngine.m_nX.load(), 300 + c.moved) << "raw " << c.raw;
        EXPECT_EQ(g_MouseEngine.m_nY.load(), 200 - c.moved) << "raw " << c.raw;
    }
}

TEST_F(MouseEngineTest, AccelerationOneOnlyDoubles)
{
    PlatformSetMouseParameters(6, 10, 1);
    Start(300, 200);
    Move(12, 0);
    Settle();
    // 12 is above both thresholds, but acceleration 1 stops at doubling: 300 + 24.
    EXPECT_EQ(g_MouseEngine.m_nX.load(), 324);
}

TEST_F(MouseEngineTest, TheDefaultSettingsLeaveTheHostsMotionAsItIs)
{
    Start(0, 0);
    // SetUp leaves acceleration at 0, so even motion far above the thresholds 6 and 10 passes
    // unscaled.
    Move(250, 120);
    Settle();
    EXPECT_EQ(TakeMouseMessages(), (std::vector<Posted>{{WM_MOUSEMOVE, 250, 120}}));
}

TEST_F(MouseEngineTest, ThePointerStaysInsideTheClientArea)
{
    struct Case {
        int x, y, dx, dy, wantX, wantY;
    };
    // Each axis is clamped by itself to 0..639 and 0..479: 630 + 50 gives 639, 470 + 60 gives 479.
    // The last two cases start on an edge and push outwards.
    const Case cases[] = {
        {5, 5, -50, -60, 0, 0},
        {630, 470, 50, 60, 639, 479},
        {0, 479, -1, 1, 0, 479},
        {639, 0, 1, -1, 639, 0},
    };
    Start(0, 0);
    for (const Case& c : cases) {
        g_MouseEngine.SetPosition(c.x, c.y);
        Move(c.dx, c.dy);
        Settle();
        EXPECT_EQ(g_MouseEngine.m_nX.load(), c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(g_MouseEngine.m_nY.load(), c.wantY) << c.x << "," << c.y;
    }
}

TEST_F(MouseEngineTest, NothingIsPostedWhileUnacquiredAndThePointerRestartsFromTheHost)
{
    Start(100, 100);
    UnacquireMouse();
    Move(20, 20);
    Button(0, true);
    Button(0, false);
    Settle();
    Pass(300);
    EXPECT_TRUE(TakeMouseMessages().empty());
    EXPECT_EQ(g_MouseEngine.m_nX.load(), 100);
    SetCursorPos(222, 111);
    AcquireMouse();
    EXPECT_EQ(g_MouseEngine.m_nX.load(), 222);
    EXPECT_EQ(g_MouseEngine.m_nY.load(), 111);
    Move(1, 2);
    Settle();
    // Counted from the host's 222, 111. The move and the button records delivered while unacquired
    // are dropped, not replayed after AcquireMouse.
    EXPECT_EQ(TakeMouseMessages(), (std::vector<Posted>{{WM_MOUSEMOVE, 223, 113}}));
}

TEST_F(MouseEngineTest, LostFocusIsRegainedOnTheNextRead)
{
    Start(50, 50);
    DirectInputSetFocus(false);
    DirectInputSetFocus(true);
    Move(3, 0);
    Settle();
    // The read that found the device lost acquired it again; the next records count.
    Pass(100);
    Move(4, 0);
    Settle();
    // 50 + 4: the move of 3 delivered before the device was acquired again does not count.
    EXPECT_EQ(g_MouseEngine.m_nX.load(), 54);
}

TEST_F(MouseEngineTest, WheelAndMiddleButtonAreIgnored)
{
    Start(10, 10);
    Button(2, true);
    Button(2, false);
    // Built by hand because the fixture's helpers make only move and button events.
    BackendInputEvent e{};
    e.kind = BackendInputEvent::MouseWheel;
    e.dy = 1;
    DirectInputDeliver(e);
    Settle();
    Pass(200);
    EXPECT_TRUE(TakeMouseMessages().empty());
}

TEST_F(MouseEngineTest, TheBackendsOwnMouseMessagesStopWhileTheEngineHasTheMouse)
{
    // The pointer starts where the host's is, so scripted positions stay exact.
    ASSERT_TRUE(StartMouse());
    AcquireMouse();
    // The current time as the script's timestamp makes the click due at once.
    PlatformSetInputScriptText(std::to_string(timeGetTime()) + " click 40 30\n", nullptr);
    Settle();
    Pass(100);
    // Only the engine's messages: the move to the clicked point and the press and release.
    const std::vector<Posted> expected = {
        {WM_MOUSEMOVE, 40, 30}, {WM_LBUTTONDOWN, 40, 30}, {WM_LBUTTONUP, 40, 30}};
    // The exact comparison also catches duplicates, which would appear if the backend posted its
    // own messages beside the engine's.
    EXPECT_EQ(TakeMouseMessages(), expected);
    PlatformSetInputScriptText("", nullptr);
}

TEST_F(MouseEngineTest, StartingTwiceAndStoppingTwiceLeaveOneEngine)
{
    ASSERT_TRUE(StartMouse());
    // Starting a running engine reports success.
    ASSERT_TRUE(StartMouse());
    StopMouse();
    StopMouse();
    EXPECT_EQ(g_MouseEngine.m_pDevice, nullptr);
    EXPECT_EQ(g_MouseEngine.m_hThread, nullptr);
}

TEST_F(MouseEngineTest, WithoutDirectInputTheEngineDoesNotStart)
{
    LPDIRECTINPUT pDI = g_lpDI;
    g_lpDI = nullptr;
    // EXPECT rather than ASSERT, so that a failure still reaches the line restoring g_lpDI,
    // through which TearDown releases the object.
    EXPECT_FALSE(StartMouse());
    g_lpDI = pDI;
}

} // namespace
