// Matches on the starter level that the runner plays to their end: orders act in the slice
// the script sends them for, armed units of two seats fight, and each game style comes to
// its decision.
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
    void SetUp() override
    {
        char szPattern[] = "/tmp/matchrun-scenario-XXXXXX";
        ASSERT_NE(mkdtemp(szPattern), nullptr);
        m_folder = szPattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }

    ProgramRun Run(const std::string& text, std::vector<std::string> args)
    {
        const fs::path file = m_folder / ("match" + std::to_string(m_nFiles++) + ".txt");
        std::ofstream(file) << text;
        ProgramRunOptions options;
        options.program = "matchrun";
        options.virtualStepMs = 300;
        options.args = std::move(args);
        options.args.push_back(file.string());
        ProgramRun run = RunProgram(options);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 0) << run.err;
        return run;
    }

    fs::path m_folder;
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
        const ProgramRun run = Run(Match(0, style.nStyle, "Time.Total=1\n", ""), {"--time=900000"});
        EXPECT_NE(run.out.find(style.pszDecided), std::string::npos) << style.nStyle;
        EXPECT_NE(run.out.find(style.pszGameOver), std::string::npos) << style.nStyle;
        // The game over ends the run.
        EXPECT_EQ(run.out.substr(run.out.size() - std::string(style.pszGameOver).size()), style.pszGameOver)
            << style.nStyle;
    }
}
