/*
 * Computes the small pieces of geometry the top-down map draws and scrolls with: tile lookup,
 * placement and projection matrices, filter sums and circle points. The functions work on their
 * arguments, apart from those that read the landscape globals and the three that share the filter
 * flag. The matrix builders rest on one axis rotation and compose for row vectors, so the
 * translation sits in the fourth row. Degenerate input such as a zero width, a missing landscape
 * or a NaN gives a usable fallback instead of an error.
 */
#include "interface/map/MapGeometry.h"

#include "landscape/Landscape.h"
#include "objects/GameObject.h"

#include <algorithm>
#include <cmath>

// The corners run round the edge, as a fan needs, and pair by index with the texture coordinates
// below: u grows with x, v with z. The quad spans -1 to 1, so a ping scaled by 20 is 40 units
// wide.
const Vec3 g_vPingQuad[4] = {Vec3(-1.0f, 0.0f, -1.0f), Vec3(-1.0f, 0.0f, 1.0f), Vec3(1.0f, 0.0f, 1.0f),
                             Vec3(1.0f, 0.0f, -1.0f)};
const Point2 g_vPingQuadUV[4] = {Point2(0.0f, 0.0f), Point2(0.0f, 1.0f), Point2(1.0f, 1.0f), Point2(1.0f, 0.0f)};

namespace {
// Set at program start and by the reset of the game globals.
bool s_bFiltersDue = true;

int ClampCell(float f)
{
    // NaN and the infinities land on a border cell.
    if (!(f >= 0.0f)) return 0;
    // Tested before the cast, because converting a float too large for an int is undefined.
    if (f >= 7.0f) return 7;
    return int(f);
}
} // namespace

float Point2Length(const Point2& p) { return std::sqrt(p.x * p.x + p.y * p.y); }

float GetMapExtent()
{
    if (!g_pLandscape) return 3000.0f;
    float x0 = 0.0f, z0 = 0.0f, x1 = 0.0f, z1 = 0.0f;
    g_pLandscape->GetExtent(&x0, &z0, &x1, &z1);
    return x1 - x0;
}

bool IsPointInRect(const float rect[4], const float pt[2])
{
    // A NaN coordinate fails the comparisons and counts as outside.
    return rect[0] <= pt[0] && pt[0] <= rect[1] && rect[2] <= pt[1] && pt[1] <= rect[3];
}

float* GetObjectXZ(float out[2], const CGameObject* pObject)
{
    out[0] = out[1] = 0.0f;
    if (pObject) {
        out[0] = pObject->vWorldPos.x;
        out[1] = pObject->vWorldPos.z;
    }
    return out;
}

float FloatAbs(float f) { return std::fabs(f); }

bool GetLandscapeTileAt(const Vec3* pPoint, C3DObject** ppTile)
{
    *ppTile = nullptr;
    if (g_LandscapeTiles.empty()) return false;
    float x0 = 0.0f, z0 = 0.0f, x1 = 0.0f, z1 = 0.0f;
    if (g_pLandscape) g_pLandscape->GetExtent(&x0, &z0, &x1, &z1);
    // The width sets the cell size in z as well. With a width of 3000 a cell is 375 units; a point
    // 800 units in from the x border and 400 from the z border has ix 2 and iz 1, so index 10.
    const float cell = GetMapExtent() / 8.0f;
    int ix = 0, iz = 0;
    if (cell > 0.0f) {
        ix = ClampCell((pPoint->x - x0) / cell);
        iz = ClampCell((pPoint->z - z0) / cell);
    }
    const size_t index = std::min(size_t(iz * 8 + ix), g_LandscapeTiles.size() - 1);
    *ppTile = g_LandscapeTiles[index];
    return true;
}

namespace {
// The rotation by a about one axis, the pair of axes (i, j) it turns: (1, 2) about x, (2, 0)
// about y, (0, 1) about z; row i holds (cos, sin) and row j (-sin, cos) at columns i and j.
C3DMatrix AxisRotation(int i, int j, float a)
{
    C3DMatrix m(1);
    const float c = std::cos(a), s = std::sin(a);
    // With (2, 0), the rotation about y, row 2 becomes (sin a, 0, cos a): +z swings toward +x as
    // the angle grows. Tunnel headings rely on this sense.
    m.m(i, i) = c;
    m.m(i, j) = s;
    m.m(j, i) = -s;
    m.m(j, j) = c;
    return m;
}
C3DMatrix RotX(float a) { return AxisRotation(1, 2, a); }
C3DMatrix RotY(float a) { return AxisRotation(2, 0, a); }
C3DMatrix RotZ(float a) { return AxisRotation(0, 1, a); }
} // namespace

Point2 GetHeadingXZ(const C3DMatrix& camera)
{
    const float hx = camera._31, hz = camera._33;
    const float len = std::sqrt(hx * hx + hz * hz);
    // The negated test also catches a NaN length, which a plain len <= 0 would let through to the
    // division.
    if (!(len > 0.0f) || !std::isfinite(len)) return Point2(0.0f, 1.0f);
    return Point2(hx / len, hz / len);
}

C3DMatrix MatrixRotationX(float a) { return RotX(a); }
C3DMatrix MatrixRotationY(float a) { return RotY(a); }

C3DMatrix* Combine2(C3DMatrix* pOut, const PingInfo* pInfo, float fSize, float fRotation)
{
    const float s = fSize * pInfo->fScale;
    const float angle = fRotation + pInfo->vRotation.y;
    C3DMatrix m = angle != 0.0f ? MatrixRotationY(angle) : C3DMatrix(1);
    m._41 = pInfo->vPosition.x;
    m._42 = pInfo->vPosition.y;
    m._43 = pInfo->vPosition.z;
    // Only the three upper rows are scaled, which puts the scale before the rotation and leaves
    // the position in row four untouched. Size 10 with a ping scale of 2 sends the corner (1, 0,
    // 1) to the position plus (20, 0, 20) when the angle is 0.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) m.m(row, col) *= s;
    *pOut = m;
    return pOut;
}

C3DMatrix* MakeInverseTransform(C3DMatrix* pOut, const Topdown_Placement* pPlacement)
{
    C3DMatrix t(1);
    MatrixTranslation(&t, -pPlacement->vPosition.x, -pPlacement->vPosition.y, -pPlacement->vPosition.z);
    const Vec3& r = pPlacement->vRotation;
    C3DMatrix rot = RotY(-r.y);
    // The turn back is x, then y, then z, the inverse of a placement that turns z, y, x. With both
    // x and z at 0 the y rotation alone is the same result, so the products are skipped.
    if (r.x != 0.0f || r.z != 0.0f) {
        const C3DMatrix rx = RotX(-r.x), rz = RotZ(-r.z);
        C3DMatrix xy(1);
        MatrixMultiply(&xy, &rx, &rot);
        MatrixMultiply(&rot, &xy, &rz);
    }
    C3DMatrix s(1);
    const float k = pPlacement->fSize != 0.0f ? 1.0f / pPlacement->fSize : 1.0f;
    s._11 = s._22 = s._33 = k;
    C3DMatrix tr(1);
    MatrixMultiply(&tr, &t, &rot);
    // Move, turn, then scale: a marker of size 10 at x = 100 without angles takes the world point
    // x = 120 to 20 and then to 2.
    MatrixMultiply(pOut, &tr, &s);
    return pOut;
}

C3DMatrix* MakeOrthoProjection(C3DMatrix* pOut, float /*fNear*/, float fFar, float fWidth, float fHeight)
{
    C3DMatrix m(1);
    // A width of 200 maps x = 100 to 1, the edge of the view.
    m._11 = fWidth != 0.0f ? 2.0f / fWidth : 0.0f;
    m._22 = fHeight != 0.0f ? 2.0f / fHeight : 0.0f;
    m._33 = fFar != 0.0f ? 1.0f / fFar : 0.0f;
    m._44 = 1.0f;
    *pOut = m;
    return pOut;
}

void RearmTopdownFilters() { s_bFiltersDue = true; }
bool TopdownFiltersDue() { return s_bFiltersDue; }
void ClearTopdownFiltersDue() { s_bFiltersDue = false; }

C3DMatrix* MatrixTranslation(C3DMatrix* pOut, float x, float y, float z)
{
    MatrixIdentity(pOut);
    pOut->_41 = x;
    pOut->_42 = y;
    pOut->_43 = z;
    return pOut;
}

Point2* Point2_Multiply(Point2* pOut, const Point2& a, const Point2& b)
{
    pOut->x = a.x * b.x;
    pOut->y = a.y * b.y;
    return pOut;
}

PointQueue::iterator Scale_Points(PointQueue::iterator first, PointQueue::iterator last, float fFactor)
{
    for (; first != last; ++first) {
        first->x *= fFactor;
        first->y *= fFactor;
    }
    return last;
}

FloatQueue::iterator Scale_Floats(FloatQueue::iterator first, FloatQueue::iterator last, float fFactor)
{
    for (; first != last; ++first) *first *= fFactor;
    return last;
}

float Inner_Product(FloatQueue::const_iterator first, FloatQueue::const_iterator last,
                    FloatQueue::const_iterator first2, float fInit)
{
    // The second iterator has no end test, so its range must be at least as long as the first; an
    // empty first range returns fInit.
    for (; first != last; ++first, ++first2) fInit += *first * *first2;
    return fInit;
}

Point2 Inner_Product(PointQueue::const_iterator first, PointQueue::const_iterator last,
                     PointQueue::const_iterator first2, Point2 init)
{
    for (; first != last; ++first, ++first2) {
        Point2 p;
        init += *Point2_Multiply(&p, *first, *first2);
    }
    return init;
}

namespace {
template <class Q, class T>
void ShiftInto(Q* pQueue, size_t n, const T& value)
{
    // Past the queue's length every further shift only moves the value along.
    n = std::min(n, pQueue->size());
    for (size_t i = 0; i < n; ++i) {
        pQueue->push_back(value);
        pQueue->pop_front();
    }
}
} // namespace

void Shift_History(FloatQueue* pQueue, size_t n, float fValue) { ShiftInto(pQueue, n, fValue); }
void Shift_History(PointQueue* pQueue, size_t n, const Point2& value) { ShiftInto(pQueue, n, value); }

std::vector<Point2>* Append_Circle_Points(std::vector<Point2>* pOut, float r, float a0, float a1, float d)
{
    const float count = d != 0.0f ? (a1 - a0) / d : 0.0f;
    // More points than a disc ever has is a wrong step, not a circle.
    if (!(count > 0.0f) || count > 1.0e6f) return pOut;
    // The angle counts in whole turns and the end a1 is left out. From 0 to 1 by 0.25 with r = 10
    // gives four points: (0, 10), (10, 0), (0, -10), (-10, 0).
    const int n = int(std::floor(count + 0.5f));
    constexpr float kTwoPi = 6.28318530717958647692f;
    float a = a0;
    for (int i = 0; i < n; ++i, a += d) pOut->emplace_back(r * std::sin(kTwoPi * a), r * std::cos(kTwoPi * a));
    return pOut;
}
