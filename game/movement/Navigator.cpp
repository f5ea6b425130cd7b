// The navigator: orders become path steps, and at slice boundaries the steps become a
// key-frame track, simulated on the unit's own transform (kept meanwhile in
// g_NavScratch) and played by the frames. Simulation code: single precision, truncating
// conversions, the game time as the only clock.
#include "movement/Navigator.h"

#include "3derr.h"
#include "RecordBytes.h"
#include "SimMath.h"
#include "landscape/Landscape.h"
#include "match/MatchGlobals.h"
#include "movement/DriveStep.h"
#include "movement/FollowerList.h"
#include "movement/ObjectGrid.h"
#include "movement/Octagonal.h"
#include "movement/PathDisplay.h"
#include "movement/PathPlanner.h"
#include "objects/Moveable.h"
#include "objects/ObjectInfo.h"
#include "objects/ObjectRecord.h"

#include <algorithm>
#include <cmath>

// Keeps a unit's real transform while its track is simulated on the unit itself: UpdateOwn,
// TurnToFace and TiltTowards copy it here first and back at the end. There is just one, so a
// second simulation must not begin before the first has put its unit back.
C3DObject g_NavScratch;

namespace {

// GetCurrentTarget's answer, overwritten by the next call.
Vec3 s_vCurrentTarget;

// The game time at which every moving unit was last put onto its track.
bool s_bSynced = false;
// Counts only while s_bSynced is set, which lets a sync at game time 0 be told from no sync at
// all.
uint32_t s_dwSyncedAt = 0;

bool IsShip(uint32_t dwType) { return HasType(dwType, TYPE_SHIP); }

// A NaN fails every comparison, so it would slip through the distance limits;
// ArrivalRadiusByDistance, for one, would answer 50. Infinite values are not caught here.
bool HasNaN(const Vec3* p) { return std::isnan(p->x) || std::isnan(p->y) || std::isnan(p->z); }

// The unit is the first object of the local player's selection.
bool IsFirstSelected(CMoveable* pUnit)
{
    return FirstOwnSelected() == pUnit;
}

PathStep MakeStep(const Vec3& vPos, float fRadius, int32_t nType, int32_t why)
{
    PathStep step;
    step.vPos = vPos;
    step.fCloseEnoughRadius = fRadius;
    step.Type = nType;
    step.why = why;
    return step;
}

// A turn where the unit stands: its transform kept aside, then quantised as every slice
// leaves it, and the spline begun there.
void StartTurnInPlace(CMoveable* pUnit, CSpline& spline)
{
    // The copy must come before the quantising, so that it holds the exact transform. The caller
    // has to copy it back once its keys are made.
    g_NavScratch.CopyTransform(pUnit);
    pUnit->QuantizeTransform();
    spline.Clear();
    spline.AddKey(0, &pUnit->vPos, &pUnit->eRot, -1);
}

}  // namespace

// Each bound belongs to the next band: 9.9 gives 2.5, 10 gives 10, 30 gives 30 and 100 gives 50.
float ArrivalRadiusByDistance(float d)
{
    if (d < 10.0f)
        return 2.5f;
    if (d < 30.0f)
        return 10.0f;
    if (d < 100.0f)
        return 30.0f;
    return 50.0f;
}

// The pointer leads into the unit itself, so it lives only as long as the unit and is not for
// deleting. Callers have to expect null, for objects that do not move as well as for moveables
// without a navigator.
CNavigator* GetNavigator(CGameObject* pObject)
{
    CMoveable* pUnit = AsMoveable(pObject);
    return pUnit && pUnit->HasNavigator() ? &pUnit->m_Navigator : nullptr;
}

void ResetNavigatorGlobals()
{
    // Without this a new match whose clock happens to show the last synced time would skip its
    // first sync.
    s_bSynced = false;
    s_dwSyncedAt = 0;
    g_NavScratch.SetPosition(0.0f, 0.0f, 0.0f);
    g_NavScratch.SetRotation(0.0f, 0.0f, 0.0f);
    s_vCurrentTarget = Vec3();
}

// ---- Life ---------------------------------------------------------------------------------------

CNavigator::CNavigator() { m_path.Init(); }

CNavigator::~CNavigator()
{
    // A formation does not outlive its leader, nor keeps a node pointing at a gone unit.
    if (m_mt == MOVE_FOLLOW)
        StopFollowing();
    // A formation held outside the follow mode (a restored record can hold one) goes too,
    // its followers let go.
    if (m_pFormation) {
        CFollowerList* pFormation = m_pFormation;
        m_pFormation = nullptr;
        // With the leader set to null, StopAll does not reach back into this half-destroyed
        // navigator to change its move type.
        pFormation->SetLeader(nullptr);
        pFormation->StopAll();
        delete pFormation;
    }
    delete m_pPlanner;
    m_pPlanner = nullptr;
    m_Spline.Clear();
    m_path.Clear();
}

void CNavigator::Init(CMoveable* pUnit)
{
    m_pUnit = pUnit;
    m_Spline.m_dwFlags = SPLINE_POS_ABSOLUTE | SPLINE_ROT_ABSOLUTE;
    // Init may run again on the same navigator; the earlier planner goes first.
    delete m_pPlanner;
    m_pPlanner = new CPathPlanner(pUnit);
}

bool CNavigator::IsPlannerActive() const { return m_pPlanner && (m_pPlanner->m_dwFlags & PLANNER_ACTIVE); }

// Without an order handler every order is accepted.
int CNavigator::AcceptsMoveOrder() { return m_pOrders ? m_pOrders->OnMoveOrder(*this) : 1; }
int CNavigator::AcceptsStopOrder() { return m_pOrders ? m_pOrders->OnCancelOrder(*this) : 1; }

// ---- Orders -------------------------------------------------------------------------------------

int CNavigator::MoveTo(const Vec3* pPos, float fLessAmountToMove, float fCloseEnoughRadius, int why)
{
    // A handler takes over the whole order; MoveToPoint then runs only if the handler calls it.
    if (m_pOrders) return m_pOrders->MoveTo(*this, pPos, fLessAmountToMove, fCloseEnoughRadius, why);
    return MoveToPoint(pPos, fLessAmountToMove, fCloseEnoughRadius, why);
}

int CNavigator::MoveToPoint(const Vec3* pPos, float fLessAmountToMove, float fCloseEnoughRadius, int why)
{
    if (!m_pUnit || HasNaN(pPos))
        return 0;
    CMoveable* pUnit = m_pUnit;
    Vec3 vPoint = *pPos;
    // The unit is brought to the present game time before its position and state are read, as the
    // distances below depend on them.
    SyncToGameTime();
    if (why == 1 || IsShip(pUnit->Type))
        GetReachablePoint(&vPoint, &vPoint);
    // The scouting limit comes after the reachable point and so has the last word on where the
    // order goes.
    LimitToScoutingArea(pUnit->m_wPlayer, &vPoint);
    if (why == 1)
        pUnit->m_nTaskState = 0;
    const bool bActive = IsPlannerActive();
    if (bActive && !(pUnit->State & STATE_MOVING_KEPT)) {
        // Copied, because the pointer leads to one static that the next GetCurrentTarget call
        // overwrites.
        const Vec3 vCurrent = *GetCurrentTarget();
        if (OctagonalLengthXZ(&vCurrent, &vPoint) > 300.0f)
            ResetSteps();
    }
    // The out-of-fuel mark is lifted when anything is left in the tank: a capacity of 100 with 90
    // used leaves 10, so the unit may drive again.
    if (pUnit->m_bOutOfFuel && pUnit->GetFuelCapacity() - pUnit->m_fFuelGuzzled > 0.0f)
        pUnit->m_bOutOfFuel = 0;

    float r = fCloseEnoughRadius;
    if (bActive && m_mt != MOVE_FOLLOW) {
        const Vec3 vWorld = pUnit->vWorldPos;
        r = ArrivalRadiusByDistance(OctagonalLengthXZ(&vWorld, &vPoint));
    }
    // Distance can widen the ordered radius but never narrow it. With 10 ordered, a target 50 away
    // gives 30, and one 5 away would give 2.5 but stays at 10.
    const float fRadius = r > fCloseEnoughRadius ? r : fCloseEnoughRadius;

    // Set before UpdateMovement, which ends in UpdateUnitState and would stop the unit on a reason
    // of 0. A caller passing 0 gets the reason from the mode or the step once there is a track.
    m_whyMoving = why;
    PathStep step = MakeStep(vPoint, fRadius, STEP_PENDING, why);
    step.fLessAmountToMove = fLessAmountToMove;
    m_path.ReplaceFirstPending(step);
    UpdateMovement();
    return 1;
}

int CNavigator::MoveToReverse(const Vec3* pPos, float fCloseEnoughRadius, int why)
{
    // The flag goes first because MoveToPoint already re-plans the track before it returns.
    m_bWasReversing[1] = 1;
    return MoveTo(pPos, 0.0f, fCloseEnoughRadius, why);
}

namespace {

// The direct moves: a start step and a target step, there and back or back and forth.
int StartDirectMove(CNavigator& nav, const Vec3* pPos, int mt)
{
    // Both direct moves share this body and differ only in the mode, which decides how the two
    // steps are repeated.
    if (!nav.m_pUnit || HasNaN(pPos))
        return 0;
    CMoveable* pUnit = nav.m_pUnit;
    nav.SyncToGameTime();
    nav.ResetSteps();
    nav.m_mt = mt;
    const Vec3 vWorld = pUnit->vWorldPos;
    const float fRadius = ArrivalRadiusByDistance(OctagonalLengthXZ(&vWorld, pPos));
    nav.m_whyMoving = 1;
    const Vec3 vStart = pUnit->vPos;
    // The unit's present place becomes a passed step ahead of the target, which gives the route
    // its second end.
    nav.m_path.Prepend(MakeStep(vStart, fRadius, STEP_PASSED, 1));
    Vec3 vTarget = *pPos;
    LimitToScoutingArea(pUnit->m_wPlayer, &vTarget);
    nav.m_path.ReplaceFirstPending(MakeStep(vTarget, fRadius, STEP_PENDING, 1));
    if (pUnit->Type == 0x18A05 || pUnit->Type == 0x19A01)
        pUnit->SetDirectFlight(&vStart, &vTarget);
    // The answer is that of the re-plan, whereas MoveToPoint answers 1 for any order it takes.
    return nav.UpdateMovement();
}

}  // namespace

int CNavigator::MoveDirect(const Vec3* pPos) { return StartDirectMove(*this, pPos, MOVE_THERE_AND_BACK); }

int CNavigator::MoveDirect2(const Vec3* pPos) { return StartDirectMove(*this, pPos, MOVE_PATROL); }

void CNavigator::AddPathPoint(const Vec3* pPos, float fCloseEnoughRadius, int why)
{
    if (!m_pUnit || HasNaN(pPos))
        return;
    SyncToGameTime();
    Vec3 vPoint = *pPos;
    if (why == 1) {
        ResetSteps();
        GetReachablePoint(&vPoint, &vPoint);
    }
    LimitToScoutingArea(m_pUnit->m_wPlayer, &vPoint);
    m_whyMoving = why;
    const PathStep step = MakeStep(vPoint, fCloseEnoughRadius, STEP_VIA, why);
    // The new point goes in front of the pending step, so the target stays behind it. Nothing is
    // re-planned here; the point takes effect at the next UpdateMovement.
    const int nPending = m_path.FirstPending();
    if (nPending >= 0)
        m_path.InsertAt(nPending, step);
    else
        m_path.Append(step);
}

void CNavigator::ResetSteps()
{
    // The index moves on only when nothing was removed, since RemoveAt brings the next step to the
    // same place. Steps that stay lose their flags and start time, so UpdateOwn stamps them
    // afresh, but they keep dwTime.
    for (int i = 0; i < m_path.nSteps;) {
        PathStep& step = m_path.pSteps[i];
        if (step.why == 2 && step.Type == STEP_VIA) {
            m_path.RemoveAt(i);
            continue;
        }
        step.dwFlags = 0;
        step.dwTimeStarted = 0;
        ++i;
    }
}

void CNavigator::Stop()
{
    // The move mode, the leader and the place in a formation are left alone, so a follower that
    // stops is still a follower.
    m_fSpeedLimit = 0.0f;
    m_Spline.Clear();
    m_whyMoving = 0;
    if (m_pUnit)
        m_pUnit->SetState(STATE_STOPPED);
    ClearPath();
    m_fCurrentSpeed = 0.0f;
}

void CNavigator::ClearPath() { m_path.Clear(); }

void CNavigator::RemoveCurrentStep()
{
    const int nPending = m_path.FirstPending();
    if (nPending >= 0)
        m_path.RemoveAt(nPending);
}

int CNavigator::SetCurrentStepPosition(float x, float y, float z)
{
    // The answer is -1 only when no step is pending; an unchanged point and a new one both give 0.
    const int nPending = m_path.FirstPending();
    if (nPending < 0)
        return -1;
    PathStep& step = m_path.pSteps[nPending];
    // The point the step already has keeps what the last re-plan found: a unit that follows
    // a target ordered towards one point, and is told that point again every slice, would
    // otherwise lose its arrival each time and never come to a stop.
    if (step.vPos.x == x && step.vPos.y == y && step.vPos.z == z)
        return 0;
    step.vPos = Vec3(x, y, z);
    // Time and flags were worked out for the old point and would be wrong for the new one.
    step.dwTime = 0;
    step.dwFlags = 0;
    return 0;
}

// Falls back to the unit's own position when no step is pending. The result is a shared static, so
// copy it before any call that may ask again.
const Vec3* CNavigator::GetCurrentTarget()
{
    const int nPending = m_path.FirstPending();
    if (nPending >= 0)
        s_vCurrentTarget = m_path.pSteps[nPending].vPos;
    else if (m_pUnit)
        s_vCurrentTarget = m_pUnit->vWorldPos;
    return &s_vCurrentTarget;
}

Vec3* CNavigator::GetReachablePoint(Vec3* pOut, const Vec3* pPos)
{
    if (!m_pPlanner) {
        *pOut = *pPos;
        return pOut;
    }
    // The result goes through a local because MoveToPoint and AddPathPoint pass the same vector as
    // input and output.
    Vec3 vPoint;
    m_pPlanner->GetReachablePoint(&vPoint, pPos);
    *pOut = vPoint;
    return pOut;
}

int CNavigator::CopyOrdersFrom(const CNavigator& other)
{
    m_path.CopyFrom(other.m_path);
    ResetSteps();
    // The copied times belong to the other unit's drive; ResetSteps leaves dwTime standing, so it
    // is cleared here.
    for (int i = 0; i < m_path.nSteps; ++i)
        m_path.pSteps[i].dwTime = 0;
    m_mt = other.m_mt;
    m_whyMoving = other.m_whyMoving;
    return UpdateMovement();
}

int CNavigator::MoveAwayFrom(const Vec3* pFrom, float fDistance, int noGrid)
{
    if (!m_pUnit || HasNaN(pFrom))
        return 0;
    CMoveable* pUnit = m_pUnit;
    SyncToGameTime();
    const Vec3 vWorld = pUnit->vWorldPos;
    const Vec3 d(vWorld.x - pFrom->x, vWorld.y - pFrom->y, vWorld.z - pFrom->z);
    const float fFlat[2] = {d.x, d.z};
    // The length is octagonal in two stages, first x with z, then that result with the height. It
    // is an approximation, so the unit goes roughly fDistance, not exactly.
    const float fFlatLen = OctagonalLength(fFlat);
    const float fFull[2] = {fFlatLen, d.y};
    const float len = OctagonalLength(fFull);
    // From the very point there is no direction to leave by.
    if (!(len > 0.0f))
        return 0;
    const Vec3 dir(d.x / len, d.y / len, d.z / len);
    Vec3 P(vWorld.x + dir.x * fDistance, vWorld.y + dir.y * fDistance, vWorld.z + dir.z * fDistance);

    if (!noGrid && g_pObjectGrid) {
        const float s = g_pObjectGrid->fCellSize;
        // The offset is one cell to the side of the escape direction: for dir (1, 0, 0) and a cell
        // of 10 it is (0, 10) in x and z, which gives a candidate on either side of P.
        const float qx = -s * dir.z;
        const float qz = s * dir.x;
        const CGridCell& own = g_pObjectGrid->pCells[g_pObjectGrid->GetCellIndex(vWorld.x, vWorld.z)];
        auto HeightCost = [&](float x, float z) {
            CGridCell& cell = g_pObjectGrid->pCells[g_pObjectGrid->GetCellIndex(x, z)];
            // A candidate costs its height difference from the unit's own cell, or 1000 when the
            // unit cannot enter, so a barred cell loses to nearly every open one.
            return cell.CanEnter(pUnit) ? std::fabs(cell.fHeight - own.fHeight) : 1000.0f;
        };
        const float h0 = HeightCost(P.x, P.z);
        const float h1 = HeightCost(P.x + qx, P.z + qz);
        const float h2 = HeightCost(P.x - qx, P.z - qz);
        // Straight ahead has to beat both sides outright. On level open ground all three cost 0,
        // so the test fails and the tie goes to the minus side.
        if (!(h0 < h1 && h0 < h2)) {
            if (h1 >= h2) {
                P.x = P.x - qx;
                P.z = P.z - qz;
            } else {
                P.x = P.x + qx;
                P.z = P.z + qz;
            }
            P.y = 0.0f;
        }
    }
    return MoveTo(&P, 0.0f, 10.0f, 2);
}

// ---- Re-planning --------------------------------------------------------------------------------

int CNavigator::Update()
{
    if (m_pMotion)
        return m_pMotion->UpdateMotion(*this);
    return UpdateOwn();
}

// Builds a new track by driving the unit's own transform through its steps and then putting it
// back. The answer is 1 when at least one step evaluated to 0 or 1, and 0 when there was no step
// or the first one failed.
int CNavigator::UpdateOwn()
{
    if (!m_pUnit || !m_pPlanner)
        return 0;
    CMoveable* pUnit = m_pUnit;
    SyncToGameTime();
    m_Spline.Clear();
    g_NavScratch.CopyTransform(pUnit);
    m_Spline.AddKey(0, &pUnit->vPos, &pUnit->eRot, -1);

    // The preset 1 matters when there is no step left: only a real answer of 0 from PlanStep can
    // keep a ship from being put back below.
    int plan = 1;
    if (m_path.nCurrentStep < m_path.nSteps)
        plan = m_pPlanner->PlanStep(&m_path.pSteps[m_path.nCurrentStep]);

    // The loop moves nCurrentStep along with the simulation, but the unit has not driven any of it
    // yet, so the index is restored on both ways out.
    const int nSaved = m_path.nCurrentStep;
    int result = 0;
    try {
        for (int i = nSaved; i < m_path.nSteps; ++i) {
            m_path.nCurrentStep = i;
            PathStep& step = m_path.pSteps[i];
            if (step.dwTimeStarted == 0) {
                step.dwTimeStarted = g_dwGameTime;
                // Starting a step clears the start times of those behind it, so each gets its own
                // stamp when the loop reaches it.
                for (int j = i + 1; j < m_path.nSteps; ++j)
                    m_path.pSteps[j].dwTimeStarted = 0;
            }
            // 0 ends the track at this step, 1 carries on into the next one, and anything else
            // gives the step up and clears its time. Steps already joined to the track keep result
            // at 1.
            const int r = EvaluateStep(step);
            if (r == 0) {
                result = 1;
                break;
            }
            if (r == 1) {
                result = 1;
                continue;
            }
            step.dwTime = 0;
            break;
        }
    } catch (...) {
        // The unit's update ends here; it is left where it stood.
        m_path.nCurrentStep = nSaved;
        pUnit->CopyTransform(&g_NavScratch);
        throw;
    }
    m_path.nCurrentStep = nSaved;

    // An active ship whose PlanStep gave 0 keeps the transform the simulation left; every other
    // unit returns to where it stood.
    if (!(IsShip(pUnit->Type) && IsPlannerActive() && plan == 0))
        pUnit->CopyTransform(&g_NavScratch);
    PlaceOnLandscape();
    // Refiled only after the transform is back, so the grid lists the unit under the cell it
    // stands on and not under the end of its simulated track.
    RemoveFromGrid(pUnit);
    AddToGrid(pUnit);
    pUnit->QuantizeTransform();
    return result;
}

int CNavigator::UpdateMovement()
{
    const int r = Update();
    // A duration of 0 means the track holds no more than its key at time 0, so there is nothing to
    // play.
    if (m_Spline.GetDuration() != 0) {
        if (m_Spline.m_dwStartTime == 0)
            m_Spline.Start(g_dwGameTime);
        if (m_whyMoving == 0) {
            if (m_mt != MOVE_NORMAL)
                m_whyMoving = 1;
            else if (m_path.nCurrentStep < m_path.nSteps)
                m_whyMoving = m_path.pSteps[m_path.nCurrentStep].why;
        }
    } else if (m_path.nSteps == 0) {
        // Steps without a track leave the reason standing, so the unit still counts as moving and
        // SliceUpdate tries again.
        m_whyMoving = 0;
    }
    // Has to come last, as it derives the unit's state from the reason settled above.
    UpdateUnitState();
    return r;
}

void CNavigator::UpdateUnitState()
{
    if (!m_pUnit)
        return;
    CMoveable* pUnit = m_pUnit;
    // A destroyed unit gets neither the plain stopped state nor a moving one; it can only go from
    // STATE_MOVING_KEPT to STATE_STOPPED_KEPT.
    const bool bAlive = !(pUnit->State & STATE_DESTROYED);
    if (m_whyMoving == 0) {
        if (pUnit->State & STATE_MOVING_KEPT)
            pUnit->SetState(STATE_STOPPED_KEPT);
        if (bAlive)
            pUnit->SetState(STATE_STOPPED);
        m_fCurrentSpeed = 0.0f;
    } else if (bAlive) {
        pUnit->SetState((pUnit->State & STATE_MOVING_KEPT) ? STATE_MOVING_KEPT : STATE_MOVING);
    }
}

void CNavigator::PlaceOnLandscape()
{
    CMoveable* pUnit = m_pUnit;
    if (!pUnit || !(pUnit->Type & TYPE_MOVING) || !g_pLandscape)
        return;
    g_pLandscape->AssignToTile(pUnit);
    const uint32_t dwType = pUnit->Type;
    if (HasType(dwType, TYPE_PERSON)) {
        g_pLandscape->PlaceOnGround(pUnit, 0, 0.0f);
    } else if (HasType(dwType, TYPE_UNCOUNTED)) {
        if (dwType == 0x60E)
            g_pLandscape->PlaceOnGround(pUnit, 2, 0.0f);
    } else if (HasType(dwType, TYPE_AIRCRAFT)) {
        // Aircraft are set on the ground in flight state 0x10001 alone; in any other state they
        // keep the height they have.
        if (pUnit->GetFlightState() == 0x10001)
            g_pLandscape->PlaceOnGround(pUnit, 2, 0.0f);
    } else {
        g_pLandscape->PlaceOnGround(pUnit, 2, 0.0f);
    }
}

int CNavigator::PlayTrack()
{
    const int r = m_Spline.Apply(g_dwGameTime, static_cast<C3DObject*>(m_pUnit));
    if (r == SPLINE_RUNNING) {
        // Finished sticks: the track may be played many times between two slices, and a later call
        // must not turn it back to running before SliceUpdate has seen it.
        if (m_LastSplineState != NAV_TRACK_FINISHED)
            m_LastSplineState = NAV_TRACK_RUNNING;
    } else if (r == SPLINE_FINISHED) {
        m_LastSplineState = NAV_TRACK_FINISHED;
    }
    return r;
}

void CNavigator::SyncToGameTime()
{
    SyncMovingUnitsToGameTime();
    // The shared sync does nothing when it already ran at this game time, but this unit's track
    // may have been replaced since, so its own track is played again.
    if (m_Spline.GetKeyCount() != 0)
        PlayTrack();
    m_pUnit->UpdateTransform(0);
}

namespace {

}  // namespace

void GetMovingUnitsSync(bool* pbSynced, uint32_t* pdwAt)
{
    *pbSynced = s_bSynced;
    *pdwAt = s_dwSyncedAt;
}

void SetMovingUnitsSync(bool bSynced, uint32_t dwAt)
{
    // A restored pair naming the current game time makes the next sync do nothing, as it would
    // have in the saved match.
    s_bSynced = bSynced;
    s_dwSyncedAt = dwAt;
}

// Brings all units to the same game time at once, so what an order reads of other units does not
// depend on which frames were played before it. It runs once per game time.
void SyncMovingUnitsToGameTime()
{
    if (s_bSynced && s_dwSyncedAt == g_dwGameTime)
        return;
    // Marked before the loop, so a sync reached from inside it returns at once.
    s_bSynced = true;
    s_dwSyncedAt = g_dwGameTime;
    for (int i = 0; i < kMaxObjects; ++i) {
        // Objects in the tunnels play no track, as in the frames.
        if (!g_apObjects[i] || (g_apObjects[i]->State & STATE_ONE_SHOT))
            continue;
        if (CNavigator* pNav = GetNavigator(g_apObjects[i])) {
            if (pNav->m_Spline.GetKeyCount() != 0)
                pNav->PlayTrack();
            pNav->m_pUnit->UpdateTransform(0);
        }
    }
}

int CNavigator::UpdateFrame()
{
    if (!m_pUnit)
        return 0;
    CMoveable* pUnit = m_pUnit;
    const int r = PlayTrack();
    if (!(pUnit->Type & TYPE_MOVING))
        return r;
    if (!(pUnit->State & STATE_ONE_SHOT) && g_pLandscape)
        g_pLandscape->AssignToTile(pUnit);
    if (pUnit->HasRenderCallback() && IsFirstSelected(pUnit)) {
        UpdatePathDisplayHead(pUnit);
        return r;
    }
    // The display goes only when nothing of the player's own is selected; while another unit is
    // first in the selection it is left for that one.
    const bool bNoSelection = !FirstOwnSelected();
    if (bNoSelection && g_pPathDisplay)
        RemovePathDisplay();
    return r;
}

void CNavigator::SliceUpdate()
{
    if (!m_pUnit)
        return;
    CMoveable* pUnit = m_pUnit;
    const bool bMoving = (pUnit->Type & TYPE_MOVING) != 0;
    SyncToGameTime();
    if (!(pUnit->State & STATE_ONE_SHOT))
        pUnit->UpdateSquare();

    if (m_LastSplineState == NAV_TRACK_RUNNING && bMoving) {
        const uint32_t dwRemaining = m_Spline.GetDuration() - (m_Spline.m_dwLastTime - m_Spline.m_dwStartTime);
        const bool bSingleTimed = m_path.nSteps == 1 && m_path.pSteps[0].dwTime != 0;
        // A track that would run out before the next slice counts as finished now, so the unit
        // does not stand waiting. With a slice of 200, a duration of 1000 and 850 played, 150
        // remain and the next part is planned. A single step with its own time plays to its end.
        if (dwRemaining < uint32_t(g_nSliceLength) && !bSingleTimed)
            m_LastSplineState = NAV_TRACK_FINISHED;
    }

    if (pUnit->HasRenderCallback() && IsFirstSelected(pUnit))
        m_path.ShowPathDisplay(pUnit->m_wPlayer, pUnit);

    switch (m_LastSplineState) {
    case NAV_TRACK_IDLE:
        // A track started at this very game time comes from an order just given and must survive.
        if (m_Spline.m_dwStartTime != g_dwGameTime)
            m_Spline.Clear();
        if (m_path.nCurrentStep < m_path.nSteps)
            UpdateMovement();
        else
            m_whyMoving = 0;
        UpdateUnitState();
        break;
    case NAV_TRACK_RUNNING:
        UpdateUnitState();
        if (m_path.nSteps > 0)
            m_path.DropStepsBefore(m_Spline.m_dwLastTime - m_Spline.m_dwStartTime, m_mt);
        break;
    case NAV_TRACK_FINISHED: {
        // Read before Clear, because the steps already driven are dropped by this time.
        const uint32_t dwElapsed = m_Spline.m_dwLastTime - m_Spline.m_dwStartTime;
        m_Spline.Clear();
        if (bMoving) {
            m_path.DropStepsBefore(dwElapsed, m_mt);
            if (m_path.nCurrentStep < m_path.nSteps) {
                UpdateMovement();
            } else {
                m_whyMoving = 0;
                UpdateUnitState();
                ClearPath();
                // A follower that has run out of path gets its planner switched active again.
                if (m_mt == MOVE_FOLLOW && m_pPlanner && !IsPlannerActive())
                    m_pPlanner->m_dwFlags |= PLANNER_ACTIVE;
            }
        } else {
            m_whyMoving = 0;
            UpdateUnitState();
        }
        break;
    }
    default:
        break;
    }
    // Back to idle for the next slice; only PlayTrack sets running or finished again, so a unit
    // without a track comes through the idle case.
    m_LastSplineState = NAV_TRACK_IDLE;
    if (m_pPlanner)
        m_pPlanner->Check();
}

// ---- Angles and turning in place -----------------------------------------------------------------

float CNavigator::GetTurnAngle(const Vec3* pTarget, const Vec3* pFrom, float fHeading) const
{
    return TurnAngleToPoint(pTarget, pFrom, fHeading);
}

void CNavigator::GetTurnAngleTo(const Vec3* p, float* pOut) const
{
    if (!m_pUnit) {
        *pOut = 0.0f;
        return;
    }
    const Vec3 vWorld = m_pUnit->vWorldPos;
    *pOut = GetTurnAngle(p, &vWorld, m_pUnit->eWorldRot.y);
}

float CNavigator::GetBearingTo(const Vec3* p) const
{
    // A missing unit or a NaN gives 0, the same answer as a point dead ahead.
    if (!m_pUnit || HasNaN(p))
        return 0.0f;
    float a = 0.0f;
    GetTurnAngleTo(p, &a);
    return a;
}

float CNavigator::GetPitchTo(const Vec3* p) const
{
    if (!m_pUnit)
        return 0.0f;
    const float fPitch = WrapAnglePi(m_pUnit->eWorldRot.x);
    const Vec3 vWorld = m_pUnit->vWorldPos;
    const float h = OctagonalLengthXZ(&vWorld, p);
    // The answer is relative to the unit's own pitch: a point 10 higher and 10 away lies at 0.785,
    // which for a pitch of 0.2 leaves 0.585.
    return WrapAnglePi(SimAtan2(p->y - vWorld.y, h) - fPitch);
}

Vec3* CNavigator::PredictPosition(Vec3* pOut, float t) const
{
    if (!m_pUnit) {
        *pOut = Vec3();
        return pOut;
    }
    const C3DMatrix& m = m_pUnit->mLocal;
    // Extrapolates in a straight line along the matrix's third row, without turns or terrain:
    // speed 20 and t 0.5 give a point 10 units ahead.
    const float d = m_fCurrentSpeed * t;
    *pOut = Vec3(m._31 * d + m._41, m._32 * d + m._42, m._33 * d + m._43);
    return pOut;
}

int CNavigator::TurnToFace(const Vec3* p)
{
    if (!m_pUnit || HasNaN(p))
        return 0;
    CMoveable* pUnit = m_pUnit;
    SyncToGameTime();
    StartTurnInPlace(pUnit, m_Spline);
    const Vec3 vWorld = pUnit->vWorldPos;
    const int r = TurnStep(p, &vWorld);
    m_Spline.Start(g_dwGameTime);
    // TurnStep worked on the unit's own transform; it is put back so that the turn happens only as
    // the track plays.
    pUnit->CopyTransform(&g_NavScratch);
    pUnit->QuantizeTransform();
    return r == 0 ? 1 : 0;
}

int CNavigator::TiltTowards(const Vec3* p)
{
    if (!m_pUnit || HasNaN(p))
        return 0;
    CMoveable* pUnit = m_pUnit;
    SyncToGameTime();
    StartTurnInPlace(pUnit, m_Spline);
    const float a = GetPitchTo(p);
    // The tilt runs at a quarter of pi per 1000 units of track time, so a tilt of 0.5 takes 636.
    // The minimum of 10 keeps the second key apart from the first.
    float fTime = std::fabs(a) * 1000.0f;
    fTime = fTime / 0.7853982f;
    int32_t t = FloatToInt(fTime);
    if (t <= 10)
        t = 10;
    const float fPrevX = pUnit->eRot.x;
    pUnit->RotateX(a);
    CEuler rot = pUnit->eRot;
    // Keeps the second key within pi of the first, so the tilt takes the short way: from 3.0 an
    // angle of -3.0 becomes about 3.283.
    rot.x = WrapAngleNear(rot.x, fPrevX);
    m_Spline.AddKey(uint32_t(t), &pUnit->vPos, &rot, -1);
    m_Spline.Start(g_dwGameTime);
    pUnit->CopyTransform(&g_NavScratch);
    pUnit->QuantizeTransform();
    // 1 only for tilts lasting 101 to 1000: 0.05 takes 63 and gives 0, 0.5 takes 636 and gives 1,
    // 1.0 takes 1273 and gives 0.
    return (t >= 101 && t <= 1000) ? 1 : 0;
}

// ---- The save record ----------------------------------------------------------------------------

void CNavigator::Save(std::vector<uint8_t>& out) const
{
    PutU32(out, uint32_t(m_whyMoving));
    // ReadRecord makes the same test on the type, and a similar one on the planner, so a unit
    // needs its type and planner before its record is loaded.
    if (!m_pUnit || !HasType(m_pUnit->Type, TYPE_UNCOUNTED))
        m_path.Save(out);
    m_Spline.Save(out);
    PutU32(out, uint32_t(m_LastSplineState));
    PutU32(out, uint32_t(m_mt));
    PutF32(out, m_fSpeedLimit);
    PutF32(out, m_fCurrentSpeed);
    PutU32(out, uint32_t(m_bWasReversing[0]));
    PutU32(out, uint32_t(m_bWasReversing[1]));
    if (m_pPlanner)
        m_pPlanner->Save(out);
}

void CNavigator::SaveRest(std::vector<uint8_t>& out) const
{
    // The record's load starts the track at the game time of the load; a restored match goes on
    // on its own clock from the track's own times.
    PutU32(out, m_Spline.m_dwStartTime);
    PutU32(out, m_Spline.m_dwLastTime);
    SaveFollowBlock(out);
}

// Has to follow Load, which starts the track at the time of loading and clears the follow fields
// that are set here. Without bApply it only checks and moves the reader on.
bool CNavigator::ReadRest(CRecordReader& in, bool bApply)
{
    uint32_t dwStart = 0, dwLast = 0;
    if (!in.ReadU32(&dwStart) || !in.ReadU32(&dwLast) || !ReadFollowBlock(in, bApply))
        return false;
    if (bApply) {
        m_Spline.m_dwStartTime = dwStart;
        m_Spline.m_dwLastTime = dwLast;
    }
    return true;
}

// ---- The follow block (in the rest of the state) ---------------------------------------------------
//
// The leader (0xFFFF none), the follow figures, then the formation the unit leads (a count of -1
// for none) with each follower's place, and whether the unit holds a place in its leader's
// formation. The objects are named by index: a loaded record keeps the indices until every
// object of the saved game is there, then ResolveLoadedFollowing links them.

namespace {

// Kept apart from 0, which stands for a formation that exists but has no nodes.
constexpr int32_t kNoFormation = -1;
constexpr int32_t kMaxFormationNodes = kMaxObjects;

// Holds a bare navigator pointer, so every entry must be resolved or forgotten before its
// navigator goes.
struct PendingFollow {
    CNavigator* pNav = nullptr;
    uint16_t oiLeader = kNoObject;
    int32_t bHasNode = 0;
    std::vector<uint16_t> followers;   // of the formation's nodes, in order
};

std::vector<PendingFollow>& PendingFollows()
{
    static std::vector<PendingFollow> s_pending;
    return s_pending;
}

} // namespace

void CNavigator::SaveFollowBlock(std::vector<uint8_t>& out) const
{
    PutU16(out, m_pLeader ? m_pLeader->m_oi : kNoObject);
    PutU32(out, uint32_t(m_nFollowParam));
    PutF32(out, m_fFollowSpeed);
    PutF32(out, m_vFollowOffset.x);
    PutF32(out, m_vFollowOffset.y);
    PutF32(out, m_vFollowOffset.z);
    PutF32(out, m_fFollowDistance);
    if (!m_pFormation) {
        PutU32(out, uint32_t(kNoFormation));
    } else {
        int32_t n = 0;
        // The count stops at the limit the reader accepts, and the loop below writes exactly that
        // many nodes.
        for (const CFollowerNode* p = m_pFormation->m_pFirst; p && n < kMaxFormationNodes; p = p->pNext)
            ++n;
        PutU32(out, uint32_t(n));
        PutU32(out, uint32_t(m_pFormation->m_nReserved));
        for (const CFollowerNode* p = m_pFormation->m_pFirst; p && n > 0; p = p->pNext, --n) {
            PutF32(out, p->dx);
            PutF32(out, p->dz);
            PutF32(out, p->fLength);
            PutU16(out, p->pFollower ? p->pFollower->m_oi : kNoObject);
        }
    }
    PutU32(out, m_pFollowerNode ? 1u : 0u);
}

bool CNavigator::ReadFollowBlock(CRecordReader& in, bool bApply)
{
    uint16_t oiLeader = kNoObject;
    int32_t nParam = 0, nNodes = 0, nReserved = 0, bHasNode = 0;
    float fSpeed = 0.0f, fDistance = 0.0f;
    Vec3 vOffset;
    if (!in.ReadU16(&oiLeader) || !in.ReadI32(&nParam) || !in.ReadF32(&fSpeed) || !in.ReadF32(&vOffset.x) ||
        !in.ReadF32(&vOffset.y) || !in.ReadF32(&vOffset.z) || !in.ReadF32(&fDistance) || !in.ReadI32(&nNodes))
        return false;
    if ((oiLeader != kNoObject && oiLeader >= kMaxObjects) || nNodes < kNoFormation || nNodes > kMaxFormationNodes)
        return false;
    struct Node {
        float dx = 0.0f, dz = 0.0f, fLength = 0.0f;
        uint16_t oi = kNoObject;
    };
    std::vector<Node> nodes;
    if (nNodes != kNoFormation) {
        // A node takes 4 + 4 + 4 + 2 = 14 bytes, so 100 nodes need 1400. Testing this before the
        // resize keeps a damaged count from reserving memory for data that is not there.
        if (!in.ReadI32(&nReserved) || size_t(nNodes) * 14 > in.Left())
            return false;
        nodes.resize(size_t(nNodes));
        for (Node& n : nodes)
            if (!in.ReadF32(&n.dx) || !in.ReadF32(&n.dz) || !in.ReadF32(&n.fLength) || !in.ReadU16(&n.oi) ||
                (n.oi != kNoObject && n.oi >= kMaxObjects))
                return false;
    }
    if (!in.ReadI32(&bHasNode) || (bHasNode != 0 && bHasNode != 1))
        return false;
    // Everything is read and checked by now, so a refusal above leaves the navigator as it was.
    if (!bApply)
        return true;
    m_nFollowParam = nParam;
    m_fFollowSpeed = fSpeed;
    m_vFollowOffset = vOffset;
    m_fFollowDistance = fDistance;
    delete m_pFormation;
    m_pFormation = nullptr;
    m_pFollowerNode = nullptr;
    PendingFollow pending;
    pending.pNav = this;
    pending.oiLeader = oiLeader;
    pending.bHasNode = bHasNode;
    if (nNodes != kNoFormation) {
        m_pFormation = new CFollowerList(m_pUnit);
        m_pFormation->m_nReserved = nReserved;
        // The nodes in their saved order, which is their order of length.
        CFollowerNode* pLast = nullptr;
        for (const Node& n : nodes) {
            auto* pNode = new CFollowerNode;
            pNode->dx = n.dx;
            pNode->dz = n.dz;
            pNode->fLength = n.fLength;
            pNode->pPrev = pLast;
            (pLast ? pLast->pNext : m_pFormation->m_pFirst) = pNode;
            pLast = pNode;
            // One index per node in chain order, free slots included, because
            // ResolveLoadedFollowing walks the two side by side.
            pending.followers.push_back(n.oi);
        }
    }
    if (oiLeader != kNoObject || bHasNode || m_pFormation)
        PendingFollows().push_back(std::move(pending));
    return true;
}

// For a load that is given up: the waiting entries point at navigators that are about to go.
void ForgetLoadedFollowing() { PendingFollows().clear(); }

bool ResolveLoadedFollowing()
{
    bool bSound = true;
    // All leaders and slots are linked in this first pass, since a follower may be listed before
    // the leader whose nodes the second pass searches.
    for (const PendingFollow& f : PendingFollows()) {
        CNavigator& nav = *f.pNav;
        nav.m_pLeader = f.oiLeader == kNoObject ? nullptr : GetGameObject(f.oiLeader);
        if (f.oiLeader != kNoObject && !nav.m_pLeader)
            bSound = false;
        if (nav.m_pFormation) {
            CFollowerNode* pNode = nav.m_pFormation->m_pFirst;
            for (size_t i = 0; i < f.followers.size() && pNode; ++i, pNode = pNode->pNext)
                pNode->pFollower = f.followers[i] == kNoObject ? nullptr : GetGameObject(f.followers[i]);
        }
    }
    // A follower's place is the node of its leader's formation that names it.
    for (const PendingFollow& f : PendingFollows()) {
        CNavigator& nav = *f.pNav;
        if (!f.bHasNode)
            continue;
        const CNavigator* pLeaderNav = nav.m_pLeader ? GetNavigator(nav.m_pLeader) : nullptr;
        CFollowerNode* pNode = pLeaderNav && pLeaderNav->m_pFormation ? pLeaderNav->m_pFormation->m_pFirst : nullptr;
        while (pNode && pNode->pFollower != nav.m_pUnit)
            pNode = pNode->pNext;
        nav.m_pFollowerNode = pNode;
        if (!pNode)
            bSound = false;
    }
    // The links must agree as a live match keeps them, or removing a unit later would leave
    // pointers behind: whoever follows, holds a place or leads a formation is in the follow
    // mode; a place needs a leader; a formation's follower names its leader back and holds
    // that place, once.
    for (const PendingFollow& f : PendingFollows()) {
        const CNavigator& nav = *f.pNav;
        if ((nav.m_pLeader || f.bHasNode || nav.m_pFormation) && nav.m_mt != MOVE_FOLLOW)
            bSound = false;
        if (f.bHasNode && !nav.m_pLeader)
            bSound = false;
        if (!nav.m_pFormation)
            continue;
        for (const CFollowerNode* pNode = nav.m_pFormation->m_pFirst; pNode; pNode = pNode->pNext) {
            if (!pNode->pFollower)
                continue;
            const CNavigator* pFollowerNav = GetNavigator(pNode->pFollower);
            // A navigator holds a single place, so a unit named by two nodes fails this test for
            // one of them.
            if (!pFollowerNav || pFollowerNav->m_pLeader != nav.m_pUnit || pFollowerNav->m_pFollowerNode != pNode)
                bSound = false;
        }
    }
    if (!bSound) {
        // Refused: nothing links to anything, so the objects can go in any order.
        for (const PendingFollow& f : PendingFollows()) {
            CNavigator& nav = *f.pNav;
            nav.m_pLeader = nullptr;
            nav.m_pFollowerNode = nullptr;
            if (nav.m_pFormation)
                for (CFollowerNode* pNode = nav.m_pFormation->m_pFirst; pNode; pNode = pNode->pNext)
                    pNode->pFollower = nullptr;
        }
    }
    // Emptied whether the links held or not, so no navigator pointer stays behind for the next
    // load.
    PendingFollows().clear();
    return bSound;
}

bool CNavigator::Load(CRecordReader& in, int nLength, uint32_t dwNow)
{
    if (nLength <= 0)
        return true;
    // The first pass runs on a copy of the reader and applies nothing, so a damaged record changes
    // neither the navigator nor the caller's position.
    CRecordReader check = in;
    if (!ReadRecord(check, nLength, dwNow, false)) {
        EngineTrace("A navigator record is damaged and was not read");
        return false;
    }
    return ReadRecord(in, nLength, dwNow, true);
}

bool CNavigator::ReadRecord(CRecordReader& in, int nLength, uint32_t dwNow, bool bApply)
{
    if (nLength <= 0)
        return true;
    // The record is read from its own nLength bytes, never beyond.
    const size_t nSize = std::min(size_t(nLength), in.Left());
    CRecordReader rec(in.Here(), nSize);

    int32_t why = 0;
    if (!rec.ReadI32(&why))
        return false;
    const bool bPath = !m_pUnit || !HasType(m_pUnit->Type, TYPE_UNCOUNTED);
    if (bPath) {
        // The checking pass loads into throwaway objects, so path and spline are tested by the
        // same code that later reads them for real.
        CPath scratch;
        CPath& path = bApply ? m_path : scratch;
        if (!path.Load(rec, int(rec.Left())))
            return false;
    }
    {
        CSpline scratch;
        CSpline& spline = bApply ? m_Spline : scratch;
        uint32_t dwUsed = 0;
        if (!spline.Load(rec.Here(), uint32_t(rec.Left()), dwNow, &dwUsed))
            return false;
        rec.Skip(dwUsed);
    }
    int32_t nState = 0, mt = 0, bCrawl = 0, bReverse = 0;
    float fLimit = 0.0f, fSpeed = 0.0f;
    if (!rec.ReadI32(&nState) || !rec.ReadI32(&mt) || !rec.ReadF32(&fLimit) || !rec.ReadF32(&fSpeed) ||
        !rec.ReadI32(&bCrawl) || !rec.ReadI32(&bReverse))
        return false;
    // Only a known track state and a mode from 0 to MOVE_FOLLOW pass. The speed has to be finite,
    // while the limit may be infinite but not NaN.
    if ((nState != NAV_TRACK_IDLE && nState != NAV_TRACK_RUNNING && nState != NAV_TRACK_FINISHED) || mt < 0 ||
        mt > MOVE_FOLLOW || std::isnan(fLimit) || std::isnan(fSpeed) || !std::isfinite(fSpeed))
        return false;
    if (m_pPlanner && !CPathPlanner::IsSoundRecord(rec))
        return false;
    if (bApply) {
        m_whyMoving = why;
        m_LastSplineState = nState;
        m_mt = mt;
        m_fSpeedLimit = fLimit;
        m_fCurrentSpeed = fSpeed;
        m_bWasReversing[0] = bCrawl;
        m_bWasReversing[1] = bReverse;
        // The follow block is not part of the record (but of the rest).
        m_pLeader = nullptr;
        m_pFormation = nullptr;
        m_pFollowerNode = nullptr;
        m_fFollowSpeed = 0.0f;
        if (m_pPlanner && !m_pPlanner->Load(rec, int(rec.Left())))
            return false;
    } else if (m_pPlanner) {
        rec.Skip(CPathPlanner::RECORD_BYTES);
    }
    // The caller's reader moves by the bytes actually used, which may be fewer than nLength.
    in.Skip(rec.Offset());
    return true;
}

// ---- What the object grid reads -----------------------------------------------------------------

// The grid reads the planner's terrain profile and the current speed of a moving unit.
GridMover DescribeMover(CGameObject* pUnit)
{
    GridMover mover;
    const CNavigator* pNav = pUnit ? GetNavigator(pUnit) : nullptr;
    // Without a navigator or a planner the grid gets the record with its default values.
    if (!pNav || !pNav->m_pPlanner)
        return mover;
    mover.dwPlannerFlags = pNav->m_pPlanner->m_dwFlags;
    mover.dwPassMask = pNav->m_pPlanner->m_dwPassMask;
    mover.fMaxRise = pNav->m_pPlanner->m_fMaxRise;
    mover.fMaxDrop = pNav->m_pPlanner->m_fMaxDrop;
    mover.fSpeed = pNav->m_fCurrentSpeed;
    return mover;
}
