#include "SoftRaster.h"
#include "RasterBands.h"
#include "RasterCapture.h"
#include "RasterPixels.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <emmintrin.h>
#include <immintrin.h>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define KV_HAVE_MXCSR 1
#endif

namespace kvd3d {

// ---- Pixel formats -----------------------------------------------------------

int BytesPerPixel(PixelFormat format)
{
    switch (format) {
    case PixelFormat::R5G6B5:
    case PixelFormat::X1R5G5B5:
    case PixelFormat::A1R5G5B5:
    case PixelFormat::A4R4G4B4: return 2;
    case PixelFormat::R8G8B8: return 3;
    case PixelFormat::X8R8G8B8:
    case PixelFormat::A8R8G8B8: return 4;
    case PixelFormat::P8:
    case PixelFormat::P4: return 1;
    case PixelFormat::Depth16: return 2;
    case PixelFormat::Depth24: return 3;
    case PixelFormat::Depth32: return 4;
    default: return 0;
    }
}

bool FormatHasAlpha(PixelFormat format)
{
    return format == PixelFormat::A1R5G5B5 || format == PixelFormat::A4R4G4B4 ||
           format == PixelFormat::A8R8G8B8;
}

uint32_t DecodePixel(PixelFormat format, uint32_t raw) { return DecodeFast(format, raw); }

uint32_t EncodePixel(PixelFormat format, uint32_t argb)
{
    return EncodeFast(format, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24);
}

bool PixelBuffer::IsValid() const
{
    int bpp = BytesPerPixel(format);
    int64_t rowBytes = format == PixelFormat::P4 ? (int64_t(nWidth) + 1) / 2 : int64_t(nWidth) * bpp;
    return pBits && bpp > 0 && nWidth > 0 && nHeight > 0 && nPitch >= rowBytes;
}

// ---- Floating-point mode -------------------------------------------------------

FloatModeGuard::FloatModeGuard()
{
#ifdef KV_HAVE_MXCSR
    m_nSaved = int(_mm_getcsr());
    _mm_setcsr(0x1F80); // all exceptions masked, round to nearest, no flush to zero
#else
    m_nSaved = fegetround();
    fesetround(FE_TONEAREST);
#endif
}

FloatModeGuard::~FloatModeGuard()
{
#ifdef KV_HAVE_MXCSR
    _mm_setcsr(uint32_t(m_nSaved));
#else
    fesetround(m_nSaved);
#endif
}

using namespace pixels;

namespace {

// Whether the processor lets the fast rows use AVX2.
static bool UseAvx2Rows()
{
#ifdef KV_HAVE_AVX2_ROWS
    static const bool s_bUse = __builtin_cpu_supports("avx2");
    return s_bUse;
#else
    return false;
#endif
}

static FastRowsFn PickFastRows(bool bTex, bool bLinear, bool bFog, bool bDepth, bool bModulate, int nBlend,
                               bool bPlain)
{
    const size_t i = size_t((bTex ? 16 : 0) | (bLinear ? 8 : 0) | (bFog ? 4 : 0) | (bDepth ? 2 : 0) | (bModulate ? 1 : 0));
    const bool bAvx2 = !bPlain && UseAvx2Rows();
    const FastRowsFn* rows = nBlend == 1   ? FastRowsAlpha(bAvx2)
                             : nBlend == 2 ? FastRowsAdd(bAvx2)
                             : nBlend == 3 ? FastRowsInvAlpha(bAvx2)
                                           : FastRowsOpaque(bAvx2);
    return rows[i];
}

} // namespace

// ---- Counts of pixels by state ---------------------------------------------------------

namespace {

std::atomic<bool> g_bCounting{false};
std::mutex g_countLock;
std::map<std::string, RasterStateCount> g_counts;

inline bool RasterCountsOn() { return g_bCounting.load(std::memory_order_relaxed); }

const char* FormatName(PixelFormat f)
{
    switch (f) {
    case PixelFormat::R5G6B5: return "565";
    case PixelFormat::X1R5G5B5: return "x555";
    case PixelFormat::A1R5G5B5: return "1555";
    case PixelFormat::A4R4G4B4: return "4444";
    case PixelFormat::X8R8G8B8: return "x888";
    case PixelFormat::A8R8G8B8: return "8888";
    case PixelFormat::R8G8B8: return "888";
    case PixelFormat::P8: return "p8";
    case PixelFormat::P4: return "p4";
    default: return "?";
    }
}

// The state combination a triangle was drawn with, in words.
std::string DescribeState(const RasterState& st, const PixelContext& ctx)
{
    std::string d = std::string("target ") + FormatName(ctx.format);
    if (ctx.pDepth) {
        static const char* const kCmp[] = {"?", "never", "less", "equal", "lessequal", "greater", "notequal",
                                           "greaterequal", "always"};
        d += std::string(" z ") + (st.zFunc <= CmpAlways ? kCmp[st.zFunc] : "?") + (st.bZWrite ? "" : " nowrite");
    }
    if (ctx.bTex0) {
        const Sampler& t = ctx.tex[0];
        d += std::string(" tex ") + FormatName(t.format) + (t.bPow2U && t.bPow2V ? "" : " npot") +
             (t.addressU == AddrWrap && t.addressV == AddrWrap ? "" : " unwrapped") + (t.bLinear ? " linear" : "") +
             (t.bKey ? " key" : "");
        static const char* const kBlend[] = {"?", "decal", "modulate", "decalalpha", "modulatealpha", "decalmask",
                                             "modulatemask", "copy", "add"};
        d += std::string(" ") + (st.texBlend <= TexAdd ? kBlend[st.texBlend] : "?");
    }
    if (ctx.bTex1) d += " stage1";
    if (st.bAlphaBlend) d += " blend " + std::to_string(st.srcBlend) + "/" + std::to_string(st.destBlend);
    if (st.bAlphaTest) d += " alphatest";
    if (st.bSpecular) d += " specular";
    if (st.bFog) d += st.bTableFog ? " tablefog" : " fog";
    return d;
}

void CountRasterPixels(const RasterState& st, const PixelContext& ctx, bool bGeneral, uint64_t n,
                       const char* pszKind = "")
{
    const std::string key = pszKind + DescribeState(st, ctx);
    std::lock_guard<std::mutex> lock(g_countLock);
    RasterStateCount& c = g_counts[key];
    c.strState = key;
    c.bGeneral = bGeneral;
    c.nPixels += n;
    ++c.nPrimitives;
}

} // namespace

void CountRasterStates(bool bOn)
{
    FinishDrawing();
    std::lock_guard<std::mutex> lock(g_countLock);
    if (bOn) g_counts.clear();
    g_bCounting.store(bOn, std::memory_order_relaxed);
}

std::vector<RasterStateCount> RasterStateCounts()
{
    FinishDrawing();
    std::lock_guard<std::mutex> lock(g_countLock);
    std::vector<RasterStateCount> out;
    for (const auto& [key, c] : g_counts) out.push_back(c);
    std::sort(out.begin(), out.end(), [](const RasterStateCount& a, const RasterStateCount& b) {
        return a.nPixels != b.nPixels ? a.nPixels > b.nPixels : a.strState < b.strState;
    });
    return out;
}

// ---- Rasterizer ----------------------------------------------------------------------

struct alignas(64) Rasterizer::StateCache {
    bool bValid = false;
    bool bClip = false;      // the clip rectangle is not empty
    Clip clip;
    PixelContext ctx;        // for triangles (textured when the state has a texture)
    int active[8];           // the colour values the state needs
    int nActive = 0;
    bool bFast = false;
    int nFastBlend = 0;
    bool bFastAlpha = false; // the fast rows' triangles need the alpha plane
    bool bFastFog = false;   // and the fog plane
    bool bAvx2 = false;      // the fast set-up runs in its AVX2 build
    bool bOnePixel = false;  // triangles that cover one pixel take OnePixel
    FastRowsFn fast = nullptr;
    // The rows that copy the texels (see FastGroup's kCopy) where the state allows them:
    // for every triangle (bCopyAlways: the texels replace the colour), or for those whose
    // colour is white all over (the texels are modulated).
    FastRowsFn copy = nullptr;
    bool bCopyAlways = false;
    FastTriangle ft;         // for the fast rows: what the state decides is set here, the rest by each triangle
};

Rasterizer::Rasterizer() : m_pCache(std::make_unique<StateCache>()) {}
Rasterizer::~Rasterizer() { Flush(); }

// Held triangles keep the state and target they were drawn with.
void Rasterizer::SetState(const RasterState& state)
{
    m_state = state;
    m_pCache->bValid = false;
    if (m_pPending) m_pPending->bStale = true;
}

void Rasterizer::SetTarget(const PixelBuffer& target, const PixelBuffer* pDepth)
{
    m_pCache->bValid = false;
    if (m_pPending) m_pPending->bStale = true;
    m_target = target;
    m_bHasDepth = false;
    if (pDepth) {
        PixelBuffer d = *pDepth;
        if (!IsDepthFormat(d.format)) d.format = BytesPerPixel(d.format) == 2 ? PixelFormat::Depth16 : PixelFormat::Unknown;
        m_bHasDepth = d.IsValid();
        if (m_bHasDepth) m_depth = d;
    }
}

bool Rasterizer::TargetUsable() const
{
    return m_target.IsValid() && !IsPalettised(m_target.format) && !IsDepthFormat(m_target.format);
}

bool Rasterizer::EffectiveClip(Clip* pClip) const
{
    if (!TargetUsable()) return false;
    int32_t w = m_target.nWidth, h = m_target.nHeight;
    if (m_bHasDepth) {
        w = std::min(w, m_depth.nWidth);
        h = std::min(h, m_depth.nHeight);
    }
    pClip->left = std::max<int32_t>(0, m_state.clipLeft);
    pClip->top = std::max<int32_t>(0, m_state.clipTop);
    pClip->right = std::min<int32_t>(w, m_state.clipRight);
    pClip->bottom = std::min<int32_t>(h, m_state.clipBottom);
    return pClip->left < pClip->right && pClip->top < pClip->bottom;
}

static void InitContext(PixelContext& ctx, const RasterState& st, const PixelBuffer& target,
                        const PixelBuffer* pDepth, uint64_t* pCounter, bool bTextured)
{
    ctx.pState = &st;
    ctx.pTarget = target.pBits;
    ctx.nTargetPitch = target.nPitch;
    ctx.nBpp = BytesPerPixel(target.format);
    ctx.format = target.format;
    ctx.pDepth = (pDepth && st.bZEnable) ? pDepth->pBits : nullptr;
    ctx.nDepthPitch = pDepth ? pDepth->nPitch : 0;
    ctx.depth = LayoutOfDepth(pDepth ? pDepth->format : PixelFormat::Depth16);
    ctx.pTargetEnd = target.pBits + intptr_t(target.nHeight - 1) * target.nPitch +
                     intptr_t(target.nWidth) * BytesPerPixel(target.format);
    ctx.pDepthEnd = ctx.pDepth ? ctx.pDepth + intptr_t(pDepth->nHeight - 1) * pDepth->nPitch +
                                     intptr_t(pDepth->nWidth) * ctx.depth.nBytes
                               : nullptr;
    ctx.fogR = (st.dwFogColor >> 16) & 0xFF;
    ctx.fogG = (st.dwFogColor >> 8) & 0xFF;
    ctx.fogB = st.dwFogColor & 0xFF;
    ctx.pCounter = pCounter;
    ctx.bTex0 = bTextured && ctx.tex[0].Init(st.pTexture[0], st, st.bColorKey);
    ctx.bTex1 = bTextured && ctx.bTex0 && st.stage1Op != OpDisable && st.stage1Op != OpSelectArg2 &&
                ctx.tex[1].Init(st.pTexture[1], st, st.bColorKey);
}

inline Rasterizer::StateCache& Rasterizer::Cache()
{
    StateCache& c = *m_pCache;
    if (__builtin_expect(c.bValid, 1)) return c;
    RebuildCache();
    return c;
}

__attribute__((noinline)) void Rasterizer::RebuildCache()
{
    StateCache& c = *m_pCache;
    c.bValid = true;
    c.bClip = EffectiveClip(&c.clip);
    const RasterState& st = m_state;
    const bool bTextured = st.pTexture[0] != nullptr;
    c.ctx = PixelContext();
    InitContext(c.ctx, st, m_target, m_bHasDepth ? &m_depth : nullptr, &m_nPixelsWritten, bTextured);
    c.nActive = 0;
    const bool bNeedAlpha = st.bAlphaBlend || st.bAlphaTest || FormatHasAlpha(m_target.format);
    for (int i = 0; i < 8; ++i) {
        bool need = i < 3 || (i == 3 && bNeedAlpha) || (i >= 4 && i < 7 && st.bSpecular) ||
                    (i == 7 && st.bFog && !st.bTableFog);
        if (need) c.active[c.nActive++] = i;
    }
    const bool bTex = bTextured && c.ctx.bTex0;
    c.bFast = !st.bForceGeneric && FastPathApplies(c.ctx);
    c.nFastBlend = FastBlendKind(st);
    c.bFastAlpha = bNeedAlpha;
    c.bAvx2 = c.bFast && !st.bPlainSimd && UseAvx2Rows();
    c.bFastFog = st.bFog;
    c.bOnePixel = c.bFast && !bTex && c.nFastBlend == 0 && !bNeedAlpha;
    if (c.bFast && bTex) {
        const Sampler& s0 = c.ctx.tex[0];
        c.ctx.bFastKey = s0.bKey && s0.pView->dwKeyLow <= 0xFFFF;
        c.ctx.bTexIndex16 = int64_t(s0.nPitch / 2) * (s0.nHeight - 1) + s0.nWidth <= 65536;
        c.ctx.bTexIndexPairs = s0.nWidth <= 32768 && s0.nHeight <= 32768 && s0.nPitch / 2 <= 32767;
        const int16_t nRowPitch = int16_t(c.ctx.bTexIndexPairs ? s0.nPitch / 2 : 0);
        c.ctx.texColumnMask = _mm_set1_epi32(s0.nWidth - 1);
        c.ctx.texRowMask = _mm_set1_epi32(int32_t(uint32_t(s0.nHeight - 1) << 16));
        c.ctx.texIndexWeights = _mm_setr_epi16(1, nRowPitch, 1, nRowPitch, 1, nRowPitch, 1, nRowPitch);
        c.ctx.bTex4444 = s0.format == PixelFormat::A4R4G4B4;
    }
    c.fast = c.bFast ? PickFastRows(bTex, bTex && c.ctx.tex[0].bLinear, st.bFog, c.ctx.pDepth != nullptr,
                                    st.texBlend == TexModulate, FastBlendKind(st), st.bPlainSimd)
                     : nullptr;
    c.copy = nullptr;
    c.bCopyAlways = false;
    if (c.fast && bTex && !c.ctx.tex[0].bLinear && !st.bFog && c.nFastBlend == 0 && !c.ctx.bTex4444 &&
        st.texBlend != TexAdd) {
        c.copy = FastRowsCopy(c.bAvx2, c.ctx.pDepth != nullptr);
        // A 5-6-5 texel is opaque, so decal with its alpha is the texel too.
        c.bCopyAlways = st.texBlend == TexDecal || st.texBlend == TexDecalMask || st.texBlend == TexCopy ||
                        st.texBlend == TexDecalAlpha;
    }
    c.ft.clipLeft = c.clip.left;
    c.ft.clipRight = c.clip.right;
    c.ft.zScale = c.ctx.depth.scale;
    c.ft.zHalf = c.ctx.depth.half;
    c.ft.zBias = st.nZBias;
}

static inline uint32_t DepthValue(double z, int32_t bias, const DepthLayout& d = DepthLayout())
{
    int64_t v = SatToInt64(z * double(d.nMax) + 0.5, 0.0, double(d.nMax)) - int64_t(bias) * d.nBiasScale;
    return uint32_t(v < 0 ? 0 : v);
}


namespace {
// Two floats next to each other in memory as two doubles.
inline __m128d LoadTwo(const float* p)
{
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}
inline __m128d Two(float a, float b) { return _mm_setr_pd(double(a), double(b)); }
inline double Low(__m128d v) { return _mm_cvtsd_f64(v); }
inline double High(__m128d v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
inline Gradient LowGradient(__m128d a0, __m128d dx, __m128d dy) { return Gradient{Low(a0), Low(dx), Low(dy)}; }
inline Gradient HighGradient(__m128d a0, __m128d dx, __m128d dy) { return Gradient{High(a0), High(dx), High(dy)}; }

// A vertex snapped to 1/16 pixel: floor(16 x + 1/2) and the same of y, in
// the two low lanes. The vertex is finite and within kMaxScreenCoord, so 32
// bits hold the results.
__attribute__((always_inline)) inline __m128i SnapVertex(const ScreenVertex& sv)
{
    const __m128d v = _mm_add_pd(_mm_mul_pd(LoadTwo(&sv.x), _mm_set1_pd(16.0)), _mm_set1_pd(0.5));
    const __m128i q = _mm_cvttpd_epi32(v);
    // Less one where the truncation went up.
    const __m128d up = _mm_cmpgt_pd(_mm_cvtepi32_pd(q), v);
    return _mm_add_epi32(q, _mm_shuffle_epi32(_mm_castpd_si128(up), _MM_SHUFFLE(3, 3, 2, 0)));
}

__attribute__((always_inline)) inline void SnapThree(const ScreenVertex* const pv[3], int64_t* X, int64_t* Y)
{
    for (int i = 0; i < 3; ++i) {
        const __m128i f = SnapVertex(*pv[i]);
        X[i] = _mm_cvtsi128_si32(f);
        Y[i] = _mm_cvtsi128_si32(_mm_srli_si128(f, 4));
    }
}

__attribute__((always_inline)) inline Rasterizer::SnappedVertex SnapOf(const ScreenVertex& v)
{
    if (!Finite(v)) return Rasterizer::SnappedVertex{Rasterizer::kFarSnapped, Rasterizer::kFarSnapped, 0};
    const __m128i f = SnapVertex(v);
    return Rasterizer::SnappedVertex{_mm_cvtsi128_si32(f), _mm_cvtsi128_si32(_mm_srli_si128(f, 4)), 1};
}
} // namespace

namespace {
// The rows a narrow triangle can reach. The centres it covers lie in the columns of centres
// between its leftmost and its rightmost vertex (and inside the clip), so their rows lie in
// the part of the triangle between the first and the last of those columns' centre lines.
// That part's height is worked out in double, a sixteenth of a pixel to spare either way
// (the error is some millionths of one), and the rows outside it are taken off [*pStart,
// *pEnd): they have no pixel, and the edge walk starts at any row as it stands there. False
// when no row is left. Wider than a few columns nothing would be taken off: all rows kept.
__attribute__((always_inline)) inline bool NarrowRows(const int64_t* X, const int64_t* Y, const Rasterizer::Clip& clip,
                                                      int32_t* pStart, int32_t* pEnd)
{
    constexpr int64_t kNarrowColumns = 3;
    const int64_t xMin = std::min(X[0], std::min(X[1], X[2])), xMax = std::max(X[0], std::max(X[1], X[2]));
    const int64_t cMin = std::max<int64_t>((xMin + 7) >> 4, clip.left);
    const int64_t cMax = std::min<int64_t>((xMax + 7) >> 4, clip.right);
    if (cMin >= cMax) return false;
    if (cMax - cMin > kNarrowColumns) return true;
    const double xs = double(cMin * 16 + 8), xe = double((cMax - 1) * 16 + 8);
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (int i = 0; i < 3; ++i) {
        const int j = i == 2 ? 0 : i + 1;
        const double x = double(X[i]), y = double(Y[i]);
        if (x >= xs && x <= xe) {
            lo = std::min(lo, y);
            hi = std::max(hi, y);
        }
        if (X[i] == X[j]) continue;
        // Where the edge meets the two centre lines (the products are exact integers).
        const double xj = double(X[j]), slope = (double(Y[j]) - y) / (xj - x);
        for (const double line : {xs, xe})
            if ((line - x) * (line - xj) <= 0.0) {
                const double yl = y + (line - x) * slope;
                lo = std::min(lo, yl);
                hi = std::max(hi, yl);
            }
    }
    if (!(lo <= hi)) return true;
    // Rows whose centre 16 r + 8 lies in [lo - 1, hi + 1].
    const double rFirst = std::ceil((lo - 9.0) / 16.0), rLast = std::floor((hi - 7.0) / 16.0);
    const double kLimit = 1.0e9;
    *pStart = std::max(*pStart, int32_t(std::clamp(rFirst, -kLimit, kLimit)));
    *pEnd = std::min(*pEnd, int32_t(std::clamp(rLast, -kLimit, kLimit)) + 1);
    return *pStart < *pEnd;
}
} // namespace

struct Rasterizer::Snapped {
    int64_t X[3], Y[3]; // 1/16 pixel
    int64_t area2;      // twice the signed area, in 1/256 pixel
    int t, m, b;        // the top, middle and bottom vertex
    int32_t yStart, yMid, yEnd;
    bool bLongLeft;     // the long edge (top to bottom) is the left one
    int32_t nOnePixel;  // the column of the one pixel covered, when one pixel centre at most can be (else -1)
};

template <bool Textured, bool kFogOnly>
__attribute__((always_inline)) inline void Rasterizer::FastSetUp(const ScreenVertex* pv[3], const Snapped& sn,
                                                                  const Clip& clip)
{
    StateCache& cache = *m_pCache;
    PixelContext& ctx = cache.ctx;
    const int64_t* X = sn.X;
    const int64_t* Y = sn.Y;
    const int t = sn.t, m = sn.m, b = sn.b;
    const int32_t yStart = sn.yStart, yMid = sn.yMid, yEnd = sn.yEnd;
    // No pixel centre between the leftmost and the rightmost vertex (a sliver
    // between two columns of centres), or none inside the clip: nothing to draw.
    // The columns a row covers start at the first centre at or right of its
    // left edge and end before the first at or right of its right edge, and
    // both edges lie between the leftmost and the rightmost vertex.
    {
        const int64_t xMin = std::min(X[0], std::min(X[1], X[2])), xMax = std::max(X[0], std::max(X[1], X[2]));
        const int64_t cMin = (xMin + 7) >> 4, cMax = (xMax + 7) >> 4;
        if (cMin >= cMax || cMax <= clip.left || cMin >= clip.right) return;
    }
    {
        // The first two rows' memory near the top vertex, while the planes are set up.
        const int64_t xt = X[t] >> 4;
        const int64_t xa = std::clamp<int64_t>(xt - 4, clip.left, clip.right - 1);
        const int64_t xb = std::clamp<int64_t>(xt + 4, clip.left, clip.right - 1);
        PrefetchRow(ctx, yStart, xa, xb);
        if (yStart + 1 < yEnd) PrefetchRow(ctx, yStart + 1, xa, xb);
    }
    const RasterState& st = m_state;
    FastTriangle& ft = cache.ft;
    ft.nOnePixel = sn.nOnePixel;
    if (sn.nOnePixel < 0) { // a single pixel needs no edges walked
        ft.eLong.Init(X[t], Y[t], X[b], Y[b], yStart);
        ft.bUpper = yStart < yMid;
        if (ft.bUpper) ft.eShort.Init(X[t], Y[t], X[m], Y[m], yStart);
        else ft.eShort.Init(X[m], Y[m], X[b], Y[b], yStart);
    }
    ft.bLongLeft = sn.bLongLeft;
    ft.yStart = yStart;
    ft.yMid = yMid;
    ft.yEnd = yEnd;
    ft.xm = X[m];
    ft.ym = Y[m];
    ft.xb = X[b];
    ft.yb = Y[b];
    // The rows down to the first with a pixel in the clip, before any plane is set up: a
    // thin triangle (a vapour trail's fin seen edge on) often has none, and the rows start
    // there with the edges as they stand at that row.
    if (sn.nOnePixel < 0) {
        EdgeWalk eLong = ft.eLong, eShort = ft.eShort;
        bool bUpper = ft.bUpper;
        int32_t row = yStart;
        for (; row < yEnd; ++row) {
            if (bUpper && row >= yMid) {
                bUpper = false;
                eShort.Init(X[m], Y[m], X[b], Y[b], row);
            }
            const int64_t xl = std::max<int64_t>(sn.bLongLeft ? eLong.q : eShort.q, ft.clipLeft);
            const int64_t xr = std::min<int64_t>(sn.bLongLeft ? eShort.q : eLong.q, ft.clipRight);
            if (xl < xr) break;
            eLong.Step();
            eShort.Step();
        }
        if (row >= yEnd) return;
        ft.eLong = eLong;
        ft.eShort = eShort;
        ft.bUpper = bUpper;
        ft.yStart = row;
    }

    // The attribute planes two at a time, each lane doing the general code's
    // operations in its order (a plane whose gradient is not finite is flat).
    const double x0 = double(X[0]) / 16.0, y0 = double(Y[0]) / 16.0;
    const double e1x = double(X[1] - X[0]) / 16.0, e1y = double(Y[1] - Y[0]) / 16.0;
    const double e2x = double(X[2] - X[0]) / 16.0, e2y = double(Y[2] - Y[0]) / 16.0;
    const __m128d vInv = _mm_set1_pd(256.0 / double(sn.area2));
    const __m128d vE1x = _mm_set1_pd(e1x), vE1y = _mm_set1_pd(e1y), vE2x = _mm_set1_pd(e2x), vE2y = _mm_set1_pd(e2y);
    const __m128d vAbs = _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX)), vMax = _mm_set1_pd(1.7976931348623157e308);
    auto plane2 = [&](__m128d a0, __m128d a1, __m128d a2, __m128d& dx, __m128d& dy) __attribute__((always_inline)) {
        const __m128d d1 = _mm_sub_pd(a1, a0), d2 = _mm_sub_pd(a2, a0);
        dx = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d1, vE2y), _mm_mul_pd(d2, vE1y)), vInv);
        dy = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d2, vE1x), _mm_mul_pd(d1, vE2x)), vInv);
        const __m128d ok = _mm_and_pd(_mm_cmple_pd(_mm_and_pd(dx, vAbs), vMax), _mm_cmple_pd(_mm_and_pd(dy, vAbs), vMax));
        dx = _mm_and_pd(dx, ok);
        dy = _mm_and_pd(dy, ok);
    };
    // Flat shading takes the first vertex's colours (but each vertex's fog).
    const ScreenVertex* cv[3] = {pv[0], st.bFlat ? pv[0] : pv[1], st.bFlat ? pv[0] : pv[2]};
    const bool bAlpha = kFogOnly ? false : cache.bFastAlpha, bFog = kFogOnly ? true : cache.bFastFog;
    // (r, g); (b, alpha or fog or b); (fog, fog) when both alpha and fog are needed.
    __m128d rgDx, rgDy, bxDx, bxDy, ffDx = _mm_setzero_pd(), ffDy = _mm_setzero_pd(), ffA0 = _mm_setzero_pd();
    const __m128d rgA0 = LoadTwo(&cv[0]->r);
    plane2(rgA0, LoadTwo(&cv[1]->r), LoadTwo(&cv[2]->r), rgDx, rgDy);
    __m128d bx[3];
    if (bAlpha) {
        for (int i = 0; i < 3; ++i) bx[i] = LoadTwo(&cv[i]->b);
    } else if (bFog) {
        for (int i = 0; i < 3; ++i) bx[i] = Two(cv[i]->b, pv[i]->fog);
    } else {
        for (int i = 0; i < 3; ++i) bx[i] = _mm_set1_pd(double(cv[i]->b));
    }
    const __m128d bxA0 = bx[0];
    plane2(bx[0], bx[1], bx[2], bxDx, bxDy);
    if (bAlpha && bFog) {
        ffA0 = _mm_set1_pd(double(pv[0]->fog));
        plane2(ffA0, _mm_set1_pd(double(pv[1]->fog)), _mm_set1_pd(double(pv[2]->fog)), ffDx, ffDy);
    }
    ft.cA0[0] = rgA0;
    ft.cDx[0] = rgDx;
    ft.cDy[0] = rgDy;
    // Pair j of the rows: pick(b pair, fog pair) alike for the start value and both steps.
    auto setPair = [&](int j, auto pick) __attribute__((always_inline)) {
        ft.cA0[j] = pick(bxA0, ffA0);
        ft.cDx[j] = pick(bxDx, ffDx);
        ft.cDy[j] = pick(bxDy, ffDy);
    };
    auto bAndNext = [](__m128d b, __m128d) { return b; };                 // (b, alpha or fog)
    auto bTwice = [](__m128d b, __m128d) { return _mm_unpacklo_pd(b, b); }; // (b, b)
    // The pairs the rows take: (b, alpha when blending by source alpha, else
    // fog, else b) and (fog, fog), or (b, b) without fog.
    if (FastBlendTakesAlpha(cache.nFastBlend) || (bFog && !bAlpha))
        setPair(1, bAndNext);
    else if (bFog) // b from the second pair, fog from the third
        setPair(1, [](__m128d b, __m128d f) { return _mm_unpacklo_pd(b, f); });
    else
        setPair(1, bTwice);
    if (bFog && bAlpha)
        setPair(2, [](__m128d, __m128d f) { return f; });
    else if (bFog)
        setPair(2, [](__m128d b, __m128d) { return _mm_unpackhi_pd(b, b); });
    else
        setPair(2, bTwice);
    // The colour values' steps in 16.16, two at a time.
    const __m128d vScale = _mm_set1_pd(65536.0), vLo = _mm_set1_pd(-16777216.0), vHi = _mm_set1_pd(16777216.0);
    auto steps2 = [&](__m128d dx) __attribute__((always_inline)) {
        return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(_mm_mul_pd(dx, vScale), vLo), vHi)); // max: NaN gives the low end
    };
    const __m128i sRG = steps2(rgDx), sBX = steps2(bxDx);
    ft.stepR = uint32_t(_mm_cvtsi128_si32(sRG));
    ft.stepG = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(sRG, 4)));
    ft.stepB = uint32_t(_mm_cvtsi128_si32(sBX));
    const uint32_t stepX = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(sBX, 4)));
    ft.stepA = bAlpha ? stepX : 0;
    ft.stepF = !bFog ? 0 : (bAlpha ? uint32_t(_mm_cvtsi128_si32(steps2(ffDx))) : stepX);
    // The rows that copy texels, where the state lets them and the colour (of the planes
    // the rows step) is white at every pixel: flat, and 255 or more before the clamp.
    FastRowsFn rows = cache.fast;
    if (Textured && cache.copy) {
        bool bCopy = cache.bCopyAlways;
        if (!bCopy) {
            const __m128d zero = _mm_setzero_pd(), white = _mm_set1_pd(255.0);
            const __m128d rg = _mm_and_pd(_mm_and_pd(_mm_cmpeq_pd(rgDx, zero), _mm_cmpeq_pd(rgDy, zero)),
                                          _mm_cmpge_pd(rgA0, white));
            const __m128d bb = _mm_and_pd(_mm_and_pd(_mm_cmpeq_sd(bxDx, zero), _mm_cmpeq_sd(bxDy, zero)),
                                          _mm_cmpge_sd(bxA0, white));
            bCopy = _mm_movemask_pd(rg) == 3 && (_mm_movemask_pd(bb) & 1) != 0;
        }
        if (bCopy) rows = cache.copy;
    }

    // Depth with 1/w, and the texture coordinates (over w, in texels).
    const bool bTex = Textured && ctx.bTex0;
    __m128d zwDx, zwDy;
    __m128d zwA0;
    if (bTex) {
        const bool bPersp = st.bPerspective && pv[0]->rhw > 0.0f && pv[1]->rhw > 0.0f && pv[2]->rhw > 0.0f;
        __m128d zw[3], q[3];
        for (int i = 0; i < 3; ++i) {
            zw[i] = bPersp ? LoadTwo(&pv[i]->z) : Two(pv[i]->z, 1.0f);
            q[i] = _mm_unpackhi_pd(zw[i], zw[i]);
        }
        zwA0 = zw[0];
        plane2(zw[0], zw[1], zw[2], zwDx, zwDy);
        const __m128d size = _mm_setr_pd(double(ctx.tex[0].nWidth), double(ctx.tex[0].nHeight));
        __m128d uv[3];
        for (int i = 0; i < 3; ++i) uv[i] = _mm_mul_pd(_mm_mul_pd(LoadTwo(&pv[i]->u0), size), q[i]);
        __m128d uvDx, uvDy;
        plane2(uv[0], uv[1], uv[2], uvDx, uvDy);
        ft.gw = HighGradient(zwA0, zwDx, zwDy);
        ft.gt[0] = LowGradient(uv[0], uvDx, uvDy);
        ft.gt[1] = HighGradient(uv[0], uvDx, uvDy);
    } else {
        zwA0 = _mm_set1_pd(double(pv[0]->z));
        plane2(zwA0, _mm_set1_pd(double(pv[1]->z)), _mm_set1_pd(double(pv[2]->z)), zwDx, zwDy);
        ft.gw = ft.gt[0] = ft.gt[1] = Gradient{0.0, 0.0, 0.0};
    }
    ft.gz = LowGradient(zwA0, zwDx, zwDy);
    ft.x0 = x0;
    ft.y0 = y0;
    constexpr double kZLimit = 1.0e15;
    const int64_t zStep = SatToInt64(ft.gz.dx * ctx.depth.scale, -kZLimit, kZLimit);
    ft.zStep = zStep;
    // One pixel is drawn in lane 0 alone, whose offsets are always 0: the
    // other lanes' offsets (kept from an earlier triangle) are masked out.
    if (sn.nOnePixel >= 0) {
        rows(ctx, ft);
        return;
    }
    // The steps by lane, 0 .. 7 steps, from a step in every lane.
    auto offsets = [](__m128i step, __m128i* off) __attribute__((always_inline)) {
        const __m128i odd = _mm_setr_epi32(0, -1, 0, -1), high = _mm_setr_epi32(0, 0, -1, -1);
        off[0] = _mm_add_epi32(_mm_and_si128(step, odd), _mm_and_si128(_mm_slli_epi32(step, 1), high));
        off[1] = _mm_add_epi32(off[0], _mm_slli_epi32(step, 2));
    };
    const __m128i sRGBX = _mm_unpacklo_epi64(sRG, sBX);
    offsets(_mm_shuffle_epi32(sRGBX, _MM_SHUFFLE(0, 0, 0, 0)), ft.offR);
    offsets(_mm_shuffle_epi32(sRGBX, _MM_SHUFFLE(1, 1, 1, 1)), ft.offG);
    offsets(_mm_shuffle_epi32(sRGBX, _MM_SHUFFLE(2, 2, 2, 2)), ft.offB);
    offsets(_mm_set1_epi32(int32_t(ft.stepA)), ft.offA);
    offsets(_mm_set1_epi32(int32_t(ft.stepF)), ft.offF);
    offsets(_mm_set1_epi32(int32_t(uint32_t(zStep))), ft.offZ);
    rows(ctx, ft);
}

template <bool Textured>
void Rasterizer::FillTriangle(const ScreenVertex* pv[3], const Clip& clip)
{
    FillTriangleBody<Textured>(pv, clip);
}

#ifdef KV_HAVE_AVX2_ROWS
struct Rasterizer::Avx2Fill {
    template <bool Textured>
    __attribute__((target("avx2"))) static void Fill(Rasterizer& r, const ScreenVertex* pv[3], const Clip& clip)
    {
        r.FillTriangleBody<Textured>(pv, clip);
    }
    __attribute__((target("avx2"))) static void PixelAt(Rasterizer& r, const ScreenVertex* const pv[3],
                                                        const SnappedVertex* const ps[3], int32_t x, int32_t y)
    {
        r.OnePixelAt(pv, ps, x, y);
    }
};
#endif

template <bool Textured>
__attribute__((always_inline)) inline void Rasterizer::FillTriangleBody(const ScreenVertex* pv[3], const Clip& clip)
{
    Snapped sn;
    int64_t* X = sn.X;
    int64_t* Y = sn.Y;
    SnapThree(pv, X, Y);
    sn.area2 = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (sn.area2 == 0) return;

    // Rows covered: centres in [top, bottom), the first row at or below the
    // top vertex's centre line: floor((y - 8 + 15) / 16).
    int t = 0, m = 1, b = 2;
    bool bOdd = false; // (t, m, b) is an odd permutation of (0, 1, 2)
    if (Y[m] < Y[t]) std::swap(m, t), bOdd = !bOdd;
    if (Y[b] < Y[t]) std::swap(b, t), bOdd = !bOdd;
    if (Y[b] < Y[m]) std::swap(b, m), bOdd = !bOdd;
    const int32_t yTop = int32_t((Y[t] + 7) >> 4);
    const int32_t yBot = int32_t((Y[b] + 7) >> 4);
    sn.yMid = int32_t((Y[m] + 7) >> 4);
    sn.yStart = std::max(yTop, clip.top);
    sn.yEnd = std::min(yBot, clip.bottom);
    if (sn.yStart >= sn.yEnd) return;
    sn.t = t;
    sn.m = m;
    sn.b = b;
    // Long edge t->b on the left when the middle vertex lies to its right:
    // when (X[b] - X[t]) (Y[m] - Y[t]) - (X[m] - X[t]) (Y[b] - Y[t]) < 0, which
    // is minus the area times the sign of the permutation.
    sn.bLongLeft = bOdd ? sn.area2 < 0 : sn.area2 > 0;
    // A tall needle (a vapour trail's fin seen edge on) often covers a pixel or two of its
    // many rows, or none: the fast rows walk only those its columns can reach.
    if (sn.yEnd - sn.yStart >= 4 && m_pCache->bFast && !m_state.bForceGeneric &&
        !NarrowRows(X, Y, clip, &sn.yStart, &sn.yEnd))
        return;

    // Most small triangles have one pixel centre at most between their
    // vertices: a row of them, and a column (the first centre at or right of
    // the leftmost vertex, before the first at or right of the rightmost).
    // Whether it is covered follows from the edges' sides of it, exactly as
    // the edge walk decides (at or right of the left edge, left of the
    // right); not covered, there is nothing to draw.
    sn.nOnePixel = -1;
    if (sn.yEnd - sn.yStart == 1 && !m_state.bForceGeneric) {
        const int64_t xMin = std::min(X[0], std::min(X[1], X[2])), xMax = std::max(X[0], std::max(X[1], X[2]));
        const int64_t cMin = std::max<int64_t>((xMin + 7) >> 4, clip.left);
        const int64_t cMax = std::min<int64_t>((xMax + 7) >> 4, clip.right);
        if (cMax - cMin == 1) {
            const int64_t cx = cMin * 16 + 8, cy = int64_t(sn.yStart) * 16 + 8;
            // >= 0: the centre lies at or right of the edge from vertex i down to j.
            auto side = [&](int i, int j) { return (cx - X[i]) * (Y[j] - Y[i]) - (cy - Y[i]) * (X[j] - X[i]); };
            const int64_t sLong = side(t, b);
            const int64_t sShort = sn.yStart < sn.yMid ? side(t, m) : side(m, b);
            const bool bCovered = sn.bLongLeft ? (sLong >= 0 && sShort < 0) : (sShort >= 0 && sLong < 0);
            if (!bCovered) return;
            sn.nOnePixel = int32_t(cMin);
        }
    }

    if (sn.nOnePixel >= 0 && m_pCache->bOnePixel) {
        // Counted as the rows would count it: a band's one row of a taller triangle
        // comes here, the same pixel drawn whole does not.
        if (__builtin_expect(RasterCountsOn(), 0)) {
            const uint64_t n0 = m_nPixelsWritten;
            OnePixel(pv, sn);
            CountRasterPixels(m_state, m_pCache->ctx, false, m_nPixelsWritten - n0);
            return;
        }
        OnePixel(pv, sn);
        return;
    }
    if (m_pCache->bFast) {
        if (__builtin_expect(RasterCountsOn(), 0)) {
            const uint64_t n0 = m_nPixelsWritten;
            if (m_pCache->bFastFog && !m_pCache->bFastAlpha) FastSetUp<Textured, true>(pv, sn, clip);
            else FastSetUp<Textured, false>(pv, sn, clip);
            CountRasterPixels(m_state, m_pCache->ctx, false, m_nPixelsWritten - n0);
            return;
        }
        if (m_pCache->bFastFog && !m_pCache->bFastAlpha) FastSetUp<Textured, true>(pv, sn, clip);
        else FastSetUp<Textured, false>(pv, sn, clip);
    } else {
        // No column of pixel centres between the leftmost and the rightmost vertex (a sliver
        // between two columns), or none inside the clip: the edge walk would find every row
        // empty, so the planes are not set up. (Not with bForceGeneric, which the tests hold
        // the other paths against.)
        if (!m_state.bForceGeneric) {
            const int64_t xMin = std::min(X[0], std::min(X[1], X[2])), xMax = std::max(X[0], std::max(X[1], X[2]));
            const int64_t cMin = (xMin + 7) >> 4, cMax = (xMax + 7) >> 4;
            if (cMin >= cMax || cMax <= clip.left || cMin >= clip.right) return;
        }
        const uint64_t n0 = m_nPixelsWritten;
        GeneralTriangle<Textured>(pv, sn, clip);
        if (__builtin_expect(RasterCountsOn(), 0)) CountRasterPixels(m_state, m_pCache->ctx, true, m_nPixelsWritten - n0);
    }
}

// The values at the pixel's centre come from the planes through the snapped
// vertices exactly as the fast rows work them out for a row's first pixel, and
// the pixel is shaded as they shade it; nothing else of the triangle is set up.
__attribute__((always_inline)) inline void Rasterizer::OnePixel(const ScreenVertex* const pv[3], const Snapped& sn)
{
    const StateCache& cache = *m_pCache;
    const PixelContext& ctx = cache.ctx;
    const RasterState& st = m_state;
    const int64_t* X = sn.X;
    const int64_t* Y = sn.Y;
    const double x0 = double(X[0]) / 16.0, y0 = double(Y[0]) / 16.0;
    const double e1x = double(X[1] - X[0]) / 16.0, e1y = double(Y[1] - Y[0]) / 16.0;
    const double e2x = double(X[2] - X[0]) / 16.0, e2y = double(Y[2] - Y[0]) / 16.0;
    const double inv = 256.0 / double(sn.area2);
    const double py = double(sn.yStart) + 0.5 - y0;
    const double px = double(sn.nOnePixel) + 0.5 - x0;
    // Two planes' values at the centre, one a lane, each lane doing the scalar
    // code's operations in its order (a plane whose gradient is not finite is flat).
    const __m128d vE1x = _mm_set1_pd(e1x), vE1y = _mm_set1_pd(e1y), vE2x = _mm_set1_pd(e2x), vE2y = _mm_set1_pd(e2y);
    const __m128d vInv = _mm_set1_pd(inv), vPy = _mm_set1_pd(py), vPx = _mm_set1_pd(px);
    const __m128d vAbs = _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX)), vMax = _mm_set1_pd(1.7976931348623157e308);
    auto at2 = [&](__m128d a0, __m128d a1, __m128d a2) __attribute__((always_inline)) {
        const __m128d d1 = _mm_sub_pd(a1, a0), d2 = _mm_sub_pd(a2, a0);
        __m128d dx = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d1, vE2y), _mm_mul_pd(d2, vE1y)), vInv);
        __m128d dy = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d2, vE1x), _mm_mul_pd(d1, vE2x)), vInv);
        const __m128d ok = _mm_and_pd(_mm_cmple_pd(_mm_and_pd(dx, vAbs), vMax), _mm_cmple_pd(_mm_and_pd(dy, vAbs), vMax));
        dx = _mm_and_pd(dx, ok);
        dy = _mm_and_pd(dy, ok);
        return _mm_add_pd(_mm_add_pd(a0, _mm_mul_pd(vPy, dy)), _mm_mul_pd(vPx, dx));
    };
    // Two colour values to 0..255, through 16.16 as the rows step them.
    auto channels2 = [](__m128d v, uint32_t* c0, uint32_t* c1) __attribute__((always_inline)) {
        v = _mm_min_pd(_mm_max_pd(_mm_mul_pd(v, _mm_set1_pd(65536.0)), _mm_set1_pd(-1048576.0)),
                       _mm_set1_pd(256.0 * 65536.0 + 1048576.0)); // max: NaN gives the low end
        const __m128i i = _mm_cvttpd_epi32(v);
        *c0 = uint32_t(Channel(uint32_t(_mm_cvtsi128_si32(i))));
        *c1 = uint32_t(Channel(uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(i, 4)))));
    };
    // Depth and fog first: most pixels of small models fail the depth test.
    const __m128d zf = at2(Two(pv[0]->z, pv[0]->fog), Two(pv[1]->z, pv[1]->fog), Two(pv[2]->z, pv[2]->fog));
    uint16_t* pZ = nullptr;
    uint32_t z = 0;
    if (ctx.pDepth) {
        constexpr double kZLimit = 1.0e15;
        const int64_t zAcc = SatToInt64(Low(zf) * cache.ft.zScale + cache.ft.zHalf, -kZLimit, kZLimit);
        z = DepthOf(zAcc, cache.ft.zBias);
        pZ = reinterpret_cast<uint16_t*>(ctx.pDepth + intptr_t(sn.yStart) * ctx.nDepthPitch) + sn.nOnePixel;
        if (z > *pZ) return;
    }
    // Flat shading takes the first vertex's colours (but each vertex's fog).
    const ScreenVertex* cv[3] = {pv[0], st.bFlat ? pv[0] : pv[1], st.bFlat ? pv[0] : pv[2]};
    uint32_t r, g, b, f;
    channels2(at2(LoadTwo(&cv[0]->r), LoadTwo(&cv[1]->r), LoadTwo(&cv[2]->r)), &r, &g);
    channels2(_mm_unpacklo_pd(at2(_mm_set1_pd(double(cv[0]->b)), _mm_set1_pd(double(cv[1]->b)),
                                  _mm_set1_pd(double(cv[2]->b))),
                              _mm_unpackhi_pd(zf, zf)),
              &b, &f);
    if (st.bFog) {
        // Mul255(c, f) + Mul255(fog, 255 - f) of the three channels, side by
        // side in 16-bit lanes: every step stays below 2^16.
        const __m128i c = _mm_setr_epi16(int16_t(r), int16_t(g), int16_t(b), 0, int16_t(ctx.fogR), int16_t(ctx.fogG),
                                         int16_t(ctx.fogB), 0);
        const __m128i w = _mm_unpacklo_epi64(_mm_set1_epi16(int16_t(f)), _mm_set1_epi16(int16_t(255 - f)));
        __m128i t = _mm_add_epi16(_mm_mullo_epi16(c, w), _mm_set1_epi16(128));
        t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
        t = _mm_add_epi16(t, _mm_srli_si128(t, 8));
        r = uint32_t(_mm_extract_epi16(t, 0));
        g = uint32_t(_mm_extract_epi16(t, 1));
        b = uint32_t(_mm_extract_epi16(t, 2));
    }
    uint16_t* pDst = reinterpret_cast<uint16_t*>(ctx.pTarget + intptr_t(sn.yStart) * ctx.nTargetPitch) + sn.nOnePixel;
    *pDst = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    if (pZ && st.bZWrite) *pZ = uint16_t(z);
    ++*ctx.pCounter;
}

namespace {

// The edge walk of a triangle's rows for the general code, from row to row with pixels.
struct RowWalk {
    EdgeWalk eLong, eShort;
    int64_t xm, ym, xb, yb; // the middle and bottom vertices, 1/16 pixel
    int32_t y, yMid, yEnd, clipLeft, clipRight;
    bool bUpper, bLongLeft;
    // The next row from y on that covers a pixel inside the clip: its columns [*pxl, *pxr);
    // false when there is none.
    __attribute__((always_inline)) bool Next(int32_t* pY, int64_t* pxl, int64_t* pxr)
    {
        EdgeWalk l = eLong, s = eShort;
        int32_t row = y;
        bool bFound = false;
        int64_t xl = 0, xr = 0;
        while (row < yEnd) {
            if (bUpper && row >= yMid) {
                bUpper = false;
                s.Init(xm, ym, xb, yb, row);
            }
            xl = bLongLeft ? l.q : s.q;
            xr = bLongLeft ? s.q : l.q;
            l.Step();
            s.Step();
            ++row;
            if (xl < clipLeft) xl = clipLeft;
            if (xr > clipRight) xr = clipRight;
            if (xl < xr) {
                bFound = true;
                break;
            }
        }
        eLong = l;
        eShort = s;
        y = row;
        *pY = row - 1;
        *pxl = xl;
        *pxr = xr;
        return bFound;
    }
};

} // namespace

template <bool Textured>
__attribute__((noinline)) void Rasterizer::GeneralTriangle(const ScreenVertex* pv[3], const Snapped& sn,
                                                           const Clip& clip)
{
    const int64_t* X = sn.X;
    const int64_t* Y = sn.Y;
    const int t = sn.t, m = sn.m, b = sn.b;
    const int32_t yStart = sn.yStart, yMid = sn.yMid, yEnd = sn.yEnd;
    const bool bLongLeft = sn.bLongLeft;
    const int64_t area2 = sn.area2;

    // The rows first: a thin triangle has many without a pixel centre, and one without any
    // needs no planes.
    RowWalk walk;
    walk.eLong.Init(X[t], Y[t], X[b], Y[b], yStart);
    walk.bUpper = yStart < yMid;
    if (walk.bUpper) walk.eShort.Init(X[t], Y[t], X[m], Y[m], yStart);
    else walk.eShort.Init(X[m], Y[m], X[b], Y[b], yStart);
    walk.xm = X[m];
    walk.ym = Y[m];
    walk.xb = X[b];
    walk.yb = Y[b];
    walk.y = yStart;
    walk.yMid = yMid;
    walk.yEnd = yEnd;
    walk.clipLeft = clip.left;
    walk.clipRight = clip.right;
    walk.bLongLeft = bLongLeft;
    int32_t y;
    int64_t xl, xr;
    if (!walk.Next(&y, &xl, &xr)) return;

    // Attribute planes, from the snapped positions.
    const double x0 = double(X[0]) / 16.0, y0 = double(Y[0]) / 16.0;
    const double e1x = double(X[1] - X[0]) / 16.0, e1y = double(Y[1] - Y[0]) / 16.0;
    const double e2x = double(X[2] - X[0]) / 16.0, e2y = double(Y[2] - Y[0]) / 16.0;
    const double inv = 256.0 / double(area2);
    auto plane = [&](double a0, double a1, double a2) __attribute__((always_inline)) {
        double d1 = a1 - a0, d2 = a2 - a0;
        Gradient gr;
        gr.a0 = a0;
        gr.dx = (d1 * e2y - d2 * e1y) * inv;
        gr.dy = (d2 * e1x - d1 * e2x) * inv;
        if (!std::isfinite(gr.dx) || !std::isfinite(gr.dy)) gr.dx = gr.dy = 0.0;
        return gr;
    };
    // Two planes at once, each lane doing plane's operations in its order (a plane whose
    // gradient is not finite is flat).
    const __m128d vE1x = _mm_set1_pd(e1x), vE1y = _mm_set1_pd(e1y), vE2x = _mm_set1_pd(e2x), vE2y = _mm_set1_pd(e2y);
    const __m128d vInv = _mm_set1_pd(inv);
    const __m128d vAbs = _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX)), vMax = _mm_set1_pd(1.7976931348623157e308);
    auto plane2 = [&](__m128d a0, __m128d a1, __m128d a2, __m128d* pDx, __m128d* pDy) __attribute__((always_inline)) {
        const __m128d d1 = _mm_sub_pd(a1, a0), d2 = _mm_sub_pd(a2, a0);
        const __m128d dx = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d1, vE2y), _mm_mul_pd(d2, vE1y)), vInv);
        const __m128d dy = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d2, vE1x), _mm_mul_pd(d1, vE2x)), vInv);
        const __m128d ok = _mm_and_pd(_mm_cmple_pd(_mm_and_pd(dx, vAbs), vMax), _mm_cmple_pd(_mm_and_pd(dy, vAbs), vMax));
        *pDx = _mm_and_pd(dx, ok);
        *pDy = _mm_and_pd(dy, ok);
    };
    const RasterState& st = m_state;
    // Table fog: each pixel's own depth and 1/w.
    const bool bTableFog = st.bFog && st.bTableFog;
    const Gradient gq = bTableFog ? plane(pv[0]->rhw, pv[1]->rhw, pv[2]->rhw) : Gradient{0.0, 0.0, 0.0};

    // The colour values the state needs, and their planes (flat shading takes
    // the first vertex's colours), two at a time: pair p holds channels
    // pairFirst[p] and pairSecond[p] (the same one twice for the last of an odd count).
    StateCache& cache = *m_pCache; // made valid by DrawTriangle
    const int* active = cache.active;
    const int nActive = cache.nActive;
    static constexpr float ScreenVertex::*kColour[8] = {&ScreenVertex::r,  &ScreenVertex::g,  &ScreenVertex::b,
                                                        &ScreenVertex::a,  &ScreenVertex::sr, &ScreenVertex::sg,
                                                        &ScreenVertex::sb, &ScreenVertex::fog};
    Gradient gc[8]; // only the active ones are set
    __m128d pairA0[4], pairDx[4], pairDy[4];
    int pairFirst[4], pairSecond[4];
    const int nPairs = (nActive + 1) / 2;
    for (int p = 0; p < nPairs; ++p) {
        const int i = active[2 * p], j = 2 * p + 1 < nActive ? active[2 * p + 1] : i;
        const float ScreenVertex::*fi = kColour[i];
        const float ScreenVertex::*fj = kColour[j];
        const bool bFlatI = st.bFlat && i != 7, bFlatJ = st.bFlat && j != 7;
        __m128d a[3];
        for (int v = 0; v < 3; ++v) a[v] = Two(pv[bFlatI ? 0 : v]->*fi, pv[bFlatJ ? 0 : v]->*fj);
        plane2(a[0], a[1], a[2], &pairDx[p], &pairDy[p]);
        pairA0[p] = a[0];
        pairFirst[p] = i;
        pairSecond[p] = j;
        gc[i] = LowGradient(a[0], pairDx[p], pairDy[p]);
        gc[j] = HighGradient(a[0], pairDx[p], pairDy[p]);
    }

    PixelContext& ctx = cache.ctx;
    const bool bTex = Textured && ctx.bTex0;
    Gradient gz, gw, gt[4]; // set below, field by field (cheaper than clearing the arrays)
    const Gradient kNone{0.0, 0.0, 0.0};
    if (!bTex) gw = gt[0] = gt[1] = kNone;
    if (!bTex || !ctx.bTex1) gt[2] = gt[3] = kNone;
    if (bTex) {
        // Perspective: interpolate 1/w and each coordinate over w; texel units.
        double q[3];
        for (int i = 0; i < 3; ++i) {
            double rhw = pv[i]->rhw;
            q[i] = (st.bPerspective && rhw > 0.0) ? rhw : 1.0;
        }
        if (!st.bPerspective || !(pv[0]->rhw > 0.0f && pv[1]->rhw > 0.0f && pv[2]->rhw > 0.0f))
            q[0] = q[1] = q[2] = 1.0;
        __m128d dx, dy, a[3];
        // Depth and 1/w.
        for (int v = 0; v < 3; ++v) a[v] = _mm_setr_pd(double(pv[v]->z), q[v]);
        plane2(a[0], a[1], a[2], &dx, &dy);
        gz = LowGradient(a[0], dx, dy);
        gw = HighGradient(a[0], dx, dy);
        // Each coordinate over w, in texels.
        const __m128d size0 = _mm_setr_pd(double(ctx.tex[0].nWidth), double(ctx.tex[0].nHeight));
        for (int v = 0; v < 3; ++v) a[v] = _mm_mul_pd(_mm_mul_pd(LoadTwo(&pv[v]->u0), size0), _mm_set1_pd(q[v]));
        plane2(a[0], a[1], a[2], &dx, &dy);
        gt[0] = LowGradient(a[0], dx, dy);
        gt[1] = HighGradient(a[0], dx, dy);
        if (ctx.bTex1) {
            const __m128d size1 = _mm_setr_pd(double(ctx.tex[1].nWidth), double(ctx.tex[1].nHeight));
            for (int v = 0; v < 3; ++v) a[v] = _mm_mul_pd(_mm_mul_pd(LoadTwo(&pv[v]->u1), size1), _mm_set1_pd(q[v]));
            plane2(a[0], a[1], a[2], &dx, &dy);
            gt[2] = LowGradient(a[0], dx, dy);
            gt[3] = HighGradient(a[0], dx, dy);
        }
    } else {
        gz = plane(pv[0]->z, pv[1]->z, pv[2]->z);
    }

    // The colour values' steps.
    uint32_t step[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < nActive; ++k)
        step[active[k]] = uint32_t(int32_t(SatToInt64(gc[active[k]].dx * 65536.0, -16777216.0, 16777216.0)));
    constexpr double kZLimit = 1.0e15;
    const double kZScale = ctx.depth.scale, kZHalf = ctx.depth.half;
    const int64_t zStep = SatToInt64(gz.dx * kZScale, -kZLimit, kZLimit);

    const int nCoords = ctx.bTex1 ? 4 : 2;
    do {
        const int32_t n = int32_t(xr - xl);

        // Each value starts from its plane at the first pixel centre and steps
        // by the triangle's fixed-point gradient (unsigned, so wrapping is
        // defined; values inside a triangle stay within its vertices' range).
        const double py = double(y) + 0.5 - y0;
        const double pxFirst = double(xl) + 0.5 - x0;
        uint32_t acc[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        {
            // a0 + py dy + px dx of two channels at a time, to 16.16 clamped (the low end
            // for a value that is not a number) as SatToInt64 does.
            const __m128d vPy = _mm_set1_pd(py), vPx = _mm_set1_pd(pxFirst);
            const __m128d vLo = _mm_set1_pd(-1048576.0), vHi = _mm_set1_pd(256.0 * 65536.0 + 1048576.0);
            for (int p = 0; p < nPairs; ++p) {
                __m128d v = _mm_add_pd(_mm_add_pd(pairA0[p], _mm_mul_pd(vPy, pairDy[p])), _mm_mul_pd(vPx, pairDx[p]));
                v = _mm_min_pd(_mm_max_pd(_mm_mul_pd(v, _mm_set1_pd(65536.0)), vLo), vHi);
                const __m128i i = _mm_cvttpd_epi32(v);
                acc[pairFirst[p]] = uint32_t(_mm_cvtsi128_si32(i));
                acc[pairSecond[p]] = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(i, 4)));
            }
        }
        double za = gz.a0 + py * gz.dy + pxFirst * gz.dx;
        int64_t zAcc = SatToInt64(za * kZScale + kZHalf, -kZLimit, kZLimit);
        const int32_t zBias = st.nZBias;

        // Texture coordinates: exact (perspective) every kSub pixels and at the
        // span's end, linear in between.
        constexpr int32_t kSub = 8;
        int64_t tc[4] = {0, 0, 0, 0}, tStep[4] = {0, 0, 0, 0};
        double tw = 0, tdw = 0, ta[4] = {0, 0, 0, 0}, tda[4] = {0, 0, 0, 0};
        auto exactAt = [&](int32_t k, int64_t* out) {
            double px = pxFirst + double(k);
            double w = tw + px * tdw;
            double inv = w != 0.0 ? 1.0 / w : 0.0;
            for (int i = 0; i < nCoords; ++i) out[i] = TexelFixed((ta[i] + px * tda[i]) * inv);
        };
        if (bTex) {
            tw = gw.a0 + py * gw.dy;
            tdw = gw.dx;
            for (int i = 0; i < 4; ++i) {
                ta[i] = gt[i].a0 + py * gt[i].dy;
                tda[i] = gt[i].dx;
            }
            exactAt(0, tc);
        }
        PixelIn in;
        in.u0 = in.v0 = in.u1 = in.v1 = 0;
        int32_t x = int32_t(xl);
        for (int32_t k = 0; k < n;) {
            int32_t len = std::min(kSub, n - k);
            int64_t next[4] = {0, 0, 0, 0};
            bool bNext = false;
            if (bTex) {
                int32_t target = (k + kSub < n) ? k + kSub : n - 1;
                if (target > k) {
                    exactAt(target, next);
                    static constexpr double kRecip[kSub + 1] = {0.0, 1.0, 1.0 / 2, 1.0 / 3, 1.0 / 4,
                                                                1.0 / 5, 1.0 / 6, 1.0 / 7, 1.0 / 8};
                    const double inv = kRecip[target - k];
                    for (int i = 0; i < nCoords; ++i) tStep[i] = int64_t(double(next[i] - tc[i]) * inv);
                    bNext = target == k + len;
                }
            }
            {
                for (int32_t j = 0; j < len; ++j, ++x) {
                    in.r = Channel(acc[0]); in.g = Channel(acc[1]); in.b = Channel(acc[2]); in.a = Channel(acc[3]);
                    in.sr = Channel(acc[4]); in.sg = Channel(acc[5]); in.sb = Channel(acc[6]); in.fog = Channel(acc[7]);
                    if (bTableFog) {
                        const double px = double(x) + 0.5 - x0;
                        in.fog = TableFog(st, gz.a0 + py * gz.dy + px * gz.dx, gq.a0 + py * gq.dy + px * gq.dx);
                    }
                    in.z = DepthOfLayout(zAcc, zBias, ctx.depth);
                    in.u0 = tc[0]; in.v0 = tc[1]; in.u1 = tc[2]; in.v1 = tc[3];
                    if (bTex) ShadePixel<true>(ctx, x, y, in);
                    else ShadePixel<false>(ctx, x, y, in);
                    for (int i = 0; i < 8; ++i) acc[i] += step[i];
                    zAcc += zStep;
                    for (int i = 0; i < 4; ++i) tc[i] += tStep[i];
                }
            }
            if (bNext)
                for (int i = 0; i < 4; ++i) tc[i] = next[i];
            k += len;
        }
    } while (walk.Next(&y, &xl, &xr));
}

void Rasterizer::DrawTriangle(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2)
{
    if (!Finite(v0) || !Finite(v1) || !Finite(v2)) return;
    if (__builtin_expect(RasterCaptureOn(), 0) && !m_pSink) {
        const ScreenVertex* pv[3] = {&v0, &v1, &v2};
        CaptureTriangle(*this, pv);
    }
    StateCache& c = Cache();
    if (!c.bClip) return;
    if (m_pSink || ThreadCount() > 1) {
        // Most small triangles reach no pixel centre: no row or no column of
        // centres between their vertices, or none inside the clip. They are
        // not held back, as the triangle code itself would drop them: the
        // rows and columns a triangle covers lie between its vertices'
        // snapped extremes. (Not with bForceGeneric, whose pixels the tests
        // hold this against.)
        const ScreenVertex* pv[3] = {&v0, &v1, &v2};
        int64_t X[3], Y[3];
        SnapThree(pv, X, Y);
        const int64_t yMin = std::min(Y[0], std::min(Y[1], Y[2])), yMax = std::max(Y[0], std::max(Y[1], Y[2]));
        const int64_t rMin = std::max<int64_t>((yMin + 7) >> 4, c.clip.top);
        const int64_t rMax = std::min<int64_t>((yMax + 7) >> 4, c.clip.bottom);
        const int64_t xMin = std::min(X[0], std::min(X[1], X[2])), xMax = std::max(X[0], std::max(X[1], X[2]));
        const int64_t cMin = std::max<int64_t>((xMin + 7) >> 4, c.clip.left);
        const int64_t cMax = std::min<int64_t>((xMax + 7) >> 4, c.clip.right);
        if ((rMin >= rMax || cMin >= cMax) && !m_state.bForceGeneric) return;
        // No row of centres, no pixel (whatever the code that draws it).
        if (rMin >= rMax) return;
        if (m_pSink) {
            m_pSink->Put(pv, int32_t(rMin), int32_t(rMax - 1), -1);
            return;
        }
        if (!DrawsAlone()) {
            // Textured pixels are worth the threads whatever the triangles' size.
            const int64_t nBox = (rMax - rMin) * std::max<int64_t>(cMax - cMin, 1);
            Hold(pv, int32_t(rMin), int32_t(rMax - 1), -1, m_state.pTexture[0] ? INT32_MAX : nBox);
            return;
        }
    }
    const ScreenVertex* pv[3] = {&v0, &v1, &v2};
    DrawRows(pv, INT32_MIN, INT32_MAX);
}

void Rasterizer::SnapVertices(const ScreenVertex* pVertices, uint32_t n, SnappedVertex* pSnapped)
{
    for (uint32_t i = 0; i < n; ++i) pSnapped[i] = SnapOf(pVertices[i]);
}

unsigned Rasterizer::NoPixelMask(const SnappedVertex* const tri[4][3], const Clip& window)
{
    return ClassifyFour(tri, window).noPixel;
}

namespace {
// Eight lanes of 32-bit integers and of floats in the compiler's vector types:
// single instructions in the AVX2 build, pairs of SSE2 ones in the plain
// build, the same lanes either way.
using V4i = int32_t __attribute__((vector_size(16)));
using V8i = int32_t __attribute__((vector_size(32)));
using V8f = float __attribute__((vector_size(32)));
// Always inlined, so no call passes them: the warning that passing them would
// differ between builds does not apply (it comes at the end of the file).
#pragma GCC diagnostic ignored "-Wpsabi"
#define KV_LANES8 __attribute__((always_inline)) inline
KV_LANES8 V8i Min8(V8i a, V8i b) { return a > b ? b : a; }
KV_LANES8 V8i Max8(V8i a, V8i b) { return a > b ? a : b; }
KV_LANES8 V8f Float8(V8i v) { return __builtin_convertvector(v, V8f); }
KV_LANES8 V8i Join8(__m128i lo, __m128i hi) { return __builtin_shufflevector(V4i(lo), V4i(hi), 0, 1, 2, 3, 4, 5, 6, 7); }
// A bit of each lane whose sign is set.
KV_LANES8 unsigned Signs8(V8i v)
{
    const V4i lo = __builtin_shufflevector(v, v, 0, 1, 2, 3), hi = __builtin_shufflevector(v, v, 4, 5, 6, 7);
    return unsigned(_mm_movemask_ps(_mm_castsi128_ps(__m128i(lo)))) |
           unsigned(_mm_movemask_ps(_mm_castsi128_ps(__m128i(hi)))) << 4;
}

KV_LANES8 Rasterizer::EightSmall ClassifyEightBody(const Rasterizer::SnappedVertex* pSnapped, const uint32_t tri[8][3],
                                                   const Rasterizer::Clip& window)
{
    static_assert(offsetof(Rasterizer::SnappedVertex, Y) == offsetof(Rasterizer::SnappedVertex, X) + 4);
    V8i X[3], Y[3];
    // Unrolled whole, so that the loads go straight into registers (through
    // the stack a 16-byte read of four 8-byte writes waits for them).
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        // Each vertex's X and Y in one load, then four vertices turned into lanes.
        __m128i half[2][2];
#pragma GCC unroll 2
        for (int h = 0; h < 2; ++h) {
            __m128i xy[4];
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k)
                xy[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&pSnapped[tri[4 * h + k][i]].X));
            const __m128i xy01 = _mm_unpacklo_epi32(xy[0], xy[1]), xy23 = _mm_unpacklo_epi32(xy[2], xy[3]);
            half[h][0] = _mm_unpacklo_epi64(xy01, xy23);
            half[h][1] = _mm_unpackhi_epi64(xy01, xy23);
        }
        X[i] = Join8(half[0][0], half[1][0]);
        Y[i] = Join8(half[0][1], half[1][1]);
    }
    // The columns and rows of centres a triangle covers lie between its
    // vertices' extremes: floor((X - 8 + 15) / 16) of each. (A vertex that is
    // not finite lies far beyond the window: a triangle with it spans more
    // than one centre or lies beyond the window whole.)
    auto cell = [](V8i v) __attribute__((always_inline)) { return (v + 7) >> 4; };
    const V8i cellLeft = cell(Min8(X[0], Min8(X[1], X[2]))), cellRight = cell(Max8(X[0], Max8(X[1], X[2])));
    const V8i cellTop = cell(Min8(Y[0], Min8(Y[1], Y[2]))), cellBottom = cell(Max8(Y[0], Max8(Y[1], Y[2])));
    const V8i zero = {};
    const V8i left = Max8(cellLeft, zero + window.left), right = Min8(cellRight, zero + window.right);
    const V8i top = Max8(cellTop, zero + window.top), bottom = Min8(cellBottom, zero + window.bottom);
    const V8i empty = (right - left < 1) | (bottom - top < 1);
    // One centre at most: the vertices lie within two pixels of it, so the
    // products below are small integers, exact in single precision. Either
    // no area, or the centre is not covered, exactly as the edge walk
    // decides: at or right of the left one of the two edges that cross its
    // row, and left of the right one; each edge taken downwards, the left
    // edges are those that run upwards in the vertices' order when they turn
    // clockwise on the screen (area > 0), and the others otherwise.
    const V8i single = (right - left == 1) & (bottom - top == 1);
    V8f fx[3], fy[3];
    for (int i = 0; i < 3; ++i) {
        fx[i] = Float8(X[i]);
        fy[i] = Float8(Y[i]);
    }
    const V8f area = (fx[1] - fx[0]) * (fy[2] - fy[0]) - (fx[2] - fx[0]) * (fy[1] - fy[0]);
    const V8i clockwise = area > 0.0f;
    const V8f cx = Float8((left << 4) + 8), cy = Float8((top << 4) + 8);
    V8i covered = zero - 1;
    for (int i = 0; i < 3; ++i) {
        const int j = i == 2 ? 0 : i + 1;
        const V8i up = Y[i] > Y[j];
        const V8i ya = up ? Y[j] : Y[i], yb = up ? Y[i] : Y[j];
        const V8i xa = up ? X[j] : X[i], xb = up ? X[i] : X[j];
        // Crosses the row: first row at or below a at most top, first at or below b beyond it.
        const V8i crosses = ~(cell(ya) > top) & (cell(yb) > top);
        const V8f fxa = Float8(xa), fya = Float8(ya);
        const V8f side = (cx - fxa) * (Float8(yb) - fya) - (cy - fya) * (Float8(xb) - fxa);
        const V8i atOrRight = side >= 0.0f;
        const V8i leftEdge = ~(clockwise ^ up);
        const V8i inside = ~(atOrRight ^ leftEdge);
        covered &= inside | ~crosses;
    }
    const V8i noArea = area == 0.0f;
    const V8i missed = single & (noArea | ~covered);
    Rasterizer::EightSmall r;
    r.noPixel = Signs8(empty | missed);
    // One pixel: the one centre between the extremes lies inside the window
    // (so the window took nothing of the triangle away), and is covered.
    const V8i alone = (cellRight - cellLeft == 1) & (cellBottom - cellTop == 1);
    const V8i inWindow = (left == cellLeft) & (top == cellTop);
    r.onePixel = Signs8(~(empty | missed) & alone & inWindow);
    std::memcpy(r.x, &left, sizeof r.x);
    std::memcpy(r.y, &top, sizeof r.y);
    return r;
}

Rasterizer::EightSmall ClassifyEightPlain(const Rasterizer::SnappedVertex* pSnapped, const uint32_t tri[8][3],
                                          const Rasterizer::Clip& window)
{
    return ClassifyEightBody(pSnapped, tri, window);
}

#ifdef KV_HAVE_AVX2_ROWS
// The same operations in AVX2 encodings.
__attribute__((target("avx2"))) Rasterizer::EightSmall ClassifyEightAvx2(const Rasterizer::SnappedVertex* pSnapped,
                                                                         const uint32_t tri[8][3],
                                                                         const Rasterizer::Clip& window)
{
    return ClassifyEightBody(pSnapped, tri, window);
}
#endif
} // namespace

Rasterizer::EightSmall Rasterizer::ClassifyEight(const SnappedVertex* pSnapped, const uint32_t tri[8][3],
                                                 const Clip& window, bool bPlainSimd)
{
#ifdef KV_HAVE_AVX2_ROWS
    if (!bPlainSimd && UseAvx2Rows()) return ClassifyEightAvx2(pSnapped, tri, window);
#else
    (void)bPlainSimd;
#endif
    return ClassifyEightPlain(pSnapped, tri, window);
}

Rasterizer::FourSmall Rasterizer::ClassifyFour(const SnappedVertex* const tri[4][3], const Clip& window,
                                               bool bPlainSimd)
{
    // The four in the low lanes of eight, again in the high ones.
    SnappedVertex v[12];
    uint32_t idx[8][3];
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < 3; ++i) {
            v[(k & 3) * 3 + i] = *tri[k & 3][i];
            idx[k][i] = uint32_t((k & 3) * 3 + i);
        }
    const EightSmall e = ClassifyEight(v, idx, window, bPlainSimd);
    FourSmall r;
    r.noPixel = e.noPixel & 15u;
    r.onePixel = e.onePixel & 15u;
    std::memcpy(r.x, e.x, sizeof r.x);
    std::memcpy(r.y, e.y, sizeof r.y);
    return r;
}

bool Rasterizer::DrawsOnePixelAlone() { return Cache().bOnePixel; }

void Rasterizer::DrawOnePixel(const ScreenVertex* const pv[3], const SnappedVertex* const ps[3], int32_t x, int32_t y)
{
    if (!DrawsOnePixelAlone()) {
        DrawTriangle(*pv[0], *pv[1], *pv[2]);
        return;
    }
    DrawOnePixelAlone(pv, ps, x, y);
}

void Rasterizer::DrawOnePixelAlone(const ScreenVertex* const pv[3], const SnappedVertex* const ps[3], int32_t x,
                                   int32_t y)
{
    if (__builtin_expect(RasterCaptureOn(), 0) && !m_pSink) CaptureTriangle(*this, pv);
    if (m_pSink) {
        m_pSink->Put(pv, y, y, x);
        return;
    }
    if (ThreadCount() > 1 && !DrawsAlone()) {
        Hold(pv, y, y, x, 1); // drawn so by a drawing thread
        return;
    }
#ifdef KV_HAVE_AVX2_ROWS
    if (Cache().bAvx2) {
        Avx2Fill::PixelAt(*this, pv, ps, x, y);
        return;
    }
#endif
    OnePixelAt(pv, ps, x, y);
}

__attribute__((always_inline)) inline void Rasterizer::OnePixelAt(const ScreenVertex* const pv[3],
                                                                  const SnappedVertex* const ps[3], int32_t x, int32_t y)
{
    Snapped sn;
    for (int i = 0; i < 3; ++i) {
        sn.X[i] = ps[i]->X;
        sn.Y[i] = ps[i]->Y;
    }
    sn.area2 = (sn.X[1] - sn.X[0]) * (sn.Y[2] - sn.Y[0]) - (sn.X[2] - sn.X[0]) * (sn.Y[1] - sn.Y[0]);
    sn.yStart = y;
    sn.nOnePixel = x;
    OnePixel(pv, sn);
}

bool Rasterizer::WorksOutOnePixels()
{
#ifdef KV_HAVE_AVX2_ROWS
    if (__builtin_expect(RasterCaptureOn(), 0) || m_pSink || ThreadCount() > 1) return false;
    const StateCache& c = Cache();
    return c.bOnePixel && c.bAvx2;
#else
    return false;
#endif
}

#ifdef KV_HAVE_AVX2_ROWS
namespace {
// Four one-pixel triangles, a lane each: every lane does OnePixel's
// operations (and the device's signed area for culling) in their order, on
// the same values, so it gives the same bits.
__attribute__((target("avx2"))) void FourOnePixels(const ScreenVertex* const pv[4][3],
                                                   const Rasterizer::SnappedVertex* const ps[4][3],
                                                   const Rasterizer::OnePixelTriangle* const pt[4], uint32_t dwCull,
                                                   bool bFlat, bool bFog, bool bDepth, const PixelContext& ctx,
                                                   const FastTriangle& ft, Rasterizer::OnePixelValue* const pOut[4])
{
    // Each vertex of the four: x, y, z and 1/w, then r, g, b and alpha, turned into lanes.
    __m256d vx[3], vy[3], vz[3], vf[3], vr[3], vg[3], vb[3];
    __m128i sx[3], sy[3];
    // Three floats from the given one on of vertex i of the four, a lane each.
    auto lanes = [&](int i, const float ScreenVertex::*first, __m256d* a, __m256d* b,
                     __m256d* c) __attribute__((always_inline, target("avx2"))) {
        __m128 q0 = _mm_loadu_ps(&(pv[0][i]->*first)), q1 = _mm_loadu_ps(&(pv[1][i]->*first)),
               q2 = _mm_loadu_ps(&(pv[2][i]->*first)), q3 = _mm_loadu_ps(&(pv[3][i]->*first));
        _MM_TRANSPOSE4_PS(q0, q1, q2, q3);
        *a = _mm256_cvtps_pd(q0);
        *b = _mm256_cvtps_pd(q1);
        *c = _mm256_cvtps_pd(q2);
    };
    for (int i = 0; i < 3; ++i) {
        lanes(i, &ScreenVertex::x, &vx[i], &vy[i], &vz[i]);
        // Flat shading takes the first vertex's colours (but each vertex's fog).
        lanes(bFlat ? 0 : i, &ScreenVertex::r, &vr[i], &vg[i], &vb[i]);
        vf[i] = _mm256_cvtps_pd(_mm_setr_ps(pv[0][i]->fog, pv[1][i]->fog, pv[2][i]->fog, pv[3][i]->fog));
        sx[i] = _mm_setr_epi32(ps[0][i]->X, ps[1][i]->X, ps[2][i]->X, ps[3][i]->X);
        sy[i] = _mm_setr_epi32(ps[0][i]->Y, ps[1][i]->Y, ps[2][i]->Y, ps[3][i]->Y);
    }
    const __m256d vAbs = _mm256_castsi256_pd(_mm256_set1_epi64x(INT64_MAX)), vMax = _mm256_set1_pd(1.7976931348623157e308);
    const __m256d zero = _mm256_setzero_pd();
    // The device's signed area of the screen vertices, as Assembly::Culled sums it.
    __m256d area = zero;
    for (int i = 0; i < 3; ++i) {
        const int j = i == 2 ? 0 : i + 1;
        area = _mm256_add_pd(area, _mm256_sub_pd(_mm256_mul_pd(vx[i], vy[j]), _mm256_mul_pd(vx[j], vy[i])));
    }
    __m256d culled = _mm256_cmp_pd(_mm256_and_pd(area, vAbs), vMax, _CMP_NLE_UQ); // not finite
    if (dwCull == 3) culled = _mm256_or_pd(culled, _mm256_cmp_pd(area, zero, _CMP_LT_OQ));
    if (dwCull == 2) culled = _mm256_or_pd(culled, _mm256_cmp_pd(area, zero, _CMP_GT_OQ));
    const unsigned nCulled = unsigned(_mm256_movemask_pd(culled));
    // The planes through the snapped vertices, as OnePixel sets them up (the
    // vertices lie within two pixels of one another, so every step is exact
    // where OnePixel's is; a sixteenth by multiplying is the quotient exactly).
    const __m256d x0 = _mm256_mul_pd(_mm256_cvtepi32_pd(sx[0]), _mm256_set1_pd(0.0625));
    const __m256d y0 = _mm256_mul_pd(_mm256_cvtepi32_pd(sy[0]), _mm256_set1_pd(0.0625));
    const __m128i dx1 = _mm_sub_epi32(sx[1], sx[0]), dy1 = _mm_sub_epi32(sy[1], sy[0]);
    const __m128i dx2 = _mm_sub_epi32(sx[2], sx[0]), dy2 = _mm_sub_epi32(sy[2], sy[0]);
    const __m128i area2 = _mm_sub_epi32(_mm_mullo_epi32(dx1, dy2), _mm_mullo_epi32(dx2, dy1));
    const __m256d e1x = _mm256_mul_pd(_mm256_cvtepi32_pd(dx1), _mm256_set1_pd(0.0625));
    const __m256d e1y = _mm256_mul_pd(_mm256_cvtepi32_pd(dy1), _mm256_set1_pd(0.0625));
    const __m256d e2x = _mm256_mul_pd(_mm256_cvtepi32_pd(dx2), _mm256_set1_pd(0.0625));
    const __m256d e2y = _mm256_mul_pd(_mm256_cvtepi32_pd(dy2), _mm256_set1_pd(0.0625));
    const __m256d inv = _mm256_div_pd(_mm256_set1_pd(256.0), _mm256_cvtepi32_pd(area2));
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d py = _mm256_sub_pd(
        _mm256_add_pd(_mm256_cvtepi32_pd(_mm_setr_epi32(pt[0]->y, pt[1]->y, pt[2]->y, pt[3]->y)), half), y0);
    const __m256d px = _mm256_sub_pd(
        _mm256_add_pd(_mm256_cvtepi32_pd(_mm_setr_epi32(pt[0]->x, pt[1]->x, pt[2]->x, pt[3]->x)), half), x0);
    auto at = [&](const __m256d a[3]) __attribute__((always_inline, target("avx2"))) {
        const __m256d d1 = _mm256_sub_pd(a[1], a[0]), d2 = _mm256_sub_pd(a[2], a[0]);
        __m256d gx = _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(d1, e2y), _mm256_mul_pd(d2, e1y)), inv);
        __m256d gy = _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(d2, e1x), _mm256_mul_pd(d1, e2x)), inv);
        const __m256d ok = _mm256_and_pd(_mm256_cmp_pd(_mm256_and_pd(gx, vAbs), vMax, _CMP_LE_OS),
                                         _mm256_cmp_pd(_mm256_and_pd(gy, vAbs), vMax, _CMP_LE_OS));
        gx = _mm256_and_pd(gx, ok);
        gy = _mm256_and_pd(gy, ok);
        return _mm256_add_pd(_mm256_add_pd(a[0], _mm256_mul_pd(py, gy)), _mm256_mul_pd(px, gx));
    };
    // A colour value to 0..255, through 16.16 as the rows step it.
    auto channel = [](__m256d v) __attribute__((always_inline, target("avx2"))) {
        v = _mm256_min_pd(_mm256_max_pd(_mm256_mul_pd(v, _mm256_set1_pd(65536.0)), _mm256_set1_pd(-1048576.0)),
                          _mm256_set1_pd(256.0 * 65536.0 + 1048576.0)); // max: NaN gives the low end
        const __m128i a = _mm_srai_epi32(_mm256_cvttpd_epi32(v), 16);
        return _mm_min_epi32(_mm_max_epi32(a, _mm_setzero_si128()), _mm_set1_epi32(255));
    };
    alignas(16) double zAcc[4];
    if (bDepth)
        _mm256_store_pd(zAcc, _mm256_add_pd(_mm256_mul_pd(at(vz), _mm256_set1_pd(ft.zScale)), _mm256_set1_pd(ft.zHalf)));
    __m128i r = channel(at(vr)), g = channel(at(vg)), b = channel(at(vb));
    if (bFog) {
        const __m128i f = channel(at(vf)), nf = _mm_sub_epi32(_mm_set1_epi32(255), f);
        auto mul255 = [](__m128i a, __m128i w) __attribute__((always_inline, target("avx2"))) {
            __m128i t = _mm_add_epi32(_mm_mullo_epi32(a, w), _mm_set1_epi32(128));
            return _mm_srli_epi32(_mm_add_epi32(t, _mm_srli_epi32(t, 8)), 8);
        };
        r = _mm_add_epi32(mul255(r, f), mul255(_mm_set1_epi32(int32_t(ctx.fogR)), nf));
        g = _mm_add_epi32(mul255(g, f), mul255(_mm_set1_epi32(int32_t(ctx.fogG)), nf));
        b = _mm_add_epi32(mul255(b, f), mul255(_mm_set1_epi32(int32_t(ctx.fogB)), nf));
    }
    const __m128i colour = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_srli_epi32(r, 3), 11),
                                                     _mm_slli_epi32(_mm_srli_epi32(g, 2), 5)),
                                        _mm_srli_epi32(b, 3));
    alignas(16) uint32_t c[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(c), colour);
    constexpr double kZLimit = 1.0e15;
    for (int k = 0; k < 4; ++k) {
        Rasterizer::OnePixelValue& o = *pOut[k];
        o.colour = uint16_t(c[k]);
        o.z = bDepth ? uint16_t(DepthOf(SatToInt64(zAcc[k], -kZLimit, kZLimit), ft.zBias)) : 0;
        o.bCulled = (nCulled >> k & 1) != 0;
    }
}
} // namespace
#endif

void Rasterizer::WorkOutOnePixels(const ScreenVertex* pScreen, const SnappedVertex* pSnapped,
                                  const OnePixelTriangle* pTri, uint32_t n, uint32_t dwCull, OnePixelValue* pOut)
{
#ifdef KV_HAVE_AVX2_ROWS
    const StateCache& cache = Cache();
    const bool bDepth = cache.ctx.pDepth != nullptr;
    OnePixelValue spare[3];
    for (uint32_t k = 0; k < n; k += 4) {
        // The lanes past the last triangle repeat it into spare values.
        const ScreenVertex* pv[4][3];
        const SnappedVertex* ps[4][3];
        const OnePixelTriangle* pt[4];
        OnePixelValue* po[4];
        for (uint32_t j = 0; j < 4; ++j) {
            const uint32_t t = k + j < n ? k + j : n - 1;
            pt[j] = &pTri[t];
            po[j] = k + j < n ? &pOut[t] : &spare[j - 1];
            for (int i = 0; i < 3; ++i) {
                pv[j][i] = &pScreen[pTri[t].v[i]];
                ps[j][i] = &pSnapped[pTri[t].v[i]];
            }
        }
        FourOnePixels(pv, ps, pt, dwCull, m_state.bFlat, m_state.bFog, bDepth, cache.ctx, cache.ft, po);
    }
#else
    (void)pScreen, (void)pSnapped, (void)pTri, (void)n, (void)dwCull, (void)pOut;
#endif
}

void Rasterizer::PutOnePixel(const OnePixelTriangle& t, const OnePixelValue& v)
{
    if (v.bCulled) return;
    const PixelContext& ctx = m_pCache->ctx;
    uint16_t* pZ = nullptr;
    if (ctx.pDepth) {
        pZ = reinterpret_cast<uint16_t*>(ctx.pDepth + intptr_t(t.y) * ctx.nDepthPitch) + t.x;
        if (v.z > *pZ) return;
    }
    *(reinterpret_cast<uint16_t*>(ctx.pTarget + intptr_t(t.y) * ctx.nTargetPitch) + t.x) = v.colour;
    if (pZ && m_state.bZWrite) *pZ = v.z;
    ++*ctx.pCounter;
}

bool Rasterizer::DropWindow(Clip* pWindow)
{
    if (m_state.bForceGeneric) return false;
    const StateCache& c = Cache();
    *pWindow = c.bClip ? c.clip : Clip{0, 0, 0, 0};
    return true;
}

void Rasterizer::DrawRows(const ScreenVertex* pv[3], int32_t top, int32_t bottom)
{
    StateCache& c = Cache();
    if (!c.bClip) return;
    Clip clip = c.clip;
    clip.top = std::max(clip.top, top);
    clip.bottom = std::min(clip.bottom, bottom);
    if (clip.top >= clip.bottom) return;
    PixelContext& ctx = c.ctx;
    ctx.pTargetEnd = m_target.pBits + intptr_t(clip.bottom - 1) * m_target.nPitch + intptr_t(m_target.nWidth) * ctx.nBpp;
    if (ctx.pDepth)
        ctx.pDepthEnd = ctx.pDepth + intptr_t(clip.bottom - 1) * ctx.nDepthPitch +
                        intptr_t(m_depth.nWidth) * ctx.depth.nBytes;
#ifdef KV_HAVE_AVX2_ROWS
    if (c.bAvx2) {
        if (m_state.pTexture[0]) Avx2Fill::Fill<true>(*this, pv, clip);
        else Avx2Fill::Fill<false>(*this, pv, clip);
        return;
    }
#endif
    if (m_state.pTexture[0]) FillTriangle<true>(pv, clip);
    else FillTriangle<false>(pv, clip);
}

static PixelIn LerpPixel(const ScreenVertex& a, const ScreenVertex& b, double t, const RasterState& st,
                         const PixelContext& ctx)
{
    auto lerp = [t](float x, float y) { return double(x) + (double(y) - double(x)) * t; };
    const ScreenVertex& c = a; // flat lines take the first vertex's colours
    bool flat = st.bFlat;
    PixelIn in;
    in.r = Clamp255(int32_t(SatToInt64(flat ? c.r : lerp(a.r, b.r), -1, 256)));
    in.g = Clamp255(int32_t(SatToInt64(flat ? c.g : lerp(a.g, b.g), -1, 256)));
    in.b = Clamp255(int32_t(SatToInt64(flat ? c.b : lerp(a.b, b.b), -1, 256)));
    in.a = Clamp255(int32_t(SatToInt64(flat ? c.a : lerp(a.a, b.a), -1, 256)));
    in.sr = Clamp255(int32_t(SatToInt64(flat ? c.sr : lerp(a.sr, b.sr), -1, 256)));
    in.sg = Clamp255(int32_t(SatToInt64(flat ? c.sg : lerp(a.sg, b.sg), -1, 256)));
    in.sb = Clamp255(int32_t(SatToInt64(flat ? c.sb : lerp(a.sb, b.sb), -1, 256)));
    in.fog = Clamp255(int32_t(SatToInt64(lerp(a.fog, b.fog), -1, 256)));
    if (st.bFog && st.bTableFog) in.fog = TableFog(st, lerp(a.z, b.z), lerp(a.rhw, b.rhw));
    in.z = DepthValue(lerp(a.z, b.z), st.nZBias, ctx.depth);
    double qa = (st.bPerspective && a.rhw > 0 && b.rhw > 0) ? a.rhw : 1.0;
    double qb = (st.bPerspective && a.rhw > 0 && b.rhw > 0) ? b.rhw : 1.0;
    double q = qa + (qb - qa) * t;
    auto persp = [&](float ta, float tb, double size) {
        double v = (ta * qa + (tb * qb - ta * qa) * t) / q * size;
        return TexelFixed(v);
    };
    in.u0 = persp(a.u0, b.u0, ctx.bTex0 ? ctx.tex[0].nWidth : 1);
    in.v0 = persp(a.v0, b.v0, ctx.bTex0 ? ctx.tex[0].nHeight : 1);
    in.u1 = persp(a.u1, b.u1, ctx.bTex1 ? ctx.tex[1].nWidth : 1);
    in.v1 = persp(a.v1, b.v1, ctx.bTex1 ? ctx.tex[1].nHeight : 1);
    return in;
}

void Rasterizer::DrawLine(const ScreenVertex& v0, const ScreenVertex& v1)
{
    FinishDrawing(); // held triangles of any rasteriser come first
    if (!Finite(v0) || !Finite(v1)) return;
    Clip clip;
    if (!EffectiveClip(&clip)) return;
    PixelContext ctx;
    InitContext(ctx, m_state, m_target, m_bHasDepth ? &m_depth : nullptr, &m_nPixelsWritten,
                m_state.pTexture[0] != nullptr);
    const uint64_t n0 = m_nPixelsWritten;
    // Snap to 1/16 pixel; step along the major axis one pixel at a time.
    double ax = std::floor(double(v0.x) * 16.0 + 0.5) / 16.0, ay = std::floor(double(v0.y) * 16.0 + 0.5) / 16.0;
    double bx = std::floor(double(v1.x) * 16.0 + 0.5) / 16.0, by = std::floor(double(v1.y) * 16.0 + 0.5) / 16.0;
    double dx = bx - ax, dy = by - ay;
    bool bXMajor = std::fabs(dx) >= std::fabs(dy);
    double a0 = bXMajor ? ax : ay, a1 = bXMajor ? bx : by;
    int64_t start = int64_t(std::floor(a0)), end = int64_t(std::floor(a1));
    int64_t dir = end >= start ? 1 : -1;
    int64_t count = (end - start) * dir + (m_state.bLastPixel ? 1 : 0);
    if (a1 == a0) count = m_state.bLastPixel ? 1 : 0;
    for (int64_t i = 0; i < count; ++i) {
        int64_t major = start + i * dir;
        double t = (a1 == a0) ? 0.0 : ((double(major) + 0.5) - a0) / (a1 - a0);
        t = std::clamp(t, 0.0, 1.0);
        double minor = bXMajor ? ay + dy * t : ax + dx * t;
        int64_t px = bXMajor ? major : int64_t(std::floor(minor));
        int64_t py = bXMajor ? int64_t(std::floor(minor)) : major;
        if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom) continue;
        PixelIn in = LerpPixel(v0, v1, t, m_state, ctx);
        if (ctx.bTex0) ShadePixel<true>(ctx, int32_t(px), int32_t(py), in);
        else ShadePixel<false>(ctx, int32_t(px), int32_t(py), in);
    }
    if (RasterCountsOn()) CountRasterPixels(m_state, ctx, true, m_nPixelsWritten - n0, "line ");
}

void Rasterizer::DrawPoint(const ScreenVertex& v)
{
    FinishDrawing(); // held triangles of any rasteriser come first
    if (!Finite(v)) return;
    Clip clip;
    if (!EffectiveClip(&clip)) return;
    int64_t px = int64_t(std::floor(double(v.x))), py = int64_t(std::floor(double(v.y)));
    if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom) return;
    PixelContext ctx;
    InitContext(ctx, m_state, m_target, m_bHasDepth ? &m_depth : nullptr, &m_nPixelsWritten,
                m_state.pTexture[0] != nullptr);
    PixelIn in = LerpPixel(v, v, 0.0, m_state, ctx);
    const uint64_t n0 = m_nPixelsWritten;
    if (ctx.bTex0) ShadePixel<true>(ctx, int32_t(px), int32_t(py), in);
    else ShadePixel<false>(ctx, int32_t(px), int32_t(py), in);
    if (RasterCountsOn()) CountRasterPixels(m_state, ctx, true, m_nPixelsWritten - n0, "point ");
}

// n 16-bit values, sixteen bytes at a time.
static void Fill16(uint16_t* p, int32_t n, uint16_t value)
{
    const __m128i v = _mm_set1_epi16(int16_t(value));
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
    for (; i < n; ++i) p[i] = value;
}

void Rasterizer::ClearTarget(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t argb)
{
    FinishDrawing(); // held triangles of any rasteriser come first
    if (RasterCaptureOn()) CaptureClear(*this, true, left, top, right, bottom, argb, 0.0f);
    if (!TargetUsable()) return;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_target.nWidth);
    bottom = std::min(bottom, m_target.nHeight);
    int bpp = BytesPerPixel(m_target.format);
    uint32_t raw = EncodePixel(m_target.format, argb);
    for (int32_t y = top; y < bottom; ++y) {
        uint8_t* p = m_target.pBits + intptr_t(y) * m_target.nPitch + intptr_t(left) * bpp;
        if (bpp == 2 && (reinterpret_cast<uintptr_t>(p) & 1) == 0) {
            Fill16(reinterpret_cast<uint16_t*>(p), std::max(0, right - left), uint16_t(raw));
            continue;
        }
        for (int32_t x = left; x < right; ++x, p += bpp) WriteRaw(p, bpp, raw);
    }
}

void Rasterizer::ClearDepth(int32_t left, int32_t top, int32_t right, int32_t bottom, float z)
{
    FinishDrawing(); // held triangles of any rasteriser come first
    if (RasterCaptureOn()) CaptureClear(*this, false, left, top, right, bottom, 0, z);
    if (!m_bHasDepth) return;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_depth.nWidth);
    bottom = std::min(bottom, m_depth.nHeight);
    const DepthLayout d = LayoutOfDepth(m_depth.format);
    const uint32_t value = DepthValue(z, 0, d);
    for (int32_t y = top; y < bottom; ++y) {
        uint8_t* p = m_depth.pBits + intptr_t(y) * m_depth.nPitch;
        if (d.nBytes == 2) {
            Fill16(reinterpret_cast<uint16_t*>(p) + left, std::max(0, right - left), uint16_t(value));
            continue;
        }
        for (int32_t x = left; x < right; ++x) WriteRaw(p + intptr_t(x) * d.nBytes, d.nBytes, value);
    }
}

} // namespace kvd3d
