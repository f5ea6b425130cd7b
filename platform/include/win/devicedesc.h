// The display hardware the platform layer reports: display cards, their
// display modes, capabilities, video memory and 3D devices. DirectDraw and
// Direct3D answer every enumeration and capability query from this one
// description; tests replace it to reach every branch of the device choice.
#pragma once

#include "win/ddraw.h"

#include <string>
#include <vector>

struct KvDisplayMode {
    DWORD dwWidth = 640;
    DWORD dwHeight = 480;
    DWORD dwBitCount = 16;
    DWORD dwZBufferBitDepth = 0;   // reported with the mode when not 0
};

// The kind of a 3D device; Direct3D maps it to the device's GUID (Other uses
// the entry's own GUID).
enum class KvD3DDeviceKind { Ramp, Rgb, Mmx, Hal, Other };

// One Direct3D device of a card. The capability words use the Direct3D
// flag values; Direct3D copies them into its device descriptions.
struct KvD3DDevice {
    KvD3DDeviceKind kind = KvD3DDeviceKind::Hal;
    GUID guid = {};               // used when kind is Other
    std::string description = "Kolvane software rasteriser";
    std::string name = "Kolvane 3D";
    bool hardware = true;         // its capabilities fill the hardware description (else the emulation one)
    DWORD dwDevCaps = 0x00000300;             // TEXTURESYSTEMMEMORY | TEXTUREVIDEOMEMORY
    DWORD dwTextureCaps = 0x0000000D;         // PERSPECTIVE | ALPHA | TRANSPARENCY
    DWORD dwRasterCaps = 0x00000091;          // DITHER | ZTEST | FOGVERTEX
    DWORD dwTextureFilterCaps = 0x00000003;   // NEAREST | LINEAR
    DWORD dwSrcBlendCaps = 0x000000FF;
    DWORD dwDestBlendCaps = 0x000000FF;       // includes ONE
    DWORD dwShadeCaps = 0;
    DWORD dwDeviceRenderBitDepth = DDBD_16;
    DWORD dwDeviceZBufferBitDepth = DDBD_16;
    DWORD dwMaxVertexCount = 65535;
    DWORD dcmColorModel = 2;                  // RGB
    // Texture formats in the order they are enumerated.
    std::vector<DDPIXELFORMAT> textureFormats;
};

struct KvDisplayCard {
    bool bPrimaryDisplay = true;  // enumerated with a null GUID
    GUID guid = {};
    std::string description = "Kolvane display";
    std::string name = "display";
    DDCAPS caps = {};             // the driver's capabilities
    DDCAPS helCaps = {};          // the emulation layer's capabilities
    DWORD dwVideoMemory = 16u * 1024u * 1024u;    // for surfaces not in system memory
    DWORD dwTextureMemory = 16u * 1024u * 1024u;  // what GetAvailableVidMem(TEXTURE) reports
    std::vector<KvDisplayMode> modes;
    std::vector<KvD3DDevice> d3dDevices;
};

struct KvDeviceDescription {
    std::vector<KvDisplayCard> cards;
    // The mode of the desktop, in force before SetDisplayMode and after
    // RestoreDisplayMode; the windowed primary surface has its size and depth.
    KvDisplayMode desktop;
};

// Pixel formats by layout, for descriptions and for tests.
DDPIXELFORMAT KvPixelFormatRgb(DWORD bitCount, DWORD r, DWORD g, DWORD b, DWORD a = 0);
DDPIXELFORMAT KvPixelFormat565();
DDPIXELFORMAT KvPixelFormat555();
DDPIXELFORMAT KvPixelFormat1555();
DDPIXELFORMAT KvPixelFormat4444();
DDPIXELFORMAT KvPixelFormat888();
DDPIXELFORMAT KvPixelFormat8888();
DDPIXELFORMAT KvPixelFormatPalette8();
DDPIXELFORMAT KvPixelFormatPalette4();

// The capabilities of a card with 3D and hardware blits, and of the emulation layer.
DDCAPS KvDefaultDriverCaps(DWORD videoMemory);
DDCAPS KvDefaultHelCaps();

// One card with a 3D device, 16-bit modes 640x480, 800x600 and 1024x768, and
// enough video memory for the largest with a back buffer and a Z-buffer.
KvDeviceDescription KvDefaultDeviceDescription();

// The description in force (the default until replaced). Replacing it resets
// the display mode to the new desktop; objects created before keep their card
// index and see the new description's entry for it.
KvDeviceDescription KvGetDeviceDescription();
void KvSetDeviceDescription(const KvDeviceDescription& description);
void KvResetDeviceDescription();
