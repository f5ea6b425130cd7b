// Handles of kernel objects, the last error, tracing and small string helpers.
#include "LayerInternal.h"
#include "win/platform.h"

#include <algorithm>
#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace kv {
namespace {

// Held only around work on the set of handles. CloseHandle lets go of it before it closes and
// deletes an object, so that work does not run under the lock.
std::mutex g_objectLock;
// Never destroyed: a static object of the game that closes its handles on the way out still
// finds the set.
std::set<KernelObject*>& Objects()
{
    // Built on the first call, so a handle registered while other static objects are still being
    // constructed finds the set ready.
    static std::set<KernelObject*>& objects = *new std::set<KernelObject*>;
    return objects;
}

// Each thread has its own, so a failure on one thread does not overwrite the code another is about
// to read.
thread_local DWORD t_lastError = 0;

int g_traceState = -1; // -1: not read from the environment yet

} // namespace

// The handle is the object's address as a KernelObject*, the type LookUpAnyObject casts it back
// to. It counts as valid from here until CloseHandle takes it out of the set.
HANDLE RegisterObject(KernelObject* pObject)
{
    std::lock_guard<std::mutex> lock(g_objectLock);
    Objects().insert(pObject);
    return pObject;
}

// The cast pointer is only looked for in the set, not followed, so a closed or made-up handle
// fails with ERROR_INVALID_HANDLE without a read of its memory. The lock is gone on return: the
// pointer holds only as long as nobody closes the handle.
KernelObject* LookUpAnyObject(HANDLE h)
{
    std::lock_guard<std::mutex> lock(g_objectLock);
    auto* p = static_cast<KernelObject*>(h);
    if (h == nullptr || h == INVALID_HANDLE_VALUE || !Objects().count(p)) {
        t_lastError = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    return p;
}

KernelObject* LookUpObject(HANDLE h, KernelObject::Kind kind)
{
    KernelObject* p = LookUpAnyObject(h);
    if (p && p->kind != kind) {
        t_lastError = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    return p;
}

// Several errno values share one code, so the way back is not unique. FormatMessageA has a text
// for each code returned here; a new one needs its text there too, or it reads as an unknown
// error.
DWORD ErrorFromErrno(int err)
{
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EROFS: case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC: case EDQUOT: case EFBIG: return ERROR_DISK_FULL;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBUSY: case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EIO: return ERROR_WRITE_FAULT;
    default: return ERROR_INVALID_FUNCTION;
    }
}

// Has to come straight after the call that failed, since any library call between them may change
// errno.
BOOL FailWithErrno()
{
    t_lastError = ErrorFromErrno(errno);
    return FALSE;
}

BOOL Fail(DWORD error)
{
    t_lastError = error;
    return FALSE;
}

namespace {

// Writes a line of the layer's to standard error (when bPrint) and shows it to the input
// script's wait.
void WriteLayerLine(bool bPrint, const char* fmt, va_list args)
{
    // Formatting uses up an argument list, so the measuring pass runs on a copy and args stays
    // fresh for the real one.
    va_list measure;
    va_copy(measure, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, measure);
    va_end(measure);
    // One byte more than measured, for the terminator: "abc" measures 3 and gets 4. A format error
    // measures negative and leaves an empty line.
    std::string text(size_t(n > 0 ? n : 0) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), fmt, args);
    if (bPrint) {
        std::fputs("platform: ", stderr);
        std::fputs(text.c_str(), stderr);
        std::fputc('\n', stderr);
    }
    // The wait is shown the bare text, without the prefix and line break, and also when nothing
    // was printed. This takes the wait's lock, which is not recursive, so Trace and Note must not
    // be called with that lock held.
    WatchWrittenText(text.c_str());
}

} // namespace

// Formats nothing unless somebody reads the line: the trace, or a script's wait whose text has not
// come yet.
void Trace(const char* fmt, ...)
{
    const bool bPrint = PlatformTraceOn();
    if (!bPrint && !ScriptWaitsForText()) return;
    va_list args;
    va_start(args, fmt);
    WriteLayerLine(bPrint, fmt, args);
    va_end(args);
}

void Note(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    WriteLayerLine(true, fmt, args);
    va_end(args);
}

int CompareNoCase(const std::string& a, const std::string& b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // The cast keeps bytes above 127 from reaching tolower as negative numbers, for which it
        // is undefined.
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    // With equal beginnings the shorter string comes first: "ab" against "ABC" gives -1.
    return a.size() < b.size() ? -1 : 1;
}

bool EqualNoCase(const std::string& a, const std::string& b) { return a.size() == b.size() && CompareNoCase(a, b) == 0; }

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return s.substr(b, e - b);
}

bool WildcardMatchNoCase(const char* pattern, const char* name)
{
    // Iterative match with one backtrack point for '*'.
    const char* star = nullptr;
    // Where in the name the last '*' stops matching for now; it moves on by one character at each
    // retry.
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' ||
                   (*pattern && std::tolower(static_cast<unsigned char>(*pattern)) ==
                                    std::tolower(static_cast<unsigned char>(*name)))) {
            ++pattern;
            ++name;
        } else if (star) {
            // The last '*' swallows one character more and the rest of the pattern starts over.
            // "*ab" on "aab": 'a' fits, 'b' fails on the second 'a', the star takes the first 'a',
            // and "ab" then fits to the end.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // "*.*" also matches names without a dot, as the old system did.
    if (pattern[0] == '.' && pattern[1] == '*' && pattern[2] == '\0') return true;
    // Pattern left over when the name is used up means no match: "*.txt" on "readme" still holds
    // ".txt" here. "readme.*" on "readme" has already matched above.
    return *pattern == '\0';
}

} // namespace kv

using namespace kv;

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }

BOOL CloseHandle(HANDLE hObject)
{
    KernelObject* p = LookUpAnyObject(hObject);
    if (!p) return FALSE;
    {
        std::lock_guard<std::mutex> lock(g_objectLock);
        // Out of the set before it closes, so that lookups stop finding the object while it is
        // being torn down.
        Objects().erase(p);
    }
    bool ok = p->Close();
    // Deleting the object may change the last error; after a failed Close the caller must see the
    // reason from Close.
    DWORD error = t_lastError;
    delete p;
    if (!ok) t_lastError = error;
    return ok ? TRUE : FALSE;
}

// Overrides the environment; called before the first PlatformTraceOn, it keeps the variable from
// being read at all.
void PlatformSetTrace(bool bOn) { g_traceState = bOn ? 1 : 0; }

bool PlatformTraceOn()
{
    if (g_traceState < 0) {
        const char* env = std::getenv("KOLVANE_TRACE");
        // Unset, empty and "0" mean off; any other value, even "00", means on.
        g_traceState = (env && *env && std::strcmp(env, "0") != 0) ? 1 : 0;
    }
    return g_traceState == 1;
}

void OutputDebugStringA(LPCSTR lpOutputString)
{
    if (!lpOutputString) return;
    // Comes before the trace test, so a script can wait for the program's own output with tracing
    // off.
    WatchWrittenText(lpOutputString);
    if (!PlatformTraceOn()) return;
    std::fputs(lpOutputString, stderr);
    size_t n = std::strlen(lpOutputString);
    if (n == 0 || lpOutputString[n - 1] != '\n') std::fputc('\n', stderr);
}

DWORD FormatMessageA(DWORD dwFlags, LPCVOID, DWORD dwMessageId, DWORD, LPSTR lpBuffer, DWORD nSize, void*)
{
    if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) || !lpBuffer || nSize == 0) {
        t_lastError = ERROR_INVALID_PARAMETER;
        return 0;
    }
    const char* text = nullptr;
    switch (dwMessageId) {
    case ERROR_SUCCESS: text = "The operation completed successfully."; break;
    case ERROR_INVALID_FUNCTION: text = "Incorrect function."; break;
    case ERROR_FILE_NOT_FOUND: text = "The system cannot find the file specified."; break;
    case ERROR_PATH_NOT_FOUND: text = "The system cannot find the path specified."; break;
    case ERROR_TOO_MANY_OPEN_FILES: text = "The system cannot open the file."; break;
    case ERROR_ACCESS_DENIED: text = "Access is denied."; break;
    case ERROR_INVALID_HANDLE: text = "The handle is invalid."; break;
    case ERROR_NOT_ENOUGH_MEMORY: text = "Not enough storage is available to process this command."; break;
    case ERROR_NO_MORE_FILES: text = "There are no more files."; break;
    case ERROR_WRITE_FAULT: text = "The system cannot write to the specified device."; break;
    case ERROR_READ_FAULT: text = "The system cannot read from the specified device."; break;
    case ERROR_SHARING_VIOLATION: text = "The process cannot access the file because it is being used by another process."; break;
    case ERROR_HANDLE_EOF: text = "Reached the end of the file."; break;
    case ERROR_FILE_EXISTS: text = "The file exists."; break;
    case ERROR_INVALID_PARAMETER: text = "The parameter is incorrect."; break;
    case ERROR_DISK_FULL: text = "There is not enough space on the disk."; break;
    case ERROR_INSUFFICIENT_BUFFER: text = "The data area passed to a system call is too small."; break;
    case ERROR_INVALID_NAME: text = "The filename, directory name, or volume label syntax is incorrect."; break;
    case ERROR_DIR_NOT_EMPTY: text = "The directory is not empty."; break;
    case ERROR_BAD_PATHNAME: text = "The specified path is invalid."; break;
    case ERROR_ALREADY_EXISTS: text = "Cannot create a file when that file already exists."; break;
    case ERROR_FILENAME_EXCED_RANGE: text = "The filename or extension is too long."; break;
    case ERROR_FILE_INVALID: text = "The volume for a file has been externally altered so that the opened file is no longer valid."; break;
    default: break;
    }
    // Declared outside the if because text may point into it until the full string is built.
    char unknown[64];
    if (!text) {
        std::snprintf(unknown, sizeof unknown, "Unknown error %u.", dwMessageId);
        text = unknown;
    }
    // The old system ended its texts with a line break.
    std::string full = std::string(text) + "\r\n";
    // The buffer must hold text, line break and terminator, or nothing is written. "Access is
    // denied." needs 17 + 2 + 1 = 20 bytes, and the call then returns 19.
    if (full.size() + 1 > nSize) {
        t_lastError = ERROR_INSUFFICIENT_BUFFER;
        return 0;
    }
    std::memcpy(lpBuffer, full.c_str(), full.size() + 1);
    return DWORD(full.size());
}

int MulDiv(int nNumber, int nNumerator, int nDenominator)
{
    if (nDenominator == 0) return -1;
    // Two 32-bit factors always fit a 64-bit product, so only the quotient can be out of range.
    int64_t product = int64_t(nNumber) * nNumerator;
    // Division cuts towards zero and the remainder takes the product's sign. For -7 * 1 / 2, q is
    // -3 and r is -1; twice 1 reaches 2 and the signs differ, so q becomes -4.
    int64_t q = product / nDenominator;
    int64_t r = product % nDenominator;
    // Rounds half away from zero, as the old call did.
    if (2 * (r < 0 ? -r : r) >= (nDenominator < 0 ? -int64_t(nDenominator) : int64_t(nDenominator)))
        q += ((product < 0) != (nDenominator < 0)) ? -1 : 1;
    if (q > INT32_MAX || q < INT32_MIN) return -1;
    return int(q);
}

int lstrlenA(LPCSTR s) { return s ? int(std::strlen(s)) : 0; }
LPSTR lstrcpyA(LPSTR d, LPCSTR s) { return std::strcpy(d, s); }
// n counts the terminator: "hello" with n = 4 gives "hel". With n of zero or less d stays
// untouched.
LPSTR lstrcpynA(LPSTR d, LPCSTR s, int n)
{
    if (n <= 0) return d;
    int i = 0;
    for (; i < n - 1 && s[i]; ++i) d[i] = s[i];
    d[i] = '\0';
    return d;
}
LPSTR lstrcatA(LPSTR d, LPCSTR s) { return std::strcat(d, s); }
// strcmp promises only a sign, which is narrowed here to -1, 0 or 1.
int lstrcmpA(LPCSTR a, LPCSTR b) { int r = std::strcmp(a, b); return r < 0 ? -1 : (r > 0 ? 1 : 0); }
int lstrcmpiA(LPCSTR a, LPCSTR b) { return CompareNoCase(a, b); }

int wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...)
{
    va_list args;
    va_start(args, lpFmt);
    int n = std::vsnprintf(lpOut, 1025, lpFmt, args);
    va_end(args);
    if (n < 0) { lpOut[0] = '\0'; return 0; }
    // vsnprintf returns the length the whole text would have had; a text of 2000 characters was
    // cut to 1024, and that is the count reported.
    return n > 1024 ? 1024 : n;
}
