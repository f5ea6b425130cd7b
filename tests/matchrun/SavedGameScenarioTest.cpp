// Saved games written and read by the runner in a whole match: units on the move, buildings
// going up, purchases waiting inside the official door and units of a design added in the match. A match restored from a saved game
// is saved again to the same bytes, and plays on from the slice after the saved one with
// the same objects; a damaged saved game plays nothing.
#include "ProgramRunner.h"
#include "ScratchFolder.h"

#include "match/SavedGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace fs = std::filesystem;

namespace {

// A player's purchase at his door (command 121): the price (not read), the buyer, the unit
// record index, the position (-250, 0, -250), then a build position and turn of zeros and a
// word not read. (Command 81 is the computer player's, never taken from the network.)
std::string Purchase(int nKind)
{
    char sz[16];
    std::snprintf(sz, sizeof sz, "%02x", nKind);
    return std::string("raw 121 00 00 00 00 00 00 00 00 ") + sz + " 00 00 00 00 00 7a c3 00 00 00 00 00 00 7a c3 " +
           "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
           "00 00 00 00 00 00 00 00";
}

const std::string kMatch = "[Match]\nLevel=pocket\n"
                           "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\nInitial.Credits=100000\n"
                           "[Seat0]\nKind=scripted\nCountry=3\nUnits=2 -200 -150  2 -150 -150\n"
                           "[Seat1]\nKind=scripted\nCountry=5\nUnits=2 200 250  0 250 250\n"
                           "[Script]\n"
                           "1 0 build 1 -250 -250\n"
                           "2 1 move -100 -100 1025\n"
                           "3 0 move 150 150 2 3\n"
                           "40 0 " + Purchase(31) + "\n"
                           "40 0 " + Purchase(30) + "\n";
constexpr int kSaveSlice = 42;

// Player 0's design of an armed ground unit with one weapon, "Lancer", as command 16.
std::string AddDesign()
{
    uint8_t d[204] = {};
    const auto put = [&d](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) d[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
    };
    put(8, 61);        // ammunition value
    put(12, 40);       // armour thickness
    put(16, 3);        // engine
    put(20, 0xA01);    // type code
    put(24, 5);        // chassis
    put(28, 1);        // armour
    put(32, 300);      // fuel
    d[36] = 5;         // built from parts
    put(40, 1);        // weapons
    put(44, 1234);     // cost
    put(48, 4800);     // hit points
    put(52, 31);       // speed
    put(56, 1080);     // weight
    put(60, 4);        // shell
    d[64] = 12;        // rounds
    put(100, 6);       // weapon
    std::memcpy(d + 104, "t1", 2);
    std::memcpy(d + 140, "Lancer", 6);
    std::string line = "raw 16";
    char sz[4];
    for (uint8_t b : d) {
        std::snprintf(sz, sizeof sz, " %02x", b);
        line += sz;
    }
    return line;
}

// The unit records the level load makes for a player of the starter data: a design added in
// the match takes the next index.
constexpr int kLevelSpecs = 81;

// Player 0's truck sets up his door, he designs a unit in slice 20 and buys two of it at the
// door in slices 40 and 41: they wait inside the door when the game is saved and come out
// after it.
const std::string kDesignMatch = "[Match]\nLevel=pocket\n"
                                 "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\nInitial.Credits=100000\n"
                                 "[Seat0]\nKind=scripted\nCountry=3\nUnits=2 -200 -150\n"
                                 "[Seat1]\nKind=scripted\nCountry=5\nUnits=2 200 250\n"
                                 "[Script]\n"
                                 "1 0 build 1 -250 -250\n"
                                 "20 0 " + AddDesign() + "\n"
                                 "40 0 " + Purchase(kLevelSpecs) + "\n"
                                 "41 0 " + Purchase(kLevelSpecs) + "\n";

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The object lines of one slice, without their checksums: index, owner, type, state, hit
// points and the rest of what the runner prints.
std::vector<std::string> ObjectsOfSlice(const std::string& out, int nSlice)
{
    std::vector<std::string> objects;
    std::istringstream in(out);
    bool bIn = false;
    const std::string head = "slice " + std::to_string(nSlice) + " ";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("slice ", 0) == 0) {
            bIn = line.rfind(head, 0) == 0;
            continue;
        }
        if (!bIn || line.rfind("  object ", 0) != 0) continue;
        objects.push_back(line.substr(0, line.find(" position")));
    }
    return objects;
}

// Every line the runner prints for slices nFirst to nLast: each slice's frame checksum and
// its objects with their checksums.
std::vector<std::string> LinesOfSlices(const std::string& out, int nFirst, int nLast)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    bool bIn = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("slice ", 0) == 0) {
            const int nSlice = std::atoi(line.c_str() + 6);
            bIn = nSlice >= nFirst && nSlice <= nLast;
        }
        if (bIn) lines.push_back(line);
    }
    return lines;
}

// The restored run prints for slices nFirst to nLast what the uninterrupted one printed, and
// the uninterrupted one reached nLast.
void ExpectTheSameSlices(const ProgramRun& whole, const ProgramRun& restored, int nFirst, int nLast)
{
    const std::vector<std::string> expected = LinesOfSlices(whole.out, nFirst, nLast);
    const std::vector<std::string> got = LinesOfSlices(restored.out, nFirst, nLast);
    ASSERT_FALSE(expected.empty());
    ASSERT_FALSE(LinesOfSlices(whole.out, nLast, nLast).empty()) << whole.out;
    for (size_t i = 0; i < expected.size() && i < got.size(); ++i)
        ASSERT_EQ(got[i], expected[i]) << "line " << i << " after the saved slice";
    EXPECT_EQ(got.size(), expected.size());
}

class SavedGameScenario : public ::testing::Test {
protected:
    // nStatus: what the run ends with (66 after the game over of a network game).
    ProgramRun Run(const fs::path& matchFile, std::vector<std::string> args, const std::string& strMatch = kMatch,
                   int nStatus = 0)
    {
        fs::create_directories(matchFile.parent_path());
        std::ofstream(matchFile) << strMatch;
        args.push_back(matchFile.string());
        ProgramRun run = RunMatchRunner(std::move(args));
        EXPECT_EQ(run.status, nStatus) << run.err;
        return run;
    }

    ScratchFolder m_folder{"matchrun-savedgame"};
};

} // namespace

TEST_F(SavedGameScenario, ARestoredMatchIsSavedAgainToTheSameBytesAndPlaysOn)
{
    const std::string time = "--time=" + std::to_string(300 * (kSaveSlice + 4));
    const std::string saveAt = "--save-at=" + std::to_string(kSaveSlice);
    const ProgramRun whole = Run(m_folder / "a" / "match.txt", {"--checksums", time, saveAt});
    const fs::path saved = m_folder / "a" / ("match-" + std::to_string(kSaveSlice) + ".sav");
    ASSERT_TRUE(fs::exists(saved)) << whole.out;

    const ProgramRun restored =
        Run(m_folder / "b" / "match.txt", {"--checksums", time, saveAt, "--load=" + saved.string()});
    const fs::path again = m_folder / "b" / ("match-" + std::to_string(kSaveSlice) + ".sav");
    ASSERT_TRUE(fs::exists(again)) << restored.err;
    EXPECT_EQ(ReadFile(again), ReadFile(saved)) << "the restored match saves other bytes";

    // The restored run begins with the slice after the saved one and holds the same objects.
    EXPECT_EQ(restored.out.find("slice " + std::to_string(kSaveSlice) + " "), std::string::npos);
    const std::vector<std::string> expected = ObjectsOfSlice(whole.out, kSaveSlice + 1);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ObjectsOfSlice(restored.out, kSaveSlice + 1), expected);

    // The same file cut short is refused before a match starts, as its CRC-32 no longer
    // matches; cut short and sealed again, it fails after the match has started: the match is
    // ended and nothing of it plays.
    const std::string text = ReadFile(saved);
    struct Case {
        const char* pszName;
        bool bSealAgain;
        const char* pszReason;
    };
    for (const Case& c : {Case{"cut short", false, "CRC-32"}, Case{"cut short and sealed again", true, "the file ends"}}) {
        std::vector<uint8_t> bytes(text.begin(), text.end() - 10);
        if (c.bSealAgain) ResealSavedGame(bytes);
        const fs::path cut = m_folder / "cut.sav";
        std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   std::streamsize(bytes.size()));
        const ProgramRun refused =
            RunMatchRunner({time, "--load=" + cut.string(), (m_folder / "b" / "match.txt").string()});
        EXPECT_EQ(refused.status, 2) << c.pszName;
        EXPECT_NE(refused.err.find(c.pszReason), std::string::npos) << c.pszName << ": " << refused.err;
        EXPECT_EQ(refused.out.find("slice "), std::string::npos) << c.pszName;
    }
}

// Units on the move, a building going up and a purchase set down at its door: after the
// saved slice the restored match gives the uninterrupted match's checksums slice by slice
// (last update and look-around times, the local matrix the world angles come from, the
// grid cell a unit set down at a door is filed in, an armed unit's birth time).
TEST_F(SavedGameScenario, ARestoredMatchRunsOnWithTheUninterruptedChecksums)
{
    constexpr int kLastSlice = kSaveSlice + 17;
    const std::string time = "--time=" + std::to_string(300 * (kLastSlice + 1));
    const std::string saveAt = "--save-at=" + std::to_string(kSaveSlice);
    const std::string log = (m_folder / "whole.log").string();
    const ProgramRun whole = Run(m_folder / "a" / "match.txt", {"--checksums", time, saveAt, "--log=" + log});
    const fs::path saved = m_folder / "a" / ("match-" + std::to_string(kSaveSlice) + ".sav");
    ASSERT_TRUE(fs::exists(saved)) << whole.out;
    // The whole match's log is lined up with the restored run by slice number: they agree
    // (a run status of 0, where a difference gives 3).
    const ProgramRun restored = Run(m_folder / "b" / "match.txt",
                                    {"--checksums", time, "--load=" + saved.string(), "--against=" + log});

    ExpectTheSameSlices(whole, restored, kSaveSlice + 1, kLastSlice);
}

TEST_F(SavedGameScenario, ADamagedSavedGameIsRefusedBeforeAnyMatch)
{
    const fs::path bad = m_folder / "bad.sav";
    std::ofstream(bad) << "not a saved game";
    fs::create_directories(m_folder / "c");
    std::ofstream(m_folder / "c" / "match.txt") << kMatch;
    const ProgramRun run =
        RunMatchRunner({"--time=3000", "--load=" + bad.string(), (m_folder / "c" / "match.txt").string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("was not loaded"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("slice "), std::string::npos);
}

// Units of a design player 0 added in the match: the saved game holds the design, so the
// restored match takes the units' unit record index, plays on with the uninterrupted match's
// checksums and saves again to the same bytes.
TEST_F(SavedGameScenario, UnitsOfADesignAddedInTheMatchAreRestoredAndPlayOn)
{
    constexpr int kLastSlice = kSaveSlice + 17;
    const std::string time = "--time=" + std::to_string(300 * (kLastSlice + 1));
    const std::string saveAt = "--save-at=" + std::to_string(kSaveSlice);
    const ProgramRun whole = Run(m_folder / "a" / "match.txt", {"--checksums", time, saveAt}, kDesignMatch);
    const fs::path saved = m_folder / "a" / ("match-" + std::to_string(kSaveSlice) + ".sav");
    ASSERT_TRUE(fs::exists(saved)) << whole.out << whole.err;
    // The two units of the design (player 0's of type 0xA01 with the design's 4800 hit points)
    // are there in the saved slice.
    const std::vector<std::string> objects = ObjectsOfSlice(whole.out, kSaveSlice);
    const auto nDesigned = std::count_if(objects.begin(), objects.end(), [](const std::string& line) {
        return line.find("player 0 type 0x00000a01 ") != std::string::npos &&
               line.find(" hit points 4800 ") != std::string::npos;
    });
    EXPECT_EQ(nDesigned, 2) << whole.out;

    const ProgramRun restored = Run(m_folder / "b" / "match.txt", {"--checksums", time, saveAt, "--load=" + saved.string()},
                                    kDesignMatch);
    const fs::path again = m_folder / "b" / ("match-" + std::to_string(kSaveSlice) + ".sav");
    ASSERT_TRUE(fs::exists(again)) << restored.err;
    EXPECT_EQ(ReadFile(again), ReadFile(saved)) << "the restored match saves other bytes";

    ExpectTheSameSlices(whole, restored, kSaveSlice + 1, kLastSlice);
}

// The game rules go on in a restored match as in the uninterrupted one: in Capture the Flag
// the flags stand with their holders and times, and once the total time has decided the match
// its end countdown runs on to the same game over (a restored match that started its own
// countdown would end 20 slices later). Saved while seat 0's units hold two of the three flags
// and again in the countdown; each restored match saves the same bytes again at once.
TEST_F(SavedGameScenario, TheGameRulesGoOnInARestoredMatch)
{
    const std::string text = "[Match]\nLevel=pocket\n"
                             "[Profile]\nPlayStyle=1\nStyle=2\nTime.Total=1\nFlag.Num=3\nFlag.Radius=200\n"
                             "Initial.Credits=100000\n"
                             "[Seat0]\nKind=scripted\nCountry=3\nUnits=2 -200 -150  2 -150 -150\n"
                             "[Seat1]\nKind=scripted\nCountry=5\nUnits=2 200 250  0 250 250\n"
                             "[Script]\n"
                             "2 1 move -100 -100 1025\n"
                             "3 0 move 150 150 2\n";
    const std::vector<int> saves = {120, 215};
    const std::string time = "--time=" + std::to_string(300 * 400);
    const ProgramRun whole = Run(m_folder / "a" / "match.txt", {"--checksums", time, "--save-at=120,215"}, text, 66);
    const std::string gameOver = "game over 4 at slice 250 time 75300";
    ASSERT_NE(whole.out.find("decided at slice 200 "), std::string::npos) << whole.out.substr(0, 2000);
    ASSERT_NE(whole.out.find(gameOver), std::string::npos);
    for (int k : saves) {
        SCOPED_TRACE("saved after slice " + std::to_string(k));
        const std::string name = "match-" + std::to_string(k) + ".sav";
        const fs::path saved = m_folder / "a" / name;
        ASSERT_TRUE(fs::exists(saved));
        const fs::path folder = m_folder / ("restored-" + std::to_string(k));
        const ProgramRun restored = Run(folder / "match.txt",
                                        {"--checksums", time, "--save-at=" + std::to_string(k), "--load=" + saved.string()},
                                        text, 66);
        ASSERT_TRUE(fs::exists(folder / name)) << restored.err;
        EXPECT_TRUE(ReadFile(folder / name) == ReadFile(saved)) << "the restored match saves other bytes";
        // The runner notes the decision when it first sees it and the saved games it writes;
        // the slices and the game over are the match's.
        const auto matchLines = [](std::vector<std::string> lines) {
            lines.erase(std::remove_if(lines.begin(), lines.end(),
                                       [](const std::string& l) {
                                           return l.rfind("decided at ", 0) == 0 || l.rfind("saved game ", 0) == 0;
                                       }),
                        lines.end());
            return lines;
        };
        const std::vector<std::string> expected = matchLines(LinesOfSlices(whole.out, k + 1, 300));
        const std::vector<std::string> got = matchLines(LinesOfSlices(restored.out, k + 1, 300));
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(expected.back(), gameOver);
        for (size_t i = 0; i < expected.size() && i < got.size(); ++i)
            ASSERT_EQ(got[i], expected[i]) << "line " << i << " after the saved slice";
        EXPECT_EQ(got.size(), expected.size());
    }
}
