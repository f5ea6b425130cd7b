// The whole path from a model file to the screen: a lit, textured cube in fog drawn by the
// render pass at 640x480x16, a key-framed child, two viewports, screen rectangles from the
// clip status, picking the nearest node, and the sky behind a scene.
#include "SceneDevice.h"
#include "ScenePicture.h"

#include "3DObject.h"
#include "Material.h"
#include "Model.h"
#include "Sky.h"
#include "ModelAnim.h"
#include "TextureCache.h"
#include "bmpconv.h"

#include "../engine/TempDir.h"
#include "DescribedModel.h"

#include "win/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* kCube = R"(
material checks
    colour 255 255 255
    texture check.bmp
end
material red
    colour 220 40 40
end
node cube
    box checks 0 0 0 20 20 20
end
)";

class SceneRenderTest : public SceneDeviceTest {
protected:
    void SetUp() override
    {
        m_dir.UseAsGameFolders();
        std::vector<uint32_t> p(16 * 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                p[size_t(y * 16 + x)] = ((x / 4 + y / 4) & 1) ? 0x00F0C020u : 0x002040C0u;
        ASSERT_TRUE(SavePictureAsBitmap(m_dir.Path("game/textures/check.bmp").c_str(), 16, 16, p.data(), 24));
        g_bTextureCacheEnabled = 0;
    }
    void ConfigureEngine(CEngineConfig& c) override
    {
        std::snprintf(c.Textures, sizeof c.Textures, "%s", PlatformGamePathOf(m_dir.Path("game/textures")).c_str());
        c.ReadFromLibrary = 0;
        c.Fog = m_bFog;
        c.LightAmbient = 0x00303030;
        c.LightMaster = int32_t(0x00E0E0E0);
        std::snprintf(c.Defines, sizeof c.Defines, "FOGR=90 FOGG=100 FOGB=120 FOGSTART=40 FOGEND=110");
    }
    void TearDown() override
    {
        for (CViewport& v : viewport)
            v.m_pRoot = nullptr;
        m_Root.Destroy();
        delete m_pModel;
        m_pModel = nullptr;
        SceneDeviceTest::TearDown();
        g_bTextureCacheEnabled = 1;
    }
    // The cube on a root, the first camera looking at it from above and in front.
    C3DObject* Scene(const char* pszModel = kCube)
    {
        m_pModel = LoadDescribedModel(pszModel);
        if (!m_pModel)
            return nullptr;
        C3DObject* node = new C3DObject();
        node->Init(m_pModel, nullptr, 0x10000000);
        m_Root.Attach(node, 0);
        viewport[0].m_pRoot = &m_Root;
        g_Cameras[0].LookAt(Vec3(30, 35, -50), Vec3(0, 0, 0));
        m_Root.Show();
        return node;
    }
    // The sky's picture, from deep blue at the zenith (the top row) to white at the horizon,
    // and a cloud atlas (black: clear) unless the test brings its own.
    void SaveSkyPictures(bool bClouds)
    {
        std::vector<uint32_t> sky(64 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const uint32_t t = uint32_t(y) * 255 / 63;
                sky[size_t(y * 64 + x)] = (t / 2 + 40) << 16 | (t / 2 + 90) << 8 | 255u;
            }
        ASSERT_TRUE(SavePictureAsBitmap(m_dir.Path("game/textures/SKY.BMP").c_str(), 64, 64, sky.data(), 24));
        if (bClouds) {
            const std::vector<uint32_t> clear(16 * 16, 0u);
            ASSERT_TRUE(SavePictureAsBitmap(m_dir.Path("game/textures/CLOUDS.BMP").c_str(), 16, 16, clear.data(), 24));
        }
    }
    TempDir m_dir;
    C3DGroup m_Root;
    C3DModel* m_pModel = nullptr;
    uint8_t m_bFog = 1;
};

TEST_F(SceneRenderTest, LitTexturedCubeInFog)
{
    Start();
    C3DObject* cube = Scene();
    ASSERT_TRUE(cube);
    cube->SetRotation(0.0f, -0.5f, 0.0f);
    ASSERT_EQ(1, RenderFrame(1000));
    EXPECT_GT(g_nDrawCalls, 0);
    ExpectScenePicture("lit_cube_fog", g_lpBackBuffer);

    // The model's screen rectangle lies inside the viewport and around the cube's middle.
    const RECT* r = cube->GetScreenRect(0);
    EXPECT_GE(r->left, viewport[0].m_rcScreen.left);
    EXPECT_LE(r->right, viewport[0].m_rcScreen.right);
    EXPECT_LT(r->left, r->right);
    EXPECT_LT(r->top, r->bottom);

    // Nothing changed: no new picture.
    EXPECT_EQ(0, RenderFrame(1010));
}

TEST_F(SceneRenderTest, PickFindsTheNearestNode)
{
    Start();
    C3DObject* a = Scene();
    ASSERT_TRUE(a);
    C3DObject* b = new C3DObject();
    b->Init(m_pModel, nullptr, 0x10000000);
    m_Root.Attach(b, 0);
    b->SetPosition(0, 0, 60);   // behind the first cube as the camera sees it
    b->Show();
    ASSERT_EQ(1, RenderFrame(1000));
    const RECT* ra = a->GetScreenRect(0);
    const int x = (ra->left + ra->right) / 2, y = (ra->top + ra->bottom) / 2;
    Vec3 where;
    C3DObject* hit = nullptr;
    ASSERT_TRUE(viewport[0].Pick(&where, x, y, &hit));
    EXPECT_EQ(a, hit);
    EXPECT_NEAR(0.0f, where.x, 12.0f);
    // Outside every rectangle: no hit.
    EXPECT_FALSE(viewport[0].Pick(&where, viewport[0].m_rcScreen.left + 1, viewport[0].m_rcScreen.top + 1, &hit));
    EXPECT_EQ(nullptr, hit);
}

const char* kArm = R"(
material red
    colour 220 40 40
end
material checks
    colour 255 255 255
    texture check.bmp
end
node base
    box red 0 0 0 30 6 30
    node arm
        box checks 0 14 0 6 20 6
        key 0    position -10 0 0
        key 1000 position 10 0 0 turn 0 1 0 90
    end
end
)";

TEST_F(SceneRenderTest, KeyFramedChildInTwoViewports)
{
    Start();
    C3DObject* node = Scene(kArm);
    ASSERT_TRUE(node);
    ASSERT_NE(nullptr, node->pModelAnim);
    node->pModelAnim->Start(1000);
    node->SetRenderCallback();   // the green box under the model
    CViewport& second = viewport[2];
    ASSERT_TRUE(second.Create(360, 240, 270, 230));
    second.SetCamera(&g_Cameras[2]);
    second.m_pRoot = &m_Root;
    second.m_bActive = 1;
    g_Cameras[2].LookAt(Vec3(0, 90, -20), Vec3(0, 0, 0));
    ASSERT_EQ(1, RenderFrame(1500));
    EXPECT_EQ(500u, node->GetAnimFrame());
    ExpectScenePicture("key_frames_two_viewports", g_lpBackBuffer);
    EXPECT_EQ(1, RenderFrame(1510)) << "an animated node asks for a new picture every frame";
}

TEST_F(SceneRenderTest, CloudsOverTheLandscape)
{
    // A 4 x 4 atlas of coloured cells; alpha from the red channel of its companion: solid in
    // the middle of each cell, clear at its border.
    std::vector<uint32_t> cells(64 * 64), alpha(64 * 64);
    const uint32_t colours[4] = {0x00FFFFFFu, 0x00F0C080u, 0x0080C0F0u, 0x00C0F080u};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            cells[size_t(y * 64 + x)] = colours[(x / 16 + y / 16) % 4];
            const int cx = x % 16, cy = y % 16;
            const bool inner = cx >= 3 && cx <= 12 && cy >= 3 && cy <= 12;
            alpha[size_t(y * 64 + x)] = inner ? 0x00FF0000u : 0x00000000u;
        }
    ASSERT_TRUE(SavePictureAsBitmap(m_dir.Path("game/textures/CLOUDS.BMP").c_str(), 64, 64, cells.data(), 24));
    ASSERT_TRUE(SavePictureAsBitmap(m_dir.Path("game/textures/CLOUDSa.bmp").c_str(), 64, 64, alpha.data(), 16));
    SaveSkyPictures(false);
    m_bFog = 0;
    Start();
    C3DObject land;
    land.aBox[0] = Vec3(-1000, 0, -1000);
    land.aBox[7] = Vec3(1000, 0, 1000);
    CSky* sky = new CSky();
    sky->SetTexture("SKY.BMP");
    sky->SetBounds(&land);
    ASSERT_TRUE(sky->AddCloudKind(300.0f, 2000, 50.0f));
    m_Root.Attach(sky, 1);
    viewport[0].m_pRoot = &m_Root;
    g_Cameras[0].LookAt(Vec3(0, 0, -1200), Vec3(0, 300, 0));
    m_Root.Show();
    g_pSkyViewer = nullptr;
    ASSERT_EQ(1, RenderFrame(5000));
    ExpectScenePicture("clouds", g_lpBackBuffer);
    g_pSkyViewer = nullptr;
}

TEST_F(SceneRenderTest, SkyBehindTheSceneAboveTheHorizon)
{
    SaveSkyPictures(true);
    Start();
    C3DObject* cube = Scene();
    ASSERT_TRUE(cube);
    CSky* pSky = new CSky();
    pSky->SetTexture("SKY.BMP");
    pSky->Show();
    // A level camera: the horizon runs across the middle of the view.
    g_Cameras[0].LookAt(Vec3(0, 10, -90), Vec3(0, 10, 0));
    auto frame = [&](DWORD t) {
        g_bSceneChanged = 1;
        EXPECT_EQ(1, RenderFrame(t));
        return ScenePictureOf(g_lpBackBuffer);
    };
    // A sky that does not hang under the view's root draws nothing.
    const kvtest::Picture plain = frame(1000);
    m_Root.Attach(pSky, 0);
    const kvtest::Picture withSky = frame(1010);
    ExpectScenePicture("sky_behind_cube", g_lpBackBuffer);
    ASSERT_EQ(plain.pixels.size(), withSky.pixels.size());
    const RECT rc = viewport[0].m_rcScreen;
    const int horizon = (rc.top + rc.bottom) / 2;
    const uint32_t background = plain.pixels[size_t(rc.top * plain.width + rc.left)];
    int changed = 0;
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x) {
            const size_t i = size_t(y * plain.width + x);
            if (plain.pixels[i] != background || y >= horizon) {
                ASSERT_EQ(plain.pixels[i], withSky.pixels[i]) << "the scene and the ground below the horizon stay: " << x << ", " << y;
            } else if (withSky.pixels[i] != background) {
                ++changed;
            }
        }
    EXPECT_GT(changed, (rc.right - rc.left) * (horizon - rc.top) * 3 / 4) << "the sky fills the view above the horizon";

    // A sky destroyed leaves no backdrop behind.
    m_Root.Detach(pSky, 0);
    delete pSky;
    EXPECT_EQ(nullptr, g_pBackdropSky);
    EXPECT_EQ(plain, frame(1020));
}

} // namespace
