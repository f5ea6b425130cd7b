// Lights: the Direct3D record made from a description, lazy application, the camera
// distance test behind g_bLightingChanged, culling against the viewport's view, and
// moving a description with a node's matrix.
#include "SceneDevice.h"

#include "3DObject.h"

#include <gtest/gtest.h>

namespace {

TEST(LightRecord, ColourAnglesAndFlagsComeFromTheDescription)
{
    CLightDesc d;
    // Each byte becomes a fraction of 255: 0xCC is 204, giving 0.8, and the alpha byte 0x80 is
    // 128, giving 0.502.
    d.m_dwColour = 0x80CCCCCCu;
    D3DLIGHT2 l;
    FillD3DLight(d, true, &l);
    EXPECT_EQ(80u, l.dwSize);
    EXPECT_FLOAT_EQ(0.8f, l.dcvColor.r);
    EXPECT_FLOAT_EQ(0.8f, l.dcvColor.b);
    EXPECT_NEAR(0.502f, l.dcvColor.a, 1e-3f);
    EXPECT_EQ(1.0f, l.dvFalloff);
    // The record holds radians: 0.5236 is 30 degrees for the inner cone and 1.0472 is 60 degrees
    // for the outer one.
    EXPECT_NEAR(0.5236f, l.dvTheta, 1e-4f);
    EXPECT_NEAR(1.0472f, l.dvPhi, 1e-4f);
    EXPECT_EQ(DWORD(D3DLIGHT_ACTIVE | D3DLIGHT_NO_SPECULAR), l.dwFlags);
    // The record of the first call is filled again, so the flags must be assigned and not merged,
    // or the active bit would survive here.
    FillD3DLight(d, false, &l);
    EXPECT_EQ(DWORD(D3DLIGHT_NO_SPECULAR), l.dwFlags);
}

TEST(LightRecord, TransformMovesPositionAndTip)
{
    CLightDesc d;
    d.m_vPosition = Vec3(1, 0, 0);
    d.m_vDirection = Vec3(0, 0, 2);
    C3DMatrix m(1);
    // With row vectors the position (1, 0, 0) turns to (0, 0, -1) and the translation makes it
    // (10, 0, -1). The tip (1, 0, 2) lands on (12, 0, -1), and the difference of the two is the
    // direction (2, 0, 0), free of the translation.
    m._11 = 0; m._13 = -1; m._31 = 1; m._33 = 0;   // a quarter turn about y
    m._41 = 10;
    const CLightDesc* t = TransformLightDesc(d, m);
    EXPECT_EQ(10.0f, t->m_vPosition.x);
    EXPECT_EQ(-1.0f, t->m_vPosition.z);
    EXPECT_EQ(2.0f, t->m_vDirection.x) << "the direction is not normalised";
    EXPECT_EQ(0.0f, t->m_vDirection.z);
}

class LightTest : public SceneDeviceTest {
protected:
    void SetUp() override
    {
        Start();
        g_pCurrentCamera = &g_Cameras[0];
        g_Cameras[0].SetCameraMatrix(C3DMatrix(1));
    }
    void TearDown() override
    {
        g_pCurrentCamera = nullptr;
        SceneDeviceTest::TearDown();
    }
    static D3DLIGHT2 Record(CLight& l)
    {
        D3DLIGHT2 r = {};
        // Direct3D reads dwSize to learn which light structure it was handed, so it is set before
        // GetLight.
        r.dwSize = sizeof r;
        EXPECT_EQ(D3D_OK, l.m_D3DLight.m_pLight->GetLight(&r));
        return r;
    }
};

TEST_F(LightTest, DefaultLightIsAnActivePointLight)
{
    CLight l;
    l.SetDesc(CLightDesc());
    l.Update();
    ASSERT_NE(nullptr, l.m_D3DLight.m_pLight);
    EXPECT_TRUE(l.m_D3DLight.m_dwFlags & LIGHTF_INVIEWPORT) << "a first update joins the viewport";
    const D3DLIGHT2 r = Record(l);
    EXPECT_EQ(1u, r.dltType);
    EXPECT_NEAR(0.502f, r.dcvColor.r, 1e-3f);
    EXPECT_EQ(0.0f, r.dcvColor.a);
    EXPECT_EQ(100.0f, r.dvRange);
    EXPECT_EQ(1.0f, r.dvAttenuation1);
    EXPECT_EQ(DWORD(D3DLIGHT_ACTIVE | D3DLIGHT_NO_SPECULAR), r.dwFlags);
}

TEST_F(LightTest, SettersWaitForUpdate)
{
    CLight l;
    l.SetDesc(CLightDesc());
    l.Update();
    l.SetRange(250.0f);
    // The low byte of a colour is red, which is why 0x0000FF ends up as r = 1.0 below.
    l.SetColour(0x0000FF);
    EXPECT_EQ(100.0f, Record(l).dvRange);
    l.Update();
    EXPECT_EQ(250.0f, Record(l).dvRange);
    EXPECT_EQ(1.0f, Record(l).dcvColor.r);
}

TEST_F(LightTest, DistantPointLightsLeaveTheLightingAlone)
{
    struct Case {
        int type;
        float range;
        uint8_t expect;
    } cases[] = {{1, 100.0f, 0}, {1, 600.0f, 1}, {2, 100.0f, 0}, {3, 100.0f, 1}};
    for (const Case& c : cases) {
        CLight l;
        l.SetType(c.type);
        // The distance is an estimate, the sum of the x and z offsets less half the smaller one;
        // the true distance would be 5000. At 5500 a point light of range 100 leaves the flag at 0
        // and one of range 600 sets it, while a directional light (type 3) sets it at range 100
        // too.
        l.SetPosition(Vec3(4000, 50, 3000));   // d = 7000 - 1500 = 5500
        l.SetRange(c.range);
        g_bLightingChanged = 0;
        l.Update();
        EXPECT_EQ(c.expect, g_bLightingChanged) << "type " << c.type << " range " << c.range;
    }
}

TEST_F(LightTest, WithoutACameraAPointLightCountsAsChanged)
{
    g_pCurrentCamera = nullptr;
    CLight l;
    l.SetPosition(Vec3(40000, 0, 0));
    g_bLightingChanged = 0;
    l.Update();
    EXPECT_EQ(1, g_bLightingChanged);
}

TEST_F(LightTest, LightsBehindTheCameraAreCulledUntilTheyComeBack)
{
    // At z = -200 a range of 150 ends at -50, still behind the camera, but a range of 250 reaches
    // +50 and the light stays active.
    struct Case {
        float z;
        float range;
        bool culled;
    } cases[] = {{-200.0f, 150.0f, true}, {-200.0f, 250.0f, false}, {5200.0f, 150.0f, true}, {100.0f, 10.0f, false},
                 {100.0f, 10.0f + 0.0f, false}};
    for (const Case& c : cases) {
        CLight l;
        l.SetPosition(Vec3(0, 0, c.z));
        l.SetRange(c.range);
        // The first update puts the light into the viewport; the second runs on a light that is
        // already there.
        l.Update();
        l.Update();
        EXPECT_EQ(c.culled, (l.m_D3DLight.m_dwFlags & LIGHTF_CULLED) != 0) << c.z << " " << c.range;
        EXPECT_EQ(!c.culled, (Record(l).dwFlags & D3DLIGHT_ACTIVE) != 0) << "culled lights stay, inactive";
        EXPECT_TRUE(l.m_D3DLight.m_dwFlags & LIGHTF_INVIEWPORT);
    }
    // Off to the side: the light's square misses the screen.
    CLight side;
    side.SetPosition(Vec3(1000, 0, 100));
    side.Update();
    side.Update();
    EXPECT_TRUE(side.m_D3DLight.m_dwFlags & LIGHTF_CULLED);
    side.SetPosition(Vec3(0, 0, 100));
    side.Update();
    EXPECT_FALSE(side.m_D3DLight.m_dwFlags & LIGHTF_CULLED);
    EXPECT_TRUE(Record(side).dwFlags & D3DLIGHT_ACTIVE);
}

TEST_F(LightTest, DirectionalLightsAndViewportsWithoutCameraAreNeverCulled)
{
    CLight d;
    d.SetType(3);
    d.SetPosition(Vec3(0, 0, -9000));
    d.Update();
    d.Update();
    EXPECT_FALSE(d.m_D3DLight.m_dwFlags & LIGHTF_CULLED);
    // Only the viewport loses its camera. The current camera is still set, so culling has to look
    // at the viewport's own.
    viewport[0].SetCamera(nullptr);
    CLight p;
    p.SetPosition(Vec3(0, 0, -9000));
    p.Update();
    p.Update();
    EXPECT_FALSE(p.m_D3DLight.m_dwFlags & LIGHTF_CULLED);
}

TEST_F(LightTest, SwitchOffLeavesTheViewportAndSwitchOnComesBack)
{
    CLight l;
    l.SetDesc(CLightDesc());
    l.Update();
    // Unlike the setters, both switches act on the viewport at once, without an Update.
    l.SwitchOff();
    EXPECT_FALSE(l.m_D3DLight.m_dwFlags & LIGHTF_INVIEWPORT);
    l.SwitchOn();
    EXPECT_TRUE(l.m_D3DLight.m_dwFlags & LIGHTF_INVIEWPORT);
}

} // namespace
