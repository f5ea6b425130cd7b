// DirectDraw utilities of the bitmap code.
#include "ddutil.h"

#include "3derr.h"
#include "bmpconv.h"
#include "Direct3DDevice.h"
#include "directx.h"

#include <cstring>
#include <vector>

namespace {

// Pixels of less than 8 bits count as one byte, so the result can serve as a copy length.
int PixelBytes(const DDSURFACEDESC& ddsd)
{
    int bits = int(ddsd.ddpfPixelFormat.dwRGBBitCount);
    return bits < 8 ? 1 : bits / 8;
}

// 32 bits need their own case, since shifting a 32-bit value by 32 is undefined. 16 bits give
// 0xFFFF.
DWORD PixelMask(int bits)
{
    if (bits >= 32) return 0xFFFFFFFFu;
    if (bits == 24) return 0xFFFFFFu;
    return (1u << bits) - 1;
}

// Puts the value together from the low byte up, so 3-byte pixels and unaligned addresses work as
// well: bytes 0x34, 0x12 give 0x1234.
DWORD ReadPixel(const BYTE* p, int bytes)
{
    DWORD v = 0;
    for (int i = 0; i < bytes; ++i) v |= DWORD(p[i]) << (8 * i);
    return v;
}

// The inverse of ReadPixel; it touches exactly the given number of bytes, so the neighbour of a
// 3-byte pixel is left alone.
void WritePixel(BYTE* p, int bytes, DWORD v)
{
    for (int i = 0; i < bytes; ++i) p[i] = BYTE(v >> (8 * i));
}

// Spins while the surface is busy with a blit and returns any other result to the caller. The
// descriptor is reset before each try because Lock requires dwSize to be set and fills in the
// rest.
HRESULT LockRetrying(IDirectDrawSurface* pdds, DDSURFACEDESC* pDesc, DWORD flags)
{
    HRESULT hr;
    do {
        std::memset(pDesc, 0, sizeof *pDesc);
        pDesc->dwSize = sizeof *pDesc;
        hr = pdds->Lock(nullptr, pDesc, flags, nullptr);
    } while (hr == DDERR_WASSTILLDRAWING);
    return hr;
}

// The pixel value of a colour; false when the surface cannot be locked.
bool MatchColor(IDirectDrawSurface* pdds, COLORREF rgb, DWORD* pValue)
{
    // Lets GDI do the conversion: the colour is drawn into the top left pixel, read back in the
    // surface's own format, and the old pixel is put back.
    if (!pdds) return false;
    DDSURFACEDESC ddsd;
    // The first pixel's bytes are kept so that it can be put back exactly.
    if (LockRetrying(pdds, &ddsd, 0) != DD_OK) return false;
    int bytes = PixelBytes(ddsd);
    BYTE saved[4] = {};
    std::memcpy(saved, ddsd.lpSurface, size_t(bytes));
    // The lock has to end here, because GetDC fails on a locked surface.
    pdds->Unlock(ddsd.lpSurface);

    bool written = false;
    HDC hdc = nullptr;
    // With CLR_INVALID nothing is drawn, so the value read below is that of the pixel already
    // there: the picture's top left pixel names the colour.
    if (rgb != CLR_INVALID && pdds->GetDC(&hdc) == DD_OK) {
        SetPixel(hdc, 0, 0, rgb);
        pdds->ReleaseDC(hdc);
        written = true;
    }
    // Locked again after the GDI drawing, since the address of the first pixel may have changed.
    if (LockRetrying(pdds, &ddsd, 0) != DD_OK) return false;
    BYTE* first = static_cast<BYTE*>(ddsd.lpSurface);
    *pValue = ReadPixel(first, bytes) & PixelMask(int(ddsd.ddpfPixelFormat.dwRGBBitCount));
    // Restored only if it was overwritten, and under the same lock as the reading.
    if (written) std::memcpy(first, saved, size_t(bytes));
    pdds->Unlock(ddsd.lpSurface);
    return true;
}

} // namespace

// The result is in the surface's pixel format and not a COLORREF: white on a 5-6-5 surface gives
// 0xFFFF.
DWORD MatchSurfaceColor(IDirectDrawSurface* pdds, COLORREF rgb)
{
    DWORD value = CLR_INVALID;
    if (!MatchColor(pdds, rgb, &value)) return CLR_INVALID;
    return value;
}

HRESULT SetSurfaceColorKey(IDirectDrawSurface* pdds, COLORREF rgb)
{
    DWORD value;
    if (!MatchColor(pdds, rgb, &value)) return DDERR_GENERIC;
    // Low and high are equal, so the key is a single colour and not a range.
    DDCOLORKEY key;
    key.dwColorSpaceLowValue = value;
    key.dwColorSpaceHighValue = value;
    return pdds->SetColorKey(DDCKEY_SRCBLT, &key);
}

// Clears the alpha bits of pixels that have the key colour and sets them in all others. The key is
// fetched first, because MatchColor locks the surface itself.
HRESULT SetAlphaFromColorKey(IDirectDrawSurface* pdds, COLORREF rgb)
{
    DWORD key;
    if (!MatchColor(pdds, rgb, &key)) {
        EngineTrace("Failed to set alpha channels correctly");
        return DDERR_GENERIC;
    }
    DDSURFACEDESC ddsd;
    HRESULT hr = LockRetrying(pdds, &ddsd, DDLOCK_WAIT);
    if (hr != DD_OK) return hr;
    const DDPIXELFORMAT& pf = ddsd.ddpfPixelFormat;
    // Stays 0 for a format without alpha bits, which leads to the E_UNEXPECTED branch below.
    DWORD alpha = (pf.dwFlags & DDPF_ALPHAPIXELS) ? pf.dwRGBAlphaBitMask : 0;
    bool transparent = false, opaque = false;
    HRESULT result = DD_OK;
    if (alpha) {
        int bytes = PixelBytes(ddsd);
        // The alpha bits are what is being set: the colour alone decides.
        DWORD colour = PixelMask(int(pf.dwRGBBitCount)) & ~alpha;
        BYTE* bits = static_cast<BYTE*>(ddsd.lpSurface);
        for (DWORD y = 0; y < ddsd.dwHeight; ++y) {
            BYTE* row = bits + size_t(y) * size_t(ddsd.lPitch);
            for (DWORD x = 0; x < ddsd.dwWidth; ++x) {
                BYTE* p = row + size_t(x) * size_t(bytes);
                DWORD v = ReadPixel(p, bytes);
                // Both sides are compared without alpha. With alpha mask 0xF000 and key 0, pixel
                // 0xF000 matches and becomes 0x0000, while 0x0123 does not and becomes 0xF123.
                if ((v & colour) == (key & colour)) {
                    v &= ~alpha;
                    transparent = true;
                } else {
                    v |= alpha;
                    opaque = true;
                }
                WritePixel(p, bytes, v);
            }
        }
    } else {
        // Neither flag is set on this path, so both traces after the unlock are written as well.
        result = E_UNEXPECTED;
        EngineTrace("Failed to set alpha channels correctly");
    }
    pdds->Unlock(ddsd.lpSurface);
    // A picture with no key colour, or with nothing else, is only traced; the result stays DD_OK.
    if (!transparent) EngineTrace("Failed to set alpha channels correctly: None were transparent");
    if (!opaque) EngineTrace("Failed to set alpha channels correctly: All were transparent");
    return result;
}

// Fills all 256 entries with a 3-3-2 colour cube first and then lays the picture's own colours
// over the beginning. A missing or unsuitable picture therefore still leaves a usable table, and
// the result is 0 in every case.
HRESULT LoadBitmapPaletteEntries(PALETTEENTRY* pEntries, const char* pszBitmap)
{
    for (int i = 0; i < 256; ++i) {
        // The index is split into three bits of red, three of green and two of blue, each
        // stretched to 0 to 255. Index 37 is 001 001 01 in binary and gives red 36, green 36, blue
        // 85.
        pEntries[i].peRed = BYTE(((i >> 5) & 7) * 255 / 7);
        pEntries[i].peGreen = BYTE(((i >> 2) & 7) * 255 / 7);
        pEntries[i].peBlue = BYTE((i & 3) * 255 / 3);
        pEntries[i].peFlags = 0;
    }
    if (!pszBitmap) return 0;

    // Colours of a palette picture: header and table, the table's count capped at 256.
    auto takeColours = [&](const BYTE* data, size_t size) {
        if (size < 40) return;
        DibInfoHeader h;
        std::memcpy(&h, data, sizeof h);
        // Pictures of more than 8 bits per pixel carry no palette to take, so the cube stays.
        if (h.biSize < 40 || h.biBitCount > 8 || h.biSize > size) return;
        DWORD n = h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount);
        if (n > 256) n = 256;
        // The count in the header is not enough: the table is also limited to the four-byte
        // entries that really lie in the data.
        size_t available = (size - h.biSize) / 4;
        if (n > available) n = DWORD(available);
        // The table starts after the header's stated size, which may exceed 40. Its entries are
        // stored blue, green, red, hence the swapped indices in the loop.
        const BYTE* table = data + h.biSize;
        for (DWORD i = 0; i < n; ++i)
            pEntries[i] = PALETTEENTRY{table[4 * i + 2], table[4 * i + 1], table[4 * i], 0};
    };

    HRSRC resource = FindResourceA(nullptr, pszBitmap, RT_BITMAP);
    if (resource) {
        HGLOBAL handle = LoadResource(nullptr, resource);
        const BYTE* data = handle ? static_cast<const BYTE*>(LockResource(handle)) : nullptr;
        if (!data) {
            OutputDebugStringA("lock resource failed\n");
            return 0;
        }
        size_t size = SizeofResource(nullptr, resource);
        // Bitmap resources normally start at the info header. Data that begins with the 14-byte
        // file header is accepted too by stepping over it.
        if (size >= 14 && data[0] == 'B' && data[1] == 'M') {
            data += 14;
            size -= 14;
        }
        takeColours(data, size);
        return 0;
    }
    HFILE file = _lopen(pszBitmap, OF_READ);
    if (file == HFILE_ERROR) return 0;
    // Room for the file header, a 40-byte info header and 256 colours of four bytes, 1078 bytes in
    // all; the pixels are not needed.
    BYTE bytes[14 + 40 + 1024] = {};
    UINT got = _lread(file, bytes, sizeof bytes);
    _lclose(file);
    // 54 bytes are the two headers. A shorter file has no complete info header to read.
    if (got == UINT(HFILE_ERROR) || got < 54) return 0;
    takeColours(bytes + 14, got - 14);
    return 0;
}

// Stretches a part of the bitmap over the entire surface. x, y, dx and dy describe the source, and
// a zero dx or dy stands for the bitmap's full width or height.
HRESULT CopyBitmapToSurface(IDirectDrawSurface* pdds, HBITMAP hbm, int x, int y, int dx, int dy)
{
    if (!pdds || !hbm) return E_FAIL;
    // A surface that has lost its memory cannot be drawn to until it is restored.
    pdds->Restore();
    HDC hdcImage = CreateCompatibleDC(nullptr);
    if (!hdcImage) {
        OutputDebugStringA("createcompatible dc failed\n");
        return E_FAIL;
    }
    HGDIOBJ old = SelectObject(hdcImage, hbm);
    BITMAP bm = {};
    GetObjectA(hbm, sizeof bm, &bm);
    if (dx == 0) dx = bm.bmWidth;
    if (dy == 0) dy = bm.bmHeight;
    DDSURFACEDESC ddsd = {};
    ddsd.dwSize = sizeof ddsd;
    pdds->GetSurfaceDesc(&ddsd);
    HDC hdc = nullptr;
    HRESULT hr = pdds->GetDC(&hdc);
    if (hr == DD_OK) {
        StretchBlt(hdc, 0, 0, int(ddsd.dwWidth), int(ddsd.dwHeight), hdcImage, x, y, dx, dy, SRCCOPY);
        pdds->ReleaseDC(hdc);
    } else {
        ReportDDError(hr, __FILE__, __LINE__);
    }
    // The bitmap must leave the DC before the DC is deleted; callers delete the bitmap next, and
    // that fails while it is selected.
    SelectObject(hdcImage, old);
    DeleteDC(hdcImage);
    return hr;
}

// Looks for a resource of the program first and then for a file of the same name. The surface
// keeps its size, and the picture is stretched to fit it.
HRESULT ReloadBitmapIntoSurface(IDirectDrawSurface* pdds, const char* pszBitmap)
{
    HBITMAP hbm = static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), pszBitmap, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!hbm) hbm = static_cast<HBITMAP>(LoadImageA(nullptr, pszBitmap, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!hbm) {
        OutputDebugStringA("handle is null\n");
        return E_FAIL;
    }
    HRESULT hr = CopyBitmapToSurface(pdds, hbm, 0, 0, 0, 0);
    if (hr != DD_OK) OutputDebugStringA("ddcopybitmap failed\n");
    DeleteObject(hbm);
    return hr;
}

// The caller owns the returned surface and must release it.
IDirectDrawSurface* CreatePlainSurface(int width, int height, DWORD caps)
{
    if (!g_lpDD || width < 1 || height < 1) {
        EngineTrace("Could not create a %dx%d surface", width, height);
        return nullptr;
    }
    DDSURFACEDESC ddsd = {};
    ddsd.dwSize = sizeof ddsd;
    ddsd.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    // With g_bSysMemSurfacesOnly the requested caps are dropped altogether and not merged, so a
    // request for video memory cannot conflict with system memory.
    ddsd.ddsCaps.dwCaps = g_bSysMemSurfacesOnly ? (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY)
                                                : (caps | DDSCAPS_OFFSCREENPLAIN);
    ddsd.dwWidth = DWORD(width);
    ddsd.dwHeight = DWORD(height);
    IDirectDrawSurface* pdds = nullptr;
    if (g_lpDD->CreateSurface(&ddsd, &pdds, nullptr) != DD_OK) {
        EngineTrace("Could not create a %dx%d surface", width, height);
        return nullptr;
    }
    return pdds;
}

IDirectDrawSurface* CreateSurfaceFromBitmap(const char* pszBitmap, int width, int height, DWORD caps)
{
    // A zero width or height makes LoadImage keep the picture's own size. The surface below is
    // sized from the bitmap that was really loaded, not from the arguments.
    HBITMAP hbm = static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), pszBitmap, IMAGE_BITMAP, width, height, LR_CREATEDIBSECTION));
    if (!hbm) hbm = static_cast<HBITMAP>(LoadImageA(nullptr, pszBitmap, IMAGE_BITMAP, width, height, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!hbm) return nullptr;
    BITMAP bm = {};
    GetObjectA(hbm, sizeof bm, &bm);
    IDirectDrawSurface* pdds = CreatePlainSurface(bm.bmWidth, bm.bmHeight, caps);
    if (!pdds) {
        EngineTrace("Could not create surface using %s", pszBitmap);
    } else {
        CopyBitmapToSurface(pdds, hbm, 0, 0, 0, 0);
    }
    DeleteObject(hbm);
    return pdds;
}

// Returns null only without DirectDraw or when the palette cannot be created. An unreadable
// picture gives the default colour cube of LoadBitmapPaletteEntries.
IDirectDrawPalette* LoadBitmapPalette(const char* pszBitmap)
{
    if (!g_lpDD) return nullptr;
    PALETTEENTRY entries[256];
    LoadBitmapPaletteEntries(entries, pszBitmap);
    for (PALETTEENTRY& e : entries) e.peFlags = 0x40; // read-only for the 3D device
    IDirectDrawPalette* pPal = nullptr;
    if (g_lpDD->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &pPal, nullptr) != DD_OK) return nullptr;
    return pPal;
}

namespace {

const char* const kDDUtilFile = "ddutil";

} // namespace

// The caller must have filled pDesc, including its size and pixel format, because the bit count is
// read before Lock refreshes it. The result is 0 on success and on failure alike.
HRESULT DDCopyDIBitmap(IDirectDrawSurface* pdds, DDSURFACEDESC* pDesc, const char* pszFile)
{
    if (!pdds || !pDesc || !pszFile) return 0;
    const int bits = int(pDesc->ddpfPixelFormat.dwRGBBitCount);
    // Below 16 bits the picture is loaded as a DIB section, which keeps its own colours and is not
    // converted to the display's format.
    HBITMAP hbm = static_cast<HBITMAP>(
        LoadImageA(nullptr, pszFile, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | (bits < 16 ? LR_CREATEDIBSECTION : 0)));
    if (!hbm) return 0;
    HDC hdc = GetDC(nullptr);
    if (pdds->Lock(nullptr, pDesc, DDLOCK_WAIT, nullptr) == DD_OK) {
        // The 256 entries after the header serve two purposes: at 16 bits the first three hold the
        // channel masks, and for palette formats GetDIBits writes the colour table there.
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colours[256];
        } info = {};
        const LONG width = LONG(pDesc->dwWidth);
        const LONG height = LONG(pDesc->dwHeight);
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = width;
        info.header.biHeight = height;
        info.header.biPlanes = 1;
        info.header.biBitCount = WORD(bits);
        if (bits == 16) {
            info.header.biCompression = BI_BITFIELDS;
            DWORD* masks = reinterpret_cast<DWORD*>(info.colours);
            masks[0] = pDesc->ddpfPixelFormat.dwRBitMask;
            masks[1] = pDesc->ddpfPixelFormat.dwGBitMask;
            masks[2] = pDesc->ddpfPixelFormat.dwBBitMask;
        } else {
            info.header.biCompression = BI_RGB;
        }
        // The rows come in the natural length; they are laid into the surface by its own
        // pitch, never past its memory.
        const size_t rowBytes = size_t(((int64_t(width) * bits + 31) / 32) * 4);
        // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 * 4
        // gives 16.
        std::vector<BYTE> rows(rowBytes * size_t(height > 0 ? height : 0));
        const int lines = height > 0 ? GetDIBits(hdc, hbm, 0, UINT(height), rows.data(),
                                                 reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS)
                                     : 0;
        if (lines <= 0) {
            OutputDebugStringA("did not GetDIBits() for DDCopyDIBitmap()\n");
        } else {
            BYTE* pDest = static_cast<BYTE*>(pDesc->lpSurface);
            // The surface pitch may be larger or smaller than the padded row, so the shorter of
            // the two limits each copy.
            const size_t copy = std::min<size_t>(rowBytes, size_t(pDesc->lPitch > 0 ? pDesc->lPitch : 0));
            for (int y = 0; y < lines && y < height; ++y)
                std::memcpy(pDest + size_t(y) * size_t(pDesc->lPitch), rows.data() + size_t(y) * rowBytes, copy);
        }
        // This can only follow GetDIBits, which fills the colour table that the palette is made
        // from.
        if (bits < 16 && lines > 0 && g_lpDD) {
            PALETTEENTRY entries[256];
            for (int i = 0; i < 256; ++i)
                entries[i] = PALETTEENTRY{info.colours[i].rgbRed, info.colours[i].rgbGreen, info.colours[i].rgbBlue, 0};
            IDirectDrawPalette* pPal = nullptr;
            if (g_lpDD->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &pPal, nullptr) == DD_OK && pPal) {
                // The surface takes its own reference to the palette, so ours is released at once.
                pdds->SetPalette(pPal);
                pPal->Release();
            }
        }
        pdds->Unlock(pDesc->lpSurface);
    }
    ReleaseDC(nullptr, hdc);
    DeleteObject(hbm);
    return 0;
}

// Works in two stages: a system-memory surface takes the picture, colour key and alpha, and then a
// second texture surface is loaded from it. On success the caller owns two references, the
// returned surface and the interface in *ppTexture.
IDirectDrawSurface* LoadTextureSurface(IDirect3DTexture2** ppTexture, const char* pszBitmap,
                                       const DDSURFACEDESC* pTemplate, DWORD dwFlags)
{
    if (!ppTexture || !pTemplate || !g_lpDD) return nullptr;
    *ppTexture = nullptr;
    LONG width = 0, height = 0;
    if (pszBitmap) {
        if (!ReadBitmapSizeAt(pszBitmap, 0, &width, &height)) return nullptr;
    } else {
        // Without a picture the texture is a square as wide as the template, and its pixels are
        // not filled here.
        width = height = LONG(pTemplate->dwWidth);
    }
    if (width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide) return nullptr;
    // The template contributes the pixel format; caps and size are replaced below.
    DDSURFACEDESC ddsd = *pTemplate;
    ddsd.dwSize = sizeof ddsd;
    ddsd.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    ddsd.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    ddsd.dwWidth = DWORD(width);
    ddsd.dwHeight = DWORD(height);
    const char* pszShown = pszBitmap ? pszBitmap : "";
    // These are only warnings, and loading goes on. The second test finds widths that are not
    // powers of two: 64 & 63 is 0, but 96 & 95 is 64. It is reached only for square pictures.
    if (!g_bHardwareRender) {
        if (width != height)
            EngineMessageBox(MB_ICONWARNING, "%s is not square! (%dx%d)", pszShown, int(width), int(height));
        else if (width & (width - 1))
            EngineMessageBox(MB_ICONWARNING, "%s is not a power of two wide! (%dx%d)", pszShown, int(width),
                             int(height));
    }

    IDirectDrawSurface* pSystem = nullptr;
    HRESULT hr = g_lpDD->CreateSurface(&ddsd, &pSystem, nullptr);
    if (hr != DD_OK || !pSystem) {
        ReportDDError(hr, kDDUtilFile, 68);
        return nullptr;
    }
    if (pszBitmap) {
        SurfaceDib view = GetDIB(pSystem);
        const bool ok = view.pbmi && view.pvBits && SetBitmapOntoSurface(pszBitmap, &view);
        // The view is given back on both paths, before a failure releases the surface it belongs
        // to.
        ReleaseDIB(pSystem, &view);
        if (!ok) {
            pSystem->Release();
            return nullptr;
        }
    }
    // Black becomes transparent in one of two ways: by a colour key if g_bTransparency is set,
    // otherwise through the alpha bits. A failure of either does not stop the loading.
    if (dwFlags & kTextureKeyBlack) {
        if (g_bTransparency) {
            hr = SetSurfaceColorKey(pSystem, RGB(0, 0, 0));
            if (hr != DD_OK) ReportDDError(hr, kDDUtilFile, 87);
        } else {
            SetAlphaFromColorKey(pSystem, RGB(0, 0, 0));
        }
    }
    if ((dwFlags & kTextureAlphaFile) && pszBitmap) {
        const std::string alphaName = AlphaBitmapName(pszBitmap);
        SurfaceDib view = GetDIB(pSystem);
        // A false result is no error here; the texture is then made without the alpha picture.
        if (view.pbmi && view.pvBits && SetAlphaBitsOntoSurface(alphaName.c_str(), &view))
            EngineTrace("Set alpha channel to %s OK", alphaName.c_str());
        ReleaseDIB(pSystem, &view);
    }
    IDirect3DTexture2* pSystemTexture = nullptr;
    // The texture interface is a further reference to the same surface, so every exit from here on
    // releases both.
    hr = pSystem->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&pSystemTexture));
    if (hr != DD_OK || !pSystemTexture) {
        ReportD3DError(hr, kDDUtilFile, 116);
        pSystem->Release();
        return nullptr;
    }

    // With ALLOCONLOAD the texture's memory is allocated by Load and not by CreateSurface. A lack
    // of video memory thus shows up at Load, which is why the retries below hang on its result.
    ddsd.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_ALLOCONLOAD;
    if (!g_bHardwareRender || (pTemplate->ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY))
        ddsd.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    LPDIRECTDRAW2 pDD = g_lpDD;
    // Up to three tries: the caps as chosen above, then system memory, then system memory on
    // g_lpDDemu. Only a failed Load moves on to the next; a failed CreateSurface or QueryInterface
    // ends the function at once.
    for (;;) {
        IDirectDrawSurface* pTexture = nullptr;
        hr = pDD->CreateSurface(&ddsd, &pTexture, nullptr);
        if (hr != DD_OK || !pTexture) {
            ReportD3DError(hr, kDDUtilFile, 134);
            ReleaseInterface(pSystemTexture);
            ReleaseInterface(pSystem);
            return nullptr;
        }
        const DWORD pf = ddsd.ddpfPixelFormat.dwFlags;
        // A palettized texture needs a palette attached before Load. It starts with all entries
        // zero, and a 4-bit palette uses just the first 16 of the array.
        if (pf & (DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXED4)) {
            PALETTEENTRY entries[256] = {};
            IDirectDrawPalette* pPal = nullptr;
            const DWORD caps = (pf & DDPF_PALETTEINDEXED8) ? (DDPCAPS_8BIT | DDPCAPS_ALLOW256) : DDPCAPS_4BIT;
            if (pDD->CreatePalette(caps, entries, &pPal, nullptr) == DD_OK && pPal) {
                pTexture->SetPalette(pPal);
                pPal->Release();
            }
        }
        hr = pTexture->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(ppTexture));
        if (hr != DD_OK || !*ppTexture) {
            ReportD3DError(hr, kDDUtilFile, 156);
            *ppTexture = nullptr;
            ReleaseInterface(pTexture);
            ReleaseInterface(pSystemTexture);
            ReleaseInterface(pSystem);
            return nullptr;
        }
        hr = (*ppTexture)->Load(pSystemTexture);
        if (hr == DD_OK) {
            // The key was set on the system-memory surface, so it is carried over to the new one
            // explicitly. A failure here is reported, but the texture is still returned.
            if ((dwFlags & kTextureKeyBlack) && g_bTransparency) {
                DDCOLORKEY key = {};
                HRESULT hrKey = pSystem->GetColorKey(DDCKEY_SRCBLT, &key);
                if (hrKey == DD_OK) hrKey = pTexture->SetColorKey(DDCKEY_SRCBLT, &key);
                if (hrKey != DD_OK) ReportDDError(hrKey, kDDUtilFile, 205);
            }
            // The system copy has done its work; the loaded texture does not depend on it.
            ReleaseInterface(pSystemTexture);
            ReleaseInterface(pSystem);
            return pTexture;
        }
        // Each try builds a new surface and interface, so the failed pair is released first. The
        // system-memory source is kept for the next try.
        ReleaseInterface(*ppTexture);
        ReleaseInterface(pTexture);
        // System memory was already used in this try, so only a change to g_lpDDemu is left. If
        // that is the current object or does not exist, the loop ends.
        if (ddsd.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY) {
            if (pDD == g_lpDDemu || !g_lpDDemu) break;
            pDD = g_lpDDemu;
        } else {
            ddsd.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
        }
    }
    // hr still holds the result of the last failed Load.
    ReportD3DError(hr, kDDUtilFile, 187);
    ReleaseInterface(pSystemTexture);
    ReleaseInterface(pSystem);
    return nullptr;
}
