// The 32 countries a player can play for, numbered 1 to 32: the display name of the
// player's language (from the text table), a fixed English name used as a key, and two
// French forms for French sentences. Every lookup gives null (or -1) outside the table.
#pragma once

constexpr int kCountryCount = 32;

// Text 246 + country of the text table; null outside 1..32.
const char* GetCountryName(int nCountry);
// The first country whose display name equals pszName, case ignored; -1 for null or none.
int GetCountryIndex(const char* pszName);
const char* GetCountryNameEnglish(int nCountry);
int GetCountryIndexEnglish(const char* pszName);
// With the article ("la France"), and the "de" form ("de la France"); Windows-1252 bytes.
const char* GetCountryNameFrench(int nCountry);
const char* GetCountryNameFrenchOf(int nCountry);
