/*
 * Tests the frame-rate measurement, the texts and the drawing of the stats overlay. One fixture
 * feeds Update with made-up times and needs no display, so rates can be worked out by hand; the
 * other opens a 640x480x16 display and reads back-buffer pixels to see where the two lines landed.
 * In the drawing tests Create comes first, the lines stay hidden until Show, and Update draws
 * them. Screen size, counters and the camera and view-area sources are globals, so values set in
 * one test are still there for the next unless cleared.
 */
#include "Direct3DDevice.h"
#include "EngineConfig.h"
#include "StatsOverlay.h"
#include "directx.h"

#include "win/ddlayer.h"
#include "win/devicedesc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The meter alone: no display, no lines.
class FrameRateMeterTest : public ::testing::Test {
protected:
    void SetUp() override { new (&m_overlay) CStatsOverlay(); }
    void Frames(int n, uint32_t dwFrom, uint32_t dwTo)
    {
        // Spreads n updates evenly and lands the last exactly on dwTo: for 89 frames from 0 to
        // 3000 the first comes at 33 and the last at 3000. The product is taken in 64 bits so that
        // a long span cannot overflow it.
        for (int i = 1; i <= n; ++i) m_overlay.Update(dwFrom + uint32_t(uint64_t(dwTo - dwFrom) * i / n));
    }
    CStatsOverlay m_overlay;
};

// A 640x480x16 display with the overlay on it.
class StatsOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_nSurfaces = KvLiveSurfaceCount();
        KvResetDeviceDescription();
        g_EngineConfig = CEngineConfig();
        g_EngineConfig.Device = 3;
        g_hwndMain = reinterpret_cast<HWND>(uintptr_t(0x4711));
        g_bFullScreen = 1;
        g_nScreenWidth = 640;
        g_nScreenHeight = 480;
        int index = 0;
        ASSERT_TRUE(InitDirectDraw() && SetCooperativeLevel() && FindDisplayMode(640, 480, 16, &index) &&
                    SetModeByIndex(index));
        DDBLTFX fx = {};
        // The zeroed fx makes the fill colour black, the ground against which LitColumns looks for
        // lit pixels; DirectDraw also requires dwSize to be set.
        fx.dwSize = sizeof fx;
        g_lpBackBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    }
    void TearDown() override
    {
        // The overlay's surfaces must go before the live count is compared below.
        m_overlay.Free();
        SetStatsViewAreaSource(nullptr);
        SetStatsCameraSource(nullptr);
        DoneDirectX();
        EXPECT_EQ(KvLiveSurfaceCount(), m_nSurfaces);
        g_hwndMain = nullptr;
        g_bFullScreen = 0;
    }
    // Columns [first, last] of back-buffer pixels that are not black in rows [top, bottom).
    static bool LitColumns(int top, int bottom, int* pFirst, int* pLast)
    {
        KvSurfaceMemory mem;
        if (!KvGetSurfaceMemory(g_lpBackBuffer, &mem)) return false;
        *pFirst = 1 << 30;
        *pLast = -1;
        // lPitch is in bytes and a pixel takes two. If no pixel is lit, the columns keep 1 << 30
        // and -1 and the result is false.
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < int(mem.dwWidth); ++x)
                if (*reinterpret_cast<const uint16_t*>(mem.pBits + y * mem.lPitch + x * 2)) {
                    *pFirst = std::min(*pFirst, x);
                    *pLast = std::max(*pLast, x);
                }
        return *pLast >= 0;
    }
    CStatsOverlay m_overlay;
    int m_nSurfaces = 0;
};

} // namespace

TEST_F(FrameRateMeterTest, MeasuresFramesPerSecondOfTheClockGiven)
{
    Frames(89, 0, 3000);
    EXPECT_EQ(m_overlay.m_fFrameRate, 0.0f) << "no measurement until more than 3000 ms have passed";
    EXPECT_EQ(m_overlay.m_nFrameRateSamples, 0);
    EXPECT_EQ(m_overlay.AverageFrameRate(), 0.0f);

    // This frame is the 90th and the first past 3000 ms: 90 * 1000 / 3001 = 29.99.
    m_overlay.Update(3001);
    EXPECT_NEAR(m_overlay.m_fFrameRate, 29.99f, 1e-4f) << "90 frames in 3001 ms";
    EXPECT_EQ(m_overlay.m_nFrameRateSamples, 1);
    EXPECT_EQ(m_overlay.m_nFrames, 90) << "frames count while both lines are hidden";
    EXPECT_NE(m_overlay.CountersText().find(" 30.0 "), std::string::npos) << m_overlay.CountersText();

    // The clock stands still: frames count into the next measurement.
    for (int i = 0; i < 50; ++i) m_overlay.Update(3001);
    EXPECT_EQ(m_overlay.m_nFrameRateSamples, 1);
    // The 50 frames at a standing clock and these 10 make 60 in 3001 ms, or 19.99 per second; the
    // average of the two measurements is then about 24.99.
    Frames(10, 3001, 6002);
    EXPECT_EQ(m_overlay.m_nFrameRateSamples, 2);
    EXPECT_NEAR(m_overlay.m_fFrameRate, 60 * 1000.0f / 3001.0f, 1e-3f);
    EXPECT_NEAR(m_overlay.AverageFrameRate(), (29.99f + 60 * 1000.0f / 3001.0f) / 2, 1e-3f);
    // Both are other names for the global overlay's data, not copies, so they follow its updates.
    EXPECT_EQ(&g_fCurrentFrameRate, &g_StatsOverlay.m_fFrameRate);
    EXPECT_EQ(&g_FrameRate, &g_StatsOverlay);
}

TEST_F(FrameRateMeterTest, TextsOfBothLines)
{
    g_fYon = 5000.9f;
    g_dwSliceLength = 300;
    g_nRenderCountO = 12;
    g_nRenderCountS = 0;
    g_nDrawCalls = 7;
    g_nReusedVertices = 81;
    // 5000.9 is cut to 5000, not rounded, and the seven draw calls appear as the P count, which
    // making the text also stores in g_nRenderCountP.
    EXPECT_EQ(m_overlay.CountersText(), "5000 300 0.0   12-O    0-S    7-P 0081-C");
    EXPECT_EQ(g_nRenderCountP, 7);
    g_nRenderCountO = g_nRenderCountP = g_nRenderCountC = 0;

    g_nScreenWidth = 640;
    g_nScreenHeight = 480;
    g_dwDisplayBPP = 16;
    g_bHardwareRender = 1;
    // The colour model is the device's, which tests that open one leave behind.
    const DWORD dwColorModel = g_3DDeviceInfo.ColorModel;
    g_3DDeviceInfo.ColorModel = D3DCOLOR_MONO;
    SetStatsCameraSource([](Vec3* p) { *p = Vec3(1.5f, -20.25f, 300.0f); });
    // Each coordinate takes six characters with two decimals, so 1.5 becomes two spaces and 1.50.
    EXPECT_EQ(m_overlay.ViewInfoText(), "640x480x16(H - MONO) (  1.50,-20.25,300.00)");
    g_3DDeviceInfo.ColorModel = D3DCOLOR_RGB;
    EXPECT_EQ(m_overlay.ViewInfoText(), "640x480x16(H - RGB) (  1.50,-20.25,300.00)");
    SetStatsCameraSource(nullptr);
    g_3DDeviceInfo.ColorModel = dwColorModel;
    g_bHardwareRender = 0;
}

TEST_F(StatsOverlayTest, LinesShowCentredOnViewportZeroOnlyWhenShown)
{
    m_overlay.Create();
    ASSERT_NE(m_overlay.m_lpCounterSurface, nullptr);
    ASSERT_NE(m_overlay.m_lpViewSurface, nullptr);
    EXPECT_EQ(m_overlay.m_bShowCounters, 0) << "created hidden";
    EXPECT_EQ(m_overlay.m_bShowView, 0);
    int first, last;
    m_overlay.Update(16);
    EXPECT_FALSE(LitColumns(0, 480, &first, &last)) << "hidden lines draw nothing";

    SetStatsViewAreaSource([](RECT* r) { *r = RECT{200, 100, 600, 400}; });
    m_overlay.Show();
    m_overlay.Update(33);
    const int height = m_overlay.m_sizeCounters.cy;
    ASSERT_GT(height, 0);
    ASSERT_TRUE(LitColumns(100, 100 + height, &first, &last)) << "counters line at the viewport's top";
    int expected = 200 + (400 - m_overlay.m_sizeCounters.cx + 1) / 2;
    EXPECT_GE(first, expected);
    EXPECT_LE(last, expected + m_overlay.m_sizeCounters.cx - 1);
    EXPECT_FALSE(LitColumns(0, 100, &first, &last)) << "nothing above the viewport";

    ASSERT_TRUE(LitColumns(400 - m_overlay.m_sizeView.cy, 400, &first, &last)) << "view line at its bottom";
    EXPECT_GE(first, 200 + (400 - m_overlay.m_sizeView.cx + 1) / 2);
    EXPECT_FALSE(LitColumns(400, 480, &first, &last));

    // The view line's background is the key: only its letters reach the back buffer.
    KvSurfaceMemory mem;
    ASSERT_TRUE(KvGetSurfaceMemory(g_lpBackBuffer, &mem));
    int cyan = 0, other = 0;
    for (int y = 400 - m_overlay.m_sizeView.cy; y < 400; ++y)
        for (int x = 0; x < 640; ++x) {
            uint16_t v = *reinterpret_cast<const uint16_t*>(mem.pBits + y * mem.lPitch + x * 2);
            // 0x07FF is full green and blue in 5-6-5 form, and 0xF800 covers the red bits.
            if (v == 0x07FF) ++cyan;
            else if (v && (v & 0xF800)) ++other;
        }
    EXPECT_GT(cyan, 0);
    EXPECT_EQ(other, 0) << "no red in a cyan text on a keyed background";

    m_overlay.Hide();
    EXPECT_EQ(m_overlay.m_bShowCounters + m_overlay.m_bShowView, 0);
}

TEST_F(StatsOverlayTest, ShowLeavesALineWithoutSurfaceHidden)
{
    m_overlay.Create();
    m_overlay.m_lpViewSurface->Release();
    // Cleared after the manual Release so that Show and Free find no surface here and the
    // reference is not released twice.
    m_overlay.m_lpViewSurface = nullptr;
    m_overlay.Show();
    EXPECT_EQ(m_overlay.m_bShowCounters, 1);
    EXPECT_EQ(m_overlay.m_bShowView, 0);
    m_overlay.Free();
    EXPECT_EQ(m_overlay.m_lpCounterSurface, nullptr);
    EXPECT_EQ(m_overlay.m_hFont, nullptr);
    m_overlay.Update(100); // shown flag without a surface: nothing drawn, no crash
}
