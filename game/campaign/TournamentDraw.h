// The tournament's draw members of the component library "COMPNENT.QBL": 31 rounds of 16
// matches of 8 little-endian team numbers (1-based, 0 none), one member per team count.
#pragma once

#include "Tournament.h"

#include <cstddef>
#include <string>

constexpr size_t kDrawMemberSize = 15872;
static_assert(kDrawMemberSize == sizeof(TournamentState::anDraw));

// Whether a draw member can be taken for a tournament of nTeams teams: exactly its size, every
// team number 0..nTeams. False with the reason.
bool CheckDrawMember(const void* pData, size_t cbData, int nTeams, std::string* pstrWhy);
