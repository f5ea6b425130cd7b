// The rasteriser's pixel code, shared by SoftRaster.cpp (the triangle set-up
// and the general code) and the files that compile the fast rows, one blend
// kind each (RasterRowsOpaque.cpp, RasterRowsAlpha.cpp, RasterRowsAdd.cpp): the
// rows are most of the rasteriser's code, and apart they compile side by side.
#pragma once

#include "SoftRaster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include <emmintrin.h>
#include <immintrin.h>
#include <xmmintrin.h>

namespace kvd3d {

static inline uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
static inline uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }
static inline uint32_t Expand4(uint32_t v) { return (v << 4) | v; }

static inline uint32_t DecodeFast(PixelFormat format, uint32_t p)
{
    switch (format) {
    case PixelFormat::R5G6B5:
        return 0xFF000000u | Expand5(p >> 11) << 16 | Expand6((p >> 5) & 63) << 8 | Expand5(p & 31);
    case PixelFormat::X1R5G5B5:
        return 0xFF000000u | Expand5((p >> 10) & 31) << 16 | Expand5((p >> 5) & 31) << 8 | Expand5(p & 31);
    case PixelFormat::A1R5G5B5:
        return ((p & 0x8000) ? 0xFF000000u : 0u) | Expand5((p >> 10) & 31) << 16 |
               Expand5((p >> 5) & 31) << 8 | Expand5(p & 31);
    case PixelFormat::A4R4G4B4:
        return Expand4(p >> 12) << 24 | Expand4((p >> 8) & 15) << 16 | Expand4((p >> 4) & 15) << 8 |
               Expand4(p & 15);
    case PixelFormat::X8R8G8B8:
    case PixelFormat::R8G8B8: return 0xFF000000u | (p & 0xFFFFFF);
    case PixelFormat::A8R8G8B8: return p;
    default: return 0xFF000000u;
    }
}

static inline uint32_t EncodeFast(PixelFormat format, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    switch (format) {
    case PixelFormat::R5G6B5: return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    case PixelFormat::X1R5G5B5: return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    case PixelFormat::A1R5G5B5: return (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    case PixelFormat::A4R4G4B4: return (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4);
    case PixelFormat::X8R8G8B8:
    case PixelFormat::R8G8B8: return r << 16 | g << 8 | b;
    case PixelFormat::A8R8G8B8: return a << 24 | r << 16 | g << 8 | b;
    default: return 0;
    }
}

static inline uint32_t ReadRaw(const uint8_t* p, int bpp)
{
    switch (bpp) {
    case 1: return p[0];
    case 2: { uint16_t v; std::memcpy(&v, p, 2); return v; }
    case 3: return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    case 4: { uint32_t v; std::memcpy(&v, p, 4); return v; }
    default: return 0;
    }
}

static inline void WriteRaw(uint8_t* p, int bpp, uint32_t v)
{
    switch (bpp) {
    case 1: p[0] = uint8_t(v); break;
    case 2: { uint16_t w = uint16_t(v); std::memcpy(p, &w, 2); break; }
    case 3: p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); break;
    case 4: std::memcpy(p, &v, 4); break;
    default: break;
    }
}

// ---- Helpers ---------------------------------------------------------------------

static inline int32_t Clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
// A 16.16 colour value stepped in unsigned arithmetic to 0..255.
static inline int32_t Channel(uint32_t acc) { return Clamp255(int32_t(acc) >> 16); }
// A 15-bit-fraction depth less the bias to the 16-bit buffer's range.
// How a depth buffer holds its values: depth 0..1 becomes 0..nMax, stepped
// in fixed point with nShift fraction bits; a bias step of the 16-bit buffer
// is nBiasScale steps of a deeper one.
struct DepthLayout {
    int nBytes = 2;
    int32_t nShift = 15;
    uint32_t nMax = 65535;
    int64_t nBiasScale = 1;
    double scale = 65535.0 * 32768.0;
    double half = 16384.0;
};
static inline DepthLayout LayoutOfDepth(PixelFormat format)
{
    DepthLayout d;
    if (format == PixelFormat::Depth24) {
        d.nBytes = 3; d.nShift = 7; d.nMax = 0xFFFFFFu; d.nBiasScale = 256;
        d.scale = 16777215.0 * 128.0; d.half = 64.0;
    } else if (format == PixelFormat::Depth32) {
        d.nBytes = 4; d.nShift = 1; d.nMax = 0xFFFFFFFFu; d.nBiasScale = 65536;
        d.scale = 4294967295.0 * 2.0; d.half = 1.0;
    }
    return d;
}
static inline uint32_t DepthOfLayout(int64_t z, int32_t bias, const DepthLayout& d)
{
    int64_t v = (z >> d.nShift) - int64_t(bias) * d.nBiasScale;
    return uint32_t(v < 0 ? 0 : (v > int64_t(d.nMax) ? int64_t(d.nMax) : v));
}
static inline uint32_t DepthOf(int64_t z, int32_t bias)
{
    int64_t v = (z >> 15) - bias;
    return uint32_t(v < 0 ? 0 : (v > 65535 ? 65535 : v));
}
// a * b / 255, rounded, for a and b in 0..255.
static inline uint32_t Mul255(uint32_t a, uint32_t b)
{
    uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// A float to an integer with saturation; NaN gives lo.
static inline int64_t SatToInt64(double v, double lo, double hi)
{
    v = v >= lo ? v : lo; // NaN gives lo
    v = v <= hi ? v : hi;
    return int64_t(v);
}

static inline int64_t FloorDiv(int64_t a, int64_t b) // b > 0
{
    if (a == int64_t(int32_t(a)) && b == int64_t(int32_t(b))) { // the common case, in cheaper 32-bit division
        int32_t q32 = int32_t(a) / int32_t(b);
        if ((int32_t(a) % int32_t(b)) != 0 && a < 0) --q32;
        return q32;
    }
    int64_t q = a / b;
    if ((a % b) != 0 && a < 0) --q;
    return q;
}

// floor(v) for |v| < 2^62, without a library call.
static inline int64_t FloorToInt(double v)
{
    const int64_t i = int64_t(v);
    return double(i) > v ? i - 1 : i;
}

// x and y within kMaxScreenCoord, z and rhw finite (a NaN fails every test).
static inline bool Finite(const ScreenVertex& v)
{
    const __m128 a = _mm_and_ps(_mm_loadu_ps(&v.x), _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    const __m128 limit = _mm_setr_ps(kMaxScreenCoord, kMaxScreenCoord, 3.40282347e38f, 3.40282347e38f);
    return _mm_movemask_ps(_mm_cmple_ps(a, limit)) == 0xF;
}

static inline bool CompareDepth(uint8_t func, uint32_t z, uint32_t stored)
{
    switch (func) {
    case CmpNever: return false;
    case CmpLess: return z < stored;
    case CmpEqual: return z == stored;
    case CmpLessEqual: return z <= stored;
    case CmpGreater: return z > stored;
    case CmpNotEqual: return z != stored;
    case CmpGreaterEqual: return z >= stored;
    default: return true;
    }
}

// The fog value (0 all fog .. 255 none) of a pixel under table fog, from its
// z and 1/w: its eye depth taken back through the projection, linear between
// the table's start and end.
static inline int32_t TableFog(const RasterState& st, double z, double rhw)
{
    const float q = float(rhw);
    float eye;
    if (st.projZW != 0.0f && q != 0.0f) eye = (1.0f / q - st.projWW) / st.projZW;
    else if (st.projZZ != 0.0f) eye = (float(z) - st.projWZ) / st.projZZ;
    else eye = float(z);
    const float f = LinearFog(eye, st.fogTableStart, st.fogTableEnd, st.fogTableEnd - st.fogTableStart);
    return int32_t(f * 255.0f);
}

// ---- Texture sampling ---------------------------------------------------------------

namespace pixels {


struct Sampler {
    const TextureView* pView = nullptr;
    const uint8_t* pBits = nullptr;
    int32_t nPitch = 0, nWidth = 1, nHeight = 1, nBpp = 2;
    PixelFormat format = PixelFormat::R5G6B5;
    bool bPow2U = false, bPow2V = false;
    bool bLinear = false, bKey = false, bHasAlpha = false;
    const uint32_t* pPalette = nullptr; // palettised formats
    bool bNibbles = false;              // 4 bits a texel
    uint8_t addressU = AddrWrap, addressV = AddrWrap;

    bool Init(const TextureView* pTex, const RasterState& state, bool bKeyEnabled)
    {
        pView = pTex;
        if (!pTex || !pTex->pixels.IsValid()) return false;
        pBits = pTex->pixels.pBits;
        nPitch = pTex->pixels.nPitch;
        nWidth = pTex->pixels.nWidth;
        nHeight = pTex->pixels.nHeight;
        format = pTex->pixels.format;
        nBpp = BytesPerPixel(format);
        bPow2U = (nWidth & (nWidth - 1)) == 0;
        bPow2V = (nHeight & (nHeight - 1)) == 0;
        bLinear = state.bLinearMag || state.bLinearMin;
        bKey = bKeyEnabled && pTex->bColorKey;
        bHasAlpha = FormatHasAlpha(format);
        pPalette = IsPalettised(format) ? pTex->pPalette : nullptr;
        if (IsPalettised(format) && !pPalette) return false;
        bNibbles = format == PixelFormat::P4;
        if (IsDepthFormat(format)) return false;
        addressU = state.addressU;
        addressV = state.addressV;
        return true;
    }

    static inline int32_t Address(int64_t t, int32_t size, bool bPow2, uint8_t mode)
    {
        switch (mode) {
        case AddrMirror: {
            int64_t period = int64_t(size) * 2;
            int64_t m = t % period;
            if (m < 0) m += period;
            return int32_t(m < size ? m : period - 1 - m);
        }
        case AddrClamp:
        case AddrBorder: return int32_t(t < 0 ? 0 : (t >= size ? size - 1 : t));
        default:
            if (bPow2) return int32_t(t & (size - 1));
            {
                int64_t m = t % size;
                return int32_t(m < 0 ? m + size : m);
            }
        }
    }

    inline uint32_t Raw(int32_t x, int32_t y) const
    {
        if (bNibbles) {
            uint8_t v = pBits[intptr_t(y) * nPitch + (x >> 1)];
            return (x & 1) ? (v & 0x0Fu) : (v >> 4u);
        }
        return ReadRaw(pBits + intptr_t(y) * nPitch + intptr_t(x) * nBpp, nBpp);
    }
    inline uint32_t Decode(uint32_t raw) const { return pPalette ? pPalette[raw & 0xFF] : DecodeFast(format, raw); }
    inline bool Keyed(uint32_t raw) const { return raw >= pView->dwKeyLow && raw <= pView->dwKeyHigh; }

    // u and v in texels (1.0 = one texel), 16.16 fixed. Returns false when the
    // texel is keyed out.
    inline bool Sample(int64_t fu, int64_t fv, uint32_t* pArgb) const
    {
        if (!bLinear) {
            int32_t x = Address(fu >> 16, nWidth, bPow2U, addressU);
            int32_t y = Address(fv >> 16, nHeight, bPow2V, addressV);
            uint32_t raw = Raw(x, y);
            if (bKey && Keyed(raw)) return false;
            *pArgb = Decode(raw);
            return true;
        }
        if (bKey) {
            uint32_t raw = Raw(Address(fu >> 16, nWidth, bPow2U, addressU),
                               Address(fv >> 16, nHeight, bPow2V, addressV));
            if (Keyed(raw)) return false;
        }
        fu -= 32768;
        fv -= 32768;
        int64_t tx = fu >> 16, ty = fv >> 16;
        uint32_t wx = uint32_t(fu >> 8) & 0xFF, wy = uint32_t(fv >> 8) & 0xFF;
        int32_t x0 = Address(tx, nWidth, bPow2U, addressU), x1 = Address(tx + 1, nWidth, bPow2U, addressU);
        int32_t y0 = Address(ty, nHeight, bPow2V, addressV), y1 = Address(ty + 1, nHeight, bPow2V, addressV);
        uint32_t c00 = Decode(Raw(x0, y0)), c10 = Decode(Raw(x1, y0));
        uint32_t c01 = Decode(Raw(x0, y1)), c11 = Decode(Raw(x1, y1));
        uint32_t w00 = (256 - wx) * (256 - wy), w10 = wx * (256 - wy), w01 = (256 - wx) * wy, w11 = wx * wy;
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            uint32_t c = ((c00 >> shift) & 0xFF) * w00 + ((c10 >> shift) & 0xFF) * w10 +
                         ((c01 >> shift) & 0xFF) * w01 + ((c11 >> shift) & 0xFF) * w11;
            out |= ((c + 32768) >> 16) << shift;
        }
        *pArgb = out;
        return true;
    }
};

// Interpolated values at one pixel.
struct PixelIn {
    int32_t r, g, b, a, sr, sg, sb, fog; // 0..255
    int64_t u0, v0, u1, v1;             // in texels, 16.16 fixed
    uint32_t z;                          // 0..65535
};

struct PixelContext {
    const RasterState* pState;
    uint8_t* pTarget;
    int32_t nTargetPitch;
    int nBpp;
    PixelFormat format;
    uint8_t* pDepth;
    int32_t nDepthPitch;
    DepthLayout depth;
    // One past the last byte of the rows being drawn: full groups of eight
    // may read, and write back unchanged, pixels past a span's end up to here
    // (never into rows that another thread may be drawing).
    const uint8_t* pTargetEnd;
    const uint8_t* pDepthEnd;
    Sampler tex[2];
    bool bTex0 = false, bTex1 = false;
    bool bFastKey = false;     // fast spans: the first texture's colour key applies
    bool bTexIndex16 = false;  // fast spans: every texel index of the first texture fits 16 bits
    bool bTexIndexPairs = false; // and its columns, rows and row pitch each fit 15 bits
    // With bTexIndexPairs: the masks of a texel's column (low half of a 32-bit lane) and row
    // (high half), and the weights 1 and the row pitch that turn the two into its index.
    __m128i texColumnMask{}, texRowMask{}, texIndexWeights{};
    bool bTex4444 = false;     // fast spans: the first texture is 4-4-4-4 (point sampled), else 5-6-5
    uint32_t fogR, fogG, fogB;
    uint64_t* pCounter;
};

static inline uint32_t BlendFactor(uint8_t f, uint32_t sc, uint32_t sa, uint32_t dc, uint32_t da)
{
    switch (f) {
    case BlendZero: return 0;
    case BlendOne: return 255;
    case BlendSrcColor: return sc;
    case BlendInvSrcColor: return 255 - sc;
    case BlendSrcAlpha: return sa;
    case BlendInvSrcAlpha: return 255 - sa;
    case BlendDestAlpha: return da;
    case BlendInvDestAlpha: return 255 - da;
    case BlendDestColor: return dc;
    case BlendInvDestColor: return 255 - dc;
    case BlendSrcAlphaSat: return std::min(sa, 255 - da);
    default: return 255;
    }
}

static inline int64_t TexelFixed(double t)
{
    // Saturate far outside any texture; wrapping of huge coordinates is moot.
    return SatToInt64(t * 65536.0, -1.0e13, 1.0e13);
}

// Stage 0: the texel (0xAARRGGBB) with the diffuse colour by the blend mode.
__attribute__((always_inline)) static inline void TextureBlend(uint8_t mode, bool bTexAlpha, uint32_t t, uint32_t& r, uint32_t& g, uint32_t& b,
                                uint32_t& a)
{
    uint32_t ta = t >> 24, tr = (t >> 16) & 0xFF, tg = (t >> 8) & 0xFF, tb = t & 0xFF;
    switch (mode) {
    case TexDecal:
    case TexDecalMask:
    case TexCopy: r = tr; g = tg; b = tb; a = ta; break;
    case TexDecalAlpha:
        r = Mul255(r, 255 - ta) + Mul255(tr, ta);
        g = Mul255(g, 255 - ta) + Mul255(tg, ta);
        b = Mul255(b, 255 - ta) + Mul255(tb, ta);
        break;
    case TexModulateAlpha:
        r = Mul255(r, tr); g = Mul255(g, tg); b = Mul255(b, tb); a = Mul255(a, ta);
        break;
    case TexAdd:
        r = std::min(255u, r + tr); g = std::min(255u, g + tg); b = std::min(255u, b + tb);
        break;
    default: // modulate: the texture's alpha when it has one
        r = Mul255(r, tr); g = Mul255(g, tg); b = Mul255(b, tb);
        if (bTexAlpha) a = ta;
        break;
    }
}

template <bool Textured>
static inline void ShadePixel(PixelContext& ctx, int32_t x, int32_t y, const PixelIn& in)
{
    const RasterState& st = *ctx.pState;
    uint8_t* pZ = nullptr;
    uint32_t z = in.z;
    if (ctx.pDepth) {
        pZ = ctx.pDepth + intptr_t(y) * ctx.nDepthPitch + intptr_t(x) * ctx.depth.nBytes;
        if (!CompareDepth(st.zFunc, z, ReadRaw(pZ, ctx.depth.nBytes))) return;
    }
    uint32_t r = uint32_t(in.r), g = uint32_t(in.g), b = uint32_t(in.b), a = uint32_t(in.a);
    if constexpr (Textured) {
        if (ctx.bTex0) {
            uint32_t t;
            if (!ctx.tex[0].Sample(in.u0, in.v0, &t)) return;
            TextureBlend(st.texBlend, ctx.tex[0].bHasAlpha, t, r, g, b, a);
        }
        if (ctx.bTex1) {
            uint32_t t;
            if (!ctx.tex[1].Sample(in.u1, in.v1, &t)) return;
            uint32_t tr = (t >> 16) & 0xFF, tg = (t >> 8) & 0xFF, tb = t & 0xFF;
            switch (st.stage1Op) {
            case OpSelectArg1: r = tr; g = tg; b = tb; break;
            case OpSelectArg2: break;
            case OpModulate: r = Mul255(r, tr); g = Mul255(g, tg); b = Mul255(b, tb); break;
            case OpModulate2x:
            case OpModulate4x: {
                uint32_t s = st.stage1Op == OpModulate2x ? 1 : 2;
                r = std::min(255u, Mul255(r, tr) << s);
                g = std::min(255u, Mul255(g, tg) << s);
                b = std::min(255u, Mul255(b, tb) << s);
                break;
            }
            case OpAdd:
                r = std::min(255u, r + tr); g = std::min(255u, g + tg); b = std::min(255u, b + tb);
                break;
            default: break;
            }
        }
    }
    if (st.bSpecular) {
        r = std::min(255u, r + uint32_t(in.sr));
        g = std::min(255u, g + uint32_t(in.sg));
        b = std::min(255u, b + uint32_t(in.sb));
    }
    if (st.bAlphaTest) {
        uint32_t ref = st.alphaRef;
        bool pass;
        switch (st.alphaFunc) {
        case CmpNever: pass = false; break;
        case CmpLess: pass = a < ref; break;
        case CmpEqual: pass = a == ref; break;
        case CmpLessEqual: pass = a <= ref; break;
        case CmpGreater: pass = a > ref; break;
        case CmpNotEqual: pass = a != ref; break;
        case CmpGreaterEqual: pass = a >= ref; break;
        default: pass = true; break;
        }
        if (!pass) return;
    }
    if (st.bFog) {
        uint32_t f = uint32_t(in.fog), nf = 255 - f;
        r = Mul255(r, f) + Mul255(ctx.fogR, nf);
        g = Mul255(g, f) + Mul255(ctx.fogG, nf);
        b = Mul255(b, f) + Mul255(ctx.fogB, nf);
    }
    uint8_t* pPixel = ctx.pTarget + intptr_t(y) * ctx.nTargetPitch + intptr_t(x) * ctx.nBpp;
    if (st.bAlphaBlend) {
        uint32_t d = DecodeFast(ctx.format, ReadRaw(pPixel, ctx.nBpp));
        uint32_t dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF, da = d >> 24;
        uint8_t sf = st.srcBlend, df = st.destBlend;
        if (sf == BlendBothSrcAlpha) { sf = BlendSrcAlpha; df = BlendInvSrcAlpha; }
        else if (sf == BlendBothInvSrcAlpha) { sf = BlendInvSrcAlpha; df = BlendSrcAlpha; }
        uint32_t nr = Mul255(r, BlendFactor(sf, r, a, dr, da)) + Mul255(dr, BlendFactor(df, r, a, dr, da));
        uint32_t ng = Mul255(g, BlendFactor(sf, g, a, dg, da)) + Mul255(dg, BlendFactor(df, g, a, dg, da));
        uint32_t nb = Mul255(b, BlendFactor(sf, b, a, db, da)) + Mul255(db, BlendFactor(df, b, a, db, da));
        uint32_t na = Mul255(a, BlendFactor(sf, a, a, da, da)) + Mul255(da, BlendFactor(df, a, a, da, da));
        r = std::min(255u, nr); g = std::min(255u, ng); b = std::min(255u, nb); a = std::min(255u, na);
    }
    WriteRaw(pPixel, ctx.nBpp, EncodeFast(ctx.format, r, g, b, a));
    if (pZ && st.bZWrite) WriteRaw(pZ, ctx.depth.nBytes, z);
    ++*ctx.pCounter;
}


// The common cases of the landscape, the water and the models, made fast: a
// 5-6-5 target, no alpha test, specular or second stage, blending by source
// alpha or additive (or none), depth LESSEQUAL (or none), and no texture, a
// 5-6-5 texture or a point-sampled 4-4-4-4 one (the water), with power-of-two
// sides and wrapping. It computes exactly what ShadePixel computes for the
// same inputs.
// 1 source alpha over the destination, 2 additive, 3 both the source and the
// destination by the inverse source alpha (the vapour trails), 0 none or any other blend.
static inline int FastBlendKind(const RasterState& st)
{
    if (!st.bAlphaBlend) return 0;
    if (st.srcBlend == BlendSrcAlpha && st.destBlend == BlendInvSrcAlpha) return 1;
    if (st.srcBlend == BlendBothSrcAlpha) return 1;
    if (st.srcBlend == BlendOne && st.destBlend == BlendOne) return 2;
    if (st.srcBlend == BlendInvSrcAlpha && st.destBlend == BlendInvSrcAlpha) return 3;
    return 0;
}
// Blend kinds whose factors come from the source alpha.
constexpr bool FastBlendTakesAlpha(int kBlend) { return kBlend == 1 || kBlend == 3; }

static inline bool FastPathApplies(const PixelContext& ctx)
{
    const RasterState& st = *ctx.pState;
    if (ctx.format != PixelFormat::R5G6B5 || st.bAlphaTest || st.bSpecular || ctx.bTex1) return false;
    if (st.bFog && st.bTableFog) return false;
    if (st.bAlphaBlend && FastBlendKind(st) == 0) return false;
    if (ctx.pDepth && (st.zFunc != CmpLessEqual || ctx.depth.nBytes != 2)) return false;
    if (ctx.bTex0) {
        const Sampler& s = ctx.tex[0];
        const bool bFormat = s.format == PixelFormat::R5G6B5 || (s.format == PixelFormat::A4R4G4B4 && !s.bLinear);
        if (!bFormat || !s.bPow2U || !s.bPow2V || s.addressU != AddrWrap ||
            s.addressV != AddrWrap || (s.nPitch & 1) || s.nWidth > 65536 || s.nHeight > 65536)
            return false;
    }
    return true;
}


// Eight pixels at a time in 16-bit lanes (SSE2). Every lane computes exactly
// what ShadePixel computes for its pixel; lanes that fail the depth test, are
// keyed out or lie beyond the span keep the pixel and depth they had.
namespace simd {
// a * b / 255 rounded, a and b in 0..255: with t = a b + 128, (t + (t >> 8)) >> 8
// equals (t * 257) >> 16 for every such t.
static inline __m128i Mul255(__m128i a, __m128i b)
{
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
}
// Eight 16.16 colour values as Channel gives them: lanes 0-3 from acc0 plus
// off0, lanes 4-7 from acc1 plus off1 (a span's steps by lane).
__attribute__((always_inline)) static inline __m128i Channels(uint32_t acc0, __m128i off0, uint32_t acc1, __m128i off1)
{
    __m128i lo = _mm_add_epi32(_mm_set1_epi32(int32_t(acc0)), off0);
    __m128i hi = _mm_add_epi32(_mm_set1_epi32(int32_t(acc1)), off1);
    __m128i v = _mm_packs_epi32(_mm_srai_epi32(lo, 16), _mm_srai_epi32(hi, 16));
    return _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(255));
}
static inline __m128i Min255(__m128i v) { return _mm_min_epi16(v, _mm_set1_epi16(255)); }
// Unsigned 16-bit a <= b, all ones where true.
static inline __m128i LessEqualU16(__m128i a, __m128i b)
{
    const __m128i bias = _mm_set1_epi16(int16_t(0x8000));
    return _mm_xor_si128(_mm_cmpgt_epi16(_mm_xor_si128(a, bias), _mm_xor_si128(b, bias)), _mm_set1_epi16(-1));
}
static inline void Decode565(__m128i raw, __m128i* r, __m128i* g, __m128i* b)
{
    const __m128i m5 = _mm_set1_epi16(31), m6 = _mm_set1_epi16(63);
    __m128i r5 = _mm_srli_epi16(raw, 11);
    __m128i g6 = _mm_and_si128(_mm_srli_epi16(raw, 5), m6);
    __m128i b5 = _mm_and_si128(raw, m5);
    *r = _mm_or_si128(_mm_slli_epi16(r5, 3), _mm_srli_epi16(r5, 2));
    *g = _mm_or_si128(_mm_slli_epi16(g6, 2), _mm_srli_epi16(g6, 4));
    *b = _mm_or_si128(_mm_slli_epi16(b5, 3), _mm_srli_epi16(b5, 2));
}

// 4-4-4-4 texels: each channel's four bits repeated into eight.
static inline void Decode4444(__m128i raw, __m128i* r, __m128i* g, __m128i* b, __m128i* a)
{
    const __m128i m4 = _mm_set1_epi16(15), x17 = _mm_set1_epi16(17);
    *a = _mm_mullo_epi16(_mm_srli_epi16(raw, 12), x17);
    *r = _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(raw, 8), m4), x17);
    *g = _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(raw, 4), m4), x17);
    *b = _mm_mullo_epi16(_mm_and_si128(raw, m4), x17);
}

// The first n (1..8) lanes from f(0) .. f(n - 1); the others are zero.
template <class F> __attribute__((always_inline)) static inline __m128i Gather(int32_t n, F f)
{
    __m128i v = _mm_setzero_si128();
    switch (n) {
    default: v = _mm_insert_epi16(v, f(7), 7); [[fallthrough]];
    case 7: v = _mm_insert_epi16(v, f(6), 6); [[fallthrough]];
    case 6: v = _mm_insert_epi16(v, f(5), 5); [[fallthrough]];
    case 5: v = _mm_insert_epi16(v, f(4), 4); [[fallthrough]];
    case 4: v = _mm_insert_epi16(v, f(3), 3); [[fallthrough]];
    case 3: v = _mm_insert_epi16(v, f(2), 2); [[fallthrough]];
    case 2: v = _mm_insert_epi16(v, f(1), 1); [[fallthrough]];
    case 1: v = _mm_insert_epi16(v, f(0), 0); break;
    }
    return v;
}
// The 16-bit depths of eight pixels, as DepthOf gives them: lanes 0-3 from z0
// stepping by zStep, lanes 4-7 from z1. The high part of z apart, the rest
// stays within 32-bit lanes for any step below 2^27; off0 and off1 hold the
// low 32 bits of the steps by lane (0, s, 2 s, 3 s and 4 s .. 7 s, or 0 .. 3 s).
__attribute__((always_inline)) static inline __m128i Depths16(int64_t z0, __m128i off0, int64_t z1, __m128i off1,
                                                              int32_t bias)
{
    // z_i >> 15 is hi + ((lo + i zStep) >> 15); beyond +-200000 the sum saturates the same way.
    auto part = [bias](int64_t z, __m128i off) __attribute__((always_inline)) {
        const int64_t hi = z >> 15;
        const int32_t lo = int32_t(z - hi * 32768);
        const int64_t d = hi - bias;
        const int64_t c = d < -200000 ? -200000 : (d > 200000 ? 200000 : d);
        const __m128i t = _mm_srai_epi32(_mm_add_epi32(_mm_set1_epi32(lo), off), 15);
        return _mm_add_epi32(t, _mm_set1_epi32(int32_t(c) - 32768));
    };
    const __m128i v = _mm_packs_epi32(part(z0, off0), part(z1, off1));
    return _mm_xor_si128(v, _mm_set1_epi16(int16_t(0x8000))); // back from the signed range: 0..65535
}
// Stores the first n (1..8) lanes.
__attribute__((always_inline)) static inline void StoreLanes(uint16_t* p, int32_t n, __m128i v)
{
    switch (n) {
    default: _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); break;
    case 7: p[6] = uint16_t(_mm_extract_epi16(v, 6)); [[fallthrough]];
    case 6: p[5] = uint16_t(_mm_extract_epi16(v, 5)); [[fallthrough]];
    case 5: p[4] = uint16_t(_mm_extract_epi16(v, 4)); [[fallthrough]];
    case 4: p[3] = uint16_t(_mm_extract_epi16(v, 3)); [[fallthrough]];
    case 3: p[2] = uint16_t(_mm_extract_epi16(v, 2)); [[fallthrough]];
    case 2: p[1] = uint16_t(_mm_extract_epi16(v, 1)); [[fallthrough]];
    case 1: p[0] = uint16_t(_mm_extract_epi16(v, 0)); break;
    }
}
} // namespace simd

// Walks one edge from top to bottom, giving for each row the first pixel
// column whose centre lies at or right of the edge, in exact integers.
struct EdgeWalk {
    int64_t q = 0, rem = 0, d = 1, sq = 0, sr = 0;
    void Init(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t row)
    {
        int64_t dy = y1 - y0, dx = x1 - x0;
        if (dy <= 0) dy = 1; // never walked; keeps the arithmetic defined
        int64_t yc = int64_t(row) * 16 + 8;
        int64_t n = x0 * dy + (yc - y0) * dx - 8 * dy;
        d = 16 * dy;
        const int64_t a = n + d - 1, s = 16 * dx;
        if (a == int32_t(a) && s == int32_t(s) && d == int32_t(d)) {
            // The common case in 32-bit division; the divisor is positive, so
            // the floor is one less where the remainder is negative.
            const int32_t a32 = int32_t(a), s32 = int32_t(s), d32 = int32_t(d);
            q = (a32 / d32) - int32_t(a32 % d32 < 0);
            sq = (s32 / d32) - int32_t(s32 % d32 < 0);
        } else {
            q = FloorDiv(a, d);
            sq = FloorDiv(s, d);
        }
        rem = q * d - n;
        sr = s - sq * d;
    }
    // Without a branch: whether the remainder runs out is anybody's guess
    // from row to row.
    inline void Step()
    {
        q += sq;
        rem -= sr;
        const int64_t m = rem >> 63; // -1 where the remainder ran out
        rem += d & m;
        q -= m;
    }
};

struct Gradient {
    double a0, dx, dy;
};

// A triangle set up for the fast rows: its edges, its rows and the planes of
// its values, from the snapped vertices.
struct FastTriangle {
    EdgeWalk eLong, eShort;
    bool bLongLeft = false, bUpper = false;
    int32_t yStart = 0, yMid = 0, yEnd = 0;
    int64_t xm = 0, ym = 0, xb = 0, yb = 0; // the middle and bottom vertices, 1/16 pixel
    int32_t clipLeft = 0, clipRight = 0;
    int32_t nOnePixel = -1; // the column of the one pixel the triangle covers (-1: rows as usual)
    double x0 = 0, y0 = 0;
    // Colour planes in pairs of double lanes: (r, g), (b, alpha when blending
    // by source alpha, else fog) and (fog, fog) when both are needed.
    __m128d cA0[3], cDx[3], cDy[3];
    Gradient gz{}, gw{}, gt[2]{};
    uint32_t stepR = 0, stepG = 0, stepB = 0, stepA = 0, stepF = 0;
    __m128i offR[2], offG[2], offB[2], offA[2], offF[2]; // the steps by lane, 0 .. 7 steps
    __m128i offZ[2];  // the same for the low 32 bits of the depth step
    int64_t zStep = 0;
    double zScale = 0, zHalf = 0;
    int32_t zBias = 0;
};

// Where a group's pixels lie and the values at its first pixel: the colour
// values, the depth and the texture coordinates, which step by du and dv.
struct GroupSpan {
    uint16_t* pDst;
    uint16_t* pZ;
    int32_t n; // pixels, 1..8 (1..4 for each half of a pair)
    uint32_t ar, ag, ab, aa, af;
    int64_t z, u, v, du, dv;
};

// One group of up to eight pixels in 16-bit lanes (SSE2): up to eight of one
// span, or (kPair) up to four of span a in lanes 0-3 and up to four of span b
// in lanes 4-7. Every lane computes exactly what ShadePixel computes for its
// pixel; lanes that fail the depth test, are keyed out or lie beyond the span
// keep the pixel and depth they had. The pixels written are counted in the
// 32-bit lanes of count. kCopy: each pixel is its point-sampled 5-6-5 texel
// as it is (unblended, unfogged, and decal or modulated by white: decoding the
// texel and encoding it again gives back its bits), so the colour work is left
// out.
template <bool kTex, bool kLinear, bool kFog, bool kDepth, bool kModulate, int kBlend, bool kCopy, bool kPair = false>
__attribute__((always_inline)) static inline void FastGroup(__m128i& count, const PixelContext& ctx, const FastTriangle& t,
                                                            const GroupSpan& a, const GroupSpan& b)
{
    const RasterState& st = *ctx.pState;
    const int32_t n = a.n;
    uint16_t* const pDst = a.pDst;
    uint16_t* const pZ = a.pZ;
    const int64_t u = a.u, v = a.v, du = a.du, dv = a.dv;
    // Lanes 4-7: the first span's pixels 4-7, or the second span's 0-3.
    auto off1 = [](const __m128i* off) __attribute__((always_inline)) { return kPair ? off[0] : off[1]; };
    // Eight 16-bit values from memory; past the end of the span only where the
    // buffer goes on (the lanes beyond the span are never written back).
    auto load8 = [](const uint16_t* p, int32_t m, const uint8_t* pEnd) __attribute__((always_inline)) {
        if (m == 8 || reinterpret_cast<const uint8_t*>(p + 8) <= pEnd)
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return simd::Gather(m, [p](int i) { return p[i]; });
    };
    // The same for four values into the low lanes.
    auto load4 = [](const uint16_t* p, int32_t m, const uint8_t* pEnd) __attribute__((always_inline)) {
        if (reinterpret_cast<const uint8_t*>(p + 4) <= pEnd)
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        return simd::Gather(m, [p](int i) { return p[i]; });
    };
    // A group's values from memory: eight of one span, or four of each.
    auto load = [&](const uint16_t* pa, const uint16_t* pb, const uint8_t* pEnd) __attribute__((always_inline)) {
        if constexpr (kPair) return _mm_unpacklo_epi64(load4(pa, a.n, pEnd), load4(pb, b.n, pEnd));
        else return load8(pa, a.n, pEnd);
    };
    // Writes back all eight where load8 read all eight: the lanes beyond the
    // span hold what was read from them.
    auto store8 = [](uint16_t* p, int32_t m, __m128i val, const uint8_t* pEnd) __attribute__((always_inline)) {
        if (m == 8 || reinterpret_cast<const uint8_t*>(p + 8) <= pEnd)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), val);
        else
            simd::StoreLanes(p, m, val);
    };
    auto store4 = [](uint16_t* p, int32_t m, __m128i val, const uint8_t* pEnd) __attribute__((always_inline)) {
        if (reinterpret_cast<const uint8_t*>(p + 4) <= pEnd)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), val);
        else
            simd::StoreLanes(p, m, val);
    };
    auto store = [&](uint16_t* pa, uint16_t* pb, __m128i val, const uint8_t* pEnd) __attribute__((always_inline)) {
        if constexpr (kPair) {
            store4(pa, a.n, val, pEnd);
            store4(pb, b.n, _mm_unpackhi_epi64(val, val), pEnd);
        } else {
            store8(pa, a.n, val, pEnd);
        }
    };
    __m128i mask = kPair ? _mm_cmplt_epi16(_mm_setr_epi16(0, 1, 2, 3, 0, 1, 2, 3),
                                           _mm_unpacklo_epi64(_mm_set1_epi16(int16_t(a.n)), _mm_set1_epi16(int16_t(b.n))))
                         : _mm_cmplt_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), _mm_set1_epi16(int16_t(n)));
    __m128i zvec = _mm_setzero_si128(), zold = _mm_setzero_si128();
    if constexpr (kDepth) {
        const int64_t zStep = t.zStep;
        if (kCopy && zStep == 0) // a span of one depth (a backdrop facing the viewer)
            zvec = _mm_unpacklo_epi64(_mm_set1_epi16(int16_t(DepthOf(a.z, t.zBias))),
                                      _mm_set1_epi16(int16_t(DepthOf(kPair ? b.z : a.z, t.zBias))));
        else if (zStep > -(int64_t(1) << 27) && zStep < (int64_t(1) << 27))
            zvec = simd::Depths16(a.z, t.offZ[0], kPair ? b.z : a.z, off1(t.offZ), t.zBias);
        else if constexpr (kPair)
            zvec = _mm_unpacklo_epi64(
                simd::Gather(a.n, [&](int i) { return int(DepthOf(a.z + zStep * i, t.zBias)); }),
                simd::Gather(b.n, [&](int i) { return int(DepthOf(b.z + zStep * i, t.zBias)); }));
        else
            zvec = simd::Gather(n, [&](int i) { return int(DepthOf(a.z + zStep * i, t.zBias)); });
        zold = load(pZ, b.pZ, ctx.pDepthEnd);
        mask = _mm_and_si128(mask, simd::LessEqualU16(zvec, zold));
        if (_mm_movemask_epi8(mask) == 0) return;
    }
    static_assert(!kCopy || (kTex && !kLinear && !kFog && kBlend == 0), "a copied texel is point sampled and opaque");
    const __m128i dold = load(pDst, b.pDst, ctx.pTargetEnd);
    auto channels = [&](uint32_t GroupSpan::*acc, const __m128i* off) __attribute__((always_inline)) {
        return simd::Channels(a.*acc, off[0], kPair ? b.*acc : a.*acc, off1(off));
    };
    // A value that does not step and starts at 255 or above is 255 in every lane (the
    // sprites' white, opaque and unfogged vertices): c * 255 / 255 is c, so the products
    // with it are left out.
    auto flat255 = [&](uint32_t GroupSpan::*acc, uint32_t step) __attribute__((always_inline)) {
        return step == 0 && int32_t(a.*acc) >= (255 << 16) && int32_t((kPair ? b : a).*acc) >= (255 << 16);
    };
    const bool bWhite = !kCopy && flat255(&GroupSpan::ar, t.stepR) && flat255(&GroupSpan::ag, t.stepG) &&
                        flat255(&GroupSpan::ab, t.stepB);
    const bool bOpaque = FastBlendTakesAlpha(kBlend) && flat255(&GroupSpan::aa, t.stepA);
    __m128i cr = _mm_setzero_si128(), cg = cr, cb = cr;
    if constexpr (!kCopy) {
        if (bWhite) {
            cr = cg = cb = _mm_set1_epi16(255);
        } else {
            cr = channels(&GroupSpan::ar, t.offR);
            cg = channels(&GroupSpan::ag, t.offG);
            cb = channels(&GroupSpan::ab, t.offB);
        }
    }
    __m128i ca = !FastBlendTakesAlpha(kBlend) ? _mm_setzero_si128()
                 : bOpaque                    ? _mm_set1_epi16(255)
                                              : channels(&GroupSpan::aa, t.offA);
    __m128i rawv = _mm_setzero_si128(); // the point-sampled texels
    if constexpr (kTex) {
        const Sampler& smp = ctx.tex[0];
        const uint16_t* tex = reinterpret_cast<const uint16_t*>(smp.pBits);
        const bool bKey = ctx.bFastKey;
        // Texture sides are at most 65536, so the low 32 bits of the
        // coordinates decide the texel.
        const uint32_t u32 = uint32_t(u), v32 = uint32_t(v), du32 = uint32_t(du), dv32 = uint32_t(dv);
        // A 5-6-5 texel is opaque: its alpha is 255.
        __m128i tr, tg, tb, ta = _mm_set1_epi16(255);
        if (!kLinear || bKey) {
            // All eight lanes (wrapping keeps them inside the texture).
            if (ctx.bTexIndex16) {
                // The texel indices in 16-bit lanes: u and v by lane in 32-bit
                // lanes, their whole parts packed (exactly: they are the high
                // halves), wrapped, and the row times the pitch added.
                auto steps4 = [](uint32_t c, uint32_t d) __attribute__((always_inline)) {
                    return _mm_add_epi32(_mm_set1_epi32(int32_t(c)),
                                         _mm_setr_epi32(0, int32_t(d), int32_t(d * 2), int32_t(d * 3)));
                };
                const __m128i u0 = steps4(u32, du32), v0 = steps4(v32, dv32);
                const __m128i u1 = kPair ? steps4(uint32_t(b.u), uint32_t(b.du))
                                         : _mm_add_epi32(u0, _mm_set1_epi32(int32_t(du32 * 4)));
                const __m128i v1 = kPair ? steps4(uint32_t(b.v), uint32_t(b.dv))
                                         : _mm_add_epi32(v0, _mm_set1_epi32(int32_t(dv32 * 4)));
                const __m128i tx = _mm_and_si128(_mm_packs_epi32(_mm_srai_epi32(u0, 16), _mm_srai_epi32(u1, 16)),
                                                 _mm_set1_epi16(int16_t(smp.nWidth - 1)));
                const __m128i ty = _mm_and_si128(_mm_packs_epi32(_mm_srai_epi32(v0, 16), _mm_srai_epi32(v1, 16)),
                                                 _mm_set1_epi16(int16_t(smp.nHeight - 1)));
                const __m128i id = _mm_add_epi16(_mm_mullo_epi16(ty, _mm_set1_epi16(int16_t(smp.nPitch / 2))), tx);
                alignas(16) uint16_t idx[8];
                _mm_store_si128(reinterpret_cast<__m128i*>(idx), id);
                rawv = _mm_setr_epi16(int16_t(tex[idx[0]]), int16_t(tex[idx[1]]), int16_t(tex[idx[2]]),
                                      int16_t(tex[idx[3]]), int16_t(tex[idx[4]]), int16_t(tex[idx[5]]),
                                      int16_t(tex[idx[6]]), int16_t(tex[idx[7]]));
            } else if (ctx.bTexIndexPairs) {
                // The same in 32-bit lanes: each lane holds its texel's column in its
                // low half and its row in its high half, and one multiply-add of the
                // halves by 1 and the pitch gives the index.
                auto steps4 = [](uint32_t c, uint32_t d) __attribute__((always_inline)) {
                    return _mm_add_epi32(_mm_set1_epi32(int32_t(c)),
                                         _mm_setr_epi32(0, int32_t(d), int32_t(d * 2), int32_t(d * 3)));
                };
                auto index4 = [&](__m128i uu, __m128i vv) __attribute__((always_inline)) {
                    const __m128i cell = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(uu, 16), ctx.texColumnMask),
                                                      _mm_and_si128(vv, ctx.texRowMask));
                    return _mm_madd_epi16(cell, ctx.texIndexWeights);
                };
                const __m128i u0 = steps4(u32, du32), v0 = steps4(v32, dv32);
                const __m128i u1 = kPair ? steps4(uint32_t(b.u), uint32_t(b.du))
                                         : _mm_add_epi32(u0, _mm_set1_epi32(int32_t(du32 * 4)));
                const __m128i v1 = kPair ? steps4(uint32_t(b.v), uint32_t(b.dv))
                                         : _mm_add_epi32(v0, _mm_set1_epi32(int32_t(dv32 * 4)));
                alignas(16) int32_t idx[8];
                _mm_store_si128(reinterpret_cast<__m128i*>(idx), index4(u0, v0));
                _mm_store_si128(reinterpret_cast<__m128i*>(idx + 4), index4(u1, v1));
                rawv = _mm_setr_epi16(int16_t(tex[idx[0]]), int16_t(tex[idx[1]]), int16_t(tex[idx[2]]),
                                      int16_t(tex[idx[3]]), int16_t(tex[idx[4]]), int16_t(tex[idx[5]]),
                                      int16_t(tex[idx[6]]), int16_t(tex[idx[7]]));
            } else {
                const int64_t texPitch = smp.nPitch / 2;
                const uint32_t mU = uint32_t(smp.nWidth - 1), mV = uint32_t(smp.nHeight - 1);
                auto at = [&](int l) __attribute__((always_inline)) {
                    const GroupSpan& s = kPair && l >= 4 ? b : a;
                    const uint32_t i = uint32_t(kPair ? l & 3 : l);
                    return tex[intptr_t(((uint32_t(s.v) + uint32_t(s.dv) * i) >> 16) & mV) * texPitch +
                               (((uint32_t(s.u) + uint32_t(s.du) * i) >> 16) & mU)];
                };
                rawv = _mm_setr_epi16(int16_t(at(0)), int16_t(at(1)), int16_t(at(2)), int16_t(at(3)),
                                      int16_t(at(4)), int16_t(at(5)), int16_t(at(6)), int16_t(at(7)));
            }
            if (bKey) {
                const __m128i keyLo = _mm_set1_epi16(int16_t(smp.pView->dwKeyLow));
                const __m128i keyHi = _mm_set1_epi16(int16_t(std::min<uint32_t>(smp.pView->dwKeyHigh, 0xFFFF)));
                __m128i keyed = _mm_and_si128(simd::LessEqualU16(keyLo, rawv), simd::LessEqualU16(rawv, keyHi));
                mask = _mm_andnot_si128(keyed, mask);
            }
            if (!kLinear && !kCopy) {
                if (ctx.bTex4444) simd::Decode4444(rawv, &tr, &tg, &tb, &ta);
                else simd::Decode565(rawv, &tr, &tg, &tb);
            }
        }
        if constexpr (kLinear) {
            const int64_t texPitch = smp.nPitch / 2;
            const int64_t maskU = smp.nWidth - 1, maskV = smp.nHeight - 1;
            alignas(16) uint16_t lr[8] = {0, 0, 0, 0, 0, 0, 0, 0}, lg[8] = {0, 0, 0, 0, 0, 0, 0, 0},
                                 lb[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            for (int l = 0; l < 8; ++l) {
                const GroupSpan& s = kPair && l >= 4 ? b : a;
                const int i = kPair ? l & 3 : l;
                if (i >= s.n) continue;
                int64_t fu = s.u + s.du * i - 32768, fv = s.v + s.dv * i - 32768;
                int64_t tx = fu >> 16, ty = fv >> 16;
                uint32_t wx = uint32_t(fu >> 8) & 0xFF, wy = uint32_t(fv >> 8) & 0xFF;
                const uint16_t* row0 = tex + (ty & maskV) * texPitch;
                const uint16_t* row1 = tex + ((ty + 1) & maskV) * texPitch;
                int64_t x0 = tx & maskU, x1 = (tx + 1) & maskU;
                uint32_t c00 = DecodeFast(PixelFormat::R5G6B5, row0[x0]);
                uint32_t c10 = DecodeFast(PixelFormat::R5G6B5, row0[x1]);
                uint32_t c01 = DecodeFast(PixelFormat::R5G6B5, row1[x0]);
                uint32_t c11 = DecodeFast(PixelFormat::R5G6B5, row1[x1]);
                uint32_t w00 = (256 - wx) * (256 - wy), w10 = wx * (256 - wy), w01 = (256 - wx) * wy,
                         w11 = wx * wy;
                auto mix = [&](int shift) __attribute__((always_inline)) {
                    uint32_t c = ((c00 >> shift) & 0xFF) * w00 + ((c10 >> shift) & 0xFF) * w10 +
                                 ((c01 >> shift) & 0xFF) * w01 + ((c11 >> shift) & 0xFF) * w11;
                    return uint16_t((c + 32768) >> 16);
                };
                lr[l] = mix(16);
                lg[l] = mix(8);
                lb[l] = mix(0);
            }
            tr = _mm_load_si128(reinterpret_cast<const __m128i*>(lr));
            tg = _mm_load_si128(reinterpret_cast<const __m128i*>(lg));
            tb = _mm_load_si128(reinterpret_cast<const __m128i*>(lb));
        }
        // The diffuse colour times the texel's (the texel's own where the colour is white).
        auto modulate = [&]() __attribute__((always_inline)) {
            if (bWhite) {
                cr = tr; cg = tg; cb = tb;
            } else {
                cr = simd::Mul255(cr, tr); cg = simd::Mul255(cg, tg); cb = simd::Mul255(cb, tb);
            }
        };
        if constexpr (kCopy) {
            // the texels are the pixels
        } else if constexpr (kModulate) {
            modulate();
            if (FastBlendTakesAlpha(kBlend) && ctx.bTex4444) ca = ta; // the texture's alpha, as it has one
        } else {
            switch (st.texBlend) {
            case TexDecal:
            case TexDecalMask:
            case TexCopy: cr = tr; cg = tg; cb = tb; ca = ta; break;
            case TexDecalAlpha: {
                __m128i ita = _mm_sub_epi16(_mm_set1_epi16(255), ta);
                cr = _mm_add_epi16(simd::Mul255(cr, ita), simd::Mul255(tr, ta));
                cg = _mm_add_epi16(simd::Mul255(cg, ita), simd::Mul255(tg, ta));
                cb = _mm_add_epi16(simd::Mul255(cb, ita), simd::Mul255(tb, ta));
                break;
            }
            case TexModulateAlpha:
                modulate();
                ca = bOpaque ? ta : simd::Mul255(ca, ta);
                break;
            case TexAdd:
                cr = simd::Min255(_mm_add_epi16(cr, tr));
                cg = simd::Min255(_mm_add_epi16(cg, tg));
                cb = simd::Min255(_mm_add_epi16(cb, tb));
                break;
            default:
                modulate();
                if (ctx.bTex4444) ca = ta;
                break;
            }
        }
    }
    if constexpr (kBlend == 1 && !kCopy) {
        // Drawn with alpha 0 over the destination a pixel is the destination as it was
        // (c * 0 / 255 is 0, d * 255 / 255 is d, and its 5-6-5 bits come back from their
        // eight-bit values): where no lane has alpha, only the depth (if written) and the
        // count are left to do.
        const __m128i live = _mm_andnot_si128(_mm_cmpeq_epi16(ca, _mm_setzero_si128()), mask);
        if (_mm_movemask_epi8(live) == 0) {
            if (_mm_movemask_epi8(mask) == 0) return;
            if (kDepth && st.bZWrite)
                store(pZ, b.pZ, _mm_or_si128(_mm_and_si128(mask, zvec), _mm_andnot_si128(mask, zold)), ctx.pDepthEnd);
            count = _mm_sub_epi32(count, _mm_madd_epi16(mask, _mm_set1_epi16(1)));
            return;
        }
    }
    if constexpr (kFog) {
        // Fog 255 (none) leaves the colour as it is: c * 255 / 255 + fog * 0 / 255.
        const __m128i f = flat255(&GroupSpan::af, t.stepF) ? _mm_set1_epi16(255) : channels(&GroupSpan::af, t.offF);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(f, _mm_set1_epi16(255))) != 0xFFFF) {
            __m128i nf = _mm_sub_epi16(_mm_set1_epi16(255), f);
            cr = _mm_add_epi16(simd::Mul255(cr, f), simd::Mul255(_mm_set1_epi16(int16_t(ctx.fogR)), nf));
            cg = _mm_add_epi16(simd::Mul255(cg, f), simd::Mul255(_mm_set1_epi16(int16_t(ctx.fogG)), nf));
            cb = _mm_add_epi16(simd::Mul255(cb, f), simd::Mul255(_mm_set1_epi16(int16_t(ctx.fogB)), nf));
        }
    }
    if constexpr (kBlend != 0) {
        __m128i dr, dg, db;
        simd::Decode565(dold, &dr, &dg, &db);
        const __m128i ica = _mm_sub_epi16(_mm_set1_epi16(255), ca);
        __m128i sf = kBlend == 1 ? ca : kBlend == 3 ? ica : _mm_set1_epi16(255);
        __m128i df = FastBlendTakesAlpha(kBlend) ? ica : _mm_set1_epi16(255);
        cr = simd::Min255(_mm_add_epi16(simd::Mul255(cr, sf), simd::Mul255(dr, df)));
        cg = simd::Min255(_mm_add_epi16(simd::Mul255(cg, sf), simd::Mul255(dg, df)));
        cb = simd::Min255(_mm_add_epi16(simd::Mul255(cb, sf), simd::Mul255(db, df)));
    }
    if (_mm_movemask_epi8(mask) == 0) return;
    const __m128i px = kCopy ? rawv
                             : _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(cr, 3), 11),
                                                         _mm_slli_epi16(_mm_srli_epi16(cg, 2), 5)),
                                            _mm_srli_epi16(cb, 3));
    store(pDst, b.pDst, _mm_or_si128(_mm_and_si128(mask, px), _mm_andnot_si128(mask, dold)), ctx.pTargetEnd);
    if (kDepth && st.bZWrite)
        store(pZ, b.pZ, _mm_or_si128(_mm_and_si128(mask, zvec), _mm_andnot_si128(mask, zold)), ctx.pDepthEnd);
    count = _mm_sub_epi32(count, _mm_madd_epi16(mask, _mm_set1_epi16(1))); // each lane of mask is 0 or -1
}

// Prefetches the target's and the depth buffer's memory of one row at
// columns a and b, which the caller will soon draw.
__attribute__((always_inline)) static inline void PrefetchRow(const PixelContext& ctx, int32_t row, int64_t a, int64_t b)
{
    const uint8_t* pT = ctx.pTarget + intptr_t(row) * ctx.nTargetPitch;
    _mm_prefetch(reinterpret_cast<const char*>(pT + a * 2), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(pT + b * 2), _MM_HINT_T0);
    if (ctx.pDepth) {
        const uint8_t* pD = ctx.pDepth + intptr_t(row) * ctx.nDepthPitch;
        _mm_prefetch(reinterpret_cast<const char*>(pD + a * 2), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(pD + b * 2), _MM_HINT_T0);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Processors with AVX2 get the fast rows in their own build (see FastRowsAvx2),
// whose long spans go sixteen pixels at a time.
#define KV_HAVE_AVX2_ROWS 1
#define KV_AVX2_INLINE __attribute__((always_inline, target("avx2")))
namespace simd16 {
KV_AVX2_INLINE static inline __m256i Join(__m128i lo, __m128i hi)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}
KV_AVX2_INLINE static inline __m256i Both(__m128i v) { return _mm256_broadcastsi128_si256(v); }
KV_AVX2_INLINE static inline __m256i Halves32(uint32_t lo, uint32_t hi)
{
    return Join(_mm_set1_epi32(int32_t(lo)), _mm_set1_epi32(int32_t(hi)));
}
KV_AVX2_INLINE static inline __m256i Mul255(__m256i a, __m256i b)
{
    __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
}
KV_AVX2_INLINE static inline __m256i Min255(__m256i v) { return _mm256_min_epi16(v, _mm256_set1_epi16(255)); }
KV_AVX2_INLINE static inline __m256i LessEqualU16(__m256i a, __m256i b)
{
    const __m256i bias = _mm256_set1_epi16(int16_t(0x8000));
    return _mm256_xor_si256(_mm256_cmpgt_epi16(_mm256_xor_si256(a, bias), _mm256_xor_si256(b, bias)),
                            _mm256_set1_epi16(-1));
}
// Sixteen 16.16 colour values as Channel gives them: lanes 0-7 from acc0 and
// lanes 8-15 from acc1, each plus the steps by lane off[0] (0-3) and off[1] (4-7).
// The packing works within each half, which the order of the halves makes the
// order of the lanes.
KV_AVX2_INLINE static inline __m256i Channels(uint32_t acc0, uint32_t acc1, const __m128i* off)
{
    const __m256i base = Halves32(acc0, acc1);
    const __m256i lo = _mm256_add_epi32(base, Both(off[0])), hi = _mm256_add_epi32(base, Both(off[1]));
    const __m256i v = _mm256_packs_epi32(_mm256_srai_epi32(lo, 16), _mm256_srai_epi32(hi, 16));
    return _mm256_min_epi16(_mm256_max_epi16(v, _mm256_setzero_si256()), _mm256_set1_epi16(255));
}
// The depths of simd::Depths16, lanes 0-7 from z0 and lanes 8-15 from z1.
KV_AVX2_INLINE static inline __m256i Depths16(int64_t z0, int64_t z1, const __m128i* off, int32_t bias)
{
    auto parts = [bias](int64_t z, int32_t* lo, int32_t* c) __attribute__((always_inline)) {
        const int64_t hi = z >> 15;
        *lo = int32_t(z - hi * 32768);
        const int64_t d = hi - bias;
        *c = int32_t(d < -200000 ? -200000 : (d > 200000 ? 200000 : d)) - 32768;
    };
    int32_t lo0, c0, lo1, c1;
    parts(z0, &lo0, &c0);
    parts(z1, &lo1, &c1);
    const __m256i lo = Halves32(uint32_t(lo0), uint32_t(lo1)), c = Halves32(uint32_t(c0), uint32_t(c1));
    auto part = [&](__m128i o) __attribute__((always_inline, target("avx2"))) {
        return _mm256_add_epi32(_mm256_srai_epi32(_mm256_add_epi32(lo, Both(o)), 15), c);
    };
    const __m256i v = _mm256_packs_epi32(part(off[0]), part(off[1]));
    return _mm256_xor_si256(v, _mm256_set1_epi16(int16_t(0x8000)));
}
KV_AVX2_INLINE static inline void Decode565(__m256i raw, __m256i* r, __m256i* g, __m256i* b)
{
    const __m256i m5 = _mm256_set1_epi16(31), m6 = _mm256_set1_epi16(63);
    __m256i r5 = _mm256_srli_epi16(raw, 11);
    __m256i g6 = _mm256_and_si256(_mm256_srli_epi16(raw, 5), m6);
    __m256i b5 = _mm256_and_si256(raw, m5);
    *r = _mm256_or_si256(_mm256_slli_epi16(r5, 3), _mm256_srli_epi16(r5, 2));
    *g = _mm256_or_si256(_mm256_slli_epi16(g6, 2), _mm256_srli_epi16(g6, 4));
    *b = _mm256_or_si256(_mm256_slli_epi16(b5, 3), _mm256_srli_epi16(b5, 2));
}
KV_AVX2_INLINE static inline void Decode4444(__m256i raw, __m256i* r, __m256i* g, __m256i* b, __m256i* a)
{
    const __m256i m4 = _mm256_set1_epi16(15), x17 = _mm256_set1_epi16(17);
    *a = _mm256_mullo_epi16(_mm256_srli_epi16(raw, 12), x17);
    *r = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi16(raw, 8), m4), x17);
    *g = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi16(raw, 4), m4), x17);
    *b = _mm256_mullo_epi16(_mm256_and_si256(raw, m4), x17);
}
} // namespace simd16

// Two groups of one span in one: the eight pixels of a (a.n is 8) in lanes 0-7
// and the 1..8 that follow them, b, in lanes 8-15, each lane computing what
// FastGroup computes for it (point sampling only).
template <bool kTex, bool kFog, bool kDepth, bool kModulate, int kBlend, bool kCopy>
KV_AVX2_INLINE static inline void FastGroup16(__m128i& count, const PixelContext& ctx, const FastTriangle& t,
                                             const GroupSpan& a, const GroupSpan& b)
{
    static_assert(!kCopy || (kTex && !kFog && kBlend == 0), "a copied texel is point sampled and opaque");
    const RasterState& st = *ctx.pState;
    const int32_t n = 8 + b.n;
    // Sixteen values from memory, past the span's end only where the buffer goes on.
    auto load = [n](const uint16_t* p, const uint8_t* pEnd) __attribute__((always_inline, target("avx2"))) {
        if (n == 16 || reinterpret_cast<const uint8_t*>(p + 16) <= pEnd)
            return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        return simd16::Join(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                            simd::Gather(n - 8, [p](int i) { return p[8 + i]; }));
    };
    auto store = [n](uint16_t* p, __m256i v, const uint8_t* pEnd) __attribute__((always_inline, target("avx2"))) {
        if (n == 16 || reinterpret_cast<const uint8_t*>(p + 16) <= pEnd) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
            simd::StoreLanes(p + 8, n - 8, _mm256_extracti128_si256(v, 1));
        }
    };
    __m256i mask = _mm256_cmpgt_epi16(_mm256_set1_epi16(int16_t(n)),
                                      _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    __m256i zvec = _mm256_setzero_si256(), zold = _mm256_setzero_si256();
    if constexpr (kDepth) {
        const int64_t zStep = t.zStep;
        if (kCopy && zStep == 0)
            zvec = simd16::Join(_mm_set1_epi16(int16_t(DepthOf(a.z, t.zBias))), _mm_set1_epi16(int16_t(DepthOf(b.z, t.zBias))));
        else if (zStep > -(int64_t(1) << 27) && zStep < (int64_t(1) << 27))
            zvec = simd16::Depths16(a.z, b.z, t.offZ, t.zBias);
        else
            zvec = simd16::Join(simd::Gather(8, [&](int i) { return int(DepthOf(a.z + zStep * i, t.zBias)); }),
                                simd::Gather(b.n, [&](int i) { return int(DepthOf(b.z + zStep * i, t.zBias)); }));
        zold = load(a.pZ, ctx.pDepthEnd);
        mask = _mm256_and_si256(mask, simd16::LessEqualU16(zvec, zold));
        if (_mm256_movemask_epi8(mask) == 0) return;
    }
    const __m256i dold = load(a.pDst, ctx.pTargetEnd);
    // Values 255 in every lane (see FastGroup).
    auto flat255 = [&](uint32_t GroupSpan::*acc, uint32_t step) __attribute__((always_inline)) {
        return step == 0 && int32_t(a.*acc) >= (255 << 16) && int32_t(b.*acc) >= (255 << 16);
    };
    const bool bWhite = !kCopy && flat255(&GroupSpan::ar, t.stepR) && flat255(&GroupSpan::ag, t.stepG) &&
                        flat255(&GroupSpan::ab, t.stepB);
    const bool bOpaque = FastBlendTakesAlpha(kBlend) && flat255(&GroupSpan::aa, t.stepA);
    __m256i cr = _mm256_setzero_si256(), cg = cr, cb = cr;
    if constexpr (!kCopy) {
        if (bWhite) {
            cr = cg = cb = _mm256_set1_epi16(255);
        } else {
            cr = simd16::Channels(a.ar, b.ar, t.offR);
            cg = simd16::Channels(a.ag, b.ag, t.offG);
            cb = simd16::Channels(a.ab, b.ab, t.offB);
        }
    }
    __m256i ca = !FastBlendTakesAlpha(kBlend) ? _mm256_setzero_si256()
                 : bOpaque                    ? _mm256_set1_epi16(255)
                                              : simd16::Channels(a.aa, b.aa, t.offA);
    __m256i rawv = _mm256_setzero_si256();
    if constexpr (kTex) {
        const Sampler& smp = ctx.tex[0];
        const uint16_t* tex = reinterpret_cast<const uint16_t*>(smp.pBits);
        __m256i tr, tg, tb, ta = _mm256_set1_epi16(255);
        // u and v by lane in 32-bit lanes: lanes 0-3 of a and of b, and 4-7 of each.
        auto steps4 = [](uint32_t c, uint32_t d) __attribute__((always_inline)) {
            return _mm_add_epi32(_mm_set1_epi32(int32_t(c)), _mm_setr_epi32(0, int32_t(d), int32_t(d * 2), int32_t(d * 3)));
        };
        auto lanes = [&](int64_t GroupSpan::*c, int64_t GroupSpan::*d, __m256i* lo, __m256i* hi)
            __attribute__((always_inline, target("avx2"))) {
            *lo = simd16::Join(steps4(uint32_t(a.*c), uint32_t(a.*d)), steps4(uint32_t(b.*c), uint32_t(b.*d)));
            *hi = _mm256_add_epi32(*lo, simd16::Halves32(uint32_t(a.*d) * 4, uint32_t(b.*d) * 4));
        };
        if (ctx.bTexIndex16 || ctx.bTexIndexPairs) {
            alignas(32) int32_t idx[16];
            __m256i u0, u1, v0, v1;
            lanes(&GroupSpan::u, &GroupSpan::du, &u0, &u1);
            lanes(&GroupSpan::v, &GroupSpan::dv, &v0, &v1);
            if (ctx.bTexIndex16) {
                const __m256i tx = _mm256_and_si256(_mm256_packs_epi32(_mm256_srai_epi32(u0, 16), _mm256_srai_epi32(u1, 16)),
                                                    _mm256_set1_epi16(int16_t(smp.nWidth - 1)));
                const __m256i ty = _mm256_and_si256(_mm256_packs_epi32(_mm256_srai_epi32(v0, 16), _mm256_srai_epi32(v1, 16)),
                                                    _mm256_set1_epi16(int16_t(smp.nHeight - 1)));
                const __m256i id = _mm256_add_epi16(_mm256_mullo_epi16(ty, _mm256_set1_epi16(int16_t(smp.nPitch / 2))), tx);
                _mm256_store_si256(reinterpret_cast<__m256i*>(idx), _mm256_cvtepu16_epi32(_mm256_castsi256_si128(id)));
                _mm256_store_si256(reinterpret_cast<__m256i*>(idx + 8), _mm256_cvtepu16_epi32(_mm256_extracti128_si256(id, 1)));
            } else {
                auto index = [&](__m256i uu, __m256i vv) __attribute__((always_inline, target("avx2"))) {
                    const __m256i cell = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(uu, 16), simd16::Both(ctx.texColumnMask)),
                                                         _mm256_and_si256(vv, simd16::Both(ctx.texRowMask)));
                    return _mm256_madd_epi16(cell, simd16::Both(ctx.texIndexWeights));
                };
                const __m256i i0 = index(u0, v0), i1 = index(u1, v1);
                _mm256_store_si256(reinterpret_cast<__m256i*>(idx), _mm256_permute2x128_si256(i0, i1, 0x20));
                _mm256_store_si256(reinterpret_cast<__m256i*>(idx + 8), _mm256_permute2x128_si256(i0, i1, 0x31));
            }
            auto texels8 = [&](const int32_t* p) __attribute__((always_inline)) {
                return _mm_setr_epi16(int16_t(tex[p[0]]), int16_t(tex[p[1]]), int16_t(tex[p[2]]), int16_t(tex[p[3]]),
                                      int16_t(tex[p[4]]), int16_t(tex[p[5]]), int16_t(tex[p[6]]), int16_t(tex[p[7]]));
            };
            rawv = simd16::Join(texels8(idx), texels8(idx + 8));
        } else {
            const int64_t texPitch = smp.nPitch / 2;
            const uint32_t mU = uint32_t(smp.nWidth - 1), mV = uint32_t(smp.nHeight - 1);
            auto texels8 = [&](const GroupSpan& s) __attribute__((always_inline)) {
                auto at = [&](uint32_t i) __attribute__((always_inline)) {
                    return int16_t(tex[intptr_t(((uint32_t(s.v) + uint32_t(s.dv) * i) >> 16) & mV) * texPitch +
                                       (((uint32_t(s.u) + uint32_t(s.du) * i) >> 16) & mU)]);
                };
                return _mm_setr_epi16(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
            };
            rawv = simd16::Join(texels8(a), texels8(b));
        }
        if (ctx.bFastKey) {
            const __m256i keyLo = _mm256_set1_epi16(int16_t(smp.pView->dwKeyLow));
            const __m256i keyHi = _mm256_set1_epi16(int16_t(std::min<uint32_t>(smp.pView->dwKeyHigh, 0xFFFF)));
            const __m256i keyed = _mm256_and_si256(simd16::LessEqualU16(keyLo, rawv), simd16::LessEqualU16(rawv, keyHi));
            mask = _mm256_andnot_si256(keyed, mask);
        }
        if constexpr (!kCopy) {
            if (ctx.bTex4444) simd16::Decode4444(rawv, &tr, &tg, &tb, &ta);
            else simd16::Decode565(rawv, &tr, &tg, &tb);
            auto modulate = [&]() __attribute__((always_inline, target("avx2"))) {
                if (bWhite) {
                    cr = tr; cg = tg; cb = tb;
                } else {
                    cr = simd16::Mul255(cr, tr); cg = simd16::Mul255(cg, tg); cb = simd16::Mul255(cb, tb);
                }
            };
            if constexpr (kModulate) {
                modulate();
                if (FastBlendTakesAlpha(kBlend) && ctx.bTex4444) ca = ta;
            } else {
                switch (st.texBlend) {
                case TexDecal:
                case TexDecalMask:
                case TexCopy: cr = tr; cg = tg; cb = tb; ca = ta; break;
                case TexDecalAlpha: {
                    const __m256i ita = _mm256_sub_epi16(_mm256_set1_epi16(255), ta);
                    cr = _mm256_add_epi16(simd16::Mul255(cr, ita), simd16::Mul255(tr, ta));
                    cg = _mm256_add_epi16(simd16::Mul255(cg, ita), simd16::Mul255(tg, ta));
                    cb = _mm256_add_epi16(simd16::Mul255(cb, ita), simd16::Mul255(tb, ta));
                    break;
                }
                case TexModulateAlpha:
                    modulate();
                    ca = bOpaque ? ta : simd16::Mul255(ca, ta);
                    break;
                case TexAdd:
                    cr = simd16::Min255(_mm256_add_epi16(cr, tr));
                    cg = simd16::Min255(_mm256_add_epi16(cg, tg));
                    cb = simd16::Min255(_mm256_add_epi16(cb, tb));
                    break;
                default:
                    modulate();
                    if (ctx.bTex4444) ca = ta;
                    break;
                }
            }
        }
    }
    if constexpr (kBlend == 1 && !kCopy) {
        // No lane with alpha: every pixel stays as it was (see FastGroup).
        const __m256i live = _mm256_andnot_si256(_mm256_cmpeq_epi16(ca, _mm256_setzero_si256()), mask);
        if (_mm256_testz_si256(live, live)) {
            if (_mm256_testz_si256(mask, mask)) return;
            if (kDepth && st.bZWrite) store(a.pZ, _mm256_blendv_epi8(zold, zvec, mask), ctx.pDepthEnd);
            const __m256i c = _mm256_madd_epi16(mask, _mm256_set1_epi16(1));
            count = _mm_sub_epi32(count, _mm_add_epi32(_mm256_castsi256_si128(c), _mm256_extracti128_si256(c, 1)));
            return;
        }
    }
    if constexpr (kFog) {
        // Fog 255 (none) leaves the colour as it is (see FastGroup).
        const __m256i f = flat255(&GroupSpan::af, t.stepF) ? _mm256_set1_epi16(255) : simd16::Channels(a.af, b.af, t.offF);
        if (uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi16(f, _mm256_set1_epi16(255)))) != 0xFFFFFFFFu) {
            const __m256i nf = _mm256_sub_epi16(_mm256_set1_epi16(255), f);
            cr = _mm256_add_epi16(simd16::Mul255(cr, f), simd16::Mul255(_mm256_set1_epi16(int16_t(ctx.fogR)), nf));
            cg = _mm256_add_epi16(simd16::Mul255(cg, f), simd16::Mul255(_mm256_set1_epi16(int16_t(ctx.fogG)), nf));
            cb = _mm256_add_epi16(simd16::Mul255(cb, f), simd16::Mul255(_mm256_set1_epi16(int16_t(ctx.fogB)), nf));
        }
    }
    if constexpr (kBlend != 0) {
        __m256i dr, dg, db;
        simd16::Decode565(dold, &dr, &dg, &db);
        const __m256i ica = _mm256_sub_epi16(_mm256_set1_epi16(255), ca);
        const __m256i sf = kBlend == 1 ? ca : kBlend == 3 ? ica : _mm256_set1_epi16(255);
        const __m256i df = FastBlendTakesAlpha(kBlend) ? ica : _mm256_set1_epi16(255);
        cr = simd16::Min255(_mm256_add_epi16(simd16::Mul255(cr, sf), simd16::Mul255(dr, df)));
        cg = simd16::Min255(_mm256_add_epi16(simd16::Mul255(cg, sf), simd16::Mul255(dg, df)));
        cb = simd16::Min255(_mm256_add_epi16(simd16::Mul255(cb, sf), simd16::Mul255(db, df)));
    }
    if (_mm256_movemask_epi8(mask) == 0) return;
    const __m256i px = kCopy ? rawv
                             : _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_srli_epi16(cr, 3), 11),
                                                               _mm256_slli_epi16(_mm256_srli_epi16(cg, 2), 5)),
                                               _mm256_srli_epi16(cb, 3));
    store(a.pDst, _mm256_blendv_epi8(dold, px, mask), ctx.pTargetEnd);
    if (kDepth && st.bZWrite) store(a.pZ, _mm256_blendv_epi8(zold, zvec, mask), ctx.pDepthEnd);
    const __m256i c = _mm256_madd_epi16(mask, _mm256_set1_epi16(1));
    count = _mm_sub_epi32(count, _mm_add_epi32(_mm256_castsi256_si128(c), _mm256_extracti128_si256(c, 1)));
}
#endif

// One row's values at its first pixel: the colour values, the depth, and the
// exact (perspective) texture coordinates at the first pixel and at pixel 8 or
// the last, with what gives the exact coordinates at the span's other pixels.
struct FastRow {
    int32_t y, xl, n;
    uint32_t ar, ag, ab, aa, af;
    int64_t zAcc;
    __m128d vpx, vtw, vtu, vtv;
    __m128d vinv; // where 1/w does not change along the row (see RowInverse), its value
    int64_t pu[2], pv[2];
};

// 1/w (0 where w is 0) in both lanes, as ExactPoints works it out at every pixel of a row
// of a triangle whose w does not change across the screen (dx 0, a sprite facing the
// viewer): w + px * 0 is w at every pixel (a zero w gives 0 with either sign), so the
// division is the row's once.
__attribute__((always_inline)) static inline __m128d RowInverse(__m128d w)
{
    return _mm_and_pd(_mm_div_pd(_mm_set1_pd(1.0), w), _mm_cmpneq_pd(w, _mm_setzero_pd()));
}

// Exact coordinates at pixels k0 and k1 of a row's span, two at a time in
// double lanes (each lane does the scalar code's operations in its order).
__attribute__((always_inline)) static inline void ExactPoints(const FastTriangle& t, const FastRow& r, int32_t k0,
                                                              int32_t k1, int64_t* u, int64_t* v)
{
    const __m128d cScale = _mm_set1_pd(65536.0), tLo = _mm_set1_pd(-1.0e13), tHi = _mm_set1_pd(1.0e13);
    __m128d px = _mm_add_pd(r.vpx, _mm_setr_pd(double(k0), double(k1)));
    const __m128d inv = t.gw.dx == 0.0 ? r.vinv : RowInverse(_mm_add_pd(r.vtw, _mm_mul_pd(px, _mm_set1_pd(t.gw.dx))));
    __m128d fu = _mm_mul_pd(_mm_mul_pd(_mm_add_pd(r.vtu, _mm_mul_pd(px, _mm_set1_pd(t.gt[0].dx))), inv), cScale);
    __m128d fv = _mm_mul_pd(_mm_mul_pd(_mm_add_pd(r.vtv, _mm_mul_pd(px, _mm_set1_pd(t.gt[1].dx))), inv), cScale);
    fu = _mm_min_pd(_mm_max_pd(fu, tLo), tHi);
    fv = _mm_min_pd(_mm_max_pd(fv, tLo), tHi);
    u[0] = _mm_cvttsd_si64(fu);
    u[1] = _mm_cvttsd_si64(_mm_unpackhi_pd(fu, fu));
    v[0] = _mm_cvttsd_si64(fv);
    v[1] = _mm_cvttsd_si64(_mm_unpackhi_pd(fv, fv));
}

// A row's pixels group by group: each group of up to eight starts from the
// exact coordinates at its first pixel and steps toward those at pixel 8 or
// the span's last pixel; the exact points past the first group are computed
// two at a time as the groups need them.
template <bool kTex, bool kDepth> struct GroupWalk {
    int32_t k = 0;
    int64_t cu = 0, cv = 0, du = 0, dv = 0, pu[2] = {0, 0}, pv[2] = {0, 0};
    int next = 2; // the next unused point in pu, pv (2: none left)
    uint16_t* pDst;
    uint16_t* pZ;

    __attribute__((always_inline)) GroupWalk(const PixelContext& ctx, const FastRow& r)
    {
        pDst = reinterpret_cast<uint16_t*>(ctx.pTarget + intptr_t(r.y) * ctx.nTargetPitch) + r.xl;
        pZ = kDepth ? reinterpret_cast<uint16_t*>(ctx.pDepth + intptr_t(r.y) * ctx.nDepthPitch) + r.xl : nullptr;
        if (kTex) {
            cu = r.pu[0];
            cv = r.pv[0];
            pu[1] = r.pu[1];
            pv[1] = r.pv[1];
            next = 1;
        }
    }
    // The next group's values; false past the span's end.
    __attribute__((always_inline)) bool Next(const FastTriangle& t, const FastRow& r, GroupSpan* g)
    {
        static constexpr double kRecip[9] = {0.0, 1.0, 1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 5, 1.0 / 6, 1.0 / 7, 1.0 / 8};
        const int32_t n = r.n;
        if (k >= n) return false;
        int64_t nu = cu, nv = cv;
        if (kTex) {
            const int32_t target = (k + 8 < n) ? k + 8 : n - 1;
            if (target > k) {
                if (next == 2) {
                    ExactPoints(t, r, target, target + 8 < n ? target + 8 : n - 1, pu, pv);
                    next = 0;
                }
                nu = pu[next];
                nv = pv[next];
                ++next;
                const double inv = kRecip[target - k];
                du = int64_t(double(nu - cu) * inv);
                dv = int64_t(double(nv - cv) * inv);
            }
        }
        const uint32_t kk = uint32_t(k);
        const int64_t zk = int64_t(uint64_t(r.zAcc) + uint64_t(t.zStep) * uint64_t(kk)); // wraps as the steps would
        *g = GroupSpan{pDst + k, kDepth ? pZ + k : nullptr, n - k < 8 ? n - k : 8, r.ar + t.stepR * kk,
                       r.ag + t.stepG * kk, r.ab + t.stepB * kk, r.aa + t.stepA * kk, r.af + t.stepF * kk,
                       zk, cu, cv, du, dv};
        cu = nu;
        cv = nv;
        k += 8;
        return true;
    }
    bool More(const FastRow& r) const { return k < r.n; }
};

template <bool kTex, bool kLinear, bool kFog, bool kDepth, bool kModulate, int kBlend, bool kCopy>
__attribute__((always_inline)) static inline void FastRowDraw(__m128i& count, const PixelContext& ctx,
                                                              const FastTriangle& t, const FastRow& r)
{
    GroupWalk<kTex, kDepth> walk(ctx, r);
    GroupSpan g;
    while (walk.Next(t, r, &g)) FastGroup<kTex, kLinear, kFog, kDepth, kModulate, kBlend, kCopy>(count, ctx, t, g, g);
}

#ifdef KV_HAVE_AVX2_ROWS
// The same sixteen pixels at a time (point sampling only): the groups in
// pairs, the last alone where it has no partner.
template <bool kTex, bool kLinear, bool kFog, bool kDepth, bool kModulate, int kBlend, bool kCopy>
__attribute__((target("avx2"))) static void FastRowDrawAvx2(__m128i& count, const PixelContext& ctx,
                                                             const FastTriangle& t, const FastRow& r)
{
    GroupWalk<kTex, kDepth> walk(ctx, r);
    GroupSpan g, h;
    while (walk.Next(t, r, &g)) {
        if (walk.More(r)) {
            walk.Next(t, r, &h);
            FastGroup16<kTex, kFog, kDepth, kModulate, kBlend, kCopy>(count, ctx, t, g, h);
        } else {
            FastGroup<kTex, kLinear, kFog, kDepth, kModulate, kBlend, kCopy>(count, ctx, t, g, g);
        }
    }
}
#endif

// The rows of a triangle in the fast case. The per-row values are those the
// general loop computes, two at a time in double lanes (each lane does the
// scalar code's operations in its order): the colour values and depth at the
// first pixel centre, and the exact (perspective) texture coordinates at the
// start of each group of eight pixels and at the span's end, with the steps
// between them. kWide: the spans in the AVX2 build's groups of sixteen.
template <bool kTex, bool kLinear, bool kFog, bool kDepth, bool kModulate, int kBlend, bool kCopy = false, bool kWide = false>
__attribute__((always_inline)) static inline void FastRowsBody(PixelContext& ctx, const FastTriangle& t)
{
    static constexpr double kRecip[9] = {0.0, 1.0, 1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 5, 1.0 / 6, 1.0 / 7, 1.0 / 8};
    constexpr double kZLimit = 1.0e15;
    const __m128d cScale = _mm_set1_pd(65536.0), cLo = _mm_set1_pd(-1048576.0),
                  cHi = _mm_set1_pd(256.0 * 65536.0 + 1048576.0);
    const __m128d tA0 = _mm_setr_pd(t.gt[0].a0, t.gt[1].a0), tDy = _mm_setr_pd(t.gt[0].dy, t.gt[1].dy);
    EdgeWalk eLong = t.eLong, eShort = t.eShort;
    bool bUpper = t.bUpper;
    int32_t y = t.yStart;
    __m128i count = _mm_setzero_si128(); // pixels written, in four parts
    using Row = FastRow;
    // A row's values at its first pixel, from the planes, set up a row ahead
    // of its pixels so that the long chains of arithmetic (the division above
    // all) overlap the drawing of the row before.
    auto values = [&](Row& r, int32_t row, int64_t xl, int32_t n) __attribute__((always_inline)) {
        r.y = row;
        r.xl = int32_t(xl);
        r.n = n;
        const double py = double(row) + 0.5 - t.y0;
        const double pxFirst = double(xl) + 0.5 - t.x0;
        const __m128d vpy = _mm_set1_pd(py), vpx = _mm_set1_pd(pxFirst);
        auto pair = [&](int j) __attribute__((always_inline)) {
            __m128d val = _mm_add_pd(_mm_add_pd(t.cA0[j], _mm_mul_pd(vpy, t.cDy[j])), _mm_mul_pd(vpx, t.cDx[j]));
            val = _mm_min_pd(_mm_max_pd(_mm_mul_pd(val, cScale), cLo), cHi); // max: NaN gives the low end
            return _mm_cvttpd_epi32(val);
        };
        r.ar = r.ag = r.ab = r.aa = r.af = 0;
        if constexpr (!kCopy) { // copied texels take no colour values
            const __m128i p0 = pair(0), p1 = pair(1);
            r.ar = uint32_t(_mm_cvtsi128_si32(p0));
            r.ag = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(p0, 4)));
            r.ab = uint32_t(_mm_cvtsi128_si32(p1));
            const uint32_t ax = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(p1, 4)));
            r.aa = FastBlendTakesAlpha(kBlend) ? ax : 0;
            if constexpr (kFog) r.af = FastBlendTakesAlpha(kBlend) ? uint32_t(_mm_cvtsi128_si32(pair(2))) : ax;
        }
        const double za = t.gz.a0 + py * t.gz.dy + pxFirst * t.gz.dx;
        r.zAcc = SatToInt64(za * t.zScale + t.zHalf, -kZLimit, kZLimit);
        r.vpx = vpx;
        if (kTex) {
            const double tw = t.gw.a0 + py * t.gw.dy;
            const __m128d tuv = _mm_add_pd(tA0, _mm_mul_pd(vpy, tDy));
            r.vtw = _mm_set1_pd(tw);
            if (t.gw.dx == 0.0) r.vinv = RowInverse(r.vtw);
            r.vtu = _mm_unpacklo_pd(tuv, tuv);
            r.vtv = _mm_unpackhi_pd(tuv, tuv);
            ExactPoints(t, r, 0, n - 1 < 8 ? n - 1 : 8, r.pu, r.pv);
        }
    };
    // The next row with pixels; false when none is left.
    auto setUp = [&](Row& r) __attribute__((always_inline)) {
        while (y < t.yEnd) {
            const int32_t row = y++;
            if (bUpper && row >= t.yMid) {
                bUpper = false;
                eShort.Init(t.xm, t.ym, t.xb, t.yb, row);
            }
            int64_t xl = t.bLongLeft ? eLong.q : eShort.q;
            int64_t xr = t.bLongLeft ? eShort.q : eLong.q;
            eLong.Step();
            eShort.Step();
            if (xl < t.clipLeft) xl = t.clipLeft;
            if (xr > t.clipRight) xr = t.clipRight;
            if (xl >= xr) continue;
            values(r, row, xl, int32_t(xr - xl));
            return true;
        }
        return false;
    };
    auto draw = [&](const Row& r) __attribute__((always_inline)) {
#ifdef KV_HAVE_AVX2_ROWS
        if constexpr (kWide && !kLinear) {
            if (r.n > 8) { // rows of one group stay here, without the call
                FastRowDrawAvx2<kTex, kLinear, kFog, kDepth, kModulate, kBlend, kCopy>(count, ctx, t, r);
                return;
            }
        }
#endif
        FastRowDraw<kTex, kLinear, kFog, kDepth, kModulate, kBlend, kCopy>(count, ctx, t, r);
    };
    // Two rows of at most four pixels each share a group: lanes 0-3 the first,
    // lanes 4-7 the second.
    auto narrow = [&](const Row& r) __attribute__((always_inline)) {
        int64_t du = 0, dv = 0;
        if (kTex && r.n > 1) {
            const double inv = kRecip[r.n - 1];
            du = int64_t(double(r.pu[1] - r.pu[0]) * inv);
            dv = int64_t(double(r.pv[1] - r.pv[0]) * inv);
        }
        return GroupSpan{reinterpret_cast<uint16_t*>(ctx.pTarget + intptr_t(r.y) * ctx.nTargetPitch) + r.xl,
                         kDepth ? reinterpret_cast<uint16_t*>(ctx.pDepth + intptr_t(r.y) * ctx.nDepthPitch) + r.xl
                                : nullptr,
                         r.n, r.ar, r.ag, r.ab, r.aa, r.af, r.zAcc, kTex ? r.pu[0] : 0, kTex ? r.pv[0] : 0, du, dv};
    };
    if (t.nOnePixel >= 0) {
        Row r;
        values(r, t.yStart, t.nOnePixel, 1);
        draw(r);
        alignas(16) uint32_t parts[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(parts), count);
        *ctx.pCounter += uint64_t(parts[0]) + parts[1] + parts[2] + parts[3];
        return;
    }
    // Rows set up and not yet drawn: rows[head & 3] .. rows[(tail - 1) & 3].
    // Each row is set up two rows ahead of its drawing, so that the long
    // chains of arithmetic overlap the drawing of the rows before.
    Row rows[4];
    uint32_t head = 0, tail = 0;
    bool bMore = true;
    for (;;) {
        if (bMore && tail - head < 3) {
            bMore = setUp(rows[tail & 3]);
            if (bMore) ++tail;
            continue;
        }
        if (tail == head) break;
        const Row& r = rows[head & 3];
        const Row& r1 = rows[(head + 1) & 3];
        if (tail - head >= 2 && r.n <= 4 && r1.n <= 4) {
            FastGroup<kTex, kLinear, kFog, kDepth, kModulate, kBlend, kCopy, true>(count, ctx, t, narrow(r), narrow(r1));
            head += 2;
        } else {
            draw(r);
            ++head;
        }
    }
    alignas(16) uint32_t parts[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(parts), count);
    *ctx.pCounter += uint64_t(parts[0]) + parts[1] + parts[2] + parts[3];
}

template <bool kTex, bool kLinear, bool kFog, bool kDepth, bool kModulate, int kBlend, bool kCopy = false>
static void FastRows(PixelContext& ctx, const FastTriangle& t)
{
    FastRowsBody<kTex, kLinear, kFog, kDepth, kModulate, kBlend, kCopy>(ctx, t);
}

#ifdef KV_HAVE_AVX2_ROWS
// The same code for processors with AVX2, chosen at run time: the same
// operations (integer lanes, and double arithmetic without fused multiply-add),
// so the same pixels, in fewer instructions and over sixteen pixels at a time.
template <bool kTex, bool kLinear, bool kFog, bool kDepth, bool kModulate, int kBlend, bool kCopy = false>
__attribute__((target("avx2"))) static void FastRowsAvx2(PixelContext& ctx, const FastTriangle& t)
{
    FastRowsBody<kTex, kLinear, kFog, kDepth, kModulate, kBlend, kCopy, true>(ctx, t);
}
#endif

using FastRowsFn = void (*)(PixelContext&, const FastTriangle&);

// The rows of one blend kind. Index: texture, linear, fog, depth, modulate bits;
// without a texture the linear and modulate bits do not matter.
template <int kBlend, size_t... I>
constexpr std::array<FastRowsFn, sizeof...(I)> FastRowsTable(std::index_sequence<I...>)
{
    return {{&FastRows<(I & 16) != 0, (I & 16) != 0 && (I & 8) != 0, (I & 4) != 0, (I & 2) != 0,
                       (I & 16) != 0 && (I & 1) != 0, kBlend>...}};
}
#ifdef KV_HAVE_AVX2_ROWS
template <int kBlend, size_t... I>
constexpr std::array<FastRowsFn, sizeof...(I)> FastRowsAvx2Table(std::index_sequence<I...>)
{
    return {{&FastRowsAvx2<(I & 16) != 0, (I & 16) != 0 && (I & 8) != 0, (I & 4) != 0, (I & 2) != 0,
                           (I & 16) != 0 && (I & 1) != 0, kBlend>...}};
}
#endif

// The 32 rows of blend kind kBlend (see FastBlendKind), in their AVX2 build
// where bAvx2 is set; each file of rows instantiates one kind.
template <int kBlend> const FastRowsFn* FastRowsOfBlend(bool bAvx2)
{
    static constexpr std::array<FastRowsFn, 32> plain = FastRowsTable<kBlend>(std::make_index_sequence<32>());
#ifdef KV_HAVE_AVX2_ROWS
    static constexpr std::array<FastRowsFn, 32> avx2 = FastRowsAvx2Table<kBlend>(std::make_index_sequence<32>());
    if (bAvx2) return avx2.data();
#else
    (void)bAvx2;
#endif
    return plain.data();
}
const FastRowsFn* FastRowsOpaque(bool bAvx2); // blend kind 0
// The rows that copy point-sampled 5-6-5 texels (see FastGroup's kCopy), with
// depth or without.
FastRowsFn FastRowsCopy(bool bAvx2, bool bDepth);
const FastRowsFn* FastRowsAlpha(bool bAvx2);  // 1
const FastRowsFn* FastRowsAdd(bool bAvx2);    // 2
const FastRowsFn* FastRowsInvAlpha(bool bAvx2); // 3

} // namespace pixels

} // namespace kvd3d
