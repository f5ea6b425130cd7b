#include "PlayerDivision.h"

#include "GameSetup.h"
#include "EngineConfig.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include "win/windows.h"

#include <cstring>

namespace {

int32_t g_nPlayerDivision = -1;
int32_t g_nDivisionOverride = -1;

constexpr DWORD kCareerRecordSize = 20;
constexpr DWORD kQualifyRecordSize = 32;

void CareerPath(char* pszPath, const char* pszName)
{
    GetDataFolder(pszPath);
    AppendPath(pszPath, pszName);
}

// Overlays the file's first cbRecord bytes on the record; a missing or short file leaves
// the rest of the record as it was.
void ReadRecord(const char* pszName, int32_t* pnRecord, DWORD cbRecord)
{
    char szPath[MAX_PATH];
    CareerPath(szPath, pszName);
    HANDLE hFile = CreateFileA(szPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return;
    uint8_t abData[32] = {};
    DWORD cbRead = 0;
    if (!ReadFile(hFile, abData, cbRecord, &cbRead, nullptr)) cbRead = 0;
    CloseHandle(hFile);
    // Little-endian int32 fields: whole fields only.
    for (DWORD i = 0; i + 4 <= cbRead; i += 4) std::memcpy(&pnRecord[i / 4], abData + i, 4);
}

// The fresh career record: division and previous division never set, end ranks 32, country 1.
void ReadCareerRecord(int32_t anRecord[5])
{
    const int32_t anFresh[5] = {-1, -1, 32, 32, 1};
    std::memcpy(anRecord, anFresh, sizeof anFresh);
    ReadRecord("Player.dat", anRecord, kCareerRecordSize);
}

// Writes the whole record beside the file, then puts it in the file's place, so that a
// failed write never leaves a damaged career behind.
bool WriteCareerRecord(const int32_t anRecord[5])
{
    char szPath[MAX_PATH];
    char szTemp[MAX_PATH];
    CareerPath(szPath, "Player.dat");
    CareerPath(szTemp, "Player.dat.new");
    HANDLE hFile = CreateFileA(szTemp, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return false;
    DWORD cbWritten = 0;
    const bool bWritten = WriteFile(hFile, anRecord, kCareerRecordSize, &cbWritten, nullptr) && cbWritten == kCareerRecordSize;
    CloseHandle(hFile);
    if (!bWritten || !MoveFileExA(szTemp, szPath, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(szTemp);
        return false;
    }
    return true;
}

} // namespace

void ReadQualifyRecord(int32_t anRecord[8])
{
    const int32_t anFresh[8] = {0, 0, 0, 0, 5, 0, -1, 0};
    std::memcpy(anRecord, anFresh, sizeof anFresh);
    ReadRecord("Player.qlf", anRecord, kQualifyRecordSize);
}

bool CareerFileExists(const char* pszName)
{
    char szPath[MAX_PATH];
    CareerPath(szPath, pszName);
    const DWORD dwAttributes = GetFileAttributesA(szPath);
    return dwAttributes != INVALID_FILE_ATTRIBUTES && !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

int GetPlayerDivision()
{
    if (g_nPlayerDivision != -1) return g_nPlayerDivision;
    if (g_bNetworkPlay) return g_nPlayerDivision = 1;
    if (g_nDivisionOverride != -1) return g_nPlayerDivision = g_nDivisionOverride;
    int32_t anQualify[8];
    const bool bBootCamp = g_GameSetup.m_Settings.m_nGameFormat == 1;
    if (bBootCamp) ReadQualifyRecord(anQualify);
    if (!bBootCamp || anQualify[5] != 0) {
        int32_t anCareer[5];
        ReadCareerRecord(anCareer);
        g_nPlayerDivision = anCareer[0];
    } else {
        // Still qualifying: the division is the qualifying level.
        g_nPlayerDivision = anQualify[4];
    }
    // Never set (-1), or a value no career can hold (a damaged file): the bottom division.
    if (g_nPlayerDivision < 1 || g_nPlayerDivision > 5) g_nPlayerDivision = 5;
    return g_nPlayerDivision;
}

void ResetDivisionCache() { g_nPlayerDivision = -1; }

bool SetDivisionOverride(int nDivision)
{
    if (nDivision < 1 || nDivision > 5) return false;
    g_nDivisionOverride = nDivision;
    return true;
}

void ClearDivisionOverride() { g_nDivisionOverride = -1; }

bool SetPlayerDivision(int nDivision)
{
    int32_t anCareer[5];
    ReadCareerRecord(anCareer);
    anCareer[0] = nDivision;
    TracePrint(1, "Setting Players Division to: %d", nDivision);
    return WriteCareerRecord(anCareer);
}
