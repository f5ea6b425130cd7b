// The computer players' first armies in a whole match on the starter data and its default
// settings: four computer players on pocket, watched from a spectator seat, put up their vehicle
// factories in the first two minutes, and the factories turn out the players' fuel tankers and
// lorries and then their first combat units from the stores they are born with, while the
// lorries and the tankers start on the supplies. Both runs of one process play the match alike.
#include "ReportCsv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(ComputerFactoryWholeMatch, FourComputerPlayersFieldCombatUnitsInTheirFirstSixMinutes)
{
    // Each factory's first order used to be a fuel tanker, which waited for fuel that only the
    // one tanker a player starts with brings, and that one was kept filling the depot: no
    // computer player had a combat unit born in the first ten minutes (nor most of them in
    // ninety; no unit at all out of the factories in six minutes). The plain build: 8,
    // 10, 3 and 5 combat units born by 6:00, 6 to 13 units out of the factories.
    const ReportRows rows = PlayFourComputerPlayersTwice("pocket", 360000);
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE("player " + std::to_string(p));
        ASSERT_TRUE(rows.count({"end", p}));
        const int nCombat = ReportNumber(rows, "end", p, "born_combat");
        const int nProduced = ReportNumber(rows, "end", p, "produced");
        EXPECT_GE(nCombat, 2);
        EXPECT_GE(nProduced, 4);
        std::printf("player %d: combat units born %d, units produced %d\n", p, nCombat, nProduced);
    }
}
