// Where a building may go and which way it faces: spiral searches for flat building
// ground or shore, the ring search around a planned building, the land reachability test
// and the facings (declared as members of CObjectGrid in ObjectGrid.h).
#pragma once

#include "ai/BasePlan.h"

#include <cstdint>

// A found cell: its centre (y always 0), column and row; all zero when nothing was found.
struct SiteResult {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    int32_t nColumn = 0;
    int32_t nRow = 0;
};

// The type code of the building that stands on the coast.
constexpr uint32_t kShoreBuildingType = 0x60104;
