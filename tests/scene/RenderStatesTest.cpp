// The render pass's start-up states and the global render states: what reaches the
// device, the fog colour from the engine defines, and changes that are not changes.
#include "SceneDevice.h"

#include "Direct3DDevice.h"

#include <cstdio>
#include <cstring>

namespace {

// Reads render and light states back from the Direct3D device to see what the engine's setters
// left there. A test may change m_pszDefines, then calls Start, which runs ConfigureEngine and the
// start-up of the render pass, and then compares the device with the global g_RenderStates. The
// defines must be set before Start, as the fog is taken from them during start-up. The base class
// resets g_RenderStates after each test.
class RenderStatesTest : public SceneDeviceTest {
protected:
    void ConfigureEngine(CEngineConfig& c) override
    {
        // The text goes through "%s", so a percent sign in it stays text, and snprintf cuts it to
        // the array and ends it with a zero.
        std::snprintf(c.Defines, sizeof c.Defines, "%s", m_pszDefines);
        c.LightAmbient = 0x00404040;
        c.Smoothing = 1;
    }
    DWORD RenderState(D3DRENDERSTATETYPE s)
    {
        // A filler that no test expects, so a query that writes nothing cannot pass by chance.
        DWORD v = 0xDEADBEEF;
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one.
        EXPECT_EQ(D3D_OK, g_lpD3DDevice3->GetRenderState(s, &v));
        return v;
    }
    DWORD LightState(D3DLIGHTSTATETYPE s)
    {
        DWORD v = 0xDEADBEEF;
        EXPECT_EQ(D3D_OK, g_lpD3DDevice3->GetLightState(s, &v));
        return v;
    }
    // The device keeps floats as the DWORD with the same bits, so they are compared in that form:
    // 1300.0f is 0x44A28000. The copy by memcpy avoids reading a float through a DWORD pointer.
    static DWORD Bits(float f)
    {
        DWORD d;
        std::memcpy(&d, &f, 4);
        return d;
    }
    const char* m_pszDefines = "";
};

TEST_F(RenderStatesTest, StartUpSetsTheViewportsInitialStates)
{
    Start();
    EXPECT_EQ(1u, RenderState(D3DRENDERSTATE_ZENABLE));
    EXPECT_EQ(1u, RenderState(D3DRENDERSTATE_ZWRITEENABLE));
    EXPECT_EQ(DWORD(D3DCMP_LESSEQUAL), RenderState(D3DRENDERSTATE_ZFUNC));
    // 2 is Direct3D's linear filter, chosen because ConfigureEngine sets Smoothing to 1.
    EXPECT_EQ(2u, RenderState(D3DRENDERSTATE_TEXTUREMAG)) << "smoothing gives linear filtering";
    EXPECT_EQ(2u, RenderState(D3DRENDERSTATE_TEXTUREMIN));
    EXPECT_EQ(DWORD(D3DTBLEND_MODULATE), RenderState(D3DRENDERSTATE_TEXTUREMAPBLEND));
    EXPECT_EQ(DWORD(D3DCULL_CCW), RenderState(D3DRENDERSTATE_CULLMODE));
    EXPECT_EQ(1u, RenderState(D3DRENDERSTATE_COLORKEYENABLE));
    EXPECT_EQ(0x00404040u, LightState(D3DLIGHTSTATE_AMBIENT));
    EXPECT_EQ(DWORD(D3DSHADE_GOURAUD), RenderState(D3DRENDERSTATE_SHADEMODE));
    EXPECT_EQ(DWORD(D3DFILL_SOLID), RenderState(D3DRENDERSTATE_FILLMODE));
    EXPECT_EQ(1u, RenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE));
}

TEST_F(RenderStatesTest, WithoutFogDefinesTheFogIsPaleBlueTo1300)
{
    Start();
    EXPECT_EQ(0xFFC8C8u, g_RenderStates.m_dwFogColour);
    EXPECT_EQ(1300.0f, g_RenderStates.m_fFogEnd);
    EXPECT_EQ(0xFFC8C8u, g_RenderStates.GetBackgroundColour()) << "the background takes the fog colour";
    // The engine packs red in the low byte and the device wants it in the third. 0xFFC8C8 is red
    // C8, green C8, blue FF, which gives C8C8FF under an alpha byte of 80.
    EXPECT_EQ(0x80C8C8FFu, RenderState(D3DRENDERSTATE_FOGCOLOR));
    EXPECT_EQ(DWORD(D3DFOG_LINEAR), LightState(D3DLIGHTSTATE_FOGMODE));
    EXPECT_EQ(Bits(1300.0f), LightState(D3DLIGHTSTATE_FOGEND));
    EXPECT_EQ(Bits(1.0f), LightState(D3DLIGHTSTATE_FOGDENSITY));
}

TEST_F(RenderStatesTest, FogOfOnesIsBlack)
{
    m_pszDefines = "FOGR=1 FOGG=1 FOGB=1 FOGSTART=100 FOGEND=900";
    Start();
    // Packed as they stand, three ones would give 0x010101. This combination is taken as plain
    // black instead.
    EXPECT_EQ(0u, g_RenderStates.m_dwFogColour);
    EXPECT_EQ(100.0f, g_RenderStates.m_fFogStart);
    EXPECT_EQ(900.0f, g_RenderStates.m_fFogEnd);
}

TEST_F(RenderStatesTest, OneFogComponentAloneIsTaken)
{
    m_pszDefines = "FOGR=10";
    Start();
    // Red is the low byte, so 10 alone packs to 10. The missing components count as 0, and the
    // pale blue default is not used.
    EXPECT_EQ(10u, g_RenderStates.m_dwFogColour);
}

TEST_F(RenderStatesTest, UnchangedFogTouchesNothing)
{
    Start();
    // Differs from the fog colour on purpose: a SetFog that did its work would put the fog colour
    // back into the background.
    g_RenderStates.SetBackgroundColour(0x123456);
    g_PrimaryViewportDesc.dwSize = 0;
    const uint64_t scenes = KvD3DScenesBegun();
    g_RenderStates.SetFog(g_RenderStates.m_dwFogColour, g_RenderStates.m_fFogStart, g_RenderStates.m_fFogEnd,
                          g_RenderStates.m_fFarPlane);
    EXPECT_EQ(0x123456u, g_RenderStates.GetBackgroundColour());
    EXPECT_EQ(scenes, KvD3DScenesBegun());
    // A new end reaches the device.
    g_RenderStates.SetFog(g_RenderStates.m_dwFogColour, 0.0f, 2000.0f, g_RenderStates.m_fFarPlane);
    // Only now do the values differ, so this call passes the early exit that the one above took.
    EXPECT_EQ(Bits(2000.0f), LightState(D3DLIGHTSTATE_FOGEND));
    EXPECT_EQ(scenes + 1, KvD3DScenesBegun()) << "one immediate execution, in its own scene";
}

TEST_F(RenderStatesTest, TableFogWithoutVertexFog)
{
    Start();
    // With vertex fog off the distances go to the fog table render states instead of the light
    // states read in the tests above.
    g_bVertexFog = 0;
    g_RenderStates.SetFog(0x0000FF, 10.0f, 500.0f, 5000.0f);
    // Red 255 moves from the low byte to the third, again under alpha 80.
    EXPECT_EQ(0x80FF0000u, RenderState(D3DRENDERSTATE_FOGCOLOR));
    EXPECT_EQ(DWORD(D3DFOG_LINEAR), RenderState(D3DRENDERSTATE_FOGTABLEMODE));
    EXPECT_EQ(Bits(10.0f), RenderState(D3DRENDERSTATE_FOGTABLESTART));
    EXPECT_EQ(Bits(500.0f), RenderState(D3DRENDERSTATE_FOGTABLEEND));
}

TEST_F(RenderStatesTest, SettersReachTheDevice)
{
    Start();
    g_RenderStates.SetWireframe();
    EXPECT_EQ(DWORD(D3DFILL_WIREFRAME), RenderState(D3DRENDERSTATE_FILLMODE));
    g_RenderStates.SetFlatShading();
    EXPECT_EQ(DWORD(D3DSHADE_FLAT), RenderState(D3DRENDERSTATE_SHADEMODE));
    g_RenderStates.EnableFog(1);
    EXPECT_EQ(1u, RenderState(D3DRENDERSTATE_FOGENABLE));
    g_RenderStates.SetAmbientLight(0x00102030);
    EXPECT_EQ(0x00102030u, LightState(D3DLIGHTSTATE_AMBIENT));
    g_RenderStates.SetDither(1);
    EXPECT_EQ(1u, RenderState(D3DRENDERSTATE_DITHERENABLE));
    EXPECT_EQ(1, g_RenderStates.m_bDither);
}

TEST_F(RenderStatesTest, BackgroundColourIsTheDiffuseColourByBytes)
{
    Start();
    // Red is the low byte, so FF in the third byte is full blue, and the material's diffuse colour
    // becomes (0, 0, 1).
    g_RenderStates.SetBackgroundColour(0x00FF0000);
    D3DMATERIAL m = {};
    m.dwSize = sizeof m;
    ASSERT_NE(nullptr, g_pBackground->m_pMaterial);
    ASSERT_EQ(D3D_OK, g_pBackground->m_pMaterial->GetMaterial(&m));
    EXPECT_EQ(0.0f, m.diffuse.r);
    EXPECT_EQ(0.0f, m.diffuse.g);
    EXPECT_EQ(1.0f, m.diffuse.b);
    EXPECT_EQ(0.0f, m.diffuse.a);
    EXPECT_EQ(1u, m.dwRampSize);
}

} // namespace
