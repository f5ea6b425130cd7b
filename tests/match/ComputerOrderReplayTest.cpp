// A computer player's orders name its own player and objects with sender 0: played back from a
// replay they pass the sender checks; live, no one may give them for it. Orders given while the
// objects update wait for the start of the next slice, where a replay runs its records.
#include "../support/RecordedCommands.h"
#include "match/CommandDispatch.h"
#include "match/CommandValidator.h"
#include "match/GameMessage.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "shell/Shell.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> Resign(int32_t nPlayer)
{
    std::vector<uint8_t> b(16, 0);
    reinterpret_cast<CGameMessage*>(b.data())->Init(CMD_RESIGN, 16);
    WriteMessageI32(b.data(), 12, nPlayer);
    return b;
}

// The player's resource priorities: the player as an i32 in the body, checked by the command's
// own check (as the computer player's designs, trades and sales are).
std::vector<uint8_t> Priorities(int32_t nPlayer)
{
    constexpr int32_t kCount = 11;
    std::vector<uint8_t> b(20 + 4 * kCount, 0);
    reinterpret_cast<CGameMessage*>(b.data())->Init(CMD_RESOURCE_PRIORITIES, int32_t(b.size()));
    WriteMessageI32(b.data(), 12, kCount);
    WriteMessageI32(b.data(), 16, nPlayer);
    for (int32_t i = 0; i < kCount; ++i) WriteMessageI32(b.data(), 20 + 4 * size_t(i), 5);
    return b;
}

CommandVerdict Verdict(const std::vector<uint8_t>& b)
{
    std::vector<uint8_t> out;
    return ValidateCommand(reinterpret_cast<const CGameMessage*>(b.data()), out);
}

TEST(ComputerOrderReplay, OnlyAReplayedComputerOrderSpeaksForAnotherPlayer)
{
    ResetAllGlobals();
    g_nLocalPlayer = 0;
    struct Case {
        const char* name;
        bool bReplay;
        bool bComputer;
        CommandVerdict verdict;
    } cases[] = {
        {"live, for a computer player", false, true, CommandVerdict::Drop},
        {"replayed, for a computer player", true, true, CommandVerdict::Run},
        {"replayed, for another human", true, false, CommandVerdict::Drop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_bPlayingReplay = c.bReplay ? 1 : 0;
        g_aPlayers[1].m_bComputer = c.bComputer ? 1 : 0;
        EXPECT_EQ(Verdict(Resign(1)), c.verdict);
        EXPECT_EQ(Verdict(Resign(0)), CommandVerdict::Run);   // the local player's own
        EXPECT_EQ(Verdict(Priorities(1)), c.verdict);
        EXPECT_EQ(Verdict(Priorities(0)), CommandVerdict::Run);
    }
    g_bPlayingReplay = 0;
    ResetAllGlobals();
}

int s_nRuns = 0;

TEST(ComputerOrderReplay, AnOrderFromTheObjectsUpdateIsRecordedAndRunAtTheNextSlice)
{
    ResetAllGlobals();
    s_nRuns = 0;
    RecordedCommands recorded;
    const CommandHandler run = [](const CGameMessage* pMessage) { s_nRuns += pMessage->nType == CMD_RESIGN; };
    const std::vector<uint8_t> order = Resign(1);
    const auto* pOrder = reinterpret_cast<const CGameMessage*>(order.data());

    g_nAISlice = 5;
    GiveComputerOrder(pOrder, run);   // the computer players' own pass: at once
    EXPECT_EQ(s_nRuns, 1);
    SetObjectsPhase(true);
    GiveComputerOrder(pOrder, run);   // from an object's update: it waits
    SetObjectsPhase(false);
    EXPECT_EQ(s_nRuns, 1);
    EXPECT_EQ(recorded.Slices(), (std::vector<int32_t>{5}));

    g_nAISlice = 6;
    RunWaitingComputerOrders();
    EXPECT_EQ(s_nRuns, 2);
    EXPECT_EQ(recorded.Slices(), (std::vector<int32_t>{5, 6}));
    RunWaitingComputerOrders();       // nothing left
    EXPECT_EQ(s_nRuns, 2);

    // A playback gives no orders of its own, and a new match forgets those that waited.
    g_bPlayingReplay = 1;
    GiveComputerOrder(pOrder, run);
    g_bPlayingReplay = 0;
    SetObjectsPhase(true);
    GiveComputerOrder(pOrder, run);
    ResetAllGlobals();
    RunWaitingComputerOrders();
    EXPECT_EQ(s_nRuns, 2);
    EXPECT_EQ(recorded.All().size(), 2u);
}

// Orders read back from a saved game run without the checks of a command from outside: only
// whole orders of a type that is run, of the size their type has, come back.
TEST(ComputerOrderReplay, ASavedOrderComesBackOnlyWholeAndOfItsTypesSize)
{
    ResetAllGlobals();
    std::vector<uint8_t> shortResign = Resign(1);
    shortResign.resize(12);
    reinterpret_cast<CGameMessage*>(shortResign.data())->nSize = 12;
    std::vector<uint8_t> lying = Resign(1);
    reinterpret_cast<CGameMessage*>(lying.data())->nSize = 200;
    std::vector<uint8_t> badCount = Priorities(1);
    WriteMessageI32(badCount.data(), 12, 4000);
    std::vector<uint8_t> unknown = Resign(1);
    reinterpret_cast<CGameMessage*>(unknown.data())->nType = 0x7FFF;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool bRunnable;
    } cases[] = {
        {"a whole resignation", Resign(1), true},
        {"whole priorities", Priorities(1), true},
        {"a resignation cut to its header", shortResign, false},
        {"a size word that is not its size", lying, false},
        {"a count its size does not hold", badCount, false},
        {"a type nothing runs", unknown, false},
        {"fewer bytes than a header", std::vector<uint8_t>(6, 0), false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsRunnableComputerOrder(c.bytes), c.bRunnable) << c.name;
    std::vector<std::vector<uint8_t>> saved;
    for (const Case& c : cases) saved.push_back(c.bytes);
    PutBackWaitingComputerOrders(saved);
    EXPECT_EQ(WaitingComputerOrders().size(), 2u);
    ResetAllGlobals();
}

} // namespace
