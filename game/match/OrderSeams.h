// What the production, purchase, worker, carrier and tunnel orders need of subsystems that
// come later: the buildings with their workers, queues and stocks, the factories, the
// official entry door that hands bought units over, the carriers, the mine layers, the
// service units and the tunnels. Each owner installs its hooks at start-up; an empty hook
// does nothing and answers "none" (tests install recording stand-ins).
//
// Hooks the game objects already offer are used from there and not repeated here: the
// nearest official entry door (g_SpawnHooks), a building's worker count and product
// (g_ObjectUnitHooks), the base plan and a building's turn (g_MoverHooks), the main
// building of a kind (g_ObjectInfoHooks), tunnel entrances and a truck's pending build
// jobs (g_UnitOrderHooks of the unit orders).
#pragma once

#include "3dmath.h"

#include <cstdint>

class CGameObject;
struct UnitSpec;

// The carrier classes, chosen by the carrier's own Type.
enum CarrierKind : int {
    CarrierTransportVehicle = 0,   // 0x1A01
    CarrierTransportAircraft,      // 0x19A01
    CarrierParaDropPlane,          // 0x19A02
    CarrierTransportShip,          // 0x81A01
    CarrierKindCount,
    CarrierNone = -1,
};
// The carrier class of an object by its Type, CarrierNone for any other object.
CarrierKind GetCarrierKind(const CGameObject* pObject);

// The operations of one carrier class.
struct CarrierHooks {
    // CanCarry, the class's own test for a unit to board (empty: refused), and
    // AddToPickUpList.
    bool (*pfnCanCarry)(CGameObject* pCarrier, CGameObject* pUnit) = nullptr;
    void (*pfnAddToPickUpList)(CGameObject* pCarrier, CGameObject* pUnit) = nullptr;
    // PrepareUnload (command 73) and CancelUnload (command 74).
    void (*pfnPrepareUnload)(CGameObject* pCarrier) = nullptr;
    void (*pfnCancelUnload)(CGameObject* pCarrier) = nullptr;
    // m_nUnloadAmount of the class.
    void (*pfnSetUnloadAmount)(CGameObject* pCarrier, int32_t nAmount) = nullptr;
};

// Buildings, factories and the economy's stocks.
struct EconomyOrderHooks {
    // CFactory: drops its current order; starts the next entry of its build queue (on the
    // machine of its owner or the owner's partner: it sends a production command).
    void (*pfnFactoryDropOrder)(CGameObject* pFactory) = nullptr;
    void (*pfnFactoryStartNextOrder)(CGameObject* pFactory) = nullptr;
    // CFactory::SetCurrentOrder, then CFactory::RestartProduction.
    void (*pfnFactorySetCurrentOrder)(CGameObject* pFactory, int32_t nOrder) = nullptr;
    void (*pfnFactoryRestartProduction)(CGameObject* pFactory) = nullptr;
    // m_bAutoMove of a factory, or the pending-rally flag of an official entry door.
    void (*pfnSetAutoMove)(CGameObject* pBuilding, int32_t nValue) = nullptr;
    // m_bJoinGroup and m_nGroupNumber of a factory.
    void (*pfnSetJoinGroup)(CGameObject* pFactory, int32_t bJoin, uint16_t nGroup) = nullptr;
    // CBuilding::StartPackUp: the building packs up into a construction truck.
    void (*pfnStartPackUp)(CGameObject* pBuilding) = nullptr;
    // The building's eject-hold flag.
    void (*pfnSetEjectHold)(CGameObject* pObject, int32_t nValue) = nullptr;
    // CExtractor::AddRemaining.
    void (*pfnAddRemaining)(CGameObject* pExtractor, int32_t nAmount) = nullptr;
    // CRecreationBuilding: the price of nCount more devices of kind i (false: the building
    // has no such device), and CRecreationBuilding::AddDevices.
    bool (*pfnRecreationDevicePrice)(CGameObject* pBuilding, int nKind, int32_t nCount, int32_t* pnPrice) = nullptr;
    void (*pfnAddDevices)(CGameObject* pBuilding, const int32_t* pnAmounts, int nCount) = nullptr;
    // The ammunition and fuel capacity of a unit record (empty: none of ammunition, the
    // unit record's fuel capacity).
    int (*pfnSpecAmmoCapacity)(const UnitSpec* pSpec) = nullptr;
    int (*pfnSpecFuelCapacity)(const UnitSpec* pSpec) = nullptr;

    // Workers and buildings.
    // CBuilding::EjectFirstWorker (false: no free door).
    bool (*pfnEjectFirstWorker)(CGameObject* pBuilding) = nullptr;
    // The building's door sends the unit to its outside point (CDoor::SendUnitToDoor).
    void (*pfnSendUnitToDoor)(CGameObject* pBuilding, uint16_t oiUnit) = nullptr;
    // CResourceTransporter::AssignBuilding.
    void (*pfnAssignTransporter)(CGameObject* pTransporter, CGameObject* pBuilding) = nullptr;
    // The worker lists: m_pWorkersToSend, m_pEjectWorkers, the recreation building's send list.
    void (*pfnAddWorkersToSend)(CGameObject* pBuilding, const int32_t* pIds, int nCount) = nullptr;
    void (*pfnAddEjectWorkers)(CGameObject* pBuilding, const int32_t* pIds, int nCount) = nullptr;
    void (*pfnRecreationAddWorkersToSend)(CGameObject* pBuilding, const int32_t* pIds, int nCount) = nullptr;
    // Radio event pair about a unit and a building, for the unit's local owner.
    void (*pfnPostEventPair)(int nEvent, uint16_t oiUnit, uint16_t oiBuilding) = nullptr;
};
extern EconomyOrderHooks g_EconomyOrderHooks;

// The unit kinds with orders of their own: mine layers, supply ships, repair vehicles and
// deployable units.
struct UnitKindOrderHooks {
    // CMineLayer::GoRestockAt: the layer queues at a stock yard or ammunition plant to restock.
    void (*pfnGoRestockAt)(CGameObject* pMineLayer, CGameObject* pBuilding) = nullptr;
    // CSupplyShip::SetShipYard (null: its replenish state returns to 0).
    void (*pfnSetShipYard)(CGameObject* pShip, CGameObject* pYard) = nullptr;
    // CRepairVehicle: its service state, the service test for a stock yard, the restocking
    // place, ResetService.
    int (*pfnRepairServiceState)(CGameObject* pVehicle) = nullptr;
    bool (*pfnNeedsService)(CGameObject* pVehicle, uint16_t oiYard) = nullptr;
    void (*pfnSetRepairRestock)(CGameObject* pVehicle, CGameObject* pYard) = nullptr;
    void (*pfnResetService)(CGameObject* pVehicle, int nMode) = nullptr;
    // CDeployableUnit::StartPackUp.
    void (*pfnDeployableStartPackUp)(CGameObject* pUnit) = nullptr;
};
extern UnitKindOrderHooks g_UnitKindOrderHooks;

// The official entry door, tunnels and their transit items.
struct DoorOrderHooks {
    // CTunnel::CreateTransitItem (door, unit, value, reference, flag).
    void (*pfnCreateTransitItem)(CGameObject* pDoor, CGameObject* pUnit, int32_t nValue, int32_t nReference,
                                 int32_t nFlag) = nullptr;
    // COfficial_Entry_Door::MarkEntryReady: the waiting entry of the unit gets state 8.
    void (*pfnMarkEntryReady)(CGameObject* pDoor, uint16_t oiUnit) = nullptr;
    // COfficial_Entry_Door::CancelEntry: drops the waiting entry with that id; true with the
    // entry's stored reference when it was found.
    bool (*pfnCancelEntry)(CGameObject* pDoor, int32_t nEntryId, int32_t* pnReference) = nullptr;
    // COfficial_Entry_Door::Cancel_Unit: removes the waiting unit; its stored reference.
    int32_t (*pfnCancelUnit)(CGameObject* pDoor, uint16_t oiUnit) = nullptr;
    // An Enter order to a unit inside a tunnel: CTunnel_Item::SetHeading to one of its doors.
    void (*pfnSetExitDoor)(CGameObject* pUnit, CGameObject* pTarget) = nullptr;
    // The tunnel of an entrance: stop digging, toggle the digging, recall, break out.
    void (*pfnTunnelStopDigging)(CGameObject* pEntrance) = nullptr;
    void (*pfnTunnelToggleDigging)(CGameObject* pEntrance) = nullptr;
    void (*pfnTunnelRecall)(CGameObject* pEntrance) = nullptr;
    void (*pfnTunnelBreakOut)(CGameObject* pEntrance) = nullptr;
    // The carriers, by class.
    CarrierHooks aCarriers[CarrierKindCount];
};
extern DoorOrderHooks g_DoorOrderHooks;

// Puts every hook of this file back to "none".
void ResetOrderSeams();
