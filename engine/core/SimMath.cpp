#include "SimMath.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace {

// ---------------------------------------------------------------------------------------
// Pinning the arithmetic

// Sets the SSE control word to round-to-nearest, no flush-to-zero, all exceptions masked
// (keeping the sticky flags) and puts the caller's word back at the end. The control
// word is written with volatile asm, and the argument and the result pass through empty
// volatile asm, so the compiler keeps our arithmetic between the two writes and the
// caller's arithmetic outside them.
class CPinnedArithmetic {
public:
    CPinnedArithmetic()
    {
        asm volatile("stmxcsr %0" : "=m"(m_nSaved));
        m_nPinned = (m_nSaved & 0x3Fu) | 0x1F80u;
        if (m_nPinned != m_nSaved)
            asm volatile("ldmxcsr %0" : : "m"(m_nPinned));
    }
    ~CPinnedArithmetic()
    {
        if (m_nPinned != m_nSaved)
            asm volatile("ldmxcsr %0" : : "m"(m_nSaved));
    }
    CPinnedArithmetic(const CPinnedArithmetic&) = delete;
    CPinnedArithmetic& operator=(const CPinnedArithmetic&) = delete;

private:
    uint32_t m_nSaved = 0, m_nPinned = 0;
};

inline void Fence(float& f) { asm volatile("" : "+x"(f)); }

inline uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
inline float FromBits(uint32_t n) { return std::bit_cast<float>(n); }

// ---------------------------------------------------------------------------------------
// Argument reduction: x = n * pi/2 + r with |r| <= pi/4 (a little more at the borders),
// done exactly in integers for every finite x.

// The binary fraction of 2/pi, 64 bits a word, most significant first.
constexpr uint64_t kTwoOverPi[5] = {
    0xA2F9836E4E441529ull, 0xFC2757D1F534DDC0ull, 0xDB6295993C439041ull,
    0xFE5163ABDEBBC561ull, 0xB7246E3A424DD2E0ull,
};

// pi/2 x 2^62, rounded to nearest.
constexpr int64_t kPiOver2Fixed = 0x6487ED5110B4611All;

// floor(2/pi x 2^(i + 63)) mod 2^64: the 64 bits of 2/pi from bit i on (bit 1 has the
// weight 1/2); bits before the first are zeros.
constexpr uint64_t TwoOverPiBits(int i)
{
    if (i < 1)
        return kTwoOverPi[0] >> (1 - i);
    const int nWord = (i - 1) / 64, nShift = (i - 1) % 64;
    if (nShift == 0)
        return kTwoOverPi[nWord];
    return (kTwoOverPi[nWord] << nShift) | (kTwoOverPi[nWord + 1] >> (64 - nShift));
}

// For each biased exponent from 126 (|x| >= 0.5) to 254, the 128 bits of
// W = floor(2/pi x 2^(e + 126)) mod 2^128 with |x| = mantissa x 2^e, e = exponent - 150.
struct CReductionWindow {
    uint64_t nHigh, nLow;
};
constexpr int kFirstExponent = 126;
constexpr auto kWindows = [] {
    std::array<CReductionWindow, 255 - kFirstExponent> a{};
    for (int n = kFirstExponent; n < 255; ++n) {
        const int e = n - 150;
        a[static_cast<size_t>(n - kFirstExponent)] = {TwoOverPiBits(e - 1), TwoOverPiBits(e + 63)};
    }
    return a;
}();

// 2^n as a float, for -126 <= n <= 127.
inline float PowerOfTwo(int n) { return FromBits(static_cast<uint32_t>(n + 127) << 23); }

// |x| >= pi/4 and finite, x given by its bits without the sign. Returns the quadrant n
// mod 4 and the remainder r.
int ReduceLarge(uint32_t nAbsBits, float* pR)
{
    const int nExp = static_cast<int>(nAbsBits >> 23);  // 126 to 254 here
    const uint64_t nMant = (nAbsBits & 0x7FFFFFu) | 0x800000u;

    // x x 2/pi mod 4 = nMant x W x 2^-126 mod 4 (the window of the exponent), mod 2^128.
    const CReductionWindow& w = kWindows[static_cast<size_t>(nExp - kFirstExponent)];
    const unsigned __int128 p = static_cast<unsigned __int128>(w.nLow) * nMant +
                                (static_cast<unsigned __int128>(w.nHigh * nMant) << 64);

    // Top two bits: the quadrant; the next 64: the fraction, read as signed so that a
    // fraction of a half or more counts towards the next quadrant.
    const int64_t nFrac = static_cast<int64_t>(static_cast<uint64_t>(p >> 62));
    const int n = static_cast<int>(p >> 126) + static_cast<int>(static_cast<uint64_t>(nFrac) >> 63);

    // r = fraction x pi/2, a fixed-point number with 126 bits after the point.
    const __int128 r = static_cast<__int128>(nFrac) * kPiOver2Fixed;
    const unsigned __int128 nNeg = static_cast<unsigned __int128>(r >> 127);  // all ones when negative
    unsigned __int128 a = (static_cast<unsigned __int128>(r) ^ nNeg) - nNeg;
    float f = 0.0f;
    if (a != 0) {
        const uint64_t nHigh = static_cast<uint64_t>(a >> 64);
        const int nZeros = nHigh ? std::countl_zero(nHigh) : 64 + std::countl_zero(static_cast<uint64_t>(a));
        a <<= nZeros;
        // 63 leading bits and a sticky bit for what lies below them: one rounding.
        const uint64_t nTop = static_cast<uint64_t>(a >> 65) |
                              static_cast<uint64_t>(static_cast<uint64_t>(a) != 0 || ((a >> 64) & 1));
        // |r| = nTop x 2^(65 - nZeros - 126).
        f = static_cast<float>(static_cast<int64_t>(nTop)) * PowerOfTwo(-61) * PowerOfTwo(-nZeros);
        f = FromBits(Bits(f) ^ (static_cast<uint32_t>(nNeg) & 0x80000000u));
    }
    *pR = f;
    return n & 3;
}

// |x| with its quadrant: r = x and n = 0 below pi/4.
int Reduce(float x, float* pR)
{
    const uint32_t nAbs = Bits(x) & 0x7FFFFFFFu;
    if (nAbs < 0x3F490FDBu) {  // |x| < pi/4
        *pR = FromBits(nAbs);
        return 0;
    }
    return ReduceLarge(nAbs, pR);
}

// sin and cos of |r| <= pi/4.
float SinKernel(float r)
{
    constexpr float S1 = -1.6666667163e-01f, S2 = 8.3333337680e-03f, S3 = -1.9841270114e-04f,
                    S4 = 2.7557314297e-06f;
    const float z = r * r;
    const float p = S1 + z * (S2 + z * (S3 + z * S4));
    return r + (r * z) * p;
}

float CosKernel(float r)
{
    constexpr float C1 = 4.1666667908e-02f, C2 = -1.3888889225e-03f, C3 = 2.4801587642e-05f,
                    C4 = -2.7557314297e-07f;
    const float z = r * r;
    const float hz = 0.5f * z;
    const float w = 1.0f - hz;
    // 1 - hz loses the low bits of hz; (1 - w) - hz gives them back.
    return w + (((1.0f - w) - hz) + (z * z) * (C1 + z * (C2 + z * (C3 + z * C4))));
}

void SinCosImpl(float x, float* pS, float* pC)
{
    if ((Bits(x) & 0x7F800000u) == 0x7F800000u) {  // infinite or NaN
        *pS = *pC = x - x;
        return;
    }
    float r;
    const int n = Reduce(x, &r);
    const float s = SinKernel(r), c = CosKernel(r);
    // Quadrant n: sin is (s, c, -s, -c)[n], cos is (c, -s, -c, s)[n]; sin is odd.
    const uint32_t nOdd = 0u - static_cast<uint32_t>(n & 1);
    const uint32_t nSinSign = (static_cast<uint32_t>(n & 2) << 30) ^ (Bits(x) & 0x80000000u);
    const uint32_t nCosSign = static_cast<uint32_t>((n + 1) & 2) << 30;
    *pS = FromBits(((Bits(c) & nOdd) | (Bits(s) & ~nOdd)) ^ nSinSign);
    *pC = FromBits(((Bits(s) & nOdd) | (Bits(c) & ~nOdd)) ^ nCosSign);
}

float TanImpl(float x)
{
    if ((Bits(x) & 0x7F800000u) == 0x7F800000u)
        return x - x;
    float r;
    const int n = Reduce(x, &r);
    const float s = SinKernel(r), c = CosKernel(r);
    const float t = (n & 1) ? -c / s : s / c;
    return (Bits(x) >> 31) ? -t : t;
}

// ---------------------------------------------------------------------------------------
// Inverse functions

constexpr float kPio2Hi = 1.57079637e+00f;   // 0x3FC90FDB, pi/2 rounded
constexpr float kPio2Lo = -4.37113883e-08f;  // 0xB33BBD2E, pi/2 - kPio2Hi
constexpr float kPio4Hi = 7.85398185e-01f;   // kPio2Hi / 2
constexpr float kPi = 3.14159274e+00f;       // 2 x kPio2Hi, pi rounded
constexpr float kPiLo = -8.74227766e-08f;    // pi - kPi

// asin(x) = x + x x R(x^2) on [-0.5, 0.5].
float AsinRatio(float t)
{
    constexpr float pS0 = 1.6666667163e-01f, pS1 = -3.2556581497e-01f, pS2 = 2.0121252537e-01f,
                    pS3 = -4.0055535734e-02f, pS4 = 7.9153501429e-04f, pS5 = 3.4793309169e-05f,
                    qS1 = -2.4033949375e+00f, qS2 = 2.0209457874e+00f, qS3 = -6.8828397989e-01f,
                    qS4 = 7.7038154006e-02f;
    const float p = t * (pS0 + t * (pS1 + t * (pS2 + t * (pS3 + t * (pS4 + t * pS5)))));
    const float q = 1.0f + t * (qS1 + t * (qS2 + t * (qS3 + t * qS4)));
    return p / q;
}

// s with the low 12 bits of its mantissa cleared (its square is exact), and the
// remainder c with s + c = sqrt(t) to about twice float precision.
inline float SplitRoot(float t, float s, float* pC)
{
    const float h = FromBits(Bits(s) & 0xFFFFF000u);
    *pC = (t - h * h) / (s + h);
    return h;
}

float AsinImpl(float x)
{
    const uint32_t nAbs = Bits(x) & 0x7FFFFFFFu;
    if (nAbs >= 0x3F800000u) {
        if (nAbs == 0x3F800000u)
            return x * kPio2Hi + x * kPio2Lo;
        return (x - x) / (x - x);  // |x| > 1 or NaN
    }
    if (nAbs < 0x3F000000u) {  // |x| < 0.5
        if (nAbs < 0x39800000u)  // |x| < 2^-12: asin x = x in float
            return x;
        return x + x * AsinRatio(x * x);
    }
    // asin |x| = pi/2 - 2 asin(sqrt((1 - |x|) / 2))
    const float t = (1.0f - FromBits(nAbs)) * 0.5f;
    const float r = AsinRatio(t);
    const float s = __builtin_sqrtf(t);
    float f;
    if (nAbs >= 0x3F79999Au) {  // |x| >= 0.975
        f = kPio2Hi - (2.0f * (s + s * r) - kPio2Lo);
    } else {
        float c;
        const float h = SplitRoot(t, s, &c);
        const float p = 2.0f * s * r - (kPio2Lo - 2.0f * c);
        const float q = kPio4Hi - 2.0f * h;
        f = kPio4Hi - (p - q);
    }
    return (Bits(x) >> 31) ? -f : f;
}

float AcosImpl(float x)
{
    const uint32_t nAbs = Bits(x) & 0x7FFFFFFFu;
    if (nAbs >= 0x3F800000u) {
        if (nAbs == 0x3F800000u)
            return (Bits(x) >> 31) ? kPi + 2.0f * kPio2Lo : 0.0f;
        return (x - x) / (x - x);
    }
    if (nAbs < 0x3F000000u) {  // |x| < 0.5
        if (nAbs < 0x32800000u)  // |x| < 2^-26
            return kPio2Hi + kPio2Lo;
        return kPio2Hi - (x - (kPio2Lo - x * AsinRatio(x * x)));
    }
    if (Bits(x) >> 31) {  // x <= -0.5: pi - 2 asin(sqrt((1 + x) / 2))
        const float t = (1.0f + x) * 0.5f;
        const float s = __builtin_sqrtf(t);
        const float w = AsinRatio(t) * s - kPio2Lo;
        return kPi - 2.0f * (s + w);
    }
    // x >= 0.5: 2 asin(sqrt((1 - x) / 2))
    const float t = (1.0f - x) * 0.5f;
    const float s = __builtin_sqrtf(t);
    float c;
    const float h = SplitRoot(t, s, &c);
    return 2.0f * (h + (AsinRatio(t) * s + c));
}

// atan of a finite x.
float AtanImpl(float x)
{
    static constexpr float kAtanHi[4] = {4.63647604e-01f, 7.85398185e-01f, 9.82793748e-01f, 1.57079637e+00f};
    static constexpr uint32_t kAtanLoBits[4] = {0x31AC376Au, 0xB2BBBD2Eu, 0xB2D7E096u, 0xB33BBD2Eu};
    constexpr float aT[11] = {3.3333334327e-01f,  -2.0000000298e-01f, 1.4285714924e-01f,  -1.1111110449e-01f,
                              9.0908870101e-02f,  -7.6918758452e-02f, 6.6610731184e-02f,  -5.8335702866e-02f,
                              4.9768779427e-02f,  -3.6531571299e-02f, 1.6285819933e-02f};
    const uint32_t nAbs = Bits(x) & 0x7FFFFFFFu;
    if (nAbs >= 0x4C800000u) {  // |x| >= 2^26: atan x = +-pi/2 in float
        const float f = kAtanHi[3] + FromBits(kAtanLoBits[3]);
        return (Bits(x) >> 31) ? -f : f;
    }
    int id;
    float a;
    if (nAbs < 0x3EE00000u) {  // |x| < 0.4375
        if (nAbs < 0x39800000u)  // |x| < 2^-12
            return x;
        id = -1;
        a = x;
    } else {
        a = FromBits(nAbs);
        if (nAbs < 0x3F980000u) {  // |x| < 1.1875
            if (nAbs < 0x3F300000u) {  // 0.4375 <= |x| < 0.6875
                id = 0;
                a = (2.0f * a - 1.0f) / (2.0f + a);
            } else {  // 0.6875 <= |x| < 1.1875
                id = 1;
                a = (a - 1.0f) / (a + 1.0f);
            }
        } else if (nAbs < 0x401C0000u) {  // |x| < 2.4375
            id = 2;
            a = (a - 1.5f) / (1.0f + 1.5f * a);
        } else {  // 2.4375 <= |x| < 2^26
            id = 3;
            a = -1.0f / a;
        }
    }
    const float z = a * a;
    const float w = z * z;
    const float s1 = z * (aT[0] + w * (aT[2] + w * (aT[4] + w * (aT[6] + w * (aT[8] + w * aT[10])))));
    const float s2 = w * (aT[1] + w * (aT[3] + w * (aT[5] + w * (aT[7] + w * aT[9]))));
    if (id < 0)
        return a - a * (s1 + s2);
    const float f = kAtanHi[id] - ((a * (s1 + s2) - FromBits(kAtanLoBits[id])) - a);
    return (Bits(x) >> 31) ? -f : f;
}

float Atan2Impl(float y, float x)
{
    const uint32_t nX = Bits(x), nY = Bits(y);
    const uint32_t nAbsX = nX & 0x7FFFFFFFu, nAbsY = nY & 0x7FFFFFFFu;
    if (nAbsX > 0x7F800000u || nAbsY > 0x7F800000u)
        return x + y;  // NaN
    if (nX == 0x3F800000u)
        return AtanImpl(y);  // x = 1
    const int m = static_cast<int>(((nY >> 31) & 1) | ((nX >> 30) & 2));  // 2 x sign(x) + sign(y)

    if (nAbsY == 0) {  // y = +-0
        switch (m) {
        case 0:
        case 1: return y;                  // atan2(+-0, +anything) = +-0
        case 2: return kPi;                // atan2(+0, -anything) = pi
        default: return -kPi;              // atan2(-0, -anything) = -pi
        }
    }
    if (nAbsX == 0)  // x = +-0, y != 0
        return (nY >> 31) ? -kPio2Hi : kPio2Hi;
    if (nAbsX == 0x7F800000u) {  // x = +-inf
        if (nAbsY == 0x7F800000u) {
            switch (m) {
            case 0: return kPio4Hi;
            case 1: return -kPio4Hi;
            case 2: return 3.0f * kPio4Hi;
            default: return -3.0f * kPio4Hi;
            }
        }
        switch (m) {
        case 0: return 0.0f;
        case 1: return -0.0f;
        case 2: return kPi;
        default: return -kPi;
        }
    }
    if (nAbsY == 0x7F800000u)  // y = +-inf, x finite
        return (nY >> 31) ? -kPio2Hi : kPio2Hi;

    // Both finite and non-zero: atan |y / x|, guarding the quotient's overflow and underflow.
    const int k = static_cast<int>(nAbsY >> 23) - static_cast<int>(nAbsX >> 23);
    float z;
    if (k > 26)  // |y / x| > 2^26
        z = kPio2Hi + 0.5f * kPio2Lo;
    else if (k < -26 && (nX >> 31))  // |y| / |x| < 2^-26 with x < 0
        z = 0.0f;
    else
        z = AtanImpl(FromBits(nAbsY) / FromBits(nAbsX));
    switch (m) {
    case 0: return z;
    case 1: return -z;
    case 2: return kPi - (z - kPiLo);
    default: return (z - kPiLo) - kPi;
    }
}

// Exact remainder, by long division of the mantissas in integers.
float FmodImpl(float x, float y)
{
    const uint32_t nX = Bits(x), nY = Bits(y);
    const uint32_t nSign = nX & 0x80000000u;
    uint32_t nAbsX = nX & 0x7FFFFFFFu;
    const uint32_t nAbsY = nY & 0x7FFFFFFFu;
    if (nAbsY == 0 || nAbsX >= 0x7F800000u || nAbsY > 0x7F800000u)
        return (x * y) / (x * y);  // y = 0, x infinite or NaN, y NaN
    if (nAbsX < nAbsY)
        return x;  // |x| < |y| (also y infinite)
    if (nAbsX == nAbsY)
        return FromBits(nSign);  // +-0 with the sign of x

    // Mantissas as integers with their exponents; sub-normals normalised.
    auto unpack = [](uint32_t nAbs, uint32_t* pMant) {
        int e = static_cast<int>(nAbs >> 23);
        uint32_t m = nAbs & 0x7FFFFFu;
        if (e == 0) {
            e = 1;
            while (m < 0x800000u) {
                m <<= 1;
                --e;
            }
        } else {
            m |= 0x800000u;
        }
        *pMant = m;
        return e;
    };
    uint32_t mx, my;
    int ex = unpack(nAbsX, &mx);
    const int ey = unpack(nAbsY, &my);

    for (; ex > ey; --ex) {
        if (mx >= my) {
            mx -= my;
            if (mx == 0)
                return FromBits(nSign);
        }
        mx <<= 1;
    }
    if (mx >= my) {
        mx -= my;
        if (mx == 0)
            return FromBits(nSign);
    }
    while (mx < 0x800000u) {
        mx <<= 1;
        --ex;
    }
    if (ex > 0) {
        nAbsX = (static_cast<uint32_t>(ex) << 23) | (mx & 0x7FFFFFu);
    } else {  // a sub-normal result: exact, since it is smaller than |y|
        nAbsX = mx >> (1 - ex);
    }
    return FromBits(nSign | nAbsX);
}

}  // namespace

// ---------------------------------------------------------------------------------------

float SimSin(float x)
{
    CPinnedArithmetic pin;
    Fence(x);
    float s, c;
    SinCosImpl(x, &s, &c);
    Fence(s);
    return s;
}

float SimCos(float x)
{
    CPinnedArithmetic pin;
    Fence(x);
    float s, c;
    SinCosImpl(x, &s, &c);
    Fence(c);
    return c;
}

void SimSinCos(float x, float* pS, float* pC)
{
    CPinnedArithmetic pin;
    Fence(x);
    float s, c;
    SinCosImpl(x, &s, &c);
    Fence(s);
    Fence(c);
    *pS = s;
    *pC = c;
}

void SimSinCosEach(int n, const float* pX, float* pS, float* pC)
{
    CPinnedArithmetic pin;
    for (int i = 0; i < n; ++i) {
        float x = pX[i];
        Fence(x);
        float s, c;
        SinCosImpl(x, &s, &c);
        Fence(s);
        Fence(c);
        pS[i] = s;
        pC[i] = c;
    }
}

float SimTan(float x)
{
    CPinnedArithmetic pin;
    Fence(x);
    float t = TanImpl(x);
    Fence(t);
    return t;
}

float SimAsin(float x)
{
    CPinnedArithmetic pin;
    Fence(x);
    float f = AsinImpl(x);
    Fence(f);
    return f;
}

float SimAcos(float x)
{
    CPinnedArithmetic pin;
    Fence(x);
    float f = AcosImpl(x);
    Fence(f);
    return f;
}

float SimAtan2(float y, float x)
{
    CPinnedArithmetic pin;
    Fence(y);
    Fence(x);
    float f = Atan2Impl(y, x);
    Fence(f);
    return f;
}

void SimAsinAndTwoAtan2(float fAsin, const float afY[2], const float afX[2], float* pAsin, float afAtan2[2])
{
    CPinnedArithmetic pin;
    Fence(fAsin);
    float a = AsinImpl(fAsin);
    Fence(a);
    for (int i = 0; i < 2; ++i) {
        float y = afY[i], x = afX[i];
        Fence(y);
        Fence(x);
        float f = Atan2Impl(y, x);
        Fence(f);
        afAtan2[i] = f;
    }
    *pAsin = a;
}

float SimFmod(float x, float y)
{
    // Integers only, but the NaN cases compute.
    CPinnedArithmetic pin;
    Fence(x);
    Fence(y);
    float f = FmodImpl(x, y);
    Fence(f);
    return f;
}
