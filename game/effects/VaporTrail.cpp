// Vapour trails: points, ageing, the live head and the three-fin ribbon they draw.
#include "effects/VaporTrail.h"

#include "3derr.h"
#include "DebugStream.h"
#include "Direct3DDevice.h"
#include "PresentationRandom.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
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
    // The same with the sides next to each other, for two at a time: gs[i][j] = g[j][i], gabs
    // its absolute value, gas[i][j] = ga[j][i].
    alignas(16) double gs[3][6], gabs[3][6], gas[3][6], cs[6], cas[6];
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
    for (int j = 0; j < 6; ++j) {
        pSides->cs[j] = pSides->c[j];
        pSides->cas[j] = pSides->ca[j];
        for (int i = 0; i < 3; ++i) {
            pSides->gs[i][j] = pSides->g[j][i];
            pSides->gabs[i][j] = std::fabs(pSides->g[j][i]);
            pSides->gas[i][j] = pSides->ga[j][i];
        }
    }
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

// What a build lays, point by point from the newest: each live point's four vertices, one after
// the other, and the box round the vertices of each block of points as the draw tests it.
class TrailFinLayer {
public:
    TrailFinLayer(D3DLVERTEX* pVertices, TrailBlockBox* pBoxes, float fWidth, const float* pfInner,
                  const float* pfOuter)
        : m_pVertices(pVertices), m_pBoxes(pBoxes), m_fWidth(fWidth),
          m_InnerBgr(_mm_setr_ps(pfInner[2], pfInner[1], pfInner[0], 0.0f)),
          m_OuterBgr(_mm_setr_ps(pfOuter[2], pfOuter[1], pfOuter[0], 0.0f))
    {
    }

    // The four vertices of a live point with the pose m, a fraction t through its life: the
    // upper fin's edge (1), the left (0) and the right (3) round the centre line (2), their size
    // and colours f = 1 - t times the trail's.
    // (Inlined in the build's loop, its boxes stay in registers.)
    __attribute__((always_inline)) void Lay(const C3DMatrix& m, float t, bool bFlip)
    {
        const float f = 1.0f - t;
        const float s = f * m_fWidth;
        const __m128 vf = _mm_set1_ps(f);
        // Each colour byte f times the colour truncated toward zero, its low eight bits (the
        // conversion gives 0x80000000, a byte of 0, for a value that fits no 32-bit integer or is
        // not a number): blue, green, red and 0 in one word, the outer colour's, then the inner's.
        const __m128i byte = _mm_set1_epi32(0xFF);
        const __m128i outer = _mm_and_si128(_mm_cvttps_epi32(_mm_mul_ps(vf, m_OuterBgr)), byte);
        const __m128i inner = _mm_and_si128(_mm_cvttps_epi32(_mm_mul_ps(vf, m_InnerBgr)), byte);
        const __m128i colours = _mm_packus_epi16(_mm_packs_epi32(outer, inner), _mm_setzero_si128());
        // The last four words of each vertex: colour, no specular colour, u (1.0 or 0.0 as the
        // point is flipped) and v (0.0, 1.0, 0.5, 0.0).
        const __m128i u = bFlip ? _mm_setr_epi32(0, 0, 0x3F800000, 0) : _mm_setzero_si128();
        const __m128i tailEdge = _mm_or_si128(_mm_and_si128(colours, _mm_setr_epi32(-1, 0, 0, 0)), u);
        const __m128i tailUpper = _mm_or_si128(tailEdge, _mm_setr_epi32(0, 0, 0, 0x3F800000));
        const __m128i tailCentre =
            _mm_or_si128(_mm_or_si128(_mm_srli_si128(colours, 4), u), _mm_setr_epi32(0, 0, 0, 0x3F000000));
        // The rows in three lanes (the fourth cleared, the reserved word), each sum in the order
        // of one coordinate.
        const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
        const __m128 vs = _mm_set1_ps(s);
        const __m128 p = _mm_and_ps(_mm_loadu_ps(&m._41), xyz);
        const __m128 x = _mm_and_ps(_mm_mul_ps(vs, _mm_loadu_ps(&m._11)), xyz);
        const __m128 y = _mm_and_ps(_mm_mul_ps(vs, _mm_loadu_ps(&m._21)), xyz);
        const __m128 left = _mm_sub_ps(_mm_sub_ps(p, x), y), upper = _mm_add_ps(p, y),
                     right = _mm_sub_ps(_mm_add_ps(p, x), y);
        D3DLVERTEX* v = m_pVertices + 4 * m_nPoints;
        _mm_storeu_ps(&v[0].x, left);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&v[0].color), tailEdge);
        _mm_storeu_ps(&v[1].x, upper);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&v[1].color), tailUpper);
        _mm_storeu_ps(&v[2].x, p);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&v[2].color), tailCentre);
        _mm_storeu_ps(&v[3].x, right);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&v[3].color), tailEdge);
        AddToBoxes(left, upper, p, right);
        ++m_nPoints;
    }

    int Points() const { return m_nPoints; }

    // The last block's box, where the last point has not begun a block of its own.
    void Finish()
    {
        if (m_nPoints > 1 && (m_nPoints - 1) % kTrailBlockSegments != 0) Store((m_nPoints - 1) / kTrailBlockSegments);
    }

private:
    // Block b takes in points 8 b to 8 b + 8: a point that begins a block ends the one before.
    void AddToBoxes(__m128 a, __m128 b, __m128 c, __m128 d)
    {
        const __m128 lo = _mm_min_ps(_mm_min_ps(a, b), _mm_min_ps(c, d));
        const __m128 hi = _mm_max_ps(_mm_max_ps(a, b), _mm_max_ps(c, d));
        const __m128 nan = _mm_or_ps(_mm_cmpunord_ps(a, b), _mm_cmpunord_ps(c, d));
        if (m_nPoints % kTrailBlockSegments == 0) {
            if (m_nPoints > 0) {
                Take(lo, hi, nan);
                Store(m_nPoints / kTrailBlockSegments - 1);
            }
            m_Lo = lo;
            m_Hi = hi;
            m_Nan = nan;
        } else {
            Take(lo, hi, nan);
        }
    }
    void Take(__m128 lo, __m128 hi, __m128 nan)
    {
        m_Lo = _mm_min_ps(m_Lo, lo);
        m_Hi = _mm_max_ps(m_Hi, hi);
        m_Nan = _mm_or_ps(m_Nan, nan);
    }
    // Where no coordinate is not a number, one that is an infinity makes that side of the box
    // one (x - x is not a number only for those).
    void Store(int b)
    {
        TrailBlockBox& box = m_pBoxes[b];
        _mm_store_ps(box.afLo, m_Lo);
        _mm_store_ps(box.afHi, m_Hi);
        const __m128 bad = _mm_or_ps(m_Nan, _mm_or_ps(_mm_cmpunord_ps(_mm_sub_ps(m_Lo, m_Lo), m_Lo),
                                                      _mm_cmpunord_ps(_mm_sub_ps(m_Hi, m_Hi), m_Hi)));
        box.bNotFinite = (_mm_movemask_ps(bad) & 7) != 0;
    }

    D3DLVERTEX* m_pVertices;
    TrailBlockBox* m_pBoxes;
    float m_fWidth;
    __m128 m_InnerBgr, m_OuterBgr;
    int m_nPoints = 0;
    __m128 m_Lo = _mm_setzero_ps(), m_Hi = _mm_setzero_ps(), m_Nan = _mm_setzero_ps();
};

// A point's vertices, none outside its life (also for a lifetime of 0); a non-rotating
// point's spin turns on whether or not it still shows.
template <class Trail>
__attribute__((always_inline)) inline void LayPoint(const Trail& trail, float fTime, float fElapsed, RotatingTrailPoint& point, TrailFinLayer* pLayer)
{
    (void)fElapsed;
    const float t = (fTime - point.m_fTime) / trail.m_fLifetime;
    if (t >= 0.0f && t <= 1.0f) pLayer->Lay(point.m_Matrix, t, point.m_bFlip);
}

template <class Trail>
__attribute__((always_inline)) inline void LayPoint(const Trail& trail, float fTime, float fElapsed, NonRotatingTrailPoint& point, TrailFinLayer* pLayer)
{
    const float t = (fTime - point.m_fTime) / trail.m_fLifetime;
    const bool bLive = t >= 0.0f && t <= 1.0f;
    NonRotatingTrailPose& pose = point.m_Pose;
    if (trail.m_bSpin) {
        pose.m_fSpin += pose.m_bSpinPositive ? pose.m_fSpinRate * fElapsed : -pose.m_fSpinRate * fElapsed;
        pose.m_Placement.rotation.z += pose.m_fSpin;
    }
    if (!bLive) return;
    C3DMatrix m;
    const float afAngles[3] = {pose.m_Placement.rotation.x, pose.m_Placement.rotation.y, pose.m_Placement.rotation.z};
    SetMatrixRotation(&m, afAngles);
    m._41 = pose.m_Placement.position.x;
    m._42 = pose.m_Placement.position.y;
    m._43 = pose.m_Placement.position.z;
    pLayer->Lay(m, t, point.m_bFlip);
}

// Whether every vertex of a block lies beyond one side, by the margin, from the box the build
// kept for it; never for a block with a coordinate that is not finite (the device marks such a
// vertex outside no side).
bool BlockOutside(const TrailClipSides& sides, const TrailBlockBox& box)
{
    if (box.bNotFinite) return false;
    const float* afLo = box.afLo;
    const float* afHi = box.afHi;
    double centre[3], half[3], size[3];
    for (int i = 0; i < 3; ++i) {
        centre[i] = 0.5 * (double(afLo[i]) + double(afHi[i]));
        half[i] = 0.5 * (double(afHi[i]) - double(afLo[i]));
        size[i] = std::max(std::fabs(double(afLo[i])), std::fabs(double(afHi[i])));
    }
    // Two sides at a time, each sum in the order of one side.
    for (int j = 0; j < 6; j += 2) {
        __m128d f = _mm_load_pd(&sides.cs[j]), scale = _mm_load_pd(&sides.cas[j]);
        for (int i = 0; i < 3; ++i) {
            f = _mm_add_pd(f, _mm_add_pd(_mm_mul_pd(_mm_load_pd(&sides.gs[i][j]), _mm_set1_pd(centre[i])),
                                         _mm_mul_pd(_mm_load_pd(&sides.gabs[i][j]), _mm_set1_pd(half[i]))));
            scale = _mm_add_pd(scale, _mm_mul_pd(_mm_load_pd(&sides.gas[i][j]), _mm_set1_pd(size[i])));
        }
        const __m128d limit = _mm_sub_pd(_mm_mul_pd(_mm_set1_pd(-1.0e-4), scale), _mm_set1_pd(1.0e-30));
        if (_mm_movemask_pd(_mm_cmplt_pd(f, limit))) return true;
    }
    return false;
}

// The four vertices go through the transform side by side, one to a lane, each step in the
// order a single vertex would take it (the same results to the bit).
void ProjectPoint(const TrailClipSides& s, const D3DLVERTEX* v, TrailScreenPoint* p)
{
    __m128 x = _mm_loadu_ps(&v[0].x), y = _mm_loadu_ps(&v[1].x), z = _mm_loadu_ps(&v[2].x),
           w = _mm_loadu_ps(&v[3].x);
    _MM_TRANSPOSE4_PS(x, y, z, w);
    auto row = [&](int c) {
        __m128 r = _mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(s.m[0][c])), _mm_mul_ps(y, _mm_set1_ps(s.m[1][c])));
        r = _mm_add_ps(r, _mm_mul_ps(z, _mm_set1_ps(s.m[2][c])));
        return _mm_add_ps(r, _mm_set1_ps(s.m[3][c]));
    };
    const __m128 cx = row(0), cy = row(1), cz = row(2), cw = row(3);
    __m128 ok = _mm_and_ps(_mm_cmpgt_ps(cw, _mm_setzero_ps()),
                           _mm_and_ps(_mm_cmpge_ps(cz, _mm_mul_ps(_mm_set1_ps(s.minZ), cw)),
                                      _mm_cmple_ps(cz, _mm_mul_ps(_mm_set1_ps(s.maxZ), cw))));
    const __m128 r = _mm_div_ps(_mm_set1_ps(1.0f), cw);
    const __m128 sx = _mm_add_ps(_mm_set1_ps(s.ox),
                                 _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(cx, r), _mm_set1_ps(s.clipX)), _mm_set1_ps(s.sx)));
    const __m128 sy = _mm_add_ps(_mm_set1_ps(s.oy),
                                 _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(s.clipY), _mm_mul_ps(cy, r)), _mm_set1_ps(s.sy)));
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)), far = _mm_set1_ps(1.0e6f);
    ok = _mm_and_ps(ok, _mm_and_ps(_mm_cmplt_ps(_mm_and_ps(sx, absMask), far), _mm_cmplt_ps(_mm_and_ps(sy, absMask), far)));
    _mm_store_ps(p->x, sx);
    _mm_store_ps(p->y, sy);
    p->dwOuter = v[1].color;
    p->dwInner = v[2].color;
    p->bShown = _mm_movemask_ps(ok) == 0xF;
    p->z = 0.0f;
    if (!p->bShown) return;
    alignas(16) float afDepth[4];
    _mm_store_ps(afDepth, _mm_mul_ps(cz, r));
    const float zRange = s.maxZ - s.minZ;
    p->z = zRange != 0.0f ? (afDepth[2] - s.minZ) / zRange : afDepth[2];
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
    const __m128 dx = _mm_sub_ps(_mm_load_ps(b.x), _mm_load_ps(a.x));
    const __m128 dy = _mm_sub_ps(_mm_load_ps(b.y), _mm_load_ps(a.y));
    const __m128 d = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
    return _mm_movemask_ps(_mm_cmplt_ps(d, _mm_set1_ps(kMergeSpacing * kMergeSpacing))) == 0xF;
}

} // namespace

// The four side by side (screen positions are finite, so is the fraction along).
bool TrailVerticesNearSegment(const TrailScreenPoint& p, const TrailScreenPoint& a, const TrailScreenPoint& b)
{
    const __m128 x = _mm_load_ps(p.x), y = _mm_load_ps(p.y);
    const __m128 x0 = _mm_load_ps(a.x), y0 = _mm_load_ps(a.y);
    const __m128 dx = _mm_sub_ps(_mm_load_ps(b.x), x0), dy = _mm_sub_ps(_mm_load_ps(b.y), y0);
    const __m128 l = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
    const __m128 dot = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(x, x0), dx), _mm_mul_ps(_mm_sub_ps(y, y0), dy));
    // The fraction along, 0 for a segment of no length, kept to 0..1.
    __m128 t = _mm_and_ps(_mm_div_ps(dot, l), _mm_cmpgt_ps(l, _mm_setzero_ps()));
    t = _mm_min_ps(_mm_max_ps(t, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128 ex = _mm_sub_ps(_mm_add_ps(x0, _mm_mul_ps(t, dx)), x);
    const __m128 ey = _mm_sub_ps(_mm_add_ps(y0, _mm_mul_ps(t, dy)), y);
    const __m128 e = _mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey));
    return _mm_movemask_ps(_mm_cmple_ps(e, _mm_set1_ps(kMergeOffEdge * kMergeOffEdge))) == 0xF;
}

namespace {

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
bool SegmentStandsForPoints(const TrailScreenPoint* s, int a, int b)
{
    const TrailScreenPoint& pa = s[a];
    const TrailScreenPoint& pb = s[b];
    const float dx = pb.x[2] - pa.x[2], dy = pb.y[2] - pa.y[2];
    const float l = dx * dx + dy * dy;
    for (int j = a + 1; j < b; ++j) {
        const TrailScreenPoint& p = s[j];
        if (!TrailVerticesNearSegment(p, pa, pb)) return false;
        // How far along the segment the point lies.
        float t = l > 1.0e-6f ? ((p.x[2] - pa.x[2]) * dx + (p.y[2] - pa.y[2]) * dy) / l : float(j - a) / float(b - a);
        t = std::clamp(t, 0.0f, 1.0f);
        if (!(std::fabs(p.z - (pa.z + (pb.z - pa.z) * t)) <= kMergeDepthSlack)) return false;
        if (!ColourFits(p.dwOuter, pa.dwOuter, pb.dwOuter, t) || !ColourFits(p.dwInner, pa.dwInner, pb.dwInner, t))
            return false;
    }
    return true;
}

// The points of a run of n whose segments make the picture, from where each lands on the
// screen (s[0 .. n), projected as the blocks were tested): runs of points under a pixel
// apart on the screen are merged into one segment from a point of the run to a later one
// where that segment draws what the points between would (straight, its colours and depth
// where they land), the points in between left out. The first and last points stay, and so
// does each point a pixel or more from its neighbour, so every segment of such points is
// drawn as it is. Writes the indices of the points kept to pKept and returns their number.
int MergeDensePoints(const TrailScreenPoint* s, int n, std::vector<int>* pKept)
{
    pKept->clear();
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
            if (SegmentStandsForPoints(s, a, k)) {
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
    const size_t nPoints = m_Points.size();
    size_t n = 0;
    while (n < nPoints && m_Points[n].m_fTime < fCutoff) ++n;
    if (n == 0) return;
    if (n == nPoints) {
        m_Points.clear();
        return;
    }
    const Point& p = m_Points[n - 1];
    const Point& next = m_Points[n];
    const float t = (fCutoff - p.m_fTime) / (next.m_fTime - p.m_fTime);
    Point q = Between(p, next, t);
    q.m_bFlip = !next.m_bFlip;
    q.m_fTime = fCutoff;
    m_Points.pop_front(n);
    m_Points.push_front(q);
}

template <class Point, class Emitter>
void VaporTrail<Point, Emitter>::Refresh(float fTime)
{
    Age(fTime);
    BuildVertices(fTime);
    m_fLastTime = fTime;
}

template <class Point, class Emitter>
bool VaporTrail<Point, Emitter>::RefreshAndDraw(float fTime, IDirect3DDevice3* pDevice,
                                                std::vector<D3DLVERTEX>* pShared)
{
    Age(fTime);
    // The trail's own vertices are not needed again: every pass builds it anew.
    if (!m_Vertices.empty()) std::vector<D3DLVERTEX>().swap(m_Vertices);
    m_Vertices.swap(*pShared);
    BuildVertices(fTime);
    m_fLastTime = fTime;
    const bool bShown = !m_Points.empty();
    // The device takes the vertices in during the draw.
    if (bShown) Draw(pDevice);
    m_Vertices.swap(*pShared);
    m_nVertexCount = 0;
    return bShown;
}

template <class Point, class Emitter>
void VaporTrail<Point, Emitter>::BuildVertices(float fTime)
{
    const size_t n = m_Points.size() + (m_bAdded ? 0 : 1);
    m_nGeometry = kTrailFins;
    if (m_Vertices.size() < 4 * n) m_Vertices.resize(4 * n);
    const size_t nBlocks = n / size_t(kTrailBlockSegments) + 1;
    if (m_Boxes.size() < nBlocks) m_Boxes.resize(nBlocks);
    const float fElapsed = fTime - m_fLastTime;
    TrailFinLayer layer(m_Vertices.data(), m_Boxes.data(), m_fWidth, m_InnerColour, m_OuterColour);
    if (!m_bAdded) LayPoint(*this, fTime, fElapsed, m_Current, &layer);
    m_Points.ForEachNewestFirst([&](Point& point) { LayPoint(*this, fTime, fElapsed, point, &layer); });
    layer.Finish();
    m_nVertexCount = 4 * layer.Points();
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
    // Where the points of the blocks drawn land on the screen, each projected once, as its
    // block is found inside.
    static std::vector<TrailScreenPoint> s_Screen;
    static std::vector<int> s_Kept;
    static std::vector<D3DLVERTEX> s_Merged;
    if (bMerge && s_Screen.size() < size_t(nPoints)) s_Screen.resize(size_t(nPoints));
    // A run of points from - 1 to to with the dense points merged: as it is when every point
    // stays, else the points kept in one draw of their own.
    auto drawMerged = [&](int from, int to) {
        if (!bMerge) {
            draw(from, to);
            return;
        }
        const D3DLVERTEX* pFirst = &m_Vertices[size_t(4 * from)];
        const int n = to - from + 1;
        const int nKept = MergeDensePoints(&s_Screen[size_t(from)], n, &s_Kept);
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
    int nRunStart = -1, nProjected = -1;
    for (int first = 0; first < nPoints - 1; first += kTrailBlockSegments) {
        const int last = std::min(first + kTrailBlockSegments, nPoints - 1); // the block's last point
        const bool bOutside = BlockOutside(sides, m_Boxes[size_t(first / kTrailBlockSegments)]);
        if (bOutside) s_nLeftOut += uint64_t(last - first);
        if (!bOutside && bMerge) {
            for (int i = std::max(first, nProjected + 1); i <= last; ++i)
                ProjectPoint(sides, &m_Vertices[size_t(4 * i)], &s_Screen[size_t(i)]);
            nProjected = last;
        }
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
