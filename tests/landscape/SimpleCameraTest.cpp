// The filtered camera: its filters, target rules and look-at mode.
#include "CameraFixture.h"

#include <cmath>

namespace {

// Checks the camera's filters and target rules with exact numbers by writing its clock fields
// directly. Jump_To gives a settled start, a setter or a write to _Target gives the goal, and the
// Get_Filtered calls then move the camera over the time between the filter's clock and _Now. Tests
// that go through Update need g_bGameCamera, and g_bCameraFreeHeight decides whether a given
// height is kept or replaced by one measured from the ground.
constexpr float kTwoPi = 6.28318530717959f;

class SimpleCameraTest : public CameraTest {
protected:
    // The ground is installed by address, so a test can change m_Ground.height later and the
    // camera sees the new function.
    void SetUp() override
    {
        CameraTest::SetUp();
        InstallGround(&m_Ground);
    }
    TestGround m_Ground;
};

TEST_F(SimpleCameraTest, FirstPositionStepTowardsATarget100Ahead)
{
    _Terrain_Camera& camera = Camera();
    camera.Jump_To(Placement{Vec3(0.0f, 50.0f, 0.0f), Vec3()});
    // Without free height, Set_Position would replace y by the ground height plus the camera
    // height.
    g_bCameraFreeHeight = true;
    camera.Set_Position(Vec3(100.0f, 50.0f, 0.0f));
    camera._Position_Filter_Time = 10.0f;
    camera._Now = 10.05f;
    Vec3 p;
    camera.Get_Filtered_Position(&p);
    // 26 samples of 100 in the newest slots weigh 533.37; half of it is the velocity.
    EXPECT_NEAR(camera._Position_Velocity.x, 266.68f, 0.01f);
    // Velocity times the step: 266.68 x 0.05 s = 13.33. The height has no difference to close and
    // stays at 50.
    EXPECT_NEAR(p.x, 13.33f, 0.01f);
    EXPECT_FLOAT_EQ(p.y, 50.0f);
}

TEST_F(SimpleCameraTest, AHeldDifferenceSettlesAtFiveAndAHalfTimesItPerSecond)
{
    _Terrain_Camera& camera = Camera();
    camera.Jump_To(Placement{Vec3(0.0f, 50.0f, 0.0f), Vec3()});
    g_bCameraFreeHeight = true;
    // The target runs ahead at 55 units a second: the camera follows 10 behind.
    float t = 10.0f;
    camera._Position_Filter_Time = t;
    Vec3 p;
    for (int i = 0; i < 400; ++i) {
        // Set before the clock moves on, so the target is 10 ahead of a camera that keeps pace. A
        // gap of 10 times 5.5 is 55 a second, just the target's own speed, so the gap holds. The
        // 400 steps give the filter 4 seconds to settle.
        camera.Set_Position(Vec3(55.0f * (t - 10.0f) + 10.0f, 50.0f, 0.0f));
        t += 0.01f;
        camera._Now = t;
        camera.Get_Filtered_Position(&p);
    }
    EXPECT_NEAR(camera._Position_Velocity.x, 55.0f, 1.0f);
}

TEST_F(SimpleCameraTest, FilteredPositionStaysEightAboveTheGround)
{
    _Terrain_Camera& camera = Camera();
    camera.Jump_To(Placement{Vec3(0.0f, 30.0f, 0.0f), Vec3()});
    g_bCameraFreeHeight = true;
    // A goal far underground drives the filter down for 0.9 s; the returned height must still stop
    // at 8.
    camera.Set_Position(Vec3(0.0f, -1000.0f, 0.0f));
    camera._Position_Filter_Time = 10.0f;
    camera._Now = 10.9f;
    Vec3 p;
    camera.Get_Filtered_Position(&p);
    EXPECT_FLOAT_EQ(p.y, 8.0f);
}

TEST_F(SimpleCameraTest, YawTurnsForwardAcrossTheSeam)
{
    _Terrain_Camera& camera = Camera();
    camera.Jump_To(Placement{Vec3(), Vec3(0.0f, 6.2f, 0.0f)});
    // The plain difference is 0.1 - 6.2 = -6.1, nearly a full turn backwards. Adding 2 pi gives
    // 0.183 forwards, which is the way the filter has to take.
    camera._Target.rotation = Vec3(0.0f, 0.1f, 0.0f);
    camera._Rotation_Filter_Time = 10.0f;
    camera._Now = 10.032f;
    Vec3 r;
    camera.Get_Filtered_Rotation(&r);
    // 32 samples of 0.183 weigh 4.1 x 0.183; half of it for 0.032 s.
    const float fMoved = 0.183f * 4.1f / 2.0f * 0.032f;
    // The move is about 0.012, so the yaw reaches 6.212 and does not cross 2 pi within this step.
    EXPECT_NEAR(r.y, 6.2f + fMoved, 1e-4f);
}

TEST_F(SimpleCameraTest, SetRotationWrapsTargetAndFilteredYawTogether)
{
    _Terrain_Camera& camera = Camera();
    camera.Jump_To(Placement{Vec3(), Vec3(0.0f, 6.9f - kTwoPi, 0.0f)});
    // Written past a full turn by hand, since the case needs a filtered yaw just behind the new
    // target of 7.0. Both must drop by 2 pi, to 0.717 and 0.617, so that the gap stays 0.1;
    // wrapping the target alone would make it look like -6.18.
    camera._Current.rotation.y = 6.9f;
    camera.Set_Rotation(Vec3(0.0f, 7.0f, 0.0f));
    Vec3 target;
    camera.Get_Rotation(&target);
    EXPECT_NEAR(target.y, 7.0f - kTwoPi, 1e-5f);
    EXPECT_NEAR(camera._Current.rotation.y, 6.9f - kTwoPi, 1e-5f);
}

TEST_F(SimpleCameraTest, SetRotationSurvivesAnglesThatAreNotNumbers)
{
    _Terrain_Camera& camera = Camera();
    // 1e30 is finite, but floats there lie so far apart that subtracting 2 pi changes nothing, so
    // wrapping by repeated subtraction would not end.
    for (float f : {INFINITY, -INFINITY, NAN, 1e30f}) {
        camera.Set_Rotation(Vec3(f, f, 0.0f));
        Vec3 r;
        camera.Get_Rotation(&r);
        // Written as a range that must hold, because comparisons with NaN are false and a NaN
        // therefore fails the test.
        EXPECT_TRUE(r.x >= -3.1416f && r.x <= 3.1416f) << f;
        EXPECT_TRUE(r.y >= 0.0f && r.y <= kTwoPi) << f;
    }
}

TEST_F(SimpleCameraTest, SetPositionClampsIntoTheBoundsAndKeepsTheHeightAboveGround)
{
    _Terrain_Camera& camera = Camera(false);
    m_Ground.height = [](float, float) { return 20.0f; };
    camera.Set_Height(100.0f);
    // x and z stop at 1000 either way. Without free height the given y is ignored and becomes 20 +
    // 100 = 120; with it, 3 is kept even though the ground is at 20.
    struct Case {
        bool bFree;
        Vec3 in, expected;
    } cases[] = {
        {false, Vec3(5000.0f, 3.0f, -5000.0f), Vec3(1000.0f, 120.0f, -1000.0f)},
        {true, Vec3(5000.0f, 3.0f, -5000.0f), Vec3(1000.0f, 3.0f, -1000.0f)},
        {false, Vec3(10.0f, 999.0f, 20.0f), Vec3(10.0f, 120.0f, 20.0f)},
    };
    for (const Case& c : cases) {
        g_bCameraFreeHeight = c.bFree;
        camera.Set_Position(c.in);
        Vec3 p;
        camera.Get_Position(&p);
        EXPECT_FLOAT_EQ(p.x, c.expected.x);
        EXPECT_FLOAT_EQ(p.y, c.expected.y);
        EXPECT_FLOAT_EQ(p.z, c.expected.z);
    }
}

TEST_F(SimpleCameraTest, LookAtAPointStraightBelow)
{
    _Terrain_Camera& camera = Camera();
    g_bCameraFreeHeight = true;
    camera.Set_Position(Vec3(10.0f, 300.0f, 10.0f));
    // The qualified name picks the base class version. With the point straight below, x and z
    // differences are both zero and give no heading, so yaw has to come out as plain 0.
    camera._Simple_Camera::Set_Look_At_Target(Vec3(10.0f, 0.0f, 10.0f), true);
    EXPECT_NEAR(camera._Look_At_Rotation.x, -1.5707964f, 1e-6f);
    EXPECT_FLOAT_EQ(camera._Look_At_Rotation.y, 0.0f);
    EXPECT_FLOAT_EQ(camera._Look_At_Rotation.z, 0.0f);
}

TEST_F(SimpleCameraTest, UpdateAtTheSameTimeOnlyRebasesTheClocks)
{
    g_bGameCamera = true;
    _Terrain_Camera& camera = Camera();
    camera.Update(camera._Last_Time + 0.5f);
    const float t = camera._Last_Time;
    const Placement target = camera._Target, current = camera._Current;
    // Puts both filter clocks 3 s behind. Unless Update moves them up to t, the next filter step
    // would cover those 3 seconds at once.
    camera._Position_Filter_Time = camera._Rotation_Filter_Time = t - 3.0f;
    camera.Update(t);
    EXPECT_FLOAT_EQ(camera._Position_Filter_Time, t);
    EXPECT_FLOAT_EQ(camera._Rotation_Filter_Time, t);
    EXPECT_EQ(std::memcmp(&target, &camera._Target, sizeof target), 0);
    EXPECT_EQ(std::memcmp(&current, &camera._Current, sizeof current), 0);
}

TEST_F(SimpleCameraTest, ViewMatrixIsTheInverseOfTheCameraMatrix)
{
    _Terrain_Camera& camera = Camera();
    camera.Jump_To(Placement{Vec3(5.0f, 60.0f, -7.0f), Vec3(0.4f, 1.2f, 0.0f)});
    // With the filter off and the target equal to the current placement, the matrices show exactly
    // the placement given above.
    camera._Filter_On = false;
    camera._Target = camera._Current;
    camera.Build_View();
    C3DMatrix product;
    MatrixMultiply(&product, &camera._Camera_Matrix, &camera._View_Matrix);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.m(r, c), r == c ? 1.0f : 0.0f, 1e-4f);
    // The position is in the fourth row, so _42 is the camera's y. The third row is the viewing
    // direction, and _32 below is its vertical part.
    EXPECT_FLOAT_EQ(camera._Camera_Matrix._42, 60.0f);
    // Positive pitch looks down.
    EXPECT_LT(camera._Camera_Matrix._32, 0.0f);
}

} // namespace
