// Ground and sea task behaviour, and the Capture-the-Flag claims.
#include "CompPlayer.h"

#include "AIOrders.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "movement/RouteGraph.h"
#include "objects/Armed.h"
#include "objects/Flag.h"
#include "objects/GameObject.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr uint32_t kStateMoving = 0x30000000;
constexpr uint32_t kStateEngaged = 0x3000000;
constexpr uint32_t kTypeAircraft = 0x10200;
// Roles are told apart by number in Regroup and Attack. Roles 3, 4 and 10 are in use too, but
// appear there as plain numbers without a name.
constexpr int kRoleDefence = 1;
constexpr int kRoleRoam = 2;
constexpr int kRoleRoamInitial = 5;
constexpr int kRoleScout = 6;
// Both waits are in game time, added to m_dwLastRoamTime in Regroup.
constexpr uint32_t kRoamWaitRole2 = 90000;
constexpr uint32_t kRoamWaitRole5 = 110000;
constexpr float kNearTargetRange = 1000.0f;
constexpr int kRouteWalkLimit = 10000;
// A square whose enemy strength reaches this is no safe spot.
constexpr int kUnsafeSum = 999999;

// Null when the member's object no longer resolves, so callers test the result before using it.
CGameObject* Member(const CAITask& task, int i) { return GetGameObject(task.m_Members.m_aoiMembers[i]); }

// The clamp keeps loops inside the member array whatever count is stored; a negative count gives
// an empty loop.
int MemberCount(const CAITask& task) { return std::clamp(task.m_Members.m_nCount, 0, kAIGroupCapacity); }

// Lets a null object through as null, so a member lookup can be passed in directly and tested
// once.
CArmed* Armed(CGameObject* p) { return p ? p->AsArmedObject() : nullptr; }

// The strength a target has in a domain the task can fight: ground tasks fight ground
// strength, sea tasks sea or ground strength, air tasks any.
bool CanFight(const CAITask& task, const CAITarget* t)
{
    if (task.m_nKind == AI_TASK_AIR) return t->NeedsForces(0) || t->NeedsForces(1) || t->NeedsForces(2);
    if (task.m_nKind == AI_TASK_SEA) return t->NeedsForces(1) || t->NeedsForces(0);
    return t->NeedsForces(0);
}

// A target of a side beaten as far as the task's player knows: its base was seen and every
// building seen of it has fallen, and it has no strength left on the ground or at sea, nor in
// the air for an air task (ground and sea tasks cannot hurt aircraft in the air, so a side's
// last aircraft do not keep its lorries safe from them). A task takes such a target only when
// none with strength is left to fight, so a beaten side is finished off; a ground task only
// when its ground route leads to that side. (Standing buildings are the mass attack's.)
bool IsRemnant(const CAITask& task, const CAITarget* t)
{
    const CCompPlayer* pOwner = task.m_pOwner;
    // The enemy number is checked before it indexes the owner's enemy table. The task's own player
    // is never a remnant.
    if (!pOwner || t->m_nEnemy < 0 || t->m_nEnemy >= kAIPlayerSlots || t->m_nEnemy == task.m_nPlayer) return false;
    const CAIEnemyInfo& info = pOwner->m_aEnemy[t->m_nEnemy];
    const bool bAir = task.m_nKind == AI_TASK_AIR;
    if (info.m_anStrength[0] > 0 || info.m_anStrength[1] > 0 || (bAir && info.m_anStrength[2] > 0)) return false;
    // Passing no position lets the search stop at the first standing building, as only its
    // existence matters here. While the base is unknown, the side cannot count as beaten.
    if (!info.m_bBaseKnown || info.FindStandingBuilding(nullptr)) return false;
    return task.m_nKind != AI_TASK_GROUND || pOwner->m_apGroundRoute[t->m_nEnemy] != nullptr;
}

// The last point of a chain of route points, null for an empty chain.
const RoutePoint* LastRoutePoint(const RoutePoint* p)
{
    // A chain that loops back on itself would never end, so the walk throws after 10000 links.
    int nGuard = 0;
    while (p && p->pNext) {
        if (++nGuard > kRouteWalkLimit) throw "loop sentry";
        p = p->pNext;
    }
    return p;
}

// The point an air, ground or sea task (or the post) moves its members to at a defence site:
// the site of the domain when the domain has that many sites.
bool GetDefenceSite(const CCompPlayer& owner, int nDomain, int nSite, Vec3* pOut)
{
    if (nDomain < 0 || nDomain >= kAIDomainCount) return false;
    const int nCount = std::clamp(owner.m_anDefenceSiteCount[nDomain], 0, kAIDefenceSites);
    // On failure pOut is left untouched, so callers may use the position only after a true result.
    if (nSite >= nCount) return false;
    *pOut = owner.m_avDefenceSite[nDomain][nSite];
    return true;
}

} // namespace

// ---- Orders ---------------------------------------------------------------------------------

namespace {
CAIOrderSink* s_pOrderSink = nullptr;
} // namespace

// While a sink is set, it receives every order issued through AIIssueOrder in place of
// IssueComputerOrder; null restores the normal path. The sink is only pointed to here, never
// deleted, so it must outlive its use.
void SetAIOrderSink(CAIOrderSink* pSink) { s_pOrderSink = pSink; }

// Distance on the ground plane without a square root: the longer side plus half the shorter, with
// height ignored. For 30 and 40 it gives 70 - 15 = 55, where the true distance is 50. The result
// is never below the true distance and at most about 12% above it, so the range tests that use it
// err towards "too far".
float AIPlanarDistance(const Vec3& a, const Vec3& b)
{
    const float dx = std::fabs(a.x - b.x), dz = std::fabs(a.z - b.z);
    return dx + dz - 0.5f * std::min(dx, dz);
}

bool AIIssueOrder(const CGameMessage* pMessage)
{
    if (s_pOrderSink) return s_pOrderSink->TakeOrder(pMessage);
    return IssueComputerOrder(pMessage);
}

// Builds the order in a zeroed local buffer at fixed byte offsets. The unit's number at offset 30
// takes the last two of the 32 bytes, so a change to any field has to keep the offsets and the
// length passed to Init in step.
void AIOrderMoveTo(uint16_t oiUnit, const Vec3& vTo)
{
    alignas(4) uint8_t buffer[32] = {};
    auto* pMessage = reinterpret_cast<CGameMessage*>(buffer);
    pMessage->Init(CMD_MOVE_TO, 32);
    WriteMessageF32(pMessage, 12, vTo.x);
    WriteMessageF32(pMessage, 16, vTo.y);
    WriteMessageF32(pMessage, 20, vTo.z);
    WriteMessageI32(pMessage, 24, 0);
    WriteMessageU16(pMessage, 28, 1);
    WriteMessageU16(pMessage, 30, oiUnit);
    AIIssueOrder(pMessage);
}

void AIOrderAttack(uint16_t oiUnit, uint16_t oiTarget)
{
    alignas(4) uint8_t buffer[24] = {};
    auto* pMessage = reinterpret_cast<CGameMessage*>(buffer);
    // The message is 22 bytes long, ending with the unit's number at offset 20; the buffer is
    // rounded up to 24.
    pMessage->Init(CMD_ATTACK, 22);
    WriteMessageU16(pMessage, 12, oiTarget);
    WriteMessageI32(pMessage, 14, 1);
    WriteMessageU16(pMessage, 18, 1);
    WriteMessageU16(pMessage, 20, oiUnit);
    AIIssueOrder(pMessage);
}

// ---- The update -----------------------------------------------------------------------------

void CAITask::Update()
{
    // The test is strict: with a last update at 5000 and an interval of 1000, the next run comes
    // at 6001 at the earliest.
    if (!(m_dwLastUpdate + uint32_t(m_nUpdateInterval) < g_dwGameTime)) return;
    // Comes first so that the branch below and the half-strength test work on the member list as
    // it stands after the purge.
    PurgeMembers();
    if (HasMembers()) {
        // Asked once, so that Evade and the choice between attacking and regrouping agree within
        // one update.
        const bool bHunted = IsHunted();
        Evade(bHunted);
        if (g_GameRules.IsCaptureTheFlag()) {
            // In this mode a task with members only goes for its flag: it neither attacks nor
            // regroups, and it asks for units only when it has no members left.
            GoForFlag();
        } else if (HasLiveTarget() && !bHunted) {
            // Too few members, or an owner that does not allow attacks yet, sends the task to
            // Regroup even though it has a live target.
            if (m_pOwner && m_pOwner->m_bAttackAllowed != 0 && IsHalfStrength()) {
                Attack();
                Reinforce();
            } else {
                Regroup();
            }
        } else {
            Regroup();
        }
    } else {
        Reinforce();
    }
    m_dwLastUpdate = g_dwGameTime;
}

void CAISeaTask::Update() { CAITask::Update(); }

bool CAITask::HasMembers() const { return m_Members.m_nCount > 0; }

// The division drops the remainder: a wanted size of 5 is satisfied by 2 members.
bool CAITask::IsHalfStrength() const { return m_Members.m_nCount >= m_nWantedSize / 2; }

// Besides the player hunted now, the next one already counts during the grace period, so his units
// start evading before his turn begins.
bool CAITask::IsHunted() const
{
    if (!g_GameRules.IsHunterAndHunted()) return false;
    if (g_GameRules.IsHunted(m_nPlayer)) return true;
    return g_GameRules.IsHuntGrace() && g_GameRules.GetNextHunted() == m_nPlayer;
}

// True when any candidate still lists an item, or else when the current target does. A target
// whose items are all gone does not count, though the pointer may still be set.
bool CAITask::HasLiveTarget() const
{
    for (const CAITaskCandidate* p = m_Candidates.m_pFirst; p; p = p->m_pNext)
        if (p->m_pTarget && p->m_pTarget->m_nItemCount > 0) return true;
    return m_pTarget && m_pTarget->m_pFirstItem;
}

void CAITask::Reinforce()
{
    if (m_nRole == 10) return;
    if (NeedsUnits()) RequestUnits();
}

void CAITask::Regroup()
{
    // Being hunted, or having no owner, skips only the moves; the call to Reinforce at the end is
    // still made.
    if (!IsHunted() && m_pOwner) {
        CCompPlayer& owner = *m_pOwner;
        const bool bSkirmish = g_GameRules.IsSkirmish();
        // Reads m_pTarget at the time of the call, so it must be used after ChooseTarget or
        // ChooseNearTarget has set it.
        auto noTarget = [&] { return !m_pTarget || !m_pTarget->m_pFirstItem; };
        // Falls back to the base when the task's domain has no site of that number. Defence and
        // role 2 hold site 0, roles 3 and 4 site 1, and role 5 site 2.
        auto holdSite = [&](int nSite) {
            Vec3 vSite;
            if (GetDefenceSite(owner, m_nDomain, nSite, &vSite)) MoveMembersTo(vSite);
            else ReturnToBase();
        };
        switch (m_nRole) {
        case kRoleDefence:
        case 3:
        case 4:
            // Defence looks only at targets near the base, the other two roles at all of them. A
            // target found ends the step without a move; the attack comes from a later Update.
            if (m_nRole == kRoleDefence) ChooseNearTarget();
            else ChooseTarget();
            if (noTarget()) {
                if (bSkirmish) Patrol(owner.m_nPatrolTimeSpan);
                else holdSite(m_nRole == kRoleDefence ? 0 : 1);
            }
            break;
        case kRoleRoam:
        case kRoleRoamInitial: {
            ChooseTarget();
            if (!noTarget()) break;
            if (bSkirmish) {
                Patrol(owner.m_nPatrolTimeSpan);
                break;
            }
            const uint32_t dwWait = m_nRole == kRoleRoam ? kRoamWaitRole2 : kRoamWaitRole5;
            // Until the wait has passed the members get no new move, so they stay on the way to,
            // or at, the last place they were sent.
            if (m_nKind != AI_TASK_GROUND || !HasMembers() || !(g_dwGameTime > uint32_t(m_dwLastRoamTime) + dwWait))
                break;
            const int nStart = std::clamp(m_nRoamRoute, 0, kAIPlayerSlots - 1);
            int nRoute = nStart;
            // Looks through the slots in a circle from the one after the last route used, and
            // returning to the start means no other route exists. With routes only in slots 0 and
            // 1, a task that last used 0 takes 1, and the next time wraps round to 0.
            do {
                nRoute = nRoute + 1 >= kAIPlayerSlots ? 0 : nRoute + 1;
                if (nRoute != nStart && owner.m_apGroundRoute[nRoute]) {
                    // Stamped only when another route is found. Without one the wait stays over,
                    // and the task is sent to its defence site on each further update.
                    m_dwLastRoamTime = int32_t(g_dwGameTime);
                    break;
                }
            } while (nRoute != nStart);
            const RoutePoint* pEnd = nRoute != nStart ? LastRoutePoint(owner.m_apGroundRoute[nRoute]) : nullptr;
            if (pEnd) {
                m_nRoamRoute = nRoute;
                MoveMembersTo(Vec3(pEnd->x, 0.0f, pEnd->z));
            } else {
                holdSite(m_nRole == kRoleRoam ? 0 : 2);
            }
            break;
        }
        case kRoleScout: Patrol(owner.m_nPatrolTimeSpan); break;
        default: break;
        }
    }
    Reinforce();
}

// ---- Targets --------------------------------------------------------------------------------

namespace {

// The target a walk over targets takes: the last of the highest priority (at least 0) among
// those that list an item and that the test accepts.
template <typename Walk, typename Test>
CAITarget* HighestPriority(Walk walk, Test accepts)
{
    CAITarget* pBest = nullptr;
    int nBest = 0;
    walk([&](CAITarget* t) {
        // The null test comes first and the caller's test last, so the latter only sees real
        // targets with items. Equal priorities replace the earlier pick: of 3, 7, 7, 2 the second
        // 7 is taken.
        if (!t || t->m_nItemCount <= 0 || t->m_nPriority < 0 || t->m_nPriority < nBest || !accepts(t)) return;
        pBest = t;
        nBest = t->m_nPriority;
    });
    return pBest;
}

// Of the targets the walk offers, the best one the task can fight by strength; with none,
// when remnants count, the best remnant.
template <typename Walk>
CAITarget* ChooseAmong(const CAITask& task, Walk walk, bool bRemnants)
{
    CAITarget* pBest = HighestPriority(walk, [&](const CAITarget* t) { return CanFight(task, t); });
    // A second, separate walk, so any target that can be fought comes before a remnant of higher
    // priority. The walk must therefore be repeatable.
    if (!pBest && bRemnants) pBest = HighestPriority(walk, [&](const CAITarget* t) { return IsRemnant(task, t); });
    return pBest;
}

CAITarget* BestTarget(const CAITask& task, bool bNear)
{
    if (!task.m_pOwner) return nullptr;
    auto walk = [&](auto visit) {
        for (int k = 0; k < kAIPlayerSlots; ++k) {
            // Targets of players who have left the game may still be in the chains and are passed
            // over.
            if (g_aPlayers[k].m_bGone) continue;
            int nGuard = 0;
            for (CAITarget* t = task.m_pOwner->m_aEnemy[k].m_pFirstTarget; t; t = t->m_pNext) {
                if (++nGuard > 0x10000) throw "loop sentry";
                // Near is measured from the computer player's base, not from the task's members;
                // exactly 1000 is already too far.
                if (bNear && !(t->m_fBaseDistance < kNearTargetRange)) continue;
                visit(t);
            }
        }
    };
    // The defence tasks stay at home: they never go for remnants.
    return ChooseAmong(task, walk, !bNear);
}

} // namespace

void CAITask::ChooseTarget()
{
    CAITarget* pBest = BestTarget(*this, false);
    // Replaces the previous choice even when nothing was found, so that Regroup can tell from a
    // null m_pTarget to patrol or hold a site.
    m_pTarget = pBest && pBest->m_pFirstItem ? pBest : nullptr;
}

void CAITask::ChooseNearTarget()
{
    CAITarget* pBest = BestTarget(*this, true);
    m_pTarget = pBest && pBest->m_pFirstItem ? pBest : nullptr;
}

// Leaves the old target before joining the new one, so that the task is not listed by both. Null
// simply leaves the task without a target.
void CAITask::AttachTarget(CAITarget* pTarget)
{
    DetachTarget();
    if (!pTarget) return;
    pTarget->AttachTask(this);
    m_pTarget = pTarget;
}

void CAITask::DetachTarget()
{
    if (!m_pTarget) return;
    m_pTarget->DetachTask(this);
    m_pTarget = nullptr;
}

// Works in three steps: settle the target, pick one item of it, then give each free member either
// an attack or a move towards that item.
void CAITask::Attack()
{
    // An emptied target is given up first; otherwise it would be weighed below as a current
    // target.
    if (m_pTarget && !m_pTarget->m_pFirstItem) DetachTarget();
    // Defence tasks do not choose from the candidates, but keep the target Regroup found for them
    // near the base.
    if (m_nRole != kRoleDefence) {
        auto walk = [&](auto visit) {
            // Candidates without a target pass null here, which HighestPriority skips.
            for (CAITaskCandidate* p = m_Candidates.m_pFirst; p; p = p->m_pNext) visit(p->m_pTarget);
        };
        // A current target with strength is kept before any remnant.
        const bool bRemnants = !m_pTarget || !CanFight(*this, m_pTarget);
        if (CAITarget* pBest = ChooseAmong(*this, walk, bRemnants)) AttachTarget(pBest);
    }
    if (!m_pTarget || !m_pTarget->m_pFirstItem) return;

    const CAITargetItem* pBest = m_pTarget->m_pFirstItem;
    for (const CAITargetItem* pItem = pBest->m_pNext; pItem; pItem = pItem->m_pNext) {
        // Only a strictly stronger item replaces the pick, so the earlier of equals stays. After a
        // first item of 5, an aircraft of 50 is passed over and a ground unit of 20 is taken.
        if (pItem->m_nStrength <= pBest->m_nStrength) continue;
        const CGameObject* pObject = GetGameObject(pItem->m_oiObject);
        if (pObject && !HasType(pObject->Type, kTypeAircraft)) pBest = pItem;
    }
    if (!GetGameObject(pBest->m_oiObject)) return;
    const uint16_t oiTarget = pBest->m_oiObject;
    // The goal is the position noted at the item's last refresh, which may lag behind where the
    // object is now.
    const Vec3 vGoal = pBest->m_vLastPosition;
    for (int i = 0; i < MemberCount(*this); ++i) {
        CGameObject* pObject = Member(*this, i);
        CArmed* pUnit = Armed(pObject);
        // Members already attacking are left alone, so a repeated update does not interrupt them;
        // those without ammunition are not sent.
        if (!pUnit || pUnit->IsOutOfAmmo() || pUnit->IsAttacking()) continue;
        const float fRange = float(pUnit->m_usMaxRange);
        if (AIPlanarDistance(pUnit->vWorldPos, vGoal) <= fRange) {
            AIOrderAttack(pUnit->m_oi, oiTarget);
        } else if (!MoveAlongRoute(pUnit, pUnit->vWorldPos, vGoal, fRange)) {
            AIOrderMoveTo(pUnit->m_oi, vGoal);
        }
    }
}

// ---- Moves ----------------------------------------------------------------------------------

void CAITask::MoveMembersTo(const Vec3& vPoint)
{
    for (int i = 0; i < MemberCount(*this); ++i) {
        CGameObject* p = Member(*this, i);
        // Members within 50 of the point count as arrived. Members already moving are sent again,
        // so a changed destination takes effect at once.
        if (p && AIPlanarDistance(p->vWorldPos, vPoint) > 50.0f) AIOrderMoveTo(p->m_oi, vPoint);
    }
}

void CAITask::SendFightersTo(const Vec3& vPoint)
{
    for (int i = 0; i < MemberCount(*this); ++i) {
        CArmed* p = Armed(Member(*this, i));
        // Uses a wider arrival circle than MoveMembersTo, and leaves out members that are unarmed
        // or out of ammunition.
        if (p && !p->IsOutOfAmmo() && AIPlanarDistance(p->vWorldPos, vPoint) > 200.0f) AIOrderMoveTo(p->m_oi, vPoint);
    }
}

void CAITask::MoveToScoutPoint()
{
    if (!m_pScoutPoint) return;
    // The point's route node, when it has one, takes precedence over its own position; Patrol
    // picks the goal the same way, so arrival is tested against the place ordered here.
    const Vec3 vGoal = m_pScoutPoint->m_pNode ? m_pScoutPoint->m_pNode->vPos : m_pScoutPoint->m_vPosition;
    for (int i = 0; i < MemberCount(*this); ++i) {
        CGameObject* p = Member(*this, i);
        if (p && !(p->State & kStateMoving) && AIPlanarDistance(p->vWorldPos, vGoal) > 50.0f)
            AIOrderMoveTo(p->m_oi, vGoal);
    }
}

void CAITask::ReturnToBase()
{
    if (!m_pOwner) return;
    const Vec3 vBase = m_pOwner->m_vBasePosition;
    for (int i = 0; i < MemberCount(*this); ++i) {
        CGameObject* p = Member(*this, i);
        if (!p || (p->State & kStateMoving)) continue;
        // Armed members in the engaged state are not pulled out of the fight.
        if ((p->Type & TYPE_ARMED) && (p->State & kStateEngaged)) continue;
        AIOrderMoveTo(p->m_oi, vBase);
    }
}

void CAITask::Evade(bool bHunted)
{
    if (!bHunted) return;
    bool bHaveSpot = false;
    Vec3 vSpot;
    for (int i = 0; i < MemberCount(*this); ++i) {
        CGameObject* p = Member(*this, i);
        if (!p || !(p->Type & TYPE_ARMED) || (p->State & kStateMoving)) continue;
        // The search runs at most once per call, and only if some member needs an order; all
        // members ordered in this call share the spot.
        if (!bHaveSpot) {
            vSpot = FindSafeSpot();
            bHaveSpot = true;
        }
        AIOrderMoveTo(p->m_oi, vSpot);
    }
}

// Compares the squares around the first member that still exists, its own included, and returns
// the middle of the one with the least known enemy land strength. It judges by what the owner has
// seen, so an unseen enemy counts as nothing.
Vec3 CAITask::FindSafeSpot()
{
    const CGameObject* pFirst = nullptr;
    for (int i = 0; i < MemberCount(*this) && !pFirst; ++i) pFirst = Member(*this, i);
    if (!pFirst) return Vec3(0.0f, 0.0f, 0.0f);
    const int nSide = g_MapSquares.nSide;
    // The object's stored square is used when it has one, else the square is worked out from its
    // position.
    int nSquare = pFirst->m_wSquare != kNoObject ? int(pFirst->m_wSquare) : GetMapSquareIndex(pFirst->vWorldPos.x, pFirst->vWorldPos.z);
    const MapSquare* pSquare = GetMapSquare(nSquare);
    // Without squares, or when every square near is held in strength, the first member stays.
    if (!m_pOwner || nSide <= 0 || !pSquare) return pFirst->vWorldPos;
    const int x = pSquare->nColumn, z = pSquare->nRow;
    const int nPlayers = std::clamp(g_GameRules.m_nPlayerCount, 0, kAIPlayerSlots);
    // Starting at the limit means that a square whose sum reaches it can never be picked.
    int nBestSum = kUnsafeSum;
    int nBestCol = -1, nBestRow = -1;
    // The bounds are cut at the map edge: in column 0 only columns 0 and 1 are looked at.
    for (int c = std::max(x - 1, 0); c <= std::min(x + 1, nSide - 1); ++c) {
        for (int r = std::max(z - 1, 0); r <= std::min(z + 1, nSide - 1); ++r) {
            // Squares are numbered row by row: on a map of side 10, column 3 in row 2 is square
            // 23.
            const int nIndex = c + r * nSide;
            int nSum = 0;
            for (int k = 0; k < nPlayers; ++k) {
                if (k == m_nPlayer) continue;
                // The square's target of that player, by its land strength.
                if (const CAITarget* t = m_pOwner->m_aEnemy[k].GetSquareTarget(nIndex)) nSum += t->m_anStrength[0];
            }
            // The first of equal sums wins, in the order of the loops. With no enemies known, a
            // member at column 4, row 7 is sent to column 3, row 6 rather than left in its square.
            if (nSum < nBestSum) {
                nBestSum = nSum;
                nBestCol = c;
                nBestRow = r;
            }
        }
    }
    if (nBestCol < 0) return pFirst->vWorldPos;
    // A missing size for one axis is replaced by the common square size.
    const float fSizeX = g_MapSquares.fSizeX > 0.0f ? g_MapSquares.fSizeX : g_MapSquares.fSize;
    const float fSizeZ = g_MapSquares.fSizeZ > 0.0f ? g_MapSquares.fSizeZ : g_MapSquares.fSize;
    // Half a square is added to reach the middle: column 3 with squares of 100 and a lower bound
    // of -500 gives 350 - 500 = -150.
    const Vec3 vCentre((float(nBestCol) + 0.5f) * fSizeX + g_WorldBounds[0], 0.0f,
                       (float(nBestRow) + 0.5f) * fSizeZ + g_WorldBounds[1]);
    // A route node near the middle is preferred; the bare middle is used only when none is found.
    if (const RouteNode* pNode = FindNearbyRouteNode(&vCentre, 1, 0)) return pNode->vPos;
    return vCentre;
}

// Sends the unit to one waypoint of the route, not along all of its points; later updates plan
// again from where it then stands. False means there is no route and no order was given.
bool CAITask::MoveAlongRoute(CGameObject* pUnit, const Vec3& vFrom, const Vec3& vTo, float fRange)
{
    const uint32_t dwMask = m_nKind == AI_TASK_SEA ? 32u : m_nKind == AI_TASK_AIR ? 0u : 1u;
    const float fWidth = g_WorldBounds[2] - g_WorldBounds[0];
    RouteResult route = FindRoute(&vFrom, &vTo, dwMask, fWidth * 1.5f, 150.0f);
    if (route.nStatus == 3) {
        // This function owns the points FindRoute returns, so each way out has to free them.
        FreeRoutePoints(route.pFirst);
        return false;
    }
    // The points are taken over and freed; from the second on, the first one within range of
    // the destination is the waypoint, else the last one.
    std::vector<Vec3> points;
    for (RoutePoint* p = route.pFirst; p;) {
        RoutePoint* pNext = p->pNext;
        if (points.size() >= size_t(kRouteWalkLimit)) {
            // The points before this one are already deleted, so only the rest of the chain is
            // freed before the throw.
            FreeRoutePoints(p);
            throw "loop sentry";
        }
        points.emplace_back(p->x, 0.0f, p->z);
        delete p;
        p = pNext;
    }
    if (points.empty()) return false;
    Vec3 vWay = points.back();
    // With a range of 100 and points lying 900, 400, 80 and 0 from the destination, the third is
    // taken, so the unit stops once it can fire. The first point is skipped in this test; it is
    // used only when the route has no other.
    for (size_t i = 1; i < points.size(); ++i) {
        if (AIPlanarDistance(points[i], vTo) < fRange) {
            vWay = points[i];
            break;
        }
    }
    // Still true, because a route exists: false would make Attack order a direct move.
    if (!pUnit || (pUnit->State & kStateMoving)) return true;
    AIOrderMoveTo(pUnit->m_oi, vWay);
    return true;
}

// ---- Patrols --------------------------------------------------------------------------------

void CAITask::Patrol(int nTimeSpan)
{
    if (!HasMembers()) return;
    if (m_pScoutPoint) {
        CScoutPoint* pPoint = m_pScoutPoint;
        const Vec3 vGoal = pPoint->m_pNode ? pPoint->m_pNode->vPos : pPoint->m_vPosition;
        for (int i = 0; i < MemberCount(*this); ++i) {
            CGameObject* p = Member(*this, i);
            if (!p) continue;
            const bool bAircraft = HasType(p->Type, kTypeAircraft);
            // One member's arrival is enough for the whole group. Aircraft count as arrived within
            // 300, others within 50.
            if (AIPlanarDistance(p->vWorldPos, vGoal) < (bAircraft ? 300.0f : 50.0f)) {
                // The visit is noted through the local pointer before the point is released.
                pPoint->m_nLastVisit = int32_t(g_dwGameTime);
                ReleaseScoutPoint();
                break;
            }
            // Aircraft are ordered to the goal again even while moving; other members only once
            // they have stopped.
            if (bAircraft || !(p->State & kStateMoving)) AIOrderMoveTo(p->m_oi, vGoal);
        }
        // Still holding the point means nobody has arrived yet, so no new destination is sought.
        if (m_pScoutPoint) return;
    }
    if (!m_pOwner) return;
    if (m_nKind == AI_TASK_GROUND) {
        const int nRoute = m_pOwner->NextAttackDue();
        if (nRoute >= 0 && nRoute < kAIPlayerSlots) {
            CGameObject* pFirst = Member(*this, 0);
            const RoutePoint* pEnd = LastRoutePoint(m_pOwner->m_apGroundRoute[nRoute]);
            if (pFirst && pEnd) {
                // Only the first member is sent to the end of the attack route, and no scout point
                // is taken this time. If that member or the route is absent, the group scouts as
                // usual.
                AIOrderMoveTo(pFirst->m_oi, Vec3(pEnd->x, 0.0f, pEnd->z));
                return;
            }
        }
    }
    if (CScoutPoint* pPoint = m_pOwner->GetScoutPoint(nTimeSpan)) {
        // The point has to be bound first, as MoveToScoutPoint takes its goal from m_pScoutPoint.
        BindScoutPoint(pPoint);
        MoveToScoutPoint();
    }
}

// ---- Capture the Flag -----------------------------------------------------------------------

void CAITask::GoForFlag()
{
    if (m_pClaimedFlag) {
        MoveMembersTo(m_pClaimedFlag->vWorldPos);
        return;
    }
    // Claiming and moving fall in separate updates: the members set out the next time round. If no
    // flag was free, the pointer stays null and the claim is tried again then.
    if (m_pOwner) m_pClaimedFlag = m_pOwner->m_FlagClaims.Claim(this);
}

void CCompPlayer::InitFlagClaims()
{
    // Build only adds to the list, so without this a second call would list the flags twice.
    m_FlagClaims.Free();
    m_FlagClaims.Build(1, m_vBasePosition);
}

void CFlagClaimList::Build(int bEnabled, const Vec3& vBasePosition)
{
    m_bEnabled = bEnabled;
    // Must be set before the flags are added, since Add measures each distance from it.
    m_vBasePosition = vBasePosition;
    // Takes the smaller of the two counts, so the index stays inside the flag array.
    const int nFlags = std::min<int>(g_GameRules.GetFlagCount(), int(g_GameRules.m_apFlags.size()));
    for (int i = 0; i < nFlags; ++i)
        if (g_GameRules.m_apFlags[size_t(i)]) Add(g_GameRules.m_apFlags[size_t(i)]);
}

// Keeps the list in order of distance from the base, nearest first, which is what lets Claim take
// the first free entry. Among 100, 300 and 300, a new 200 goes before the first 300, and a new 300
// goes last.
void CFlagClaimList::Add(CGameObject* pFlag)
{
    if (!pFlag) return;
    auto* pNode = new CFlagClaim;
    pNode->m_pFlag = pFlag;
    pNode->m_fDistance = AIPlanarDistance(m_vBasePosition, pFlag->vWorldPos);
    CFlagClaim* pAfter = m_pFirst;
    while (pAfter && !(pAfter->m_fDistance > pNode->m_fDistance)) pAfter = pAfter->m_pNext;
    pNode->m_pNext = pAfter;
    // With no farther entry the new one goes to the end, and its predecessor is the old last
    // entry, or null in an empty list.
    pNode->m_pPrev = pAfter ? pAfter->m_pPrev : m_pLast;
    (pNode->m_pPrev ? pNode->m_pPrev->m_pNext : m_pFirst) = pNode;
    (pAfter ? pAfter->m_pPrev : m_pLast) = pNode;
    ++m_nCount;
}

// Gives a task the flag it already holds, or else the free one nearest the base. Null means that
// every flag is taken or the list is empty.
CGameObject* CFlagClaimList::Claim(CAITask* pTask)
{
    if (!pTask) return nullptr;
    // A task holds at most one claim.
    if (pTask->m_nTableIndex != 0)
        for (CFlagClaim* p = m_pFirst; p; p = p->m_pNext)
            if (p->m_nTaskIndex == pTask->m_nTableIndex) return p->m_pFlag;
    for (CFlagClaim* p = m_pFirst; p; p = p->m_pNext) {
        // Index 0 marks an entry as free.
        if (p->m_nTaskIndex != 0) continue;
        p->m_nTaskIndex = pTask->m_nTableIndex;
        return p->m_pFlag;
    }
    return nullptr;
}

// Deletes the claim entries but not the flags they point to, and leaves an empty list that Build
// can fill again.
void CFlagClaimList::Free()
{
    CFlagClaim* p = m_pFirst;
    while (p) {
        // The link is read before the entry holding it is deleted.
        CFlagClaim* pNext = p->m_pNext;
        delete p;
        p = pNext;
    }
    m_pFirst = m_pLast = nullptr;
    m_nCount = 0;
}
