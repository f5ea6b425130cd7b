// The debug stream of guarded calls: every write goes straight to the debugger output
// sink, and a guarded call stores its result in g_hrLastError and reports any non-zero
// result in two lines.
#pragma once

#include <cstdint>
#include <string>

struct Vec3;

struct CDebugEndl {};
struct CDebugErrorSeparator {};
extern const CDebugEndl g_DebugEndl;
extern const CDebugErrorSeparator g_DebugErrorSeparator;

class CDebugStream {
public:
    CDebugStream& operator<<(int n);
    CDebugStream& operator<<(const char* psz);
    CDebugStream& operator<<(const std::string& s);
    CDebugStream& operator<<(const CDebugEndl&);
    CDebugStream& operator<<(const CDebugErrorSeparator&);
    CDebugStream& operator<<(const Vec3& v);
};

extern CDebugStream g_DebugStream;
extern int32_t g_hrLastError;

// Formats into a buffer of 2048 characters (at most 2047 written) and writes it once.
int DebugStreamPrintf(CDebugStream& stream, const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));

// Where the debugger output goes: the platform's debugger output unless a sink is installed.
typedef void (*DebugOutputSink)(const char* psz);
void SetDebugOutputSink(DebugOutputSink pfn);
void OutputDebugText(const char* psz);

inline bool ResultFailed(int32_t hr) { return hr != 0; }
void ReportFailedCall(const char* pszPath, int nLine, const char* pszExpression, int32_t hr);

// A guarded call: store the result, report it when it is not zero, go on.
#define GUARDED_CALL(expr)                                                    \
    do {                                                                      \
        g_hrLastError = static_cast<int32_t>(expr);                           \
        if (ResultFailed(g_hrLastError))                                      \
            ReportFailedCall(__FILE__, __LINE__, #expr, g_hrLastError);       \
    } while (0)
