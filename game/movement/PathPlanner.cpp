#include "movement/PathPlanner.h"

#include "RecordBytes.h"
#include "SimMath.h"
#include "match/MapSquares.h"
#include "movement/Navigator.h"
#include "movement/ObjectGrid.h"
#include "movement/Obstacles.h"
#include "movement/Octagonal.h"
#include "movement/Path.h"
#include "movement/RouteGraph.h"
#include "objects/Moveable.h"
#include "objects/ObjectRecord.h"
#include "shell/Console.h"

#include <cmath>
#include <cstdlib>

namespace {

// The repulsion's weight and the share of the way left to go, applied to a push in the order
// the steering point takes them.
void ScalePush(Vec3* p, float k)
{
    p->x = p->x * k;
    p->y = p->y * k;
    p->z = p->z * k;
}

void ShortenPush(Vec3* p, float k, float d)
{
    p->x = p->x * k / d;
    p->y = p->y * k / d;
    p->z = p->z * k / d;
}

constexpr float kQuarterTurn = 1.5707964f;
// Nearer than this to its destination a unit counts as close to it (a move from here arrives
// within 30, from farther within 50).
constexpr float kNearDestination = 100.0f;
constexpr float kEighthTurn = 0.7853982f;
constexpr float kDegreesToRadians = 0.017453292f;
// Steps farther out than this in any axis are not planned.
constexpr float kFarthestStep = 15000.0f;

float Oct(float x1, float z1, float x2, float z2)
{
    return OctagonalLength(x2 - x1, z2 - z1);
}

float Oct(const Vec3& a, const Vec3& b)
{
    return Oct(a.x, a.z, b.x, b.z);
}

float Oct(const Vec3& a, const RoutePoint& p)
{
    return Oct(a.x, a.z, p.x, p.z);
}

bool IsShip(const CMoveable* pUnit)
{
    return HasType(pUnit->Type, TYPE_SHIP);
}

// One point of a list taken off and freed.
RoutePoint* FreeFirstPoint(RoutePoint* p)
{
    RoutePoint* pNext = p->pNext;
    p->pNext = nullptr;
    FreeRoutePoints(p);
    return pNext;
}

// A list of one point, as the obstacle passes hand their detour over.
RoutePoint* SinglePoint(float x, float z)
{
    RoutePoint* p = new RoutePoint;
    p->x = x;
    p->z = z;
    return p;
}

} // namespace

CPathPlanner::CPathPlanner(CMoveable* pUnit)
    : m_pUnit(pUnit), m_pvPos(&pUnit->vPos), m_dwFlags(PLANNER_ACTIVE)
{
    const uint32_t dwType = pUnit->Type;
    if (dwType == 0x202 || dwType == 0x203)
        SetSlopeLimits(55.0f, -65.0f);
    else
        SetSlopeLimits(30.0f, -45.0f);
    if (HasType(dwType, TYPE_SHIP)) {
        SetSlopeLimits(3.0f, -3.0f);
        m_dwPassMask = 0x20;
    } else if (HasType(dwType, TYPE_AIRCRAFT)) {
        m_dwPassMask = 0x21;
    } else {
        m_dwPassMask = 0x1;
    }
}

void CPathPlanner::SetSlopeLimits(float fClimb, float fDescent)
{
    // Units are made after the grid; without one the limits stay at zero.
    const float fCell = g_pObjectGrid ? g_pObjectGrid->fCellSize : 0.0f;
    m_fClimbAngle = fClimb;
    const float rClimb = fClimb * kDegreesToRadians;
    const float rDescent = fDescent * kDegreesToRadians;
    m_fMaxRise = SimTan(rClimb) * fCell;
    m_fMaxDrop = SimTan(rDescent) * fCell;
    m_fSinClimb = SimSin(rClimb);
    m_fSinDrop = SimSin(rDescent);
}

void CPathPlanner::Save(std::vector<uint8_t>& out) const
{
    PutF32(out, m_pvPos->x);
    PutF32(out, m_pvPos->y);
    PutF32(out, m_pvPos->z);
    PutU32(out, m_dwFlags);
    PutU32(out, m_dwPassMask);
    PutF32(out, m_fMaxRise);
    PutF32(out, m_fMaxDrop);
    PutF32(out, m_fSinClimb);
    PutF32(out, m_fSinDrop);
}

bool CPathPlanner::IsSoundRecord(const CRecordReader& in)
{
    const uint8_t* p = in.Here();
    return in.Left() >= size_t(RECORD_BYTES) && AreFiniteF32(p, 3) && AreFiniteF32(p + 20, 4);
}

bool CPathPlanner::Load(CRecordReader& in, int nLength)
{
    if (nLength <= 0) return true;
    if (!IsSoundRecord(in)) return false;
    in.ReadF32(&m_pvPos->x);
    in.ReadF32(&m_pvPos->y);
    in.ReadF32(&m_pvPos->z);
    in.ReadU32(&m_dwFlags);
    in.ReadU32(&m_dwPassMask);
    in.ReadF32(&m_fMaxRise);
    in.ReadF32(&m_fMaxDrop);
    in.ReadF32(&m_fSinClimb);
    in.ReadF32(&m_fSinDrop);
    return true;
}

int CPathPlanner::PlanStep(PathStep* pStep)
{
    if (!pStep) return 0;
    // A NaN counts as far off: it would spread into every point planned from it.
    if (!(std::fabs(pStep->vPos.x) <= kFarthestStep) || !(std::fabs(pStep->vPos.y) <= kFarthestStep) ||
        !(std::fabs(pStep->vPos.z) <= kFarthestStep))
        return 0;
    if (!(m_dwFlags & PLANNER_ACTIVE)) return 0;
    if (!g_pObjectGrid) return 1;

    CPath& path = m_pUnit->m_Navigator.m_path;
    const float c = g_pObjectGrid->fCellSize;
    const float d = Oct(*m_pvPos, pStep->vPos) - pStep->fLessAmountToMove;
    if (d <= 1.5f * c) return 1;

    PathStep* pWork = pStep;
    if (d > 3.0f * c && (pStep->Type == STEP_PENDING || pStep->why == 1)) {
        const float fCloseEnough = IsShip(m_pUnit) ? 40.0f : 2.0f * c;
        RoutePoint* pRoute = PlanRoute(pStep);
        // The route stage may have inserted points or emptied the path: pStep is stale.
        pWork = InsertPoints(pRoute, fCloseEnough, STEP_ROUTE_DONE);
    }
    if (pWork) AvoidObstacles(pWork);
    return path.GetCurrentStep() ? 1 : 0;
}

PathStep* CPathPlanner::InsertPoints(RoutePoint* pList, float fCloseEnough, uint32_t dwFlags)
{
    CPath& path = m_pUnit->m_Navigator.m_path;
    int i = path.nCurrentStep;
    while (pList) {
        PathStep point;
        point.vPos = Vec3(pList->x, 0.0f, pList->z);
        point.fCloseEnoughRadius = fCloseEnough;
        point.Type = STEP_VIA;
        point.why = 2;
        point.dwFlags = dwFlags;
        path.InsertAt(i, point);
        ++i;
        pList = FreeFirstPoint(pList);
    }
    return path.GetCurrentStep();
}

// A route's length is never beyond this: a route found is kept whatever its length.
constexpr float kNoRouteLength = 99999.0f;
// The cost of a straight drive the ground does not allow.
constexpr float kImpossibleLineCost = 10000.0f;

RoutePoint* CPathPlanner::PlanRoute(PathStep* pStep) { return PlanRoute(pStep, true); }

RoutePoint* CPathPlanner::RouteAroundBlock(PathStep* pStep)
{
    // The route stage weighs a route against the straight drive over the ground and keeps
    // none when that drive is cheaper; objects standing on the line (buildings, trees) are
    // seen only by the corridor pass. When that pass finds the straight way blocked, the
    // route is the way round, whatever its length, untrimmed by the ground's cost.
    if (pStep->Type != STEP_PENDING || !(pStep->dwFlags & STEP_ROUTE_DONE) ||
        (pStep->dwFlags & STEP_ROUTE_AROUND_DONE) || IsShip(m_pUnit) || !g_pObjectGrid)
        return nullptr;
    if (Oct(*m_pvPos, pStep->vPos) - pStep->fLessAmountToMove <= 3.0f * g_pObjectGrid->fCellSize) return nullptr;
    return PlanRoute(pStep, false);
}

RoutePoint* CPathPlanner::PlanRoute(PathStep* pStep, bool bLimited)
{
    if (bLimited && (pStep->dwFlags & STEP_ROUTE_DONE)) return nullptr;
    if (g_fi_bNavPoints == 0) return nullptr;
    CNavigator& nav = m_pUnit->m_Navigator;
    if (nav.m_mt == MOVE_FOLLOW && nav.m_pLeader) return nullptr;

    const float fLimit = bLimited ? 1.5f * g_pObjectGrid->GetUnitLineCost(m_pUnit, pStep->vPos.x, pStep->vPos.z)
                                  : kNoRouteLength;
    const RouteResult result =
        FindRoute(m_pvPos, &pStep->vPos, m_dwPassMask, g_fMax_Search_Distance, m_fMaxRise);
    if (!bLimited) {
        // No route, or a water route's single node, stops the unit as before; so does a
        // straight drive the ground itself forbids (water, a cliff), which the route stage
        // has weighed already.
        if (result.nStatus == 3 || result.nStatus == 4 || !result.pFirst ||
            !(g_pObjectGrid->GetUnitLineCost(m_pUnit, pStep->vPos.x, pStep->vPos.z) < kImpossibleLineCost)) {
            FreeRoutePoints(result.pFirst);
            return nullptr;
        }
        pStep->dwFlags |= STEP_ROUTE_AROUND_DONE;
    }
    switch (result.nStatus) {
    case 0:
        pStep->dwFlags |= STEP_ROUTE_DONE;
        break;
    case 4:
        // The ends of a water route share one node while the way is blocked: the unit
        // stops where it is, and its path (pStep with it) is emptied.
        pStep->dwFlags |= STEP_ROUTE_DONE;
        FreeRoutePoints(result.pFirst);
        nav.Stop();
        return nullptr;
    default:
        if (result.fLength > fLimit) pStep->dwFlags |= STEP_ROUTE_DONE;
        break;
    }
    if (result.fLength > fLimit) {
        FreeRoutePoints(result.pFirst);
        return nullptr;
    }
    RoutePoint* pFirst = result.pFirst;
    if (!pFirst) return nullptr;

    // The tail: points already within the step's stopping distance go, unless the very
    // first point is.
    for (RoutePoint *pPrev = nullptr, *p = pFirst; p; pPrev = p, p = p->pNext) {
        if (Oct(pStep->vPos, *p) <= pStep->fLessAmountToMove) {
            if (pPrev) {
                pPrev->pNext = nullptr;
                FreeRoutePoints(p);
            }
            break;
        }
    }

    // Leading points that a straight drive bypasses at lower cost, or that lie close by.
    const Vec3& u = *m_pvPos;
    while (pFirst) {
        const float qx = pFirst->pNext ? pFirst->pNext->x : pStep->vPos.x;
        const float qz = pFirst->pNext ? pFirst->pNext->z : pStep->vPos.z;
        const float fCost = g_pObjectGrid->GetLineCost(m_dwPassMask, m_fMaxDrop, m_fMaxRise, u.x, u.z, qx, qz);
        const float d1 = Oct(u, *pFirst);
        // Round a blocked corridor the straight drive's cost is no measure: only points close
        // by, or on the next one, go.
        const float d2 = Oct(pFirst->x, pFirst->z, qx, qz);
        if ((bLimited ? fCost < d1 + d2 : d2 < 1.0f) || d1 < 30.0f)
            pFirst = FreeFirstPoint(pFirst);
        else
            break;
    }
    if (!pFirst) return nullptr;

    // Trailing points whose predecessor reaches the step more cheaply in a straight line.
    std::vector<RoutePoint*> points;
    for (RoutePoint* p = pFirst; p; p = p->pNext) points.push_back(p);
    while (points.size() >= 2) {
        RoutePoint* pLast = points.back();
        RoutePoint* pBefore = points[points.size() - 2];
        const float fCost = g_pObjectGrid->GetLineCost(m_dwPassMask, m_fMaxDrop, m_fMaxRise, pBefore->x,
                                                       pBefore->z, pStep->vPos.x, pStep->vPos.z);
        if (!bLimited || Oct(pBefore->x, pBefore->z, pLast->x, pLast->z) + Oct(pStep->vPos, *pLast) <= fCost) break;
        pBefore->pNext = nullptr;
        FreeRoutePoints(pLast);
        points.pop_back();
    }

    if (result.nStatus != 1 && result.nStatus != 2) {
        const RoutePoint& last = *points.back();
        const float fEndToStep = Oct(pStep->vPos, last);
        if (Oct(pStep->vPos, u) < fEndToStep) {
            FreeRoutePoints(pFirst);
            return nullptr;
        }
        if (fEndToStep > 300.0f) pStep->dwFlags &= ~STEP_ROUTE_DONE;
    }
    return pFirst;
}

RoutePoint* CPathPlanner::AvoidObstacles(PathStep* pStep)
{
    CNavigator& nav = m_pUnit->m_Navigator;
    if (nav.m_mt == MOVE_FOLLOW && !nav.m_pLeader) return nullptr;
    const float a = nav.GetBearingTo(&pStep->vPos);
    if (!(std::fabs(a) <= kQuarterTurn)) return nullptr;

    PathStep* pWork = pStep;
    if (!(pWork->dwFlags & STEP_CORRIDOR_DONE)) {
        WalkCorridor(pWork);
        ValidateDetour(pWork);
        switch (g_nAvoidStatus) {
        case AVOID_NOTHING:
            pWork->dwFlags |= STEP_CORRIDOR_DONE;
            break;
        case AVOID_DETOUR:
        case AVOID_DETOUR_MORE: {
            const int32_t nStatus = g_nAvoidStatus;
            RoutePoint* pPoint = SinglePoint(g_vDetour.x, g_vDetour.z);
            float fCloseEnough = 30.0f;
            if (IsShip(m_pUnit)) {
                const Vec3 v(pPoint->x, 0.0f, pPoint->z);
                if (const RouteNode* pNode = FindNearestRouteNode(&v, m_dwPassMask, 0)) {
                    pPoint->x = pNode->vPos.x;
                    pPoint->z = pNode->vPos.z;
                    fCloseEnough = 20.0f;
                }
            }
            pWork = InsertPoints(pPoint, fCloseEnough,
                                 nStatus == AVOID_DETOUR ? (STEP_ROUTE_DONE | STEP_CORRIDOR_DONE) : STEP_ROUTE_DONE);
            break;
        }
        case AVOID_BLOCKED:
            if (RoutePoint* pRoute = RouteAroundBlock(pWork)) {
                // The step gets its corridor pass again once the route's points are passed.
                pWork = InsertPoints(pRoute, 2.0f * g_pObjectGrid->fCellSize, STEP_ROUTE_DONE);
                break;
            }
            pWork->dwFlags |= STEP_CORRIDOR_DONE;
            pWork->vPos = *m_pvPos;
            break;
        default:
            break;
        }
    }

    if (pWork && std::fabs(a) <= kEighthTurn && !(pWork->dwFlags & STEP_CLOSE_DONE)) {
        CheckCloseObstacles(pWork);
        ValidateDetour(pWork);
        if (g_nAvoidStatus == AVOID_NOTHING) {
            pWork->dwFlags |= STEP_CLOSE_DONE;
        } else if (g_nAvoidStatus == AVOID_DETOUR || g_nAvoidStatus == AVOID_DETOUR_MORE) {
            const float fCloseEnough = g_nAvoidStatus == AVOID_DETOUR ? 16.0f : 30.0f;
            InsertPoints(SinglePoint(g_vDetour.x, g_vDetour.z), fCloseEnough, STEP_CLOSE_DONE);
        }
    }
    return nullptr;
}

Vec3* CPathPlanner::GetSteeringPoint(Vec3* pOut, PathStep* pStep)
{
    pStep->dwFlags &= ~STEP_STEERING_MOVED;
    CNavigator& nav = m_pUnit->m_Navigator;

    // A follower steers for its slot beside the leader, moved ahead by the leader's speed.
    if (!HasType(m_pUnit->Type, TYPE_AIRCRAFT) && nav.m_mt == MOVE_FOLLOW && nav.m_pLeader) {
        const CNavigator* pLeaderNav = GetNavigator(nav.m_pLeader);
        const float s = pLeaderNav ? pLeaderNav->m_fCurrentSpeed : 0.0f;
        const Vec3 vSlot(nav.m_vFollowOffset.x, nav.m_vFollowOffset.y, nav.m_vFollowOffset.z + 8.0f * s);
        VectorTransform(&pStep->vPos, &vSlot, &nav.m_pLeader->mLocal);
    }

    if (!(m_dwFlags & PLANNER_ACTIVE)) {
        *pOut = pStep->vPos;
        return pOut;
    }

    const Vec3& u = *m_pvPos;
    const float a = nav.GetBearingTo(&pStep->vPos);
    if (!(std::fabs(a) < kEighthTurn)) {
        const float d = Oct(u, pStep->vPos);
        if (d <= 5.0f) {
            *pOut = pStep->vPos;
            return pOut;
        }
        Vec3 v(0.0f, 0.0f, 0.0f), vRest(0.0f, 0.0f, 0.0f);
        if (g_pObjectGrid) g_pObjectGrid->GetRepulsion(&v, m_pUnit, &pStep->vPos, &vRest);
        ScalePush(&v, g_fi_repelstr);
        ScalePush(&vRest, g_fi_repelstr);
        const float fLess = pStep->fLessAmountToMove;
        if (fLess > 0.0f) {
            if (d <= fLess) {
                *pOut = pStep->vPos;
                return pOut;
            }
            const float k = d - fLess;
            ShortenPush(&v, k, d);
            ShortenPush(&vRest, k, d);
        }
        // Units ordered to one point push each other's steering points off it, by about as
        // much as they stand from it. Where the other units' push alone would put the
        // steering point behind the unit, it would turn the unit away from its destination for
        // as long as it stays near them: the unit steers by the ground's and the buildings'
        // push alone then.
        const float fUnitsX = v.x - vRest.x, fUnitsZ = v.z - vRest.z;
        if (pStep->Type == STEP_PENDING && d < kNearDestination &&
            (pStep->vPos.x + fUnitsX - u.x) * (pStep->vPos.x - u.x) + (pStep->vPos.z + fUnitsZ - u.z) * (pStep->vPos.z - u.z) <= 0.0f)
            v = vRest;
        const Vec3 t(pStep->vPos.x + v.x, pStep->vPos.y + v.y, pStep->vPos.z + v.z);
        if (v.x != 0.0f || v.z != 0.0f) pStep->dwFlags |= STEP_STEERING_MOVED;
        if (pStep->Type != STEP_PENDING || g_nObstacles == 1) {
            const float dt = Oct(u, t);
            if (dt > 0.0f) {
                pOut->x = u.x + (t.x - u.x) * d / dt;
                pOut->z = u.z + (t.z - u.z) * d / dt;
                pOut->y = u.y;
            } else {
                // Pushed exactly onto the unit: no direction to scale, steer at the step.
                *pOut = pStep->vPos;
            }
        } else {
            *pOut = t;
        }
        return pOut;
    }

    CheckNearObstacles(pStep);
    if (g_nAvoidStatus == AVOID_DETOUR || g_nAvoidStatus == AVOID_DETOUR_MORE) {
        pStep->dwFlags |= STEP_STEERING_MOVED;
        if (Oct(u.x, u.z, g_vDetour.x, g_vDetour.z) >= m_pUnit->fRadius)
            *pOut = Vec3(g_vDetour.x, pStep->vPos.y, g_vDetour.z);
        else
            *pOut = pStep->vPos;
    } else {
        *pOut = pStep->vPos;
    }
    return pOut;
}

Vec3* CPathPlanner::GetReachablePoint(Vec3* pOut, const Vec3* pTarget)
{
    if (!(m_dwFlags & PLANNER_ACTIVE) || !g_pObjectGrid ||
        g_pObjectGrid->IsFootprintClear(m_pUnit, pTarget->x, pTarget->z)) {
        *pOut = *pTarget;
        return pOut;
    }
    *pOut = *m_pvPos;
    if (IsShip(m_pUnit)) {
        if (const RouteNode* pNode = FindNearestRouteNode(pTarget, m_dwPassMask, 0)) *pOut = pNode->vPos;
        return pOut;
    }

    // Back from the target towards the unit, cell by cell along the straight line, to the
    // first cell the unit may drive on and reach with a step in height within its limits.
    CObjectGrid& grid = *g_pObjectGrid;
    const int ct = grid.ColumnOf(pTarget->x), rt = grid.RowOf(pTarget->z);
    const int cu = grid.ColumnOf(m_pvPos->x), ru = grid.RowOf(m_pvPos->z);
    const int m = std::max(std::abs(ct - cu), std::abs(rt - ru));
    const float ht = grid.Cell(ct, rt)->fHeight;
    const float hu = grid.Cell(cu, ru)->fHeight;
    const CGridCell* pUnitCell = grid.Cell(cu, ru);
    float c = float(ct), r = float(rt), h = ht;
    float fPrev = ht;
    for (int n = m;;) {
        n = n - 1;
        if (n < 1) break;
        c += float(cu - ct) / float(m);
        r += float(ru - rt) / float(m);
        h += (hu - ht) / float(m);
        const CGridCell* pCell = grid.Cell(grid.ClampIndex(FloatToInt(c)), grid.ClampIndex(FloatToInt(r)));
        const float dh = fPrev - pCell->fHeight;
        fPrev = pCell->fHeight;
        if (dh > m_fMaxRise || dh < m_fMaxDrop || !(pCell->dwFlags & m_dwPassMask)) continue;
        if (pCell != pUnitCell)
            *pOut = Vec3(c * grid.fCellSize + g_WorldBounds[0], h, r * grid.fCellSize + g_WorldBounds[1]);
        break;
    }
    return pOut;
}
