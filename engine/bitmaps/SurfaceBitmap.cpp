// Views of DirectDraw surfaces, and BMP files put onto them.
#include "3derr.h"
#include "DebugStream.h"
#include "PixelCodec.h"
#include "surface.h"

#include <cstdlib>
#include <cstring>

// Turns a DirectDraw surface into a locked view of its pixels and puts BMP pictures, or the alpha
// taken from them, onto such a view. GetDIB builds the header under one lock, then takes a second
// lock that lasts until ReleaseDIB. The two calls must be paired even after a failed GetDIB,
// because a header may already be allocated. Forms that take a path open and close the file around
// the same stream work that the handle forms do. The two palette helpers reorder channels and need
// 256 entries on both sides.
void PaletteEntriesToColorTable(const PALETTEENTRY* pEntries, DibColor* pColors)
{
    for (int i = 0; i < 256; ++i)
        pColors[i] = DibColor{pEntries[i].peBlue, pEntries[i].peGreen, pEntries[i].peRed, 0};
}

// The table's reserved byte is dropped and every entry gets the same flags.
void ColorTableToPaletteEntries(const DibColor* pColors, PALETTEENTRY* pEntries, BYTE flags)
{
    for (int i = 0; i < 256; ++i)
        pEntries[i] = PALETTEENTRY{pColors[i].rgbRed, pColors[i].rgbGreen, pColors[i].rgbBlue, flags};
}

// Both failing exits after the lock come before the view is written, so a failed call leaves the
// caller's fields as they were. On success the view owns the header, which ReleaseDIB frees.
bool MakeDIBHeaderFromSurface(IDirectDrawSurface* pdds, SurfaceDib* pView)
{
    if (!pdds || !pView) return false;
    DDSURFACEDESC ddsd = {};
    ddsd.dwSize = sizeof ddsd;
    g_ErrorContext.SetOperation(__FILE__, __LINE__, "pdds->Lock(NULL, &ddsd, DDLOCK_WAIT, NULL))");
    if (pdds->Lock(nullptr, &ddsd, DDLOCK_WAIT, nullptr) != DD_OK) return false;
    // Zero-filled, so the colour words stay black when the surface has no palette or its entries
    // cannot be read.
    DibInfo* pbmi = static_cast<DibInfo*>(std::calloc(1, sizeof(DibInfo)));
    if (!pbmi) {
        pdds->Unlock(ddsd.lpSurface);
        return false;
    }
    DibInfoHeader& h = pbmi->bmiHeader;
    h.biSize = sizeof(DibInfoHeader);
    h.biWidth = LONG(ddsd.dwWidth);
    // Stored positive although row 0 of a surface is its top row; the sign says nothing about row
    // order here.
    h.biHeight = LONG(ddsd.dwHeight);
    h.biPlanes = 1;
    h.biBitCount = WORD(ddsd.ddpfPixelFormat.dwRGBBitCount);
    pView->lPitch = ddsd.lPitch;
    if (h.biBitCount >= 16) {
        h.biCompression = kDibBitFields;
        DWORD* masks = DibMasks(pbmi);
        masks[0] = ddsd.ddpfPixelFormat.dwRBitMask;
        masks[1] = ddsd.ddpfPixelFormat.dwGBitMask;
        masks[2] = ddsd.ddpfPixelFormat.dwBBitMask;
    } else {
        h.biCompression = kDibRgb;
        // Gives the number of colours a pixel can index: 8 bits make 1 << 8 = 256, 4 bits make 16.
        h.biClrUsed = h.biClrImportant = 1u << (h.biBitCount & 15);
        IDirectDrawPalette* pPal = nullptr;
        g_ErrorContext.SetOperation(__FILE__, __LINE__, "pdds->GetPalette(&pPal)");
        if (pdds->GetPalette(&pPal) == DD_OK && pPal) {
            PALETTEENTRY entries[256] = {};
            g_ErrorContext.SetOperation(__FILE__, __LINE__, "pPal->GetEntries(0, 0,256,ppe)");
            if (pPal->GetEntries(0, 0, 256, entries) == DD_OK) PaletteEntriesToColorTable(entries, pbmi->bmiColors);
            // GetPalette added a reference, which has to be given back even if the entries could
            // not be read.
            pPal->Release();
        }
    }
    pView->pbmi = pbmi;
    pdds->Unlock(ddsd.lpSurface);
    return true;
}

// A failure is traced, not thrown. It shows as a null pbmi when no header was made, or a null
// pvBits when only the second lock failed, so callers test both.
SurfaceDib GetDIB(IDirectDrawSurface* pdds)
{
    SurfaceDib view;
    try {
        if (!MakeDIBHeaderFromSurface(pdds, &view))
            throw CBitmapError("Failed to make a BITMAPINFO struct from the surface");
        DDSURFACEDESC ddsd = {};
        ddsd.dwSize = sizeof ddsd;
        g_ErrorContext.SetOperation(__FILE__, __LINE__, "pdds->Lock(NULL, &ddsd, DDLOCK_WAIT, NULL)");
        // MakeDIBHeaderFromSurface has already unlocked, so this is the one lock that stays held.
        if (pdds->Lock(nullptr, &ddsd, DDLOCK_WAIT, nullptr) != DD_OK) throw CBitmapError("failed to lock surface");
        view.pvBits = ddsd.lpSurface;
    } catch (const CBitmapError& e) {
        BitmapTrace("GetDIB() failed: %s", e.what());
        g_ErrorContext.Trace();
    }
    view.pdds = pdds;
    return view;
}

// Unlock needs pvBits, so it runs before the fields are cleared. A null surface skips the unlock
// but the header is still freed.
void ReleaseDIB(IDirectDrawSurface* pdds, SurfaceDib* pView)
{
    if (!pView) return;
    if (pdds) g_hrLastError = pdds->Unlock(pView->pvBits);
    std::free(pView->pbmi);
    pView->pbmi = nullptr;
    pView->pvBits = nullptr;
    pView->lPitch = 0;
}

namespace {

// Gives a palette view's colours to its surface: the surface's palette takes them, or a
// new 256-entry palette of the surface's DirectDraw object is attached.
void SetSurfacePalette(SurfaceDib* pView)
{
    // Memory views have no surface, and from 16 bits up the first colour words hold masks, which
    // must not be sent out as colours.
    if (!pView->pdds || pView->pbmi->bmiHeader.biBitCount >= 16) return;
    PALETTEENTRY entries[256];
    ColorTableToPaletteEntries(pView->pbmi->bmiColors, entries, 0);
    IDirectDrawPalette* pPal = nullptr;
    // An attached palette is changed in place, so any other surface sharing it changes colour too.
    if (pView->pdds->GetPalette(&pPal) == DD_OK && pPal) {
        pPal->SetEntries(0, 0, 256, entries);
        pPal->Release();
        return;
    }
    IDirectDraw* pDD = nullptr;
    if (pView->pdds->GetDDInterface(reinterpret_cast<LPVOID*>(&pDD)) != DD_OK || !pDD) return;
    HRESULT hr = pDD->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &pPal, nullptr);
    if (hr == DD_OK && pPal) {
        hr = pView->pdds->SetPalette(pPal);
        if (hr != DD_OK) ReportDDError(hr, __FILE__, __LINE__);
        pPal->Release(); // the surface holds its own reference
    } else {
        ReportDDError(hr, __FILE__, __LINE__);
    }
    pDD->Release();
}

bool ValidHandle(HFILE hFile) { return hFile != HFILE_ERROR && hFile != 0; }

// Passes on the result of f after closing the file. A null or empty path becomes HFILE_ERROR
// without reaching _lopen and gives FALSE.
template <typename F> BOOL WithFile(const char* pszPath, F&& f)
{
    HFILE hFile = pszPath && *pszPath ? _lopen(pszPath, OF_READ) : HFILE_ERROR;
    if (!ValidHandle(hFile)) return FALSE;
    BOOL ok = f(hFile);
    _lclose(hFile);
    return ok;
}

} // namespace

BOOL SetBitmapOntoSurface(HFILE hFile, SurfaceDib* pView)
{
    if (!ValidHandle(hFile) || !pView) return FALSE;
    CBitmapHandleStream stream(hFile);
    if (!SetBitmapOntoView(stream, pView)) return FALSE;
    // Runs after the pixels are in place, because it copies the view's colour table as it stands
    // then. A palette that cannot be set is not reported to the caller, who still gets TRUE.
    SetSurfacePalette(pView);
    return TRUE;
}

BOOL SetBitmapOntoSurface(const char* pszPath, SurfaceDib* pView)
{
    return WithFile(pszPath, [&](HFILE h) { return SetBitmapOntoSurface(h, pView); });
}

namespace {

// Keeps the picture on a system-memory surface of its own size, in the format surfaces
// are made in.
class CSurfacePictureHolder : public CPictureHolder {
public:
    // The target's format is ignored: the new surface decides the layout, and its view stays
    // locked until Release.
    bool Acquire(LONG width, LONG height, const SurfaceDib&, SurfaceDib* pView) override
    {
        if (!m_Surface.Create(width, height)) return false;
        *pView = GetDIB(m_Surface.m_lpSurface);
        if (pView->pbmi && pView->pvBits) return true;
        // Frees a header made before the second lock failed, and drops the surface with it.
        Release(pView);
        return false;
    }
    void Release(SurfaceDib* pView) override
    {
        // The view is unlocked first, while the surface behind its pixels still exists.
        if (m_Surface.m_lpSurface) ReleaseDIB(m_Surface.m_lpSurface, pView);
        m_Surface.Release();
    }
    ~CSurfacePictureHolder() override { m_Surface.Release(); }

private:
    CSysMemSurface m_Surface;
};

} // namespace

BOOL StretchBitmapOntoSurface(CBitmapStream& stream, SurfaceDib* pView)
{
    // Lives for this one call, so its destructor also covers the exits where a CBitmapError passes
    // through.
    CSurfacePictureHolder holder;
    return StretchBitmapOntoView(stream, pView, holder);
}

BOOL StretchBitmapOntoSurface(HFILE hFile, SurfaceDib* pView)
{
    if (!ValidHandle(hFile) || !pView) return FALSE;
    CBitmapHandleStream stream(hFile);
    return StretchBitmapOntoSurface(stream, pView);
}

BOOL StretchBitmapOntoSurface(const char* pszPath, SurfaceDib* pView)
{
    return WithFile(pszPath, [&](HFILE h) { return StretchBitmapOntoSurface(h, pView); });
}

BOOL SetAlphaBitsOntoSurface(HFILE hFile, SurfaceDib* pView)
{
    if (!ValidHandle(hFile) || !pView) return FALSE;
    CBitmapHandleStream stream(hFile);
    return SetAlphaBitsOntoView(stream, pView);
}

BOOL SetAlphaBitsOntoSurface(const char* pszPath, SurfaceDib* pView)
{
    return WithFile(pszPath, [&](HFILE h) { return SetAlphaBitsOntoSurface(h, pView); });
}

// The view is passed by value, but its pointers are shared, so the picture lands in the caller's
// pixels. A file that cannot be opened gives 0.
int LoadBitmapIntoView(const char* pszPath, SurfaceDib target)
{
    return WithFile(pszPath, [&](HFILE h) {
        CBitmapHandleStream stream(h);
        return LoadBitmapIntoView(stream, target);
    });
}
