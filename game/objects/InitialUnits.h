// The level-start choice of initial units: fixed lists for scripted levels and random
// affordable picks for random starts. Every random draw is a GameRand draw.
#pragma once

struct UnitSpec;

// The unit record (in player 0's table) of the n-th unit of a scripted level; an n past the list
// (above 17, or 22 with water) is replaced by one drawn at random.
int ChooseInitialUnitSpec(int n, int bWater);

// The player can pay the unit record's credit price (GetSpecPrice; the other four stocks cost
// nothing).
bool CanAffordSpec(const UnitSpec* pSpec, int nPlayer);
// Subtracts the unit record's credit price from the player's stocks.
void PaySpec(int nPlayer, const UnitSpec* pSpec);

// One pick of a random start: the first (n = 0) is the player's first 0x100A04 unit, later
// ones try armoured, other, special and infantry units in turn. The chosen unit record is paid.
// -1 when nothing could be picked.
int PickRandomInitialUnit(int nPlayer, int bWater, int n);
int PickFirstUnit(int nPlayer);
int PickArmouredUnit(int nPlayer, int bWater);
int PickOtherUnit(int nPlayer, int bWater);
int PickSpecialUnit(int nPlayer, int bWater);
int PickInfantryUnit(int nPlayer, int bWater);
