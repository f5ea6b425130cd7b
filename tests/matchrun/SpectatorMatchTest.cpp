// A match without a human: four computer players on lakeland watched from a spectator seat
// play the match out until the rules decide it, and both runs of one process play it alike.
#include "ProgramRunner.h"
#include "ScenarioRun.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr uint32_t kStructure = 0x100;
constexpr uint32_t kMine = 0x20100;   // the mines' kinds, whatever their variant

} // namespace

TEST(SpectatorMatch, FourComputerPlayersPlayLakelandUntilTheRulesDecide)
{
    // Three minutes of Full Strategy; the run goes on past them, so the rules' own decision
    // ends the match (one side left, or the time out) and the game over follows it.
    const ScratchFolder folder("matchrun-spectator");
    const std::filesystem::path file = folder / "match.txt";
    std::ofstream(file) << "[Match]\nLevel=lakeland\n[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=3\n"
                           "[Seat0]\nKind=spectator\n"
                           "[Seat1]\nKind=computer\n[Seat2]\nKind=computer\n[Seat3]\nKind=computer\n"
                           "[Seat4]\nKind=computer\n";
    const ProgramRun run = RunMatchRunner({"--checksums", "--twice", "--time=240000", file.string()});
    // The return command of a game without network after its results.
    EXPECT_EQ(run.status, 67) << run.err;
    const size_t nSecond = run.out.find("second run\n");
    ASSERT_NE(nSecond, std::string::npos) << run.err;
    const std::string first = run.out.substr(0, nSecond);
    EXPECT_TRUE(run.out.substr(nSecond + 11) == first) << "the second run differs from the first";

    // Nobody is eliminated in three minutes: the time decides, after the slice that passes it.
    EXPECT_NE(first.find("decided at slice 600 time 180300\n"), std::string::npos) << first.substr(first.size() - 3000);
    EXPECT_NE(first.find("game over 3 at slice 650 time 195300\n"), std::string::npos);

    // Each computer player has played: from the level's truck and scout car to a base of
    // its own with a mine at least; no object belongs to a fifth player.
    const ObjectSlices slices = ReadObjectSlices(first);
    ASSERT_FALSE(slices.empty());
    const auto& last = slices.rbegin()->second;
    int anObjects[8] = {}, anStructures[8] = {}, anMines[8] = {};
    for (const auto& [nObject, o] : last) {
        ASSERT_TRUE(o.nPlayer >= 0 && o.nPlayer < 4) << "object " << nObject << " of player " << o.nPlayer;
        ++anObjects[o.nPlayer];
        if (o.dwType & kStructure) ++anStructures[o.nPlayer];
        if ((o.dwType & ~0xFFu) == kMine) ++anMines[o.nPlayer];
    }
    for (int p = 0; p < 4; ++p) {
        std::printf("player %d: %d objects, %d buildings, %d mines\n", p, anObjects[p], anStructures[p], anMines[p]);
        EXPECT_GT(anObjects[p], 2) << p;
        EXPECT_GE(anMines[p], 1) << p;
    }
}
