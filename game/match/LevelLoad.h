// The level load: the world of a started match built from its level file and its set-up,
// in one fixed order on every machine (players, rules, teams, the landscape scene, start
// positions, tunnel entrances, initial units, resource piles, the match screen, the night
// lights, the first frame); and the release of the level when the program ends.
#pragma once

#include "3dmath.h"

#include <cstdint>
#include <string>

struct StartGameMessage;
class CLandscapeFile;

// Builds the match's world and shows its first frame: the level's scene in the main view,
// the game camera over the local player's start. False when the match cannot start (a level
// named by no plain name, missing or damaged, a landscape that cannot be built, the armies'
// component data missing or damaged): the reason is in GetLevelLoadError and nothing of the
// match runs.
bool LoadLevel(const StartGameMessage* pMessage);
// Why the last LoadLevel failed (empty after a load that succeeded).
const std::string& GetLevelLoadError();
// Frees the level and the match (program end).
void ReleaseLevel();

// One object of the kind named in the player's unit records at the position, facing the
// world's centre; with bArm a unit that can attack gets attack mode 2. 0xFFFF when the
// records lack the name, when a controller pair's side may not own the kind, or when the
// object could not be made.
uint16_t SpawnNamedUnit(const char* pszKind, const Vec3* pPos, int nPlayer, bool bArm);

// Swaps entry i (i below min(nMaxSwaps, nCount)) with an entry drawn with GameRand; a draw
// that names no entry (32767 for a count of 8) is drawn again. Returns the swaps made.
int ShuffleStartPositions(Vec3* pTable, int nCount, int nMaxSwaps);

// The official markers of the level (a marker whose "name_number" holds "offic") by their
// numbers 0..7; the later of two markers with one number wins, other numbers are ignored,
// entries without a marker stay (0, 0, 0).
void ReadOfficialStarts(const CLandscapeFile& level, Vec3 aStarts[8]);

// Start positions, tunnel entrances and initial units of a new match (after the teams, the
// rules and the unit records): the official markers, shuffled when the rules say so (not in
// practice); the higher partner of a controller pair takes the lower one's start; a tunnel
// entrance "official_tunnel_N" per player unless Skirmish (in practice only player 0's);
// "Unit.Initial" units for everyone, or, with a selection time, for the computer players
// only; in practice player 1 gets 30 armed units at his start instead.
void PlaceStartObjects(const CLandscapeFile& level);

// The checksum of a file's size (4 bytes, little-endian) and its bytes; 0 when the file
// cannot be opened.
uint32_t FileChecksum(const char* pszPath);
// The program's folder with a trailing backslash, in the caller's buffer (MAX_PATH).
char* GetExeFolder(char* pszBuffer);
// The back buffer filled with colour 0 and shown.
void ClearScreen();

// A level name names a file beside the program: not empty, shorter than the settings'
// field, without a folder separator, a drive colon or "..".
bool IsPlainLevelName(const char* pszName);

// The official markers of the level, kept for the tunnels for the rest of the match.
extern Vec3 g_avOfficialTunnels[8];
// The practice flag of the match (set by the set-up screens; format 2 outside network play).
extern uint8_t g_bPracticeGame;
