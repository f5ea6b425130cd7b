// Merit and veterancy of armed units, and the record of the local player's best unit.
#pragma once

class CArmed;

// 0..4 by merit: below 10000, 25000, 80000, 160000, then 4.
int GetVeterancyRank(float fMerit);
// The rank's name from the text table; an unknown rank gets the text for "unknown".
const char* GetVeterancyRankName(int nRank);

class CMeritRecord {
public:
    void Reset();
    // Takes the unit when its merit is not below the record's.
    void Consider(const CArmed* pUnit);

    char szName[64] = "Unknown";
    float fDistance = 0.0f;
    float fAge = 0.0f;
    float fEnemyDamage = 0.0f;
    float fFriendlyDamage = 0.0f;
    float fMerit = 0.0f;
    float fEnemyKills = 0.0f;
    float fFriendlyKills = 0.0f;
};

// The local player's best unit of the match (presentation only).
extern CMeritRecord g_BestUnit;

// The best unit's record back to "Unknown" (between matches).
void ResetBestUnit();
