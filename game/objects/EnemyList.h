// The enemy list of armed units: target geometry, visibility, preference ranking,
// acceptance and reachability, the periodic refresh and the choice of the next enemy.
// The operations are members of CArmed (objects/Armed.h); this file holds the grid's front
// test and the sighting flag.
#pragma once

#include <cstdint>

class CGameObject;

// The grid's answer for a unit's front at (x, z): 1 when the unit's planner does not test
// the grid, when there is no grid, or when the four cells at the corners of the square of
// half-side max(2 x the unit's radius, 10) around the point all carry one of the unit's
// pass bits; 0 otherwise (the front is closed to the unit).
int IsBlockedForUnit(CGameObject* pUnit, float x, float z);

// Set by a scan that saw something.
extern bool g_bEnemySighted;

// The sighting flag back to its start value (between matches).
void ResetEnemyListGlobals();
