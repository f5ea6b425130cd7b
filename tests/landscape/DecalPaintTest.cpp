// Decals painted into ground textures: the three modes on both 16-bit layouts, a decal
// across the border of two tiles, and blits that stay inside the texture and the bitmap.
#include "MarkSurfaces.h"

#include "landscape/DecalBitmap.h"
#include "landscape/LandscapeDecals.h"

#include "Direct3DDevice.h"

#include <set>

namespace {

constexpr uint16_t Rgb555(int r, int g, int b, int top = 0) { return uint16_t(top << 15 | r << 10 | g << 5 | b); }
constexpr uint16_t Rgb565(int r, int g, int b) { return uint16_t(r << 11 | g << 5 | b); }

class DecalPaint : public MarkSurfaceTest {
protected:
    void SetUp() override
    {
        MarkSurfaceTest::SetUp();
        m_nOldLayout = g_nTexture16Layout;
    }
    void TearDown() override
    {
        g_nTexture16Layout = m_nOldLayout;
        MarkSurfaceTest::TearDown();
    }
    int m_nOldLayout = 0;
};

} // namespace

TEST_F(DecalPaint, ModesOnOneTexelPaintTwoByTwo)
{
    struct Case {
        const char* pszName;
        bool b565;
        uint16_t wDest, wSrc;
        char mode[2];
        uint16_t wExpected;
    };
    const Case cases[] = {
        {"copy replaces, bit 15 too", false, Rgb555(20, 20, 20, 1), Rgb555(3, 4, 5), {0, 0}, Rgb555(3, 4, 5)},
        {"copy: black is transparent", false, Rgb555(20, 20, 20), 0, {0, 0}, Rgb555(20, 20, 20)},
        {"darken keeps bit 15", false, Rgb555(20, 3, 9, 1), Rgb555(5, 5, 5), {0, 1}, Rgb555(15, 0, 4, 1)},
        {"darken: sum 9 stays", false, Rgb555(3, 3, 3), Rgb555(5, 5, 5), {0, 1}, Rgb555(3, 3, 3)},
        {"darken: sum 10 darkens", false, Rgb555(4, 3, 3), Rgb555(1, 1, 1), {0, 1}, Rgb555(3, 2, 2)},
        {"lighten saturates", false, Rgb555(30, 10, 31, 1), Rgb555(5, 5, 5), {1, 1}, Rgb555(31, 15, 31, 1)},
        {"565 darken: sum 19 stays", true, Rgb565(5, 9, 5), Rgb565(1, 1, 1), {0, 1}, Rgb565(5, 9, 5)},
        {"565 darken by fields", true, Rgb565(10, 40, 2), Rgb565(3, 50, 1), {0, 1}, Rgb565(7, 0, 1)},
        {"565 lighten saturates green at 63", true, Rgb565(30, 60, 0), Rgb565(5, 5, 5), {1, 1}, Rgb565(31, 63, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        IDirectDrawSurface* s = Texture(256, 256, c.b565, c.wDest);
        CDecalBitmap bitmap;
        bitmap.Set(1, 1, &c.wSrc);
        const DecalRect src = {0, 0, 0, 0};
        const DecalRect dest = {10, 20, 11, 21};  // rounds to one texel each way
        (c.b565 ? BlitDecal565 : BlitDecal555)(&bitmap, &src, s, &dest, c.mode);
        const auto changed = Changed(s, 256, 256, c.wDest);
        if (c.wExpected == c.wDest) {
            EXPECT_TRUE(changed.empty());
            continue;
        }
        EXPECT_EQ(changed, (std::vector<std::pair<int, int>>{{10, 20}, {11, 20}, {10, 21}, {11, 21}}));
        EXPECT_EQ(Get(s, 11, 21), c.wExpected);
    }
}

TEST_F(DecalPaint, AcrossTwoTilesEachTakesItsHalf)
{
    g_nTexture16Layout = 3;
    const uint16_t wGround = Rgb555(16, 16, 16);
    IDirectDrawSurface* left = Texture(256, 256, false, wGround);
    IDirectDrawSurface* right = Texture(256, 256, false, wGround);
    // Four columns told apart by their red field.
    std::vector<uint16_t> texels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texels.push_back(Rgb555(x + 1, 0, 0));
    CDecalBitmap bitmap;
    bitmap.Set(4, 4, texels.data());
    const char copy[2] = {0, 0};

    // Tiles [0, 100] and [100, 200] in x, both [0, 100] in z; the decal spans x 90..110.
    EXPECT_TRUE(PaintDecalIntoTile(&bitmap, 90, 40, 110, 60, 0, 0, 100, 100, left, copy));
    EXPECT_TRUE(PaintDecalIntoTile(&bitmap, 90, 40, 110, 60, 100, 0, 200, 100, right, copy));
    EXPECT_FALSE(PaintDecalIntoTile(&bitmap, 90, 40, 110, 60, 200, 0, 300, 100, right, copy));

    // Margin 1.5625, so a texel is 103.125 / 256 world units: the left tile's share is
    // columns 227..252, the right tile's 3..28, rows 103..152 in both.
    struct Expect { IDirectDrawSurface* s; int x0, x1; std::set<int> reds; };
    for (const Expect& e : {Expect{left, 227, 252, {1, 2}}, Expect{right, 3, 28, {3, 4}}}) {
        const auto changed = Changed(e.s, 256, 256, wGround);
        ASSERT_EQ(changed.size(), size_t((e.x1 - e.x0 + 1) * (152 - 103 + 1)));
        EXPECT_EQ(changed.front(), std::make_pair(e.x0, 103));
        EXPECT_EQ(changed.back(), std::make_pair(e.x1, 152));
        std::set<int> reds;
        for (auto [x, y] : changed)
            reds.insert(Get(e.s, x, y) >> 10);
        EXPECT_EQ(reds, e.reds);
    }
}

TEST_F(DecalPaint, StaysInsideTheTextureAndTheBitmap)
{
    g_nTexture16Layout = 5;
    const char copy[2] = {0, 0};
    const uint16_t texels[3] = {Rgb565(1, 0, 0), Rgb565(2, 0, 0), Rgb565(3, 0, 0)};
    CDecalBitmap bitmap;
    bitmap.Set(3, 1, texels);

    // A coarser texture takes the 256-texel rectangle in proportion: the far corner of a
    // tile lands in its last texels instead of beyond its rows.
    IDirectDrawSurface* coarse = Texture(128, 128, true, 0);
    EXPECT_TRUE(PaintDecalIntoTile(&bitmap, 95, 95, 110, 110, 0, 0, 100, 100, coarse, copy));
    const auto changed = Changed(coarse, 128, 128, 0);
    ASSERT_FALSE(changed.empty());
    for (auto [x, y] : changed) {
        EXPECT_GE(x, 118);
        EXPECT_GE(y, 118);
    }
    EXPECT_NE(Get(coarse, 127, 127), 0);

    // A rectangle reaching past the last column and row writes up to them, no further.
    IDirectDrawSurface* full = Texture(256, 256, true, 0);
    const DecalRect wide = {0, 0, 2, 0};
    const DecalRect corner = {254.6f, 254.6f, 256.0f, 256.0f};
    BlitDecal565(&bitmap, &wide, full, &corner, copy);
    EXPECT_EQ(Changed(full, 256, 256, 0), (std::vector<std::pair<int, int>>{{255, 255}}));

    // The half-texel start rounds the source onto its last column; a whole step further
    // would read past the bitmap and stays on that column instead.
    IDirectDrawSurface* s = Texture(256, 256, true, 0);
    const DecalRect src = {1.5f, 0, 2.0f, 0};
    const DecalRect dest = {10, 10, 10.5f, 11};
    BlitDecal565(&bitmap, &src, s, &dest, copy);
    EXPECT_EQ(Get(s, 10, 10), texels[2]);
    EXPECT_EQ(Get(s, 11, 10), texels[2]);
}

TEST_F(DecalPaint, NothingWithoutASurfaceOrLockOrFor555Codes)
{
    const char copy[2] = {0, 0};
    const uint16_t w = 0x1234;
    CDecalBitmap bitmap;
    bitmap.Set(1, 1, &w);
    const DecalRect src = {0, 0, 0, 0};
    const DecalRect dest = {0, 0, 4, 4};
    BlitDecal555(&bitmap, &src, nullptr, &dest, copy);

    IDirectDrawSurface* lost = Texture(256, 256, false, 0);
    KvMarkSurfaceLost(lost);
    BlitDecal555(&bitmap, &src, lost, &dest, copy);
    lost->Restore();
    EXPECT_TRUE(Changed(lost, 256, 256, 0).empty());

    // Layouts 4 and 6 (5-5-6, 6-5-5) and none are not painted.
    IDirectDrawSurface* s = Texture(256, 256, false, 0);
    for (int nLayout : {0, 4, 6}) {
        g_nTexture16Layout = nLayout;
        PaintDecalIntoTile(&bitmap, 0, 0, 50, 50, 0, 0, 100, 100, s, copy);
    }
    EXPECT_TRUE(Changed(s, 256, 256, 0).empty());
}
