// The enemy list of armed units: what a unit sees around it, whom it may and wants to
// fight, the ranked list of at most three enemies and the choice of the one it attacks.
// Everything here is simulation: single precision, GameRand only, a stable sort.
#include "interface/InterfaceSeams.h"
#include "objects/EnemyList.h"

#include "ai/CompPlayer.h"
#include "match/GameRand.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "match/Teams.h"
#include "movement/DriveStep.h"
#include "movement/GridCell.h"
#include "movement/ObjectGrid.h"
#include "movement/Octagonal.h"
#include "objects/Armed.h"
#include "objects/Detector.h"
#include "units/Aircraft.h"
#include "units/LandMine.h"

#include <cmath>

// Turns what an armed unit sees into a ranked list of enemies and a current target. Map squares
// around the unit are walked, objects found there are measured into a TargetInfo, and visible ones
// go through AddEnemy, which refuses or ranks them and offers them on to armed children.
// RefreshEnemies then measures the top entries again and lets PickEnemyCandidate hand a better
// target to AttackObject. The list must be sorted before its last entry is dropped, and
// TARGET_LOOKED_AT marks what the current refresh has already measured. ScanSquare reports back to
// ScanAround through the flag below.
bool g_bEnemySighted = false;

void ResetEnemyListGlobals() { g_bEnemySighted = false; }


namespace {

// 30 degrees: the cone ahead of a unit in which the front test applies.
constexpr float kFrontCone = 0.5235988f;

bool IsLandMine(const CGameObject* p) { return HasType(p->Type, TYPE_LANDMINE); }

constexpr uint32_t kArmedDetectorShip = 0x80A02;
constexpr uint32_t kDescendingParachutist = 0x1CA01;

bool LineOfSight(float x1, float z1, float y1, float x2, float z2, float y2)
{
    return GridLineOfSight(x1, z1, y1, x2, z2, y2);
}

// 1..3 seconds: the next look around, 1500, 2000 or 2500 ms from now.
uint32_t NextReactTime()
{
    // GameRand() % 3 gives 0, 1 or 2, so the added term is -500, 0 or 500. The draw comes from the
    // simulation's sequence: one call more or less shifts the numbers that later callers get.
    return g_dwGameTime + uint32_t(2000 + 500 * ((GameRand() % 3) - 1));
}

}  // namespace

// ---- Ranking --------------------------------------------------------------------------------

bool EnemyInfo::Precedes(const EnemyInfo& a, const EnemyInfo& b)
{
    // A higher why wins first, then a lower pref, then the shorter ground distance: why 3 with
    // pref 15 goes before why 1 with pref 0. The unsigned comparison puts a negative pref behind
    // the others. Equal entries answer false both ways, which the stable sort relies on.
    if (a.why != b.why)
        return a.why > b.why;
    if (a.pref != b.pref)
        return uint32_t(a.pref) < uint32_t(b.pref);
    return a.ti.XZ < b.ti.XZ;
}

void CArmed::SortEnemies()
{
    // Insertion sort: entries that tie keep their order on every machine.
    const int n = NumEnemies < 0 ? 0 : NumEnemies > kMaxEnemySlots ? kMaxEnemySlots : NumEnemies;
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && EnemyInfo::Precedes(m_aEnemies[j], m_aEnemies[j - 1]); --j) {
            const EnemyInfo t = m_aEnemies[j];
            m_aEnemies[j] = m_aEnemies[j - 1];
            m_aEnemies[j - 1] = t;
        }
}

// The index holds only until the next SortEnemies, which may move the entry to another slot.
int CArmed::FindEnemy(uint16_t oi) const
{
    const int n = NumEnemies < 0 ? 0 : NumEnemies > kMaxEnemySlots ? kMaxEnemySlots : NumEnemies;
    for (int i = 0; i < n; ++i)
        if (m_aEnemies[i].oi == oi)
            return i;
    return -1;
}

void CArmed::ClearEnemies()
{
    CurrEnemy = 0;
    NumEnemies = 0;
    // The whole array is blanked, beyond the old count too, so no stale id or measured flag
    // remains. The focus foc is left as it is.
    for (EnemyInfo& e : m_aEnemies) {
        e.oi = kNoObject;
        e.ti.f = 0;
    }
}

// ---- Geometry and visibility ----------------------------------------------------------------

namespace {

// A vertical-take-off kind is aimed at where it is: it hovers, climbs and sets down with its
// heading anywhere. In forward flight it goes where it heads like every aircraft, and a shot at
// where it was arrives well behind it (a helicopter circling a base was never hit).
bool KeepsItsPosition(CGameObject* pTarget)
{
    if (pTarget->Type != 0x18A05 && pTarget->Type != 0x19A01)
        return false;
    const CMoveable* pMover = AsMoveable(pTarget);
    // A vertical-take-off object that is no CMoveable counts as keeping its position; other kinds
    // were turned away above and may be led.
    return !pMover || pMover->GetFlightState() != PLANE_FLYING;
}

// The record of TargetInfo::Compute; without the turning angle A (left at 0) for a look that
// keeps only the flags: the angle is an arc tangent, the dearest part of the record.
void ComputeTarget(TargetInfo* pInfo, CGameObject* pSelf, CGameObject* pTarget, bool bTurnAngle)
{
    if (!pTarget) {
        pInfo->Clear();
        return;
    }
    const Vec3 vSelf = pSelf->vWorldPos;
    Vec3 vAimAt = pTarget->vWorldPos;
    if (!KeepsItsPosition(pTarget) && (pTarget->Type & TYPE_MOVING) && (pTarget->State & STATE_MOVING_KEPT)) {
        const CArmed* pArmedSelf = (pSelf->Type & TYPE_ARMED) ? AsArmed(pSelf) : nullptr;
        const float s = pArmedSelf ? pArmedSelf->m_fShotSpeed : 10.0f;
        const float D = OctagonalLength3D(vAimAt.x - vSelf.x, vAimAt.y - vSelf.y, vAimAt.z - vSelf.z);
        float t = D / s;
        // The flight time is distance over shot speed, at least 1: a distance of 300 at speed 10
        // gives 30, a distance of 5 gives 0.5 and is raised to 1. Written as a negated test, it
        // also turns a NaN into 1.
        if (!(t > 1.0f))
            t = 1.0f;
        if (const CNavigator* pNav = GetNavigator(pTarget))
            pNav->PredictPosition(&vAimAt, t);
    }
    // The distances are taken to the predicted aim point, not to where the target stands now, so
    // range tests and ranking both work on the led position.
    pInfo->XZ = OctagonalLength(vAimAt.x - vSelf.x, vAimAt.z - vSelf.z);
    pInfo->Y = vAimAt.y - vSelf.y;
    pInfo->Rad = pTarget->fRadiusXZ;
    // An angle of 0 reads as dead ahead in the tests against kFrontCone. A record made without the
    // angle must therefore not go into the enemy list.
    pInfo->A = 0.0f;
    if (const CNavigator* pNav = bTurnAngle ? GetNavigator(pSelf) : nullptr)
        pNav->GetTurnAngleTo(&vAimAt, &pInfo->A);
    pInfo->vAim = vAimAt;
}

}  // namespace

void TargetInfo::Compute(TargetInfo* pInfo, CGameObject* pSelf, CGameObject* pTarget)
{
    ComputeTarget(pInfo, pSelf, pTarget, true);
}

void CArmed::UpdateVisibility(uint16_t oi, TargetInfo* pInfo)
{
    // The flag is set before the object is looked up, so an entry whose object is gone also counts
    // as measured and is not tried again in this refresh. XZ must already be filled in: the tests
    // below depend on it.
    pInfo->f |= TARGET_LOOKED_AT;
    pInfo->f &= ~(TARGET_VISIBLE | TARGET_IN_RANGE);
    CGameObject* pObject = GetGameObject(oi);
    if (!pObject)
        return;
    const float d = pInfo->XZ;
    const float R = float(m_usMaxRange);
    bool bClear = false;
    // The line of sight is traced only where it can decide: below 100 the target is visible
    // anyway, and from R + 200 on it is not. With a range of 500, a target at 50 needs no trace,
    // one at 650 needs a clear line, and one at 700 stays unseen. Both ends lie half an extent
    // above the positions.
    if (d >= 100.0f && d < R + 200.0f)
        bClear = LineOfSight(vWorldPos.x, vWorldPos.z, vWorldPos.y + vExtent.y * 0.5f, pObject->vWorldPos.x,
                             pObject->vWorldPos.z, pObject->vWorldPos.y + pObject->vExtent.y * 0.5f);
    if (d < 100.0f || bClear) {
        pInfo->f |= TARGET_VISIBLE;
        if (m_oi != kNoObject && m_wPlayer < kPlayerCount && g_aPlayers[m_wPlayer].m_bComputer &&
            g_aPlayers[m_wPlayer].m_pCompPlayer)
            g_aPlayers[m_wPlayer].m_pCompPlayer->OnEnemySpotted(oi, m_nAITask);
    }
    // Range is judged apart from sight: a target at 400 behind a hill, with a range of 500, is in
    // range but not visible.
    if (d < R)
        pInfo->f |= TARGET_IN_RANGE;
}

int CArmed::GetPreference(uint16_t oi) const
{
    const CGameObject* pObject = GetGameObject(oi);
    if (!pObject)
        return 16;
    for (int i = 0; i < kNumTargetPrefs; ++i) {
        const uint32_t m = m_aTargetPrefs[i];
        // The first mask whose bits are all in the type gives its index as the preference, so
        // earlier masks rank higher. A zero mask fits every type and ends the table with 16, which
        // AddEnemy refuses. A table without a zero mask ends in 15, which is still accepted.
        if ((pObject->Type & m) == m)
            return m != 0 ? i : 16;
    }
    return 15;
}

// ---- Acceptance, reachability and pursuit ---------------------------------------------------

int IsBlockedForUnit(CGameObject* pUnit, float x, float z)
{
    // Despite the name, 0 means closed and 1 means open or not decidable: a mover without planner
    // flag 1, or a corner off the grid, gives 1. Callers must compare with 0 to find closed
    // ground.
    const GridMover mover = DescribeMover(pUnit);
    if (!(mover.dwPlannerFlags & 1))
        return 1;
    const float fTwice = 2.0f * pUnit->fRadius;
    // Four corners of a square around the point are tested, at twice the radius but at least 10
    // away: a radius of 4 gives 10, a radius of 8 gives 16.
    const float h = fTwice > 10.0f ? fTwice : 10.0f;
    const float ax[4] = {x - h, x + h, x - h, x + h};
    const float az[4] = {z - h, z - h, z + h, z + h};
    for (int i = 0; i < 4; ++i) {
        const CGridCell* pCell = FindGridCell(ax[i], az[i]);
        if (!pCell)
            return 1;
        if (!(pCell->dwFlags & mover.dwPassMask))
            return 0;
    }
    return 1;
}

namespace {

// The front test: the point one bounding radius straight ahead of the unit is closed to it
// (the grid answers 0).
bool FrontIsClosed(CArmed* pSelf)
{
    const C3DMatrix& m = pSelf->mWorld;
    const float r = pSelf->fRadius;
    const float x = m._31 * r + m._41;
    const float z = m._33 * r + m._43;
    return IsBlockedForUnit(pSelf, x, z) == 0;
}

// While this is 1, the unit does not refresh, pick or pursue enemies by its own choice. AddEnemy
// raises it to 2 when an enemy comes in with why 3. A unit without a navigator gives 0 and is not
// held back.
int32_t WhyMoving(CArmed* pSelf) { return pSelf->HasNavigator() ? pSelf->m_Navigator.m_whyMoving : 0; }

}  // namespace

int CArmed::IsAcceptableEnemy(const EnemyInfo* pEntry)
{
    CGameObject* pObject = GetGameObject(pEntry->oi);
    if (!pObject)
        return 0;
    if (IsLandMine(pObject) && !IsMineVisibleTo(pObject, m_wPlayer))
        return 0;
    if (pObject->Type == kArmedDetectorShip && !IsPingedBy(pObject, m_wPlayer))
        return 0;
    if (!g_GameRules.CanAttack(m_wPlayer))
        return 0;
    // The mask list ends at its first zero. The low byte of the object's type is dropped before
    // comparing, and only an entry equal to TYPE_AIRCRAFT can reject, when the flight state has
    // bit 0x20000 set.
    for (int i = 0; i < kNumAirTargets && m_aAirTargets[i] != 0; ++i) {
        const uint32_t m = m_aAirTargets[i];
        if (((pObject->Type & ~0xFFu) & m) == m && m == TYPE_AIRCRAFT) {
            const CMoveable* pMover = AsMoveable(pObject);
            if (pMover && (pMover->GetFlightState() & 0x20000))
                return 0;
        }
    }
    // AM sets how strong the reason must be. A plain sighting enters with why 1, so it passes
    // under 0 and 3 but fails under 1, which asks for more than 1, and under 2, which asks for
    // exactly 3.
    switch (AM) {
    case 0:
    case 3:
        return 1;
    case 1:
        return pEntry->why > 1 ? 1 : 0;
    case 2:
        return pEntry->why == 3 ? 1 : 0;
    default:
        return 0;
    }
}

int CArmed::IsEnemyUnreachable(const EnemyInfo* pEntry)
{
    // This test stands before the why 3 exemption, so even such an enemy is refused when it is out
    // of range, within the front cone, and the ground ahead is closed.
    if ((Type & TYPE_MOVING) && pEntry->ti.XZ > float(m_usMaxRange) && std::fabs(pEntry->ti.A) < kFrontCone &&
        FrontIsClosed(this))
        return 1;
    // From here on why 3 overrides the rest: the movement reason, the land mine and detection
    // tests, AM and the stance.
    if (pEntry->why == 3)
        return 0;
    if (WhyMoving(this) == 1)
        return 1;
    CGameObject* pObject = GetGameObject(pEntry->oi);
    if (!pObject || IsLandMine(pObject))
        return 1;
    if (pObject->Type == kArmedDetectorShip && !IsPingedBy(pObject, m_wPlayer))
        return 1;
    return (IsAcceptableEnemy(pEntry) && ShouldPursueEnemy(pEntry)) ? 0 : 1;
}

int CArmed::ShouldPursueEnemy(const EnemyInfo* pEntry)
{
    if (WhyMoving(this) == 1)
        return 0;
    const CGameObject* pObject = GetGameObject(pEntry->oi);
    if (!pObject)
        return 0;
    if ((Type & TYPE_MOVING) && std::fabs(pEntry->ti.A) < kFrontCone && FrontIsClosed(this)) {
        // Asking has a side effect: the unit is halted in front of closed ground.
        // IsEnemyUnreachable calls this method, so adding or picking an enemy can stop the unit as
        // well.
        if (HasNavigator())
            m_Navigator.Stop();
        return 0;
    }
    // Pursuit is measured from the Defence point, not from the unit, which keeps the unit from
    // being drawn ever further away.
    const float dEnemy = OctagonalLength(pObject->vWorldPos.x - Defence.x, pObject->vWorldPos.z - Defence.z);
    const float fRange = float(m_usMaxRange);
    switch (m_nStance) {
    case 0:
    case 1: {
        // With a range of 300, an enemy 550 from Defence is pursued, as that is under 600. One at
        // 650 is pursued only if the unit itself is further out than that, say at 700. Stance 2
        // allows less than 300 in both cases.
        const float dSelf = OctagonalLength(vWorldPos.x - Defence.x, vWorldPos.z - Defence.z);
        if (dSelf > dEnemy)
            return 1;
        return dEnemy < 2.0f * fRange ? 1 : 0;
    }
    case 2:
        return dEnemy < fRange ? 1 : 0;
    default:
        return 0;
    }
}

int CArmed::CanAimAt(CArmed* /*pTurret*/, const EnemyInfo* /*pEntry*/) { return 1; }

// ---- The list -------------------------------------------------------------------------------

void CArmed::AddEnemy(uint16_t oi, int nWhy, const TargetInfo* pSrc)
{
    CGameObject* pObject = GetGameObject(oi);
    if (!pObject || (pObject->State & STATE_DESTROYED))
        return;
    // An ally can enter the list only with why 3; sightings, which come with 1, are dropped here.
    if (ArePlayersAllied(m_wPlayer, pObject->m_wPlayer) && nWhy != 3)
        return;
    if (!g_GameRules.CanAttack(m_wPlayer))
        return;
    if (pObject->Type == kDescendingParachutist || Type == kDescendingParachutist)
        return;
    if (HasType(Type, TYPE_AIRCRAFT) && nWhy != 3 && AircraftBusyWord(this) != 0)
        return;
    if (pObject->Time_Last_AI == 0 || !g_GameRules.IsHuntTarget(pObject->m_wPlayer))
        return;

    EnemyInfo e;
    e.oi = oi;
    e.why = nWhy;
    e.pref = GetPreference(oi);
    if (e.pref == 16)
        return;
    if (pSrc)
        e.ti = *pSrc;
    else
        TargetInfo::Compute(&e.ti, this, pObject);

    bool bChanged = false;
    const int nListed = FindEnemy(oi);
    if (nListed >= 0) {
        EnemyInfo& listed = m_aEnemies[nListed];
        // A repeated report can raise why but not lower it: an entry listed with 3 keeps 3 when it
        // is sighted again with 1, and just its measurements are renewed.
        if (nWhy > listed.why) {
            listed = e;
            bChanged = true;
        }
        if (pSrc)
            listed.ti = *pSrc;
    } else {
        if (IsEnemyUnreachable(&e))
            return;
        if (NumEnemies < kMaxEnemies) {
            m_aEnemies[NumEnemies++] = e;
            bChanged = true;
        } else if (!EnemyInfo::Precedes(m_aEnemies[kMaxEnemies - 1], e)) {
            // The list is full and sorted, so its last entry is the weakest. It gives way unless
            // it ranks strictly ahead of the newcomer; on a tie the newcomer takes the slot.
            m_aEnemies[kMaxEnemies - 1] = e;
            bChanged = true;
        }
    }
    // Without this step RefreshEnemies would go on returning early, and the why 3 enemy would wait
    // in the list without being chosen.
    if (HasNavigator() && m_Navigator.m_whyMoving == 1 && nWhy == 3)
        m_Navigator.m_whyMoving = 2;
    if (bChanged)
        SortEnemies();

    for (CArmed* pChild = GetFirstArmedChild(); pChild; pChild = GetNextArmedSibling(pChild)) {
        // Each child gets its own copy with the angle turned from the parent's heading to its own.
        // Distance, aim point and flags stay as given for the parent. Wrapping keeps the angle
        // comparable with kFrontCone. Children are reached only if this unit did not refuse the
        // enemy.
        TargetInfo copy = e.ti;
        const float a = WrapAnglePi(eWorldRot.y + copy.A);
        copy.A = WrapAnglePi(pChild->eWorldRot.y - a);
        pChild->AddEnemy(oi, nWhy, &copy);
    }
}

void CArmed::ForgetEnemy(uint16_t oi, int bAll)
{
    if (oi == foc) {
        if (IsAttacking())
            SetState(STATE_ENGAGE_2);
        // In attack states 1 to 3 the focus and its reason survive, even though the entry leaves
        // the list. RefreshEnemies counts on this when it keeps a live focus that is not listed.
        if (m_nAttackState < 1 || m_nAttackState > 3) {
            SetAttackState(0);
            foc = kNoObject;
            why = 0;
        }
    }
    const int nListed = FindEnemy(oi);
    if (nListed >= 0) {
        if (bAll) {
            ClearEnemies();
        } else {
            // A why of 0 sinks the entry behind those with a higher one, and the smaller count
            // then cuts it off. Reasons 3, 2, 1 with the first forgotten become 0, 2, 1, then 2,
            // 1, 0, then a count of 2. The sort must run before the count drops, since it covers
            // only counted entries.
            m_aEnemies[nListed].why = 0;
            SortEnemies();
            --NumEnemies;
        }
        if (NumEnemies == 0)
            OnNoEnemies();
    } else if (bAll) {
        ClearEnemies();
    }
    for (CArmed* pChild = GetFirstArmedChild(); pChild; pChild = GetNextArmedSibling(pChild))
        pChild->ForgetEnemy(oi, bAll);
}

// ---- Looking around -------------------------------------------------------------------------

namespace {

// Measures and flags an object unless the list already holds it measured in this refresh;
// true with the record filled when it was measured. Visibility needs no turning angle: a
// caller that keeps only the flags goes without it.
bool MeasureObject(CArmed* pSelf, CGameObject* pObject, TargetInfo* pInfo, bool bTurnAngle = true)
{
    // False means already measured, not unseen; callers skip the object then. RefreshEnemies
    // clears the flags of the listed entries when a new look around is due.
    const int nListed = pSelf->FindEnemy(pObject->m_oi);
    if (nListed >= 0 && (pSelf->m_aEnemies[nListed].ti.f & TARGET_LOOKED_AT))
        return false;
    *pInfo = TargetInfo();
    ComputeTarget(pInfo, pSelf, pObject, bTurnAngle);
    pSelf->UpdateVisibility(pObject->m_oi, pInfo);
    return true;
}

bool IsOnDirectMove(const CArmed* pSelf)
{
    return (pSelf->Type & TYPE_MOVING) && pSelf->HasNavigator() &&
           (pSelf->m_Navigator.m_mt == 1 || pSelf->m_Navigator.m_mt == 2);
}

// A direct move becomes a normal move towards the object.
void TurnDirectMoveTowards(CArmed* pSelf, CGameObject* pObject)
{
    pSelf->m_Navigator.m_mt = 0;
    const Vec3 vTo = pObject->vWorldPos;
    pSelf->m_Navigator.MoveTo(&vTo, 0.0f, 10.0f, 2);
}

// The objects of a map square that a unit looks at: neither its own nor its owner's nor
// destroyed ones. Null for a square outside the map.
MapSquare* SquareToLookAt(uint16_t x, uint16_t z)
{
    // The coordinates are unsigned, so a -1 from beyond the edge arrives as 65535 and fails the
    // same test as a square past the far side.
    const int nWidth = g_MapSquares.nSide;
    if (nWidth <= 0 || x >= nWidth || z >= nWidth)
        return nullptr;
    // Squares are stored row by row: with a side of 64, x 3 and z 2 give index 131.
    return GetMapSquare(int(x) + int(z) * nWidth);
}

bool IsForeignLiving(const CArmed* pSelf, const CGameObject* p)
{
    // Objects of allied players pass this test; RevealSquare leaves it to AddEnemy to refuse them.
    return p != pSelf && p->m_wPlayer != pSelf->m_wPlayer && !(p->State & STATE_DESTROYED);
}

}  // namespace

int CArmed::RevealSquare(uint16_t x, uint16_t z)
{
    MapSquare* pSquare = SquareToLookAt(x, z);
    if (!pSquare)
        return 0;
    bool bTurned = false;
    int nSteps = 0;
    // The step limit ends the walk even if the chain of objects loops back on itself.
    for (CGameObject* p = pSquare->pFirstObject; p && nSteps < kLoopSentryLimit; p = p->m_pNextInSquare, ++nSteps) {
        if (!IsForeignLiving(this, p))
            continue;
        TargetInfo rec;
        if (!MeasureObject(this, p, &rec) || !(rec.f & TARGET_VISIBLE))
            continue;
        p->NotifySeenBy(m_wPlayer);
        // A unit with a live focus that stands still takes no new enemies from a look around; one
        // without a focus, or on the move, does.
        if (!GetGameObject(foc) || (State & STATE_MOVING_KEPT))
            AddEnemy(p->m_oi, 1, &rec);
        // Only the first visible object of the square redirects the move, so later ones in the
        // chain do not pull the unit about.
        if (!bTurned && IsOnDirectMove(this)) {
            bTurned = true;
            TurnDirectMoveTowards(this, p);
        }
    }
    return 0;
}

void CArmed::ConsiderSighting(CGameObject* pObject, TargetInfo* pInfo, int bTurnDirectMove)
{
    if (!pObject || !MeasureObject(this, pObject, pInfo) || !(pInfo->f & TARGET_VISIBLE))
        return;
    pObject->NotifySeenBy(m_wPlayer);
    // Unlike RevealSquare, this path goes by whether the unit is attacking, not by its focus or
    // movement.
    if (!IsAttacking())
        AddEnemy(pObject->m_oi, 1, pInfo);
    if (bTurnDirectMove && IsOnDirectMove(this))
        TurnDirectMoveTowards(this, pObject);
}

int CArmed::ScanSquare(uint16_t x, uint16_t z)
{
    MapSquare* pSquare = SquareToLookAt(x, z);
    if (!pSquare)
        return 0;
    int nSteps = 0;
    for (CGameObject* p = pSquare->pFirstObject; p && nSteps < kLoopSentryLimit; p = p->m_pNextInSquare, ++nSteps) {
        if (!IsForeignLiving(this, p))
            continue;
        TargetInfo rec;
        // Nothing is listed here, so the costly turning angle is left out. The sighting travels
        // back through g_bEnemySighted, as the return value is 0 either way.
        if (MeasureObject(this, p, &rec, false) && (rec.f & TARGET_VISIBLE)) {
            p->NotifySeenBy(m_wPlayer);
            g_bEnemySighted = true;
        }
    }
    return 0;
}

void CArmed::ScanAround(uint16_t wSquare)
{
    // The timer reacttime is shared with RefreshEnemies: whichever runs first after it expires
    // puts off the other's look around as well.
    if (wSquare == kNoObject || g_dwGameTime < reacttime)
        return;
    reacttime = NextReactTime();
    g_bEnemySighted = false;
    uint16_t ax[9], az[9];
    if (GetSquaresAround(wSquare, ax, az))
        for (int i = 0; i < 9; ++i)
            ScanSquare(ax[i], az[i]);
    if (HasNavigator() && m_Navigator.m_mt == 2 && (g_bEnemySighted || NumEnemies > 0)) {
        // The target is copied before the move is stopped, so the attack goes to the one held at
        // this point whatever the stop does to foc and why.
        const uint16_t keptFoc = foc;
        const int32_t keptWhy = why;
        NavStop();
        m_Navigator.ClearPath();
        m_Navigator.m_mt = 0;
        AttackObject(keptFoc, keptWhy);
        PostRadioEvent(5, m_oi);
    }
    g_bEnemySighted = false;
}

// ---- The refresh and the choice -------------------------------------------------------------

void CArmed::RefreshEnemies()
{
    if (g_dwGameTime >= reacttime) {
        // Clearing the flags opens the listed entries to a new measurement; otherwise
        // MeasureObject would skip them and they would keep old distances.
        for (int i = 0; i < NumEnemies && i < kMaxEnemySlots; ++i)
            m_aEnemies[i].ti.f = 0;
        uint16_t wSquare = m_wSquare;
        // An armed part that is in no map square itself looks around from the square of the object
        // it is mounted on.
        if (wSquare == kNoObject && IsGameObjectNode(pParent))
            wSquare = static_cast<CGameObject*>(pParent)->m_wSquare;
        if (wSquare != kNoObject)
            RevealAround(wSquare);
        reacttime = NextReactTime();
    }
    if (NumEnemies == 0 || WhyMoving(this) == 1)
        return;

    // The list is sorted, so entry 0 has the highest why, and only entries sharing it are measured
    // again: with reasons 3, 3, 1 the third keeps its old record, as it cannot overtake the
    // others.
    const int32_t nBestWhy = m_aEnemies[0].why;
    bool bMeasured = false;
    for (int i = 0; i < NumEnemies && i < kMaxEnemySlots; ++i) {
        EnemyInfo& e = m_aEnemies[i];
        if (e.why < nBestWhy || (e.ti.f & TARGET_LOOKED_AT))
            continue;
        TargetInfo::Compute(&e.ti, this, GetGameObject(e.oi));
        UpdateVisibility(e.oi, &e.ti);
        bMeasured = true;
    }
    if (bMeasured)
        SortEnemies();

    CurrEnemy = -1;
    if (GetGameObject(foc)) {
        const int nListed = FindEnemy(foc);
        if (nListed >= 0) {
            CurrEnemy = nListed;
        } else {
            CurrEnemy = 0;
            // This drops the focus unless the attack state is 1 to 3. In that case foc stays, and
            // the test below returns without choosing another target.
            ForgetEnemy(foc, 0);
        }
    } else {
        CurrEnemy = 0;
        ForgetEnemy(foc, 0);
    }
    // A live focus at the top of the list needs no new choice. One at index 1 or lower goes on, so
    // that a better entry can replace it.
    if (CurrEnemy == 0 && GetGameObject(foc))
        return;
    uint16_t oi = kNoObject;
    int32_t w = 0;
    PickEnemyCandidate(&oi, &w);
    if (oi != kNoObject && oi != foc)
        AttackObject(oi, w);
}

void CArmed::PickEnemyCandidate(uint16_t* pOi, int32_t* pWhy)
{
    *pOi = kNoObject;
    *pWhy = 0;
    if (WhyMoving(this) == 1)
        return;
    int i = 0;
    // The index stays at 0: an unreachable top entry is dropped and the next one moves up, so the
    // shrinking count ends the loop. Picking thus also cleans the list.
    while (i < NumEnemies && i < kMaxEnemySlots) {
        const EnemyInfo& e = m_aEnemies[i];
        // During an attack only a stronger reason may change the target: attacking with why 1,
        // another entry with 1 is left alone, while one with 3 is examined.
        if (e.why <= why && IsAttacking())
            return;
        if (!IsEnemyUnreachable(&e)) {
            *pOi = e.oi;
            *pWhy = e.why;
            return;
        }
        m_aEnemies[i].why = 0;
        SortEnemies();
        --NumEnemies;
    }
}

void CArmed::OnObjectRemoved(CGameObject* pObject)
{
    CMoveable::OnObjectRemoved(pObject);
    if (!pObject)
        return;
    const uint16_t oi = pObject->m_oi;
    if (m_nAttackState == 2 && oi == m_oiContainedBy) {
        m_oiContainedBy = kNoObject;
        SetAttackState(0);
    } else if (m_nAttackState == 1 && oi == foc) {
        foc = kNoObject;
        SetAttackState(0);
    }
    // Objects of an uncounted type skip ForgetEnemy, so the count and the children's lists stay as
    // they are, and the loop below blanks their entry instead.
    if (!HasType(pObject->Type, TYPE_UNCOUNTED))
        ForgetEnemy(oi, 0);
    // An entry still listed sorts last and is dropped the next time it is examined: no
    // object has id 0.
    bool bCleared = false;
    for (int i = 0; i < NumEnemies && i < kMaxEnemySlots; ++i) {
        EnemyInfo& e = m_aEnemies[i];
        if (e.oi != oi)
            continue;
        e.oi = 0;
        e.why = 0;
        e.pref = 0;
        e.ti.Clear();
        bCleared = true;
    }
    if (bCleared)
        SortEnemies();
}
