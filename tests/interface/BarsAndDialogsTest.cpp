// The smaller windows of the match screen: the camera bar and the camera key table, the chat
// bar and the developer console's lines, the exit dialog, the unit information window and its
// bars, the resource window, the replay bar and the save-replay dialog's names.
#include "InterfaceTestWorld.h"

#include "gui/DDComboBox.h"
#include "input/CameraController.h"
#include "interface/CameraBar.h"
#include "interface/ChatBar.h"
#include "interface/ExitDialog.h"
#include "interface/ReplayBar.h"
#include "interface/ResourceWindow.h"
#include "interface/SaveReplayDialog.h"
#include "interface/UnitInfoWindow.h"
#include "match/Eliminations.h"
#include "match/GameOver.h"
#include "match/GameSetup.h"
#include "match/MatchStart.h"
#include "match/Replay.h"
#include "shell/Console.h"

#include "Camera.h"
#include "win/dinput.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <cstring>

namespace {

using namespace uitest;

// Creates the small windows of the match screen, drives them with command messages, direct calls
// or scripted input, and reads back their child windows, the globals behind them, the commands
// sent and the files written. Much of that state is global and outlives a window, such as the
// camera key table, the game clock and the replay names, so the tests set what they depend on
// first. Several windows choose their children or rows while being constructed, so the flags and
// settings must be in place before the window is created.
class BarsTest : public InterfaceScreen {};

// ---- the camera key table ------------------------------------------------------------------------

std::array<CCameraKey, kCameraKeyCount> Table()
{
    // A copy by value: switching and sorting the global table later leaves the snapshot as it was.
    std::array<CCameraKey, kCameraKeyCount> t{};
    std::memcpy(t.data(), g_CameraKeys, sizeof(g_CameraKeys));
    return t;
}

// The same bindings as the table holds (bindings of one key that need as many modifiers may
// stand in either order: the sort does not keep their order).
bool SameTable(const std::array<CCameraKey, kCameraKeyCount>& a)
{
    auto key = [](const CCameraKey& k) { return std::make_tuple(k.byKey, k.dwModifiers, k.dwAction); };
    std::vector<std::tuple<uint8_t, uint32_t, uint32_t>> x, y;
    for (int i = 0; i < kCameraKeyCount; ++i) {
        x.push_back(key(a[size_t(i)]));
        y.push_back(key(g_CameraKeys[i]));
    }
    // Sorting both lists by key, modifiers and action makes the order irrelevant, while a missing
    // or doubled binding still shows.
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    return x == y;
}

// Answers which action bits result from holding exactly these keys. The high bit, 0x80, marks a
// key as held. Bits of camera buttons held on the bar come in as well, so g_dwCameraHeldActions
// has to be 0 for a result from the keys alone.
uint32_t ActionsOf(std::initializer_list<uint8_t> keys)
{
    uint8_t state[256] = {};
    for (uint8_t k : keys) state[k] = 0x80;
    return CameraKeyActions(state);
}

TEST_F(BarsTest, TheFreeCameraSwitchesThePanKeysAndBackAgain)
{
    // The switch of the key set also writes to the controller, so one has to exist.
    g_CameraController.Create();
    const auto start = Table();
    // Tests for sorted order without demanding distinct entries: no entry may be less than the one
    // before it, but neighbours may be equal.
    for (int i = 1; i < kCameraKeyCount; ++i) EXPECT_FALSE(CameraTableEntryLess(g_CameraKeys[i], g_CameraKeys[i - 1])) << i;
    EXPECT_EQ(g_CameraKeys[0].byKey, 0) << "the empty bindings sort first";
    EXPECT_TRUE(CameraKeysNeedCtrl());
    struct Case {
        std::initializer_list<uint8_t> keys;
        uint32_t dwBefore, dwAfter;
    };
    // Holding Ctrl, Shift and Left also holds everything that the bindings of Ctrl+Left and of
    // Left need, yet only the turn results: the binding with the most modifiers wins. Across the
    // switch, Left and Ctrl+Left trade their actions and the other rows stay the same.
    const Case cases[] = {
        {{DIK_LCONTROL, DIK_LSHIFT, DIK_LEFT}, CAMKEY_TURN_NEG, CAMKEY_TURN_NEG},
        {{DIK_LCONTROL, DIK_LEFT}, CAMKEY_HEADING_NEG, CAMKEY_LEFT},
        {{DIK_LEFT}, CAMKEY_LEFT, CAMKEY_HEADING_NEG},
        {{DIK_LMENU, DIK_UP}, CAMKEY_ZOOM_IN, CAMKEY_ZOOM_IN},
        {{DIK_A}, CAMKEY_RAISE, CAMKEY_RAISE},
    };
    for (const Case& c : cases) EXPECT_EQ(ActionsOf(c.keys), c.dwBefore);
    ToggleCameraKeySet();
    EXPECT_FALSE(CameraKeysNeedCtrl());
    // The camera controller goes free with it: the pointer on a screen edge then turns the
    // camera unless Ctrl is held.
    EXPECT_TRUE(g_CameraController->m_bFreeCamera);
    EXPECT_TRUE(g_CameraController->m_Options.m_bEdgeScrollNeedsCtrl);
    // The switch changes modifiers, which are part of the sort order, so the table has to be in
    // order again afterwards.
    for (int i = 1; i < kCameraKeyCount; ++i) EXPECT_FALSE(CameraTableEntryLess(g_CameraKeys[i], g_CameraKeys[i - 1])) << i;
    for (const Case& c : cases) EXPECT_EQ(ActionsOf(c.keys), c.dwAfter);
    ToggleCameraKeySet();
    EXPECT_TRUE(SameTable(start)) << "two switches give the start table back";
    EXPECT_FALSE(g_CameraController->m_bFreeCamera);
    EXPECT_FALSE(g_CameraController->m_Options.m_bEdgeScrollNeedsCtrl);
}

TEST_F(BarsTest, TheCameraButtonsHoldTheirBitWhilePressed)
{
    auto* pBar = new CCameraBar();
    // The held bits are global and could still carry a button from before this bar.
    g_dwCameraHeldActions = 0;
    // Packs the parameter as Windows does for WM_COMMAND: the control id in the low word and the
    // notification code in the high word.
    auto send = [&](int nId, int nCode) { DDSendMessage(pBar, WM_COMMAND, WPARAM(nId | (nCode << 16)), 0); };
    // Code 2 begins the hold, 0 is the click and 3 ends the hold. The flag and the action bit are
    // separate: the click clears just the flag, and the zoom goes on until code 3 takes the bit
    // away.
    send(IDC_CAMERA_IN, 2);
    EXPECT_TRUE(g_bCameraInHeld);
    EXPECT_EQ(g_dwCameraHeldActions.load(), uint32_t(CAMKEY_ZOOM_IN));
    EXPECT_EQ(ActionsOf({}), uint32_t(CAMKEY_ZOOM_IN)) << "a held button acts as a held key";
    send(IDC_CAMERA_IN, 0);
    EXPECT_FALSE(g_bCameraInHeld) << "a click clears the flag";
    EXPECT_EQ(g_dwCameraHeldActions.load(), uint32_t(CAMKEY_ZOOM_IN)) << "and leaves the bit";
    send(IDC_CAMERA_IN, 3);
    EXPECT_EQ(g_dwCameraHeldActions.load(), 0u);
    // The free-camera box: a click that makes it agree with the table only changes its tip.
    const auto start = Table();
    send(IDC_CAMERA_FREE, 0);
    EXPECT_TRUE(SameTable(start));
    // A checked box stands for the table that needs Ctrl. Unchecked, it disagrees with the table,
    // so the click switches the key set; checked again, it disagrees with the switched table and
    // the next click switches back.
    pBar->CheckDlgButton(IDC_CAMERA_FREE, 0);
    send(IDC_CAMERA_FREE, 0);
    EXPECT_FALSE(CameraKeysNeedCtrl());
    pBar->CheckDlgButton(IDC_CAMERA_FREE, 1);
    send(IDC_CAMERA_FREE, 0);
    EXPECT_TRUE(SameTable(start));
    delete pBar;
}

// ---- the chat bar --------------------------------------------------------------------------------

TEST_F(BarsTest, TheConsoleRunsFromTheLocalInputAloneAndIsNeverSent)
{
    ASSERT_NE(Screen(), nullptr);
    ASSERT_NE(g_pChatBar, nullptr);
    g_bFastBuild = 0;
    // The console says what it did in a box.
    guitest::BoxAnswers answers([](const char*, UINT) { return IDOK; });
    g_bMatchRunning = 1;
    CChatEdit* pInput = g_pChatBar->GetInput();
    // The typed line that begins with "debug": the console runs it here, nothing is shown.
    ToggleChatBar();
    // The leading blanks are deliberate: the console must recognise its word behind them.
    pInput->SetText("  debug cheat fastbuild=1");
    pInput->SubmitLine();
    EXPECT_EQ(g_bFastBuild, 1);
    EXPECT_EQ(GetMasterInterface()->FindChild(kChatMessageId), nullptr);
    EXPECT_FALSE(g_pChatBar->IsShown()) << "Enter in a match closes the input line";
    // The same line from a peer (even one claiming the local player's id) is only shown.
    g_bFastBuild = 0;
    g_pChatBar->OnChatMessage(g_dpidLocalPlayer, "Bob> debug cheat fastbuild=1");
    EXPECT_EQ(g_bFastBuild, 0);
    EXPECT_NE(GetMasterInterface()->FindChild(kChatMessageId), nullptr);
    // An ordinary line is echoed as the chat message of the moment.
    ToggleChatBar();
    pInput->SetText("hello");
    pInput->SubmitLine();
    EXPECT_NE(GetMasterInterface()->FindChild(kChatMessageId), nullptr);
    // With nobody else to choose, the box's one entry is everybody, and it yields the single
    // recipient 0.
    EXPECT_EQ(pInput->GetRecipients(), std::vector<int32_t>{0});
    EXPECT_EQ(g_pChatBar->GetRecipientBox()->GetCount(), 1) << "no other human: everybody alone";
    // The word counts in any case of letters, but only at the start of the line.
    EXPECT_TRUE(IsConsoleLine("DEBUG x"));
    EXPECT_FALSE(IsConsoleLine("a debug"));
    g_bFastBuild = 0;
    g_bMatchRunning = 0;
}

// ---- the exit dialog -----------------------------------------------------------------------------

TEST_F(BarsTest, TheExitDialogsButtonsAndTheirReasons)
{
    SetFrontEndCommandsPosted(false);
    struct Case {
        const char* pszWhat;
        bool bNetwork, bOut;
        bool bQuitShown;
        int nReason;
    };
    const Case cases[] = {
        {"single player", false, false, true, GO_USER_EXIT},
        {"network, still in", true, false, false, GO_NONE},
        {"network, out", true, true, true, GO_NETWORK_MATCH_ENDED},
    };
    for (const Case& c : cases) {
        // The first case ends the game with a reason. Without this reset the next case would still
        // find it where it expects GO_NONE.
        ResetEliminations();
        g_bNetworkPlay = c.bNetwork ? 1 : 0;
        g_aPlayers[0].m_bGone = c.bOut ? 1 : 0;
        auto* pDialog = new CExitDialog();
        EXPECT_NE(pDialog->GetDlgItem(IDC_EXIT_SURRENDER), nullptr) << c.pszWhat;
        // Sent before Show on purpose: the button exists already, but its command must have no
        // effect yet.
        DDSendMessage(pDialog, WM_COMMAND, IDC_EXIT_QUIT, 0);
        EXPECT_EQ(GetGameOverReason(), GO_NONE) << "a hidden dialog does nothing: " << c.pszWhat;
        pDialog->Show();
        // A player still in a network match is not offered Quit, only Surrender. Once out, Quit
        // appears and gives the reason for an ended network match instead of the user's exit.
        EXPECT_EQ((pDialog->GetDlgItem(IDC_EXIT_QUIT)->GetStyle() & WS_VISIBLE) != 0, c.bQuitShown) << c.pszWhat;
        if (c.bQuitShown) {
            DDSendMessage(pDialog, WM_COMMAND, IDC_EXIT_QUIT, 0);
            EXPECT_EQ(GetGameOverReason(), c.nReason) << c.pszWhat;
        }
        // Starts the list of sent commands afresh for this case, so that the single message
        // counted below is the surrender's.
        ResetLocalDelivery();
        g_bNetworkGame = 0;
        DDSendMessage(pDialog, WM_COMMAND, IDC_EXIT_SURRENDER, 0);
        const auto sent = SentCommands();
        ASSERT_EQ(sent.size(), 1u) << c.pszWhat;
        EXPECT_EQ(TypeOf(sent[0]), CMD_RESIGN);
        EXPECT_EQ(sent[0].size(), 16u);
        EXPECT_EQ(ReadMessageI32(sent[0].data(), 12), 0);
        delete pDialog;
    }
    g_bNetworkPlay = 0;
    g_aPlayers[0].m_bGone = 0;
    // Set before the dialog is created, because the constructor decides whether there is a
    // surrender button at all.
    g_bPlayingReplay = 1;
    auto* pReplay = new CExitDialog();
    EXPECT_EQ(pReplay->GetDlgItem(IDC_EXIT_SURRENDER), nullptr) << "no surrender while a replay plays";
    delete pReplay;
    g_bPlayingReplay = 0;
    SetFrontEndCommandsPosted(true);
    ResetEliminations();
}

// ---- the information windows ---------------------------------------------------------------------

TEST_F(BarsTest, TheBarsBlendTheirColoursAndKeepTheBrightness)
{
    struct Case {
        int nPercent;
        COLORREF crStart, crEnd;
        int nLength;
        COLORREF crBar;
    };
    // COLORREF keeps red in the lowest byte, so the bars run from red to green. At 50 percent the
    // plain blend of 128 and 127 would look dark. Scaling the larger part up to 255 turns green
    // into 127 * 255 / 128 = 253, which is 0xFD, and gives 0x00FDFF.
    const Case cases[] = {
        {50, 0x0000FF, 0x00FF00, 50, 0x00FDFF},   // red 128, green 127 scaled by 255 / 128
        {100, 0x0000FF, 0x00FF00, 100, 0x00FF00},
        {150, 0x0000FF, 0x00FF00, 100, 0x00FF00}, // past the maximum: a full bar in the end colour
        {0, 0x0000FF, 0x00FF00, 0, 0x0000FF},
    };
    for (const Case& c : cases) {
        // The bar is 100 pixels wide, so its length in pixels equals the percentage.
        ColoredGraph bar(0, 0, 100, 3, -1, c.crStart, c.crEnd);
        bar.SetPercent(c.nPercent);
        EXPECT_EQ(bar.BarLength(), c.nLength) << c.nPercent;
        EXPECT_EQ(bar.BarColour(), c.crBar) << std::hex << bar.BarColour();
    }
}

TEST_F(BarsTest, InformationRows)
{
    CUnitInfoWindow window;
    window.AddTextRow("Hidden", "row");
    EXPECT_EQ(window.GetRowCount(), 0) << "rows while the window is hidden are not added";
    window.Show();
    struct Case {
        const char* pszWhat;
        std::function<void()> add;
        int nPercent;
        const char* pszValue;
    };
    const float fNan = std::nanf("");
    // A maximum of 0 gives an empty bar instead of a division, while the text still shows the real
    // value. A value that is not a number is shown as 0.0 with an empty bar. Fractions are written
    // with one decimal.
    const Case cases[] = {
        {"30 of 60", [&] { window.AddRow("A", 30, 60, 0xFF, 0xFF00); }, 50, "30"},
        {"1.5 of 3", [&] { window.AddFloatRow("B", 1.5f, 3.0f, 0xFF, 0xFF00); }, 50, "1.5"},
        {"of nothing", [&] { window.AddRow("C", 5, 0, 0xFF, 0xFF00); }, 0, "5"},
        {"not a number", [&] { window.AddFloatRow("D", fNan, 3.0f, 0xFF, 0xFF00); }, 0, "0.0"},
        {"of zero fractions", [&] { window.AddFloatRow("E", 2.0f, 0.0f, 0xFF, 0xFF00); }, 0, "2.0"},
    };
    for (const Case& c : cases) {
        c.add();
        // Rows pile up from case to case, so the one just added is the last, and row 0 is still
        // the first case's when its length is measured below.
        const CUnitInfoWindow::Row& row = window.GetRow(window.GetRowCount() - 1);
        ASSERT_NE(row.pBar, nullptr) << c.pszWhat;
        EXPECT_EQ(row.pBar->GetPos(), c.nPercent) << c.pszWhat;
        EXPECT_STREQ(row.pValue->Text(), c.pszValue) << c.pszWhat;
    }
    // Row 0 stands at 50 percent, so its bar is half as long as the space between the label and
    // the bar's right end.
    EXPECT_EQ(window.GetRow(0).pBar->BarLength(), (g_nInfoBarRight - g_nInfoLabelWidth) / 2);
    window.DeleteAll();
    EXPECT_EQ(window.GetRowCount(), 0);
    EXPECT_EQ(window.GetFirstChild(), nullptr);
}

TEST_F(BarsTest, InformationRowsAreBuiltAgainOnlyWhenWhatTheyShowChanged)
{
    CUnitInfoWindow window;
    window.Show();
    // Describes a complete set of rows between BeginRows and EndRows. The rows are only gathered
    // at first; EndRows compares them with those on show and rebuilds the windows when something
    // differs.
    auto show = [&](const char* pszName, int nHealth, COLORREF crEnd, bool bFuel) {
        window.BeginRows();
        window.AddTextRow("Name", pszName);
        window.AddRow("Health", nHealth, 60, 0x0000FF, crEnd);
        if (bFuel) window.AddFloatRow("Fuel", 2.5f, 3.0f, 0x0000FF, 0x00FF00);
        window.EndRows();
    };
    struct Step {
        const char* pszWhat;
        std::function<void()> step;
        bool bKept;  // the row windows of the step before are still the window's
        int nRows;
    };
    // Each step is judged against the rows left by the one before, so the order is part of the
    // test. After DeleteAll equal contents must still be rebuilt, since no windows are left to
    // keep. DropRows throws the gathered rows away, so the two rows on show survive and "Truck"
    // never appears.
    const Step steps[] = {
        {"the first rows", [&] { show("Tank", 30, 0x00FF00, true); }, false, 3},
        {"the same rows", [&] { show("Tank", 30, 0x00FF00, true); }, true, 3},
        {"a text changed", [&] { show("Jeep", 30, 0x00FF00, true); }, false, 3},
        {"a value changed", [&] { show("Jeep", 31, 0x00FF00, true); }, false, 3},
        {"a colour changed", [&] { show("Jeep", 31, 0x00FF01, true); }, false, 3},
        {"a row fewer", [&] { show("Jeep", 31, 0x00FF01, false); }, false, 2},
        {"the same again", [&] { show("Jeep", 31, 0x00FF01, false); }, true, 2},
        {"the same after the rows were deleted", [&] { window.DeleteAll(); show("Jeep", 31, 0x00FF01, false); },
         false, 2},
        {"rows dropped", [&] { window.BeginRows(); window.AddTextRow("Name", "Truck"); window.DropRows(); }, true,
         2},
        {"no rows after rows", [&] { window.BeginRows(); window.EndRows(); }, false, 0},
    };
    // Each row window of a step is marked: a window built again has no mark (a new one may
    // well lie where a deleted one lay, so its address tells nothing).
    constexpr int kMark = 7777;
    for (const Step& s : steps) {
        s.step();
        ASSERT_EQ(window.GetRowCount(), s.nRows) << s.pszWhat;
        for (CDDWindow* c = window.GetFirstChild(); c; c = c->GetNext())
            EXPECT_EQ(c->GetId() == kMark, s.bKept) << s.pszWhat;
        // Marked after the check, so that the marks found in the next step tell which windows
        // lived through it.
        for (CDDWindow* c = window.GetFirstChild(); c; c = c->GetNext()) c->SetId(kMark);
        // A window built again fits its rows: the last row's bottom is the window's.
        const int nHeight = window.m_rcWindow.bottom - window.m_rcWindow.top;
        // Each row is 12 pixels high, so three rows make 36. With no rows the height is held at 1,
        // and the loops over the children have nothing to visit.
        EXPECT_EQ(nHeight, std::max(12 * s.nRows, 1)) << s.pszWhat;
    }
    show("Tank", 45, 0x00FF00, true);
    EXPECT_STREQ(window.GetRow(0).pValue->Text(), "Tank");
    // 45 of 60 is 75 percent.
    EXPECT_EQ(window.GetRow(1).pBar->GetPos(), 75);
    EXPECT_STREQ(window.GetRow(1).pValue->Text(), "45");
    EXPECT_STREQ(window.GetRow(2).pValue->Text(), "2.5");
}

TEST_F(BarsTest, TheResourceRowsFollowTheGameAndRefreshOnceASecond)
{
    struct Case {
        const char* pszWhat;
        int nPlayStyle, nTimeTotal, nGameStyle;
        int nLines;
    };
    // Skirmish is play style 0; game style 2 Capture the Flag, 3 Turn Based.
    const Case cases[] = {
        {"full strategy, no time limit", 1, -1, 0, 8},
        {"full strategy, time limit", 1, 30, 0, 9},
        {"skirmish turn based", 0, -1, 3, 1},
        {"skirmish, capture the flag with a time limit", 0, 20, 2, 2},
    };
    for (const Case& c : cases) {
        // Changes three fields of the current settings and keeps the rest. They are set before the
        // window is created, because it settles its label lines on construction. A total time of
        // -1 means no limit; any limit adds one line, as in 8 against 9.
        CGameSettings s = g_GameRules.GetSettings();
        s.m_nPlayStyle = c.nPlayStyle;
        s.m_nTimeTotal = c.nTimeTotal;
        s.m_nStyle = c.nGameStyle;
        g_GameRules.SetSettings(s);
        CResourceWindow window;
        EXPECT_EQ(window.GetLabelLines(), c.nLines) << c.pszWhat;
        EXPECT_EQ(window.m_rcWindow.bottom - window.m_rcWindow.top, 12 * std::max(c.nLines, 1)) << c.pszWhat;
    }
    CGameSettings s = g_GameRules.GetSettings();
    s.m_nPlayStyle = 1;
    s.m_nTimeTotal = -1;
    s.m_nStyle = 0;
    g_GameRules.SetSettings(s);
    // Called before the window exists: the remembered values are kept outside it and could
    // otherwise come from an earlier window.
    ResetResourceWindowValues();
    g_aPlayers[0].m_anStocks[STOCK_CREDITS] = 1234;
    // Showing the window at 5000 counts as a refresh, so the one-second wait runs from here.
    g_dwGameTime = 5000;
    CResourceWindow window;
    window.Show();
    g_dwGameTime = 5999;
    window.UpdateValues();
    EXPECT_EQ(window.GetRefreshCount(), 0u) << "999 ms after the last refresh";
    g_dwGameTime = 6001;
    window.UpdateValues();
    EXPECT_EQ(window.GetRefreshCount(), 1u) << "1001 ms after";
    // The credits come first, right-aligned in five characters: 1234 gets one leading blank.
    EXPECT_EQ(std::string(window.GetValueText()).substr(0, 6), " 1234\n");
    g_dwGameTime = 7100;
    // At 7100 a second has passed since 6001, so only the unchanged values hold the refresh back.
    window.UpdateValues();
    EXPECT_EQ(window.GetRefreshCount(), 1u) << "nothing changed: nothing drawn";
    g_aPlayers[0].m_anStocks[STOCK_CREDITS] = 99;
    // More than a second after both the last refresh at 6001 and the last attempt at 7100, so the
    // wait cannot hide the changed credits.
    g_dwGameTime = 8200;
    window.UpdateValues();
    EXPECT_EQ(window.GetRefreshCount(), 2u);
}

// ---- the replay bar and the names of replays -----------------------------------------------------

TEST_F(BarsTest, TheReplayBarsStates)
{
    // The bar chooses its buttons when it is created, so the flag is set first. In a window it has
    // the fastest button as well.
    g_bFullScreen = 0;
    auto* pBar = new CReplayBar();
    EXPECT_EQ(GetReplaySpeed(), REPLAY_PLAY);
    EXPECT_FALSE(pBar->SetState(REPLAY_PLAY)) << "the current state again";
    // Asking for the current state is refused and leaves the previous state alone.
    EXPECT_EQ(pBar->m_nPrevState, REPLAY_PLAY);
    EXPECT_TRUE(pBar->SetState(REPLAY_FASTEST));
    EXPECT_EQ(g_nReplayRate, 2);
    EXPECT_TRUE(pBar->SetState(REPLAY_FAST));
    EXPECT_EQ(g_nReplayRate, 1);
    EXPECT_TRUE(pBar->SetState(REPLAY_PAUSE));
    EXPECT_EQ(g_nReplayRate, 1) << "pause keeps the rate";
    EXPECT_EQ(pBar->m_bAskMessage, 1);
    // The previous state is the one just before the pause, fast, and not the fastest that came
    // earlier.
    EXPECT_EQ(pBar->m_nPrevState, REPLAY_FAST);
    EXPECT_EQ(pBar->FindChild(IDC_REPLAY_FASTEST) != nullptr, true);
    pBar->m_bAskMessage = 0;
    delete pBar;
    // Once the bar is gone the speed reads 0.
    EXPECT_EQ(GetReplaySpeed(), 0);
    g_bFullScreen = 1;
    auto* pFull = new CReplayBar();
    EXPECT_EQ(pFull->FindChild(IDC_REPLAY_FASTEST), nullptr) << "full screen: three buttons";
    delete pFull;
    SetGameText(866, "Slice");
    SetGameText(867, "Replay");
    // With no slices the share would be a division by zero; it is given as 0 instead. The
    // percentage has at least two digits, hence 00%.
    EXPECT_EQ(ReplayProgressText(0, 0, false, "x"), "Slice: 0/0   00%\nReplay: x") << "a replay of no slices";
    EXPECT_EQ(ReplayProgressText(50, 200, false, "x"), "Slice: 50/200   25%\nReplay: x");
}

TEST_F(BarsTest, ReplayNamesFromTheClockAndFromTheKeyboard)
{
    const char* const kDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    // The texts from 1259 on are the days by tm_wday, counted from Sunday as 0, so 3 gives
    // Wednesday. The months start at 1266 and are indexed by tm_mon, where March is 2.
    for (int i = 0; i < 7; ++i) SetGameText(1259 + i, kDays[i]);
    SetGameText(1266 + 2, "March");
    std::tm when = {};
    when.tm_wday = 3;
    when.tm_mon = 2;
    when.tm_mday = 14;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 7;
    // tm_year counts from 1900.
    when.tm_year = 2024 - 1900;
    const int32_t nLang = g_bLangDefault;
    // With the flag set the month stands before the day, without it after. The time is joined by
    // underscores because a file name on Windows cannot hold a colon; its parts are not padded, so
    // 09:05:07 becomes 9_5_7.
    g_bLangDefault = 1;
    EXPECT_EQ(DefaultReplayName(when, "pocket"), "Wednesday March 14 9_5_7 2024 ReplayFile");
    g_bLangDefault = 0;
    EXPECT_EQ(DefaultReplayName(when, "pocket"), "Wednesday 14 March 9_5_7 2024 ReplayFile");
    g_bLangDefault = nLang;
    struct Case {
        const char* pszTyped;
        const char* pszName;
    };
    // Each replaced character becomes one underscore, so the length stays: "..\..\etc" has six
    // characters before "etc" and gets six underscores. With its dots and separators gone, a typed
    // name cannot lead out of the replay folder or start with a dot. Empty and blank input take
    // the fallback, while blanks inside a name stay.
    const Case cases[] = {
        {"a/b:c", "a_b_c"},
        {"x;y?z*|<>\\\"", "x_y_z______"},
        {"..\\..\\etc", "______etc"},
        {".hidden", "_hidden"},
        {"up..down", "up__down"},
        {"", "default"},
        {"   ", "default"},
        {"plain name", "plain name"},
    };
    for (const Case& c : cases) EXPECT_EQ(SanitiseReplayName(c.pszTyped, "default"), c.pszName) << c.pszTyped;
    const std::string longName(400, 'n');
    EXPECT_EQ(SanitiseReplayName(longName.c_str(), "d").size(), 255u) << "a name keeps room for its terminator";
}

TEST_F(BarsTest, ARecordingThatEndsIsKeptUnderTheTypedNameMadePlain)
{
    // The recording runs under this name; the name asked for at the end takes its place only when
    // the replay is closed.
    std::snprintf(g_szReplayName, sizeof(g_szReplayName), "%s", "replay");
    g_bRecordReplay = 1;
    std::string error;
    ASSERT_TRUE(OpenReplayFile("replay", true, &error)) << error;
    CGameSetup setup;
    WriteReplayHeader(&setup, 1, 0, 7, 0);
    AppendReplaySeed(7);
    // The save-replay dialog: the default name erased, "a/b:c" typed, "Save".
    std::string script = "200 click 320 147\n300 key VK_END\n";
    // The default name comes from the clock, so its length varies. 70 presses are more than enough
    // for one such as the 40 characters of "Wednesday March 14 9_5_7 2024 ReplayFile", and the
    // last falls at 400 + 69 * 20 = 1780, before the first letter at 2000.
    for (int i = 0; i < 70; ++i) script += std::to_string(400 + 20 * i) + " key VK_BACK\n";
    script += "2000 key A\n2100 key VK_DIVIDE\n2200 key B\n2300 keydown VK_SHIFT\n2400 key 0xBA\n"
              "2500 keyup VK_SHIFT\n2600 key C\n3000 click 280 356\n";
    Script(script);
    // Must run before CloseReplay, which files the recording under the name left in
    // g_szReplaySaveName.
    AskReplayName();
    EXPECT_STREQ(g_szReplaySaveName, "a_b_c");
    CloseReplay();
    EXPECT_TRUE(std::filesystem::exists(ReplayPathOf("a_b_c"))) << ReplayPathOf("a_b_c");
    // The file is moved, not copied: nothing may stay behind under the recording's name.
    EXPECT_FALSE(std::filesystem::exists(ReplayPathOf("replay")));
    g_bRecordReplay = 0;
    // Escape gives no name: the next recording would not be kept.
    Script("300 key VK_ESCAPE\n");
    AskReplayName();
    // Cancelling leaves this marker in place of a name.
    EXPECT_STREQ(g_szReplaySaveName, "DONTSAVE_REPLAY");
}

} // namespace
