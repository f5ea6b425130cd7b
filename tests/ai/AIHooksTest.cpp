// Where the computer player meets the rest of the game: the questions the objects ask of it.
#include "ai/CompPlayer.h"
#include "match/Player.h"
#include "objects/EnemyList.h"
#include "units/DeployableUnit.h"

#include <gtest/gtest.h>

namespace {

// The players' computer flags, put back after each test.
class AIHooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < kPlayerCount; ++i) m_abComputer[i] = g_aPlayers[i].m_bComputer;
    }
    void TearDown() override
    {
        for (int i = 0; i < kPlayerCount; ++i) g_aPlayers[i].m_bComputer = m_abComputer[i];
    }
    int32_t m_abComputer[kPlayerCount] = {};
};

} // namespace

// A construction truck that finishes a turret asks whether its player is a computer player
// before it reports the turret to that player's pools (without an answer a computer player's
// posts never received the turrets they had bought).
TEST_F(AIHooksTest, ATruckLearnsWhoseTurretIsAComputerPlayers)
{
    for (int i = 0; i < kPlayerCount; ++i) g_aPlayers[i].m_bComputer = i == 1 || i == 7;
    const struct {
        int nPlayer;
        bool bComputer;
    } kCases[] = {{0, false}, {1, true}, {2, false}, {7, true}, {-1, false}, {kPlayerCount, false}, {65535, false}};
    for (const auto& c : kCases) EXPECT_EQ(IsComputerPlayer(c.nPlayer), c.bComputer) << c.nPlayer;
}
