// Beaten sides in whole matches on the starter data, told from the match report: four computer
// players on lakeland, where what is left of a side whose base has fallen (lorries, tankers,
// unarmed units) is hunted down until it is out.
#include "ReportCsv.h"

#include <gtest/gtest.h>

#include <string>

// Four computer players on lakeland for 90 game minutes, played once (about 60 s of a plain
// build; --twice gives the same slices). Before, nobody was ever out: player 0 razed the three
// other bases, but the tasks took only targets with strength, and each razed side kept a few
// lorries, tankers or vertical-take-off aircraft for the rest of the match. Now, with nothing of
// strength left to fight, the tasks go for what is left of a side whose base they saw fall:
// player 1 is out at 35:28 on the plain build. The match is still not decided within the 90
// minutes: players 0 and 3 keep their bases, and player 2, whose base has fallen, keeps a
// vehicle and an aircraft.
TEST(BeatenSidesWholeMatch, FourComputerPlayersOnLakelandFinishOffASideWhoseBaseHasFallen)
{
    const ReportRows rows = PlayFourComputerPlayersOnce("lakeland", 90 * 60000);
    ASSERT_TRUE(rows.count({"end", 0}));
    int nLost = 0;
    for (int p = 0; p < 4; ++p) {
        if (ReportField(rows, "end", p, "result") != "lost") continue;
        ++nLost;
        EXPECT_LT(ReportNumber(rows, "end", p, "eliminated_ms"), 90 * 60000) << p;
        EXPECT_EQ(ReportNumber(rows, "end", p, "buildings"), 0) << p;
    }
    EXPECT_GE(nLost, 1);
}
