// The DirectDraw side of the display: driver choice, capabilities, display modes, the
// video mode with its surfaces, and the release of every display object.
#include "directx.h"

#include "3derr.h"
#include "EngineConfig.h"

#include <algorithm>
#include <cstring>

// Brings up DirectDraw, lists the usable display modes, builds the surfaces for one of them and
// tears everything down again, with the results kept in globals. InitDirectDraw or
// InitDirectDraw2D must run first, since it fills the interfaces, the capability flags and the
// mode list. SetVideoMode, called directly or through the index functions, builds the surfaces
// from those, and DoneDirectX releases them. The emu pointers may be the very objects in g_lpDD1
// and g_lpDD, held without a reference of their own, so the code compares the pointers before
// acting on both.
LPDIRECTDRAW g_lpDD1 = nullptr;
LPDIRECTDRAW g_lpDD1emu = nullptr;
LPDIRECTDRAW2 g_lpDD = nullptr;
LPDIRECTDRAW2 g_lpDDemu = nullptr;
LPDIRECTDRAWSURFACE g_lpPrimary = nullptr;
LPDIRECTDRAWSURFACE g_lpBackBuffer = nullptr;
// Like Ortho_Surface, not created by the code here but released by ClearSurfaces, so the pointer
// must not be kept in use across a call of SetVideoMode.
LPDIRECTDRAWSURFACE4 g_lpBackBuffer4 = nullptr;
LPDIRECTDRAWSURFACE g_lpZBuffer = nullptr;
LPDIRECTDRAWCLIPPER g_lpClip = nullptr;
LPDIRECTDRAWSURFACE4 Ortho_Surface = nullptr;

DDDeviceInfo g_2DDeviceInfo;
// Bytes of video memory in [0] and of texture memory in [1]. MeasureCapabilities fills them only
// when g_bHardwareRender is set.
DWORD g_dwMem[2] = {0, 0};
BOOL g_bTexturesInVideoMemory = 0;
BOOL g_bHas3DHardware = 0;
BOOL g_bHardwareRender = 0;
BOOL g_bCanFlip = 0;
BOOL g_bBankSwitched = 0;
DWORD g_dwVSBCaps = 0;
DWORD g_dwSSBCaps = 0;
BOOL g_bSysMemBlits = 0;
BOOL g_bSysMemSurfacesOnly = 0;
BOOL g_bUseFlip = 0;

// Filled by DDEnumDisplayModesCallback; only the first g_nDisplayModes entries are valid, and
// g_nCurrentMode is an index into them.
DisplayModeEntry g_DisplayModes[kMaxDisplayModes];
int32_t g_nDisplayModes = 0;
int32_t g_nCurrentMode = 0;

// Set by SetVideoMode: the requested mode in full screen, but the fitted client size and the
// desktop's depth in a window.
DWORD g_dwDisplayWidth = 0;
DWORD g_dwDisplayHeight = 0;
DWORD g_dwDisplayBPP = 0;
std::string g_DisplayDriverName;
// Optional hook for windowed mode. It gets the wanted client rectangle and may change it;
// SetVideoMode sizes the back buffer from what comes back.
FitMainWindowFn g_pfnFitMainWindow = nullptr;
HRESULT g_hrLastDisplayResult = 0;

namespace {

const char* const kFile = "C:\\engine\\directx.cpp";

// The text goes through "%s" rather than as the format itself, so a percent sign in it could not
// be taken for a conversion.
void Operation(int nLine, const char* pszText) { g_ErrorContext.SetOperation(kFile, nLine, "%s", pszText); }
void ResetContext(int nLine) { g_ErrorContext.SetMessage(CErrorContext::MSG_NONE, kFile, nLine); }

// The display-driver search of CreateDirectDrawForCard.
struct DriverSearch {
    // Position in the driver enumeration at which the search may stop, taken from the configured
    // card.
    int32_t nWanted;
    int32_t nChosen;
    int32_t nCounter;
    // 3 asks for a driver with 3D hardware; with other values only the first enumerated driver
    // qualifies.
    int32_t nWantedKind;
    // False stands for the default display driver, which DirectDraw enumerates and creates with a
    // null GUID.
    bool bHasGuid;
    bool bFound;
    GUID guid;
    bool bFailed;
    std::string chosenName;
    std::string firstName;
};

// Examines one driver through a temporary DirectDraw object, which is released on each path once
// it exists. A driver that qualifies overwrites the previous choice, so when the wanted position
// never qualifies the last qualifying driver wins. With 3D drivers at positions 1 and 3 and
// position 2 wanted, 1 is recorded first and then replaced by 3.
BOOL DDEnumCallback(GUID* pGuid, LPSTR pszDescription, LPSTR, LPVOID pContext)
{
    DriverSearch* s = static_cast<DriverSearch*>(pContext);
    // Kept whether or not the driver qualifies, because CreateDirectDrawForCard needs a name to
    // show when it falls back to the default driver.
    if (s->nCounter == 0) s->firstName = pszDescription ? pszDescription : "";
    LPDIRECTDRAW pDD = nullptr;
    HRESULT hr = DirectDrawCreate(pGuid, &pDD, nullptr);
    if (hr != DD_OK || !pDD) {
        ReportDDError(hr, kFile, 433);
        s->bFailed = true;
        return DDENUMRET_CANCEL;
    }
    // DirectDraw checks dwSize to learn which structure version it is given, so it must be set
    // before GetCaps.
    DDCAPS caps = {}, hel = {};
    caps.dwSize = sizeof(caps);
    hel.dwSize = sizeof(hel);
    hr = pDD->GetCaps(&caps, &hel);
    if (hr != DD_OK) {
        ReportDDError(hr, kFile, 442);
        pDD->Release();
        s->bFailed = true;
        return DDENUMRET_CANCEL;
    }
    bool bQualifies;
    if (s->nWantedKind == 3)
        bQualifies = (caps.dwCaps & DDCAPS_3D) != 0 && DirectDrawHasHardwareDevice(pDD);
    else
        bQualifies = s->nCounter == 0;
    if (bQualifies) {
        s->bFound = true;
        s->bHasGuid = pGuid != nullptr;
        if (pGuid)
            s->guid = *pGuid;
        s->nChosen = s->nCounter;
        s->chosenName = pszDescription ? pszDescription : "";
    }
    // The search ends early only when the wanted position itself qualifies; otherwise it goes on,
    // with the choice so far as a reserve.
    if (s->nCounter == s->nWanted && bQualifies) {
        pDD->Release();
        return DDENUMRET_CANCEL;
    }
    ++s->nCounter;
    pDD->Release();
    return DDENUMRET_OK;
}

// Appends one mode to g_DisplayModes if it passes the filters. The memory and depth tests run only
// with a chosen Direct3D device and rely on the figures of MeasureCapabilities, so both must be
// settled before modes are enumerated.
HRESULT DDEnumDisplayModesCallback(LPDDSURFACEDESC pDesc, LPVOID)
{
    const int32_t w = static_cast<int32_t>(pDesc->dwWidth);
    const int32_t h = static_cast<int32_t>(pDesc->dwHeight);
    const int32_t bpp = static_cast<int32_t>(pDesc->ddpfPixelFormat.dwRGBBitCount);
    if (HasChosenD3DDevice()) {
        // Without a stated depth, the Z-buffer is counted at 2 bytes per pixel.
        const uint64_t zBytes = (pDesc->dwFlags & DDSD_ZBUFFERBITDEPTH) ? pDesc->dwZBufferBitDepth / 8 : 2;
        // One Z-buffer plus two colour buffers, in 64 bits so that large modes cannot overflow.
        // For 640x480 at 16 bits with the default depth this is 614400 + 1228800 = 1843200 bytes.
        // That fits 2097152 bytes of video memory, but no longer does once the 349440 for shared
        // texture memory is added, giving 2192640.
        uint64_t need = static_cast<uint64_t>(w) * h * zBytes + 2ull * w * h * static_cast<uint64_t>(bpp / 8);
        if (g_bTexturesInVideoMemory)
            need += 349440;
        // Memory rules a mode out only for hardware rendering; in the other case SetVideoMode
        // places its surfaces in system memory.
        if (g_bHardwareRender && need > g_dwMem[0])
            return DDENUMRET_OK;
        if (!ChosenDeviceRendersTo(bpp))
            return DDENUMRET_OK;
    }
    // Keeps sizes from 640x480 to 1024x768 with at least 16 bits per pixel. 640x400 fails on its
    // height and 1280x1024 on both sides.
    if (bpp < 16 || w > 1024 || h > 768 || w < 640 || h < 480)
        return DDENUMRET_OK;
    // A full list stops the enumeration and keeps the modes gathered so far; nothing is written
    // past the array.
    if (g_nDisplayModes >= kMaxDisplayModes)
        return DDENUMRET_CANCEL;
    g_DisplayModes[g_nDisplayModes] = DisplayModeEntry{w, h, bpp, 0};
    if (g_nCurrentMode == 0 && w >= 640 && h >= 480 && bpp == 16)
        g_nCurrentMode = g_nDisplayModes;
    ++g_nDisplayModes;
    if (HasChosenD3DDevice()) {
        const bool bWanted = w == g_EngineConfig.Width && h == g_EngineConfig.Height && bpp == g_EngineConfig.BitDepth;
        EngineTrace("%dx%d %dbpp %c", w, h, bpp, bWanted ? '*' : ' ');
    }
    return DDENUMRET_OK;
}

// Capabilities, flags and memory figures shared by both set-ups.
int MeasureCapabilities(int nCapsLine, int nHelLine)
{
    // Zeroing wipes the size members too, so both are set again before GetCaps reads them.
    std::memset(&g_2DDeviceInfo, 0, sizeof(g_2DDeviceInfo));
    g_2DDeviceInfo.Caps.dwSize = sizeof(DDCAPS);
    g_2DDeviceInfo.HELCaps.dwSize = sizeof(DDCAPS);
    Operation(nCapsLine, "g_lpDD->GetCaps(&g_2DDeviceInfo.Caps, &g_2DDeviceInfo.HELCaps)");
    const HRESULT hr = g_lpDD->GetCaps(&g_2DDeviceInfo.Caps, &g_2DDeviceInfo.HELCaps);
    if (hr != DD_OK) {
        ReportDDError(hr, kFile, nHelLine);
        return 0;
    }
    const DDCAPS& caps = g_2DDeviceInfo.Caps;
    const DDCAPS& hel = g_2DDeviceInfo.HELCaps;
    g_bHas3DHardware = (caps.dwCaps & DDCAPS_3D) != 0;
    // Needs both the configured device 3 and a driver reporting 3D. This flag later decides
    // whether surfaces go to video or system memory and whether modes are checked against g_dwMem.
    g_bHardwareRender = g_EngineConfig.Device == 3 && g_bHas3DHardware;
    g_bCanFlip = (caps.ddsCaps.dwCaps & DDSCAPS_FLIP) != 0;
    g_bBankSwitched = (caps.dwCaps & DDCAPS_BANKSWITCHED) != 0;
    // Hardware and emulation bits are merged, so a blit capability counts as present when either
    // of the two offers it.
    g_dwVSBCaps = caps.dwVSBCaps | hel.dwVSBCaps;
    g_dwSSBCaps = caps.dwSSBCaps | hel.dwSSBCaps;
    if (!(caps.dwCaps & DDCAPS_CANBLTSYSMEM) && !(hel.dwCaps & DDCAPS_CANBLTSYSMEM))
        g_bSysMemBlits = 1;
    else
        g_bSysMemBlits = (g_dwVSBCaps & DDCAPS_CANBLTSYSMEM) && (g_dwSSBCaps & DDCAPS_CANBLTSYSMEM);

    if (g_bHardwareRender) {
        g_dwMem[0] = caps.dwVidMemTotal;
        DDSCAPS texCaps = {};
        texCaps.dwCaps = DDSCAPS_TEXTURE;
        DWORD dwFree = 0;
        g_dwMem[1] = 0;
        g_lpDD->GetAvailableVidMem(&texCaps, &g_dwMem[1], &dwFree);
        // Equal totals are taken to mean that textures share the general video memory. The
        // comparison has to come before the mode's bytes are added below, as adding them to one
        // figure first would upset it.
        g_bTexturesInVideoMemory = g_dwMem[0] == g_dwMem[1];
        // Equal pointers mean that the chosen driver is also the default display driver, whose
        // current screen already occupies memory. Its bytes are added back to the total: 1024x768
        // at 16 bits gives 1024 * 768 * 2 = 1572864.
        if (g_lpDD1 == g_lpDD1emu) {
            DDSURFACEDESC mode = {};
            mode.dwSize = sizeof(mode);
            if (g_lpDD->GetDisplayMode(&mode) == DD_OK) {
                const DWORD dwModeBytes = mode.dwWidth * mode.dwHeight * (mode.ddpfPixelFormat.dwRGBBitCount / 8);
                g_dwMem[0] += dwModeBytes;
                // Texture memory grows by the same amount only when it is the same pool, which
                // keeps the two figures equal.
                if (g_bTexturesInVideoMemory)
                    g_dwMem[1] += dwModeBytes;
            }
        }
        EngineTrace("Total Video Memory: Video:%6.02fKB Texture:%6.02fKB TexturesInVideoMemory:%s", g_dwMem[0] / 1024.0,
                    g_dwMem[1] / 1024.0, g_bTexturesInVideoMemory ? "TRUE" : "FALSE");
    }
    if (!(g_dwVSBCaps & DDCAPS_CANBLTSYSMEM))
        EngineTrace("Cannot blit video to system memory");
    if (!(g_dwSSBCaps & DDCAPS_CANBLTSYSMEM))
        EngineTrace("Cannot blit system to system memory");
    return 1;
}

// Callers pass masked capability words; the conversion to bool turns any non-zero bit into YES,
// whatever its position.
const char* YesNo(bool b) { return b ? "YES" : "NO"; }

// Releases the Direct3D devices first, since they render to the back buffer, then the surfaces
// with the primary after its back buffer. Each step is named in the error context beforehand, so a
// failure inside a release can be traced to it. SetVideoMode and DoneDirectX both rely on it to
// drop the results of an earlier or half-finished set-up.
void ClearSurfaces()
{
    Operation(1, "if (g_lpD3DDevice3) g_lpD3DDevice3->Release()");
    ReleaseD3DDevices();
    Operation(2, "if (g_lpClip) g_lpClip->Release()");
    ReleaseInterface(g_lpClip);
    Operation(3, "if (g_lpZBuffer) g_lpZBuffer->Release()");
    ReleaseInterface(g_lpZBuffer);
    Operation(4, "if (g_lpBackBuffer) g_lpBackBuffer->Release()");
    ReleaseInterface(g_lpBackBuffer);
    Operation(5, "if (g_lpBackBuffer4) g_lpBackBuffer4->Release()");
    ReleaseInterface(g_lpBackBuffer4);
    Operation(6, "if (g_lpPrimary) g_lpPrimary->Release()");
    ReleaseInterface(g_lpPrimary);
    Operation(7, "if (Ortho_Surface) Ortho_Surface->Release()");
    ReleaseInterface(Ortho_Surface);
}

} // namespace

// Enumeration callback that hands over the first driver with 3D hardware. pContext must point to
// an LPDIRECTDRAW, which should start as null because it is written only on a find.
BOOL FindFirst3DDriver(GUID* pGuid, LPSTR, LPSTR, LPVOID pContext)
{
    // A null GUID is the default display driver; passing over it limits the search to the drivers
    // listed with a GUID of their own.
    if (!pGuid) return DDENUMRET_OK;
    LPDIRECTDRAW pDD = nullptr;
    HRESULT hr = DirectDrawCreate(pGuid, &pDD, nullptr);
    if (hr != DD_OK || !pDD) {
        ReportDDError(hr, kFile, 517);
        return DDENUMRET_CANCEL;
    }
    DDCAPS caps = {}, hel = {};
    caps.dwSize = sizeof(caps);
    hel.dwSize = sizeof(hel);
    hr = pDD->GetCaps(&caps, &hel);
    if (hr != DD_OK) {
        ReportDDError(hr, kFile, 526);
        pDD->Release();
        return DDENUMRET_CANCEL;
    }
    // The object is not released here: its reference passes to the owner of the pointer behind
    // pContext, and the enumeration stops.
    if (caps.dwCaps & DDCAPS_3D) {
        *static_cast<LPDIRECTDRAW*>(pContext) = pDD;
        return DDENUMRET_CANCEL;
    }
    pDD->Release();
    return DDENUMRET_OK;
}

// Picks a driver with DDEnumCallback and creates it, writing the outcome back through both
// pointers. With card 0 and device 3, a 2D driver at position 0 and a 3D one at position 1, the
// card becomes 1. The caller owns the returned object; null means that creation failed.
LPDIRECTDRAW CreateDirectDrawForCard(int32_t* pCard, int32_t* pDevice)
{
    DriverSearch s{};
    s.nWanted = *pCard;
    // Any card other than 0 must have 3D hardware, whatever the configured device says; for card 0
    // the device decides.
    s.nWantedKind = *pCard != 0 ? 3 : *pDevice;
    const HRESULT hr = DirectDrawEnumerateA(DDEnumCallback, &s);
    if (hr != DD_OK) {
        ReportDDError(hr, kFile, 978);
        // A failed enumeration discards even a driver already found and so leads to the fallback
        // below.
        s.bFound = false;
    }
    if (s.bFound) {
        *pCard = s.nChosen;
        g_DisplayDriverName = s.chosenName;
    } else {
        // Nothing qualified: card 0 and device 1 are stored with the default driver, so the
        // configuration agrees with what is really created.
        g_DisplayDriverName = s.firstName;
        *pCard = 0;
        *pDevice = 1;
        s.bHasGuid = false;
    }
    LPDIRECTDRAW pDD = nullptr;
    GUID guid = s.guid;
    const HRESULT hrCreate = DirectDrawCreate(s.bHasGuid ? &guid : nullptr, &pDD, nullptr);
    if (hrCreate != DD_OK) {
        ReportDDError(hrCreate, kFile, s.bHasGuid ? 997 : 1001);
        return nullptr;
    }
    return pDD;
}

// Full set-up with Direct3D. The order matters: the capabilities give the memory figures,
// InitD3DDevice settles the device, and only then can the mode callback filter by both. A failure
// returns 0 and leaves the objects made so far in the globals, where DoneDirectX can release them.
int InitDirectDraw()
{
    g_lpDD1 = CreateDirectDrawForCard(&g_EngineConfig.Card, &g_EngineConfig.Device);
    if (!g_lpDD1)
        return 0;
    // A card other than the default one gets a second DirectDraw object on the default driver. For
    // card 0 the pointer is simply shared, without another reference, so it must be released only
    // once.
    if (g_EngineConfig.Card != 0) {
        Operation(1031, "DirectDrawCreate(NULL, &g_lpDD1emu, NULL)");
        const HRESULT hr = DirectDrawCreate(nullptr, &g_lpDD1emu, nullptr);
        if (hr != DD_OK) {
            ReportDDError(hr, kFile, 1032);
            return 0;
        }
    } else {
        g_lpDD1emu = g_lpDD1;
    }
    Operation(1068, "g_lpDD1->QueryInterface(IID_IDirectDraw2, (LPVOID *)&g_lpDD)");
    HRESULT hr = g_lpDD1->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&g_lpDD));
    if (hr != DD_OK) {
        ReportDDError(hr, kFile, 1069);
        return 0;
    }
    // Mirrors the sharing one level up: a single IDirectDraw object yields a single IDirectDraw2
    // pointer for both names.
    if (g_lpDD1emu == g_lpDD1) {
        g_lpDDemu = g_lpDD;
    } else {
        hr = g_lpDD1emu->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&g_lpDDemu));
        if (hr != DD_OK) {
            ReportDDError(hr, kFile, 1074);
            return 0;
        }
    }
    if (!MeasureCapabilities(1082, 1083))
        return 0;
    if (!QueryDirect3D())
        return 0;
    if (!InitD3DDevice()) {
        EngineTrace("Error locating suitable Direct3D driver!");
        return 0;
    }
    if (!EnumerateDisplayModes())
        return 0;
    DumpDeviceCaps();
    return 1;
}

// Set-up on the default driver without any Direct3D step. Both emu pointers are aliases here, so
// the code that treats them separately is skipped later on.
int InitDirectDraw2D()
{
    Operation(1227, "DirectDrawCreate(NULL, &g_lpDD1, NULL)");
    HRESULT hr = DirectDrawCreate(nullptr, &g_lpDD1, nullptr);
    if (hr != DD_OK) {
        ReportDDError(hr, kFile, 1228);
        return 0;
    }
    g_lpDD1emu = g_lpDD1;
    hr = g_lpDD1->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&g_lpDD));
    if (hr != DD_OK) {
        ReportDDError(hr, kFile, 1236);
        return 0;
    }
    g_lpDDemu = g_lpDD;
    if (!MeasureCapabilities(1240, 1241))
        return 0;
    if (!EnumerateDisplayModes())
        return 0;
    ResetContext(1250);
    return 1;
}

// Rebuilds the list from nothing. Both counters are cleared first because the callback appends at
// g_nDisplayModes; without that, a second call would add the modes again.
int EnumerateDisplayModes()
{
    g_nCurrentMode = 0;
    g_nDisplayModes = 0;
    if (HasChosenD3DDevice()) {
        EngineTrace("-------------------------------------------------------");
        EngineTrace("Display Modes:");
    }
    Operation(1363, "g_lpDD->EnumDisplayModes(0, NULL, NULL, DDEnumDisplayModesCallback)");
    const HRESULT hr = g_lpDD->EnumDisplayModes(0, static_cast<LPDDSURFACEDESC>(nullptr), nullptr, DDEnumDisplayModesCallback);
    if (hr != DD_OK) {
        ReportDDError(hr, kFile, 1364);
        return 0;
    }
    if (HasChosenD3DDevice())
        EngineTrace("-------------------------------------------------------");
    ResetContext(1370);
    return 1;
}

// Runs the same callback on a given DirectDraw object, but adds to the list as it stands, since
// the counters are not cleared as in EnumerateDisplayModes. The result of the enumeration goes
// straight back to the caller.
HRESULT EnumDisplayModesIntoList(LPDIRECTDRAW pDD)
{
    if (!pDD)
        return DDERR_INVALIDPARAMS;
    return pDD->EnumDisplayModes(0, static_cast<LPDDSURFACEDESC>(nullptr), nullptr, DDEnumDisplayModesCallback);
}

// Orders the modes by pixel count, so 640x480 (307200) comes before 800x600 (480000), and lets
// g_nCurrentMode follow its mode to the new place. Any index saved from before the call is out of
// date afterwards.
void SortDisplayModes()
{
    if (g_nDisplayModes <= 0)
        return;
    // Copied by value, because sorting moves the entries; the index is capped at the last valid
    // entry.
    const DisplayModeEntry current = g_DisplayModes[std::min(g_nCurrentMode, g_nDisplayModes - 1)];
    // Modes of equal size compare as equal, and the stable sort keeps them in enumeration order,
    // for instance the different depths of 800x600.
    std::stable_sort(g_DisplayModes, g_DisplayModes + g_nDisplayModes, [](const DisplayModeEntry& a, const DisplayModeEntry& b) {
        return static_cast<int64_t>(a.nWidth) * a.nHeight < static_cast<int64_t>(b.nWidth) * b.nHeight;
    });
    for (int i = 0; i < g_nDisplayModes; ++i)
        if (std::memcmp(&g_DisplayModes[i], &current, sizeof(current)) == 0) {
            g_nCurrentMode = i;
            break;
        }
}

// Gives lost surfaces their memory back; DirectDraw does not bring back the pixels, so the picture
// must be drawn again. Surfaces that do not exist are skipped, and 0 means that a restore failed.
int RestoreDisplaySurfaces()
{
    if (g_lpPrimary && g_lpPrimary->IsLost() == DDERR_SURFACELOST) {
        const HRESULT hr = g_lpPrimary->Restore();
        if (hr != DD_OK) {
            ReportDDError(hr, kFile, 1995);
            return 0;
        }
    }
    if (g_lpZBuffer && g_lpZBuffer->IsLost() == DDERR_SURFACELOST) {
        const HRESULT hr = g_lpZBuffer->Restore();
        if (hr != DD_OK) {
            ReportDDError(hr, kFile, 2002);
            return 0;
        }
    }
    return 1;
}

// Tears down in reverse order of creation: surfaces, Direct3D, display mode, then the DirectDraw
// interfaces. The null checks let it run after a set-up that stopped halfway.
void DoneDirectX()
{
    Operation(2010, "DoneDirectX()");
    ClearSurfaces();
    Operation(2030, "if (g_lpD3D3) g_lpD3D3->Release()");
    ReleaseDirect3D();
    if (g_lpDD) {
        Operation(2040, "g_lpDD->RestoreDisplayMode()");
        // Comes before the return to the normal level, because DirectDraw requires exclusive
        // access to restore the mode.
        g_lpDD->RestoreDisplayMode();
        g_lpDD->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    }
    if (g_lpDDemu && g_lpDDemu != g_lpDD) {
        g_lpDDemu->RestoreDisplayMode();
        g_lpDDemu->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    }
    // The emu pointer is compared while g_lpDD still holds its object. Released without this test,
    // a shared object would lose one reference too many. The IDirectDraw pair below follows the
    // same pattern.
    if (g_lpDDemu != g_lpDD)
        ReleaseInterface(g_lpDDemu);
    // A shared pointer skipped the release above, so it is cleared by hand and cannot outlive its
    // object.
    g_lpDDemu = nullptr;
    ReleaseInterface(g_lpDD);
    if (g_lpDD1emu != g_lpDD1)
        ReleaseInterface(g_lpDD1emu);
    g_lpDD1emu = nullptr;
    ReleaseInterface(g_lpDD1);
    ResetContext(2070);
}

// Writes the capabilities to the trace. It reads what MeasureCapabilities and the Direct3D set-up
// have stored, which is why InitDirectDraw calls it last.
void DumpDeviceCaps()
{
    const DDCAPS& caps = g_2DDeviceInfo.Caps;
    bool bSysTex = false, bFog = false, bTrans = false, bAlpha = false, bDither = false, bBilinear = false;
    DWORD dwMaxVerts = 0;
    ChosenDeviceCaps(&bSysTex, &bFog, &bTrans, &bAlpha, &bDither, &bBilinear, &dwMaxVerts);
    const char* dashes = "-------------------------------------------------------";
    EngineTrace("%s", dashes);
    EngineTrace("Certified       : %s", YesNo(caps.dwCaps2 & DDCAPS2_CERTIFIED));
    EngineTrace("GDI Compatible  : %s", YesNo(caps.dwCaps & DDCAPS_GDI));
    EngineTrace("Bank switched   : %s", YesNo(g_bBankSwitched));
    EngineTrace("Can Flip        : %s", YesNo(g_bCanFlip));
    EngineTrace("Gamma Correct   : %s", YesNo(caps.dwCaps2 & DDCAPS2_COLORCONTROLPRIMARY));
    EngineTrace("No 2D during 3D : %s", YesNo(caps.dwCaps2 & DDCAPS2_NO2DDURING3DSCENE));
    EngineTrace("System Textures : %s", YesNo(bSysTex));
    EngineTrace("Write Only      : %s", YesNo(caps.ddsCaps.dwCaps & DDSCAPS_WRITEONLY));
    EngineTrace("Alloc On Load   : %s", YesNo(caps.ddsCaps.dwCaps & DDSCAPS_ALLOCONLOAD));
    EngineTrace("Z-Buffer        : %s", YesNo(caps.ddsCaps.dwCaps & DDSCAPS_ZBUFFER));
    EngineTrace("Blit-Queue      : %s", YesNo(caps.dwCaps & DDCAPS_BLTQUEUE));
    EngineTrace("System Blits    : %s", YesNo(caps.dwCaps & DDCAPS_CANBLTSYSMEM));
    EngineTrace("Flip            : %s", YesNo(g_bUseFlip));
    EngineTrace("Hardware Render : %s", YesNo(g_bHardwareRender));
    EngineTrace("Vertex Fog      : %s", YesNo(bFog));
    EngineTrace("Emulated Blits  : %s", YesNo(!g_bSysMemBlits));
    EngineTrace("Transparency    : %s", YesNo(bTrans));
    EngineTrace("Alpha           : %s", YesNo(bAlpha));
    EngineTrace("Dither          : %s", YesNo(bDither));
    EngineTrace("BiLinear        : %s", YesNo(bBilinear));
    EngineTrace("Max Verts per Ex: %d", static_cast<int>(dwMaxVerts));
    EngineTrace("Defines         : %s", g_EngineConfig.Defines);
    if (g_lpDD) {
        DDSCAPS surfaceCaps = {}, textureCaps = {};
        surfaceCaps.dwCaps = DDSCAPS_VIDEOMEMORY;
        textureCaps.dwCaps = DDSCAPS_TEXTURE;
        DWORD total = 0, free = 0;
        g_lpDD->GetAvailableVidMem(&surfaceCaps, &total, &free);
        EngineTrace("Surface Memory  : Available=%05.2fM Free=%05.2fM", total / 1048576.0, free / 1048576.0);
        // Cleared between the queries so that the figures for surface memory cannot show up as
        // texture memory.
        total = free = 0;
        g_lpDD->GetAvailableVidMem(&textureCaps, &total, &free);
        EngineTrace("Texture Memory  : Available=%05.2fM Free=%05.2fM", total / 1048576.0, free / 1048576.0);
    }
    EngineTrace("%s", dashes);
}

// ---- Video mode ----------------------------------------------------------------

int SetCooperativeLevel()
{
    int result = 1;
    // Full screen takes exclusive control through the main window, which DirectDraw demands before
    // a mode change; a window uses the normal level. A separate emu object needs the same level,
    // while a shared one has already been set.
    if (g_bFullScreen) {
        Operation(1391, "g_lpDD->SetCooperativeLevel(g_hwndMain, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT)");
        HRESULT hr = g_lpDD->SetCooperativeLevel(g_hwndMain, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT);
        if (hr != DD_OK) {
            ReportDDError(hr, kFile, 1392);
            return 0;
        }
        if (g_lpDDemu && g_lpDDemu != g_lpDD) {
            hr = g_lpDDemu->SetCooperativeLevel(g_hwndMain, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT);
            if (hr != DD_OK) {
                ReportDDError(hr, kFile, 1394);
                return 0;
            }
        }
    } else {
        Operation(1398, "g_lpDD->SetCooperativeLevel(NULL, DDSCL_NORMAL )");
        HRESULT hr = g_lpDD->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
        if (hr != DD_OK) {
            ReportDDError(hr, kFile, 1399);
            return 0;
        }
        if (g_lpDDemu && g_lpDDemu != g_lpDD) {
            hr = g_lpDDemu->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
            if (hr != DD_OK) {
                ReportDDError(hr, kFile, 1401);
                return 0;
            }
        }
    }
    ResetContext(1405);
    return result;
}

// Looks for an exact match of width, height and depth. On a miss it returns 0, leaves *pIndex
// untouched and keeps the wanted mode in the error context, ready for a report; on a match the
// context is cleared.
int FindDisplayMode(int nWidth, int nHeight, int nBpp, int* pIndex)
{
    g_ErrorContext.SetMessage(CErrorContext::MSG_VIDEO_MODE, kFile, 1420, nWidth, nHeight, nBpp);
    for (int i = 0; i < g_nDisplayModes; ++i) {
        const DisplayModeEntry& m = g_DisplayModes[i];
        if (m.nWidth == nWidth && m.nHeight == nHeight && m.nBitsPerPixel == nBpp) {
            ResetContext(1425);
            *pIndex = i;
            return 1;
        }
    }
    return 0;
}

int SetModeByIndex(int nIndex)
{
    if (nIndex < 0 || nIndex >= g_nDisplayModes)
        return 0;
    // Stored before the switch, so after a failed SetVideoMode the index already names the new
    // mode and SetCurrentMode tries that one again.
    g_nCurrentMode = nIndex;
    const DisplayModeEntry& m = g_DisplayModes[nIndex];
    return SetVideoMode(m.nWidth, m.nHeight, m.nBitsPerPixel);
}

// At the start of the list there is nothing to do and 1 is returned without touching the display;
// SetNextMode does the same at the end. With an empty list both still return 1, while SetFirstMode
// and SetLastMode return 0 through the range check of SetModeByIndex.
int SetPreviousMode() { return g_nCurrentMode <= 0 ? 1 : SetModeByIndex(g_nCurrentMode - 1); }
int SetNextMode() { return g_nCurrentMode >= g_nDisplayModes - 1 ? 1 : SetModeByIndex(g_nCurrentMode + 1); }
int SetFirstMode() { return SetModeByIndex(0); }
int SetLastMode() { return SetModeByIndex(g_nDisplayModes - 1); }
int SetCurrentMode() { return SetModeByIndex(g_nCurrentMode); }

void DumpPixelFormat(CErrorContext* pContext, const DDPIXELFORMAT* p)
{
    pContext->AppendFormat("%s=0x%08X", "ddpf.dwFlags", p->dwFlags);
    pContext->AppendFormat("%s=0x%08X", "ddpf.dwRBitMask", p->dwRBitMask);
    pContext->AppendFormat("%s=0x%08X", "ddpf.dwGBitMask", p->dwGBitMask);
    pContext->AppendFormat("%s=0x%08X", "ddpf.dwBBitMask", p->dwBBitMask);
    pContext->AppendFormat("%s=0x%08X", "ddpf.dwRGBAlphaBitMask", p->dwRGBAlphaBitMask);
}

// Appends only the members whose DDSD flag is set, as the others carry no meaning in a surface
// description.
void DumpSurfaceDesc(CErrorContext* pContext, const DDSURFACEDESC* p)
{
    pContext->AppendFormat("%s=0x%08X", "ddsd.dwSize", p->dwSize);
    pContext->AppendFormat("%s=0x%08X", "ddsd.dwFlags", p->dwFlags);
    if (p->dwFlags & DDSD_CAPS)
        pContext->AppendFormat("%s=0x%08X", "ddsd.ddsCaps.dwCaps", p->ddsCaps.dwCaps);
    if (p->dwFlags & DDSD_WIDTH)
        pContext->AppendFormat("%s=0x%08X", "ddsd.dwWidth", p->dwWidth);
    if (p->dwFlags & DDSD_HEIGHT)
        pContext->AppendFormat("%s=0x%08X", "ddsd.dwHeight", p->dwHeight);
    if (p->dwFlags & DDSD_ZBUFFERBITDEPTH)
        pContext->AppendFormat("%s=0x%08X", "ddsd.dwZBufferBitDepth", p->dwZBufferBitDepth);
    if (p->dwFlags & DDSD_PIXELFORMAT)
        DumpPixelFormat(pContext, &p->ddpfPixelFormat);
}

// Builds the surfaces for a mode: flip chain or window surfaces, then the Z-buffer, a black fill
// and the Direct3D device. A failure returns 0 and keeps what exists so far in the globals, where
// the next call or DoneDirectX clears it. In a window nBpp has no effect, since the desktop sets
// the depth.
int SetVideoMode(int nWidth, int nHeight, int nBpp)
{
    // The old device and surfaces must go first, because the pointers are about to be overwritten
    // and their references would be lost.
    ClearSurfaces();
    // Added to the caps of each surface created below, so that primary, back buffer and Z-buffer
    // stay in the same kind of memory.
    const DWORD dwSysMem = g_bHardwareRender ? 0 : DDSCAPS_SYSTEMMEMORY;
    DDSURFACEDESC ddsd;
    HRESULT hr;
    if (g_bFullScreen) {
        SetCooperativeLevel();
        g_ErrorContext.SetMessage(CErrorContext::MSG_VIDEO_MODE, kFile, 1589, nWidth, nHeight, nBpp);
        hr = g_lpDD->SetDisplayMode(nWidth, nHeight, nBpp, 0, 0);
        if (hr != DD_OK) {
            ReportDDError(hr, kFile, 1591);
            return 0;
        }
        if (g_lpDDemu && g_lpDDemu != g_lpDD) {
            hr = g_lpDDemu->SetDisplayMode(nWidth, nHeight, nBpp, 0, 0);
            if (hr != DD_OK) {
                ReportDDError(hr, kFile, 1594);
                return 0;
            }
        }
        g_dwDisplayWidth = static_cast<DWORD>(nWidth);
        g_dwDisplayHeight = static_cast<DWORD>(nHeight);
        g_dwDisplayBPP = static_cast<DWORD>(nBpp);

        std::memset(&ddsd, 0, sizeof(ddsd));
        ddsd.dwSize = sizeof(ddsd);
        // Neither width nor height is given: a primary surface takes its size from the display
        // mode, which therefore has to be set beforehand.
        ddsd.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        ddsd.dwBackBufferCount = 1;
        ddsd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE | dwSysMem;
        Operation(1612, "g_lpDD->CreateSurface(&ddsd, &g_lpPrimary, NULL)");
        g_ErrorContext.AppendFormat("ddsd.dwFlags        = 0x%08X", ddsd.dwFlags);
        g_ErrorContext.AppendFormat("ddsd.ddsCaps.dwCaps = 0x%08X", ddsd.ddsCaps.dwCaps);
        hr = g_lpDD->CreateSurface(&ddsd, &g_lpPrimary, nullptr);
        if (hr != DD_OK) {
            ReportDDError(hr, kFile, 1615);
            return 0;
        }
        DDSCAPS ddscaps = {};
        ddscaps.dwCaps = DDSCAPS_BACKBUFFER;
        Operation(1620, "g_lpPrimary->GetAttachedSurface(&ddscaps, &g_lpBackBuffer)");
        g_ErrorContext.AppendFormat("ddscaps.dwCaps = 0x%08X", ddscaps.dwCaps);
        // The back buffer was created along with the primary. GetAttachedSurface adds a reference,
        // which is why ClearSurfaces releases it separately.
        hr = g_lpPrimary->GetAttachedSurface(&ddscaps, &g_lpBackBuffer);
        if (hr != DD_OK) {
            ReportDDError(hr, kFile, 1622);
            return 0;
        }
    } else {
        // The requested size is only a proposal. If the hook returns a client area of 630x470 for
        // 640x480, the back buffer and Z-buffer are made 630x470.
        RECT client = {0, 0, nWidth, nHeight};
        if (g_hwndMain && g_pfnFitMainWindow)
            g_pfnFitMainWindow(&client);
        g_dwDisplayWidth = static_cast<DWORD>(client.right);
        g_dwDisplayHeight = static_cast<DWORD>(client.bottom);
        DDSURFACEDESC desktop = {};
        desktop.dwSize = sizeof(desktop);
        g_lpDD->GetDisplayMode(&desktop);
        g_dwDisplayBPP = desktop.ddpfPixelFormat.dwRGBBitCount;

        std::memset(&ddsd, 0, sizeof(ddsd));
        ddsd.dwSize = sizeof(ddsd);
        ddsd.dwFlags = DDSD_CAPS;
        ddsd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | dwSysMem;
        Operation(1692, "g_lpDD->CreateSurface(&ddsd, &g_lpPrimary, NULL)");
        DumpSurfaceDesc(&g_ErrorContext, &ddsd);
        hr = g_lpDD->CreateSurface(&ddsd, &g_lpPrimary, nullptr);
        if (hr != DD_OK) {
            ReportDDError(hr, kFile, 1694);
            return 0;
        }
        std::memset(&ddsd, 0, sizeof(ddsd));
        ddsd.dwSize = sizeof(ddsd);
        ddsd.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        // A window cannot flip the desktop, so the back buffer is a separate off-screen surface to
        // be copied to the primary.
        ddsd.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | dwSysMem;
        ddsd.dwWidth = g_dwDisplayWidth;
        ddsd.dwHeight = g_dwDisplayHeight;
        Operation(1702, "g_lpDD->CreateSurface( &ddsd, &g_lpBackBuffer, NULL )");
        hr = g_lpDD->CreateSurface(&ddsd, &g_lpBackBuffer, nullptr);
        if (hr != DD_OK) {
            ReportDDError(hr, kFile, 1704);
            return 0;
        }
        Operation(1708, "g_lpDD->CreateClipper(0, &g_lpClip, NULL)");
        // The windowed primary covers the whole desktop. The clipper follows the window's visible
        // region, so that blits to the primary do not paint over other windows.
        hr = g_lpDD->CreateClipper(0, &g_lpClip, nullptr);
        if (hr != DD_OK) {
            ReportDDError(hr, kFile, 1709);
            return 0;
        }
        Operation(1711, "g_lpClip->SetHWnd(0, g_hwndMain)");
        hr = g_lpClip->SetHWnd(0, g_hwndMain);
        if (hr != DD_OK) {
            ReportDDError(hr, kFile, 1712);
            return 0;
        }
        Operation(1714, "g_lpPrimary->SetClipper(g_lpClip)");
        hr = g_lpPrimary->SetClipper(g_lpClip);
        if (hr != DD_OK) {
            ReportDDError(hr, kFile, 1715);
            return 0;
        }
    }

    std::memset(&ddsd, 0, sizeof(ddsd));
    ddsd.dwSize = sizeof(ddsd);
    Operation(1720, "g_lpBackBuffer->GetSurfaceDesc(&ddsd)");
    hr = g_lpBackBuffer->GetSurfaceDesc(&ddsd);
    if (hr != DD_OK) {
        ReportDDError(hr, kFile, 1721);
        return 0;
    }
    // Palette modes are refused. The mode list already leaves out depths below 16 bits, but a
    // window inherits the desktop's depth, which can still be 8.
    if (ddsd.ddpfPixelFormat.dwFlags & DDPF_PALETTEINDEXED8) {
        g_ErrorContext.SetMessage(CErrorContext::MSG_NO_HICOLOR_MODE, kFile, 1725);
        return 0;
    }

    // Made only for a chosen Direct3D device and a non-zero depth. It has the size of the back
    // buffer and is attached before the device is created below, as Direct3D expects of a render
    // target with depth.
    if (g_dwZBufferBitDepth != 0 && HasChosenD3DDevice()) {
        std::memset(&ddsd, 0, sizeof(ddsd));
        ddsd.dwSize = sizeof(ddsd);
        ddsd.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH;
        ddsd.dwWidth = g_bFullScreen ? static_cast<DWORD>(nWidth) : g_dwDisplayWidth;
        ddsd.dwHeight = g_bFullScreen ? static_cast<DWORD>(nHeight) : g_dwDisplayHeight;
        ddsd.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | dwSysMem;
        ddsd.dwZBufferBitDepth = g_dwZBufferBitDepth;
        Operation(1758, "g_lpDD->CreateSurface(&ddsd, &g_lpZBuffer, NULL)");
        hr = g_lpDD->CreateSurface(&ddsd, &g_lpZBuffer, nullptr);
        if (hr != DD_OK) {
            ReportDDError(hr, kFile, 1760);
            return 0;
        }
        Operation(1763, "g_lpBackBuffer->AddAttachedSurface(g_lpZBuffer)");
        hr = g_lpBackBuffer->AddAttachedSurface(g_lpZBuffer);
        if (hr != DD_OK) {
            ReportDDError(hr, kFile, 1765);
            return 0;
        }
    }

    DDBLTFX fx;
    std::memset(&fx, 0, sizeof(fx));
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = 0;
    // Only in full screen does the primary belong to the program alone; in a window this fill
    // would blacken the desktop.
    if (g_bFullScreen) {
        Operation(1773, "g_lpPrimary->Blt(NULL, NULL, NULL, DDBLT_WAIT | DDBLT_COLORFILL, &ddbltfx)");
        hr = g_lpPrimary->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT | DDBLT_COLORFILL, &fx);
        if (hr != DD_OK) {
            ReportDDError(hr, kFile, 1774);
            return 0;
        }
    }
    Operation(1777, "g_lpBackBuffer->Blt(NULL, NULL, NULL, DDBLT_WAIT | DDBLT_COLORFILL, &ddbltfx)");
    // Removes leftover memory contents before the first frame. DDBLT_WAIT makes the call wait for
    // a busy blitter instead of failing at once.
    hr = g_lpBackBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT | DDBLT_COLORFILL, &fx);
    if (hr != DD_OK) {
        ReportDDError(hr, kFile, 1778);
        return 0;
    }

    if (HasChosenD3DDevice()) {
        if (g_EngineConfig.GetDefine("DX6"))
            EngineTrace("DX6=1 in 3zude.cfg is no longer needed");
        // Comes last because the device renders to the back buffer, which needs its final format
        // and its Z-buffer by then.
        if (!CreateD3DDeviceOnBackBuffer())
            return 0;
    }
    ResetContext(1820);
    return 1;
}
