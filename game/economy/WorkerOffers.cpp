/*
 * Prices worker offers from their four qualities, and purchases from their unit records.
 * ChooseWorkerOffer runs through the offer list, prices each slot with GetWorkerOfferPrice and
 * keeps the dearest one the player can pay for. GetPurchasePrice picks a formula by the record's
 * type and category and passes it the number the player already has, so repeated buildings and
 * infantry grow dearer with the square of that number. Nothing is cached: prices follow the
 * current offer list, unit records and objects.
 */
#include "WorkerOffers.h"

#include "Resources.h"
#include "match/Offers.h"
#include "match/Player.h"
#include "objects/ConstructionTruck.h"
#include "objects/GameObject.h"
#include "objects/UnitRecord.h"
#include "3dmath.h"

#include <algorithm>
#include <climits>

namespace {

bool IsPlayerNumber(int nPlayer) { return nPlayer >= 0 && nPlayer < kPlayerCount; }
int32_t ClampToInt32(int64_t n) { return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX)); }

// trunc(q / 100 x w) in single precision.
int32_t QualityShare(float fQuality, float fWeight) { return TruncateToInt(fQuality / 100.0f * fWeight); }

constexpr int32_t kTypeConstructionTruck = 0x202;
constexpr int32_t kTypeExtractor = 0x20101;
constexpr int32_t kTypeProcessingPlant = 0x60101;
constexpr int32_t kTypeTurretKind = 0x8801;
constexpr int32_t kCategoryInfantry = 5;
constexpr int32_t kCategoryBuilding = 6;

// Buildings of these types count by what they make, not by their unit record.
bool CountsByProduct(int32_t nType) { return nType == kTypeExtractor || nType == kTypeProcessingPlant; }

// A building unit record counts as the same kind as pKind.
bool SameKind(const UnitSpec* pSpec, const UnitSpec* pKind, int nProduct)
{
    // pSpec may be null, as for a truck without a building; pKind must not be.
    if (!pSpec || pSpec->nTypeCode != pKind->nTypeCode) return false;
    return !CountsByProduct(pKind->nTypeCode) || GetBuildingResource(pSpec) == nProduct;
}

} // namespace

int32_t WorkerOfferPrice(const OfferRecord& offer)
{
    SetTruncatingRounding();
    // Each share is truncated before the sum. With fValueA 50, nPercent2 50, nPercent1 25 and
    // nPercent3 10 the shares are 100, 125, 37 (from 37.5) and 10, so the price is 7 x 272 = 1904.
    const int64_t nSum = int64_t(QualityShare(offer.fValueA, 200.0f)) +
                         QualityShare(float(offer.nPercent2), 250.0f) +
                         QualityShare(float(offer.nPercent1), 150.0f) + offer.nPercent3;
    return ClampToInt32(7 * nSum);
}

int32_t GetWorkerOfferPrice(int nIndex)
{
    if (nIndex < 0 || nIndex >= g_OfferList.nCount || nIndex >= kMaxOffers) return 0;
    return WorkerOfferPrice(g_OfferList.aOffers[nIndex]);
}

int ChooseWorkerOffer(int nPlayer)
{
    if (!IsPlayerNumber(nPlayer)) return -1;
    int nBest = -1;
    int32_t nBestPrice = 0;
    const int nCount = std::min(g_OfferList.nCount, kMaxOffers);
    for (int i = 0; i < nCount; ++i) {
        const int32_t nPrice = GetWorkerOfferPrice(i);
        const int32_t anCost[kStockCount] = {0, 0, 0, 0, nPrice};
        if (!g_aPlayers[nPlayer].CanAfford(anCost)) continue;
        // The strict comparison keeps the earlier of two equal prices; testing nBest first lets an
        // offer priced 0 be taken.
        if (nBest < 0 || nPrice > nBestPrice) {
            nBest = i;
            nBestPrice = nPrice;
        }
    }
    return nBest;
}

int32_t BuildingPrice(int32_t n, int32_t nPrice)
{
    SetTruncatingRounding();
    const int64_t nSum = int64_t(nPrice) + 3000 * int64_t(n) * int64_t(n);
    // The single-precision product shows in the result: n = 2 and price 10000 give 22000, times
    // 1.3f just under 28600, so the price is 30599, not 30600.
    const double dPrice = double(float(nSum) * 1.3f) + 2000.0;
    // The range is tested before the cast, because converting a double that does not fit int32_t
    // is undefined.
    if (!(dPrice < 2147483648.0)) return INT32_MAX;
    if (!(dPrice > -2147483649.0)) return INT32_MIN;
    return int32_t(dPrice);
}

int32_t ManPrice(int32_t n, int32_t nPrice)
{
    return ClampToInt32(int64_t(nPrice) + 230 * int64_t(n) * int64_t(n));
}

int CountPlayerBuildings(int nPlayer, int nSpecIndex)
{
    const UnitSpec* pKind = GetUnitSpec(nPlayer, nSpecIndex);
    if (!pKind) return 0;
    const int nProduct = CountsByProduct(pKind->nTypeCode) ? GetBuildingResource(pKind) : 0;
    int n = 0;
    if (!CountsByProduct(pKind->nTypeCode)) {
        n = CountPlayerObjectsOfSpec(nPlayer, nSpecIndex);
    } else {
        const int nSpecs = std::min<int>(g_anUnitSpecCount[nPlayer], kMaxUnitSpecs);
        // Several unit records can make the same product, so the objects of all matching records
        // are added up.
        for (int s = 0; s < nSpecs; ++s)
            if (SameKind(&g_aUnitSpecs[nPlayer][s], pKind, nProduct)) n += CountPlayerObjectsOfSpec(nPlayer, s);
    }
    int nSteps = 0;
    for (CGameObject* pObject = GetPlayerFirstObject(nPlayer); pObject && nSteps < kLoopSentryLimit;
         pObject = GetNextPlayerObject(pObject), ++nSteps) {
        if (pObject->Type != uint32_t(kTypeConstructionTruck) || (pObject->State & STATE_DESTROYED)) continue;
        const ConstructionTruck* pTruck = dynamic_cast<const ConstructionTruck*>(pObject);
        if (pTruck && SameKind(pTruck->m_pBuildingSpec, pKind, nProduct)) ++n;
    }
    return n;
}

int32_t GetPurchasePrice(int nPlayer, int nSpecIndex, int* pnCounted)
{
    if (pnCounted) *pnCounted = 0;
    const UnitSpec* pSpec = GetUnitSpec(nPlayer, nSpecIndex);
    if (!pSpec) return -1;
    // Tested before the categories, so this kind has no growing price and *pnCounted stays 0.
    if (pSpec->nTypeCode == kTypeTurretKind)
        return ClampToInt32(int64_t(pSpec->nPrice) + GetSpecAmmoCapacity(pSpec));
    if (pSpec->nCategory == kCategoryBuilding) {
        const int n = CountPlayerBuildings(nPlayer, nSpecIndex);
        if (pnCounted) *pnCounted = n;
        return BuildingPrice(n, pSpec->nPrice);
    }
    if (pSpec->nCategory == kCategoryInfantry) {
        const int n = CountPlayerObjectsOfType(nPlayer, pSpec->nTypeCode);
        if (pnCounted) *pnCounted = n;
        return ManPrice(n, pSpec->nPrice);
    }
    return pSpec->nPrice;
}
