// Vectors, matrices and quaternions of the engine, the float-to-integer conversion
// every module uses, and the triangle tests of the ground plane (X-Z, Y is height).
#pragma once

#include <cfenv>
#include <cstdint>
#include <emmintrin.h>

struct Vec3 {
    float x, y, z;
    Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    Vec3(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}
};
static_assert(sizeof(Vec3) == 12);

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return Vec3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return Vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vec3 operator-(const Vec3& v) { return Vec3(-v.x, -v.y, -v.z); }
inline Vec3 operator*(const Vec3& v, float s) { return Vec3(v.x * s, v.y * s, v.z * s); }
inline Vec3 operator/(const Vec3& v, float s) { return Vec3(v.x / s, v.y / s, v.z / s); }
inline float DotProduct(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Sixteen floats row by row in the Direct3D order; points are row vectors (p x M),
// the fourth row holds the translation, and in A x B the matrix A applies first.
struct C3DMatrix {
    float _11, _12, _13, _14;
    float _21, _22, _23, _24;
    float _31, _32, _33, _34;
    float _41, _42, _43, _44;

    C3DMatrix() { Init(1); }
    explicit C3DMatrix(int bIdentity) { Init(bIdentity); }
    void Init(int bIdentity);
    // Element (row, column), both counted from 0.
    float& m(int row, int col) { return (&_11)[row * 4 + col]; }
    float m(int row, int col) const { return (&_11)[row * 4 + col]; }
};
static_assert(sizeof(C3DMatrix) == 64);

// m becomes T(dx, dy, dz) x m: a move along m's own axes. Returns the change of the
// translation row (d x the rotation).
inline Vec3 TranslateAlongAxes(C3DMatrix& m, float dx, float dy, float dz)
{
    const Vec3 t(dx * m._11 + dy * m._21 + dz * m._31, dx * m._12 + dy * m._22 + dz * m._32,
                 dx * m._13 + dy * m._23 + dz * m._33);
    m._41 += t.x;
    m._42 += t.y;
    m._43 += t.z;
    return t;
}

// Rotations as unit quaternions, scalar part first.
struct Quaternion {
    float w, x, y, z;
    Quaternion() : w(1.0f), x(0.0f), y(0.0f), z(0.0f) {}
    Quaternion(float fw, float fx, float fy, float fz) : w(fw), x(fx), y(fy), z(fz) {}
};
static_assert(sizeof(Quaternion) == 16);

// One vertex of the transformed, lit, single-texture vertex format of the 2D overlays.
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float tu, tv;
    ScreenVertex() : x(0), y(0), z(0), rhw(1.0f), diffuse(0), tu(0), tv(0) {}
    ScreenVertex(float fx, float fy, float fz, float frhw, uint32_t dwDiffuse, float ftu, float ftv)
        : x(fx), y(fy), z(fz), rhw(frhw), diffuse(dwDiffuse), tu(ftu), tv(ftv) {}
};
static_assert(sizeof(ScreenVertex) == 28);

// Whether the thread's float arithmetic rounds toward zero, as one multiplication shows:
// (1 + 2^-23)(1 - 2^-23) = 1 - 2^-46 gives 1 - 2^-24 only when rounding toward zero or
// down, and its negation -(1 - 2^-24) only toward zero or up. Reading the SSE control
// register (stmxcsr) waits for every float operation in flight and costs several times a
// multiplication, which does not wait. The multiplication is volatile asm, so the
// compiler neither folds it nor moves it across a change of mode; it raises the inexact
// flag, which every thread here keeps masked.
inline bool IsRoundingTowardZero()
{
    __m128 a = _mm_setr_ps(0x1.000002p0f, -0x1.000002p0f, 0.0f, 0.0f);
    const __m128 b = _mm_setr_ps(0x1.fffffcp-1f, 0x1.fffffcp-1f, 0.0f, 0.0f);
    asm volatile("mulps %1, %0" : "+x"(a) : "x"(b));
    const __m128i nTowardZero = _mm_setr_epi32(0x3F7FFFFF, int(0xBF7FFFFFu), 0, 0);
    return (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(a), nTowardZero))) & 3) == 3;
}

// Puts the thread's float arithmetic into truncating rounding unless it is there already.
inline void SetTruncatingRounding()
{
    if (!IsRoundingTowardZero())
        std::fesetround(FE_TOWARDZERO);
}

// Truncates toward zero; NaN and values outside the 32-bit range give -2147483648. It
// leaves the rounding mode alone: loops that convert many values set it once beforehand.
// The processor's truncating conversion gives exactly that for every input, in one
// instruction and without a range test.
inline int32_t TruncateToInt(float f) { return _mm_cvttss_si32(_mm_set_ss(f)); }

// Truncates toward zero and leaves the thread's rounding mode at "toward zero".
// NaN and values outside the 32-bit range give -2147483648.
inline int32_t FloatToInt(float f)
{
    SetTruncatingRounding();
    return TruncateToInt(f);
}

Vec3* VectorAdd(Vec3* out, const Vec3* a, const Vec3* b);
Vec3* VectorSubtract(Vec3* out, const Vec3* a, const Vec3* b);
Vec3* VectorNegate(Vec3* out, const Vec3* v);
Vec3* VectorDivide(Vec3* out, const Vec3* v, float s);
Vec3* VectorTransform(Vec3* out, const Vec3* v, const C3DMatrix* m);
void MatrixMultiplyVector(Vec3* out, const C3DMatrix* m, const Vec3* v);
float AngleBetweenVectors(const Vec3* a, const Vec3* b);
const float* Clamp(const float* lo, const float* hi, const float* value);

C3DMatrix* MatrixIdentity(C3DMatrix* m);
// Affine product A x B; out may be A or B. Safe on several threads at once.
C3DMatrix* MatrixMultiply(C3DMatrix* out, const C3DMatrix* a, const C3DMatrix* b);
// General inverse by Gauss-Jordan elimination; null (dst untouched) when singular.
C3DMatrix* MatrixInverse(C3DMatrix* dst, const C3DMatrix* src);

float QuaternionDot(const Quaternion* a, const Quaternion* b);
C3DMatrix* QuaternionToMatrix(C3DMatrix* m, float w, float x, float y, float z);
Quaternion* MatrixToQuaternion(Quaternion* q, const C3DMatrix* m);
Quaternion* QuaternionSlerp(Quaternion* out, const Quaternion* q0, const Quaternion* q1, float t);

bool PointInTriangleXZ(float x, float z, const Vec3* a, const Vec3* b, const Vec3* c);
float InterpolateTriangleHeight(float x, float z, const Vec3* a, const Vec3* b, const Vec3* c);
Vec3* MidpointOnTriangle(Vec3* out, const Vec3* a, const Vec3* b, const Vec3* c, const Vec3* p, const Vec3* q);

// Depth of the depth buffer g_lpZBuffer at a pixel as a fraction of its largest value
// (0 without a depth buffer or when it cannot be read).
float ReadZBufferDepth(int x, int y);
