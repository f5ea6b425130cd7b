// The defence post task: one turret and its guards, held at the turret's position.
#include "AITask.h"

#include "CompPlayer.h"
#include "match/MatchGlobals.h"
#include "objects/Armed.h"
#include "objects/GameObject.h"

#include <algorithm>

namespace {

constexpr uint32_t kTypeDeployable = 0x8801;
constexpr uint32_t kTypeArmedStructure = 0x801;
constexpr uint32_t kTypeInfantry = 0xC200;
constexpr uint32_t kStateEngaged = 0x3000000;
constexpr float kGatherRange = 100.0f;
constexpr uint32_t kPurchaseWait = 20000;
constexpr int kDomainSea = 1;

// The types are compared whole, not through HasType, so a variant with further bits set is no
// turret here.
bool IsTurretType(uint32_t t) { return t == kTypeDeployable || t == kTypeArmedStructure; }

// The stored count is clamped so that the loops below cannot index past the member array.
int MemberCount(const CAITask& task) { return std::clamp(task.m_Members.m_nCount, 0, kAIGroupCapacity); }

// Members of either turret type.
int CountTurrets(const CAITask& task)
{
    int n = 0;
    for (int i = 0; i < MemberCount(task); ++i)
        if (const CGameObject* p = GetGameObject(task.m_Members.m_aoiMembers[i]))
            if (IsTurretType(p->Type)) ++n;
    return n;
}

} // namespace

// Members are purged first, so the steps after it work on the remaining group. The update that
// finds the post does not gather the guards yet; that begins with the next one.
void CAIPostTask::Update()
{
    if (!(m_dwLastUpdate + uint32_t(m_nUpdateInterval) < g_dwGameTime)) return;
    PurgeMembers();
    if (m_bPostKnown == 0) FindPostPosition();
    else GatherAtPost();
    if (m_nPurchaseState != AI_POST_IDLE) CheckPurchase();
    else RequestUnits();
    m_dwLastUpdate = g_dwGameTime;
}

bool CAIPostTask::NeedsUnits() { return !(HasEnoughTurrets() && HasEnoughGuards()); }

bool CAIPostTask::HasEnoughTurrets() const { return CountTurrets(*this) >= m_nWantedTurrets; }

// The whole group is counted, turret included: with 3 wanted, one turret and two infantry are
// enough.
bool CAIPostTask::HasEnoughGuards() const { return m_Members.m_nCount >= m_nWantedGuards; }

void CAIPostTask::RequestUnits()
{
    if (m_nPurchaseState != AI_POST_IDLE) return;
    if (!HasEnoughTurrets()) RequestTurret();
    // If RequestTurret has just added a request, RequestGuard finds the list filled and returns,
    // so a post has one request open at a time. A turret waiting in the pool adds none, and a
    // guard can then be requested in the same call.
    if (m_nDomain != kDomainSea && !HasEnoughGuards()) RequestGuard();
}

void CAIPostTask::RequestTurret()
{
    // A turret waiting in the domain's pool will be handed over.
    if (m_pOwner && m_nDomain >= 0 && m_nDomain < kAIDomainCount && CountTurrets(m_pOwner->m_aPool[m_nDomain]) > 0)
        return;
    if (m_Requests.m_nCount != 0) return;
    auto* pRequest = new CAIRequest;
    pRequest->m_nSpec = m_nTurretSpec;
    pRequest->m_nTaskIndex = m_nTableIndex;
    m_Requests.AddFirst(pRequest);
    // ProduceForRequests buys a turret only for a post in this state.
    m_nPurchaseState = AI_POST_REQUESTED;
}

void CAIPostTask::RequestGuard()
{
    if (m_Requests.m_nCount != 0) return;
    auto* pRequest = new CAIRequest;
    pRequest->m_nSpec = m_nGuardSpec;
    pRequest->m_nTaskIndex = m_nTableIndex;
    m_Requests.AddFirst(pRequest);
    m_nPurchaseState = AI_POST_REQUESTED;
}

// The first turret in member order fixes the position. Without one m_bPostKnown stays 0 and the
// next update tries again; once it is set, Update no longer calls this.
void CAIPostTask::FindPostPosition()
{
    for (int i = 0; i < MemberCount(*this); ++i) {
        const CGameObject* p = GetGameObject(m_Members.m_aoiMembers[i]);
        if (p && IsTurretType(p->Type)) {
            m_vPostPosition = p->vWorldPos;
            m_bPostKnown = 1;
            return;
        }
    }
}

void CAIPostTask::GatherAtPost()
{
    for (int i = 0; i < MemberCount(*this); ++i) {
        CGameObject* p = GetGameObject(m_Members.m_aoiMembers[i]);
        if (!p || p->Type == kTypeDeployable || !HasType(p->Type, kTypeInfantry)) continue;
        if (!(AIPlanarDistance(p->vWorldPos, m_vPostPosition) > kGatherRange)) continue;
        // Guards in the engaged state are not called back, so a fight is not broken off to return
        // to the post.
        if (!p->AsArmedObject() || (p->State & kStateEngaged)) continue;
        AIOrderMoveTo(p->m_oi, m_vPostPosition);
    }
}

void CAIPostTask::CheckPurchase()
{
    // A purchase made at 100000 has its deadline at 120000; if a turret truck exists at 110000, it
    // is confirmed and the deadline moves to 130000.
    if (m_nPurchaseState == AI_POST_BOUGHT && g_dwGameTime < uint32_t(m_dwPurchaseDeadline) && m_pOwner &&
        m_pOwner->m_nTurretTrucks > 0) {
        m_nPurchaseState = AI_POST_CONFIRMED;
        m_dwPurchaseDeadline = int32_t(g_dwGameTime + kPurchaseWait);
    }
}
