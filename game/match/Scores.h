// The scores of a match: the pools of the score weights, each player's points from the sums of
// his statistics series, the winning side, a player's place, and the statistics of one series
// that the performance screen shows.
#pragma once

#include <cstdint>

constexpr int kScoreCategories = 10;

// The order of the categories in a detail record.
enum ScoreCategory : int {
    SCORE_DAMAGE_INFLICTED, SCORE_DAMAGE_SUSTAINED, SCORE_KILLS, SCORE_DEATHS, SCORE_MINED,
    SCORE_REFINED, SCORE_UNUSED, SCORE_FLAGS_HELD, SCORE_FLAG_TIME, SCORE_LAST_STANDING,
};

// One player's score detail (84 bytes, also the result record of the lobby): the pools, his
// points per category, and his total cut toward zero before the rounding and the clamp.
struct ScoreDetail {
    float afPools[kScoreCategories] = {};
    float afPoints[kScoreCategories] = {};
    int32_t nTotal = 0;
};
static_assert(sizeof(ScoreDetail) == 84, "the result record is 84 bytes");

// The statistics the results show: byte offset in a snapshot, toggle button id and model.
struct ResultStatistic {
    int nOffset;
    int nButtonId;
    const char* pszModel;
};
constexpr int kResultStatistics = 8;
enum ResultStatisticIndex : int {
    RS_KILLS, RS_DEATHS, RS_DAMAGE_INFLICTED, RS_DAMAGE_SUSTAINED, RS_FLAGS_HELD, RS_FLAG_TIME,
    RS_REFINED, RS_MINED,
};
extern const ResultStatistic g_aResultStatistics[kResultStatistics];

// The player's series at the byte offset (a unit controller gets his base controller's);
// the caller frees it with delete[]; null with *pnCount 0 when there is none.
int32_t* GetResultSeries(int nPlayer, int nOffset, int* pnCount);

// Scores 0..100 of the first nPlayers players (the others 0); details filled when given
// (an array of 8). A match of one player scores the damage-sustained and deaths terms 0.
void CalculatePlayerScores(int anScores[8], int nPlayers, ScoreDetail* pDetail);
// The player whose team has the highest total (lower numbers win ties), -1 when none.
int CalculateWinner(const int anScores[8], int nPlayers);
// The player's place 1..8 among the eight scores; equal scores share the better place.
int CalculatePlayerPosition(const int anScores[8], int nPlayer);
// Minimum, maximum and rounded average of a series (0 included in the range); returns the sum.
int32_t SeriesStats(const int32_t* pValues, int nCount, int32_t* pMin, int32_t* pMax, int32_t* pAverage);
// For each of the first nPlayers players, his series at the offset: its percentage of all
// players' sums, minimum, maximum, average and sum.
void SeriesShares(int nOffset, int nPlayers, int32_t anShare[8], int32_t anMin[8], int32_t anMax[8],
                  int32_t anAverage[8], int32_t anSum[8]);
