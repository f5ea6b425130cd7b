// The Direct3D side of the display: the devices the display driver offers, the one
// chosen by the settings, the rendering switches derived from its capabilities, the
// 3D device on the back buffer and the pixel formats textures are made in.
#pragma once

#include "directx.h"

#include "win/d3d.h"

#include <map>
#include <vector>

extern LPDIRECT3D g_lpD3D1;
extern LPDIRECT3D2 g_lpD3D;
extern LPDIRECT3D3 g_lpD3D3;
extern LPDIRECT3DDEVICE3 g_lpD3DDevice3;
extern LPDIRECT3DDEVICE2 g_lpD3DDevice2;
extern LPDIRECT3DDEVICE g_lpD3DDevice;

struct D3DDeviceEntry {
    GUID guid;
    int32_t nKind;
    char szName[64];
    D3DDEVICEDESC HWDesc;
    D3DDEVICEDESC HELDesc;
};
constexpr int kMaxD3DDevices = 10;
extern D3DDeviceEntry g_D3DDevices[kMaxD3DDevices];
extern int32_t g_nD3DDevices;

struct D3DDeviceInfo {
    DWORD ColorModel;
    D3DDeviceEntry* pDevice;
    D3DDEVICEDESC Desc;
    D3DDEVICEDESC HELDesc;
};
extern D3DDeviceInfo g_3DDeviceInfo;

extern BOOL g_bTransparency;
extern BOOL g_bAlphaTextures;
extern BOOL g_bVertexFog;
extern DWORD g_dwMaxVertices;

extern DDSURFACEDESC g_NormalTextureFormat;
extern DDSURFACEDESC g_TransparentTextureFormat;
extern DDSURFACEDESC g_AlphaTextureFormat;
extern std::vector<DDPIXELFORMAT> g_TextureFormatList;
extern std::map<int, DDPIXELFORMAT> g_TextureFormatMap;
// 3: 5-5-5, 4: 5-5-6, 5: 5-6-5, 6: 6-5-5; 0 when the device lists no 16-bit RGB format.
extern int32_t g_nTexture16Layout;

// 0 ramp, 1 RGB, 2 MMX, 3 hardware (HAL), 4 any other device.
int32_t GetDeviceKind(const GUID& guid);
char* GetDeviceKindName(int32_t nKind, char* pszBuffer);
bool IsHardwareDevice(const D3DDeviceEntry& entry);
bool IsUsableDevice(const D3DDeviceEntry& entry);
bool FindDevice(int32_t nKind, int* pIndex);
// The first usable device of any kind, in the order they were listed.
bool FindFirstUsableDevice(int* pIndex);
bool SelectDevice(int nIndex);
// Appends the devices that pD3D lists to the device list (the caller resets the count).
HRESULT EnumD3DDevicesIntoList(LPDIRECT3D2 pD3D);
int ChooseTextureFormats();
void FindTexture16Layout();
