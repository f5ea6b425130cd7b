// The transporters' game commands: a route's kind and producer (86) and refuelling a unit (95).
#include "economy/FuelTransporter.h"
#include "economy/ResourceTransporter.h"
#include "match/CommandValidator.h"
#include "match/GameMessage.h"
#include "match/OrderGroups.h"
#include "match/Teams.h"
#include "objects/Moveable.h"
#include "objects/UnitRecord.h"

namespace {

constexpr size_t kTransporterOffset = 12;
constexpr size_t kSecondIdOffset = 14;
constexpr size_t kRouteKindOffset = 16;

CGameObject* LiveObject(uint16_t oi)
{
    CGameObject* p = GetGameObject(oi);
    return p && !(p->State & STATE_DESTROYED) ? p : nullptr;
}

// 86: the transporter (the sender's, checked by the row) and the producer must be live, the
// producer the sender's too, the kind one of the eleven.
bool CheckTransporterSet(const CGameMessage* pMessage, int nSender)
{
    if (!AsResourceTransporter(LiveObject(ReadMessageU16(pMessage, kTransporterOffset))))
        return RefuseCommand(pMessage, "not a transporter");
    const CGameObject* pProducer = LiveObject(ReadMessageU16(pMessage, kSecondIdOffset));
    if (!pProducer)
        return RefuseCommand(pMessage, "producer is not there");
    if (!SenderMayOrder(nSender, int(pProducer->m_wPlayer)))
        return RefuseCommand(pMessage, "producer is not the sender's");
    const int32_t nKind = ReadMessageI32(pMessage, kRouteKindOffset);
    if (nKind < 0 || nKind >= kTransportResourceKinds)
        return RefuseCommand(pMessage, "kind out of range");
    return true;
}

void OnCommandTransporterSet(const CGameMessage* pMessage)
{
    CResourceTransporter* pTruck = AsResourceTransporter(LiveObject(ReadMessageU16(pMessage, kTransporterOffset)));
    if (pTruck)
        pTruck->SetRoute(ReadMessageI32(pMessage, kRouteKindOffset), ReadMessageU16(pMessage, kSecondIdOffset));
}

// 95: the truck (the sender's) is a live fuel truck; the unit is live and belongs to the
// truck's owner or to an ally of his.
bool CheckRefuel(const CGameMessage* pMessage, int)
{
    const CGameObject* pTruck = LiveObject(ReadMessageU16(pMessage, kTransporterOffset));
    if (!pTruck || pTruck->Type != uint32_t(kTypeFuelTransporter))
        return RefuseCommand(pMessage, "not a fuel truck");
    const CGameObject* pUnit = LiveObject(ReadMessageU16(pMessage, kSecondIdOffset));
    if (!pUnit)
        return RefuseCommand(pMessage, "unit is not there");
    if (pUnit->m_wPlayer != pTruck->m_wPlayer && !ArePlayersAllied(pTruck->m_wPlayer, pUnit->m_wPlayer))
        return RefuseCommand(pMessage, "unit is neither the owner's nor an ally's");
    return true;
}

void OnCommandRefuel(const CGameMessage* pMessage)
{
    CGameObject* pTruckObject = LiveObject(ReadMessageU16(pMessage, kTransporterOffset));
    if (!pTruckObject || pTruckObject->Type != uint32_t(kTypeFuelTransporter))
        return;
    auto* pTruck = static_cast<CFuelTransporter*>(AsResourceTransporter(pTruckObject));
    CGameObject* pUnitObject = LiveObject(ReadMessageU16(pMessage, kSecondIdOffset));
    CMoveable* pUnit = pUnitObject && (pUnitObject->Type & TYPE_MOVING) ? AsMoveable(pUnitObject) : nullptr;
    if (!pTruck || !pUnit || !pUnit->m_pSpec || !pUnit->m_pSpec->pPartRecord || !(pUnit->m_fFuelGuzzled > 0.0f))
        return;
    pTruck->Refuel(pUnit->m_oi, pUnit->m_fFuelGuzzled);
}

const OrderHandler kHandlers[] = {
    {CMD_TRANSPORTER_SET, OnCommandTransporterSet},
    {CMD_REFUEL, OnCommandRefuel},
};

using S = CommandShape;
const CommandRule kRules[] = {
    // type               shape     size count ids player sender object entry max check
    {CMD_TRANSPORTER_SET, S::Fixed, 20,  -1,   -1, -1,    false, 12,    0,    0,  CheckTransporterSet},
    {CMD_REFUEL,          S::Fixed, 16,  -1,   -1, -1,    false, 12,    0,    0,  CheckRefuel},
};

} // namespace

OrderGroup TransportOrderGroup() { return {kHandlers, kRules}; }
