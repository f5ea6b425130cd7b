// Where a building may go and which way it faces: spiral searches for flat building
// ground or shore, the ring search around a planned building, the land reachability test
// and the facings (declared as members of CObjectGrid in ObjectGrid.h).
#pragma once

#include <cstdint>

// A found cell: its centre (y always 0), column and row; all zero when nothing was found.
struct SiteResult {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    int32_t nColumn = 0;
    int32_t nRow = 0;
};

// The computer player's record of one planned or standing building, as far as the site
// searches read and write it.
struct CBasePlanEntry {
    uint16_t oiBuilding = 0xFFFF;
    // Search rectangle: column minimum, column maximum, row minimum, row maximum.
    int32_t aSearch[4] = {0, 0, 0, 0};
    // Shore rectangle, the same four.
    int32_t aShore[4] = {0, 0, 0, 0};
    int32_t nColumn = 0;
    int32_t nRow = 0;
};

// The type code of the building that stands on the coast.
constexpr uint32_t kShoreBuildingType = 0x60104;
