#include "CampaignSeams.h"

// Asked by the shell, the front end and the toolkit.

#include "shell/Shell.h"

void RunTournamentNextMatch() { ReportMissingScreen("The tournament's next match"); }
void RunBootCampNextMatch() { ReportMissingScreen("The boot camp's next match"); }
void RunWorldLadderScreen() { ReportMissingScreen("The world ladder screen"); }
void RunTournamentLadderScreen() { ReportMissingScreen("The tournament ladder screen"); }
void RunTournamentTeamScreen() { ReportMissingScreen("The tournament team screen"); }
void RunTournamentDrawScreen() { ReportMissingScreen("The tournament draw screen"); }
void RunTournamentRoundScreen() { ReportMissingScreen("The tournament round screen"); }
void RunBootCampContinueScreen() { ReportMissingScreen("The boot camp continue screen"); }
bool HasCareer() { return false; }
bool TournamentSaveExists() { return false; }
void SimulateOtherMatches() {}
bool CheckTournamentRound() { return false; }
bool IsPlayerQualified() { return false; }
bool QualificationFileExists() { return false; }
void DeleteQualificationFiles() {}

// Asked by the match session and its slices.

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.
