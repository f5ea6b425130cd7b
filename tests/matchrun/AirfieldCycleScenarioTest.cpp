// The airfield cycle in a whole match: a bomber standing by a new airfield is ordered to
// attack a truck far away; it waits at the airfield's door, takes off along the runway,
// resumes the attack in the air and bombs the truck, then is sent on far past its airfield.
// Its engine burns its tank fast: past 65 % used it breaks off by itself, flies home, lands
// into the hangar and is served there, the fuel it used paid from the airfield's store. Then,
// with no order, it takes off again and flies back to where it turned home, longer than what
// was left in its tank would carry it; sent home by a cancel, it lands and stays. Both runs
// of the process agree every slice.
//
// The match plays in a game folder of the test's own, whose unit records differ from the
// starter data in two rows: the bomber is built from parts, with the hungriest engine and a
// small tank, and the airfield starts with ammunition and fuel in store.
#include "ScenarioRun.h"

#include "ComponentTables.h"
#include "DataLibrary.h"
#include "ProgramRunner.h"
#include "ToolFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace fs = std::filesystem;

namespace {

const fs::path kComponentSources = KV_COMPONENT_SOURCES;

// The two rows the test's game folder changes.
const char kAirfieldRow[] =
    "row 9 type=0x60103 category=6 design=1 valueA=2500 valueB=2500 base=120 speed=0 model=\"aircraftfactory\" "
    "name=\"Aircraft factory\" baseModel=\"1airfield\" divisor=100 table1=0,0,10000,20000,0,0,0,0,2000,0,0 "
    "table2=0,0,1000,0,0,0,0,0,1000,0,0 table3=0,0,-1,-1,0,0,0,0,-1,0,0";
const char kBomberRow[] =
    "row 43 type=0x18A04 category=4 design=5 valueA=0 valueB=0 base=20 speed=90 engine=25 chassis=26 armour=0 "
    "engineValue=30 model=\"bomber\" name=\"Bomber\" weapons=1 weapon0=39 attach0=\"b1\" shell0=39 ammo0=6 divisor=100";

// Replaces the line of the unit table that begins with the row's "row N " by the row.
bool ReplaceRow(std::string* pText, const std::string& row)
{
    const std::string key = row.substr(0, row.find(' ', 4) + 1);
    const size_t at = pText->find("\n" + key);
    if (at == std::string::npos) return false;
    const size_t end = pText->find('\n', at + 1);
    pText->replace(at + 1, (end == std::string::npos ? pText->size() : end) - at - 1, row);
    return true;
}

// A fighter built like the bomber above: the hungriest engine, a small tank.
const char kHungryFighterRow[] =
    "row 42 type=0x18A03 category=4 design=5 valueA=0 valueB=0 base=10 speed=120 engine=23 chassis=26 armour=0 "
    "engineValue=30 model=\"fighter\" name=\"Fighter\" weapons=1 weapon0=38 attach0=\"b1\" shell0=38 ammo0=8 "
    "divisor=100";

// A game folder in /tmp: the build's game folder linked file by file, with a component
// library of its own made from the starter tables and the rows given (by default the two
// rows above).
class OwnGameFolder {
public:
    explicit OwnGameFolder(std::vector<std::string> rows = {kAirfieldRow, kBomberRow})
    {
        char szFolder[] = "/tmp/airfield-cycle-XXXXXX";
        if (!mkdtemp(szFolder)) {
            ADD_FAILURE() << "no folder for the game";
            return;
        }
        m_root = szFolder;
        const fs::path source = GameFolder();
        const fs::path library = fs::path("data") / "compnent.qbl";
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(source, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            const fs::path relative = fs::relative(it->path(), source, ec);
            if (it->is_directory(ec))
                fs::create_directories(m_root / relative, ec);
            else if (relative != library)
                fs::create_symlink(fs::absolute(it->path()), m_root / relative, ec);
            if (ec) break;
        }
        if (ec) {
            ADD_FAILURE() << "cannot lay out the game folder: " << ec.message();
            return;
        }
        std::vector<DataLibraryMember> members;
        std::string text, error;
        bool bOk = true;
        for (int i = 1; i <= 4 && bOk; ++i) {
            const std::string stem = "Weapon" + std::to_string(i);
            members.push_back({stem + ".dat", {}});
            bOk = kvtool::ReadWholeFile(kComponentSources / (stem + ".tab"), text) &&
                  compmake::BuildComponentFile(text, &members.back().data, &error);
        }
        for (int i = 1; i <= 32 && bOk; ++i) {
            const std::string stem = "country" + std::to_string(i);
            members.push_back({stem + ".dat", {}});
            bOk = kvtool::ReadWholeFile(kComponentSources / (stem + ".tab"), text) &&
                  compmake::BuildCountryFile(text, &members.back().data, &error);
        }
        members.push_back({"units1.dat", {}});
        bOk = bOk && kvtool::ReadWholeFile(kComponentSources / "units1.tab", text);
        for (const std::string& row : rows)
            bOk = bOk && ReplaceRow(&text, row);
        bOk = bOk && compmake::BuildDesignRows(text, &members.back().data, &error);
        bOk = bOk && WriteDataLibrary((m_root / library).c_str(), std::move(members), &error);
        if (!bOk) {
            ADD_FAILURE() << "cannot make the component library: " << error;
            return;
        }
        m_bReady = true;
    }
    ~OwnGameFolder()
    {
        std::error_code ec;
        if (!m_root.empty()) fs::remove_all(m_root, ec);
    }
    bool Ready() const { return m_bReady; }
    std::string Path() const { return m_root.string(); }

private:
    fs::path m_root;
    bool m_bReady = false;
};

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

} // namespace

TEST(AirfieldCycleScenario, ABomberBombsGoesHomeForFuelIsServedFliesAgainAndLands)
{
    OwnGameFolder game;
    ASSERT_TRUE(game.Ready());
    // Seat 0: the airfield's truck (unit record 9) is object 3, the bomber (record 43)
    // object 4, the airfield itself 5. Seat 1's own truck, 1025, stands at (-300, 0).
    const std::string first = RunScenarioTwice("[Match]\nLevel=pocket\n"
                                               "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\nInitial.Credits=100000\nUnit.Ammo=20\n"
                                               "[Seat0]\nKind=scripted\nCountry=3\nUnits=9 300 -300  43 250 -220\n"
                                               "[Seat1]\nKind=scripted\nCountry=5\n"
                                               "[Script]\n"
                                               "1 0 build 3 300 -300\n"
                                               "60 0 attack 1025 4\n"
                                               "200 0 move 300 -1000 4\n"
                                               "600 0 cancel 4\n", 240000, game.Path());
    ASSERT_FALSE(first.empty());

    const Flight f = ReadFlight(first, 4, 1025);
    ASSERT_FALSE(f.track.empty());
    // It stays on the ground until the order, then leaves through the airfield.
    const int nTakeOff = f.FirstAirborneAfter(0);
    EXPECT_GT(nTakeOff, 60);
    EXPECT_LT(nTakeOff, 200);
    // Its bombs find the truck.
    EXPECT_GT(f.nTargetFirstHit, nTakeOff);
    EXPECT_LT(f.nTargetFirstHit, 300);
    // Sent on past the airfield, beyond 65 % of its tank it turns home by itself, far out
    // (the plain build turns at slice 354, about 700 from the airfield), and lands (the plain
    // build is down at slice 412).
    const int nHome = f.FirstDownNear(nTakeOff, 300.0f, -300.0f);
    EXPECT_GT(nHome, f.nTargetFirstHit);
    EXPECT_LT(nHome, 480);
    // Served from the airfield's fuel, with no order it takes off again and flies back out to
    // where it turned home (the plain build is airborne again from slice 458 and is out to 700
    // from the airfield). A taxi about the airfield stays within 165 of it.
    const int nOut = f.FirstAirborneAfter(nHome);
    ASSERT_GT(nOut, nHome);
    EXPECT_LT(nOut, 560);
    EXPECT_GT(f.FarthestBetween(nOut, 600, 300.0f, -300.0f), 500.0f);
    // It flies longer than the 35 % left in its tank would have carried it (about 70 slices
    // of flight; the plain build is airborne for 254 slices, to slice 712).
    EXPECT_GT(f.AirborneSlicesBetween(nOut - 1, 800), 120);
    // Called home, it lands at its airfield (the plain build is airborne last at slice 712)
    // and stays there to the end of the run (799).
    const int nLast = f.LastAirborne();
    EXPECT_GT(nLast, 600);
    EXPECT_LT(nLast, 790);
    const Sample& end = f.track.back();
    EXPECT_LT(std::hypot(end.x - 300.0f, end.z + 300.0f), 80.0f);
    EXPECT_LT(end.y, 40.0f);
}

// A computer player with an airfield to put up and two fighters built like the bomber above,
// with a smaller engine. Its air task sends them on the human's base (his entry door at
// (-250, -250)) and re-issues the move at every update; still they take off. Past 65 % of
// their tanks they turn home by themselves and the task, which leaves aircraft going home out
// of its strike, lets them: both come back to their airfield at (330, 330). They come from the
// side of the runway line, and what is left in their tanks lasts for one approach: each goes
// by way of the far approach point onto the line and lands at the first try. Served, they
// take off again, and come home and land again.
TEST(AirfieldCycleScenario, AComputerPlayersAirTaskSendsItsFightersOutAndTheyTurnHomeForFuelAndLand)
{
    OwnGameFolder game({kAirfieldRow, kHungryFighterRow});
    ASSERT_TRUE(game.Ready());
    const std::string text = "[Match]\nLevel=pocket\n"
                             "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=10\nInitial.Credits=100000\nUnit.Ammo=20\n"
                             "[Seat0]\nKind=scripted\nCountry=3\nUnits=55 -250 -250\n"
                             "[Seat1]\nKind=computer\nCountry=5\nUnits=9 330 330  42 300 250  42 260 250\n"
                             "[Script]\n1 0 build 3 -250 -250\n";
    const std::string first = RunScenarioTwice(text, 360000, {"--division=1", "--game=" + game.Path()});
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
        // Out: airborne within 160 slices (the plain build: 96 and 132), and over the human's
        // base.
        const int nOut = f.FirstAirborneAfter(0);
        EXPECT_GT(nOut, 0);
        EXPECT_LT(nOut, 160);
        int nOverBase = -1;
        for (const Sample& s : f.track)
            if (nOverBase < 0 && s.nSlice > nOut && std::hypot(s.x + 250.0f, s.z + 250.0f) < 300.0f) nOverBase = s.nSlice;
        ASSERT_GT(nOverBase, 0);
        // Home: after the base, back within 200 of its airfield in the air (the plain build
        // comes in over the approach point from slice 475 and 502).
        int nBack = -1;
        for (const Sample& s : f.track)
            if (nBack < 0 && s.nSlice > nOverBase + 100 && Flight::Airborne(s) &&
                std::hypot(s.x - 330.0f, s.z - 330.0f) < 200.0f)
                nBack = s.nSlice;
        EXPECT_GT(nBack, 300);
        EXPECT_LT(nBack, 600);
        // Down at the airfield (the plain build: slices 494 and 523), before their tanks would
        // have run dry (the fighters used to circle until they ran dry at slices 560 and 593).
        const int nDown = f.FirstDownNear(nOverBase, 330.0f, 330.0f);
        EXPECT_GT(nDown, nBack);
        EXPECT_LT(nDown, 560);
        // Served from the airfield's store and let out through its door, they fly again (the
        // plain build: from slices 516 and 548) and come home to land once more (at 610 and 945).
        const int nAgain = f.FirstAirborneAfter(nDown);
        EXPECT_GT(nAgain, nDown);
        EXPECT_LT(nAgain, 600);
        const int nDownAgain = f.FirstDownNear(nAgain, 330.0f, 330.0f);
        EXPECT_GT(nDownAgain, nAgain);
        EXPECT_LT(nDownAgain, 1100);
    }
}
