// Building doors: the walk of one unit in and out, the door's animation and its record.
#include "objects/Door.h"

#include "movement/GridCell.h"
#include "objects/GameObject.h"
#include "objects/UnitRecord.h"
#include "match/MatchGlobals.h"
#include "match/Teams.h"
#include "shell/SoundEngine.h"
#include "shell/TraceFile.h"

#include "ModelAnim.h"
#include "RecordBytes.h"

#include <algorithm>
#include <cmath>

namespace {

IDoorUnitDriver* s_pTestDriver = nullptr;

// The driver is looked up on each call, so one set through SetDoorUnitDriver takes effect at once
// and null brings back the navigator's.
IDoorUnitDriver& Driver() { return s_pTestDriver ? *s_pTestDriver : NavigatorDoorDriver(); }

constexpr float kDegreesToRadians = 0.017453292f;
constexpr int kSoundDoorOpens = 22;
constexpr int kSoundDoorCloses = 23;
constexpr uint32_t kAnimForward = 1;
constexpr uint32_t kAnimBackward = 4;
constexpr uint32_t kKindPlainObject = 0x10000000;
constexpr float kMoveRadius = 10.0f;
constexpr int kWhySelf = 2;
constexpr uint32_t kBuildingRecordFlagBytes = 4;

bool IsMovingUnit(const CGameObject* p) { return p && HasType(p->Type, TYPE_MOVING); }
bool IsStopped(const CGameObject* p) { return (p->State & STATE_STOPPED) != 0; }

// Height is ignored and the root is left out, so callers compare with squared limits: 225 stands
// for a distance of 15.
float GroundDistanceSquared(const Vec3& a, const Vec3& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// The door's own walk: at the unit's pace, arrived within 10.
void MoveTo(CGameObject* pUnit, const Vec3& v) { Driver().MoveTo(pUnit, v, 0.0f, kMoveRadius, kWhySelf); }

} // namespace

void SetDoorUnitDriver(IDoorUnitDriver* pDriver) { s_pTestDriver = pDriver; }

float DoorGroundDistance(const Vec3& a, const Vec3& b)
{
    const float dx = std::fabs(a.x - b.x), dz = std::fabs(a.z - b.z);
    // The larger difference plus half the smaller, an estimate without a root that is never below
    // the true distance: 30 and 40 give 70 - 15 = 55, where the true value is 50.
    return dx + dz - std::min(dx, dz) / 2.0f;
}

CDoor::CDoor(C3DModel* pClosedModel, C3DModel* pOpenModel, CGameObject* pBuilding, float fAngle)
    : m_pClosedModel(pClosedModel), m_pOpenModel(pOpenModel), m_pBuilding(pBuilding)
{
    Init(pClosedModel, pBuilding ? pBuilding->pPlayerColour : nullptr, kKindPlainObject);
    if (pBuilding)
        pBuilding->Attach(this, 1);
    Show();
    for (Vec3& v : m_avPoints)
        v = Vec3();
    m_fAngle = fAngle;
    SetRotation(0.0f, fAngle * kDegreesToRadians, 0.0f);
    // Reset comes after the models and points are set up, because it calls Close, which uses both.
    Reset();
    m_dwTimeout = 5000;
    m_dwLastOpened = g_dwGameTime;
}

CDoor::~CDoor() = default;

int CDoor::Animate(DWORD dwTime)
{
    // Only the frame animation of a visible, living node runs here. The model animation is left to
    // AnimateToGameTime, since the door's states wait on it and must follow game time. A dead node
    // returns 0.
    if ((dwFlags & (NODE_VISIBLE | NODE_DEAD)) == NODE_VISIBLE && pFrameAnim)
        pFrameAnim->Update(dwTime);
    return (dwFlags & NODE_DEAD) ? 0 : 1;
}

void CDoor::AnimateToGameTime()
{
    if (pModelAnim)
        pModelAnim->Update(g_dwGameTime);
}

// The door keeps an index, not a pointer, so a unit that died or left the game comes back as null
// and the callers reset the door.
CGameObject* CDoor::GetLiveUnit() const
{
    CGameObject* p = GetGameObject(m_oiUnit);
    return p && p->IsAlive() ? p : nullptr;
}

// Forgets the unit without touching it: its orders, planner flag and containment are the caller's
// business. The door may still be swinging shut afterwards; Update finishes that while idle.
void CDoor::Reset()
{
    m_oiUnit = kNoObject;
    m_nState = DOOR_IDLE;
    Close();
}

void CDoor::Open()
{
    m_dwLastOpened = g_dwGameTime;
    bool bSwitched = false;
    // The model is switched before the animation is looked at, since the animation comes with the
    // open model; the closed one is taken to have none.
    if (pModel != m_pOpenModel) {
        SetModel(m_pOpenModel);
        bSwitched = true;
    }
    // Starts only on a new model or a change of direction. LeavingStep calls Open on every step,
    // and without this test the animation and its sound would begin again each time.
    if (pModelAnim && (bSwitched || pModelAnim->m_dwMode != kAnimForward)) {
        pModelAnim->SetMode(kAnimForward);
        pModelAnim->Start(g_dwGameTime);
        PlaySoundAt(kSoundDoorOpens, &m_avPoints[DOOR_POINT_DOOR]);
    }
}

// Meant to be called repeatedly. The first call turns the animation backward, and a later one,
// once it has stopped, puts the closed model in. With no animation left the door is already shut.
void CDoor::Close()
{
    if (!pModelAnim)
        return;
    if (pModelAnim->m_dwMode != kAnimBackward) {
        pModelAnim->SetMode(kAnimBackward);
        pModelAnim->Start(g_dwGameTime);
        // Updated at once so that the stopped test below judges the backward run that has just
        // begun.
        pModelAnim->Update(g_dwGameTime);
        PlaySoundAt(kSoundDoorCloses, &m_avPoints[DOOR_POINT_DOOR]);
    }
    if (pModelAnim->m_dwState == ANIM_STOPPED)
        SetModel(m_pClosedModel);
}

void CDoor::CallUnit(uint16_t oi)
{
    // Something that is not a moving unit is refused before the door changes, so a unit already in
    // hand is kept.
    if (!IsMovingUnit(GetGameObject(oi)))
        return;
    m_oiUnit = oi;
    m_nState = DOOR_APPROACH;
    AnimateToGameTime();
    // The first step is taken now instead of at the next Update; a unit that exists but is no
    // longer alive resets the door.
    if (CGameObject* pUnit = GetLiveUnit())
        ApproachStep(pUnit);
    else
        Reset();
}

Vec3 CDoor::WaitingPointFor(CGameObject* pUnit)
{
    // A door that opens onto the water (a shipyard on the shore) has its waiting point and the
    // whole way to the door on the water: a ground unit waits where the way goes on inside, on
    // the land the building stands on, and the door walks it in from there.
    return Driver().DrivablePointToward(pUnit, m_avPoints[DOOR_POINT_WAITING], m_avPoints[DOOR_POINT_DOOR],
                                        m_avPoints[DOOR_POINT_INSIDE]);
}

Vec3 CDoor::LeavePointFor(CGameObject* pUnit)
{
    const Vec3& vLeave = m_avPoints[DOOR_POINT_LEAVE];
    const Vec3 v =
        Driver().DrivablePointToward(pUnit, vLeave, m_avPoints[DOOR_POINT_DOOR], m_avPoints[DOOR_POINT_DOOR]);
    // A point short of the threshold would never let the unit out: it keeps the leave point.
    const Vec3& p1 = m_avPoints[DOOR_POINT_INSIDE];
    // LeavingStep frees a unit only when it is farther from the inner point than the threshold is,
    // and a walk may end 10 short of its goal. With the threshold at 20, a point must therefore
    // lie more than 30 away.
    if (DoorGroundDistance(p1, v) <= DoorGroundDistance(p1, m_avPoints[DOOR_POINT_THRESHOLD]) + kMoveRadius)
        return vLeave;
    return v;
}

// Only gives the move order; the door's state and its current unit stay as they are.
void CDoor::SendUnitToDoor(uint16_t oi)
{
    CGameObject* pUnit = GetGameObject(oi);
    if (IsMovingUnit(pUnit))
        MoveTo(pUnit, WaitingPointFor(pUnit));
}

// Puts a unit inside without the walk. It counts as contained at once, and the closing state lets
// the next steps shut the door through InsideStep.
void CDoor::LetUnitIn(uint16_t oi)
{
    m_oiUnit = oi;
    CGameObject* pUnit = GetGameObject(oi);
    if (!pUnit) {
        Reset();
        return;
    }
    if (IsMovingUnit(pUnit))
        Driver().SetPlannerFlag(pUnit, false);
    pUnit->m_oiContainedBy = m_pBuilding ? m_pBuilding->m_oi : kNoObject;
    m_nState = DOOR_CLOSING;
}

void CDoor::ReleaseUnit()
{
    // Works on the unit the door already holds in m_oiUnit, so it must come after CallUnit or
    // LetUnitIn; with no living unit the door just resets.
    m_nState = DOOR_LEAVING;
    AnimateToGameTime();
    if (CGameObject* pUnit = GetLiveUnit())
        LeavingStep(pUnit);
    else
        Reset();
}

void CDoor::CancelUnit()
{
    // Any unit that still exists is taken, alive or not, unlike in the other steps.
    CGameObject* pUnit = GetGameObject(m_oiUnit);
    if (!pUnit) {
        AnimateToGameTime();
        Reset();
        return;
    }
    Driver().Stop(pUnit);
    AnimateToGameTime();
    // Reset clears m_oiUnit, so from here on the unit is reached only through the pointer taken
    // above.
    Reset();
    MoveTo(pUnit, LeavePointFor(pUnit));
    Driver().SetPlannerFlag(pUnit, true);
}

bool CDoor::IsUnitAtDoor(uint16_t oi)
{
    CGameObject* pUnit = GetGameObject(oi);
    if (!IsMovingUnit(pUnit))
        return false;
    const Vec3& u = pUnit->vWorldPos;
    const Vec3 vWaiting = WaitingPointFor(pUnit);
    const float a = DoorGroundDistance(m_avPoints[DOOR_POINT_DOOR], u);
    const float b = DoorGroundDistance(vWaiting, u);
    const float c = DoorGroundDistance(vWaiting, m_avPoints[DOOR_POINT_DOOR]);
    // Either the unit stands within 15 of its waiting point, or it is on the way between that
    // point and the door: with the two 100 apart, its distances to them must add up to less than
    // 141.4. The second case does not ask it to stop.
    if ((b < 15.0f && IsStopped(pUnit)) || a + b < c * 1.414f)
        return true;
    // A waiting point on a cell the unit may not enter (a tree, a rock, a building, water the
    // way in does not cross) is never reached: the planner stops the unit a cell short of it,
    // and sending it again stops it there again. Stopped that near, it has come to the door.
    return IsStopped(pUnit) && Driver().IsAsNearAsItMay(pUnit, vWaiting);
}

// The animation follows game time on every call, but the states advance only when bStep is set.
void CDoor::Update(bool bStep)
{
    AnimateToGameTime();
    if (!bStep)
        return;
    if (m_nState == DOOR_IDLE) {
        // Close is repeated while idle so that a door still swinging shut gets its closed model
        // once the animation stops.
        if (pModelAnim)
            Close();
        return;
    }
    // A unit lost in the middle of any state frees the door for the next one.
    CGameObject* pUnit = GetLiveUnit();
    if (!pUnit) {
        Reset();
        return;
    }
    switch (m_nState) {
    case DOOR_APPROACH: ApproachStep(pUnit); break;
    case DOOR_ENTERING: EnteringStep(pUnit); break;
    case DOOR_CLOSING: InsideStep(pUnit); break;
    case DOOR_LEAVING: LeavingStep(pUnit); break;
    case DOOR_RELEASED: ReleaseStep(pUnit); break;
    // A unit in the inside state needs no step: it stays until ReleaseUnit or CancelUnit moves it
    // on.
    default: break;
    }
}

void CDoor::ApproachStep(CGameObject* pUnit)
{
    // While the building is not working the unit is not let in, and the state stays so that the
    // next step tries again.
    if (!Driver().IsBuildingWorking(m_pBuilding))
        return;
    if (IsUnitAtDoor(pUnit->m_oi)) {
        m_nState = DOOR_ENTERING;
        Driver().Stop(pUnit);
        Driver().ClearPath(pUnit);
        // The planner flag stays off for the whole stay; LeavingStep or CancelUnit turns it on
        // again.
        Driver().SetPlannerFlag(pUnit, false);
        const float fRadius = HasType(pUnit->Type, TYPE_AIRCRAFT) ? 4.0f : 5.0f;
        // The old path is cleared first, so the way in is exactly threshold, door, then the inner
        // point given by MoveTo.
        Driver().AddPathPoint(pUnit, m_avPoints[DOOR_POINT_THRESHOLD], fRadius, 1);
        Driver().AddPathPoint(pUnit, m_avPoints[DOOR_POINT_DOOR], fRadius, 1);
        MoveTo(pUnit, m_avPoints[DOOR_POINT_INSIDE]);
        Open();
        EnteringStep(pUnit);
        return;
    }
    // The unit is sent again only if its present target is 15 or more from the waiting point, so a
    // unit already on its way is not given the same order every step.
    if (GroundDistanceSquared(Driver().CurrentTarget(pUnit), WaitingPointFor(pUnit)) >= 225.0f)
        SendUnitToDoor(pUnit->m_oi);
}

void CDoor::EnteringStep(CGameObject* pUnit)
{
    const Vec3& p1 = m_avPoints[DOOR_POINT_INSIDE];
    // The limit is a square, so 5 means about 2.2 units. A unit that stopped short also counts as
    // inside; otherwise a blocked walk would hold the door open forever.
    if (GroundDistanceSquared(pUnit->vWorldPos, p1) < 5.0f || IsStopped(pUnit)) {
        m_nState = DOOR_CLOSING;
        Driver().Stop(pUnit);
        InsideStep(pUnit);
        return;
    }
    // Something else has changed the unit's target, so it is turned back to the inner point.
    if (GroundDistanceSquared(Driver().CurrentTarget(pUnit), p1) >= 5.0f)
        MoveTo(pUnit, p1);
}

// Runs on every step while closing. Close drops the animation along with the open model, and only
// then is the unit counted as inside and contained by the building.
void CDoor::InsideStep(CGameObject* pUnit)
{
    Close();
    if (!pModelAnim) {
        m_nState = DOOR_INSIDE;
        pUnit->m_oiContainedBy = m_pBuilding ? m_pBuilding->m_oi : kNoObject;
    }
}

// Goes through three phases over several steps: the standing unit is placed and waits for the door
// to open, then it gets its path out, and once it moves it is watched until it passes the
// threshold.
void CDoor::LeavingStep(CGameObject* pUnit)
{
    if (!Driver().IsBuildingWorking(m_pBuilding))
        return;
    Open();
    const Vec3& p1 = m_avPoints[DOOR_POINT_INSIDE];
    if (!IsStopped(pUnit)) {
        // Both distances start at the inner point: with the threshold at 20, a unit 21 away is out
        // and goes on to ReleaseStep.
        if (DoorGroundDistance(p1, m_avPoints[DOOR_POINT_THRESHOLD]) < DoorGroundDistance(p1, pUnit->vWorldPos)) {
            Driver().SetPlannerFlag(pUnit, true);
            m_nState = DOOR_RELEASED;
        }
        return;
    }
    // Still standing inside: put it at the inner point, facing out of the door.
    if (m_pBuilding)
        pUnit->CopyTransform(m_pBuilding);
    pUnit->SetPosition(p1);
    pUnit->RotateY(m_fAngle * kDegreesToRadians);
    pUnit->QuantizeTransform();
    // The placing above is repeated on each step until the opening animation has stopped; only
    // then does the unit get its path.
    if (pModelAnim && pModelAnim->m_dwState != ANIM_STOPPED)
        return;
    Driver().ClearPath(pUnit);
    Driver().AddPathPoint(pUnit, m_avPoints[DOOR_POINT_DOOR], 2.0f, 0);
    Driver().AddPathPoint(pUnit, m_avPoints[DOOR_POINT_THRESHOLD], 5.0f, 0);
    const Vec3 vLeave = LeavePointFor(pUnit);
    Driver().AddPathPoint(pUnit, vLeave, 10.0f, 0);
    MoveTo(pUnit, vLeave);
    // Units in the cells of the door and of the leave point are asked aside, so that they don't
    // block the way out.
    ClearTheWay(pUnit, m_avPoints[DOOR_POINT_DOOR], 10.0f);
    ClearTheWay(pUnit, vLeave, 15.0f);
}

void CDoor::ClearTheWay(CGameObject* pUnit, const Vec3& vCell, float fDistance)
{
    const CGridCell* pCell = FindGridCell(vCell.x, vCell.z);
    if (!pCell)
        return;
    // Taken first: a unit sent away may be filed anew while the others are still to come.
    std::vector<CGameObject*> objects;
    for (CGameObject* p = pCell->pFirstObject; p; p = p->m_pNextInCell)
        objects.push_back(p);
    for (CGameObject* p : objects) {
        // Units with every bit of STATE_MOVING_KEPT set are left where they are.
        if (p == pUnit || !IsMovingUnit(p) || (p->State & STATE_MOVING_KEPT) == STATE_MOVING_KEPT)
            continue;
        // Only units of allied players are sent off; others in the cell stay.
        if (!ArePlayersAllied(p->m_wPlayer, pUnit->m_wPlayer))
            continue;
        // The point to move away from is the door in both calls, even when the cell searched is
        // the one at the leave point.
        Driver().MoveAway(p, m_avPoints[DOOR_POINT_DOOR], fDistance);
    }
}

void CDoor::ReleaseStep(CGameObject* pUnit)
{
    // The same target is ordered again now that LeavingStep has turned the planner flag on. The
    // containment ends here, before Reset lets the door forget the unit.
    MoveTo(pUnit, Driver().CurrentTarget(pUnit));
    pUnit->m_oiContainedBy = kNoObject;
    Reset();
}

uint32_t CDoor::ComputeChecksum() const
{
    // Summed are the state, the ground position of each point, the angle and the unit's index. The
    // heights and the animation are left out.
    uint32_t dwSum = UpdateChecksum(0, &m_nState, 4, 0);
    for (const Vec3& v : m_avPoints) {
        dwSum = UpdateChecksum(dwSum, &v.x, 4, 1);
        dwSum = UpdateChecksum(dwSum, &v.z, 4, 1);
    }
    dwSum = UpdateChecksum(dwSum, &m_fAngle, 4, 1);
    return UpdateChecksum(dwSum, &m_oiUnit, 2, 0);
}

void CDoor::Dump(int nLevel) const
{
    const CGameObject* pUnit = GetGameObject(m_oiUnit);
    const char* pszName = "nobody";
    if (pUnit && pUnit->m_pSpec && pUnit->m_pSpec->pszName)
        pszName = pUnit->m_pSpec->pszName;
    else if (pUnit)
        pszName = "a unit";
    TracePrint(nLevel, "Door: oi=%d state=%d anim=%d (%d to %d) does %s have a m_pAnimObject", m_oiUnit, m_nState,
               pModelAnim ? pModelAnim->m_nCurrent : 0, pModelAnim ? pModelAnim->m_nFirst : 0,
               pModelAnim ? pModelAnim->m_nLast : 0, pszName);
}

void CDoor::SaveRecord(std::vector<uint8_t>& out) const
{
    // A running model animation marks the open model; LoadRecord uses this flag to choose the
    // model again.
    PutU32(out, pModelAnim ? 1u : 0u);
    C3DObject::Save(out);
    PutU32(out, uint32_t(m_nState));
    for (const Vec3& v : m_avPoints) {
        PutF32(out, v.x);
        PutF32(out, v.y);
        PutF32(out, v.z);
    }
    PutF32(out, m_fAngle);
    // The index is written low byte first. The fields after the node take 70 bytes: state at 0,
    // five points from 4, angle at 64, unit at 68.
    out.push_back(uint8_t(m_oiUnit));
    out.push_back(uint8_t(m_oiUnit >> 8));
}

bool CDoor::LoadRecord(const uint8_t* pData, uint32_t dwLength)
{
    // The whole record is checked before anything of the door changes.
    if (!pData || dwLength < kBuildingRecordFlagBytes + NODE_RECORD_BYTES)
        return false;
    const uint32_t dwOpen = GetU32(pData);
    if (dwOpen > 1)
        return false;
    const uint8_t* pNode = pData + kBuildingRecordFlagBytes;
    const uint32_t dwNodeRoom = dwLength - kBuildingRecordFlagBytes;
    // A nonzero value at this offset says that an animation record follows the node, which moves
    // the door's fields back by its size.
    const bool bController = GetU32(pNode + 36) != 0;
    if (!AreFiniteF32(pNode + 4, 6))
        return false;
    const uint32_t dwNodeBytes = NODE_RECORD_BYTES + (bController ? CModelAnimController::MODEL_RECORD_BYTES : 0);
    if (dwNodeRoom < dwNodeBytes)
        return false;
    if (bController) {
        // Loaded into a throwaway controller first, so that a bad animation record is refused
        // while the door is still unchanged.
        CModelAnimController probe;
        if (!probe.Load(pNode + NODE_RECORD_BYTES, dwNodeRoom - NODE_RECORD_BYTES, g_dwGameTime))
            return false;
    }
    const uint8_t* pFields = pNode + dwNodeBytes;
    const uint32_t dwFieldRoom = dwNodeRoom - dwNodeBytes;
    // A record may end after the node; the state, points, angle and unit then keep their present
    // values.
    if (dwFieldRoom > 0) {
        if (dwFieldRoom < DOOR_FIELDS_BYTES)
            return false;
        const int32_t nState = int32_t(GetU32(pFields));
        const uint16_t oi = uint16_t(pFields[68] | pFields[69] << 8);
        // The state must be one of the door's own, and the index either kNoObject or below
        // kMaxObjects, because both are used later without another check.
        if (nState < DOOR_IDLE || nState > DOOR_RELEASED || (oi != kNoObject && oi >= kMaxObjects))
            return false;
        // The door's points and its angle.
        if (!AreFiniteF32(pFields + 4, 3 * DOOR_POINTS + 1))
            return false;
    }

    C3DModel* pWanted = dwOpen ? m_pOpenModel : m_pClosedModel;
    // The model is settled before the node is loaded, so that the restored animation state meets
    // the model it was saved with.
    if (pModel != pWanted)
        SetModel(pWanted);
    C3DObject::Load(pNode, dwNodeRoom, g_dwGameTime);
    if (dwFieldRoom == 0)
        return true;
    m_nState = int32_t(GetU32(pFields));
    for (int i = 0; i < DOOR_POINTS; ++i) {
        const uint8_t* p = pFields + 4 + 12 * i;
        m_avPoints[i] = Vec3(GetF32(p), GetF32(p + 4), GetF32(p + 8));
    }
    m_fAngle = GetF32(pFields + 64);
    m_oiUnit = uint16_t(pFields[68] | pFields[69] << 8);
    return true;
}
