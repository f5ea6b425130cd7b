// The briefing room's messages between machines on 127.0.0.1: this process hosts the game
// session, two test peers join it. A newcomer gets the whole table, the host and the settings;
// a guest's relayed change reaches every machine exactly once.
#include "../setup/SetupTestFolder.h"
#include "LoopbackSession.h"

#include "lobby/Packers.h"

#include "gui/MessageBox.h"
#include "match/GameMessage.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "net/BriefingMessages.h"
#include "net/BriefingRoom.h"
#include "net/ConnectRequest.h"
#include "net/GameTransport.h"
#include "net/NetSeams.h"
#include "net/LockStep.h"
#include "net/Sessions.h"
#include "shell/TraceFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

int32_t At(const Bytes& m, size_t at)
{
    int32_t v = 0;
    std::memcpy(&v, m.data() + at, 4);
    return v;
}

// The message boxes while it lives: each answered OK, the last one's text kept.
class Boxes : public CMessageBoxStandIn {
public:
    explicit Boxes(std::string* p) : m_p(p) { SetMessageBoxStandIn(this); }
    ~Boxes() override { SetMessageBoxStandIn(nullptr); }
    int Answer(const char* pszText, UINT) override
    {
        *m_p = pszText;
        return IDOK;
    }
    std::string* m_p;
};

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
        AwaitStartFromRoom(false);
        g_dpidLocalPlayer = m_nSavedLocal;
        g_dpidSessionHost = 0;
        LoopbackSessionTest::TearDown();
    }
    // This machine hosts a public session at the settings' address.
    static void HostSession(const CNetConnectionSettings& settings)
    {
        ASSERT_TRUE(OpenLocalConnection(settings));
        ASSERT_TRUE(CreateLocalSession("Kolvane", nullptr));
    }
    static CNetConnectionSettings LoopbackSettings()
    {
        CNetConnectionSettings settings;
        settings.m_nKind = NETKIND_TCPIP;
        settings.m_strHostAddress = "127.0.0.1";
        settings.m_nPort = FreeUdpPort();
        return settings;
    }
    int32_t m_nSavedLocal = 0;
};

TEST_F(BriefingLoopbackTest, NewcomersGetTheTableAndARelayReachesEveryMachineOnce)
{
    const CNetConnectionSettings settings = LoopbackSettings();
    ASSERT_NO_FATAL_FAILURE(HostSession(settings));
    const DPID dpidHost = CreateLocalGamePlayer(g_LocalDPlay, "Host");
    ASSERT_NE(dpidHost, DPID(0));
    ASSERT_EQ(g_NetPlayers.m_Rows.size(), 1u);
    EXPECT_EQ(g_NetPlayers.m_dpidHost, int32_t(dpidHost));
    g_NetPlayers.m_Settings.m_nPlayerCount = 6;

    Peer first, second;
    ASSERT_NO_FATAL_FAILURE(first.Join(settings, "First"));
    ASSERT_TRUE(WaitFor([&] { PollSessionMessages(); return g_NetPlayers.m_Rows.size() == 2; }));
    // The host is ready and shares his team's army; a newcomer must see it.
    g_NetPlayers.m_Rows[0].m_dwFlags = NETROW_READY | NETROW_TEAM_SHARES_SETTINGS;
    ASSERT_NO_FATAL_FAILURE(second.Join(settings, "Second"));
    ASSERT_TRUE(WaitFor([&] { PollSessionMessages(); return g_NetPlayers.m_Rows.size() == 3; }));
    EXPECT_STREQ(g_NetPlayers.m_Rows[2].m_szName, "Second");
    EXPECT_EQ(g_NetPlayers.m_Rows[2].m_Team.m_anMembers[0], int32_t(second.dpid));

    // The second newcomer hears of every row in the table's order (its flags, set-up and team),
    // then the host and the settings.
    const std::vector<int32_t> expected = {1013, 1010, 1011, 1013, 1010, 1011, 1013, 1010, 1011, 1015, 1009};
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
        if (At(m, 0) == CMD_ROOM_FLAGS && At(m, 12) == int32_t(dpidHost)) {
            EXPECT_EQ(uint32_t(At(m, 16)), 0xFFFFFFFFu) << "every flag";
            EXPECT_EQ(uint32_t(At(m, 20)), NETROW_READY | NETROW_TEAM_SHARES_SETTINGS);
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

// A guest's own check follows his announcement at once: it reaches the host in the same poll
// as the relay, before the host has handled the copy it queued for itself. The host must find
// the announcement in its table then, and clear nothing.
TEST_F(BriefingLoopbackTest, AGuestsCheckRightAfterHisAnnouncementFindsItOnTheHost)
{
    const CNetConnectionSettings settings = LoopbackSettings();
    ASSERT_NO_FATAL_FAILURE(HostSession(settings));
    const DPID dpidHost = CreateLocalGamePlayer(g_LocalDPlay, "Host");
    ASSERT_NE(dpidHost, DPID(0));
    Peer guest;
    ASSERT_NO_FATAL_FAILURE(guest.Join(settings, "Guest"));
    ASSERT_TRUE(WaitFor([&] { PollSessionMessages(); return g_NetPlayers.m_Rows.size() == 2; }));
    for (int i = 0; i < 20; ++i) PollSessionMessages();
    guest.Drain();
    guest.received.clear();

    const int32_t dpidGuest = int32_t(guest.dpid);
    const auto relayed = [&](const Bytes& inner) {
        Bytes relay(16 + inner.size(), 0);
        const int32_t header[4] = {CMD_ROOM_RELAY, int32_t(relay.size()), dpidGuest, 0};
        std::memcpy(relay.data(), header, sizeof header);
        std::memcpy(relay.data() + 16, inner.data(), inner.size());
        return relay;
    };
    Bytes setup(60, 0);
    const int32_t setupHeader[4] = {CMD_ROOM_PLAYER_SETUP, 60, dpidGuest, dpidGuest};
    std::memcpy(setup.data(), setupHeader, sizeof setupHeader);
    CSetupPlayer player;
    player.m_nCamoId = 3;
    std::strcpy(player.m_szCamo, "std1.bmp");
    std::strcpy(player.m_szInsignia, "ins1.bmp");
    WriteSetupPlayer(player, setup.data() + 16);
    Bytes check(16, 0);
    const int32_t checkHeader[4] = {CMD_ROOM_CHECK_ART, 16, dpidGuest, dpidGuest};
    std::memcpy(check.data(), checkHeader, sizeof checkHeader);
    // Last, a flag of his own: once the host has it, it has handled the check too.
    Bytes flags(24, 0);
    const int32_t flagsHeader[6] = {CMD_ROOM_FLAGS, 24, dpidGuest, dpidGuest, 0x20, 0x20};
    std::memcpy(flags.data(), flagsHeader, sizeof flagsHeader);
    guest.Send(relayed(setup), dpidHost);
    guest.Send(check, dpidHost);
    guest.Send(relayed(flags), dpidHost);
    // Time for all three to arrive before the host polls (had they not, the test could miss
    // the fault, never report one falsely).
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto row = [&]() -> const CNetPlayerInfo& { return g_NetPlayers.m_Rows[size_t(g_NetPlayers.FindPlayer(dpidGuest))]; };
    ASSERT_TRUE(WaitFor([&] { PollSessionMessages(); return (row().m_dwFlags & 0x20) != 0; }));
    for (int i = 0; i < 20; ++i) PollSessionMessages();
    guest.Drain();
    EXPECT_TRUE(row().m_dwFlags & NETROW_ANNOUNCED_CAMO);
    EXPECT_STREQ(row().m_Setup.m_szCamo, "std1.bmp");
    const std::vector<int32_t> types = guest.Types();
    EXPECT_EQ(std::count(types.begin(), types.end(), CMD_ROOM_CLEAR_ART), 0) << "nothing of his is cleared";
    guest.connection.Release();
}

TEST_F(BriefingLoopbackTest, TheRequestsConnectionStepsMakeAHostAndAGuest)
{
    EnumServiceProviders();
    EXPECT_EQ(g_dwAvailableProviders, 1u << NETKIND_TCPIP) << "TCP/IP alone can be offered";
    const CNetConnectRequest saved = g_ConnectRequest;
    g_ConnectRequest.m_Settings = LoopbackSettings();
    std::strcpy(g_ConnectRequest.m_szPlayerName, "Hosting");
    std::strcpy(g_ConnectRequest.m_szSessionName, "A session");
    SetConnectionFlags(CONNECT_HOST);
    ASSERT_TRUE(OpenMasterConnection());
    EXPECT_TRUE(IsMasterConnectionOpen());
    ASSERT_TRUE(OpenLocalConnection());
    ASSERT_TRUE(CreateLocalSession());
    ASSERT_TRUE(CreateLocalPlayer());
    EXPECT_EQ(g_LocalDPlay.GetSessionDesc().dwFlags, kGameSessionFlags) << "no password";
    ASSERT_EQ(g_NetPlayers.m_Rows.size(), 1u);
    EXPECT_STREQ(g_NetPlayers.m_Rows[0].m_szName, "Hosting");
    EXPECT_EQ(g_NetPlayers.m_dpidHost, g_NetPlayers.m_dpidLocal);

    // A guest who joins is sent the table, the host and the settings.
    Peer guest;
    ASSERT_NO_FATAL_FAILURE(guest.Join(g_ConnectRequest.m_Settings, "Joining"));
    ASSERT_TRUE(WaitFor([&] {
        PollSessionMessages();
        guest.Drain();
        for (const Bytes& m : guest.received)
            if (At(m, 0) == CMD_ROOM_SETTINGS) return true;
        return false;
    }));
    guest.connection.Release();
    CloseMasterConnection();
    EXPECT_FALSE(IsMasterConnectionOpen());
    EXPECT_EQ(g_LocalDPlay.GetDirectPlay(), nullptr);
    g_ConnectRequest = saved;
}

TEST_F(BriefingLoopbackTest, ACustomCamouflageTravelsToThePlayerWhoAsksForIt)
{
    SetupTestFolder folder;
    std::filesystem::create_directories(folder.Data() / "camos");
    std::string picture = "BM";
    for (int i = 0; i < 3000; ++i) picture += char('a' + i % 7);
    std::ofstream(folder.Data() / "camos" / "0A1B2C3D.bmp", std::ios::binary) << picture;

    const CNetConnectionSettings settings = LoopbackSettings();
    ASSERT_NO_FATAL_FAILURE(HostSession(settings));
    const DPID dpidHost = CreateLocalGamePlayer(g_LocalDPlay, "Owner");
    ASSERT_NE(dpidHost, DPID(0));
    CSetupPlayer& own = g_NetPlayers.m_Rows[0].m_Setup;
    std::strcpy(own.m_szCamo, "0A1B2C3D.bmp");
    own.m_nCamoId = 5;
    g_NetPlayers.m_Rows[0].m_dwFlags |= NETROW_ANNOUNCED_CAMO;

    Peer peer;
    ASSERT_NO_FATAL_FAILURE(peer.Join(settings, "Asking"));
    ASSERT_TRUE(WaitFor([&] { PollSessionMessages(); return g_NetPlayers.m_Rows.size() == 2; }));
    // The request names another player: the answer still goes to the one who asked.
    const int32_t request[4] = {CMD_ROOM_CAMO_REQUEST, 16, int32_t(peer.dpid), 77};
    peer.Send(Bytes(reinterpret_cast<const uint8_t*>(request), reinterpret_cast<const uint8_t*>(request) + 16), dpidHost);
    const Bytes* pAnswer = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        PollSessionMessages();
        peer.Drain();
        for (const Bytes& m : peer.received)
            if (At(m, 0) == CMD_ROOM_CAMO_DATA) pAnswer = &m;
        return pAnswer != nullptr;
    }));
    const Bytes& answer = *pAnswer;
    std::string why;
    EXPECT_TRUE(CheckBriefingMessage(answer.data(), answer.size(), dpidHost, &why)) << why;
    EXPECT_EQ(At(answer, 16), 5) << "the owner's camouflage number";
    EXPECT_STREQ(reinterpret_cast<const char*>(answer.data() + 20), "0A1B2C3D.bmp");
    std::vector<uint8_t> unpacked;
    ASSERT_NE(UnpackBlock(answer.data() + 33, &unpacked, uint32_t(At(answer, 12))), 0u);
    EXPECT_EQ(std::string(unpacked.begin(), unpacked.end()), picture);
    peer.connection.Release();
}

// A guest whose room counts other players than the host's start refuses it: he does not
// acknowledge it and leaves the session, which the host hears of; he is told why and goes back
// to the session browser. Here a test host starts three players while this machine's room knows
// two.
TEST_F(BriefingLoopbackTest, AGuestRefusesAStartWhosePlayersDifferFromHisRoom)
{
    const CNetConnectionSettings settings = LoopbackSettings();
    CNetDPlay host;
    ASSERT_TRUE(host.Create());
    ASSERT_TRUE(host.InitializeConnection(settings));
    char szName[] = "Kolvane";
    DPSESSIONDESC2 desc{};
    desc.dwFlags = kGameSessionFlags;
    desc.guidApplication = kGameApplicationGuid;
    desc.dwMaxPlayers = 8;
    desc.lpszSessionNameA = szName;
    ASSERT_TRUE(host.Open(&desc, DPOPEN_CREATE));
    const int32_t dpidHost = int32_t(host.CreatePlayer("Host", 0, nullptr).m_dpid);
    ASSERT_NE(dpidHost, 0);
    ASSERT_TRUE(OpenLocalConnection(settings));
    ASSERT_TRUE(JoinSession(g_LocalDPlay, GUID{}, kGameApplicationGuid, nullptr));
    const int32_t dpidGuest = int32_t(CreateLocalGamePlayer(g_LocalDPlay, "Guest"));
    ASSERT_NE(dpidGuest, 0);
    ASSERT_EQ(g_NetPlayers.m_Rows.size(), 2u) << "the host's row and his own";
    ASSERT_EQ(g_dpidSessionHost, dpidHost);

    StartGameMessage start;
    start.dpidSender = start.dpidHost = dpidHost;
    start.setup.m_nHumans = 3;
    start.setup.m_Settings.m_nPlayerCount = 3;
    const int32_t players[3] = {dpidHost, dpidGuest, dpidGuest + 40};
    std::copy(players, players + 3, start.adpidPlayers);
    Bytes bytes(kStartMessageSize);
    start.Write(bytes.data());
    host.GetDirectPlay()->SendEx(DPID(dpidHost), DPID(dpidGuest), DPSEND_GUARANTEED, bytes.data(), DWORD(bytes.size()),
                                 0, 0, nullptr, nullptr);

    // As when his room ended with the host's start.
    const int32_t nSavedNetworkGame = g_bNetworkGame;
    g_bNetworkGame = 1;
    AwaitStartFromRoom(true);
    g_BugTrace.m_Lines.clear();
    const bool bSavedTrace = g_BugTrace.m_bEnabled;
    g_BugTrace.m_bEnabled = true;
    std::string box;
    Boxes boxes(&box);
    ASSERT_TRUE(WaitFor([] {
        PumpNetworkMessages();
        return g_LocalDPlay.GetSessionDesc().dwSize == 0;
    })) << "the guest leaves the session";
    g_bNetworkGame = nSavedNetworkGame;

    EXPECT_EQ(box, "The match cannot start: the host starts 3 players, this machine's room has 2.");
    bool bTraced = false;
    for (const std::string& line : g_BugTrace.m_Lines) bTraced = bTraced || line.find("Start refused") != std::string::npos;
    g_BugTrace.m_bEnabled = bSavedTrace;
    EXPECT_TRUE(bTraced);
    EXPECT_TRUE(g_NetPlayers.m_Rows.empty());
    std::vector<int> commands;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE)) commands.push_back(int(LOWORD(msg.wParam)));
    EXPECT_EQ(commands, (std::vector<int>{19004})) << "back to the session browser";

    // The host hears the guest leave and never gets his acknowledgement.
    bool bGone = false, bAcknowledged = false;
    ASSERT_TRUE(WaitFor([&] {
        Bytes buffer(4096);
        DPID from = 0, to = 0;
        DWORD cb = DWORD(buffer.size());
        if (host.GetDirectPlay()->Receive(&from, &to, DPRECEIVE_ALL, buffer.data(), &cb) == DP_OK && cb >= 4) {
            if (from == DPID_SYSMSG && At(buffer, 0) == int32_t(DPSYS_DESTROYPLAYERORGROUP)) bGone = true;
            if (from != DPID_SYSMSG && At(buffer, 0) == 40) bAcknowledged = true;
        }
        return bGone;
    }));
    EXPECT_FALSE(bAcknowledged);
    host.Release();
}

// The host's side: a guest who never acknowledges the start (this one is silent) leaves the host
// not without a screen but told that the match cannot start, out of the session and back at
// his settings screen.
TEST_F(BriefingLoopbackTest, AHostWhoseGuestNeverAcknowledgesIsToldAndGoesBackToHisSettings)
{
    const CNetConnectionSettings settings = LoopbackSettings();
    ASSERT_NO_FATAL_FAILURE(HostSession(settings));
    const DPID dpidHost = CreateLocalGamePlayer(g_LocalDPlay, "Host");
    ASSERT_NE(dpidHost, DPID(0));
    Peer guest;
    ASSERT_NO_FATAL_FAILURE(guest.Join(settings, "Guest"));
    ASSERT_TRUE(WaitFor([&] { PollSessionMessages(); return g_NetPlayers.m_Rows.size() == 2; }));
    const int32_t players[8] = {int32_t(dpidHost), int32_t(guest.dpid)};
    SetNetworkPlayerIds(players);
    LockStepTimeouts timeouts;
    timeouts.dwStartAck = 300;
    SetLockStepTimeouts(timeouts);
    const int32_t nSavedNetworkGame = g_bNetworkGame, nSavedLocal = g_dpidLocalPlayer;
    g_bNetworkGame = 1;
    g_dpidLocalPlayer = int32_t(dpidHost);
    std::string box;
    Boxes boxes(&box);
    StartGameMessage start;
    start.setup.m_nHumans = 2;
    start.setup.m_Settings.m_nPlayerCount = 2;
    const bool bStarted = RunNetworkStart(&start);
    SetLockStepTimeouts(LockStepTimeouts{});
    const int32_t nNetworkGameAfter = g_bNetworkGame;
    g_bNetworkGame = nSavedNetworkGame;
    g_dpidLocalPlayer = nSavedLocal;

    EXPECT_FALSE(bStarted);
    EXPECT_EQ(box, "The match cannot start: not every player answered the start.");
    EXPECT_EQ(nNetworkGameAfter, 0);
    EXPECT_EQ(g_LocalDPlay.GetSessionDesc().dwSize, 0u) << "the host left the session";
    EXPECT_TRUE(g_NetPlayers.m_Rows.empty());
    std::vector<int> commands;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE)) commands.push_back(int(LOWORD(msg.wParam)));
    EXPECT_EQ(commands, (std::vector<int>{19012})) << "the host's settings screen";
    // The guest was sent the start (and, silent, never answered it).
    ASSERT_TRUE(WaitFor([&] {
        guest.Drain();
        const std::vector<int32_t> types = guest.Types();
        return std::find(types.begin(), types.end(), kStartMessageType) != types.end();
    }));
}

} // namespace
