// Computer-player tasks: the model, membership, requests, chains and the task table.
#include "AITask.h"

#include "AIDefenceOrder.h"
#include "AIOrders.h"
#include "CompPlayer.h"
#include "ScoutPoint.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "movement/RouteGraph.h"
#include "objects/Armed.h"
#include "objects/GameObject.h"
#include "objects/UnitRecord.h"

#include <cstring>

// Holds the computer players' tasks and the links around them: the table per player, chains,
// member lists, unit requests and the references of targets. CreateTask picks a class, whose
// constructor takes the wanted unit and group size from the owner's preferences through SetRole,
// and Register then gives the task its slot. Units and requests name a task by that slot index, so
// a task should be registered before AddMember or RequestUnits runs. The table holds plain
// pointers: a chain deletes its tasks, and the destructor clears the slot.
int32_t g_aAITaskCount[8] = {};
CAITask* g_aAITasks[8][kAIMaxTasksPerPlayer] = {};

namespace {

// Bounds the walks of a chain, so that links forming a ring end in a throw and not in an endless
// loop.
constexpr int kChainWalkLimit = 10000;

bool IsPlayerNumber(int n) { return n >= 0 && n < 8; }

// The unit record index of an object, -1 without a unit record.
int SpecIndexOf(const CGameObject* pObject) { return pObject->m_pSpec ? pObject->m_pSpec->nIndex : -1; }

// Sends the stance message (type 35) for one unit: +12 its attack mode, +16 the stance,
// +20 count 1, +22 the unit.
void IssueStance(CGameObject* pUnit, int nStance)
{
    const CArmed* pArmed = AsArmed(pUnit);
    // Bytes 8 to 11 are not written below and stay zero.
    uint8_t abMessage[24] = {};
    WriteMessageI32(abMessage, 0, CMD_SET_ATTACK_MODE);
    WriteMessageI32(abMessage, 4, int32_t(sizeof(abMessage)));
    WriteMessageI32(abMessage, 12, pArmed ? pArmed->AM : 0);
    WriteMessageI32(abMessage, 16, nStance);
    WriteMessageU16(abMessage, 20, 1);
    WriteMessageU16(abMessage, 22, pUnit->m_oi);
    IssueComputerOrder(reinterpret_cast<const CGameMessage*>(abMessage));
}

} // namespace

// ---- The member list.

bool CAITaskMembers::Add(uint16_t oi)
{
    if (m_nCount < 0 || m_nCount >= kAIGroupCapacity) return false;
    m_aoiMembers[m_nCount++] = oi;
    return true;
}

bool CAITaskMembers::Remove(uint16_t oi)
{
    const int i = Find(oi);
    if (i < 0) return false;
    // The order is not kept: removing 5 from {5, 7, 9} leaves {9, 7}. The last entry itself is
    // just copied onto itself and then cut off by the count.
    m_aoiMembers[i] = m_aoiMembers[m_nCount - 1];
    --m_nCount;
    return true;
}

int CAITaskMembers::Find(uint16_t oi) const
{
    for (int i = 0; i < m_nCount && i < kAIGroupCapacity; ++i)
        if (m_aoiMembers[i] == oi) return i;
    return -1;
}

// ---- Construction and roles.

CAITask::CAITask() = default;

CAITask::CAITask(CCompPlayer* pOwner, int nDomain, int nRole, int nTemplate)
    : m_nDomain(nDomain), m_nTemplate(nTemplate), m_pOwner(pOwner)
{
    if (pOwner) m_nPlayer = pOwner->m_nPlayer;
    // During this constructor a derived SetRole cannot run yet, so each derived constructor calls
    // its own version again.
    CAITask::SetRole(nRole);
}

CAITask::~CAITask()
{
    // A task that goes leaves no slot of the table naming it.
    if (IsPlayerNumber(m_nPlayer) && m_nTableIndex >= 0 && m_nTableIndex < kAIMaxTasksPerPlayer &&
        g_aAITasks[m_nPlayer][m_nTableIndex] == this)
        g_aAITasks[m_nPlayer][m_nTableIndex] = nullptr;
}

bool CAITask::NeedsUnits() { return m_Members.m_nCount < m_nWantedSize; }

void CAITask::RequestUnits()
{
    // One request at a time: a task short of three units asks for the next only after AddMember
    // has removed the request for the one that came.
    if (m_Requests.m_nCount != 0 || m_Members.m_nCount >= m_nWantedSize) return;
    auto* pRequest = new CAIRequest;
    pRequest->m_nSpec = m_nWantedSpec;
    pRequest->m_nTaskIndex = m_nTableIndex;
    m_Requests.AddFirst(pRequest);
}

void CAITask::SetRole(int nRole)
{
    // Role 0 leaves kind, unit and size as they are. The derived versions carry on after this
    // return and still set their own kind.
    if (nRole == 0) return;
    m_nRole = nRole;
    m_nKind = AI_TASK_GROUND;
    // Without an owner, or with an index out of range, the role and kind are set but the wanted
    // unit and size stay unchanged.
    if (!m_pOwner || m_nDomain < 0 || m_nDomain >= kAIDomainCount || m_nTemplate < 0 ||
        m_nTemplate >= kAITemplateCount)
        return;
    const CAIUnitTemplate& t = m_pOwner->m_Prefs.m_aDomains[m_nDomain].m_aTemplates[m_nTemplate];
    m_nWantedSpec = t.m_nSpec;
    m_nWantedSize = t.m_nGroupSize;
    // Capture the Flag spreads the forces over the flags: fewer units per task.
    if (g_GameRules.IsCaptureTheFlag()) {
        const int nFlags = g_GameRules.GetFlagCount();
        if (nFlags > 5) {
            // A size of 12 becomes 6 with 6 to 20 flags and 3 with more than 20. A size of 3 with
            // 25 flags gives 0.75, which is raised to 1 so that the task still wants a unit.
            float fSize = float(m_nWantedSize) * (nFlags > 20 ? 0.25f : 0.5f);
            if (fSize < 1.0f) fSize = 1.0f;
            m_nWantedSize = FloatToInt(fSize);
        }
    }
    m_nReservedWord = t.m_nReservedWord;
}

CAISeaTask::CAISeaTask(CCompPlayer* pOwner, int nDomain, int nRole, int nTemplate)
    : CAITask(pOwner, nDomain, nRole, nTemplate)
{
    CAISeaTask::SetRole(nRole);
}

void CAISeaTask::SetRole(int nRole)
{
    CAITask::SetRole(nRole);
    // Must follow the base call, which sets the ground kind for any role but 0.
    m_nKind = AI_TASK_SEA;
}

CAIAirTask::CAIAirTask(CCompPlayer* pOwner, int nDomain, int nRole, int nTemplate)
    : CAITask(pOwner, nDomain, nRole, nTemplate)
{
    CAIAirTask::SetRole(nRole);
}

void CAIAirTask::SetRole(int nRole)
{
    CAITask::SetRole(nRole);
    m_nKind = AI_TASK_AIR;
}

CAIPostTask::CAIPostTask(CCompPlayer* pOwner, int nDomain, int nRole, int nTemplate)
    : CAITask(pOwner, nDomain, nRole, nTemplate)
{
    CAIPostTask::SetRole(nRole);
    m_bPostKnown = 0;
    m_nPurchaseState = AI_POST_IDLE;
}

void CAIPostTask::SetRole(int nRole)
{
    CAITask::SetRole(nRole);
    m_nKind = AI_TASK_POST;
    m_nWantedTurrets = 1;
    m_nWantedGuards = 1;
    if (m_pOwner && m_nDomain >= 0 && m_nDomain < kAIDomainCount) {
        const CAIPrefsDomain& d = m_pOwner->m_Prefs.m_aDomains[m_nDomain];
        // Both records are filled in whichever of the two templates the post was made from, since
        // a post wants turrets and guards alike.
        m_nTurretSpec = d.m_aTemplates[0].m_nSpec;
        m_nGuardSpec = d.m_aTemplates[2].m_nSpec;
    }
    m_dwPurchaseDeadline = int32_t(g_dwGameTime);
}

CAITask* MakeTaskOfKind(int nKind)
{
    CAITask* pTask = nullptr;
    switch (nKind) {
    case AI_TASK_POOL: return new CAITask;
    case AI_TASK_GROUND: pTask = new CAITask(nullptr, 0, 0, kAINoTemplate); break;
    case AI_TASK_SEA: pTask = new CAISeaTask(nullptr, 0, 0, kAINoTemplate); break;
    case AI_TASK_AIR: pTask = new CAIAirTask(nullptr, 0, 0, kAINoTemplate); break;
    case AI_TASK_POST: pTask = new CAIPostTask(nullptr, 0, 0, kAINoTemplate); break;
    default: return nullptr;
    }
    // Needed for the ground task: role 0 makes SetRole return early, which leaves its kind at the
    // pool's 0.
    pTask->m_nKind = nKind;
    return pTask;
}

bool CAITask::Register()
{
    if (!IsPlayerNumber(m_nPlayer)) return false;
    // The count doubles as the next free slot. Deleting a task does not lower it, so deleted tasks
    // still use up room until the table is reset.
    const int nSlot = g_aAITaskCount[m_nPlayer];
    if (nSlot < 0 || nSlot >= kAIMaxTasksPerPlayer) return false;
    g_aAITasks[m_nPlayer][nSlot] = this;
    m_nTableIndex = nSlot;
    g_aAITaskCount[m_nPlayer] = nSlot + 1;
    return true;
}

CAITask* CCompPlayer::CreateTask(int nDomain, int nRole, int nTemplate)
{
    // A full table is refused before anything is allocated, so Register below does not meet one.
    if (!IsPlayerNumber(m_nPlayer) || g_aAITaskCount[m_nPlayer] >= kAIMaxTasksPerPlayer) return nullptr;
    // Template 18, meaning none, is accepted here, hence the test with > and not >=.
    if (nDomain < 0 || nDomain >= kAIDomainCount || nRole < 0 || nRole >= kAITaskRoles || nTemplate < 0 ||
        nTemplate > kAINoTemplate)
        return nullptr;
    CAITask* pTask = nullptr;
    // Tested before the domain, because templates 0 and 2 make a defence post in each domain.
    if (nTemplate == 0 || nTemplate == 2) pTask = new CAIPostTask(this, nDomain, nRole, nTemplate);
    else if (nDomain == 0) pTask = new CAITask(this, nDomain, nRole, nTemplate);
    else if (nDomain == 1) pTask = new CAISeaTask(this, nDomain, nRole, nTemplate);
    else pTask = new CAIAirTask(this, nDomain, nRole, nTemplate);
    pTask->Register();
    // The task is in the table but in no chain yet; linking it is left to the caller.
    return pTask;
}

// ---- Membership.

void CAITask::AddMember(uint16_t oi)
{
    if (oi == kNoObject) return;
    CGameObject* pUnit = GetGameObject(oi);
    if (!pUnit) return;
    // The steps below run whether or not the list had room.
    m_Members.Add(oi);
    if (pUnit->Type & 0x800) {
        // The arrival settles one request for this unit record, and an empty request list lets
        // RequestUnits ask again.
        m_Requests.RemoveSpec(SpecIndexOf(pUnit));
        pUnit->m_nAITask = m_nTableIndex;
    }
    const int nStance = (m_nRole == 4 || m_nRole == 5 || m_nRole == 6) ? 0 : 1;
    if (m_nRole == 3 && m_pScoutPoint && AsArmed(pUnit)) {
        // The guard's place: the scout point's route node. A recorded order, so that a replay
        // sets it too.
        const Vec3 vPost = m_pScoutPoint->m_pNode ? m_pScoutPoint->m_pNode->vPos : m_pScoutPoint->m_vPosition;
        uint8_t abMessage[kAIDefencePositionSize];
        BuildAIDefencePosition(abMessage, oi, vPost);
        IssueComputerOrder(reinterpret_cast<const CGameMessage*>(abMessage));
    }
    // Both bits of 0xA00 must be set; a plain test for non-zero would also pass units with only
    // one of them.
    if ((pUnit->Type & 0xA00) == 0xA00) IssueStance(pUnit, nStance);
}

void CAITask::RemoveMember(uint16_t oi)
{
    m_Members.Remove(oi);
    CGameObject* pUnit = oi == kNoObject ? nullptr : GetGameObject(oi);
    // A unit that has since joined another task keeps its new index. Moving from task 3 to task 5,
    // AddMember of 5 may run first and write 5; RemoveMember of 3 then leaves that alone.
    if (pUnit && pUnit->m_nAITask == m_nTableIndex) pUnit->m_nAITask = -1;
}

void CAITask::PurgeMembers()
{
    // The last entry moves into a gap and waits for the next purge.
    for (int i = 0; i < m_Members.m_nCount && i < kAIGroupCapacity; ++i) {
        const uint16_t oi = m_Members.m_aoiMembers[i];
        if (oi == kNoObject || !GetGameObject(oi)) RemoveMember(oi);
    }
}

int CAITask::CountMembersOfType(int nTypeCode) const
{
    int n = 0;
    for (int i = 0; i < m_Members.m_nCount && i < kAIGroupCapacity; ++i) {
        const uint16_t oi = m_Members.m_aoiMembers[i];
        const CGameObject* pUnit = oi == kNoObject ? nullptr : GetGameObject(oi);
        // The whole type word must match, unlike the bit tests in AddMember.
        if (pUnit && pUnit->Type == uint32_t(nTypeCode)) ++n;
    }
    return n;
}

bool CAITask::HasRequestFor(int nSpec) const { return m_Requests.Contains(nSpec); }

void CAITask::BindScoutPoint(CScoutPoint* pPoint)
{
    // The old point is let go first, or it would go on naming this task.
    ReleaseScoutPoint();
    m_pScoutPoint = pPoint;
    if (pPoint) pPoint->m_pTask = this;
}

void CAITask::ReleaseScoutPoint()
{
    // The point may have been bound to another task in the meantime; its back pointer then belongs
    // to that task.
    if (m_pScoutPoint && m_pScoutPoint->m_pTask == this) m_pScoutPoint->m_pTask = nullptr;
    m_pScoutPoint = nullptr;
}

// ---- Chains.

void CAITaskChain::Append(CAITask* pTask)
{
    if (!pTask) return;
    // The links live in the task itself, so it can be in only one chain at a time; appending it to
    // a second would cut the first.
    pTask->m_pNext = nullptr;
    pTask->m_pPrev = m_pLast;
    if (m_pLast) m_pLast->m_pNext = pTask;
    else m_pFirst = pTask;
    m_pLast = pTask;
}

void CAITaskChain::Add(CAITask* pTask)
{
    if (!pTask) return;
    Append(pTask);
    ++m_nCount;
    ++m_nCount2;
}

void CAITaskChain::UpdateAll()
{
    int nSteps = 0;
    // The next link is read after Update returns, so an Update must not delete its own task. Tasks
    // appended during the walk are updated too.
    for (CAITask* pTask = m_pFirst; pTask; pTask = pTask->m_pNext) {
        if (++nSteps > kChainWalkLimit) throw "loop sentry";
        pTask->Update();
    }
}

bool CAITaskChain::IsSatisfied(int nTemplate) const
{
    int nSteps = 0;
    for (CAITask* pTask = m_pFirst; pTask; pTask = pTask->m_pNext) {
        if (++nSteps > kChainWalkLimit) throw "loop sentry";
        if (pTask->m_nTemplate == nTemplate && pTask->NeedsUnits()) return false;
    }
    // Also the answer for an empty chain or one without a task of this template.
    return true;
}

void CAITaskChain::Free()
{
    CAITask* pTask = m_pFirst;
    m_pFirst = m_pLast = nullptr;
    while (pTask) {
        CAITask* pNext = pTask->m_pNext;
        // The destructor also clears the table slot, so GetAITask gives null for it from then on.
        delete pTask;
        pTask = pNext;
    }
}

// ---- Task references of a target.

void CAITaskRefList::Add(CAITask* pTask)
{
    // Duplicates are not looked for: a task added twice has two references, and Remove takes out
    // only the first.
    auto* pRef = new CAITaskRef;
    pRef->m_pTask = pTask;
    if (m_pTail) m_pTail->m_pNext = pRef;
    else m_pHead = pRef;
    m_pTail = pRef;
    ++m_nCount;
}

void CAITaskRefList::Remove(CAITask* pTask)
{
    CAITaskRef* pPrev = nullptr;
    for (CAITaskRef* pRef = m_pHead; pRef; pPrev = pRef, pRef = pRef->m_pNext) {
        if (pRef->m_pTask != pTask) continue;
        if (pPrev) pPrev->m_pNext = pRef->m_pNext;
        else m_pHead = pRef->m_pNext;
        // Removing the only reference makes the tail null, which the next Add relies on to set the
        // head.
        if (m_pTail == pRef) m_pTail = pPrev;
        delete pRef;
        --m_nCount;
        return;
    }
}

int CAITaskRefList::SumCommitted(int nDomain) const
{
    int nSum = 0;
    // Only word 0 of the committed numbers counts, and a task referenced twice is summed twice.
    for (const CAITaskRef* pRef = m_pHead; pRef; pRef = pRef->m_pNext)
        if (pRef->m_pTask && pRef->m_pTask->m_nDomain == nDomain) nSum += pRef->m_pTask->m_anCommitted[0];
    return nSum;
}

void CAITaskRefList::Free()
{
    CAITaskRef* pRef = m_pHead;
    while (pRef) {
        CAITaskRef* pNext = pRef->m_pNext;
        // Frees the reference only; the task it names lives on.
        delete pRef;
        pRef = pNext;
    }
    m_pHead = m_pTail = nullptr;
    m_nCount = 0;
}

// ---- The table.

CAITask* GetAITask(int nPlayer, int nIndex)
{
    if (!IsPlayerNumber(nPlayer) || nIndex < 0 || nIndex >= kAIMaxTasksPerPlayer) return nullptr;
    return g_aAITasks[nPlayer][nIndex];
}

void ResetAITaskTable()
{
    std::memset(g_aAITaskCount, 0, sizeof(g_aAITaskCount));
    // The tasks are forgotten here, not deleted. One destroyed later no longer finds itself in its
    // slot and leaves the table alone, even if a new task sits there.
    std::memset(g_aAITasks, 0, sizeof(g_aAITasks));
    ResetRouteNodeScoutPoints();
}
