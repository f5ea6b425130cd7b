// The camera's steering from held keys, screen edges and the Space drag.
#include "CameraFixture.h"

#include "input/InputSeams.h"
#include "input/ViewRects.h"
#include "interface/InterfaceSeams.h"

#include "Render.h"
#include "Viewport.h"

#include "win/windows.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kv {
void InjectKey(int vk, bool down, uint32_t dik);
}

namespace {

constexpr int kLeft = 0xCB, kRight = 0xCD, kLeftCtrl = 0x1D;

class CameraSteeringTest : public CameraTest {
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        InstallGround(&m_Ground);
        g_bGameCamera = true;
    }
    void TearDown() override
    {
        kv::InjectKey(VK_SPACE, false, 0);
        CameraTest::TearDown();
    }
    // Two frames a sixtieth of a second apart, the second one 2 s after the camera's clock.
    void Frames(_Terrain_Camera& camera)
    {
        const float t = camera._Last_Time + 2.0f;
        camera.Update(t);
        camera.Update(t + 1.0f / 60.0f);
    }
    TestGround m_Ground;
};

TEST(KernelSumTest, HeldIntervalsAgainstTheMovementKernel)
{
    std::vector<ResponseKernel> kernels;
    BuildSteeringKernels(&kernels);
    ASSERT_EQ(kernels.size(), 12u);
    const ResponseKernel& k = kernels[0];
    const float t = 10.0f, p = k.period;
    struct Case {
        const char* pszName;
        std::vector<std::pair<float, float>> intervals;
        float fExpected;
    } cases[] = {
        {"held through the window", {{t - 5.0f, t}}, 490.0f * 465.0f / 496.0f},   // 459.375
        {"held before the window only", {{t - 5.0f, t - 2.0f}}, 0.0f},
        {"released two and a half slots ago", {{t - 5.0f, t - 2.5f * p}}, 490.0f * 406.0f / 496.0f},
        {"ends before it starts", {{t - 0.2f, t - 0.5f}}, 0.0f},
        {"empty", {}, 0.0f},
    };
    for (const Case& c : cases) {
        IntervalList list;
        for (const auto& [s, e] : c.intervals) list.Add(s, e);
        EXPECT_NEAR(KernelSum(list, t, k, 0.0f), c.fExpected, 1e-3f) << c.pszName;
    }
    EXPECT_NEAR(KernelSum(IntervalList(), t, k, 7.0f), 7.0f, 1e-6f);
}

TEST(KernelSumTest, KernelGainsAndPeriods)
{
    std::vector<ResponseKernel> kernels;
    BuildSteeringKernels(&kernels);
    const auto sum = [](const ResponseKernel& k) {
        float s = 0.0f;
        for (float w : k.values) s += w;
        return s;
    };
    EXPECT_NEAR(sum(kernels[0]), 490.0f, 1e-3f);
    EXPECT_NEAR(sum(kernels[6]), 3.8397243f, 1e-5f);
    EXPECT_NEAR(sum(kernels[8]), 3.8397243f * 0.43f, 1e-5f);
    EXPECT_NEAR(sum(kernels[9]), 3.8397243f * 0.55f, 1e-5f);
    EXPECT_NEAR(kernels[0].period * 32.0f, 0.89f, 1e-6f);
    EXPECT_NEAR(kernels[6].period * 32.0f, 0.4f, 1e-6f);
    EXPECT_NEAR(kernels[8].period * 32.0f, 1.0f, 1e-6f);
    EXPECT_NEAR(kernels[9].period * 32.0f, 0.6f, 1e-6f);
}

TEST_F(CameraSteeringTest, AHeldArrowMovesAtFullSpeed)
{
    _Terrain_Camera& camera = Camera();
    camera.Set_Rotation(Vec3());
    Key(kLeft, true, camera._Last_Time);
    Frames(camera);
    EXPECT_NEAR(camera._Current_Velocity.x, -459.375f, 1e-3f);
    EXPECT_FLOAT_EQ(camera._Current_Spin.y, 0.0f);
    EXPECT_TRUE(camera._Input_Flags[0]);
    EXPECT_FALSE(camera._Input_Flags[1]);
    // Released: nothing held in this frame's window any more.
    Key(kLeft, false, camera._Last_Time);
    Frames(camera);
    EXPECT_FLOAT_EQ(camera._Current_Velocity.x, 0.0f);
}

TEST_F(CameraSteeringTest, CtrlArrowTurnsInsteadOfMoving)
{
    _Terrain_Camera& camera = Camera();
    Key(kLeft, true, camera._Last_Time);
    Key(kLeftCtrl, true, camera._Last_Time);
    Frames(camera);
    EXPECT_FLOAT_EQ(camera._Current_Velocity.x, 0.0f);
    EXPECT_NEAR(camera._Current_Spin.y, -3.8397243f * 465.0f / 496.0f, 1e-4f);
    EXPECT_TRUE(camera._Input_Flags[1]);
}

TEST_F(CameraSteeringTest, OwnKeyTableWithoutTheArrowScheme)
{
    _Terrain_Camera& camera = Camera();
    camera.Set_Rotation(Vec3());
    g_CameraController->m_Options.m_bArrowScheme = false;
    Key(0x22, true, camera._Last_Time);   // G: move right
    Frames(camera);
    EXPECT_NEAR(camera._Current_Velocity.x, 459.375f, 1e-3f);
    EXPECT_FLOAT_EQ(camera._Current_Spin.y, 0.0f);
    Key(0x22, false, camera._Last_Time);
    Key(kRight, true, camera._Last_Time); // Right: turn right
    Frames(camera);
    EXPECT_FLOAT_EQ(camera._Current_Velocity.x, 0.0f);
    EXPECT_GT(camera._Current_Spin.y, 0.0f);
}

TEST_F(CameraSteeringTest, PointerOnTheLeftEdgeMovesOrTurnsWithCtrl)
{
    struct Case {
        bool bCtrl;
        bool bInvert;
        bool bTurns;
    } cases[] = {{false, false, false}, {true, false, true}, {true, true, false}, {false, true, true}};
    for (const Case& c : cases) {
        ResetAll();
        InstallGround(&m_Ground);
        g_bGameCamera = true;
        _Terrain_Camera& camera = Camera();
        g_CameraController->m_Options.m_bEdgeScrollNeedsCtrl = c.bInvert;
        g_bCtrlHeld = c.bCtrl;
        g_ptLastMouse = {0, 200};
        // The pointer rests on the edge through half a second of frames a sixtieth apart. (One
        // step of half a second would meet the edge lists' cut of as much: whether the interval
        // the first frame opened survived it would hang on the rounding of the clock's seconds.)
        const float t = camera._Last_Time + 2.0f;
        for (int i = 0; i <= 30; ++i) camera.Update(t + float(i) / 60.0f);
        if (c.bTurns) {
            EXPECT_LT(camera._Current_Spin.y, 0.0f) << c.bCtrl << c.bInvert;
            EXPECT_FLOAT_EQ(camera._Current_Velocity.x, 0.0f);
        } else {
            EXPECT_LT(camera._Current_Velocity.x, 0.0f) << c.bCtrl << c.bInvert;
            EXPECT_FLOAT_EQ(camera._Current_Spin.y, 0.0f);
        }
    }
}

TEST_F(CameraSteeringTest, NoEdgeSteeringDuringARightDragOrInMouseModes)
{
    _Terrain_Camera& camera = Camera();
    g_ptLastMouse = {0, 200};
    g_bRightDrag = true;
    const float t = camera._Last_Time + 2.0f;
    camera.Update(t);
    camera.Update(t + 0.5f);
    EXPECT_FLOAT_EQ(camera._Current_Velocity.x, 0.0f);
    g_bRightDrag = false;
    g_CameraController.Get()->m_nMode = 2;
    camera.Update(t + 1.0f);
    camera.Update(t + 1.5f);
    EXPECT_FLOAT_EQ(camera._Current_Velocity.x, 0.0f);
}

TEST_F(CameraSteeringTest, NothingIsSampledWhileAltIsDown)
{
    _Terrain_Camera& camera = Camera();
    Key(kLeft, true, camera._Last_Time);
    Frames(camera);
    g_bAltHeld = true;
    Key(kLeft, false, camera._Last_Time);
    camera.Update(camera._Last_Time + 0.01f);
    // The previous frame's intervals stay.
    EXPECT_FALSE(camera._Keys[0].intervals.Empty());
}

// Where the second view is placed: a map in its own rectangle is clamped into the main view,
// a map docked on its panel takes a rectangle unchanged. Both views' rectangles and the
// edges the second view was pushed against are put back afterwards.
class SecondViewRecorder : public TopDownMapStandIn {
public:
    SecondViewRecorder(const RECT& main, const RECT& second, bool bOwnRect)
        : m_SavedMain(viewport[Main_Viewport()].m_rcScreen), m_SavedSecond(viewport[GetSecondViewIndex()].m_rcScreen),
          m_bOwnRect(bOwnRect)
    {
        std::copy(std::begin(g_abSecondViewEdge), std::end(g_abSecondViewEdge), m_abSavedEdges);
        std::fill(std::begin(g_abSecondViewEdge), std::end(g_abSecondViewEdge), false);
        viewport[Main_Viewport()].m_rcScreen = main;
        viewport[GetSecondViewIndex()].m_rcScreen = second;
        SetTopDownMapStandIn(this);
    }
    ~SecondViewRecorder() override
    {
        SetTopDownMapStandIn(nullptr);
        viewport[Main_Viewport()].m_rcScreen = m_SavedMain;
        viewport[GetSecondViewIndex()].m_rcScreen = m_SavedSecond;
        std::copy(std::begin(m_abSavedEdges), std::end(m_abSavedEdges), g_abSecondViewEdge);
    }
    bool InSecondView() override { return m_bOwnRect; }
    const RECT& Second() const { return viewport[GetSecondViewIndex()].m_rcScreen; }

private:
    RECT m_SavedMain;
    RECT m_SavedSecond;
    bool m_bOwnRect;
    bool m_abSavedEdges[4] = {};
};

TEST_F(CameraSteeringTest, SpaceDragsTheSecondViewAndHoldsTheCamera)
{
    // Space and Right held for half a second: 100 pixels. The second view moves from its own
    // place; it never takes the main view's rectangle, and a map docked on its panel stays.
    const RECT main = {0, 0, 640, 388}, second = {100, 50, 248, 198};
    struct Case {
        const char* pszName;
        bool bOwnRect;
        RECT expected;
    } cases[] = {
        {"in its own rectangle", true, {200, 50, 348, 198}},
        {"docked on its panel", false, second},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        SecondViewRecorder views(main, second, c.bOwnRect);
        _Terrain_Camera& camera = Camera();
        // A whole second, so that the key's millisecond stamp is the frame's time exactly: a
        // stamp that came back a hair late would shorten the drag below its 100 pixels.
        const float t = std::floor(camera._Last_Time) + 2.0f;
        camera.Update(t);
        kv::InjectKey(VK_SPACE, true, 0);
        Key(kRight, true, camera._Last_Time);
        camera.Update(t + 0.5f);
        Key(kRight, false, camera._Last_Time);
        kv::InjectKey(VK_SPACE, false, 0);
        EXPECT_EQ(views.Second().left, c.expected.left);
        EXPECT_EQ(views.Second().right, c.expected.right);
        EXPECT_EQ(views.Second().top, c.expected.top);
        EXPECT_EQ(views.Second().bottom, c.expected.bottom);
        EXPECT_FLOAT_EQ(camera._Current_Velocity.x, 0.0f);
        EXPECT_FALSE(camera._Input_Flags[0]);
    }
}

TEST_F(CameraSteeringTest, LookAtOrbitKeepsItsPitchBandAndDistance)
{
    _Terrain_Camera& camera = Camera(false);
    const Vec3 point(0.0f, 0.0f, 0.0f);
    camera.Set_Position(Vec3(0.0f, 0.0f, -100.0f));
    camera.Look_At(point);
    // Tilt for a long while in both directions: the orbit stops at -85 and -3 degrees.
    for (int nKey : {0xC8, 0xD0}) {
        Key(kLeftCtrl, true, camera._Last_Time);
        Key(nKey, true, camera._Last_Time);
        float t = camera._Last_Time;
        for (int i = 0; i < 200; ++i) camera.Update(t += 0.05f);
        Key(nKey, false, camera._Last_Time);
        EXPECT_GE(camera._Look_At_Rotation.x, -1.4835298f - 1e-6f);
        EXPECT_LE(camera._Look_At_Rotation.x, -0.05235988f + 1e-6f);
    }
    EXPECT_TRUE(camera._Look_At_Mode);
    Vec3 p;
    camera.Get_Position(&p);
    const Vec3 d = p - point;
    // The orbit keeps the distance across the ground; the height follows the ground rule.
    EXPECT_LT(std::abs(std::sqrt(d.x * d.x + d.z * d.z) - camera._Distance * std::cos(camera._Look_At_Rotation.x)),
              0.5f);
}

TEST(IntervalComplementTest, GapsBetweenAndAround)
{
    IntervalList list;
    list.Add(2.0f, 3.0f);
    list.Add(0.0f, 1.0f);
    IntervalList gaps;
    ComplementIntervals(&gaps, list);
    ASSERT_EQ(gaps.m_Intervals.size(), 3u);
    EXPECT_FLOAT_EQ(gaps.m_Intervals[1].first, 1.0f);
    EXPECT_FLOAT_EQ(gaps.m_Intervals[1].second, 2.0f);
    EXPECT_FLOAT_EQ(gaps.m_Intervals[2].first, 3.0f);
    IntervalList none;
    ComplementIntervals(&gaps, none);
    ASSERT_EQ(gaps.m_Intervals.size(), 1u);
}

} // namespace
