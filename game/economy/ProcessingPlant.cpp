// The processing plant and the power station: input reserves, transport requests,
// conversion and the power step.
#include "economy/ProcessingPlant.h"

#include "economy/ResourceTransporter.h"
#include "economy/PowerSupply.h"
#include "economy/TransportRequests.h"
#include "interface/InterfaceSeams.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "objects/ObjectInfo.h"
#include "objects/ObjectRecord.h"
#include "shell/TraceFile.h"

#include "3dmath.h"
#include "RecordBytes.h"

#include <algorithm>

namespace {

// The radio event of a plant that runs short of an input.
constexpr int kRadioInputShort = 16;
// A computer player's power station starts with this much more power.
constexpr int32_t kComputerPowerBonus = 15000;
// A power station checks its owner's power once this many ms have passed.
constexpr uint32_t kPowerStepMs = 1000;


// These kinds use Produce only to request inputs; it returns for them before the conversion.
bool IsFactoryType(uint32_t t) { return t == TYPE_VEHICLE_FACTORY || t == TYPE_HANGER || t == TYPE_SHIPYARD; }

// The player stock a product is pooled in before the first plant of it stands; -1 for none.
int PooledStockOf(int nProduct)
{
    switch (nProduct) {
    case RESOURCE_STEEL: return STOCK_STEEL;
    case RESOURCE_AMMO: return STOCK_AMMO;
    case RESOURCE_FUEL: return STOCK_FUEL;
    case RESOURCE_POWER: return STOCK_POWER;
    default: return -1;
    }
}

// The byte-lane checksum of an array of eleven words, word by word (the same sum as over
// its 44 bytes).
template <class T>
uint32_t AddWords(uint32_t dwSum, const T (&a)[kResourceCodes])
{
    for (T w : a) dwSum = AddChecksumLanes(dwSum, uint32_t(w));
    return dwSum;
}

// The same over the eleven waiting bytes: two whole words, then the three bytes left.
uint32_t AddBytes(uint32_t dwSum, const uint8_t (&a)[kResourceCodes])
{
    // The loop runs for i = 0 and 4 and covers bytes 0 to 7. The last three are joined by hand,
    // because a word read at 8 would go past the eleven bytes.
    for (int i = 0; i + 4 <= kResourceCodes; i += 4)
        dwSum = AddChecksumLanes(dwSum, GetU32(a + i));
    return AddChecksumLanes(dwSum, uint32_t(a[8]) | uint32_t(a[9]) << 8 | uint32_t(a[10]) << 16);
}

// Resource kinds index the eleven-entry arrays directly, so the public methods taking a kind check
// it with this first.
bool IsKind(int nKind) { return nKind >= 0 && nKind < kResourceCodes; }

} // namespace

// The three spec tables fill the plant's arrays, or zeros without a spec. The delivery times start
// at the moment of birth, so no request can count as late right away.
CProcessingPlant::CProcessingPlant(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CExtractor(pMsg, pSpec)
{
    for (int k = 0; k < kResourceCodes; ++k) {
        m_anInputReserves[k] = pSpec ? pSpec->anTables[SPEC_INITIAL][k] : 0;
        m_anResourceCapacity[k] = pSpec ? pSpec->anTables[SPEC_CAPACITY][k] : 0;
        m_anResourceProductionRate[k] = pSpec ? pSpec->anTables[SPEC_RATE][k] : 0;
        m_aLastTimeResourceDelivered[k] = g_dwGameTime;
        m_abWaitingForDelivery[k] = 0;
    }
    m_dwLastTime = g_dwGameTime;
    // The plant's own product is kept in Remaining and Capacity, not in the input arrays, so its
    // table entries are copied over here.
    Capacity = m_anResourceCapacity[MyProduct];
    Remaining = m_anInputReserves[MyProduct];
    const int nStock = PooledStockOf(MyProduct);
    if (nStock >= 0 && m_wPlayer < kPlayerCount) {
        CPlayer& owner = g_aPlayers[m_wPlayer];
        const int32_t nPooled = owner.m_anStocks[nStock];
        // The owner's pooled stock moves into the new plant and is charged to the owner through a
        // cost array with just that entry set, so it is not counted twice. An initial store of 500
        // and a pool of 200 give 700.
        Remaining += nPooled;
        int32_t anCost[kStockCount] = {};
        anCost[nStock] = nPooled;
        owner.SubtractCost(anCost);
        if (Type == TYPE_POWER_STATION && owner.m_bComputer) Remaining += kComputerPowerBonus;
    }
    // A negative pool or table entry must not leave the store below zero.
    Remaining = std::max(Remaining, 0);
}

CProcessingPlant::~CProcessingPlant() = default;

int CProcessingPlant::CanProduce(int) { return 0; }
bool CProcessingPlant::HasVehicleOnOrder() const { return false; }

// ---- Stores ---------------------------------------------------------------------------------

void CProcessingPlant::Deliver(int nKind, int32_t nAmount, int bDedicated)
{
    if (!IsKind(nKind)) return;
    // The product goes to the store and other kinds to the reserves. Neither is capped, so a
    // delivery may lift them above capacity.
    if (nKind == MyProduct) Remaining += nAmount;
    else m_anInputReserves[nKind] += nAmount;
    // A dedicated delivery leaves the waiting mark and the delivery time alone, so a transport
    // request still under way stays open.
    if (!bDedicated) {
        m_aLastTimeResourceDelivered[nKind] = g_dwGameTime;
        m_abWaitingForDelivery[nKind] = 0;
    }
}

void CProcessingPlant::SetInputReserve(int nKind, int32_t nAmount)
{
    if (IsKind(nKind)) m_anInputReserves[nKind] = nAmount;
}

int32_t CProcessingPlant::GetInputReserve(int nKind) const { return IsKind(nKind) ? m_anInputReserves[nKind] : 0; }

bool CProcessingPlant::IsDeliveryLate(uint32_t dwTime, int nKind) const
{
    if (!IsKind(nKind)) return false;
    // The sum is made in 64 bits because it can pass the 32-bit range. A last delivery at
    // 4294900000 would otherwise wrap to a limit of 532704 and look late at once.
    return uint64_t(dwTime) >= uint64_t(m_aLastTimeResourceDelivered[nKind]) + kDeliveryLateMs;
}

int32_t CProcessingPlant::TakeResource(int nKind, int32_t nAmount)
{
    if (nKind == MyProduct) return CExtractor::TakeResource(nKind, nAmount);
    if (!IsKind(nKind)) return 0;
    // The amount taken is held between 0 and the reserve: asking for 50 of 30 gives 30, and a
    // negative request gives 0.
    const int32_t nTake = std::max(std::min(nAmount, m_anInputReserves[nKind]), 0);
    m_anInputReserves[nKind] -= nTake;
    return nTake;
}

void CProcessingPlant::GetResourceFields(ResourceHolderFields* pFields)
{
    CExtractor::GetResourceFields(pFields);
    // These point at the plant's live arrays, not at copies, so they are good only while the plant
    // exists. CBuilding::TransferToTruck reads the reserves this way before the building is
    // removed.
    pFields->panInputReserves = m_anInputReserves;
    pFields->panProductionRates = m_anResourceProductionRate;
}

void CProcessingPlant::OnObjectRemoved(CGameObject* pObject)
{
    if (pObject && (pObject->Type == TYPE_RESOURCE_TRUCK || pObject->Type == TYPE_FUEL_TRUCK)) {
        uint16_t oiConsumer = kNoObject;
        int nKind = -1;
        // When a truck bound for this plant is lost, its kind's mark is cleared so that a new
        // request can be filed in the next slice, not only after kDeliveryLateMs.
        if (TransporterTrip(pObject, &oiConsumer, &nKind) && oiConsumer == m_oi && IsKind(nKind))
            m_abWaitingForDelivery[nKind] = 0;
    }
    CExtractor::OnObjectRemoved(pObject);
}

// ---- Per slice ------------------------------------------------------------------------------

void CProcessingPlant::FileRequest(int nKind)
{
    // The mark is set only when the request is accepted. After a refusal an unmarked kind stays
    // unmarked and is tried again in a later slice.
    if (RequestTransport(nKind, this)) m_abWaitingForDelivery[nKind] = 1;
}

void CProcessingPlant::RequestStock()
{
    for (int k = 0; k < kResourceCodes; ++k) {
        // A negative production rate marks a kind as consumed, here and throughout the plant's
        // code; zero or more means it is not an input.
        if (m_anResourceProductionRate[k] >= 0) continue;
        if (m_anInputReserves[k] < m_anResourceCapacity[k] && !m_abWaitingForDelivery[k]) {
            FileRequest(k);
        } else if (m_abWaitingForDelivery[k] && IsDeliveryLate(g_dwGameTime, k)) {
            // The delivery time restarts before the request is filed again, so a late kind is
            // repeated once per interval and not in every slice.
            m_aLastTimeResourceDelivered[k] = g_dwGameTime;
            TracePrint(1, "%d - Late resource delivery for %d of %s", g_nAISlice, int(m_oi), ResourceName(k));
            FileRequest(k);
        }
    }
}

void CProcessingPlant::Produce()
{
    const bool bFactory = IsFactoryType(Type);
    const bool bLocal = m_wPlayer == g_nLocalPlayer;
    // Input ratios never exceed 1.0, so a factor still at 2.0 after the loop means that the plant
    // consumes nothing.
    float fFactor = 2.0f;
    for (int k = 0; k < kResourceCodes; ++k) {
        const int32_t nRate = m_anResourceProductionRate[k];
        if (nRate >= 0) continue;
        const int32_t nReserve = m_anInputReserves[k];
        // The ratio compares the reserve with one full rate's use, and the scarcest input sets the
        // pace. Reserves of 50 and 40 against rates of -100 and -40 give 0.5 and 1.0, so the
        // factor is 0.5.
        const float fRatio = nReserve < 1 ? 0.0f : std::min(1.0f, float(nReserve) / float(-nRate));
        fFactor = std::min(fFactor, fRatio);

        bool bNeed;
        if (Type == TYPE_POWER_STATION) {
            // A power station orders by its own store of power, not by its input reserve: with a
            // capacity of 8000 it asks once less than 1000 is left.
            bNeed = Remaining < Capacity / 8 && !m_abWaitingForDelivery[k];
            if (bNeed && bLocal && nReserve < 4000)
                PostRadioEvent(kRadioInputShort, m_oi);
        } else {
            int32_t nCapacity = m_anResourceCapacity[k];
            // An idle factory keeps a smaller stock: a capacity of 1000 counts as 300 until a
            // vehicle is on order.
            if (bFactory && !HasVehicleOnOrder()) nCapacity = FloatToInt(float(nCapacity) * 0.3f);
            bNeed = nReserve < nCapacity && !m_abWaitingForDelivery[k];
            if (bNeed && bLocal && nReserve < 1000)
                PostRadioEvent(kRadioInputShort, m_oi);
        }
        // A request that is still marked but late is filed again here. Resetting the time keeps
        // this from repeating each slice.
        if (!bNeed && m_abWaitingForDelivery[k] && IsDeliveryLate(g_dwGameTime, k)) {
            bNeed = true;
            m_aLastTimeResourceDelivered[k] = g_dwGameTime;
        }
        if (bNeed) FileRequest(k);
    }
    // Requests are already filed by this point. Factories do not convert, an empty input (0.0)
    // stops the conversion, and 2.0 means there is nothing to convert.
    if (bFactory || fFactor == 0.0f || fFactor == 2.0f) return;

    const uint32_t dwMax = GetMaxHitPoints();
    const float fHealth = dwMax > 0 ? float(GetHitPoints()) / float(dwMax) * float(m_anResourceProductionRate[MyProduct])
                                    : 0.0f;
    if (fHealth < fFactor) fFactor = fHealth;
    // The shared scale for inputs and output: a factor of 0.5 gives 0.5 at slice length 300 and
    // 0.25 at 150.
    const float s = float(g_nSliceLength) * fFactor / 300.0f;
    for (int k = 0; k < kResourceCodes; ++k) {
        if (m_anResourceProductionRate[k] >= 0) continue;
        float fRate = float(m_anResourceProductionRate[k]);
        if (!m_bFullPower) fRate = fRate / 4.0f;
        // Rates are negative, so the minimum makes each input lose at least one unit per slice.
        // With s = 0.5 and a work rate of 1, a rate of -120 uses 60, or 15 without full power; a
        // rate of -1 still uses 1.
        const float fUse = std::min(fRate * s * m_fWorkRate, -1.0f);
        // The forced minimum may ask for more than is there, so the reserve is held at zero.
        m_anInputReserves[k] = std::max(m_anInputReserves[k] + FloatToInt(fUse), 0);
    }
    float fRate = float(m_anResourceProductionRate[MyProduct]);
    if (!m_bFullPower) fRate = fRate / 4.0f;
    // The output likewise has a floor of one unit, which keeps a slow plant from converting to 0
    // every slice. The capacity was tested before Produce was called, so this gain can carry
    // Remaining past it.
    const int32_t nGain = FloatToInt(std::max(fRate * m_fWorkRate * s, 1.0f));
    Remaining += nGain;
    if (m_wPlayer < kPlayerCount) g_aPlayers[m_wPlayer].m_anPeriod[STAT_REFINED] += nGain;
}

int CProcessingPlant::UpdateSlice(int bStep)
{
    const int nBase = CExtractor::UpdateSlice(bStep);
    if (nBase == 0) return 0;
    if (!bStep) return 1;
    // The power step stands before the packing and rotation test, so a station that is packing up
    // still runs its owner's supply. The unsigned difference stays right when the clock wraps;
    // 1000 ms is not yet due, 1001 is.
    if (Type == TYPE_POWER_STATION && g_dwGameTime - m_dwLastTime > kPowerStepMs)
        RunPowerStep(m_wPlayer, g_dwGameTime, &m_dwLastTime);
    // Only a building at rest and not packing up works.
    if (m_nPackUpMode != 0 || m_nRotationState != 1) return 1;
    // Product 0 means that nothing is made: such a building only keeps its reserves stocked.
    if (MyProduct == 0) {
        RequestStock();
        return 1;
    }
    // A full plant neither converts nor files requests. Factories go in regardless of their store,
    // since Produce does nothing but requests for them.
    if (Remaining < Capacity || IsFactoryType(Type)) Produce();
    return 1;
}

// ---- Information ----------------------------------------------------------------------------

void CProcessingPlant::ShowInfo()
{
    CExtractor::ShowInfo();
    if (!ShowsEconomyRowsTo(m_wPlayer)) return;
    for (int k = 0; k < kResourceCodes; ++k) {
        // Only consumed kinds get a bar, and RESOURCE_7 is left out even when it is consumed.
        if (m_anResourceProductionRate[k] >= 0 || k == RESOURCE_7) continue;
        AddInfoBar(ResourceName(k), m_anInputReserves[k], m_anResourceCapacity[k], int(Rcolors[k]), int(Rcolors[k]));
    }
}

void CProcessingPlant::Dump(int nLevel)
{
    CExtractor::Dump(nLevel);
    if (nLevel <= 1) return;
    TracePrint(nLevel, " m_dwLastTime=%u", m_dwLastTime);
    for (int k = 0; k < kResourceCodes; ++k)
        TracePrint(nLevel,
                   " m_anInputReserves[%d]=%d m_anResourceCapacity[%d]=%d m_anResourceProductionRate[%d]=%d "
                   "m_abWaitingForDelivery[%d]=%d m_aLastTimeResourceDelivered[%d]=%d",
                   k, m_anInputReserves[k], k, m_anResourceCapacity[k], k, m_anResourceProductionRate[k], k,
                   int(m_abWaitingForDelivery[k]), k, int(m_aLastTimeResourceDelivered[k]));
}

// ---- Records ---------------------------------------------------------------------------------

void CProcessingPlant::Save(std::vector<uint8_t>& out) const
{
    // The record after the base's is three arrays of 44 bytes, the 4-byte time, 11 marks and 44
    // bytes of delivery times: 191 in all. ReadRecord uses fixed offsets (0, 44, 88, 132, 136,
    // 147), so a change in order or size must be made in both and in kPlantRecordBytes.
    CExtractor::Save(out);
    for (int32_t n : m_anInputReserves) PutI32(out, n);
    for (int32_t n : m_anResourceCapacity) PutI32(out, n);
    for (int32_t n : m_anResourceProductionRate) PutI32(out, n);
    PutU32(out, m_dwLastTime);
    for (uint8_t b : m_abWaitingForDelivery) out.push_back(b);
    for (uint32_t t : m_aLastTimeResourceDelivered) PutU32(out, t);
}

bool CProcessingPlant::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CExtractor::ReadRecord(in, nLength, bApply)) return false;
    if (nLength <= 0) return true;
    // The length is checked once up front because the fields are then read through a raw pointer.
    if (in.Left() < kPlantRecordBytes) return false;
    const uint8_t* p = in.Here();
    for (int k = 0; k < kResourceCodes; ++k)
        if (p[136 + k] > 1) return false;
    if (bApply) {
        for (int k = 0; k < kResourceCodes; ++k) {
            m_anInputReserves[k] = int32_t(GetU32(p + 4 * k));
            m_anResourceCapacity[k] = int32_t(GetU32(p + 44 + 4 * k));
            m_anResourceProductionRate[k] = int32_t(GetU32(p + 88 + 4 * k));
            m_abWaitingForDelivery[k] = p[136 + k];
            m_aLastTimeResourceDelivered[k] = GetU32(p + 147 + 4 * k);
        }
        m_dwLastTime = GetU32(p + 132);
    }
    // The reader moves on in a check-only pass too, so whatever follows starts at the right place.
    in.Skip(kPlantRecordBytes);
    return true;
}

void CProcessingPlant::ComputeChecksum()
{
    CExtractor::ComputeChecksum();
    uint32_t s = Checksum;
    // The sum continues from the base's value. The fields follow the order of Save, and changing
    // it may change the result.
    s = AddWords(s, m_anInputReserves);
    s = AddWords(s, m_anResourceCapacity);
    s = AddWords(s, m_anResourceProductionRate);
    s = AddChecksumLanes(s, m_dwLastTime);
    s = AddBytes(s, m_abWaitingForDelivery);
    s = AddWords(s, m_aLastTimeResourceDelivered);
    Checksum = s;
}

// ---- Look-ups and hooks ------------------------------------------------------------------------

CProcessingPlant* AsProcessingPlant(CGameObject* pObject)
{
    // The type bits are tested first and the cast then confirms the class, so an object that fails
    // either one gives null. ConsumePower relies on that to skip it.
    if (!pObject || !HasType(pObject->Type, TYPE_PRODUCER)) return nullptr;
    return dynamic_cast<CProcessingPlant*>(pObject);
}

CGameObject* ConstructProcessingPlant(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    return new CProcessingPlant(pMsg, pSpec);
}
