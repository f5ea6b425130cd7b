// Textures: driver-managed texture surfaces, bitmap loading, colour keys and alpha,
// sharing, palette-converting blits and the on-disk cache.
#include "Texture.h"

#include "3derr.h"
#include "DebugStream.h"
#include "Direct3DDevice.h"
#include "EngineConfig.h"
#include "TextureCache.h"
#include "bmpconv.h"
#include "ddutil.h"
#include "directx.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <cstring>

// Creates DirectDraw texture surfaces that the driver manages, fills them from bitmaps, other
// textures or a disk cache, and blits between them. Loading follows one path: a description goes
// into m_pddsd, CreateSurface turns it into m_pSurface and m_pTexture, and the pixels and palette
// are then written through a lock or a DIB view. m_dwFlags carries what later steps ask about,
// such as palette, colour key and borrowed pointers. References are dropped by Release and not by
// the destructor, so an owning texture must be released before it goes away. Palette sources are
// blitted through a temporary copy, which leaves their own pixels alone.
int32_t g_bTextureCacheEnabled = 1;
// Nonzero turns mipmap levels off for surfaces created from then on, even where the NOMIPMAPS
// define allows them.
int32_t g_bTextureNoMipMaps = 0;
// Nonzero adds DDSCAPS2_HINTDYNAMIC to new surfaces and takes precedence over client memory, which
// is then not used.
int32_t g_bTextureHintDynamic = 0;

CTexture::CTexture() = default;

// Frees only the description and forgets the interface pointers without releasing them. Call
// Release first when this texture holds its own references.
CTexture::~CTexture()
{
    FreeSurfaceDesc();
    m_pSurface = nullptr;
    m_pTexture = nullptr;
    m_pSource = nullptr;
    m_hTexture = 0;
    m_dwFlags = 0;
}

void CTexture::Swap(CTexture& other) { std::swap(m_pTexture, other.m_pTexture); }

// Borrows the source's interfaces without AddRef. TEXF_SHARED makes Release drop the pointers
// without releasing them, so the source has to keep its references for as long as this texture is
// in use.
void CTexture::InitShared(const CTexture& src)
{
    FreeSurfaceDesc();
    m_pSurface = src.m_pSurface;
    m_pTexture = src.m_pTexture;
    m_hTexture = src.m_hTexture;
    m_pSource = src.m_pSource;
    m_dwFlags = src.m_dwFlags | TEXF_SHARED;
}

// Becomes a co-owner: each interface gets an AddRef that this texture's Release later pays back.
// Interfaces already held here are overwritten, not released, so start from an empty texture.
bool CTexture::Assign(const CTexture& src)
{
    FreeSurfaceDesc();
    if (src.m_pSurface)
        src.m_pSurface->AddRef();
    if (src.m_pTexture)
        src.m_pTexture->AddRef();
    m_pSurface = src.m_pSurface;
    m_pTexture = src.m_pTexture;
    m_hTexture = src.m_hTexture;
    // A co-owner holds its own references.
    m_dwFlags = src.m_dwFlags & ~DWORD(TEXF_SHARED);
    m_pSource = src.m_pSource;
    return true;
}

void CTexture::Release()
{
    // Borrowed pointers are only cleared; releasing them would take away references that belong to
    // the texture they came from.
    if (m_dwFlags & TEXF_SHARED) {
        m_pTexture = nullptr;
        m_pSurface = nullptr;
    } else {
        if (m_pTexture) {
            m_pTexture->Release();
            m_pTexture = nullptr;
        }
        if (m_pSurface) {
            m_pSurface->Release();
            m_pSurface = nullptr;
        }
    }
    // Clearing the flags also clears TEXF_SHARED, so the object can be filled again as an owner,
    // and a second Release finds nothing to do.
    m_hTexture = 0;
    m_dwFlags = 0;
    FreeSurfaceDesc();
}

// Keeps a private copy of the description and reuses the allocation if there is one. While it
// exists, GetSurfaceDesc and GetWidth answer from it instead of asking the surface.
void CTexture::SetSurfaceDesc(const DDSURFACEDESC& desc)
{
    if (!m_pddsd)
        m_pddsd = new DDSURFACEDESC;
    *m_pddsd = desc;
}

void CTexture::FreeSurfaceDesc()
{
    delete m_pddsd;
    m_pddsd = nullptr;
}

// ---- Descriptions ---------------------------------------------------------------------------

namespace {

// One buffer serves every texture without a description of its own, so a pointer returned from it
// holds its values only until the next GetSurfaceDesc call that queries a surface.
DDSURFACEDESC g_ScratchDesc;

DDSURFACEDESC BlankDesc()
{
    DDSURFACEDESC d;
    std::memset(&d, 0, sizeof(d));
    // DirectDraw checks dwSize to recognise the structure and rejects a call where it is not set.
    d.dwSize = sizeof(d);
    return d;
}

} // namespace

// Prefers the stored description, then asks the surface. Returns null when there is neither, or
// when the query fails. The caller must not free the result, and should copy it before calling
// this on another texture.
const DDSURFACEDESC* CTexture::GetSurfaceDesc()
{
    if (m_pddsd)
        return m_pddsd;
    if (!m_pSurface)
        return nullptr;
    g_ScratchDesc = BlankDesc();
    const HRESULT hr = m_pSurface->GetSurfaceDesc(&g_ScratchDesc);
    if (hr != DD_OK) {
        ReportDDError(hr, "texture", __LINE__);
        return nullptr;
    }
    return &g_ScratchDesc;
}

DWORD CTexture::GetWidth()
{
    if (m_pddsd)
        return m_pddsd->dwWidth;
    const DDSURFACEDESC* pDesc = GetSurfaceDesc();
    return pDesc ? pDesc->dwWidth : 0;
}

// ---- Surfaces ---------------------------------------------------------------------------------

namespace {

// The define NOMIPMAPS is read once, with the first texture surface.
bool MipMapsAllowedByDefine()
{
    // A function-local static is initialised once, so changing the define after the first call has
    // no effect; g_bTextureNoMipMaps is read again for each surface.
    static const bool s_bAllowed = g_EngineConfig.GetDefine("NOMIPMAPS") != 1;
    return s_bAllowed;
}

} // namespace

// Builds a DirectDraw 4 description from the size and pixel format of desc alone; its caps and
// other flags are not carried over. On success the caller owns one reference in *ppSurface. Every
// return also stores its result in g_hrLastError.
HRESULT CreateManagedTextureSurface(const DDSURFACEDESC& desc, IDirectDrawSurface** ppSurface, void* pClientMemory,
                                    LONG lClientPitch)
{
    *ppSurface = nullptr;
    if (!g_lpDD)
        return g_hrLastError = DDERR_NOTINITIALIZED;
    DDSURFACEDESC2 d2;
    std::memset(&d2, 0, sizeof(d2));
    d2.dwSize = sizeof(d2);
    d2.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
    d2.dwWidth = desc.dwWidth;
    d2.dwHeight = desc.dwHeight;
    d2.ddpfPixelFormat = desc.ddpfPixelFormat;
    d2.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    d2.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    d2.dwTextureStage = 0;
    bool bClient = false;
    if (g_bTextureHintDynamic) {
        d2.ddsCaps.dwCaps2 |= DDSCAPS2_HINTDYNAMIC;
    } else if (pClientMemory) {
        bClient = true;
        // DDSCAPS2_OPAQUE promises DirectDraw that the surface will not be locked or blitted to
        // again, so the client memory should hold its final picture.
        d2.ddsCaps.dwCaps2 |= DDSCAPS2_OPAQUE;
        d2.dwFlags |= DDSD_LPSURFACE;
        d2.lpSurface = pClientMemory;
        if (lClientPitch > 0) {
            d2.dwFlags |= DDSD_PITCH;
            d2.lPitch = lClientPitch;
        }
    }
    // Mipmap levels (only the top one is ever written); a surface over client memory has
    // one level, and a surface too small for three levels gets none.
    if (MipMapsAllowedByDefine() && !g_bTextureNoMipMaps && (g_2DDeviceInfo.Caps.ddsCaps.dwCaps & DDSCAPS_MIPMAP) &&
        !bClient && std::max(desc.dwWidth, desc.dwHeight) >= 4) {
        d2.dwFlags |= DDSD_MIPMAPCOUNT;
        d2.ddsCaps.dwCaps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
        // Three levels need a longer side of at least 4: a 4x4 surface gets 4x4, 2x2 and 1x1.
        d2.dwMipMapCount = 3;
    }
    IDirectDraw* pDD4 = nullptr;
    HRESULT hr = g_lpDD->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&pDD4));
    // A success code with a null interface still has to reach the caller as a failure, hence the
    // DDERR_GENERIC substitute.
    if (hr != DD_OK || !pDD4)
        return g_hrLastError = hr ? hr : DDERR_GENERIC;
    IDirectDrawSurface* pSurface4 = nullptr;
    hr = pDD4->CreateSurface(&d2, &pSurface4, nullptr);
    if (hr == DD_OK && pSurface4) {
        // Callers work with the older surface interface. The query adds a reference for them, so
        // the one from CreateSurface can be released straight away.
        hr = pSurface4->QueryInterface(IID_IDirectDrawSurface, reinterpret_cast<void**>(ppSurface));
        pSurface4->Release();
    }
    pDD4->Release();
    return g_hrLastError = hr;
}

// Turns m_pddsd into a surface, an empty palette if the format needs one, and a texture interface.
// nMemory 1 means system memory and 2 video memory; other values leave the choice open. m_pSurface
// is overwritten without a release, so the texture must not own a surface yet.
bool CTexture::CreateSurface(int nMemory)
{
    if (!m_pddsd)
        return false;
    if (!g_bHardwareRender)
        nMemory = 1;
    m_pddsd->dwSize = sizeof(DDSURFACEDESC);
    // The flags are rebuilt so that only the fields used here count as valid; of the caller's
    // flags only the mipmap count survives.
    m_pddsd->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | (m_pddsd->dwFlags & DDSD_MIPMAPCOUNT);
    m_pddsd->ddsCaps.dwCaps |= DDSCAPS_TEXTURE;
    m_pddsd->ddsCaps.dwCaps &= ~(DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY);
    // These bits describe the request in m_pddsd and in the error context.
    // CreateManagedTextureSurface sets its own caps and leaves placement to the driver.
    if (nMemory == 1)
        m_pddsd->ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    else if (nMemory == 2)
        m_pddsd->ddsCaps.dwCaps |= DDSCAPS_VIDEOMEMORY;

    ERROR_CONTEXT_OPERATION("pdd->CreateSurface(m_pddsd, &m_pSurface, NULL)");
    DumpSurfaceDesc(&g_ErrorContext, m_pddsd);
    IDirectDrawSurface* pSurface = nullptr;
    if (CreateManagedTextureSurface(*m_pddsd, &pSurface, nullptr) != DD_OK || !pSurface)
        return false;
    m_pSurface = pSurface;

    const DWORD dwPf = m_pddsd->ddpfPixelFormat.dwFlags;
    if (dwPf & (DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXED4)) {
        PALETTEENTRY entries[256];
        // The palette starts all black. The bitmap, copy and cache loaders put the real colours in
        // afterwards with SetEntries.
        std::memset(entries, 0, sizeof(entries));
        const DWORD dwCaps = (dwPf & DDPF_PALETTEINDEXED8) ? (DDPCAPS_8BIT | DDPCAPS_ALLOW256) : DDPCAPS_4BIT;
        IDirectDrawPalette* pPalette = nullptr;
        if (g_lpDD->CreatePalette(dwCaps, entries, &pPalette, nullptr) == DD_OK && pPalette) {
            m_pSurface->SetPalette(pPalette);
            ERROR_CONTEXT_OPERATION("if (lpPal) lpPal->Release()");
            // The surface holds its own reference after SetPalette, so this one is given back.
            pPalette->Release();
        }
        m_dwFlags |= TEXF_PALETTE;
    }

    // A missing texture interface is not an error: the surface can still be locked and blitted,
    // and m_pTexture stays null.
    if (m_pSurface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&m_pTexture)) != DD_OK)
        m_pTexture = nullptr;
    if (m_pTexture && g_bHardwareRender && nMemory != 1) {
        DDSURFACEDESC d = BlankDesc();
        // Asks the finished surface where it lives, because the request in m_pddsd does not tell
        // where the driver put it.
        if (m_pSurface->GetSurfaceDesc(&d) == DD_OK && (d.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY))
            m_dwFlags |= TEXF_VIDEOMEMORY;
    }
    g_ErrorContext.SetMessage(CErrorContext::MSG_NONE, "texture", __LINE__);
    return true;
}

// ---- Bitmaps ------------------------------------------------------------------------------------

namespace {

// The colour table of a palette picture becomes the surface's palette.
void SetPaletteFromView(IDirectDrawSurface* pSurface, const SurfaceDib& view)
{
    // Pictures above 8 bits hold colours in the pixels and have no table to copy.
    if (!view.pbmi || view.pbmi->bmiHeader.biBitCount > 8)
        return;
    IDirectDrawPalette* pPalette = nullptr;
    if (pSurface->GetPalette(&pPalette) != DD_OK || !pPalette)
        return;
    PALETTEENTRY entries[256];
    ColorTableToPaletteEntries(view.pbmi->bmiColors, entries, 0);
    // A 4-bit picture has 16 colours; the other palette depths fill all 256 entries.
    const DWORD dwCount = view.pbmi->bmiHeader.biBitCount == 4 ? 16 : 256;
    pPalette->SetEntries(0, 0, dwCount, entries);
    pPalette->Release();
}

// Zero counts as no file, as well as HFILE_ERROR from _lopen.
bool ValidHandle(HFILE hFile) { return hFile != 0 && hFile != HFILE_ERROR; }

} // namespace

// With a stream, the picture's own size replaces the one in desc, which still supplies the pixel
// format. A null stream creates the surface without writing pixels. If only the pixel copy fails,
// the result is false but the surface remains until Release.
bool CTexture::LoadBitmap(CBitmapStream* pStream, const DDSURFACEDESC& desc, int nMemory)
{
    LONG nWidth = LONG(desc.dwWidth), nHeight = LONG(desc.dwWidth);
    if (pStream) {
        try {
            // The size is needed before the surface can exist, so it is read first. A stream that
            // throws here leaves the texture untouched.
            if (!ReadBitmapSize(*pStream, &nWidth, &nHeight))
                return false;
        } catch (const std::exception&) {
            return false;
        }
        if (nWidth <= 0 || nHeight <= 0)
            return false;
    }
    SetSurfaceDesc(desc);
    m_pddsd->dwWidth = DWORD(nWidth);
    m_pddsd->dwHeight = DWORD(nHeight);
    if (!CreateSurface(nMemory)) {
        FreeSurfaceDesc();
        return false;
    }
    // The description was only input for CreateSurface. Without it, later GetSurfaceDesc calls
    // report what DirectDraw really made.
    FreeSurfaceDesc();
    bool bOk = true;
    if (pStream) {
        SurfaceDib view = GetDIB(m_pSurface);
        try {
            bOk = view.pbmi && view.pvBits && SetBitmapOntoView(*pStream, &view);
        } catch (const std::exception&) {
            bOk = false;
        }
        // The colour table belongs to the view, so it must be copied before ReleaseDIB.
        if (bOk)
            SetPaletteFromView(m_pSurface, view);
        ReleaseDIB(m_pSurface, &view);
    }
    m_dwFlags |= TEXF_FROMBITMAP;
    return bOk;
}

// An invalid handle still creates a surface with no picture, unlike LoadBitmapFile, which fails
// when the file cannot be opened. The caller closes the handle.
bool CTexture::LoadBitmap(HFILE hFile, const DDSURFACEDESC& desc, int nMemory)
{
    if (!ValidHandle(hFile))
        return LoadBitmap(static_cast<CBitmapStream*>(nullptr), desc, nMemory);
    CBitmapHandleStream stream(hFile);
    return LoadBitmap(&stream, desc, nMemory);
}

bool CTexture::LoadBitmapFile(const char* pszPath, const DDSURFACEDESC& desc, int nMemory)
{
    const HFILE hFile = pszPath ? _lopen(pszPath, OF_READ) : HFILE_ERROR;
    if (!ValidHandle(hFile))
        return false;
    const bool bOk = LoadBitmap(hFile, desc, nMemory);
    _lclose(hFile);
    return bOk;
}

// Makes a separate copy of src, including its palette colours. The description stays in m_pddsd
// afterwards. After a failure the texture may already hold a surface, so the caller has to call
// Release either way.
bool CTexture::CreateFrom(CTexture& src)
{
    const DDSURFACEDESC* pSrcDesc = src.GetSurfaceDesc();
    if (!pSrcDesc || !src.m_pSurface)
        return false;
    // Copied at once, because pSrcDesc may point at the shared scratch description, which GetWidth
    // below fills again.
    SetSurfaceDesc(*pSrcDesc);
    const DWORD dwWidth = src.GetWidth();
    m_pddsd->dwWidth = dwWidth;
    m_pddsd->dwHeight = dwWidth;   // the copy is square
    m_pSource = &src;

    DDSURFACEDESC from = BlankDesc();
    if (src.m_pSurface->Lock(nullptr, &from, DDLOCK_WAIT | DDLOCK_READONLY | DDLOCK_NOSYSLOCK, nullptr) != DD_OK)
        return false;
    // The copy has memory of its own: the source's rows are copied in (rows the source
    // does not have stay zero), so the palette conversions never touch the source.
    bool bOk = CreateSurface(0);
    DDSURFACEDESC to = BlankDesc();
    if (bOk && m_pSurface->Lock(nullptr, &to, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr) == DD_OK) {
        // The two surfaces may pad rows differently, so only the shorter pitch is copied: with
        // pitches of 256 and 264, 256 bytes per row.
        const size_t rowBytes = size_t(std::min(from.lPitch, to.lPitch));
        for (DWORD y = 0; y < to.dwHeight; ++y) {
            BYTE* pRow = static_cast<BYTE*>(to.lpSurface) + size_t(y) * size_t(to.lPitch);
            // A 64x32 source gives a 64x64 copy: rows 0 to 31 are copied and rows 32 to 63 are
            // cleared.
            if (y < from.dwHeight)
                std::memcpy(pRow, static_cast<const BYTE*>(from.lpSurface) + size_t(y) * size_t(from.lPitch), rowBytes);
            else
                std::memset(pRow, 0, size_t(to.lPitch));
        }
        m_pSurface->Unlock(nullptr);
    } else {
        bOk = false;
    }
    src.m_pSurface->Unlock(nullptr);
    if (!bOk)
        return false;

    // A palette copy shows the source's colours.
    if (m_dwFlags & TEXF_PALETTE) {
        IDirectDrawPalette* pFrom = nullptr;
        IDirectDrawPalette* pTo = nullptr;
        if (src.m_pSurface->GetPalette(&pFrom) == DD_OK && pFrom && m_pSurface->GetPalette(&pTo) == DD_OK && pTo) {
            PALETTEENTRY entries[256];
            std::memset(entries, 0, sizeof(entries));
            const DWORD dwCount = (m_pddsd->ddpfPixelFormat.dwFlags & DDPF_PALETTEINDEXED8) ? 256 : 16;
            if (pFrom->GetEntries(0, 0, dwCount, entries) == DD_OK)
                pTo->SetEntries(0, 0, dwCount, entries);
        }
        // GetPalette adds a reference, and the condition above can stop after the first call, so
        // each pointer is checked on its own.
        if (pFrom)
            pFrom->Release();
        if (pTo)
            pTo->Release();
    }
    EngineTrace("%d -> %d", int(from.lPitch), int(to.lPitch));
    return true;
}

// ---- Colour key and alpha ---------------------------------------------------------------------

bool CTexture::SetColorKey(COLORREF colour)
{
    if (!m_pSurface)
        return true;
    if (g_bTransparency) {
        const HRESULT hr = SetSurfaceColorKey(m_pSurface, colour);
        if (hr != DD_OK)
            ReportDDError(hr, "texture", __LINE__);
        m_dwFlags |= TEXF_COLORKEY;
    } else {
        SetAlphaFromColorKey(m_pSurface, colour);
        m_dwFlags |= TEXF_ALPHA;
    }
    return true;
}

// Alpha is optional: a null stream, an unusable view or a throwing stream still ends in true with
// TEXF_ALPHA set, so the result does not show whether alpha bits were written.
bool CTexture::SetAlphaFromBitmap(CBitmapStream* pStream)
{
    if (pStream && m_pSurface) {
        SurfaceDib view = GetDIB(m_pSurface);
        try {
            if (view.pbmi && view.pvBits)
                SetAlphaBitsOntoView(*pStream, &view);
        } catch (const std::exception&) {
        }
        ReleaseDIB(m_pSurface, &view);
    }
    m_dwFlags |= TEXF_ALPHA;
    return true;
}

bool CTexture::SetAlphaFromBitmap(HFILE hFile)
{
    if (!ValidHandle(hFile))
        return SetAlphaFromBitmap(static_cast<CBitmapStream*>(nullptr));
    CBitmapHandleStream stream(hFile);
    return SetAlphaFromBitmap(&stream);
}

// False means only that the file could not be opened; trouble while reading the alpha picture is
// not passed on.
bool CTexture::SetAlphaFromFile(const char* pszPath)
{
    const HFILE hFile = pszPath ? _lopen(pszPath, OF_READ) : HFILE_ERROR;
    if (!ValidHandle(hFile))
        return false;
    SetAlphaFromBitmap(hFile);
    _lclose(hFile);
    return true;
}

// ---- Blits ----------------------------------------------------------------------------------------

namespace {

// A null rectangle means the whole surface to Blt, so it is not empty. One with left 10 and right
// 10 is.
bool IsEmpty(const RECT* prc) { return prc && (prc->right <= prc->left || prc->bottom <= prc->top); }

bool IsPalettized(CTexture& texture)
{
    const DDSURFACEDESC* pDesc = texture.GetSurfaceDesc();
    return pDesc && (pDesc->ddpfPixelFormat.dwFlags & (DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXED4));
}

} // namespace

// DDBLT_WAIT retries until the blitter accepts the job. The loop afterwards holds the caller until
// this surface can take another blit.
bool CTexture::BltAndWait(RECT* prcDest, CTexture& src, RECT* prcSrc, DWORD dwFlags)
{
    if (!m_pSurface || !src.m_pSurface)
        return false;
    const HRESULT hr = m_pSurface->Blt(prcDest, src.m_pSurface, prcSrc, dwFlags | DDBLT_WAIT, nullptr);
    if (hr != DD_OK) {
        ReportDDError(hr, "texture", __LINE__);
        return false;
    }
    while (m_pSurface->GetBltStatus(DDGBS_CANBLT) == DDERR_WASSTILLDRAWING)
        DebugPrintf("3d hw Paused in blit");
    return true;
}

namespace {

// Blits a palettised source through a copy of it: prepare() matches the copy's colours to
// the destination while both images are open, finish() runs on the copy before the blit.
// Any other source is blitted as it is.
template <class Prepare, class Finish>
bool BltThroughCopy(CTexture& dest, RECT* prcDest, CTexture& src, RECT* prcSrc, DWORD dwFlags, Prepare prepare,
                    Finish finish)
{
    // Nothing to draw counts as success, before any copy is made.
    if (IsEmpty(prcDest) || IsEmpty(prcSrc))
        return true;
    if (!IsPalettized(src))
        return dest.BltAndWait(prcDest, src, prcSrc, dwFlags);
    CTexture temp;
    if (!temp.CreateFrom(src)) {
        temp.Release();
        return false;
    }
    SurfaceDib tempView = GetDIB(temp.m_pSurface);
    // The destination is opened too, because prepare reads its colours and may change them.
    SurfaceDib destView = dest.m_pSurface ? GetDIB(dest.m_pSurface) : SurfaceDib();
    bool bOk = prepare(tempView, destView);
    ReleaseDIB(temp.m_pSurface, &tempView);
    if (dest.m_pSurface)
        ReleaseDIB(dest.m_pSurface, &destView);
    if (bOk) {
        finish(temp);
        // The copy is a new surface and inherits no colour key, so a keyed source needs one set
        // again, here with colour 0.
        if (src.m_dwFlags & TEXF_COLORKEY)
            temp.SetColorKey(0);
        bOk = dest.BltAndWait(prcDest, temp, prcSrc, dwFlags);
    }
    // The temporary owns its interfaces and its destructor does not release them, so this call is
    // needed on both outcomes.
    temp.Release();
    if (!bOk)
        return false;
    // Reached only by palette sources; a direct blit returns earlier and leaves the flag as it
    // was.
    dest.m_dwFlags |= TEXF_REMAPPED;
    return true;
}

} // namespace

// Matches the copy's pixels to the destination's colour table, which itself does not change. A
// destination above 8 bits has no table to match, so the copy is blitted with its own colours.
bool CTexture::BltRemapped(RECT* prcDest, CTexture& src, RECT* prcSrc, DWORD dwFlags)
{
    return BltThroughCopy(
        *this, prcDest, src, prcSrc, dwFlags,
        [](SurfaceDib& tempView, SurfaceDib& destView) {
            if (!tempView.pbmi || !tempView.pvBits || !destView.pbmi || !destView.pvBits)
                return false;
            return destView.pbmi->bmiHeader.biBitCount > 8 ||
                   RemapDIBToColorTable(&tempView, destView.pbmi->bmiColors);
        },
        [](CTexture&) {});
}

// Builds one palette for both images and gives it to both surfaces, so unlike BltRemapped it can
// change the destination's colours. The entries array carries the palette from the first lambda to
// the second, which runs only if the first succeeded.
bool CTexture::BltCommonPalette(RECT* prcDest, CTexture& src, RECT* prcSrc, DWORD dwFlags)
{
    PALETTEENTRY entries[256];
    return BltThroughCopy(
        *this, prcDest, src, prcSrc, dwFlags,
        [&entries](SurfaceDib& tempView, SurfaceDib& destView) {
            try {
                if (!tempView.pbmi || !tempView.pvBits || !destView.pbmi || !destView.pvBits ||
                    !BuildCommonPalette(&tempView, &destView))
                    throw "Failed to create a common palette";
                ColorTableToPaletteEntries(tempView.pbmi->bmiColors, entries, 0);
                return true;
            } catch (const char* pszWhy) {
                EngineTrace("%s", pszWhy);
            } catch (const std::exception&) {
            }
            return false;
        },
        [this, &entries](CTexture& temp) {
            IDirectDrawPalette* pPalette = nullptr;
            if (g_lpDD && g_lpDD->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &pPalette, nullptr) == DD_OK &&
                pPalette) {
                temp.m_pSurface->SetPalette(pPalette);
                m_pSurface->SetPalette(pPalette);
                pPalette->Release();
            }
        });
}

// ---- The on-disk cache ------------------------------------------------------------------------------

namespace {

// Owns a Win32 file handle and closes it on leaving scope. Copying is disabled because two owners
// would close the same handle twice.
class CFileHandle {
public:
    explicit CFileHandle(HANDLE h) : m_h(h) {}
    ~CFileHandle()
    {
        if (IsOpen())
            CloseHandle(m_h);
    }
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;
    // CreateFile reports failure as INVALID_HANDLE_VALUE, not null; both are treated as closed.
    bool IsOpen() const { return m_h != INVALID_HANDLE_VALUE && m_h != nullptr; }
    bool Read(void* p, DWORD n)
    {
        DWORD got = 0;
        // ReadFile succeeds with fewer bytes at the end of a file, so the count is compared as
        // well: a truncated file counts as a failed read.
        return ReadFile(m_h, p, n, &got, nullptr) && got == n;
    }
    bool Write(const void* p, DWORD n)
    {
        DWORD put = 0;
        return WriteFile(m_h, p, n, &put, nullptr) && put == n;
    }
    uint64_t Size()
    {
        DWORD high = 0;
        const DWORD low = GetFileSize(m_h, &high);
        return uint64_t(high) << 32 | low;
    }
    // Closes now; false when the data could not be put in place.
    bool Close()
    {
        const bool bOk = CloseHandle(m_h) != 0;
        // Keeps the destructor from closing the handle a second time.
        m_h = INVALID_HANDLE_VALUE;
        return bOk;
    }

private:
    HANDLE m_h;
};

DWORD PaletteEntryCount(const DDPIXELFORMAT& pf) { return (pf.dwFlags & DDPF_PALETTEINDEXED4) ? 16 : 256; }

} // namespace

// Stores the header, then the raw rows at the surface's own pitch, then the palette if there is
// one. The surface stays locked until the end. Failures are silent, since the cache is only a
// shortcut.
void CTexture::SaveToCache(const char* pszName)
{
    if (!pszName || !m_pSurface)
        return;
    DDSURFACEDESC locked = BlankDesc();
    if (m_pSurface->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK)
        return;
    std::string path;
    if (GetTextureCachePath(pszName, locked, &path) && CreateTextureCacheFolders(path) && locked.lPitch > 0) {
        // Written through a temporary file: the cache file appears whole or not at all.
        CFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        if (file.IsOpen()) {
            uint8_t header[kTextureCacheHeaderSize];
            EncodeTextureCacheHeader(locked, header);
            bool bOk = file.Write(header, sizeof(header)) &&
                       file.Write(locked.lpSurface, DWORD(locked.lPitch) * locked.dwHeight);
            if (bOk && (m_dwFlags & TEXF_PALETTE)) {
                PALETTEENTRY entries[256];
                std::memset(entries, 0, sizeof(entries));
                IDirectDrawPalette* pPalette = nullptr;
                if (m_pSurface->GetPalette(&pPalette) == DD_OK && pPalette) {
                    pPalette->GetEntries(0, 0, PaletteEntryCount(locked.ddpfPixelFormat), entries);
                    pPalette->Release();
                }
                // All 256 entries are written, 1024 bytes, even for a 16-colour palette.
                // LoadFromCache counts on this fixed size.
                bOk = file.Write(entries, sizeof(entries));
            }
            if (!bOk) {
                // The file was opened without sharing, so it must be closed before it can be
                // deleted.
                file.Close();
                DeleteFileA(path.c_str());
            }
        }
    }
    m_pSurface->Unlock(nullptr);
}

// Tells only whether a file exists for this name and description. Its age and contents are checked
// in LoadFromCache.
bool CTexture::IsCached(const char* pszName)
{
    const DDSURFACEDESC* pDesc = GetSurfaceDesc();
    std::string path;
    if (!pDesc || !GetTextureCachePath(pszName, *pDesc, &path))
        return false;
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Creates the surface from desc with the size stored in the file, then reads rows and palette
// straight into it. False means the caller must load from the source instead. Stale or damaged
// files are deleted on the way, so that a later save can replace them.
bool CTexture::LoadFromCache(const char* pszName, const DDSURFACEDESC& desc, int nMemory, const char* pszSourcePath)
{
    std::string path;
    if (!GetTextureCachePath(pszName, desc, &path))
        return false;
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    // A cache file older than its source is made again.
    if (!IsTextureCacheFileCurrent(path.c_str(), pszSourcePath)) {
        DeleteFileA(path.c_str());
        return false;
    }
    bool bDamaged = false;
    {
        CFileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!file.IsOpen())
            return false;
        const uint64_t size = file.Size();
        uint8_t header[kTextureCacheHeaderSize];
        DDSURFACEDESC stored;
        // Every check only sets bDamaged, so all bad files meet in one clean-up after the file is
        // closed.
        if (size < sizeof(header) || !file.Read(header, sizeof(header)))
            bDamaged = true;
        if (!bDamaged) {
            DecodeTextureCacheHeader(header, &stored);
            // The file must be one of this folder's format and of a sensible size.
            bDamaged = stored.dwWidth == 0 || stored.dwHeight == 0 || stored.dwWidth > 16384 ||
                       stored.dwHeight > 16384 ||
                       stored.ddpfPixelFormat.dwRGBBitCount != desc.ddpfPixelFormat.dwRGBBitCount ||
                       stored.ddpfPixelFormat.dwGBitMask != desc.ddpfPixelFormat.dwGBitMask;
        }
        if (!bDamaged) {
            SetSurfaceDesc(desc);
            m_pddsd->dwWidth = stored.dwWidth;
            m_pddsd->dwHeight = stored.dwHeight;
            if (!CreateSurface(nMemory)) {
                FreeSurfaceDesc();
                return false;
            }
            DDSURFACEDESC locked = BlankDesc();
            if (m_pSurface->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr) == DD_OK) {
                const uint64_t rows = uint64_t(locked.lPitch) * locked.dwHeight;
                // For a 256x256 palette surface with a pitch of 256 this is the header plus 65536
                // plus 1024 bytes. A file that is shorter or longer is refused before any row is
                // read.
                const uint64_t expected = sizeof(header) + rows + ((m_dwFlags & TEXF_PALETTE) ? 1024 : 0);
                // Rows are stored raw, so they fit only a surface with the same pitch and height.
                // A driver that now picks another pitch makes the file count as damaged too.
                bDamaged = stored.lPitch != locked.lPitch || stored.dwHeight != locked.dwHeight || size != expected ||
                           !file.Read(locked.lpSurface, DWORD(rows));
                m_pSurface->Unlock(nullptr);
            }
            if (!bDamaged && (m_dwFlags & TEXF_PALETTE)) {
                PALETTEENTRY entries[256];
                bDamaged = !file.Read(entries, sizeof(entries));
                IDirectDrawPalette* pPalette = nullptr;
                if (!bDamaged && m_pSurface->GetPalette(&pPalette) == DD_OK && pPalette) {
                    // Only as many entries as the format uses are set: 16 of the 256 read for a
                    // 4-bit surface.
                    pPalette->SetEntries(0, 0, PaletteEntryCount(m_pddsd->ddpfPixelFormat), entries);
                    pPalette->Release();
                }
            }
            FreeSurfaceDesc();
        }
    }
    if (bDamaged) {
        EngineTrace("Damaged texture cache file %s", path.c_str());
        // Drops the partly filled surface and its flags, leaving the texture empty for the
        // caller's next attempt.
        Release();
        DeleteFileA(path.c_str());
        return false;
    }
    return true;
}
