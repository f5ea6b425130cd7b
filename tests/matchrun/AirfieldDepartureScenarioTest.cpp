// A fighter standing by its airfield is ordered to a point far beyond it, and the order is
// given again every few seconds, as a player clicking the place again or a computer player's
// air task re-issuing its move would. It takes off as soon as after one order and flies there;
// both runs of the process agree every slice.
#include "ScenarioRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace {

struct Departure {
    int nFirstAirborne = -1;
    float x = 0.0f, y = 0.0f, z = 0.0f;   // where it was in the last slice
};

// The first slice that finds the object more than 60 above the airfield's ground (20), and
// its last position.
Departure ReadDeparture(const std::string& out, int nObject)
{
    Departure d;
    std::istringstream in(out);
    int nSlice = -1;
    const std::string key = "  object " + std::to_string(nObject) + " ";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("slice ", 0) == 0) {
            nSlice = std::stoi(line.substr(6));
            continue;
        }
        if (line.rfind(key, 0) != 0) continue;
        std::istringstream p(line.substr(line.find("position (") + 10));
        char c = 0;
        p >> d.x >> c >> d.y >> c >> d.z;
        if (d.y > 80.0f && d.nFirstAirborne < 0) d.nFirstAirborne = nSlice;
    }
    return d;
}

std::string Match(int nEvery)
{
    // Seat 0: the truck (record 9) is object 3 and builds the airfield at (300, -300); the
    // fighter (record 42) is object 4. The target lies behind the fighter's back, so that it
    // must turn and taxi to the door first.
    std::string text = "[Match]\nLevel=pocket\n"
                       "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\nInitial.Credits=100000\nUnit.Ammo=20\n"
                       "[Seat0]\nKind=scripted\nCountry=3\nUnits=9 300 -300  42 250 -220\n"
                       "[Seat1]\nKind=scripted\nCountry=5\n"
                       "[Script]\n1 0 build 3 300 -300\n";
    for (int nSlice = 60; nSlice <= 300; nSlice += nEvery)
        text += std::to_string(nSlice) + " 0 move -700 1150 4\n";
    return text;
}

} // namespace

TEST(AirfieldDepartureScenario, AFighterOrderedAgainAndAgainTakesOffAsAfterOneOrder)
{
    // Once, then again every 1.5 s and every 6 s (a slice is 300 ms).
    int nOnce = -1;
    for (int nEvery : {1000, 5, 20}) {
        SCOPED_TRACE(nEvery);
        const std::string out = RunScenarioTwice(Match(nEvery), 120000);
        ASSERT_FALSE(out.empty());
        const Departure d = ReadDeparture(out, 4);
        // Taxi to the door, through it, and the run (the plain build is airborne at slice 140).
        EXPECT_GT(d.nFirstAirborne, 60);
        EXPECT_LT(d.nFirstAirborne, 200);
        if (nOnce < 0) {
            nOnce = d.nFirstAirborne;
        } else {
            EXPECT_EQ(d.nFirstAirborne, nOnce);
        }
        // Kept to its destination, 1700 from the airfield, it is out over it by the end (slice
        // 399). Left to itself after one order it is free to chase what it sees on the way.
        // The destination lies beyond pocket's corner (+-800): it flies for the point held over
        // the level by its keep-in margin (449 for the fighter, which flies at 80), (-351, 351),
        // and stays over the level.
        EXPECT_GT(d.y, 80.0f);
        EXPECT_LE(std::fabs(d.x), 800.0f) << d.x << ", " << d.z;
        EXPECT_LE(std::fabs(d.z), 800.0f) << d.x << ", " << d.z;
        if (nEvery != 1000) {
            EXPECT_LT(std::hypot(d.x + 351.0f, d.z - 351.0f), 400.0f) << d.x << ", " << d.z;
        }
    }
}
