// The competition logic of a tournament: results, knock-out winners moving on, the six-team
// playoff bracket, game days, meetings, stages and the phase, the standings, and what the end
// of the player's game means for the career.
#include "Career.h"
#include "Tournament.h"
#include "shell/TraceFile.h"

#include <algorithm>

namespace {

// Knock-out matches of each round by team size code.
constexpr int kKnockoutMatches[3][5] = {{16, 8, 4, 2, 1}, {8, 4, 2, 1, 0}, {4, 2, 1, 0, 0}};
// Stage 4 is the final. IsRoundComplete waits for this many played flags and FindPlayoffMatch
// searches this many matches, so the counts must agree with the matches that kBracket fills.
constexpr int kPlayoffStageMatches[kPlayoffStages] = {3, 2, 2, 1, 1};

// Where the winner and the loser of a playoff match go: stage, match (1-based), slot; a stage
// of -1 names final place `slot`; a stage of -2 changes nothing.
struct BracketMove {
    int nStage, nMatch, nSlot;
};
struct BracketRow {
    BracketMove winner, loser;
};
constexpr BracketMove kNone = {-2, 0, 0};
// Indexed by stage and by match minus 1; the final has no row because PlaceInPlayoffBracket
// handles stage 4 itself. The winner of stage 0, match 1 goes straight to stage 2, match 1, while
// its loser meets the winner of match 2 in stage 1. IsEliminatingLoss repeats which losers play
// on, so change both together.
constexpr BracketRow kBracket[4][3] = {
    {{{2, 1, 0}, {1, 1, 0}}, {{1, 1, 1}, {1, 2, 0}}, {{1, 2, 1}, {-1, 0, 6}}},
    {{{2, 1, 1}, {2, 2, 0}}, {{2, 2, 1}, {-1, 0, 5}}, {kNone, kNone}},
    {{{4, 1, 0}, {3, 1, 0}}, {{3, 1, 1}, {-1, 0, 4}}, {kNone, kNone}},
    {{{4, 1, 1}, {-1, 0, 3}}, {kNone, kNone}, {kNone, kNone}},
};

// Only the first four of the eight entries count towards a side's total.
void SumScores(const int32_t an[8], int32_t* pnSum) { *pnSum = an[0] + an[1] + an[2] + an[3]; }

// The standings: (team, key) best first, key = wins in the knock-out format (level wins
// ordered by points), points otherwise.
void BuildStandings(const TournamentState& s, SortPair* pPairs, int nTeams)
{
    for (int t = 0; t < nTeams; ++t) pPairs[t] = {t, s.bKnockout ? s.aTeams[t].nWins : s.aTeams[t].nPoints};
    SortPairsDescending(pPairs, nTeams);
    if (!s.bKnockout) return;
    int i = 0;
    // Each pass takes one run of teams level on wins and sorts it again by points. With wins 3, 2,
    // 2 and points 10, 40, 70, the team with 70 points moves ahead of the one with 40.
    for (int nRuns = 0; i < nTeams && nRuns < 1000; ++nRuns) {
        int j = i + 1;
        while (j < nTeams && pPairs[j].nValue == pPairs[i].nValue) ++j;
        if (j - i >= 2) {
            SortPair aRun[kTournamentMaxTeams];
            for (int k = i; k < j; ++k) aRun[k - i] = {pPairs[k].nKey, s.aTeams[pPairs[k].nKey].nPoints};
            SortPairsDescending(aRun, j - i);
            // The points served only to order the run; the wins go back in as the value, so the
            // pairs keep their key.
            for (int k = i; k < j; ++k) pPairs[k] = {aRun[k - i].nKey, s.aTeams[aRun[k - i].nKey].nWins};
        }
        i = j;
    }
}

} // namespace

void BuildTournamentStandings(const TournamentState& state, SortPair* pPairs)
{
    // The clamp bounds the reads of aTeams; pPairs needs room for that many entries.
    BuildStandings(state, pPairs, std::clamp(int(state.nTeams), 0, kTournamentMaxTeams));
}

int CTournament::GetOpponentsPerMeeting() const
{
    // A meeting is one game against each other team, so the entries are one less than 32, 16 and 8
    // teams.
    static constexpr int kOpponents[3] = {31, 15, 7};
    return m_pState->nTeamSize >= 0 && m_pState->nTeamSize < 3 ? kOpponents[m_pState->nTeamSize] : 0;
}

// Must run before MoveOnAfterMatch, because the bracket and the draw are searched in the current
// stage or game day, and before RecordGameHistory, which uses the raised nGames as its index.
// Result code 1 is the winner, 2 the loser.
void CTournament::RecordWin(int nTeam)
{
    if (!IsTeam(nTeam)) return;
    ++m_pState->aTeams[nTeam].nGames;
    ++m_pState->aTeams[nTeam].nWins;
    if (IsPlayoffs()) PlaceInPlayoffBracket(nTeam, 1);
    if (m_pState->bKnockout) UpdateKnockoutDraw(nTeam, 1);
}

// The loser is passed on too: a playoff loss may lead to another match or fix a final place, and a
// knock-out loss of the player's team sets bKnockedOut.
void CTournament::RecordLoss(int nTeam)
{
    if (!IsTeam(nTeam)) return;
    ++m_pState->aTeams[nTeam].nGames;
    ++m_pState->aTeams[nTeam].nLosses;
    if (IsPlayoffs()) PlaceInPlayoffBracket(nTeam, 2);
    if (m_pState->bKnockout) UpdateKnockoutDraw(nTeam, 2);
}

void CTournament::AddPoints(int nTeam, int nPoints)
{
    if (IsTeam(nTeam)) m_pState->aTeams[nTeam].nPoints += nPoints;
}

// Neighbouring matches feed one match of the next round: the winner of match 5 goes to match 5 / 2
// = 2, slot 5 % 2 = 1. Losers are not moved.
void CTournament::UpdateKnockoutDraw(int nTeam, int nResult)
{
    const int r = m_pState->nGameDay;
    // The draw holds team numbers from 1 while team indexes start at 0, hence the + 1.
    const int m = FindKnockoutMatch(r, nTeam + 1);
    TracePrint(1, "Checking: Team=%d, Game=%d, Result=%d", nTeam, m, nResult);
    if (nResult == 2 && nTeam == m_pState->nPlayerTeam) m_pState->bKnockedOut = 1;
    // A team in no match of the round changes no slot.
    if (nResult == 1 && m >= 0 && r + 1 < kTournamentRounds) m_pState->anDraw[r + 1][m / 2][m % 2] = nTeam + 1;
}

// Unlike the draw, anPlayoff holds team indexes from 0, so nTeam is stored unchanged.
void CTournament::PlaceInPlayoffBracket(int nTeam, int nResult)
{
    const int s = m_pState->nPlayoffStage;
    const int m = FindPlayoffMatch(s, nTeam);
    // The final leads to no further match: it fixes the first and second place directly.
    if (s == 4 && m >= 1) {
        m_pState->anFinalPlaces[nResult == 1 ? 0 : 1] = nTeam;
        return;
    }
    if (s < 0 || s > 3 || m < 1 || m > 3) return;
    const BracketMove& move = nResult == 1 ? kBracket[s][m - 1].winner : kBracket[s][m - 1].loser;
    if (move.nStage == -2) return;
    if (move.nStage == -1) {
        // Places count from 1 in the bracket and from 0 in the array: the loser of stage 0, match
        // 3 takes place 6, stored at index 5.
        m_pState->anFinalPlaces[move.nSlot - 1] = nTeam;
        m_pState->bPlayerOut = nTeam == m_pState->nPlayerTeam ? 1 : 0;
        return;
    }
    m_pState->anPlayoff[move.nStage][move.nMatch - 1][move.nSlot] = nTeam;
}

// Seeds by points alone and pairs neighbours: first against second, third against fourth, fifth
// against sixth. Through kBracket the loser among the top two still plays on, while the loser of
// the last pair is out at once.
void CTournament::StartPlayoffs()
{
    SortPair aPairs[kTournamentMaxTeams];
    const int nTeams = std::clamp(int(m_pState->nTeams), 0, kTournamentMaxTeams);
    for (int t = 0; t < nTeams; ++t) aPairs[t] = {t, m_pState->aTeams[t].nPoints};
    SortPairsDescending(aPairs, nTeams);
    int anTop[6];
    // With fewer than six teams the spare places hold -1.
    for (int i = 0; i < 6; ++i) anTop[i] = i < nTeams ? aPairs[i].nKey : -1;
    for (int m = 0; m < 3; ++m) {
        m_pState->anPlayoff[0][m][0] = anTop[2 * m];
        m_pState->anPlayoff[0][m][1] = anTop[2 * m + 1];
    }
    TracePrint(1, "Added the following teams to the playoffs: %d %d %d %d %d %d", anTop[0], anTop[1], anTop[2], anTop[3],
               anTop[4], anTop[5]);
    const bool bIn = std::find(anTop, anTop + 6, m_pState->nPlayerTeam) != anTop + 6;
    m_pState->bPlayerOut = bIn ? 0 : 1;
    TracePrint(1, bIn ? "Player in playoffs" : "Player not in playoffs");
}

// Needs RecordWin and RecordLoss to have run, since the row is nGames - 1: a team's first game
// fills row 0. An nMatch of -1 means the player's match; otherwise it counts from 1 in the
// playoffs and from 0 in the draw.
void CTournament::RecordGameHistory(const int32_t anW[8], const int32_t anL[8], const int32_t anWS[8], const int32_t anLS[8],
                                    int nMatch)
{
    TournamentState& s = *m_pState;
    // One member is enough to find a team, so only the first country of each side is looked up.
    const int cw = anW[0], cl = anL[0];
    int nHome = -1, nAway = -1;
    if (IsPlayoffs()) {
        const int st = s.nPlayoffStage;
        if (st < 0 || st >= kPlayoffStages) return;
        if (nMatch == -1) nMatch = FindPlayerMatch(st);
        // Playoff matches are numbered from 1.
        if (nMatch < 1 || nMatch > kPlayoffMatches) return;
        // Raised by 1 so that both branches hand on team numbers from 1, as FindTeamOfCountry
        // expects.
        nHome = s.anPlayoff[st][nMatch - 1][0] + 1;
        nAway = s.anPlayoff[st][nMatch - 1][1] + 1;
    } else {
        const int d = GetDrawRound(s.nGameDay);
        if (d < 0) return;
        if (nMatch == -1) nMatch = FindPlayerMatch(d);
        if (nMatch < 0 || nMatch >= kTournamentMatches) return;
        nHome = s.anDraw[d][nMatch][0];
        nAway = s.anDraw[d][nMatch][1];
    }
    const int w = FindTeamOfCountry(cw, nHome, nAway);
    const int l = FindTeamOfCountry(cl, nHome, nAway);
    int32_t nWinSum = 0, nLoseSum = 0;
    SumScores(anWS, &nWinSum);
    SumScores(anLS, &nLoseSum);
    auto enter = [&](int nTeam, int nOpponent, int nResult, int32_t nOwn, int32_t nOther) {
        // A side whose team is in neither slot of the match enters nothing.
        if (!IsTeam(nTeam)) return;
        TournamentTeamRecord& team = s.aTeams[nTeam];
        const int g = team.nGames - 1;
        if (g < 0 || g >= kTournamentGames) return;
        team.anOpponent[g] = IsTeam(nOpponent) ? nOpponent : -1;
        team.anResult[g] = nResult;
        team.anScore[g][0] = nOwn;
        team.anScore[g][1] = nOther;
        // The first slot of a match is the home side.
        team.anAway[g] = nHome != nTeam + 1 ? 1 : 0;
    };
    enter(w, l, 1, nWinSum, nLoseSum);
    enter(l, w, 2, nLoseSum, nWinSum);
}

// Takes the match from 1 in the playoffs and from 0 otherwise, but returns an index from 0 in both
// cases, or -1 when nothing was marked.
int CTournament::MarkMatchPlayed(int nMatch, bool bPlayoff)
{
    TournamentState& s = *m_pState;
    if (bPlayoff) {
        const int st = s.nPlayoffStage;
        if (nMatch == -1) nMatch = FindPlayerMatch(st);
        if (st < 0 || st >= kPlayoffStages || nMatch < 1 || nMatch > kPlayoffMatches) return -1;
        s.anPlayoffPlayed[st][nMatch - 1] = 1;
        return nMatch - 1;
    }
    const int d = GetDrawRound(s.nGameDay);
    if (nMatch == -1) nMatch = d >= 0 ? FindPlayerMatch(d) : -1;
    if (s.nGameDay < 0 || s.nGameDay >= kTournamentRounds || nMatch < 0 || nMatch >= kTournamentMatches) return -1;
    // The flags are kept by game day, not by draw round; IsRoundComplete reads them with the same
    // index.
    s.anPlayed[s.nGameDay][nMatch] = 1;
    return nMatch;
}

// The match is marked first so that IsRoundComplete counts it; only when the round has no open
// match left does the stage or game day move on. Phase 1 is the playoffs and phase 2 the end,
// after which calls change nothing.
void CTournament::MoveOnAfterMatch(int nMatch)
{
    TournamentState& s = *m_pState;
    if (s.nPhase == 2) return;
    // The last game day of the current meeting, counted from 0: with 7 opponents, meeting 1 ends
    // on day 6 and meeting 2 on day 13.
    const int nLast = s.nMeeting * GetOpponentsPerMeeting() - 1;
    if (IsPlayoffs()) {
        MarkMatchPlayed(nMatch, true);
        if (IsRoundComplete()) ++s.nPlayoffStage;
        if (s.nPlayoffStage != 5) return;
        s.nPhase = 2;
        return;
    }
    if (s.bKnockout) {
        MarkMatchPlayed(nMatch, false);
        if (IsRoundComplete()) ++s.nGameDay;
        if (s.nGameDay != s.nKnockoutRounds) return;
        s.nPhase = 2;
        return;
    }
    MarkMatchPlayed(nMatch, false);
    if (IsRoundComplete()) {
        ++s.nGameDay;
        TracePrint(1, "*** Current round now %d", int(s.nGameDay));
    }
    if (s.nGameDay > nLast) {
        ++s.nMeeting;
        TracePrint(1, "*** Current meeting now %d", int(s.nMeeting));
    }
    // nMeeting counts from 1, so with 2 meetings play goes on at 2 and ends when it reaches 3.
    if (s.nMeetings >= s.nMeeting) return;
    if (s.bPlayoffs) {
        s.nPhase = 1;
        StartPlayoffs();
        return;
    }
    s.nPhase = 2;
}

// In the points format nRound has no effect: every round has half as many matches as teams, 8 for
// 16.
int CTournament::GetMatchCount(int nRound) const
{
    const TournamentState& s = *m_pState;
    if (IsPlayoffs()) return nRound >= 0 && nRound < kPlayoffStages ? kPlayoffStageMatches[nRound] : 0;
    if (s.bKnockout)
        return s.nTeamSize >= 0 && s.nTeamSize < 3 && nRound >= 0 && nRound < 5 ? kKnockoutMatches[s.nTeamSize][nRound] : 0;
    return std::clamp(int(s.nTeams), 0, kTournamentMaxTeams) / 2;
}

// Turns a game day into a row of anDraw. Knock-out rounds are played in order; the points format
// follows anRoundOrder.
int CTournament::GetDrawRound(int nGameDay) const
{
    if (nGameDay < 0 || nGameDay >= kTournamentRounds) return -1;
    if (m_pState->bKnockout) return nGameDay;
    const int d = m_pState->anRoundOrder[nGameDay];
    return d >= 0 && d < kTournamentRounds ? d : -1;
}

// The match counts are those of the largest draw, which covers the smaller ones as well.
int CTournament::FindKnockoutMatch(int nRound, int nTeamNumber) const
{
    static constexpr int kMatches[5] = {16, 8, 4, 2, 1};
    if (nRound < 0 || nRound >= 5) return -1;
    for (int m = 0; m < kMatches[nRound]; ++m)
        for (int k = 0; k < 8; ++k)
            if (m_pState->anDraw[nRound][m][k] == nTeamNumber) return m;
    return -1;
}

// The match counts from 1, so it needs 1 taken off before it indexes anPlayoff.
int CTournament::FindPlayoffMatch(int nStage, int nTeam) const
{
    if (nStage < 0 || nStage >= kPlayoffStages) return -1;
    for (int m = 0; m < kPlayoffStageMatches[nStage]; ++m)
        for (int k = 0; k < 8; ++k)
            if (m_pState->anPlayoff[nStage][m][k] == nTeam) return m + 1;
    return -1;
}

// The result counts from 1 in the playoffs and from 0 elsewhere; nRound is a stage or a draw
// round, not a game day.
int CTournament::FindPlayerMatch(int nRound) const
{
    const TournamentState& s = *m_pState;
    if (IsPlayoffs()) return FindPlayoffMatch(nRound, s.nPlayerTeam);
    if (nRound < 0 || nRound >= kTournamentRounds) return -1;
    const int nMatches = std::clamp(int(s.nTeams), 0, kTournamentMaxTeams) / 2;
    for (int m = 0; m < nMatches; ++m)
        for (int k = 0; k < 8; ++k)
            if (s.anDraw[nRound][m][k] == s.nPlayerTeam + 1) return m;
    return -1;
}

// Takes team numbers from 1 and returns an index from 0. Passing -1 for both sides widens the
// search from the match to all teams.
int CTournament::FindTeamOfCountry(int nCountry, int nHome, int nAway) const
{
    const TournamentState& s = *m_pState;
    const int nMembers = std::clamp(int(s.nMembers), 0, 4);
    if (nHome == -1 && nAway == -1) {
        for (int t = 0; t < std::clamp(int(s.nTeams), 0, kTournamentMaxTeams); ++t)
            for (int k = 0; k < nMembers; ++k)
                if (s.aTeams[t].anCountry[k] == nCountry) return t;
        return -1;
    }
    for (int nTeamNumber : {nHome, nAway}) {
        const int t = nTeamNumber - 1;
        if (!IsTeam(t)) continue;
        for (int k = 0; k < nMembers; ++k)
            if (s.aTeams[t].anCountry[k] == nCountry) return t;
    }
    return -1;
}

bool CTournament::IsRoundComplete() const
{
    const TournamentState& s = *m_pState;
    if (IsPlayoffs()) {
        const int st = s.nPlayoffStage;
        if (st < 0 || st >= kPlayoffStages) return true;
        for (int m = 0; m < kPlayoffStageMatches[st]; ++m)
            if (!s.anPlayoffPlayed[st][m]) return false;
        return true;
    }
    if (s.nGameDay < 0 || s.nGameDay >= kTournamentRounds) return true;
    const int nMatches = std::min(GetMatchCount(s.nGameDay), kTournamentMatches);
    for (int m = 0; m < nMatches; ++m)
        if (!s.anPlayed[s.nGameDay][m]) return false;
    return true;
}

// Ask before MoveOnAfterMatch raises the counters compared here. Days count from 0: 5 knock-out
// rounds end on day 4, and 2 meetings with 7 opponents on day 13.
bool CTournament::IsLastGame() const
{
    const TournamentState& s = *m_pState;
    if (s.bKnockout) return s.nGameDay + 1 == s.nKnockoutRounds;
    if (IsPlayoffs() && s.bPlayoffs) return s.nPlayoffStage == 4;
    return s.nGameDay == s.nMeetings * GetOpponentsPerMeeting() - 1;
}

// The exceptions are the matches whose loser has another match in kBracket. A team found in no
// match of the stage counts as eliminated.
bool CTournament::IsEliminatingLoss(int nFlag, int nTeam) const
{
    if (nFlag) return false;
    const int st = m_pState->nPlayoffStage;
    const int m = FindPlayoffMatch(st, nTeam);
    if (st == 0 && (m == 1 || m == 2)) return false;
    if ((st == 1 || st == 2) && m == 1) return false;
    return true;
}

bool CTournament::IsNotStarted() const { return !IsPlayoffs() && m_pState->nGameDay == 0; }

int CTournament::GetPlayerPosition() const
{
    SortPair aPairs[kTournamentMaxTeams];
    const int nTeams = std::clamp(int(m_pState->nTeams), 0, kTournamentMaxTeams);
    BuildStandings(*m_pState, aPairs, nTeams);
    for (int i = 0; i < nTeams; ++i)
        if (aPairs[i].nKey == m_pState->nPlayerTeam) return i + 1;
    return 1;
}

int CTournament::GetPlayerLosses() const { return IsTeam(m_pState->nPlayerTeam) ? m_pState->aTeams[m_pState->nPlayerTeam].nLosses : 0; }

// Rounds behind the player as a percentage: on day 2 of 5 rounds it is 40.
float CTournament::GetKnockoutProgress() const
{
    if (m_pState->nKnockoutRounds <= 0) return 0.0f;
    return float(m_pState->nGameDay) / float(m_pState->nKnockoutRounds) * 100.0f;
}

namespace {

// Places 4 to 29 keep the division. With fewer than 30 teams no place reaches the relegation
// limit.
void StepByPosition(int nPosition)
{
    if (nPosition >= 30) RelegatePlayer();
    else if (nPosition <= 3) PromotePlayer();
    else KeepPlayerDivision();
    SetPlayerEndRank(nPosition);
}

} // namespace

// anOut receives a cut scene and a result code, -1 meaning none. It reads the current day, stage
// and standings, so the game must be recorded but the competition not yet moved on.
void CTournament::EvaluatePlayerResult(int anOut[2], bool bWon, int nWinnerScore, int nLoserScore)
{
    anOut[0] = anOut[1] = -1;
    // A 62 to 38 win has a margin of 24 and is not big; 63 to 37 is.
    const bool bBig = nWinnerScore - nLoserScore > 24;
    const int W = bWon ? (bBig ? 2 : 1) : (bBig ? 4 : 3);
    auto set = [&](int nCutScene, int nCode) {
        anOut[0] = nCutScene;
        anOut[1] = nCode;
    };
    // A won knock-out or playoff game: the last one wins the competition.
    auto won = [&](int nLastCutScene) {
        if (IsLastGame()) {
            set(nLastCutScene, W);
            PromotePlayer();
            SetPlayerEndRank(1);
        } else {
            set(5, W);
        }
    };
    if (m_pState->bKnockout) {
        if (bWon) return won(13);
        // Each third of the competition has its own scene: with 5 rounds, days 0 and 1 give 10,
        // days 2 and 3 give 11, and day 4 gives 12.
        const float fProgress = GetKnockoutProgress();
        set(fProgress < 33.3f ? 10 : fProgress < 66.6f ? 11 : 12, W);
        StepByPosition(GetPlayerPosition());
        return;
    }
    if (IsPlayoffs()) {
        if (bWon) return won(14);
        if (IsEliminatingLoss(0, m_pState->nPlayerTeam)) {
            set(6, W);
            // This place comes from the points standings, not from anFinalPlaces.
            const int p = GetPlayerPosition();
            if (p <= 3) PromotePlayer();
            else KeepPlayerDivision();
            SetPlayerEndRank(p);
        } else {
            set(-1, W);
        }
        return;
    }
    // Here W itself is the first output, with no separate result code.
    if (!IsLastGame()) {
        set(W, -1);
        return;
    }
    const int p = GetPlayerPosition();
    // Six is the number of places StartPlayoffs fills.
    if (m_pState->bPlayoffs) {
        if (p > 6) set(7, W);
        else if (GetPlayerLosses() == 0) set(8, -1);
        else set(9, W);
        return;
    }
    if (p == 1) {
        set(17, W);
        PromotePlayer();
    } else {
        set(18, W);
    }
    StepByPosition(p);
}
