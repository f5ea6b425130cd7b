// The corridor walk: the grid cells on the straight line from a unit to the step it drives
// at, each probed with its two neighbours across the line. A line where all three are
// impassable or too steep blocks the unit (status 4); bad ground with an open side gives a
// detour cell, weighed by distance and by height against the lower of the unit and the
// step; blocked cells on the line become obstacle records (Obstacles.h).
//
// The walk itself is the member CPathPlanner::WalkCorridor (PathStep*), defined in
// CorridorWalk.cpp; its answer is left in the obstacle working set.
#pragma once

#include "movement/Obstacles.h"

class CGridCell;

// A blocked cell as an obstacle record of radius fRadius on the pass's segment; 1 when it
// was held, 0 when the segment does not come within fRadius of the cell's centre.
int AddCellObstacle(CGridCell* pCell, float fRadius);

// The detour through the pass cell round the blocked cell: status 2 and g_vDetour set.
// Always 1.
int SetCellDetour(CGridCell* pPass, CGridCell* pBlocked, float fRadius);

// The same on cell centres.
int SetCellDetourAt(Vec2 vPass, Vec2 vBlocked, float fRadius);
