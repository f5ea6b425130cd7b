// The pointer drawn on the primary surface: the save-unders give the screen back exactly,
// whichever way the engine blits and however the frame is presented.
#include "MouseTestSupport.h"

using namespace mousetest;

namespace {

// The cursor is a member and the engine keeps a pointer to it, so the two are set up and taken
// down in a fixed order.
class CursorDrawingTest : public MouseTest {
protected:
    void SetUp() override
    {
        MouseTest::SetUp();
        WriteStrip(DataPath("strip.bmp"), 4);
        // Hot spot 7, 7 in frames of 16 x 16, four of them. The positions checked in the tests are
        // worked out from these numbers.
        ASSERT_TRUE(m_cursor.Load(DataPath("strip.bmp").c_str(), 7, 7, 16, 16, 4));
        // The two surfaces get different patterns, so a test can tell which of them a pixel came
        // from.
        FillPattern(g_lpPrimary, 1);
        FillPattern(g_lpBackBuffer, 2);
    }
    void TearDown() override
    {
        // The engine stops before the picture is freed, since it may still point to m_cursor.
        g_MouseEngine.StopMouseEngine();
        m_cursor.FreeImage();
        MouseTest::TearDown();
    }
    // The engine started with the pointer drawn at (x, y).
    void ShowAt(int x, int y, bool bHardware)
    {
        Start(x, y);
        // Chosen before the picture is set and drawn, so that even the first save and draw take
        // the wanted path.
        g_MouseEngine.m_bHardwareBlits = bHardware ? 1 : 0;
        g_MouseEngine.SetCursorImage(&m_cursor);
        g_MouseEngine.DrawCursor();
    }
    CGameCursor m_cursor;
};

// The two ways the engine can move pixels. Tests that loop over them expect the same screen from
// both.
struct Path {
    const char* name;
    bool bHardware;
};
const Path kPaths[] = {{"hardware blits", true}, {"locked memory", false}};

TEST_F(CursorDrawingTest, ThePictureIsDrawnAtThePositionLessTheHotSpotGreenLeftOut)
{
    // Taken before the pointer appears, to have the untouched pixels for comparison.
    const std::vector<uint16_t> screen = Raw(g_lpPrimary);
    ShowAt(100, 80, true);
    const std::vector<uint16_t> shown = Raw(g_lpPrimary);
    // With the pointer at 100, 80 and the hot spot at 7, 7 the picture starts at 93, 73. Its
    // pixels 2, 2 and 13, 13 carry the frame's colour, while 0, 1, 14 and 15 along the diagonal
    // are green and let the screen through.
    EXPECT_EQ(ColourAt(g_lpPrimary, 100 - 7 + 2, 80 - 7 + 2), kFrameColours[0]);
    EXPECT_EQ(ColourAt(g_lpPrimary, 100 - 7 + 13, 80 - 7 + 13), kFrameColours[0]);
    for (int i : {0, 1, 14, 15}) {
        // The raw copy has 640 pixels to a row, so a pixel is found at row * 640 + column.
        const size_t at = size_t(80 - 7 + i) * 640 + size_t(100 - 7 + i);
        EXPECT_EQ(shown[at], screen[at]) << "border pixel " << i;
    }
}

TEST_F(CursorDrawingTest, MovesSmallAndFarGiveTheScreenBackExactly)
{
    // Filled and read once before the loop. Each path repaints the same pattern, so this one copy
    // serves for both.
    const std::vector<uint16_t> screen = [] {
        FillPattern(g_lpPrimary, 1);
        return Raw(g_lpPrimary);
    }();
    struct Step {
        int x, y;
    };
    // Small overlapping steps, a jump, the edges and a corner.
    const Step steps[] = {{101, 80}, {103, 82}, {90, 70}, {400, 300}, {401, 300}, {0, 0}, {3, 1},
                          {639, 479}, {636, 477}, {639, 0}, {0, 479}, {320, 240}, {335, 255}};
    for (const Path& path : kPaths) {
        SCOPED_TRACE(path.name);
        FillPattern(g_lpPrimary, 1);
        ShowAt(100, 80, path.bHardware);
        for (const Step& s : steps) {
            g_MouseEngine.SetPosition(s.x, s.y);
            // One pixel right of and below the pointer is picture pixel 8, 8. At the right and
            // lower edges this point would leave the screen or fall into the undrawn last column
            // or row, so it stops at 637 and 477; for a pointer at x = 639 that is column 5 of the
            // picture.
            EXPECT_EQ(ColourAt(g_lpPrimary, std::min(s.x + 1, 637), std::min(s.y + 1, 477)), kFrameColours[0])
                << s.x << "," << s.y;
        }
        // Only the last position still covers the screen. If any earlier step had put back wrong
        // pixels, the comparison of the whole screen would show it.
        g_MouseEngine.RestoreBackground();
        EXPECT_TRUE(Raw(g_lpPrimary) == screen);
        StopMouse();
    }
}

TEST_F(CursorDrawingTest, TheCursorNeverCoversTheLastColumnOrRow)
{
    for (const Path& path : kPaths) {
        SCOPED_TRACE(path.name);
        FillPattern(g_lpPrimary, 1);
        const std::vector<uint16_t> screen = Raw(g_lpPrimary);
        // Hot spot 7, 7: the picture would reach 8 pixels beyond the pointer.
        ShowAt(639, 479, path.bHardware);
        const std::vector<uint16_t> shown = Raw(g_lpPrimary);
        for (int x = 0; x < 640; ++x) EXPECT_EQ(shown[size_t(479) * 640 + x], screen[size_t(479) * 640 + x]);
        for (int y = 0; y < 480; ++y) EXPECT_EQ(shown[size_t(y) * 640 + 639], screen[size_t(y) * 640 + 639]);
        // Proves that the pointer is there and merely cut off: 638, 478 is picture pixel 6, 6,
        // directly beside the row and column that must stay free.
        EXPECT_EQ(ColourAt(g_lpPrimary, 638, 478), kFrameColours[0]);
        StopMouse();
    }
}

TEST_F(CursorDrawingTest, AnOversizedPictureIsDrawnCutToTheSaveUnders)
{
    WriteStrip(DataPath("big.bmp"), 1, 40);
    CGameCursor big;
    // Capturing starts just before the load, so the text found can only come from it.
    testing::internal::CaptureStderr();
    big.Load(DataPath("big.bmp").c_str(), 0, 0, 40, 40, 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Cursor is too big!"), std::string::npos);
    EXPECT_EQ(big.m_nWidth, 40) << "kept as it is";
    FillPattern(g_lpPrimary, 1);
    const std::vector<uint16_t> screen = Raw(g_lpPrimary);
    Start(200, 200);
    g_MouseEngine.SetCursorImage(&big);
    g_MouseEngine.DrawCursor();
    const std::vector<uint16_t> shown = Raw(g_lpPrimary);
    // The picture starts at 200, 200 because its hot spot is 0, 0. Offset 31 is drawn and offset
    // 32 is not, so 32 x 32 of the 40 x 40 pixels reach the screen.
    EXPECT_EQ(ColourAt(g_lpPrimary, 231, 231), kFrameColours[0]);
    EXPECT_EQ(shown[size_t(232) * 640 + 232], screen[size_t(232) * 640 + 232]);
    // Column 35 in row 10: the width is cut even where the row itself is drawn.
    EXPECT_EQ(shown[size_t(210) * 640 + 235], screen[size_t(210) * 640 + 235]);
    // First a step that overlaps the old place, then one far away. Both must restore just the part
    // that was drawn.
    g_MouseEngine.SetPosition(210, 205);
    g_MouseEngine.SetPosition(400, 100);
    // Taking the picture away restores the background without a further call. It also drops the
    // pointer to a local cursor before that is freed.
    g_MouseEngine.SetCursorImage(nullptr);
    EXPECT_TRUE(Raw(g_lpPrimary) == screen);
    StopMouse();
    big.FreeImage();
}

TEST_F(CursorDrawingTest, PresentationKeepsThePointerAndTheNewFrameUnderIt)
{
    struct Case {
        const char* name;
        bool bFlip;
        bool bHardware;
    };
    const Case cases[] = {{"blit, hardware", false, true},
                          {"blit, locked memory", false, false},
                          {"flip, hardware", true, true},
                          {"flip, locked memory", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillPattern(g_lpPrimary, 1);
        FillPattern(g_lpBackBuffer, 2);
        const std::vector<uint16_t> oldFrame = Raw(g_lpPrimary);
        const std::vector<uint16_t> newFrame = Raw(g_lpBackBuffer);
        // Tells the engine how the frame will be presented, so it must be set before the pointer
        // is shown.
        g_bUseFlip = c.bFlip ? 1 : 0;
        ShowAt(200, 150, c.bHardware);
        // BeginPresent comes before the frame goes out and EndPresent after it. The new frame
        // covers the pointer's place, so the pixels saved under it have to be those of the new
        // frame from then on.
        g_MouseEngine.BeginPresent();
        if (c.bFlip) {
            // A flip exchanges the two surfaces, so the old frame ends up in the back buffer. The
            // blit below copies and leaves the back buffer as it was.
            ASSERT_EQ(g_lpPrimary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
        } else {
            RECT all = {0, 0, 640, 480};
            ASSERT_EQ(g_lpPrimary->Blt(&all, g_lpBackBuffer, &all, DDBLT_WAIT, nullptr), DD_OK);
        }
        g_MouseEngine.EndPresent();
        EXPECT_EQ(ColourAt(g_lpPrimary, 200, 150), kFrameColours[0]) << "the pointer is on the new frame";
        // The back buffer holds a clean frame again: the new one after a blit, the old one after a flip.
        EXPECT_TRUE(Raw(g_lpBackBuffer) == (c.bFlip ? oldFrame : newFrame));
        // A near step and then a far one use the pixels saved during the presentation. Had they
        // come from the old frame, a patch of it would remain on the new one.
        g_MouseEngine.SetPosition(205, 152);
        g_MouseEngine.SetPosition(20, 20);
        g_MouseEngine.RestoreBackground();
        EXPECT_TRUE(Raw(g_lpPrimary) == newFrame);
        StopMouse();
    }
    // A global flag that the last row left on.
    g_bUseFlip = 0;
}

TEST_F(CursorDrawingTest, FramesAdvanceEvery200MsForthAndBackWithTheMouseStill)
{
    ShowAt(100, 100, true);
    // Starts the animation at the present time, so each pass of 200 ms below is exactly one step.
    m_cursor.Start(timeGetTime());
    std::vector<int> shown;
    for (int i = 0; i < 8; ++i) {
        shown.push_back(m_cursor.m_nShownFrame);
        // The screen must follow the frame number although the mouse never moves.
        EXPECT_EQ(ColourAt(g_lpPrimary, 100, 100), kFrameColours[m_cursor.m_nShownFrame]) << "step " << i;
        Pass(200);
    }
    // Four frames run forth and back, and the end frames are not repeated: 3 is followed by 2, and
    // 0 by 1.
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 2, 1, 0, 1}));
}

TEST_F(CursorDrawingTest, NoPictureDrawsNothingAndALaterPictureAtOnce)
{
    FillPattern(g_lpPrimary, 1);
    const std::vector<uint16_t> screen = Raw(g_lpPrimary);
    ShowAt(50, 60, true);
    g_MouseEngine.SetCursorImage(nullptr);
    EXPECT_TRUE(Raw(g_lpPrimary) == screen);
    // The engine keeps following the position without a picture, which is why the next picture
    // appears at x = 70 and not at 50.
    g_MouseEngine.SetPosition(70, 60);
    EXPECT_TRUE(Raw(g_lpPrimary) == screen);
    g_MouseEngine.SetCursorImage(&m_cursor);
    // SetCursorImage draws by itself; there is no DrawCursor between it and this check.
    EXPECT_EQ(ColourAt(g_lpPrimary, 70, 60), kFrameColours[0]);
}

TEST_F(CursorDrawingTest, NothingIsDrawnWhileTheApplicationIsInactive)
{
    FillPattern(g_lpPrimary, 1);
    const std::vector<uint16_t> screen = Raw(g_lpPrimary);
    // Cleared before ShowAt, so that the very first draw already meets an inactive application.
    g_bAppActive = 0;
    ShowAt(50, 60, true);
    EXPECT_TRUE(Raw(g_lpPrimary) == screen);
    g_bAppActive = 1;
}

} // namespace
