// Where new units of a player appear: the two reference points of a base and the rings
// of places around a start point that spread a group of new units. All of it runs in the
// simulation and gives the same places on every machine.
#pragma once

#include "3dmath.h"

// The middle of the bounding box of the player's buildings; without buildings the position
// of the player's first object; without objects (0, 0, 0).
Vec3 GetPlayerBaseCentre(int nPlayer);

// The player's official entry door nearest p; without one a point on the map edge nearest
// p, 200 inside the map, at height 0.
Vec3 GetUnitEntryPoint(int nPlayer, const Vec3& p);

// A water route node lies within 10000 of the position.
bool IsNearRouteNodeOfKind32(const Vec3& p);

constexpr float kLandRingSpacing = 12.0f;
constexpr float kShipRingSpacing = 14.0f;

// Places for nCount land units in rings around the player's start position (spacing 12,
// grid mask 1). Returns the number of places found: fewer than nCount only when the rings
// have grown wholly outside the map (or no world is loaded). A candidate whose grid test
// (60 around it) lies wholly outside the map is not tested: no cell of the map is under it.
int PlaceInRings(const Vec3* pStarts, Vec3* pOut, int nCount, int nPlayer);
// The same for ships around the water route node nearest the start (spacing 14, mask 32);
// 0 when the route graph has no water node.
int PlaceShipsInRings(const Vec3* pStarts, Vec3* pOut, int nCount, int nPlayer);

// The candidates of ring r around (cx, cz) with spacing s, in the order they are tested:
// west column, then south and north row points in turn, then east column (8 r + 8 points).
// Returns the number written (at most nMax).
int GetRingCandidates(float cx, float cz, float s, int r, Vec3* pOut, int nMax);

// Places for nCount units of the player whose unit record indices are given: with bWater the
// ships (type bits 0x80200) take ship places and the others land places, each kind counted
// from its first place. A unit without a place keeps (0, 0, 0).
void PlaceUnitsAround(const Vec3* pStarts, Vec3* pOut, int nCount, int nPlayer, const int* pnSpecs,
                      int bWater);
