// Building sites for the computer player's construction trucks: defence sites for turret
// designs, free deposits for mines and refineries, the base plan for everything else; and
// the truck orders that carry the choice into the world (commands 89, 15 and our 126 and
// 127).
#include "AIBaseSupport.h"
#include "AIOrders.h"
#include "AIPlanSite.h"
#include "BasePlan.h"
#include "CompPlayer.h"

#include "economy/Deposits.h"
#include "match/CommandValidator.h"
#include "match/GameMessage.h"
#include "match/LevelLoad.h"
#include "match/MapSquares.h"
#include "match/MatchStart.h"
#include "match/OrderGroups.h"
#include "match/Player.h"
#include "campaign/Career.h"
#include "movement/BuildingSites.h"
#include "movement/ObjectGrid.h"
#include "movement/RouteGraph.h"
#include "objects/ConstructionTruck.h"
#include "objects/GameObject.h"
#include "objects/UnitRecord.h"
#include "shell/Shell.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kShipyardType = 0x60104;
constexpr uint32_t kMineType = 0x20101;
constexpr uint32_t kOilRefineryType = 0x60105;
constexpr int kOilResource = 7;
// A truck farther than this from its build position is sent there.
constexpr float kNearBuildPosition = 15.0f;
// Another object this near a truck's deposit has claimed it.
constexpr float kClaimDistance = 15.0f;

// A message buffer: zeroed, four-byte aligned.
template <size_t N>
struct MessageBytes {
    alignas(4) uint8_t ab[N] = {};
    CGameMessage* Message() { return reinterpret_cast<CGameMessage*>(ab); }
};

uint32_t BuildingType(const ConstructionTruck* pTruck)
{
    return pTruck && pTruck->m_pBuildingSpec ? uint32_t(pTruck->m_pBuildingSpec->nTypeCode) : 0;
}

int BuildingSpecIndex(const ConstructionTruck* pTruck)
{
    return pTruck && pTruck->m_pBuildingSpec ? pTruck->m_pBuildingSpec->nIndex : -1;
}

// The searches found nothing: cell 0, 0 (a site in column 0 or row 0 never counts).
bool IsNoSite(const BuildSiteResult& site) { return site.nColumn == 0 && site.nRow == 0; }

// Makes a plan entry at the chosen cell for the truck, reserves it and adds it to the plan,
// through our command 127, which also carries the rings the search moved (before: the
// plan's rings as they were before the search). When the searches found no site the
// command makes no entry and carries only the moved rings; when no ring moved either, it
// is not sent at all, so that a truck that asks again at every step adds nothing.
void EnterInPlan(CBasePlan* pPlan, ConstructionTruck* pTruck, const BuildSiteResult& site, int nPlayer,
                 const PlanRings& before)
{
    if (!pPlan || !pTruck) return;
    alignas(4) uint8_t ab[kAIPlanSiteSize];
    BuildAIPlanSite(ab, pTruck, nPlayer, site.nColumn, site.nRow, pPlan, before);
    if (IsNoSite(site) && !AIPlanSiteMovesRings(ab)) return;
    IssueComputerOrder(reinterpret_cast<const CGameMessage*>(ab));
}

// The site the base plan gives; without a plan the truck's own position.
BuildSiteResult PlanSite(CBasePlan* pPlan, ConstructionTruck* pTruck)
{
    if (pPlan) return pPlan->FindBuildSite(pTruck);
    BuildSiteResult result;
    result.vPoint = Vec3(pTruck->vWorldPos.x, 0.0f, pTruck->vWorldPos.z);
    if (g_pObjectGrid) {
        result.nColumn = g_pObjectGrid->ColumnOf(pTruck->vWorldPos.x);
        result.nRow = g_pObjectGrid->RowOf(pTruck->vWorldPos.z);
    }
    return result;
}

// The rotation of the truck's building at the site: a shipyard faces along the nearest
// water route, any other building as the grid's cell at the site allows.
Vec3 SiteRotation(ConstructionTruck* pTruck, const Vec3& vSite)
{
    if (!g_pObjectGrid) return Vec3();
    const uint32_t dwType = BuildingType(pTruck);
    const CEuler e = dwType == kShipyardType ? g_pObjectGrid->GetFacingAlongRoute(&vSite)
                                             : g_pObjectGrid->GetSiteFacingAt(&vSite, dwType);
    return Vec3(e.x, e.y, e.z);
}

// Another object claims the deposit at the position: a resource-holding building standing
// there, or another truck whose building goes there.
bool IsDepositClaimedByOther(const ConstructionTruck* pTruck, const Vec3& vDeposit)
{
    for (int p = 0; p < kPlayerCount; ++p) {
        for (const CGameObject* o = g_aPlayers[p].GetFirstObject(); o; o = o->GetNextPlayerObject()) {
            if (o == pTruck || (o->State & STATE_DESTROYED)) continue;
            if (HasType(o->Type, 0x20100) && AIOctagonalXZ(o->vWorldPos, vDeposit) < kClaimDistance) return true;
        }
        for (const ConstructionTruck* t = g_aPlayers[p].GetFirstConstructionTruck(); t; t = t->m_pNextTruck) {
            if (t == pTruck || !t->m_bBuildPosSet || (t->State & STATE_DESTROYED)) continue;
            if (AIOctagonalXZ(t->m_vBuildPosition, vDeposit) < kClaimDistance) return true;
        }
    }
    return false;
}

bool IsDepositTruck(const ConstructionTruck* pTruck)
{
    const uint32_t dwType = BuildingType(pTruck);
    return dwType == kMineType || dwType == kOilRefineryType;
}

} // namespace

// ---- services -------------------------------------------------------------------------

float AIOctagonalXZ(const Vec3& a, const Vec3& b)
{
    const float dx = std::fabs(a.x - b.x);
    const float dz = std::fabs(a.z - b.z);
    return dx + dz - 0.5f * std::min(dx, dz);
}

CGameObject* AILiveObject(uint16_t oi)
{
    if (oi == kNoObject) return nullptr;
    CGameObject* pObject = GetGameObject(oi);
    return pObject && !(pObject->State & STATE_DESTROYED) ? pObject : nullptr;
}

int AIDivision() { return GetPlayerDivision(); }

bool AIReachableByGround(const Vec3& vFrom, const Vec3& vTo)
{
    // The land route nodes nearest both points; the level's route graph numbers the regions
    // its links join. Without a land node near either point nothing can be told.
    const RouteNode* pFrom = FindNearestRouteNode(&vFrom, kRouteKindLand, 0);
    const RouteNode* pTo = FindNearestRouteNode(&vTo, kRouteKindLand, 0);
    return !pFrom || !pTo || pFrom->nRegion == pTo->nRegion;
}

CResourceDeposit* AIFindReachableDeposit(int nKind, const ConstructionTruck* pTruck, bool bFree)
{
    if (!pTruck || nKind < 0 || nKind >= kDepositResourceKinds || !g_DepositGrid.anKindPresent[nKind]) return nullptr;
    const Vec3 vFrom = pTruck->vWorldPos;
    CResourceDeposit* pBest = nullptr;
    float fBest = 0.0f;
    for (const DepositSector& sector : g_DepositGrid.aSectors) {
        int n = 0;
        for (CResourceDeposit* p = sector.pFirst; p; p = p->m_pNextInSector) {
            if (++n > 10000) throw "loop sentry";
            if (p->m_resource != nKind || p->m_lReserve <= 0) continue;
            const float d = DepositDistance(p->m_vPos, vFrom);
            if (pBest && !(d < fBest)) continue;
            if (!AIReachableByGround(vFrom, p->m_vPos)) continue;
            if (bFree && IsDepositClaimedByOther(pTruck, p->m_vPos)) continue;
            pBest = p;
            fBest = d;
        }
    }
    return pBest;
}

Vec3 AIStartPosition(int i)
{
    if (i < 0 || i >= kPlayerCount) return Vec3();
    const Vec3 v = i < g_nHumanPlayers + g_nComputerPlayers ? g_aPlayers[i].m_vStartPosition : g_avOfficialTunnels[i];
    return Vec3(v.x, 0.0f, v.z);
}

int32_t AICredits(int nPlayer)
{
    if (nPlayer < 0 || nPlayer >= kPlayerCount) return 0;
    const int32_t n = g_aPlayers[nPlayer].m_anStocks[STOCK_CREDITS];
    return n == kUnlimitedStock ? INT32_MAX : n;
}

float AIMapWidth() { return std::fabs(g_WorldBounds[0] - g_WorldBounds[2]); }

void AISendTruckOrder(ConstructionTruck* pTruck, const Vec3& vSite, const Vec3& vRotation, bool bRun)
{
    if (!pTruck) return;
    MessageBytes<42> m;
    m.Message()->Clear(CMD_TRUCK_ORDER, 42);
    WriteMessageU16(m.ab, 12, pTruck->m_oi);
    WriteMessageF32(m.ab, 14, vSite.x);
    WriteMessageF32(m.ab, 18, vSite.y);
    WriteMessageF32(m.ab, 22, vSite.z);
    WriteMessageF32(m.ab, 26, vRotation.x);
    WriteMessageF32(m.ab, 30, vRotation.y);
    WriteMessageF32(m.ab, 34, vRotation.z);
    WriteMessageI32(m.ab, 38, CEuler::ORDER_513);
    if (bRun)
        IssueComputerOrder(m.Message());
    else if (!g_bPlayingReplay)
        ExecuteGameCommand(m.Message(), true);
}

void AISendTruckMove(ConstructionTruck* pTruck, const Vec3& vDestination)
{
    if (!pTruck) return;
    MessageBytes<32> m;
    m.Message()->Clear(CMD_MOVE_TO, 32);
    WriteMessageF32(m.ab, 12, vDestination.x);
    WriteMessageF32(m.ab, 16, vDestination.y);
    WriteMessageF32(m.ab, 20, vDestination.z);
    WriteMessageI32(m.ab, 24, 0);
    WriteMessageU16(m.ab, 28, 1);
    WriteMessageU16(m.ab, 30, pTruck->m_oi);
    IssueComputerOrder(m.Message());
}

void AISendBindDeposit(ConstructionTruck* pTruck, const Vec3& vDeposit)
{
    if (!pTruck) return;
    MessageBytes<kBindDepositSize> m;
    m.Message()->Clear(CMD_AI_BIND_DEPOSIT, kBindDepositSize);
    WriteMessageU16(m.ab, 12, pTruck->m_oi);
    WriteMessageF32(m.ab, 14, vDeposit.x);
    WriteMessageF32(m.ab, 18, vDeposit.y);
    WriteMessageF32(m.ab, 22, vDeposit.z);
    IssueComputerOrder(m.Message());
}

// ---- command 126 ----------------------------------------------------------------------

bool CheckAIBindDeposit(const CGameMessage* pMessage, int)
{
    for (size_t n = 14; n < 26; n += 4)
        if (!std::isfinite(ReadMessageF32(pMessage, n))) return RefuseCommand(pMessage, "not a number");
    const float x = ReadMessageF32(pMessage, 14), z = ReadMessageF32(pMessage, 22);
    if (x < g_WorldBounds[0] || x > g_WorldBounds[2] || z < g_WorldBounds[1] || z > g_WorldBounds[3])
        return RefuseCommand(pMessage, "position outside the world");
    return true;
}

void OnCommandAIBindDeposit(const CGameMessage* pMessage)
{
    if (!pMessage || pMessage->nSize < kBindDepositSize) return;
    auto* pTruck = dynamic_cast<ConstructionTruck*>(AILiveObject(ReadMessageU16(pMessage, 12)));
    // Only a truck that carries a mine or an oil refinery and has not begun to unpack.
    if (!pTruck || !IsDepositTruck(pTruck) || pTruck->m_nConstructionMode != TRUCK_WAITING) return;
    for (size_t n = 14; n < 26; n += 4)
        if (!std::isfinite(ReadMessageF32(pMessage, n))) return;
    pTruck->m_vBuildPosition = Vec3(ReadMessageF32(pMessage, 14), ReadMessageF32(pMessage, 18), ReadMessageF32(pMessage, 22));
    pTruck->m_bBuildPosSet = 1;
}

namespace {
const OrderHandler kAIBaseHandlers[] = {
    {CMD_AI_BIND_DEPOSIT, OnCommandAIBindDeposit},
    {CMD_AI_PLAN_SITE, OnCommandAIPlanSite},
};
using S = CommandShape;
const CommandRule kAIBaseRules[] = {
    // type                  shape     size count ids player sender object entry max check
    {CMD_AI_BIND_DEPOSIT, S::Fixed, kBindDepositSize, -1, -1, -1, false, 12, 0, 0, CheckAIBindDeposit},
    {CMD_AI_PLAN_SITE,    S::Fixed, kAIPlanSiteSize,  -1, -1, 14, false, 12, 0, 0, CheckAIPlanSite},
};
} // namespace

OrderGroup AIBaseOrderGroup() { return {kAIBaseHandlers, kAIBaseRules}; }

// ---- sites ----------------------------------------------------------------------------

bool CCompPlayer::ChooseBuildSite(ConstructionTruck* pTruck, Vec3* pSite)
{
    if (!pTruck) return false;
    const int nSpec = BuildingSpecIndex(pTruck);
    int nDomain = -1;
    for (int d = 0; d < kAIDomainCount; ++d)
        if (nSpec >= 0 && m_Prefs.m_aDomains[d].m_aTemplates[0].m_nSpec == nSpec) nDomain = d;
    if (nDomain >= 0) return ChooseDefenceSite(pTruck, nDomain, pSite);
    CBasePlan* pPlan = GetPlayerBasePlan(m_nPlayer);
    const PlanRings before = CapturePlanRings(pPlan);
    const BuildSiteResult site = PlanSite(pPlan, pTruck);
    EnterInPlan(pPlan, pTruck, site, m_nPlayer, before);
    if (pPlan && IsNoSite(site)) return false;
    *pSite = site.vPoint;
    return true;
}

bool CCompPlayer::ChooseDefenceSite(ConstructionTruck* pTruck, int nDomain, Vec3* pSite)
{
    if (!pTruck) return false;
    CBasePlan* pPlan = GetPlayerBasePlan(m_nPlayer);
    const PlanRings before = CapturePlanRings(pPlan);
    BuildSiteResult site;
    bool bFound = false;
    if (nDomain >= 0 && nDomain < kAIDomainCount && m_anDefenceSiteCount[nDomain] > 0 && g_pObjectGrid) {
        const Vec3* p = NextDefenceSite(nDomain);
        const int c = g_pObjectGrid->ColumnOf(p->x);
        const int r = g_pObjectGrid->RowOf(p->z);
        const SiteResult ring = g_pObjectGrid->FindSiteInRing(m_nPlayer, c, r, false);
        if (!(ring.x == 0.0f && ring.y == 0.0f && ring.z == 0.0f)) {
            site.vPoint = Vec3(ring.x, ring.y, ring.z);
            site.nColumn = ring.nColumn;
            site.nRow = ring.nRow;
            bFound = true;
        }
    }
    if (!bFound) site = PlanSite(pPlan, pTruck);
    EnterInPlan(pPlan, pTruck, site, m_nPlayer, before);
    if (pPlan && IsNoSite(site)) return false;
    *pSite = site.vPoint;
    return true;
}

Vec3* CCompPlayer::NextDefenceSite(int nDomain)
{
    if (nDomain < 0 || nDomain >= kAIDomainCount) return nullptr;
    const int nCount = std::min(m_anDefenceSiteCount[nDomain], kAIDefenceSites);
    if (nCount <= 0) return nullptr;
    int& nCursor = m_anDefenceSiteCursor[nDomain];
    ++nCursor;
    if (nCursor > nCount || nCursor < 1) nCursor = 1;
    return &m_avDefenceSite[nDomain][nCursor - 1];
}

void CCompPlayer::OrderTruckToBuild(ConstructionTruck* pTruck, CGameObject* /*pEntryDoor*/)
{
    Vec3 vSite;
    if (!pTruck || !ChooseBuildSite(pTruck, &vSite)) return;
    const Vec3 vRotation = SiteRotation(pTruck, vSite);
    // The handler of command 89 sets the truck's build position and rotation.
    AISendTruckOrder(pTruck, vSite, vRotation, true);
}

// The first site of an idle truck whose build position is not set yet.
void CCompPlayer::GiveTruckFirstSite(ConstructionTruck* pTruck, bool bEntryDoor)
{
    if (!pTruck) return;
    if (!bEntryDoor) {
        const Vec3 vOwn = pTruck->vWorldPos;
        AISendTruckOrder(pTruck, vOwn, Vec3(), true);
        return;
    }
    Vec3 vSite;
    if (!ChooseBuildSite(pTruck, &vSite)) return;   // no site yet: asked again at the next step
    AISendTruckOrder(pTruck, vSite, Vec3(), true);
    const Vec3 vBuild = pTruck->m_vBuildPosition;
    const Vec3 vRotation = SiteRotation(pTruck, vBuild);
    // The second order turns the truck's building as the site allows; the match runs it
    // through its handler as a replay does.
    AISendTruckOrder(pTruck, vBuild, vRotation, true);
}

bool CCompPlayer::IsTruckDepositTaken(const ConstructionTruck* pTruck) const
{
    if (!pTruck || !pTruck->m_bBuildPosSet || !IsDepositTruck(pTruck)) return false;
    return IsDepositClaimedByOther(pTruck, pTruck->m_vBuildPosition);
}

void CCompPlayer::ResiteTruck(ConstructionTruck* pTruck)
{
    if (!IsDepositTruck(pTruck)) return;
    const int nKind =
        BuildingType(pTruck) == kOilRefineryType ? kOilResource : GetBuildingResource(pTruck->m_pBuildingSpec);
    CResourceDeposit* pDeposit = AIFindReachableDeposit(nKind, pTruck, true);
    if (pDeposit) {
        const Vec3 vDeposit = pDeposit->m_vPos;
        AISendBindDeposit(pTruck, vDeposit);
        AISendTruckOrder(pTruck, vDeposit, Vec3(), true);
    } else {
        Vec3 vSite;
        if (!GetPlayerBasePlan(m_nPlayer) || !ChooseBuildSite(pTruck, &vSite)) return;
        AISendTruckOrder(pTruck, vSite, Vec3(), true);
    }
    if (AIOctagonalXZ(pTruck->m_vBuildPosition, pTruck->vWorldPos) > kNearBuildPosition)
        AISendTruckMove(pTruck, pTruck->m_vBuildPosition);
}

bool CCompPlayer::IsTruckSiteUnreachable(const ConstructionTruck* pTruck) const
{
    // A truck aboard a carrier is ferried; one that unpacks is there.
    if (!pTruck || !pTruck->m_bBuildPosSet || pTruck->m_nConstructionMode != TRUCK_WAITING ||
        pTruck->m_oiContainedBy != kNoObject)
        return false;
    return !AIReachableByGround(pTruck->vWorldPos, pTruck->m_vBuildPosition);
}

void CCompPlayer::GiveUpTruckSite(ConstructionTruck* pTruck)
{
    if (!pTruck) return;
    // A mine or refinery takes the nearest free deposit it can reach (or a site of the
    // base); any other building a site of the base plan, which the truck drives to itself.
    if (IsDepositTruck(pTruck)) {
        ResiteTruck(pTruck);
        return;
    }
    Vec3 vSite;
    if (!ChooseBuildSite(pTruck, &vSite)) return;
    AISendTruckOrder(pTruck, vSite, SiteRotation(pTruck, vSite), true);
}
