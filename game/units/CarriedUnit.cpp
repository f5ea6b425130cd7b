/*
 * Copies a unit's figures into a plain record when it boards, puts them back on the unit born in
 * its place, and saves, reads and checksums that record. Recording and restoring walk the weapons
 * through the same helper, so entry n of the round list means the same weapon both ways as long as
 * the two units have the same weapons and armed children. The saved layout is a fixed order of
 * fields that the writing and the reading function must share.
 */
#include "units/CarriedUnit.h"

#include "RecordBytes.h"
#include "objects/Armed.h"
#include "objects/GameObject.h"
#include "objects/Moveable.h"
#include "objects/ObjectRecord.h"
#include "objects/Weapon.h"
#include "units/Paratrooper.h"

namespace {

// Calls fn(weapon) for the unit's own weapons and then those of each armed child, in that
// order, five at most.
template <class Fn>
void ForFirstFiveWeapons(CArmed* pArmed, Fn fn)
{
    // n runs on across the unit and its children and counts only slots that hold a weapon: a unit
    // with weapons in slots 0 and 2 and a child with one weapon give the calls 0, 1 and 2.
    int n = 0;
    auto visit = [&n, &fn](CArmed* p) {
        for (int i = 0; i < p->m_nWeapons && i < kMaxArmedWeapons && n < kCarriedRounds; ++i)
            if (CWeapon* pWeapon = p->m_apWeapons[i]) fn(n++, pWeapon);
    };
    visit(pArmed);
    for (CArmed* pChild = pArmed->GetFirstArmedChild(); pChild && n < kCarriedRounds;
         pChild = CArmed::GetNextArmedSibling(pChild))
        visit(pChild);
}

CArmed* ArmedOf(CMoveable* pUnit)
{
    return pUnit && (pUnit->Type & TYPE_ARMED) ? pUnit->AsArmedObject() : nullptr;
}

} // namespace

void RecordCarriedUnit(CarriedUnit* pRecord, CMoveable* pUnit)
{
    if (!pRecord || !pUnit) return;
    pRecord->index = pUnit->m_pSpec ? pUnit->m_pSpec->nIndex : 0;
    pRecord->m_dwHitPoints = pUnit->GetHitPoints();
    pRecord->m_fDistTravelled = pUnit->m_fDistTravelled;
    pRecord->m_fDistTravelledAtLastFuel = pUnit->m_fDistTravelledAtLastFuelDeduction;
    pRecord->m_fFuelGuzzled = pUnit->m_fFuelGuzzled;
    pRecord->m_lWeight = pUnit->m_pSpec ? pUnit->m_pSpec->nWeight : 0;
    // Entries past the last weapon found are not written, which is why the record must come in
    // zeroed.
    if (CArmed* pArmed = ArmedOf(pUnit))
        ForFirstFiveWeapons(pArmed, [pRecord](int n, CWeapon* pWeapon) { pRecord->rounds[n] = pWeapon->m_nRounds; });
}

void RestoreCarriedUnit(const CarriedUnit& record, CMoveable* pUnit)
{
    if (!pUnit) return;
    pUnit->m_dwCurrentHitPoints = record.m_dwHitPoints;
    SetRoundsInOrder(pUnit, record.rounds, kCarriedRounds);
    RestoreCarriedTravel(pUnit, record.m_fDistTravelled, record.m_fDistTravelledAtLastFuel, record.m_fFuelGuzzled);
}

void SetRoundsInOrder(CMoveable* pUnit, const int32_t* pRounds, int nRounds)
{
    CArmed* pArmed = ArmedOf(pUnit);
    if (!pArmed || !pRounds) return;
    ForFirstFiveWeapons(pArmed, [pRounds, nRounds](int n, CWeapon* pWeapon) {
        // The count is cut to 16 bits, so an entry of 65537 gives 1 round.
        if (n < nRounds) pWeapon->m_nRounds = uint16_t(uint32_t(pRounds[n]) & 0xFFFFu);
    });
}

void PutCarriedUnit(std::vector<uint8_t>& out, const CarriedUnit& r)
{
    PutU32(out, r.m_dwHitPoints);
    PutF32(out, r.m_fDistTravelled);
    PutF32(out, r.m_fDistTravelledAtLastFuel);
    PutF32(out, r.m_fFuelGuzzled);
    PutU32(out, uint32_t(r.m_lWeight));
    PutU32(out, uint32_t(r.index));
    for (int32_t n : r.ingroup) PutU32(out, uint32_t(n));
    for (int32_t n : r.rounds) PutU32(out, uint32_t(n));
}

bool ReadCarriedUnit(CRecordReader& in, CarriedUnit* pRecord)
{
    // Six 4-byte figures, ten group flags and five round counts make 24 + 40 + 20 = 84 bytes.
    if (!pRecord || in.Left() < kCarriedUnitRecordBytes) return false;
    // Read from a copy of the reader: a record refused halfway (a number that is not
    // finite) leaves the caller's reader where it was.
    CRecordReader probe = in;
    CarriedUnit r;
    bool bOk = probe.ReadU32(&r.m_dwHitPoints) && probe.ReadF32(&r.m_fDistTravelled) &&
               probe.ReadF32(&r.m_fDistTravelledAtLastFuel) && probe.ReadF32(&r.m_fFuelGuzzled) &&
               probe.ReadI32(&r.m_lWeight) && probe.ReadI32(&r.index);
    // Once one read has failed, bOk keeps the later ones from running.
    for (int32_t& n : r.ingroup) bOk = bOk && probe.ReadI32(&n);
    for (int32_t& n : r.rounds) bOk = bOk && probe.ReadI32(&n);
    if (!bOk) return false;
    in = probe;
    *pRecord = r;
    return true;
}

uint32_t ChecksumCarriedUnit(uint32_t dwSum, const CarriedUnit& r)
{
    // The index goes first here although the saved form puts it after the weight; the two orders
    // are independent of each other.
    dwSum = UpdateChecksum(dwSum, &r.index, 4, 0);
    dwSum = UpdateChecksum(dwSum, &r.m_dwHitPoints, 4, 0);
    dwSum = UpdateChecksum(dwSum, &r.m_fDistTravelled, 4, 1);
    dwSum = UpdateChecksum(dwSum, &r.m_fDistTravelledAtLastFuel, 4, 1);
    dwSum = UpdateChecksum(dwSum, &r.m_fFuelGuzzled, 4, 1);
    dwSum = UpdateChecksum(dwSum, &r.m_lWeight, 4, 0);
    for (const int32_t& n : r.rounds) dwSum = UpdateChecksum(dwSum, &n, 4, 0);
    return dwSum;
}
