/*
 * Checks the display set-up step by step: listing the usable modes, setting a full-screen or
 * windowed mode, and restoring lost surfaces. The order matters: the description is installed
 * first, InitDirectDraw builds the mode list from it, and SetCooperativeLevel comes before a mode
 * is set. Results are read from the engine's globals and from the error text that a failing step
 * leaves behind.
 */
#include "EngineConfig.h"
#include "HeadlessDisplayFixture.h"
#include "TraceCapture.h"
#include "directx.h"

#include "win/ddlayer.h"
#include "win/devicedesc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A display set-up over a described machine; everything is released afterwards.
class DisplaySetupTest : public HeadlessDisplayTest {
protected:
    static KvDisplayCard Card(std::vector<KvDisplayMode> modes)
    {
        KvDisplayCard c = KvDefaultDeviceDescription().cards[0];
        c.modes = std::move(modes);
        return c;
    }
};

} // namespace

TEST_F(DisplaySetupTest, ModeListKeepsUsableModesAndTheCurrentIndex)
{
    KvDeviceDescription d = KvDefaultDeviceDescription();
    d.cards[0] = Card({{640, 480, 8}, {640, 480, 16}, {800, 600, 16}, {1280, 1024, 16}, {512, 384, 16}});
    KvSetDeviceDescription(d);
    ASSERT_EQ(InitDirectDraw(), 1);
    ASSERT_EQ(g_nDisplayModes, 2);
    EXPECT_EQ(g_DisplayModes[0].nWidth, 640);
    EXPECT_EQ(g_DisplayModes[1].nWidth, 800);
    EXPECT_EQ(g_nCurrentMode, 1) << "index 0 never holds the current index";

    int index = -1;
    EXPECT_EQ(FindDisplayMode(800, 600, 16, &index), 1);
    EXPECT_EQ(index, 1);
    // Success leaves a single blank as the text, not an empty string; a miss leaves the mode that
    // was asked for.
    EXPECT_STREQ(GetErrorContextText(), " ");
    EXPECT_EQ(FindDisplayMode(640, 480, 32, &index), 0);
    EXPECT_STREQ(GetErrorContextText(), "Video Mode: 640x480 32bpp");
}

TEST_F(DisplaySetupTest, MissingHardwareFallsBackToTheFirstDisplayAndRgb)
{
    KvDeviceDescription d = KvDefaultDeviceDescription();
    d.cards[0].d3dDevices[0].kind = KvD3DDeviceKind::Ramp;
    d.cards[0].d3dDevices[0].hardware = false;
    KvSetDeviceDescription(d);
    g_EngineConfig.Card = 0;
    ASSERT_EQ(InitDirectDraw(), 1);
    EXPECT_EQ(g_EngineConfig.Card, 0);
    EXPECT_EQ(g_EngineConfig.Device, 1);
    // With no second card in play, both names must refer to the same object.
    EXPECT_EQ(g_lpDD1emu, g_lpDD1);
    EXPECT_EQ(g_lpDDemu, g_lpDD);
}

TEST_F(DisplaySetupTest, FullScreenModeBuildsOneSetOfSurfaces)
{
    ASSERT_EQ(InitDirectDraw(), 1);
    ASSERT_EQ(SetCooperativeLevel(), 1);
    int index = -1;
    ASSERT_EQ(FindDisplayMode(640, 480, 16, &index), 1);
    ASSERT_EQ(SetModeByIndex(index), 1) << GetErrorContextText();
    ASSERT_NE(g_lpPrimary, nullptr);
    ASSERT_NE(g_lpBackBuffer, nullptr);
    EXPECT_EQ(g_dwDisplayWidth, 640u);
    EXPECT_EQ(g_dwDisplayBPP, 16u);
    const int afterFirst = KvLiveSurfaceCount();
    ASSERT_EQ(SetModeByIndex(index), 1);
    EXPECT_EQ(KvLiveSurfaceCount(), afterFirst) << "the second mode set replaces the first set";

    // The back buffer starts black.
    KvSurfaceMemory mem;
    ASSERT_TRUE(KvGetSurfaceMemory(g_lpBackBuffer, &mem));
    EXPECT_EQ(mem.pBits[0], 0);
    ASSERT_EQ(SetNextMode(), 1);
    EXPECT_EQ(g_dwDisplayWidth, 800u);
    // Goes to the last entry of the list, not back to the previous mode: from 800 wide it lands on
    // 1024, where SetNextMode has nowhere to go and still reports success.
    ASSERT_EQ(SetLastMode(), 1);
    EXPECT_EQ(SetNextMode(), 1) << "no mode after the last: nothing changes";
    EXPECT_EQ(g_dwDisplayWidth, 1024u);
}

TEST_F(DisplaySetupTest, WindowedStartOnAnEightBitDesktopFails)
{
    KvDeviceDescription d = KvDefaultDeviceDescription();
    // A window has to live with the desktop's depth, so the 16 bits asked for below cannot be had
    // on this desktop.
    d.desktop = {640, 480, 8};
    d.cards[0].modes.push_back({640, 480, 8});
    KvSetDeviceDescription(d);
    g_bFullScreen = 0;
    ASSERT_EQ(InitDirectDraw(), 1);
    ASSERT_EQ(SetCooperativeLevel(), 1);
    EXPECT_EQ(SetVideoMode(640, 480, 16), 0);
    EXPECT_EQ(g_ErrorContext.m_nMessage, CErrorContext::MSG_NO_HICOLOR_MODE);
    EXPECT_STREQ(GetErrorContextText(), "Could not find a 16bpp (hi-color) video mode or better");
}

TEST_F(DisplaySetupTest, FailingModeLeavesTheOperationForTheReport)
{
    ASSERT_EQ(InitDirectDraw(), 1);
    TraceCapture trace;
    EXPECT_EQ(SetVideoMode(320, 200, 16), 0);
    EXPECT_STREQ(GetErrorContextText(), "Video Mode: 320x200 16bpp");
    // back() on an empty vector is undefined, so the test stops here if nothing was traced.
    ASSERT_FALSE(TraceCapture::Lines().empty());
    EXPECT_EQ(TraceCapture::Lines().back(), "C:\\engine\\directx.cpp(1591): DirectDraw Error DDERR_INVALIDMODE");
}

TEST_F(DisplaySetupTest, RestoresLostDisplaySurfaces)
{
    ASSERT_EQ(InitDirectDraw(), 1);
    ASSERT_EQ(SetCooperativeLevel(), 1);
    ASSERT_EQ(SetVideoMode(640, 480, 16), 1);
    KvMarkSurfacesLost();
    // Confirms the loss first; otherwise the DD_OK below would prove nothing about the restoring.
    EXPECT_EQ(g_lpPrimary->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(RestoreDisplaySurfaces(), 1);
    EXPECT_EQ(g_lpPrimary->IsLost(), DD_OK);
}

TEST_F(DisplaySetupTest, SortsModesByPixelCountKeepingTheCurrentOne)
{
    KvDeviceDescription d = KvDefaultDeviceDescription();
    d.cards[0] = Card({{1024, 768, 16}, {640, 480, 16}, {800, 600, 16}, {640, 480, 32}});
    // Without the 32-bit flag the 640x480x32 mode would be left out of the list and only three
    // modes would remain.
    d.cards[0].d3dDevices[0].dwDeviceRenderBitDepth = DDBD_16 | DDBD_32;
    KvSetDeviceDescription(d);
    ASSERT_EQ(InitDirectDraw(), 1);
    ASSERT_EQ(g_nDisplayModes, 4);
    g_nCurrentMode = 2; // 800x600
    // The sort key is width times height: 307,200 twice, then 480,000 and 786,432. Depth does not
    // count, so the two 640x480 modes keep their order. 800x600 has index 2 both before and after.
    SortDisplayModes();
    EXPECT_EQ(g_DisplayModes[0].nWidth, 640);
    EXPECT_EQ(g_DisplayModes[0].nBitsPerPixel, 16);
    EXPECT_EQ(g_DisplayModes[1].nBitsPerPixel, 32) << "stable among equal sizes";
    EXPECT_EQ(g_DisplayModes[3].nWidth, 1024);
    EXPECT_EQ(g_nCurrentMode, 2);
    EXPECT_EQ(g_DisplayModes[g_nCurrentMode].nWidth, 800);
}
