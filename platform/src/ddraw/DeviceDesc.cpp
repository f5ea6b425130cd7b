/*
 * Builds the pixel formats, capability blocks and default card list that the DirectDraw layer
 * reports, and keeps the current description in the shared display state. The default description
 * is created on first use by DescriptionLocked, which also sets the current mode and the per-card
 * memory counters, so it has to run with the display lock held. Readers get a copy made under that
 * lock; setting a description swaps it in and moves the mode to its desktop, but does not touch
 * existing surfaces.
 */
#include "DDObjects.h"

// A non-zero alpha mask is what switches on DDPF_ALPHAPIXELS. So 555 and 1555 share their colour
// masks and differ only in that flag and the 0x8000 mask.
DDPIXELFORMAT KvPixelFormatRgb(DWORD bitCount, DWORD r, DWORD g, DWORD b, DWORD a)
{
    DDPIXELFORMAT f = {};
    f.dwSize = sizeof(DDPIXELFORMAT);
    f.dwFlags = DDPF_RGB | (a ? DDPF_ALPHAPIXELS : 0u);
    f.dwRGBBitCount = bitCount;
    f.dwRBitMask = r;
    f.dwGBitMask = g;
    f.dwBBitMask = b;
    f.dwRGBAlphaBitMask = a;
    return f;
}
DDPIXELFORMAT KvPixelFormat565() { return KvPixelFormatRgb(16, 0xF800, 0x07E0, 0x001F); }
DDPIXELFORMAT KvPixelFormat555() { return KvPixelFormatRgb(16, 0x7C00, 0x03E0, 0x001F); }
DDPIXELFORMAT KvPixelFormat1555() { return KvPixelFormatRgb(16, 0x7C00, 0x03E0, 0x001F, 0x8000); }
DDPIXELFORMAT KvPixelFormat4444() { return KvPixelFormatRgb(16, 0x0F00, 0x00F0, 0x000F, 0xF000); }
DDPIXELFORMAT KvPixelFormat888() { return KvPixelFormatRgb(24, 0xFF0000, 0x00FF00, 0x0000FF); }
DDPIXELFORMAT KvPixelFormat8888() { return KvPixelFormatRgb(32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000u); }
DDPIXELFORMAT KvPixelFormatPalette8()
{
    DDPIXELFORMAT f = {};
    f.dwSize = sizeof(DDPIXELFORMAT);
    f.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    f.dwRGBBitCount = 8;
    return f;
}
DDPIXELFORMAT KvPixelFormatPalette4()
{
    DDPIXELFORMAT f = {};
    f.dwSize = sizeof(DDPIXELFORMAT);
    f.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED4;
    f.dwRGBBitCount = 4;
    return f;
}

DDCAPS KvDefaultDriverCaps(DWORD videoMemory)
{
    DDCAPS c = {};
    c.dwSize = sizeof(DDCAPS);
    const DWORD blits = DDCAPS_BLT | DDCAPS_BLTSTRETCH | DDCAPS_COLORKEY | DDCAPS_BLTCOLORFILL | DDCAPS_CANCLIP |
                        DDCAPS_CANCLIPSTRETCHED;
    c.dwCaps = DDCAPS_3D | DDCAPS_GDI | DDCAPS_PALETTE | DDCAPS_CANBLTSYSMEM | blits;
    c.dwCaps2 = DDCAPS2_CERTIFIED | DDCAPS2_WIDESURFACES | DDCAPS2_CANRENDERWINDOWED;
    c.dwCKeyCaps = DDCKEYCAPS_SRCBLT;
    c.dwPalCaps = DDPCAPS_8BIT | DDPCAPS_4BIT | DDPCAPS_ALLOW256;
    c.dwZBufferBitDepths = DDBD_16 | DDBD_24 | DDBD_32;
    c.dwVidMemTotal = videoMemory;
    c.dwVidMemFree = videoMemory;
    c.ddsCaps.dwCaps = DDSCAPS_BACKBUFFER | DDSCAPS_COMPLEX | DDSCAPS_FLIP | DDSCAPS_FRONTBUFFER |
                       DDSCAPS_OFFSCREENPLAIN | DDSCAPS_PALETTE | DDSCAPS_PRIMARYSURFACE | DDSCAPS_SYSTEMMEMORY |
                       DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY | DDSCAPS_ZBUFFER | DDSCAPS_MIPMAP |
                       DDSCAPS_LOCALVIDMEM;
    c.ddsOldCaps.dwCaps = c.ddsCaps.dwCaps;
    c.dwSVBCaps = c.dwVSBCaps = c.dwSSBCaps = blits | DDCAPS_CANBLTSYSMEM;
    c.dwSVBCKeyCaps = c.dwVSBCKeyCaps = c.dwSSBCKeyCaps = DDCKEYCAPS_SRCBLT;
    return c;
}

DDCAPS KvDefaultHelCaps()
{
    DDCAPS c = KvDefaultDriverCaps(0);
    c.dwCaps &= ~DDCAPS_3D;
    c.dwCaps2 = 0;
    c.dwVidMemTotal = c.dwVidMemFree = 0;
    c.ddsCaps.dwCaps &= ~(DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM);
    // Copied after the video bits are cleared from ddsCaps, so the old and new caps fields agree.
    c.ddsOldCaps = {c.ddsCaps.dwCaps};
    return c;
}

KvDeviceDescription KvDefaultDeviceDescription()
{
    KvDisplayCard card;
    // The caps take their memory figures from the card, so dwVideoMemory must have its final value
    // before this call.
    card.caps = KvDefaultDriverCaps(card.dwVideoMemory);
    card.helCaps = KvDefaultHelCaps();
    card.modes = {{640, 480, 16}, {800, 600, 16}, {1024, 768, 16}};
    KvD3DDevice device;
    device.textureFormats = {KvPixelFormat565(), KvPixelFormat1555(), KvPixelFormat4444(), KvPixelFormat8888()};
    card.d3dDevices.push_back(device);
    KvDeviceDescription d;
    d.cards.push_back(card);
    d.desktop = {640, 480, 16};
    return d;
}

namespace kv {

KvDeviceDescription& DescriptionLocked()
{
    DisplayState& s = Display();
    if (!s.described) {
        s.description = KvDefaultDeviceDescription();
        s.mode = s.description.desktop;
        // One counter per card: surface creation and the memory queries index this vector by card
        // number, so its size must follow the card list.
        s.videoUsed.assign(s.description.cards.size(), 0);
        s.described = true;
    }
    return s.description;
}

} // namespace kv

KvDeviceDescription KvGetDeviceDescription()
{
    std::lock_guard<std::mutex> lock(kv::Display().lock);
    // The return value is copied before the lock is released, so the caller never holds a
    // reference into shared state.
    return kv::DescriptionLocked();
}

void KvSetDeviceDescription(const KvDeviceDescription& description)
{
    kv::DisplayState& s = kv::Display();
    std::lock_guard<std::mutex> lock(s.lock);
    s.description = description;
    s.mode = description.desktop;
    // Unlike the first-use path, resize keeps the counts of cards that remain, because their live
    // surfaces still occupy memory. Going from one card to two turns {500} into {500, 0}.
    s.videoUsed.resize(description.cards.size(), 0);
    s.described = true;
}

void KvResetDeviceDescription() { KvSetDeviceDescription(KvDefaultDeviceDescription()); }
