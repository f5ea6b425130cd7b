#include "Resources.h"

#include "BuildingRegistry.h"
#include "Building.h"
#include "Extractor.h"
#include "match/ComponentData.h"
#include "match/GameRules.h"
#include "match/Player.h"
#include "objects/GameObject.h"
#include "objects/KindLookup.h"
#include "objects/UnitRecord.h"
#include "3dmath.h"

#include <algorithm>
#include <cstdint>
#include <vector>

const ResourceInfo g_aResourceInfo[kResourceCodes] = {
    {903, 0x000000, nullptr, -1},
    {905, 0x000000, nullptr, -1},
    {59, 0x00C4FF, "ammo", STOCK_AMMO},
    {62, 0x808080, "steel", STOCK_STEEL},
    {126, 0xFF8000, "phosnit", -1},
    {129, 0x0040D1, "iron_ore", -1},
    {904, 0xFFFF80, nullptr, -1},
    {127, 0x141414, nullptr, -1},
    {42, 0x000080, nullptr, STOCK_FUEL},
    {128, 0x606060, "coal", -1},
    {906, 0x000000, nullptr, -1},
};

const uint32_t Rcolors[kResourceCodes] = {
    0x000000, 0x000000, 0x00C4FF, 0x808080, 0xFF8000, 0x0040D1, 0xFFFF80, 0x141414, 0x000080, 0x606060, 0x000000,
};

int GetStockSlotOfCode(int nCode)
{
    return nCode >= 0 && nCode < kResourceCodes ? g_aResourceInfo[nCode].nStockSlot : -1;
}

CResourceHolder* AsResourceHolder(CGameObject* pObject)
{
    return pObject ? pObject->AsResourceHolderObject() : nullptr;
}

namespace {

bool IsCode(int nCode) { return nCode >= 0 && nCode < kResourceCodes; }
bool IsPlayerNumber(int nPlayer) { return nPlayer >= 0 && nPlayer < kPlayerCount; }
bool IsLive(const CGameObject* pObject) { return pObject && !(pObject->State & STATE_DESTROYED); }

// What one object holds, read through its class's fields; the roles follow the Type.
struct Holder {
    ResourceHolderFields f;
    bool bBuilding = false;     // a resource-holding building with a product store
    bool bPlant = false;        // a processing plant with reserves and rates
    bool bTransporter = false;  // a resource or fuel transporter with a load
};

Holder ReadHolder(CGameObject* pObject)
{
    Holder h;
    CResourceHolder* pHolder = AsResourceHolder(pObject);
    if (!pHolder) return h;
    pHolder->GetResourceFields(&h.f);
    h.bBuilding = HasType(pObject->Type, kTypeResourceBuilding) && h.f.pnRemaining;
    h.bPlant = HasType(pObject->Type, kTypeProcessingPlant) && h.f.panInputReserves && h.f.panProductionRates;
    h.bTransporter = (pObject->Type == uint32_t(kTypeResourceTransporter) ||
                      pObject->Type == uint32_t(kTypeFuelTransporter)) &&
                     h.f.pnLoad;
    return h;
}

bool IsProducer(const Holder& h, int nCode) { return h.bBuilding && h.f.nProduct == nCode; }
bool ConsumesCode(const Holder& h, int nCode) { return h.bPlant && h.f.panProductionRates[nCode] < 0; }

int32_t ClampToInt32(int64_t n) { return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX)); }

// Taking a from a store s: the store becomes max(0, s - a), a becomes max(0, a - s), the
// part the store did not cover. A negative a adds -a to the store and leaves a = 0.
void TakeFromStore(int32_t& nStore, int32_t& nAmount)
{
    const int64_t s = nStore;
    const int64_t a = nAmount;
    nStore = ClampToInt32(std::max<int64_t>(0, s - a));
    nAmount = ClampToInt32(std::max<int64_t>(0, a - s));
}

// The same step on the player's stock of a code, through the cost record of that slot only.
void TakeFromStock(int nCode, int nPlayer, int32_t& nAmount)
{
    const int nSlot = GetStockSlotOfCode(nCode);
    if (nSlot < 0 || nAmount == 0) return;
    CPlayer& player = g_aPlayers[nPlayer];
    int32_t anCost[kStockCount] = {};
    if (nAmount < 0) {
        anCost[nSlot] = -nAmount;
        player.AddStock(anCost);
        nAmount = 0;
        return;
    }
    const int32_t nStock = player.m_anStocks[nSlot];
    const int32_t nTaken = nStock == kUnlimitedStock ? nAmount : std::min(std::max(nStock, 0), nAmount);
    anCost[nSlot] = nTaken;
    player.SubtractCost(anCost);
    nAmount -= nTaken;
}

// The player's live objects of the unit record of a type code, in list order.
template <class Fn>
void ForEachOfType(int nPlayer, int32_t nType, Fn fn)
{
    const int nSpec = GetSpecIndexForType(nType, nPlayer);
    if (nSpec < 0) return;
    for (CGameObject* pObject : GetPlayerObjectsOfSpec(nPlayer, nSpec))
        if (IsLive(pObject)) fn(pObject);
}

// The player's live structures (the group list of Type bit 0x100), in list order.
std::vector<CGameObject*> LiveStructures(int nPlayer)
{
    std::vector<CGameObject*> out;
    const CObjectList& list = g_aPlayers[nPlayer].m_ObjectsBySpec.m_ByGroup[GroupKeyOfTypeBit(TYPE_STRUCTURE)];
    for (CGameObject* pObject : list)
        if (IsLive(pObject)) out.push_back(pObject);
    return out;
}

// The object an id names when it is live and the player's.
CGameObject* PlayersObject(uint16_t oi, int nPlayer)
{
    CGameObject* pObject = GetGameObject(oi);
    return IsLive(pObject) && pObject->m_wPlayer == nPlayer ? pObject : nullptr;
}

// int(a x n / d), the share of a store: the product can pass 32 bits, so it is formed in
// double (exact up to 2^53; the quotient is truncated, never rounded up).
int32_t ProportionalShare(int32_t nAmount, int64_t nPart, int64_t nWhole)
{
    if (nWhole <= 0) return 0;
    SetTruncatingRounding();
    return int32_t(double(nAmount) * double(nPart) / double(nWhole));
}

} // namespace

bool IsProducerOf(CGameObject* pBuilding, int nCode)
{
    return IsCode(nCode) && IsProducer(ReadHolder(pBuilding), nCode);
}

bool HasResource(CGameObject* pObject, int nCode)
{
    if (!IsCode(nCode)) return false;
    const Holder h = ReadHolder(pObject);
    if (h.bPlant) return h.f.panInputReserves[nCode] > 0 || h.f.nProduct == nCode;
    if (h.bBuilding) return h.f.nProduct == nCode;
    if (h.bTransporter) return h.f.nLoadCode == nCode && *h.f.pnLoad > 0;
    return false;
}

int32_t GetResourceAmount(CGameObject* pObject, int nCode)
{
    if (!IsCode(nCode)) return 0;
    const Holder h = ReadHolder(pObject);
    if (IsProducer(h, nCode)) return *h.f.pnRemaining;
    if (h.bPlant) return h.f.panInputReserves[nCode];
    if (h.bTransporter && h.f.nLoadCode == nCode) return *h.f.pnLoad;
    return 0;
}

int32_t TakeResourceFromBuilding(CGameObject* pObject, int nCode, int32_t nAmount)
{
    if (!IsCode(nCode) || nAmount <= 0) return 0;
    const Holder h = ReadHolder(pObject);
    // Only the store that is lowered counts as taken: a plant's reserve of a kind it does
    // not consume is not handed out.
    int32_t* pnStore = nullptr;
    if (IsProducer(h, nCode))
        pnStore = h.f.pnRemaining;
    else if (ConsumesCode(h, nCode))
        pnStore = &h.f.panInputReserves[nCode];
    else if (h.bTransporter && h.f.nLoadCode == nCode)
        pnStore = h.f.pnLoad;
    if (!pnStore || *pnStore <= 0) return 0;
    const int32_t nTaken = std::min(nAmount, *pnStore);
    *pnStore -= nTaken;
    return nTaken;
}

int32_t AddProductIfProducer(CGameObject* pBuilding, int nCode, int32_t nAmount)
{
    if (!IsCode(nCode) || nAmount == 0) return 0;
    const Holder h = ReadHolder(pBuilding);
    if (!IsProducer(h, nCode)) return 0;
    *h.f.pnRemaining = ClampToInt32(int64_t(*h.f.pnRemaining) + nAmount);
    return nAmount;
}

int32_t TakeFromPlayerStock(int nCode, int nPlayer, int32_t nAmount)
{
    if (!IsPlayerNumber(nPlayer) || nAmount <= 0) return 0;
    int32_t nLeft = nAmount;
    TakeFromStock(nCode, nPlayer, nLeft);
    return nAmount - nLeft;
}

int32_t MoveResource(int nCode, uint16_t oiBuilding, int32_t nAmount, int nPlayer, int bTransportersToo)
{
    if (nAmount == 0) return 0;
    if (!IsCode(nCode) || !IsPlayerNumber(nPlayer)) return nAmount;
    int32_t a = nAmount;

    // The building named: its product store, else the reserve of a kind it consumes.
    if (CGameObject* pNamed = PlayersObject(oiBuilding, nPlayer)) {
        const Holder h = ReadHolder(pNamed);
        if (IsProducer(h, nCode) && *h.f.pnRemaining > 0) {
            TakeFromStore(*h.f.pnRemaining, a);
            return a;
        }
        if (ConsumesCode(h, nCode)) {
            TakeFromStore(h.f.panInputReserves[nCode], a);
            return a;
        }
    }

    // The richest producer.
    if (CGameObject* pRichest = FindRichestProducer(nPlayer, nCode)) {
        const Holder h = ReadHolder(pRichest);
        if (IsProducer(h, nCode)) TakeFromStore(*h.f.pnRemaining, a);
    }

    // The building chain.
    int nSteps = 0;
    for (CBuilding* pBuilding = g_aPlayers[nPlayer].GetFirstBuilding(); pBuilding && a != 0 && nSteps < kLoopSentryLimit;
         pBuilding = pBuilding->GetNextBuilding(), ++nSteps) {
        if (!IsLive(pBuilding)) continue;
        const Holder h = ReadHolder(pBuilding);
        if (IsProducer(h, nCode) && *h.f.pnRemaining > 0)
            TakeFromStore(*h.f.pnRemaining, a);
        else if (ConsumesCode(h, nCode))
            TakeFromStore(h.f.panInputReserves[nCode], a);
    }

    // The transporters of the kind that carries the code.
    if (a != 0 && bTransportersToo) {
        const int32_t nType = nCode == RESOURCE_FUEL ? kTypeFuelTransporter : kTypeResourceTransporter;
        ForEachOfType(nPlayer, nType, [&](CGameObject* pTruck) {
            if (a == 0) return;
            const Holder h = ReadHolder(pTruck);
            if (h.bTransporter && h.f.nLoadCode == nCode) TakeFromStore(*h.f.pnLoad, a);
        });
    }

    // The stock, for the codes that have one; the others keep what is left.
    if (a != 0) TakeFromStock(nCode, nPlayer, a);
    return a;
}

int32_t TakeResourceForSale(int nCode, int32_t nAmount, int nPlayer, uint16_t oiBuilding)
{
    if (nAmount <= 0 || !IsCode(nCode) || !IsPlayerNumber(nPlayer)) return 0;
    int32_t r = nAmount;

    CGameObject* pNamed = PlayersObject(oiBuilding, nPlayer);
    if (pNamed && HasResource(pNamed, nCode)) {
        r -= TakeResourceFromBuilding(pNamed, nCode, r);
        if (r == 0) return nAmount;
    }

    // The structures that hold the code, producers first, each group in list order.
    std::vector<CGameObject*> producers;
    std::vector<CGameObject*> others;
    for (CGameObject* pObject : LiveStructures(nPlayer)) {
        if (!HasResource(pObject, nCode)) continue;
        (IsProducerOf(pObject, nCode) ? producers : others).push_back(pObject);
    }
    if (producers.empty() && others.empty()) {
        r -= TakeFromPlayerStock(nCode, nPlayer, r);
        return nAmount - r;
    }

    int64_t A = 0;
    int64_t B = 0;
    for (CGameObject* p : producers) A += GetResourceAmount(p, nCode);
    for (CGameObject* o : others) B += GetResourceAmount(o, nCode);
    const int64_t T = A + B >= r ? r : A + B;
    const int64_t N = std::min(T, A);
    const int64_t M = std::min(T - N, B);
    if (N > 0)
        for (CGameObject* p : producers)
            r -= TakeResourceFromBuilding(p, nCode, ProportionalShare(GetResourceAmount(p, nCode), N, A));
    if (M > 0)
        for (CGameObject* o : others)
            r -= TakeResourceFromBuilding(o, nCode, ProportionalShare(GetResourceAmount(o, nCode), M, B));

    // What the truncated shares left: the stock, then the transporters.
    if (r != 0) {
        r -= TakeFromPlayerStock(nCode, nPlayer, r);
        r -= TakeResourceFromTransporters(nCode, nPlayer, r);
    }
    return nAmount - r;
}

int32_t TakeResourceFromTransporters(int nCode, int nPlayer, int32_t nAmount)
{
    if (nAmount <= 0 || !IsCode(nCode) || !IsPlayerNumber(nPlayer)) return 0;
    std::vector<CGameObject*> trucks;
    int64_t S = 0;
    for (int32_t nType : {kTypeResourceTransporter, kTypeFuelTransporter})
        ForEachOfType(nPlayer, nType, [&](CGameObject* pTruck) {
            if (!HasResource(pTruck, nCode)) return;
            trucks.push_back(pTruck);
            S += GetResourceAmount(pTruck, nCode);
        });
    const int64_t T = std::min<int64_t>(nAmount, S);
    int32_t nTaken = 0;
    for (CGameObject* pTruck : trucks)
        nTaken += TakeResourceFromBuilding(pTruck, nCode, ProportionalShare(GetResourceAmount(pTruck, nCode), T, S));
    return nTaken;
}

int32_t StoreBoughtResource(int nCode, int32_t nAmount, int nPlayer, uint16_t oiBuilding)
{
    if (nAmount <= 0 || !IsCode(nCode) || !IsPlayerNumber(nPlayer)) return 0;

    CGameObject* pNamed = PlayersObject(oiBuilding, nPlayer);
    if (pNamed && IsProducerOf(pNamed, nCode)) {
        AddProductIfProducer(pNamed, nCode, nAmount);
        return nAmount;
    }

    std::vector<CGameObject*> producers;
    for (CGameObject* pObject : LiveStructures(nPlayer))
        if (IsProducerOf(pObject, nCode)) producers.push_back(pObject);
    if (!producers.empty()) {
        // Each gets an equal truncated share; the rest is not stored, yet the whole amount
        // counts as stored.
        const int32_t nShare = nAmount / int32_t(producers.size());
        for (CGameObject* p : producers) AddProductIfProducer(p, nCode, nShare);
        return nAmount;
    }

    // Without a producer only the stocks take it; a code without one stores nothing.
    const int nSlot = GetStockSlotOfCode(nCode);
    if (nSlot < 0) return 0;
    int32_t anAmounts[kStockCount] = {};
    anAmounts[nSlot] = nAmount;
    g_aPlayers[nPlayer].AddStock(anAmounts);
    return nAmount;
}

// Capacities -----------------------------------------------------------------------------

namespace {

constexpr int16_t kModularDesign = 5;
constexpr int32_t kTypeSupplyShip = 0x80201;
constexpr int32_t kTypeRepairVehicle = 0x203;
constexpr int32_t kTypeRadarVehicle = 0x80202;
constexpr int32_t kTypeMineLayer = 0x205;

} // namespace

int32_t GetSpecFuelCapacity(const UnitSpec* pSpec)
{
    if (!pSpec) return 0;
    if (pSpec->nDesignKind != kModularDesign) return 50;
    // The engine value of the design's part record.
    int32_t nFuel = pSpec->pDesign ? pSpec->pDesign->nFuel : 0;
    if (pSpec->nTypeCode == kTypeSupplyShip || pSpec->nTypeCode == kTypeRepairVehicle) nFuel += 1000;
    return nFuel;
}

int32_t GetSpecAmmoCapacity(const UnitSpec* pSpec)
{
    if (!pSpec) return 0;
    const int nWeapons = std::clamp<int>(pSpec->nWeaponCount, 0, 5);
    if (pSpec->nDesignKind != kModularDesign) return 200 * nWeapons;
    switch (pSpec->nTypeCode) {
    case kTypeRadarVehicle: return 0;
    case kTypeMineLayer: return 6000;
    case kTypeSupplyShip: return 30000;
    case kTypeRepairVehicle: return 20000;
    default: break;
    }
    const bool bMaximal = g_GameRules.IsAmmoMaximal();
    int64_t nSum = 0;
    for (int i = 0; i < nWeapons; ++i) {
        const WeaponRecord* pWeapon = pSpec->apWeapons[i];
        if (!pWeapon) continue;
        // The weapon record's first figure is the weight of one shot.
        nSum += int64_t(pWeapon->nValue1) * (bMaximal ? 20 : pSpec->anAmmunition[i]);
    }
    return ClampToInt32(nSum);
}

int32_t GetSpecResource(const UnitSpec* pSpec, int nResource)
{
    // The rate table: above 0 produced, below 0 consumed.
    if (!pSpec || !IsCode(nResource)) return 0;
    return pSpec->anTables[SPEC_RATE][nResource];
}
