// The route search: an A* best-first search over the route graph drawing its records from
// one fixed pool of 2100, so that a search allocates nothing. Single-threaded.
#pragma once

#include "3dmath.h"

#include <cstdint>

struct RouteNode;

constexpr int kRouteSearchRecords = 2100;

enum RouteSearchListKind : int32_t {
    RouteListNone = 0,
    RouteListClosed = 1,
    RouteListOpen = 2,
};

struct RouteSearchRecord {
    int32_t nList = RouteListNone;
    float fG = 0.0f;
    float fH = 0.0f;
    float fF = 0.0f;
    RouteNode* pNode = nullptr;
    RouteSearchRecord* pParent = nullptr;
    RouteSearchRecord* pPrev = nullptr;
    RouteSearchRecord* pNext = nullptr;
};

struct RouteSearchPool {
    RouteSearchRecord aRecords[kRouteSearchRecords];
    RouteSearchRecord* apFree[kRouteSearchRecords];
    int32_t nTaken = 0;

    RouteSearchPool() { Reset(); }
    // The next free record (cleared), or null when all are taken.
    RouteSearchRecord* Take();
    void Give(RouteSearchRecord* pRecord);
    // Every record free again, in order.
    void Reset();
};
extern RouteSearchPool g_RouteSearchPool;

struct RouteSearchList {
    int32_t nKind = RouteListNone;
    RouteSearchRecord* pFirst = nullptr;
    RouteSearchRecord* pLast = nullptr;

    void Append(RouteSearchRecord* pRecord);
    // Sorted by fF; after every record of equal or smaller key.
    void InsertSorted(RouteSearchRecord* pRecord);
    void Remove(RouteSearchRecord* pRecord);
    RouteSearchRecord* PopFirst();
    // Unbinds every record from its node and gives it back to the pool.
    void Release();
};

class RouteSearch {
public:
    RouteSearch();
    // Status 0 goal node reached, 1 cost limit, 2 edge budget without a goal node, 3 no
    // route (open list empty or the pool ran out).
    int Search(const Vec3* pGoal, RouteNode* pStart, RouteNode* pGoalNode, float fMaxCost, float fMaxValue);
    // Empties both lists and the result, freeing every record.
    void Clear();

    RouteSearchRecord* m_pResult = nullptr;
    RouteSearchRecord* m_pResultParent = nullptr;
    RouteSearchList m_Open;
    RouteSearchList m_Closed;
    // The edges examined by the last search.
    int32_t m_nEdgesExamined = 0;
};

// The match's search; null while no level is loaded.
extern RouteSearch* g_pRouteSearch;
