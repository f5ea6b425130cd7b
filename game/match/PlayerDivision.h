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
// The boot camp's qualification record "Player.qlf" (eight little-endian words: weapon set,
// insignia, country, camouflage, qualifying level, qualified flag, opponent country, play
// style); a missing or short file leaves the fresh record's words.
void ReadQualifyRecord(int32_t anRecord[8]);
// True when the career file of the name ("Player.dat", "Player.qlf") is in the data folder.
bool CareerFileExists(const char* pszName);
