// The enemy list of armed units: target geometry, visibility, preference ranking,
// acceptance and reachability, the periodic refresh and the choice of the next enemy.
// The operations are members of CArmed (objects/Armed.h); this file holds what the list
// needs from subsystems that are not built yet.
#pragma once

#include <cstdint>

class CGameObject;

struct EnemyListHooks {
    // A land mine is visible to the player.
    bool (*pfnMineVisibleTo)(CGameObject* pMine, int nPlayer) = nullptr;
    // The armed detector ship has been pinged by the player.
    bool (*pfnIsPingedBy)(CGameObject* pShip, int nPlayer) = nullptr;
    // The aircraft's busy word (the member that follows the armed part).
    int32_t (*pfnAircraftBusy)(CGameObject* pAircraft) = nullptr;
    // The object grid's front test of a unit at a point: 0 when the point is open to the
    // unit's planner, 1 when it is blocked or the planner does not test the grid. Without
    // the hook the answer is 1.
    int (*pfnIsBlockedForUnit)(CGameObject* pUnit, float x, float z) = nullptr;
    // A computer player's sighting note.
    void (*pfnNoteSighting)(int nPlayer, uint16_t oi, int nTask) = nullptr;
};
extern EnemyListHooks g_EnemyListHooks;

// Set by a scan that saw something.
extern bool g_bEnemySighted;

// The sighting flag back to its start value (between matches).
void ResetEnemyListGlobals();
// Every hook back to "none".
void ResetEnemyListHooks();
