// Filing the computer player's new units, and the queries of its tasks.
#include "CompPlayer.h"

#include "AIOrders.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "movement/RouteGraph.h"
#include "objects/GameObject.h"
#include "objects/UnitRecord.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

namespace {

// Sorts a computer player's newly built units into its pools or lorry runs, and finds scout points
// for its tasks. Armed units join the pool of their domain, while lorries fill the first vacant
// run and get two building orders. Scouting reuses a known point that is free and due, and
// otherwise grows the ground list by one neighbouring route node. The points in the two lists are
// themselves the record of which nodes the player knows.
constexpr int kAssignSize = 18;
constexpr uint32_t kQuietTime = 300000;

bool Alive(uint16_t oi) { return oi != kNoObject && GetGameObject(oi) != nullptr; }

// Turns a list that loops back on itself into an exception instead of an endless walk; each walk
// needs its own counter starting at 0.
void CountStep(int* pnSteps)
{
    if (++*pnSteps > kLoopSentryLimit) throw "loop sentry";
}

void AssignToBuilding(uint16_t oiUnit, uint16_t oiBuilding)
{
    alignas(4) uint8_t ab[kAssignSize] = {};
    CGameMessage* pMessage = reinterpret_cast<CGameMessage*>(ab);
    pMessage->Clear(CMD_ASSIGN_TO_BUILDING, kAssignSize);
    WriteMessageU16(ab, 12, oiBuilding);
    WriteMessageU16(ab, 14, 1);
    WriteMessageU16(ab, 16, oiUnit);
    IssueComputerOrder(pMessage);
}

} // namespace

void CCompPlayer::OnUnitBuilt(uint16_t oi)
{
    if (g_bPlayingReplay) return;
    const CGameObject* pUnit = GetGameObject(oi);
    if (!pUnit) return;
    const uint32_t t = pUnit->Type;
    // The domain numbers match those of the factories in UpdateTemplateWeights: 0 ground, 1 sea, 2
    // air.
    if (t & 0x800) {
        int nDomain = 0;
        if (HasType(t, 0x18A00)) {
            nDomain = 2;
        } else if (HasType(t, 0x80A00)) {
            // Turrets share their type codes across domains, so the specification index is
            // compared with the player's own turret lists to tell them apart.
            nDomain = 1;
        } else if (t == 0x8801 || t == 0x801) {
            const int nSpec = pUnit->m_pSpec ? pUnit->m_pSpec->nIndex : -1;
            if (nSpec == m_anGroundTurretSpec[0] || nSpec == m_anGroundTurretSpec[1] ||
                nSpec == m_anGroundTurretSpec[2])
                nDomain = 0;
            else if (nSpec == m_anSeaTurretSpec[0] || nSpec == m_anSeaTurretSpec[1])
                nDomain = 1;
            else if (nSpec == m_anAirTurretSpec[0] || nSpec == m_anAirTurretSpec[1])
                nDomain = 2;
            else
                TracePrint(1, "*** WARNING *** Bad spec index for turret order");
        }
        // A turret matching no list is traced and still filed, in domain 0, as are armed units
        // that pass none of the type tests.
        m_aPool[nDomain].AddMember(oi);
        return;
    }
    if (t != 0x201) return;
    // The first free run takes the lorry, when its buildings stand.
    const uint16_t* aoi = m_aoiStandardBuilding;
    // A slot whose lorry is gone counts as vacant, so the next lorry built replaces it. The first
    // vacant slot alone is considered: if its buildings are missing, the lorry gets no run and
    // later slots are not tried.
    if (!Alive(m_aoiLorry[0])) {
        if (Alive(m_oiVehicleFactory) && Alive(aoi[0])) {
            m_aoiLorry[0] = oi;
            SendLorryOnRun(oi, aoi[0], m_oiVehicleFactory);
        }
    } else if (!Alive(m_aoiLorry[1])) {
        if (Alive(aoi[2]) && Alive(aoi[0])) {
            m_aoiLorry[1] = oi;
            SendLorryOnRun(oi, aoi[2], aoi[0]);
        }
    } else if (!Alive(m_aoiLorry[2])) {
        if (Alive(aoi[3]) && Alive(aoi[0])) {
            m_aoiLorry[2] = oi;
            SendLorryOnRun(oi, aoi[3], aoi[0]);
        }
    }
}

// The two orders must go out in this order, since the first building is the run's start.
void SendLorryOnRun(uint16_t oiLorry, uint16_t oiFirst, uint16_t oiSecond)
{
    AssignToBuilding(oiLorry, oiFirst);
    AssignToBuilding(oiLorry, oiSecond);
}

bool CCompPlayer::IsFrontQuiet() const
{
    if (g_GameRules.IsSkirmish()) return true;
    // A sighting time of 0 means none yet, which does not count as quiet. After a sighting at
    // 100000, the front is quiet from 400001 on.
    return m_dwLastEnemySighting != 0 && g_dwGameTime > uint32_t(m_dwLastEnemySighting) + kQuietTime;
}

// Returns the first point in list order that has a node, no task and an old enough visit: last
// visited at 1000 with an interval of 500, it qualifies from 1501 on. The point is not bound here,
// so until a task is bound to it another call can return it again.
CScoutPoint* CCompPlayer::GetScoutPoint(int nInterval)
{
    int nSteps = 0;
    for (CScoutPoint* pPoint = m_GroundScoutPoints.m_pFirst; pPoint; pPoint = pPoint->m_pNext) {
        CountStep(&nSteps);
        if (pPoint->m_pTask || !pPoint->m_pNode) continue;
        if (uint32_t(pPoint->m_nLastVisit) + uint32_t(nInterval) < g_dwGameTime) return pPoint;
    }
    return ExploreScoutPoint();
}

CScoutPoint* CCompPlayer::ExploreScoutPoint()
{
    int nSteps = 0;
    for (CScoutPoint* pPoint = m_GroundScoutPoints.m_pFirst; pPoint; pPoint = pPoint->m_pNext) {
        CountStep(&nSteps);
        // AddScoutPointBeyond appends to the list being walked, but the walk ends as soon as it
        // succeeds. Null means no listed point has an unknown neighbour left.
        if (CScoutPoint* pNew = AddScoutPointBeyond(pPoint)) return pNew;
    }
    return nullptr;
}

bool CCompPlayer::KnowsRouteNode(const RouteNode* pNode) const
{
    // A scout point marks its node as known to its player; the lists hold every point.
    for (const CScoutPointList* pList : {&m_GroundScoutPoints, &m_SeaScoutPoints}) {
        int nSteps = 0;
        for (const CScoutPoint* pPoint = pList->m_pFirst; pPoint; pPoint = pPoint->m_pNext) {
            CountStep(&nSteps);
            if (pPoint->m_pNode == pNode) return true;
        }
    }
    return false;
}

CScoutPoint* CCompPlayer::AddScoutPointBeyond(CScoutPoint* pPoint)
{
    if (!pPoint || !pPoint->m_pNode) return nullptr;
    int nSteps = 0;
    for (const RouteEdge* pEdge = pPoint->m_pNode->pFirstEdge; pEdge; pEdge = pEdge->pNext) {
        CountStep(&nSteps);
        RouteNode* pNeighbour = pEdge->pTo;
        // Both lists are searched, so a node already held by a sea point is not added again as a
        // ground point.
        if (!pNeighbour || KnowsRouteNode(pNeighbour)) continue;
        CScoutPoint* pNew = new CScoutPoint(m_nPlayer, pNeighbour, 1);
        // Appending makes the node known, so the next call moves on to another neighbour. The list
        // and the caller then share the same pointer.
        m_GroundScoutPoints.Append(pNew);
        return pNew;
    }
    return nullptr;
}

void CCompPlayer::BindScoutPoint(CAITask* pTask, CScoutPoint* pPoint)
{
    if (pTask) pTask->BindScoutPoint(pPoint);
}
