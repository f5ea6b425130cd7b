// A computer player's orders name its own player and objects with sender 0: played back from a
// replay they pass the sender checks; live, no one may give them for it.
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
    }
    g_bPlayingReplay = 0;
    ResetAllGlobals();
}

} // namespace
