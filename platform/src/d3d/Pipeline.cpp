/*
 * Turns source vertices into clip-space and screen-space ones, with lighting and fog, and cuts
 * polygons and lines against the view volume. VertexProcessor::Begin must run first for a call: it
 * works out what its vertices share, and Process, ToScreen and Many then read that without
 * changing it. Process is the one-vertex path and Batch the four-lane path doing the same sums in
 * the same order, so a change of arithmetic in one belongs in the other too. Vertices that arrive
 * already in screen space go through ScreenFromTL or ScreenMany, which need no Begin. ClipPolygon
 * and ClipLine take clip-space vertices, before the division by w, and keep no state.
 */
#include "Pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace kvd3d {

Mat4 Mat4::Identity()
{
    Mat4 r{};
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
    return r;
}

// Vertices are rows multiplied from the left, so the product applies a first and b second:
// Multiply(world, view) takes a point to world space and then to eye space.
Mat4 Multiply(const Mat4& a, const Mat4& b)
{
    Mat4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

// Cosine from basic arithmetic instead of the library's cos, whose last bits may differ between
// libraries. The angle is folded into 0..pi, where the series is short: -4 becomes 4, then 2pi - 4
// = 2.283, whose cosine of about -0.654 is that of -4 too.
double StableCos(double x)
{
    // An infinity or NaN would pass through the folding as NaN, and the clamp at the end would not
    // remove it.
    if (!std::isfinite(x)) return 1.0;
    const double twoPi = 6.283185307179586;
    x = std::fabs(x);
    x -= std::floor(x / twoPi) * twoPi; // 0..2pi
    if (x > 3.141592653589793) x = twoPi - x; // 0..pi, cos symmetric
    // Taylor series around 0 in x^2; 0..pi converges well with 14 terms.
    double x2 = x * x, term = 1.0, sum = 1.0;
    for (int n = 1; n < 15; ++n) {
        // Each term comes from the one before, so no factorial or power is formed: n = 1 gives
        // -x2/2, n = 2 multiplies that by -x2/12 to give x2*x2/24. At pi the first term left out
        // is far below the precision of a double.
        term *= -x2 / double((2 * n - 1) * (2 * n));
        sum += term;
    }
    // Rounding may leave the sum a hair outside -1..1.
    return std::clamp(sum, -1.0, 1.0);
}

static inline float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// x^p for x in 0..1, with the power rounded to a whole number (deterministic).
static inline float StablePow(float x, float p)
{
    // Written as a negated test so that a NaN power also ends here, as zero and negative powers
    // do.
    if (!(p > 0.0f)) return 1.0f;
    // The cap keeps the conversion to int in range and the loop to nine rounds at most. A power of
    // 2.5 becomes 3, and one of 0.4 becomes 0, which gives 1 for any x.
    int n = int(std::min(p, 256.0f) + 0.5f);
    float r = 1.0f, b = x;
    // Squares b once per binary digit of n and multiplies it in where the digit is set: for n = 5
    // (binary 101) r takes x, skips x^2 and takes x^4, giving x^5.
    while (n > 0) {
        if (n & 1) r *= b;
        b *= b;
        n >>= 1;
    }
    return r;
}

// Prepares a call. The state is kept by pointer, and so is each active light in it, so the caller
// must keep the state alive and its light list unchanged while vertices are processed. After a
// change of state Begin has to run again.
void VertexProcessor::Begin(const GeometryState& state)
{
    m_pState = &state;
    // Draws in a row mostly keep their matrices: the products are kept while
    // the three are the same bits.
    if (!m_bProducts || std::memcmp(&m_products[0], &state.world, sizeof(Mat4)) != 0 ||
        std::memcmp(&m_products[1], &state.view, sizeof(Mat4)) != 0 ||
        std::memcmp(&m_products[2], &state.projection, sizeof(Mat4)) != 0) {
        // The comparison is of bits, so matrices equal in value but not in bits (0 and -0) merely
        // cost a new product. The three sources are stored together with the products; updating
        // one without the other would let a later call use stale matrices.
        m_worldView = Multiply(state.world, state.view);
        m_all = Multiply(m_worldView, state.projection);
        m_products[0] = state.world;
        m_products[1] = state.view;
        m_products[2] = state.projection;
        m_bProducts = true;
    }
    // The eye in world space: the view matrix's translation taken back through
    // its rotation (for specular highlights).
    const Mat4& v = state.view;
    // Solves eye * R + t = 0 for the eye by using the transpose of R as its inverse, which holds
    // for a view matrix whose rotation part has no scale. With no rotation and a translation of
    // (0, 0, 10) the eye is at (0, 0, -10).
    for (int i = 0; i < 3; ++i)
        m_eye[i] = -(v.m[3][0] * v.m[i][0] + v.m[3][1] * v.m[i][1] + v.m[3][2] * v.m[i][2]);
    m_lights.clear();
    bool bAllDirectional = true, bAnySpecular = false;
    for (const LightParams& l : state.lights) {
        if (!l.bActive) continue;
        PreparedLight p;
        p.p = &l;
        // Negated so that the vector points from the surface towards the light, as the dot product
        // with the normal wants it. A direction of zero length stays zero, so a directional light
        // with it adds nothing.
        float dx = -l.direction[0], dy = -l.direction[1], dz = -l.direction[2];
        float len = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (len > 0.0f) { dx /= len; dy /= len; dz /= len; }
        p.dir[0] = dx; p.dir[1] = dy; p.dir[2] = dz;
        // The cone is read by spot lights alone.
        p.cosHalfTheta = p.cosHalfPhi = 0.0f;
        // The cosines of the half angles are taken here once, so that Process can compare them
        // with a dot product and needs no angle per vertex.
        if (l.nType == LightSpot) {
            p.cosHalfTheta = float(StableCos(double(l.theta) * 0.5));
            p.cosHalfPhi = float(StableCos(double(l.phi) * 0.5));
        }
        if (l.nType != LightDirectional) bAllDirectional = false;
        if (!l.bNoSpecular) bAnySpecular = true;
        m_lights.push_back(p);
    }
    const ViewportParams& vp = state.viewport;
    // Pixels per unit of clip space: a width of 640 over a clipWidth of 2 gives 320. An empty clip
    // size gives a scale of 0 instead of a division by zero, and the vertices then land on the
    // viewport's origin.
    m_sx = (vp.clipWidth != 0.0f) ? float(vp.width) / vp.clipWidth : 0.0f;
    m_sy = (vp.clipHeight != 0.0f) ? float(vp.height) / vp.clipHeight : 0.0f;
    m_ox = float(vp.x);
    m_oy = float(vp.y);
    m_zRange = vp.maxZ - vp.minZ;
    // The clip rectangle starts at its top left and y grows upwards, hence the minus below: clipX
    // -1 with width 2 ends at 1, clipY 1 with height 2 ends at -1.
    m_clipRight = vp.clipX + vp.clipWidth;
    m_clipBottom = vp.clipY - vp.clipHeight;
    m_map.vp = vp;
    m_map.sx = m_sx;
    m_map.sy = m_sy;
    m_map.ox = m_ox;
    m_map.oy = m_oy;
    m_map.zRange = m_zRange;

    // What lighting adds the same to every vertex of the call.
    const MaterialParams& mat = state.material;
    // The ambient colour is packed as 0xAARRGGBB; its top byte is not used, as a lit vertex takes
    // its alpha from the material's diffuse colour.
    const uint32_t a = state.dwAmbient;
    const float amb[3] = {float((a >> 16) & 0xFF) / 255.0f, float((a >> 8) & 0xFF) / 255.0f, float(a & 0xFF) / 255.0f};
    // Left unclamped here: Process and Batch add the lights' share first and clamp the whole sum,
    // so clamping early would change the result.
    for (int c = 0; c < 3; ++c) m_ambientBase[c] = mat.emissive[c] + amb[c] * mat.ambient[c];
    m_alpha = Clamp01(mat.diffuse[3]) * 255.0f;
    m_fogSpan = state.fogEnd - state.fogStart;

    const bool bSpecularLit = state.bSpecular && state.material.power > 0.0f && bAnySpecular;
#if defined(__SSE2__)
    // The lanes' lighting knows directional lights without highlights and nothing else, so one
    // active point or spot light, or a highlight that would show, sends lit calls to Process. With
    // no active light the lanes still serve, the ambient base being the whole colour.
    m_bBatch = bAllDirectional && !bSpecularLit;
#else
    (void)bAllDirectional;
    (void)bSpecularLit;
    m_bBatch = false;
#endif
}

// Transforms one vertex, gives it colours by lighting or from the vertex itself, then fog, texture
// coordinates and clip bits. Nothing is divided by w here; ToScreen does that, so that clipping
// can still work on the result.
void VertexProcessor::Process(const SourceVertex& in, bool bLight, ClipVertex* pOut) const
{
    const GeometryState& st = *m_pState;
    const Mat4& m = m_all;
    float x = in.x, y = in.y, z = in.z;
    pOut->x = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
    pOut->y = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1];
    pOut->z = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2];
    pOut->w = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3];
    const Mat4& wv = m_worldView;
    // Depth in eye space, from the world-view product without the projection; vertex fog is
    // measured along it.
    float eyeZ = x * wv.m[0][2] + y * wv.m[1][2] + z * wv.m[2][2] + wv.m[3][2];

    float spec[3] = {0, 0, 0};
    if (bLight && in.bHasNormal) {
        const Mat4& w = st.world;
        float px = x * w.m[0][0] + y * w.m[1][0] + z * w.m[2][0] + w.m[3][0];
        float py = x * w.m[0][1] + y * w.m[1][1] + z * w.m[2][1] + w.m[3][1];
        float pz = x * w.m[0][2] + y * w.m[1][2] + z * w.m[2][2] + w.m[3][2];
        // The normal takes the world matrix's upper 3x3 part and no translation, being a
        // direction. It is brought back to length 1 afterwards, so a uniform scale in the world
        // matrix does not change the brightness; a zero normal stays zero rather than becoming
        // NaN.
        float nx = in.nx * w.m[0][0] + in.ny * w.m[1][0] + in.nz * w.m[2][0];
        float ny = in.nx * w.m[0][1] + in.ny * w.m[1][1] + in.nz * w.m[2][1];
        float nz = in.nx * w.m[0][2] + in.ny * w.m[1][2] + in.nz * w.m[2][2];
        float nl = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (nl > 0.0f) { nx /= nl; ny /= nl; nz /= nl; }
        float diff[3] = {0, 0, 0};
        for (const PreparedLight& pl : m_lights) {
            const LightParams& l = *pl.p;
            float lx, ly, lz, atten = 1.0f;
            if (l.nType == LightDirectional) {
                lx = pl.dir[0]; ly = pl.dir[1]; lz = pl.dir[2];
            } else {
                lx = l.position[0] - px; ly = l.position[1] - py; lz = l.position[2] - pz;
                float d = std::sqrt(lx * lx + ly * ly + lz * lz);
                // A parallel-point light uses its position for the direction alone, so it has
                // neither range nor attenuation.
                if (l.nType != LightParallelPoint) {
                    if (l.range > 0.0f && d > l.range) continue;
                    // Attenuation over the distance normalised to the range:
                    // full at the light, the constant term alone at the range.
                    float dn = l.range > 0.0f ? (l.range - d) / l.range : 1.0f;
                    // With a range of 100 and a distance of 25, dn is 0.75; factors 0, 1, 0 then
                    // give 0.75. A range of 0 or less sets dn to 1 and has no cut-off. The negated
                    // test after this drops a light whose factor is zero, negative or NaN.
                    atten = l.att0 + l.att1 * dn + l.att2 * dn * dn;
                    if (!(atten > 0.0f)) continue;
                }
                // A vertex exactly at the light has no direction to it, so the normal stands in
                // and the light counts as shining straight on.
                if (d > 0.0f) { lx /= d; ly /= d; lz /= d; }
                else { lx = nx; ly = ny; lz = nz; }
                if (l.nType == LightSpot) {
                    // Cosine between the spot's axis and the way to the vertex.
                    float rho = lx * pl.dir[0] + ly * pl.dir[1] + lz * pl.dir[2];
                    // Cosines fall as angles grow, so a rho at or below the outer cone's cosine is
                    // outside the spot, and one at or above the inner cone's is fully lit.
                    if (rho <= pl.cosHalfPhi) continue;
                    if (rho < pl.cosHalfTheta) {
                        float span = pl.cosHalfTheta - pl.cosHalfPhi;
                        // Between the cones s runs from 0 at the outer to 1 at the inner: with
                        // cosines 0.5 and 0.9, a rho of 0.7 gives 0.5, and a falloff of 2 makes it
                        // 0.25. A falloff of 1 skips StablePow, which would return s itself.
                        float s = span > 0.0f ? (rho - pl.cosHalfPhi) / span : 1.0f;
                        atten *= (l.falloff == 1.0f) ? s : StablePow(s, l.falloff);
                    }
                }
            }
            float ndl = nx * lx + ny * ly + nz * lz;
            // A light behind the surface is left out altogether, so it gives no highlight either.
            if (ndl <= 0.0f) continue;
            for (int c = 0; c < 3; ++c) diff[c] += l.color[c] * ndl * atten;
            if (st.bSpecular && !l.bNoSpecular && st.material.power > 0.0f) {
                float vx = m_eye[0] - px, vy = m_eye[1] - py, vz = m_eye[2] - pz;
                float vl = std::sqrt(vx * vx + vy * vy + vz * vz);
                if (vl > 0.0f) { vx /= vl; vy /= vl; vz /= vl; }
                // The highlight is strongest where the normal lies halfway between the way to the
                // light and the way to the eye. When these two are opposite the half vector
                // vanishes, and the length test below avoids dividing by zero.
                float hx = lx + vx, hy = ly + vy, hz = lz + vz;
                float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
                if (hl > 0.0f) {
                    float ndh = (nx * hx + ny * hy + nz * hz) / hl;
                    if (ndh > 0.0f) {
                        // Rounding can lift the cosine just over 1, which a high power would
                        // enlarge, so it is capped first. The highlight is weighted by the
                        // attenuation but not by ndl.
                        float s = StablePow(std::min(ndh, 1.0f), st.material.power) * atten;
                        for (int c = 0; c < 3; ++c) spec[c] += l.color[c] * s;
                    }
                }
            }
        }
        const MaterialParams& mat = st.material;
        float col[3];
        for (int c = 0; c < 3; ++c) {
            // Clamped once after all lights are summed, so several weak lights can add up to full
            // brightness and strong ones stop there.
            col[c] = Clamp01(m_ambientBase[c] + diff[c] * mat.diffuse[c]);
            spec[c] = Clamp01(spec[c] * mat.specular[c]);
        }
        pOut->r = col[0] * 255.0f;
        pOut->g = col[1] * 255.0f;
        pOut->b = col[2] * 255.0f;
        pOut->a = m_alpha;
        pOut->sr = spec[0] * 255.0f;
        pOut->sg = spec[1] * 255.0f;
        pOut->sb = spec[2] * 255.0f;
        // A lit vertex takes no fog from its specular colour: 255 means unfogged unless vertex fog
        // replaces it below.
        pOut->fog = 255.0f;
    } else {
        // Without lighting the vertex's own packed colours are unpacked; the top byte of the
        // specular colour carries the fog factor.
        pOut->r = float((in.diffuse >> 16) & 0xFF);
        pOut->g = float((in.diffuse >> 8) & 0xFF);
        pOut->b = float(in.diffuse & 0xFF);
        pOut->a = float(in.diffuse >> 24);
        pOut->sr = float((in.specular >> 16) & 0xFF);
        pOut->sg = float((in.specular >> 8) & 0xFF);
        pOut->sb = float(in.specular & 0xFF);
        pOut->fog = float(in.specular >> 24);
    }
    // Must come after both branches above, as it overrides the fog value that either of them set.
    if (st.bVertexFog) pOut->fog = LinearFog(eyeZ, st.fogStart, st.fogEnd, m_fogSpan) * 255.0f;
    pOut->u0 = in.tex[0][0];
    pOut->v0 = in.tex[0][1];
    pOut->u1 = in.tex[1][0];
    pOut->v1 = in.tex[1][1];

    const ViewportParams& vp = st.viewport;
    uint32_t code = 0;
    float w = pOut->w;
    // The tests are made before the division, against the bounds times w: with clipX -1 and w 2,
    // an x of -3 is below -2 and sets ClipLeft. They are negated comparisons so that a NaN
    // coordinate sets the bits instead of passing as inside.
    if (!(pOut->x >= vp.clipX * w)) code |= ClipLeft;
    if (!(pOut->x <= m_clipRight * w)) code |= ClipRight;
    if (!(pOut->y <= vp.clipY * w)) code |= ClipTop;
    if (!(pOut->y >= m_clipBottom * w)) code |= ClipBottom;
    if (!(pOut->z >= vp.minZ * w)) code |= ClipFront;
    if (!(pOut->z <= vp.maxZ * w)) code |= ClipBack;
    pOut->clip = code;
}

// For vertices already in screen space: values are copied and colours unpacked, without matrices,
// lighting, fog or clip bits. ScreenMany does the same for a run of vertices.
void VertexProcessor::ScreenFromTL(const SourceVertex& in, ScreenVertex* pOut) const
{
    pOut->x = in.x;
    pOut->y = in.y;
    pOut->z = in.z;
    pOut->rhw = in.rhw;
    pOut->r = float((in.diffuse >> 16) & 0xFF);
    pOut->g = float((in.diffuse >> 8) & 0xFF);
    pOut->b = float(in.diffuse & 0xFF);
    pOut->a = float(in.diffuse >> 24);
    pOut->sr = float((in.specular >> 16) & 0xFF);
    pOut->sg = float((in.specular >> 8) & 0xFF);
    pOut->sb = float(in.specular & 0xFF);
    pOut->fog = float(in.specular >> 24);
    pOut->u0 = in.tex[0][0];
    pOut->v0 = in.tex[0][1];
    pOut->u1 = in.tex[1][0];
    pOut->v1 = in.tex[1][1];
}

ScreenVertex VertexProcessor::ToScreen(const ClipVertex& v) const { return m_map.ToScreen(v); }

// Divides by w and maps the clip rectangle to the viewport. For x = 1, w = 2, clipX -1, a scale of
// 320 and an origin of 0, the result is (0.5 + 1) * 320 = 480. The y term is reversed because
// screen rows grow downwards. Depth is rescaled so that minZ..maxZ becomes 0..1, or left as it is
// when that range is empty.
ScreenVertex ScreenMapping::ToScreen(const ClipVertex& v) const
{
    ScreenVertex s;
    // A w of zero gives rhw 0, so the result stays free of the infinities a division would bring.
    float rhw = v.w != 0.0f ? 1.0f / v.w : 0.0f;
    s.x = ox + (v.x * rhw - vp.clipX) * sx;
    s.y = oy + (vp.clipY - v.y * rhw) * sy;
    const float zr = zRange;
    s.z = zr != 0.0f ? (v.z * rhw - vp.minZ) / zr : v.z * rhw;
    s.rhw = rhw;
    s.r = v.r; s.g = v.g; s.b = v.b; s.a = v.a;
    s.sr = v.sr; s.sg = v.sg; s.sb = v.sb; s.fog = v.fog;
    s.u0 = v.u0; s.v0 = v.v0; s.u1 = v.u1; s.v1 = v.v1;
    return s;
}

#if defined(__SSE2__)
// Forced inlining makes the helpers part of whichever kernel calls them, so that the AVX kernel
// has them compiled with AVX instructions too.
#define KV_LANES __attribute__((always_inline))
namespace {
// Four registers that hold either one component of four vertices each or, once transposed, one
// vertex each.
struct Quad {
    __m128 a, b, c, d;
};
// Four rows of four floats to four columns and back (the same shuffle both ways).
KV_LANES inline Quad Transpose(__m128 r0, __m128 r1, __m128 r2, __m128 r3)
{
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    return {r0, r1, r2, r3};
}
// Turns four component registers into four vertices and writes four floats at each pointer, so the
// members behind the pointer must lie next to each other in the order a, b, c, d. The pointers
// need no alignment.
KV_LANES inline void Store4(const Quad& q, float* p0, float* p1, float* p2, float* p3)
{
    Quad t = Transpose(q.a, q.b, q.c, q.d);
    _mm_storeu_ps(p0, t.a);
    _mm_storeu_ps(p1, t.b);
    _mm_storeu_ps(p2, t.c);
    _mm_storeu_ps(p3, t.d);
}
// The float at offset off of each of four vertices.
KV_LANES inline __m128 Load1(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return _mm_set_ss(f);
}
KV_LANES inline __m128 Gather(const uint8_t* const p[4], int off)
{
    // The loads put one float in the lowest lane, the unpacks pair them as (0, 1) and (2, 3), and
    // the last step joins the pairs, so lane k belongs to vertex k.
    const __m128 ab = _mm_unpacklo_ps(Load1(p[0] + off), Load1(p[1] + off));
    const __m128 cd = _mm_unpacklo_ps(Load1(p[2] + off), Load1(p[3] + off));
    return _mm_movelh_ps(ab, cd);
}
// Packed colours of four vertices, or the default where the format has none.
KV_LANES inline __m128i GatherColour(const uint8_t* p, uint32_t stride, const uint32_t index[4], uint32_t dwDefault)
{
    if (!p) return _mm_set1_epi32(int(dwDefault));
    uint32_t c[4];
    for (int k = 0; k < 4; ++k) std::memcpy(&c[k], p + size_t(index[k]) * stride, 4);
    // The intrinsic takes its highest lane first, hence the reversed order.
    return _mm_set_epi32(int(c[3]), int(c[2]), int(c[1]), int(c[0]));
}
// Picks per lane; each mask lane must be all ones or all zeros, as the comparisons give it.
KV_LANES inline __m128 Select(__m128 mask, __m128 yes, __m128 no)
{
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}
// v > 0 ? (v < 1 ? v : 1) : 0, as Clamp01 (not a number gives 0).
KV_LANES inline __m128 Clamp01x4(__m128 v)
{
    return _mm_and_ps(_mm_cmpgt_ps(v, _mm_setzero_ps()), _mm_min_ps(v, _mm_set1_ps(1.0f)));
}
// x m[0][j] + y m[1][j] + z m[2][j] + m[3][j], summed left to right.
KV_LANES inline __m128 Row(__m128 x, __m128 y, __m128 z, const __m128 (&m)[4][4], int j)
{
    // Float addition depends on its order, so another grouping here could differ from Process in
    // the last bits.
    __m128 s = _mm_add_ps(_mm_mul_ps(x, m[0][j]), _mm_mul_ps(y, m[1][j]));
    s = _mm_add_ps(s, _mm_mul_ps(z, m[2][j]));
    return _mm_add_ps(s, m[3][j]);
}
// Row without the translation, for normals.
KV_LANES inline __m128 Dir(__m128 x, __m128 y, __m128 z, const __m128 (&m)[3][3], int j)
{
    __m128 s = _mm_add_ps(_mm_mul_ps(x, m[0][j]), _mm_mul_ps(y, m[1][j]));
    return _mm_add_ps(s, _mm_mul_ps(z, m[2][j]));
}
// A byte of packed colours as a float 0..255.
KV_LANES inline __m128 Channel(__m128i c, int shift)
{
    return _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(c, shift), _mm_set1_epi32(0xFF)));
}
// Linear fog in lanes: 1 up to start, 0 from end on. With start 100, end 300 and a depth of 150
// the factor is (300 - 150) / 200 = 0.75. When start equals end it is a step, which avoids
// dividing by a zero span.
KV_LANES inline __m128 FogFactor4(__m128 depth, float start, float end, float span)
{
    // Clearing the sign bit gives the absolute value; comparing it with the largest finite float
    // fails for infinities and NaN, and those lanes end with a factor of 0.
    const __m128 finite = _mm_cmple_ps(_mm_and_ps(depth, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))),
                                       _mm_set1_ps(3.4028234663852886e38f));
    __m128 f;
    if (end == start) f = _mm_and_ps(_mm_cmplt_ps(depth, _mm_set1_ps(end)), _mm_set1_ps(1.0f));
    else f = Clamp01x4(_mm_div_ps(_mm_sub_ps(_mm_set1_ps(end), depth), _mm_set1_ps(span)));
    return _mm_and_ps(finite, f);
}
// Turns a comparison mask into one clip bit per lane. The bits merely travel in a float register:
// they may be combined with bitwise operations but not with arithmetic.
KV_LANES inline __m128 ClipBit(__m128 mask, uint32_t bit) { return _mm_and_ps(mask, _mm_castsi128_ps(_mm_set1_epi32(int(bit)))); }
} // namespace
#endif

#if defined(__SSE2__)
// Processes n vertices four at a time. Bit 1 of kParts asks for positions and clip bits, bit 2 for
// colours, fog and texture coordinates; fields of a part not asked for are left as they were. Lit
// calls must satisfy m_bBatch, since the light types are not looked at here.
template <int kParts>
KV_LANES inline void VertexProcessor::Batch(const VertexStreams& streams, const uint32_t* pSource,
                                            const uint32_t* pDest, uint32_t n, bool bLight, ClipVertex* pClip,
                                            ScreenVertex* pScreen) const
{
    uint32_t k = 0;
    {
        const GeometryState& st = *m_pState;
        const ViewportParams& vp = st.viewport;
        const bool bLit = bLight && streams.pNormal;
        // The call's constants, one per lane.
        __m128 all[4][4], eye[4], world[3][3];
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) all[i][j] = _mm_set1_ps(m_all.m[i][j]);
            eye[i] = _mm_set1_ps(m_worldView.m[i][2]);
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) world[i][j] = _mm_set1_ps(st.world.m[i][j]);
        // The first eight lights are spread over lanes once per call. Any further ones are spread
        // again for each group of four, which is slower but gives the same values.
        constexpr int kLanesLights = 8;
        __m128 lightDir[kLanesLights][3], lightColour[kLanesLights][3];
        const int nLights = int(std::min<size_t>(m_lights.size(), kLanesLights));
        for (int l = 0; l < nLights; ++l)
            for (int c = 0; c < 3; ++c) {
                lightDir[l][c] = _mm_set1_ps(m_lights[size_t(l)].dir[c]);
                lightColour[l][c] = _mm_set1_ps(m_lights[size_t(l)].p->color[c]);
            }
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), c255 = _mm_set1_ps(255.0f);
        const __m128 ambientBase[3] = {_mm_set1_ps(m_ambientBase[0]), _mm_set1_ps(m_ambientBase[1]),
                                       _mm_set1_ps(m_ambientBase[2])};
        const __m128 matDiffuse[3] = {_mm_set1_ps(st.material.diffuse[0]), _mm_set1_ps(st.material.diffuse[1]),
                                      _mm_set1_ps(st.material.diffuse[2])};
        const __m128 clipX = _mm_set1_ps(vp.clipX), clipRight = _mm_set1_ps(m_clipRight);
        const __m128 clipY = _mm_set1_ps(vp.clipY), clipBottom = _mm_set1_ps(m_clipBottom);
        const __m128 minZ = _mm_set1_ps(vp.minZ), maxZ = _mm_set1_ps(vp.maxZ);
        const __m128 ox = _mm_set1_ps(m_ox), oy = _mm_set1_ps(m_oy), sx = _mm_set1_ps(m_sx), sy = _mm_set1_ps(m_sy);
        const __m128 zRange = _mm_set1_ps(m_zRange);

        // The small loops are unrolled whole, so that their values stay in registers.
        auto four = [&](const uint32_t index[4], ClipVertex* const oc[4], ScreenVertex* const os[4]) KV_LANES {
            const uint8_t* pv[4];
            #pragma GCC unroll 4
            for (int j = 0; j < 4; ++j) pv[j] = streams.pPosition + size_t(index[j]) * streams.nPositionStride;
            const __m128 x = Gather(pv, 0), y = Gather(pv, 4), z = Gather(pv, 8);
            if constexpr ((kParts & 1) != 0) {
                Quad clip;
                clip.a = Row(x, y, z, all, 0);
                clip.b = Row(x, y, z, all, 1);
                clip.c = Row(x, y, z, all, 2);
                clip.d = Row(x, y, z, all, 3);

                const __m128 w = clip.d;
                // The "not greater or equal" and "not less or equal" comparisons are true for NaN,
                // matching the negated tests in Process.
                __m128 code = ClipBit(_mm_cmpnge_ps(clip.a, _mm_mul_ps(clipX, w)), ClipLeft);
                code = _mm_or_ps(code, ClipBit(_mm_cmpnle_ps(clip.a, _mm_mul_ps(clipRight, w)), ClipRight));
                code = _mm_or_ps(code, ClipBit(_mm_cmpnle_ps(clip.b, _mm_mul_ps(clipY, w)), ClipTop));
                code = _mm_or_ps(code, ClipBit(_mm_cmpnge_ps(clip.b, _mm_mul_ps(clipBottom, w)), ClipBottom));
                code = _mm_or_ps(code, ClipBit(_mm_cmpnge_ps(clip.c, _mm_mul_ps(minZ, w)), ClipFront));
                code = _mm_or_ps(code, ClipBit(_mm_cmpnle_ps(clip.c, _mm_mul_ps(maxZ, w)), ClipBack));
                alignas(16) uint32_t codes[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(codes), _mm_castps_si128(code));

                // To the screen, as ToScreen.
                const __m128 rhw = _mm_and_ps(_mm_cmpneq_ps(w, zero), _mm_div_ps(one, w));
                Quad scr;
                scr.a = _mm_add_ps(ox, _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(clip.a, rhw), clipX), sx));
                scr.b = _mm_add_ps(oy, _mm_mul_ps(_mm_sub_ps(clipY, _mm_mul_ps(clip.b, rhw)), sy));
                // In a lane where w is 0 the mask above has already turned the infinite quotient
                // into an rhw of 0, as in ToScreen.
                const __m128 zw = _mm_mul_ps(clip.c, rhw);
                scr.c = m_zRange != 0.0f ? _mm_div_ps(_mm_sub_ps(zw, minZ), zRange) : zw;
                scr.d = rhw;

                // Positions go out as x, y, z and w (rhw for the screen vertex) in one store each;
                // the clip bits are not part of that run and are written separately.
                Store4(clip, &oc[0]->x, &oc[1]->x, &oc[2]->x, &oc[3]->x);
                Store4(scr, &os[0]->x, &os[1]->x, &os[2]->x, &os[3]->x);
                #pragma GCC unroll 4
                for (int j = 0; j < 4; ++j) oc[j]->clip = codes[j];
            }
            if constexpr ((kParts & 2) != 0) {
                const __m128 eyeZ = _mm_add_ps(
                    _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, eye[0]), _mm_mul_ps(y, eye[1])), _mm_mul_ps(z, eye[2])),
                    eye[3]);
                Quad colour, extra;
                if (bLit) {
                    const uint8_t* pn[4];
                    #pragma GCC unroll 4
                    for (int j = 0; j < 4; ++j) pn[j] = streams.pNormal + size_t(index[j]) * streams.nNormalStride;
                    const __m128 inx = Gather(pn, 0), iny = Gather(pn, 4), inz = Gather(pn, 8);
                    __m128 nx = Dir(inx, iny, inz, world, 0);
                    __m128 ny = Dir(inx, iny, inz, world, 1);
                    __m128 nz = Dir(inx, iny, inz, world, 2);
                    const __m128 nl = _mm_sqrt_ps(
                        _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, nx), _mm_mul_ps(ny, ny)), _mm_mul_ps(nz, nz)));
                    const __m128 nonZero = _mm_cmpgt_ps(nl, zero);
                    // Lanes with a zero normal divide 0 by 0 and get NaN; the selection throws
                    // that away and keeps the zero.
                    nx = Select(nonZero, _mm_div_ps(nx, nl), nx);
                    ny = Select(nonZero, _mm_div_ps(ny, nl), ny);
                    nz = Select(nonZero, _mm_div_ps(nz, nl), nz);
                    __m128 diff[3] = {zero, zero, zero};
                    for (size_t l = 0; l < m_lights.size(); ++l) {
                        // Directional lights only here: the direction is the call's, the attenuation 1.
                        const bool bPrepared = l < size_t(kLanesLights);
                        __m128 d[3], col[3];
                        #pragma GCC unroll 3
                        for (int c = 0; c < 3; ++c) {
                            d[c] = bPrepared ? lightDir[l][c] : _mm_set1_ps(m_lights[l].dir[c]);
                            col[c] = bPrepared ? lightColour[l][c] : _mm_set1_ps(m_lights[l].p->color[c]);
                        }
                        const __m128 ndl =
                            _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, d[0]), _mm_mul_ps(ny, d[1])), _mm_mul_ps(nz, d[2]));
                        // Process skips a light when ndl <= 0, which a NaN does not meet, so the
                        // lane test must be "not less or equal" rather than "greater". Lanes
                        // facing away keep their sum. The factor one in the sum below stands where
                        // Process multiplies by the attenuation.
                        const __m128 lit = _mm_cmpnle_ps(ndl, zero);
                        #pragma GCC unroll 3
                        for (int c = 0; c < 3; ++c)
                            diff[c] = Select(lit, _mm_add_ps(diff[c], _mm_mul_ps(_mm_mul_ps(col[c], ndl), one)), diff[c]);
                    }
                    __m128 col[3];
                    #pragma GCC unroll 3
                    for (int c = 0; c < 3; ++c)
                        col[c] = _mm_mul_ps(Clamp01x4(_mm_add_ps(ambientBase[c], _mm_mul_ps(diff[c], matDiffuse[c]))),
                                            c255);
                    colour = {col[0], col[1], col[2], _mm_set1_ps(m_alpha)};
                    extra = {zero, zero, zero, c255};
                } else {
                    // A format without colours reads as opaque white, with no specular colour and
                    // a fog byte of 255, which is unfogged.
                    const __m128i d = GatherColour(streams.pDiffuse, streams.nDiffuseStride, index, 0xFFFFFFFFu);
                    const __m128i sp = GatherColour(streams.pSpecular, streams.nSpecularStride, index, 0xFF000000u);
                    colour = {Channel(d, 16), Channel(d, 8), Channel(d, 0), Channel(d, 24)};
                    extra = {Channel(sp, 16), Channel(sp, 8), Channel(sp, 0), Channel(sp, 24)};
                }
                if (st.bVertexFog)
                    extra.d = _mm_mul_ps(FogFactor4(eyeZ, st.fogStart, st.fogEnd, m_fogSpan), c255);

                // Both outputs get the same colours, as ToScreen copies them unchanged. The second
                // group of four is the specular colour followed by the fog factor.
                Store4(colour, &oc[0]->r, &oc[1]->r, &oc[2]->r, &oc[3]->r);
                Store4(extra, &oc[0]->sr, &oc[1]->sr, &oc[2]->sr, &oc[3]->sr);
                Store4(colour, &os[0]->r, &os[1]->r, &os[2]->r, &os[3]->r);
                Store4(extra, &os[0]->sr, &os[1]->sr, &os[2]->sr, &os[3]->sr);
                #pragma GCC unroll 4
                for (int j = 0; j < 4; ++j) {
                    float uv[4];
                    streams.FetchTexCoords(index[j], uv);
                    std::memcpy(&oc[j]->u0, uv, 16);
                    std::memcpy(&os[j]->u0, uv, 16);
                }
            }
        };

        ClipVertex* oc[4];
        ScreenVertex* os[4];
        for (; k + 4 <= n; k += 4) {
            #pragma GCC unroll 4
            for (uint32_t j = 0; j < 4; ++j) {
                // Without pDest the results are packed in the order of pSource; with it each
                // result goes to the slot it names, in both output arrays.
                const uint32_t d = pDest ? pDest[k + j] : k + j;
                oc[j] = pClip + d;
                os[j] = pScreen + d;
            }
            four(pSource + k, oc, os);
        }
        if (k < n) {
            // The last few: the spare lanes repeat the last vertex into scratch space.
            ClipVertex spareClip[3];
            ScreenVertex spareScreen[3];
            uint32_t index[4];
            #pragma GCC unroll 4
            for (uint32_t j = 0; j < 4; ++j) {
                if (k + j < n) {
                    const uint32_t d = pDest ? pDest[k + j] : k + j;
                    index[j] = pSource[k + j];
                    oc[j] = pClip + d;
                    os[j] = pScreen + d;
                } else {
                    // Lane 0 is always a real vertex here because k < n, so j - 1 stays within
                    // 0..2. With n = 6 the lanes hold sources 4, 5, 5, 5 and the last two write to
                    // spare slots 1 and 2, leaving the caller's arrays untouched beyond what was
                    // asked.
                    index[j] = pSource[n - 1];
                    oc[j] = &spareClip[j - 1];
                    os[j] = &spareScreen[j - 1];
                }
            }
            four(index, oc, os);
        }
    }
}

// The lanes' code compiled twice: as it is, and for processors with AVX,
// whose three-operand forms of the same instructions save register copies.
// The operations and so the results are the same.
struct BatchKernel {
    template <int kParts>
    static void Plain(const VertexProcessor& p, const VertexStreams& s, const uint32_t* pSource,
                      const uint32_t* pDest, uint32_t n, bool bLight, ClipVertex* pClip, ScreenVertex* pScreen)
    {
        p.Batch<kParts>(s, pSource, pDest, n, bLight, pClip, pScreen);
    }
#if defined(__x86_64__) && defined(__GNUC__)
    template <int kParts>
    __attribute__((target("avx"))) static void Avx(const VertexProcessor& p, const VertexStreams& s,
                                                   const uint32_t* pSource, const uint32_t* pDest, uint32_t n,
                                                   bool bLight, ClipVertex* pClip, ScreenVertex* pScreen)
    {
        p.Batch<kParts>(s, pSource, pDest, n, bLight, pClip, pScreen);
    }
    static bool UseAvx()
    {
        // The processor is asked once and the answer kept for later calls.
        static const bool s_bAvx = __builtin_cpu_supports("avx");
        return s_bAvx;
    }
#else
    static bool UseAvx() { return false; }
#endif
};
#endif

// Chooses the path for a run of vertices: the lanes where they can give what Process gives,
// otherwise one vertex after another. Callers see the same fields written either way.
template <int kParts>
void VertexProcessor::Many(const VertexStreams& streams, const uint32_t* pSource, const uint32_t* pDest, uint32_t n,
                           bool bLight, ClipVertex* pClip, ScreenVertex* pScreen) const
{
#if defined(__SSE2__)
    // Without lighting (no normals, as pre-lit vertices such as the effects' trails drawn while
    // the flashes' point lights shine) the lights do not matter and the lanes give the same bits.
    if ((m_bBatch || !bLight || !streams.pNormal) && n > 0) {
#if defined(__x86_64__) && defined(__GNUC__)
        // bPlainSimd keeps a call on the plain kernel even where the processor has AVX.
        if (!m_pState->bPlainSimd && BatchKernel::UseAvx()) {
            BatchKernel::Avx<kParts>(*this, streams, pSource, pDest, n, bLight, pClip, pScreen);
            return;
        }
#endif
        BatchKernel::Plain<kParts>(*this, streams, pSource, pDest, n, bLight, pClip, pScreen);
        return;
    }
#endif
    SourceVertex v;
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t d = pDest ? pDest[k] : k;
        streams.Fetch(pSource[k], &v);
        if constexpr (kParts == 3) {
            Process(v, bLight, pClip + d);
            pScreen[d] = ToScreen(pClip[d]);
        } else {
            // The positions alone.
            ClipVertex c;
            // Process fills a whole vertex, so it works on a local one, and just the position and
            // clip bits are copied out. Writing straight to pClip would overwrite colours and
            // texture coordinates that the caller may still want.
            Process(v, bLight, &c);
            const ScreenVertex s = ToScreen(c);
            std::memcpy(&pClip[d].x, &c.x, 4 * sizeof(float));
            std::memcpy(&pScreen[d].x, &s.x, 4 * sizeof(float));
            pClip[d].clip = c.clip;
        }
    }
}

// Reads vertex pSource[k] and writes slot pDest[k], or slot k when pDest is null. Both output
// arrays must reach as far as the highest slot named.
void VertexProcessor::ProcessMany(const VertexStreams& streams, const uint32_t* pSource, const uint32_t* pDest,
                                  uint32_t n, bool bLight, ClipVertex* pClip, ScreenVertex* pScreen) const
{
    Many<3>(streams, pSource, pDest, n, bLight, pClip, pScreen);
}

// Updates positions, rhw and clip bits while leaving colours, fog and texture coordinates in
// place. Lighting is off, so with SSE2 this uses the lanes whatever lights are set.
void VertexProcessor::ProcessPositions(const VertexStreams& streams, const uint32_t* pSource, uint32_t n,
                                       ClipVertex* pClip, ScreenVertex* pScreen) const
{
    Many<1>(streams, pSource, nullptr, n, false, pClip, pScreen);
}

// Converts n vertices in a row from nFirst on, already in screen space, into pOut[0] onwards. It
// uses nothing that Begin prepares.
void VertexProcessor::ScreenMany(const VertexStreams& streams, uint32_t nFirst, uint32_t n, ScreenVertex* pOut) const
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // 0xAARRGGBB to (r, g, b, a) as floats 0..255.
    auto channels = [&](uint32_t c) {
        __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(c)), zero), zero); // b g r a
        // The bytes lie in memory order blue, green, red, alpha, and the shuffle swaps blue with
        // red: 0xFF804020 becomes (128, 64, 32, 255).
        return _mm_cvtepi32_ps(_mm_shuffle_epi32(v, _MM_SHUFFLE(3, 0, 1, 2)));
    };
    for (uint32_t k = 0; k < n; ++k) {
        const size_t i = size_t(nFirst) + k;
        ScreenVertex* o = pOut + k;
        // The position stream must hold 16 bytes a vertex here, as rhw follows x, y and z. The
        // copy allows any alignment.
        float pos[4];
        std::memcpy(pos, streams.pPosition + i * streams.nPositionStride, 16);
        _mm_storeu_ps(&o->x, _mm_loadu_ps(pos));
        uint32_t diffuse = 0xFFFFFFFFu, specular = 0xFF000000u;
        if (streams.pDiffuse) std::memcpy(&diffuse, streams.pDiffuse + i * streams.nDiffuseStride, 4);
        if (streams.pSpecular) std::memcpy(&specular, streams.pSpecular + i * streams.nSpecularStride, 4);
        _mm_storeu_ps(&o->r, channels(diffuse));
        _mm_storeu_ps(&o->sr, channels(specular));
        streams.FetchTexCoords(uint32_t(i), &o->u0);
    }
#else
    SourceVertex v;
    for (uint32_t k = 0; k < n; ++k) {
        streams.Fetch(nFirst + k, &v);
        ScreenFromTL(v, pOut + k);
    }
#endif
}

// Coordinates beyond this are refused: float clipping of them would be noise.
static constexpr float kMaxClipCoord = 1.0e7f;

static inline bool Sane(const ClipVertex& v)
{
    return std::fabs(v.x) <= kMaxClipCoord && std::fabs(v.y) <= kMaxClipCoord && std::fabs(v.z) <= kMaxClipCoord &&
           std::fabs(v.w) <= kMaxClipCoord; // false for NaN too
}

// Walks the sixteen floats from x to v1 as one array, so ClipVertex must keep them together ahead
// of clip; a float member added among them needs the count changed. Blending linearly is right
// because this happens before the division by w. The clip bits of the ends do not apply to the new
// point and are cleared.
static inline ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t)
{
    ClipVertex r;
    const float* pa = &a.x;
    const float* pb = &b.x;
    float* pr = &r.x;
    for (int i = 0; i < 16; ++i) pr[i] = pa[i] + (pb[i] - pa[i]) * t;
    r.clip = 0;
    return r;
}

// Cuts a convex polygon by one plane after another (Sutherland-Hodgman) and returns the number of
// vertices written, or 0 if nothing with an area's worth of corners is left. Each plane can add
// one corner to a convex shape, so a triangle can grow to 3 + 7 = 10; pOut needs room for that,
// and for 16 at the limit.
int ClipPolygon(const ClipVertex* pIn, int nIn, const ViewportParams& vp, ClipVertex* pOut)
{
    // Planes as (a, b, c, d): a x + b y + c z + d w >= 0 keeps a point. The x
    // and y planes form a guard band three view volumes wide; the rasteriser's
    // scissor cuts exactly at the viewport.
    const float g = 1.0f;
    // With clipX -1 and clipWidth 2 the band is -3..3, so a vertex at x = 2.5, w = 1 is outside
    // the view and still not cut here. This spares most polygons crossing an edge of the view from
    // being split.
    const float xlo = vp.clipX - g * vp.clipWidth, xhi = vp.clipX + vp.clipWidth + g * vp.clipWidth;
    const float yhi = vp.clipY + g * vp.clipHeight, ylo = vp.clipY - vp.clipHeight - g * vp.clipHeight;
    const float planes[7][4] = {
        {0, 0, 0, 1},              // w > 0 (with a small margin below)
        {0, 0, 1, -vp.minZ},       // near
        {0, 0, -1, vp.maxZ},       // far
        {1, 0, 0, -xlo},           // left guard
        {-1, 0, 0, xhi},           // right guard
        {0, 1, 0, -ylo},           // bottom guard
        {0, -1, 0, yhi},           // top guard
    };
    ClipVertex bufA[16], bufB[16];
    int n = std::min(nIn, 16);
    for (int i = 0; i < n; ++i) {
        const ClipVertex& v = pIn[i];
        // One unusable vertex drops the whole polygon, since new corners would be blended from it.
        if (!Sane(v)) return 0;
        bufA[i] = v;
    }
    ClipVertex* src = bufA;
    ClipVertex* dst = bufB;
    for (int p = 0; p < 7 && n > 0; ++p) {
        const float* pl = planes[p];
        // Keeps w at about a millionth or more, so that the later division by w does not meet
        // zero.
        const float margin = (p == 0) ? 1.0e-6f : 0.0f;
        auto dist = [&](const ClipVertex& v) {
            return pl[0] * v.x + pl[1] * v.y + pl[2] * v.z + pl[3] * v.w - margin;
        };
        // A polygon wholly inside a plane stays where it is, without a copy or a swap of the
        // buffers.
        bool bAllIn = true;
        for (int i = 0; i < n; ++i)
            if (!(dist(src[i]) >= 0.0f)) { bAllIn = false; break; }
        if (bAllIn) continue;
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const ClipVertex& a = src[i];
            const ClipVertex& b = src[(i + 1) % n];
            float da = dist(a), db = dist(b);
            bool ina = da >= 0.0f, inb = db >= 0.0f;
            // A point exactly on the plane counts as inside. If its neighbour is outside, t is 0
            // and the same point is written twice, which gives an edge of no length.
            if (ina && m < 16) dst[m++] = a;
            if (ina != inb && m < 16) {
                // The distances have different signs here, so the divisor is not zero. With da = 1
                // and db = -3, t is 0.25, a quarter of the way from a to b.
                float t = da / (da - db);
                dst[m++] = Lerp(a, b, t);
            }
        }
        n = m;
        std::swap(src, dst);
    }
    // After the last swap src holds the newest polygon, whichever of the two buffers that is.
    for (int i = 0; i < n; ++i) pOut[i] = src[i];
    return n >= 3 ? n : 0;
}

bool ClipLine(const ClipVertex& a, const ClipVertex& b, const ViewportParams& vp, ClipVertex* pOut)
{
    const float g = 1.0f;
    const float xlo = vp.clipX - g * vp.clipWidth, xhi = vp.clipX + vp.clipWidth + g * vp.clipWidth;
    const float yhi = vp.clipY + g * vp.clipHeight, ylo = vp.clipY - vp.clipHeight - g * vp.clipHeight;
    const float planes[7][4] = {
        {0, 0, 0, 1}, {0, 0, 1, -vp.minZ}, {0, 0, -1, vp.maxZ}, {1, 0, 0, -xlo},
        {-1, 0, 0, xhi}, {0, 1, 0, -ylo}, {0, -1, 0, yhi},
    };
    if (!Sane(a) || !Sane(b)) return false;
    float t0 = 0.0f, t1 = 1.0f;
    for (int p = 0; p < 7; ++p) {
        const float* pl = planes[p];
        const float margin = (p == 0) ? 1.0e-6f : 0.0f;
        float da = pl[0] * a.x + pl[1] * a.y + pl[2] * a.z + pl[3] * a.w - margin;
        float db = pl[0] * b.x + pl[1] * b.y + pl[2] * b.z + pl[3] * b.w - margin;
        if (da < 0.0f && db < 0.0f) return false;
        // A line entering through a plane raises the start, one leaving lowers the end: distances
        // -1 and 3 give t0 = 0.25, distances 3 and -1 give t1 = 0.75. The strictest plane wins, in
        // whatever order they come.
        if (da < 0.0f) t0 = std::max(t0, da / (da - db));
        else if (db < 0.0f) t1 = std::min(t1, da / (da - db));
    }
    // The line leaves through one plane before it enters through another, so it passes by a corner
    // of the volume although no single plane rejected it.
    if (t0 > t1) return false;
    // Both ends are blended from the original a and b, so the second is not affected by the cut of
    // the first. An uncut end is copied as it is, clip bits included.
    pOut[0] = t0 > 0.0f ? Lerp(a, b, t0) : a;
    pOut[1] = t1 < 1.0f ? Lerp(a, b, t1) : b;
    return true;
}

} // namespace kvd3d
