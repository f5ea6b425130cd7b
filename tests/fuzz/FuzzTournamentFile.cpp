// libFuzzer entry: every input is a tournament file "tourns.dat". A file the reader takes is
// played on: the standings, the player's result, a simulated round and the recording of a
// match may not read or write outside the block, and what is saved is read back.
#include "FuzzCampaignFiles.h"

#include "campaign/SimulatedMatches.h"
#include "campaign/Tournament.h"
#include "match/GameRand.h"
#include "match/GameSetup.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CampaignFuzzFile("tourns.dat", data, size);
    CTournament tournament;
    const bool bRead = tournament.Load();
    std::string why;
    if (!CheckTournamentState(*tournament.GetState(), &why) && bRead && tournament.GetState()->nTeams != 0) std::abort();
    if (!bRead || tournament.GetState()->nTeams == 0) return 0;
    int anOut[2];
    tournament.GetPlayerPosition();
    tournament.IsLastGame();
    tournament.EvaluatePlayerResult(anOut, size % 2 == 0, 100, 50);
    TeamRankEntry ranking[32];
    BuildTeamRanking(tournament, ranking);
    SeedGameRand(int32_t(size));
    SimulateRound(tournament, ranking);
    SimulatePendingMatches();
    CTournament again;
    if (!again.Load()) std::abort();
    return 0;
}
