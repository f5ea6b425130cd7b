// The local player's division in the career, 1 the top, 5 the bottom. It is read from the
// career file "Player.dat" of the data folder once per match and kept.
#pragma once

#include <cstdint>

// 1 in network play; otherwise the career file's division (5 without a file or when never
// set); in boot camp while still qualifying, the qualifying level.
int GetPlayerDivision();
// The next GetPlayerDivision reads again (between matches).
void ResetDivisionCache();
// The division of this run, whatever the files say, until ClearDivisionOverride (a match
// runner's option); values outside 1..5 are refused.
bool SetDivisionOverride(int nDivision);
void ClearDivisionOverride();
// Writes the division into "Player.dat" (the other fields kept); false when it cannot.
bool SetPlayerDivision(int nDivision);
