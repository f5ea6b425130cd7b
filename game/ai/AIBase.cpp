// Base development and purchases of the computer player: the stock-taking of its buildings
// and construction trucks, the sites of idle trucks, at most one new building per step, and
// the purchases through the official entry door (command 81) that the rest of the computer
// player uses as well.
#include "AIBaseSupport.h"
#include "AIOrders.h"
#include "CompPlayer.h"

#include "economy/Resources.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "match/ComponentData.h"
#include "movement/ObjectGrid.h"
#include "movement/RouteGraph.h"
#include "objects/ConstructionTruck.h"
#include "objects/GameObject.h"
#include "objects/KindLookup.h"
#include "objects/SpawnPlacement.h"
#include "objects/UnitRecord.h"
#include "units/OfficialEntryDoor.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kResources = 11;
constexpr int32_t kVehicleFactoryType = 0x60102;
constexpr int32_t kHangerType = 0x60103;
constexpr int32_t kShipyardType = 0x60104;
constexpr int32_t kOilRefineryType = 0x60105;
constexpr int32_t kPowerStationType = 0x60106;
constexpr int32_t kSupplyDepotType = 0x60107;
constexpr int32_t kConstructionTruckType = 0x202;
constexpr int32_t kTurretType = 0x8801;
// Standard building kinds.
constexpr int kSteelWorks = KIND_STEEL_WORKS, kAmmunitionWorks = KIND_AMMUNITION_WORKS, kCoalMine = KIND_COAL_MINE,
              kIronOreMine = KIND_IRON_ORE_MINE, kPhosnitMine = KIND_PHOSNIT_MINE;
// A truck still busy: bits of its State.
constexpr uint32_t kTruckBusyState = 0x30000000;

int SpecOfType(int nPlayer, int32_t nType) { return AISpecOfType(nPlayer, nType); }

// The player's unit record of a standard building kind; -1 when none.
int SpecOfKind(int nPlayer, int nKind)
{
    const int nSpec = GetSpecIndexForKind(nKind, nPlayer);
    return GetUnitSpec(nPlayer, nSpec) ? nSpec : -1;
}

// The first live object of the player's unit record, and how many live ones there are.
CGameObject* FirstLiveOfSpec(int nPlayer, int nSpec, int* pnCount)
{
    if (pnCount) *pnCount = 0;
    if (nSpec < 0) return nullptr;
    CGameObject* pFirst = nullptr;
    for (CGameObject* pObject : GetPlayerObjectsOfSpec(nPlayer, nSpec)) {
        if (!pObject || (pObject->State & STATE_DESTROYED)) continue;
        if (!pFirst) pFirst = pObject;
        if (pnCount) ++*pnCount;
    }
    return pFirst;
}

// What a building produces: an extractor's own product, else its unit record's.
int ProductOf(CGameObject* pBuilding)
{
    if (!pBuilding) return 0;
    if (CResourceHolder* pHolder = AsResourceHolder(pBuilding)) {
        ResourceHolderFields fields;
        pHolder->GetResourceFields(&fields);
        if (fields.nProduct > 0 && fields.nProduct < kResources) return fields.nProduct;
    }
    const int n = GetBuildingResource(pBuilding->m_pSpec);
    return n > 0 && n < kResources ? n : 0;
}

bool CanAffordCredits(int nPlayer, int32_t nCredits)
{
    int32_t anCost[kStockCount] = {};
    anCost[STOCK_CREDITS] = nCredits;
    return g_aPlayers[nPlayer].CanAfford(anCost);
}

// The panel's price of one more unit of a kind of which n stand: (price + 3000 n^2) x 1.3 + 2000.
int32_t ScaledUnitPrice(int n, int32_t nPrice)
{
    const int64_t nBase = int64_t(nPrice) + int64_t(3000) * n * n;
    return FloatToInt(float(nBase) * 1.3f + 2000.0f);
}

// A turret's price with the two cost values of the weapon its design carries.
int32_t TurretCost(const UnitSpec* pSpec)
{
    int64_t nCost = pSpec->nPrice;
    if (const WeaponRecord* pWeapon = pSpec->apWeapons[0]) nCost += int64_t(pWeapon->nValue2) + pWeapon->nValue3;
    return int32_t(std::clamp<int64_t>(nCost, INT32_MIN, INT32_MAX));
}

int TurretLimit(int nDivision)
{
    switch (nDivision) {
    case 1: return 25;
    case 2: return 19;
    case 3: return 14;
    case 4: return 10;
    default: return 7;
    }
}

int WantedPowerStations(int nDivision)
{
    switch (nDivision) {
    case 1: return 3;
    case 2:
    case 3: return 2;
    case 4:
    case 5: return 1;
    default: return 2;
    }
}

// Command 81 for the unit record at the player's arrival point; the new object's id or 0xFFFF.
// The new unit takes the player's next free id, looked up before the purchase.
uint16_t IssueBuyUnitAI(int nPlayer, int nSpec, int32_t nPrice)
{
    const Vec3 vArrival = GetUnitEntryPoint(nPlayer, GetPlayerBaseCentre(nPlayer));
    const uint16_t oiNext = PeekNextObjectId(nPlayer);
    const bool bFree = oiNext != kNoObject && !GetGameObject(oiNext);

    alignas(4) uint8_t ab[34] = {};
    auto* pMessage = reinterpret_cast<CGameMessage*>(ab);
    pMessage->Clear(CMD_BUY_UNIT_AI, 34);
    WriteMessageI32(ab, 12, nPrice);
    WriteMessageU16(ab, 16, uint16_t(nPlayer));
    WriteMessageF32(ab, 18, vArrival.x);
    WriteMessageF32(ab, 22, vArrival.y);
    WriteMessageF32(ab, 26, vArrival.z);
    WriteMessageI32(ab, 30, nSpec);
    if (!IssueComputerOrder(pMessage) || !bFree) return kNoObject;
    const CGameObject* pNew = AILiveObject(oiNext);
    return pNew && pNew->m_wPlayer == nPlayer ? oiNext : kNoObject;
}

} // namespace

int AISpecOfType(int nPlayer, int32_t nType)
{
    const int nSpec = GetSpecIndexForType(nType, nPlayer);
    const UnitSpec* pSpec = GetUnitSpec(nPlayer, nSpec);
    if (pSpec && pSpec->nTypeCode == nType) return nSpec;
    // Without an index table for the code: the first unit record of the table with it.
    const int nSpecs = nPlayer >= 0 && nPlayer < kMaxPlayers ? std::min<int>(g_anUnitSpecCount[nPlayer], kMaxUnitSpecs) : 0;
    for (int i = 0; i < nSpecs; ++i)
        if (g_aUnitSpecs[nPlayer][i].nTypeCode == nType) return i;
    return -1;
}

int CountPowerStations(int nPlayer, int nPowerStationSpec, int nTruckSpec)
{
    if (nPlayer < 0 || nPlayer >= kPlayerCount) return 0;
    int n = 0;
    if (nPowerStationSpec >= 0) FirstLiveOfSpec(nPlayer, nPowerStationSpec, &n);
    if (nTruckSpec < 0) return n;
    for (CGameObject* pObject : GetPlayerObjectsOfSpec(nPlayer, nTruckSpec)) {
        const auto* pTruck = dynamic_cast<const ConstructionTruck*>(pObject);
        if (pTruck && !(pTruck->State & STATE_DESTROYED) && pTruck->m_pBuildingSpec &&
            pTruck->m_pBuildingSpec->nTypeCode == kPowerStationType)
            ++n;
    }
    return n;
}

void CCompPlayer::DevelopBase()
{
    if (m_nPlayer < 0 || m_nPlayer >= kPlayerCount) return;
    const int p = m_nPlayer;
    // The player's first official entry door (FindNearestOfficialEntryDoor without a position).
    CGameObject* pDoor = FindNearestOfficialEntryDoor(p, nullptr);

    bool abHasProduct[kResources] = {};
    int anProductCount[kResources] = {};
    bool bFactory = false, bHanger = false, bShipyard = false, bSupply = false;
    // Every resource a building design produces counts as there, its own product too.
    auto noteSpec = [&](const UnitSpec* pSpec) {
        for (int r = 1; r < kResources && pSpec; ++r)
            if (GetSpecResource(pSpec, r) > 0) abHasProduct[r] = true;
    };
    auto note = [&](CGameObject* pBuilding) {
        const int r = ProductOf(pBuilding);
        if (r > 0) abHasProduct[r] = true;
        noteSpec(pBuilding->m_pSpec);
    };
    // Stock-taking of the buildings: the first live one of each kind.
    struct Kind {
        int nSpec;
        uint16_t* poi;
        bool* pbPresent;
        bool bCountProduct;
    };
    const Kind aKinds[] = {
        {SpecOfType(p, kShipyardType), &m_oiShipyard, &bShipyard, false},
        {SpecOfType(p, kVehicleFactoryType), &m_oiVehicleFactory, &bFactory, false},
        {SpecOfType(p, kHangerType), &m_oiHanger, &bHanger, false},
        {SpecOfType(p, kOilRefineryType), &m_oiOilRefinery, nullptr, false},
        {SpecOfKind(p, kPhosnitMine), &m_aoiStandardBuilding[kPhosnitMine], nullptr, true},
        {SpecOfKind(p, kCoalMine), &m_aoiStandardBuilding[kCoalMine], nullptr, true},
        {SpecOfKind(p, kIronOreMine), &m_aoiStandardBuilding[kIronOreMine], nullptr, true},
        {SpecOfKind(p, kSteelWorks), &m_aoiStandardBuilding[kSteelWorks], nullptr, false},
        {SpecOfType(p, kPowerStationType), &m_oiPowerStation, nullptr, false},
        {SpecOfKind(p, kAmmunitionWorks), &m_aoiStandardBuilding[kAmmunitionWorks], nullptr, false},
    };
    for (const Kind& k : aKinds) {
        int nCount = 0;
        CGameObject* pFirst = FirstLiveOfSpec(p, k.nSpec, &nCount);
        if (!pFirst) continue;
        *k.poi = pFirst->m_oi;
        note(pFirst);
        if (k.pbPresent) *k.pbPresent = true;
        const int r = ProductOf(pFirst);
        if (k.bCountProduct && r > 0) anProductCount[r] += nCount;
    }
    // A producing building of a kind the list above leaves out (an oil well) also has its
    // product there: otherwise each step would buy another, for ever.
    int nObjects = 0;
    for (CGameObject* pObject = g_aPlayers[p].GetFirstObject(); pObject; pObject = pObject->GetNextPlayerObject()) {
        if (++nObjects > 10000) throw "loop sentry";
        if ((pObject->Type & TYPE_STRUCTURE) && !(pObject->State & STATE_DESTROYED)) note(pObject);
    }
    if (CountPlayerObjectsOfSpec(p, SpecOfType(p, kSupplyDepotType)) >= 1 && SpecOfType(p, kSupplyDepotType) >= 0)
        bSupply = true;
    // The player's first entry door, whichever of the level's official entry doors' unit
    // records it is (each start has one of its own).
    if (pDoor) m_oiEntryDoor = pDoor->m_oi;

    // Stock-taking of the construction trucks: a truck on its way counts as its building.
    m_nTurretTrucks = 0;
    int nTrucks = 0;
    for (ConstructionTruck* pTruck = g_aPlayers[p].GetFirstConstructionTruck(); pTruck;
         pTruck = pTruck->m_pNextTruck) {
        if (++nTrucks > 10000) throw "loop sentry";
        if (pTruck->State & STATE_DESTROYED) continue;
        const int r = GetBuildingResource(pTruck->m_pBuildingSpec);
        if (r > 0 && r < kResources) {
            abHasProduct[r] = true;
            ++anProductCount[r];
        }
        noteSpec(pTruck->m_pBuildingSpec);
        switch (pTruck->m_pBuildingSpec ? pTruck->m_pBuildingSpec->nTypeCode : 0) {
        case kHangerType: bHanger = true; break;
        case kVehicleFactoryType: bFactory = true; break;
        case kShipyardType: bShipyard = true; break;
        case kSupplyDepotType: bSupply = true; break;
        case kTurretType: ++m_nTurretTrucks; break;
        default: break;
        }
        // A truck bound for a site it cannot reach gives it up, also while it drives.
        if (IsTruckSiteUnreachable(pTruck)) {
            GiveUpTruckSite(pTruck);
            continue;
        }
        if (pTruck->m_nConstructionMode != TRUCK_WAITING || (pTruck->State & kTruckBusyState)) continue;
        if (pTruck->m_bBuildPosSet) {
            if (IsTruckDepositTaken(pTruck)) ResiteTruck(pTruck);
        } else {
            GiveTruckFirstSite(pTruck, pDoor != nullptr);
        }
    }

    if (!pDoor) return;
    auto orderBuilt = [&](uint16_t oi) {
        if (auto* pTruck = dynamic_cast<ConstructionTruck*>(AILiveObject(oi))) OrderTruckToBuild(pTruck, pDoor);
    };

    // Missing products, coal first down to ammunition; a failed purchase tries the next.
    for (int r = 9; r >= 2; --r) {
        if (abHasProduct[r]) continue;
        const uint16_t oi = BuyBuildingForResource(r);
        if (oi == kNoObject) continue;
        orderBuilt(oi);
        return;
    }
    // Second mines: coal before iron ore before phosnit.
    const int nQuota = AIDivision() == 4 || AIDivision() == 5 ? 1 : 2;
    for (int r : {9, 5, 4}) {
        if (anProductCount[r] >= nQuota) continue;
        const uint16_t oi = BuyBuildingForResource(r);
        if (oi == kNoObject) continue;
        orderBuilt(oi);
        return;
    }
    // Production buildings: the first line that applies ends the step, bought or not.
    int32_t nType = 0;
    if (!bFactory && WantsVehicleFactory())
        nType = kVehicleFactoryType;
    else if (!bHanger && WantsHanger())
        nType = kHangerType;
    else if (!bShipyard && g_pObjectGrid && g_pObjectGrid->bHasWater && WantsShipyard())
        nType = kShipyardType;
    else if (!bSupply)
        nType = kSupplyDepotType;
    if (nType) {
        const uint16_t oi = BuyUnitOfType(nType);
        if (oi != kNoObject) orderBuilt(oi);
        return;
    }
    // Power stations by division.
    const int n = CountPowerStations(p, SpecOfType(p, kPowerStationType), SpecOfType(p, kConstructionTruckType));
    if (n < WantedPowerStations(AIDivision())) {
        const uint16_t oi = BuyUnitOfType(kPowerStationType);
        if (oi != kNoObject) orderBuilt(oi);
    }
}

uint16_t CCompPlayer::BuyBuildingForResource(int nResource)
{
    if (m_nPlayer < 0 || m_nPlayer >= kPlayerCount || nResource < 0 || nResource >= kResources) return kNoObject;
    const int p = m_nPlayer;
    if (g_aPlayers[p].IsUnitLimitReached()) return kNoObject;
    const int nSpecs = std::min<int>(g_anUnitSpecCount[p], kMaxUnitSpecs);
    const UnitSpec* pChosen = nullptr;
    for (int i = 0; i < nSpecs && !pChosen; ++i) {
        const UnitSpec* pSpec = &g_aUnitSpecs[p][i];
        if (GetSpecResource(pSpec, nResource) > 0) pChosen = pSpec;
    }
    if (!pChosen || !CanAffordCredits(p, pChosen->nPrice)) return kNoObject;
    return IssueBuyUnitAI(p, int(pChosen - g_aUnitSpecs[p]), pChosen->nPrice);
}

uint16_t CCompPlayer::BuyUnitOfType(int nTypeCode)
{
    if (m_nPlayer < 0 || m_nPlayer >= kPlayerCount) return kNoObject;
    int nSpec = -1;
    if (nTypeCode == kTurretType) {
        if (m_bTurretDomainToggle) {
            nSpec = NextTurretSpec(0);
            m_bTurretDomainToggle = 0;
        } else {
            nSpec = NextTurretSpec(2);
            m_bTurretDomainToggle = 1;
        }
    } else {
        const int nSpecs = std::min<int>(g_anUnitSpecCount[m_nPlayer], kMaxUnitSpecs);
        for (int i = 0; i < nSpecs; ++i)
            if (g_aUnitSpecs[m_nPlayer][i].nTypeCode == nTypeCode) {
                nSpec = i;
                break;
            }
    }
    return BuyUnit(nSpec);
}

uint16_t CCompPlayer::BuyUnit(int nSpec)
{
    if (m_nPlayer < 0 || m_nPlayer >= kPlayerCount) return kNoObject;
    const int p = m_nPlayer;
    if (g_aPlayers[p].IsUnitLimitReached()) return kNoObject;
    const UnitSpec* pSpec = GetUnitSpec(p, nSpec);
    if (nSpec < 0 || nSpec >= int(g_anUnitSpecCount[p]) || !pSpec) return kNoObject;
    const bool bTurret = pSpec->nTypeCode == kTurretType;
    const int32_t nCost = bTurret ? TurretCost(pSpec) : ScaledUnitPrice(CountPlayerObjectsOfSpec(p, nSpec), pSpec->nPrice);
    if (!CanAffordCredits(p, nCost)) return kNoObject;
    if (bTurret) {
        if (m_nTurretsBought >= TurretLimit(AIDivision())) return kNoObject;
        ++m_nTurretsBought;
    }
    return IssueBuyUnitAI(p, nSpec, pSpec->nPrice);
}

bool CCompPlayer::WantsVehicleFactory()
{
    const int32_t nCredits = AICredits(m_nPlayer);
    if (nCredits < 30000) SellResources(0, 0);
    return m_anDomain[0] == 0 || (m_anDomain[1] == 0 && nCredits > 46000);
}

bool CCompPlayer::WantsHanger()
{
    const int32_t nCredits = AICredits(m_nPlayer);
    if (nCredits < 30000) SellResources(0, 0);
    return m_anDomain[0] == 2 || (m_anDomain[1] == 2 && nCredits > 50000);
}

bool CCompPlayer::WantsShipyard()
{
    const int32_t nCredits = AICredits(m_nPlayer);
    const bool bWater = g_pObjectGrid && g_pObjectGrid->bHasWater;
    if (!((bWater && m_anDomain[0] == 1) || (m_anDomain[1] == 1 && nCredits > 60000))) return false;
    const CGameObject* pDoor = AILiveObject(m_oiEntryDoor);
    const CScoutPoint* pFirst = m_SeaScoutPoints.m_pFirst;
    if (!pDoor || !pFirst || !pFirst->m_pNode) return false;
    return AIOctagonalXZ(pFirst->m_pNode->vPos, pDoor->vWorldPos) <= 800.0f;
}

void CCompPlayer::OnTurretDestroyed()
{
    if (m_nTurretsBought > 0) --m_nTurretsBought;
}
