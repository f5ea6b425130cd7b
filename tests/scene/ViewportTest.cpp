// Viewports: rectangles scaled to the display, the projection, the master light, picking
// outside the rectangle, and the render pass deciding when to draw.
#include "SceneDevice.h"

#include "3DObject.h"
#include "Model.h"

#include "win/d3d.h"

#include <cmath>

namespace {

class ViewportTest : public SceneDeviceTest {};

TEST_F(ViewportTest, RectangleScalesFrom640x480UnitsToTheDisplay)
{
    Start(1024, 768);
    const RECT& r = viewport[0].m_rcScreen;
    EXPECT_EQ(12, r.left);
    EXPECT_EQ(12, r.top);
    EXPECT_EQ(818, r.right);
    EXPECT_EQ(485, r.bottom);
    EXPECT_TRUE(viewport[0].IsPrimary());
    EXPECT_EQ(818, g_rcPrimaryViewport.right);
    EXPECT_EQ(806u, g_PrimaryViewportDesc.dwWidth);
    EXPECT_EQ(44u, g_PrimaryViewportDesc.dwSize);
}

TEST_F(ViewportTest, ProjectionScalesWithTheRectanglesShape)
{
    Start();
    CViewport& v = viewport[1];
    ASSERT_TRUE(v.Create(0, 0, 640, 480));
    EXPECT_FALSE(v.IsPrimary());
    const float n = g_fNearPlane, f = g_fFarPlane;
    EXPECT_EQ(2.0f, v.m_mProjection._11);
    EXPECT_FLOAT_EQ(2.0f, v.m_mProjection._22) << "r is 1 up to the rounding toward zero";
    EXPECT_EQ(f / (n * (f - n)), v.m_mProjection._33);
    EXPECT_EQ(1.0f / n, v.m_mProjection._34);
    EXPECT_EQ(-f / (f - n), v.m_mProjection._43);
    EXPECT_EQ(0.0f, v.m_mProjection._44);
    v.SetRect(0, 0, 640, 240);
    EXPECT_FLOAT_EQ(4.0f, v.m_mProjection._22);
    // A rectangle without height gives a finite projection.
    v.SetRect(0, 0, 640, 0);
    EXPECT_TRUE(std::isfinite(v.m_mProjection._22));
    EXPECT_TRUE(std::isfinite(v.m_mInverseProjection._11));
}

class MasterLightTest : public SceneDeviceTest {
protected:
    void ConfigureEngine(CEngineConfig& c) override { c.LightMaster = int32_t(0x80CCCCCCu); }
};

TEST_F(MasterLightTest, CreationAddsTheMasterLightAndReleaseRemovesIt)
{
    Start();
    ASSERT_NE(g_MasterLight.m_D3DLight.m_pLight, nullptr);
    EXPECT_TRUE(g_MasterLight.m_D3DLight.m_dwFlags & LIGHTF_INVIEWPORT);
    D3DLIGHT2 l = {};
    l.dwSize = sizeof l;
    ASSERT_EQ(D3D_OK, g_MasterLight.m_D3DLight.m_pLight->GetLight(&l));
    EXPECT_EQ(3u, l.dltType);
    EXPECT_FLOAT_EQ(0.8f, l.dcvColor.r);
    EXPECT_FLOAT_EQ(128.0f / 255.0f, l.dcvColor.a);
    EXPECT_EQ(-1.0f, l.dvDirection.y);
    IDirect3DLight* head = nullptr;
    ASSERT_EQ(D3D_OK, viewport[0].m_pViewport->NextLight(nullptr, &head, D3DNEXT_HEAD));
    EXPECT_EQ(g_MasterLight.m_D3DLight.m_pLight, head);
    head->Release();
    viewport[0].Release();
    EXPECT_EQ(nullptr, g_MasterLight.m_D3DLight.m_pLight);
    EXPECT_EQ(0u, viewport[0].m_bActive);
}

TEST_F(ViewportTest, PickOutsideTheRectangleOrWithoutRootTouchesNothing)
{
    Start();
    g_PickRequest.x = 1234;
    g_pPickViewport = nullptr;
    Vec3 out(7, 7, 7);
    C3DObject* hit = reinterpret_cast<C3DObject*>(uintptr_t(1));
    EXPECT_FALSE(viewport[0].Pick(&out, 100, 100, &hit)) << "no root";
    C3DObject root;
    viewport[0].m_pRoot = &root;
    EXPECT_FALSE(viewport[0].Pick(&out, 2, 2, &hit)) << "outside (8, 8)-(512, 304)";
    EXPECT_EQ(1234, g_PickRequest.x);
    EXPECT_EQ(nullptr, g_pPickViewport);
    EXPECT_EQ(7.0f, out.x);
    viewport[0].m_pRoot = nullptr;
}

TEST_F(ViewportTest, NothingChangedMeansNoSceneButTheGovernorStillCounts)
{
    Start();
    C3DObject root;
    viewport[0].m_pRoot = &root;
    root.Show();
    ASSERT_EQ(1, RenderFrame(100));
    EXPECT_EQ(0, g_bSceneChanged);
    EXPECT_EQ(0, g_DefaultCameras[0].m_bChanged);
    const uint64_t scenes = KvD3DScenesBegun();
    const int32_t frames = g_FrameRateGovernor.m_nFrames;
    EXPECT_EQ(0, RenderFrame(200));
    EXPECT_EQ(scenes, KvD3DScenesBegun()) << "no BeginScene";
    EXPECT_EQ(frames + 1, g_FrameRateGovernor.m_nFrames);
    // A camera move asks for a new picture.
    g_DefaultCameras[0].Translate(0, 0, 1);
    EXPECT_EQ(1, RenderFrame(300));
    EXPECT_EQ(scenes + 1, KvD3DScenesBegun());
    viewport[0].m_pRoot = nullptr;
}

TEST_F(ViewportTest, NodesQueuedTwiceAreDeletedOnce)
{
    Start();
    C3DObject root;
    C3DObject* a = new C3DObject();
    root.Attach(a, 0);
    g_DeadObjects.push_back(a);
    g_DeadObjects.push_back(a);
    DeleteQueuedObjects();
    EXPECT_TRUE(g_DeadObjects.empty());
    EXPECT_EQ(nullptr, root.pFirstChild);
}

class FarPlaneTest : public SceneDeviceTest {
protected:
    void ConfigureEngine(CEngineConfig& c) override { std::snprintf(c.Defines, sizeof c.Defines, "%s", m_pszDefines); }
    const char* m_pszDefines = "";
};

TEST_F(FarPlaneTest, YonDefineSetsTheFarPlane)
{
    m_pszDefines = "YON=8000";
    Start();
    EXPECT_EQ(8000.0f, g_fFarPlane);
}

TEST_F(FarPlaneTest, YonOfZeroKeepsTheDefault)
{
    m_pszDefines = "YON=0";
    Start();
    EXPECT_EQ(5000.0f, g_fFarPlane);
}

} // namespace
