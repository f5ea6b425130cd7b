// Carriers in a played match on the starter level "strait": a scripted player loads two
// soldiers into a ground transport and two into a transport ship on the west shore, the
// ship crosses the strait and lets its soldiers out on the east shore, the transport lets
// its own out further along the west shore. Both runs of --twice agree in every slice.
#include "ProgramRunner.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Unit record rows of the starter data: soldier, personnel carrier, landing craft.
// Objects 3 .. 8 are the seat's placed units, in the order of the Units key.
const char kCrossing[] =
    "[Match]\nLevel=strait\n"
    "[Profile]\nPlayStyle=1\nStyle=0\n"
    "[Seat0]\nKind=scripted\nCountry=3\n"
    "Units=40 -230 -220 40 -240 -270 50 -40 -150 28 -270 -150 40 -280 -130 40 -260 -135\n"
    "[Script]\n"
    "2 0 load 5 3 4\n"
    "2 0 load 6 7 8\n"
    "100 0 unload 5 250 -230\n"
    "100 0 unload 6 -300 100\n";

struct Unit {
    std::string type;
    float x = 0.0f, z = 0.0f;
};

// The objects of the last slice of a run with --checksums: index -> type and position.
std::map<int, Unit> LastSlice(const std::string& out)
{
    std::map<int, Unit> units;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("slice ", 0) == 0) units.clear();
        if (line.rfind("  object ", 0) != 0) continue;
        Unit u;
        const size_t t = line.find(" type ");
        const size_t p = line.find(" position (");
        if (t == std::string::npos || p == std::string::npos) continue;
        u.type = line.substr(t + 6, 10);
        const char* pszPos = line.c_str() + p + 11;
        char* pszEnd = nullptr;
        u.x = std::strtof(pszPos, &pszEnd);
        std::strtof(pszEnd + 1, &pszEnd);
        u.z = std::strtof(pszEnd + 1, nullptr);
        units[std::stoi(line.substr(9))] = u;
    }
    return units;
}

class CarrierCrossing : public ::testing::Test {
protected:
    void SetUp() override { std::ofstream(m_folder / "crossing.txt") << kCrossing; }

    ProgramRun Run(std::vector<std::string> args)
    {
        args.push_back((m_folder / "crossing.txt").string());
        ProgramRun run = RunMatchRunner(std::move(args));
        EXPECT_EQ(run.status, 0) << run.err;
        return run;
    }

    ScratchFolder m_folder{"matchrun-crossing"};
};

TEST_F(CarrierCrossing, TheShipCarriesTwoSoldiersAcrossAndTheTransportTwoAlongTheShore)
{
    const std::map<int, Unit> units = LastSlice(Run({"--checksums", "--time=75000"}).out);
    ASSERT_EQ(units.count(5), 1u);
    ASSERT_EQ(units.count(6), 1u);
    EXPECT_EQ(units.at(5).type, "0x00081a01");
    // The ship lies off the east beach, the transport stands on the west shore near its
    // unload point.
    EXPECT_GT(units.at(5).x, 50.0f);
    EXPECT_LT(units.at(6).x, -250.0f);
    EXPECT_GT(units.at(6).z, 50.0f);

    // The four soldiers boarded and were born again (under ids set free as they boarded):
    // two on the east shore near the ship's unload point, two on the west shore near the
    // transport's; none is left where it stood.
    std::vector<Unit> east, west;
    for (const auto& [nObject, u] : units)
        if (u.type == "0x0000ca01") (u.x > 0.0f ? east : west).push_back(u);
    ASSERT_EQ(east.size(), 2u);
    ASSERT_EQ(west.size(), 2u);
    for (const Unit& u : east) {
        EXPECT_GT(u.x, 200.0f);
        EXPECT_NEAR(u.z, -215.0f, 30.0f);
    }
    for (const Unit& u : west) {
        EXPECT_LT(u.x, -250.0f);
        EXPECT_NEAR(u.z, 100.0f, 40.0f);
    }
}

TEST_F(CarrierCrossing, BothRunsAgreeInEverySlice)
{
    const ProgramRun run = Run({"--twice", "--time=75000"});
    EXPECT_NE(run.out.find("second run\n"), std::string::npos);
}

}  // namespace
