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
    // The surface's GDI device context, null when it cannot be had; every context taken
    // is given back with ReleaseDC before the surface is locked or blitted again.
    HDC GetDC();
    BOOL ReleaseDC(HDC hdc);
    BOOL FillRect(const RECT& rect, COLORREF color);
    BOOL Fill(COLORREF color);
    BOOL FillArea(int left, int top, int right, int bottom, COLORREF color);
    BOOL FillBox(int x1, int y1, int x2, int y2, COLORREF color);
    // Source colour key: the pixel value of the colour in this surface's format.
    BOOL SetColorKey(COLORREF color);
    BOOL SetColorKeyRGB(BYTE r, BYTE g, BYTE b);

    // Pictures: a resource id below 0xFFFF or a bitmap name, from the data library when
    // the settings read from libraries, else from the data folder. Bitmaps wider than the
    // screen are scaled to its width.
    BOOL LoadBitmap(const char* pszName);
    BOOL LoadBitmapOfSize(const char* pszName, int nWidth, int nHeight);
    // The same from the texture library only (nothing without ReadFromLibrary).
    BOOL LoadTextureBitmap(const char* pszName);
    BOOL LoadTextureBitmapOfSize(const char* pszName, int nWidth, int nHeight);
    // In-place smoothing, and resizing into a new surface; each fails (and keeps the old
    // picture) when a surface cannot be locked or the new one cannot be made.
    BOOL Smooth();
    BOOL Resize(int nWidth, int nHeight);
    BOOL ResizeKeyed(int nWidth, int nHeight, COLORREF key);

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

// Fills a surface with a bitmap (a resource of that name, else that file); true on success.
bool ReloadRestorableBitmap(LPDIRECTDRAWSURFACE pSurface, const char* pszName);
DWORD MapRGBToSurface(LPDIRECTDRAWSURFACE pSurface, COLORREF color);
DWORD MapRGBToPixelFormat(const DDPIXELFORMAT& format, COLORREF color);
void CopySurfaceRect(LPDIRECTDRAWSURFACE pDest, RECT* pDestRect, LPDIRECTDRAWSURFACE pSource, RECT* pSourceRect);

class CRestorableSurface {
public:
    CRestorableSurface() = default;
    ~CRestorableSurface();
    CRestorableSurface(const CRestorableSurface&) = delete;
    CRestorableSurface& operator=(const CRestorableSurface&) = delete;

    // A surface holding the bitmap (a resource of that name, else the file) at its own
    // size; the name is kept for reloading after a loss.
    BOOL LoadBitmapFile(const char* pszName, int nIgnored = 0);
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
};
