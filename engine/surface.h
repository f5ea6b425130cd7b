// Surfaces: the one-pointer wrapper every 2D picture of the program goes through, the
// pixel value of a GDI colour in a surface's format, a locked rectangle copy, and the
// restorable surface that comes back after the display loses its memory.
#pragma once

#include "win/ddraw.h"

#include <cstdint>

class CSurface {
public:
    CSurface() = default;
    virtual ~CSurface() = default;

    virtual LPDIRECTDRAW2 GetDirectDraw();

    BOOL Create(int nWidth, int nHeight);
    BOOL CreateForRect(const RECT& rect);
    BOOL CreateCopy(CSurface& source, const RECT* pSourceRect);
    BOOL Attach(LPDIRECTDRAWSURFACE pSurface);
    void Release();
    BOOL AllocSurface(int nWidth, int nHeight);
    BOOL Blt(const RECT* pDest, CSurface& source, const RECT* pSource, DWORD dwFlags);
    BOOL BltRects(const RECT& dest, CSurface& source, const RECT& src, DWORD dwFlags, int nIgnored = 0);
    BOOL BltWithFx(const RECT* pDest, CSurface* pSource, const RECT* pSource2, DWORD dwFlags, DDBLTFX* pFx);
    DWORD MapColor(COLORREF color);
    DWORD MapColorRGB(BYTE r, BYTE g, BYTE b);
    RECT GetRect();
    BOOL FillRect(const RECT& rect, COLORREF color);
    BOOL Fill(COLORREF color);
    BOOL FillArea(int left, int top, int right, int bottom, COLORREF color);
    BOOL FillBox(int x1, int y1, int x2, int y2, COLORREF color);
    // Source colour key: the pixel value of the colour in this surface's format.
    BOOL SetColorKey(COLORREF color);
    BOOL SetColorKeyRGB(BYTE r, BYTE g, BYTE b);

    LPDIRECTDRAWSURFACE m_lpSurface = nullptr;
};

class CSysMemSurface : public CSurface {
public:
    CSysMemSurface() = default;
    // Shares the pointer without adding a reference.
    CSysMemSurface(const CSysMemSurface& other) : CSurface() { m_lpSurface = other.m_lpSurface; }
    LPDIRECTDRAW2 GetDirectDraw() override;
};

extern CSurface g_PrimarySurface;
extern CSurface g_BackSurface;
// While set, every surface made here takes this pixel format.
extern DDPIXELFORMAT* g_pSurfacePixelFormat;

DWORD MapRGBToSurface(LPDIRECTDRAWSURFACE pSurface, COLORREF color);
DWORD MapRGBToPixelFormat(const DDPIXELFORMAT& format, COLORREF color);
void CopySurfaceRect(LPDIRECTDRAWSURFACE pDest, RECT* pDestRect, LPDIRECTDRAWSURFACE pSource, RECT* pSourceRect);

class CRestorableSurface {
public:
    CRestorableSurface() = default;
    ~CRestorableSurface();
    CRestorableSurface(const CRestorableSurface&) = delete;
    CRestorableSurface& operator=(const CRestorableSurface&) = delete;

    // A blank off-screen surface (in system memory when the display asks for it).
    BOOL Create(int nWidth, int nHeight, int nIgnored = 0);
    void Attach(LPDIRECTDRAWSURFACE pSurface);
    BOOL Restore();
    // Blits onto this surface. A failed blit is reported and gives FALSE; a blit
    // onto a lost surface restores it and is reported as failed too, so the caller
    // knows the picture was not drawn.
    BOOL Blt(RECT* pDest, LPDIRECTDRAWSURFACE pSource, RECT* pSourceRect, DWORD dwFlags, BOOL bSourceInVideoMemory);
    BOOL BltFrom(RECT* pDest, CRestorableSurface& source, RECT* pSourceRect, DWORD dwFlags);

    LPDIRECTDRAWSURFACE m_lpSurface = nullptr;
    int32_t m_bInVideoMemory = 0;
    char* m_pszFileName = nullptr;

    // Reloads the remembered bitmap into the surface after a loss; installed by the
    // bitmap code. Without it a restored surface keeps undefined contents.
    typedef BOOL (*ReloadFn)(LPDIRECTDRAWSURFACE pSurface, const char* pszFileName);
    static ReloadFn s_pfnReload;
};
