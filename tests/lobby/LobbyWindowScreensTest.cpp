// The screens the lobby window runs on top of itself and the panels it fills, in this process
// on the set-up screens' bench with the stand-in lobby server joined to the client: each
// command's screen on the real screen stack (the ladders, find-player, the clans), the world
// ladder's place as the rank text, a found player's item entered, the tournament panel as the
// model has it, and the banner and the arena texture from the files the server hands out.
#include "../setup/SetupScreenTest.h"

#include "LobbyServerBridge.h"
#include "LobbyTestSupport.h"
#include "QdlbWriter.h"

#include "gui/ColoredGraph.h"
#include "gui/DDComboBox.h"
#include "gui/Hyperlink.h"
#include "landscape/LandscapeScene.h"
#include "lobby/AnimatedPicture.h"
#include "lobby/ClansWindow.h"
#include "lobby/FindPlayerWindow.h"
#include "lobby/LadderWindow.h"
#include "lobby/LobbyFiles.h"
#include "lobby/LobbyGameInfo.h"
#include "lobby/LobbyLogon.h"
#include "lobby/LobbyProtocol.h"
#include "lobby/LobbyWrappers.h"
#include "lobby/Packers.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbyWindow.h"
#include "lobby/TournamentPanel.h"
#include "shell/GameText.h"
#include "shell/LoopDriver.h"
#include "shell/TraceFile.h"

#include "win/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Start gives this one id to both the bridge and g_LobbyModel.m_dpidOwn, so the server's messages
// to the client and the model's own member records agree. The other player in these tests is 9, so
// the two never mix.
constexpr uint32_t kOwnDpid = 7;

// Sees every idle pass of the screen on top of the stack, whichever modal loop runs it: the
// step gets that screen and the pass's number and may end it.
class CTopScreenDriver : public CLoopDriver {
public:
    // Called with the screen on top and the pass number, which starts at 1. It may run a command
    // that opens another screen: that screen's modal loop comes back through OnIdle, so the step
    // must cope with being entered again before its first call has returned.
    std::function<void(CMenuScreen&, int)> m_Step;
    // The window handed in goes only to the base class; the step gets whatever stands at the back
    // of g_MenuScreenStack. Passes with an empty stack, or with a top screen that is not in its
    // running phase, are neither counted nor stepped.
    void OnIdle(CDDWindow* pWindow) override
    {
        // The base pass goes first, and the stack is looked at only afterwards, so the step sees
        // the screens as that pass left them.
        CLoopDriver::OnIdle(pWindow);
        if (g_MenuScreenStack.empty() || g_MenuScreenStack.back()->GetPhase() != MENUPHASE_RUNNING) return;
        // Keeps a test whose screens never end from hanging. The count stays above 2000 once it
        // gets there, so each further pass ends the screen then on top and nested loops unwind one
        // by one.
        if (++m_nPass > 2000) {
            ADD_FAILURE() << "the screens went on";
            g_MenuScreenStack.back()->EndDialog(2);
            return;
        }
        if (m_Step) m_Step(*g_MenuScreenStack.back(), m_nPass);
    }

private:
    // Never reset, so it runs on across nested screens and across the several windows that one
    // test may open.
    int m_nPass = 0;
};

using lobbytest::DebugTextAfterTheFrontEnd;
using lobbytest::RecordingOpener;

// Shared bench for the lobby window. SetUp puts the global model, lobby mode, trace, loop driver
// and page opener into a known state; a test then calls LogOn, or Start and a later log-on, sets
// m_Driver.m_Step and runs the window's DoModal. Client and server share no socket: messages move
// only when the bridge is told to deliver, which is why steps call Deliver themselves. TearDown
// takes the globals back before the members they point to are destroyed.
class LobbyWindowScreensTest : public SetupScreenTest {
protected:
    void SetUp() override
    {
        SetupScreenTest::SetUp();
        // A fixed zone makes local-time conversions come out the same on every machine; tzset
        // makes the C library take up the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
        // The model is a global, so it is replaced whole here and again in TearDown; otherwise
        // items, users and state bits of one test would reach the next.
        g_LobbyModel = CLobbyModel();
        m_nSavedLobbyMode = g_bLobbyMode;
        g_bLobbyMode = 1;
        m_bSavedTrace = g_BugTrace.m_bEnabled;
        g_BugTrace.m_bEnabled = true;
        g_BugTrace.m_Lines.clear();
        // The driver and the opener are members of this fixture handed over by address, so they
        // must be unhooked in TearDown while the fixture still exists.
        SetLoopDriver(&m_Driver);
        SetWebPageOpener(&m_Opener);
        SetArenaTexture("stadium.bmp");
        // The window runs only while the lobby connection has its object (nothing arrives on
        // it: the bridge carries the messages).
        ASSERT_TRUE(g_LobbyDPlay.Create());
    }
    void TearDown() override
    {
        g_LobbyDPlay.Release();
        SetArenaTexture("stadium.bmp");
        SetWebPageOpener(nullptr);
        SetLoopDriver(nullptr);
        // Covers the derived panel fixture too: it installs its own send recorder and has no
        // TearDown of its own, so the pointer to that recorder is dropped here.
        SetLobbySendStandIn(nullptr);
        g_LobbyModel = CLobbyModel();
        g_bLobbyMode = m_nSavedLobbyMode;
        g_BugTrace.m_Lines.clear();
        g_BugTrace.m_bEnabled = m_bSavedTrace;
        // The base class goes last, mirroring SetUp, where it went first.
        SetupScreenTest::TearDown();
    }
    // The client logged on to the bridge's server as the user, in lobby mode over TCP/IP.
    void LogOn(const std::string& scenario, const std::string& user)
    {
        // A fatal assertion inside a helper returns only from that helper. The wrapper makes LogOn
        // stop as well, and the tests wrap LogOn in turn, so no test goes on with a server that
        // did not start.
        ASSERT_NO_FATAL_FAILURE(Start(scenario, user));
        ASSERT_NO_FATAL_FAILURE(m_Bridge.LogOn(user));
        // Start has set these two bits already; or-ing them in again makes them hold whatever the
        // log-on left in the state.
        g_LobbyModel.m_dwState |= kLobbyStateAccount | kLobbyStateTcpip;
        Deliver();
    }
    // The server started, the client in lobby mode over TCP/IP, not logged on yet.
    void Start(const std::string& scenario, const std::string& user, const char* pszFiles = nullptr)
    {
        // The user is registered before the server starts. Tests that need more players keep the
        // same order by calling AddUser ahead of LogOn.
        ASSERT_NO_FATAL_FAILURE(m_Bridge.AddUser(user));
        ASSERT_NO_FATAL_FAILURE(m_Bridge.Start(scenario, kOwnDpid, pszFiles));
        g_LobbyModel.m_dpidOwn = kOwnDpid;
        g_LobbyModel.m_dwState |= kLobbyStateAccount | kLobbyStateTcpip;
    }
    // Carries the server's answers to the client until it has nothing more to say.
    void Deliver()
    {
        // The condition does the work, so the body is empty. One delivery can make the client send
        // a new request whose answer needs another round; the limit of 10 rounds stops an exchange
        // that would never fall silent.
        for (int i = 0; i < 10 && !m_Bridge.DeliverToClient().empty(); ++i) {
        }
    }
    // Gives "" for a missing control as well as for one without text, so comparing with "" does
    // not prove that the control exists.
    static std::string Text(CMenuScreen& screen, int nId)
    {
        CDDWindow* p = screen.GetDlgItem(nId);
        return p && p->Text() ? p->Text() : "";
    }
    // False for a missing control as well as for a hidden one. It reads the control's own style
    // bit only, so it works on a window that is not being run.
    static bool Shown(CMenuScreen& screen, int nId)
    {
        CDDWindow* p = screen.GetDlgItem(nId);
        return p && (p->GetStyle() & WS_VISIBLE);
    }
    // Builds the expected text from game text 496, not from a literal, so it follows whatever text
    // is loaded: with "Rank" there, 3 gives "Rank: 3".
    static std::string RankText(int nRank)
    {
        char sz[96];
        std::snprintf(sz, sizeof sz, "%s: %d", GetGameText(496), nRank);
        return sz;
    }

    CTopScreenDriver m_Driver;
    CLobbyServerBridge m_Bridge;
    RecordingOpener m_Opener;
    int32_t m_nSavedLobbyMode = 0;
    bool m_bSavedTrace = false;
};

// The command is sent from inside the window's own idle pass. The screen it opens runs a nested
// modal loop, which calls the same step with that screen on top; the step notes what it sees and
// ends it, and only then does the window's WndProc return to the outer call.
TEST_F(LobbyWindowScreensTest, EachCommandRunsItsScreenOnTopOfTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(LogOn("room 10 0 Main hall\n", "oscar"));
    // Both ladder commands open the same class, so the screen's type alone cannot tell them apart;
    // the request sent to the server does. Type names are compared as strings because the screen
    // no longer exists when the checks run.
    const struct {
        int nCommand;
        const char* pszScreen;
        uint32_t dwRequest; // what the screen asks the server when it opens (0: nothing)
    } cases[] = {
        {IDC_LOBBY_TOURNAMENT_LADDER, typeid(CLadderWindow).name(), LOBBY_TOURNAMENT_LADDER_REQUEST},
        {IDC_LOBBY_WORLD_LADDER, typeid(CLadderWindow).name(), LOBBY_WORLD_LADDER_REQUEST},
        {IDC_LOBBY_FIND, typeid(CFindPlayerWindow).name(), 0},
        {IDC_LOBBY_CLANS, typeid(CClansWindow).name(), LOBBY_CLAN_LIST_REQUEST},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nCommand);
        CLobbyWindow window;
        std::string onTop;
        size_t nDepth = 0;
        bool bBackOnTop = false;
        m_Driver.m_Step = [&](CMenuScreen& top, int) {
            if (&top == &window) {
                // An empty name means that the command has not been sent yet. If it opened no
                // screen, the window would still be ended below, and the test would fail on the
                // name and not run on.
                if (onTop.empty()) {
                    // Drops what was sent while the window opened, so that the first recorded
                    // message is the one the command's screen sent.
                    m_Bridge.m_Sent.clear();
                    window.WndProc(WM_COMMAND, WPARAM(c.nCommand), 0);
                    // The command's screen has run and ended: the window is on top again.
                    bBackOnTop = g_MenuScreenStack.size() == 1 && g_MenuScreenStack.back() == &window;
                }
                window.EndDialog(2);
                return;
            }
            onTop = typeid(top).name();
            nDepth = g_MenuScreenStack.size();
            EXPECT_EQ(g_MenuScreenStack.front(), &window);
            // Ends only the nested screen; the window's loop goes on once WndProc has returned.
            top.EndDialog(2);
        };
        EXPECT_EQ(window.DoModal(), 2);
        EXPECT_EQ(onTop, c.pszScreen);
        EXPECT_EQ(nDepth, 2u);
        EXPECT_TRUE(bBackOnTop);
        if (c.dwRequest) {
            ASSERT_FALSE(m_Bridge.m_Sent.empty());
            EXPECT_EQ(ReadLobbyWord(m_Bridge.m_Sent.front().data()), c.dwRequest);
        }
    }
}

// The scenario names oscar before bob, but the ladder must order the players by their figures:
// 900, 700 and 500 give alice, bob and oscar. Oscar, who is logged on, is therefore third, appears
// once more in the ladder's own row, and "3" must reach the window's rank text.
TEST_F(LobbyWindowScreensTest, TheWorldLaddersPlaceBecomesTheRankText)
{
    for (const char* pszName : {"alice", "bob"}) ASSERT_NO_FATAL_FAILURE(m_Bridge.AddUser(pszName));
    ASSERT_NO_FATAL_FAILURE(LogOn("room 10 0 Main hall\nladder alice 0 900 9\nladder oscar 0 500 5\n"
                                  "ladder bob 0 700 7\n",
                                  "oscar"));
    CLobbyWindow window;
    std::vector<std::string> rows;
    std::string rank;
    m_Driver.m_Step = [&](CMenuScreen& top, int) {
        if (&top == &window) {
            // Filled by the nested ladder's pass, so an empty list also serves as the mark that
            // the command is still to be sent.
            if (rows.empty()) {
                window.WndProc(WM_COMMAND, WPARAM(IDC_LOBBY_WORLD_LADDER), 0);
                // Read after WndProc has returned, so the ladder has closed and has had its chance
                // to pass the place on.
                rank = Text(window, IDC_LOBBY_RANK);
            }
            window.EndDialog(2);
            return;
        }
        // The server's answer reaches the ladder through the screen stack.
        m_Bridge.DeliverToClient();
        // The controls of a column have consecutive ids, so row i is the column's first id plus i;
        // the own row is reached by the offset LADDER_OWN_ROW in the same way.
        for (int i = 0; i < 3; ++i) rows.push_back(Text(top, LADDER_POSITION + i) + "|" + Text(top, LADDER_NAME + i));
        rows.push_back(Text(top, LADDER_POSITION + LADDER_OWN_ROW) + "|" + Text(top, LADDER_NAME + LADDER_OWN_ROW));
        // Command 1 is the standard IDOK. The ladder has to close in this pass, since another one
        // would add four more rows.
        top.WndProc(WM_COMMAND, WPARAM(1), 0);
    };
    window.DoModal();
    EXPECT_EQ(rows, (std::vector<std::string>{"1|alice", "2|bob", "3|oscar", "3|oscar"})) << m_Bridge.m_Log;
    EXPECT_EQ(rank, RankText(3));
}

TEST_F(LobbyWindowScreensTest, AFoundPlayersItemIsEntered)
{
    ASSERT_NO_FATAL_FAILURE(m_Bridge.AddUser("bob"));
    ASSERT_NO_FATAL_FAILURE(LogOn("room 10 0 Main hall\nroom 20 10 Back room\ngame 30 20 Quiet game\n", "oscar"));
    // Bob is in the game inside the back room.
    m_Bridge.LogOnOther(9, "bob");
    // Bob's entries are handed straight to the server as if sent by player 9, the room before the
    // game inside it. Each message is three words: the command, the item and the player.
    for (uint32_t dwItem : {20u, 30u}) {
        uint8_t enter[12];
        WriteLobbyWord(enter, LOBBY_ENTER);
        WriteLobbyWord(enter + 4, dwItem);
        WriteLobbyWord(enter + 8, 9);
        m_Bridge.m_Server.HandleMessage(9, enter, sizeof enter);
    }
    m_Bridge.DeliverToClient();
    // Makes sure the client does not start out in the game, so that being there at the end is the
    // result of the search.
    ASSERT_NE(g_LobbyModel.m_dwCurrentItem, 30u);
    CLobbyWindow window;
    bool bFound = false;
    m_Driver.m_Step = [&](CMenuScreen& top, int nPass) {
        if (&top == &window) {
            if (!bFound) {
                // Set before the command is sent, because WndProc does not return until the find
                // screen has ended.
                bFound = true;
                window.WndProc(WM_COMMAND, WPARAM(IDC_LOBBY_FIND), 0);
            }
            // The path's answers: the items along it, then the entry into the last.
            Deliver();
            // The way to the item takes several exchanges, so the window keeps running until the
            // game is the current item. The limit of 200 passes ends a failed search early, and
            // the checks after DoModal then report it with the server's log.
            if (g_LobbyModel.m_dwCurrentItem == 30 || nPass > 200) window.EndDialog(2);
            return;
        }
        auto* pField = static_cast<CDDComboBox*>(top.GetDlgItem(FIND_NAME_FIELD));
        ASSERT_NE(pField, nullptr);
        // The text is set from code, so the edit-change notification that typing would bring is
        // sent by hand: the control's id in the low word, the code in the high word. Command 1
        // then confirms the screen.
        pField->SetText("bob");
        top.WndProc(WM_COMMAND, MAKEWPARAM(FIND_NAME_FIELD, CBN_EDITCHANGE), 0);
        top.WndProc(WM_COMMAND, WPARAM(1), 0);
    };
    window.DoModal();
    EXPECT_EQ(g_LobbyModel.m_dwCurrentItem, 30u) << m_Bridge.m_Log;
    // The window's tree follows: the game's node is selected, under its rooms.
    EXPECT_EQ(window.GetTree().GetSelectedItemId(), 30u);
    // The client was told the whole path, not just its last item: game 30 lies in room 20, and
    // room 20 in room 10.
    EXPECT_EQ(g_LobbyModel.m_Items[30].m_dwParentId, 20u);
    EXPECT_EQ(g_LobbyModel.m_Items[20].m_dwParentId, 10u);
    EXPECT_NE(g_LobbyModel.m_Items[30].GetMemberFlags(kOwnDpid) & LOBBYMEMBER_ROOM, 0u);
}

// A chat line from the server is packed into a wrapper and passed through the two calls named in
// the step. The window reacts only if it gets the unpacked message with the right length, and the
// user count going up by one shows that it did.
TEST_F(LobbyWindowScreensTest, AMessageInsideAWrapperReachesTheWindowWithItsSize)
{
    ASSERT_NO_FATAL_FAILURE(LogOn("room 10 0 Main hall\n", "oscar"));
    using lobbytest::operator+;
    const lobbytest::Bytes chat = lobbytest::Words({LOBBY_CHAT, kLobbyServerDpid}) + lobbytest::Text("carol logged on");
    // The wrapper is built in a buffer of the full size and then cut to its real length: 8 bytes
    // of header plus the packed count from the second word. The mask removes the other bits of
    // that word; a count of 20 would leave 28 bytes.
    std::vector<uint8_t> wrapped(kCompressedLobbyBufferSize);
    ASSERT_TRUE(BuildCompressedLobbyMessage(wrapped.data(), chat.data(), uint32_t(chat.size())));
    wrapped.resize(8 + (ReadLobbyWord(wrapped.data() + 4) & kPackedCountMask));
    CLobbyWindow window;
    const int nBefore = window.GetUserCount();
    int nAfter = 0;
    m_Driver.m_Step = [&](CMenuScreen&, int) {
        // As the lobby connection's poll hands it on: the handler unwraps it and offers the
        // inside to the screens.
        if (HandleLobbyMessage(&g_LobbyDPlay, wrapped.data(), wrapped.size(), kLobbyServerDpid, kOwnDpid))
            OfferLobbyMessageToScreens(wrapped.data(), wrapped.size(), kLobbyServerDpid, kOwnDpid, false);
        nAfter = window.GetUserCount();
        window.EndDialog(2);
    };
    window.DoModal();
    EXPECT_EQ(nAfter, nBefore + 1) << "the server's line inside the wrapper counted a player more";
    // The offered size holds only while a message is being offered; afterwards it must be back at
    // 0.
    EXPECT_EQ(GetOfferedLobbyMessageSize(), 0u);
}

// The panel on a tournament the model holds: what the window's controls show.
class LobbyWindowPanelTest : public LobbyWindowScreensTest {
protected:
    void SetUp() override
    {
        LobbyWindowScreensTest::SetUp();
        // From here on what the window sends lands in m_Sent, so these tests need no server: the
        // model is filled by hand.
        SetLobbySendStandIn(&m_Sent);
        g_LobbyModel.m_dpidOwn = kOwnDpid;
        // Assigned, not or-ed, so the state is exactly these two bits. The account bit is what the
        // banner test later takes away.
        g_LobbyModel.m_dwState = kLobbyStateLoggedOn | kLobbyStateAccount;
        g_LobbyModel.m_Users[kOwnDpid].m_strName = "oscar";
        g_LobbyModel.m_Users[kOwnDpid].m_nRank = 4;
        // The texts are fixed here so that the expected strings can be written out as literals,
        // such as "Rank: 4" from text 496 and the own user's rank above.
        for (const auto& t : std::vector<std::pair<int, const char*>>{{355, "Tournament"}, {496, "Rank"},
                                                                       {785, "of"}, {786, "Round"},
                                                                       {887, "Tournament finished"},
                                                                       {888, "Entries closed"},
                                                                       {890, "stage"},
                                                                       {891, "matches left,"},
                                                                       {892, "teams,"},
                                                                       {894, "Entries open"}})
            SetGameText(t.first, t.second);
    }
    // Puts an item into the model and hangs it under its parent; parent 0 is the top. All items
    // carry the same figures, so they differ only in flags, place and end time. The id, parent,
    // name and flags are set after SetGameInfo so that these values stand.
    void Item(uint32_t dwId, uint32_t dwParent, uint32_t dwFlags, uint32_t dwEnd = 0)
    {
        CLobbyItem& item = g_LobbyModel.m_Items[dwId];
        LobbyGameInfo info = MakeLobbyGameInfo();
        info.dwFlags = dwFlags;
        info.dwCount = 4;
        info.dwProgressA = 2;
        info.dwProgressB = 1;
        info.dwEndTime = dwEnd;
        item.SetGameInfo(reinterpret_cast<const uint8_t*>(&info), sizeof info);
        item.m_dwId = dwId;
        item.m_dwParentId = dwParent;
        item.m_strName = "item";
        item.m_dwFlags = dwFlags;
        g_LobbyModel.m_Items[dwParent].AddChild(dwId);
    }
    lobbytest::SendRecorder m_Sent;
};

// Room 10 holds the running tournament 20, with game 21 inside it, and the finished tournament 40.
// The test moves the client between them by changing the model and calling Refresh; no modal loop
// is run.
TEST_F(LobbyWindowPanelTest, ThePanelsControlsFollowTheTournament)
{
    constexpr uint32_t kRunningClosed = uint32_t(LOBBYTOURN_RUNNING) | uint32_t(LOBBYTOURN_ENTRIES_CLOSED);
    constexpr uint32_t kMayPlay = uint32_t(LOBBYMEMBER_TOURNAMENT) | uint32_t(LOBBYMEMBER_MAY_PLAY_NOW);
    // In 30 minutes (server time is lobby time here).
    const uint32_t dwEnd = GetLobbyTime(0, 30);
    Item(10, 0, LOBBYITEM_ROOM);
    Item(20, 10, LOBBYITEM_TOURNAMENT | kRunningClosed, dwEnd);
    Item(21, 20, LOBBYITEM_GAME);
    Item(40, 10, uint32_t(LOBBYITEM_TOURNAMENT) | uint32_t(LOBBYTOURN_FINISHED));
    // The 6 here is the place shown as "Tournament Rank: 6". Outside the running tournament the
    // window falls back to the user's general rank, 4.
    g_LobbyModel.m_Items[20].m_Members.push_back(LobbyMember{kOwnDpid, kMayPlay, 6, 1});
    g_LobbyModel.m_Items[21].m_Members.push_back(LobbyMember{kOwnDpid, LOBBYMEMBER_ROOM | LOBBYMEMBER_GAME, 0, 0});
    g_LobbyModel.m_Items[21].m_Members.push_back(LobbyMember{9, LOBBYMEMBER_ROOM | LOBBYMEMBER_GAME | LOBBYMEMBER_HOST, 0, 0});
    // The two rows for game 21 differ only in the host bit: a player in the game sees the panel of
    // the tournament around it, while its host sees no panel and the general rank.
    const struct {
        const char* pszWhat;
        uint32_t dwCurrent;
        uint32_t dwOwnGameBits; // the own bits in game 21
        bool bText, bTimeBar, bGamesBar;
        std::string line1, rank;
        int nTimeMax, nGamesMax, nGamesValue;
    } cases[] = {
        {"a room: no panel, the rank", 10, 0, false, false, false, "", "Rank: 4", 0, 0, 0},
        {"a running tournament of a member", 20, 0, true, true, true, "Round 1, of 2/1 stage:", "Tournament Rank: 6 ",
         3600, 4, 3},
        {"its game, played in", 21, LOBBYMEMBER_ROOM | LOBBYMEMBER_GAME, true, true, true, "Round 1, of 2/1 stage:",
         "Tournament Rank: 6 ", 3600, 4, 3},
        {"its game, hosted", 21, LOBBYMEMBER_ROOM | LOBBYMEMBER_GAME | LOBBYMEMBER_HOST, false, false, false, "",
         "Rank: 4", 0, 0, 0},
        {"a finished tournament", 40, 0, true, false, false, "Tournament finished", "Rank: 4", 0, 0, 0},
    };
    CLobbyWindow window;
    // One window serves all cases, so Refresh must also hide what an earlier case showed: the
    // hosted game comes right after the played one, whose text and bars were visible.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        // The own member entry was added above, so FindMember has something to find. A case with 0
        // bits leaves the player in the room only, not in the game.
        g_LobbyModel.m_Items[21].FindMember(kOwnDpid)->dwBits = c.dwOwnGameBits ? c.dwOwnGameBits : LOBBYMEMBER_ROOM;
        g_LobbyModel.m_dwCurrentItem = c.dwCurrent;
        window.Refresh();
        EXPECT_EQ(Shown(window, IDC_LOBBY_TOURNAMENT_TEXT), c.bText);
        EXPECT_EQ(Shown(window, IDC_LOBBY_TOURNAMENT_BAR1), c.bTimeBar);
        EXPECT_EQ(Shown(window, IDC_LOBBY_TOURNAMENT_BAR2), c.bGamesBar);
        EXPECT_EQ(Text(window, IDC_LOBBY_RANK), c.rank);
        // Only the beginning of the text is compared; what follows the first line is left open.
        if (c.bText) {
            EXPECT_EQ(Text(window, IDC_LOBBY_TOURNAMENT_TEXT).substr(0, c.line1.size()), c.line1);
        }
        auto* pTime = static_cast<ColoredGraph*>(window.GetDlgItem(IDC_LOBBY_TOURNAMENT_BAR1));
        auto* pGames = static_cast<ColoredGraph*>(window.GetDlgItem(IDC_LOBBY_TOURNAMENT_BAR2));
        if (c.bTimeBar) {
            EXPECT_EQ(pTime->GetMax(), c.nTimeMax);
            // The end lies 30 minutes ahead, which is 1800 seconds, half of the bar's 3600. The
            // clock runs on during the test, so anything from 1791 to 1800 passes.
            EXPECT_GT(pTime->GetPos(), 1790);
            EXPECT_LE(pTime->GetPos(), 1800);
        }
        if (c.bGamesBar) {
            EXPECT_EQ(pGames->GetMax(), c.nGamesMax);
            EXPECT_EQ(pGames->GetPos(), c.nGamesValue);
        }
    }
}

// The banner is made, or not, when the window is constructed, so the test builds two windows: the
// first in its own block, gone before the state changes, the second with the account bit missing.
TEST_F(LobbyWindowPanelTest, TheBannerIsOnlyInLobbyMode)
{
    {
        CLobbyWindow window;
        ASSERT_NE(window.GetBanner(), nullptr);
        EXPECT_EQ(window.GetDlgItem(IDC_LOBBY_BANNER), window.GetBanner());
        const RECT r = window.GetBanner()->m_rcWindow;
        EXPECT_EQ(std::vector<long>({r.left, r.top, r.right, r.bottom}), std::vector<long>({9, 414, 481, 478}));
    }
    g_LobbyModel.m_dwState = kLobbyStateLoggedOn;
    CLobbyWindow window;
    EXPECT_EQ(window.GetBanner(), nullptr);
    EXPECT_EQ(window.GetDlgItem(IDC_LOBBY_BANNER), nullptr);
    // An advert announced all the same is asked for, and kept, but shown by nothing.
    using lobbytest::operator+;
    const lobbytest::Bytes announce =
        lobbytest::Words({LOBBY_FILE_ANNOUNCE, 0}) + lobbytest::Text("http://ads.example/a\n20\nnot-here.qdl");
    // Drops whatever the constructor sent, so that the single message counted below is the answer
    // to the announcement.
    m_Sent.m_Sent.clear();
    window.OnNetMessage(announce.data(), announce.size(), kLobbyServerDpid);
    ASSERT_EQ(m_Sent.m_Sent.size(), 1u);
    EXPECT_EQ(m_Sent.m_Sent[0].Word(0), uint32_t(LOBBY_FILE_REQUEST));
}

TEST_F(LobbyWindowScreensTest, TheServersFilesFillTheBannerAndTheArenaTexture)
{
    const std::filesystem::path files = m_dir.Path("files");
    std::filesystem::create_directories(files);
    const std::vector<uint8_t> advert = qdlb::Encode(qdlb::StarterAdvert());
    std::ofstream(files / "advert1.qdl", std::ios::binary)
        .write(reinterpret_cast<const char*>(advert.data()), std::streamsize(advert.size()));
    // These 900 equal bytes are not a bitmap. The test follows the file's arrival, its name and
    // the path in the trace, none of which needs a picture.
    std::ofstream(files / "floor.bmp", std::ios::binary) << std::string(900, '\3');
    ASSERT_NO_FATAL_FAILURE(Start("room 10 0 Main hall\nadvert advert1.qdl 20 http://www.kolvane.example/a\n"
                                  "arena floor.bmp\n",
                                  "oscar", files.string().c_str()));
    // The window is there when the log-on's announcements come.
    g_LobbyModel.m_dwState |= kLobbyStateLoggedOn;
    CLobbyWindow window;
    ASSERT_NE(window.GetBanner(), nullptr);
    std::vector<int> frames;
    m_Driver.m_Step = [&](CMenuScreen&, int nPass) {
        // The log-on happens in the first pass, when the window is already running, so the
        // announcements it sets off reach a window that can ask for the files.
        if (nPass == 1) {
            m_Bridge.LogOn("oscar");
            g_LobbyModel.m_dwState |= kLobbyStateAccount | kLobbyStateTcpip;
        }
        // The announcements, the window's requests and the files they bring.
        Deliver();
        // Notes a frame only when it differs from the last one noted, since one frame may stay up
        // for several passes. Nothing is noted before the picture has arrived.
        if (window.GetBanner()->HasPicture() && (frames.empty() || frames.back() != window.GetBanner()->ShownFrame()))
            frames.push_back(window.GetBanner()->ShownFrame());
        // The clock is moved on by hand in each pass, so the animation advances without the test
        // waiting in real time.
        PlatformAdvanceClock(50);
        // Three noted frames are enough to show the animation; the limit of 400 passes ends the
        // window if the files never come.
        if (frames.size() >= 3 || nPass > 400) window.EndDialog(2);
    };
    window.DoModal();
    EXPECT_TRUE(LobbyFileExists("advert1.qdl"));
    EXPECT_TRUE(LobbyFileExists("floor.bmp"));
    EXPECT_STREQ(GetArenaTexture(), "floor.bmp");
    // The next match's level set-up covers its arena with it.
    const std::string traced = DebugTextAfterTheFrontEnd([] { LoadStadiumModels(1.0f, 1.0f); });
    EXPECT_NE(traced.find("Alternate Stadium Texture from: " + GetLobbyFilePath("floor.bmp")), std::string::npos)
        << traced;
    // Releases the scene that the level set-up above has built, before the test goes on.
    FreeLandscapeScene();
    EXPECT_EQ(window.GetBanner()->FrameCount(), 3) << m_Bridge.m_Log;
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2})) << "the banner animates";
    EXPECT_STREQ(window.GetBanner()->GetLink(), "http://www.kolvane.example/a");
    // A click on it opens its link.
    window.GetBanner()->WndProc(WM_LBUTTONDOWN, MK_LBUTTON, 0);
    // The recording opener installed in SetUp takes the link, so no browser starts; the list must
    // hold exactly one entry for the one click.
    EXPECT_EQ(m_Opener.m_Opened, (std::vector<std::string>{"http://www.kolvane.example/a"}));
}

} // namespace
