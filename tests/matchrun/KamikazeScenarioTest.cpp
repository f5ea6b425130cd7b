// A kamikaze in a whole match: a tank switched to kamikaze mode (command 105) and sent at the
// other seat's truck (command 23) drives up to it and blows up beside it. The blast takes the
// truck and the tank standing by it, and the kamikaze itself, standing at the centre; a unit
// far away is not touched. Both runs of the process agree every slice.
#include "ScenarioRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// More than any rifle shot of a crewman takes from a tank.
constexpr int kRifleShot = 100;

// The slices in which the object's hit points fell, from its first slice on, and its last
// slice (-1: never there).
struct HitPoints {
    int nFirstLoss = -1;
    int nLast = -1;
    int nFirstHeavyLoss = -1;  // the first slice in which it lost more than a rifle takes
    int nLastHeavyLoss = -1;   // the last slice in which it lost more than a rifle takes
    int nFirst = 0;   // its hit points in its first slice
    int nEnd = 0;     // in its last slice
};

HitPoints Follow(const ObjectSlices& slices, int nObject)
{
    HitPoints h;
    int nBefore = -1;
    for (const auto& [nSlice, objects] : slices) {
        const auto it = objects.find(nObject);
        if (it == objects.end())
            continue;
        const int n = it->second.nHitPoints;
        if (h.nLast < 0)
            h.nFirst = n;
        else if (n < nBefore) {
            if (h.nFirstLoss < 0)
                h.nFirstLoss = nSlice;
            if (nBefore - n > kRifleShot) {
                if (h.nFirstHeavyLoss < 0)
                    h.nFirstHeavyLoss = nSlice;
                h.nLastHeavyLoss = nSlice;
            }
        }
        nBefore = n;
        h.nLast = nSlice;
        h.nEnd = n;
    }
    return h;
}

} // namespace

TEST(KamikazeScenario, TheBlastTakesTheTargetAndWhatStandsByButNotWhatIsFar)
{
    // Each seat gets a truck and a tank of the level (seat 0: 1 and 2, seat 1: 1025 and 1026,
    // the tank beside the truck) and two tanks of its own (3, 4 and 1027, 1028). Only the
    // kamikaze 3 is told to do anything.
    const std::string first = RunScenarioTwice("[Match]\nLevel=pocket\n"
                                               "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\n"
                                               "Initial.Credits=100000\nUnit.Ammo=20\n"
                                               "[Seat0]\nKind=scripted\nCountry=3\nUnits=31 -100 -100  31 -300 -300\n"
                                               "[Seat1]\nKind=scripted\nCountry=5\nUnits=31 100 -100  31 300 300\n"
                                               "[Script]\n"
                                               "2 0 raw 105 01 00 03 00\n"
                                               "3 0 attack 1025 3\n",
                                               30000);
    ASSERT_FALSE(first.empty());
    const ObjectSlices slices = ReadObjectSlices(first);
    const HitPoints kamikaze = Follow(slices, 3), truck = Follow(slices, 1025), guard = Follow(slices, 1026);
    const HitPoints far = Follow(slices, 4);

    // The kamikaze is hurt by its own blast when it reaches the truck, in the same slice as
    // the truck and the tank beside it. On its way the guard may turn on it and hit it with
    // a shell (30 hit points four slices before the blast, on the level as it is now): less
    // than a rifle shot, so the blast is its first heavy loss, and the first of the others.
    ASSERT_GT(kamikaze.nFirstLoss, 3);
    EXPECT_EQ(truck.nFirstLoss, kamikaze.nFirstHeavyLoss);
    EXPECT_EQ(guard.nFirstLoss, kamikaze.nFirstHeavyLoss);
    // It goes on blowing up, slice by slice, until the truck is gone; then it stands, the
    // kamikaze order over, with what hit points it has left. The crew who got out of the
    // destroyed truck and tank shoot at it afterwards: small losses only.
    EXPECT_LT(truck.nLast, 99);
    EXPECT_LT(guard.nLast, 99);
    EXPECT_LE(kamikaze.nLastHeavyLoss, truck.nLast + 1);
    EXPECT_EQ(kamikaze.nLast, 99);
    EXPECT_LT(kamikaze.nEnd, kamikaze.nFirst);
    // The far tank of the same seat is not touched.
    EXPECT_EQ(far.nFirstLoss, -1);
    EXPECT_EQ(far.nLast, 99);
}
