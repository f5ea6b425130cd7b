// The building doors in whole matches: four computer players on strait, watched from a
// spectator seat. Their shipyards stand on the shore with the door on the water, and their
// bases grow tight round the lorries. Both runs of one process play the match alike.
#include "ReportCsv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kDoorQueueMinutes = 45;
constexpr int kDoorQueueFrom = 25;

} // namespace

// A lorry that delivered to a shipyard was led out through the door's points on the water and
// stood in the channel for the rest of the match, still queued at the next building it was sent
// to; the lorries bound for a shipyard stood on the shore short of its waiting point on the
// water; and a free door kept calling the first unit of its queue while others stood at the
// door. The coal stopped at the power stations while the mines held plenty. The plain build,
// from 25:00 to 45:00: before the mend one player of four got coal (2,097 more); after it two
// do, 8,361 in all (7,317 and 1,044). Player 3's buildings still ran short of power from 33:00
// on: a scout car served in its depot drove off still held by the depot's door, so the lorries
// queued there with ammunition and fuel stood for good. Now the served unit is let out: player
// 3's power runs out once, at 32:00 (one of its lorries has stood stuck short of a mine since
// 4:00, and the coal came late), and is full again from 33:00 to the end; coal from 25:00 to
// 45:00: players 0 and 3, 9,414 and 5,202.
TEST(DoorQueueWholeMatch, OnStraitTheCoalKeepsComingAfterTheTwentyFifthMinute)
{
    const ReportRows rows = PlayFourComputerPlayersTwice("strait", kDoorQueueMinutes * 60000);
    const std::string from = std::to_string(kDoorQueueFrom), to = std::to_string(kDoorQueueMinutes);
    int nGrowing = 0, nMore = 0;
    for (int p = 0; p < 4; ++p) {
        ASSERT_TRUE(rows.count({from, p})) << "player " << p;
        ASSERT_TRUE(rows.count({to, p})) << "player " << p;
        const int nBefore = ReportNumber(rows, from, p, "delivered_coal");
        const int nAfter = ReportNumber(rows, to, p, "delivered_coal");
        std::printf("player %d: coal delivered %d at %d:00, %d at %d:00\n", p, nBefore, kDoorQueueFrom, nAfter, kDoorQueueMinutes);
        EXPECT_GE(nAfter, nBefore) << "player " << p;
        if (nAfter > nBefore) ++nGrowing;
        nMore += nAfter - nBefore;
        // A base that stands keeps its power: short in one minute at most, full at the end.
        int nShortMinutes = 0;
        for (int m = kDoorQueueFrom; m <= kDoorQueueMinutes; ++m) {
            const std::string minute = std::to_string(m);
            if (ReportNumber(rows, minute, p, "buildings_short_of_power") > 0) ++nShortMinutes;
        }
        EXPECT_LE(nShortMinutes, 1) << "player " << p;
        EXPECT_EQ(ReportNumber(rows, to, p, "buildings_short_of_power"), 0) << "player " << p;
    }
    EXPECT_GE(nGrowing, 2);
    EXPECT_GT(nMore, 4000);
}
