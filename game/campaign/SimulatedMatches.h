// Matches between two computer teams are never played: their results come from the two teams'
// places in the current ranking and one GameRand draw, recorded like a played match.
#pragma once

#include <cstdint>

class CTournament;

struct TeamRankEntry {
    int32_t nTeam;  // team index
    int32_t nKey;   // wins in the knock-out format, points otherwise
};
static_assert(sizeof(TeamRankEntry) == 8);

// One entry a team, best first.
void BuildTeamRanking(const CTournament& tournament, TeamRankEntry* pRanking);
// The place (index + 1) of the team in a ranking of nEntries (at most 32); -1 when absent.
int RankingPosition(int nTeam, const TeamRankEntry* pRanking, int nEntries);
int FindPlayerMeeting(int nRound, const CTournament& tournament);
// The first team's share of 100 x g points against the second for one draw r (0..32767); g is
// 1, 2 or 4 by team size code, pa and pb the two places.
int SimulatedScore(int nTeamSize, int pa, int pb, int r);
void SimulateMatch(CTournament& tournament, const TeamRankEntry* pRanking, int nFirst, int nSecond, int nMatch);
void SimulateRound(CTournament& tournament, const TeamRankEntry* pRanking);
bool SimulateRestOfRound(CTournament& tournament, const TeamRankEntry* pRanking, int nPlayerMatch, int nRound);
// The tournament menu's "Continue": the playoff stage or knock-out round the player sits out.
void SimulatePendingMatches();
