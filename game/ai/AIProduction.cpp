// Producing units for the tasks' requests.
#include "CompPlayer.h"

#include "economy/Factory.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "objects/GameObject.h"
#include "objects/KindLookup.h"
#include "objects/UnitRecord.h"

namespace {

constexpr uint32_t kDestroyedBit = 0x40000000;
// A limit for one call of ProduceForRequests, over all the tasks it walks. Direct purchases of
// infantry and turrets do not count toward it.
constexpr int kMaxFactoryOrders = 5;
constexpr int32_t kPurchaseWait = 20000;

// Indexed by domain in the order ground, sea, air, which is why the codes do not rise. apFactory
// in ProduceForRequests must keep the same order.
const int32_t kFactoryType[kAIDomainCount] = {0x60102, 0x60104, 0x60103};

void CountStep(int* pnSteps)
{
    if (++*pnSteps > kLoopSentryLimit) throw "loop sentry";
}

bool IsInfantry(int32_t c) { return c >= 0xCA01 && c <= 0xCA05; }

} // namespace

// Tries to meet the open requests of the chain's tasks that have this template. Returns true when
// at least one unit was bought or ordered, which makes StartTask put off creating a new task.
// Requests are left in their lists.
bool CCompPlayer::ProduceForRequests(int nDomain, CAITask* pFirst, int nTemplate)
{
    if (nDomain < 0 || nDomain >= kAIDomainCount || !pFirst) return false;
    if (m_nPlayer < 0 || m_nPlayer >= kPlayerCount || g_aPlayers[m_nPlayer].IsUnitLimitReached()) return false;
    uint16_t* const apFactory[kAIDomainCount] = {&m_oiVehicleFactory, &m_oiShipyard, &m_oiHanger};
    // A reference to the member itself, so a factory found below is remembered for later calls.
    uint16_t& oiFactory = *apFactory[nDomain];
    if (oiFactory == kNoObject || !GetGameObject(oiFactory)) oiFactory = FindFactory(nDomain);
    const bool bBaseComplete = !IsBaseIncomplete();

    int nOrders = 0;
    bool bResult = false;
    int nTasks = 0;
    for (CAITask* pTask = pFirst; pTask && nOrders < kMaxFactoryOrders; pTask = pTask->m_pNext) {
        CountStep(&nTasks);
        if (pTask->m_nTemplate != nTemplate) continue;
        int nRequests = 0;
        for (CAIRequest* pRequest = pTask->m_Requests.m_pFirst; pRequest && nOrders < kMaxFactoryOrders;
             pRequest = pRequest->m_pNext) {
            CountStep(&nRequests);
            const int nSpec = pRequest->m_nSpec;
            const UnitSpec* pSpec = GetUnitSpec(m_nPlayer, nSpec);
            if (!pSpec) continue;
            const int32_t c = pSpec->nTypeCode;
            CAIPostTask* pPost = pTask->m_nKind == AI_TASK_POST ? static_cast<CAIPostTask*>(pTask) : nullptr;
            if (bBaseComplete && IsInfantry(c)) {
                // Infantry is bought directly and does not go through the factory. At the limit,
                // or when the purchase fails, the request simply waits for a later call.
                if (m_nInfantryCount < m_nInfantryLimit && TryBuyUnit(nSpec)) {
                    bResult = true;
                    if (pPost) {
                        pPost->m_nPurchaseState = AI_POST_BOUGHT;
                        // CheckPurchase of the post confirms the purchase only before this time.
                        pPost->m_dwPurchaseDeadline = int32_t(g_dwGameTime) + kPurchaseWait;
                    }
                }
                continue;
            }
            if (c == 0x8801 || c == 0x801) {
                // Only a defence post buys turrets; another task's turret request waits.
                if (!pPost) continue;
                // What is bought is this choice, not the spec in the request. The toggle flips
                // after each successful purchase, so turrets alternate between one for the task's
                // own domain and one for domain 2.
                const int nChoice = NextTurretSpec(m_bTurretDomainToggle ? pTask->m_nDomain : 2);
                // Both tests prevent a double purchase: a turret of the requested type in the pool
                // can be handed over instead, and a post that has already bought is no longer in
                // the requested state.
                if (m_aPool[nDomain].CountMembersOfType(c) == 0 && pPost->m_nPurchaseState == AI_POST_REQUESTED &&
                    BuyUnit(nChoice) != kNoObject) {
                    bResult = true;
                    pPost->m_nPurchaseState = AI_POST_BOUGHT;
                    pPost->m_dwPurchaseDeadline = int32_t(g_dwGameTime) + kPurchaseWait;
                    m_bTurretDomainToggle = m_bTurretDomainToggle ? 0 : 1;
                }
                continue;
            }
            CFactory* pFactory = AsFactory(GetGameObject(oiFactory));
            // A factory that already has a vehicle on order takes no further one, so the remaining
            // requests wait for a later call.
            if (pFactory && !pFactory->HasVehicleOnOrder()) {
                pFactory->OrderUnit(nSpec, -1, 0);
                ++nOrders;
                bResult = true;
            }
        }
    }
    return bResult;
}

void CCompPlayer::SetInfantryLimit()
{
    const int32_t nCredits =
        m_nPlayer >= 0 && m_nPlayer < kPlayerCount ? g_aPlayers[m_nPlayer].m_anStocks[STOCK_CREDITS] : 0;
    // The steps include their lower bound: 199999 credits allow 5, 200000 allow 9 and 400000 allow
    // 11.
    m_nInfantryLimit = nCredits < 200000 ? 5 : nCredits < 400000 ? 9 : 11;
}

uint16_t CCompPlayer::FindFactory(int nDomain)
{
    if (nDomain < 0 || nDomain >= kAIDomainCount || m_nPlayer < 0 || m_nPlayer >= kPlayerCount) return kNoObject;
    const int nSpec = GetSpecIndexForType(kFactoryType[nDomain], m_nPlayer);
    // The look-up gives 0 for a kind the player's table lacks.
    const UnitSpec* pSpec = GetUnitSpec(m_nPlayer, nSpec);
    // Without the comparison of type codes, index 0 from a failed look-up could pass some other
    // unit off as a factory.
    if (!pSpec || pSpec->nTypeCode != kFactoryType[nDomain]) return kNoObject;
    int nSteps = 0;
    for (const CGameObject* pObject : GetPlayerObjectsOfSpec(m_nPlayer, nSpec)) {
        CountStep(&nSteps);
        // Objects marked destroyed can still be in the list, so the first one without that bit is
        // taken.
        if (pObject && !(pObject->State & kDestroyedBit)) return pObject->m_oi;
    }
    return kNoObject;
}

bool CCompPlayer::TryBuyUnit(int nSpec) { return BuyUnit(nSpec) != kNoObject; }

// Moves one living unit between tasks. It joins the first target task with the given template, and
// if there is none, a new task is created and added to the chain. Returns false when an index is
// out of range, no unit is found or no task can be created.
bool CCompPlayer::TransferUnit(int nSourceDomain, int nSourceRole, int nTargetDomain, int nTargetRole, int nTemplate)
{
    if (nSourceDomain < 0 || nSourceDomain >= kAIDomainCount || nTargetDomain < 0 || nTargetDomain >= kAIDomainCount)
        return false;
    if (nSourceRole < 0 || nSourceRole >= kAITaskRoles || nTargetRole < 0 || nTargetRole >= kAITaskRoles) return false;
    uint16_t oiUnit = kNoObject;
    int nSteps = 0;
    for (CAITask* pTask = m_aChains[nSourceRole][nSourceDomain].m_pFirst; pTask; pTask = pTask->m_pNext) {
        CountStep(&nSteps);
        if (pTask->m_Members.m_nCount <= 0) continue;
        for (int i = 0; i < pTask->m_Members.m_nCount && i < kAIGroupCapacity; ++i) {
            // An id whose object is gone is passed over in favour of the next member.
            if (GetGameObject(pTask->m_Members.m_aoiMembers[i])) {
                oiUnit = pTask->m_Members.m_aoiMembers[i];
                break;
            }
        }
        if (oiUnit != kNoObject) pTask->RemoveMember(oiUnit);
        // The search ends at the first task that has members, whether or not one of them was
        // alive; tasks further along the chain are not asked.
        break;
    }
    if (oiUnit == kNoObject) return false;

    CAITaskChain& target = m_aChains[nTargetRole][nTargetDomain];
    CAITask* pTarget = nullptr;
    nSteps = 0;
    for (CAITask* pTask = target.m_pFirst; pTask; pTask = pTask->m_pNext) {
        CountStep(&nSteps);
        if (pTask->m_nTemplate == nTemplate) {
            pTarget = pTask;
            break;
        }
    }
    if (!pTarget) {
        pTarget = CreateTask(nTargetDomain, nTargetRole, nTemplate);
        if (!pTarget) return false;
        target.Add(pTarget);
    }
    pTarget->AddMember(oiUnit);
    return true;
}
