// Service units in a whole match of the replay corpus ("service"): the units the match file
// places carry the rounds and the fuel of their kinds; after their fights a repair truck and
// a supply ship mend, re-arm and refuel them from what they carry, and a fuel tanker pours
// fuel it carries into a unit. The report, the same in both runs of the process, counts what
// each gave.
#include "ProgramRunner.h"
#include "ReportCsv.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

TEST(ServiceScenario, RepairTruckSupplyShipAndFuelTankerGiveWhatTheyCarry)
{
    const ScratchFolder folder("matchrun-service");
    const ProgramRun run = RunMatchRunner({"--twice", "--time=180000", "--report=" + (folder / "service.txt").string(),
                                           (fs::path(KV_CORPUS_DIR) / "service.match").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream in(folder / "service.csv");
    const ReportRows rows = ReadReportCsv(std::string(std::istreambuf_iterator<char>(in), {}));
    auto n = [&](const char* pszSection, const char* pszColumn) { return ReportNumber(rows, pszSection, 0, pszColumn); };

    // The placed units' magazines are full: the two light tanks hold 60 rounds each, the two
    // gunboats 300 each; the scout car the level gives the seat (400 rounds) comes empty, as
    // a unit the level places does. Every tank is full of fuel.
    EXPECT_EQ(n("start", "rounds"), 2 * 60 + 2 * 300);
    EXPECT_EQ(n("start", "rounds_capacity"), 2 * 60 + 2 * 300 + 400);
    EXPECT_GT(n("start", "fuel_capacity"), 0);
    EXPECT_EQ(n("start", "fuel_in_tanks"), n("start", "fuel_capacity"));

    // They fought: seat 0 killed and lost units.
    EXPECT_GT(n("end", "kills"), 0);
    EXPECT_GT(n("end", "losses"), 0);
    // The repair truck mended hit points and handed over rounds and fuel from its stocks; the
    // supply ship mended the gunboats and re-armed them; the tanker poured fuel.
    for (const char* psz : {"repair_vehicles_hit_points", "repair_vehicles_ammunition", "repair_vehicles_fuel",
                            "supply_ships_hit_points", "supply_ships_ammunition", "fuel_trucks_fuel"})
        EXPECT_GT(n("end", psz), 0) << psz;
    // Nothing is served before the fights begin.
    for (const char* psz : {"repair_vehicles_hit_points", "supply_ships_hit_points", "fuel_trucks_fuel"})
        EXPECT_EQ(n("start", psz), 0) << psz;
}
