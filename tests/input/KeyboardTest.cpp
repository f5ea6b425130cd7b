// Key events with their modifier states, the Alt step of the selection histories, the Enter
// jump through the radio messages and the keyboard thread.
#include "input/CameraKeys.h"
#include "input/Keyboard.h"

#include "gui/DDControls.h"
#include "input/InputSeams.h"
#include "interface/InterfaceSeams.h"
#include "landscape/TerrainCamera.h"
#include "objects/GameObject.h"
#include "shell/Shell.h"

#include "Camera.h"
#include "win/platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Dispatched {
    uint8_t nKey;
    bool bCtrl, bShift, bAlt, bPressed, bReleased;
    bool operator==(const Dispatched&) const = default;
};
std::vector<Dispatched> g_Dispatched;
std::vector<std::pair<int, uint32_t>> g_Stamps;
bool g_abHistoryHasEntries[2];
std::vector<uint16_t> g_RadioObjects;

// The key command dispatcher, the selection histories and the radio-message window as the
// globals above set and record them.
class KeyDispatchRecorder : public MatchInputStandIn {
public:
    void DispatchKeyCommand(CKeyMap*, uint8_t nKey, bool bCtrl, bool bShift, bool bAlt, bool bPressed,
                            bool bReleased) override
    {
        g_Dispatched.push_back({nKey, bCtrl, bShift, bAlt, bPressed, bReleased});
    }
};
class HistoriesAndRadio : public UnitInterfaceStandIn {
public:
    bool IsSelectionHistoryEmpty(int h) override { return !g_abHistoryHasEntries[h]; }
    void StampNewestHistoryEntry(int h, uint32_t s) override { g_Stamps.emplace_back(h, s); }
    int RadioMessageCount() override { return int(g_RadioObjects.size()); }
    uint16_t RadioMessageObject(int n) override { return g_RadioObjects.at(size_t(n)); }
};

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetKeyboardState();
        SetMatchInputStandIn(&m_Dispatch);
        SetUnitInterfaceStandIn(&m_Interface);
        g_Dispatched.clear();
        g_Stamps.clear();
        g_abHistoryHasEntries[0] = g_abHistoryHasEntries[1] = false;
        g_RadioObjects.clear();
        g_pKeyMap = &m_KeyMap;
    }
    void TearDown() override
    {
        g_pKeyMap = nullptr;
        SetMatchInputStandIn(nullptr);
        SetUnitInterfaceStandIn(nullptr);
        SetKeyboardStateSource(nullptr);
        ResetKeyboardState();
    }
    static void Event(uint8_t nKey, bool bDown)
    {
        DIDEVICEOBJECTDATA r{};
        r.dwOfs = nKey;
        r.dwData = bDown ? 0x80 : 0;
        OnKeyboardEvent(&r);
    }
    CKeyMap m_KeyMap;
    KeyDispatchRecorder m_Dispatch;
    HistoriesAndRadio m_Interface;
};

} // namespace

TEST_F(KeyboardTest, ModifierStatesFollowTheEventsAndReachTheDispatcher)
{
    // Left Ctrl held, right Ctrl pressed and released: Ctrl reads clear, and the next key
    // goes out without it. A Ctrl key's own press is looked up with Ctrl, its release without.
    Event(29, true);
    Event(157, true);
    Event(157, false);
    Event(30, true);
    Event(42, true);
    Event(184, true);
    Event(57, true);
    Event(30, false);
    const std::vector<Dispatched> expected = {
        {29, true, false, false, true, false},   {157, true, false, false, true, false},
        {157, false, false, false, false, true}, {30, false, false, false, true, false},
        {42, false, true, false, true, false},   {184, false, true, true, true, false},
        {57, false, true, true, true, false},    {30, false, true, true, false, true},
    };
    EXPECT_EQ(g_Dispatched, expected);
    EXPECT_FALSE(g_bCtrlHeld);
    EXPECT_TRUE(g_bShiftHeld);
    EXPECT_TRUE(g_bAltHeld);
    EXPECT_TRUE(g_bSpaceHeld);
    // The other key of a pair clears the common state too.
    Event(54, false);
    Event(56, false);
    Event(57, false);
    EXPECT_FALSE(g_bShiftHeld);
    EXPECT_FALSE(g_bAltHeld);
    EXPECT_FALSE(g_bSpaceHeld);
}

TEST_F(KeyboardTest, WithoutAKeyMapNothingIsDispatched)
{
    g_pKeyMap = nullptr;
    Event(29, true);
    Event(30, true);
    EXPECT_TRUE(g_Dispatched.empty());
    EXPECT_TRUE(g_bCtrlHeld);
}

TEST_F(KeyboardTest, AnActiveEditFieldSwallowsEvents)
{
    auto pEdit = std::make_unique<CDDEdit>(0, 0, 100, 20, "", 7, 20);
    pEdit->SetFocus(true);
    ASSERT_TRUE(IsEditFocused());
    g_abHistoryHasEntries[0] = true;
    Event(56, true);
    Event(30, true);
    Event(56, false);
    EXPECT_TRUE(g_Dispatched.empty());
    EXPECT_FALSE(g_bAltHeld);
    EXPECT_FALSE(IsHistoryCycling(0));
    EXPECT_TRUE(g_Stamps.empty());
    // A key whose press was swallowed stays held in the state until its next event.
    pEdit->SetFocus(false);
    Event(29, true);
    pEdit->SetFocus(true);
    Event(29, false);
    EXPECT_TRUE(g_bCtrlHeld);
}

TEST_F(KeyboardTest, AltCyclesTheHistoriesAndStampsOnlyTheOnesWithEntries)
{
    Event(56, true);
    EXPECT_TRUE(IsHistoryCycling(0));
    EXPECT_TRUE(IsHistoryCycling(1));
    Event(56, false);
    EXPECT_FALSE(IsHistoryCycling(0));
    EXPECT_TRUE(g_Stamps.empty());
    g_abHistoryHasEntries[1] = true;
    Event(184, true);
    Event(184, false);
    ASSERT_EQ(g_Stamps.size(), 1u);
    EXPECT_EQ(g_Stamps[0].first, 1);
    EXPECT_EQ(g_Stamps[0].second, timeGetTime() / 1000);
    // A release without a press before it stamps nothing.
    Event(56, false);
    EXPECT_EQ(g_Stamps.size(), 1u);
}

TEST_F(KeyboardTest, EnterWalksBackThroughTheRadioMessages)
{
    // The walk goes to the terrain camera's tracked unit while that camera is in use.
    _Terrain_Camera camera;
    _Terrain_Camera* pWasMain = g_pMainCamera;
    const bool bWasGame = g_bGameCamera;
    g_pMainCamera = &camera;
    g_bGameCamera = true;
    CGameObject object(nullptr, nullptr);
    for (uint16_t oi = 101; oi <= 105; ++oi) g_apObjects[oi] = &object;
    struct Press {
        uint32_t dwTime;
        int nDepth;
        int nObject;   // tracked afterwards
    };
    struct Case {
        const char* what;
        std::vector<uint16_t> messages;   // oldest first
        std::vector<Press> presses;
    } cases[] = {
        {"five messages, four presses",
         {101, 102, 103, 104, 105},
         {{10000, 1, 105}, {11000, 2, 104}, {12999, 3, 103}, {14000, 4, 102}}},
        {"two messages, three presses", {101, 102}, {{10000, 1, 102}, {10500, 2, 101}, {11000, 2, 101}}},
        {"a pause of two seconds starts again", {101, 102, 103}, {{10000, 1, 103}, {11000, 2, 102}, {13000, 1, 103}}},
        // A message of an object that is gone, or of none, moves nothing; depth and time go on.
        {"gone and none", {101, 0xFFFF, 999, 104}, {{10000, 1, 104}, {10100, 2, 104}, {10200, 3, 104}, {10300, 4, 101}}},
    };
    for (const Case& c : cases) {
        g_RadioObjects = c.messages;
        g_dwLastEnterTime = 0;
        camera._Tracked_Units = {7};
        for (const Press& p : c.presses) {
            EnterJump(p.dwTime);
            EXPECT_EQ(g_nEnterDepth, p.nDepth) << c.what << " at " << p.dwTime;
            EXPECT_EQ(g_dwLastEnterTime, p.dwTime) << c.what;
            EXPECT_EQ(camera._Tracked_Units, std::list<int>{p.nObject}) << c.what << " at " << p.dwTime;
        }
    }
    // Without messages Enter does nothing at all.
    g_RadioObjects.clear();
    g_nEnterDepth = 3;
    EnterJump(20000);
    EXPECT_EQ(g_nEnterDepth, 3);
    for (uint16_t oi = 101; oi <= 105; ++oi) g_apObjects[oi] = nullptr;
    g_pMainCamera = pWasMain;
    g_bGameCamera = bWasGame;
}

TEST_F(KeyboardTest, SamplesMoveOnAndEachEnterPressIsNotedOnce)
{
    // The press is noted with the clock's time: a clock still at 0 would look like no press.
    PlatformSetVirtualClock(10);
    PlatformSetVirtualTime(5000);
    g_bTerrainCameraActive = 1;
    uint8_t abUp[256] = {}, abDown[256] = {};
    abDown[28] = 0x80;
    abDown[203] = 0x80;
    g_RadioObjects = {0xFFFF};
    // Enter held over three samples, released, pressed again: two presses for the frame.
    for (const uint8_t* p : {abDown, abDown, abDown, abUp, abDown}) ProcessKeyboardState(p);
    EXPECT_TRUE(IsKeyDown(203));
    EXPECT_FALSE(IsKeyDown(200));
    EXPECT_TRUE(KeyWentDown(28));
    RunPendingEnterJumps();
    EXPECT_EQ(g_nEnterDepth, 1);   // one message: both presses stay on it
    EXPECT_NE(g_dwLastEnterTime, 0u);
    g_nEnterDepth = 0;
    RunPendingEnterJumps();
    EXPECT_EQ(g_nEnterDepth, 0);
    ProcessKeyboardState(abUp);
    EXPECT_FALSE(IsKeyDown(203));
    EXPECT_EQ(g_abPrevKeyboardState[203].load(), 0x80);
    g_bTerrainCameraActive = 0;
    PlatformSetVirtualClock(0);
}

TEST_F(KeyboardTest, ThePollStepDoesNothingOutsideAMatch)
{
    static std::atomic<int> s_nReads{0};
    s_nReads = 0;
    struct Keys : KeyboardStateSource {
        int Read(uint8_t* p) override
        {
            ++s_nReads;
            p[30] = 0x80;
            return 1;
        }
    } keys;
    struct Edges : KeyDispatchRecorder {
        void MarkEdgeKeys(uint8_t* p) override { p[205] = 0x80; }
    } edges;
    SetKeyboardStateSource(&keys);
    SetMatchInputStandIn(&edges);
    g_bTerrainCameraActive = 1;
    g_bKeyPollInMatch = 0;
    PollKeyboardWithEdgeScroll();
    EXPECT_EQ(s_nReads.load(), 0);
    EXPECT_FALSE(IsKeyDown(30));
    g_bKeyPollInMatch = 1;
    PollKeyboardWithEdgeScroll();
    EXPECT_EQ(s_nReads.load(), 1);
    EXPECT_TRUE(IsKeyDown(30));
    EXPECT_TRUE(IsKeyDown(205));
    g_bKeyPollInMatch = 0;
    g_bTerrainCameraActive = 0;
    // The frame tells the thread whether it polls: in a match, but not in an automatic
    // demonstration, which takes no input.
    const struct {
        int32_t bMatch, bDemo;
        uint8_t bPolls;
    } states[] = {{0, 0, 0}, {1, 0, 1}, {1, 1, 0}};
    for (const auto& k : states) {
        g_bMatchRunning = k.bMatch;
        g_bDemoMode = k.bDemo;
        PollKeyboard();
        EXPECT_EQ(g_bKeyPollInMatch.load(), k.bPolls) << k.bMatch << k.bDemo;
    }
    g_bMatchRunning = 0;
    g_bDemoMode = 0;
    g_bKeyPollInMatch = 0;
    g_bTerrainCameraActive = 0;
}

TEST_F(KeyboardTest, TheThreadLeavesItsLoopBeforeStopReturns)
{
    // The device is "released" right after the stop; a poll after that is a fault.
    static std::atomic<int> s_nReads{0};
    static std::atomic<bool> s_bReleased{false};
    static std::atomic<bool> s_bReadAfterRelease{false};
    s_nReads = 0;
    s_bReleased = false;
    s_bReadAfterRelease = false;
    struct Keys : KeyboardStateSource {
        int Read(uint8_t*) override
        {
            if (s_bReleased) s_bReadAfterRelease = true;
            ++s_nReads;
            return 1;
        }
    } keys;
    SetKeyboardStateSource(&keys);
    g_bTerrainCameraActive = 1;
    g_bKeyPollInMatch = 1;
    for (int round = 0; round < 3; ++round) {
        StartKeyboardThread();
        StartKeyboardThread();   // a second start while it runs does nothing
        for (int i = 0; i < 500 && s_nReads.load() < 2 * (round + 1); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(g_bKeyboardThreadRunning.load(), 1);
        StopKeyboardThread();
        EXPECT_EQ(g_bKeyboardThreadRunning.load(), 0);
        EXPECT_EQ(g_bKeyboardThreadRun.load(), 0);
        s_bReleased = true;
        const int nAtStop = s_nReads.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(s_nReads.load(), nAtStop);
        s_bReleased = false;
    }
    EXPECT_GE(s_nReads.load(), 6);
    EXPECT_FALSE(s_bReadAfterRelease.load());
    StopKeyboardThread();   // stopping a stopped thread is harmless
    g_bKeyPollInMatch = 0;
    g_bTerrainCameraActive = 0;
}

TEST(KeyboardThreadDeathTest, AProgramLeavingWithTheThreadRunningStopsItOnTheWayOut)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static struct : KeyboardStateSource {
                int Read(uint8_t*) override { return 1; }
            } s_Keys;
            SetKeyboardStateSource(&s_Keys);
            g_bKeyPollInMatch = 1;
            g_bTerrainCameraActive = 1;
            StartKeyboardThread();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
