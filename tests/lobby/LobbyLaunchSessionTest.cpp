// A lobby game launched into its game session over loopback in this process: the host creates
// the private session named after the game, a guest (told by the server's 3028) searches for it
// at the host's address until the host has made it, joins, and each player carries his lobby
// value as his 4-byte player data; the player table takes the game's settings block.
#include "LobbyTestSupport.h"
#include "SessionLoopback.h"

#include "lobby/LobbyGameInfo.h"
#include "lobby/LobbyLaunch.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyProtocol.h"
#include "lobby/LobbySeams.h"
#include "match/MatchStart.h"
#include "net/ConnectRequest.h"
#include "net/LockStep.h"
#include "net/NetSeams.h"
#include "net/PlayerTable.h"
#include "net/Sessions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace {

using namespace lobbytest;

constexpr uint32_t kGameId = 50;

bool WaitUntil(const std::function<bool()>& done)
{
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The 4-byte player data of a player as the connection sees it; -1 while it has none.
int32_t PlayerData(CNetDPlay& connection, DPID dpid)
{
    uint8_t ab[8] = {};
    DWORD cb = sizeof ab;
    if (FAILED(connection.GetDirectPlay()->GetPlayerData(dpid, ab, &cb, DPGET_REMOTE)) || cb != 4) return -1;
    int32_t n;
    std::memcpy(&n, ab, 4);
    return n;
}

class LobbyLaunchSession : public LobbyFixture {
protected:
    void SetUp() override
    {
        LobbyFixture::SetUp();
        m_SavedTimeouts = DirectPlayGetTimeouts();
        DirectPlayTimeouts t;
        t.dwDropMs = 5000;
        t.dwEnumMs = 200;
        DirectPlaySetTimeouts(t);
        // The game session's port is the transport's own: this run's free one.
        m_nPort = FreeUdpPort();
        DirectPlaySetPorts(&m_nPort, 1);
        m_SavedRequest = g_ConnectRequest;
        m_nSavedHost = g_dpidHost;
        g_ConnectRequest.m_Settings.m_strHostAddress = "lobby.example";
        g_ConnectRequest.m_Settings.m_nPort = 47000;
        // Alice is this machine's lobby user; the game is a tournament game of 2 sides of 3
        // whose arena is fixed.
        CLobbyUser& own = g_LobbyModel.m_Users[g_LobbyModel.m_dpidOwn];
        own.m_strName = "alice";
        own.m_dpid = g_LobbyModel.m_dpidOwn;
        own.m_nValueA = 0x1234;
        LobbyGameInfo info = MakeLobbyGameInfo();
        info.dwFlags = LOBBYITEM_GAME | LOBBYINFO_TOURNAMENT_FORMAT | LOBBYINFO_LANDSCAPE;
        info.dwTournamentFlags = 0x400 | 0x8000;
        std::strcpy(reinterpret_cast<char*>(info.abArena), "pocket");
        const int32_t anArena[3] = {4, 4500, 600};
        std::memcpy(info.abArena + 64, anArena, sizeof anArena);
        CLobbyItem& game = g_LobbyModel.m_Items[kGameId];
        game.m_strName = "Friday game";
        game.SetGameInfo(reinterpret_cast<const uint8_t*>(&info), sizeof info);
        g_LobbyModel.m_dwCurrentItem = kGameId;
    }
    void TearDown() override
    {
        m_Other.Release();
        CloseLocalConnection();
        g_NetPlayers.Clear();
        g_dwFixedSettings = 0;
        g_dpidLocalPlayer = 0;
        g_dpidSessionHost = 0;
        g_bIsHost = 0;
        g_dpidHost = m_nSavedHost;
        g_ConnectRequest = m_SavedRequest;
        DirectPlaySetPorts(nullptr, 0);
        DirectPlaySetTimeouts(m_SavedTimeouts);
        LobbyFixture::TearDown();
    }
    // The other machine's connection at this machine's address on the session port.
    void OpenOther()
    {
        CNetConnectionSettings settings;
        settings.m_nKind = NETKIND_TCPIP;
        settings.m_strHostAddress = "127.0.0.1";
        ASSERT_TRUE(m_Other.Create());
        ASSERT_TRUE(m_Other.InitializeConnection(settings));
    }
    bool SentGameStart() const
    {
        for (const SentMessage& m : m_Sent.m_Sent)
            if (m.Word(0) == LOBBY_GAME_STARTED) return true;
        return false;
    }

    CNetDPlay m_Other;
    uint16_t m_nPort = 0;

private:
    DirectPlayTimeouts m_SavedTimeouts;
    CNetConnectRequest m_SavedRequest;
    int32_t m_nSavedHost = 0;
};

TEST(LobbyLaunchPassword, IsTheHostsDpidInEightUpperCaseHexDigits)
{
    EXPECT_EQ(LobbySessionPassword(0x2a), "0000002A");
    EXPECT_EQ(LobbySessionPassword(0xDEADBEEF), "DEADBEEF");
}

TEST_F(LobbyLaunchSession, TheHostCreatesThePrivateSessionOfTheGameAndTakesItsBlock)
{
    ASSERT_TRUE(LaunchLobbyGame(g_LobbyModel.m_dpidOwn, "127.0.0.1"));
    EXPECT_EQ(g_bIsHost, 1);
    EXPECT_EQ(g_dpidHost, -2) << "no match host known yet";
    EXPECT_NE(g_dpidLocalPlayer, 0);
    EXPECT_EQ(g_ConnectRequest.m_Settings.m_strHostAddress, "127.0.0.1");
    EXPECT_EQ(g_ConnectRequest.m_Settings.m_nPort, 0) << "the transport's own port";
    const DPSESSIONDESC2 desc = g_LocalDPlay.GetSessionDesc();
    EXPECT_EQ(desc.dwFlags, kGameSessionFlags | kGameSessionPasswordFlags);
    EXPECT_STREQ(desc.lpszSessionNameA, "Friday game");
    EXPECT_TRUE(Traced("Game started at ip=127.0.0.1"));
    // The host of a tournament game fixes everything; 0x8000 keeps the block's arena and 0x400
    // makes two sides of three.
    EXPECT_EQ(g_dwFixedSettings, uint32_t(FIXED_ALL));
    EXPECT_EQ(g_NetPlayers.m_Settings.m_nGameFormat, 3);
    EXPECT_STREQ(g_NetPlayers.m_Settings.m_szLandscapeName, "pocket");
    EXPECT_EQ(g_NetPlayers.m_Settings.m_nArenaSize, 4500);
    EXPECT_EQ(g_NetPlayers.m_Settings.m_nArenaHeight, 600);
    EXPECT_EQ(g_NetPlayers.m_Settings.m_nPlayerCount, 6);
    ASSERT_EQ(g_NetPlayers.m_Rows.size(), 1u);
    EXPECT_STREQ(g_NetPlayers.m_Rows[0].m_szName, "alice");
    EXPECT_FALSE(SentGameStart()) << "the briefing room reports the start";

    // Another machine finds the session only with the game's password, joins and reads the
    // host's lobby value.
    OpenOther();
    std::vector<CNetSession> sessions;
    m_Other.EnumSessions(&sessions, 0x41, kGameApplicationGuid, LobbySessionPassword(g_LobbyModel.m_dpidOwn).c_str());
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].m_strName, "Friday game");
    ASSERT_TRUE(JoinSession(m_Other, sessions[0].m_Desc.guidInstance, kGameApplicationGuid, "00000007"));
    EXPECT_TRUE(WaitUntil([&] { return PlayerData(m_Other, DPID(g_dpidLocalPlayer)) == 0x1234; }));
}

TEST_F(LobbyLaunchSession, AGuestToldByTheServerSearchesUntilItsHostHasTheSessionAndJoins)
{
    constexpr uint32_t kHostDpid = 9;
    OpenOther();
    int32_t dpidHostPlayer = 0;
    // The host makes its session a while after the guest began to search.
    std::thread host([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        DPSESSIONDESC2 desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = kGameSessionFlags | kGameSessionPasswordFlags;
        desc.dwMaxPlayers = 8;
        desc.lpszSessionNameA = const_cast<char*>("Friday game");
        const std::string strPassword = LobbySessionPassword(kHostDpid);
        desc.lpszPasswordA = const_cast<char*>(strPassword.c_str());
        desc.guidApplication = kGameApplicationGuid;
        if (m_Other.Open(&desc, DPOPEN_CREATE)) dpidHostPlayer = int32_t(m_Other.CreatePlayer("bob", 0, nullptr).m_dpid);
    });
    const Bytes commences = Words({LOBBY_GAME_COMMENCES, kGameId, kHostDpid}) + Text("127.0.0.1");
    const auto start = std::chrono::steady_clock::now();
    HandleLobbyMessage(Connection(), commences.data(), commences.size(), 1, g_LobbyModel.m_dpidOwn);
    const auto waited = std::chrono::steady_clock::now() - start;
    host.join();
    ASSERT_NE(dpidHostPlayer, 0);
    EXPECT_GE(waited, std::chrono::milliseconds(700)) << "the guest waited for the host";
    ASSERT_TRUE(g_LocalDPlay.IsSessionOpen());
    EXPECT_EQ(g_bIsHost, 0);
    EXPECT_NE(g_dpidLocalPlayer, 0);
    EXPECT_NE(g_dpidLocalPlayer, dpidHostPlayer);
    // A guest takes the block as it is: the parts its flags fix, no draws.
    EXPECT_EQ(g_dwFixedSettings, uint32_t(FIXED_GAME_FORMAT | FIXED_ARENA | FIXED_TOURNAMENT_FLAGS));
    EXPECT_EQ(g_NetPlayers.m_Settings.m_nPlayerCount, 4);
    EXPECT_TRUE(WaitUntil([&] { return PlayerData(m_Other, DPID(g_dpidLocalPlayer)) == 0x1234; }));
    EXPECT_FALSE(SentGameStart());
}

TEST_F(LobbyLaunchSession, AGameOfAnotherItemIsNotLaunched)
{
    const Bytes commences = Words({LOBBY_GAME_COMMENCES, kGameId + 1, 9}) + Text("127.0.0.1");
    HandleLobbyMessage(Connection(), commences.data(), commences.size(), 1, g_LobbyModel.m_dpidOwn);
    EXPECT_EQ(g_LocalDPlay.GetDirectPlay(), nullptr);
    EXPECT_FALSE(Traced("Game started at ip="));
}

} // namespace
