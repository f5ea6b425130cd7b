// Ground marks painted into the ground textures of the terrain tiles: a small 16-bit
// bitmap (scorch mark, crater) scaled over a world rectangle, each tile the rectangle
// overlaps getting its part. One global decal set, g_LandscapeDecals, serves the whole
// program; while it is disabled neither decals nor tracks are painted.
#pragma once

#include "landscape/GroundTexels.h"

#include "win/ddraw.h"

#include <vector>

class CDecalBitmap;
class CLandscape;
class CLandscapeTile;

// A rectangle of texels (fractional; the painter includes both ends).
struct DecalRect {
    float fLeft, fTop, fRight, fBottom;
};

// The texture of a tile covers its box widened on every side by box width x 4 / 256, in
// 256 x 256 texels; columns run along x, rows along z.
constexpr int kGroundTextureSize = 256;

class CLandscapeDecals {
public:
    CLandscapeDecals() = default;

    // Re-targets the set at a new landscape (null: none): its tiles in child order.
    void Rebuild(CLandscape* pLandscape);
    // Paints the bitmap over the world rectangle (x1, z1)-(x2, z2), x1 <= x2, z1 <= z2.
    // Mode: mode[1] 0 copies (texel 0 is transparent); mode[1] set and mode[0] 0 darkens;
    // both set lightens.
    void Paint(const CDecalBitmap* pBitmap, float x1, float z1, float x2, float z2, const char mode[2]);
    // Each new level switches painting on when the display has a 16-bit texture format,
    // unless ground marks were switched off for good ("NOTRACKS").
    void SetEnabled(bool bOn);
    void SwitchOff();

    CLandscape* m_pLandscape = nullptr;
    std::vector<CLandscapeTile*> m_Tiles;
    bool m_bEnabled = false;
    bool m_bSwitchedOff = false;
};

extern CLandscapeDecals g_LandscapeDecals;

// One tile's share of a decal: the world rectangle clamped to the tile's box (min and
// max x and z), the bitmap cut in proportion, blitted into the tile's texture surface by
// the display's 16-bit texture layout (5-5-5 and 5-6-5 only). Returns false when nothing
// of the rectangle lies on the tile.
bool PaintDecalIntoTile(const CDecalBitmap* pBitmap, float x1, float z1, float x2, float z2, float fMinX,
                        float fMinZ, float fMaxX, float fMaxZ, IDirectDrawSurface4* pSurface, const char mode[2]);

// Scaled blits of a bitmap rectangle into a texture rectangle given in the 256 x 256
// texels of a ground texture (a texture of another size takes it in proportion). Every
// write stays inside the locked texture and every read inside the bitmap.
void BlitDecal555(const CDecalBitmap* pBitmap, const DecalRect* pSource, IDirectDrawSurface4* pSurface,
                  const DecalRect* pDest, const char mode[2]);
void BlitDecal565(const CDecalBitmap* pBitmap, const DecalRect* pSource, IDirectDrawSurface4* pSurface,
                  const DecalRect* pDest, const char mode[2]);
