// DirectDraw utilities: pixel values of colours on surfaces, colour keys, alpha from a key
// colour, palettes from bitmaps, and bitmaps stretched onto surfaces through GDI.
#pragma once

#include "win/ddraw.h"
#include "win/gdi.h"

// The pixel value of a colour on the surface (pixel (0, 0) is borrowed and put back as it
// was); CLR_INVALID as colour reads pixel (0, 0) as it is. CLR_INVALID when the surface
// cannot be locked.
DWORD MatchSurfaceColor(IDirectDrawSurface* pdds, COLORREF rgb);
// The source-blit colour key of the surface set to the colour's pixel value.
HRESULT SetSurfaceColorKey(IDirectDrawSurface* pdds, COLORREF rgb);
// Alpha bits cleared on every pixel of the key colour and set on every other one. 0 on
// success; E_UNEXPECTED without alpha bits; a failure when the surface cannot be locked or
// the key colour cannot be found.
HRESULT SetAlphaFromColorKey(IDirectDrawSurface* pdds, COLORREF rgb);
// 256 palette entries: a 3-3-2 colour cube, or the colours of a palette bitmap (a resource
// of the program, else a file). Returns 0.
HRESULT LoadBitmapPaletteEntries(PALETTEENTRY* pEntries, const char* pszBitmap);
// Stretches the rectangle of the bitmap (width and height 0: all of it) over the surface.
HRESULT CopyBitmapToSurface(IDirectDrawSurface* pdds, HBITMAP hbm, int x, int y, int dx, int dy);
// Loads the bitmap (resource, else file) and copies it onto the surface.
HRESULT ReloadBitmapIntoSurface(IDirectDrawSurface* pdds, const char* pszBitmap);
// An off-screen plain surface on g_lpDD (in system memory when g_bSysMemSurfacesOnly is
// set); null and a trace when it cannot be made.
IDirectDrawSurface* CreatePlainSurface(int width, int height, DWORD caps);
// A plain surface holding the bitmap (resource, else file) at the given size (0: natural).
IDirectDrawSurface* CreateSurfaceFromBitmap(const char* pszBitmap, int width, int height, DWORD caps);
// A 256-entry palette on g_lpDD from LoadBitmapPaletteEntries, entries read-only for 3D.
IDirectDrawPalette* LoadBitmapPalette(const char* pszBitmap);

struct IDirect3DTexture2;
// Copies a BMP file into the surface locked with the description: rows converted to the
// description's format, bottom row first; palette formats get the file's colours as the
// surface's palette. A bitmap whose width differs from the surface's is traced and left
// out. Returns 0.
HRESULT DDCopyDIBitmap(IDirectDrawSurface* pdds, DDSURFACEDESC* pDesc, const char* pszFile);
// Texture-load flags of LoadTextureSurface.
constexpr DWORD kTextureKeyBlack = 2;    // key the colour black
constexpr DWORD kTextureAlphaFile = 4;   // alpha from the "a.bmp" picture beside the bitmap
// A texture surface holding the BMP file (or, without a name, an empty square of the
// template's width) in the template's pixel format, loaded through a system-memory
// surface; its Direct3D texture in *ppTexture. Null when anything fails.
IDirectDrawSurface* LoadTextureSurface(IDirect3DTexture2** ppTexture, const char* pszBitmap,
                                       const DDSURFACEDESC* pTemplate, DWORD dwFlags);
