// A para-drop run in a played match on the starter level "pocket": a truck raises an
// airfield, three soldiers board the para-drop plane standing on the field, the plane is
// sent off, taxis to the airfield and takes off; ordered to drop over the middle of the
// field it flies its run and the soldiers jump one after another as parachutists, who land
// and stand as soldiers again near the target. Both runs of --twice agree in every slice.
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Unit record rows of the starter data: airfield (as the truck that carries it), transport
// plane, soldier. Objects 3 .. 7 are the seat's placed units, in the order of the Units key.
const char kParaDrop[] =
    "[Match]\nLevel=pocket\n"
    "[Profile]\nPlayStyle=1\nStyle=0\n"
    "[Seat0]\nKind=scripted\nCountry=3\n"
    "Units=9 -250 -200 46 -200 -120 40 -190 -90 40 -185 -95 40 -195 -85\n"
    "[Script]\n"
    "1 0 build 3 -270 -260\n"
    "2 0 load 4 5 6 7\n"
    "120 0 move 100 100 4\n"
    "200 0 unload 4 -100 -50\n";

constexpr int kPlane = 4;
constexpr float kTargetX = -100.0f, kTargetZ = -50.0f;

struct Sighting {
    std::string type;
    int nFirst = -1;
    int nLast = -1;
    float x = 0.0f, y = 0.0f, z = 0.0f;   // where it was in its last slice
    float fPlaneYAtFirst = 0.0f;          // the plane's height in its first slice
};

// Every object of the first run, by index and type (a landed parachutist's index may be
// taken again by the soldier it becomes): its first and last slice and last position.
using ObjectKey = std::pair<int, std::string>;
std::map<ObjectKey, Sighting> ReadFirstRun(const std::string& out)
{
    std::map<ObjectKey, Sighting> seen;
    std::map<int, float> planeY;   // slice -> the plane's height
    std::istringstream in(out);
    int nSlice = -1;
    for (std::string line; std::getline(in, line);) {
        if (line == "second run") break;
        if (line.rfind("slice ", 0) == 0) {
            nSlice = std::stoi(line.substr(6));
            continue;
        }
        if (line.rfind("  object ", 0) != 0) continue;
        const int nObject = std::stoi(line.substr(9));
        const size_t p = line.find(" position (");
        if (p == std::string::npos) continue;
        const std::string type = line.substr(line.find(" type ") + 6, 10);
        Sighting& s = seen[{nObject, type}];
        if (s.nFirst < 0) s.nFirst = nSlice;
        s.nLast = nSlice;
        s.type = type;
        char* pszEnd = nullptr;
        s.x = std::strtof(line.c_str() + p + 11, &pszEnd);
        s.y = std::strtof(pszEnd + 1, &pszEnd);
        s.z = std::strtof(pszEnd + 1, nullptr);
        if (nObject == kPlane && type == "0x00019a02") planeY[nSlice] = s.y;
    }
    for (auto& [key, s] : seen)
        if (planeY.count(s.nFirst)) s.fPlaneYAtFirst = planeY[s.nFirst];
    return seen;
}

class ParaDropScenario : public ::testing::Test {
protected:
    void SetUp() override
    {
        char szPattern[] = "/tmp/matchrun-paradrop-XXXXXX";
        ASSERT_NE(mkdtemp(szPattern), nullptr);
        m_folder = szPattern;
        std::ofstream(m_folder / "paradrop.txt") << kParaDrop;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }

    fs::path m_folder;
};

TEST_F(ParaDropScenario, SoldiersBoardJumpOneAfterAnotherAndLandNearTheTarget)
{
    ProgramRunOptions options;
    options.program = "matchrun";
    options.virtualStepMs = 300;
    options.args = {"--twice", "--checksums", "--time=120000", (m_folder / "paradrop.txt").string()};
    const ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("second run\n"), std::string::npos);

    const std::map<ObjectKey, Sighting> seen = ReadFirstRun(run.out);
    const ObjectKey plane{kPlane, "0x00019a02"};
    ASSERT_EQ(seen.count(plane), 1u);
    // The three soldiers left the world as they boarded, before the plane took off.
    for (int nSoldier : {5, 6, 7}) {
        const ObjectKey soldier{nSoldier, "0x0000ca01"};
        ASSERT_EQ(seen.count(soldier), 1u);
        EXPECT_LT(seen.at(soldier).nLast, 120) << nSoldier;
    }

    std::vector<Sighting> jumpers, landed;
    for (const auto& [key, s] : seen) {
        if (s.type == "0x0001ca01") jumpers.push_back(s);
        if (s.type == "0x0000ca01" && s.nFirst > 200) landed.push_back(s);
    }
    ASSERT_EQ(jumpers.size(), 3u);
    std::sort(jumpers.begin(), jumpers.end(), [](const Sighting& a, const Sighting& b) { return a.nFirst < b.nFirst; });
    for (size_t i = 0; i < jumpers.size(); ++i) {
        // Each jumped from the plane high in the air, more than 600 ms after the one before.
        EXPECT_GT(jumpers[i].fPlaneYAtFirst, 100.0f) << i;
        if (i > 0) {
            EXPECT_GE(jumpers[i].nFirst - jumpers[i - 1].nFirst, 3) << i;
        }
    }
    // Each parachutist landed and stands as a soldier again near the target. The jumps begin
    // once the plane is within the drop zone (196 here) of its run's end, so the soldiers
    // spread along that stretch and their drift follows the match's random draws: 100 held
    // for one sequence of draws only (one soldier came down 106 away once the airfield began
    // asking for deliveries, which draw from the same generator).
    ASSERT_EQ(landed.size(), 3u);
    for (const Sighting& s : landed) {
        EXPECT_EQ(s.nLast, seen.at(plane).nLast);
        EXPECT_NEAR(s.x, kTargetX, 150.0f);
        EXPECT_NEAR(s.z, kTargetZ, 150.0f);
    }
}

} // namespace
