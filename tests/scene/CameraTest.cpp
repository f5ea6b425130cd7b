// The engine camera: moves along its own axes, placing by the rotation's order code,
// turning the view by angle changes, reading angles back and the attached node.
#include "Camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Cameras make themselves current when built; the tests put the previous one back.
class CameraTest : public ::testing::Test {
protected:
    void TearDown() override { g_pCurrentCamera = m_pSaved; }
    CCamera* m_pSaved = g_pCurrentCamera;
};

void ExpectMatrixNear(const C3DMatrix& a, const C3DMatrix& b, float fTolerance = 1e-6f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m(r, c), b.m(r, c), fTolerance) << "row " << r << " column " << c;
}

TEST_F(CameraTest, NewCameraIsCurrentAndAtRest)
{
    CCamera camera;
    EXPECT_EQ(&camera, g_pCurrentCamera);
    EXPECT_EQ(513, camera.m_eRotation.m_nOrder);
    ExpectMatrixNear(C3DMatrix(1), camera.m_mView, 0.0f);
    ExpectMatrixNear(C3DMatrix(1), camera.m_mCamera, 0.0f);
    EXPECT_EQ(1, camera.m_bChanged);
}

TEST_F(CameraTest, TranslateMovesAlongTheCameraAxes)
{
    CCamera camera;
    camera.m_bChanged = 0;
    camera.Translate(0, 0, 10);
    Vec3 p;
    camera.GetPosition(&p);
    EXPECT_FLOAT_EQ(0.0f, p.x);
    EXPECT_FLOAT_EQ(0.0f, p.y);
    EXPECT_FLOAT_EQ(10.0f, p.z);
    EXPECT_FLOAT_EQ(-10.0f, camera.m_mView._43);
    EXPECT_FLOAT_EQ(10.0f, camera.m_mCamera._43);
    EXPECT_EQ(1, camera.m_bChanged);

    // Turned by 90 degrees about y, the camera's forward axis is world +x.
    camera.Reset();
    C3DMatrix m(1);
    m._11 = 0; m._13 = -1;
    m._31 = 1; m._33 = 0;
    camera.SetCameraMatrix(m);
    camera.Translate(0, 0, 5);
    camera.GetPosition(&p);
    EXPECT_FLOAT_EQ(5.0f, p.x);
    EXPECT_FLOAT_EQ(0.0f, p.z);
}

// SetPosition builds the rotation of the order code; other codes give the identity.
TEST_F(CameraTest, SetPositionBuildsTheRotationOfTheOrderCode)
{
    const float x = 0.3f, y = 0.5f, z = 0.1f;
    const float cx = std::cos(x), sx = std::sin(x), cy = std::cos(y), sy = std::sin(y), cz = std::cos(z),
                sz = std::sin(z);
    struct Case {
        int nOrder;
        float rows[3][3];
    } cases[] = {
        {513,
         {{cy * cz + sx * sy * sz, sx * sy * cz - cy * sz, cx * sy},
          {cx * sz, cx * cz, -sx},
          {sx * cy * sz - sy * cz, sx * cy * cz + sy * sz, cx * cy}}},
        {258,
         {{cy * cz - sx * sy * sz, -cx * sz, sx * cy * sz + sy * cz},
          {sx * sy * cz + cy * sz, cx * cz, sy * sz - sx * cy * cz},
          {-cx * sy, sx, cx * cy}}},
        {528, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nOrder);
        CCamera camera;
        camera.m_eRotation.x = x;
        camera.m_eRotation.y = y;
        camera.m_eRotation.z = z;
        camera.m_eRotation.m_nOrder = c.nOrder;
        camera.SetPosition(7, 8, 9);
        C3DMatrix want(1);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                want.m(r, k) = c.rows[r][k];
        want._41 = 7;
        want._42 = 8;
        want._43 = 9;
        ExpectMatrixNear(want, camera.m_mCamera);
        ExpectMatrixNear(want, camera.m_mView);
        Vec3 p;
        camera.GetPosition(&p);
        EXPECT_FLOAT_EQ(8.0f, p.y);
    }
}

TEST_F(CameraTest, SetRotationTurnsTheViewByTheChangeOnly)
{
    CCamera camera;
    camera.SetPosition(1, 2, 3);
    camera.SetRotation(0.1f, 0.2f, 0.3f);
    const C3DMatrix view = camera.m_mView;
    const C3DMatrix built = camera.m_mCamera;

    // The same angles again: the view stays, the camera matrix is rebuilt.
    camera.m_mCamera = C3DMatrix(0);
    camera.m_bChanged = 0;
    camera.SetRotation(0.1f, 0.2f, 0.3f);
    ExpectMatrixNear(view, camera.m_mView, 0.0f);
    ExpectMatrixNear(built, camera.m_mCamera, 0.0f);
    EXPECT_EQ(1, camera.m_bChanged);

    // The camera matrix is the identity turned about X, Y and Z by the negated angles.
    C3DMatrix want(1);
    MatrixRotateX(&want, -0.1f);
    MatrixRotateY(&want, -0.2f);
    MatrixRotateZ(&want, -0.3f);
    want._41 = 1;
    want._42 = 2;
    want._43 = 3;
    ExpectMatrixNear(want, camera.m_mCamera);

    CEuler e;
    camera.GetRotation(&e);
    EXPECT_FLOAT_EQ(0.2f, e.y);
    EXPECT_EQ(513, e.m_nOrder);
}

// About X column 1 becomes cos a c1 + sin a c2; about Y column 0 cos a c0 - sin a c2;
// about Z column 0 cos a c0 + sin a c1 (all four rows). Zero leaves the matrix as it is.
TEST_F(CameraTest, MatrixRotationsPostMultiplyAllRows)
{
    const float a = 0.25f, c = std::cos(a), s = std::sin(a);
    C3DMatrix m(1);
    m._41 = 2; m._42 = 3; m._43 = 4;
    C3DMatrix x = m, y = m, z = m, none = m;
    MatrixRotateX(&x, a);
    MatrixRotateY(&y, a);
    MatrixRotateZ(&z, a);
    MatrixRotateX(&none, 0.0f);
    EXPECT_FLOAT_EQ(c * 3 + s * 4, x._42);
    EXPECT_FLOAT_EQ(c * 4 - s * 3, x._43);
    EXPECT_FLOAT_EQ(c * 2 - s * 4, y._41);
    EXPECT_FLOAT_EQ(c * 4 + s * 2, y._43);
    EXPECT_FLOAT_EQ(c * 2 + s * 3, z._41);
    EXPECT_FLOAT_EQ(c * 3 - s * 2, z._42);
    ExpectMatrixNear(m, none, 0.0f);
}

TEST_F(CameraTest, RenderAttachedReadsPositionAndAnglesBack)
{
    struct Case {
        int nOrder;
        float x, y, z;
    } cases[] = {{513, 0.3f, 0.5f, 0.1f}, {258, -0.2f, 1.0f, 0.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nOrder);
        CCamera camera;
        camera.m_eRotation.x = c.x;
        camera.m_eRotation.y = c.y;
        camera.m_eRotation.z = c.z;
        camera.m_eRotation.m_nOrder = c.nOrder;
        camera.SetPosition(4, 5, 6);
        camera.m_eRotation.x = camera.m_eRotation.y = camera.m_eRotation.z = 0;
        camera.m_vPosition = Vec3(0, 0, 0);
        camera.RenderAttached();
        EXPECT_NEAR(c.x, camera.m_eRotation.x, 1e-5f);
        EXPECT_NEAR(c.y, camera.m_eRotation.y, 1e-5f);
        EXPECT_NEAR(c.z, camera.m_eRotation.z, 1e-5f);
        EXPECT_FLOAT_EQ(5.0f, camera.m_vPosition.y);
    }
    // 528 is only read back: y from asin of m[0][2].
    CCamera camera;
    camera.m_eRotation.m_nOrder = 528;
    C3DMatrix m(1);
    MatrixRotateY(&m, 0.4f);
    camera.SetCameraMatrix(m);
    camera.RenderAttached();
    EXPECT_NEAR(std::asin(m._13), camera.m_eRotation.y, 1e-6f);
    EXPECT_NEAR(0.0f, camera.m_eRotation.x, 1e-6f);
}

TEST_F(CameraTest, AttachedNodesFollowTheCamera)
{
    CCamera camera;
    camera.SetPosition(100, 20, -50);
    C3DObject* pChild = new C3DObject;
    pChild->SetPosition(0, 0, 10);
    camera.m_Object.Attach(pChild, 0);
    camera.PrepareRender();
    const Vec3 p = *pChild->GetWorldPosition();
    EXPECT_FLOAT_EQ(100.0f, p.x);
    EXPECT_FLOAT_EQ(20.0f, p.y);
    EXPECT_FLOAT_EQ(-40.0f, p.z);

    camera.DetachObject(pChild);
    EXPECT_EQ(nullptr, camera.m_Object.pFirstChild);
    delete pChild;
}

TEST_F(CameraTest, LockIsReentrant)
{
    CCamera camera;
    camera.Lock();
    {
        CCameraLock again(camera);
    }
    camera.Unlock();
}

} // namespace
