// The vertical-take-off aircraft: the straight climb and the turn on the spot, the glide
// and sink to the ground, the hover that levels out, the decisions in flight and in the
// hover (attack from the hover, shuttle and patrol legs, setting down on plain ground) and
// the trip to a repair vehicle for fuel and ammunition.
//
// All of it is simulation: single precision, truncating conversions, and every move is
// the navigator's, given in the slice on every machine.
#include "units/AircraftExt.h"

#include "RecordBytes.h"
#include "economy/RepairVehicle.h"
#include "landscape/Landscape.h"
#include "match/GameRules.h"
#include "match/ObjectRemoval.h"
#include "match/Player.h"
#include "movement/ObjectGrid.h"
#include "movement/PathPlanner.h"
#include "objects/Attack.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectInfo.h"
#include "objects/ObjectRecord.h"
#include "objects/Weapon.h"
#include "shell/TraceFile.h"
#include "units/Airfield.h"

#include <cmath>

namespace {

constexpr int kSoundRotor = 19;
constexpr float kLiftOffDistance = 90.0f;
constexpr float kClimbFactor = 1.2f;
constexpr uint32_t kClimbMs = 4000;
constexpr uint32_t kSinkMs = 4000;
constexpr uint32_t kLevelOutMs = 1000;
constexpr float kTurnRate = 1.0471976f;         // 60 degrees per second
constexpr int32_t kShortestTurnMs = 100;
constexpr float kAlignedAngle = 0.08726646f;    // 5 degrees
constexpr float kServiceTripDistance = 150.0f;
constexpr float kServiceLandingDistance = 200.0f;
constexpr float kReadyToLandDistance = 200.0f;
constexpr float kFuelShare = 0.8f;
constexpr float kMoveRadius = 10.0f;
constexpr int kMoveMode = 2;
constexpr uint32_t kTypeCarrierBit = 0x1000;

bool IsLive(const CGameObject* p) { return p && !(p->State & STATE_DESTROYED); }

CGameObject* LiveObject(uint16_t oi)
{
    CGameObject* p = GetGameObject(oi);
    return IsLive(p) ? p : nullptr;
}

bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void PutPoint(std::vector<uint8_t>& out, const Vec3& v)
{
    PutF32(out, v.x);
    PutF32(out, v.y);
    PutF32(out, v.z);
}

bool ReadPoint(CRecordReader& in, Vec3* pOut)
{
    return in.ReadF32(&pOut->x) && in.ReadF32(&pOut->y) && in.ReadF32(&pOut->z);
}

// Whether a weapon of the unit (or, when it has none, of its armed children) can fire at
// the target the record describes.
bool CanAnyWeaponFire(CArmed* pUnit, const TargetInfo& target)
{
    const float d[3] = {target.XZ, target.Y, target.Rad};
    auto canFire = [&](CArmed* p) {
        for (int i = 0; i < p->m_nWeapons && i < kMaxArmedWeapons; ++i) {
            CWeapon* w = p->m_apWeapons[i];
            if (w && (w->m_nRounds != 0 || w->m_nMaxRounds == kUnlimitedRounds) && w->IsInRange(d) &&
                w->CanFireAt(&target))
                return true;
        }
        return false;
    };
    if (pUnit->m_nWeapons > 0) return canFire(pUnit);
    int nChildren = 0;
    for (CArmed* c = pUnit->GetFirstArmedChild(); c; c = CArmed::GetNextArmedSibling(c)) {
        if (++nChildren > kLoopSentryLimit) throw "loop sentry";
        if (canFire(c)) return true;
    }
    return false;
}

// The height of a node: its bounding size in y.
float NodeHeight(const C3DObject* p) { return p->vExtent.y; }

float GroundHeightAt(float x, float z)
{
    return g_pLandscape ? g_pLandscape->GetHeight(x, z, g_pLandscape->GetBaseHeight()) : 0.0f;
}

} // namespace

// ---- Construction -----------------------------------------------------------------------------

CAircraftExt::CAircraftExt(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CAircraft(pMsg, pSpec)
{
    m_bOnLandingCell = 0;
    m_vPatrolStart = Vec3(0.0f, 0.0f, 0.0f);
    m_vPatrolEnd = Vec3(0.0f, 0.0f, 0.0f);
    m_bPatrolOutbound = 1;
    SetLoopSound(GetSoundId(0));
}

CAircraftExt::~CAircraftExt() = default;

void CAircraftExt::GetSpriteShape(SpriteShapeRecord* pOut)
{
    static const float s_afCoords[4][2] = {
        {0.921875f, 0.671875f}, {0.921875f, 0.421875f}, {0.734375f, 0.421875f}, {0.734375f, 0.671875f}};
    if (!pOut) return;
    pOut->dwShape = 1;
    for (int i = 0; i < 4; ++i) {
        pOut->aVertices[i].tu = s_afCoords[i][0];
        pOut->aVertices[i].tv = s_afCoords[i][1];
    }
}

int CAircraftExt::GetSoundId(int nEvent)
{
    if (nEvent >= 0 && nEvent <= 3) return kSoundRotor;
    return CAircraft::GetSoundId(nEvent);
}

// ---- Small tests --------------------------------------------------------------------------------

int CAircraftExt::NeedsFuel() const
{
    const float fCapacity = GetFuelCapacity();
    if (!m_pSpec || !(fCapacity > 0.0f)) return 0;
    return m_fFuelGuzzled > kFuelShare * fCapacity ? 1 : 0;
}

bool CAircraftExt::HasEmptyWeapons() const
{
    // Without any weapon (the transport kind) there is nothing to run out of: its trips to a
    // repair vehicle would never end.
    if (m_nWeapons == 0 && !GetFirstArmedChild()) return false;
    return IsOutOfAmmo() != 0;
}

bool CAircraftExt::IsGroundedForFuel() const { return m_bOutOfFuel && g_GameRules.IsEconomyEnabled(); }

bool CAircraftExt::IsOverPlainCell() const
{
    if (!g_pObjectGrid || nFieldOn < 0 || nFieldOn >= g_pObjectGrid->nTotal) return false;
    return (g_pObjectGrid->pCells[nFieldOn].dwFlags & CELL_LAND) != 0;
}

const Vec3* CAircraftExt::GetPointAhead()
{
    static Vec3 s_vAhead;
    TransformPoint(0.0f, 0.0f, 1.0f, &s_vAhead);
    return &s_vAhead;
}

int CAircraftExt::IsReadyToLand()
{
    CAirfield* pHome = AsAirfield(GetHomeAirfield());
    if (!pHome) return 0;
    const Vec3 vAt = *GetWorldPosition();
    const float dx = vAt.x - pHome->m_vEnd.x;
    const float dz = vAt.z - pHome->m_vEnd.z;
    return std::sqrt(dx * dx + dz * dz) < kReadyToLandDistance ? 1 : 0;
}

int CAircraftExt::ShouldPursueEnemy(const EnemyInfo* pEntry)
{
    if (m_Navigator.m_whyMoving == 1 && m_PlaneState != PLANE_TAKING_OFF) return 0;
    // With its weapons empty it has nothing to chase an enemy with: it would circle one it
    // cannot hurt for as long as it flies, instead of going where it was sent.
    if (HasEmptyWeapons()) return 0;
    if (IsAirborne() && m_PlaneState != PLANE_HOVERING) return 1;
    // Hovering or on the ground it pursues like a ground unit.
    return CArmed::ShouldPursueEnemy(pEntry);
}

// ---- The repair vehicle -------------------------------------------------------------------------

namespace {

// The owner's nearest live repair vehicle and its service position; false when none.
bool FindServicePoint(const CAircraftExt* pAircraft, Vec3* pService, CGameObject** ppVehicle = nullptr)
{
    const int nPlayer = pAircraft->m_wPlayer;
    if (nPlayer >= kMaxPlayers) return false;
    const Vec3 vAt = pAircraft->vWorldPos;
    CGameObject* pVehicle = LiveObject(g_aPlayers[nPlayer].FindNearestRepairVehicle(&vAt));
    if (!pVehicle) return false;
    const CServiceUnit* pServiceUnit = AsServiceUnit(pVehicle);
    *pService = pServiceUnit ? pServiceUnit->m_vRepairRadius : pVehicle->vWorldPos;
    if (ppVehicle) *ppVehicle = pVehicle;
    return true;
}

} // namespace

int CAircraftExt::UpdateSlice(int bStep)
{
    const int r = CAircraft::UpdateSlice(bStep);
    if (r == 0) return 0;
    if (!bStep) return 1;
    if (HasEmptyWeapons() || NeedsFuel()) {
        Vec3 vService;
        const Vec3 vAt = *GetWorldPosition();
        if (FindServicePoint(this, &vService) && OctagonalDistanceXZ(vAt, vService) >= kServiceTripDistance) {
            // The way back leads to where the trip began: the point is taken once.
            if (!m_bReturnHome) m_vReturnPosition = vAt;
            m_bReturnHome = 1;
            ForgetEnemy(foc, 1);
            MoveAircraft(&vService, 0, kMoveRadius, m_Navigator.m_whyMoving);
        }
    }
    return r;
}

bool CAircraftExt::IsWaitingForService() const
{
    Vec3 vService;
    CGameObject* pVehicle = nullptr;
    if (!FindServicePoint(this, &vService, &pVehicle) ||
        !(OctagonalDistanceXZ(vWorldPos, vService) < kServiceLandingDistance))
        return false;
    if (HasEmptyWeapons() || NeedsFuel()) return true;
    // Beside the vehicle it stays until it has been given all the vehicle can give: with
    // its first round it would be off again, and soon back for the rest.
    const CServiceUnit* pServer = AsServiceUnit(pVehicle);
    return pServer && pServer->NeedsService(m_oi);
}

// ---- Motion -------------------------------------------------------------------------------------

int CAircraftExt::UpdateOnGround()
{
    const Vec3 vTarget = *m_Navigator.GetCurrentTarget();
    m_vActualObjective = vTarget;
    // Set down dry, it waits for fuel where it stands, as a dry vehicle does: a lift-off
    // would only bring it down again.
    if (IsGroundedForFuel()) {
        m_Navigator.Stop();
        return 1;
    }
    const bool bNear = OctagonalDistanceXZ(*GetWorldPosition(), vTarget) < kLiftOffDistance;
    if (bNear || !m_Navigator.IsPlannerActive()) return m_Navigator.UpdateOwn();
    SetPlaneState(PLANE_TAKING_OFF);
    return UpdateTakeOff();
}

int CAircraftExt::UpdateTakeOff()
{
    if (!(dwFlags & NODE_TAKEOFF_PENDING)) return 0;
    dwFlags &= ~NODE_TAKEOFF_PENDING;
    // In the air the grid does not block the aircraft.
    if (m_Navigator.m_pPlanner) m_Navigator.m_pPlanner->m_dwFlags &= ~uint32_t(PLANNER_ACTIVE);
    CSpline& track = m_Navigator.m_Spline;
    Vec3 p = *GetWorldPosition();
    CEuler r = *GetWorldRotation();
    track.Clear();
    track.AddKey(0, &p, &r, -1);

    // Straight up for four seconds.
    r.x = 0.0f;
    r.z = 0.0f;
    p.y = p.y + kClimbFactor * m_fFlyHeight;
    track.AddKey(track.GetDuration() + kClimbMs, &p, &r, -1);

    // Then a turn on the spot towards its course.
    const Vec3 vStep = *m_Navigator.GetCurrentTarget();
    const float a = m_Navigator.GetTurnAngle(&vStep, &p, r.y);
    r.y = r.y + a;
    int32_t nTurnMs = TruncateToInt(std::fabs(a) / kTurnRate * 1000.0f);
    if (nTurnMs < kShortestTurnMs) nTurnMs = kShortestTurnMs;
    track.AddKey(track.GetDuration() + uint32_t(nTurnMs), &p, &r, -1);
    return 1;
}

int CAircraftExt::UpdateLanding()
{
    CSpline& track = m_Navigator.m_Spline;
    track.Clear();
    dwFlags |= NODE_TAKEOFF_PENDING;
    dwFlags &= ~NODE_LANDING_PENDING;
    // On the ground the grid counts again.
    if (m_Navigator.m_pPlanner) m_Navigator.m_pPlanner->m_dwFlags |= PLANNER_ACTIVE;
    const Vec3 p = *GetWorldPosition();
    const CEuler r = *GetWorldRotation();
    track.AddKey(0, &p, &r, -1);

    // It glides on for up to a second and sinks to the ground over four.
    const float fSpeed = m_Navigator.m_fCurrentSpeed;
    Vec3 vAhead;
    TransformPoint(0.0f, 0.0f, fSpeed, &vAhead);
    const float fNavSpeed = m_Navigator.GetSpeed();
    if (fNavSpeed > 0.0f) {
        const float fMs = fSpeed / fNavSpeed * 1000.0f;
        if (fMs > 100.0f) track.AddKey(track.GetDuration() + uint32_t(TruncateToInt(fMs)), &vAhead, &r, -1);
    }
    vAhead.y = g_pLandscape ? g_pLandscape->GetHeightUnder(this) : 0.0f;
    track.AddKey(track.GetDuration() + kSinkMs, &vAhead, &r, -1);
    return 1;
}

int CAircraftExt::UpdateHover()
{
    CSpline& track = m_Navigator.m_Spline;
    track.Clear();
    dwFlags |= NODE_TAKEOFF_PENDING;
    dwFlags &= ~NODE_LANDING_PENDING;
    const Vec3 p = *GetWorldPosition();
    CEuler r = *GetWorldRotation();
    track.AddKey(0, &p, &r, -1);
    // It levels out over one second.
    r.x = 0.0f;
    r.z = 0.0f;
    track.AddKey(kLevelOutMs, &p, &r, -1);
    m_Navigator.m_fCurrentSpeed = 0.0f;
    return 1;
}

void CAircraftExt::SetPlaneState(uint32_t dwState)
{
    CAircraft::SetPlaneState(dwState);
    if (dwState == PLANE_LANDING) {
        const Vec3 vAt = *GetWorldPosition();
        SetDefencePosition(&vAt);
        m_vActualObjective = vAt;
    }
}

void CAircraftExt::SetDirectFlight(const Vec3* pStart, const Vec3* pTarget)
{
    m_vPatrolStart = *pStart;
    m_vPatrolEnd = *pTarget;
    m_bPatrolOutbound = 1;
}

int CAircraftExt::CancelOrder()
{
    if (m_PlaneState == PLANE_HOVERING && IsOverPlainCell()) m_bOnLandingCell = 1;
    return 1;
}

// ---- Decisions ----------------------------------------------------------------------------------

void CAircraftExt::DecideOnGround(int bAboutToFinish)
{
    // No tether to an airfield: only the way back after a service trip, once the repair
    // vehicle it set down by has given it what it came for (leaving at once, it would fly
    // back unserved and come again for ever).
    if (bAboutToFinish && m_bReturnToPosition && !IsWaitingForService()) {
        m_bReturnToPosition = 0;
        MoveAircraft(&m_vReturnPosition, 0, kMoveRadius, kMoveMode);
    }
}

void CAircraftExt::DecideLanding(int bAboutToFinish)
{
    CAircraft::DecideLanding(bAboutToFinish);
    m_bOnLandingCell = 0;
}

void CAircraftExt::DecideInFlight(int bAboutToFinish)
{
    CNavigator& nav = m_Navigator;
    CPath& path = nav.m_path;
    path.DropStepsBefore(nav.m_Spline.m_dwLastTime - nav.m_Spline.m_dwStartTime, nav.m_mt);
    const Vec3 vAt = *GetWorldPosition();

    // Only the dive ends in the ground; running dry makes this kind set down (DecideHover).
    if (m_bKamikazeDiving) {
        if (vAt.y < GroundHeightAt(vAt.x, vAt.z) + 2.0f * fRadius) {
            if (IsKamikaze()) KamikazeExplode();
            DestroyObjectById(m_oi);
        }
        return;
    }

    // Dry, it cannot stay up to chase or to fight: it stops where it is, and the hover sets it
    // down on plain ground. A chase it can never end (an aircraft without a weapon sent at an
    // enemy, or one that cannot reach its enemy) would otherwise keep it aloft on an empty tank.
    if (IsGroundedForFuel()) {
        ForgetEnemy(foc, 1);
        SetPlaneState(PLANE_HOVERING);
        MoveAircraft(GetPointAhead(), 0, kMoveRadius, kMoveMode);
        return;
    }

    CGameObject* pFocus = LiveObject(foc);
    const int nCurrent = (pFocus && CurrEnemy >= 0 && CurrEnemy < kMaxEnemySlots) ? CurrEnemy : 0;
    const EnemyInfo& enemy = m_aEnemies[nCurrent];
    const bool bGroundAttack = m_nAttackState == ATTACK_GROUND;
    // Empty, it does not take up position to fire, as in the hover: it flies on.
    if (!HasEmptyWeapons() && ((IsAttacking() && !IsEnemyUnreachable(&enemy)) || bGroundAttack)) {
        Vec3 vEnemy;
        bool bCanFire = false;
        bool bSight = true;
        if (pFocus) {
            vEnemy = enemy.ti.vAim;
            TargetInfo ti;
            TargetInfo::Compute(&ti, this, pFocus);
            bCanFire = CanAnyWeaponFire(this, ti);
            if (bCanFire && g_pObjectGrid) {
                const Vec3 vFoe = *pFocus->GetWorldPosition();
                bSight = g_pObjectGrid->HasLineOfSight(vAt.x, vAt.z, vAt.y + NodeHeight(this) / 2.0f, vFoe.x, vFoe.z,
                                                       vFoe.y + NodeHeight(pFocus) / 2.0f);
            }
        } else if (bGroundAttack) {
            vEnemy = m_aEnemies[0].ti.vAim;
            bCanFire = CanAnyWeaponFire(this, m_aEnemies[0].ti);
            if (bCanFire && g_pObjectGrid)
                bSight = g_pObjectGrid->HasLineOfSight(vAt.x, vAt.z, vAt.y, vEnemy.x, vEnemy.z, -1.0f);
        } else {
            return;
        }
        if (bCanFire && bSight) {
            // It takes up position and fires from the hover.
            if (nav.m_mt == MOVE_FOLLOW && nav.m_pLeader) {
                CMoveable* pLeader = nav.m_pLeader->AsMoveableObject();
                if (!pLeader || pLeader->GetFlightState() != PLANE_FLYING) SetPlaneState(PLANE_HOVERING);
                Vec3 vPlace;
                nav.m_pLeader->TransformPoint(nav.m_vFollowOffset.x, nav.m_vFollowOffset.y, nav.m_vFollowOffset.z,
                                              &vPlace);
                MoveAircraft(&vPlace, 0, kMoveRadius, kMoveMode);
            } else if (nav.m_mt == MOVE_PATROL) {
                MoveAircraft(m_bPatrolOutbound == 0 ? &m_vPatrolEnd : &m_vPatrolStart, 0, kMoveRadius, kMoveMode);
            } else {
                SetPlaneState(PLANE_HOVERING);
                MoveAircraft(&vEnemy, 0, kMoveRadius, kMoveMode);
            }
        } else if (bAboutToFinish) {
            // It closes in.
            if (path.nSteps < 1)
                MoveAircraft(&vEnemy, 0, kMoveRadius, nav.m_whyMoving);
            else
                nav.UpdateMovement();
        }
        return;
    }

    if (!bAboutToFinish) return;
    if (!IsNearCurrentTarget()) {
        nav.UpdateMovement();
        return;
    }
    if (nav.m_mt == MOVE_FOLLOW && nav.m_pLeader) {
        CMoveable* pLeader = nav.m_pLeader->AsMoveableObject();
        if (!pLeader || pLeader->GetFlightState() != PLANE_FLYING) SetPlaneState(PLANE_HOVERING);
        Vec3 vPlace;
        nav.m_pLeader->TransformPoint(nav.m_vFollowOffset.x, nav.m_vFollowOffset.y, nav.m_vFollowOffset.z, &vPlace);
        MoveAircraft(&vPlace, 0, kMoveRadius, kMoveMode);
    } else if (nav.m_mt == MOVE_PATROL) {
        // Back and forth for ever.
        if (m_bPatrolOutbound == 0) {
            m_bPatrolOutbound = 1;
            MoveAircraft(&m_vPatrolEnd, 0, kMoveRadius, kMoveMode);
        } else {
            m_bPatrolOutbound = 0;
            MoveAircraft(&m_vPatrolStart, 0, kMoveRadius, kMoveMode);
        }
    } else if (nav.m_mt == MOVE_THERE_AND_BACK) {
        // Out to the end point, back to the start point, and it hovers there.
        if (m_bPatrolOutbound == 0) {
            m_bPatrolOutbound = 1;
            SetPlaneState(PLANE_HOVERING);
            MoveAircraft(GetPointAhead(), 0, kMoveRadius, kMoveMode);
        } else {
            m_bPatrolOutbound = 0;
            MoveAircraft(&m_vPatrolStart, 0, kMoveRadius, kMoveMode);
        }
    } else {
        // It hovers at its destination.
        SetPlaneState(PLANE_HOVERING);
        MoveAircraft(GetPointAhead(), 0, kMoveRadius, kMoveMode);
    }
}

void CAircraftExt::DecideHover(int bAboutToFinish)
{
    CNavigator& nav = m_Navigator;
    nav.m_path.DropStepsBefore(nav.m_Spline.m_dwLastTime - nav.m_Spline.m_dwStartTime, nav.m_mt);

    CGameObject* pFocus = LiveObject(foc);
    const int nCurrent = (pFocus && CurrEnemy >= 0 && CurrEnemy < kMaxEnemySlots) ? CurrEnemy : 0;
    const EnemyInfo& enemy = m_aEnemies[nCurrent];
    if (!HasEmptyWeapons() && !NeedsFuel() && (IsAttacking() || (!IsEnemyUnreachable(&enemy) && pFocus))) {
        const Vec3 vEnemy = enemy.ti.vAim;
        bool bCanFire = false;
        if (pFocus) {
            TargetInfo ti;
            TargetInfo::Compute(&ti, this, pFocus);
            bCanFire = CanAnyWeaponFire(this, ti);
        }
        if (!bCanFire) {
            // Out of reach: it flies after the enemy.
            SetPlaneState(PLANE_FLYING);
            MoveAircraft(&vEnemy, 0, kMoveRadius, nav.m_whyMoving);
        } else if (bAboutToFinish) {
            MoveAircraft(&vEnemy, 0, kMoveRadius, nav.m_whyMoving);
        }
        return;
    }
    if (!bAboutToFinish) return;

    const Vec3 vTarget = *nav.GetCurrentTarget();
    if (!IsNearCurrentTarget()) {
        SetPlaneState(PLANE_FLYING);
        MoveAircraft(&vTarget, 0, kMoveRadius, nav.m_whyMoving);
        return;
    }
    const bool bCarrier = (Type & kTypeCarrierBit) != 0;
    float fAngle = 0.0f;
    nav.GetTurnAngleTo(&vTarget, &fAngle);
    bool bAligned = std::fabs(fAngle) < kAlignedAngle;
    float rr = fRadius;
    if (bCarrier) {
        bAligned = true;
        rr = rr / 2.0f;
    }
    const Vec3 vAt = *GetWorldPosition();
    const float d = OctagonalDistanceXZ(vAt, vTarget);
    if (!bAligned && rr < d && !m_bReturnHome) {
        MoveAircraft(&vTarget, 0, kMoveRadius, nav.m_whyMoving);
        return;
    }

    // Whether to set down here.
    const bool bEconomy = g_GameRules.IsEconomyEnabled();
    bool bLand = bCarrier;
    if (!bLand && bEconomy && (NeedsFuel() || HasEmptyWeapons() || m_dwCurrentHitPoints < m_dwMaxHitPoints)) {
        Vec3 vService;
        bLand = FindServicePoint(this, &vService) && OctagonalDistanceXZ(vAt, vService) < kServiceLandingDistance;
    }
    if (!bLand && IsGroundedForFuel()) bLand = true;
    bLand = bLand && IsOverPlainCell();
    if (bLand && !bCarrier && (Type & TYPE_ARMED) && !HasEmptyWeapons() && IsAttacking()) bLand = false;
    if (!bLand && bEconomy && m_bOnLandingCell) bLand = true;
    if (bLand) SetPlaneState(PLANE_LANDING);
    MoveAircraft(GetPointAhead(), 0, kMoveRadius, kMoveMode);
}

// ---- Record and checksum --------------------------------------------------------------------------

void CAircraftExt::ComputeChecksum()
{
    CAircraft::ComputeChecksum();
    uint32_t s = Checksum;
    s = UpdateChecksum(s, &m_bOnLandingCell, 1, 0);
    s = UpdateChecksum(s, &m_vPatrolStart.x, 4, 1);
    s = UpdateChecksum(s, &m_vPatrolStart.z, 4, 1);
    s = UpdateChecksum(s, &m_vPatrolEnd.x, 4, 1);
    s = UpdateChecksum(s, &m_vPatrolEnd.z, 4, 1);
    s = UpdateChecksum(s, &m_bPatrolOutbound, 4, 0);
    Checksum = s;
}

void CAircraftExt::Save(std::vector<uint8_t>& out) const
{
    CAircraft::Save(out);
    out.push_back(m_bOnLandingCell);
    PutPoint(out, m_vPatrolStart);
    PutPoint(out, m_vPatrolEnd);
    PutU32(out, uint32_t(m_bPatrolOutbound));
}

bool CAircraftExt::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CAircraft::ReadRecord(in, nLength, bApply)) return false;
    // Without the aircraft's fields the kind's are not there either.
    if (nLength < 1) return true;
    if (in.Left() < kAircraftExtRecordBytes) {
        TracePrint(0, "CAircraftExt::Load: the record of object %d is too short (%zu bytes left)", int(m_oi),
                   in.Left());
        return false;
    }
    const uint8_t bOnLandingCell = in.Here()[0];
    in.Skip(1);
    Vec3 vStart, vEnd;
    int32_t bOutbound = 0;
    if (!(ReadPoint(in, &vStart) && ReadPoint(in, &vEnd) && in.ReadI32(&bOutbound))) return false;
    // The patrol points become move targets.
    if (!IsFinite(vStart) || !IsFinite(vEnd)) {
        TracePrint(0, "CAircraftExt::Load: object %d has a patrol point that is not a number", int(m_oi));
        return false;
    }
    if (!bApply) return true;
    m_bOnLandingCell = bOnLandingCell;
    m_vPatrolStart = vStart;
    m_vPatrolEnd = vEnd;
    m_bPatrolOutbound = bOutbound;
    return true;
}

// ---- Installer -----------------------------------------------------------------------------------

namespace {

} // namespace

CGameObject* ConstructAircraftExt(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    return new CAircraftExt(pMsg, pSpec);
}
