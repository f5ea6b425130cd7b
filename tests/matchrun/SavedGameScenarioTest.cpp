// Saved games written and read by the runner in a whole match: units on the move, buildings
// going up, purchases waiting inside the official door and units of a design added in the match. A match restored from a saved game
// is saved again to the same bytes, and plays on from the slice after the saved one with
// the same objects; a damaged saved game plays nothing.
#include "ScenarioRun.h"
#include "../support/FileContents.h"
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

// The unit records the level load makes for a player of the starter data: the build's two
// favourite designs join the match as the next kinds, "Hawk" in slice 2 and "Raider" in slice
// 3, the favourites' name order.
constexpr int kLevelSpecs = kLevelKinds;
constexpr int kRaider = kLevelSpecs + 1;

// Player 0's truck sets up his door, his favourite Raider joins his kinds in slice 3 and he
// buys two of it at the door in slices 40 and 41: they wait inside the door when the game is
// saved and come out after it.
const std::string kDesignMatch = "[Match]\nLevel=pocket\n"
                                 "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\nInitial.Credits=100000\n"
                                 "[Seat0]\nKind=scripted\nCountry=3\nUnits=2 -200 -150\n"
                                 "[Seat1]\nKind=scripted\nCountry=5\nUnits=2 200 250\n"
                                 "[Script]\n"
                                 "1 0 build 1 -250 -250\n"
                                 "40 0 " + Purchase(kRaider) + "\n"
                                 "41 0 " + Purchase(kRaider) + "\n";

// The whole object lines a --checksums run printed for one slice.
std::vector<std::string> ObjectLinesOfSlice(const std::string& out, int nSlice)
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
        if (bIn && line.rfind("  object ", 0) == 0) objects.push_back(line);
    }
    return objects;
}

// The object lines of one slice, without their checksums: index, owner, type, state, hit
// points and the rest of what the runner prints.
std::vector<std::string> ObjectsOfSlice(const std::string& out, int nSlice)
{
    std::vector<std::string> objects = ObjectLinesOfSlice(out, nSlice);
    for (std::string& line : objects) line = line.substr(0, line.find(" position"));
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

// The last slice line a run printed.
std::string LastSliceLine(const std::string& out)
{
    std::string last;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("slice ", 0) == 0) last = line;
    return last;
}

// The objects of the slice a --checksums run printed that are aircraft (Type bits 0x10200)
// above the ground (which lies below 60 on the starter levels).
int AircraftInTheAir(const std::string& out, int nSlice)
{
    int n = 0;
    for (const std::string& line : ObjectLinesOfSlice(out, nSlice)) {
        const size_t atType = line.find(" type 0x"), atPos = line.find(" position (");
        if (atType == std::string::npos || atPos == std::string::npos) continue;
        const unsigned long dwType = std::strtoul(line.c_str() + atType + 8, nullptr, 16);
        const float y = std::strtof(line.c_str() + line.find(", ", atPos) + 2, nullptr);
        if ((dwType & 0x10200) == 0x10200 && y > 60.0f) ++n;
    }
    return n;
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

    // The whole match to nLastSlice, writing a saved game after each slice of saves, and its
    // slice log; each saved game restored, saved again at once (to the same bytes) and played
    // on to the end against the whole match's log (a difference ends the run with status 3).
    // The whole run's output.
    std::string ExpectRestoredMatchesPlayOn(const std::string& text, const std::vector<int>& saves, int nLastSlice)
    {
        const std::string time = "--time=" + std::to_string(300 * (nLastSlice + 1));
        const std::string log = (m_folder / "whole.log").string();
        std::string saveAt;
        for (int k : saves) saveAt += (saveAt.empty() ? "" : ",") + std::to_string(k);
        const ProgramRun whole = Run(m_folder / "whole" / "match.txt", {time, "--save-at=" + saveAt, "--log=" + log}, text);
        const std::string last = LastSliceLine(whole.out);
        EXPECT_EQ(last.rfind("slice " + std::to_string(nLastSlice) + " ", 0), 0u) << "the match ended early: " << last;
        for (int k : saves) {
            SCOPED_TRACE("saved after slice " + std::to_string(k));
            const std::string name = "match-" + std::to_string(k) + ".sav";
            const fs::path saved = m_folder / "whole" / name;
            const fs::path folder = m_folder / ("restored-" + std::to_string(k));
            const ProgramRun restored =
                Run(folder / "match.txt",
                    {time, "--save-at=" + std::to_string(k), "--load=" + saved.string(), "--against=" + log}, text);
            EXPECT_TRUE(fs::exists(folder / name) && ReadFileText(folder / name) == ReadFileText(saved))
                << "the restored match saves other bytes: cmp " << saved << " " << folder / name;
            EXPECT_EQ(LastSliceLine(restored.out), last);
        }
        return whole.out;
    }

    // A saved game of these bytes is bad input: the runner refuses it with the reason and
    // plays no slice of it.
    void ExpectRefused(const std::vector<uint8_t>& bytes, const fs::path& matchFile, const std::string& reason)
    {
        const fs::path bad = m_folder / "bad.sav";
        std::ofstream(bad, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   std::streamsize(bytes.size()));
        const ProgramRun refused = RunMatchRunner({"--time=3600", "--load=" + bad.string(), matchFile.string()});
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find(reason), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out.find("slice "), std::string::npos);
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
    EXPECT_EQ(ReadFileText(again), ReadFileText(saved)) << "the restored match saves other bytes";

    // The restored run begins with the slice after the saved one and holds the same objects.
    EXPECT_EQ(restored.out.find("slice " + std::to_string(kSaveSlice) + " "), std::string::npos);
    const std::vector<std::string> expected = ObjectsOfSlice(whole.out, kSaveSlice + 1);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ObjectsOfSlice(restored.out, kSaveSlice + 1), expected);

    // The same file cut short is refused before a match starts, as its CRC-32 no longer
    // matches; cut short and sealed again, it fails after the match has started: the match is
    // ended and nothing of it plays.
    const std::string text = ReadFileText(saved);
    struct Case {
        const char* pszName;
        bool bSealAgain;
        const char* pszReason;
    };
    for (const Case& c : {Case{"cut short", false, "CRC-32"}, Case{"cut short and sealed again", true, "the file ends"}}) {
        SCOPED_TRACE(c.pszName);
        std::vector<uint8_t> bytes(text.begin(), text.end() - 10);
        if (c.bSealAgain) ResealSavedGame(bytes);
        ExpectRefused(bytes, m_folder / "b" / "match.txt", c.pszReason);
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
    // The two units of the design (player 0's tanks with the design's hit points) are there in
    // the saved slice.
    const std::vector<std::string> objects = ObjectsOfSlice(whole.out, kSaveSlice);
    const std::string hitPoints = " hit points " + std::to_string(RaiderHitPoints()) + " ";
    const auto nDesigned = std::count_if(objects.begin(), objects.end(), [&hitPoints](const std::string& line) {
        return line.find("player 0 type 0x0000aa01 ") != std::string::npos && line.find(hitPoints) != std::string::npos;
    });
    EXPECT_EQ(nDesigned, 2) << whole.out;

    const ProgramRun restored = Run(m_folder / "b" / "match.txt", {"--checksums", time, saveAt, "--load=" + saved.string()},
                                    kDesignMatch);
    const fs::path again = m_folder / "b" / ("match-" + std::to_string(kSaveSlice) + ".sav");
    ASSERT_TRUE(fs::exists(again)) << restored.err;
    EXPECT_EQ(ReadFileText(again), ReadFileText(saved)) << "the restored match saves other bytes";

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
        EXPECT_TRUE(ReadFileText(folder / name) == ReadFileText(saved)) << "the restored match saves other bytes";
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

// Seven computer players on lakeland, watched from a spectator seat, saved after slices 1300 and
// 2000 (from about 6.5 game minutes on their tasks are formed, their starting aircraft are in
// the air and shells fly at both slices): each restored match plays on to the whole match's
// end (12 game minutes) with the uninterrupted match's checksums in every slice, and saves
// again to the bytes it was restored from. (Saved games that left out the computer players'
// routes, draws, targets and third domain, the burning impacts and the sizes of the deposit
// sectors parted from the whole match within a few slices; those that left out the squares
// of the units' turrets, which a unit gives them only as it updates them, parted in the slice
// after 2000, where a designed tank of player 2 had moved on from the square its turrets were
// on.) About 15 s of a plain build.
TEST_F(SavedGameScenario, SevenComputerPlayersSavedAtTwoSlicesPlayOnToTheEnd)
{
    std::string text = "[Match]\nLevel=lakeland\n[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=60\n[Seat0]\nKind=spectator\n";
    for (int i = 1; i <= 7; ++i) text += "[Seat" + std::to_string(i) + "]\nKind=computer\n";
    ExpectRestoredMatchesPlayOn(text, {1300, 2000}, 2399);

    // The aircraft are in the air at the first saved slice: the restored match shows them there
    // in the slice after it.
    const fs::path saved = m_folder / "whole" / "match-1300.sav";
    const ProgramRun next =
        Run(m_folder / "next" / "match.txt", {"--checksums", "--time=" + std::to_string(300 * 1302), "--load=" + saved.string()}, text);
    EXPECT_GE(AircraftInTheAir(next.out, 1301), 3);
}

// Two computer players on pocket and on strait, saved twice in the first six game minutes: the
// restored matches play on as the whole ones do. About 4 s each.
TEST_F(SavedGameScenario, TwoComputerPlayersOnPocketAndStraitPlayOnFromTheirSavedGames)
{
    for (const char* pszLevel : {"pocket", "strait"}) {
        SCOPED_TRACE(pszLevel);
        const std::string text = std::string("[Match]\nLevel=") + pszLevel +
                                 "\n[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=60\n[Seat0]\nKind=spectator\n"
                                 "[Seat1]\nKind=computer\n[Seat2]\nKind=computer\n";
        ExpectRestoredMatchesPlayOn(text, {500, 1000}, 1199);
        fs::remove_all(m_folder / "whole");
        fs::remove_all(m_folder / "restored-500");
        fs::remove_all(m_folder / "restored-1000");
    }
}

// A construction truck of the unit record "Construction truck" (25), which carries no building
// (a birth of that record makes a plain game object), and a helicopter (44) lifting off and
// flying over the strait, beside a computer player: saved as the helicopter rises and as it
// flies, the saved games load (a carried kind of -1 was refused), save again to the same bytes
// and play on as the uninterrupted match.
TEST_F(SavedGameScenario, ABareConstructionTruckAndAnAircraftInTheAirSaveLoadAndPlayOn)
{
    const std::string text = "[Match]\nLevel=strait\n[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\n"
                             "[Seat0]\nKind=scripted\nCountry=3\nUnits=44 -260 -240  25 -240 -260\n"
                             "[Seat1]\nKind=computer\nCountry=5\n"
                             "[Script]\n1 0 move -120 -230 3\n";
    ExpectRestoredMatchesPlayOn(text, {10, 20}, 59);
    const ProgramRun whole = Run(m_folder / "look" / "match.txt", {"--checksums", "--time=6600"}, text);
    for (int k : {10, 20}) {
        EXPECT_EQ(AircraftInTheAir(whole.out, k), 1) << "slice " << k;
        const std::vector<std::string> objects = ObjectsOfSlice(whole.out, k);
        EXPECT_NE(std::find(objects.begin(), objects.end(),
                            "  object 4 player 0 type 0x00000202 state 0x04000000 hit points 2199 contained by 65535"),
                  objects.end())
            << "the bare truck at slice " << k;
    }
}

// A truck driven over the western edge of strait's tiles (to x -810) stays hung from the last
// tile it was on, and looks around from there at the other seat's tank. A restored truck hangs
// from the same tile: a load that looked for the tile under it found none, the truck looked
// around no more, and the tank's checksum parted from the whole match 9 slices after the load.
TEST_F(SavedGameScenario, AUnitOffTheTilesEdgeLooksAroundOnInTheRestoredMatch)
{
    const std::string text = "[Match]\nLevel=strait\n[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\nTime.Attack=0\n"
                             "[Seat0]\nKind=scripted\nCountry=3\nUnits=0 -790 272\n"
                             "[Seat1]\nKind=scripted\nCountry=5\nUnits=31 -700 272\n"
                             "[Script]\n5 0 move -812 272 3\n";
    ExpectRestoredMatchesPlayOn(text, {100}, 149);
    const ProgramRun whole = Run(m_folder / "look" / "match.txt", {"--checksums", "--time=30300"}, text);
    const std::vector<std::string> objects = ObjectLinesOfSlice(whole.out, 100);
    const auto truck = std::find_if(objects.begin(), objects.end(),
                                    [](const std::string& s) { return s.rfind("  object 3 ", 0) == 0; });
    ASSERT_NE(truck, objects.end());
    EXPECT_LT(std::strtof(truck->c_str() + truck->find(" position (") + 11, nullptr), -800.0f) << *truck;
}

// A number that is not finite in a saved game (here the helicopter's position in its object
// record, sealed again with a fresh CRC-32, as a writer would have sealed it) is refused with
// its reason before the match runs a slice.
TEST_F(SavedGameScenario, ASavedGameWithANumberThatIsNotFiniteIsRefused)
{
    const std::string text = "[Match]\nLevel=strait\n[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\n"
                             "[Seat0]\nKind=scripted\nCountry=3\nUnits=44 -260 -240\n"
                             "[Seat1]\nKind=computer\nCountry=5\n";
    Run(m_folder / "a" / "match.txt", {"--time=3600", "--save-at=10"}, text);
    const std::string good = ReadFileText(m_folder / "a" / "match-10.sav");
    // The helicopter's object record: unit record 44, object 3, owner 0; its position follows.
    const std::string head("\x2c\x00\x00\x00\x03\x00\x00\x00", 8);
    const size_t at = good.find(head);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(good.find(head, at + 1), std::string::npos);
    for (uint32_t dwBits : {0x7FC00000u, 0x7F800000u}) {
        std::vector<uint8_t> bytes(good.begin(), good.end());
        for (int k = 0; k < 4; ++k) bytes[at + 8 + size_t(k)] = uint8_t(dwBits >> (8 * k));
        ResealSavedGame(bytes);
        ExpectRefused(bytes, m_folder / "a" / "match.txt", "not finite (NaN or infinite)");
    }
}

// A saved game this program wrote in version 4 (two computer players on pocket after slice 250,
// their records in the layout of that version) was written on the pocket of before, 800 wide.
// The pocket is 1600 wide now, with its trees and rocks elsewhere: the saved game no longer fits
// the level it names and is refused with the reason, before any slice runs. (The records of that
// version are still read: SavedGameTest.OlderFilesStillLoad.) The file was written when the
// starter rows made 81 unit records: as it is, it is refused first for the two computer
// players' four designs each, which follow unit record 81 where the level now makes
// kLevelKinds; with those two words moved on to today's count (and the file sealed again) the
// load comes to the trees and rocks.
TEST_F(SavedGameScenario, AVersionFourSavedGameOfTheNarrowPocketIsRefused)
{
    const std::string text = "[Match]\nLevel=pocket\n[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=60\n"
                             "[Seat0]\nKind=spectator\n[Seat1]\nKind=computer\n[Seat2]\nKind=computer\n";
    const fs::path old = fs::path(KV_MATCHRUN_TEST_DIR) / "savedgames" / "pocket-computers-v4.sav";
    const ProgramRun run =
        Run(m_folder / "a" / "match.txt", {"--time=" + std::to_string(300 * 300), "--load=" + old.string()}, text, 2);
    EXPECT_NE(run.err.find("player 0's designs follow unit record 81, but the level made " + std::to_string(kLevelKinds)),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("slice "), std::string::npos) << run.out.substr(0, 300);

    const std::string bytes = ReadFileText(old);
    const std::string designs("\x51\x00\x00\x00\x04\x00\x00\x00", 8);  // first record 81, four designs
    std::vector<uint8_t> moved(bytes.begin(), bytes.end());
    int nMoved = 0;
    for (size_t at = bytes.find(designs); at != std::string::npos; at = bytes.find(designs, at + 1), ++nMoved)
        moved[at] = uint8_t(kLevelKinds);
    ASSERT_EQ(nMoved, 2) << "the two computer players' designs";
    ResealSavedGame(moved);
    ExpectRefused(moved, m_folder / "a" / "match.txt", "the trees and rocks do not fit the level's");
}

namespace {

// The head lights each "Effects live" line of a run's trace counts (the flares' glare nodes
// among them), by the line's slice.
std::map<int, int> TracedHeadLights(const std::string& trace)
{
    std::map<int, int> lights;
    for (const LiveEffectsLine& line : ReadLiveEffectsLines(trace)) lights[line.nSlice] = line.nHeadLights;
    return lights;
}

} // namespace

// The corpus's flare match saved at slice 100, when flares of the flare tank are in the air:
// restored, they fly on along their tracks, the match saves again to the same bytes and plays
// on to the end as the uninterrupted match did; the restored flares shine as they did, each
// with its glare.
TEST_F(SavedGameScenario, AMatchSavedWithFlaresInTheAirPlaysOn)
{
    const std::string match = ReadFileText(std::string(KV_CORPUS_DIR) + "/flare.match");
    ASSERT_FALSE(match.empty());
    ExpectRestoredMatchesPlayOn(match, {100}, 199);

    const fs::path file = m_folder / "lights" / "match.txt";
    fs::create_directories(file.parent_path());
    std::ofstream(file) << match;
    const ProgramRun whole = RunMatchRunner({"--time=60000", "--save-at=100", file.string()}, true);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const ProgramRun restored = RunMatchRunner(
        {"--time=60000", "--load=" + (m_folder / "lights" / "match-100.sav").string(), file.string()}, true);
    ASSERT_EQ(restored.status, 0) << restored.err;
    const std::map<int, int> expected = TracedHeadLights(whole.err), got = TracedHeadLights(restored.err);
    ASSERT_GT(expected.count(120), 0u) << whole.err;
    EXPECT_GT(expected.at(100), 0) << "flares in the air at the saved slice";
    for (const auto& [nSlice, nLights] : expected) {
        if (nSlice <= 100) continue;
        EXPECT_EQ(got.count(nSlice) ? got.at(nSlice) : -1, nLights) << "slice " << nSlice;
    }
}
