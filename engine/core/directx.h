// The display device layer: the process-wide DirectDraw and Direct3D objects and the
// capability flags measured when the display is set up, the choice of display driver,
// the display-mode list, the video mode with its surfaces, and their release.
#pragma once

#include "ShellServices.h"

#include "win/ddraw.h"
#include "win/windows.h"

#include <cstdint>
#include <string>

// Releases an interface when there is one and clears the pointer.
template <typename T> void ReleaseInterface(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}

// ---- DirectDraw objects and surfaces ------------------------------------------------
extern LPDIRECTDRAW g_lpDD1;
extern LPDIRECTDRAW g_lpDD1emu;
extern LPDIRECTDRAW2 g_lpDD;
extern LPDIRECTDRAW2 g_lpDDemu;
extern LPDIRECTDRAWSURFACE g_lpPrimary;
extern LPDIRECTDRAWSURFACE g_lpBackBuffer;
extern LPDIRECTDRAWSURFACE4 g_lpBackBuffer4;
extern LPDIRECTDRAWSURFACE g_lpZBuffer;
extern LPDIRECTDRAWCLIPPER g_lpClip;
extern LPDIRECTDRAWSURFACE4 Ortho_Surface;

struct DDDeviceInfo {
    DDCAPS Caps;
    DDCAPS HELCaps;
};
extern DDDeviceInfo g_2DDeviceInfo;

extern DWORD g_dwMem[2];
extern BOOL g_bTexturesInVideoMemory;
extern BOOL g_bHas3DHardware;
extern BOOL g_bHardwareRender;
extern BOOL g_bCanFlip;
extern BOOL g_bBankSwitched;
extern DWORD g_dwVSBCaps;
extern DWORD g_dwSSBCaps;
extern BOOL g_bSysMemBlits;
extern BOOL g_bSysMemSurfacesOnly;
extern BOOL g_bUseFlip;

struct DisplayModeEntry {
    int32_t nWidth;
    int32_t nHeight;
    int32_t nBitsPerPixel;
    int32_t nReserved;
};
constexpr int kMaxDisplayModes = 50;
extern DisplayModeEntry g_DisplayModes[kMaxDisplayModes];
extern int32_t g_nDisplayModes;
extern int32_t g_nCurrentMode;

extern DWORD g_dwDisplayWidth;
extern DWORD g_dwDisplayHeight;
extern DWORD g_dwDisplayBPP;
// The description of the display driver the DirectDraw object was made on.
extern std::string g_DisplayDriverName;

// In a window the display takes the size of the main window's client area. The shell
// installs the function that reads it and fits the window's frame around it (not
// topmost, inside the desktop's work area); without one the requested size is used.
typedef void (*FitMainWindowFn)(RECT* pClient);
extern FitMainWindowFn g_pfnFitMainWindow;

// The Direct3D depth buffer depth chosen with the device (0: none).
extern DWORD g_dwZBufferBitDepth;
// Result of the display calls that nothing tests (the overlay texture, the format list).
extern HRESULT g_hrLastDisplayResult;

// ---- Display set-up --------------------------------------------------------------
LPDIRECTDRAW CreateDirectDrawForCard(int32_t* pCard, int32_t* pDevice);
// Driver enumeration callback that finds an add-on 3D card: passes over the primary
// display; the first other driver with DDCAPS_3D is handed back through the context (an
// LPDIRECTDRAW that then owns the object) and ends the enumeration.
BOOL FindFirst3DDriver(GUID* pGuid, LPSTR pszDescription, LPSTR pszName, LPVOID pContext);
int InitDirectDraw();
int InitDirectDraw2D();
int EnumerateDisplayModes();
// Appends the display modes of pDD to the mode list by the rules of EnumerateDisplayModes
// (the caller resets the count and the current mode).
HRESULT EnumDisplayModesIntoList(LPDIRECTDRAW pDD);
void SortDisplayModes();
int RestoreDisplaySurfaces();
void DoneDirectX();
void DumpDeviceCaps();

int SetCooperativeLevel();
int FindDisplayMode(int nWidth, int nHeight, int nBpp, int* pIndex);
int SetModeByIndex(int nIndex);
int SetPreviousMode();
int SetNextMode();
int SetFirstMode();
int SetLastMode();
int SetCurrentMode();
int SetVideoMode(int nWidth, int nHeight, int nBpp);

// Appends the fields of a surface description or pixel format to the error context.
class CErrorContext;
void DumpSurfaceDesc(CErrorContext* pContext, const DDSURFACEDESC* pDesc);
void DumpPixelFormat(CErrorContext* pContext, const DDPIXELFORMAT* pFormat);

// ---- The Direct3D side, as the DirectDraw set-up sees it -----------------------------
// True when the Direct3D of a DirectDraw object lists a hardware device (kind 3).
bool DirectDrawHasHardwareDevice(LPDIRECTDRAW pDD);
// Queries the three Direct3D interfaces of g_lpDD; 0 on failure.
int QueryDirect3D();
// Lists the Direct3D devices, chooses one and sets the switches; 0 on failure.
int InitD3DDevice();
// True when a Direct3D device was chosen; bRenderDepthOk tells whether it renders
// to the given bits per pixel.
bool HasChosenD3DDevice();
bool ChosenDeviceRendersTo(int nBitsPerPixel);
// Creates the 3D device on the back buffer, the overlay texture and the texture
// formats; 0 on failure.
int CreateD3DDeviceOnBackBuffer();
// Releases the 3D devices (steps of DoneDirectX and SetVideoMode).
void ReleaseD3DDevices();
// Releases the three Direct3D interfaces.
void ReleaseDirect3D();
// Capability words of the chosen device for the caps dump.
bool ChosenDeviceCaps(bool* pSystemTextures, bool* pVertexFog, bool* pTransparency, bool* pAlpha, bool* pDither,
                      bool* pBilinear, DWORD* pMaxVertices);
