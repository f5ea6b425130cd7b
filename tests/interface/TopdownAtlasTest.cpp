// The top-down map's terrain atlas made from the starter level's tiles: every tile's texture
// shrunk into its cell, row by row, without its 4-pixel border; a tile past the 64th writes
// onto the atlas's bottom row. The starter level has 2 x 2 tiles; the full grid repeats them.
#include "../landscape/StarterLevelPicture.h"

#include "interface/map/TopdownTexture.h"
#include "landscape/LandscapeScene.h"

#include "Material.h"

#include <vector>

namespace {

class TopdownAtlasTest : public StarterLevelPicture {
protected:
    void TearDown() override
    {
        if (g_pTopdownTexture) g_pTopdownTexture->Release();
        g_pTopdownTexture = nullptr;
        g_LandscapeTiles = m_SavedTiles;
        // The level's light materials are made with this test's device: later tests of the
        // program must not draw with them.
        FreeAllMaterials();
        g_FlareMaterial = CMaterial();
        g_HeadLightMaterial = CMaterial();
        StarterLevelPicture::TearDown();
    }

    // The pixels of a texture, row by row, and its width; empty when it is not plain 16-bit.
    static std::vector<WORD> Pixels(IDirect3DTexture2* pTexture, int* pnWidth)
    {
        std::vector<WORD> out;
        *pnWidth = 0;
        IDirectDrawSurface4* pSurface = GetTextureSurface(pTexture);
        DDSURFACEDESC2 d;
        if (!pSurface) return out;
        if (LockTextureSurface(pSurface, &d, DDLOCK_READONLY)) {
            if (d.lPitch == LONG(d.dwWidth * 2)) {
                const WORD* p = static_cast<const WORD*>(d.lpSurface);
                out.assign(p, p + size_t(d.dwWidth) * d.dwHeight);
                *pnWidth = int(d.dwWidth);
            }
            pSurface->Unlock(nullptr);
        }
        pSurface->Release();
        return out;
    }

    std::vector<CLandscapeTile*> m_SavedTiles;
};

} // namespace

namespace {
// Whether cell k of the atlas holds the tile's texture, sampled without its border.
int CellDifferences(const std::vector<WORD>& atlas, int W, size_t k, const std::vector<WORD>& tile, int T)
{
    const int c = W / 8, H = int(tile.size()) / T;
    const float step = float(T - 8) / float(c);
    int nDiffer = 0;
    for (int i = 0; i < c; ++i)
        for (int j = 0; j < c; ++j) {
            const int sx = std::min(int(float(j) * step + 0.5f) + 4, T - 1);
            const int sy = std::min(int(float(i) * step + 0.5f) + 4, H - 1);
            const WORD got = atlas[size_t((c * int(k / 8) + i) * W + c * int(k % 8) + j)];
            nDiffer += tile[size_t(sy * T + sx)] != got ? 1 : 0;
        }
    return nDiffer;
}
} // namespace

TEST_F(TopdownAtlasTest, EveryTileFillsItsCellWithoutItsBorder)
{
    Start();
    LoadPocket(Vec3(0, 500, -500), Vec3(0, 0, 0), false);
    m_SavedTiles = g_LandscapeTiles;
    // Pocket is 4 x 4 tiles.
    ASSERT_EQ(16u, g_LandscapeTiles.size());
    std::vector<std::vector<WORD>> tiles;
    int T = 0;
    for (CLandscapeTile* pTile : g_LandscapeTiles) {
        tiles.push_back(Pixels(GetTileTexture(pTile), &T));
        ASSERT_EQ(256, T) << "the tiles' textures are plain 16-bit";
    }
    Create_Topdown_Texture();
    ASSERT_NE(g_pTopdownTexture, nullptr);
    int W = 0;
    std::vector<WORD> atlas = Pixels(g_pTopdownTexture, &W);
    ASSERT_EQ(512, W);
    for (size_t k = 0; k < tiles.size(); ++k) EXPECT_EQ(0, CellDifferences(atlas, W, k, tiles[k], T)) << "tile " << k;
    // The cells without a tile keep what a new texture holds.
    EXPECT_EQ(0, atlas[size_t(300 * W + 300)]);

    // 64 tiles fill the grid; a 65th lies below it, so its rows all land on the bottom row,
    // its last row staying there.
    g_LandscapeTiles.clear();
    for (size_t k = 0; k < 65; ++k) g_LandscapeTiles.push_back(m_SavedTiles[k % 4]);
    Create_Topdown_Texture();
    atlas = Pixels(g_pTopdownTexture, &W);
    const int c = W / 8;
    for (size_t k : {size_t(5), size_t(38), size_t(62)}) {
        EXPECT_EQ(0, CellDifferences(atlas, W, k, tiles[k % 4], T)) << "tile " << k;
    }
    const std::vector<WORD>& last = tiles[64 % 4];
    const float step = float(T - 8) / float(c);
    const int sy = int(float(c - 1) * step + 0.5f) + 4;
    int nDiffer = 0;
    for (int j = 0; j < c; ++j) {
        const int sx = int(float(j) * step + 0.5f) + 4;
        nDiffer += atlas[size_t((W - 1) * W + j)] != last[size_t(sy * T + sx)] ? 1 : 0;
    }
    EXPECT_EQ(0, nDiffer);
}

TEST(TopdownPixelTest, PixelAccessClampsAndLeavesPaddedSurfacesAlone)
{
    WORD pixels[4 * 3] = {};
    DDSURFACEDESC2 d = {};
    d.dwWidth = 4;
    d.dwHeight = 3;
    d.lPitch = 8;
    d.lpSurface = pixels;
    PutPixel16(&d, 9, -2, 0x1234);   // clamped to (3, 0)
    EXPECT_EQ(0x1234, pixels[3]);
    EXPECT_EQ(0x1234, GetPixel16(&d, 100, -100));
    PutPixel16(&d, -1, 7, 0x0042);   // clamped to (0, 2)
    EXPECT_EQ(0x0042, pixels[8]);
    // A row padding (or another pixel size) means a format the atlas does not know.
    d.lPitch = 10;
    PutPixel16(&d, 1, 1, 0x7777);
    EXPECT_EQ(0, pixels[5]);
    EXPECT_EQ(0, GetPixel16(&d, 3, 0));
}
