// Scout points: route nodes that a computer player's tasks patrol to, each bound to at most
// one task at a time.
#pragma once

#include "3dmath.h"

#include <cstdint>

class CAITask;
class CAIRecordReader;
class CAIRecordWriter;
struct RouteNode;

class CScoutPoint {
public:
    CScoutPoint* m_pNext = nullptr;
    CScoutPoint* m_pPrev = nullptr;
    int32_t m_nPlayer = -1;
    int32_t m_nListFlag = 1;       // 1 for every point made here: the ground list
    int32_t m_nId = -1;            // -1 for every point made here
    int32_t m_nColumn = 0;         // map square of the point
    int32_t m_nRow = 0;
    int32_t m_nLastVisit = 0;      // game time, ms
    CAITask* m_pTask = nullptr;    // the task bound to the point
    Vec3 m_vPosition;              // the route node's position
    RouteNode* m_pNode = nullptr;

    CScoutPoint() = default;
    // A point at the node, registered in the node's scout slot of the player.
    CScoutPoint(int nPlayer, RouteNode* pNode, int nListFlag);
    // Takes the point out of its node's scout slot when the slot names it.
    ~CScoutPoint();
    CScoutPoint(const CScoutPoint&) = delete;
    CScoutPoint& operator=(const CScoutPoint&) = delete;
    // Reads the saved point (player, list flag, id, square, route node id, last visit,
    // position); fails for a player outside 0..7, a square off the map or a node id the route
    // graph does not know. The point is not registered at its node: the list's Load does it.
    bool Load(CAIRecordReader& in);
    void Save(CAIRecordWriter& out) const;
    // Makes the point its node's scout point of its player.
    void RegisterAtNode();
};

// The scout point of the player at the node (the node is known to the player), null when none.
CScoutPoint* GetRouteNodeScoutPoint(const RouteNode* pNode, int nPlayer);
// Forgets every node's scout points (a new match).
void ResetRouteNodeScoutPoints();

class CScoutPointList {
public:
    CScoutPoint* m_pFirst = nullptr;
    CScoutPoint* m_pLast = nullptr;
    int32_t m_nCount = 0;

    CScoutPointList() = default;
    ~CScoutPointList() { Free(); }
    CScoutPointList(const CScoutPointList&) = delete;
    CScoutPointList& operator=(const CScoutPointList&) = delete;

    // Appends a point; the list owns it. A point made here (id -1) takes the next free id
    // of the list, so that a saved task's link finds its own point again.
    void Append(CScoutPoint* pPoint);
    // The point of that id, null when none.
    CScoutPoint* Find(int nId) const;
    void Free();
    bool Load(CAIRecordReader& in);
    void Save(CAIRecordWriter& out) const;
};
