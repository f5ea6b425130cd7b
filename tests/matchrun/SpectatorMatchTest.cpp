// A match without a human: four computer players on lakeland watched from a spectator seat
// play the match out until the rules decide it, both runs of one process play it alike, and
// the match report tells what became of each player.
#include "ProgramRunner.h"
#include "ScenarioRun.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kStructure = 0x100;
constexpr uint32_t kMine = 0x20100;   // the mines' kinds, whatever their variant

// The fields of a CSV line (the report quotes only its last field, which holds no comma).
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    return fields;
}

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
    const std::string report = (folder / "report.txt").string();
    const ProgramRun run =
        RunMatchRunner({"--checksums", "--twice", "--time=240000", "--report=" + report, file.string()});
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

    // The report's end: the four computer players, none of them out, none surrendered (no
    // human is there to accept), each with a base and the trucks it bought; the other figures
    // are printed.
    std::ifstream csv(folder / "report.csv");
    std::string header;
    ASSERT_TRUE(std::getline(csv, header)) << run.err;
    const std::vector<std::string> names = Fields(header);
    std::vector<std::map<std::string, std::string>> end;
    for (std::string line; std::getline(csv, line);) {
        const std::vector<std::string> fields = Fields(line);
        if (fields.empty() || fields[0] != "end") continue;
        std::map<std::string, std::string> row;
        for (size_t i = 0; i < fields.size() && i < names.size(); ++i) row[names[i]] = fields[i];
        end.push_back(row);
    }
    ASSERT_EQ(end.size(), 4u);
    for (int p = 0; p < 4; ++p) {
        std::map<std::string, std::string>& row = end[size_t(p)];
        SCOPED_TRACE("player " + std::to_string(p));
        EXPECT_EQ(row["player"], std::to_string(p));
        EXPECT_EQ(row["kind"], "computer");
        EXPECT_EQ(row["result"], "in the game");
        EXPECT_EQ(row["eliminated_ms"], "-1");
        EXPECT_EQ(row["surrendered_ms"], "-1");
        // Beyond the level's official tunnel entrance, a mine of its own at least.
        EXPECT_GE(std::stoi(row["buildings"]), 2);
        EXPECT_NE(row["buildings_by_kind"].find(" mine:"), std::string::npos) << row["buildings_by_kind"];
        EXPECT_GE(std::stoi(row["born_vehicles"]), 1);
        for (const char* pszStock : {"credits", "held_steel", "held_ammunition", "held_fuel", "held_power"})
            EXPECT_GE(std::stoi(row[pszStock]), 0) << pszStock;
        std::printf("player %d at the end: kills %s, losses %s, combat units born %s, credits %s, mined %s, "
                    "buildings %s (%s)\n",
                    p, row["kills"].c_str(), row["losses"].c_str(), row["born_combat"].c_str(), row["credits"].c_str(),
                    row["mined"].c_str(), row["buildings"].c_str(), row["buildings_by_kind"].c_str());
    }
}
