/*
 * Tests keyboard input from both ends. The dispatcher tests feed hand-made records through Append
 * and Dispatch and look at key states, held intervals, handler choice and the length of the
 * history. The keyboard tests send platform events through DirectInput into g_Keyboard, and
 * PollAndDispatchInput carries the buffered ones on to g_InputDispatcher. Record times are in
 * milliseconds, while intervals are asked for and returned in seconds. The device and the
 * dispatcher are globals, so the fixture sets them up afresh for each test.
 */
#include "InputDispatcher.h"
#include "ShellServices.h"
#include "keyboard.h"

#include "win/backend.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

DIDEVICEOBJECTDATA Rec(uint32_t key, bool down, uint32_t ms)
{
    DIDEVICEOBJECTDATA r{};
    r.dwOfs = key;
    r.dwData = down ? 0x80 : 0;
    r.dwTimeStamp = ms;
    return r;
}

void Feed(CInputDispatcher& d, std::vector<DIDEVICEOBJECTDATA> records)
{
    d.Append(records.data(), records.data() + records.size());
    d.Dispatch();
}

typedef std::vector<std::pair<float, float>> Intervals;

// A static behind a function, so that handlers without captures can write to it. It outlives a
// test and has to be cleared before use.
std::vector<uint32_t>& Seen()
{
    static std::vector<uint32_t> s;
    return s;
}

} // namespace

TEST(InputDispatcher, StartsWithEveryKeyUpAndNoEntryForKey255)
{
    CInputDispatcher d;
    // Keys 0 to 254 have an entry from the start; one for 255 appears only once a record for it
    // arrives.
    EXPECT_EQ(d.m_LastKeyRecord.size(), 255u);
    EXPECT_FALSE(d.IsKeyDown(0));
    EXPECT_FALSE(d.IsKeyDown(254));
    EXPECT_EQ(d.m_LastKeyRecord.count(255), 0u);
    Feed(d, {Rec(255, true, 5)});
    EXPECT_TRUE(d.IsKeyDown(255));
    EXPECT_EQ(d.m_DefaultHandlers.size(), 1u);
}

TEST(InputDispatcher, KeyDownIntervals)
{
    CInputDispatcher d;
    // Key 203 is held from 10.0 to 10.2 s; key 29 goes down at 10.1 s and is not released.
    Feed(d, {Rec(203, true, 10000), Rec(203, false, 10200), Rec(29, true, 10100)});
    struct Case {
        float from, to;
        Intervals expected;
    } cases[] = {
        {10.1f, 10.3f, {{10.1f, 10.2f}}},
        {9.9f, 10.1f, {{10.0f, 10.1f}}},
        {9.9f, 10.3f, {{10.0f, 10.2f}}},
        {10.3f, 10.5f, {}},
        {10.0f, 10.1f, {}}, // the press exactly at "from" is not counted, and the key was up
    };
    for (const Case& c : cases) {
        Intervals got;
        d.GetKeyDownIntervals(got, 203, c.from, c.to);
        EXPECT_EQ(got, c.expected) << c.from << ".." << c.to;
    }
    Intervals held;
    d.GetKeyDownIntervals(held, 29, 20.0f, 21.0f);
    EXPECT_EQ(held, (Intervals{{20.0f, 21.0f}})) << "held since before the window";
    Intervals up;
    d.GetKeyDownIntervals(up, 30, 9.0f, 11.0f);
    EXPECT_TRUE(up.empty());
}

TEST(InputDispatcher, FallbackGetsEveryRecordInOrderAndHandlersWin)
{
    CInputDispatcher d;
    Seen().clear();
    Feed(d, {Rec(1, true, 1)}); // no fallback: only recorded
    EXPECT_TRUE(d.IsKeyDown(1));
    d.m_pfnFallback = [](const DIDEVICEOBJECTDATA* r) { Seen().push_back(r->dwOfs); };
    Feed(d, {Rec(5, true, 2), Rec(6, true, 3), Rec(5, false, 4)});
    EXPECT_EQ(Seen(), (std::vector<uint32_t>{5, 6, 5}));

    Seen().clear();
    d.PushKeyHandler(6, [](const DIDEVICEOBJECTDATA* r) { Seen().push_back(1000 + r->dwOfs); });
    // Key 5 goes to the default map (2005), key 6 to its own handler (1006), and key 7, which has
    // neither, to the fallback.
    d.PushDefaultHandlers({{5, [](const DIDEVICEOBJECTDATA* r) { Seen().push_back(2000 + r->dwOfs); }}});
    Feed(d, {Rec(5, true, 5), Rec(6, false, 6), Rec(7, true, 7)});
    EXPECT_EQ(Seen(), (std::vector<uint32_t>{2005, 1006, 7}));
    d.PopDefaultHandlers();
    d.PopDefaultHandlers(); // the bottom map stays
    EXPECT_EQ(d.m_DefaultHandlers.size(), 1u);
}

TEST(InputDispatcher, HistoryStaysBounded)
{
    CInputDispatcher d;
    std::vector<DIDEVICEOBJECTDATA> batch;
    for (uint32_t i = 0; i < 3 * CInputDispatcher::kMaxHistory; ++i)
        batch.push_back(Rec(10, (i & 1) == 0, i));
    Feed(d, batch);
    EXPECT_LE(d.m_History.size(), CInputDispatcher::kMaxHistory);
    Feed(d, {Rec(11, true, 1000000)});
    EXPECT_EQ(d.m_History.size(), 1u) << "records far older than the newest are dropped";
    EXPECT_FALSE(d.IsKeyDown(10));
    EXPECT_TRUE(d.IsKeyDown(11));
}

// The keyboard device over the platform's DirectInput.
class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If this fails the test body is skipped but TearDown still runs, which is why it checks
        // g_lpDI for null.
        ASSERT_EQ(DirectInputCreateA(nullptr, 0x0700, &g_lpDI, nullptr), DI_OK);
        DirectInputSetFocus(true);
        g_InputDispatcher = CInputDispatcher();
    }
    void TearDown() override
    {
        // The device goes before the DirectInput object that created it.
        g_Keyboard.Release();
        if (g_lpDI)
            g_lpDI->Release();
        g_lpDI = nullptr;
    }
    static void Key(bool down, uint32_t code, uint32_t time)
    {
        BackendInputEvent e{};
        e.kind = down ? BackendInputEvent::KeyDown : BackendInputEvent::KeyUp;
        e.dikCode = code;
        e.time = time;
        DirectInputDeliver(e);
    }
};

TEST_F(KeyboardTest, ImmediateStateAndBufferedRecords)
{
    ASSERT_EQ(g_Keyboard.Create(), 1);
    EXPECT_EQ(g_pKeyboardDevice, g_Keyboard.m_pDevice);
    EXPECT_TRUE(g_Keyboard.m_bAcquired.load());
    Key(true, 203, 1000);
    uint8_t state[256] = {};
    ASSERT_EQ(g_Keyboard.GetState(state), 1);
    EXPECT_EQ(state[203] & 0x80, 0x80);
    // The release is sent before the first poll, so press and release are dispatched together. The
    // key ends up, yet the interval from 1.0 to 1.2 s is still found.
    Key(false, 203, 1200);
    EXPECT_EQ(PollAndDispatchInput(), DI_OK);
    EXPECT_FALSE(g_InputDispatcher.IsKeyDown(203));
    Intervals got;
    g_InputDispatcher.GetKeyDownIntervals(got, 203, 0.5f, 2.0f);
    EXPECT_EQ(got, (Intervals{{1.0f, 1.2f}}));
    Key(false, 203, 0); // leave no key down for the next test
}

TEST_F(KeyboardTest, OverflowKeepsTheFirstReadAndTheReleases)
{
    ASSERT_EQ(g_Keyboard.Create(), 1);
    // 40 events: more than the device's 32-record buffer.
    for (uint32_t i = 0; i < 20; ++i) {
        Key(true, 30 + i, 100 + 2 * i);
        Key(false, 30 + i, 101 + 2 * i);
    }
    PollAndDispatchInput();
    PollAndDispatchInput();
    for (uint32_t i = 0; i < 20; ++i)
        EXPECT_FALSE(g_InputDispatcher.IsKeyDown(30 + i)) << 30 + i;
    // Every record the device kept (its 32 newest) was dispatched once, in order.
    ASSERT_EQ(g_InputDispatcher.m_History.size(), 32u);
    // Strictly rising times rule out a record dispatched twice by the second poll. The first 8 of
    // the 40 events, the pairs of keys 30 to 33, are gone, so the times run from 108 to 139.
    for (size_t i = 1; i < g_InputDispatcher.m_History.size(); ++i)
        EXPECT_LT(g_InputDispatcher.m_History[i - 1].dwTimeStamp, g_InputDispatcher.m_History[i].dwTimeStamp);
    EXPECT_EQ(g_InputDispatcher.m_History.back().dwOfs, 49u);
}

TEST_F(KeyboardTest, LostKeyboardIsAcquiredAgain)
{
    ASSERT_EQ(g_Keyboard.Create(), 1);
    DirectInputSetFocus(false);
    DirectInputSetFocus(true);
    uint8_t state[256];
    // The first read after the loss still fails, but it also acquires the device again, so the
    // next one succeeds with no other call between.
    EXPECT_EQ(g_Keyboard.GetState(state), 0);
    EXPECT_EQ(g_Keyboard.GetState(state), 1);
    g_Keyboard.Unacquire();
    EXPECT_FALSE(g_Keyboard.m_bAcquired.load());
}

TEST(Keyboard, WithoutDeviceNothingIsRead)
{
    CKeyboardDevice k;
    uint8_t state[256];
    EXPECT_EQ(k.GetState(state), 0);
    // The pointer is shared with the other keyboard code, so it is put back after the check.
    LPDIRECTINPUTDEVICE saved = g_pKeyboardDevice;
    g_pKeyboardDevice = nullptr;
    EXPECT_EQ(PollKeyboardBuffer(), E_FAIL);
    g_pKeyboardDevice = saved;
}
