// The front end's start of a match (command 19055) reaches the match through the shell's
// hooks, and the main loop's simulation hook then runs the slices on the match clock.

#include "match/LevelLoad.h"
#include "SliceTestWorld.h"

#include "match/GameSetup.h"
#include "match/MatchStart.h"
#include "shell/LoopDriver.h"
#include "shell/SoundEngine.h"

#include "win/platform.h"

#include <cstdlib>
#include <filesystem>

using namespace slicetest;

namespace {

class SliceStartTest : public SliceWorld {
protected:
    void SetUp() override
    {
        SliceWorld::SetUp();
        m_folder = std::filesystem::temp_directory_path() / ("kvslicestart-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder / "game" / "data");
        // A match is built from the armies' component data: the starter library.
        const char* pszGame = std::getenv("KOLVANE_GAME_DIR");
        ASSERT_NE(pszGame, nullptr);
        std::filesystem::copy_file(std::filesystem::path(pszGame) / "data" / "compnent.qbl",
                                   m_folder / "game" / "data" / "compnent.qbl");
        std::filesystem::create_directories(m_folder / "user");
        PlatformSetFoldersForTest((m_folder / "game").string(), (m_folder / "user").string());
    }
    void TearDown() override
    {
        // What the program's clean-up does with the match it started.
        ReleaseLevel();
        ResetShellState();
        SetMatchStartStandIn(nullptr);
        SliceWorld::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    std::filesystem::path m_folder;
};

TEST_F(SliceStartTest, StartCommandRunsTheMatchsSlices)
{
    ResetShellState();
    InstallProgramHooks();
    // The display of a match needs a screen; the test has none, nor a level: the slices run
    // in an empty world.
    struct NoDisplay : CMatchStartStandIn {
        bool InitMainGameMode() override { return true; }
        bool LoadLevel(const StartGameMessage* pMessage) override
        {
            LoadEmptyWorld(pMessage);
            return true;
        }
    } start;
    SetMatchStartStandIn(&start);
    g_GameSetup.Reset();
    g_GameSetup.m_nHumans = 1;
    g_GameSetup.m_nComputers = 1;
    SetClock(5000);
    // What front-end command 19055 runs once the front end's display stands.
    StartMatchFromSetup();
    ASSERT_TRUE(g_bMatchRunning);
    EXPECT_EQ(g_nAISlice, 0);
    // Frames of 50 ms for one second, as the main loop runs them: three whole slices, and the
    // game time follows the clock.
    for (int i = 0; i < 20; ++i) {
        SetClock(Clock() + 50);
        ASSERT_TRUE(LoopDriver().RunSimulation());
    }
    EXPECT_EQ(g_nAISlice, 3);
    EXPECT_EQ(GameTime(), 1000u);
    g_bMatchRunning = 0;
}

TEST_F(SliceStartTest, SoundsFindTheirObjects)
{
    ResetShellState();
    InstallProgramHooks();
    ASSERT_TRUE(Birth(1, 0, kSpecVehicle, 400.0f, 700.0f));
    Vec3 position;
    ASSERT_TRUE(GetSoundObjectPosition(1, &position));
    EXPECT_FLOAT_EQ(position.x, 400.0f);
    EXPECT_FLOAT_EQ(position.z, 700.0f);
    EXPECT_FALSE(GetSoundObjectPosition(2, &position));
    EXPECT_FALSE(GetSoundObjectPosition(0xFFFF, &position));
}

} // namespace
