// The end of a match: what each game-over reason posts, the command that returns to the mode
// that started the match, the end values of the ranking, the extra score, the results that
// outlive the release of the match and the menus' display that the end brings up.
#include "RulesTestWorld.h"

#include "match/GameOver.h"
#include "lobby/LobbySeams.h"
#include "match/LobbyResults.h"
#include "match/MatchStart.h"
#include "campaign/Career.h"
#include "campaign/Tournament.h"
#include "match/GameSetup.h"
#include "match/Scores.h"
#include "objects/Merit.h"
#include "net/NetSeams.h"
#include "../platform/TempFolders.h"

#include "win/ddlayer.h"

#include <cstring>
#include <optional>

namespace {

// The network session of a network match: the players still in it, the quit notices sent and
// the local quits run.
class CRecordingNetwork : public CNetworkStandIn {
public:
    int CountRemainingPlayers(int32_t) override { return nRemaining; }
    void SendGameOverNotice() override { ++nNotices; }
    void QuitLocally() override { ++nQuitLocally; }

    int nRemaining = 0;
    int nNotices = 0;
    int nQuitLocally = 0;
};

// The results screens: what they would read of the match when they are shown.
class CRecordingResults : public CResultsStandIn {
public:
    void ShowResults() override
    {
        ++nShown;
        int nCount = 0;
        std::unique_ptr<int32_t[]> values(GetResultSeries(1, g_aResultStatistics[RS_KILLS].nOffset, &nCount));
        series.assign(values.get(), values.get() + nCount);
        strName = g_aPlayers[1].m_szName;
    }

    int nShown = 0;
    std::vector<int> series;
    std::string strName;
};

std::vector<std::vector<uint8_t>>* g_pLobbyRecords = nullptr;

// The lobby connection of a test: takes every record it is sent.
struct CRecordingLobby : CLobbyConnection {
    bool SendToLobby(const uint8_t* p, size_t cb) override
    {
        g_pLobbyRecords->emplace_back(p, p + cb);
        return true;
    }
    const char* UserName() override { return ""; }
    int32_t GameId() override { return 0; }
    bool GetPlayerData(int32_t, int32_t*) override { return false; }
};

class GameOverTest : public RulesWorld {
protected:
    void SetUp() override
    {
        RulesWorld::SetUp();
        // The career files are read from a data folder of the test's own.
        m_strSavedGame = PlatformGameFolder();
        m_strSavedUser = PlatformUserFolder();
        m_Folders.emplace();
        std::filesystem::create_directories(m_Folders->game / "data");
        SetNetworkStandIn(&m_Network);
        SetResultsStandIn(&m_Results);
        g_pLobbyRecords = &m_LobbyRecords;
        SetLobbyConnection(&m_Lobby);
        g_bRecordReplay = 0;
        g_bLobbyMode = 0;
        m_nSurfaces = KvLiveSurfaceCount();
    }
    void TearDown() override
    {
        // The end of a match brings the menus' display up, as in the program; it goes as when
        // the program closes, and nothing of it stays behind for the next test.
        ShutdownDisplay();
        EXPECT_EQ(m_nSurfaces, KvLiveSurfaceCount()) << "every surface released";
        SetNetworkStandIn(nullptr);
        SetResultsStandIn(nullptr);
        SetLobbyConnection(nullptr);
        g_bLobbyMode = 0;
        g_bRecordReplay = 0;
        ClearDivisionOverride();
        g_pLobbyRecords = nullptr;
        m_Folders.reset();
        PlatformSetFoldersForTest(m_strSavedGame, m_strSavedUser);
        RulesWorld::TearDown();
    }

    // The boot camp's qualification record with its qualified flag; nFlag -1: no record.
    void WriteQualification(int32_t nFlag)
    {
        const std::filesystem::path path = m_Folders->game / "data" / "Player.qlf";
        std::filesystem::remove(path);
        if (nFlag < 0) return;
        // Weapon set, insignia, country, camouflage, qualifying level, qualified, opponent, play style.
        const int32_t anRecord[8] = {1, 2, 3, 0, 4, nFlag, 5, 1};
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(anRecord), sizeof anRecord);
    }

    CRecordingNetwork m_Network;
    CRecordingResults m_Results;
    std::vector<std::vector<uint8_t>> m_LobbyRecords;
    CRecordingLobby m_Lobby;
    std::optional<TempFolders> m_Folders;
    std::string m_strSavedGame;
    std::string m_strSavedUser;
    int m_nSurfaces = 0;
};

TEST_F(GameOverTest, EachReasonPostsItsCommand)
{
    struct Case {
        const char* what;
        int nReason;
        bool bNetwork;
        int nRemaining;
        std::vector<int> posts;
        int nNotices;
        bool bNetworkAfter;
        bool bDemosGoOn;
    } cases[] = {
        {"user exit", GO_USER_EXIT, false, 0, {19050}, 0, false, false},
        {"user exit from a network game quits locally", GO_USER_EXIT, true, 2, {}, 1, true, false},
        {"main menu", GO_MAIN_MENU, false, 0, {19051}, 0, false, true},
        {"the match ended", GO_MATCH_ENDED, false, 0, {19052}, 0, false, false},
        {"a network end without a network game", GO_NETWORK_MATCH_ENDED, false, 0, {19050}, 0, false, false},
        {"a network end, nobody else left", GO_NETWORK_MATCH_ENDED, true, 0, {19052}, 1, true, false},
        {"a network end sends its notice once", GO_NETWORK_MATCH_ENDED, true, 3, {19052}, 1, true, false},
        {"the host was lost", GO_HOST_LOST, true, 0, {19052}, 0, false, true},
        {"an unknown reason", 9, false, 0, {}, 0, false, true},
    };
    for (const Case& c : cases) {
        ResetAllGlobals();
        m_Network = CRecordingNetwork();
        m_Record.posts.clear();
        m_Network.nRemaining = c.nRemaining;
        g_bNetworkGame = c.bNetwork;
        g_bMatchEnding = 1;
        g_bDemoMode = 1;
        OnGameOver(c.nReason);
        EXPECT_EQ(c.posts, Posts()) << c.what;
        EXPECT_EQ(c.bDemosGoOn, g_bDemoMode != 0) << c.what;
        EXPECT_EQ(c.nNotices, m_Network.nNotices) << c.what;
        EXPECT_EQ(c.nReason == GO_USER_EXIT && c.bNetwork ? 1 : 0, m_Network.nQuitLocally) << c.what;
        EXPECT_EQ(c.bNetworkAfter, g_bNetworkGame != 0) << c.what;
        if (c.nReason != GO_MAIN_MENU && c.nReason != 9) {
            EXPECT_EQ(0, g_bMatchEnding) << c.what;
        }
    }
    g_bNetworkGame = 0;
    g_bDemoMode = 0;
}

TEST_F(GameOverTest, OnlyAnEndedRecordingOffersToSaveTheReplay)
{
    for (int nReason = GO_USER_EXIT; nReason <= GO_HOST_LOST; ++nReason) {
        m_Record.nSaveWindows = 0;
        g_bRecordReplay = 1;
        OnGameOver(nReason);
        EXPECT_EQ(nReason == GO_MATCH_ENDED || nReason == GO_NETWORK_MATCH_ENDED ? 1 : 0, m_Record.nSaveWindows) << nReason;
        g_bRecordReplay = 0;
        OnGameOver(nReason);
        EXPECT_EQ(nReason == GO_MATCH_ENDED || nReason == GO_NETWORK_MATCH_ENDED ? 1 : 0, m_Record.nSaveWindows) << nReason;
    }
}

TEST_F(GameOverTest, ReturnCommands)
{
    struct Case {
        const char* what;
        int nFormat;
        bool bLobby;
        bool bNetwork;
        bool bHostLost;
        int32_t nQualified;  // the qualification record's flag; -1: no record
        int nCommand;
    } cases[] = {
        {"lobby, career", 1, true, true, false, 1, 19065},
        {"lobby, tournament", 3, true, false, false, -1, 19065},
        {"network game", 3, false, true, false, -1, 19066},
        {"network game whose host was lost", 1, false, true, true, 1, 19066},
        // A career match goes on in the career once the boot camp is passed, else back to it.
        {"career, qualified", 1, false, false, false, 1, 19067},
        {"career, not qualified: boot camp", 1, false, false, false, -1, 19068},
        {"career, still qualifying: boot camp", 1, false, false, false, 0, 19068},
        {"practice", 2, false, false, false, 0, 19067},
        {"tournament", 3, false, false, false, 1, 19069},
        {"no format", 0, false, false, false, -1, 19067},
    };
    for (const Case& c : cases) {
        ResetAllGlobals();
        WriteQualification(c.nQualified);
        CGameSettings s = Settings(2);
        s.m_nGameFormat = c.nFormat;
        StartMatch(s);
        g_bLobbyMode = c.bLobby;
        g_bNetworkGame = c.bNetwork;
        if (c.bHostLost) OnGameOver(GO_HOST_LOST);
        EXPECT_EQ(c.nCommand, GetReturnModeCommand()) << c.what;
        // The return command goes out after the results of the ended match.
        Posts();
        m_Record.posts.clear();
        OnGameEnded();
        EXPECT_EQ(std::vector<int>{c.nCommand}, Posts()) << c.what;
        g_bLobbyMode = 0;
        g_bNetworkGame = 0;
    }
}

TEST_F(GameOverTest, EndValues)
{
    struct Case {
        const char* what;
        bool bWon;
        int nScore0, nScore1;
        int nDivision;
        int nValue1, nValue2;
    } cases[] = {
        {"lost by 30", false, 20, 50, 3, 15, 4},
        {"lost by 20", false, 30, 50, 3, 15, 3},
        {"lost by 25", false, 25, 50, 3, 15, 4},
        {"won by 30 in division 2", true, 60, 30, 2, 15, 2},
        {"won by 24 in division 3", true, 54, 30, 3, 16, 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetDivisionOverride(c.nDivision));
        ResetDivisionCache();
        int v1 = 0, v2 = 0;
        CareerEndValues(c.bWon, c.nScore0, c.nScore1, &v1, &v2);
        EXPECT_EQ(c.nValue1, v1) << c.what;
        EXPECT_EQ(c.nValue2, v2) << c.what;
    }
    struct TeamCase {
        bool bWon;
        int nBestWinner, nBestLoser;
        int nValue1;
    } teamCases[] = {{true, 60, 30, 2}, {true, 50, 30, 1}, {false, 60, 35, 4}, {false, 60, 36, 3}};
    for (const TeamCase& c : teamCases) {
        int v1 = 0, v2 = 0;
        TeamEndValues(c.bWon, c.nBestWinner, c.nBestLoser, &v1, &v2);
        EXPECT_EQ(c.nValue1, v1) << c.nBestWinner << " " << c.nBestLoser;
        EXPECT_EQ(-1, v2);
    }
}

TEST_F(GameOverTest, CutSceneScenario)
{
    struct Case {
        int nRank, nLast, nRand, nScenario;
    } cases[] = {
        {1, 4, 0x4000, 92}, {1, 4, 0x3FFF, 91}, {4, 4, 0x3FFF, 95}, {4, 4, 0x4000, 100}, {2, 4, 0, 93}, {3, 4, 32767, 94},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nScenario, ChooseCutSceneScenario(c.nRank, c.nLast, c.nRand)) << c.nRank << " " << c.nRand;
}

TEST_F(GameOverTest, ALostCareerMatchShowsItsMessageAndEndValues)
{
    ASSERT_TRUE(SetDivisionOverride(4));
    ResetDivisionCache();
    CGameSettings s = Settings(2);
    s.m_nGameFormat = 1;
    StartMatch(s);
    // Player 1 did all the killing and damage.
    g_aPlayers[1].m_anPeriod[STAT_KILLS] = 9;
    g_aPlayers[1].m_anPeriod[STAT_DAMAGE_DEALT] = 900;
    g_aPlayers[1].TakeStatsSnapshot(0);
    RankAndChooseCutScene();
    EXPECT_EQ(15, g_nEndValue1);
    EXPECT_EQ(4, g_nEndValue2);
    EXPECT_EQ(1, m_Record.CountText("T521 4"));
    EXPECT_EQ(1, m_Record.CountText(" "));
    EXPECT_EQ((std::vector<int>{15, 4, 1}), m_Record.endSequence);
}

// A tournament match's end asks the tournament for its end values and records the result
// into the tournament file: here the player's first knock-out match, won.
TEST_F(GameOverTest, ATournamentMatchIsEvaluatedAndRecorded)
{
    CGameSetup setup;
    setup.m_Settings.m_nGameFormat = 3;
    setup.m_Settings.m_nTournamentFlags = 0x1 | 0x20000;
    setup.m_aPlayers[0].m_nTeam = 3;
    CTournamentSetup made(&setup);
    ASSERT_TRUE(made.StartNew());
    const TournamentState& s0 = *made.GetState();
    const int m = made.FindPlayerMatch(0);
    ASSERT_GE(m, 0);
    const int nOpponent = (s0.anDraw[0][m][0] == 1 ? s0.anDraw[0][m][1] : s0.anDraw[0][m][0]) - 1;
    g_GameSetup = setup;
    CGameSettings settings = Settings(2);
    settings.m_nGameFormat = 3;
    StartMatch(settings);
    g_aPlayers[0].m_nCountry = 3;
    g_aPlayers[1].m_nCountry = s0.aTeams[nOpponent].anCountry[0];
    g_aPlayers[0].m_anPeriod[STAT_KILLS] = 9;
    g_aPlayers[0].m_anPeriod[STAT_DAMAGE_DEALT] = 900;
    g_aPlayers[0].TakeStatsSnapshot(0);
    RankAndChooseCutScene();
    EXPECT_EQ(5, g_nEndValue1) << "a knock-out match won, not the last";
    EXPECT_EQ(2, g_nEndValue2) << "won by more than 24";
    CTournament after;
    ASSERT_TRUE(after.Load());
    const TournamentState& s = *after.GetState();
    EXPECT_EQ(1, s.aTeams[0].nWins);
    EXPECT_EQ(1, s.aTeams[nOpponent].nLosses);
    EXPECT_EQ(1, s.anPlayed[0][m]);
    EXPECT_EQ(1, s.anDraw[1][m / 2][m % 2]) << "the player's team moves on";
    EXPECT_EQ(nOpponent, s.aTeams[0].anOpponent[0]);
    g_GameSetup.Reset();
    g_aPlayers[0].m_nCountry = g_aPlayers[1].m_nCountry = 0;
}

TEST_F(GameOverTest, ALobbyRankingSendsEveryHumansResult)
{
    CGameSettings s = Settings(3);
    StartMatch(s);
    g_nHumanPlayers = 2;
    g_nComputerPlayers = 1;
    g_aPlayers[0].m_nLobbyData = 71;
    g_aPlayers[1].m_nLobbyData = 72;
    g_bLobbyMode = 1;
    RankAndChooseCutScene();
    ASSERT_EQ(1u, m_LobbyRecords.size());
    const std::vector<uint8_t>& r = m_LobbyRecords[0];
    EXPECT_TRUE(CheckLobbyResultRecord(r.data(), r.size(), nullptr));
    EXPECT_EQ(100u + 2 * 48, r.size());
    EXPECT_EQ(72, r[100 + 48]);
    EXPECT_EQ(1, g_bLobbyScoresReported);
    // Reported by the ranking: leaving afterwards sends nothing more.
    OnUserExit();
    EXPECT_EQ(1u, m_LobbyRecords.size());
}

TEST_F(GameOverTest, TheResultsOutliveTheReleaseOfTheMatch)
{
    StartMatch(Settings(2));
    std::strcpy(g_aPlayers[1].m_szName, "Second");
    g_aPlayers[1].m_anPeriod[STAT_KILLS] = 3;
    g_aPlayers[1].TakeStatsSnapshot(0);
    OnGameEnded();
    EXPECT_EQ(1, m_Results.nShown);
    EXPECT_EQ(std::vector<int>{3}, m_Results.series);
    EXPECT_EQ("Second", m_Results.strName);
    // Afterwards the records are reset.
    EXPECT_EQ(nullptr, g_aPlayers[1].m_pFirstSnapshot);
    EXPECT_EQ(std::vector<int>{19067}, Posts());
}

// The menus' display that the end of a match brings up goes whole, with the cursors' pictures
// made on it: when the next match's display takes its place and when the program closes.
TEST_F(GameOverTest, TheMenusDisplayLeavesNoSurfaceWhenItGoes)
{
    struct Case {
        const char* what;
        void (*pfnTakeDown)();
    } cases[] = {
        {"the next match takes the screen", TearDownDisplay},
        {"the program closes", ShutdownDisplay},
    };
    for (const Case& c : cases) {
        StartMatch(Settings(2));
        OnGameEnded();
        ASSERT_GT(KvLiveSurfaceCount(), m_nSurfaces) << c.what << ": the menus' display is up";
        c.pfnTakeDown();
        EXPECT_EQ(m_nSurfaces, KvLiveSurfaceCount()) << c.what;
    }
}

TEST_F(GameOverTest, ALeaverSeesResultsOnlyOfADecidedMatch)
{
    StartMatch(Settings(2));
    OnUserExit();
    EXPECT_EQ(0, m_Results.nShown);
    StartMatch(Settings(2));
    TakeUnits(1);
    CheckEliminations();
    OnUserExit();
    EXPECT_EQ(1, m_Results.nShown);
}

TEST_F(GameOverTest, ExtraScoreScalesTheSurvivingComputersStatistics)
{
    CGameSettings s = Settings(3);
    StartMatch(s);
    g_aPlayers[1].m_bComputer = g_aPlayers[2].m_bComputer = 1;
    g_aPlayers[0].m_bGone = 1;
    g_GameRules.m_nGameMinutes = 20;
    g_aPlayers[1].m_anPeriod[STAT_KILLS] = 50;
    g_aPlayers[1].m_anPeriod[STAT_DAMAGE_DEALT] = 100;
    AddExtraScore();
    int nCount = 0;
    std::unique_ptr<int32_t[]> kills(g_aPlayers[1].GetStatsSeries(&nCount, 4));
    ASSERT_EQ(1, nCount);
    EXPECT_EQ(54, kills[0]);  // 50 + (50 / 20) x (20 / 10)
    std::unique_ptr<int32_t[]> damage(g_aPlayers[1].GetStatsSeries(&nCount, 24));
    EXPECT_EQ(110, damage[0]);
    // Every player took a snapshot; a network game adds nothing.
    for (int p = 0; p < 3; ++p) EXPECT_NE(nullptr, g_aPlayers[p].m_pFirstSnapshot) << p;
    g_bNetworkGame = 1;
    AddExtraScore();
    EXPECT_EQ(nullptr, g_aPlayers[1].m_pFirstSnapshot->pNext);
    g_bNetworkGame = 0;
}

} // namespace
