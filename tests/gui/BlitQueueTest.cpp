/*
 * Checks the queue that takes screen blits from the back buffer to the primary surface. A queued
 * blit is drawn on the back buffer at once and leaves a record, and RunScreenBlits settles the
 * records and drops those that owe nothing more. With page flipping on, a kept blit must reach the
 * other buffer too, so the order is queue, run, flip, replay, and a second run that removes the
 * replayed record. The tests steer this through g_bUseFlip and the two surface globals, and judge
 * it by pixels, record counts and the number of live surfaces.
 */
#include "GuiTestSupport.h"

#include "surface.h"

#include <vector>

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
    // Undoes SetUp in reverse: the surface was made after the base fixture was ready, so it goes
    // before the base is torn down.
    void TearDown() override
    {
        m_red.Release();
        GuiTest::TearDown();
    }
    CSysMemSurface m_red;
};

// Right and bottom are exclusive, so this covers pixels 10 to 19 each way, the size of the red
// surface, and nothing is stretched.
const RECT kDest = {10, 10, 20, 20};

} // namespace

TEST_F(BlitQueueTest, BlitModeDrawsAtOnceAndCopiesToThePrimaryOnTheNextRun)
{
    QueueScreenBlit(&kDest, m_red.m_lpSurface, nullptr, DDBLT_WAIT, nullptr);
    // Red 255 reads back as 0xF8 because a 5-6-5 pixel keeps only its top five bits.
    EXPECT_EQ(PixelAt(g_lpBackBuffer, 10, 10), 0xF80000u) << "drawn on the back buffer at once";
    EXPECT_EQ(PixelAt(g_lpPrimary, 10, 10), 0u);
    ASSERT_EQ(GetScreenBlitCount(), 1);
    // Without page flipping there is no second buffer to catch up, so even a kept blit owes no
    // repeat.
    EXPECT_EQ(GetScreenBlit(0)->nRepeat, 0);
    // The flags tell which optional arguments the record holds: a destination and a source here,
    // but no source rectangle and no effects.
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
    // Fill colours are raw 5-6-5 pixels: 0x001F is blue 31, and 31 * 8 = 248 reads back as 0xF8.
    fx.dwFillColor = 0x001F;
    QueueScreenBlit(nullptr, nullptr, nullptr, DDBLT_WAIT | DDBLT_COLORFILL, &fx);
    EXPECT_EQ(GetScreenBlit(0)->dwPresent, DDSB_FX);
    EXPECT_TRUE(RunScreenBlits());
    EXPECT_EQ(PixelAt(g_lpPrimary, 0, 0), 0x0000F8u);
    // The far corner of the 640 by 480 screen; together with (0, 0) it shows that the copy spans
    // the whole buffer.
    EXPECT_EQ(PixelAt(g_lpPrimary, 639, 479), 0x0000F8u);
}

TEST_F(BlitQueueTest, PageFlippingRepeatsKeptBlitsOnTheOtherBuffer)
{
    g_bUseFlip = 1;
    // Counted after SetUp has made the red surface, so only the blue one can change the number.
    const int before = KvLiveSurfaceCount();
    {
        CSysMemSurface blue;
        ASSERT_TRUE(blue.Create(10, 10));
        blue.Fill(RGB(0, 0, 255));
        QueueScreenBlit(&kDest, blue.m_lpSurface, nullptr, DDBLT_WAIT, nullptr);
        const RECT once = {30, 30, 40, 40};
        QueueScreenBlitOnce(&once, m_red.m_lpSurface, nullptr, DDBLT_WAIT, nullptr);
        // Gives up the test's own reference while the record is still queued; from here only the
        // queue keeps the blue surface alive for the replay.
        blue.Release();
    }
    EXPECT_EQ(KvLiveSurfaceCount(), before + 1) << "the kept record holds its source until the replay";
    ASSERT_EQ(GetScreenBlitCount(), 2);
    EXPECT_EQ(GetScreenBlit(0)->nRepeat, 1);
    EXPECT_EQ(GetScreenBlit(1)->nRepeat, 0);
    EXPECT_TRUE(RunScreenBlits());
    ASSERT_EQ(GetScreenBlitCount(), 1) << "the once-only record is gone before the flip";
    // Swaps the buffers: what was drawn becomes visible, and the old primary, still black here,
    // becomes the buffer the replay has to bring up to date.
    ASSERT_EQ(g_lpPrimary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(PixelAt(g_lpPrimary, 10, 10), 0x0000F8u);
    EXPECT_EQ(PixelAt(g_lpBackBuffer, 10, 10), 0u) << "the new back buffer has not seen it yet";
    EXPECT_TRUE(ReplayScreenBlits());
    EXPECT_EQ(PixelAt(g_lpBackBuffer, 10, 10), 0x0000F8u);
    EXPECT_EQ(PixelAt(g_lpBackBuffer, 30, 30), 0u) << "a once-only blit reaches only one buffer";
    EXPECT_EQ(GetScreenBlit(0)->nRepeat, 0);
    EXPECT_EQ(KvLiveSurfaceCount(), before) << "the replay drops the reference";
    // The replay brought the repeat count to 0 but left the record in the queue; it takes this run
    // to remove it.
    EXPECT_TRUE(RunScreenBlits());
    EXPECT_EQ(GetScreenBlitCount(), 0);
}

// A fill has neither source nor destination, so the replay must repeat it from the effects kept in
// the record. Green 0x07E0 is 63 in six bits, and 63 * 4 = 252 reads back as 0xFC.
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
    // The same rectangle is already waiting as a once-only record, so this call adds nothing.
    QueueScreenBlitOnce(&kDest, m_red.m_lpSurface, nullptr, DDBLT_WAIT, nullptr);
    EXPECT_TRUE(RunScreenBlits());
    ASSERT_EQ(GetScreenBlitCount(), 1);
    // Running does not use up the repeat; only a replay with page flipping on lowers the count.
    EXPECT_EQ(GetScreenBlit(0)->nRepeat, 1);
    g_bUseFlip = 0;
    EXPECT_TRUE(ReplayScreenBlits());
    EXPECT_EQ(GetScreenBlit(0)->nRepeat, 1) << "without page flipping the replay leaves the counts alone";
}

// A run takes the records that are done out of the middle of the queue too: the kept ones
// stay in the order they were queued, whatever lies between them.
TEST_F(BlitQueueTest, RunKeepsTheOwingRecordsInTheirOrder)
{
    struct Case {
        const char* pszPattern;   // per record: 'k' kept (owes a repeat), 'o' once
    };
    // The patterns put finished records at the front, in the middle, at the end, everywhere and
    // nowhere.
    const Case cases[] = {{"okoko"}, {"kkoo"}, {"ookk"}, {"oooo"}, {"kkkk"}, {"okkokkoo"}};
    g_bUseFlip = 1;
    for (const Case& c : cases) {
        std::vector<LONG> expected;
        LONG x = 0;
        for (const char* p = c.pszPattern; *p; ++p, ++x) {
            // Each record gets its own one-pixel column, so no two are merged and the left edge
            // tells which one survived. For "okoko" the survivors are at 1 and 3.
            const RECT dest = {x, 0, x + 1, 1};
            if (*p == 'k') {
                QueueScreenBlit(&dest, m_red.m_lpSurface, nullptr, DDBLT_WAIT, nullptr);
                expected.push_back(x);
            } else {
                QueueScreenBlitOnce(&dest, m_red.m_lpSurface, nullptr, DDBLT_WAIT, nullptr);
            }
        }
        EXPECT_TRUE(RunScreenBlits());
        // Must stop the test on a mismatch, since the loop below indexes expected by the queue's
        // count.
        ASSERT_EQ(GetScreenBlitCount(), int(expected.size())) << c.pszPattern;
        for (int i = 0; i < GetScreenBlitCount(); ++i) EXPECT_EQ(GetScreenBlit(i)->rcDest.left, expected[size_t(i)]) << c.pszPattern;
        // Kept records still owe a repeat and would otherwise be counted in the next pattern.
        ClearScreenBlits();
    }
}

// A record without a repeat that would copy a rectangle already waiting to be copied is not
// queued again; the screen still gets the back buffer's latest picture of it. A repeated blit
// queued again takes the place of the earlier one at the end: the replay draws what it drew
// with every blit queued.
TEST_F(BlitQueueTest, ARectangleWaitingToBeCopiedIsQueuedOnce)
{
    struct Blit {
        bool bKeep;
        // False passes a null destination, which stands for the whole screen.
        bool bDest;
        RECT rc;
    };
    struct Case {
        const char* pszName;
        bool bFlip;
        std::vector<Blit> blits;
        int nQueued;
    };
    // The two differ by a single bottom row: records merge only when the rectangles are equal, not
    // when they merely overlap.
    const RECT a = {10, 10, 20, 20}, b = {10, 10, 20, 21};
    // With page flipping a kept and a once-only blit of one rectangle stay two records, because
    // only one of them owes a repeat; without it neither does, and they merge.
    const Case cases[] = {
        {"same rectangle twice", false, {{false, true, a}, {false, true, a}}, 1},
        {"same rectangle, kept and once (no page flipping)", false, {{true, true, a}, {false, true, a}}, 1},
        {"another rectangle", false, {{false, true, a}, {false, true, b}}, 2},
        {"the whole screen twice", false, {{false, false, {}}, {false, false, {}}}, 1},
        {"a rectangle and the whole screen", false, {{false, true, a}, {false, false, {}}}, 2},
        {"page flipping: kept, then once", true, {{true, true, a}, {false, true, a}}, 2},
        {"page flipping: once, then kept", true, {{false, true, a}, {true, true, a}}, 2},
        {"page flipping: kept twice", true, {{true, true, a}, {true, true, a}}, 1},
        {"page flipping: kept, another kept, the first again", true, {{true, true, a}, {true, true, b}, {true, true, a}}, 2},
        {"page flipping: once twice", true, {{false, true, a}, {false, true, a}}, 1},
    };
    for (const Case& c : cases) {
        g_bUseFlip = c.bFlip ? 1 : 0;
        for (const Blit& blit : c.blits) {
            const RECT* pDest = blit.bDest ? &blit.rc : nullptr;
            if (blit.bKeep) QueueScreenBlit(pDest, m_red.m_lpSurface, nullptr, DDBLT_WAIT, nullptr);
            else QueueScreenBlitOnce(pDest, m_red.m_lpSurface, nullptr, DDBLT_WAIT, nullptr);
        }
        EXPECT_EQ(GetScreenBlitCount(), c.nQueued) << c.pszName;
        ClearScreenBlits();
    }
    // Red, blue over part of it, red again: the replay ends with red over the blue.
    CSysMemSurface blue;
    ASSERT_TRUE(blue.Create(10, 10));
    blue.Fill(RGB(0, 0, 255));
    // Overlaps the red square in pixels 15 to 19 only, so (16, 16) lies in both and (22, 22) in
    // the blue alone.
    const RECT over = {15, 15, 25, 25};
    QueueScreenBlit(&kDest, m_red.m_lpSurface, nullptr, DDBLT_WAIT, nullptr);
    QueueScreenBlit(&over, blue.m_lpSurface, nullptr, DDBLT_WAIT, nullptr);
    QueueScreenBlit(&kDest, m_red.m_lpSurface, nullptr, DDBLT_WAIT, nullptr);
    ASSERT_EQ(GetScreenBlitCount(), 2);
    // The second red blit took the first one's place at the end, which leaves blue in front. Had
    // red kept its old place, the replay would draw blue last and (16, 16) would come out blue.
    EXPECT_EQ(GetScreenBlit(0)->pSource, blue.m_lpSurface);
    EXPECT_TRUE(RunScreenBlits());
    ASSERT_EQ(g_lpPrimary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_TRUE(ReplayScreenBlits());
    EXPECT_EQ(PixelAt(g_lpBackBuffer, 16, 16), 0xF80000u);
    EXPECT_EQ(PixelAt(g_lpBackBuffer, 22, 22), 0x0000F8u);
    ClearScreenBlits();
    g_bUseFlip = 0;
    // The second picture of the rectangle is the one the screen shows.
    QueueScreenBlitOnce(&kDest, m_red.m_lpSurface, nullptr, DDBLT_WAIT, nullptr);
    // Draws blue over the red on the back buffer at once but adds no record; the one waiting
    // copies the buffer as it is when the run comes.
    QueueScreenBlitOnce(&kDest, blue.m_lpSurface, nullptr, DDBLT_WAIT, nullptr);
    EXPECT_EQ(GetScreenBlitCount(), 1);
    EXPECT_TRUE(RunScreenBlits());
    EXPECT_EQ(PixelAt(g_lpPrimary, 10, 10), 0x0000F8u);
    blue.Release();
}

// The primary pointer is taken away for a moment to stand for a lost display. A run then still
// reports success but leaves the record alone, and the queue claims to have nothing to do.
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

// A record holds a reference to its source, so clearing has to release it as well as empty the
// queue, or the surface would outlive its last user.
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

// The record keeps client coordinates, and the copy adds the client area's screen origin: with the
// window at (100, 50), pixel (10, 10) lands at (110, 60).
TEST_F(BlitQueueTest, InAWindowTheCopyLandsAtTheClientAreasPlace)
{
    g_bFullScreen = 0;
    ASSERT_TRUE(MoveWindow(g_hwndMain, 100, 50, 300, 200, FALSE));
    POINT origin = {0, 0};
    ClientToScreen(g_hwndMain, &origin);
    QueueScreenBlit(&kDest, m_red.m_lpSurface, nullptr, DDBLT_WAIT, nullptr);
    EXPECT_TRUE(RunScreenBlits());
    EXPECT_EQ(PixelAt(g_lpPrimary, 10 + origin.x, 10 + origin.y), 0xF80000u);
    // The last pixel inside the rectangle, so the whole square has moved and not just its corner.
    EXPECT_EQ(PixelAt(g_lpPrimary, 19 + origin.x, 19 + origin.y), 0xF80000u);
    EXPECT_EQ(PixelAt(g_lpPrimary, 10, 10), 0u) << "not at the window's own coordinates";
    EXPECT_EQ(origin.x, 100);
    EXPECT_EQ(origin.y, 50);
    g_bFullScreen = 1;
}
