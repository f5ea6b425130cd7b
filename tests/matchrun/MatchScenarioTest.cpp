// Matches on the starter levels that the runner plays to their end: orders act in the slice
// the script sends them for, armed units of two seats fight, each game style comes to its
// decision, and two bases run their economy.
#include "ProgramRunner.h"
#include "ReportCsv.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Match(int nPlayStyle, int nStyle, const std::string& profile, const std::string& script)
{
    return "[Match]\nLevel=pocket\n"
           "[Profile]\nPlayStyle=" + std::to_string(nPlayStyle) + "\nStyle=" + std::to_string(nStyle) + "\n" + profile +
           "[Seat0]\nKind=scripted\nCountry=3\n"
           "[Seat1]\nKind=scripted\nCountry=5\n"
           "[Seat2]\nKind=idle\n"
           "[Seat3]\nKind=idle\n"
           "[Script]\n" + script;
}

// The objects of each slice of a run with --checksums: slice -> object -> its line.
using Objects = std::map<int, std::map<int, std::string>>;

Objects ReadObjects(const std::string& out)
{
    Objects objects;
    std::istringstream in(out);
    int nSlice = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("slice ", 0) == 0) nSlice = std::stoi(line.substr(6));
        else if (line.rfind("  object ", 0) == 0) objects[nSlice][std::stoi(line.substr(9))] = line;
    }
    return objects;
}

// The hit points of an object's line.
int HitPoints(const std::string& line)
{
    const size_t n = line.find(" hit points ");
    return n == std::string::npos ? -1 : std::stoi(line.substr(n + 12));
}

class MatchScenario : public ::testing::Test {
protected:
    // nStatus: what the run ends with (a match that reaches its game over ends with the
    // return command of its mode: 66 after a network game).
    ProgramRun Run(const std::string& text, std::vector<std::string> args, int nStatus = 0)
    {
        const fs::path file = m_folder / ("match" + std::to_string(m_nFiles++) + ".txt");
        std::ofstream(file) << text;
        args.push_back(file.string());
        ProgramRun run = RunMatchRunner(std::move(args));
        EXPECT_EQ(run.status, nStatus) << run.err;
        return run;
    }

    ScratchFolder m_folder{"matchrun-scenario"};
    int m_nFiles = 0;
};

} // namespace

TEST_F(MatchScenario, OrdersActInTheirSlice)
{
    // The level gives every seat a unit at its start: 1 is seat 0's, 1025 seat 1's. Each
    // order leaves the world as the run without it until its slice, and changes its unit there.
    const Objects base = ReadObjects(Run(Match(0, 0, "Time.Total=1\n", ""), {"--checksums", "--time=6000"}).out);
    ASSERT_EQ(base.size(), 20u);
    ASSERT_TRUE(base.at(0).count(1) && base.at(0).count(1025));
    struct Order {
        const char* pszLine;
        int nSlice;
        int nObject;
    } const kOrders[] = {
        {"10 0 move 100 100 1", 10, 1},
        {"12 1 move -100 -200 1025", 12, 1025},
        {"6 0 stance 2 1 1", 6, 1},
        {"9 0 attack 1025 1", 9, 1},
        {"7 1 cancel 1025", 7, 1025},
    };
    for (const Order& order : kOrders) {
        const Objects run = ReadObjects(Run(Match(0, 0, "Time.Total=1\n", std::string(order.pszLine) + "\n"),
                                            {"--checksums", "--time=6000"}).out);
        ASSERT_EQ(run.size(), base.size()) << order.pszLine;
        int nFirstSlice = -1;
        std::vector<int> changed;
        for (const auto& [nSlice, objects] : run) {
            for (const auto& [nObject, line] : objects)
                if (!base.at(nSlice).count(nObject) || base.at(nSlice).at(nObject) != line) changed.push_back(nObject);
            if (!changed.empty()) {
                nFirstSlice = nSlice;
                break;
            }
        }
        EXPECT_EQ(nFirstSlice, order.nSlice) << order.pszLine;
        EXPECT_EQ(changed, std::vector<int>{order.nObject}) << order.pszLine;
    }
}

TEST_F(MatchScenario, ArmedUnitsOfTwoSeatsFight)
{
    // With a selection time each scripted seat places two armed vehicles (kind 5) near the
    // other's; once the selection minute is over they are sent at each other and fight.
    const std::string profile = "Time.Total=2\nTime.Select=1\nInitial.Credits=100000\nUnit.Initial=10\n";
    const std::string script = "0 0 initial 5 -150 -100 5 -150 -70\n"
                               "0 1 initial 5 -60 -100 5 -60 -70\n"
                               "205 0 attack 1025 1 2\n"
                               "205 1 attack 1 1025 1026\n";
    const ProgramRun run = Run(Match(0, 0, profile, script), {"--checksums", "--twice"});
    const std::string first = run.out.substr(0, run.out.find("second run\n"));
    const Objects objects = ReadObjects(first);
    ASSERT_EQ(objects.size(), 400u);
    // Seat 1's units arrive a slice after seat 0's: two initial-unit messages do not fit one slice.
    for (int nObject : {1, 2, 1025, 1026}) ASSERT_TRUE(objects.at(1).count(nObject)) << nObject;
    // Nothing fights during the selection time.
    for (int nObject : {1, 2, 1025, 1026})
        EXPECT_EQ(HitPoints(objects.at(199).at(nObject)), HitPoints(objects.at(1).at(nObject))) << nObject;
    // Then both sides take damage.
    const std::map<int, std::string>& last = objects.rbegin()->second;
    auto lost = [&](int nObject) {
        return !last.count(nObject) || HitPoints(last.at(nObject)) < HitPoints(objects.at(1).at(nObject));
    };
    EXPECT_TRUE(lost(1) || lost(2)) << first.substr(first.size() - 2000);
    EXPECT_TRUE(lost(1025) || lost(1026)) << first.substr(first.size() - 2000);
    // And the second run of the process fought the same fight.
    EXPECT_TRUE(run.out.substr(run.out.find("second run\n") + 11) == first) << run.err;
}

TEST_F(MatchScenario, EachGameStyleComesToItsDecision)
{
    // All Out War, Capture the Flag and Turn Based end with the total time, Hunter and
    // Hunted with its hunts; the game over follows the end countdown.
    struct Style {
        int nStyle;
        const char* pszDecided;
        const char* pszGameOver;
    } const kStyles[] = {
        {0, "decided at slice 200 time 60300\n", "game over 4 at slice 250 time 75300\n"},
        {1, "decided at slice 2400 time 720300\n", "game over 4 at slice 2450 time 735300\n"},
        {2, "decided at slice 200 time 60300\n", "game over 4 at slice 250 time 75300\n"},
        {3, "decided at slice 200 time 60300\n", "game over 4 at slice 250 time 75300\n"},
    };
    for (const Style& style : kStyles) {
        const ProgramRun run = Run(Match(0, style.nStyle, "Time.Total=1\n", ""), {"--time=900000"}, 66);
        EXPECT_NE(run.out.find(style.pszDecided), std::string::npos) << style.nStyle;
        EXPECT_NE(run.out.find(style.pszGameOver), std::string::npos) << style.nStyle;
        // The game over is the run's last slice line: the results and the return follow.
        EXPECT_EQ(run.out.substr(run.out.size() - std::string(style.pszGameOver).size()), style.pszGameOver)
            << style.nStyle;
    }
}

// The flagship economy's script names its buildings by the ids they take as they rise, which
// follow the order in which the trucks reach their sites: a change in how the trucks drive can
// hand an id to another building, and the script's orders then go astray without a word (a
// production order to a lorry is refused; a fold takes a mine in place of the power station).
// Once the last building of both bases has risen (slice 250, where the script's first orders
// run), each id the script orders is the building it means, standing by its truck's site.
TEST_F(MatchScenario, TheChainsScriptNamesTheBuildingsItMeans)
{
    const fs::path match = fs::path(KV_CORPUS_DIR) / "economy.match";
    const ProgramRun run = RunMatchRunner({"--checksums", "--time=75300", match.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const Objects objects = ReadObjects(run.out);
    ASSERT_TRUE(objects.count(250));
    const std::map<int, std::string>& slice = objects.at(250);
    std::vector<std::vector<std::string>> script;
    {
        std::ifstream in(match);
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            script.emplace_back(std::istream_iterator<std::string>(words), std::istream_iterator<std::string>());
        }
    }
    // Each order of the script that names a building, its id written as "*".
    struct Named {
        const char* pszOrder;
        const char* pszType;
        float fSiteX, fSiteZ;   // the site of the truck that raises it
    } const kNamed[] = {
        {"250 0 assign * 16 17", "type 0x00020101 ", 995, 395},     // the coal mine
        {"250 0 assign * 18 19", "type 0x00020101 ", 1210, 490},    // the oil well
        {"250 0 assign * 20 21", "type 0x00060101 ", 1040, 300},    // the steel works
        {"250 0 assign * 22", "type 0x00060106 ", 1050, 600},       // the power station
        {"250 0 assign * 23", "type 0x00060102 ", 1180, 330},       // the vehicle factory
        {"300 0 produce * 30", "type 0x00060102 ", 1180, 330},
        {"1800 0 produce * 31", "type 0x00060102 ", 1180, 330},
        {"2000 0 rotate * 1.5", "type 0x00060101 ", 1040, 300},
        {"2500 0 packup *", "type 0x00000102 ", 1000, 680},         // the recreation centre
        {"3500 0 packup *", "type 0x00060106 ", 1050, 600},
        {"250 1 assign * 1040 1041", "type 0x00020101 ", -440, 1240},   // the iron ore mine
        {"250 1 assign * 1042 1043", "type 0x00020101 ", -340, 1030},   // the phosnit mine
        {"250 1 assign * 1044 1045", "type 0x00060101 ", -600, 1250},   // the steel works
        {"250 1 assign * 1046", "type 0x00060106 ", -600, 1100},        // the power station
        {"250 1 assign * 1047", "type 0x00060102 ", -350, 1250},        // the vehicle factory
        {"300 1 produce * 30", "type 0x00060102 ", -350, 1250},
        {"1800 1 produce * 31", "type 0x00060102 ", -350, 1250},
        {"2000 1 rotate * -1.5", "type 0x00060101 ", -600, 1250},
        {"2500 1 packup *", "type 0x00000102 ", -700, 1150},            // the recreation centre
        {"3500 1 packup *", "type 0x00060106 ", -600, 1100},
    };
    for (const Named& named : kNamed) {
        SCOPED_TRACE(named.pszOrder);
        std::istringstream words(named.pszOrder);
        const std::vector<std::string> pattern{std::istream_iterator<std::string>(words),
                                               std::istream_iterator<std::string>()};
        int nObject = -1, nLines = 0;
        for (const std::vector<std::string>& line : script) {
            if (line.size() != pattern.size()) continue;
            bool bSame = true;
            for (size_t i = 0; i < line.size(); ++i)
                if (pattern[i] != "*" && pattern[i] != line[i]) bSame = false;
            if (!bSame) continue;
            ++nLines;
            nObject = std::stoi(line[std::find(pattern.begin(), pattern.end(), "*") - pattern.begin()]);
        }
        ASSERT_EQ(nLines, 1);
        ASSERT_TRUE(slice.count(nObject)) << nObject;
        const std::string& line = slice.at(nObject);
        EXPECT_NE(line.find(named.pszType), std::string::npos) << line;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        const size_t n = line.find(" position (");
        ASSERT_NE(n, std::string::npos) << line;
        ASSERT_EQ(std::sscanf(line.c_str() + n, " position (%f, %f, %f)", &x, &y, &z), 3) << line;
        // A truck unpacks within 15 of its site.
        EXPECT_LT(std::max(std::abs(x - named.fSiteX), std::abs(z - named.fSiteZ)), 15.0f) << line;
    }
}

// The flagship economy of the replay corpus, played on: two scripted players on the large
// starter level raise the whole production chain from trucks placed at their starts, with
// the default settings but for their credits and steel: they start without steel, and their
// factories rise with an empty steel store (the match file's Stock, in place of the 2000 the
// kind is born with), so the factory builds with the works' own. The report, the same in both
// runs of the process, is watched minute by minute: the lorries bring every raw resource, each
// plant turns what they brought into its product, the power stays full until the power station
// folds into its truck (slice 3500; the recreation centre has folded at 2500 and a steel works
// has turned at 2000), and the factory's scout car (ordered at 1:00) and light tank (at 9:00)
// are born only once the lorries have brought it the works' steel: the lorries bring it from
// minute 7 on, once the works holds more than a lorry's source level; the scout car is born in
// that minute, the tank in minute 10. (A built-in kind's steel is its base value, 10 to 80: a
// factory with its kind's birth steel builds the scout car in minute 2.)
TEST_F(MatchScenario, TwoBasesRunTheWholeChain)
{
    const fs::path report = m_folder / "chain.txt";
    const ProgramRun run =
        RunMatchRunner({"--twice", "--time=1110000", "--report=" + report.string(),
                        (fs::path(KV_CORPUS_DIR) / "economy.match").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream in(m_folder / "chain.csv");
    const ReportRows rows = ReadReportCsv(std::string(std::istreambuf_iterator<char>(in), {}));
    const std::vector<std::string> sections = ReportSections(rows);
    ASSERT_EQ(sections.size(), 20u);   // the start, minutes 1 to 18, the end
    auto n = [&](const std::string& section, int nPlayer, const char* pszColumn) {
        return ReportNumber(rows, section, nPlayer, pszColumn);
    };
    for (int p : {0, 1}) {
        SCOPED_TRACE("player " + std::to_string(p));
        // No steel at the start, and none is bought: every bit of steel is the works'.
        EXPECT_EQ(n("start", p, "held_steel"), 0);
        EXPECT_EQ(n("end", p, "buys"), 0);
        // The lorries bring the raw resources; the refinery's tanker its fuel.
        for (const char* psz : {"delivered_coal", "delivered_iron_ore", "delivered_phosnit", "delivered_fuel"})
            EXPECT_GT(n("end", p, psz), 0) << psz;
        // Each plant works on what they brought, beyond what it was built with: the steel works
        // (200 iron ore and 200 coal at its birth, using both alike) is the only one to use
        // iron ore, the ammunition works (200 phosnit) the only one to use phosnit; the coal
        // used beyond the steel works' share, more than the 500 the power station came with,
        // went into power.
        const int nIron = n("end", p, "used_iron_ore");
        const int nCoal = n("end", p, "used_coal");
        EXPECT_GT(nIron, 200 + 1000);
        EXPECT_GT(n("end", p, "used_phosnit"), 200 + 1000);
        EXPECT_GT(nCoal - nIron, 500 + 500);
        // What they use came by lorry or with the plants.
        EXPECT_LE(nIron, n("end", p, "delivered_iron_ore") + 200);
        EXPECT_LE(n("end", p, "used_phosnit"), n("end", p, "delivered_phosnit") + 200);
        EXPECT_GT(n("end", p, "held_steel"), 0);
        // The plants' products reach their consumer as the fuel does: the works' steel and
        // ammunition are delivered to the vehicle factory (4020 and 1005 each).
        for (const char* psz : {"delivered_steel", "delivered_ammunition"})
            EXPECT_GT(n("end", p, psz), 0) << psz;
        // The oil well pumps nothing: no oil is left lying in a store.
        EXPECT_EQ(n("end", p, "held_oil"), 0);
        // Full power in every minute from the power station's rising until it folds, none
        // after it.
        int nPowered = 0;
        for (const std::string& section : sections) {
            if (ReportField(rows, section, p, "buildings_by_kind").find("Power station") == std::string::npos) continue;
            ++nPowered;
            EXPECT_EQ(n(section, p, "buildings_short_of_power"), 0) << "section " << section;
        }
        EXPECT_EQ(nPowered, 17);   // minutes 1 to 17: the station folds in slice 3500
        EXPECT_GT(n("end", p, "buildings_short_of_power"), 0);
        const std::string kinds = ReportField(rows, "end", p, "buildings_by_kind");
        EXPECT_EQ(kinds.find("Power station"), std::string::npos) << kinds;
        EXPECT_EQ(kinds.find("Recreation centre"), std::string::npos) << kinds;
        // The factory's scout car and light tank, both of the works' steel: the factory has
        // none before the lorries bring it, so neither is born in a minute before the one in
        // which the works' steel first reached it; the tank, ordered later, after it.
        EXPECT_EQ(n("end", p, "produced"), 2);
        EXPECT_EQ(n("end", p, "born_combat"), 2);
        const std::string born = ReportField(rows, "end", p, "born_by_kind");
        EXPECT_NE(born.find("Light tank:1"), std::string::npos) << born;
        EXPECT_NE(born.find("Scout car:1"), std::string::npos) << born;
        int nFirstSteel = -1, nTankBorn = -1, nCarBorn = -1;
        for (const std::string& section : sections) {
            if (section == "start" || section == "end") continue;
            const std::string kinds = ReportField(rows, section, p, "born_by_kind");
            if (nFirstSteel < 0 && n(section, p, "delivered_steel") > 0) nFirstSteel = std::stoi(section);
            if (nTankBorn < 0 && kinds.find("Light tank") != std::string::npos) nTankBorn = std::stoi(section);
            if (nCarBorn < 0 && kinds.find("Scout car") != std::string::npos) nCarBorn = std::stoi(section);
        }
        ASSERT_GT(nFirstSteel, 0);
        ASSERT_GT(nTankBorn, 0);
        ASSERT_GT(nCarBorn, 0);
        EXPECT_GE(nCarBorn, nFirstSteel);
        EXPECT_GT(nTankBorn, nFirstSteel);
    }
}
