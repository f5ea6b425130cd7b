// What the orders to units in the field and the player orders need of subsystems that are built later: the radio and
// chat window and the markers of the interface, tunnels and their entrances, the rally
// points of factories and entry doors, carriers, the trucks' build queues and the
// production panels. Each later owner installs its function; until then nothing happens
// and every question answers "none". Tests install recording stand-ins.
#pragma once

#include "3dmath.h"

#include <cstdint>

class CGameObject;

struct UnitOrderHooks {
    // Radio message nEvent about a unit and a target (the attack report).
    void (*pfnPostRadioEventPair)(int nEvent, uint16_t oi, uint16_t oiTarget) = nullptr;
    // An order marker of the kind at a position (9: formation place taken, 10: refused).
    void (*pfnSpawnMarker)(int nKind, const Vec3* pPos) = nullptr;
    // A line of chat without an object in the radio and chat window.
    void (*pfnPostChatLine)(const char* pszText) = nullptr;

    // A tunnel entrance passes the point to its tunnel as the exit point (refused while
    // the tunnel is busy).
    void (*pfnSetTunnelExit)(CGameObject* pEntrance, const Vec3* pPos) = nullptr;
    // The tunnel item of a unit travelling inside a tunnel takes a new exit target, or is
    // cancelled.
    void (*pfnRetargetTunnelItem)(CGameObject* pUnit, const Vec3* pPos) = nullptr;
    void (*pfnCancelTunnelItem)(CGameObject* pUnit) = nullptr;
    // The transit record of a tunnel entrance: the unit it holds (0xFFFF none), and its
    // deletion.
    uint16_t (*pfnEntranceTransitUnit)(CGameObject* pEntrance) = nullptr;
    void (*pfnClearEntranceTransit)(CGameObject* pEntrance) = nullptr;

    // A factory whose auto-move value is set, or an entry door whose rally point is
    // pending, takes the point as its rally point; false when it takes none.
    bool (*pfnTakeRallyPoint)(CGameObject* pBuilding, const Vec3* pPos) = nullptr;
    // A loaded carrier unloads at the point (its class's own unload operation).
    void (*pfnUnloadCarrierAt)(CGameObject* pCarrier, const Vec3* pPos) = nullptr;
    // The count of a construction truck's pending build jobs.
    int (*pfnPendingBuildJobs)(CGameObject* pTruck) = nullptr;
    // The amount of a product (0..10) in a truck's pending build record.
    int32_t (*pfnPendingBuildAmount)(CGameObject* pTruck, int nProduct) = nullptr;
    // The production panels: the kind of the type code (and product) is no longer there.
    void (*pfnUpdateUnitButtonInfo)(int nValue, int32_t nTypeCode, int nProduct) = nullptr;
};
extern UnitOrderHooks g_UnitOrderHooks;

// The count of a truck's pending build jobs: the hook's answer, or without it 1 while the
// truck raises its building (0 for any other object).
int PendingBuildJobs(CGameObject* pTruck);

// Puts every hook back to "none".
void ResetUnitOrderSeams();
