// A detector boat finds a hidden submarine in a played match on the starter level "strait":
// the submarine lies far up the strait, unseen by the boat's owner, until the boat sails
// within range and pings it. Both runs of --twice agree in every slice.
#include "ScenarioRun.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>


namespace {

// Seat 0's detector boat (unit record 73) is object 3; seat 1's submarine (record 49, the
// hidden kind) object 1027.
const char kHunt[] =
    "[Match]\nLevel=strait\n"
    "[Profile]\nPlayStyle=1\nStyle=0\n"
    "[Seat0]\nKind=scripted\nCountry=3\nUnits=73 -40 -150\n"
    "[Seat1]\nKind=scripted\nCountry=5\nUnits=49 120 380\n"
    "[Script]\n"
    "20 0 move 60 150 3\n";

// Per slice of the first run: the submarine's "seen by" bits and the boat's z.
struct Sighting {
    unsigned dwSeenBy = 0;
    float fBoatZ = 0.0f;
};

std::vector<Sighting> ReadSightings(const std::string& out)
{
    std::vector<Sighting> slices;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("slice ", 0) == 0) slices.emplace_back();
        if (slices.empty()) continue;
        if (line.rfind("  object 1027 ", 0) == 0) {
            const size_t n = line.find(" seen by ");
            if (n != std::string::npos) slices.back().dwSeenBy = unsigned(std::stoul(line.substr(n + 9), nullptr, 16));
        } else if (line.rfind("  object 3 ", 0) == 0) {
            const size_t n = line.find(" position (");
            if (n != std::string::npos) {
                std::istringstream p(line.substr(n + 11));
                float x = 0.0f, y = 0.0f;
                char c = 0;
                p >> x >> c >> y >> c >> slices.back().fBoatZ;
            }
        }
    }
    return slices;
}

} // namespace

TEST(DetectorScenario, ABoatSailingInRangePingsTheHiddenSubmarine)
{
    const std::string first = RunScenarioTwice(kHunt, 20000);
    ASSERT_FALSE(first.empty());

    const std::vector<Sighting> slices = ReadSightings(first);
    ASSERT_GT(slices.size(), 60u);
    // Out of range at the start: hidden from the boat's owner (bit 0).
    EXPECT_EQ(slices[0].dwSeenBy & 1u, 0u);
    EXPECT_EQ(slices[20].dwSeenBy & 1u, 0u);
    // The boat comes up the strait and pings it; it stays seen while the boat is near.
    size_t nPing = 0;
    while (nPing < slices.size() && !(slices[nPing].dwSeenBy & 1u)) ++nPing;
    ASSERT_LT(nPing, slices.size()) << "never pinged";
    EXPECT_GT(slices[nPing].fBoatZ, -100.0f) << "pinged only once the boat is near";
    EXPECT_TRUE(slices.back().dwSeenBy & 1u);
    EXPECT_GT(slices.back().fBoatZ, 50.0f);
}
