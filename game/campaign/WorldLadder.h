// The world ladder: the 32 countries' games, wins, losses and points from single-player
// manoeuvres and tournament games, in "world.dat" (32 records of 16 bytes), ranked by points.
#pragma once

#include "PairSort.h"

#include <cstdint>
#include <string>
#include <vector>

struct CampaignTeamRecord {
    int32_t nGames;
    int32_t nPoints;
    int32_t nWins;
    int32_t nLosses;
};
static_assert(sizeof(CampaignTeamRecord) == 16);

constexpr size_t kWorldFileSize = 512;

// Whether 512 bytes read from "world.dat" are a ladder: no count below 0, no more wins or
// losses than games. False with the reason.
bool CheckWorldRecords(const CampaignTeamRecord (&aRecords)[32], std::string* pstrWhy);

class CWorldLadder {
public:
    // Clears the records, then reads "world.dat" and ranks the countries. A missing file
    // leaves zeros (true); a file of another size or with impossible counts is refused: the
    // zeros stay, the reason is traced and kept, and false comes back.
    bool Load();
    bool Save() const;
    void Clear();
    // Empties the ladder on disk.
    void ResetFile();
    void AddWin(int nCountry);
    void AddLoss(int nCountry);
    void AddPoints(int nCountry, int nPoints);
    void BuildRanking();
    // 1-based place of the country; 32 when it is not ranked.
    int GetRank(int nCountry) const;
    const CampaignTeamRecord& GetRecord(int nCountry) const { return m_aRecords[nCountry - 1]; }
    const std::vector<SortPair>& GetRanking() const { return m_ranking; }
    const std::string& GetLoadError() const { return m_strLoadError; }

private:
    CampaignTeamRecord* Record(int nCountry) { return nCountry >= 1 && nCountry <= 32 ? &m_aRecords[nCountry - 1] : nullptr; }

    CampaignTeamRecord m_aRecords[32] = {};
    // Every build adds 32 pairs; the first 32 are the ranking.
    std::vector<SortPair> m_ranking;
    std::string m_strLoadError;
};

// After a manoeuvres game: the games of the countries that did not take part (the eight
// entries, 0 for none), one GameRand draw a pair; the match's generator is left as it was.
void SimulateWorldGames(const int32_t anCountries[8]);
