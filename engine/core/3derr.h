// Error reporting of the engine: one reporter per DirectX component and one for
// system errors (each traces the name of the code with the source file and line and
// returns the code it was given), descriptive texts for any DirectX code, the error
// context that records the operation tried during display set-up, and ThrowError.
#pragma once

#include <cstdarg>
#include <cstdint>

typedef int32_t HRESULT_T;

HRESULT_T ReportDDError(HRESULT_T hr, const char* pszFile, int nLine);
HRESULT_T ReportDSError(HRESULT_T hr, const char* pszFile, int nLine);
HRESULT_T ReportD3DError(HRESULT_T hr, const char* pszFile, int nLine);
HRESULT_T ReportDIError(HRESULT_T hr, const char* pszFile, int nLine);
// Reports the calling thread's last system error; returns that error code.
int32_t ReportSystemError(const char* pszFile, int nLine);

// Name of a code in one component's table, or null when the table lacks it.
const char* GetDDErrorName(HRESULT_T hr);
const char* GetDSErrorName(HRESULT_T hr);
const char* GetD3DErrorName(HRESULT_T hr);
const char* GetDIErrorName(HRESULT_T hr);

// Descriptive text of any DirectX code (DirectPlay names first, then DirectDraw
// descriptions, then Direct3D names; 1 is "general error").
const char* GetDirectXErrorText(HRESULT_T hr);

// The engine's trace. It goes to the debugger output (shown only when the platform's
// tracing is on) unless a sink is installed (tests and the developer console install
// one); the sink receives one finished line at a time.
typedef void (*EngineTraceSink)(const char* pszLine);
void EngineTrace(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
void SetEngineTraceSink(EngineTraceSink pfnSink);
EngineTraceSink GetEngineTraceSink();

// The program-wide debug trace: empty in the shipped program, routed to the same
// sink as the engine trace while one is installed.
void DebugPrintf(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

// Message box used by the start-up error report; the toolkit installs its own.
// Without one the text goes to stderr and the answer is OK.
typedef int (*ErrorMessageBoxFn)(unsigned int uType, const char* pszText);
void SetErrorMessageBox(ErrorMessageBoxFn pfn);
// A message box of the engine (warnings of the texture loader) through the same box:
// printf-style text, the box's MB_ type; the button chosen.
int EngineMessageBox(unsigned int uType, const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));

class CErrorContext {
public:
    enum {
        MSG_NONE = 10000,
        MSG_FAILED_TO = 10001,
        MSG_VIDEO_MODE = 10002,
        MSG_NO_HICOLOR_MODE = 10003,
    };

    CErrorContext();

    CErrorContext* SetOperation(const char* pszFile, int nLine, const char* pszFormat, ...)
        __attribute__((format(printf, 4, 5)));
    CErrorContext* SetMessage(int nMessage, const char* pszFile, int nLine, ...);
    const char* SetMessageText(int nMessage, const char* pszFile, int nLine, ...);
    void AppendFormat(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void Trace() const;
    // Shows the start-up error message; returns the box's answer.
    int Report() const;

    int m_nMessage;
    char m_szText[1024];
    char m_szFile[260];
    int m_nLine;

private:
    void SetMessageV(int nMessage, const char* pszFile, int nLine, va_list args);
};

extern CErrorContext g_ErrorContext;
// 0 nothing, 1 the text alone, 2 "file(line): text"; nothing in the program changes it.
extern int g_nErrorContextTraceMode;

const char* GetErrorContextText();
const char* GetErrorContextFile();
int GetErrorContextLine();

// Formats into one static buffer of 256 characters (longer texts are cut) and throws a
// pointer to it as a constant character string.
[[noreturn]] void ThrowError(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

// Records the current operation in g_ErrorContext with this file and line.
#define ERROR_CONTEXT_OPERATION(...) g_ErrorContext.SetOperation(__FILE__, __LINE__, __VA_ARGS__)
