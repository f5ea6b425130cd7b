// The spline camera: its default orbit, distance limits, look-at moves and following,
// and the clamps to a landscape's extent and ground.
#include "Camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Flat ground at one height over a square; the base height where it ends.
class BoundedGround : public CLandscapeBase {
public:
    BoundedGround(float fHeight, float fHalfSize) : m_fHeight(fHeight), m_fHalf(fHalfSize) {}
    // The edge of the square still counts as ground; beyond it the caller's own fDefault comes
    // back, so the caller decides what height holds there.
    float GetHeight(float x, float z, float fDefault) override
    {
        return std::fabs(x) <= m_fHalf && std::fabs(z) <= m_fHalf ? m_fHeight : fDefault;
    }
    float GetBaseHeight() override { return m_fHeight; }
    void GetExtent(float* pX0, float* pZ0, float* pX1, float* pZ1) override
    {
        *pX0 = *pZ0 = -m_fHalf;
        *pX1 = *pZ1 = m_fHalf;
    }
    float m_fHeight, m_fHalf;
};

// A node with a model box of the given height and radius standing at a place.
struct Unit : C3DObject {
    // The box stands on the unit's position, from 0 up to fHeight, so half the height is the
    // middle of the body. The radius is given apart from the box and need not fit it, which lets a
    // test choose the distance limit and the look-at height separately.
    Unit(float fHeight, float fRadiusValue, Vec3 at)
    {
        aBox[0] = Vec3(-1, 0, -1);
        aBox[7] = Vec3(1, fHeight, 1);
        fRadius = fRadiusValue;
        SetPosition(at);
    }
};

class SplineCameraTest : public ::testing::Test {
protected:
    // The global camera pointer is saved before the camera is made and put back after it is
    // destroyed, so neither step can leave a changed pointer to the next test. CAMF_ACTIVE is
    // needed because a new camera has no flags and its Update does nothing.
    void SetUp() override
    {
        m_pSaved = g_pCurrentCamera;
        m_pCamera = std::make_unique<CSplineCamera>();
        m_pCamera->m_dwCamFlags |= CAMF_ACTIVE;
        m_pCamera->SetScene(nullptr, nullptr);
        g_bCameraFrame = 0;
    }
    void TearDown() override
    {
        m_pCamera.reset();
        g_pCurrentCamera = m_pSaved;
        g_bCameraFrame = 0;
    }
    CSplineCamera& Camera() { return *m_pCamera; }
    // Measures between the two finished matrices, not from m_vOffset, so it shows where Update
    // really put the camera.
    float Distance()
    {
        const C3DMatrix& m = Camera().m_mCamera;
        const Vec3 d(m._41 - Camera().m_mLookAt._41, m._42 - Camera().m_mLookAt._42,
                     m._43 - Camera().m_mLookAt._43);
        return std::sqrt(DotProduct(d, d));
    }

    CCamera* m_pSaved = nullptr;
    std::unique_ptr<CSplineCamera> m_pCamera;
};

TEST_F(SplineCameraTest, NewCameraIsInactiveAndUpdatesNothing)
{
    CSplineCamera camera;
    EXPECT_EQ(0u, camera.m_dwCamFlags);
    // Cleared by hand, so that a 1 afterwards could come only from Update.
    camera.m_bChanged = 0;
    camera.Update(100);
    EXPECT_EQ(0, camera.m_bChanged);
    g_pCurrentCamera = m_pSaved;
}

// Pitch -40 degrees: the camera sits 150 above and behind the point, looking down at it.
TEST_F(SplineCameraTest, DefaultViewOrbitsAt150)
{
    EXPECT_EQ(CAMF_ACTIVE | CAMF_ORBIT | CAMF_LOOKAT_MOVED, Camera().m_dwCamFlags) << "the active bit stays";
    Camera().Update(10);
    EXPECT_NEAR(150.0f, Distance(), 1e-3f);
    const C3DMatrix& m = Camera().m_mCamera;
    // 0.6981317 is 40 degrees in radians: the camera is 150 x 0.643 = 96.4 up and 150 x 0.766 =
    // 114.9 back from the look-at point at the origin.
    EXPECT_NEAR(150.0f * std::sin(0.6981317f), m._42, 1e-3f);
    EXPECT_NEAR(-150.0f * std::cos(0.6981317f), m._43, 1e-3f);
    EXPECT_LT(m._32, 0.0f) << "looks down";
    // The view matrix is the camera matrix's inverse.
    C3DMatrix product;
    MatrixMultiply(&product, &m, &Camera().m_mView);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(r == c ? 1.0f : 0.0f, product.m(r, c), 1e-4f);
    Vec3 p;
    Camera().GetPosition(&p);
    EXPECT_FLOAT_EQ(m._42, p.y);
}

// The offset runs backwards from the look-at point, so distances of 5 to 405 are z values of -5
// down to -405. An offset of 0, which would put the camera on the point itself, also becomes -5.
TEST_F(SplineCameraTest, DistanceIsPulledBackIntoItsLimits)
{
    const struct {
        float fOffsetZ, fWant;
    } cases[] = {{-1000.0f, -405.0f}, {-1.0f, -5.0f}, {0.0f, -5.0f}, {-200.0f, -200.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fOffsetZ);
        Camera().m_vOffset.z = c.fOffsetZ;
        // Writing m_vOffset directly raises no flag, so the orbit is marked as changed here for
        // Update to take the new value.
        Camera().m_dwCamFlags |= CAMF_ORBIT;
        Camera().Update(20);
        EXPECT_FLOAT_EQ(c.fWant, Camera().m_vOffset.z);
        EXPECT_NEAR(-c.fWant, Distance(), 1e-3f);
    }
}

// A look-at move takes 1200 ms; then its track is empty and the point stays.
TEST_F(SplineCameraTest, LookAtMoveTakes1200Ms)
{
    const Vec3 target(100, 0, 50);
    Camera().MoveLookAt(&target, 1000);
    const struct {
        uint32_t dwTime;
        float x, z;
        size_t nKeys;
    } steps[] = {{1000, 0, 0, 2}, {1600, 50, 25, 2}, {2200, 100, 50, 2}, {2201, 100, 50, 0}, {3000, 100, 50, 0}};
    // At 1600 half of the 1200 ms has passed, giving 50 and 25. At exactly 2200 the point has
    // arrived but the two keys are still there; the first update past the end removes them.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.dwTime);
        Camera().Update(s.dwTime);
        EXPECT_FLOAT_EQ(s.x, Camera().m_vLookAt.x);
        EXPECT_FLOAT_EQ(s.z, Camera().m_vLookAt.z);
        EXPECT_FLOAT_EQ(s.x, Camera().m_mLookAt._41);
        EXPECT_EQ(s.nKeys, Camera().m_LookAtTrack.GetKeyCount());
    }
}

// The move starts at 0 and ends at 1200. The unit is shifted during it and again after it, to show
// that the camera reads the unit's position at each update and not just when LookAtObject is
// called.
TEST_F(SplineCameraTest, FollowedObjectPullsTheMoveAndThePoint)
{
    Unit unit(12.0f, 8.0f, Vec3(200, 0, 0));
    Camera().LookAtObject(&unit, 0);
    EXPECT_EQ(&unit, Camera().m_pFollowed);
    EXPECT_FLOAT_EQ(28.0f, Camera().m_fMinDistance) << "radius + 20";
    EXPECT_FLOAT_EQ(5.0f, Camera().m_fLookAtHeight) << "the smaller of 5 and half the height (6)";

    // The unit moves while the camera glides: the move ends where the unit is then.
    unit.SetPosition(300, 0, 0);
    Camera().Update(600);
    unit.SetPosition(400, 0, 0);
    // The end of the move must have been taken from the unit again: the position at the start
    // would give 200, and the one at the last update 300.
    Camera().Update(1200);
    EXPECT_FLOAT_EQ(400.0f, Camera().m_vLookAt.x);
    EXPECT_FLOAT_EQ(6.0f, Camera().m_vLookAt.y);
    unit.SetPosition(450, 0, 10);
    Camera().Update(1300);
    EXPECT_FLOAT_EQ(450.0f, Camera().m_vLookAt.x);
    EXPECT_FLOAT_EQ(10.0f, Camera().m_vLookAt.z);
    EXPECT_EQ(0u, Camera().m_LookAtTrack.GetKeyCount()) << "the move has ended";

    // After the move the point keeps following, raised by half the unit's height.
    unit.SetPosition(500, 0, 20);
    Camera().Update(1400);
    EXPECT_FLOAT_EQ(500.0f, Camera().m_vLookAt.x);
    EXPECT_FLOAT_EQ(20.0f, Camera().m_vLookAt.z);
    EXPECT_FLOAT_EQ(6.0f, Camera().m_vLookAt.y);
    // Following has replaced the 5 set by LookAtObject with half the unit's height, 12 / 2 = 6.
    EXPECT_FLOAT_EQ(6.0f, Camera().m_fLookAtHeight);

    // Forgetting another object changes nothing; forgetting this one stops following.
    Unit other(2.0f, 1.0f, Vec3(0, 0, 0));
    Camera().ForgetObject(&other);
    EXPECT_EQ(&unit, Camera().m_pFollowed);
    Camera().ForgetObject(&unit);
    EXPECT_EQ(nullptr, Camera().m_pFollowed);
}

// LookAtObject lowers the look-at height but does not raise it: half of 30 is 15, so 3 stays,
// while half of 2 is 1 and replaces it. A null object ends the following.
TEST_F(SplineCameraTest, LookAtObjectKeepsTheSmallerLookAtHeight)
{
    Camera().m_fLookAtHeight = 3.0f;
    Unit tall(30.0f, 4.0f, Vec3(0, 0, 0));
    Camera().LookAtObject(&tall, 0);
    EXPECT_FLOAT_EQ(3.0f, Camera().m_fLookAtHeight);
    Unit small(2.0f, 4.0f, Vec3(0, 0, 0));
    Camera().LookAtObject(&small, 0);
    EXPECT_FLOAT_EQ(1.0f, Camera().m_fLookAtHeight);
    Camera().LookAtObject(nullptr, 0);
    EXPECT_EQ(nullptr, Camera().m_pFollowed);
}

TEST_F(SplineCameraTest, LookAtPointBelowTheGroundIsLifted)
{
    // The ground reaches far beyond the orbit's 150, so the extent does not move the camera and
    // the lift is seen alone.
    BoundedGround ground(50.0f, 1000.0f);
    Camera().SetScene(&ground, nullptr);
    const Vec3 target(10, 0, 10);
    Camera().MoveLookAt(&target, 0);
    Camera().Update(1200);
    EXPECT_FLOAT_EQ(50.0f, Camera().m_mLookAt._42);
    // Update clears the flag once it has placed the look-at matrix.
    EXPECT_EQ(0u, Camera().m_dwCamFlags & CAMF_LOOKAT_MOVED);
}

// Camera and ground are both at height 0, so the camera is lifted by 5. At a distance of 100 the
// forward axis must then tip by atan2(5, 100), about 0.05 radians, to stay aimed at the point.
TEST_F(SplineCameraTest, CameraNearTheGroundIsRaisedAndPitchedDown)
{
    BoundedGround ground(0.0f, 1000.0f);
    Camera().SetScene(&ground, nullptr);
    // A flat orbit: the camera would sit at the look-at point's height.
    Camera().m_eOrbit.x = 0.0f;
    Camera().m_vOffset.z = -100.0f;
    Camera().Update(10);
    const C3DMatrix& m = Camera().m_mCamera;
    EXPECT_FLOAT_EQ(5.0f, m._42);
    const float a = std::atan2(5.0f, 100.0f);
    EXPECT_NEAR(-std::sin(a), m._32, 1e-6f) << "forward tips down by atan2(lift, distance)";
    EXPECT_NEAR(std::cos(a), m._33, 1e-6f);
    EXPECT_NEAR(std::cos(a), m._22, 1e-6f);
}

TEST_F(SplineCameraTest, CameraOutsideTheExtentIsMovedBackWithItsPoint)
{
    BoundedGround ground(0.0f, 100.0f);
    Camera().SetScene(&ground, nullptr);
    const Vec3 target(90, 0, 0);
    Camera().m_eOrbit.y = 1.5707964f;  // heading 90 degrees: the camera sits at +x of the point
    Camera().MoveLookAt(&target, 0);
    Camera().Update(1200);
    const C3DMatrix& m = Camera().m_mCamera;
    EXPECT_NEAR(100.0f, m._41, 1e-3f);
    const float fBehind = 150.0f * std::cos(0.6981317f);
    // The camera would stand at 90 + 114.9 = 204.9, which is 104.9 past the edge at 100. The point
    // moves back by the same 104.9, to -14.9, so the view keeps its direction and distance.
    EXPECT_NEAR(90.0f - (90.0f + fBehind - 100.0f), Camera().m_vLookAt.x, 1e-3f);
    // The stored point and its matrix have to shift together, or the two would disagree about
    // where the camera looks.
    EXPECT_FLOAT_EQ(Camera().m_vLookAt.x, Camera().m_mLookAt._41);
}

TEST_F(SplineCameraTest, StopMovingClearsTracksAndFollowing)
{
    Unit unit(4.0f, 1.0f, Vec3(5, 0, 5));
    Camera().LookAtObject(&unit, 0);
    // Gives the orbit track a key of its own, so that finding it empty below proves StopMoving
    // cleared it.
    Camera().m_OrbitTrack.AddKey(100, &Camera().m_vOffset, nullptr, -1);
    Camera().StopMoving();
    EXPECT_EQ(nullptr, Camera().m_pFollowed);
    EXPECT_EQ(0u, Camera().m_LookAtTrack.GetKeyCount());
    EXPECT_EQ(0u, Camera().m_OrbitTrack.GetKeyCount());
    // Stopping leaves both change flags raised. The mask leaves CAMF_ACTIVE out of the comparison.
    EXPECT_EQ(CAMF_ORBIT | CAMF_LOOKAT_MOVED, Camera().m_dwCamFlags & (CAMF_ORBIT | CAMF_LOOKAT_MOVED));
}

} // namespace
