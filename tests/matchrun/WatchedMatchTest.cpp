// Matches without a human: four computer players on lakeland watched from a spectator seat
// play the match out until the rules decide it (one side left, or the time out), both runs of
// one process play it alike, and the match report tells what became of each player.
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

using Row = std::map<std::string, std::string>;

struct SpectatorRun {
    std::string out;            // what the first run printed
    std::vector<Row> end;       // the report's end section, a row per player
};

// Four computer players on lakeland in the profile's play style, watched from [Seat0], run
// twice in one process to the game time given from the seed given, with their report.
SpectatorRun RunSpectators(const std::string& profile, int nTimeMs, int nSeed = 1)
{
    SpectatorRun result;
    const ScratchFolder folder("matchrun-spectator");
    const std::filesystem::path file = folder / "match.txt";
    std::ofstream(file) << "[Match]\nLevel=lakeland\n[Profile]\n" << profile << "[Seat0]\nKind=spectator\n"
                        << "[Seat1]\nKind=computer\n[Seat2]\nKind=computer\n[Seat3]\nKind=computer\n"
                        << "[Seat4]\nKind=computer\n";
    const ProgramRun run = RunMatchRunner({"--checksums", "--twice", "--time=" + std::to_string(nTimeMs),
                                           "--seed=" + std::to_string(nSeed),
                                           "--report=" + (folder / "report.txt").string(), file.string()});
    // The return command of a game without network after its results.
    EXPECT_EQ(run.status, 67) << run.err;
    const size_t nSecond = run.out.find("second run\n");
    if (nSecond == std::string::npos) {
        ADD_FAILURE() << "the runner played the match once: " << run.err;
        return result;
    }
    result.out = run.out.substr(0, nSecond);
    EXPECT_TRUE(run.out.substr(nSecond + 11) == result.out) << "the second run differs from the first";
    std::ifstream csv(folder / "report.csv");
    std::string header;
    if (!std::getline(csv, header)) {
        ADD_FAILURE() << "no report: " << run.err;
        return result;
    }
    const std::vector<std::string> names = Fields(header);
    for (std::string line; std::getline(csv, line);) {
        const std::vector<std::string> fields = Fields(line);
        if (fields.empty() || fields[0] != "end") continue;
        Row row;
        for (size_t i = 0; i < fields.size() && i < names.size(); ++i) row[names[i]] = fields[i];
        result.end.push_back(row);
    }
    return result;
}

// The end section's rows are the four computer players in order, none surrendered (no human
// is there to accept).
void ExpectFourComputerPlayers(const std::vector<Row>& end)
{
    ASSERT_EQ(end.size(), 4u);
    for (int p = 0; p < 4; ++p) {
        const Row& row = end[size_t(p)];
        EXPECT_EQ(row.at("player"), std::to_string(p));
        EXPECT_EQ(row.at("kind"), "computer");
        EXPECT_EQ(row.at("surrendered_ms"), "-1");
    }
}

} // namespace

TEST(WatchedMatch, FourComputerPlayersBuildOnLakelandUntilTheTimeRunsOut)
{
    // Three minutes of Full Strategy; the run goes on past them, so the rules' own decision
    // ends the match and the game over follows it.
    const SpectatorRun run = RunSpectators("PlayStyle=1\nStyle=0\nTime.Total=3\n", 240000);
    const std::string& first = run.out;
    ASSERT_FALSE(first.empty());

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

    // The report's end: none of them out, each with a base and the trucks it bought; the
    // other figures are printed.
    ExpectFourComputerPlayers(run.end);
    for (size_t p = 0; p < run.end.size(); ++p) {
        Row row = run.end[p];
        SCOPED_TRACE("player " + std::to_string(p));
        EXPECT_EQ(row["result"], "in the game");
        EXPECT_EQ(row["eliminated_ms"], "-1");
        // Beyond the level's official tunnel entrance, a mine of its own at least.
        EXPECT_GE(std::stoi(row["buildings"]), 2);
        EXPECT_NE(row["buildings_by_kind"].find(" mine:"), std::string::npos) << row["buildings_by_kind"];
        EXPECT_GE(std::stoi(row["born_vehicles"]), 1);
        for (const char* pszStock : {"credits", "held_steel", "held_ammunition", "held_fuel", "held_power"})
            EXPECT_GE(std::stoi(row[pszStock]), 0) << pszStock;
        std::printf("player %zu at the end: kills %s, losses %s, combat units born %s, credits %s, mined %s, "
                    "buildings %s (%s)\n",
                    p, row["kills"].c_str(), row["losses"].c_str(), row["born_combat"].c_str(), row["credits"].c_str(),
                    row["mined"].c_str(), row["buildings"].c_str(), row["buildings_by_kind"].c_str());
    }
}

TEST(WatchedMatch, FourComputerPlayersFightOnLakelandUntilOneSideIsLeft)
{
    // Skirmish, whose units engage what they see: the players hunt each other down well
    // before the twelve minutes are out, and the last one standing wins. From this seed player
    // 0, the seat this machine would play, is the first to go: his elimination is any player's,
    // and the match goes on without him.
    const SpectatorRun run = RunSpectators("PlayStyle=0\nStyle=0\nTime.Total=12\n", 800000, 4);
    const std::string& first = run.out;
    ASSERT_FALSE(first.empty());
    const size_t nDecided = first.find("decided at slice ");
    ASSERT_NE(nDecided, std::string::npos) << first.substr(first.size() - 3000);
    const int nDecidedSlice = std::stoi(first.substr(nDecided + 17));
    EXPECT_LT(nDecidedSlice, 2400) << "the time decided, not the sides";
    EXPECT_NE(first.find("game over 3 at slice "), std::string::npos);

    // One winner; the three others lost, each eliminated before the decision, and with
    // nothing left that moves; the winner still has his forces.
    ExpectFourComputerPlayers(run.end);
    int nWon = 0;
    for (size_t p = 0; p < run.end.size(); ++p) {
        Row row = run.end[p];
        SCOPED_TRACE("player " + std::to_string(p));
        const int nUnits = std::stoi(row["units_combat"]) + std::stoi(row["units_vehicles"]) +
                           std::stoi(row["units_aircraft"]) + std::stoi(row["units_ships"]) +
                           std::stoi(row["units_infantry"]);
        if (row["result"] == "won") {
            ++nWon;
            EXPECT_EQ(row["eliminated_ms"], "-1");
            EXPECT_GE(nUnits + std::stoi(row["buildings"]), 1);
        } else {
            EXPECT_EQ(row["result"], "lost");
            const int nEliminated = std::stoi(row["eliminated_ms"]);
            EXPECT_GT(nEliminated, 0);
            EXPECT_LE(nEliminated, 300 * (nDecidedSlice + 1));
            EXPECT_EQ(nUnits, 0);
        }
        std::printf("player %zu: %s, eliminated at %s ms, kills %s, losses %s\n", p, row["result"].c_str(),
                    row["eliminated_ms"].c_str(), row["kills"].c_str(), row["losses"].c_str());
    }
    EXPECT_EQ(nWon, 1);
    // Player 0 went before the others who lost.
    ASSERT_EQ(run.end.size(), 4u);
    for (size_t p = 1; p < 4; ++p) {
        if (run.end[p].at("result") == "lost") {
            EXPECT_LT(std::stoi(run.end[0].at("eliminated_ms")), std::stoi(run.end[p].at("eliminated_ms"))) << p;
        }
    }
}
