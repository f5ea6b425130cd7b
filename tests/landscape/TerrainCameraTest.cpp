// The terrain camera: height and distance, follow and chase, terrain avoidance, presets.
#include "CameraFixture.h"

#include "Camera.h"
#include "match/Slices.h"

#include <cmath>

namespace {

// Tries the terrain camera's limits, modes and presets over a made-up ground and a made-up set of
// objects. Tests add units to the tracked list, switch on follow or chase, and call Update with a
// time a little after _Last_Time, which has an effect only while g_bGameCamera is set.
// m_Objects.Keep says which units exist; the camera drops the others, and losing the last one ends
// both modes. Camera(false) leaves height and distance independent, while Camera(true) ties them
// together.
class TerrainCameraTest : public CameraTest {
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        InstallGround(&m_Ground);
    }
    TestGround m_Ground;
};

TEST_F(TerrainCameraTest, DistanceAndHeightRanges)
{
    _Terrain_Camera& camera = Camera(false);
    // Distance is held between 12 and 700, height between 10 and 1000; values inside pass
    // unchanged.
    struct Case {
        bool bHeight;
        float in, expected;
    } cases[] = {{false, 5.0f, 12.0f}, {false, 900.0f, 700.0f}, {false, 300.0f, 300.0f},
                 {true, 2000.0f, 1000.0f}, {true, 1.0f, 10.0f},   {true, 250.0f, 250.0f}};
    for (const Case& c : cases) {
        if (c.bHeight) {
            camera.Set_Height(c.in);
            EXPECT_FLOAT_EQ(camera._Height, c.expected);
        } else {
            camera.Set_Distance(c.in);
            EXPECT_FLOAT_EQ(camera._Distance, c.expected);
        }
    }
}

TEST_F(TerrainCameraTest, CoupledHeightAndDistanceKeepTheirRatio)
{
    _Terrain_Camera& camera = Camera(true);
    camera.Set_Height(100.0f);
    // The ratio is 1.85: height 100 gives distance 185, and distance 370 gives height 370 / 1.85 =
    // 200.
    EXPECT_NEAR(camera._Distance, 185.0f, 1e-3f);
    camera.Set_Distance(370.0f);
    EXPECT_NEAR(camera._Height, 200.0f, 1e-3f);
}

TEST_F(TerrainCameraTest, EnteringAndLeavingFollowMode)
{
    _Terrain_Camera& camera = Camera(false);
    m_Objects.Keep({7});
    camera.Set_Height(50.0f);
    // The base class version is called because the terrain camera's own stops at 700, and follow
    // mode should start from a distance beyond that.
    camera._Simple_Camera::Set_Distance(800.0f);
    camera.Add_Tracked_Unit(7);
    camera.Set_Follow_Mode(true);
    EXPECT_TRUE(camera._Follow_Mode);
    // Entering raises the height from 50 to 100 and cuts the distance from 800 to 500. The old
    // height goes to a global for use on leaving.
    EXPECT_FLOAT_EQ(camera._Height, 100.0f);
    EXPECT_FLOAT_EQ(camera._Distance, 500.0f);
    EXPECT_FLOAT_EQ(g_fFollowSavedHeight, 50.0f);

    // The saved height and the target's height are both replaced before leaving, so the result
    // does not rest on the values from entering.
    g_fFollowSavedHeight = 150.0f;
    camera._Target.position.y = 500.0f;
    camera.Set_Follow_Mode(false);
    EXPECT_FALSE(camera._Follow_Mode);
    EXPECT_FLOAT_EQ(camera._Height, 300.0f);
    // Leaving follow mode samples the height field once.
    EXPECT_FALSE(g_pHeightField.Get()->heights.empty());
}

TEST_F(TerrainCameraTest, FollowAndChaseNeedALandscapeAndUnits)
{
    _Terrain_Camera& camera = Camera(false);
    camera.Set_Follow_Mode(true);
    EXPECT_FALSE(camera._Follow_Mode);   // no units
    m_Objects.Keep({3});
    camera.Add_Tracked_Unit(3);
    SetCameraGround(nullptr);
    // A chase that starts also turns on follow mode and locks the input, so all three flags are
    // checked for a partial start.
    camera.Set_Chase_Mode(true);
    // Without a landscape neither mode starts, and the steering keys stay usable.
    EXPECT_FALSE(camera._Chase_Mode);
    EXPECT_FALSE(camera._Follow_Mode);
    EXPECT_FALSE(camera._Input_Locked);
}

TEST_F(TerrainCameraTest, ChasePlacementBehindUnitsHeadingNorth)
{
    _Terrain_Camera& camera = Camera(false);
    m_Ground.height = [](float, float) { return -5.0f; };
    camera.Set_Height(10.0f);
    camera._Simple_Camera::Set_Distance(100.0f);
    const Vec3 centre(40.0f, 0.0f, 60.0f);
    // The camera sits 5 degrees above the centre at distance 100, which is 99.619 back and 8.716
    // up. Behind a heading of +z means a smaller z: 60 - 99.619 = -39.619. Without free height, y
    // comes from the ground instead: -5 + 10 = 5.
    struct Case {
        bool bFree;
        float fExpectedY;
    } cases[] = {{true, 8.7155742f + 100.0f}, {false, -5.0f + 10.0f}};
    for (const Case& c : cases) {
        g_bCameraFreeHeight = c.bFree;
        Vec3 p, r;
        camera.Get_Chase_Placement(centre, Vec3(0.0f, 0.0f, 1.0f), &p, &r);
        EXPECT_NEAR(p.x, 40.0f, 1e-4f);
        EXPECT_NEAR(p.z, 60.0f - 99.619469f, 1e-3f);
        EXPECT_NEAR(p.y, c.fExpectedY, 1e-3f);
        // Looking at the centre: yaw 0 (north), pitched down.
        EXPECT_NEAR(r.y, 0.0f, 1e-5f);
        EXPECT_GT(r.x, 0.0f);
    }
}

TEST_F(TerrainCameraTest, ChaseFromTheFrontAndWithUnitsFacingApart)
{
    g_bGameCamera = true;
    _Terrain_Camera& camera = Camera(false);
    m_Objects.Keep({1, 2});
    camera.Add_Tracked_Unit(1);
    camera.Set_Chase_Mode(true);
    ASSERT_TRUE(camera._Chase_Mode);
    EXPECT_TRUE(camera._Follow_Mode);
    EXPECT_TRUE(camera._Input_Locked);
    camera.Set_Chase_From_Behind(false);
    // The placement is worked out in Update, so the change of side shows in the target position
    // only after this call.
    camera.Update(camera._Last_Time + 0.1f);
    Vec3 p;
    camera.Get_Position(&p);
    EXPECT_GT(p.z, 0.0f);   // in front of units heading +z

    // Facing opposite ways: the mean heading is zero and the camera keeps a finite place.
    m_Objects.SetForward(2, Vec3(0.0f, 0.0f, -1.0f));
    camera.Add_Tracked_Unit(2);
    camera.Update(camera._Last_Time + 0.1f);
    camera.Get_Position(&p);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    Vec3 r;
    camera.Get_Rotation(&r);
    EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y));
}

TEST_F(TerrainCameraTest, DeletedUnitsLeaveAndTheLastEndsTheModes)
{
    g_bGameCamera = true;
    _Terrain_Camera& camera = Camera(false);
    m_Objects.Keep({4, 5});
    camera.Add_Tracked_Unit(4);
    camera.Add_Tracked_Unit(5);
    // Adding a unit again must not list it twice, or the count below would be 3.
    camera.Add_Tracked_Unit(4);
    EXPECT_EQ(camera._Tracked_Units.size(), 2u);
    camera.Set_Chase_Mode(true);
    m_Objects.Keep({5});
    // Unit 4 no longer exists and is dropped here; the chase goes on with unit 5 alone.
    camera.Update(camera._Last_Time + 0.1f);
    EXPECT_EQ(camera._Tracked_Units, (std::list<int>{5}));
    EXPECT_TRUE(camera._Chase_Mode);
    m_Objects.Keep({});
    // With the list empty, Update has to end both modes and unlock the input, or the player could
    // no longer steer.
    camera.Update(camera._Last_Time + 0.1f);
    EXPECT_TRUE(camera._Tracked_Units.empty());
    EXPECT_FALSE(camera._Follow_Mode);
    EXPECT_FALSE(camera._Chase_Mode);
    EXPECT_FALSE(camera._Input_Locked);
}

TEST_F(TerrainCameraTest, TheFrameAndTheSliceDropUnitsThatNoLongerExist)
{
    // The same steps run for both ways of dropping units: the call made each frame and the one
    // made by the object slices.
    for (const bool bSlice : {false, true}) {
        SCOPED_TRACE(bSlice ? "slice" : "frame");
        _Terrain_Camera& camera = Camera(false);
        m_Objects.Keep({8, 9});
        camera.Add_Tracked_Unit(8);
        camera.Add_Tracked_Unit(9);
        m_Objects.Keep({9});
        if (bSlice) ASSERT_TRUE(SliceAllObjects(nullptr));
        else PruneTrackedUnits();
        EXPECT_EQ(camera._Tracked_Units, (std::list<int>{9}));
        // Empties the list, so that the second turn does not start with a unit left from the
        // first.
        camera.Remove_Tracked_Unit(9);
    }
}

TEST_F(TerrainCameraTest, TerrainAvoidanceProbes)
{
    _Terrain_Camera& camera = Camera(false);
    camera.Set_Height(100.0f);
    // The camera looks along +z (its matrix is the identity); a ridge 60 high lies 90 to
    // 110 ahead.
    struct Case {
        // Ground height below the camera, which stands at z = 0; the ground function returns it
        // for z under 1.
        float fGroundHere;
        float fTop;
        float fY;
        // The height of 100 is added to the ground that counts: 60 + 100 = 160 and 40 + 100 = 140.
        // The third camera is brought down from 500 to 60 + 1.5 x 100 = 210. In the last case the
        // top of 70 is under 80, so y stays as given.
        float fExpected;
    } cases[] = {
        {0.0f, 100.0f, 100.0f, 160.0f},   // the ridge 100 ahead counts half: 30 > 0
        {40.0f, 100.0f, 100.0f, 140.0f},  // 30 < 40: the ridge does not count
        {0.0f, 1000.0f, 500.0f, 210.0f},  // at most 1.5 x the height above the ground
        {0.0f, 70.0f, 100.0f, 100.0f},    // landscape top under 0.8 x the camera height
    };
    for (const Case& c : cases) {
        m_Ground.fTop = c.fTop;
        // Static, so the lambda can read it without a capture and it still exists when the ground
        // is used after the loop.
        static float s_fHere;
        s_fHere = c.fGroundHere;
        m_Ground.height = [](float, float z) { return z >= 90.0f && z <= 110.0f ? 60.0f : (z < 1.0f ? s_fHere : 0.0f); };
        const Vec3 p = camera.Avoid_Terrain(Vec3(0.0f, c.fY, 0.0f));
        EXPECT_FLOAT_EQ(p.y, c.fExpected) << c.fGroundHere << " " << c.fY;
    }
    camera._Keep_Above_Terrain = false;
    EXPECT_FLOAT_EQ(camera.Avoid_Terrain(Vec3(0.0f, 1.0f, 0.0f)).y, 1.0f);
}

TEST_F(TerrainCameraTest, PresetsRecallStoredViewsOnly)
{
    _Terrain_Camera& camera = Camera(false);
    g_bCameraFreeHeight = true;
    camera.Set_Height(150.0f);
    camera.Set_Distance(200.0f);
    camera.Set_Position(Vec3(10.0f, 300.0f, 20.0f));
    camera.Set_Rotation(Vec3(0.5f, 1.0f, 0.0f));
    camera.Store_View(3);
    camera.Set_Height(50.0f);
    camera.Set_Position(Vec3(0.0f, 0.0f, 0.0f));
    // Nothing was stored in slot 5, so recalling it must change neither the height of 50 nor the
    // current preset.
    camera.Recall_View(5);
    EXPECT_FALSE(camera._Current_Preset.has_value());
    EXPECT_FLOAT_EQ(camera._Height, 50.0f);
    camera.Recall_View(3);
    EXPECT_EQ(camera._Current_Preset, 3);
    EXPECT_FLOAT_EQ(camera._Height, 150.0f);
    EXPECT_FLOAT_EQ(camera._Distance, 200.0f);
    Vec3 p;
    camera.Get_Position(&p);
    EXPECT_FLOAT_EQ(p.x, 10.0f);
    EXPECT_FLOAT_EQ(p.y, 300.0f);
}

TEST_F(TerrainCameraTest, UpdateWithoutTheGameCameraDoesNothing)
{
    // Relies on g_bGameCamera being off at the start. Update must return before it stores the new
    // time.
    _Terrain_Camera& camera = Camera();
    const float t = camera._Last_Time;
    camera.Update(t + 5.0f);
    EXPECT_FLOAT_EQ(camera._Last_Time, t);
}

TEST_F(TerrainCameraTest, LookAtModeKeepsTheCameraAboveAFloor)
{
    g_bGameCamera = true;
    _Terrain_Camera& camera = Camera(false);
    camera.Set_Height(100.0f);
    camera.Look_At(Vec3(0.0f, 0.0f, 50.0f));
    camera.Update(camera._Last_Time + 0.1f);
    Vec3 p;
    camera.Get_Position(&p);
    EXPECT_GE(p.y, 60.0f);
    EXPECT_TRUE(camera._Look_At_Mode);
}

TEST_F(TerrainCameraTest, TheFramePlacesTheMainEngineCamera)
{
    g_bGameCamera = true;
    _Terrain_Camera& camera = Camera(false);
    camera._Filter_On = false;
    g_bCameraFreeHeight = true;
    // The camera's clock counts seconds, while UpdateGameCamera takes milliseconds.
    const DWORD dwNow = DWORD((camera._Last_Time + 1.0f) * 1000.0f);
    ASSERT_TRUE(UpdateGameCamera(dwNow));
    // Compared byte by byte: the engine camera must hold the very matrix the game camera built,
    // not one worked out again.
    EXPECT_EQ(std::memcmp(&MainEngineCamera().m_mView, &camera._View_Matrix, sizeof(C3DMatrix)), 0);
    g_bGameCamera = false;
    EXPECT_FALSE(UpdateGameCamera(dwNow + 100));
}

} // namespace
