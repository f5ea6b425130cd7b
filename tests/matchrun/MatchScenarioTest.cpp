// Matches on the starter levels that the runner plays to their end: orders act in the slice
// the script sends them for, armed units of two seats fight, each game style comes to its
// decision, and two bases run their economy.
#include "ProgramRunner.h"
#include "ScratchFolder.h"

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

// The position of an object's line, as it is written.
std::string Position(const std::string& line)
{
    const size_t n = line.find(" position (");
    return n == std::string::npos ? std::string() : line.substr(n, line.find(')', n) - n);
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

// Two scripted players on the large starter level raise the whole production chain from
// trucks placed at their starts: mines on their deposits, a steel works, a refinery, an
// ammunition works, a power station, a recreation centre and a vehicle factory. Workers take
// their jobs, lorries carry, each factory builds a tank; later a steel works turns, the
// recreation centre folds into a truck, and then the power station does, leaving the base
// short of power for the rest of the half hour. Both runs of the process agree every slice.
TEST_F(MatchScenario, TwoBasesRunTheWholeChain)
{
    const std::string text =
        "[Match]\n"
        "Level=lakeland\n"
        "[Profile]\n"
        "PlayStyle=1\n"
        "Style=0\n"
        "Time.Total=30\n"
        "Initial.Credits=100000\n"
        "[Seat0]\n"
        "Kind=scripted\n"
        "Country=3\n"
        "Units=0 1030 400  2 1080 400  4 1130 400  1 1180 400  5 1030 440  3 1080 440  7 1130 440  6 1180 440  8 1030 480  14 1080 480  26 1130 480  26 1180 480  26 1030 520  74 1080 520  74 1130 520  74 1180 520  74 1030 560  74 1080 560  74 1130 560  74 1180 560  74 1030 600\n"
        "[Seat1]\n"
        "Kind=scripted\n"
        "Country=5\n"
        "Units=0 -400 1030  2 -400 1080  4 -400 1130  1 -400 1180  5 -440 1030  3 -440 1080  7 -440 1130  6 -440 1180  8 -480 1030  14 -480 1080  26 -480 1130  26 -480 1180  26 -520 1030  74 -520 1080  74 -520 1130  74 -520 1180  74 -560 1030  74 -560 1080  74 -560 1130  74 -560 1180  74 -600 1030\n"
        "[Script]\n"
        "1 0 build 3 995 395\n"
        "1 0 build 4 935 470\n"
        "1 0 build 5 1210 490\n"
        "1 0 build 6 1180 570\n"
        "1 0 build 7 1040 300\n"
        "1 0 build 8 1050 600\n"
        "1 0 build 9 1130 640\n"
        "1 0 build 10 900 560\n"
        "1 0 build 11 1180 330\n"
        "1 0 build 12 1000 680\n"
        "1 1 build 1027 -505 1180\n"
        "1 1 build 1028 -440 1240\n"
        "1 1 build 1029 -440 950\n"
        "1 1 build 1030 -340 1030\n"
        "1 1 build 1031 -600 1250\n"
        "1 1 build 1032 -600 1100\n"
        "1 1 build 1033 -300 1150\n"
        "1 1 build 1034 -600 950\n"
        "1 1 build 1035 -350 1250\n"
        "1 1 build 1036 -700 1150\n"
        "250 0 assign 24 16 17\n"
        // The iron-ore mine is 35: it rises after the ammunition works (34), for its truck
        // drives round the coal mine's lorry, which stands where its mine's door let it out.
        "250 0 assign 35 18 19\n"
        "250 0 assign 32 20 21\n"
        "250 0 assign 26 22\n"
        "250 0 assign 33 23\n"
        "250 1 assign 1048 1040 1041\n"
        "250 1 assign 1053 1042 1043\n"
        "250 1 assign 1055 1044 1045\n"
        "250 1 assign 1059 1046\n"
        "250 1 assign 1056 1047\n"
        "300 0 produce 33 30\n"
        "300 1 produce 1056 30\n"
        "2000 0 rotate 32 1.5\n"
        "2000 1 rotate 1055 -1.5\n"
        "2500 0 packup 27\n"
        "2500 1 packup 1052\n"
        "3500 0 packup 26\n"
        "3500 1 packup 1059\n";
    const ProgramRun run = Run(text, {"--checksums", "--twice"});
    const std::string first = run.out.substr(0, run.out.find("second run\n"));
    EXPECT_TRUE(run.out.substr(run.out.find("second run\n") + 11) == first) << run.err;
    const Objects objects = ReadObjects(first);
    ASSERT_EQ(objects.size(), 6000u);
    // The kinds each player has in a slice, by type.
    auto kinds = [&](int nSlice, int nPlayer) {
        std::map<std::string, int> n;
        for (const auto& [nObject, line] : objects.at(nSlice))
            if (nObject / 1024 == nPlayer) ++n[line.substr(line.find(" type ") + 6, 10)];
        return n;
    };
    for (int nPlayer : {0, 1}) {
        // Every truck has raised its building, a mine's lorry beside each mine. Player 0's
        // oil well rises last, in slice 309: its truck, passing the phosnit mine as that
        // mine's lorry drives out of its door, comes to its site on another line and
        // circles it for a while before it stands close enough to unpack.
        std::map<std::string, int> n = kinds(320, nPlayer);
        EXPECT_EQ(n["0x00020101"], 4) << nPlayer;   // four mines
        EXPECT_EQ(n["0x00060101"], 2) << nPlayer;   // steel and ammunition works
        EXPECT_EQ(n["0x00060102"], 1) << nPlayer;   // vehicle factory
        EXPECT_EQ(n["0x00060105"], 1) << nPlayer;   // refinery
        EXPECT_EQ(n["0x00060106"], 1) << nPlayer;   // power station
        EXPECT_EQ(n["0x00000102"], 1) << nPlayer;   // recreation centre
        EXPECT_EQ(n["0x00000201"], 7) << nPlayer;   // three placed lorries and the mines' own
        EXPECT_EQ(n["0x0000aa01"], 1) << nPlayer;   // the level's unit
        // The factory has built its tank; the recreation centre and the power station have
        // folded into trucks beside the truck the level gave.
        n = kinds(5999, nPlayer);
        EXPECT_EQ(n["0x0000aa01"], 2) << nPlayer;
        EXPECT_EQ(n["0x00000102"], 0) << nPlayer;
        EXPECT_EQ(n["0x00060106"], 0) << nPlayer;
        EXPECT_EQ(n["0x00000202"], 3) << nPlayer;
    }
    // Each of player 0's mines let its own lorry out through its door: the lorry has left
    // the building and stands outside it.
    const std::map<int, int> kMineLorries = {{24, 25}, {28, 29}, {35, 36}, {37, 38}};
    for (const auto& [nMine, nLorry] : kMineLorries) {
        const std::string& mine = objects.at(320).at(nMine);
        const std::string& lorry = objects.at(320).at(nLorry);
        ASSERT_NE(mine.find(" type 0x00020101 "), std::string::npos) << mine;
        ASSERT_NE(lorry.find(" type 0x00000201 "), std::string::npos) << lorry;
        EXPECT_NE(lorry.find(" contained by 65535 "), std::string::npos) << lorry;
        EXPECT_NE(Position(mine), Position(lorry)) << lorry;
    }
    // Player 0's tank leaves its factory once its workers and lorries have fed it; the oil
    // well's late start (above) and the lorries' first trips, which begin where their doors
    // let them out and push the allied units there aside, put it in slice 750.
    int nBorn = -1;
    for (const auto& [nSlice, slice] : objects)
        if (slice.count(46) && slice.at(46).find(" type 0x0000aa01 ") != std::string::npos) {
            nBorn = nSlice;
            break;
        }
    EXPECT_EQ(nBorn, 750);
    // The steel works stand turned.
    EXPECT_NE(objects.at(1999).at(32).find(" heading 0 "), std::string::npos) << objects.at(1999).at(32);
    EXPECT_NE(objects.at(5999).at(32).find(" heading 1.5 "), std::string::npos) << objects.at(5999).at(32);
    EXPECT_NE(objects.at(5999).at(1055).find(" heading -1.5 "), std::string::npos) << objects.at(5999).at(1055);
}
