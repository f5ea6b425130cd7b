/*
 * Supplies what the shared service machine in CServiceUnit needs to know about a ship: which kinds
 * it may serve, where it restocks and how it docks and leaves. FindYard searches the owner's
 * shipyards for the missing stock, JoinYard signs the ship on there by id and ReleaseFromYard
 * signs it off again. The service fields live in the base class under other names, so a write here
 * is seen there at once. Save, ReadRecord and ComputeChecksum walk the same fields in a fixed
 * order, and Save and ReadRecord must be changed together.
 */
#include "economy/SupplyShip.h"

#include "economy/Extractor.h"
#include "economy/Shipyard.h"
#include "match/Player.h"
#include "objects/KindLookup.h"
#include "objects/ObjectRecord.h"
#include "RecordBytes.h"
#include "shell/TraceFile.h"

namespace {

constexpr int kCodeAmmunition = 2;
constexpr int kCodeFuel = 8;

// The type code is tested before the cast, so a factory of another type gives null even when its
// class would match; null goes in and comes out.
CFactoryVariant* AsShipYard(CGameObject* p)
{
    return p && int32_t(p->Type) == kTypeShipYard ? dynamic_cast<CFactoryVariant*>(p) : nullptr;
}

// The yard is given the ship's id, not a pointer; an object that is no shipyard is passed over
// silently.
void DockAt(CServiceUnit* pUnit, CGameObject* pYard)
{
    if (CFactoryVariant* pShipYard = AsShipYard(pYard)) pShipYard->AddDockingShip(pUnit->m_oi);
}

// The player's living shipyards in the order of his list of them, until fn answers true.
template <class Fn>
uint16_t FirstShipYardWhere(int nPlayer, Fn fn)
{
    // The player number is checked before the record lookup, which takes it as an argument.
    if (nPlayer < 0 || nPlayer >= kMaxPlayers) return kNoObject;
    const int nSpec = GetSpecIndexForType(kTypeShipYard, nPlayer);
    if (nSpec < 0) return kNoObject;
    for (CGameObject* p : GetPlayerObjectsOfSpec(nPlayer, nSpec))
        if (p && int32_t(p->Type) == kTypeShipYard && !(p->State & STATE_DESTROYED) && fn(p)) return p->m_oi;
    return kNoObject;
}

} // namespace

const ServiceTraits kSupplyShipTraits = {
    kTypeSupplyShip, 30000, 300,
    /*bHasParking*/ false, /*bPrioritised*/ false, /*bRevealsInside*/ true, /*bRepairedInYard*/ false,
    /*bServesMineLayers*/ false, /*bStopsToRestock*/ false, /*bClearsImpact*/ false,
    /*bYardLossInAnyState*/ true, /*bWake*/ true, /*nGoneState*/ REPAIR_FINISH,
    /*bStartStopsShort*/ false, /*fApproachOwn*/ 5.0f, /*fApproachReach*/ 30.0f, /*fApproachMove*/ 15.0f,
    /*bApproachStopsShort*/ true, /*dwRefuelSparks*/ 0xFF00FF,
};

// The supply ship restocks at the first shipyard that holds what it has run out of, docking
// there.
uint16_t CSupplyShip::FindYard()
{
    // Empty means exactly zero: with no ammunition and 0.5 fuel left only ammunition is looked
    // for. While both stocks hold something, both flags are false and the answer is kNoObject.
    return FindShipYardWithStock(m_wPlayer, m_nAmmoStocks == 0, m_fFuelStocks == 0.0f);
}

void CSupplyShip::JoinYard(CGameObject* pYard) { DockAt(this, pYard); }

// m_oiStockYard is the same storage as the m_oiShipYard that SetShipYard fills.
void CSupplyShip::ReleaseFromYard(CGameObject* pYard)
{
    // Only the yard the ship signed on at lets it out.
    if (pYard && pYard->m_oi == m_oiStockYard)
        if (CFactoryVariant* pShipYard = AsShipYard(pYard)) pShipYard->ReleaseShip(m_oi);
}

CSupplyShip::CSupplyShip(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
    : CServiceUnit(pMsg, pSpec, kSupplyShipTraits)
{
}

CSupplyShip::~CSupplyShip() = default;

// p must not be null, since its type is read without a test.
bool CSupplyShip::CanServiceKind(const CGameObject* p) const
{
    return HasType(p->Type, TYPE_SHIP) || int32_t(p->Type) == kTypeShipYard;
}

// An id that leads to no shipyard puts the ship to idle and leaves the remembered yard as it was.
// Otherwise the ship signs on first and then waits to enter.
void CSupplyShip::SetShipYard(uint16_t oiYard)
{
    CGameObject* pYard = GetGameObject(oiYard);
    if (!AsShipYard(pYard)) {
        m_ReplenishState = REPAIR_IDLE;
        return;
    }
    DockAt(this, pYard);
    m_oiShipYard = oiYard;
    m_ReplenishState = REPAIR_WAIT_ENTER;
}

// The fixed part after the vehicle's record takes 56 bytes and each list entry 2 more, so three
// entries make 62. The count must equal the length of the list, because ReadRecord takes as many
// ids as it says.
void CSupplyShip::Save(std::vector<uint8_t>& out) const
{
    CVehicle::Save(out);
    PutF32(out, m_vRepairRadius.x);
    PutF32(out, m_vRepairRadius.y);
    PutF32(out, m_vRepairRadius.z);
    PutU32(out, uint32_t(m_ReplenishState));
    PutU16(out, m_oiReplenishing);
    PutU32(out, uint32_t(m_ReplenishRate));
    PutF32(out, m_RefuelRate);
    PutF32(out, m_fFuelStocks);
    PutU32(out, uint32_t(m_nAmmoStocks));
    PutU16(out, m_oiShipYard);
    PutU32(out, uint32_t(m_nAutoRepairList));
    PutU32(out, uint32_t(m_AttackMode));
    PutU32(out, uint32_t(m_AttackStyle));
    PutU32(out, uint32_t(m_ArmedState));
    PutU32(out, uint32_t(m_bSetArmedStates));
    for (const AutoRepairEntry& e : m_pAutoRepairList)
        PutU16(out, e.oi);
}

// The service fields are read into locals and stored only after the last read, so a record that
// breaks off leaves them untouched. With bApply false they are only checked.
bool CSupplyShip::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CVehicle::ReadRecord(in, nLength, bApply)) return false;
    if (nLength <= 0) return true;
    Vec3 vCentre;
    int32_t nState, nRate, nAmmo, nCount, nMode, nStyle, nArmed, bSet;
    uint16_t oiReplenishing, oiYard;
    float fRefuel, fFuel;
    if (!(in.ReadF32(&vCentre.x) && in.ReadF32(&vCentre.y) && in.ReadF32(&vCentre.z) && in.ReadI32(&nState) &&
          in.ReadU16(&oiReplenishing) && in.ReadI32(&nRate) && in.ReadF32(&fRefuel) && in.ReadF32(&fFuel) &&
          in.ReadI32(&nAmmo) && in.ReadU16(&oiYard) && in.ReadI32(&nCount) && in.ReadI32(&nMode) &&
          in.ReadI32(&nStyle) && in.ReadI32(&nArmed) && in.ReadI32(&bSet)))
        return false;
    // An id takes 2 bytes, so a count of 10 with 19 bytes left is refused before the loop builds
    // any list.
    if (!CheckCommonFields(nState, nCount, vCentre, fRefuel, fFuel) || size_t(nCount) * 2 > in.Left()) return false;
    std::vector<AutoRepairEntry> list;
    for (int32_t i = 0; i < nCount; ++i) {
        AutoRepairEntry e;
        if (!in.ReadU16(&e.oi)) return false;
        list.push_back(e);
    }
    if (!bApply) return true;
    m_vRepairRadius = vCentre;
    m_ReplenishState = nState;
    m_oiReplenishing = oiReplenishing;
    m_ReplenishRate = nRate;
    m_RefuelRate = fRefuel;
    m_fFuelStocks = fFuel;
    m_nAmmoStocks = nAmmo;
    m_oiShipYard = oiYard;
    m_AttackMode = nMode;
    m_AttackStyle = nStyle;
    m_ArmedState = nArmed;
    m_bSetArmedStates = bSet;
    m_pAutoRepairList = std::move(list);
    m_nAutoRepairList = nCount;
    return true;
}

// Each step feeds the sum so far into the next, so the order of the fields is part of the result.
// Checksum is overwritten at the end, which is why the base call has to come first.
void CSupplyShip::ComputeChecksum()
{
    CGameObject::ComputeChecksum();
    uint32_t dwSum = MoveableChecksum();
    auto add = [&dwSum](const void* p, uint32_t n) { dwSum = UpdateChecksum(dwSum, p, n, 0); };
    add(&m_ReplenishState, 4);
    add(&m_oiReplenishing, 2);
    add(&m_ReplenishRate, 4);
    add(&m_RefuelRate, 4);
    add(&m_fFuelStocks, 4);
    add(&m_nAmmoStocks, 4);
    add(&m_oiShipYard, 2);
    // Only x and z enter the sum; a difference in y alone does not show here.
    add(&m_vRepairRadius.x, 4);
    add(&m_vRepairRadius.z, 4);
    add(&m_nAutoRepairList, 4);
    for (const AutoRepairEntry& e : m_pAutoRepairList)
        add(&e.oi, 2);
    add(&m_AttackMode, 4);
    add(&m_AttackStyle, 4);
    add(&m_ArmedState, 4);
    add(&m_bSetArmedStates, 4);
    Checksum = dwSum;
}

void CSupplyShip::Dump(int nLevel)
{
    CVehicle::Dump(nLevel);
    if (nLevel < 2) return;
    TracePrint(nLevel,
               " m_ReplenishState=%d m_oiReplenishing=%d m_ReplenishRate=%d m_RefuelRate=%.2f m_fFuelStocks=%.2f "
               "m_nAmmoStocks=%d m_oiShipYard=%d m_nAutoRepairList=%d m_vRepairRadius=%.2f %.2f %.2f "
               "m_AttackMode=%d m_AttackStyle=%d m_ArmedState=%d m_bSetArmedStates=%d",
               m_ReplenishState, m_oiReplenishing, m_ReplenishRate, double(m_RefuelRate), double(m_fFuelStocks),
               m_nAmmoStocks, m_oiShipYard, m_nAutoRepairList, double(m_vRepairRadius.x),
               double(m_vRepairRadius.y), double(m_vRepairRadius.z), m_AttackMode, m_AttackStyle, m_ArmedState,
               m_bSetArmedStates);
    // The loop runs on the stored count and indexes the list unchecked, so the count must not
    // exceed its length.
    for (int i = 0; i < m_nAutoRepairList; ++i)
        TracePrint(nLevel, " m_pAutoRepairList[%d]=%d", i, m_pAutoRepairList[size_t(i)].oi);
}

CSupplyShip* AsSupplyShip(CGameObject* pObject)
{
    return pObject && int32_t(pObject->Type) == kTypeSupplyShip ? dynamic_cast<CSupplyShip*>(pObject) : nullptr;
}

uint16_t FindFirstShipYard(int nPlayer)
{
    return FirstShipYardWhere(nPlayer, [](CGameObject*) { return true; });
}

uint16_t FindShipYardWithStock(int nPlayer, bool bAmmo, bool bFuel)
{
    // With neither flag set no yard could match, so the search is skipped.
    if (!bAmmo && !bFuel) return kNoObject;
    return FirstShipYardWhere(nPlayer, [bAmmo, bFuel](CGameObject* p) {
        // One wanted stock is enough: for a ship out of both, a yard with fuel alone qualifies if
        // it comes first in the list.
        return (bAmmo && ExtractorStockOf(p, kCodeAmmunition) > 0) || (bFuel && ExtractorStockOf(p, kCodeFuel) > 0);
    });
}

