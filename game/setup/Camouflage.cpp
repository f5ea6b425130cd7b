// The camouflage and insignia lists of the game's settings file.
#include "setup/Camouflage.h"
#include "setup/FolderSearch.h"

#include "objects/GameObject.h"
#include "shell/GameText.h"

#include "3derr.h"
#include "EngineConfig.h"

#include "win/platform.h"
#include "win/windows.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <strings.h>

namespace {

// Both sections keep their count under "Num" and number their entries from 1. A camouflage entry
// holds an id and a name, as in c1=3,desert11.bmp; an insignia entry holds just the name, as in
// i1=eagle.bmp.
constexpr const char* kCamoSection = "Camos";
constexpr const char* kInsigniaSection = "Insignias";

// One value of the settings file into a buffer of cbValue bytes; "~" when absent.
void ReadValue(const char* pszSection, const char* pszKey, char* pszValue, DWORD cbValue)
{
    // The default "~" holds neither a number nor a comma nor an extension, so a missing entry
    // fails the parsing and the name checks that follow.
    GetPrivateProfileStringA(pszSection, pszKey, "~", pszValue, cbValue, GetIniPath());
}

// The result lies between 0 and kMaxRegistryEntries, so callers can loop from 1 to it without
// further checks. A missing "Num" counts as 0.
int ReadCount(const char* pszSection)
{
    const int n = int(GetPrivateProfileIntA(pszSection, "Num", 0, GetIniPath()));
    if (n > kMaxRegistryEntries) {
        EngineTrace("KOLVANE.INI [%s] Num=%d: only the first %d entries are read", pszSection, n, kMaxRegistryEntries);
        return kMaxRegistryEntries;
    }
    if (n < 0) EngineTrace("KOLVANE.INI [%s] Num=%d: no entries are read", pszSection, n);
    return n > 0 ? n : 0;
}

struct CamoEntry {
    // The name's 32 bytes match the "%31s" of the parser plus the terminator.
    int nId = 0;
    char szName[32] = {};
};

// Entry k of the camouflage list; false when it is missing or does not parse.
bool ReadCamoEntry(int k, CamoEntry* pEntry)
{
    char szKey[16], szValue[32];
    std::snprintf(szKey, sizeof szKey, "c%d", k);
    ReadValue(kCamoSection, szKey, szValue, sizeof szValue);
    char cSeparator = 0;
    // All three parts must be present: "3,desert11.bmp" gives id 3, the separator and the name.
    // Any single character passes as separator, and a blank ends the name.
    return std::sscanf(szValue, "%d%c%31s", &pEntry->nId, &cSeparator, pEntry->szName) == 3;
}

// The 1-based position of the first entry the test accepts; -1 when none.
template <typename Test>
int FindCamo(Test test, CamoEntry* pFound = nullptr)
{
    const CSettingsReading reading;
    const int nCount = ReadCount(kCamoSection);
    for (int k = 1; k <= nCount; ++k) {
        CamoEntry entry;
        // An entry that does not parse is skipped but still uses up its number, so positions
        // always match the key numbers.
        if (!ReadCamoEntry(k, &entry) || !test(entry)) continue;
        if (pFound) *pFound = entry;
        return k;
    }
    return -1;
}

// The wanted name is normalised, the stored ones are compared as they stand. A search for
// "xxchas31.bmp" therefore finds the entry "xxchas11.bmp".
int FindCamoByName(const char* pszName, bool bCaseCounts, CamoEntry* pFound)
{
    if (!pszName) return -1;
    const char* pszWanted = NormaliseCamoName(pszName);
    // NormaliseCamoName returns a shared static buffer; the local copy keeps the wanted name
    // unchanged during the scan.
    char szWanted[32];
    std::snprintf(szWanted, sizeof szWanted, "%s", pszWanted);
    return FindCamo(
        [&](const CamoEntry& e) {
            return bCaseCounts ? std::strcmp(e.szName, szWanted) == 0 : strcasecmp(e.szName, szWanted) == 0;
        },
        pFound);
}

} // namespace

// Counts entries that do not parse as well, so it can be larger than the list from ListCamoNames.
int GetCamoCount() { return ReadCount(kCamoSection); }

// Ignores case and returns the position counted from 1, or -1 when the name is null or not listed.
int GetCamoIndex(const char* pszName) { return FindCamoByName(pszName, false, nullptr); }

// Returns the id stored in the entry, not its position; -1 stands for not found.
int GetCamoId(const char* pszName)
{
    CamoEntry found;
    return FindCamoByName(pszName, false, &found) > 0 ? found.nId : -1;
}

// Like GetCamoId, but upper and lower case must match.
int GetCamoIdExact(const char* pszName)
{
    CamoEntry found;
    return FindCamoByName(pszName, true, &found) > 0 ? found.nId : -1;
}

// When several entries share the id, the first one wins.
int GetCamoIndexById(int nId)
{
    return FindCamo([nId](const CamoEntry& e) { return e.nId == nId; });
}

// The name lives in a static buffer that the next call overwrites; callers that keep it must copy
// it. Null when no entry has the id.
const char* GetCamoNameById(int nId)
{
    static char s_szName[32];
    CamoEntry found;
    if (FindCamo([nId](const CamoEntry& e) { return e.nId == nId; }, &found) < 0) return nullptr;
    std::memcpy(s_szName, found.szName, sizeof s_szName);
    return s_szName;
}

// Takes a position counted from 1. The value is cut at 15 characters, which holds a two-digit id,
// the comma and a 12-character name. Unlike ReadCamoEntry it insists on a comma, and "~" for a
// missing entry gives null. The result is overwritten by the next call.
const char* GetCamoNameByIndex(int n)
{
    static char s_szName[16];
    if (n > GetCamoCount()) return nullptr;
    char szKey[16], szValue[16];
    std::snprintf(szKey, sizeof szKey, "c%d", n);
    ReadValue(kCamoSection, szKey, szValue, sizeof szValue);
    const char* pszComma = std::strchr(szValue, ',');
    if (!pszComma) return nullptr;
    std::snprintf(s_szName, sizeof s_szName, "%s", pszComma + 1);
    return s_szName;
}

uint32_t GetCamoColor(int nId)
{
    static const uint32_t s_adwColours[8] = {0x0000A4, 0x486591, 0x008000, 0x00AAAA,
                                             0x950000, 0x808000, 0x0050C8, 0x4A4A4A};
    // Ids start at 1, so id 3 reads element 2, 0x008000. Ids outside 1 to 8 give 0, a value the
    // table does not contain.
    return nId >= 1 && nId <= 8 ? s_adwColours[nId - 1] : 0;
}

bool IsChassisTextureName(const char* pszName)
{
    // Characters 3 to 6, counted from 1.
    return pszName && std::strlen(pszName) >= 6 && strncasecmp(pszName + 2, "chas", 4) == 0;
}

// Turns the name for any weapon set into the one for set 1, so one list entry serves all sets:
// "xxchas31.bmp" becomes "xxchas11.bmp". It undoes the digit the preview writes into the name.
// Other names are only copied, cut at 31 characters, and null gives an empty name. The static
// result changes with the next call and must not be passed back in as the argument.
const char* NormaliseCamoName(const char* pszName)
{
    static char s_szName[32];
    std::snprintf(s_szName, sizeof s_szName, "%s", pszName ? pszName : "");
    if (IsChassisTextureName(s_szName) && std::strlen(s_szName) >= 8) {
        s_szName[6] = '1';
        s_szName[7] = '1';
    }
    return s_szName;
}

int GetInsigniaCount() { return ReadCount(kInsigniaSection); }

// Compares whole values without regard to case. Insignia names are not normalised, as they have no
// digit for the weapon set.
int GetInsigniaIndex(const char* pszName)
{
    if (!pszName) return -1;
    const CSettingsReading reading;
    const int nCount = GetInsigniaCount();
    for (int k = 1; k <= nCount; ++k) {
        char szKey[16], szValue[16];
        std::snprintf(szKey, sizeof szKey, "i%d", k);
        ReadValue(kInsigniaSection, szKey, szValue, sizeof szValue);
        if (strcasecmp(szValue, pszName) == 0) return k;
    }
    return -1;
}

// The buffer holds 12 characters and the terminator, the longest name IsPlainFileName accepts. A
// number within the count whose entry is missing gives "~", not null.
const char* GetInsigniaName(int n)
{
    static char s_szName[13];
    if (n > GetInsigniaCount()) return nullptr;
    char szKey[16];
    std::snprintf(szKey, sizeof szKey, "i%d", n);
    ReadValue(kInsigniaSection, szKey, s_szName, sizeof s_szName);
    return s_szName;
}

// Accepts at most 12 characters, such as eight, a dot and three. Path separators, a drive colon
// and ".." are refused, so the name stays inside the folder it is appended to.
bool IsPlainFileName(const char* pszName, const char* pszExtension)
{
    if (!pszName || !pszName[0] || std::strlen(pszName) > 12) return false;
    if (std::strstr(pszName, "..") || std::strpbrk(pszName, "\\/:")) return false;
    const size_t nName = std::strlen(pszName), nExtension = pszExtension ? std::strlen(pszExtension) : 0;
    // Something must stand before the extension: ".bmp" alone fails, "a.bmp" passes. With a null
    // extension the compared tail is empty and matches.
    return nName > nExtension && strcasecmp(pszName + nName - nExtension, pszExtension ? pszExtension : "") == 0;
}


// Narrows a plain name to one to eight letters, digits, "_" or "-" before ".bmp". This also keeps
// out blanks and commas, which would upset the "id,name" entries when they are read back.
bool IsRegistryPictureName(const char* pszName)
{
    if (!IsPlainFileName(pszName, ".bmp")) return false;
    const size_t n = std::strlen(pszName) - 4;
    for (size_t i = 0; i < n; ++i) {
        // isalnum is undefined for negative values, so characters above 127 need the cast.
        const unsigned char c = static_cast<unsigned char>(pszName[i]);
        if (!std::isalnum(c) && c != '_' && c != '-') return false;
    }
    return true;
}

// Uses FindCamo purely as a loop: the test collects names and always answers false, so the scan
// reaches the last entry. An id of -1 selects all entries.
std::vector<std::string> ListCamoNames(int nId)
{
    std::vector<std::string> names;
    FindCamo([&](const CamoEntry& e) {
        if (nId != -1 && e.nId != nId) return false;
        // A damaged entry (a path, a long name) is no pattern to offer.
        if (IsRegistryPictureName(e.szName)) names.emplace_back(e.szName);
        else EngineTrace("KOLVANE.INI [%s]: \"%.31s\" is no picture name and is left out", kCamoSection, e.szName);
        return false;
    });
    return names;
}

// Compares the name as given, without normalising it, so "xxchas31.bmp" does not match
// "xxchas11.bmp". AddCamo normalises before it asks.
bool IsCamoRegistered(const char* pszName)
{
    if (!pszName) return false;
    return FindCamo([pszName](const CamoEntry& e) { return strcasecmp(e.szName, pszName) == 0; }) > 0;
}

std::vector<std::string> ListInsigniaNames()
{
    std::vector<std::string> names;
    const CSettingsReading reading;
    const int nCount = GetInsigniaCount();
    for (int k = 1; k <= nCount; ++k) {
        // The buffer has room for 15 characters, so a name that is too long still shows as such
        // and is refused, not cut down to a valid one.
        char szKey[16], szValue[16];
        std::snprintf(szKey, sizeof szKey, "i%d", k);
        ReadValue(kInsigniaSection, szKey, szValue, sizeof szValue);
        // A missing entry ("~") or a damaged one is no insignia to offer.
        if (IsRegistryPictureName(szValue)) names.emplace_back(szValue);
        else EngineTrace("KOLVANE.INI [%s] %s: \"%s\" is no picture name and is left out", kInsigniaSection, szKey, szValue);
    }
    return names;
}

bool IsInsigniaRegistered(const char* pszName) { return GetInsigniaIndex(pszName) > 0; }

namespace {

// Appends an entry: "Num" first, then the entry, in one settings save.
bool AppendEntry(const char* pszSection, const char* pszKeyFormat, const char* pszValue)
{
    // Uses the stored number, not ReadCount's limited one, so entries beyond the limit are not
    // overwritten. With Num=4 the new entry is c5 and Num becomes 5; a missing or negative number
    // starts at 1.
    const int nCount = int(GetPrivateProfileIntA(pszSection, "Num", 0, GetIniPath()));
    const int nNext = (nCount > 0 ? nCount : 0) + 1;
    char szKey[16];
    std::snprintf(szKey, sizeof szKey, pszKeyFormat, nNext);
    BeginSettingsSave();
    WriteIniInt(pszSection, "Num", nNext);
    WriteIniString(pszSection, szKey, pszValue);
    return EndSettingsSave();
}

// Returns false so that callers can trace and refuse in one statement.
bool RefuseName(const char* pszWhat, const char* pszName)
{
    EngineTrace("%s \"%s\" is not registered: no plain picture name", pszWhat, pszName);
    return false;
}

} // namespace

// The name is normalised before it is checked and stored, so one entry covers every weapon set. A
// name already listed returns true without writing, and its stored id stays even if nId differs.
bool AddCamo(const char* pszName, int nId)
{
    if (!pszName) return false;
    char szName[32];
    std::snprintf(szName, sizeof szName, "%s", NormaliseCamoName(pszName));
    if (!IsRegistryPictureName(szName)) return RefuseName("The camouflage", pszName);
    if (IsCamoRegistered(szName)) return true;
    char szValue[48];
    std::snprintf(szValue, sizeof szValue, "%d,%s", nId, szName);
    return AppendEntry(kCamoSection, "c%d", szValue);
}

// An insignia already listed counts as success and nothing is written.
bool AddInsignia(const char* pszName)
{
    if (!pszName) return false;
    if (!IsRegistryPictureName(pszName)) return RefuseName("The insignia", pszName);
    if (IsInsigniaRegistered(pszName)) return true;
    return AppendEntry(kInsigniaSection, "i%d", pszName);
}

namespace {

const char* GetImportFolder(const char* pszKey)
{
    static char s_szFolder[2][MAX_PATH];
    // Each of the two keys has its own buffer, so both folders can be held at once; a new call for
    // the same key overwrites its text.
    char* psz = s_szFolder[std::strcmp(pszKey, "Camo") == 0 ? 0 : 1];
    char szData[MAX_PATH];
    GetDataFolder(szData);
    // The data folder is the default when the key is missing.
    GetPrivateProfileStringA("Importing", pszKey, szData, psz, MAX_PATH, GetIniPath());
    return psz;
}

// Goes through the folder's .bmp files and compares names without regard to case, so a name with
// another extension is never found.
bool PictureFileExists(const char* pszFolder, const char* pszName)
{
    if (!pszName || !*pszName) return false;
    char szFolder[MAX_PATH];
    GetDataFolder(szFolder);
    AppendPath(szFolder, pszFolder);
    AppendPath(szFolder, "");
    for (const FoundFile& f : FindFiles(szFolder, "*.bmp"))
        if (strcasecmp(f.name.c_str(), pszName) == 0) return true;
    return false;
}

} // namespace

const char* GetCamoImportFolder() { return GetImportFolder("Camo"); }
const char* GetInsigniaImportFolder() { return GetImportFolder("Insignia"); }
void SetCamoImportFolder(const char* pszFolder) { WriteIniString("Importing", "Camo", pszFolder ? pszFolder : ""); }
void SetInsigniaImportFolder(const char* pszFolder) { WriteIniString("Importing", "Insignia", pszFolder ? pszFolder : ""); }
bool CamoFileExists(const char* pszName) { return PictureFileExists("camos", pszName); }
bool InsigniaFileExists(const char* pszName) { return PictureFileExists("logos", pszName); }

// Writes to the file the caller names instead of the game's settings file. Sixteen bytes hold any
// 32-bit number with its sign.
bool WriteIniIntToFile(const char* pszSection, const char* pszKey, int nValue, const char* pszIniFile)
{
    char sz[16];
    std::snprintf(sz, sizeof sz, "%d", nValue);
    return WritePrivateProfileStringA(pszSection, pszKey, sz, pszIniFile) != 0;
}

namespace {

// A whole file of the game's path, at most cbLimit bytes; false when it cannot be read or
// is larger.
bool ReadWholeFile(const char* pszPath, size_t cbLimit, std::vector<char>* pBytes)
{
    std::string host;
    if (!pszPath || !PlatformMapPath(pszPath, &host)) return false;
    std::ifstream in(host, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // The size is tested before the buffer grows, so an oversized file costs no memory.
    if (size < 0 || uint64_t(size) > cbLimit) return false;
    in.seekg(0);
    pBytes->resize(size_t(size));
    // An empty file succeeds with an empty buffer and skips the read.
    return size == 0 || bool(in.read(pBytes->data(), size));
}

} // namespace

// Sums the file's size first and then its contents, carrying the running value from block to
// block. A file that cannot be opened or measured gives 0.
uint32_t ComputeFileChecksum(const char* pszPath)
{
    std::string host;
    if (!pszPath || !PlatformMapPath(pszPath, &host)) return 0;
    std::ifstream in(host, std::ios::binary);
    if (!in) return 0;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return 0;
    in.seekg(0);
    const uint32_t dwSize = uint32_t(size);
    // The size goes in lowest byte first, whatever the machine's byte order: 300 becomes 0x2C,
    // 0x01, 0, 0.
    const uint8_t abSize[4] = {uint8_t(dwSize), uint8_t(dwSize >> 8), uint8_t(dwSize >> 16), uint8_t(dwSize >> 24)};
    uint32_t dwSum = UpdateChecksum(0, abSize, 4, 0);
    char buffer[1024];
    // The last, shorter block makes read fail but still has a count, so it is summed before the
    // loop ends: 2500 bytes go in as 1024, 1024 and 452.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        dwSum = UpdateChecksum(dwSum, buffer, uint32_t(in.gcount()), 0);
        if (!in) break;
    }
    return dwSum;
}

// Adds the file's checksum, the characters of the name and the file's write time, wrapping at 32
// bits. pszName is the name without extension, as it is compared with the stem, case included. A
// null name gives the checksum alone.
uint32_t ComputePictureId(const char* pszPath, const char* pszName, const char* pszFolder)
{
    uint32_t v = ComputeFileChecksum(pszPath);
    if (!pszName) return v;
    // Characters count as signed on every platform: 0xE4 adds -28.
    for (const char* p = pszName; *p; ++p) v += uint32_t(int32_t(static_cast<signed char>(*p)));
    // The folder's pictures, searched without touching the caller's folder.
    for (const FoundFile& f : FindFiles(pszFolder, "*.bmp"))
        if (f.stem == pszName) {
            v += f.dwWriteTime;
            break;
        }
    return v;
}

// Eight hexadecimal digits and ".bmp" make exactly the 12 characters IsRegistryPictureName allows;
// 0x1A2B gives "00001A2B.bmp".
std::string PictureFileName(uint32_t dwId)
{
    char sz[16];
    std::snprintf(sz, sizeof sz, "%08X.bmp", unsigned(dwId));
    return sz;
}

// The name is checked and the source read completely before anything is written, so a refused or
// unreadable picture leaves an existing target as it was.
bool CopyImportedPicture(const char* pszSource, const char* pszNewName, bool bCamo)
{
    if (!IsRegistryPictureName(pszNewName)) {
        EngineTrace("The imported picture is not copied: \"%s\" is no plain picture name", pszNewName ? pszNewName : "");
        return false;
    }
    std::vector<char> bytes;
    if (!ReadWholeFile(pszSource, kMaxImportedPictureBytes, &bytes)) {
        EngineTrace("The imported picture \"%s\" cannot be read (or is larger than %zu bytes)", pszSource ? pszSource : "",
                    kMaxImportedPictureBytes);
        return false;
    }
    char szFolder[MAX_PATH];
    GetDataFolder(szFolder);
    AppendPath(szFolder, bCamo ? "camos" : "logos");
    // The result is ignored because the folder may already exist; if it cannot be created, the
    // write below fails and is traced.
    CreateDirectoryA(szFolder, nullptr);
    char szTarget[MAX_PATH];
    const int nTarget = std::snprintf(szTarget, sizeof szTarget, "%s\\%s", szFolder, pszNewName);
    // A cut path would name a different file, so it is refused.
    if (nTarget < 0 || size_t(nTarget) >= sizeof szTarget) {
        EngineTrace("The imported picture is not copied: the data folder's path is too long");
        return false;
    }
    if (!PlatformReplaceFile(szTarget, bytes.data(), bytes.size())) {
        EngineTrace("The imported picture cannot be written to %s", szTarget);
        return false;
    }
    return true;
}
