#include "CampaignSeams.h"

// Asked by the shell, the front end and the toolkit.

#include "match/PlayerDivision.h"
#include "shell/Shell.h"

void RunTournamentNextMatch() { ReportMissingScreen("The tournament's next match"); }
void RunBootCampNextMatch() { ReportMissingScreen("The boot camp's next match"); }
void RunWorldLadderScreen() { ReportMissingScreen("The world ladder screen"); }
void RunTournamentLadderScreen() { ReportMissingScreen("The tournament ladder screen"); }
void RunTournamentTeamScreen() { ReportMissingScreen("The tournament team screen"); }
void RunTournamentDrawScreen() { ReportMissingScreen("The tournament draw screen"); }
void RunTournamentRoundScreen() { ReportMissingScreen("The tournament round screen"); }
void RunBootCampContinueScreen() { ReportMissingScreen("The boot camp continue screen"); }
// A career is there when its file "Player.dat" is, or when the boot camp's qualification
// ("Player.qlf") is over; the qualification is under way while its file is there unfinished.
bool HasCareer() { return IsPlayerQualified() || CareerFileExists("Player.dat"); }
bool TournamentSaveExists() { return false; }
void SimulateOtherMatches() {}
bool CheckTournamentRound() { return false; }
bool IsPlayerQualified()
{
    int32_t anQualify[8];
    ReadQualifyRecord(anQualify);
    return anQualify[5] != 0;
}
bool QualificationFileExists() { return CareerFileExists("Player.qlf"); }
void DeleteQualificationFiles() {}

// Asked by the match session and its slices.

void TournamentCutScene(bool, int, int, int*, int*) {}

void UpdateTournamentResults() {}

void TeamsToCareer() {}

void UpdateCareer(bool) {}

int GetTournamentLineUp() { return 0; }

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.
