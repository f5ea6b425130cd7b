/*
 * Computes the Delaunay triangulation of points in the plane with a line that sweeps upwards in y.
 * Triangulate filters and sorts the points and gives them to a CSweep, which serves for one run.
 * Its beach line is a linked list of half-edges, found by x through a bucket table, and its queue
 * orders the circle events by the y at which the sweep reaches them. Run keeps taking the earlier
 * of the next site and the next circle event: a site adds two half-edges, a circle event removes
 * two, adds one and emits a triangle. Nodes come from free lists and are tied together by
 * reference counts.
 */
#include "VoronoiSweep.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Serves both as input point and as Voronoi vertex. Vertices come from m_SiteFree and go back when
// nRefs falls to 0; input points live in the caller's vector and must never be given to that list.
struct Site {
    float x = 0.0f;
    float y = 0.0f;
    int32_t nNumber = 0;   // input index, or the running number of a Voronoi vertex
    int32_t nRefs = 0;
    Site* pNextFree = nullptr;
};

// The values are also indices into apEnd and apRegion, and RE - n yields the opposite side.
enum { LE = 0, RE = 1 };

// The bisector of the two sites in apRegion. The callers of Bisect pass the lower site first, so
// apRegion[1] is the one the sweep met later; Intersect and RightOf rely on that order.
struct Edge {
    double a = 0.0, b = 0.0, c = 0.0; // a·x + b·y = c
    Site* apEnd[2] = {nullptr, nullptr};
    Site* apRegion[2] = {nullptr, nullptr};
    int32_t nNumber = 0;
    Edge* pNextFree = nullptr;
};

// One side of an edge as a boundary in the beach line. pVertex is set while a circle event is
// pending, with ystar as its priority; nRefs counts the table buckets pointing here and not the
// list links.
struct HalfEdge {
    HalfEdge* pLeft = nullptr;
    HalfEdge* pRight = nullptr;
    Edge* pEdge = nullptr;
    int32_t nRefs = 0;
    uint8_t nSide = LE;
    Site* pVertex = nullptr;
    double ystar = 0.0;
    HalfEdge* pNextInQueue = nullptr;
    int32_t nQueueBucket = 0;        // the bucket it was queued in
    HalfEdge* pNextFree = nullptr;
};

// The edge of a half-edge that was taken out of the beach line; the node stays for the
// buckets of the edge list that still point at it.
Edge g_DeletedEdge;
// Only the address is used, as a mark to compare with; the edge's contents are never read.
Edge* const kDeletedEdge = &g_DeletedEdge;

// Nodes come in blocks of a size fixed per run; returned nodes are handed out again. The
// blocks are kept until the run ends.
template <class T> class CFreeList {
public:
    // At least one node a block, so that Take finds one after refilling.
    explicit CFreeList(int nBlock) : m_nBlock(std::max(1, nBlock)) {}
    T* Take()
    {
        if (!m_pFree) {
            m_Blocks.push_back(std::make_unique<T[]>(size_t(m_nBlock)));
            T* pBlock = m_Blocks.back().get();
            for (int i = 0; i < m_nBlock; ++i) Give(&pBlock[i]);
        }
        T* p = m_pFree;
        // The link must be read before the node is reset, since the reset clears it. Users thus
        // always get a node with default values, even a reused one.
        m_pFree = p->pNextFree;
        *p = T();
        return p;
    }
    void Give(T* p)
    {
        p->pNextFree = m_pFree;
        m_pFree = p;
    }

private:
    int m_nBlock;
    T* m_pFree = nullptr;
    // A growing vector moves only the block pointers, so nodes handed out keep their addresses.
    std::vector<std::unique_ptr<T[]>> m_Blocks;
};

// A bucket index of value v over [lo, lo + delta) split into nSize buckets: below the range
// (or undefined) the first, at or past its end the last; a range of width 0 has only the
// first.
int32_t BucketOf(double v, double lo, double delta, int32_t nSize)
{
    // Written as negated comparisons so that NaN falls into the first bucket. With v = 2.5, lo =
    // 0, delta = 10 and 8 buckets, f is 2 and so is the index. The cast below is reached only once
    // f is known to be less than nSize, so it cannot overflow.
    if (!(delta > 0.0) || !(v >= lo)) return 0;
    const double f = (v - lo) / delta * double(nSize);
    if (!(f < double(nSize))) return nSize - 1;
    return std::clamp(int32_t(f), int32_t(0), nSize - 1);
}

class CSweep {
public:
    // The sites must be non-empty and sorted by y, as the y range is read from the first and last;
    // x needs the scan. m_nSqrt has to be declared before the free lists because they are built
    // from it. For 96 sites it is 10, giving 20 table and 40 queue buckets. It is never below 2,
    // so the table's first and last buckets differ.
    CSweep(std::vector<Site>& sites, int32_t* pnTriangles, int32_t* pTriangles, int32_t nRoom)
        : m_Sites(sites), m_pnTriangles(pnTriangles), m_pTriangles(pTriangles), m_nRoom(nRoom),
          m_nSqrt(int32_t(std::sqrt(double(sites.size()) + 4.0))), m_SiteFree(m_nSqrt), m_EdgeFree(m_nSqrt),
          m_HalfFree(m_nSqrt)
    {
        m_xmin = m_xmax = sites.front().x;
        for (const Site& s : sites) {
            m_xmin = std::min(m_xmin, s.x);
            m_xmax = std::max(m_xmax, s.x);
        }
        m_ymin = sites.front().y;
        m_ymax = sites.back().y;
        m_deltax = double(m_xmax) - double(m_xmin);
        m_deltay = double(m_ymax) - double(m_ymin);
    }

    void Run();

private:
    bool RoomFull() const { return *m_pnTriangles >= m_nRoom; }
    // Does not check for room itself. Run tests RoomFull before every event, and an event emits at
    // most one triangle.
    void Emit(const Site* a, const Site* b, const Site* c)
    {
        int32_t* p = m_pTriangles + 3 * size_t(*m_pnTriangles);
        p[0] = a->nNumber;
        p[1] = b->nNumber;
        p[2] = c->nNumber;
        ++*m_pnTriangles;
    }

    // Skips points equal to their predecessor, which the sort has placed next to each other.
    // Bisect depends on this: two equal sites would make it divide by 0.
    Site* NextSite()
    {
        for (; m_nNextSite < m_Sites.size(); ++m_nNextSite) {
            const size_t i = m_nNextSite;
            if (i == 0 || m_Sites[i].x != m_Sites[i - 1].x || m_Sites[i].y != m_Sites[i - 1].y) {
                ++m_nNextSite;
                return &m_Sites[i];
            }
        }
        return nullptr;
    }

    static void Ref(Site* s) { ++s->nRefs; }
    void Deref(Site* s)
    {
        if (--s->nRefs == 0) m_SiteFree.Give(s);
    }

    // Edges.
    Edge* Bisect(Site* s1, Site* s2);
    void SetEndpoint(Edge* e, int nSide, Site* s);
    Site* Intersect(HalfEdge* h1, HalfEdge* h2);
    static bool RightOf(const HalfEdge* h, const Site* p);

    // The beach line.
    HalfEdge* CreateHalfEdge(Edge* e, int nSide);
    static void InsertRight(HalfEdge* lb, HalfEdge* h);
    static void Delete(HalfEdge* h);
    HalfEdge* HashAt(int32_t b);
    HalfEdge* LeftBoundary(const Site* p);
    Site* LeftRegion(const HalfEdge* h) const;
    Site* RightRegion(const HalfEdge* h) const;

    // The queue of circle events.
    void QueueInsert(HalfEdge* h, Site* v, double d);
    void QueueDelete(HalfEdge* h);
    HalfEdge* QueueTakeMin();

    std::vector<Site>& m_Sites;
    int32_t* m_pnTriangles;
    int32_t* m_pTriangles;
    int32_t m_nRoom;
    int32_t m_nSqrt;
    CFreeList<Site> m_SiteFree;
    CFreeList<Edge> m_EdgeFree;
    CFreeList<HalfEdge> m_HalfFree;
    float m_xmin = 0, m_xmax = 0, m_ymin = 0, m_ymax = 0;
    double m_deltax = 0, m_deltay = 0;
    size_t m_nNextSite = 0;
    Site* m_pBottom = nullptr;
    int32_t m_nVertices = 0;
    int32_t m_nEdges = 0;

    std::vector<HalfEdge*> m_Hash;
    HalfEdge* m_pLeftEnd = nullptr;
    HalfEdge* m_pRightEnd = nullptr;

    std::vector<HalfEdge> m_Queue; // bucket heads; their pNextInQueue chains the entries
    int32_t m_nQueued = 0;
    int32_t m_nQueueMin = 0;
};

// Dividing by the larger difference keeps both coefficients within -1..1 and makes one of them
// exactly 1. For (0, 0) and (4, 2), c starts as 10 and the line becomes x + 0.5y = 2.5, which the
// midpoint (2, 1) satisfies. The edge holds a reference to each site until SetEndpoint has seen
// both ends.
Edge* CSweep::Bisect(Site* s1, Site* s2)
{
    Edge* e = m_EdgeFree.Take();
    e->apRegion[0] = s1;
    e->apRegion[1] = s2;
    Ref(s1);
    Ref(s2);
    const double dx = double(s2->x) - double(s1->x);
    const double dy = double(s2->y) - double(s1->y);
    const double adx = std::fabs(dx), ady = std::fabs(dy);
    e->c = double(s1->x) * dx + double(s1->y) * dy + (dx * dx + dy * dy) * 0.5;
    if (adx > ady) {
        e->a = 1.0;
        e->b = dy / dx;
        e->c /= dx;
    } else {
        e->b = 1.0;
        e->a = dx / dy;
        e->c /= dy;
    }
    e->nNumber = m_nEdges++;
    return e;
}

void CSweep::SetEndpoint(Edge* e, int nSide, Site* s)
{
    e->apEnd[nSide] = s;
    Ref(s);
    // The edge is finished only when both ends are known; then it drops its sites and is returned
    // for reuse. A caller must not use the edge after the second end.
    if (!e->apEnd[RE - nSide]) return;
    Deref(e->apRegion[LE]);
    Deref(e->apRegion[RE]);
    m_EdgeFree.Give(e);
}

// Returns a new vertex with no references, which the caller must queue, or null when the
// boundaries do not meet. The lines x = 2 and y = 3 give d = 1 and the point (2, 3).
Site* CSweep::Intersect(HalfEdge* h1, HalfEdge* h2)
{
    Edge* e1 = h1->pEdge;
    Edge* e2 = h2->pEdge;
    if (!e1 || !e2 || e1 == kDeletedEdge || e2 == kDeletedEdge) return nullptr;
    if (e1->apRegion[1] == e2->apRegion[1]) return nullptr;
    const double d = e1->a * e2->b - e1->b * e2->a;
    if (-1.0e-17 < d && d < 1.0e-17) return nullptr;
    const double xint = (e1->c * e2->b - e2->c * e1->b) / d;
    const double yint = (e2->c * e1->a - e1->c * e2->a) / d;
    HalfEdge* h;
    Edge* e;
    const Site* r1 = e1->apRegion[1];
    const Site* r2 = e2->apRegion[1];
    // The edge whose later site comes first in sweep order decides whether the crossing counts.
    if (r1->y < r2->y || (r1->y == r2->y && r1->x < r2->x)) {
        h = h1;
        e = e1;
    } else {
        h = h2;
        e = e2;
    }
    // An LE half-edge covers only the part of the bisector left of its later site, an RE one the
    // part from that site's x onwards. With the site at x = 5, a crossing at x = 3 is valid for LE
    // only.
    const bool bRight = xint >= double(e->apRegion[1]->x);
    if ((bRight && h->nSide == LE) || (!bRight && h->nSide == RE)) return nullptr;
    Site* v = m_SiteFree.Take();
    v->x = float(xint);
    v->y = float(yint);
    v->nRefs = 0;
    return v;
}

// Tells whether p lies right of the boundary as it stands when the sweep line is at p's height.
// Points on the far side of the later site are settled at once by the half-edge's side; the rest
// need the curve.
bool CSweep::RightOf(const HalfEdge* h, const Site* p)
{
    const Edge* e = h->pEdge;
    if (!e || e == kDeletedEdge) return false;
    const Site* top = e->apRegion[1];
    const bool bRight = p->x > top->x;
    if (bRight && h->nSide == LE) return true;
    if (!bRight && h->nSide == RE) return false;
    bool bAbove;
    if (e->a == 1.0) {
        const double dyp = double(p->y) - double(top->y);
        const double dxp = double(p->x) - double(top->x);
        bool bFast = false;
        // Comparisons with straight lines settle many points cheaply; only when bFast stays false
        // is the quadratic test needed.
        if ((!bRight && e->b < 0.0) || (bRight && e->b >= 0.0)) {
            bAbove = dyp >= e->b * dxp;
            bFast = bAbove;
        } else {
            bAbove = double(p->x) + double(p->y) * e->b > e->c;
            if (e->b < 0.0) bAbove = !bAbove;
            if (!bAbove) bFast = true;
        }
        if (!bFast) {
            // Not 0 here: a is 1 only for sites that differ in x.
            const double dxs = double(top->x) - double(e->apRegion[0]->x);
            bAbove = e->b * (dxp * dxp - dyp * dyp) < dxs * dyp * (1.0 + 2.0 * dxp / dxs + e->b * e->b);
            if (e->b < 0.0) bAbove = !bAbove;
        }
    } else {
        // Compares p's distance to the bisector at p's x with the distance from that point to the
        // later site. With sites (0, 0) and (0, 2) the line is y = 1; for p = (-3, 6) this is 25 >
        // 9 + 1, so p is right of an LE half-edge, while (-3, 3) gives 4 > 10 and is left of it.
        const double yl = e->c - e->a * double(p->x);
        const double t1 = double(p->y) - yl;
        const double t2 = double(p->x) - double(top->x);
        const double t3 = yl - double(top->y);
        bAbove = t1 * t1 > t2 * t2 + t3 * t3;
    }
    return h->nSide == LE ? bAbove : !bAbove;
}

HalfEdge* CSweep::CreateHalfEdge(Edge* e, int nSide)
{
    HalfEdge* h = m_HalfFree.Take();
    h->pEdge = e;
    h->nSide = uint8_t(nSide);
    return h;
}

// lb must have a right neighbour, so it may never be the right sentinel.
void CSweep::InsertRight(HalfEdge* lb, HalfEdge* h)
{
    h->pLeft = lb;
    h->pRight = lb->pRight;
    lb->pRight->pLeft = h;
    lb->pRight = h;
}

// Unlinks and marks the node but does not return it, since a table bucket may still point at it;
// HashAt gives it back when the last such bucket is cleared.
void CSweep::Delete(HalfEdge* h)
{
    h->pLeft->pRight = h->pRight;
    h->pRight->pLeft = h->pLeft;
    h->pEdge = kDeletedEdge;
}

HalfEdge* CSweep::HashAt(int32_t b)
{
    if (b < 0 || b >= int32_t(m_Hash.size())) return nullptr;
    HalfEdge* h = m_Hash[size_t(b)];
    if (!h || h->pEdge != kDeletedEdge) return h;
    // The bucket still pointed at a half-edge that left the beach line.
    m_Hash[size_t(b)] = nullptr;
    if (--h->nRefs == 0) m_HalfFree.Give(h);
    return nullptr;
}

// Finds the half-edge directly left of p. The table offers a starting point near p's x, probing
// for instance buckets 5, 4, 6, 3, 7, and the walk along the list corrects it. The result is never
// the right sentinel, so its pRight is valid.
HalfEdge* CSweep::LeftBoundary(const Site* p)
{
    const int32_t nSize = int32_t(m_Hash.size());
    const int32_t nBucket = BucketOf(double(p->x), double(m_xmin), m_deltax, nSize);
    HalfEdge* h = HashAt(nBucket);
    // The sentinels stay in the first and the last bucket, so the search ends.
    for (int32_t i = 1; !h; ++i) {
        if ((h = HashAt(nBucket - i))) break;
        h = HashAt(nBucket + i);
    }
    if (h == m_pLeftEnd || (h != m_pRightEnd && RightOf(h, p))) {
        do {
            h = h->pRight;
        } while (h != m_pRightEnd && RightOf(h, p));
        h = h->pLeft;
    } else {
        do {
            h = h->pLeft;
        } while (h != m_pLeftEnd && !RightOf(h, p));
    }
    if (nBucket > 0 && nBucket < nSize - 1) {
        // HashAt has already cleared a deleted entry from this bucket, so the one replaced is
        // still in the beach line and needs no return at 0. The first and last buckets are left
        // alone to keep the sentinels.
        if (m_Hash[size_t(nBucket)]) --m_Hash[size_t(nBucket)]->nRefs;
        m_Hash[size_t(nBucket)] = h;
        ++h->nRefs;
    }
    return h;
}

// Next to a sentinel there is no edge to ask, and the outermost region belongs to the first site,
// m_pBottom.
Site* CSweep::LeftRegion(const HalfEdge* h) const
{
    if (!h->pEdge || h->pEdge == kDeletedEdge) return m_pBottom;
    return h->nSide == LE ? h->pEdge->apRegion[LE] : h->pEdge->apRegion[RE];
}

Site* CSweep::RightRegion(const HalfEdge* h) const
{
    if (!h->pEdge || h->pEdge == kDeletedEdge) return m_pBottom;
    return h->nSide == LE ? h->pEdge->apRegion[RE] : h->pEdge->apRegion[LE];
}

// The priority is the top of the circle through three sites: d is its radius. For (0, 0), (4, 0)
// and (0, 3) the vertex is (2, 1.5) and d is 2.5, so the event waits until y = 4, after the last
// site at 3. Each bucket is kept sorted by ystar and then x; events above the highest site share
// the last bucket and still come out in order.
void CSweep::QueueInsert(HalfEdge* h, Site* v, double d)
{
    h->pVertex = v;
    Ref(v);
    h->ystar = double(v->y) + d;
    const int32_t nBucket = BucketOf(h->ystar, double(m_ymin), m_deltay, int32_t(m_Queue.size()));
    h->nQueueBucket = nBucket;
    // Without this the search for the minimum, which only moves upwards, would pass over the new
    // entry.
    if (nBucket < m_nQueueMin) m_nQueueMin = nBucket;
    HalfEdge* last = &m_Queue[size_t(nBucket)];
    HalfEdge* next;
    while ((next = last->pNextInQueue) &&
           (h->ystar > next->ystar || (h->ystar == next->ystar && v->x > next->pVertex->x)))
        last = next;
    h->pNextInQueue = last->pNextInQueue;
    last->pNextInQueue = h;
    ++m_nQueued;
}

// Does nothing for a half-edge without an event, so callers need not ask first.
void CSweep::QueueDelete(HalfEdge* h)
{
    if (!h->pVertex) return;
    HalfEdge* last = &m_Queue[size_t(h->nQueueBucket)];
    while (last->pNextInQueue && last->pNextInQueue != h) last = last->pNextInQueue;
    if (last->pNextInQueue == h) {
        last->pNextInQueue = h->pNextInQueue;
        --m_nQueued;
    }
    Deref(h->pVertex);
    h->pVertex = nullptr;
}

// Unlike QueueDelete, this leaves pVertex and its reference in place; Run uses the vertex and
// releases it.
HalfEdge* CSweep::QueueTakeMin()
{
    while (m_nQueueMin < int32_t(m_Queue.size()) - 1 && !m_Queue[size_t(m_nQueueMin)].pNextInQueue) ++m_nQueueMin;
    HalfEdge* h = m_Queue[size_t(m_nQueueMin)].pNextInQueue;
    if (!h) return nullptr;
    m_Queue[size_t(m_nQueueMin)].pNextInQueue = h->pNextInQueue;
    --m_nQueued;
    return h;
}

void CSweep::Run()
{
    m_Queue.assign(size_t(4 * m_nSqrt), HalfEdge());
    m_nQueued = 0;
    m_nQueueMin = 0;
    // The first site raises no event, as one region alone has no boundary.
    m_pBottom = NextSite();

    m_Hash.assign(size_t(2 * m_nSqrt), nullptr);
    m_pLeftEnd = CreateHalfEdge(nullptr, LE);
    m_pRightEnd = CreateHalfEdge(nullptr, LE);
    m_pLeftEnd->pRight = m_pRightEnd;
    m_pRightEnd->pLeft = m_pLeftEnd;
    m_Hash.front() = m_pLeftEnd;
    m_Hash.back() = m_pRightEnd;

    Site* pNew = NextSite();
    while (!RoomFull()) {
        double minx = 0.0, miny = 0.0;
        if (m_nQueued > 0) {
            while (m_nQueueMin < int32_t(m_Queue.size()) - 1 && !m_Queue[size_t(m_nQueueMin)].pNextInQueue)
                ++m_nQueueMin;
            const HalfEdge* pMin = m_Queue[size_t(m_nQueueMin)].pNextInQueue;
            if (pMin) {
                minx = double(pMin->pVertex->x);
                miny = pMin->ystar;
            }
        }
        // On equal y the smaller x goes first, and on a full tie the circle event does.
        if (pNew && (m_nQueued == 0 || double(pNew->y) < miny ||
                     (double(pNew->y) == miny && double(pNew->x) < minx))) {
            // Site event.
            HalfEdge* lbnd = LeftBoundary(pNew);
            HalfEdge* rbnd = lbnd->pRight;
            // The new site splits this region, and the two sides of their bisector go in between:
            // lbnd, h1, h2, rbnd. Only the outer pairs are tested, as h1 and h2 share one edge.
            Site* bot = RightRegion(lbnd);
            Edge* e = Bisect(bot, pNew);
            HalfEdge* h1 = CreateHalfEdge(e, LE);
            InsertRight(lbnd, h1);
            if (Site* p = Intersect(lbnd, h1)) {
                // A half-edge holds one event, so the one against its former neighbour must go
                // before the new one is queued.
                QueueDelete(lbnd);
                QueueInsert(lbnd, p, std::hypot(double(p->x) - double(pNew->x), double(p->y) - double(pNew->y)));
            }
            HalfEdge* h2 = CreateHalfEdge(e, RE);
            InsertRight(h1, h2);
            if (Site* p = Intersect(h2, rbnd))
                QueueInsert(h2, p, std::hypot(double(p->x) - double(pNew->x), double(p->y) - double(pNew->y)));
            pNew = NextSite();
        } else if (m_nQueued > 0) {
            // Circle event.
            HalfEdge* lbnd = QueueTakeMin();
            if (!lbnd) break;
            Site* v = lbnd->pVertex;
            HalfEdge* llbnd = lbnd->pLeft;
            HalfEdge* rbnd = lbnd->pRight;
            if (!llbnd || !rbnd || rbnd == m_pRightEnd || !rbnd->pEdge || rbnd->pEdge == kDeletedEdge ||
                !lbnd->pEdge || lbnd->pEdge == kDeletedEdge) {
                // A vertex whose arcs no longer meet (rounding in a degenerate input): dropped.
                lbnd->pVertex = nullptr;
                Deref(v);
                continue;
            }
            HalfEdge* rrbnd = rbnd->pRight;
            // The sites must be read before the two Delete calls, after which the region functions
            // would answer m_pBottom. The third corner is the site whose arc vanishes between lbnd
            // and rbnd.
            Site* bot = LeftRegion(lbnd);
            Site* top = RightRegion(rbnd);
            Emit(bot, top, RightRegion(lbnd));
            v->nNumber = m_nVertices++;
            SetEndpoint(lbnd->pEdge, lbnd->nSide, v);
            SetEndpoint(rbnd->pEdge, rbnd->nSide, v);
            Delete(lbnd);
            // Its event involved the vanished arc. It has to leave the queue before the node is
            // unlinked.
            QueueDelete(rbnd);
            Delete(rbnd);
            int nSide = LE;
            // Restores the rule that the lower site is apRegion[0]. Choosing RE makes up for the
            // swap: with the left site at y = 5 and the right one at y = 2, LeftRegion still gives
            // the site at 5.
            if (bot->y > top->y) {
                std::swap(bot, top);
                nSide = RE;
            }
            Edge* e = Bisect(bot, top);
            HalfEdge* h = CreateHalfEdge(e, nSide);
            InsertRight(llbnd, h);
            // The vertex is where the new edge starts; the end on h's own side is set when h meets
            // a neighbour in a later event.
            SetEndpoint(e, RE - nSide, v);
            // The queue's reference of the vertex goes with the event.
            lbnd->pVertex = nullptr;
            // The endpoints set above hold references of their own, so the vertex does not return
            // to the free list here.
            Deref(v);
            if (Site* p = Intersect(llbnd, h)) {
                // The distance to bot is the radius whichever way the swap went, because the
                // crossing is equally far from both sites of h.
                QueueDelete(llbnd);
                QueueInsert(llbnd, p, std::hypot(double(p->x) - double(bot->x), double(p->y) - double(bot->y)));
            }
            if (rrbnd)
                if (Site* p = Intersect(h, rrbnd))
                    QueueInsert(h, p, std::hypot(double(p->x) - double(bot->x), double(p->y) - double(bot->y)));
        } else {
            break;
        }
    }
}

// The sweep's order. Run breaks ties between sites and circle events by the same rule of y first,
// then x.
bool SiteLess(const Site& a, const Site& b) { return a.y < b.y || (a.y == b.y && a.x < b.x); }

} // namespace

// Takes x, y pairs up to but not including pLast and writes triples of input indices; pTriangles
// needs space for 3 x nRoom numbers. An empty range returns without touching the count. When the
// room is used up the sweep stops, leaving the triangles found so far.
void Triangulate(const float* pFirst, const float* pLast, int32_t* pnTriangles, int32_t* pTriangles, int32_t nRoom)
{
    if (!pFirst || !pLast || pLast <= pFirst) return;
    const size_t nPoints = size_t(pLast - pFirst) / 2;
    if (nPoints == 0) return;
    *pnTriangles = 0;
    std::vector<Site> sites;
    sites.reserve(nPoints);
    for (size_t i = 0; i < nPoints; ++i) {
        const float x = pFirst[2 * i], y = pFirst[2 * i + 1];
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        Site s;
        s.x = x;
        s.y = y;
        // The number is the place in the input, so skipped non-finite points and the sort do not
        // shift the indices in the output.
        s.nNumber = int32_t(i);
        // Input sites start with a reference of their own and never reach the free list.
        s.nRefs = 1;
        sites.push_back(s);
    }
    if (sites.empty() || nRoom <= 0 || !pTriangles) return;
    // Being stable, the sort keeps equal points in input order, so NextSite uses the one with the
    // lowest index.
    std::stable_sort(sites.begin(), sites.end(), SiteLess);
    CSweep sweep(sites, pnTriangles, pTriangles, nRoom);
    sweep.Run();
}
