// The top-down map's terrain texture: an atlas in which every landscape tile's texture shows
// shrunk into one cell of an 8 x 8 grid, in the order of the landscape's tile list; and the
// small DirectDraw and Direct3D operations the map uses to make, open and lock texture
// surfaces. Pixel access handles unpadded 16-bit surfaces only.
#pragma once

#include "win/d3d.h"
#include "win/ddraw.h"
#include "win/windows.h"

class C3DObject;

// The atlas (in the engine's model renderer, which draws the map's terrain with it).
#include "Model.h"   // g_pTopdownTexture

// Makes the atlas when it is missing (the "TOPDOWN_TEX_SIZE" define, 512 when absent or 0,
// halved while more than 64 and no surface was made), then refills it from the tiles.
void Create_Topdown_Texture();
// Refills the atlas from the tiles; false when it cannot be locked.
bool FillTopdownTexture(IDirectDrawSurface4* pAtlas);
// A new square texture surface in the format of the first tile's texture; null without tiles
// or when it cannot be made.
IDirectDrawSurface4* CreateTopdownSurface(int nSize);
// A new managed texture surface of the size in the pixel format of the model texture.
bool CreateTextureSurfaceLike(IDirect3DTexture2* pModel, IDirectDrawSurface4** ppOut, int nWidth, int nHeight);
HRESULT CreateSurface4(DDSURFACEDESC2* pDesc, IDirectDrawSurface4** ppOut);
// The surface of a texture and the texture of a surface: new references, null on failure.
IDirectDrawSurface4* GetTextureSurface(IDirect3DTexture2* pTexture);
IDirect3DTexture2* GetSurfaceTexture(IDirectDrawSurface4* pSurface);
// Locks the whole surface with DDLOCK_WAIT | DDLOCK_NOSYSLOCK | dwFlags.
bool LockTextureSurface(IDirectDrawSurface4* pSurface, DDSURFACEDESC2* pDesc, DWORD dwFlags);
// The texture of a landscape tile: its model's first material's (null when none).
IDirect3DTexture2* GetTileTexture(C3DObject* pTile);
// 16-bit pixel access with the coordinates clamped into the surface; a surface whose pitch
// is not twice its width gives 0 and takes no writes.
WORD GetPixel16(const DDSURFACEDESC2* pDesc, int x, int y);
void PutPixel16(const DDSURFACEDESC2* pDesc, int x, int y, WORD wColour);
// The report of a failed call of the map's surface operations.
void ReportTopdownCall(int nLine, const char* pszCall, HRESULT hr);
