// The key commands of a match: the F3 rule, which event runs a command, the message box's
// throttle, and the commands a replay or the full-screen view holds back.
#include "PointerTestWorld.h"

#include "gui/MessageBox.h"
#include "input/KeyCommands.h"
#include "interface/SelectionCommands.h"
#include "shell/Shell.h"

#include "win/dinput.h"

namespace {

using namespace pointertest;

// Takes the place of the real message box: it answers OK at once, so no test waits for a user, and
// counts how often it was asked.
class CountingBoxes : public CMessageBoxStandIn {
public:
    int Answer(const char*, UINT) override { ++m_nShown; return IDOK; }
    int m_nShown = 0;
};

// Each test binds its own keys in a private map and sends the events straight to RunKeyCommand,
// without a keyboard.
class KeyCommandsTest : public PointerWorld {
protected:
    void SetUp() override
    {
        PointerWorld::SetUp();
        // Loading no bytes gives a map without bindings, so just the keys a test sets can start
        // something.
        m_Map.LoadFromBytes(nullptr, 0);
        SetMessageBoxStandIn(&m_Boxes);
        // The throttle counts from this time, which would otherwise carry over from an earlier
        // test.
        g_nLastMessageKeyTime = 0;
        g_bMessageBoxOpen = 0;
        g_nDisplayState = 0;
    }
    void TearDown() override
    {
        // m_Boxes goes away with the fixture, so the pointer to it is withdrawn first.
        SetMessageBoxStandIn(nullptr);
        // Leaves the full-screen view if a test ended inside it, for example after a failed check.
        if (g_nDisplayState != 0) ToggleDisplayState();
        PointerWorld::TearDown();
    }
    // A key down and up with the modifiers.
    void Press(uint8_t nKey, bool bCtrl = false, bool bShift = false, bool bAlt = false)
    {
        // The last two arguments say key down and key up. Sending both shows whether a command
        // wrongly runs on each of them.
        RunKeyCommand(&m_Map, nKey, bCtrl, bShift, bAlt, true, false);
        RunKeyCommand(&m_Map, nKey, bCtrl, bShift, bAlt, false, true);
    }
    CKeyMap m_Map;
    CountingBoxes m_Boxes;
};

TEST_F(KeyCommandsTest, F3AloneIsTheAlternateViewAndCtrlF3IsLookedUp)
{
    CGameObject* a = Birth(0, kTank);
    g_OwnSelection.Add(a->m_oi);
    // Stop is bound to plain F3 and a unit is selected, so an order would leave if the map were
    // asked. None does: plain F3 never gets as far as the map.
    m_Map.SetEntry(KA_STOP, DIK_F3, false, false, false);
    const uint8_t bBefore = g_bAltView;
    Press(DIK_F3);
    // A toggle that ran on both key down and key up would be back at its old value here.
    EXPECT_NE(g_bAltView, bBefore);
    EXPECT_TRUE(SentCommands().empty());
    Press(DIK_F3);
    EXPECT_EQ(g_bAltView, bBefore);

    // The same action moves to Ctrl and F3. This combination is looked up in the map and sends the
    // stop order.
    m_Map.SetEntry(KA_STOP, DIK_F3, true, false, false);
    Press(DIK_F3, true);
    const auto sent = SentCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), CMD_CANCEL);
}

TEST_F(KeyCommandsTest, AnActionRunsOnceOnItsKeyDown)
{
    CGameObject* a = Birth(0, kTank);
    Birth(0, kTank);
    Birth(0, kTank);
    // Where one step of the next-unit command leads from a.
    g_OwnSelection.Add(a->m_oi);
    // Called directly to learn which unit follows a, so the test does not depend on the order in
    // which units are visited.
    SelectNextUnit(0, false);
    const uint16_t oiNext = g_OwnSelection.First();
    // If the next unit were a itself, the check after the key press could not tell a step from no
    // step.
    ASSERT_NE(oiNext, a->m_oi);
    g_OwnSelection.Clear();
    g_OwnSelection.Add(a->m_oi);
    m_Map.SetEntry(KA_NEXT_UNIT, DIK_N, false, false, false);
    Press(DIK_N);
    // With three tanks a second step on the key up would lead past oiNext.
    EXPECT_EQ(g_OwnSelection.First(), oiNext);
    // An unbound key and a camera key (raise) start nothing.
    Press(DIK_M);
    m_Map.SetEntry(KA_CAMERA_RAISE, DIK_R, false, false, false);
    Press(DIK_R);
    EXPECT_EQ(g_OwnSelection.First(), oiNext);
}

TEST_F(KeyCommandsTest, OrdersOfTheSelectionAndTheReplay)
{
    CGameObject* truck = Birth(0, kTruck);
    struct Case {
        const char* pszWhat;
        int nAction;
        int nType;
    };
    const Case cases[] = {
        {"build", KA_BUILD, CMD_TRUCK_BUILD},
        {"stop", KA_STOP, CMD_CANCEL},
        {"kamikaze", KA_KAMIKAZE, CMD_KAMIKAZE_TOGGLE},
    };
    for (const Case& k : cases) {
        m_Map.SetEntry(k.nAction, DIK_B, false, false, false);
        // Four combinations of replay and selection for each action. Only a selected truck outside
        // a replay may send the order.
        for (int bReplay = 0; bReplay < 2; ++bReplay) {
            for (int bSelected = 0; bSelected < 2; ++bSelected) {
                g_bPlayingReplay = bReplay;
                g_OwnSelection.Clear();
                if (bSelected) g_OwnSelection.Add(truck->m_oi);
                ResetLocalDelivery();
                Press(DIK_B);
                const auto sent = SentCommands();
                if (bReplay || !bSelected) {
                    EXPECT_TRUE(sent.empty()) << k.pszWhat << " replay " << bReplay << " selected " << bSelected;
                } else {
                    ASSERT_EQ(sent.size(), 1u) << k.pszWhat;
                    EXPECT_EQ(TypeOf(sent[0]), k.nType) << k.pszWhat;
                }
            }
        }
        // Key 0 takes the action off B again, so the next action is the only one bound to it.
        m_Map.SetEntry(k.nAction, 0, false, false, false);
    }
    g_bPlayingReplay = 0;
}

TEST_F(KeyCommandsTest, TheMessageKeyOpensTheBoxOncePerSecondAndNeverInANetworkGame)
{
    m_Map.SetEntry(KA_MESSAGE, DIK_H, false, false, false);
    struct Step {
        uint32_t dwTime;
        int32_t bNetwork;
        int nShownAfter;
    };
    // At 6400 the last opening is 1400 ms ago, but the refused press at 5500 only 900, so the box
    // stays shut. At 7500 the last press is 1100 ms ago and it opens. At 9000 enough time has
    // passed as well, so only the network game holds it back.
    const Step steps[] = {
        {5000, 0, 1},    // the first press
        {5500, 0, 1},    // within a second of it
        {6400, 0, 1},    // within a second of the press before (the throttle counts from every press)
        {7500, 0, 2},
        {9000, 1, 2},    // a network game
    };
    for (const Step& s : steps) {
        g_dwGameTime = s.dwTime;
        g_bNetworkPlay = s.bNetwork;
        Press(DIK_H);
        EXPECT_EQ(m_Boxes.m_nShown, s.nShownAfter) << s.dwTime;
        // The flag is set back as soon as the box is answered, and stays clear when no box was
        // shown.
        EXPECT_EQ(g_bMessageBoxOpen, 0);
    }
    g_bNetworkPlay = 0;
}

TEST_F(KeyCommandsTest, TheFullScreenViewHoldsBackTheMessageKeyButNotItself)
{
    m_Map.SetEntry(KA_FULL_VIEW, DIK_V, false, false, false);
    m_Map.SetEntry(KA_MESSAGE, DIK_H, false, false, false);
    // Far from the zero set in SetUp, so the throttle cannot be the reason for a missing box.
    g_dwGameTime = 50000;
    Press(DIK_V);
    EXPECT_EQ(g_nDisplayState, 1);
    Press(DIK_H);
    EXPECT_EQ(m_Boxes.m_nShown, 0);
    // The key that opened the full view still works inside it; otherwise there would be no way
    // back by key.
    Press(DIK_V);
    EXPECT_EQ(g_nDisplayState, 0);
    Press(DIK_H);
    // The game time has not moved since the press held back above, and still the box opens. That
    // press therefore did not start the throttle.
    EXPECT_EQ(m_Boxes.m_nShown, 1);
}

TEST_F(KeyCommandsTest, TheStatisticsKeyShowsAndHides)
{
    m_Map.SetEntry(KA_STATS, DIK_S, false, false, false);
    const uint8_t bBefore = g_bStatsOverlayOn;
    Press(DIK_S);
    // One press must switch once. Acting on the key up too would undo the change at once.
    EXPECT_NE(g_bStatsOverlayOn, bBefore);
    Press(DIK_S);
    EXPECT_EQ(g_bStatsOverlayOn, bBefore);
}

} // namespace
