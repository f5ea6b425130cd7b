/*
 * Carries out orders that send workers and units into buildings, steer tunnels, and load or unload
 * carriers, and gives birth to paratroopers. The two tables at the end tie each command to its
 * handler and to a rule with the message layout and an optional check. A check refuses a whole
 * command, while a handler skips single objects that are gone or do not fit. Handlers read fields
 * by byte offset, so a change of layout must be made in the handler, its check and its rule row
 * together. The lasting work is left to the building, carrier, tunnel or unit that the message
 * names.
 */
#include "WorkerOrders.h"

#include "CommandDispatch.h"
#include "GameRules.h"
#include "MatchGlobals.h"
#include "MovementOrders.h"
#include "OrderGroups.h"
#include "Player.h"
#include "Slices.h"
#include "TunnelOrders.h"
#include "economy/Building.h"
#include "economy/RecreationBuilding.h"
#include "economy/RepairVehicle.h"
#include "economy/ResourceTransporter.h"
#include "economy/SupplyShip.h"
#include "interface/InterfaceSeams.h"
#include "objects/Armed.h"
#include "objects/Door.h"
#include "objects/GameObject.h"
#include "objects/Moveable.h"
#include "objects/ObjectFactory.h"
#include "economy/Extractor.h"
#include "objects/UnitRecord.h"
#include "objects/Worker.h"
#include "units/Carrier.h"
#include "units/MineLayer.h"
#include "units/Paratrooper.h"
#include "units/Tunnel.h"

#include "3derr.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t kInsideTunnel = 0x10000;
constexpr int32_t kStockYard = 0x60107;
constexpr int32_t kShipYard = 0x60104;
constexpr uint32_t kRecreationType = 0x102;
constexpr int kRadioBuildingFull = 10;
// The most ids a worker list command can carry within a bundle.
constexpr int32_t kMaxWorkerListIds = int32_t((kBundleCapacity - 18) / 4);

uint16_t U16(const CGameMessage* pMessage, size_t nOffset) { return ReadMessageU16(pMessage, nOffset); }
int32_t I32(const CGameMessage* pMessage, size_t nOffset) { return ReadMessageI32(pMessage, nOffset); }

// Reads a u16 count and then that many u16 ids, two bytes apart, so id 3 of a list starting at 14
// lies at 14 + 2 * 3 = 20. Each id is looked up just before its call, and one without an object is
// passed over. An id listed twice is handed to fn twice.
template <typename Fn>
void ForEachLiveId(const CGameMessage* pMessage, size_t nCountOffset, size_t nIdsOffset, Fn fn)
{
    const uint16_t nCount = U16(pMessage, nCountOffset);
    for (uint16_t i = 0; i < nCount; ++i)
        if (CGameObject* pObject = GetGameObject(U16(pMessage, nIdsOffset + 2 * size_t(i)))) fn(pObject);
}

BirthClass ClassOf(const CGameObject* pObject) { return GetBirthClass(int32_t(pObject->Type)); }
bool IsStructure(const CGameObject* pObject) { return (pObject->Type & TYPE_STRUCTURE) != 0; }
bool IsTunnelEntrance(const CGameObject* pObject)
{
    return GetStructureEntry(int32_t(pObject->Type)).eClass == BirthTunnelEntrance;
}
// Exact type codes, not a class test: OnCommandEnter turns away 0x201 but not 0x204, so the two
// are not interchangeable everywhere.
bool IsResourceTransporter(const CGameObject* pObject) { return pObject->Type == 0x201 || pObject->Type == 0x204; }

void StopUnit(CGameObject* pObject)
{
    CMoveable* pUnit = AsMoveable(pObject);
    if (pUnit && pUnit->HasNavigator()) pUnit->m_Navigator.Stop();
}

int BuildingWorkers(CGameObject* pBuilding)
{
    const CBuilding* p = AsBuilding(pBuilding);
    return p ? p->GetNumWorkers() : 0;
}

// A repair vehicle sent to a stock yard: service there at once when it needs it, else the
// yard becomes its restocking place.
void SendRepairVehicle(CGameObject* pVehicle, CGameObject* pYard)
{
    const CServiceUnit* pService = AsServiceUnit(pVehicle);
    if (pService && pService->NeedsService(pYard->m_oi)) {
        // The service order is built as a complete one-unit message: i32 command and size at 0 and
        // 4, yard at 12, count 1 at 14, vehicle at 16, which makes 18 bytes. Its handler is called
        // directly, so the order takes effect within the current command, and the buffer need only
        // live until that call returns.
        uint8_t abService[18] = {};
        WriteMessageI32(abService, 0, CMD_SERVICE_AT);
        WriteMessageI32(abService, 4, 18);
        WriteMessageU16(abService, 12, pYard->m_oi);
        WriteMessageU16(abService, 14, 1);
        WriteMessageU16(abService, 16, pVehicle->m_oi);
        const CommandEntry entry = GetCommandEntry(CMD_SERVICE_AT);
        if (entry.pfnHandler) entry.pfnHandler(reinterpret_cast<const CGameMessage*>(abService));
    } else if (CRepairVehicle* pRepair = AsRepairVehicle(pVehicle)) {
        pRepair->SetStockYard(pYard->m_oi);
    }
}

// The kinds are tested in order and the first match ends the work, so an armed unit never reaches
// the class switch below. pnWorkers is the building's worker count carried from unit to unit
// through one command; only an admitted worker raises it.
void AssignOne(CGameObject* pUnit, CGameObject* pBuilding, int* pnWorkers)
{
    if (IsResourceTransporter(pUnit)) {
        if (CResourceTransporter* pTruck = AsResourceTransporter(pUnit)) pTruck->AssignToBuilding(pBuilding->m_oi);
        return;
    }
    if (CWorker* pWorker = dynamic_cast<CWorker*>(pUnit)) {
        // The limit is two above the rule's worker number. If GetUnitWorkers() gives 5 and the
        // count stands at 6, the next worker is admitted and makes it 7; the one after him is
        // turned away. Counting at the order, not at the arrival, keeps one long list from sending
        // too many.
        if (*pnWorkers < g_GameRules.GetUnitWorkers() + 2) {
            // The worker gives up his old queue place and his current path before the new building
            // is set.
            pWorker->LeaveBuildingQueue();
            StopUnit(pWorker);
            pWorker->SetBuildingToEnter(pBuilding->m_oi);
            ++*pnWorkers;
        } else {
            // A worker who finds no place is still sent to the building's door, if it has one. The
            // radio message goes out only for the local player's own worker.
            if (CBuilding* pFull = AsBuilding(pBuilding); pFull && pFull->GetDoor())
                pFull->GetDoor()->SendUnitToDoor(pWorker->m_oi);
            if (pWorker->m_wPlayer == g_nLocalPlayer)
                PostRadioEventPair(kRadioBuildingFull, pWorker->m_oi, pBuilding->m_oi);
        }
        return;
    }
    if (CArmed* pArmed = AsArmed(pUnit)) {
        StopUnit(pArmed);
        pArmed->EnterForService(pBuilding->m_oi);
        return;
    }
    switch (ClassOf(pUnit)) {
    case BirthMineLayer: {
        StopUnit(pUnit);
        const bool bYard = int32_t(pBuilding->Type) == kStockYard;
        const CExtractor* pPlant = AsExtractor(pBuilding);
        // A mine layer restocks at a stock yard, or at an extractor of the 0x60100 family whose
        // product is 2. At any other building it is merely stopped.
        const bool bAmmoPlant = HasType(pBuilding->Type, 0x60100) && pPlant && pPlant->MyProduct == 2;
        if (CMineLayer* pLayer = AsMineLayer(pUnit); pLayer && (bYard || bAmmoPlant))
            pLayer->GoRestockAt(pBuilding->m_oi);
        break;
    }
    // Any building other than a ship yard clears the ship's yard, because kNoObject is then stored
    // in its place.
    case BirthSupplyShip:
        StopUnit(pUnit);
        if (CSupplyShip* pShip = AsSupplyShip(pUnit))
            pShip->SetShipYard(int32_t(pBuilding->Type) == kShipYard ? pBuilding->m_oi : kNoObject);
        break;
    // Only a stock yard means anything to a repair vehicle; with another building the order leaves
    // it as it was, without even stopping it.
    case BirthRepairVehicle:
        if (int32_t(pBuilding->Type) == kStockYard) SendRepairVehicle(pUnit, pBuilding);
        break;
    default: break;
    }
}

// The message's i32 record indices (count at +14, indices from +18) for one of a building's
// lists. An index below 0 names no record and is dropped here; one past the records is
// dropped by the building when its turn comes.
std::vector<int32_t> WorkerListIndices(const CGameMessage* pMessage)
{
    // The count is signed: a negative one reserves nothing and the loop does not run, so the
    // result is empty. Without the max, the conversion to size_t would ask for an enormous
    // reserve.
    const int32_t nCount = I32(pMessage, 14);
    std::vector<int32_t> ids;
    ids.reserve(size_t(std::max(nCount, 0)));
    for (int32_t i = 0; i < nCount; ++i) {
        // Entries are four bytes wide here, unlike the two-byte object ids: entry 2 lies at 18 + 4
        // * 2 = 26. The kept indices stay in message order.
        const int32_t nIndex = I32(pMessage, 18 + 4 * size_t(i));
        if (nIndex >= 0) ids.push_back(nIndex);
        else EngineTrace("%d - Command %d: record index %d dropped", g_nAISlice, pMessage->nType, int(nIndex));
    }
    return ids;
}

// The building a worker list names: any structure.
CBuilding* ListBuilding(const CGameMessage* pMessage)
{
    CGameObject* pBuilding = GetGameObject(U16(pMessage, 12));
    return pBuilding && IsStructure(pBuilding) ? AsBuilding(pBuilding) : nullptr;
}

// The four tunnel commands share one layout, count at 12 and ids from 14, and differ only in the
// operation passed in. Objects that are no tunnel entrance are skipped one by one.
void ForEachTunnel(const CGameMessage* pMessage, void (*pfnOperation)(CGameObject*))
{
    ForEachLiveId(pMessage, 12, 14, [pfnOperation](CGameObject* pObject) {
        if (IsTunnelEntrance(pObject)) pfnOperation(pObject);
    });
}

// The carrier an order names: an object of a carrier's Type, by its class.
CCarrier* CarrierOf(CGameObject* pObject)
{
    return GetCarrierKind(pObject) != CarrierNone ? AsCarrier(pObject) : nullptr;
}

// The object a carrier command names at nOffset is a carrier.
bool CheckCarrierAt(const CGameMessage* pMessage, size_t nOffset)
{
    const CGameObject* pCarrier = GetGameObject(U16(pMessage, nOffset));
    return (pCarrier && GetCarrierKind(pCarrier) != CarrierNone) || RefuseCommand(pMessage, "not a carrier");
}

bool CheckUnloadOrder(const CGameMessage* pMessage, int) { return CheckCarrierAt(pMessage, 12); }

// A load names the carrier's type code as the sender sees it: a code that is not the
// carrier's own Type refuses the whole command.
bool CheckLoad(const CGameMessage* pMessage, int)
{
    // This test must come first: it establishes that the object at 16 exists, and the comparison
    // below dereferences it without a null test of its own.
    if (!CheckCarrierAt(pMessage, 16)) return false;
    const CGameObject* pCarrier = GetGameObject(U16(pMessage, 16));
    return int32_t(pCarrier->Type) == I32(pMessage, 12) || RefuseCommand(pMessage, "type code is not the carrier's");
}

// A worker list names an employer building (and the rest list a recreation building): the
// body of any other object is refused, never cast to a building.
bool CheckWorkerListBuilding(const CGameMessage* pMessage, int)
{
    const CGameObject* pObject = GetGameObject(U16(pMessage, 12));
    if (!pObject || !IsStructure(pObject)) return RefuseCommand(pMessage, "not a building");
    return true;
}

bool CheckRestListBuilding(const CGameMessage* pMessage, int)
{
    const CGameObject* pObject = GetGameObject(U16(pMessage, 12));
    // The type must match exactly; another structure is refused even though it would pass for the
    // two employer lists.
    if (!pObject || !IsStructure(pObject) || pObject->Type != kRecreationType)
        return RefuseCommand(pMessage, "not a recreation building");
    return true;
}

// The handler passes the amount on to the carriers unchanged, so a negative one is stopped here.
// Zero is let through.
bool CheckUnloadAmount(const CGameMessage* pMessage, int)
{
    if (I32(pMessage, 12) < 0) return RefuseCommand(pMessage, "negative amount");
    return true;
}

} // namespace

void OnCommandEjectWorker(const CGameMessage* pMessage)
{
    ForEachLiveId(pMessage, 12, 14, [](CGameObject* pBuilding) {
        // The last worker is never taken out by this command: a building with one worker or none
        // is skipped.
        if (!IsStructure(pBuilding) || BuildingWorkers(pBuilding) <= 1) return;
        if (CBuilding* p = AsBuilding(pBuilding)) p->EjectFirstWorker();
    });
}

void OnCommandAssignToBuilding(const CGameMessage* pMessage)
{
    CGameObject* pBuilding = GetGameObject(U16(pMessage, 12));
    if (!pBuilding || !IsStructure(pBuilding)) return;
    // Read once before the loop and captured by reference, so every worker admitted by this
    // command counts against the limit for those after him.
    int nWorkers = BuildingWorkers(pBuilding);
    ForEachLiveId(pMessage, 14, 16, [pBuilding, &nWorkers](CGameObject* pUnit) {
        if (pUnit != pBuilding) AssignOne(pUnit, pBuilding, &nWorkers);
    });
}

void OnCommandEnter(const CGameMessage* pMessage)
{
    CGameObject* pTarget = GetGameObject(U16(pMessage, 12));
    if (!pTarget) return;
    ForEachLiveId(pMessage, 14, 16, [pTarget](CGameObject* pObject) {
        CMoveable* pUnit = AsMoveable(pObject);
        if (!pUnit || pUnit == pTarget) return;
        // A unit inside a tunnel is handed to the tunnel code and nothing below applies to it: no
        // queue, no navigator stop, no new parent.
        if (pUnit->State & kInsideTunnel) {
            EnterTunnelDoor(pUnit, pTarget);
            return;
        }
        if (HasType(pUnit->Type, TYPE_AIRCRAFT) || HasType(pUnit->Type, TYPE_SHIP) || pUnit->Type == 0x201) return;
        LeaveEntranceQueue(pUnit);
        if (CArmed* pArmed = AsArmed(pUnit)) {
            // A unit in attack state 1 or 2 is not sent in. In any other state it first drops its
            // current enemy.
            if (pArmed->m_nAttackState == 1 || pArmed->m_nAttackState == 2) return;
            pArmed->ForgetEnemy(pArmed->foc, 0);
        }
        CRepairVehicle* pRepair = ClassOf(pUnit) == BirthRepairVehicle ? AsRepairVehicle(pUnit) : nullptr;
        if (pRepair) {
            // Repair states 1 to 4 keep the vehicle at its task and the order passes it by;
            // otherwise its service is reset before it goes.
            if (pRepair->m_RepairState >= 1 && pRepair->m_RepairState <= 4) return;
            pRepair->ResetService(true);
        }
        if (pUnit->HasNavigator()) {
            pUnit->m_Navigator.Stop();
            pUnit->m_Navigator.SetMoveType(0);
        }
        // Only a building keeps a waiting list. For any other target the unit is not queued, but
        // m_oiParent still names that target.
        if (CBuilding* pBuilding = AsBuilding(pTarget)) pBuilding->AddWaiting(pUnit->m_oi);
        pUnit->m_oiParent = pTarget->m_oi;
    });
}

void OnCommandSendWorkers(const CGameMessage* pMessage)
{
    CBuilding* pBuilding = ListBuilding(pMessage);
    if (!pBuilding) return;
    const std::vector<int32_t> ids = WorkerListIndices(pMessage);
    // The values are record indices within this building, not object ids, and go over as one
    // batch. An empty list makes no call at all.
    if (!ids.empty()) pBuilding->AddWorkersToSend(ids.data(), int(ids.size()));
}

void OnCommandEjectWorkers(const CGameMessage* pMessage)
{
    CBuilding* pBuilding = ListBuilding(pMessage);
    if (!pBuilding) return;
    const std::vector<int32_t> ids = WorkerListIndices(pMessage);
    // Takes the same message layout as the send command, but the records go to the building's
    // eject list.
    if (!ids.empty()) pBuilding->AddEjectWorkers(ids.data(), int(ids.size()));
}

void OnCommandRecreationSend(const CGameMessage* pMessage)
{
    // The rest list is a recreation building's (Type exactly 0x102).
    CGameObject* pObject = GetGameObject(U16(pMessage, 12));
    CRecreationBuilding* pBuilding =
        pObject && IsStructure(pObject) && pObject->Type == kRecreationType ? AsRecreation(pObject) : nullptr;
    if (!pBuilding) return;
    const std::vector<int32_t> ids = WorkerListIndices(pMessage);
    if (!ids.empty()) pBuilding->AddWorkersToSendList(ids.data(), int(ids.size()));
}

void OnCommandTunnelStopDigging(const CGameMessage* pMessage) { ForEachTunnel(pMessage, StopTunnelDigging); }
void OnCommandTunnelToggleDigging(const CGameMessage* pMessage) { ForEachTunnel(pMessage, ToggleTunnelDigging); }
void OnCommandTunnelRecall(const CGameMessage* pMessage) { ForEachTunnel(pMessage, RecallTunnel); }
void OnCommandTunnelBreakOut(const CGameMessage* pMessage) { ForEachTunnel(pMessage, BreakOutTunnel); }

void OnCommandLoad(const CGameMessage* pMessage)
{
    // The carrier's own class chooses the operation; the type code the message carries is
    // only the sender's view of it, and a view that differs is refused (CheckLoad).
    CGameObject* pObject = GetGameObject(U16(pMessage, 16));
    CCarrier* pCarrier = CarrierOf(pObject);
    if (!pCarrier) return;
    ForEachLiveId(pMessage, 18, 20, [pObject, pCarrier](CGameObject* pUnit) {
        // The carrier cannot be told to pick up itself, and a unit it cannot carry is left out
        // without affecting the rest of the list.
        if (pUnit != pObject && pCarrier->CanCarry(pUnit)) pCarrier->AddToPickUpList(pUnit->m_oi);
    });
}

void OnCommandPrepareUnload(const CGameMessage* pMessage)
{
    if (CCarrier* pCarrier = CarrierOf(GetGameObject(U16(pMessage, 12)))) pCarrier->PrepareUnload();
}

void OnCommandCancelUnload(const CGameMessage* pMessage)
{
    if (CCarrier* pCarrier = CarrierOf(GetGameObject(U16(pMessage, 12)))) pCarrier->CancelUnload();
}

void OnCommandCarrierOrder(const CGameMessage* pMessage)
{
    const int32_t nAmount = I32(pMessage, 12);
    const uint16_t nCount = U16(pMessage, 16);
    // Runs from the last id to the first with a signed index; with a count of 0 it starts at -1
    // and does nothing. An unsigned index would never fall below 0.
    for (int i = int(nCount) - 1; i >= 0; --i) {
        CGameObject* pObject = GetGameObject(U16(pMessage, 18 + 2 * size_t(i)));
        // Being a carrier is not enough here: the type must also have bit 0x1000, or the object
        // keeps its unload amount.
        if (!pObject || !(pObject->Type & 0x1000)) continue;
        if (CCarrier* pCarrier = CarrierOf(pObject)) pCarrier->SetUnloadAmount(nAmount);
    }
}

CGameObject* BirthParatrooper(const ObjectBirthMessage* pMsg)
{
    if (!pMsg) return nullptr;
    // The check comes before the message's player and spec index are used, since the player number
    // later indexes g_aPlayers directly.
    if (CheckBirthMessage(*pMsg) != BirthOk) {
        EngineTrace("BirthParatrooper: birth message of player %d refused", int(pMsg->nPlayer));
        return nullptr;
    }
    const UnitSpec* pSpec = GetUnitSpec(pMsg->nPlayer, pMsg->nSpecIndex);
    if (!pSpec) return nullptr;
    // Counted as every birth is: a parachutist shot down is subtracted again.
    CGameObject* pTrooper = ConstructParatrooper(pMsg, pSpec);
    // Counted only when the object was really built, so a failed birth leaves the player's count
    // unchanged.
    if (pTrooper) ++g_aPlayers[pMsg->nPlayer].m_nObjectCount;
    return pTrooper;
}

namespace {

const OrderHandler kHandlers[] = {
    {CMD_EJECT_WORKER, OnCommandEjectWorker},
    {CMD_ASSIGN_TO_BUILDING, OnCommandAssignToBuilding},
    {CMD_ENTER, OnCommandEnter},
    {CMD_SEND_WORKERS, OnCommandSendWorkers},
    {CMD_TUNNEL_STOP_DIGGING, OnCommandTunnelStopDigging},
    {CMD_TUNNEL_TOGGLE_DIGGING, OnCommandTunnelToggleDigging},
    {CMD_TUNNEL_RECALL, OnCommandTunnelRecall},
    {CMD_TUNNEL_BREAK_OUT, OnCommandTunnelBreakOut},
    {CMD_RECREATION_SEND, OnCommandRecreationSend},
    {CMD_EJECT_WORKERS, OnCommandEjectWorkers},
    {CMD_LOAD, OnCommandLoad},
    {CMD_PREPARE_UNLOAD, OnCommandPrepareUnload},
    {CMD_CANCEL_UNLOAD, OnCommandCancelUnload},
    {CMD_CARRIER_ORDER, OnCommandCarrierOrder},
};

using S = CommandShape;
// The size column is the message length without list entries, and the other offsets must equal
// those the handlers read. For CMD_LOAD that is type code at 12, carrier at 16, count at 18 and
// ids from 20, hence size 20. The Counted rows hold four-byte indices and cap their number; an
// offset of -1 stands where the message has no such field.
const CommandRule kRules[] = {
    // type                  shape      size count ids player sender object entry max                check
    {CMD_EJECT_WORKER,       S::IdList,  14,  12,  14,  -1,   false,  -1,   0,    0,                 nullptr},
    {CMD_ASSIGN_TO_BUILDING, S::IdList,  16,  14,  16,  -1,   false,  -1,   0,    0,                 nullptr},
    {CMD_ENTER,              S::IdList,  16,  14,  16,  -1,   false,  -1,   0,    0,                 nullptr},
    {CMD_SEND_WORKERS,       S::Counted, 18,  14,  18,  -1,   false,  12,   4,    kMaxWorkerListIds, CheckWorkerListBuilding},
    {CMD_TUNNEL_STOP_DIGGING, S::IdList,  14,  12,  14,  -1,   false,  -1,   0,    0,                 nullptr},
    {CMD_TUNNEL_TOGGLE_DIGGING, S::IdList,  14,  12,  14,  -1,   false,  -1,   0,    0,                 nullptr},
    {CMD_TUNNEL_RECALL, S::IdList,  14,  12,  14,  -1,   false,  -1,   0,    0,                 nullptr},
    {CMD_TUNNEL_BREAK_OUT, S::IdList,  14,  12,  14,  -1,   false,  -1,   0,    0,                 nullptr},
    {CMD_RECREATION_SEND,    S::Counted, 18,  14,  18,  -1,   false,  12,   4,    kMaxWorkerListIds, CheckRestListBuilding},
    {CMD_EJECT_WORKERS,      S::Counted, 18,  14,  18,  -1,   false,  12,   4,    kMaxWorkerListIds, CheckWorkerListBuilding},
    {CMD_LOAD,               S::IdList,  20,  18,  20,  -1,   false,  16,   0,    0,                 CheckLoad},
    {CMD_PREPARE_UNLOAD,     S::Fixed,   14,  -1,  -1,  -1,   false,  12,   0,    0,                 CheckUnloadOrder},
    {CMD_CANCEL_UNLOAD,      S::Fixed,   14,  -1,  -1,  -1,   false,  12,   0,    0,                 CheckUnloadOrder},
    {CMD_CARRIER_ORDER,      S::IdList,  18,  16,  18,  -1,   false,  -1,   0,    0,                 CheckUnloadAmount},
};

} // namespace

// Both tables cover the same fourteen commands, so a new command needs a row in each.
OrderGroup WorkerOrderGroup() { return {kHandlers, kRules}; }
