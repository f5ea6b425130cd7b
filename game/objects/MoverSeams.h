// What the moving unit classes need of subsystems that are built later: buildings and
// their queues and stocks, the service units and their searches, the base plan, the
// computer player, radio messages, blasts, the armed units' ammunition and the spinning
// sensor. Each later owner installs its function; until then nothing happens and every
// search answers "none". Tests install recording stand-ins.
#pragma once

#include "3dmath.h"

#include <cstdint>

class CGameObject;
class CMoveable;
struct ObjectBirthMessage;
struct UnitSpec;

struct MoverHooks {
    // The blast of a kamikaze unit, applied at once.
    void (*pfnApplyBlast)(const struct KamikazeBlast* pBlast) = nullptr;
    // Radio message about a unit (22: low fuel).
    void (*pfnPostRadioEvent)(int nEvent, uint16_t oi) = nullptr;
    // Resource deposits around a position are discovered for a player.
    void (*pfnDiscoverDeposits)(int nPlayer, const Vec3* pPos) = nullptr;
    // The track records of a heavy ground unit appended to the landscape tile it stands
    // on (the tile decides whether a second, wider record is due).
    void (*pfnAddTrack)(CMoveable* pUnit, const Vec3* pFrom, const Vec3* pTo, float fWidth) = nullptr;
    // The 16-bit consumption figure of the engine part of a designed unit (0: none).
    int (*pfnEngineConsumption)(const UnitSpec* pSpec) = nullptr;
    // Aircraft service: the home airfield and the return order.
    uint16_t (*pfnHomeAirfield)(CMoveable* pAircraft) = nullptr;
    void (*pfnReturnToAirfield)(uint16_t oiAirfield, uint16_t oiAircraft) = nullptr;

    // Construction trucks: the owner's truck chain, the base plan and the building.
    void (*pfnAddConstructionTruck)(int nPlayer, CGameObject* pTruck) = nullptr;
    void (*pfnRemoveConstructionTruck)(int nPlayer, CGameObject* pTruck) = nullptr;
    // The base plan has an entry for the truck; adds one; gives it the building's index;
    // drops it.
    bool (*pfnBasePlanHasEntry)(int nPlayer, CGameObject* pTruck) = nullptr;
    void (*pfnBasePlanAdd)(int nPlayer, CGameObject* pTruck) = nullptr;
    void (*pfnBasePlanSetBuilding)(int nPlayer, CGameObject* pTruck, uint16_t oiBuilding) = nullptr;
    void (*pfnBasePlanRemove)(int nPlayer, CGameObject* pTruck) = nullptr;
    // The new building takes its stocks.
    void (*pfnSetStock)(CGameObject* pBuilding, int nResource, int32_t nValue) = nullptr;
    // The computer player files a unit it has built.
    void (*pfnOnUnitBuilt)(int nPlayer, CGameObject* pUnit) = nullptr;
    // The value of a resource (0..10) in a building unit record's resource table.
    int32_t (*pfnSpecResource)(const UnitSpec* pSpec, int nResource) = nullptr;
    // The player is a computer player.
    bool (*pfnIsComputerPlayer)(int nPlayer) = nullptr;
    // What a computer player learns in a fight (empty: nothing). A unit of nPlayer noticed
    // an enemy object; nTaskIndex is the spotting unit's task table index, -1 when none.
    void (*pfnOnEnemySpotted)(int nPlayer, uint16_t oiSeen, int nTaskIndex) = nullptr;
    // An object of nPlayer was hit by pAttacker for nDamage.
    void (*pfnOnAttacked)(int nPlayer, CGameObject* pHit, CGameObject* pAttacker, int nDamage) = nullptr;
    // One of nPlayer's turrets was destroyed.
    void (*pfnOnTurretDestroyed)(int nPlayer) = nullptr;
};
extern MoverHooks g_MoverHooks;

// The blast of a kamikaze unit: type 65, size 40, strength, centre, radius, source and
// the owner's player number.
struct KamikazeBlast {
    int32_t nType = 65;
    int32_t nSize = 40;
    int32_t nZero = 0;
    int32_t nStrength = 0;
    Vec3 vCentre;
    int32_t nRadius = 0;
    uint16_t oiSource = 0xFFFF;
    int32_t nPlayer = 0;
};

// Puts every hook back to "none".
void ResetMoverHooks();
