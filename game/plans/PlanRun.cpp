// Running battle plans: squads sent from waypoint to waypoint by the schedule.
#include "plans/PlanRun.h"

#include "3derr.h"

#include "plans/BattlePlan.h"
#include "plans/Formation.h"

#include "match/GameMessage.h"
#include "match/LocalDelivery.h"
#include "match/MovementOrders.h"
#include "movement/Navigator.h"
#include "movement/Octagonal.h"
#include "objects/GameObject.h"
#include "objects/Moveable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

// A unit with either of these bits set is tested against the smaller arrival radius in
// CPlanSquad::Update.
constexpr uint32_t kMovingBits = STATE_MOVING | STATE_STOPPED_KEPT;
// A unit 185 from its target counts as arrived when it stands, but not while it still moves.
constexpr float kArrivedMoving = 170.0f;
constexpr float kArrivedStanding = 200.0f;

// The unit of the id while it lives: in the object table and not destroyed.
CMoveable* LivingUnit(uint16_t oi)
{
    // The id is tested first, so kNoObject is never looked up. Callers skip a null result, which
    // lets dead ids stay in a list for a while.
    CGameObject* pObject = oi == kNoObject ? nullptr : GetGameObject(oi);
    if (!pObject || (pObject->State & STATE_DESTROYED) || !(pObject->Type & TYPE_MOVING)) return nullptr;
    return AsMoveable(pObject);
}

void Send(const std::vector<uint8_t>& message)
{
    SendGameMessage(reinterpret_cast<const CGameMessage*>(message.data()));
}

std::vector<uint8_t> MoveOrder(float x, float z, const uint16_t* pIds, int nCount)
{
    // A 30-byte head and two bytes per id: three units make 36 bytes. The zero fill covers the
    // head bytes that are not written below, such as those between x and z. nCount must not be
    // negative, as it sizes the buffer.
    std::vector<uint8_t> m(30 + 2 * size_t(nCount), 0);
    WriteMessageI32(m.data(), 0, CMD_MOVE_TO);
    WriteMessageI32(m.data(), 4, int32_t(m.size()));
    WriteMessageF32(m.data(), 12, x);
    WriteMessageF32(m.data(), 20, z);
    WriteMessageU16(m.data(), 28, uint16_t(nCount));
    for (int i = 0; i < nCount; ++i)
        WriteMessageU16(m.data(), 30 + 2 * size_t(i), pIds[i]);
    return m;
}

// Whether the squad's living units follow one leader already (the leader among them).
bool FollowsOneLeader(const CObjectIdList& units)
{
    const CGameObject* pLeader = nullptr;
    bool bAny = false;
    for (int i = 0; i < units.GetCount(); ++i) {
        CMoveable* pUnit = LivingUnit(units[i]);
        if (!pUnit) continue;
        const CNavigator& nav = pUnit->m_Navigator;
        // One living unit that does not follow is enough to say no, and IssueOrder then orders the
        // formation again.
        if (nav.m_mt != MOVE_FOLLOW) return false;
        // The leader has no leader of its own but holds the formation, so it stands for itself and
        // compares equal to what its followers point to.
        const CGameObject* p = nav.m_pLeader ? nav.m_pLeader : (nav.m_pFormation ? pUnit : nullptr);
        if (!p || (pLeader && p != pLeader)) return false;
        pLeader = p;
        bAny = true;
    }
    // A list without a living unit follows nobody.
    return bAny;
}

} // namespace

std::vector<uint8_t> BuildPlanRouteOrder(const float afTarget[3], int32_t nFireOrder, const char* pszFormation,
                                         float fSpeedLimit, const uint16_t* pIds, int nCount)
{
    // A negative count becomes 0, and ids beyond kPlanRouteMaxUnits are left out of the order.
    nCount = std::clamp(nCount, 0, kPlanRouteMaxUnits);
    std::vector<uint8_t> m(size_t(kPlanRouteIds) + 2 * size_t(nCount), 0);
    WriteMessageI32(m.data(), 0, CMD_PLAN_ROUTE);
    WriteMessageI32(m.data(), 4, int32_t(m.size()));
    for (int i = 0; i < 3; ++i)
        WriteMessageF32(m.data(), 12 + 4 * size_t(i), afTarget[i]);
    WriteMessageI32(m.data(), 24, nFireOrder);
    // At most kPlanRouteNameBytes - 1 characters are copied into the zeroed buffer, so the name
    // stays terminated. A null name leaves the field empty.
    if (pszFormation)
        std::memcpy(m.data() + kPlanRouteName, pszFormation, strnlen(pszFormation, kPlanRouteNameBytes - 1));
    WriteMessageF32(m.data(), 92, fSpeedLimit);
    WriteMessageU16(m.data(), 96, uint16_t(nCount));
    for (int i = 0; i < nCount; ++i)
        WriteMessageU16(m.data(), size_t(kPlanRouteIds) + 2 * size_t(i), pIds[i]);
    return m;
}

// ---- Members ------------------------------------------------------------------------------------

void CPlanSquadMember::Detach()
{
    // RemoveUnit destroys this very member, so nothing of it may be touched after the call.
    if (CPlanSquad* p = pSquad) p->RemoveUnit(oi);
}

// ---- Squads -------------------------------------------------------------------------------------

CPlanSquad::CPlanSquad(const uint16_t* pIds, int nCount)
{
    // Members start as NEW and cannot arrive before IssueOrder has set them MOVING.
    AddUnits(pIds, nCount);
    m_nState = MOVING;
}

CPlanSquad::~CPlanSquad() { Disband(); }

// Takes the living units among the ids into this squad. A unit belongs to one squad at a time, and
// its m_pPlanMember is the link that tells which.
void CPlanSquad::AddUnits(const uint16_t* pIds, int nCount)
{
    for (int i = 0; i < nCount; ++i) {
        CMoveable* pUnit = LivingUnit(pIds[i]);
        if (!pUnit) continue;
        auto* pMember = static_cast<CPlanSquadMember*>(pUnit->m_pPlanMember);
        if (pMember && pMember->pSquad != this) {
            // Unlink frees the old member, so the pointer to it is dropped at once and a new
            // member is made below.
            pMember->pSquad->Unlink(pIds[i]);
            pMember = nullptr;
        }
        // This also catches an id given twice: the first pass has already linked the unit to this
        // squad.
        if (pMember || m_Units.Contains(pIds[i])) continue;
        auto member = std::make_unique<CPlanSquadMember>();
        member->pSquad = this;
        member->oi = pIds[i];
        m_Units.Add(pIds[i]);   // a full list keeps the member still
        // The unit keeps a raw pointer. It survives growth of m_Members, because the vector moves
        // the owning pointers and not the members.
        pUnit->m_pPlanMember = member.get();
        m_Members.push_back(std::move(member));
    }
}

// Undoes AddUnits for one id. The unit's pointer is cleared before the member is freed, so it
// never points to a dead member.
void CPlanSquad::Unlink(uint16_t oi)
{
    CGameObject* pObject = oi == kNoObject ? nullptr : GetGameObject(oi);
    // LivingUnit is not used here, since a unit marked destroyed must lose its pointer too.
    if (CMoveable* pUnit = pObject ? AsMoveable(pObject) : nullptr) pUnit->m_pPlanMember = nullptr;
    m_Units.Remove(oi);
    for (auto it = m_Members.begin(); it != m_Members.end(); ++it)
        if ((*it)->oi == oi) {
            m_Members.erase(it);
            break;
        }
}

void CPlanSquad::RemoveUnit(uint16_t oi)
{
    // Also while the unit is being destroyed: it is still in the object table.
    if (oi == kNoObject || !GetGameObject(oi)) return;
    Unlink(oi);
}

void CPlanSquad::ComputeSlowestSpeed()
{
    // Starting from kNoSpeed, a squad without living units ends with 9999.
    m_fSlowestSpeed = kNoSpeed;
    for (const auto& m : m_Members)
        if (CMoveable* pUnit = LivingUnit(m->oi)) m_fSlowestSpeed = std::min(m_fSlowestSpeed, pUnit->m_Navigator.GetSpeed());
}

// Projects the units onto the line between the two waypoints and turns the share covered into plan
// time. Before a second waypoint is set there is no line, and the result is 0.
float CPlanSquad::Progress() const
{
    if (!m_pPrevious || !m_pCurrent) return 0.0f;
    if (m_nState != MOVING) return m_pCurrent->fDeparture;
    const float dx = m_pCurrent->x - m_pPrevious->x, dz = m_pCurrent->z - m_pPrevious->z;
    float fLen2 = dx * dx + dz * dz;
    // Two waypoints on the same spot would otherwise divide by zero.
    if (fLen2 < 1.0f) fLen2 = 1.0f;
    float m = 1.0f, sx = 0.0f, sz = 0.0f;
    int n = 0;
    for (int i = 0; i < m_Units.GetCount(); ++i) {
        const CMoveable* pUnit = LivingUnit(m_Units[i]);
        if (!pUnit) continue;
        // The share is 0 at the previous waypoint and 1 at the current one; it is negative for a
        // unit behind the start.
        const float a = ((pUnit->vWorldPos.x - m_pPrevious->x) * dx + (pUnit->vWorldPos.z - m_pPrevious->z) * dz) / fLen2;
        m = std::min(m, a);
        sx += pUnit->vWorldPos.x;
        sz += pUnit->vWorldPos.z;
        ++n;
    }
    if (n == 0) return 0.0f;
    const float ax = sx / float(n), az = sz / float(n);
    const float t = ((ax - m_pPrevious->x) * dx + (az - m_pPrevious->z) * dz) / fLen2;
    // The unit furthest back weighs 80 percent and the squad's average position 20. With 0.5 and
    // 0.75, w is 0.55; a departure at 20 and an arrival at 60 then give 0.45 * 20 + 0.55 * 60 =
    // 42.
    const float w = 0.8f * m + 0.2f * t;
    const float f = (1.0f - w) * m_pPrevious->fDeparture + w * m_pCurrent->fArrival;
    return f < 0.0f ? 0.0f : (f > 100.0f ? 100.0f : f);
}

void CPlanSquad::IssueOrder()
{
    if (!m_pCurrent) return;
    const CPlanLeg* pLeg = m_pCurrent->pLeg;
    // Without a leg or units the order carries fire order 0, an empty formation name and no speed
    // limit.
    const bool bLeg = pLeg && !m_Units.IsEmpty();
    const float afTarget[3] = {m_pCurrent->x, 0.0f, m_pCurrent->z};
    const char* pszFormation = bLeg ? pLeg->szFormation : "";
    // The leg's formation is ordered here, once, with this machine's library: the route order
    // then finds the units following and only moves them on.
    if (bLeg && PlanRouteNamesFormation(pszFormation) && !FollowsOneLeader(m_Units))
        ApplyFormationByName(pszFormation, m_Units);
    // A leg not scheduled yet (or of a squad without speed) has no speed to limit the units to.
    const bool bLimit = bLeg && pLeg->bSpeed && pLeg->fSpeed > 0.0f && std::isfinite(pLeg->fSpeed);
    Send(BuildPlanRouteOrder(afTarget, bLeg ? pLeg->nFireOrder : 0, pszFormation, bLimit ? pLeg->fSpeed : -1.0f,
                             m_Units.Ids(), m_Units.GetCount()));
    // The members must travel again, or Update would take their last arrival for this one.
    // SetWaypoint has to run first, since members without a waypoint are passed over.
    for (auto& m : m_Members)
        if (m->pWaypoint) m->nState = CPlanSquadMember::MOVING;
}

void CPlanSquad::SetWaypoint(CPlanWaypoint* pWaypoint)
{
    // The old waypoint is kept as the start of the line that Progress measures along.
    m_pPrevious = m_pCurrent;
    m_pCurrent = pWaypoint;
    for (auto& m : m_Members)
        m->pWaypoint = pWaypoint;
}

void CPlanSquad::Begin()
{
    // Both are cleared so that the first waypoint gets no previous one, also when the squad starts
    // a second time.
    m_pCurrent = m_pPrevious = nullptr;
    if (m_pItem && m_pItem->pFirst) {
        SetWaypoint(m_pItem->pFirst);
        IssueOrder();
        m_nState = MOVING;
    }
}

// Stops the units but leaves the squad's state alone, so a paused run still knows which squads
// were moving or waiting.
void CPlanSquad::Halt()
{
    if (!m_Units.IsEmpty()) m_Units.SendStopOrder(false);
}

void CPlanSquad::Stop()
{
    Halt();
    m_nState = IDLE;
}

bool CPlanSquad::Update(uint32_t dwGameTime)
{
    // An empty squad reports itself finished, and the run then destroys it.
    if (m_Members.empty()) return false;
    bool bAllArrived = true;
    for (auto& m : m_Members) {
        if (m->nState == CPlanSquadMember::MOVING) {
            if (CMoveable* pUnit = LivingUnit(m->oi)) {
                const float fRadius = (pUnit->State & kMovingBits) ? kArrivedMoving : kArrivedStanding;
                // Each unit is measured against its own navigator's target and not against the
                // waypoint.
                const Vec3 vTarget = *pUnit->m_Navigator.GetCurrentTarget();
                if (OctagonalLength(pUnit->vWorldPos.x - vTarget.x, pUnit->vWorldPos.z - vTarget.z) < fRadius)
                    m->nState = CPlanSquadMember::ARRIVED;
            }
        }
        // An arrival holds until the next IssueOrder, even if the unit is pushed away meanwhile.
        bAllArrived = bAllArrived && m->nState == CPlanSquadMember::ARRIVED;
    }
    // The code runs on into the departure test, so a late squad does not lose a slice: arriving at
    // 5200 for a departure at 5000, it waits and leaves in the same call.
    if (m_nState == MOVING && bAllArrived) {
        m_nState = WAITING;
        EngineTrace("Plan squad %d waits at %u until %u", int(m_nIndex), unsigned(dwGameTime),
                    m_pCurrent ? unsigned(m_pCurrent->dwDeparture) : 0u);
    }
    // The departure moment itself still counts as waiting; the squad leaves in the first slice
    // after it.
    if (m_nState == WAITING && m_pCurrent && dwGameTime > m_pCurrent->dwDeparture) {
        if (m_pCurrent->pNext) {
            m_nState = MOVING;
            EngineTrace("Plan squad %d leaves at %u (departure %u)", int(m_nIndex), unsigned(dwGameTime),
                        unsigned(m_pCurrent->dwDeparture));
            SetWaypoint(m_pCurrent->pNext);
            IssueOrder();
        } else {
            Halt();
            m_nState = FINISHED;
            EngineTrace("Plan squad %d has finished at %u", int(m_nIndex), unsigned(dwGameTime));
            return false;
        }
    }
    return true;
}

void CPlanSquad::Disband()
{
    // The item is released first, as the timeline asks its pSquad for progress and must not find a
    // dead squad.
    if (m_pItem) m_pItem->pSquad = nullptr;
    m_pItem = nullptr;
    while (!m_Members.empty())
        Unlink(m_Members.back()->oi);
}

// ---- Runs ---------------------------------------------------------------------------------------

CPlanRun::CPlanRun(CBattlePlan* pPlan) : m_pPlan(pPlan) {}

CPlanRun::~CPlanRun()
{
    // The squads go before the plan is cleared, because their destructors write to the plan's
    // items.
    m_Squads.clear();
    if (m_pPlan) m_pPlan->Clear();
}

void CPlanRun::Start(uint32_t dwGameTime)
{
    if (m_nState == RUNNING) return;
    // Resuming keeps the squads and their waypoints and times the schedule from now. Begin is not
    // called, as it would send them back to the first waypoint.
    if (m_nState == PAUSED) {
        m_nState = RUNNING;
        m_dwStart = dwGameTime;
        if (m_pPlan) m_pPlan->ComputeSchedule(m_dwStart);
        return;
    }
    m_nState = RUNNING;
    // Squads assigned before the start are kept; only a run without any shares out the selection.
    if (m_Squads.empty()) AssignSelection(g_OwnSelection);
    m_dwStart = dwGameTime;
    // The schedule comes before Begin, whose orders read the speeds of the legs.
    m_dwDuration = m_pPlan ? m_pPlan->ComputeSchedule(m_dwStart) : 0;
    for (auto& s : m_Squads)
        s->Begin();
}

// Works as a switch: a second call resumes the run. An idle or aborted run is left as it is.
void CPlanRun::Pause(uint32_t dwGameTime)
{
    if (m_nState == RUNNING) {
        m_nState = PAUSED;
        for (auto& s : m_Squads)
            s->Halt();
    } else if (m_nState == PAUSED) {
        Start(dwGameTime);
    }
}

void CPlanRun::Abort()
{
    // The squads stay in the run, so a later Start sends the same units from the first waypoint.
    m_nState = ABORTED;
    for (auto& s : m_Squads)
        s->Stop();
}

void CPlanRun::Update(uint32_t dwGameTime)
{
    if (m_nState != RUNNING || m_Squads.empty()) return;
    for (size_t i = 0; i < m_Squads.size();) {
        if (m_Squads[i]->Update(dwGameTime)) {
            ++i;
            continue;
        }
        // The next squad slides into this index, so i is not advanced. Destroying the squad also
        // frees its units and its item.
        m_Squads.erase(m_Squads.begin() + std::ptrdiff_t(i));
    }
    if (m_pPlan) m_dwDuration = m_pPlan->ComputeSchedule(m_dwStart);
    if (m_Squads.empty()) {
        m_nState = IDLE;
        EngineTrace("Plan run \"%s\" is over: state %d", m_strName.c_str(), int(m_nState));
    }
}

void CPlanRun::AssignUnits(const uint16_t* pIds, int nCount)
{
    if (!m_pPlan || m_pPlan->nItems == 0 || !m_pPlan->pSelectedItem) return;
    CPlanItem* pItem = m_pPlan->pSelectedItem;
    if (CPlanSquad* pSquad = pItem->pSquad) {
        pSquad->AddUnits(pIds, nCount);
        pSquad->ComputeSlowestSpeed();
    } else {
        auto squad = std::make_unique<CPlanSquad>(pIds, nCount);
        squad->ComputeSlowestSpeed();
        squad->m_pItem = pItem;
        // Squad and item point at each other without owning; Disband undoes the link.
        pItem->pSquad = squad.get();
        squad->m_nIndex = int32_t(m_Squads.size());
        m_Squads.push_back(std::move(squad));
    }
    if (pItem->pFirst && nCount > 0) Send(MoveOrder(pItem->pFirst->x, pItem->pFirst->z, pIds, nCount));
}

void CPlanRun::AssignSelection(const CObjectIdList& selection)
{
    // Old squads go first, so the items are free and AssignUnits makes new squads.
    m_Squads.clear();
    if (!m_pPlan || m_pPlan->nItems == 0) return;
    const int nCount = selection.GetCount();
    const int nShare = nCount / m_pPlan->nItems;
    int nCursor = 0;
    for (CPlanItem* p = m_pPlan->pFirst; p; p = p->pNext) {
        int nEnd = nCursor + nShare;
        // The last share takes the remainder: 10 units over 3 items give 3, 3 and 4.
        if (nEnd + nShare > nCount) nEnd = nCount;
        // AssignUnits works on the selected item, so the selection moves along and ends on the
        // last item.
        m_pPlan->pSelectedItem = p;
        AssignUnits(selection.Ids() + nCursor, nEnd - nCursor);
        nCursor = nEnd;
    }
}

void CPlanRun::RemoveSquad(CPlanSquad* pSquad)
{
    for (auto it = m_Squads.begin(); it != m_Squads.end(); ++it)
        if (it->get() == pSquad) {
            m_Squads.erase(it);
            return;
        }
}

// ---- The run list -------------------------------------------------------------------------------

void CPlanRunList::Add(std::unique_ptr<CPlanRun> pRun)
{
    // The counter is not lowered by Remove, so numbers are not reused. A plan "North" added third
    // is named "North (3)".
    pRun->m_nNumber = ++m_nCount;
    pRun->m_strName = (pRun->m_pPlan ? pRun->m_pPlan->strName : std::string()) + " (" + std::to_string(pRun->m_nNumber) + ")";
    m_Runs.push_back(std::move(pRun));
}

std::unique_ptr<CPlanRun> CPlanRunList::Remove(CPlanRun* pRun)
{
    for (auto it = m_Runs.begin(); it != m_Runs.end(); ++it)
        if (it->get() == pRun) {
            // The run is moved out before the erase, which would otherwise destroy it.
            std::unique_ptr<CPlanRun> p = std::move(*it);
            m_Runs.erase(it);
            return p;
        }
    return nullptr;
}

CPlanRun* CPlanRunList::Find(const char* pszName) const
{
    for (const auto& p : m_Runs)
        if (pszName && p->m_strName == pszName) return p.get();
    return nullptr;
}

void CPlanRunList::UpdateAll(uint32_t dwGameTime)
{
    for (size_t i = 0; i < m_Runs.size(); ++i)
        m_Runs[i]->Update(dwGameTime);
}
