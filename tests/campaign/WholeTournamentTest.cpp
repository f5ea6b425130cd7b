// Whole tournaments of every format, from a set-up and the starter data's component library:
// the player's matches recorded as the end of a match records them, with scripted winners, the
// others simulated as the Round screen and the tournament menu's "Continue" simulate them,
// until the tournament is over.
#include "CampaignFolder.h"
#include "ProgramRunner.h"

#include "campaign/CampaignSeams.h"
#include "campaign/MatchResults.h"
#include "campaign/SimulatedMatches.h"
#include "campaign/Tournament.h"
#include "campaign/WorldLadder.h"
#include "match/GameRand.h"
#include "match/Player.h"

#include <set>

namespace {

class WholeTournamentTest : public CampaignFolderTest {
protected:
    void SetUp() override
    {
        CampaignFolderTest::SetUp();
        std::filesystem::copy_file(GameFolder() / "data" / "compnent.qbl", Data("compnent.qbl"));
    }
    void TearDown() override
    {
        for (CPlayer& player : g_aPlayers) player.m_nCountry = 0;
        CampaignFolderTest::TearDown();
    }

    // Plays the player's match of the current round or stage: the members of both teams as
    // players 0.., the winner by the script, as the end of the match records it.
    void PlayPlayersMatch(bool bPlayerWins, int nGame)
    {
        CTournament tournament;
        ASSERT_TRUE(tournament.Load());
        const TournamentState& s = *tournament.GetState();
        const bool bPlayoffs = s.nPhase == 1;
        const int nRound = bPlayoffs ? s.nPlayoffStage : tournament.GetDrawRound(s.nGameDay);
        const int m = tournament.FindPlayerMatch(nRound);
        ASSERT_GE(m, bPlayoffs ? 1 : 0);
        const int32_t* pnMatch = bPlayoffs ? s.anPlayoff[nRound][m - 1] : s.anDraw[nRound][m];
        const int nOpponent = bPlayoffs ? (pnMatch[0] == s.nPlayerTeam ? pnMatch[1] : pnMatch[0])
                                        : (pnMatch[0] == s.nPlayerTeam + 1 ? pnMatch[1] : pnMatch[0]) - 1;
        ASSERT_TRUE(nOpponent >= 0 && nOpponent < s.nTeams);
        const int k = s.nMembers;
        int32_t anW[8], anL[8], anWS[8] = {}, anLS[8] = {};
        std::fill(anW, anW + 8, -1);
        std::fill(anL, anL + 8, -1);
        for (int i = 0; i < k; ++i) {
            g_aPlayers[i].m_nCountry = s.aTeams[s.nPlayerTeam].anCountry[i];
            g_aPlayers[k + i].m_nCountry = s.aTeams[nOpponent].anCountry[i];
            anW[i] = bPlayerWins ? i : k + i;
            anL[i] = bPlayerWins ? k + i : i;
            anWS[i] = 500 + 10 * nGame + i;
            anLS[i] = 300 + i;
        }
        int nCutScene = -1, nCode = -1;
        TournamentCutScene(bPlayerWins, anWS[0] + 3, anLS[0] + 3, &nCutScene, &nCode);
        UpdateTournamentResults(2 * k, anW, anL, anWS, anLS);
        ResetDivisionCache();
    }

    // Runs the tournament to its end; false when it does not end.
    void PlayToTheEnd(const std::vector<bool>& script)
    {
        for (int nStep = 0, nGame = 0; nStep < 400; ++nStep) {
            SimulatePendingMatches();
            CTournament tournament;
            ASSERT_TRUE(tournament.Load()) << tournament.GetLoadError();
            const TournamentState& s = *tournament.GetState();
            if (s.nPhase == 2) return;
            const int nRound = s.nPhase == 1 ? s.nPlayoffStage : tournament.GetDrawRound(s.nGameDay);
            const int m = tournament.FindPlayerMatch(nRound);
            TeamRankEntry ranking[32];
            BuildTeamRanking(tournament, ranking);
            // The Round screen's OK: the round's other matches first.
            SimulateRound(tournament, ranking);
            const bool bPlayed = s.nPhase == 1 ? (m >= 1 && s.anPlayoffPlayed[nRound][m - 1]) : (m >= 0 && s.anPlayed[s.nGameDay][m]);
            if (m >= (s.nPhase == 1 ? 1 : 0) && !bPlayed) {
                PlayPlayersMatch(script[size_t(nGame) % script.size()], nGame);
                ++nGame;
            }
        }
        FAIL() << "the tournament does not end";
    }
};

TEST_F(WholeTournamentTest, EveryFormatPlaysToTheEnd)
{
    struct Case {
        const char* what;
        uint32_t dwFlags;
        std::vector<int> allies;
        std::vector<bool> script;  // the player's results in turn
    } cases[] = {
        {"1v1 league", TFLAG_ONE_A_TEAM | TFLAG_ONE_MEETING, {}, {true, false, true}},
        {"1v1 league with playoffs", TFLAG_ONE_A_TEAM | TFLAG_ONE_MEETING | TFLAG_PLAYOFFS, {}, {true}},
        {"2v2 league", TFLAG_TWO_A_TEAM | TFLAG_ONE_MEETING, {9}, {false, true}},
        {"2v2 league with playoffs", TFLAG_TWO_A_TEAM | TFLAG_ONE_MEETING | TFLAG_PLAYOFFS, {9}, {true, true, false}},
        {"2v2 league, two meetings", TFLAG_TWO_A_TEAM | TFLAG_TWO_MEETINGS | TFLAG_PLAYOFFS, {9}, {true}},
        {"4v4 league", TFLAG_FOUR_A_TEAM | TFLAG_ONE_MEETING, {9, 10, 11}, {false}},
        {"4v4 league with playoffs", TFLAG_FOUR_A_TEAM | TFLAG_THREE_MEETINGS | TFLAG_PLAYOFFS, {9, 10, 11}, {true, false}},
        {"knock-out of 32, won", TFLAG_ONE_A_TEAM | TFLAG_KNOCKOUT, {}, {true}},
        {"knock-out of 16, lost in round 2", TFLAG_TWO_A_TEAM | TFLAG_KNOCKOUT, {9}, {true, false}},
        {"knock-out of 8, lost at once", TFLAG_FOUR_A_TEAM | TFLAG_KNOCKOUT, {9, 10, 11}, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(Data("tourns.dat"));
        std::filesystem::remove(Data("world.dat"));
        std::filesystem::remove(Data("Player.dat"));
        SeedGameRand(4242);
        MakeTournamentSetup(&g_GameSetup, c.dwFlags, 20, c.allies);
        CTournamentSetup made(&g_GameSetup);
        std::string why;
        ASSERT_TRUE(made.StartNew(&why)) << why;
        PlayToTheEnd(c.script);
        if (HasFailure()) return;
        CTournament tournament;
        ASSERT_TRUE(tournament.Load());
        const TournamentState& s = *tournament.GetState();
        EXPECT_EQ(2, s.nPhase);
        EXPECT_EQ(93104u, ReadBytes("tourns.dat").size());
        int nGames = 0, nWins = 0, nLosses = 0, nPoints = 0;
        for (int t = 0; t < s.nTeams; ++t) {
            nGames += s.aTeams[t].nGames;
            nWins += s.aTeams[t].nWins;
            nLosses += s.aTeams[t].nLosses;
            nPoints += s.aTeams[t].nPoints;
        }
        EXPECT_EQ(nWins, nLosses);
        EXPECT_EQ(2 * nWins, nGames);
        // A game gives each side its members' scores, and its list entry holds the same sums:
        // a team's points are its own scores over its games, and all the points together are
        // every game's two scores (each game is in both teams' lists, its scores mirrored).
        int nOpponentScores = 0;
        for (int t = 0; t < s.nTeams; ++t) {
            int nTeamScores = 0;
            for (int g = 0; g < s.aTeams[t].nGames && g < kTournamentGames; ++g) {
                nTeamScores += s.aTeams[t].anScore[g][0];
                nOpponentScores += s.aTeams[t].anScore[g][1];
            }
            EXPECT_EQ(nTeamScores, s.aTeams[t].nPoints) << "team " << t;
        }
        EXPECT_EQ(nOpponentScores, nPoints);
        EXPECT_GT(nPoints, 0);
        if (s.bKnockout) {
            EXPECT_EQ(s.nTeams - 1, nWins) << "every match but the final eliminates one team";
            continue;
        }
        const int nLeagueGames = s.nMeetings * (s.nTeams - 1);
        std::set<int> places(s.anFinalPlaces, s.anFinalPlaces + 6);
        for (int t = 0; t < s.nTeams; ++t) {
            const bool bInPlayoffs = places.count(t) != 0;
            if (s.bPlayoffs && bInPlayoffs) {
                EXPECT_GE(s.aTeams[t].nGames, nLeagueGames + 1) << "team " << t;
                EXPECT_LE(s.aTeams[t].nGames, nLeagueGames + 5) << "team " << t;
            } else {
                EXPECT_EQ(nLeagueGames, s.aTeams[t].nGames) << "team " << t;
            }
            // The game list holds every game, each against a real opponent.
            for (int g = 0; g < s.aTeams[t].nGames; ++g) {
                EXPECT_NE(-1, s.aTeams[t].anOpponent[g]) << "team " << t << " game " << g;
                EXPECT_NE(0, s.aTeams[t].anResult[g]) << "team " << t << " game " << g;
            }
        }
        if (s.bPlayoffs) {
            EXPECT_EQ(6u, places.size());
            EXPECT_EQ(0u, places.count(-1));
        }
        // The world ladder saw every game of every member country.
        CWorldLadder ladder;
        ASSERT_TRUE(ladder.Load());
        int nLadderGames = 0;
        for (int country = 1; country <= 32; ++country) nLadderGames += ladder.GetRecord(country).nGames;
        EXPECT_EQ(nGames * s.nMembers, nLadderGames);
        // Without playoffs the last game decides the career: an end rank is written.
        if (!s.bPlayoffs) {
            EXPECT_TRUE(std::filesystem::exists(Data("Player.dat")));
        }
    }
}

} // namespace
