// A fuel tanker that brought fuel to its factory stands there, as far from the refinery as the
// route it drove. The dispatcher measured the drive back to the refinery and the route on to
// the factory as one sum against its range (half the level's width), so where the refinery
// lies more than about a quarter of pocket's width from the factory no tanker standing at the
// factory was ever sent for fuel again: the factory waited for the rest of the match with its
// tankers idle at its door and the refinery full. The range now bounds each leg.
#include "ReportCsv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The longest run of game minutes in which the player's factories waited for fuel for 50 s
// or more of the minute.
int LongestFuelWait(const ReportRows& rows, const std::vector<std::string>& sections, int nPlayer)
{
    int nRun = 0, nLongest = 0, nWas = -1;
    for (const std::string& section : sections) {
        if (section == "start" || section == "end") continue;
        const int nNow = ReportNumber(rows, section, nPlayer, "factory_fuel_wait_ms");
        if (nWas >= 0) {
            nRun = nNow - nWas >= 50000 ? nRun + 1 : 0;
            nLongest = std::max(nLongest, nRun);
        }
        nWas = nNow;
    }
    return nLongest;
}

} // namespace

// Pocket seed 6, four computer players and a spectator, 33 game minutes. With the sum, player
// 3's factory waited for fuel all of every minute from 24:00 on (traced on pocket seed 2 with
// lorries of 1000: both tankers idle at the factory's door, the refinery holding 22,000 to
// 54,000); now the longest such run of any player is 4 minutes (player 2, from 20:00).
TEST(TankerDispatchWholeMatch, NoFactoryWaitsForFuelMinuteAfterMinuteWhileItsTankersStandIdle)
{
    const ReportRows rows = PlayFourComputerPlayersOnce("pocket", 33 * 60000, 0, 6);
    ASSERT_TRUE(rows.count({"end", 0}));
    const std::vector<std::string> sections = ReportSections(rows);
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE("player " + std::to_string(p));
        EXPECT_LT(LongestFuelWait(rows, sections, p), 8);
    }
}
