// An empty world of 6,000 x 6,000 for the benchmarks that birth their own units: every player
// has a building (0xA01) as unit record 0 and a moving unit (0x408201) as record 1, both of
// 100 hit points; the match setup is reset.
#pragma once

#include "match/GameSetup.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "objects/UnitRecord.h"

inline void EmptyBenchWorld()
{
    ResetAllGlobals();
    InitMapSquares(0.0f, 0.0f, 6000.0f, 6000.0f);
    for (int p = 0; p < kMaxPlayers; ++p) {
        for (int s = 0; s < 2; ++s) {
            g_aUnitSpecs[p][s] = UnitSpec{};
            g_aUnitSpecs[p][s].nIndex = s;
            g_aUnitSpecs[p][s].nTypeCode = s == 0 ? 0xA01 : 0x408201;
            g_aUnitSpecs[p][s].nHitPoints = 100;
        }
        g_anUnitSpecCount[p] = 2;
    }
    g_GameSetup.Reset();
}
