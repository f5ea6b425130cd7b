// Ground marks on the tiles of a landscape: the decal set follows the landscape's tiles,
// tracks wait for their tile's turn (one paint pass per 900 ms for the whole landscape)
// and "NOTRACKS" switches every ground mark off for good.
#include "MarkSurfaces.h"
#include "TileFixture.h"

#include "landscape/DecalBitmap.h"
#include "landscape/LandscapeDecals.h"
#include "landscape/Tracks.h"

#include "Direct3DDevice.h"
#include "EngineConfig.h"

#include <cstring>

namespace {

constexpr uint16_t kGround = 16 << 10 | 16 << 5 | 16;

class GroundMarks : public MarkSurfaceTest {
protected:
    void SetUp() override
    {
        MarkSurfaceTest::SetUp();
        m_nOldLayout = g_nTexture16Layout;
        std::memcpy(m_szOldDefines, g_EngineConfig.Defines, sizeof m_szOldDefines);
        g_nTexture16Layout = 3;
        g_LandscapeDecals = CLandscapeDecals();
        g_bTrackDefineRead = false;
        g_dwLastTrackPaint = 0;
        // Two tiles side by side, x 0..100 and 100..200, each with its own texture.
        m_pLandscape = new CLandscape;
        for (int i = 0; i < 2; ++i) {
            m_apTiles[i] = MakeTile(100.0f * float(i), 0, 100, [](float, float) { return 0.0f; }, i);
            m_pLandscape->Attach(m_apTiles[i], 0);
        }
        m_pLandscape->BuildFromLevel();
        for (int i = 0; i < 2; ++i) {
            m_apSurfaces[i] = Texture(256, 256, false, kGround);
            m_apTiles[i]->m_pTextureSurface = m_apSurfaces[i];
        }
    }
    void TearDown() override
    {
        g_LandscapeDecals.Rebuild(nullptr);
        delete m_pLandscape;
        g_nTexture16Layout = m_nOldLayout;
        std::memcpy(g_EngineConfig.Defines, m_szOldDefines, sizeof m_szOldDefines);
        g_dwFrameTime = 0;
        MarkSurfaceTest::TearDown();
    }

    size_t ChangedOn(int i) const { return Changed(m_apSurfaces[i], 256, 256, kGround).size(); }

    void AddTrack(int i) { m_apTiles[i]->m_Tracks.push_back({{50, 0, 50}, {50, 0, 50}, 1.0f}); }

    CLandscape* m_pLandscape = nullptr;
    CLandscapeTile* m_apTiles[2] = {};
    IDirectDrawSurface* m_apSurfaces[2] = {};
    int m_nOldLayout = 0;
    char m_szOldDefines[sizeof g_EngineConfig.Defines] = {};
};

} // namespace

TEST_F(GroundMarks, DecalSetPaintsTheTilesOfItsLandscape)
{
    ASSERT_TRUE(g_LandscapeDecals.m_bEnabled);
    ASSERT_EQ(g_LandscapeDecals.m_Tiles.size(), 2u);
    const uint16_t w = 31;
    CDecalBitmap bitmap;
    bitmap.Set(1, 1, &w);
    const char copy[2] = {0, 0};

    g_LandscapeDecals.Paint(&bitmap, 95, 40, 105, 50, copy);
    EXPECT_GT(ChangedOn(0), 0u);
    EXPECT_GT(ChangedOn(1), 0u);

    // Outside every tile, an empty bitmap, a tile without texture: nothing.
    const size_t nBefore = ChangedOn(0) + ChangedOn(1);
    g_LandscapeDecals.Paint(&bitmap, 300, 300, 320, 320, copy);
    CDecalBitmap empty;
    g_LandscapeDecals.Paint(&empty, 0, 0, 200, 100, copy);
    m_apTiles[1]->m_pTextureSurface = nullptr;
    g_LandscapeDecals.Paint(&bitmap, 150, 10, 160, 20, copy);
    EXPECT_EQ(ChangedOn(0) + ChangedOn(1), nBefore);
}

TEST_F(GroundMarks, OneTrackPassPer900Milliseconds)
{
    AddTrack(0);
    AddTrack(1);
    g_dwFrameTime = 899;
    PaintTracks(m_apTiles[0]);  // not yet 900 ms since the start
    EXPECT_EQ(ChangedOn(0), 0u);
    EXPECT_EQ(m_apTiles[0]->m_Tracks.size(), 1u);

    g_dwFrameTime = 1000;
    PaintTracks(m_apTiles[0]);
    PaintTracks(m_apTiles[1]);  // the same interval: waits
    EXPECT_EQ(ChangedOn(0), 1u);
    EXPECT_TRUE(m_apTiles[0]->m_Tracks.empty());
    EXPECT_EQ(ChangedOn(1), 0u);
    EXPECT_EQ(m_apTiles[1]->m_Tracks.size(), 1u);

    // A failed lock keeps the segments for a later pass; the time is taken all the same.
    KvMarkSurfaceLost(m_apSurfaces[1]);
    g_dwFrameTime = 1900;
    PaintTracks(m_apTiles[1]);
    EXPECT_EQ(m_apTiles[1]->m_Tracks.size(), 1u);
    m_apSurfaces[1]->Restore();
    g_dwFrameTime = 2799;
    PaintTracks(m_apTiles[1]);
    EXPECT_EQ(m_apTiles[1]->m_Tracks.size(), 1u);
    g_dwFrameTime = 2800;
    PaintTracks(m_apTiles[1]);
    EXPECT_TRUE(m_apTiles[1]->m_Tracks.empty());
    // x 50 lies left of this tile: the point is clamped onto its first column.
    EXPECT_NE(Get(m_apSurfaces[1], 0, 128), kGround);
    EXPECT_EQ(ChangedOn(1), 1u);

    // A tile without a texture drops its segments.
    AddTrack(1);
    m_apTiles[1]->m_pTextureSurface = nullptr;
    PaintTracks(m_apTiles[1]);
    EXPECT_TRUE(m_apTiles[1]->m_Tracks.empty());
}

TEST_F(GroundMarks, NoTracksSwitchesEveryMarkOffForGood)
{
    std::strcpy(g_EngineConfig.Defines, "NOTRACKS");
    AddTrack(0);
    g_dwFrameTime = 5000;
    PaintTracks(m_apTiles[0]);
    EXPECT_TRUE(m_apTiles[0]->m_Tracks.empty());
    EXPECT_FALSE(g_LandscapeDecals.m_bEnabled);

    // A new level does not switch them on again, and decals stay off too.
    m_pLandscape->BuildFromLevel();
    EXPECT_FALSE(g_LandscapeDecals.m_bEnabled);
    const uint16_t w = 31;
    CDecalBitmap bitmap;
    bitmap.Set(1, 1, &w);
    const char copy[2] = {0, 0};
    g_LandscapeDecals.Paint(&bitmap, 10, 10, 20, 20, copy);
    EXPECT_EQ(ChangedOn(0), 0u);
}
