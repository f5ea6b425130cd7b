// The boot camp's road in the program, from the menus to the end of the first qualifying battle:
// "Boot Camp", "New", "Skirmish", the player set-up's OK, the Next battle screen on division 5's
// landscape, its OK; in the match the player surrenders, and a lost battle at the first level
// ends the qualification in division 5 and leaves with status 67.
#include "CampaignRoad.h"
#include "ProgramRunner.h"

#include "campaign/Career.h"
#include "match/GameSetup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(BootCampRoadProgram, TheFirstBattleLostQualifiesIntoDivisionFive)
{
    const fs::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    ProgramRunOptions options = GameMenuRunOptions(root, 300);
    options.virtualStepMs = 300;
    options.script = BootCampRoadScript();
    const ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 67) << run.err;
    const std::vector<int> commands = FrontEndCommands(run.err);
    EXPECT_EQ(commands, (std::vector<int>{19019, 19030, 19020, 19022, 19023, 19055, 19052, 19067})) << run.err;
    const std::string setup = [&] {
        std::ifstream in(run.configHome / "kolvane" / "startgame", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    ASSERT_EQ(setup.size(), kGameSetupSize) << run.err;
    EXPECT_NE(setup.find(std::string("Iraq") + '\0'), std::string::npos) << "division 5's landscape";
    CareerRecord career;
    ASSERT_TRUE(ReadWholeRecord(root / "data" / "Player.dat", &career)) << run.err;
    EXPECT_EQ(career.nDivision, 5);
    QualifyRecord qualify;
    ASSERT_TRUE(ReadWholeRecord(root / "data" / "Player.qlf", &qualify)) << run.err;
    EXPECT_EQ(qualify.nQualified, 1);
    std::error_code ec;
    fs::remove_all(root, ec);
}

} // namespace
