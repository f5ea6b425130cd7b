/*
 * Manages two kinds of diagnostic file. CTraceFile holds a raw handle and its path, for others to
 * write through. CBugTrace filters lines by category, queues them in memory and writes them in
 * batches, opening its file only when first needed. Its printing methods all end in Take, which
 * flushes once the queue passes its limit.
 */
#include "shell/TraceFile.h"
#include "match/MatchGlobals.h"

#include "win/platform.h"
#include "win/windows.h"

#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

CTraceFile g_TraceFile;
CBugTrace g_BugTrace;

namespace {

// The simulation slice shown in the developer log's prefix.
int32_t CurrentSlice() { return g_nAISlice; }

}  // namespace

void TracePrint(int, const char*, ...) {}

CTraceFile::~CTraceFile()
{
    Close();
}

void CTraceFile::Open(const char* pszPath, bool bAppend)
{
    Close();
    if (!pszPath || !pszPath[0]) return;
    if (bAppend)
        Append(pszPath);
    else
        Create(pszPath);
}

// Empties an existing file. If it can't be created, the object stays closed with an empty path, as
// Close has just cleared both.
void CTraceFile::Create(const char* pszPath)
{
    Close();
    HFILE h = _lcreat(pszPath, 0);
    if (h == HFILE_ERROR) return;
    m_hFile = h;
    std::snprintf(m_szPath, sizeof(m_szPath), "%s", pszPath);
}

void CTraceFile::Append(const char* pszPath)
{
    Close();
    // _lopen doesn't create files, so a missing one goes to Create.
    if (GetFileAttributesA(pszPath) == INVALID_FILE_ATTRIBUTES) {
        Create(pszPath);
        return;
    }
    HFILE h = _lopen(pszPath, OF_READWRITE);
    if (h == HFILE_ERROR) return;
    // Origin 2 is the end of the file, so new text follows the old.
    _llseek(h, 0, 2);
    m_hFile = h;
    std::snprintf(m_szPath, sizeof(m_szPath), "%s", pszPath);
}

void CTraceFile::Close()
{
    m_szPath[0] = '\0';
    if (m_hFile) {
        _lclose(m_hFile);
        m_hFile = 0;
    }
}

std::FILE* OpenDeveloperFile(const char* pszGamePath)
{
    std::string host;
    if (!PlatformMapPath(pszGamePath, &host)) return nullptr;
    int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    std::FILE* pFile = ::fdopen(fd, "w");
    // After a successful fdopen, fclose closes the descriptor; only on failure is it still ours to
    // close.
    if (!pFile) ::close(fd);
    return pFile;
}

CBugTrace::CBugTrace(const char* pszLogFile, const char* pszFallback)
    : m_strLogFile(pszLogFile ? pszLogFile : ""), m_strFallback(pszFallback ? pszFallback : "")
{
}

// Lines still queued get a last chance to be written, which may open the file here.
CBugTrace::~CBugTrace()
{
    if (!m_Lines.empty()) Flush();
    if (m_pFile) std::fclose(m_pFile);
    m_pFile = nullptr;
}

// The log file is opened (and truncated) when the first line arrives, not while
// static objects are still being built: the path mapping may not exist yet then.
void CBugTrace::OpenLogOnce()
{
    // The log file is tried once, even if that fails; later flushes turn to the fallback.
    if (m_bLogTried) return;
    m_bLogTried = true;
    if (!m_pFile && !m_strLogFile.empty()) m_pFile = OpenDeveloperFile(m_strLogFile.c_str());
}

void CBugTrace::Take(const char* pszText)
{
    OpenLogOnce();
    std::string line;
    if (m_bPrefix) {
        char szPrefix[32];
        // In slice 37 a line starts with "[37] ".
        std::snprintf(szPrefix, sizeof(szPrefix), "[%d] ", CurrentSlice());
        line = szPrefix;
    }
    line += pszText;
    if (m_bDebugger) OutputDebugStringA(line.c_str());
    m_Lines.push_back(std::move(line));
    while (m_Lines.size() > kMaxHeldLines) m_Lines.pop_front();
    // With the limit at 100, the 101st line triggers the flush. If no file can be opened the lines
    // stay queued, which is why the length is capped above.
    if (m_Lines.size() > static_cast<size_t>(m_nLimit)) Flush();
}

void CBugTrace::Write(uint32_t dwCategory, const char* pszText)
{
    if (!m_bEnabled || !(dwCategory & m_dwMask) || !pszText) return;
    Take(pszText);
}

void CBugTrace::TakeFormatted(uint32_t dwCategory, const char* pszFormat, va_list args)
{
    if (!m_bEnabled || !(dwCategory & m_dwMask) || !pszFormat) return;
    // Longer text is cut to 4095 characters.
    char szBuffer[4096];
    std::vsnprintf(szBuffer, sizeof(szBuffer), pszFormat, args);
    Take(szBuffer);
}

void CBugTrace::Printf(uint32_t dwCategory, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    TakeFormatted(dwCategory, pszFormat, args);
    va_end(args);
}

// The default category must pass the mask too.
void CBugTrace::PrintfDefault(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    TakeFormatted(m_dwDefaultCategory, pszFormat, args);
    va_end(args);
}

// Without a file the queue is kept and the fallback is tried again on the next flush. The lines
// are cleared only after they are written.
void CBugTrace::Flush()
{
    OpenLogOnce();
    if (!m_pFile && !m_strFallback.empty()) m_pFile = OpenDeveloperFile(m_strFallback.c_str());
    if (!m_pFile) return;
    for (const std::string& line : m_Lines) std::fprintf(m_pFile, "%s%s", line.c_str(), m_bNewline ? "\n" : "");
    std::fflush(m_pFile);
    m_Lines.clear();
}

// The log file isn't reopened afterwards, because m_bLogTried stays set; lines that arrive later
// go to the fallback at the next flush.
void CBugTrace::Close()
{
    if (!m_pFile) return;
    Flush();
    std::fclose(m_pFile);
    m_pFile = nullptr;
}
