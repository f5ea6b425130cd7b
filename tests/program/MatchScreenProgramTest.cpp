// The match screen in the game program, headless: a saved game written by the match runner
// restored through "Load Game"; the first unit selected, stop, a new group 1 pressed three
// times; then a surrender in one run, which the results follow, and a quit through the exit
// dialog in another. The replays menu plays the corpus's replay fast, pauses
// it for a typed note and plays it to its end: the replay file keeps the note.
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A Full Strategy match of the human's two armed vehicles against the computer player; the
// human's units are on their way when the game is saved.
const char* const kScreenMatch = "[Match]\nLevel=pocket\n"
                                 "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\nInitial.Credits=100000\n"
                                 "[Seat0]\nKind=scripted\nCountry=3\nUnits=5 -200 -150  5 -160 -150\n"
                                 "[Seat1]\nKind=computer\nCountry=5\n"
                                 "[Script]\n2 0 move 300 300 1 2 3 4 5 6 7 8\n";
constexpr int kScreenSaveSlice = 10;

// Where the windows' buttons are on the 640 x 480 screen: the command panel above the button
// bar (stop in its order cell (3, 1), new group and group 1 in the group cells (0, 0) and
// (1, 0)), the EXIT tab at the bar's left, the exit dialog's buttons in the middle.
const char* const kStop = "152 428";
const char* const kNewGroup = "12 396";
const char* const kGroup1 = "28 396";
const char* const kExitTab = "18 462";
const char* const kQuit = "320 226";
const char* const kSurrender = "320 258";

// The commands the interface sent, as the trace tells them: type, number of ids and the first.
struct Sent {
    int nType, nIds, nFirst;
};
std::vector<Sent> SentCommands(const std::string& trace)
{
    std::vector<Sent> out;
    const std::string key = "The interface sends command ";
    for (size_t at = trace.find(key); at != std::string::npos; at = trace.find(key, at + 1)) {
        Sent s{};
        if (std::sscanf(trace.c_str() + at + key.size(), "%d for %d ids, the first %d", &s.nType, &s.nIds, &s.nFirst) == 3)
            out.push_back(s);
    }
    return out;
}

class MatchScreenProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = PrivateGameFolder();
        ASSERT_FALSE(m_root.empty());
    }
    void TearDown() override
    {
        std::error_code ec;
        if (!HasFailure()) fs::remove_all(m_root, ec);
    }
    // The runner writes the saved game into the game's data folder.
    void WriteSavedGame()
    {
        const ProgramRun saving = WriteRunnerSavedGame(m_root, "screen", kScreenMatch, kScreenSaveSlice);
        ASSERT_EQ(saving.status, 0) << saving.err;
    }
    ProgramRun Play(const std::string& script)
    {
        ProgramRunOptions options;
        options.args = {"/SINGLE"};
        options.env["KOLVANE_ROOT"] = m_root.string();
        options.env["KOLVANE_TRACE"] = "1";
        options.timeoutSeconds = 300;
        options.script = script;
        return RunProgram(options);
    }
    // "Load Game", the saved game, "Load"; then the first unit's stop (it still moves),
    // a new group 1 of it, and the group pressed three times: the camera centres on it, the
    // selection empties, the group is selected again. The command panel is pictured after
    // the group's making and after each press.
    static std::string LoadAndOrder()
    {
        return "5000 click 320 70\n"
               "8500 click 320 158\n"
               "9000 click 270 330\n"
               "20000 click " + std::string(kStop) + "\n"
               "21000 click " + kNewGroup + "\n"
               "22000 click " + kGroup1 + "\n"
               "23500 screenshot made.png\n"
               "24000 click " + kGroup1 + "\n"
               "25500 screenshot centred.png\n"
               "26000 click " + kGroup1 + "\n"
               "27500 screenshot emptied.png\n"
               "28000 click " + kGroup1 + "\n"
               "29500 screenshot again.png\n";
    }
    // The order cells of the command panel in a screenshot.
    static std::vector<uint32_t> OrderCells(const ProgramRun& run, const char* pszShot)
    {
        const kvtest::Picture shot = run.Screenshot(pszShot);
        std::vector<uint32_t> cells;
        if (shot.pixels.size() != 640u * 480u) return cells;
        for (int y = 392; y < 440; ++y)
            for (int x = 68; x < 164; ++x) cells.push_back(shot.pixels[size_t(y) * 640 + size_t(x)]);
        return cells;
    }
    static void ExpectTheGroupCycle(const ProgramRun& run)
    {
        std::vector<Sent> stops;
        for (const Sent& s : SentCommands(run.err))
            if (s.nType == 26) stops.push_back(s);
        ASSERT_EQ(stops.size(), 1u) << run.err;
        EXPECT_EQ(stops[0].nIds, 1) << "the first unit is selected at the start";
        EXPECT_LT(stops[0].nFirst, 1024) << "one of the local player's";
        const auto made = OrderCells(run, "made.png"), centred = OrderCells(run, "centred.png"),
                   emptied = OrderCells(run, "emptied.png"), again = OrderCells(run, "again.png");
        ASSERT_FALSE(made.empty()) << run.err;
        EXPECT_EQ(centred, made) << "the second press keeps the group selected";
        EXPECT_NE(emptied, made) << "the third empties the selection: no order buttons";
        EXPECT_EQ(again, made) << "and the group is selected again";
    }
    fs::path m_root;
};

TEST_F(MatchScreenProgram, ARestoredMatchIsOrderedGroupedAndSurrendered)
{
    WriteSavedGame();
    // The surrender decides the match, which ends 15 seconds later; the results come and each
    // is left with its OK.
    std::string script = LoadAndOrder() + "31000 click " + kExitTab + "\n" + "32000 click " + kSurrender + "\n";
    for (int i = 0; i < 6; ++i) script += std::to_string(56000 + 5000 * i) + " click 593 466\n";
    script += "95000 close\n";
    const ProgramRun run = Play(script);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_NE(run.err.find("BeginSavedGame(screen-" + std::to_string(kScreenSaveSlice) + ", 1)"), std::string::npos) << run.err;
    ExpectTheGroupCycle(run);
    bool bResigned = false;
    for (const Sent& s : SentCommands(run.err)) bResigned |= s.nType == 104;
    EXPECT_FALSE(bResigned) << "the resignation is no order of a unit list";
    EXPECT_NE(run.err.find("OnGameEnded()"), std::string::npos) << run.err;
    const std::vector<int> fe = FrontEndCommands(run.err);
    EXPECT_NE(std::find(fe.begin(), fe.end(), 19052), fe.end()) << "the results: " << run.err;
    EXPECT_EQ(run.status, 67) << "back to the single-player mode: " << run.err;
}

TEST_F(MatchScreenProgram, TheExitDialogsQuitLeavesTheMatch)
{
    WriteSavedGame();
    const ProgramRun run =
        Play(LoadAndOrder() + "31000 click " + kExitTab + "\n" + "32000 click " + kQuit + "\n" + "60000 close\n");
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_NE(run.err.find("OnUserExit()"), std::string::npos) << run.err;
    ExpectTheGroupCycle(run);
    EXPECT_EQ(FrontEndCommands(run.err), (std::vector<int>{19019, 19058, 19050, 19067})) << run.err;
    EXPECT_EQ(run.status, 67) << run.err;
    EXPECT_FALSE(fs::exists(m_root / "data" / "replays" / "replay.dat")) << "a quit keeps no recording";
}

TEST_F(MatchScreenProgram, TheReplayBarPlaysFastAndKeepsATypedNote)
{
    const char* pszGame = std::getenv("KOLVANE_GAME_DIR");
    ASSERT_NE(pszGame, nullptr);
    const fs::path demo = fs::path(pszGame) / "data" / "replays" / "autodem1.dat";
    ASSERT_TRUE(fs::exists(demo));
    fs::remove_all(m_root / "data" / "replays");
    fs::create_directories(m_root / "data" / "replays");
    fs::copy_file(demo, m_root / "data" / "replays" / "door.dat");
    ProgramRunOptions options;
    options.env["KOLVANE_ROOT"] = m_root.string();
    options.env["KOLVANE_TRACE"] = "1";
    options.timeoutSeconds = 300;
    // The main menu's "Replay", OK on the replays screen; once the match plays: fast, pause;
    // the note dialog after the next slice: the edit field, "note", OK; the replay runs on to
    // its end, OK on the end dialog, "Exit" on the main menu.
    options.script = "5000 click 320 342\n"
                     "12000 click 593 466\n"
                     "17000 click 126 462\n"
                     "17500 click 90 462\n"
                     "19000 screenshot note.png\n"
                     "19500 click 320 212\n"
                     "20000 key N\n20100 key O\n20200 key T\n20300 key E\n"
                     "21000 click 320 343\n"
                     "40000 click 320 271\n"
                     "48000 click 320 410\n"
                     "55000 close\n";
    const ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("The replay has ended at slice"), std::string::npos) << run.err;
    std::ifstream in(m_root / "data" / "replays" / "door.dat", std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(after.find("note"), std::string::npos) << "the note is kept in the replay";
}

} // namespace
