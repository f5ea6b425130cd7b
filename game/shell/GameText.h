// The text table of everything the player reads (loaded from "gtext.txt" of the menu
// library) and the helpers of the game's own settings file "KOLVANE.INI".
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int kGameTextCount = 1500;
constexpr int kGameTextLineLength = 255;

// Every entry points to a string once LoadGameText has run, whatever happened.
extern char* g_GameText[kGameTextCount];

// The menu library's name derived from the models folder: everything from its last
// letter "m" becomes "mm" plus the library extension. False (and an empty name) for a
// folder without a letter "m".
bool GetMenuLibraryPath(const char* pszModels, char* pszOut, size_t cbOut);

// 1 when the menu library could be opened, 0 otherwise; in both cases every entry
// is set afterwards (" " where the library gave no line).
int LoadGameText();
// Reads one line of at most 255 characters (carriage returns dropped, further
// characters dropped) into pszBuffer; *pnCount counts bytes examined against nLimit.
// 1 with a line, 0 at the end (a last line without a line feed is not returned).
int ReadTextLine(std::FILE* pFile, char* pszBuffer, int32_t* pnCount, int32_t nLimit);
void SetGameText(int nIndex, const char* pszText);
void FreeGameText();
// The entry, or " " for an index outside the table or an entry not loaded.
const char* GetGameText(int nIndex);
// The entry, or its built-in English wording when the table gives only blanks for it:
// the messages that report a missing or damaged library (the menu library holds the
// table itself) must read even then. Entries without a built-in wording as GetGameText.
const char* GetGameTextOrBuiltIn(int nIndex);

const char* GetIniPath();
const char* ReadIniString(const char* pszSection, const char* pszKey, const char* pszDefault);
void WriteIniString(const char* pszSection, const char* pszKey, const char* pszValue);
uint32_t ReadIniInt(const char* pszSection, const char* pszKey, int nDefault);
void WriteIniInt(const char* pszSection, const char* pszKey, int nValue);
// Settings written between these two calls (game and engine settings alike) replace each
// file they touch once, whole; the end answers whether that worked.
void BeginSettingsSave();
bool EndSettingsSave();
// Reads of the settings files while one of these lives share one reading of each file,
// instead of reading it again for every key: for the long lists of profiles and pictures.
// What is written meanwhile is written when the last one goes.
class CSettingsReading {
public:
    CSettingsReading() { BeginSettingsSave(); }
    ~CSettingsReading() { EndSettingsSave(); }
    CSettingsReading(const CSettingsReading&) = delete;
    CSettingsReading& operator=(const CSettingsReading&) = delete;
};
// A settings write failed: the player is told the first time in a run, with a message
// box; every time goes to the trace. The game carries on with the settings it holds.
void ReportSettingsNotSaved();
