// The game styles and the end of a match: the hunt's schedule and targets, the turns of
// Turn Based, the end countdown of a decided match and the last alliance.
#include "RulesTestWorld.h"

#include "landscape/LandscapeFile.h"
#include "match/Countries.h"
#include "match/GameRand.h"
#include "match/MapSquares.h"
#include "movement/RouteGraph.h"
#include "objects/Flag.h"

#include <cstring>

namespace {

using GameStyleTest = RulesWorld;

CGameSettings HuntSettings(int nGrace)
{
    CGameSettings s = RulesWorld::Settings(2);
    s.m_nStyle = 1;
    s.m_nHuntGrace = nGrace;
    s.m_nHuntTime = 2;
    s.m_nHunts = 1;
    s.m_nHuntFlags = 0;
    return s;
}

// Two players, grace 1, hunt 2, one hunt each: the match lasts 6 minutes; player 0 is the
// target in minutes 0-3 (grace 0-1), player 1 in minutes 3-6 (grace 3-4).
TEST_F(GameStyleTest, TheTwoPlayerHuntTotalsSixMinutes)
{
    StartMatch(HuntSettings(1));
    g_aPlayers[1].m_nCountry = 0;  // no country: no name
    g_GameRules.ShowBriefingForMatch();
    EXPECT_EQ(6, g_GameRules.GetSettings().m_nTimeTotal);
    EXPECT_TRUE(g_GameRules.HasHuntSchedule());
    struct Case {
        uint32_t dwTime;
        int nHunted;
        bool bGrace;
        bool abAttack[2];
    } cases[] = {
        {30000, 0, true, {false, false}},  {90000, 0, false, {false, true}}, {170000, 0, false, {false, true}},
        {190000, 1, true, {false, false}}, {250000, 1, false, {true, false}}, {350000, 1, false, {true, false}},
    };
    for (const Case& c : cases) {
        RunUntil(c.dwTime);
        EXPECT_EQ(c.nHunted, g_GameRules.m_nHunted) << c.dwTime;
        EXPECT_EQ(c.bGrace, g_GameRules.IsHuntGrace()) << c.dwTime;
        for (int p = 0; p < 2; ++p) {
            EXPECT_EQ(c.abAttack[p], g_GameRules.MayAttack(p)) << c.dwTime << " player " << p;
            EXPECT_EQ(p == c.nHunted, g_GameRules.MayBeAttacked(p)) << c.dwTime << " player " << p;
        }
    }
    EXPECT_FALSE(g_GameRules.IsGameDecided());
    // The local player is told he is the target; player 1's turn is announced by name.
    EXPECT_EQ(1, m_Record.CountText("T239"));
    EXPECT_EQ(1, m_Record.CountText("T241"));
    EXPECT_EQ(1, m_Record.CountText("T237 '2' (-) T238"));
    RunUntil(361000);
    EXPECT_TRUE(g_GameRules.IsGameDecided()) << "the total time is over";
}

TEST_F(GameStyleTest, WithoutGraceTheHuntStartsWithItsTarget)
{
    StartMatch(HuntSettings(0));
    g_GameRules.ShowBriefingForMatch();
    EXPECT_EQ(4, g_GameRules.GetSettings().m_nTimeTotal);
    RunUntil(300);
    EXPECT_EQ(0, g_GameRules.m_nHunted);
    EXPECT_FALSE(g_GameRules.IsHuntGrace());
    EXPECT_TRUE(g_GameRules.MayAttack(1));
    EXPECT_EQ(0, m_Record.CountText("T239")) << "no announcement of the target";
    EXPECT_EQ(1, m_Record.CountText("T241"));
}

TEST_F(GameStyleTest, TheHuntSkipsPlayersOutOfTheGame)
{
    CGameSettings s = HuntSettings(1);
    s.m_nPlayerCount = 3;
    StartMatch(s);
    g_aPlayers[0].m_bQuit = 1;
    g_GameRules.ShowBriefingForMatch();
    RunUntil(300);
    EXPECT_EQ(1, g_GameRules.m_nHunted);
}

TEST_F(GameStyleTest, TurnBasedOpensWithEverybodyThenOnePlayerATurn)
{
    CGameSettings s = Settings(2);
    s.m_nStyle = 3;
    s.m_nTimeTurn = 30;
    StartMatch(s);
    EXPECT_EQ(120, g_GameRules.m_nTurnDeadline);
    struct Case {
        uint32_t dwTime;
        bool abTurn[2];
    } cases[] = {{60000, {true, true}}, {119700, {true, true}}, {120300, {false, true}},
                 {150300, {true, false}}, {180300, {false, true}}};
    for (const Case& c : cases) {
        RunUntil(c.dwTime);
        for (int p = 0; p < 2; ++p) EXPECT_EQ(c.abTurn[p], g_GameRules.IsPlayersTurn(p)) << c.dwTime << " player " << p;
    }
    EXPECT_EQ(1, m_Record.CountText("T731"));
    EXPECT_EQ(1, m_Record.CountText("T732"));
    // The buttons follow the local player's turn.
    ASSERT_FALSE(m_Record.buttons.empty());
    EXPECT_FALSE(m_Record.buttons.back().second);
}

TEST_F(GameStyleTest, ATurnSkipsAPlayerWhoHasGone)
{
    CGameSettings s = Settings(3);
    s.m_nStyle = 3;
    s.m_nPlayStyle = 0;
    s.m_nTimeTurn = 10;
    StartMatch(s);
    // Skirmish has no opening: without a selection time the first deadline is at once.
    RunUntil(5000);
    EXPECT_TRUE(g_GameRules.IsPlayersTurn(1));
    EXPECT_FALSE(g_GameRules.IsPlayersTurn(0));
    TakeUnits(2);  // eliminated: his gone flag is set
    RunUntil(9900);
    EXPECT_TRUE(g_aPlayers[2].m_bGone);
    EXPECT_TRUE(g_GameRules.IsPlayersTurn(1));
    RunUntil(10300);
    EXPECT_TRUE(g_GameRules.IsPlayersTurn(0)) << "player 2 has gone";
}

// A decided match: 15 game seconds of countdown, then the game over.
TEST_F(GameStyleTest, ADecidedMatchEndsAfterItsCountdown)
{
    CGameSettings s = Settings(2);
    s.m_nTimeTotal = 1;
    StartMatch(s);
    RunUntil(59700);
    EXPECT_EQ(1, m_Record.CountText("T236"));
    EXPECT_FALSE(g_GameRules.IsGameDecided());
    m_Record.bSpeechDone = false;
    RunUntil(60300);
    EXPECT_TRUE(g_GameRules.IsGameDecided());
    RunUntil(60600);
    ASSERT_EQ(1, m_Record.CountText("T230"));
    EXPECT_EQ(MSG_LARGE_BOX, m_Record.messages.back().nLayout);
    EXPECT_NE(-1, g_nCutSceneScenario) << "the final ranking chose the end sequence";
    EXPECT_EQ(3, Snapshots(0)) << "minutes 0 and 1, and the end";
    EXPECT_FALSE(g_GameRules.MayAttack(0));
    RunUntil(76000);
    EXPECT_TRUE(Posts().empty()) << "the spoken cues hold the end";
    EXPECT_EQ(GO_NONE, GetGameOverReason());
    m_Record.bSpeechDone = true;
    RunUntil(76300);
    // The game over of an ended match posts the command of its results.
    EXPECT_EQ((std::vector<int>{19052}), Posts());
    EXPECT_EQ(GO_MATCH_ENDED, GetGameOverReason());
    RunUntil(90000);
    EXPECT_EQ(1u, Posts().size());
}

// A replay of a decided match: the world stops attacks and mining as the recorded match did
// (otherwise the playback parts from its recording after the decision), but no game over and
// no end presentation come: the replay ends by its slice count.
TEST_F(GameStyleTest, APlaybackStopsAttacksAtTheDecisionButPlaysOnToItsEnd)
{
    CGameSettings s = Settings(2);
    StartMatch(s);
    g_bPlayingReplay = 1;
    TakeUnits(1);
    RunUntil(300);
    EXPECT_FALSE(g_GameRules.IsGameDecided()) << "a replay is never decided for its viewer";
    EXPECT_TRUE(g_GameRules.IsMatchDecided());
    RunUntil(600);
    EXPECT_FALSE(g_GameRules.MayAttack(0));
    EXPECT_FALSE(g_GameRules.CanMine(1));
    RunUntil(30000);
    g_bPlayingReplay = 0;
    EXPECT_TRUE(Posts().empty());
    EXPECT_EQ(GO_NONE, GetGameOverReason());
    EXPECT_EQ(-1, g_nCutSceneScenario) << "no final ranking";
}

TEST_F(GameStyleTest, WithoutSpeechTheCountdownEndsOnTime)
{
    // Without a match screen no spoken cue can hold the end.
    RemoveScreen();
    CGameSettings s = Settings(2);
    StartMatch(s);
    TakeUnits(1);
    RunUntil(300);
    EXPECT_TRUE(g_GameRules.IsGameDecided()) << "one side left";
    RunUntil(16300);
    EXPECT_EQ((std::vector<int>{19052}), Posts());
}

TEST_F(GameStyleTest, TheLastAllianceBreaksUnlessItsPlayersShareAnArmy)
{
    struct Case {
        const char* what;
        int nOptions;
        bool bPair;
        bool bDecided;
    } cases[] = {{"allies, no breaking", 0, false, true},
                 {"allies, breaking", OPT_BREAK_LAST_ALLIANCE, false, false},
                 {"partners, breaking", OPT_BREAK_LAST_ALLIANCE, true, true}};
    for (const Case& c : cases) {
        ResetAllGlobals();
        CGameSettings s = Settings(3);
        s.m_nOptions = c.nOptions;
        StartMatch(s);
        JoinTeamOf(1, 0);
        if (c.bPair) g_GameRules.AddControllerPair(0, 1);
        TakeUnits(2);
        g_aPlayers[2].m_bGone = 1;
        EXPECT_EQ(c.bDecided, g_GameRules.IsGameDecided()) << c.what;
        EXPECT_EQ(c.bDecided, ArePlayersAllied(0, 1) == 1) << c.what;
    }
}

TEST_F(GameStyleTest, ABriefingNamesThePlayersOfAPracticeMatch)
{
    CGameSettings s = Settings(2);
    s.m_nGameFormat = 2;
    StartMatch(s);
    std::strcpy(g_aPlayers[0].m_szName, "Ana");
    std::strcpy(g_aPlayers[1].m_szName, "Bo");
    g_aPlayers[0].m_nCountry = 0;
    g_aPlayers[1].m_nCountry = 0;
    g_GameRules.ShowBriefingForMatch();
    ASSERT_FALSE(m_Record.messages.empty());
    EXPECT_EQ("T846\nAna - \nBo - ", m_Record.messages.back().strText);
    EXPECT_EQ(MSG_BRIEFING, m_Record.messages.back().nLayout);
    EXPECT_EQ(10000u, m_Record.messages.back().dwMs);
}

TEST_F(GameStyleTest, NoFlagsCountOutsideCaptureTheFlag)
{
    StartMatch(Settings(2));
    EXPECT_EQ(0, g_GameRules.CountFlagsHeldBy(0));
    g_GameRules.m_Settings.m_nStyle = 2;
    g_GameRules.m_Settings.m_nFlagNum = 3;
    g_GameRules.CreateFlags();  // no route graph: nowhere to stand
    EXPECT_TRUE(g_GameRules.m_apFlags.empty());
}

// Capture the Flag: the flags stand on distinct nodes of the route graph; their holders at
// the end count one flag each.
TEST_F(GameStyleTest, FlagsStandOnFreeNodesAndCountForTheirHoldersAtTheEnd)
{
    InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
    g_WorldBounds[0] = 0.0f;
    g_WorldBounds[1] = 0.0f;
    g_WorldBounds[2] = 3000.0f;
    g_WorldBounds[3] = 3000.0f;
    std::vector<LndRouteNode> nodes;
    for (int i = 0; i < 40; ++i)
        nodes.push_back({i + 1, 0, 37.0f + float(i % 8) * 150.0f, 0.0f, 50.0f + float(i / 8) * 610.0f, 0, nullptr});
    g_pRouteGraph = new RouteGraph;
    g_pRouteGraph->Load(9, int(nodes.size()), nodes.data());
    SeedGameRand(5);
    CGameSettings s = Settings(2);
    s.m_nStyle = 2;
    s.m_nFlagNum = 3;
    StartMatch(s);
    g_GameRules.ShowBriefingForMatch();
    ASSERT_EQ(3u, g_GameRules.m_apFlags.size());
    const Vec3& a = g_GameRules.m_apFlags[0]->vPos;
    const Vec3& b = g_GameRules.m_apFlags[1]->vPos;
    EXPECT_TRUE(a.x != b.x || a.z != b.z) << "two flags on one node";
    g_GameRules.m_apFlags[0]->m_nHolder = 1;
    g_GameRules.m_apFlags[2]->m_nHolder = 1;
    EXPECT_EQ(2, g_GameRules.CountFlagsHeldBy(1));
    EXPECT_EQ(0, g_GameRules.CountFlagsHeldBy(0));
    g_aPlayers[1].m_anPeriod[STAT_FLAGS_HELD] = 0;
    TakeUnits(0);
    RunUntil(300);
    RunUntil(600);
    ASSERT_TRUE(g_GameRules.IsGameDecided());
    // The end's snapshot took the counter of the flags held at the end.
    ASSERT_TRUE(g_aPlayers[1].m_pLastSnapshot);
    EXPECT_EQ(2, g_aPlayers[1].m_pLastSnapshot->anCounters[STAT_FLAGS_HELD]);
}

} // namespace
