// Building sites on the object grid: the spiral searches for flat ground and shore, the
// ring around a planned building, the land reachability test and the facings.
#include "movement/BuildingSites.h"

#include "match/MapSquares.h"
#include "movement/ObjectGrid.h"
#include "movement/Octagonal.h"
#include "movement/RouteGraph.h"
#include "objects/GameObject.h"
#include "objects/SpawnPlacement.h"
#include "shell/Console.h"

#include "SimMath.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kReachMinStep = -35.0f;
constexpr float kReachMaxStep = 25.0f;
// The largest link value (the link's slope in degrees) of the reachability test's route
// search. Level links climb at a few degrees either way, so a limit of -35 (the largest
// drop mistaken for it) would refuse every route and every site behind water; a land
// route may climb up to 35 degrees.
constexpr float kReachMaxLinkValue = 35.0f;
constexpr float kImpossibleCost = 10000.0f;
constexpr int kRoutePointLimit = 10000;
constexpr float kLevelHeight = 5.0f;

enum { RECT_CMIN, RECT_CMAX, RECT_RMIN, RECT_RMAX };

// The yaws of the eight neighbours, counterclockwise from (c, r + 1).
constexpr int kNeighbour[8][2] = {{0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}};
constexpr float kNeighbourYaw[8] = {0.0f, 0.7853982f, 1.5707964f, 2.3561945f,
                                    3.1415927f, 3.9269907f, 4.712389f, 5.497787f};

CEuler Yaw(float fYaw)
{
    return CEuler(0.0f, fYaw, 0.0f, CEuler::ORDER_513);
}

float WrapAngle(float a)
{
    while (double(a) >= 6.28318530718)
        a = a - 6.2831855f;
    while (a < 0.0f)
        a = a + 6.2831855f;
    return a;
}

// The owner of the entry's building when it is live, else -1.
int EntryPlayer(const CBasePlanEntry* pEntry)
{
    if (!pEntry || pEntry->m_oi == kNoObject || pEntry->m_oi >= kMaxObjects)
        return -1;
    const CGameObject* pBuilding = g_apObjects[pEntry->m_oi];
    return pBuilding ? int(pBuilding->m_wPlayer) : -1;
}

// The origin given for player -1 is never measured from, because IsReachable accepts such a player
// before it reads the position.
Vec3 BaseCentre(int nPlayer)
{
    return nPlayer >= 0 ? GetPlayerBaseCentre(nPlayer) : Vec3();
}

} // namespace

// The heading from B towards A, 0 along +z and growing towards -x, which matches kNeighbourYaw: A
// at (-1, 0) seen from B at the origin gives a quarter turn, the entry for neighbour 2.
float HeadingBetween(const Vec3* pA, const Vec3* pB)
{
    return SimAtan2(-(pA->x - pB->x), pA->z - pB->z);
}

SiteResult CObjectGrid::SiteAt(int nColumn, int nRow) const
{
    SiteResult r;
    r.x = g_WorldBounds[0] + (float(nColumn) + 0.5f) * fCellSize;
    r.z = g_WorldBounds[1] + (float(nRow) + 0.5f) * fCellSize;
    r.nColumn = nColumn;
    r.nRow = nRow;
    return r;
}

// The indexes are used as given, so callers clamp or clip them first. For shore the flat flag is
// not asked for, and a reserved cell is refused in both cases.
bool CObjectGrid::IsSite(int nColumn, int nRow, bool bShore)
{
    const uint32_t f = Cell(nColumn, nRow)->dwFlags;
    return (f & (bShore ? CELL_SHORE : CELL_FLAT)) && !(f & CELL_RESERVED);
}

// Clamping folds a neighbour beyond the border back onto the grid: at column 0 the neighbour at -1
// is column 0 again, so a flat border cell can count as its own level neighbour.
bool CObjectGrid::IsFlatAtHeight(float fHeight, int nColumn, int nRow)
{
    const CGridCell* pCell = Cell(ClampIndex(nColumn), ClampIndex(nRow));
    return (pCell->dwFlags & CELL_FLAT) && std::fabs(pCell->fHeight - fHeight) < kLevelHeight;
}

// Tests the outline of the rectangle, then widens it by one cell on each side until a site turns
// up or the outline has left the grid. Cells inside the starting rectangle are not looked at.
// aRect is also an output: after a hit it is the ring of that hit, which the callers store. The
// result is the first hit in scan order, not the nearest cell.
SiteResult CObjectGrid::SpiralSearch(int aRect[4], int nPlayer, const Vec3& vBase, bool bShore, bool* pFoundInRing)
{
    *pFoundInRing = false;
    const int N = nCells;
    auto take = [&](int c, int r) {
        // The flag test comes first because IsReachable may have to run a whole route search.
        if (!IsSite(c, r, bShore))
            return false;
        const SiteResult site = SiteAt(c, r);
        const Vec3 vSite(site.x, 0.0f, site.z);
        return IsReachable(nPlayer, &vBase, &vSite);
    };
    for (;;) {
        const int cmin = aRect[RECT_CMIN], cmax = aRect[RECT_CMAX];
        const int rmin = aRect[RECT_RMIN], rmax = aRect[RECT_RMAX];
        bool bInside = false;
        int nFoundC = -1, nFoundR = -1;
        auto row = [&](int r) {
            bInside = true;
            for (int c = std::max(cmin, 0); c <= std::min(cmax, N - 1) && nFoundC < 0; ++c)
                if (take(c, r)) {
                    nFoundC = c;
                    nFoundR = r;
                }
        };
        auto column = [&](int c) {
            bInside = true;
            // The corners belong to the two rows. Around cell (5, 5) the first ring is columns 4
            // to 6 in rows 4 and 6, then row 5 alone in columns 4 and 6.
            for (int r = std::max(rmin + 1, 0); r <= std::min(rmax - 1, N - 1) && nFoundC < 0; ++r)
                if (take(c, r)) {
                    nFoundC = c;
                    nFoundR = r;
                }
        };
        if (rmin >= 0)
            row(rmin);
        if (nFoundC < 0 && rmax < N)
            row(rmax);
        if (nFoundC < 0 && cmin >= 0)
            column(cmin);
        if (nFoundC < 0 && cmax < N)
            column(cmax);
        if (nFoundC >= 0) {
            *pFoundInRing = true;
            return SiteAt(nFoundC, nFoundR);
        }
        // With no side left on the grid, widening further could not find anything; without this
        // exit the loop would not end.
        if (!bInside)
            return SiteResult();
        aRect[RECT_CMIN] = cmin - 1;
        aRect[RECT_CMAX] = cmax + 1;
        aRect[RECT_RMIN] = rmin - 1;
        aRect[RECT_RMAX] = rmax + 1;
    }
}

// With an entry the search starts from its aSearch rectangle, and nColumn and nRow are ignored.
// Without one it starts from that single cell, and since the player is then -1, reachability is
// not tested.
SiteResult CObjectGrid::FindFlatSite(CBasePlanEntry* pEntry, int nColumn, int nRow)
{
    const int N = nCells;
    int aRect[4];
    if (pEntry) {
        aRect[RECT_CMIN] = std::max(pEntry->aSearch[RECT_CMIN], 0);
        aRect[RECT_CMAX] = std::min(pEntry->aSearch[RECT_CMAX], N - 1);
        aRect[RECT_RMIN] = std::max(pEntry->aSearch[RECT_RMIN], 0);
        aRect[RECT_RMAX] = std::min(pEntry->aSearch[RECT_RMAX], N - 1);
    } else {
        aRect[RECT_CMIN] = std::max(nColumn, 0);
        aRect[RECT_CMAX] = std::min(nColumn, N - 1);
        aRect[RECT_RMIN] = std::max(nRow, 0);
        aRect[RECT_RMAX] = std::min(nRow, N - 1);
    }
    const int nPlayer = EntryPlayer(pEntry);
    const Vec3 vBase = BaseCentre(nPlayer);
    auto store = [&] {
        if (pEntry)
            pEntry->SetNearRing(aRect[RECT_CMIN], aRect[RECT_CMAX], aRect[RECT_RMIN], aRect[RECT_RMAX]);
    };
    // The first cell is taken without asking whether the base reaches it.
    const int c0 = ClampIndex(aRect[RECT_CMIN]), r0 = ClampIndex(aRect[RECT_RMIN]);
    // Just the low corner is tried here: a rectangle over columns 3 to 7 and rows 3 to 7 gives
    // cell (3, 3), a single-cell one gives the cell itself.
    if (IsSite(c0, r0, false)) {
        store();
        return SiteAt(c0, r0);
    }
    bool bFound = false;
    const SiteResult site = SpiralSearch(aRect, nPlayer, vBase, false, &bFound);
    store();
    return site;
}

// Starts afresh from the entry's planned cell on each call, so the entry must not be null. The
// ring is stored only when the spiral ran, not when the planned cell itself is free shore.
SiteResult CObjectGrid::FindShoreSite(CBasePlanEntry* pEntry)
{
    int aRect[4];
    aRect[RECT_CMIN] = aRect[RECT_CMAX] = ClampIndex(pEntry->nColumn);
    aRect[RECT_RMIN] = aRect[RECT_RMAX] = ClampIndex(pEntry->nRow);
    if (IsSite(aRect[RECT_CMIN], aRect[RECT_RMIN], true))
        return SiteAt(aRect[RECT_CMIN], aRect[RECT_RMIN]);
    const int nPlayer = EntryPlayer(pEntry);
    bool bFound = false;
    const SiteResult site = SpiralSearch(aRect, nPlayer, BaseCentre(nPlayer), true, &bFound);
    pEntry->SetShoreRing(aRect[RECT_CMIN], aRect[RECT_CMAX], aRect[RECT_RMIN], aRect[RECT_RMAX]);
    return site;
}

SiteResult CObjectGrid::FindSiteNearEntry(int nPlayer, CBasePlanEntry* pEntry, bool bAllowRoughEdge)
{
    return FindSiteInRing(nPlayer, pEntry->nColumn, pEntry->nRow, bAllowRoughEdge);
}

// Looks at one ring four cells out, the border of a 9 by 9 square, and does not widen it. Near the
// border of the grid the clamp pulls a side inwards: for column 2 the low side is column 0, two
// cells away.
SiteResult CObjectGrid::FindSiteInRing(int nPlayer, int nColumn, int nRow, bool bAllowRoughEdge)
{
    const int clo = ClampIndex(nColumn - 4), chi = ClampIndex(nColumn + 4);
    const int rlo = ClampIndex(nRow - 4), rhi = ClampIndex(nRow + 4);
    const Vec3 vBase = BaseCentre(nPlayer);
    auto take = [&](int c, int r) {
        const uint32_t f = Cell(c, r)->dwFlags;
        if (!IsSite(c, r, false) || (!bAllowRoughEdge && (f & CELL_ROUGH_EDGE)))
            return false;
        const SiteResult site = SiteAt(c, r);
        const Vec3 vSite(site.x, 0.0f, site.z);
        return IsReachable(nPlayer, &vBase, &vSite);
    };
    for (const int r : {rlo, rhi})
        for (int c = clo; c <= chi; ++c)
            if (take(c, r))
                return SiteAt(c, r);
    for (const int c : {clo, chi})
        for (int r = rlo + 1; r <= rhi - 1; ++r)
            if (take(c, r))
                return SiteAt(c, r);
    return SiteResult();
}

// Tries the cheap answer first, a straight line over land, and runs the route search only when
// that line costs 10000 or more. The route is then priced from end to end: the line to its first
// point, its own length and the line from its last point, for example 300 + 4200 + 500 = 5000,
// which passes.
bool CObjectGrid::IsReachable(int nPlayer, const Vec3* pFrom, const Vec3* pTo)
{
    if (nPlayer < 0)
        return true;
    const int nCost = FloatToInt(GetLineCost(CELL_LAND, kReachMinStep, kReachMaxStep, pFrom->x, pFrom->z, pTo->x, pTo->z));
    if (nCost < 10000)
        return true;
    const RouteResult route = FindRoute(pFrom, pTo, CELL_LAND, g_fMax_Search_Distance, kReachMaxLinkValue);
    const RoutePoint* pFirst = route.pFirst;
    const RoutePoint* pLast = nullptr;
    int n = 0;
    for (const RoutePoint* p = pFirst; p; p = p->pNext) {
        if (++n > kRoutePointLimit) {
            FreeRoutePoints(route.pFirst);
            throw "loop sentry";
        }
        pLast = p;
    }
    if (!pFirst)
        return false;
    // The end points are copied because the list is freed before the two outer legs are priced.
    const float fFirstX = pFirst->x, fFirstZ = pFirst->z, fLastX = pLast->x, fLastZ = pLast->z;
    FreeRoutePoints(route.pFirst);
    float fTotal = GetLineCost(CELL_LAND, kReachMinStep, kReachMaxStep, pFrom->x, pFrom->z, fFirstX, fFirstZ);
    fTotal = fTotal + route.fLength;
    fTotal = fTotal + GetLineCost(CELL_LAND, kReachMinStep, kReachMaxStep, fLastX, fLastZ, pTo->x, pTo->z);
    return fTotal < kImpossibleCost;
}

bool CObjectGrid::IsSiteAllowed(int nColumn, int nRow, uint32_t dwTypeCode)
{
    return IsSite(ClampIndex(nColumn), ClampIndex(nRow), dwTypeCode == kShoreBuildingType);
}

bool CObjectGrid::IsSiteAllowedAt(const Vec3* pPos, uint32_t dwTypeCode)
{
    return IsSiteAllowed(ColumnOf(pPos->x), RowOf(pPos->z), dwTypeCode);
}

CEuler CObjectGrid::GetSiteFacing(int nColumn, int nRow, uint32_t dwTypeCode)
{
    const int c = ClampIndex(nColumn), r = ClampIndex(nRow);
    const float h = Cell(c, r)->fHeight;
    bool abLevel[8];
    int j = -1;
    for (int k = 0; k < 8; ++k) {
        abLevel[k] = IsFlatAtHeight(h, c + kNeighbour[k][0], r + kNeighbour[k][1]);
        if (abLevel[k] && j < 0)
            j = k;
    }
    switch (dwTypeCode) {
    case 0x20101:
    case 0x60101:
    case 0x60105:
    case 0x60106:
    case 0x60107:
    case 0x200101:
    case 0x200102:
        return Yaw(j >= 0 ? kNeighbourYaw[j] : 0.0f);
    case 0x60102:
    case 0x60103: {
        if (j < 0)
            return Yaw(0.0f);
        const bool bTwo = dwTypeCode == 0x60103;
        // Higher indexes win. Direction k needs level ground a quarter turn further on, and type
        // 0x60103 also needs it opposite k. With only neighbours 2 and 4 level, 0x60102 stops at k
        // = 2 and faces 1.5707964, while 0x60103 also wants neighbour 6 and falls back to 0. Index
        // 0 is left out because its yaw is the fallback anyway.
        for (int k = 7; k >= std::max(j, 1); --k)
            if (abLevel[(k + 2) % 8] && (!bTwo || abLevel[(k + 4) % 8]))
                return Yaw(kNeighbourYaw[k]);
        return Yaw(0.0f);
    }
    default:
        return Yaw(0.0f);
    }
}

CEuler CObjectGrid::GetSiteFacingAt(const Vec3* pPos, uint32_t dwTypeCode)
{
    return GetSiteFacing(ColumnOf(pPos->x), RowOf(pPos->z), dwTypeCode);
}

CEuler CObjectGrid::GetFacingAlongRoute(const Vec3* pPos)
{
    const RouteNode* pNode = FindNearbyRouteNode(pPos, kRouteKindWater, 0);
    if (!pNode)
        pNode = FindNearestRouteNode(pPos, kRouteKindWater, 0);
    if (!pNode)
        return Yaw(0.0f);
    const RouteNode* pChosen = nullptr;
    float fBest = 0.0f;
    for (const RouteEdge* e = pNode->pFirstEdge; e; e = e->pNext) {
        // Measured from the position, not from the node, so the chosen edge is the one whose far
        // end lies closest to the site.
        const float d = OctagonalLength(e->pTo->vPos.x - pPos->x, e->pTo->vPos.z - pPos->z);
        if (!pChosen || d < fBest) {
            pChosen = e->pTo;
            fBest = d;
        }
    }
    const Vec3 vOrigin;
    const Vec3 vAlong = pChosen ? Vec3(pChosen->vPos.x - pNode->vPos.x, pChosen->vPos.y - pNode->vPos.y,
                                       pChosen->vPos.z - pNode->vPos.z)
                                : Vec3();
    const Vec3 vAcross(pPos->x - pNode->vPos.x, pPos->y - pNode->vPos.y, pPos->z - pNode->vPos.z);
    const float a1 = HeadingBetween(&vAlong, &vOrigin);
    const float a2 = HeadingBetween(&vAcross, &vOrigin);
    // Either way the facing is square to the edge, since three quarter turns one way equal one
    // quarter turn the other. With the edge at heading 0 and the site at 1.5707964 the result is
    // -4.712389, the same direction as 1.5707964.
    return Yaw(WrapAngle(a1) < WrapAngle(a2) ? a1 - 4.712389f : a1 + 4.712389f);
}
