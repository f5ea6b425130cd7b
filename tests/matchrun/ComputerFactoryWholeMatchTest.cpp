// The computer players' first armies in a whole match on the starter data and its default
// settings: four computer players on pocket, watched from a spectator seat, put up their vehicle
// factories in the first two minutes, and the factories turn out the players' fuel tankers and
// lorries and then their first combat units from the stores they are born with, while the
// lorries and the tankers start on the supplies. Both runs of one process play the match alike.
#include "ReportCsv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

namespace {

// How many units of the kind the player had born by the row (the born_by_kind field,
// "Kind:count;...").
int BornOfKind(const ReportRows& rows, const std::string& section, int nPlayer, const std::string& kind)
{
    const std::string field = ";" + ReportField(rows, section, nPlayer, "born_by_kind");
    const size_t at = field.find(";" + kind + ":");
    return at == std::string::npos ? 0 : std::atoi(field.c_str() + at + kind.size() + 2);
}

} // namespace

// The carriers of whole matches: a player with no lorry (or tanker) left whose factory holds
// an order short of what that kind carries puts one ahead of the order, and the entry it
// queues without the production panel leaves the queue when it starts. That entry used to
// stay first and the factory built the carrier again after every birth, for good: with the
// lorry put ahead, 22 lorries were born in three minutes on pocket seed 2 (player 2) and 18
// on lakeland seed 5 (player 3, who kept 25 lorries with no building left, so the match was
// never decided). The upkeep wants 5 lorries (8 at divisions 1 and 2) and 2 tankers; a base
// under attack rebuilds those it loses: at most 9 lorries and 7 tankers in three minutes on
// pocket and lakeland seeds 1 to 9 now. Once shots passing their target between two slices hit
// it, the fault no longer showed on pocket seed 2 (at most 8 lorries in three minutes with the
// queue's fault put back) and the two matches took 90 and 76 minutes; with the fault put back,
// 45 minutes of pocket and lakeland seeds 1 to 8 show it on pocket seed 3 (player 0: 29 lorries
// in the three minutes to 20:00) and lakeland seeds 1, 4, 5 and 8 (the earliest seed 4, player 1:
// 20 by 18:00), so the first 30 minutes of pocket seed 3 and lakeland seed 4 are played, once each.
TEST(ComputerFactoryWholeMatch, NoFactoryBuildsCarriersWithoutEnd)
{
    constexpr int kMostInThreeMinutes = 12;
    const struct {
        const char* pszLevel;
        int nSeed;
    } cases[] = {{"pocket", 3}, {"lakeland", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pszLevel) + " seed " + std::to_string(c.nSeed));
        // Neither match is decided within 30 minutes: the runner ends with the time (0).
        const ReportRows rows = PlayFourComputerPlayersOnce(c.pszLevel, 30 * 60000, 0, c.nSeed);
        ASSERT_TRUE(rows.count({"end", 0}));
        std::vector<std::string> minutes;
        for (const std::string& s : ReportSections(rows))
            if (s != "start" && s != "end") minutes.push_back(s);
        ASSERT_GE(minutes.size(), 30u);
        for (int p = 0; p < 4; ++p) {
            for (const char* pszKind : {"Resource truck", "Fuel tanker"}) {
                int nMost = 0;
                for (size_t i = 3; i < minutes.size(); ++i)
                    nMost = std::max(nMost, BornOfKind(rows, minutes[i], p, pszKind) -
                                                BornOfKind(rows, minutes[i - 3], p, pszKind));
                EXPECT_LE(nMost, kMostInThreeMinutes) << "player " << p << ", " << pszKind;
                std::printf("player %d: at most %d of kind %s born in three minutes\n", p, nMost, pszKind);
            }
        }
    }
}
