/*
 * Holds the three global hook tables, whose hooks start out null, and picks a carrier's class by
 * its exact Type.
 */
#include "OrderSeams.h"

#include "objects/GameObject.h"

EconomyOrderHooks g_EconomyOrderHooks;
UnitKindOrderHooks g_UnitKindOrderHooks;
DoorOrderHooks g_DoorOrderHooks;

CarrierKind GetCarrierKind(const CGameObject* pObject)
{
    // CarrierNone is -1, so it must be ruled out before the result indexes aCarriers.
    if (!pObject) return CarrierNone;
    switch (pObject->Type) {
    case 0x1A01: return CarrierTransportVehicle;
    case 0x19A01: return CarrierTransportAircraft;
    case 0x19A02: return CarrierParaDropPlane;
    case 0x81A01: return CarrierTransportShip;
    default: return CarrierNone;
    }
}

void ResetOrderSeams()
{
    g_EconomyOrderHooks = EconomyOrderHooks();
    g_UnitKindOrderHooks = UnitKindOrderHooks();
    g_DoorOrderHooks = DoorOrderHooks();
}
