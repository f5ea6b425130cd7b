// The Direct3D side of the display set-up while no Direct3D is linked in: no device
// is listed, so the set-up runs for two-dimensional work only.
#include "directx.h"

#include "3derr.h"
#include "EngineConfig.h"

DWORD g_dwZBufferBitDepth = 16;

bool DirectDrawHasHardwareDevice(LPDIRECTDRAW) { return false; }

int QueryDirect3D() { return 1; }

int InitD3DDevice()
{
    g_bSysMemSurfacesOnly = g_bBankSwitched || !g_bHardwareRender;
    g_bUseFlip = g_bFullScreen && g_bCanFlip && !g_bBankSwitched;
    g_bHardwareRender = 0;
    g_dwZBufferBitDepth = 16;
    return 1;
}

bool HasChosenD3DDevice() { return false; }
bool ChosenDeviceRendersTo(int) { return true; }
int CreateD3DDeviceOnBackBuffer() { return 1; }
void ReleaseD3DDevices() {}
void ReleaseDirect3D() {}

bool ChosenDeviceCaps(bool* pSystemTextures, bool* pVertexFog, bool* pTransparency, bool* pAlpha, bool* pDither,
                      bool* pBilinear, DWORD* pMaxVertices)
{
    *pSystemTextures = *pVertexFog = *pTransparency = *pAlpha = *pDither = *pBilinear = false;
    *pMaxVertices = 0;
    return false;
}
