// A base with its deposits: the first frame of a match on the large starter level, seen from
// above player 0's start, with a deposit of each of the four kinds around it.
#include "../scene/SceneDevice.h"
#include "../scene/ScenePicture.h"

#include "economy/Deposits.h"
#include "match/ComponentData.h"
#include "landscape/LandscapeScene.h"
#include "match/LevelLoad.h"
#include "match/MatchGlobals.h"
#include "interface/MasterInterface.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "DataLibrary.h"
#include "Texture.h"
#include "ReferencePicture.h"
#include "win/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class DepositPictureTest : public SceneDeviceTest {
protected:
    void SetUp() override
    {
        const char* pszGame = std::getenv("KOLVANE_GAME_DIR");
        ASSERT_NE(pszGame, nullptr);
        const fs::path built = pszGame;
        ASSERT_TRUE(fs::exists(built / "lakeland.LND")) << "the starter data is built";
        // A game folder of its own whose files are links: the match writes its textures there.
        m_folder = fs::temp_directory_path() / ("kvdeposits-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "game" / "data");
        for (const fs::directory_entry& e : fs::directory_iterator(built))
            if (e.path().filename() != "data") fs::create_symlink(e.path(), m_folder / "game" / e.path().filename());
        for (const fs::directory_entry& e : fs::directory_iterator(built / "data"))
            fs::create_symlink(e.path(), m_folder / "game" / "data" / e.path().filename());
        PlatformSetFoldersForTest((m_folder / "game").string(), (m_folder / "user").string());
        g_bTextureCacheEnabled = 0;
        ResetShellState();
        InstallProgramHooks();
        Start();
        ASSERT_TRUE(OpenDataLibraries());
        LoadGameText();
    }
    void ConfigureEngine(CEngineConfig& c) override
    {
        const std::string game = (m_folder / "game").string();
        c.ReadFromLibrary = 1;
        std::snprintf(c.Models, sizeof c.Models, "%s\\", PlatformGamePathOf(game + "/models").c_str());
        std::snprintf(c.Textures, sizeof c.Textures, "%s\\", PlatformGamePathOf(game + "/textures").c_str());
    }
    void TearDown() override
    {
        ReleaseLevel();
        // The armies' names and records go too: the other tests of this program fill the
        // unit records themselves.
        FreeArmyData();
        for (CViewport& v : viewport) v.m_pRoot = nullptr;
        FreeGameText();
        CloseDataLibraries();
        SceneDeviceTest::TearDown();
        ResetShellState();
        g_bTextureCacheEnabled = 1;
        PlatformSetFoldersForTest(std::string(), std::string());
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }

    fs::path m_folder;
};

TEST_F(DepositPictureTest, ABaseWithItsDeposits)
{
    StartGameMessage m;
    m.setup.Reset();
    std::strncpy(m.setup.m_Settings.m_szLandscapeName, "lakeland", 63);
    m.setup.m_Settings.m_nOptions &= ~OPT_SHUFFLE_STARTS;
    m.setup.m_nHumans = 2;
    for (int i = 0; i < 2; ++i) {
        m.adpidPlayers[i] = kNoNetworkId;
        m.setup.m_aPlayers[i].m_nTeam = i + 1;
    }
    ResetAllGlobals();
    g_nHumanPlayers = 2;
    g_nComputerPlayers = 0;
    g_GameSetup = m.setup;
    ASSERT_TRUE(LoadLevel(&m)) << GetLevelLoadError();

    // Every kind lies within 300 of player 0's start.
    const Vec3 vStart = g_aPlayers[0].m_vStartPosition;
    for (int nKind : {4, 5, 7, 9}) {
        const CResourceDeposit* p = CResourceDeposit::FindNearest(nKind, vStart);
        ASSERT_NE(p, nullptr) << nKind;
        EXPECT_LT(DepositDistance(p->m_vPos, vStart), 300.0f) << nKind;
        EXPECT_NE(p->pModel, nullptr) << nKind;
    }

    ASSERT_NE(GetMasterInterface(), nullptr);
    viewport[0].SetRect(0, 0, 640, 480);
    viewport[0].SetProjection(1.0f, 5000.0f);
    viewport[0].m_pRoot = g_pSceneRoot;
    g_Cameras[0].LookAt(Vec3(vStart.x - 230.0f, 210.0f, vStart.z - 40.0f), Vec3(vStart.x - 10.0f, 20.0f, vStart.z));
    g_bSceneChanged = 1;
    ASSERT_EQ(RenderFrame(1000), 1);
    // The match screen's drawing waits for the frame to show it with the picture.
    GetMasterInterface()->Draw(false);
    UpdateScreen();
    const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(pszRoot, nullptr);
    kvtest::ExpectReferencePicture(fs::path(pszRoot) / "economy" / "ref", "base_with_deposits",
                                   ScenePictureOf(g_lpPrimary));
}

} // namespace
