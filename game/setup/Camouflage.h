// The camouflage patterns and insignia players can choose, listed in the sections "Camos"
// and "Insignias" of the game's settings file. Each camouflage entry is "id,name": the id
// (1..8) is the colour scheme and fixes the player's colour; the name is a bitmap file
// name. Entries are numbered from 1; lookups walk them in order and the first match wins.
// Names returned by pointer live in a buffer of the function until its next call.
// Every name the registry registers, and every name it forms a path of, is a plain file
// name (IsRegistryPictureName).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
// A picture name the registry takes and forms "camos\" and "logos\" paths of: a plain
// ".bmp" name of letters, digits, '_' and '-' (an imported picture's eight hexadecimal
// digits, or a built-in texture's name such as 01chas11.bmp or star.bmp).
bool IsRegistryPictureName(const char* pszName);

// Walks at most this many entries of "Camos" and "Insignias"; a larger "Num" is cut.
constexpr int kMaxRegistryEntries = 256;

// The names of the entries with that id (-1: every entry), in entry order; an entry whose
// name is no registry picture name is left out (with a trace).
std::vector<std::string> ListCamoNames(int nId);
// Some entry's name equals the name, case ignored (the name is not normalised here).
bool IsCamoRegistered(const char* pszName);
// The insignia entries, in entry order; a missing entry ("~") or one whose name is no
// registry picture name is left out (with a trace).
std::vector<std::string> ListInsigniaNames();
bool IsInsigniaRegistered(const char* pszName);
// Registers a picture: the camouflage under its normalised name with the colour scheme,
// the insignia as it is. Nothing changes for a name already listed (true) or for a name
// that is no registry picture name (false, with a trace).
bool AddCamo(const char* pszName, int nId);
bool AddInsignia(const char* pszName);

// The folders of the last imports ("Importing" "Camo" and "Insignia"), each ending in
// "\"; the data folder when not set. The result lives until the next call.
const char* GetCamoImportFolder();
const char* GetInsigniaImportFolder();
void SetCamoImportFolder(const char* pszFolder);
void SetInsigniaImportFolder(const char* pszFolder);
// The data folder's "camos\" (or "logos\") holds a ".bmp" of that name, case ignored.
bool CamoFileExists(const char* pszName);
bool InsigniaFileExists(const char* pszName);

// Writes the value as "%d" into the section of the INI file; false when it failed.
bool WriteIniIntToFile(const char* pszSection, const char* pszKey, int nValue, const char* pszIniFile);

// The byte-lane checksum of a file: over its size as four little-endian bytes, then over
// its bytes; 0 when it cannot be read.
uint32_t ComputeFileChecksum(const char* pszPath);
// The identity of a picture to import: the file's checksum, plus each character of its
// name (without extension) as a signed byte, plus the last-write time (seconds since
// 1970) of the folder's ".bmp" whose name before its last '.' equals the name. Sums wrap
// at 32 bits. The folder is read, never extended.
uint32_t ComputePictureId(const char* pszPath, const char* pszName, const char* pszFolder);
// The file name an imported picture of that identity gets: "%08lX.bmp".
std::string PictureFileName(uint32_t dwId);
// Copies an imported picture into the data folder's "camos\" (bCamo) or "logos\" under
// the new name, whole, through a temporary file renamed into place: false (with a trace,
// and nothing in place) when the name is no registry picture name, the source cannot be
// read or is larger than kMaxImportedPictureBytes, or the copy cannot be written.
constexpr size_t kMaxImportedPictureBytes = 4u * 1024u * 1024u;
bool CopyImportedPicture(const char* pszSource, const char* pszNewName, bool bCamo);

