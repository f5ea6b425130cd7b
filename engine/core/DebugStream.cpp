// The debug stream and the report of failed guarded calls.
#include "DebugStream.h"

#include "3derr.h"
#include "3dmath.h"

#include "win/windows.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {
// Atomic, so a sink can be installed while other threads are writing. Null means the platform's
// debugger output.
std::atomic<DebugOutputSink> g_pfnDebugSink{nullptr};
}

const CDebugEndl g_DebugEndl{};
const CDebugErrorSeparator g_DebugErrorSeparator{};
CDebugStream g_DebugStream;
int32_t g_hrLastError = 0;

// The release store pairs with the acquire load in OutputDebugText: what was written before
// installing the sink is visible to a thread that calls it.
void SetDebugOutputSink(DebugOutputSink pfn) { g_pfnDebugSink.store(pfn, std::memory_order_release); }

void OutputDebugText(const char* psz)
{
    if (DebugOutputSink sink = g_pfnDebugSink.load(std::memory_order_acquire))
        sink(psz);
    else
        OutputDebugStringA(psz);
}

int DebugStreamPrintf(CDebugStream&, const char* pszFormat, ...)
{
    char szBuffer[2048];
    va_list args;
    va_start(args, pszFormat);
    // Longer text is cut at 2047 characters and still ends in a NUL.
    std::vsnprintf(szBuffer, sizeof(szBuffer), pszFormat, args);
    va_end(args);
    OutputDebugText(szBuffer);
    return 0;
}

CDebugStream& CDebugStream::operator<<(int n)
{
    DebugStreamPrintf(*this, "%d", n);
    return *this;
}

CDebugStream& CDebugStream::operator<<(const char* psz)
{
    // Text goes through "%s", so a percent sign in it is printed and not taken as a format. Null
    // prints as nothing.
    DebugStreamPrintf(*this, "%s", psz ? psz : "");
    return *this;
}

CDebugStream& CDebugStream::operator<<(const std::string& s)
{
    DebugStreamPrintf(*this, "%s", s.c_str());
    return *this;
}

CDebugStream& CDebugStream::operator<<(const CDebugEndl&)
{
    DebugStreamPrintf(*this, "%s", "\n");
    return *this;
}

CDebugStream& CDebugStream::operator<<(const CDebugErrorSeparator&)
{
    DebugStreamPrintf(*this, "%s", "  _  ");
    return *this;
}

CDebugStream& CDebugStream::operator<<(const Vec3& v)
{
    // (1, 2.5, 0) comes out as "1.000000, 2.500000, 0.000000" and a newline, in six separate
    // writes to the sink.
    DebugStreamPrintf(*this, "%f", static_cast<double>(v.x));
    DebugStreamPrintf(*this, "%s", ", ");
    DebugStreamPrintf(*this, "%f", static_cast<double>(v.y));
    DebugStreamPrintf(*this, "%s", ", ");
    DebugStreamPrintf(*this, "%f", static_cast<double>(v.z));
    return *this << g_DebugEndl;
}

void ReportFailedCall(const char* pszPath, int nLine, const char* pszExpression, int32_t hr)
{
    // The code is printed as signed decimal, so 0x80004005 appears as -2147467259.
    g_DebugStream << pszPath << "(" << nLine << "): Error: " << g_DebugErrorSeparator << static_cast<int>(hr)
                  << g_DebugEndl << pszExpression << ": " << GetDirectXErrorText(hr) << g_DebugEndl;
}
