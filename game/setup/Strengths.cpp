/*
 * Turns the text of one library member into a fixed table of whole numbers from 0 to 100.
 * ReadStrengths finds and opens the library, then hands the member's bytes and their size to
 * ParseStrengths, which touches no file and works on plain memory. Both clear the table before
 * anything can fail, so a missing library, a missing member or a short text leaves zeros and no
 * stale values.
 */
#include "setup/Strengths.h"

#include "shell/GameText.h"

#include "3derr.h"
#include "DataLibrary.h"
#include "EngineConfig.h"

#include "win/windows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

int ParseStrengths(const char* pData, size_t cbData, StrengthTable* pTable)
{
    std::memset(*pTable, 0, sizeof *pTable);
    int nClamped = 0;
    size_t at = 0;
    for (int nRow = 0; nRow < kStrengthRows && pData && at < cbData; ++nRow) {
        // One line: at most 1023 characters are kept, carriage returns dropped.
        char szLine[kStrengthLineChars + 1];
        size_t n = 0;
        while (at < cbData && pData[at] != '\n') {
            if (pData[at] != '\r' && n < kStrengthLineChars) szLine[n++] = pData[at];
            ++at;
        }
        // Steps over the line feed. When the last line has none, the position ends one past the
        // size, which the row loop's test still stops on.
        ++at;
        szLine[n] = '\0';
        char* p = szLine;
        for (int v = 0; v < kStrengthValues; ++v) {
            while (*p == ' ' || *p == '\t') ++p;
            if (!*p) break;
            char* pToken = p;
            while (*p && *p != ' ' && *p != '\t') ++p;
            const char cEnd = *p;
            *p = '\0';
            // A token that is no number gives 0, "12abc" gives 12, and a number too long for the
            // type saturates, so the clamp still sees it as out of range.
            const long long nValue = std::strtoll(pToken, nullptr, 10);
            *p = cEnd;
            const int32_t nClampedValue = int32_t(std::clamp<long long>(nValue, 0, 100));
            // A token of 250 is stored as 100 and counted once; 100 itself is not counted.
            if (nClampedValue != nValue) ++nClamped;
            (*pTable)[nRow][v] = nClampedValue;
        }
    }
    return nClamped;
}

void ReadStrengths(StrengthTable* pTable)
{
    std::memset(*pTable, 0, sizeof *pTable);
    char szPath[MAX_PATH];
    GetDataFolder(szPath);
    AppendPath(szPath, "compnent.qbl");
    CDataLibrary library;
    if (!library.Open(szPath)) {
        EngineTrace("failed to open: %s", szPath);
        return;
    }
    const char* pData = static_cast<const char*>(library.ReadMember("strengths.dat"));
    if (!pData) return;
    const int nClamped = ParseStrengths(pData, library.GetCurrentSize(), pTable);
    library.FreeMember();
    if (nClamped) EngineTrace("strengths.dat: %d values outside 0..100 were clamped", nClamped);
}

