// A vertical-take-off aircraft with empty guns in a whole match: it lifts off from where it
// stands, flies to its owner's repair vehicle, sets down beside it on plain ground, waits
// there until it is served (rounds and fuel) and flies back to where its trip began; both
// runs of the process agree every slice.
#include "ScenarioRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>


namespace {

struct Sample {
    int nSlice = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// The positions of one object, slice by slice.
std::vector<Sample> ReadTrack(const std::string& out, int nObject)
{
    std::vector<Sample> track;
    std::istringstream in(out);
    const std::string strObject = "  object " + std::to_string(nObject) + " ";
    int nSlice = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("slice ", 0) == 0) {
            nSlice = std::stoi(line.substr(6));
            continue;
        }
        if (line.rfind(strObject, 0) != 0) continue;
        const size_t nPos = line.find("position (");
        if (nPos == std::string::npos) continue;
        Sample s;
        s.nSlice = nSlice;
        char c = 0;
        std::istringstream p(line.substr(nPos + 10));
        p >> s.x >> c >> s.y >> c >> s.z;
        track.push_back(s);
    }
    return track;
}

// The octagonal distance in x and z.
float Octagonal(float dx, float dz)
{
    dx = std::abs(dx);
    dz = std::abs(dz);
    return dx + dz - std::min(dx, dz) / 2.0f;
}

} // namespace

TEST(VtolServiceScenario, AnEmptyGunshipIsServedBesideItsRepairVehicleAndFliesBack)
{
    // Seat 0: the gunship (unit record 44, 16 rockets) is object 3, the repair truck (record
    // 29) object 4, 200 away and out of reach of the level's own tank, which it would
    // otherwise serve first. The gunship is placed empty: it has the magazine of its kind
    // without a round in it.
    const std::string first = RunScenarioTwice("[Match]\nLevel=pocket\n"
                                               "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\nInitial.Credits=100000\n"
                                               "[Seat0]\nKind=scripted\nCountry=3\nEmptyUnits=44 100 -100\nUnits=29 250 0\n"
                                               "[Seat1]\nKind=scripted\nCountry=5\n", 36000);
    ASSERT_FALSE(first.empty());

    const std::vector<Sample> track = ReadTrack(first, 3);
    ASSERT_FALSE(track.empty());
    // It climbs straight up where it stood before it turns and flies.
    const auto highest = std::max_element(track.begin(), track.end(),
                                          [](const Sample& a, const Sample& b) { return a.y < b.y; });
    EXPECT_GT(highest->y, 120.0f);
    const auto firstMove = std::find_if(track.begin(), track.end(), [](const Sample& s) { return s.x != 100.0f; });
    ASSERT_NE(firstMove, track.end());
    EXPECT_GT(firstMove->y, 100.0f);

    // It sets down once, within 200 of the truck, and stands there while the truck gives it
    // one rocket a slice: at least 16 slices.
    const auto onGround = [](const Sample& s) { return s.y < 30.0f; };
    const auto down = std::find_if(track.begin(), track.end(), onGround);
    ASSERT_NE(down, track.end());
    EXPECT_LT(Octagonal(down->x - 250.0f, down->z), 200.0f);
    const auto up = std::find_if_not(down, track.end(), onGround);
    ASSERT_NE(up, track.end()) << "it never left the truck";
    EXPECT_GE(up->nSlice - down->nSlice, 16);
    EXPECT_EQ(std::find_if(up, track.end(), onGround), track.end()) << "it came down again";

    // Served, it flies back to where its trip began and stays there in the air.
    const Sample& last = track.back();
    EXPECT_LT(Octagonal(last.x - 100.0f, last.z + 100.0f), 20.0f);
    EXPECT_GT(last.y, 100.0f);
}
