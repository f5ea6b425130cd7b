// DirectDraw utilities of the bitmap code.
#include "ddutil.h"

#include "3derr.h"
#include "bmpconv.h"

#include <cstring>

namespace {

// Bytes that one pixel takes in a locked surface. Depths below 8 bits count as one byte, so
// callers get a step of at least 1; 16 bits give 2 and 32 give 4.
int PixelBytes(const DDSURFACEDESC& ddsd)
{
    int bits = int(ddsd.ddpfPixelFormat.dwRGBBitCount);
    return bits < 8 ? 1 : bits / 8;
}

// Full width is answered first because shifting a 32-bit value by 32 is undefined in C++. For 16
// bits the last line gives 0xFFFF.
DWORD PixelMask(int bits)
{
    if (bits >= 32) return 0xFFFFFFFFu;
    if (bits == 24) return 0xFFFFFFu;
    return (1u << bits) - 1;
}

// Joins the bytes lowest first: 0x34, 0x12 read as 0x1234. Going byte by byte also serves
// three-byte pixels without touching the neighbouring pixel.
DWORD ReadPixel(const BYTE* p, int bytes)
{
    DWORD v = 0;
    for (int i = 0; i < bytes; ++i) v |= DWORD(p[i]) << (8 * i);
    return v;
}

// Inverse of ReadPixel; bits of v above the written bytes are dropped.
void WritePixel(BYTE* p, int bytes, DWORD v)
{
    for (int i = 0; i < bytes; ++i) p[i] = BYTE(v >> (8 * i));
}

// Tries again for as long as the surface reports a blit in progress. Any other result, success or
// error, goes back to the caller, who must unlock after DD_OK.
HRESULT LockRetrying(IDirectDrawSurface* pdds, DDSURFACEDESC* pDesc, DWORD flags)
{
    HRESULT hr;
    do {
        // Lock fills the descriptor and checks dwSize, so both are set afresh before each try.
        std::memset(pDesc, 0, sizeof *pDesc);
        pDesc->dwSize = sizeof *pDesc;
        hr = pdds->Lock(nullptr, pDesc, flags, nullptr);
    } while (hr == DDERR_WASSTILLDRAWING);
    return hr;
}

// The pixel value of a colour; false when the surface cannot be locked.
bool MatchColor(IDirectDrawSurface* pdds, COLORREF rgb, DWORD* pValue)
{
    if (!pdds) return false;
    DDSURFACEDESC ddsd;
    // The first pixel's bytes are kept so that it can be put back exactly.
    if (LockRetrying(pdds, &ddsd, 0) != DD_OK) return false;
    int bytes = PixelBytes(ddsd);
    BYTE saved[4] = {};
    std::memcpy(saved, ddsd.lpSurface, size_t(bytes));
    // GetDC fails on a locked surface, so the lock is given up before GDI draws.
    pdds->Unlock(ddsd.lpSurface);

    bool written = false;
    HDC hdc = nullptr;
    // With CLR_INVALID, or when no DC is to be had, nothing is drawn, and the value read below is
    // that of the pixel already at the top left.
    if (rgb != CLR_INVALID && pdds->GetDC(&hdc) == DD_OK) {
        SetPixel(hdc, 0, 0, rgb);
        pdds->ReleaseDC(hdc);
        written = true;
    }
    // GDI has turned the colour into the surface's own format, so reading the pixel back yields
    // the value without any knowledge of the channel masks.
    if (LockRetrying(pdds, &ddsd, 0) != DD_OK) return false;
    BYTE* first = static_cast<BYTE*>(ddsd.lpSurface);
    *pValue = ReadPixel(first, bytes) & PixelMask(int(ddsd.ddpfPixelFormat.dwRGBBitCount));
    if (written) std::memcpy(first, saved, size_t(bytes));
    pdds->Unlock(ddsd.lpSurface);
    return true;
}

} // namespace

// CLR_INVALID is also the answer when the surface is null or cannot be locked.
DWORD MatchSurfaceColor(IDirectDrawSurface* pdds, COLORREF rgb)
{
    DWORD value = CLR_INVALID;
    if (!MatchColor(pdds, rgb, &value)) return CLR_INVALID;
    return value;
}

// Low and high bounds are equal, so the key is a single colour and not a range. It applies to the
// source of blits.
HRESULT SetSurfaceColorKey(IDirectDrawSurface* pdds, COLORREF rgb)
{
    DWORD value;
    if (!MatchColor(pdds, rgb, &value)) return DDERR_GENERIC;
    DDCOLORKEY key;
    key.dwColorSpaceLowValue = value;
    key.dwColorSpaceHighValue = value;
    return pdds->SetColorKey(DDCKEY_SRCBLT, &key);
}

// Clears the alpha bits of pixels that match the key colour and sets them in the others. The key
// is matched first, because MatchColor takes and releases its own locks.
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
    // Zero stands for a format without alpha, which ends in E_UNEXPECTED with the pixels
    // unchanged.
    DWORD alpha = (pf.dwFlags & DDPF_ALPHAPIXELS) ? pf.dwRGBAlphaBitMask : 0;
    bool transparent = false, opaque = false;
    HRESULT result = DD_OK;
    if (alpha) {
        int bytes = PixelBytes(ddsd);
        // The alpha bits are what is being set: the colour alone decides.
        DWORD colour = PixelMask(int(pf.dwRGBBitCount)) & ~alpha;
        BYTE* bits = static_cast<BYTE*>(ddsd.lpSurface);
        for (DWORD y = 0; y < ddsd.dwHeight; ++y) {
            // Rows are lPitch bytes apart, which can be more than width times pixel size.
            BYTE* row = bits + size_t(y) * size_t(ddsd.lPitch);
            for (DWORD x = 0; x < ddsd.dwWidth; ++x) {
                BYTE* p = row + size_t(x) * size_t(bytes);
                DWORD v = ReadPixel(p, bytes);
                // With alpha 0xF000 in 16 bits, 0xF123 and 0x0123 both match a key of 0x0123,
                // since just the low 12 bits are compared.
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
        result = E_UNEXPECTED;
        EngineTrace("Failed to set alpha channels correctly");
    }
    pdds->Unlock(ddsd.lpSurface);
    if (!transparent) EngineTrace("Failed to set alpha channels correctly: None were transparent");
    if (!opaque) EngineTrace("Failed to set alpha channels correctly: All were transparent");
    return result;
}

HRESULT LoadBitmapPaletteEntries(PALETTEENTRY* pEntries, const char* pszBitmap)
{
    // Starts from a 3-3-2 colour cube, which stays wherever no table entry replaces it. Index 73
    // has red 2, green 2 and blue 1, giving 72, 72 and 85.
    for (int i = 0; i < 256; ++i) {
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
        // Deeper pictures carry no palette to take, and a header longer than the data would put
        // the table outside it.
        if (h.biSize < 40 || h.biBitCount > 8 || h.biSize > size) return;
        // A biClrUsed of 0 means the full table for the depth, so 4 bits give 16 entries.
        DWORD n = h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount);
        if (n > 256) n = 256;
        // Each entry takes four bytes; the count is cut to what the data holds, so the loop cannot
        // read past its end.
        size_t available = (size - h.biSize) / 4;
        if (n > available) n = DWORD(available);
        const BYTE* table = data + h.biSize;
        for (DWORD i = 0; i < n; ++i)
            pEntries[i] = PALETTEENTRY{table[4 * i + 2], table[4 * i + 1], table[4 * i], 0};
    };

    // The name is tried as a resource first and as a file only when no such resource exists.
    HRSRC resource = FindResourceA(nullptr, pszBitmap, RT_BITMAP);
    if (resource) {
        HGLOBAL handle = LoadResource(nullptr, resource);
        const BYTE* data = handle ? static_cast<const BYTE*>(LockResource(handle)) : nullptr;
        if (!data) {
            OutputDebugStringA("lock resource failed\n");
            return 0;
        }
        size_t size = SizeofResource(nullptr, resource);
        // A resource normally starts at the info header; one that still has the 14-byte file
        // header is moved past it.
        if (size >= 14 && data[0] == 'B' && data[1] == 'M') {
            data += 14;
            size -= 14;
        }
        takeColours(data, size);
        return 0;
    }
    HFILE file = _lopen(pszBitmap, OF_READ);
    if (file == HFILE_ERROR) return 0;
    BYTE bytes[14 + 40 + 1024] = {};
    UINT got = _lread(file, bytes, sizeof bytes);
    _lclose(file);
    // 54 bytes are the file header of 14 and the info header of 40, the least that takeColours can
    // use.
    if (got == UINT(HFILE_ERROR) || got < 54) return 0;
    takeColours(bytes + 14, got - 14);
    return 0;
}

// Stretches a bitmap region over the whole surface. A dx or dy of 0 takes the bitmap's full width
// or height, and the result is that of GetDC.
HRESULT CopyBitmapToSurface(IDirectDrawSurface* pdds, HBITMAP hbm, int x, int y, int dx, int dy)
{
    if (!pdds || !hbm) return E_FAIL;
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
    // The bitmap must be out of the DC before the caller can delete it.
    SelectObject(hdcImage, old);
    DeleteDC(hdcImage);
    return hr;
}

// Looks for the picture in the program's resources, then on disk. The bitmap is a temporary of
// this call and is deleted whether or not the copy worked.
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
