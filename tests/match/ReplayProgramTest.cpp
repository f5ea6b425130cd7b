// The game program plays a replay headless: the main menu's "Replay" place, the replays
// screen's OK, the match played back to the end of the replay, its end dialog, and the
// main menu again.
#include "RecordBytes.h"
#include "match/GameSetup.h"
#include "match/Replay.h"

#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A replay of a match on the starter level "pocket" in which nobody gave an order for
// nSlices slices, with a note that shows as screen text.
std::vector<uint8_t> QuietReplay(int32_t nSlices)
{
    CGameSetup setup;
    setup.m_Settings.SetDefaults();
    std::strncpy(setup.m_Settings.m_szLandscapeName, "pocket", sizeof(setup.m_Settings.m_szLandscapeName) - 1);
    setup.m_Settings.m_nPlayerCount = 2;
    setup.m_nHumans = 1;
    setup.m_nComputers = 1;
    setup.m_nStartSeed = 7;
    for (int i = 0; i < 2; ++i) {
        setup.m_aPlayers[i].m_nModels = 1;
        setup.m_aPlayers[i].m_nTeam = 3 + 2 * i;
    }
    std::vector<uint8_t> out(kGameSetupSize);
    setup.Write(out.data());
    PutI32(out, 1);    // division
    PutI32(out, 0);    // not a network game
    PutI32(out, 7);    // start seed
    out.push_back(0);  // not practice
    PutI32(out, 7);    // GameRand's seed
    const int32_t nNotes = int32_t(out.size());
    PutI32(out, 1);
    PutI32(out, 5);
    PutI32(out, 1);
    const std::string text = "watch this";
    PutI32(out, int32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    PutI32(out, nNotes);
    PutI32(out, nSlices);
    PutI32(out, 0);
    return out;
}

TEST(ReplayProgram, TheReplaysMenuPlaysAReplayToItsEndDialogAndBackToTheMainMenu)
{
    const fs::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    // This replay alone in the list: the build's automatic demo would come first.
    fs::remove_all(root / "data" / "replays");
    fs::create_directories(root / "data" / "replays");
    const std::vector<uint8_t> replay = QuietReplay(40);
    std::ofstream(root / "data" / "replays" / "quiet.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(replay.data()), std::streamsize(replay.size()));

    ProgramRunOptions options;
    options.env["KOLVANE_ROOT"] = root.string();
    options.env["KOLVANE_TRACE"] = "1";
    options.timeoutSeconds = 240;
    // On the game's virtual clock: the main menu's "Replay" place, OK on the replays screen,
    // the match loads and plays its 40 slices, OK on the end dialog, then "Exit" on the main
    // menu; a close in case a screen stays open.
    options.script = "5000 click 320 342\n"
                     "12000 click 593 466\n"
                     "27500 click 320 271\n"
                     "36000 click 320 410\n"
                     "42000 close\n";
    ProgramRun run = RunProgram(options);
    std::ifstream in(root / "data" / "replays" / "quiet.dat", std::ios::binary);
    const std::vector<uint8_t> after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool bRecorded = fs::exists(root / "data" / "replays" / "replay.dat");
    std::error_code ec;
    fs::remove_all(root, ec);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("The replay has ended at slice 40"), std::string::npos) << run.err;
    EXPECT_EQ(after, replay) << "no note changed: the replay stays as it was";
    EXPECT_FALSE(bRecorded) << "a replay being played is not recorded";
    EXPECT_EQ(FrontEndCommands(run.err), (std::vector<int>{19001, 19009, 19059, 19051, 19001, 19000})) << run.err;
}

} // namespace
