// A deployable unit in a whole match: a truck sets it up, it packs up into a truck again,
// and that truck sets it up elsewhere; both runs of the process agree every slice.
#include "ScenarioRun.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>


namespace {

// The first and last slice each object was there, with its type: object -> (type, first, last).
struct Seen {
    std::string type;
    int nFirst = -1;
    int nLast = -1;
};

std::map<int, Seen> ReadObjects(const std::string& out)
{
    std::map<int, Seen> seen;
    std::istringstream in(out);
    int nSlice = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("slice ", 0) == 0) {
            nSlice = std::stoi(line.substr(6));
        } else if (line.rfind("  object ", 0) == 0) {
            Seen& s = seen[std::stoi(line.substr(9))];
            if (s.nFirst < 0) s.nFirst = nSlice;
            s.nLast = nSlice;
            s.type = line.substr(line.find(" type ") + 6, 10);
        }
    }
    return seen;
}

} // namespace

TEST(DeployScenario, ADeployableUnitPacksUpAndIsSetUpAgain)
{
    // Seat 0 gets a truck carrying a field gun (unit record 76) as object 3; the level's
    // own units take 1 and 2. The truck sets the gun up (4), command 17 packs the gun into
    // a truck (5), and that truck sets it up again further east (6).
    const std::string first = RunScenarioTwice("[Match]\nLevel=pocket\n"
                                               "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=3\nInitial.Credits=100000\n"
                                               "[Seat0]\nKind=scripted\nCountry=3\nUnits=76 -150 -100\n"
                                               "[Seat1]\nKind=scripted\nCountry=5\n"
                                               "[Script]\n"
                                               "1 0 build 3 -150 -60\n"
                                               "60 0 packup 4\n"
                                               "80 0 build 5 -100 -60\n", 60000);
    ASSERT_FALSE(first.empty());

    std::map<int, Seen> seen = ReadObjects(first);
    const Seen carrier = seen[3], gun = seen[4], packed = seen[5], again = seen[6];
    EXPECT_EQ(carrier.type, "0x00000202");
    EXPECT_EQ(gun.type, "0x00000801");
    EXPECT_EQ(packed.type, "0x00000202");
    EXPECT_EQ(again.type, "0x00000801");
    // Each takes the place of the one before it, and the last stays to the end.
    EXPECT_EQ(gun.nFirst, carrier.nLast + 1);
    EXPECT_GT(gun.nLast, 60);
    EXPECT_EQ(packed.nFirst, gun.nLast + 1);
    EXPECT_EQ(again.nFirst, packed.nLast + 1);
    EXPECT_GT(again.nFirst, 80);
    EXPECT_EQ(again.nLast, 199);
}
