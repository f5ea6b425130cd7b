/*
 * Checks the engine's maths helpers against values worked out by hand, or against a second route
 * to the same result: a matrix times its inverse, a quaternion through a matrix and back, a cubic
 * curve against the general one. Make and ExpectMatrixNear serve the matrix tests, which compare
 * with a tolerance of 0. The two FloatToInt tests change the thread's floating-point control
 * state, so each saves what it changes and puts it back. The other tests work on local values and
 * do not depend on their order.
 */
#include "3dmath.h"
#include "Bezier.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

namespace {

// Fills the matrix through a pointer to _11, relying on the sixteen floats lying one after
// another, row by row. Pass at most 16 values; a shorter list leaves the rest as the constructor
// set them.
C3DMatrix Make(std::initializer_list<float> v)
{
    C3DMatrix m(0);
    int i = 0;
    for (float f : v)
        (&m._11)[i++] = f;
    return m;
}

void ExpectMatrixNear(const C3DMatrix& a, const C3DMatrix& b, float tol)
{
    // A failure names the element counted from 1, as the members are: r = 0, c = 3 prints "element
    // 14".
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m(r, c), b.m(r, c), tol) << "element " << r + 1 << c + 1;
}

} // namespace

TEST(FloatToInt, TruncatesAndDefinesOutOfRange)
{
    // FloatToInt leaves the mode at toward zero, so the mode found here has to be put back for
    // whatever runs next.
    const int saved = std::fegetround();
    // Under round-to-nearest, a conversion that merely used the current mode would turn 2.7 into 3
    // and -2.7 into -3.
    std::fesetround(FE_TONEAREST);
    // Near 2^31 floats are 128 apart, so 2147483520 is the last one that fits and 2147483648 the
    // first that does not. -2147483648 is in range, and its proper result happens to equal the
    // out-of-range value.
    struct Case {
        float in;
        int32_t out;
    } cases[] = {
        {-2.7f, -2}, {2.99f, 2}, {2.7f, 2}, {0.0f, 0}, {3e9f, INT32_MIN}, {-3e9f, INT32_MIN},
        {std::numeric_limits<float>::quiet_NaN(), INT32_MIN}, {std::numeric_limits<float>::infinity(), INT32_MIN},
        {-2147483648.0f, INT32_MIN}, {2147483520.0f, 2147483520}, {2147483648.0f, INT32_MIN},
        {-std::numeric_limits<float>::infinity(), INT32_MIN}, {-0.9f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToInt(c.in), c.out) << c.in;
    EXPECT_EQ(std::fegetround(), FE_TOWARDZERO) << "the rounding mode stays at toward zero";
    std::fesetround(saved);
}

TEST(FloatToInt, SetTruncatingRoundingSeesTheModeHoweverItWasSet)
{
    // Control words set directly, as the drawing code does, with every rounding mode,
    // flush-to-zero (0x8000), denormals-are-zero (0x40) and a sticky flag: only the
    // rounding bits decide, and only they change.
    const uint32_t kSaved = _mm_getcsr();
    // The rounding bits are 0x6000, and only both together mean toward zero: 0x3F80 has just
    // 0x2000 set (down), 0x5F80 just 0x4000 (up).
    struct Case {
        uint32_t nWord;
        bool bTowardZero;
    } cases[] = {
        {0x1F80u, false}, {0x3F80u, false}, {0x5F80u, false}, {0x7F80u, true},
        {0x9FC0u, false}, {0xFF80u, true},  {0x7FC0u, true},  {0x7FA1u, true},
    };
    for (const Case& c : cases) {
        _mm_setcsr(c.nWord);
        const bool bTowardZero = IsRoundingTowardZero();
        SetTruncatingRounding();
        const uint32_t nAfter = _mm_getcsr();
        // Put back before the checks, so that the test library does not run under the word being
        // tried.
        _mm_setcsr(kSaved);
        EXPECT_EQ(bTowardZero, c.bTowardZero) << std::hex << c.nWord;
        // The low six bits are sticky exception flags that float instructions may set at any time,
        // so they are left out. For 0x1F80 the rest must become 0x7F80.
        EXPECT_EQ(nAfter & ~0x3Fu, (c.nWord | 0x6000u) & ~0x3Fu) << std::hex << c.nWord;
    }
}

TEST(MatrixInverse, PivotsOnALaterRowAndGivesTheExactInverse)
{
    // First column (0, 1, 0, 0): the pivot of column 0 is row 1.
    const C3DMatrix m = Make({0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1});
    C3DMatrix inv;
    ASSERT_NE(MatrixInverse(&inv, &m), nullptr);
    C3DMatrix product(0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Multiplied out here because MatrixMultiply gives a fixed last column of 0, 0, 0, 1,
            // which would hide an error in that column of the inverse.
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += m.m(r, k) * inv.m(k, c);
            product.m(r, c) = s;
        }
    // A tolerance of 0 works because the pivots are 1, 2 and 4, whose reciprocals are exact in
    // binary.
    ExpectMatrixNear(product, C3DMatrix(1), 0.0f);
}

TEST(MatrixInverse, SingularLeavesTheDestinationAndTinyPivotsPass)
{
    const C3DMatrix zeroColumn = Make({0, 1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0, 7, 8, 1});
    // Filled with nines so that even a partly written result would show.
    C3DMatrix dst = Make({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    const C3DMatrix before = dst;
    EXPECT_EQ(MatrixInverse(&dst, &zeroColumn), nullptr);
    ExpectMatrixNear(dst, before, 0.0f);

    C3DMatrix tiny(1);
    // A pivot threshold such as 1e-6 would reject this matrix, yet it has an inverse, and 1e30
    // still fits a float.
    tiny._11 = 1e-30f;
    ASSERT_NE(MatrixInverse(&dst, &tiny), nullptr);
    EXPECT_FLOAT_EQ(dst._11, 1e30f);
}

TEST(MatrixMultiply, AliasedOutputAndAffineResult)
{
    // The last column is deliberately not 0, 0, 0, 1, to show what the multiplication does with
    // it.
    const C3DMatrix a = Make({1, 2, 3, 0.5f, 4, 5, 6, 0.25f, 7, 8, 9, 2, 10, 11, 12, 3});
    const C3DMatrix b = Make({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1});
    C3DMatrix separate;
    MatrixMultiply(&separate, &a, &b);
    // If elements were stored while the inputs were still being read, later ones would use
    // overwritten values and differ from the separate result.
    C3DMatrix aliasedA = a;
    MatrixMultiply(&aliasedA, &aliasedA, &b);
    C3DMatrix aliasedB = b;
    MatrixMultiply(&aliasedB, &a, &aliasedB);
    ExpectMatrixNear(aliasedA, separate, 0.0f);
    ExpectMatrixNear(aliasedB, separate, 0.0f);
    // A full 4x4 product would give 0.5 here and 3 in _44; the result is forced to be affine
    // instead.
    EXPECT_EQ(separate._14, 0.0f);
    EXPECT_EQ(separate._24, 0.0f);
    EXPECT_EQ(separate._34, 0.0f);
    EXPECT_EQ(separate._44, 1.0f);
    // Row 1: (1,2,3,0.5) x columns of b.
    EXPECT_FLOAT_EQ(separate._11, 1 * 0 + 2 * -1 + 3 * 0 + 0.5f * 3);
    // The 0.5 from a's fourth column still counts: it scales b's last row, giving 1 + 2 = 3.
    EXPECT_FLOAT_EQ(separate._12, 1 * 1 + 0.5f * 4);
}

TEST(Quaternion, MatrixRoundTripIncludingHalfTurns)
{
    const float h = std::sqrt(0.5f);
    const Quaternion cases[] = {
        {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {h, h, 0, 0}, {h, 0, 0, -h}, {0.5f, 0.5f, 0.5f, 0.5f},
        // Half turns about diagonal axes: rounding leaves a tiny positive trace.
        {0, h, h, 0}, {0, 0, h, h}, {0, h, 0, -h}, {0, 0.6f, 0.8f, 0},
        // Just short of a half turn.
        {0.001f, std::sqrt(0.5f - 0.0000005f), std::sqrt(0.5f - 0.0000005f), 0},
    };
    for (const Quaternion& q : cases) {
        C3DMatrix m(1);
        QuaternionToMatrix(&m, q.w, q.x, q.y, q.z);
        Quaternion r;
        MatrixToQuaternion(&r, &m);
        // q and -q are the same rotation, so the way back may return either; the sign of the dot
        // product lines them up first.
        const float sign = QuaternionDot(&q, &r) < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(r.w * sign, q.w, 1e-5f);
        EXPECT_NEAR(r.x * sign, q.x, 1e-5f);
        EXPECT_NEAR(r.y * sign, q.y, 1e-5f);
        EXPECT_NEAR(r.z * sign, q.z, 1e-5f);
    }
}

TEST(Quaternion, SlerpTakesTheShorterArcAndHitsTheEnds)
{
    const float h = std::sqrt(0.5f);
    const Quaternion q(h, 0, h, 0), minusQ(-h, 0, -h, 0), other(1, 0, 0, 0);
    for (float t : {0.0f, 0.3f, 1.0f}) {
        Quaternion out;
        // The ends are opposite quaternions of one rotation, so the shorter arc has no length and
        // the result stays at q for each t, even at t = 1.
        QuaternionSlerp(&out, &q, &minusQ, t);
        EXPECT_NEAR(out.w, q.w, 1e-6f);
        EXPECT_NEAR(out.y, q.y, 1e-6f);
        QuaternionSlerp(&out, &q, &q, t); // linear branch, no drift
        EXPECT_FLOAT_EQ(out.w, q.w);
    }
    Quaternion out;
    QuaternionSlerp(&out, &q, &other, 0.0f);
    EXPECT_NEAR(out.w, q.w, 1e-6f);
    QuaternionSlerp(&out, &q, &other, 1.0f);
    EXPECT_NEAR(out.w, 1.0f, 1e-6f);
    EXPECT_NEAR(out.y, 0.0f, 1e-6f);
    QuaternionSlerp(&out, &q, &other, 0.5f); // 45 degrees about y halfway to identity
    // q turns 90 degrees about y, so halfway leaves 45, and w is the cosine of half of that:
    // cos(22.5 degrees), about 0.924.
    EXPECT_NEAR(out.w, std::cos(3.14159265f / 8), 1e-5f);
}

TEST(Triangles, PointInTriangleXZAcceptsOneWinding)
{
    // Clockwise with x right and z up.
    const Vec3 a(0, 0, 0), b(0, 0, 10), c(10, 0, 0);
    // Corners, edge midpoints and one inner point: the border counts as inside, but only for the
    // accepted winding.
    const float pts[][2] = {{0, 0}, {0, 10}, {10, 0}, {0, 5}, {5, 0}, {5, 5}, {2, 2}};
    for (auto& p : pts) {
        EXPECT_TRUE(PointInTriangleXZ(p[0], p[1], &a, &b, &c)) << p[0] << "," << p[1];
        EXPECT_FALSE(PointInTriangleXZ(p[0], p[1], &a, &c, &b)) << p[0] << "," << p[1];
    }
    EXPECT_FALSE(PointInTriangleXZ(6, 6, &a, &b, &c));
}

TEST(Triangles, HeightAndMidpoint)
{
    const Vec3 a(0, 1, 0), b(0, 1, 10), c(10, 11, 0); // y = 1 + x
    EXPECT_FLOAT_EQ(InterpolateTriangleHeight(4, 3, &a, &b, &c), 5.0f);
    // Seen from above this triangle is a line without area, so no height can be interpolated.
    const Vec3 va(0, 7, 0), vb(0, 9, 0), vc(0, 8, 5); // vertical: first corner's y
    EXPECT_EQ(InterpolateTriangleHeight(1, 1, &va, &vb, &vc), 7.0f);
    Vec3 mid;
    const Vec3 p(2, 0, 0), q(4, 0, 6);
    MidpointOnTriangle(&mid, &a, &b, &c, &p, &q);
    EXPECT_FLOAT_EQ(mid.x, 3.0f);
    EXPECT_FLOAT_EQ(mid.z, 3.0f);
    // The height comes from the plane, 1 + 3 = 4, not from p and q, whose y is 0.
    EXPECT_FLOAT_EQ(mid.y, 4.0f);
}

TEST(Clamp, NaNGivesLow)
{
    const float lo = 0, hi = 1, nan = std::numeric_limits<float>::quiet_NaN(), mid = 0.5f, big = 2;
    // Addresses are compared, since Clamp returns one of the pointers it was given. Comparisons
    // with NaN are false, so the order of the tests inside Clamp decides this case.
    EXPECT_EQ(Clamp(&lo, &hi, &nan), &lo);
    EXPECT_EQ(Clamp(&lo, &hi, &mid), &mid);
    EXPECT_EQ(Clamp(&lo, &hi, &big), &hi);
}

TEST(Bezier, QuadraticCubicAndGeneralAgree)
{
    const Vec3 line[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    Vec3 out;
    BezierPoint2(&out, &line[0], &line[1], &line[2], 0.5f);
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    const Vec3 p[4] = {{0, 0, 0}, {1, 3, 0}, {4, -1, 2}, {5, 2, 7}};
    // Steps of 0.125 are exact in binary, so the loop reaches t = 1 itself.
    for (float t = 0.0f; t <= 1.0001f; t += 0.125f) {
        Vec3 a, b;
        BezierPoint3(&a, &p[0], &p[1], &p[2], &p[3], t);
        BezierPointN(&b, p, 4, t);
        EXPECT_NEAR(a.x, b.x, 1e-5f);
        EXPECT_NEAR(a.y, b.y, 1e-5f);
        EXPECT_NEAR(a.z, b.z, 1e-5f);
    }
    BezierPointN(&out, p, 4, 1.0f);
    EXPECT_EQ(out.x, 5.0f);
    EXPECT_EQ(out.z, 7.0f);
    BezierPointN(&out, p, 4, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
}

TEST(Bezier, OctantAngles)
{
    // Within an octant the angle grows linearly with the ratio of the sides: (1, 0.5) gives 45 *
    // 0.5 = 22.5, where a true arctangent gives about 26.6. Results run from 0 upwards, so (0, -1)
    // is 270, not -90, and the zero vector gives 0.
    struct Case {
        float x, y, deg;
    } cases[] = {{1, 0, 0}, {1, 1, 45}, {0, 1, 90}, {-1, 1, 135}, {-1, 0, 180}, {0, -1, 270}, {1, -1, 315},
                 {0, 0, 0}, {1, 0.5f, 22.5f}, {-1, -1, 225}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(OctantAngleDegrees(c.x, c.y), c.deg) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(OctantAngle(0, 1), 90 * 0.017453292f);
}

TEST(Bezier, HeadingCurve)
{
    CHeadingCurve c;
    c.Init(0, 0, 0, 10, 0);
    EXPECT_EQ(c.m_fC, 0.0f);
    EXPECT_EQ(c.m_fSlope, 0.0f);
    EXPECT_EQ(c.m_fA, 0.0f);
    EXPECT_EQ(c.m_fB, 0.0f);
    float x, y, h;
    c.Evaluate(&x, &y, &h, 0.5f);
    EXPECT_EQ(x, 5.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(h, 0.0f);

    c.Init(0, 0, 0.3f, 0.01f, 10);
    EXPECT_TRUE(c.m_bSwapped);
    // The end point is 0.01 away in x but 10 in y, so the axes change roles: m_fU takes the
    // distance in y and m_fV the one in x.
    EXPECT_EQ(c.m_fU, 10.0f);
    EXPECT_FLOAT_EQ(c.m_fV, 0.01f);
    c.Evaluate(&x, &y, &h, 1.0f);
    EXPECT_FLOAT_EQ(y, 10.0f) << "the main axis is y";
    EXPECT_NEAR(x, 0.01f, 1e-5f) << "and the curve arrives at the end point";

    // Leaving at a heading, the curve arrives at the end point itself, heading along
    // the line from the start to it.
    struct Case {
        float x0, y0, heading, x1, y1;
    } cases[] = {{0, 0, 0.4f, 10, 4}, {5, -2, -0.3f, -15, 6}, {1, 1, 0.0f, 21, -9}};
    for (const Case& k : cases) {
        // The object last held a swapped curve, while these three run mainly along x, so Init must
        // leave nothing of the earlier state.
        c.Init(k.x0, k.y0, k.heading, k.x1, k.y1);
        c.Evaluate(&x, &y, &h, 0.0f);
        EXPECT_FLOAT_EQ(x, k.x0);
        EXPECT_FLOAT_EQ(y, k.y0);
        EXPECT_NEAR(h, k.heading, 1e-5f);
        c.Evaluate(&x, &y, &h, 1.0f);
        EXPECT_NEAR(x, k.x1, 1e-4f);
        EXPECT_NEAR(y, k.y1, 1e-4f);
        // The heading is a slope angle without a quadrant: the second case runs towards negative
        // x, yet expects atan(8 / -20), about -0.381.
        EXPECT_NEAR(h, std::atan((k.y1 - k.y0) / (k.x1 - k.x0)), 1e-5f);
    }
}
