/*
 * Checks the conversion between three angles with an order code and a rotation matrix, in both
 * directions. ToMatrix is compared with hand-worked elements, then FromMatrix must recover the
 * angles that ToMatrix was given. The two do not accept the same codes: 528 builds only the
 * identity but can still be taken apart. The last tests demand exact floats, first against stored
 * bit patterns under a fixed rounding mode, then between CEuler and BuildRotation.
 */
#include "Euler.h"
#include "3DObject.h"
#include "Spline.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

void ExpectIdentity(const C3DMatrix& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(m.m(r, c), r == c ? 1.0f : 0.0f) << r << "," << c;
}

}  // namespace

TEST(Euler, KnownMatrices)
{
    C3DMatrix m(0);
    CEuler(0, 0, 0, 513).ToMatrix(&m);
    ExpectIdentity(m);
    CEuler(1.0f, 2.0f, 3.0f, 528).ToMatrix(&m);  // not a building code
    ExpectIdentity(m);

    // A quarter turn of the first angle makes row 1 (0, cos, -sin) = (0, 0, -1). kPi / 2 is
    // rounded to a float, so its cosine is only close to 0, hence the tolerance.
    CEuler(kPi / 2, 0, 0, 513).ToMatrix(&m);
    EXPECT_NEAR(m.m(1, 0), 0.0f, 1e-6f);
    EXPECT_NEAR(m.m(1, 1), 0.0f, 1e-6f);
    EXPECT_NEAR(m.m(1, 2), -1.0f, 1e-6f);

    // Code 258, a turn about the third angle alone: row 0 = (c3, -s3, 0).
    CEuler(0, 0, 0.5f, 258).ToMatrix(&m);
    EXPECT_FLOAT_EQ(m.m(0, 0), std::cos(0.5f));
    EXPECT_FLOAT_EQ(m.m(0, 1), -std::sin(0.5f));
    EXPECT_FLOAT_EQ(m.m(2, 2), 1.0f);
    EXPECT_FLOAT_EQ(m.m(3, 3), 1.0f);
}

TEST(Euler, RoundTrips)
{
    // The first angles stay within pi/2 either way and the others within pi. Taking a matrix apart
    // yields one representative of each rotation, so angles outside such ranges could come back as
    // different numbers.
    const float angles[][3] = {{0.3f, -1.2f, 2.5f}, {-1.4f, 3.0f, -0.1f}, {0.0f, 0.0f, 0.0f}, {1.0f, -3.0f, 1.5f}};
    for (int32_t order : {258, 513}) {
        for (const auto& a : angles) {
            C3DMatrix m(0);
            CEuler(a[0], a[1], a[2], order).ToMatrix(&m);
            // The 9s are wrong on purpose: an angle that FromMatrix failed to write would show up.
            CEuler back(9, 9, 9, order);
            back.FromMatrix(&m);
            EXPECT_NEAR(back.x, a[0], 1e-5f) << order;
            EXPECT_NEAR(back.y, a[1], 1e-5f) << order;
            EXPECT_NEAR(back.z, a[2], 1e-5f) << order;
            EXPECT_EQ(back.m_nOrder, order);
        }
    }
}

TEST(Euler, DecompositionEdges)
{
    C3DMatrix m;
    // The arcsine of a value above 1 is NaN, so the element has to be limited to 1 first, which
    // gives pi/2.
    m.m(2, 1) = 1.0000001f;  // m[9] just past 1 from rounding
    CEuler e(0, 0, 0, 258);
    e.FromMatrix(&m);
    EXPECT_FLOAT_EQ(e.x, kPi / 2);

    // Code 528 reads angle 1 from m[2].
    C3DMatrix n;
    n.m(0, 2) = -2.0f;
    CEuler f(0, 0, 0, 528);
    f.FromMatrix(&n);
    EXPECT_FLOAT_EQ(f.y, -kPi / 2);

    // With the unknown code 7 FromMatrix leaves the angles as they were.
    CEuler g(0.1f, 0.2f, 0.3f, 7);
    g.FromMatrix(&n);
    EXPECT_FLOAT_EQ(g.x, 0.1f);
    EXPECT_FLOAT_EQ(g.y, 0.2f);
    EXPECT_FLOAT_EQ(g.z, 0.3f);
}

TEST(Euler, VectorHelpers)
{
    Vec3 v(1, 2, 3);
    v += Vec3(1, 1, 1);
    v *= 2.0f;
    v /= 4.0f;
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, 1.5f);
    EXPECT_FLOAT_EQ(v.z, 2.0f);
    Vec3 out;
    // The factor multiplies the vector and is not a target length: 1.5 * -2 = -3. The result
    // pointer is the output argument.
    EXPECT_EQ(VectorScaleTo(&out, -2.0f, &v), &out);
    EXPECT_FLOAT_EQ(out.y, -3.0f);
    Vec3 w(3, 4, 12);
    EXPECT_FLOAT_EQ(VectorLength(&w), 13.0f);
}

TEST(Euler, BuildsThePinnedBitsInTheSimulationsRoundingMode)
{
    // Every machine of a match must build exactly these rotations (the simulation computes
    // with rounding toward zero).
    const struct {
        CEuler e;
        uint32_t anRows[9];
    } cases[] = {
        {CEuler(0.3f, -1.2f, 2.5f, 513),
         {0xBEE90850u, 0x3B793CC0u, 0xBF63F1F9u, 0x3F125DB4u, 0xBF43EEBEu, 0xBE974E6Du, 0xBF2EBF8Cu, 0xBF24C242u, 0x3EB13DA9u}},
        {CEuler(1000.25f, 0.75f, -3.0f, 258),
         {0xBF224848u, 0x3D44B749u, 0xBF459BDFu, 0xBF3CDFF7u, 0xBEAC8063u, 0x3F15BE4Fu, 0xBE6D8B70u, 0x3F70B812u, 0x3E7EFC96u}},
    };
    // The rounding mode belongs to the thread and would affect later tests, so it is put back at
    // the end. EXPECT_EQ does not leave the function on a mismatch, so the restore is still
    // reached.
    const int saved = std::fegetround();
    std::fesetround(FE_TOWARDZERO);
    for (const auto& c : cases) {
        C3DMatrix m(0);
        c.e.ToMatrix(&m);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(std::bit_cast<uint32_t>(m.m(i / 3, i % 3)), c.anRows[i]) << "order " << c.e.m_nOrder << " element " << i;
    }
    std::fesetround(saved);
}

TEST(Euler, TheShellAndTheEngineShareOneType)
{
    // Tracks, scene nodes and the shell's camera shake hand the same record around.
    CSplineKey key;
    key.m_Rotation = CEuler(0.1f, 0.2f, 0.3f, CEuler::ORDER_513);
    C3DMatrix a(0), b(0);
    key.m_Rotation.ToMatrix(&a);
    BuildRotation(&b, 0.1f, 0.2f, 0.3f, 513);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(a.m(i / 3, i % 3), b.m(i / 3, i % 3)) << i;
}
