// The handlers of the commands that move units: move with spread, formation moves,
// waypoints, following, speed, path and move-type settings and the cancel order. They run
// in the command's slice on every machine and give their orders through the navigator.
#pragma once

#include "3dmath.h"

#include <cstddef>
#include <cstdint>

struct CGameMessage;
class CGameObject;

// The follow order (11): the ids in room for 220 from 26, then one offset (x, z) per id.
constexpr int kFollowFormationMaxUnits = 220;
constexpr int32_t kFollowFormationOffsets = 26 + 2 * kFollowFormationMaxUnits;   // 466
constexpr int32_t FollowFormationSize(int nUnits) { return kFollowFormationOffsets + 8 * nUnits; }
// The route order of a battle plan (38): target at 12, fire order at 24, the leg's formation
// name at 28, speed limit at 92, count at 96, ids from 98.
constexpr int kPlanRouteMaxUnits = 100;
constexpr size_t kPlanRouteName = 28;
constexpr size_t kPlanRouteNameBytes = 64;
constexpr int32_t kPlanRouteIds = 98;

void OnCommandMoveTo(const CGameMessage* pMessage);            // 15
void OnCommandFollowFormation(const CGameMessage* pMessage);   // 11
void OnCommandFormationPlace(const CGameMessage* pMessage);    // 99
void OnCommandGroupOrder(const CGameMessage* pMessage);        // 100
void OnCommandAddWaypoint(const CGameMessage* pMessage);       // 36
void OnCommandStopFollowing(const CGameMessage* pMessage);     // 5
void OnCommandSetPathMode(const CGameMessage* pMessage);       // 32
void OnCommandSetMoveType(const CGameMessage* pMessage);       // 34
void OnCommandSetSpeedLimit(const CGameMessage* pMessage);     // 12
void OnCommandSetMoveValue(const CGameMessage* pMessage);      // 103
void OnCommandCancel(const CGameMessage* pMessage);            // 26
void OnCommandPlanRoute(const CGameMessage* pMessage);         // 38
// Whether a route order's formation name asks for a formation (neither empty nor " none").
bool PlanRouteNamesFormation(const char* pszName);

// Where a unit of a group goes: with spread mode 2 it keeps its place in the group
// (target + unit position - centre), any other mode sends it to the target itself (so
// does mode 2 when the kept place lies beyond the float range).
Vec3* GetMoveDestination(Vec3* pOut, const Vec3* pCentre, const Vec3* pTarget, const Vec3* pUnitPos, int nSpreadMode);
// The mean world position of the live objects among the ids; (0, 0, 0) when none.
Vec3* GetGroupCentre(Vec3* pOut, int nCount, const uint16_t* pIds);
// A vector of the length in the x-z plane at a GameRand angle.
Vec3* RandomGroundVector(Vec3* pOut, float fLength);
// One offset per id (zero for ids that are not live): the group spread out from its
// centre by spacing to 1.5 x spacing; with bGather units farther out than that are
// pulled in by it and the nearer ones stay.
void BuildFormationOffsets(Vec3* pOffsets, const Vec3* pCentre, int nCount, const uint16_t* pIds, float fSpacing,
                           int bGather);
// The entrance's transit record lets its unit go and is deleted.
void ClearEntranceTransit(CGameObject* pEntrance);
// A unit queued at a tunnel entrance leaves the queue (the move, follow, enter and
// cancel orders).
void LeaveEntranceQueue(CGameObject* pUnit);
