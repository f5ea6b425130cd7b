/*
 * Keeps a table of numbered strings in memory and reads and writes the keys of one INI file.
 * LoadGameText clears the table, derives the library path from the configured models folder and
 * stores one line per entry, so a line's position in the member is its index. Entries are heap
 * copies owned by the table: a pointer from GetGameText lasts only until that entry is set again
 * or the table is freed. The INI helpers share the path from GetIniPath, and a failed write ends
 * in ReportSettingsNotSaved.
 */
#include "shell/GameText.h"

#include "gui/MessageBox.h"

#include "3derr.h"
#include "DataLibrary.h"
#include "EngineConfig.h"
#include "ShellServices.h"
#include "win/platform.h"
#include "win/windows.h"

#include <cstring>

char* g_GameText[kGameTextCount];

namespace {

const char kBlank[] = " ";

// Kept in step with the starter text table.
struct BuiltInText {
    int nIndex;
    const char* pszText;
};
const BuiltInText kBuiltInTexts[] = {
    {154, "Could not open the data libraries."},
    {155, "Could not open the menu library."},
};

// An empty string counts as blank too; a tab does not.
bool IsBlank(const char* psz)
{
    for (; *psz; ++psz)
        if (*psz != ' ') return false;
    return true;
}

void CopyText(char* pszOut, size_t cbOut, const char* pszIn)
{
    std::snprintf(pszOut, cbOut, "%s", pszIn);
}

}  // namespace

bool GetMenuLibraryPath(const char* pszModels, char* pszOut, size_t cbOut)
{
    if (cbOut) pszOut[0] = '\0';
    // The extension helper works on a full path buffer.
    if (!pszModels || cbOut < 260) return false;
    const char* pszLastM = std::strrchr(pszModels, 'm');
    if (!pszLastM) return false;
    // For ".\models" the last "m" is at index 2, so ".\" is kept and the name becomes ".\mm" plus
    // the extension. The search is case-sensitive: ".\MODELS" has no match.
    size_t nKeep = static_cast<size_t>(pszLastM - pszModels);
    // Room for "mm", the extension and the terminator.
    if (nKeep + 2 + 5 >= 260) return false;
    std::memcpy(pszOut, pszModels, nKeep);
    std::memcpy(pszOut + nKeep, "mm", 3);
    AppendLibraryExtension(pszOut);
    return true;
}

int ReadTextLine(std::FILE* pFile, char* pszBuffer, int32_t* pnCount, int32_t nLimit)
{
    int nLength = 0;
    // The byte limit keeps the read inside the member, as the stream itself may run on past it.
    // The count carries over from call to call.
    while (*pnCount < nLimit) {
        int c = std::fgetc(pFile);
        if (c == EOF) break;
        ++*pnCount;
        if (c == '\n') {
            pszBuffer[nLength] = '\0';
            return 1;
        }
        if (c != '\r' && nLength < kGameTextLineLength) pszBuffer[nLength++] = static_cast<char>(c);
    }
    pszBuffer[nLength] = '\0';
    return 0;
}

void SetGameText(int nIndex, const char* pszText)
{
    if (nIndex < 0 || nIndex >= kGameTextCount || !pszText) return;
    size_t n = std::strlen(pszText);
    // The copy is made before the old entry is deleted, so pszText may point at that same entry.
    char* pszCopy = new char[n + 1];
    std::memcpy(pszCopy, pszText, n + 1);
    delete[] g_GameText[nIndex];
    g_GameText[nIndex] = pszCopy;
}

void FreeGameText()
{
    for (char*& pszEntry : g_GameText) {
        delete[] pszEntry;
        pszEntry = nullptr;
    }
}

const char* GetGameText(int nIndex)
{
    if (nIndex < 0 || nIndex >= kGameTextCount || !g_GameText[nIndex]) return kBlank;
    return g_GameText[nIndex];
}

const char* GetGameTextOrBuiltIn(int nIndex)
{
    const char* pszText = GetGameText(nIndex);
    if (!IsBlank(pszText)) return pszText;
    for (const BuiltInText& builtIn : kBuiltInTexts)
        if (builtIn.nIndex == nIndex) return builtIn.pszText;
    return pszText;
}

int LoadGameText()
{
    FreeGameText();
    int nLines = 0;
    int nResult = 0;

    char szConfig[260];
    char szModels[260] = "";
    if (GetEngineConfigPath(szConfig) && szConfig[0])
        GetPrivateProfileStringA("Config", "Models", ".\\models", szModels, sizeof(szModels), szConfig);
    else
        CopyText(szModels, sizeof(szModels), ".\\models");

    char szLibrary[260];
    if (GetMenuLibraryPath(szModels, szLibrary, sizeof(szLibrary))) {
        CDataLibrary library;
        if (library.Open(szLibrary)) {
            nResult = 1;
            if (std::FILE* pFile = library.Seek("gtext.txt")) {
                int32_t nCount = 0;
                int32_t nLimit = static_cast<int32_t>(library.GetCurrentSize());
                char szLine[kGameTextLineLength + 1];
                // Lines beyond the table's size are still read but dropped, so nLines never
                // exceeds kGameTextCount.
                while (ReadTextLine(pFile, szLine, &nCount, nLimit)) {
                    if (nLines < kGameTextCount) SetGameText(nLines++, szLine);
                }
                library.FreeMember();
            }
            library.Close();
        }
    }
    // A missing library or member leaves no entry empty: callers ask by number.
    for (int i = nLines; i < kGameTextCount; ++i) SetGameText(i, kBlank);
    return nResult;
}

const char* GetIniPath()
{
    static char s_szPath[260];
    GetDataFolder(s_szPath);
    AppendPath(s_szPath, "KOLVANE.INI");
    return s_szPath;
}

const char* ReadIniString(const char* pszSection, const char* pszKey, const char* pszDefault)
{
    // One static buffer serves every call: the next read overwrites the value, so a caller that
    // keeps it must copy it.
    static char s_szValue[260];
    GetPrivateProfileStringA(pszSection, pszKey, pszDefault, s_szValue, sizeof(s_szValue), GetIniPath());
    return s_szValue;
}

void WriteIniString(const char* pszSection, const char* pszKey, const char* pszValue)
{
    if (!WritePrivateProfileStringA(pszSection, pszKey, pszValue, GetIniPath()))
        ReportSettingsNotSaved();
}

void BeginSettingsSave() { PlatformBeginSettingsBatch(); }

bool EndSettingsSave()
{
    if (PlatformEndSettingsBatch())
        return true;
    ReportSettingsNotSaved();
    return false;
}

void ReportSettingsNotSaved()
{
    static bool s_bTold = false;
    // The error code is fetched before anything else here can replace it.
    EngineTrace("Settings could not be saved (error %u)", unsigned(GetLastError()));
    if (s_bTold)
        return;
    // Set before the box opens, so another failed write while it is showing cannot open a second
    // one.
    s_bTold = true;
    ShowMessageBox(g_hwndMain, MB_OK | MB_ICONEXCLAMATION,
                   "Your settings could not be saved: a settings file or its folder may be read-only, or the "
                   "disk may be full. The game goes on with your changes until it ends.");
}

// The result is unsigned: a default of -1 comes back as 4294967295 until the caller converts it to
// a signed type.
uint32_t ReadIniInt(const char* pszSection, const char* pszKey, int nDefault)
{
    return GetPrivateProfileIntA(pszSection, pszKey, nDefault, GetIniPath());
}

void WriteIniInt(const char* pszSection, const char* pszKey, int nValue)
{
    char szValue[32];
    std::snprintf(szValue, sizeof(szValue), "%d", nValue);
    WriteIniString(pszSection, pszKey, szValue);
}
