#pragma once
// The developer console: "debug ..." lines typed into the in-game chat bar change
// developer switches and tuning values, dump the scene and set the trace options.

#include <cstdint>
#include <string>

extern int32_t g_bFastBuild;
// The console's name for the match's show-every-object flag (g_bShowEnemy).
extern int32_t& g_bAlwaysShowEnemy;
extern int32_t g_bDoDumbSlices;
extern int32_t g_fi_bMoving;
extern float g_fi_fMovingSpeed;
extern float g_fi_repelstr;
extern float g_fi_fTurnSmooth;
extern float g_fi_fMovingRepelStr;
extern float g_fi_fStoppedRepelStr;
extern float g_fi_fSquareRepelStr;
extern int32_t g_fi_bNavPoints;
extern float g_fMax_Astar_Depth;
extern float g_fMax_Search_Distance;
extern int32_t g_nWorkersNeeded;
extern int32_t g_nDataDump;
extern int32_t g_SyncTimeRatio;
extern char gszAddressString[256];
extern int32_t gbNetSim;
extern int32_t g_nNetCheckInterval;
extern int32_t g_bChecksumFiles;

// Skips spaces and tabs; the text ends at its terminator or a line feed. The offset just
// past the keyword (compared without case over its length), or null.
char* MatchKeyword(char* pszText, const char* pszKeyword);
// The first character that is neither space nor tab, or null when only blanks remain.
char* SkipSpaces(char* pszText);
// Copies the text into the 512-character working buffer (cut to 511) and splits it at
// spaces into at most 16 tokens; 1 when a token was found.
int TokenizeArgs(const char* pszText, char** apszTokens, int* pnCount);

// Runs one console line (the text after the word "debug"). Returns the message shown
// (empty when the line did nothing).
std::string DoConsoleCommand(char* pszLine);

// The chat bar's line "%s> %s" of the local player. When the text after the sender begins
// with "debug" (any case) and the console may run, the rest goes to the console, *pstrShown
// gets that rest, and the result is true. In a network game (not a replay) the console is
// refused: its commands change the world on one machine only and include cheats.
bool HandleConsoleChatLine(const char* pszLine, std::string* pstrShown);

// The defaults that the match reset puts back (movement values).
void ResetConsoleMovementDefaults();
