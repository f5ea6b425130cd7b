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
#include <list>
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

// The rotation part of m from three angles (x, y, z); the fourth column and the
// translation row stay as they were.
void SetMatrixRotation(C3DMatrix* m, const float afAngles[3]);

// The most points a trail stores; the shared index list has a segment for each.
constexpr int kMaxTrailPoints = 2000;
constexpr int kTrailIndicesPerSegment = 18;
// The three-fin cross-section, the one geometry built.
constexpr int kTrailFins = 4;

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
    std::list<Point> m_Points;   // oldest first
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

private:
    void EmitPointVertices(float fTime, float fElapsed, int* pnCount, Point& point);
    // The four vertices of a live point with the pose m, a fraction t through its life.
    void EmitFins(const C3DMatrix& m, float t, bool bFlip, int* pnCount);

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
