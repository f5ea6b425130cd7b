// Searches of a player's unit specifications by type code, name or part, the per-player
// index of the unit records of 24 frequently needed type codes and 5 named kinds, and the
// search for a player's nearest object of a unit record.
//
// Every search walks a unit record table from index 0 and takes the first match.
#pragma once

#include "3dmath.h"

#include <cstdint>

struct UnitSpec;

const UnitSpec* FindSpecByType(int32_t nType, const UnitSpec* pSpecs, int nCount);
// -1 when no unit record has the type.
int FindSpecIndexByType(int32_t nType, const UnitSpec* pSpecs, int nCount);
// Names compare without regard to case; -1 when none matches (or the name is null).
int FindSpecIndexByName(const char* pszName, const UnitSpec* pSpecs, int nCount);
// The n-th unit record (counting from 1) of the type, or -1.
int FindNthSpecIndexByType(int n, int32_t nType, const UnitSpec* pSpecs, int nCount);
// The first designed unit record (design kind 5) of the type one of whose parts has the part
// type, or -1.
int FindSpecIndexByTypeAndPart(int32_t nType, int32_t nPartType, const UnitSpec* pSpecs, int nCount);

// The same searches over one player's table (an empty table for a player outside 0..7).
int FindPlayerSpecIndexByType(int nPlayer, int32_t nType);
int FindPlayerNthSpecIndexByType(int nPlayer, int n, int32_t nType);

// The unit record index tables: 24 keyed by type code, 5 by kind, each one entry per player.
constexpr int kSpecIndexTypeTables = 24;
constexpr int kSpecIndexKindTables = 5;
constexpr int kSpecIndexTables = kSpecIndexTypeTables + kSpecIndexKindTables;
// The type codes of the first 24 tables, in the order they are built.
extern const int32_t g_anSpecIndexTypes[kSpecIndexTypeTables];
// The standard building kinds, found by the names of their unit records.
enum StandardKind {
    KIND_STEEL_WORKS = 0,
    KIND_AMMUNITION_WORKS = 1,
    KIND_COAL_MINE = 2,
    KIND_IRON_ORE_MINE = 3,
    KIND_PHOSNIT_MINE = 4,
};
// The text numbers of the names of kinds 0..4: 1021 steel works, 1022 ammunition works,
// 1016 coal mine, 1018 iron-ore mine, 1017 phosnit mine.
extern const int g_anSpecKindTexts[kSpecIndexKindTables];
extern int32_t g_aSpecIndexTables[kSpecIndexTables][8];

// All 29 tables to -1.
void ResetSpecIndex();
// Resets, then fills the tables of players 0..nPlayers-1; run after the armies' unit records
// are loaded.
void BuildSpecIndex(int nPlayers);
// The table entry; 0 for a type code that has no table (or a player outside 0..7).
int GetSpecIndexForType(int32_t nType, int nPlayer);
// The table entry of kind 0..4; 0 for another kind.
int GetSpecIndexForKind(int nKind, int nPlayer);

// Id of the player's live object of the unit record nearest the position (x, y and z), the first
// of equal distances; 0xFFFF when there is none.
uint16_t FindNearestObjectOfSpec(int nPlayer, const Vec3* pPos, int nSpecIndex);
