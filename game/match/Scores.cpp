/*
 * Turns the players' statistics series into shares, scores, a winner and places.
 * CalculatePlayerScores sums each series, gives every player a part of a pool per category, sized
 * by the weights from the game settings, and rounds the result to 0 to 100. CalculateWinner and
 * CalculatePlayerPosition work on such finished scores and do not read the series again. The
 * players and the rules are read from the globals g_aPlayers and g_GameRules. An array from
 * GetResultSeries belongs to the caller, who must free it with delete[].
 */
#include "Scores.h"

#include "GameRules.h"
#include "Player.h"
#include "shell/TraceFile.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

// The first number of a row is the series' offset in the snapshot. The same eight offsets stand in
// kCategoryOffset below, so a change to one table concerns the other.
const ResultStatistic g_aResultStatistics[kResultStatistics] = {
    {4, 1602, "kills"},
    {8, 1603, "deaths"},
    {24, 1324, "damageinflicted"},
    {28, 1601, "damagesustained"},
    {36, 1607, "flagsheld"},
    {40, 1608, "timewithflags"},
    {44, 1605, "resourcesrefined"},
    {48, 1604, "resourcesmined"},
};

// ---- The weights ------------------------------------------------------------------------------

namespace {

// A weight's value as a percentage of the denominator; a damaged settings record whose
// denominator is not positive weighs nothing.
float WeightPercent(const CGameSettings& s, int nValue)
{
    // The 20 stands for the two pairs below, damage and kills, whose halves add up to 10 each
    // whatever the settings say. With the other settings 0 and m_nScoreDR 4, damage inflicted
    // weighs 6 / 20 = 30 percent and damage sustained 20 percent.
    const int nW = s.m_nScoreLMS + 20 + s.m_nScoreRR + s.m_nScoreRM + s.m_nFlagFH + s.m_nFlagFT;
    if (nW <= 0) return 0.0f;
    return float(nValue) / float(nW) * 100.0f;
}

} // namespace

float CGameRules::GetWeightDamageInflicted() const { return WeightPercent(m_Settings, 10 - m_Settings.m_nScoreDR); }
float CGameRules::GetWeightDamageSustained() const { return WeightPercent(m_Settings, m_Settings.m_nScoreDR); }
float CGameRules::GetWeightKills() const { return WeightPercent(m_Settings, 10 - m_Settings.m_nScoreKR); }
float CGameRules::GetWeightDeaths() const { return WeightPercent(m_Settings, m_Settings.m_nScoreKR); }
// A weight switched off by the game type still counts in the denominator, so the remaining weights
// then add up to less than 100.
float CGameRules::GetWeightMined() const { return IsSkirmish() ? 0.0f : WeightPercent(m_Settings, m_Settings.m_nScoreRM); }
float CGameRules::GetWeightRefined() const { return IsSkirmish() ? 0.0f : WeightPercent(m_Settings, m_Settings.m_nScoreRR); }
float CGameRules::GetWeightLastStanding() const { return WeightPercent(m_Settings, m_Settings.m_nScoreLMS); }
float CGameRules::GetWeightFlagsHeld() const { return IsCaptureTheFlag() ? WeightPercent(m_Settings, m_Settings.m_nFlagFH) : 0.0f; }
float CGameRules::GetWeightFlagTime() const { return IsCaptureTheFlag() ? WeightPercent(m_Settings, m_Settings.m_nFlagFT) : 0.0f; }

// ---- Series -----------------------------------------------------------------------------------

int32_t* GetResultSeries(int nPlayer, int nOffset, int* pnCount)
{
    // Set first, so that a refused player number leaves a count of 0 beside the null pointer and
    // callers can loop without a test.
    if (pnCount) *pnCount = 0;
    if (nPlayer < 0 || nPlayer >= kPlayerCount) return nullptr;
    int nSource = nPlayer;
    // A unit controller is shown with the series of its partner. A partner number outside the
    // table leaves the player's own series in use.
    if (g_GameRules.IsUnitController(nPlayer)) {
        const uint16_t wBase = g_GameRules.GetControlPartner(nPlayer);
        if (wBase < kPlayerCount) nSource = wBase;
    }
    return g_aPlayers[nSource].GetStatsSeries(pnCount, nOffset);
}

namespace {

int32_t Saturate(int64_t n) { return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX)); }

// Kept in 64 bits and not saturated, unlike the sum of SeriesStats, so the shares in the scores
// rest on the full sums.
int64_t SeriesSum(int nPlayer, int nOffset)
{
    int nCount = 0;
    std::unique_ptr<int32_t[]> values(GetResultSeries(nPlayer, nOffset, &nCount));
    int64_t nSum = 0;
    for (int i = 0; i < nCount; ++i) nSum += values[size_t(i)];
    return nSum;
}

} // namespace

// Minimum and maximum start from 0, not from the first value: 5, 7, 9 gives minimum 0, maximum 9,
// average 7 and sum 21. An empty or null series gives zeros throughout.
int32_t SeriesStats(const int32_t* pValues, int nCount, int32_t* pMin, int32_t* pMax, int32_t* pAverage)
{
    *pMin = *pMax = *pAverage = 0;
    if (nCount < 1 || !pValues) return 0;
    if (nCount == 1) {
        *pMax = *pAverage = pValues[0];
        return pValues[0];
    }
    int64_t nSum = 0;
    for (int i = 0; i < nCount; ++i) {
        *pMin = std::min(*pMin, pValues[i]);
        *pMax = std::max(*pMax, pValues[i]);
        nSum += pValues[i];
    }
    *pAverage = int32_t(double(nSum) / double(nCount) + 0.5);
    // Only the returned sum is limited to 32 bits; the average above was taken from the full one.
    return Saturate(nSum);
}

// Fills the first nPlayers entries of each array and leaves the rest as they were. Shares are
// rounded one by one, so they need not add up to 100: three equal sums give 33 each.
void SeriesShares(int nOffset, int nPlayers, int32_t anShare[8], int32_t anMin[8], int32_t anMax[8],
                  int32_t anAverage[8], int32_t anSum[8])
{
    nPlayers = std::clamp(nPlayers, 0, kPlayerCount);
    int64_t nTotal = 0;
    for (int p = 0; p < nPlayers; ++p) {
        int nCount = 0;
        std::unique_ptr<int32_t[]> values(GetResultSeries(p, nOffset, &nCount));
        anSum[p] = SeriesStats(values.get(), nCount, &anMin[p], &anMax[p], &anAverage[p]);
        anShare[p] = anSum[p];
        nTotal += anSum[p];
    }
    // Avoids the division by zero; the shares then stay the plain sums.
    if (nTotal == 0) return;
    for (int p = 0; p < nPlayers; ++p)
        anShare[p] = int32_t(double(anShare[p]) * 100.0 / double(nTotal) + 0.5);
}

// ---- Scores -----------------------------------------------------------------------------------

namespace {

// The snapshot offset of each category's series; -1 for those without one.
constexpr int kCategoryOffset[kScoreCategories] = {24, 28, 4, 8, 48, 44, -1, 36, 40, -1};

// Needs nPlayers within 0 to kPlayerCount, which the caller clamps. pDetail may be null, else it
// must have room for nPlayers entries.
void CalculateScores(float afScores[8], int nPlayers, ScoreDetail* pDetail)
{
    const CGameRules& r = g_GameRules;
    // Stands in the order of the score categories, as kCategoryOffset does; both are indexed by
    // the same c.
    const float afWeight[kScoreCategories] = {
        r.GetWeightDamageInflicted(), r.GetWeightDamageSustained(), r.GetWeightKills(), r.GetWeightDeaths(),
        r.GetWeightMined(), r.GetWeightRefined(), 0.0f, r.GetWeightFlagsHeld(), r.GetWeightFlagTime(),
        r.GetWeightLastStanding(),
    };
    float afPool[kScoreCategories];
    // With two players a pool equals its weight, and it grows with the number of players: a weight
    // of 30 makes a pool of 60 for four.
    for (int c = 0; c < kScoreCategories; ++c) afPool[c] = afWeight[c] * float(nPlayers) / 2.0f;

    int nStanding = 0;
    for (int p = 0; p < nPlayers; ++p)
        if (!g_aPlayers[p].m_bGone) ++nStanding;

    // All sums are gathered before any points are given, since a share needs the total over all
    // players.
    int64_t aanSum[kPlayerCount][kScoreCategories] = {};
    int64_t anTotal[kScoreCategories] = {};
    for (int p = 0; p < nPlayers; ++p)
        for (int c = 0; c < kScoreCategories; ++c) {
            if (kCategoryOffset[c] < 0) continue;
            aanSum[p][c] = SeriesSum(p, kCategoryOffset[c]);
            anTotal[c] += aanSum[p][c];
        }

    for (int p = 0; p < nPlayers; ++p) {
        float afPoints[kScoreCategories] = {};
        // Players still in the match split this pool evenly: a pool of 40 with two standing gives
        // 20 each, and those gone get nothing.
        if (nStanding > 0 && !g_aPlayers[p].m_bGone)
            afPoints[SCORE_LAST_STANDING] = afPool[SCORE_LAST_STANDING] / float(nStanding);
        for (int c = 0; c < kScoreCategories; ++c) {
            if (kCategoryOffset[c] < 0) continue;
            const float fShare =
                (aanSum[p][c] == 0 || anTotal[c] == 0) ? 0.0f : float(double(aanSum[p][c]) / double(anTotal[c]));
            // Dividing by nPlayers - 1 makes the points add up to the pool again. With a pool of
            // 30 and shares of 0.5, 0.3 and 0.2, three players get 7.5, 10.5 and 12. When the
            // total is 0, each gets the pool / (nPlayers - 1), here 15.
            if (c == SCORE_DAMAGE_SUSTAINED || c == SCORE_DEATHS) {
                // The fewer, the more points; alone in the match there is nobody to share with.
                afPoints[c] = nPlayers > 1 ? (afPool[c] - fShare * afPool[c]) / float(nPlayers - 1) : 0.0f;
            } else {
                afPoints[c] = fShare * afPool[c];
            }
        }
        float fScore = afPoints[SCORE_LAST_STANDING];
        for (int c = 0; c < kScoreCategories; ++c)
            if (c != SCORE_LAST_STANDING) fScore += afPoints[c];
        afScores[p] = fScore;
        if (pDetail) {
            ScoreDetail& d = pDetail[p];
            std::copy(std::begin(afPool), std::end(afPool), d.afPools);
            d.afPools[SCORE_UNUSED] = 0.0f;
            std::copy(std::begin(afPoints), std::end(afPoints), d.afPoints);
            // Clamped before the cast, because converting a float outside the int32 range is
            // undefined.
            d.nTotal = int32_t(std::clamp(fScore, -2.0e9f, 2.0e9f));
        }
    }
}

int ToShownScore(float fScore)
{
    // Only a NaN differs from itself; it is shown as 0.
    if (!(fScore == fScore)) return 0;
    // Adding a half before the cut rounds to nearest: 56.5 gives 57 and 56.4 gives 56. The clamp
    // keeps the cast in range, so 130 becomes 101 and then 100.
    const float f = std::clamp(fScore + 0.5f, -1.0f, 101.0f);
    return std::clamp(int(f), 0, 100);
}

} // namespace

void CalculatePlayerScores(int anScores[8], int nPlayers, ScoreDetail* pDetail)
{
    // All eight entries are cleared, not just nPlayers, because CalculatePlayerPosition sorts the
    // whole array.
    std::fill(anScores, anScores + kPlayerCount, 0);
    nPlayers = std::clamp(nPlayers, 0, kPlayerCount);
    float afScores[kPlayerCount] = {};
    try {
        CalculateScores(afScores, nPlayers, pDetail);
    } catch (...) {
        // The match goes on after an exception; players whose score was not reached keep 0.
        TracePrint(1, "Caught an error in calculating players scores");
    }
    for (int p = 0; p < nPlayers; ++p) anScores[p] = ToShownScore(afScores[p]);
}

int CalculateWinner(const int anScores[8], int nPlayers)
{
    nPlayers = std::clamp(nPlayers, 0, kPlayerCount);
    int64_t anTotal[kPlayerCount] = {};
    for (int p = 0; p < nPlayers; ++p) anTotal[p] = anScores[p];
    for (int q = 0; q < nPlayers; ++q)
        for (int b = q + 1; b < nPlayers; ++b)
            if (g_GameRules.SameTeam(q, b)) {
                // The team's lowest-numbered player collects its points, and the zero keeps them
                // from being counted twice. Scores of 30, 50 and 40 with players 0 and 2 allied
                // become 70, 50 and 0, so player 0 is returned for the team.
                anTotal[q] += anTotal[b];
                anTotal[b] = 0;
            }
    int nWinner = -1;
    // Starting below 0 lets a match where everyone has 0 still name player 0. A tie goes to the
    // lower number, and -1 comes back only without players or when no total is above -1.
    int64_t nBest = -1;
    for (int q = 0; q < nPlayers; ++q)
        if (anTotal[q] > nBest) {
            nBest = anTotal[q];
            nWinner = q;
        }
    TracePrint(1, "Calculate Winner = %d", nWinner);
    return nWinner;
}

int CalculatePlayerPosition(const int anScores[8], int nPlayer)
{
    int anSorted[kPlayerCount];
    std::copy(anScores, anScores + kPlayerCount, anSorted);
    // Insertion sort into ascending order, so the best score ends in the last slot.
    for (int i = 1; i < kPlayerCount; ++i) {
        const int v = anSorted[i];
        int j = i;
        for (; j > 0 && anSorted[j - 1] > v; --j) anSorted[j] = anSorted[j - 1];
        anSorted[j] = v;
    }
    int nPlace = 8;
    // Searching from the top gives equal scores the same, better place: with 70, 50, 50 and zeros
    // the places are 1, 2, 2 and then 4. A player number out of range keeps place 8.
    if (nPlayer >= 0 && nPlayer < kPlayerCount)
        for (int r = kPlayerCount - 1; r >= 0; --r)
            if (anSorted[r] == anScores[nPlayer]) {
                nPlace = 8 - r;
                break;
            }
    TracePrint(1, "Calculate Players pos = %d", nPlace);
    return nPlace;
}
