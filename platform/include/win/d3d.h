// Direct3D immediate mode on our platform layer: one software device reached as
// IDirect3DDevice, IDirect3DDevice2 and IDirect3DDevice3 with shared state,
// drawing into DirectDraw surfaces with a deterministic rasteriser.
//
// The Direct3D objects come from the DirectDraw object (QueryInterface for
// IID_IDirect3D, IID_IDirect3D2 or IID_IDirect3D3) and textures from texture
// surfaces (QueryInterface for IID_IDirect3DTexture or IID_IDirect3DTexture2).
// Records keep their field order; the ones with a pointer are larger than on
// the old 32-bit platform, so set dwSize to sizeof(...).
#pragma once

#include "win/ddraw.h"

// ---- Basic types -----------------------------------------------------------------
typedef float D3DVALUE;
typedef D3DVALUE* LPD3DVALUE;
typedef DWORD D3DCOLOR;
// Handles are 32-bit numbers and not pointers, so they fit into a state value or an execute buffer
// record whatever the pointer size of the platform.
typedef DWORD D3DMATERIALHANDLE;
typedef DWORD D3DTEXTUREHANDLE;
typedef DWORD D3DMATRIXHANDLE;
typedef D3DMATERIALHANDLE* LPD3DMATERIALHANDLE;
typedef D3DTEXTUREHANDLE* LPD3DTEXTUREHANDLE;
typedef D3DMATRIXHANDLE* LPD3DMATRIXHANDLE;

#define D3DVAL(v) ((D3DVALUE)(v))
// The arguments come in the order r, g, b, a but alpha lands in the top byte: RGBA_MAKE(0x12,
// 0x34, 0x56, 0x78) is 0x78123456. Nothing is masked, so a component above 255 spills into its
// neighbour.
#define RGBA_MAKE(r, g, b, a) ((D3DCOLOR)(((DWORD)(a) << 24) | ((DWORD)(r) << 16) | ((DWORD)(g) << 8) | (DWORD)(b)))
// Leaves the alpha byte 0, unlike D3DRGB below, which sets it to 0xFF. The two are not
// interchangeable where alpha is used.
#define RGB_MAKE(r, g, b) ((D3DCOLOR)(((DWORD)(r) << 16) | ((DWORD)(g) << 8) | (DWORD)(b)))
// Takes components from 0.0 to 1.0 and cuts the fraction off: 0.5 * 255 = 127.5 gives 0x7F, so
// D3DRGBA(1.0, 0.5, 0.0, 1.0) is 0xFFFF7F00. A value above 1.0 can overflow into the next byte.
#define D3DRGBA(r, g, b, a) \
    ((D3DCOLOR)((((DWORD)((a) * 255)) << 24) | (((DWORD)((r) * 255)) << 16) | (((DWORD)((g) * 255)) << 8) | (DWORD)((b) * 255)))
#define D3DRGB(r, g, b) (0xFF000000u | (((DWORD)((r) * 255)) << 16) | (((DWORD)((g) * 255)) << 8) | (DWORD)((b) * 255))
// Needs no mask, since the unsigned shift by 24 leaves only the top byte. The other three getters
// cut their byte out with 0xFF.
#define RGBA_GETALPHA(c) ((DWORD)(c) >> 24)
#define RGBA_GETRED(c) (((DWORD)(c) >> 16) & 0xFF)
#define RGBA_GETGREEN(c) (((DWORD)(c) >> 8) & 0xFF)
#define RGBA_GETBLUE(c) ((DWORD)(c) & 0xFF)

struct D3DVECTOR { D3DVALUE x, y, z; };
typedef D3DVECTOR* LPD3DVECTOR;
struct D3DCOLORVALUE { D3DVALUE r, g, b, a; };
typedef D3DCOLORVALUE* LPD3DCOLORVALUE;
// Two corners, not a corner and a size: the width is x2 - x1.
struct D3DRECT { LONG x1, y1, x2, y2; };
typedef D3DRECT* LPD3DRECT;
// Row-vector convention: a point is transformed as v' = v x M, the translation
// sits in the fourth row.
struct D3DMATRIX {
    // The first digit is the row and the second the column, so x' = x * _11 + y * _21 + z * _31 +
    // w * _41. An identity matrix with _41 = 10 takes (1, 2, 3, 1) to (11, 2, 3, 1).
    D3DVALUE _11, _12, _13, _14;
    D3DVALUE _21, _22, _23, _24;
    D3DVALUE _31, _32, _33, _34;
    D3DVALUE _41, _42, _43, _44;
};
typedef D3DMATRIX* LPD3DMATRIX;
static_assert(sizeof(D3DMATRIX) == 64, "D3DMATRIX is 64 bytes");

// ---- Vertices ---------------------------------------------------------------------
struct D3DVERTEX { D3DVALUE x, y, z, nx, ny, nz, tu, tv; };
// A vertex that brings its own colours and still has to be transformed. dwReserved fills the
// fourth word, which puts color at byte 16 here as in D3DTLVERTEX.
struct D3DLVERTEX { D3DVALUE x, y, z; DWORD dwReserved; D3DCOLOR color, specular; D3DVALUE tu, tv; };
// A vertex already in screen coordinates; rhw is the reciprocal of the homogeneous w, which
// perspective-correct texturing needs.
struct D3DTLVERTEX { D3DVALUE sx, sy, sz, rhw; D3DCOLOR color, specular; D3DVALUE tu, tv; };
typedef D3DVERTEX* LPD3DVERTEX;
typedef D3DLVERTEX* LPD3DLVERTEX;
typedef D3DTLVERTEX* LPD3DTLVERTEX;
// All three formats are eight 32-bit words, so the step from one vertex to the next is 32 bytes
// whichever D3DVERTEXTYPE is in use.
static_assert(sizeof(D3DVERTEX) == 32 && sizeof(D3DLVERTEX) == 32 && sizeof(D3DTLVERTEX) == 32,
              "vertices are 32 bytes");

// The enumerations of the interface have int as their underlying type, as their values travel
// as 32-bit words: any value a caller passes is one the device can look at and refuse.
enum D3DVERTEXTYPE : int { D3DVT_VERTEX = 1, D3DVT_LVERTEX = 2, D3DVT_TLVERTEX = 3 };

#define D3DFVF_RESERVED0 0x001
// The position kind is a value within these bits and not a set of flags: mask first, then compare
// with D3DFVF_XYZ or D3DFVF_XYZRHW.
#define D3DFVF_POSITION_MASK 0x00E
#define D3DFVF_XYZ 0x002
#define D3DFVF_XYZRHW 0x004
#define D3DFVF_NORMAL 0x010
#define D3DFVF_RESERVED1 0x020
#define D3DFVF_DIFFUSE 0x040
#define D3DFVF_SPECULAR 0x080
// The number of texture coordinate sets is stored as a number: (D3DFVF_TEX2 & 0xF00) >> 8 is 2. It
// must not be tested bit by bit.
#define D3DFVF_TEXCOUNT_MASK 0xF00
#define D3DFVF_TEXCOUNT_SHIFT 8
#define D3DFVF_TEX0 0x000
#define D3DFVF_TEX1 0x100
#define D3DFVF_TEX2 0x200
// Equals 0x112: 12 bytes of position, 12 of normal and 8 of texture coordinates, the 32 bytes of
// D3DVERTEX.
#define D3DFVF_VERTEX (D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1)
// Equals 0x1E2. D3DFVF_RESERVED1 accounts for the dwReserved word; without it the size worked out
// from the code would be 28 bytes and the colours would be read 4 bytes too early.
#define D3DFVF_LVERTEX (D3DFVF_XYZ | D3DFVF_RESERVED1 | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1)
// Equals 0x1C4: 16 bytes of position with rhw, two colours of 4 bytes each and 8 of texture
// coordinates, again 32.
#define D3DFVF_TLVERTEX (D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1)

// The stride is in bytes: element i lies at lpvData + i * dwStride. Pointing into one array with
// its vertex size as stride describes interleaved data, and a stride of the element's own size
// describes packed data.
struct D3DDP_PTRSTRIDE { LPVOID lpvData; DWORD dwStride; };
#define D3DDP_MAXTEXCOORD 8
// Each vertex component has its own array here, where the other draw calls take one block of whole
// vertices. The format code passed with it says which of these arrays are in use.
struct D3DDRAWPRIMITIVESTRIDEDDATA {
    D3DDP_PTRSTRIDE position;
    D3DDP_PTRSTRIDE normal;
    D3DDP_PTRSTRIDE diffuse;
    D3DDP_PTRSTRIDE specular;
    D3DDP_PTRSTRIDE textureCoords[D3DDP_MAXTEXCOORD];
};
typedef D3DDRAWPRIMITIVESTRIDEDDATA* LPD3DDRAWPRIMITIVESTRIDEDDATA;

// The type decides how many shapes a vertex count yields: 6 vertices make 2 triangles as a list
// but 4 as a strip or fan, and 3 lines as a line list but 5 as a line strip.
enum D3DPRIMITIVETYPE : int {
    D3DPT_POINTLIST = 1, D3DPT_LINELIST = 2, D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4, D3DPT_TRIANGLESTRIP = 5, D3DPT_TRIANGLEFAN = 6,
};

// DrawPrimitive flags.
#define D3DDP_WAIT 0x00000001
// The caller's promise that the vertices need no clipping against the view.
#define D3DDP_DONOTCLIP 0x00000004
#define D3DDP_DONOTUPDATEEXTENTS 0x00000008
#define D3DDP_DONOTLIGHT 0x00000010

// ---- States ----------------------------------------------------------------------------
enum D3DTRANSFORMSTATETYPE : int { D3DTRANSFORMSTATE_WORLD = 1, D3DTRANSFORMSTATE_VIEW = 2, D3DTRANSFORMSTATE_PROJECTION = 3 };

// State values are passed as DWORDs. The fog start, end and density are floats whose bits are
// passed unchanged, so 1.0f goes in as 0x3F800000 and not as 1.
enum D3DLIGHTSTATETYPE : int {
    D3DLIGHTSTATE_MATERIAL = 1, D3DLIGHTSTATE_AMBIENT = 2, D3DLIGHTSTATE_COLORMODEL = 3,
    D3DLIGHTSTATE_FOGMODE = 4, D3DLIGHTSTATE_FOGSTART = 5, D3DLIGHTSTATE_FOGEND = 6,
    D3DLIGHTSTATE_FOGDENSITY = 7, D3DLIGHTSTATE_COLORVERTEX = 8,
};

// The numbers have gaps: 42 is not used, and after 50 comes 60. A table indexed by state therefore
// needs 61 entries, and a loop over it meets numbers that name no state here.
enum D3DRENDERSTATETYPE : int {
    D3DRENDERSTATE_TEXTUREHANDLE = 1, D3DRENDERSTATE_ANTIALIAS = 2, D3DRENDERSTATE_TEXTUREADDRESS = 3,
    D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4, D3DRENDERSTATE_WRAPU = 5, D3DRENDERSTATE_WRAPV = 6,
    D3DRENDERSTATE_ZENABLE = 7, D3DRENDERSTATE_FILLMODE = 8, D3DRENDERSTATE_SHADEMODE = 9,
    D3DRENDERSTATE_LINEPATTERN = 10, D3DRENDERSTATE_MONOENABLE = 11, D3DRENDERSTATE_ROP2 = 12,
    D3DRENDERSTATE_PLANEMASK = 13, D3DRENDERSTATE_ZWRITEENABLE = 14, D3DRENDERSTATE_ALPHATESTENABLE = 15,
    D3DRENDERSTATE_LASTPIXEL = 16, D3DRENDERSTATE_TEXTUREMAG = 17, D3DRENDERSTATE_TEXTUREMIN = 18,
    D3DRENDERSTATE_SRCBLEND = 19, D3DRENDERSTATE_DESTBLEND = 20, D3DRENDERSTATE_TEXTUREMAPBLEND = 21,
    D3DRENDERSTATE_CULLMODE = 22, D3DRENDERSTATE_ZFUNC = 23, D3DRENDERSTATE_ALPHAREF = 24,
    D3DRENDERSTATE_ALPHAFUNC = 25, D3DRENDERSTATE_DITHERENABLE = 26, D3DRENDERSTATE_ALPHABLENDENABLE = 27,
    D3DRENDERSTATE_FOGENABLE = 28, D3DRENDERSTATE_SPECULARENABLE = 29, D3DRENDERSTATE_ZVISIBLE = 30,
    D3DRENDERSTATE_SUBPIXEL = 31, D3DRENDERSTATE_SUBPIXELX = 32, D3DRENDERSTATE_STIPPLEDALPHA = 33,
    D3DRENDERSTATE_FOGCOLOR = 34, D3DRENDERSTATE_FOGTABLEMODE = 35, D3DRENDERSTATE_FOGTABLESTART = 36,
    D3DRENDERSTATE_FOGTABLEEND = 37, D3DRENDERSTATE_FOGTABLEDENSITY = 38, D3DRENDERSTATE_STIPPLEENABLE = 39,
    D3DRENDERSTATE_EDGEANTIALIAS = 40, D3DRENDERSTATE_COLORKEYENABLE = 41, D3DRENDERSTATE_BORDERCOLOR = 43,
    D3DRENDERSTATE_TEXTUREADDRESSU = 44, D3DRENDERSTATE_TEXTUREADDRESSV = 45,
    D3DRENDERSTATE_MIPMAPLODBIAS = 46, D3DRENDERSTATE_ZBIAS = 47, D3DRENDERSTATE_RANGEFOGENABLE = 48,
    D3DRENDERSTATE_ANISOTROPY = 49, D3DRENDERSTATE_FLUSHBATCH = 50, D3DRENDERSTATE_TEXTUREFACTOR = 60,
};

// Settings for one texture stage, again with a gap between 6 and 11. D3DTSS_ADDRESS is the
// shorthand for both directions, and the U and V entries set one each.
enum D3DTEXTURESTAGESTATETYPE : int {
    D3DTSS_COLOROP = 1, D3DTSS_COLORARG1 = 2, D3DTSS_COLORARG2 = 3, D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5, D3DTSS_ALPHAARG2 = 6, D3DTSS_TEXCOORDINDEX = 11, D3DTSS_ADDRESS = 12,
    D3DTSS_ADDRESSU = 13, D3DTSS_ADDRESSV = 14, D3DTSS_BORDERCOLOR = 15, D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17, D3DTSS_MIPFILTER = 18,
};
// How a stage combines its two arguments. The 2X and 4X forms scale the product: 0.5 and 0.5 give
// 0.25 with MODULATE and 0.5 with MODULATE2X.
enum D3DTEXTUREOP : int {
    D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2, D3DTOP_SELECTARG2 = 3, D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5, D3DTOP_MODULATE4X = 6, D3DTOP_ADD = 7,
};
// Selectors for the argument states. D3DTA_DIFFUSE is 0, so they have to be compared as values; a
// bit test could not find it.
#define D3DTA_DIFFUSE 0x00000000
#define D3DTA_CURRENT 0x00000001
#define D3DTA_TEXTURE 0x00000002

enum D3DSHADEMODE : int { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2, D3DSHADE_PHONG = 3 };
enum D3DFILLMODE : int { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum D3DTEXTUREFILTER : int { D3DFILTER_NEAREST = 1, D3DFILTER_LINEAR = 2, D3DFILTER_MIPNEAREST = 3,
                        D3DFILTER_MIPLINEAR = 4, D3DFILTER_LINEARMIPNEAREST = 5, D3DFILTER_LINEARMIPLINEAR = 6 };
enum D3DTEXTUREMAGFILTER : int { D3DTFG_POINT = 1, D3DTFG_LINEAR = 2 };
enum D3DTEXTUREMINFILTER : int { D3DTFN_POINT = 1, D3DTFN_LINEAR = 2 };
// The pixel written is source * source factor + destination * destination factor. With SRCALPHA
// and INVSRCALPHA and an alpha of 0.25, a quarter of the new colour is added to three quarters of
// the old.
enum D3DBLEND : int {
    D3DBLEND_ZERO = 1, D3DBLEND_ONE = 2, D3DBLEND_SRCCOLOR = 3, D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5, D3DBLEND_INVSRCALPHA = 6, D3DBLEND_DESTALPHA = 7, D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9, D3DBLEND_INVDESTCOLOR = 10, D3DBLEND_SRCALPHASAT = 11,
    D3DBLEND_BOTHSRCALPHA = 12, D3DBLEND_BOTHINVSRCALPHA = 13,
};
enum D3DTEXTUREBLEND : int {
    D3DTBLEND_DECAL = 1, D3DTBLEND_MODULATE = 2, D3DTBLEND_DECALALPHA = 3, D3DTBLEND_MODULATEALPHA = 4,
    D3DTBLEND_DECALMASK = 5, D3DTBLEND_MODULATEMASK = 6, D3DTBLEND_COPY = 7, D3DTBLEND_ADD = 8,
};
enum D3DTEXTUREADDRESS : int { D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3, D3DTADDRESS_BORDER = 4 };
// Names the winding that is thrown away, not the one that is kept: D3DCULL_CCW drops triangles
// whose corners run counterclockwise on the screen.
enum D3DCULL : int { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
// The new value stands on the left of the comparison: with LESSEQUAL a pixel passes the depth test
// when its z is at most the stored one.
enum D3DCMPFUNC : int {
    D3DCMP_NEVER = 1, D3DCMP_LESS = 2, D3DCMP_EQUAL = 3, D3DCMP_LESSEQUAL = 4, D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6, D3DCMP_GREATEREQUAL = 7, D3DCMP_ALWAYS = 8,
};
// The linear form fades evenly between start and end: with start 10 and end 20, a distance of 15
// leaves (20 - 15) / (20 - 10) = half of the pixel's own colour. The other two use the density
// instead.
enum D3DFOGMODE : int { D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3 };
enum D3DANTIALIASMODE : int { D3DANTIALIAS_NONE = 0, D3DANTIALIAS_SORTDEPENDENT = 1, D3DANTIALIAS_SORTINDEPENDENT = 2 };
enum D3DCOLORMODEL : int { D3DCOLOR_MONO = 1, D3DCOLOR_RGB = 2 };

// ---- Materials, lights, viewports ------------------------------------------------------
struct D3DMATERIAL {
    DWORD dwSize;
    D3DCOLORVALUE diffuse;
    D3DCOLORVALUE ambient;
    D3DCOLORVALUE specular;
    D3DCOLORVALUE emissive;
    D3DVALUE power;
    D3DTEXTUREHANDLE hTexture;
    DWORD dwRampSize;
};
typedef D3DMATERIAL* LPD3DMATERIAL;
// Four colours of 16 bytes and four single words: 64 + 16 = 80.
static_assert(sizeof(D3DMATERIAL) == 80, "D3DMATERIAL is 80 bytes");

enum D3DLIGHTTYPE : int { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3, D3DLIGHT_PARALLELPOINT = 4 };
#define D3DLIGHT_ACTIVE 0x00000001
#define D3DLIGHT_NO_SPECULAR 0x00000002

// The light record; with dwSize 80 it carries dwFlags, with 76 (the older form)
// it does not and the light is active.
struct D3DLIGHT2 {
    DWORD dwSize;
    // Holds a D3DLIGHTTYPE value, kept as a DWORD so that the record's layout is plain 32-bit
    // words.
    DWORD dltType;
    D3DCOLORVALUE dcvColor;
    D3DVECTOR dvPosition;
    D3DVECTOR dvDirection;
    D3DVALUE dvRange;
    D3DVALUE dvFalloff;
    D3DVALUE dvAttenuation0;
    D3DVALUE dvAttenuation1;
    D3DVALUE dvAttenuation2;
    D3DVALUE dvTheta;
    D3DVALUE dvPhi;
    // Stands last so that the 76-byte form is an exact prefix of this one; a new field placed
    // before it would break the older form. It may be read only when dwSize is 80.
    DWORD dwFlags;
};
// Both names are the same 80-byte record, so code that writes sizeof(D3DLIGHT) into dwSize
// announces the form with dwFlags and has to fill that field too.
typedef D3DLIGHT2 D3DLIGHT;
typedef D3DLIGHT2* LPD3DLIGHT2;
typedef D3DLIGHT* LPD3DLIGHT;
static_assert(sizeof(D3DLIGHT2) == 80, "D3DLIGHT2 is 80 bytes");

// Eleven words, 44 bytes, exactly as D3DVIEWPORT2. dwSize cannot tell the two apart, so the call
// used, SetViewport or SetViewport2, decides how the six floats are read.
struct D3DVIEWPORT {
    DWORD dwSize;
    DWORD dwX, dwY, dwWidth, dwHeight;
    D3DVALUE dvScaleX, dvScaleY, dvMaxX, dvMaxY, dvMinZ, dvMaxZ;
};
typedef D3DVIEWPORT* LPD3DVIEWPORT;
// Describes the clip volume by its corner and extent, where D3DVIEWPORT gives a scale and a
// maximum. The first five words are the same in both.
struct D3DVIEWPORT2 {
    DWORD dwSize;
    DWORD dwX, dwY, dwWidth, dwHeight;
    D3DVALUE dvClipX, dvClipY, dvClipWidth, dvClipHeight, dvMinZ, dvMaxZ;
};
typedef D3DVIEWPORT2* LPD3DVIEWPORT2;
static_assert(sizeof(D3DVIEWPORT2) == 44, "D3DVIEWPORT2 is 44 bytes");

// The clear flags can be joined, so one call may clear the picture and the depth buffer together.
#define D3DCLEAR_TARGET 0x00000001
#define D3DCLEAR_ZBUFFER 0x00000002
// These say where a walk over a list of lights or viewports goes: to the one after the reference,
// or to the first or last of the list.
#define D3DNEXT_NEXT 0x00000001
#define D3DNEXT_HEAD 0x00000002
#define D3DNEXT_TAIL 0x00000004

// ---- Clip status ----------------------------------------------------------------------------
#define D3DCLIP_LEFT 0x00000001
#define D3DCLIP_RIGHT 0x00000002
#define D3DCLIP_TOP 0x00000004
#define D3DCLIP_BOTTOM 0x00000008
#define D3DCLIP_FRONT 0x00000010
#define D3DCLIP_BACK 0x00000020
// Bits 0 to 11 gather the clip flags that some vertex had, and bits 12 to 23 those that every
// vertex had. D3DCLIP_LEFT is therefore 0x0001 in the union and 0x1000 in the intersection.
#define D3DSTATUS_CLIPUNIONALL 0x00000FFF
#define D3DSTATUS_CLIPINTERSECTIONALL 0x00FFF000
#define D3DSTATUS_ZNOTVISIBLE 0x01000000
// The starting value 0x01FFF000: the union begins empty because flags are ORed into it, and the
// intersection begins full because flags are ANDed out of it.
#define D3DSTATUS_DEFAULT (D3DSTATUS_CLIPINTERSECTIONALL | D3DSTATUS_ZNOTVISIBLE)
#define D3DCLIPSTATUS_STATUS 0x00000001
#define D3DCLIPSTATUS_EXTENTS2 0x00000002
#define D3DCLIPSTATUS_EXTENTS3 0x00000004

// dwFlags tells which parts of the record count: the status word, the extents in two dimensions or
// those in three.
struct D3DCLIPSTATUS {
    DWORD dwFlags;
    DWORD dwStatus;
    float minx, maxx;
    float miny, maxy;
    float minz, maxz;
};
typedef D3DCLIPSTATUS* LPD3DCLIPSTATUS;

// ---- Execute buffers --------------------------------------------------------------------------
#define D3DDEB_BUFSIZE 0x00000001
#define D3DDEB_CAPS 0x00000002
#define D3DDEB_LPDATA 0x00000004
#define D3DDEBCAPS_SYSTEMMEMORY 0x00000001
#define D3DDEBCAPS_VIDEOMEMORY 0x00000002

// dwFlags says which of the later fields are filled in. With 8-byte pointers the record takes 24
// bytes in place of 20, so dwSize must come from sizeof.
struct D3DEXECUTEBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwCaps;
    DWORD dwBufferSize;
    LPVOID lpData;
};
typedef D3DEXECUTEBUFFERDESC* LPD3DEXECUTEBUFFERDESC;

struct D3DSTATUS {
    DWORD dwFlags;
    DWORD dwStatus;
    D3DRECT drExtent;
};
// Places the vertices and the instructions inside one execute buffer; the offsets are in bytes
// from the buffer's start.
struct D3DEXECUTEDATA {
    DWORD dwSize;
    DWORD dwVertexOffset;
    DWORD dwVertexCount;
    DWORD dwInstructionOffset;
    DWORD dwInstructionLength;
    DWORD dwHVertexOffset;
    D3DSTATUS dsStatus;
};
typedef D3DEXECUTEDATA* LPD3DEXECUTEDATA;
// Six words make 24 bytes and D3DSTATUS another 24. The sum holds only while LONG is 32 bits wide,
// since D3DRECT is made of LONGs.
static_assert(sizeof(D3DEXECUTEDATA) == 48, "D3DEXECUTEDATA is 48 bytes");

#define D3DEXECUTE_CLIPPED 0x00000001
#define D3DEXECUTE_UNCLIPPED 0x00000002

enum D3DOPCODE : int {
    D3DOP_POINT = 1, D3DOP_LINE = 2, D3DOP_TRIANGLE = 3, D3DOP_MATRIXLOAD = 4, D3DOP_MATRIXMULTIPLY = 5,
    D3DOP_STATETRANSFORM = 6, D3DOP_STATELIGHT = 7, D3DOP_STATERENDER = 8, D3DOP_PROCESSVERTICES = 9,
    D3DOP_TEXTURELOAD = 10, D3DOP_EXIT = 11, D3DOP_BRANCHFORWARD = 12, D3DOP_SPAN = 13, D3DOP_SETSTATUS = 14,
};
// Heads a run of wCount operand records of bSize bytes each, and the next instruction follows
// them. Ten triangles of 8 bytes make the step 4 + 8 * 10 = 84 bytes.
struct D3DINSTRUCTION { BYTE bOpcode; BYTE bSize; WORD wCount; };
// A run of wCount points from vertex wFirst on. Lines and triangles name each of their vertices by
// index instead.
struct D3DPOINT { WORD wCount; WORD wFirst; };
struct D3DLINE { WORD v1; WORD v2; };
struct D3DTRIANGLE { WORD v1; WORD v2; WORD v3; WORD wFlags; };
// Matrices are named by handle here, so an execute buffer holds no pointers and no matrix data of
// its own.
struct D3DMATRIXLOAD { D3DMATRIXHANDLE hDestMatrix; D3DMATRIXHANDLE hSrcMatrix; };
struct D3DMATRIXMULTIPLY { D3DMATRIXHANDLE hDestMatrix; D3DMATRIXHANDLE hSrcMatrix1; D3DMATRIXHANDLE hSrcMatrix2; };
struct D3DSTATE {
    DWORD dwType; // a transform, light or render state type
    // The same 32 bits seen as an integer or as a float; dwType decides which view is meant, and
    // storing through one and reading through the other converts nothing.
    union { DWORD dwArg[1]; D3DVALUE dvArg[1]; };
};
struct D3DPROCESSVERTICES { DWORD dwFlags; WORD wStart; WORD wDest; DWORD dwCount; DWORD dwReserved; };
typedef D3DINSTRUCTION* LPD3DINSTRUCTION;
typedef D3DTRIANGLE* LPD3DTRIANGLE;
typedef D3DLINE* LPD3DLINE;
typedef D3DSTATE* LPD3DSTATE;
typedef D3DPROCESSVERTICES* LPD3DPROCESSVERTICES;
// Code steps through an execute buffer by these sizes, so a padded or widened record would put
// each one after it out of place.
static_assert(sizeof(D3DTRIANGLE) == 8 && sizeof(D3DSTATE) == 8 && sizeof(D3DPROCESSVERTICES) == 16,
              "execute buffer records keep their sizes");

// The operation is a value under D3DPROCESSVERTICES_OPMASK. TRANSFORMLIGHT is 0, so it can only be
// recognised by masking and comparing; the two flags after the mask lie outside it.
#define D3DPROCESSVERTICES_TRANSFORMLIGHT 0x00000000
#define D3DPROCESSVERTICES_TRANSFORM 0x00000001
#define D3DPROCESSVERTICES_COPY 0x00000002
#define D3DPROCESSVERTICES_OPMASK 0x00000007
#define D3DPROCESSVERTICES_UPDATEEXTENTS 0x00000008
#define D3DPROCESSVERTICES_NOCOLOR 0x00000010

#define D3DTRIFLAG_START 0x00000000
// ODD and EVEN are values in the low five bits and differ only in bit 0, so a test of single bits
// would confuse them. The edge flags start at 0x100 and can be added freely.
#define D3DTRIFLAG_ODD 0x0000001e
#define D3DTRIFLAG_EVEN 0x0000001f
#define D3DTRIFLAG_EDGEENABLE1 0x00000100
#define D3DTRIFLAG_EDGEENABLE2 0x00000200
#define D3DTRIFLAG_EDGEENABLE3 0x00000400
// All three edges: 0x100 | 0x200 | 0x400.
#define D3DTRIFLAG_EDGEENABLETRIANGLE 0x00000700

// ---- Vertex buffers ------------------------------------------------------------------------------
struct D3DVERTEXBUFFERDESC { DWORD dwSize; DWORD dwCaps; DWORD dwFVF; DWORD dwNumVertices; };
typedef D3DVERTEXBUFFERDESC* LPD3DVERTEXBUFFERDESC;
static_assert(sizeof(D3DVERTEXBUFFERDESC) == 16, "D3DVERTEXBUFFERDESC is 16 bytes");
#define D3DVBCAPS_SYSTEMMEMORY 0x00000800
#define D3DVBCAPS_WRITEONLY 0x00010000
#define D3DVBCAPS_OPTIMIZED 0x80000000
// Operations for ProcessVertices, which can be joined; they are a separate set from the
// D3DPROCESSVERTICES values of execute buffers.
#define D3DVOP_LIGHT 0x00000400
#define D3DVOP_TRANSFORM 0x00000001
#define D3DVOP_CLIP 0x00000004
#define D3DVOP_EXTENTS 0x00000008
#define D3DPV_DONOTCOPYDATA 0x00000001

// ---- Device descriptions ------------------------------------------------------------------------
struct D3DTRANSFORMCAPS { DWORD dwSize; DWORD dwCaps; };
struct D3DLIGHTINGCAPS { DWORD dwSize; DWORD dwCaps; DWORD dwLightingModel; DWORD dwNumLights; };
// One set of drawing abilities. D3DDEVICEDESC holds two of them, for lines and for triangles, so a
// change here moves its later fields twice over.
struct D3DPRIMCAPS {
    DWORD dwSize;
    DWORD dwMiscCaps;
    DWORD dwRasterCaps;
    DWORD dwZCmpCaps;
    DWORD dwSrcBlendCaps;
    DWORD dwDestBlendCaps;
    DWORD dwAlphaCmpCaps;
    DWORD dwShadeCaps;
    DWORD dwTextureCaps;
    DWORD dwTextureFilterCaps;
    DWORD dwTextureBlendCaps;
    DWORD dwTextureAddressCaps;
    DWORD dwStippleWidth;
    DWORD dwStippleHeight;
};
// dwFlags, made of the D3DDD bits, tells which of the early fields are valid. A reader should look
// at its bit before using such a field.
struct D3DDEVICEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dcmColorModel;
    DWORD dwDevCaps;
    D3DTRANSFORMCAPS dtcTransformCaps;
    BOOL bClipping;
    D3DLIGHTINGCAPS dlcLightingCaps;
    D3DPRIMCAPS dpcLineCaps;
    D3DPRIMCAPS dpcTriCaps;
    DWORD dwDeviceRenderBitDepth;
    DWORD dwDeviceZBufferBitDepth;
    DWORD dwMaxBufferSize;
    DWORD dwMaxVertexCount;
    DWORD dwMinTextureWidth, dwMinTextureHeight;
    DWORD dwMaxTextureWidth, dwMaxTextureHeight;
    DWORD dwMinStippleWidth, dwMaxStippleWidth;
    DWORD dwMinStippleHeight, dwMaxStippleHeight;
    DWORD dwMaxTextureRepeat;
    DWORD dwMaxTextureAspectRatio;
    DWORD dwMaxAnisotropy;
    D3DVALUE dvGuardBandLeft, dvGuardBandTop, dvGuardBandRight, dvGuardBandBottom;
    D3DVALUE dvExtentsAdjust;
    DWORD dwStencilCaps;
    DWORD dwFVFCaps;
    DWORD dwTextureOpCaps;
    WORD wMaxTextureBlendStages;
    WORD wMaxSimultaneousTextures;
};
typedef D3DDEVICEDESC* LPD3DDEVICEDESC;
// Every field is 4 bytes wide except the two WORDs at the end, which share one word, so no padding
// arises. The record holds no pointers and keeps its size on 64-bit platforms.
static_assert(sizeof(D3DDEVICEDESC) == 252, "D3DDEVICEDESC is 252 bytes");

#define D3DDD_COLORMODEL 0x00000001
#define D3DDD_DEVCAPS 0x00000002
#define D3DDD_TRANSFORMCAPS 0x00000004
#define D3DDD_LIGHTINGCAPS 0x00000008
#define D3DDD_BCLIPPING 0x00000010
#define D3DDD_LINECAPS 0x00000020
#define D3DDD_TRICAPS 0x00000040
#define D3DDD_DEVICERENDERBITDEPTH 0x00000080
#define D3DDD_DEVICEZBUFFERBITDEPTH 0x00000100
#define D3DDD_MAXBUFFERSIZE 0x00000200
#define D3DDD_MAXVERTEXCOUNT 0x00000400

#define D3DDEVCAPS_FLOATTLVERTEX 0x00000001
#define D3DDEVCAPS_EXECUTESYSTEMMEMORY 0x00000010
#define D3DDEVCAPS_TLVERTEXSYSTEMMEMORY 0x00000040
#define D3DDEVCAPS_TEXTURESYSTEMMEMORY 0x00000100
#define D3DDEVCAPS_TEXTUREVIDEOMEMORY 0x00000200
#define D3DDEVCAPS_DRAWPRIMTLVERTEX 0x00000400
#define D3DDEVCAPS_DRAWPRIMITIVES2 0x00002000
#define D3DPRASTERCAPS_DITHER 0x00000001
#define D3DPRASTERCAPS_ZTEST 0x00000010
#define D3DPRASTERCAPS_SUBPIXEL 0x00000020
#define D3DPRASTERCAPS_FOGVERTEX 0x00000080
#define D3DPRASTERCAPS_FOGTABLE 0x00000100
#define D3DPRASTERCAPS_ANTIALIASEDGES 0x00001000
#define D3DPRASTERCAPS_ZBIAS 0x00004000
#define D3DPTEXTURECAPS_PERSPECTIVE 0x00000001
#define D3DPTEXTURECAPS_POW2 0x00000002
#define D3DPTEXTURECAPS_ALPHA 0x00000004
#define D3DPTEXTURECAPS_TRANSPARENCY 0x00000008
#define D3DPTFILTERCAPS_NEAREST 0x00000001
#define D3DPTFILTERCAPS_LINEAR 0x00000002
// The bit for a blend factor is 1 << (value - 1): D3DBLEND_SRCALPHA is 5, so its bit is 0x10, and
// D3DBLEND_INVDESTCOLOR is 10, so its bit is 0x200.
#define D3DPBLENDCAPS_ZERO 0x00000001
#define D3DPBLENDCAPS_ONE 0x00000002
#define D3DPBLENDCAPS_SRCCOLOR 0x00000004
#define D3DPBLENDCAPS_INVSRCCOLOR 0x00000008
#define D3DPBLENDCAPS_SRCALPHA 0x00000010
#define D3DPBLENDCAPS_INVSRCALPHA 0x00000020
#define D3DPBLENDCAPS_DESTALPHA 0x00000040
#define D3DPBLENDCAPS_INVDESTALPHA 0x00000080
#define D3DPBLENDCAPS_DESTCOLOR 0x00000100
#define D3DPBLENDCAPS_INVDESTCOLOR 0x00000200
#define D3DPSHADECAPS_COLORFLATRGB 0x00000002
#define D3DPSHADECAPS_COLORGOURAUDRGB 0x00000008
// Follows the same rule: D3DCMP_LESSEQUAL is 4, and 1 << 3 is 8. The address and texture blend
// bits below are numbered this way too.
#define D3DPCMPCAPS_LESSEQUAL 0x00000008
#define D3DPTADDRESSCAPS_WRAP 0x00000001
#define D3DPTADDRESSCAPS_MIRROR 0x00000002
#define D3DPTADDRESSCAPS_CLAMP 0x00000004
#define D3DPTBLENDCAPS_DECAL 0x00000001
#define D3DPTBLENDCAPS_MODULATE 0x00000002
#define D3DPTBLENDCAPS_DECALALPHA 0x00000004
#define D3DPTBLENDCAPS_MODULATEALPHA 0x00000008

// ---- Results -----------------------------------------------------------------------------------------
#define D3D_OK DD_OK
// The codes are built with DirectDraw's macro and so share its number space. A caller can pass a
// result from either interface through the same FAILED test.
#define D3DERR_BADMAJORVERSION MAKE_DDHRESULT(700)
#define D3DERR_BADMINORVERSION MAKE_DDHRESULT(701)
#define D3DERR_INVALID_DEVICE MAKE_DDHRESULT(705)
#define D3DERR_INITFAILED MAKE_DDHRESULT(706)
#define D3DERR_EXECUTE_CREATE_FAILED MAKE_DDHRESULT(710)
#define D3DERR_EXECUTE_LOCKED MAKE_DDHRESULT(714)
#define D3DERR_EXECUTE_NOT_LOCKED MAKE_DDHRESULT(715)
#define D3DERR_EXECUTE_FAILED MAKE_DDHRESULT(716)
#define D3DERR_TEXTURE_NO_SUPPORT MAKE_DDHRESULT(720)
#define D3DERR_MATRIX_CREATE_FAILED MAKE_DDHRESULT(730)
#define D3DERR_MATRIX_DESTROY_FAILED MAKE_DDHRESULT(731)
#define D3DERR_MATRIX_SETDATA_FAILED MAKE_DDHRESULT(732)
#define D3DERR_MATRIX_GETDATA_FAILED MAKE_DDHRESULT(733)
#define D3DERR_SETVIEWPORTDATA_FAILED MAKE_DDHRESULT(734)
#define D3DERR_MATERIAL_CREATE_FAILED MAKE_DDHRESULT(740)
#define D3DERR_MATERIAL_GETDATA_FAILED MAKE_DDHRESULT(743)
#define D3DERR_LIGHT_SET_FAILED MAKE_DDHRESULT(750)
#define D3DERR_SCENE_IN_SCENE MAKE_DDHRESULT(760)
#define D3DERR_SCENE_NOT_IN_SCENE MAKE_DDHRESULT(761)
#define D3DERR_SCENE_BEGIN_FAILED MAKE_DDHRESULT(762)
#define D3DERR_SCENE_END_FAILED MAKE_DDHRESULT(763)
#define D3DERR_INBEGIN MAKE_DDHRESULT(770)
#define D3DERR_NOTINBEGIN MAKE_DDHRESULT(771)
#define D3DERR_NOVIEWPORTS MAKE_DDHRESULT(772)
#define D3DERR_VIEWPORTDATANOTSET MAKE_DDHRESULT(773)
#define D3DERR_VIEWPORTHASNODEVICE MAKE_DDHRESULT(774)
#define D3DERR_NOCURRENTVIEWPORT MAKE_DDHRESULT(775)
#define D3DERR_INVALIDVERTEXFORMAT MAKE_DDHRESULT(2048)
#define D3DERR_INVALIDPRIMITIVETYPE MAKE_DDHRESULT(2049)
#define D3DERR_VERTEXBUFFERLOCKED MAKE_DDHRESULT(2062)
#define D3DERR_ZBUFFER_NOTPRESENT MAKE_DDHRESULT(2070)

// The enumeration callbacks answer with these; CANCEL ends the enumeration before its natural end.
#define D3DENUMRET_CANCEL DDENUMRET_CANCEL
#define D3DENUMRET_OK DDENUMRET_OK

// ---- Interface identifiers ---------------------------------------------------------------------------
extern const IID IID_IDirect3D;
// Only declared here; the values are defined once elsewhere, and QueryInterface compares them by
// value and not by address.
extern const IID IID_IDirect3D2;
extern const IID IID_IDirect3D3;
extern const IID IID_IDirect3DDevice;
extern const IID IID_IDirect3DDevice2;
extern const IID IID_IDirect3DDevice3;
extern const IID IID_IDirect3DTexture;
extern const IID IID_IDirect3DTexture2;
extern const IID IID_IDirect3DMaterial;
extern const IID IID_IDirect3DMaterial2;
extern const IID IID_IDirect3DMaterial3;
extern const IID IID_IDirect3DLight;
extern const IID IID_IDirect3DViewport;
extern const IID IID_IDirect3DViewport2;
extern const IID IID_IDirect3DViewport3;
extern const IID IID_IDirect3DExecuteBuffer;
extern const IID IID_IDirect3DVertexBuffer;
// Device GUIDs: the kinds of device the old platform knew. Our one device is
// reported under the GUID its description names (by default the hardware one).
extern const GUID IID_IDirect3DRampDevice;
extern const GUID IID_IDirect3DRGBDevice;
extern const GUID IID_IDirect3DMMXDevice;
extern const GUID IID_IDirect3DHALDevice;

// ---- Interfaces --------------------------------------------------------------------------------------
struct IDirect3D;
// Declared ahead because the interfaces name each other in their parameters, as a texture takes a
// device and a device takes a texture.
struct IDirect3D2;
struct IDirect3D3;
struct IDirect3DDevice;
struct IDirect3DDevice2;
struct IDirect3DDevice3;
struct IDirect3DTexture;
struct IDirect3DTexture2;
struct IDirect3DMaterial;
struct IDirect3DMaterial2;
struct IDirect3DMaterial3;
struct IDirect3DLight;
struct IDirect3DViewport;
struct IDirect3DViewport2;
struct IDirect3DViewport3;
struct IDirect3DExecuteBuffer;
struct IDirect3DVertexBuffer;
typedef IDirect3D* LPDIRECT3D;
typedef IDirect3D2* LPDIRECT3D2;
typedef IDirect3D3* LPDIRECT3D3;
typedef IDirect3DDevice* LPDIRECT3DDEVICE;
typedef IDirect3DDevice2* LPDIRECT3DDEVICE2;
typedef IDirect3DDevice3* LPDIRECT3DDEVICE3;
typedef IDirect3DTexture* LPDIRECT3DTEXTURE;
typedef IDirect3DTexture2* LPDIRECT3DTEXTURE2;
typedef IDirect3DMaterial* LPDIRECT3DMATERIAL;
typedef IDirect3DMaterial2* LPDIRECT3DMATERIAL2;
typedef IDirect3DMaterial3* LPDIRECT3DMATERIAL3;
typedef IDirect3DLight* LPDIRECT3DLIGHT;
typedef IDirect3DViewport* LPDIRECT3DVIEWPORT;
typedef IDirect3DViewport2* LPDIRECT3DVIEWPORT2;
typedef IDirect3DViewport3* LPDIRECT3DVIEWPORT3;
typedef IDirect3DExecuteBuffer* LPDIRECT3DEXECUTEBUFFER;
typedef IDirect3DVertexBuffer* LPDIRECT3DVERTEXBUFFER;

// A plain function without an object; the context pointer given to EnumDevices is how the caller's
// own data reaches it.
typedef HRESULT (*LPD3DENUMDEVICESCALLBACK)(GUID* guid, LPSTR description, LPSTR name, LPD3DDEVICEDESC hwDesc,
                                            LPD3DDEVICEDESC helDesc, LPVOID context);
typedef HRESULT (*LPD3DENUMTEXTUREFORMATSCALLBACK)(LPDDSURFACEDESC desc, LPVOID context);
// Receives a bare pixel format where the callback above receives a whole surface description.
// IDirect3DDevice3 uses this one for its texture formats, and the two older devices use the other.
typedef HRESULT (*LPD3DENUMPIXELFORMATSCALLBACK)(LPDDPIXELFORMAT format, LPVOID context);

// dwFlags selects which of the search fields matter, so an unset field is no condition.
struct D3DFINDDEVICESEARCH {
    DWORD dwSize;
    DWORD dwFlags;
    BOOL bHardware;
    DWORD dcmColorModel;
    GUID guid;
    DWORD dwCaps;
    D3DPRIMCAPS dpcPrimCaps;
};
struct D3DFINDDEVICERESULT {
    DWORD dwSize;
    GUID guid;
    D3DDEVICEDESC ddHwDesc;
    D3DDEVICEDESC ddSwDesc;
};
typedef D3DFINDDEVICESEARCH* LPD3DFINDDEVICESEARCH;
typedef D3DFINDDEVICERESULT* LPD3DFINDDEVICERESULT;

// The oldest of three separate interfaces. It has no CreateDevice, which first appears in
// IDirect3D2.
struct IDirect3D : IUnknown {
    virtual HRESULT Initialize(REFCLSID clsid) = 0;
    virtual HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context) = 0;
    virtual HRESULT CreateLight(LPDIRECT3DLIGHT* ppLight, IUnknown* outer) = 0;
    virtual HRESULT CreateMaterial(LPDIRECT3DMATERIAL* ppMaterial, IUnknown* outer) = 0;
    virtual HRESULT CreateViewport(LPDIRECT3DVIEWPORT* ppViewport, IUnknown* outer) = 0;
    virtual HRESULT FindDevice(LPD3DFINDDEVICESEARCH search, LPD3DFINDDEVICERESULT result) = 0;
};

// Derives from IUnknown and not from IDirect3D, so the two are not related by inheritance: going
// from one to the other takes QueryInterface, and a cast would call the wrong table entries.
struct IDirect3D2 : IUnknown {
    virtual HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context) = 0;
    virtual HRESULT CreateLight(LPDIRECT3DLIGHT* ppLight, IUnknown* outer) = 0;
    virtual HRESULT CreateMaterial(LPDIRECT3DMATERIAL2* ppMaterial, IUnknown* outer) = 0;
    virtual HRESULT CreateViewport(LPDIRECT3DVIEWPORT2* ppViewport, IUnknown* outer) = 0;
    virtual HRESULT FindDevice(LPD3DFINDDEVICESEARCH search, LPD3DFINDDEVICERESULT result) = 0;
    // By the rules of COM a device returned here carries a reference that the caller must release.
    virtual HRESULT CreateDevice(REFCLSID clsid, LPDIRECTDRAWSURFACE surface, LPDIRECT3DDEVICE2* ppDevice) = 0;
};

// Takes the version 3 materials and viewports and a version 4 surface, so objects of older
// versions have to be queried for the newer interface first.
struct IDirect3D3 : IUnknown {
    virtual HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context) = 0;
    virtual HRESULT CreateLight(LPDIRECT3DLIGHT* ppLight, IUnknown* outer) = 0;
    virtual HRESULT CreateMaterial(LPDIRECT3DMATERIAL3* ppMaterial, IUnknown* outer) = 0;
    virtual HRESULT CreateViewport(LPDIRECT3DVIEWPORT3* ppViewport, IUnknown* outer) = 0;
    virtual HRESULT FindDevice(LPD3DFINDDEVICESEARCH search, LPD3DFINDDEVICERESULT result) = 0;
    virtual HRESULT CreateDevice(REFCLSID clsid, LPDIRECTDRAWSURFACE4 surface, LPDIRECT3DDEVICE3* ppDevice,
                                 IUnknown* outer) = 0;
    virtual HRESULT CreateVertexBuffer(LPD3DVERTEXBUFFERDESC desc, LPDIRECT3DVERTEXBUFFER* ppBuffer, DWORD flags,
                                       IUnknown* outer) = 0;
    virtual HRESULT EnumZBufferFormats(REFCLSID clsid, LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) = 0;
    virtual HRESULT EvictManagedTextures() = 0;
};

struct IDirect3DTexture : IUnknown {
    // The handle is how a texture is named in D3DRENDERSTATE_TEXTUREHANDLE. It is asked for with a
    // device, so it should be used with that device alone.
    virtual HRESULT GetHandle(LPDIRECT3DDEVICE device, LPD3DTEXTUREHANDLE pHandle) = 0;
    virtual HRESULT Load(LPDIRECT3DTEXTURE source) = 0;
    virtual HRESULT Unload() = 0;
};
// Drops Unload, and takes the second device version for its handle. IDirect3DDevice3 accepts this
// interface directly in SetTexture.
struct IDirect3DTexture2 : IUnknown {
    virtual HRESULT GetHandle(LPDIRECT3DDEVICE2 device, LPD3DTEXTUREHANDLE pHandle) = 0;
    virtual HRESULT Load(LPDIRECT3DTEXTURE2 source) = 0;
};

struct IDirect3DMaterial : IUnknown {
    virtual HRESULT SetMaterial(LPD3DMATERIAL material) = 0;
    virtual HRESULT GetMaterial(LPD3DMATERIAL material) = 0;
    virtual HRESULT GetHandle(LPDIRECT3DDEVICE device, LPD3DMATERIALHANDLE pHandle) = 0;
};
// Differs from IDirect3DMaterial only in the device type that GetHandle takes, as
// IDirect3DMaterial3 does again.
struct IDirect3DMaterial2 : IUnknown {
    virtual HRESULT SetMaterial(LPD3DMATERIAL material) = 0;
    virtual HRESULT GetMaterial(LPD3DMATERIAL material) = 0;
    virtual HRESULT GetHandle(LPDIRECT3DDEVICE2 device, LPD3DMATERIALHANDLE pHandle) = 0;
};
struct IDirect3DMaterial3 : IUnknown {
    virtual HRESULT SetMaterial(LPD3DMATERIAL material) = 0;
    virtual HRESULT GetMaterial(LPD3DMATERIAL material) = 0;
    virtual HRESULT GetHandle(LPDIRECT3DDEVICE3 device, LPD3DMATERIALHANDLE pHandle) = 0;
};

struct IDirect3DLight : IUnknown {
    virtual HRESULT SetLight(LPD3DLIGHT light) = 0;
    virtual HRESULT GetLight(LPD3DLIGHT light) = 0;
};

struct IDirect3DViewport : IUnknown {
    virtual HRESULT GetViewport(LPD3DVIEWPORT data) = 0;
    virtual HRESULT SetViewport(LPD3DVIEWPORT data) = 0;
    // Takes a material handle and not a colour, so a material has to exist and have a handle
    // before a background can be set.
    virtual HRESULT SetBackground(D3DMATERIALHANDLE material) = 0;
    virtual HRESULT GetBackground(LPD3DMATERIALHANDLE pMaterial, LPBOOL pValid) = 0;
    virtual HRESULT Clear(DWORD count, LPD3DRECT rects, DWORD flags) = 0;
    virtual HRESULT AddLight(LPDIRECT3DLIGHT light) = 0;
    virtual HRESULT DeleteLight(LPDIRECT3DLIGHT light) = 0;
    virtual HRESULT NextLight(LPDIRECT3DLIGHT reference, LPDIRECT3DLIGHT* ppLight, DWORD flags) = 0;
};
// Here the versions do inherit: a newer viewport pointer can be passed where an older one is
// expected, and methods may only be added at the end of the chain.
struct IDirect3DViewport2 : IDirect3DViewport {
    virtual HRESULT GetViewport2(LPD3DVIEWPORT2 data) = 0;
    virtual HRESULT SetViewport2(LPD3DVIEWPORT2 data) = 0;
};
struct IDirect3DViewport3 : IDirect3DViewport2 {
    // Colour, depth and stencil come with the call, so no background material is needed as for
    // Clear.
    virtual HRESULT Clear2(DWORD count, LPD3DRECT rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD stencil) = 0;
};

struct IDirect3DExecuteBuffer : IUnknown {
    virtual HRESULT GetExecuteData(LPD3DEXECUTEDATA data) = 0;
    virtual HRESULT SetExecuteData(LPD3DEXECUTEDATA data) = 0;
    // The usual order is Lock, write vertices and instructions, Unlock, describe them with
    // SetExecuteData, then pass the buffer to the device's Execute.
    virtual HRESULT Lock(LPD3DEXECUTEBUFFERDESC desc) = 0;
    virtual HRESULT Unlock() = 0;
};

struct IDirect3DVertexBuffer : IUnknown {
    virtual HRESULT Lock(DWORD flags, LPVOID* ppData, LPDWORD pSize) = 0;
    virtual HRESULT Unlock() = 0;
    // Reads count vertices from source at sourceIndex and writes the results into this buffer at
    // destIndex. Both indices count vertices, not bytes.
    virtual HRESULT ProcessVertices(DWORD operation, DWORD destIndex, DWORD count, LPDIRECT3DVERTEXBUFFER source,
                                    DWORD sourceIndex, LPDIRECT3DDEVICE3 device, DWORD flags) = 0;
    virtual HRESULT GetVertexBufferDesc(LPD3DVERTEXBUFFERDESC desc) = 0;
    virtual HRESULT Optimize(LPDIRECT3DDEVICE3 device, DWORD flags) = 0;
};

// Drawing goes through execute buffers here; there is no DrawPrimitive and no direct setting of
// states. Execute also names its viewport in each call, so this interface has no current viewport.
struct IDirect3DDevice : IUnknown {
    virtual HRESULT GetCaps(LPD3DDEVICEDESC hwDesc, LPD3DDEVICEDESC helDesc) = 0;
    virtual HRESULT CreateExecuteBuffer(LPD3DEXECUTEBUFFERDESC desc, LPDIRECT3DEXECUTEBUFFER* ppBuffer,
                                        IUnknown* outer) = 0;
    virtual HRESULT Execute(LPDIRECT3DEXECUTEBUFFER buffer, LPDIRECT3DVIEWPORT viewport, DWORD flags) = 0;
    virtual HRESULT AddViewport(LPDIRECT3DVIEWPORT viewport) = 0;
    virtual HRESULT DeleteViewport(LPDIRECT3DVIEWPORT viewport) = 0;
    virtual HRESULT NextViewport(LPDIRECT3DVIEWPORT reference, LPDIRECT3DVIEWPORT* ppViewport, DWORD flags) = 0;
    virtual HRESULT EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK callback, LPVOID context) = 0;
    virtual HRESULT CreateMatrix(LPD3DMATRIXHANDLE pHandle) = 0;
    // The const belongs to the pointer and not to the matrix, because LPD3DMATRIX is already a
    // pointer type. The signature therefore does not promise that the matrix stays unchanged.
    virtual HRESULT SetMatrix(D3DMATRIXHANDLE handle, const LPD3DMATRIX matrix) = 0;
    virtual HRESULT GetMatrix(D3DMATRIXHANDLE handle, LPD3DMATRIX matrix) = 0;
    virtual HRESULT DeleteMatrix(D3DMATRIXHANDLE handle) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT GetDirect3D(LPDIRECT3D* ppD3D) = 0;
};

// States and transforms are set by direct calls and primitives are drawn from the caller's memory.
// Execute buffers and matrix handles are gone from this version.
struct IDirect3DDevice2 : IUnknown {
    virtual HRESULT GetCaps(LPD3DDEVICEDESC hwDesc, LPD3DDEVICEDESC helDesc) = 0;
    virtual HRESULT AddViewport(LPDIRECT3DVIEWPORT2 viewport) = 0;
    virtual HRESULT DeleteViewport(LPDIRECT3DVIEWPORT2 viewport) = 0;
    virtual HRESULT NextViewport(LPDIRECT3DVIEWPORT2 reference, LPDIRECT3DVIEWPORT2* ppViewport, DWORD flags) = 0;
    virtual HRESULT EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK callback, LPVOID context) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT GetDirect3D(LPDIRECT3D2* ppD3D) = 0;
    // The draw calls name no viewport, so one has to be made current first. It must have been
    // added to the device with AddViewport.
    virtual HRESULT SetCurrentViewport(LPDIRECT3DVIEWPORT2 viewport) = 0;
    virtual HRESULT GetCurrentViewport(LPDIRECT3DVIEWPORT2* ppViewport) = 0;
    virtual HRESULT SetRenderTarget(LPDIRECTDRAWSURFACE surface, DWORD flags) = 0;
    virtual HRESULT GetRenderTarget(LPDIRECTDRAWSURFACE* ppSurface) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, LPDWORD pValue) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetLightState(D3DLIGHTSTATETYPE state, LPDWORD pValue) = 0;
    virtual HRESULT SetLightState(D3DLIGHTSTATETYPE state, DWORD value) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) = 0;
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, LPVOID vertices, DWORD count,
                                  DWORD flags) = 0;
    // Indices are 16-bit words, so one call can address vertices 0 to 65535. vertexCount is the
    // size of the vertex array and indexCount the number of indices read.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, LPVOID vertices,
                                         DWORD vertexCount, LPWORD indices, DWORD indexCount, DWORD flags) = 0;
    virtual HRESULT SetClipStatus(LPD3DCLIPSTATUS status) = 0;
    virtual HRESULT GetClipStatus(LPD3DCLIPSTATUS status) = 0;
};

// The methods up to EndScene look like those of IDirect3DDevice2, but the types of viewport,
// surface and callback differ and there is no inheritance between them.
struct IDirect3DDevice3 : IUnknown {
    virtual HRESULT GetCaps(LPD3DDEVICEDESC hwDesc, LPD3DDEVICEDESC helDesc) = 0;
    virtual HRESULT AddViewport(LPDIRECT3DVIEWPORT3 viewport) = 0;
    virtual HRESULT DeleteViewport(LPDIRECT3DVIEWPORT3 viewport) = 0;
    virtual HRESULT NextViewport(LPDIRECT3DVIEWPORT3 reference, LPDIRECT3DVIEWPORT3* ppViewport, DWORD flags) = 0;
    virtual HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT GetDirect3D(LPDIRECT3D3* ppD3D) = 0;
    virtual HRESULT SetCurrentViewport(LPDIRECT3DVIEWPORT3 viewport) = 0;
    virtual HRESULT GetCurrentViewport(LPDIRECT3DVIEWPORT3* ppViewport) = 0;
    virtual HRESULT SetRenderTarget(LPDIRECTDRAWSURFACE4 surface, DWORD flags) = 0;
    virtual HRESULT GetRenderTarget(LPDIRECTDRAWSURFACE4* ppSurface) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, LPDWORD pValue) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetLightState(D3DLIGHTSTATETYPE state, LPDWORD pValue) = 0;
    virtual HRESULT SetLightState(D3DLIGHTSTATETYPE state, DWORD value) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) = 0;
    // Combines the matrix with the one already set for that state, where SetTransform replaces it.
    // Row vectors make the order of the product matter.
    virtual HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) = 0;
    // A D3DFVF code takes the place of the vertex type. D3DVT_TLVERTEX has no meaning here; the
    // same vertices are announced with D3DFVF_TLVERTEX.
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD count, DWORD flags) = 0;
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount,
                                         LPWORD indices, DWORD indexCount, DWORD flags) = 0;
    virtual HRESULT SetClipStatus(LPD3DCLIPSTATUS status) = 0;
    virtual HRESULT GetClipStatus(LPD3DCLIPSTATUS status) = 0;
    virtual HRESULT DrawPrimitiveStrided(D3DPRIMITIVETYPE type, DWORD fvf, LPD3DDRAWPRIMITIVESTRIDEDDATA data,
                                         DWORD count, DWORD flags) = 0;
    virtual HRESULT DrawIndexedPrimitiveStrided(D3DPRIMITIVETYPE type, DWORD fvf,
                                                LPD3DDRAWPRIMITIVESTRIDEDDATA data, DWORD vertexCount,
                                                LPWORD indices, DWORD indexCount, DWORD flags) = 0;
    // Takes no format code, because the buffer was created with one in its D3DVERTEXBUFFERDESC.
    // startVertex and count are in vertices.
    virtual HRESULT DrawPrimitiveVB(D3DPRIMITIVETYPE type, LPDIRECT3DVERTEXBUFFER buffer, DWORD startVertex,
                                    DWORD count, DWORD flags) = 0;
    virtual HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, LPDIRECT3DVERTEXBUFFER buffer, LPWORD indices,
                                           DWORD indexCount, DWORD flags) = 0;
    // Tests count spheres, so centers, radii and results must each hold that many entries. Each
    // result is a word of clip flags.
    virtual HRESULT ComputeSphereVisibility(LPD3DVECTOR centers, LPD3DVALUE radii, DWORD count, DWORD flags,
                                            LPDWORD results) = 0;
    virtual HRESULT GetTexture(DWORD stage, LPDIRECT3DTEXTURE2* ppTexture) = 0;
    // Binds the texture by pointer to a stage, which needs no handle, unlike the older
    // D3DRENDERSTATE_TEXTUREHANDLE.
    virtual HRESULT SetTexture(DWORD stage, LPDIRECT3DTEXTURE2 texture) = 0;
    virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, LPDWORD pValue) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
    virtual HRESULT ValidateDevice(LPDWORD pPasses) = 0;
};

// ---- The layer's own switches ------------------------------------------------------------------------
// Pixels the rasteriser has written since start-up (benchmarks read it).
uint64_t KvD3DPixelsWritten();
// Scenes begun (successful BeginScene calls of any device) since start-up.
uint64_t KvD3DScenesBegun();
