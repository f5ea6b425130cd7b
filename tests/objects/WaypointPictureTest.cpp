// The markers on the small starter level, drawn headless and compared exactly: waypoint
// ribbons over the ground, a rally marker and a held flag.
#include "../scene/SceneDevice.h"
#include "../scene/ScenePicture.h"

#include "objects/Flag.h"
#include "objects/RallyMarker.h"
#include "objects/WaypointDisplay.h"
#include "landscape/Decorations.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeDecals.h"
#include "landscape/LandscapeFile.h"
#include "landscape/LandscapeScene.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"

#include "DataLibrary.h"
#include "Model.h"
#include "PlayerColour.h"
#include "RenderStates.h"

#include "win/platform.h"

#include <cstdlib>
#include <filesystem>

namespace {

class MarkerPicture : public SceneDeviceTest {
protected:
    void SetUp() override
    {
        const char* pszGame = std::getenv("KOLVANE_GAME_DIR");
        ASSERT_NE(pszGame, nullptr);
        m_strGame = pszGame;
        ASSERT_TRUE(std::filesystem::exists(m_strGame + "/pocket.LND")) << "the starter data is built (starter_data)";
        PlatformSetFoldersForTest(m_strGame, ::testing::TempDir());
        g_bTextureCacheEnabled = 0;
        InstallGroundMarkHooks();
        InstallDecorationHooks();
        InstallMarkerModelHooks();
        CGameSettings settings;
        settings.m_nStyle = 2;   // capture the flag: the level brings the flag model
        settings.m_nFlagRadius = 60;
        g_GameRules.SetSettings(settings);
        m_dwSavedColour = g_aPlayers[1].m_dwColour;
        g_nLocalPlayer = 1;
    }
    void ConfigureEngine(CEngineConfig& c) override
    {
        c.ReadFromLibrary = 1;
        c.Fog = 0;
        std::snprintf(c.Models, sizeof c.Models, "%s\\", PlatformGamePathOf(m_strGame + "/models").c_str());
        std::snprintf(c.Textures, sizeof c.Textures, "%s\\", PlatformGamePathOf(m_strGame + "/textures").c_str());
    }
    void TearDown() override
    {
        for (CViewport& v : viewport)
            v.m_pRoot = nullptr;
        FreeLandscapeScene();
        FreeTreeAndRockModels();
        FreeWaypointResources();
        FreeFlagModel();
        FreeMapSquares();
        g_LandscapeDecals = CLandscapeDecals();
        g_LandscapeMarkHooks = LandscapeMarkHooks();
        g_LandscapeSceneHooks = LandscapeSceneHooks();
        g_GameRules.SetSettings(CGameSettings());
        g_nLocalPlayer = 0;
        g_dwGameTime = 0;
        // The player's colour material goes with the device.
        CPlayer& player = g_aPlayers[1];
        if (player.m_pColourMaterial)
            player.m_pColourMaterial->Release();
        player.m_pColourMaterial = nullptr;
        player.m_hColourMaterial = 0;
        player.m_dwColour = m_dwSavedColour;
        g_bPlayerTextures = 0;
        CloseDataLibraries();
        SceneDeviceTest::TearDown();
        g_bTextureCacheEnabled = 1;
        g_dwFrameTime = 0;
        PlatformSetFoldersForTest(std::string(), std::string());
    }

    void LoadPocket()
    {
        ASSERT_TRUE(OpenDataLibraries());
        ASSERT_TRUE(m_Level.Load((m_strGame + "/pocket.LND").c_str()));
        LandscapeSceneDesc desc;
        ASSERT_TRUE(FillSceneDesc(&desc, &m_Level, 1.0f, 1.0f));
        ScaleLevelData(&m_Level, desc.fScaleH, desc.fScaleV);
        ASSERT_TRUE(BuildLandscapeScene(&desc, &m_Level));
        // As when the players' unit data is loaded: models take their owners' colours.
        g_bPlayerTextures = 1;
        g_aPlayers[1].SetColour(40, 90, 255);
        PlaceTreesAndRocks(&m_Level);
        g_pLandscape->BuildFromLevel();
        ASSERT_NE(g_pWaypointModel, nullptr) << "the level brought the waypoint model";
        ASSERT_NE(g_pFlagModel, nullptr) << "and the flag";
        g_RenderStates.SetAmbientLight(m_Level.m_Lighting.dwAmbientColour);
        g_RenderStates.SetLightColour(m_Level.m_Lighting.dwLightColour);
        g_RenderStates.SetBackgroundColour(m_Level.m_Lighting.dwFogColourA);
        g_MasterLight.SetDirection(Vec3(0.399500966f, -0.799001932f, 0.449438542f));
        viewport[0].SetRect(0, 0, 640, 480);
        viewport[0].SetProjection(1.0f, 5000.0f);
        viewport[0].m_pRoot = g_pSceneRoot;
        g_Cameras[0].LookAt(Vec3(0, 110, -290), Vec3(0, 10, -150));
    }
    Vec3 OnGround(float x, float z, float fAbove = 0.0f)
    {
        return Vec3(x, g_pLandscape->GetHeight(x, z, 0.0f) + fAbove, z);
    }
    void Compare(const char* pszName, DWORD dwTime)
    {
        g_dwGameTime = dwTime;
        g_bSceneChanged = 1;
        ASSERT_EQ(1, RenderFrame(dwTime));
        const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
        ASSERT_NE(pszRoot, nullptr);
        kvtest::ExpectReferencePicture(std::string(pszRoot) + "/objects/ref", pszName, ScenePictureOf(g_lpBackBuffer));
    }

    std::string m_strGame;
    CLandscapeFile m_Level;
    uint32_t m_dwSavedColour = 0;
};

TEST_F(MarkerPicture, WaypointRibbonsFaceTheCamera)
{
    Start();
    LoadPocket();
    // Two lines: a player's path of three legs and a short one climbing a slope.
    auto* pPath = new CWaypointDisplay(0x30C0FF);
    for (const Vec3& v : {OnGround(-100, -190, g_fWaypointHeight), OnGround(-40, -130, g_fWaypointHeight),
                          OnGround(30, -185, g_fWaypointHeight), OnGround(100, -130, g_fWaypointHeight)})
        pPath->AddPoint(&v);
    auto* pShort = new CWaypointDisplay(0xFF40A0);
    for (const Vec3& v : {OnGround(-80, -100, 2.0f), OnGround(-20, -70, 40.0f)})
        pShort->AddPoint(&v);
    g_pSceneRoot->Attach(pPath, 0);
    g_pSceneRoot->Attach(pShort, 0);
    pPath->Show();
    pShort->Show();
    Compare("waypoint_ribbons", 1250);
}

TEST_F(MarkerPicture, RallyMarkerInThePlayersTint)
{
    Start();
    LoadPocket();
    auto* pMarker = new CRallyMarker;
    const Vec3 at = OnGround(-20, -150);
    pMarker->SetPosition(at);
    g_pLandscape->AssignToTile(pMarker);
    pMarker->Show();
    Compare("rally_marker", 2000);
}

TEST_F(MarkerPicture, FlagTakesItsHoldersColour)
{
    Start();
    LoadPocket();
    InitMapSquares(-600.0f, -600.0f, 600.0f, 600.0f);
    auto* pHeld = new CFlag(Vec3(40, 0, -150));
    pHeld->m_nHolder = 1;
    pHeld->pPlayerColour = &g_aPlayers[1];
    new CFlag(Vec3(-70, 0, -120));   // nobody's
    Compare("flag", 1000);
}

} // namespace
