// The para-drop plane's own steps of the carrier protocol: loading on the ground, the drop
// run and the jumps.
#include "units/ParaDropPlane.h"

#include "RecordBytes.h"
#include "landscape/Landscape.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/WorkerOrders.h"
#include "objects/GameObject.h"
#include "objects/Moveable.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectRecord.h"
#include "objects/UnitRecord.h"
#include "shell/TraceFile.h"
#include "units/Paratrooper.h"
#include "units/TransportAircraft.h"

#include <cmath>

namespace {

// The drop run.
constexpr float kRunBeyondTarget = 100.0f;
constexpr float kRunTooNear = 120.0f;
constexpr float kRunTooNearBehind = 160.0f;
constexpr float kRunAhead = 140.0f;
// A quarter turn in radians: a target more than this off the heading, to either side, counts as
// behind the plane.
constexpr float kHalfPi = 1.57079637f;
// The drop zone: (amount / 2) x 18 + 160.
constexpr int32_t kZonePerPair = 18;
constexpr float kZoneBase = 160.0f;
// A parachutist leaves 5 below the plane.
constexpr float kJumpBelow = 5.0f;
// The rotation order its birth message gives a parachutist.
constexpr int32_t kParatrooperBirthOrder = 513;

float GroundHeightAt(float x, float z)
{
    return g_pLandscape ? g_pLandscape->GetHeight(x, z, g_pLandscape->GetBaseHeight()) : 0.0f;
}

} // namespace

CGameObject* ConstructParaDropPlane(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    return new CParaDropPlane(pMsg, pSpec);
}

CParaDropPlane::CParaDropPlane(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
    : TCarrierObject<CAircraft>(pMsg, pSpec, CarrierParaDropPlane)
{
    Type = TYPE_PARA_DROP_PLANE;
    m_CarrierState = CARRIER_COLLECTING;
}

CParaDropPlane::~CParaDropPlane() = default;

// ---- Loading ----------------------------------------------------------------------------------

bool CParaDropPlane::CanCarry(CGameObject* pUnit) { return FlyingCarrierCanCarry(*this, m_bLoadedTank, pUnit); }

void CParaDropPlane::ApproachNext()
{
    m_CarrierState = CARRIER_COLLECTING;
    // Nothing is called over while the list is empty or still being filled, the plane is full, or
    // it has not come to a stop.
    if (m_PickUp.empty() || m_nCarrying >= m_nLimit || m_bAddingToPickupList || !(State & STATE_STOPPED)) return;
    CGameObject* pFirst = FirstListed();
    if (!pFirst) {
        // The first entry no longer leads to a unit. One entry is removed per call, and the next
        // call looks at the one that moved up.
        RemovePickUpAt(0);
        return;
    }
    const Vec3 c = vWorldPos;
    if (OctagonalDistanceXZ(c, pFirst->vWorldPos) <= Traits().fNearDistance) {
        // The ground transport's call of a near unit straight to the carrier.
        CCarrier::ApproachNext();
        return;
    }
    // The plane stays: every listed unit walks to it.
    for (size_t i = 0; i < m_PickUp.size(); ++i) {
        CGameObject* pUnit = GetGameObject(m_PickUp[i].oi);
        if (!pUnit) {
            // The removal shifts the entries behind i, so the loop ends here. A later call starts
            // again from the front and reaches the units that got no order this time.
            RemovePickUpAt(i);
            return;
        }
        GiveMove(pUnit, c, 0.0f, 10.0f, kCarrierMoveSelf);
    }
    SetDefencePosition(&c);
}

void CParaDropPlane::WaitForBoarding() { FlyingCarrierWaitForBoarding(*this); }

void CParaDropPlane::OnBoarded(CMoveable* pUnit)
{
    // Stays set until OnUnloadEnded. Meanwhile it is passed to the checks for further passengers
    // and to the information bar's maximum.
    if (IsCarriedTank(pUnit)) m_bLoadedTank = 1;
}

// ---- The drop ---------------------------------------------------------------------------------

void CParaDropPlane::PrepareUnload()
{
    if (!IsAirborne()) return;
    m_bChoosingUnloadPoint = 1;
    m_bUnloadOrdered = 1;
    // This flag makes HookMoveTo take the next player move as the drop target instead of a flight
    // order; PlanDropRun clears it.
    m_bReadyToUnload = 1;
}

void CParaDropPlane::UnloadAt(const Vec3* pPoint)
{
    if (!IsAirborne()) return;
    CCarrier::UnloadAt(pPoint);
}

int CParaDropPlane::HookMoveTo(const Vec3* pPos, float fLessAmountToMove, float fCloseEnoughRadius, int why)
{
    if (!pPos) return 0;
    // A drop target may lie anywhere, on water too: there is no grid test.
    if (m_bReadyToUnload && m_nCarrying > 0 && why == kCarrierMovePlayer) {
        Vec3 t = *pPos;
        t.y = GroundHeightAt(t.x, t.z);
        PlanDropRun(t);
        return 1;
    }
    // A plane that is landing keeps its task; in other states a player's move replaces what it was
    // doing.
    if (why == kCarrierMovePlayer && m_PlaneState != PLANE_LANDING) CancelTask();
    return NavMoveTo(pPos, fLessAmountToMove, fCloseEnoughRadius, why);
}

void CParaDropPlane::PlanDropRun(const Vec3& vTarget)
{
    const Vec3 p = vWorldPos;
    Vec3 t = vTarget;
    const float d = OctagonalDistanceXZ(p, t);
    // Without a navigator the angle counts as 0, so just the 120 rule can replace the target.
    const float u = HasNavigator() ? m_Navigator.GetTurnAngle(&t, &p, eWorldRot.y) : 0.0f;
    // A target 150 away is kept when it lies ahead, but replaced when it lies behind, because the
    // plane would have to turn too tightly to cross it.
    if (d < kRunTooNear || (std::fabs(u) > kHalfPi && d < kRunTooNearBehind)) {
        // Brings mWorld up to date, as the point ahead is computed through it.
        UpdateTransform(0);
        const Vec3 vAhead(0.0f, 0.0f, kRunAhead);
        VectorTransform(&t, &vAhead, &mWorld);
        t.y = GroundHeightAt(t.x, t.z);
    }
    const float d2 = OctagonalDistanceXZ(p, t);
    // d2 is at least 120 or the run's replaced target lies 140 ahead: never 0 but on a
    // plane without a transform; then the run ends at the target itself.
    if (d2 > 0.0f) {
        const float f = d2 + kRunBeyondTarget;
        // Stretches the line from plane to target by f / d2. With d2 = 200, f is 300 and the run
        // ends at 1.5 times the offset, 100 past the target. The same factor applies to the
        // height.
        m_vUnLoad = Vec3(p.x + (t.x - p.x) * f / d2, p.y + (t.y - p.y) * f / d2, p.z + (t.z - p.z) * f / d2);
    } else {
        m_vUnLoad = t;
    }
    // Has to be cleared before GoToUnloadPoint, whose move is also of the player kind and would
    // otherwise be taken as a new drop target.
    m_bReadyToUnload = 0;
    m_CarrierState = CARRIER_SETTING_OUT;
}

void CParaDropPlane::GoToUnloadPoint()
{
    StopCarrier();
    m_bChoosingUnloadPoint = 0;
    Vec3 q = m_vUnLoad;
    // The flight goes to the reachable point q, while the drop zone and the jumps go on using
    // m_vUnLoad.
    if (HasNavigator()) m_Navigator.GetReachablePoint(&q, &m_vUnLoad);
    // The move passes through CancelTask unless the plane is landing.
    GiveMove(this, q, 0.0f, 10.0f, kCarrierMovePlayer);
    SetDefencePosition(&q);
    m_CarrierState = CARRIER_UNLOADING;
}

bool CParaDropPlane::IsInDropZone() const
{
    // The halving is in whole numbers: amounts of 4 and 5 both give 2 x 18 + 160 = 196. More units
    // open the zone earlier, which leaves time for their jumps.
    const float fZone = float((m_nUnloadAmount / 2) * kZonePerPair) + kZoneBase;
    return OctagonalDistanceXZ(m_vUnLoad, vWorldPos) <= fZone;
}

void CParaDropPlane::DropNext()
{
    // The zone matters just for the first jump. Once m_bDropping is set the units go on jumping,
    // even if the plane has left the zone.
    if (!m_bDropping && !IsInDropZone()) return;
    if (m_Carried.empty()) {
        // Nobody aboard (a loaded record can leave a plane so): the drop is over.
        m_nDeployed = 0;
        FinishUnloadStep();
        return;
    }
    m_bDropping = 1;
    m_bUnLoading = 1;
    if (!DropOne()) {
        // The unit stays aboard; the next jump tries again.
        m_dwLastUnload = g_dwGameTime;
        // m_bDropping stays set, so the retry does not depend on the zone, and the new time makes
        // it wait its interval.
        m_bUnLoading = 0;
        return;
    }
    // DropOne merely reads the record, so entry 0 is still the unit that jumped. Its weight must
    // come off before the step is finished.
    m_lWeightInside -= m_Carried[0].m_lWeight;
    FinishUnloadStep();
}

bool CParaDropPlane::DropOne()
{
    if (m_Carried.empty()) return false;
    const CarriedUnit& r = m_Carried[0];
    UpdateTransform(0);
    const Vec3 vBelow(0.0f, -kJumpBelow, 0.0f);
    Vec3 e;
    // The offset goes through the plane's matrix, so "below" follows the plane's tilt and is not
    // straight down in a bank.
    VectorTransform(&e, &vBelow, &mWorld);
    const uint16_t oi = GetNextObjectId(m_wPlayer);
    if (oi == kNoObject) {
        TracePrint(1, "para-drop plane %d: no object index for a parachutist", int(m_oi));
        // Nothing has been changed up to here, so the caller can try the same unit again.
        return false;
    }
    ObjectBirthMessage msg;
    msg.nSender = 0;
    msg.oi = oi;
    msg.nPlayer = m_wPlayer;
    // The parachutist is born with the unit record of the passenger, so it has the figures of that
    // kind.
    msg.nSpecIndex = r.index;
    msg.vPos = e;
    msg.vRot = Vec3(0.0f, 0.0f, 0.0f);
    msg.nOrder = kParatrooperBirthOrder;
    msg.nExtra = 0;
    CParatrooper* pTrooper = AsParatrooper(BirthParatrooper(&msg));
    if (!pTrooper) {
        TracePrint(1, "para-drop plane %d: the parachutist of kind %d could not be born", int(m_oi), int(r.index));
        return false;
    }
    // Must come before Drop, which reads the stored record index to choose how far the unit falls
    // freely.
    pTrooper->SetCarriedState(r.m_dwHitPoints, r.m_fDistTravelled, r.ingroup, r.m_fDistTravelledAtLastFuel,
                              r.m_fFuelGuzzled, r.index, r.rounds, kCarriedRounds);
    const float fSpeed = HasNavigator() ? m_Navigator.m_fCurrentSpeed : 0.0f;
    // For this kind of plane the construction model serves as the parachute. When it is null,
    // CreateChute looks for one itself.
    pTrooper->Drop(eWorldRot, e.x, e.y, e.z, m_vUnLoad, fSpeed, m_pSpec ? m_pSpec->pConstructionModel : nullptr);
    return true;
}

void CParaDropPlane::OnUnloadEnded()
{
    // Both flags are reset before the flight home, so the next load starts without a vehicle and
    // the next drop waits for its zone again.
    m_bLoadedTank = 0;
    m_bDropping = 0;
    FlyHomeAfterUnload(this);
}

// ---- Interface --------------------------------------------------------------------------------

bool CParaDropPlane::OnClick() { return OnCarrierClick() || CMoveable::OnClick(); }

bool CParaDropPlane::OnDoubleClick()
{
    // The carrier's reaction is added in flight, and its result does not matter: the ordinary
    // double click follows in either case.
    if (IsAirborne()) OnCarrierDoubleClick();
    return CGameObject::OnDoubleClick();
}

int CParaDropPlane::GetCursorId()
{
    // A negative number means that the carrier has no cursor to show, and the aircraft's own is
    // used.
    const int n = CarrierCursorId(IsAirborne());
    return n >= 0 ? n : CAircraft::GetCursorId();
}

int CParaDropPlane::GetCursorIdFor(CGameObject* pObject)
{
    const int n = CarrierCursorIdFor();
    return n >= 0 ? n : CAircraft::GetCursorIdFor(pObject);
}

int32_t CParaDropPlane::InfoBarMaximum() const { return FlyingCarrierBarMaximum(m_bLoadedTank, m_nLimit); }

// ---- Record and checksum ----------------------------------------------------------------------

void CParaDropPlane::SaveOwn(std::vector<uint8_t>& out, int nPlace) const
{
    // The carrier record has more than one place for a class's own values: the one after the
    // unload point holds m_bDropping, otherwise m_bLoadedTank is written. ReadOwn and ChecksumOwn
    // use the same choice and must stay in step with it.
    PutU32(out, uint32_t(nPlace == OWN_AFTER_UNLOAD_POINT ? m_bDropping : m_bLoadedTank));
}

bool CParaDropPlane::ReadOwn(CRecordReader& in, int nPlace, bool bApply)
{
    int32_t b = 0;
    // The value is read even when it is not applied, so that the reader moves on to the next
    // field.
    if (!in.ReadI32(&b)) return false;
    if (bApply) (nPlace == OWN_AFTER_UNLOAD_POINT ? m_bDropping : m_bLoadedTank) = b;
    return true;
}

uint32_t CParaDropPlane::ChecksumOwn(uint32_t dwSum, int nPlace) const
{
    return UpdateChecksum(dwSum, nPlace == OWN_AFTER_UNLOAD_POINT ? &m_bDropping : &m_bLoadedTank, 4, 0);
}
