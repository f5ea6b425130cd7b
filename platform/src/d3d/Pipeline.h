// The geometry half of the software renderer: transform with row vectors,
// lighting, fog, clip codes, clipping against the view volume and the mapping
// to screen space. Independent of the COM objects that drive it.
#pragma once

#include "SoftRaster.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace kvd3d {

struct Mat4 {
    float m[4][4];
    static Mat4 Identity();
};
// a x b in the row-vector convention: a is applied first.
Mat4 Multiply(const Mat4& a, const Mat4& b);

// Deterministic cosine (our own series, not the C library's).
double StableCos(double x);

enum LightKind : int32_t { LightPoint = 1, LightSpot = 2, LightDirectional = 3, LightParallelPoint = 4 };

struct LightParams {
    int32_t nType = LightDirectional;
    float color[4] = {1, 1, 1, 1};
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, 1};
    float range = 0, falloff = 1, att0 = 0, att1 = 0, att2 = 0, theta = 0, phi = 0;
    bool bActive = true;
    bool bNoSpecular = false;
};

struct MaterialParams {
    float diffuse[4] = {1, 1, 1, 1};
    float ambient[4] = {0, 0, 0, 0};
    float specular[4] = {0, 0, 0, 0};
    float emissive[4] = {0, 0, 0, 0};
    float power = 0;
};

struct ViewportParams {
    int32_t x = 0, y = 0, width = 0, height = 0;
    float clipX = -1, clipY = 1, clipWidth = 2, clipHeight = 2, minZ = 0, maxZ = 1;
};

// Clip code bits, as the clip status reports them.
enum : uint32_t {
    ClipLeft = 1, ClipRight = 2, ClipTop = 4, ClipBottom = 8, ClipFront = 0x10, ClipBack = 0x20,
};

// A vertex as the application gives it, decoded from its format.
struct SourceVertex {
    float x = 0, y = 0, z = 0, rhw = 1;
    bool bHasNormal = false;
    float nx = 0, ny = 0, nz = 0;
    uint32_t diffuse = 0xFFFFFFFFu;
    uint32_t specular = 0xFF000000u; // without one: no highlight, and a fog value of "no fog"
    float tex[2][2] = {{0, 0}, {0, 0}};
};

// Where each vertex component sits: a pointer and a stride in bytes. A stride
// of 0 gives every vertex the same value.
struct VertexStreams {
    uint32_t dwFVF = 0;
    const uint8_t* pPosition = nullptr; uint32_t nPositionStride = 0;
    const uint8_t* pNormal = nullptr; uint32_t nNormalStride = 0;
    const uint8_t* pDiffuse = nullptr; uint32_t nDiffuseStride = 0;
    const uint8_t* pSpecular = nullptr; uint32_t nSpecularStride = 0;
    const uint8_t* pTex[2] = {nullptr, nullptr}; uint32_t nTexStride[2] = {0, 0};

    // Interleaved vertices of a flexible format; false for formats we do not draw.
    static bool FromFVF(uint32_t dwFVF, const void* pVertices, VertexStreams* pOut);
    void Fetch(uint32_t index, SourceVertex* pOut) const;
    // The two texture coordinate pairs of a vertex as uv[0..3] (0 where the format has none).
    void FetchTexCoords(uint32_t index, float* uv) const
    {
        for (int i = 0; i < 2; ++i) {
            if (pTex[i]) std::memcpy(uv + 2 * i, pTex[i] + size_t(index) * nTexStride[i], 8);
            else uv[2 * i] = uv[2 * i + 1] = 0.0f;
        }
    }
    bool IsTransformed() const { return (dwFVF & 0x0E) == 0x04; }
};

// A vertex in homogeneous clip space with its lit colours (0..255 floats).
struct ClipVertex {
    float x, y, z, w;
    float r, g, b, a, sr, sg, sb, fog;
    float u0, v0, u1, v1;
    uint32_t clip; // clip code bits
};

struct GeometryState {
    Mat4 world = Mat4::Identity(), view = Mat4::Identity(), projection = Mat4::Identity();
    ViewportParams viewport;
    std::vector<LightParams> lights; // the current viewport's active lights
    MaterialParams material;
    uint32_t dwAmbient = 0;       // ARGB
    bool bSpecular = false;       // compute specular highlights
    bool bVertexFog = false;      // fog factor from eye depth, linear (table fog is the rasteriser's, per pixel)
    float fogStart = 0, fogEnd = 1;
    bool bPlainSimd = false;      // tests: the four-lane code without AVX even where the processor has it
};

// Clip space to the screen for one viewport.
struct ScreenMapping {
    ViewportParams vp;
    float sx = 0, sy = 0, ox = 0, oy = 0, zRange = 1;
    ScreenVertex ToScreen(const ClipVertex& v) const;
};

// Transforms, lights and fogs vertices for one draw; set up once per call.
class VertexProcessor {
public:
    void Begin(const GeometryState& state);
    // bLight: compute colours from normals, material and lights.
    void Process(const SourceVertex& in, bool bLight, ClipVertex* pOut) const;
    // A pre-transformed (screen) vertex to the rasteriser's form.
    void ScreenFromTL(const SourceVertex& in, ScreenVertex* pOut) const;
    ScreenVertex ToScreen(const ClipVertex& v) const;
    // The mapping ToScreen applies, as it is now.
    const ScreenMapping& Mapping() const { return m_map; }
    const GeometryState& State() const { return *m_pState; }

    // Whether ProcessMany runs four vertices at once for this call's state:
    // every light directional and no specular highlight (the usual case), on
    // processors with four-lane floating point.
    bool CanBatch() const { return m_bBatch; }
    // Process then ToScreen for n vertices read straight from the streams
    // (not transformed ones): the k-th from source index pSource[k], its
    // results to pClip[d] and pScreen[d] with d = pDest ? pDest[k] : k. Four
    // at a time where CanBatch, each lane doing Process's operations in its
    // order: the same bits either way.
    void ProcessMany(const VertexStreams& streams, const uint32_t* pSource, const uint32_t* pDest, uint32_t n,
                     bool bLight, ClipVertex* pClip, ScreenVertex* pScreen) const;
    // The positions alone of ProcessMany (pDest null), with its bits: the
    // clip-space x, y, z, w and clip code and the screen x, y, z and rhw.
    // The other fields are left as they are. Cheaper where CanBatch.
    void ProcessPositions(const VertexStreams& streams, const uint32_t* pSource, uint32_t n, ClipVertex* pClip,
                          ScreenVertex* pScreen) const;
    // ScreenFromTL for the n pre-transformed vertices from nFirst on, read
    // straight from the streams into pOut[0..n).
    void ScreenMany(const VertexStreams& streams, uint32_t nFirst, uint32_t n, ScreenVertex* pOut) const;

private:
    friend struct BatchKernel;
    // ProcessMany's four-lane path; kParts: 1 positions, 3 everything.
    template <int kParts>
    void Batch(const VertexStreams& streams, const uint32_t* pSource, const uint32_t* pDest, uint32_t n,
               bool bLight, ClipVertex* pClip, ScreenVertex* pScreen) const;
    template <int kParts>
    void Many(const VertexStreams& streams, const uint32_t* pSource, const uint32_t* pDest, uint32_t n, bool bLight,
              ClipVertex* pClip, ScreenVertex* pScreen) const;

    const GeometryState* m_pState = nullptr;
    Mat4 m_worldView, m_all;
    Mat4 m_products[3];       // world, view and projection of m_worldView and m_all
    bool m_bProducts = false;
    float m_eye[3] = {0, 0, 0};
    struct PreparedLight {
        const LightParams* p;
        float dir[3];       // normalised direction toward the light, for directional lights
        float cosHalfTheta, cosHalfPhi;
    };
    std::vector<PreparedLight> m_lights;
    float m_sx = 0, m_sy = 0, m_ox = 0, m_oy = 0; // clip to screen
    float m_zRange = 1;                              // maxZ - minZ of the viewport
    ScreenMapping m_map;                             // the same, for ToScreen
    float m_clipRight = 0, m_clipBottom = 0;         // clipX + clipWidth, clipY - clipHeight
    float m_ambientBase[3] = {0, 0, 0};              // emissive + ambient light x material ambient
    float m_alpha = 255;                             // lit alpha: the material's diffuse alpha
    float m_fogSpan = 1;                             // end - start of the fog in use
    bool m_bBatch = false;
};

// Clips a convex polygon in clip space against the near and far planes and a
// guard band around the view volume. Returns the vertex count of the result
// (0 when nothing is left); pOut needs room for 16 vertices.
int ClipPolygon(const ClipVertex* pIn, int nIn, const ViewportParams& vp, ClipVertex* pOut);
// The same for a line; false when nothing is left.
bool ClipLine(const ClipVertex& a, const ClipVertex& b, const ViewportParams& vp, ClipVertex* pOut);

} // namespace kvd3d
