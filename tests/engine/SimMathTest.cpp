/*
 * Checks the SimMath functions bit for bit against pinned results and by distance against the C
 * library's double results. Call and Exact take the same Fn selector, so one table row or random
 * draw runs through both sides, and Bound says how far apart they may lie. The pinned rows are
 * replayed under other rounding modes and control words; the batch functions are then compared
 * with the single calls, so those have to hold first. Random sweeps, identities and special cases
 * cover arguments the table lacks.
 */
#include "SimMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>
#include <xmmintrin.h>

namespace {

// Results are compared as bits because == on floats takes 0.0 and -0.0 as equal and a NaN as
// unequal to itself: Bits(-0.0f) is 0x80000000, Bits(0.0f) is 0.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
float FromBits(uint32_t n) { return std::bit_cast<float>(n); }

// Distance of a float result from the exact value, in units of the last place of a float
// near the exact value (the C library's double result stands for the exact value).
double Ulps(float f, double exact)
{
    int e = 0;
    // frexp gives e with |exact| = m * 2^e and m in [0.5, 1), so a float of that size, with its 24
    // significant bits, has a last place of 2^(e - 24): for 1.0 e is 1 and the unit 2^-23. For
    // zero frexp would give e = 0 and a far too generous unit of 2^-24, so a value of the smallest
    // sub-normal's size stands in for it.
    std::frexp(exact == 0.0 ? 1e-45 : exact, &e);
    // Sub-normal floats are 2^-149 apart, so the unit may not shrink below that: 1e-45 gives e =
    // -149 and would otherwise yield 2^-173.
    const double ulp = std::ldexp(1.0, std::max(e - 24, -149));
    return std::fabs(static_cast<double>(f) - exact) / ulp;
}

// The values also index worst[7] in the range test and are cast back from it, so they must stay
// consecutive from 0; a further function needs a larger array there and its cases in Call and
// Exact.
enum class Fn { Sin, Cos, Tan, Asin, Acos, Atan2, Fmod };

float Call(Fn fn, float a, float b)
{
    switch (fn) {
    case Fn::Sin: return SimSin(a);
    case Fn::Cos: return SimCos(a);
    case Fn::Tan: return SimTan(a);
    case Fn::Asin: return SimAsin(a);
    case Fn::Acos: return SimAcos(a);
    case Fn::Atan2: return SimAtan2(a, b);
    case Fn::Fmod: return SimFmod(a, b);
    }
    return 0.0f;
}

double Exact(Fn fn, double a, double b)
{
    switch (fn) {
    case Fn::Sin: return std::sin(a);
    case Fn::Cos: return std::cos(a);
    case Fn::Tan: return std::tan(a);
    case Fn::Asin: return std::asin(a);
    case Fn::Acos: return std::acos(a);
    case Fn::Atan2: return std::atan2(a, b);
    case Fn::Fmod: return std::fmod(a, b);
    }
    return 0.0;
}

// The largest distance each function may have from the exact value.
double Bound(Fn fn)
{
    // The remainder of two floats is itself representable as a float, so fmod has no rounding
    // error to allow for and must hit the exact value.
    switch (fn) {
    case Fn::Tan: return 4.0;
    case Fn::Fmod: return 0.0;
    default: return 2.0;
    }
}

struct Golden {
    Fn fn;
    // Arguments and results are held as bits so that no decimal conversion comes between the table
    // and the functions. The decimals beside the rows are rounded: 0x3F7FFFFF is noted as 1 but is
    // the float just below it. nB is 0 and unused for functions of one argument.
    uint32_t nA, nB, nResult;
};

// Pinned results: every machine of a match must compute exactly these bits.
const Golden kGolden[] = {
    {Fn::Sin, 0x3F000000u, 0u, 0x3EF57744u},  // 0.5
    {Fn::Sin, 0x3F800000u, 0u, 0x3F576AA5u},  // 1
    {Fn::Sin, 0xC0000000u, 0u, 0xBF68C7B7u},  // -2
    {Fn::Sin, 0x40490FDBu, 0u, 0xB3BBBD2Eu},  // 3.14159
    {Fn::Sin, 0x3F490FDBu, 0u, 0x3F3504F4u},  // 0.785398
    {Fn::Sin, 0x41200000u, 0u, 0xBF0B44F7u},  // 10
    {Fn::Sin, 0x42C88000u, 0u, 0xBE8DF805u},  // 100.25
    {Fn::Sin, 0xC49A5000u, 0u, 0xBE14E299u},  // -1234.5
    {Fn::Sin, 0x457A0000u, 0u, 0xBF2EFA1Bu},  // 4000
    {Fn::Sin, 0x45C4597Cu, 0u, 0x397B56BFu},  // 6283.19
    {Fn::Sin, 0x3A83126Fu, 0u, 0x3A83126Eu},  // 0.001
    {Fn::Sin, 0x48927C00u, 0u, 0x3DDB4430u},  // 300000
    {Fn::Cos, 0x3F000000u, 0u, 0x3F60A940u},  // 0.5
    {Fn::Cos, 0x3F800000u, 0u, 0x3F0A5140u},  // 1
    {Fn::Cos, 0xC0000000u, 0u, 0xBED51132u},  // -2
    {Fn::Cos, 0x40490FDBu, 0u, 0xBF800000u},  // 3.14159
    {Fn::Cos, 0x3F490FDBu, 0u, 0x3F3504F3u},  // 0.785398
    {Fn::Cos, 0x41200000u, 0u, 0xBF56CD64u},  // 10
    {Fn::Cos, 0x42C88000u, 0u, 0x3F75F639u},  // 100.25
    {Fn::Cos, 0xC49A5000u, 0u, 0xBF7D4796u},  // -1234.5
    {Fn::Cos, 0x457A0000u, 0u, 0xBF3ADDCEu},  // 4000
    {Fn::Cos, 0x45C4597Cu, 0u, 0x3F800000u},  // 6283.19
    {Fn::Cos, 0x3A83126Fu, 0u, 0x3F7FFFF8u},  // 0.001
    {Fn::Cos, 0x48927C00u, 0u, 0xBF7E874Fu},  // 300000
    {Fn::Tan, 0x3F000000u, 0u, 0x3F0BDA7Bu},  // 0.5
    {Fn::Tan, 0x3FC00000u, 0u, 0x41619F6Bu},  // 1.5
    {Fn::Tan, 0xBF490FDBu, 0u, 0xBF800001u},  // -0.785398
    {Fn::Tan, 0x42C80000u, 0u, 0xBF1653A7u},  // 100
    {Fn::Tan, 0x3FC90FDBu, 0u, 0xCBAE8A4Bu},  // 1.5708
    {Fn::Asin, 0x3DCCCCCDu, 0u, 0x3DCD2494u},  // 0.1
    {Fn::Asin, 0xBEFAE148u, 0u, 0xBF031851u},  // -0.49
    {Fn::Asin, 0x3F000000u, 0u, 0x3F060A92u},  // 0.5
    {Fn::Asin, 0x3F333333u, 0u, 0x3F468073u},  // 0.7
    {Fn::Asin, 0xBF7AE148u, 0u, 0xBFAF6B49u},  // -0.98
    {Fn::Asin, 0x3F7FFFFFu, 0u, 0x3FC9048Au},  // 1
    {Fn::Acos, 0x3DCCCCCDu, 0u, 0x3FBC3D91u},  // 0.1
    {Fn::Acos, 0xBEFAE148u, 0u, 0x40054E02u},  // -0.49
    {Fn::Acos, 0x3F000000u, 0u, 0x3F860A92u},  // 0.5
    {Fn::Acos, 0x3F333333u, 0u, 0x3F4B9F42u},  // 0.7
    {Fn::Acos, 0xBF7AE148u, 0u, 0x403C3D92u},  // -0.98
    {Fn::Acos, 0x3F7FFFFFu, 0u, 0x39B504F3u},  // 1
    {Fn::Atan2, 0x3F800000u, 0x40000000u, 0x3EED6338u},  // (1, 2)
    {Fn::Atan2, 0x40000000u, 0x3F800000u, 0x3F8DB70Du},  // (2, 1)
    {Fn::Atan2, 0xBF800000u, 0x40000000u, 0xBEED6338u},  // (-1, 2)
    {Fn::Atan2, 0x3F800000u, 0xC0000000u, 0x402B6374u},  // (1, -2)
    {Fn::Atan2, 0xBF800000u, 0xC0000000u, 0xC02B6374u},  // (-1, -2)
    {Fn::Atan2, 0x3E99999Au, 0x3F333333u, 0x3ECF4DFBu},  // (0.3, 0.7)
    {Fn::Atan2, 0x40A00000u, 0xBA83126Fu, 0x3FC91668u},  // (5, -0.001)
    {Fn::Atan2, 0xBA83126Fu, 0xC0A00000u, 0xC0490C94u},  // (-0.001, -5)
    {Fn::Fmod, 0x40F00000u, 0x40000000u, 0x3FC00000u},  // (7.5, 2)
    {Fn::Fmod, 0xC0F00000u, 0x40000000u, 0xBFC00000u},  // (-7.5, 2)
    {Fn::Fmod, 0x447A1333u, 0x40C90FDBu, 0x3FA301ECu},  // (1000.3, 6.28319)
    {Fn::Fmod, 0x60AD78ECu, 0x40400000u, 0x40000000u},  // (1e+20, 3)
};

} // namespace

TEST(SimMath, GivesThePinnedBitsWithinTheBoundOfTheExactValue)
{
    for (const Golden& g : kGolden) {
        const float a = FromBits(g.nA), b = FromBits(g.nB);
        // Traced for fmod of 7.5 and 2: 0x40F00000 and 0x40000000 go in, 7.5 - 3 * 2 = 1.5 comes
        // out as 0x3FC00000, and the distance from the exact value is 0.
        const float f = Call(g.fn, a, b);
        EXPECT_EQ(Bits(f), g.nResult) << "function " << static_cast<int>(g.fn) << " of " << a << ", " << b;
        EXPECT_LE(Ulps(f, Exact(g.fn, a, b)), Bound(g.fn)) << a << ", " << b;
    }
}

TEST(SimMath, GivesTheSameBitsWhateverTheThreadsRoundingModeAndLeavesItAsItWas)
{
    for (int mode : {FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD, FE_TONEAREST}) {
        std::fesetround(mode);
        for (const Golden& g : kGolden)
            EXPECT_EQ(Bits(Call(g.fn, FromBits(g.nA), FromBits(g.nB))), g.nResult) << "mode " << mode;
        float s = 0, c = 0;
        SimSinCos(1000.5f, &s, &c);
        EXPECT_EQ(std::fegetround(), mode);
    }
    std::fesetround(FE_TONEAREST);
}

TEST(SimMath, GivesTheSameBitsWhateverTheControlWordAndPutsItBack)
{
    // Every rounding mode with and without flush-to-zero (0x8000) and denormals-are-zero
    // (0x40), changed directly between the calls: the functions read the mode afresh each
    // call. The smallest sub-normal shows whether a flushing mode leaked into the sums.
    const uint32_t kSaved = _mm_getcsr();
    // Bits 13 and 14 of the control word choose the rounding: 0x0000 to nearest, 0x2000 down,
    // 0x4000 up, 0x6000 towards zero. With the four flush settings that makes sixteen words.
    for (uint32_t nRounding : {0x0000u, 0x2000u, 0x4000u, 0x6000u}) {
        for (uint32_t nFlush : {0x0000u, 0x8000u, 0x0040u, 0x8040u}) {
            // 0x1F80 masks the six floating-point exceptions; without the masks an ordinary
            // inexact result would trap instead of returning.
            const uint32_t nWord = 0x1F80u | nRounding | nFlush;
            _mm_setcsr(nWord);
            for (const Golden& g : kGolden)
                EXPECT_EQ(Bits(Call(g.fn, FromBits(g.nA), FromBits(g.nB))), g.nResult) << std::hex << "word " << nWord;
            // For an argument this small the sine and the angle round to the argument itself, so
            // pattern 1 must come back as 1; arithmetic done with sub-normals flushed would turn
            // it into 0.
            EXPECT_EQ(Bits(SimSin(FromBits(1))), 1u) << std::hex << "word " << nWord;
            EXPECT_EQ(Bits(SimAtan2(FromBits(1), 1.0f)), 1u) << std::hex << "word " << nWord;
            // The low six bits are sticky flags that arithmetic sets, an inexact result for one,
            // so they are masked out and only the control part has to match.
            EXPECT_EQ(_mm_getcsr() & ~0x3Fu, nWord) << std::hex << "the control word is put back";
        }
    }
    _mm_setcsr(kSaved);
}

TEST(SimMath, TheBatchesGiveTheBitsOfTheSingleCallsWhateverTheControlWordAndPutItBack)
{
    // Angles and matrix entries of the ranges the scene nodes use, any bit patterns
    // (sub-normals, infinities, NaNs, |asin| arguments above 1) and the golden arguments;
    // the single calls, shown above to give the same bits under every control word, are
    // the reference.
    std::mt19937 rng(20261221);
    std::uniform_real_distribution<float> angle(-7.0f, 7.0f), unit(-1.0f, 1.0f);
    std::vector<float> vArgs;
    for (const Golden& g : kGolden)
        vArgs.insert(vArgs.end(), {FromBits(g.nA), FromBits(g.nB)});
    // A braced list is evaluated left to right, so the three draws of a round take the generator's
    // numbers in a fixed order. The third can be any 32-bit pattern.
    for (int i = 0; i < 6000; ++i)
        vArgs.insert(vArgs.end(), {angle(rng), unit(rng), FromBits(static_cast<uint32_t>(rng()))});
    // Cutting to a multiple of 6 lets batches of 1, 2 and 3 end exactly at n. The 53 golden rows
    // give 106 values and the loop 18000, so 18106 is cut to 18102.
    const size_t n = vArgs.size() - vArgs.size() % 6;

    // vAsin has one entry per group of five, while vAtan2 is indexed by the group's first argument
    // and uses only two entries in five.
    std::vector<uint32_t> vSin(n), vCos(n), vAsin(n / 5 + 1), vAtan2(n);
    for (size_t i = 0; i < n; ++i) {
        vSin[i] = Bits(SimSin(vArgs[i]));
        vCos[i] = Bits(SimCos(vArgs[i]));
    }
    // Each group of five arguments: asin of the first, atan2 of the next two pairs.
    for (size_t i = 0; i + 5 <= n; i += 5) {
        vAsin[i / 5] = Bits(SimAsin(vArgs[i]));
        vAtan2[i] = Bits(SimAtan2(vArgs[i + 1], vArgs[i + 2]));
        vAtan2[i + 1] = Bits(SimAtan2(vArgs[i + 3], vArgs[i + 4]));
    }

    const uint32_t kSaved = _mm_getcsr();
    for (uint32_t nRounding : {0x0000u, 0x2000u, 0x4000u, 0x6000u}) {
        for (uint32_t nFlush : {0x0000u, 0x8000u, 0x0040u, 0x8040u}) {
            const uint32_t nWord = 0x1F80u | nRounding | nFlush;
            _mm_setcsr(nWord);
            // Batches of one, two and three, as the scene nodes call them, and one long one.
            for (int nBatch : {1, 2, 3, static_cast<int>(n)}) {
                std::vector<float> vS(n), vC(n);
                for (size_t i = 0; i + static_cast<size_t>(nBatch) <= n; i += static_cast<size_t>(nBatch))
                    SimSinCosEach(nBatch, &vArgs[i], &vS[i], &vC[i]);
                ASSERT_EQ(_mm_getcsr() & ~0x3Fu, nWord) << std::hex << "the control word is put back";
                for (size_t i = 0; i < n - n % static_cast<size_t>(nBatch); ++i) {
                    // Comparing integers keeps the flushing modes out of the check itself: a float
                    // comparison under denormals-are-zero would take a sub-normal and 0 as equal.
                    ASSERT_EQ(Bits(vS[i]), vSin[i]) << std::hex << "word " << nWord << " sin of " << vArgs[i];
                    ASSERT_EQ(Bits(vC[i]), vCos[i]) << std::hex << "word " << nWord << " cos of " << vArgs[i];
                }
            }
            for (size_t i = 0; i + 5 <= n; i += 5) {
                const float afY[2] = {vArgs[i + 1], vArgs[i + 3]}, afX[2] = {vArgs[i + 2], vArgs[i + 4]};
                float fAsin = 0, afAtan2[2] = {};
                SimAsinAndTwoAtan2(vArgs[i], afY, afX, &fAsin, afAtan2);
                ASSERT_EQ(Bits(fAsin), vAsin[i / 5]) << std::hex << "word " << nWord << " asin of " << vArgs[i];
                ASSERT_EQ(Bits(afAtan2[0]), vAtan2[i]) << std::hex << "word " << nWord << " atan2 of " << afY[0] << ", " << afX[0];
                ASSERT_EQ(Bits(afAtan2[1]), vAtan2[i + 1]) << std::hex << "word " << nWord << " atan2 of " << afY[1] << ", " << afX[1];
            }
            ASSERT_EQ(_mm_getcsr() & ~0x3Fu, nWord) << std::hex << "the control word is put back";
        }
    }
    _mm_setcsr(kSaved);
}

TEST(SimMath, StaysWithinTheBoundOverTheRangesTheGameUses)
{
    std::mt19937 rng(20261216);
    std::uniform_real_distribution<float> angle(-5000.0f, 5000.0f), turn(-7.0f, 7.0f), unit(-1.0f, 1.0f),
        coord(-3000.0f, 3000.0f);
    double worst[7] = {};
    for (int i = 0; i < 300000; ++i) {
        // Odd rounds use the wide range, even ones just over one turn either way, so small angles
        // are not lost among the large ones.
        const float x = (i & 1) ? angle(rng) : turn(rng);
        const float u = unit(rng), y = coord(rng), z = coord(rng);
        const struct {
            Fn fn;
            float a, b;
        } calls[] = {{Fn::Sin, x, 0}, {Fn::Cos, x, 0}, {Fn::Tan, x, 0}, {Fn::Asin, u, 0},
                     {Fn::Acos, u, 0}, {Fn::Atan2, y, z}, {Fn::Fmod, x, turn(rng)}};
        for (const auto& c : calls) {
            const double d = Ulps(Call(c.fn, c.a, c.b), Exact(c.fn, c.a, c.b));
            worst[static_cast<int>(c.fn)] = std::max(worst[static_cast<int>(c.fn)], d);
        }
    }
    for (int f = 0; f < 7; ++f)
        EXPECT_LE(worst[f], Bound(static_cast<Fn>(f))) << "function " << f;
}

TEST(SimMath, SineAndCosineHoldOverEveryFloatUpToLargeAngles)
{
    // Every 151st float up to 2^20 (small, sub-normal and large arguments), then a few huge ones.
    double worst = 0;
    // The bit patterns of non-negative floats rise with their values, so counting n walks from 0
    // up to 2^20 (0x49800000), with about as many steps in each power of two. That is some 8.2
    // million arguments, and the odd step makes the lowest mantissa bits vary. Negative angles are
    // left to the identities test.
    for (uint32_t n = 0; n < 0x49800000u; n += 151) {
        const float x = FromBits(n);
        worst = std::max({worst, Ulps(SimSin(x), std::sin(static_cast<double>(x))),
                          Ulps(SimCos(x), std::cos(static_cast<double>(x)))});
    }
    // At 1e10 neighbouring floats are already 1024 apart, over 160 turns, so the result depends on
    // reducing the exact argument and not a rounded one.
    for (float x : {1e10f, 3.0e20f, 1.7e38f, std::numeric_limits<float>::max()})
        worst = std::max({worst, Ulps(SimSin(x), std::sin(static_cast<double>(x))),
                          Ulps(SimCos(x), std::cos(static_cast<double>(x)))});
    EXPECT_LE(worst, 2.0);
}

TEST(SimMath, KeepsTheIdentities)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> angle(-2000.0f, 2000.0f), unit(-1.0f, 1.0f);
    for (int i = 0; i < 100000; ++i) {
        const float x = angle(rng), u = unit(rng), y = angle(rng);
        float s = 0, c = 0;
        SimSinCos(x, &s, &c);
        ASSERT_EQ(Bits(s), Bits(SimSin(x))) << x;
        ASSERT_EQ(Bits(c), Bits(SimCos(x))) << x;
        ASSERT_NEAR(s * s + c * c, 1.0f, 4e-7f) << x;
        // Negating a float only flips its sign bit, so the symmetry can be demanded bit for bit.
        ASSERT_EQ(Bits(SimSin(-x)), Bits(-s)) << "sin is odd: " << x;
        ASSERT_EQ(Bits(SimCos(-x)), Bits(c)) << "cos is even: " << x;
        ASSERT_EQ(Bits(SimTan(-x)), Bits(-SimTan(x))) << x;
        ASSERT_EQ(Bits(SimAsin(-u)), Bits(-SimAsin(u))) << u;
        ASSERT_NEAR(SimAsin(u) + SimAcos(u), 1.57079633f, 2.4e-7f) << u;
        ASSERT_EQ(Bits(SimAtan2(-y, x)), Bits(-SimAtan2(y, x))) << y << ", " << x;
    }
}

TEST(SimMath, AnswersTheSpecialCasesAsTheCLibrary)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float pi = 3.14159274f, pio2 = 1.57079637f, pio4 = 0.785398185f;
    const float maxf = std::numeric_limits<float>::max(), tiny = std::numeric_limits<float>::denorm_min();
    const struct {
        Fn fn;
        float a, b, result;  // a NaN result means any NaN
    } cases[] = {
        {Fn::Sin, 0.0f, 0, 0.0f},     {Fn::Sin, -0.0f, 0, -0.0f},   {Fn::Sin, inf, 0, nan},
        {Fn::Sin, -inf, 0, nan},      {Fn::Sin, nan, 0, nan},       {Fn::Sin, tiny, 0, tiny},
        {Fn::Cos, -0.0f, 0, 1.0f},    {Fn::Cos, inf, 0, nan},       {Fn::Tan, -0.0f, 0, -0.0f},
        {Fn::Tan, nan, 0, nan},       {Fn::Asin, 1.0f, 0, pio2},    {Fn::Asin, -1.0f, 0, -pio2},
        {Fn::Asin, -0.0f, 0, -0.0f},  {Fn::Asin, 1.0000001f, 0, nan}, {Fn::Asin, -inf, 0, nan},
        {Fn::Acos, 1.0f, 0, 0.0f},    {Fn::Acos, -1.0f, 0, pi},     {Fn::Acos, 0.0f, 0, pio2},
        {Fn::Acos, -1.0000001f, 0, nan},
        // atan2 (y, x)
        {Fn::Atan2, 0.0f, -0.0f, pi},  {Fn::Atan2, -0.0f, -0.0f, -pi}, {Fn::Atan2, 0.0f, 0.0f, 0.0f},
        {Fn::Atan2, -0.0f, 0.0f, -0.0f}, {Fn::Atan2, 0.0f, -3.0f, pi}, {Fn::Atan2, -0.0f, -3.0f, -pi},
        {Fn::Atan2, 0.0f, 3.0f, 0.0f}, {Fn::Atan2, -0.0f, 3.0f, -0.0f}, {Fn::Atan2, -2.0f, 0.0f, -pio2},
        {Fn::Atan2, -2.0f, -0.0f, -pio2}, {Fn::Atan2, 2.0f, -0.0f, pio2}, {Fn::Atan2, 2.0f, -inf, pi},
        {Fn::Atan2, -2.0f, -inf, -pi}, {Fn::Atan2, 2.0f, inf, 0.0f}, {Fn::Atan2, -2.0f, inf, -0.0f},
        {Fn::Atan2, inf, 5.0f, pio2}, {Fn::Atan2, -inf, -5.0f, -pio2}, {Fn::Atan2, inf, -inf, 3 * pio4},
        {Fn::Atan2, -inf, -inf, -3 * pio4}, {Fn::Atan2, inf, inf, pio4}, {Fn::Atan2, -inf, inf, -pio4},
        {Fn::Atan2, nan, 1.0f, nan},   {Fn::Atan2, 1.0f, nan, nan},   {Fn::Atan2, maxf, tiny, pio2},
        {Fn::Atan2, tiny, -maxf, pi},  {Fn::Atan2, -tiny, maxf, -0.0f}, {Fn::Atan2, 1.0f, 1.0f, pio4},
        // fmod (x, y)
        {Fn::Fmod, 5.0f, 0.0f, nan},   {Fn::Fmod, inf, 2.0f, nan},    {Fn::Fmod, nan, 2.0f, nan},
        {Fn::Fmod, 5.0f, nan, nan},    {Fn::Fmod, 5.0f, inf, 5.0f},   {Fn::Fmod, -0.0f, 2.0f, -0.0f},
        {Fn::Fmod, -6.0f, 2.0f, -0.0f}, {Fn::Fmod, 6.0f, -4.0f, 2.0f}, {Fn::Fmod, maxf, tiny, 0.0f},
    };
    for (const auto& c : cases) {
        const float f = Call(c.fn, c.a, c.b);
        // The sign and payload of a NaN are not fixed, so only being one is asked for. Other
        // results are compared by bits, which tells -0.0 from 0.0: fmod of -6 and 2 has to keep
        // the sign of the -6.
        if (std::isnan(c.result))
            EXPECT_TRUE(std::isnan(f)) << "function " << static_cast<int>(c.fn) << " of " << c.a << ", " << c.b;
        else
            EXPECT_EQ(Bits(f), Bits(c.result)) << "function " << static_cast<int>(c.fn) << " of " << c.a << ", "
                                               << c.b << " gave " << f;
    }
}

TEST(SimMath, FmodIsExactOverNormalAndSubNormalOperands)
{
    std::mt19937 rng(3);
    for (int i = 0; i < 200000; ++i) {
        // Any finite non-zero bit patterns, sub-normals included.
        const float x = FromBits(rng() % 0x7F800000u | (rng() & 0x80000000u));
        // Adding 1 keeps y off zero, where fmod has no number to give. Even rounds hold y to
        // patterns of at most 0x01000000, the sub-normals and the smallest normal floats, so x / y
        // is often enormous and the reduction long.
        const float y = FromBits(rng() % ((i & 1) ? 0x7F800000u : 0x01000000u) + 1);
        ASSERT_EQ(Bits(SimFmod(x, y)), Bits(std::fmod(x, y))) << x << " mod " << y;
    }
}
