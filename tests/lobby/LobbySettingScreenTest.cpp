// The lobby item set-up screen in this process on the set-up screens' bench, with the lobby
// model fed by the lobby message handler (the room the player is in arrives as the server
// sends it) and its sub-screens run for real: the play style menu, the landscape selection and
// the tournament options window, driven by scripted clicks.
#include "../setup/SetupScreenTest.h"

#include "LobbyTestSupport.h"
#include "PinnedCalendar.h"
#include "StarterTexts.h"

#include "gui/DDControls.h"
#include "lobby/LobbyGameInfo.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbyProtocol.h"
#include "lobby/LobbySettingScreen.h"
#include "net/MenuControls.h"
#include "net/NetDPlay.h"
#include "net/PlayerTable.h"
#include "setup/GameSettings.h"

#include "win/platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace {

using lobbytest::Words;
using lobbytest::operator+;

// Each test gives the lobby model a room through EnterRoom, builds a CLobbySettingScreen on it,
// and checks what the screen makes of its copy of the block, m_Info. Most tests call Refresh
// themselves and send single commands to the window procedure; a sub-screen opened this way runs
// to its end inside that call. The later ones run the whole screen through CHookedScreen, whose
// callback acts at chosen frames and ends the run by returning a value other than 0. Clicks and
// keys have to be scripted before the call that plays them, and the room has to be entered before
// the screen is built.
constexpr uint32_t kSetupRoomId = 10;
// The id stands both in the model and in the message that says who entered, so the room becomes
// the player's current item.
constexpr DPID kSetupOwnDpid = 7;
// Where the play style menu shows its places 2, 3 and 4 (Skirmish, Full Strategy, Back).
constexpr const char* kSetupClickSkirmish = "click 320 138";
constexpr const char* kSetupClickFullStrategy = "click 320 206";
constexpr const char* kSetupClickStyleBack = "click 320 274";
// The tests use this one position for the OK of the game type screen, the landscape selection and
// the tournament options.
constexpr const char* kSetupClickOk = "click 593 467";

// Copies the four bytes at offset 36 of the unit area instead of casting a pointer, so alignment
// does not matter. The play style test writes its starting flags at the same offset.
int32_t UnitFlagsOf(const LobbyGameInfo& info)
{
    int32_t n = 0;
    std::memcpy(&n, info.abUnit + 36, 4);
    return n;
}

class LobbySettingScreenTest : public SetupScreenTest {
protected:
    void SetUp() override
    {
        SetupScreenTest::SetUp();
        // The tournament texts expected further down, with their start at 14:34 on 10 March 2027,
        // depend on this pinned time.
        m_pCalendar = std::make_unique<CPinnedCalendar>(UtcSeconds(2027, 3, 10, 12, 34));
        ReadStarterTexts();
        g_LobbyModel = CLobbyModel();
        g_LobbyModel.m_dpidOwn = kSetupOwnDpid;
        g_LobbyModel.m_pConnection = &m_Connection;
        SetLobbySendStandIn(&m_Sent);
        // The old values have to be read before the two assignments below, or TearDown would
        // restore the test's own.
        m_nSavedLobbyMode = g_bLobbyMode;
        m_nSavedNetworkPlay = g_bNetworkPlay;
        g_bLobbyMode = 1;
        g_bNetworkPlay = 1;
        g_dwFixedSettings = 0;
    }
    void TearDown() override
    {
        // Comes first, while m_Sent still exists, so that nothing later can be recorded into a
        // destroyed object.
        SetLobbySendStandIn(nullptr);
        // A new model also lets go of the pointer to this fixture's connection.
        g_LobbyModel = CLobbyModel();
        g_bLobbyMode = m_nSavedLobbyMode;
        g_bNetworkPlay = m_nSavedNetworkPlay;
        // Choosing a landscape sets a bit here, which would otherwise carry over into the next
        // test.
        g_dwFixedSettings = 0;
        m_pCalendar.reset();
        SetupScreenTest::TearDown();
    }
    // The server tells of the room with this block, then that the player entered it.
    void EnterRoom(const LobbyGameInfo& block)
    {
        CLobbyItem room;
        room.m_dwId = kSetupRoomId;
        room.m_strName = "Plains";
        room.SetGameInfo(reinterpret_cast<const uint8_t*>(&block), sizeof block);
        std::vector<uint8_t> packed;
        uint32_t dwLength = 0;
        // The record holds just the parts named by these flags, and dwLength receives the length
        // that the message below has to announce.
        room.Write(&packed, &dwLength, LOBBYRECORD_BASIC | LOBBYRECORD_BLOCK);
        // Four words lead the message, the last being the length of the packed record that follows
        // them directly.
        const auto info = Words({3012, kSetupRoomId, 5, dwLength}) + packed;
        ASSERT_TRUE(HandleLobbyMessage(&m_Connection, info.data(), info.size(), 1, kSetupOwnDpid));
        const auto enter = Words({3018, kSetupRoomId, kSetupOwnDpid});
        ASSERT_TRUE(HandleLobbyMessage(&m_Connection, enter.data(), enter.size(), 1, kSetupOwnDpid));
        // Guards the tests against a screen built without a current room, since the block they
        // check comes from that item.
        ASSERT_EQ(g_LobbyModel.m_dwCurrentItem, kSetupRoomId);
    }
    static LobbyGameInfo RoomBlock(uint32_t dwFlags)
    {
        LobbyGameInfo block = MakeLobbyGameInfo();
        // Replaces whatever flags the fresh block had, so a test knows the exact word it starts
        // from.
        block.dwFlags = LOBBYITEM_ROOM | dwFlags;
        return block;
    }
    // Gives an empty string both for a control that does not exist and for one without text, so
    // comparing with "" cannot tell the two apart.
    static std::string Text(CDDDialog& w, int nId)
    {
        const CDDWindow* p = w.GetDlgItem(nId);
        return p && p->Text() ? p->Text() : "";
    }
    // False also when there is no such control. It reads the control's own style bit and does not
    // ask whether the screen itself is visible.
    static bool Shown(CDDDialog& w, int nId)
    {
        const CDDWindow* p = w.FindChild(nId);
        return p && (p->GetStyle() & WS_VISIBLE) != 0;
    }
    // Goes straight to the window procedure, without a mouse click, and returns only when the
    // command is done, including any sub-screen it ran.
    static void Press(CDDDialog& w, int nId) { w.WndProc(WM_COMMAND, WPARAM(nId), 0); }
    // Each line at its time from now, the times 400 ms apart.
    void Steps(std::initializer_list<const char*> lines)
    {
        std::string text;
        // Three lines, for example, are timed at 400, 800 and 1200 ms.
        int nAt = 400;
        for (const char* psz : lines) {
            text += std::to_string(nAt) + " " + psz + "\n";
            nAt += 400;
        }
        Script(text);
    }

    CNetDPlay m_Connection;
    lobbytest::SendRecorder m_Sent;
    int32_t m_nSavedLobbyMode = 0;
    int32_t m_nSavedNetworkPlay = 0;
    std::unique_ptr<CPinnedCalendar> m_pCalendar;
};

TEST_F(LobbySettingScreenTest, ViewingOnlyEveryButtonDoesNothing)
{
    LobbyGameInfo block = RoomBlock(LOBBYINFO_TOURNAMENT_FORMAT);
    // Turns the room into a tournament. The screen is built with 0 and not with a kind, so the
    // mode checked below has to come from this block.
    block.dwFlags = LOBBYITEM_TOURNAMENT | LOBBYINFO_TOURNAMENT_FORMAT;
    block.nOptions = 0x7F;
    EnterRoom(block);
    CLobbySettingScreen w(0);
    w.Refresh();
    EXPECT_EQ(w.m_dwAllowed, 0u);
    EXPECT_EQ(w.m_nMode, LOBBYITEM_TOURNAMENT);
    EXPECT_EQ(dynamic_cast<CDDEdit*>(w.GetDlgItem(LSET_NAME)), nullptr) << "the name is a static";
    EXPECT_EQ(Text(w, LSET_NAME), "Plains");
    EXPECT_EQ(w.FindChild(IDCANCEL), nullptr) << "no Back";
    EXPECT_TRUE(Shown(w, IDOK)) << "viewing always closes with OK";
    // A sub-screen opened by mistake would be closed by these, and would have hidden the screen.
    Steps({"key VK_ESCAPE", "key VK_ESCAPE", "key VK_ESCAPE"});
    // The screen has to be visible first, because the loop takes a lost WS_VISIBLE as the sign
    // that a sub-screen opened.
    ShowControl(&w, true);
    for (int nId : {LSET_GAME_TYPE, LSET_PLAY_STYLE, LSET_OPTIONS, LSET_TOURNAMENT, LSET_ARENA, LSET_PREVIEW}) {
        Press(w, nId);
        EXPECT_TRUE(w.GetStyle() & WS_VISIBLE) << nId << " opened a sub-screen";
    }
    EXPECT_TRUE(PostedCommands().empty()) << "no landscape selection asked for";
    // The unary plus hands the macro a copy of the value and not a reference to the field inside
    // the block.
    EXPECT_EQ(+w.m_Info.dwFlags, +block.dwFlags);
    EXPECT_EQ(+w.m_Info.nOptions, 0x7F);
}

TEST_F(LobbySettingScreenTest, ARoomThatFixesThePlayStyleShowsItAndKeepsItsButtonStill)
{
    LobbyGameInfo block = RoomBlock(LOBBYINFO_PLAY_STYLE);
    block.nPlayStyle = 1;
    EnterRoom(block);
    CLobbySettingScreen w(2);
    w.Refresh();
    // 0x59 is 0x7F without 0x02, 0x04 and 0x20. The tournament in the landscape test gets 0x7D,
    // which lacks 0x02 alone.
    EXPECT_EQ(w.m_dwAllowed, 0x59u) << "no play style, no tournament, no game type";
    EXPECT_NE(dynamic_cast<CDDEdit*>(w.GetDlgItem(LSET_NAME)), nullptr);
    EXPECT_TRUE(Shown(w, IDCANCEL));
    // The expected text is made by the game's own Describe from the same play style, so the test
    // does not depend on its wording.
    CGameSettings s;
    s.SetDefaults();
    s.m_nPlayStyle = 1;
    char szPart[kDescribeSize];
    s.Describe(szPart, sizeof szPart, false, 2, true);
    EXPECT_EQ(Text(w, LSET_PLAY_STYLE_TEXT), szPart);
    EXPECT_EQ(w.GetDlgItem(LSET_PLAY_STYLE_TEXT)->m_pFont, GetMenuFont(2));
    // A setting still open to choice is led by "<<< " and drawn in font 3; a settled one has no
    // such lead and uses font 2.
    EXPECT_EQ(Text(w, LSET_OPTIONS_TEXT), std::string("<<< ") + GetGameText(762));
    EXPECT_EQ(w.GetDlgItem(LSET_OPTIONS_TEXT)->m_pFont, GetMenuFont(3));
    EXPECT_EQ(w.GetDlgItem(LSET_TOURNAMENT), nullptr) << "a game outside a tournament";
    Steps({"key VK_ESCAPE"});
    ShowControl(&w, true);
    Press(w, LSET_PLAY_STYLE);
    EXPECT_TRUE(w.GetStyle() & WS_VISIBLE);
    EXPECT_EQ(+w.m_Info.nPlayStyle, 1);
    // The block came from a room but now says game, the kind this screen creates, while the play
    // style flag is carried over.
    EXPECT_EQ(+w.m_Info.dwFlags, LOBBYITEM_GAME | LOBBYINFO_PLAY_STYLE);
}

TEST_F(LobbySettingScreenTest, ThePlayStyleMenuChangesTheBlockAsChosen)
{
    // Every case starts from play style 5, options 0x1FF and unit flags 0x3. Skirmish clears 0x8F
    // from the options, giving 0x170, and adds 0x10 to the unit flags, giving 0x13. Full Strategy
    // changes only the style and its flag, and leaving by Back or Escape changes nothing.
    const struct Case {
        const char* what;
        const char* step;
        int32_t nPlayStyle;
        uint32_t dwFlags;
        int32_t nOptions;
        int32_t nUnitFlags;
    } cases[] = {
        {"Skirmish", kSetupClickSkirmish, 0, LOBBYITEM_GAME | LOBBYINFO_PLAY_STYLE, 0x170, 0x13},
        {"Full Strategy", kSetupClickFullStrategy, 1, LOBBYITEM_GAME | LOBBYINFO_PLAY_STYLE, 0x1FF, 0x3},
        {"Back", kSetupClickStyleBack, 5, LOBBYITEM_GAME, 0x1FF, 0x3},
        {"Escape", "key VK_ESCAPE", 5, LOBBYITEM_GAME, 0x1FF, 0x3},
    };
    for (const Case& c : cases) {
        LobbyGameInfo block = RoomBlock(0);
        // Neither tested choice yields 5, so the value shows whether the menu wrote to the block.
        block.nPlayStyle = 5;
        block.nOptions = 0x1FF;
        const int32_t nUnitFlags = 0x3;
        std::memcpy(block.abUnit + 36, &nUnitFlags, 4);
        EnterRoom(block);
        CLobbySettingScreen w(2);
        w.Refresh();
        // Scripted before the press, because the menu runs inside it and would otherwise get no
        // input to end it.
        Steps({c.step});
        Press(w, LSET_PLAY_STYLE);
        EXPECT_TRUE(g_MenuScreenStack.empty()) << c.what;
        EXPECT_TRUE(w.GetStyle() & WS_VISIBLE) << c.what;
        EXPECT_EQ(+w.m_Info.nPlayStyle, c.nPlayStyle) << c.what;
        EXPECT_EQ(+w.m_Info.dwFlags, c.dwFlags) << c.what;
        EXPECT_EQ(+w.m_Info.nOptions, c.nOptions) << c.what;
        EXPECT_EQ(UnitFlagsOf(w.m_Info), c.nUnitFlags) << c.what;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the text begins with the open mark. It must do so exactly when the play style flag is
        // clear.
        EXPECT_EQ(Text(w, LSET_PLAY_STYLE_TEXT).rfind("<<< ", 0) == 0, !(c.dwFlags & LOBBYINFO_PLAY_STYLE)) << c.what;
    }
}

TEST_F(LobbySettingScreenTest, TheGameTypeScreensOkFixesTheStyleAndTheOptionsButNotTheTournamentRules)
{
    LobbyGameInfo block = RoomBlock(LOBBYINFO_PLAY_STYLE);
    block.nPlayStyle = 1;
    // A value that is not zero, so that a cleared or rewritten word would be noticed after OK.
    block.dwTournamentFlags = 0x20081;
    EnterRoom(block);
    CLobbySettingScreen w(2);
    w.Refresh();
    // The game type screen opens on the first profile of All Out War; its OK takes it.
    Steps({kSetupClickOk});
    Press(w, LSET_OPTIONS);
    EXPECT_TRUE(g_MenuScreenStack.empty());
    // The expected numbers are read from the profiles at run time, so editing a profile does not
    // break the test.
    const std::vector<CGameSettings> profiles = LoadGameProfiles(1, 0);
    ASSERT_FALSE(profiles.empty());
    const CGameSettings& profile = profiles.front();
    EXPECT_EQ(+w.m_Info.dwFlags, LOBBYITEM_GAME | LOBBYINFO_PLAY_STYLE | LOBBYINFO_STYLE | LOBBYINFO_OPTIONS);
    EXPECT_EQ(+w.m_Info.dwTournamentFlags, 0x20081u) << "kept whatever the screen did";
    CGameSettings back;
    // Unpacking the block into settings allows a field by field comparison with the profile,
    // without knowing the block's layout.
    ApplyLobbyGameInfo(w.m_Info, &back);
    EXPECT_EQ(back.m_nStyle, 0);
    EXPECT_EQ(back.m_nTimeTotal, profile.m_nTimeTotal);
    EXPECT_EQ(back.m_nInitialCredits, profile.m_nInitialCredits);
    EXPECT_EQ(back.m_nUnitMax, profile.m_nUnitMax);
    EXPECT_EQ(back.m_nOptions, profile.m_nOptions);
    EXPECT_EQ(back.m_fSpeed, profile.m_fSpeed);
    EXPECT_EQ(w.GetDlgItem(LSET_OPTIONS_TEXT)->m_pFont, GetMenuFont(2));
    EXPECT_NE(Text(w, LSET_OPTIONS_TEXT).rfind("<<< ", 0), 0u);
    EXPECT_NE(Text(w, LSET_DETAILS), "") << "the option details show once the style is fixed";
}

TEST(LobbyGameOptionsBlock, TheStyleParametersComeBackForTheirStyle)
{
    // The hunt's values for Hunter and Hunted, the flags' for Capture the Flag: one area holds
    // either, and a reader takes both from its start.
    for (int nStyle : {1, 2}) {
        CGameSettings s;
        s.SetDefaults();
        s.m_nStyle = nStyle;
        // All hunt and flag values differ, so one read from the other style's parameters cannot
        // pass by chance.
        s.m_nHuntGrace = 11, s.m_nHuntTime = 12, s.m_nHunts = 13, s.m_nHuntTargets = 14, s.m_nHuntFlags = 16;
        s.m_nFlagNum = 21, s.m_nFlagFH = 22, s.m_nFlagFT = 23, s.m_nFlagRadius = 24, s.m_nFlagFlag = 25;
        s.m_nUnitFlags = 0x13;
        s.m_fSpeed = 1.5f;
        std::snprintf(s.m_szLandscapeName, sizeof s.m_szLandscapeName, "%s", "pocket");
        s.m_nArenaSize = 4500;
        LobbyGameInfo info = MakeLobbyGameInfo();
        info.dwFlags = LOBBYINFO_STYLE | LOBBYINFO_OPTIONS | LOBBYINFO_LANDSCAPE;
        StoreLobbyGameOptions(s, &info);
        CGameSettings back;
        ApplyLobbyGameInfo(info, &back);
        EXPECT_EQ(back.m_nStyle, nStyle);
        // Only the parameters of the stored style are compared, as the shared area has no room for
        // the other set.
        if (nStyle == 1) {
            EXPECT_EQ(back.m_nHuntGrace, 11);
            EXPECT_EQ(back.m_nHuntTargets, 14);
            EXPECT_EQ(back.m_nHuntFlags, 16);
        } else {
            EXPECT_EQ(back.m_nFlagNum, 21);
            EXPECT_EQ(back.m_nFlagRadius, 24);
            EXPECT_EQ(back.m_nFlagFlag, 25);
        }
        EXPECT_EQ(back.m_nUnitFlags, 0x13);
        // Exact comparison works because 1.5 has an exact binary form.
        EXPECT_EQ(back.m_fSpeed, 1.5f);
        EXPECT_STREQ(back.m_szLandscapeName, "pocket");
        EXPECT_EQ(back.m_nArenaSize, 4500);
    }
}

TEST_F(LobbySettingScreenTest, AnOpenLandscapeGivesUpTheChosenOneAndAChosenOneEndsIt)
{
    EnterRoom(RoomBlock(LOBBYINFO_TOURNAMENT_FORMAT));
    CLobbySettingScreen w(4);
    w.Refresh();
    EXPECT_EQ(w.m_dwAllowed, 0x7Du);
    EXPECT_EQ(Text(w, LSET_TOURNAMENT_TEXT), "???") << "no count yet";
    EXPECT_FALSE(Shown(w, IDOK)) << "a tournament without play style, options and count";
    EXPECT_EQ(Text(w, LSET_ARENA_PROMPT), GetGameText(814));

    // ARENA asks the front end for the landscape selection, which comes back as 19023.
    Press(w, LSET_ARENA);
    // The button itself opens nothing; it only posts the command. The test then sends 19023 to the
    // screen by hand, and the selection runs inside that press.
    EXPECT_EQ(PostedCommands(), std::vector<int>{19023});
    Steps({kSetupClickOk});
    Press(w, 19023);
    // Stops the test here on failure, since giving up a landscape means nothing unless one was
    // chosen.
    ASSERT_TRUE(w.m_Info.dwFlags & LOBBYINFO_LANDSCAPE) << "the selection's OK chose a landscape";
    EXPECT_NE(w.m_Info.abArena[0], 0);
    EXPECT_EQ(g_dwFixedSettings & 8u, 8u);
    EXPECT_FALSE(Shown(w, LSET_ARENA_PROMPT));
    EXPECT_TRUE(w.GetStyle() & WS_VISIBLE);

    // The tournament options: "No fixed landscape" checked, then OK.
    Steps({"click 375 82", kSetupClickOk});
    Press(w, LSET_TOURNAMENT);
    EXPECT_TRUE(g_MenuScreenStack.empty());
    // From here the block must hold either this flag or a chosen landscape, not both. Setting the
    // one drops the other, and the prompt and the summary line have to follow.
    EXPECT_EQ(w.m_Info.dwTournamentFlags & LOBBYTOURN_OPEN_LANDSCAPE, LOBBYTOURN_OPEN_LANDSCAPE);
    EXPECT_FALSE(w.m_Info.dwFlags & LOBBYINFO_LANDSCAPE) << "the chosen landscape is given up";
    EXPECT_TRUE(Shown(w, LSET_ARENA_PROMPT));
    EXPECT_EQ(Text(w, LSET_ARENA_PROMPT), GetGameText(740));
    // The count was not set before, and the script never touched it, so the 1 comes from the
    // options window's OK.
    EXPECT_EQ(+w.m_Info.dwCount, 1u);
    EXPECT_EQ(Text(w, LSET_TOURNAMENT_TEXT),
              "Start=Wed Mar 10 14:34:00 2027 , Length=7 days, Games a day=1, Open landscape=Yes");

    // Choosing a landscape again ends the open landscape.
    Steps({kSetupClickOk});
    Press(w, 19023);
    EXPECT_TRUE(w.m_Info.dwFlags & LOBBYINFO_LANDSCAPE);
    EXPECT_EQ(w.m_Info.dwTournamentFlags & LOBBYTOURN_OPEN_LANDSCAPE, 0u);
    EXPECT_FALSE(Shown(w, LSET_ARENA_PROMPT));
    EXPECT_EQ(Text(w, LSET_TOURNAMENT_TEXT),
              "Start=Wed Mar 10 14:34:00 2027 , Length=7 days, Games a day=1, Open landscape=No");
}

// The commands the main window's own procedure received (after the screens passed them on).
std::vector<int> g_SetupMainWindowCommands;
// Notes the command id from the low word, then leaves the message to the default handling, so the
// real main window procedure does not act on it.
LRESULT CALLBACK RecordingMainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) g_SetupMainWindowCommands.push_back(int(LOWORD(wParam)));
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST_F(LobbySettingScreenTest, AnotherFrontEndCommandEndsTheScreenAndGoesOn)
{
    EnterRoom(RoomBlock(0));
    g_SetupMainWindowCommands.clear();
    // The old procedure is kept because the window outlives this test and needs it back.
    const LONG_PTR oldProc = SetWindowLongPtrA(g_hwndMain, GWLP_WNDPROC, LONG_PTR(&RecordingMainProc));
    CHookedScreen<CLobbySettingScreen> screen(
        [](CHookedScreen<CLobbySettingScreen>&, int nFrame) {
            // Posted at frame 3, when the screen is already running. Frame 200 is the limit for a
            // screen that ignores the command; it then ends with 1, which also fails the check for
            // 2.
            if (nFrame == 3) PostMessageA(g_hwndMain, WM_COMMAND, 19030, 0);
            if (nFrame == 200) ADD_FAILURE() << "the screen went on";
            return nFrame < 200 ? 0 : 1;
        },
        2);
    EXPECT_EQ(screen.Run(), 2) << "nothing is created";
    EXPECT_FALSE(screen.GetStyle() & WS_VISIBLE);
    // Whether the main window took it during the screen's outro or it still waits.
    for (int nId : PostedCommands()) g_SetupMainWindowCommands.push_back(nId);
    // Restored only after the waiting commands were collected and before the final check.
    SetWindowLongPtrA(g_hwndMain, GWLP_WNDPROC, oldProc);
    EXPECT_EQ(g_SetupMainWindowCommands, std::vector<int>{19030}) << "passed on once";
}

TEST_F(LobbySettingScreenTest, OkStoresTheBlockIntoTheItemForTheCaller)
{
    LobbyGameInfo block = RoomBlock(LOBBYINFO_PLAY_STYLE);
    block.nPlayStyle = 1;
    // A sender's shorter size word: the copy is a whole block all the same.
    block.dwSize = 120;
    EnterRoom(block);
    // Frame 3 checks that the field shows the name given before Run, and frame 100 presses OK,
    // leaving the scripted key time to arrive. A screen still running at frame 200 ends with 2,
    // which fails the expected 1.
    CHookedScreen<CLobbySettingScreen> screen(
        [](CHookedScreen<CLobbySettingScreen>& s, int nFrame) {
            if (nFrame == 3) {
                EXPECT_EQ(Text(s, LSET_NAME), "Game");
            }
            // The player has added an "s" to the name by then.
            if (nFrame == 100) s.WndProc(WM_COMMAND, IDOK, 0);
            return nFrame < 200 ? 0 : 2;
        },
        2);
    Steps({"click 600 32", "key S"});
    // Set on the screen before Run, as a caller would, so the result shows that values from
    // outside the room's block are kept too.
    screen.m_Item.m_strName = "Game";
    screen.m_Info.dwFlags |= LOBBYITEM_CLASS_A | LOBBYITEM_CLASS_B;
    screen.m_Info.dwTimeLimit = 12345;
    ASSERT_EQ(screen.Run(), 1);
    LobbyGameInfo sent;
    // Reads the bytes stored in the item and not m_Info, because the item is what the caller gets.
    ASSERT_TRUE(ReadLobbyGameInfo(screen.m_Item.m_Block.data(), screen.m_Item.m_Block.size(), &sent));
    EXPECT_EQ(+sent.dwSize, kLobbyGameInfoSize);
    EXPECT_EQ(+sent.dwFlags, LOBBYITEM_GAME | LOBBYITEM_CLASS_A | LOBBYITEM_CLASS_B | LOBBYINFO_PLAY_STYLE);
    EXPECT_EQ(+sent.dwTimeLimit, 12345u);
    EXPECT_EQ(+sent.nPlayStyle, 1);
    EXPECT_EQ(screen.m_Item.m_strName, "Games");
}

TEST_F(LobbySettingScreenTest, PictureOfATournamentBeingCreated)
{
    LobbyGameInfo block = RoomBlock(LOBBYINFO_TOURNAMENT_FORMAT | LOBBYINFO_PLAY_STYLE);
    block.nPlayStyle = 1;
    EnterRoom(block);
    CHookedScreen<CLobbySettingScreen> screen(
        [](CHookedScreen<CLobbySettingScreen>&, int nFrame) {
            // Compares the whole 640 by 480 back buffer on the fourth frame, the same frame on
            // which the callback ends the screen.
            if (nFrame == 4) guitest::ExpectPicture(g_lpBackBuffer, {0, 0, 640, 480}, "lobby_setting_tournament");
            return nFrame < 4 ? 0 : 2;
        },
        4);
    screen.m_Item.m_strName = "Tournament";
    EXPECT_EQ(screen.Run(), 2);
}

} // namespace
