// What the economy needs of subsystems that come later: the in-game interface's production
// panel and unit groups, the visual effects of the service units, the turning building's
// marker and the official entry door's clean-up when it packs up. Each later owner
// installs its function; an empty hook does nothing and answers "none". Tests install
// recording stand-ins and read them.
//
// Radio events, information rows and effect spawns of the economy go through the game
// objects' own hooks (g_ObjectInterfaceHooks.pfnPostRadioEvent, AddInfoBarF / AddInfoText of
// ObjectInfo.h, g_ObjectEffectHooks.pfnSpawnEffect), so one stand-in records them for every
// class; the computer player files a built unit through g_MoverHooks.pfnOnUnitBuilt
// (CCompPlayer::OnUnitBuilt). The economy's classes append their own hooks at the end of
// EconomyHooks.
#pragma once

#include "3dmath.h"

#include <cstdint>

class C3DObject;
class CGameObject;
struct CEuler;

struct EconomyHooks {
    // The production panel of the local player shows the building's state anew.
    void (*pfnRefreshProductionPanel)(CGameObject* pBuilding) = nullptr;
    // A new unit joins one of its owner's unit groups (0..9).
    void (*pfnJoinUnitGroup)(CGameObject* pUnit, int nGroup) = nullptr;
    // Sparks of a repair at a point of the serviced unit (presentation only).
    void (*pfnSparks)(CGameObject* pAt, const Vec3* pPos) = nullptr;
    // The wake of a ship is started or stopped (presentation only).
    void (*pfnShipWake)(CGameObject* pShip, bool bOn) = nullptr;
    // The marker that shows allies a turning building's target heading: placed at the
    // position with the target rotation (pMarker null: made first), it is the marker that
    // the building keeps; deleting it detaches it from its parent first.
    C3DObject* (*pfnPlaceRotationMarker)(CGameObject* pBuilding, C3DObject* pMarker, const Vec3* pPos,
                                         const CEuler* pTarget) = nullptr;
    void (*pfnDeleteRotationMarker)(C3DObject* pMarker) = nullptr;
    // The official entry door's own clean-up when it leaves the game by packing up.
    void (*pfnEntryDoorPackedUp)(CGameObject* pDoor) = nullptr;
    // A radio message to the local player about two objects (a transporter's route between
    // two buildings: 17 refused, 18 set).
    void (*pfnPostRadioEventPair)(int nEvent, uint16_t oiFirst, uint16_t oiSecond) = nullptr;
    // A resource or fuel transporter on a trip (trip state not 0): the consumer it carries
    // to and the kind; false when it is on none.
    bool (*pfnTransporterTrip)(CGameObject* pTransporter, uint16_t* poiConsumer, int* pnKind) = nullptr;

    // The service units. Their sparks in the step's colour at a point above the served
    // object (presentation only).
    void (*pfnServiceSparks)(CGameObject* pTarget, const Vec3* pAt, uint32_t dwColour) = nullptr;
    // The ids of the local player's own selection in selection order (at most nMax); the count.
    int (*pfnOwnSelection)(uint16_t* pIds, int nMax) = nullptr;
    // A mine layer as a service target: the mines it has placed (m_usMinesPlaced), and
    // reloading n of them (RestockMines), which answers the ammunition they weigh.
    int (*pfnMinesPlaced)(CGameObject* pMineLayer) = nullptr;
    int32_t (*pfnRestockMines)(CGameObject* pMineLayer, int nMines) = nullptr;

    // The production panel's items of the local player, one per unit record it offers:
    // the item's key (-1: none), one more order of the item at a factory, one order of it
    // ended or removed, its progress (-1 clears it), and command 90's edit of the item at
    // a factory (bAdd 1 gains an order, 0 loses one).
    int32_t (*pfnGetProductionItemKey)(int nSpecIndex) = nullptr;
    void (*pfnAddProductionItemFactory)(int32_t nKey, uint16_t oiFactory) = nullptr;
    void (*pfnUpdateProductionItem)(int32_t nKey, uint16_t oiFactory) = nullptr;
    void (*pfnSetProductionItemProgress)(int32_t nKey, int nPercent) = nullptr;
    void (*pfnEditProductionItem)(int32_t nKey, uint16_t oiFactory, int bAdd) = nullptr;
    // A radio event about an object with a value (27: a factory lacks material for the
    // unit record of that index).
    void (*pfnPostRadioEventValue)(int nEvent, uint16_t oi, int32_t nValue) = nullptr;
    // A factory's part of its building's halt when packing up begins: the door hides, the
    // factory builds nothing more and drops its current order.
    void (*pfnHaltFactory)(CGameObject* pFactory) = nullptr;
    // Trade: a plain entry of the local player's radio-message window (no object, no
    // action); the window drops it when ten messages are already shown.
    void (*pfnPushRadioText)(const char* pszText) = nullptr;
    // Trade: the index of the player's first living airfield, 0xFFFF when none (for the
    // base controller of a shared army, the control partner's).
    uint16_t (*pfnFindPlayerAirfield)(int nPlayer) = nullptr;
    // Packing up begins: a resource-holding building lets its assigned transporter go (both
    // links cleared), and a resource or fuel transporter in its door takes its own release
    // step.
    void (*pfnReleaseAssignedTransporter)(CGameObject* pBuilding) = nullptr;
    void (*pfnReleaseTransporterAtDoor)(CGameObject* pTransporter, CGameObject* pBuilding) = nullptr;
};
extern EconomyHooks g_EconomyHooks;

// Puts every hook of EconomyHooks back to "none".
void ResetEconomySeams();
