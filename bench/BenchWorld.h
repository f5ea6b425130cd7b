// An empty world of 6,000 x 6,000 for the benchmarks that birth their own units: every player
// has a building (0xA01) as unit record 0 and a moving unit (0x408201) as record 1, both of
// 100 hit points; the match setup is reset.
#pragma once

#include "match/GameRules.h"
#include "match/GameSetup.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "movement/ObjectGrid.h"
#include "objects/UnitRecord.h"

#include <cfenv>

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

// Open ground of 3,000 x 3,000 with its object grid for the movement benchmarks, rounding
// toward zero as the simulation does: player 0 is a computer player and has one unit record,
// a tank (0xA05) of 100 hit points and speed 30, which is returned for the benchmark to birth.
inline UnitSpec& OpenGroundTankWorld()
{
    std::fesetround(FE_TOWARDZERO);
    ResetAllGlobals();
    InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
    g_pObjectGrid = new CObjectGrid(nullptr, 30.0f);
    g_GameRules.m_adwPlayerState[0] |= 0x4;
    g_nSliceLength = 300;
    UnitSpec& spec = g_aUnitSpecs[0][0];
    spec = UnitSpec{};
    spec.nTypeCode = 0xA05;
    spec.nHitPoints = 100;
    spec.ground.wSpeed = 30;
    g_anUnitSpecCount[0] = 1;
    return spec;
}
