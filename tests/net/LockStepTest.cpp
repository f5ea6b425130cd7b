// The lock step on one machine: the handlers of the frame ticks, reports, queries, pings and
// ping reports, the slice-length estimate, the host's choice by ping reports, the host's close
// of a slice, and who may send which message. Nothing here has a DirectPlay object: what this
// machine sends to itself goes into its local queue, where a test reads it; sends to others go
// nowhere.
#include "match/Eliminations.h"
#include "match/GameMessage.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "match/Slices.h"
#include "net/GameTransport.h"
#include "net/HostChange.h"
#include "net/LockStep.h"
#include "net/NetSeams.h"
#include "shell/Shell.h"

#include "win/windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<uint8_t> Message(std::initializer_list<int32_t> words)
{
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.begin(), bytes.size());
    return bytes;
}
const CGameMessage* AsMessage(const std::vector<uint8_t>& bytes)
{
    return reinterpret_cast<const CGameMessage*>(bytes.data());
}

// The messages this machine sent to itself, oldest first, taken from the local queue.
std::vector<std::vector<uint8_t>> TakeLocalMessages()
{
    std::vector<std::vector<uint8_t>> taken;
    size_t cb = 0;
    while (const CGameMessage* p = PopLocalMessage(&cb)) {
        const auto* b = reinterpret_cast<const uint8_t*>(p);
        taken.emplace_back(b, b + cb);
    }
    return taken;
}

// A network match of three humans (DPIDs 11, 12, 13 as players 0, 1, 2); this machine is
// player nLocal. Everything is put back afterwards.
class LockStepTest : public ::testing::Test {
protected:
    void SetUp() override { Seat(0, 11); }
    void TearDown() override
    {
        for (CPlayer& p : g_aPlayers) {
            p.m_dpid = 0;
            p.m_bComputer = 0;
            p.m_nConfirmedSlice = 0;
            std::fill(std::begin(p.m_aPings), std::end(p.m_aPings), 0);
            p.m_nPingIndex = 0;
            p.m_nReportedTiming = 0;
            p.m_nReportedChecksum = 0;
            p.m_bGone = 0;
        }
        g_nHumanPlayers = 0;
        g_nComputerPlayers = 0;
        g_nLocalPlayer = 0;
        g_dpidLocalPlayer = kNoNetworkId;
        g_dpidHost = kNoNetworkId;
        g_dpidSessionHost = 0;
        g_bMatchRunning = 0;
        g_bNetworkGame = 0;
        g_nAISlice = 0;
        ResetLockStep();
        // A player dropped from the election is one who left: the next test has him back.
        ResetHostChangeState();
        ResetLocalDelivery();
        ClearQueuedNetworkMessages();
    }
    // This machine plays nLocal, the game host is dpidHost.
    void Seat(int nLocal, int32_t dpidHost)
    {
        g_bNetworkGame = 1;
        g_nHumanPlayers = 3;
        g_nComputerPlayers = 0;
        for (int i = 0; i < 3; ++i) g_aPlayers[i].m_dpid = 11 + i;
        g_nLocalPlayer = uint16_t(nLocal);
        g_dpidLocalPlayer = 11 + nLocal;
        g_dpidHost = dpidHost;
        g_bIsHost = dpidHost == g_dpidLocalPlayer ? 1 : 0;
        g_bMatchRunning = 1;
    }
};

} // namespace

TEST_F(LockStepTest, AFrameTickReleasesOnlyTheNextFrameThisMachineHasReached)
{
    struct Case {
        int32_t nConfirmed, nSlice, nTick, nExpected;
    } cases[] = {
        {4, 5, 5, 5},   // the next frame, reached: released
        {4, 5, 6, 4},   // a tick that skips a frame
        {4, 4, 5, 4},   // a tick ahead of the frame counter
        {-1, 0, 0, 0},  // the first frame of a match
    };
    for (const Case& c : cases) {
        g_aPlayers[0].m_nConfirmedSlice = c.nConfirmed;
        g_nAISlice = c.nSlice;
        OnReceivedFrameTick(c.nTick);
        EXPECT_EQ(g_aPlayers[0].m_nConfirmedSlice, c.nExpected) << c.nConfirmed << " " << c.nSlice << " " << c.nTick;
    }
}

TEST_F(LockStepTest, TheHostTakesReportsInSequenceOnly)
{
    g_aPlayers[1].m_nConfirmedSlice = 5;
    OnReceivedFrameChecksum(AsMessage(Message({43, 20, 12, 7, 0x1234})));
    EXPECT_EQ(g_aPlayers[1].m_nConfirmedSlice, 5);
    EXPECT_EQ(g_nNewestReportedFrame, -1);
    OnReceivedFrameChecksum(AsMessage(Message({43, 20, 12, 6, 0x1234})));
    EXPECT_EQ(g_aPlayers[1].m_nConfirmedSlice, 6);
    EXPECT_EQ(g_aPlayers[1].m_nReportedChecksum, 0x1234);
    EXPECT_EQ(g_nNewestReportedFrame, 6);
    // A DPID of no player touches no record.
    OnReceivedFrameChecksum(AsMessage(Message({43, 20, 99, 7, 1})));
    EXPECT_EQ(g_nNewestReportedFrame, 6);
}

TEST_F(LockStepTest, AQueryForTheFrameJustRunIsAnsweredEveryTime)
{
    // A guest whose host's DPID is its own: its reports arrive in its own queue.
    Seat(1, 12);
    g_bIsHost = 0;
    g_nAISlice = 8;
    AddToFrameChecksum(0);
    ResetFrameChecksum();
    AddToFrameChecksum(0xABCD);
    OnReceivedFrameQuery(7);
    OnReceivedFrameQuery(7);
    const auto sent = TakeLocalMessages();
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& m : sent) EXPECT_EQ(m, Message({43, 20, 12, 7, 0xABCD}));
    // The query of the frame this machine waits for releases it; others change nothing.
    g_aPlayers[1].m_nConfirmedSlice = 7;
    OnReceivedFrameQuery(8);
    EXPECT_EQ(g_aPlayers[1].m_nConfirmedSlice, 8);
    OnReceivedFrameQuery(3);
    EXPECT_EQ(g_aPlayers[1].m_nConfirmedSlice, 8);
    EXPECT_TRUE(TakeLocalMessages().empty());
    g_nAISlice = 0;
    g_aPlayers[1].m_nConfirmedSlice = -1;
    OnReceivedFrameQuery(0);
    EXPECT_EQ(g_aPlayers[1].m_nConfirmedSlice, -1);
    ResetFrameChecksum();
}

TEST_F(LockStepTest, PingReportsAndRoundTrips)
{
    const std::pair<int32_t, int32_t> reports[] = {{0, 1}, {1, 1}, {250, 250}};
    for (const auto& [nReported, nStored] : reports) {
        OnReceivedLatency(AsMessage(Message({54, 16, 13, nReported})));
        EXPECT_EQ(g_aPlayers[2].m_nReportedTiming, nStored);
    }
    // Eleven replies: the eleventh overwrites the first round trip; 5,000 ms or more are not kept.
    for (int i = 0; i < 11; ++i) {
        const uint32_t dwSent = uint32_t(timeGetTime()) - uint32_t(i == 10 ? 3000 : 100 + i);
        OnReceivedPingReply(AsMessage(Message({47, 16, 12, int32_t(dwSent)})));
    }
    EXPECT_GE(g_aPlayers[1].m_aPings[0], 3000);
    EXPECT_LT(g_aPlayers[1].m_aPings[0], 4000);
    EXPECT_GE(g_aPlayers[1].m_aPings[1], 101);
    EXPECT_EQ(g_aPlayers[1].m_nPingIndex, 1);
    OnReceivedPingReply(AsMessage(Message({47, 16, 12, int32_t(uint32_t(timeGetTime()) - 6000)})));
    EXPECT_EQ(g_aPlayers[1].m_nPingIndex, 1);
}

TEST_F(LockStepTest, TheSliceLengthFollowsTheLargestRoundTrip)
{
    struct Case {
        int32_t nLength, nRatio, nPing, nExpected;
    } cases[] = {
        {300, 40, 1000, 720},  // 0.4 x 300 + 0.6 x 1000
        {300, 40, 0, 300},     // 120 is below the least slice
        {300, 40, 20000, 5000},
        {300, 40, 8500, 5000}, // 5,220
        {300, 40, 300, 300},
    };
    for (const Case& c : cases) EXPECT_EQ(EstimateSliceLength(c.nLength, c.nRatio, c.nPing), c.nExpected) << c.nPing;
}

TEST_F(LockStepTest, APlayersReportIsItsWorstAverageRoundTrip)
{
    // The host reports to itself: one sample of player 1, ten of player 2 (the tenth set).
    g_aPlayers[1].m_aPings[0] = 250;
    g_aPlayers[1].m_nPingIndex = 1;
    for (int i = 0; i < 10; ++i) g_aPlayers[2].m_aPings[i] = 100 + 10 * i;   // average 145
    g_aPlayers[2].m_nPingIndex = 10;
    SendPingReport();
    EXPECT_EQ(g_aPlayers[0].m_nReportedTiming, 250);
    // No sample at all: an average of 0, kept as 1.
    for (CPlayer& p : g_aPlayers) {
        std::fill(std::begin(p.m_aPings), std::end(p.m_aPings), 0);
        p.m_nPingIndex = 0;
    }
    SendPingReport();
    EXPECT_EQ(g_aPlayers[0].m_nReportedTiming, 1);
}

TEST_F(LockStepTest, TheLowestReportWinsTheElectionAndTheLowerNumberATie)
{
    g_aPlayers[0].m_nReportedTiming = 300;
    g_aPlayers[1].m_nReportedTiming = 100;
    g_aPlayers[2].m_nReportedTiming = 100;
    EXPECT_EQ(DetermineNewHost(), 1);
    g_aPlayers[2].m_nReportedTiming = 99;
    EXPECT_EQ(DetermineNewHost(), 2);
    // Computer players are never waited for and never chosen.
    g_aPlayers[2].m_bComputer = 1;
    EXPECT_EQ(DetermineNewHost(), 1);
}

TEST_F(LockStepTest, TheAnnouncementRestartsTheFramesAtZero)
{
    Seat(1, 11);
    g_bMatchRunning = 0;
    g_nAISlice = 40;
    OnReceivedNewHost(AsMessage([] {
        std::vector<uint8_t> m(18);
        WriteMessageI32(m.data(), 0, 44);
        WriteMessageI32(m.data(), 4, 18);
        WriteMessageI32(m.data(), 8, 11);
        WriteMessageU16(m.data(), 12, 2);
        WriteMessageI32(m.data(), 14, 300);
        return m;
    }()));
    EXPECT_EQ(g_dpidHost, 13);
    EXPECT_EQ(g_bIsHost, 0);
    EXPECT_EQ(g_nAISlice, 0);
    EXPECT_EQ(g_bMatchRunning, 1);
    EXPECT_EQ(g_aPlayers[1].m_nConfirmedSlice, 0);
    EXPECT_EQ(g_aPlayers[0].m_nConfirmedSlice, -1);
    EXPECT_EQ(g_aPlayers[2].m_nConfirmedSlice, -1);
}

TEST_F(LockStepTest, TheHostClosesASliceOnlyWhenEveryLiveHumanHasConfirmedTheLastOne)
{
    g_nAISlice = 3;
    g_aPlayers[0].m_nConfirmedSlice = 2;
    g_aPlayers[1].m_nConfirmedSlice = 2;
    g_aPlayers[2].m_nConfirmedSlice = 1;
    EXPECT_FALSE(HostCheckSliceNow());
    EXPECT_EQ(g_aPlayers[0].m_nConfirmedSlice, 2);
    // An eliminated player still in the session holds the slice: his machine runs the slices
    // until it leaves, and one left behind could never catch up.
    g_aPlayers[2].m_bGone = 1;
    EXPECT_FALSE(HostCheckSliceNow());
    EXPECT_EQ(g_aPlayers[0].m_nConfirmedSlice, 2);
    // A player who has left the game holds nothing: the slice closes, with the command that
    // takes his objects out on every machine.
    OnPlayerQuits(13);
    EXPECT_TRUE(HostCheckSliceNow());
    EXPECT_EQ(g_aPlayers[0].m_nConfirmedSlice, 3);
    size_t cb = 0;
    EXPECT_NE(LockStepFrameBundle(&cb), nullptr);
    // The host's own confirmation keeps the closed slice from closing again, also when the
    // host's player is out of the match.
    EXPECT_FALSE(HostCheckSliceNow());
    g_aPlayers[0].m_bGone = 1;
    EXPECT_FALSE(HostCheckSliceNow());
}

TEST_F(LockStepTest, CommandsThatReachedTheHostRunInTheNextSliceInTheirOrder)
{
    g_nAISlice = 5;
    for (CPlayer& p : g_aPlayers) p.m_nConfirmedSlice = 4;
    const auto first = Message({15, 16, 12, 1});
    const auto second = Message({15, 16, 13, 2});
    ASSERT_TRUE(AppendToPendingCommands(AsMessage(first), first.size()));
    ASSERT_TRUE(AppendToPendingCommands(AsMessage(second), second.size()));
    ASSERT_TRUE(HostCheckSliceNow());
    size_t cb = 0;
    const uint8_t* pBundle = LockStepFrameBundle(&cb);
    ASSERT_NE(pBundle, nullptr);
    // {52, size, host, ...} holding one bundle of the two commands for slice 5.
    EXPECT_EQ(ReadMessageI32(pBundle, 0), 52);
    EXPECT_EQ(size_t(ReadMessageI32(pBundle, 4)), cb);
    EXPECT_EQ(ReadMessageU16(pBundle, 16), 1);
    EXPECT_EQ(ReadMessageI32(pBundle, 20), 5);
    const uint8_t* pInner = pBundle + kBundleHeaderSize;
    EXPECT_EQ(ReadMessageI32(pInner, 0), 53);
    EXPECT_EQ(ReadMessageU16(pInner, 16), 2);
    EXPECT_EQ(std::vector<uint8_t>(pInner + 24, pInner + 40), first);
    EXPECT_EQ(std::vector<uint8_t>(pInner + 40, pInner + 56), second);
    EXPECT_EQ(g_aPlayers[0].m_nConfirmedSlice, 5);
    EXPECT_EQ(g_PendingCommands.nCount, 0);
    // A repeated bundle of the slice a guest has just run makes it report again.
    Seat(1, 12);
    g_bIsHost = 0;
    g_nAISlice = 6;
    std::vector<uint8_t> again(pBundle, pBundle + cb);
    OnReceivedFrameBundle(again.data(), again.size());
    const auto sent = TakeLocalMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(ReadMessageI32(sent[0].data(), 0), 43);
    EXPECT_EQ(ReadMessageI32(sent[0].data(), 12), 5);
}

TEST_F(LockStepTest, OnlyTheRightMachineIsHeard)
{
    // Player 1's machine (DPID 12); the game host is player 0 (DPID 11), which also started
    // the match and hosts the session; DPID 13 is player 2, DPID 99 no player.
    Seat(1, 11);
    g_dpidSessionHost = 11;
    auto with = [](std::vector<uint8_t> m, size_t at, int32_t v) {
        WriteMessageI32(m.data(), at, v);
        return m;
    };
    std::vector<uint8_t> start(kStartMessageSize);
    WriteMessageI32(start.data(), 0, 51);
    WriteMessageI32(start.data(), 4, int32_t(kStartMessageSize));
    struct Case {
        const char* pszWhat;
        std::vector<uint8_t> message;
        int32_t from;
        bool bRunning;
        bool bHeard;
    } cases[] = {
        {"a tick from the host", Message({42, 16, 11, 3}), 11, true, true},
        {"a tick from a guest", Message({42, 16, 13, 3}), 13, true, false},
        {"a query from a guest", Message({49, 16, 13, 3}), 13, true, false},
        {"a frame bundle from a guest", Message({52, 24, 13, 0, 0, 0}), 13, true, false},
        {"a sync error from a guest", Message({56, 12, 13}), 13, true, false},
        {"resynchronisation data from a guest", Message({57, 16, 13, 0}), 13, true, false},
        {"a checksum request from a guest", Message({59, 12, 13}), 13, true, false},
        {"the host's name from the starting host", Message({44, 16, 11, 0}), 11, false, true},
        {"the host's name from a guest", Message({44, 16, 13, 0}), 13, false, false},
        {"the host's name repeated by the game host", Message({44, 16, 11, 0}), 11, true, true},
        {"the host's name from a guest once it is known", Message({44, 16, 13, 0}), 13, true, false},
        {"a report request from a guest", Message({55, 12, 13}), 13, false, false},
        {"the start from the session host", with(start, 12, 11), 11, false, true},
        {"the start from a guest", with(start, 12, 13), 13, false, false},
        {"the start naming another host", with(start, 12, 13), 11, false, false},
        {"a guest's own quit notice", Message({48, 16, 13, 13}), 13, true, true},
        {"a guest's quit notice for another", Message({48, 16, 13, 12}), 13, true, false},
        {"the host's notice for a guest", Message({48, 16, 11, 13}), 11, true, true},
        {"a guest's own resynchronised flag", Message({58, 16, 13, 2}), 13, true, true},
        {"a guest's flag for another", Message({58, 16, 13, 0}), 13, true, false},
        {"a report to a machine that is not the host", Message({43, 20, 13, 3, 0}), 13, true, false},
        {"a command to a machine that is not the host", Message({15, 16, 13, 0}), 13, true, false},
        {"a slice length from a guest", Message({45, 20, 13, 300, 10}), 13, true, false},
        {"a bundle of commands", Message({53, 24, 11, 0, 0, 0}), 11, true, false},
        {"a ping from anyone", Message({46, 16, 99, 0}), 99, true, true},
    };
    for (const Case& c : cases) {
        g_bMatchRunning = c.bRunning ? 1 : 0;
        std::string why;
        EXPECT_EQ(IsFromRightSender(c.message.data(), c.message.size(), DPID(c.from), true, &why), c.bHeard)
            << c.pszWhat << ": " << why;
        // What this machine sends itself is its own.
        EXPECT_TRUE(IsFromRightSender(c.message.data(), c.message.size(), DPID(c.from), false, &why)) << c.pszWhat;
    }
    // On the game host: reports and commands from the match's humans only.
    Seat(0, 11);
    const struct {
        std::vector<uint8_t> message;
        int32_t from;
        bool bHeard;
    } host[] = {
        {Message({43, 20, 13, 3, 0}), 13, true},
        {Message({43, 20, 99, 3, 0}), 99, false},
        {Message({15, 16, 13, 0}), 13, true},
        {Message({15, 16, 99, 0}), 99, false},
    };
    for (const auto& c : host) {
        std::string why;
        EXPECT_EQ(IsFromRightSender(c.message.data(), c.message.size(), DPID(c.from), true, &why), c.bHeard)
            << ReadMessageI32(c.message.data(), 0) << " from " << c.from << ": " << why;
    }
}

TEST_F(LockStepTest, ACommandLargerThanAFrameBundleHoldsIsRefusedAndOneThatDoesNotFitWaits)
{
    g_nAISlice = 5;
    for (CPlayer& p : g_aPlayers) p.m_nConfirmedSlice = 4;
    auto command = [](int32_t nSize) {
        std::vector<uint8_t> m(size_t(nSize), 0);
        WriteMessageI32(m.data(), 0, 15);
        WriteMessageI32(m.data(), 4, nSize);
        WriteMessageI32(m.data(), 8, 12);
        return m;
    };
    // 5,096 bytes of commands fit the one bundle a frame bundle holds.
    EXPECT_FALSE(AppendToPendingCommands(AsMessage(command(5097)), 5097));
    ASSERT_TRUE(AppendToPendingCommands(AsMessage(command(3000)), 3000));
    ASSERT_TRUE(AppendToPendingCommands(AsMessage(command(3000)), 3000));
    EXPECT_EQ(g_PendingCommands.nCount, 1);
    ASSERT_TRUE(HostCheckSliceNow());
    size_t cb = 0;
    ASSERT_NE(LockStepFrameBundle(&cb), nullptr);
    EXPECT_EQ(cb, kBundleHeaderSize + kBundleHeaderSize + 3000);
    // The second waits for the next slice.
    EXPECT_EQ(g_PendingCommands.nCount, 1);
    EXPECT_EQ(g_PendingCommands.nTotal, 3000);
}

// The waits of the start and the election end: the waits here are shortened; nobody answers.
class LockStepWaitTest : public LockStepTest {
protected:
    void SetUp() override
    {
        LockStepTest::SetUp();
        LockStepTimeouts t;
        t.dwStartAck = 50;
        t.dwPingReport = 50;
        t.dwHostAnnouncement = 50;
        t.dwStartResend = 20;
        t.dwReportRequest = 20;
        SetLockStepTimeouts(t);
    }
    void TearDown() override
    {
        SetLockStepTimeouts(LockStepTimeouts{});
        ResetEliminations();
        // A match that ended posts its front-end command; it is no other test's.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
        }
        LockStepTest::TearDown();
    }
};

TEST_F(LockStepWaitTest, APlayerWhoNeverReportsIsDroppedAndNeverChosen)
{
    g_aPlayers[0].m_nReportedTiming = 300;
    g_aPlayers[1].m_nReportedTiming = 200;
    // Player 2 says nothing: after the wait it is out of the election, its report 1.
    EXPECT_EQ(DetermineNewHost(), 1);
    EXPECT_EQ(g_aPlayers[2].m_nReportedTiming, 1);
}

TEST_F(LockStepWaitTest, AStartNobodyAcknowledgesStartsNothing)
{
    StartGameMessage start;
    start.setup.m_nHumans = 3;
    const int32_t ids[8] = {11, 12, 13};
    SetNetworkPlayerIds(ids);
    g_bMatchRunning = 0;
    EXPECT_FALSE(RunNetworkStartNow(&start));
    EXPECT_EQ(start.dpidHost, 11);
    EXPECT_EQ(start.adpidPlayers[2], 13);
    EXPECT_EQ(g_bMatchRunning, 0);
    EXPECT_TRUE(TakeLocalMessages().empty());
}

TEST_F(LockStepWaitTest, AGuestWhoseHostNeverSpeaksEndsItsMatch)
{
    Seat(1, 11);
    g_bMatchRunning = 0;
    AndTheNewHostIs();
    EXPECT_EQ(g_bMatchRunning, 1);
    EXPECT_EQ(GetGameOverReason(), 5);
}

namespace {

// What this machine sends to the others, caught before the network (with the sender the
// transport stamps on it); the session's own handlers still run.
class CSentMessages : public CNetworkStandIn {
public:
    void Send(const CGameMessage* pMessage, int32_t nTo) override
    {
        const auto* p = reinterpret_cast<const uint8_t*>(pMessage);
        std::vector<uint8_t> bytes(p, p + pMessage->nSize);
        WriteMessageI32(bytes.data(), 8, g_dpidLocalPlayer);
        sent.emplace_back(std::move(bytes), nTo);
    }
    std::vector<std::pair<std::vector<uint8_t>, int32_t>> sent;
};

// A guest's repair that cannot be unpacked ends his match: everything is put back afterwards.
class ResignedRepairTest : public LockStepTest {
protected:
    void TearDown() override
    {
        SetNetworkStandIn(nullptr);
        ResetEliminations();
        // The match that ended posts its front-end command; it is no other test's.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
        }
        for (CPlayer& p : g_aPlayers) p.m_bQuit = 0;
        LockStepTest::TearDown();
    }
};

} // namespace

TEST_F(ResignedRepairTest, AGuestWhoCannotUnpackTheRepairResignsAndEveryMachineTakesHimOut)
{
    // Player 1's machine gets the game host's repair with a packed length its bytes cannot hold.
    Seat(1, 11);
    g_nAISlice = 5;
    for (CPlayer& p : g_aPlayers) p.m_nConfirmedSlice = 4;
    CSentMessages guest;
    SetNetworkStandIn(&guest);
    const auto repair = Message({57, 20, 11, 4000, 0x12345678});
    OnReceivedResyncData(AsMessage(repair));
    SetNetworkStandIn(nullptr);
    // He says he is done with the repair, resigns to the game host, and his match is over.
    ASSERT_EQ(guest.sent.size(), 2u);
    EXPECT_EQ(guest.sent[0].first, Message({58, 16, 12, 1}));
    EXPECT_EQ(guest.sent[0].second, 11);
    const std::vector<uint8_t> resign = guest.sent[1].first;
    EXPECT_EQ(resign, Message({104, 16, 12, 1}));
    EXPECT_EQ(guest.sent[1].second, 11);
    EXPECT_EQ(GetGameOverReason(), GO_NETWORK_MATCH_ENDED);
    ResetEliminations();

    // The game host takes the resignation from his link into the next frame bundle, as any
    // command of a player of the match; the slice that runs it takes player 1 out.
    Seat(0, 11);
    DoNetworkMessage(resign.data(), resign.size(), 12);
    ASSERT_EQ(g_PendingCommands.nCount, 1);
    ASSERT_TRUE(HostCheckSliceNow());
    size_t cb = 0;
    const uint8_t* pBundle = LockStepFrameBundle(&cb);
    ASSERT_NE(pBundle, nullptr);
    const uint8_t* pInner = pBundle + kBundleHeaderSize;
    ASSERT_EQ(ReadMessageU16(pInner, 16), 1);
    EXPECT_EQ(std::vector<uint8_t>(pInner + kBundleHeaderSize, pInner + kBundleHeaderSize + 16), resign);
    EXPECT_EQ(RunCommandBundleBytes(pInner, size_t(ReadMessageI32(pInner, 4))), 1);
    EXPECT_EQ(g_aPlayers[1].m_bQuit, 1);
    EXPECT_EQ(g_aPlayers[0].m_bQuit, 0);
}
