// The whole level load over the starter data: the world of "pocket" with its starts, tunnel
// entrances, night lights, match screen and first frame; levels that are missing, damaged or
// named by no plain name, and missing component data, that stop the start.
#include "StarterLevelTest.h"
#include "../scene/ScenePicture.h"

#include "match/GameRand.h"
#include "match/GameRules.h"
#include "match/LevelLoad.h"
#include "match/LightPointSets.h"
#include "match/MatchGlobals.h"
#include "interface/MasterInterface.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeScene.h"
#include "landscape/GroundHeight.h"
#include "landscape/TerrainCamera.h"
#include "objects/GameObject.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/SoundEngine.h"

#include "3derr.h"
#include "Camera.h"
#include "Render.h"
#include "Viewport.h"
#include "DataLibrary.h"
#include "ReferencePicture.h"
#include "win/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::vector<std::string>& Traces()
{
    static std::vector<std::string> s;
    return s;
}
void Collect(const char* psz) { Traces().emplace_back(psz); }
bool Traced(const std::string& part)
{
    for (const std::string& s : Traces())
        if (s.find(part) != std::string::npos) return true;
    return false;
}

class LevelLoadWorldTest : public StarterLevelTest {
protected:
    LevelLoadWorldTest() : StarterLevelTest("kvlevelload") {}
    void SetUp() override
    {
        StarterLevelTest::SetUp();
        // A damaged level beside the starter ones; the engine's traces are collected.
        std::ofstream(m_folder / "game" / "broken.lnd", std::ios::binary) << "BIN this is no landscape at all";
        m_pfnOldSink = GetEngineTraceSink();
        Traces().clear();
        SetEngineTraceSink(Collect);
    }
    void TearDown() override
    {
        SetEngineTraceSink(m_pfnOldSink);
        StarterLevelTest::TearDown();
    }
    static std::map<int, int> ObjectsByPlayer()
    {
        std::map<int, int> n;
        for (int i = 0; i < kMaxObjects; ++i)
            if (g_apObjects[i]) ++n[g_apObjects[i]->m_wPlayer];
        return n;
    }

    EngineTraceSink m_pfnOldSink = nullptr;
};

TEST_F(LevelLoadWorldTest, StarterLevelBuildsTheWorld)
{
    StartGameMessage m = Message("pocket", 2);
    m.setup.m_Settings.m_nOptions &= ~OPT_SHUFFLE_STARTS;
    ASSERT_TRUE(Load(m)) << GetLevelLoadError();
    EXPECT_FALSE(Traced("Failed to load level"));
    ASSERT_NE(g_pLandscape, nullptr);
    ASSERT_NE(g_pSceneRoot, nullptr);
    // The official markers of the level, at the arena's default scale.
    EXPECT_EQ(g_aPlayers[0].m_vStartPosition.x, -250.0f);
    EXPECT_EQ(g_aPlayers[0].m_vStartPosition.z, -250.0f);
    EXPECT_EQ(g_aPlayers[1].m_vStartPosition.x, 250.0f);
    EXPECT_EQ(g_aPlayers[1].m_vStartPosition.z, 250.0f);
    EXPECT_EQ(g_avOfficialTunnels[1].x, 250.0f);
    // A tunnel entrance and the initial unit for each player, nothing for the others.
    const std::map<int, int> n = ObjectsByPlayer();
    EXPECT_GE(n.count(0) ? n.at(0) : 0, 2);
    EXPECT_GE(n.count(1) ? n.at(1) : 0, 2);
    EXPECT_EQ(n.size(), 2u);
    EXPECT_EQ(g_aPlayers[0].m_bGone, 0);
    EXPECT_EQ(g_aPlayers[2].m_bGone, 1);
    EXPECT_EQ(g_LightGroups.size(), 4u);
    ASSERT_NE(GetMasterInterface(), nullptr);
    EXPECT_STREQ(GetMasterInterface()->GetLevelInfo().szName, "pocket");
    EXPECT_EQ(GetMasterInterface()->GetLevelInfo().fHorizontalScale, 1.0f);
    EXPECT_TRUE(GetLevelLoadError().empty());
}

// The loading screen is gone from both pages of the flipping display once the level is
// loaded: no later flip brings it back before the first frame covers it. The match screen's
// button bar below the 3D view may already stand there.
TEST_F(LevelLoadWorldTest, NeitherPageShowsTheLoadingScreenAfterTheLoad)
{
    ASSERT_NE(g_bUseFlip, 0);
    ASSERT_TRUE(Load(Message("pocket", 2))) << GetLevelLoadError();
    for (IDirectDrawSurface* pPage : {g_lpPrimary, g_lpBackBuffer}) {
        const kvtest::Picture picture = ScenePictureOf(pPage);
        ASSERT_EQ(picture.width, 640);
        const size_t nView = size_t(picture.width) * size_t(picture.height - 36);
        const size_t nLit = size_t(std::count_if(picture.pixels.begin(), picture.pixels.begin() + std::ptrdiff_t(nView),
                                                 [](uint32_t p) { return p != 0; }));
        EXPECT_EQ(nLit, 0u) << (pPage == g_lpPrimary ? "the shown page" : "the back page");
    }
}

// The first frame after the load, drawn by the program's own frame: the level's scene hangs in
// the main view and the game camera, looking at player 0's start, drives it; the players'
// tunnel entrances and initial units stand there, the match screen lies over it. The match
// screen's going takes the scene out of the view and stops the game camera.
TEST_F(LevelLoadWorldTest, FirstFrameAfterTheLoad)
{
    StartGameMessage m = Message("pocket", 2);
    m.setup.m_Settings.m_nOptions &= ~OPT_SHUFFLE_STARTS;
    ASSERT_TRUE(Load(m)) << GetLevelLoadError();
    ASSERT_NE(GetMasterInterface(), nullptr);
    const CViewport& main = viewport[Main_Viewport()];
    EXPECT_EQ(main.m_pRoot, g_pSceneRoot);
    EXPECT_EQ(main.m_pCamera, &g_Cameras[0]);
    EXPECT_TRUE(g_bGameCamera);
    // Headless on the real clock a frame is drawn only when a picture is wanted: this one is.
    PlatformWantEveryPictureForTest(true);
    g_bMatchRunning = 1;
    RunFrame(g_pMasterInterface);
    g_bMatchRunning = 0;
    PlatformWantEveryPictureForTest(false);
    // The main camera looks down at player 0's start, from the side of the level's centre.
    const C3DMatrix& cam = g_Cameras[0].GetCameraMatrix();
    const Vec3 eye(cam._41, cam._42, cam._43), ahead(cam._31, cam._32, cam._33);
    EXPECT_GT(eye.x, -250.0f);
    EXPECT_GT(eye.z, -250.0f);
    EXPECT_LT(ahead.y, -0.3f) << "the camera looks down";
    EXPECT_LT(ahead.x, 0.0f);
    EXPECT_LT(ahead.z, 0.0f);
    const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(pszRoot, nullptr);
    kvtest::ExpectReferencePicture(std::string(pszRoot) + "/match/ref", "first_frame_pocket",
                                   ScenePictureOf(g_lpPrimary));
    DestroyMasterInterface();
    EXPECT_EQ(main.m_pRoot, nullptr);
    EXPECT_FALSE(g_bGameCamera);
}

// The game camera starts looking at the local player's start, whichever seat is his; a restored
// match, whose starts are not placed again, looks at his official marker.
TEST_F(LevelLoadWorldTest, TheCameraStartsOverTheLocalPlayersStart)
{
    struct Case {
        const char* pszName;
        int nLocal;
        bool bRestored;
        float x, z;
    };
    const Case cases[] = {
        {"player 0", 0, false, -250.0f, -250.0f},
        {"player 1", 1, false, 250.0f, 250.0f},
        {"a restored match", 0, true, -250.0f, -250.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        StartGameMessage m = Message("pocket", 2);
        m.setup.m_Settings.m_nOptions &= ~OPT_SHUFFLE_STARTS;
        m.setup.m_bSavedGame = c.bRestored ? 1 : 0;
        ResetAllGlobals();
        g_bNetworkGame = 0;
        g_nLocalPlayer = uint16_t(c.nLocal);
        g_nHumanPlayers = 2;
        g_nComputerPlayers = 0;
        g_GameSetup = m.setup;
        ASSERT_TRUE(LoadLevel(&m)) << GetLevelLoadError();
        ASSERT_TRUE(g_bGameCamera);
        ASSERT_NE(g_pMainCamera, nullptr);
        // Where the camera's line of sight meets the ground's height at the start.
        const Placement& p = g_pMainCamera->_Target;
        const Vec3 ahead(std::cos(p.rotation.x) * std::sin(p.rotation.y), -std::sin(p.rotation.x),
                         std::cos(p.rotation.x) * std::cos(p.rotation.y));
        ASSERT_LT(ahead.y, -0.3f) << "the camera looks down";
        const float t = (p.position.y - GetGroundHeight(c.x, c.z)) / -ahead.y;
        EXPECT_NEAR(p.position.x + t * ahead.x, c.x, 30.0f);
        EXPECT_NEAR(p.position.z + t * ahead.z, c.z, 30.0f);
        ReleaseLevel();
    }
    g_nLocalPlayer = 0;
}

TEST_F(LevelLoadWorldTest, ShuffledStartsAreOfficialStartsOfTheLevel)
{
    for (int32_t nSeed : {1, 2, 3}) {
        SeedGameRand(nSeed);
        ASSERT_TRUE(Load(Message("pocket", 8)));
        std::vector<std::pair<float, float>> starts;
        for (int i = 0; i < 8; ++i) {
            const Vec3& v = g_aPlayers[i].m_vStartPosition;
            EXPECT_TRUE(v.x != 0.0f || v.z != 0.0f) << "player " << i << " seed " << nSeed;
            starts.emplace_back(v.x, v.z);
            bool bOfficial = false;
            for (const Vec3& t : g_avOfficialTunnels) bOfficial |= t.x == v.x && t.z == v.z;
            EXPECT_TRUE(bOfficial) << "player " << i;
        }
        std::sort(starts.begin(), starts.end());
        EXPECT_EQ(std::unique(starts.begin(), starts.end()), starts.end()) << "two players share a start";
    }
}

TEST_F(LevelLoadWorldTest, SecondLoadInOneProcessBuildsTheSameWorld)
{
    SeedGameRand(7);
    ASSERT_TRUE(Load(Message("pocket", 2)));
    const std::map<int, int> first = ObjectsByPlayer();
    SeedGameRand(7);
    ASSERT_TRUE(Load(Message("pocket", 2)));
    EXPECT_EQ(ObjectsByPlayer(), first);
    EXPECT_EQ(g_LightGroups.size(), 4u);
    EXPECT_NE(g_pLandscape, nullptr);
}

// A level that is missing, damaged or named by no plain name stops the start with the reason:
// no landscape, no objects, no match screen, nothing in the main view.
TEST_F(LevelLoadWorldTest, UnreadableLevelsStopTheStart)
{
    struct Case {
        const char* pszLevel;
        const char* pszReason;
    };
    const Case cases[] = {
        {"missing", "is missing"},
        {"broken", "is damaged"},
        {"../pocket", "not a plain file name"},
        {"data/../pocket", "not a plain file name"},
        {"textures\\pocket", "not a plain file name"},
        {"c:pocket", "not a plain file name"},
        {"", "not a plain file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszLevel);
        ASSERT_FALSE(Load(Message(c.pszLevel, 2)));
        EXPECT_NE(GetLevelLoadError().find(c.pszReason), std::string::npos) << GetLevelLoadError();
        EXPECT_EQ(g_pLandscape, nullptr);
        EXPECT_TRUE(ObjectsByPlayer().empty());
        EXPECT_EQ(GetMasterInterface(), nullptr);
        EXPECT_EQ(viewport[Main_Viewport()].m_pRoot, nullptr);
        EXPECT_FALSE(g_bGameCamera);
    }
    // A good level after a failed one loads as ever, and its error is gone.
    ASSERT_TRUE(Load(Message("pocket", 2))) << GetLevelLoadError();
    EXPECT_TRUE(GetLevelLoadError().empty());
}

// The front end loads only its own few sounds; the level load restarts the sound engine with
// every sound of the match, so that the match's sounds play (an elimination's among them).
TEST_F(LevelLoadWorldTest, TheLevelLoadGivesTheMatchItsSounds)
{
    InitSound(0);
    EXPECT_EQ(PlaySoundEffect(88), nullptr);
    ASSERT_TRUE(Load(Message("pocket", 2))) << GetLevelLoadError();
    EXPECT_NE(g_SoundEngine.GetRegisteredSound(0), nullptr);
    ASSERT_NE(g_SoundEngine.GetRegisteredSound(88), nullptr);
    EXPECT_NE(PlaySoundEffect(88), nullptr);
    DoneSound();
}

// A lobby game reads each human's lobby id as its level loads; without the lobby's player data
// the failure is reported for each of them.
TEST_F(LevelLoadWorldTest, ALobbyGameReadsThePlayersLobbyIds)
{
    g_bLobbyMode = 1;
    const bool bLoaded = Load(Message("pocket", 2));
    g_bLobbyMode = 0;
    ASSERT_TRUE(bLoaded) << GetLevelLoadError();
    EXPECT_TRUE(Traced("the lobby id of player 0 could not be read"));
    EXPECT_TRUE(Traced("the lobby id of player 1 could not be read"));
}

TEST_F(LevelLoadWorldTest, MissingComponentDataStopsTheStart)
{
    fs::remove(m_folder / "game" / "data" / "compnent.qbl");
    EXPECT_FALSE(Load(Message("pocket", 2)));
    EXPECT_NE(GetLevelLoadError().find("COMPNENT.QBL"), std::string::npos) << GetLevelLoadError();
    EXPECT_EQ(GetMasterInterface(), nullptr);

    // Through the match start: the match does not run and the front end is called back.
    // The display of a match needs a screen the test has none of; the level is the program's.
    struct NoDisplay : CMatchStartStandIn {
        bool InitMainGameMode() override { return true; }
        bool LoadLevel(const StartGameMessage* pMessage) override { return ::LoadLevel(pMessage); }
    } start;
    SetMatchStartStandIn(&start);
    g_bMatchRunning = 0;
    StartGameMessage m = Message("pocket", 2);
    OnStartGame(&m);
    SetMatchStartStandIn(nullptr);
    EXPECT_EQ(g_bMatchRunning, 0);
    EXPECT_TRUE(Traced("the match cannot be built"));
}

} // namespace
