// The sky over the small starter level built as the level load builds it, seen level across
// the field from above the stands: the sky's picture fills the top of the view unless
// "Effects" switches the sky off (bit 4), when the background colour alone is there.
#include "StarterLevelPicture.h"

#include "Render.h"
#include "Sky.h"

#include <gtest/gtest.h>

namespace {

class SkyPicture : public StarterLevelPicture {
protected:
    void ConfigureEngine(CEngineConfig& c) override
    {
        StarterLevelPicture::ConfigureEngine(c);
        c.Effects = m_bSky ? 0xffff : (0xffff & ~0x10);
    }
    // The pixels of the top rows that are not the background colour, after a frame with the
    // sky switched on or off.
    int SkyPixels(bool bSky)
    {
        m_bSky = bSky;
        Start();
        LoadPocket(Vec3(0, 400, -900), Vec3(0, 400, 0), false);
        EXPECT_EQ(bSky, g_pBackdropSky != nullptr);
        g_bSceneChanged = 1;
        EXPECT_EQ(1, RenderFrame(1000));
        const kvtest::Picture shot = ScenePictureOf(g_lpBackBuffer);
        const RECT rc = viewport[0].m_rcScreen;
        // The row just above the horizon is the background (the level's haze) either way.
        const uint32_t background = shot.pixels[size_t((rc.top + rc.bottom) / 2 - 1) * size_t(shot.width) + 8];
        int n = 0;
        for (int y = rc.top; y < rc.top + 40; ++y)
            for (int x = rc.left; x < rc.right; ++x)
                n += shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)] != background ? 1 : 0;
        return n;
    }
    bool m_bSky = true;
};

TEST_F(SkyPicture, TheSkyFillsTheTopOfTheView)
{
    EXPECT_GT(SkyPixels(true), 640 * 40 * 9 / 10);
}

TEST_F(SkyPicture, WithoutTheSkyInEffectsTheTopOfTheViewIsTheBackground)
{
    EXPECT_EQ(0, SkyPixels(false));
}

} // namespace
