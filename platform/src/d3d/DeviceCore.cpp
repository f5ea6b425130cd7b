/*
 * Stores legacy Direct3D device state and turns drawing calls into work for a software rasteriser.
 * The setters mostly just record numbers; a drawing call checks its arguments, locks the target,
 * depth and texture surfaces, builds one geometry and one raster description from the stored
 * state, and makes a clip-space and a screen form of the vertices. An Assembly then culls, clips
 * and splits the primitives. With several drawing threads a call may be held in the DrawQueue
 * instead, so Draw, DrawBuffer and Execute finish held calls before drawing at once. Execute feeds
 * the same machinery from a byte stream.
 */
#include "DeviceCore.h"

#include "DrawQueue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kvd3d {

// ---- Render, light and stage state numbers ------------------------------------
namespace rs {
// The numbers are Direct3D's own render state values. Applications and execute buffers pass them
// in raw and they index m_renderStates directly, so they cannot be renumbered.
enum : uint32_t {
    TextureHandle = 1, TextureAddress = 3, TexturePerspective = 4, ZEnable = 7, FillMode = 8, ShadeMode = 9,
    ZWriteEnable = 14, AlphaTestEnable = 15, LastPixel = 16, TextureMag = 17, TextureMin = 18, SrcBlend = 19,
    DestBlend = 20, TextureMapBlend = 21, CullMode = 22, ZFunc = 23, AlphaRef = 24, AlphaFunc = 25,
    DitherEnable = 26, AlphaBlendEnable = 27, FogEnable = 28, SpecularEnable = 29, FogColor = 34,
    FogTableMode = 35, FogTableStart = 36, FogTableEnd = 37, FogTableDensity = 38, ColorKeyEnable = 41,
    TextureAddressU = 44, TextureAddressV = 45, ZBias = 47, TextureFactor = 60,
};
}
namespace ls {
// ColorVertex is the highest number on purpose of the range checks: SetLightState and
// GetLightState accept 1 up to it. A larger state added here needs those checks and the array size
// looked at.
enum : uint32_t { Material = 1, Ambient = 2, ColorModel = 3, FogMode = 4, FogStart = 5, FogEnd = 6,
                  FogDensity = 7, ColorVertex = 8 };
}
namespace ts {
// These index the second dimension of m_stageStates. Types not named here can still be stored and
// read back, as long as they are below 32.
enum : uint32_t { ColorOp = 1, ColorArg1 = 2, ColorArg2 = 3, AlphaOp = 4, Address = 12, AddressU = 13,
                  AddressV = 14, MagFilter = 16, MinFilter = 17 };
}

static inline float FloatBits(uint32_t v)
{
    // Fog distances and the like arrive as raw 32-bit state values. Copying the bytes reinterprets
    // them without breaking the aliasing rules: 0x3F800000 gives 1.0f.
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
static inline uint32_t BitsOfFloat(float f)
{
    // The way back, used for float defaults in the state tables: 1.0f is stored as 0x3F800000,
    // just as an application would have passed it.
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// ---- Vertex formats ------------------------------------------------------------------

uint32_t FVFVertexSize(uint32_t dwFVF)
{
    // The position type decides the first part of the vertex: 0x02 is x, y, z (12 bytes), 0x04
    // adds the reciprocal w (16 bytes). Other types give 0, which callers take as an invalid
    // format.
    uint32_t pos = dwFVF & 0x0E;
    uint32_t size;
    if (pos == 0x02) size = 12;
    else if (pos == 0x04) size = 16;
    else return 0;
    if (dwFVF & 0x10) {
        if (pos == 0x04) return 0; // screen vertices carry no normal
        size += 12;
    }
    // This dword is reserved in the format. It counts towards the stride, though FromFVF only
    // steps over it.
    if (dwFVF & 0x20) size += 4;
    if (dwFVF & 0x40) size += 4;
    if (dwFVF & 0x80) size += 4;
    // Bits 8 to 11 count the texture coordinate sets, two floats each. Format 0x1C4 comes to 16 +
    // 4 + 4 + 8 = 32 bytes, and 0x112 to 12 + 12 + 8 = 32.
    uint32_t tex = (dwFVF >> 8) & 0xF;
    if (tex > 8) return 0;
    size += tex * 8;
    return size;
}

// Describes interleaved vertices as one pointer and stride for each part present. Nothing is
// copied, so the vertex memory must outlive the streams, and *pOut is left alone when the format
// or pointer is refused.
bool VertexStreams::FromFVF(uint32_t dwFVF, const void* pVertices, VertexStreams* pOut)
{
    uint32_t stride = FVFVertexSize(dwFVF);
    if (stride == 0 || !pVertices) return false;
    VertexStreams s;
    s.dwFVF = dwFVF;
    const uint8_t* p = static_cast<const uint8_t*>(pVertices);
    uint32_t off = 0;
    s.pPosition = p;
    s.nPositionStride = stride;
    // From here on off must grow in the order the format lays its parts out: position, normal,
    // reserved dword, diffuse, specular, texture coordinates. A step left out shifts the parts
    // behind it.
    off += (dwFVF & 0x0E) == 0x04 ? 16 : 12;
    if (dwFVF & 0x10) { s.pNormal = p + off; s.nNormalStride = stride; off += 12; }
    if (dwFVF & 0x20) off += 4;
    if (dwFVF & 0x40) { s.pDiffuse = p + off; s.nDiffuseStride = stride; off += 4; }
    if (dwFVF & 0x80) { s.pSpecular = p + off; s.nSpecularStride = stride; off += 4; }
    uint32_t tex = (dwFVF >> 8) & 0xF;
    // Two sets are kept because there are two texture stages. Further sets still count in the
    // stride, so the next vertex is found correctly.
    for (uint32_t i = 0; i < tex && i < 2; ++i) {
        s.pTex[i] = p + off + i * 8;
        s.nTexStride[i] = stride;
    }
    *pOut = s;
    return true;
}

void VertexStreams::Fetch(uint32_t index, SourceVertex* pOut) const
{
    // Straight into the caller's vertex: a local copy would be read back
    // before its stores settle.
    SourceVertex& v = *pOut;
    // Widening the index first keeps the product from wrapping at 32 bits; the same is done for
    // the other parts below.
    const uint8_t* p = pPosition + size_t(index) * nPositionStride;
    std::memcpy(&v.x, p, 12);
    v.rhw = 1.0f;
    // A transformed vertex has its reciprocal w right behind z. Others keep the 1.0 set above.
    if (IsTransformed()) std::memcpy(&v.rhw, p + 12, 4);
    v.bHasNormal = pNormal != nullptr;
    if (pNormal) std::memcpy(&v.nx, pNormal + size_t(index) * nNormalStride, 12);
    else v.nx = v.ny = v.nz = 0.0f;
    // A vertex without diffuse colour counts as opaque white, which leaves a modulated texture
    // unchanged.
    v.diffuse = 0xFFFFFFFFu;
    if (pDiffuse) std::memcpy(&v.diffuse, pDiffuse + size_t(index) * nDiffuseStride, 4);
    // Missing specular is black, with 255 in the top byte. That byte carries the fog value,
    // matching the 255 AsReadBack gives a vertex without specular.
    v.specular = 0xFF000000u;
    if (pSpecular) std::memcpy(&v.specular, pSpecular + size_t(index) * nSpecularStride, 4);
    FetchTexCoords(index, &v.tex[0][0]);
}

// ---- Handle registries -------------------------------------------------------------

namespace {
// Maps handles to objects it does not own: Remove drops the entry and leaves the object alone, so
// an object must be unregistered before it goes away or Find would return a stale pointer.
template <class T> struct Registry {
    std::map<uint32_t, T*> items;
    uint32_t next = 1;
    uint32_t Add(T* p)
    {
        uint32_t h = next++;
        // Handle 0 means none to the lookups further down, so the counter skips it when it wraps
        // round from 0xFFFFFFFF.
        if (next == 0) next = 1;
        items[h] = p;
        return h;
    }
    void Remove(uint32_t h) { items.erase(h); }
    T* Find(uint32_t h) const
    {
        // An unknown or removed handle gives null, which lets the drawing code treat a stale
        // handle like no object at all.
        auto it = items.find(h);
        return it == items.end() ? nullptr : it->second;
    }
};
// One registry serves the whole process, not one device. Being a local static it is built on first
// use, so it is ready even for a caller that runs during static initialisation.
Registry<MaterialObject>& Materials()
{
    static Registry<MaterialObject> r;
    return r;
}
Registry<TextureObject>& Textures()
{
    static Registry<TextureObject> r;
    return r;
}
} // namespace

uint32_t DeviceCore::RegisterMaterial(MaterialObject* p) { return Materials().Add(p); }
void DeviceCore::UnregisterMaterial(uint32_t h) { Materials().Remove(h); }
MaterialObject* DeviceCore::LookupMaterial(uint32_t h) { return Materials().Find(h); }
uint32_t DeviceCore::RegisterTexture(TextureObject* p) { return Textures().Add(p); }
void DeviceCore::UnregisterTexture(uint32_t h) { Textures().Remove(h); }
TextureObject* DeviceCore::LookupTexture(uint32_t h) { return Textures().Find(h); }

// ---- State -------------------------------------------------------------------------------

DeviceCore::DeviceCore()
{
    // With several drawing threads whole calls are held back (m_pQueue); the
    // rasteriser itself draws at once.
    m_raster.SetThreads(1);
    for (Mat4& m : m_transform) m = Mat4::Identity();
    // States given no default below read back as 0, the same as when an application sets them to
    // 0.
    std::fill(std::begin(m_renderStates), std::end(m_renderStates), 0u);
    std::fill(std::begin(m_lightStates), std::end(m_lightStates), 0u);
    std::memset(m_stageStates, 0, sizeof(m_stageStates));
    uint32_t* r = m_renderStates;
    r[rs::TextureAddress] = AddrWrap;
    r[rs::TexturePerspective] = 1;
    // 3 is solid fill. Assembly::RasterPolygon treats 1 as points at the corners and 2 as
    // outlines, and fills for other values.
    r[rs::FillMode] = 3;
    // Smooth shading; BuildRasterState compares with 1, the flat mode.
    r[rs::ShadeMode] = 2;
    r[rs::ZWriteEnable] = 1;
    r[rs::LastPixel] = 1;
    r[rs::TextureMag] = 1;
    r[rs::TextureMin] = 1;
    r[rs::SrcBlend] = BlendOne;
    r[rs::DestBlend] = BlendZero;
    r[rs::TextureMapBlend] = TexModulate;
    // Drops polygons whose signed area on screen is negative, as Assembly::Culled works it out.
    r[rs::CullMode] = 3;
    r[rs::ZFunc] = CmpLessEqual;
    r[rs::AlphaFunc] = CmpAlways;
    // Float states are kept as bits, so a plain 1 here would be read as a tiny number close to
    // zero.
    r[rs::FogTableEnd] = BitsOfFloat(1.0f);
    r[rs::FogTableDensity] = BitsOfFloat(1.0f);
    r[rs::TextureAddressU] = AddrWrap;
    r[rs::TextureAddressV] = AddrWrap;
    r[rs::TextureFactor] = 0xFFFFFFFFu;
    m_lightStates[ls::ColorModel] = 2;
    m_lightStates[ls::FogEnd] = BitsOfFloat(1.0f);
    m_lightStates[ls::FogDensity] = BitsOfFloat(1.0f);
    m_lightStates[ls::ColorVertex] = 1;
    // The first stage starts out modulating, the second switched off, so drawing is
    // single-textured until the second stage's ColorOp is set.
    for (int s = 0; s < 2; ++s) {
        m_stageStates[s][ts::ColorOp] = s == 0 ? OpModulate : OpDisable;
        m_stageStates[s][ts::AlphaOp] = s == 0 ? 2 : OpDisable;
        m_stageStates[s][ts::ColorArg1] = 2; // texture
        m_stageStates[s][ts::ColorArg2] = 1; // current
        m_stageStates[s][ts::AddressU] = AddrWrap;
        m_stageStates[s][ts::AddressV] = AddrWrap;
        m_stageStates[s][ts::MagFilter] = 1;
        m_stageStates[s][ts::MinFilter] = 1;
    }
}

// Only the pointers are kept; the surfaces are locked anew by each drawing call. Both must stay
// valid until they are replaced here.
void DeviceCore::SetRenderTarget(PixelSource* pTarget, PixelSource* pDepth)
{
    m_pTarget = pTarget;
    m_pDepth = pDepth;
    // Depth testing follows the depth surface, overwriting an earlier setting. An application that
    // wants it otherwise has to set ZEnable after choosing the target.
    m_renderStates[rs::ZEnable] = pDepth ? 1 : 0;
}

uint32_t DeviceCore::CreateMatrix()
{
    uint32_t h = m_nNextMatrix++;
    // Starting as identity makes a handle usable for BindTransform before its first SetMatrix.
    m_matrices[h] = Mat4::Identity();
    return h;
}

bool DeviceCore::SetMatrix(uint32_t h, const Mat4& m)
{
    // An unknown handle is refused rather than created, so a matrix instruction in an execute
    // buffer that names a missing destination changes nothing.
    auto it = m_matrices.find(h);
    if (it == m_matrices.end()) return false;
    it->second = m;
    return true;
}

bool DeviceCore::GetMatrix(uint32_t h, Mat4* pOut) const
{
    auto it = m_matrices.find(h);
    if (it == m_matrices.end()) return false;
    *pOut = it->second;
    return true;
}

bool DeviceCore::DeleteMatrix(uint32_t h)
{
    // Unbinding has to come before the erase, because BindTransform copies the value out through
    // the handle. Slots are 0 to 2 while transforms are numbered 1 to 3, hence i + 1.
    for (uint32_t i = 0; i < 3; ++i)
        if (m_transformHandle[i] == h) BindTransform(i + 1, 0); // keeps the last value
    return m_matrices.erase(h) != 0;
}

// Transforms are 1 world, 2 view, 3 projection. While a matrix handle is bound the value goes into
// that matrix, so another transform bound to the same handle changes with it.
bool DeviceCore::SetTransform(uint32_t which, const Mat4& m)
{
    if (which < 1 || which > 3) return false;
    uint32_t h = m_transformHandle[which - 1];
    // If the handle is 0 or its matrix cannot be found, the device's own copy is used;
    // GetTransform falls back the same way, so the two stay in step.
    if (h && SetMatrix(h, m)) return true;
    m_transform[which - 1] = m;
    return true;
}

bool DeviceCore::GetTransform(uint32_t which, Mat4* pOut) const
{
    if (which < 1 || which > 3) return false;
    uint32_t h = m_transformHandle[which - 1];
    if (h && GetMatrix(h, pOut)) return true;
    *pOut = m_transform[which - 1];
    return true;
}

bool DeviceCore::BindTransform(uint32_t which, uint32_t h)
{
    if (which < 1 || which > 3) return false;
    // A refused handle leaves the previous binding in place.
    if (h != 0 && m_matrices.find(h) == m_matrices.end()) return false;
    // Read while the old handle is still bound: this moves the bound matrix's current value into
    // the device's own copy, so unbinding does not change the picture.
    if (h == 0) GetTransform(which, &m_transform[which - 1]);
    m_transformHandle[which - 1] = h;
    return true;
}

bool DeviceCore::SetRenderState(uint32_t state, uint32_t value)
{
    // State 0 does not exist and the table has 256 entries. Numbers in between that the rasteriser
    // does not use are stored too, so they can be read back.
    if (state == 0 || state >= 256) return false;
    m_renderStates[state] = value;
    switch (state) {
    // The last of SetTexture and the texture handle wins. Setting the handle drops the pointer
    // here, and SetTexture clears the handle in turn.
    case rs::TextureHandle: m_pTextures[0] = nullptr; break; // resolved per call by handle
    // The older single addressing state stands for both directions, and BuildRasterState reads
    // only the separate U and V ones.
    case rs::TextureAddress:
        m_renderStates[rs::TextureAddressU] = m_renderStates[rs::TextureAddressV] = value;
        break;
    default: break;
    }
    return true;
}

bool DeviceCore::GetRenderState(uint32_t state, uint32_t* pValue) const
{
    if (state == 0 || state >= 256 || !pValue) return false;
    *pValue = m_renderStates[state];
    return true;
}

bool DeviceCore::SetLightState(uint32_t state, uint32_t value)
{
    if (state == 0 || state > ls::ColorVertex) return false;
    m_lightStates[state] = value;
    return true;
}

bool DeviceCore::GetLightState(uint32_t state, uint32_t* pValue) const
{
    if (state == 0 || state > ls::ColorVertex || !pValue) return false;
    *pValue = m_lightStates[state];
    return true;
}

// Keeps the bare pointer without taking a reference, so the texture has to be unset before it is
// destroyed.
bool DeviceCore::SetTexture(uint32_t stage, TextureObject* p)
{
    if (stage >= 2) return false;
    m_pTextures[stage] = p;
    // Without this, SetTexture(0, null) would not unbind anything: GetTexture would fall back to
    // the old handle.
    if (stage == 0) m_renderStates[rs::TextureHandle] = 0;
    return true;
}

TextureObject* DeviceCore::GetTexture(uint32_t stage) const
{
    // A texture set by pointer wins over the handle. The handle is looked up at each use, so
    // unregistering the texture makes this null instead of leaving a dangling pointer.
    if (stage == 0 && !m_pTextures[0] && m_renderStates[rs::TextureHandle])
        return LookupTexture(m_renderStates[rs::TextureHandle]);
    return stage < 2 ? m_pTextures[stage] : nullptr;
}

bool DeviceCore::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    if (stage >= 2 || type == 0 || type >= 32) return false;
    m_stageStates[stage][type] = value;
    // BuildRasterState takes addressing and filters from the render states, so a stage 0 setting
    // takes effect only through this copy.
    if (stage == 0) {
        // The first stage's addressing and filters are the legacy render states.
        switch (type) {
        case ts::Address: m_renderStates[rs::TextureAddressU] = m_renderStates[rs::TextureAddressV] = value; break;
        case ts::AddressU: m_renderStates[rs::TextureAddressU] = value; break;
        case ts::AddressV: m_renderStates[rs::TextureAddressV] = value; break;
        case ts::MagFilter: m_renderStates[rs::TextureMag] = value; break;
        case ts::MinFilter: m_renderStates[rs::TextureMin] = value; break;
        default: break;
        }
    }
    return true;
}

bool DeviceCore::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* pValue) const
{
    if (stage >= 2 || type == 0 || type >= 32 || !pValue) return false;
    *pValue = m_stageStates[stage][type];
    return true;
}

// ---- Per-call set-up ----------------------------------------------------------------------

struct DeviceCore::Frame {
    // Filled by LockPixels. The raster state built for the call points at tex, so the frame must
    // stay alive while that state is drawn with.
    TextureView target, depth, tex[2];
    // bTarget and bDepth say that a lock is held, not that the pixels are usable; EndFrame goes by
    // them. bTex is set only for a texture that is locked and has valid pixels.
    bool bTarget = false, bDepth = false, bTex[2] = {false, false};
    // Remembered so that EndFrame unlocks exactly the sources that were locked here, whatever the
    // texture state says by then.
    PixelSource* pTexSource[2] = {nullptr, nullptr};
    FloatModeGuard* pGuard = nullptr;
};

// Locks the surfaces and turns the stored state into this call's geometry and raster state. A
// false return may leave the target locked, so callers must run EndFrame on failure as well.
bool DeviceCore::BeginFrame(Frame& f, ViewportObject* pViewport)
{
    if (!m_pTarget || !m_pTarget->LockPixels(&f.target)) return false;
    // Set before the pixels are checked, so that EndFrame still releases a target whose lock
    // worked but whose pixels are not valid.
    f.bTarget = true;
    if (!f.target.pixels.IsValid()) return false;
    if (m_pDepth && m_pDepth->LockPixels(&f.depth)) {
        f.bDepth = true;
        // Depth is 16 bits a pixel, so a row of 640 needs a pitch of at least 1280 bytes. A
        // surface that fails the check keeps its lock, but without pBits the call is drawn with no
        // depth buffer.
        if (!(f.depth.pixels.pBits && f.depth.pixels.nWidth > 0 && f.depth.pixels.nHeight > 0 &&
              f.depth.pixels.nPitch >= f.depth.pixels.nWidth * 2))
            f.depth.pixels.pBits = nullptr;
    }
    for (int i = 0; i < 2; ++i) {
        TextureObject* t = m_pTextures[i];
        // The same rule as GetTexture: the handle counts only while no texture is set by pointer.
        if (i == 0 && !t && m_renderStates[rs::TextureHandle]) t = LookupTexture(m_renderStates[rs::TextureHandle]);
        if (t && t->pSource && t->pSource->LockPixels(&f.tex[i])) {
            f.bTex[i] = true;
            f.pTexSource[i] = t->pSource;
            // Unlocked on the spot and forgotten, otherwise EndFrame would unlock it a second
            // time. The stage then draws as if no texture were set.
            if (!f.tex[i].pixels.IsValid()) f.bTex[i] = false, t->pSource->UnlockPixels(), f.pTexSource[i] = nullptr;
        }
    }
    // Geometry comes first because BuildRasterState reads the projection and viewport out of
    // m_geometry.
    BuildGeometry(pViewport);
    BuildRasterState(f);
    m_raster.SetTarget(f.target.pixels, (f.bDepth && f.depth.pixels.pBits) ? &f.depth.pixels : nullptr);
    return true;
}

void DeviceCore::EndFrame(Frame& f)
{
    // With several drawing threads the call's triangles stay held until their
    // pixels are needed: the surfaces' finisher draws them before anyone else
    // reaches the target's or the textures' memory.
    for (int i = 0; i < 2; ++i)
        if (f.pTexSource[i]) f.pTexSource[i]->UnlockPixels();
    // The flags limit this to locks that were really taken, which is what lets a half-begun frame
    // be ended too.
    if (f.bDepth) m_pDepth->UnlockPixels();
    if (f.bTarget) m_pTarget->UnlockPixels();
}

void DeviceCore::BuildGeometry(ViewportObject* pViewport)
{
    GeometryState& g = m_geometry;
    // Each call rebuilds the whole geometry state. GetTransform follows bound handles, so a matrix
    // changed since the last call is picked up without any notice being sent.
    GetTransform(1, &g.world);
    GetTransform(2, &g.view);
    GetTransform(3, &g.projection);
    // The vector is reused between calls, so without clearing it lights would pile up from one
    // call to the next.
    g.lights.clear();
    if (pViewport) {
        g.viewport = pViewport->params;
        for (LightObject* l : pViewport->lights)
            if (l && l->params.bActive) g.lights.push_back(l->params);
    } else {
        g.viewport = ViewportParams{};
    }
    // Handle 0, or a handle no longer registered, gives the default material instead of failing
    // the call.
    MaterialObject* mat = m_lightStates[ls::Material] ? LookupMaterial(m_lightStates[ls::Material]) : nullptr;
    g.material = mat ? mat->params : MaterialParams{};
    g.dwAmbient = m_lightStates[ls::Ambient];
    g.bSpecular = m_renderStates[rs::SpecularEnable] != 0;
    bool fog = m_renderStates[rs::FogEnable] != 0;
    // Fog is worked out by vertex only when no table mode is chosen. With a table mode set,
    // BuildRasterState turns on bTableFog instead, so fog is not applied twice.
    g.bVertexFog = fog && m_renderStates[rs::FogTableMode] == 0 && m_lightStates[ls::FogMode] != 0;
    g.fogStart = FloatBits(m_lightStates[ls::FogStart]);
    g.fogEnd = FloatBits(m_lightStates[ls::FogEnd]);
    // Must follow the last change to g, since the processor works from the state given here.
    // Vertex processing and the Mapping that Assembler passes on both depend on it.
    m_processor.Begin(g);
}

// Modes 5 and 6 are the mip-mapped ones that also filter linearly. Other values, unknown ones
// included, leave linear filtering off.
static inline bool IsLinearFilter(uint32_t v) { return v == 2 || v == 5 || v == 6; }

void DeviceCore::BuildRasterState(Frame& f)
{
    const uint32_t* r = m_renderStates;
    RasterState s;
    s.bZEnable = r[rs::ZEnable] != 0;
    s.bZWrite = r[rs::ZWriteEnable] != 0;
    // State values come unchecked from the application, so the choices are forced into their
    // defined range before they are narrowed: a zFunc of 0 becomes 1 and one of 12 becomes 8.
    s.zFunc = uint8_t(std::clamp<uint32_t>(r[rs::ZFunc], 1, 8));
    s.nZBias = int32_t(std::min<uint32_t>(r[rs::ZBias], 16));
    s.bAlphaBlend = r[rs::AlphaBlendEnable] != 0;
    s.srcBlend = uint8_t(std::clamp<uint32_t>(r[rs::SrcBlend], 1, 13));
    s.destBlend = uint8_t(std::clamp<uint32_t>(r[rs::DestBlend], 1, 13));
    s.bAlphaTest = r[rs::AlphaTestEnable] != 0;
    s.alphaFunc = uint8_t(std::clamp<uint32_t>(r[rs::AlphaFunc], 1, 8));
    // Limited before the narrowing cast, so a reference of 0x100 becomes 255 and does not wrap to
    // 0.
    s.alphaRef = uint8_t(std::min<uint32_t>(r[rs::AlphaRef], 255));
    s.texBlend = uint8_t(std::clamp<uint32_t>(r[rs::TextureMapBlend], 1, 8));
    s.bColorKey = r[rs::ColorKeyEnable] != 0;
    s.bLinearMag = IsLinearFilter(r[rs::TextureMag]);
    s.bLinearMin = IsLinearFilter(r[rs::TextureMin]);
    s.addressU = uint8_t(std::clamp<uint32_t>(r[rs::TextureAddressU], 1, 4));
    s.addressV = uint8_t(std::clamp<uint32_t>(r[rs::TextureAddressV], 1, 4));
    s.bPerspective = r[rs::TexturePerspective] != 0;
    s.bFlat = r[rs::ShadeMode] == 1;
    s.bSpecular = r[rs::SpecularEnable] != 0;
    s.bFog = r[rs::FogEnable] != 0;
    s.dwFogColor = r[rs::FogColor];
    s.bTableFog = s.bFog && r[rs::FogTableMode] != 0;
    s.fogTableStart = FloatBits(r[rs::FogTableStart]);
    s.fogTableEnd = FloatBits(r[rs::FogTableEnd]);
    const Mat4& proj = m_geometry.projection;
    // Taken from the geometry just built rather than from m_transform, which can be out of date
    // while a matrix handle is bound.
    s.projZZ = proj.m[2][2];
    s.projZW = proj.m[2][3];
    s.projWZ = proj.m[3][2];
    s.projWW = proj.m[3][3];
    s.bLastPixel = r[rs::LastPixel] != 0;
    // An operation outside 1 to 7 switches the second stage off. Clamping would pick a blend the
    // application never asked for.
    uint32_t op1 = m_stageStates[1][ts::ColorOp];
    s.stage1Op = uint8_t(op1 >= 1 && op1 <= 7 ? op1 : uint32_t(OpDisable));
    s.pTexture[0] = f.bTex[0] ? &f.tex[0] : nullptr;
    s.pTexture[1] = f.bTex[1] ? &f.tex[1] : nullptr;
    const ViewportParams& vp = m_geometry.viewport;
    // A viewport without a size leaves the clip rectangle at RasterState's own defaults.
    if (vp.width > 0 && vp.height > 0) {
        s.clipLeft = vp.x;
        s.clipTop = vp.y;
        // The sum is made in 64 bits because x plus width can pass the 32-bit range: 100 +
        // 0x7FFFFFFF is cut to 1 << 30 instead of turning negative.
        s.clipRight = int32_t(std::min<int64_t>(int64_t(vp.x) + vp.width, 1 << 30));
        s.clipBottom = int32_t(std::min<int64_t>(int64_t(vp.y) + vp.height, 1 << 30));
    }
    m_raster.SetState(s);
}

// ---- Primitives ----------------------------------------------------------------------------

void DeviceCore::TrackVertices(const ClipVertex* clip, const ScreenVertex* screen, const uint32_t* pIndex,
                               uint32_t n)
{
    // On a copy, so the running values stay in registers: x, y and z side by
    // side in the lanes of the smallest and the largest.
    ClipStatusData cs = m_clipStatus;
    const ViewportParams& vp = m_geometry.viewport;
    // For each lane, min_ps(a, b) is a < b ? a : b and max_ps(a, b) a > b ? a : b,
    // so they keep the operands' order of std::min, std::max and std::clamp
    // exactly (which of two equal zeros is kept included).
    const __m128 lo = _mm_setr_ps(float(vp.x), float(vp.y), 0.0f, 0.0f);
    // Depth is clamped to 0..1 and x, y to the viewport, so the extents never reach beyond what
    // could be drawn. The fourth lane is only filler.
    const __m128 hi = _mm_setr_ps(float(vp.x + vp.width), float(vp.y + vp.height), 1.0f, 0.0f);
    __m128 vMin = _mm_setr_ps(cs.minx, cs.miny, cs.minz, 0.0f), vMax = _mm_setr_ps(cs.maxx, cs.maxy, cs.maxz, 0.0f);
    uint32_t dwStatus = cs.dwStatus;
    for (uint32_t k = 0; k < n; ++k) {
        // Callers pass either a list of vertex numbers or null for the first n vertices in order.
        const uint32_t i = pIndex ? pIndex[k] : k;
        const ClipVertex& v = clip[i];
        const ScreenVertex& s = screen[i];
        uint32_t code = v.clip & 0xFFF;
        dwStatus |= code;
        // The low 12 bits gather the planes that at least one vertex is outside of; bits 12 to 23
        // keep the planes that all of them are outside of. Codes 0x001 and 0x003 leave 0x003 in
        // the low part, and in the high part 0x001 if it was still set before.
        dwStatus &= ~0x00FFF000u | (code << 12);
        // This bit says nothing is visible; a single vertex inside the view volume is enough to
        // clear it for good.
        if (code == 0) dwStatus &= ~0x01000000u;
        // Such a vertex has no meaningful place on screen. It counts in the status bits above but
        // not in the extents. Written as a negated test, it catches a w that is not a number as
        // well.
        if (!(v.w > 0.0f) || (v.clip & ClipFront)) continue;
        // std::clamp(v, lo, hi) for x, y and z.
        const __m128 c = _mm_max_ps(lo, _mm_min_ps(hi, _mm_loadu_ps(&s.x)));
        // x and y must be finite; a z that is not a number changes neither
        // bound, as with std::min and std::max.
        const __m128 finite = _mm_cmple_ps(_mm_and_ps(c, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))),
                                           _mm_set1_ps(3.40282347e38f));
        // Only lanes 0 and 1 are asked for, so z cannot reject a vertex.
        if ((_mm_movemask_ps(finite) & 3) != 3) continue;
        // The old bound has to be the second operand: that is the one minps and maxps return when
        // the first is not a number.
        vMin = _mm_min_ps(c, vMin);
        vMax = _mm_max_ps(c, vMax);
    }
    alignas(16) float fMin[4], fMax[4];
    _mm_store_ps(fMin, vMin);
    _mm_store_ps(fMax, vMax);
    cs.dwStatus = dwStatus;
    cs.minx = fMin[0];
    cs.miny = fMin[1];
    cs.minz = fMin[2];
    cs.maxx = fMax[0];
    cs.maxy = fMax[1];
    cs.maxz = fMax[2];
    m_clipStatus = cs;
}

DeviceCore::~DeviceCore() = default;

bool DeviceCore::Defers(uint32_t primType, uint32_t nPrims) const
{
    // Only filled triangles are held. Points, lines and the point and outline fill modes (1 and 2)
    // are drawn at once. A queue that does not exist yet counts as willing, since HoldCall creates
    // it.
    const uint32_t fill = m_renderStates[rs::FillMode];
    return primType >= PrimTriangleList && primType <= PrimTriangleFan && fill != 1 && fill != 2 &&
           RenderThreads() > 1 && (!m_pQueue || m_pQueue->Holds(nPrims));
}

void DeviceCore::HoldCall(uint32_t primType, uint32_t nVertices, const uint16_t* pIndices, uint32_t nIndices,
                          const ClipVertex* clip, const ScreenVertex* screen, const uint8_t* pUseClip, bool bUseClip,
                          const VertexBufferData* pReads)
{
    // Made on first need, so a device that never holds anything has no queue. ProcessVertices
    // creates it the same way.
    if (!m_pQueue) m_pQueue = std::make_unique<DrawQueue>(&m_raster.m_nPixelsWritten);
    m_pQueue->Hold(m_raster, Assembler(), primType, nVertices, pIndices, nIndices, clip, screen, pUseClip, bUseClip,
                   pReads);
}

// Cull and fill modes are copied, but the viewport and mapping are pointers into the device. The
// result is good only until the next BuildGeometry changes what they point to.
Assembly DeviceCore::Assembler()
{
    Assembly a;
    a.pRaster = &m_raster;
    a.dwCull = m_renderStates[rs::CullMode];
    a.dwFill = m_renderStates[rs::FillMode];
    a.pViewport = &m_geometry.viewport;
    a.pMapping = &m_processor.Mapping();
    return a;
}

// The shoelace sum, which is twice the area; callers use only its sign. With y growing downwards a
// clockwise polygon is positive: (0,0), (4,0), (0,4) gives 16. Doubles hold each product of two
// floats exactly, so thin triangles do not flip sign by rounding there.
static double SignedArea(const ScreenVertex* const* pv, int n)
{
    double a = 0.0;
    for (int i = 0; i < n; ++i) {
        const ScreenVertex& p = *pv[i];
        const ScreenVertex& q = *pv[(i + 1) % n];
        a += double(p.x) * double(q.y) - double(q.x) * double(p.y);
    }
    return a;
}

bool Assembly::Culled(const ScreenVertex* const* pv, int n) const
{
    const double area = SignedArea(pv, n);
    const uint32_t cull = dwCull;
    // A polygon with an infinite or undefined corner is dropped in every cull mode. One with zero
    // area passes this test and is left to the rasteriser.
    return !std::isfinite(area) || (cull == 3 && area < 0.0) || (cull == 2 && area > 0.0);
}

void Assembly::RasterPolygon(const ScreenVertex* const* pv, int n)
{
    // Culling goes by the polygon as it will be drawn, so for a clipped triangle it is tested
    // after clipping.
    if (n < 3 || Culled(pv, n)) return;
    uint32_t fill = dwFill;
    // Outline mode. Last pixels are forced on for the edges, whatever the application's setting,
    // and the caller's state is put back afterwards so that later lines still follow it.
    if (fill == 2) {
        RasterState saved = pRaster->State();
        RasterState s = saved;
        s.bLastPixel = true;
        pRaster->SetState(s);
        for (int i = 0; i < n; ++i) pRaster->DrawLine(*pv[i], *pv[(i + 1) % n]);
        pRaster->SetState(saved);
        return;
    }
    if (fill == 1) {
        for (int i = 0; i < n; ++i) pRaster->DrawPoint(*pv[i]);
        return;
    }
    // Splits the polygon as a fan from its first corner, which is correct because it is convex.
    // Five corners give (0,1,2), (0,2,3) and (0,3,4).
    for (int i = 1; i + 1 < n; ++i) pRaster->DrawTriangle(*pv[0], *pv[i], *pv[i + 1]);
}

// The area of the rectangle around the vertices, in pixels (rough where any is
// not finite).
static float SpreadArea(const ScreenVertex* pv, uint32_t n)
{
    if (n == 0) return 0.0f;
    // Loads eight bytes starting at x, which relies on y directly following it in ScreenVertex.
    auto xy = [pv](uint32_t i) { return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&pv[i].x))); };
    __m128 lo = xy(0), hi = lo;
    for (uint32_t i = 1; i < n; ++i) {
        lo = _mm_min_ps(lo, xy(i));
        hi = _mm_max_ps(hi, xy(i));
    }
    const __m128 d = _mm_sub_ps(hi, lo);
    // Width from lane 0 times height from lane 1. The result only steers a choice of method in
    // Run, so a rough value does no harm.
    return _mm_cvtss_f32(_mm_mul_ss(d, _mm_shuffle_ps(d, d, _MM_SHUFFLE(1, 1, 1, 1))));
}

void Assembly::Triangle(const ClipVertex* c[3], const ScreenVertex* s[3], bool bClipSpace)
{
    // When the codes together are 0, all three corners are inside and the ready-made screen
    // vertices are right. Triangles given as screen vertices have no clip-space form and skip
    // clipping altogether.
    if (!bClipSpace || ((c[0]->clip | c[1]->clip | c[2]->clip) == 0)) {
        RasterPolygon(s, 3);
        return;
    }
    // A bit common to all three codes means that the whole triangle lies beyond one plane, so
    // nothing of it can show.
    if (c[0]->clip & c[1]->clip & c[2]->clip) return;
    ClippedTriangle(c);
}

// Kept apart so the common unclipped triangle needs no room for the clipped polygon.
__attribute__((noinline)) void Assembly::ClippedTriangle(const ClipVertex* c[3])
{
    // Cutting a convex polygon with a plane adds at most one corner, so starting from 3 the 16
    // entries have room for 13 planes.
    ClipVertex in[3] = {*c[0], *c[1], *c[2]}, out[16];
    int n = ClipPolygon(in, 3, *pViewport, out);
    if (n < 3) return;
    ScreenVertex v[16];
    const ScreenVertex* pv[16];
    for (int i = 0; i < n; ++i) {
        // Corners made by the cut have no screen form yet, so the whole polygon is mapped again
        // from clip space.
        v[i] = pMapping->ToScreen(out[i]);
        pv[i] = &v[i];
    }
    RasterPolygon(pv, n);
}

void Assembly::Line(const ClipVertex* c[2], const ScreenVertex* s[2], bool bClipSpace)
{
    // The same three cases as for a triangle: wholly inside, wholly beyond one plane, or cut.
    // Lines are not culled.
    if (!bClipSpace || ((c[0]->clip | c[1]->clip) == 0)) {
        pRaster->DrawLine(*s[0], *s[1]);
        return;
    }
    if (c[0]->clip & c[1]->clip) return;
    ClipVertex out[2];
    if (!ClipLine(*c[0], *c[1], *pViewport, out)) return;
    pRaster->DrawLine(pMapping->ToScreen(out[0]), pMapping->ToScreen(out[1]));
}

void Assembly::Point(const ClipVertex* c, const ScreenVertex* s, bool bClipSpace)
{
    // A point is either kept or dropped, so any clip bit is enough to leave it out.
    if (bClipSpace && c->clip) return;
    pRaster->DrawPoint(*s);
}

Status Assembly::Run(uint32_t primType, uint32_t nVertices, const uint16_t* pIndices, uint32_t nIndices,
                            const ClipVertex* clip, const ScreenVertex* screen, const uint8_t* pUseClip,
                            bool bUseClip)
{
    uint32_t n = pIndices ? nIndices : nVertices;
    auto at = [&](uint32_t i) -> uint32_t { return pIndices ? pIndices[i] : i; };
    // Flags by vertex, where given, win over the one flag for the call. DrawBuffer needs this
    // because a buffer can mix processed vertices with ones written directly.
    auto useClipAt = [pUseClip, bUseClip](uint32_t i) { return pUseClip ? pUseClip[i] != 0 : bUseClip; };
    // Most triangles of small models reach no pixel centre: filled ones drawn
    // from their screen vertices (no clipping) are dropped before any work of
    // their own, from the vertices snapped once for the call; when the
    // vertices spread over a pixel or more a triangle, few would be.
    Rasterizer::Clip window;
    const uint32_t fill = dwFill;
    // A list uses three vertices a triangle; strips and fans add one for each vertex after the
    // first two.
    const uint32_t nTriangles = primType == PrimTriangleList ? n / 3 : (n >= 2 ? n - 2 : 0);
    // The quick path pays when there is less than one pixel of spread a triangle: 300 triangles
    // over 15 by 15 pixels (225) take it, the same 300 over 20 by 20 (400) do not. DropWindow
    // comes last, as it fills the window the path needs.
    const bool bDrop = primType >= PrimTriangleList && primType <= PrimTriangleFan && fill != 1 && fill != 2 &&
                       SpreadArea(screen, nVertices) < float(nTriangles) && pRaster->DropWindow(&window);
    // These vectors keep their memory from call to call, and each thread has its own set, so
    // several threads can run assemblies side by side.
    static thread_local std::vector<Rasterizer::SnappedVertex> snapped;
    // Of each vertex: 1 drawn from its screen form, 2 from its clip-space form
    // and outside the view volume, 0 from its clip-space form and inside. A
    // triangle of vertices whose bits together are 2 is clipped.
    static thread_local std::vector<uint8_t> where;
    bool bAnyOutside = false; // some vertex is 2
    if (bDrop) {
        // Snapped for all vertices by number, so the triangle indices can be used on this array
        // directly.
        snapped.resize(nVertices);
        Rasterizer::SnapVertices(screen, nVertices, snapped.data());
        where.resize(nVertices);
        uint8_t* pW = where.data();
        bool bOutside = false;
        for (uint32_t i = 0; i < nVertices; ++i) {
            const uint8_t w = !useClipAt(i) ? 1 : clip[i].clip ? 2 : 0;
            pW[i] = w;
            bOutside |= w == 2;
        }
        bAnyOutside = bOutside;
    }
    // Triangles found to cover one pixel are drawn as that pixel where the
    // rasteriser draws it alone; else whole.
    const bool bOnePixelAlone = bDrop && pRaster->DrawsOnePixelAlone();
    // Where the rasteriser can work out such pixels ahead, the call's
    // triangles are put in order first and the one-pixel ones' values worked
    // out together; then each is drawn in its place.
    const bool bAhead = bOnePixelAlone && pRaster->WorksOutOnePixels();
    static thread_local std::vector<Rasterizer::OnePixelTriangle> ones;
    static thread_local std::vector<uint32_t> order; // kOne | index in ones, or a triangle as kWhole | index in others
    struct Whole {
        uint32_t v[3];
        bool bClipSpace;
    };
    static thread_local std::vector<Whole> others;
    // The top bit says which list an entry of order refers to, which leaves 31 bits for the index.
    constexpr uint32_t kOne = 1u << 31;
    if (bAhead) {
        ones.clear();
        order.clear();
        others.clear();
    }
    // Taken after the resizes above, which may move the storage. Both are read only on the quick
    // path.
    const Rasterizer::SnappedVertex* pSnapped = snapped.data();
    const uint8_t* pWhere = where.data();
    auto draw = [&](uint32_t a, uint32_t b, uint32_t c) {
        const ClipVertex* cv[3] = {&clip[a], &clip[b], &clip[c]};
        const ScreenVertex* sv[3] = {&screen[a], &screen[b], &screen[c]};
        Triangle(cv, sv, useClipAt(a) && useClipAt(b) && useClipAt(c));
    };
    // Eight triangles are tested at once, then drawn in their order. One found
    // to draw no pixel, or one pixel alone, is not clipped when its vertices
    // are inside the view volume.
    uint32_t queue[8][3];
    int nQueued = 0;
    auto drawQueued = [&]() {
        if (nQueued == 0) return;
        // ClassifyEight always reads eight triangles. Repeating the first one gives the spare
        // slots valid indices, and the queued mask discards their results.
        for (int k = nQueued; k < 8; ++k)
            for (int i = 0; i < 3; ++i) queue[k][i] = queue[0][i];
        const Rasterizer::EightSmall small = Rasterizer::ClassifyEight(pSnapped, queue, window);
        // Those not clipped that draw no pixel are passed over without a
        // branch of their own; the others are drawn in their order.
        const unsigned queued = (1u << nQueued) - 1;
        // Bit k stands for triangle k; three queued triangles give the mask 0b111. With no vertex
        // outside, none of them needs clipping.
        unsigned inside = queued;
        if (bAnyOutside) {
            inside = 0;
            for (int k = 0; k < nQueued; ++k) {
                const uint32_t* q = queue[k];
                inside |= unsigned((pWhere[q[0]] | pWhere[q[1]] | pWhere[q[2]]) != 2) << k;
            }
        }
        // A triangle that needs clipping may cover other pixels than its screen form suggests, so
        // it is kept out of the shortcut.
        const unsigned onePixel = bOnePixelAlone ? small.onePixel & inside : 0u;
        for (unsigned todo = ~(small.noPixel & inside) & queued; todo; todo &= todo - 1) {
            const int k = __builtin_ctz(todo);
            const uint32_t* q = queue[k];
            // One vertex known only by its screen form makes the whole triangle draw unclipped,
            // the same rule as in draw.
            const bool bClipSpace = !((pWhere[q[0]] | pWhere[q[1]] | pWhere[q[2]]) & 1);
            const ScreenVertex* sv[3] = {&screen[q[0]], &screen[q[1]], &screen[q[2]]};
            // Nothing is drawn yet: order records the sequence across both lists, and the loop at
            // the end of Run replays it.
            if (bAhead) {
                if (onePixel >> k & 1) {
                    order.push_back(kOne | uint32_t(ones.size()));
                    ones.push_back(Rasterizer::OnePixelTriangle{{q[0], q[1], q[2]}, small.x[k], small.y[k]});
                } else {
                    order.push_back(uint32_t(others.size()));
                    others.push_back(Whole{{q[0], q[1], q[2]}, bClipSpace});
                }
                continue;
            }
            if (onePixel >> k & 1) {
                const Rasterizer::SnappedVertex* ps[3] = {&pSnapped[q[0]], &pSnapped[q[1]], &pSnapped[q[2]]};
                // This bypasses RasterPolygon, so culling has to be tested here.
                if (!Culled(sv, 3)) pRaster->DrawOnePixelAlone(sv, ps, small.x[k], small.y[k]);
                continue;
            }
            const ClipVertex* cv[3] = {&clip[q[0]], &clip[q[1]], &clip[q[2]]};
            Triangle(cv, sv, bClipSpace);
        }
        nQueued = 0;
    };
    auto tri = [&](uint32_t a, uint32_t b, uint32_t c) {
        if (!bDrop) {
            draw(a, b, c);
            return;
        }
        // Triangles wait here until there are eight to test together. Those left over are flushed
        // after the switch.
        queue[nQueued][0] = a;
        queue[nQueued][1] = b;
        queue[nQueued][2] = c;
        if (++nQueued == 8) drawQueued();
    };
    auto line = [&](uint32_t a, uint32_t b) {
        const ClipVertex* cv[2] = {&clip[a], &clip[b]};
        const ScreenVertex* sv[2] = {&screen[a], &screen[b]};
        Line(cv, sv, useClipAt(a) && useClipAt(b));
    };
    // Held triangles keep the call's screen vertices once.
    pRaster->SetVertexArray(screen, nVertices);
    // The vertex array belongs to the caller, so the rasteriser must not keep pointing at it. The
    // destructor clears it on every way out, the return for an unknown primitive included.
    struct Forget {
        Rasterizer& r;
        ~Forget() { r.SetVertexArray(nullptr, 0); }
    } forget{*pRaster};
    switch (primType) {
    case PrimPointList:
        for (uint32_t i = 0; i < n; ++i) Point(&clip[at(i)], &screen[at(i)], useClipAt(at(i)));
        break;
    case PrimLineList:
        // Vertices come in pairs; an odd one at the end is ignored.
        for (uint32_t i = 0; i + 1 < n; i += 2) line(at(i), at(i + 1));
        break;
    case PrimLineStrip:
        for (uint32_t i = 0; i + 1 < n; ++i) line(at(i), at(i + 1));
        break;
    case PrimTriangleList: {
        uint32_t i = 0;
        if (bDrop && pIndices) {
            // Eight at a time straight from the indices.
            static_assert(sizeof(queue) == 24 * sizeof(uint32_t));
            uint8_t* pQueue = reinterpret_cast<uint8_t*>(&queue[0][0]);
            const __m128i zero = _mm_setzero_si128();
            // 24 indices make eight triangles. Three loads of eight 16-bit indices are widened to
            // 32 bits by interleaving with zeros, and land in the queue in the order the indices
            // had.
            for (; i + 24 <= n; i += 24) {
                for (int j = 0; j < 3; ++j) {
                    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pIndices + i + 8 * j));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(pQueue + 32 * j), _mm_unpacklo_epi16(w, zero));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(pQueue + 32 * j + 16), _mm_unpackhi_epi16(w, zero));
                }
                // The queue is known to be empty here, because tri has not been called yet and
                // drawQueued empties it each time.
                nQueued = 8;
                drawQueued();
            }
        }
        // Takes what the wide loop left, or the whole list without it. One or two indices at the
        // end that make no full triangle are ignored.
        for (; i + 2 < n; i += 3) tri(at(i), at(i + 1), at(i + 2));
        break;
    }
    case PrimTriangleStrip:
        for (uint32_t i = 0; i + 2 < n; ++i) {
            // Every second triangle of a strip winds the other way. Swapping its first two corners
            // evens that out for culling: vertices 0 to 3 give (0,1,2) and (2,1,3).
            if (i & 1) tri(at(i + 1), at(i), at(i + 2));
            else tri(at(i), at(i + 1), at(i + 2));
        }
        break;
    case PrimTriangleFan:
        for (uint32_t i = 1; i + 1 < n; ++i) tri(at(0), at(i), at(i + 1));
        break;
    default: return Status::InvalidPrimitive;
    }
    // Flushes fewer than eight leftovers. It must come before the replay below, since this may
    // still add to its lists.
    drawQueued();
    if (bAhead) {
        static thread_local std::vector<Rasterizer::OnePixelValue> values;
        values.resize(ones.size());
        // Fills one value for each entry of ones, at the same index. Culling is passed along
        // because these triangles do not go through Culled.
        pRaster->WorkOutOnePixels(screen, pSnapped, ones.data(), uint32_t(ones.size()), dwCull, values.data());
        // Replaying in the recorded order matters where triangles overlap: depth tests and
        // blending depend on who comes first.
        for (const uint32_t o : order) {
            if (o & kOne) {
                const uint32_t i = o & ~kOne;
                pRaster->PutOnePixel(ones[i], values[i]);
                continue;
            }
            const Whole& w = others[o];
            const ClipVertex* cv[3] = {&clip[w.v[0]], &clip[w.v[1]], &clip[w.v[2]]};
            const ScreenVertex* sv[3] = {&screen[w.v[0]], &screen[w.v[1]], &screen[w.v[2]]};
            Triangle(cv, sv, w.bClipSpace);
        }
    }
    return Status::Ok;
}

static bool ValidPrim(uint32_t t) { return t >= PrimPointList && t <= PrimTriangleFan; }

static bool IndicesInRange(const uint16_t* p, uint32_t n, uint32_t limit)
{
    // The largest index, eight at a time without an early exit: the largest
    // unsigned value is the largest signed one with the top bits flipped.
    const __m128i flip = _mm_set1_epi16(int16_t(0x8000));
    // Index 0 with its top bit flipped, which is the smallest signed value, so the first
    // comparison always takes the real index.
    __m128i m = flip;
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8)
        m = _mm_max_epi16(m, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), flip));
    // Folds eight lanes into one by halves: 4 to 7 onto 0 to 3, then 2 and 3 onto 0 and 1, then 1
    // onto 0. The zeros shifted in reach only upper lanes, and just lane 0 is read.
    m = _mm_max_epi16(m, _mm_srli_si128(m, 8));
    m = _mm_max_epi16(m, _mm_srli_si128(m, 4));
    m = _mm_max_epi16(m, _mm_srli_si128(m, 2));
    uint32_t largest = uint32_t(_mm_cvtsi128_si32(_mm_xor_si128(m, flip))) & 0xFFFFu;
    for (; i < n; ++i) largest = std::max<uint32_t>(largest, p[i]);
    // An empty list is in range even when there are no vertices.
    return n == 0 || largest < limit;
}

// The largest vertex or index count one call may carry.
static constexpr uint32_t kMaxCallCount = 1u << 22;

// Draws vertices from caller memory. Arguments are checked before any surface is locked, so a
// refused call leaves nothing to undo. Vertices are processed once each, then the primitives are
// either held or drawn at once.
Status DeviceCore::Draw(uint32_t primType, const VertexStreams& streams, uint32_t nVertices,
                        const uint16_t* pIndices, uint32_t nIndices, uint32_t dwFlags)
{
    if (!ValidPrim(primType)) return Status::InvalidPrimitive;
    if (!streams.pPosition) return Status::InvalidVertexFormat;
    if (nVertices > kMaxCallCount || nIndices > kMaxCallCount) return Status::InvalidParams;
    // The vertices the indices reach, each once, in index order; any index
    // out of range refuses the call.
    static thread_local std::vector<uint32_t> order;
    static thread_local std::vector<uint8_t> done;
    order.clear();
    if (pIndices) {
        done.assign(nVertices, 0);
        // No more vertices can be reached than there are indices, nor more than there are
        // vertices. Indices 2, 0, 2, 1 give the order 2, 0, 1.
        order.resize(std::min(nIndices, nVertices));
        uint8_t* pDone = done.data();
        uint32_t* pOrder = order.data();
        uint32_t m = 0;
        for (uint32_t k = 0; k < nIndices; ++k) {
            uint32_t i = pIndices[k];
            if (i >= nVertices) return Status::InvalidParams;
            if (!pDone[i]) {
                pDone[i] = 1;
                pOrder[m++] = i;
            }
        }
        order.resize(m);
    }
    if (!pIndices && nIndices) return Status::InvalidParams;
    if (!HasViewport()) return Status::NoViewport;
    // Nothing to draw counts as success, but only after the checks above, so a bad call is still
    // reported.
    if (nVertices == 0) return Status::Ok;
    FloatModeGuard guard;
    Frame f;
    if (!BeginFrame(f, m_pViewport)) {
        EndFrame(f);
        return Status::NoTarget;
    }
    static thread_local std::vector<ClipVertex> clip;
    static thread_local std::vector<ScreenVertex> screen;
    // Not cleared: entries that no index reaches hold leftovers of earlier calls, so only the
    // vertices listed in order have meaningful values.
    clip.resize(nVertices);
    screen.resize(nVertices);
    if (!pIndices) {
        order.resize(nVertices);
        for (uint32_t i = 0; i < nVertices; ++i) order[i] = i;
    }
    const bool bTransformed = streams.IsTransformed();
    if (bTransformed) {
        // Screen vertices only: their clip-space form is never read.
        if (pIndices)
            for (uint32_t i : order) m_processor.ScreenMany(streams, i, 1, &screen[i]);
        else
            m_processor.ScreenMany(streams, 0, nVertices, screen.data());
    } else {
        // Flag 0x10 asks for no lighting, and 0x08 below for the clip status to be left alone.
        bool bLight = !(dwFlags & 0x10);
        // The same list serves as source and destination, so vertex i is written to slot i and the
        // caller's indices fit the results unchanged.
        m_processor.ProcessMany(streams, order.data(), order.data(), uint32_t(order.size()), bLight, clip.data(),
                                screen.data());
        if (!(dwFlags & 0x08)) TrackVertices(clip.data(), screen.data(), order.data(), uint32_t(order.size()));
    }
    if (Defers(primType, (pIndices ? nIndices : nVertices) / 3)) {
        // The last argument is null because these arrays are this thread's scratch space and the
        // next call overwrites them; the queue has to take copies.
        HoldCall(primType, nVertices, pIndices, nIndices, clip.data(), screen.data(), nullptr, !bTransformed, nullptr);
        EndFrame(f);
        return Status::Ok;
    }
    FinishDrawing(); // calls held before come first
    Status st = Assembler().Run(primType, nVertices, pIndices, nIndices, clip.data(), screen.data(), nullptr, !bTransformed);
    EndFrame(f);
    return st;
}

#if defined(__SSE2__)
// Four channels from p[0..3] (red, green, blue, then alpha or fog) clamped to
// 0..255, truncated and packed as 0xAARRGGBB.
static inline uint32_t PackChannels(const float* p)
{
    const __m128 v = _mm_loadu_ps(p);
    // Comparing with zero first turns negative values and values that are not numbers into 0,
    // since the mask clears their lanes. Red 300, green 128.9, blue -5 and alpha 255 come out as
    // 0xFFFF8000.
    const __m128 c = _mm_and_ps(_mm_cmpgt_ps(v, _mm_setzero_ps()), _mm_min_ps(v, _mm_set1_ps(255.0f)));
    const __m128i i = _mm_shuffle_epi32(_mm_cvttps_epi32(c), _MM_SHUFFLE(3, 0, 1, 2)); // b g r a
    const __m128i w = _mm_packs_epi32(i, i);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
}
#else
static inline uint32_t PackChannels(const float* p)
{
    // Gives the same results as the SSE2 form: a value that is not a number fails the first
    // comparison and becomes 0.
    auto c = [](float v) { return uint32_t(v > 0.0f ? (v < 255.0f ? v : 255.0f) : 0.0f); };
    return c(p[3]) << 24 | c(p[0]) << 16 | c(p[1]) << 8 | c(p[2]);
}
#endif

// Where the parts of a screen vertex sit in a vertex buffer's format (-1: absent).
struct TLLayout {
    int32_t diffuse = -1, specular = -1;
    uint32_t nTexOffset = 0, nTex = 0;
    explicit TLLayout(uint32_t dwFVF)
    {
        // The position with its reciprocal w always takes the first 16 bytes. Format 0x1C4 puts
        // diffuse at 16, specular at 20 and texture coordinates at 24.
        uint32_t off = 16;
        if (dwFVF & 0x20) off += 4;
        if (dwFVF & 0x40) diffuse = int32_t(off), off += 4;
        if (dwFVF & 0x80) specular = int32_t(off), off += 4;
        nTexOffset = off;
        nTex = std::min<uint32_t>((dwFVF >> 8) & 0xF, 2); // the rest are left as they are
    }
};

// Four channels from p[0..3] as PackChannels gives them, back as floats into q.
#if defined(__SSE2__)
static inline void QuantiseChannels(const float* p, float* q)
{
    const __m128 v = _mm_loadu_ps(p);
    const __m128 c = _mm_and_ps(_mm_cmpgt_ps(v, _mm_setzero_ps()), _mm_min_ps(v, _mm_set1_ps(255.0f)));
    // Truncated like PackChannels, so 128.9 becomes 128.0. The two must change together, or
    // drawing would differ depending on whether a vertex went through the bytes.
    _mm_storeu_ps(q, _mm_cvtepi32_ps(_mm_cvttps_epi32(c)));
}
#else
static inline void QuantiseChannels(const float* p, float* q)
{
    for (int i = 0; i < 4; ++i) q[i] = float(uint32_t(p[i] > 0.0f ? (p[i] < 255.0f ? p[i] : 255.0f) : 0.0f));
}
#endif

// A screen vertex made what drawing reads back once it is written into a
// vertex of the layout (WriteTLVertex).
static inline void AsReadBack(const TLLayout& layout, ScreenVertex& s)
{
    // Works on four neighbouring floats, r, g, b, a here and sr, sg, sb, fog below. Parts that the
    // format lacks get the same defaults Fetch gives.
    if (layout.diffuse >= 0) QuantiseChannels(&s.r, &s.r);
    else s.r = s.g = s.b = s.a = 255.0f;
    if (layout.specular >= 0) QuantiseChannels(&s.sr, &s.sr);
    else s.sr = s.sg = s.sb = 0.0f, s.fog = 255.0f;
    if (layout.nTex < 2) s.u1 = s.v1 = 0.0f;
    if (layout.nTex < 1) s.u0 = s.v0 = 0.0f;
}

static inline void WriteTLVertex(const TLLayout& layout, uint8_t* p, const ScreenVertex& s)
{
    // Copies x, y, z and the reciprocal w in one piece, which relies on them lying side by side at
    // x.
    std::memcpy(p, &s.x, 16);
    if (layout.diffuse >= 0) {
        uint32_t c = PackChannels(&s.r);
        std::memcpy(p + layout.diffuse, &c, 4);
    }
    if (layout.specular >= 0) {
        uint32_t c = PackChannels(&s.sr);
        std::memcpy(p + layout.specular, &c, 4);
    }
    // Copies one or two u, v pairs from u0 on, so u0, v0, u1, v1 must stay neighbours in
    // ScreenVertex.
    if (layout.nTex) std::memcpy(p + layout.nTexOffset, &s.u0, 8 * size_t(layout.nTex));
}

// Transforms untransformed source vertices into a buffer of screen vertices. The results go into
// the destination's clip and screen arrays; its bytes follow later, through WriteProcessedBytes.
Status DeviceCore::ProcessVertices(uint32_t dwOp, VertexBufferData& dest, uint32_t nDest,
                                   const VertexBufferData& src, uint32_t nSrc, uint32_t nCount)
{
    if ((dest.dwFVF & 0x0E) != 0x04 || (src.dwFVF & 0x0E) != 0x02) return Status::InvalidVertexFormat;
    // Added in 64 bits, so a start near the 32-bit limit cannot wrap round and pass.
    if (uint64_t(nSrc) + nCount > src.nCount || uint64_t(nDest) + nCount > dest.nCount)
        return Status::InvalidParams;
    // Bit 1 asks for the transform, without which there is nothing to do here. 0x400 asks for
    // lighting, and 0x04 or 0x08 for the clip status to be updated.
    if (!(dwOp & 1)) return Status::Unsupported;
    if (!HasViewport()) return Status::NoViewport;
    // A held call reads the vertices, or held vertex work still writes some of them.
    if (dest.bDrawHeld || (nCount && dest.nWorkFrom < nDest + nCount && nDest < dest.nWorkTo)) FinishDrawing();
    FloatModeGuard guard;
    BuildGeometry(m_pViewport);
    VertexStreams streams;
    if (!VertexStreams::FromFVF(src.dwFVF, src.bytes.data(), &streams)) return Status::InvalidVertexFormat;
    // The first processing of a buffer creates its arrays, one entry a vertex, with none marked
    // valid. DrawBuffer recognises a processed buffer by this size.
    if (dest.clip.size() != dest.nCount) {
        dest.clip.assign(dest.nCount, ClipVertex{});
        dest.clipValid.assign(dest.nCount, 0);
        dest.screen.assign(dest.nCount, ScreenVertex{});
    }
    bool bLight = (dwOp & 0x400) != 0;
    ClipVertex* pClip = dest.clip.data() + nDest;
    ScreenVertex* pScreen = dest.screen.data() + nDest;
    if (nCount && RenderThreads() > 1 && m_processor.CanBatch() && (!m_pQueue || m_pQueue->Holds())) {
        // With several drawing threads a drawing thread processes the
        // vertices, before the next call held is put together; the caller
        // works out their positions alone, on the side, for the clip status.
        if (!m_pQueue) m_pQueue = std::make_unique<DrawQueue>(&m_raster.m_nPixelsWritten);
        // Filled in place; HoldVertices below puts the finished work in the queue and returns its
        // number.
        HeldVertices& work = m_pQueue->NextVertices();
        work.order.resize(nCount);
        for (uint32_t i = 0; i < nCount; ++i) work.order[i] = nSrc + i;
        if (dwOp & 0x0C) {
            static thread_local std::vector<ClipVertex> clip;
            static thread_local std::vector<ScreenVertex> screen;
            clip.resize(nCount);
            screen.resize(nCount);
            m_processor.ProcessPositions(streams, work.order.data(), nCount, clip.data(), screen.data());
            TrackVertices(clip.data(), screen.data(), nullptr, nCount);
        }
        // Copied, because the next drawing call rebuilds m_geometry, possibly before a drawing
        // thread gets to this work.
        work.state = m_geometry;
        work.streams = streams;
        work.bLight = bLight;
        work.dwFVF = dest.dwFVF;
        // These point into the destination's arrays, as the streams point into the source's bytes.
        // That is why both buffers are held below until the work is done.
        work.pClip = pClip;
        work.pScreen = pScreen;
        const uint32_t nWork = m_pQueue->HoldVertices();
        m_pQueue->HoldBuffer(src);
        m_pQueue->HoldBuffer(dest);
        // An empty range means that no held work is writing this buffer yet, so this becomes its
        // first.
        if (dest.nWorkFrom == dest.nWorkTo) {
            dest.nFirstWork = nWork;
            dest.nWorkFrom = nDest;
            dest.nWorkTo = nDest + nCount;
        } else {
            // The range only grows to span all pending work: 0 to 10 and 20 to 30 become 0 to 30.
            // It may cover untouched vertices, which costs a needless wait but misses nothing.
            dest.nWorkFrom = std::min(dest.nWorkFrom, nDest);
            dest.nWorkTo = std::max(dest.nWorkTo, nDest + nCount);
        }
    } else {
        static thread_local std::vector<uint32_t> order;
        order.resize(nCount);
        for (uint32_t i = 0; i < nCount; ++i) order[i] = nSrc + i;
        // No destination list here: results are packed from pClip and pScreen on, which already
        // start at nDest.
        m_processor.ProcessMany(streams, order.data(), nullptr, nCount, bLight, pClip, pScreen);
        if (dwOp & 0x0C) TrackVertices(pClip, pScreen, nullptr, nCount);
        // Drawing reads the screen vertices as they would come back from the
        // bytes, which are written only when someone else needs them.
        const TLLayout layout(dest.dwFVF);
        for (uint32_t i = 0; i < nCount; ++i) AsReadBack(layout, pScreen[i]);
    }
    // Marked even when the work is only held, since later held calls run after it. Code that reads
    // the values on this thread has to finish the drawing first.
    std::fill_n(dest.clipValid.begin() + nDest, nCount, uint8_t(1));
    // From now on the buffer's bytes are older than its screen array.
    dest.bBytesBehind = true;
    return Status::Ok;
}

void HeldVertices::Run()
{
    // Uses a processor of its own with the state saved at hold time, so it neither disturbs nor
    // depends on the device's. The steps match the direct path of ProcessVertices and must stay
    // the same.
    processor.Begin(state);
    const uint32_t n = uint32_t(order.size());
    processor.ProcessMany(streams, order.data(), nullptr, n, bLight, pClip, pScreen);
    const TLLayout layout(dwFVF);
    for (uint32_t i = 0; i < n; ++i) AsReadBack(layout, pScreen[i]);
}

void WriteProcessedBytes(VertexBufferData& vb)
{
    // Brings the bytes up to date when someone is about to need them. It does not wait for held
    // vertex work, so the screen array must be complete by then.
    if (!vb.bBytesBehind) return;
    vb.bBytesBehind = false;
    const TLLayout layout(vb.dwFVF);
    // Only processed vertices are written. The others have their current values in the bytes
    // already and would be overwritten with stale ones.
    for (uint32_t i = 0; i < vb.nCount; ++i)
        if (vb.clipValid[i]) WriteTLVertex(layout, vb.bytes.data() + size_t(i) * vb.nStride, vb.screen[i]);
}

Status DeviceCore::DrawBuffer(uint32_t primType, const VertexBufferData& vb, uint32_t nStart, uint32_t nVertices,
                              const uint16_t* pIndices, uint32_t nIndices, uint32_t dwFlags)
{
    if (!ValidPrim(primType)) return Status::InvalidPrimitive;
    if (uint64_t(nStart) + nVertices > vb.nCount) return Status::InvalidParams;
    // Indices count from nStart, so they are checked against the number of vertices in the call
    // and not the buffer's size.
    if (pIndices && !IndicesInRange(pIndices, nIndices, nVertices)) return Status::InvalidParams;
    VertexStreams streams;
    // The streams begin at vertex nStart, which makes vertex 0 of the call the first one used.
    if (!VertexStreams::FromFVF(vb.dwFVF, vb.bytes.data() + size_t(nStart) * vb.nStride, &streams))
        return Status::InvalidVertexFormat;
    // Untransformed buffers, and screen vertices that were never processed, have no clip-space
    // twins to use and are drawn like caller memory.
    if (!streams.IsTransformed() || vb.clip.size() != vb.nCount)
        return Draw(primType, streams, nVertices, pIndices, nIndices, dwFlags);
    // Screen vertices that ProcessVertices made keep their clip-space twins,
    // so primitives crossing the view volume are clipped properly.
    if (!HasViewport()) return Status::NoViewport;
    if (nVertices == 0) return Status::Ok;
    FloatModeGuard guard;
    Frame f;
    if (!BeginFrame(f, m_pViewport)) {
        EndFrame(f);
        return Status::NoTarget;
    }
    // The processed vertices' screen form is kept; vertices written since
    // (their bytes current) are read from the bytes.
    const uint8_t* pValid = vb.clipValid.data() + nStart;
    const ScreenVertex* pScreen = vb.screen.data() + nStart;
    // One vertex written directly is enough to need a mixed copy. If all are processed, the
    // buffer's own array is used without copying.
    if (std::find(pValid, pValid + nVertices, uint8_t(0)) != pValid + nVertices) {
        if (vb.nWorkFrom != vb.nWorkTo) FinishDrawing(); // held vertex work writes some
        static thread_local std::vector<ScreenVertex> screen;
        screen.resize(nVertices);
        for (uint32_t i = 0; i < nVertices; ++i) {
            // pValid picks the source for each vertex: the kept screen form, or the bytes.
            if (pValid[i]) screen[i] = pScreen[i];
            else m_processor.ScreenMany(streams, i, 1, &screen[i]);
        }
        pScreen = screen.data();
    }
    if (Defers(primType, (pIndices ? nIndices : nVertices) / 3)) {
        // The buffer's own vertices are read where they are (and the buffer
        // waits for the call before they change); others are copied.
        const bool bOwn = pScreen == vb.screen.data() + nStart;
        // pValid doubles as the clipping flags: processed vertices have a clip-space form to clip
        // with, the others are drawn from their screen form alone.
        HoldCall(primType, nVertices, pIndices, nIndices, vb.clip.data() + nStart, pScreen, pValid, false,
                 bOwn ? &vb : nullptr);
        if (bOwn) {
            m_pQueue->HoldBuffer(vb);
            // Makes ProcessVertices finish the held calls before it writes to this buffer again.
            vb.bDrawHeld = true;
        }
        EndFrame(f);
        return Status::Ok;
    }
    FinishDrawing(); // calls held before come first
    Status st = Assembler().Run(primType, nVertices, pIndices, nIndices, vb.clip.data() + nStart, pScreen, pValid, false);
    EndFrame(f);
    return st;
}

// ---- Execute buffers -------------------------------------------------------------------------

namespace op {
// These are Direct3D's opcode numbers as they stand in the instruction stream, so they are fixed.
enum : uint8_t { Point = 1, Line = 2, Triangle = 3, MatrixLoad = 4, MatrixMultiply = 5, StateTransform = 6,
                 StateLight = 7, StateRender = 8, ProcessVertices = 9, TextureLoad = 10, Exit = 11,
                 BranchForward = 12, Span = 13, SetStatus = 14 };
}

template <class T> static T ReadAt(const uint8_t* p)
{
    // Records can start at any byte, since their size is whatever the stream says. Copying avoids
    // misaligned reads.
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

// Runs an execute buffer: a vertex area and a stream of instructions, carried out in order. A bad
// record is skipped and leaves its error in the result, while a malformed header ends the run.
Status DeviceCore::Execute(const uint8_t* pData, uint32_t nSize, uint32_t nVertexOffset, uint32_t nVertexCount,
                           uint32_t nInstructionOffset, uint32_t nInstructionLength, ViewportObject* pViewport)
{
    if (!pData) return Status::InvalidParams;
    // The vertex layouts an execute buffer can hold all take 32 bytes.
    if (uint64_t(nVertexOffset) + uint64_t(nVertexCount) * 32 > nSize) return Status::InvalidParams;
    if (uint64_t(nInstructionOffset) + nInstructionLength > nSize) return Status::InvalidParams;
    if (!pViewport) return Status::NoViewport;
    FloatModeGuard guard;
    // The given viewport is the device's current one for the length of the run.
    ViewportObject* pSaved = m_pViewport;
    m_pViewport = pViewport;
    std::vector<ClipVertex> clip(nVertexCount, ClipVertex{});
    std::vector<ScreenVertex> screen(nVertexCount, ScreenVertex{});
    std::vector<uint8_t> useClip(nVertexCount, 0);
    // Marks the vertices that a ProcessVertices instruction has written. Primitives that name
    // others are refused, so they never draw from the zeros the arrays start with.
    std::vector<uint8_t> valid(nVertexCount, 0);
    const uint8_t* pVerts = pData + nVertexOffset;
    const uint8_t* p = pData + nInstructionOffset;
    const uint8_t* pEnd = p + nInstructionLength;
    Status result = Status::Ok;
    bool bDone = false;
    while (!bDone) {
        // The EXIT opcode ends the stream on its own: writers put the single byte 11
        // behind their last instruction.
        if (pEnd - p >= 1 && p[0] == op::Exit) break;
        // A header is four bytes: opcode, record size and a 16-bit record count.
        if (pEnd - p < 4) { result = Status::InvalidParams; break; }
        uint8_t opcode = p[0], size = p[1];
        uint16_t count = ReadAt<uint16_t>(p + 2);
        p += 4;
        // Cannot overflow: 255 times 65535 is under 17 million. What matters is that it does not
        // exceed the bytes left.
        uint64_t bytes = uint64_t(size) * count;
        if (bytes > uint64_t(pEnd - p)) { result = Status::InvalidParams; break; }
        const uint8_t* rec = p;
        // Moved on before the instruction is looked at, so each case can give up early and the
        // stream still continues at the right place.
        p += bytes;
        // If records are shorter than an instruction needs, the whole instruction is passed over.
        // Longer ones are fine, as the loops step by the stated size.
        auto records = [&](uint32_t need) -> uint32_t { return size >= need ? count : 0u; };
        switch (opcode) {
        case op::Exit: bDone = true; break;
        case op::StateRender:
            for (uint32_t i = 0; i < records(8); ++i)
                SetRenderState(ReadAt<uint32_t>(rec + i * size), ReadAt<uint32_t>(rec + i * size + 4));
            break;
        case op::StateLight:
            for (uint32_t i = 0; i < records(8); ++i)
                SetLightState(ReadAt<uint32_t>(rec + i * size), ReadAt<uint32_t>(rec + i * size + 4));
            break;
        case op::StateTransform:
            for (uint32_t i = 0; i < records(8); ++i)
                BindTransform(ReadAt<uint32_t>(rec + i * size), ReadAt<uint32_t>(rec + i * size + 4));
            break;
        case op::MatrixLoad:
            for (uint32_t i = 0; i < records(8); ++i) {
                Mat4 m;
                // Goes through a local copy: the first handle receives the matrix of the second.
                // If either is unknown, nothing changes.
                if (GetMatrix(ReadAt<uint32_t>(rec + i * size + 4), &m))
                    SetMatrix(ReadAt<uint32_t>(rec + i * size), m);
            }
            break;
        case op::MatrixMultiply:
            for (uint32_t i = 0; i < records(12); ++i) {
                // Both factors are copied out first, so the destination may be one of the sources.
                Mat4 a, b;
                if (GetMatrix(ReadAt<uint32_t>(rec + i * size + 4), &a) &&
                    GetMatrix(ReadAt<uint32_t>(rec + i * size + 8), &b))
                    SetMatrix(ReadAt<uint32_t>(rec + i * size), Multiply(a, b));
            }
            break;
        case op::ProcessVertices: {
            // Rebuilt for each such instruction, because state and matrix instructions before it
            // may have changed the transforms, lights or material.
            BuildGeometry(pViewport);
            for (uint32_t i = 0; i < records(16); ++i) {
                uint32_t flags = ReadAt<uint32_t>(rec + i * size);
                uint32_t start = ReadAt<uint16_t>(rec + i * size + 4);
                uint32_t dest = ReadAt<uint16_t>(rec + i * size + 6);
                uint32_t n = ReadAt<uint32_t>(rec + i * size + 8);
                // Source and destination ranges must both fit. With 100 vertices, a start of 90
                // and a count of 20 is skipped, and the error is reported at the end.
                if (uint64_t(start) + n > nVertexCount || uint64_t(dest) + n > nVertexCount) {
                    result = Status::InvalidParams;
                    continue;
                }
                uint32_t kind = flags & 7;
                VertexStreams streams;
                // Kind 0 reads vertices with normals to be lit, kind 1 vertices with their own
                // colours, and kind 2 finished screen vertices. Each format is 32 bytes, as the
                // size check above assumes.
                uint32_t fvf = kind == 0 ? 0x112u : (kind == 1 ? 0x1E2u : 0x1C4u);
                VertexStreams::FromFVF(fvf, pVerts, &streams);
                for (uint32_t k = 0; k < n; ++k) {
                    SourceVertex v;
                    streams.Fetch(start + k, &v);
                    uint32_t d = dest + k;
                    if (kind == 2) {
                        m_processor.ScreenFromTL(v, &screen[d]);
                        // A screen vertex has no clip-space form, so primitives using it are drawn
                        // unclipped. It also clears the flag a previous instruction may have set
                        // for this slot.
                        useClip[d] = 0;
                    } else {
                        m_processor.Process(v, kind == 0, &clip[d]);
                        screen[d] = m_processor.ToScreen(clip[d]);
                        useClip[d] = 1;
                        // Flag 8 asks for this instruction's vertices to be counted in the clip
                        // status.
                        if (flags & 8) TrackVertices(&clip[d], &screen[d], nullptr, 1);
                    }
                    valid[d] = 1;
                }
            }
            break;
        }
        case op::Point:
        case op::Line:
        case op::Triangle: {
            // A triangle record is three 16-bit indices and another 16 bits that are not read
            // here. A line is two indices, a point record a count and a first vertex.
            uint32_t need = opcode == op::Triangle ? 8 : 4;
            if (count && size < need) { result = Status::InvalidParams; break; }
            if (count == 0) break;
            if (!pViewport->bParamsSet) {
                result = Status::NoViewport;
                break;
            }
            FinishDrawing(); // calls held before come first
            Frame f;
            // Each primitive instruction begins its own frame, so state set between two of them
            // takes effect for the second.
            if (!BeginFrame(f, pViewport)) {
                EndFrame(f);
                result = Status::NoTarget;
                break;
            }
            Assembly assembly = Assembler();
            for (uint32_t i = 0; i < count; ++i) {
                const uint8_t* r = rec + i * size;
                if (opcode == op::Triangle) {
                    uint32_t a = ReadAt<uint16_t>(r), b = ReadAt<uint16_t>(r + 2), c = ReadAt<uint16_t>(r + 4);
                    if (a >= nVertexCount || b >= nVertexCount || c >= nVertexCount || !valid[a] || !valid[b] ||
                        !valid[c]) {
                        result = Status::InvalidParams;
                        continue;
                    }
                    const ClipVertex* cv[3] = {&clip[a], &clip[b], &clip[c]};
                    const ScreenVertex* sv[3] = {&screen[a], &screen[b], &screen[c]};
                    // Clipping needs a clip-space form for every corner, so one screen vertex
                    // turns it off for the triangle.
                    assembly.Triangle(cv, sv, useClip[a] && useClip[b] && useClip[c]);
                } else if (opcode == op::Line) {
                    uint32_t a = ReadAt<uint16_t>(r), b = ReadAt<uint16_t>(r + 2);
                    if (a >= nVertexCount || b >= nVertexCount || !valid[a] || !valid[b]) {
                        result = Status::InvalidParams;
                        continue;
                    }
                    const ClipVertex* cv[2] = {&clip[a], &clip[b]};
                    const ScreenVertex* sv[2] = {&screen[a], &screen[b]};
                    assembly.Line(cv, sv, useClip[a] && useClip[b]);
                } else {
                    // A run of points. The part beyond the last vertex is cut off, and vertices
                    // never processed are left out without an error.
                    uint32_t n = ReadAt<uint16_t>(r), first = ReadAt<uint16_t>(r + 2);
                    for (uint32_t k = first; k < first + n && k < nVertexCount; ++k)
                        if (valid[k]) assembly.Point(&clip[k], &screen[k], useClip[k] != 0);
                }
            }
            EndFrame(f);
            break;
        }
        // Accepted and passed over, so that buffers containing them still run to the end.
        case op::TextureLoad:
        case op::Span:
        case op::SetStatus:
            break;
        case op::BranchForward:
        default:
            // Branches are not written by the game; anything unknown ends the buffer.
            result = Status::Unsupported;
            bDone = true;
            break;
        }
        if (p >= pEnd && !bDone) break; // ran off the end without EXIT
    }
    // Puts the earlier viewport back. If there was none, the one just used stays current.
    m_pViewport = pSaved ? pSaved : pViewport;
    return result;
}

Status DeviceCore::Clear(ViewportObject* pViewport, const int32_t* pRects, uint32_t nRects, uint32_t dwFlags,
                         uint32_t dwColor, float z)
{
    if (!pRects && nRects) return Status::InvalidParams;
    // A frame begins: its calls are held again, whatever the last frame's ended with. A
    // frame may clear several viewports: the first one's clear counts the frames.
    if (m_pQueue) m_pQueue->HoldAgain(reinterpret_cast<uintptr_t>(pViewport) ^ reinterpret_cast<uintptr_t>(m_pTarget) * 31u);
    FloatModeGuard guard;
    Frame f;
    // Only the surfaces are needed here, not geometry or raster state, so this locks them directly
    // instead of calling BeginFrame. Nothing is locked yet on this return.
    if (!m_pTarget || !m_pTarget->LockPixels(&f.target)) return Status::NoTarget;
    f.bTarget = true;
    if (m_pDepth && m_pDepth->LockPixels(&f.depth)) f.bDepth = true;
    // The rows must hold 16 bits a pixel. Otherwise the depth part of the clear is left out and
    // the colour part still runs.
    bool bDepthOk = f.bDepth && f.depth.pixels.pBits && f.depth.pixels.nPitch >= f.depth.pixels.nWidth * 2;
    m_raster.SetTarget(f.target.pixels, bDepthOk ? &f.depth.pixels : nullptr);
    // A rectangle is four numbers: left, top, right, bottom, the last two exclusive. With no
    // rectangles nothing is cleared.
    for (uint32_t i = 0; i < nRects; ++i) {
        int32_t l = pRects[i * 4], t = pRects[i * 4 + 1], r = pRects[i * 4 + 2], b = pRects[i * 4 + 3];
        // Keeps the clear inside the viewport: 0, 0, 640, 480 with a viewport of 200 by 100 at
        // 100, 50 becomes 100, 50, 300, 150.
        if (pViewport && pViewport->bParamsSet) {
            const ViewportParams& vp = pViewport->params;
            l = std::max(l, vp.x);
            t = std::max(t, vp.y);
            r = int32_t(std::min<int64_t>(r, int64_t(vp.x) + vp.width));
            b = int32_t(std::min<int64_t>(b, int64_t(vp.y) + vp.height));
        }
        // Rectangles that were empty, or lie wholly outside the viewport, end up here.
        if (l >= r || t >= b) continue;
        // Flag 1 clears the colours and flag 2 the depth; both may be given together.
        if (dwFlags & 1) m_raster.ClearTarget(l, t, r, b, dwColor);
        if ((dwFlags & 2) && bDepthOk) m_raster.ClearDepth(l, t, r, b, z);
    }
    EndFrame(f);
    return Status::Ok;
}

} // namespace kvd3d
