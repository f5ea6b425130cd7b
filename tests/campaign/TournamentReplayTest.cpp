// A tournament match of two teams of two recorded by the match runner on a machine whose
// tournament file says four a team, played back where there is none: the teams come from the
// set-up the replay carries, so both runs give the same slices.
#include "CampaignFolder.h"
#include "ProgramRunner.h"

#include "campaign/Tournament.h"

#include <fstream>
#include <memory>
#include <sstream>

namespace {

std::string SliceLines(const std::string& out)
{
    std::istringstream in(out);
    std::string line, lines;
    while (std::getline(in, line))
        if (line.rfind("slice ", 0) == 0) lines += line + "\n";
    return lines;
}

class TournamentReplay : public CampaignFolderTest {};

TEST_F(TournamentReplay, PlaybackWithoutTheTournamentFileGivesTheSameSlices)
{
    // A four-a-team tournament file, made here and put into the recording machine's folder.
    CGameSetup setup;
    MakeTournamentSetup(&setup, TFLAG_FOUR_A_TEAM | TFLAG_KNOCKOUT, 3, {5, 7, 9});
    CTournamentSetup tournament(&setup);
    ASSERT_TRUE(tournament.StartNew());
    const std::filesystem::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    std::filesystem::copy_file(Data("tourns.dat"), root / "data" / "tourns.dat");
    const std::string match = std::string(KV_CORPUS_DIR) + "/tournament.match";
    const std::string replay = (m_folder / "tournament.dat").string();
    const ProgramRun recorded = RunMatchRunner({"--game=" + root.string(), "--time=20000", "--record=" + replay, match});
    ASSERT_EQ(0, recorded.status) << recorded.err;
    std::filesystem::remove(root / "data" / "tourns.dat");
    const ProgramRun played = RunMatchRunner({"--game=" + root.string(), "--time=20000", "--play=" + replay});
    ASSERT_EQ(0, played.status) << played.err;
    const std::string slices = SliceLines(recorded.out);
    EXPECT_FALSE(slices.empty());
    EXPECT_EQ(slices, SliceLines(played.out));
    // And the same as a recording without any tournament file.
    const ProgramRun plain = RunMatchRunner({"--game=" + root.string(), "--time=20000", match});
    EXPECT_EQ(slices, SliceLines(plain.out));
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

// The folder a run of the match runner kept ("--keep"), as its trace names it.
std::filesystem::path KeptGameFolder(const std::string& err)
{
    const std::string marker = "the run's game folder is kept: ";
    const size_t at = err.find(marker);
    if (at == std::string::npos) return {};
    const size_t end = err.find('\n', at);
    return err.substr(at + marker.size(), end == std::string::npos ? std::string::npos : end - at - marker.size());
}

// A manoeuvres match that runs out of time writes its result and the other countries' games
// into the world ladder; its replay's playback writes no campaign file.
TEST_F(TournamentReplay, PlaybackChangesNoCampaignFile)
{
    const std::filesystem::path match = m_folder / "ends.match";
    std::ofstream(match) << "[Match]\nLevel=pocket\n[Profile]\nPlayStyle=0\nStyle=0\nTime.Total=1\n"
                            "[Seat0]\nKind=scripted\nCountry=3\n[Seat1]\nKind=computer\nCountry=5\n";
    const std::string replay = (m_folder / "ends.dat").string();
    const ProgramRun recorded = RunMatchRunner({"--keep", "--time=80000", "--record=" + replay, match.string()});
    // The ended match leaves the runner with its return to single play.
    ASSERT_EQ(67, recorded.status) << recorded.err;
    const std::filesystem::path live = KeptGameFolder(recorded.err);
    ASSERT_FALSE(live.empty()) << recorded.err;
    std::ifstream in(live / "data" / "world.dat", std::ios::binary);
    std::vector<int32_t> words(128, 0);
    in.read(reinterpret_cast<char*>(words.data()), 512);
    EXPECT_EQ(512, in.gcount()) << "the live match wrote the world ladder";
    int nGames = 0;
    for (int c = 0; c < 32; ++c) nGames += words[size_t(4 * c)];
    EXPECT_EQ(2 + 30, nGames) << "the match's two countries and fifteen simulated games";
    const ProgramRun played = RunMatchRunner({"--keep", "--play=" + replay});
    EXPECT_FALSE(played.timedOut);
    const std::filesystem::path playback = KeptGameFolder(played.err);
    ASSERT_FALSE(playback.empty()) << played.err;
    for (const char* pszName : {"world.dat", "tourns.dat", "Player.dat", "Player.qlf"})
        EXPECT_FALSE(std::filesystem::exists(playback / "data" / pszName)) << pszName;
    std::error_code ec;
    std::filesystem::remove_all(live.parent_path(), ec);
    std::filesystem::remove_all(playback.parent_path(), ec);
}

// The player's knock-out match of a tournament in the runner's game folder, played to its end
// (time runs out): the tournament file holds the result, the world ladder the two countries'
// game, and the runner leaves with the tournament's return command.
TEST_F(TournamentReplay, AnEndedTournamentMatchIsRecorded)
{
    const PlayersKnockoutMatch cup = StartKnockoutOfOnes();
    ASSERT_GE(cup.nMatch, 0);
    const int m = cup.nMatch, nOpponent = cup.nOpponent, nOpponentCountry = cup.nOpponentCountry;
    const std::filesystem::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    std::filesystem::copy_file(Data("tourns.dat"), root / "data" / "tourns.dat");
    const std::filesystem::path match = m_folder / "cup.match";
    std::ofstream(match) << "[Match]\nLevel=pocket\nFormat=3\n[Profile]\nPlayStyle=0\nStyle=0\nTime.Total=1\n"
                            "Tournament.Flags=" << (TFLAG_ONE_A_TEAM | TFLAG_KNOCKOUT) << "\n"
                            "[Seat0]\nKind=scripted\nCountry=3\n[Seat1]\nKind=computer\nCountry=" << nOpponentCountry << "\n";
    const ProgramRun run = RunMatchRunner({"--game=" + root.string(), "--keep", "--time=80000", match.string()});
    EXPECT_EQ(69, run.status) << run.err;
    const std::filesystem::path kept = KeptGameFolder(run.err);
    ASSERT_FALSE(kept.empty()) << run.err;
    const std::unique_ptr<TournamentState> pAfter = ReadTournamentFile(kept / "data" / "tourns.dat");
    ASSERT_TRUE(pAfter);
    EXPECT_TRUE(CheckTournamentState(*pAfter, nullptr));
    EXPECT_EQ(1, pAfter->anPlayed[0][m]) << "the player's match is played";
    EXPECT_EQ(1, pAfter->aTeams[0].nGames);
    EXPECT_EQ(1, pAfter->aTeams[nOpponent].nGames);
    EXPECT_EQ(1, pAfter->aTeams[0].nWins + pAfter->aTeams[nOpponent].nWins);
    EXPECT_EQ(nOpponent, pAfter->aTeams[0].anOpponent[0]);
    std::ifstream world(kept / "data" / "world.dat", std::ios::binary);
    std::vector<int32_t> words(128, 0);
    world.read(reinterpret_cast<char*>(words.data()), 512);
    EXPECT_EQ(1, words[size_t(4 * (3 - 1))]) << "country 3 played one game";
    EXPECT_EQ(1, words[size_t(4 * (nOpponentCountry - 1))]);
    std::error_code ec;
    std::filesystem::remove_all(kept.parent_path(), ec);
    std::filesystem::remove_all(root, ec);
}

} // namespace
