// The look-at marker as the match frame draws it over the scene, compared exactly.
#include "CameraFixture.h"

#include "../scene/RenderDeviceFixture.h"
#include "../scene/ScenePicture.h"

#include "Camera.h"
#include "shell/Shell.h"
#include "match/MatchGlobals.h"

#include <cmath>
#include <cstdlib>

namespace {

class LookAtMarkerPictureTest : public RenderDeviceTest {
protected:
    // The marker and the camera controller are let go while the base fixture is still up; its own
    // teardown comes last. The game clock goes back to 0 because it is a global that later tests
    // in the same run would see.
    void TearDown() override
    {
        FreeLookAtMarker();
        g_CameraController.Release();
        ClearCameraEdgeLists();
        g_dwGameTime = 0;
        RenderDeviceTest::TearDown();
    }
};

D3DMATRIX ToD3D(const C3DMatrix& m)
{
    // A byte copy: both matrix types must hold the same sixteen floats in the same order.
    D3DMATRIX d;
    std::memcpy(&d, &m, sizeof d);
    return d;
}

TEST_F(LookAtMarkerPictureTest, ShimmeringBallAtTheLookAtPoint)
{
    // Colour and depth are both cleared, so the compared picture holds the marker alone and
    // nothing hides it.
    DDBLTFX fx = {};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0;
    ASSERT_EQ(g_lpBackBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    D3DRECT all = {0, 0, 640, 480};
    ASSERT_EQ(m_pViewport->Clear(1, &all, D3DCLEAR_ZBUFFER), D3D_OK);

    // A camera 30 away, a little above the point it orbits.
    CCamera eye;
    eye.LookAt(Vec3(10.0f, 12.0f, -28.0f), Vec3(4.0f, 2.0f, 6.0f));
    D3DMATRIX view = ToD3D(eye.GetViewMatrix());
    // s = cot(0.5) gives a vertical view angle of 1 radian, and 0.75 is 480 / 640, which keeps the
    // ball round. q sends depth 1 to q - q = 0 and depth 1000 to 1.
    const float zn = 1.0f, zf = 1000.0f, s = 1.0f / std::tan(0.5f), q = zf / (zf - zn);
    D3DMATRIX projection = {};
    projection._11 = s * 0.75f;
    projection._22 = s;
    projection._33 = q;
    projection._34 = 1.0f;
    projection._43 = -q * zn;
    g_lpD3DDevice3->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    g_lpD3DDevice3->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);

    _Terrain_Camera* pCamera = g_CameraController->Camera();
    // The same point the view above looks at, which puts the marker in the middle of the picture.
    pCamera->_Look_At_Point = Vec3(4.0f, 2.0f, 6.0f);
    pCamera->_Look_At_Mode = true;
    ASSERT_TRUE(LookAtMarkerWanted());
    // The seed and the clock are fixed before drawing, since the result has to match a stored
    // picture exactly.
    SeedVisualRand(1);
    g_dwGameTime = 4321;

    g_lpD3DDevice3->BeginScene();
    DrawLookAtMarker();
    g_lpD3DDevice3->EndScene();
    const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
    // Stops here on null, because building a std::string from a null pointer is undefined.
    ASSERT_NE(pszRoot, nullptr);
    kvtest::ExpectReferencePicture(std::string(pszRoot) + "/landscape/ref", "look_at_marker",
                                   ScenePictureOf(g_lpBackBuffer));
}

} // namespace
