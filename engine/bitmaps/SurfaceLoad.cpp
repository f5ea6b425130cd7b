// Pictures loaded into surfaces, smoothing and resizing in place, and the restorable
// surface's bitmap.
#include "surface.h"

#include "3derr.h"
#include "DataLibrary.h"
#include "EngineConfig.h"
#include "bmpconv.h"
#include "ddutil.h"
#include "directx.h"

#include "win/gdi.h"

#include <cstring>

namespace {

// Loads named bitmaps into surfaces and smooths or resizes what they hold. A name whose pointer
// value is below 0xFFFF, null included, counts as a resource number; string names lead to a data
// library or the data folder, and for the restorable surface first to a resource of that name.
// Loading measures the picture, makes a surface and then fills it, through GDI for resources and
// through a locked view for files. Each GetDIB is followed by ReleaseDIB on every path, since the
// surface stays locked in between.
bool IsResourceId(const char* pszName) { return reinterpret_cast<uintptr_t>(pszName) < 0xFFFF; }

// The size of a bitmap resource of the program.
bool ResourceBitmapSize(const char* pszName, LONG* pWidth, LONG* pHeight)
{
    // Width and height 0 ask for the resource's own size. The bitmap is loaded just to be measured
    // and is deleted again below.
    HANDLE h = LoadImageA(GetModuleHandleA(nullptr), pszName, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    if (!h)
        return false;
    // Zeroed so that a failed GetObjectA hands out 0 x 0 together with false.
    BITMAP bm = {};
    const bool ok = GetObjectA(h, sizeof(bm), &bm) != 0;
    DeleteObject(h);
    *pWidth = bm.bmWidth;
    *pHeight = bm.bmHeight;
    return ok;
}

// Width and height of a bitmap by name, from a library or from the data folder.
bool BitmapSize(const char* pszName, CDataLibrary* pLibrary, LONG* pWidth, LONG* pHeight)
{
    // The header reader raises CBitmapError for a damaged file; here that simply means the size is
    // not known.
    try {
        if (pLibrary) {
            const void* p = pLibrary->ReadMember(pszName);
            if (!p)
                return false;
            // The stream borrows the member's bytes without copying them, so they must stay valid
            // until the headers are read.
            CBitmapMemoryStream stream(p, pLibrary->GetCurrentSize());
            return ReadBitmapSize(stream, pWidth, pHeight);
        }
        return ReadBitmapSizeAt(ResolveDataFilePath(pszName), 0, pWidth, pHeight);
    } catch (const std::exception&) {
        return false;
    }
}

// The bitmap stretched onto the whole surface, upright; a name from the data library,
// else from the data folder.
bool FillFromFile(LPDIRECTDRAWSURFACE pSurface, const char* pszName, CDataLibrary* pLibrary)
{
    SurfaceDib view = GetDIB(pSurface);
    if (!view.pbmi || !view.pvBits) {
        // The header may exist although the pixels could not be locked, so the view is released
        // before giving up.
        ReleaseDIB(pSurface, &view);
        return false;
    }
    BOOL ok = FALSE;
    // Catching here lets a damaged file fall through to ReleaseDIB; otherwise the exception would
    // leave the surface locked.
    try {
        if (pLibrary) {
            const void* p = pLibrary->ReadMember(pszName);
            if (p) {
                CBitmapMemoryStream stream(p, pLibrary->GetCurrentSize());
                ok = StretchBitmapOntoSurface(stream, &view);
            }
        } else {
            ok = StretchBitmapOntoSurface(ResolveDataFilePath(pszName), &view);
        }
    } catch (const std::exception&) {
        ok = FALSE;
    }
    ReleaseDIB(pSurface, &view);
    return ok != FALSE;
}

// Works for string names as well as numbers, and looks the resource up without loading it.
bool IsBitmapResource(const char* pszName)
{
    return FindResourceA(GetModuleHandleA(nullptr), pszName, RT_BITMAP) != nullptr;
}

} // namespace

bool ReloadRestorableBitmap(LPDIRECTDRAWSURFACE pSurface, const char* pszName)
{
    // A bitmap resource of that name, else the file of that name in the data folder.
    if (IsBitmapResource(pszName))
        return ReloadBitmapIntoSurface(pSurface, pszName) == DD_OK;
    // The null library forces the data folder, even when the engine is set to read from its
    // library.
    return FillFromFile(pSurface, pszName, nullptr);
}

// Opens the picture twice: once here for its size, then again in LoadBitmapOfSize for its pixels.
BOOL CSurface::LoadBitmap(const char* pszName)
{
    LONG w = 0, h = 0;
    if (IsResourceId(pszName)) {
        if (!ResourceBitmapSize(pszName, &w, &h))
            return FALSE;
    } else if (!pszName || !BitmapSize(pszName, g_EngineConfig.ReadFromLibrary ? &g_DataLibrary : nullptr, &w, &h)) {
        return FALSE;
    }
    if (w == 0 || h == 0)
        return FALSE;
    return LoadBitmapOfSize(pszName, w, h);
}

BOOL CSurface::LoadBitmapOfSize(const char* pszName, int nWidth, int nHeight)
{
    // Only the width is limited. A 1024 x 768 picture on a 640-wide screen gets a 640 x 768
    // surface and is squeezed sideways to fit it.
    if (nWidth > g_nScreenWidth)
        nWidth = g_nScreenWidth;
    // A failure after this allocation returns FALSE with the surface still in place, so a non-null
    // m_lpSurface does not prove that a picture was loaded.
    if (nWidth <= 0 || nHeight <= 0 || !AllocSurface(nWidth, nHeight))
        return FALSE;
    if (IsResourceId(pszName)) {
        // LoadImageA scales to the size asked for, so the bitmap already matches the surface,
        // limited width included.
        HANDLE hbm = LoadImageA(GetModuleHandleA(nullptr), pszName, IMAGE_BITMAP, nWidth, nHeight, LR_CREATEDIBSECTION);
        if (!hbm) {
            EngineTrace("Could not open %dx%d Bitmap:%d from resource", nWidth, nHeight,
                        static_cast<int>(reinterpret_cast<uintptr_t>(pszName)));
            return FALSE;
        }
        const HRESULT hr = CopyBitmapToSurface(m_lpSurface, static_cast<HBITMAP>(hbm), 0, 0, 0, 0);
        // The bitmap belongs to this method and goes whether or not the copy worked.
        DeleteObject(hbm);
        return hr == DD_OK;
    }
    if (!FillFromFile(m_lpSurface, pszName, g_EngineConfig.ReadFromLibrary ? &g_DataLibrary : nullptr)) {
        EngineTrace("Could not open %dx%d Bitmap : %s", nWidth, nHeight, pszName);
        return FALSE;
    }
    return TRUE;
}

// Textures come from the texture library alone. With library reading switched off, or for a
// resource number or null, the call is refused before a surface is made.
BOOL CSurface::LoadTextureBitmap(const char* pszName)
{
    if (!g_EngineConfig.ReadFromLibrary || IsResourceId(pszName))
        return FALSE;
    LONG w = 0, h = 0;
    if (!BitmapSize(pszName, &g_TextureLibrary, &w, &h) || w == 0 || h == 0)
        return FALSE;
    return LoadTextureBitmapOfSize(pszName, w, h);
}

BOOL CSurface::LoadTextureBitmapOfSize(const char* pszName, int nWidth, int nHeight)
{
    if (!g_EngineConfig.ReadFromLibrary || IsResourceId(pszName))
        return FALSE;
    if (nWidth > g_nScreenWidth)
        nWidth = g_nScreenWidth;
    if (nWidth <= 0 || nHeight <= 0 || !AllocSurface(nWidth, nHeight))
        return FALSE;
    // FillFromFile stretches onto the whole surface, so the width limit above narrows the texture
    // instead of cropping it.
    if (!FillFromFile(m_lpSurface, pszName, &g_TextureLibrary)) {
        EngineTrace("Could not open %dx%d TextureBitmap : %s", nWidth, nHeight, pszName);
        return FALSE;
    }
    return TRUE;
}

BOOL CSurface::Smooth()
{
    if (!m_lpSurface)
        return FALSE;
    SurfaceDib view = GetDIB(m_lpSurface);
    if (!view.pbmi || !view.pvBits) {
        ReleaseDIB(m_lpSurface, &view);
        EngineTrace("Smooth: the surface cannot be locked");
        return FALSE;
    }
    // The result is kept until the surface is unlocked, so a failed smoothing releases the view as
    // well.
    const int ok = SmoothBitmap(&view);
    ReleaseDIB(m_lpSurface, &view);
    return ok != 0;
}

namespace {

// The picture resized into a new surface that then replaces the old one; the old one
// stays when anything fails.
BOOL ResizeInto(CSurface& self, int nWidth, int nHeight, const COLORREF* pKey)
{
    if (!self.m_lpSurface)
        return FALSE;
    // The old picture is read while the new one is written, so both surfaces exist and are locked
    // at the same time.
    CSysMemSurface fresh;
    if (!fresh.Create(nWidth, nHeight))
        return FALSE;
    SurfaceDib from = GetDIB(self.m_lpSurface);
    SurfaceDib to = GetDIB(fresh.m_lpSurface);
    BOOL ok = FALSE;
    // If either view is incomplete, ok stays FALSE and both releases below still run. The key
    // comes as a pointer so that black, COLORREF 0, remains a usable key and only null means no
    // key.
    if (from.pbmi && from.pvBits && to.pbmi && to.pvBits)
        ok = pKey ? ResizeBitmapKeyed(&from, &to, *pKey) : ResizeBitmap(&from, &to);
    ReleaseDIB(fresh.m_lpSurface, &to);
    ReleaseDIB(self.m_lpSurface, &from);
    if (!ok) {
        EngineTrace("Resize to %dx%d failed; the picture stays as it was", nWidth, nHeight);
        fresh.Release();
        return FALSE;
    }
    // The old surface is released before its pointer is overwritten. Clearing the pointer in fresh
    // then leaves self as the single owner of the new surface.
    self.Release();
    self.m_lpSurface = fresh.m_lpSurface;
    fresh.m_lpSurface = nullptr;
    return TRUE;
}

} // namespace

BOOL CSurface::Resize(int nWidth, int nHeight) { return ResizeInto(*this, nWidth, nHeight, nullptr); }
BOOL CSurface::ResizeKeyed(int nWidth, int nHeight, COLORREF key) { return ResizeInto(*this, nWidth, nHeight, &key); }

BOOL CRestorableSurface::LoadBitmapFile(const char* pszName, int)
{
    // Resource numbers are refused because the name is copied as a string below.
    if (!pszName || IsResourceId(pszName))
        return FALSE;
    delete[] m_pszFileName;
    const size_t n = std::strlen(pszName);
    // One more than strlen for the terminator: "sky.bmp" has 7 characters and takes 8 bytes. The
    // name is kept even if the loading below fails.
    m_pszFileName = new char[n + 1];
    std::memcpy(m_pszFileName, pszName, n + 1);

    LONG w = 0, h = 0;
    // Makes the same choice as ReloadRestorableBitmap, resource first and then data folder, so the
    // size and the pixels come from the same picture.
    const bool bSize = IsBitmapResource(pszName) ? ResourceBitmapSize(pszName, &w, &h)
                                                 : BitmapSize(pszName, nullptr, &w, &h);
    if (!bSize)
        return FALSE;
    // The surface must exist at the picture's size before ReloadRestorableBitmap can fill it.
    if (w <= 0 || h <= 0 || !Create(w, h))
        return FALSE;
    if (!ReloadRestorableBitmap(m_lpSurface, m_pszFileName)) {
        EngineTrace("Could not open %dx%d Bitmap : %s", static_cast<int>(w), static_cast<int>(h), pszName);
        return FALSE;
    }
    return m_lpSurface != nullptr;
}
