// The path display of a unit on the small starter level, drawn headless and compared
// exactly: markers at the order points, none at the planner point, and the line from the
// unit through the steps.
#include "../scene/SceneDevice.h"
#include "../scene/ScenePicture.h"

#include "landscape/Decorations.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeDecals.h"
#include "landscape/LandscapeFile.h"
#include "landscape/LandscapeScene.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "movement/Navigator.h"
#include "movement/Path.h"
#include "movement/PathDisplay.h"
#include "movement/PathPlanner.h"
#include "objects/Flag.h"
#include "objects/Moveable.h"
#include "objects/WaypointDisplay.h"

#include "DataLibrary.h"
#include "Model.h"
#include "PlayerColour.h"
#include "RenderStates.h"

#include "win/platform.h"

#include <cstdlib>
#include <filesystem>

namespace {

class PathDisplayPicture : public SceneDeviceTest {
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
        RemovePathDisplay();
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
        g_nLocalPlayer = 0;
        g_dwGameTime = 0;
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
        g_bPlayerTextures = 1;
        g_aPlayers[1].SetColour(40, 90, 255);
        PlaceTreesAndRocks(&m_Level);
        g_pLandscape->BuildFromLevel();
        ASSERT_NE(g_pWaypointModel, nullptr) << "the level brought the waypoint model";
        g_RenderStates.SetAmbientLight(m_Level.m_Lighting.dwAmbientColour);
        g_RenderStates.SetLightColour(m_Level.m_Lighting.dwLightColour);
        g_RenderStates.SetBackgroundColour(m_Level.m_Lighting.dwFogColourA);
        g_MasterLight.SetDirection(Vec3(0.399500966f, -0.799001932f, 0.449438542f));
        viewport[0].SetRect(0, 0, 640, 480);
        viewport[0].SetProjection(1.0f, 5000.0f);
        viewport[0].m_pRoot = g_pSceneRoot;
        g_Cameras[0].LookAt(Vec3(0, 110, -290), Vec3(0, 10, -150));
    }
    static PathStep Step(float x, float z, int32_t nType, int32_t why)
    {
        PathStep s;
        s.vPos = Vec3(x, 0.0f, z);
        s.Type = nType;
        s.why = why;
        return s;
    }

    std::string m_strGame;
    CLandscapeFile m_Level;
    uint32_t m_dwSavedColour = 0;
};

TEST_F(PathDisplayPicture, MarkersAndLineOfTheSelectedUnit)
{
    Start();
    LoadPocket();
    CMoveable unit(nullptr, nullptr);
    unit.Type = 0x201;
    unit.m_oi = 5;
    unit.m_Navigator.Init(&unit);
    unit.SetPosition(-40.0f, g_pLandscape->GetHeight(-40.0f, -170.0f, 0.0f), -170.0f);
    // A patrol's start behind the unit, a planner point, the far end and a waypoint.
    CPath& path = unit.m_Navigator.m_path;
    for (const PathStep& s : {Step(-60, -185, STEP_PASSED, 1), Step(-15, -140, STEP_VIA, 2),
                              Step(25, -180, STEP_PENDING, 1), Step(55, -135, STEP_PENDING, 1)})
        path.Append(s);
    path.nCurrentStep = 1;
    path.ShowPathDisplay(1, &unit);
    ASSERT_NE(g_pPathDisplay, nullptr);

    g_dwGameTime = 1250;
    g_bSceneChanged = 1;
    ASSERT_EQ(1, RenderFrame(1250));
    const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(pszRoot, nullptr);
    kvtest::ExpectReferencePicture(std::string(pszRoot) + "/movement/ref", "path_display",
                                   ScenePictureOf(g_lpBackBuffer));
    RemovePathDisplay();
}

} // namespace
