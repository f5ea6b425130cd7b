/*
 * Holds the graph of route nodes that long moves are planned over, and turns a search of it into a
 * list of points. Each node sits in two lists at once, one over the whole graph and one for its
 * bucket of the world, so a lookup can scan the surroundings first and fall back on everything.
 * CreateRouteGraph must run before the lookups find anything, and LinkSquaresToRouteNodes after
 * it, since the map squares keep pointers to the nodes. FindRoute picks a node near each end, runs
 * the shared search and copies its result out before clearing it.
 */
#include "movement/RouteGraph.h"

#include "movement/ObjectGrid.h"
#include "movement/RouteSearch.h"
#include "movement/GridCell.h"
#include "movement/Octagonal.h"
#include "landscape/LandscapeFile.h"
#include "match/GameRand.h"
#include "match/MapSquares.h"

#include "DebugStream.h"

RouteGraph* g_pRouteGraph = nullptr;

// The graph owns its nodes, and each node owns the edges that leave it. Edges are freed from their
// pFrom side only, so an edge is deleted once although two nodes are involved.
RouteGraph::~RouteGraph()
{
    RouteNode* pNode = m_pFirst;
    while (pNode) {
        RouteEdge* pEdge = pNode->pFirstEdge;
        while (pEdge) {
            RouteEdge* pNextEdge = pEdge->pNext;
            delete pEdge;
            pEdge = pNextEdge;
        }
        RouteNode* pNext = pNode->pNext;
        delete pNode;
        pNode = pNext;
    }
}

// The x slice is the high part of the index and the z slice the low part. With buckets 100 wide,
// at least 8 a side and the world starting at 0, x = 220 and z = 730 give slices 2 and 7, so index
// 2 * kRouteBuckets + 7. Callers split it again with / and %.
int RouteGraph::BucketIndex(float x, float z)
{
    auto slice = [](float f, float fMin, float fMax) {
        const float fWidth = (fMax - fMin) / float(kRouteBuckets);
        // Written as a negation so that a NaN width, like a world of no extent, ends in slice 0
        // instead of reaching the division.
        if (!(fWidth > 0.0f)) return 0;
        int32_t n = FloatToInt((f - fMin) / fWidth);
        // NaN and values beyond the integer range come back as the smallest integer.
        if (n < 0) n = 0;
        // A point exactly on the far edge works out one slice too high and belongs to the last
        // one.
        if (n > kRouteBuckets - 1) n = kRouteBuckets - 1;
        return int(n);
    };
    return slice(x, g_WorldBounds[0], g_WorldBounds[2]) * kRouteBuckets +
           slice(z, g_WorldBounds[1], g_WorldBounds[3]);
}

RouteNode* RouteGraph::GetBucketAt(const Vec3* pPos) const
{
    return m_apBucketFirst[BucketIndex(pPos->x, pPos->z)];
}

int RouteGraph::NodeCount() const
{
    int n = 0;
    for (const RouteNode* pNode = m_pFirst; pNode; pNode = pNode->pNext)
        ++n;
    return n;
}

RouteNode* RouteGraph::FindNodeById(int nId) const
{
    for (RouteNode* pNode = m_pFirst; pNode; pNode = pNode->pNext)
        if (pNode->nId == nId) return pNode;
    return nullptr;
}

// Appends to the tail of both lists, so both keep the load order, which decides between equally
// distant nodes later. The bucket follows from the position at this moment: vPos must be set
// before the call and not moved to another bucket afterwards.
void RouteGraph::AddNode(RouteNode* pNode)
{
    const int nBucket = BucketIndex(pNode->vPos.x, pNode->vPos.z);
    pNode->pBucketPrev = m_apBucketLast[nBucket];
    if (m_apBucketLast[nBucket])
        m_apBucketLast[nBucket]->pBucketNext = pNode;
    else
        m_apBucketFirst[nBucket] = pNode;
    m_apBucketLast[nBucket] = pNode;
    ++m_anBucketCount[nBucket];

    pNode->pPrev = m_pLast;
    if (m_pLast)
        m_pLast->pNext = pNode;
    else
        m_pFirst = pNode;
    m_pLast = pNode;
}

// Adds one direction only; a two-way link needs a second call. The cost is the length between the
// two positions, height included, so both nodes must have their final vPos by now.
void RouteGraph::AddEdge(RouteNode* pFrom, RouteNode* pTo, float fValue)
{
    RouteEdge* pEdge = new RouteEdge;
    pEdge->pFrom = pFrom;
    pEdge->pTo = pTo;
    pEdge->fCost = OctagonalLength3D(pTo->vPos.x - pFrom->vPos.x, pTo->vPos.y - pFrom->vPos.y,
                                   pTo->vPos.z - pFrom->vPos.z);
    pEdge->fValue = fValue;
    pEdge->pPrev = pFrom->pLastEdge;
    if (pFrom->pLastEdge)
        pFrom->pLastEdge->pNext = pEdge;
    else
        pFrom->pFirstEdge = pEdge;
    pFrom->pLastEdge = pEdge;
    pFrom->bHasEdges = 1;
}

void RouteGraph::Load(const CLandscapeFile* pLevel)
{
    if (pLevel) Load(pLevel->m_nVersion, pLevel->m_nRouteNodes, pLevel->m_pRouteNodes);
}

void RouteGraph::Load(uint32_t nVersion, int nNodes, const LndRouteNode* pNodes)
{
    if (!pNodes || nNodes <= 0) return;
    // Heights and link values are used from version 9 on; for older levels both are set to 0,
    // which makes the edge costs flat lengths.
    const bool bWithHeights = nVersion >= 9;
    for (int i = 0; i < nNodes; ++i) {
        const LndRouteNode& rec = pNodes[i];
        RouteNode* pNode = new RouteNode;
        pNode->nId = rec.nId;
        pNode->nRegion = rec.nGroup;
        pNode->vPos.x = rec.x;
        pNode->vPos.y = bWithHeights ? rec.y : 0.0f;
        pNode->vPos.z = rec.z;
        // Nodes off the world are filed in the border bucket.
        if (!(rec.x >= g_WorldBounds[0] && rec.x <= g_WorldBounds[2] && rec.z >= g_WorldBounds[1] &&
              rec.z <= g_WorldBounds[3]))
            DebugStreamPrintf(g_DebugStream, "Route node %d at (%g, %g) lies outside the world\n", rec.nId,
                              double(rec.x), double(rec.z));
        AddNode(pNode);
    }
    // Links need a second pass because a node may link to one that stands later in the records. A
    // repeated id resolves to the first node loaded with it.
    for (int i = 0; i < nNodes; ++i) {
        const LndRouteNode& rec = pNodes[i];
        if (rec.nLinks <= 0 || !rec.pLinks) continue;
        RouteNode* pFrom = FindNodeById(rec.nId);
        for (int j = 0; j < rec.nLinks; ++j) {
            const LndRouteLink& link = rec.pLinks[j];
            RouteNode* pTo = FindNodeById(link.nTarget);
            if (!pTo) {
                DebugStreamPrintf(g_DebugStream, "Route node %d links to unknown node %d\n", rec.nId, link.nTarget);
                continue;
            }
            if (pTo == pFrom) {
                DebugStreamPrintf(g_DebugStream, "Route node %d links to itself\n", rec.nId);
                continue;
            }
            AddEdge(pFrom, pTo, bWithHeights ? link.fValue : 0.0f);
        }
    }
    // A node's kind is the low byte of the flags of the grid cell under it, read once here, so
    // later changes to the cell do not reach the node. A node without a cell counts as land.
    for (RouteNode* pNode = m_pFirst; pNode; pNode = pNode->pNext) {
        const CGridCell* pCell = FindGridCell(pNode->vPos.x, pNode->vPos.z);
        pNode->byKind = uint8_t((pCell ? pCell->dwFlags : kRouteKindLand) & 0xFF);
    }
}

// Hands out each node at most once, as bTaken is set here and not cleared in this code. Every pass
// draws from GameRand, so the number of draws varies with how the nodes are spread; a call that
// returns null draws nothing.
RouteNode* RouteGraph::TakeRandomNode()
{
    // The draw below ends only when some bucket holds two nodes and a node is left.
    bool bPair = false;
    for (int i = 0; i < kRouteBuckets * kRouteBuckets; ++i)
        if (m_anBucketCount[i] >= 2) bPair = true;
    bool bFree = false;
    for (RouteNode* pNode = m_pFirst; pNode && !bFree; pNode = pNode->pNext)
        if (!pNode->bTaken) bFree = true;
    if (!bPair || !bFree) return nullptr;

    for (;;) {
        const int i = GameRand() % kRouteBuckets;
        const int j = GameRand() % kRouteBuckets;
        const int nBucket = i * kRouteBuckets + j;
        if (m_anBucketCount[nBucket] == 0) continue;
        const int k = GameRand() % m_anBucketCount[nBucket];
        // A draw of 0 starts over, which is why some bucket must hold two nodes. In a bucket of
        // three, k = 1 and k = 2 lead to the second and third node.
        if (k == 0) continue;
        RouteNode* pNode = m_apBucketFirst[nBucket];
        for (int n = 0; n < k && pNode->pBucketNext; ++n)
            pNode = pNode->pBucketNext;
        // From a taken node the walk goes on through the whole graph's list and wraps at its end,
        // so the node returned may lie in another bucket. It ends because a free node is known to
        // exist.
        while (pNode->bTaken)
            pNode = pNode->pNext ? pNode->pNext : m_pFirst;
        pNode->bTaken = 1;
        return pNode;
    }
}

namespace {

// Region 0 as the argument accepts nodes of any region, and a single shared bit is enough for the
// kind.
bool Qualifies(const RouteNode* pNode, uint32_t dwKindMask, int nRegion)
{
    return (nRegion == 0 || nRegion == pNode->nRegion) && (pNode->byKind & dwKindMask) != 0;
}

// Improves on the best passed in rather than starting afresh, so several lists can be searched in
// a row. The strict comparison lets the first of equally near nodes win.
void NearestInList(RouteNode* pNode, bool bBucketList, const Vec3* pPos, uint32_t dwKindMask, int nRegion,
                   RouteNode** ppBest, float* pfBest)
{
    for (; pNode; pNode = bBucketList ? pNode->pBucketNext : pNode->pNext) {
        if (!Qualifies(pNode, dwKindMask, nRegion)) continue;
        const float d = OctagonalLength(pNode->vPos.x - pPos->x, pNode->vPos.z - pPos->z);
        if (d < *pfBest) {
            *pfBest = d;
            *ppBest = pNode;
        }
    }
}

} // namespace

RouteNode* FindNearestRouteNode(const Vec3* pPos, uint32_t dwKindMask, int nRegion)
{
    if (!g_pRouteGraph || !pPos) return nullptr;
    RouteNode* pBest = nullptr;
    // The starting best is also a limit: a node 10000 or more away is not found.
    float fBest = 10000.0f;
    NearestInList(g_pRouteGraph->m_pFirst, false, pPos, dwKindMask, nRegion, &pBest, &fBest);
    return pBest;
}

// Looks only at the bucket of the position and its up to eight neighbours. Null therefore means
// nothing suitable close by, not nothing in the graph, and FindRoute then turns to
// FindNearestRouteNode.
RouteNode* FindNearbyRouteNode(const Vec3* pPos, uint32_t dwKindMask, int nRegion)
{
    if (!g_pRouteGraph || !pPos) return nullptr;
    RouteNode* pBest = nullptr;
    float fBest = 10000.0f;
    const int nBucket = RouteGraph::BucketIndex(pPos->x, pPos->z);
    const int i0 = nBucket / kRouteBuckets;
    const int j0 = nBucket % kRouteBuckets;
    for (int i = i0 - 1; i <= i0 + 1; ++i) {
        if (i < 0 || i >= kRouteBuckets) continue;
        for (int j = j0 - 1; j <= j0 + 1; ++j) {
            if (j < 0 || j >= kRouteBuckets) continue;
            NearestInList(g_pRouteGraph->m_apBucketFirst[i * kRouteBuckets + j], true, pPos, dwKindMask, nRegion,
                          &pBest, &fBest);
        }
    }
    return pBest;
}

// Frees from the given point to the end of the list. To drop only a part, the caller first cuts
// the pNext link, as the planner does; null is allowed.
void FreeRoutePoints(RoutePoint* pFirst)
{
    while (pFirst) {
        RoutePoint* pNext = pFirst->pNext;
        delete pFirst;
        pFirst = pNext;
    }
}

namespace {

RoutePoint* PrependPoint(RoutePoint* pHead, const RouteNode* pNode)
{
    RoutePoint* pPoint = new RoutePoint;
    pPoint->x = pNode->vPos.x;
    pPoint->z = pNode->vPos.z;
    pPoint->pNext = pHead;
    return pPoint;
}

RouteResult NoRoute()
{
    RouteResult result;
    result.fLength = 99999.0f;
    result.nStatus = 3;
    return result;
}

} // namespace

RouteResult FindRoute(const Vec3* pFrom, const Vec3* pTo, uint32_t dwKindMask, float fMaxCost, float fMaxValue)
{
    if (!pFrom || !pTo) return NoRoute();
    RouteNode* pStart = FindNearbyRouteNode(pFrom, dwKindMask, 0);
    if (!pStart) pStart = FindNearestRouteNode(pFrom, dwKindMask, 0);
    if (!pStart) return NoRoute();
    // The goal is sought in the start node's region, so both ends lie in the same one unless that
    // region is 0.
    RouteNode* pGoal = FindNearbyRouteNode(pTo, dwKindMask, pStart->nRegion);
    if (!pGoal) pGoal = FindNearestRouteNode(pTo, dwKindMask, pStart->nRegion);

    // When the mask is exactly water, both ends share one node and the straight line is blocked,
    // the graph offers no way round. Status 4 reports this, and the planner stops the unit on it.
    if (dwKindMask == kRouteKindWater && pGoal && pStart->nId == pGoal->nId &&
        !GridLineOfSight(pFrom->x, pFrom->z, pFrom->y, pTo->x, pTo->z, pTo->y)) {
        RouteResult result;
        result.fLength = 99999.0f;
        result.nStatus = 4;
        return result;
    }

    if (!g_pRouteSearch) g_pRouteSearch = new RouteSearch;
    RouteSearch& search = *g_pRouteSearch;
    const int nStatus = search.Search(pTo, pStart, pGoal, fMaxCost, fMaxValue);
    RouteResult result = NoRoute();
    const RouteSearchRecord* pEnd = nStatus == 1 ? search.m_pResultParent : search.m_pResult;
    if (nStatus <= 2 && pEnd) {
        const float fToStart = OctagonalLength(pStart->vPos.x - pFrom->x, pStart->vPos.z - pFrom->z);
        result.nStatus = nStatus;
        // The length includes the way to the start node: 100 to reach it, fG 900 and fH 50 give
        // 1050. The planner compares this with its limit.
        result.fLength = fToStart + pEnd->fG + pEnd->fH;
        // The parents lead back to the start record; a walk longer than the pool would
        // be a loop of parents, which ends the chain.
        RoutePoint* pHead = nullptr;
        int nSteps = 0;
        // Records run from the end back to the start, and putting each one in front turns them
        // round: B, A, start becomes start, A, B.
        for (const RouteSearchRecord* pRecord = pEnd; pRecord && nSteps <= kRouteSearchRecords;
             pRecord = pRecord->pParent, ++nSteps)
            pHead = PrependPoint(pHead, pRecord->pNode);
        if (fToStart > 300.0f) pHead = PrependPoint(pHead, pStart);
        result.pFirst = pHead;
    }
    // Clearing waits until the points are copied out of the search's records. The list in the
    // result belongs to the caller, who frees it with FreeRoutePoints.
    search.Clear();
    return result;
}

// Both results carry over between calls, so they must be null before the first bucket and then
// keep the nearest over all buckets walked. A node with both kinds counts as land only.
void FindSquareRouteNodes(RouteNode* pList, RouteNode** ppWater, RouteNode** ppLand, const Vec3* pCentre, int nSquare)
{
    auto distance = [pCentre](const RouteNode* pNode) {
        return OctagonalLength(pNode->vPos.x - pCentre->x, pNode->vPos.z - pCentre->z);
    };
    for (RouteNode* pNode = pList; pNode; pNode = pNode->pBucketNext) {
        // A bucket can reach beyond the square, so nodes of neighbouring squares are passed over.
        if (GetMapSquareIndex(pNode->vPos.x, pNode->vPos.z) != nSquare) continue;
        if (pNode->byKind & kRouteKindLand) {
            if (!*ppLand || distance(pNode) < distance(*ppLand)) *ppLand = pNode;
        } else if (pNode->byKind & kRouteKindWater) {
            if (!*ppWater || distance(pNode) < distance(*ppWater)) *ppWater = pNode;
        }
    }
}

void LinkSquaresToRouteNodes()
{
    const int nSide = g_MapSquares.nSide;
    const float fSize = g_MapSquares.fSize;
    for (int nColumn = 0; nColumn < nSide; ++nColumn) {
        for (int nRow = 0; nRow < nSide; ++nRow) {
            // Squares are numbered row first, unlike buckets, where x leads: with 8 squares a
            // side, column 2 and row 3 give 26.
            const int nSquare = nRow * nSide + nColumn;
            MapSquare* pSquare = GetMapSquare(nSquare);
            if (!pSquare) continue;
            // Cleared before the graph is tested, so that without a graph the squares hold null
            // and not nodes of an earlier one.
            pSquare->pLandNode = nullptr;
            pSquare->pWaterNode = nullptr;
            if (!g_pRouteGraph) continue;
            const float x0 = g_WorldBounds[0] + float(nColumn) * fSize;
            const float z0 = g_WorldBounds[1] + float(nRow) * fSize;
            const Vec3 vCentre = {x0 + fSize / 2.0f, 0.0f, z0 + fSize / 2.0f};
            // The buckets under the square, walked from its lower corner: where a bucket is
            // at least a square wide these are the lists at its four corners, in the order
            // (x0, z0), (x0 + size, z0), (x0, z0 + size), (x0 + size, z0 + size); in a small
            // world the buckets between the corners are walked too.
            const int nLow = RouteGraph::BucketIndex(x0, z0);
            const int nHigh = RouteGraph::BucketIndex(x0 + fSize, z0 + fSize);
            RouteNode* pLand = nullptr;
            RouteNode* pWater = nullptr;
            for (int j = nLow % kRouteBuckets; j <= nHigh % kRouteBuckets; ++j)
                for (int i = nLow / kRouteBuckets; i <= nHigh / kRouteBuckets; ++i)
                    FindSquareRouteNodes(g_pRouteGraph->m_apBucketFirst[i * kRouteBuckets + j], &pWater, &pLand,
                                         &vCentre, nSquare);
            pSquare->pLandNode = pLand;
            pSquare->pWaterNode = pWater;
        }
    }
}

// Replaces whatever graph exists. A null pLevel leaves an empty graph in place, and the result is
// 1 either way.
int CreateRouteGraph(const CLandscapeFile* pLevel)
{
    FreeRouteGraph();
    g_pRouteGraph = new RouteGraph;
    g_pRouteSearch = new RouteSearch;
    g_RouteSearchPool.Reset();
    g_pRouteGraph->Load(pLevel);
    return 1;
}

void FreeRouteGraph()
{
    // The search goes first because its records point at nodes of the graph. Null globals are fine
    // here, as on the first CreateRouteGraph.
    if (g_pRouteSearch) g_pRouteSearch->Clear();
    delete g_pRouteSearch;
    g_pRouteSearch = nullptr;
    delete g_pRouteGraph;
    g_pRouteGraph = nullptr;
}
