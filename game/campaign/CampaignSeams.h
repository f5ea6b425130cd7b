// What the game asks of the career, the tournament and the campaign before they are built.
// Each function here stands in for the part of the game that will own it: its body is what the
// game does until that part is built, and the work that builds it replaces the body; no caller
// changes.
#pragma once

#include <cstdint>

// Asked by the shell, the front end and the toolkit.

// The screens of the tournament, the boot camp and the world ladder (each runs modally and
// posts its successor itself; until they are built the front end goes back to the main menu),
// and what the front end asks of the career and the tournament's files (none exist yet).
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
bool IsPlayerQualified();
bool QualificationFileExists();
void DeleteQualificationFiles();

// Asked by the match session and its slices.

// The end of a tournament match without a network: the tournament's own choice of the two end
// values (without a tournament both stay as they are).
void TournamentCutScene(bool bWon, int nBestWinner, int nBestLoser, int* pnValue1, int* pnValue2);

// The tournament's results after a match; the players' team numbers to the career; the
// career's update with the outcome (nothing without a campaign).
void UpdateTournamentResults();
void TeamsToCareer();
void UpdateCareer(bool bWon);

// The team line-up of a tournament match, the first value of the tournament state: 0 each
// player alone, 1 two teams of two, 2 two teams of four (0 without a tournament).
int GetTournamentLineUp();

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.
