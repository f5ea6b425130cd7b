// The flight floor and the planner's shared state: the height an airborne aircraft keeps
// above the ground, inside the landscape from the ground itself and beyond its edge from
// an 8 x 8 table of cell heights, and the counter that picks the side of the turn-around
// pattern. The aircraft's own planning passes (UpdateFlight and the rest) are members of
// CAircraft, defined in FlightPlanner.cpp. All of it is simulation code.
#pragma once

#include "3dmath.h"

#include <cstdint>

// The cell height table: 8 x 8 cells over the landscape's x and z extent, entry
// row (z) x 8 + column (x).
constexpr int kFlightCellsPerSide = 8;
constexpr int kFlightCellCount = kFlightCellsPerSide * kFlightCellsPerSide;

// The x and z extent of the landscape's box; all four 0 without a landscape.
void GetLandscapeBounds(float* pMinX, float* pMaxX, float* pMinZ, float* pMaxZ);

// The ground an aircraft's floor is measured from: the landscape's height inside its
// extent (edges included), the cell floor outside it.
float GetFlightFloorHeight(float x, float z);

// Outside the landscape: the cell's height plus the larger of 300 and 1.6 x the distance
// beyond the edge (the larger of the x and z distances). Builds the table when it is empty.
float GetCellFloorHeight(float x, float z);

// Fills each cell with the highest point of the landscape tiles that cover it (0 where no
// tile does). A table built while there is no landscape is not kept.
void BuildCellHeightTable();

// The table's entry for (row, column), building it first when it is empty.
float GetCellHeightEntry(int nRow, int nColumn);

class CAircraft;

// The points an aircraft picks to fly by are held over the level: inside the landscape's
// extent by a margin of the breadth of the turning circle it flies at its fastest (its speed
// diving at the pitch limit, over its turn rate) and the way it flies in a slice at that speed,
// but at most this share of the level's lesser side.
constexpr float kKeepInShare = 0.4f;
float GetKeepInMargin(const CAircraft* pAircraft);
// Moves (x, z) of the point into the landscape's extent less the margin, widened to take in
// pReach when given; true when it moved it. Nothing moves when the extent is not wider than
// twice the margin.
bool KeepPointOverLevel(Vec3* pPoint, float fMargin, const Vec3* pReach = nullptr);
// How far from vFrom along the unit direction (ux, uz), up to fLength, stays over the level
// (the landscape's extent less fMargin on every side); 0 when vFrom lies outside it.
float GetReachOverLevel(const Vec3& vFrom, float ux, float uz, float fLength, float fMargin = 0.0f);

// The turn-around side counter: returns its value and increments it.
uint32_t TakeTurnSideCount();
// The counter's value without taking it, and its value set (a restored match's).
uint32_t GetTurnSideCount();
void SetTurnSideCount(uint32_t dwCount);

// Forgets the cell height table and resets the side counter; the level's reset calls it,
// so that every level builds its own table from its own landscape.
void ResetFlightPlannerGlobals();

