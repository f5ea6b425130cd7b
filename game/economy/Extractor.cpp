// The resource-holding building and the mine: product store, deposit link and extraction.
#include "economy/Extractor.h"

#include "economy/Deposits.h"
#include "interface/InterfaceSeams.h"
#include "economy/PowerSupply.h"
#include "economy/ProcessingPlant.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "campaign/Career.h"
#include "objects/Attack.h"
#include "objects/ObjectInfo.h"
#include "objects/ObjectRecord.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include "3derr.h"
#include "3dmath.h"
#include "ModelAnim.h"
#include "RecordBytes.h"

#include <algorithm>
#include <cstdio>

namespace {

// Text of the deposit row's label.
constexpr int kTextDeposit = 73;


uint32_t AddInt(uint32_t dwSum, int32_t n) { return UpdateChecksum(dwSum, &n, 4, 0); }
uint32_t AddFloat(uint32_t dwSum, float f) { return UpdateChecksum(dwSum, &f, 4, 1); }

} // namespace

const char* ResourceName(int nKind)
{
    if (nKind < 0 || nKind >= kResourceCodes) return "";
    return GetGameTextOrBuiltIn(g_aResourceInfo[nKind].nText);
}

bool ShowsEconomyRowsTo(int nOwner)
{
    return nOwner == g_nLocalPlayer || g_GameRules.IsControlPartnerOf(g_nLocalPlayer, nOwner);
}

int ProductOfSpec(const UnitSpec* pSpec)
{
    if (!pSpec) return 0;
    // The scan starts at kind 0 and the lowest kind with a positive rate wins: rates 0, 0, 50, 80
    // give kind 2. Kind 0 is also the answer for no rate and for a null record, so the caller
    // cannot tell these cases apart.
    for (int k = 0; k < kResourceCodes; ++k)
        if (pSpec->anTables[SPEC_RATE][k] > 0) return k;
    return 0;
}

int32_t ExtractorBaseRate(int32_t nRate, bool bComputer, int nDivision)
{
    if (!bComputer) return nRate;
    // The clamp keeps the divisor between 1 and 5, so a division of 0 cannot divide by zero. For a
    // rate of 100, division 1 gives 200 and division 5 gives 120; the quotient is cut to a whole
    // number.
    return nRate + nRate / std::clamp(nDivision, 1, 5);
}

int32_t DistanceRate(int32_t nBaseRate, float fDistance)
{
    // p is the percentage lost to distance: 5 points for every 20 units, held at 95 from a
    // distance of 380 on. At distance 100 it is 25.
    const float p = std::min(fDistance / 20.0f * 5.0f, 95.0f);
    const float h = std::max((100.0f - p) * 0.01f, 0.05f);
    // Only a tenth of the base rate counts before the loss: base 2000 at distance 100 gives 200 *
    // 0.75 = 150. The result is at least 1, even for a base rate of 0.
    return FloatToInt(std::max(1.0f, float(nBaseRate) * 0.1f * h));
}

// ---- Construction ------------------------------------------------------------------------

CExtractor::CExtractor(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CBuilding(pMsg, pSpec)
{
    if (pModelAnim) pModelAnim->Start(g_dwGameTime);
    MyProduct = ProductOfSpec(pSpec);
    // Without a unit record the product is kind 0 and the rate 0, and the store below starts
    // empty.
    const int32_t nRate = pSpec ? pSpec->anTables[SPEC_RATE][MyProduct] : 0;
    // The owner's number is tested before it indexes the player table; an owner outside the table
    // counts as not being a computer.
    const bool bComputer = m_wPlayer < kMaxPlayers && g_aPlayers[m_wPlayer].m_bComputer != 0;
    ExtractRateSync = ExtractorBaseRate(nRate, bComputer, bComputer ? GetPlayerDivision() : 1);
    Capacity = 0;
    m_lDistanceRate = 0;
    Remaining = std::max(0, pSpec ? pSpec->anTables[SPEC_INITIAL][MyProduct] : 0);
    m_pLandRes = nullptr;
    // The distance rate is still 0 here, so ExtractRate starts at its lower bound of 5 until a
    // deposit is linked.
    RecomputeExtractRate();
    const uint32_t t = Type;
    const bool bPanelKind = t == TYPE_VEHICLE_FACTORY || t == TYPE_HANGER || t == TYPE_SHIPYARD || t == TYPE_POWER_STATION;
    // For the local player only the four kinds above refresh the panel; for a control partner's
    // building the kind does not matter.
    if ((m_wPlayer == g_nLocalPlayer && bPanelKind) || (m_wPlayer != g_nLocalPlayer && ShowsEconomyRowsTo(m_wPlayer)))
        RefreshProductionPanel(this);
}

CExtractor::~CExtractor() = default;

// ---- Store ---------------------------------------------------------------------------------

void CExtractor::AddToStore(int32_t nAmount) { Remaining += nAmount; }
void CExtractor::SetRemaining(int32_t nAmount) { Remaining = nAmount; }
void CExtractor::RemoveFromStore(int32_t nAmount) { Remaining -= nAmount; }

int32_t CExtractor::LoadTruck(int32_t nAmount)
{
    // An amount of 0 stands for a full load: the base rate, or 2000 when there is none.
    if (nAmount == 0) nAmount = ExtractRateSync != 0 ? ExtractRateSync : 2000;
    // The work rate scales the request before the base rate caps it: 100 asked at work rate 0.5
    // with a base rate of 80 gives 50.
    int32_t nTake = std::min(FloatToInt(float(nAmount) * m_fWorkRate), ExtractRateSync);
    nTake = std::max(std::min(nTake, Remaining), 0);
    // This lower bound comes after the limit by the store, so the load can exceed what is held:
    // with 10 left the truck gets 15. The max on the next line then stops the store at 0 instead
    // of -5.
    if (nTake < 15) nTake = 15;
    Remaining = std::max(Remaining - nTake, 0);
    return nTake;
}

int32_t CExtractor::TakeResource(int nKind, int32_t nAmount)
{
    if (nKind != MyProduct) return 0;
    // A request above the stock gets what is there (50 asked, 30 held, 30 given), and a negative
    // request gets 0, so it cannot raise the store.
    const int32_t nTake = std::max(std::min(nAmount, Remaining), 0);
    Remaining -= nTake;
    return nTake;
}

void CExtractor::GetResourceFields(ResourceHolderFields* pFields)
{
    pFields->nProduct = MyProduct;
    // This hands out the address of the live store, not a copy: a write through it changes
    // Remaining, and it is valid only as long as the building exists.
    pFields->pnRemaining = &Remaining;
}

// ---- Deposit -------------------------------------------------------------------------------

void CExtractor::RecomputeExtractRate()
{
    // A distance rate of 150 at work rate 1 gives 60. ExtractRate depends on the work rate, so it
    // has to be computed again whenever that or the distance rate changes. The bound of 5 holds
    // even when nobody works.
    ExtractRate = std::max(5, FloatToInt(float(m_lDistanceRate) * m_fWorkRate / 2.5f));
}

void CExtractor::LinkDeposit(CResourceDeposit* pDeposit)
{
    m_pLandRes = pDeposit;
    // Null only cuts the link; the distance rate and the capacity keep the values of the earlier
    // deposit.
    if (!pDeposit) return;
    // Only x and z of the building enter the distance; its height is replaced by 0.
    const Vec3 vHere(vPos.x, 0.0f, vPos.z);
    m_lDistanceRate = DistanceRate(ExtractRateSync, DepositDistance(vHere, pDeposit->m_vPos));
    RecomputeExtractRate();
    // The capacity grows by the reserve once per linking, if it is too small for stock and reserve
    // together. With capacity 0, stock 500 and reserve 3000 it becomes 3000; linking the same
    // deposit again with that stock makes it 6000. Relinking is therefore not neutral.
    if (Capacity < Remaining + pDeposit->m_lReserve) Capacity += pDeposit->m_lReserve;
}

void CExtractor::ReleaseDeposit() { m_pLandRes = nullptr; }

int CExtractor::UpdateSlice(int bStep)
{
    const int nBase = CBuilding::UpdateSlice(bStep);
    if (nBase == 0) return 0;
    // A building that packs up lets its deposit go.
    if (m_nPackUpMode != 0) {
        ReleaseDeposit();
        return bStep ? nBase : 1;
    }
    if (!bStep) return 1;
    // An owner who may not mine gets 0 here, which a derived building's update also sees as its
    // result.
    if (!g_GameRules.CanMine(m_wPlayer)) return 0;
    // Only a building at rest works.
    if (m_nRotationState != 1) return nBase;

    if (!m_pLandRes) {
        // A refinery searches for kind 7 whatever its product is.
        const int nKind = Type == TYPE_OIL_REFINERY ? 7 : MyProduct;
        // Buildings with these three products do not look for a deposit and are done for this
        // slice.
        if (nKind == 1 || nKind == 2 || nKind == 3) return 1;
        CResourceDeposit* p = CResourceDeposit::FindNearby(nKind, vPos);
        // The wider search runs only when nothing was found nearby.
        if (!p) p = CResourceDeposit::FindNearest(nKind, vPos);
        if (p) LinkDeposit(p);
        // Linking uses up this slice; extraction starts with the next working one.
        return 1;
    }
    // The deposit is replenished before its reserve is tested, so whatever that adds still counts
    // for this slice.
    m_pLandRes->Replenish();
    RecomputeExtractRate();
    if (m_pLandRes->m_lReserve < 1) {
        // An exhausted deposit is dropped, and the next working slice searches for another.
        m_pLandRes = nullptr;
        return 1;
    }
    // The store and the owner's statistic are credited with what Take returns, not with what was
    // asked for.
    const int32_t nTaken = m_pLandRes->Take(ScaleToSliceLength(ExtractRate));
    Remaining += nTaken;
    if (m_wPlayer < kMaxPlayers) g_aPlayers[m_wPlayer].m_anPeriod[STAT_MINED] += nTaken;
    return 1;
}

void CExtractor::Destroy()
{
    CBuilding::Destroy();
    // The stock goes back into the linked deposit. A building that has packed up has already
    // dropped its link, so nothing is returned then.
    if (HasType(Type, TYPE_RESOURCE_HOLDER) && m_pLandRes) m_pLandRes->AddReserve(Remaining);
}

// ---- Information ----------------------------------------------------------------------------

void CExtractor::ShowInfo()
{
    CBuilding::ShowInfo();
    if (!ShowsEconomyRowsTo(m_wPlayer)) return;
    // Products 0 and 1 get no bar of their own; the deposit bar below does not depend on this
    // test.
    if (MyProduct != 0 && MyProduct != 1) {
        char sz[128];
        std::snprintf(sz, sizeof sz, "%s", ResourceName(MyProduct));
        AddInfoBar(sz, Remaining, Capacity, int(Rcolors[MyProduct]), int(Rcolors[MyProduct]));
    }
    if (m_pLandRes) {
        const int k = m_pLandRes->m_resource;
        // A kind outside the table gets colour 0, and ResourceName gives it an empty name, so
        // neither look-up leaves its table.
        const uint32_t c = k >= 0 && k < kResourceCodes ? Rcolors[k] : 0;
        char sz[160];
        // The language flag decides the word order: kind before label when it is set, label before
        // kind otherwise.
        if (g_bLang6)
            std::snprintf(sz, sizeof sz, "%s %s", ResourceName(k), GetGameTextOrBuiltIn(kTextDeposit));
        else
            std::snprintf(sz, sizeof sz, "%s %s", GetGameTextOrBuiltIn(kTextDeposit), ResourceName(k));
        AddInfoBar(sz, m_pLandRes->m_lReserve, m_pLandRes->m_lInitialReserve, int(c), int(c));
    }
}

void CExtractor::Dump(int nLevel)
{
    CBuilding::Dump(nLevel);
    if (nLevel <= 1) return;
    TracePrint(nLevel, " MyProduct=%s ExtractRateSync=%d ExtractRate=%d Capacity=%d Remaining=%d m_lDistanceRate=%d",
               ResourceName(MyProduct), ExtractRateSync, ExtractRate, Capacity, Remaining, m_lDistanceRate);
    if (const CResourceDeposit* d = m_pLandRes)
        TracePrint(nLevel,
                   " m_pLandRes: m_nID=%d m_nRes_x=%d m_nRes_z=%d m_vPos.x=%f m_vPos.y=%f m_vPos.z=%f m_resource=%d "
                   "m_lReserve=%d m_lInitialReserve=%d m_dwExploredBy=%d",
                   d->m_nID, d->m_nRes_x, d->m_nRes_z, double(d->m_vPos.x), double(d->m_vPos.y), double(d->m_vPos.z),
                   d->m_resource, d->m_lReserve, d->m_lInitialReserve, int(d->m_dwExploredBy));
}

// ---- Records ---------------------------------------------------------------------------------

void CExtractor::Save(std::vector<uint8_t>& out) const
{
    CBuilding::Save(out);
    // ReadRecord reads these five values in the same order, and together they fill
    // kExtractorRecordBytes. ExtractRate is left out because it is computed again from the
    // distance rate on loading.
    PutI32(out, MyProduct);
    PutI32(out, ExtractRateSync);
    PutI32(out, Capacity);
    PutI32(out, Remaining);
    PutI32(out, m_lDistanceRate);
}

void CExtractor::SaveRest(std::vector<uint8_t>& out) const
{
    CBuilding::SaveRest(out);
    // The deposit it works (its sector and id; -1 none), which a loaded extractor would
    // otherwise look for again, a slice late and with its capacity grown again.
    PutI32(out, m_pLandRes ? m_pLandRes->m_nRes_x : -1);
    PutI32(out, m_pLandRes ? m_pLandRes->m_nRes_z : -1);
    PutI32(out, m_pLandRes ? m_pLandRes->m_nID : -1);
}

bool CExtractor::ReadRest(CRecordReader& in, bool bApply)
{
    if (!CBuilding::ReadRest(in, bApply)) return false;
    int32_t nSectorX = -1, nSectorZ = -1, nId = -1;
    if (!in.ReadI32(&nSectorX) || !in.ReadI32(&nSectorZ) || !in.ReadI32(&nId)) return false;
    CResourceDeposit* pDeposit = nullptr;
    // Only three times -1 means no deposit. Any other combination must name an existing one, or
    // the whole read fails.
    if (nSectorX != -1 || nSectorZ != -1 || nId != -1) {
        // The deposits were read before the objects.
        pDeposit = CResourceDeposit::FindById(nSectorX, nSectorZ, nId);
        if (!pDeposit) return false;
    }
    if (bApply) m_pLandRes = pDeposit;
    return true;
}

bool CExtractor::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CBuilding::ReadRecord(in, nLength, bApply)) return false;
    // With no length given, only the base part is read and the extractor's fields stay as they
    // are.
    if (nLength <= 0) return true;
    int32_t nProduct, nSync, nCapacity, nRemaining, nDistance;
    if (!(in.ReadI32(&nProduct) && in.ReadI32(&nSync) && in.ReadI32(&nCapacity) && in.ReadI32(&nRemaining) &&
          in.ReadI32(&nDistance)))
        return false;
    // The product later indexes the resource tables without another test in places such as
    // ShowInfo's colours, so a value out of range is refused here.
    if (nProduct < 0 || nProduct >= kResourceCodes || nCapacity < 0 || nDistance < 0) return false;
    if (bApply) {
        MyProduct = nProduct;
        ExtractRateSync = nSync;
        Capacity = nCapacity;
        Remaining = nRemaining;
        m_lDistanceRate = nDistance;
        // This must follow the assignment of the distance rate, from which the rate is derived.
        RecomputeExtractRate();
    }
    return true;
}

void CExtractor::WriteTunnelItemRef(std::vector<uint8_t>& out) const
{
    CBuilding::WriteTunnelItemRef(out);
    // The flag tells the reader whether three more numbers follow; an unlinked building writes the
    // flag alone.
    PutI32(out, m_pLandRes ? 1 : 0);
    if (m_pLandRes) {
        PutI32(out, m_pLandRes->m_nRes_x);
        PutI32(out, m_pLandRes->m_nRes_z);
        PutI32(out, m_pLandRes->m_nID);
    }
}

bool CExtractor::ReadTunnelItemRef(CRecordReader& in, int nLength)
{
    // The deposit part is checked whole before the link changes.
    if (!CBuilding::ReadTunnelItemRef(in, nLength)) return false;
    // The reads go through a copy of the reader. The caller's reader moves on only after the whole
    // reference was accepted; on damage it stays just behind the base part.
    CRecordReader check = in;
    int32_t nFlag = 0, x = 0, z = 0, nId = 0;
    if (!check.ReadI32(&nFlag) || (nFlag != 0 && nFlag != 1) ||
        (nFlag == 1 && !(check.ReadI32(&x) && check.ReadI32(&z) && check.ReadI32(&nId)))) {
        EngineTrace("Object %d: its deposit reference is damaged and was not read", int(m_oi));
        return false;
    }
    in = check;
    // An id that no deposit of the sector has leaves the building unlinked.
    m_pLandRes = nFlag == 1 ? CResourceDeposit::FindById(x, z, nId) : nullptr;
    return true;
}

void CExtractor::ComputeChecksum()
{
    // The base leaves its sum in Checksum and the fields below continue it. The result depends on
    // the order of the calls, so machines that compare sums must fold the same fields in the same
    // order.
    CBuilding::ComputeChecksum();
    uint32_t s = Checksum;
    s = AddInt(s, MyProduct);
    s = AddInt(s, ExtractRateSync);
    s = AddInt(s, ExtractRate);
    s = AddInt(s, Capacity);
    s = AddInt(s, Remaining);
    s = AddInt(s, m_lDistanceRate);
    // The deposit's own state is part of the sum, but its height is not. Without a link nothing is
    // added.
    if (const CResourceDeposit* d = m_pLandRes) {
        s = AddInt(s, d->m_nID);
        s = AddInt(s, d->m_nRes_x);
        s = AddInt(s, d->m_nRes_z);
        s = AddFloat(s, d->m_vPos.x);
        s = AddFloat(s, d->m_vPos.z);
        s = AddInt(s, d->m_resource);
        s = AddInt(s, d->m_lReserve);
        s = AddInt(s, d->m_lInitialReserve);
        s = AddInt(s, int32_t(d->m_dwExploredBy));
    }
    Checksum = s;
}

// ---- Look-ups and hooks ------------------------------------------------------------------------

CExtractor* AsExtractor(CGameObject* pObject)
{
    if (!pObject || !HasType(pObject->Type, TYPE_RESOURCE_HOLDER)) return nullptr;
    return pObject->AsExtractorObject();
}

int32_t ExtractorTakeResource(CGameObject* pBuilding, int nKind, int32_t nAmount)
{
    CExtractor* p = AsExtractor(pBuilding);
    return p ? p->TakeResource(nKind, nAmount) : 0;
}

int32_t ExtractorStockOf(CGameObject* pBuilding, int nKind)
{
    CExtractor* p = AsExtractor(pBuilding);
    if (!p) return 0;
    // The product store answers first; only for another kind is the building asked for an input
    // reserve, which a plain mine does not have.
    if (nKind == p->MyProduct) return p->Remaining;
    const CProcessingPlant* q = AsProcessingPlant(pBuilding);
    return q ? q->GetInputReserve(nKind) : 0;
}

void SetBuildingStock(CGameObject* pBuilding, int nResource, int32_t nValue)
{
    CExtractor* p = AsExtractor(pBuilding);
    if (!p) return;
    if (nResource == p->MyProduct) p->SetRemaining(nValue);
    else if (CProcessingPlant* q = AsProcessingPlant(pBuilding)) q->SetInputReserve(nResource, nValue);
}

CGameObject* ConstructExtractor(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    return new CExtractor(pMsg, pSpec);
}
