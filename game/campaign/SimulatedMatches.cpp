/*
 * Produces results for tournament matches the player takes no part in and records them.
 * SimulateRound walks the open matches of the current stage or day and passes each to
 * SimulateMatch, which turns two ranking places and one random draw into a score.
 * SimulateRestOfRound repeats this for rounds without a match for the player, and
 * SimulatePendingMatches does so from the stored tournament without a screen. The ranking is built
 * beforehand by the caller and stays the same throughout the run.
 */
#include "SimulatedMatches.h"

#include "MatchResults.h"
#include "Tournament.h"
#include "match/GameRand.h"
#include "match/GameSetup.h"
#include "shell/TraceFile.h"

#include <algorithm>
#include <vector>

namespace {
// A stored count outside the table's size is clamped, so loops over teams cannot leave their
// arrays.
int TeamCount(const CTournament& tournament) { return std::clamp(int(tournament.GetState()->nTeams), 0, kTournamentMaxTeams); }
} // namespace

// The caller's array must have room for kTournamentMaxTeams entries. Entries past the team count
// are not written, so a caller that searches further must fill them beforehand.
void BuildTeamRanking(const CTournament& tournament, TeamRankEntry* pRanking)
{
    SortPair aPairs[kTournamentMaxTeams];
    BuildTournamentStandings(*tournament.GetState(), aPairs);
    for (int i = 0; i < TeamCount(tournament); ++i) pRanking[i] = {aPairs[i].nKey, aPairs[i].nValue};
}

int RankingPosition(int nTeam, const TeamRankEntry* pRanking, int nEntries)
{
    for (int i = 0; i < std::min(nEntries, kTournamentMaxTeams); ++i)
        if (pRanking[i].nTeam == nTeam) return i + 1;
    return -1;
}

int FindPlayerMeeting(int nRound, const CTournament& tournament) { return tournament.FindPlayerMatch(nRound); }

// The result runs from C - S at r = 0 to C + S at r = 32767. For single players at places 1 and 3,
// C is 40 and S is 20, so scores go from 20 to 60; at places 9 and 1 the gap is 8, and they go
// from 55 to 95. Equal places take the second branch.
int SimulatedScore(int nTeamSize, int pa, int pb, int r)
{
    const int g = nTeamSize == 1 ? 2 : nTeamSize == 2 ? 4 : 1;
    int C, S;
    if (pa > pb) {
        C = (pa - pb <= 6 ? 60 : 75) * g;
        S = (pa - pb <= 6 ? 15 : 20) * g;
    } else {
        C = (pb - pa <= 6 ? 40 : 35) * g;
        S = (pb - pa <= 6 ? 20 : 25) * g;
    }
    // Single precision, truncated: 2S x (r / 32767) + C - S.
    const float x = float(r) / 32767.0f;
    float t = float(2 * S) * x;
    t = t + float(C);
    t = t - float(S);
    return int(t);
}

void SimulateMatch(CTournament& tournament, const TeamRankEntry* pRanking, int A, int B, int nMatch)
{
    const TournamentState& s = *tournament.GetState();
    const bool bPlayoffs = s.nPhase == 1;
    // The ranking lists zero-based teams. Playoff entries already are, while draw entries count
    // from one and need 1 taken off for the lookup; the record call gets the numbers as they came.
    const int nOffset = bPlayoffs ? 0 : 1;
    const int pa = RankingPosition(A - nOffset, pRanking, TeamCount(tournament));
    const int pb = RankingPosition(B - nOffset, pRanking, TeamCount(tournament));
    const int r = GameRand();
    const int g = s.nTeamSize == 1 ? 2 : s.nTeamSize == 2 ? 4 : 1;
    const int v = SimulatedScore(s.nTeamSize, pa, pb, r);
    // The two scores add up to 100 x g. The winner is recorded first, and a level score such as 50
    // to 50 goes to A.
    const int w = 100 * g - v;
    if (w > v) RecordSimulatedMatch(B, A, w, v, nMatch);
    else RecordSimulatedMatch(A, B, v, w, nMatch);
}

// Skips matches already played, matches with unknown teams and the player's own. Each simulated
// match takes one GameRand draw, so the order of the loop decides which match gets which number.
void SimulateRound(CTournament& tournament, const TeamRankEntry* pRanking)
{
    // The caller's block is not refreshed while the results are recorded: every match of the
    // round as it stood is visited.
    const TournamentState& s = *tournament.GetState();
    const int p = s.nPlayerTeam;
    if (s.nPhase == 1) {
        const int st = s.nPlayoffStage;
        if (st >= 0 && st < kPlayoffStages)
            for (int i = 0; i < tournament.GetMatchCount(st); ++i) {
                if (s.anPlayoffPlayed[st][i]) continue;
                const int A = s.anPlayoff[st][i][0], B = s.anPlayoff[st][i][1];
                // A match whose teams are not known yet is not played.
                if (A < 0 || B < 0 || A == p || B == p) continue;
                // Playoff matches are passed on numbered from one; the draw matches below keep
                // their zero-based index.
                SimulateMatch(tournament, pRanking, A, B, i + 1);
            }
    } else if (s.nPhase == 0) {
        const int r = s.nGameDay;
        const int d = tournament.GetDrawRound(r);
        if (r >= 0 && r < kTournamentRounds && d >= 0)
            for (int i = 0; i < std::min(tournament.GetMatchCount(s.bKnockout ? r : d), kTournamentMatches); ++i) {
                // The played flags are indexed by game day, but the pairings by draw round; the
                // two must not be mixed up.
                if (s.anPlayed[r][i]) continue;
                const int A = s.anDraw[d][i][0], B = s.anDraw[d][i][1];
                if (A <= 0 || B <= 0 || A == p + 1 || B == p + 1) continue;
                if (s.bKnockout) TracePrint(1, "Simulating game between %d and %d", A, B);
                SimulateMatch(tournament, pRanking, A, B, i);
            }
    }
    // Brings the recorded results, and any new stage or day, into the caller's block; without it a
    // repeated call would see the old round.
    tournament.Load();
}

// Simulates only when the player has no match (-1); a league returns true at once. The result is
// false when the tournament is over afterwards, which tells the caller there is nothing left to
// play.
bool SimulateRestOfRound(CTournament& tournament, const TeamRankEntry* pRanking, int nPlayerMatch, int nRound)
{
    const TournamentState* s = tournament.GetState();
    if (s->nPhase == 1) {
        if (nPlayerMatch == -1) {
            // A player who is out needs the remaining stages run through: from stage 2 that is 5 -
            // 2 = 3 passes. One who is still in sits out a single stage. The count is fixed before
            // the loop because each pass reloads the state.
            const int nTimes = s->bPlayerOut ? 5 - nRound : 1;
            for (int i = 0; i < nTimes; ++i) SimulateRound(tournament, pRanking);
            tournament.Load();
        }
    } else if (!s->bKnockout) {
        return true;
    } else if (nPlayerMatch == -1) {
        const int nTimes = s->bKnockedOut ? s->nKnockoutRounds - nRound : 1;
        for (int i = 0; i < nTimes; ++i) SimulateRound(tournament, pRanking);
        tournament.Load();
    }
    return tournament.GetState()->nPhase != 2;
}

// Works on a tournament loaded with a default set-up and stops quietly if the load fails. When the
// player does have a match in the current round, SimulateRestOfRound leaves everything as it is;
// leagues are not handled here.
void SimulatePendingMatches()
{
    CGameSetup setup;
    MakeDefaultSetup(&setup);
    CTournamentSetup tournament(&setup);
    if (!tournament.Load()) return;
    std::vector<TeamRankEntry> ranking(kTournamentMaxTeams);
    BuildTeamRanking(tournament, ranking.data());
    const TournamentState& s = *tournament.GetState();
    if (s.nPhase == 1) {
        const int st = s.nPlayoffStage;
        SimulateRestOfRound(tournament, ranking.data(), FindPlayerMeeting(st, tournament), st);
    } else if (s.nPhase == 0 && s.bKnockout) {
        const int r = s.nGameDay;
        SimulateRestOfRound(tournament, ranking.data(), FindPlayerMeeting(r, tournament), r);
    }
}
