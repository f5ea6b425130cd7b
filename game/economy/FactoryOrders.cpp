// The factory's orders and production queue: an order that can start becomes command 39
// (the vehicle on order and its costs are the same on every machine); the others wait in
// the queue of the machine where they were given. Also the hand-over of a lost factory's
// orders, the primary building of a type, the factory hooks of the command handlers and
// the commands 90 and 92.
#include "economy/Factory.h"

#include "economy/BuildingRegistry.h"
#include "interface/InterfaceSeams.h"
#include "economy/Resources.h"
#include "economy/Shipyard.h"
#include "match/CommandDispatch.h"
#include "match/CommandValidator.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/OrderGroups.h"
#include "match/Player.h"
#include "match/Teams.h"
#include "objects/Door.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "shell/Shell.h"

#include "3derr.h"

#include <algorithm>

namespace {

constexpr uint32_t kPrimaryBuilding = 0x1000;
constexpr int32_t kProduceSize = 20;
constexpr int32_t kFactoryNextSize = 14;
constexpr int32_t kQueueEditSize = 26;
constexpr int32_t kFactoryOrderSize = 22;
constexpr uint16_t kNoPlayer = 0xFFFF;

bool IsComputer(int nPlayer) { return nPlayer >= 0 && nPlayer < kPlayerCount && g_aPlayers[nPlayer].m_bComputer; }

// The machine on which the owner's orders are given: the owner's own, or every machine for
// a computer owner, whose code runs everywhere (not in a replay, which carries its commands).
bool IsOrderMachine(int nOwner)
{
    if (IsComputer(nOwner))
        return !g_bPlayingReplay;
    return nOwner == g_nLocalPlayer;
}

// Gives a command built here: a computer owner's is recorded and run on every machine (a
// replay plays back the recorded one), at once or, from the objects' update, at the start of
// the next slice; a player's goes to the game host.
void GiveCommand(CGameMessage* pMessage, int nOwner, void (*pfnRun)(const CGameMessage*))
{
    if (IsComputer(nOwner)) {
        GiveComputerOrder(pMessage, pfnRun);
        return;
    }
    SendGameMessage(pMessage, g_dpidHost);
}

void RunProduce(const CGameMessage* pMessage);
void RunFactoryNext(const CGameMessage* pMessage);

} // namespace

CFactory* AsFactory(CGameObject* pObject)
{
    if (!pObject || !(pObject->Type & TYPE_STRUCTURE))
        return nullptr;
    return dynamic_cast<CFactory*>(pObject);
}

// Orders --------------------------------------------------------------------------------------

bool CFactory::CanOrder(int32_t nSpecIndex)
{
    const UnitSpec* pSpec = GetUnitSpec(m_wPlayer, nSpecIndex);
    // A kind the object factory makes only as a plain object (the construction truck, which
    // comes with the building it carries) would stand at the door for good and block the
    // factory: no factory makes it, whatever a command asks.
    return pSpec && CanProduce(pSpec->nTypeCode) && GetBirthClass(pSpec->nTypeCode) != BirthPlain;
}

void CFactory::SendProduce(int32_t nSpecIndex)
{
    // Until the command has run the factory counts as busy here, so that further orders
    // wait in the queue instead of becoming production commands of their own.
    m_bProducePending = true;
    uint8_t ab[kProduceSize] = {};
    CGameMessage* pMessage = reinterpret_cast<CGameMessage*>(ab);
    pMessage->Init(CMD_PRODUCE, kProduceSize);
    WriteMessageI32(ab, 12, nSpecIndex);
    WriteMessageU16(ab, 16, m_wPlayer);
    WriteMessageU16(ab, 18, m_oi);
    GiveCommand(pMessage, m_wPlayer, RunProduce);
}

int32_t CFactory::OrderUnit(int32_t nSpecIndex, int32_t nPanelKey, int bForce)
{
    if (!CanOrder(nSpecIndex)) {
        EngineTrace("%d - Factory %d refuses an order of unit record %d", g_nAISlice, int(m_oi), nSpecIndex);
        return -1;
    }
    if (m_nVehicleOnOrder == -1 && !m_bProducePending && (m_Queue.empty() || bForce)) {
        if (IsUnitLimitReached(m_wPlayer))
            return -1;
        m_nPanelKey = nPanelKey;
        SendProduce(nSpecIndex);
        return nPanelKey;
    }
    AppendOrder(nSpecIndex, nPanelKey);
    return nPanelKey;
}

void CFactory::AppendOrder(int32_t nSpecIndex, int32_t nPanelKey)
{
    if (int32_t(m_Queue.size()) >= kMaxFactoryQueue) {
        EngineTrace("%d - Factory %d queue full: order of unit record %d not taken", g_nAISlice, int(m_oi),
                    nSpecIndex);
        return;
    }
    m_Queue.push_back({nSpecIndex, nPanelKey});
}

void CFactory::StartFirstQueued()
{
    if (m_Queue.empty())
        return;
    const FactoryOrder first = m_Queue.front();
    // An entry that stays refused by the unit limit keeps its place; one this factory can
    // never build leaves the queue. (OrderUnit's result is the entry's panel key, -1 for an
    // order given without the panel, so it does not tell a taken order from a refused one.)
    if (m_nVehicleOnOrder == -1 && !m_bProducePending && CanOrder(first.nSpecIndex) &&
        IsUnitLimitReached(m_wPlayer))
        return;
    OrderUnit(first.nSpecIndex, first.nPanelKey, 1);
    m_Queue.erase(m_Queue.begin());
}

int CFactory::RemoveQueuedOrder(int32_t nSpecIndex)
{
    for (size_t i = m_Queue.size(); i-- > 0;) {
        if (m_Queue[i].nSpecIndex == nSpecIndex) {
            m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(i));
            return 1;
        }
    }
    if (nSpecIndex != -1 && nSpecIndex == m_nVehicleOnOrder) {
        uint8_t ab[kFactoryNextSize] = {};
        CGameMessage* pMessage = reinterpret_cast<CGameMessage*>(ab);
        pMessage->Init(CMD_FACTORY_NEXT, kFactoryNextSize);
        WriteMessageU16(ab, 12, m_oi);
        GiveCommand(pMessage, m_wPlayer, RunFactoryNext);
    }
    return 0;
}

int CFactory::CountOrders(int32_t nSpecIndex) const
{
    int n = (nSpecIndex != -1 && nSpecIndex == m_nVehicleOnOrder) ? 1 : 0;
    for (const FactoryOrder& order : m_Queue)
        if (order.nSpecIndex == nSpecIndex)
            ++n;
    return n;
}

bool CFactory::SetOrder(int32_t nSpecIndex)
{
    // A second production command for a factory that already builds would throw away the
    // materials moved so far, or give a finished vehicle another kind.
    if (m_nVehicleOnOrder != -1 || m_ConstructionState != FACTORY_BUILDING) {
        EngineTrace("%d - Factory %d already builds %d: order of %d refused", g_nAISlice, int(m_oi),
                    m_nVehicleOnOrder, nSpecIndex);
        return false;
    }
    if (m_bHalted || !CanOrder(nSpecIndex)) {
        EngineTrace("%d - Factory %d cannot build unit record %d", g_nAISlice, int(m_oi), nSpecIndex);
        return false;
    }
    m_nVehicleOnOrder = nSpecIndex;
    m_bCostsDue = true;
    m_bProducePending = false;
    if (g_GameRules.SharesControl(m_wPlayer)) {
        const uint16_t nPartner = g_GameRules.GetControlPartner(m_wPlayer);
        if (nPartner == g_nLocalPlayer && !IsComputer(nPartner))
            m_nPanelKey = GetProductionItemKey(nSpecIndex);
    }
    return true;
}

void CFactory::RestartProduction()
{
    if (!m_bCostsDue)
        return;
    m_bCostsDue = false;
    SetBuildCosts();
}

void CFactory::DropOrder()
{
    // Only a vehicle that is on order and not yet born gives its materials back: after the
    // birth they are in the vehicle, and the fields keep the last vehicle's figures.
    if (m_nVehicleOnOrder != -1 && m_ConstructionState != FACTORY_LEAVING) {
        m_anInputReserves[RESOURCE_STEEL] += m_lWeightChassisNeeded - m_lAmtSteelForBuild;
        m_anInputReserves[RESOURCE_FUEL] += m_lWeightFuelNeeded - m_lAmtFuelForBuild;
        m_anInputReserves[RESOURCE_AMMO] += m_lWeightAmmoNeeded - m_lAmtAmmoForBuild;
        m_lAmtSteelForBuild = m_lWeightChassisNeeded;
        m_lAmtFuelForBuild = m_lWeightFuelNeeded;
        m_lAmtAmmoForBuild = m_lWeightAmmoNeeded;
    }
    m_nVehicleOnOrder = -1;
    m_ConstructionState = FACTORY_BUILDING;
    m_bCostsDue = false;
    if (IsPanelMachine()) {
        SetProductionItemProgress(m_nPanelKey, -1);
        if (m_bHalted)
            UpdateProductionItem(m_nPanelKey, m_oi);
    }
}

void CFactory::StartNextOrder()
{
    if (!m_bHalted && IsOrderMachine(m_wPlayer))
        StartFirstQueued();
}

void CFactory::NextOrder()
{
    DropOrder();
    StartNextOrder();
}

void CFactory::Halt()
{
    if (m_pDoor)
        m_pDoor->Hide();
    m_bHalted = 1;
    NextOrder();
}

// The primary building and the hand-over ----------------------------------------------------

void SetPrimary(CGameObject* pBuilding, int nPlayer, int32_t nTypeCode)
{
    if (!pBuilding)
        return;
    CGameObject* pPrimary = FindPlayerObjectOfType(nPlayer, nTypeCode);
    if (pPrimary == pBuilding && (pBuilding->State & kPrimaryBuilding))
        return;
    if (pPrimary && (pPrimary->State & kPrimaryBuilding))
        pPrimary->State &= ~kPrimaryBuilding;
    pBuilding->SetState(kPrimaryBuilding);
}

void CFactory::HandOverOrders()
{
    const int nOwner = m_wPlayer;
    if (nOwner < 0 || nOwner >= kPlayerCount)
        return;
    std::vector<FactoryOrder> orders;
    if (m_nVehicleOnOrder != -1)
        orders.push_back({m_nVehicleOnOrder, m_nPanelKey});
    orders.insert(orders.end(), m_Queue.begin(), m_Queue.end());

    if (nOwner == g_nLocalPlayer) {
        const bool bShared = g_GameRules.SharesControl(nOwner);
        const uint16_t nPartner = g_GameRules.GetControlPartner(nOwner);
        for (const FactoryOrder& order : orders) {
            UpdateProductionItem(order.nPanelKey, m_oi);
            if (bShared && nPartner < kPlayerCount) {
                uint8_t ab[kQueueEditSize] = {};
                CGameMessage* pMessage = reinterpret_cast<CGameMessage*>(ab);
                pMessage->Init(CMD_QUEUE_EDIT_A, kQueueEditSize);
                WriteMessageU16(ab, 12, kNoPlayer);
                WriteMessageU16(ab, 14, nPartner);
                WriteMessageI32(ab, 16, order.nPanelKey);
                WriteMessageU16(ab, 20, kNoObject);
                WriteMessageI32(ab, 22, 0);
                SendGameMessage(pMessage, g_dpidHost);
            }
        }
    }

    CGameObject* pMain = FindPlayerObjectOfType(nOwner, int32_t(Type));
    if (pMain == this)
        pMain = FindOtherOfType(m_oi, nOwner, int32_t(Type));
    // A lost primary factory hands its mark on with its orders; the mark is simulation
    // state, so every machine moves it.
    if (pMain && (State & kPrimaryBuilding) && !(pMain->State & kPrimaryBuilding))
        SetPrimary(pMain, nOwner, int32_t(Type));
    CFactory* pTarget = AsFactory(pMain);
    // The orders themselves live only where they were given: only that machine gives them
    // again, so that each becomes one production command.
    if (!pTarget || pTarget == this || !IsOrderMachine(nOwner))
        return;
    for (const FactoryOrder& order : orders) {
        const int32_t nKey = pTarget->OrderUnit(order.nSpecIndex, order.nPanelKey, 0);
        if (nKey != -1 && nOwner == g_nLocalPlayer)
            AddProductionItemFactory(nKey, pTarget->m_oi);
    }
}

// Hooks of the command handlers ---------------------------------------------------------------

namespace {

// The bodies of commands 39 and 3 as the computer player runs them here; the network's
// go through the production orders' handlers, which call the hooks above.
void RunProduce(const CGameMessage* pMessage)
{
    CFactory* pFactory = AsFactory(GetGameObject(ReadMessageU16(pMessage, 18)));
    if (!pFactory || !g_GameRules.CanMine(pFactory->m_wPlayer))
        return;
    pFactory->SetOrder(ReadMessageI32(pMessage, 12));
    pFactory->RestartProduction();
}

void RunFactoryNext(const CGameMessage* pMessage)
{
    if (CFactory* pFactory = AsFactory(GetGameObject(ReadMessageU16(pMessage, 12))))
        pFactory->NextOrder();
}

// Commands 90 and 92 ------------------------------------------------------------------------

// A named player of command 90: 0xFFFF (none) or a player the sender speaks for.
bool NamedPlayerOk(uint16_t nPlayer, int nSender)
{
    if (nPlayer == kNoPlayer)
        return true;
    return nPlayer < kPlayerCount && SenderMayOrder(nSender, nPlayer);
}

bool CheckQueueEdit(const CGameMessage* pMessage, int nSender)
{
    const uint16_t a = ReadMessageU16(pMessage, 12);
    const uint16_t b = ReadMessageU16(pMessage, 14);
    if (a == kNoPlayer && b == kNoPlayer)
        return RefuseCommand(pMessage, "names no player");
    if (!NamedPlayerOk(a, nSender) || !NamedPlayerOk(b, nSender))
        return RefuseCommand(pMessage, "names a player the sender does not speak for");
    const int32_t bAdd = ReadMessageI32(pMessage, 22);
    if (bAdd != 0 && bAdd != 1)
        return RefuseCommand(pMessage, "add flag not 0 or 1");
    return true;
}

void OnCommandQueueEdit(const CGameMessage* pMessage)
{
    const uint16_t a = ReadMessageU16(pMessage, 12);
    const uint16_t b = ReadMessageU16(pMessage, 14);
    if (g_nLocalPlayer != a && g_nLocalPlayer != b)
        return;
    EditProductionItem(ReadMessageI32(pMessage, 16), ReadMessageU16(pMessage, 20), ReadMessageI32(pMessage, 22));
}

void OnCommandFactoryOrder(const CGameMessage* pMessage)
{
    CFactory* pFactory = AsFactory(GetGameObject(ReadMessageU16(pMessage, 12)));
    if (!pFactory || pFactory->m_wPlayer != g_nLocalPlayer)
        return;
    pFactory->OrderUnit(ReadMessageI32(pMessage, 18), ReadMessageI32(pMessage, 14), 0);
}

const OrderHandler kHandlers[] = {
    {CMD_QUEUE_EDIT_A, OnCommandQueueEdit},
    {CMD_FACTORY_ORDER, OnCommandFactoryOrder},
};

const CommandRule kRules[] = {
    FixedRule(CMD_QUEUE_EDIT_A, kQueueEditSize, -1, CheckQueueEdit),
    FixedRule(CMD_FACTORY_ORDER, kFactoryOrderSize, 12, nullptr),
};

} // namespace

OrderGroup FactoryOrderGroup() { return {kHandlers, kRules}; }

bool CFactory::TakeRallyPoint(const Vec3& vPos)
{
    if (m_bAutoMove != 1)
        return false;
    SetRallyPoint(vPos);
    m_bMoveToDest = 1;
    m_bAutoMove = 0;
    return true;
}

CGameObject* ConstructFactory(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    return new CFactory(pMsg, pSpec);
}

CGameObject* ConstructShipyard(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    return new CFactoryVariant(pMsg, pSpec);
}
