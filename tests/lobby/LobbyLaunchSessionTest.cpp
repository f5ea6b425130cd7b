// A lobby game launched into its game session over loopback in this process: the host creates
// the private session named after the game, a guest (told by the server's 3028) searches for it
// at the host's address until the host has made it, joins, and each player carries his lobby
// value as his 4-byte player data; the player table takes the game's settings block.
#include "LobbyLaunchWorld.h"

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
#include <memory>
#include <thread>

namespace {

using namespace lobbytest;

class LobbyLaunchSession : public LobbyFixture {
protected:
    void SetUp() override
    {
        LobbyFixture::SetUp();
        m_pWorld = std::make_unique<LaunchWorld>();
    }
    void TearDown() override
    {
        m_pWorld.reset();
        LobbyFixture::TearDown();
    }
    bool SentGameStart() const { return ::SentGameStart(m_Sent, 0) || ::SentGameStart(m_Sent, 1); }
    std::unique_ptr<LaunchWorld> m_pWorld;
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
    m_pWorld->OpenOther();
    CNetDPlay& other = m_pWorld->m_Other;
    std::vector<CNetSession> sessions;
    other.EnumSessions(&sessions, 0x41, kGameApplicationGuid, LobbySessionPassword(g_LobbyModel.m_dpidOwn).c_str());
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].m_strName, "Friday game");
    ASSERT_TRUE(JoinSession(other, sessions[0].m_Desc.guidInstance, kGameApplicationGuid, "00000007"));
    EXPECT_TRUE(WaitUntil([&] { return PlayerData(other, DPID(g_dpidLocalPlayer)) == 0x1234; }));
}

TEST_F(LobbyLaunchSession, AGuestToldByTheServerSearchesUntilItsHostHasTheSessionAndJoins)
{
    constexpr uint32_t kHostDpid = 9;
    m_pWorld->OpenOther();
    int32_t dpidHostPlayer = 0;
    // The host makes its session a while after the guest began to search.
    std::thread host([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        dpidHostPlayer = m_pWorld->HostOthersSession(kHostDpid);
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
    EXPECT_TRUE(WaitUntil([&] { return PlayerData(m_pWorld->m_Other, DPID(g_dpidLocalPlayer)) == 0x1234; }));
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
