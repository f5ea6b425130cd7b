// Map analysis of the computer player at match start: ground and sea routes from its base
// towards every start position, the terrain flags of its home ground and the order in which
// it favours the three domains; later the attack slots of the ground routes and the quota of
// tasks per role and domain.
#include "AIBaseSupport.h"
#include "CompPlayer.h"

#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "movement/RouteGraph.h"
#include "objects/SpawnPlacement.h"

#include <algorithm>
#include <vector>

namespace {

// Finds which start positions can be reached from the base by land or water, keeps those routes,
// and turns terrain and reach into an order of domains. The base position must be set first, since
// the routes and the terrain flags are measured from it. ChooseDomains reads both route counts and
// the flags, so it belongs after the two planners and AnalyseTerrain. Later, NextAttackDue
// advances the time kept with each ground route, and CanAddTask admits only the chosen domains.
constexpr float kRouteLinkValue = 150.0f;
constexpr float kGroundRouteReach = 300.0f;
constexpr float kSeaNodeReach = 1000.0f;
constexpr float kSeaRouteReach = 750.0f;
constexpr uint32_t kAttackSlot = 180000;   // ms
constexpr int kRouteSentry = 10000;

// The last point of a chain (null for an empty one).
RoutePoint* LastPoint(RoutePoint* pFirst)
{
    RoutePoint* pLast = nullptr;
    int n = 0;
    for (RoutePoint* p = pFirst; p; p = p->pNext) {
        // A chain that loops back on itself ends in an exception here instead of hanging the game.
        if (++n > kRouteSentry) throw "loop sentry";
        pLast = p;
    }
    return pLast;
}

RouteNode* WaterNodeNear(const Vec3& v)
{
    RouteNode* pNode = FindNearbyRouteNode(&v, kRouteKindWater, 0);
    // The fallback can return a node far away, or null, so PlanSeaRoutes tests both.
    return pNode ? pNode : FindNearestRouteNode(&v, kRouteKindWater, 0);
}

} // namespace

void CCompPlayer::PlanGroundRoutes()
{
    m_nGroundReachable = 0;
    const float fMaxCost = 1.5f * AIMapWidth();
    for (int i = 0; i < kAIPlayerSlots; ++i) {
        // The slot owns its chain, so the old one is freed and nulled before the search. A slot
        // whose search fails then stays null, which NextAttackDue and LastPoint accept.
        FreeRoutePoints(m_apGroundRoute[i]);
        m_apGroundRoute[i] = nullptr;
        const Vec3 vGoal = AIStartPosition(i);
        const RouteResult route = FindRoute(&m_vBasePosition, &vGoal, kRouteKindLand, fMaxCost, kRouteLinkValue);
        if (route.nStatus != 0 || !route.pFirst) {
            FreeRoutePoints(route.pFirst);
            continue;
        }
        const RoutePoint* pLast = LastPoint(route.pFirst);
        // A route may stop short of its goal: an end 250 away is kept, one 301 away is freed and
        // the slot counts as unreachable.
        if (AIOctagonalXZ(Vec3(pLast->x, 0.0f, pLast->z), vGoal) > kGroundRouteReach) {
            FreeRoutePoints(route.pFirst);
            continue;
        }
        m_apGroundRoute[i] = route.pFirst;
        ++m_nGroundReachable;
        // Starts the attack clock, so the route first falls due more than 180000 ms from now.
        m_adwGroundRouteTime[i] = g_dwGameTime;
    }
}

void CCompPlayer::PlanSeaRoutes()
{
    m_nSeaReachable = 0;
    const float fMaxCost = 1.5f * AIMapWidth();
    for (int i = 0; i < kAIPlayerSlots; ++i) {
        FreeRoutePoints(m_apSeaRoute[i]);
        m_apSeaRoute[i] = nullptr;
        const Vec3 vGoal = AIStartPosition(i);
        const RouteNode* a = WaterNodeNear(m_vBasePosition);
        const RouteNode* b = WaterNodeNear(vGoal);
        if (!a || !b) continue;
        // The search runs between water nodes, not the positions themselves, so each node must lie
        // within 1000 of the position it stands for.
        if (AIOctagonalXZ(m_vBasePosition, a->vPos) > kSeaNodeReach || AIOctagonalXZ(vGoal, b->vPos) > kSeaNodeReach)
            continue;
        const RouteResult route = FindRoute(&a->vPos, &b->vPos, kRouteKindWater, fMaxCost, kRouteLinkValue);
        if (route.nStatus != 0 || !route.pFirst) {
            FreeRoutePoints(route.pFirst);
            continue;
        }
        const RoutePoint* pLast = LastPoint(route.pFirst);
        // The end is measured against the goal's water node, not against the start position.
        if (AIOctagonalXZ(Vec3(pLast->x, 0.0f, pLast->z), b->vPos) > kSeaRouteReach) {
            FreeRoutePoints(route.pFirst);
            continue;
        }
        m_apSeaRoute[i] = route.pFirst;
        ++m_nSeaReachable;
        m_adwSeaRouteTime[i] = g_dwGameTime;
    }
}

void CCompPlayer::AnalyseTerrain()
{
    m_dwTerrainFlags = 0;
    const float W = AIMapWidth();
    const RouteNode* pLand = FindNearestRouteNode(&m_vBasePosition, kRouteKindLand, 0);
    const RouteNode* pWater = FindNearestRouteNode(&m_vBasePosition, kRouteKindWater, 0);
    if (pWater && AIOctagonalXZ(pWater->vPos, m_vBasePosition) < 500.0f) m_dwTerrainFlags |= 0x40;
    if (pLand) {
        const int nHome = pLand->nRegion;
        // The box starts at the base itself and grows with each land node of the home region.
        float fMinX = m_vBasePosition.x, fMaxX = m_vBasePosition.x;
        float fMinZ = m_vBasePosition.z, fMaxZ = m_vBasePosition.z;
        std::vector<int> regions{nHome};
        int n = 0;
        for (const RouteNode* p = g_pRouteGraph ? g_pRouteGraph->m_pFirst : nullptr; p; p = p->pNext) {
            if (++n > 1000000) throw "loop sentry";
            if (!(p->byKind & kRouteKindLand)) continue;   // water nodes decide nothing here
            if (p->nRegion == nHome) {
                fMinX = std::min(fMinX, p->vPos.x);
                fMaxX = std::max(fMaxX, p->vPos.x);
                fMinZ = std::min(fMinZ, p->vPos.z);
                fMaxZ = std::max(fMaxZ, p->vPos.z);
            } else if (std::find(regions.begin(), regions.end(), p->nRegion) == regions.end()) {
                // Each further land region is listed once. The list begins with the home region,
                // so a size above 1 means there is land elsewhere.
                regions.push_back(p->nRegion);
            }
        }
        const float fWidth = fMaxX - fMinX, fDepth = fMaxZ - fMinZ;
        // Both sides must pass. With W at 1000, a home of 250 by 280 sets 0x01, 600 by 700 sets
        // 0x02, and 250 by 700 sets neither.
        if (0.3f * W > fWidth && 0.3f * W > fDepth)
            m_dwTerrainFlags |= 0x01;
        else if (0.5f * W < fWidth && 0.5f * W < fDepth)
            m_dwTerrainFlags |= 0x02;
        // This sits inside the land node test, so without a land node 0x20 stays clear and
        // ChooseDomains takes its first case.
        if (m_nPlayer >= 0 && m_nPlayer < kPlayerCount && IsNearRouteNodeOfKind32(g_aPlayers[m_nPlayer].m_vStartPosition))
            m_dwTerrainFlags |= 0x20;
        if (regions.size() > 1) m_dwTerrainFlags |= 0x10;
    }
    m_dwTerrainFlags |= AIOctagonalXZ(Vec3(), m_vBasePosition) < 0.3f * W ? 0x04 : 0x08;
}

void CCompPlayer::ChooseDomains()
{
    auto set = [this](int a, int b, int c) {
        m_anDomain[0] = a;
        m_anDomain[1] = b;
        m_anDomain[2] = c;
    };
    // The order of the tests matters: a clear 0x20 overrides everything, and 0x01 is decided
    // before the reach counts are looked at. A domain named twice leaves the third one out, and
    // CanAddTask then refuses it.
    if (!(m_dwTerrainFlags & 0x20))
        set(0, 2, 0);
    else if (m_dwTerrainFlags & 0x01)
        set(1, 2, 1);
    else if (m_nSeaReachable != 0) {
        // The half is rounded down: with 5 players, 2 ground routes are enough to put domain 0
        // ahead of 2.
        if (m_nGroundReachable >= (g_nHumanPlayers + g_nComputerPlayers) / 2)
            set(1, 0, 2);
        else
            set(1, 2, 0);
    } else
        set(0, 2, 0);
}

int CCompPlayer::NextAttackDue()
{
    for (int i = 0; i < kAIPlayerSlots; ++i) {
        if (!m_apGroundRoute[i]) continue;
        if (m_adwGroundRouteTime[i] + kAttackSlot < g_dwGameTime) {
            // Advances by one slot rather than to the present, so missed slots are made up one
            // call at a time. With a stored time of 0 and the clock at 400000, two calls return
            // this route and leave 360000; a third finds it not due. Lower indices are served
            // first.
            m_adwGroundRouteTime[i] += kAttackSlot;
            return i;
        }
    }
    return -1;
}

RoutePoint* CCompPlayer::GetRouteEnd(int i)
{
    if (i < 0 || i >= kAIPlayerSlots) return nullptr;
    // The point still belongs to the slot's chain and is gone once PlanGroundRoutes runs again.
    return LastPoint(m_apGroundRoute[i]);
}

bool CCompPlayer::CanAddTask(int nRole, int nDomain, int nTemplate)
{
    if (nRole < 0 || nRole >= kAITaskRoles || nDomain < 0 || nDomain >= kAIDomainCount) return false;
    if (m_anDomain[0] != nDomain && m_anDomain[1] != nDomain && m_anDomain[2] != nDomain) return false;
    int n = 0;
    for (const CAITask* p = m_aChains[nRole][nDomain].m_pFirst; p; p = p->m_pNext)
        if (++n > 10000) throw "loop sentry";
    // n counts the whole chain for this role and domain, whatever the tasks' templates: with two
    // tasks present, template 1 is refused but template 2 still passes.
    switch (nTemplate) {
    case 0: return n < 9;
    case 1: return n < 2;
    case 2: return n < 3;
    default: return true;
    }
}
