// Scout points and their lists.
#include "ScoutPoint.h"

#include "AIRecordIO.h"
#include "match/MapSquares.h"
#include "movement/RouteGraph.h"

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

// Upper bound for player numbers here: slots, registration and loading accept 0 to 7, and a number
// outside that is treated as having no slot.
constexpr int kScoutPlayers = 8;

// Each route node's scout slot per player: the player's point at the node. Kept beside the
// graph; only looked up, never walked.
std::map<const RouteNode*, std::array<CScoutPoint*, kScoutPlayers>>& NodeSlots()
{
    // Built on the first call, so the table is ready no matter which code asks for it first.
    static std::map<const RouteNode*, std::array<CScoutPoint*, kScoutPlayers>> s_slots;
    return s_slots;
}

// The map square column (or row) of a coordinate, clamped into the squares; 0 without squares.
int SquareAxis(float f, float fMin)
{
    const int nSide = g_MapSquares.nSide;
    if (nSide <= 0) return 0;
    // The offset from the world's edge times the inverse square size gives the index. With 64
    // squares a side, 70 is pulled back to 63 and -2 up to 0, so points on or past the border
    // still get a valid square.
    int n = FloatToInt((f - fMin) * g_MapSquares.fInvSize);
    if (n < 0) n = 0;
    if (n >= nSide) n = nSide - 1;
    return n;
}

bool IsSquareAxis(int n)
{
    // Without squares only index 0 passes, which is what SquareAxis returns then, so a point saved
    // in that state loads again.
    const int nSide = g_MapSquares.nSide > 0 ? g_MapSquares.nSide : 1;
    return n >= 0 && n < nSide;
}

// Bytes of a saved point: eight ints and three floats.
constexpr size_t kSavedPointBytes = 11 * 4;

} // namespace

CScoutPoint* GetRouteNodeScoutPoint(const RouteNode* pNode, int nPlayer)
{
    if (!pNode || nPlayer < 0 || nPlayer >= kScoutPlayers) return nullptr;
    // A lookup with find adds no entry for an unknown node; an unknown node and an empty slot both
    // come back as null.
    const auto it = NodeSlots().find(pNode);
    return it == NodeSlots().end() ? nullptr : it->second[size_t(nPlayer)];
}

// Only the table is emptied, no point is deleted. A point destroyed afterwards finds no entry and
// changes nothing.
void ResetRouteNodeScoutPoints() { NodeSlots().clear(); }

CScoutPoint::CScoutPoint(int nPlayer, RouteNode* pNode, int nListFlag)
    : m_nPlayer(nPlayer), m_nListFlag(nListFlag), m_pNode(pNode)
{
    if (pNode) m_vPosition = pNode->vPos;
    // The square comes from x and z; the height y plays no part.
    m_nColumn = SquareAxis(m_vPosition.x, g_WorldBounds[0]);
    m_nRow = SquareAxis(m_vPosition.z, g_WorldBounds[1]);
    RegisterAtNode();
}

CScoutPoint::~CScoutPoint()
{
    // The node may be gone already (the graph is freed first between matches): only the key
    // is used, never the node.
    if (!m_pNode || m_nPlayer < 0 || m_nPlayer >= kScoutPlayers) return;
    auto it = NodeSlots().find(m_pNode);
    // A later point may have taken the same slot, so it is cleared only when it still names this
    // point.
    if (it != NodeSlots().end() && it->second[size_t(m_nPlayer)] == this) it->second[size_t(m_nPlayer)] = nullptr;
}

void CScoutPoint::RegisterAtNode()
{
    if (!m_pNode || m_nPlayer < 0 || m_nPlayer >= kScoutPlayers) return;
    // A node seen for the first time gets an entry with null for all eight players, then this
    // player's slot is filled.
    auto& slots = NodeSlots()[m_pNode];
    slots[size_t(m_nPlayer)] = this;
}

bool CScoutPoint::Load(CAIRecordReader& in)
{
    int32_t nPlayer = 0, nFlag = 0, nId = 0, nColumn = 0, nRow = 0, nNode = 0, nVisit = 0;
    Vec3 v;
    // The order of the reads must match the order of the writes in Save.
    if (!in.ReadI32(&nPlayer) || !in.ReadI32(&nFlag) || !in.ReadI32(&nId) || !in.ReadI32(&nColumn) ||
        !in.ReadI32(&nRow) || !in.ReadI32(&nNode) || !in.ReadI32(&nVisit) || !in.ReadVec3(&v))
        return false;
    if (nPlayer < 0 || nPlayer >= kScoutPlayers) return in.Fail("scout point of a player out of range");
    if (!IsSquareAxis(nColumn) || !IsSquareAxis(nRow)) return in.Fail("scout point off the map squares");
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        return in.Fail("scout point without a position");
    // The record holds the node's id, not its pointer, so the route graph must be in place before
    // points are loaded.
    RouteNode* pNode = g_pRouteGraph ? g_pRouteGraph->FindNodeById(nNode) : nullptr;
    if (!pNode) return in.Fail("scout point names no route node");
    // Members change only after all checks have passed; a refused record leaves the point as it
    // was.
    m_nPlayer = nPlayer;
    m_nListFlag = nFlag;
    m_nId = nId;
    m_nColumn = nColumn;
    m_nRow = nRow;
    m_pNode = pNode;
    m_nLastVisit = nVisit;
    m_vPosition = v;
    m_pTask = nullptr;
    return true;
}

void CScoutPoint::Save(CAIRecordWriter& out) const
{
    out.WriteI32(m_nPlayer);
    out.WriteI32(m_nListFlag);
    out.WriteI32(m_nId);
    out.WriteI32(m_nColumn);
    out.WriteI32(m_nRow);
    out.WriteI32(m_pNode ? m_pNode->nId : -1);
    out.WriteI32(m_nLastVisit);
    out.WriteVec3(m_vPosition);
}

void CScoutPointList::Append(CScoutPoint* pPoint)
{
    if (!pPoint) return;
    if (pPoint->m_nId == -1) {
        // The new id is one past the highest in the list, not the count: ids 0, 1 and 5 give 6, an
        // empty list gives 0. Gaps are not filled.
        int32_t nNext = 0;
        for (const CScoutPoint* p = m_pFirst; p; p = p->m_pNext)
            if (p->m_nId >= nNext) nNext = p->m_nId + 1;
        pPoint->m_nId = nNext;
    }
    pPoint->m_pNext = nullptr;
    pPoint->m_pPrev = m_pLast;
    if (m_pLast) m_pLast->m_pNext = pPoint;
    else m_pFirst = pPoint;
    m_pLast = pPoint;
    ++m_nCount;
}

CScoutPoint* CScoutPointList::Find(int nId) const
{
    for (CScoutPoint* p = m_pFirst; p; p = p->m_pNext)
        if (p->m_nId == nId) return p;
    return nullptr;
}

void CScoutPointList::Free()
{
    CScoutPoint* p = m_pFirst;
    m_pFirst = m_pLast = nullptr;
    m_nCount = 0;
    while (p) {
        CScoutPoint* pNext = p->m_pNext;
        delete p;
        p = pNext;
    }
}

bool CScoutPointList::Load(CAIRecordReader& in)
{
    int32_t n = 0;
    if (!in.ReadCount(INT32_MAX, kSavedPointBytes, &n)) return false;
    // The points stay in this vector until the whole record is read, so a failure at the third one
    // frees the first two and leaves the list untouched.
    std::vector<std::unique_ptr<CScoutPoint>> points;
    points.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        auto pPoint = std::make_unique<CScoutPoint>();
        if (!pPoint->Load(in)) return false;
        points.push_back(std::move(pPoint));
    }
    // Appended as read, with the ids they were saved with.
    for (auto& pPoint : points) {
        CScoutPoint* p = pPoint.release();
        // Append would number a point saved with id -1, so the saved id is kept aside and put
        // back.
        const int32_t nId = p->m_nId;
        Append(p);
        p->m_nId = nId;
        // If two loaded points share node and player, the later one ends up in the slot.
        p->RegisterAtNode();
    }
    return true;
}

void CScoutPointList::Save(CAIRecordWriter& out) const
{
    out.WriteI32(m_nCount);
    for (const CScoutPoint* p = m_pFirst; p; p = p->m_pNext) p->Save(out);
}
