// The lorries' routes inside a base and the computer players' power in whole matches on the starter levels: four computer players,
// watched from a spectator seat, put up their power stations and mines where their bases and
// the deposits lie, and their lorries keep the stations in coal. A lorry takes a request only
// from a mine whose route to the consumer, with its own way to the mine, stays within half the
// level's width; the route runs through the level's route nodes. Both runs of one process play
// the match alike.
#include "ProgramRunner.h"
#include "ReportCsv.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kMinutes = 20;

} // namespace

class ComputerPowerWholeMatch : public testing::TestWithParam<const char*> {};

// On the widened pocket and strait the bases reach out to about 450 from the middle, while the
// route nodes lay within 300 of it: the route between two buildings of one base went round the
// inner nodes (900 and more for 60 apart), the coal never reached the power stations after the
// first loads, and from minute 15 to 20 on every building of two players of each level worked
// at a quarter rate for the rest of the match. On strait the corner starts had their coal mine
// across the shore (550 away). The plain build at 20:00: no player with a power station short
// of power on either level (on strait one player beaten at 15:31, another's station destroyed
// in the 20th minute), more than 3,000 coal delivered to every player.
TEST_P(ComputerPowerWholeMatch, FourComputerPlayersKeepTheirPowerStationsInCoal)
{
    const std::string level = GetParam();
    const ReportRows rows = PlayFourComputerPlayersTwice(level, kMinutes * 60000);
    const std::string section = std::to_string(kMinutes);
    int nStanding = 0;
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(level + ", player " + std::to_string(p));
        ASSERT_TRUE(rows.count({section, p}));
        const int nShort = ReportNumber(rows, section, p, "buildings_short_of_power");
        const int nFull = ReportNumber(rows, section, p, "buildings_full_power");
        const int nCoal = ReportNumber(rows, section, p, "delivered_coal");
        std::printf("%s player %d at %d:00: %d buildings on full power, %d short, %d coal delivered\n", level.c_str(),
                    p, kMinutes, nFull, nShort, nCoal);
        EXPECT_GT(nCoal, 3000);
        // A base beaten or overrun (its power station destroyed) is the fights' business.
        if (ReportField(rows, section, p, "buildings_by_kind").find("Power station:") == std::string::npos) continue;
        ++nStanding;
        EXPECT_EQ(nShort, 0);
        EXPECT_GT(nFull, 0);
    }
    EXPECT_GE(nStanding, 2);
}

INSTANTIATE_TEST_SUITE_P(StarterLevels, ComputerPowerWholeMatch, testing::Values("pocket", "strait"));

// The replay corpus's "coalroute": a power station and its coal mine at the two ends of a base
// on pocket, some 490 apart. Through the inner nodes alone their route was 878 long, beyond the
// dispatch range of 800, and no lorry ever took the station's request (no coal in 5 minutes).
TEST(LorryRouteMatch, APowerStationAcrossTheBaseFromItsCoalMineGetsCoal)
{
    const ScratchFolder folder("coalroute-corpus");
    const ProgramRun run = RunMatchRunner({"--twice", "--time=300000", "--report=" + (folder / "report.txt").string(),
                                           (fs::path(KV_CORPUS_DIR) / "coalroute.match").string()});
    ASSERT_EQ(run.status, 0) << run.err.substr(0, 2000);
    std::ifstream csv(folder / "report.csv");
    const ReportRows rows = ReadReportCsv(std::string(std::istreambuf_iterator<char>(csv), {}));
    EXPECT_EQ(ReportField(rows, "end", 0, "buildings_by_kind"), "Coal mine:1;Power station:1");
    EXPECT_GE(ReportNumber(rows, "3", 0, "delivered_coal"), 1000);
    EXPECT_EQ(ReportNumber(rows, "end", 0, "buildings_short_of_power"), 0);
}

// Four computer players on strait, played once for 65 minutes (about 16 s of a plain build):
// with the power stations fed and the mines at their starter rate, the sales of a complete
// base carry its credits past the 500000 above which it buys resources for its plants, while
// no enemy is near its base. (At half the mines' rate no computer player's credits passed
// about 410000 in 90 minutes on any starter level; and a target whose objects were all gone
// still counted as an enemy near the base, so a player once raided never bought again.) The
// plain build: player 0 buys first at 61-62 minutes, player 3 at 62-63. (It was 55-56 while the
// east shore's mass attacks went for the lower-numbered players across the strait; now player
// 3's army goes for player 2 beside it, and the match runs otherwise from 20:48 on.)
TEST(ComputerBuyingWholeMatch, FourComputerPlayersOnStraitBuyResourcesWithTheirSurplus)
{
    const ReportRows rows = PlayFourComputerPlayersOnce("strait", 65 * 60000);
    ASSERT_TRUE(rows.count({"end", 0}));
    int nBuyers = 0;
    for (int p = 0; p < 4; ++p) {
        const int nBuys = ReportNumber(rows, "end", p, "buys");
        if (nBuys <= 0) continue;
        ++nBuyers;
        EXPECT_GT(ReportNumber(rows, "end", p, "buy_credits"), 0) << "player " << p;
        int nMost = 0;
        for (const std::string& section : ReportSections(rows))
            if (rows.count({section, p})) nMost = std::max(nMost, ReportNumber(rows, section, p, "credits"));
        // The report looks once a minute; the purchase follows within seconds of passing 500000.
        EXPECT_GT(nMost, 400000) << "player " << p;
        std::printf("player %d: %d purchases, %d credits offered, credits at most %d\n", p, nBuys,
                    ReportNumber(rows, "end", p, "buy_credits"), nMost);
    }
    EXPECT_GE(nBuyers, 1);
}
