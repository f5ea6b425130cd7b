/*
 * Carries a match from its game-over reason back to the front end. GameOverByReason takes
 * snapshots, sends the quit notice and posts a command; OnUserExit, OnGameEnded and
 * ReturnToMainMenu are the commands' other end, releasing the level and posting where the player
 * goes next. EndOfMatch carries players, rules and best unit across that release in a
 * CKeptResults, because the results screens read them afterwards. RankAndChooseCutScene turns the
 * scores into end values, campaign updates and the lobby report. The network flag lives from the
 * game over to the return, so the return command is chosen before it is cleared.
 */
#include "GameOver.h"

#include "Eliminations.h"
#include "GameRules.h"
#include "LevelLoad.h"
#include "LobbyResults.h"
#include "MatchGlobals.h"
#include "MatchStart.h"
#include "Player.h"
#include "campaign/Career.h"
#include "interface/MasterInterface.h"
#include "Scores.h"
#include "campaign/CampaignSeams.h"
#include "gui/ProgramVersion.h"
#include "lobby/LobbySeams.h"
#include "gui/ResultsScreens.h"
#include "interface/InterfaceSeams.h"
#include "net/NetSeams.h"
#include "objects/Armed.h"
#include "objects/GameObject.h"
#include "objects/Merit.h"
#include "objects/Weapon.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "3derr.h"
#include "PresentationRandom.h"

#include <algorithm>
#include <climits>
#include <cstdio>

int32_t Last_Meaningful_AISlice = 0;
int32_t g_nCutSceneScenario = -1;
int32_t g_nEndValue1 = -1;
int32_t g_nEndValue2 = -1;
int32_t g_bLobbyScoresReported = 0;

namespace {

// The match this machine ends was a network game (the loss of the host clears the flag
// before the return command is chosen).
bool s_bNetworkMatch = false;
// Limits the notice to one per match, however often a game over is declared; both ways back and
// ResetGameOver clear it for the next match.
bool s_bQuitNoticeSent = false;
bool s_bPostCommands = true;
CResultsStandIn* s_pResultsStandIn = nullptr;

void Post(int nId)
{
    if (s_bPostCommands) PostFrontEndCommand(nId);
}

void SendQuitNoticeOnce()
{
    if (s_bQuitNoticeSent) return;
    s_bQuitNoticeSent = true;
    SendGameOverNotice();
}

} // namespace

void GameOverByReason(int nReason)
{
    for (CPlayer& p : g_aPlayers) p.TakeStatsSnapshot(0);
    if (g_bNetworkGame) s_bNetworkMatch = true;
    bool bNoticeSent = false;
    if (g_bNetworkGame && CountRemainingPlayers(g_dpidLocalPlayer) > 0) {
        SendQuitNoticeOnce();
        bNoticeSent = true;
    }
    // The recording's save window; the replay's own code keeps "DONTSAVE_REPLAY" unsaved.
    if (g_bRecordReplay && (nReason == GO_MATCH_ENDED || nReason == GO_NETWORK_MATCH_ENDED)) OpenSaveReplayWindow();
    ClearScreen();
    // A match ended by its player or by the rules ends a series of automatic demos too; a
    // demo that plays to its end returns to the menu (reason 2) and the next one follows.
    if (nReason == GO_USER_EXIT || nReason == GO_MATCH_ENDED || nReason == GO_NETWORK_MATCH_ENDED)
        g_bDemoMode = 0;
    switch (nReason) {
    case GO_USER_EXIT:
        g_bMatchEnding = 0;
        if (g_bNetworkGame) {
            QuitLocally();
            EngineTrace("GAME OVER - USER EXIT");
        } else {
            Post(19050);
        }
        break;
    case GO_MAIN_MENU: Post(19051); break;
    case GO_MATCH_ENDED:
        g_bMatchEnding = 0;
        Post(19052);
        break;
    case GO_NETWORK_MATCH_ENDED:
        g_bMatchEnding = 0;
        // Without a network game this reason is treated like a user exit: 19050 shows results only
        // if the rules call the match decided, while 19052 shows them in any case.
        if (!g_bNetworkGame) {
            Post(19050);
            break;
        }
        if (!bNoticeSent) SendQuitNoticeOnce();
        Post(19052);
        break;
    case GO_HOST_LOST:
        g_bMatchEnding = 0;
        g_bNetworkGame = 0;
        Post(19052);
        break;
    default: break;
    }
}

namespace {

// What the results screens read of the match, kept across its release: the level's release
// puts the players, the rules and the best unit back to their start values.
class CKeptResults {
public:
    void Take()
    {
        for (int p = 0; p < kPlayerCount; ++p) {
            const CPlayer& s = g_aPlayers[p];
            Kept& k = m_aPlayers[p];
            std::copy(std::begin(s.m_szName), std::end(s.m_szName), k.szName);
            std::copy(std::begin(s.m_szInsigniaFile), std::end(s.m_szInsigniaFile), k.szInsignia);
            k.dwColour = s.GetColour();
            k.nCountry = s.m_nCountry;
            k.bComputer = s.m_bComputer;
            k.bGone = s.m_bGone;
            k.nLobbyData = s.m_nLobbyData;
            // The history changes hands: the release cannot free it.
            k.pFirst = s.m_pFirstSnapshot;
            k.pLast = s.m_pLastSnapshot;
            g_aPlayers[p].m_pFirstSnapshot = g_aPlayers[p].m_pLastSnapshot = nullptr;
        }
        // Assigning to a CTeamManager keeps only the team part of g_GameRules; settings, minutes
        // and player count are therefore stored one by one.
        m_Teams = g_GameRules;
        m_Settings = g_GameRules.GetSettings();
        m_nGameMinutes = g_GameRules.m_nGameMinutes;
        m_nNextSnapshotMinute = g_GameRules.m_nNextSnapshotMinute;
        m_nPlayerCount = g_GameRules.m_nPlayerCount;
        m_BestUnit = g_BestUnit;
        m_nLocalPlayer = g_nLocalPlayer;
        m_bTaken = true;
    }
    void Restore()
    {
        // Without a Take there is nothing to put back, and a second call would replace the
        // players' histories with the null pointers left below.
        if (!m_bTaken) return;
        for (int p = 0; p < kPlayerCount; ++p) {
            CPlayer& d = g_aPlayers[p];
            Kept& k = m_aPlayers[p];
            std::copy(std::begin(k.szName), std::end(k.szName), d.m_szName);
            std::copy(std::begin(k.szInsignia), std::end(k.szInsignia), d.m_szInsigniaFile);
            d.m_dwColour = k.dwColour;
            d.m_nCountry = k.nCountry;
            d.m_bComputer = k.bComputer;
            d.m_bGone = k.bGone;
            d.m_nLobbyData = k.nLobbyData;
            // Snapshots made since the release are freed before their pointers are overwritten;
            // otherwise they would leak.
            d.FreeSnapshots();
            d.m_pFirstSnapshot = k.pFirst;
            d.m_pLastSnapshot = k.pLast;
            // Ownership is back with the player; were these pointers kept, the destructor would
            // delete the list a second time.
            k.pFirst = k.pLast = nullptr;
        }
        static_cast<CTeamManager&>(g_GameRules) = m_Teams;
        g_GameRules.SetSettings(m_Settings);
        g_GameRules.m_nGameMinutes = m_nGameMinutes;
        g_GameRules.m_nNextSnapshotMinute = m_nNextSnapshotMinute;
        // SetSettings above has set the player count from the settings, so the kept count must be
        // put back after it.
        g_GameRules.m_nPlayerCount = m_nPlayerCount;
        g_BestUnit = m_BestUnit;
        g_nLocalPlayer = m_nLocalPlayer;
        m_bTaken = false;
    }
    // Deletes histories only when a Take was not followed by a Restore; after a Restore the
    // pointers are null and the inner loop does nothing.
    ~CKeptResults()
    {
        for (Kept& k : m_aPlayers)
            for (CStatsSnapshot* p = k.pFirst; p;) {
                CStatsSnapshot* pNext = p->pNext;
                delete p;
                p = pNext;
            }
    }

private:
    struct Kept {
        char szName[65] = {};
        char szInsignia[13] = {};
        DWORD dwColour = 0xFFFFFFFF;
        int32_t nCountry = 0;
        int32_t bComputer = 0;
        int32_t bGone = 0;
        int32_t nLobbyData = 0;
        CStatsSnapshot* pFirst = nullptr;
        CStatsSnapshot* pLast = nullptr;
    };
    Kept m_aPlayers[kPlayerCount];
    CTeamManager m_Teams;
    CGameSettings m_Settings;
    int32_t m_nGameMinutes = 0;
    int32_t m_nNextSnapshotMinute = 0;
    int32_t m_nPlayerCount = 0;
    CMeritRecord m_BestUnit;
    uint16_t m_nLocalPlayer = 0;
    bool m_bTaken = false;
};

// Ends the match for OnUserExit and OnGameEnded. The order is fixed: read the decision and the
// return command, keep the results' data, release the level, restore the data, show the screens,
// then clear everything and post. A user exit shows results only when the rules already call the
// match decided.
void EndOfMatch(bool bGameEnded)
{
    EngineTrace("%s", bGameEnded ? "OnGameEnded()" : "OnUserExit()");
    Last_Meaningful_AISlice = g_nAISlice;
    EngineTrace("Last_Meaningful_AISlice %d\n", Last_Meaningful_AISlice);
    g_bMatchRunning = 0;
    ClearMatchStartedFlag();
    // The ranking may already have sent the lobby report; only otherwise is the local score sent
    // here, and the flag is then cleared for the next match.
    if (g_bLobbyMode && !g_bLobbyScoresReported) ReportLocalLobbyScore();
    g_bLobbyScoresReported = 0;
    // What the release takes away is read first: the decision, the mode to return to.
    const bool bShowResults = bGameEnded || g_GameRules.IsGameDecided();
    const int nReturn = GetReturnModeCommand();
    ClearScreen();
    CKeptResults kept;
    kept.Take();
    CleanUp();
    SetUpDisplay();
    kept.Restore();
    if (bShowResults) {
        if (s_pResultsStandIn) s_pResultsStandIn->ShowResults();
        else DoGameResults();
    }
    ResetBestUnit();
    for (CPlayer& p : g_aPlayers) p.Reset();
    s_bNetworkMatch = false;
    s_bQuitNoticeSent = false;
    Post(nReturn);
}

// The extra score of each player (the score the game over adds to his record).
int32_t s_anExtraScore[kPlayerCount] = {};

int64_t ArmedStrength(const CArmed* pArmed, bool bSkirmish, int nDepth)
{
    // Children can carry children, so the recursion is bounded: depths 0 to 8 count, and anything
    // deeper, like a null object, adds nothing.
    if (!pArmed || nDepth > 8) return 0;
    int64_t nSum = 0;
    for (int i = 0; i < kMaxArmedWeapons && i < int(pArmed->m_nWeapons); ++i) {
        const CWeapon* pWeapon = pArmed->m_apWeapons[i];
        if (!pWeapon) continue;
        // Unlimited rounds count as a Skirmish slot's ten.
        const int64_t nRounds = (bSkirmish || pWeapon->m_nRounds == kUnlimitedRounds) ? 10 : pWeapon->m_nRounds;
        // With 30 rounds and a shell figure of 4 a weapon adds 120; in Skirmish, or with unlimited
        // rounds, it adds 10 x 4 = 40.
        nSum += nRounds * int64_t(pWeapon->m_nShellFigure);
    }
    for (const CArmed* pChild = pArmed->GetFirstArmedChild(); pChild; pChild = CArmed::GetNextArmedSibling(pChild))
        nSum += ArmedStrength(pChild, bSkirmish, nDepth + 1);
    return nSum;
}

} // namespace

int32_t ExtraScoreOf(int nPlayer)
{
    if (nPlayer < 0 || nPlayer >= kPlayerCount) return 0;
    const bool bSkirmish = g_GameRules.IsSkirmish();
    int64_t nW = 0;
    int nSteps = 0;
    // The walk stops after 8192 objects, so even a chain that loops back on itself ends.
    for (const CGameObject* p = g_aPlayers[nPlayer].GetFirstObject(); p && nSteps < 8192;
         p = p->GetNextPlayerObject(), ++nSteps)
        if (p->Type & 0x800) nW += ArmedStrength(dynamic_cast<const CArmed*>(p), bSkirmish, 0);
    // The product is cut, not rounded, and capped before the narrowing: a sum of 121 gives 90.75
    // and returns 90, and a product too large for 32 bits returns INT32_MAX.
    return int32_t(std::min<int64_t>(int64_t(0.75 * double(nW)), INT32_MAX));
}

int32_t GetExtraScore(int nPlayer) { return nPlayer >= 0 && nPlayer < kPlayerCount ? s_anExtraScore[nPlayer] : 0; }

void AddExtraScore()
{
    if (g_bNetworkGame) return;
    // At least 1, because the counters below are divided by it and the first minute of a match
    // counts as 0.
    const int nMinutes = std::max(1, int(g_GameRules.m_nGameMinutes));
    if (CountSidesLeft() > 1) {
        for (int p = 0; p < kPlayerCount; ++p) {
            CPlayer& player = g_aPlayers[p];
            if (!player.m_bComputer || player.m_bGone) continue;
            const int32_t nExtra = ExtraScoreOf(p);
            s_anExtraScore[p] += nExtra;
            EngineTrace("Adding extra score to player %d - %d", p, nExtra);
            if (!g_GameRules.IsSkirmish())
                for (int nCounter : {STAT_KILLS, STAT_DAMAGE_DEALT}) {
                    int32_t& c = player.m_anPeriod[nCounter];
                    // Integer steps throughout: 250 after 20 minutes grows by (250 / 20) x (20 /
                    // 10) = 12 x 2 = 24. Below ten minutes the second factor is 0 and the counter
                    // stays.
                    c += (c / nMinutes) * (nMinutes / 10);
                }
        }
    }
    for (CPlayer& p : g_aPlayers) p.TakeStatsSnapshot(0);
}

int ChooseCutSceneScenario(int nRank, int nLast, int nRand)
{
    // The first place is tested before the last, so the only player of a match gets 91 or 92. Last
    // of four gives 95 or 100, by the half of the range the draw falls in; second of four gives 93
    // whatever the draw.
    if (nRank == 1) return nRand > 0x3FFF ? 92 : 91;
    if (nRank == nLast) return nRand <= 0x3FFF ? nRank + 91 : 100;
    return nRank + 91;
}

void CareerEndValues(bool bWon, int nScore0, int nScore1, int* pnValue1, int* pnValue2)
{
    // A lead must exceed 24 to count as clear: a win by 60 to 36 gives 1, by 60 to 35 gives 2. The
    // division matters only to a win; a loss sets the first value to 15.
    if (bWon) {
        *pnValue1 = GetPlayerDivision() == 2 ? 15 : 16;
        *pnValue2 = nScore0 - nScore1 > 24 ? 2 : 1;
    } else {
        *pnValue1 = 15;
        *pnValue2 = nScore1 - nScore0 > 24 ? 4 : 3;
    }
}

void TeamEndValues(bool bWon, int nBestWinner, int nBestLoser, int* pnValue1, int* pnValue2)
{
    // The winning side's lead serves winners and losers alike, so 60 against 30 gives 2 to a
    // winner and 4 to a loser.
    const bool bClear = nBestWinner - nBestLoser > 24;
    *pnValue1 = bWon ? (bClear ? 2 : 1) : (bClear ? 4 : 3);
    *pnValue2 = -1;
}

namespace {

void ShowCareerMessage(bool bWon, int nScore0, int nScore1)
{
    const int nDivision = GetPlayerDivision();
    char szText[256];
    // A loss names the current division, a win the number below it; a win in division 2 names 1
    // and uses text 521, as a loss does.
    if (!bWon) std::snprintf(szText, sizeof szText, "%s %d", GetGameText(521), nDivision);
    else if (nDivision == 2) std::snprintf(szText, sizeof szText, "%s 1", GetGameText(521));
    else if (nScore0 - nScore1 <= 24)
        std::snprintf(szText, sizeof szText, "%s %d %s.", GetGameText(522), nDivision - 1, GetGameText(523));
    else std::snprintf(szText, sizeof szText, "%s %d %s", GetGameText(522), nDivision - 1, GetGameText(523));
    const uint32_t dwColour = g_aPlayers[g_nLocalPlayer % kPlayerCount].GetColour();
    if (CMasterInterface* pScreen = GetMasterInterface()) {
        pScreen->ShowRulesMessage(0, MSG_CENTRED, " ", 100000, dwColour);
        pScreen->ShowRulesMessage(0, MSG_CENTRED, szText, 100000, dwColour);
    }
}

void SendRankedLobbyScores(int nPlayers, const ScoreDetail* pDetail)
{
    const int nLocal = g_nLocalPlayer % kPlayerCount;
    LobbyResultHead head;
    for (int p = 0; p < 4; ++p) head.abLocalTeam[p] = g_GameRules.SameTeam(p, nLocal) ? 1 : 0;
    std::vector<LobbyResultEntry> entries;
    // Only slots below the human count are reported; the clamp keeps p inside both g_aPlayers and
    // the nPlayers entries of pDetail.
    const int nHumans = std::clamp(int(g_nHumanPlayers), 0, std::min(nPlayers, kPlayerCount));
    for (int p = 0; p < nHumans; ++p) {
        head.anTeamIndex[p] = g_GameRules.GetPlayerTeamEntry(p);
        LobbyResultEntry e;
        e.nLobbyId = g_aPlayers[p].m_nLobbyData;
        e.nScore = pDetail[p].nTotal;
        e.detail = pDetail[p];
        entries.push_back(e);
    }
    int anVersion[4] = {};
    GetProgramVersion(anVersion);
    // The four parts become decimal places with the first part lowest: 1, 2, 3, 4 gives 1 + 20 +
    // 300 + 4000 = 4321.
    head.nVersion = anVersion[0] + 10 * anVersion[1] + 100 * anVersion[2] + 1000 * anVersion[3];
    head.nLobbyGame = GetLobbyGameId();
    head.nLocalLobbyId = g_aPlayers[nLocal].m_nLobbyData;
    SendLobbyScores(BuildLobbyResultRecord(head, entries));
    g_bLobbyScoresReported = 1;
}

} // namespace

void RankAndChooseCutScene()
{
    MarkEndOfMatchButton();
    g_nEndValue1 = g_nEndValue2 = -1;
    const int nPlayers = std::clamp(int(g_GameRules.m_nPlayerCount), 0, kPlayerCount);
    const int nLocal = g_nLocalPlayer % kPlayerCount;
    int anScores[8];
    ScoreDetail aDetail[8];
    CalculatePlayerScores(anScores, nPlayers, aDetail);
    const int nWinner = CalculateWinner(anScores, nPlayers);
    const int nRank = CalculatePlayerPosition(anScores, nLocal);
    g_nCutSceneScenario = ChooseCutSceneScenario(nRank, nPlayers, PresentationRandom());

    int nBestWinner = 0, nBestLoser = 0;
    for (int p = 0; p < nPlayers; ++p) {
        // Without a winner everybody is counted among the losers. Both bests start at 0, so a side
        // with only negative scores counts as 0.
        int& nBest = (nWinner >= 0 && g_GameRules.SameTeam(nWinner, p)) ? nBestWinner : nBestLoser;
        nBest = std::max(nBest, anScores[p]);
    }
    const bool bWon = nWinner >= 0 && g_GameRules.SameTeam(nWinner, nLocal);
    // The two sides as player numbers (-1 none), each with the player's score beside it.
    int32_t anWinners[8], anLosers[8], anWinScores[8] = {}, anLoseScores[8] = {}, anCountries[8] = {};
    std::fill(anWinners, anWinners + 8, -1);
    std::fill(anLosers, anLosers + 8, -1);
    // With players 0 and 2 on the winning side of four, anWinners begins 0, 2, -1 and anLosers 1,
    // 3, -1; the scores sit at the same positions.
    for (int p = 0, nW = 0, nL = 0; p < nPlayers; ++p) {
        anCountries[p] = g_aPlayers[p].m_nCountry;
        if (nWinner >= 0 && g_GameRules.SameTeam(nWinner, p)) {
            anWinners[nW] = p;
            anWinScores[nW++] = anScores[p];
        } else {
            anLosers[nL] = p;
            anLoseScores[nL++] = anScores[p];
        }
    }
    switch (g_GameRules.GetSettings().m_nGameFormat) {
    case 3:
        if (g_bNetworkGame) TeamEndValues(bWon, nBestWinner, nBestLoser, &g_nEndValue1, &g_nEndValue2);
        else TournamentCutScene(bWon, nBestWinner, nBestLoser, &g_nEndValue1, &g_nEndValue2);
        EngineTrace("Cut Scene Scenario: %d %d", g_nEndValue2, g_nEndValue1);
        UpdateTournamentResults(nPlayers, anWinners, anLosers, anWinScores, anLoseScores);
        break;
    case 2:
        // A match without players (nothing but the world's own slices) has no result to keep.
        if (nPlayers > 0) {
            UpdateTournamentResults(nPlayers, anWinners, anLosers, anWinScores, anLoseScores);
            TeamsToCareer(anCountries);
        }
        TeamEndValues(bWon, nBestWinner, nBestLoser, &g_nEndValue1, &g_nEndValue2);
        EngineTrace("Cut Scene Scenario: %d %d", g_nEndValue2, g_nEndValue1);
        break;
    case 1:
        // The values and the message read the player's division, so both come before UpdateCareer
        // takes in the result.
        CareerEndValues(bWon, anScores[0], anScores[1], &g_nEndValue1, &g_nEndValue2);
        ShowCareerMessage(bWon, anScores[0], anScores[1]);
        UpdateCareer(bWon);
        EngineTrace("Cut Scene Scenario: %d %d", g_nEndValue2, g_nEndValue1);
        break;
    default: break;
    }
    if (g_bLobbyMode) SendRankedLobbyScores(nPlayers, aDetail);
    if (GetMasterInterface()) StartEndSequence(g_nEndValue1, g_nEndValue2, nWinner);
}

void OnUserExit() { EndOfMatch(false); }
void OnGameEnded() { EndOfMatch(true); }

void ReturnToMainMenu()
{
    g_bMatchRunning = 0;
    ClearMatchStartedFlag();
    g_bPlayingReplay = 0;
    ClearScreen();
    CleanUp();
    SetUpDisplay();
    s_bNetworkMatch = false;
    s_bQuitNoticeSent = false;
    Post(FE_MAIN_MENU);
}

int GetReturnModeCommand()
{
    // The order decides: lobby mode wins over the network tests, and those over the game format,
    // so a networked tournament answers 19066 and not 19069.
    if (g_bLobbyMode) return 19065;
    if (g_bNetworkGame || s_bNetworkMatch || HasElectedHost()) return 19066;
    switch (g_GameRules.GetSettings().m_nGameFormat) {
    case 1: {
        return IsPlayerQualified() ? 19067 : 19068;
    }
    case 3: return 19069;
    default: return 19067;
    }
}

void PostReturnModeCommand() { Post(GetReturnModeCommand()); }

void SetFrontEndCommandsPosted(bool bPost) { s_bPostCommands = bPost; }

void SetResultsStandIn(CResultsStandIn* pStandIn) { s_pResultsStandIn = pStandIn; }

void ResetGameOver()
{
    g_nCutSceneScenario = -1;
    g_nEndValue1 = g_nEndValue2 = -1;
    g_bLobbyScoresReported = 0;
    s_bNetworkMatch = false;
    s_bQuitNoticeSent = false;
    std::fill(std::begin(s_anExtraScore), std::end(s_anExtraScore), 0);
}
