// DirectDraw on our platform layer: surfaces are memory buffers in the pixel
// format asked for, blits are done in software and presenting the primary
// surface hands the picture to the backend.
//
// One interface class serves every interface version the game uses:
// IDirectDraw, IDirectDraw2 and IDirectDraw4 are one class, and so are
// IDirectDrawSurface and IDirectDrawSurface4; the methods whose arguments
// differ between versions are overloaded. QueryInterface still answers each
// version's IID and counts the reference as a separate interface would.
//
// Records keep their field order. Those that hold a pointer (DDSURFACEDESC,
// DDSURFACEDESC2) are larger than on the old 32-bit platform: always set
// dwSize to sizeof(...), and write them to files field by field.
#pragma once

#include "win/windows.h"

// ---- Results ------------------------------------------------------------------
#define MAKE_DDHRESULT(code) MAKE_HRESULT(1, 0x876, code)

// Both are success codes, so SUCCEEDED() is true for DD_FALSE as well. Code that needs to tell a
// "no" answer from a "yes" must compare with DD_OK and not just test for failure.
#define DD_OK S_OK
#define DD_FALSE S_FALSE
// The stop value is 0, the same number as DD_OK. An enumeration callback that ends with "return
// DD_OK" therefore stops the enumeration after its first item; it has to return DDENUMRET_OK,
// which is 1, to see the rest.
#define DDENUMRET_CANCEL 0
#define DDENUMRET_OK 1

// The number in brackets is the low 16 bits of the result, under severity 1 and facility 0x876.
// Code 5 becomes 0x88760005, negative as an HRESULT, so FAILED() catches it.
#define DDERR_ALREADYINITIALIZED MAKE_DDHRESULT(5)
#define DDERR_CANNOTATTACHSURFACE MAKE_DDHRESULT(10)
#define DDERR_CANNOTDETACHSURFACE MAKE_DDHRESULT(20)
#define DDERR_CURRENTLYNOTAVAIL MAKE_DDHRESULT(40)
#define DDERR_EXCEPTION MAKE_DDHRESULT(55)
// An alias of the general COM code, not a value of facility 0x876. It can't be told apart from an
// E_FAIL that came from elsewhere; the same holds for the names below defined as E_INVALIDARG,
// E_OUTOFMEMORY and E_NOTIMPL.
#define DDERR_GENERIC E_FAIL
#define DDERR_HEIGHTALIGN MAKE_DDHRESULT(90)
#define DDERR_INCOMPATIBLEPRIMARY MAKE_DDHRESULT(95)
#define DDERR_INVALIDCAPS MAKE_DDHRESULT(100)
#define DDERR_INVALIDCLIPLIST MAKE_DDHRESULT(110)
#define DDERR_INVALIDMODE MAKE_DDHRESULT(120)
#define DDERR_INVALIDOBJECT MAKE_DDHRESULT(130)
#define DDERR_INVALIDPARAMS E_INVALIDARG
#define DDERR_INVALIDPIXELFORMAT MAKE_DDHRESULT(145)
#define DDERR_INVALIDRECT MAKE_DDHRESULT(150)
#define DDERR_LOCKEDSURFACES MAKE_DDHRESULT(160)
#define DDERR_NO3D MAKE_DDHRESULT(170)
#define DDERR_NOALPHAHW MAKE_DDHRESULT(180)
#define DDERR_NOCLIPLIST MAKE_DDHRESULT(205)
#define DDERR_NOCOLORCONVHW MAKE_DDHRESULT(210)
#define DDERR_NOCOOPERATIVELEVELSET MAKE_DDHRESULT(212)
#define DDERR_NOCOLORKEY MAKE_DDHRESULT(215)
#define DDERR_NOCOLORKEYHW MAKE_DDHRESULT(220)
#define DDERR_NODIRECTDRAWSUPPORT MAKE_DDHRESULT(222)
#define DDERR_NOEXCLUSIVEMODE MAKE_DDHRESULT(225)
#define DDERR_NOFLIPHW MAKE_DDHRESULT(230)
#define DDERR_NOGDI MAKE_DDHRESULT(240)
#define DDERR_NOMIRRORHW MAKE_DDHRESULT(250)
#define DDERR_NOTFOUND MAKE_DDHRESULT(255)
#define DDERR_NOOVERLAYHW MAKE_DDHRESULT(260)
#define DDERR_NORASTEROPHW MAKE_DDHRESULT(280)
#define DDERR_NOROTATIONHW MAKE_DDHRESULT(290)
#define DDERR_NOSTRETCHHW MAKE_DDHRESULT(310)
#define DDERR_NOT4BITCOLOR MAKE_DDHRESULT(316)
#define DDERR_NOT4BITCOLORINDEX MAKE_DDHRESULT(317)
#define DDERR_NOT8BITCOLOR MAKE_DDHRESULT(320)
#define DDERR_NOTEXTUREHW MAKE_DDHRESULT(330)
#define DDERR_NOVSYNCHW MAKE_DDHRESULT(335)
#define DDERR_NOZBUFFERHW MAKE_DDHRESULT(340)
#define DDERR_NOZOVERLAYHW MAKE_DDHRESULT(350)
#define DDERR_OUTOFCAPS MAKE_DDHRESULT(360)
#define DDERR_OUTOFMEMORY E_OUTOFMEMORY
#define DDERR_OUTOFVIDEOMEMORY MAKE_DDHRESULT(380)
#define DDERR_OVERLAYCANTCLIP MAKE_DDHRESULT(382)
#define DDERR_OVERLAYCOLORKEYONLYONEACTIVE MAKE_DDHRESULT(384)
#define DDERR_PALETTEBUSY MAKE_DDHRESULT(387)
#define DDERR_COLORKEYNOTSET MAKE_DDHRESULT(400)
#define DDERR_SURFACEALREADYATTACHED MAKE_DDHRESULT(410)
#define DDERR_SURFACEALREADYDEPENDENT MAKE_DDHRESULT(420)
#define DDERR_SURFACEBUSY MAKE_DDHRESULT(430)
#define DDERR_CANTLOCKSURFACE MAKE_DDHRESULT(435)
#define DDERR_SURFACEISOBSCURED MAKE_DDHRESULT(440)
// 450 is 0x1C2, so this result reads 0x887601C2 in a log. It is the state that KvMarkSurfacesLost
// puts surfaces into, and the cue for a caller to use Restore and then draw the contents again.
#define DDERR_SURFACELOST MAKE_DDHRESULT(450)
#define DDERR_SURFACENOTATTACHED MAKE_DDHRESULT(460)
#define DDERR_TOOBIGHEIGHT MAKE_DDHRESULT(470)
#define DDERR_TOOBIGSIZE MAKE_DDHRESULT(480)
#define DDERR_TOOBIGWIDTH MAKE_DDHRESULT(490)
#define DDERR_UNSUPPORTED E_NOTIMPL
#define DDERR_UNSUPPORTEDFORMAT MAKE_DDHRESULT(510)
#define DDERR_UNSUPPORTEDMASK MAKE_DDHRESULT(520)
#define DDERR_VERTICALBLANKINPROGRESS MAKE_DDHRESULT(537)
// 540 is 0x21C, which gives 0x8876021C. It reports a busy surface rather than a broken one: the
// caller may try again, or pass the WAIT flag of the method it calls.
#define DDERR_WASSTILLDRAWING MAKE_DDHRESULT(540)
#define DDERR_XALIGN MAKE_DDHRESULT(560)
#define DDERR_INVALIDDIRECTDRAWGUID MAKE_DDHRESULT(561)
#define DDERR_DIRECTDRAWALREADYCREATED MAKE_DDHRESULT(562)
#define DDERR_NODIRECTDRAWHW MAKE_DDHRESULT(563)
#define DDERR_PRIMARYSURFACEALREADYEXISTS MAKE_DDHRESULT(564)
#define DDERR_NOEMULATION MAKE_DDHRESULT(565)
#define DDERR_REGIONTOOSMALL MAKE_DDHRESULT(566)
#define DDERR_CLIPPERISUSINGHWND MAKE_DDHRESULT(567)
#define DDERR_NOCLIPPERATTACHED MAKE_DDHRESULT(568)
#define DDERR_NOHWND MAKE_DDHRESULT(569)
#define DDERR_HWNDSUBCLASSED MAKE_DDHRESULT(570)
#define DDERR_HWNDALREADYSET MAKE_DDHRESULT(571)
#define DDERR_NOPALETTEATTACHED MAKE_DDHRESULT(572)
#define DDERR_NOPALETTEHW MAKE_DDHRESULT(573)
#define DDERR_BLTFASTCANTCLIP MAKE_DDHRESULT(574)
#define DDERR_NOBLTHW MAKE_DDHRESULT(575)
#define DDERR_NODDROPSHW MAKE_DDHRESULT(576)
#define DDERR_OVERLAYNOTVISIBLE MAKE_DDHRESULT(577)
#define DDERR_NOOVERLAYDEST MAKE_DDHRESULT(578)
#define DDERR_INVALIDPOSITION MAKE_DDHRESULT(579)
#define DDERR_NOTAOVERLAYSURFACE MAKE_DDHRESULT(580)
#define DDERR_EXCLUSIVEMODEALREADYSET MAKE_DDHRESULT(581)
#define DDERR_NOTFLIPPABLE MAKE_DDHRESULT(582)
#define DDERR_CANTDUPLICATE MAKE_DDHRESULT(583)
#define DDERR_NOTLOCKED MAKE_DDHRESULT(584)
#define DDERR_CANTCREATEDC MAKE_DDHRESULT(585)
#define DDERR_NODC MAKE_DDHRESULT(586)
#define DDERR_WRONGMODE MAKE_DDHRESULT(587)
#define DDERR_IMPLICITLYCREATED MAKE_DDHRESULT(588)
#define DDERR_NOTPALETTIZED MAKE_DDHRESULT(589)
#define DDERR_UNSUPPORTEDMODE MAKE_DDHRESULT(590)
#define DDERR_NOMIPMAPHW MAKE_DDHRESULT(591)
#define DDERR_INVALIDSURFACETYPE MAKE_DDHRESULT(592)
#define DDERR_DCALREADYCREATED MAKE_DDHRESULT(620)
#define DDERR_CANTPAGELOCK MAKE_DDHRESULT(640)
#define DDERR_CANTPAGEUNLOCK MAKE_DDHRESULT(660)
#define DDERR_NOTPAGELOCKED MAKE_DDHRESULT(680)
// This value lies outside facility 0x876, so a test on the facility bits misses it. The cast is
// needed because the literal is unsigned while HRESULT is signed; without it, comparisons would
// mix the two.
#define DDERR_NOTINITIALIZED ((HRESULT)0x800401F0u)

// The name of a DirectDraw result ("DDERR_SURFACELOST"), or null for a code
// that is not one of the above.
const char* DDErrorName(HRESULT hr);

// ---- Capabilities --------------------------------------------------------------
#define DDSCAPS_ALPHA 0x00000002u
// These bits belong in dwCaps, and the DDSCAPS2_ bits further down belong in dwCaps2. The two sets
// overlap in value: 0x4 is BACKBUFFER here but HINTDYNAMIC there, and 0x10 is FLIP here but
// TEXTUREMANAGE there. A flag put in the wrong word is still accepted by the compiler and asks for
// something else.
#define DDSCAPS_BACKBUFFER 0x00000004u
#define DDSCAPS_COMPLEX 0x00000008u
#define DDSCAPS_FLIP 0x00000010u
#define DDSCAPS_FRONTBUFFER 0x00000020u
#define DDSCAPS_OFFSCREENPLAIN 0x00000040u
#define DDSCAPS_OVERLAY 0x00000080u
#define DDSCAPS_PALETTE 0x00000100u
#define DDSCAPS_PRIMARYSURFACE 0x00000200u
// The choice between system and video memory also decides the accounting: a card's dwVideoMemory
// is the budget for surfaces that are not in system memory.
#define DDSCAPS_SYSTEMMEMORY 0x00000800u
#define DDSCAPS_TEXTURE 0x00001000u
#define DDSCAPS_3DDEVICE 0x00002000u
#define DDSCAPS_VIDEOMEMORY 0x00004000u
#define DDSCAPS_VISIBLE 0x00008000u
#define DDSCAPS_WRITEONLY 0x00010000u
#define DDSCAPS_ZBUFFER 0x00020000u
#define DDSCAPS_OWNDC 0x00040000u
#define DDSCAPS_MIPMAP 0x00400000u
#define DDSCAPS_ALLOCONLOAD 0x04000000u
#define DDSCAPS_LOCALVIDMEM 0x10000000u
#define DDSCAPS_NONLOCALVIDMEM 0x20000000u

// For dwCaps2 of DDSCAPS2. The one-word DDSCAPS has no room for these, so a surface that needs
// them has to be described with DDSURFACEDESC2.
#define DDSCAPS2_HINTDYNAMIC 0x00000004u
#define DDSCAPS2_HINTSTATIC 0x00000008u
#define DDSCAPS2_TEXTUREMANAGE 0x00000010u
#define DDSCAPS2_OPAQUE 0x00000080u

#define DDCAPS_3D 0x00000001u
#define DDCAPS_BLT 0x00000040u
#define DDCAPS_BLTQUEUE 0x00000080u
#define DDCAPS_BLTSTRETCH 0x00000200u
#define DDCAPS_GDI 0x00000400u
#define DDCAPS_PALETTE 0x00008000u
#define DDCAPS_COLORKEY 0x00400000u
#define DDCAPS_BLTCOLORFILL 0x04000000u
#define DDCAPS_BANKSWITCHED 0x08000000u
#define DDCAPS_CANCLIP 0x20000000u
#define DDCAPS_CANCLIPSTRETCHED 0x40000000u
#define DDCAPS_CANBLTSYSMEM 0x80000000u

#define DDCAPS2_CERTIFIED 0x00000001u
#define DDCAPS2_NO2DDURING3DSCENE 0x00000002u
#define DDCAPS2_COLORCONTROLPRIMARY 0x00000080u
#define DDCAPS2_WIDESURFACES 0x00001000u
#define DDCAPS2_CANRENDERWINDOWED 0x00080000u

// A capability bit for dwCKeyCaps. It is a different number from DDCKEY_SRCBLT (0x8), which
// selects a key in SetColorKey, and from DDSD_CKSRCBLT (0x10000), which marks the key field of a
// description as filled in.
#define DDCKEYCAPS_SRCBLT 0x00000200u

// Bit depths as flags (render and Z-buffer depths of devices).
#define DDBD_1 0x00004000u
// The bits run against the depths: the deeper the format, the smaller the flag. Test them with &
// and don't compare them by size; a device that offers 16 and 32 bits has 0x400 | 0x100 = 0x500.
#define DDBD_2 0x00002000u
#define DDBD_4 0x00001000u
#define DDBD_8 0x00000800u
#define DDBD_16 0x00000400u
#define DDBD_24 0x00000200u
#define DDBD_32 0x00000100u

// ---- Surface descriptions -----------------------------------------------------
#define DDSD_CAPS 0x00000001u
// Each DDSD_ bit says that the matching field of a surface description holds a value. A field
// filled in without its bit counts as not given, so set both together.
#define DDSD_HEIGHT 0x00000002u
#define DDSD_WIDTH 0x00000004u
#define DDSD_PITCH 0x00000008u
#define DDSD_BACKBUFFERCOUNT 0x00000020u
#define DDSD_ZBUFFERBITDEPTH 0x00000040u
#define DDSD_ALPHABITDEPTH 0x00000080u
#define DDSD_LPSURFACE 0x00000800u
#define DDSD_PIXELFORMAT 0x00001000u
#define DDSD_CKDESTOVERLAY 0x00002000u
#define DDSD_CKDESTBLT 0x00004000u
#define DDSD_CKSRCOVERLAY 0x00008000u
#define DDSD_CKSRCBLT 0x00010000u
// DDSD_MIPMAPCOUNT, DDSD_ZBUFFERBITDEPTH and DDSD_REFRESHRATE refer to fields that share one
// union, so a description can carry one of the three values at a time. DDSD_PITCH and
// DDSD_LINEARSIZE share storage in the same way.
#define DDSD_MIPMAPCOUNT 0x00020000u
#define DDSD_REFRESHRATE 0x00040000u
#define DDSD_LINEARSIZE 0x00080000u
#define DDSD_TEXTURESTAGE 0x00100000u

// An addition to DDPF_RGB and not a format of its own: it says that dwRGBAlphaBitMask is valid
// too. A 4444 format has both flags, while 565 has DDPF_RGB alone.
#define DDPF_ALPHAPIXELS 0x00000001u
#define DDPF_ALPHA 0x00000002u
#define DDPF_FOURCC 0x00000004u
#define DDPF_PALETTEINDEXED4 0x00000008u
#define DDPF_PALETTEINDEXEDTO8 0x00000010u
#define DDPF_PALETTEINDEXED8 0x00000020u
#define DDPF_RGB 0x00000040u
#define DDPF_ZBUFFER 0x00000400u
#define DDPF_PALETTEINDEXED1 0x00000800u
#define DDPF_PALETTEINDEXED2 0x00001000u

struct DDSCAPS { DWORD dwCaps; };
typedef DDSCAPS* LPDDSCAPS;
struct DDSCAPS2 { DWORD dwCaps; DWORD dwCaps2; DWORD dwCaps3; DWORD dwCaps4; };
typedef DDSCAPS2* LPDDSCAPS2;

// A range of raw pixel values in the surface's own format, not of 0x00RRGGBB colours. For a single
// colour set both ends alike: pure green on a 565 surface is 0x07E0 in low and in high.
struct DDCOLORKEY { DWORD dwColorSpaceLowValue; DWORD dwColorSpaceHighValue; };
typedef DDCOLORKEY* LPDDCOLORKEY;

// dwFlags decides which name of each union is valid. With DDPF_RGB the fourth word is the bit
// count and the masks follow: 16, 0xF800, 0x07E0, 0x001F for 565. With DDPF_ZBUFFER the same word
// is the depth in bits, and the red and green mask words hold the stencil depth and the Z mask.
// Read dwFlags before any of them.
struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    union { DWORD dwRGBBitCount; DWORD dwZBufferBitDepth; DWORD dwAlphaBitDepth; };
    union { DWORD dwRBitMask; DWORD dwStencilBitDepth; };
    union { DWORD dwGBitMask; DWORD dwZBitMask; };
    DWORD dwBBitMask;
    union { DWORD dwRGBAlphaBitMask; DWORD dwRGBZBitMask; };
};
typedef DDPIXELFORMAT* LPDDPIXELFORMAT;
// Eight 32-bit words. The check catches a field added outside its union, which would also shift
// everything behind the format in the surface descriptions.
static_assert(sizeof(DDPIXELFORMAT) == 32, "DDPIXELFORMAT is 32 bytes");

// The nine words before lpSurface take 36 bytes. With 8-byte pointers the compiler pads to 40
// before the pointer and rounds the whole up to 120, against 108 with 4-byte pointers. That is why
// no fixed size is asserted here, unlike for the records without a pointer.
struct DDSURFACEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    union { LONG lPitch; DWORD dwLinearSize; };
    DWORD dwBackBufferCount;
    union { DWORD dwMipMapCount; DWORD dwZBufferBitDepth; DWORD dwRefreshRate; };
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    LPVOID lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};
typedef DDSURFACEDESC* LPDDSURFACEDESC;

// It matches DDSURFACEDESC field for field up to ddsCaps, where the four-word caps and
// dwTextureStage make it longer. Don't cast one to the other: code that fills in this record would
// write past the end of a DDSURFACEDESC.
struct DDSURFACEDESC2 {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    union { LONG lPitch; DWORD dwLinearSize; };
    DWORD dwBackBufferCount;
    union { DWORD dwMipMapCount; DWORD dwZBufferBitDepth; DWORD dwRefreshRate; };
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    LPVOID lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS2 ddsCaps;
    DWORD dwTextureStage;
};
typedef DDSURFACEDESC2* LPDDSURFACEDESC2;

// Driver and emulation capabilities (the 380-byte record of the old platform).
struct DDCAPS {
    // Both records passed to IDirectDraw::GetCaps are of this type, so each needs its own dwSize
    // before the call.
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCKeyCaps;
    DWORD dwFXCaps;
    DWORD dwFXAlphaCaps;
    DWORD dwPalCaps;
    DWORD dwSVCaps;
    DWORD dwAlphaBltConstBitDepths;
    DWORD dwAlphaBltPixelBitDepths;
    DWORD dwAlphaBltSurfaceBitDepths;
    DWORD dwAlphaOverlayConstBitDepths;
    DWORD dwAlphaOverlayPixelBitDepths;
    DWORD dwAlphaOverlaySurfaceBitDepths;
    DWORD dwZBufferBitDepths;
    DWORD dwVidMemTotal;
    DWORD dwVidMemFree;
    DWORD dwMaxVisibleOverlays;
    DWORD dwCurrVisibleOverlays;
    DWORD dwNumFourCCCodes;
    DWORD dwAlignBoundarySrc;
    DWORD dwAlignSizeSrc;
    DWORD dwAlignBoundaryDest;
    DWORD dwAlignSizeDest;
    DWORD dwAlignStrideAlign;
    // Eight words give 256 bits, enough for one bit for each possible raster operation code. The
    // Rops arrays of the other groups have the same layout.
    DWORD dwRops[8];
    DDSCAPS ddsOldCaps;
    DWORD dwMinOverlayStretch;
    DWORD dwMaxOverlayStretch;
    DWORD dwMinLiveVideoStretch;
    DWORD dwMaxLiveVideoStretch;
    DWORD dwMinHwCodecStretch;
    DWORD dwMaxHwCodecStretch;
    DWORD dwReserved1;
    DWORD dwReserved2;
    DWORD dwReserved3;
    // From here the groups SVB, VSB, SSB and NLVB repeat the Caps, CKeyCaps, FXCaps and Rops
    // fields for other pairs of source and destination memory. dwSVBCaps2 stands apart from its
    // group, after the video port counts, so the groups can't be walked as an array of equal
    // records.
    DWORD dwSVBCaps;
    DWORD dwSVBCKeyCaps;
    DWORD dwSVBFXCaps;
    DWORD dwSVBRops[8];
    DWORD dwVSBCaps;
    DWORD dwVSBCKeyCaps;
    DWORD dwVSBFXCaps;
    DWORD dwVSBRops[8];
    DWORD dwSSBCaps;
    DWORD dwSSBCKeyCaps;
    DWORD dwSSBFXCaps;
    DWORD dwSSBRops[8];
    DWORD dwMaxVideoPorts;
    DWORD dwCurrVideoPorts;
    DWORD dwSVBCaps2;
    DWORD dwNLVBCaps;
    DWORD dwNLVBCaps2;
    DWORD dwNLVBCKeyCaps;
    DWORD dwNLVBFXCaps;
    DWORD dwNLVBRops[8];
    DDSCAPS2 ddsCaps;
};
typedef DDCAPS* LPDDCAPS;
// 95 words without a pointer, so the size is the same for 32-bit and 64-bit builds.
static_assert(sizeof(DDCAPS) == 380, "DDCAPS is 380 bytes");

// ---- Blits, locks, flips ----------------------------------------------------------
#define DDBLT_COLORFILL 0x00000400u
#define DDBLT_DDFX 0x00000800u
// KEYSRC takes the colour key stored in the source surface by SetColorKey; KEYSRCOVERRIDE takes
// ddckSrcColorkey from the DDBLTFX record instead, so that flag needs a record to be passed.
#define DDBLT_KEYDEST 0x00002000u
#define DDBLT_KEYSRC 0x00008000u
#define DDBLT_KEYSRCOVERRIDE 0x00010000u
#define DDBLT_WAIT 0x01000000u
#define DDBLT_DEPTHFILL 0x02000000u

// Zero, so it can't be tested with &: BltFast works without a key when neither colour key bit is
// set.
#define DDBLTFAST_NOCOLORKEY 0x00000000u
#define DDBLTFAST_SRCCOLORKEY 0x00000001u
#define DDBLTFAST_DESTCOLORKEY 0x00000002u
// The WAIT flags differ from method to method. This one is 0x10, which means DDLOCK_READONLY to
// Lock, while DDBLT_WAIT is 0x01000000 and the flags for Lock and Flip are 1.
#define DDBLTFAST_WAIT 0x00000010u

struct DDBLTFX {
    DWORD dwSize;
    DWORD dwDDFX;
    DWORD dwROP;
    DWORD dwDDROP;
    DWORD dwRotationAngle;
    DWORD dwZBufferOpCode;
    DWORD dwZBufferLow;
    DWORD dwZBufferHigh;
    DWORD dwZBufferBaseDest;
    DWORD dwZDestConstBitDepth;
    DWORD dwZDestConst;
    DWORD dwZSrcConstBitDepth;
    DWORD dwZSrcConst;
    DWORD dwAlphaEdgeBlendBitDepth;
    DWORD dwAlphaEdgeBlend;
    DWORD dwReserved;
    DWORD dwAlphaDestConstBitDepth;
    DWORD dwAlphaDestConst;
    DWORD dwAlphaSrcConstBitDepth;
    DWORD dwAlphaSrcConst;
    // One word with a meaning set by the blit flags: a colour with DDBLT_COLORFILL, a depth with
    // DDBLT_DEPTHFILL. The colour is a raw pixel of the destination's format, so red is 0xF800 on
    // a 565 surface and 0x00FF0000 on an 888 one.
    union { DWORD dwFillColor; DWORD dwFillDepth; DWORD dwFillPixel; };
    DDCOLORKEY ddckDestColorkey;
    DDCOLORKEY ddckSrcColorkey;
};
typedef DDBLTFX* LPDDBLTFX;
static_assert(sizeof(DDBLTFX) == 100, "DDBLTFX is 100 bytes");

#define DDLOCK_SURFACEMEMORYPTR 0x00000000u
#define DDLOCK_WAIT 0x00000001u
#define DDLOCK_EVENT 0x00000002u
#define DDLOCK_READONLY 0x00000010u
#define DDLOCK_WRITEONLY 0x00000020u
#define DDLOCK_NOSYSLOCK 0x00000800u

#define DDFLIP_WAIT 0x00000001u

// GetBltStatus and GetFlipStatus ask with the same two numbers: the CAN form whether a new
// operation could start now, the DONE form whether the last one has finished. The answer comes
// back as the HRESULT, DD_OK or DDERR_WASSTILLDRAWING.
#define DDGBS_CANBLT 0x00000001u
#define DDGBS_ISBLTDONE 0x00000002u
#define DDGFS_CANFLIP 0x00000001u
#define DDGFS_ISFLIPDONE 0x00000002u

#define DDCKEY_COLORSPACE 0x00000001u
#define DDCKEY_DESTBLT 0x00000002u
#define DDCKEY_DESTOVERLAY 0x00000004u
#define DDCKEY_SRCBLT 0x00000008u
#define DDCKEY_SRCOVERLAY 0x00000010u

// ---- Cooperative levels, modes, enumeration ------------------------------------------
#define DDSCL_FULLSCREEN 0x00000001u
#define DDSCL_ALLOWREBOOT 0x00000002u
#define DDSCL_NOWINDOWCHANGES 0x00000004u
#define DDSCL_NORMAL 0x00000008u
// DirectDraw accepts exclusive mode together with DDSCL_FULLSCREEN, so the two are passed as a
// pair (0x11). DDSCL_NORMAL is the windowed alternative.
#define DDSCL_EXCLUSIVE 0x00000010u
#define DDSCL_ALLOWMODEX 0x00000040u
#define DDSCL_MULTITHREADED 0x00000400u
#define DDSCL_FPUSETUP 0x00000800u

#define DDEDM_REFRESHRATES 0x00000001u

// ---- Palettes -------------------------------------------------------------------
#define DDPCAPS_4BIT 0x00000001u
// Not the same as DDPCAPS_8BIT: this flag concerns the size of an entry, that one the number of
// entries. An 8-bit palette has 256 entries and a 4-bit one has 16, and the array given to
// CreatePalette must be that long.
#define DDPCAPS_8BITENTRIES 0x00000002u
#define DDPCAPS_8BIT 0x00000004u
#define DDPCAPS_INITIALIZE 0x00000008u
#define DDPCAPS_PRIMARYSURFACE 0x00000010u
#define DDPCAPS_ALLOW256 0x00000040u

#ifndef KV_PALETTEENTRY_DEFINED
#define KV_PALETTEENTRY_DEFINED
// The macro around this lets another header supply the same record, whichever is included first,
// so two definitions must agree field for field. Red is the first byte: on a little-endian machine
// the entry 10 20 30 00 (hex) reads as 0x00302010, the reverse of the 0x00RRGGBB that
// KvConvertTo32 writes. Build the colour from the fields rather than copying the word.
struct PALETTEENTRY { BYTE peRed; BYTE peGreen; BYTE peBlue; BYTE peFlags; };
typedef PALETTEENTRY* LPPALETTEENTRY;
#endif

// ---- Colour control ---------------------------------------------------------------
#define DDCOLOR_BRIGHTNESS 0x00000001u
#define DDCOLOR_CONTRAST 0x00000002u
#define DDCOLOR_HUE 0x00000004u
#define DDCOLOR_SATURATION 0x00000008u
#define DDCOLOR_SHARPNESS 0x00000010u
#define DDCOLOR_GAMMA 0x00000020u
#define DDCOLOR_COLORENABLE 0x00000040u

struct DDCOLORCONTROL {
    DWORD dwSize;
    DWORD dwFlags;
    LONG lBrightness;
    LONG lContrast;
    LONG lHue;
    LONG lSaturation;
    LONG lSharpness;
    LONG lGamma;
    LONG lColorEnable;
    DWORD dwReserved1;
};
typedef DDCOLORCONTROL* LPDDCOLORCONTROL;
static_assert(sizeof(DDCOLORCONTROL) == 40, "DDCOLORCONTROL is 40 bytes");

// ---- Interface identifiers ----------------------------------------------------------
extern const IID IID_IDirectDraw;
extern const IID IID_IDirectDraw2;
extern const IID IID_IDirectDraw4;
extern const IID IID_IDirectDrawSurface;
extern const IID IID_IDirectDrawSurface2;
extern const IID IID_IDirectDrawSurface3;
extern const IID IID_IDirectDrawSurface4;
extern const IID IID_IDirectDrawPalette;
extern const IID IID_IDirectDrawClipper;
extern const IID IID_IDirectDrawColorControl;

// ---- Interfaces ---------------------------------------------------------------------
struct IDirectDraw;
struct IDirectDrawSurface;
struct IDirectDrawPalette;
struct IDirectDrawClipper;
struct IDirectDrawColorControl;
// Being aliases, these give no type check between versions and can't be used to overload. The
// overloads below are told apart by their record types instead, such as DDSURFACEDESC against
// DDSURFACEDESC2.
typedef IDirectDraw IDirectDraw2;
typedef IDirectDraw IDirectDraw4;
typedef IDirectDrawSurface IDirectDrawSurface2;
typedef IDirectDrawSurface IDirectDrawSurface3;
typedef IDirectDrawSurface IDirectDrawSurface4;
typedef IDirectDraw* LPDIRECTDRAW;
typedef IDirectDraw* LPDIRECTDRAW2;
typedef IDirectDraw* LPDIRECTDRAW4;
typedef IDirectDrawSurface* LPDIRECTDRAWSURFACE;
typedef IDirectDrawSurface* LPDIRECTDRAWSURFACE2;
typedef IDirectDrawSurface* LPDIRECTDRAWSURFACE3;
typedef IDirectDrawSurface* LPDIRECTDRAWSURFACE4;
typedef IDirectDrawPalette* LPDIRECTDRAWPALETTE;
typedef IDirectDrawClipper* LPDIRECTDRAWCLIPPER;
typedef IDirectDrawColorControl* LPDIRECTDRAWCOLORCONTROL;

// The type of the description parameter is what selects the EnumDisplayModes overload, so a null
// filter there is not ambiguous. Return DDENUMRET_OK or DDENUMRET_CANCEL, not a general result
// code.
typedef HRESULT (*LPDDENUMMODESCALLBACK)(LPDDSURFACEDESC desc, LPVOID context);
typedef HRESULT (*LPDDENUMMODESCALLBACK2)(LPDDSURFACEDESC2 desc, LPVOID context);
typedef HRESULT (*LPDDENUMSURFACESCALLBACK)(LPDIRECTDRAWSURFACE surface, LPDDSURFACEDESC desc, LPVOID context);
typedef BOOL (*LPDDENUMCALLBACKA)(GUID* guid, LPSTR description, LPSTR name, LPVOID context);
typedef LPDDENUMCALLBACKA LPDDENUMCALLBACK;

struct IDirectDrawPalette : IUnknown {
    virtual HRESULT GetCaps(LPDWORD pCaps) = 0;
    // The range runs from base to base + count - 1, and entries must have room for count records.
    // SetEntries reads its array by the same rule, with its first record going to index start.
    virtual HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, LPPALETTEENTRY entries) = 0;
    virtual HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, LPPALETTEENTRY entries) = 0;
};

struct IDirectDrawClipper : IUnknown {
    virtual HRESULT GetHWnd(HWND* pHwnd) = 0;
    virtual HRESULT SetHWnd(DWORD flags, HWND hwnd) = 0;
};

// Answered as unsupported: the layer has no colour controls.
struct IDirectDrawColorControl : IUnknown {
    virtual HRESULT GetColorControls(LPDDCOLORCONTROL controls) = 0;
    virtual HRESULT SetColorControls(LPDDCOLORCONTROL controls) = 0;
};

struct IDirectDrawSurface : IUnknown {
    virtual HRESULT AddAttachedSurface(LPDIRECTDRAWSURFACE surface) = 0;
    virtual HRESULT DeleteAttachedSurface(DWORD flags, LPDIRECTDRAWSURFACE surface) = 0;
    // A stretching blit: the two rectangles may differ in size, and a null rectangle stands for
    // the whole surface. A fill has no source, so src is null then and the value comes from fx.
    virtual HRESULT Blt(LPRECT destRect, LPDIRECTDRAWSURFACE src, LPRECT srcRect, DWORD flags, LPDDBLTFX fx) = 0;
    // There is no destination rectangle: the size is that of the source rectangle, so nothing is
    // stretched. x and y are unsigned, so a position of -5 would arrive as 4294967291; clip at the
    // left and top edges before calling, or use Blt.
    virtual HRESULT BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE src, LPRECT srcRect, DWORD trans) = 0;
    // Flipping exchanges the memory behind the surfaces of the chain, while the interface pointers
    // keep their roles. Memory obtained earlier through KvGetSurfaceMemory must be fetched again
    // afterwards.
    virtual HRESULT Flip(LPDIRECTDRAWSURFACE target, DWORD flags) = 0;
    virtual HRESULT GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* ppSurface) = 0;
    // A literal null for caps fits both overloads and doesn't compile; cast it or pass a record.
    // By the COM rule, the surface handed back carries a reference that the caller releases.
    virtual HRESULT GetAttachedSurface(LPDDSCAPS2 caps, LPDIRECTDRAWSURFACE* ppSurface) = 0;
    virtual HRESULT GetBltStatus(DWORD flags) = 0;
    virtual HRESULT GetFlipStatus(DWORD flags) = 0;
    virtual HRESULT GetCaps(LPDDSCAPS caps) = 0;
    virtual HRESULT GetCaps(LPDDSCAPS2 caps) = 0;
    virtual HRESULT GetClipper(LPDIRECTDRAWCLIPPER* ppClipper) = 0;
    virtual HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) = 0;
    virtual HRESULT GetColorKey(DWORD flags, LPDDCOLORKEY key) = 0;
    virtual HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) = 0;
    // Pair a successful call with ReleaseDC on the same surface, and finish GDI drawing before
    // locking or blitting it.
    virtual HRESULT GetDC(HDC* phdc) = 0;
    virtual HRESULT ReleaseDC(HDC hdc) = 0;
    virtual HRESULT GetPalette(LPDIRECTDRAWPALETTE* ppPalette) = 0;
    virtual HRESULT SetPalette(LPDIRECTDRAWPALETTE palette) = 0;
    virtual HRESULT GetPixelFormat(LPDDPIXELFORMAT format) = 0;
    virtual HRESULT GetSurfaceDesc(LPDDSURFACEDESC desc) = 0;
    virtual HRESULT GetSurfaceDesc(LPDDSURFACEDESC2 desc) = 0;
    virtual HRESULT IsLost() = 0;
    // The rectangle, when given, must lie inside the surface; lpSurface then
    // points at its top-left pixel. The event handle is not used.
    virtual HRESULT Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) = 0;
    // Set dwSize first. Step from row to row by lPitch, which is in bytes and may exceed the
    // width: on a 16-bit surface pixel (x, y) is at lpSurface + y * lPitch + x * 2. With a
    // rectangle, x and y count from its corner. A literal null for desc would be ambiguous between
    // the overloads.
    virtual HRESULT Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE event) = 0;
    // An untyped pointer lets one method serve both older callers, who pass the lpSurface they
    // got, and newer ones, who pass the locked rectangle.
    virtual HRESULT Unlock(LPVOID pointerOrRect) = 0;
    // Gives a lost surface its memory back but not its picture, so the caller has to fill it
    // again. Pointers taken before the call are no longer valid.
    virtual HRESULT Restore() = 0;
    // As with other COM getters, the pointer handed back is the caller's to release, in contrast
    // to KvGetSurfaceOwner, which adds no reference.
    virtual HRESULT GetDDInterface(LPVOID* ppDD) = 0;
    virtual HRESULT PageLock(DWORD flags) = 0;
    virtual HRESULT PageUnlock(DWORD flags) = 0;
};

struct IDirectDraw : IUnknown {
    virtual HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* ppClipper, IUnknown* outer) = 0;
    virtual HRESULT CreatePalette(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* ppPalette, IUnknown* outer) = 0;
    virtual HRESULT CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* ppSurface, IUnknown* outer) = 0;
    virtual HRESULT CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE* ppSurface, IUnknown* outer) = 0;
    virtual HRESULT EnumDisplayModes(DWORD flags, LPDDSURFACEDESC filter, LPVOID context, LPDDENUMMODESCALLBACK callback) = 0;
    virtual HRESULT EnumDisplayModes(DWORD flags, LPDDSURFACEDESC2 filter, LPVOID context, LPDDENUMMODESCALLBACK2 callback) = 0;
    virtual HRESULT FlipToGDISurface() = 0;
    // The first record takes the card's own capabilities (caps in KvDisplayCard), the second those
    // of the emulation layer (helCaps).
    virtual HRESULT GetCaps(LPDDCAPS driverCaps, LPDDCAPS helCaps) = 0;
    virtual HRESULT GetDisplayMode(LPDDSURFACEDESC desc) = 0;
    virtual HRESULT GetDisplayMode(LPDDSURFACEDESC2 desc) = 0;
    // The answer depends on the caps asked about: for DDSCAPS_TEXTURE it comes from the card's
    // dwTextureMemory, which is set independently of dwVideoMemory.
    virtual HRESULT GetAvailableVidMem(LPDDSCAPS caps, LPDWORD total, LPDWORD free) = 0;
    virtual HRESULT GetAvailableVidMem(LPDDSCAPS2 caps, LPDWORD total, LPDWORD free) = 0;
    // Returns to the desktop mode of the device description in force, not to the mode set before
    // the last SetDisplayMode.
    virtual HRESULT RestoreDisplayMode() = 0;
    virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) = 0;
    // The default arguments let the three-argument call of the first interface version share this
    // method with the five-argument one. They are taken from the static type of the pointer, so an
    // overriding class should not declare different ones.
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD refreshRate = 0, DWORD flags = 0) = 0;
    virtual HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) = 0;
    virtual HRESULT RestoreAllSurfaces() = 0;
};

// Enumerates the display drivers of the device description: the primary
// display first (null GUID), then each further card. The callback returns
// DDENUMRET_OK to go on.
HRESULT DirectDrawEnumerate(LPDDENUMCALLBACKA callback, LPVOID context);
// A real function and not a macro for DirectDrawEnumerate, so both names need a definition.
HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context);
// Creates the DirectDraw object of a driver (null: the primary display).
HRESULT DirectDrawCreate(GUID* guid, LPDIRECTDRAW* ppDD, IUnknown* outer);
// Needs no DirectDraw object, unlike IDirectDraw::CreateClipper; the clipper is attached
// afterwards with SetClipper on a surface.
HRESULT DirectDrawCreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* ppClipper, IUnknown* outer);
