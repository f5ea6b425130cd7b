// The game host of a network match and the players who leave it, on one machine of three (or
// two) humans: the lowest remaining human becomes game host on every machine, frames are
// numbered from 0 again, the new host sends itself the slice length; with two humans the one
// left plays on without network; the session's host change counts only when the game host
// left; announcements and quit notices are heard only from whom may send them.
#include "match/GameMessage.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "match/Slices.h"
#include "net/HostChange.h"
#include "net/LockStep.h"
#include "net/NetSeams.h"
#include "shell/Shell.h"

#include "win/windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr int32_t kFirstId = 501;

// The session as this machine sees it: what it sends, and the players' ids from their records.
class CRecordingSession : public CNetworkStandIn {
public:
    void Send(const CGameMessage* pMessage, int32_t nTo) override
    {
        const auto* p = reinterpret_cast<const uint8_t*>(pMessage);
        sent.push_back({std::vector<uint8_t>(p, p + pMessage->nSize), nTo});
    }
    int PlayerFromNetId(int32_t nId) override
    {
        for (int p = 0; p < g_nHumanPlayers; ++p)
            if (g_aPlayers[p].m_dpid == nId) return p;
        return -1;
    }
    struct Sent {
        std::vector<uint8_t> bytes;
        int32_t nTo = 0;
    };
    std::vector<Sent> sent;
    std::vector<int32_t> Types() const
    {
        std::vector<int32_t> types;
        for (const Sent& s : sent) types.push_back(reinterpret_cast<const CGameMessage*>(s.bytes.data())->nType);
        return types;
    }
};

class HostChange : public ::testing::Test {
protected:
    // A match of nHumans humans and one computer player, seen from player nLocal; player 0 is
    // the game host and the host is known.
    void Start(int nHumans, int nLocal)
    {
        ResetAllGlobals();
        g_nHumanPlayers = nHumans;
        g_nComputerPlayers = 1;
        for (int p = 0; p < 8; ++p) {
            g_aPlayers[p].m_dpid = p < nHumans ? kFirstId + p : 0;
            g_aPlayers[p].m_nConfirmedSlice = 40;
        }
        g_nLocalPlayer = uint16_t(nLocal);
        g_dpidLocalPlayer = kFirstId + nLocal;
        g_dpidHost = kFirstId;
        g_bNetworkGame = 1;
        g_bNetworkPlay = 1;
        g_bMatchRunning = 1;
        g_nAISlice = 41;
        SetNetworkStandIn(&m_Session);
    }
    void TearDown() override
    {
        SetNetworkStandIn(nullptr);
        ResetAllGlobals();
        g_bNetworkGame = 0;
        g_bNetworkPlay = 0;
        g_bMatchRunning = 0;
        g_nHumanPlayers = 1;
        g_nComputerPlayers = 0;
        g_nLocalPlayer = 0;
        g_dpidLocalPlayer = 9999;
        g_dpidHost = 9999;
        for (CPlayer& p : g_aPlayers) p.m_dpid = 0;
    }
    static std::vector<uint8_t> Message(int32_t nType, int32_t nSize, int32_t nSender, uint32_t dwBody)
    {
        std::vector<uint8_t> m(size_t(nSize), 0);
        reinterpret_cast<CGameMessage*>(m.data())->Init(nType, nSize);
        reinterpret_cast<CGameMessage*>(m.data())->nSender = nSender;
        if (nType == CMD_NEW_HOST) WriteMessageU16(m.data(), 12, uint16_t(dwBody));
        else WriteMessageI32(m.data(), 12, int32_t(dwBody));
        return m;
    }
    static bool Handle(const std::vector<uint8_t>& m)
    {
        return DoHostChangeMessage(reinterpret_cast<const CGameMessage*>(m.data()));
    }
    CRecordingSession m_Session;
};

TEST_F(HostChange, WhenTheHostLeavesEveryMachineChoosesTheLowestRemainingHuman)
{
    // Machine 1: it becomes the game host, restarts at frame 0 and sends itself the slice
    // length, which joins the next frame bundle; player 0's objects go by command 123.
    Start(3, 1);
    OnPlayerQuits(kFirstId);
    EXPECT_EQ(g_dpidHost, kFirstId + 1);
    EXPECT_TRUE(IsGameHost());
    EXPECT_TRUE(IsGameHostKnown());
    EXPECT_EQ(g_nAISlice, 0);
    EXPECT_EQ(g_aPlayers[1].m_nConfirmedSlice, 0);
    EXPECT_EQ(g_aPlayers[0].m_nConfirmedSlice, -1);
    EXPECT_EQ(g_aPlayers[2].m_nConfirmedSlice, -1);
    EXPECT_EQ(g_aPlayers[3].m_nConfirmedSlice, -1);
    EXPECT_TRUE(HasPlayerLeft(0));
    EXPECT_EQ(CountRemainingHumans(-1), 2);
    EXPECT_TRUE(g_bNetworkPlay);
    ASSERT_EQ(m_Session.Types(), (std::vector<int32_t>{CMD_SET_SLICE_LENGTH}));
    // Without round trips yet the estimate is the shortest slice.
    EXPECT_EQ(ReadMessageI32(m_Session.sent[0].bytes.data(), 12), 300);
    ASSERT_EQ(g_PendingCommands.nCount, 1);
    EXPECT_EQ(ReadMessageI32(g_PendingCommands.abMessages, 0), CMD_PLAYER_LEAVES);
    EXPECT_EQ(ReadMessageI32(g_PendingCommands.abMessages, 8), kFirstId + 1);
    EXPECT_EQ(ReadMessageI32(g_PendingCommands.abMessages, 12), 0);

    // Machine 2 makes the same choice and waits for the new host.
    m_Session.sent.clear();
    Start(3, 2);
    OnPlayerQuits(kFirstId);
    EXPECT_EQ(g_dpidHost, kFirstId + 1);
    EXPECT_FALSE(IsGameHost());
    EXPECT_EQ(g_nAISlice, 0);
    EXPECT_EQ(g_aPlayers[2].m_nConfirmedSlice, 0);
    EXPECT_TRUE(m_Session.sent.empty());
    EXPECT_EQ(g_PendingCommands.nCount, 0);
    // An announcement that reaches it afterwards is ignored: the host is known.
    g_nAISlice = 3;
    const std::vector<uint8_t> again = Message(CMD_NEW_HOST, kNewHostSize, kFirstId + 1, 2);
    OnReceivedNewHost(reinterpret_cast<const CGameMessage*>(again.data()));
    EXPECT_EQ(g_nAISlice, 3);
    EXPECT_EQ(g_dpidHost, kFirstId + 1);
}

TEST_F(HostChange, TheHostsLastReleasedSliceRunsBeforeTheNewHostNumbersFromZero)
{
    // Player 0 released slice 41 and then said he leaves: a machine that has not yet run 41
    // runs it as 41, and only then chooses the new game host, as the machine that ran it before
    // the notice came did. The session's own word of his leaving, in between, changes nothing.
    for (const int nLocal : {1, 2}) {
        SCOPED_TRACE(nLocal);
        m_Session.sent.clear();
        Start(3, nLocal);
        g_aPlayers[nLocal].m_nConfirmedSlice = 41;
        const std::vector<uint8_t> notice = Message(CMD_GAME_OVER_NOTICE, 16, kFirstId, kFirstId);
        EXPECT_TRUE(Handle(notice));
        OnPlayerQuits(kFirstId);
        PumpNetworkMessages();
        EXPECT_EQ(g_dpidHost, kFirstId);
        EXPECT_EQ(g_nAISlice, 41);
        EXPECT_FALSE(HasPlayerLeft(0));
        EXPECT_EQ(HostChangeCount(), 0);
        EXPECT_TRUE(m_Session.sent.empty());
        EXPECT_EQ(g_PendingCommands.nCount, 0);

        // Slice 41 has run: the next pump of the network messages makes the choice.
        g_nAISlice = 42;
        PumpNetworkMessages();
        EXPECT_EQ(g_dpidHost, kFirstId + 1);
        EXPECT_EQ(g_nAISlice, 0);
        EXPECT_EQ(g_aPlayers[nLocal].m_nConfirmedSlice, 0);
        EXPECT_TRUE(HasPlayerLeft(0));
        EXPECT_EQ(HostChangeCount(), 1);
        EXPECT_EQ(IsGameHost(), nLocal == 1);
        // The new host sends itself the slice length and queues the leaver's command 123.
        EXPECT_EQ(g_PendingCommands.nCount, nLocal == 1 ? 1 : 0);
        EXPECT_EQ(m_Session.Types(), nLocal == 1 ? std::vector<int32_t>{CMD_SET_SLICE_LENGTH} : std::vector<int32_t>{});
        // Once chosen, nothing is held any more.
        g_nAISlice = 5;
        PumpNetworkMessages();
        EXPECT_EQ(HostChangeCount(), 1);
        EXPECT_EQ(g_nAISlice, 5);
    }
}

TEST_F(HostChange, TheLastOtherHumanLeavesAfterTheReleasedSliceHasRun)
{
    // The other human said he leaves after slice 41 was released: this machine runs 41 from
    // the release, still networked, and only then plays on alone.
    Start(2, 1);
    g_aPlayers[1].m_nConfirmedSlice = 41;
    OnPlayerQuits(kFirstId);
    PumpNetworkMessages();
    EXPECT_TRUE(g_bNetworkGame);
    EXPECT_TRUE(g_bNetworkPlay);
    EXPECT_FALSE(HasPlayerLeft(0));
    g_nAISlice = 42;
    PumpNetworkMessages();
    EXPECT_FALSE(g_bNetworkGame);
    EXPECT_FALSE(g_bNetworkPlay);
    EXPECT_TRUE(HasPlayerLeft(0));
    EXPECT_EQ(g_nAISlice, 42);
}

TEST_F(HostChange, WithTwoHumansTheOneLeftPlaysOnWithoutNetwork)
{
    Start(2, 1);
    OnPlayerQuits(kFirstId);
    EXPECT_FALSE(g_bNetworkPlay);
    EXPECT_FALSE(g_bNetworkGame);
    EXPECT_TRUE(HasPlayerLeft(0));
    // No election with two humans; the leaver's command runs here at once, into the next
    // slice's bundle, as every later command of this machine does.
    EXPECT_TRUE(m_Session.sent.empty());
    ASSERT_EQ(g_PendingCommands.nCount, 1);
    EXPECT_EQ(ReadMessageI32(g_PendingCommands.abMessages, 0), CMD_PLAYER_LEAVES);
    EXPECT_EQ(ReadMessageI32(g_PendingCommands.abMessages, 12), 0);
}

TEST_F(HostChange, TheLocalPlayersOwnDepartureEndsTheMatchOnlyWithoutNetwork)
{
    Start(3, 1);
    OnPlayerQuits(kFirstId + 1);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_FALSE(HasPlayerLeft(1));
    g_bNetworkPlay = 0;
    OnPlayerQuits(kFirstId + 1);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(msg.wParam, WPARAM(kUserExitCommand));
}

TEST_F(HostChange, TheSessionsHostChangeCountsOnlyWhenTheGameHostLeft)
{
    // The session host left, but the game host (player 0) plays on: nothing changes here.
    Start(3, 1);
    OnBecameSessionHost();
    EXPECT_EQ(g_dpidHost, kFirstId);
    EXPECT_EQ(g_nAISlice, 41);
    EXPECT_TRUE(m_Session.sent.empty());
    // The game host left and this machine is the lowest remaining human: it announces itself.
    Start(3, 1);
    OnPlayerQuits(kFirstId);
    m_Session.sent.clear();
    g_bMatchRunning = 1;
    g_dpidHost = kFirstId;   // as if the departure had been noticed without its election
    OnBecameSessionHost();
    EXPECT_EQ(g_dpidHost, kFirstId + 1);
    ASSERT_EQ(m_Session.Types(), (std::vector<int32_t>{CMD_SET_SLICE_LENGTH, CMD_NEW_HOST}));
    EXPECT_EQ(m_Session.sent[1].nTo, 0);
    EXPECT_EQ(ReadMessageU16(m_Session.sent[1].bytes.data(), 12), 1);
}

TEST_F(HostChange, QuitNoticesComeOnlyFromWhoMaySendThem)
{
    // A guest's notice that another player leaves is dropped; his own is taken.
    Start(3, 2);
    EXPECT_TRUE(Handle(Message(CMD_GAME_OVER_NOTICE, 16, kFirstId + 1, kFirstId)));
    EXPECT_FALSE(HasPlayerLeft(0));
    EXPECT_EQ(g_dpidHost, kFirstId);
    EXPECT_TRUE(Handle(Message(CMD_GAME_OVER_NOTICE, 16, kFirstId + 1, kFirstId + 1)));
    EXPECT_TRUE(HasPlayerLeft(1));
    // A DPID of no player touches no record.
    Start(3, 2);
    EXPECT_TRUE(Handle(Message(CMD_GAME_OVER_NOTICE, 16, kFirstId, 777)));
    for (int p = 0; p < 8; ++p) EXPECT_FALSE(HasPlayerLeft(p));
    EXPECT_EQ(g_dpidHost, kFirstId);
    EXPECT_TRUE(g_bNetworkPlay);
    // Other types are not these handlers' (44 is the lock step's).
    EXPECT_FALSE(Handle(Message(CMD_SET_SLICE_LENGTH, 20, kFirstId, 300)));
    EXPECT_FALSE(Handle(Message(CMD_NEW_HOST, kNewHostSize, kFirstId, 1)));
}

TEST_F(HostChange, APlayerTurnedComputerLeavesOneHumanWithoutNetwork)
{
    Start(2, 0);
    OnReceivedPlayerToComputer(1);
    EXPECT_EQ(g_nHumanPlayers, 1);
    EXPECT_EQ(g_nComputerPlayers, 2);
    EXPECT_TRUE(g_aPlayers[1].m_bComputer);
    EXPECT_FALSE(g_bNetworkPlay);
    OnReceivedPlayerToComputer(9);
    EXPECT_EQ(g_nHumanPlayers, 1);
}

} // namespace
