// The unit records of the small worlds the fuzz targets build: every player has a building
// (0xA01, 100 hit points) as record 0 and a moving unit (0x408201, 50 hit points) as record 1.
#pragma once

#include "objects/UnitRecord.h"

inline void GiveEveryPlayerTwoUnitRecords()
{
    for (int p = 0; p < kMaxPlayers; ++p) {
        g_aUnitSpecs[p][0] = UnitSpec{};
        g_aUnitSpecs[p][0].nIndex = 0;
        g_aUnitSpecs[p][0].nTypeCode = 0xA01;
        g_aUnitSpecs[p][0].nHitPoints = 100;
        g_aUnitSpecs[p][1] = UnitSpec{};
        g_aUnitSpecs[p][1].nIndex = 1;
        g_aUnitSpecs[p][1].nTypeCode = 0x408201;
        g_aUnitSpecs[p][1].nHitPoints = 50;
        g_anUnitSpecCount[p] = 2;
    }
}
