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
    // The aircraft's flight-state word and its busy word.
    uint32_t (*pfnFlightState)(CGameObject* pAircraft) = nullptr;
    int32_t (*pfnAircraftBusy)(CGameObject* pAircraft) = nullptr;
    // The point is blocked for the unit on the object grid (1 when the planner does not
    // test the grid).
    int (*pfnIsBlockedForUnit)(CGameObject* pUnit, float x, float z) = nullptr;
    // A computer player's sighting note.
    void (*pfnNoteSighting)(int nPlayer, uint16_t oi, int nTask) = nullptr;
    // Radio message nEvent about an object.
    void (*pfnPostRadioEvent)(int nEvent, uint16_t oi) = nullptr;
};
extern EnemyListHooks g_EnemyListHooks;

// Set by a scan that saw something.
extern bool g_bEnemySighted;

void ResetEnemyListGlobals();
