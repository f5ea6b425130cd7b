// The computer player's economy upkeep: base development, lorries, tankers, repair
// vehicles and ships from idle factories (a tanker or a lorry also when none is left and the
// factory waits for what it carries), worker hiring and rest, resource trading and the
// purchase of deployable units from surplus credits.
#include "AIBaseSupport.h"
#include "CompPlayer.h"
#include "ProductionPlanner.h"

#include "economy/Factory.h"
#include "economy/Resources.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "objects/GameObject.h"

#include <algorithm>

namespace {

constexpr int32_t kLorryType = 0x201;
constexpr int32_t kTankerType = 0x204;
constexpr int32_t kRepairVehicleType = 0x203;
constexpr int32_t kShipType = 0x80202;
constexpr int32_t kSupplyShipType = 0x80201;
constexpr int32_t kDeployableType = 0x8801;
constexpr uint32_t kWorkerInterval = 80000;   // ms

int CountOfType(int nPlayer, int32_t nType)
{
    const int nSpec = AISpecOfType(nPlayer, nType);
    return nSpec < 0 ? 0 : CountPlayerObjectsOfSpec(nPlayer, nSpec);
}

// The factory of that id when it is live; null otherwise.
CFactory* LiveFactory(uint16_t oi) { return dynamic_cast<CFactory*>(AILiveObject(oi)); }

bool IsIdle(const CFactory* pFactory) { return pFactory && pFactory->m_nVehicleOnOrder == -1; }

void Order(CFactory* pFactory, int nPlayer, int32_t nType)
{
    const int nSpec = AISpecOfType(nPlayer, nType);
    if (pFactory && nSpec >= 0) pFactory->OrderUnit(nSpec, -1, 0);
}

int32_t Credits(int nPlayer) { return AICredits(nPlayer); }

} // namespace

int32_t AIChooseLandSupport(int nLorries, int nTankers, int nRepair, int nArmed, int nDivision, bool bFactoryIdle)
{
    const int nWantedLorries = nDivision == 1 || nDivision == 2 ? 8 : 5;
    if ((nLorries < nWantedLorries || nTankers < 2) && bFactoryIdle) return nTankers < 2 ? kTankerType : kLorryType;
    // Also when the factory was busy above: a repair vehicle needs the factory idle too.
    if (nRepair < nArmed / 15 && bFactoryIdle) return kRepairVehicleType;
    return 0;
}

namespace {

// A carrier kind with none left, for an order that waits for what that kind carries: the
// order gives way to a carrier its reserve builds, or one is bought.
AICarrierStep ChooseCarrierStep(int nCarriers, bool bCarrierOnOrder, bool bOrderWaits, int64_t nHeld, int32_t nNeed)
{
    if (nCarriers > 0 || !bOrderWaits) return AI_CARRIER_NONE;
    if (bCarrierOnOrder) return AI_CARRIER_BUY;
    return nHeld >= nNeed ? AI_CARRIER_FIRST : AI_CARRIER_BUY;
}

} // namespace

AICarrierStep AIChooseTankerStep(int nTankers, bool bTankerOnOrder, int32_t nFuelStill, int32_t nFuelMoved,
                                 int32_t nFuelReserve, int32_t nTankerFuel)
{
    return ChooseCarrierStep(nTankers, bTankerOnOrder, nFuelStill > nFuelReserve,
                             int64_t(nFuelReserve) + std::max(nFuelMoved, 0), nTankerFuel);
}

AICarrierStep AIChooseLorryStep(int nLorries, bool bLorryOnOrder, int32_t nSteelStill, int32_t nSteelMoved,
                                int32_t nSteelReserve, int32_t nAmmoStill, int32_t nAmmoReserve,
                                int32_t nLorrySteel)
{
    return ChooseCarrierStep(nLorries, bLorryOnOrder, nSteelStill > nSteelReserve || nAmmoStill > nAmmoReserve,
                             int64_t(std::max(nSteelReserve, 0)) + std::max(nSteelMoved, 0), nLorrySteel);
}

void CCompPlayer::RunEconomy()
{
    if (m_nPlayer < 0 || m_nPlayer >= kPlayerCount) return;
    if (!g_GameRules.IsEconomyEnabled() || g_GameRules.IsSkirmish()) return;
    DevelopBase();
    KeepLandSupport();
    KeepSeaSupport();
    CProductionPlanner* pPlanner = g_aPlayers[m_nPlayer].m_pPlanner;
    if (pPlanner && g_dwGameTime > pPlanner->m_dwLastRestTime + kWorkerInterval) {
        HireWorkers(m_nPlayer);
        pPlanner->m_dwLastHireTime = g_dwGameTime;
        SendTiredWorkerToRest(m_nPlayer);
        pPlanner->m_dwLastRestTime = g_dwGameTime;
    }
}

void CCompPlayer::KeepLandSupport()
{
    const int p = m_nPlayer;
    if (p < 0 || p >= kPlayerCount) return;
    const int nLorries = CountOfType(p, kLorryType);
    const int nTankers = CountOfType(p, kTankerType);
    const int nRepair = CountOfType(p, kRepairVehicleType);
    int nInfantry = 0;
    for (int32_t t = 0xCA01; t <= 0xCA05; ++t) nInfantry += CountOfType(p, t);
    m_nInfantryCount = nInfantry;
    int nArmed = 0, nWalked = 0;
    for (const CGameObject* o = g_aPlayers[p].GetFirstObject(); o; o = o->GetNextPlayerObject()) {
        if (++nWalked > 100000) throw "loop sentry";
        if ((o->Type & 0x800) && !(o->State & STATE_DESTROYED)) ++nArmed;
    }

    if (!AILiveObject(m_oiVehicleFactory)) m_oiVehicleFactory = FindFactory(0);
    CFactory* pFactory = LiveFactory(m_oiVehicleFactory);
    if (!pFactory) return;

    const int32_t nOrder = AIChooseLandSupport(nLorries, nTankers, nRepair, nArmed, AIDivision(), IsIdle(pFactory));
    if (nOrder) {
        Order(pFactory, p, nOrder);
        return;
    }
    if (nTankers == 0 && KeepFuelTransport(pFactory, nTankers)) return;
    if (nLorries == 0) KeepLorryTransport(pFactory);
}

bool CCompPlayer::MayGiveWayToCarrier(CFactory* pFactory) const
{
    // Not while a vehicle is born and leaves, nor behind orders queued; an idle factory was
    // given the carrier's order by the upkeep.
    return !IsIdle(pFactory) && pFactory->m_ConstructionState == FACTORY_BUILDING && pFactory->m_Queue.empty() &&
           !g_aPlayers[m_nPlayer].IsUnitLimitReached();
}

bool CCompPlayer::KeepFuelTransport(CFactory* pFactory, int nTankers)
{
    const int p = m_nPlayer;
    const int nTanker = AISpecOfType(p, kTankerType);
    const UnitSpec* pTanker = GetUnitSpec(p, nTanker);
    if (!pTanker || !MayGiveWayToCarrier(pFactory)) return false;
    const AICarrierStep step = AIChooseTankerStep(
        nTankers, pFactory->m_nVehicleOnOrder == nTanker, pFactory->m_lAmtFuelForBuild,
        pFactory->m_lWeightFuelNeeded - pFactory->m_lAmtFuelForBuild, pFactory->m_anInputReserves[RESOURCE_FUEL],
        ComputerMaterialNeed(GetSpecFuelCapacity(pTanker), AIDivision()));
    return GiveWayToCarrier(pFactory, step, nTanker);
}

bool CCompPlayer::KeepLorryTransport(CFactory* pFactory)
{
    const int p = m_nPlayer;
    const int nLorry = AISpecOfType(p, kLorryType);
    const UnitSpec* pLorry = GetUnitSpec(p, nLorry);
    if (!pLorry || !MayGiveWayToCarrier(pFactory)) return false;
    const AICarrierStep step = AIChooseLorryStep(
        0, pFactory->m_nVehicleOnOrder == nLorry, pFactory->m_lAmtSteelForBuild,
        pFactory->m_lWeightChassisNeeded - pFactory->m_lAmtSteelForBuild,
        pFactory->m_anInputReserves[RESOURCE_STEEL], pFactory->m_lAmtAmmoForBuild,
        pFactory->m_anInputReserves[RESOURCE_AMMO], ComputerMaterialNeed(pLorry->nWeight, AIDivision()));
    return GiveWayToCarrier(pFactory, step, nLorry);
}

bool CCompPlayer::GiveWayToCarrier(CFactory* pFactory, AICarrierStep step, int nCarrier)
{
    if (step == AI_CARRIER_FIRST) {
        // The carrier waits alone in the queue; dropping the order gives its materials back
        // and starts the carrier. The dropped unit is ordered again by its task once the
        // factory is idle.
        pFactory->AppendOrder(nCarrier, -1);
        pFactory->RemoveQueuedOrder(pFactory->m_nVehicleOnOrder);
    } else if (step == AI_CARRIER_BUY) {
        BuyUnit(nCarrier);
    }
    return step != AI_CARRIER_NONE;
}

void CCompPlayer::KeepSeaSupport()
{
    const int p = m_nPlayer;
    if (p < 0 || p >= kPlayerCount) return;
    if (!AILiveObject(m_oiShipyard)) m_oiShipyard = FindFactory(1);
    CFactory* pShipyard = LiveFactory(m_oiShipyard);
    if (!pShipyard) return;
    if (CountOfType(p, kShipType) == 0 && IsIdle(pShipyard)) {
        Order(pShipyard, p, kShipType);
        return;
    }
    if (CountOfType(p, kSupplyShipType) < 2 && IsIdle(pShipyard)) Order(pShipyard, p, kSupplyShipType);
}

void CCompPlayer::ManageResources()
{
    const int p = m_nPlayer;
    if (p < 0 || p >= kPlayerCount || !g_GameRules.IsEconomyEnabled()) return;
    if (IsBaseIncomplete()) return;
    const int32_t nCredits = Credits(p);
    if (nCredits < 600000) SellResources(220000, 70000);
    if (!IsEnemyNearBase() && nCredits > 500000) BuyResources();
    if (Credits(p) > 350000) BuyUnitOfType(kDeployableType);
}
