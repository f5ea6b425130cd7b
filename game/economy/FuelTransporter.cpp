// The fuel truck: oil and fuel deliveries and refuelling moving units.
#include "economy/FuelTransporter.h"

#include "economy/Resources.h"
#include "objects/Moveable.h"
#include "objects/ObjectRecord.h"
#include "shell/TraceFile.h"

#include "RecordBytes.h"

#include <new>

namespace {

// Poured per slice, whatever the slice length; one unit of load pays for 1.0.
constexpr float kPourPerSlice = 0.1f;
// Refuelling counts poured fuel in m_fFuelAdded and takes one unit off the load when that count
// reaches this value.
constexpr float kFuelPerLoadUnit = 1.0f;
constexpr float kRefuelArrivalRadius = 10.0f;
constexpr int kMoveOrderEconomy = 2;

// The refuel states keep only an object index and look the unit up again each slice, because the
// unit may be destroyed between two slices. A missing or destroyed object gives null.
CMoveable* LiveUnit(uint16_t oi)
{
    CGameObject* p = GetGameObject(oi);
    return p && !(p->State & STATE_DESTROYED) ? AsMoveable(p) : nullptr;
}

} // namespace

CFuelTransporter::CFuelTransporter(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
    : CResourceTransporter(pMsg, pSpec)
{
    m_resourceCurrentLoad = RESOURCE_FUEL;
    // The loop writes every entry, so whatever the base constructor allowed is replaced by just
    // these two kinds.
    for (int k = 0; k < kTransportResourceKinds; ++k)
        m_abCanHandleResource[k] = (k == RESOURCE_7 || k == RESOURCE_FUEL) ? 1 : 0;
}

CFuelTransporter::~CFuelTransporter() = default;

bool CFuelTransporter::Refuel(uint16_t oiUnit, float fAmount)
{
    // CancelTrip comes last in the condition, so the current trip is given up only when all the
    // other checks have passed. A refused order leaves the trip as it was.
    CMoveable* pUnit = LiveUnit(oiUnit);
    // A truck inside a building's door cannot leave its trip, whatever the trip state.
    if (!pUnit || m_lCurrentLoad <= 0 || IsInsideBuilding() || !CancelTrip())
        return false;
    m_nState = TRIP_REFUELLING;
    m_oiRefueling = oiUnit;
    m_fRefuelAmount = fAmount;
    // The distance passed is the sum of both radii, since the truck has to stop beside the unit
    // and not at its centre. Without a navigator the state is still set to driving and waits for
    // the truck to count as stopped.
    if (HasNavigator())
        m_Navigator.MoveTo(&pUnit->vWorldPos, fRadius + pUnit->fRadius, kRefuelArrivalRadius, kMoveOrderEconomy);
    m_nRefuelState = REFUEL_DRIVING;
    return true;
}

int CFuelTransporter::UpdateSlice(int bStep)
{
    // A 0 from the base is passed straight on, before any refuel field is touched.
    if (CResourceTransporter::UpdateSlice(bStep) == 0)
        return 0;
    if (!bStep)
        return 1;
    switch (m_nRefuelState) {
    case REFUEL_DRIVING: {
        CMoveable* pUnit = LiveUnit(m_oiRefueling);
        // Being stopped is tested before the unit. If the unit has gone by then, the pouring state
        // finds that out itself and moves on to finishing.
        if (State & STATE_STOPPED)
            m_nRefuelState = REFUEL_POURING;
        else if (!pUnit)
            m_nRefuelState = REFUEL_FINISHING;
        else if ((pUnit->State & STATE_MOVING_KEPT) && HasNavigator())
            m_Navigator.SetCurrentStepPosition(pUnit->vWorldPos.x, pUnit->vWorldPos.y, pUnit->vWorldPos.z);
        break;
    }
    case REFUEL_POURING: {
        CMoveable* pUnit = LiveUnit(m_oiRefueling);
        if (!pUnit) {
            m_nRefuelState = REFUEL_FINISHING;
            break;
        }
        pUnit->AddFuel(kPourPerSlice);
        // The remaining amount is tested only after pouring, so the last pour may overshoot: an
        // order of 0.35 takes four slices and pours about 0.4.
        m_fRefuelAmount -= kPourPerSlice;
        m_fFuelAdded += kPourPerSlice;
        // Ten steps of 0.1 add up to 0.99999982 under the simulation's rounding: a unit of
        // load is used up on the eleventh, so three units pour 3.3 rather than 3.0.
        if (m_fFuelAdded >= kFuelPerLoadUnit) {
            m_lCurrentLoad -= 1;
            m_fFuelAdded = 0.0f;
        }
        if (m_fRefuelAmount > 0.0f && m_lCurrentLoad > 0)
            break;
        if (m_lCurrentLoad < 0)
            m_lCurrentLoad = 0;
        m_nRefuelState = REFUEL_FINISHING;
        break;
    }
    // Finishing is reached when the order is filled, the load is used up or the unit is lost. It
    // runs in the slice after that, and clears the order before the trip state changes.
    case REFUEL_FINISHING:
        m_fRefuelAmount = 0.0f;
        m_fFuelAdded = 0.0f;
        m_oiRefueling = kNoObject;
        m_nRefuelState = REFUEL_NONE;
        // With fuel left the trip goes on to the consumer; an empty truck is free for jobs.
        if (m_lCurrentLoad > 0)
            ResumeDelivery();
        else
            m_nState = TRIP_IDLE;
        break;
    default: break;
    }
    return 1;
}

void CFuelTransporter::Dump(int nLevel)
{
    CResourceTransporter::Dump(nLevel);
    if (nLevel <= 0)
        return;
    TracePrint(nLevel, " Refuel Amount=%.2f Fuel added=%.2f Refuel State=%d Refueling=%d", double(m_fRefuelAmount),
               double(m_fFuelAdded), m_nRefuelState, m_oiRefueling);
}

void CFuelTransporter::Save(std::vector<uint8_t>& out) const
{
    CResourceTransporter::Save(out);
    PutF32(out, m_fRefuelAmount);
    PutF32(out, m_fFuelAdded);
    // The index is written low byte first. With two floats before it and the state after it the
    // record is 4 + 4 + 2 + 4 = 14 bytes, which must agree with RECORD_BYTES and the read order in
    // ReadRecord.
    out.push_back(uint8_t(m_oiRefueling));
    out.push_back(uint8_t(m_oiRefueling >> 8));
    PutU32(out, uint32_t(m_nRefuelState));
}

bool CFuelTransporter::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CResourceTransporter::ReadRecord(in, nLength, bApply))
        return false;
    if (nLength <= 0)
        return true;
    float fAmount, fAdded;
    uint16_t oiUnit;
    int32_t nRefuelState;
    if (!(in.ReadF32(&fAmount) && in.ReadF32(&fAdded) && in.ReadU16(&oiUnit) && in.ReadI32(&nRefuelState)))
        return false;
    // The state must be one the switch in UpdateSlice handles. A value that differs from itself is
    // NaN, which would make the comparisons while pouring fail.
    if (nRefuelState < REFUEL_NONE || nRefuelState > REFUEL_FINISHING || fAmount != fAmount || fAdded != fAdded)
        return false;
    // Without bApply the record is read and checked only; the reader still moves past it.
    if (!bApply)
        return true;
    m_fRefuelAmount = fAmount;
    m_fFuelAdded = fAdded;
    m_oiRefueling = oiUnit;
    m_nRefuelState = nRefuelState;
    return true;
}

void CFuelTransporter::ComputeChecksum()
{
    // The base leaves its sum in Checksum, and the truck's fields are added on top of it, so this
    // call has to come first.
    CResourceTransporter::ComputeChecksum();
    uint32_t dwSum = Checksum;
    dwSum = UpdateChecksum(dwSum, &m_fRefuelAmount, 4, 1);
    dwSum = UpdateChecksum(dwSum, &m_fFuelAdded, 4, 1);
    dwSum = UpdateChecksum(dwSum, &m_oiRefueling, 2, 0);
    dwSum = UpdateChecksum(dwSum, &m_nRefuelState, 4, 0);
    Checksum = dwSum;
}

namespace {

} // namespace

CGameObject* ConstructFuelTransporter(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    return new (std::nothrow) CFuelTransporter(pMsg, pSpec);
}
