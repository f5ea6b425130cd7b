// Viewports: rectangles scaled to the display, the projection, the master light, picking
// outside the rectangle, and the render pass deciding when to draw.
#include "SceneDevice.h"

#include "3DObject.h"
#include "Model.h"
#include "TexturePool.h"

#include "win/d3d.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Drives viewports through a real scene device. Start brings up the engine with viewport[0] in
// place, RenderFrame returns 1 when it drew and 0 when nothing had changed, and PresentFrame
// brings the picture to the front. Viewports, cameras and the change flags are globals, so tests
// set them directly and detach any root that lives on their own stack before it is destroyed.
// Derived fixtures supply engine settings, which must be ready before Start.
class ViewportTest : public SceneDeviceTest {};

TEST_F(ViewportTest, RectangleScalesFrom640x480UnitsToTheDisplay)
{
    Start(1024, 768);
    // The rectangle is (8, 8)-(512, 304) in 640x480 units, scaled here by 1.6. Origin and size are
    // cut to whole pixels separately: 8 gives 12 and the width 504 gives 806, so right is 12 + 806
    // = 818. Scaling 512 directly would give 819.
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
    // These terms are the usual perspective matrix divided by the near plane. At z = n the depth
    // comes out as 0 with w = 1; at z = f both z and w are f / n, so the depth is 1.
    EXPECT_EQ(f / (n * (f - n)), v.m_mProjection._33);
    EXPECT_EQ(1.0f / n, v.m_mProjection._34);
    EXPECT_EQ(-f / (f - n), v.m_mProjection._43);
    EXPECT_EQ(0.0f, v.m_mProjection._44);
    v.SetRect(0, 0, 640, 240);
    // Height scales against a 4:3 shape: half the height at the same width doubles the entry from
    // 2 to 4.
    EXPECT_FLOAT_EQ(4.0f, v.m_mProjection._22);
    // A rectangle without height gives a finite projection.
    v.SetRect(0, 0, 640, 0);
    EXPECT_TRUE(std::isfinite(v.m_mProjection._22));
    EXPECT_TRUE(std::isfinite(v.m_mInverseProjection._11));
}

class MasterLightTest : public SceneDeviceTest {
protected:
    // The colour is packed as alpha, red, green, blue: 0x80 is 128 / 255 and 0xCC is 204 / 255 =
    // 0.8. The cast is needed because the setting is a signed integer.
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
    // Type 3 is D3DLIGHT_DIRECTIONAL.
    EXPECT_EQ(3u, l.dltType);
    EXPECT_FLOAT_EQ(0.8f, l.dcvColor.r);
    EXPECT_FLOAT_EQ(128.0f / 255.0f, l.dcvColor.a);
    EXPECT_EQ(-1.0f, l.dvDirection.y);
    IDirect3DLight* head = nullptr;
    ASSERT_EQ(D3D_OK, viewport[0].m_pViewport->NextLight(nullptr, &head, D3DNEXT_HEAD));
    EXPECT_EQ(g_MasterLight.m_D3DLight.m_pLight, head);
    // NextLight hands out a reference of its own, which has to be given back before the viewport
    // is released.
    head->Release();
    viewport[0].Release();
    EXPECT_EQ(nullptr, g_MasterLight.m_D3DLight.m_pLight);
    EXPECT_EQ(0u, viewport[0].m_bActive);
}

TEST_F(ViewportTest, PickOutsideTheRectangleOrWithoutRootTouchesNothing)
{
    Start();
    // Marker values: a pick that is turned down must leave the request, the pick viewport and the
    // output point as they were.
    g_PickRequest.x = 1234;
    g_pPickViewport = nullptr;
    Vec3 out(7, 7, 7);
    C3DObject* hit = reinterpret_cast<C3DObject*>(uintptr_t(1));
    EXPECT_FALSE(viewport[0].Pick(&out, 100, 100, &hit)) << "no root";
    C3DObject root;
    // With a root set, the next refusal can come from the rectangle alone.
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
    // The first frame draws and clears both change flags; without that the next call would draw
    // again.
    ASSERT_EQ(1, RenderFrame(100));
    EXPECT_EQ(0, g_bSceneChanged);
    EXPECT_EQ(0, g_Cameras[0].m_bChanged);
    const uint64_t scenes = KvD3DScenesBegun();
    const int32_t frames = g_FrameRateGovernor.m_nFrames;
    // Skipping the drawing still adds one to the governor's frame count, although no scene is
    // begun.
    EXPECT_EQ(0, RenderFrame(200));
    EXPECT_EQ(scenes, KvD3DScenesBegun()) << "no BeginScene";
    EXPECT_EQ(frames + 1, g_FrameRateGovernor.m_nFrames);
    // A camera move asks for a new picture.
    g_Cameras[0].Translate(0, 0, 1);
    EXPECT_EQ(1, RenderFrame(300));
    EXPECT_EQ(scenes + 1, KvD3DScenesBegun());
    viewport[0].m_pRoot = nullptr;
}

TEST_F(ViewportTest, TheTexturePoolIsUpdatedOnceForEveryRenderedFrame)
{
    Start();
    C3DObject root;
    viewport[0].m_pRoot = &root;
    root.Show();
    const uint32_t updates = g_TexturePool.GetUpdateCount();
    ASSERT_EQ(1, RenderFrame(100));
    EXPECT_EQ(updates + 1, g_TexturePool.GetUpdateCount());
    EXPECT_EQ(0, RenderFrame(200));
    EXPECT_EQ(updates + 1, g_TexturePool.GetUpdateCount()) << "no frame, no update";
    g_Cameras[0].Translate(0, 0, 1);
    ASSERT_EQ(1, RenderFrame(300));
    EXPECT_EQ(updates + 2, g_TexturePool.GetUpdateCount());
    viewport[0].m_pRoot = nullptr;
}

TEST_F(ViewportTest, NodesQueuedTwiceAreDeletedOnce)
{
    Start();
    C3DObject root;
    C3DObject* a = new C3DObject();
    root.Attach(a, 0);
    // The queue takes over the node, so the test must not delete it. Deleting it for both entries
    // would free it twice; deleting it once also unlinks it from its parent.
    g_DeadObjects.push_back(a);
    g_DeadObjects.push_back(a);
    DeleteQueuedObjects();
    EXPECT_TRUE(g_DeadObjects.empty());
    EXPECT_EQ(nullptr, root.pFirstChild);
}

// One log shared by the roots and the effects hook, so that their entries stand in the true
// drawing order. It is cleared before each frame under test.
std::vector<std::string>& Order()
{
    static std::vector<std::string> s;
    return s;
}

// A root that notes when its viewport renders it.
class NotingRoot : public C3DObject {
public:
    explicit NotingRoot(const char* pszName) : m_pszName(pszName) {}
    int Render() override
    {
        Order().push_back(m_pszName);
        return 1;
    }
    // Holds the pointer without copying, so the name has to outlive the root; string literals do.
    const char* m_pszName;
};

TEST_F(ViewportTest, SwappedViewsDrawTheMainViewLastAndEffectsFollowViewportZero)
{
    Start();
    NotingRoot r0("v0"), r1("v1"), r2("v2");
    ASSERT_TRUE(viewport[1].Create(0, 0, 100, 100));
    ASSERT_TRUE(viewport[2].Create(100, 0, 100, 100));
    CViewport* vps[3] = {&viewport[0], &viewport[1], &viewport[2]};
    NotingRoot* roots[3] = {&r0, &r1, &r2};
    for (int i = 0; i < 3; ++i) {
        vps[i]->m_pRoot = roots[i];
        vps[i]->SetCamera(&g_Cameras[i]);
        vps[i]->m_bActive = 1;
    }
    // The hook is a plain function pointer, so the lambda may capture nothing and reaches the log
    // through Order.
    g_pfnDrawEffectLists = [](IDirect3DDevice3*) { Order().push_back("effects"); };
    Order().clear();
    g_bSceneChanged = 1;
    ASSERT_EQ(1, RenderFrame(10));
    EXPECT_EQ((std::vector<std::string>{"v0", "effects", "v1", "v2"}), Order());
    Order().clear();
    g_bViewsSwapped = 1;
    EXPECT_EQ(2, Main_Viewport());
    EXPECT_EQ(0, GetSecondViewIndex());
    // The frame before cleared the flag, so it is raised again; swapping the views is not relied
    // on to cause a redraw.
    g_bSceneChanged = 1;
    ASSERT_EQ(1, RenderFrame(20));
    // The effects stay directly behind v0 although v0 has moved from first place to last.
    EXPECT_EQ((std::vector<std::string>{"v1", "v2", "v0", "effects"}), Order());
    g_pfnDrawEffectLists = nullptr;
    for (CViewport* v : vps)
        v->m_pRoot = nullptr;
}

TEST_F(ViewportTest, WithoutFlippingEachRenderedViewportIsBlittedOnce)
{
    Start();
    C3DObject root;
    viewport[0].m_pRoot = &root;
    root.Show();
    // With flipping and full screen off, PresentFrame copies rectangles from the back buffer to
    // the front.
    g_bUseFlip = 0;
    g_bFullScreen = 0;
    // Mark the back buffer inside and outside the viewport.
    KvSurfaceMemory back, front;
    ASSERT_TRUE(KvGetSurfaceMemory(g_lpBackBuffer, &back));
    ASSERT_TRUE(KvGetSurfaceMemory(g_lpPrimary, &front));
    ASSERT_EQ(1, RenderFrame(10));
    // The marks are set after rendering, which could otherwise draw over them. A pixel takes 2
    // bytes, so column 2 is byte 4 and column 100 is byte 200.
    back.pBits[back.lPitch * 2 + 4] = 0x55;       // (2, 2): outside the viewport
    back.pBits[back.lPitch * 100 + 200] = 0x66;   // (100, 100): inside
    back.pBits[back.lPitch * 100 + 201] = 0x77;
    EXPECT_EQ(1, PresentFrame());
    EXPECT_EQ(0u, viewport[0].m_bPresent);
    EXPECT_NE(0x55, front.pBits[front.lPitch * 2 + 4]);
    EXPECT_EQ(0x66, front.pBits[front.lPitch * 100 + 200]);
    // Nothing rendered since: nothing blitted.
    back.pBits[back.lPitch * 100 + 200] = 0x11;
    // The present flag was cleared by the first call, so this one succeeds without copying: the
    // front keeps 0x66 while the back holds 0x11.
    EXPECT_EQ(1, PresentFrame());
    EXPECT_EQ(0x66, front.pBits[front.lPitch * 100 + 200]);
    viewport[0].m_pRoot = nullptr;
    g_bUseFlip = 1;
    g_bFullScreen = 1;
}

class FarPlaneTest : public SceneDeviceTest {
protected:
    // Copies the text into the fixed-size field, cut to fit. A test has to set the pointer before
    // calling Start.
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
    // Zero is not taken over as a distance; the far plane stays at 5000.
    EXPECT_EQ(5000.0f, g_fFarPlane);
}

} // namespace
