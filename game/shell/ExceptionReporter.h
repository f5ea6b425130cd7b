// Writes a text report when the game dies of an unhandled exception: appended to
// the program's path with its extension replaced by ".ERR", when the key
// "Exceptions" of section "Config" in "3ZUDE.CFG" beside the program is set.
#pragma once

#include "win/excpt.h"

class CExceptionReporter {
public:
    CExceptionReporter();
    // For tests: reports go beside this program path instead of the running program's.
    explicit CExceptionReporter(const char* pszProgramPath);
    ~CExceptionReporter();

    CExceptionReporter(const CExceptionReporter&) = delete;
    CExceptionReporter& operator=(const CExceptionReporter&) = delete;

    static const char* GetExceptionName(DWORD dwCode);
    static const char* GetReportPath();
    static int AreExceptionReportsEnabled();

private:
    static LONG ExceptionReportFilter(EXCEPTION_POINTERS* pInfo);
    static void WriteReport(EXCEPTION_POINTERS* pInfo);
    static void WriteCallStack(const CONTEXT* pContext);
    static bool GetLogicalAddress(const void* pAddress, char* pszModule, DWORD cchModule,
                                  DWORD* pdwSection, uintptr_t* pOffset);
    static void ReportPrintf(const char* pszFormat, ...);
    void Install(const char* pszProgramPath);
};

// The report path for a program path: the extension replaced by ".ERR", or ".ERR"
// added when the program's file name has none.
void MakeReportPath(const char* pszProgramPath, char* pszReportPath, size_t cchReportPath);
