// The camouflage and insignia lists of the game's settings file.
#include "setup/Camouflage.h"

#include "shell/GameText.h"

#include "win/windows.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr const char* kCamoSection = "Camos";
constexpr const char* kInsigniaSection = "Insignias";

// One value of the settings file into a buffer of cbValue bytes; "~" when absent.
void ReadValue(const char* pszSection, const char* pszKey, char* pszValue, DWORD cbValue)
{
    GetPrivateProfileStringA(pszSection, pszKey, "~", pszValue, cbValue, GetIniPath());
}

int ReadCount(const char* pszSection)
{
    const int n = int(GetPrivateProfileIntA(pszSection, "Num", 0, GetIniPath()));
    return n > 0 ? n : 0;
}

struct CamoEntry {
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
    return std::sscanf(szValue, "%d%c%31s", &pEntry->nId, &cSeparator, pEntry->szName) == 3;
}

// The 1-based position of the first entry the test accepts; -1 when none.
template <typename Test>
int FindCamo(Test test, CamoEntry* pFound = nullptr)
{
    const int nCount = ReadCount(kCamoSection);
    for (int k = 1; k <= nCount; ++k) {
        CamoEntry entry;
        if (!ReadCamoEntry(k, &entry) || !test(entry)) continue;
        if (pFound) *pFound = entry;
        return k;
    }
    return -1;
}

int FindCamoByName(const char* pszName, bool bCaseCounts, CamoEntry* pFound)
{
    if (!pszName) return -1;
    const char* pszWanted = NormaliseCamoName(pszName);
    char szWanted[32];
    std::snprintf(szWanted, sizeof szWanted, "%s", pszWanted);
    return FindCamo(
        [&](const CamoEntry& e) {
            return bCaseCounts ? std::strcmp(e.szName, szWanted) == 0 : strcasecmp(e.szName, szWanted) == 0;
        },
        pFound);
}

} // namespace

int GetCamoCount() { return ReadCount(kCamoSection); }

int GetCamoIndex(const char* pszName) { return FindCamoByName(pszName, false, nullptr); }

int GetCamoId(const char* pszName)
{
    CamoEntry found;
    return FindCamoByName(pszName, false, &found) > 0 ? found.nId : -1;
}

int GetCamoIdExact(const char* pszName)
{
    CamoEntry found;
    return FindCamoByName(pszName, true, &found) > 0 ? found.nId : -1;
}

int GetCamoIndexById(int nId)
{
    return FindCamo([nId](const CamoEntry& e) { return e.nId == nId; });
}

const char* GetCamoNameById(int nId)
{
    static char s_szName[32];
    CamoEntry found;
    if (FindCamo([nId](const CamoEntry& e) { return e.nId == nId; }, &found) < 0) return nullptr;
    std::memcpy(s_szName, found.szName, sizeof s_szName);
    return s_szName;
}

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
    return nId >= 1 && nId <= 8 ? s_adwColours[nId - 1] : 0;
}

bool IsChassisTextureName(const char* pszName)
{
    // Characters 3 to 6, counted from 1.
    return pszName && std::strlen(pszName) >= 6 && strncasecmp(pszName + 2, "chas", 4) == 0;
}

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

int GetInsigniaIndex(const char* pszName)
{
    if (!pszName) return -1;
    const int nCount = GetInsigniaCount();
    for (int k = 1; k <= nCount; ++k) {
        char szKey[16], szValue[16];
        std::snprintf(szKey, sizeof szKey, "i%d", k);
        ReadValue(kInsigniaSection, szKey, szValue, sizeof szValue);
        if (strcasecmp(szValue, pszName) == 0) return k;
    }
    return -1;
}

const char* GetInsigniaName(int n)
{
    static char s_szName[13];
    if (n > GetInsigniaCount()) return nullptr;
    char szKey[16];
    std::snprintf(szKey, sizeof szKey, "i%d", n);
    ReadValue(kInsigniaSection, szKey, s_szName, sizeof s_szName);
    return s_szName;
}

bool IsPlainFileName(const char* pszName, const char* pszExtension)
{
    if (!pszName || !pszName[0] || std::strlen(pszName) > 12) return false;
    if (std::strstr(pszName, "..") || std::strpbrk(pszName, "\\/:")) return false;
    const size_t nName = std::strlen(pszName), nExtension = pszExtension ? std::strlen(pszExtension) : 0;
    return nName > nExtension && strcasecmp(pszName + nName - nExtension, pszExtension ? pszExtension : "") == 0;
}

