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

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.
