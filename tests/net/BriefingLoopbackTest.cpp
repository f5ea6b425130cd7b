// The briefing room's messages between machines on 127.0.0.1: this process hosts the game
// session, two test peers join it. A newcomer gets the whole table, the host and the settings;
// a guest's relayed change reaches every machine exactly once.
#include "LoopbackSession.h"

#include "match/GameMessage.h"
#include "match/MatchStart.h"
#include "net/BriefingMessages.h"
#include "net/GameTransport.h"
#include "net/NetSeams.h"
#include "net/LockStep.h"
#include "net/Sessions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

int32_t At(const Bytes& m, size_t at)
{
    int32_t v = 0;
    std::memcpy(&v, m.data() + at, 4);
    return v;
}

// A peer of the session: its connection and the game messages it has received.
struct Peer {
    CNetDPlay connection;
    DPID dpid = 0;
    std::vector<Bytes> received;

    void Join(const CNetConnectionSettings& settings, const char* pszName)
    {
        ASSERT_TRUE(connection.Create());
        ASSERT_TRUE(connection.InitializeConnection(settings));
        ASSERT_TRUE(JoinSession(connection, GUID{}, kGameApplicationGuid, nullptr));
        dpid = connection.CreatePlayer(pszName, 0, nullptr).m_dpid;
        ASSERT_NE(dpid, DPID(0));
    }
    void Drain()
    {
        Bytes buffer(128 * 1024);
        for (;;) {
            DPID from = 0, to = 0;
            DWORD cb = DWORD(buffer.size());
            if (connection.GetDirectPlay()->Receive(&from, &to, DPRECEIVE_ALL, buffer.data(), &cb) != DP_OK) return;
            if (from != DPID_SYSMSG) received.emplace_back(buffer.begin(), buffer.begin() + cb);
        }
    }
    std::vector<int32_t> Types() const
    {
        std::vector<int32_t> types;
        for (const Bytes& m : received) types.push_back(At(m, 0));
        return types;
    }
    void Send(const Bytes& m, DPID to)
    {
        connection.GetDirectPlay()->SendEx(dpid, to, DPSEND_GUARANTEED, const_cast<uint8_t*>(m.data()), DWORD(m.size()),
                                           0, 0, nullptr, nullptr);
    }
};

class BriefingLoopbackTest : public LoopbackSessionTest {
protected:
    void SetUp() override
    {
        LoopbackSessionTest::SetUp();
        m_nSavedLocal = g_dpidLocalPlayer;
        g_NetPlayers.Clear();
        ClearQueuedNetworkMessages();
        g_pReceiveBuffer.clear();
        g_nReceiveBufferSize = 0;
    }
    void TearDown() override
    {
        g_LocalDPlay.Release();
        g_NetPlayers.Clear();
        ClearQueuedNetworkMessages();
        g_dpidLocalPlayer = m_nSavedLocal;
        g_dpidSessionHost = 0;
        LoopbackSessionTest::TearDown();
    }
    int32_t m_nSavedLocal = 0;
};

TEST_F(BriefingLoopbackTest, NewcomersGetTheTableAndARelayReachesEveryMachineOnce)
{
    CNetConnectionSettings settings;
    settings.m_nKind = NETKIND_TCPIP;
    settings.m_strHostAddress = "127.0.0.1";
    settings.m_nPort = FreeUdpPort();
    ASSERT_TRUE(OpenLocalConnection(settings));
    ASSERT_TRUE(CreateLocalSession("Kolvane", nullptr));
    const DPID dpidHost = CreateLocalGamePlayer(g_LocalDPlay, "Host");
    ASSERT_NE(dpidHost, DPID(0));
    ASSERT_EQ(g_NetPlayers.m_Rows.size(), 1u);
    EXPECT_EQ(g_NetPlayers.m_dpidHost, int32_t(dpidHost));
    g_NetPlayers.m_Settings.m_nPlayerCount = 6;

    Peer first, second;
    ASSERT_NO_FATAL_FAILURE(first.Join(settings, "First"));
    ASSERT_TRUE(WaitFor([&] { PollSessionMessages(); return g_NetPlayers.m_Rows.size() == 2; }));
    ASSERT_NO_FATAL_FAILURE(second.Join(settings, "Second"));
    ASSERT_TRUE(WaitFor([&] { PollSessionMessages(); return g_NetPlayers.m_Rows.size() == 3; }));
    EXPECT_STREQ(g_NetPlayers.m_Rows[2].m_szName, "Second");
    EXPECT_EQ(g_NetPlayers.m_Rows[2].m_Team.m_anMembers[0], int32_t(second.dpid));

    // The second newcomer hears of every row in the table's order, then the host and the settings.
    const std::vector<int32_t> expected = {1010, 1011, 1010, 1011, 1010, 1011, 1015, 1009};
    ASSERT_TRUE(WaitFor([&] { PollSessionMessages(); second.Drain(); return second.received.size() >= expected.size(); }));
    // The pings of the table may come between them.
    std::vector<int32_t> table;
    for (int32_t t : second.Types())
        if (t != CMD_ROOM_PING) table.push_back(t);
    EXPECT_EQ(table, expected);
    std::vector<int32_t> described;
    for (const Bytes& m : second.received)
        if (At(m, 0) == CMD_ROOM_PLAYER_SETUP) described.push_back(At(m, 12));
    EXPECT_EQ(described, (std::vector<int32_t>{int32_t(dpidHost), int32_t(first.dpid), int32_t(second.dpid)}));
    for (const Bytes& m : second.received) {
        EXPECT_EQ(At(m, 8), int32_t(dpidHost)) << "stamped by the host";
        if (At(m, 0) == CMD_ROOM_HOST) {
            EXPECT_EQ(At(m, 12), int32_t(dpidHost));
        }
        if (At(m, 0) == CMD_ROOM_SETTINGS) {
            EXPECT_EQ(At(m, 12 + 76 + 64), 6) << "the table's player count";
        }
    }

    // The first guest relays its own set-up: each machine gets it once, the host through its queue.
    first.Drain();
    first.received.clear();
    second.received.clear();
    Bytes setup(60, 0);
    const int32_t header[4] = {CMD_ROOM_PLAYER_SETUP, 60, int32_t(first.dpid), int32_t(first.dpid)};
    std::memcpy(setup.data(), header, sizeof header);
    CSetupPlayer player;
    player.m_nCamoId = 3;
    std::strcpy(player.m_szCamo, "std1.bmp");
    WriteSetupPlayer(player, setup.data() + 16);
    Bytes relay(16 + setup.size(), 0);
    const int32_t relayHeader[4] = {CMD_ROOM_RELAY, int32_t(relay.size()), int32_t(first.dpid), 0};
    std::memcpy(relay.data(), relayHeader, sizeof relayHeader);
    std::memcpy(relay.data() + 16, setup.data(), setup.size());
    first.Send(relay, dpidHost);
    auto setups = [](const Peer& p) {
        int n = 0;
        for (int32_t t : p.Types()) n += t == CMD_ROOM_PLAYER_SETUP;
        return n;
    };
    ASSERT_TRUE(WaitFor([&] {
        PollSessionMessages();
        first.Drain();
        second.Drain();
        return setups(first) >= 1 && setups(second) >= 1;
    }));
    const int nRow = g_NetPlayers.FindPlayer(int32_t(first.dpid));
    ASSERT_GE(nRow, 0);
    EXPECT_STREQ(g_NetPlayers.m_Rows[size_t(nRow)].m_Setup.m_szCamo, "std1.bmp");
    EXPECT_EQ(g_NetPlayers.m_Rows[size_t(nRow)].m_Setup.m_nCamoId, 3);
    // Give a second copy every chance to arrive.
    for (int i = 0; i < 50; ++i) {
        PollSessionMessages();
        first.Drain();
        second.Drain();
    }
    EXPECT_EQ(setups(first), 1);
    EXPECT_EQ(setups(second), 1);

    // A player who leaves loses his row.
    second.connection.Release();
    ASSERT_TRUE(WaitFor([&] { PollSessionMessages(); return g_NetPlayers.m_Rows.size() == 2; }));
    first.connection.Release();
}

} // namespace
