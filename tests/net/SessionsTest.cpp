// The game session: created public or private, joined at the host's address, the local player
// created in it, and the names of its players.
#include "LoopbackSession.h"
#include "match/MatchStart.h"
#include "net/LockStep.h"
#include "net/Sessions.h"

#include <gtest/gtest.h>

#include <string>

using SessionsTest = LoopbackSessionTest;

TEST_F(SessionsTest, APasswordMakesTheSessionPrivate)
{
    // The cast gives both list elements the type const char*; a bare nullptr would leave the loop
    // without a common type to deduce.
    for (const char* pszPassword : {static_cast<const char*>(nullptr), "secret"}) {
        CNetConnectionSettings settings;
        settings.m_nKind = NETKIND_TCPIP;
        settings.m_strHostAddress = "-1";
        settings.m_nPort = FreeUdpPort();
        ASSERT_TRUE(OpenLocalConnection(settings));
        ASSERT_TRUE(CreateLocalSession("Kolvane", pszPassword));
        // The two values differ by 0x600: these bits are set when there is a password and clear
        // when the pointer is null.
        EXPECT_EQ(g_LocalDPlay.GetSessionDesc().dwFlags, pszPassword ? 0xA644u : 0xA044u);
        EXPECT_EQ(g_LocalDPlay.GetSessionDesc().dwMaxPlayers, 8u);
        // Both rounds use the one global connection, so it is released before the next round opens
        // it again.
        g_LocalDPlay.Release();
    }
}

TEST_F(SessionsTest, AGuestJoinsAtTheHostsAddressAndSeesTheNames)
{
    const int32_t dpidSaved = g_dpidLocalPlayer;
    CNetConnectionSettings settings;
    settings.m_nKind = NETKIND_TCPIP;
    settings.m_strHostAddress = "127.0.0.1";
    settings.m_nPort = FreeUdpPort();
    ASSERT_TRUE(OpenLocalConnection(settings));
    ASSERT_TRUE(CreateLocalSession("Kolvane", nullptr));
    const DPID dpidHost = CreateLocalGamePlayer(g_LocalDPlay, "Host of the game");
    ASSERT_NE(dpidHost, DPID(0));
    // Creating the host's player on the global connection records its id twice, as the local
    // player and as the session's host.
    EXPECT_EQ(g_dpidLocalPlayer, int32_t(dpidHost));
    EXPECT_EQ(g_dpidSessionHost, int32_t(dpidHost));
    CNetDPlay guest;
    ASSERT_TRUE(guest.Create());
    ASSERT_TRUE(guest.InitializeConnection(settings));
    // The empty GUID names no particular instance; the guest goes by the host's address in the
    // settings and the game's application GUID.
    ASSERT_TRUE(JoinSession(guest, GUID{}, kGameApplicationGuid, nullptr));
    // Another connection's player is not this machine's.
    const DPID dpidGuest = CreateLocalGamePlayer(guest, std::string(80, 'g').c_str());
    ASSERT_NE(dpidGuest, DPID(0));
    EXPECT_EQ(g_dpidLocalPlayer, int32_t(dpidHost));
    // The guest's name has to travel to the host first. Until it arrives the lookup answers
    // "Unknown player", as it does for the ids 0 and 77 below.
    ASSERT_TRUE(WaitFor([&] { return std::string(GetDirectPlayPlayerName(dpidGuest, g_LocalDPlay.GetDirectPlay())) != "Unknown player"; }));
    // Of the 80 characters given, 63 remain.
    EXPECT_EQ(std::string(GetDirectPlayPlayerName(dpidGuest, g_LocalDPlay.GetDirectPlay())), std::string(63, 'g'));
    EXPECT_STREQ(GetDirectPlayPlayerName(0, g_LocalDPlay.GetDirectPlay()), "Unknown player");
    EXPECT_STREQ(GetDirectPlayPlayerName(77, g_LocalDPlay.GetDirectPlay()), "Unknown player");
    EXPECT_STREQ(GetDirectPlayPlayerName(dpidHost, guest.GetDirectPlay()), "Host of the game");
    // The guest leaves before the host closes the session, and then the global ids are put back
    // for the tests that follow.
    guest.Release();
    g_LocalDPlay.Release();
    g_dpidLocalPlayer = dpidSaved;
    g_dpidSessionHost = 0;
}
