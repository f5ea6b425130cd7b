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
#include <cstring>
#include <fstream>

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

TEST(TournamentRoadProgram, ALostFirstMatchOfALeagueOfPairsAndTheSecondRound)
{
    const fs::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    // A career in division 4: the game type menu offers the tournament. The music off and the
    // sound effects at their lowest, so that the briefing is heard alone.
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
        CareerRecord career;
        career.nDivision = 4;
        std::ofstream(root / "data" / "Player.dat", std::ios::binary).write(reinterpret_cast<const char*>(&career), sizeof career);
    }
    ProgramRunOptions options = GameMenuRunOptions(root, 400);
    options.virtualStepMs = 300;
    options.soundOut = "sound.wav";
    // The game type menu's "Tournament" (place 4), the tournament menu's "New" (place 1), the play
    // style's "Skirmish" (place 2), the settings' and the player set-up's OK; the options: two a
    // team, the league (the cup unticked) with playoffs, OK; the allies: the next country, "Add",
    // OK; the Round screen's OK; in the match the EXIT tab and "Surrender".
    options.script = ScriptLine(5000, "click 320 274") + ScriptLine(10000, "click 320 70") + ScriptLine(15000, "click 320 138") +
                     ScriptLine(20000, "screenshot settings.png") + ScriptLine(20500, "click 593 467") +
                     ScriptLine(25000, "screenshot players.png") + ScriptLine(25500, "click 593 467") +
                     ScriptLine(30000, "screenshot options.png") + ScriptLine(30500, "click 222 160") +
                     ScriptLine(31500, "click 222 368") + ScriptLine(32500, "click 222 388") +
                     ScriptLine(33500, "screenshot options2.png") + ScriptLine(34000, "click 593 467") +
                     ScriptLine(38000, "key VK_RIGHT") + ScriptLine(39000, "click 344 290") +
                     ScriptLine(40000, "screenshot allies.png") + ScriptLine(40500, "click 593 467") +
                     ScriptLine(45000, "screenshot round.png") + ScriptLine(45500, "click 593 467") +
                     ScriptLine(100000, "click 18 462") + ScriptLine(101000, "click 320 258");
    options.script += MatchEndScript(120000);
    options.script += ScriptLine(210000, "close");
    const ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 69) << run.err;
    const std::vector<int> commands = FrontEndCommands(run.err);
    EXPECT_EQ(commands, (std::vector<int>{19019, 19025, 19020, 19021, 19022, 19023, 19055, 19052, 19069})) << run.err;
    TournamentState state;
    ASSERT_TRUE(ReadWholeRecord(root / "data" / "tourns.dat", &state)) << run.err;
    EXPECT_EQ(state.nTeamSize, 1);
    EXPECT_EQ(state.bPlayoffs, 1);
    EXPECT_EQ(state.bKnockout, 0);
    EXPECT_EQ(state.nGameDay, 1) << "the first round is over";
    EXPECT_EQ(state.aTeams[state.nPlayerTeam].nLosses, 1);
    // The match was the set-up's: the player and his ally against two computer players, the
    // first briefing of a career on the home team's landscape.
    const std::string bytes = [&] {
        std::ifstream in(run.configHome / "kolvane" / "startgame", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    CGameSetup setup;
    std::string why;
    ASSERT_TRUE(setup.Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &why)) << why;
    EXPECT_EQ(setup.m_nHumans, 1);
    EXPECT_EQ(setup.m_nComputers, 3);
    EXPECT_EQ(setup.m_aPlayers[0].m_nReserved, 31) << "the briefing of a first tournament";
    EXPECT_TRUE(fs::exists(root / (std::string(setup.m_Settings.m_szLandscapeName) + ".LND"))) << setup.m_Settings.m_szLandscapeName;
    // The briefing is heard as it was recorded, at the full voice level, 19 s or more after the
    // Round screen's OK started the match (the effects at their lowest leave it alone).
    {
        CDataLibrary tourn;
        ASSERT_TRUE(tourn.Open((root / "tourn.qbl").c_str()));
        const std::vector<int16_t> cue = heard::HeardCue(tourn, "31.wav");
        ASSERT_GT(cue.size(), 100u);
        const std::vector<int16_t> left = heard::LeftChannel(run.ReadFile("sound.wav"));
        const auto at = std::search(left.begin(), left.end(), cue.begin(), cue.end());
        ASSERT_NE(at, left.end()) << "the briefing is not heard";
        const size_t nAt = size_t(at - left.begin());
        EXPECT_GE(nAt, size_t((45500 + 19000) / 1000.0 * 22050));
    }

    // Started again in the tournament's mode: "Continue" (place 2) and the Round screen's Back;
    // "Ladder", "Team Info" and "Draw" (places 3 to 5) with their OK ("up" on the draw first);
    // "Back" (place 6), and the game type menu's "World Ladder" (place 5) with its OK.
    ProgramRunOptions again = GameMenuRunOptions(root, 300);
    again.args = {"/TOURN"};
    again.virtualStepMs = 300;
    again.script = ScriptLine(5000, "click 320 138") + ScriptLine(10000, "screenshot round.png") +
                   ScriptLine(10500, "click 487 446") + ScriptLine(15000, "click 320 206") +
                   ScriptLine(20000, "screenshot ladder.png") + ScriptLine(20500, "click 593 467") +
                   ScriptLine(25000, "click 320 274") + ScriptLine(30000, "screenshot teaminfo.png") +
                   ScriptLine(30500, "click 593 467") + ScriptLine(35000, "click 320 342") +
                   ScriptLine(40000, "screenshot draw.png") + ScriptLine(40500, "click 45 455") +
                   ScriptLine(42000, "screenshot draw1.png") + ScriptLine(42500, "click 593 467") +
                   ScriptLine(47000, "click 320 410") + ScriptLine(52000, "click 320 342") +
                   ScriptLine(57000, "screenshot world.png") + ScriptLine(57500, "click 593 467") +
                   ScriptLine(62000, "close");
    const ProgramRun second = RunProgram(again);
    ASSERT_FALSE(second.timedOut) << second.err;
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(FrontEndCommands(second.err),
              (std::vector<int>{19025, 19029, 19025, 19026, 19025, 19027, 19025, 19028, 19025, 19019, 19024, 19019}))
        << second.err;
    // The Round screen's title names the second round, the draw opens on it and "up" shows the first.
    const fs::path ref = fs::path(KV_GUI_TEST_DIR) / "ref";
    kvtest::ExpectReferencePicture(ref, "road_round_title", Cut(second, "round.png", 10, 90, 500, 110));
    kvtest::ExpectReferencePicture(ref, "road_draw_round2", Cut(second, "draw.png", 400, 30, 580, 75));
    kvtest::ExpectReferencePicture(ref, "road_draw_round1", Cut(second, "draw1.png", 400, 30, 580, 75));
    TournamentState after;
    ASSERT_TRUE(ReadWholeRecord(root / "data" / "tourns.dat", &after));
    EXPECT_EQ(std::memcmp(&after, &state, sizeof state), 0) << "the screens only look at the tournament";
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
