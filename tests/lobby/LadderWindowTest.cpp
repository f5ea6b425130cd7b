// The lobby's ladder window in this process on the set-up screens' bench: the request it sends
// when it is built, what each answer shows once the lobby's handler took it, and a world ladder
// run on the screen stack and answered by the stand-in lobby server.
#include "../setup/SetupScreenTest.h"

#include "LobbyServerBridge.h"
#include "LobbyTestSupport.h"

#include "lobby/LadderWindow.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbyProtocol.h"
#include "lobby/LobbyWrappers.h"
#include "net/NetDPlay.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lobbytest::Bytes;
using lobbytest::Words;
using lobbytest::operator+;

// One 76-byte entry: position, second value, first value, the name in 64 bytes.
Bytes Entry(int32_t nPosition, int32_t nSecond, int32_t nFirst, const std::string& name)
{
    Bytes b = Words({uint32_t(nPosition), uint32_t(nSecond), uint32_t(nFirst)});
    Bytes field(64, 0);
    std::copy(name.begin(), name.begin() + std::min<size_t>(name.size(), 64), field.begin());
    return b + field;
}
// An answer of the type with the entries 1..n - 1 as rows "pN" (position N, values 10 N and N)
// and the own entry last.
Bytes Ladder(uint32_t dwType, uint32_t n, int32_t nOwnPosition)
{
    Bytes m = Words({dwType, n});
    for (uint32_t i = 1; i < n; ++i)
        m = m + Entry(int32_t(i), int32_t(10 * i), int32_t(i), "p" + std::to_string(i));
    if (n > 0) m = m + Entry(nOwnPosition, 77, 8, "me");
    return m;
}

class LadderWindowTest : public SetupScreenTest {
protected:
    void SetUp() override
    {
        SetupScreenTest::SetUp();
        // The texts as the starter data words them.
        for (auto [n, psz] : {std::pair<int, const char*>{54, "Name"}, {153, "Please wait..."}, {496, "Rank"},
                              {499, "Played"}, {502, "Points"}})
            SetGameText(n, psz);
        g_LobbyModel = CLobbyModel();
        g_LobbyModel.m_dpidOwn = 7;
        g_LobbyModel.m_dwCurrentItem = 30;
        SetLobbySendStandIn(&m_Sent);
        m_nSavedLang4 = g_bLang4;
        g_bLang4 = 0;
    }
    void TearDown() override
    {
        g_bLang4 = m_nSavedLang4;
        SetLobbySendStandIn(nullptr);
        g_LobbyModel = CLobbyModel();
        SetupScreenTest::TearDown();
    }
    // A message from the lobby server as the lobby connection's poll hands it on: the handler
    // first, then the window, only when the handler took it.
    bool Receive(CLadderWindow& window, Bytes m)
    {
        if (!HandleLobbyMessage(&g_LobbyDPlay, m.data(), m.size(), kLobbyServerDpid, 7)) return false;
        window.OnApplicationMessage(&g_LobbyDPlay, m.data(), kLobbyServerDpid, 7);
        return true;
    }
    // The texts of a row (0-9, 10 the own row): position, name, first and second value.
    static std::string Row(CLadderWindow& window, int nRow)
    {
        std::string s;
        for (int nId : {LADDER_POSITION, LADDER_NAME, LADDER_FIRST, LADDER_SECOND}) {
            const CDDWindow* p = window.GetDlgItem(nId + nRow);
            if (nId != LADDER_POSITION) s += "|";
            s += p && p->Text() ? p->Text() : "?";
        }
        return s;
    }
    static std::vector<std::string> Rows(CLadderWindow& window)
    {
        std::vector<std::string> rows;
        for (int r = 0; r < kLadderRowCount; ++r) rows.push_back(Row(window, r));
        return rows;
    }

    lobbytest::SendRecorder m_Sent;
    int32_t m_nSavedLang4 = 0;
};

TEST_F(LadderWindowTest, EachFormAsksForItsLadderOnceWithTheCurrentItemAndWaits)
{
    for (int bWorld : {1, 0}) {
        SCOPED_TRACE(bWorld);
        m_Sent.m_Sent.clear();
        CLadderWindow window(bWorld);
        ASSERT_EQ(m_Sent.m_Sent.size(), 1u);
        const lobbytest::SentMessage& sent = m_Sent.m_Sent[0];
        EXPECT_EQ(sent.bytes.size(), 12u);
        EXPECT_EQ(sent.Word(0), bWorld ? LOBBY_WORLD_LADDER_REQUEST : LOBBY_TOURNAMENT_LADDER_REQUEST);
        EXPECT_EQ(sent.Word(4), 30u);
        EXPECT_EQ(sent.Word(8), 7u);
        EXPECT_EQ(sent.from, DPID(7));
        EXPECT_EQ(sent.to, DPID(kLobbyServerDpid));
        EXPECT_EQ(sent.dwFlags, 0u) << "not guaranteed";
        EXPECT_EQ(Row(window, kLadderWaitingRow), "|Please wait...||");
        EXPECT_EQ(window.GetOwnPosition(), 0);
    }
}

TEST_F(LadderWindowTest, AnAnswerFillsItsRowsAndTheOwnRow)
{
    const std::vector<std::string> empty(kLadderRowCount, "|||");
    std::vector<std::string> ten;
    for (int i = 1; i <= 10; ++i)
        ten.push_back(std::to_string(i) + "|p" + std::to_string(i) + "|" + std::to_string(i) + "|" + std::to_string(10 * i));
    const struct {
        const char* pszWhat;
        int bWorld;
        int32_t bLang4;
        Bytes message;
        std::vector<std::string> rows;
        std::string own;
        int nResult;
    } cases[] = {
        {"N = 1: the own row alone", 1, 0, Ladder(LOBBY_WORLD_LADDER, 1, 12), empty, "12|me|8|77", 12},
        {"N = 15: entries 0-9 and the own entry 14", 1, 0, Ladder(LOBBY_WORLD_LADDER, 15, 3), ten, "3|me|8|77", 3},
        {"own -1 is not placed", 1, 0, Ladder(LOBBY_WORLD_LADDER, 1, -1), empty, "N/A|me|8|77", -1},
        {"own 0 in language 4", 1, 1, Ladder(LOBBY_WORLD_LADDER, 1, 0), empty, "n.m.|me|8|77", 0},
        {"the tournament form takes a 3032", 0, 0, Ladder(LOBBY_WORLD_LADDER, 11, 5), ten, "5|me|8|77", 5},
        {"the world form takes a 3034", 1, 0, Ladder(LOBBY_TOURNAMENT_LADDER, 1, 9), empty, "9|me|8|77", 9},
        {"N = 0: ten empty rows and no place", 1, 0, Ladder(LOBBY_WORLD_LADDER, 0, 0), empty, "N/A|||", 0},
        {"a name filling its field is cut", 0, 0,
         Words({LOBBY_TOURNAMENT_LADDER, 1}) + Entry(2, 1, 1, std::string(64, 'x')), empty,
         "2|" + std::string(63, 'x') + "|1|1", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        g_bLang4 = c.bLang4;
        CLadderWindow window(c.bWorld);
        ASSERT_TRUE(Receive(window, c.message));
        EXPECT_EQ(Rows(window), c.rows);
        EXPECT_EQ(Row(window, LADDER_OWN_ROW), c.own);
        EXPECT_EQ(window.GetOwnPosition(), c.nResult);
    }
}

TEST_F(LadderWindowTest, ALaterAnswerOverwritesTheRowsItHoldsAndKeepsTheOthers)
{
    CLadderWindow window(1);
    ASSERT_TRUE(Receive(window, Ladder(LOBBY_WORLD_LADDER, 4, 2)));
    const Bytes shorter = Words({LOBBY_WORLD_LADDER, 2}) + Entry(1, 5, 6, "new") + Entry(-1, 0, 0, "me");
    ASSERT_TRUE(Receive(window, shorter));
    EXPECT_EQ(Row(window, 0), "1|new|6|5");
    EXPECT_EQ(Row(window, 1), "2|p2|2|20") << "kept from the first answer";
    EXPECT_EQ(Row(window, 2), "3|p3|3|30");
    EXPECT_EQ(Row(window, LADDER_OWN_ROW), "N/A|me|0|0");
    EXPECT_EQ(window.GetOwnPosition(), -1);
}

TEST_F(LadderWindowTest, AnswersTheHandlerDropsAndOtherMessagesLeaveTheWindowWaiting)
{
    CLadderWindow window(1);
    Bytes pastItsEnd = Ladder(LOBBY_WORLD_LADDER, 3, 1);
    pastItsEnd.resize(pastItsEnd.size() - 1);
    EXPECT_FALSE(Receive(window, pastItsEnd)) << "a count past the entries";
    EXPECT_FALSE(Receive(window, Words({LOBBY_WORLD_LADDER, 0x40000000u}) + Bytes(76, 0)));
    // A ladder from another lobby player is not the server's.
    const Bytes fromPeer = Ladder(LOBBY_WORLD_LADDER, 1, 4);
    EXPECT_FALSE(HandleLobbyMessage(&g_LobbyDPlay, fromPeer.data(), fromPeer.size(), 20, 7));
    // A ladder on the game connection is none of the window's.
    Bytes onGame = Ladder(LOBBY_WORLD_LADDER, 1, 4);
    window.OnApplicationMessage(&g_LocalDPlay, onGame.data(), 1, 7);
    EXPECT_EQ(Row(window, kLadderWaitingRow), "|Please wait...||");
    EXPECT_EQ(Row(window, LADDER_OWN_ROW), "|||");
    EXPECT_EQ(window.GetOwnPosition(), 0);
}

// The world ladder on the screen stack, answered by the stand-in lobby server.
class LadderWindowServerTest : public LadderWindowTest {
protected:
    void SetUp() override
    {
        LadderWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(m_Bridge.Start("room 10 0 Main hall\n", 7));
        const char* const names[] = {"alice", "bob", "carol", "dave", "erin", "frank", "grace", "heidi", "ivan",
                                     "judy",  "mallory", "oscar"};
        for (size_t i = 0; i < std::size(names); ++i) {
            ASSERT_NO_FATAL_FAILURE(m_Bridge.AddUser(names[i]));
            ASSERT_TRUE(m_Bridge.m_Accounts.SetLadder(names[i], 0, int32_t(200 - 10 * i), int32_t(3 + i)));
        }
        // "oscar", placed 12th, is this client.
        ASSERT_NO_FATAL_FAILURE(m_Bridge.LogOn("oscar"));
    }

    CLobbyServerBridge m_Bridge;
};

TEST_F(LadderWindowServerTest, TheWorldLadderShowsTheTenBestAndTheOwnPlaceItReturns)
{
    std::vector<std::string> shown;
    std::string own;
    CHookedScreen<CLadderWindow> window(
        [&](CHookedScreen<CLadderWindow>& w, int nFrame) {
            // The answer arrives while the window runs.
            if (nFrame == 2) m_Bridge.DeliverToClient();
            if (nFrame == 6) {
                shown = Rows(w);
                own = Row(w, LADDER_OWN_ROW);
                guitest::ExpectPicture(g_lpBackBuffer, {0, 0, 640, 480}, "ladder_world");
            }
            // OK ends it.
            if (nFrame == 7) w.WndProc(WM_COMMAND, WPARAM(1), 0);
            return 0;
        },
        1);
    EXPECT_EQ(window.DoModal(), 1);
    ASSERT_EQ(shown.size(), size_t(kLadderRowCount));
    EXPECT_EQ(shown[0], "1|alice|3|200");
    EXPECT_EQ(shown[9], "10|judy|12|110");
    EXPECT_EQ(own, "12|oscar|14|90");
    EXPECT_EQ(window.GetOwnPosition(), 12);
}

// The tournament form on the screen stack: the server answers with the ladder of the
// tournament the player is in, its places set by the scenario.
class TournamentLadderServerTest : public LadderWindowTest {
protected:
    CLobbyServerBridge m_Bridge;
};

TEST_F(TournamentLadderServerTest, TheTournamentLadderIsTheCurrentTournaments)
{
    for (const char* pszName : {"alice", "bob"}) ASSERT_NO_FATAL_FAILURE(m_Bridge.AddUser(pszName));
    ASSERT_NO_FATAL_FAILURE(m_Bridge.Start("room 10 0 Main hall\ntournament 30 0 Winter cup\n"
                                           "ladder bob 30 40 2\nladder alice 30 55 3\nladder alice 0 900 90\n",
                                           7));
    ASSERT_NO_FATAL_FAILURE(m_Bridge.LogOn("bob"));
    g_LobbyModel.m_dwCurrentItem = 30;
    std::vector<std::string> rows;
    CHookedScreen<CLadderWindow> window(
        [&](CHookedScreen<CLadderWindow>& w, int nFrame) {
            if (nFrame == 2) m_Bridge.DeliverToClient();
            if (nFrame == 3) {
                rows = {Row(w, 0), Row(w, 1), Row(w, 2), Row(w, LADDER_OWN_ROW)};
                return 1;
            }
            return 0;
        },
        0);
    window.DoModal();
    EXPECT_EQ(rows, (std::vector<std::string>{"1|alice|3|55", "2|bob|2|40", "|||", "2|bob|2|40"})) << m_Bridge.m_Log;
    EXPECT_EQ(window.GetOwnPosition(), 2);
}

} // namespace
