#include "GuiTestSupport.h"

#include "surface.h"

using namespace guitest;

namespace {

class BlitQueueTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(m_red.Create(10, 10));
        m_red.Fill(RGB(255, 0, 0));
    }
    void TearDown() override
    {
        m_red.Release();
        GuiTest::TearDown();
    }
    CSysMemSurface m_red;
};

const RECT kDest = {10, 10, 20, 20};

} // namespace

TEST_F(BlitQueueTest, BlitModeDrawsAtOnceAndCopiesToThePrimaryOnTheNextRun)
{
    QueueScreenBlit(&kDest, m_red.m_lpSurface, nullptr, DDBLT_WAIT, nullptr);
    EXPECT_EQ(PixelAt(g_lpBackBuffer, 10, 10), 0xF80000u) << "drawn on the back buffer at once";
    EXPECT_EQ(PixelAt(g_lpPrimary, 10, 10), 0u);
    ASSERT_EQ(GetScreenBlitCount(), 1);
    EXPECT_EQ(GetScreenBlit(0)->nRepeat, 0);
    EXPECT_EQ(GetScreenBlit(0)->dwPresent, DDSB_DESTRECT | DDSB_SOURCE);
    EXPECT_TRUE(HasQueuedBlits());
    EXPECT_TRUE(ReplayScreenBlits());
    EXPECT_EQ(GetScreenBlitCount(), 1) << "no replay without page flipping";
    EXPECT_TRUE(RunScreenBlits());
    EXPECT_EQ(PixelAt(g_lpPrimary, 10, 10), 0xF80000u);
    EXPECT_EQ(PixelAt(g_lpPrimary, 20, 20), 0u) << "only the record's rectangle";
    EXPECT_EQ(GetScreenBlitCount(), 0);
    EXPECT_FALSE(HasQueuedBlits());
}

TEST_F(BlitQueueTest, ARecordWithoutDestinationCopiesTheWholeBackBuffer)
{
    DDBLTFX fx = {};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = 0x001F;
    QueueScreenBlit(nullptr, nullptr, nullptr, DDBLT_WAIT | DDBLT_COLORFILL, &fx);
    EXPECT_EQ(GetScreenBlit(0)->dwPresent, DDSB_FX);
    EXPECT_TRUE(RunScreenBlits());
    EXPECT_EQ(PixelAt(g_lpPrimary, 0, 0), 0x0000F8u);
    EXPECT_EQ(PixelAt(g_lpPrimary, 639, 479), 0x0000F8u);
}

TEST_F(BlitQueueTest, PageFlippingRepeatsKeptBlitsOnTheOtherBuffer)
{
    g_bUseFlip = 1;
    const int before = KvLiveSurfaceCount();
    {
        CSysMemSurface blue;
        ASSERT_TRUE(blue.Create(10, 10));
        blue.Fill(RGB(0, 0, 255));
        QueueScreenBlit(&kDest, blue.m_lpSurface, nullptr, DDBLT_WAIT, nullptr);
        const RECT once = {30, 30, 40, 40};
        QueueScreenBlitOnce(&once, m_red.m_lpSurface, nullptr, DDBLT_WAIT, nullptr);
        blue.Release();
    }
    EXPECT_EQ(KvLiveSurfaceCount(), before + 1) << "the kept record holds its source until the replay";
    ASSERT_EQ(GetScreenBlitCount(), 2);
    EXPECT_EQ(GetScreenBlit(0)->nRepeat, 1);
    EXPECT_EQ(GetScreenBlit(1)->nRepeat, 0);
    EXPECT_TRUE(RunScreenBlits());
    ASSERT_EQ(GetScreenBlitCount(), 1) << "the once-only record is gone before the flip";
    ASSERT_EQ(g_lpPrimary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(PixelAt(g_lpPrimary, 10, 10), 0x0000F8u);
    EXPECT_EQ(PixelAt(g_lpBackBuffer, 10, 10), 0u) << "the new back buffer has not seen it yet";
    EXPECT_TRUE(ReplayScreenBlits());
    EXPECT_EQ(PixelAt(g_lpBackBuffer, 10, 10), 0x0000F8u);
    EXPECT_EQ(PixelAt(g_lpBackBuffer, 30, 30), 0u) << "a once-only blit reaches only one buffer";
    EXPECT_EQ(GetScreenBlit(0)->nRepeat, 0);
    EXPECT_EQ(KvLiveSurfaceCount(), before) << "the replay drops the reference";
    EXPECT_TRUE(RunScreenBlits());
    EXPECT_EQ(GetScreenBlitCount(), 0);
}

TEST_F(BlitQueueTest, ColourFillInFlipModeClearsBothBuffers)
{
    g_bUseFlip = 1;
    DDBLTFX fx = {};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = 0x07E0;
    QueueScreenBlit(nullptr, nullptr, nullptr, DDBLT_WAIT | DDBLT_COLORFILL, &fx);
    RunScreenBlits();
    g_lpPrimary->Flip(nullptr, DDFLIP_WAIT);
    ReplayScreenBlits();
    EXPECT_EQ(PixelAt(g_lpPrimary, 5, 5), 0x00FC00u);
    EXPECT_EQ(PixelAt(g_lpBackBuffer, 5, 5), 0x00FC00u);
}

TEST_F(BlitQueueTest, RunKeepsOnlyRecordsThatOweARepeat)
{
    g_bUseFlip = 1;
    QueueScreenBlit(&kDest, m_red.m_lpSurface, nullptr, DDBLT_WAIT, nullptr);
    QueueScreenBlitOnce(&kDest, m_red.m_lpSurface, nullptr, DDBLT_WAIT, nullptr);
    QueueScreenBlitOnce(&kDest, m_red.m_lpSurface, nullptr, DDBLT_WAIT, nullptr);
    EXPECT_TRUE(RunScreenBlits());
    ASSERT_EQ(GetScreenBlitCount(), 1);
    EXPECT_EQ(GetScreenBlit(0)->nRepeat, 1);
    g_bUseFlip = 0;
    EXPECT_TRUE(ReplayScreenBlits());
    EXPECT_EQ(GetScreenBlit(0)->nRepeat, 1) << "without page flipping the replay leaves the counts alone";
}

TEST_F(BlitQueueTest, NothingHappensWithoutTheDisplay)
{
    QueueScreenBlit(&kDest, m_red.m_lpSurface, nullptr, DDBLT_WAIT, nullptr);
    LPDIRECTDRAWSURFACE primary = g_lpPrimary;
    g_lpPrimary = nullptr;
    EXPECT_FALSE(HasQueuedBlits());
    EXPECT_TRUE(RunScreenBlits());
    EXPECT_EQ(GetScreenBlitCount(), 1) << "the record waits for the display";
    g_lpPrimary = primary;
    EXPECT_TRUE(RunScreenBlits());
    EXPECT_EQ(GetScreenBlitCount(), 0);
}

TEST_F(BlitQueueTest, ClearingTheQueueDropsHeldReferences)
{
    g_bUseFlip = 1;
    const int before = KvLiveSurfaceCount();
    CSysMemSurface s;
    ASSERT_TRUE(s.Create(4, 4));
    QueueScreenBlit(&kDest, s.m_lpSurface, nullptr, DDBLT_WAIT, nullptr);
    s.Release();
    EXPECT_EQ(KvLiveSurfaceCount(), before + 1);
    ClearScreenBlits();
    EXPECT_EQ(GetScreenBlitCount(), 0);
    EXPECT_EQ(KvLiveSurfaceCount(), before);
}

TEST_F(BlitQueueTest, InAWindowTheCopyLandsAtTheClientAreasPlace)
{
    g_bFullScreen = 0;
    ASSERT_TRUE(MoveWindow(g_hwndMain, 100, 50, 300, 200, FALSE));
    POINT origin = {0, 0};
    ClientToScreen(g_hwndMain, &origin);
    QueueScreenBlit(&kDest, m_red.m_lpSurface, nullptr, DDBLT_WAIT, nullptr);
    EXPECT_TRUE(RunScreenBlits());
    EXPECT_EQ(PixelAt(g_lpPrimary, 10 + origin.x, 10 + origin.y), 0xF80000u);
    EXPECT_EQ(PixelAt(g_lpPrimary, 19 + origin.x, 19 + origin.y), 0xF80000u);
    EXPECT_EQ(PixelAt(g_lpPrimary, 10, 10), 0u) << "not at the window's own coordinates";
    EXPECT_EQ(origin.x, 100);
    EXPECT_EQ(origin.y, 50);
    g_bFullScreen = 1;
}
