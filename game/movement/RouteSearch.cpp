/*
 * Searches the route graph best first, keeping the open list sorted by cost so far plus an
 * octagonal estimate to the goal. Search pops the best record, tests the stop conditions, then
 * tries the links of its node; a reached node stays bound to its record through pSearch. The
 * result and its parent chain stay readable until the next Clear or Search, which unbinds the
 * nodes and returns the records to the shared pool.
 */
#include "movement/RouteSearch.h"

#include "movement/RouteGraph.h"
#include "movement/Octagonal.h"
#include "shell/Console.h"

RouteSearchPool g_RouteSearchPool;
RouteSearch* g_pRouteSearch = nullptr;

RouteSearchRecord* RouteSearchPool::Take()
{
    if (nTaken < 0 || nTaken >= kRouteSearchRecords) return nullptr;
    // apFree works as a stack: slots below nTaken are spent, those from nTaken upward hold free
    // records.
    RouteSearchRecord* pRecord = apFree[nTaken++];
    *pRecord = RouteSearchRecord{};
    return pRecord;
}

void RouteSearchPool::Give(RouteSearchRecord* pRecord)
{
    if (!pRecord || nTaken <= 0) return;
    // Records may come back in another order than they were taken; the last one returned is the
    // next handed out.
    apFree[--nTaken] = pRecord;
}

void RouteSearchPool::Reset()
{
    // Node bindings are left as they are, so a search still holding records must be cleared before
    // this.
    for (int i = 0; i < kRouteSearchRecords; ++i)
        apFree[i] = &aRecords[i];
    nTaken = 0;
}

void RouteSearchList::Append(RouteSearchRecord* pRecord)
{
    pRecord->nList = nKind;
    pRecord->pNext = nullptr;
    pRecord->pPrev = pLast;
    if (pLast)
        pLast->pNext = pRecord;
    else
        pFirst = pRecord;
    pLast = pRecord;
}

void RouteSearchList::InsertSorted(RouteSearchRecord* pRecord)
{
    // Equal keys leave in the order they came: the record goes after every record whose
    // key is equal or smaller.
    RouteSearchRecord* pAfter = pLast;
    // Walks from the tail: with keys 3, 5, 5, 8 a new 5 stops at the second 5, and running off the
    // front makes the record the new head.
    while (pAfter && pAfter->fF > pRecord->fF)
        pAfter = pAfter->pPrev;
    pRecord->nList = nKind;
    pRecord->pPrev = pAfter;
    pRecord->pNext = pAfter ? pAfter->pNext : pFirst;
    if (pRecord->pNext)
        pRecord->pNext->pPrev = pRecord;
    else
        pLast = pRecord;
    if (pAfter)
        pAfter->pNext = pRecord;
    else
        pFirst = pRecord;
}

void RouteSearchList::Remove(RouteSearchRecord* pRecord)
{
    if (pRecord->pPrev)
        pRecord->pPrev->pNext = pRecord->pNext;
    else
        pFirst = pRecord->pNext;
    if (pRecord->pNext)
        pRecord->pNext->pPrev = pRecord->pPrev;
    else
        pLast = pRecord->pPrev;
    pRecord->pPrev = pRecord->pNext = nullptr;
    pRecord->nList = RouteListNone;
}

RouteSearchRecord* RouteSearchList::PopFirst()
{
    RouteSearchRecord* pRecord = pFirst;
    if (pRecord) Remove(pRecord);
    return pRecord;
}

void RouteSearchList::Release()
{
    while (RouteSearchRecord* pRecord = PopFirst()) {
        // A node left bound would look already reached to the next search.
        if (pRecord->pNode && pRecord->pNode->pSearch == pRecord)
            pRecord->pNode->pSearch = nullptr;
        g_RouteSearchPool.Give(pRecord);
    }
}

RouteSearch::RouteSearch()
{
    m_Open.nKind = RouteListOpen;
    m_Closed.nKind = RouteListClosed;
}

void RouteSearch::Clear()
{
    m_Open.Release();
    m_Closed.Release();
    // The result is popped from open and sits in no list.
    if (m_pResult && m_pResult->nList == RouteListNone) {
        if (m_pResult->pNode && m_pResult->pNode->pSearch == m_pResult)
            m_pResult->pNode->pSearch = nullptr;
        g_RouteSearchPool.Give(m_pResult);
    }
    m_pResult = nullptr;
    m_pResultParent = nullptr;
}

namespace {

float GoalEstimate(const Vec3* pGoal, const RouteNode* pNode)
{
    return OctagonalLength(pGoal->x - pNode->vPos.x, pGoal->z - pNode->vPos.z);
}

} // namespace

int RouteSearch::Search(const Vec3* pGoal, RouteNode* pStart, RouteNode* pGoalNode, float fMaxCost, float fMaxValue)
{
    Clear();
    m_nEdgesExamined = 0;
    if (!pStart) return 3;
    RouteSearchRecord* pFirst = g_RouteSearchPool.Take();
    if (!pFirst) return 3;
    pFirst->fG = 0.0f;
    pFirst->fH = GoalEstimate(pGoal, pStart);
    pFirst->fF = pFirst->fG + pFirst->fH;
    pFirst->pNode = pStart;
    pStart->pSearch = pFirst;
    m_Open.InsertSorted(pFirst);

    const int32_t nDepth = FloatToInt(g_fMax_Astar_Depth);
    for (;;) {
        RouteSearchRecord* pRecord = m_Open.PopFirst();
        if (!pRecord) return 3;
        if (pGoalNode) {
            if (pRecord->pNode->nId == pGoalNode->nId) {
                m_pResult = pRecord;
                return 0;
            }
        } else if (m_nEdgesExamined > nDepth) {
            m_pResult = pRecord;
            return 2;
        }
        // Tested after the goal, so a goal node above the limit still counts as reached.
        if (pRecord->fG > fMaxCost) {
            m_pResult = pRecord;
            m_pResultParent = pRecord->pParent;
            return 1;
        }
        for (RouteEdge* pEdge = pRecord->pNode->pFirstEdge; pEdge; pEdge = pEdge->pNext) {
            ++m_nEdgesExamined;
            // A link over the value limit is priced at 999999.0 instead of being skipped. Its node
            // sorts far back, and with a cost limit of 5000.0 popping it at that price gives
            // status 1 unless it is the goal.
            const float fCost = pEdge->fValue > fMaxValue ? 999999.0f : pRecord->fG + pEdge->fCost;
            RouteNode* pNode = pEdge->pTo;
            RouteSearchRecord* pReached = pNode->pSearch;
            const bool bNew = !pReached;
            if (bNew) {
                pReached = g_RouteSearchPool.Take();
                // pRecord is in no list while its links are tried; appending it to closed lets the
                // next Clear give it back.
                if (!pReached) {
                    // More nodes reached than the pool holds: no route.
                    m_Closed.Append(pRecord);
                    return 3;
                }
                pReached->pNode = pNode;
                pNode->pSearch = pReached;
            }
            if (bNew || pReached->fG > fCost) {
                pReached->pParent = pRecord;
                // The record leaves its list before its key changes, since open is ordered by fF;
                // a closed node reached more cheaply is opened again.
                if (pReached->nList == RouteListOpen)
                    m_Open.Remove(pReached);
                else if (pReached->nList == RouteListClosed)
                    m_Closed.Remove(pReached);
                pReached->fG = fCost;
                pReached->fH = GoalEstimate(pGoal, pNode);
                pReached->fF = pReached->fG + pReached->fH;
                m_Open.InsertSorted(pReached);
            }
        }
        m_Closed.Append(pRecord);
    }
}
