// Surfaces and restorable surfaces.
#include "surface.h"

#include "3derr.h"
#include "directx.h"
#include "ddutil.h"

#include <algorithm>
#include <cstring>

// Wraps DirectDraw surfaces for creation, blitting, colour fills and colour keys. CSurface
// allocates through the virtual GetDirectDraw, so a derived class changes only which DirectDraw
// object is used, and its fills and keys turn a COLORREF into a pixel value through the surface's
// own format. CRestorableSurface adds recovery after a loss: its Blt chooses between a DirectDraw
// blit and a locked row copy, and restores the target when it was lost. The two differ in
// ownership: CSurface needs an explicit Release, while CRestorableSurface releases its surface on
// destruction.
CSurface g_PrimarySurface;
CSurface g_BackSurface;
DDPIXELFORMAT* g_pSurfacePixelFormat = nullptr;

namespace {

const char* const kFile = "C:\\engine\\surface.cpp";

// The values come out as left, right, top, bottom, which is not the member order of RECT.
void TraceBltRects(const RECT* pDest, const RECT* pSource)
{
    EngineTrace("%d %d %d %d, %d %d %d %d\n", pDest->left, pDest->right, pDest->top, pDest->bottom, pSource->left,
                pSource->right, pSource->top, pSource->bottom);
}

// One channel of a COLORREF moved into a format's field by shifting the 8-bit field
// mask and the colour together until the mask lines up with the field.
DWORD MapChannel(DWORD color, DWORD fieldMask, DWORD m)
{
    if (m == 0)
        return 0;
    uint64_t c = color, f = fieldMask;
    // The field lies at or below the colour byte, so shift right. For green in a 0x07E0 field,
    // 0xFF00 moves five places to 0x07F8, and the final AND drops the two lowest bits.
    if (m <= fieldMask) {
        while ((f & ~static_cast<uint64_t>(m)) > m) {
            f >>= 1;
            c >>= 1;
        }
    } else {
        // The field lies higher, so shift left until the byte covers it. Red 0xC8 with a 0xF800
        // field moves eight places and gives 0xC800.
        while (m & ~static_cast<DWORD>(f)) {
            f <<= 1;
            c <<= 1;
            // A field wider than eight bits can never be covered, so this ends the loop once the
            // mask passes 32 bits.
            if (f > 0xFFFFFFFFull)
                break;
        }
    }
    return static_cast<DWORD>(c) & m;
}

} // namespace

DWORD MapRGBToPixelFormat(const DDPIXELFORMAT& format, COLORREF color)
{
    // A COLORREF holds red in its lowest byte, then green, then blue, whatever order the surface's
    // masks use.
    return MapChannel(color, 0xFF, format.dwRBitMask) | MapChannel(color, 0xFF00, format.dwGBitMask)
        | MapChannel(color, 0xFF0000, format.dwBBitMask);
}

// Gives 0, the same value as black, when there is no surface or its format cannot be read.
DWORD MapRGBToSurface(LPDIRECTDRAWSURFACE pSurface, COLORREF color)
{
    if (!pSurface)
        return 0;
    DDPIXELFORMAT format = {};
    format.dwSize = sizeof(format);
    if (pSurface->GetPixelFormat(&format) != DD_OK)
        return 0;
    return MapRGBToPixelFormat(format, color);
}

// ---- CSurface ---------------------------------------------------------------------

LPDIRECTDRAW2 CSurface::GetDirectDraw() { return g_lpDD; }
// AllocSurface calls this virtual, so surfaces of this class are created on g_lpDDemu unless
// g_bSysMemBlits is set.
LPDIRECTDRAW2 CSysMemSurface::GetDirectDraw() { return g_bSysMemBlits ? g_lpDD : g_lpDDemu; }

BOOL CSurface::Create(int nWidth, int nHeight) { return AllocSurface(nWidth, nHeight); }
BOOL CSurface::CreateForRect(const RECT& r) { return AllocSurface(r.right - r.left, r.bottom - r.top); }

// A null rectangle copies the whole source. The blit's null destination covers the new surface,
// which has the size of r, so nothing is stretched. If only the blit fails, the new surface stays
// in place.
BOOL CSurface::CreateCopy(CSurface& source, const RECT* pSourceRect)
{
    const RECT r = pSourceRect ? *pSourceRect : source.GetRect();
    if (!CreateForRect(r))
        return FALSE;
    return Blt(nullptr, source, &r, DDBLT_WAIT);
}

// Stores the pointer without AddRef and without releasing one already held. The destructor frees
// nothing either, so whoever owns the reference must see to Release.
BOOL CSurface::Attach(LPDIRECTDRAWSURFACE pSurface)
{
    m_lpSurface = pSurface;
    return 1;
}

void CSurface::Release()
{
    if (m_lpSurface)
        m_lpSurface->Release();
    m_lpSurface = nullptr;
}

// Overwrites m_lpSurface without releasing it, so an old surface must be released first. After a
// failed CreateSurface the pointer is null.
BOOL CSurface::AllocSurface(int nWidth, int nHeight)
{
    // Brings the two global wrappers back in line with the display layer's pointers, which may
    // have been replaced since the last allocation. They borrow these pointers and add no
    // reference.
    if (g_PrimarySurface.m_lpSurface != g_lpPrimary)
        g_PrimarySurface.Attach(g_lpPrimary);
    if (g_BackSurface.m_lpSurface != g_lpBackBuffer)
        g_BackSurface.Attach(g_lpBackBuffer);
    LPDIRECTDRAW2 pDD = GetDirectDraw();
    if (!pDD)
        return FALSE;
    DDSURFACEDESC ddsd;
    std::memset(&ddsd, 0, sizeof(ddsd));
    ddsd.dwSize = sizeof(ddsd);
    ddsd.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    ddsd.dwWidth = static_cast<DWORD>(nWidth);
    ddsd.dwHeight = static_cast<DWORD>(nHeight);
    ddsd.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    // Without an explicit format, DirectDraw gives the surface the format of the primary surface.
    if (g_pSurfacePixelFormat) {
        ddsd.ddpfPixelFormat = *g_pSurfacePixelFormat;
        ddsd.dwFlags |= DDSD_PIXELFORMAT;
    }
    const HRESULT hr = pDD->CreateSurface(&ddsd, &m_lpSurface, nullptr);
    if (hr != DD_OK) {
        ReportDDError(hr, kFile, 120);
        m_lpSurface = nullptr;
        return FALSE;
    }
    return m_lpSurface != nullptr;
}

BOOL CSurface::Blt(const RECT* pDest, CSurface& source, const RECT* pSource, DWORD dwFlags)
{
    if (!m_lpSurface)
        return FALSE;
    // DirectDraw takes non-const rectangles, so copies are passed. A null argument stays null and
    // means the whole surface.
    RECT d = pDest ? *pDest : RECT{}, s = pSource ? *pSource : RECT{};
    const HRESULT hr = m_lpSurface->Blt(pDest ? &d : nullptr, source.m_lpSurface, pSource ? &s : nullptr, dwFlags, nullptr);
    if (hr < 0) {
        if (pDest && pSource)
            TraceBltRects(pDest, pSource);
        ReportDDError(hr, kFile, 180);
        return FALSE;
    }
    return TRUE;
}

BOOL CSurface::BltRects(const RECT& dest, CSurface& source, const RECT& src, DWORD dwFlags, int)
{
    if (!m_lpSurface)
        return FALSE;
    RECT d = dest, s = src;
    const HRESULT hr = m_lpSurface->Blt(&d, source.m_lpSurface, &s, dwFlags, nullptr);
    if (hr < 0) {
        TraceBltRects(&dest, &src);
        ReportDDError(hr, kFile, 195);
        return FALSE;
    }
    return TRUE;
}

// pSource may be null for operations that need no source, such as the colour fills below.
BOOL CSurface::BltWithFx(const RECT* pDest, CSurface* pSource, const RECT* pSourceRect, DWORD dwFlags, DDBLTFX* pFx)
{
    if (!m_lpSurface)
        return FALSE;
    RECT d = pDest ? *pDest : RECT{}, s = pSourceRect ? *pSourceRect : RECT{};
    const HRESULT hr = m_lpSurface->Blt(pDest ? &d : nullptr, pSource ? pSource->m_lpSurface : nullptr,
                                        pSourceRect ? &s : nullptr, dwFlags, pFx);
    if (hr < 0) {
        if (pDest && pSourceRect)
            TraceBltRects(pDest, pSourceRect);
        ReportDDError(hr, kFile, 210);
        return FALSE;
    }
    return TRUE;
}

DWORD CSurface::MapColor(COLORREF color) { return MapRGBToSurface(m_lpSurface, color); }
DWORD CSurface::MapColorRGB(BYTE r, BYTE g, BYTE b) { return MapRGBToSurface(m_lpSurface, RGB(r, g, b)); }

// Returns an empty rectangle when there is no surface or its description cannot be read. Otherwise
// left and top are 0, so right and bottom are the width and height.
RECT CSurface::GetRect()
{
    RECT r = {0, 0, 0, 0};
    if (!m_lpSurface)
        return r;
    DDSURFACEDESC ddsd;
    std::memset(&ddsd, 0, sizeof(ddsd));
    ddsd.dwSize = sizeof(ddsd);
    if (m_lpSurface->GetSurfaceDesc(&ddsd) == DD_OK) {
        r.right = static_cast<LONG>(ddsd.dwWidth);
        r.bottom = static_cast<LONG>(ddsd.dwHeight);
    }
    return r;
}

HDC CSurface::GetDC()
{
    if (!m_lpSurface)
        return nullptr;
    HDC hdc = nullptr;
    const HRESULT hr = m_lpSurface->GetDC(&hdc);
    if (hr != DD_OK) {
        ReportDDError(hr, __FILE__, __LINE__);
        return nullptr;
    }
    return hdc;
}

BOOL CSurface::ReleaseDC(HDC hdc)
{
    if (!m_lpSurface || !hdc)
        return FALSE;
    const HRESULT hr = m_lpSurface->ReleaseDC(hdc);
    if (hr != DD_OK) {
        ReportDDError(hr, __FILE__, __LINE__);
        return FALSE;
    }
    return TRUE;
}

BOOL CSurface::FillRect(const RECT& rect, COLORREF color)
{
    // An empty or reversed rectangle counts as success and draws nothing.
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return TRUE;
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof(fx));
    fx.dwSize = sizeof(fx);
    // Black maps to 0 under any channel masks, so the pixel format query is skipped.
    fx.dwFillColor = color == 0 ? 0 : MapColor(color);
    return BltWithFx(&rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

BOOL CSurface::Fill(COLORREF color)
{
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof(fx));
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = color == 0 ? 0 : MapColor(color);
    return BltWithFx(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

BOOL CSurface::FillArea(int left, int top, int right, int bottom, COLORREF color)
{
    return FillRect(RECT{left, top, right, bottom}, color);
}

// Both corners are inside the box, while RECT excludes its right and bottom edges, hence the added
// 1. FillBox(0, 0, 9, 9, color) fills 10 by 10 pixels.
BOOL CSurface::FillBox(int x1, int y1, int x2, int y2, COLORREF color)
{
    return FillRect(RECT{x1, y1, x2 + 1, y2 + 1}, color);
}

BOOL CSurface::SetColorKey(COLORREF color)
{
    if (!m_lpSurface)
        return FALSE;
    DDCOLORKEY key;
    // Equal low and high values make a single colour transparent. The key takes effect only in
    // blits that pass DDBLT_KEYSRC.
    key.dwColorSpaceLowValue = key.dwColorSpaceHighValue = MapColor(color);
    const HRESULT hr = m_lpSurface->SetColorKey(DDCKEY_SRCBLT, &key);
    if (hr != DD_OK) {
        ReportDDError(hr, kFile, 420);
        return FALSE;
    }
    return TRUE;
}

BOOL CSurface::SetColorKeyRGB(BYTE r, BYTE g, BYTE b)
{
    // Packs the bytes in COLORREF order: r 1, g 2, b 3 gives 1 + 512 + 196608, which is 0x030201.
    return SetColorKey(static_cast<COLORREF>(r) + static_cast<COLORREF>(g) * 256u + static_cast<COLORREF>(b) * 65536u);
}

// ---- Copy by locking -----------------------------------------------------------------

void CopySurfaceRect(LPDIRECTDRAWSURFACE pDest, RECT* pDestRect, LPDIRECTDRAWSURFACE pSource, RECT* pSourceRect)
{
    // Unlike the blits, a null rectangle does not mean the whole surface here: nothing is copied.
    if (!pDest || !pSource || !pDestRect || !pSourceRect)
        return;
    DDSURFACEDESC src, dst;
    std::memset(&src, 0, sizeof(src));
    src.dwSize = sizeof(src);
    std::memset(&dst, 0, sizeof(dst));
    dst.dwSize = sizeof(dst);
    HRESULT hr = pSource->Lock(pSourceRect, &src, DDLOCK_WAIT | DDLOCK_READONLY, nullptr);
    if (hr != DD_OK) {
        ReportDDError(hr, kFile, 520);
        return;
    }
    hr = pDest->Lock(pDestRect, &dst, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
    if (hr != DD_OK) {
        ReportDDError(hr, kFile, 526);
        // The source is already locked at this point and must be unlocked before leaving.
        pSource->Unlock(nullptr);
        return;
    }
    // Both rectangles are meant to be of one size and format; copy only what both hold.
    const LONG width = std::min(pDestRect->right - pDestRect->left, pSourceRect->right - pSourceRect->left);
    const LONG rows = std::min(pSourceRect->bottom - pSourceRect->top, pDestRect->bottom - pDestRect->top);
    const DWORD bpp = std::min(dst.ddpfPixelFormat.dwRGBBitCount, src.ddpfPixelFormat.dwRGBBitCount);
    if (width > 0 && rows > 0 && src.lpSurface && dst.lpSurface) {
        // Rows are copied as raw bytes, with no scaling or format conversion: 100 pixels at 16
        // bits make 200 bytes.
        const size_t rowBytes = static_cast<size_t>(width) * (bpp / 8);
        const BYTE* s = static_cast<const BYTE*>(src.lpSurface);
        BYTE* d = static_cast<BYTE*>(dst.lpSurface);
        // Lock was given the rectangle, so lpSurface already points at its top left pixel. Rows
        // advance by each surface's own pitch, which can exceed the row's bytes.
        for (LONG y = 0; y < rows; ++y)
            std::memcpy(d + static_cast<intptr_t>(y) * dst.lPitch, s + static_cast<intptr_t>(y) * src.lPitch, rowBytes);
    }
    pDest->Unlock(nullptr);
    pSource->Unlock(nullptr);
}

// ---- CRestorableSurface ----------------------------------------------------------

CRestorableSurface::~CRestorableSurface()
{
    // This object owns both the name and the surface, which is why copying is deleted in the
    // class.
    delete[] m_pszFileName;
    m_pszFileName = nullptr;
    if (m_lpSurface)
        m_lpSurface->Release();
    m_lpSurface = nullptr;
}

BOOL CRestorableSurface::Create(int nWidth, int nHeight, int)
{
    LPDIRECTDRAW2 pDD = g_lpDD;
    if (!pDD)
        return FALSE;
    DDSURFACEDESC ddsd;
    std::memset(&ddsd, 0, sizeof(ddsd));
    ddsd.dwSize = sizeof(ddsd);
    ddsd.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    ddsd.dwWidth = static_cast<DWORD>(nWidth);
    ddsd.dwHeight = static_cast<DWORD>(nHeight);
    // Without the system memory flag DirectDraw chooses where the surface goes, so Attach reads
    // the real placement from its caps.
    ddsd.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | (g_bSysMemSurfacesOnly ? DDSCAPS_SYSTEMMEMORY : 0);
    LPDIRECTDRAWSURFACE pSurface = nullptr;
    const HRESULT hr = pDD->CreateSurface(&ddsd, &pSurface, nullptr);
    if (hr != DD_OK) {
        ReportDDError(hr, kFile, 610);
        return FALSE;
    }
    Attach(pSurface);
    return m_lpSurface != nullptr;
}

// Takes over the caller's reference and does not release a surface already held. The video memory
// flag keeps its old value when the pointer is null or GetCaps fails.
void CRestorableSurface::Attach(LPDIRECTDRAWSURFACE pSurface)
{
    m_lpSurface = pSurface;
    if (!pSurface)
        return;
    DDSCAPS caps = {};
    if (pSurface->GetCaps(&caps) == DD_OK)
        m_bInVideoMemory = (caps.dwCaps & DDSCAPS_VIDEOMEMORY) ? 1 : 0;
}

BOOL CRestorableSurface::Restore()
{
    if (!g_lpDD || !m_lpSurface)
        return FALSE;
    if (m_lpSurface->IsLost() == DD_OK)
        return TRUE;
    if (m_lpSurface->Restore() != DD_OK)
        return FALSE;
    // DirectDraw's Restore brings back the memory but not the picture, so it is reloaded by name.
    // Without a name the contents are undefined and the caller must draw them again.
    if (m_pszFileName)
        return ReloadRestorableBitmap(m_lpSurface, m_pszFileName);
    return TRUE;
}

BOOL CRestorableSurface::Blt(RECT* pDest, LPDIRECTDRAWSURFACE pSource, RECT* pSourceRect, DWORD dwFlags,
                             BOOL bSourceInVideoMemory)
{
    if (!m_lpSurface || !pSource)
        return FALSE;
    bool bHardware = m_bInVideoMemory || g_bSysMemBlits;
    if (!bHardware) {
        // For a target in system memory, the caps depend on where the source lies: the VSB set
        // covers video to system blits, the SSB set system to system. Support from either the
        // driver or the emulation layer is enough.
        const DWORD caps = bSourceInVideoMemory ? (g_2DDeviceInfo.Caps.dwVSBCaps | g_2DDeviceInfo.HELCaps.dwVSBCaps)
                                                : (g_2DDeviceInfo.Caps.dwSSBCaps | g_2DDeviceInfo.HELCaps.dwSSBCaps);
        bHardware = (caps & DDCAPS_CANBLTSYSMEM) != 0;
        if (!bHardware) {
            // This path ignores dwFlags, so colour keys have no effect, and it needs both
            // rectangles.
            CopySurfaceRect(m_lpSurface, pDest, pSource, pSourceRect);
            return TRUE;
        }
    }
    HRESULT hr = m_lpSurface->Blt(pDest, pSource, pSourceRect, dwFlags, nullptr);
    if (hr == DD_OK)
        return TRUE;
    if (hr == DDERR_SURFACELOST) {
        // Only the target is restored here, and the blit is not repeated. If the source is lost
        // too, its error is the one reported.
        Restore();
        const HRESULT hrSource = pSource->IsLost();
        if (hrSource != DD_OK)
            hr = hrSource;
    }
    // Whatever went wrong, the picture was not drawn: say so.
    ReportDDError(hr, kFile, 700);
    return FALSE;
}

BOOL CRestorableSurface::BltFrom(RECT* pDest, CRestorableSurface& source, RECT* pSourceRect, DWORD dwFlags)
{
    if (!Blt(pDest, source.m_lpSurface, pSourceRect, dwFlags, source.m_bInVideoMemory)) {
        // Blt restores only its target, so the source is handled here. Restore returns at once
        // when the source was not lost.
        source.Restore();
        return FALSE;
    }
    return TRUE;
}
