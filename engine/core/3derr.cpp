// Error reporters, error texts, the error context of display set-up and ThrowError.
#include "3derr.h"
#include "GameHooks.h"

#include "win/windows.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdarg>
#include <cstring>

namespace {

constexpr HRESULT_T Code(uint32_t v) { return static_cast<HRESULT_T>(v); }
constexpr HRESULT_T DD(uint32_t c) { return Code(0x88760000u | c); }
constexpr HRESULT_T DS(uint32_t c) { return Code(0x88780000u | c); }
constexpr HRESULT_T DP(uint32_t c) { return Code(0x88770000u | c); }
constexpr HRESULT_T Win32(uint32_t c) { return Code(0x80070000u | c); }

constexpr HRESULT_T kFail = Code(0x80004005u);
constexpr HRESULT_T kInvalidArg = Code(0x80070057u);
constexpr HRESULT_T kOutOfMemory = Code(0x8007000Eu);
constexpr HRESULT_T kNotImpl = Code(0x80004001u);
constexpr HRESULT_T kNoInterface = Code(0x80004002u);
constexpr HRESULT_T kPending = Code(0x8000000Au);
constexpr HRESULT_T kNotInitialized = Code(0x800401F0u);
constexpr HRESULT_T kNoAggregation = Code(0x80040110u);
constexpr HRESULT_T kAccessDenied = Code(0x80070005u);
constexpr HRESULT_T kClassNotReg = Code(0x80040154u);

struct NamedCode {
    HRESULT_T hr;
    const char* pszName;
};

const NamedCode kDDNames[] = {
    {DD(5), "DDERR_ALREADYINITIALIZED"},
    {DD(574), "DDERR_BLTFASTCANTCLIP"},
    {DD(10), "DDERR_CANNOTATTACHSURFACE"},
    {DD(20), "DDERR_CANNOTDETACHSURFACE"},
    {DD(585), "DDERR_CANTCREATEDC"},
    {DD(583), "DDERR_CANTDUPLICATE"},
    {DD(435), "DDERR_CANTLOCKSURFACE"},
    {DD(640), "DDERR_CANTPAGELOCK"},
    {DD(660), "DDERR_CANTPAGEUNLOCK"},
    {DD(567), "DDERR_CLIPPERISUSINGHWND"},
    {DD(400), "DDERR_COLORKEYNOTSET"},
    {DD(40), "DDERR_CURRENTLYNOTAVAIL"},
    {DD(620), "DDERR_DCALREADYCREATED"},
    {DD(562), "DDERR_DIRECTDRAWALREADYCREATED"},
    {DD(55), "DDERR_EXCEPTION"},
    {DD(581), "DDERR_EXCLUSIVEMODEALREADYSET"},
    {kFail, "DDERR_GENERIC"},
    {DD(90), "DDERR_HEIGHTALIGN"},
    {DD(571), "DDERR_HWNDALREADYSET"},
    {DD(570), "DDERR_HWNDSUBCLASSED"},
    {DD(588), "DDERR_IMPLICITLYCREATED"},
    {DD(95), "DDERR_INCOMPATIBLEPRIMARY"},
    {DD(100), "DDERR_INVALIDCAPS"},
    {DD(110), "DDERR_INVALIDCLIPLIST"},
    {DD(561), "DDERR_INVALIDDIRECTDRAWGUID"},
    {DD(120), "DDERR_INVALIDMODE"},
    {DD(130), "DDERR_INVALIDOBJECT"},
    {kInvalidArg, "DDERR_INVALIDPARAMS"},
    {DD(145), "DDERR_INVALIDPIXELFORMAT"},
    {DD(579), "DDERR_INVALIDPOSITION"},
    {DD(150), "DDERR_INVALIDRECT"},
    {DD(592), "DDERR_INVALIDSURFACETYPE"},
    {DD(160), "DDERR_LOCKEDSURFACES"},
    {DD(170), "DDERR_NO3D"},
    {DD(180), "DDERR_NOALPHAHW"},
    {DD(575), "DDERR_NOBLTHW"},
    {DD(205), "DDERR_NOCLIPLIST"},
    {DD(568), "DDERR_NOCLIPPERATTACHED"},
    {DD(210), "DDERR_NOCOLORCONVHW"},
    {DD(215), "DDERR_NOCOLORKEY"},
    {DD(220), "DDERR_NOCOLORKEYHW"},
    {DD(212), "DDERR_NOCOOPERATIVELEVELSET"},
    {DD(586), "DDERR_NODC"},
    {DD(576), "DDERR_NODDROPSHW"},
    {DD(563), "DDERR_NODIRECTDRAWHW"},
    {DD(222), "DDERR_NODIRECTDRAWSUPPORT"},
    {DD(565), "DDERR_NOEMULATION"},
    {DD(225), "DDERR_NOEXCLUSIVEMODE"},
    {DD(230), "DDERR_NOFLIPHW"},
    {DD(240), "DDERR_NOGDI"},
    {DD(569), "DDERR_NOHWND"},
    {DD(591), "DDERR_NOMIPMAPHW"},
    {DD(250), "DDERR_NOMIRRORHW"},
    {DD(578), "DDERR_NOOVERLAYDEST"},
    {DD(260), "DDERR_NOOVERLAYHW"},
    {DD(572), "DDERR_NOPALETTEATTACHED"},
    {DD(573), "DDERR_NOPALETTEHW"},
    {DD(280), "DDERR_NORASTEROPHW"},
    {DD(290), "DDERR_NOROTATIONHW"},
    {DD(310), "DDERR_NOSTRETCHHW"},
    {DD(316), "DDERR_NOT4BITCOLOR"},
    {DD(317), "DDERR_NOT4BITCOLORINDEX"},
    {DD(320), "DDERR_NOT8BITCOLOR"},
    {DD(580), "DDERR_NOTAOVERLAYSURFACE"},
    {DD(330), "DDERR_NOTEXTUREHW"},
    {DD(582), "DDERR_NOTFLIPPABLE"},
    {DD(255), "DDERR_NOTFOUND"},
    {kNotInitialized, "DDERR_NOTINITIALIZED"},
    {DD(584), "DDERR_NOTLOCKED"},
    {DD(680), "DDERR_NOTPAGELOCKED"},
    {DD(589), "DDERR_NOTPALETTIZED"},
    {DD(335), "DDERR_NOVSYNCHW"},
    {DD(340), "DDERR_NOZBUFFERHW"},
    {DD(350), "DDERR_NOZOVERLAYHW"},
    {DD(360), "DDERR_OUTOFCAPS"},
    {kOutOfMemory, "DDERR_OUTOFMEMORY"},
    {DD(380), "DDERR_OUTOFVIDEOMEMORY"},
    {DD(382), "DDERR_OVERLAYCANTCLIP"},
    {DD(384), "DDERR_OVERLAYCOLORKEYONLYONEACTIVE"},
    {DD(577), "DDERR_OVERLAYNOTVISIBLE"},
    {DD(387), "DDERR_PALETTEBUSY"},
    {DD(564), "DDERR_PRIMARYSURFACEALREADYEXISTS"},
    {DD(566), "DDERR_REGIONTOOSMALL"},
    {DD(410), "DDERR_SURFACEALREADYATTACHED"},
    {DD(420), "DDERR_SURFACEALREADYDEPENDENT"},
    {DD(430), "DDERR_SURFACEBUSY"},
    {DD(440), "DDERR_SURFACEISOBSCURED"},
    {DD(450), "DDERR_SURFACELOST"},
    {DD(460), "DDERR_SURFACENOTATTACHED"},
    {DD(470), "DDERR_TOOBIGHEIGHT"},
    {DD(480), "DDERR_TOOBIGSIZE"},
    {DD(490), "DDERR_TOOBIGWIDTH"},
    {kNotImpl, "DDERR_UNSUPPORTED"},
    {DD(510), "DDERR_UNSUPPORTEDFORMAT"},
    {DD(520), "DDERR_UNSUPPORTEDMASK"},
    {DD(590), "DDERR_UNSUPPORTEDMODE"},
    {DD(537), "DDERR_VERTICALBLANKINPROGRESS"},
    {DD(540), "DDERR_WASSTILLDRAWING"},
    {DD(587), "DDERR_WRONGMODE"},
    {DD(560), "DDERR_XALIGN"},
};
static_assert(sizeof(kDDNames) / sizeof(kDDNames[0]) == 100);

const NamedCode kDSNames[] = {
    {DS(10), "DSERR_ALLOCATED"},
    {DS(130), "DSERR_ALREADYINITIALIZED"},
    {DS(100), "DSERR_BADFORMAT"},
    {DS(150), "DSERR_BUFFERLOST"},
    {DS(30), "DSERR_CONTROLUNAVAIL"},
    {kFail, "DSERR_GENERIC"},
    {DS(50), "DSERR_INVALIDCALL"},
    {kInvalidArg, "DSERR_INVALIDPARAM"},
    {kNoAggregation, "DSERR_NOAGGREGATION"},
    {DS(120), "DSERR_NODRIVER"},
    {DS(160), "DSERR_OTHERAPPHASPRIO"},
    {kOutOfMemory, "DSERR_OUTOFMEMORY"},
    {DS(70), "DSERR_PRIOLEVELNEEDED"},
    {DS(170), "DSERR_UNINITIALIZED"},
    {kNotImpl, "DSERR_UNSUPPORTED"},
};
static_assert(sizeof(kDSNames) / sizeof(kDSNames[0]) == 15);

const NamedCode kD3DNames[] = {
    {DD(700), "D3DERR_BADMAJORVERSION"},
    {DD(701), "D3DERR_BADMINORVERSION"},
    {DD(710), "D3DERR_EXECUTE_CREATE_FAILED"},
    {DD(711), "D3DERR_EXECUTE_DESTROY_FAILED"},
    {DD(712), "D3DERR_EXECUTE_LOCK_FAILED"},
    {DD(713), "D3DERR_EXECUTE_UNLOCK_FAILED"},
    {DD(714), "D3DERR_EXECUTE_LOCKED"},
    {DD(715), "D3DERR_EXECUTE_NOT_LOCKED"},
    {DD(716), "D3DERR_EXECUTE_FAILED"},
    {DD(717), "D3DERR_EXECUTE_CLIPPED_FAILED"},
    {DD(720), "D3DERR_TEXTURE_NO_SUPPORT"},
    {DD(721), "D3DERR_TEXTURE_CREATE_FAILED"},
    {DD(722), "D3DERR_TEXTURE_DESTROY_FAILED"},
    {DD(723), "D3DERR_TEXTURE_LOCK_FAILED"},
    {DD(724), "D3DERR_TEXTURE_UNLOCK_FAILED"},
    {DD(725), "D3DERR_TEXTURE_LOAD_FAILED"},
    {DD(726), "D3DERR_TEXTURE_SWAP_FAILED"},
    {DD(727), "D3DERR_TEXTURE_LOCKED"},
    {DD(728), "D3DERR_TEXTURE_NOT_LOCKED"},
    {DD(729), "D3DERR_TEXTURE_GETSURF_FAILED"},
    {DD(730), "D3DERR_MATRIX_CREATE_FAILED"},
    {DD(731), "D3DERR_MATRIX_DESTROY_FAILED"},
    {DD(732), "D3DERR_MATRIX_SETDATA_FAILED"},
    {DD(733), "D3DERR_MATRIX_GETDATA_FAILED"},
    {DD(734), "D3DERR_SETVIEWPORTDATA_FAILED"},
    {DD(740), "D3DERR_MATERIAL_CREATE_FAILED"},
    {DD(741), "D3DERR_MATERIAL_DESTROY_FAILED"},
    {DD(742), "D3DERR_MATERIAL_SETDATA_FAILED"},
    {DD(743), "D3DERR_MATERIAL_GETDATA_FAILED"},
    {DD(750), "D3DERR_LIGHT_SET_FAILED"},
    {DD(760), "D3DERR_SCENE_IN_SCENE"},
    {DD(761), "D3DERR_SCENE_NOT_IN_SCENE"},
    {DD(762), "D3DERR_SCENE_BEGIN_FAILED"},
    {DD(763), "D3DERR_SCENE_END_FAILED"},
};
static_assert(sizeof(kD3DNames) / sizeof(kD3DNames[0]) == 34);

const NamedCode kDINames[] = {
    {Code(1), "DI_NOTATTACHED"},
    {kAccessDenied, "DIERR_ACQUIRED"},
    {Win32(1247), "DIERR_ALREADYINITIALIZED"},
    {Win32(119), "DIERR_BADDRIVERVER"},
    {Win32(1151), "DIERR_BETADIRECTINPUTVERSION"},
    {kClassNotReg, "DIERR_DEVICENOTREG"},
    {kFail, "DIERR_GENERIC"},
    {Win32(30), "DIERR_INPUTLOST"},
    {kInvalidArg, "DIERR_INVALIDPARAM"},
    {kNoAggregation, "DIERR_NOAGGREGATION"},
    {kNoInterface, "DIERR_NOINTERFACE"},
    {Win32(12), "DIERR_NOTACQUIRED"},
    {Win32(21), "DIERR_NOTINITIALIZED"},
    {Win32(2), "DIERR_OBJECTNOTFOUND"},
    {Win32(1150), "DIERR_OLDDIRECTINPUTVERSION"},
    {kAccessDenied, "DIERR_OTHERAPPHASPRIO"},
    {kOutOfMemory, "DIERR_OUTOFMEMORY"},
    {kNotImpl, "DIERR_UNSUPPORTED"},
};
static_assert(sizeof(kDINames) / sizeof(kDINames[0]) == 18);

// Names of the DirectPlay codes, padded with blanks to 32 columns.
const NamedCode kDPTexts[] = {
    {Code(0), "DP_OK                           "},
    {DP(5), "DPERR_ALREADYINITIALIZED        "},
    {DP(10), "DPERR_ACCESSDENIED              "},
    {DP(20), "DPERR_ACTIVEPLAYERS             "},
    {DP(30), "DPERR_BUFFERTOOSMALL            "},
    {DP(40), "DPERR_CANTADDPLAYER             "},
    {DP(50), "DPERR_CANTCREATEGROUP           "},
    {DP(60), "DPERR_CANTCREATEPLAYER          "},
    {DP(70), "DPERR_CANTCREATESESSION         "},
    {DP(80), "DPERR_CAPSNOTAVAILABLEYET       "},
    {DP(90), "DPERR_EXCEPTION                 "},
    {kFail, "DPERR_GENERIC                   "},
    {DP(120), "DPERR_INVALIDFLAGS              "},
    {DP(130), "DPERR_INVALIDOBJECT             "},
    {kInvalidArg, "DPERR_INVALIDPARAM              "},
    {kInvalidArg, "DPERR_INVALIDPARAMS             "},
    {DP(150), "DPERR_INVALIDPLAYER             "},
    {DP(155), "DPERR_INVALIDGROUP              "},
    {DP(160), "DPERR_NOCAPS                    "},
    {DP(170), "DPERR_NOCONNECTION              "},
    {kOutOfMemory, "DPERR_NOMEMORY                  "},
    {kOutOfMemory, "DPERR_OUTOFMEMORY               "},
    {DP(190), "DPERR_NOMESSAGES                "},
    {DP(200), "DPERR_NONAMESERVERFOUND         "},
    {DP(210), "DPERR_NOPLAYERS                 "},
    {DP(220), "DPERR_NOSESSIONS                "},
    {kPending, "DPERR_PENDING                   "},
    {DP(230), "DPERR_SENDTOOBIG                "},
    {DP(240), "DPERR_TIMEOUT                   "},
    {DP(250), "DPERR_UNAVAILABLE               "},
    {kNotImpl, "DPERR_UNSUPPORTED               "},
    {DP(270), "DPERR_BUSY                      "},
    {DP(280), "DPERR_USERCANCEL                "},
    {kNoInterface, "DPERR_NOINTERFACE               "},
    {DP(290), "DPERR_CANNOTCREATESERVER        "},
    {DP(300), "DPERR_PLAYERLOST                "},
    {DP(310), "DPERR_SESSIONLOST               "},
    {DP(320), "DPERR_UNINITIALIZED             "},
    {DP(330), "DPERR_NONEWPLAYERS              "},
    {DP(340), "DPERR_INVALIDPASSWORD           "},
    {DP(350), "DPERR_CONNECTING                "},
    {DP(1000), "DPERR_BUFFERTOOLARGE            "},
    {DP(1010), "DPERR_CANTCREATEPROCESS         "},
    {DP(1020), "DPERR_APPNOTSTARTED             "},
    {DP(1030), "DPERR_INVALIDINTERFACE          "},
    {DP(1040), "DPERR_NOSERVICEPROVIDER         "},
    {DP(1050), "DPERR_UNKNOWNAPPLICATION        "},
    {DP(1070), "DPERR_NOTLOBBIED                "},
    {DP(1080), "DPERR_SERVICEPROVIDERLOADED     "},
    {DP(1090), "DPERR_ALREADYREGISTERED         "},
    {DP(1100), "DPERR_NOTREGISTERED             "},
    {DP(2000), "DPERR_AUTHENTICATIONFAILED      "},
    {DP(2010), "DPERR_CANTLOADSSPI              "},
    {DP(2020), "DPERR_ENCRYPTIONFAILED          "},
    {DP(2030), "DPERR_SIGNFAILED                "},
    {DP(2040), "DPERR_CANTLOADSECURITYPACKAGE   "},
    {DP(2050), "DPERR_ENCRYPTIONNOTSUPPORTED    "},
    {DP(2060), "DPERR_CANTLOADCAPI              "},
    {DP(2070), "DPERR_NOTLOGGEDIN               "},
    {DP(2080), "DPERR_LOGONDENIED               "},
};
static_assert(sizeof(kDPTexts) / sizeof(kDPTexts[0]) == 60);

const NamedCode kDDTexts[] = {
    {DD(380), "DirectDraw does not have enough memory to perform the operation."},
    {DD(5), "This object is already initialized."},
    {DD(10), "This surface can not be attached to the requested surface."},
    {DD(20), "This surface can not be detached from the requested surface."},
    {DD(40), "Support is currently not available."},
    {DD(55), "An exception was encountered while performing the requested operation."},
    {DD(90), "Height of rectangle provided is not a multiple of the required alignment."},
    {DD(95), "Unable to match primary surface creation request with existing primary surface."},
    {DD(100), "One or more of the caps bits passed to the callback are incorrect."},
    {DD(110), "DirectDraw does not support the provided clip list."},
    {DD(120), "DirectDraw does not support the requested mode."},
    {DD(130), "DirectDraw received a pointer that was an invalid DIRECTDRAW object."},
    {DD(145), "The pixel format was invalid as specified."},
    {DD(150), "The rectangle provided was invalid."},
    {DD(160), "The operation can not be done because one or more surfaces are locked."},
    {DD(170), "There is no 3D present."},
    {DD(180), "The operation needs alpha hardware that is not present or not available."},
    {DD(205), "No clip list is available."},
    {DD(210), "The operation needs colour conversion hardware that is not present or not available."},
    {DD(212), "Create function called without the cooperative level being set."},
    {DD(215), "The surface does not currently have a colour key."},
    {DD(220), "The operation needs colour key hardware that is not present or not available."},
    {DD(225), "Operation requires the application to have exclusive mode but the application does not have exclusive mode."},
    {DD(230), "Flipping visible surfaces is not supported."},
    {DD(240), "There is no GDI present."},
    {DD(250), "The operation needs mirroring hardware that is not present or not available."},
    {DD(255), "The requested item was not found."},
    {DD(260), "The operation needs overlay hardware that is not present or not available."},
    {DD(280), "The operation needs raster operation hardware that is not present or not available."},
    {DD(290), "The operation needs rotation hardware that is not present or not available."},
    {DD(310), "The operation needs stretching hardware that is not present or not available."},
    {DD(316), "The surface is not using a 4 bit colour palette and the operation needs one."},
    {DD(317), "The surface is not using a 4 bit colour index palette and the operation needs one."},
    {DD(320), "The surface is not using an 8 bit colour palette and the operation needs one."},
    {DD(330), "The operation needs texture mapping hardware that is not present or not available."},
    {DD(335), "The operation needs vertical blank synchronisation hardware that is not present."},
    {DD(340), "The operation needs Z buffer hardware that is not present or not available."},
    {DD(350), "Overlay surfaces can not be Z layered by Z order on this hardware."},
    {DD(360), "The hardware needed for the operation has already been allocated."},
    {DD(382), "The hardware does not support clipped overlays."},
    {DD(384), "Only one colour key can be active on an overlay at a time."},
    {DD(387), "Access to this palette is refused because the palette is locked by another thread."},
    {DD(400), "No source colour key was specified and the operation needs one."},
    {DD(410), "This surface is already attached to the surface it is being attached to."},
    {DD(420), "This surface is already a dependency of the surface it is being made dependent on."},
    {DD(430), "Access to this surface is refused because the surface is locked by another thread."},
    {DD(440), "Access to the surface is refused because the surface is obscured."},
    {DD(450), "Access to this surface is being refused because the surface memory is gone. The DirectDrawSurface object representing this surface should have Restore called on it."},
    {DD(460), "The requested surface is not attached."},
    {DD(470), "The height requested by DirectDraw is too large."},
    {DD(480), "The size requested by DirectDraw is too large."},
    {DD(490), "The width requested by DirectDraw is too large."},
    {DD(510), "The pixel format requested is not supported by DirectDraw."},
    {DD(520), "The bitmask in the pixel format requested is not supported by DirectDraw."},
    {DD(537), "A vertical blank is in progress."},
    {DD(540), "The previous blit operation that is transferring information to or from this surface is incomplete."},
    {DD(560), "The rectangle provided was not horizontally aligned on the required boundary."},
    {DD(561), "The GUID passed to DirectDrawCreate is not a valid DirectDraw driver identifier."},
    {DD(562), "A DirectDraw object representing this driver has already been created for this process."},
    {DD(563), "A hardware only DirectDraw object creation was attempted but the driver did not support any hardware."},
    {DD(564), "This process already has created a primary surface."},
    {DD(565), "Software emulation is not available."},
    {DD(566), "The region passed to the clipper is too small."},
    {DD(567), "An attempt was made to set a clip list for a clipper object that is already monitoring a window."},
    {DD(568), "No clipper object is attached to the surface object."},
    {DD(569), "Clipper notification requires a window handle, or no window handle has been previously set as the cooperative level window handle."},
    {DD(570), "The window handle used by DirectDraw has been subclassed."},
    {DD(571), "The cooperative level window handle has already been set."},
    {DD(572), "No palette object is attached to this surface."},
    {DD(573), "There is no hardware support for 16 or 256 colour palettes."},
    {DD(574), "Return if a clipper object is attached to the source surface passed into a BltFast call."},
    {DD(575), "No blitter hardware is present."},
    {DD(576), "No DirectDraw raster operation hardware is present."},
    {DD(577), "The overlay surface is not visible."},
    {DD(578), "The overlay has no destination set."},
    {DD(579), "The position of the overlay on the destination is no longer legal for that destination."},
    {DD(580), "The surface is not an overlay surface."},
    {DD(581), "An attempt was made to set the cooperative level when it was already set to exclusive."},
    {DD(582), "An attempt has been made to flip a surface that is not flippable."},
    {DD(583), "The surface can not be duplicated: primary and implicitly created surfaces can not be."},
    {DD(584), "The surface was not locked, and an attempt was made to unlock it."},
    {DD(585), "Windows can not create any more device contexts."},
    {DD(586), "No device context was ever created for this surface."},
    {DD(587), "This surface can not be restored because it was created in a different mode."},
    {DD(588), "This surface can not be restored because it is an implicitly created surface."},
    {DD(589), "The surface being used is not a palette-based surface."},
};
static_assert(sizeof(kDDTexts) / sizeof(kDDTexts[0]) == 86);

// Names of the Direct3D codes as stored, padded with blanks.
const NamedCode kD3DTexts[] = {
    {DD(700), "D3DERR_BADMAJORVERSION          "},
    {DD(701), "D3DERR_BADMINORVERSION          "},
    {DD(705), "D3DERR_INVALID_DEVICE           "},
    {DD(706), "D3DERR_INITFAILED               "},
    {DD(707), "D3DERR_DEVICEAGGREGATED         "},
    {DD(710), "D3DERR_EXECUTE_CREATE_FAILED    "},
    {DD(711), "D3DERR_EXECUTE_DESTROY_FAILED   "},
    {DD(712), "D3DERR_EXECUTE_LOCK_FAILED      "},
    {DD(713), "D3DERR_EXECUTE_UNLOCK_FAILED    "},
    {DD(714), "D3DERR_EXECUTE_LOCKED           "},
    {DD(715), "D3DERR_EXECUTE_NOT_LOCKED       "},
    {DD(716), "D3DERR_EXECUTE_FAILED           "},
    {DD(717), "D3DERR_EXECUTE_CLIPPED_FAILED   "},
    {DD(720), "D3DERR_TEXTURE_NO_SUPPORT       "},
    {DD(721), "D3DERR_TEXTURE_CREATE_FAILED    "},
    {DD(722), "D3DERR_TEXTURE_DESTROY_FAILED   "},
    {DD(723), "D3DERR_TEXTURE_LOCK_FAILED      "},
    {DD(724), "D3DERR_TEXTURE_UNLOCK_FAILED    "},
    {DD(725), "D3DERR_TEXTURE_LOAD_FAILED      "},
    {DD(726), "D3DERR_TEXTURE_SWAP_FAILED      "},
    {DD(727), "D3DERR_TEXTURE_LOCKED           "},
    {DD(728), "D3DERR_TEXTURE_NOT_LOCKED       "},
    {DD(729), "D3DERR_TEXTURE_GETSURF_FAILED   "},
    {DD(730), "D3DERR_MATRIX_CREATE_FAILED     "},
    {DD(731), "D3DERR_MATRIX_DESTROY_FAILED    "},
    {DD(732), "D3DERR_MATRIX_SETDATA_FAILED    "},
    {DD(733), "D3DERR_MATRIX_GETDATA_FAILED    "},
    {DD(734), "D3DERR_SETVIEWPORTDATA_FAILED   "},
    {DD(735), "D3DERR_INVALIDCURRENTVIEWPORT   "},
    {DD(736), "D3DERR_INVALIDPRIMITIVETYPE     "},
    {DD(737), "D3DERR_INVALIDVERTEXTYPE        "},
    {DD(738), "D3DERR_TEXTURE_BADSIZE          "},
    {DD(739), "D3DERR_INVALIDRAMPTEXTURE       "},
    {DD(740), "D3DERR_MATERIAL_CREATE_FAILED   "},
    {DD(741), "D3DERR_MATERIAL_DESTROY_FAILED  "},
    {DD(742), "D3DERR_MATERIAL_SETDATA_FAILED  "},
    {DD(743), "D3DERR_MATERIAL_GETDATA_FAILED  "},
    {DD(744), "D3DERR_INVALIDPALETTE           "},
    {DD(745), "D3DERR_ZBUFF_NEEDS_SYSTEMMEMORY "},
    {DD(746), "D3DERR_ZBUFF_NEEDS_VIDEOMEMORY  "},
    {DD(747), "D3DERR_SURFACENOTINVIDMEM       "},
    {DD(750), "D3DERR_LIGHT_SET_FAILED         "},
    {DD(751), "D3DERR_LIGHTHASVIEWPORT         "},
    {DD(752), "D3DERR_LIGHTNOTINTHISVIEWPORT   "},
    {DD(760), "D3DERR_SCENE_IN_SCENE           "},
    {DD(761), "D3DERR_SCENE_NOT_IN_SCENE       "},
    {DD(762), "D3DERR_SCENE_BEGIN_FAILED       "},
    {DD(763), "D3DERR_SCENE_END_FAILED         "},
    {DD(770), "D3DERR_INBEGIN                  "},
    {DD(771), "D3DERR_NOTINBEGIN               "},
    {DD(772), "D3DERR_NOVIEWPORTS              "},
    {DD(773), "D3DERR_VIEWPORTDATANOTSET       "},
    {DD(774), "D3DERR_VIEWPORTHASNODEVICE      "},
    {DD(775), "D3DERR_NOCURRENTVIEWPORT        "},
};
static_assert(sizeof(kD3DTexts) / sizeof(kD3DTexts[0]) == 54);

template <size_t N>
const char* Lookup(const NamedCode (&table)[N], HRESULT_T hr)
{
    for (const NamedCode& e : table)
        if (e.hr == hr)
            return e.pszName;
    return nullptr;
}

std::atomic<EngineTraceSink> g_pfnTraceSink{nullptr};
ErrorMessageBoxFn g_pfnMessageBox = nullptr;

void TraceV(const char* pszFormat, va_list args)
{
    char szLine[1024];
    std::vsnprintf(szLine, sizeof(szLine), pszFormat, args);
    if (EngineTraceSink sink = g_pfnTraceSink.load(std::memory_order_acquire)) {
        sink(szLine);
        return;
    }
    // Without a sink of its own the trace goes to the debugger output, which the
    // platform shows only when tracing is switched on.
    char szOut[1026];
    std::snprintf(szOut, sizeof(szOut), "%s\n", szLine);
    OutputDebugStringA(szOut);
}

void TraceLine(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
void TraceLine(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    TraceV(pszFormat, args);
    va_end(args);
}

// Bounded copy that always terminates.
void CopyText(char* dst, size_t size, const char* src)
{
    std::snprintf(dst, size, "%s", src ? src : "");
}

} // namespace

const char* GetDDErrorName(HRESULT_T hr) { return Lookup(kDDNames, hr); }
const char* GetDSErrorName(HRESULT_T hr) { return Lookup(kDSNames, hr); }
const char* GetD3DErrorName(HRESULT_T hr) { return Lookup(kD3DNames, hr); }
const char* GetDIErrorName(HRESULT_T hr) { return Lookup(kDINames, hr); }

HRESULT_T ReportDDError(HRESULT_T hr, const char* pszFile, int nLine)
{
    char szName[256];
    const char* pszName = GetDDErrorName(hr);
    if (pszName)
        CopyText(szName, sizeof(szName), pszName);
    else
        std::snprintf(szName, sizeof(szName), "Unknown Error#%d (0x%08x)", hr, static_cast<uint32_t>(hr));
    TraceLine("%s(%d): DirectDraw Error %s", pszFile, nLine, szName);
    return hr;
}

HRESULT_T ReportDSError(HRESULT_T hr, const char* pszFile, int nLine)
{
    char szName[256];
    const char* pszName = GetDSErrorName(hr);
    if (pszName)
        CopyText(szName, sizeof(szName), pszName);
    else
        std::snprintf(szName, sizeof(szName), "Unknown Error#%d", hr);
    TraceLine("%s(%d) : DirectSound Error %s", pszFile, nLine, szName);
    return hr;
}

HRESULT_T ReportD3DError(HRESULT_T hr, const char* pszFile, int nLine)
{
    if (hr == 0)
        return hr;
    const char* pszName = GetD3DErrorName(hr);
    if (!pszName)
        return ReportDDError(hr, pszFile, nLine);
    TraceLine("%s(%d) : Direct3D Error %s", pszFile, nLine, pszName);
    return hr;
}

HRESULT_T ReportDIError(HRESULT_T hr, const char* pszFile, int nLine)
{
    char szName[256];
    const char* pszName = GetDIErrorName(hr);
    if (pszName)
        CopyText(szName, sizeof(szName), pszName);
    else
        std::snprintf(szName, sizeof(szName), "Unknown Error#%d", hr);
    TraceLine("%s(%d) : DirectInput Error %s", pszFile, nLine, szName);
    return hr;
}

int32_t ReportSystemError(const char* pszFile, int nLine)
{
    const DWORD err = GetLastError();
    char szText[256] = "";
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, err, 0, szText,
                        sizeof(szText), nullptr))
        std::snprintf(szText, sizeof(szText), "error %u", static_cast<unsigned>(err));
    TraceLine("%s(%d) : System Error: %s", pszFile, nLine, szText);
    return static_cast<int32_t>(err);
}

const char* GetDirectXErrorText(HRESULT_T hr)
{
    if (const char* p = Lookup(kDPTexts, hr))
        return p;
    if (const char* p = Lookup(kDDTexts, hr))
        return p;
    if (const char* p = Lookup(kD3DTexts, hr))
        return p;
    if (hr == 1)
        return "general error";
    return "Unrecognized error value.";
}

void EngineTrace(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    TraceV(pszFormat, args);
    va_end(args);
}

void DebugPrintf(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    TraceV(pszFormat, args);
    va_end(args);
}

void SetEngineTraceSink(EngineTraceSink pfnSink) { g_pfnTraceSink.store(pfnSink, std::memory_order_release); }
EngineTraceSink GetEngineTraceSink() { return g_pfnTraceSink.load(std::memory_order_acquire); }
void SetErrorMessageBox(ErrorMessageBoxFn pfn) { g_pfnMessageBox = pfn; }
ErrorMessageBoxFn GetErrorMessageBox() { return g_pfnMessageBox; }

int EngineMessageBox(unsigned int uType, const char* pszFormat, ...)
{
    char szText[2048];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szText, sizeof szText, pszFormat, args);
    va_end(args);
    if (g_pfnMessageBox) return g_pfnMessageBox(uType, szText);
    std::fprintf(stderr, "Kolvane: %s\n", szText);
    return IDOK;
}

// ---- Error context -------------------------------------------------------------

CErrorContext g_ErrorContext;
int g_nErrorContextTraceMode = 0;

CErrorContext::CErrorContext() : m_nMessage(0), m_nLine(5)
{
    m_szText[0] = '\0';
    CopyText(m_szFile, sizeof(m_szFile), "C:\\engine\\3derr.cpp");
}

CErrorContext* CErrorContext::SetOperation(const char* pszFile, int nLine, const char* pszFormat, ...)
{
    m_nMessage = 0;
    CopyText(m_szFile, sizeof(m_szFile), pszFile);
    m_nLine = nLine;
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(m_szText, sizeof(m_szText), pszFormat, args);
    va_end(args);
    if (this != &g_ErrorContext) {
        g_ErrorContext.m_nMessage = 0;
        CopyText(g_ErrorContext.m_szText, sizeof(g_ErrorContext.m_szText), m_szText);
        CopyText(g_ErrorContext.m_szFile, sizeof(g_ErrorContext.m_szFile), m_szFile);
        g_ErrorContext.m_nLine = m_nLine;
    }
    return this;
}

void CErrorContext::SetMessageV(int nMessage, const char* pszFile, int nLine, va_list args)
{
    m_nMessage = nMessage;
    CopyText(m_szFile, sizeof(m_szFile), pszFile);
    m_nLine = nLine;
    const char* pszTemplate = nullptr;
    switch (nMessage) {
    case MSG_NONE: pszTemplate = " "; break;
    case MSG_FAILED_TO: pszTemplate = "Failed To\n"; break;
    case MSG_VIDEO_MODE: pszTemplate = "Video Mode: %dx%d %dbpp"; break;
    case MSG_NO_HICOLOR_MODE: pszTemplate = "Could not find a 16bpp (hi-color) video mode or better"; break;
    default: break;
    }
    if (pszTemplate) {
        char szText[sizeof(m_szText)];
        std::vsnprintf(szText, sizeof(szText), pszTemplate, args);
        CopyText(m_szText, sizeof(m_szText), szText);
    }
    // An unknown code keeps the current text. It is never used as a format of its
    // own: a text that holds "%" must not read arguments that are not there.
}

CErrorContext* CErrorContext::SetMessage(int nMessage, const char* pszFile, int nLine, ...)
{
    va_list args;
    va_start(args, nLine);
    va_list copy;
    va_copy(copy, args);
    SetMessageV(nMessage, pszFile, nLine, args);
    if (this != &g_ErrorContext)
        g_ErrorContext.SetMessageV(nMessage, pszFile, nLine, copy);
    va_end(copy);
    va_end(args);
    return this;
}

const char* CErrorContext::SetMessageText(int nMessage, const char* pszFile, int nLine, ...)
{
    va_list args;
    va_start(args, nLine);
    va_list copy;
    va_copy(copy, args);
    SetMessageV(nMessage, pszFile, nLine, args);
    if (this != &g_ErrorContext)
        g_ErrorContext.SetMessageV(nMessage, pszFile, nLine, copy);
    va_end(copy);
    va_end(args);
    return m_szText;
}

void CErrorContext::AppendFormat(const char* pszFormat, ...)
{
    char szAdd[sizeof(m_szText)];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szAdd, sizeof(szAdd), pszFormat, args);
    va_end(args);
    const size_t used = std::strlen(m_szText);
    std::snprintf(m_szText + used, sizeof(m_szText) - used, "\r\n%s", szAdd);
}

void CErrorContext::Trace() const
{
    if (g_nErrorContextTraceMode == 1)
        DebugPrintf("%s", m_szText);
    else if (g_nErrorContextTraceMode == 2)
        DebugPrintf("%s(%d): %s", m_szFile, m_nLine, m_szText);
}

int CErrorContext::Report() const
{
    // The language library that could supply another heading is never loaded.
    const char* pszHeading = "Failed To: \n";
    const char* pszDashes = "--------------------------------------------------------";
    DebugPrintf("%s", pszDashes);
    DebugPrintf("ERROR. %s", pszHeading);
    DebugPrintf("\t%s", m_szText);
    DebugPrintf("At location:");
    DebugPrintf("%s(%d):", m_szFile, m_nLine);
    DebugPrintf("%s", pszDashes);

    char szBox[2048];
    std::snprintf(szBox, sizeof(szBox), "%s\n%s.\nFile: %s\nLine: %d", pszHeading, m_szText, m_szFile, m_nLine);
    if (g_pfnMessageBox)
        return g_pfnMessageBox(MB_ICONERROR, szBox);
    std::fprintf(stderr, "Kolvane: %s\n", szBox);
    return IDOK;
}

const char* GetErrorContextText() { return g_ErrorContext.m_szText; }
const char* GetErrorContextFile() { return g_ErrorContext.m_szFile; }
int GetErrorContextLine() { return g_ErrorContext.m_nLine; }

void ThrowError(const char* pszFormat, ...)
{
    static char s_szError[256];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(s_szError, sizeof(s_szError), pszFormat, args);
    va_end(args);
    throw static_cast<const char*>(s_szError);
}
