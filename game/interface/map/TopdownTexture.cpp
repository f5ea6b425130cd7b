/*
 * Builds and refills the picture that the top-down map's terrain is drawn with: shrunken landscape
 * tile textures side by side in one 16-bit surface. Create_Topdown_Texture is the way in; it makes
 * the surface while g_pTopdownTexture is null, then has FillTopdownTexture sample the tiles into
 * their cells. A texture and its surface are two COM interfaces of one object, so the helpers
 * change between them with QueryInterface. Surfaces gained that way are released here after use,
 * and only the texture in g_pTopdownTexture is kept. Failures pass through ReportTopdownCall and
 * reach the caller as null or false.
 */
#include "interface/map/TopdownTexture.h"

#include "landscape/Landscape.h"

#include "3derr.h"
#include "DebugStream.h"
#include "EngineConfig.h"
#include "Model.h"
#include "Texture.h"
#include "directx.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr const char* kFile = "Topdown Map";
// A larger define is a wrong setting: the atlas is made no larger than this.
constexpr int kLargestAtlas = 2048;
constexpr int kCells = 8;
constexpr int kBorder = 4;

// The pitch must be exactly two bytes a pixel, 512 for a width of 256, because PixelAt steps from
// row to row by the width. The pixel format itself is not looked at.
bool IsPlain16(const DDSURFACEDESC2* pDesc)
{
    return pDesc && pDesc->lpSurface && pDesc->dwWidth > 0 && pDesc->dwHeight > 0 &&
           pDesc->lPitch == LONG(pDesc->dwWidth * 2);
}

// Needs a description that passed IsPlain16: with a width or height of 0, std::clamp would get an
// upper bound below its lower one.
WORD* PixelAt(const DDSURFACEDESC2* pDesc, int x, int y)
{
    x = std::clamp(x, 0, int(pDesc->dwWidth) - 1);
    y = std::clamp(y, 0, int(pDesc->dwHeight) - 1);
    return static_cast<WORD*>(pDesc->lpSurface) + size_t(y) * pDesc->dwWidth + size_t(x);
}

// Meant for values from 0 up, as the cast cuts towards zero: 3.875 becomes int(4.375) = 4.
int RoundHalfUp(float f) { return int(f + 0.5f); }
} // namespace

void ReportTopdownCall(int nLine, const char* pszCall, HRESULT hr)
{
    // Stored on success too, so g_hrLastError holds the result of the latest reported call and not
    // of the latest failure.
    g_hrLastError = hr;
    if (ResultFailed(hr)) ReportFailedCall(kFile, nLine, pszCall, hr);
}

WORD GetPixel16(const DDSURFACEDESC2* pDesc, int x, int y)
{
    if (!IsPlain16(pDesc)) return 0;
    return *PixelAt(pDesc, x, y);
}

void PutPixel16(const DDSURFACEDESC2* pDesc, int x, int y, WORD wColour)
{
    if (!IsPlain16(pDesc)) return;
    *PixelAt(pDesc, x, y) = wColour;
}

HRESULT CreateSurface4(DDSURFACEDESC2* pDesc, IDirectDrawSurface4** ppOut)
{
    *ppOut = nullptr;
    if (!g_lpDD) return E_FAIL;
    IDirectDraw4* pDraw4 = nullptr;
    HRESULT hr = g_lpDD->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&pDraw4));
    ReportTopdownCall(1841, "g_lpDD->QueryInterface(IID_IDirectDraw4, (void **)&Draw4)", hr);
    // A success code that comes with a null pointer is turned into E_FAIL, so a caller that tests
    // only the result never takes it for a surface.
    if (FAILED(hr) || !pDraw4) return FAILED(hr) ? hr : E_FAIL;
    hr = pDraw4->CreateSurface(pDesc, ppOut, nullptr);
    pDraw4->Release();
    if (FAILED(hr)) *ppOut = nullptr;
    return hr;
}

bool CreateTextureSurfaceLike(IDirect3DTexture2* pModel, IDirectDrawSurface4** ppOut, int nWidth, int nHeight)
{
    *ppOut = nullptr;
    if (!pModel) return false;
    IDirectDrawSurface4* pU = nullptr;
    HRESULT hr = pModel->QueryInterface(IID_IDirectDrawSurface4, reinterpret_cast<void**>(&pU));
    ReportTopdownCall(1853, "T->QueryInterface(IID_IDirectDrawSurface4, (void **)&U)", hr);
    if (FAILED(hr) || !pU) return false;
    DDSURFACEDESC2 d = {};
    d.dwSize = sizeof(DDSURFACEDESC2);
    hr = pU->GetSurfaceDesc(&d);
    ReportTopdownCall(1857, "U->GetSurfaceDesc(&D)", hr);
    pU->Release();
    if (FAILED(hr)) return false;
    // DirectDraw heeds only the fields flagged here. The model's pixel format carries over, while
    // its pitch and mipmap count drop out and its size is replaced below.
    d.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
    d.dwWidth = DWORD(nWidth);
    d.dwHeight = DWORD(nHeight);
    d.dwTextureStage = 0;
    d.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    d.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE | DDSCAPS2_HINTDYNAMIC;
    hr = CreateSurface4(&d, ppOut);
    ReportTopdownCall(1867, "Create_Surface(D, S)", hr);
    if (FAILED(hr) || !*ppOut) {
        *ppOut = nullptr;
        return false;
    }
    return true;
}

IDirectDrawSurface4* GetTextureSurface(IDirect3DTexture2* pTexture)
{
    if (!pTexture) return nullptr;
    IDirectDrawSurface4* pS = nullptr;
    const HRESULT hr = pTexture->QueryInterface(IID_IDirectDrawSurface4, reinterpret_cast<void**>(&pS));
    ReportTopdownCall(1887, "T->QueryInterface(IID_IDirectDrawSurface4, (void **)&S)", hr);
    return SUCCEEDED(hr) ? pS : nullptr;
}

IDirect3DTexture2* GetSurfaceTexture(IDirectDrawSurface4* pSurface)
{
    if (!pSurface) return nullptr;
    IDirect3DTexture2* pT = nullptr;
    const HRESULT hr = pSurface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&pT));
    ReportTopdownCall(1896, "S->QueryInterface(IID_IDirect3DTexture2, (void **)&T)", hr);
    return SUCCEEDED(hr) ? pT : nullptr;
}

bool LockTextureSurface(IDirectDrawSurface4* pSurface, DDSURFACEDESC2* pDesc, DWORD dwFlags)
{
    if (!pSurface) return false;
    // DirectDraw refuses a description without its dwSize. The pointer and pitch that Lock fills
    // in hold only until the matching Unlock.
    std::memset(pDesc, 0, sizeof *pDesc);
    pDesc->dwSize = sizeof(DDSURFACEDESC2);
    const HRESULT hr = pSurface->Lock(nullptr, pDesc, DDLOCK_WAIT | DDLOCK_NOSYSLOCK | dwFlags, nullptr);
    ReportTopdownCall(1905, "S->Lock(0, &D, DDLOCK_WAIT | DDLOCK_NOSYSLOCK | F, 0)", hr);
    return SUCCEEDED(hr);
}

IDirect3DTexture2* GetTileTexture(C3DObject* pTile)
{
    if (!pTile || !pTile->pModel) return nullptr;
    CTexture* pTexture = pTile->pModel->GetMaterialTexture(0);
    return pTexture ? pTexture->GetTexture() : nullptr;
}

IDirectDrawSurface4* CreateTopdownSurface(int nSize)
{
    if (g_LandscapeTiles.empty()) return nullptr;
    IDirectDrawSurface4* pSurface = nullptr;
    CreateTextureSurfaceLike(GetTileTexture(g_LandscapeTiles.front()), &pSurface, nSize, nSize);
    return pSurface;
}

bool FillTopdownTexture(IDirectDrawSurface4* pAtlas)
{
    DDSURFACEDESC2 atlas;
    if (!LockTextureSurface(pAtlas, &atlas, 0)) return false;
    const int W = int(atlas.dwWidth);
    const int c = W / kCells;
    int x0 = 0, y0 = 0;
    int T = 0;
    if (!g_LandscapeTiles.empty()) {
        if (IDirectDrawSurface4* pFirst = GetTextureSurface(GetTileTexture(g_LandscapeTiles.front()))) {
            DDSURFACEDESC2 u = {};
            u.dwSize = sizeof(DDSURFACEDESC2);
            const HRESULT hr = pFirst->GetSurfaceDesc(&u);
            ReportTopdownCall(1939, "T->GetSurfaceDesc(&U)", hr);
            if (SUCCEEDED(hr)) T = int(u.dwWidth);
            pFirst->Release();
        }
    }
    // Source pixels per atlas pixel, with the tile's border left out on both sides. A tile width
    // of 256 and an atlas width of 512 give c = 64 and a step of 248 / 64 = 3.875; the last row, i
    // = 63, then reads 244 + 4 = 248. The first tile's width serves for all tiles.
    const float step = c > 0 ? float(T - 2 * kBorder) / float(c) : 0.0f;
    for (CLandscapeTile* pTile : g_LandscapeTiles) {
        IDirectDrawSurface4* pSurface = GetTextureSurface(GetTileTexture(pTile));
        DDSURFACEDESC2 tile;
        if (!pSurface) continue;
        if (LockTextureSurface(pSurface, &tile, DDLOCK_READONLY)) {
            for (int i = 0; i < c; ++i) {
                const int sy = RoundHalfUp(float(i) * step) + kBorder;
                for (int j = 0; j < c; ++j) {
                    const int sx = RoundHalfUp(float(j) * step) + kBorder;
                    // The 16-bit words are copied without conversion, so the tiles must share the
                    // atlas's pixel format, which CreateTopdownSurface takes from the first tile.
                    PutPixel16(&atlas, x0 + j, y0 + i, GetPixel16(&tile, sx, sy));
                }
            }
            x0 += c;
            // The test is for equality, so it relies on W being a multiple of kCells: at 512 the
            // eighth cell of 64 brings x0 to exactly 512.
            if (x0 == W) {
                x0 = 0;
                y0 += c;
            }
            pSurface->Unlock(nullptr);
        }
        pSurface->Release();
    }
    pAtlas->Unlock(nullptr);
    return true;
}

void Create_Topdown_Texture()
{
    if (!g_pTopdownTexture) {
        // Capped before the cast, so that a huge unsigned define does not turn into a negative
        // size.
        int size = int(std::min<uint32_t>(g_EngineConfig.GetDefine("TOPDOWN_TEX_SIZE"), 0x7FFFFFFFu));
        if (size == 0) size = 512;
        if (size > kLargestAtlas) {
            EngineTrace("TOPDOWN_TEX_SIZE %d is larger than the map's atlas can be: %d is used\n", size, kLargestAtlas);
            size = kLargestAtlas;
        }
        IDirectDrawSurface4* pSurface = nullptr;
        // Each failure halves the size: from 512 the attempts are 512, 256 and 128.
        while (size > 64 && !pSurface) {
            pSurface = CreateTopdownSurface(size);
            EngineTrace("Create_Topdown_Texture(%d): %p\n", size, static_cast<void*>(pSurface));
            size /= 2;
        }
        if (!pSurface) {
            EngineTrace("\n\n!!! could not make topdown texture\n\n");
            return;
        }
        g_pTopdownTexture = GetSurfaceTexture(pSurface);
        // The texture interface holds its own reference to the same object, so the atlas outlives
        // this release.
        pSurface->Release();
    }
    // Reached on every call, not just after creation, so an existing atlas takes over the current
    // tiles.
    if (g_pTopdownTexture) {
        IDirectDrawSurface4* pSurface = GetTextureSurface(g_pTopdownTexture);
        if (pSurface) {
            FillTopdownTexture(pSurface);
            pSurface->Release();
        }
    }
}
