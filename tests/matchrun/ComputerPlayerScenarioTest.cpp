// A whole match of an idle human against a computer player, economy on: two runs on one command
// stream agree in every slice, the computer player's orders go into the replay, and the replay
// played back without the computer player's driver gives the same checksums and the same base
// plans, whose sites the computer player chose.
#include "ProgramRunner.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace fs = std::filesystem;

namespace {

const std::string kMatch = "[Match]\nLevel=pocket\n"
                           "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\nInitial.Credits=100000\n"
                           "[Seat0]\nKind=idle\nCountry=3\n"
                           "[Seat1]\nKind=computer\nCountry=5\n";
// 400 slices of 300 ms: the computer player thinks more than two hundred times.
constexpr int kTimeMs = 400 * 300;

class ComputerPlayerScenario : public ::testing::Test {
protected:
    void SetUp() override { std::ofstream(m_folder / "match.txt") << kMatch; }
    ProgramRun Run(std::vector<std::string> args)
    {
        args.push_back((m_folder / "match.txt").string());
        return RunMatchRunner(std::move(args));
    }
    ScratchFolder m_folder{"matchrun-computer"};
};

// The base plan lines of a run's output (up to the second run of --twice).
std::vector<std::string> PlanLines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line == "second run") break;
        if (line.rfind("  plans", 0) == 0) lines.push_back(line);
    }
    return lines;
}

// The entry count of the player's plan in a plan line ("  plans 0:xxxxxxxx n 1:xxxxxxxx n ..."), -1 none.
int PlanEntries(const std::string& line, int nPlayer)
{
    const std::string key = " " + std::to_string(nPlayer) + ":";
    const size_t n = line.find(key);
    if (n == std::string::npos) return -1;
    return std::atoi(line.c_str() + n + key.size() + 9);
}

} // namespace

TEST_F(ComputerPlayerScenario, TwoRunsAgreeAndTheReplayPlaysTheComputerPlayerBack)
{
    const std::string time = "--time=" + std::to_string(kTimeMs);
    const std::string replay = (m_folder / "take.dat").string();
    // Both runs of --twice give the same checksums of every object in every slice.
    const ProgramRun twice =
        Run({"--twice", "--checksums", "--plans", time, "--surrender=no", "--record=" + replay});
    ASSERT_EQ(twice.status, 0) << twice.err;
    ASSERT_NE(twice.out.find("slice 399 "), std::string::npos) << twice.out.substr(0, 2000);
    ASSERT_TRUE(fs::exists(replay));
    // The replay played back, the computer player's driver idle, follows the recorded log.
    const ProgramRun played =
        Run({"--play=" + replay, "--plans", "--against=" + (m_folder / "take.log").string()});
    EXPECT_EQ(played.status, 0) << played.err;
    // The computer player (seat 1) chose several building sites; the playback, which runs only
    // the recorded orders, keeps every player's plan and reserved cells as the match had them.
    const std::vector<std::string> live = PlanLines(twice.out);
    const std::vector<std::string> back = PlanLines(played.out);
    ASSERT_EQ(live.size(), 400u);
    EXPECT_GE(PlanEntries(live.back(), 1), 5) << live.back();
    ASSERT_EQ(back.size(), live.size());
    for (size_t i = 0; i < live.size(); ++i) ASSERT_EQ(back[i], live[i]) << "slice " << i;
}

TEST_F(ComputerPlayerScenario, TheSurrenderAnswerIsAnOption)
{
    const ProgramRun bad = Run({"--time=3000", "--surrender=maybe"});
    EXPECT_EQ(bad.status, 2) << bad.err;
    EXPECT_NE(bad.err.find("--surrender=maybe"), std::string::npos) << bad.err;
    const ProgramRun yes = Run({"--time=3000", "--surrender=yes"});
    EXPECT_EQ(yes.status, 0) << yes.err;
}
