// The platform layer's own access to its DirectDraw objects, beside the
// interfaces: for Direct3D (which renders into surfaces and extends the
// DirectDraw objects with its interfaces) and for tests.
#pragma once

#include "win/ddraw.h"

// Surface memory as it stands, for code that renders into a surface. Valid
// while the surface lives and is neither flipped nor restored.
struct KvSurfaceMemory {
    BYTE* pBits = nullptr;
    LONG lPitch = 0;              // bytes from one row to the next
    DWORD dwWidth = 0;
    DWORD dwHeight = 0;
    DDPIXELFORMAT format = {};    // DDPF_ZBUFFER with the depth in dwZBufferBitDepth for Z-buffers
    DWORD dwCaps = 0;
    DWORD dwCaps2 = 0;
};
bool KvGetSurfaceMemory(IDirectDrawSurface* surface, KvSurfaceMemory* pMemory);
// Direct3D, when it draws on several threads, holds triangles back; it
// installs here the function that draws them. Surfaces call it before their
// memory is locked, blitted, flipped, presented, drawn on by GDI, restored,
// lost or freed (KvGetSurfaceMemory does not: it is the renderer's own way in).
void KvSetDrawingFinisher(void (*fn)());

// Marks every surface lost, as a display change or a lost screen does.
// Surfaces with DDSCAPS2_TEXTUREMANAGE survive unless bIncludeManaged is set.
void KvMarkSurfacesLost(bool bIncludeManaged = false);
// Marks one surface lost.
void KvMarkSurfaceLost(IDirectDrawSurface* surface);

// The card (index into the device description) a DirectDraw object stands for;
// -1 for a pointer that is not one.
int KvGetDirectDrawCard(IDirectDraw* dd);
// The DirectDraw object a surface was created on (no reference added).
IDirectDraw* KvGetSurfaceOwner(IDirectDrawSurface* surface);

// QueryInterface of a DirectDraw object or a surface asks these providers for
// IIDs the layer does not know (Direct3D registers itself here). A provider
// returns S_OK with an added reference, or E_NOINTERFACE.
typedef HRESULT (*KvDirectDrawInterfaceProvider)(IDirectDraw* dd, REFIID riid, void** ppv);
typedef HRESULT (*KvSurfaceInterfaceProvider)(IDirectDrawSurface* surface, REFIID riid, void** ppv);
void KvSetDirectDrawInterfaceProvider(KvDirectDrawInterfaceProvider provider);
void KvSetSurfaceInterfaceProvider(KvSurfaceInterfaceProvider provider);

// One slot of extension data per surface (Direct3D keeps its texture object
// there); destroy is called when the surface dies or the slot is replaced.
void KvSetSurfaceExtension(IDirectDrawSurface* surface, void* data, void (*destroy)(void*));
void* KvGetSurfaceExtension(IDirectDrawSurface* surface);

// The number of live surfaces (leak checks in tests).
int KvLiveSurfaceCount();

// Converts rows of a surface format to 32-bit 0x00RRGGBB (the presentation
// format). Palettised formats use palette (256 entries; null gives black).
void KvConvertTo32(const BYTE* src, LONG srcPitch, const DDPIXELFORMAT& format,
                   const PALETTEENTRY* palette, DWORD width, DWORD height,
                   uint32_t* dst, LONG dstPitchInPixels);

// While held (holds nest), what this thread draws onto the primary surface is not shown
// at once; the last release shows it in one presentation. Other threads present as usual.
void KvHoldPresentation(bool bHold);
