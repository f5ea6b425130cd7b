/*
 * Runs a Win32 folder search and returns each entry with its stem, folder flag and write time in
 * Unix seconds.
 */
#include "setup/FolderSearch.h"

#include "win/windows.h"

#include <cstdio>

std::vector<FoundFile> FindFiles(const char* pszFolder, const char* pszWildcard)
{
    std::vector<FoundFile> found;
    char szPattern[MAX_PATH];
    const int n = std::snprintf(szPattern, sizeof szPattern, "%s%s", pszFolder ? pszFolder : "", pszWildcard ? pszWildcard : "");
    // snprintf returns the length it needed, so this catches a cut pattern, which might match the
    // wrong entries.
    if (n < 0 || size_t(n) >= sizeof szPattern) return found;
    WIN32_FIND_DATAA data;
    HANDLE hFind = FindFirstFileA(szPattern, &data);
    if (hFind == INVALID_HANDLE_VALUE) return found;
    do {
        FoundFile f;
        f.name = data.cFileName;
        // "a.b.unt" gives "a.b"; a name without a dot stays whole, because substr accepts npos.
        f.stem = f.name.substr(0, f.name.rfind('.'));
        f.bFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const uint64_t qw = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
        constexpr uint64_t kFrom1601To1970 = 116444736000000000ull;
        // File times count 100-nanosecond steps, ten million a second.
        f.dwWriteTime = uint32_t(qw >= kFrom1601To1970 ? (qw - kFrom1601To1970) / 10000000ull : 0);
        found.push_back(std::move(f));
    } while (FindNextFileA(hFind, &data));
    FindClose(hFind);
    return found;
}
