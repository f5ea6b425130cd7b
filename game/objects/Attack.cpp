// The attack behaviour of armed units: settings, the attack state machine and its steps,
// the ammunition trips and the armed unit's replacements of the navigator's moves.
#include "objects/Attack.h"

#include "SimMath.h"
#include "economy/Building.h"
#include "economy/RepairVehicle.h"
#include "economy/SupplyShip.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "movement/DriveStep.h"
#include "movement/ObjectGrid.h"
#include "movement/Octagonal.h"
#include "objects/Armed.h"
#include "objects/ArmedWeapons.h"
#include "objects/Weapon.h"
#include "units/Aircraft.h"
#include "units/Projectile.h"

#include <algorithm>
#include <cmath>

// Modes 0 to 3 map to the consecutive text ids 985 to 988, so mode 2 gives 987; a value outside
// that range, negative ones included, gives 989.
int GetAttackModeTextId(int32_t am) { return am >= 0 && am <= 3 ? 985 + am : 989; }

// Stances 0 to 2 give 990 to 992, and other values fall back to 993.
int GetStanceTextId(int32_t nStance) { return nStance >= 0 && nStance <= 2 ? 990 + nStance : 993; }

namespace {

// Both values are compared with the whole Type in IsSelfFlying, not tested as bit masks.
constexpr uint32_t TYPE_FLYING_A = 0x19A01;
constexpr uint32_t TYPE_FLYING_B = 0x18A05;
// Slack in radians added to the half angle of the target when deciding whether a unit is aimed.
constexpr float kTwoDegrees = 0.0349066f;
// Smallest angle, in radians, within which AimAndFire lets a unit turn on the spot, so that a tiny
// or distant target does not shrink that window to nothing.
constexpr float kFiveDegrees = 0.0872665f;

bool IsAircraft(const CGameObject* p) { return HasType(p->Type, TYPE_AIRCRAFT); }
bool IsSelfFlying(const CGameObject* p) { return p->Type == TYPE_FLYING_A || p->Type == TYPE_FLYING_B; }
bool IsMoving(const CGameObject* p) { return (p->State & STATE_MOVING_KEPT) != 0; }

// Squared XZ distance below the square of the radius.
bool IsWithinDistanceXZ(const Vec3& a, const Vec3& b, float fRadiusSquared)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz < fRadiusSquared;
}

void SetFlightState(CGameObject* pAircraft, uint32_t dwState)
{
    SetAircraftFlightState(pAircraft, dwState);
}

bool HasWeapons(const CArmed* p) { return p->m_nWeapons > 0; }

// A ground unit or ship driving a normal move that it started itself (an approach, an aiming
// move or a trip of its own), not a player's order nor a direct move.
bool IsOnOwnMove(const CArmed& u)
{
    return (u.Type & TYPE_MOVING) && !IsAircraft(&u) && IsMoving(&u) && u.m_Navigator.m_whyMoving == WHY_MOVE_SELF &&
           u.m_Navigator.m_mt == 0;
}

// A ground unit driving where its player sent it.
bool IsOnPlayersMove(const CArmed& u)
{
    return (u.Type & TYPE_MOVING) && !IsAircraft(&u) && IsMoving(&u) && u.m_Navigator.m_whyMoving == WHY_MOVE_PLAYER;
}

// The target is armed and is attacking the unit: its focus is the unit and it has
// weapons, or one of its armed children has the unit as focus and weapons.
bool FiresBack(CGameObject* pTarget, const CArmed* pSelf)
{
    if (!pTarget || !(pTarget->Type & TYPE_ARMED)) return false;
    CArmed* pArmed = AsArmed(pTarget);
    if (!pArmed) return false;
    // Having the unit as focus is not enough, since an unarmed carrier may hold a focus for its
    // turrets; weapons are required of the same object that holds the focus.
    if (pArmed->foc == pSelf->m_oi && HasWeapons(pArmed)) return true;
    for (CArmed* c = pArmed->GetFirstArmedChild(); c; c = CArmed::GetNextArmedSibling(c))
        if (c->foc == pSelf->m_oi && HasWeapons(c)) return true;
    return false;
}

// How far short of the aim a unit stops, and the aim: a negative distance becomes 0 and
// the aim goes on beyond the point by half the distance to it.
void PlaceApproach(const Vec3& vOwn, const Vec3& vPoint, float* pShort, Vec3* pAim)
{
    *pAim = vPoint;
    // With the unit at x = 0, the point at x = 40 and a distance of -10, the distance becomes 0
    // and the aim moves to x = 60, so the unit keeps driving through the point instead of halting
    // at it.
    if (*pShort < 0.0f) {
        *pShort = 0.0f;
        pAim->x = vPoint.x + (vPoint.x - vOwn.x) * 0.5f;
        pAim->y = vPoint.y + (vPoint.y - vOwn.y) * 0.5f;
        pAim->z = vPoint.z + (vPoint.z - vOwn.z) * 0.5f;
    }
}

// The yard is found through foc, so this has to run before SetAttackState, which clears foc. A
// focus that is not a stock yard leaves all queues alone.
void LeaveStockYardQueue(CArmed* pUnit)
{
    CGameObject* pYard = GetGameObject(pUnit->foc);
    if (pYard && pYard->Type == TYPE_STOCK_YARD)
        if (CBuilding* pBuilding = AsBuilding(pYard)) pBuilding->RemoveWaitingId(pUnit->m_oi);
}

void JoinWaitingQueue(CGameObject* pObject, uint16_t oi)
{
    if (CBuilding* pBuilding = AsBuilding(pObject)) pBuilding->AddWaiting(oi);
}

// Where a service unit serves (the centre of its service area); another object serves at
// its own position.
Vec3 ServicePosition(CGameObject* pService)
{
    const CServiceUnit* pServiceUnit = AsServiceUnit(pService);
    return pServiceUnit ? pServiceUnit->m_vRepairRadius : pService->vWorldPos;
}

// Writes foc directly through the whole tree of armed children, leaving states and enemy lists
// alone. Callers use it after SetAttackState, which would otherwise wipe the focus again.
void SetFocusAll(CArmed* pUnit, uint16_t oi)
{
    pUnit->foc = oi;
    for (CArmed* c = pUnit->GetFirstArmedChild(); c; c = CArmed::GetNextArmedSibling(c))
        SetFocusAll(c, oi);
}

} // namespace


// ---- Settings --------------------------------------------------------------------------

void CArmed::SetAttackState(int nState)
{
    // A change of state through this method also drops the focus of the unit and its armed
    // children. Callers therefore set foc afterwards, and steps that must keep their target assign
    // m_nAttackState directly.
    m_nAttackState = nState;
    foc = kNoObject;
    for (CArmed* c = GetFirstArmedChild(); c; c = GetNextArmedSibling(c))
        c->SetAttackState(nState);
}

void CArmed::SetAttackMode(int am)
{
    AM = am;
    // The new mode applies to the present target at once: one that was taken merely because it was
    // seen is given up here. Children repeat the test with their own why and foc.
    if (am == ATTACK_MODE_NOT_MERELY_SEEN && why == WHY_SEEN) ForgetEnemy(foc, 0);
    if (am == ATTACK_MODE_ORDERED_ONLY) ForgetEnemy(foc, 1);
    for (CArmed* c = GetFirstArmedChild(); c; c = GetNextArmedSibling(c))
        c->SetAttackMode(am);
}

void CArmed::SetStance(int stance)
{
    m_nStance = stance;
    for (CArmed* c = GetFirstArmedChild(); c; c = GetNextArmedSibling(c))
        c->SetStance(stance);
    // A holding unit stops where it stands and makes that place its defence position, the point
    // OnNoEnemies sends it back to. NavStop also gives up the current target and any saved path.
    if ((Type & TYPE_MOVING) && stance == STANCE_HOLD) {
        NavStop();
        const Vec3 v = vWorldPos;
        SetDefencePosition(&v);
    }
}

// ---- Starting an attack ------------------------------------------------------------------

void CArmed::AttackObject(uint16_t oi, int nWhy)
{
    if (oi == m_oi) return;
    // A unit on an ammunition trip turns down targets. The exception is an ordered attack while it
    // is still on its way and has ammunition left; it then leaves the queue first, while foc still
    // names the yard.
    if (m_nAttackState == ATTACK_TO_STOCK_YARD || m_nAttackState == ATTACK_IN_STOCK_YARD ||
        m_nAttackState == ATTACK_REARMED) {
        if (m_nAttackState == ATTACK_TO_STOCK_YARD && nWhy == WHY_ORDERED && !IsOutOfAmmo()) {
            LeaveStockYardQueue(this);
            SetAttackState(ATTACK_IDLE);
        } else {
            return;
        }
    }

    CurrEnemy = FindEnemy(oi);
    // An enemy not yet listed is added and looked up again, because adding can fail; the index
    // then goes back to 0. A new entry that lands behind slot 0 stays listed without starting an
    // attack, while an enemy already known goes on from here whatever its index.
    if (CurrEnemy < 0) {
        AddEnemy(oi, nWhy, nullptr);
        CurrEnemy = FindEnemy(oi);
        if (CurrEnemy < 0) {
            CurrEnemy = 0;
            return;
        }
        if (CurrEnemy > 0) return;
    }

    if (nWhy == WHY_ORDERED || m_nStance == STANCE_FOLLOW || AM == ATTACK_MODE_EVADE || m_Navigator.m_mt != 0) {
        CGameObject* pTarget = GetGameObject(oi);
        if (!pTarget) return;
        const EnemyInfo& e = m_aEnemies[CurrEnemy];
        const Vec3 vOwn = vWorldPos;
        // Beyond maximum range the defence position becomes the spot from which the target is just
        // in range. With the unit at x = 0, the target at x = 400 and a range of 100, s is 0.25
        // and the spot is x = 300. Within range the unit defends where it stands.
        if (e.ti.XZ > float(m_usMaxRange)) {
            const float s = float(m_usMaxRange) / e.ti.XZ;
            const Vec3 p(pTarget->vWorldPos.x - (e.ti.vAim.x - vOwn.x) * s,
                         pTarget->vWorldPos.y - (e.ti.vAim.y - vOwn.y) * s,
                         pTarget->vWorldPos.z - (e.ti.vAim.z - vOwn.z) * s);
            SetDefencePosition(&p);
        } else {
            SetDefencePosition(&vOwn);
        }
        // EngageStep calls this method again while it approaches, so a repeated attack on the
        // current focus must not wipe the path being driven. A player's move also survives unless
        // the attack itself was ordered.
        const bool bKeep = (nWhy != WHY_ORDERED && m_Navigator.m_whyMoving == WHY_MOVE_PLAYER) || oi == foc;
        if (!bKeep) {
            // An aircraft is not put into the stopped state or robbed of its speed; its move is
            // just marked as its own.
            if (IsAircraft(this)) {
                m_Navigator.m_whyMoving = WHY_MOVE_SELF;
            } else {
                m_Navigator.m_whyMoving = 0;
                SetState(STATE_STOPPED);
                m_Navigator.m_fCurrentSpeed = 0.0f;
            }
            m_Navigator.ClearPath();
        }
    }

    // The state goes first because it clears foc here and in the children. It also takes the
    // children out of any ammunition state, in which they would refuse the target passed to them
    // below.
    SetAttackState(ATTACK_ENGAGING);
    why = nWhy;
    foc = oi;
    // Children that can move by themselves receive the new state but not the target.
    for (CArmed* c = GetFirstArmedChild(); c; c = GetNextArmedSibling(c))
        if (!(c->Type & TYPE_MOVING)) c->AttackObject(oi, nWhy);
}

// ---- The slice -------------------------------------------------------------------------

int CArmed::UpdateSlice(int bStep)
{
    if (!CMoveable::UpdateSlice(bStep)) return 0;
    // Without a step the base class update is all that runs; the attack logic below is skipped.
    if (!bStep) return 1;

    // The merit is kept for at least 2000 units of game time before it is computed again.
    if (g_dwGameTime > m_dwLastTimeCalculatedMerit + 2000) {
        merit = ComputeMerit(this);
        m_dwLastTimeCalculatedMerit = g_dwGameTime;
    }

    int bOut = 0;
    if (m_oi != kNoObject) {
        // In a skirmish bOut stays 0, so no ammunition search starts here and the attack steps
        // below are not held back by empty weapons.
        bOut = g_GameRules.IsSkirmish() ? 0 : IsOutOfAmmo();
        if (bOut && m_nAttackState != ATTACK_TO_STOCK_YARD && m_nAttackState != ATTACK_IN_STOCK_YARD &&
            (Type & TYPE_MOVING) && !IsAircraft(this))
            SeekAmmunition();
    }

    // A unit held inside another object neither looks for enemies when idle nor engages, and a
    // rearmed one waits in its state until it is out.
    const bool bOutside = m_oiContainedBy == kNoObject;
    switch (m_nAttackState) {
    case ATTACK_IDLE:
        if (bOutside) RefreshEnemies();
        break;
    case ATTACK_TO_STOCK_YARD:
        GoForAmmoStep();
        ScanAround(m_wSquare);
        break;
    case ATTACK_IN_STOCK_YARD:
        RearmStep();
        break;
    case ATTACK_REARMED:
        if (m_oi != kNoObject && bOutside) {
            // The unit goes back to its defence position if it did get ammunition; otherwise it
            // becomes idle where it is, and the check above can start another search.
            if (!IsOutOfAmmo()) {
                const Vec3 v = Defence;
                NavMoveTo(&v, 0.0f, 10.0f, WHY_MOVE_SELF);
            }
            SetAttackState(ATTACK_IDLE);
        }
        break;
    case ATTACK_ENGAGING:
        if (bOutside) {
            // Without ammunition the unit keeps its target and goes on looking around, but does
            // not approach or fire.
            if (!bOut) EngageStep();
            else ScanAround(m_wSquare);
        }
        break;
    case ATTACK_GROUND:
        if (!bOut) GroundAttackStep();
        break;
    case ATTACK_EVADING:
        EvadeStep();
        break;
    default:
        break;
    }
    return 1;
}

void CArmed::EngageStep()
{
    RefreshEnemies();
    CGameObject* pTarget = GetGameObject(foc);
    // The focus and index are read after the refresh and checked against NumEnemies, so a list
    // that has become empty ends the step.
    if (!pTarget || CurrEnemy < 0 || CurrEnemy >= NumEnemies) return;

    // A copy, because AttackObject and ForgetEnemy below work on the same list while the step
    // still needs the old values.
    const EnemyInfo e = m_aEnemies[CurrEnemy];
    why = e.why;
    m_TargetInfo = e.ti;

    if (!IsAcceptableEnemy(&e)) {
        ForgetEnemy(foc, 0);
        return;
    }
    const bool bVisible = (e.ti.f & TARGET_VISIBLE) != 0;
    const bool bInRange = (e.ti.f & TARGET_IN_RANGE) != 0;
    // A target that is both visible and in range is shot at without asking whether it is worth
    // following; the pursuit test is for targets that would need a move.
    if (!(bVisible && bInRange) && !ShouldPursueEnemy(&e)) {
        ForgetEnemy(foc, 0);
        return;
    }

    if (AM == ATTACK_MODE_EVADE) {
        if (Type & TYPE_MOVING) {
            // An ordered attack is carried through even under fire. The state is assigned directly
            // because EvadeStep needs the focus that SetAttackState would clear.
            if (why != WHY_ORDERED && FiresBack(pTarget, this)) {
                m_nAttackState = ATTACK_EVADING;
                return;
            }
        } else {
            // A unit that cannot move has no way to evade, so it changes to the ordinary mode for
            // good and fights on.
            AM = ATTACK_MODE_ALL;
        }
    }

    if (bVisible && bInRange) {
        FireStep();
    } else if (bVisible) {
        // Repeating the attack renews the defence position where that applies and passes the
        // target to turrets; the path survives as long as the target is still the focus.
        AttackObject(e.oi, e.why);
        ApproachStep();
    } else {
        AttackObject(e.oi, e.why);
        SearchStep();
    }
}

namespace {

// Turning and firing, shared by the attack on an object and the attack on a ground
// position: e is the entry aimed at; a null target fires at the ground.
void AimAndFire(CArmed& u, const EnemyInfo& e, float fHalf, int bAimed, int bMayTurn, int bTooClose,
                CGameObject* pTarget, TargetInfo* pInfo)
{
    // When every armed child is a rotating turret, the turrets do the aiming and the carrier keeps
    // its heading. A unit without armed children turns itself.
    if (bMayTurn) {
        CArmed* pFirst = u.GetFirstArmedChild();
        bool bAllRotating = pFirst != nullptr;
        for (CArmed* c = pFirst; c; c = CArmed::GetNextArmedSibling(c))
            if (!(c->Type & TYPE_TURRET_ROTATING)) bAllRotating = false;
        if (bAllRotating) bMayTurn = 0;
    }

    const float fAbsA = std::fabs(e.ti.A);
    const float fAbsHalf = std::fabs(fHalf);
    if (bMayTurn) {
        // The window for turning on the spot is twice the target's half angle, but at least five
        // degrees. Rotating turrets turn whatever the angle; other units outside the window steer
        // round by a short drive.
        const float fTolerance = std::max(2.0f * fAbsHalf, kFiveDegrees);
        if ((u.Type & TYPE_TURRET_ROTATING) || fAbsA < fTolerance) {
            u.SetState(STATE_ENGAGE_1);
            // The enemy is in range: a unit on a move of its own stops where it is and turns
            // to aim, rather than drive on between shots (an approach would take it on into
            // the enemy). A unit its player sent somewhere drives on and fires when its way
            // brings the aim in line: the turn to aim replaces its track by a turn on the spot
            // at every shot, and it would crawl to where it was sent; nor does it leave its
            // way for an aiming move of its own.
            if (IsOnOwnMove(u)) u.m_Navigator.CNavigator::Stop();
            if (!IsOnPlayersMove(u)) u.m_Navigator.TurnToFace(&e.ti.vAim);
        } else if ((u.Type & TYPE_MOVING) && !IsAircraft(&u) && fAbsA > 0.5f * fAbsHalf && !IsOnPlayersMove(u)) {
            // The stopping distance is the range less 8, so at 60 units the unit stops 52 short
            // and drives about 8, turning as it goes. At 8 units or nearer there is no room for
            // that, and it fires as if aimed.
            if (e.ti.XZ - 4.0f > 4.0f) u.NavMoveTo(&e.ti.vAim, e.ti.XZ - 8.0f, 10.0f, WHY_MOVE_SELF);
            else bAimed = 1;
            u.SetState(STATE_ENGAGE_1);
        }
    }

    // A target inside the minimum range still gets the turning above, but no shot.
    if (!bAimed || bTooClose) return;
    if (!(u.State & STATE_DESTROYED)) u.SetState(STATE_ENGAGE_1);
    if (!(u.State & STATE_DESTROYED)) u.SetState(STATE_ENGAGE_3);
    // The weapon count is capped at the array size, and empty slots are passed over.
    const int nWeapons = std::min<int>(u.m_nWeapons, kMaxArmedWeapons);
    for (int i = 0; i < nWeapons; ++i)
        if (u.m_apWeapons[i]) u.m_apWeapons[i]->Fire(0, pTarget, pInfo);

    // A unit whose last weapon is a missile launcher stops and renews its attack after a
    // volley (not at the ground: there is no object to renew it on).
    if (!pTarget || nWeapons == 0) return;
    const CWeapon* pLast = u.m_apWeapons[nWeapons - 1];
    const int32_t nKind = pLast && pLast->m_pShellSpec ? pLast->m_pShellSpec->nTypeCode : 0;
    if (nKind >= 0x604 && nKind <= 0x606) {
        // NavStop gives up the current focus, so the target and its reason are saved first and
        // used to start the attack again.
        const uint16_t oiKept = u.foc;
        const int32_t nWhyKept = u.why;
        u.NavStop();
        u.AttackObject(oiKept, nWhyKept);
    }
}

// Whether a unit may start an approach move now (the stance aside).
bool MayStartMove(const CArmed& u)
{
    // An aircraft may start a move in just two flight states. Other units must not be moving
    // already, so an approach is not restarted in every slice; the two self-flying types are
    // exempt from that second test.
    bool bAllowed = true;
    if (IsAircraft(&u)) {
        const uint32_t fs = u.GetFlightState();
        bAllowed = fs == 0x10001 || fs == 0x20004;
    }
    if (!IsSelfFlying(&u) && IsMoving(&u)) bAllowed = false;
    return bAllowed;
}

// A moving unit drives towards the aim; a turret may move its carrier (on an approach)
// and turns towards the aim when its carrier lets it.
void MoveOrTurnTowards(CArmed& u, const EnemyInfo& e, const Vec3& vAim, float fShort, bool bCarrierMayMove)
{
    if (u.Type & TYPE_MOVING) {
        u.NavMoveTo(&vAim, fShort, 10.0f, WHY_MOVE_SELF);
        return;
    }
    if (bCarrierMayMove) {
        if (u.ShouldCarrierMove(&e)) {
            CGameObject* pCarrier = AsGameObject(u.pParent);
            // An armed carrier moves through its own NavMoveTo, which saves an interrupted path of
            // type 1 or 2; an unarmed one has its navigator called directly.
            if (CArmed* pArmedCarrier = AsArmed(pCarrier))
                pArmedCarrier->NavMoveTo(&vAim, fShort, 10.0f, WHY_MOVE_SELF);
            else if (CMoveable* pMoving = AsMoveable(pCarrier))
                pMoving->m_Navigator.MoveTo(&vAim, fShort, 10.0f, WHY_MOVE_SELF);
        } else {
            // When the carrier will not move for it, the turret gives the enemy up, unless the
            // carrier is after the same enemy and may bring it into range anyway.
            CArmed* pArmedParent = u.GetArmedParent();
            if (!pArmedParent || pArmedParent->foc != e.oi) u.ForgetEnemy(e.oi, 0);
        }
        if (u.m_nAttackState != ATTACK_ENGAGING) return;
    }
    CArmed* pArmedParent = u.GetArmedParent();
    if ((u.Type & TYPE_TURRET_ROTATING) && pArmedParent && pArmedParent->CanAimAt(&u, &e) == 1)
        u.m_Navigator.TurnToFace(&vAim);
}

} // namespace

void CArmed::FireStep()
{
    if (CurrEnemy < 0 || CurrEnemy >= kMaxEnemySlots) return;
    CGameObject* pTarget = GetGameObject(m_aEnemies[CurrEnemy].oi);
    // An aircraft in the air is measured again for the shot: the list's record is taken once
    // every look around (up to 2.5 s), in which an aircraft flies well beyond what a shot at
    // that aim point could hit.
    if (pTarget && IsAirborneAircraft(pTarget->m_oi)) {
        // A reference, so the new measurement lands in the list before the copy below is taken;
        // aiming and range checks then use the fresh values.
        TargetInfo& ti = m_aEnemies[CurrEnemy].ti;
        TargetInfo::Compute(&ti, this, pTarget);
        m_TargetInfo = ti;
    }
    const EnemyInfo e = m_aEnemies[CurrEnemy];
    CArmed* pParent = GetArmedParent();
    if (Type == TYPE_FLYING_B && (GetFlightState() & 0x10000)) SetFlightState(this, 0x20001);

    // Ordinary aircraft are not turned from here. A child must be a rotating turret, and its
    // parent must accept the enemy too.
    int bMayTurn = !IsAircraft(this) || IsSelfFlying(this);
    if (pParent) bMayTurn = bMayTurn && (Type & TYPE_TURRET_ROTATING) && pParent->IsAcceptableEnemy(&e);

    const float fRadius = pTarget ? pTarget->fRadiusXZ : 0.0f;
    // Half the angle the target fills, widened by a quarter of the spread. Radius 5 and spread 20
    // at distance 100 give atan(10 / 100), about 0.100 rad; with the two degrees added, the unit
    // counts as aimed within about 0.135 rad.
    const float fHalf = SimAtan2(fRadius + 0.25f * m_fAimSpread, e.ti.XZ);
    const int bAimed = std::fabs(e.ti.A) < std::fabs(fHalf) + kTwoDegrees;

    int bTooClose = 0;
    // At distance 12 with a minimum range of 30, a moving unit is told to back off by 18 + 5 = 23.
    // Turning is then switched off, since a turn on the spot would replace the retreat. Aircraft
    // have no such limit.
    if (float(m_usMinRange) > e.ti.XZ && !IsAircraft(this)) {
        bTooClose = 1;
        if (bMayTurn && (Type & TYPE_MOVING)) {
            m_Navigator.MoveAwayFrom(&e.ti.vAim, (float(m_usMinRange) - e.ti.XZ) + 5.0f, 1);
            bMayTurn = 0;
        }
    }
    AimAndFire(*this, e, fHalf, bAimed, bMayTurn, bTooClose, pTarget, &m_TargetInfo);
}

void CArmed::ApproachStep()
{
    if (CurrEnemy < 0 || CurrEnemy >= kMaxEnemySlots) return;
    const EnemyInfo e = m_aEnemies[CurrEnemy];
    if (!ShouldPursueEnemy(&e)) {
        ForgetEnemy(e.oi, 0);
        return;
    }
    // Clamped to at least 1, so the division below cannot blow up on a zero setting.
    const float fSpeedSetting = std::max(1.0f, g_GameRules.GetSettings().m_fSpeed);
    // The lead lets a moving unit plan its stop deeper inside the range: speed 30 at setting 1.5
    // gives 40, and 100 is the limit.
    const float fLead = std::min(m_Navigator.GetSpeed() / fSpeedSetting * 2.0f, 100.0f);
    CGameObject* pFocus = GetGameObject(foc);
    const float fRadius = pFocus ? pFocus->fRadiusXZ : 0.0f;
    // With range 200, target radius 10, distance 300 and lead 40, the unit stops 150 short of the
    // aim. At distance 20 the result is -20, which PlaceApproach turns into an aim beyond the
    // target.
    float fShort = std::min(float(m_usMaxRange) - fRadius, e.ti.XZ) - fLead;
    Vec3 vAim;
    PlaceApproach(vWorldPos, e.ti.vAim, &fShort, &vAim);

    bool bAllowed = MayStartMove(*this);
    // A holding unit leaves its place for an ordered target, not for one it chose itself.
    if (m_nStance == STANCE_HOLD && e.why != WHY_ORDERED) bAllowed = false;
    if (bAllowed) MoveOrTurnTowards(*this, e, vAim, fShort, true);
}

void CArmed::SearchStep()
{
    if (CurrEnemy < 0 || CurrEnemy >= kMaxEnemySlots) return;
    const EnemyInfo e = m_aEnemies[CurrEnemy];
    // A hidden target within range is kept without the pursuit test; one out of range must be
    // worth following.
    if (!(e.ti.f & TARGET_IN_RANGE) && !ShouldPursueEnemy(&e)) {
        ForgetEnemy(foc, 0);
        return;
    }
    // The unit closes in to its minimum range or 50, whichever is larger, but stays at least 10
    // inside its maximum range. With a minimum of 0 and a maximum of 55, 50 is not below 45, so 45
    // is used.
    float fShort = std::max(float(m_usMinRange), 50.0f);
    if (!(fShort < float(m_usMaxRange) - 10.0f)) fShort = float(m_usMaxRange) - 10.0f;
    Vec3 vAim;
    PlaceApproach(vWorldPos, e.ti.vAim, &fShort, &vAim);

    bool bAllowed = MayStartMove(*this);
    if (m_nStance == STANCE_HOLD && e.why != WHY_ORDERED) bAllowed = false;
    // Unlike an approach, the search for a hidden target does not let a turret move its carrier;
    // the turret can merely turn.
    if (bAllowed) MoveOrTurnTowards(*this, e, vAim, fShort, false);
}

void CArmed::EvadeStep()
{
    RefreshEnemies();
    // Set again after the refresh, so evasion continues whatever state the refresh left behind.
    m_nAttackState = ATTACK_EVADING;
    CGameObject* pTarget = GetGameObject(foc);
    if (pTarget && FiresBack(pTarget, this)) {
        const Vec3 vOwn = vWorldPos;
        // A new leg away from the target starts when the unit stands or is within 10 units of its
        // current destination; the 100 is a squared distance. Otherwise the running leg is left to
        // finish.
        if (!IsMoving(this) || IsWithinDistanceXZ(*m_Navigator.GetCurrentTarget(), vOwn, 100.0f)) {
            const Vec3 vFrom = pTarget->vWorldPos;
            m_Navigator.MoveAwayFrom(&vFrom, 50.0f, 0);
        }
        return;
    }
    // Once the target is gone or no longer fires back, the unit returns to the attack with its
    // focus intact, and EngageStep decides in the next slice.
    m_nAttackState = ATTACK_ENGAGING;
}

// ---- Ground attacks --------------------------------------------------------------------

void CArmed::StartGroundAttack(float x, float y, float z)
{
    NavStop();
    SetAttackState(ATTACK_GROUND);
    // Slot 0 carries the aim point without an object id, and the list counts as empty.
    // GroundAttackStep and the children, which fill their own lists, rely on that slot.
    CurrEnemy = 0;
    NumEnemies = 0;
    for (EnemyInfo& e : m_aEnemies) {
        e.oi = kNoObject;
        e.ti.f = 0;
    }
    m_aEnemies[0].ti.vAim = Vec3(x, y, z);
    for (CArmed* c = GetFirstArmedChild(); c; c = GetNextArmedSibling(c))
        c->StartGroundAttack(x, y, z);
}

void CArmed::GroundAttackStep()
{
    // No branch of this step ends the attack, so the unit keeps firing at the point until
    // something else changes its state.
    ScanAround(m_wSquare);
    EnemyInfo& e = m_aEnemies[0];
    const Vec3 p = e.ti.vAim;
    const Vec3 vOwn = vWorldPos;
    e.ti.XZ = OctagonalLength(p.x - vOwn.x, p.z - vOwn.z);
    e.ti.Y = p.y - vOwn.y;
    e.ti.Rad = 50.0f;
    m_Navigator.GetTurnAngleTo(&p, &e.ti.A);
    m_TargetInfo = e.ti;

    // The line of sight is tested just within range, from half the unit's height to 2 above the
    // point. Without an object grid it counts as clear.
    bool bClear = true;
    if (e.ti.XZ < float(m_usMaxRange) && g_pObjectGrid)
        bClear = g_pObjectGrid->HasLineOfSight(vOwn.x, vOwn.z, vOwn.y + 0.5f * vExtent.y, p.x, p.z, p.y + 2.0f);
    if (e.ti.XZ < float(m_usMaxRange) && bClear) {
        CArmed* pParent = GetArmedParent();
        int bMayTurn = !IsAircraft(this) || IsSelfFlying(this);
        if (pParent) bMayTurn = bMayTurn && (Type & TYPE_TURRET_ROTATING) && pParent->IsAcceptableEnemy(&e);
        // The ground has no radius, so the full spread sets the angle here, where an attack on an
        // object uses a quarter of it plus the target's radius.
        const float fHalf = SimAtan2(m_fAimSpread, e.ti.XZ);
        const int bAimed = std::fabs(e.ti.A) < std::fabs(fHalf) + kTwoDegrees;
        const EnemyInfo eCopy = e;
        AimAndFire(*this, eCopy, fHalf, bAimed, bMayTurn, 0, nullptr, &m_aEnemies[0].ti);
        return;
    }

    // Stops 10 inside the maximum range. When the point is in range but hidden, at distance 80 for
    // instance, the result is 70, so the unit edges forward about 10 and tests the view again once
    // it stands.
    float fShort = std::min(float(m_usMaxRange), e.ti.XZ) - 10.0f;
    Vec3 vAim;
    PlaceApproach(vOwn, p, &fShort, &vAim);
    const bool bAllowed = (!IsAircraft(this) && !IsMoving(this)) || IsSelfFlying(this);
    if (!bAllowed) return;
    if (Type & TYPE_MOVING) {
        if (IsSelfFlying(this)) SetFlightState(this, 0x20003);
        NavMoveTo(&vAim, fShort, 10.0f, WHY_MOVE_SELF);
    } else {
        CArmed* pArmedParent = GetArmedParent();
        const EnemyInfo eCopy = e;
        if ((Type & TYPE_TURRET_ROTATING) && pArmedParent && pArmedParent->CanAimAt(this, &eCopy) == 1)
            m_Navigator.TurnToFace(&vAim);
    }
}

// ---- Carriers and turrets ----------------------------------------------------------------

int CArmed::CanEngageEnemy(uint16_t oi, CArmed* pTurret, const EnemyInfo* pEntry)
{
    if (!pTurret || !pEntry) return 0;
    // A carrier busy with its own attack does not move for a turret; the id passed in is that of
    // the object asking.
    if (oi != m_oi && m_nAttackState == ATTACK_ENGAGING) return 0;
    EnemyInfo copy = *pEntry;
    // The enemy's angle is relative to the turret, so it is first turned into a world heading and
    // then measured from the carrier. Turret heading 0.5, angle 0.2 and carrier heading 0.1 give
    // 0.7, then -0.6. The other figures of the entry stay as the turret measured them.
    const float a = WrapAnglePi(pTurret->eWorldRot.y + pEntry->ti.A);
    copy.ti.A = WrapAnglePi(eWorldRot.y - a);
    return !IsEnemyUnreachable(&copy);
}

int CArmed::ShouldCarrierMove(const EnemyInfo* pEntry)
{
    CGameObject* pCarrier = AsGameObject(pParent);
    if (!pCarrier || !(pCarrier->Type & TYPE_MOVING)) return 0;
    // A carrier already on the move is not redirected. An unarmed one that stands agrees at once,
    // while an armed one is asked through CanEngageEnemy.
    if (IsMoving(pCarrier)) return 0;
    CArmed* pArmed = (pCarrier->Type & TYPE_ARMED) ? AsArmed(pCarrier) : nullptr;
    if (!pArmed) return 1;
    return pArmed->CanEngageEnemy(m_oi, this, pEntry);
}

void CArmed::OnNoEnemies()
{
    // A path of type 1 or 2 that an attack interrupted is resumed with its move type, ahead of any
    // return to the defence position.
    if (m_SavedPath.nSteps > 0) {
        m_Navigator.m_path.CopyFrom(m_SavedPath);
        m_Navigator.UpdateMovement();
        m_Navigator.m_mt = m_nSavedMoveType;
    } else if ((Type & TYPE_MOVING) && m_Navigator.m_whyMoving != WHY_MOVE_PLAYER && m_nStance != STANCE_FOLLOW) {
        // The unit returns when it is at least half its maximum range from the defence position,
        // 100 units for a range of 200. Smaller distances are ignored so that it does not shuttle
        // after every fight.
        const float r = 0.5f * float(m_usMaxRange);
        if (!IsWithinDistanceXZ(Defence, vWorldPos, r * r)) {
            const Vec3 v = Defence;
            NavMoveTo(&v, 0.0f, 10.0f, WHY_MOVE_SELF);
        }
    }
    if (!(Type & TYPE_MOVING) && (Type & TYPE_TURRET_ROTATING)) {
        // The turret faces a point 100 units along the third axis of its world matrix.
        const Vec3 vAhead(vWorldPos.x + mWorld._31 * 100.0f, vWorldPos.y + mWorld._32 * 100.0f,
                          vWorldPos.z + mWorld._33 * 100.0f);
        m_Navigator.TurnToFace(&vAhead);
    }
    ClearEnemies();
}

// ---- The navigator's moves -----------------------------------------------------------------

int CArmed::NavMoveTo(const Vec3* pPos, float fLessAmountToMove, float fCloseEnoughRadius, int nWhy)
{
    // The path is copied before it is cleared, so OnNoEnemies can take it up again after this
    // move.
    if (m_Navigator.m_mt == 1 || m_Navigator.m_mt == 2) {
        m_SavedPath.CopyFrom(m_Navigator.m_path);
        m_Navigator.ClearPath();
        m_nSavedMoveType = m_Navigator.m_mt;
    }
    if (nWhy == WHY_MOVE_PLAYER) {
        // A player's move ends the trip to the yard if ammunition is left; a unit with none keeps
        // its trip state. The queue is left before the focus is cleared.
        if (m_nAttackState == ATTACK_TO_STOCK_YARD && !IsOutOfAmmo()) {
            LeaveStockYardQueue(this);
            SetAttackState(ATTACK_IDLE);
        }
        m_Navigator.m_whyMoving = WHY_MOVE_PLAYER;
        ForgetEnemy(foc, 1);
    }
    // The navigator's own move: a unit class that hooks the navigator's MoveTo ends its hook here.
    return m_Navigator.MoveToPoint(pPos, fLessAmountToMove, fCloseEnoughRadius, nWhy);
}

int CArmed::NavMoveDirect(const Vec3* pPos)
{
    // Marked as a player's move whoever calls it, so the unit will not leave it for aiming moves.
    // The qualified call below goes straight to the base navigator's version.
    m_Navigator.m_whyMoving = WHY_MOVE_PLAYER;
    ForgetEnemy(foc, 1);
    return m_Navigator.CNavigator::MoveDirect(pPos);
}

int CArmed::NavMoveDirect2(const Vec3* pPos)
{
    m_Navigator.m_whyMoving = WHY_MOVE_PLAYER;
    ForgetEnemy(foc, 1);
    return m_Navigator.CNavigator::MoveDirect2(pPos);
}

void CArmed::NavStop()
{
    // The base navigator's Stop is named explicitly. With the saved path cleared below,
    // OnNoEnemies has nothing to resume after a stop.
    m_Navigator.CNavigator::Stop();
    const Vec3 v = vWorldPos;
    SetDefencePosition(&v);
    ForgetEnemy(foc, 1);
    m_SavedPath.Clear();
    for (CArmed* c = GetFirstArmedChild(); c; c = GetNextArmedSibling(c)) {
        c->ForgetEnemy(c->foc, 1);
        // Children get the unit's position as their defence position, not their own.
        c->SetDefencePosition(&v);
    }
}

// ---- Ammunition trips ----------------------------------------------------------------------

void CArmed::SeekAmmunition()
{
    if (!(State & STATE_STOPPED)) return;
    // The slice is noted before the search, so a fruitless search also waits 20 AI slices before
    // the next.
    if (g_nAISlice < m_nAIOfLastGoForAmmoSearch + 20) return;
    m_nAIOfLastGoForAmmoSearch = g_nAISlice;
    const int nPlayer = GetSearchingPlayer(m_wPlayer);
    // With the move type reset, NavMoveTo does not save the old path for later.
    m_Navigator.m_mt = 0;
    const Vec3 vOwn = vWorldPos;

    if (HasType(Type, TYPE_SHIP)) {
        const uint16_t oiShip = nPlayer >= 0 && nPlayer < kPlayerCount ? g_aPlayers[nPlayer].FindNearestSupplyShip(&vOwn)
                                                                       : kNoObject;
        CGameObject* pTarget = GetGameObject(oiShip);
        // The first ship yard is the fallback when no supply ship is found. Ships join no queue
        // and keep their attack state; within 150 units they stay where they are.
        if (!pTarget) pTarget = GetGameObject(FindFirstShipYard(nPlayer));
        if (pTarget) {
            const Vec3 v = oiShip != kNoObject ? ServicePosition(pTarget) : pTarget->vWorldPos;
            if (OctagonalLength(pTarget->vWorldPos.x - vOwn.x, pTarget->vWorldPos.z - vOwn.z) > 150.0f)
                NavMoveTo(&v, 0.0f, 10.0f, WHY_MOVE_SELF);
        }
        return;
    }

    uint16_t oiRepair = kNoObject, oiYard = kNoObject;
    float fRepairCost = 0.0f, fYardCost = 0.0f;
    FindNearestRepairVehicle(this, nPlayer, &vOwn, &oiRepair, &fRepairCost, 1);
    FindNearestServiceYard(this, nPlayer, &vOwn, &oiYard, &fYardCost, 0);
    CGameObject* pRepair = GetGameObject(oiRepair);
    // A yard wins at equal cost, so costs of 300 each send the unit to the yard. If neither is
    // found, the unit still enters the trip state without a focus, and GoForAmmoStep keeps looking
    // for a yard.
    if (fYardCost <= fRepairCost || !pRepair) {
        SetAttackState(ATTACK_TO_STOCK_YARD);
        if (CGameObject* pYard = GetGameObject(oiYard)) {
            JoinWaitingQueue(pYard, m_oi);
            foc = oiYard;
        }
        return;
    }
    // A trip to a repair vehicle uses no queue and leaves the attack state alone, so the search
    // repeats while the unit stands without ammunition.
    if (OctagonalLength(pRepair->vWorldPos.x - vOwn.x, pRepair->vWorldPos.z - vOwn.z) > 150.0f) {
        const Vec3 v = ServicePosition(pRepair);
        NavMoveTo(&v, 0.0f, 10.0f, WHY_MOVE_SELF);
    }
}

void CArmed::GoForAmmoStep()
{
    // Covers a trip that began without a yard or lost its focus: the search is repeated in each
    // step until one is found.
    if (foc == kNoObject && (Type & TYPE_MOVING)) {
        uint16_t oiYard = kNoObject;
        float fCost = 0.0f;
        const Vec3 vOwn = vWorldPos;
        FindNearestServiceYard(this, GetSearchingPlayer(m_wPlayer), &vOwn, &oiYard, &fCost, 0);
        JoinWaitingQueue(GetGameObject(oiYard), m_oi);
        foc = oiYard;
    }
    // Arrival is recognised by the unit being contained in the very yard it has as focus; no drive
    // is started here.
    if (foc != kNoObject && m_oiContainedBy != kNoObject && m_oiContainedBy == foc) {
        const uint16_t oiYard = m_oiContainedBy;
        SetAttackState(ATTACK_IN_STOCK_YARD);
        // Restores the yard as focus after the state change cleared it, for the unit and its
        // children alike.
        SetFocusAll(this, oiYard);
    }
}

void CArmed::EnterForService(uint16_t oi)
{
    CGameObject* pTarget = GetGameObject(oi);
    if (!pTarget) return;
    // Service is taken up by moving units that lack ammunition or have used fuel; for others the
    // call does nothing.
    if (!(!HasFullAmmo() || m_fFuelGuzzled != 0.0f) || !(Type & TYPE_MOVING)) return;
    CGameObject* pPrevious = GetGameObject(foc);
    // The place in the previous building's queue is given up first, so that the unit does not wait
    // in two queues.
    if (pPrevious && (pPrevious->Type & TYPE_STRUCTURE)) {
        if (CBuilding* pBuilding = AsBuilding(pPrevious)) pBuilding->RemoveWaitingId(m_oi);
        foc = kNoObject;
    }
    if (m_oi == kNoObject) return;
    m_Navigator.m_mt = 0;
    // The state change comes before SetFocusAll, since it would clear the new focus.
    SetAttackState(ATTACK_TO_STOCK_YARD);
    JoinWaitingQueue(pTarget, m_oi);
    SetFocusAll(this, oi);
}
