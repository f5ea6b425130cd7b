// The Direct3D objects: IDirect3D/2/3 on the DirectDraw object, the device with
// its three interface versions, textures on texture surfaces, materials,
// lights, viewports, execute buffers and vertex buffers. Drawing is done by
// DeviceCore; this file speaks the interfaces and reaches surface memory.
#include "win/d3d.h"
#include "win/ddlayer.h"
#include "win/devicedesc.h"

#include "DeviceCore.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

using namespace kvd3d;

// Our own identifiers: nothing outside the process compares them.
#define KV_D3D_GUID(name, n) \
    const GUID name = {0x6b760d30u + (n), 0x3d3du, 0x4b56u, {0x80, 0x1e, 0x4b, 0x6f, 0x6c, 0x76, 0x61, 0x6e}}
// The identifiers differ only in their first field, which is the base plus n: n = 1 gives
// 0x6b760d31 and n = 21 gives 0x6b760d45. A new interface needs an n not used in this list, or two
// GUIDs compare equal and QueryInterface takes the wrong branch.
KV_D3D_GUID(IID_IDirect3D, 1);
KV_D3D_GUID(IID_IDirect3D2, 2);
KV_D3D_GUID(IID_IDirect3D3, 3);
KV_D3D_GUID(IID_IDirect3DDevice, 4);
KV_D3D_GUID(IID_IDirect3DDevice2, 5);
KV_D3D_GUID(IID_IDirect3DDevice3, 6);
KV_D3D_GUID(IID_IDirect3DTexture, 7);
KV_D3D_GUID(IID_IDirect3DTexture2, 8);
KV_D3D_GUID(IID_IDirect3DMaterial, 9);
KV_D3D_GUID(IID_IDirect3DMaterial2, 10);
KV_D3D_GUID(IID_IDirect3DMaterial3, 11);
KV_D3D_GUID(IID_IDirect3DLight, 12);
KV_D3D_GUID(IID_IDirect3DViewport, 13);
KV_D3D_GUID(IID_IDirect3DViewport2, 14);
KV_D3D_GUID(IID_IDirect3DViewport3, 15);
KV_D3D_GUID(IID_IDirect3DExecuteBuffer, 16);
KV_D3D_GUID(IID_IDirect3DVertexBuffer, 17);
KV_D3D_GUID(IID_IDirect3DRampDevice, 18);
KV_D3D_GUID(IID_IDirect3DRGBDevice, 19);
KV_D3D_GUID(IID_IDirect3DMMXDevice, 20);
KV_D3D_GUID(IID_IDirect3DHALDevice, 21);

// Process-wide total over the devices. CDevice::Finish adds the growth of its own core's count, so
// several devices can feed it without counting pixels twice.
static std::atomic<uint64_t> g_nPixelsWritten{0};
uint64_t KvD3DPixelsWritten() { return g_nPixelsWritten.load(); }
// Counts successful BeginScene calls across devices; a refused nested call is not counted.
static std::atomic<uint64_t> g_nScenesBegun{0};
uint64_t KvD3DScenesBegun() { return g_nScenesBegun.load(); }

namespace {

// The one place where core results become HRESULTs. CDevice::Finish uses it after draws and
// clears, and may put an execute error in its place; CVertexBuffer::ProcessVertices calls it
// directly.
HRESULT ToHResult(Status s)
{
    switch (s) {
    case Status::Ok: return D3D_OK;
    case Status::InvalidParams: return DDERR_INVALIDPARAMS;
    case Status::InvalidVertexFormat: return D3DERR_INVALIDVERTEXFORMAT;
    case Status::InvalidPrimitive: return D3DERR_INVALIDPRIMITIVETYPE;
    case Status::NoViewport: return D3DERR_NOCURRENTVIEWPORT;
    case Status::NoTarget: return DDERR_SURFACELOST;
    case Status::Unsupported: return DDERR_UNSUPPORTED;
    }
    // Reached when the value matches none of the cases, so a Status added to the enum without a
    // case here comes out as a general failure.
    return E_FAIL;
}

// Copies the matrix bytes unchanged, so element order is the same on both sides and no
// transposition happens. It relies on D3DMATRIX being at least as large as Mat4's m array; ToD3D
// relies on the reverse.
Mat4 FromD3D(const D3DMATRIX& m)
{
    Mat4 r;
    std::memcpy(r.m, &m, sizeof(r.m));
    return r;
}
D3DMATRIX ToD3D(const Mat4& m)
{
    D3DMATRIX r;
    std::memcpy(&r, m.m, sizeof(r));
    return r;
}

// A surface format the rasteriser can read or write.
PixelFormat FormatOf(const DDPIXELFORMAT& pf)
{
    // Palette flags are tested before DDPF_RGB because a palettised surface normally carries both
    // flags; testing RGB first would send it into the bit-count switch, which has no case for 8 or
    // 4 bits.
    if (pf.dwFlags & DDPF_PALETTEINDEXED8) return PixelFormat::P8;
    if (pf.dwFlags & DDPF_PALETTEINDEXED4) return PixelFormat::P4;
    if (!(pf.dwFlags & DDPF_RGB)) return PixelFormat::Unknown;
    // Alpha masks are looked at only when the format says it has alpha, since dwRGBAlphaBitMask
    // has no meaning without DDPF_ALPHAPIXELS.
    bool alpha = (pf.dwFlags & DDPF_ALPHAPIXELS) != 0;
    switch (pf.dwRGBBitCount) {
    case 16:
        if (pf.dwRBitMask == 0xF800 && pf.dwGBitMask == 0x07E0 && pf.dwBBitMask == 0x001F) return PixelFormat::R5G6B5;
        // With the 5-5-5 masks, the top bit is alpha only when the flag is set and the mask is
        // 0x8000; otherwise the format becomes X1R5G5B5. The 4-4-4 layout below has no such
        // fallback: without the alpha flag it is Unknown.
        if (pf.dwRBitMask == 0x7C00 && pf.dwGBitMask == 0x03E0 && pf.dwBBitMask == 0x001F)
            return (alpha && pf.dwRGBAlphaBitMask == 0x8000) ? PixelFormat::A1R5G5B5 : PixelFormat::X1R5G5B5;
        if (pf.dwRBitMask == 0x0F00 && pf.dwGBitMask == 0x00F0 && pf.dwBBitMask == 0x000F && alpha)
            return PixelFormat::A4R4G4B4;
        return PixelFormat::Unknown;
    case 24:
        return (pf.dwRBitMask == 0xFF0000 && pf.dwGBitMask == 0xFF00 && pf.dwBBitMask == 0xFF) ? PixelFormat::R8G8B8
                                                                                                 : PixelFormat::Unknown;
    case 32:
        // The same choice as for 5-5-5: masks for 8-8-8 with alpha mask 0xFF000000 give A8R8G8B8,
        // and without usable alpha the top byte is ignored as X8R8G8B8.
        if (pf.dwRBitMask == 0xFF0000 && pf.dwGBitMask == 0xFF00 && pf.dwBBitMask == 0xFF)
            return (alpha && pf.dwRGBAlphaBitMask == 0xFF000000u) ? PixelFormat::A8R8G8B8 : PixelFormat::X8R8G8B8;
        return PixelFormat::Unknown;
    default: return PixelFormat::Unknown;
    }
}

// The colours of a palettised surface's palette as 0xFFRRGGBB; entries
// without a palette (or beyond a short one) stay black.
void ReadPalette(IDirectDrawSurface* surface, PixelFormat format, uint32_t* pOut)
{
    // The 256 entries are filled first so that the early returns below, and the entries past a
    // 16-colour palette, leave defined opaque black.
    std::fill(pOut, pOut + 256, 0xFF000000u);
    IDirectDrawPalette* pal = nullptr;
    if (FAILED(surface->GetPalette(&pal)) || !pal) return;
    PALETTEENTRY entries[256] = {};
    DWORD count = format == PixelFormat::P4 ? 16 : 256;
    HRESULT hr = pal->GetEntries(0, 0, count, entries);
    // An 8-bit surface may carry a palette of 16 entries, for which asking for 256 fails. The
    // retry also sets count to 16, so the loop at the end converts just the entries that were
    // read.
    if (FAILED(hr) && count == 256) hr = pal->GetEntries(0, 0, count = 16, entries);
    // GetPalette handed out a reference. It is given back here, before the failure check, so both
    // outcomes release it.
    pal->Release();
    if (FAILED(hr)) return;
    for (DWORD i = 0; i < count; ++i)
        pOut[i] = 0xFF000000u | uint32_t(entries[i].peRed) << 16 | uint32_t(entries[i].peGreen) << 8 | entries[i].peBlue;
}

// Colour memory of a surface: the render target or a texture (only textures
// may be palettised; the rasteriser never draws into a palettised surface).
class SurfaceColour final : public PixelSource {
public:
    // Holds a plain pointer without counting it. The owner keeps the surface alive: CDevice
    // through m_pTarget, while a CTexture belongs to its surface.
    explicit SurfaceColour(IDirectDrawSurface* s) : m_pSurface(s) {}
    bool LockPixels(TextureView* pView) override
    {
        KvSurfaceMemory mem;
        // Memory is asked for at each lock and not cached, so a surface whose bits have moved, or
        // that was exchanged through m_pSurface, is picked up at the next call.
        if (!m_pSurface || !KvGetSurfaceMemory(m_pSurface, &mem)) return false;
        PixelFormat f = FormatOf(mem.format);
        if (f == PixelFormat::Unknown || !mem.pBits) return false;
        pView->pixels.pBits = mem.pBits;
        pView->pixels.nPitch = mem.lPitch;
        // The cap of 1048576 keeps the conversion from DWORD to int32_t from turning a huge size
        // negative. The height gets the same treatment.
        pView->pixels.nWidth = int32_t(std::min<DWORD>(mem.dwWidth, 1u << 20));
        pView->pixels.nHeight = int32_t(std::min<DWORD>(mem.dwHeight, 1u << 20));
        pView->pixels.format = f;
        DDCOLORKEY key;
        // A failing GetColorKey is the normal case of a surface without a source key, so it
        // switches keying off and does not fail the lock.
        pView->bColorKey = SUCCEEDED(m_pSurface->GetColorKey(DDCKEY_SRCBLT, &key));
        if (pView->bColorKey) {
            pView->dwKeyLow = key.dwColorSpaceLowValue;
            // The upper bound is raised to the lower one when it is smaller. Low 0x1F with high 0
            // becomes the range 0x1F to 0x1F, a single colour, and not an empty range.
            pView->dwKeyHigh = std::max(key.dwColorSpaceLowValue, key.dwColorSpaceHighValue);
        }
        if (IsPalettised(f)) {
            // The palette is read again at each lock, so changed entries take effect. The view
            // points into this object's m_palette, which means the next lock of the same object
            // overwrites the colours an earlier view refers to.
            ReadPalette(m_pSurface, f, m_palette);
            pView->pPalette = m_palette;
        }
        return pView->pixels.IsValid();
    }
    // LockPixels takes nothing that has to be given back: it fills in a view, and the palette
    // reference is already released by ReadPalette.
    void UnlockPixels() override {}
    IDirectDrawSurface* m_pSurface;
    uint32_t m_palette[256] = {}; // the palette's colours while locked
};

// The Z-buffer attached to the render target, if any: 16, 24 or 32 bits.
class SurfaceDepth final : public PixelSource {
public:
    // Keeps the render target, not the Z-buffer. The attachment is looked up at each lock, so a
    // Z-buffer attached or replaced later is found without telling the device.
    explicit SurfaceDepth(IDirectDrawSurface* target) : m_pTarget(target) {}
    bool LockPixels(TextureView* pView) override
    {
        if (!m_pTarget) return false;
        DDSCAPS caps = {DDSCAPS_ZBUFFER};
        IDirectDrawSurface* z = nullptr;
        // A target without a Z-buffer ends here with false. That is an ordinary setup, not an
        // error of the surface.
        if (FAILED(m_pTarget->GetAttachedSurface(&caps, &z)) || !z) return false;
        KvSurfaceMemory mem;
        bool ok = KvGetSurfaceMemory(z, &mem);
        z->Release(); // the target keeps it alive
        // The depth flag is checked as well as the memory, because the bit depth read below is
        // meaningful only in a Z-buffer format.
        if (!ok || !mem.pBits || !(mem.format.dwFlags & DDPF_ZBUFFER)) return false;
        PixelFormat f;
        switch (mem.format.dwZBufferBitDepth) {
        case 16: f = PixelFormat::Depth16; break;
        case 24: f = PixelFormat::Depth24; break;
        case 32: f = PixelFormat::Depth32; break;
        default: return false;
        }
        pView->pixels.pBits = mem.pBits;
        pView->pixels.nPitch = mem.lPitch;
        pView->pixels.nWidth = int32_t(std::min<DWORD>(mem.dwWidth, 1u << 20));
        pView->pixels.nHeight = int32_t(std::min<DWORD>(mem.dwHeight, 1u << 20));
        pView->pixels.format = f;
        return pView->pixels.IsValid();
    }
    void UnlockPixels() override {}
    IDirectDrawSurface* m_pTarget;
};

// Reference counting for classes with a single interface chain. Classes that implement several
// unrelated interfaces, such as CMaterial and CDevice, write their own, since one AddRef must then
// serve several bases.
template <class Base> class RefCounted : public Base {
public:
    ULONG AddRef() override { return ++m_nRef; }
    ULONG Release() override
    {
        // The new count is kept in a local because the object, and m_nRef with it, is gone after
        // the delete.
        ULONG n = --m_nRef;
        if (n == 0) delete this;
        return n;
    }
protected:
    // Starts at 1: the object is born owned by whoever created it, so the Create methods hand it
    // out without another AddRef.
    std::atomic<ULONG> m_nRef{1};
};

class CDirect3D;
class CDevice;

// ---- Materials -----------------------------------------------------------------------------------

class CMaterial final : public IDirect3DMaterial, public IDirect3DMaterial2, public IDirect3DMaterial3 {
public:
    // The handle table gets the address of m_material, so a later SetMaterial is seen through the
    // handle without registering again. The destructor must take the handle out before that
    // address dies.
    CMaterial() { m_hHandle = DeviceCore::RegisterMaterial(&m_material); }
    ~CMaterial() { DeviceCore::UnregisterMaterial(m_hHandle); }
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        // Each interface is a separate base at its own address, so the cast must name the one
        // asked for. IUnknown gets the IDirect3DMaterial base every time, which keeps COM identity
        // comparisons working.
        if (riid == IID_IUnknown || riid == IID_IDirect3DMaterial) *ppv = static_cast<IDirect3DMaterial*>(this);
        else if (riid == IID_IDirect3DMaterial2) *ppv = static_cast<IDirect3DMaterial2*>(this);
        else if (riid == IID_IDirect3DMaterial3) *ppv = static_cast<IDirect3DMaterial3*>(this);
        else { *ppv = nullptr; return E_NOINTERFACE; }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_nRef; }
    ULONG Release() override
    {
        ULONG n = --m_nRef;
        if (n == 0) delete this;
        return n;
    }
    // Stores the material twice: m_desc as given, for GetMaterial, and the parts used for lighting
    // in m_material. Both are written here, so the two agree. A wrong dwSize leaves the old
    // material in place.
    HRESULT SetMaterial(LPD3DMATERIAL m) override
    {
        if (!m || m->dwSize != sizeof(D3DMATERIAL)) return DDERR_INVALIDPARAMS;
        m_desc = *m;
        auto copy = [](float* dst, const D3DCOLORVALUE& c) { dst[0] = c.r; dst[1] = c.g; dst[2] = c.b; dst[3] = c.a; };
        copy(m_material.params.diffuse, m->diffuse);
        copy(m_material.params.ambient, m->ambient);
        copy(m_material.params.specular, m->specular);
        copy(m_material.params.emissive, m->emissive);
        m_material.params.power = m->power;
        m_material.dwRampSize = m->dwRampSize;
        return D3D_OK;
    }
    HRESULT GetMaterial(LPD3DMATERIAL m) override
    {
        if (!m || m->dwSize != sizeof(D3DMATERIAL)) return DDERR_INVALIDPARAMS;
        *m = m_desc;
        return D3D_OK;
    }
    HRESULT GetHandle(LPDIRECT3DDEVICE d, LPD3DMATERIALHANDLE p) override { return Handle(d != nullptr, p); }
    HRESULT GetHandle(LPDIRECT3DDEVICE2 d, LPD3DMATERIALHANDLE p) override { return Handle(d != nullptr, p); }
    HRESULT GetHandle(LPDIRECT3DDEVICE3 d, LPD3DMATERIALHANDLE p) override { return Handle(d != nullptr, p); }

    const D3DMATERIAL& Desc() const { return m_desc; }

private:
    // The device is required but not used: handles are shared by the devices, so one material
    // yields the same number on each of them.
    HRESULT Handle(bool bDevice, LPD3DMATERIALHANDLE p)
    {
        if (!bDevice || !p) return DDERR_INVALIDPARAMS;
        *p = m_hHandle;
        return D3D_OK;
    }
    std::atomic<ULONG> m_nRef{1};
    MaterialObject m_material;
    // dwSize is filled from the start, so GetMaterial before a first SetMaterial returns a valid,
    // all-zero description.
    D3DMATERIAL m_desc = {sizeof(D3DMATERIAL), {}, {}, {}, {}, 0, 0, 0};
    uint32_t m_hHandle = 0;
};

// ---- Lights -------------------------------------------------------------------------------------

class CLight final : public RefCounted<IDirect3DLight> {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDirect3DLight) {
            *ppv = static_cast<IDirect3DLight*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT SetLight(LPD3DLIGHT l) override
    {
        // Two sizes are accepted: the full D3DLIGHT2, and the older structure that ends where
        // dwFlags begins. Fields before that point are laid out alike, which lets one code path
        // read both.
        if (!l || (l->dwSize != sizeof(D3DLIGHT2) && l->dwSize != offsetof(D3DLIGHT2, dwFlags)))
            return DDERR_INVALIDPARAMS;
        if (l->dltType < D3DLIGHT_POINT || l->dltType > D3DLIGHT_PARALLELPOINT) return DDERR_INVALIDPARAMS;
        // Cleared first because the short form does not cover dwFlags. Without this, flags from an
        // earlier long SetLight would remain in m_desc.
        std::memset(&m_desc, 0, sizeof(m_desc));
        std::memcpy(&m_desc, l, l->dwSize);
        LightParams& p = m_light.params;
        p.nType = int32_t(l->dltType);
        p.color[0] = l->dcvColor.r; p.color[1] = l->dcvColor.g; p.color[2] = l->dcvColor.b; p.color[3] = l->dcvColor.a;
        p.position[0] = l->dvPosition.x; p.position[1] = l->dvPosition.y; p.position[2] = l->dvPosition.z;
        p.direction[0] = l->dvDirection.x; p.direction[1] = l->dvDirection.y; p.direction[2] = l->dvDirection.z;
        p.range = l->dvRange;
        p.falloff = l->dvFalloff;
        p.att0 = l->dvAttenuation0;
        p.att1 = l->dvAttenuation1;
        p.att2 = l->dvAttenuation2;
        p.theta = l->dvTheta;
        p.phi = l->dvPhi;
        // The short form has no flags, so dwFlags must not be read from it: it lies past the
        // caller's structure. Such a light counts as active and keeps its specular part, while the
        // long form decides both through its bits.
        bool bHasFlags = l->dwSize == sizeof(D3DLIGHT2);
        p.bActive = !bHasFlags || (l->dwFlags & D3DLIGHT_ACTIVE);
        p.bNoSpecular = bHasFlags && (l->dwFlags & D3DLIGHT_NO_SPECULAR);
        return D3D_OK;
    }
    HRESULT GetLight(LPD3DLIGHT l) override
    {
        if (!l || (l->dwSize != sizeof(D3DLIGHT2) && l->dwSize != offsetof(D3DLIGHT2, dwFlags)))
            return DDERR_INVALIDPARAMS;
        // The copy overwrites dwSize with the size last given to SetLight, or 0 if there was none.
        // The caller's size is kept aside and put back, as it also decides how many bytes are
        // copied.
        DWORD size = l->dwSize;
        std::memcpy(l, &m_desc, size);
        l->dwSize = size;
        return D3D_OK;
    }
    LightObject m_light;
    D3DLIGHT2 m_desc = {};
};

// ---- Viewports ---------------------------------------------------------------------------------------

class CViewport final : public RefCounted<IDirect3DViewport3> {
public:
    ~CViewport()
    {
        // Gives back the reference AddLight took for each entry.
        for (CLight* l : m_lights) l->Release();
    }
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDirect3DViewport || riid == IID_IDirect3DViewport2 ||
            riid == IID_IDirect3DViewport3) {
            *ppv = static_cast<IDirect3DViewport3*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT GetViewport(LPD3DVIEWPORT d) override
    {
        if (!d || d->dwSize != sizeof(D3DVIEWPORT)) return DDERR_INVALIDPARAMS;
        if (!m_core.bParamsSet) return D3DERR_VIEWPORTDATANOTSET;
        const ViewportParams& p = m_core.params;
        d->dwX = DWORD(p.x); d->dwY = DWORD(p.y); d->dwWidth = DWORD(p.width); d->dwHeight = DWORD(p.height);
        // The old structure describes a clip volume centred on the origin, so half the width and
        // height are reported. A volume set off-centre through SetViewport2 loses its clipX and
        // clipY here; GetViewport2 returns them.
        d->dvMaxX = p.clipWidth / 2; d->dvMaxY = p.clipHeight / 2;
        // Pixels per clip unit, derived and not stored: a 640 pixel viewport with a clip width of
        // 2 gives 320.
        d->dvScaleX = p.clipWidth != 0 ? float(p.width) / p.clipWidth : 0;
        d->dvScaleY = p.clipHeight != 0 ? float(p.height) / p.clipHeight : 0;
        d->dvMinZ = p.minZ; d->dvMaxZ = p.maxZ;
        return D3D_OK;
    }
    HRESULT SetViewport(LPD3DVIEWPORT d) override
    {
        // Negated comparisons also refuse NaN, which a plain "<= 0" test would let through.
        if (!d || d->dwSize != sizeof(D3DVIEWPORT) || !(d->dvMaxX > 0) || !(d->dvMaxY > 0)) return DDERR_INVALIDPARAMS;
        // Turns the half extents into a corner and a size. dvMaxX = 1 and dvMaxY = 0.75 become
        // clipX = -1, clipY = 0.75, width 2 and height 1.5. The caller's dvScaleX and dvScaleY are
        // not used.
        return Set(d->dwX, d->dwY, d->dwWidth, d->dwHeight, -d->dvMaxX, d->dvMaxY, 2 * d->dvMaxX, 2 * d->dvMaxY,
                   d->dvMinZ, d->dvMaxZ);
    }
    HRESULT GetViewport2(LPD3DVIEWPORT2 d) override
    {
        if (!d || d->dwSize != sizeof(D3DVIEWPORT2)) return DDERR_INVALIDPARAMS;
        if (!m_core.bParamsSet) return D3DERR_VIEWPORTDATANOTSET;
        const ViewportParams& p = m_core.params;
        d->dwX = DWORD(p.x); d->dwY = DWORD(p.y); d->dwWidth = DWORD(p.width); d->dwHeight = DWORD(p.height);
        d->dvClipX = p.clipX; d->dvClipY = p.clipY; d->dvClipWidth = p.clipWidth; d->dvClipHeight = p.clipHeight;
        d->dvMinZ = p.minZ; d->dvMaxZ = p.maxZ;
        return D3D_OK;
    }
    HRESULT SetViewport2(LPD3DVIEWPORT2 d) override
    {
        if (!d || d->dwSize != sizeof(D3DVIEWPORT2)) return DDERR_INVALIDPARAMS;
        return Set(d->dwX, d->dwY, d->dwWidth, d->dwHeight, d->dvClipX, d->dvClipY, d->dvClipWidth, d->dvClipHeight,
                   d->dvMinZ, d->dvMaxZ);
    }
    HRESULT SetBackground(D3DMATERIALHANDLE h) override
    {
        // Handle 0 is allowed and means no background; other handles must be registered at this
        // moment. The material is not counted, so Clear looks the handle up again.
        if (h && !DeviceCore::LookupMaterial(h)) return DDERR_INVALIDPARAMS;
        m_core.hBackground = h;
        return D3D_OK;
    }
    HRESULT GetBackground(LPD3DMATERIALHANDLE p, LPBOOL pValid) override
    {
        if (!p || !pValid) return DDERR_INVALIDPARAMS;
        *p = m_core.hBackground;
        *pValid = m_core.hBackground != 0;
        return D3D_OK;
    }
    HRESULT Clear(DWORD count, LPD3DRECT rects, DWORD flags) override
    {
        // Without a background, or when its material has since been destroyed, the clear colour
        // stays 0.
        D3DCOLOR color = 0;
        if (MaterialObject* m = m_core.hBackground ? DeviceCore::LookupMaterial(m_core.hBackground) : nullptr) {
            // Clamps to 0..1 and then truncates: 0.5 gives 127, 1.5 gives 255, and a negative
            // value gives 0. NaN fails the first comparison and also becomes 0, which avoids
            // converting it to an integer.
            auto ch = [](float v) { return DWORD(v > 0.0f ? (v < 1.0f ? v * 255.0f : 255.0f) : 0.0f); };
            const float* d = m->params.diffuse;
            color = ch(d[3]) << 24 | ch(d[0]) << 16 | ch(d[1]) << 8 | ch(d[2]);
        }
        // The old call has no colour or depth of its own, so the background colour and the
        // farthest depth, 1.0, are used. The other flag bits are masked off because this version
        // knows just target and Z-buffer.
        return Clear2(count, rects, flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER), color, 1.0f, 0);
    }
    HRESULT Clear2(DWORD count, LPD3DRECT rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD) override;
    HRESULT AddLight(LPDIRECT3DLIGHT light) override
    {
        if (!light) return DDERR_INVALIDPARAMS;
        CLight* l = static_cast<CLight*>(light);
        // A light may be in the list once. A duplicate would be lit twice, and DeleteLight would
        // take out just one of the two.
        if (std::find(m_lights.begin(), m_lights.end(), l) != m_lights.end()) return DDERR_INVALIDPARAMS;
        l->AddRef();
        m_lights.push_back(l);
        Sync();
        return D3D_OK;
    }
    HRESULT DeleteLight(LPDIRECT3DLIGHT light) override
    {
        auto it = std::find(m_lights.begin(), m_lights.end(), static_cast<CLight*>(light));
        if (!light || it == m_lights.end()) return DDERR_INVALIDPARAMS;
        CLight* l = *it;
        m_lights.erase(it);
        // The order matters: the core's list holds pointers into the light objects, so it is
        // rebuilt before Release, which may destroy this light.
        Sync();
        l->Release();
        return D3D_OK;
    }
    HRESULT NextLight(LPDIRECT3DLIGHT ref, LPDIRECT3DLIGHT* pp, DWORD flags) override
    {
        if (!pp) return DDERR_INVALIDPARAMS;
        *pp = nullptr;
        CLight* found = nullptr;
        if (flags == D3DNEXT_HEAD) found = m_lights.empty() ? nullptr : m_lights.front();
        else if (flags == D3DNEXT_TAIL) found = m_lights.empty() ? nullptr : m_lights.back();
        else if (flags == D3DNEXT_NEXT) {
            // Searching for ref first means an unknown or null light ends in DDERR_NOTFOUND, as
            // does the last light of the list. That result is how a caller walking the list learns
            // that it is done.
            auto it = std::find(m_lights.begin(), m_lights.end(), static_cast<CLight*>(ref));
            if (ref && it != m_lights.end() && it + 1 != m_lights.end()) found = *(it + 1);
        } else return DDERR_INVALIDPARAMS;
        if (!found) return DDERR_NOTFOUND;
        found->AddRef();
        *pp = found;
        return D3D_OK;
    }

    // Rebuilds the core's light list from m_lights in the same order. It points at each light's
    // own m_light, so changes by SetLight need no new Sync; changes to m_lights do.
    void Sync()
    {
        m_core.lights.clear();
        for (CLight* l : m_lights) m_core.lights.push_back(&l->m_light);
    }

    // What the core sees of this viewport. The device passes its address on as the current
    // viewport, so the address must hold until Remove clears that.
    ViewportObject m_core;
    // One counted reference per entry; m_core.lights is the uncounted mirror of it.
    std::vector<CLight*> m_lights;
    CDevice* m_pDevice = nullptr; // the device it was added to (not counted)

private:
    HRESULT Set(DWORD x, DWORD y, DWORD w, DWORD h, float cx, float cy, float cw, float ch, float minZ, float maxZ)
    {
        // The limit of 1048576 on position and size keeps the int32_t conversions positive and
        // lets x + width stay far from overflow.
        if (w == 0 || h == 0 || w > (1u << 20) || h > (1u << 20) || x > (1u << 20) || y > (1u << 20))
            return DDERR_INVALIDPARAMS;
        // Written so that NaN fails too. The checks come before the first assignment, so a refused
        // call leaves the previous viewport intact. Positive clip sizes also keep later divisions
        // by them defined.
        if (!(cw > 0) || !(ch > 0) || !(maxZ > minZ)) return DDERR_INVALIDPARAMS;
        ViewportParams& p = m_core.params;
        p.x = int32_t(x); p.y = int32_t(y); p.width = int32_t(w); p.height = int32_t(h);
        p.clipX = cx; p.clipY = cy; p.clipWidth = cw; p.clipHeight = ch; p.minZ = minZ; p.maxZ = maxZ;
        m_core.bParamsSet = true;
        return D3D_OK;
    }
};

// ---- Textures --------------------------------------------------------------------------------------

// The texture interfaces of a texture surface: one object per surface, kept in
// the surface's extension slot; its references are the surface's.
class CTexture final : public IDirect3DTexture, public IDirect3DTexture2 {
public:
    // Takes no reference to the surface. The surface owns this object through its extension slot,
    // and a counted pointer back would keep both alive for good.
    explicit CTexture(IDirectDrawSurface* s) : m_source(s)
    {
        m_object.pSource = &m_source;
        m_hHandle = DeviceCore::RegisterTexture(&m_object);
    }
    ~CTexture() { DeviceCore::UnregisterTexture(m_hHandle); }
    // Interfaces other than the two texture ones, IUnknown among them, go to the surface. Texture
    // and surface thus behave as one COM object with one identity.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IDirect3DTexture) *ppv = static_cast<IDirect3DTexture*>(this);
        else if (riid == IID_IDirect3DTexture2) *ppv = static_cast<IDirect3DTexture2*>(this);
        else return m_source.m_pSurface->QueryInterface(riid, ppv);
        AddRef();
        return S_OK;
    }
    // Counting is passed on to the surface, so a held texture interface keeps the surface alive,
    // and Release must not delete the texture itself.
    ULONG AddRef() override { return m_source.m_pSurface->AddRef(); }
    ULONG Release() override { return m_source.m_pSurface->Release(); }
    HRESULT GetHandle(LPDIRECT3DDEVICE d, LPD3DTEXTUREHANDLE p) override { return Handle(d != nullptr, p); }
    HRESULT GetHandle(LPDIRECT3DDEVICE2 d, LPD3DTEXTUREHANDLE p) override { return Handle(d != nullptr, p); }
    HRESULT Load(LPDIRECT3DTEXTURE src) override
    {
        return src ? LoadFrom(static_cast<CTexture*>(src)) : DDERR_INVALIDPARAMS;
    }
    HRESULT Load(LPDIRECT3DTEXTURE2 src) override
    {
        return src ? LoadFrom(static_cast<CTexture*>(src)) : DDERR_INVALIDPARAMS;
    }
    HRESULT Unload() override { return D3D_OK; }

    // What the core binds and what the texture handle leads to. It reaches the pixels through
    // m_source.
    TextureObject m_object;

    // Matches the callback form KvSetSurfaceExtension takes, and is the one place where a CTexture
    // is deleted.
    static void Destroy(void* p) { delete static_cast<CTexture*>(p); }

private:
    HRESULT Handle(bool bDevice, LPD3DTEXTUREHANDLE p)
    {
        if (!bDevice || !p) return DDERR_INVALIDPARAMS;
        *p = m_hHandle;
        return D3D_OK;
    }
    HRESULT LoadFrom(CTexture* src)
    {
        // Copies the source surface's pixels when both have the same size and
        // format, and a palettised source's colours into the palette of this one.
        // Triangles held back for the drawing threads see the old pixels.
        FinishDrawing();
        TextureView from, to;
        // Nothing needs unlocking on the early returns, because SurfaceColour's UnlockPixels does
        // nothing.
        if (!src->m_source.LockPixels(&from) || !m_source.LockPixels(&to)) return DDERR_INVALIDPARAMS;
        if (from.pixels.format != to.pixels.format || from.pixels.nWidth != to.pixels.nWidth ||
            from.pixels.nHeight != to.pixels.nHeight)
            return DDERR_INVALIDPARAMS;
        const PixelFormat f = to.pixels.format;
        // Rows of 4-bit pixels are rounded up to whole bytes: a width of 5 takes (5 + 1) / 2 = 3
        // bytes. Just the pixels are copied, not the padding up to the pitch, because the two
        // pitches may differ.
        const size_t rowBytes = f == PixelFormat::P4 ? (size_t(to.pixels.nWidth) + 1) / 2
                                                     : size_t(to.pixels.nWidth) * BytesPerPixel(f);
        // memmove, not memcpy, because a texture may be loaded from itself, where source and
        // destination rows are the same memory. The row number is widened to a signed type so that
        // the offset cannot overflow 32 bits and a negative pitch still works.
        for (int32_t y = 0; y < to.pixels.nHeight; ++y)
            std::memmove(to.pixels.pBits + intptr_t(y) * to.pixels.nPitch,
                         from.pixels.pBits + intptr_t(y) * from.pixels.nPitch, rowBytes);
        if (IsPalettised(f)) {
            IDirectDrawPalette* pFrom = nullptr;
            IDirectDrawPalette* pTo = nullptr;
            // The second palette is asked for only if the first exists. When both surfaces share
            // one palette object there is nothing to copy. If either has none, the pixel indices
            // are still copied and the load succeeds.
            if (SUCCEEDED(src->m_source.m_pSurface->GetPalette(&pFrom)) && pFrom &&
                SUCCEEDED(m_source.m_pSurface->GetPalette(&pTo)) && pTo && pFrom != pTo) {
                PALETTEENTRY entries[256] = {};
                DWORD count = f == PixelFormat::P4 ? 16 : 256;
                if (SUCCEEDED(pFrom->GetEntries(0, 0, count, entries))) pTo->SetEntries(0, 0, count, entries);
            }
            // Each GetPalette that succeeded left a reference, whether or not colours were copied,
            // so the two pointers are tested separately.
            if (pFrom) pFrom->Release();
            if (pTo) pTo->Release();
        }
        return D3D_OK;
    }
    SurfaceColour m_source;
    uint32_t m_hHandle = 0;
};

// ---- Execute buffers --------------------------------------------------------------------------------

class CExecuteBuffer final : public RefCounted<IDirect3DExecuteBuffer> {
public:
    // The size is fixed for the life of the buffer, which is what lets SetExecuteData check its
    // ranges once. The bytes start as zero.
    CExecuteBuffer(DWORD size, DWORD caps) : m_bytes(size, 0), m_dwCaps(caps) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDirect3DExecuteBuffer) {
            *ppv = static_cast<IDirect3DExecuteBuffer*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT GetExecuteData(LPD3DEXECUTEDATA d) override
    {
        if (!d || d->dwSize != sizeof(D3DEXECUTEDATA)) return DDERR_INVALIDPARAMS;
        if (m_bLocked) return D3DERR_EXECUTE_LOCKED;
        *d = m_data;
        return D3D_OK;
    }
    HRESULT SetExecuteData(LPD3DEXECUTEDATA d) override
    {
        if (!d || d->dwSize != sizeof(D3DEXECUTEDATA)) return DDERR_INVALIDPARAMS;
        uint64_t size = m_bytes.size();
        // The sums are made in 64 bits so that large offsets cannot wrap round and pass. A vertex
        // counts as 32 bytes: 16 vertices at offset 0 need 512 bytes, and instructions of 100
        // bytes at offset 512 need 612 in total. Ending exactly at the buffer's size is allowed.
        if (uint64_t(d->dwVertexOffset) + uint64_t(d->dwVertexCount) * 32 > size ||
            uint64_t(d->dwInstructionOffset) + d->dwInstructionLength > size)
            return DDERR_INVALIDPARAMS;
        m_data = *d;
        return D3D_OK;
    }
    HRESULT Lock(LPD3DEXECUTEBUFFERDESC desc) override
    {
        if (!desc || desc->dwSize != sizeof(D3DEXECUTEBUFFERDESC)) return DDERR_INVALIDPARAMS;
        if (m_bLocked) return D3DERR_EXECUTE_LOCKED;
        // While this is set, Execute and GetExecuteData refuse the buffer, so instructions are not
        // run while the application is writing them.
        m_bLocked = true;
        desc->dwFlags = D3DDEB_BUFSIZE | D3DDEB_CAPS | D3DDEB_LPDATA;
        desc->dwCaps = m_dwCaps;
        desc->dwBufferSize = DWORD(m_bytes.size());
        // A direct pointer into m_bytes, not a copy, so writes take effect at once. It stays good
        // because the vector is not resized.
        desc->lpData = m_bytes.data();
        return D3D_OK;
    }
    HRESULT Unlock() override
    {
        if (!m_bLocked) return D3DERR_EXECUTE_NOT_LOCKED;
        m_bLocked = false;
        return D3D_OK;
    }
    std::vector<uint8_t> m_bytes;
    DWORD m_dwCaps;
    // Offsets, counts and lengths start at 0, so an Execute before SetExecuteData describes no
    // vertices and no instructions.
    D3DEXECUTEDATA m_data = {sizeof(D3DEXECUTEDATA), 0, 0, 0, 0, 0, {0, 0, {0, 0, 0, 0}}};
    bool m_bLocked = false;
};

// ---- Vertex buffers ---------------------------------------------------------------------------------

class CVertexBuffer final : public RefCounted<IDirect3DVertexBuffer> {
public:
    // Relies on CreateVertexBuffer having checked the description: the format has a nonzero vertex
    // size and the count is 1 to 65536. For example, 100 vertices of 32 bytes give 3200 zeroed
    // bytes.
    CVertexBuffer(const D3DVERTEXBUFFERDESC& desc) : m_desc(desc)
    {
        m_data.dwFVF = desc.dwFVF;
        m_data.nCount = desc.dwNumVertices;
        m_data.nStride = FVFVertexSize(desc.dwFVF);
        m_data.bytes.assign(size_t(m_data.nStride) * m_data.nCount, 0);
    }
    ~CVertexBuffer() override
    {
        if (m_data.bHeld) FinishDrawing(); // held calls read its vertices
    }
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDirect3DVertexBuffer) {
            *ppv = static_cast<IDirect3DVertexBuffer*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT Lock(DWORD, LPVOID* pp, LPDWORD pSize) override
    {
        if (!pp) return DDERR_INVALIDPARAMS;
        if (m_bLocked) return D3DERR_VERTEXBUFFERLOCKED;
        m_bLocked = true;
        // Must come first: a held call may still be reading these vertices or processing new ones
        // into them, and the bytes cannot be settled until that is done.
        if (m_data.bHeld) FinishDrawing(); // held calls read its vertices
        // What the application writes replaces what processing left behind.
        WriteProcessedBytes(m_data);
        // Cleared after WriteProcessedBytes, which writes just the vertices still marked valid.
        // From here on the bytes are what counts, and the clip-space forms no longer match what
        // may be written. This happens for a read-only lock as well, as the flags are ignored.
        std::fill(m_data.clipValid.begin(), m_data.clipValid.end(), 0);
        *pp = m_data.bytes.data();
        if (pSize) *pSize = DWORD(m_data.bytes.size());
        return D3D_OK;
    }
    HRESULT Unlock() override
    {
        if (!m_bLocked) return DDERR_INVALIDPARAMS;
        m_bLocked = false;
        return D3D_OK;
    }
    HRESULT ProcessVertices(DWORD op, DWORD destIndex, DWORD count, LPDIRECT3DVERTEXBUFFER source, DWORD srcIndex,
                            LPDIRECT3DDEVICE3 device, DWORD flags) override;
    HRESULT GetVertexBufferDesc(LPD3DVERTEXBUFFERDESC d) override
    {
        if (!d) return DDERR_INVALIDPARAMS;
        *d = m_desc;
        return D3D_OK;
    }
    // Accepted without effect; the vertices keep their layout and the buffer can still be locked.
    HRESULT Optimize(LPDIRECT3DDEVICE3, DWORD) override { return D3D_OK; }

    // The description as created, kept for GetVertexBufferDesc; drawing works from m_data.
    D3DVERTEXBUFFERDESC m_desc;
    // Handed to the core by reference for drawing and processing, which note in it that work is
    // held. That is why Lock and the destructor ask bHeld.
    VertexBufferData m_data;
    bool m_bLocked = false;
};

// ---- Device descriptions ------------------------------------------------------------------------------

const GUID& GuidOfDevice(const KvD3DDevice& d)
{
    // The four well-known kinds map to this file's own identifiers; other devices carry their GUID
    // in their description. Enumeration, search and creation go through here, so a GUID given out
    // by EnumDevices is found again by CreateDevice.
    switch (d.kind) {
    case KvD3DDeviceKind::Ramp: return IID_IDirect3DRampDevice;
    case KvD3DDeviceKind::Rgb: return IID_IDirect3DRGBDevice;
    case KvD3DDeviceKind::Mmx: return IID_IDirect3DMMXDevice;
    case KvD3DDeviceKind::Hal: return IID_IDirect3DHALDevice;
    default: return d.guid;
    }
}

// Merges what the device description varies, such as raster, blend and texture capabilities, with
// what the implementation fixes. Fields set nowhere below stay 0 from the memset.
D3DDEVICEDESC DescribeDevice(const KvD3DDevice& d)
{
    D3DDEVICEDESC r;
    std::memset(&r, 0, sizeof(r));
    r.dwSize = sizeof(r);
    r.dwFlags = D3DDD_COLORMODEL | D3DDD_DEVCAPS | D3DDD_TRANSFORMCAPS | D3DDD_LIGHTINGCAPS | D3DDD_BCLIPPING |
                D3DDD_LINECAPS | D3DDD_TRICAPS | D3DDD_DEVICERENDERBITDEPTH | D3DDD_DEVICEZBUFFERBITDEPTH |
                D3DDD_MAXBUFFERSIZE | D3DDD_MAXVERTEXCOUNT;
    r.dcmColorModel = d.dcmColorModel;
    // These bits are added to whatever the description says, because system-memory vertices and
    // execute buffers are handled here for each device.
    r.dwDevCaps = d.dwDevCaps | D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_EXECUTESYSTEMMEMORY |
                  D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX;
    r.dtcTransformCaps = {sizeof(D3DTRANSFORMCAPS), 1};
    r.bClipping = TRUE;
    r.dlcLightingCaps = {sizeof(D3DLIGHTINGCAPS), 0x0F, 1, 0};
    D3DPRIMCAPS& t = r.dpcTriCaps;
    t.dwSize = sizeof(D3DPRIMCAPS);
    t.dwMiscCaps = 0x70; // cull none, clockwise, counter-clockwise
    t.dwRasterCaps = d.dwRasterCaps;
    t.dwZCmpCaps = 0xFF;
    t.dwSrcBlendCaps = d.dwSrcBlendCaps;
    t.dwDestBlendCaps = d.dwDestBlendCaps;
    t.dwAlphaCmpCaps = 0xFF;
    // A description with no shading bits falls back to flat and Gouraud RGB, so that a device is
    // not reported as unable to shade.
    t.dwShadeCaps = d.dwShadeCaps ? d.dwShadeCaps : (D3DPSHADECAPS_COLORFLATRGB | D3DPSHADECAPS_COLORGOURAUDRGB);
    t.dwTextureCaps = d.dwTextureCaps;
    t.dwTextureFilterCaps = d.dwTextureFilterCaps;
    t.dwTextureBlendCaps = 0xFF;
    t.dwTextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP;
    // Copies the finished triangle capabilities, so it has to stay below the assignments through
    // t.
    r.dpcLineCaps = t;
    r.dwDeviceRenderBitDepth = d.dwDeviceRenderBitDepth;
    r.dwDeviceZBufferBitDepth = d.dwDeviceZBufferBitDepth;
    r.dwMaxVertexCount = d.dwMaxVertexCount;
    r.dwMinTextureWidth = r.dwMinTextureHeight = 1;
    r.dwMaxTextureWidth = r.dwMaxTextureHeight = 2048;
    r.dwFVFCaps = 2;
    r.dwTextureOpCaps = 0x7F;
    // Matches the two stages the device keeps in m_pTex; SetTexture and GetTexture refuse stage 2
    // and above.
    r.wMaxTextureBlendStages = 2;
    r.wMaxSimultaneousTextures = 2;
    return r;
}

bool DevicesOf(IDirectDraw* dd, std::vector<KvD3DDevice>* pOut)
{
    int card = KvGetDirectDrawCard(dd);
    KvDeviceDescription desc = KvGetDeviceDescription();
    // The negative test comes first, since converting a negative card to size_t would make it a
    // huge index. On false, pOut is left as it was.
    if (card < 0 || size_t(card) >= desc.cards.size()) return false;
    *pOut = desc.cards[size_t(card)].d3dDevices;
    return true;
}

// The list comes from the first device of the card, so devices of one card report the same texture
// formats.
std::vector<DDPIXELFORMAT> TextureFormatsOf(IDirectDraw* dd)
{
    std::vector<KvD3DDevice> devices;
    if (DevicesOf(dd, &devices) && !devices.empty() && !devices.front().textureFormats.empty())
        return devices.front().textureFormats;
    // Used when the card is unknown, has no devices, or its first device lists no formats: three
    // 16-bit layouts that FormatOf understands.
    return {KvPixelFormat565(), KvPixelFormat1555(), KvPixelFormat4444()};
}

// ---- The Direct3D object -----------------------------------------------------------------------------

class CDirect3D final : public IDirect3D, public IDirect3D2, public IDirect3D3 {
public:
    // The reference keeps the DirectDraw object alive as long as this one exists, since device
    // lists and other interfaces are asked from it.
    explicit CDirect3D(IDirectDraw* dd) : m_pDD(dd) { m_pDD->AddRef(); }
    ~CDirect3D() { m_pDD->Release(); }
    // What is not one of the Direct3D interfaces is passed to the DirectDraw object. IUnknown is
    // answered here, so this object keeps its own identity and its own count.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDirect3D) *ppv = static_cast<IDirect3D*>(this);
        else if (riid == IID_IDirect3D2) *ppv = static_cast<IDirect3D2*>(this);
        else if (riid == IID_IDirect3D3) *ppv = static_cast<IDirect3D3*>(this);
        else return m_pDD->QueryInterface(riid, ppv);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_nRef; }
    ULONG Release() override
    {
        ULONG n = --m_nRef;
        if (n == 0) delete this;
        return n;
    }
    HRESULT Initialize(REFCLSID) override { return DDERR_ALREADYINITIALIZED; }
    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK cb, LPVOID ctx) override
    {
        if (!cb) return DDERR_INVALIDPARAMS;
        std::vector<KvD3DDevice> devices;
        if (!DevicesOf(m_pDD, &devices)) return DDERR_INVALIDOBJECT;
        for (const KvD3DDevice& d : devices) {
            // The callback receives two descriptions. The one that does not apply is zeroed but
            // keeps a valid dwSize, so a program can tell from its empty contents that the device
            // is not of that sort.
            D3DDEVICEDESC full = DescribeDevice(d), empty;
            std::memset(&empty, 0, sizeof(empty));
            empty.dwSize = sizeof(empty);
            GUID guid = GuidOfDevice(d);
            // Copies, because the callback takes writable pointers: a program that changes the
            // strings or the GUID does not touch the list being walked.
            std::string description = d.description, name = d.name;
            // A hardware device puts its description in the first slot, a software device in the
            // second.
            HRESULT r = d.hardware ? cb(&guid, description.data(), name.data(), &full, &empty, ctx)
                                   : cb(&guid, description.data(), name.data(), &empty, &full, ctx);
            if (r == D3DENUMRET_CANCEL) break;
        }
        return D3D_OK;
    }
    HRESULT CreateLight(LPDIRECT3DLIGHT* pp, IUnknown* outer) override
    {
        // Aggregation is not offered, so a non-null outer object is refused here as in the other
        // Create methods that take one.
        if (!pp || outer) return DDERR_INVALIDPARAMS;
        *pp = new CLight();
        return D3D_OK;
    }
    HRESULT CreateMaterial(LPDIRECT3DMATERIAL* pp, IUnknown* outer) override
    {
        if (!pp || outer) return DDERR_INVALIDPARAMS;
        *pp = new CMaterial();
        return D3D_OK;
    }
    HRESULT CreateMaterial(LPDIRECT3DMATERIAL2* pp, IUnknown* outer) override
    {
        if (!pp || outer) return DDERR_INVALIDPARAMS;
        *pp = new CMaterial();
        return D3D_OK;
    }
    HRESULT CreateMaterial(LPDIRECT3DMATERIAL3* pp, IUnknown* outer) override
    {
        if (!pp || outer) return DDERR_INVALIDPARAMS;
        *pp = new CMaterial();
        return D3D_OK;
    }
    HRESULT CreateViewport(LPDIRECT3DVIEWPORT* pp, IUnknown* outer) override { return NewViewport(pp, outer); }
    HRESULT CreateViewport(LPDIRECT3DVIEWPORT2* pp, IUnknown* outer) override { return NewViewport(pp, outer); }
    HRESULT CreateViewport(LPDIRECT3DVIEWPORT3* pp, IUnknown* outer) override { return NewViewport(pp, outer); }
    HRESULT FindDevice(LPD3DFINDDEVICESEARCH search, LPD3DFINDDEVICERESULT result) override
    {
        if (!search || !result) return DDERR_INVALIDPARAMS;
        std::vector<KvD3DDevice> devices;
        if (!DevicesOf(m_pDD, &devices)) return DDERR_INVALIDOBJECT;
        for (const KvD3DDevice& d : devices) {
            // Converted to bool first because a BOOL may hold other nonzero values than 1. Without
            // this flag bit both sorts of device match.
            if ((search->dwFlags & 1) && bool(search->bHardware) != d.hardware) continue;
            // Conditions combine: a device must pass each one whose bit is set. With no bits set,
            // the first device of the list is returned.
            if ((search->dwFlags & 4) && !(search->guid == GuidOfDevice(d))) continue;
            result->guid = GuidOfDevice(d);
            // Both descriptions are reset before one is filled, so nothing from an earlier search
            // is left in the other.
            std::memset(&result->ddHwDesc, 0, sizeof(D3DDEVICEDESC));
            std::memset(&result->ddSwDesc, 0, sizeof(D3DDEVICEDESC));
            result->ddHwDesc.dwSize = result->ddSwDesc.dwSize = sizeof(D3DDEVICEDESC);
            (d.hardware ? result->ddHwDesc : result->ddSwDesc) = DescribeDevice(d);
            return D3D_OK;
        }
        return DDERR_NOTFOUND;
    }
    HRESULT CreateDevice(REFCLSID clsid, LPDIRECTDRAWSURFACE surface, LPDIRECT3DDEVICE2* pp) override;
    HRESULT CreateDevice(REFCLSID clsid, LPDIRECTDRAWSURFACE4 surface, LPDIRECT3DDEVICE3* pp, IUnknown* outer) override;
    HRESULT CreateVertexBuffer(LPD3DVERTEXBUFFERDESC desc, LPDIRECT3DVERTEXBUFFER* pp, DWORD, IUnknown* outer) override
    {
        if (!desc || !pp || outer || desc->dwSize != sizeof(D3DVERTEXBUFFERDESC)) return DDERR_INVALIDPARAMS;
        // Checked here because the constructor multiplies by this size; 0 would produce a buffer
        // without storage.
        if (FVFVertexSize(desc->dwFVF) == 0) return D3DERR_INVALIDVERTEXFORMAT;
        // 65536 is the number of vertices a 16-bit index can reach, 0 to 65535.
        if (desc->dwNumVertices == 0 || desc->dwNumVertices > 65536) return DDERR_INVALIDPARAMS;
        *pp = new CVertexBuffer(*desc);
        return D3D_OK;
    }
    HRESULT EnumZBufferFormats(REFCLSID, LPD3DENUMPIXELFORMATSCALLBACK cb, LPVOID ctx) override
    {
        if (!cb) return DDERR_INVALIDPARAMS;
        // One format is offered, 16 bits, which is why the callback's answer is not looked at.
        // SurfaceDepth also accepts 24 and 32 bits if a surface has them.
        DDPIXELFORMAT pf;
        std::memset(&pf, 0, sizeof(pf));
        pf.dwSize = sizeof(pf);
        pf.dwFlags = DDPF_ZBUFFER;
        pf.dwZBufferBitDepth = 16;
        pf.dwZBitMask = 0xFFFF;
        cb(&pf, ctx);
        return D3D_OK;
    }
    HRESULT EvictManagedTextures() override { return D3D_OK; }

    IDirectDraw* m_pDD;

private:
    // The three viewport versions form one chain, so the same object converts to whichever pointer
    // type is asked for. It starts with no parameters set and no device; AddViewport attaches it.
    template <class T> HRESULT NewViewport(T** pp, IUnknown* outer)
    {
        if (!pp || outer) return DDERR_INVALIDPARAMS;
        *pp = new CViewport();
        return D3D_OK;
    }
    HRESULT MakeDevice(REFCLSID clsid, IDirectDrawSurface* surface, CDevice** pp);
    std::atomic<ULONG> m_nRef{1};
};

// ---- The device ------------------------------------------------------------------------------------------

class CDevice final : public IDirect3DDevice, public IDirect3DDevice2, public IDirect3DDevice3 {
public:
    CDevice(CDirect3D* d3d, IDirectDrawSurface* target)
        : m_pD3D(d3d), m_pTarget(target), m_colour(target), m_depth(target)
    {
        m_pD3D->AddRef();
        m_pTarget->AddRef();
        // The core receives the two sources once and keeps them. SetRenderTarget later changes the
        // surface inside them, so this call need not be repeated.
        m_core.SetRenderTarget(&m_colour, &m_depth);
    }
    ~CDevice()
    {
        for (CViewport* v : m_viewports) {
            // A viewport may outlive the device if the application still holds it. Clearing the
            // uncounted back pointer makes its later Clear2 answer that it has no device.
            v->m_pDevice = nullptr;
            v->Release();
        }
        for (int i = 0; i < 2; ++i)
            if (m_pTex[i]) m_pTex[i]->Release();
        m_pTarget->Release();
        // Comes after the target's release; this may be the last reference and take the Direct3D
        // object, and through it the DirectDraw reference, along.
        m_pD3D->Release();
    }
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDirect3DDevice) *ppv = static_cast<IDirect3DDevice*>(this);
        else if (riid == IID_IDirect3DDevice2) *ppv = static_cast<IDirect3DDevice2*>(this);
        else if (riid == IID_IDirect3DDevice3) *ppv = static_cast<IDirect3DDevice3*>(this);
        else { *ppv = nullptr; return E_NOINTERFACE; }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_nRef; }
    ULONG Release() override
    {
        ULONG n = --m_nRef;
        if (n == 0) delete this;
        return n;
    }

    // -- Capabilities and formats
    HRESULT GetCaps(LPD3DDEVICEDESC hw, LPD3DDEVICEDESC hel) override
    {
        if (!hw || !hel) return DDERR_INVALIDPARAMS;
        std::vector<KvD3DDevice> devices;
        KvD3DDevice d;
        // Looks up the description by the GUID the device was created with. If it is not found, d
        // keeps its default values and those are what is described.
        if (DevicesOf(m_pD3D->m_pDD, &devices))
            for (const KvD3DDevice& e : devices)
                if (GuidOfDevice(e) == m_guid) d = e;
        D3DDEVICEDESC full = DescribeDevice(d), empty;
        std::memset(&empty, 0, sizeof(empty));
        empty.dwSize = sizeof(empty);
        *hw = d.hardware ? full : empty;
        *hel = d.hardware ? empty : full;
        return D3D_OK;
    }
    HRESULT EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK cb, LPVOID ctx) override
    {
        if (!cb) return DDERR_INVALIDPARAMS;
        // Builds a small surface description for each format, as the older callback expects. The
        // flags name the two members that are filled in.
        for (const DDPIXELFORMAT& pf : TextureFormatsOf(m_pD3D->m_pDD)) {
            DDSURFACEDESC sd;
            std::memset(&sd, 0, sizeof(sd));
            sd.dwSize = sizeof(sd);
            sd.dwFlags = DDSD_CAPS | DDSD_PIXELFORMAT;
            sd.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
            sd.ddpfPixelFormat = pf;
            if (cb(&sd, ctx) == D3DENUMRET_CANCEL) break;
        }
        return D3D_OK;
    }
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK cb, LPVOID ctx) override
    {
        if (!cb) return DDERR_INVALIDPARAMS;
        // Taken by value because the callback gets a writable pointer.
        for (DDPIXELFORMAT pf : TextureFormatsOf(m_pD3D->m_pDD))
            if (cb(&pf, ctx) == D3DENUMRET_CANCEL) break;
        return D3D_OK;
    }
    // QueryInterface does the null check, picks the right base address and adds the reference the
    // caller must release.
    HRESULT GetDirect3D(LPDIRECT3D* pp) override { return m_pD3D->QueryInterface(IID_IDirect3D, (void**)pp); }
    HRESULT GetDirect3D(LPDIRECT3D2* pp) override { return m_pD3D->QueryInterface(IID_IDirect3D2, (void**)pp); }
    HRESULT GetDirect3D(LPDIRECT3D3* pp) override { return m_pD3D->QueryInterface(IID_IDirect3D3, (void**)pp); }

    // -- Scenes
    HRESULT BeginScene() override
    {
        // The flag enforces pairing of BeginScene and EndScene and nothing more; the draw methods
        // do not look at it.
        if (m_bInScene) return D3DERR_SCENE_IN_SCENE;
        m_bInScene = true;
        ++g_nScenesBegun;
        return D3D_OK;
    }
    HRESULT EndScene() override
    {
        if (!m_bInScene) return D3DERR_SCENE_NOT_IN_SCENE;
        m_bInScene = false;
        return D3D_OK;
    }

    // -- Viewports
    HRESULT AddViewport(LPDIRECT3DVIEWPORT v) override { return Add(static_cast<CViewport*>(v)); }
    HRESULT AddViewport(LPDIRECT3DVIEWPORT2 v) override { return Add(static_cast<CViewport*>(v)); }
    HRESULT AddViewport(LPDIRECT3DVIEWPORT3 v) override { return Add(static_cast<CViewport*>(v)); }
    HRESULT DeleteViewport(LPDIRECT3DVIEWPORT v) override { return Remove(static_cast<CViewport*>(v)); }
    HRESULT DeleteViewport(LPDIRECT3DVIEWPORT2 v) override { return Remove(static_cast<CViewport*>(v)); }
    HRESULT DeleteViewport(LPDIRECT3DVIEWPORT3 v) override { return Remove(static_cast<CViewport*>(v)); }
    HRESULT NextViewport(LPDIRECT3DVIEWPORT r, LPDIRECT3DVIEWPORT* pp, DWORD f) override
    {
        // The cast of pp works because the three viewport interfaces are one inheritance chain on
        // CViewport, so a pointer to any of them holds the same address.
        return Next(static_cast<CViewport*>(r), reinterpret_cast<IDirect3DViewport3**>(pp), f);
    }
    HRESULT NextViewport(LPDIRECT3DVIEWPORT2 r, LPDIRECT3DVIEWPORT2* pp, DWORD f) override
    {
        return Next(static_cast<CViewport*>(r), reinterpret_cast<IDirect3DViewport3**>(pp), f);
    }
    HRESULT NextViewport(LPDIRECT3DVIEWPORT3 r, LPDIRECT3DVIEWPORT3* pp, DWORD f) override
    {
        return Next(static_cast<CViewport*>(r), pp, f);
    }
    HRESULT SetCurrentViewport(LPDIRECT3DVIEWPORT2 v) override { return SetCurrent(static_cast<CViewport*>(v)); }
    HRESULT SetCurrentViewport(LPDIRECT3DVIEWPORT3 v) override { return SetCurrent(static_cast<CViewport*>(v)); }
    HRESULT GetCurrentViewport(LPDIRECT3DVIEWPORT2* pp) override
    {
        return GetCurrentViewport(reinterpret_cast<LPDIRECT3DVIEWPORT3*>(pp));
    }
    HRESULT GetCurrentViewport(LPDIRECT3DVIEWPORT3* pp) override
    {
        if (!pp) return DDERR_INVALIDPARAMS;
        *pp = m_pCurrent;
        // The null is stored before this return, so the caller's pointer is defined even when
        // there is no current viewport.
        if (!m_pCurrent) return D3DERR_NOCURRENTVIEWPORT;
        m_pCurrent->AddRef();
        return D3D_OK;
    }

    // -- Render target
    HRESULT SetRenderTarget(LPDIRECTDRAWSURFACE s, DWORD) override
    {
        KvSurfaceMemory mem;
        // Checked before anything changes, so an unusable surface leaves the old target in force.
        // Palettised formats pass FormatOf as well, since it serves textures too.
        if (!s || !KvGetSurfaceMemory(s, &mem) || FormatOf(mem.format) == PixelFormat::Unknown)
            return DDERR_INVALIDPARAMS;
        // The new surface is counted before the old one is released. If both are the same, the
        // count never touches zero in between.
        s->AddRef();
        m_pTarget->Release();
        m_pTarget = s;
        m_colour.m_pSurface = s;
        // The depth source follows the target: the Z-buffer used from now on is the one attached
        // to the new surface.
        m_depth.m_pTarget = s;
        return D3D_OK;
    }
    HRESULT GetRenderTarget(LPDIRECTDRAWSURFACE* pp) override
    {
        if (!pp) return DDERR_INVALIDPARAMS;
        *pp = m_pTarget;
        m_pTarget->AddRef();
        return D3D_OK;
    }

    // -- States
    HRESULT GetRenderState(D3DRENDERSTATETYPE s, LPDWORD p) override
    {
        return m_core.GetRenderState(uint32_t(s), p) ? D3D_OK : DDERR_INVALIDPARAMS;
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override
    {
        // The reference SetTexture took is dropped when the handle state is written, since the
        // handle now decides the texture of stage 0. Otherwise GetTexture would go on returning
        // one that is no longer in use.
        if (s == D3DRENDERSTATE_TEXTUREHANDLE && m_pTex[0]) {
            // The legacy texture state and stage 0 are one slot.
            m_pTex[0]->Release();
            m_pTex[0] = nullptr;
        }
        return m_core.SetRenderState(uint32_t(s), v) ? D3D_OK : DDERR_INVALIDPARAMS;
    }
    HRESULT GetLightState(D3DLIGHTSTATETYPE s, LPDWORD p) override
    {
        return m_core.GetLightState(uint32_t(s), p) ? D3D_OK : DDERR_INVALIDPARAMS;
    }
    HRESULT SetLightState(D3DLIGHTSTATETYPE s, DWORD v) override
    {
        // A nonzero handle must belong to a registered material, while 0 passes as no material.
        // The other light states go to the core unchecked.
        if (s == D3DLIGHTSTATE_MATERIAL && v && !DeviceCore::LookupMaterial(v)) return DDERR_INVALIDPARAMS;
        return m_core.SetLightState(uint32_t(s), v) ? D3D_OK : DDERR_INVALIDPARAMS;
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE s, LPD3DMATRIX m) override
    {
        if (!m) return DDERR_INVALIDPARAMS;
        return m_core.SetTransform(uint32_t(s), FromD3D(*m)) ? D3D_OK : DDERR_INVALIDPARAMS;
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE s, LPD3DMATRIX m) override
    {
        Mat4 r;
        if (!m || !m_core.GetTransform(uint32_t(s), &r)) return DDERR_INVALIDPARAMS;
        *m = ToD3D(r);
        return D3D_OK;
    }
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE s, LPD3DMATRIX m) override
    {
        Mat4 r;
        if (!m || !m_core.GetTransform(uint32_t(s), &r)) return DDERR_INVALIDPARAMS;
        // The given matrix goes on the left. With Direct3D's row vectors it therefore acts on a
        // vertex before the transform already set, as needed to step down a hierarchy of parts.
        m_core.SetTransform(uint32_t(s), Multiply(FromD3D(*m), r));
        return D3D_OK;
    }
    HRESULT CreateMatrix(LPD3DMATRIXHANDLE p) override
    {
        if (!p) return DDERR_INVALIDPARAMS;
        *p = m_core.CreateMatrix();
        return D3D_OK;
    }
    HRESULT SetMatrix(D3DMATRIXHANDLE h, const LPD3DMATRIX m) override
    {
        if (!m) return DDERR_INVALIDPARAMS;
        return m_core.SetMatrix(h, FromD3D(*m)) ? D3D_OK : D3DERR_MATRIX_SETDATA_FAILED;
    }
    HRESULT GetMatrix(D3DMATRIXHANDLE h, LPD3DMATRIX m) override
    {
        Mat4 r;
        if (!m || !m_core.GetMatrix(h, &r)) return D3DERR_MATRIX_GETDATA_FAILED;
        *m = ToD3D(r);
        return D3D_OK;
    }
    HRESULT DeleteMatrix(D3DMATRIXHANDLE h) override
    {
        return m_core.DeleteMatrix(h) ? D3D_OK : D3DERR_MATRIX_DESTROY_FAILED;
    }
    HRESULT SetClipStatus(LPD3DCLIPSTATUS s) override
    {
        if (!s) return DDERR_INVALIDPARAMS;
        // Starts from the present status so that what the flags do not name is kept. With EXTENTS2
        // alone, x and y change while dwStatus, minz and maxz stay.
        ClipStatusData c = m_core.GetClipStatus();
        if (s->dwFlags & D3DCLIPSTATUS_STATUS) c.dwStatus = s->dwStatus;
        if (s->dwFlags & (D3DCLIPSTATUS_EXTENTS2 | D3DCLIPSTATUS_EXTENTS3)) {
            c.minx = s->minx; c.maxx = s->maxx; c.miny = s->miny; c.maxy = s->maxy;
        }
        if (s->dwFlags & D3DCLIPSTATUS_EXTENTS3) { c.minz = s->minz; c.maxz = s->maxz; }
        c.dwFlags = s->dwFlags;
        m_core.SetClipStatus(c);
        return D3D_OK;
    }
    HRESULT GetClipStatus(LPD3DCLIPSTATUS s) override
    {
        if (!s) return DDERR_INVALIDPARAMS;
        const ClipStatusData& c = m_core.GetClipStatus();
        // Reports the three groups as valid whatever flags were last set, because the core holds
        // values for each of them.
        s->dwFlags = D3DCLIPSTATUS_STATUS | D3DCLIPSTATUS_EXTENTS2 | D3DCLIPSTATUS_EXTENTS3;
        s->dwStatus = c.dwStatus;
        s->minx = c.minx; s->maxx = c.maxx; s->miny = c.miny; s->maxy = c.maxy; s->minz = c.minz; s->maxz = c.maxz;
        return D3D_OK;
    }

    // -- Textures
    HRESULT GetTexture(DWORD stage, LPDIRECT3DTEXTURE2* pp) override
    {
        if (!pp || stage >= 2) return DDERR_INVALIDPARAMS;
        *pp = m_pTex[stage];
        if (*pp) (*pp)->AddRef();
        return D3D_OK;
    }
    HRESULT SetTexture(DWORD stage, LPDIRECT3DTEXTURE2 t) override
    {
        if (stage >= 2) return DDERR_INVALIDPARAMS;
        CTexture* tex = t ? static_cast<CTexture*>(t) : nullptr;
        // Counted before the old texture is released, so binding the texture that is already bound
        // does not destroy it.
        if (tex) tex->AddRef();
        if (m_pTex[stage]) m_pTex[stage]->Release();
        m_pTex[stage] = tex;
        // The core gets an uncounted pointer; the reference in m_pTex is what keeps it valid while
        // bound.
        m_core.SetTexture(stage, tex ? &tex->m_object : nullptr);
        return D3D_OK;
    }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE t, LPDWORD p) override
    {
        return m_core.GetTextureStageState(stage, uint32_t(t), p) ? D3D_OK : DDERR_INVALIDPARAMS;
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE t, DWORD v) override
    {
        return m_core.SetTextureStageState(stage, uint32_t(t), v) ? D3D_OK : DDERR_INVALIDPARAMS;
    }
    HRESULT ValidateDevice(LPDWORD p) override
    {
        if (!p) return DDERR_INVALIDPARAMS;
        *p = 1;
        return D3D_OK;
    }
    HRESULT ComputeSphereVisibility(LPD3DVECTOR, LPD3DVALUE, DWORD, DWORD, LPDWORD) override
    {
        return DDERR_UNSUPPORTED;
    }

    // -- Drawing
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE t, D3DVERTEXTYPE vt, LPVOID v, DWORD n, DWORD f) override
    {
        // FvfOfType returns a DWORD, which selects the overload taking a vertex format. An unknown
        // vertex type becomes format 0.
        return DrawPrimitive(t, FvfOfType(vt), v, n, f);
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE t, D3DVERTEXTYPE vt, LPVOID v, DWORD nv, LPWORD i, DWORD ni,
                                 DWORD f) override
    {
        return DrawIndexedPrimitive(t, FvfOfType(vt), v, nv, i, ni, f);
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE t, DWORD fvf, LPVOID v, DWORD n, DWORD f) override
    {
        VertexStreams s;
        if (!v) return DDERR_INVALIDPARAMS;
        // Finds where each component lies in the caller's interleaved vertices, so one core Draw
        // serves packed and strided data. The vertices are not copied at this point.
        if (!VertexStreams::FromFVF(fvf, v, &s)) return D3DERR_INVALIDVERTEXFORMAT;
        return Finish(m_core.Draw(uint32_t(t), s, n, nullptr, 0, f));
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE t, DWORD fvf, LPVOID v, DWORD nv, LPWORD i, DWORD ni,
                                 DWORD f) override
    {
        VertexStreams s;
        if (!v || !i) return DDERR_INVALIDPARAMS;
        if (!VertexStreams::FromFVF(fvf, v, &s)) return D3DERR_INVALIDVERTEXFORMAT;
        // The same path as the unindexed draw, with nv vertices available and ni indices choosing
        // among them.
        return Finish(m_core.Draw(uint32_t(t), s, nv, i, ni, f));
    }
    HRESULT DrawPrimitiveStrided(D3DPRIMITIVETYPE t, DWORD fvf, LPD3DDRAWPRIMITIVESTRIDEDDATA d, DWORD n,
                                 DWORD f) override
    {
        VertexStreams s;
        // Strided reports its own error for a missing component or an undrawable format; s is not
        // used after a failure.
        HRESULT hr = Strided(fvf, d, &s);
        if (FAILED(hr)) return hr;
        return Finish(m_core.Draw(uint32_t(t), s, n, nullptr, 0, f));
    }
    HRESULT DrawIndexedPrimitiveStrided(D3DPRIMITIVETYPE t, DWORD fvf, LPD3DDRAWPRIMITIVESTRIDEDDATA d, DWORD nv,
                                        LPWORD i, DWORD ni, DWORD f) override
    {
        VertexStreams s;
        HRESULT hr = Strided(fvf, d, &s);
        if (FAILED(hr)) return hr;
        if (!i) return DDERR_INVALIDPARAMS;
        return Finish(m_core.Draw(uint32_t(t), s, nv, i, ni, f));
    }
    HRESULT DrawPrimitiveVB(D3DPRIMITIVETYPE t, LPDIRECT3DVERTEXBUFFER b, DWORD start, DWORD n, DWORD f) override
    {
        if (!b) return DDERR_INVALIDPARAMS;
        CVertexBuffer* vb = static_cast<CVertexBuffer*>(b);
        // A locked buffer is refused because the application may be writing it. Unlock does not
        // restore the clip-space forms that Lock dropped, so drawing then goes by the bytes.
        if (vb->m_bLocked) return D3DERR_VERTEXBUFFERLOCKED;
        return Finish(m_core.DrawBuffer(uint32_t(t), vb->m_data, start, n, nullptr, 0, f));
    }
    HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE t, LPDIRECT3DVERTEXBUFFER b, LPWORD i, DWORD ni, DWORD f) override
    {
        if (!b || !i) return DDERR_INVALIDPARAMS;
        CVertexBuffer* vb = static_cast<CVertexBuffer*>(b);
        if (vb->m_bLocked) return D3DERR_VERTEXBUFFERLOCKED;
        // This call names no range, so the whole buffer is offered and the indices count from its
        // first vertex.
        return Finish(m_core.DrawBuffer(uint32_t(t), vb->m_data, 0, vb->m_data.nCount, i, ni, f));
    }

    // -- Execute buffers (version 1)
    HRESULT CreateExecuteBuffer(LPD3DEXECUTEBUFFERDESC desc, LPDIRECT3DEXECUTEBUFFER* pp, IUnknown* outer) override
    {
        // The size is required, and D3DDEB_BUFSIZE is what declares it filled in. Capabilities are
        // optional and default to system memory.
        if (!desc || !pp || outer || desc->dwSize != sizeof(D3DEXECUTEBUFFERDESC) || !(desc->dwFlags & D3DDEB_BUFSIZE))
            return DDERR_INVALIDPARAMS;
        // From 1 byte to 16 MB. The upper limit also keeps the conversions of the size to 32 bits
        // exact.
        if (desc->dwBufferSize == 0 || desc->dwBufferSize > (16u << 20)) return D3DERR_EXECUTE_CREATE_FAILED;
        *pp = new CExecuteBuffer(desc->dwBufferSize, (desc->dwFlags & D3DDEB_CAPS) ? desc->dwCaps
                                                                                    : D3DDEBCAPS_SYSTEMMEMORY);
        return D3D_OK;
    }
    HRESULT Execute(LPDIRECT3DEXECUTEBUFFER buffer, LPDIRECT3DVIEWPORT viewport, DWORD) override
    {
        if (!buffer || !viewport) return DDERR_INVALIDPARAMS;
        CExecuteBuffer* eb = static_cast<CExecuteBuffer*>(buffer);
        CViewport* vp = static_cast<CViewport*>(viewport);
        if (eb->m_bLocked) return D3DERR_EXECUTE_LOCKED;
        // The viewport must have been added to this device. This also guarantees that SetCurrent
        // below accepts it.
        if (vp->m_pDevice != this) return D3DERR_VIEWPORTHASNODEVICE;
        const D3DEXECUTEDATA& d = eb->m_data;
        // The ranges were checked against the buffer's size when SetExecuteData stored them. The
        // viewport is passed explicitly, because at this point it need not be the current one.
        Status s = m_core.Execute(eb->m_bytes.data(), uint32_t(eb->m_bytes.size()), d.dwVertexOffset, d.dwVertexCount,
                                  d.dwInstructionOffset, d.dwInstructionLength, &vp->m_core);
        // An execute makes its viewport the current one, as it is for the later draws.
        SetCurrent(vp);
        // Whatever goes wrong in the run is reported as one execute error, not as the core's
        // particular status.
        return Finish(s, D3DERR_EXECUTE_FAILED);
    }

    HRESULT ClearRects(CViewport* vp, DWORD count, LPD3DRECT rects, DWORD flags, D3DCOLOR color, float z)
    {
        if (count && !rects) return DDERR_INVALIDPARAMS;
        // Flattened to four numbers per rectangle, x1, y1, x2, y2, because the core does not know
        // the Direct3D types. The second rectangle starts at r[4]. With count 0 the list is empty
        // and rects may be null.
        std::vector<int32_t> r(size_t(count) * 4);
        for (DWORD i = 0; i < count; ++i) {
            r[i * 4] = rects[i].x1; r[i * 4 + 1] = rects[i].y1; r[i * 4 + 2] = rects[i].x2; r[i * 4 + 3] = rects[i].y2;
        }
        return Finish(m_core.Clear(&vp->m_core, r.data(), count, flags, color, z));
    }

    void SetGuid(const GUID& g) { m_guid = g; }
    // Public because CVertexBuffer::ProcessVertices runs the vertex work on it directly.
    DeviceCore m_core;

private:
    // Translates the three fixed vertex types of the second interface version into flexible
    // formats, so the old calls share the new draw path.
    static DWORD FvfOfType(D3DVERTEXTYPE vt)
    {
        switch (vt) {
        case D3DVT_VERTEX: return D3DFVF_VERTEX;
        case D3DVT_LVERTEX: return D3DFVF_LVERTEX;
        case D3DVT_TLVERTEX: return D3DFVF_TLVERTEX;
        default: return 0;
        }
    }
    static HRESULT Strided(DWORD fvf, LPD3DDRAWPRIMITIVESTRIDEDDATA d, VertexStreams* s)
    {
        if (!d) return DDERR_INVALIDPARAMS;
        // Refuses formats that cannot be drawn before looking at the streams, so an unusable
        // format is reported as such even if pointers are missing too.
        if (FVFVertexSize(fvf) == 0) return D3DERR_INVALIDVERTEXFORMAT;
        s->dwFVF = fvf;
        s->pPosition = static_cast<const uint8_t*>(d->position.lpvData);
        s->nPositionStride = d->position.dwStride;
        if (!s->pPosition) return DDERR_INVALIDPARAMS;
        // A component is taken over, and its pointer demanded, only if the format names it. Data
        // supplied for a component outside the format is ignored.
        if (fvf & D3DFVF_NORMAL) {
            s->pNormal = static_cast<const uint8_t*>(d->normal.lpvData);
            s->nNormalStride = d->normal.dwStride;
            if (!s->pNormal) return DDERR_INVALIDPARAMS;
        }
        if (fvf & D3DFVF_DIFFUSE) {
            s->pDiffuse = static_cast<const uint8_t*>(d->diffuse.lpvData);
            s->nDiffuseStride = d->diffuse.dwStride;
            if (!s->pDiffuse) return DDERR_INVALIDPARAMS;
        }
        if (fvf & D3DFVF_SPECULAR) {
            s->pSpecular = static_cast<const uint8_t*>(d->specular.lpvData);
            s->nSpecularStride = d->specular.dwStride;
            if (!s->pSpecular) return DDERR_INVALIDPARAMS;
        }
        // The count of texture coordinate sets is a small number packed into the format. At most
        // two are read, as VertexStreams is filled for two stages here.
        DWORD tex = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
        for (DWORD i = 0; i < tex && i < 2; ++i) {
            s->pTex[i] = static_cast<const uint8_t*>(d->textureCoords[i].lpvData);
            s->nTexStride[i] = d->textureCoords[i].dwStride;
            if (!s->pTex[i]) return DDERR_INVALIDPARAMS;
        }
        return D3D_OK;
    }
    // Every draw, clear and execute of this device ends here. The default failure of 0 means no
    // replacement, so the status is translated as it is.
    HRESULT Finish(Status s, HRESULT failure = 0)
    {
        uint64_t now = m_core.PixelsWritten();
        // The core's count is a running total, so just the growth is added. If it stood at 500
        // after the last call and is 800 now, 300 are added. This is done before the status is
        // looked at, as a failed call may have drawn something.
        g_nPixelsWritten += now - m_nCounted;
        m_nCounted = now;
        if (s != Status::Ok && failure) return failure;
        return ToHResult(s);
    }
    HRESULT Add(CViewport* v)
    {
        if (!v) return DDERR_INVALIDPARAMS;
        // A viewport belongs to one device at a time. Adding it again to the same one succeeds
        // without a second entry or reference, so a single Remove undoes it.
        if (v->m_pDevice) return v->m_pDevice == this ? D3D_OK : DDERR_INVALIDPARAMS;
        v->AddRef();
        v->m_pDevice = this;
        m_viewports.push_back(v);
        return D3D_OK;
    }
    HRESULT Remove(CViewport* v)
    {
        // The list is searched by address before v is used, so a null or foreign viewport is
        // refused without being touched.
        auto it = std::find(m_viewports.begin(), m_viewports.end(), v);
        if (!v || it == m_viewports.end()) return DDERR_INVALIDPARAMS;
        m_viewports.erase(it);
        // The current viewport is not counted, so it must be forgotten, here and in the core,
        // before Release may destroy it.
        if (m_pCurrent == v) {
            m_pCurrent = nullptr;
            m_core.SetCurrentViewport(nullptr);
        }
        v->m_pDevice = nullptr;
        v->Release();
        return D3D_OK;
    }
    HRESULT Next(CViewport* ref, IDirect3DViewport3** pp, DWORD flags)
    {
        if (!pp) return DDERR_INVALIDPARAMS;
        *pp = nullptr;
        CViewport* found = nullptr;
        if (flags == D3DNEXT_HEAD) found = m_viewports.empty() ? nullptr : m_viewports.front();
        else if (flags == D3DNEXT_TAIL) found = m_viewports.empty() ? nullptr : m_viewports.back();
        else if (flags == D3DNEXT_NEXT) {
            auto it = std::find(m_viewports.begin(), m_viewports.end(), ref);
            // At the last viewport, and for one that is not in the list, nothing is found and the
            // caller gets D3DERR_NOVIEWPORTS.
            if (ref && it != m_viewports.end() && it + 1 != m_viewports.end()) found = *(it + 1);
        } else return DDERR_INVALIDPARAMS;
        if (!found) return D3DERR_NOVIEWPORTS;
        // The caller receives a reference of its own and must release it, also for the viewports
        // passed over while walking the list.
        found->AddRef();
        *pp = found;
        return D3D_OK;
    }
    HRESULT SetCurrent(CViewport* v)
    {
        // Accepting just viewports of this device is what makes the uncounted m_pCurrent valid:
        // the entry in m_viewports holds the reference.
        if (!v || v->m_pDevice != this) return DDERR_INVALIDPARAMS;
        m_pCurrent = v;
        m_core.SetCurrentViewport(&v->m_core);
        return D3D_OK;
    }

    std::atomic<ULONG> m_nRef{1};
    CDirect3D* m_pD3D;
    IDirectDrawSurface* m_pTarget;
    SurfaceColour m_colour;
    SurfaceDepth m_depth;
    // One counted reference per entry. Each of them has m_pDevice set to this device; Add, Remove
    // and the destructor keep the two sides in step.
    std::vector<CViewport*> m_viewports;
    CViewport* m_pCurrent = nullptr;
    // Textures bound through SetTexture, each holding a reference that is really one on its
    // surface.
    CTexture* m_pTex[2] = {nullptr, nullptr};
    bool m_bInScene = false;
    // A starting value; MakeDevice sets the GUID the device was asked for right after
    // construction.
    GUID m_guid = IID_IDirect3DHALDevice;
    // The core's pixel total at the last Finish.
    uint64_t m_nCounted = 0;
};

// Defined down here because it needs the complete CDevice. The viewport has no target of its own,
// so the clear is carried out by the device it was added to.
HRESULT CViewport::Clear2(DWORD count, LPD3DRECT rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD)
{
    if (!m_pDevice) return D3DERR_VIEWPORTHASNODEVICE;
    return m_pDevice->ClearRects(this, count, rects, flags, color, z);
}

HRESULT CVertexBuffer::ProcessVertices(DWORD op, DWORD destIndex, DWORD count, LPDIRECT3DVERTEXBUFFER source,
                                       DWORD srcIndex, LPDIRECT3DDEVICE3 device, DWORD)
{
    if (!source || !device) return DDERR_INVALIDPARAMS;
    CVertexBuffer* src = static_cast<CVertexBuffer*>(source);
    // Both buffers are checked, as one is read and the other written; they may also be the same
    // buffer, in which case the test merely repeats.
    if (m_bLocked || src->m_bLocked) return D3DERR_VERTEXBUFFERLOCKED;
    CDevice* dev = static_cast<CDevice*>(device);
    // Bypasses Finish and its pixel count. That count is a difference of running totals, so the
    // device's next draw or clear still accounts for all that changed.
    return ToHResult(dev->m_core.ProcessVertices(op, m_data, destIndex, src->m_data, srcIndex, count));
}

// Common part of both CreateDevice versions. It returns the CDevice itself because the versions
// hand out different bases, and each must do its own cast to get the right address.
HRESULT CDirect3D::MakeDevice(REFCLSID clsid, IDirectDrawSurface* surface, CDevice** pp)
{
    if (!surface || !pp) return DDERR_INVALIDPARAMS;
    std::vector<KvD3DDevice> devices;
    if (!DevicesOf(m_pDD, &devices)) return DDERR_INVALIDOBJECT;
    bool bKnown = false;
    // The class must be one that this card lists, compared through GuidOfDevice as in enumeration.
    for (const KvD3DDevice& d : devices) bKnown = bKnown || GuidOfDevice(d) == clsid;
    if (!bKnown) return D3DERR_INVALID_DEVICE;
    KvSurfaceMemory mem;
    // The target's memory must be reachable and its format known before a device is built on it.
    if (!KvGetSurfaceMemory(surface, &mem) || FormatOf(mem.format) == PixelFormat::Unknown)
        return DDERR_INVALIDPIXELFORMAT;
    // Starts with a count of 1, which becomes the caller's reference. The device in turn counts
    // this object and the surface.
    CDevice* dev = new CDevice(this, surface);
    dev->SetGuid(clsid);
    *pp = dev;
    return D3D_OK;
}

HRESULT CDirect3D::CreateDevice(REFCLSID clsid, LPDIRECTDRAWSURFACE surface, LPDIRECT3DDEVICE2* pp)
{
    if (!pp) return DDERR_INVALIDPARAMS;
    CDevice* dev = nullptr;
    HRESULT hr = MakeDevice(clsid, surface, &dev);
    *pp = SUCCEEDED(hr) ? static_cast<IDirect3DDevice2*>(dev) : nullptr;
    return hr;
}

HRESULT CDirect3D::CreateDevice(REFCLSID clsid, LPDIRECTDRAWSURFACE4 surface, LPDIRECT3DDEVICE3* pp, IUnknown* outer)
{
    // pp is tested before MakeDevice runs, because it is written on failure too, where the caller
    // gets null.
    if (!pp || outer) return DDERR_INVALIDPARAMS;
    CDevice* dev = nullptr;
    HRESULT hr = MakeDevice(clsid, surface, &dev);
    *pp = SUCCEEDED(hr) ? static_cast<IDirect3DDevice3*>(dev) : nullptr;
    return hr;
}

// ---- Hooks into DirectDraw ----------------------------------------------------------------------------

HRESULT ProvideDirect3D(IDirectDraw* dd, REFIID riid, void** ppv)
{
    // Other interfaces are turned down before anything is created or checked, so a query for
    // something else costs little and leaves ppv alone.
    if (!(riid == IID_IDirect3D || riid == IID_IDirect3D2 || riid == IID_IDirect3D3)) return E_NOINTERFACE;
    if (!dd || !ppv) return E_POINTER;
    // Each query makes a new object; DirectDraw does not remember it. It starts with one
    // reference, QueryInterface makes it two, and the Release leaves the caller with one. Had the
    // query failed, that Release would destroy it.
    CDirect3D* d3d = new CDirect3D(dd);
    HRESULT hr = d3d->QueryInterface(riid, ppv);
    d3d->Release();
    return hr;
}

HRESULT ProvideTexture(IDirectDrawSurface* surface, REFIID riid, void** ppv)
{
    if (!(riid == IID_IDirect3DTexture || riid == IID_IDirect3DTexture2)) return E_NOINTERFACE;
    if (!surface || !ppv) return E_POINTER;
    // The slot is read as a CTexture without a check of its kind, so nothing else may be stored in
    // a surface's extension slot.
    CTexture* tex = static_cast<CTexture*>(KvGetSurfaceExtension(surface));
    if (!tex) {
        tex = new CTexture(surface);
        // Passes ownership to the surface together with the way to delete it. Later queries find
        // the same object, so the texture handle of a surface does not change.
        KvSetSurfaceExtension(surface, tex, &CTexture::Destroy);
    }
    // The reference this adds lands on the surface, which is why no Release follows, unlike in
    // ProvideDirect3D.
    return tex->QueryInterface(riid, ppv);
}

// Its constructor runs during static initialisation, so the two hooks are in place before main
// starts. Both are plain function pointers and need no undoing at exit.
struct Registration {
    Registration()
    {
        KvSetDirectDrawInterfaceProvider(&ProvideDirect3D);
        KvSetSurfaceInterfaceProvider(&ProvideTexture);
    }
};

} // namespace

// Referenced from the IIDs' translation unit so the hooks are always linked in.
static Registration s_registration;
