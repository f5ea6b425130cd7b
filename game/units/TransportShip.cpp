// The transport ship's own steps of the carrier protocol.
#include "units/TransportShip.h"

#include "PresentationRandom.h"
#include "RecordBytes.h"
#include "effects/EffectEmitter.h"
#include "effects/EffectSeams.h"
#include "match/MatchGlobals.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectRecord.h"
#include "objects/UnitRecord.h"
#include "units/ProjectileEffects.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kMeetRadius = 10.0f;
// The ship lets a unit out while it moves only this close (squared) to m_vShipMoveTo.
constexpr float kShipMoveToNearSq = 10.0f;
// A unit let out walks this far beyond the unload point, along z.
constexpr float kWalkBeyondUnload = 15.0f;

bool IsStopped(const CGameObject* pObject) { return (pObject->State & STATE_STOPPED) != 0; }

// A random figure in 0..1 of the presentation's generator.
float PresentationFraction() { return float(PresentationRandom()) / 32767.0f; }

} // namespace

CGameObject* ConstructTransportShip(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    return new CTransportShip(pMsg, pSpec);
}

CTransportShip::CTransportShip(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
    : TCarrierObject<CArmedShip>(pMsg, pSpec, CarrierTransportShip)
{
}

CTransportShip::~CTransportShip() = default;

bool CTransportShip::CanCarry(CGameObject* pUnit)
{
    if (!pUnit || pUnit->m_wPlayer != m_wPlayer) return false;
    const uint32_t t = pUnit->Type;
    if (HasType(t, TYPE_SHIP) || HasType(t, TYPE_AIRCRAFT)) return false;
    const bool bKind = HasType(t, 0xA00) || (t >= 0xCA01 && t <= 0xCA05) || t == 0x202 || t == 0x203;
    if (!bKind) return false;
    // Its passengers would be lost: a carried-unit record keeps none.
    if (const CCarrier* pCarrier = AsCarrier(pUnit)) return pCarrier->m_nCarrying == 0;
    return true;
}

void CTransportShip::ApproachNext()
{
    m_CarrierState = CARRIER_COLLECTING;
    if (m_PickUp.empty() || m_nCarrying >= m_nLimit || m_bAddingToPickupList || !IsStopped(this)) return;
    CGameObject* pFirst = FirstListed();
    if (!pFirst) {
        RemovePickUpAt(0);
        return;
    }
    CNavigator* pUnitNav = GetNavigator(pFirst);
    if (m_bMoved) {
        // Sent already: wait until the unit has stopped, wherever that is.
        if (IsStopped(pFirst)) {
            StopUnit(pFirst);
            if (pUnitNav) pUnitNav->ClearPath();
            m_CarrierState = CARRIER_BOARDING;
        }
        return;
    }
    const Vec3 vUnit = pFirst->vWorldPos;
    const Vec3 vShip = vWorldPos;
    Vec3 vShipPoint = vUnit;
    if (HasNavigator()) m_Navigator.GetReachablePoint(&vShipPoint, &vUnit);
    GiveMove(this, vShipPoint, 0.0f, kMeetRadius, kCarrierMoveSelf);
    SetDefencePosition(&vShipPoint);
    StopUnit(pFirst);
    if (pUnitNav) pUnitNav->ClearPath();
    Vec3 vLandPoint = vShip;
    if (pUnitNav) pUnitNav->GetReachablePoint(&vLandPoint, &vShip);
    for (const PickUpEntry& e : std::vector<PickUpEntry>(m_PickUp))
        if (CGameObject* pUnit = GetGameObject(e.oi)) GiveMove(pUnit, vLandPoint, 0.0f, kMeetRadius, kCarrierMoveSelf);
    m_bMoved = 1;
}

void CTransportShip::WaitForBoarding()
{
    if (m_PickUp.empty()) {
        m_CarrierState = CARRIER_COLLECTING;
        return;
    }
    ShowBoardingSplash(FirstListed());
    m_CarrierState = CARRIER_TAKING_ABOARD;
    m_bMoved = 0;
}

void CTransportShip::TakeAboard()
{
    // A carrier listed empty that has taken units aboard since would lose them: it is
    // dropped from the list instead.
    if (CGameObject* pFirst = FirstListed(); pFirst && !CanCarry(pFirst)) {
        RemovePickUpAt(0);
        SortPickUpList();
        m_CarrierState = CARRIER_COLLECTING;
        return;
    }
    CCarrier::TakeAboard();
}

void CTransportShip::GoToUnloadPoint()
{
    StopCarrier();
    Vec3 q = m_vUnLoad;
    if (HasNavigator()) m_Navigator.GetReachablePoint(&q, &m_vUnLoad);
    // Still ready to unload: when q itself lies on land the hook takes it as the unload
    // point and the ship stays; otherwise the move cancels the order's flags and goes.
    GiveMove(this, q, 0.0f, kMeetRadius, kCarrierMovePlayer);
    SetDefencePosition(&q);
    m_bReadyToUnload = 0;
    m_bChoosingUnloadPoint = 0;
    m_CarrierState = CARRIER_UNLOADING;
}

void CTransportShip::UnloadNext()
{
    if (!IsStopped(this) && !IsWithinDistanceXZ(&vWorldPos, &m_vShipMoveTo, kShipMoveToNearSq)) return;
    if (m_Carried.empty()) {
        // Nobody aboard (a loaded record can leave a ship so): the unload is over.
        m_nDeployed = 0;
        FinishUnloadStep();
        return;
    }
    m_bUnLoading = 1;
    const CarriedUnit record = m_Carried.front();
    m_lWeightInside -= record.m_lWeight;
    // Born at the unload point facing the ship's way, then set beside the ship.
    CGameObject* pUnit = BirthFromRecord(record, m_vUnLoad, eWorldRot.y);
    if (!pUnit) {
        // No unit could be born: the record stays aboard and the step comes again at the
        // next interval.
        m_lWeightInside += record.m_lWeight;
        m_dwLastUnload = g_dwGameTime;
        m_bUnLoading = 0;
        return;
    }
    // A unit without a navigator (not a moving kind) stays where it was born.
    if (CNavigator* pNav = GetNavigator(pUnit)) {
        const Vec3 vShip = vWorldPos;
        Vec3 vAshore;
        pNav->GetReachablePoint(&vAshore, &vShip);
        pUnit->SetPosition(vAshore);
    }
    GiveMove(pUnit, Vec3(m_vUnLoad.x, m_vUnLoad.y, m_vUnLoad.z + kWalkBeyondUnload), 0.0f, kMeetRadius,
             kCarrierMoveSelf);
    RestoreFromRecord(record, pUnit);
    FinishUnloadStep();
}

void CTransportShip::ShowBoardingSplash(CGameObject* pUnit)
{
    if (!pUnit || !pUnit->IsVisible()) return;
    // The node's size figure gives the height of the splash; its spread is the greater of
    // that and the unit's radius.
    const float r = pUnit->fRadius;
    const float s = std::max(pUnit->fRadiusXZ, r);
    const Vec3 p = pUnit->vWorldPos;
    for (int i = 0; i < 4; ++i) {
        const float c = PresentationFraction() * 2.0f * s - s;
        const float b = PresentationFraction() * r;
        const float a = PresentationFraction() * 2.0f * s - s;
        EffectSpawnInfo info = {};
        info.adwWords[EW_FLAGS] = 0x1000070F;
        info.adwWords[EW_KIND] = 6;
        const Vec3 at(p.x, p.y + r + 5.0f, p.z);
        info.SetFloat(EW_POS, at.x);
        info.SetFloat(EW_POS + 1, at.y);
        info.SetFloat(EW_POS + 2, at.z);
        info.SetFloat(EW_END, at.x - a);
        info.SetFloat(EW_END + 1, at.y - b);
        info.SetFloat(EW_END + 2, at.z - c);
        info.SetFloat(EW_START_SIZE, 2.0f);
        info.SetFloat(EW_START_SIZE + 1, 2.0f);
        info.SetFloat(EW_END_SIZE, 4.0f);
        info.SetFloat(EW_END_SIZE + 1, 4.0f);
        info.adwWords[EW_FIRST_FRAME] = 1;
        info.adwWords[EW_LAST_FRAME] = 500;
        info.adwWords[EW_COLOUR] = 0xFF00FF;
        info.SetFloat(EW_LIGHT, s);
        info.SetFloat(EW_LIGHT2, 3.0f * s);
        SpawnEffect(&info);
    }
}

// ---- Record and checksum ----------------------------------------------------------------------

void CTransportShip::SaveOwn(std::vector<uint8_t>& out, int nPlace) const
{
    if (nPlace != OWN_AFTER_WEIGHT) return;
    PutU32(out, uint32_t(m_bMoved));
    PutU32(out, uint32_t(m_bMoveToOnUnLoad));
    PutF32(out, m_vShipMoveTo.x);
    PutF32(out, m_vShipMoveTo.y);
    PutF32(out, m_vShipMoveTo.z);
}

bool CTransportShip::ReadOwn(CRecordReader& in, int nPlace, bool bApply)
{
    if (nPlace != OWN_AFTER_WEIGHT) return true;
    int32_t bMoved, bMoveTo;
    Vec3 v;
    if (!(in.ReadI32(&bMoved) && in.ReadI32(&bMoveTo) && in.ReadF32(&v.x) && in.ReadF32(&v.y) && in.ReadF32(&v.z)))
        return false;
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    if (!bApply) return true;
    m_bMoved = bMoved;
    m_bMoveToOnUnLoad = bMoveTo;
    m_vShipMoveTo = v;
    return true;
}

uint32_t CTransportShip::ChecksumOwn(uint32_t dwSum, int nPlace) const
{
    if (nPlace != OWN_AFTER_UNLOAD_POINT) return dwSum;
    dwSum = UpdateChecksum(dwSum, &m_bMoved, 4, 0);
    dwSum = UpdateChecksum(dwSum, &m_bMoveToOnUnLoad, 4, 0);
    dwSum = UpdateChecksum(dwSum, &m_vShipMoveTo.x, 4, 1);
    dwSum = UpdateChecksum(dwSum, &m_vShipMoveTo.z, 4, 1);
    return dwSum;
}
