// The players' unit specifications.
#include "objects/UnitRecord.h"

// Holds the unit specification tables, one row per player, behind a range-checked lookup.
UnitSpec g_aUnitSpecs[kMaxPlayers][kMaxUnitSpecs];
uint16_t g_anUnitSpecCount[kMaxPlayers];

const UnitSpec* GetUnitSpec(int nPlayer, int nSpecIndex)
{
    if (nPlayer < 0 || nPlayer >= kMaxPlayers) return nullptr;
    // The second bound protects the array should a count exceed it.
    if (nSpecIndex < 0 || nSpecIndex >= g_anUnitSpecCount[nPlayer] || nSpecIndex >= kMaxUnitSpecs)
        return nullptr;
    return &g_aUnitSpecs[nPlayer][nSpecIndex];
}
