// Segment against triangle tests of picking.
#include "Picking.h"

#include <cmath>
#include <cstring>

// Finds where the pick segment meets a model's triangles. PickModelTriangles brings the
// world-space segment from the globals into model space with the inverse world matrix, runs
// IntersectRayTriangle on each indexed triangle, and takes a nearer hit back to world space in
// g_vPickPoint. The viewport and both segment ends must be set before the call. The caller's
// nearest value carries over from model to model, so it needs a starting value for each pick.
CViewport* g_pPickViewport = nullptr;
Vec3 g_vPickRayStart;
Vec3 g_vPickRayEnd;
Vec3 g_vPickPoint;

namespace {
ViewportReadyFn g_pfnViewportReady = nullptr;
}

void SetPickViewportTest(ViewportReadyFn pfn) { g_pfnViewportReady = pfn; }

Vec3* VectorNormalize(Vec3* out, const Vec3* v)
{
    const float len = std::sqrt(DotProduct(*v, *v));
    *out = *v / len;
    return out;
}

// The result is built in a local first, so out may be the same vector as a or b.
Vec3* VectorCross(Vec3* out, const Vec3* a, const Vec3* b)
{
    const Vec3 r(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
    *out = r;
    return out;
}

// Gives (c - b) x (a - b), not scaled to unit length; IntersectRayTriangle uses the opposite sign.
Vec3* TriangleNormal(Vec3* out, const Vec3* a, const Vec3* b, const Vec3* c)
{
    const Vec3 u = *c - *b;
    const Vec3 v = *a - *b;
    return VectorCross(out, &u, &v);
}

const Vec3* TransformToStatic(const Vec3* v, const C3DMatrix* m)
{
    thread_local Vec3 s_vResult;
    VectorTransform(&s_vResult, v, m);
    return &s_vResult;
}

C3DMatrix* AffineMatrixInverse(C3DMatrix* dst, const C3DMatrix* src)
{
    if (std::fabs(src->_14) > 0.001f || std::fabs(src->_24) > 0.001f || std::fabs(src->_34) > 0.001f
        || std::fabs(src->_44 - 1.0f) > 0.001f)
        return nullptr;
    // Inverse of the 3x3 block by cofactors, then the translation.
    const float a = src->_11, b = src->_12, c = src->_13;
    const float d = src->_21, e = src->_22, f = src->_23;
    const float g = src->_31, h = src->_32, i = src->_33;
    const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // NaN compares unequal to zero, hence its own test.
    if (det == 0.0f || std::isnan(det))
        return nullptr;
    const float r = 1.0f / det;
    // Supplies the fourth column, which nothing below sets.
    C3DMatrix m(1);
    m._11 = (e * i - f * h) * r;
    m._12 = (c * h - b * i) * r;
    m._13 = (b * f - c * e) * r;
    m._21 = (f * g - d * i) * r;
    m._22 = (a * i - c * g) * r;
    m._23 = (c * d - a * f) * r;
    m._31 = (d * h - e * g) * r;
    m._32 = (b * g - a * h) * r;
    m._33 = (a * e - b * d) * r;
    const float tx = src->_41, ty = src->_42, tz = src->_43;
    // With row vectors the inverse translation is minus the old one times the inverted block: a
    // pure shift of 5 along x gives _41 = -5.
    m._41 = -(tx * m._11 + ty * m._21 + tz * m._31);
    m._42 = -(tx * m._12 + ty * m._22 + tz * m._32);
    m._43 = -(tx * m._13 + ty * m._23 + tz * m._33);
    *dst = m;
    return dst;
}

PickResult IntersectRayTriangle(const Vec3& s, const Vec3& e, const Vec3& a, const Vec3& b, const Vec3& c)
{
    const PickResult miss{0, 0.0f};
    const Vec3 d = e - s;
    const Vec3 ab = a - b, cb = c - b;
    Vec3 n;
    VectorCross(&n, &ab, &cb);
    VectorNormalize(&n, &n);
    // Drops triangles whose plane has the segment start on its back side, making picking
    // one-sided.
    if (DotProduct(a - s, n) < 0.0f)
        return miss;
    const float dn = DotProduct(n, d);
    // The negated comparison also turns away a NaN, besides segments almost parallel to the plane.
    if (!(std::fabs(dn) >= 1e-7f))
        return miss;
    // d is not normalised, so t is a fraction of the segment: from z = 10 to z = 0, a plane at z =
    // 4 gives 0.6.
    const float t = (DotProduct(n, a) - DotProduct(n, s)) / dn;
    if (t < 0.0f || t > 1.0f)
        return miss;
    const Vec3 p = s + d * t;
    Vec3 ua = a - p, ub = b - p, uc = c - p;
    VectorNormalize(&ua, &ua);
    VectorNormalize(&ub, &ub);
    VectorNormalize(&uc, &uc);
    // Seen from a point inside, the corners span angles adding up to a full turn, about 6.283;
    // from outside the sum is smaller. On an edge, rounding can push a dot product below -1, where
    // acos gives NaN, so NaN counts as a hit.
    const double sumD = std::acos(static_cast<double>(DotProduct(ua, ub))) + std::acos(static_cast<double>(DotProduct(ub, uc)))
        + std::acos(static_cast<double>(DotProduct(uc, ua)));
    const float sum = static_cast<float>(sumD);
    if (std::isnan(sum) || std::fabs(sum - 6.283185f) < 0.08f)
        return PickResult{1, t};
    return miss;
}

// Looks at axes i and j only and accepts one winding, edges included: (0,0), (0,1), (1,0) contains
// (0.2,0.2), but the same corners reversed do not.
bool PointInTriangle2D(int i, int j, const float* a, const float* b, const float* c, const float* p)
{
    const float* corners[4] = {a, b, c, a};
    for (int k = 0; k < 3; ++k) {
        const float* q = corners[k];
        const float* r = corners[k + 1];
        if ((r[i] - q[i]) * (p[j] - q[j]) - (r[j] - q[j]) * (p[i] - q[i]) > 0.0f)
            return false;
    }
    return true;
}

bool PickModelTriangles(const PickModelView* pModel, const C3DMatrix* pWorld, float* pNearest)
{
    if (!g_pPickViewport || !pModel || !pWorld || !pNearest)
        return false;
    if (g_pfnViewportReady && !g_pfnViewportReady(g_pPickViewport))
        return false;
    C3DMatrix inverse;
    if (!AffineMatrixInverse(&inverse, pWorld))
        return false;
    // Each result is copied out before the next call overwrites it. An affine map keeps fractions
    // along a line, so t found here compares directly with hits on other models.
    const Vec3 s = *TransformToStatic(&g_vPickRayStart, &inverse);
    const Vec3 e = *TransformToStatic(&g_vPickRayEnd, &inverse);

    auto vertex = [pModel](uint16_t index, Vec3* out) {
        if (index >= pModel->dwVertexCount || !pModel->pVertices)
            return false;
        // Copied bytewise, since the stride need not leave the floats aligned.
        std::memcpy(out, pModel->pVertices + static_cast<size_t>(index) * pModel->dwStride, sizeof(Vec3));
        return true;
    };

    bool bHit = false;
    for (const std::vector<uint16_t>* group : pModel->faceGroups) {
        if (!group)
            continue;
        // Leftover indices that don't fill a triangle are ignored: seven indices give two
        // triangles.
        for (size_t k = 0; k + 2 < group->size(); k += 3) {
            Vec3 a, b, c;
            // An index past the vertex array is a damaged model: skip the triangle.
            if (!vertex((*group)[k], &a) || !vertex((*group)[k + 1], &b) || !vertex((*group)[k + 2], &c))
                continue;
            const PickResult r = IntersectRayTriangle(s, e, a, b, c);
            // Strictly nearer, so on a tie the earlier hit stays.
            if (r.bHit && r.t < *pNearest) {
                *pNearest = r.t;
                const Vec3 local = s + (e - s) * r.t;
                VectorTransform(&g_vPickPoint, &local, pWorld);
                bHit = true;
            }
        }
    }
    return bHit;
}
