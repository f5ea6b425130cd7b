// The airfield cycle in a whole match: a bomber standing by a new airfield is ordered to
// attack a truck far away; it waits at the airfield's door, takes off along the runway,
// resumes the attack in the air and bombs the truck; sent home by a cancel, it flies the
// approach, lands into the hangar and is served there. Both runs of the process agree
// every slice.
#include "ScenarioRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>


namespace {

struct Flight {
    int nFirstAirborne = -1;   // the first slice it flew more than 60 above the airfield's ground
    int nLastAirborne = -1;
    float x = 0.0f, y = 0.0f, z = 0.0f;   // its last position
    int nTargetFirstHit = -1;  // the first slice the target had lost hit points
    int nTargetHitPoints = 0;
};

Flight ReadFlight(const std::string& out, int nPlane, int nTarget)
{
    Flight f;
    std::istringstream in(out);
    int nSlice = -1;
    int nTargetStart = -1;
    const std::string plane = "  object " + std::to_string(nPlane) + " ";
    const std::string target = "  object " + std::to_string(nTarget) + " ";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("slice ", 0) == 0) {
            nSlice = std::stoi(line.substr(6));
            continue;
        }
        if (line.rfind(target, 0) == 0) {
            const size_t n = line.find("hit points ");
            const int hp = std::stoi(line.substr(n + 11));
            if (nTargetStart < 0) nTargetStart = hp;
            if (hp < nTargetStart && f.nTargetFirstHit < 0) f.nTargetFirstHit = nSlice;
            f.nTargetHitPoints = hp;
            continue;
        }
        if (line.rfind(plane, 0) != 0)
            continue;
        const size_t nPos = line.find("position (");
        std::istringstream p(line.substr(nPos + 10));
        char c = 0;
        p >> f.x >> c >> f.y >> c >> f.z;
        if (f.y > 80.0f) {
            if (f.nFirstAirborne < 0) f.nFirstAirborne = nSlice;
            f.nLastAirborne = nSlice;
        }
    }
    return f;
}

} // namespace

TEST(AirfieldCycleScenario, ABomberTakesOffBombsFliesHomeAndLands)
{
    // Seat 0: the airfield's truck (unit record 9) is object 3, the bomber (record 43)
    // object 4, the airfield itself 5. Seat 1's own truck, 1025, stands at (-300, 0).
    const std::string first = RunScenarioTwice("[Match]\nLevel=pocket\n"
                                               "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\nInitial.Credits=100000\nUnit.Ammo=20\n"
                                               "[Seat0]\nKind=scripted\nCountry=3\nUnits=9 300 -300  43 250 -220\n"
                                               "[Seat1]\nKind=scripted\nCountry=5\n"
                                               "[Script]\n"
                                               "1 0 build 3 300 -300\n"
                                               "60 0 attack 1025 4\n"
                                               "400 0 cancel 4\n", 165000);
    ASSERT_FALSE(first.empty());

    const Flight f = ReadFlight(first, 4, 1025);
    // It stays on the ground until the order, then leaves through the airfield.
    EXPECT_GT(f.nFirstAirborne, 60);
    EXPECT_LT(f.nFirstAirborne, 200);
    // Its bombs find the truck before it is called home.
    EXPECT_GT(f.nTargetFirstHit, f.nFirstAirborne);
    EXPECT_LT(f.nTargetFirstHit, 400);
    // Called home, it lands into the hangar of its airfield and stays there.
    EXPECT_GT(f.nLastAirborne, 400);
    EXPECT_LE(f.nLastAirborne, 544);
    EXPECT_LT(std::fabs(f.x - 300.0f), 40.0f);
    EXPECT_LT(std::fabs(f.z + 300.0f), 40.0f);
    EXPECT_LT(f.y, 40.0f);
}
