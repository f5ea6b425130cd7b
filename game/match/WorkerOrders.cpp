#include "WorkerOrders.h"

#include "CommandDispatch.h"
#include "GameRules.h"
#include "MatchGlobals.h"
#include "MovementOrders.h"
#include "OrderGroups.h"
#include "OrderSeams.h"
#include "Player.h"
#include "Slices.h"
#include "objects/Armed.h"
#include "objects/FactorySeams.h"
#include "objects/GameObject.h"
#include "objects/Moveable.h"
#include "objects/MoverSeams.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectSeams.h"
#include "objects/UnitRecord.h"
#include "objects/Worker.h"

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
bool IsResourceTransporter(const CGameObject* pObject) { return pObject->Type == 0x201 || pObject->Type == 0x204; }

void StopUnit(CGameObject* pObject)
{
    CMoveable* pUnit = AsMoveable(pObject);
    if (pUnit && pUnit->HasNavigator()) pUnit->m_Navigator.Stop();
}

int BuildingWorkers(CGameObject* pBuilding)
{
    return g_ObjectUnitHooks.pfnNumWorkers ? g_ObjectUnitHooks.pfnNumWorkers(pBuilding) : 0;
}

// A repair vehicle sent to a stock yard: service there at once when it needs it, else the
// yard becomes its restocking place.
void SendRepairVehicle(CGameObject* pVehicle, CGameObject* pYard)
{
    if (g_UnitKindOrderHooks.pfnNeedsService && g_UnitKindOrderHooks.pfnNeedsService(pVehicle, pYard->m_oi)) {
        uint8_t abService[18] = {};
        WriteMessageI32(abService, 0, CMD_SERVICE_AT);
        WriteMessageI32(abService, 4, 18);
        WriteMessageU16(abService, 12, pYard->m_oi);
        WriteMessageU16(abService, 14, 1);
        WriteMessageU16(abService, 16, pVehicle->m_oi);
        const CommandEntry entry = GetCommandEntry(CMD_SERVICE_AT);
        if (entry.pfnHandler) entry.pfnHandler(reinterpret_cast<const CGameMessage*>(abService));
    } else if (g_UnitKindOrderHooks.pfnSetRepairRestock) {
        g_UnitKindOrderHooks.pfnSetRepairRestock(pVehicle, pYard);
    }
}

void AssignOne(CGameObject* pUnit, CGameObject* pBuilding, int* pnWorkers)
{
    if (IsResourceTransporter(pUnit)) {
        if (g_EconomyOrderHooks.pfnAssignTransporter) g_EconomyOrderHooks.pfnAssignTransporter(pUnit, pBuilding);
        return;
    }
    if (CWorker* pWorker = dynamic_cast<CWorker*>(pUnit)) {
        if (*pnWorkers < g_GameRules.GetUnitWorkers() + 2) {
            pWorker->LeaveBuildingQueue();
            StopUnit(pWorker);
            pWorker->SetBuildingToEnter(pBuilding->m_oi);
            ++*pnWorkers;
        } else {
            if (g_EconomyOrderHooks.pfnSendUnitToDoor) g_EconomyOrderHooks.pfnSendUnitToDoor(pBuilding, pWorker->m_oi);
            if (pWorker->m_wPlayer == g_nLocalPlayer && g_EconomyOrderHooks.pfnPostEventPair)
                g_EconomyOrderHooks.pfnPostEventPair(kRadioBuildingFull, pWorker->m_oi, pBuilding->m_oi);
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
        const bool bAmmoPlant = HasType(pBuilding->Type, 0x60100) && g_ObjectUnitHooks.pfnProduct &&
                                g_ObjectUnitHooks.pfnProduct(pBuilding) == 2;
        if ((bYard || bAmmoPlant) && g_UnitKindOrderHooks.pfnGoRestockAt)
            g_UnitKindOrderHooks.pfnGoRestockAt(pUnit, pBuilding);
        break;
    }
    case BirthSupplyShip:
        StopUnit(pUnit);
        if (g_UnitKindOrderHooks.pfnSetShipYard)
            g_UnitKindOrderHooks.pfnSetShipYard(pUnit, int32_t(pBuilding->Type) == kShipYard ? pBuilding : nullptr);
        break;
    case BirthRepairVehicle:
        if (int32_t(pBuilding->Type) == kStockYard) SendRepairVehicle(pUnit, pBuilding);
        break;
    default: break;
    }
}

// Appends the message's i32 record indices (count at +14, indices from +18) to one of a
// building's lists. An index below 0 names no record and is dropped here; one past the
// records is dropped by the building when its turn comes.
void AppendWorkerList(const CGameMessage* pMessage, CGameObject* pBuilding,
                      void (*pfnAppend)(CGameObject*, const int32_t*, int))
{
    if (!pBuilding || !pfnAppend) return;
    const int32_t nCount = I32(pMessage, 14);
    std::vector<int32_t> ids;
    ids.reserve(size_t(std::max(nCount, 0)));
    for (int32_t i = 0; i < nCount; ++i) {
        const int32_t nIndex = I32(pMessage, 18 + 4 * size_t(i));
        if (nIndex >= 0) ids.push_back(nIndex);
        else EngineTrace("%d - Command %d: record index %d dropped", g_nAISlice, pMessage->nType, int(nIndex));
    }
    if (!ids.empty()) pfnAppend(pBuilding, ids.data(), int(ids.size()));
}

// The building a worker list names: any structure, or for the rest list a recreation
// building (Type exactly 0x102).
CGameObject* ListBuilding(const CGameMessage* pMessage, bool bRecreation)
{
    CGameObject* pBuilding = GetGameObject(U16(pMessage, 12));
    if (!pBuilding || !IsStructure(pBuilding)) return nullptr;
    if (bRecreation && pBuilding->Type != kRecreationType) return nullptr;
    return pBuilding;
}

void ForEachTunnel(const CGameMessage* pMessage, void (*pfnOperation)(CGameObject*))
{
    if (!pfnOperation) return;
    ForEachLiveId(pMessage, 12, 14, [pfnOperation](CGameObject* pObject) {
        if (IsTunnelEntrance(pObject)) pfnOperation(pObject);
    });
}

const CarrierHooks* CarrierOf(CGameObject* pObject)
{
    const CarrierKind kind = GetCarrierKind(pObject);
    return kind == CarrierNone ? nullptr : &g_DoorOrderHooks.aCarriers[kind];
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
    if (!CheckCarrierAt(pMessage, 16)) return false;
    const CGameObject* pCarrier = GetGameObject(U16(pMessage, 16));
    return int32_t(pCarrier->Type) == I32(pMessage, 12) || RefuseCommand(pMessage, "type code is not the carrier's");
}

bool CheckUnloadAmount(const CGameMessage* pMessage, int)
{
    if (I32(pMessage, 12) < 0) return RefuseCommand(pMessage, "negative amount");
    return true;
}

} // namespace

void OnCommandEjectWorker(const CGameMessage* pMessage)
{
    ForEachLiveId(pMessage, 12, 14, [](CGameObject* pBuilding) {
        if (!IsStructure(pBuilding) || BuildingWorkers(pBuilding) <= 1) return;
        if (g_EconomyOrderHooks.pfnEjectFirstWorker) g_EconomyOrderHooks.pfnEjectFirstWorker(pBuilding);
    });
}

void OnCommandAssignToBuilding(const CGameMessage* pMessage)
{
    CGameObject* pBuilding = GetGameObject(U16(pMessage, 12));
    if (!pBuilding || !IsStructure(pBuilding)) return;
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
        if (pUnit->State & kInsideTunnel) {
            if (g_DoorOrderHooks.pfnSetExitDoor) g_DoorOrderHooks.pfnSetExitDoor(pUnit, pTarget);
            return;
        }
        if (HasType(pUnit->Type, TYPE_AIRCRAFT) || HasType(pUnit->Type, TYPE_SHIP) || pUnit->Type == 0x201) return;
        LeaveEntranceQueue(pUnit);
        if (CArmed* pArmed = AsArmed(pUnit)) {
            if (pArmed->m_nAttackState == 1 || pArmed->m_nAttackState == 2) return;
            pArmed->ForgetEnemy(pArmed->foc, 0);
        }
        if (ClassOf(pUnit) == BirthRepairVehicle) {
            const int nState =
                g_UnitKindOrderHooks.pfnRepairServiceState ? g_UnitKindOrderHooks.pfnRepairServiceState(pUnit) : 0;
            if (nState >= 1 && nState <= 4) return;
            if (g_UnitKindOrderHooks.pfnResetService) g_UnitKindOrderHooks.pfnResetService(pUnit, 1);
        }
        if (pUnit->HasNavigator()) {
            pUnit->m_Navigator.Stop();
            pUnit->m_Navigator.SetMoveType(0);
        }
        if (g_MoverHooks.pfnAddWaiting) g_MoverHooks.pfnAddWaiting(pTarget, pUnit);
        pUnit->m_oiParent = pTarget->m_oi;
    });
}

void OnCommandSendWorkers(const CGameMessage* pMessage)
{
    AppendWorkerList(pMessage, ListBuilding(pMessage, false), g_EconomyOrderHooks.pfnAddWorkersToSend);
}

void OnCommandEjectWorkers(const CGameMessage* pMessage)
{
    AppendWorkerList(pMessage, ListBuilding(pMessage, false), g_EconomyOrderHooks.pfnAddEjectWorkers);
}

void OnCommandRecreationSend(const CGameMessage* pMessage)
{
    AppendWorkerList(pMessage, ListBuilding(pMessage, true), g_EconomyOrderHooks.pfnRecreationAddWorkersToSend);
}

void OnCommandTunnelStopDigging(const CGameMessage* pMessage)
{
    ForEachTunnel(pMessage, g_DoorOrderHooks.pfnTunnelStopDigging);
}
void OnCommandTunnelToggleDigging(const CGameMessage* pMessage)
{
    ForEachTunnel(pMessage, g_DoorOrderHooks.pfnTunnelToggleDigging);
}
void OnCommandTunnelRecall(const CGameMessage* pMessage) { ForEachTunnel(pMessage, g_DoorOrderHooks.pfnTunnelRecall); }
void OnCommandTunnelBreakOut(const CGameMessage* pMessage)
{
    ForEachTunnel(pMessage, g_DoorOrderHooks.pfnTunnelBreakOut);
}

void OnCommandLoad(const CGameMessage* pMessage)
{
    // The carrier's own class chooses the operation; the type code the message carries is
    // only the sender's view of it, and a view that differs is refused (CheckLoad).
    CGameObject* pCarrier = GetGameObject(U16(pMessage, 16));
    const CarrierHooks* pOps = pCarrier ? CarrierOf(pCarrier) : nullptr;
    if (!pOps) return;
    ForEachLiveId(pMessage, 18, 20, [pCarrier, pOps](CGameObject* pUnit) {
        if (pUnit == pCarrier || !pOps->pfnCanCarry || !pOps->pfnAddToPickUpList) return;
        if (pOps->pfnCanCarry(pCarrier, pUnit)) pOps->pfnAddToPickUpList(pCarrier, pUnit);
    });
}

void OnCommandPrepareUnload(const CGameMessage* pMessage)
{
    CGameObject* pCarrier = GetGameObject(U16(pMessage, 12));
    const CarrierHooks* pOps = pCarrier ? CarrierOf(pCarrier) : nullptr;
    if (pOps && pOps->pfnPrepareUnload) pOps->pfnPrepareUnload(pCarrier);
}

void OnCommandCancelUnload(const CGameMessage* pMessage)
{
    CGameObject* pCarrier = GetGameObject(U16(pMessage, 12));
    const CarrierHooks* pOps = pCarrier ? CarrierOf(pCarrier) : nullptr;
    if (pOps && pOps->pfnCancelUnload) pOps->pfnCancelUnload(pCarrier);
}

void OnCommandCarrierOrder(const CGameMessage* pMessage)
{
    const int32_t nAmount = I32(pMessage, 12);
    const uint16_t nCount = U16(pMessage, 16);
    for (int i = int(nCount) - 1; i >= 0; --i) {
        CGameObject* pCarrier = GetGameObject(U16(pMessage, 18 + 2 * size_t(i)));
        if (!pCarrier || !(pCarrier->Type & 0x1000)) continue;
        const CarrierHooks* pOps = CarrierOf(pCarrier);
        if (pOps && pOps->pfnSetUnloadAmount) pOps->pfnSetUnloadAmount(pCarrier, nAmount);
    }
}

CGameObject* BirthParatrooper(const ObjectBirthMessage* pMsg)
{
    if (!pMsg) return nullptr;
    if (CheckBirthMessage(*pMsg) != BirthOk) {
        EngineTrace("BirthParatrooper: birth message of player %d refused", int(pMsg->nPlayer));
        return nullptr;
    }
    const UnitSpec* pSpec = GetUnitSpec(pMsg->nPlayer, pMsg->nSpecIndex);
    const BirthConstructorFn pfnConstruct = g_FactoryHooks.apfnConstruct[BirthParatrooperClass];
    if (!pSpec || !pfnConstruct) return nullptr;
    // Counted as every birth is: a parachutist shot down is subtracted again.
    CGameObject* pTrooper = pfnConstruct(pMsg, pSpec);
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
const CommandRule kRules[] = {
    // type                  shape      size count ids player sender object entry max                check
    {CMD_EJECT_WORKER,       S::IdList,  14,  12,  14,  -1,   false,  -1,   0,    0,                 nullptr},
    {CMD_ASSIGN_TO_BUILDING, S::IdList,  16,  14,  16,  -1,   false,  -1,   0,    0,                 nullptr},
    {CMD_ENTER,              S::IdList,  16,  14,  16,  -1,   false,  -1,   0,    0,                 nullptr},
    {CMD_SEND_WORKERS,       S::Counted, 18,  14,  18,  -1,   false,  12,   4,    kMaxWorkerListIds, nullptr},
    {CMD_TUNNEL_STOP_DIGGING, S::IdList,  14,  12,  14,  -1,   false,  -1,   0,    0,                 nullptr},
    {CMD_TUNNEL_TOGGLE_DIGGING, S::IdList,  14,  12,  14,  -1,   false,  -1,   0,    0,                 nullptr},
    {CMD_TUNNEL_RECALL, S::IdList,  14,  12,  14,  -1,   false,  -1,   0,    0,                 nullptr},
    {CMD_TUNNEL_BREAK_OUT, S::IdList,  14,  12,  14,  -1,   false,  -1,   0,    0,                 nullptr},
    {CMD_RECREATION_SEND,    S::Counted, 18,  14,  18,  -1,   false,  12,   4,    kMaxWorkerListIds, nullptr},
    {CMD_EJECT_WORKERS,      S::Counted, 18,  14,  18,  -1,   false,  12,   4,    kMaxWorkerListIds, nullptr},
    {CMD_LOAD,               S::IdList,  20,  18,  20,  -1,   false,  16,   0,    0,                 CheckLoad},
    {CMD_PREPARE_UNLOAD,     S::Fixed,   14,  -1,  -1,  -1,   false,  12,   0,    0,                 CheckUnloadOrder},
    {CMD_CANCEL_UNLOAD,      S::Fixed,   14,  -1,  -1,  -1,   false,  12,   0,    0,                 CheckUnloadOrder},
    {CMD_CARRIER_ORDER,      S::IdList,  18,  16,  18,  -1,   false,  -1,   0,    0,                 CheckUnloadAmount},
};

} // namespace

OrderGroup WorkerOrderGroup() { return {kHandlers, kRules}; }
