// The key-frame tracks of a set of orders on the synthetic map, compared bit for bit with
// the tracks kept in golden/tracks.txt. A change of the movement model shows here first.
// KOLVANE_UPDATE_GOLDEN=1 writes the file anew (review the difference before keeping it).
#include "NavFixture.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Runs each order of a table in a fresh world and writes the navigator's spline keys as text, once
// right after the order and once after seven slices. The test then either stores that text as the
// golden file or compares it with the stored one. Floats pass through Bits, which copies their
// four bytes into an integer, so 1.0f prints as 3f800000 and even a last-bit change or 0 against
// -0 shows.
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

void DumpTrack(std::string& out, const char* pszWhen, const CNavigator& nav)
{
    char line[200];
    std::snprintf(line, sizeof line, "  %s start %u keys %zu\n", pszWhen, nav.m_Spline.m_dwStartTime, nav.m_Spline.GetKeyCount());
    out += line;
    for (const CSplineKey& k : nav.m_Spline.GetKeys()) {
        std::snprintf(line, sizeof line, "    %u %d %08x %08x %08x %08x %08x %08x %d\n", k.m_dwTime, k.m_nValue,
                      Bits(k.m_vPosition.x), Bits(k.m_vPosition.y), Bits(k.m_vPosition.z), Bits(k.m_Rotation.x),
                      Bits(k.m_Rotation.y), Bits(k.m_Rotation.z), k.m_Rotation.m_nOrder);
        out += line;
    }
}

struct Order {
    const char* pszName;
    int nKind;       // 0 tank, 1 jeep, 2 infantry
    float x, z, fHeading;
    int nMove;       // 0 MoveTo, 1 MoveToReverse, 2 MoveDirect2, 3 TurnToFace, 4 AddPathPoint + MoveTo
    float tx, tz;
};

// The second and third orders share start and heading and differ only in distance, 20 against 300
// behind the tank. New or reordered entries change the text, so the golden file must be written
// anew.
const Order kOrders[] = {
    {"tank straight ahead", 0, 600.0f, 600.0f, 0.0f, 0, 600.0f, 1000.0f},
    {"tank to a point close behind", 0, 600.0f, 600.0f, 0.0f, 0, 600.0f, 580.0f},
    {"tank round to a point far behind", 0, 600.0f, 600.0f, 0.0f, 0, 600.0f, 300.0f},
    {"tank backing up on order", 0, 600.0f, 600.0f, 0.0f, 1, 620.0f, 480.0f},
    {"infantry turning on the spot", 2, 600.0f, 600.0f, 0.0f, 0, 900.0f, 900.0f},
    {"jeep on patrol", 1, 2600.0f, 400.0f, 0.0f, 2, 2600.0f, 900.0f},
    {"tank up the hill", 0, 1900.0f, 700.0f, -1.5707964f, 0, 2300.0f, 700.0f},
    {"tank turning to face", 0, 600.0f, 600.0f, 0.0f, 3, 300.0f, 650.0f},
    {"jeep by a waypoint", 1, 400.0f, 2600.0f, 0.0f, 4, 800.0f, 2400.0f},
};

std::string RunOrders()
{
    // Set before any world is built, so that map, grid and tracks are all computed under the same
    // rounding; another mode could change the last bits.
    std::fesetround(FE_TOWARDZERO);
    std::string out;
    for (const Order& o : kOrders) {
        NavWorld world;
        DrawLakeMap(world);
        world.Build();
        const ScenarioSpecs specs = AddScenarioSpecs(world);
        // Indexed by nKind, so the sequence must stay tank, jeep, infantry.
        const int aSpecs[3] = {specs.nTank, specs.nJeep, specs.nInfantry};
        // The clock is global and outlives each world, so it is set again before every birth.
        g_dwGameTime = 1000;
        CTestUnit* pUnit = world.Birth(aSpecs[o.nKind], o.x, o.z, o.fHeading);
        CNavigator& nav = pUnit->m_Navigator;
        const Vec3 v(o.tx, 0.0f, o.tz);
        switch (o.nMove) {
        case 0: nav.MoveTo(&v, 0.0f, 10.0f, 2); break;
        case 1: nav.MoveToReverse(&v, 10.0f, 2); break;
        case 2: nav.MoveDirect2(&v); break;
        case 3: nav.TurnToFace(&v); break;
        case 4: {
            // The final goal lies 400 beyond the waypoint on both axes: waypoint (800, 2400) gives
            // goal (1200, 2800).
            const Vec3 vFar(o.tx + 400.0f, 0.0f, o.tz + 400.0f);
            nav.MoveTo(&vFar, 0.0f, 10.0f, 2);
            nav.AddPathPoint(&v, 10.0f, 1);
            nav.UpdateMovement();
            break;
        }
        }
        out += std::string(o.pszName) + "\n";
        DumpTrack(out, "ordered", nav);
        world.RunSlices(7);
        DumpTrack(out, "after 7 slices", nav);
    }
    return out;
}

TEST(GoldenTrackTest, OrdersGiveTheKeptTracks)
{
    const std::string tracks = RunOrders();
    const std::string strPath = std::string(KV_MOVEMENT_TEST_DIR) + "/golden/tracks.txt";
    // Only the first character counts. The run ends as skipped, since nothing was compared.
    if (const char* psz = std::getenv("KOLVANE_UPDATE_GOLDEN"); psz && psz[0] == '1') {
        std::ofstream(strPath, std::ios::binary) << tracks;
        GTEST_SKIP() << "wrote " << strPath;
    }
    std::ifstream in(strPath, std::ios::binary);
    ASSERT_TRUE(in.good()) << strPath;
    std::stringstream kept;
    kept << in.rdbuf();
    // Compared line by line so that a difference names the order and key.
    std::istringstream a(tracks), b(kept.str());
    std::string la, lb, order;
    for (int n = 1; std::getline(b, lb); ++n) {
        ASSERT_TRUE(std::getline(a, la)) << "the tracks end before line " << n;
        // DumpTrack indents all its lines, so an unindented line is an order's name.
        if (lb.empty() || lb[0] != ' ')
            order = lb;
        ASSERT_EQ(la, lb) << "line " << n << " of " << order;
    }
    // The loop ends with the kept file, so surplus lines, or an empty file, are caught only here.
    EXPECT_FALSE(std::getline(a, la)) << "the tracks go on past the kept ones";
}

}  // namespace
