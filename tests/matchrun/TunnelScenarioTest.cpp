// A tunnel in a whole match: burrowers dig it from an entrance a truck raised, it breaks out
// at its target as a second entrance, a tank crosses it both ways, a tank of the other player
// comes in at the far end and the two fight inside, and when the first entrance folds up the
// tunnel collapses with both tanks in it and takes the far entrance along. Both runs of the
// process agree every slice.
#include "ScenarioMatches.h"
#include "ScenarioRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kHidden = 0x10000;

using Slices = ObjectSlices;
using Seen = ObjectLine;

// Each time the object went out of sight, the building that held it as it went in; each
// time it came back, the building it came out of: ("in", door) and ("out", door) in order.
std::vector<std::pair<std::string, int>> Passages(const Slices& slices, int nObject)
{
    std::vector<std::pair<std::string, int>> passages;
    bool bHidden = false;
    for (const auto& [nSlice, objects] : slices) {
        const auto it = objects.find(nObject);
        if (it == objects.end()) continue;
        const bool b = (it->second.dwState & kHidden) != 0;
        if (b != bHidden) passages.emplace_back(b ? "in" : "out", it->second.nContainedBy);
        bHidden = b;
    }
    return passages;
}

// The first and the last slice that lists the object; -1 when none does.
std::pair<int, int> Lifetime(const Slices& slices, int nObject)
{
    int nFirst = -1, nLast = -1;
    for (const auto& [nSlice, objects] : slices)
        if (objects.count(nObject)) {
            if (nFirst < 0) nFirst = nSlice;
            nLast = nSlice;
        }
    return {nFirst, nLast};
}

} // namespace

TEST(TunnelScenario, DugBrokenOutCrossedBothWaysFoughtInAndCollapsed)
{
    // Ids: player 0's door truck 1 raises its official door as 6; the truck 3 raises the
    // tunnel entrance 8 at (-200, -200), which brings its own burrower 9; 4 and 5 are placed
    // burrowers. The tanks 7 (player 0) and 1028 (player 1) are bought at their doors; the
    // break-out makes the far entrance 10. Every armed unit only returns fire, so that no
    // fight starts above ground; once inside, the tank 7 is told to engage.
    const std::string match = TunnelWarMatch();
    const std::string first = RunScenarioTwice(match, 156000);
    ASSERT_FALSE(first.empty());
    const Slices slices = ReadObjectSlices(first);
    ASSERT_EQ(slices.size(), 520u);

    // The entrance stands where its truck raised it, with its burrower.
    ASSERT_EQ(slices.at(100).at(8).dwType, 0x200101u);
    ASSERT_EQ(slices.at(100).at(9).dwType, 0x408201u);

    // The far entrance is made at the dig target after the break-out was ordered: the
    // burrowers had dug the whole way by then (a tunnel that is not dug does not break out).
    const auto [nFarMade, nFarGone] = Lifetime(slices, 10);
    ASSERT_GT(nFarMade, 220);
    const Seen& far = slices.at(nFarMade).at(10);
    EXPECT_EQ(far.dwType, 0x200101u);
    EXPECT_EQ(far.x, -200.0f);
    EXPECT_EQ(far.z, -280.0f);

    // Every burrower went in at the first entrance and came out of the far one.
    using P = std::vector<std::pair<std::string, int>>;
    for (int nBurrower : {4, 5, 9}) EXPECT_EQ(Passages(slices, nBurrower), (P{{"in", 8}, {"out", 10}})) << nBurrower;

    // The tank crossed from the first entrance to the far one, back again, and went in a
    // third time; the other player's tank went in at the far end. Neither came out.
    EXPECT_EQ(Passages(slices, 7), (P{{"in", 8}, {"out", 10}, {"in", 10}, {"out", 8}, {"in", 8}}));
    EXPECT_EQ(Passages(slices, 1028), (P{{"in", 10}}));

    // Both were whole when they went in for the last time, and both were hit while they
    // were inside together.
    const auto [nTank, nTankGone] = Lifetime(slices, 7);
    const auto [nEnemy, nEnemyGone] = Lifetime(slices, 1028);
    ASSERT_GE(nTank, 0);
    ASSERT_GE(nEnemy, 0);
    int nBothIn = -1;
    for (const auto& [nSlice, objects] : slices)
        if (nSlice > 400 && objects.count(7) && objects.count(1028) && (objects.at(7).dwState & kHidden) &&
            (objects.at(1028).dwState & kHidden)) {
            nBothIn = nSlice;
            break;
        }
    ASSERT_GT(nBothIn, 0);
    const int nFull = slices.at(nTank).at(7).nHitPoints;
    EXPECT_EQ(slices.at(nBothIn).at(7).nHitPoints, nFull);
    EXPECT_EQ(slices.at(nBothIn).at(1028).nHitPoints, nFull);
    EXPECT_LT(slices.at(469).at(7).nHitPoints, nFull);
    EXPECT_LT(slices.at(469).at(1028).nHitPoints, nFull);
    EXPECT_TRUE(slices.at(469).at(7).dwState & kHidden);
    EXPECT_TRUE(slices.at(469).at(1028).dwState & kHidden);

    // Folding up the first entrance collapses the tunnel: both tanks die inside as the
    // entrance goes, and the far entrance follows once the collapse has reached it. The
    // burrowers, above ground by then, live on.
    const int nFirstGone = Lifetime(slices, 8).second;
    EXPECT_GT(nFirstGone, 470);
    EXPECT_LT(nFirstGone, 519);
    EXPECT_EQ(nTankGone, nFirstGone);
    EXPECT_EQ(nEnemyGone, nFirstGone);
    EXPECT_TRUE(slices.at(nTankGone).at(7).dwState & kHidden);
    EXPECT_TRUE(slices.at(nEnemyGone).at(1028).dwState & kHidden);
    EXPECT_GT(nFarGone, nFirstGone);
    EXPECT_LT(nFarGone, 519);
    for (int nBurrower : {4, 5, 9}) EXPECT_EQ(Lifetime(slices, nBurrower).second, 519) << nBurrower;
}
