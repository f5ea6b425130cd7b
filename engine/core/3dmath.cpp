// Vector, matrix and quaternion arithmetic of the engine, all in 32-bit floats.
#include "3dmath.h"

#include "3derr.h"
#include "SimMath.h"

#include <cmath>
#include <cstring>

// Zero leaves all sixteen elements unset, for matrices that are filled completely before they are
// read, as in MatrixMultiply and MatrixInverse.
void C3DMatrix::Init(int bIdentity)
{
    if (bIdentity)
        MatrixIdentity(this);
}

// The operators build a temporary first, so out may be an input here and in the next three
// functions.
Vec3* VectorAdd(Vec3* out, const Vec3* a, const Vec3* b)
{
    *out = *a + *b;
    return out;
}

Vec3* VectorSubtract(Vec3* out, const Vec3* a, const Vec3* b)
{
    *out = *a - *b;
    return out;
}

Vec3* VectorNegate(Vec3* out, const Vec3* v)
{
    *out = -*v;
    return out;
}

Vec3* VectorDivide(Vec3* out, const Vec3* v, float s)
{
    *out = *v / s;
    return out;
}

// Takes the point's fourth coordinate as 1 and ignores the matrix's fourth column, so it suits
// affine matrices; the copy lets out be v.
Vec3* VectorTransform(Vec3* out, const Vec3* v, const C3DMatrix* m)
{
    const Vec3 p = *v;
    out->x = p.x * m->_11 + p.y * m->_21 + p.z * m->_31 + m->_41;
    out->y = p.x * m->_12 + p.y * m->_22 + p.z * m->_32 + m->_42;
    out->z = p.x * m->_13 + p.y * m->_23 + p.z * m->_33 + m->_43;
    return out;
}

void MatrixMultiplyVector(Vec3* out, const C3DMatrix* m, const Vec3* v)
{
    EngineTrace("WARNING!! Unauthorised use of MatrixMultiplyVector(). It is slow, and FPU intensive. Use another function!");
    const Vec3 p = *v;
    const float w = p.x * m->_14 + p.y * m->_24 + p.z * m->_34 + m->_44;
    // The perspective divide needs w other than 0; an affine matrix gives w = 1 and the plain
    // VectorTransform result.
    const float r = 1.0f / w;
    Vec3 t;
    VectorTransform(&t, &p, m);
    out->x = t.x * r;
    out->y = t.y * r;
    out->z = t.z * r;
}

// Dividing by both lengths means the vectors need not be of unit length, but neither may be zero.
float AngleBetweenVectors(const Vec3* a, const Vec3* b)
{
    const float la = std::sqrt(DotProduct(*a, *a));
    const float lb = std::sqrt(DotProduct(*b, *b));
    return SimAcos(DotProduct(*a, *b) / (la * lb));
}

// Returns one of the three pointers, so the result lives only as long as the variable behind it.
// NaN fails both comparisons and yields lo.
const float* Clamp(const float* lo, const float* hi, const float* value)
{
    if (*value > *hi)
        return hi;
    if (*value >= *lo)
        return value;
    return lo;
}

C3DMatrix* MatrixIdentity(C3DMatrix* m)
{
    float* e = &m->_11;
    for (int i = 0; i < 16; ++i)
        e[i] = 0.0f;
    m->_11 = m->_22 = m->_33 = m->_44 = 1.0f;
    return m;
}

C3DMatrix* MatrixMultiply(C3DMatrix* out, const C3DMatrix* a, const C3DMatrix* b)
{
    // Built in a local result (not a shared static one), so the keyboard thread and the
    // main thread may both multiply; out may be a or b.
    C3DMatrix r(0);
    for (int i = 0; i < 4; ++i) {
        // The fourth column of b is never read and that of the result is fixed at 0, 0, 0, 1, so a
        // projection in b would be lost.
        for (int j = 0; j < 3; ++j)
            r.m(i, j) = a->m(i, 0) * b->m(0, j) + a->m(i, 1) * b->m(1, j) + a->m(i, 2) * b->m(2, j)
                + a->m(i, 3) * b->m(3, j);
        r.m(i, 3) = 0.0f;
    }
    r._44 = 1.0f;
    *out = r;
    return out;
}

// Reads the matrix as y = A x; each round solves one row for its x and substitutes it into the
// other rows, until the same array holds the inverse. Working on a copy lets dst be src.
C3DMatrix* MatrixInverse(C3DMatrix* dst, const C3DMatrix* src)
{
    float a[4][4];
    int p[4] = {0, 1, 2, 3};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            a[r][c] = src->m(r, c);

    for (int i = 0; i < 4; ++i) {
        // The largest element left in the column becomes the pivot: a zero on the diagonal need
        // not mean a singular matrix, and a small pivot magnifies rounding errors.
        int best = i;
        float bestAbs = std::fabs(a[i][i]);
        for (int r = i + 1; r < 4; ++r) {
            if (std::fabs(a[r][i]) > bestAbs) {
                best = r;
                bestAbs = std::fabs(a[r][i]);
            }
        }
        if (a[best][i] == 0.0f)
            return nullptr;
        if (best > i) {
            for (int c = 0; c < 4; ++c) {
                const float t = a[best][c];
                a[best][c] = a[i][c];
                a[i][c] = t;
            }
            const int t = p[i];
            p[i] = p[best];
            p[best] = t;
        }
        const float v = 1.0f / a[i][i];
        for (int k = 0; k < 4; ++k)
            a[k][i] *= v;
        a[i][i] = v;
        for (int c = 0; c < 4; ++c) {
            if (c == i)
                continue;
            const float s = a[i][c];
            for (int k = 0; k < 4; ++k) {
                if (k != i)
                    a[k][c] = a[k][c] - s * a[k][i];
            }
            a[i][c] = -v * s;
        }
    }

    C3DMatrix out(0);
    // A row swap in the input is a column swap in the inverse: after swapping rows 0 and 2, p is
    // {2, 1, 0, 3} and column 0 of a lands in column 2.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m(r, p[c]) = a[r][c];
    *dst = out;
    return dst;
}

float QuaternionDot(const Quaternion* a, const Quaternion* b)
{
    return a->w * b->w + a->x * b->x + a->y * b->y + a->z * b->z;
}

// Writes the 3x3 rotation only and keeps the fourth row and column; the quaternion must be of unit
// length. A quarter turn about z (w = z = 0.7071) gives _12 = -1 and _21 = 1, so VectorTransform
// takes (1, 0, 0) to (0, -1, 0).
C3DMatrix* QuaternionToMatrix(C3DMatrix* m, float w, float x, float y, float z)
{
    m->_11 = 1.0f - 2.0f * y * y - 2.0f * z * z;
    m->_12 = 2.0f * x * y - 2.0f * w * z;
    m->_13 = 2.0f * x * z + 2.0f * w * y;
    m->_21 = 2.0f * x * y + 2.0f * w * z;
    m->_22 = 1.0f - 2.0f * x * x - 2.0f * z * z;
    m->_23 = 2.0f * y * z - 2.0f * w * x;
    m->_31 = 2.0f * x * z - 2.0f * w * y;
    m->_32 = 2.0f * y * z + 2.0f * w * x;
    m->_33 = 1.0f - 2.0f * x * x - 2.0f * y * y;
    return m;
}

Quaternion* MatrixToQuaternion(Quaternion* q, const C3DMatrix* m)
{
    const float t = m->_11 + m->_22 + m->_33 + 1.0f;
    Quaternion r;
    // Near a half turn T is 4w^2, close to 0 and mostly rounding: dividing the tiny
    // differences below by its root gives garbage, so such matrices take the branch of
    // their largest diagonal element, as a non-positive trace does.
    constexpr float kSmallestTrace = 1e-3f;
    if (t > kSmallestTrace) {
        // With t = 4w^2, s is 1 / (4w), and _32 - _23 = 4wx times s leaves x. The identity has t =
        // 4, s = 0.25 and w = 1.
        const float s = 0.5f / std::sqrt(t);
        r.w = 0.25f / s;
        r.x = (m->_32 - m->_23) * s;
        r.y = (m->_13 - m->_31) * s;
        r.z = (m->_21 - m->_12) * s;
    } else if (m->_11 > m->_22 && m->_11 > m->_33) {
        // Here the root is of 4x^2, so s = 4x and the sums and differences divide by it; the next
        // two branches do the same for y and z.
        const float s = 2.0f * std::sqrt(1.0f + m->_11 - m->_22 - m->_33);
        r.w = (m->_32 - m->_23) / s;
        r.x = s / 4.0f;
        r.y = (m->_12 + m->_21) / s;
        r.z = (m->_13 + m->_31) / s;
    } else if (m->_22 > m->_33) {
        const float s = 2.0f * std::sqrt(1.0f + m->_22 - m->_11 - m->_33);
        r.w = (m->_13 - m->_31) / s;
        r.x = (m->_12 + m->_21) / s;
        r.y = s / 4.0f;
        r.z = (m->_23 + m->_32) / s;
    } else {
        const float s = 2.0f * std::sqrt(1.0f + m->_33 - m->_11 - m->_22);
        r.w = (m->_21 - m->_12) / s;
        r.x = (m->_13 + m->_31) / s;
        r.y = (m->_23 + m->_32) / s;
        r.z = s / 4.0f;
    }
    *q = r;
    return q;
}

Quaternion* QuaternionSlerp(Quaternion* out, const Quaternion* q0, const Quaternion* q1, float t)
{
    const Quaternion a = *q0;
    Quaternion b = *q1;
    const float sw = a.w + b.w, sx = a.x + b.x, sy = a.y + b.y, sz = a.z + b.z;
    const float dw = a.w - b.w, dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    // q and -q are the same rotation; when the sum is shorter than the difference the dot product
    // is negative, and flipping b takes the shorter way round.
    if (sw * sw + sx * sx + sy * sy + sz * sz < dw * dw + dx * dx + dy * dy + dz * dz)
        b = Quaternion(-b.w, -b.x, -b.y, -b.z);

    const float theta = SimAcos(QuaternionDot(&a, &b));
    // Near 0 the division by sin(theta) loses its precision, and rounding can push the dot product
    // past 1 and make theta NaN, so both cases blend linearly. The blend is not renormalised.
    if ((theta > -0.05f && theta < 0.05f) || std::isnan(theta) || (theta > 3.1365926f && theta < 3.1465926f)) {
        out->w = a.w + t * (b.w - a.w);
        out->x = a.x + t * (b.x - a.x);
        out->y = a.y + t * (b.y - a.y);
        out->z = a.z + t * (b.z - a.z);
        return out;
    }
    const float s = SimSin(theta);
    const float f0 = SimSin((1.0f - t) * theta) / s;
    const float f1 = SimSin(t * theta) / s;
    out->w = a.w * f0 + b.w * f1;
    out->x = a.x * f0 + b.x * f1;
    out->y = a.y * f0 + b.y * f1;
    out->z = a.z * f0 + b.z * f1;
    return out;
}

// The point must lie on the same side of all three edges or on them, so the corners must run the
// right way: (x, z) corners (0, 0), (0, 4), (4, 0) accept (1, 1), the reverse order rejects it.
bool PointInTriangleXZ(float x, float z, const Vec3* a, const Vec3* b, const Vec3* c)
{
    const Vec3* corners[4] = {a, b, c, a};
    for (int i = 0; i < 3; ++i) {
        const Vec3* p = corners[i];
        const Vec3* q = corners[i + 1];
        if ((z - p->z) * (q->x - p->x) > (x - p->x) * (q->z - p->z))
            return false;
    }
    return true;
}

// Solves the plane through a with normal u x v for y, without testing that the point is inside. A
// triangle that is vertical or has no area in X-Z has ny = 0 and gives a's height.
float InterpolateTriangleHeight(float x, float z, const Vec3* a, const Vec3* b, const Vec3* c)
{
    const Vec3 u = *b - *a;
    const Vec3 v = *c - *a;
    const float nx = u.y * v.z - u.z * v.y;
    const float ny = u.z * v.x - u.x * v.z;
    const float nz = u.x * v.y - u.y * v.x;
    if (ny == 0.0f)
        return a->y;
    return a->y - (nx * (x - a->x) + nz * (z - a->z)) / ny;
}

// The heights of p and q are not used. out may be p or q but not a corner, because x and z are
// written before the corners are read.
Vec3* MidpointOnTriangle(Vec3* out, const Vec3* a, const Vec3* b, const Vec3* c, const Vec3* p, const Vec3* q)
{
    const float x = (p->x + q->x) / 2.0f;
    const float z = (p->z + q->z) / 2.0f;
    out->x = x;
    out->z = z;
    out->y = InterpolateTriangleHeight(x, z, a, b, c);
    return out;
}

