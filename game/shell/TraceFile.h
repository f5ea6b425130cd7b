// Developer diagnostics: the two trace functions (empty in the shipped program), the
// trace file the developer console chooses, and the buffered developer log.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

// Does nothing in the shipped program; call sites exist for developer builds.
void TracePrint(int nLevel, const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));

class CTraceFile {
public:
    CTraceFile() = default;
    virtual ~CTraceFile();
    CTraceFile(const CTraceFile&) = delete;
    CTraceFile& operator=(const CTraceFile&) = delete;

    // Closes first; a null or empty path leaves the file closed.
    void Open(const char* pszPath, bool bAppend);
    void Create(const char* pszPath);
    void Append(const char* pszPath);
    void Close();

    bool IsOpen() const { return m_hFile != 0; }
    const char* GetPath() const { return m_szPath; }
    int32_t GetHandle() const { return m_hFile; }

    int32_t m_hFile = 0;
    char m_szPath[260] = "";
    int32_t m_nLevel = 2;
};

extern CTraceFile g_TraceFile;

class CBugTrace {
public:
    // The log file and the file used when the log file could not be opened; both
    // are game paths ("c:\..." lies in the per-user folder).
    CBugTrace(const char* pszLogFile = "c:\\trace2.txt", const char* pszFallback = "c:\\btrace.txt");
    ~CBugTrace();
    CBugTrace(const CBugTrace&) = delete;
    CBugTrace& operator=(const CBugTrace&) = delete;

    void Printf(uint32_t dwCategory, const char* pszFormat, ...) __attribute__((format(printf, 3, 4)));
    void PrintfDefault(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void Write(uint32_t dwCategory, const char* pszText);
    void Flush();
    void Close();

    // Lines kept while no file can be opened; older ones are dropped beyond this.
    static constexpr size_t kMaxHeldLines = 10000;

    std::FILE* m_pFile = nullptr;
    uint32_t m_dwMask = 1;
    uint32_t m_dwDefaultCategory = 1;
    bool m_bEnabled = true;
    int32_t m_nLimit = 100;
    std::deque<std::string> m_Lines;
    bool m_bNewline = true;
    bool m_bPrefix = true;
    bool m_bDebugger = true;

private:
    void Take(const char* pszText);
    void TakeFormatted(uint32_t dwCategory, const char* pszFormat, va_list args);
    void OpenLogOnce();
    std::string m_strLogFile;
    std::string m_strFallback;
    bool m_bLogTried = false;
};

extern CBugTrace g_BugTrace;

// Opens a game path for writing as text, truncating it, owner-only and never through
// a symbolic link; null when it cannot.
std::FILE* OpenDeveloperFile(const char* pszGamePath);
