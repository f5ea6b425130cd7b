// The computer players' construction trucks in a whole match on the starter data: four
// computer players on strait, two to a shore, watched from a spectator seat. Where a base has
// no room left, the site search finds nothing; the trucks must then wait for room rather than
// drive for the place the search answers with (the middle of the map, in the channel).
#include "ReportCsv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

TEST(ComputerTruckWholeMatch, OnStraitNoTruckDrivesOnForASiteItNeverReaches)
{
    // Before, a truck whose site search found nothing was sent to the middle of the channel and
    // stood on the beach in a moving state: at 12:00 every player's longest drive was 8:13 to
    // 11:01 (seed 1), and one went on to the end of a 90-minute match. Now the longest drive
    // at 12:00 is 4:42 (a truck that threads its way to a site behind the others).
    const ReportRows rows = PlayFourComputerPlayersTwice("strait", 720000);
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE("player " + std::to_string(p));
        ASSERT_TRUE(rows.count({"end", p}));
        const int nDrive = ReportNumber(rows, "end", p, "truck_drive_most_ms");
        EXPECT_LT(nDrive, 360000);
        // What the trucks put up: the most buildings at any minute, for a base may be overrun
        // before 12:00 (a fight's business; player 1 is, from 10:00 on, in the plain build).
        int nMost = 0;
        for (const std::string& section : ReportSections(rows))
            if (rows.count({section, p})) nMost = std::max(nMost, ReportNumber(rows, section, p, "buildings"));
        EXPECT_GE(nMost, 5);
        std::printf("player %d: the longest truck drive %d ms\n", p, nDrive);
    }
}
