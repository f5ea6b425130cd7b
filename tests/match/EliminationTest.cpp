// Eliminations and the sides left: who still has forces, what an elimination shows, and
// how many sides a set of survivors makes.
#include "RulesTestWorld.h"

namespace {

using EliminationTest = RulesWorld;

TEST_F(EliminationTest, OnlyRealForcesKeepAPlayerIn)
{
    struct Case {
        const char* what;
        uint32_t dwType, dwState;
        bool bOut;
    } cases[] = {{"a tank", 0x401201, 0, false},
                 {"a land mine", 0x2000200 | 0x1, 0, true},
                 {"a dying tank", 0x401201, 0x10000, true},
                 {"a building", 0x60101, 0, false}};
    for (const Case& c : cases) {
        ResetAllGlobals();
        StartMatch(Settings(4));
        TakeUnits(3);
        GiveUnit(3, c.dwType, c.dwState);
        CheckEliminations();
        EXPECT_EQ(c.bOut, g_aPlayers[3].m_bGone != 0) << c.what;
        TakeUnits(3);
    }
}

TEST_F(EliminationTest, APartnerWithoutObjectsLivesOnThePairsArmy)
{
    StartMatch(Settings(3));
    g_GameRules.AddControllerPair(1, 2);
    TakeUnits(2);
    CheckEliminations();
    EXPECT_FALSE(g_aPlayers[2].m_bGone);
    TakeUnits(1);
    CheckEliminations();
    EXPECT_TRUE(g_aPlayers[1].m_bGone);
    EXPECT_TRUE(g_aPlayers[2].m_bGone);
}

TEST_F(EliminationTest, AnEliminationIsAnnouncedWhileTheMatchGoesOn)
{
    StartMatch(Settings(3));
    TakeUnits(2);
    CheckEliminations();
    ASSERT_EQ(1, m_Record.CountText("T33 3 T283"));
    EXPECT_FALSE(g_GameRules.IsLocalPlayerDead());
    // A player who has units again is back in.
    GiveUnit(2);
    CheckEliminations();
    EXPECT_FALSE(g_aPlayers[2].m_bGone);
    // The local player's end in a single-player match: the extra score of the computer
    // players ends with a statistics snapshot of every player.
    const int nSnapshots = Snapshots(1);
    TakeUnits(0);
    CheckEliminations();
    EXPECT_EQ(1, m_Record.CountText("T282"));
    EXPECT_TRUE(g_GameRules.IsLocalPlayerDead());
    EXPECT_EQ(nSnapshots + 1, Snapshots(1));
    EXPECT_TRUE(g_GameRules.IsGameDecided());
}

// Computer players watched without a human seat: the local seat is a computer player, whose
// elimination is any player's; the match goes on until one side is left.
TEST_F(EliminationTest, WithoutAHumanTheLocalSeatsEliminationLeavesTheMatchToTheOthers)
{
    StartMatch(Settings(3));
    g_aPlayers[0].m_bComputer = 1;
    TakeUnits(0);
    CheckEliminations();
    EXPECT_TRUE(g_aPlayers[0].m_bGone);
    EXPECT_EQ(1, m_Record.CountText("T33 1 T283"));
    EXPECT_EQ(0, m_Record.CountText("T282"));
    EXPECT_FALSE(g_GameRules.IsLocalPlayerDead());
    EXPECT_FALSE(g_GameRules.IsGameDecided());
    TakeUnits(1);
    CheckEliminations();
    EXPECT_TRUE(g_GameRules.IsGameDecided());
    g_aPlayers[0].m_bComputer = 0;
}

TEST_F(EliminationTest, TheLastEliminationIsNotAnnounced)
{
    StartMatch(Settings(2));
    TakeUnits(1);
    CheckEliminations();
    EXPECT_TRUE(g_aPlayers[1].m_bGone);
    EXPECT_TRUE(m_Record.messages.empty());
    EXPECT_EQ(1, CountSidesLeft());
}

TEST_F(EliminationTest, SidesLeft)
{
    struct Case {
        const char* what;
        int nAliveMask;
        bool bAllied01;  // players 0 and 1 in one team
        bool bPair01;
        bool bBreak;
        int nSides;
        bool bBroken;
    } cases[] = {
        {"nobody", 0x0, false, false, false, 0, false},
        {"one", 0x4, false, false, false, 1, false},
        {"two rivals", 0x3, false, false, false, 2, false},
        {"three, two allied", 0x7, true, false, true, 3, false},
        {"two allies", 0x3, true, false, false, 1, false},
        {"two allies who break", 0x3, true, false, true, 2, true},
        {"two partners", 0x3, true, true, true, 1, false},
    };
    for (const Case& c : cases) {
        ResetAllGlobals();
        CGameSettings s = Settings(3);
        s.m_nOptions = c.bBreak ? OPT_BREAK_LAST_ALLIANCE : 0;
        g_GameRules.ApplySettings(s);
        for (int p = 0; p < 3; ++p) g_GameRules.CreateTeam(nullptr, p);
        if (c.bAllied01) JoinTeamOf(1, 0);
        if (c.bPair01) g_GameRules.AddControllerPair(0, 1);
        for (int p = 0; p < kPlayerCount; ++p) g_aPlayers[p].m_bGone = (c.nAliveMask >> p) & 1 ? 0 : 1;
        EXPECT_EQ(c.nSides, CountSidesLeft()) << c.what;
        EXPECT_EQ(c.bBroken, c.bAllied01 && !ArePlayersAllied(0, 1)) << c.what;
    }
}

// Survivors without teams (a match whose teams were never set up) are no side of allies:
// each of them counts.
TEST_F(EliminationTest, SurvivorsWithoutTeamsEachCount)
{
    for (int p = 0; p < kPlayerCount; ++p) g_aPlayers[p].m_bGone = p < 3 ? 0 : 1;
    EXPECT_EQ(3, CountSidesLeft());
}

} // namespace
