// The in-game transport: the checked reader of received messages, the receive buffer that
// grows to its cap, the local queue, messages between two connections on 127.0.0.1
// landing in (or kept out of) the next frame's command bundle, and resynchronisation data
// that travels in chunks.
#include "LoopbackSession.h"
#include "lobby/Packers.h"
#include "match/LobbyResults.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "match/Replay.h"
#include "match/Slices.h"
#include "net/ChunkedMessages.h"
#include "net/GameTransport.h"
#include "net/LockStep.h"
#include "net/NetDPlay.h"
#include "net/NetSeams.h"
#include "net/Resync.h"
#include "objects/GameObject.h"
#include "shell/Shell.h"

#include "RecordBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A message of the given type and header size from the sender; the body is zero except for
// the 32-bit or 16-bit values placed at their offsets.
std::vector<uint8_t> Message(int32_t nType, int32_t nSize, int32_t nSender, size_t cbBytes = 0)
{
    const size_t cb = cbBytes ? cbBytes : size_t(nSize);
    std::vector<uint8_t> m(cb < 12 ? 12 : cb, 0);
    std::memcpy(m.data(), &nType, 4);
    std::memcpy(m.data() + 4, &nSize, 4);
    std::memcpy(m.data() + 8, &nSender, 4);
    m.resize(cb); // a message shorter than its header keeps only what fits
    return m;
}
std::vector<uint8_t> With32(std::vector<uint8_t> m, size_t at, uint32_t v)
{
    std::memcpy(m.data() + at, &v, 4);
    return m;
}
std::vector<uint8_t> With16(std::vector<uint8_t> m, size_t at, uint16_t v)
{
    std::memcpy(m.data() + at, &v, 2);
    return m;
}
// A frame bundle holding the given messages; count and total as they say.
std::vector<uint8_t> Bundle(const std::vector<std::vector<uint8_t>>& inner, int32_t nSender)
{
    size_t cb = 24;
    for (const auto& m : inner) cb += m.size();
    std::vector<uint8_t> b = Message(52, int32_t(cb), nSender);
    b = With16(b, 16, uint16_t(inner.size()));
    b = With16(b, 18, uint16_t(cb - 24));
    size_t at = 24;
    for (const auto& m : inner) {
        std::memcpy(b.data() + at, m.data(), m.size());
        at += m.size();
    }
    return b;
}

TEST(GameTransportTest, TheCheckedReaderKeepsOnlySoundMessagesOfTheirSender)
{
    const int32_t kLink = 2; // the DPID the session layer stamped
    std::vector<uint8_t> command = Message(64, 20, kLink);
    std::vector<uint8_t> goodBundle = Bundle({command, Message(12, 16, kLink)}, kLink);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
    } cases[] = {
        {"a frame tick", Message(42, 16, kLink), true},
        {"shorter than a header", Message(42, 11, kLink), false},
        {"a header size above the bytes received", Message(42, 20, kLink, 16), false},
        {"a header size below the bytes received", Message(42, 16, kLink, 20), false},
        {"a sender that is not the link's", Message(42, 16, 1), false},
        {"a frame tick of the wrong size", Message(42, 20, kLink), false},
        {"a start message of its size", Message(51, 1736, kLink), true},
        {"a start message one byte short", Message(51, 1735, kLink), false},
        {"a new host numbered 7", With16(Message(44, 18, kLink), 12, 7), true},
        {"a new host numbered 8", With16(Message(44, 18, kLink), 12, 8), false},
        {"a resync answer for player 8", With32(Message(58, 16, kLink), 12, 8), false},
        {"a player to computer for player 9", With32(Message(83, 16, kLink), 12, 9), false},
        {"a bundle of two messages", goodBundle, true},
        {"a bundle counting three", With16(goodBundle, 16, 3), false},
        {"a bundle counting one", With16(goodBundle, 16, 1), false},
        {"a bundle whose total lies", With16(goodBundle, 18, 20), false},
        {"a bundle with a message of size 0", With32(goodBundle, 24 + 4, 0), false},
        {"a bundle with a message past its end", With32(goodBundle, 24 + 4, 200), false},
        {"an empty bundle", Bundle({}, kLink), true},
        {"object checksums, 2 entries", With16(Message(60, 34, kLink), 20, 2), true},
        {"object checksums counting 3 in the room of 2", With16(Message(60, 34, kLink), 20, 3), false},
        {"object checksums, 8193 entries", With16(Message(60, 22 + 6 * 8193, kLink), 20, 8193), false},
        {"resynchronisation data without its header", Message(57, 12, kLink), false},
        {"a chunk marker of the wrong size", Message(63, 24, kLink), false},
        {"a game command", command, true},
        {"a briefing message", Message(1002, 16, kLink), true},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(CheckReceivedMessage(c.bytes.data(), c.bytes.size(), kLink, &why), c.ok) << c.what << ": " << why;
        if (!c.ok) {
            EXPECT_FALSE(why.empty()) << c.what;
        }
    }
}

class GameTransportLoopbackTest : public LoopbackSessionTest {
protected:
    void SetUp() override
    {
        LoopbackSessionTest::SetUp();
        m_nSavedNetworkGame = g_bNetworkGame;
        m_nSavedLocal = g_dpidLocalPlayer;
        g_bNetworkGame = 1;
        ResetLocalDelivery();
        ClearQueuedNetworkMessages();
        g_pReceiveBuffer.clear();
        g_nReceiveBufferSize = 0;
    }
    void TearDown() override
    {
        g_LocalDPlay.Release();
        ResetLocalDelivery();
        ClearQueuedNetworkMessages();
        g_bNetworkGame = m_nSavedNetworkGame;
        g_dpidLocalPlayer = m_nSavedLocal;
        g_bIsHost = 0;
        g_aPlayers[1].m_dpid = 0;
        LoopbackSessionTest::TearDown();
    }
    // Commands from another machine reach only the game host, from a player of the match:
    // this machine hosts the game and the guest plays player 1.
    static void HostTheGameFor(DPID dpidGuest)
    {
        g_bIsHost = 1;
        g_aPlayers[1].m_dpid = int32_t(dpidGuest);
    }
    int32_t m_nSavedNetworkGame = 0;
    int32_t m_nSavedLocal = 0;
};

HRESULT SendRaw(CNetDPlay& from, DPID dpidFrom, DPID to, const std::vector<uint8_t>& bytes)
{
    return from.GetDirectPlay()->SendEx(dpidFrom, to, DPSEND_GUARANTEED, const_cast<uint8_t*>(bytes.data()),
                                        DWORD(bytes.size()), 0, 0, nullptr, nullptr);
}

TEST_F(GameTransportLoopbackTest, ALargeMessageGrowsTheBufferAndIsHandledByTheNextPump)
{
    CNetDPlay host;
    DPID dpidHost = 0, dpidGuest = 0;
    ASSERT_NO_FATAL_FAILURE(OpenLoopbackPair(host, g_LocalDPlay, &dpidHost, &dpidGuest));
    HostTheGameFor(dpidGuest);
    ASSERT_EQ(SendRaw(g_LocalDPlay, dpidGuest, dpidHost, Message(64, 2000, int32_t(dpidGuest))), DP_OK);
    HRESULT hr = DP_OK;
    ASSERT_TRUE(WaitFor([&] { return (hr = PumpNetworkMessages(host.GetDirectPlay())) == DPERR_BUFFERTOOSMALL; }));
    EXPECT_EQ(g_nReceiveBufferSize, 2000u);
    EXPECT_EQ(g_PendingCommands.nCount, 0);
    EXPECT_EQ(PumpNetworkMessages(host.GetDirectPlay()), DP_OK);
    EXPECT_EQ(g_PendingCommands.nCount, 1);
    EXPECT_EQ(g_PendingCommands.nTotal, 2000);

    // A 5,000-byte command (not resynchronisation data) goes out in one send and arrives whole.
    ResetLocalDelivery();
    g_dpidLocalPlayer = int32_t(dpidGuest);
    std::vector<uint8_t> big = Message(64, 5000, 0);
    SendGameMessageToNetwork(reinterpret_cast<const CGameMessage*>(big.data()), dpidHost);
    ASSERT_TRUE(WaitFor([&] {
        PumpNetworkMessages(host.GetDirectPlay());
        return g_PendingCommands.nCount > 0;
    }));
    EXPECT_EQ(g_PendingCommands.nTotal, 5000);
    EXPECT_EQ(g_nReceiveBufferSize, 5000u);
}

// What a peer sends that no sound peer would is dropped without touching the bundle; the
// honest command sent after it, stamped by the sending machine, gets in.
TEST_F(GameTransportLoopbackTest, BadMessagesFromAPeerAreDroppedAndTheGoodOneGetsIn)
{
    CNetDPlay host;
    DPID dpidHost = 0, dpidGuest = 0;
    ASSERT_NO_FATAL_FAILURE(OpenLoopbackPair(host, g_LocalDPlay, &dpidHost, &dpidGuest));
    HostTheGameFor(dpidGuest);
    const int32_t guest = int32_t(dpidGuest);
    const std::vector<uint8_t> bad[] = {
        Message(64, 16, int32_t(dpidHost)),            // speaks as the host
        Message(64, 30, guest, 20),                    // claims more than it holds
        Message(64, 200 * 1024, guest),                // larger than the receive buffer may grow
        Message(1, 16, guest),                         // a type no player sends
        Message(41, 16, guest),
        Message(1002, 16, guest),                      // a briefing message during a match
        With16(Message(44, 18, guest), 12, 200),       // a host that is no player
        Message(7, 8, guest),                          // shorter than a header
    };
    for (const std::vector<uint8_t>& m : bad) ASSERT_EQ(SendRaw(g_LocalDPlay, dpidGuest, dpidHost, m), DP_OK);
    g_dpidLocalPlayer = guest;
    std::vector<uint8_t> command = Message(64, 20, 0);
    command[16] = 0x5A;
    SendGameMessageToNetwork(reinterpret_cast<const CGameMessage*>(command.data()), dpidHost);
    ASSERT_TRUE(WaitFor([&] {
        PumpNetworkMessages(host.GetDirectPlay());
        return g_PendingCommands.nCount > 0;
    }));
    EXPECT_EQ(g_PendingCommands.nCount, 1);
    ASSERT_EQ(g_PendingCommands.nTotal, 20);
    std::vector<uint8_t> expected = command;
    std::memcpy(expected.data() + 8, &guest, 4); // stamped with the sender on the way out
    EXPECT_EQ(std::vector<uint8_t>(g_PendingCommands.abMessages, g_PendingCommands.abMessages + 20), expected);
    EXPECT_LE(g_nReceiveBufferSize, kMaxReceiveBufferSize);
}

// A message to oneself never reaches DirectPlay: it waits in the local queue and the next
// pump hands it on, also while no message arrives.
TEST_F(GameTransportLoopbackTest, AMessageToOneselfGoesThroughTheLocalQueue)
{
    CNetDPlay host;
    DPID dpidHost = 0, dpidGuest = 0;
    ASSERT_NO_FATAL_FAILURE(OpenLoopbackPair(g_LocalDPlay, host, &dpidHost, &dpidGuest));
    g_dpidLocalPlayer = int32_t(dpidHost);
    std::vector<uint8_t> command = Message(64, 16, 0);
    SendGameMessageToNetwork(reinterpret_cast<const CGameMessage*>(command.data()), dpidHost);
    EXPECT_EQ(g_LocalMessageQueue.size(), 1u);
    EXPECT_EQ(g_PendingCommands.nCount, 0);
    EXPECT_EQ(PumpNetworkMessages(nullptr), E_FAIL);
    EXPECT_EQ(g_PendingCommands.nCount, 1);
    EXPECT_TRUE(g_LocalMessageQueue.empty());

    // One that would not fit the delivery buffer is refused at once.
    std::vector<uint8_t> huge = Message(64, int32_t(kLocalDeliveryBufferSize), int32_t(dpidHost));
    EXPECT_FALSE(QueueLocalMessage(reinterpret_cast<const CGameMessage*>(huge.data()), huge.size()));
    EXPECT_TRUE(g_LocalMessageQueue.empty());
}

// The game host's resynchronisation data above the 4,096 bytes of one send goes out in chunks,
// each stamped with the host as its sender (the receiver's reader drops a chunk whose header
// names another), and the guest reassembles the 57 byte for byte, unpacks and applies it.
TEST_F(GameTransportLoopbackTest, LargeResynchronisationDataTravelsInChunksAndArrivesWhole)
{
    CNetDPlay guest;
    DPID dpidHost = 0, dpidGuest = 0;
    ASSERT_NO_FATAL_FAILURE(OpenLoopbackPair(g_LocalDPlay, guest, &dpidHost, &dpidGuest));
    // A dump of 3,000 delete entries, scattered over the free indices of the table, packs to
    // more than one send holds (above 5,000 bytes); applied, it changes nothing.
    std::vector<uint8_t> dump;
    const uint32_t nDeletes = 3000;
    PutU32(dump, nDeletes);
    uint32_t dwState = 12345;
    for (uint32_t n = 0; n < nDeletes;) {
        dwState = dwState * 1103515245u + 12345u;
        const uint16_t oi = uint16_t((dwState >> 8) % kMaxObjects);
        if (g_apObjects[oi]) continue;
        PutU16(dump, oi);
        ++n;
    }
    PutU32(dump, 0);
    std::vector<uint8_t> packed;
    const uint32_t dwWord = PackBlock(dump.data(), &packed, uint32_t(dump.size()), kPackCabinetFirst);
    ASSERT_NE(dwWord, 0u);
    std::vector<uint8_t> message(kResyncDataHeaderSize + packed.size(), 0);
    reinterpret_cast<CGameMessage*>(message.data())->Init(CMD_RESYNC_DATA, int32_t(message.size()));
    WriteMessageI32(message.data(), 12, int32_t(dwWord));
    std::memcpy(message.data() + kResyncDataHeaderSize, packed.data(), packed.size());
    ASSERT_GT(message.size(), size_t(kChunkThreshold));
    ASSERT_GE(message.size(), 5000u);
    ASSERT_TRUE(TravelsInChunks(CMD_RESYNC_DATA, uint32_t(message.size())));

    // The host's machine sends it; then the same process plays the guest's machine, which
    // records the 57 it takes as the host's recording would.
    const int32_t nSavedRunning = g_bMatchRunning;
    const int32_t nSavedHost = g_dpidHost;
    g_bMatchRunning = 1;
    g_dpidHost = int32_t(dpidHost);
    g_dpidLocalPlayer = int32_t(dpidHost);
    SendGameMessageToNetwork(reinterpret_cast<const CGameMessage*>(message.data()), dpidGuest);
    g_dpidLocalPlayer = int32_t(dpidGuest);
    struct Watcher : CReplayRecordWatcher {
        std::vector<std::vector<uint8_t>> taken;
        void OnRecord(int32_t, const CGameMessage* p) override
        {
            if (p->nType == CMD_RESYNC_DATA)
                taken.emplace_back(reinterpret_cast<const uint8_t*>(p), reinterpret_cast<const uint8_t*>(p) + p->nSize);
        }
    } watcher;
    SetReplayRecordWatcher(&watcher);
    const int32_t nSavedRecord = g_bRecordReplay;
    const int32_t nSavedResyncs = g_nResyncCount;
    g_bRecordReplay = 1;
    const bool bArrived = WaitFor([&] {
        PumpNetworkMessages(guest.GetDirectPlay());
        return !watcher.taken.empty();
    });
    SetReplayRecordWatcher(nullptr);
    g_bRecordReplay = nSavedRecord;
    g_bMatchRunning = nSavedRunning;
    const int32_t nApplied = g_nResyncCount - nSavedResyncs;
    g_nResyncCount = nSavedResyncs;
    g_dpidHost = nSavedHost;
    ASSERT_TRUE(bArrived);
    ASSERT_EQ(watcher.taken.size(), 1u);
    std::vector<uint8_t> expected = message;
    const int32_t nHost = int32_t(dpidHost);
    std::memcpy(expected.data() + 8, &nHost, 4);
    EXPECT_EQ(watcher.taken[0], expected);
    EXPECT_EQ(nApplied, 1);
    EXPECT_EQ(g_ChunkedGameMessages.RecordCount(), 0u);
    EXPECT_FALSE(g_GameRules.IsGameDecided());
}

} // namespace

// A lobby game's players give their lobby ids as their player data in the game's session: each
// machine reads every human's when the level is loaded. Data of another size than 4 bytes (or
// none) is no lobby id and leaves the player's as it was.
TEST_F(GameTransportLoopbackTest, ALobbyGameReadsEachPlayersLobbyIdFromTheSession)
{
    CNetDPlay guest;
    DPID dpidHost = 0, dpidGuest = 0;
    ASSERT_NO_FATAL_FAILURE(OpenLoopbackPair(g_LocalDPlay, guest, &dpidHost, &dpidGuest));
    const int32_t nSavedLobby = g_bLobbyMode;
    g_bLobbyMode = 1;
    g_aPlayers[0].m_dpid = int32_t(dpidHost);
    g_aPlayers[1].m_dpid = int32_t(dpidGuest);
    const struct {
        std::vector<uint8_t> data;
        int32_t nExpected;
    } cases[] = {
        {{0x39, 0x30, 0x00, 0x00}, 12345},
        {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, -1},
        {{}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.size());
        ASSERT_EQ(guest.GetDirectPlay()->SetPlayerData(dpidGuest, const_cast<uint8_t*>(c.data.data()),
                                                       DWORD(c.data.size()), DPSET_GUARANTEED),
                  DP_OK);
        // The host's session has the guest's data once its notice has come.
        ASSERT_TRUE(WaitFor([&] {
            uint8_t ab[8] = {};
            DWORD cb = sizeof ab;
            g_LocalDPlay.GetDirectPlay()->GetPlayerData(dpidGuest, ab, &cb, DPGET_REMOTE);
            return cb == c.data.size() && (cb == 0 || std::memcmp(ab, c.data.data(), cb) == 0);
        }));
        g_aPlayers[0].m_nLobbyData = -1;
        g_aPlayers[1].m_nLobbyData = -1;
        ReadLobbyIds(2);
        EXPECT_EQ(g_aPlayers[1].m_nLobbyData, c.nExpected);
        // The host gave none.
        EXPECT_EQ(g_aPlayers[0].m_nLobbyData, -1);
    }
    // Outside a lobby game nothing is read.
    g_bLobbyMode = 0;
    ASSERT_EQ(guest.GetDirectPlay()->SetPlayerData(dpidGuest, const_cast<uint8_t*>(cases[0].data.data()), 4,
                                                   DPSET_GUARANTEED),
              DP_OK);
    g_aPlayers[1].m_nLobbyData = -1;
    ReadLobbyIds(2);
    EXPECT_EQ(g_aPlayers[1].m_nLobbyData, -1);
    g_bLobbyMode = nSavedLobby;
    g_aPlayers[0].m_dpid = 0;
    g_aPlayers[0].m_nLobbyData = 0;
    g_aPlayers[1].m_nLobbyData = 0;
}
