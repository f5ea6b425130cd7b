// What the game asks of the career, the tournament and the campaign before they are built.
// Each function here stands in for the part of the game that will own it: its body is what the
// game does until that part is built, and the work that builds it replaces the body; no caller
// changes.
#pragma once

#include "campaign/Career.h"

#include <cstdint>

// Asked by the shell, the front end and the toolkit.

// The screens of the tournament, the boot camp and the world ladder (each runs modally and
// posts its successor itself; until they are built the front end goes back to the main menu),
// and what the front end asks of the career and the tournament's files.
void RunTournamentNextMatch();
void RunBootCampNextMatch();
void RunWorldLadderScreen();
void RunTournamentLadderScreen();
void RunTournamentTeamScreen();
void RunTournamentDrawScreen();
void RunTournamentRoundScreen();
void RunBootCampContinueScreen();
bool HasCareer();
bool TournamentSaveExists();
void SimulateOtherMatches();
bool CheckTournamentRound();
bool QualificationFileExists();
void DeleteQualificationFiles();

// Asked by the match session and its slices.

// The end of a tournament match without a network: the tournament's own choice of the two end
// values (the cut-scene number and the result code) with the career step (without a tournament
// both stay as they are).
void TournamentCutScene(bool bWon, int nBestWinner, int nBestLoser, int* pnValue1, int* pnValue2);

// The match's result into the tournament and the world ladder: the winning and the losing
// side's players (-1 none) with each one's score at the same place. The countries of a
// manoeuvres game's players (0 none) to the world ladder's simulated games. The boot camp's
// update with the outcome.
void UpdateTournamentResults(int nPlayers, const int32_t anWinners[8], const int32_t anLosers[8],
                             const int32_t anWinScores[8], const int32_t anLoseScores[8]);
void TeamsToCareer(const int32_t anCountries[8]);
void UpdateCareer(bool bWon);

// The team line-up of a tournament match from the match set-up's tournament flags: 0 each
// player alone, 1 two teams of two, 2 two teams of four.
int GetTournamentLineUp(uint32_t dwTournamentFlags);

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.
