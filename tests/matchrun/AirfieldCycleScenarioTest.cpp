// The airfield cycle in a whole match on the starter data, with the engines burning four and
// three times their fuel (Unit.Fuel 13 and 12) so that a tank lasts a minute or so: a bomber
// standing by a new airfield is ordered to attack a lorry across the level; it waits at the
// airfield's door, takes off along the runway, resumes the attack in the air and bombs the
// lorry, then is sent on to the far corner. Past 65 % of its tank it breaks off by itself,
// flies home, lands into the hangar and is served there, the fuel it used paid from the
// airfield's store. Then, with no order, it takes off again and flies back to where it turned
// home, longer than what was left in its tank would carry it; sent home by a cancel, it lands
// and stays. A computer player's fighters go the same round again and again. Both runs of the
// process agree every slice.
#include "ProgramRunner.h"
#include "ScenarioRun.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Sample {
    int nSlice = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Where the plane was in every slice, and the first slice the target had lost hit points.
struct Flight {
    std::vector<Sample> track;
    int nTargetFirstHit = -1;

    // Above the airfield's ground (20) by more than 60.
    static bool Airborne(const Sample& s) { return s.y > 80.0f; }
    int FirstAirborneAfter(int nSlice) const
    {
        for (const Sample& s : track)
            if (s.nSlice > nSlice && Airborne(s)) return s.nSlice;
        return -1;
    }
    int LastAirborne() const
    {
        int n = -1;
        for (const Sample& s : track)
            if (Airborne(s)) n = s.nSlice;
        return n;
    }
    // The first slice after nSlice that finds it on the ground within 80 of (x, z).
    int FirstDownNear(int nSlice, float x, float z) const
    {
        for (const Sample& s : track)
            if (s.nSlice > nSlice && s.y < 40.0f && std::hypot(s.x - x, s.z - z) < 80.0f) return s.nSlice;
        return -1;
    }
    // The farthest it was from (x, z) between the two slices.
    float FarthestBetween(int nFrom, int nTo, float x, float z) const
    {
        float d = 0.0f;
        for (const Sample& s : track)
            if (s.nSlice > nFrom && s.nSlice < nTo) d = std::max(d, std::hypot(s.x - x, s.z - z));
        return d;
    }
    int AirborneSlicesBetween(int nFrom, int nTo) const
    {
        int n = 0;
        for (const Sample& s : track)
            if (s.nSlice > nFrom && s.nSlice < nTo && Airborne(s)) ++n;
        return n;
    }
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
            continue;
        }
        if (line.rfind(plane, 0) != 0)
            continue;
        const size_t nPos = line.find("position (");
        std::istringstream p(line.substr(nPos + 10));
        Sample s;
        s.nSlice = nSlice;
        char c = 0;
        p >> s.x >> c >> s.y >> c >> s.z;
        f.track.push_back(s);
    }
    return f;
}

// The largest distance of the track beyond the pocket level's edge (+-800) in x or z.
float FarthestOutsidePocket(const std::vector<Sample>& track)
{
    float e = 0.0f;
    for (const Sample& s : track) e = std::max({e, std::fabs(s.x) - 800.0f, std::fabs(s.z) - 800.0f});
    return e;
}

} // namespace

TEST(AirfieldCycleScenario, ABomberBombsGoesHomeForFuelIsServedFliesAgainAndLands)
{
    // Seat 0: the airfield's truck (unit record 9) is object 3, the bomber (record 43)
    // object 4, the airfield itself 5, turned so that its runway runs out towards the middle
    // of the level. Seat 1's lorry (record 26) is object 1027, after the level's own truck
    // and scout car.
    const std::string first = RunScenarioTwice("[Match]\nLevel=pocket\n"
                                               "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\nInitial.Credits=100000\n"
                                               "Unit.Ammo=20\nUnit.Fuel=13\n"
                                               "[Seat0]\nKind=scripted\nCountry=3\nUnits=9 300 -300  43 250 -220\n"
                                               "[Seat1]\nKind=scripted\nCountry=5\nUnits=26 -60 60\n"
                                               "[Script]\n"
                                               "1 0 build 3 300 -300 3.1416\n"
                                               "60 0 attack 1027 4\n"
                                               "200 0 move -300 300 4\n"
                                               "520 0 cancel 4\n", 240000);
    ASSERT_FALSE(first.empty());

    const Flight f = ReadFlight(first, 4, 1027);
    ASSERT_FALSE(f.track.empty());
    // It stays on the ground until the order, then leaves through the airfield (the plain
    // build is airborne from slice 125).
    const int nTakeOff = f.FirstAirborneAfter(0);
    EXPECT_GT(nTakeOff, 60);
    EXPECT_LT(nTakeOff, 200);
    // Its bombs find the lorry (the plain build: slice 155). With the route nodes near the
    // bases its taxi to the runway takes another way, and its run passes beside a lorry at
    // (-100, 100), which its bombs no longer hit; the lorry stands nearer its line.
    EXPECT_GT(f.nTargetFirstHit, nTakeOff);
    EXPECT_LT(f.nTargetFirstHit, 300);
    // Sent on to the far corner, beyond 65 % of its tank it turns home by itself, far out, and
    // lands (the plain build is down at slice 383).
    const int nHome = f.FirstDownNear(nTakeOff, 300.0f, -300.0f);
    EXPECT_GT(nHome, f.nTargetFirstHit);
    EXPECT_LT(nHome, 480);
    EXPECT_GT(f.FarthestBetween(nTakeOff, nHome, 300.0f, -300.0f), 700.0f);
    // Served from the airfield's fuel, with no order it takes off again and flies back out to
    // where it turned home (the plain build is airborne again from slice 445 and is out to 760
    // from the airfield). A taxi about the airfield stays within 165 of it.
    const int nOut = f.FirstAirborneAfter(nHome);
    ASSERT_GT(nOut, nHome);
    EXPECT_LT(nOut, 520);
    EXPECT_GT(f.FarthestBetween(nOut, 600, 300.0f, -300.0f), 500.0f);
    // It flies longer than the 35 % left in its tank would have carried it (some 107 slices of
    // flight; the plain build is airborne for 154 slices, to slice 599).
    EXPECT_GT(f.AirborneSlicesBetween(nOut - 1, 800), 120);
    // Called home, it lands at its airfield and stays there to the end of the run (799).
    const int nLast = f.LastAirborne();
    EXPECT_GT(nLast, 520);
    EXPECT_LT(nLast, 700);
    const Sample& end = f.track.back();
    EXPECT_LT(std::hypot(end.x - 300.0f, end.z + 300.0f), 80.0f);
    EXPECT_LT(end.y, 40.0f);
}

// A computer player with an airfield to put up and two fighters. Its air task sends them on
// the human's base (his entry door at (-250, -250)) and re-issues the move at every update;
// still they take off. Past 65 % of their tanks they turn home by themselves and the task,
// which leaves aircraft going home out of its strike, lets them: both come back to their
// airfield at (330, 330). They come from the side of the runway line, and what is left in
// their tanks lasts for about one approach: each goes by way of the far approach point onto
// the line and lands at the first try. (One that comes in more than 45 degrees off the line
// to the runway end goes round, and on what a return for fuel leaves it may run dry on the way
// and fall short of its airfield, its pilot bailing out.) Served, they take off again, and
// come home and land again. The turns they fly about the human's base near the corner of the
// small level, and the way round onto the runway, take them a little beyond its edge, never
// far (they flew out to x = -847 before the points they pick for themselves were held over
// the level). The fighters' gun runs wear the human's entry door down until the match is
// decided, at slice 886 (266 s; at slice 1191 on the 800-wide pocket of before, at 903 while
// the points they went round by at the level's edge lay on the edge): the run ends at 255 s,
// before that.
TEST(AirfieldCycleScenario, AComputerPlayersAirTaskSendsItsFightersOutAndTheyTurnHomeForFuelAndLand)
{
    const std::string text = "[Match]\nLevel=pocket\n"
                             "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=10\nInitial.Credits=100000\nUnit.Ammo=20\n"
                             "Unit.Fuel=12\n"
                             "[Seat0]\nKind=scripted\nCountry=3\nUnits=55 -250 -250\n"
                             "[Seat1]\nKind=computer\nCountry=5\nUnits=9 330 330\nEmptyUnits=42 300 250  42 260 250\n"
                             "[Script]\n1 0 build 3 -250 -250\n";
    const std::string first = RunScenarioTwice(text, 255000, std::vector<std::string>{"--division=1"});
    ASSERT_FALSE(first.empty());
    // Seat 1's objects: the airfield's truck 1025, the fighters 1026 and 1027 ... as the
    // runner numbers them; the fighters are the two objects of the fighter's type.
    std::vector<int> fighters;
    {
        std::istringstream in(first);
        for (std::string line; std::getline(in, line) && fighters.size() < 2;) {
            if (line.rfind("  object ", 0) != 0 || line.find(" type 0x00018a03 ") == std::string::npos) continue;
            const int n = std::stoi(line.substr(9));
            if (std::find(fighters.begin(), fighters.end(), n) == fighters.end()) fighters.push_back(n);
        }
    }
    ASSERT_EQ(fighters.size(), 2u);
    for (int nFighter : fighters) {
        SCOPED_TRACE(nFighter);
        const Flight f = ReadFlight(first, nFighter, -1);
        ASSERT_FALSE(f.track.empty());
        // Out: airborne within 160 slices (the plain build: 117 and 136), and over the human's
        // base.
        const int nOut = f.FirstAirborneAfter(0);
        EXPECT_GT(nOut, 0);
        EXPECT_LT(nOut, 160);
        int nOverBase = -1;
        for (const Sample& s : f.track)
            if (nOverBase < 0 && s.nSlice > nOut && std::hypot(s.x + 250.0f, s.z + 250.0f) < 300.0f) nOverBase = s.nSlice;
        ASSERT_GT(nOverBase, 0);
        // Home: after the base, back within 200 of its airfield in the air (the plain build
        // comes in over the approach point from slice 390 and 405).
        int nBack = -1;
        for (const Sample& s : f.track)
            if (nBack < 0 && s.nSlice > nOverBase + 100 && Flight::Airborne(s) &&
                std::hypot(s.x - 330.0f, s.z - 330.0f) < 200.0f)
                nBack = s.nSlice;
        EXPECT_GT(nBack, 300);
        EXPECT_LT(nBack, 600);
        // Down at the airfield (the plain build: slices 399 and 414), before their tanks would
        // have run dry.
        const int nDown = f.FirstDownNear(nOverBase, 330.0f, 330.0f);
        EXPECT_GT(nDown, nBack);
        EXPECT_LT(nDown, 560);
        // Served from the airfield's store and let out through its door, they fly again (the
        // plain build: from slices 425 and 441) and come home to land once more (at 701 and 717,
        // before the run's end at slice 849).
        const int nAgain = f.FirstAirborneAfter(nDown);
        EXPECT_GT(nAgain, nDown);
        EXPECT_LT(nAgain, 600);
        const int nDownAgain = f.FirstDownNear(nAgain, 330.0f, 330.0f);
        EXPECT_GT(nDownAgain, nAgain);
        EXPECT_LT(nDownAgain, 1000);
        // Over the level, but for their turns by its edge (on the 800-wide pocket of before at
        // most 125 beyond, in the turn about the far approach point onto the runway line; on
        // the 1600-wide one those turns keep well inside it, at most 185 beyond x or z = +-400).
        EXPECT_LT(FarthestOutsidePocket(f.track), 160.0f);
    }
}

// The corpus scenario "sortie" seen through the match report: the fighter took off, burnt its
// fuel, came home and landed, was refuelled from the airfield's store and took off again, and
// none of it took it beyond the level's edge.
TEST(AirfieldCycleScenario, TheCorpusSortieReportsTheFuelBurntTheLandingTheRefuelAndTheNextTakeOff)
{
    const ScratchFolder folder("matchrun-sortie");
    const std::string report = (folder / "report.txt").string();
    const ProgramRun run = RunMatchRunner({"--time=140000", "--report=" + report,
                                           (std::filesystem::path(KV_CORPUS_DIR) / "sortie.match").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream in(report);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t nEnd = text.find("\nend at ");
    ASSERT_NE(nEnd, std::string::npos) << text;
    // Player 0's figures at the end (the plain build: burnt 47, refuelled 28 after landing at
    // slice 375, off again at 437).
    const size_t nPlayer = text.find("  player 0 (human)", nEnd);
    ASSERT_NE(nPlayer, std::string::npos);
    const size_t nLine = text.find("    aircraft: ", nPlayer);
    ASSERT_NE(nLine, std::string::npos);
    const std::string line = text.substr(nLine, text.find('\n', nLine) - nLine);
    int nTakeOffs = -1, nAgain = -1, nLandings = -1, nRefuels = -1, nRefuelled = -1, nBurnt = -1, nOutside = -1;
    char szLongest[16] = {};
    ASSERT_EQ(std::sscanf(line.c_str(),
                          "    aircraft: take-offs %d (%d after a refuel), landings %d, refuels %d (%d fuel), fuel burnt "
                          "%d, longest flight %15[0-9:], farthest outside the level %d",
                          &nTakeOffs, &nAgain, &nLandings, &nRefuels, &nRefuelled, &nBurnt, szLongest, &nOutside),
              8)
        << line;
    EXPECT_EQ(nTakeOffs, 2);
    EXPECT_EQ(nAgain, 1);
    EXPECT_EQ(nLandings, 1);
    EXPECT_EQ(nRefuels, 1);
    // What it used on its first flight went back in: more than 65 % of its 30.
    EXPECT_GT(nRefuelled, 19);
    EXPECT_GT(nBurnt, nRefuelled);
    EXPECT_EQ(nOutside, 0);
}
