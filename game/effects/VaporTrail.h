// The fading vapour trail behind a moving emitter (a shell, rocket or bomb in flight): a
// list of points, one for every step longer than the point spacing, that age out after the
// trail's lifetime, drawn as a ribbon of three fins meeting on the centre line whose size
// and colour fall to nothing along the trail.
//
// Two kinds of point: a rotating trail keeps the emitter's whole world matrix in each
// point, a non-rotating trail a pose (position, three angles and a self-spin) that its
// owner gives. Presentation only: the trails draw from the presentation generator and
// never touch the world.
#pragma once

#include "3dmath.h"
#include "landscape/SimpleCamera.h"

#include "win/d3d.h"

#include <array>
#include <cstdint>
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <vector>

// The emitter's pose of a non-rotating trail.
struct NonRotatingTrailPose {
    bool m_bSpinPositive = true;
    float m_fSpinRate = 45.0f;   // radians per second
    float m_fSpin = 0.0f;        // the roll step each vertex build adds
    Placement m_Placement;       // position, then the rotation angles (radians)
};

struct RotatingTrailPoint {
    bool m_bFlip = false;
    C3DMatrix m_Matrix = ZeroTrailMatrix();
    float m_fTime = 0.0f;

    static C3DMatrix ZeroTrailMatrix()
    {
        C3DMatrix m(0);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m.m(r, c) = 0.0f;
        return m;
    }
};

struct NonRotatingTrailPoint {
    bool m_bFlip = false;
    NonRotatingTrailPose m_Pose;
    float m_fTime = 0.0f;
};

// A trail's stored points, oldest first, in one ring of slots that grows by doubling: appended
// at the back, taken off and put back at the front, walked without chasing a node a point.
template <class Point>
class TrailPointRing {
public:
    template <bool bConst>
    class Iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = Point;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<bConst, const Point*, Point*>;
        using reference = std::conditional_t<bConst, const Point&, Point&>;
        using Ring = std::conditional_t<bConst, const TrailPointRing, TrailPointRing>;

        Iterator() = default;
        Iterator(Ring* pRing, size_t i) : m_pRing(pRing), m_i(i) {}
        operator Iterator<true>() const { return Iterator<true>(m_pRing, m_i); }
        reference operator*() const { return (*m_pRing)[m_i]; }
        pointer operator->() const { return &(*m_pRing)[m_i]; }
        Iterator& operator++() { ++m_i; return *this; }
        Iterator operator++(int) { Iterator it = *this; ++m_i; return it; }
        Iterator& operator--() { --m_i; return *this; }
        Iterator operator--(int) { Iterator it = *this; --m_i; return it; }
        bool operator==(const Iterator& o) const { return m_i == o.m_i && m_pRing == o.m_pRing; }
        bool operator!=(const Iterator& o) const { return !(*this == o); }
        size_t Index() const { return m_i; }

    private:
        Ring* m_pRing = nullptr;
        size_t m_i = 0;  // from the oldest
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    size_t size() const { return m_nCount; }
    bool empty() const { return m_nCount == 0; }
    void clear() { m_nCount = 0; m_nHead = 0; }
    // The i-th point from the oldest.
    Point& operator[](size_t i) { return m_Slots[Slot(i)]; }
    const Point& operator[](size_t i) const { return m_Slots[Slot(i)]; }
    Point& front() { return (*this)[0]; }
    const Point& front() const { return (*this)[0]; }
    Point& back() { return (*this)[m_nCount - 1]; }
    const Point& back() const { return (*this)[m_nCount - 1]; }
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, m_nCount); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_nCount); }

    void push_back(const Point& p)
    {
        if (m_nCount == m_Slots.size()) Grow();
        m_Slots[Slot(m_nCount)] = p;
        ++m_nCount;
    }
    void push_front(const Point& p)
    {
        if (m_nCount == m_Slots.size()) Grow();
        m_nHead = (m_nHead + m_Slots.size() - 1) & (m_Slots.size() - 1);
        m_Slots[m_nHead] = p;
        ++m_nCount;
    }
    // Takes the n oldest points off.
    void pop_front(size_t n)
    {
        n = std::min(n, m_nCount);
        m_nCount -= n;
        m_nHead = m_nCount ? (m_nHead + n) & (m_Slots.size() - 1) : 0;
    }

    // f on every point, the newest first, straight along the slots (at most two runs of them).
    template <class F>
    void ForEachNewestFirst(F&& f)
    {
        const size_t nCapacity = m_Slots.size();
        const size_t nFirst = std::min(m_nCount, nCapacity - m_nHead), nSecond = m_nCount - nFirst;
        Point* pSecond = m_Slots.data();
        Point* pFirst = m_Slots.data() + m_nHead;
        for (size_t i = nSecond; i-- > 0;) f(pSecond[i]);
        for (size_t i = nFirst; i-- > 0;) f(pFirst[i]);
    }

private:
    size_t Slot(size_t i) const { return (m_nHead + i) & (m_Slots.size() - 1); }
    // Twice the slots (a power of two, 8 at first), the points moved to the front in order.
    void Grow()
    {
        std::vector<Point> slots(m_Slots.empty() ? size_t(8) : 2 * m_Slots.size());
        for (size_t i = 0; i < m_nCount; ++i) slots[i] = (*this)[i];
        m_Slots.swap(slots);
        m_nHead = 0;
    }

    std::vector<Point> m_Slots;
    size_t m_nHead = 0;   // the oldest point's slot
    size_t m_nCount = 0;
};

// The rotation part of m from three angles (x, y, z); the fourth column and the
// translation row stay as they were.
void SetMatrixRotation(C3DMatrix* m, const float afAngles[3]);

// The most points a trail stores; the shared index list has a segment for each.
constexpr int kMaxTrailPoints = 2000;
constexpr int kTrailIndicesPerSegment = 18;
// The three-fin cross-section, the one geometry built.
constexpr int kTrailFins = 4;
// The draw tests the segments against the sides of the view volume in blocks of this many.
constexpr int kTrailBlockSegments = 8;

// Where a point's four vertices land on the screen (pixels) and its centre's depth; bShown
// false for a point with a vertex behind the eye, beyond the near or far side, or off any
// sensible screen.
struct TrailScreenPoint {
    alignas(16) float x[4];
    alignas(16) float y[4];
    float z;
    uint32_t dwOuter, dwInner;  // the colours of vertex 1 (the fin edges) and 2 (the centre line)
    bool bShown;
};

// Whether each of p's four vertices lies within half a pixel of the segment from a's vertex to
// b's (the same vertex of each): a point the merge of points under a pixel may leave out.
bool TrailVerticesNearSegment(const TrailScreenPoint& p, const TrailScreenPoint& a, const TrailScreenPoint& b);

// The box round the vertices of one block of a build: block b holds the points from
// 8 b to 8 b + 8, the last of them shared with the next block (fewer in the last block).
// bNotFinite: a coordinate of one of them is an infinity or not a number.
struct TrailBlockBox {
    alignas(16) float afLo[4];
    alignas(16) float afHi[4];
    bool bNotFinite;
};

template <class Point, class Emitter>
class VaporTrail {
public:
    VaporTrail() { Init(); }
    VaporTrail(const VaporTrail& other) { *this = other; }
    VaporTrail& operator=(const VaporTrail& other);
    ~VaporTrail() = default;

    // Spacing, lifetime and width 0 (inert), no geometry, spin off; points, colours and
    // the largest spin stay.
    void Init();

    void SetPointSpacing(float f) { m_fPointSpacing = f; }
    void SetLifetime(float f) { m_fLifetime = f; }
    void SetWidth(float f) { m_fWidth = f; }
    void SetMaxSpin(float f) { m_fMaxSpin = f; }
    void EnableSpin(bool b) { m_bSpin = b; }
    void SetGeometry(int32_t n) { m_nGeometry = n; }
    // Twelve floats: the six of the inner colour, then the six of the outer.
    void SetColours(const float* pfColours);
    void SetColours(const float* pfInner, const float* pfOuter);

    // The owner's step while the emitter exists (a non-rotating trail with spin on gives
    // the caller's pose a new random spin each time).
    void Update(float fTime, Emitter& emitter);
    // The same for an emitter the caller keeps as it is (a rotating trail's matrix).
    void Update(float fTime, const Emitter& emitter)
    {
        Emitter copy = emitter;
        Update(fTime, copy);
    }
    // The live head from the emitter, stored when it has moved past the spacing; then ageing.
    void Touch(float fTime, const Emitter& emitter);
    // Drops what is older than the lifetime; the oldest point left lies exactly at it.
    void Age(float fTime);
    // Ageing and a new build for a trail whose emitter has gone.
    void Refresh(float fTime);
    // Ageing, a new build and its draw for a trail whose emitter has gone, the vertices laid in
    // *pShared (one buffer for every such trail, so that it stays in the cache from one to the
    // next) and not kept: the trail draws nothing more until its next build. False when the
    // trail has faded out (nothing drawn).
    bool RefreshAndDraw(float fTime, IDirect3DDevice3* pDevice, std::vector<D3DLVERTEX>* pShared);

    // Four vertices a point, from the emitter back to the tail.
    void BuildVertices(float fTime);
    // The last build's segments in indexed draws, those beyond a side of the view volume left
    // out and runs of points under a pixel apart on the screen merged into one segment each
    // (nothing for a lone point).
    void Draw(IDirect3DDevice3* pDevice) const;
    // Tests: every segment in one draw, as the device gets it without the test of the sides
    // or merging; the segments left out so far; and the points merged away so far.
    static void DrawEverySegment(bool b) { s_bEverySegment = b; }
    static uint64_t SegmentsLeftOut() { return s_nLeftOut; }
    static uint64_t PointsMerged() { return s_nMerged; }

    // The index list every trail of the class shares: 18 for each of 2000 segments.
    static const std::array<uint16_t, kMaxTrailPoints * kTrailIndicesPerSegment>& IndexTable() { return s_Indices; }
    static bool IndexTableBuilt() { return s_bIndicesBuilt; }

    float m_fPointSpacing = 0.0f;
    TrailPointRing<Point> m_Points;   // oldest first
    Point m_Current;             // the live head of the last Touch
    bool m_bAdded = false;       // the last Touch stored m_Current
    float m_fLifetime = 0.0f;
    float m_fWidth = 0.0f;
    float m_fMaxSpin = 0.0f;     // degrees per second
    bool m_bSpin = false;
    std::vector<D3DLVERTEX> m_Vertices;
    float m_fLastTime = 0.0f;
    float m_InnerColour[6] = {};
    float m_OuterColour[6] = {};
    int32_t m_nVertexCount = 0;
    int32_t m_nGeometry = 0;
    // The boxes of the last build's blocks (as many as it has segments, over 8, rounded up).
    std::vector<TrailBlockBox> m_Boxes;

private:
    static inline std::array<uint16_t, kMaxTrailPoints * kTrailIndicesPerSegment> s_Indices{};
    static inline bool s_bIndicesBuilt = false;
    static inline bool s_bEverySegment = false;
    static inline uint64_t s_nLeftOut = 0;
    static inline uint64_t s_nMerged = 0;
};

using RotatingVaporTrail = VaporTrail<RotatingTrailPoint, C3DMatrix>;
using NonRotatingVaporTrail = VaporTrail<NonRotatingTrailPoint, NonRotatingTrailPose>;

extern template class VaporTrail<RotatingTrailPoint, C3DMatrix>;
extern template class VaporTrail<NonRotatingTrailPoint, NonRotatingTrailPose>;
