// Vapour trails: points, ageing, the live head and the three-fin ribbon they draw.
#include "effects/VaporTrail.h"

#include "3derr.h"
#include "DebugStream.h"
#include "Direct3DDevice.h"
#include "PresentationRandom.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <type_traits>

void SetMatrixRotation(C3DMatrix* m, const float afAngles[3])
{
    const float cx = std::cos(afAngles[0]), sx = std::sin(afAngles[0]);
    const float cy = std::cos(afAngles[1]), sy = std::sin(afAngles[1]);
    const float cz = std::cos(afAngles[2]), sz = std::sin(afAngles[2]);
    m->_11 = cy * cz;
    m->_12 = -cy * sz;
    m->_13 = -sy;
    m->_21 = cx * sz - sx * sy * cz;
    m->_22 = cx * cz + sx * sy * sz;
    m->_23 = -sx * cy;
    m->_31 = sx * sz + cx * sy * cz;
    m->_32 = sx * cz - cx * sy * sz;
    m->_33 = cx * cy;
}

namespace {

constexpr bool kIsRotating(const RotatingTrailPoint*) { return true; }
constexpr bool kIsRotating(const NonRotatingTrailPoint*) { return false; }

Vec3 PositionOf(const RotatingTrailPoint& p) { return Vec3(p.m_Matrix._41, p.m_Matrix._42, p.m_Matrix._43); }
Vec3 PositionOf(const NonRotatingTrailPoint& p) { return p.m_Pose.m_Placement.position; }
Vec3 PositionOf(const C3DMatrix& m) { return Vec3(m._41, m._42, m._43); }
Vec3 PositionOf(const NonRotatingTrailPose& pose) { return pose.m_Placement.position; }

void SetEmitter(RotatingTrailPoint* p, const C3DMatrix& m) { p->m_Matrix = m; }
void SetEmitter(NonRotatingTrailPoint* p, const NonRotatingTrailPose& pose) { p->m_Pose = pose; }

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// The point a fraction t of the way from p to n.
RotatingTrailPoint Between(const RotatingTrailPoint& p, const RotatingTrailPoint& n, float t)
{
    RotatingTrailPoint q;
    q.m_Matrix = p.m_Matrix;
    q.m_Matrix._41 = Lerp(p.m_Matrix._41, n.m_Matrix._41, t);
    q.m_Matrix._42 = Lerp(p.m_Matrix._42, n.m_Matrix._42, t);
    q.m_Matrix._43 = Lerp(p.m_Matrix._43, n.m_Matrix._43, t);
    return q;
}

NonRotatingTrailPoint Between(const NonRotatingTrailPoint& p, const NonRotatingTrailPoint& n, float t)
{
    NonRotatingTrailPoint q;
    q.m_Pose.m_fSpinRate = Lerp(p.m_Pose.m_fSpinRate, n.m_Pose.m_fSpinRate, t);
    q.m_Pose.m_fSpin = Lerp(p.m_Pose.m_fSpin, n.m_Pose.m_fSpin, t);
    const Placement& a = p.m_Pose.m_Placement;
    const Placement& b = n.m_Pose.m_Placement;
    q.m_Pose.m_Placement.position =
        Vec3(Lerp(a.position.x, b.position.x, t), Lerp(a.position.y, b.position.y, t), Lerp(a.position.z, b.position.z, t));
    q.m_Pose.m_Placement.rotation =
        Vec3(Lerp(a.rotation.x, b.rotation.x, t), Lerp(a.rotation.y, b.rotation.y, t), Lerp(a.rotation.z, b.rotation.z, t));
    return q;
}

// A colour channel's byte: the value truncated toward zero, its low eight bits.
uint32_t ColourByte(float f)
{
    if (!(f > -2147483648.0f && f < 2147483648.0f)) return 0;
    return uint32_t(int32_t(f)) & 0xFFu;
}

uint32_t FadedColour(const float* pfColour, float f)
{
    return ColourByte(f * pfColour[0]) << 16 | ColourByte(f * pfColour[1]) << 8 | ColourByte(f * pfColour[2]);
}

void PutVertex(D3DLVERTEX* v, const Vec3& p, uint32_t dwColour, float u, float fV)
{
    v->x = p.x;
    v->y = p.y;
    v->z = p.z;
    v->color = dwColour;
    v->specular = 0;
    v->tu = u;
    v->tv = fV;
}


// The fins the device would find beyond one side of its view volume, left out of the draw.
// The device marks a vertex outside a side where, in single precision, its clip-space
// position x, y, z, w (world, view and projection applied) gives x < left w, x > right w,
// y > top w, y < bottom w, z < near w or z > far w. For a block of points the box round
// their vertices is tested in double against each side, with a margin of a ten-thousandth
// of the sizes involved, far beyond the device's rounding: a block found outside has every
// vertex outside that side for the device too, so each of its triangles is dropped there
// and nothing else changes.
struct TrailClipSides {
    // Side j's distance inside, f(v) = g[j] . v + c[j], negative outside; ga the same with
    // the absolute values of every term, for the margin.
    double g[6][3], c[6], ga[6][3], ca[6];
    // World to clip space (row vectors, the translation in the last row) and clip space to
    // the screen as the device maps it: x = ox + (x / w - clipX) sx, y = oy + (clipY - y / w) sy,
    // depth (z / w - minZ) / (maxZ - minZ).
    float m[4][4];
    float ox, oy, sx, sy, clipX, clipY, minZ, maxZ;
};

bool GetClipSides(IDirect3DDevice3* pDevice, TrailClipSides* pSides)
{
    D3DMATRIX aw, av, ap;
    if (FAILED(pDevice->GetTransform(D3DTRANSFORMSTATE_WORLD, &aw)) ||
        FAILED(pDevice->GetTransform(D3DTRANSFORMSTATE_VIEW, &av)) ||
        FAILED(pDevice->GetTransform(D3DTRANSFORMSTATE_PROJECTION, &ap)))
        return false;
    LPDIRECT3DVIEWPORT3 pViewport = nullptr;
    if (FAILED(pDevice->GetCurrentViewport(&pViewport)) || !pViewport) return false;
    D3DVIEWPORT2 vp = {};
    vp.dwSize = sizeof vp;
    const HRESULT hr = pViewport->GetViewport2(&vp);
    pViewport->Release();
    if (FAILED(hr)) return false;
    auto rows = [](const D3DMATRIX& m, double (*r)[4]) {
        const float* f = &m._11;
        for (int i = 0; i < 16; ++i) r[i / 4][i % 4] = double(f[i]);
    };
    double w[4][4], v[4][4], pr[4][4], wv[4][4] = {}, m[4][4] = {}, am[4][4] = {};
    rows(aw, w);
    rows(av, v);
    rows(ap, pr);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) wv[i][j] += w[i][k] * v[k][j];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            for (int k = 0; k < 4; ++k) {
                m[i][j] += wv[i][k] * pr[k][j];
                am[i][j] += std::fabs(wv[i][k] * pr[k][j]);
            }
        }
    const double left = vp.dvClipX, right = double(vp.dvClipX) + double(vp.dvClipWidth), top = vp.dvClipY,
                 bottom = double(vp.dvClipY) - double(vp.dvClipHeight), nearZ = vp.dvMinZ, farZ = vp.dvMaxZ;
    // Each side as s (column a) - s t (column 3), with the sign s that makes outside negative.
    const struct { int a; double t, s; } kSides[6] = {{0, left, 1}, {0, right, -1}, {1, top, -1},
                                                      {1, bottom, 1}, {2, nearZ, 1}, {2, farZ, -1}};
    for (int j = 0; j < 6; ++j) {
        const int a = kSides[j].a;
        const double t = kSides[j].t, sg = kSides[j].s;
        for (int i = 0; i < 4; ++i) {
            const double g = sg * (m[i][a] - t * m[i][3]);
            const double ga = am[i][a] + std::fabs(t) * am[i][3];
            if (i < 3) {
                pSides->g[j][i] = g;
                pSides->ga[j][i] = ga;
            } else {
                pSides->c[j] = g;
                pSides->ca[j] = ga;
            }
        }
    }
    for (int j = 0; j < 6; ++j)
        if (!std::isfinite(pSides->c[j]) || !std::isfinite(pSides->ca[j])) return false;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) pSides->m[i][j] = float(m[i][j]);
    pSides->ox = float(vp.dwX);
    pSides->oy = float(vp.dwY);
    pSides->sx = vp.dvClipWidth != 0.0f ? float(vp.dwWidth) / vp.dvClipWidth : 0.0f;
    pSides->sy = vp.dvClipHeight != 0.0f ? float(vp.dwHeight) / vp.dvClipHeight : 0.0f;
    pSides->clipX = vp.dvClipX;
    pSides->clipY = vp.dvClipY;
    pSides->minZ = vp.dvMinZ;
    pSides->maxZ = vp.dvMaxZ;
    return true;
}

// Whether every vertex of v[0..n) lies beyond one side, by the margin.
bool BlockOutside(const TrailClipSides& sides, const D3DLVERTEX* v, int n)
{
    float lo[3] = {v[0].x, v[0].y, v[0].z}, hi[3] = {v[0].x, v[0].y, v[0].z};
    for (int k = 1; k < n; ++k) {
        const float p[3] = {v[k].x, v[k].y, v[k].z};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    }
    double centre[3], half[3], size[3];
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(lo[i]) || !std::isfinite(hi[i])) return false;
        centre[i] = 0.5 * (double(lo[i]) + double(hi[i]));
        half[i] = 0.5 * (double(hi[i]) - double(lo[i]));
        size[i] = std::max(std::fabs(double(lo[i])), std::fabs(double(hi[i])));
    }
    for (int j = 0; j < 6; ++j) {
        double f = sides.c[j], scale = sides.ca[j];
        for (int i = 0; i < 3; ++i) {
            f += sides.g[j][i] * centre[i] + std::fabs(sides.g[j][i]) * half[i];
            scale += sides.ga[j][i] * size[i];
        }
        if (f < -1.0e-4 * scale - 1.0e-30) return true;
    }
    return false;
}

// Where a point's four vertices land on the screen (pixels) and its centre's depth; bShown
// false for a point with a vertex behind the eye, beyond the near or far side, or off any
// sensible screen.
struct TrailScreenPoint {
    float x[4], y[4], z;
    bool bShown;
};

void ProjectPoint(const TrailClipSides& s, const D3DLVERTEX* v, TrailScreenPoint* p)
{
    p->bShown = false;
    p->z = 0.0f;
    const float zRange = s.maxZ - s.minZ;
    for (int k = 0; k < 4; ++k) {
        const float x = v[k].x, y = v[k].y, z = v[k].z;
        const float cx = x * s.m[0][0] + y * s.m[1][0] + z * s.m[2][0] + s.m[3][0];
        const float cy = x * s.m[0][1] + y * s.m[1][1] + z * s.m[2][1] + s.m[3][1];
        const float cz = x * s.m[0][2] + y * s.m[1][2] + z * s.m[2][2] + s.m[3][2];
        const float cw = x * s.m[0][3] + y * s.m[1][3] + z * s.m[2][3] + s.m[3][3];
        if (!(cw > 0.0f) || !(cz >= s.minZ * cw) || !(cz <= s.maxZ * cw)) return;
        const float r = 1.0f / cw;
        const float sx = s.ox + (cx * r - s.clipX) * s.sx;
        const float sy = s.oy + (s.clipY - cy * r) * s.sy;
        if (!(std::fabs(sx) < 1.0e6f) || !(std::fabs(sy) < 1.0e6f)) return;
        p->x[k] = sx;
        p->y[k] = sy;
        if (k == 2) p->z = zRange != 0.0f ? (cz * r - s.minZ) / zRange : cz * r;
    }
    p->bShown = true;
}

// How far points may lie apart on the screen, in pixels, and still be merged into the
// segment round them; how far a merged point's vertex may lie off that segment's edge; how
// far its colour bytes and depth may lie off what the segment gives there; and the most
// segments one merged segment stands for.
constexpr float kMergeSpacing = 1.0f;
constexpr float kMergeOffEdge = 0.5f;
constexpr float kMergeColourSlack = 2.0f;
constexpr float kMergeDepthSlack = 1.0e-3f;
constexpr int kMergeMostSegments = 31;

// Whether b's four vertices each lie under kMergeSpacing from a's.
bool UnderAPixelApart(const TrailScreenPoint& a, const TrailScreenPoint& b)
{
    for (int k = 0; k < 4; ++k) {
        const float dx = b.x[k] - a.x[k], dy = b.y[k] - a.y[k];
        if (!(dx * dx + dy * dy < kMergeSpacing * kMergeSpacing)) return false;
    }
    return true;
}

// The distance from (x, y) to the line segment from (x0, y0) to (x1, y1), squared.
float SquaredDistanceToSegment(float x, float y, float x0, float y0, float x1, float y1)
{
    const float dx = x1 - x0, dy = y1 - y0;
    const float l = dx * dx + dy * dy;
    float t = l > 0.0f ? ((x - x0) * dx + (y - y0) * dy) / l : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = x0 + t * dx - x, ey = y0 + t * dy - y;
    return ex * ex + ey * ey;
}

bool ColourFits(uint32_t c, uint32_t c0, uint32_t c1, float t)
{
    for (int shift = 0; shift <= 16; shift += 8) {
        const float a = float((c0 >> shift) & 0xFFu), b = float((c1 >> shift) & 0xFFu);
        if (!(std::fabs(float((c >> shift) & 0xFFu) - (a + (b - a) * t)) <= kMergeColourSlack)) return false;
    }
    return true;
}

// Whether the one segment from point a to point b draws what the points between them would:
// each of their vertices near the segment's edge from a's vertex to b's, their colours and
// depth what the segment gives where they lie.
bool SegmentStandsForPoints(const TrailScreenPoint* s, const D3DLVERTEX* v, int a, int b)
{
    const TrailScreenPoint& pa = s[a];
    const TrailScreenPoint& pb = s[b];
    const float dx = pb.x[2] - pa.x[2], dy = pb.y[2] - pa.y[2];
    const float l = dx * dx + dy * dy;
    for (int j = a + 1; j < b; ++j) {
        const TrailScreenPoint& p = s[j];
        for (int k = 0; k < 4; ++k)
            if (!(SquaredDistanceToSegment(p.x[k], p.y[k], pa.x[k], pa.y[k], pb.x[k], pb.y[k]) <=
                  kMergeOffEdge * kMergeOffEdge))
                return false;
        // How far along the segment the point lies.
        float t = l > 1.0e-6f ? ((p.x[2] - pa.x[2]) * dx + (p.y[2] - pa.y[2]) * dy) / l : float(j - a) / float(b - a);
        t = std::clamp(t, 0.0f, 1.0f);
        if (!(std::fabs(p.z - (pa.z + (pb.z - pa.z) * t)) <= kMergeDepthSlack)) return false;
        const D3DLVERTEX* pj = &v[4 * j];
        const D3DLVERTEX* pva = &v[4 * a];
        const D3DLVERTEX* pvb = &v[4 * b];
        // Vertex 1 has the outer colour of the fin edges, vertex 2 the inner.
        if (!ColourFits(pj[1].color, pva[1].color, pvb[1].color, t) ||
            !ColourFits(pj[2].color, pva[2].color, pvb[2].color, t))
            return false;
    }
    return true;
}

// The points of v[0 .. n) whose segments make the picture: runs of points under a pixel
// apart on the screen are merged into one segment from a point of the run to a later one
// where that segment draws what the points between would (straight, its colours and depth
// where they land), the points in between left out. The first and last points stay, and so
// does each point a pixel or more from its neighbour, so every segment of such points is
// drawn as it is. Writes the indices of the points kept to pKept and returns their number.
int MergeDensePoints(const TrailClipSides& sides, const D3DLVERTEX* v, int n, std::vector<TrailScreenPoint>* pScreen,
                     std::vector<int>* pKept)
{
    pScreen->resize(size_t(n));
    pKept->clear();
    TrailScreenPoint* s = pScreen->data();
    for (int i = 0; i < n; ++i) ProjectPoint(sides, &v[4 * i], &s[i]);
    pKept->push_back(0);
    int a = 0;
    while (a < n - 1) {
        // The furthest point reached by steps under a pixel; then the furthest merge that
        // fits, halving the reach each time it does not.
        int reach = a;
        if (s[a].bShown) {
            const int last = std::min(n - 1, a + kMergeMostSegments);
            while (reach < last && s[reach + 1].bShown && UnderAPixelApart(s[reach], s[reach + 1])) ++reach;
        }
        int best = a + 1;
        for (int k = reach; k > a + 1; k = a + (k - a) / 2)
            if (SegmentStandsForPoints(s, v, a, k)) {
                best = k;
                break;
            }
        pKept->push_back(best);
        a = best;
    }
    return int(pKept->size());
}

// The vertices a run draws with the points kept: a segment standing for several runs the
// texture on across them as their own segments would (u up or down by 1 a segment; the
// texture repeats), and a kept point is given again with its own u where a segment of its
// own follows, a segment of no area between the two.
void LayKeptPoints(const D3DLVERTEX* v, const std::vector<int>& kept, std::vector<D3DLVERTEX>* pOut)
{
    pOut->clear();
    auto put = [&](int i, float u) {
        for (int k = 0; k < 4; ++k) {
            pOut->push_back(v[4 * i + k]);
            pOut->back().tu = u;
        }
    };
    float u = v[4 * kept[0]].tu, step = 0.0f;
    bool bShifted = false;
    put(kept[0], u);
    for (size_t i = 1; i < kept.size(); ++i) {
        const int p = kept[i - 1], q = kept[i];
        if (q - p == 1) {
            if (bShifted) put(p, v[4 * p].tu);
            bShifted = false;
            u = v[4 * q].tu;
        } else {
            if (!bShifted) step = v[4 * p].tu < 0.5f ? 1.0f : -1.0f;
            bShifted = true;
            u += step * float(q - p);
        }
        put(q, u);
    }
}
} // namespace

template <class Point, class Emitter>
VaporTrail<Point, Emitter>& VaporTrail<Point, Emitter>::operator=(const VaporTrail& other)
{
    if (this == &other) return *this;
    m_fPointSpacing = other.m_fPointSpacing;
    m_Points = other.m_Points;
    m_Current = other.m_Current;
    m_bAdded = other.m_bAdded;
    m_fLifetime = other.m_fLifetime;
    m_fWidth = other.m_fWidth;
    m_fMaxSpin = other.m_fMaxSpin;
    m_bSpin = other.m_bSpin;
    m_Vertices = other.m_Vertices;
    m_fLastTime = other.m_fLastTime;
    std::memcpy(m_InnerColour, other.m_InnerColour, sizeof m_InnerColour);
    std::memcpy(m_OuterColour, other.m_OuterColour, sizeof m_OuterColour);
    // The copied vertices wait for the copy's own build.
    m_nVertexCount = 0;
    m_nGeometry = other.m_nGeometry;
    return *this;
}

template <class Point, class Emitter>
void VaporTrail<Point, Emitter>::Init()
{
    m_fPointSpacing = 0.0f;
    m_fLifetime = 0.0f;
    m_fWidth = 0.0f;
    m_nGeometry = 0;
    m_nVertexCount = 0;
    m_bSpin = false;
    if (s_bIndicesBuilt) return;
    // Segment i joins point i to point i + 1: two triangles for each fin, the upper fin
    // (vertex 1), the left (0) and the right (3), each to the centre line (2).
    static constexpr uint16_t kSegment[kTrailIndicesPerSegment] = {1, 5, 2, 2, 5, 6, 0, 2, 6,
                                                                   0, 6, 4, 3, 2, 6, 3, 6, 7};
    for (int i = 0; i < kMaxTrailPoints; ++i)
        for (int k = 0; k < kTrailIndicesPerSegment; ++k)
            s_Indices[size_t(i * kTrailIndicesPerSegment + k)] = uint16_t(4 * i + kSegment[k]);
    s_bIndicesBuilt = true;
}

template <class Point, class Emitter>
void VaporTrail<Point, Emitter>::SetColours(const float* pfColours)
{
    SetColours(pfColours, pfColours + 6);
}

template <class Point, class Emitter>
void VaporTrail<Point, Emitter>::SetColours(const float* pfInner, const float* pfOuter)
{
    std::memcpy(m_InnerColour, pfInner, sizeof m_InnerColour);
    std::memcpy(m_OuterColour, pfOuter, sizeof m_OuterColour);
}

template <class Point, class Emitter>
void VaporTrail<Point, Emitter>::Update(float fTime, Emitter& emitter)
{
    if (m_fWidth == 0.0f) return;
    if (m_Points.size() >= size_t(kMaxTrailPoints)) {
        // Full: the emitter waits until ageing has made room.
        Age(fTime);
        BuildVertices(fTime);
        m_fLastTime = fTime;
        return;
    }
    if constexpr (std::is_same_v<Emitter, NonRotatingTrailPose>) {
        if (m_bSpin) {
            const int r1 = PresentationRandom();
            const int r2 = PresentationRandom();
            emitter.m_bSpinPositive = double(r1) / 32767.0 < 0.5;
            emitter.m_fSpinRate = float(double(r2) / 32767.0 * double(m_fMaxSpin) * 0.017453292);
        }
    }
    Touch(fTime, emitter);
    BuildVertices(fTime);
    m_fLastTime = fTime;
}

template <class Point, class Emitter>
void VaporTrail<Point, Emitter>::Touch(float fTime, const Emitter& emitter)
{
    try {
        m_Current = Point();
        SetEmitter(&m_Current, emitter);
        m_Current.m_fTime = fTime;
        if (m_Points.empty()) {
            m_Points.push_back(m_Current);
            m_bAdded = true;
        } else {
            const Point& newest = m_Points.back();
            const Vec3 a = PositionOf(newest);
            const Vec3 b = PositionOf(emitter);
            const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            m_bAdded = d > m_fPointSpacing;
            m_Current.m_bFlip = !newest.m_bFlip;
            if (m_bAdded) m_Points.push_back(m_Current);
        }
        Age(fTime);
    } catch (...) {
        EngineTrace("!!! caught exception in VaporTrail::Touch()");
        m_Points.clear();
    }
}

template <class Point, class Emitter>
void VaporTrail<Point, Emitter>::Age(float fTime)
{
    if (m_Points.empty()) return;
    const float fCutoff = fTime - m_fLifetime;
    auto n = m_Points.begin();
    while (n != m_Points.end() && n->m_fTime < fCutoff) ++n;
    if (n == m_Points.begin()) return;
    if (n == m_Points.end()) {
        m_Points.clear();
        return;
    }
    const Point& p = *std::prev(n);
    const float t = (fCutoff - p.m_fTime) / (n->m_fTime - p.m_fTime);
    Point q = Between(p, *n, t);
    q.m_bFlip = !n->m_bFlip;
    q.m_fTime = fCutoff;
    m_Points.erase(m_Points.begin(), n);
    m_Points.insert(n, q);
}

template <class Point, class Emitter>
void VaporTrail<Point, Emitter>::Refresh(float fTime)
{
    Age(fTime);
    BuildVertices(fTime);
    m_fLastTime = fTime;
}

template <class Point, class Emitter>
void VaporTrail<Point, Emitter>::BuildVertices(float fTime)
{
    const size_t n = m_Points.size() + (m_bAdded ? 0 : 1);
    m_nGeometry = kTrailFins;
    if (m_Vertices.size() < 4 * n) m_Vertices.resize(4 * n);
    const float fElapsed = fTime - m_fLastTime;
    int nCount = 0;
    if (!m_bAdded) EmitPointVertices(fTime, fElapsed, &nCount, m_Current);
    for (auto it = m_Points.rbegin(); it != m_Points.rend(); ++it) EmitPointVertices(fTime, fElapsed, &nCount, *it);
    m_nVertexCount = nCount;
}

template <class Point, class Emitter>
void VaporTrail<Point, Emitter>::EmitPointVertices(float fTime, float fElapsed, int* pnCount, Point& point)
{
    // Outside its life (also a lifetime of 0) a point has no vertices.
    const float t = (fTime - point.m_fTime) / m_fLifetime;
    const bool bLive = t >= 0.0f && t <= 1.0f;
    if constexpr (kIsRotating(static_cast<const Point*>(nullptr))) {
        (void)fElapsed;
        if (bLive) EmitFins(point.m_Matrix, t, point.m_bFlip, pnCount);
    } else {
        // A point's spin turns on whether or not it still shows.
        NonRotatingTrailPose& pose = point.m_Pose;
        if (m_bSpin) {
            pose.m_fSpin += pose.m_bSpinPositive ? pose.m_fSpinRate * fElapsed : -pose.m_fSpinRate * fElapsed;
            pose.m_Placement.rotation.z += pose.m_fSpin;
        }
        if (!bLive) return;
        C3DMatrix m;
        const float afAngles[3] = {pose.m_Placement.rotation.x, pose.m_Placement.rotation.y,
                                   pose.m_Placement.rotation.z};
        SetMatrixRotation(&m, afAngles);
        m._41 = pose.m_Placement.position.x;
        m._42 = pose.m_Placement.position.y;
        m._43 = pose.m_Placement.position.z;
        EmitFins(m, t, point.m_bFlip, pnCount);
    }
}

template <class Point, class Emitter>
void VaporTrail<Point, Emitter>::EmitFins(const C3DMatrix& m, float t, bool bFlip, int* pnCount)
{
    const float f = 1.0f - t;
    const float s = f * m_fWidth;
    const uint32_t dwInner = FadedColour(m_InnerColour, f);
    const uint32_t dwOuter = FadedColour(m_OuterColour, f);
    const Vec3 p(m._41, m._42, m._43);
    const Vec3 x(s * m._11, s * m._12, s * m._13);
    const Vec3 y(s * m._21, s * m._22, s * m._23);
    const float u = bFlip ? 1.0f : 0.0f;
    D3DLVERTEX* v = &m_Vertices[size_t(*pnCount)];
    PutVertex(&v[0], p - x - y, dwOuter, u, 0.0f);
    PutVertex(&v[1], p + y, dwOuter, u, 1.0f);
    PutVertex(&v[2], p, dwInner, u, 0.5f);
    PutVertex(&v[3], p + x - y, dwOuter, u, 0.0f);
    *pnCount += 4;
}

template <class Point, class Emitter>
void VaporTrail<Point, Emitter>::Draw(IDirect3DDevice3* pDevice) const
{
    if (m_nVertexCount <= 4 || !pDevice) return;
    if (m_nGeometry != kTrailFins) return;
    // Segments first to last (of points from - 1 to to), one draw.
    auto draw = [&](int from, int to) {
        g_hrLastError = pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX,
                                                      const_cast<D3DLVERTEX*>(&m_Vertices[size_t(4 * from)]),
                                                      DWORD(4 * (to - from + 1)), const_cast<uint16_t*>(s_Indices.data()),
                                                      DWORD((to - from) * kTrailIndicesPerSegment), 0);
    };
    const int nPoints = m_nVertexCount / 4;
    TrailClipSides sides;
    if (s_bEverySegment || !GetClipSides(pDevice, &sides)) {
        draw(0, nPoints - 1);
        return;
    }
    // Merged segments run the texture on past 1 and rely on it repeating.
    bool bMerge = true;
    IDirect3DTexture2* pTexture = nullptr;
    if (FAILED(pDevice->GetTexture(0, &pTexture))) {
        bMerge = false;
    } else if (pTexture) {
        pTexture->Release();
        DWORD dwAddress = 0;
        bMerge = SUCCEEDED(pDevice->GetRenderState(D3DRENDERSTATE_TEXTUREADDRESSU, &dwAddress)) &&
                 dwAddress == D3DTADDRESS_WRAP;
    }
    // A run of points from - 1 to to with the dense points merged: as it is when every point
    // stays, else the points kept in one draw of their own.
    auto drawMerged = [&](int from, int to) {
        static std::vector<TrailScreenPoint> s_Screen;
        static std::vector<int> s_Kept;
        static std::vector<D3DLVERTEX> s_Merged;
        if (!bMerge) {
            draw(from, to);
            return;
        }
        const D3DLVERTEX* pFirst = &m_Vertices[size_t(4 * from)];
        const int n = to - from + 1;
        const int nKept = MergeDensePoints(sides, pFirst, n, &s_Screen, &s_Kept);
        if (nKept == n) {
            draw(from, to);
            return;
        }
        s_nMerged += uint64_t(n - nKept);
        LayKeptPoints(pFirst, s_Kept, &s_Merged);
        const int nLaid = int(s_Merged.size() / 4);
        g_hrLastError = pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, s_Merged.data(),
                                                      DWORD(4 * nLaid), const_cast<uint16_t*>(s_Indices.data()),
                                                      DWORD((nLaid - 1) * kTrailIndicesPerSegment), 0);
    };
    // Blocks of segments whose points all lie beyond a side are left out; the others are
    // drawn in runs, in their order.
    constexpr int kBlock = 8;
    int nRunStart = -1;
    for (int first = 0; first < nPoints - 1; first += kBlock) {
        const int last = std::min(first + kBlock, nPoints - 1); // the block's last point
        const bool bOutside = BlockOutside(sides, &m_Vertices[size_t(4 * first)], 4 * (last - first + 1));
        if (bOutside) s_nLeftOut += uint64_t(last - first);
        if (bOutside && nRunStart >= 0) {
            drawMerged(nRunStart, first);
            nRunStart = -1;
        } else if (!bOutside && nRunStart < 0) {
            nRunStart = first;
        }
    }
    if (nRunStart >= 0) drawMerged(nRunStart, nPoints - 1);
}

template class VaporTrail<RotatingTrailPoint, C3DMatrix>;
template class VaporTrail<NonRotatingTrailPoint, NonRotatingTrailPose>;
