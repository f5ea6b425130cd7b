// The loading screen: its layout at any screen size, the bar revealing its picture from the
// left, reuse of a shown screen, and the picture at half way.

#define KV_GUI_TEST_DIR KV_MATCH_TEST_DIR
#include "../gui/GuiTestSupport.h"

#include "match/LoadScreen.h"

#include "ProgramRunner.h"

namespace {

using guitest::PixelAt;

constexpr uint32_t kBarColour = 0xE08020;

class LoadScreenTest : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_EQ(SetVideoMode(800, 600, 16), 1);
        g_EngineConfig.Width = 800;
        g_EngineConfig.Height = 600;
        g_nScreenWidth = 800;
        g_nScreenHeight = 600;
        ClearBack();
        guitest::WritePicture(DataPath("LoadScreen.bmp"), 800, 600, [](int x, int y, int, int) -> uint32_t {
            return ((x / 40 + y / 40) % 2) ? 0x203048 : 0x304060;
        });
        guitest::WritePicture(DataPath("LoadBar.bmp"), 64, 8, [](int x, int, int, int) -> uint32_t {
            return x % 8 == 0 ? 0xFFFFFF : kBarColour;
        });
    }
    void TearDown() override
    {
        CloseLoadScreen();
        GuiTest::TearDown();
    }
    // Something on the back buffer that the close of the screen must clear.
    static void MarkBack()
    {
        DDBLTFX fx = {};
        fx.dwSize = sizeof(fx);
        fx.dwFillColor = 0x7BEF;
        g_lpBackBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT | DDBLT_COLORFILL, &fx);
    }
};

TEST(LoadScreenLayout, BarRectangleScalesWithTheScreen)
{
    const struct {
        int w, h;
        RECT bar;
    } cases[] = {
        {640, 480, {151, 246, 488, 263}},
        {800, 600, {188, 307, 610, 328}},
        {1024, 768, {241, 393, 780, 420}},
    };
    for (const auto& c : cases) {
        const RECT r = GetLoadBarRect(c.w, c.h);
        EXPECT_EQ(r.left, c.bar.left) << c.w;
        EXPECT_EQ(r.top, c.bar.top) << c.w;
        EXPECT_EQ(r.right, c.bar.right) << c.w;
        EXPECT_EQ(r.bottom, c.bar.bottom) << c.w;
    }
}

TEST_F(LoadScreenTest, BarAndCaptionAt800x600)
{
    ShowLoadScreen("Loading", 100);
    ASSERT_NE(g_pLoadScreen, nullptr);
    const RECT bar = g_pLoadScreen->m_pBar->m_rcWindow, caption = g_pLoadScreen->m_pCaption->m_rcWindow;
    EXPECT_EQ(bar.left, 188);
    EXPECT_EQ(bar.top, 307);
    EXPECT_EQ(bar.right, 610);
    EXPECT_EQ(bar.bottom, 328);
    EXPECT_EQ(caption.left, 188);
    EXPECT_EQ(caption.top, 328);
    EXPECT_EQ(caption.right, 610);
    EXPECT_EQ(caption.bottom, 349);
}

TEST_F(LoadScreenTest, TheBarRevealsItsPictureFromTheLeft)
{
    ShowLoadScreen("Loading", 100);
    // Near the bar's left end and its right end, clear of the picture's white stripes.
    const int xLeft = 188 + 20, xRight = 610 - 20, y = 317;
    auto isBar = [](int x, int y) { return (PixelAt(g_lpPrimary, x, y) & 0xF8F8F8) == (kBarColour & 0xF8F8F8); };
    const struct {
        int nPos;
        bool bLeft, bRight;
    } cases[] = {{0, false, false}, {50, true, false}, {100, true, true}, {250, true, true}};
    for (const auto& c : cases) {
        SetLoadProgress(c.nPos);
        EXPECT_EQ(isBar(xLeft, y), c.bLeft) << c.nPos;
        EXPECT_EQ(isBar(xRight, y), c.bRight) << c.nPos;
    }
}

TEST_F(LoadScreenTest, ShowingAgainKeepsTheScreenAndResetsTheBar)
{
    ShowLoadScreen("Models", 10);
    CLoadScreen* pFirst = g_pLoadScreen;
    SetLoadProgress(7);
    ShowLoadScreen("Landscape", 40);
    EXPECT_EQ(g_pLoadScreen, pFirst);
    EXPECT_EQ(g_pLoadScreen->m_pBar->GetPos(), 0);
    EXPECT_EQ(g_pLoadScreen->m_pBar->GetMax(), 40);
    EXPECT_STREQ(g_pLoadScreen->m_pCaption->m_pszText, "Landscape");
}

TEST_F(LoadScreenTest, WithoutAScreenProgressDoesNothingAndCloseStillClears)
{
    SetLoadProgress(5);
    EXPECT_EQ(g_pLoadScreen, nullptr);
    MarkBack();
    CloseLoadScreen();
    EXPECT_EQ(guitest::PixelAt(g_lpBackBuffer, 320, 240), 0u);
    ShowLoadScreen("x", 0);   // a range of 0 draws an empty bar
    SetLoadProgress(3);
    MarkBack();
    CloseLoadScreen();
    EXPECT_EQ(g_pLoadScreen, nullptr);
    EXPECT_EQ(guitest::PixelAt(g_lpBackBuffer, 320, 240), 0u);
}

TEST_F(LoadScreenTest, PictureAtHalfWay)
{
    ShowLoadScreen("Loading models", 100);
    SetLoadProgress(50);
    guitest::ExpectPicture(g_lpPrimary, RECT{0, 0, 800, 600}, "load_screen_half");
}

// The loaders report a step per model: steps that do not move the bar by a pixel are not
// drawn, and the screen ends as if the bar had gone there at once.
TEST_F(LoadScreenTest, SmallStepsEndWithTheSamePicture)
{
    ShowLoadScreen("Loading models", 100000);
    for (int i = 1; i <= 50000; i += 7) SetLoadProgress(i);
    SetLoadProgress(50000);
    EXPECT_EQ(g_pLoadScreen->m_pBar->GetPos(), 50000);
    guitest::ExpectPicture(g_lpPrimary, RECT{0, 0, 800, 600}, "load_screen_half");
}

TEST_F(LoadScreenTest, StarterPicturesAtHalfWay)
{
    for (const char* pszName : {"LoadScreen.bmp", "LoadBar.bmp"})
        std::filesystem::copy_file(GameFolder() / "data" / pszName, DataPath(pszName),
                                   std::filesystem::copy_options::overwrite_existing);
    ShowLoadScreen("Loading models", 160);
    SetLoadProgress(80);
    guitest::ExpectPicture(g_lpPrimary, RECT{0, 0, 800, 600}, "load_screen_starter_half");
}

} // namespace
