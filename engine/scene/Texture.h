// The engine's texture: one driver-managed DirectDraw texture surface with its Direct3D
// texture interface. Textures load from BMP files (loose or members of the texture
// library), take a colour key or an alpha channel, share their interfaces with other
// owners, blit between each other (converting palettes of 4- and 8-bit images) and keep
// an on-disk cache of converted images under "_texcache".
#pragma once

#include "win/d3d.h"
#include "win/ddraw.h"
#include "win/windows.h"

#include <cstdint>

class CBitmapStream;

enum : uint32_t {
    TEXF_COLORKEY = 0x1,
    TEXF_ALPHA = 0x2,
    TEXF_VIDEOMEMORY = 0x8,
    TEXF_FROMBITMAP = 0x20,
    TEXF_SHARED = 0x80,
    TEXF_REMAPPED = 0x100,
    TEXF_PALETTE = 0x200,
};

// The texture loaders use the on-disk cache (1 at start).
extern int32_t g_bTextureCacheEnabled;
// While set, new textures get no mipmap levels.
extern int32_t g_bTextureNoMipMaps;
// While set, new textures are dynamic and never made over client memory.
extern int32_t g_bTextureHintDynamic;

class CTexture {
public:
    CTexture();
    // Frees the description and forgets the interfaces without releasing them: an owner
    // calls Release first.
    virtual ~CTexture();
    // Exchanges the two textures' Direct3D texture interfaces and nothing else.
    virtual void Swap(CTexture& other);

    CTexture(const CTexture&) = delete;
    CTexture& operator=(const CTexture&) = delete;

    // Takes the source's interfaces without a reference and marks itself shared.
    void InitShared(const CTexture& src);
    // Becomes a co-owner of the source's interfaces (one reference each).
    bool Assign(const CTexture& src);
    // Gives up the interfaces (forgets them when shared), clears handle, flags and description.
    void Release();

    IDirectDrawSurface* GetSurface() const { return m_pSurface; }
    IDirect3DTexture2* GetTexture() const { return m_pTexture; }
    CTexture* GetSource() const { return m_pSource; }
    DWORD GetFlags() const { return m_dwFlags; }
    // The width from the held description, else from the surface; 0 when neither answers.
    DWORD GetWidth();
    // The held description, else the surface's own read into one scratch record shared by
    // all textures (valid until the next call); null when there is neither.
    const DDSURFACEDESC* GetSurfaceDesc();
    void SetSurfaceDesc(const DDSURFACEDESC& desc);
    void FreeSurfaceDesc();

    // Creates the surface from the held description. nMemory: 0 the driver's choice,
    // 1 system memory, 2 video memory.
    bool CreateSurface(int nMemory);
    // A texture of the bitmap's size in desc's pixel format, read from the stream's
    // position; without a stream a blank texture of desc's width in both directions.
    bool LoadBitmap(CBitmapStream* pStream, const DDSURFACEDESC& desc, int nMemory);
    bool LoadBitmap(HFILE hFile, const DDSURFACEDESC& desc, int nMemory);
    bool LoadBitmapFile(const char* pszPath, const DDSURFACEDESC& desc, int nMemory);
    // A driver-managed square copy of a loaded source (the source's width in both
    // directions) with memory of its own; rows the source does not have are zero.
    bool CreateFrom(CTexture& src);

    // A source colour key of the colour (or, without colour-key support, an alpha channel
    // made from it). Always true.
    bool SetColorKey(COLORREF colour);
    // The alpha bits from the red channel of a second bitmap; without a stream only marks
    // the texture as having alpha. Always true.
    bool SetAlphaFromBitmap(CBitmapStream* pStream);
    bool SetAlphaFromBitmap(HFILE hFile);
    // False only when the file does not open.
    bool SetAlphaFromFile(const char* pszPath);

    bool BltAndWait(RECT* prcDest, CTexture& src, RECT* prcSrc, DWORD dwFlags);
    bool BltRemapped(RECT* prcDest, CTexture& src, RECT* prcSrc, DWORD dwFlags);
    bool BltCommonPalette(RECT* prcDest, CTexture& src, RECT* prcSrc, DWORD dwFlags);

    // The on-disk cache: a file per texture name and pixel format. A cache file older than
    // the source it was made from (the bitmap file or the texture library, when named), or
    // one that does not hold what its header promises, is deleted and counts as a miss.
    bool LoadFromCache(const char* pszName, const DDSURFACEDESC& desc, int nMemory,
                       const char* pszSourcePath = nullptr);
    void SaveToCache(const char* pszName);
    bool IsCached(const char* pszName);

    IDirectDrawSurface* m_pSurface = nullptr;
    IDirect3DTexture2* m_pTexture = nullptr;
    D3DTEXTUREHANDLE m_hTexture = 0;
    DDSURFACEDESC* m_pddsd = nullptr;
    CTexture* m_pSource = nullptr;
    DWORD m_dwFlags = 0;
};

// Creates a driver-managed texture surface from the description, over client memory when
// given (with its pitch when lClientPitch is not 0).
HRESULT CreateManagedTextureSurface(const DDSURFACEDESC& desc, IDirectDrawSurface** ppSurface, void* pClientMemory,
                                    LONG lClientPitch = 0);
