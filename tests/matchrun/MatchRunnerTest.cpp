// Whole matches played by the runner program: a line per slice to the end of the match,
// the same slices when a match runs twice, forged commands refused without changing the
// world, and the statuses of bad input. The runs' comparison names the first difference.
#include "ScenarioRun.h"
#include "MatchRun.h"
#include "ProgramRunner.h"
#include "EightArmies.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The starter level with two scripted humans and two idle ones, to the end of "Time.Total".
std::string TwoHumans(int nPlayStyle, const std::string& script = std::string())
{
    return "[Match]\nLevel=pocket\n"
           "[Profile]\nPlayStyle=" + std::to_string(nPlayStyle) + "\nStyle=0\nTime.Total=1\n"
           "[Seat0]\nKind=scripted\nCountry=3\n"
           "[Seat1]\nKind=scripted\nCountry=5\n"
           "[Seat2]\nKind=idle\n"
           "[Seat3]\nKind=idle\n"
           "[Script]\n" + script;
}

struct SliceLine {
    int nSlice = 0;
    unsigned nTime = 0;
    std::string strChecksum;
    int nObjects = 0;
};

std::vector<SliceLine> SliceLines(const std::string& out)
{
    // "slice N time T checksum XXXXXXXX objects N", nothing before or after.
    std::vector<SliceLine> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        SliceLine l;
        char szChecksum[9] = {};
        int nEnd = 0;
        if (std::sscanf(line.c_str(), "slice %d time %u checksum %8[0-9a-f] objects %d%n", &l.nSlice, &l.nTime,
                        szChecksum, &l.nObjects, &nEnd) == 4 &&
            size_t(nEnd) == line.size() && std::strlen(szChecksum) == 8) {
            l.strChecksum = szChecksum;
            lines.push_back(l);
        }
    }
    return lines;
}

class MatchRunner : public ::testing::Test {
protected:
    ProgramRun Run(const std::string& text, std::vector<std::string> args = {}, bool bTrace = false)
    {
        const fs::path file = m_folder / ("match" + std::to_string(m_nFiles++) + ".txt");
        std::ofstream(file) << text;
        args.push_back(file.string());
        return RunMatchRunner(std::move(args), bTrace);
    }

    // A file of the test's folder with the text; its path.
    std::string WriteFile(const std::string& name, const std::string& text)
    {
        std::ofstream(m_folder / name, std::ios::binary) << text;
        return (m_folder / name).string();
    }

    ScratchFolder m_folder{"matchrun-test"};
    int m_nFiles = 0;
};

} // namespace

TEST_F(MatchRunner, BothPlayStylesRunToTheirTotalTime)
{
    for (int nPlayStyle : {0, 1}) {
        const ProgramRun run = Run(TwoHumans(nPlayStyle));
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<SliceLine> lines = SliceLines(run.out);
        // One minute of 300 ms slices, each slice once and in order.
        ASSERT_EQ(lines.size(), 200u) << run.out;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].nSlice, int(i));
            EXPECT_EQ(lines[i].nTime, 300u * unsigned(i + 1));
        }
    }
}

TEST_F(MatchRunner, SeedAndDivisionWithAndWithoutNetwork)
{
    // One human: a game without network, whose seed comes from the clock; two: the host's id,
    // and the division of network play is always 1.
    const std::string oneHuman = "[Match]\nLevel=pocket\n[Profile]\nTime.Total=1\n[Seat0]\nKind=scripted\n"
                                 "[Seat1]\nKind=computer\nModels=3\nCountry=9\n";
    struct Case {
        std::string text;
        std::vector<std::string> args;
        std::vector<std::string> traces;
    } const kCases[] = {
        {oneHuman, {"--seed=7", "--division=3"}, {"Rand is seeded with 7\n", "DIVISION: 3,"}},
        {oneHuman, {"--seed=123456"}, {"Rand is seeded with 123456\n", "DIVISION: 5,"}},
        {TwoHumans(1), {"--seed=7", "--division=3"}, {"Rand is seeded with 7\n", "DIVISION: 1,"}},
        {TwoHumans(1), {"--seed=123456"}, {"Rand is seeded with 123456\n"}},
    };
    for (const Case& c : kCases) {
        std::vector<std::string> args = c.args;
        args.push_back("--time=600");
        const ProgramRun run = Run(c.text, args, true);
        EXPECT_EQ(run.status, 0) << run.err;
        for (const std::string& trace : c.traces) EXPECT_EQ(Count(run.err, trace), 1u) << trace << run.err;
    }
}

TEST_F(MatchRunner, ScreenshotsEveryNSlices)
{
    const ProgramRun run = Run(TwoHumans(0), {"--time=3000", "--screenshots=4"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> names;
    for (const fs::path& p : run.FilesWithExtension(".png")) names.push_back(p.filename().string());
    std::sort(names.begin(), names.end());
    // Every fourth slice, and the last one, slice 9.
    EXPECT_EQ(names, (std::vector<std::string>{"slice00000.png", "slice00004.png", "slice00008.png", "slice00009.png"}));
    const kvtest::Picture picture = run.Screenshot("slice00008.png");
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
}

TEST_F(MatchRunner, TheCameraOfTheScreenshotsLeavesTheWorldAsItWas)
{
    // A spectator's camera moves over the action for every screenshot; a human seat's over his
    // start. The objects go the same way with pictures and without.
    const std::string spectator = "[Match]\nLevel=pocket\n[Profile]\nPlayStyle=1\nTime.Total=1\n"
                                  "[Seat0]\nKind=spectator\n[Seat1]\nKind=computer\n[Seat2]\nKind=computer\n";
    for (const std::string& text : {spectator, TwoHumans(0, "5 0 move 100 100 1\n")}) {
        const ProgramRun plain = Run(text, {"--checksums", "--time=30000"});
        const ProgramRun pictured = Run(text, {"--checksums", "--time=30000", "--screenshots=7"});
        ASSERT_EQ(plain.status, 0) << plain.err;
        ASSERT_EQ(pictured.status, 0) << pictured.err;
        EXPECT_EQ(pictured.FilesWithExtension(".png").size(), 16u);
        EXPECT_TRUE(plain.out == pictured.out);
    }
}

TEST_F(MatchRunner, TwiceAgreesOnEverySlice)
{
    // A network game of two humans, and a game without network against a computer player.
    const std::string oneHuman = "[Match]\nLevel=pocket\n[Profile]\nPlayStyle=1\nTime.Total=1\n"
                                 "[Seat0]\nKind=scripted\n[Seat1]\nKind=computer\n"
                                 "[Script]\n5 0 move 100 100 1\n";
    for (const std::string& text : {TwoHumans(1, "5 0 move 100 100 1\n8 1 move -50 20 1025\n"), oneHuman}) {
        const ProgramRun run = Run(text, {"--twice", "--checksums"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string out = run.out;
        const size_t nSecond = out.find("second run\n");
        ASSERT_NE(nSecond, std::string::npos) << out;
        EXPECT_EQ(SliceLines(out.substr(0, nSecond)).size(), 200u);
        EXPECT_TRUE(out.substr(0, nSecond) == out.substr(nSecond + 11));
        EXPECT_EQ(run.err.find("differ"), std::string::npos) << run.err;
    }
}

TEST_F(MatchRunner, ForgedCommandsAreRefusedAndChangeNothing)
{
    // Another seat's units, a count past the end of its ids, ids past the object table,
    // player 9 and another player in a body: each is refused or skipped in its slice, and
    // traced.
    struct Forged {
        const char* pszLine;
        const char* pszTrace;
    } const kForged[] = {
        {"3 0 move 10 10 1025", "3 - Command 15: object 1025 is not the sender's, skipped"},
        {"4 0 raw 15 00 00 20 41 00 00 00 00 00 00 20 41 00 00 00 00 05 00 01 00",
         "4 - Command 15 of size 32 dropped: count does not match its size"},
        {"5 0 move 10 10 8200", "5 - Command 15 of size 32 dropped: object id out of range"},
        {"6 0 stance 1 1 9000 1", "6 - Command 35 of size 26 dropped: object id out of range"},
        {"7 1 raw 122 01 04 09 00", "7 - Command 122 of size 16 dropped: player out of range"},
        {"8 1 raw 122 01 04 00 00", "8 - Command 122 of size 16 dropped: player is not the sender"},
    };
    std::string script;
    for (const Forged& f : kForged) script += std::string(f.pszLine) + "\n";
    // The birth of an object of player 0, sent by seat 1.
    script += "9 1 raw 1";
    for (int i = 0; i < 40; ++i) script += " 00";
    script += "\n";
    const ProgramRun plain = Run(TwoHumans(0), {"--checksums", "--time=6000"}, true);
    const ProgramRun run = Run(TwoHumans(0, script), {"--checksums", "--time=6000"}, true);
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(SliceLines(run.out).size(), 20u);
    EXPECT_TRUE(plain.out == run.out);
    for (const Forged& f : kForged) EXPECT_EQ(Count(run.err, f.pszTrace), 1u) << f.pszTrace << "\n" << run.err;
    EXPECT_EQ(Count(run.err, "9 - Command 1 of size 52 dropped: births happen inside the slice"), 1u) << run.err;
    EXPECT_EQ(Count(plain.err, "dropped"), 0u) << plain.err;
    EXPECT_EQ(Count(plain.err, "skipped"), 0u) << plain.err;
}

TEST_F(MatchRunner, HumansOfOneTeamWinTogether)
{
    // Skirmish on pocket without the break of the last alliance: seat 0's three heavy tanks
    // stand by seat 2's scout car, its only unit, and destroy it. Seats 0 and 1 in one team are
    // then the one side left and win at once; each a side of his own, they play on to the
    // time's end.
    auto text = [](const std::string& team) {
        return "[Match]\nLevel=pocket\n[Profile]\nPlayStyle=0\nStyle=0\nTime.Total=1\nOptions=151807\n"
               "[Seat0]\n" + team + "Units=7 250 -250  7 270 -290  7 230 -300\n[Seat1]\n" + team + "[Seat2]\n";
    };
    struct Case {
        std::string team;
        bool bWonTogether;
    } const kCases[] = {{"Team=1\n", true}, {"", false}};
    for (const Case& c : kCases) {
        const ProgramRun run = Run(text(c.team), {"--time=90000", "--report"});
        EXPECT_EQ(run.status, 66) << run.err;
        int nDecided = -1;
        const size_t n = run.out.find("decided at slice ");
        if (n != std::string::npos) nDecided = std::atoi(run.out.c_str() + n + 17);
        const std::string end = run.out.substr(std::min(run.out.size(), run.out.find("\nend at ")));
        if (c.bWonTogether) {
            EXPECT_GT(nDecided, 0) << run.out.substr(run.out.size() - 2000);
            EXPECT_LT(nDecided, 199);
            for (const char* psz : {"player 0 (human): won", "player 1 (human): won", "player 2 (human): lost"})
                EXPECT_NE(end.find(psz), std::string::npos) << psz << "\n" << end;
        } else {
            // The time decides, after the slice that passes its minute.
            EXPECT_EQ(nDecided, 200) << run.out.substr(run.out.size() - 2000);
            EXPECT_NE(end.find("player 2 (human): lost"), std::string::npos) << end;
            EXPECT_EQ(end.find(": won"), std::string::npos) << end;
        }
    }
}

// A stock for a placed unit that is no building, or that its building does not keep, is said
// on the error output, and the unit placed without it (a steel works' truck keeps only its
// steel, a factory's its steel, ammunition and fuel); a stock the building keeps is taken
// without a word.
TEST_F(MatchRunner, AStockThatAPlacedUnitCannotTakeIsSaid)
{
    const ProgramRun run = Run("[Match]\nLevel=pocket\n[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=1\n"
                               "[Seat0]\nKind=scripted\nUnits=31 100 100  8 150 100  5 200 100\n"
                               "Stock=31 steel 0  8 iron_ore 5  5 steel 7\n[Seat1]\n",
                               {"--time=600"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("player 0: Stock: kind 31 at (100, 100) is given no stock: it is not a building that keeps "
                           "resources"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("player 0: Stock: kind 8 at (150, 100) is given no stock: its building keeps no iron ore"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("kind 5 at"), std::string::npos) << run.err;
    EXPECT_EQ(SliceLines(run.out).size(), 2u) << run.out;
}

TEST_F(MatchRunner, BadInputLeavesWithTwoAndSaysWhy)
{
    struct Case {
        std::string text;
        std::vector<std::string> args;
        const char* pszError;
    } const kCases[] = {
        {"[Match]\nLevel=../etc\n[Seat0]\n", {}, "Level is a plain name"},
        {TwoHumans(0, "1 2 cancel 1\n"), {}, "seat 2 is not a scripted seat"},
        {TwoHumans(0), {"--time=0"}, "--time=0: a whole number"},
        {TwoHumans(0), {"--seed=x"}, "--seed=x: a whole number"},
        {TwoHumans(0), {"--what"}, "unknown switch \"--what\""},
        // The seed of a network game is its host's id: the eight seat ids from it avoid 9999 and
        // stay within 32 bits, and the message says so.
        {TwoHumans(0), {"--seed=9995"}, "seat ids from it (seed to seed + 7) may neither take in 9999"},
        {TwoHumans(0), {"--seed=2147483641"}, "take a seed below 9992 or from 10000 to 2147483640"},
        // Without network the seed sets the clock the match starts at, and the message says so.
        {"[Match]\nLevel=pocket\n[Profile]\nTime.Total=1\n[Seat0]\nCountry=3\n", {"--seed=2147483647"},
         "the seed of a match without network sets the clock it starts at: (seed - 1) x "},
        {TwoHumans(0), {"--game=/no/such/folder"}, "the game folder /no/such/folder is no folder"},
        {TwoHumans(0), {"--division=6"}, "--division=6: a whole number from 1 to 5"},
        {TwoHumans(0), {"--screenshots=5", "--screenshot-folder=/no/such/folder"},
         "the screenshots cannot be written: the folder /no/such/folder is not there"},
        {"[Match]\nLevel=pocket\n[Profile]\nTime.Total=-1\n[Seat0]\n", {}, "the match has no end"},
        {TwoHumans(0), {"--record=a.dat", "--play=b.dat"}, "--play and --record"},
        {TwoHumans(0), {"--against=/no/such.log"}, "cannot read the log /no/such.log"},
        {TwoHumans(0), {"--against=" + WriteFile("bad.log", "slice 0\n")}, "bad.log is malformed: line 1:"},
        {TwoHumans(0), {"--play=" + WriteFile("bad.dat", std::string(2000, 'x'))}, "bad.dat is damaged: "},
        {TwoHumans(0), {"--play=/no/such.dat"}, "the replay /no/such.dat cannot be opened"},
        {TwoHumans(0), {"--record=/no/such/folder/a.dat"}, "the replay /no/such/folder/a.dat cannot be created"},
    };
    for (const Case& c : kCases) {
        const ProgramRun run = Run(c.text, c.args);
        EXPECT_EQ(run.status, 2) << c.pszError;
        EXPECT_NE(run.err.find(c.pszError), std::string::npos) << run.err;
        EXPECT_TRUE(SliceLines(run.out).empty()) << run.out;
    }
    const ProgramRun missing = RunMatchRunner({(m_folder / "missing.txt").string()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot read the match file"), std::string::npos) << missing.err;
}

// The replay benchmark's match, shortened: the playback of its recording, with the match file
// the benchmark plays it back with, ends in the recorded last slice with the recorded checksum,
// and agrees with the recording's log in every slice on the way.
TEST_F(MatchRunner, TheReplayBenchmarksMatchPlaysBackToItsRecordedEnd)
{
    const std::string replay = (m_folder / "armies.dat").string();
    const ProgramRun recorded = Run(EightArmiesMatch(1, 2, true), {"--time=75000", "--record=" + replay});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const std::vector<SliceLine> made = SliceLines(recorded.out);
    ASSERT_GT(made.size(), 240u) << recorded.out; // the moves across the level have begun
    const ProgramRun played =
        Run(EightArmiesMatch(1, 2, false), {"--play=" + replay, "--against=" + (m_folder / "armies.log").string()});
    ASSERT_EQ(played.status, 0) << played.err;
    const std::vector<SliceLine> back = SliceLines(played.out);
    ASSERT_FALSE(back.empty()) << played.out;
    EXPECT_EQ(back.back().nSlice, made.back().nSlice);
    EXPECT_EQ(back.back().strChecksum, made.back().strChecksum);
}

TEST_F(MatchRunner, APlaybackThatPartsFromItsLogNamesTheSliceAndObject)
{
    // A match recorded with its log beside the replay; the log is then changed at one object of
    // slice 4, as a simulation that went another way would have written it.
    const std::string text = "[Match]\nLevel=pocket\n[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=1\n"
                             "[Seat0]\nKind=scripted\nCountry=3\n[Script]\n1 0 move 100 100 1\n";
    const std::string replay = (m_folder / "take.dat").string();
    const ProgramRun recorded = Run(text, {"--time=3000", "--record=" + replay});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    std::ifstream in(m_folder / "take.log");
    std::string log, line;
    int nSlice = -1;
    while (std::getline(in, line)) {
        if (line.rfind("slice ", 0) == 0) nSlice = std::stoi(line.substr(6));
        if (nSlice == 4 && line.rfind("  1 ", 0) == 0) line = "  1 0badc0de";
        log += line + "\n";
    }
    ASSERT_NE(log.find("  1 0badc0de"), std::string::npos) << log;
    const std::string changed = WriteFile("changed.log", log);

    const ProgramRun same = Run(text, {"--play=" + replay, "--against=" + (m_folder / "take.log").string()});
    EXPECT_EQ(same.status, 0) << same.err;
    const ProgramRun parted = Run(text, {"--play=" + replay, "--against=" + changed});
    EXPECT_EQ(parted.status, 3) << parted.err;
    EXPECT_NE(parted.err.find("the run differs from the log at slice 4 "), std::string::npos) << parted.err;
    EXPECT_NE(parted.err.find("object 1\n  run: object 1 player 0 type "), std::string::npos) << parted.err;
    EXPECT_NE(parted.err.find("\n  log: object 1 checksum 0badc0de"), std::string::npos) << parted.err;
    // The recorded side as the match file's own run has it in that slice.
    EXPECT_NE(parted.err.find("\n  the match file's run: object 1 player 0 type "), std::string::npos) << parted.err;
}

TEST_F(MatchRunner, DamagedComponentLibraryStopsTheStart)
{
    // A game folder like the build's, whose component library is cut short.
    const fs::path game = m_folder / "game";
    fs::create_directories(game / "data");
    for (const fs::directory_entry& e : fs::directory_iterator(GameFolder()))
        if (e.path().filename() != "data") fs::create_symlink(e.path(), game / e.path().filename());
    for (const fs::directory_entry& e : fs::directory_iterator(GameFolder() / "data"))
        if (e.path().filename() != "compnent.qbl") fs::create_symlink(e.path(), game / "data" / e.path().filename());
    {
        std::ifstream in(GameFolder() / "data" / "compnent.qbl", std::ios::binary);
        std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
        ASSERT_GT(bytes.size(), 4096u);
        std::ofstream(game / "data" / "compnent.qbl", std::ios::binary).write(bytes.data(), 4096);
    }
    const ProgramRun run = Run(TwoHumans(0), {"--game=" + game.string()});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("matchrun: the match did not start: "), std::string::npos) << run.err;
    EXPECT_TRUE(SliceLines(run.out).empty()) << run.out;
}

// A level that is missing, cut short or named by a path stops the start before any slice: the
// reason on standard error and the status of bad input, never an empty match.
TEST_F(MatchRunner, AnUnreadableLevelStopsTheStart)
{
    // A game folder like the build's with a copy of the small level cut short beside the others.
    const fs::path game = m_folder / "game";
    fs::create_directories(game);
    for (const fs::directory_entry& e : fs::directory_iterator(GameFolder()))
        fs::create_symlink(e.path(), game / e.path().filename());
    {
        std::ifstream in(GameFolder() / "pocket.LND", std::ios::binary);
        std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
        ASSERT_GT(bytes.size(), 1000u);
        std::ofstream(game / "cut.LND", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() / 2));
    }
    // The build's demo replay, its set-up's level name changed into a path.
    const fs::path replay = m_folder / "path.dat";
    {
        std::ifstream in(GameFolder() / "data" / "replays" / "autodem1.dat", std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        const size_t at = bytes.find(std::string("pocket\0", 7));
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, 7, std::string("../x\0\0\0", 7));
        std::ofstream(replay, std::ios::binary) << bytes;
    }
    auto level = [](const std::string& name) {
        return "[Match]\nLevel=" + name + "\n[Profile]\nTime.Total=1\n[Seat0]\nKind=scripted\n[Seat1]\nKind=computer\n";
    };
    struct Case {
        const char* pszName;
        ProgramRun run;
        const char* pszReason;
    };
    const Case cases[] = {
        {"missing", Run(level("nosuch")), "the level \"nosuch\" is missing"},
        {"cut short", Run(level("cut"), {"--game=" + game.string()}), "the level file cut.lnd is damaged"},
        {"a path in a replay", RunMatchRunner({"--play=" + replay.string()}),
         "the level name \"../x\" is not a plain file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(c.run.status, 2) << c.run.err;
        EXPECT_NE(c.run.err.find(std::string("matchrun: the match did not start: ") + c.pszReason), std::string::npos)
            << c.run.err;
        EXPECT_TRUE(SliceLines(c.run.out).empty()) << c.run.out;
    }
}

TEST(RunComparison, NamesTheFirstDifferingSliceAndObject)
{
    auto object = [](uint16_t n, uint32_t dwChecksum) {
        ObjectState o;
        o.nObject = n;
        o.dwChecksum = dwChecksum;
        return o;
    };
    auto run = [](std::vector<std::vector<ObjectState>> slices) {
        RunResult r;
        for (size_t i = 0; i < slices.size(); ++i) {
            SliceRecord rec;
            rec.nSlice = int32_t(i);
            rec.dwGameTime = 300u * uint32_t(i + 1);
            for (const ObjectState& o : slices[i]) rec.dwChecksum = rec.dwChecksum * 31u + o.dwChecksum + o.nObject;
            rec.objects = slices[i];
            r.slices.push_back(rec);
        }
        return r;
    };
    const RunResult base = run({{object(1, 10), object(2, 20)}, {object(1, 11), object(2, 21)}});
    struct Case {
        RunResult other;
        const char* pszMessage;
    } const kCases[] = {
        {run({{object(1, 10), object(2, 20)}, {object(1, 11), object(2, 22)}}),
         "at slice 1 (game time 600 and 600, 2 and 2 objects): object 2\n  first run:  object 2 player 0 type "
         "0x00000000 state 0x00000000 hit points 0 contained by 0 position (0, 0, 0) heading 0 seen by 0x0 last seen 0 "
         "last update 0 next step 0 checksum 00000015\n"
         "  second run: object 2"},
        {run({{object(1, 10)}, {object(1, 11), object(2, 21)}}), "at slice 0 (game time 300 and 300, 2 and 1 objects): "
                                                                 "object 2\n  first run:  object 2"},
        {run({{object(1, 10), object(2, 20), object(3, 30)}, {}}), "object 3\n  first run:  (none)\n  second run: object 3"},
        {run({{object(1, 10), object(2, 20)}}), "the runs differ in length: 2 and 1 slices"},
    };
    for (const Case& c : kCases) {
        const std::string message = CompareRuns(base, c.other);
        EXPECT_NE(message.find(c.pszMessage), std::string::npos) << message;
    }
    EXPECT_EQ(CompareRuns(base, base), "");
}
