// The camouflage patterns and insignia players can choose, listed in the sections "Camos"
// and "Insignias" of the game's settings file. Each camouflage entry is "id,name": the id
// (1..8) is the colour scheme and fixes the player's colour; the name is a bitmap file
// name. Entries are numbered from 1; lookups walk them in order and the first match wins.
// Names returned by pointer live in a buffer of the function until its next call.
#pragma once

#include <cstdint>

// "Num" of "Camos" (0 when absent).
int GetCamoCount();
// 1-based position of the first entry whose name equals the normalised name, case
// ignored; -1 when none or for null.
int GetCamoIndex(const char* pszName);
// The id of that entry (case ignored), -1 when none or for null.
int GetCamoId(const char* pszName);
// The same with case counting.
int GetCamoIdExact(const char* pszName);
// 1-based position of the first entry with that id; -1 when none.
int GetCamoIndexById(int nId);
// Name of the first entry with that id; null when none.
const char* GetCamoNameById(int nId);
// The text after the first ',' of entry n (at most 15 characters); null when n is past
// the end or the entry is missing or has no ','.
const char* GetCamoNameByIndex(int n);
// The colour of a scheme (0x00BBGGRR); 0 for ids outside 1..8.
uint32_t GetCamoColor(int nId);
// Not empty and characters 3 to 6 are "chas", case ignored.
bool IsChassisTextureName(const char* pszName);
// A copy of the name; a chassis texture name gets its 7th and 8th characters set to '1'.
const char* NormaliseCamoName(const char* pszName);

// "Num" of "Insignias" (0 when absent).
int GetInsigniaCount();
// 1-based index of the first entry equal to the name, case ignored; -1 when none or null.
int GetInsigniaIndex(const char* pszName);
// Entry n (at most 12 characters); null when n is past the end, "~" when the key is
// missing (n = 0 for example).
const char* GetInsigniaName(int n);

// A file name without a folder, a drive or "..", ending in the given extension (case
// ignored) and fitting 12 characters: the only kind of name the game reads, writes or
// deletes for camouflage, insignia and per-match texture files.
bool IsPlainFileName(const char* pszName, const char* pszExtension);

