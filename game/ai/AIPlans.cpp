// The computer player's plan execution: starting tasks, handing out pools, mass attacks.
#include "CompPlayer.h"

#include "AIOrders.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "objects/Armed.h"
#include "objects/GameObject.h"
#include "objects/UnitRecord.h"

namespace {

constexpr int kMoveValueSize = 20;   // header, value, count 1, one id
constexpr int32_t kPoolMoveValue = 50;
constexpr int kMassAttackUnits = 26;
constexpr uint32_t kMassAttackInterval = 12000;

bool IsDomain(int n) { return n >= 0 && n < kAIDomainCount; }
bool IsRole(int n) { return n >= 0 && n < kAITaskRoles; }

// The player takes part in the match still: neither eliminated nor resigned.
bool IsInMatch(int nPlayer)
{
    if (nPlayer < 0 || nPlayer >= kPlayerCount) return false;
    return g_aPlayers[nPlayer].m_bGone == 0 && g_aPlayers[nPlayer].m_bQuit == 0;
}

int32_t Credits(int nPlayer)
{
    if (nPlayer < 0 || nPlayer >= kPlayerCount) return 0;
    return g_aPlayers[nPlayer].m_anStocks[STOCK_CREDITS];
}

// Each walk of a task chain stops after 10000 tasks.
void CountStep(int* pnSteps)
{
    // The counter is raised before the test, so the throw comes on the step after
    // kLoopSentryLimit; a chain linked back onto itself ends here instead of hanging the match.
    if (++*pnSteps > kLoopSentryLimit) throw "loop sentry";
}

// Orders the fixed move value for a single unit. The message is filled by offset: value at 12,
// count at 16, id at 18. The id's two bytes end exactly at kMoveValueSize, so naming more units
// would need a larger buffer.
void SetPoolMoveValue(uint16_t oi)
{
    alignas(4) uint8_t ab[kMoveValueSize] = {};
    CGameMessage* pMessage = reinterpret_cast<CGameMessage*>(ab);
    pMessage->Clear(CMD_SET_MOVE_VALUE, kMoveValueSize);
    WriteMessageI32(ab, 12, kPoolMoveValue);
    WriteMessageU16(ab, 16, 1);
    WriteMessageU16(ab, 18, oi);
    IssueComputerOrder(pMessage);
}

CMassAttackWatcher* s_pMassAttackWatcher = nullptr;

} // namespace

void SetMassAttackWatcher(CMassAttackWatcher* pWatcher) { s_pMassAttackWatcher = pWatcher; }

// Carries out the stored decision once its time has come. Returns 0 when nothing is pending, and 1
// both while the decision waits and after it has run. m_anPendingPlan holds the pending flag, the
// due time, the domain and the template, in that order.
int CCompPlayer::ExecutePendingPlan()
{
    if (!m_anPendingPlan[0]) return 0;
    if (g_dwGameTime < uint32_t(m_anPendingPlan[1])) return 1;
    FindStrongestEnemy();
    // Set before the switch because ProduceForRequests, reached through StartTask, compares the
    // infantry count with this limit.
    SetInfantryLimit();
    const int d = m_anPendingPlan[2];
    const int t = m_anPendingPlan[3];
    const int32_t nCredits = Credits(m_nPlayer);
    switch (t) {
    case 0:
        DistributePools();
        ManageResources();
        RunEconomy();
        // nCredits was read before RunEconomy, so this test goes by the stock at the start of the
        // call. An incomplete base holds the task back unless that stock is above 600000.
        if (!IsBaseIncomplete() || nCredits > 600000) StartTask(1, d, 0);
        break;
    case 1:
        StartTask(1, d, 1);
        RunEconomy();
        CheckMassAttack();
        break;
    case 2:
        DistributePools();
        // With 200000 credits and a finished base nothing starts until an enemy is near; with
        // 500001 the finished base is enough by itself.
        if ((IsEnemyNearBase() && nCredits > 150000) || (!IsBaseIncomplete() && nCredits > 500000))
            StartTask(1, d, 2);
        RunEconomy();
        break;
    case 3: case 4: case 5:
        StartTask(3, d, t);
        CheckMassAttack();
        break;
    case 6:
        StartTask(2, d, 6);
        CheckMassAttack();
        break;
    case 7: case 8:
        StartTask(4, d, t);
        CheckMassAttack();
        break;
    case 9:
        StartTask(6, d, 9);
        // Late in the match one unit is also moved over from the role 4 tasks of this domain.
        // IsDomain has to come before the chain look-up, because d is used as an array index.
        if (g_dwGameTime > 300000 && IsDomain(d) && m_aChains[6][d].m_pFirst) TransferUnit(d, 4, d, 6, 9);
        break;
    case 10: case 11:
        StartTask(6, d, t);
        break;
    case 12: case 13: case 14:
        StartTask(8, d, t);
        break;
    case 17:
        // Template 17 fields a task of template 5.
        StartTask(3, d, 5);
        break;
    default:   // 15, 16 and anything above 17
        RunEconomy();
        break;
    }
    // The decision is used up even when no task came of it. Domain 3 lies outside 0..2, so
    // StartTask would turn it away.
    m_anPendingPlan[0] = 0;
    m_anPendingPlan[1] = 0;
    m_anPendingPlan[2] = 3;
    m_anPendingPlan[3] = kAINoTemplate;
    return 1;
}

// Existing tasks come before new ones: pool units are handed out first, then production is tried
// for the open requests, and a task is created only when production achieved nothing, the chain is
// satisfied for this template and CanAddTask agrees.
void CCompPlayer::StartTask(int nRole, int nDomain, int nTemplate)
{
    if (!IsDomain(nDomain) || !IsRole(nRole)) return;
    // A domain that is not among the three entries of m_anDomain starts nothing, even if its index
    // is valid.
    if (m_anDomain[0] != nDomain && m_anDomain[1] != nDomain && m_anDomain[2] != nDomain) return;
    CAITaskChain& chain = m_aChains[nRole][nDomain];
    FillTasksFromPool(nDomain, chain.m_pFirst);
    if (ProduceForRequests(nDomain, chain.m_pFirst, nTemplate)) return;
    if (!chain.IsSatisfied(nTemplate) || !CanAddTask(nRole, nDomain, nTemplate)) return;
    if (CAITask* pTask = CreateTask(nDomain, nRole, nTemplate)) chain.Add(pTask);
}

void CCompPlayer::DistributePools()
{
    for (int nDomain = 0; nDomain < kAIDomainCount; ++nDomain) {
        if (m_aPool[nDomain].m_Members.m_nCount <= 0) continue;
        // Roles are served in rising order, so role 0 tasks pick from the pool before the later
        // roles. The count is tested again for each role because FillTasksFromPool shrinks the
        // pool.
        for (int nRole = 0; nRole < kAITaskRoles && m_aPool[nDomain].m_Members.m_nCount > 0; ++nRole)
            FillTasksFromPool(nDomain, m_aChains[nRole][nDomain].m_pFirst);
    }
}

// Moves units from the domain's pool into the tasks of one chain. Tasks nearer the front choose
// first, and what no task accepts stays in the pool.
void CCompPlayer::FillTasksFromPool(int nDomain, CAITask* pFirst)
{
    if (!IsDomain(nDomain)) return;
    CAITask& pool = m_aPool[nDomain];
    int nTasks = 0;
    for (CAITask* pTask = pFirst; pTask && pool.m_Members.m_nCount > 0; pTask = pTask->m_pNext) {
        CountStep(&nTasks);
        int nSteps = 0;
        for (int i = 0; i < pool.m_Members.m_nCount && i < kAIGroupCapacity; ++i) {
            CountStep(&nSteps);
            const int nBefore = pool.m_Members.m_nCount;
            const uint16_t oi = pool.m_Members.m_aoiMembers[i];
            const CGameObject* pUnit = GetGameObject(oi);
            if (!pUnit) {
                pool.RemoveMember(oi);
                // After a removal the same index is looked at again, so that the next member is
                // not skipped. If the count did not fall, i moves on and the loop does not stay on
                // one slot.
                if (pool.m_Members.m_nCount < nBefore) --i;
                continue;
            }
            const int nSpec = pUnit->m_pSpec ? pUnit->m_pSpec->nIndex : -1;
            // A unit of type 0xAA03 joins the first task that reaches it, requested or not; other
            // units need a matching request. A unit without a spec is tested as -1.
            if (!pTask->HasRequestFor(nSpec) && pUnit->Type != 0xAA03) continue;
            pool.RemoveMember(oi);
            pTask->AddMember(oi);
            // The post's RequestUnits returns at once unless the state is idle, so the arrival of
            // a unit is what lets it ask for the next one.
            if (pTask->m_nKind == AI_TASK_POST) static_cast<CAIPostTask*>(pTask)->m_nPurchaseState = AI_POST_IDLE;
            SetPoolMoveValue(oi);
            if (pool.m_Members.m_nCount < nBefore) --i;
        }
    }
}

void CCompPlayer::FindStrongestEnemy()
{
    m_nCurrentEnemy = -1;
    int64_t nBest = 0;
    for (int p = 0; p < kAIPlayerSlots; ++p) {
        if (p == m_nPlayer || !m_aEnemy[p].m_bSeen) continue;
        m_aEnemy[p].TotalStrength();
        // A player who is out is nobody's enemy any more, even when all those left have no
        // strength seen: the air tasks would strike or wait over a side that is gone.
        if (!IsInMatch(p)) continue;
        // Summed in 64 bits so that large strengths cannot overflow an int.
        const int64_t nStrength = int64_t(m_aEnemy[p].m_anStrength[0]) + m_aEnemy[p].m_anStrength[1] +
                                  m_aEnemy[p].m_anStrength[2];
        // The first test lets in a candidate of strength 0, which nBest alone would refuse. On a
        // tie the lower index stays: strengths 0, 700 and 700 for players 1, 2 and 3 select player
        // 2.
        if (m_nCurrentEnemy < 0 || nStrength > nBest) {
            m_nCurrentEnemy = p;
            nBest = nStrength;
        }
    }
}

bool CCompPlayer::IsEnemyNearBase() const
{
    for (int p = 0; p < kAIPlayerSlots; ++p)
        if (p != m_nPlayer && m_aEnemy[p].m_bSeen && m_aEnemy[p].HasTargetNearBase()) return true;
    return false;
}

// Counts armed units of the ground and sea tasks in roles 0 to 5. This is a measure of readiness,
// not the number sent: SendAllToAttack leaves role 1 at home and can add air tasks.
int CCompPlayer::CountAttackUnits()
{
    int n = 0;
    for (int nDomain = 0; nDomain < 2; ++nDomain) {
        for (int nRole = 0; nRole <= 5; ++nRole) {
            int nSteps = 0;
            for (CAITask* pTask = m_aChains[nRole][nDomain].m_pFirst; pTask; pTask = pTask->m_pNext) {
                CountStep(&nSteps);
                const int nCount = pTask->m_Members.m_nCount < kAIGroupCapacity ? pTask->m_Members.m_nCount
                                                                                 : kAIGroupCapacity;
                for (int i = 0; i < nCount; ++i) {
                    const CGameObject* pUnit = GetGameObject(pTask->m_Members.m_aoiMembers[i]);
                    if (!pUnit || !HasType(pUnit->Type, 0xA00)) continue;
                    // 0xC200 is the infantry type of the defence post task, so infantry does not
                    // help to reach kMassAttackUnits.
                    if (HasType(pUnit->Type, 0x10200) || HasType(pUnit->Type, 0xC200)) continue;
                    const CArmed* pArmed = dynamic_cast<const CArmed*>(pUnit);
                    if (!pArmed || pArmed->IsOutOfAmmo()) continue;
                    ++n;
                }
            }
        }
    }
    return n;
}

void CCompPlayer::SendAllToAttack(int nEnemy)
{
    if (nEnemy < 0 || nEnemy >= kAIPlayerSlots) return;
    // The point is fixed once before the loops, so the tasks that go head for the same place.
    const Vec3 vTarget = MassAttackPoint(nEnemy);
    for (int nDomain = 0; nDomain < kAIDomainCount; ++nDomain) {
        for (int nRole = 0; nRole <= 5; ++nRole) {
            if (nRole == 1) continue;
            int nSteps = 0;
            for (CAITask* pTask = m_aChains[nRole][nDomain].m_pFirst; pTask; pTask = pTask->m_pNext) {
                CountStep(&nSteps);
                bool bGo = false;
                // Sea tasks go without a condition, ground tasks need a stored route to this
                // enemy, and air tasks must have AllAtAirfield. An air-domain task that is not a
                // CAIAirTask fails the cast and stays.
                if (nDomain == 1) bGo = true;
                else if (nDomain == 0) bGo = m_apGroundRoute[nEnemy] != nullptr;
                else if (const CAIAirTask* pAir = dynamic_cast<const CAIAirTask*>(pTask)) bGo = pAir->AllAtAirfield();
                if (bGo) pTask->SendFightersTo(vTarget);
            }
        }
    }
}

int CCompPlayer::ChooseMassAttackTarget() const
{
    // A human enemy first. A match without a human player still in it (watched only, or its
    // humans out) is fought out among the computer players: then a computer enemy, one the
    // land army can reach by its ground route before one across water (which only the sea
    // and air tasks reach), and among those one with a building still standing.
    bool bHumanLeft = false;
    for (int p = 0; p < kPlayerCount && p < g_nHumanPlayers; ++p)
        if (!g_aPlayers[p].m_bComputer && IsInMatch(p)) bHumanLeft = true;
    int nBest = -1, nBestRank = 0;
    for (int e = 0; e < kAIPlayerSlots; ++e) {
        // IsInMatch also refuses an index outside g_aPlayers, so it must stay ahead of the reads
        // of g_aPlayers[e] below.
        if (e == m_nPlayer || !m_aEnemy[e].m_bBaseKnown || !IsInMatch(e)) continue;
        if (g_aPlayers[e].m_bComputer && bHumanLeft) continue;
        if (g_GameRules.SameTeam(m_nPlayer, e)) continue;
        if (!g_aPlayers[e].m_bComputer) return e;
        // A route weighs 2 and a standing building 1, so an enemy with a route but no building (2)
        // beats one across water with a building (1). Equal ranks keep the lower index.
        const int nRank = (m_apGroundRoute[e] != nullptr ? 2 : 0) + (m_aEnemy[e].FindStandingBuilding(nullptr) ? 1 : 0);
        if (nBest < 0 || nRank > nBestRank) {
            nBest = e;
            nBestRank = nRank;
        }
    }
    return nBest;
}

// A human enemy is attacked at the stored base position; for a computer enemy FindStandingBuilding
// may replace it. nEnemy must be a valid slot, which SendAllToAttack tests before calling.
Vec3 CCompPlayer::MassAttackPoint(int nEnemy) const
{
    const CAIEnemyInfo& info = m_aEnemy[nEnemy];
    Vec3 vTarget = info.m_vBasePosition;
    if (g_aPlayers[nEnemy].m_bComputer) info.FindStandingBuilding(&vTarget);
    return vTarget;
}

void CCompPlayer::CheckMassAttack()
{
    if (g_dwGameTime < uint32_t(m_dwLastMassAttackCheck) + kMassAttackInterval) return;
    // Stored before the unit count, so a check that leads to no attack also starts a new wait.
    // After a check at 50000, calls up to 61999 return early and 62000 checks again.
    m_dwLastMassAttackCheck = int32_t(g_dwGameTime);
    const int nReady = CountAttackUnits();
    if (nReady < kMassAttackUnits) return;
    const int e = ChooseMassAttackTarget();
    if (e < 0) return;
    SendAllToAttack(e);
    if (s_pMassAttackWatcher) s_pMassAttackWatcher->OnMassAttack(m_nPlayer, e, nReady);
}
