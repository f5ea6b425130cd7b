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
    CScoutPoint(int nPlayer, RouteNode* pNode, int nListFlag);
    bool Load(CAIRecordReader& in);
    void Save(CAIRecordWriter& out) const;
};

class CScoutPointList {
public:
    CScoutPoint* m_pFirst = nullptr;
    CScoutPoint* m_pLast = nullptr;
    int32_t m_nCount = 0;

    CScoutPointList() = default;
    ~CScoutPointList() { Free(); }
    CScoutPointList(const CScoutPointList&) = delete;
    CScoutPointList& operator=(const CScoutPointList&) = delete;

    // Appends a point; the list owns it.
    void Append(CScoutPoint* pPoint);
    // The point of that id, null when none.
    CScoutPoint* Find(int nId) const;
    void Free();
    bool Load(CAIRecordReader& in);
    void Save(CAIRecordWriter& out) const;
};
