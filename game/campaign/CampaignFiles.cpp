/*
 * Reads and writes campaign files by name in the data folder and hands out the clock in use. The
 * file functions all get their path from CampaignFilePath. The clock is one shared pointer, which
 * names the built-in clock until SetCampaignClock changes it.
 */
#include "CampaignFiles.h"

#include "EngineConfig.h"

#include "win/windows.h"

#include <cstdio>
#include <ctime>

void CampaignFilePath(char* pszPath, const char* pszName)
{
    GetDataFolder(pszPath);
    AppendPath(pszPath, pszName);
}

bool CampaignFileExists(const char* pszName)
{
    char szPath[MAX_PATH];
    CampaignFilePath(szPath, pszName);
    const DWORD dwAttributes = GetFileAttributesA(szPath);
    return dwAttributes != INVALID_FILE_ATTRIBUTES && !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

int64_t ReadCampaignFile(const char* pszName, void* pData, size_t cbMax, uint64_t* pcbFile)
{
    char szPath[MAX_PATH];
    CampaignFilePath(szPath, pszName);
    HANDLE hFile = CreateFileA(szPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return -1;
    DWORD dwHigh = 0;
    const DWORD dwLow = GetFileSize(hFile, &dwHigh);
    // The whole size is reported apart from the bytes read: a 5000-byte file with cbMax 4096
    // returns 4096 and sets 5000, which shows the caller that the file is longer.
    if (pcbFile) *pcbFile = (uint64_t(dwHigh) << 32) | dwLow;
    DWORD cbRead = 0;
    // A failed read counts as 0 bytes, which keeps it distinct from the -1 of a file that did not
    // open.
    if (!ReadFile(hFile, pData, DWORD(cbMax), &cbRead, nullptr)) cbRead = 0;
    CloseHandle(hFile);
    return cbRead;
}

bool WriteCampaignFile(const char* pszName, const void* pData, size_t cbData)
{
    char szPath[MAX_PATH];
    char szTemp[MAX_PATH + 8];
    CampaignFilePath(szPath, pszName);
    std::snprintf(szTemp, sizeof szTemp, "%s.new", szPath);
    HANDLE hFile = CreateFileA(szTemp, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return false;
    DWORD cbWritten = 0;
    const bool bWritten = WriteFile(hFile, pData, DWORD(cbData), &cbWritten, nullptr) && cbWritten == cbData;
    // The handle must be closed before the move: it was opened without delete sharing, and Windows
    // would refuse to rename the file.
    CloseHandle(hFile);
    if (!bWritten || !MoveFileExA(szTemp, szPath, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(szTemp);
        return false;
    }
    return true;
}

uint32_t CCampaignClock::GetTicks() { return timeGetTime(); }

void CCampaignClock::GetLocalTime(int* pnSeconds, int* pnMinutes)
{
    const std::time_t now = std::time(nullptr);
    std::tm when {};
    localtime_r(&now, &when);
    *pnSeconds = when.tm_sec;
    *pnMinutes = when.tm_min;
}

namespace {
CCampaignClock s_systemClock;
CCampaignClock* s_pClock = &s_systemClock;
} // namespace

CCampaignClock& GetCampaignClock() { return *s_pClock; }
// The pointer is kept, not owned, so a replacement clock must live until another one, or null, is
// set.
void SetCampaignClock(CCampaignClock* pClock) { s_pClock = pClock ? pClock : &s_systemClock; }
