/*
 * Keeps the games, wins, losses and points of 32 countries in a file and plays out the results of
 * countries that were not in the player's match. Load reads and checks the records and ranks them
 * by points; the Add methods change only the records in memory until Save writes them.
 * SimulateWorldGames runs that whole path with a ladder of its own: load, pair the remaining
 * countries, draw a score for each pair, save.
 */
#include "WorldLadder.h"

#include "3derr.h"
#include "CampaignFiles.h"
#include "Tournament.h"
#include "match/GameRand.h"

#include <algorithm>
#include <cstring>

namespace {
const char kWorldFile[] = "world.dat";
} // namespace

// Wins and losses are added in 64 bits, so two huge counts cannot overflow and pass. Their sum may
// be below the games but not above. The first bad country is named, counted from 1.
bool CheckWorldRecords(const CampaignTeamRecord (&aRecords)[32], std::string* pstrWhy)
{
    for (int c = 0; c < 32; ++c) {
        const CampaignTeamRecord& r = aRecords[c];
        if (r.nGames < 0 || r.nWins < 0 || r.nLosses < 0 || r.nPoints < 0 || int64_t(r.nWins) + r.nLosses > r.nGames) {
            if (pstrWhy) *pstrWhy = "country " + std::to_string(c + 1) + " holds impossible counts";
            return false;
        }
    }
    return true;
}

// Reads into a local array first, so a damaged file leaves the records zeroed and the reason in
// m_strLoadError.
bool CWorldLadder::Load()
{
    Clear();
    m_strLoadError.clear();
    CampaignTeamRecord aRead[32] = {};
    uint64_t cbFile = 0;
    const int64_t cbRead = ReadCampaignFile(kWorldFile, aRead, sizeof aRead, &cbFile);
    // A negative result counts as an empty ladder, not as an error; no ranking is built then.
    if (cbRead < 0) return true;
    std::string strWhy;
    // Checking the file's size as well as the bytes read also refuses a file that is too long.
    if (cbFile != kWorldFileSize || cbRead != int64_t(kWorldFileSize))
        strWhy = std::to_string(cbFile) + " bytes where the world ladder has " + std::to_string(kWorldFileSize);
    else if (CheckWorldRecords(aRead, &strWhy)) {
        std::memcpy(m_aRecords, aRead, sizeof m_aRecords);
        BuildRanking();
        return true;
    }
    m_strLoadError = std::string("The world ladder \"") + kWorldFile + "\" is damaged and was not read: " + strWhy;
    EngineTrace("%s", m_strLoadError.c_str());
    return false;
}

bool CWorldLadder::Save() const { return WriteCampaignFile(kWorldFile, m_aRecords, sizeof m_aRecords); }

void CWorldLadder::Clear() { std::memset(m_aRecords, 0, sizeof m_aRecords); }

void CWorldLadder::ResetFile()
{
    Load();
    Clear();
    Save();
}

void CWorldLadder::AddWin(int nCountry)
{
    if (CampaignTeamRecord* p = Record(nCountry)) {
        ++p->nGames;
        ++p->nWins;
    }
}

void CWorldLadder::AddLoss(int nCountry)
{
    if (CampaignTeamRecord* p = Record(nCountry)) {
        ++p->nGames;
        ++p->nLosses;
    }
}

void CWorldLadder::AddPoints(int nCountry, int nPoints)
{
    if (CampaignTeamRecord* p = Record(nCountry)) p->nPoints += nPoints;
}

// The ranking is a snapshot: AddPoints does not refresh it, so ranks stay as loaded while results
// are added.
void CWorldLadder::BuildRanking()
{
    m_ranking.resize(m_ranking.size() + 32);
    for (int i = 0; i < 32; ++i) m_ranking[i] = {i + 1, m_aRecords[i].nPoints};
    SortPairsDescending(m_ranking.data(), 32);
}

// Rank 1 is the most points; 32 is also the answer for a country not found or before a ranking
// exists.
int CWorldLadder::GetRank(int nCountry) const
{
    for (size_t i = 0; i < std::min<size_t>(m_ranking.size(), 32); ++i)
        if (m_ranking[i].nKey == nCountry) return int(i) + 1;
    return 32;
}

void SimulateWorldGames(const int32_t anCountries[8])
{
    int32_t anList[32];
    int n = 0;
    for (int c = 1; c <= 32; ++c)
        if (std::find(anCountries, anCountries + 8, c) == anCountries + 8) anList[n++] = c;
    ShuffleInts(anList, n - 1, n - 1);
    CWorldLadder ladder;
    ladder.Load();
    // The match that has just ended plays on until its end time, and its replay skips the
    // results: the draws come from a copy of the match's generator, which the world never sees.
    const uint32_t dwMatchSeed = g_nRandSeed;
    // Neighbours in the shuffled list play each other: 24 countries make 12 games.
    for (int i = 0; i < n / 2; ++i) {
        const int A = anList[2 * i], B = anList[2 * i + 1];
        const int rA = ladder.GetRank(A), rB = ladder.GetRank(B);
        const float x = float(GameRand()) / 32767.0f;
        int nBase, nSpread;
        if (rB < rA) {
            nBase = rA - rB <= 6 ? 60 : 75;
            nSpread = rA - rB <= 6 ? 15 : 20;
        } else {
            nBase = rB - rA <= 6 ? 40 : 35;
            nSpread = rB - rA <= 6 ? 20 : 25;
        }
        // Spreads the score evenly around the base: base 60 and spread 15 give 45 for x = 0, 60
        // for 0.5 and 75 for 1.
        float f = float(2 * nSpread) * x;
        f = f + float(nBase);
        f = f - float(nSpread);
        const int sA = int(f);
        const int sB = 100 - sA;
        // The two scores add up to 100, and a 50 to 50 draw counts as a win for B.
        if (sB < sA) {
            ladder.AddWin(A);
            ladder.AddPoints(A, sA);
            ladder.AddLoss(B);
            ladder.AddPoints(B, sB);
        } else {
            ladder.AddLoss(A);
            ladder.AddPoints(A, sA);
            ladder.AddWin(B);
            ladder.AddPoints(B, sB);
        }
    }
    g_nRandSeed = dwMatchSeed;
    // A country left without a partner (an odd number of others) plays no game.
    ladder.Save();
}
