// The scores of a match from the players' statistics series, the winning side, a player's
// place and the statistics of one series.
#include "RulesTestWorld.h"

#include "match/Scores.h"

namespace {

// Tests that score statistics start the match first, then fill the players' series through
// Snapshot, then read the result through Scores. Winner, Position and SeriesStats pass their
// numbers in directly and need no snapshots.
class ScoreTest : public RulesWorld {
protected:
    // One snapshot of the player's statistics with the given period counters.
    static void Snapshot(int nPlayer, std::initializer_list<std::pair<int, int32_t>> counters)
    {
        // Only the counters named here are written; the others enter the snapshot with whatever
        // value they hold.
        for (const auto& [nCounter, nValue] : counters) g_aPlayers[nPlayer].m_anPeriod[nCounter] = nValue;
        g_aPlayers[nPlayer].TakeStatsSnapshot(0);
    }
    static std::vector<int> Scores(int nPlayers, ScoreDetail* pDetail = nullptr)
    {
        // Left uninitialised, and all eight places are copied out below, so CalculatePlayerScores
        // must also write the places past nPlayers.
        int an[8];
        CalculatePlayerScores(an, nPlayers, pDetail);
        return std::vector<int>(an, an + 8);
    }
};

TEST_F(ScoreTest, NobodyFoughtOrMinedInADefaultMatch)
{
    // Score keys at their defaults, Style 0, Full Strategy: W = 23.
    StartMatch(Settings(2));
    ScoreDetail detail[8];
    EXPECT_EQ((std::vector<int>{11, 11, 0, 0, 0, 0, 0, 0}), Scores(2, detail));
    // Each pool is its weight's percentage of W: 9/23 is 39.13 and 1/23 is 4.35. Two pools of 9
    // and five of 1 make up the 23, so the pools add up to 100.
    const float afPools[kScoreCategories] = {39.13f, 4.35f, 39.13f, 4.35f, 4.35f, 4.35f, 0.0f, 0.0f, 0.0f, 4.35f};
    for (int c = 0; c < kScoreCategories; ++c) EXPECT_NEAR(afPools[c], detail[0].afPools[c], 0.01f) << c;
    EXPECT_NEAR(2.17f, detail[0].afPoints[SCORE_LAST_STANDING], 0.01f);
    // With no damage taken and no deaths, each of the two players gets these pools in full.
    // Together with the half pool above, that is 2.17 + 4.35 + 4.35 = 10.87, which the shown score
    // rounds to 11.
    EXPECT_NEAR(4.35f, detail[0].afPoints[SCORE_DAMAGE_SUSTAINED], 0.01f);
    EXPECT_NEAR(4.35f, detail[0].afPoints[SCORE_DEATHS], 0.01f);
    // The detail's total is cut before the rounding: 10.87 is 10.
    EXPECT_EQ(10, detail[0].nTotal);
}

TEST_F(ScoreTest, TheFewerDeathsTheMorePoints)
{
    StartMatch(Settings(3));
    Snapshot(0, {{STAT_LOSSES, 5}});
    Snapshot(0, {{STAT_LOSSES, 5}});
    Snapshot(1, {});
    Snapshot(2, {{STAT_KILLS, 3}});
    ScoreDetail detail[8];
    Scores(3, detail);
    const float fPool = detail[0].afPools[SCORE_DEATHS];
    EXPECT_FLOAT_EQ(0.0f, detail[0].afPoints[SCORE_DEATHS]);
    // Player 0 has all the losses and gets nothing, so the two players without a loss split the
    // pool evenly.
    EXPECT_FLOAT_EQ(fPool / 2.0f, detail[1].afPoints[SCORE_DEATHS]);
    EXPECT_FLOAT_EQ(fPool / 2.0f, detail[2].afPoints[SCORE_DEATHS]);
    // Kills: the one killer takes the whole pool.
    EXPECT_FLOAT_EQ(detail[0].afPools[SCORE_KILLS], detail[2].afPoints[SCORE_KILLS]);
    EXPECT_FLOAT_EQ(0.0f, detail[1].afPoints[SCORE_KILLS]);
}

TEST_F(ScoreTest, ShownScoresAreRoundedAndKeptInsideZeroToHundred)
{
    const std::initializer_list<std::pair<int, int32_t>> fighter = {
        {STAT_KILLS, 10}, {STAT_DAMAGE_DEALT, 500}, {STAT_DAMAGE_RECEIVED, 100}};
    struct Case {
        const char* what;
        int nPlayers;
        int nDamageRatio;  // "Score.DR"; above 10 the damage dealt weighs negative
        int nPlayStyle;
        std::initializer_list<std::pair<int, int32_t>> counters0;
        int nExpected0;
    } cases[] = {
        // Eight players: the one who did all the killing and damage scores above 100.
        {"above 100", 8, 1, 1, fighter, 100},
        {"below 0", 2, 30, 1, fighter, 0},
        // Alone: the last-standing half pool and nothing for damage taken or deaths.
        {"one player", 1, 1, 1, {}, 2},
        // Skirmish: no resource weights, so mining gains nothing.
        {"skirmish", 2, 1, 0, {{STAT_MINED, 50}}, 11},
        {"full strategy", 2, 1, 1, {{STAT_MINED, 50}}, 15},
    };
    for (const Case& c : cases) {
        // Each case needs fresh globals, because the settings, the match and the players'
        // statistics are all global and would carry over from the case before.
        ResetAllGlobals();
        CGameSettings s = Settings(c.nPlayers);
        s.m_nScoreDR = c.nDamageRatio;
        s.m_nPlayStyle = c.nPlayStyle;
        StartMatch(s);
        // Only player 0 gets a snapshot; the other players are scored on empty series.
        Snapshot(0, c.counters0);
        EXPECT_EQ(c.nExpected0, Scores(c.nPlayers)[0]) << c.what;
        for (CPlayer& p : g_aPlayers) p.FreeSnapshots();
    }
}

TEST_F(ScoreTest, AUnitControllerIsScoredOnHisBaseControllersStatistics)
{
    StartMatch(Settings(3));
    g_GameRules.AddControllerPair(1, 2);
    Snapshot(1, {{STAT_KILLS, 4}});
    // A decoy: these 100 kills must not count, neither as player 2's own nor in the sum of all
    // kills.
    Snapshot(2, {{STAT_KILLS, 100}});
    ScoreDetail detail[8];
    Scores(3, detail);
    EXPECT_FLOAT_EQ(detail[1].afPoints[SCORE_KILLS], detail[2].afPoints[SCORE_KILLS]);
    // Player 2 counts with player 1's 4 kills, so the sum is 0 + 4 + 4 = 8 and each of the pair
    // gets 4/8 of the pool. Were the 100 kills in the sum, the share would not be a half.
    EXPECT_FLOAT_EQ(detail[0].afPools[SCORE_KILLS] / 2.0f, detail[2].afPoints[SCORE_KILLS]);
}

TEST_F(ScoreTest, GonePlayersShareNoLastStandingPoints)
{
    StartMatch(Settings(3));
    g_aPlayers[2].m_bGone = 1;
    ScoreDetail detail[8];
    Scores(3, detail);
    EXPECT_FLOAT_EQ(detail[0].afPools[SCORE_LAST_STANDING] / 2.0f, detail[0].afPoints[SCORE_LAST_STANDING]);
    // The gone player still has a place in the detail, but gets none of this pool.
    EXPECT_FLOAT_EQ(0.0f, detail[2].afPoints[SCORE_LAST_STANDING]);
}

TEST_F(ScoreTest, Winner)
{
    // The scores of allies are added up before sides are compared. In the first case 30 + 40 = 70
    // beats 60, so player 0 wins although player 2 has the best single score. In the team tie 30 +
    // 30 equals player 1's 60, and player 1 wins as the lower number. The result is -1 only when
    // there are no players; scores of 0 still give a winner.
    struct Case {
        const char* what;
        std::vector<int> scores;
        std::vector<std::pair<int, int>> allies;
        int nWinner;
    } cases[] = {
        {"the allied side's total beats the best single score", {30, 40, 60}, {{0, 1}}, 0},
        {"allies are credited to their lowest member", {10, 60, 40}, {{1, 2}}, 1},
        {"a tie goes to the lower number", {50, 50, 20}, {}, 0},
        {"a team tie goes to the lower number", {20, 60, 30, 30}, {{2, 3}}, 1},
        {"everybody at 0", {0, 0}, {}, 0},
        {"no players", {}, {}, -1},
    };
    for (const Case& c : cases) {
        ResetAllGlobals();
        const int n = int(c.scores.size());
        // The match is set up for at least one player even in the case without players;
        // CalculateWinner still gets the real count of 0.
        StartMatch(Settings(std::max(n, 1)));
        // Player b joins the team that a already has, so the teams must exist by now, which is why
        // this follows StartMatch.
        for (const auto& [a, b] : c.allies) g_GameRules.AddPlayerToTeam(g_GameRules.FindTeamOfPlayer(a), b);
        int an[8] = {};
        std::copy(c.scores.begin(), c.scores.end(), an);
        EXPECT_EQ(c.nWinner, CalculateWinner(an, n)) << c.what;
    }
}

TEST_F(ScoreTest, Position)
{
    const int an[8] = {40, 70, 40, 10, 0, 0, 0, 0};
    // A place is one more than the number of strictly higher scores. Both players with 40 are
    // therefore second, the one with 10 is fourth because three are above him, and the first 0 is
    // fifth. A player number outside 0 to 7 gives place 8.
    struct Case {
        int nPlayer;
        int nPlace;
    } cases[] = {{1, 1}, {0, 2}, {2, 2}, {3, 4}, {4, 5}, {-1, 8}, {8, 8}};
    for (const Case& c : cases) EXPECT_EQ(c.nPlace, CalculatePlayerPosition(an, c.nPlayer)) << c.nPlayer;
}

TEST_F(ScoreTest, SeriesStats)
{
    // The minimum and maximum take 0 into account besides the values, so {7} has minimum 0. The
    // average is the sum over the number of values, rounded: 17 / 3 = 5.67 gives 6, and an empty
    // series gives 0.
    struct Case {
        const char* what;
        std::vector<int32_t> values;
        int32_t nSum, nMin, nMax, nAverage;
    } cases[] = {
        {"empty", {}, 0, 0, 0, 0},
        {"one value", {7}, 7, 0, 7, 7},
        {"0 is inside the range", {3, 5, 9}, 17, 0, 9, 6},
        {"negative values", {-4, 2}, -2, -4, 2, 0},
        {"the average is rounded", {1, 2}, 3, 0, 2, 2},
    };
    for (const Case& c : cases) {
        // No case expects -99, so an output that SeriesStats leaves unwritten fails the test, in
        // the empty case too.
        int32_t nMin = -99, nMax = -99, nAverage = -99;
        EXPECT_EQ(c.nSum, SeriesStats(c.values.data(), int(c.values.size()), &nMin, &nMax, &nAverage)) << c.what;
        EXPECT_EQ(c.nMin, nMin) << c.what;
        EXPECT_EQ(c.nMax, nMax) << c.what;
        EXPECT_EQ(c.nAverage, nAverage) << c.what;
    }
}

TEST_F(ScoreTest, SharesArePercentagesOfEveryonesSum)
{
    StartMatch(Settings(3));
    Snapshot(0, {{STAT_KILLS, 1}});
    Snapshot(0, {{STAT_KILLS, 1}});
    Snapshot(1, {{STAT_KILLS, 4}});
    Snapshot(2, {});
    int32_t anShare[8], anMin[8], anMax[8], anAverage[8], anSum[8];
    SeriesShares(g_aResultStatistics[RS_KILLS].nOffset, 3, anShare, anMin, anMax, anAverage, anSum);
    // Player 0's two snapshots add up to 2 and player 1 has 4, out of 6 in all: 33.3 becomes 33
    // and 66.7 becomes 67.
    EXPECT_EQ(33, anShare[0]);
    EXPECT_EQ(67, anShare[1]);
    EXPECT_EQ(0, anShare[2]);
    EXPECT_EQ(2, anSum[0]);
    // The average is taken over the player's own snapshots: 2 kills in 2 snapshots.
    EXPECT_EQ(1, anAverage[0]);
    EXPECT_EQ(4, anMax[1]);
    // Nobody has any: every share is 0, not a division by zero.
    SeriesShares(g_aResultStatistics[RS_MINED].nOffset, 3, anShare, anMin, anMax, anAverage, anSum);
    // The arrays still hold 33 and 67 from the first call, so this also shows that the shares are
    // written when the sum is 0.
    EXPECT_EQ(0, anShare[0] + anShare[1] + anShare[2]);
}

} // namespace
