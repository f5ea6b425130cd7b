// The single-player career of the local player: the division (1 the top, 5 the bottom), the
// previous division, the end rank of the last competition and the boot camp's qualification.
// It lives in "Player.dat" and "Player.qlf" of the data folder, read and written whole; only
// the division is kept in memory, once per match. The landscape rotation keys of team
// tournaments ("LastHomeTeam", "LastAwayTeam") live here too.
#pragma once

#include <cstdint>

// "Player.dat", 20 bytes, little-endian.
struct CareerRecord {
    int32_t nDivision = -1;          // 1..5, -1 never set
    int32_t nPreviousDivision = -1;  // -1 none
    int32_t nEndRank = 32;           // place in the last completed competition
    int32_t nPreviousEndRank = 32;
    int32_t nCountry = 1;            // the country the last league started with
};
static_assert(sizeof(CareerRecord) == 20);

// "Player.qlf", 32 bytes, little-endian.
struct QualifyRecord {
    int32_t nWeaponSet = 0;   // 1..4
    int32_t nInsignia = 0;    // 1-based entry of the insignia list, -1 not found
    int32_t nCountry = 0;     // 1..32
    int32_t nCamo = 0;        // 1-based entry of the camouflage list, -1 not found
    int32_t nLevel = 5;       // qualifying level, 5 (the first battle) down to 1
    int32_t nQualified = 0;   // 1 once the qualification is over
    int32_t nOpponent = -1;   // opponent country of the qualifying match under way, -1 not drawn
    int32_t nPlayStyle = 0;   // 0 skirmish, 1 full strategy
};
static_assert(sizeof(QualifyRecord) == 32);

// The readers start from the fresh record and overlay the file's whole fields; a missing or
// short file keeps the fresh values, and a field no career can hold (a damaged or hand-edited
// file) takes its fresh value. The writers write the whole record beside the file and put it
// in the file's place; false when that fails (the old file is left as it was).
void ReadCareerRecord(CareerRecord* pRecord);
bool WriteCareerRecord(const CareerRecord* pRecord);
void ReadQualifyRecord(QualifyRecord* pRecord);
bool WriteQualifyRecord(const QualifyRecord* pRecord);
bool QualifyFileExists();
// True when the career file of the name ("Player.dat", "Player.qlf") is in the data folder.
bool CareerFileExists(const char* pszName);

// 1 in network play; otherwise the career file's division (5 without a file or when never
// set); in boot camp while still qualifying, the qualifying level. Kept until
// ResetDivisionCache: promotions and relegations take effect with the next match.
int GetPlayerDivision();
void ResetDivisionCache();
// During replay playback the division the replay was recorded in; otherwise nothing.
void SetReplayDivision(int nDivision);
// The division of this run, whatever the files say, until ClearDivisionOverride (a match
// runner's option); values outside 1..5 are refused.
bool SetDivisionOverride(int nDivision);
void ClearDivisionOverride();

int GetPreviousDivision();
int GetPlayerEndRank();
int GetPreviousEndRank();
int GetCareerCountry();
// Writes the division into "Player.dat" (the other fields kept); false when it cannot.
bool SetPlayerDivision(int nDivision);
// The end rank moves to the previous end rank.
bool SetPlayerEndRank(int nRank);
bool SetCareerCountry(int nCountry);
// One division up (never above 1) or down (never below 5); the division before the step
// becomes the previous division. A division no career holds (never set, or damaged) counts
// as 5 before the step.
bool PromotePlayer();
bool RelegatePlayer();
// Division and previous division := the division of this match (GetPlayerDivision).
bool KeepPlayerDivision();
// Game texts 417..421 for divisions 1..5, null otherwise.
const char* GetDivisionName(int nDivision);

// The qualified flag of "Player.qlf" (0 without a file), the qualifying level (5 without).
bool IsPlayerQualified();
int GetQualifyingLevel();
// True once qualified or when "Player.dat" is there: the game type menu offers the campaign.
bool IsCareerOpen();
// A boot-camp match ended: a win moves one level up (the fourth win qualifies into division
// 1), a loss ends the qualification in the division of the level it was lost at. The
// opponent is drawn afresh for the next match.
void RecordBootCampResult(bool bWon);
// Deletes "Player.qlf" of the data folder whatever the case of its name, also when it is
// read-only.
void DeleteQualifyFiles();
// The English name of a random country 1..32 (32 only for the draw 32767), drawn from the
// presentation generator.
const char* GetRandomCountryName();

// The landscape rotation of team tournaments: the member index whose country last gave the
// landscape, for the local player's team ("LastHomeTeam") and for all opposing teams
// ("LastAwayTeam") in section "Player" of the settings file.
extern bool g_bLastTeamIsPlayers;
extern int32_t g_nLastMemberIndex;
void ClearLastMatchTeams();
// -1 when absent; a value outside -1 .. nMembers - 1 (edited by hand) reads -1.
int ReadLastMatchTeam(int nMembers = 4);
void SaveLastMatchTeam();
