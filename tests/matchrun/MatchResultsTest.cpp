// A decided match played by the runner ends as the game ends it: the game over, the results
// screens (confirmed as they come) and the return command of its mode as the status.
#include "ScenarioRun.h"
#include "ProgramRunner.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <stdlib.h>

namespace fs = std::filesystem;

namespace {

TEST(MatchResults, ADecidedMatchEndsThroughTheResultsWithItsReturnCommand)
{
    const ScratchFolder folder("matchrun-results");
    const fs::path file = folder / "match.txt";
    // One human against a computer player, decided by the total time: a single-player practice
    // match goes back to the single-player menus (19067, status 67).
    std::ofstream(file) << "[Match]\nLevel=pocket\n"
                           "[Profile]\nPlayStyle=0\nStyle=0\nTime.Total=1\n"
                           "[Seat0]\nKind=scripted\n"
                           "[Seat1]\nKind=computer\n";
    const ProgramRun run = RunMatchRunner({"--time=900000", file.string()}, true);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 67) << run.err;
    EXPECT_NE(run.out.find("game over 3 at slice"), std::string::npos) << run.out;
    EXPECT_EQ(Count(run.err, "OnGameEnded()"), 1u) << run.err;
    // The ranking names the winner once, the round results screen once more.
    EXPECT_EQ(Count(run.err, "Calculate Winner = "), 2u) << run.err;
}

} // namespace
