// The result of a finished campaign match, into the tournament and the world ladder: a played
// match by its players, a simulated one by its teams. Each call loads both, records the game,
// moves the competition on and saves both.
#pragma once

#include <cstdint>

// The players of the winning and the losing side (player numbers, -1 none) with each one's
// score at the same place; what is recorded depends on the set-up's game format.
void RecordMatchResult(int nPlayers, const int32_t anWinners[8], const int32_t anLosers[8], const int32_t anWinScores[8],
                       const int32_t anLoseScores[8]);
// A simulated game: the teams as the draw holds them (1-based), or team indexes in the
// playoffs; the match as CTournament::MoveOnAfterMatch takes it.
void RecordSimulatedMatch(int nWinner, int nLoser, int nWinScore, int nLoseScore, int nMatch);
