// Merit and veterancy: the figure an armed unit earns by fighting, travelling and
// surviving, its rank, and the record of the local player's best unit of a match.
#include "objects/Merit.h"

#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "objects/Armed.h"
#include "shell/GameText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// The one shared record: Consider replaces its contents when a unit does at least as well, and
// ResetBestUnit clears it.
CMeritRecord g_BestUnit;

namespace {

// The limits must stay in rising order, because GetVeterancyRank stops at the first one above the
// merit.
constexpr float kRankThresholds[4] = {10000.0f, 25000.0f, 80000.0f, 160000.0f};
// Indexed by rank, with the text numbers running downwards: rank 0 is text 421 and rank 4 is text
// 417.
constexpr int kRankTexts[5] = {421, 420, 419, 418, 417};
constexpr int kTextUnknownRank = 870;

}  // namespace

float CArmed::ComputeMerit(const CArmed* pUnit)
{
    if (!g_GameRules.IsMeritEnabled())
        return 0.0f;
    const float S = g_GameRules.GetUnitIncrease();
    // Game time is in milliseconds, so the age that earns merit is in seconds.
    const float fAge = float(g_dwGameTime - pUnit->m_time_created) / 1000.0f;
    const float fShots = float(pUnit->m_num_shots_fired);
    const int n = pUnit->GetFirepower();
    float ed = float(pUnit->enemy_dammage);
    float fd = float(pUnit->friendly_dammage);
    // Damage is measured against the unit's own firepower, so a weak unit earns more for the same
    // damage. With S = 1 and firepower 10, 100 enemy damage counts as 10 and adds 5000. Without
    // firepower the raw damage stands, which also avoids a division by zero.
    if (n > 0) {
        ed = ed / float(n);
        fd = fd / float(n);
    }
    // Each product is (S x constant) x value, summed in this order in single precision.
    float m = (S * -800.0f) * fd;
    // Float addition depends on its order, so regrouping these lines can change the last bits of
    // the result.
    m = m + (S * 500.0f) * ed;
    m = m + (S * 600.0f) * float(pUnit->num_enemy_kills);
    // One friendly kill costs 1000 x S against the 600 x S an enemy kill brings, so trading one
    // for one lowers the merit.
    m = m + (S * -1000.0f) * float(pUnit->num_friendly_kills);
    m = m + (S * 0.7f) * pUnit->m_fDistTravelled;
    m = m + (S * 0.8f) * fAge;
    m = m + (S * 20.0f) * fShots;
    // The factor covers the whole sum, penalties included: an aircraft with 40000 ends at 22000,
    // rank 1 instead of 2.
    if (HasType(pUnit->Type, TYPE_AIRCRAFT))
        m = m * 0.55f;
    return m;
}

float CArmed::GetMeritRatio(const CArmed* pUnit)
{
    // The ratio is full at 100000, which is still rank 3; rank 4 begins at 160000.
    const float r = pUnit->merit / 100000.0f;
    if (r > 1.0f)
        return 1.0f;
    // Written as a negated comparison so that a NaN gives 0 as well as a negative merit.
    if (!(r >= 0.0f))
        return 0.0f;
    return r;
}

void CArmed::InheritRecord(const CArmed* pFrom, int nCount)
{
    if (!pFrom)
        return;
    // The enemy figures are divided by this, so a count of zero or less is treated as one heir.
    const int n = std::max(nCount, 1);
    // The friendly damage and kills are not shared out: each heir carries them as if it were
    // alone. The enemy side is divided, so 1000 enemy damage among 4 heirs leaves 75 each, and 7
    // kills leave 1 each by integer division.
    friendly_dammage = int32_t(float(pFrom->friendly_dammage) * 0.3f);
    num_friendly_kills = pFrom->num_friendly_kills;
    enemy_dammage = int32_t(float(pFrom->enemy_dammage) * 0.3f / float(n));
    num_enemy_kills = pFrom->num_enemy_kills / n;
    m_num_shots_fired = pFrom->m_num_shots_fired / n;
    // The heir keeps the old creation time, so the age part of its merit goes on from the earlier
    // unit.
    m_time_created = pFrom->m_time_created;
}

int GetVeterancyRank(float fMerit)
{
    // A merit equal to a limit belongs to the rank above it: 10000 gives rank 1. Negative merit is
    // rank 0.
    for (int i = 0; i < 4; ++i)
        if (fMerit < kRankThresholds[i])
            return i;
    return 4;
}

const char* GetVeterancyRankName(int nRank)
{
    return GetGameText(nRank >= 0 && nRank <= 4 ? kRankTexts[nRank] : kTextUnknownRank);
}

void CMeritRecord::Reset() { *this = CMeritRecord(); }

void ResetBestUnit() { g_BestUnit.Reset(); }

void CMeritRecord::Consider(const CArmed* pUnit)
{
    // Equal merit replaces the record, so the later of two equal units is kept. After a reset the
    // bar is 0, and a unit with negative merit is not taken.
    if (!pUnit || pUnit->m_oi == kNoObject || pUnit->merit < fMerit || !pUnit->m_pSpec || !pUnit->m_pSpec->pszName)
        return;
    // The name is copied, cut to 63 characters, so the record stays readable after the unit is
    // gone.
    std::snprintf(szName, sizeof(szName), "%s", pUnit->m_pSpec->pszName[0] ? pUnit->m_pSpec->pszName : "Unknown");
    fDistance = pUnit->m_fDistTravelled;
    // The difference is taken as signed, so a unit created after g_dwSliceGameStart gives a
    // negative age, which becomes 0, and not a huge one.
    const float fAgeMs = float(int32_t(g_dwSliceGameStart - pUnit->m_time_created));
    fAge = fAgeMs > 0.0f ? fAgeMs / 1000.0f : 0.0f;
    fEnemyDamage = float(pUnit->enemy_dammage) / 1000.0f;
    fFriendlyDamage = float(pUnit->friendly_dammage) / 1000.0f;
    fMerit = pUnit->merit;
    fEnemyKills = float(pUnit->num_enemy_kills);
    fFriendlyKills = float(pUnit->num_friendly_kills);
}
