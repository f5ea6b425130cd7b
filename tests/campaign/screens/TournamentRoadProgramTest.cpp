// The tournament's road in the program for a player with a career: "Tournament", "New",
// "Skirmish", the settings' and the player set-up's OK, the options of a league of pairs with
// playoffs, one ally, the Round screen's OK; the match speaks its briefing, the player
// surrenders and the game leaves with status 69. Started again in the tournament's mode,
// "Continue" shows the second round, and the ladder, the team information, the draw (on the
// second round, then the first) and the world ladder are shown and left; none of them changes
// the tournament. A cup the player is out of is played to its end by "Continue", which then says
// that the tournament is over.
#include "CampaignRoad.h"
#include "HeardSound.h"
#include "ProgramRunner.h"
#include "ReferencePicture.h"

#include "campaign/Career.h"
#include "campaign/Tournament.h"
#include "match/GameSetup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The part of a screenshot of the run within the rectangle.
kvtest::Picture Cut(const ProgramRun& run, const std::string& name, int left, int top, int right, int bottom)
{
    const kvtest::Picture whole = run.Screenshot(name);
    kvtest::Picture part;
    if (whole.width < right || whole.height < bottom) return part;
    part.width = right - left;
    part.height = bottom - top;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) part.pixels.push_back(whole.pixels[size_t(y) * size_t(whole.width) + size_t(x)]);
    return part;
}

// The music off and the sound effects at their lowest, so that the briefing is heard alone.
void LeaveTheVoiceAlone(const fs::path& root)
{
    const fs::path ini = root / "data" / "KOLVANE.INI";
    std::string text = [&] {
        std::ifstream in(ini);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"SFXVol=100", "SFXVol=0"}, {"MusicMute=0", "MusicMute=1"}}) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    fs::remove(ini);
    std::ofstream(ini) << text;
}

// What the first match of the league of pairs (TournamentRoadScript) left: the tournament after
// its first round with the player's loss (into *pState), the set-up of the match in the start
// file, and the briefing in the sound written to soundFile.
void ExpectTheFirstLeagueMatchPlayed(const fs::path& root, const fs::path& configHome, const fs::path& soundFile,
                                     TournamentState* pState)
{
    TournamentState& state = *pState;
    ASSERT_TRUE(ReadWholeRecord(root / "data" / "tourns.dat", &state));
    EXPECT_EQ(state.nTeamSize, 1);
    EXPECT_EQ(state.bPlayoffs, 1);
    EXPECT_EQ(state.bKnockout, 0);
    EXPECT_EQ(state.nGameDay, 1) << "the first round is over";
    EXPECT_EQ(state.aTeams[state.nPlayerTeam].nLosses, 1);
    // The match was the set-up's: the player and his ally against two computer players, the
    // first briefing of a career on the home team's landscape.
    const std::string bytes = [&] {
        std::ifstream in(configHome / "kolvane" / "startgame", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    CGameSetup setup;
    std::string why;
    ASSERT_TRUE(setup.Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &why)) << why;
    EXPECT_EQ(setup.m_nHumans, 1);
    EXPECT_EQ(setup.m_nComputers, 3);
    EXPECT_EQ(setup.m_aPlayers[0].m_nReserved, 31) << "the briefing of a first tournament";
    const std::string landscape = setup.m_Settings.m_szLandscapeName;
    EXPECT_TRUE(fs::exists(root / (landscape + ".LND"))) << landscape;
    // Its ground came from the country's own library (the match keeps its battle plans in a
    // folder named after the library it loads).
    std::string library = landscape;
    library.erase(std::remove(library.begin(), library.end(), ' '), library.end());
    EXPECT_TRUE(fs::is_directory(root / "data" / library)) << library;
    // The briefing is heard as it was recorded, at the full voice level, 19 s or more after the
    // Round screen's OK started the match (the effects at their lowest leave it alone).
    CDataLibrary tourn;
    ASSERT_TRUE(tourn.Open((root / "tourn.qbl").c_str()));
    const std::vector<int16_t> cue = heard::HeardCue(tourn, "31.wav");
    ASSERT_GT(cue.size(), 100u);
    const std::vector<int16_t> left = heard::LeftChannel([&] {
        std::ifstream in(soundFile, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    const auto at = std::search(left.begin(), left.end(), cue.begin(), cue.end());
    ASSERT_NE(at, left.end()) << "the briefing is not heard";
    const size_t nAt = size_t(at - left.begin());
    EXPECT_GE(nAt, size_t((kTournamentMatchOkMs + 19000) / 1000.0 * 22050));
}

// What the tournament's screens (TournamentScreensScript) showed: the Round screen's title names
// the second round (and the player's division), the draw opens on it and "up" shows the first;
// the ladder's first team, the team information's record and game of the player (the loss) and
// the world ladder's first country show the first round's results; the tournament file is as
// the match left it. The pictures are the references named "<prefix>_round_title",
// "<prefix>_draw_round2", "<prefix>_draw_round1", "<prefix>_ladder", "<prefix>_teaminfo" and
// "<prefix>_world".
void ExpectTheSecondRoundShown(const ProgramRun& run, const fs::path& root, const TournamentState& state,
                               const std::string& prefix)
{
    const fs::path ref = fs::path(KV_GUI_TEST_DIR) / "ref";
    kvtest::ExpectReferencePicture(ref, prefix + "_round_title", Cut(run, "round.png", 10, 90, 500, 110));
    kvtest::ExpectReferencePicture(ref, prefix + "_draw_round2", Cut(run, "draw.png", 400, 30, 580, 75));
    kvtest::ExpectReferencePicture(ref, prefix + "_draw_round1", Cut(run, "draw1.png", 400, 30, 580, 75));
    kvtest::ExpectReferencePicture(ref, prefix + "_ladder", Cut(run, "ladder.png", 0, 112, 640, 156));
    kvtest::ExpectReferencePicture(ref, prefix + "_teaminfo", Cut(run, "teaminfo.png", 60, 90, 480, 275));
    kvtest::ExpectReferencePicture(ref, prefix + "_world", Cut(run, "world.png", 30, 112, 620, 140));
    TournamentState after;
    ASSERT_TRUE(ReadWholeRecord(root / "data" / "tourns.dat", &after));
    EXPECT_EQ(std::memcmp(&after, &state, sizeof state), 0) << "the screens only look at the tournament";
}

void WriteCareer(const fs::path& root, int nDivision)
{
    CareerRecord career;
    career.nDivision = nDivision;
    std::ofstream(root / "data" / "Player.dat", std::ios::binary).write(reinterpret_cast<const char*>(&career), sizeof career);
}

TEST(TournamentRoadProgram, ALostFirstMatchOfALeagueOfPairsAndTheSecondRound)
{
    const fs::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    // A career in division 4: the game type menu offers the tournament.
    ASSERT_NO_FATAL_FAILURE(LeaveTheVoiceAlone(root));
    WriteCareer(root, 4);
    ProgramRunOptions options = GameMenuRunOptions(root, 400);
    options.virtualStepMs = 300;
    options.soundOut = "sound.wav";
    options.script = TournamentRoadScript();
    const ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 69) << run.err;
    EXPECT_EQ(FrontEndCommands(run.err), (std::vector<int>{19019, 19025, 19020, 19021, 19022, 19023, 19055, 19052, 19069}))
        << run.err;
    TournamentState state = {};
    ASSERT_NO_FATAL_FAILURE(ExpectTheFirstLeagueMatchPlayed(root, run.configHome, run.folder / "sound.wav", &state));

    // Started again in the tournament's mode: its screens, and the window closed.
    ProgramRunOptions again = GameMenuRunOptions(root, 300);
    again.args = {"/TOURN"};
    again.virtualStepMs = 300;
    again.script = TournamentScreensScript() + ScriptLine(62000, "close");
    const ProgramRun second = RunProgram(again);
    ASSERT_FALSE(second.timedOut) << second.err;
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(FrontEndCommands(second.err),
              (std::vector<int>{19025, 19029, 19025, 19026, 19025, 19027, 19025, 19028, 19025, 19019, 19024, 19019}))
        << second.err;
    ExpectTheSecondRoundShown(second, root, state, "road");
    std::error_code ec;
    fs::remove_all(root, ec);
}

// The parts of a trace of several starts of a script, by the note each start begins with:
// [0] what came before the first start, [n] the n-th start's.
std::vector<std::string> TraceByStart(const std::string& trace)
{
    std::vector<std::string> parts(1);
    size_t from = 0;
    for (;;) {
        const size_t at = trace.find("input script ", from);
        const size_t mark = at == std::string::npos ? std::string::npos : trace.find(": start ", at);
        const size_t eol = at == std::string::npos ? std::string::npos : trace.find('\n', at);
        if (at == std::string::npos) {
            parts.back() += trace.substr(from);
            return parts;
        }
        parts.back() += trace.substr(from, at - from);
        if (mark != std::string::npos && mark < eol) parts.emplace_back();
        parts.back() += trace.substr(at, eol == std::string::npos ? std::string::npos : eol + 1 - at);
        if (eol == std::string::npos) return parts;
        from = eol + 1;
    }
}

// The single player's road as the launcher takes him along it, one script for every start.
// Ostrel starts the game with "/MENU": its main menu offers no single play, so the player plays
// the replay of its "Replay" place and leaves it with the EXIT tab's "Quit"; a match left in
// single play asks to be started again in the single-player mode (67). There, without a
// career, the boot camp's first battle is lost by surrender: qualified into division 5 (67), and
// the game-for menu offers "Tournament" now. The tournament's first match is lost (69), and
// started in the tournament's mode the player looks at the second round, the ladder, the team
// information, the draw and the world ladder, goes back to the main menu and leaves (0). Ostrel
// hands over to the start-up menu, which the player leaves with Escape.
TEST(SinglePlayerRoadProgram, TheLauncherTakesThePlayerThroughTheBootCampAndATournament)
{
    const fs::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    ASSERT_NO_FATAL_FAILURE(LeaveTheVoiceAlone(root));
    ASSERT_FALSE(fs::exists(root / "data" / "Player.dat")) << "a player without a career";
    // A click that ends the intro movie, the main menu's "Replay" (place 5), the replays' OK, in
    // the replay the EXIT tab and "Quit";
    // the roads; from the game-for menu "Back" (place 6) and the main menu's "Exit" (place 6);
    // in the start-up menu Escape. Each start's part ends by closing the window, so that a run
    // gone astray still ends.
    const std::string script = ScriptLine(3000, "click 10 10") + ScriptLine(8000, "screenshot menu.png") +
                               ScriptLine(9000, "click 320 342") + ScriptLine(15000, "click 593 466") +
                               ScriptLine(20000, "click 18 462") + ScriptLine(21000, "click 320 226") +
                               ScriptLine(60000, "close") + "start\n" +
                               BootCampRoadScript() + "start\n" + TournamentRoadScript() + "start\n" +
                               TournamentScreensScript() + ScriptLine(62000, "click 320 410") +
                               ScriptLine(67000, "click 320 410") + ScriptLine(75000, "close") + "start\n" +
                               ScriptLine(3000, "screenshot pravik.png") + ScriptLine(4000, "key VK_ESCAPE") +
                               ScriptLine(8000, "close");
    std::ofstream(root / "road.txt") << script;
    ProgramRunOptions options;
    options.program = (root / "ostrel").string();
    options.headless = false;
    options.virtualStepMs = 0;
    options.timeoutSeconds = 600;
    options.env = {{"KOLVANE_ROOT", root.string()},
                   {"KOLVANE_BACKEND", "headless"},
                   {"KOLVANE_VIRTUAL_CLOCK", "300"},
                   {"KOLVANE_INPUT_SCRIPT", (root / "road.txt").string()},
                   {"KOLVANE_SOUND_OUT", (root / "sound.wav").string()},
                   {"KOLVANE_TRACE", "1"}};
    const ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    // The programs run in the game folder: the pictures are written there.
    ProgramRun pictures = run;
    pictures.folder = root;
    // The start-up menu goes on after Ostrel has ended, writing to the same standard error.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60 * SlowBuildFactor());
    std::string err;
    while ((err = run.ReadFile("stderr.txt")).find("written (506x375)") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    err = run.ReadFile("stderr.txt");
    const std::vector<std::string> starts = TraceByStart(err);
    ASSERT_EQ(starts.size(), 6u) << err;

    // The first start opens the main menu; the replay left, single play is asked for.
    EXPECT_NE(starts[1].find("start 1 of 5"), std::string::npos) << starts[1];
    EXPECT_EQ(FrontEndCommands(starts[1]), (std::vector<int>{19001, 19009, 19059, 19050, 19067})) << starts[1];
    // The boot camp: the battle on division 5's landscape (the Next battle screen shows the
    // description of "Iraq"), lost, and the qualification over.
    EXPECT_EQ(FrontEndCommands(starts[2]), (std::vector<int>{19019, 19030, 19020, 19022, 19023, 19055, 19052, 19067}))
        << starts[2];
    kvtest::ExpectReferencePicture(fs::path(KV_GUI_TEST_DIR) / "ref", "launcher_road_iraq",
                                   Cut(pictures, "nextbattle.png", 327, 359, 612, 429));
    // The battle's ground came from the country's own library: the match keeps its battle plans
    // in a folder named after the library it loads.
    EXPECT_TRUE(fs::is_directory(root / "data" / "Iraq"));
    QualifyRecord qualify;
    ASSERT_TRUE(ReadWholeRecord(root / "data" / "Player.qlf", &qualify)) << err;
    EXPECT_EQ(qualify.nQualified, 1);
    CareerRecord career;
    ASSERT_TRUE(ReadWholeRecord(root / "data" / "Player.dat", &career)) << err;
    EXPECT_EQ(career.nDivision, 5) << "the first tournament match leaves the division the boot camp gave";
    // The tournament from the game-for menu's "Tournament", which the career opened: its first
    // match, with the briefing heard in this start's sound.
    EXPECT_EQ(FrontEndCommands(starts[3]), (std::vector<int>{19019, 19025, 19020, 19021, 19022, 19023, 19055, 19052, 19069}))
        << starts[3];
    TournamentState state = {};
    ASSERT_NO_FATAL_FAILURE(ExpectTheFirstLeagueMatchPlayed(root, run.configHome, root / "sound.3.wav", &state));
    // Started in the tournament's mode: the screens, then back to the main menu and out.
    EXPECT_EQ(FrontEndCommands(starts[4]), (std::vector<int>{19025, 19029, 19025, 19026, 19025, 19027, 19025, 19028, 19025,
                                                             19019, 19024, 19019, 19001, 19000}))
        << starts[4];
    // The Round screen's title and the draw name the division the boot camp gave.
    ExpectTheSecondRoundShown(pictures, root, state, "launcher_road");
    // The start-up menu last.
    EXPECT_NE(starts[5].find("written (506x375)"), std::string::npos) << starts[5];
    std::error_code ec;
    fs::remove_all(root, ec);
}

TEST(TournamentRoadProgram, ContinueAfterTheCupIsLostPlaysItToItsEndAndSaysItIsOver)
{
    // A cup of eight teams of four after its first round, the player's team knocked out: the
    // tournament menu's "Continue" (place 2) simulates the two rounds left and shows that the
    // tournament is over; its OK leads back to the tournament menu.
    const fs::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    TournamentState cup = {};
    cup.nTeamSize = 2;
    cup.nMeetings = 1;
    cup.nMeeting = 1;
    cup.nGameDay = 1;
    cup.nTeams = 8;
    cup.nMembers = 4;
    for (int32_t& n : cup.anRoundOrder) n = -1;
    for (int m = 0; m < 4; ++m) {
        cup.anDraw[0][m][0] = 2 * m + 1;
        cup.anDraw[0][m][1] = 2 * m + 2;
        cup.anPlayed[0][m] = 1;
        // The second team of each match won it.
        cup.anDraw[1][m / 2][m % 2] = 2 * m + 2;
    }
    cup.bPlayerOut = 1;
    for (auto& stage : cup.anPlayoff)
        for (auto& match : stage)
            for (int32_t& n : match) n = -1;
    for (int32_t& n : cup.anFinalPlaces) n = -1;
    for (int t = 0; t < 8; ++t) {
        TournamentTeamRecord& team = cup.aTeams[t];
        for (int k = 0; k < 4; ++k) {
            team.anCountry[k] = 4 * t + k + 1;
            std::snprintf(team.aszName[k], sizeof team.aszName[k], "%s", t == 0 && k == 0 ? "Player" : "Computer");
            team.anWeaponSet[k] = 1;
        }
        team.nGames = 1;
        team.nWins = t % 2;
        team.nLosses = 1 - t % 2;
        team.nPoints = t % 2 ? 240 : 160;
        for (int g = 0; g < kTournamentGames; ++g) team.anOpponent[g] = -1;
    }
    for (int t = 8; t < kTournamentMaxTeams; ++t)
        for (int32_t& n : cup.aTeams[t].anCountry) n = -1;
    cup.bKnockout = 1;
    cup.bKnockedOut = 1;
    cup.nKnockoutRounds = 3;
    std::string why;
    ASSERT_TRUE(CheckTournamentState(cup, &why)) << why;
    {
        CareerRecord career;
        career.nDivision = 3;
        std::ofstream(root / "data" / "Player.dat", std::ios::binary).write(reinterpret_cast<const char*>(&career), sizeof career);
        std::ofstream(root / "data" / "tourns.dat", std::ios::binary).write(reinterpret_cast<const char*>(&cup), sizeof cup);
    }
    ProgramRunOptions options = GameMenuRunOptions(root, 300);
    options.args = {"/TOURN"};
    options.virtualStepMs = 300;
    options.script = ScriptLine(5000, "click 320 138") + ScriptLine(10000, "screenshot over.png") +
                     ScriptLine(10500, "click 593 467") + ScriptLine(15000, "close");
    const ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FrontEndCommands(run.err), (std::vector<int>{19025, 19025})) << run.err;
    TournamentState after;
    ASSERT_TRUE(ReadWholeRecord(root / "data" / "tourns.dat", &after));
    EXPECT_EQ(after.nPhase, 2) << "the cup has been played to its end";
    EXPECT_EQ(after.anPlayed[1][0] + after.anPlayed[1][1] + after.anPlayed[2][0], 3);
    kvtest::ExpectReferencePicture(fs::path(KV_GUI_TEST_DIR) / "ref", "tournament_over_notice", run.Screenshot("over.png"));
    std::error_code ec;
    fs::remove_all(root, ec);
}

} // namespace
