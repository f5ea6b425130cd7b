// The session browser on the game connection, with sessions hosted by real connections of this
// process on 127.0.0.1: what it lists at each look, what can be chosen and joined, and how a
// session that ends or comes back shows. The guest looks for sessions on the local network at
// two ports (one session on each).
#include "LoopbackSession.h"
#include "SetupScreenTest.h"

#include "net/ConnectRequest.h"
#include "net/LockStep.h"
#include "net/PlayerTable.h"
#include "net/SessionBrowser.h"
#include "net/Sessions.h"
#include "match/MatchStart.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A host of its own session at a port, with its player.
struct CHostedSession {
    CNetDPlay connection;
    DPID dpid = 0;
    GUID instance{};

    // The ASSERT macros end just this function, not the test that calls it, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop when hosting fails.
    void Host(uint16_t port, const char* pszName, DWORD dwMaxPlayers)
    {
        CNetConnectionSettings settings;
        settings.m_nKind = NETKIND_TCPIP;
        settings.m_nPort = port;
        ASSERT_TRUE(connection.Create());
        ASSERT_TRUE(connection.InitializeConnection(settings));
        DPSESSIONDESC2 desc{};
        desc.dwFlags = kGameSessionFlags;
        desc.guidApplication = kGameApplicationGuid;
        desc.dwMaxPlayers = dwMaxPlayers;
        desc.lpszSessionNameA = const_cast<char*>(pszName);
        ASSERT_TRUE(connection.Open(&desc, DPOPEN_CREATE));
        // The descriptor was opened with no instance GUID of its own, so the one given to the new
        // session is read back here; the join test compares the browser's choice with it.
        instance = connection.GetSessionDesc().guidInstance;
        // The owner is a player too and takes one of the places: a session hosted for 8 is listed
        // as (1/8), and one hosted for 1 is full from the start.
        dpid = connection.CreatePlayer("Owner", 0, nullptr).m_dpid;
        ASSERT_NE(dpid, DPID(0));
    }
    // Asks the host's own connection, so a test sees who the host has in its session and not what
    // the guest believes after a join.
    std::vector<std::string> PlayerNames()
    {
        std::vector<CNetPlayerEntry> players;
        connection.EnumPlayers(&players, 0, nullptr);
        std::vector<std::string> names;
        for (const CNetPlayerEntry& p : players) names.push_back(p.m_strName);
        return names;
    }
};

class SessionBrowserTest : public SetupScreenTest {
protected:
    // The order matters: the old timeouts are saved before they are replaced, and both timeouts
    // and ports are in place before the guest's connection is opened at the end. If that last
    // assertion fails, the test body is skipped but TearDown still runs.
    void SetUp() override
    {
        SetupScreenTest::SetUp();
        m_SavedTimeouts = DirectPlayGetTimeouts();
        DirectPlayTimeouts t;
        t.dwDropMs = 5000;
        t.dwJoinMs = 10000;
        t.dwEnumMs = 500;
        // ASessionThatEndsLeavesTheListAtTheNextLook sleeps 400 ms, which has to stay longer than
        // this value; raise the two together.
        t.dwEnumKeepMs = 300;
        DirectPlaySetTimeouts(t);
        m_anPorts[0] = FreeUdpPort();
        // Nothing holds the first port yet, so the second request may return the same one. It is
        // repeated until the two differ, since each port is to carry one session.
        do m_anPorts[1] = FreeUdpPort();
        while (m_anPorts[1] == m_anPorts[0]);
        DirectPlaySetPorts(m_anPorts, 2);
        m_nSavedLocal = g_dpidLocalPlayer;
        g_NetPlayers.Clear();
        // The join takes the player's name from this request, which is why the tests look for
        // "Gina" in the player table and at the host.
        std::snprintf(g_ConnectRequest.m_szPlayerName, sizeof g_ConnectRequest.m_szPlayerName, "%s", "Gina");
        // The guest looks on the local network: no address.
        CNetConnectionSettings settings;
        settings.m_nKind = NETKIND_TCPIP;
        ASSERT_TRUE(OpenLocalConnection(settings));
    }
    // Releases the guest's connection while the test's ports and timeouts still apply, then puts
    // the shared state back so that the next test starts without this one's players, ids or ports.
    void TearDown() override
    {
        g_LocalDPlay.Release();
        g_NetPlayers.Clear();
        g_dpidLocalPlayer = m_nSavedLocal;
        g_dpidSessionHost = 0;
        DirectPlaySetPorts(nullptr, 0);
        DirectPlaySetTimeouts(m_SavedTimeouts);
        SetupScreenTest::TearDown();
    }

    // The rows of the tree: each row's text, its picture, its value and whether it is selected.
    struct Row {
        std::string text;
        int image;
        LPARAM value;
        bool selected;
        // Lets a test compare a whole list with one EXPECT_EQ, so a wrong order, value or
        // selection fails just as a wrong text does.
        bool operator==(const Row&) const = default;
    };
    static std::vector<Row> Rows(const CSessionBrowser& browser)
    {
        std::vector<Row> rows;
        CDDTreeView* pTree = browser.GetTree();
        // Walks the siblings below the root, so rows nested under a session are not collected and
        // the size of the result is the number of sessions.
        for (CDDTreeItem* p = pTree->GetChildItem(pTree->GetRootItem()); p; p = pTree->GetNextSiblingItem(p))
            rows.push_back({p->item.pszText ? p->item.pszText : "", p->item.iImage, p->item.lParam,
                            (p->item.state & TVIS_SELECTED) != 0});
        return rows;
    }
    // The whole row text has to match, counts included: "Alpha" does not find "Alpha (1/8)". The
    // result is null when no row matches, and the pointer goes stale once the tree is filled
    // again.
    static CDDTreeItem* RowNamed(const CSessionBrowser& browser, const std::string& text)
    {
        CDDTreeView* pTree = browser.GetTree();
        for (CDDTreeItem* p = pTree->GetChildItem(pTree->GetRootItem()); p; p = pTree->GetNextSiblingItem(p))
            if (p->item.pszText && text == p->item.pszText) return p;
        return nullptr;
    }
    // A browser without an OK button counts as one that hides it.
    static bool OkShown(CSessionBrowser& browser)
    {
        const CDDWindow* pOK = browser.GetDlgItem(IDOK);
        return pOK && (pOK->GetStyle() & WS_VISIBLE);
    }
    // Looks until the list has that many rows (the answers of new sessions may take a while).
    static bool LookUntilRows(CSessionBrowser& browser, size_t nRows)
    {
        return WaitFor([&] {
            // Every try of the condition is itself a look: the timer message goes straight to the
            // window procedure, so no message loop or running timer is needed.
            browser.WndProc(WM_TIMER, browser.GetTimerId(), 0);
            return Rows(browser).size() == nRows;
        });
    }
    // The choice is made in the tree and not in the browser, so these tests also depend on the
    // browser hearing of the tree's new selection.
    static void Choose(CSessionBrowser& browser, CDDTreeItem* pRow) { browser.GetTree()->SelectItem(pRow, TVGN_CARET); }

    uint16_t m_anPorts[2] = {};
    DirectPlayTimeouts m_SavedTimeouts;
    int32_t m_nSavedLocal = 0;
};

TEST_F(SessionBrowserTest, NothingIsListedUntilASessionIsHostedThenTheNextLookListsIt)
{
    CSessionBrowser browser;
    EXPECT_EQ(browser.GetTree()->GetId(), SESSION_TREE);
    browser.WndProc(WM_TIMER, browser.GetTimerId(), 0);
    EXPECT_TRUE(Rows(browser).empty());
    EXPECT_FALSE(OkShown(browser));
    // The timer is the browser's own: another timer's message is not a look.
    EXPECT_EQ(browser.GetTimerId(), reinterpret_cast<UINT_PTR>(&browser) + 1);

    CHostedSession alpha;
    ASSERT_NO_FATAL_FAILURE(alpha.Host(m_anPorts[0], "Alpha", 8));
    ASSERT_TRUE(LookUntilRows(browser, 1));
    // The text is the name with current and maximum players, and the value 0 is the session's
    // place in the list. A new row is not selected by itself.
    EXPECT_EQ(Rows(browser), (std::vector<Row>{{"Alpha (1/8)", 0, 0, false}}));
    EXPECT_FALSE(OkShown(browser)) << "nothing is chosen yet";
}

TEST_F(SessionBrowserTest, TwoSessionsAFullOneCanBeChosenButOnlyOneWithRoomJoined)
{
    // Alpha keeps seven places free, while Bravo's single place is taken by its owner. That
    // difference alone decides whether OK shows.
    CHostedSession alpha, bravo;
    ASSERT_NO_FATAL_FAILURE(alpha.Host(m_anPorts[0], "Alpha", 8));
    ASSERT_NO_FATAL_FAILURE(bravo.Host(m_anPorts[1], "Bravo", 1));
    CSessionBrowser browser;
    ASSERT_TRUE(LookUntilRows(browser, 2));
    // The sessions at the first port asked come first; each row's value is its place.
    EXPECT_EQ(Rows(browser), (std::vector<Row>{{"Alpha (1/8)", 0, 0, false}, {"Bravo (1/1)", 0, 1, false}}));
    struct Choice {
        const char* row;
        bool okShown;
    };
    // Full, with room, then full again: OK has to appear on the way to Alpha and disappear on the
    // way back. Ending on Bravo also sets up the OK of a full session below.
    for (const Choice& c : {Choice{"Bravo (1/1)", false}, Choice{"Alpha (1/8)", true}, Choice{"Bravo (1/1)", false}}) {
        CDDTreeItem* pRow = RowNamed(browser, c.row);
        ASSERT_NE(pRow, nullptr) << c.row;
        Choose(browser, pRow);
        pRow = RowNamed(browser, c.row); // the tree is filled anew
        ASSERT_NE(pRow, nullptr) << c.row;
        // Masking with both flags leaves other state bits out of the comparison; the chosen row
        // must be selected and expanded at once.
        EXPECT_EQ(pRow->item.state & (TVIS_SELECTED | TVIS_EXPANDED), UINT(TVIS_SELECTED | TVIS_EXPANDED)) << c.row;
        EXPECT_EQ(OkShown(browser), c.okShown) << c.row;
        // The choice stays over a look.
        browser.WndProc(WM_TIMER, browser.GetTimerId(), 0);
        EXPECT_EQ(OkShown(browser), c.okShown) << c.row << " after a look";
    }
    // OK of a full session (Return, say) joins nothing.
    browser.WndProc(WM_COMMAND, IDOK, 0);
    // A result of 0 means that the browser has not closed. The connection and the host's own
    // player list then confirm that no join took place.
    EXPECT_EQ(browser.GetResult(), 0);
    EXPECT_FALSE(g_LocalDPlay.IsSessionOpen());
    EXPECT_EQ(bravo.PlayerNames(), std::vector<std::string>{"Owner"});
}

TEST_F(SessionBrowserTest, APlayerRowCannotBeChosen)
{
    CSessionBrowser browser;
    // The row's value tells the two kinds apart: a negative one marks a player, zero or more is a
    // session's place. The value 3 passes though no such session is listed here, so the sign is
    // what counts.
    for (LPARAM value : {LPARAM(-1), LPARAM(0), LPARAM(3)}) {
        NMTREEVIEW notice{};
        notice.hdr.idFrom = SESSION_TREE;
        notice.hdr.code = UINT(TVN_SELCHANGING);
        notice.itemNew.lParam = value;
        // Answering 1 to TVN_SELCHANGING refuses the new selection and 0 lets it happen, so a
        // player's row is stopped before it is ever selected.
        EXPECT_EQ(browser.WndProc(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice)), value < 0 ? 1 : 0) << value;
    }
}

TEST_F(SessionBrowserTest, OkJoinsTheChosenSessionWithThePlayersName)
{
    CHostedSession alpha;
    ASSERT_NO_FATAL_FAILURE(alpha.Host(m_anPorts[0], "Alpha", 8));
    CSessionBrowser browser;
    ASSERT_TRUE(LookUntilRows(browser, 1));
    Choose(browser, RowNamed(browser, "Alpha (1/8)"));
    ASSERT_TRUE(OkShown(browser));
    browser.WndProc(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(browser.GetResult(), IDOK);
    // Compares instance GUIDs and not names, which proves that the session chosen is the very one
    // this host opened.
    EXPECT_TRUE(browser.GetSelectedSession() == alpha.instance);
    EXPECT_TRUE(g_LocalDPlay.IsSessionOpen());
    // OK does more than join: the guest's player is created as well, and its id becomes the local
    // player's.
    EXPECT_NE(g_dpidLocalPlayer, 0);
    // The table is the session's: the host's row, then this player's.
    ASSERT_EQ(g_NetPlayers.m_Rows.size(), 2u);
    EXPECT_STREQ(g_NetPlayers.m_Rows[1].m_szName, "Gina");
    // The host hears of the new player over the network some time after the guest's join has
    // returned, so its list is polled and not read once.
    EXPECT_TRUE(WaitFor([&] { return alpha.PlayerNames() == std::vector<std::string>{"Owner", "Gina"}; }));
}

TEST_F(SessionBrowserTest, ARefusedJoinKeepsTheBrowserOnItsList)
{
    // A session whose match has started takes nobody, though it has room.
    CHostedSession alpha;
    ASSERT_NO_FATAL_FAILURE(alpha.Host(m_anPorts[0], "Alpha", 8));
    // The flag is added to a copy of the current description, so that setting it back leaves the
    // session's name, limits and other flags as they were.
    DPSESSIONDESC2 desc = alpha.connection.GetSessionDesc();
    desc.dwFlags |= DPSESSION_JOINDISABLED;
    ASSERT_TRUE(alpha.connection.SetSessionDesc(desc));
    CSessionBrowser browser;
    ASSERT_TRUE(LookUntilRows(browser, 1));
    Choose(browser, RowNamed(browser, "Alpha (1/8)"));
    // The row still reads (1/8), and OK goes by free places. The closed session is therefore found
    // out when the join itself is tried.
    ASSERT_TRUE(OkShown(browser));
    browser.WndProc(WM_COMMAND, IDOK, 0);
    // After the refusal the browser is still open with its row and its OK button, so the player
    // can choose again or go back.
    EXPECT_EQ(browser.GetResult(), 0);
    EXPECT_FALSE(g_LocalDPlay.IsSessionOpen());
    EXPECT_TRUE(OkShown(browser));
    EXPECT_EQ(Rows(browser).size(), 1u);
    // Back leaves without a session.
    browser.WndProc(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(browser.GetResult(), IDCANCEL);
}

TEST_F(SessionBrowserTest, ASessionThatEndsLeavesTheListAtTheNextLook)
{
    // Held by pointer so that the host can be destroyed in the middle of the test while the
    // browser lives on.
    auto alpha = std::make_unique<CHostedSession>();
    ASSERT_NO_FATAL_FAILURE(alpha->Host(m_anPorts[0], "Alpha", 8));
    CSessionBrowser browser;
    ASSERT_TRUE(LookUntilRows(browser, 1));
    Choose(browser, RowNamed(browser, "Alpha (1/8)"));
    ASSERT_TRUE(OkShown(browser));
    alpha.reset();
    // Longer than the session layer keeps a silent session.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    browser.WndProc(WM_TIMER, browser.GetTimerId(), 0);
    EXPECT_TRUE(Rows(browser).empty());
    // The choice goes with its row: OK must not stay visible for a session that is no longer
    // listed.
    EXPECT_FALSE(OkShown(browser));
}

// The browser's looks as a script: what each look finds.
class CScriptedBrowser : public CSessionBrowser {
public:
    // One entry for each asynchronous look, taken in order. Once they are used up, later looks
    // leave the last list standing.
    std::vector<std::vector<CNetSession>> looks;
    size_t nextLook = 0;

protected:
    void EnumerateSessions(DWORD dwFlags) override
    {
        // Calls without the asynchronous flag are ignored, so they neither use up an entry of the
        // script nor change the list.
        if (!(dwFlags & DPENUMSESSIONS_ASYNC)) return;
        if (nextLook < looks.size()) m_Sessions = looks[nextLook++];
    }
};

// The id goes into the last byte of the instance GUID, which is enough to make sessions with
// different ids different instances whatever their names and counts.
CNetSession Session(uint8_t nId, const char* pszName, DWORD dwCurrent, DWORD dwMax)
{
    CNetSession s;
    s.m_Desc.dwSize = sizeof s.m_Desc;
    s.m_Desc.guidInstance.Data4[7] = nId;
    s.m_Desc.dwCurrentPlayers = dwCurrent;
    s.m_Desc.dwMaxPlayers = dwMax;
    s.m_strName = pszName;
    return s;
}

TEST_F(SessionBrowserTest, AChosenSessionThatComesBackUnderItsInstanceIsChosenAgain)
{
    CScriptedBrowser browser;
    const CNetSession one = Session(1, "One", 2, 4), two = Session(2, "", 1, 2);
    // Session One is first in the list, then gone, then back in second place. Its place changes
    // from 0 to 1, so a choice remembered by place would end up on the wrong row.
    browser.looks = {{one, two}, {two}, {two, one}};
    browser.OnTimer();
    EXPECT_EQ(Rows(browser), (std::vector<Row>{{"One (2/4)", 0, 0, false}, {" (1/2)", 0, 1, false}}))
        << "a session without a name shows its counts after a blank";
    Choose(browser, RowNamed(browser, "One (2/4)"));
    EXPECT_TRUE(OkShown(browser));
    browser.WndProc(WM_TIMER, browser.GetTimerId(), 0);
    EXPECT_EQ(Rows(browser), (std::vector<Row>{{" (1/2)", 0, 0, false}}));
    // Session Two has moved up to place 0, where the chosen one stood, yet it does not inherit the
    // choice.
    EXPECT_FALSE(OkShown(browser));
    browser.WndProc(WM_TIMER, browser.GetTimerId(), 0);
    // One is selected again without a new click, now with the value 1, because it is recognised by
    // its instance.
    EXPECT_EQ(Rows(browser), (std::vector<Row>{{" (1/2)", 0, 0, false}, {"One (2/4)", 0, 1, true}}));
    EXPECT_TRUE(OkShown(browser));
}

TEST_F(SessionBrowserTest, LongSessionNamesAreCutInTheirRow)
{
    const std::string name(300, 'n');
    // The name is cut to 100 characters before the counts are added, so the row is 106 characters
    // long and still shows that the session is full.
    EXPECT_EQ(SessionRowText(Session(1, name.c_str(), 8, 8)), std::string(100, 'n') + " (8/8)");
}

} // namespace
