#include "CampaignSeams.h"

// Asked by the shell, the front end and the toolkit.

#include "campaign/CampaignScreens.h"
#include "campaign/Career.h"
#include "campaign/MatchResults.h"
#include "campaign/SimulatedMatches.h"
#include "campaign/Tournament.h"
#include "campaign/WorldLadder.h"
#include "match/GameSetup.h"
#include "shell/Shell.h"

void RunTournamentNextMatch() { RunTournamentSetupLoop(&g_GameSetup); }
void RunBootCampNextMatch() { StartBootCamp(&g_GameSetup); }
void RunWorldLadderScreen() { RunWorldScreen(); }
void RunTournamentLadderScreen() { RunLadderScreen(); }
void RunTournamentTeamScreen() { RunTeamInfoScreen(); }
void RunTournamentDrawScreen() { RunDrawScreen(); }
void RunTournamentRoundScreen() { RunRoundScreen(); }
void RunBootCampContinueScreen() { RunNextBattleScreen(); }
bool HasCareer() { return IsCareerOpen(); }
bool TournamentSaveExists() { return TournamentFileExists(); }
void SimulateOtherMatches() { SimulatePendingMatches(); }
bool CheckTournamentRound() { return IsTournamentFinished(); }
bool QualificationFileExists() { return QualifyFileExists(); }
void DeleteQualificationFiles() { DeleteQualifyFiles(); }

// Asked by the match session and its slices.

void TournamentCutScene(bool bWon, int nBestWinner, int nBestLoser, int* pnValue1, int* pnValue2)
{
    CTournament tournament;
    // Without a tournament (or with a damaged file) there is nothing to evaluate.
    if (!tournament.Load() || !TournamentFileExists()) return;
    int anOut[2];
    tournament.EvaluatePlayerResult(anOut, bWon, nBestWinner, nBestLoser);
    *pnValue1 = anOut[0];
    *pnValue2 = anOut[1];
}

void UpdateTournamentResults(int nPlayers, const int32_t anWinners[8], const int32_t anLosers[8],
                             const int32_t anWinScores[8], const int32_t anLoseScores[8])
{
    RecordMatchResult(nPlayers, anWinners, anLosers, anWinScores, anLoseScores);
}

void TeamsToCareer(const int32_t anCountries[8]) { SimulateWorldGames(anCountries); }

void UpdateCareer(bool bWon) { RecordBootCampResult(bWon); }

int GetTournamentLineUp(uint32_t dwTournamentFlags) { return TournamentLineUpOfFlags(dwTournamentFlags); }

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.
