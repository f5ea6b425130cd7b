// The software rasteriser under Direct3D: triangles, lines and points in screen
// space, drawn into a plain pixel buffer with a 16-bit depth buffer.
//
// Everything here is deterministic: edges are walked in exact integer arithmetic
// on vertices snapped to 1/16 pixel, colours, depth and fog are stepped in fixed
// point, and the few floating-point steps (texture coordinates) run in the same
// order with the rounding mode pinned by the caller (see FloatModeGuard).
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kvd3d {

enum class PixelFormat : uint8_t {
    Unknown,
    R5G6B5,
    X1R5G5B5,
    A1R5G5B5,
    A4R4G4B4,
    X8R8G8B8,
    A8R8G8B8,
    R8G8B8,
    P8,          // 8-bit palette indices (textures only)
    P4,          // 4-bit palette indices, the left pixel in the high half of a byte (textures only)
    Depth16,     // depth buffers: 16, 24 or 32 bits a pixel
    Depth24,
    Depth32,
};

// Palettised formats are read through a palette; they are never drawn into.
inline bool IsPalettised(PixelFormat f) { return f == PixelFormat::P8 || f == PixelFormat::P4; }
inline bool IsDepthFormat(PixelFormat f)
{
    return f == PixelFormat::Depth16 || f == PixelFormat::Depth24 || f == PixelFormat::Depth32;
}

// Bytes a pixel (1 for 4-bit formats, whose rows hold two pixels a byte).
int BytesPerPixel(PixelFormat format);
bool FormatHasAlpha(PixelFormat format);
// Raw pixel value to 0xAARRGGBB (alpha 0xFF for formats without alpha).
uint32_t DecodePixel(PixelFormat format, uint32_t raw);
// 0xAARRGGBB to the raw pixel value (truncating each channel).
uint32_t EncodePixel(PixelFormat format, uint32_t argb);

// A rectangle of pixels in memory. The rasteriser never touches bytes outside
// width x height.
struct PixelBuffer {
    uint8_t* pBits = nullptr;
    int32_t nPitch = 0; // bytes from one row to the next
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    PixelFormat format = PixelFormat::Unknown;

    bool IsValid() const;
};

// A texture as the sampler sees it.
struct TextureView {
    PixelBuffer pixels;         // format must be one of the decodable formats
    bool bColorKey = false;     // raw texels in [dwKeyLow, dwKeyHigh] are transparent
    uint32_t dwKeyLow = 0;
    uint32_t dwKeyHigh = 0;
    const uint32_t* pPalette = nullptr; // palettised formats: 0xAARRGGBB of each index (256)
};

enum CompareFunc : uint8_t { CmpNever = 1, CmpLess, CmpEqual, CmpLessEqual, CmpGreater, CmpNotEqual,
                             CmpGreaterEqual, CmpAlways };
enum BlendFactor : uint8_t { BlendZero = 1, BlendOne, BlendSrcColor, BlendInvSrcColor, BlendSrcAlpha,
                             BlendInvSrcAlpha, BlendDestAlpha, BlendInvDestAlpha, BlendDestColor,
                             BlendInvDestColor, BlendSrcAlphaSat, BlendBothSrcAlpha, BlendBothInvSrcAlpha };
enum TexBlend : uint8_t { TexDecal = 1, TexModulate, TexDecalAlpha, TexModulateAlpha, TexDecalMask,
                          TexModulateMask, TexCopy, TexAdd };
enum TexAddress : uint8_t { AddrWrap = 1, AddrMirror, AddrClamp, AddrBorder };
// Operations of the second texture stage (the first follows the texture blend).
enum StageOp : uint8_t { OpDisable = 1, OpSelectArg1, OpSelectArg2, OpModulate, OpModulate2x,
                         OpModulate4x, OpAdd };

struct RasterState {
    bool bZEnable = true;
    bool bZWrite = true;
    uint8_t zFunc = CmpLessEqual;
    int32_t nZBias = 0;          // 0..16, larger is nearer
    bool bAlphaBlend = false;
    uint8_t srcBlend = BlendOne;
    uint8_t destBlend = BlendZero;
    bool bAlphaTest = false;
    uint8_t alphaFunc = CmpAlways;
    uint8_t alphaRef = 0;
    uint8_t texBlend = TexModulate;
    bool bColorKey = false;
    bool bLinearMag = false;
    bool bLinearMin = false;
    uint8_t addressU = AddrWrap;
    uint8_t addressV = AddrWrap;
    bool bPerspective = true;
    bool bFlat = false;          // flat shading: colours of the first vertex
    bool bSpecular = false;
    bool bFog = false;           // blend toward dwFogColor by the vertices' fog value
    uint32_t dwFogColor = 0;
    // Table fog (with bFog): each pixel's fog from its own eye depth, linear
    // from fogTableStart (none) to fogTableEnd (all), instead of the vertices'.
    bool bTableFog = false;
    float fogTableStart = 0, fogTableEnd = 1;
    // The projection's entries that take a pixel's 1/w or z back to eye depth.
    float projZZ = 1, projZW = 1, projWZ = 0, projWW = 0; // [2][2], [2][3], [3][2], [3][3]
    bool bLastPixel = true;      // lines draw their last pixel
    uint8_t stage1Op = OpDisable;
    const TextureView* pTexture[2] = {nullptr, nullptr};
    bool bForceGeneric = false;  // tests: skip the specialised span code and the shortcuts for small triangles
    bool bPlainSimd = false;     // tests: the specialised code without AVX2 even where the processor has it
    // Scissor in pixels, [left, right) x [top, bottom); clipped to the target too.
    int32_t clipLeft = 0, clipTop = 0, clipRight = 1 << 30, clipBottom = 1 << 30;

    bool operator==(const RasterState&) const = default;
};

// A vertex in screen space. Colours are 0..255 per channel, fog 0 (all fog)
// to 255 (none).
struct ScreenVertex {
    float x, y, z, rhw;
    float r, g, b, a;
    float sr, sg, sb, fog;
    float u0, v0, u1, v1;
};

// Linear fog: 1 (none) before start, 0 (all) beyond end; span is end - start,
// worked out once by the caller. A depth that is not a number is all fog.
inline float LinearFog(float depth, float start, float end, float span)
{
    if (!std::isfinite(depth)) return 0.0f;
    if (end == start) return depth < end ? 1.0f : 0.0f;
    const float f = (end - depth) / span;
    return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
}

// The largest screen coordinate accepted; primitives with a vertex beyond it,
// or with a coordinate that is not a number, are refused.
constexpr float kMaxScreenCoord = 1.0e6f;

// Threads that draw triangles, each bands of the target's rows in turn (1: the
// caller alone, the default; 0: one per processor core this process may run
// on). The pixels are the same for every count. Beyond one, a device's draw
// calls of triangles (and a rasteriser's own triangles) are held and handed to
// the threads while the caller goes on; all are drawn when something needs the
// pixels (FinishDrawing, or any other drawing, clearing or reading of them).
void SetRenderThreads(int nThreads);
int RenderThreads(); // the count in force, at least 1
// Draws every triangle and call still held back by any rasteriser or device
// that the calling thread holds into (another thread's are its own to draw).
void FinishDrawing();

// Pixels drawn by state combination, for benchmarks and tools: while counting
// is on (it starts afresh each time it is switched on), every triangle, line
// and point drawn adds its pixels to the count of its state, which says
// whether the general per-pixel code drew them or a specialised one.
struct RasterStateCount {
    std::string strState;
    bool bGeneral = false;
    uint64_t nPixels = 0;
    uint64_t nPrimitives = 0;
};
void CountRasterStates(bool bOn);
std::vector<RasterStateCount> RasterStateCounts(); // the most pixels first

// Where a rasteriser puts the triangles it would draw, instead of drawing
// them (see Rasterizer::SetSink): each with the rows [top, bottom] its pixels
// may lie in, or (x >= 0) covering the one pixel (x, top) alone. The vertices
// are the rasteriser's caller's and need not outlive the call.
class TriangleSink {
public:
    virtual void Put(const ScreenVertex* const pv[3], int32_t top, int32_t bottom, int32_t x) = 0;

protected:
    ~TriangleSink() = default;
};

class Rasterizer {
public:
    Rasterizer();
    ~Rasterizer();
    Rasterizer(const Rasterizer&) = delete;
    Rasterizer& operator=(const Rasterizer&) = delete;

    // pDepth may be null (no depth test or write); its format is Depth16,
    // Depth24 or Depth32 (R5G6B5 is taken as 16 bits of depth too).
    void SetTarget(const PixelBuffer& target, const PixelBuffer* pDepth);
    void SetState(const RasterState& state);
    const RasterState& State() const { return m_state; }
    const PixelBuffer& Target() const { return m_target; }
    const PixelBuffer* Depth() const { return m_bHasDepth ? &m_depth : nullptr; }

    void DrawTriangle(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2);
    void DrawLine(const ScreenVertex& v0, const ScreenVertex& v1);
    void DrawPoint(const ScreenVertex& v);

    // Fills the rectangle (clipped to the target) with a colour and/or depth.
    void ClearTarget(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t argb);
    void ClearDepth(int32_t left, int32_t top, int32_t right, int32_t bottom, float z);

    // The vertices the triangles drawn from now on may point into, unchanged
    // until the next call (null: none). Held triangles then keep the array
    // once rather than three vertices each.
    void SetVertexArray(const ScreenVertex* pVertices, uint32_t nVertices);

    // Threads for this rasteriser alone (0: RenderThreads()).
    void SetThreads(int nThreads);
    // Draws the triangles held back, if any.
    void Flush();
    // Triangles (and triangles covering one pixel) go to the sink rather than
    // being drawn (null: drawn). Lines and points are drawn as ever.
    void SetSink(TriangleSink* pSink) { m_pSink = pSink; }
    // Draws a triangle of finite vertices within the rows [top, bottom) of
    // the clip: the pixels of those rows exactly as the whole triangle draws them.
    void DrawRows(const ScreenVertex* pv[3], int32_t top, int32_t bottom);

    // Pixels written since the counter was last reset (for benchmarks); Flush
    // first where triangles may be held back.
    uint64_t m_nPixelsWritten = 0;

    struct Clip { int32_t left, top, right, bottom; };
    // A vertex snapped to 1/16 pixel (ok 0: not finite, no triangle with it is
    // drawn; it is put at kFarSnapped, beyond any window, so that no triangle
    // with it is found to cover one pixel).
    struct SnappedVertex { int32_t X, Y, ok; };
    static constexpr int32_t kFarSnapped = 1 << 28;
    static void SnapVertices(const ScreenVertex* pVertices, uint32_t n, SnappedVertex* pSnapped);
    // The pixels triangles drawn now can reach, for dropping those that reach
    // none before DrawTriangle (false: none may be dropped so).
    bool DropWindow(Clip* pWindow);
    // Of four triangles, a bit set for each that DrawTriangle would draw no
    // pixel of within the window: none of its pixel centres inside it, or a
    // single one not covered or with no area (some others that draw nothing
    // are not marked).
    static unsigned NoPixelMask(const SnappedVertex* const tri[4][3], const Clip& window);
    // The same, and a bit set for each that covers exactly one pixel of the
    // window: its vertices' extremes hold that one pixel centre alone, which
    // it covers (the column and row in x and y).
    struct FourSmall {
        unsigned noPixel, onePixel;
        alignas(16) int32_t x[4];
        alignas(16) int32_t y[4];
    };
    // bPlainSimd: without AVX2 even where the processor has it (the same results).
    static FourSmall ClassifyFour(const SnappedVertex* const tri[4][3], const Clip& window, bool bPlainSimd = false);
    // The same of eight triangles, the k-th of the vertices pSnapped[tri[k][0..2]].
    struct EightSmall {
        unsigned noPixel, onePixel;
        alignas(32) int32_t x[8];
        alignas(32) int32_t y[8];
    };
    static EightSmall ClassifyEight(const SnappedVertex* pSnapped, const uint32_t tri[8][3], const Clip& window,
                                    bool bPlainSimd = false);
    // Draws a triangle ClassifyFour found to cover the one pixel (x, y) of the
    // window given by DropWindow, exactly as DrawTriangle would.
    void DrawOnePixel(const ScreenVertex* const pv[3], const SnappedVertex* const ps[3], int32_t x, int32_t y);
    // Whether DrawOnePixel works out the pixel alone with the state and
    // target in force (else it draws the whole triangle); while it holds,
    // DrawOnePixelAlone is DrawOnePixel.
    bool DrawsOnePixelAlone();
    void DrawOnePixelAlone(const ScreenVertex* const pv[3], const SnappedVertex* const ps[3], int32_t x, int32_t y);
    // A triangle found to cover the one pixel (x, y) alone, by its vertices'
    // indices in a call's screen and snapped vertices.
    struct OnePixelTriangle {
        uint32_t v[3];
        int32_t x, y;
    };
    // What DrawOnePixelAlone would draw of such a triangle: its pixel's colour
    // and depth (before the depth test), and whether the cull mode drops it.
    struct OnePixelValue {
        uint16_t colour, z;
        bool bCulled;
    };
    // Whether WorkOutOnePixels and PutOnePixel may stand for Culled and
    // DrawOnePixelAlone with the state, target, sink and threads in force:
    // the pixels are drawn at once by the caller, from values that depend on
    // nothing drawn, so they may be worked out ahead, four triangles at a time.
    bool WorksOutOnePixels();
    // The values of n such triangles; dwCull as the device's cull mode (1
    // none, 2 those running clockwise on the screen, 3 counter-clockwise),
    // with the device's signed area.
    void WorkOutOnePixels(const ScreenVertex* pScreen, const SnappedVertex* pSnapped, const OnePixelTriangle* pTri,
                          uint32_t n, uint32_t dwCull, OnePixelValue* pOut);
    // Draws one of them as DrawOnePixelAlone draws it (nothing where culled).
    void PutOnePixel(const OnePixelTriangle& t, const OnePixelValue& v);

private:
    // Held-back triangles and the states they were drawn with.
    struct Pending;
    // A triangle whose pixels lie in the rows [top, bottom], or (x >= 0) that
    // covers the one pixel (x, top) alone; nArea: the pixels of its box (a
    // textured one counts as large).
    void Hold(const ScreenVertex* const pv[3], int32_t top, int32_t bottom, int32_t x, int64_t nArea);
    // With several threads, whether the caller draws the next triangle itself
    // (a run of small triangles, where holding costs more than drawing).
    bool DrawsAlone();
    int ThreadCount() const;
    bool EffectiveClip(Clip* pClip) const;
    bool TargetUsable() const;
    template <bool Textured> void FillTriangle(const ScreenVertex* pv[3], const Clip& clip);
    template <bool Textured> void FillTriangleBody(const ScreenVertex* pv[3], const Clip& clip);
    // The same for processors with AVX2 (the same operations, other encodings).
    struct Avx2Fill;
    // A triangle's vertices snapped to 1/16 pixel and ordered by height, with
    // the rows it covers.
    struct Snapped;
    // The set-up for the specialised rows, and the general code.
    // kFogOnly: the state needs fog but no alpha (the common case, made a constant).
    template <bool Textured, bool kFogOnly>
    void FastSetUp(const ScreenVertex* pv[3], const Snapped& sn, const Clip& clip);
    template <bool Textured> void GeneralTriangle(const ScreenVertex* pv[3], const Snapped& sn, const Clip& clip);
    // A triangle that covers one pixel, untextured and opaque in the fast case.
    void OnePixel(const ScreenVertex* const pv[3], const Snapped& sn);
    // The same of a triangle ClassifyEight found to cover the one pixel (x, y).
    void OnePixelAt(const ScreenVertex* const pv[3], const SnappedVertex* const ps[3], int32_t x, int32_t y);

    // What triangles need of the state and the target, kept until either changes.
    struct StateCache;
    StateCache& Cache();
    void RebuildCache();

    PixelBuffer m_target;
    PixelBuffer m_depth;
    bool m_bHasDepth = false;
    RasterState m_state;
    std::unique_ptr<StateCache> m_pCache;
    int m_nThreads = 0;
    std::unique_ptr<Pending> m_pPending;
    TriangleSink* m_pSink = nullptr;
    const ScreenVertex* m_pArray = nullptr;
    uint32_t m_nArray = 0;
};

// Pins the floating-point rounding mode to nearest for the lifetime of the
// guard, so the renderer gives the same pixels whatever mode the caller runs in.
class FloatModeGuard {
public:
    FloatModeGuard();
    ~FloatModeGuard();
    FloatModeGuard(const FloatModeGuard&) = delete;
    FloatModeGuard& operator=(const FloatModeGuard&) = delete;
private:
    int m_nSaved;
};

} // namespace kvd3d
