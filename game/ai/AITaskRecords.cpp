// Computer-player task records in saved games: chains, the task kinds, their links, the task
// references of target records and the task counts. Readers check every count, player, table
// index and kind code; a damaged record fails the reader with the reason. From version 5 on a
// task's record ends with its purchase deadline, its committed words and the flag it claims, a
// defence post's with whether its position is known and its purchase state, and a task's
// links name its current target again: a loaded task goes on as it would have.
#include "AITask.h"

#include "AIRecordIO.h"
#include "CompPlayer.h"
#include "ScoutPoint.h"
#include "match/GameRules.h"
#include "match/Player.h"
#include "objects/Flag.h"
#include "objects/GameObject.h"

#include <cstring>
#include <memory>

namespace {

constexpr int kPlayers = 8;
// Unit record indices run below 155 per player.
constexpr int32_t kSpecLimit = 155;

CCompPlayer* g_pLoadingRecord = nullptr;
bool g_abSlotTaken[kPlayers][kAIMaxTasksPerPlayer] = {};

bool IsPlayerNumber(int32_t n) { return n >= 0 && n < kPlayers; }

// The computer player of a number named by a saved link: the record being read when it is
// that player's, else the player's own record (outside a record's reading).
CCompPlayer* LinkedCompPlayer(int32_t nPlayer)
{
    if (!IsPlayerNumber(nPlayer)) return nullptr;
    if (g_pLoadingRecord) return g_pLoadingRecord->m_nPlayer == nPlayer ? g_pLoadingRecord : nullptr;
    return g_aPlayers[nPlayer].m_pCompPlayer;
}

} // namespace

CCompPlayer* GetLoadingCompPlayer() { return g_pLoadingRecord; }

int32_t GetMatchFlagIndex(const CGameObject* pFlag)
{
    if (!pFlag) return -1;
    for (size_t i = 0; i < g_GameRules.m_apFlags.size(); ++i)
        if (g_GameRules.m_apFlags[i] == pFlag) return int32_t(i);
    return -1;
}

CAILoadScope::CAILoadScope(CCompPlayer* pRecord)
{
    g_pLoadingRecord = pRecord;
    std::memset(g_abSlotTaken, 0, sizeof(g_abSlotTaken));
}

CAILoadScope::~CAILoadScope() { g_pLoadingRecord = nullptr; }

// ---- The base record.

void CAITask::Save(CAIRecordWriter& out) const
{
    out.WriteI32(m_dwLastRoamTime);
    out.WriteI32(m_nRoamRoute);
    out.WriteI32(m_nKind);
    out.WriteI32(m_nTableIndex);
    out.WriteI32(m_nRole);
    out.WriteI32(m_nDomain);
    out.WriteI32(m_nTemplate);
    out.WriteI32(m_nPlayer);
    out.WriteI32(m_nWantedSpec);
    out.WriteI32(m_nWantedSize);
    out.WriteI32(m_nReservedWord);
    out.WriteU32(m_dwLastUpdate);
    out.WriteI32(m_nUpdateInterval);
    const int nMembers = m_Members.m_nCount < 0 ? 0 : (m_Members.m_nCount > kAIGroupCapacity ? kAIGroupCapacity : m_Members.m_nCount);
    out.WriteI32(nMembers);
    for (int i = 0; i < nMembers; ++i) out.WriteU16(m_Members.m_aoiMembers[i]);
    m_Candidates.Save(out);
    m_Requests.Save(out);
    // From version 5 on: the purchase deadline, the committed words and the flag claimed (its
    // index among the match's flags, -1 none).
    out.WriteI32(m_dwPurchaseDeadline);
    for (int32_t n : m_anCommitted) out.WriteI32(n);
    out.WriteI32(GetMatchFlagIndex(m_pClaimedFlag));
}

bool CAITask::Load(CAIRecordReader& in)
{
    int32_t an[13] = {};
    for (int32_t& n : an)
        if (!in.ReadI32(&n)) return false;
    const int32_t nKind = an[2], nIndex = an[3], nRole = an[4], nDomain = an[5], nTemplate = an[6], nPlayer = an[7];
    if (nKind != m_nKind) return in.Fail("task record of another kind than its chain entry");
    if (!IsPlayerNumber(nPlayer)) return in.Fail("task of a player out of range");
    if (nKind == AI_TASK_POOL ? nIndex != -1 : (nIndex < 0 || nIndex >= kAIMaxTasksPerPlayer))
        return in.Fail("task with a table index out of range");
    if (nRole < 0 || nRole >= kAITaskRoles) return in.Fail("task with a role out of range");
    if (nDomain < 0 || nDomain >= kAIDomainCount) return in.Fail("task with a domain out of range");
    if (nTemplate < 0 || nTemplate > kAINoTemplate) return in.Fail("task with a template out of range");
    if (an[8] < -1 || an[8] >= kSpecLimit) return in.Fail("task wants a specification out of range");
    if (g_pLoadingRecord && nPlayer != g_pLoadingRecord->m_nPlayer)
        return in.Fail("task of another player in a computer player's record");

    int32_t nMembers = 0;
    if (!in.ReadCount(kAIGroupCapacity, 2, &nMembers)) return false;
    uint16_t aoi[kAIGroupCapacity] = {};
    for (int32_t i = 0; i < nMembers; ++i) {
        if (!in.ReadU16(&aoi[i])) return false;
        if (aoi[i] >= uint32_t(kMaxObjects)) return in.Fail("task member with an object id out of range");
    }
    if (!m_Candidates.Load(in) || !m_Requests.Load(in) || in.Failed()) return in.Fail("damaged task record");
    int32_t nDeadline = 0, anCommitted[4] = {}, nFlag = -1;
    if (in.HoldsWholeState()) {
        in.ReadI32(&nDeadline);
        for (int32_t& n : anCommitted) in.ReadI32(&n);
        in.ReadI32(&nFlag);
        if (in.Failed()) return false;
        if (nFlag < -1 || nFlag >= int32_t(g_GameRules.m_apFlags.size())) return in.Fail("task claims no flag of the match");
    }

    if (nIndex >= 0) {
        if (g_pLoadingRecord) {
            if (g_abSlotTaken[nPlayer][nIndex]) return in.Fail("two tasks in one slot of the task table");
            g_abSlotTaken[nPlayer][nIndex] = true;
        }
        g_aAITasks[nPlayer][nIndex] = this;
    }
    m_dwLastRoamTime = an[0];
    m_nRoamRoute = an[1];
    m_nTableIndex = nIndex;
    m_nRole = nRole;
    m_nDomain = nDomain;
    m_nTemplate = nTemplate;
    m_nPlayer = nPlayer;
    m_nWantedSpec = an[8];
    m_nWantedSize = an[9];
    m_nReservedWord = an[10];
    m_dwLastUpdate = uint32_t(an[11]);
    m_nUpdateInterval = an[12];
    // The members come back without the steps of AddMember.
    std::memcpy(m_Members.m_aoiMembers, aoi, sizeof(aoi));
    m_Members.m_nCount = nMembers;
    m_pTarget = nullptr;
    m_dwPurchaseDeadline = nDeadline;
    std::memcpy(m_anCommitted, anCommitted, sizeof(anCommitted));
    m_pClaimedFlag = nFlag < 0 ? nullptr : g_GameRules.m_apFlags[size_t(nFlag)];
    return true;
}

// ---- The links record.

void CAITask::SaveLinks(CAIRecordWriter& out) const
{
    out.WriteI32(m_pScoutPoint ? 1 : 0);
    if (m_pScoutPoint) {
        out.WriteI32(m_pScoutPoint->m_nPlayer);
        out.WriteI32(m_pScoutPoint->m_nListFlag);
        out.WriteI32(m_pScoutPoint->m_nId);
    }
    out.WriteI32(m_pTarget ? 1 : 0);
    if (m_pTarget) {
        out.WriteI32(m_pTarget->m_wSquare);
        out.WriteI32(m_pTarget->m_nObserver);
        out.WriteI32(m_pTarget->m_nEnemy);
    }
    out.WriteI32(m_pOwner ? m_pOwner->m_nPlayer : -1);
    m_Candidates.SaveLinks(out);
}

bool CAITask::LoadLinks(CAIRecordReader& in)
{
    int32_t bScout = 0;
    if (!in.ReadI32(&bScout)) return false;
    CScoutPoint* pPoint = nullptr;
    if (bScout) {
        int32_t nPlayer = 0, nFlag = 0, nId = 0;
        if (!in.ReadI32(&nPlayer) || !in.ReadI32(&nFlag) || !in.ReadI32(&nId)) return false;
        CCompPlayer* pRecord = LinkedCompPlayer(nPlayer);
        if (!pRecord) return in.Fail("task's scout point of a player without a computer player");
        pPoint = (nFlag ? pRecord->m_GroundScoutPoints : pRecord->m_SeaScoutPoints).Find(nId);
        if (!pPoint) return in.Fail("task names a scout point that is not there");
    }
    int32_t bTarget = 0;
    if (!in.ReadI32(&bTarget)) return false;
    CAITarget* pTarget = nullptr;
    if (bTarget) {
        // The target's square, its observer and its enemy. Files before version 5 leave the
        // target to the next update's choice.
        int32_t nSquare = -1, nObserver = -1, nEnemy = -1;
        if (!in.ReadI32(&nSquare) || !in.ReadI32(&nObserver) || !in.ReadI32(&nEnemy)) return false;
        if (in.HoldsWholeState()) {
            CCompPlayer* pObserver = LinkedCompPlayer(nObserver);
            pTarget = pObserver && IsPlayerNumber(nEnemy) ? pObserver->m_aEnemy[nEnemy].GetSquareTarget(nSquare) : nullptr;
            if (!pTarget) return in.Fail("task names a target that is not there");
        }
    }
    int32_t nOwner = 0;
    if (!in.ReadI32(&nOwner)) return false;
    CCompPlayer* pOwner = nullptr;
    if (m_nKind == AI_TASK_POOL) {
        if (nOwner != -1) return in.Fail("pool with an owner");
    } else {
        pOwner = nOwner == m_nPlayer ? LinkedCompPlayer(nOwner) : nullptr;
        if (!pOwner) return in.Fail("task whose owner is not its computer player");
    }
    if (!m_Candidates.LoadLinks(in) || in.Failed()) return in.Fail("damaged task links");
    m_pOwner = pOwner;
    // The target knows its tasks from its own record: only the task's side is set here.
    m_pTarget = pTarget;
    if (pPoint) BindScoutPoint(pPoint);
    return true;
}

// ---- The kinds' own fields.

void CAIAirTask::Save(CAIRecordWriter& out) const
{
    m_TargetItem.Save(out);
    CAITask::Save(out);
}

bool CAIAirTask::Load(CAIRecordReader& in)
{
    return m_TargetItem.Load(in) && !in.Failed() && CAITask::Load(in);
}

void CAIPostTask::Save(CAIRecordWriter& out) const
{
    out.WriteVec3(m_vPostPosition);
    for (int32_t n : m_anReserved) out.WriteI32(n);
    out.WriteI32(m_nWantedTurrets);
    out.WriteI32(m_nWantedGuards);
    out.WriteI32(m_nTurretSpec);
    out.WriteI32(m_nGuardSpec);
    CAITask::Save(out);
    // From version 5 on: whether the post's position is known and its purchase state.
    out.WriteI32(m_bPostKnown);
    out.WriteI32(m_nPurchaseState);
}

bool CAIPostTask::Load(CAIRecordReader& in)
{
    Vec3 v;
    int32_t an[7] = {};
    if (!in.ReadVec3(&v)) return false;
    for (int32_t& n : an)
        if (!in.ReadI32(&n)) return false;
    if (an[5] < -1 || an[5] >= kSpecLimit || an[6] < -1 || an[6] >= kSpecLimit)
        return in.Fail("defence post with a specification out of range");
    if (!CAITask::Load(in)) return false;
    // Older files leave both out: the post is searched and bought again after loading.
    int32_t bKnown = 0, nPurchase = AI_POST_IDLE;
    if (in.HoldsWholeState()) {
        if (!in.ReadI32(&bKnown) || !in.ReadI32(&nPurchase)) return false;
        if ((bKnown != 0 && bKnown != 1) || nPurchase < AI_POST_IDLE || nPurchase > AI_POST_CONFIRMED)
            return in.Fail("defence post with a damaged purchase state");
    }
    m_vPostPosition = v;
    for (int i = 0; i < 3; ++i) m_anReserved[i] = an[i];
    m_nWantedTurrets = an[3];
    m_nWantedGuards = an[4];
    m_nTurretSpec = an[5];
    m_nGuardSpec = an[6];
    m_bPostKnown = bKnown;
    m_nPurchaseState = nPurchase;
    return true;
}

// ---- Chains.

void CAITaskChain::Save(CAIRecordWriter& out) const
{
    out.WriteI32(m_nCount);
    out.WriteI32(m_nReserved);
    out.WriteI32(m_nCount2);
    out.WriteI32(m_nLimit);
    int n = 0;
    for (const CAITask* p = m_pFirst; p; p = p->m_pNext) ++n;
    out.WriteI32(n);
    for (const CAITask* p = m_pFirst; p; p = p->m_pNext) {
        out.WriteI32(p->m_nKind);
        p->Save(out);
    }
}

bool CAITaskChain::Load(CAIRecordReader& in)
{
    int32_t an[4] = {};
    for (int32_t& n : an)
        if (!in.ReadI32(&n)) return false;
    m_nCount = an[0];
    m_nReserved = an[1];
    m_nCount2 = an[2];
    m_nLimit = an[3];
    return LoadTasks(in);
}

bool CAITaskChain::LoadTasks(CAIRecordReader& in)
{
    int32_t n = 0;
    // No player has more than the table's tasks; each record takes at least its kind and
    // the base record's fourteen words.
    if (!in.ReadCount(kAIMaxTasksPerPlayer, 15 * 4, &n)) return false;
    for (int32_t i = 0; i < n; ++i) {
        int32_t nKind = 0;
        if (!in.ReadI32(&nKind)) return false;
        if (nKind != AI_TASK_GROUND && nKind != AI_TASK_AIR && nKind != AI_TASK_SEA && nKind != AI_TASK_POST)
            return in.Fail("task record of an unknown kind");
        std::unique_ptr<CAITask> pTask(MakeTaskOfKind(nKind));
        if (!pTask || !pTask->Load(in)) return false;
        Append(pTask.release());
    }
    return true;
}

void CAITaskChain::SaveLinks(CAIRecordWriter& out) const
{
    for (const CAITask* p = m_pFirst; p; p = p->m_pNext) p->SaveLinks(out);
}

bool CAITaskChain::LoadLinks(CAIRecordReader& in)
{
    for (CAITask* p = m_pFirst; p; p = p->m_pNext)
        if (!p->LoadLinks(in)) return false;
    return !in.Failed();
}

// ---- Task references of a target record.

void CAITaskRefList::Save(CAIRecordWriter& out) const
{
    out.WriteI32(m_nCount);
}

bool CAITaskRefList::Load(CAIRecordReader& in)
{
    int32_t n = 0;
    // Every node's link takes two words in the links pass.
    if (!in.ReadCount(kPlayers * kAIMaxTasksPerPlayer, 0, &n)) return false;
    for (int32_t i = 0; i < n; ++i) Add(nullptr);
    return true;
}

void CAITaskRefList::SaveLinks(CAIRecordWriter& out) const
{
    for (const CAITaskRef* p = m_pHead; p; p = p->m_pNext) {
        out.WriteI32(p->m_pTask ? p->m_pTask->m_nPlayer : -1);
        out.WriteI32(p->m_pTask ? p->m_pTask->m_nTableIndex : -1);
    }
}

bool CAITaskRefList::LoadLinks(CAIRecordReader& in)
{
    for (CAITaskRef* p = m_pHead; p; p = p->m_pNext) {
        int32_t nPlayer = 0, nIndex = 0;
        if (!in.ReadI32(&nPlayer) || !in.ReadI32(&nIndex)) return false;
        if (!IsPlayerNumber(nPlayer) || nIndex < 0 || nIndex >= kAIMaxTasksPerPlayer)
            return in.Fail("target names a task out of range");
        if (g_pLoadingRecord && nPlayer != g_pLoadingRecord->m_nPlayer)
            return in.Fail("target names a task of another player");
        CAITask* pTask = g_aAITasks[nPlayer][nIndex];
        if (!pTask) return in.Fail("target names a task that is not there");
        p->m_pTask = pTask;
    }
    return !in.Failed();
}

// ---- The task counts.

bool LoadAITaskCounts(CAIRecordReader& in)
{
    int32_t an[kPlayers] = {};
    for (int32_t& n : an)
        if (!in.ReadI32(&n)) return false;
    for (int32_t n : an)
        if (n < 0 || n > kAIMaxTasksPerPlayer) return in.Fail("task count out of range");
    for (int i = 0; i < kPlayers; ++i) g_aAITaskCount[i] = an[i];
    return true;
}

void SaveAITaskCounts(CAIRecordWriter& out)
{
    for (int32_t n : g_aAITaskCount) out.WriteI32(n);
}
