/*
 * Tests services used around start-up: the colour control, the search for an add-on 3D card, the
 * splash screen, the busy wait and the processor check. The fixture selects the headless platform,
 * gives it temporary folders and sets the engine's globals; StartDisplay then brings up a
 * 640x480x16 mode for the tests that need one. TearDown compares the count of live surfaces with
 * the one taken in SetUp, so a surface left over shows up in the test that leaked it.
 */
#include "ColorControl.h"
#include "EngineConfig.h"
#include "SplashScreen.h"
#include "TempDir.h"
#include "TraceCapture.h"
#include "bmpconv.h"
#include "directx.h"
#include "surface.h"

#include "win/ddlayer.h"
#include "win/devicedesc.h"
#include "win/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

class StartupServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_nSurfaces = KvLiveSurfaceCount();
        KvResetDeviceDescription();
        PlatformUseBackend(PlatformBackend::Headless);
        std::filesystem::create_directories(m_dir.Path("game/data"));
        PlatformSetFoldersForTest(m_dir.Path("game"), m_dir.Path("user"));
        g_EngineConfig = CEngineConfig();
        g_EngineConfig.Device = 3;
        g_EngineConfig.ReadFromLibrary = 0;
        // No window is created; this is just a non-null value.
        g_hwndMain = reinterpret_cast<HWND>(uintptr_t(0x4711));
        g_bFullScreen = 1;
        g_nScreenWidth = 640;
        g_nScreenHeight = 480;
    }
    void TearDown() override
    {
        g_ColorControl.Release();
        g_PrimarySurface.m_lpSurface = nullptr;
        g_BackSurface.m_lpSurface = nullptr;
        // The two wrappers above only forget their pointers, without a Release; the live count is
        // compared once DoneDirectX has run.
        DoneDirectX();
        EXPECT_EQ(KvLiveSurfaceCount(), m_nSurfaces);
        PlatformSetInputScriptText("", nullptr);
        PlatformSetVirtualClock(0);
        KvResetDeviceDescription();
        g_hwndMain = nullptr;
        g_bFullScreen = 0;
    }
    bool StartDisplay()
    {
        int index = 0;
        // && stops at the first step that fails, so index reaches SetModeByIndex only after
        // FindDisplayMode has succeeded.
        return InitDirectDraw() && SetCooperativeLevel() && FindDisplayMode(640, 480, 16, &index) &&
               SetModeByIndex(index);
    }
    TempDir m_dir;
    int m_nSurfaces = 0;
};

bool HasLine(const std::string& line)
{
    const auto& lines = TraceCapture::Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST_F(StartupServicesTest, ColorControlOfThePrimarySurface)
{
    EXPECT_EQ(g_ColorControl.Acquire(), 0) << "no primary surface yet";
    ASSERT_TRUE(StartDisplay());
    TraceCapture trace;
    // The layer has no colour control: reading and writing are reported, nothing stops.
    EXPECT_EQ(g_ColorControl.Acquire(), 1);
    ASSERT_NE(g_ColorControl.m_pColorControl, nullptr);
    EXPECT_EQ(g_ColorControl.m_Controls.dwSize, 40u);
    g_ColorControl.Apply();
    const auto& lines = TraceCapture::Lines();
    // Looks for the site as a part of a line, unlike HasLine, which wants the whole line.
    auto reported = [&](const char* site) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(site) != std::string::npos; });
    };
    EXPECT_TRUE(reported("colorcontrol.inl(25)"));
    EXPECT_TRUE(reported("colorcontrol.inl(42)"));
    g_ColorControl.Release();
    EXPECT_EQ(g_ColorControl.m_pColorControl, nullptr);
}

TEST_F(StartupServicesTest, FindsTheFirstAddOn3DCard)
{
    KvDeviceDescription d = KvDefaultDeviceDescription();
    KvDisplayCard primary = d.cards[0];
    KvDisplayCard plain = d.cards[0];
    plain.bPrimaryDisplay = false;
    plain.guid = GUID{0x1, 0, 0, {0}};
    plain.caps.dwCaps &= ~DDCAPS_3D;
    KvDisplayCard accelerator = d.cards[0];
    accelerator.bPrimaryDisplay = false;
    accelerator.guid = GUID{0x2, 0, 0, {0}};
    // The primary card has 3D but is the main display, the plain one is an add-on without 3D, and
    // the accelerator is an add-on with 3D. Only index 2 meets both conditions.
    d.cards = {primary, plain, accelerator};
    KvSetDeviceDescription(d);
    LPDIRECTDRAW pFound = nullptr;
    ASSERT_EQ(DirectDrawEnumerateA(FindFirst3DDriver, &pFound), DD_OK);
    ASSERT_NE(pFound, nullptr) << "the primary display has 3D too, but it is passed over";
    EXPECT_EQ(KvGetDirectDrawCard(pFound), 2);
    pFound->Release();

    d.cards = {primary, plain};
    KvSetDeviceDescription(d);
    // Cleared because the old value names an object already released, and the callback leaves the
    // pointer alone when no card fits.
    pFound = nullptr;
    DirectDrawEnumerateA(FindFirst3DDriver, &pFound);
    EXPECT_EQ(pFound, nullptr);
}

TEST_F(StartupServicesTest, SplashScreenLastsItsTimeUnlessSkipped)
{
    TraceCapture trace;
    ShowSplashScreen("missing.bmp", false);
    EXPECT_TRUE(HasLine("Cannot load Splash Screen Bitmap 'missing.bmp'"));

    ASSERT_TRUE(StartDisplay());
    std::vector<uint32_t> px(32 * 16, 0x00FF0000u);
    ASSERT_TRUE(SavePictureAsBitmap(m_dir.Path("game/data/splash.bmp").c_str(), 32, 16, px.data(), 24));
    PlatformSetVirtualClock(10);
    PlatformSetVirtualTime(5000);
    ShowSplashScreen("splash.bmp", false);
    EXPECT_GE(timeGetTime() - 5000, 3000u) << "without skipping the whole time passes";
    KvSurfaceMemory mem;
    ASSERT_TRUE(KvGetSurfaceMemory(g_lpPrimary, &mem));
    // Red 0x00FF0000 in 5-6-5 form is 31 << 11, which is 0xF800; the first word is the top left
    // pixel.
    EXPECT_EQ(*reinterpret_cast<const uint16_t*>(mem.pBits), 0xF800) << "the picture is on the primary surface";

    ASSERT_TRUE(PlatformSetInputScriptText("0 keydown VK_ESCAPE\n", nullptr));
    // Read again because the first showing has moved the clock on.
    const uint32_t dwStart = timeGetTime();
    ShowSplashScreen("splash.bmp", true);
    EXPECT_LT(timeGetTime() - dwStart, 3000u) << "Escape ends the wait";
}

TEST(StartupServices, BusyWaitAndProcessorCheck)
{
    const uint32_t dwBefore = timeGetTime();
    WaitMilliseconds(15);
    // Unsigned subtraction gives the elapsed time even if the millisecond counter wraps to 0 in
    // between.
    EXPECT_GE(g_dwWaitNow - g_dwWaitStart, 15u);
    EXPECT_GE(timeGetTime() - dwBefore, 15u);
    EXPECT_TRUE(IsProcessorSupported());
}
