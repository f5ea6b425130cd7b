#include "OrderGroups.h"
#include "match/MovementOrders.h"

void OnCommandMoveTo(const CGameMessage*) {}
void OnCommandFollowFormation(const CGameMessage*) {}
void OnCommandFormationPlace(const CGameMessage*) {}
void OnCommandGroupOrder(const CGameMessage*) {}
void OnCommandAddWaypoint(const CGameMessage*) {}
void OnCommandStopFollowing(const CGameMessage*) {}
void OnCommandSetPathMode(const CGameMessage*) {}
void OnCommandSetMoveType(const CGameMessage*) {}
void OnCommandSetSpeedLimit(const CGameMessage*) {}
void OnCommandSetMoveValue(const CGameMessage*) {}
void OnCommandCancel(const CGameMessage*) {}
Vec3* GetMoveDestination(Vec3* pOut, const Vec3*, const Vec3*, const Vec3*, int) { return pOut; }
Vec3* GetGroupCentre(Vec3* pOut, int, const uint16_t*) { return pOut; }
Vec3* RandomGroundVector(Vec3* pOut, float) { return pOut; }
void BuildFormationOffsets(Vec3*, const Vec3*, int, const uint16_t*, float, int) {}
void ClearEntranceTransit(CGameObject*) {}
void LeaveEntranceQueue(CGameObject*) {}

OrderGroup MovementOrderGroup() { return {}; }
