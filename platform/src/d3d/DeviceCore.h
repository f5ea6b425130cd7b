// The state and drawing of one Direct3D device, shared by its three interface
// versions: render, light and transform states, handles, the current
// viewport, the clip status, and the draw paths (DrawPrimitive forms, vertex
// buffers, ProcessVertices and execute buffers). Surfaces are reached through
// PixelSource, so this code knows nothing of DirectDraw.
#pragma once

#include "Pipeline.h"
#include "SoftRaster.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace kvd3d {

class DrawQueue;

// Results the core hands back; the interface layer maps them to HRESULTs.
enum class Status { Ok, InvalidParams, InvalidVertexFormat, InvalidPrimitive, NoViewport, NoTarget,
                    Unsupported };

// Memory of a surface while it is locked for drawing or sampling.
class PixelSource {
public:
    virtual ~PixelSource() = default;
    virtual bool LockPixels(TextureView* pView) = 0;
    virtual void UnlockPixels() = 0;
};

struct LightObject {
    LightParams params;
};

struct MaterialObject {
    MaterialParams params;
    uint32_t dwRampSize = 0;
};

struct ViewportObject {
    ViewportParams params;
    bool bParamsSet = false;
    std::vector<LightObject*> lights; // in the order added
    uint32_t hBackground = 0;         // material handle of the clear colour
};

struct TextureObject {
    PixelSource* pSource = nullptr;
};

// Bytes of one vertex of a format, 0 for formats we do not draw.
uint32_t FVFVertexSize(uint32_t dwFVF);

enum PrimType : uint32_t { PrimPointList = 1, PrimLineList, PrimLineStrip, PrimTriangleList,
                           PrimTriangleStrip, PrimTriangleFan };

struct ClipStatusData {
    uint32_t dwFlags = 0;
    uint32_t dwStatus = 0x01FFF000u;
    float minx = 0, maxx = 0, miny = 0, maxy = 0, minz = 0, maxz = 0;
};

// A vertex buffer's storage and, for a destination of ProcessVertices, the
// clip-space vertices that go with its screen vertices, and those screen
// vertices as drawing reads them back from the bytes (colours whole numbers
// 0..255, what the format lacks at its default). Processing leaves the bytes
// of its vertices behind until WriteProcessedBytes: call it before the
// bytes are read or written from outside.
struct VertexBufferData {
    uint32_t dwFVF = 0;
    uint32_t nCount = 0;
    uint32_t nStride = 0;
    std::vector<uint8_t> bytes;
    std::vector<ClipVertex> clip;     // per vertex, valid where clipValid
    std::vector<uint8_t> clipValid;
    std::vector<ScreenVertex> screen; // per vertex, valid where clipValid
    bool bBytesBehind = false;        // some vertices where clipValid have bytes yet to be written
    // A draw call or vertex work held back for the drawing threads reads the
    // vertices or writes them: FinishDrawing before they change, go or are read.
    mutable bool bHeld = false;
    // Of that, a held draw call reads them.
    mutable bool bDrawHeld = false;
    // Vertices [nWorkFrom, nWorkTo) that a drawing thread still processes
    // (HeldVertices); empty when equal.
    mutable uint32_t nWorkFrom = 0, nWorkTo = 0;
    mutable uint32_t nFirstWork = 0; // the number of the first such work (DrawQueue::HoldVertices)
};

// The vertex work of ProcessVertices (VertexProcessor::ProcessMany, then the
// colours as they would be read back from the bytes), held back for a drawing
// thread while the caller goes on. It keeps the geometry state it was made with.
struct HeldVertices {
    GeometryState state;
    VertexProcessor processor;
    VertexStreams streams;
    std::vector<uint32_t> order; // source indices
    bool bLight = false;
    uint32_t dwFVF = 0; // of the destination
    ClipVertex* pClip = nullptr;
    ScreenVertex* pScreen = nullptr;
    void Run();
};

// Writes the bytes of the processed vertices (those where clipValid) that
// processing left behind.
void WriteProcessedBytes(VertexBufferData& vb);

// Puts a call's primitives together and hands them to a rasteriser: culling,
// fill modes, clipping, and the shortcuts for triangles that cover one pixel
// or none. It needs nothing of the device beyond these, so that a call held
// back can be put together later, on a drawing thread.
struct Assembly {
    Rasterizer* pRaster = nullptr;
    uint32_t dwCull = 1;  // 1 none, 2 clockwise, 3 counter-clockwise
    uint32_t dwFill = 3;  // 1 points, 2 wireframe, 3 solid
    const ViewportParams* pViewport = nullptr;
    const ScreenMapping* pMapping = nullptr;

    // pUseClip: per vertex, whether its clip-space form is valid; null gives
    // every vertex bUseClip.
    Status Run(uint32_t primType, uint32_t nVertices, const uint16_t* pIndices, uint32_t nIndices,
               const ClipVertex* clip, const ScreenVertex* screen, const uint8_t* pUseClip, bool bUseClip);
    // One primitive from prepared vertices: screen form when bScreen, else clip form.
    void Triangle(const ClipVertex* c[3], const ScreenVertex* s[3], bool bClipSpace);
    void ClippedTriangle(const ClipVertex* c[3]);
    void Line(const ClipVertex* c[2], const ScreenVertex* s[2], bool bClipSpace);
    void Point(const ClipVertex* c, const ScreenVertex* s, bool bClipSpace);
    void RasterPolygon(const ScreenVertex* const* pv, int n);
    // Whether the cull mode drops the polygon (or its area is not a number).
    bool Culled(const ScreenVertex* const* pv, int n) const;
};

class DeviceCore {
public:
    DeviceCore();
    ~DeviceCore();

    void SetRenderTarget(PixelSource* pTarget, PixelSource* pDepth);
    PixelSource* RenderTarget() const { return m_pTarget; }
    PixelSource* DepthTarget() const { return m_pDepth; }

    // Handles of materials and textures (shared by every device) and matrices.
    static uint32_t RegisterMaterial(MaterialObject* p);
    static void UnregisterMaterial(uint32_t handle);
    static MaterialObject* LookupMaterial(uint32_t handle);
    static uint32_t RegisterTexture(TextureObject* p);
    static void UnregisterTexture(uint32_t handle);
    static TextureObject* LookupTexture(uint32_t handle);

    uint32_t CreateMatrix();
    bool SetMatrix(uint32_t handle, const Mat4& m);
    bool GetMatrix(uint32_t handle, Mat4* pOut) const;
    bool DeleteMatrix(uint32_t handle);

    // 1 world, 2 view, 3 projection.
    bool SetTransform(uint32_t which, const Mat4& m);
    bool GetTransform(uint32_t which, Mat4* pOut) const;
    bool BindTransform(uint32_t which, uint32_t matrixHandle);

    bool SetRenderState(uint32_t state, uint32_t value);
    bool GetRenderState(uint32_t state, uint32_t* pValue) const;
    bool SetLightState(uint32_t state, uint32_t value);
    bool GetLightState(uint32_t state, uint32_t* pValue) const;
    bool SetTexture(uint32_t stage, TextureObject* pTexture);
    TextureObject* GetTexture(uint32_t stage) const;
    bool SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
    bool GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* pValue) const;

    void SetCurrentViewport(ViewportObject* p) { m_pViewport = p; }
    ViewportObject* CurrentViewport() const { return m_pViewport; }
    bool HasViewport() const { return m_pViewport && m_pViewport->bParamsSet; }

    void SetClipStatus(const ClipStatusData& s) { m_clipStatus = s; }
    const ClipStatusData& GetClipStatus() const { return m_clipStatus; }

    // Draw flags: 4 no clipping asked, 8 no extents update, 0x10 no lighting.
    Status Draw(uint32_t primType, const VertexStreams& streams, uint32_t nVertices,
                const uint16_t* pIndices, uint32_t nIndices, uint32_t dwFlags);
    Status DrawBuffer(uint32_t primType, const VertexBufferData& vb, uint32_t nStart, uint32_t nVertices,
                      const uint16_t* pIndices, uint32_t nIndices, uint32_t dwFlags);
    // op bits: 1 transform, 4 clip, 8 extents, 0x400 light.
    Status ProcessVertices(uint32_t dwOp, VertexBufferData& dest, uint32_t nDest, const VertexBufferData& src,
                           uint32_t nSrc, uint32_t nCount);
    // Runs an execute buffer: vertices and instructions from the buffer's bytes.
    Status Execute(const uint8_t* pData, uint32_t nSize, uint32_t nVertexOffset, uint32_t nVertexCount,
                   uint32_t nInstructionOffset, uint32_t nInstructionLength, ViewportObject* pViewport);
    // Clears rectangles of the current target (1 colour, 2 depth).
    Status Clear(ViewportObject* pViewport, const int32_t* pRects, uint32_t nRects, uint32_t dwFlags,
                 uint32_t dwColor, float z);

    uint64_t PixelsWritten() const { return m_raster.m_nPixelsWritten; }

private:
    struct Frame; // locked target, depth and textures for one call
    bool BeginFrame(Frame& f, ViewportObject* pViewport);
    void EndFrame(Frame& f);
    void BuildGeometry(ViewportObject* pViewport);
    void BuildRasterState(Frame& f);
    // The clip status over vertices: the k-th is clip[i], screen[i] with i = pIndex ? pIndex[k] : k.
    void TrackVertices(const ClipVertex* clip, const ScreenVertex* screen, const uint32_t* pIndex, uint32_t n);
    // Primitives of this device's state to its rasteriser.
    Assembly Assembler();

    PixelSource* m_pTarget = nullptr;
    PixelSource* m_pDepth = nullptr;
    std::map<uint32_t, Mat4> m_matrices;
    uint32_t m_nNextMatrix = 1;
    Mat4 m_transform[3];
    uint32_t m_transformHandle[3] = {0, 0, 0};
    uint32_t m_renderStates[256];
    uint32_t m_lightStates[16];
    uint32_t m_stageStates[2][32];
    TextureObject* m_pTextures[2] = {nullptr, nullptr};
    ViewportObject* m_pViewport = nullptr;
    ClipStatusData m_clipStatus;
    GeometryState m_geometry;
    VertexProcessor m_processor;
    Rasterizer m_raster;
    // Calls held back for the drawing threads (made with the first; drawn
    // before the rasteriser goes).
    std::unique_ptr<DrawQueue> m_pQueue;
    // Whether a call of the primitive type is held back rather than drawn now.
    bool Defers(uint32_t primType, uint32_t nPrims) const; // nPrims: about, for the judge
    void HoldCall(uint32_t primType, uint32_t nVertices, const uint16_t* pIndices, uint32_t nIndices,
                  const ClipVertex* clip, const ScreenVertex* screen, const uint8_t* pUseClip, bool bUseClip,
                  const VertexBufferData* pReads);
};

} // namespace kvd3d
