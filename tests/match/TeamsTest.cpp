// Teams and controller pairs: the ally test, the team table's upkeep when teams go, the
// breaking of alliances, pairs found from either side and the set-up of both from a match.
#include "RulesTestWorld.h"

#include "net/NetSeams.h"

#include "match/GameSetup.h"

#include <cstring>

namespace {

using TeamsTest = RulesWorld;

// Two players without a team count as allied, so the first check gives 1 before any set-up. Two
// humans and two computers then get one team each, named after the player, while slots 4 and 5
// stay teamless and still allied.
TEST_F(TeamsTest, PlayersWithoutTeamsAreAlliedUntilTheTeamsAreSetUp)
{
    EXPECT_EQ(1, ArePlayersAllied(0, 5));
    CGameSetup setup;
    setup.m_nHumans = 2;
    setup.m_nComputers = 2;
    // The names go in before SetupTeams, which takes them over as team names.
    std::strcpy(g_aPlayers[0].m_szName, "Ana");
    std::strcpy(g_aPlayers[3].m_szName, "Bot");
    SetupTeams(false, setup);
    struct Case {
        int a, b, nAllied;
    } cases[] = {{0, 0, 1}, {0, 1, 0}, {2, 3, 0}, {1, 3, 0}, {4, 5, 1} /* unused slots have no team */};
    for (const Case& c : cases) EXPECT_EQ(c.nAllied, ArePlayersAllied(c.a, c.b)) << c.a << "," << c.b;
    EXPECT_STREQ("Ana", g_GameRules.GetTeamName(0));
    EXPECT_STREQ("Bot", g_GameRules.GetTeamName(3));
    EXPECT_EQ(nullptr, g_GameRules.GetTeamName(4));
}

// A team that loses its last member goes; the table still names every player's team.
TEST_F(TeamsTest, TheLastMemberLeavingRemovesTheTeamAndTheTableFollows)
{
    for (int p = 0; p < 4; ++p) g_GameRules.CreateTeam(("team" + std::to_string(p)).c_str(), p);
    // The team comes first, then the player. Player 0 was alone in team 0, so that team goes and
    // the later ones move down by one: team 2 becomes 1 and team 3 becomes 2.
    g_GameRules.AddPlayerToTeam(2, 0);
    EXPECT_EQ(3, g_GameRules.GetTeamCount());
    struct Case {
        int a, b, nAllied;
    } cases[] = {{0, 2, 1}, {0, 1, 0}, {1, 3, 0}, {2, 3, 0}, {0, 3, 0}};
    for (const Case& c : cases) EXPECT_EQ(c.nAllied, ArePlayersAllied(c.a, c.b)) << c.a << "," << c.b;
    // The search and the per-player table must agree after the renumbering, since the removal
    // shifted the indices the table holds.
    for (int p = 0; p < 4; ++p) EXPECT_EQ(g_GameRules.FindTeamOfPlayer(p), g_GameRules.GetPlayerTeamEntry(p)) << p;
    EXPECT_EQ(2, g_GameRules.GetTeamSize(0));
    // GetTeamName and GetTeamSize take a player number, not a team index: player 0 now belongs to
    // "team2".
    EXPECT_STREQ("team2", g_GameRules.GetTeamName(0));
    EXPECT_EQ(-1, g_GameRules.FindTeamOfPlayer(5));
    g_GameRules.AddPlayerToTeam(7, 3);  // no such team
    // Player 3 stays where he was, in the team that moved from index 3 to 2.
    EXPECT_EQ(2, g_GameRules.GetPlayerTeamEntry(3));
}

TEST_F(TeamsTest, ANewTeamLeavesTheOldPartnerAloneAndSaysSo)
{
    std::strcpy(g_aPlayers[1].m_szName, "Bo");
    g_GameRules.CreateTeam("Red", 0);
    JoinTeamOf(1, 0);
    // Clears what the set-up may have posted, so that the count below covers the new team alone.
    m_Record.messages.clear();
    g_GameRules.CreateTeam("Blue", 1);
    EXPECT_EQ(0, ArePlayersAllied(0, 1));
    EXPECT_EQ(1, g_GameRules.GetTeamSize(0));
    ASSERT_EQ(1u, m_Record.messages.size());
    // The message names the player and the team he left, Red, not the new team Blue.
    EXPECT_EQ("Bo T411: Red", m_Record.messages[0].strText);
    EXPECT_EQ(6000u, m_Record.messages[0].dwMs);
    // No word of it while the match is ending.
    JoinTeamOf(0, 1);
    m_Record.messages.clear();
    g_bMatchEnding = 1;
    g_GameRules.CreateTeam("Green", 0);
    EXPECT_TRUE(m_Record.messages.empty());
}

TEST_F(TeamsTest, BreakingAlliancesKeepsControlPartnersTogether)
{
    g_GameRules.CreateTeam("All", 0);
    for (int p = 1; p < 4; ++p) JoinTeamOf(p, 0);
    g_GameRules.AddControllerPair(0, 1);
    // Players 3 to 7 are out of the game, which leaves the pair 0 and 1 and the single player 2 to
    // be split up.
    for (int p = 4; p < 8; ++p) g_aPlayers[p].m_bGone = 1;
    g_aPlayers[3].m_bGone = 1;
    m_Record.messages.clear();
    g_GameRules.BreakAlliances();
    struct Case {
        int a, b, nAllied;
    } cases[] = {{0, 1, 1}, {0, 2, 0}, {1, 2, 0}, {2, 3, 0}, {0, 3, 0}};
    for (const Case& c : cases) EXPECT_EQ(c.nAllied, ArePlayersAllied(c.a, c.b)) << c.a << "," << c.b;
    // The pair's team name starts with BAC, a single player's with BA. The next digit counts the
    // breaks from 0, so the second break below gives BAC10 and BA12; in BA02 the last digit is the
    // player's number.
    EXPECT_STREQ("BAC00", g_GameRules.GetTeamName(0));
    EXPECT_STREQ("BA02", g_GameRules.GetTeamName(2));
    EXPECT_STREQ("All", g_GameRules.GetTeamName(3)) << "a player out of the game keeps his team";
    // Only the one message of the break itself.
    ASSERT_EQ(1u, m_Record.messages.size());
    EXPECT_EQ("T412", m_Record.messages[0].strText);
    g_GameRules.BreakAlliances();
    // Asked through player 1 this time, which shows that both partners are still in one team after
    // the second break.
    EXPECT_STREQ("BAC10", g_GameRules.GetTeamName(1));
    EXPECT_STREQ("BA12", g_GameRules.GetTeamName(2));
}

TEST_F(TeamsTest, APairIsFoundFromEitherSide)
{
    // The first argument becomes the base controller, the second the unit controller. A player
    // outside the pair gets kNoPartner and has neither role.
    g_GameRules.AddControllerPair(2, 5);
    struct Case {
        int nPlayer;
        bool bPartner;
        uint16_t wPartner;
        bool bBase, bUnit;
    } cases[] = {{2, true, 5, true, false}, {5, true, 2, false, true}, {3, false, kNoPartner, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.bPartner, g_GameRules.SharesControl(c.nPlayer)) << c.nPlayer;
        EXPECT_EQ(c.wPartner, g_GameRules.GetControlPartner(c.nPlayer)) << c.nPlayer;
        EXPECT_EQ(c.bBase, g_GameRules.IsBaseController(c.nPlayer)) << c.nPlayer;
        EXPECT_EQ(c.bUnit, g_GameRules.IsUnitController(c.nPlayer)) << c.nPlayer;
    }
    EXPECT_TRUE(AreControlPartners(2, 5));
    EXPECT_TRUE(AreControlPartners(5, 2));
    EXPECT_FALSE(AreControlPartners(2, 3));
}

// Network set-ups: team slots hold DirectPlay ids (here 100 + player number).
class NetworkTeamsTest : public RulesWorld {
protected:
    void SetUp() override
    {
        RulesWorld::SetUp();
        SetNetworkStandIn(&m_Network);
        for (int p = 0; p < 8; ++p) {
            // Each player gets values of his own, so a copied army shows whose it was: player 1
            // has models 2 and country 11.
            g_aPlayers[p].m_nModels = p + 1;
            g_aPlayers[p].m_nCountry = 10 + p;
        }
    }
    void TearDown() override
    {
        SetNetworkStandIn(nullptr);
        RulesWorld::TearDown();
    }
    // The team slots' ids are 100 + the player number.
    struct Network : CNetworkStandIn {
        // Ids 100 to 107 give players 0 to 7; others, such as the 0 of an empty place or 555, give
        // -1.
        int PlayerFromNetId(int32_t nId) override { return nId >= 100 && nId < 108 ? nId - 100 : -1; }
    } m_Network;
    // A negative member leaves an empty place with id 0. The mask bits count places in the slot,
    // not players: with {-1, 2, 3} the mask 0x4 means place 2, which holds player 3.
    static void Slot(CGameSetup& s, int j, std::vector<int> members, int nBaseMask, int nUnitMask, const char* pszName)
    {
        for (size_t m = 0; m < members.size(); ++m) s.m_aTeams[j].m_anMembers[m] = members[m] < 0 ? 0 : 100 + members[m];
        s.m_aTeams[j].m_nBaseControllers = nBaseMask;
        s.m_aTeams[j].m_nUnitControllers = nUnitMask;
        std::strcpy(s.m_aTeams[j].m_szName, pszName);
    }
};

TEST_F(NetworkTeamsTest, EachSlotWithBothMasksGivesOnePairOfItsOwnMembers)
{
    CGameSetup s;
    s.m_nHumans = 6;
    s.m_nTeams = 3;
    // Mask 0x1 is place 0, player 0 as base controller; mask 0x2 is place 1, player 1 as unit
    // controller.
    Slot(s, 0, {0, 1}, 0x1, 0x2, "North");
    Slot(s, 1, {-1, 2, 3}, 0x4, 0x2, "South");  // members 1 and 2: 3 base, 2 unit
    Slot(s, 2, {4, 5}, 0x4, 0x1, "West");       // the base mask names no member
    SetupTeams(true, s);
    SetupControllers(true, s);
    EXPECT_EQ(3, g_GameRules.GetTeamCount());
    EXPECT_EQ(1, ArePlayersAllied(0, 1));
    EXPECT_EQ(1, ArePlayersAllied(2, 3));
    EXPECT_EQ(0, ArePlayersAllied(1, 2));
    EXPECT_STREQ("South", g_GameRules.GetTeamName(3));
    // Three slots give two pairs: West's base mask 0x4 points at place 2, which is empty. Player 4
    // therefore shares no control, although the unit mask 0x1 names him.
    ASSERT_EQ(2, g_GameRules.GetPairCount());
    EXPECT_EQ(1u, g_GameRules.GetControlPartner(0));
    EXPECT_TRUE(g_GameRules.IsBaseController(3));
    EXPECT_EQ(2u, g_GameRules.GetControlPartner(3));
    EXPECT_FALSE(g_GameRules.SharesControl(4));
    // The base controller shows the unit controller's army.
    EXPECT_EQ(2, g_aPlayers[0].m_nModels);
    EXPECT_EQ(11, g_aPlayers[0].m_nCountry);
    // Models 3 is the value of player 2, who runs the units in South.
    EXPECT_EQ(3, g_aPlayers[3].m_nModels);
}

TEST_F(NetworkTeamsTest, ComputerTeamsAreNumberedFromZeroAndUnknownIdsAreSkipped)
{
    CGameSetup s;
    s.m_nHumans = 2;
    s.m_nComputers = 2;
    s.m_nTeams = 1;
    Slot(s, 0, {0, 1}, 0, 0, "Us");
    s.m_aTeams[0].m_anMembers[2] = 555;  // names no player of the match
    SetupTeams(true, s);
    EXPECT_EQ(1, ArePlayersAllied(0, 1));
    // The number inside the name is the player number less the 2 humans, so computer players 2 and
    // 3 become 0 and 1.
    EXPECT_STREQ("T4130's T346", g_GameRules.GetTeamName(2));
    EXPECT_STREQ("T4131's T346", g_GameRules.GetTeamName(3));
    EXPECT_EQ(0, ArePlayersAllied(2, 3));
}

TEST_F(TeamsTest, ASharedArmyOutsideNetworkPlay)
{
    struct Case {
        int nOptions;
        int nPairs;
        bool bLocalRunsBase;
    } cases[] = {{0, 0, false}, {OPT_SHARED_ARMY, 1, false}, {OPT_SHARED_ARMY | OPT_LOCAL_RUNS_BASE, 1, true}};
    for (const Case& c : cases) {
        // Clears the teams and pairs of the previous case, which would otherwise count towards
        // this one.
        g_GameRules.Reset();
        CGameSettings settings = Settings(2);
        settings.m_nOptions = c.nOptions;
        g_GameRules.ApplySettings(settings);
        g_aPlayers[0].m_nModels = 3;
        g_aPlayers[1].m_nModels = 1;
        CGameSetup setup;
        setup.m_nHumans = 1;
        setup.m_nComputers = 1;
        SetupTeams(false, setup);
        SetupControllers(false, setup);
        EXPECT_EQ(c.nPairs, g_GameRules.GetPairCount()) << c.nOptions;
        // The pair count doubles as the expected answer: no pair means separate teams and 0, one
        // pair means allied and 1.
        EXPECT_EQ(c.nPairs, ArePlayersAllied(0, 1)) << c.nOptions;
        if (c.nPairs) {
            EXPECT_EQ(c.bLocalRunsBase, g_GameRules.IsBaseController(0)) << c.nOptions;
            // Player 1 shows player 0's models whichever of the two runs the base. In the network
            // set-up above it is the base controller who takes over the partner's.
            EXPECT_EQ(3, g_aPlayers[1].m_nModels) << c.nOptions;
        }
    }
}

TEST_F(TeamsTest, TournamentLineUps)
{
    struct Case {
        int nLineUp;
        int nTeams;
        int a, b, nAllied;
    } cases[] = {{0, 8, 0, 1, 0}, {1, 2, 2, 3, 1}, {1, 2, 1, 2, 0}, {2, 2, 0, 3, 1}, {2, 2, 3, 4, 0}, {7, 0, 0, 1, 1}};
    for (const Case& c : cases) {
        g_GameRules.ResetTeams();
        SetupTournamentTeams(c.nLineUp, 8);
        EXPECT_EQ(c.nTeams, g_GameRules.GetTeamCount()) << c.nLineUp;
        EXPECT_EQ(c.nAllied, ArePlayersAllied(c.a, c.b)) << c.nLineUp;
    }
    // A tournament match takes the tournament's line-up: without a tournament each plays alone.
    g_GameRules.ResetTeams();
    CGameSetup setup;
    setup.m_Settings.m_nGameFormat = 3;
    setup.m_nHumans = 1;
    setup.m_nComputers = 7;
    SetupTeams(false, setup);
    EXPECT_EQ(8, g_GameRules.GetTeamCount());
    EXPECT_EQ(0, ArePlayersAllied(0, 1));
    // The line-up comes from the match set-up's tournament flags (the start message, the
    // replay's header), never from this machine's tournament file.
    struct FlagCase {
        uint32_t dwFlags;
        int nTeams;
        bool bAllied01, bAllied03;
    } flagCases[] = {{0x1 | 0x80, 8, false, false}, {0x80 | 0x20000, 2, true, false}, {0x800, 2, true, true}, {0, 8, false, false}};
    // The set-up stays the same and just the flags change, so a different team count can come from
    // them alone. Players 0 and 1 together but 0 and 3 apart is the split of line-up 1; both
    // allied is that of line-up 2.
    for (const FlagCase& c : flagCases) {
        g_GameRules.ResetTeams();
        setup.m_Settings.m_nTournamentFlags = int32_t(c.dwFlags);
        SetupTeams(false, setup);
        EXPECT_EQ(c.nTeams, g_GameRules.GetTeamCount()) << c.dwFlags;
        EXPECT_EQ(c.bAllied01, ArePlayersAllied(0, 1) != 0) << c.dwFlags;
        EXPECT_EQ(c.bAllied03, ArePlayersAllied(0, 3) != 0) << c.dwFlags;
    }
}

// Several cases sit right at a boundary: 0x60101 and 0x60107 are base kinds while 0x60100 and
// 0x60108 are not, and 0x200102 is one while 0x200103 is not. The check is static, so no match
// world is set up.
TEST(TeamKinds, BaseKinds)
{
    struct Case {
        uint32_t dwType;
        bool bBase;
    } cases[] = {{0x101, true},     {0x102, true},     {0x201, true},     {0x204, true},     {0x205, true},
                 {0x8801, true},    {0x20101, true},   {0x60101, true},   {0x60107, true},   {0x200101, true},
                 {0x200102, true},  {0x202, false},    {0x60108, false},  {0x60100, false},  {0x401201, false},
                 {0x200103, false}, {0x103, false},    {0, false}};
    for (const Case& c : cases) EXPECT_EQ(c.bBase, CTeamManager::IsBaseKind(c.dwType)) << std::hex << c.dwType;
}

TEST_F(TeamsTest, EveryMatchStartsWithoutTeamsOrPairs)
{
    g_GameRules.CreateTeam("A", 0);
    g_GameRules.CreateTeam("B", 1);
    g_GameRules.AddControllerPair(0, 1);
    // Raises the break count as well, so that teams, pairs and breaks each hold something for the
    // reset to clear.
    g_GameRules.BreakAlliances();
    ResetAllGlobals();
    EXPECT_EQ(0, g_GameRules.GetTeamCount());
    EXPECT_EQ(0, g_GameRules.GetPairCount());
    EXPECT_EQ(0, g_GameRules.GetBreakCount());
    EXPECT_EQ(-1, g_GameRules.GetPlayerTeamEntry(0));
    EXPECT_FALSE(g_GameRules.SharesControl(0));
}

} // namespace
