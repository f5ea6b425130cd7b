/*
 * Turns one finished game into changes of the stored tournament and world ladder.
 * RecordMatchResult chooses by game format: format 2, or format 3 over the network, changes the
 * ladder alone, format 3 otherwise changes both, and other formats change nothing.
 * RecordSimulatedMatch is given teams instead of players and looks up their countries itself. Both
 * work on local objects and save at the end, so an early return writes nothing.
 */
#include "MatchResults.h"

#include "Career.h"
#include "Tournament.h"
#include "WorldLadder.h"
#include "match/GameSetup.h"
#include "match/Player.h"
#include "shell/Shell.h"

#include <algorithm>

namespace {

int CountryOfPlayer(int nPlayer) { return nPlayer >= 0 && nPlayer < 8 ? g_aPlayers[nPlayer].m_nCountry : -1; }

// A place holding -1 is skipped rather than ending the list, so gaps between players are allowed.
void AddToLadder(CWorldLadder& ladder, const int32_t anPlayers[8], const int32_t anScores[8], bool bWon)
{
    for (int i = 0; i < 8; ++i) {
        if (anPlayers[i] == -1) continue;
        const int c = CountryOfPlayer(anPlayers[i]);
        if (bWon) ladder.AddWin(c);
        else ladder.AddLoss(c);
        ladder.AddPoints(c, anScores[i]);
    }
}

} // namespace

void RecordMatchResult(int, const int32_t anW[8], const int32_t anL[8], const int32_t anWS[8], const int32_t anLS[8])
{
    const int nFormat = g_GameSetup.m_Settings.m_nGameFormat;
    if (nFormat == 2 || (nFormat == 3 && g_bNetworkPlay)) {
        CWorldLadder ladder;
        ladder.Load();
        AddToLadder(ladder, anW, anWS, true);
        AddToLadder(ladder, anL, anLS, false);
        ladder.Save();
        return;
    }
    if (nFormat != 3) return;
    CTournament tournament;
    CWorldLadder ladder;
    // A damaged tournament file is left as it is: nothing is recorded over it.
    if (!tournament.Load() || !TournamentFileExists()) return;
    ladder.Load();
    int32_t anWinCountries[8] = {}, anLoseCountries[8] = {};
    int nWinners = 0, nLosers = 0;
    // A side's team gains every member's score and counts one win or loss for the game.
    auto record = [&](int nPlayer, int nScore, bool bWon) {
        const int c = CountryOfPlayer(nPlayer);
        const int t = tournament.FindTeamOfCountry(c, -1, -1);
        tournament.AddPoints(t, nScore);
        // nCount is the next free place in the side's country list and also tells the first member
        // from the rest. A winning side of two players thus adds two ladder wins but one
        // tournament win.
        int& nCount = bWon ? nWinners : nLosers;
        (bWon ? anWinCountries : anLoseCountries)[nCount] = c;
        if (nCount++ == 0) {
            if (bWon) tournament.RecordWin(t);
            else tournament.RecordLoss(t);
        }
        if (bWon) ladder.AddWin(c);
        else ladder.AddLoss(c);
        ladder.AddPoints(c, nScore);
    };
    for (int i = 0; i < 8; ++i) {
        if (anW[i] != -1) record(anW[i], anWS[i], true);
        if (anL[i] != -1) record(anL[i], anLS[i], false);
    }
    tournament.RecordGameHistory(anWinCountries, anLoseCountries, anWS, anLS, -1);
    tournament.MoveOnAfterMatch(-1);
    SaveLastMatchTeam();
    tournament.Save();
    ladder.Save();
}

void RecordSimulatedMatch(int nWinner, int nLoser, int nWinScore, int nLoseScore, int nMatch)
{
    CTournament tournament;
    CWorldLadder ladder;
    if (!tournament.Load() || !TournamentFileExists()) return;
    ladder.Load();
    const TournamentState& s = *tournament.GetState();
    const bool bPlayoffs = s.nPhase == 1;
    // Team 3 of the draw is index 2, while a playoff team is an index already.
    const int w = bPlayoffs ? nWinner : nWinner - 1;
    const int l = bPlayoffs ? nLoser : nLoser - 1;
    // Checked before anything is changed, since both numbers index aTeams next.
    if (w < 0 || w >= s.nTeams || l < 0 || l >= s.nTeams) return;
    const int k = s.nTeamSize == 1 ? 2 : s.nTeamSize == 2 ? 4 : 1;
    int32_t anWinCountries[8] = {}, anLoseCountries[8] = {};
    for (int i = 0; i < k; ++i) {
        anWinCountries[i] = s.aTeams[w].anCountry[i];
        anLoseCountries[i] = s.aTeams[l].anCountry[i];
    }
    tournament.RecordWin(w);
    tournament.AddPoints(w, nWinScore);
    tournament.RecordLoss(l);
    tournament.AddPoints(l, nLoseScore);
    for (int i = 0; i < k; ++i) {
        ladder.AddWin(anWinCountries[i]);
        // Whole-number division shares the score out: 10 points among four members give each
        // country 2, while the team itself gains all 10.
        ladder.AddPoints(anWinCountries[i], nWinScore / k);
        ladder.AddLoss(anLoseCountries[i]);
        ladder.AddPoints(anLoseCountries[i], nLoseScore / k);
    }
    // The team's whole score stands at place 0 and the other seven are zero.
    const int32_t anWinScores[8] = {nWinScore}, anLoseScores[8] = {nLoseScore};
    tournament.RecordGameHistory(anWinCountries, anLoseCountries, anWinScores, anLoseScores, nMatch);
    tournament.MoveOnAfterMatch(nMatch);
    tournament.Save();
    ladder.Save();
}
