/*
 * Builds what the top-down map draws its markers from: softened player colours, flat triangle
 * shapes keyed by unit type code, a texture for each resource kind and the animated styles of each
 * ping kind. BuildMarkerLibrary runs the four steps and may run again, since the texture and ping
 * steps first drop what an earlier build left. Resource textures have two sources, plain colour
 * fills made and owned here and textures borrowed from the resource pile models, and
 * m_OwnedTextures tells them apart.
 */
#include "interface/map/MarkerLibrary.h"

#include "effects/EffectSeams.h"
#include "effects/HsvColour.h"
#include "interface/map/TopdownTexture.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeScene.h"
#include "match/Player.h"
#include "match/PlayerModels.h"

#include "Material.h"
#include "Model.h"

#include "win/ddraw.h"

#include <bit>
#include <cstring>
#include <initializer_list>

namespace {

struct XZ {
    float x, z;
};

// Three corners in a row make one triangle, so a list must hold a multiple of three. The shapes
// lie in the plane y = 0.
void AddTriangles(Marker_Shape* pShape, std::initializer_list<XZ> corners)
{
    for (const XZ& c : corners) pShape->push_back(Vec3(c.x, 0.0f, c.z));
}

// The tip lies at z = 2, so an unturned marker points along +z.
Marker_Shape Arrow()
{
    Marker_Shape s;
    AddTriangles(&s, {{-1, -1}, {0, 2}, {1, -1}});
    return s;
}

// The first and last triangles form a body 2 wide and 1 deep, the middle one a roof with its peak
// at z = 1.
Marker_Shape House()
{
    Marker_Shape s;
    AddTriangles(&s, {{-1, -1}, {-1, 0}, {1, 0}, {-1, 0}, {0, 1}, {1, 0}, {-1, -1}, {1, 0}, {1, -1}});
    return s;
}

// Works on its own copy of the shape and adds a triangle at the left and right that rises to z = 1
// at the outer edge.
Marker_Shape Ears(Marker_Shape s)
{
    AddTriangles(&s, {{-1, 0}, {-1, 1}, {0, 0}, {0, 0}, {1, 1}, {1, 0}});
    return s;
}

Marker_Shape Block()
{
    Marker_Shape s;
    AddTriangles(&s, {{-1, -1}, {-1, 0}, {1, 0}, {-1, -1}, {1, 0}, {1, -1}});
    return s;
}

Marker_Shape Extended(Marker_Shape s, std::initializer_list<XZ> corners)
{
    AddTriangles(&s, corners);
    return s;
}

Marker_Shape Aircraft()
{
    Marker_Shape s;
    AddTriangles(&s, {{-1.5f, 0}, {0, 1}, {1.5f, 0}, {-0.5f, -1}, {0, 2}, {0.5f, -1}});
    return s;
}

// Indexed by resource kind, with alpha in the top byte, then red, green and blue, the order
// ArgbToPixel takes apart. The last entry has alpha 0, unlike the opaque black ones.
const uint32_t kMapResourceColourTable[kMapResourceKinds] = {
    0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFF00, 0xFF1919E5, 0xFFE53300,
    0xFF00FFFF, 0xFF000000, 0xFF000000, 0xFF4C667F, 0x00000000,
};

uint32_t ChannelToMask(uint32_t c8, uint32_t dwMask)
{
    // A format may lack a channel. Without this return the trailing zero count of 0 would be 32,
    // and shifting a 32-bit value by 32 is undefined.
    if (!dwMask) return 0;
    const int nShift = std::countr_zero(dwMask);
    // Counting the bits gives the channel's width as long as the mask is one unbroken run. For
    // 0x66 and the mask 0x07E0 the shift is 5 and the width 6, so 0x66 >> 2 = 25 lands as 0x0320.
    const int nBits = std::popcount(dwMask >> nShift);
    const uint32_t v = nBits >= 8 ? c8 << (nBits - 8) : c8 >> (8 - nBits);
    return (v << nShift) & dwMask;
}

// A key: time -> grey, size, rotation.
struct KeyRow {
    float t, grey, size, rotation;
};

Ping_Style::Keys Keys(std::initializer_list<KeyRow> rows)
{
    Ping_Style::Keys keys;
    // The row order (time, grey, size, rotation) differs from the order Ping_Key takes, so the
    // fields are rearranged here. The grey fills all three colour channels.
    for (const KeyRow& r : rows) keys[r.t] = Ping_Key(r.size, r.rotation, Vec3(r.grey, r.grey, r.grey));
    return keys;
}

// Each style from A to K closes on a key with size 0 or grey 0, so a ping ends shrunk to nothing
// or black. This one opens from 0 to size 10 at time 0.6 and closes at 1.8.
Ping_Style::Keys StyleA() { return Keys({{0.0f, 1.0f, 0, 0}, {0.6f, 1.0f, 10, 0}, {1.8f, 1.0f, 0, 0}}); }
Ping_Style::Keys StyleB() { return Keys({{0.0f, 1.0f, 5, 0}, {0.6f, 1.0f, 10, 0}, {1.2f, 1.0f, 0, 0}}); }
Ping_Style::Keys StyleC() { return Keys({{0.0f, 0.0f, 2, 0}, {1.0f, 0.6f, 11, 0}, {2.0f, 0.0f, 0, 0}}); }
Ping_Style::Keys StyleD() { return Keys({{0.0f, 0.0f, 2, 0}, {1.0f, 0.3f, 5, 4.0f}, {2.0f, 0.0f, 10, 3.0f}}); }
Ping_Style::Keys StyleE()
{
    return Keys({{0.0f, 0.0f, 1, 0}, {0.55f, 0.7f, 8, 0}, {1.1f, 1.0f, 5, -3.14f}, {1.65f, 0.0f, 0, -6.24f}});
}
Ping_Style::Keys StyleF() { return Keys({{0.0f, 0.0f, 2, 0}, {0.65f, 1.0f, 9, 3.0f}, {1.95f, 0.0f, 5, 0}}); }
Ping_Style::Keys StyleG() { return Keys({{0.0f, 1.0f, 2, 0}, {1.95f, 0.0f, 12, -8.0f}}); }
Ping_Style::Keys StyleH() { return Keys({{0.0f, 0.3f, 1, 0}, {0.5f, 0.2f, 2, 3.1f}, {1.5f, 0.0f, 3, 6.2f}}); }
Ping_Style::Keys StyleI() { return Keys({{0.0f, 0.0f, 1, 0}, {0.5f, 0.5f, 3, -3.1f}, {1.5f, 0.0f, 4.5f, -6.2f}}); }
Ping_Style::Keys StyleJ()
{
    return Keys({{0.0f, 1.0f, 0, 0}, {0.34f, 1.0f, 10, 1.7f}, {0.68f, 1.0f, 16, 3.1f}, {1.02f, 1.0f, 10, 4.5f},
                 {1.36f, 1.0f, 0, 6.21f}});
}
Ping_Style::Keys StyleK()
{
    // By far the widest style: the grey holds at 1 up to size 50 and reaches 0 at size 100.
    return Keys({{0.0f, 1.0f, 5, 0}, {1.1f, 1.0f, 10, -3.14f}, {1.65f, 1.0f, 50, -6.21f}, {2.2f, 0.0f, 100, 0}});
}

} // namespace

Vec3 MapPlayerColour(uint32_t dwPacked)
{
    // Red is in the low byte here, the reverse of the ARGB order used for the resource colours.
    const float r = float(dwPacked & 0xFF) / 255.0f;
    const float g = float((dwPacked >> 8) & 0xFF) / 255.0f;
    const float b = float((dwPacked >> 16) & 0xFF) / 255.0f;
    float hsv[3];
    RgbToHsv(hsv, r, g, b);
    // Hue is kept, saturation is cut to 53 percent and the brightness is replaced by 0.95, so a
    // dark player colour still shows up. Pure red becomes about (0.95, 0.45, 0.45).
    float s = hsv[1] * 0.53f;
    if (s > 1.0f) s = 1.0f;
    float rgb[3];
    HsvToRgb(rgb, hsv[0], s, 0.95f);
    return Vec3(rgb[0], rgb[1], rgb[2]);
}

void FillMarkerShapes(std::map<uint32_t, Marker_Shape>* pShapes, Marker_Shape* pDefault)
{
    std::map<uint32_t, Marker_Shape>& m = *pShapes;
    *pDefault = Arrow();
    // These codes get an entry with no triangles, which differs from having no entry at all.
    for (uint32_t code : {0x101u, 0x20101u, 0x60101u, 0x60102u, 0x60103u}) m.emplace(code, Marker_Shape());
    m[0x60104] = Ears(House());
    m[0x60105] = House();
    m[0x200102] = House();
    m[0x200101] = House();
    m[0x60106] = Ears(Block());
    Marker_Shape roof;
    AddTriangles(&roof, {{-1, 0}, {0, 1}, {1, 0}, {-1.3f, -1}, {0, 0.5f}, {1, -1.3f}});
    m[0x60107] = roof;
    for (uint32_t code : {0x201u, 0x204u, 0x205u, 0x206u, 0x80201u, 0x80202u, 0x200101u, 0x408201u, 0x2000201u})
        m[code] = Arrow();
    Marker_Shape trapezoid;
    // Two triangles form a body that narrows from 1.6 wide at the back to 1 wide at the front.
    AddTriangles(&trapezoid, {{-0.8f, -1}, {-0.5f, 1}, {0.5f, 1}, {-0.8f, -1}, {0.5f, 1}, {0.8f, -1}});
    m[0x202] = trapezoid;
    m[0x203] = Extended(Arrow(), {{-0.8f, 2}, {0.8f, 2}, {0, 0.5f}});
    m[0xAA02] = Extended(Arrow(), {{-1.5f, -1}, {0, -1}, {1.5f, -1}});
    m[0xA02] = Extended(Arrow(), {{-1, 1.5f}, {0, 2}, {1, 1.5f}});
    Marker_Shape small;
    // The arrow again at a little over half size: 1.2 wide and 1.7 long against 2 and 3.
    AddTriangles(&small, {{-0.6f, -0.6f}, {0, 1.1f}, {0.6f, -0.6f}});
    for (uint32_t code : {0xCA01u, 0xCA02u, 0xCA03u, 0xCA04u, 0xCA05u, 0xCA06u, 0x1CA01u, 0x80C201u}) m[code] = small;
    for (uint32_t code : {0x18A01u, 0x18A03u, 0x118A03u, 0x18A05u, 0x19A01u, 0x19A02u}) m[code] = Aircraft();
    for (uint32_t code : {0x18A02u, 0x18A04u}) m[code] = Extended(Aircraft(), {{-1, -1.5f}, {0, -1.5f}, {1, -1.5f}});
}

uint32_t MapResourceColour(int nKind)
{
    return nKind >= 0 && nKind < kMapResourceKinds ? kMapResourceColourTable[nKind] : 0;
}

uint32_t ArgbToPixel(uint32_t dwArgb, uint32_t dwRedMask, uint32_t dwGreenMask, uint32_t dwBlueMask,
                     uint32_t dwAlphaMask)
{
    // With 5-6-5 masks and no alpha mask, 0xFFE53300 becomes 0xE000 for red plus 0x0180 for green,
    // so 0xE180.
    return ChannelToMask((dwArgb >> 16) & 0xFF, dwRedMask) | ChannelToMask((dwArgb >> 8) & 0xFF, dwGreenMask) |
           ChannelToMask(dwArgb & 0xFF, dwBlueMask) | ChannelToMask(dwArgb >> 24, dwAlphaMask);
}

std::vector<Ping_Style_Def> PingStylesOfKind(int nKind)
{
    switch (nKind) {
    case 3: return {{"headl.bmp", StyleC()}, {"flare.bmp", StyleD()}};
    case 4: return {{"headl.bmp", StyleC()}, {"expl6.bmp", StyleD()}};
    case 5:
    case 7: return {{"headl.bmp", StyleC()}, {"expl4.bmp", StyleD()}};
    case 6:
    case 34: return {{"expl5.bmp", StyleE()}};
    case 8: return {{"expl7.bmp", StyleF()}, {"expl4.bmp", StyleG()}};
    case 12:
    case 13:
    case 14: return {{"flare.bmp", StyleB()}};
    case 19: return {{"flare.bmp", StyleH()}, {"expl6.bmp", StyleI()}};
    case 20: return {{"expl7.bmp", StyleH()}, {"expl6.bmp", StyleI()}};
    case 21:
    case 22:
    case 23:
    case 24: return {{"expl7.bmp", StyleH()}, {"expl4.bmp", StyleI()}};
    case 38: return {{"moveto1.bmp", StyleJ()}};
    case 39: return {{"death1.bmp", StyleK()}};
    default: break;
    }
    // Reached by kinds without a case of their own: those in range get the plain flare, the others
    // an empty list.
    if (nKind < 0 || nKind >= kPingKinds) return {};
    return {{"flare.bmp", StyleA()}};
}

// ---- The map's library ------------------------------------------------------------------

void _Topdown_Map::BuildMarkerLibrary()
{
    m_PlayerColours.resize(size_t(kPlayerCount));
    // The colours are computed once per build, so the players' colours must be set before it.
    for (int p = 0; p < kPlayerCount; ++p) m_PlayerColours[size_t(p)] = MapPlayerColour(g_aPlayers[p].GetColour());
    FillMarkerShapes(&m_Shapes, &m_DefaultShape);
    BuildResourceTextures();
    RegisterPingStyles();
}

namespace {

// Fills the whole surface with the colour converted to its pixel format.
HRESULT FillSurface(IDirectDrawSurface4* pSurface, uint32_t dwArgb)
{
    DDSURFACEDESC2 d = {};
    // DirectDraw checks dwSize to tell the structure's version and refuses the call if it is not
    // set.
    d.dwSize = sizeof d;
    HRESULT hr = pSurface->GetSurfaceDesc(&d);
    if (FAILED(hr)) return hr;
    const DDPIXELFORMAT& f = d.ddpfPixelFormat;
    DDBLTFX fx = {};
    fx.dwSize = sizeof fx;
    // A colour fill takes a raw pixel value, hence the conversion. The alpha mask counts only when
    // the format declares alpha; otherwise opaque and transparent black give the same pixel.
    fx.dwFillColor = ArgbToPixel(dwArgb, f.dwRBitMask, f.dwGBitMask, f.dwBBitMask,
                                 (f.dwFlags & DDPF_ALPHAPIXELS) ? f.dwRGBAlphaBitMask : 0);
    return pSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

} // namespace

void _Topdown_Map::BuildResourceTextures()
{
    // A rebuild lets go of the textures the last build made.
    for (IDirect3DTexture2* pTexture : m_OwnedTextures)
        if (pTexture) pTexture->Release();
    // Emptied together with the table below, so that no released pointer is used or released a
    // second time.
    m_OwnedTextures.clear();
    for (int r = 0; r < kMapResourceKinds; ++r) Resource_Textures[r] = nullptr;
    // The first tile's texture serves as the model for the new surfaces. Without tiles no fills
    // are made, and the entries stay null unless a pile model supplies one.
    if (!g_LandscapeTiles.empty()) {
        IDirect3DTexture2* pModel = GetTileTexture(g_LandscapeTiles.front());
        for (int r = 0; r < kMapResourceKinds; ++r) {
            IDirectDrawSurface4* pSurface = nullptr;
            const HRESULT hr = CreateTextureSurfaceLike(pModel, &pSurface, 16, 16) && pSurface
                                   ? FillSurface(pSurface, MapResourceColour(r))
                                   : E_FAIL;
            // A failure is reported and the loop goes on; a kind without a surface keeps a null
            // entry.
            ReportTopdownCall(493, "fill_color(S, Rcolors[R])", hr);
            IDirect3DTexture2* pTexture = pSurface ? GetSurfaceTexture(pSurface) : nullptr;
            // The surface reference is given up at once, while the texture's own reference is kept
            // and released by the next rebuild or the replacement below.
            if (pSurface) pSurface->Release();
            Resource_Textures[r] = pTexture;
            if (pTexture) m_OwnedTextures.push_back(pTexture);
        }
    }
    for (int r = 0; r < kMapResourceKinds; ++r) {
        C3DModel* pPile = GetResourcePileModel(r);
        if (!pPile || pPile->m_Materials.empty()) continue;
        // A reference to the table slot, so the assignment at the end of the loop body changes the
        // table itself.
        IDirect3DTexture2*& pEntry = Resource_Textures[r];
        for (auto it = m_OwnedTextures.begin(); it != m_OwnedTextures.end(); ++it)
            if (pEntry && *it == pEntry) {
                // The fill about to be replaced is released and taken off the owned list. The
                // break must follow, since erasing invalidates the iterator.
                pEntry->Release();
                m_OwnedTextures.erase(it);
                break;
            }
        // A borrowed pointer: no reference is added and it stays out of m_OwnedTextures, so the
        // rebuild does not release it.
        pEntry = pPile->m_Materials.front().m_pCurrentTexture;
    }
}

void _Topdown_Map::RegisterPingStyles()
{
    // Pings in flight point at the styles they were added with.
    m_TimedPings.clear();
    // The pings are cleared before this, because destroying the styles first would leave them
    // pointing at freed ones.
    m_PingStyles.clear();
    for (int nKind = 0; nKind < kPingKinds; ++nKind) {
        std::list<Ping_Style>& styles = m_PingStyles[nKind];
        for (const Ping_Style_Def& def : PingStylesOfKind(nKind)) {
            Ping_Style style;
            style.m_Keys = def.keys;
            style.m_pTexture = PingTexture(def.pszTexture);
            // List nodes do not move when more are added, so a pointer to a style stays valid
            // until the next clear.
            styles.push_back(std::move(style));
        }
    }
}

IDirect3DTexture2* PingTexture(const char* pszPicture)
{
    // The first two pictures come from global materials, whose current texture pointer is copied
    // into the style. Those materials must therefore be loaded before the styles are registered.
    // The name comparison is case-sensitive.
    if (std::strcmp(pszPicture, "flare.bmp") == 0) return g_FlareMaterial.m_pCurrentTexture;
    if (std::strcmp(pszPicture, "headl.bmp") == 0) return g_HeadLightMaterial.m_pCurrentTexture;
    return GetEffectTexture(pszPicture);
}
