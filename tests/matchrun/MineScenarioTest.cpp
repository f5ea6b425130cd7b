// A mine field in a whole match: a layer lays a row of 30 mines, runs empty and restocks at
// its stock yard; an enemy tank driving across the row sets a mine off and its crew get out,
// a second one crosses unharmed beside a sweeper that has found the field; both runs of the
// process agree every slice.
#include "ScenarioRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>


namespace {

struct Track {
    uint32_t dwType = 0;
    int nFirst = -1;
    int nLast = -1;
    int nFirstInside = -1;   // the first slice it was inside a building
    int nLastInside = -1;
    float x = 0.0f;          // its last position
    float z = 0.0f;
};

struct Field {
    std::map<int, Track> objects;
    int nMostMines = 0;
    int nMinesAtEnd = 0;
};

Field ReadField(const std::string& out)
{
    Field f;
    std::istringstream in(out);
    int nSlice = -1;
    int nMines = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("slice ", 0) == 0) {
            nSlice = std::stoi(line.substr(6));
            nMines = 0;
            continue;
        }
        if (line.rfind("  object ", 0) != 0)
            continue;
        if (line.find(" type 0x02000201 ") != std::string::npos) {
            f.nMostMines = std::max(f.nMostMines, ++nMines);
            f.nMinesAtEnd = nMines;
        }
        Track& t = f.objects[std::stoi(line.substr(9))];
        if (t.nFirst < 0) t.nFirst = nSlice;
        const size_t nType = line.find(" type 0x");
        if (nType != std::string::npos) t.dwType = uint32_t(std::stoul(line.substr(nType + 8), nullptr, 16));
        t.nLast = nSlice;
        const size_t nBy = line.find("contained by ");
        if (nBy != std::string::npos && std::stoi(line.substr(nBy + 13)) != 65535) {
            if (t.nFirstInside < 0) t.nFirstInside = nSlice;
            t.nLastInside = nSlice;
        }
        const size_t nPos = line.find("position (");
        if (nPos != std::string::npos) {
            std::istringstream p(line.substr(nPos + 10));
            char c = 0;
            float y = 0.0f;
            p >> t.x >> c >> y >> c >> t.z;
        }
    }
    return f;
}

} // namespace

TEST(MineScenario, LayerLaysAFieldEnemiesSetItOffASweeperOpensALane)
{
    // Seat 0: the mine layer (unit record 37) is object 3, the truck of its stock yard
    // (record 13) object 4, the yard itself 5. Seat 1: tanks 1027 and 1028, sweeper 1029. The
    // tanks come without rounds: they only drive where they are sent, and do not stop to
    // fight on their way.
    std::string points;
    for (int z = -200; z < 100; z += 10)
        points += " 0 " + std::to_string(z);
    const std::string match = "[Match]\nLevel=pocket\n"
                              "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\nInitial.Credits=100000\n"
                              "[Seat0]\nKind=scripted\nCountry=3\nUnits=37 -30 -210  13 -250 -250\n"
                              "[Seat1]\nKind=scripted\nCountry=5\nEmptyUnits=31 150 -50  31 150 40\nUnits=72 350 350\n"
                              "[Script]\n"
                              "1 0 build 4 -250 -250\n"
                              "2 0 minepoints 3" +
                              points +
                              "\n"
                              "300 1 move -150 -50 1027\n"
                              "330 1 move 60 40 1029\n"
                              "400 1 move -150 40 1028\n";
    const std::string first = RunScenarioTwice(match, 165000);
    ASSERT_FALSE(first.empty());

    Field field = ReadField(first);
    // The whole row is laid. The mines drop from the layer's dispenser at the back of its bed,
    // a little off the points, and where the first tank crosses the row three of them lie
    // within its reach: they all go with it. On the 1600-wide level the tank reaches the row
    // in slice 319 (330 on the 800-wide one it had before, where it took four), one slice
    // before the layer puts down the last mine: at most 29 lie at once, 27 at the end.
    EXPECT_EQ(field.nMostMines, 29);
    EXPECT_EQ(field.nMinesAtEnd, 27);
    // The tank backs only to its first route point, close behind it, then turns round and
    // drives forwards across the row (it used to back the whole way and went in slice 321).
    const Track& tank = field.objects[1027];
    EXPECT_GT(tank.nLast, 300);
    EXPECT_LT(tank.nLast, 335);
    EXPECT_LT(tank.x, 40.0f);
    // Its fuel and rounds blow up with it and its crew get out: the next object of seat 1, a
    // soldier, stands up in the slice after the tank has gone.
    const Track& crew = field.objects[1030];
    EXPECT_EQ(crew.nFirst, tank.nLast + 1);
    EXPECT_TRUE(crew.dwType == 0xCA01 || crew.dwType == 0xCA03 || crew.dwType == 0xCA04) << std::hex << crew.dwType;
    // The second tank crosses the row near the sweeper and reaches the far side.
    const Track& second = field.objects[1028];
    EXPECT_EQ(second.nLast, 549);
    EXPECT_LT(second.x, -100.0f);
    EXPECT_EQ(field.objects[1029].nLast, 549);
    // The empty layer goes into its stock yard, comes out again and drives back to the row.
    // (Since the tanks no longer back across the field it is not hit on the way, and at the
    // end it stands a little farther from the row than when it was.)
    const Track& layer = field.objects[3];
    EXPECT_GT(layer.nFirstInside, 300);
    EXPECT_LT(layer.nLastInside, 500);
    EXPECT_EQ(layer.nLast, 549);
    EXPECT_GT(layer.x, -80.0f);
    EXPECT_GT(layer.z, 60.0f);
}
