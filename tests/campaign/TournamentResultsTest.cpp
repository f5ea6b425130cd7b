// The competition logic: the player's result and its career step, knock-out winners moving on,
// the playoff bracket, game days, meetings and the phase, and the program's pair sort.
#include "CampaignFolder.h"

#include "campaign/PairSort.h"
#include "campaign/Tournament.h"

#include <functional>

namespace {

class TournamentResultsTest : public CampaignFolderTest {
protected:
    // A 32-team block, one a team; the player's team 0 placed at `position` by points (the
    // other teams in index order), no wins anywhere.
    void MakeBlock(CTournament* pTournament, int nPosition)
    {
        pTournament->Reset();
        TournamentState& s = *pTournament->GetState();
        s.nTeamSize = 0;
        s.nTeams = 32;
        s.nMembers = 1;
        s.nMeetings = 1;
        for (int t = 0; t < 32; ++t) {
            s.aTeams[t].anCountry[0] = t + 1;
            s.aTeams[t].nPoints = 2 * (100 - t);
        }
        s.aTeams[0].nPoints = 2 * (100 - nPosition) + 1;
        for (int d = 0; d < 31; ++d) s.anRoundOrder[d] = d;
    }
};

TEST_F(TournamentResultsTest, EvaluatePlayerResult)
{
    struct Case {
        const char* what;
        int nPosition;
        std::function<void(TournamentState&)> arrange;
        bool bWon;
        int nWinner, nLoser;
        int nCutScene, nCode;
        int nDivision, nEndRank;  // "Player.dat" afterwards: division 3 and end rank 32 unchanged
    };
    auto knockout = [](int nDay) {
        return [nDay](TournamentState& s) {
            s.bKnockout = 1;
            s.nKnockoutRounds = 5;
            s.nGameDay = nDay;
        };
    };
    // Playoff stage st, the player's team in match m (1-based).
    auto playoff = [](int st, int m) {
        return [st, m](TournamentState& s) {
            s.bPlayoffs = 1;
            s.nPhase = 1;
            s.nPlayoffStage = st;
            s.anPlayoff[st][m - 1][0] = 0;
            s.anPlayoff[st][m - 1][1] = 9;
        };
    };
    auto leagueLast = [](bool bPlayoffs, int nLosses) {
        return [bPlayoffs, nLosses](TournamentState& s) {
            s.nGameDay = 30;
            s.bPlayoffs = bPlayoffs;
            s.aTeams[0].nLosses = nLosses;
            s.aTeams[0].nGames = 30;
        };
    };
    const Case cases[] = {
        {"knock-out, won, last game", 4, knockout(4), true, 100, 50, 13, 2, 2, 1},
        {"knock-out, won, not last", 4, knockout(0), true, 100, 80, 5, 1, 3, 32},
        {"knock-out, lost in round 1 of 5 (20)", 12, knockout(1), false, 100, 90, 10, 3, 3, 12},
        {"knock-out, lost in round 2 of 5 (40) at 31", 31, knockout(2), false, 100, 50, 11, 4, 4, 31},
        {"knock-out, lost in round 4 of 5 (80) at 2", 2, knockout(4), false, 100, 90, 12, 3, 2, 2},
        {"playoffs, won the final", 1, playoff(4, 1), true, 100, 10, 14, 2, 2, 1},
        {"playoffs, won before the final", 3, playoff(0, 2), true, 100, 90, 5, 1, 3, 32},
        {"playoffs, eliminating loss at 3", 3, playoff(0, 3), false, 100, 90, 6, 3, 2, 3},
        {"playoffs, eliminating loss at 5", 5, playoff(2, 2), false, 100, 90, 6, 3, 3, 5},
        {"playoffs, loss with another chance", 1, playoff(0, 1), false, 100, 90, -1, 3, 3, 32},
        {"league, last game, playoffs, placed 7th", 7, leagueLast(true, 3), true, 100, 90, 7, 1, 3, 32},
        {"league, last game, playoffs, 2nd without losses", 2, leagueLast(true, 0), true, 100, 90, 8, -1, 3, 32},
        {"league, last game, playoffs, 2nd with losses", 2, leagueLast(true, 1), true, 100, 90, 9, 1, 3, 32},
        {"league, last game, no playoffs, champion", 1, leagueLast(false, 1), true, 100, 90, 17, 1, 1, 1},
        {"league, last game, no playoffs, 2nd", 2, leagueLast(false, 1), false, 100, 90, 18, 3, 2, 2},
        {"league, last game, no playoffs, 15th", 15, leagueLast(false, 1), false, 100, 90, 18, 3, 3, 15},
        {"league, last game, no playoffs, 30th", 30, leagueLast(false, 1), false, 100, 90, 18, 3, 4, 30},
        {"league, not the last game, won by 24", 9, [](TournamentState&) {}, true, 10000, 9976, 1, -1, 3, 32},
        {"league, not the last game, won by 25", 9, [](TournamentState&) {}, true, 10000, 9975, 2, -1, 3, 32},
        {"league, not the last game, lost by 25", 9, [](TournamentState&) {}, false, 10000, 9975, 4, -1, 3, 32},
    };
    for (const Case& c : cases) {
        WriteWords("Player.dat", {3, 3, 32, 32, 1});
        ResetDivisionCache();
        CTournament tournament;
        MakeBlock(&tournament, c.nPosition);
        c.arrange(*tournament.GetState());
        ASSERT_EQ(c.nPosition, tournament.GetPlayerPosition()) << c.what;
        int anOut[2] = {0, 0};
        tournament.EvaluatePlayerResult(anOut, c.bWon, c.nWinner, c.nLoser);
        EXPECT_EQ(c.nCutScene, anOut[0]) << c.what;
        EXPECT_EQ(c.nCode, anOut[1]) << c.what;
        const std::vector<int32_t> career = ReadWords("Player.dat");
        EXPECT_EQ(c.nDivision, career[0]) << c.what;
        EXPECT_EQ(c.nEndRank, career[2]) << c.what;
    }
}

TEST_F(TournamentResultsTest, KnockoutWinnerMovesOn)
{
    CTournament tournament;
    MakeBlock(&tournament, 1);
    TournamentState& s = *tournament.GetState();
    s.bKnockout = 1;
    s.nKnockoutRounds = 5;
    s.anDraw[0][5][0] = 11;
    s.anDraw[0][5][1] = 12;
    tournament.RecordWin(10);
    EXPECT_EQ(11, s.anDraw[1][2][1]) << "match 5 of round 0 feeds round 1, match 2, slot 1";
    tournament.RecordLoss(11);
    EXPECT_EQ(0, s.bKnockedOut);
    s.anDraw[0][0][0] = 1;
    s.anDraw[0][0][1] = 2;
    tournament.RecordLoss(0);
    EXPECT_EQ(1, s.bKnockedOut) << "the player's team lost";
    // A team in no match of the round changes no slot.
    const TournamentState before = s;
    tournament.RecordWin(20);
    EXPECT_EQ(0, std::memcmp(before.anDraw, s.anDraw, sizeof s.anDraw));
    // Level wins in the knock-out standings are ordered by points.
    s.aTeams[0].nWins = 0;
    s.aTeams[3].nWins = 2;
    s.aTeams[4].nWins = 2;
    s.aTeams[4].nPoints = 500;
    SortPair aPairs[32];
    BuildTournamentStandings(s, aPairs);
    EXPECT_EQ(4, aPairs[0].nKey);
    EXPECT_EQ(3, aPairs[1].nKey);
    EXPECT_EQ(2, aPairs[0].nValue) << "written back as wins";
}

TEST_F(TournamentResultsTest, PlayoffBracket)
{
    CTournament tournament;
    MakeBlock(&tournament, 6);
    TournamentState& s = *tournament.GetState();
    s.bPlayoffs = 1;
    s.nPhase = 1;
    s.bPlayerOut = 0;
    // Stage 0 as team indexes: 1 v 2, 3 v 4, 5 v the player's team 0.
    const int anStage0[3][2] = {{1, 2}, {3, 4}, {5, 0}};
    for (int m = 0; m < 3; ++m) {
        s.anPlayoff[0][m][0] = anStage0[m][0];
        s.anPlayoff[0][m][1] = anStage0[m][1];
    }
    struct Step {
        int nStage, nWinner, nLoser;
        int nPlayerOut;  // the flag afterwards
    } steps[] = {
        {0, 1, 2, 0}, {0, 3, 4, 0},
        {0, 5, 0, 1},  // the player's team loses 5th v 6th: out in 6th place
        {1, 2, 3, 1},
        {1, 4, 5, 0},  // a computer team knocked out after the player: the flag is 0 again
        {2, 1, 2, 0}, {2, 3, 4, 0}, {3, 2, 3, 0}, {4, 1, 2, 0},
    };
    for (const Step& step : steps) {
        s.nPlayoffStage = step.nStage;
        tournament.RecordWin(step.nWinner);
        tournament.RecordLoss(step.nLoser);
        EXPECT_EQ(step.nPlayerOut, s.bPlayerOut) << "stage " << step.nStage << ", loser " << step.nLoser;
        if (step.nStage == 0 && step.nWinner == 1) {
            EXPECT_EQ(1, s.anPlayoff[2][0][0]) << "stage 0 match 1's winner waits in stage 2";
            EXPECT_EQ(2, s.anPlayoff[1][0][0]) << "its loser plays stage 1";
        }
    }
    EXPECT_EQ(3, s.anPlayoff[1][0][1]);
    EXPECT_EQ(4, s.anPlayoff[1][1][0]);
    EXPECT_EQ(5, s.anPlayoff[1][1][1]);
    const int anPlaces[6] = {1, 2, 3, 4, 5, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(anPlaces[i], s.anFinalPlaces[i]) << "place " << i + 1;
}

TEST_F(TournamentResultsTest, LeagueEndsIntoPlayoffs)
{
    for (bool bPlayoffs : {false, true}) {
        CTournament tournament;
        MakeBlock(&tournament, 4);
        TournamentState& s = *tournament.GetState();
        s.bPlayoffs = bPlayoffs;
        s.nGameDay = 30;
        for (int m = 0; m < 16; ++m) {
            s.anDraw[30][m][0] = 2 * m + 1;
            s.anDraw[30][m][1] = 2 * m + 2;
        }
        for (int m = 1; m < 16; ++m) tournament.MoveOnAfterMatch(m);
        EXPECT_EQ(30, s.nGameDay) << "one match of the day is left";
        tournament.MoveOnAfterMatch(-1);
        EXPECT_EQ(31, s.nGameDay);
        EXPECT_EQ(2, s.nMeeting);
        EXPECT_EQ(bPlayoffs ? 1 : 2, s.nPhase);
        if (!bPlayoffs) continue;
        // By points: teams 1, 2, 3, then the player's team 0 (4th), 4, 5.
        const int anPairs[3][2] = {{1, 2}, {3, 0}, {4, 5}};
        for (int m = 0; m < 3; ++m) {
            EXPECT_EQ(anPairs[m][0], s.anPlayoff[0][m][0]);
            EXPECT_EQ(anPairs[m][1], s.anPlayoff[0][m][1]);
        }
        EXPECT_EQ(0, s.bPlayerOut);
    }
}

TEST_F(TournamentResultsTest, SecondMeetingFollowsTheFirst)
{
    CTournament tournament;
    tournament.Reset();
    TournamentState& s = *tournament.GetState();
    s.nTeamSize = 1;
    s.nTeams = 16;
    s.nMembers = 2;
    s.nMeetings = 2;
    s.nGameDay = 14;
    for (int d = 0; d < 30; ++d) s.anRoundOrder[d] = d % 15;
    for (int m = 0; m < 8; ++m) tournament.MoveOnAfterMatch(m);
    EXPECT_EQ(15, s.nGameDay);
    EXPECT_EQ(2, s.nMeeting);
    EXPECT_EQ(0, s.nPhase) << "the second meeting is played";
    EXPECT_FALSE(tournament.IsLastGame());
    s.nGameDay = 29;
    EXPECT_TRUE(tournament.IsLastGame());
}

// The sort of twelve pairs with equal values, traced step by step. Median of three: first 5,
// middle (index 6) 5, last 7: m >= f and l >= m picks the middle pair, which goes to the front.
// The partition around 5 gives k = 7; the loop goes on over the right part (len 5, 3, 2) with
// partitions of their own; the insertion pass then orders what is left. Level values come out
// in the order this leaves them (7: 11 before 5; 3: 8 before 2), not in the input order.
TEST(PairSort, TwelvePairsWithEqualValues)
{
    SortPair p[12] = {{0, 5}, {1, 9}, {2, 3}, {3, 9}, {4, 1}, {5, 7}, {6, 5}, {7, 8}, {8, 3}, {9, 5}, {10, 2}, {11, 7}};
    auto expect = [](const SortPair* pGot, const SortPair (&want)[12], const char* pszStep) {
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(want[i].nKey, pGot[i].nKey) << pszStep << ", place " << i;
            EXPECT_EQ(want[i].nValue, pGot[i].nValue) << pszStep << ", place " << i;
        }
    };
    SortPair q[12];
    std::copy(p, p + 12, q);
    MedianOfThreeToFront(q, 12);
    expect(q, {{6, 5}, {1, 9}, {2, 3}, {3, 9}, {4, 1}, {5, 7}, {0, 5}, {7, 8}, {8, 3}, {9, 5}, {10, 2}, {11, 7}}, "median");
    EXPECT_EQ(7, PartitionPairs(q, 12));
    expect(q, {{11, 7}, {1, 9}, {9, 5}, {3, 9}, {7, 8}, {5, 7}, {0, 5}, {4, 1}, {8, 3}, {2, 3}, {10, 2}, {6, 5}}, "partition");
    std::copy(p, p + 12, q);
    QuickSortPairs(q, 12);
    expect(q, {{11, 7}, {1, 9}, {9, 5}, {3, 9}, {7, 8}, {5, 7}, {0, 5}, {6, 5}, {8, 3}, {2, 3}, {10, 2}, {4, 1}}, "quicksort");
    SortPairsDescending(p, 12);
    expect(p, {{1, 9}, {3, 9}, {7, 8}, {11, 7}, {5, 7}, {9, 5}, {0, 5}, {6, 5}, {8, 3}, {2, 3}, {10, 2}, {4, 1}}, "sorted");
}

TEST(PairSort, TenOrFewerKeepTheInputOrderOfEqualValues)
{
    SortPair p[10] = {{0, 4}, {1, 6}, {2, 4}, {3, 6}, {4, 1}, {5, 4}, {6, 9}, {7, 1}, {8, 6}, {9, 4}};
    SortPairsDescending(p, 10);
    const int anKeys[10] = {6, 1, 3, 8, 0, 2, 5, 9, 4, 7};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(anKeys[i], p[i].nKey) << "place " << i;
    SortPairsDescending(p, 0);
    SortPair one = {3, 3};
    SortPairsDescending(&one, 1);
    EXPECT_EQ(3, one.nKey);
}

} // namespace
