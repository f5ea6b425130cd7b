// The unit icons over the 3D view: the strip of square pictures of the local player's units
// that matter this frame (the selection, the sticky icons, the units under the cursor or in the
// selection box), laid out along the bottom of the main view, drawn with their glow and bars,
// and picked by point and by rectangle like the units themselves. Also the screen quad every
// 2D overlay draws with and the icon textures of the unit kinds.
#pragma once

#include "win/d3d.h"
#include "win/ddraw.h"

#include <cstdint>
#include <set>
#include <vector>

class CGameObject;

// A screen rectangle: left, right, top, bottom (pixels; 0..1 for source rectangles).
struct IconRect {
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
};

// Icon state flags.
enum : uint32_t {
    ICON_VALID = 0x1,
    ICON_SELECTED = 0x2,
    ICON_HIGHLIGHTED = 0x8,
    ICON_GONE = 0x400,
};

class CIconDisplay;

class CUnitIcon {
public:
    CUnitIcon() = default;
    CUnitIcon(uint16_t oi, uint32_t dwFlags, float fBrightness) : m_oi(oi), m_dwIconFlags(dwFlags), m_fBrightness(fBrightness) {}
    // Icons are the same icon when they show the same object.
    bool operator<(const CUnitIcon& other) const { return m_oi < other.m_oi; }

    // The flags of this frame: gone, or valid with highlighted and selected.
    void UpdateState();
    // Draws the icon's layers; E_FAIL without a device.
    HRESULT Draw(IDirect3DDevice3* pDevice);

    uint16_t m_oi = 0xFFFF;
    IconRect m_rcScreen;
    uint32_t m_dwIconFlags = ICON_VALID;
    float m_fBrightness = 1.0f;
    // Set when this frame's layout gave the icon a place.
    bool m_bPlaced = false;
};

class CIconDisplay {
public:
    CIconDisplay();
    ~CIconDisplay();

    // Rebuilds the icon list of this frame (selection, sticky icons, highlighted units).
    void Update();
    // Lays the icons out, hit-tests the cursor and draws the first 30.
    void Draw(IDirect3DDevice3* pDevice);
    void UpdateLayout();
    void ArrangeIcons();
    // The icon under the point (the last drawn wins), strictly inside; 0xFFFF none.
    uint16_t HitTest(float x, float y);
    bool OnMouseMove(int x, int y);
    // Appends the objects whose icons the rectangle covers by more than half (last icon first).
    void GetObjectsInRect(const IconRect& rect, std::vector<uint16_t>* pOut);
    void SetRenderStates(bool bBegin);
    void ReadDefines();

    // The icon textures by kind index.
    IDirect3DTexture2* GetIconTexture(uint16_t oi) const;
    IDirect3DTexture2* GetKindTexture(int nKind) const;
    bool CreateIconTexture(int nKind, LPDIRECTDRAWSURFACE pSurface);
    void ReleaseTextures();

    std::vector<CUnitIcon> m_Icons;
    uint8_t m_bIconsEnabled = 0;
    uint8_t m_bReady = 0;
    int32_t m_nIconSize = 40;
    int32_t m_nIconSpacing = 0;
    std::vector<IDirect3DTexture2*> m_IconTextures;
    int32_t m_nMaxRows = 3;
};

extern CIconDisplay g_IconDisplay;
extern std::set<uint16_t> g_HighlightSet;
// The object of the icon under the cursor at the last hit test (0xFFFF none). Only the id is
// kept: the icon list is rebuilt every frame.
extern uint16_t g_oiIconUnderCursor;

// Most icons drawn per frame.
constexpr int kMaxDrawnIcons = 30;

// Places the icons: rows of n from the start rectangle upwards, at most nRows rows; icons past
// them get no place this frame. Every icon's state is updated first.
void LayoutIcons(std::vector<CUnitIcon>& icons, int s, int g, const IconRect& start, int n, int nRows);

// The screen quad: the texture (null: untextured) mapped from the source rectangle onto the
// screen rectangle, filled or as its closed outline.
HRESULT __Blit_Texture(IDirect3DDevice3* pDevice, IDirect3DTexture2* pTexture, const IconRect& source,
                       const IconRect& screen, float z, float rhw, D3DCOLOR diffuse, D3DCOLOR specular, bool bOutline);

// The icon's texture made from a 16- or 32-bit picture: at most 64 x 64 texels, black
// transparent, every other pixel opaque.
IDirect3DTexture2* CreateTextureFromSurface(IDirectDraw4* pDraw4, LPDIRECTDRAWSURFACE pSurface);
void ChooseIconTextureFormat(DDPIXELFORMAT* pFormat);
int CountBits(uint32_t v);
int LowestSetBit(uint32_t v);

// The bar of an icon filled from the bottom by the fraction (held to 0..1; a fraction that is
// not a number shows empty), over its darkened background when asked; the next bar's place.
IconRect DrawIconBar(const IconRect& r, float fStep, float fFraction, D3DCOLOR colour, bool bBackground);

// The parts of an icon's picture: the rectangle of a highlighted icon (1.2 times from the
// top-left corner, at least a 20 x 20 square about its centre), the glow's brightness and
// colour (red to green with the health, hue 120 x health), and the experience glow's square
// (about the point halfway to the top-right corner, growing with the merit) and colour.
IconRect HighlightedIconRect(const IconRect& s);
float IconGlowBrightness(uint32_t dwFlags);
D3DCOLOR IconGlowColour(float fHealth, float fBrightness);
IconRect MeritGlowRect(const IconRect& s, float fMerit);
D3DCOLOR MeritGlowColour(float fMerit);

// The ARGB colour of resource kind i (0xFF7F6699 for 8 and for an index out of range).
D3DCOLOR ResourceColour(int i);

// The quad's five vertices: left bottom, left top, right top, right bottom, and the first again.
void MakeQuadVertices(const IconRect& source, const IconRect& screen, float z, float rhw, D3DCOLOR diffuse,
                      D3DCOLOR specular, D3DTLVERTEX (&v)[5]);

// The frame's icons: the list rebuilt from the selection, the sticky icons and the highlighted
// units (the local player's only, ascending id), drawn, and their labels.
void UpdateUnitIcons();
// The second line of an icon's label: the unit in a building's door, a factory's product and
// its percentage, an armed unit's target, the unit a repair vehicle repairs; else empty.
#include <string>
std::string GetIconLabel(CGameObject* pObject);
// Where the labels stand: the highlighted icons' (and the selected ones' while the label key is
// held); of neighbouring labelled icons every second label stands 16 pixels higher.
struct IconLabelPlace {
    uint16_t oi;
    IconRect rc;
};
std::vector<IconLabelPlace> PlaceIconLabels(const std::vector<CUnitIcon>& icons, bool bLabelKey);

// The texture of flat quads (bars, glows, markers): none. Untextured, the device takes the
// vertex colour alone, which is what a flat white texture modulated by it gives.
inline IDirect3DTexture2* FlatWhiteTexture() { return nullptr; }
