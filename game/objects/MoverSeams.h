// What the moving unit classes need of subsystems that are built later: buildings and
// their queues and stocks, the service units and their searches, the armed units'
// ammunition and the spinning sensor. Each later owner installs its function; until then nothing happens and every
// search answers "none". Tests install recording stand-ins.
#pragma once

#include "3dmath.h"

#include <cstdint>

class CGameObject;
class CMoveable;
struct ObjectBirthMessage;
struct UnitSpec;

// A service unit or building found for a unit, with its route cost (0xFFFF: none).
struct ServiceFind {
    uint16_t oi = 0xFFFF;
    float fCost = 0.0f;
};

struct MoverHooks {
    // Searches of the owner's service units: repair vehicle, supply ship and stock yard.
    ServiceFind (*pfnFindNearestRepairVehicle)(CMoveable* pUnit, int nPlayer) = nullptr;
    ServiceFind (*pfnFindNearestSupplyShip)(CMoveable* pUnit, int nPlayer) = nullptr;
    ServiceFind (*pfnFindNearestServiceYard)(CMoveable* pUnit, int nPlayer) = nullptr;
    // The service position of a mobile service unit; false: its own position is used.
    bool (*pfnServicePosition)(CGameObject* pServer, Vec3* pOut) = nullptr;
    // The player whose stock yards serve the owner (the control partner of a base
    // controller); without it the owner.
    int (*pfnServiceYardOwner)(int nPlayer) = nullptr;
    // Building waiting queues and workers.
    void (*pfnAddWaiting)(CGameObject* pBuilding, CGameObject* pUnit) = nullptr;
    void (*pfnRemoveWaiting)(CGameObject* pBuilding, uint16_t oiUnit) = nullptr;
    bool (*pfnIsWaiting)(CGameObject* pBuilding, uint16_t oiUnit) = nullptr;
    // The unit a building's door is reserved for (0xFFFF none), and clearing it.
    uint16_t (*pfnDoorReservedFor)(CGameObject* pBuilding) = nullptr;
    void (*pfnClearDoorReservation)(CGameObject* pBuilding) = nullptr;
    bool (*pfnHasDoor)(CGameObject* pBuilding) = nullptr;
    // The building takes a worker (its record) or, for recreation, a visitor.
    void (*pfnAddWorker)(CGameObject* pBuilding, CGameObject* pWorker) = nullptr;
    // The stocks of the service kinds: resource transporter load, repair vehicle and
    // supply ship fuel and ammunition stocks.
    int (*pfnCarriedBlastSum)(CMoveable* pUnit) = nullptr;

    // The new building turns, sets up its door, takes stocks and workers.
    void (*pfnStartRotation)(CGameObject* pBuilding, const Vec3* pAngles) = nullptr;
    void (*pfnSetUpDoor)(CGameObject* pBuilding) = nullptr;
    void (*pfnReplaceWorkerRecords)(CGameObject* pBuilding, const struct WorkerRecord* pRecords, int nCount) = nullptr;
};
extern MoverHooks g_MoverHooks;

// Puts every hook back to "none".
void ResetMoverHooks();
