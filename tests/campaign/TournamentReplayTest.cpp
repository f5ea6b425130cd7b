// A tournament match of two teams of two recorded by the match runner on a machine whose
// tournament file says four a team, played back where there is none: the teams come from the
// set-up the replay carries, so both runs give the same slices.
#include "CampaignFolder.h"
#include "ProgramRunner.h"

#include "campaign/Tournament.h"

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

} // namespace
