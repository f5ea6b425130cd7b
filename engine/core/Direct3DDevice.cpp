// Direct3D device choice, the 3D device on the back buffer and the texture formats.
#include "3dmath.h"
#include "Direct3DDevice.h"

#include "3derr.h"
#include "EngineConfig.h"
#include "bmpconv.h"

#include <cstring>

// Lists the Direct3D devices the driver offers, settles on one, derives the rendering switches
// from its capabilities, then builds the 3D device on the back buffer and picks the texture
// formats. The order matters: QueryDirect3D gets the interfaces from g_lpDD, InitD3DDevice
// enumerates through g_lpD3D and fills g_3DDeviceInfo, and CreateD3DDeviceOnBackBuffer uses the
// chosen GUID and ends in ChooseTextureFormats, which reads the switches. The steps hand their
// results on through the globals below. These three steps return 1 on success and 0 on failure.
LPDIRECT3D g_lpD3D1 = nullptr;
LPDIRECT3D2 g_lpD3D = nullptr;
LPDIRECT3D3 g_lpD3D3 = nullptr;
LPDIRECT3DDEVICE3 g_lpD3DDevice3 = nullptr;
LPDIRECT3DDEVICE2 g_lpD3DDevice2 = nullptr;
LPDIRECT3DDEVICE g_lpD3DDevice = nullptr;

D3DDeviceEntry g_D3DDevices[kMaxD3DDevices];
// Entries 0 to g_nD3DDevices - 1 are valid. The enumeration callback appends, so the count must be
// reset before the list is built anew.
int32_t g_nD3DDevices = 0;
// pDevice points into g_D3DDevices, not at a copy, so refilling the list changes what it points
// at. It is null until SelectDevice succeeds.
D3DDeviceInfo g_3DDeviceInfo;

BOOL g_bTransparency = 0;
BOOL g_bAlphaTextures = 0;
BOOL g_bVertexFog = 0;
// Bits per depth value: 16, 24 or 32, or 0 when the chosen hardware device reports none of these.
// ReadZBufferDepth works out its byte step from it.
DWORD g_dwZBufferBitDepth = 16;
DWORD g_dwMaxVertices = 0;

DDSURFACEDESC g_NormalTextureFormat;
DDSURFACEDESC g_TransparentTextureFormat;
DDSURFACEDESC g_AlphaTextureFormat;
std::vector<DDPIXELFORMAT> g_TextureFormatList;
std::map<int, DDPIXELFORMAT> g_TextureFormatMap;
int32_t g_nTexture16Layout = 0;

namespace {

const char* const kFile = "C:\\engine\\directx.cpp";
const char* const kKindNames[5] = {"RAMP Emulation Mode", "RGB Emulation Mode", "RGB Emulation Mode (MMX version)",
                                   "Hardware Acceleration", "Other driver"};

// A full list or a null GUID is passed over without stopping the enumeration, so surplus devices
// are dropped quietly and the call still succeeds.
HRESULT D3DEnumDeviceCallBack(GUID* pGuid, LPSTR, LPSTR, LPD3DDEVICEDESC pHW, LPD3DDEVICEDESC pHEL, LPVOID)
{
    if (g_nD3DDevices >= kMaxD3DDevices || !pGuid)
        return D3DENUMRET_OK;
    D3DDeviceEntry& e = g_D3DDevices[g_nD3DDevices++];
    // A descriptor the driver leaves out stays all zero and so shows no capabilities.
    // IsUsableDevice then turns down a hardware entry that came without its hardware descriptor.
    std::memset(&e, 0, sizeof(e));
    e.guid = *pGuid;
    e.nKind = GetDeviceKind(e.guid);
    GetDeviceKindName(e.nKind, e.szName);
    if (pHW)
        e.HWDesc = *pHW;
    if (pHEL)
        e.HELDesc = *pHEL;
    // The star in the trace marks the device kind that the settings ask for.
    EngineTrace("%s %c", e.szName, e.nKind == g_EngineConfig.Device ? '*' : ' ');
    return D3DENUMRET_OK;
}

struct HardwareSearch {
    bool bFound;
};

// Stops at the first HAL device. Kind 4, the unknown GUIDs, does not count here, although
// IsHardwareDevice does count it.
HRESULT FindHardwareCallback(GUID* pGuid, LPSTR, LPSTR, LPD3DDEVICEDESC, LPD3DDEVICEDESC, LPVOID pContext)
{
    if (pGuid && GetDeviceKind(*pGuid) == 3) {
        static_cast<HardwareSearch*>(pContext)->bFound = true;
        return D3DENUMRET_CANCEL;
    }
    return D3DENUMRET_OK;
}

// The candidate pixel formats of the three texture kinds, in the order they are tried.
DDPIXELFORMAT Format(DWORD flags, DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a)
{
    DDPIXELFORMAT f;
    // Fields that are not set below must read as zero, since the structure has no initial values
    // of its own.
    std::memset(&f, 0, sizeof(f));
    f.dwSize = sizeof(f);
    f.dwFlags = flags;
    f.dwRGBBitCount = bits;
    f.dwRBitMask = r;
    f.dwGBitMask = g;
    f.dwBBitMask = b;
    f.dwRGBAlphaBitMask = a;
    return f;
}

const DWORD kRGB = DDPF_RGB, kRGBA = DDPF_RGB | DDPF_ALPHAPIXELS, kPal8 = DDPF_PALETTEINDEXED8;

// The order is the preference: SearchFormats takes the first candidate the device offers. The
// 8-bit palette comes first, then 16-bit 5-6-5 and 5-5-5, and last the larger 24- and 32-bit
// formats.
std::vector<DDPIXELFORMAT> NormalCandidates()
{
    return {Format(kPal8, 8, 0, 0, 0, 0), Format(kRGB, 16, 0xF800, 0x07E0, 0x001F, 0), Format(kRGB, 16, 0x7C00, 0x03E0, 0x001F, 0),
            Format(kRGB, 24, 0xFF0000, 0xFF00, 0xFF, 0), Format(kRGB, 32, 0xFF0000, 0xFF00, 0xFF, 0)};
}
// One bit of alpha (mask 0x8000) is enough to mark a texel as transparent, so 5-5-5-1 leads and
// keeps the most colour bits of the two 16-bit formats. The palette format, without alpha, is the
// last resort.
std::vector<DDPIXELFORMAT> TransparentCandidates()
{
    return {Format(kRGBA, 16, 0x7C00, 0x03E0, 0x001F, 0x8000), Format(kRGBA, 16, 0x0F00, 0x00F0, 0x000F, 0xF000),
            Format(kRGBA, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), Format(kPal8, 8, 0, 0, 0, 0)};
}
// Blending needs graded alpha, so the mask 0xF000 with its 16 levels comes first and the 32-bit
// format with 256 levels second. The single alpha bit of 0x8000 gives just on and off and
// therefore comes after them.
std::vector<DDPIXELFORMAT> AlphaCandidates()
{
    return {Format(kRGBA, 16, 0x0F00, 0x00F0, 0x000F, 0xF000), Format(kRGBA, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
            Format(kRGBA, 16, 0x7C00, 0x03E0, 0x001F, 0x8000), Format(kPal8, 8, 0, 0, 0, 0)};
}

// Carries one candidate into the enumeration callback and the device's full description of the
// matching format back out.
struct TextureEnum {
    DDPIXELFORMAT candidate;
    DDSURFACEDESC match;
    bool bFound;
};

// The listed format may have more flags than the candidate. A plain RGB candidate with masks
// 0x7C00, 0x03E0, 0x001F therefore also matches a 16-bit format that has an alpha bit on top. For
// palette candidates the flags and the bit count decide alone.
bool FormatMatches(const DDPIXELFORMAT& c, const DDPIXELFORMAT& listed)
{
    if ((listed.dwFlags & c.dwFlags) != c.dwFlags || listed.dwRGBBitCount != c.dwRGBBitCount)
        return false;
    if (c.dwFlags & DDPF_RGB) {
        if (listed.dwRBitMask != c.dwRBitMask || listed.dwGBitMask != c.dwGBitMask || listed.dwBBitMask != c.dwBBitMask)
            return false;
        if ((c.dwFlags & DDPF_ALPHAPIXELS) && listed.dwRGBAlphaBitMask != c.dwRGBAlphaBitMask)
            return false;
    }
    return true;
}

HRESULT EnumTextureFormatsCallback(LPDDSURFACEDESC pDesc, LPVOID pContext)
{
    TextureEnum* e = static_cast<TextureEnum*>(pContext);
    if (pDesc && FormatMatches(e->candidate, pDesc->ddpfPixelFormat)) {
        // The whole description is copied, because the pointer belongs to the enumeration and
        // cannot be relied on after the callback returns.
        e->match = *pDesc;
        e->bFound = true;
        return D3DENUMRET_CANCEL;
    }
    return D3DENUMRET_OK;
}

HRESULT ListPixelFormatsCallback(LPDDPIXELFORMAT pFormat, LPVOID)
{
    if (pFormat)
        g_TextureFormatList.push_back(*pFormat);
    return D3DENUMRET_OK;
}

// Searches one candidate list; 1 with the match, 0 when none matched, -1 on failure.
int SearchFormats(const std::vector<DDPIXELFORMAT>& candidates, int nLine, DDSURFACEDESC* pOut)
{
    // Each candidate gets an enumeration of its own, so the order of the candidate list decides
    // and not the order in which the driver lists its formats.
    for (const DDPIXELFORMAT& c : candidates) {
        TextureEnum e;
        // Clears bFound for this round; the callback sets it and does not reset it.
        std::memset(&e, 0, sizeof(e));
        e.candidate = c;
        g_ErrorContext.SetOperation(kFile, nLine, "%s",
                                    "g_lpD3DDevice->EnumTextureFormats(EnumTextureFormatsCallback, (LPVOID) &texenum)");
        DumpPixelFormat(&g_ErrorContext, &c);
        const HRESULT hr = g_lpD3DDevice->EnumTextureFormats(EnumTextureFormatsCallback, &e);
        if (hr != D3D_OK) {
            ReportD3DError(hr, kFile, nLine + 2);
            return -1;
        }
        if (e.bFound) {
            *pOut = e.match;
            return 1;
        }
    }
    return 0;
}

void TraceFormat(const DDSURFACEDESC& d, const char* pszUse)
{
    const DDPIXELFORMAT& f = d.ddpfPixelFormat;
    // The digits are the widths of the channel masks: 0xF800, 0x07E0, 0x001F and no alpha mask
    // give "16-bit (RGBA5650)".
    EngineTrace("Using %d-bit (RGBA%d%d%d%d) for %s", static_cast<int>(f.dwRGBBitCount), CountMaskBits(f.dwRBitMask),
                CountMaskBits(f.dwGBitMask), CountMaskBits(f.dwBBitMask), CountMaskBits(f.dwRGBAlphaBitMask), pszUse);
}

} // namespace

int32_t GetDeviceKind(const GUID& guid)
{
    if (guid == IID_IDirect3DRampDevice)
        return 0;
    if (guid == IID_IDirect3DRGBDevice)
        return 1;
    if (guid == IID_IDirect3DMMXDevice)
        return 2;
    if (guid == IID_IDirect3DHALDevice)
        return 3;
    // An unknown GUID becomes kind 4, which IsHardwareDevice treats as hardware, so its hardware
    // descriptor is the one used later.
    EngineTrace("Warning! Found unknown GUID. it shall be treated as UNKNOWN HARDWARE");
    return 4;
}

char* GetDeviceKindName(int32_t nKind, char* pszBuffer)
{
    // A kind outside 0 to 4 takes the last name, which keeps the table index in range.
    const char* pszName = kKindNames[(nKind >= 0 && nKind <= 4) ? nKind : 4];
    // The caller's buffer must hold the longest name, 32 characters and the terminator; szName in
    // the device entry has 64.
    std::strcpy(pszBuffer, pszName);
    return pszBuffer;
}

bool IsHardwareDevice(const D3DDeviceEntry& e) { return e.nKind == 3 || e.nKind == 4; }

// Emulated devices pass without a test. A hardware device must be able to texture from system or
// video memory, otherwise the searches below skip it.
bool IsUsableDevice(const D3DDeviceEntry& e)
{
    if (!IsHardwareDevice(e))
        return true;
    return (e.HWDesc.dwDevCaps & (D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY)) != 0;
}

// Writes *pIndex on success alone, so a caller can try several searches in a row on the same
// variable, as InitD3DDevice does.
bool FindDevice(int32_t nKind, int* pIndex)
{
    for (int i = 0; i < g_nD3DDevices; ++i)
        if (g_D3DDevices[i].nKind == nKind && IsUsableDevice(g_D3DDevices[i])) {
            *pIndex = i;
            return true;
        }
    return false;
}

bool FindFirstUsableDevice(int* pIndex)
{
    for (int i = 0; i < g_nD3DDevices; ++i)
        if (IsUsableDevice(g_D3DDevices[i])) {
            *pIndex = i;
            return true;
        }
    return false;
}

// Makes a listed device the current one. An index outside the list changes nothing and returns
// false.
bool SelectDevice(int nIndex)
{
    if (nIndex < 0 || nIndex >= g_nD3DDevices)
        return false;
    D3DDeviceEntry& e = g_D3DDevices[nIndex];
    g_3DDeviceInfo.pDevice = &e;
    // Desc is the descriptor that describes how the device will really run: the driver's for
    // hardware kinds 3 and 4, the emulation layer's for kinds 0 to 2.
    g_3DDeviceInfo.Desc = IsHardwareDevice(e) ? e.HWDesc : e.HELDesc;
    g_3DDeviceInfo.HELDesc = e.HELDesc;
    g_3DDeviceInfo.ColorModel = g_3DDeviceInfo.Desc.dcmColorModel;
    return true;
}

HRESULT EnumD3DDevicesIntoList(LPDIRECT3D2 pD3D)
{
    return pD3D ? pD3D->EnumDevices(D3DEnumDeviceCallBack, nullptr) : DDERR_INVALIDPARAMS;
}

// Answers from a temporary interface of its own, so it works before QueryDirect3D and leaves the
// device list and the current choice untouched.
bool DirectDrawHasHardwareDevice(LPDIRECTDRAW pDD)
{
    LPDIRECT3D3 pD3D = nullptr;
    if (!pDD || pDD->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&pD3D)) != DD_OK || !pD3D)
        return false;
    HardwareSearch search = {false};
    // The answer rests on bFound alone, which stays false unless the callback saw a HAL device.
    pD3D->EnumDevices(FindHardwareCallback, &search);
    pD3D->Release();
    return search.bFound;
}

int QueryDirect3D()
{
    struct Query {
        int nLine;
        const char* pszText;
        const IID* pIid;
        void** ppv;
    } queries[] = {
        {1177, "g_lpDD->QueryInterface(IID_IDirect3D, (LPVOID *)&g_lpD3D1)", &IID_IDirect3D, reinterpret_cast<void**>(&g_lpD3D1)},
        {1180, "g_lpDD->QueryInterface(IID_IDirect3D2, (LPVOID *)&g_lpD3D)", &IID_IDirect3D2, reinterpret_cast<void**>(&g_lpD3D)},
        {1183, "g_lpDD->QueryInterface(IID_IDirect3D3, (LPVOID *)&g_lpD3D3)", &IID_IDirect3D3, reinterpret_cast<void**>(&g_lpD3D3)},
    };
    // Stops at the first interface that is refused. Those already obtained stay in their globals
    // until ReleaseDirect3D.
    for (const Query& q : queries) {
        g_ErrorContext.SetOperation(kFile, q.nLine, "%s", q.pszText);
        const HRESULT hr = g_lpDD->QueryInterface(*q.pIid, q.ppv);
        if (hr != DD_OK) {
            ReportD3DError(hr, kFile, q.nLine + 1);
            return 0;
        }
    }
    return 1;
}

// Rebuilds the device list, picks the configured kind or a substitute, and sets the surface, flip,
// texture, fog and depth switches from what the device reports. It creates no device, but
// CreateD3DDeviceOnBackBuffer depends on the choice made here.
int InitD3DDevice()
{
    // Drops the old choice first, so that pDevice is null, not aimed at a half-filled entry, if
    // the enumeration fails.
    std::memset(&g_3DDeviceInfo, 0, sizeof(g_3DDeviceInfo));
    EngineTrace("-------------------------------------------------------");
    EngineTrace("Available Devices:");
    g_nD3DDevices = 0;
    g_ErrorContext.SetOperation(kFile, 887, "%s", "g_lpD3D->EnumDevices(D3DEnumDeviceCallBack, NULL)");
    // A missing interface is turned into an error code, so it takes the same report and return
    // path as a failed enumeration.
    const HRESULT hr = g_lpD3D ? g_lpD3D->EnumDevices(D3DEnumDeviceCallBack, nullptr) : DDERR_NODIRECTDRAWSUPPORT;
    if (hr != D3D_OK) {
        ReportD3DError(hr, kFile, 888);
        return 0;
    }
    int index = -1;
    if (!FindDevice(g_EngineConfig.Device, &index)) {
        // The settings name a device this machine does not have: ramp emulation when it is
        // there, else the first usable device, so that a setting never keeps the game from
        // starting. The trace says where the setting came from.
        if (!FindDevice(0, &index) && !FindFirstUsableDevice(&index)) {
            g_ErrorContext.SetOperation(kFile, 898,
                                        "InitD3DDevice(). Cannot find any Direct3d devices! Requested type %d",
                                        g_EngineConfig.Device);
            return 0;
        }
        char szFile[260];
        GetEngineConfigPath(szFile);
        EngineTrace("Settings: %s [Config] Device=%d: this machine has no such Direct3D device; %s is used", szFile,
                    int(g_EngineConfig.Device), g_D3DDevices[index].szName);
    }
    // The index comes from a successful search of the list, so the range check inside cannot fail
    // here.
    SelectDevice(index);

    g_bSysMemSurfacesOnly = g_bBankSwitched || !g_bHardwareRender;
    // Flipping needs all three conditions: full screen, a display that can flip, and no bank
    // switching.
    g_bUseFlip = g_bFullScreen && g_bCanFlip && !g_bBankSwitched;
    if (g_bSysMemSurfacesOnly)
        EngineTrace("System Memory surfaces only");
    if (g_bFullScreen && !g_bUseFlip)
        EngineTrace("Flipping not allowed");

    const D3DDEVICEDESC& desc = g_3DDeviceInfo.Desc;
    const D3DDEVICEDESC& hel = g_3DDeviceInfo.HELDesc;
    // The hardware switches apply when hardware rendering is wanted and the chosen device is a
    // hardware one. In all other cases the else branch turns hardware rendering off.
    if (g_3DDeviceInfo.pDevice && g_bHardwareRender && IsHardwareDevice(*g_3DDeviceInfo.pDevice)) {
        g_bTransparency = (desc.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_TRANSPARENCY) != 0;
        g_bAlphaTextures = (desc.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_ALPHA) != 0;
        g_bVertexFog = (desc.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_FOGVERTEX) != 0;
        // The smallest supported depth wins: a device that reports both 16 and 32 bits gets 16.
        if (desc.dwDeviceZBufferBitDepth & DDBD_16)
            g_dwZBufferBitDepth = 16;
        else if (desc.dwDeviceZBufferBitDepth & DDBD_24)
            g_dwZBufferBitDepth = 24;
        else if (desc.dwDeviceZBufferBitDepth & DDBD_32)
            g_dwZBufferBitDepth = 32;
        else
            g_dwZBufferBitDepth = 0;
        g_dwMaxVertices = desc.dwMaxVertexCount;
    } else {
        g_bHardwareRender = 0;
        g_bTransparency = (hel.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_TRANSPARENCY) != 0;
        // Device setting 1 (RGB emulation) turns alpha textures on even when the descriptor does
        // not report them.
        g_bAlphaTextures = (desc.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_ALPHA) != 0 || g_EngineConfig.Device == 1;
        g_bVertexFog = (desc.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_FOGVERTEX) != 0;
        g_dwZBufferBitDepth = 16;
        g_dwMaxVertices = hel.dwMaxVertexCount;
    }
    // The FAILSRCKEY define makes the engine act as if the device had no texture transparency, so
    // ChooseTextureFormats looks for a format with alpha instead. FOGTABLE turns vertex fog off in
    // the same way. Both come after the capability tests, which would otherwise overwrite them.
    if (g_EngineConfig.GetDefine("FAILSRCKEY"))
        g_bTransparency = 0;
    if (g_EngineConfig.GetDefine("FOGTABLE"))
        g_bVertexFog = 0;
    return 1;
}

bool HasChosenD3DDevice() { return g_3DDeviceInfo.pDevice != nullptr; }

// Depths other than 8, 16, 24 and 32 give false. So does a call before a device is chosen, because
// the descriptor is then all zero.
bool ChosenDeviceRendersTo(int nBitsPerPixel)
{
    DWORD flag = 0;
    switch (nBitsPerPixel) {
    case 8: flag = DDBD_8; break;
    case 16: flag = DDBD_16; break;
    case 24: flag = DDBD_24; break;
    case 32: flag = DDBD_32; break;
    default: return false;
    }
    return (g_3DDeviceInfo.Desc.dwDeviceRenderBitDepth & flag) != 0;
}

// The results are filled in even when the function returns false, which means that no device is
// chosen.
bool ChosenDeviceCaps(bool* pSystemTextures, bool* pVertexFog, bool* pTransparency, bool* pAlpha, bool* pDither,
                      bool* pBilinear, DWORD* pMaxVertices)
{
    const D3DDEVICEDESC& d = g_3DDeviceInfo.Desc;
    *pSystemTextures = (d.dwDevCaps & D3DDEVCAPS_TEXTURESYSTEMMEMORY) != 0;
    *pVertexFog = g_bVertexFog;
    *pTransparency = g_bTransparency;
    *pAlpha = g_bAlphaTextures;
    *pDither = (d.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_DITHER) != 0;
    *pBilinear = (d.dpcTriCaps.dwTextureFilterCaps & D3DPTFILTERCAPS_LINEAR) != 0;
    *pMaxVertices = g_dwMaxVertices;
    return HasChosenD3DDevice();
}

void ReleaseD3DDevices()
{
    // All three pointers are interfaces of one device and each holds its own reference, so the
    // device lives until the last of them is released.
    ReleaseInterface(g_lpD3DDevice3);
    ReleaseInterface(g_lpD3DDevice2);
    ReleaseInterface(g_lpD3DDevice);
}

void ReleaseDirect3D()
{
    ReleaseInterface(g_lpD3D3);
    ReleaseInterface(g_lpD3D1);
    ReleaseInterface(g_lpD3D);
}

// Needs g_lpBackBuffer, g_lpD3D3 and a chosen device, none of which it tests. When a step fails,
// the interfaces obtained before it stay in their globals, and ReleaseD3DDevices lets go of the
// device ones.
int CreateD3DDeviceOnBackBuffer()
{
    HRESULT hr = g_lpBackBuffer->QueryInterface(IID_IDirectDrawSurface4, reinterpret_cast<void**>(&g_lpBackBuffer4));
    if (hr != DD_OK) {
        ReportD3DError(hr, kFile, 1798);
        return 0;
    }
    // This version of CreateDevice takes an IDirectDrawSurface4, which is why the back buffer was
    // asked for that interface first.
    hr = g_lpD3D3->CreateDevice(g_3DDeviceInfo.pDevice->guid, g_lpBackBuffer4, &g_lpD3DDevice3, nullptr);
    if (hr != D3D_OK) {
        ReportD3DError(hr, kFile, 1799);
        return 0;
    }
    hr = g_lpD3DDevice3->QueryInterface(IID_IDirect3DDevice2, reinterpret_cast<void**>(&g_lpD3DDevice2));
    if (hr != D3D_OK) {
        ReportD3DError(hr, kFile, 1800);
        return 0;
    }
    // The oldest interface is not a leftover: SearchFormats enumerates through it, because its
    // callback receives the DDSURFACEDESC that the format globals store.
    hr = g_lpD3DDevice3->QueryInterface(IID_IDirect3DDevice, reinterpret_cast<void**>(&g_lpD3DDevice));
    if (hr != D3D_OK) {
        ReportD3DError(hr, kFile, 1801);
        return 0;
    }

    // The overlays' texture: 256 x 256 in the back buffer's format, managed.
    LPDIRECTDRAW4 pDD4 = nullptr;
    // From here to the format choice nothing is fatal: a failure is kept in g_hrLastDisplayResult
    // and start-up goes on without the overlay texture.
    g_hrLastDisplayResult = g_lpDD->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&pDD4));
    if (pDD4) {
        DDSURFACEDESC2 ddsd;
        std::memset(&ddsd, 0, sizeof(ddsd));
        ddsd.dwSize = sizeof(ddsd);
        DDSURFACEDESC back;
        std::memset(&back, 0, sizeof(back));
        // DirectDraw checks dwSize to tell the structure's version, so it must be set before the
        // description is asked for.
        back.dwSize = sizeof(back);
        g_lpBackBuffer->GetSurfaceDesc(&back);
        ddsd.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
        ddsd.dwWidth = ddsd.dwHeight = 256;
        ddsd.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
        // DirectDraw itself moves a managed texture in and out of video memory. The texture stage
        // stays 0 from the memset.
        ddsd.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
        ddsd.ddpfPixelFormat = back.ddpfPixelFormat;
        g_hrLastDisplayResult = pDD4->CreateSurface(&ddsd, &Ortho_Surface, nullptr);
        pDD4->Release();
    }
    return ChooseTextureFormats();
}

// Takes the first 16-bit RGB format in the device's own order whose channel widths have a code.
// The map therefore ends up with one entry at most, keyed by g_nTexture16Layout.
void FindTexture16Layout()
{
    g_TextureFormatList.clear();
    g_TextureFormatMap.clear();
    if (!g_lpD3DDevice3)
        return;
    g_hrLastDisplayResult = g_lpD3DDevice3->EnumTextureFormats(ListPixelFormatsCallback, nullptr);
    g_nTexture16Layout = 0;
    for (const DDPIXELFORMAT& f : g_TextureFormatList) {
        if (!(f.dwFlags & DDPF_RGB) || f.dwRGBBitCount != 16)
            continue;
        // Masks 0xF800, 0x07E0 and 0x001F give 5, 6 and 5 bits and so code 5. Alpha is not looked
        // at, so 5-5-5 with an alpha bit also gets code 3, while 4-4-4 gets 0 and the search goes
        // on.
        const int r = CountMaskBits(f.dwRBitMask), g = CountMaskBits(f.dwGBitMask), b = CountMaskBits(f.dwBBitMask);
        int code = 0;
        if (r == 5 && g == 5 && b == 5)
            code = 3;
        else if (r == 5 && g == 5 && b == 6)
            code = 4;
        else if (r == 5 && g == 6 && b == 5)
            code = 5;
        else if (r == 6 && g == 5 && b == 5)
            code = 6;
        if (code) {
            g_TextureFormatMap[code] = f;
            g_nTexture16Layout = code;
            break;
        }
    }
    if (!g_nTexture16Layout)
        EngineTrace("!! no suitable 16-bit texture format found");
}

// Settles the normal, transparent and alpha formats in that order, since each later one may be
// copied from the one before it.
int ChooseTextureFormats()
{
    FindTexture16Layout();
    if (!g_lpD3DDevice)
        return 0;
    int r = SearchFormats(NormalCandidates(), 2259, &g_NormalTextureFormat);
    // SearchFormats has already reported a failed call (-1), so just the "none matched" case (0)
    // is traced here.
    if (r <= 0) {
        if (r == 0)
            EngineTrace("Failed to find a texture that is suitable for normal texturing");
        return 0;
    }
    // A device with texture transparency needs no alpha bit for see-through texels, so the normal
    // format serves for both.
    if (g_bTransparency) {
        g_TransparentTextureFormat = g_NormalTextureFormat;
    } else {
        r = SearchFormats(TransparentCandidates(), 2281, &g_TransparentTextureFormat);
        if (r <= 0) {
            if (r == 0)
                EngineTrace("Failed to find a texture that is suitable for alpha transparent texturing");
            return 0;
        }
        const DDPIXELFORMAT& t = g_TransparentTextureFormat.ddpfPixelFormat;
        const DDPIXELFORMAT& n = g_NormalTextureFormat.ddpfPixelFormat;
        // When both formats have the same size and the same red and blue masks, normal textures
        // take the one with alpha too. Normal 5-5-5 and transparent 5-5-5-1 are such a pair (16
        // bits, 0x7C00, 0x001F), and both kinds then share one format.
        if (t.dwRGBBitCount == n.dwRGBBitCount && t.dwRBitMask == n.dwRBitMask && t.dwBBitMask == n.dwBBitMask)
            g_NormalTextureFormat = g_TransparentTextureFormat;
    }
    if (!g_bAlphaTextures) {
        g_AlphaTextureFormat = g_TransparentTextureFormat;
    } else {
        r = SearchFormats(AlphaCandidates(), 2322, &g_AlphaTextureFormat);
        if (r <= 0) {
            if (r == 0)
                EngineTrace("Failed to find a texture that is suitable for alpha blending");
            return 0;
        }
    }
    TraceFormat(g_NormalTextureFormat, "normal textures");
    TraceFormat(g_TransparentTextureFormat, "transparent textures");
    TraceFormat(g_AlphaTextureFormat, "alpha blending");
    g_ErrorContext.SetMessage(CErrorContext::MSG_NONE, kFile, 2360);
    return 1;
}

// Returns the stored depth scaled to 0.0 to 1.0. A missing buffer, a depth that is not whole
// bytes, a failed lock or a point outside the surface gives 0.0, which cannot be told from a real
// depth of 0.
float ReadZBufferDepth(int x, int y)
{
    const DWORD bits = g_dwZBufferBitDepth;
    if (!g_lpZBuffer || bits == 0 || bits > 32 || (bits % 8) != 0 || x < 0 || y < 0)
        return 0.0f;
    DDSURFACEDESC ddsd;
    std::memset(&ddsd, 0, sizeof(ddsd));
    ddsd.dwSize = sizeof(ddsd);
    HRESULT hr = g_lpZBuffer->Lock(nullptr, &ddsd, DDLOCK_WAIT | DDLOCK_READONLY, nullptr);
    if (hr != DD_OK) {
        ReportDDError(hr, "3dmath.cpp", 525);
        return 0.0f;
    }
    uint32_t value = 0;
    // The size is known once Lock has filled the description, so the upper bounds are tested here.
    // A point outside skips the read but still reaches Unlock.
    if (static_cast<DWORD>(x) < ddsd.dwWidth && static_cast<DWORD>(y) < ddsd.dwHeight && ddsd.lpSurface) {
        // Rows are lPitch bytes apart, which can be more than the width times the bytes per value.
        const BYTE* p = static_cast<const BYTE*>(ddsd.lpSurface) + static_cast<intptr_t>(y) * ddsd.lPitch
            + static_cast<intptr_t>(x) * (bits / 8);
        // Puts the value together from its lowest byte up: 0x34 followed by 0x12 gives 0x1234.
        // This also handles 24-bit values, which have no integer type of their own.
        for (DWORD i = 0; i < bits / 8; ++i)
            value |= static_cast<uint32_t>(p[i]) << (8 * i);
    }
    hr = g_lpZBuffer->Unlock(nullptr);
    if (hr != DD_OK)
        ReportDDError(hr, "3dmath.cpp", 525);
    // Shifting a 32-bit 1 by 32 is undefined, so that depth has its own mask. With 16 bits the
    // mask is 65535, and a stored 32768 comes back as about 0.5.
    const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
    return static_cast<float>(value & mask) / static_cast<float>(mask);
}
