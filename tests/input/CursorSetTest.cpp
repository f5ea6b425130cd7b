// The cursor set: its table of pictures, the numbers that share or lack a picture, the
// host's cursors, and pictures that cannot be read.
#include "MouseTestSupport.h"

#include <fstream>

using namespace mousetest;

namespace {

// InitCursors loads the pictures by the names in the cursor table, so a strip for each name is
// written before a test calls it.
class CursorSetTest : public MouseTest {
protected:
    void SetUp() override
    {
        MouseTest::SetUp();
        // An entry without a file name is a number without a picture and gets no strip. The others
        // get as many frames as the table asks for, since a strip with fewer is refused.
        for (int i = 0; i < kCursorCount; ++i)
            if (const char* pszFile = GetCursorFileEntry(i).pszFile) WriteStrip(DataPath(pszFile), GetCursorFileEntry(i).nFrames);
        FillPattern(g_lpPrimary, 3);
        Start(200, 150);
        g_MouseEngine.DrawCursor();
    }
    void TearDown() override
    {
        // The flag is global and one test switches it on, so it is cleared before the engine
        // stops.
        g_bSystemCursor = 0;
        g_MouseEngine.StopMouseEngine();
        MouseTest::TearDown();
    }
};

TEST_F(CursorSetTest, TheTableGivesEachNumberItsPictureHotSpotAndFrames)
{
    struct Row {
        int nCursor;
        const char* pszFile;
        int nHotX, nHotY, nFrames;
    };
    // A sample of the table. Numbers 20 and 22 name the same file with the same hot spot, which
    // the next test relies on.
    const Row rows[] = {
        {0, "cursarrw.bmp", 0, 0, 4},    {4, "cursrite.bmp", 16, 8, 1},  {6, "cursdn.bmp", 8, 16, 1},
        {9, "curshndclose.bmp", 9, 10, 1}, {17, "cursselw.bmp", 5, 5, 4}, {20, "cursbuild.bmp", 6, 12, 4},
        {21, "curspinb.bmp", 7, 8, 4},   {22, "cursbuild.bmp", 6, 12, 4}, {27, "cursoil.bmp", 7, 7, 1},
        {32, "curspoint.bmp", 5, 2, 1},
    };
    InitCursors();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.nCursor);
        const CGameCursor& c = g_Cursors[r.nCursor];
        // A null name would break the string built from it in the next line, so the test ends here
        // instead.
        ASSERT_NE(c.m_Surface.m_pszFileName, nullptr);
        const std::string name = c.m_Surface.m_pszFileName;
        // The stored name includes the folder, so only its end is compared, as many characters as
        // the expected name has.
        EXPECT_EQ(name.substr(name.size() - std::strlen(r.pszFile)), r.pszFile);
        EXPECT_EQ(c.m_nHotX, r.nHotX);
        EXPECT_EQ(c.m_nHotY, r.nHotY);
        EXPECT_EQ(c.m_nWidth, 16);
        EXPECT_EQ(c.m_nHeight, 16);
        // First and last are both included: frames 0 to 3 make 3 - 0 + 1 = 4, and a single picture
        // makes 1.
        EXPECT_EQ(c.m_nLast - c.m_nFirst + 1, r.nFrames);
        // The animation runs only for pictures with more than one frame.
        EXPECT_EQ(c.m_dwState, r.nFrames > 1 ? uint32_t(ANIM_RUNNING) : uint32_t(ANIM_STOPPED));
    }
    for (int n = 23; n <= 26; ++n) EXPECT_EQ(g_Cursors[n].m_Surface.m_lpSurface, nullptr) << n;
    EXPECT_EQ(g_MouseEngine.m_pCursor, &g_Cursors[0]) << "the arrow after loading";
}

TEST_F(CursorSetTest, OneShowsTwoAndTwentyTwoShowsWhatTwentyShows)
{
    InitCursors();
    SetGameCursor(1);
    // Compares addresses: number 1 has no cursor of its own to show but selects entry 2 itself.
    EXPECT_EQ(g_MouseEngine.m_pCursor, &g_Cursors[2]);
    SetGameCursor(20);
    const std::vector<uint16_t> twenty = Raw(g_lpPrimary);
    SetGameCursor(22);
    // 20 and 22 are separate entries loaded from one file, so the pixels on the screen are
    // compared and not the addresses.
    EXPECT_TRUE(Raw(g_lpPrimary) == twenty);
}

TEST_F(CursorSetTest, TheEmptyNumbersAndMinusOneShowNothing)
{
    InitCursors();
    // Takes the arrow off the screen first, otherwise it would be part of the picture that the
    // loop compares with.
    SetGameCursor(-1);
    const std::vector<uint16_t> screen = Raw(g_lpPrimary);
    for (int n : {23, 24, 25, 26, -1}) {
        SetGameCursor(n);
        // Each number moves the pointer to another place, from x = 209 for -1 up to 236 for 26. A
        // picture left over by mistake would be drawn by the move.
        g_MouseEngine.SetPosition(210 + n, 160);
        EXPECT_TRUE(Raw(g_lpPrimary) == screen) << n;
    }
}

TEST_F(CursorSetTest, WithHostCursorsNothingIsDrawnAndTheNumbersPickTheProgramsCursors)
{
    InitCursors();
    // The drawn pointer is removed before the host takes over, so the copy below shows the bare
    // screen.
    SetGameCursor(-1);
    const std::vector<uint16_t> screen = Raw(g_lpPrimary);
    g_bSystemCursor = 1;
    struct Row {
        int nCursor;
        int nResource;  // 0: the standard arrow
    };
    // Several numbers share a cursor: 6, 12 and 13 all give 144, and 5 and 32 give 143.
    const Row rows[] = {{0, 0}, {1, 0}, {2, 0}, {3, 141}, {4, 142}, {5, 143}, {6, 144},
                        {7, 103}, {12, 144}, {13, 144}, {31, 0}, {32, 143}};
    for (const Row& r : rows) {
        const HCURSOR want = r.nResource ? LoadCursorA(nullptr, MAKEINTRESOURCEA(r.nResource)) : LoadCursorA(nullptr, IDC_ARROW);
        EXPECT_EQ(SelectGameCursor(r.nCursor), want) << r.nCursor;
        // The engine must hold no picture either, or the pointer would appear twice.
        EXPECT_EQ(g_MouseEngine.m_pCursor, nullptr) << r.nCursor;
    }
    EXPECT_TRUE(Raw(g_lpPrimary) == screen);
    // Guards the loop above: if each load returned the same handle, its comparisons would pass
    // whatever number was chosen.
    EXPECT_NE(LoadCursorA(nullptr, MAKEINTRESOURCEA(141)), LoadCursorA(nullptr, IDC_ARROW));
}

TEST_F(CursorSetTest, APictureThatCannotBeReadGivesAnInvisibleCursor)
{
    struct Case {
        const char* name;
        std::string bytes;  // empty: no file at all
    };
    // The cut header contains zero bytes, so its length of 16 is given explicitly. Without it the
    // string would end at the first zero.
    const Case cases[] = {
        {"missing", ""},
        {"not a picture", std::string("this is no bitmap at all")},
        {"a header cut short", std::string("BM\x36\x04\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00", 16)},
    };
    SetGameCursor(-1);
    const std::vector<uint16_t> screen = Raw(g_lpPrimary);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = DataPath("bad.bmp");
        // Removes the file of the row before, so that "missing" really finds none.
        std::filesystem::remove(path);
        if (!c.bytes.empty()) std::ofstream(path, std::ios::binary) << c.bytes;
        CGameCursor bad;
        EXPECT_FALSE(bad.Load(path.c_str(), 7, 7, 16, 16, 4));
        // The cursor is used although its load failed, because a caller may ignore the result.
        // Setting and moving it must both leave the screen alone.
        g_MouseEngine.SetCursorImage(&bad);
        g_MouseEngine.SetPosition(300, 200);
        EXPECT_TRUE(Raw(g_lpPrimary) == screen);
        // The engine lets go of the local cursor before it is freed and goes out of scope.
        g_MouseEngine.SetCursorImage(nullptr);
        bad.FreeImage();
    }
}

TEST_F(CursorSetTest, APictureTooSmallForItsFramesIsLeftOut)
{
    // One frame where four are wanted: the frames beyond it would be read outside the strip.
    WriteStrip(DataPath("short.bmp"), 1);
    SetGameCursor(-1);
    const std::vector<uint16_t> screen = Raw(g_lpPrimary);
    CGameCursor shortStrip;
    EXPECT_FALSE(shortStrip.Load(DataPath("short.bmp").c_str(), 7, 7, 16, 16, 4));
    // Frame 3 would lie beyond the single frame in the file, so drawing it is the case that must
    // not read the strip.
    shortStrip.m_nShownFrame = 3;
    g_MouseEngine.SetCursorImage(&shortStrip);
    EXPECT_TRUE(Raw(g_lpPrimary) == screen);
    g_MouseEngine.SetCursorImage(nullptr);
    shortStrip.FreeImage();
}

TEST_F(CursorSetTest, DoneCursorsReleasesEveryPicture)
{
    InitCursors();
    DoneCursors();
    // Runs over all numbers, including those that never had a picture.
    for (int i = 0; i < kCursorCount; ++i) EXPECT_EQ(g_Cursors[i].m_Surface.m_lpSurface, nullptr) << i;
}

} // namespace
