// The global decal set and its per-tile step.
#include "landscape/LandscapeDecals.h"

#include "landscape/DecalBitmap.h"
#include "landscape/Landscape.h"
#include "landscape/Tracks.h"

#include "Direct3DDevice.h"

#include <algorithm>

CLandscapeDecals g_LandscapeDecals;

bool PaintDecalIntoTile(const CDecalBitmap* pBitmap, float x1, float z1, float x2, float z2, float fMinX,
                        float fMinZ, float fMaxX, float fMaxZ, IDirectDrawSurface4* pSurface, const char mode[2])
{
    // Clamping both ends to the box makes a rectangle beside the tile collapse to zero width or
    // height. The test below is negated so that a NaN coordinate also ends in false.
    const float cx1 = std::min(std::max(x1, fMinX), fMaxX);
    const float cx2 = std::min(std::max(x2, fMinX), fMaxX);
    const float cz1 = std::min(std::max(z1, fMinZ), fMaxZ);
    const float cz2 = std::min(std::max(z2, fMinZ), fMaxZ);
    if (!(cx2 > cx1 && cz2 > cz1))
        return false;

    // The bitmap's part, cut in proportion to the part of the rectangle on this tile.
    DecalRect src = {0.0f, 0.0f, float(pBitmap->m_nWidth - 1), float(pBitmap->m_nHeight - 1)};
    const float fds = src.fRight - src.fLeft;
    const float fdt = src.fBottom - src.fTop;
    // Each edge moves in by the share cut off. With a 64-texel bitmap (fds 63) over x 0 to 10 and
    // a tile starting at 4, fLeft becomes 4 * 63 / 10 = 25.2 and fRight stays 63. The divisors are
    // positive, because the clamped rectangle is not empty.
    src.fLeft += (cx1 - x1) * fds / (x2 - x1);
    src.fRight += (cx2 - x2) * fds / (x2 - x1);
    src.fTop += (cz1 - z1) * fdt / (z2 - z1);
    src.fBottom += (cz2 - z2) * fdt / (z2 - z1);

    // The texture covers the box widened by a margin; tiles are square, so the widened
    // x extent scales both directions.
    const float m = (fMaxX - fMinX) * 4.0f / kGroundTextureSize;
    const float fExtent = fMaxX - fMinX + 2.0f * m;
    // A box from 0 to 256 has m = 4 and fExtent = 264, so v = 0 gives texel 3 and v = 256 gives
    // texel 252.
    auto texel = [&](float v, float fMin) {
        return float(std::clamp(int((v - (fMin - m)) * kGroundTextureSize / fExtent), 0, kGroundTextureSize - 1));
    };
    const DecalRect dest = {texel(cx1, fMinX), texel(cz1, fMinZ), texel(cx2, fMinX), texel(cz2, fMinZ)};

    // Any other layout paints nothing, yet the result is still true.
    if (g_nTexture16Layout == 3)
        BlitDecal555(pBitmap, &src, pSurface, &dest, mode);
    else if (g_nTexture16Layout == 5)
        BlitDecal565(pBitmap, &src, pSurface, &dest, mode);
    return true;
}

void CLandscapeDecals::Rebuild(CLandscape* pLandscape)
{
    // The set keeps plain pointers and deletes nothing, so it must be rebuilt whenever the tiles
    // change.
    m_pLandscape = pLandscape;
    m_Tiles.clear();
    if (!pLandscape)
        return;
    for (C3DObject* c = pLandscape->pFirstChild; c; c = c->pNext)
        if (IsLandscapeTile(c))
            m_Tiles.push_back(static_cast<CLandscapeTile*>(c));
}

void CLandscapeDecals::SetEnabled(bool bOn)
{
    // After SwitchOff, no later call can turn painting on again.
    m_bEnabled = bOn && !m_bSwitchedOff;
}

void CLandscapeDecals::SwitchOff()
{
    m_bSwitchedOff = true;
    m_bEnabled = false;
}

void CLandscapeDecals::Paint(const CDecalBitmap* pBitmap, float x1, float z1, float x2, float z2, const char mode[2])
{
    if (!pBitmap || !pBitmap->GetTexels() || pBitmap->m_nWidth <= 0 || pBitmap->m_nHeight <= 0 || !m_bEnabled)
        return;
    for (CLandscapeTile* pTile : m_Tiles) {
        if (!pTile->m_pTextureSurface)
            continue;
        const Vec3& lo = pTile->aBox[0];
        const Vec3& hi = pTile->aBox[7];
        PaintDecalIntoTile(pBitmap, x1, z1, x2, z2, lo.x, lo.z, hi.x, hi.z, pTile->m_pTextureSurface, mode);
    }
}
