// The lobby's main window in this process on the set-up screens' bench, on the lobby model as
// the handler leaves it: the tree of rooms, games and tournaments (what it shows, which icon,
// what selecting sends), the command buttons of each situation, the member lines, the players
// online, the chat line's message and the item path of a found player.
#include "../setup/SetupScreenTest.h"

#include "LobbyTestSupport.h"

#include "lobby/LobbyGameInfo.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbyTree.h"
#include "lobby/LobbyWindow.h"
#include "net/NetDPlay.h"
#include "shell/TraceFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using lobbytest::SendRecorder;
using lobbytest::SentMessage;
using lobbytest::operator+;

// The player id the fixture logs on with. The tests give other players 8, 9, or numbers from 100
// and 200 up, so that they never collide with it.
constexpr uint32_t kOwn = 7;
// Shifts an unsigned 1, so bit 31 is well defined; n has to stay within 0 to 31. For example
// kBit(20) is 0x100000 and kBit(24) is 0x1000000, the hex forms some tests use for the same flags.
constexpr uint32_t kBit(int n) { return 1u << n; }

// Fixture for a window that reads its situation from the global g_LobbyModel and talks to the
// server through the lobby's send function. A test fills the model with Item, SetBlockWord and
// Member, then calls Window(), which builds the window from the model at that moment, and finally
// reads the controls or the messages caught in m_Sent. Later changes to the model reach an
// existing window through Refresh or a message, so the order of these steps matters.
class LobbyWindowTest : public SetupScreenTest {
public:
    void SetUp() override
    {
        SetupScreenTest::SetUp();
        // The model is global and outlives a test, so it is replaced whole before the own user and
        // the state bits are filled in.
        g_LobbyModel = CLobbyModel();
        g_LobbyModel.m_dpidOwn = kOwn;
        // Logged on over TCP/IP is the default for the tests here. One that needs another state
        // overwrites it before its first call of Window().
        g_LobbyModel.m_dwState = kLobbyStateLoggedOn | kLobbyStateAccount | kLobbyStateTcpip;
        g_LobbyModel.m_Users[kOwn].m_strName = "alice";
        SetLobbySendStandIn(&m_Sent);
        // The trace is switched on so that a test can look for a line in it. Its former setting is
        // kept, as g_BugTrace is shared with the other tests of the process.
        m_bSavedTrace = g_BugTrace.m_bEnabled;
        g_BugTrace.m_bEnabled = true;
        g_BugTrace.m_Lines.clear();
    }
    void TearDown() override
    {
        // The window goes first, while the model it reads and the recorder it sends to are still
        // in place. The base class ends its own set-up last, in the reverse order of SetUp.
        m_pWindow.reset();
        SetLobbySendStandIn(nullptr);
        g_LobbyModel = CLobbyModel();
        g_BugTrace.m_Lines.clear();
        g_BugTrace.m_bEnabled = m_bSavedTrace;
        SetupScreenTest::TearDown();
    }
    // An item of the model as the server's records leave it; with a block its flags are the
    // block's.
    CLobbyItem& Item(uint32_t dwId, uint32_t dwParent, const char* pszName, uint32_t dwFlags,
                     std::vector<uint32_t> children = {}, bool bBlock = true)
    {
        // Creates the entry or takes the existing one, so a second call for the same id overwrites
        // the item.
        CLobbyItem& item = g_LobbyModel.m_Items[dwId];
        // Without a block the item is one whose details the server has not sent yet: it has an id,
        // perhaps a name, but no settings. Several tests need exactly that state.
        if (bBlock) {
            LobbyGameInfo info = MakeLobbyGameInfo();
            info.dwFlags = dwFlags;
            item.SetGameInfo(reinterpret_cast<const uint8_t*>(&info), sizeof info);
        }
        // Written after SetGameInfo, so that the arguments stand whatever the block has set in the
        // item.
        item.m_dwId = dwId;
        item.m_dwParentId = dwParent;
        item.m_strName = pszName;
        item.m_dwFlags = dwFlags;
        // Replaces the whole list. A parent therefore has to be set up before its children:
        // calling Item for it afterwards would drop the children that had linked themselves in.
        item.m_Children = std::move(children);
        // A parent of 0 means the top level, and such an item is not linked here. Tests that need
        // it in the tree fill m_Items[0].m_Children themselves, which also fixes the order at the
        // top.
        if (dwParent) {
            auto& siblings = g_LobbyModel.m_Items[dwParent].m_Children;
            // An id already listed is not added again, so calling Item twice makes no duplicate. A
            // test that wants one pushes it by hand.
            if (std::find(siblings.begin(), siblings.end(), dwId) == siblings.end()) siblings.push_back(dwId);
        }
        return item;
    }
    void SetBlockWord(uint32_t dwId, size_t at, uint32_t dw)
    {
        // The offset counts bytes from the start of the block, not words. Nothing is checked here:
        // the item must have been made with a block, and the word must fit inside it.
        WriteLobbyWord(g_LobbyModel.m_Items[dwId].m_Block.data() + at, dw);
    }
    void Member(uint32_t dwItem, uint32_t dpid, uint32_t dwBits, int nValueB = 0)
    {
        CLobbyItem& item = g_LobbyModel.m_Items[dwItem];
        // With true the bits are added to those the member has; with false they are taken away,
        // which the host test uses. The lookup after it is not checked for null and relies on this
        // call having entered the player.
        item.UpdateMember(dpid, dwBits, true);
        // For a member of a tournament this is the number of games already played, which the
        // button tests weigh against the limit in the tournament's block.
        item.FindMember(dpid)->nValueB = nValueB;
    }
    CLobbyWindow& Window()
    {
        // Built at the first call and kept until m_pWindow is reset. Tests that run through
        // several models reset it before each one, since otherwise they would go on looking at the
        // window of the former model.
        if (!m_pWindow) m_pWindow = std::make_unique<CLobbyWindow>();
        return *m_pWindow;
    }
    std::vector<int> VisibleCommands()
    {
        std::vector<int> ids;
        // The ids are in ascending order, so the result is sorted and can be compared directly
        // with the output of With. A button outside this list would go unnoticed. A control that
        // does not exist counts as not visible.
        for (int nId : {2, 1010, 1011, 1012, 1014, 1015, 1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1024})
            if (CDDWindow* p = Window().GetDlgItem(nId); p && (p->GetStyle() & WS_VISIBLE)) ids.push_back(nId);
        return ids;
    }
    std::vector<uint32_t> SentTypes() const
    {
        std::vector<uint32_t> types;
        // Word takes a byte offset; the first four bytes of a message hold its type.
        for (const SentMessage& m : m_Sent.m_Sent) types.push_back(m.Word(0));
        return types;
    }
    // The tree's nodes depth first: "id:icon" with the depth's indent.
    std::string TreeText()
    {
        std::string text;
        CDDTreeView* pView = static_cast<CDDTreeView*>(Window().GetDlgItem(IDC_LOBBY_TREE));
        // Held in a std::function because the lambda calls itself by name for the children. The
        // root handed in first is not printed itself, so its children stand at depth 0.
        std::function<void(CDDTreeItem*, int)> walk = [&](CDDTreeItem* pNode, int nDepth) {
            for (CDDTreeItem* p = pView->GetChildItem(pNode); p; p = pView->GetNextSiblingItem(p)) {
                // lParam carries the item's id and iImage its icon. Game 11 with icon 3 at depth 1
                // gives "  11:3 Open game (0)", where the count in brackets is already part of the
                // node's text.
                text += std::string(size_t(2 * nDepth), ' ') + std::to_string(p->item.lParam) + ":" +
                        std::to_string(p->item.iImage) + " " + (p->item.pszText ? p->item.pszText : "") + "\n";
                walk(p, nDepth + 1);
            }
        };
        walk(pView->GetRootItem(), 0);
        return text;
    }
    CDDTreeView* TreeView() { return static_cast<CDDTreeView*>(Window().GetDlgItem(IDC_LOBBY_TREE)); }

    // Declared before the window, so it would outlive the window even without the reset in
    // TearDown.
    SendRecorder m_Sent;
    std::unique_ptr<CLobbyWindow> m_pWindow;
    bool m_bSavedTrace = false;
};

// ---- The tree ------------------------------------------------------------------------------

TEST_F(LobbyWindowTest, TreeNotLoggedOnStaysEmptyAndSendsNothing)
{
    g_LobbyModel.m_dwState = 0;
    Item(10, 0, "Lounge", LOBBYITEM_ROOM);
    // Lists the room at the top, so that an empty tree can come only from the state and not from
    // an item nobody refers to.
    g_LobbyModel.m_Items[0].m_Children = {10};
    Window().GetTree().Refresh();
    EXPECT_EQ(TreeText(), "");
    EXPECT_EQ(Window().GetMemberList()->GetCount(), 0);
    EXPECT_TRUE(m_Sent.m_Sent.empty());
}

// Covers the ways a server's child lists can mislead the tree: an id listed twice, a game to be
// left out, and a list that leads back to its own ancestor. Following that last one without a
// check would recurse without end.
TEST_F(LobbyWindowTest, TreeShowsItemsOnceWithoutHiddenGamesAndStopsAtACycle)
{
    g_LobbyModel.m_Items[0].m_Children = {10, 20};
    Item(10, 0, "Lounge", LOBBYITEM_ROOM);
    Item(11, 10, "Open game", LOBBYITEM_GAME | kBit(20));
    Item(12, 10, "Hidden game", LOBBYITEM_GAME | kBit(21));
    // Listed twice among the room's members.
    g_LobbyModel.m_Items[10].m_Children.push_back(11);
    // The number in brackets is this field and not the length of the member list: no member is
    // entered, yet the node reads "Lounge (3)".
    g_LobbyModel.m_Items[10].m_dwMemberCount = 3;
    Item(20, 0, "Cup", LOBBYITEM_TOURNAMENT | kBit(2) | kBit(26) | kBit(31));
    // A room inside the cup that lists the cup again: the path is not followed back up.
    Item(21, 20, "", LOBBYITEM_ROOM, {20});
    Window();
    // Building the window may already have sent and traced something. Both records are emptied so
    // that the checks below see what this one Refresh did.
    m_Sent.m_Sent.clear();
    g_BugTrace.m_Lines.clear();
    Window().GetTree().Refresh();
    // The hidden game 12 is absent and game 11 stands once. The room without a name shows two
    // blanks: one comes from TreeText, the other belongs to the text " (0)".
    EXPECT_EQ(TreeText(), "10:0 Lounge (3)\n"
                          "  11:3 Open game (0)\n"
                          "20:9 Cup (0)\n"
                          "  21:0  (0)\n");
    ASSERT_EQ(m_Sent.m_Sent.size(), 1u);
    EXPECT_EQ(m_Sent.m_Sent[0].bytes, lobbytest::Words({LOBBY_TREE_REQUEST, kOwn, 0, 1, 0, 0}));
    bool bTraced = false;
    // Looks for a part of the message in any of the lines, so other trace output does not disturb
    // the test.
    for (const std::string& line : g_BugTrace.m_Lines) bTraced |= line.find("on its own path") != std::string::npos;
    EXPECT_TRUE(bTraced);
}

// Pins which flag wins when several are set. Among tournaments bit 25 goes with icons 11 to 13,
// bit 26 beats bit 31 (9, not 6) and bit 30 beats bit 31 (7, not 6). A separate picture for the
// selected state exists for rooms and for items without flags: 0 turns into 1.
TEST_F(LobbyWindowTest, TreeIconsOfTheItemFlags)
{
    const struct {
        uint32_t dwFlags;
        int nIcon, nSelected;
    } cases[] = {
        {LOBBYITEM_ROOM, 0, 1},
        {0, 0, 1},
        {LOBBYITEM_GAME, 2, 2},
        {LOBBYITEM_GAME | kBit(20), 3, 3},
        {LOBBYITEM_GAME | kBit(20) | kBit(21), 4, 4},
        {LOBBYITEM_TOURNAMENT, 5, 5},
        {LOBBYITEM_TOURNAMENT | kBit(31), 6, 6},
        {LOBBYITEM_TOURNAMENT | kBit(30) | kBit(31), 7, 7},
        {LOBBYITEM_TOURNAMENT | kBit(24), 8, 8},
        {LOBBYITEM_TOURNAMENT | kBit(26) | kBit(31), 9, 9},
        {LOBBYITEM_TOURNAMENT | kBit(24) | kBit(30), 10, 10},
        {LOBBYITEM_TOURNAMENT | kBit(25) | kBit(24), 11, 11},
        {LOBBYITEM_TOURNAMENT | kBit(25) | kBit(31), 12, 12},
        {LOBBYITEM_TOURNAMENT | kBit(25) | kBit(30), 13, 13},
        // A tournament that is a game as well is drawn as a tournament.
        {LOBBYITEM_TOURNAMENT | LOBBYITEM_GAME | kBit(21), 5, 5},
    };
    for (const auto& c : cases) {
        const LobbyTreeIcons icons = GetLobbyTreeIcons(c.dwFlags);
        EXPECT_EQ(icons.nIcon, c.nIcon) << std::hex << c.dwFlags;
        EXPECT_EQ(icons.nSelected, c.nSelected) << std::hex << c.dwFlags;
    }
    // The numbers above are positions in the tree's image list, so the list has to hold the full
    // count for them to show the right picture.
    EXPECT_EQ(Window().GetTree().GetIcons().GetCount(), kLobbyTreeIconCount);
}

TEST_F(LobbyWindowTest, SelectingANodeEntersItsItemAndReselectingSendsNothing)
{
    g_LobbyModel.m_Items[0].m_Children = {10, 30};
    Item(10, 0, "Lounge", LOBBYITEM_ROOM);
    Item(30, 0, "", LOBBYITEM_ROOM, {}, false);
    // Set before the window is made: the tree then selects this item's node while it is built,
    // without the user doing anything.
    g_LobbyModel.m_dwCurrentItem = 10;
    Window();
    CDDTreeItem* pLounge = Window().GetTree().FindNode(nullptr, 10);
    ASSERT_NE(pLounge, nullptr);
    EXPECT_EQ(TreeView()->GetSelectedItem(), pLounge);
    m_Sent.m_Sent.clear();
    // The current item's node reported selected again: nothing.
    NMHDR changed{};
    changed.code = UINT(TVN_SELCHANGED);
    // Rebuilding the tree selects nodes too. If the node of the current item led to another entry,
    // a mere refresh would send the server requests again.
    EXPECT_EQ(Window().GetTree().OnNotify(IDC_LOBBY_TREE, &changed), 0);
    EXPECT_TRUE(m_Sent.m_Sent.empty());
    // Another node: in, the server told (no name, no block: state flags 0x4 | 0x1 | 0x8).
    TreeView()->SelectItem(Window().GetTree().FindNode(nullptr, 30));
    // The selection alone makes the item current, through the notification that SelectItem raises;
    // the test calls no handler for it.
    EXPECT_EQ(g_LobbyModel.m_dwCurrentItem, 30u);
    // The order counts: first the entry into the item, then the request for what lies under it.
    ASSERT_EQ(m_Sent.m_Sent.size(), 2u);
    EXPECT_EQ(m_Sent.m_Sent[0].bytes, lobbytest::Words({LOBBY_ENTER, 30, kOwn}));
    EXPECT_EQ(m_Sent.m_Sent[1].bytes, lobbytest::Words({LOBBY_TREE_REQUEST, kOwn, 30, 1, 0, 0xD}));
    EXPECT_EQ(m_Sent.m_Sent[0].to, DPID(1));
    // A double click changes nothing.
    NMHDR hdr{};
    hdr.code = UINT(NM_DBLCLK);
    // -1 is the answer for the double click, while the selection above gave 0. A null header is
    // answered with 0 instead of being read.
    EXPECT_EQ(Window().GetTree().OnNotify(IDC_LOBBY_TREE, &hdr), -1);
    EXPECT_EQ(Window().GetTree().OnNotify(IDC_LOBBY_TREE, nullptr), 0);
}

// ---- The buttons ---------------------------------------------------------------------------

// The common buttons: Clans, Find, Downloads (over TCP/IP).
std::vector<int> With(std::vector<int> ids)
{
    // Sorted because VisibleCommands returns ascending ids and the vectors are compared element by
    // element. With({2, 1022}) becomes 2, 1020, 1022, 1023, 1024.
    ids.insert(ids.end(), {1020, 1023, 1024});
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Runs a table of user rights and model states through one window each. It checks the situation
// number first, which comes from the model alone, and then the exact set of visible buttons, so a
// button too many fails as well as one too few.
TEST_F(LobbyWindowTest, ButtonsOfEachSituation)
{
    constexpr uint32_t R = LOBBYUSER_CREATES_ROOMS, G = LOBBYUSER_CREATES_GAMES, P = LOBBYUSER_MAY_PLAY;
    // Bits 21, 24 and 26 of the item's flags, the same bits the tree's icons depend on.
    constexpr uint32_t kGameClosed = 0x200000, kRunning = 0x1000000, kClosed = 0x4000000;
    struct Case {
        const char* pszWhat;
        uint32_t dwUser;
        std::function<void(LobbyWindowTest&)> setUp;
        int nSituation;
        std::vector<int> visible;
    };
    // Room 10 in the top; tournament 20 with game 21; game 11 in the room, of 4 players.
    auto Room = [](LobbyWindowTest& t, uint32_t dwFlags) {
        t.Item(10, 0, "Lounge", LOBBYITEM_ROOM | dwFlags);
        g_LobbyModel.m_dwCurrentItem = 10;
    };
    auto Game = [](LobbyWindowTest& t, uint32_t dwFlags, int nPlayers, uint32_t dwOwnBits) {
        t.Item(10, 0, "Lounge", LOBBYITEM_ROOM);
        t.Item(11, 10, "Game", LOBBYITEM_GAME | dwFlags);
        // The word at byte 92 is the game's number of players. With 4 here, the case with four
        // others is full and offers no 1016, while the case with one other does.
        t.SetBlockWord(11, 92, 4);
        // Ids from 100 up keep these players apart from kOwn.
        for (int i = 0; i < nPlayers; ++i) t.Member(11, 100 + i, LOBBYMEMBER_ROOM | LOBBYMEMBER_GAME);
        // With no bits the own player gets no entry at all, which is a different state from being
        // listed in the room without playing.
        if (dwOwnBits) t.Member(11, kOwn, dwOwnBits);
        g_LobbyModel.m_dwCurrentItem = 11;
    };
    auto Tournament = [](LobbyWindowTest& t, uint32_t dwFlags, uint32_t dwOwnBits, int nPlayed) {
        t.Item(20, 0, "Cup", LOBBYITEM_TOURNAMENT | dwFlags);
        // The word at byte 136 is the number of games a member may play. Having played 1 of 3
        // leaves 1011 visible and 3 of 3 removes it. The member bit 0x20 lowers the limit by one,
        // so 2 played are then enough to remove it.
        t.SetBlockWord(20, 136, 3);
        if (dwOwnBits) t.Member(20, kOwn, dwOwnBits, nPlayed);
        g_LobbyModel.m_dwCurrentItem = 20;
    };
    auto CupGame = [Tournament](LobbyWindowTest& t, uint32_t dwCup, uint32_t dwOwnCup, int nPlayed, int nPlayers,
                                uint32_t dwOwnGame) {
        // The tournament has to come first: its Item call replaces the list of children, to which
        // the game then adds itself.
        Tournament(t, dwCup, dwOwnCup, nPlayed);
        t.Item(21, 20, "Cup game", LOBBYITEM_GAME);
        t.SetBlockWord(21, 92, 2);
        for (int i = 0; i < nPlayers; ++i) t.Member(21, 100 + i, LOBBYMEMBER_ROOM | LOBBYMEMBER_GAME);
        if (dwOwnGame) t.Member(21, kOwn, dwOwnGame);
        // Overrides the current item that Tournament has just set to 20, so the situation is that
        // of the game inside the cup.
        g_LobbyModel.m_dwCurrentItem = 21;
    };
    constexpr uint32_t kIn = LOBBYMEMBER_ROOM | LOBBYMEMBER_GAME, kHost = kIn | LOBBYMEMBER_HOST;
    // 0x40 is the standing bit of a tournament member. Together with a count of games below the
    // limit it lets the member join a cup game.
    constexpr uint32_t kCup = LOBBYMEMBER_TOURNAMENT | 0x40;
    // The situations are 0 for nowhere or an item without a block, 1 for a room, 2 for a room of
    // tournaments (0x1000), 3 for a tournament, 4 for a game and 5 for a game of a tournament.
    // Button 2 is Back. In the running tournament a member gets 1019 and 1021, and 1022 is gone.
    const std::vector<Case> cases = {
        {"nowhere", R | G | P, [](LobbyWindowTest&) {}, 0, With({2, 1022})},
        {"an item without a block", R | G | P,
         [](LobbyWindowTest& t) {
             // The item exists and is the current one, yet without its block the window cannot
             // tell what it is and treats the user as being nowhere.
             t.Item(10, 0, "Lounge", LOBBYITEM_ROOM, {}, false);
             g_LobbyModel.m_dwCurrentItem = 10;
         },
         0, With({2, 1022})},
        {"a room, user 0x2", R, [Room](LobbyWindowTest& t) { Room(t, 0); }, 1, With({2, 1010, 1012, 1022})},
        {"a room, user 0x20", G, [Room](LobbyWindowTest& t) { Room(t, 0); }, 1, With({2, 1011, 1012, 1022})},
        {"a room without games, user 0x20", G, [Room](LobbyWindowTest& t) { Room(t, 0x10); }, 1,
         With({2, 1012, 1022})},
        {"a room, user 0x40", P, [Room](LobbyWindowTest& t) { Room(t, 0); }, 1, With({2, 1012, 1022})},
        {"a room of tournaments, user 0x2", R, [Room](LobbyWindowTest& t) { Room(t, 0x1000); }, 2,
         With({2, 1010, 1012, 1015, 1022})},
        {"a room of tournaments, user 0x20", G, [Room](LobbyWindowTest& t) { Room(t, 0x1000); }, 2,
         With({2, 1012, 1022})},
        {"an open tournament, not a member", P, [Tournament](LobbyWindowTest& t) { Tournament(t, 0, 0, 0); }, 3,
         With({2, 1012, 1018, 1022})},
        {"a closed tournament, not a member", P,
         [Tournament](LobbyWindowTest& t) { Tournament(t, kClosed, 0, 0); }, 3, With({2, 1012, 1022})},
        {"a running tournament, member with games to play", G | P,
         [Tournament](LobbyWindowTest& t) { Tournament(t, kRunning, kCup, 1); }, 3,
         With({2, 1011, 1012, 1019, 1021})},
        {"a running tournament, member who played them all", G | P,
         [Tournament](LobbyWindowTest& t) { Tournament(t, kRunning, kCup, 3); }, 3,
         With({2, 1012, 1019, 1021})},
        {"a running tournament, member one game less", G | P,
         [Tournament](LobbyWindowTest& t) { Tournament(t, kRunning, kCup | 0x20, 2); }, 3,
         With({2, 1012, 1019, 1021})},
        {"a game, user 0x40 outside it", P, [Game](LobbyWindowTest& t) { Game(t, 0, 1, LOBBYMEMBER_ROOM); }, 4,
         With({2, 1012, 1016, 1022})},
        {"a full game, user 0x40 outside it", P, [Game](LobbyWindowTest& t) { Game(t, 0, 4, LOBBYMEMBER_ROOM); }, 4,
         With({2, 1012, 1022})},
        {"a closed game, user 0x40 outside it", P,
         [Game](LobbyWindowTest& t) { Game(t, kGameClosed, 1, LOBBYMEMBER_ROOM); }, 4, With({2, 1012, 1022})},
        {"a game, user 0x40 in it: no Back", P, [Game](LobbyWindowTest& t) { Game(t, 0, 1, kIn); }, 4,
         With({1017, 1022})},
        {"a game in progress, user 0x40 in it", P, [Game](LobbyWindowTest& t) { Game(t, 0x100000, 1, kIn); }, 4,
         With({2, 1022})},
        {"a game, user without 0x40: no Back", R | G, [Game](LobbyWindowTest& t) { Game(t, 0, 1, LOBBYMEMBER_ROOM); },
         4, With({1012, 1022})},
        {"a cup game, member who may play, outside it", P,
         [CupGame](LobbyWindowTest& t) { CupGame(t, kRunning, kCup, 0, 1, LOBBYMEMBER_ROOM); }, 5,
         With({1012, 1016, 1022})},
        {"a cup game, member who played them all", P,
         [CupGame](LobbyWindowTest& t) { CupGame(t, kRunning, kCup, 3, 1, LOBBYMEMBER_ROOM); }, 5,
         With({1012, 1022})},
        {"a cup game, member in it: Back", P,
         [CupGame](LobbyWindowTest& t) { CupGame(t, kRunning, kCup, 0, 0, kIn); }, 5, With({2, 1017, 1022})},
        {"a full cup game, its host: Start", P,
         [CupGame](LobbyWindowTest& t) { CupGame(t, kRunning, kCup, 0, 1, kHost); }, 5,
         With({2, 1014, 1017, 1022})},
        {"a cup game, not a member", P,
         [CupGame](LobbyWindowTest& t) { CupGame(t, kRunning, 0, 0, 1, LOBBYMEMBER_ROOM); }, 5,
         With({1012, 1018, 1022})},
        {"a cup game of a closed cup, not a member", P,
         [CupGame](LobbyWindowTest& t) { CupGame(t, kRunning | kClosed, 0, 0, 1, LOBBYMEMBER_ROOM); }, 5,
         With({1012, 1022})},
        {"a cup game, user without 0x40", G,
         [CupGame](LobbyWindowTest& t) { CupGame(t, kRunning, 0, 0, 1, LOBBYMEMBER_ROOM); }, 5, With({1012, 1022})},
    };
    for (const Case& c : cases) {
        // The old window is dropped before the items it shows are cleared; VisibleCommands builds
        // a new one from the state the case sets up.
        m_pWindow.reset();
        g_LobbyModel.m_Items.clear();
        g_LobbyModel.m_dwCurrentItem = 0;
        // Assigned and not added, so no right is carried over from the case before.
        g_LobbyModel.m_Users[kOwn].m_dwFlags = c.dwUser;
        c.setUp(*this);
        EXPECT_EQ(GetLobbySituation(), c.nSituation) << c.pszWhat;
        EXPECT_EQ(VisibleCommands(), c.visible) << c.pszWhat;
    }
}

// The host counts as a player, so the number in the game is nOthers plus one. Without flags two
// players may start but three may not, although the game is made for four; with 0x1000 or 0x2000
// it takes exactly four.
TEST_F(LobbyWindowTest, StartGameOnlyAtTheExactPlayerCount)
{
    g_LobbyModel.m_Users[kOwn].m_dwFlags = LOBBYUSER_MAY_PLAY;
    // Without 0x1000 or 0x2000 two players start a game of four; with one of them all four.
    const struct {
        uint32_t dwFlags;
        int nOthers;
        bool bStart;
    } cases[] = {{0, 0, false},      {0, 1, true},       {0, 2, false},      {0x1000, 1, false},
                 {0x1000, 3, true},  {0x2000, 2, false}, {0x2000, 3, true}};
    for (const auto& c : cases) {
        m_pWindow.reset();
        g_LobbyModel.m_Items.clear();
        Item(10, 0, "Lounge", LOBBYITEM_ROOM);
        Item(11, 10, "Game", LOBBYITEM_GAME | c.dwFlags);
        SetBlockWord(11, 92, 4);
        Member(11, kOwn, LOBBYMEMBER_ROOM | LOBBYMEMBER_GAME | LOBBYMEMBER_HOST);
        for (int i = 0; i < c.nOthers; ++i) Member(11, 100 + i, LOBBYMEMBER_ROOM | LOBBYMEMBER_GAME);
        g_LobbyModel.m_dwCurrentItem = 11;
        const std::vector<int> visible = VisibleCommands();
        EXPECT_EQ(std::count(visible.begin(), visible.end(), 1014), c.bStart ? 1 : 0)
            << std::hex << c.dwFlags << " with " << c.nOthers;
    }
    // The host's Start sends 3027; a guest's sends nothing.
    m_Sent.m_Sent.clear();
    // Works on what the last case of the loop left behind: flag 0x2000, the own player as host and
    // three others, thus a game that may start.
    DDSendMessage(&Window(), WM_COMMAND, IDC_LOBBY_START_GAME, 0);
    EXPECT_EQ(SentTypes(), std::vector<uint32_t>{LOBBY_START_GAME});
    // The model changes but the window is not refreshed. Nothing may be sent all the same, so the
    // command itself has to look at the host bit and cannot rely on the button being hidden.
    g_LobbyModel.m_Items[11].UpdateMember(kOwn, LOBBYMEMBER_HOST, false);
    m_Sent.m_Sent.clear();
    DDSendMessage(&Window(), WM_COMMAND, IDC_LOBBY_START_GAME, 0);
    EXPECT_TRUE(m_Sent.m_Sent.empty());
}

TEST_F(LobbyWindowTest, RequestsOfTheJoinAndLeaveButtons)
{
    Item(20, 0, "Cup", LOBBYITEM_TOURNAMENT);
    Item(21, 20, "Cup game", LOBBYITEM_GAME);
    g_LobbyModel.m_dwCurrentItem = 21;
    Window();
    m_Sent.m_Sent.clear();
    // The commands are sent straight to the window, whether or not their buttons are visible, to
    // see which item id each request carries.
    for (int nId : {IDC_LOBBY_JOIN_GAME, IDC_LOBBY_LEAVE_GAME, IDC_LOBBY_JOIN_TOURNAMENT, IDC_LOBBY_LEAVE_TOURNAMENT})
        DDSendMessage(&Window(), WM_COMMAND, WPARAM(nId), 0);
    ASSERT_EQ(m_Sent.m_Sent.size(), 4u);
    EXPECT_EQ(m_Sent.m_Sent[0].bytes, lobbytest::Words({LOBBY_JOIN_GAME, 21, kOwn}));
    EXPECT_EQ(m_Sent.m_Sent[1].bytes, lobbytest::Words({LOBBY_LEAVE_GAME, 21, kOwn}));
    // From a game of a tournament, the tournament is joined.
    EXPECT_EQ(m_Sent.m_Sent[2].bytes, lobbytest::Words({LOBBY_JOIN_TOURNAMENT, 20, kOwn}));
    // Unlike the join above it, leaving names the current item, the game 21, and not the
    // tournament 20.
    EXPECT_EQ(m_Sent.m_Sent[3].bytes, lobbytest::Words({LOBBY_LEAVE_TOURNAMENT, 21, kOwn}));
    for (const SentMessage& m : m_Sent.m_Sent) {
        EXPECT_EQ(m.to, DPID(1));
        EXPECT_EQ(m.dwFlags, 0u);
    }
}

TEST_F(LobbyWindowTest, IpxHasNoDownloadsButton)
{
    // Leaves out the TCP/IP bit that SetUp has set. This must happen before the first Window(),
    // since the control is made or left out when the window is built.
    g_LobbyModel.m_dwState = kLobbyStateLoggedOn | kLobbyStateAccount;
    Item(10, 0, "Lounge", LOBBYITEM_ROOM);
    g_LobbyModel.m_dwCurrentItem = 10;
    EXPECT_EQ(Window().GetDlgItem(IDC_LOBBY_DOWNLOADS), nullptr);
    // A refresh sets the buttons anew; it has to cope with the absent control and must not create
    // it.
    Window().Refresh();
    EXPECT_EQ(Window().GetDlgItem(IDC_LOBBY_DOWNLOADS), nullptr);
    // Written out in full because With would add 1020, the Downloads button.
    EXPECT_EQ(VisibleCommands(), (std::vector<int>{2, 1012, 1022, 1023, 1024}));
}

TEST_F(LobbyWindowTest, DownloadsAddressFollowsTheSetting)
{
    EXPECT_EQ(GetLobbyDownloadAddress(), "http://www.kolvane.example/scripts/redir.dll?download=1");
    // The setting brings its own scheme and a slash at the end. Both are kept, and the path is
    // joined to it with a single slash.
    WriteIniString("Lobby", "DownloadServer", "https://files.example/");
    EXPECT_EQ(GetLobbyDownloadAddress(), "https://files.example/scripts/redir.dll?download=1");
}

// ---- Members, players online, chat ---------------------------------------------------------------

TEST_F(LobbyWindowTest, MemberLinesWithPingsRanksAndOrder)
{
    Item(10, 0, "Lounge", LOBBYITEM_ROOM);
    g_LobbyModel.m_dwCurrentItem = 10;
    CLobbyUser& own = g_LobbyModel.m_Users[kOwn];
    own.m_nRank = 3;
    own.m_dwFlags = LOBBYUSER_PINGED;
    CLobbyUser& bob = g_LobbyModel.m_Users[8];
    bob.m_strName = "bob";
    bob.m_nRank = 12;
    bob.m_dwFlags = LOBBYUSER_PINGED;
    // Twenty equal values, so that the average comes to 50.
    for (int i = 0; i < 20; ++i) bob.AddPing(50);
    CLobbyUser& carol = g_LobbyModel.m_Users[9];
    carol.m_strName = "carol";
    carol.m_nRank = 1;
    carol.AddPing(10);
    Member(10, kOwn, LOBBYMEMBER_ROOM);
    Member(10, 8, LOBBYMEMBER_ROOM);
    Member(10, 9, LOBBYMEMBER_ROOM);
    // Not present in the room: no line.
    Member(10, 5, LOBBYMEMBER_GAME);
    const std::vector<LobbyMemberLine> lines = BuildLobbyMemberLines();
    ASSERT_EQ(lines.size(), 3u);
    // Carol is not pinged: her average counts as 0 and her line has a blank in front.
    EXPECT_EQ(lines[0].strText, " carol (#1)");
    EXPECT_EQ(lines[1].strText, "alice (#3)");
    EXPECT_EQ(lines[2].strText, "bob (#12) (50ms)");
    EXPECT_EQ(lines[2].dpid, 8u);
    EXPECT_EQ(Window().GetMemberList()->GetCount(), 3);
    EXPECT_STREQ(Window().GetMemberList()->GetItemText(2), "bob (#12) (50ms)");
    // A game in progress shows no pings.
    g_LobbyModel.m_Items[10].m_dwFlags = LOBBYITEM_GAME | 0x100000;
    // Bob moves from the last place to the first: his 50 ms are neither shown nor used for the
    // order while the game is in progress.
    EXPECT_EQ(BuildLobbyMemberLines()[0].strText, " bob (#12)");
    EXPECT_EQ(BuildLobbyMemberLines()[2].strText, "*alice (#3)");
    // A full room: 128 lines, none dropped.
    for (uint32_t dpid = 200; dpid < 200 + 125; ++dpid) Member(10, dpid, LOBBYMEMBER_ROOM);
    Window().Refresh();
    EXPECT_EQ(Window().GetMemberList()->GetCount(), 128);
}

// The roles come from the user's flags, the user's bits in the current item and those in the
// tournament above it. GetLineIcons takes just the player's id and reads the rest from the model,
// so changing the current item changes the answer for the same player.
TEST_F(LobbyWindowTest, MemberIconsOfRolesAndFlags)
{
    Item(20, 0, "Cup", LOBBYITEM_TOURNAMENT | 0x1000000);
    Item(21, 20, "Cup game", LOBBYITEM_GAME);
    g_LobbyModel.m_Users[8].m_nCountry = 826;
    g_LobbyModel.m_Users[8].m_dwFlags = LOBBYUSER_CREATES_ROOMS;
    Member(20, 8, LOBBYMEMBER_TOURNAMENT);
    Member(21, 8, LOBBYMEMBER_ROOM | LOBBYMEMBER_GAME | LOBBYMEMBER_HOST);
    Member(21, 9, LOBBYMEMBER_ROOM);
    Member(20, 9, LOBBYMEMBER_TOURNAMENT);
    g_LobbyModel.m_dwCurrentItem = 21;
    const auto host = CLobbyUserListBox::GetLineIcons(8);
    // The picture index is the country number minus one: ISO code 826 is country 20, hence 19. A
    // user without a country gets -1, as the next player shows.
    EXPECT_EQ(host.nFlag, 19); // England, country 20
    EXPECT_EQ(host.roles, (std::vector<int>{4, 3}));
    const auto cupMember = CLobbyUserListBox::GetLineIcons(9);
    EXPECT_EQ(cupMember.nFlag, -1);
    EXPECT_EQ(cupMember.roles, std::vector<int>{2});
    // In the running tournament: "liptourn2" without the standing bit 0x40.
    g_LobbyModel.m_dwCurrentItem = 20;
    EXPECT_EQ(CLobbyUserListBox::GetLineIcons(9).roles, std::vector<int>{5});
}

TEST_F(LobbyWindowTest, PlayersOnlineCountedFromTheServersLines)
{
    Item(10, 0, "Lounge", LOBBYITEM_ROOM);
    g_LobbyModel.m_dwCurrentItem = 10;
    CLobbyWindow& window = Window();
    // The own user is counted from the start, before any message has come.
    EXPECT_EQ(window.GetUserCount(), 1);
    // A chat message carries its speaker in the second word, while dpidFrom is the connection it
    // arrived from. The count trusts a line only if both are 1, the server.
    auto Chat = [&](uint32_t dpidFrom, uint32_t dpidSpeaker, const std::string& text) {
        const lobbytest::Bytes m = lobbytest::Words({LOBBY_CHAT, dpidSpeaker}) + lobbytest::Text(text);
        window.OnNetMessage(m.data(), m.size(), dpidFrom);
    };
    // The count does not fall below one, for the own user is still online.
    Chat(1, 1, "bob logged off");
    EXPECT_EQ(window.GetUserCount(), 1);
    Chat(1, 1, "bob logged on");
    Chat(1, 1, "carol logged on");
    EXPECT_EQ(window.GetUserCount(), 3);
    // A player's line (relayed or straight) counts nothing, whatever it says; it is shown as
    // it came, "%" and all.
    Chat(1, 8, "dave logged on");
    Chat(8, 1, "erin logged on");
    EXPECT_EQ(window.GetUserCount(), 3);
    // Would lower the count if it were taken for a server line, and would be garbled if the text
    // were used as a format string.
    Chat(1, 8, "100% logged off %s%n");
    EXPECT_EQ(window.GetUserCount(), 3);
    const CChatListBox* pChat = window.GetChatList();
    ASSERT_GT(pChat->GetCount(), 0);
    EXPECT_STREQ(pChat->GetItemText(pChat->GetCount() - 1), "100% logged off %s%n");
    // 3012 sets it.
    const lobbytest::Bytes info = lobbytest::Words({LOBBY_ITEM_INFO, 10, 42, 0});
    window.OnNetMessage(info.data(), info.size(), 1);
    EXPECT_EQ(window.GetUserCount(), 42);
    EXPECT_STREQ(window.GetDlgItem(IDC_LOBBY_USERS_ONLINE)->Text(), (std::string(GetGameText(1282)) + ": 42").c_str());
    // A negative number means no new value and leaves the 42 standing.
    window.ShowUserCount(-1);
    EXPECT_EQ(window.GetUserCount(), 42);
}

// Without a rank, 0 or negative, the field holds a single blank and not an empty text.
TEST_F(LobbyWindowTest, RankText)
{
    Item(10, 0, "Lounge", LOBBYITEM_ROOM);
    g_LobbyModel.m_dwCurrentItem = 10;
    for (const auto& [nRank, text] : std::vector<std::pair<int, std::string>>{
             {0, " "}, {-1, " "}, {5, std::string(GetGameText(496)) + ": 5"}}) {
        Window().ShowRank(nRank);
        EXPECT_EQ(std::string(Window().GetDlgItem(IDC_LOBBY_RANK)->Text()), text);
    }
}

TEST_F(LobbyWindowTest, ChatLineSendsToTheCurrentItemOnTheLobby)
{
    Item(10, 0, "Lounge", LOBBYITEM_ROOM);
    g_LobbyModel.m_dwCurrentItem = 10;
    CLobbyChatEdit* pLine = Window().GetChatLine();
    // The chat line aims at the id of the current item itself; the message goes to that id and not
    // to the server's 1.
    EXPECT_EQ(pLine->GetRecipients(), std::vector<int32_t>{10});
    m_Sent.m_Sent.clear();
    pLine->SetText("hello");
    pLine->SubmitLine();
    ASSERT_EQ(m_Sent.m_Sent.size(), 1u);
    const SentMessage& m = m_Sent.m_Sent[0];
    EXPECT_EQ(m.bytes, lobbytest::Words({LOBBY_CHAT, 10}) + lobbytest::Text("alice> hello"));
    EXPECT_EQ(m.from, DPID(kOwn));
    EXPECT_EQ(m.to, DPID(10));
    EXPECT_EQ(m.dwFlags, 0u);
    // A line longer than 254 characters goes out cut: the message is 9 bytes longer.
    m_Sent.m_Sent.clear();
    pLine->SendChatText(10, std::string(300, 'x').c_str());
    ASSERT_EQ(m_Sent.m_Sent.size(), 1u);
    // The 9 extra bytes are two words of four bytes, the type and the item, and the closing zero:
    // 8 + 254 + 1 = 263.
    EXPECT_EQ(m_Sent.m_Sent[0].bytes.size(), 254u + 9u);
    EXPECT_EQ(m_Sent.m_Sent[0].bytes.back(), 0);
}

TEST_F(LobbyWindowTest, WhispersGoToTheLobbyUserOfThatName)
{
    Item(10, 0, "Lounge", LOBBYITEM_ROOM);
    Item(30, 0, "Hall", LOBBYITEM_ROOM);
    g_LobbyModel.m_Users[8].m_strName = "bob";
    // Bob is in another room than the sender, so the name has to be looked up among the users of
    // the whole lobby and not just in the current item.
    Member(30, 8, LOBBYMEMBER_ROOM);
    g_LobbyModel.m_dwCurrentItem = 10;
    SetGameText(943, "No player of that name is online.");
    CLobbyChatEdit* pLine = Window().GetChatLine();
    // The order of the cases matters: ">>" has no name and goes to the player whispered to last,
    // here bob from the case before. A plain whisper loses its ">" but keeps the name, and one to
    // an unknown name goes to the room unchanged.
    const struct {
        const char* pszTyped;
        uint32_t dpidTo;
        const char* pszSent;
    } cases[] = {
        {">bob see you in the hall", 8, "[alice]: bob see you in the hall"},
        {">>still there?", 8, "[alice]: still there?"},
        {">nobody hello", 10, "alice> >nobody hello"},
        {"hello all", 10, "alice> hello all"},
    };
    for (const auto& c : cases) {
        m_Sent.m_Sent.clear();
        pLine->SetText(c.pszTyped);
        pLine->SubmitLine();
        // One message even for the unknown name: the notice about it is shown locally and is not
        // sent.
        ASSERT_EQ(m_Sent.m_Sent.size(), 1u) << c.pszTyped;
        EXPECT_EQ(m_Sent.m_Sent[0].to, DPID(c.dpidTo)) << c.pszTyped;
        EXPECT_EQ(m_Sent.m_Sent[0].bytes, lobbytest::Words({LOBBY_CHAT, c.dpidTo}) + lobbytest::Text(c.pszSent));
    }
    // The name no user has was said in the history, before its line.
    const CChatListBox* pChat = Window().GetChatList();
    ASSERT_GE(pChat->GetCount(), 3);
    // Counted from the end, the last two lines are the own "nobody" line and "hello all"; the
    // notice stands just before them.
    EXPECT_STREQ(pChat->GetItemText(pChat->GetCount() - 3), "No player of that name is online.");
}

TEST_F(LobbyWindowTest, CreateItemSendsTheWholeRecordUnderTheSelectedNode)
{
    // The room needs a node in the tree, as the new item's parent is taken from the selected node.
    // Being the current item, it is selected when the window is built.
    g_LobbyModel.m_Items[0].m_Children = {10};
    Item(10, 0, "Lounge", LOBBYITEM_ROOM);
    g_LobbyModel.m_dwCurrentItem = 10;
    Window();
    m_Sent.m_Sent.clear();
    LobbyGameInfo info = MakeLobbyGameInfo();
    info.dwFlags = LOBBYITEM_GAME | LOBBYITEM_CLASS_A | LOBBYITEM_CLASS_B;
    Window().CreateItem("Game", reinterpret_cast<const uint8_t*>(&info), sizeof info, 0);
    ASSERT_EQ(m_Sent.m_Sent.size(), 1u);
    const SentMessage& m = m_Sent.m_Sent[0];
    EXPECT_EQ(m.Word(0), LOBBY_CREATE_ITEM);
    EXPECT_EQ(m.Word(4), kOwn);
    EXPECT_EQ(m.Word(8), 0u);
    EXPECT_EQ(m.to, DPID(1));
    CLobbyItem sent;
    // Four words come before the record, hence the offset of 16; the last of them is what Read
    // takes as its third argument. Reading the item back with the model's own code checks the
    // record as a whole, and a result of 0 would mean it could not be read.
    ASSERT_NE(sent.Read(m.bytes.data() + 16, m.bytes.size() - 16, m.Word(12)), 0u);
    EXPECT_EQ(sent.m_strName, "Game");
    EXPECT_EQ(sent.m_dwParentId, 10u) << "the selected node's item";
    EXPECT_EQ(sent.m_dwFlags, info.dwFlags);
}

TEST_F(LobbyWindowTest, SettingsSummaryOnlyInsideARoomAndEachPartCut)
{
    Item(10, 0, "Lounge", LOBBYITEM_ROOM);
    Item(11, 10, "Corner", LOBBYITEM_ROOM);
    Item(12, 11, "Game", LOBBYITEM_GAME | LOBBYINFO_PLAY_STYLE | LOBBYINFO_STYLE);
    g_LobbyModel.m_dwCurrentItem = 11;
    // A single blank stands for nothing to describe, as with the rank.
    EXPECT_EQ(DescribeLobbyItemSettings(), " ");
    // Long texts of the table: each described part is cut to 63 characters.
    for (int n = 0; n < kGameTextCount; ++n) SetGameText(n, std::string(200, 'w').c_str());
    g_LobbyModel.m_dwCurrentItem = 12;
    const std::string summary = DescribeLobbyItemSettings();
    size_t at = 0;
    int nLines = 0;
    // Walks the summary line by line, with at on the first character after the last line break.
    // When the loop ends, at equals the length, which shows that the last part is closed by a line
    // break too and nothing follows it.
    for (size_t end; (end = summary.find('\n', at)) != std::string::npos; at = end + 1, ++nLines) {
        EXPECT_LE(end - at, 63u) << summary;
        EXPECT_GT(end - at, 0u) << "each of the three parts is described";
    }
    EXPECT_EQ(nLines, 3);
    EXPECT_EQ(at, summary.size());
}

// The codes are the numeric ones of ISO 3166. Some countries are reached by two codes, such as 408
// and 410 for 7 or 249 and 250 for 32, so the table cannot be turned round.
TEST_F(LobbyWindowTest, CountryFromIsoCodeForEveryCode)
{
    const std::vector<std::pair<int, int>> codes = {
        {36, 1},   {158, 2},  {360, 3},  {356, 4},  {4, 5},    {392, 6},  {408, 7},  {410, 7},  {682, 8},
        {840, 9},  {156, 10}, {124, 11}, {484, 12}, {76, 13},  {32, 14},  {170, 15}, {372, 16}, {643, 17},
        {276, 18}, {826, 20}, {528, 21}, {530, 21}, {752, 22}, {616, 23}, {246, 24}, {804, 25}, {368, 26},
        {376, 27}, {710, 28}, {724, 29}, {380, 30}, {620, 31}, {249, 32}, {250, 32}};
    std::vector<int> seen;
    for (const auto& [nIso, nCountry] : codes) {
        EXPECT_EQ(CountryFromIsoCode(nIso), nCountry) << nIso;
        seen.push_back(nCountry);
    }
    // Every country but 19 has a code.
    for (int n = 1; n <= 32; ++n) EXPECT_EQ(std::count(seen.begin(), seen.end(), n) > 0, n != 19) << n;
    // Zero, negative, unassigned and far too large codes give 0, no country. 827 lies right beside
    // the valid 826 and catches a search that takes the nearest entry.
    for (int nIso : {0, -1, 1, 999, 827, 100000}) EXPECT_EQ(CountryFromIsoCode(nIso), 0) << nIso;
}

// ---- The item path of a found player -------------------------------------------------------

TEST_F(LobbyWindowTest, ItemPathMakesTheItemsKnownAndEntersTheLast)
{
    Item(10, 0, "Lounge", LOBBYITEM_ROOM);
    g_LobbyModel.m_dwCurrentItem = 10;
    Window();
    m_Sent.m_Sent.clear();
    // The words are the type, a 0, the number of ids and then the ids from the top down. Each id
    // becomes the parent of the next: 10 stays at the top, 40 goes under 10 and 41 under 40.
    const lobbytest::Bytes path = lobbytest::Words({LOBBY_ITEM_PATH, 0, 3, 10, 40, 41});
    Window().OnNetMessage(path.data(), path.size(), 1);
    // The index operator would create an absent item, but with no id of 40; comparing the id
    // therefore shows that the path made it known.
    EXPECT_EQ(g_LobbyModel.m_Items[40].m_dwId, 40u);
    EXPECT_EQ(g_LobbyModel.m_Items[40].m_dwParentId, 10u);
    EXPECT_EQ(g_LobbyModel.m_Items[41].m_dwParentId, 40u);
    EXPECT_EQ(g_LobbyModel.m_Items[10].m_dwParentId, 0u);
    ASSERT_EQ(m_Sent.m_Sent.size(), 4u);
    EXPECT_EQ(m_Sent.m_Sent[0].Word(0), LOBBY_ITEM_REQUEST);
    EXPECT_EQ(m_Sent.m_Sent[0].Word(8), 10u);
    EXPECT_EQ(m_Sent.m_Sent[0].Word(12), 1u); // has a block
    EXPECT_EQ(m_Sent.m_Sent[1].Word(12), 9u);
    EXPECT_EQ(m_Sent.m_Sent[2].bytes, lobbytest::Words({LOBBY_ENTER, 41, kOwn}));
    EXPECT_EQ(m_Sent.m_Sent[3].Word(8), 41u);
    // 13 is the 9 of the equally unknown item 40 plus 0x4, which goes with the one item of the
    // path that is entered.
    EXPECT_EQ(m_Sent.m_Sent[3].Word(12), 13u);
    // A count past the message's end is dropped whole.
    m_Sent.m_Sent.clear();
    // The count is chosen to overflow: 0x40000001 times 4 bytes is 4 in 32 bits, exactly the one
    // id that follows. A length check that multiplies in 32 bits would let it pass.
    const lobbytest::Bytes bad = lobbytest::Words({LOBBY_ITEM_PATH, 0, 0x40000001, 50});
    EXPECT_FALSE(HandleLobbyItemPath(bad.data(), bad.size()));
    EXPECT_TRUE(m_Sent.m_Sent.empty());
    // Uses count because the index operator would itself create the item whose absence is checked.
    EXPECT_EQ(g_LobbyModel.m_Items.count(50), 0u);
}

TEST_F(LobbyWindowTest, ClosesOnBootAndLostSessionButNotOnAStartWithoutAGameConnection)
{
    Item(10, 0, "Lounge", LOBBYITEM_ROOM);
    g_LobbyModel.m_dwCurrentItem = 10;
    // The start of a game whose connection did not open leaves the window open.
    const lobbytest::Bytes start = lobbytest::Words({LOBBY_GAME_COMMENCES, 10, 8}) + lobbytest::Text("127.0.0.1");
    Window().OnNetMessage(start.data(), start.size(), 1);
    // A result of 0 means the window is still open; 2 closes it.
    EXPECT_EQ(Window().GetResult(), 0);
    const lobbytest::Bytes boot = lobbytest::Words({LOBBY_BOOTED, 0});
    Window().OnNetMessage(boot.data(), boot.size(), 1);
    EXPECT_EQ(Window().GetResult(), 2);
    // The first window already has the result 2, so the lost session needs a new one to show
    // anything.
    m_pWindow.reset();
    const lobbytest::Bytes lost = lobbytest::Words({DPSYS_SESSIONLOST});
    Window().OnNetSystemMessage(lost.data(), lost.size());
    EXPECT_EQ(Window().GetResult(), 2);
}

// ---- Pictures ------------------------------------------------------------------------------

// The window as it runs (on a lobby connection of its own), its picture taken a few frames in.
class LobbyWindowPictureTest : public LobbyWindowTest {
public:
    void SetUp() override
    {
        LobbyWindowTest::SetUp();
        // If this fails, the test body is skipped but TearDown still runs and calls Release.
        ASSERT_TRUE(g_LobbyDPlay.Create());
        CLobbyUser& own = g_LobbyModel.m_Users[kOwn];
        own.m_nRank = 4;
        own.m_nCountry = 276;
        own.m_dwFlags = LOBBYUSER_CREATES_ROOMS | LOBBYUSER_CREATES_GAMES | LOBBYUSER_MAY_PLAY;
        for (const auto& [dpid, pszName, nCountry, nRank] :
             std::vector<std::tuple<uint32_t, const char*, int, int>>{{8, "bob", 826, 12}, {9, "carol", 250, 2}}) {
            CLobbyUser& user = g_LobbyModel.m_Users[dpid];
            user.m_strName = pszName;
            user.m_nCountry = nCountry;
            user.m_nRank = nRank;
        }
        // Item does not link top-level items, so the room and the tournament are listed here, in
        // the order the tree shows them.
        g_LobbyModel.m_Items[0].m_Children = {10, 20};
        Item(10, 0, "Lounge", LOBBYITEM_ROOM);
        Item(11, 10, "Friday game", LOBBYITEM_GAME);
        SetBlockWord(11, 92, 2);
        Item(12, 10, "Running game", LOBBYITEM_GAME | kBit(20));
        Item(20, 0, "Spring Cup", LOBBYITEM_TOURNAMENT | 0x1000000 | kBit(24));
        SetBlockWord(20, 136, 3);
        // The count shown in the tree is kept apart from the member entries made below, so both
        // are set and have to agree for the picture to make sense.
        g_LobbyModel.m_Items[10].m_dwMemberCount = 3;
        for (uint32_t dpid : {kOwn, 8u, 9u}) Member(10, dpid, LOBBYMEMBER_ROOM);
    }
    void TearDown() override
    {
        g_LobbyDPlay.Release();
        LobbyWindowTest::TearDown();
    }
    void ExpectWindowPicture(const std::string& name, const std::function<void(CLobbyWindow&)>& chat = {})
    {
        // The callback runs once a frame: 0 lets the window go on, 2 ends it. The optional
        // messages come at frame 2 and the picture is taken at frame 6, which leaves the window
        // some frames to draw what they changed. This window is separate from the one Window()
        // returns.
        CHookedScreen<CLobbyWindow> window([&](CHookedScreen<CLobbyWindow>& w, int nFrame) {
            if (nFrame == 2 && chat) chat(w);
            if (nFrame < 6) return 0;
            guitest::ExpectPicture(g_lpPrimary, RECT{0, 0, 640, 480}, name);
            return 2;
        });
        // The 2 returned after the picture comes back as the result of the modal loop; a window
        // that ended with another result fails here.
        EXPECT_EQ(window.DoModal(), 2);
    }
};

// Messages about items rebuild the branch they touch and refresh the window's panels.
TEST_F(LobbyWindowPictureTest, ItemMessagesRebuildTheTree)
{
    g_LobbyModel.m_dwCurrentItem = 10;
    CLobbyWindow& window = Window();
    // Makes sure the node found later comes from the message and was not there from the start.
    EXPECT_EQ(window.GetTree().FindNode(nullptr, 13), nullptr);
    // A new game the handler took into the model: its 3012 shows it under its room.
    Item(13, 10, "New game", LOBBYITEM_GAME);
    const lobbytest::Bytes info = lobbytest::Words({LOBBY_ITEM_INFO, 13, 5, 0});
    window.OnNetMessage(info.data(), info.size(), 1);
    CDDTreeItem* pNode = window.GetTree().FindNode(nullptr, 13);
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(window.GetTree().GetItemId(TreeView()->GetParentItem(pNode)), 10u);
    EXPECT_EQ(window.GetUserCount(), 5);
    // Bob enters the room: the member list has his line after the 3018.
    const int nBefore = window.GetMemberList()->GetCount();
    // Bob is in the room since SetUp, so this adds no line. With carol removed from the model the
    // list goes from three lines to two, which shows that the message rebuilds it from the model
    // instead of adding a line for the player named.
    Member(10, 8, LOBBYMEMBER_ROOM);
    g_LobbyModel.m_Users[8].m_strName = "bob";
    g_LobbyModel.m_Items[10].RemoveMember(9);
    const lobbytest::Bytes enter = lobbytest::Words({LOBBY_ENTER, 10, 8});
    window.OnNetMessage(enter.data(), enter.size(), 1);
    EXPECT_EQ(window.GetMemberList()->GetCount(), nBefore - 1);
    // Not logged on: the tree takes no message.
    g_LobbyModel.m_dwState = 0;
    // Called on the tree directly, with the same message as before, so that the state alone can be
    // the reason for the refusal.
    EXPECT_FALSE(window.GetTree().OnLobbyMessage(enter.data(), enter.size()));
}

TEST_F(LobbyWindowPictureTest, InARoom)
{
    g_LobbyModel.m_dwCurrentItem = 10;
    ExpectWindowPicture("lobby_window_room", [](CLobbyWindow& w) {
        // Speaker 8 relayed by the server, so the line appears in the chat without touching the
        // number of players online.
        const lobbytest::Bytes line = lobbytest::Words({LOBBY_CHAT, 8}) + lobbytest::Text("bob> anyone for a game?");
        w.OnNetMessage(line.data(), line.size(), 1);
        const lobbytest::Bytes count = lobbytest::Words({LOBBY_ITEM_INFO, 10, 3, 0});
        w.OnNetMessage(count.data(), count.size(), 1);
    });
}

TEST_F(LobbyWindowPictureTest, HostOfAFullGame)
{
    // The game's block says two players, so the own player and bob fill it and Start is shown to
    // the host. Carol is in its room without playing.
    Member(11, kOwn, LOBBYMEMBER_ROOM | LOBBYMEMBER_GAME | LOBBYMEMBER_HOST);
    Member(11, 8, LOBBYMEMBER_ROOM | LOBBYMEMBER_GAME);
    Member(11, 9, LOBBYMEMBER_ROOM);
    g_LobbyModel.m_dwCurrentItem = 11;
    ExpectWindowPicture("lobby_window_game");
}

TEST_F(LobbyWindowPictureTest, InATournament)
{
    // One game of the three is played. The own entry has the standing bit 0x40 and bob's has not,
    // so the picture covers both kinds of tournament member.
    Member(20, kOwn, LOBBYMEMBER_ROOM | LOBBYMEMBER_TOURNAMENT | 0x40, 1);
    Member(20, 8, LOBBYMEMBER_ROOM | LOBBYMEMBER_TOURNAMENT);
    g_LobbyModel.m_dwCurrentItem = 20;
    ExpectWindowPicture("lobby_window_tournament");
}

} // namespace
