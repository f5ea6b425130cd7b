// DirectDraw objects, driver enumeration, display modes, palettes, clippers.
#include "DDObjects.h"
#include "win/backend.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <emmintrin.h>

// Interface identifiers of our own making: they are only compared inside the process.
#define KV_DD_IID(n) {0x4B56DD00u + (n), 0x4B56, 0x0001, {0x8D, 0x4B, 0x56, 0x4C, 0x41, 0x59, 0x45, 0x52}}
// The identifiers differ only in their first field, which is 0x4B56DD00 plus n: the surface
// interface, with n = 0x11, gets 0x4B56DD11. Two interfaces given the same n could not be told
// apart by QueryInterface.
const IID IID_IDirectDraw = KV_DD_IID(1);
const IID IID_IDirectDraw2 = KV_DD_IID(2);
const IID IID_IDirectDraw4 = KV_DD_IID(4);
const IID IID_IDirectDrawSurface = KV_DD_IID(0x11);
const IID IID_IDirectDrawSurface2 = KV_DD_IID(0x12);
const IID IID_IDirectDrawSurface3 = KV_DD_IID(0x13);
const IID IID_IDirectDrawSurface4 = KV_DD_IID(0x14);
const IID IID_IDirectDrawPalette = KV_DD_IID(0x21);
const IID IID_IDirectDrawClipper = KV_DD_IID(0x22);
const IID IID_IDirectDrawColorControl = KV_DD_IID(0x23);

namespace kv {

// The first call creates the state, and the language makes that initialisation thread-safe. As no
// destructor runs at exit, objects released by late static destructors still find the lock and the
// lists.
DisplayState& Display()
{
    static DisplayState* state = new DisplayState;   // lives until the process ends
    return *state;
}

// Depths other than 8, 24 and 32 get the 565 masks. The 32-bit case leaves the alpha mask at zero,
// unlike KvPixelFormat8888, so the display format carries no alpha flag.
DDPIXELFORMAT DisplayFormat(DWORD bitCount)
{
    switch (bitCount) {
    case 8: return KvPixelFormatPalette8();
    case 24: return KvPixelFormat888();
    case 32: return KvPixelFormatRgb(32, 0xFF0000, 0x00FF00, 0x0000FF);
    default: return KvPixelFormat565();
    }
}

// Rounds the row up to whole bytes and then to a multiple of four. Five pixels at 24 bits need 15
// bytes and get a pitch of 16; three pixels at 4 bits need 2 bytes and get 4. The product is
// formed in 64 bits so that it cannot wrap.
LONG NaturalPitch(DWORD width, int bitCount)
{
    uint64_t bytes = (uint64_t(width) * uint64_t(bitCount) + 7) / 8;
    return LONG((bytes + 3) & ~uint64_t(3));
}

// ---- Palette -------------------------------------------------------------------
CPalette::CPalette(DWORD caps, const PALETTEENTRY* entries)
    : m_dwCaps(caps), m_nSize((caps & DDPCAPS_4BIT) ? 16 : 256)
{
    // A non-null array must hold as many entries as the caps chose: 16 for a 4-bit palette,
    // otherwise 256.
    if (entries) std::memcpy(m_entries, entries, sizeof(PALETTEENTRY) * size_t(m_nSize));
}

HRESULT CPalette::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirectDrawPalette) {
        AddRef();
        *ppv = this;
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}
ULONG CPalette::AddRef() { return ++m_nRefs; }
ULONG CPalette::Release()
{
    // The new count is kept in a local because m_nRefs may not be read once the object has deleted
    // itself.
    ULONG n = --m_nRefs;
    if (n == 0) delete this;
    return n;
}
HRESULT CPalette::GetCaps(LPDWORD pCaps)
{
    if (!pCaps) return DDERR_INVALIDPARAMS;
    *pCaps = m_dwCaps;
    return DD_OK;
}
HRESULT CPalette::GetEntries(DWORD, DWORD base, DWORD count, LPPALETTEENTRY entries)
{
    // Testing base first keeps the subtraction from wrapping below zero. With 256 entries and base
    // 250, a count of 6 passes and a count of 10 fails; base 256 with count 0 passes and copies
    // nothing.
    if (!entries || base > DWORD(m_nSize) || count > DWORD(m_nSize) - base) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(m_lock);
    std::memcpy(entries, m_entries + base, sizeof(PALETTEENTRY) * count);
    return DD_OK;
}
HRESULT CPalette::SetEntries(DWORD, DWORD start, DWORD count, LPPALETTEENTRY entries)
{
    if (!entries || start > DWORD(m_nSize) || count > DWORD(m_nSize) - start) return DDERR_INVALIDPARAMS;
    // The same mutex guards GetEntries, so a reader sees the table either before or after this
    // update and never half of it.
    std::lock_guard<std::mutex> lock(m_lock);
    std::memcpy(m_entries + start, entries, sizeof(PALETTEENTRY) * count);
    return DD_OK;
}

// ---- Clipper -------------------------------------------------------------------
HRESULT CClipper::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirectDrawClipper) {
        AddRef();
        *ppv = this;
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}
ULONG CClipper::AddRef() { return ++m_nRefs; }
ULONG CClipper::Release()
{
    ULONG n = --m_nRefs;
    if (n == 0) delete this;
    return n;
}
HRESULT CClipper::GetHWnd(HWND* pHwnd)
{
    if (!pHwnd) return DDERR_INVALIDPARAMS;
    *pHwnd = m_hwnd;
    return DD_OK;
}
// The flags are ignored and a null window is accepted, which leaves the clipper with no window.
HRESULT CClipper::SetHWnd(DWORD, HWND hwnd)
{
    m_hwnd = hwnd;
    return DD_OK;
}

// ---- Colour control: the layer has none ----------------------------------------------
CColorControl::CColorControl(IDirectDrawSurface* surface) : m_pSurface(surface) { m_pSurface->AddRef(); }
HRESULT CColorControl::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    if (riid == IID_IDirectDrawColorControl || riid == IID_IUnknown) {
        AddRef();
        *ppv = this;
        return S_OK;
    }
    // Other interfaces are answered by the surface itself. The reference taken in the constructor
    // and dropped in the last Release keeps that surface alive for this call.
    return m_pSurface->QueryInterface(riid, ppv);
}
ULONG CColorControl::AddRef() { return ++m_nRefs; }
ULONG CColorControl::Release()
{
    ULONG n = --m_nRefs;
    if (n == 0) {
        m_pSurface->Release();
        delete this;
    }
    return n;
}
HRESULT CColorControl::GetColorControls(LPDDCOLORCONTROL) { return DDERR_UNSUPPORTED; }
HRESULT CColorControl::SetColorControls(LPDDCOLORCONTROL) { return DDERR_UNSUPPORTED; }

// ---- DirectDraw object ---------------------------------------------------------------
namespace {

// The caller holds the display lock. A primary surface is lost even if it sits in system memory,
// because its size and format came from the old mode; other system memory surfaces and managed
// ones keep their contents.
void MarkLostForModeChangeLocked()
{
    for (CSurface* s : Display().surfaces)
        if (!s->IsManaged() && (s->IsPrimary() || !s->InSystemMemory())) s->MarkLost();
}

// The caller holds the display lock. Setting the same width, height and depth again still stores
// the mode but loses no surfaces, so a repeated request costs the application nothing.
bool SetModeLocked(const KvDisplayMode& mode)
{
    DisplayState& d = Display();
    bool changed = d.mode.dwWidth != mode.dwWidth || d.mode.dwHeight != mode.dwHeight ||
                   d.mode.dwBitCount != mode.dwBitCount;
    d.mode = mode;
    if (changed) MarkLostForModeChangeLocked();
    return changed;
}

// The pointer leads into the shared description, so it is good only while the display lock is
// held. Null covers an object whose card number no longer exists after a shorter card list was
// installed; callers turn that into DDERR_INVALIDOBJECT.
const KvDisplayCard* CardLocked(int card)
{
    KvDeviceDescription& desc = DescriptionLocked();
    if (card < 0 || size_t(card) >= desc.cards.size()) return nullptr;
    return &desc.cards[size_t(card)];
}

// Serves both descriptor versions: the size written comes from the template type, and the fields
// used here exist in each.
template <typename DESC>
void FillModeDesc(DESC* d, const KvDisplayMode& m)
{
    std::memset(d, 0, sizeof(DESC));
    d->dwSize = sizeof(DESC);
    d->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    d->dwWidth = m.dwWidth;
    d->dwHeight = m.dwHeight;
    d->lPitch = NaturalPitch(m.dwWidth, int(m.dwBitCount));
    d->ddpfPixelFormat = DisplayFormat(m.dwBitCount);
    // DisplayFormat answers unlisted depths with a 16-bit format, so the mode's own depth is put
    // back. The number reported is then the one that mode filters and SetDisplayMode compare
    // against.
    d->ddpfPixelFormat.dwRGBBitCount = m.dwBitCount;
    if (m.dwZBufferBitDepth) {
        d->dwFlags |= DDSD_ZBUFFERBITDEPTH;
        d->dwZBufferBitDepth = m.dwZBufferBitDepth;
    }
}

} // namespace

CDirectDraw::CDirectDraw(int card) : m_nCard(card) {}

CDirectDraw::~CDirectDraw()
{
    DisplayState& d = Display();
    std::lock_guard<std::mutex> lock(d.lock);
    std::erase(d.exclusive, this);
    // Only an object that changed the mode puts the desktop back. This runs after the object has
    // left the exclusive list, all under one lock, so no other thread sees a half-finished
    // departure.
    if (m_bModeSet) SetModeLocked(DescriptionLocked().desktop);
    m_dwMagic = 0;
}

CDirectDraw* CDirectDraw::From(IDirectDraw* dd)
{
    auto* p = static_cast<CDirectDraw*>(dd);
    return p && p->Valid() ? p : nullptr;
}

HRESULT CDirectDraw::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDirectDraw || riid == IID_IDirectDraw2 || riid == IID_IDirectDraw4) {
        AddRef();
        *ppv = static_cast<IDirectDraw*>(this);
        return S_OK;
    }
    // The provider is copied under the lock and called after it is released. It may then call
    // functions that take the display lock, which would deadlock otherwise because std::mutex is
    // not recursive.
    KvDirectDrawInterfaceProvider provider;
    {
        std::lock_guard<std::mutex> lock(Display().lock);
        provider = Display().ddProvider;
    }
    return provider ? provider(this, riid, ppv) : E_NOINTERFACE;
}

ULONG CDirectDraw::AddRef() { return ++m_nRefs; }
ULONG CDirectDraw::Release()
{
    ULONG n = --m_nRefs;
    if (n == 0) delete this;
    return n;
}

HRESULT CDirectDraw::CreateClipper(DWORD, LPDIRECTDRAWCLIPPER* ppClipper, IUnknown* outer)
{
    if (!ppClipper || outer) return DDERR_INVALIDPARAMS;
    *ppClipper = new CClipper;
    return DD_OK;
}

HRESULT CDirectDraw::CreatePalette(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* ppPalette, IUnknown* outer)
{
    if (!ppPalette || outer) return DDERR_INVALIDPARAMS;
    *ppPalette = nullptr;
    // Exactly one of the two sizes must be asked for; neither or both is refused. This test
    // matters because the CPalette constructor would otherwise quietly settle on a size.
    if (!(flags & (DDPCAPS_8BIT | DDPCAPS_4BIT)) || ((flags & DDPCAPS_8BIT) && (flags & DDPCAPS_4BIT)))
        return DDERR_INVALIDPARAMS;
    *ppPalette = new CPalette(flags, entries);
    return DD_OK;
}

HRESULT CDirectDraw::CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* ppSurface, IUnknown* outer)
{
    if (outer) return DDERR_INVALIDPARAMS;
    return CreateSurfaceImpl(desc, ppSurface);
}

HRESULT CDirectDraw::CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE* ppSurface, IUnknown* outer)
{
    if (outer) return DDERR_INVALIDPARAMS;
    return CreateSurfaceImpl(desc, ppSurface);
}

// Shared body of both CreateSurface overloads. It settles caps, size and format first, then the
// memory layout and placement, and only then builds surfaces. Each error return comes before the
// first surface is made, so a refused request leaves nothing in the surface list and no memory
// charged to the card.
template <typename DESC>
HRESULT CDirectDraw::CreateSurfaceImpl(DESC* desc, LPDIRECTDRAWSURFACE* ppSurface)
{
    if (!ppSurface) return DDERR_INVALIDPARAMS;
    *ppSurface = nullptr;
    if (!desc || desc->dwSize != sizeof(DESC)) return DDERR_INVALIDPARAMS;

    DWORD caps = (desc->dwFlags & DDSD_CAPS) ? desc->ddsCaps.dwCaps : 0;
    DWORD caps2 = 0;
    // Only the newer descriptor has a dwCaps2 field, so this must be a compile-time branch.
    // Requests through the older one keep caps2 at zero and are therefore never managed.
    if constexpr (sizeof(DESC) == sizeof(DDSURFACEDESC2)) {
        if (desc->dwFlags & DDSD_CAPS) caps2 = desc->ddsCaps.dwCaps2;
    }
    const DWORD memoryCaps = DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY;
    if ((caps & memoryCaps) == memoryCaps) return DDERR_INVALIDCAPS;

    DisplayState& d = Display();
    // Held until the function returns, so checking the free memory and charging it form one step.
    // The CSurface constructor and SetImplicitChild run under this lock and must not take it
    // themselves.
    std::unique_lock<std::mutex> lock(d.lock);
    const KvDisplayCard* card = CardLocked(m_nCard);
    if (!card) return DDERR_INVALIDOBJECT;

    SurfaceSpec spec;
    DWORD backBuffers = 0, mipCount = 1;
    if (caps & DDSCAPS_PRIMARYSURFACE) {
        // A primary surface takes its size and format from the current mode, so a caller may not
        // supply them.
        if (desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) return DDERR_INVALIDPARAMS;
        if (m_dwCoopFlags == 0) return DDERR_NOCOOPERATIVELEVELSET;
        // The limit is one primary per DirectDraw object; a primary owned by another object does
        // not count.
        for (CSurface* s : d.surfaces)
            if (s->Owner() == this && s->IsPrimary()) return DDERR_PRIMARYSURFACEALREADYEXISTS;
        spec.width = d.mode.dwWidth;
        spec.height = d.mode.dwHeight;
        spec.format = DisplayFormat(d.mode.dwBitCount);
        caps |= DDSCAPS_VISIBLE;
        if (caps & DDSCAPS_FLIP) {
            // A flipping primary needs a stated back buffer count of one, the COMPLEX bit and the
            // exclusive level. These checks follow the cooperative level test, so an object with
            // no level set gets that error first.
            if (!(desc->dwFlags & DDSD_BACKBUFFERCOUNT) || desc->dwBackBufferCount == 0 || !(caps & DDSCAPS_COMPLEX))
                return DDERR_INVALIDCAPS;
            if (desc->dwBackBufferCount != 1) return DDERR_UNSUPPORTED;
            if (!(m_dwCoopFlags & DDSCL_EXCLUSIVE)) return DDERR_NOEXCLUSIVEMODE;
            backBuffers = 1;
            caps |= DDSCAPS_FRONTBUFFER;
        }
    } else {
        if (!(desc->dwFlags & DDSD_WIDTH) || !(desc->dwFlags & DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
        if (desc->dwWidth == 0 || desc->dwHeight == 0) return DDERR_INVALIDPARAMS;
        if (desc->dwWidth > 16384) return DDERR_TOOBIGWIDTH;
        if (desc->dwHeight > 16384) return DDERR_TOOBIGHEIGHT;
        spec.width = desc->dwWidth;
        spec.height = desc->dwHeight;
        if (caps & DDSCAPS_ZBUFFER) {
            DWORD bits = 0;
            if (desc->dwFlags & DDSD_ZBUFFERBITDEPTH) bits = desc->dwZBufferBitDepth;
            else if ((desc->dwFlags & DDSD_PIXELFORMAT) && (desc->ddpfPixelFormat.dwFlags & DDPF_ZBUFFER))
                bits = desc->ddpfPixelFormat.dwZBufferBitDepth;
            if (bits != 16 && bits != 24 && bits != 32) return DDERR_INVALIDPIXELFORMAT;
            spec.format = {};
            spec.format.dwSize = sizeof(DDPIXELFORMAT);
            spec.format.dwFlags = DDPF_ZBUFFER;
            spec.format.dwZBufferBitDepth = bits;
            // Depth 24 gives 0x00FFFFFF and depth 16 gives 0xFFFF. Depth 32 has its own case
            // because shifting a 32-bit value by 32 is undefined.
            spec.format.dwZBitMask = bits == 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
        } else if (desc->dwFlags & DDSD_PIXELFORMAT) {
            spec.format = desc->ddpfPixelFormat;
            spec.format.dwSize = sizeof(DDPIXELFORMAT);
        } else {
            spec.format = DisplayFormat(d.mode.dwBitCount);
        }
        if (!(caps & (DDSCAPS_TEXTURE | DDSCAPS_ZBUFFER | DDSCAPS_OVERLAY))) caps |= DDSCAPS_OFFSCREENPLAIN;
        if ((caps & DDSCAPS_MIPMAP) && (desc->dwFlags & DDSD_MIPMAPCOUNT)) {
            mipCount = desc->dwMipMapCount;
            if (mipCount == 0) return DDERR_INVALIDPARAMS;
        } else if (caps & DDSCAPS_MIPMAP) {
            mipCount = 1;
            // With no count given, the chain runs down until the longer side is 1. A 64 by 16
            // texture is halved six times, which makes 7 levels.
            for (DWORD s = std::max(spec.width, spec.height); s > 1; s >>= 1) ++mipCount;
        }
        if (mipCount > 1 && ((spec.width >> (mipCount - 1)) == 0 && (spec.height >> (mipCount - 1)) == 0))
            return DDERR_INVALIDPARAMS;
        if (desc->dwFlags & DDSD_LPSURFACE) {
            if (!desc->lpSurface || mipCount > 1) return DDERR_INVALIDPARAMS;
            spec.clientMemory = static_cast<BYTE*>(desc->lpSurface);
            if (desc->dwFlags & DDSD_PITCH) spec.clientPitch = desc->lPitch;
            // The caller's memory counts as system memory even if video memory was requested, so
            // it is never charged to the card.
            caps = (caps & ~DDSCAPS_VIDEOMEMORY) | DDSCAPS_SYSTEMMEMORY;
        }
    }
    PixelLayout layout;
    // Besides describing the pixels, this is the test that the format is supported at all; the
    // pitch and size sums below rely on its bit count.
    if (!MakeLayout(spec.format, &layout)) return DDERR_INVALIDPIXELFORMAT;
    if (spec.clientMemory) {
        LONG natural = NaturalPitch(spec.width, layout.bitCount);
        if (spec.clientPitch == 0) spec.clientPitch = natural;
        // A supplied pitch must cover the pixels of a row but need not be a multiple of four. For
        // five pixels at 24 bits, 15 is accepted although the natural pitch is 16.
        if (spec.clientPitch < LONG((uint64_t(spec.width) * uint64_t(layout.bitCount) + 7) / 8))
            return DDERR_INVALIDPARAMS;
    }

    // Where the memory lives: managed textures belong to the driver; others go to
    // video memory when asked or when they fit, else to system memory.
    const bool managed = (caps2 & DDSCAPS2_TEXTUREMANAGE) != 0;
    // Sums the whole mipmap chain with each side held at 1 or more. A 4 by 4 texture at 16 bits
    // with 3 levels takes 8*4 + 4*2 + 4*1 = 44 bytes.
    uint64_t bytes = 0;
    for (DWORD level = 0; level < mipCount; ++level) {
        DWORD w = std::max<DWORD>(1, spec.width >> level), h = std::max<DWORD>(1, spec.height >> level);
        bytes += uint64_t(NaturalPitch(w, layout.bitCount)) * h;
    }
    // The back buffer has the same size as the front, so a 640 by 480 primary at 16 bits with one
    // back buffer needs 614400 * 2 = 1228800 bytes.
    bytes *= (1 + backBuffers);
    DWORD& used = d.videoUsed[size_t(m_nCard)];
    bool video = false;
    if (!managed && !(caps & DDSCAPS_SYSTEMMEMORY)) {
        // The 64-bit type of bytes makes this sum 64-bit too, so a huge request cannot wrap around
        // and appear to fit.
        bool fits = used + bytes <= card->dwVideoMemory;
        if (caps & DDSCAPS_VIDEOMEMORY) {
            if (!fits) return DDERR_OUTOFVIDEOMEMORY;
            video = true;
        } else if (fits) {
            video = true;
        } else if (caps & DDSCAPS_PRIMARYSURFACE) {
            return DDERR_OUTOFVIDEOMEMORY;
        }
    }
    // Records where the surface ended up, so a caller who named no memory type can read the choice
    // from the caps. Managed surfaces get no bit added here.
    if (!managed) caps |= video ? (DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM) : DDSCAPS_SYSTEMMEMORY;
    // The FLIP bit survives only when a back buffer is really made; on other surfaces it is
    // dropped.
    spec.caps = caps & ~(backBuffers ? 0u : DDSCAPS_FLIP);
    spec.caps2 = caps2;

    // Every surface, back buffers and mipmap levels included, enters the shared list as it is
    // made. Mode changes and RestoreAllSurfaces find surfaces through that list.
    auto make = [&](const SurfaceSpec& s) {
        auto* surface = new CSurface(this, s);
        d.surfaces.push_back(surface);
        return surface;
    };
    CSurface* root = make(spec);
    if (video) {
        // The narrowing loses nothing, as the total has just been shown to fit within a 32-bit
        // memory size. The root carries the charge for the whole chain; the children made below
        // are given none.
        used += DWORD(bytes);
        root->SetVideoBytes(DWORD(bytes));
    }
    if (desc->dwFlags & DDSD_CKSRCBLT) {
        root->m_bHasSrcKey = true;
        root->m_srcKey = desc->ddckCKSrcBlt;
    }
    if (backBuffers) {
        SurfaceSpec bb = spec;
        // The back buffer inherits size, format and memory placement but not the bits that mark
        // the visible primary.
        bb.caps = (spec.caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | DDSCAPS_VISIBLE)) | DDSCAPS_BACKBUFFER;
        root->SetImplicitChild(make(bb), 1, 0);
    } else if (mipCount > 1) {
        CSurface* parent = root;
        // Each level hangs from the one above it, not from the root. The last argument is the
        // number of levels from the parent downwards: with 4 levels the root gets 4, the next 3,
        // then 2, and the smallest is set to 1 after the loop.
        for (DWORD level = 1; level < mipCount; ++level) {
            SurfaceSpec m = spec;
            m.width = std::max<DWORD>(1, spec.width >> level);
            m.height = std::max<DWORD>(1, spec.height >> level);
            CSurface* child = make(m);
            parent->SetImplicitChild(child, 0, mipCount - level + 1);
            parent = child;
        }
        parent->m_dwMipMapCount = 1;
    } else if (caps & DDSCAPS_MIPMAP) {
        root->m_dwMipMapCount = 1;
    }
    *ppSurface = root;
    return DD_OK;
}

// The modes are copied under the lock and the callback runs without it, so the application may
// call back into DirectDraw, for instance to set a mode, while the enumeration goes on.
template <typename DESC, typename CB>
HRESULT CDirectDraw::EnumModesImpl(DESC* filter, LPVOID context, CB callback)
{
    if (!callback) return DDERR_INVALIDPARAMS;
    if (filter && filter->dwSize != sizeof(DESC)) return DDERR_INVALIDPARAMS;
    std::vector<KvDisplayMode> modes;
    {
        std::lock_guard<std::mutex> lock(Display().lock);
        const KvDisplayCard* card = CardLocked(m_nCard);
        if (!card) return DDERR_INVALIDOBJECT;
        modes = card->modes;
    }
    for (const KvDisplayMode& m : modes) {
        if (filter) {
            if ((filter->dwFlags & DDSD_WIDTH) && filter->dwWidth != m.dwWidth) continue;
            if ((filter->dwFlags & DDSD_HEIGHT) && filter->dwHeight != m.dwHeight) continue;
            // Only the bit depth of the filter's pixel format counts; its colour masks are not
            // compared.
            if ((filter->dwFlags & DDSD_PIXELFORMAT) && filter->ddpfPixelFormat.dwRGBBitCount != m.dwBitCount) continue;
        }
        DESC d;
        FillModeDesc(&d, m);
        // Cancelling is a normal way to stop, so the result is still DD_OK.
        if (callback(&d, context) == DDENUMRET_CANCEL) break;
    }
    return DD_OK;
}

HRESULT CDirectDraw::EnumDisplayModes(DWORD, LPDDSURFACEDESC filter, LPVOID context, LPDDENUMMODESCALLBACK callback)
{
    return EnumModesImpl(filter, context, callback);
}

HRESULT CDirectDraw::EnumDisplayModes(DWORD, LPDDSURFACEDESC2 filter, LPVOID context, LPDDENUMMODESCALLBACK2 callback)
{
    return EnumModesImpl(filter, context, callback);
}

HRESULT CDirectDraw::FlipToGDISurface()
{
    // The front buffer always holds the picture shown; nothing to exchange.
    return DD_OK;
}

HRESULT CDirectDraw::GetCaps(LPDDCAPS driverCaps, LPDDCAPS helCaps)
{
    if (!driverCaps && !helCaps) return DDERR_INVALIDPARAMS;
    // Both sizes are checked before either block is written, so a bad second argument leaves the
    // first one untouched.
    if ((driverCaps && driverCaps->dwSize != sizeof(DDCAPS)) || (helCaps && helCaps->dwSize != sizeof(DDCAPS)))
        return DDERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(Display().lock);
    const KvDisplayCard* card = CardLocked(m_nCard);
    if (!card) return DDERR_INVALIDOBJECT;
    if (driverCaps) {
        *driverCaps = card->caps;
        // The copy above overwrote the caller's size field with the card's, so it is set again.
        // The memory figures are then replaced by live ones, since those stored in the caps do not
        // follow surface creation.
        driverCaps->dwSize = sizeof(DDCAPS);
        DWORD used = Display().videoUsed[size_t(m_nCard)];
        driverCaps->dwVidMemTotal = card->dwVideoMemory;
        // Usage can exceed the card's size when a description with less memory is installed while
        // surfaces are alive. With 1000 in total and 1500 used, this reports 0 instead of a
        // wrapped number.
        driverCaps->dwVidMemFree = card->dwVideoMemory > used ? card->dwVideoMemory - used : 0;
    }
    if (helCaps) {
        *helCaps = card->helCaps;
        helCaps->dwSize = sizeof(DDCAPS);
    }
    return DD_OK;
}

template <typename DESC>
HRESULT CDirectDraw::GetDisplayModeImpl(DESC* desc)
{
    if (!desc || desc->dwSize != sizeof(DESC)) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(Display().lock);
    // Called for its side effect: on first use it fills in the mode that the next line reads.
    DescriptionLocked();
    FillModeDesc(desc, Display().mode);
    return DD_OK;
}
HRESULT CDirectDraw::GetDisplayMode(LPDDSURFACEDESC desc) { return GetDisplayModeImpl(desc); }
HRESULT CDirectDraw::GetDisplayMode(LPDDSURFACEDESC2 desc) { return GetDisplayModeImpl(desc); }

// The texture bit selects a different total, but both totals are reduced by the same usage
// counter, because surfaces are charged per card and not per kind. Null caps are treated as no
// bits and so give the video memory figures.
static HRESULT AvailableVidMem(int cardIndex, DWORD caps, LPDWORD total, LPDWORD free)
{
    if (!total && !free) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(Display().lock);
    const KvDisplayCard* card = CardLocked(cardIndex);
    if (!card) return DDERR_INVALIDOBJECT;
    DWORD size = (caps & DDSCAPS_TEXTURE) ? card->dwTextureMemory : card->dwVideoMemory;
    DWORD used = Display().videoUsed[size_t(cardIndex)];
    if (total) *total = size;
    if (free) *free = size > used ? size - used : 0;
    return DD_OK;
}
HRESULT CDirectDraw::GetAvailableVidMem(LPDDSCAPS caps, LPDWORD total, LPDWORD free)
{
    return AvailableVidMem(m_nCard, caps ? caps->dwCaps : 0, total, free);
}
HRESULT CDirectDraw::GetAvailableVidMem(LPDDSCAPS2 caps, LPDWORD total, LPDWORD free)
{
    return AvailableVidMem(m_nCard, caps ? caps->dwCaps : 0, total, free);
}

HRESULT CDirectDraw::RestoreDisplayMode()
{
    std::lock_guard<std::mutex> lock(Display().lock);
    if (m_bModeSet) SetModeLocked(DescriptionLocked().desktop);
    // Clearing the flag keeps the destructor from resetting the display again over a mode that
    // another object may have set since.
    m_bModeSet = false;
    return DD_OK;
}

HRESULT CDirectDraw::SetCooperativeLevel(HWND hwnd, DWORD flags)
{
    const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    const bool fullscreen = (flags & DDSCL_FULLSCREEN) != 0;
    const bool normal = (flags & DDSCL_NORMAL) != 0;
    // Exclusive and fullscreen must come together, and exactly one of exclusive and normal must be
    // given. Flags of zero therefore fail here, which lets the other methods read a stored zero as
    // no level set.
    if (exclusive != fullscreen || exclusive == normal) return DDERR_INVALIDPARAMS;
    if (exclusive && !hwnd) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(Display().lock);
    DisplayState& d = Display();
    // The object leaves the list before its new request is judged. Asking for exclusive mode twice
    // then adds no duplicate, and changing to the normal level gives the display up.
    std::erase(d.exclusive, this);
    if (exclusive) {
        // Another application's window may not take the display; objects of the
        // same window (the chosen card's and the emulation object) share it.
        if (!d.exclusive.empty() && d.exclusive.front()->Window() != hwnd) {
            // A refused object has already been taken off the list, so an old exclusive level must
            // go too or its flags would claim what it no longer holds. An earlier normal level
            // stays in force.
            if (m_dwCoopFlags & DDSCL_EXCLUSIVE) m_dwCoopFlags = 0;
            return DDERR_EXCLUSIVEMODEALREADYSET;
        }
        // Objects join only with the window of those already listed, so comparing against the
        // first entry was enough.
        d.exclusive.push_back(this);
    }
    m_dwCoopFlags = flags;
    m_hwnd = hwnd;
    return DD_OK;
}

HRESULT CDirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD, DWORD)
{
    std::lock_guard<std::mutex> lock(Display().lock);
    DisplayState& d = Display();
    const KvDisplayCard* card = CardLocked(m_nCard);
    if (!card) return DDERR_INVALIDOBJECT;
    if (m_dwCoopFlags == 0) return DDERR_NOCOOPERATIVELEVELSET;
    // While the exclusive list is empty, an object at the normal level may change the mode too;
    // once it has members, only they may.
    if (!d.exclusive.empty() && std::find(d.exclusive.begin(), d.exclusive.end(), this) == d.exclusive.end())
        return DDERR_NOEXCLUSIVEMODE;
    // Width, height and depth must all match a listed mode exactly; the refresh rate and flags are
    // ignored.
    auto it = std::find_if(card->modes.begin(), card->modes.end(), [&](const KvDisplayMode& m) {
        return m.dwWidth == width && m.dwHeight == height && m.dwBitCount == bpp;
    });
    if (it == card->modes.end()) return DDERR_INVALIDMODE;
    SetModeLocked(*it);
    m_bModeSet = true;
    return DD_OK;
}

HRESULT CDirectDraw::WaitForVerticalBlank(DWORD, HANDLE)
{
    // No lock is held during the wait, so other threads can go on using DirectDraw.
    BackendWaitForVerticalBlank();
    return DD_OK;
}

HRESULT CDirectDraw::RestoreAllSurfaces()
{
    // The surfaces are collected under the lock and restored outside it, which leaves Restore free
    // to take the display lock. The reference added to each one keeps it alive in between, even if
    // another thread releases it.
    std::vector<CSurface*> mine;
    {
        std::lock_guard<std::mutex> lock(Display().lock);
        for (CSurface* s : Display().surfaces)
            if (s->Owner() == this) {
                s->AddRef();
                mine.push_back(s);
            }
    }
    HRESULT result = DD_OK;
    for (CSurface* s : mine) {
        HRESULT hr = s->Restore();
        // The first failure is the one reported, but the remaining surfaces are still tried.
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
        s->Release();
    }
    return result;
}

} // namespace kv

using namespace kv;

HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context)
{
    if (!callback) return DDERR_INVALIDPARAMS;
    // Works on a private copy, so the callback runs without the lock and may even install another
    // description without disturbing this loop.
    KvDeviceDescription desc = KvGetDeviceDescription();
    for (KvDisplayCard& card : desc.cards) {
        std::string description = card.description, name = card.name;
        GUID guid = card.guid;
        // The primary card is announced with a null GUID, the same value DirectDrawCreate accepts
        // for it. The callback takes writable strings, hence the local copies, which last only for
        // this call.
        BOOL more = callback(card.bPrimaryDisplay ? nullptr : &guid, description.data(), name.data(), context);
        if (!more) break;
    }
    return DD_OK;
}

HRESULT DirectDrawEnumerate(LPDDENUMCALLBACKA callback, LPVOID context)
{
    return DirectDrawEnumerateA(callback, context);
}

HRESULT DirectDrawCreate(GUID* guid, LPDIRECTDRAW* ppDD, IUnknown* outer)
{
    if (!ppDD || outer) return DDERR_INVALIDPARAMS;
    *ppDD = nullptr;
    int found = -1;
    {
        std::lock_guard<std::mutex> lock(Display().lock);
        const KvDeviceDescription& desc = DescriptionLocked();
        // Null and the two special values (hardware only, emulation only) mean the primary display.
        const bool primary = reinterpret_cast<uintptr_t>(guid) <= 2;
        for (size_t i = 0; i < desc.cards.size() && found < 0; ++i) {
            const KvDisplayCard& card = desc.cards[i];
            // The GUID is read only when the pointer is not one of the special values, as those
            // are not real addresses. The primary card is not found by its own GUID, only through
            // null or a special value.
            if (primary ? card.bPrimaryDisplay : (!card.bPrimaryDisplay && card.guid == *guid)) found = int(i);
        }
    }
    if (found < 0) return DDERR_INVALIDDIRECTDRAWGUID;
    *ppDD = new CDirectDraw(found);
    return DD_OK;
}

HRESULT DirectDrawCreateClipper(DWORD, LPDIRECTDRAWCLIPPER* ppClipper, IUnknown* outer)
{
    if (!ppClipper || outer) return DDERR_INVALIDPARAMS;
    *ppClipper = new CClipper;
    return DD_OK;
}

int KvGetDirectDrawCard(IDirectDraw* dd)
{
    CDirectDraw* p = CDirectDraw::From(dd);
    return p ? p->Card() : -1;
}

void KvSetDirectDrawInterfaceProvider(KvDirectDrawInterfaceProvider provider)
{
    std::lock_guard<std::mutex> lock(Display().lock);
    Display().ddProvider = provider;
}

void KvSetSurfaceInterfaceProvider(KvSurfaceInterfaceProvider provider)
{
    std::lock_guard<std::mutex> lock(Display().lock);
    Display().surfaceProvider = provider;
}

// FinishDrawing is called before the lock is taken, so it does not run inside the non-recursive
// display mutex. Unlike a mode change, this also loses surfaces in system memory.
void KvMarkSurfacesLost(bool bIncludeManaged)
{
    kv::FinishDrawing();
    std::lock_guard<std::mutex> lock(Display().lock);
    for (CSurface* s : Display().surfaces)
        if (bIncludeManaged || !s->IsManaged()) s->MarkLost();
}

// Back buffers and mipmap levels count separately, so one texture with 3 levels adds 3.
int KvLiveSurfaceCount()
{
    std::lock_guard<std::mutex> lock(Display().lock);
    return int(Display().surfaces.size());
}

void KvConvertTo32(const BYTE* src, LONG srcPitch, const DDPIXELFORMAT& format, const PALETTEENTRY* palette,
                   DWORD width, DWORD height, uint32_t* dst, LONG dstPitchInPixels)
{
    PixelLayout l;
    // An unsupported format leaves the destination untouched, and the caller is not told. Note the
    // units: the source pitch is in bytes, the destination pitch in pixels.
    if (!MakeLayout(format, &l)) return;
    // The fast path needs the exact 565 layout with red on top. A format with red and blue swapped
    // has the same bit counts but other shifts, so it takes the general path below.
    if (l.bitCount == 16 && !l.palettised && !l.zbuffer && l.r.bits == 5 && l.g.bits == 6 && l.b.bits == 5 &&
        l.r.shift == 11 && l.g.shift == 5 && l.b.shift == 0) {
        for (DWORD y = 0; y < height; ++y) {
            const uint16_t* in = reinterpret_cast<const uint16_t*>(src + ptrdiff_t(y) * srcPitch);
            uint32_t* out = dst + ptrdiff_t(y) * dstPitchInPixels;
            DWORD x = 0;
            // Eight pixels at a time: each channel's bits moved to the top of its byte.
            const __m128i red = _mm_set1_epi16(int16_t(0xF800)), green = _mm_set1_epi16(0x07E0),
                          blue = _mm_set1_epi16(0x001F);
            for (; x + 8 <= width; x += 8) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
                // Low halves: green and blue in place; high halves: red.
                const __m128i gb = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, green), 5),
                                                _mm_slli_epi16(_mm_and_si128(v, blue), 3));
                const __m128i r = _mm_srli_epi16(_mm_and_si128(v, red), 8);
                // Interleaving puts each red word above its green and blue word to form one 32-bit
                // pixel. White, 0xFFFF, gives gb = 0xFCF8 and r = 0x00F8, hence 0x00F8FCF8; the
                // low bits of each channel stay zero. The two stores write four pixels each.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_unpacklo_epi16(gb, r));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), _mm_unpackhi_epi16(gb, r));
            }
            // Finishes the up to seven pixels left over, with the same result as the vector code.
            // A row of 13 pixels takes one block of 8 and then 5 single steps.
            for (; x < width; ++x) {
                uint32_t v = in[x];
                out[x] = ((v & 0xF800u) << 8) | ((v & 0x07E0u) << 5) | ((v & 0x001Fu) << 3);
            }
        }
        return;
    }
    for (DWORD y = 0; y < height; ++y) {
        const BYTE* in = src + ptrdiff_t(y) * srcPitch;
        uint32_t* out = dst + ptrdiff_t(y) * dstPitchInPixels;
        for (DWORD x = 0; x < width; ++x) out[x] = PixelToRgb(ReadPixel(in, int(x), l.bitCount), l, palette);
    }
}

// Returns a string literal that the caller must not free, or null for codes outside the list,
// DD_OK among them.
const char* DDErrorName(HRESULT hr)
{
// The # operator quotes the argument before it is expanded, so the text is the constant's name and
// not its number. Two listed names with equal values would be duplicate case labels and fail to
// compile.
#define KV_NAME(code) case code: return #code;
    switch (hr) {
    KV_NAME(DDERR_ALREADYINITIALIZED) KV_NAME(DDERR_CANNOTATTACHSURFACE) KV_NAME(DDERR_CANNOTDETACHSURFACE)
    KV_NAME(DDERR_CURRENTLYNOTAVAIL) KV_NAME(DDERR_EXCEPTION) KV_NAME(DDERR_GENERIC) KV_NAME(DDERR_HEIGHTALIGN)
    KV_NAME(DDERR_INCOMPATIBLEPRIMARY) KV_NAME(DDERR_INVALIDCAPS) KV_NAME(DDERR_INVALIDCLIPLIST)
    KV_NAME(DDERR_INVALIDMODE) KV_NAME(DDERR_INVALIDOBJECT) KV_NAME(DDERR_INVALIDPARAMS)
    KV_NAME(DDERR_INVALIDPIXELFORMAT) KV_NAME(DDERR_INVALIDRECT) KV_NAME(DDERR_LOCKEDSURFACES) KV_NAME(DDERR_NO3D)
    KV_NAME(DDERR_NOALPHAHW) KV_NAME(DDERR_NOCLIPLIST) KV_NAME(DDERR_NOCOLORCONVHW)
    KV_NAME(DDERR_NOCOOPERATIVELEVELSET) KV_NAME(DDERR_NOCOLORKEY) KV_NAME(DDERR_NOCOLORKEYHW)
    KV_NAME(DDERR_NODIRECTDRAWSUPPORT) KV_NAME(DDERR_NOEXCLUSIVEMODE) KV_NAME(DDERR_NOFLIPHW) KV_NAME(DDERR_NOGDI)
    KV_NAME(DDERR_NOMIRRORHW) KV_NAME(DDERR_NOTFOUND) KV_NAME(DDERR_NOOVERLAYHW) KV_NAME(DDERR_NORASTEROPHW)
    KV_NAME(DDERR_NOROTATIONHW) KV_NAME(DDERR_NOSTRETCHHW) KV_NAME(DDERR_NOT4BITCOLOR)
    KV_NAME(DDERR_NOT4BITCOLORINDEX) KV_NAME(DDERR_NOT8BITCOLOR) KV_NAME(DDERR_NOTEXTUREHW)
    KV_NAME(DDERR_NOVSYNCHW) KV_NAME(DDERR_NOZBUFFERHW) KV_NAME(DDERR_NOZOVERLAYHW) KV_NAME(DDERR_OUTOFCAPS)
    KV_NAME(DDERR_OUTOFMEMORY) KV_NAME(DDERR_OUTOFVIDEOMEMORY) KV_NAME(DDERR_OVERLAYCANTCLIP)
    KV_NAME(DDERR_OVERLAYCOLORKEYONLYONEACTIVE) KV_NAME(DDERR_PALETTEBUSY) KV_NAME(DDERR_COLORKEYNOTSET)
    KV_NAME(DDERR_SURFACEALREADYATTACHED) KV_NAME(DDERR_SURFACEALREADYDEPENDENT) KV_NAME(DDERR_SURFACEBUSY)
    KV_NAME(DDERR_CANTLOCKSURFACE) KV_NAME(DDERR_SURFACEISOBSCURED) KV_NAME(DDERR_SURFACELOST)
    KV_NAME(DDERR_SURFACENOTATTACHED) KV_NAME(DDERR_TOOBIGHEIGHT) KV_NAME(DDERR_TOOBIGSIZE)
    KV_NAME(DDERR_TOOBIGWIDTH) KV_NAME(DDERR_UNSUPPORTED) KV_NAME(DDERR_UNSUPPORTEDFORMAT)
    KV_NAME(DDERR_UNSUPPORTEDMASK) KV_NAME(DDERR_VERTICALBLANKINPROGRESS) KV_NAME(DDERR_WASSTILLDRAWING)
    KV_NAME(DDERR_XALIGN) KV_NAME(DDERR_INVALIDDIRECTDRAWGUID) KV_NAME(DDERR_DIRECTDRAWALREADYCREATED)
    KV_NAME(DDERR_NODIRECTDRAWHW) KV_NAME(DDERR_PRIMARYSURFACEALREADYEXISTS) KV_NAME(DDERR_NOEMULATION)
    KV_NAME(DDERR_REGIONTOOSMALL) KV_NAME(DDERR_CLIPPERISUSINGHWND) KV_NAME(DDERR_NOCLIPPERATTACHED)
    KV_NAME(DDERR_NOHWND) KV_NAME(DDERR_HWNDSUBCLASSED) KV_NAME(DDERR_HWNDALREADYSET)
    KV_NAME(DDERR_NOPALETTEATTACHED) KV_NAME(DDERR_NOPALETTEHW) KV_NAME(DDERR_BLTFASTCANTCLIP)
    KV_NAME(DDERR_NOBLTHW) KV_NAME(DDERR_NODDROPSHW) KV_NAME(DDERR_OVERLAYNOTVISIBLE) KV_NAME(DDERR_NOOVERLAYDEST)
    KV_NAME(DDERR_INVALIDPOSITION) KV_NAME(DDERR_NOTAOVERLAYSURFACE) KV_NAME(DDERR_EXCLUSIVEMODEALREADYSET)
    KV_NAME(DDERR_NOTFLIPPABLE) KV_NAME(DDERR_CANTDUPLICATE) KV_NAME(DDERR_NOTLOCKED) KV_NAME(DDERR_CANTCREATEDC)
    KV_NAME(DDERR_NODC) KV_NAME(DDERR_WRONGMODE) KV_NAME(DDERR_IMPLICITLYCREATED) KV_NAME(DDERR_NOTPALETTIZED)
    KV_NAME(DDERR_UNSUPPORTEDMODE) KV_NAME(DDERR_NOMIPMAPHW) KV_NAME(DDERR_INVALIDSURFACETYPE)
    KV_NAME(DDERR_DCALREADYCREATED) KV_NAME(DDERR_CANTPAGELOCK) KV_NAME(DDERR_CANTPAGEUNLOCK)
    KV_NAME(DDERR_NOTPAGELOCKED) KV_NAME(DDERR_NOTINITIALIZED)
    default: return nullptr;
    }
#undef KV_NAME
}
