// Aircraft in a whole match of computer players on the starter data and its default settings:
// four computer players on lakeland, watched from a spectator seat, put up airfields and field
// fighters and bombers, which burn their fuel, turn home for more, land, are refuelled from
// their airfields' stores and fly again, and keep over the level; both runs of one process play
// the match alike, and the match report tells what the aircraft did.
#include "ProgramRunner.h"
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

using Row = std::map<std::string, std::string>;

// The fields of a CSV line (the report quotes only its last field, which holds no comma).
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    return fields;
}

// The report's rows of the section named ("end" or a minute), one per player.
std::vector<Row> SectionRows(const std::filesystem::path& csv, const std::string& section)
{
    std::vector<Row> rows;
    std::ifstream in(csv);
    std::string header;
    if (!std::getline(in, header)) return rows;
    const std::vector<std::string> names = Fields(header);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> fields = Fields(line);
        if (fields.empty() || fields[0] != section) continue;
        Row row;
        for (size_t i = 0; i < fields.size() && i < names.size(); ++i) row[names[i]] = fields[i];
        rows.push_back(row);
    }
    return rows;
}

int Number(const Row& row, const char* pszColumn)
{
    const auto it = row.find(pszColumn);
    if (it == row.end()) {
        ADD_FAILURE() << "no column " << pszColumn;
        return 0;
    }
    return std::stoi(it->second);
}

// Four computer players on lakeland from the first seed, watched from a spectator seat, for
// the game time given, played twice in one process; the report's end rows, one per player.
std::vector<Row> PlayLakeland(const char* pszFolder, int nMs)
{
    const ScratchFolder folder(pszFolder);
    const std::filesystem::path file = folder / "match.txt";
    std::ofstream(file) << "[Match]\nLevel=lakeland\n[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=60\n"
                        << "[Seat0]\nKind=spectator\n[Seat1]\nKind=computer\n[Seat2]\nKind=computer\n"
                        << "[Seat3]\nKind=computer\n[Seat4]\nKind=computer\n";
    const ProgramRun run = RunMatchRunner({"--twice", "--time=" + std::to_string(nMs),
                                           "--report=" + (folder / "report.txt").string(), file.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("second run\n"), std::string::npos) << "the runner played the match once: " << run.err;
    return SectionRows(folder / "report.csv", "end");
}

void PrintAircraftFigures(const Row& row)
{
    std::printf("player %s: aircraft born %s, take-offs %s (%s after a refuel), landings %s, refuels %s (%s fuel), "
                "fuel burnt %s, longest flight %s ms, farthest outside the level %s\n",
                row.at("player").c_str(), row.at("born_aircraft").c_str(), row.at("takeoffs").c_str(),
                row.at("takeoffs_refuelled").c_str(), row.at("landings").c_str(), row.at("refuels").c_str(),
                row.at("fuel_refuelled").c_str(), row.at("fuel_burnt").c_str(), row.at("longest_flight_ms").c_str(),
                row.at("farthest_outside").c_str());
}

} // namespace

TEST(AircraftWholeMatch, ComputerPlayersFightersBurnFuelLandAreRefuelledFlyAgainAndKeepOverTheLevel)
{
    // Ten minutes of Full Strategy: the first airfields stand after three minutes, the first
    // fighters are home for fuel after seven (the plain build: seven landings and seven
    // refuels, six take-offs after a refuel; eight, eight and seven while the points they
    // turned about at lay half a turning circle inside the edge, and they still went 61 beyond
    // it).
    const std::vector<Row> end = PlayLakeland("matchrun-aircraft", 600000);
    ASSERT_EQ(end.size(), 4u);
    int nBorn = 0, nLandings = 0, nRefuels = 0, nAgain = 0;
    for (const Row& row : end) {
        SCOPED_TRACE("player " + row.at("player"));
        nBorn += Number(row, "born_aircraft");
        nLandings += Number(row, "landings");
        nRefuels += Number(row, "refuels");
        nAgain += Number(row, "takeoffs_refuelled");
        // Whatever took off burnt fuel (they used to burn none at all).
        if (Number(row, "takeoffs") > 0) {
            EXPECT_GT(Number(row, "fuel_burnt"), 0);
        }
        // None flew longer than what a fighter's or a bomber's tank holds (five minutes: they
        // used to stay in the air for the whole match), and none left the level (they flew 300
        // beyond the edge; 124 while a dogfight's turn-around points were let out as far as the
        // enemy by the edge; 61 while the points they turned about at lay half a turning circle
        // inside it, as they swing out by up to a whole circle's breadth).
        EXPECT_LT(Number(row, "longest_flight_ms"), 300000);
        EXPECT_EQ(Number(row, "farthest_outside"), 0);
        PrintAircraftFigures(row);
    }
    // Their aircraft came home, were refuelled and flew again.
    EXPECT_GE(nBorn, 4);
    EXPECT_GE(nLandings, 2);
    EXPECT_GE(nRefuels, 2);
    EXPECT_GE(nAgain, 1);
}

TEST(AircraftWholeMatch, InHalfAnHourOfAirWarNoAircraftLeavesTheLevel)
{
    // Thirty minutes: the players' fighters, bombers and VTOL aircraft chase each other by the
    // level's edge, go home, and come round again for their runways (the plain build: 241
    // landings, 132 take-offs after a refuel). Before the points they turn about at were kept a
    // turning circle's breadth inside, they went 61 beyond the edge in ten minutes and in
    // twenty-five; a VTOL aircraft that chased an enemy on while it went home, 255 in thirty; a
    // fighter sent by turns to a point 379 inside the edge and to one across the level, which
    // circled the first and turned about from there before the places it is sent to were kept
    // in as well, 15 (the closest now stays 115 inside; 252 landings, 119 take-offs after a
    // refuel).
    const std::vector<Row> end = PlayLakeland("matchrun-aircraft-long", 1800000);
    ASSERT_EQ(end.size(), 4u);
    int nLandings = 0, nAgain = 0;
    for (const Row& row : end) {
        SCOPED_TRACE("player " + row.at("player"));
        nLandings += Number(row, "landings");
        nAgain += Number(row, "takeoffs_refuelled");
        EXPECT_EQ(Number(row, "farthest_outside"), 0);
        PrintAircraftFigures(row);
    }
    EXPECT_GE(nLandings, 80);
    EXPECT_GE(nAgain, 40);
}
