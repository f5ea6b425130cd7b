// A match's level loaded in this process on the starter data: a game folder of its own whose
// files are links to the built game folder (its data folder a folder of links, since the match
// writes its textures there; the design files are copies), a display with the render pass, the data
// libraries and the text table. Everything goes again afterwards.
#pragma once

#include "../scene/SceneDevice.h"

#include "match/ComponentData.h"
#include "match/LevelLoad.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "DataLibrary.h"
#include "PlayerColour.h"
#include "Texture.h"
#include "win/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

class StarterLevelTest : public SceneDeviceTest {
protected:
    // The temporary folder's name begins so (one per process).
    explicit StarterLevelTest(const char* pszFolderPrefix) : m_strPrefix(pszFolderPrefix) {}

    void SetUp() override
    {
        namespace fs = std::filesystem;
        const char* pszGame = std::getenv("KOLVANE_GAME_DIR");
        ASSERT_NE(pszGame, nullptr);
        m_built = pszGame;
        ASSERT_TRUE(fs::exists(m_built / "lakeland.LND")) << "the starter data is built";
        m_folder = fs::temp_directory_path() / (m_strPrefix + "-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "game" / "data");
        for (const fs::directory_entry& e : fs::directory_iterator(m_built))
            if (e.path().filename() != "data") fs::create_symlink(e.path(), m_folder / "game" / e.path().filename());
        // The design files are copied: a test that writes one must not write the built game's.
        for (const fs::directory_entry& e : fs::directory_iterator(m_built / "data")) {
            const fs::path to = m_folder / "game" / "data" / e.path().filename();
            if (e.path().filename() == "units")
                fs::copy(e.path(), to, fs::copy_options::recursive);
            else
                fs::create_symlink(e.path(), to);
        }
        PlatformSetFoldersForTest((m_folder / "game").string(), (m_folder / "user").string());
        g_bTextureCacheEnabled = 0;
        // Player textures are off in a fresh program until a camouflage is loaded: a preview of
        // an earlier test in this process may have left them on.
        g_bPlayerTextures = 0;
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
        // The armies' names and records go too: the other tests of the program fill the unit
        // records themselves.
        FreeArmyData();
        for (CViewport& v : viewport) v.m_pRoot = nullptr;
        FreeGameText();
        CloseDataLibraries();
        SceneDeviceTest::TearDown();
        ResetShellState();
        g_bTextureCacheEnabled = 1;
        PlatformSetFoldersForTest(std::string(), std::string());
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    // A start message for humans on the level, each on a team of his own; the rest as the
    // set-up's defaults.
    static StartGameMessage Message(const char* pszLevel, int nHumans)
    {
        StartGameMessage m;
        m.setup.Reset();
        std::strncpy(m.setup.m_Settings.m_szLandscapeName, pszLevel, 63);
        m.setup.m_nHumans = nHumans;
        for (int i = 0; i < nHumans; ++i) {
            m.adpidPlayers[i] = kNoNetworkId;
            m.setup.m_aPlayers[i].m_nTeam = i + 1;
        }
        return m;
    }
    // Loads the level of the message for this machine alone, seen by player 0.
    static bool Load(const StartGameMessage& m)
    {
        ResetAllGlobals();
        g_bNetworkGame = 0;
        g_nLocalPlayer = 0;
        g_nHumanPlayers = m.setup.m_nHumans;
        g_nComputerPlayers = m.setup.m_nComputers;
        g_GameSetup = m.setup;
        return LoadLevel(&m);
    }

    std::string m_strPrefix;
    std::filesystem::path m_built;
    std::filesystem::path m_folder;
};
