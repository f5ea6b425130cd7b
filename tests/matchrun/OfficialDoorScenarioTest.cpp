// Purchases arriving at the official entry door in a whole match: three units bought in one
// slice are made hidden inside player 0's door and come out one at a time, 5000 ms of game
// time apart, in the order they were bought; the third, handed back while it waits, gives
// back its price and never comes out. Both runs of the process agree every slice.
#include "ScenarioRun.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>


namespace {

constexpr uint32_t kHidden = 0x10000;

struct DoorSeen {
    int nFirst = -1;          // the first slice it was listed
    int nFirstShown = -1;     // the first slice it was listed without the hidden bit
    int nLast = -1;
    uint32_t dwType = 0;
};

std::map<int, DoorSeen> ReadDoorObjects(const std::string& out)
{
    std::map<int, DoorSeen> objects;
    std::istringstream in(out);
    int nSlice = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("slice ", 0) == 0) {
            nSlice = std::stoi(line.substr(6));
            continue;
        }
        if (line.rfind("  object ", 0) != 0) continue;
        DoorSeen& s = objects[std::stoi(line.substr(9))];
        const size_t nType = line.find(" type 0x");
        const size_t nState = line.find(" state 0x");
        if (nType == std::string::npos || nState == std::string::npos) continue;
        s.dwType = uint32_t(std::stoul(line.substr(nType + 8, 8), nullptr, 16));
        const uint32_t dwState = uint32_t(std::stoul(line.substr(nState + 9, 8), nullptr, 16));
        if (s.nFirst < 0) s.nFirst = nSlice;
        if (s.nFirstShown < 0 && !(dwState & kHidden)) s.nFirstShown = nSlice;
        s.nLast = nSlice;
    }
    return objects;
}

} // namespace

TEST(OfficialDoorScenario, PurchasesComeOutOneAtATimeAndAHandedBackOneNever)
{
    // Player 0's door comes as the truck that carries it (object 1), which raises it as
    // object 3; the purchases take the next ids: 4, 5 and 6.
    const std::string match = "[Match]\nLevel=pocket\n"
                              "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\nInitial.Credits=100000\n"
                              "[Seat0]\nKind=scripted\nCountry=3\n"
                              "[Seat1]\nKind=idle\nCountry=5\n"
                              "[Script]\n"
                              "1 0 build 1 -250 -250\n"
                              "40 0 " + Purchase(31) + "\n"
                              "40 0 " + Purchase(31) + "\n"
                              "40 0 " + Purchase(30) + "\n"
                              "45 0 raw 102 06 00\n";
    const std::string first = RunScenarioTwice(match, 30000);
    ASSERT_FALSE(first.empty());

    std::map<int, DoorSeen> objects = ReadDoorObjects(first);
    ASSERT_EQ(objects[3].dwType, 0x200102u);
    const DoorSeen& a = objects[4];
    const DoorSeen& b = objects[5];
    const DoorSeen& c = objects[6];
    ASSERT_EQ(a.nFirst, 40);
    ASSERT_GE(b.nFirstShown, 0);
    // The door is free: the first comes out in the slice it was bought; the second waits
    // hidden inside and follows 5100 ms (17 slices) later, the first slice past 5000 ms.
    EXPECT_EQ(a.nFirstShown, 40);
    EXPECT_EQ(b.nFirst, 40);
    EXPECT_EQ(b.nFirstShown - a.nFirstShown, 17);
    // The third was handed back while it waited: it left the game unseen.
    EXPECT_GE(c.nFirst, 0);
    EXPECT_EQ(c.nFirstShown, -1);
    EXPECT_LT(c.nLast, 46);
}
