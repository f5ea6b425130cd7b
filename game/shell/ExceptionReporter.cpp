// The crash reporter. Everything the filter does is safe inside a signal handler:
// no allocation, no stdio, no locks; the text is formatted by a small formatter of
// its own and written with write().
#include "ExceptionReporter.h"

#include "gui/ProgramVersion.h"

#include <cstdarg>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The filter that was in force before Install; the report filter passes the exception on to it,
// and the destructor puts it back.
LPTOP_LEVEL_EXCEPTION_FILTER g_pPreviousFilter = nullptr;
// The paths are worked out in Install, ahead of any crash, so the filter only has to open them.
char g_szReportPath[4096];
char g_szConfigPath[4096];
char g_szConfigPathLower[4096];
// Open only while the filter writes a report and -1 otherwise; ReportPrintf takes -1 as the sign
// to do nothing.
int g_hReportFile = -1;
int g_nInstalled = 0;

// ---- A formatter for the report: %s %c %d %u %x %X with '0', '-', width, 'l', 'll'.
struct OutBuffer {
    char* p;
    size_t size;
    size_t used;
    void Put(char c)
    {
        // One byte is always held back for the terminator; characters beyond that are dropped
        // without an error.
        if (used + 1 < size) p[used++] = c;
    }
};

// Digits are produced from the lowest up and then put out in reverse. The caller passes the
// magnitude and the sign apart. Left alignment pads with spaces after the number, even when zero
// padding was asked for too.
void PutUnsigned(OutBuffer& out, unsigned long long value, unsigned base, bool upper, int width, bool zero, bool left,
                 bool negative)
{
    char digits[32];
    int n = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // The loop body runs at least once so that 0 prints as "0". Sixty-four bits need at most 20
    // decimal digits, so the limit of 30 leaves room in the array for the sign.
    do {
        digits[n++] = set[value % base];
        value /= base;
    } while (value && n < 30);
    if (negative) digits[n++] = '-';
    int pad = width > n ? width - n : 0;
    if (!left) {
        // With zero padding the sign has to come before the zeros: -5 at width 4 is held as "5-"
        // with a pad of 2, the sign goes out first and is taken off the count, and the result is
        // "-005".
        if (zero && negative) { out.Put('-'); --n; }
        for (int i = 0; i < pad; ++i) out.Put(zero ? '0' : ' ');
    }
    while (n > 0) out.Put(digits[--n]);
    if (left)
        for (int i = 0; i < pad; ++i) out.Put(' ');
}

// Handles only the conversions named above; there is no precision and no floating point. The
// number of l's must match the argument's type, because it decides how much va_arg takes and a
// mismatch would upset the arguments that follow.
void FormatV(OutBuffer& out, const char* format, va_list args)
{
    for (const char* f = format; *f; ++f) {
        if (*f != '%') { out.Put(*f); continue; }
        ++f;
        bool zero = false, left = false;
        for (;; ++f) {
            if (*f == '0') zero = true;
            else if (*f == '-') left = true;
            else break;
        }
        int width = 0;
        while (*f >= '0' && *f <= '9') width = width * 10 + (*f++ - '0');
        int longs = 0;
        while (*f == 'l') { ++longs; ++f; }
        switch (*f) {
        case 's': {
            const char* s = va_arg(args, const char*);
            if (!s) s = "(null)";
            int len = int(std::strlen(s));
            if (!left) for (int i = len; i < width; ++i) out.Put(' ');
            for (const char* c = s; *c; ++c) out.Put(*c);
            if (left) for (int i = len; i < width; ++i) out.Put(' ');
            break;
        }
        case 'c': out.Put(char(va_arg(args, int))); break;
        case 'd': case 'i': {
            long long v = longs >= 2 ? va_arg(args, long long) : longs == 1 ? va_arg(args, long) : va_arg(args, int);
            bool negative = v < 0;
            // Negating through unsigned arithmetic also works for the lowest long long, whose
            // positive counterpart does not fit the signed type.
            unsigned long long magnitude = negative ? 0ull - (unsigned long long)v : (unsigned long long)v;
            PutUnsigned(out, magnitude, 10, false, width, zero, left, negative);
            break;
        }
        case 'u': case 'x': case 'X': {
            unsigned long long v = longs >= 2 ? va_arg(args, unsigned long long)
                                 : longs == 1 ? va_arg(args, unsigned long) : va_arg(args, unsigned);
            PutUnsigned(out, v, *f == 'u' ? 10 : 16, *f == 'X', width, zero, left, false);
            break;
        }
        case '%': out.Put('%'); break;
        // A format that ends in a lone "%" steps back one character, so that the loop's own
        // increment lands on the terminator and not past it.
        case '\0': --f; break;
        default: out.Put('%'); out.Put(*f); break;
        }
    }
    if (out.size) out.p[out.used < out.size ? out.used : out.size - 1] = '\0';
}

// write may take only part of the text, so the loop goes on with the remainder; an error or a zero
// result gives up.
void WriteAll(int fd, const char* text, size_t n)
{
    while (n > 0) {
        ssize_t done = write(fd, text, n);
        if (done <= 0) return;
        text += done;
        n -= size_t(done);
    }
}

// The time as the C runtime's ctime prints it, "Wed Jan 02 02:03:55 1980\n", in UTC:
// local time zones cannot be read safely inside a signal handler.
void FormatTime(time_t now, char* text, size_t size)
{
    // The list starts at Thursday because day 0, 1970-01-01, was one.
    static const char* const days[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    long long seconds = (long long)now;
    long long dayCount = seconds / 86400;
    long long rest = seconds % 86400;
    // Division in C++ rounds towards zero, so times before 1970 need this step down: -1 second
    // becomes day -1 with 86399 seconds left, the last second of 1969-12-31. The weekday below is
    // brought into 0 to 6 for the same reason.
    if (rest < 0) { rest += 86400; --dayCount; }
    int weekday = int(((dayCount % 7) + 7) % 7);
    // Civil date from days since 1970-01-01.
    long long z = dayCount + 719468;
    // Days are now counted from 1 March of year 0, in eras of 400 years or 146097 days. A year
    // that begins in March has its leap day at the very end, so no month's offset depends on it.
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long year = yoe + era * 400;
    // For 1980-01-02, day 3653 since 1970, the count is 723121: era 4, day 138733 of the era, year
    // 379 of it and so 1979, day 307 of that year.
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // The fraction 153/5 spreads the 30 and 31 day months from March on. Day 307 gives month index
    // 10, day 2 and month 1.
    long long mp = (5 * doy + 2) / 153;
    int day = int(doy - (153 * mp + 2) / 5 + 1);
    int month = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the March-based year, so they belong to the next calendar year:
    // 1979 becomes 1980 in the example.
    if (month <= 2) ++year;
    OutBuffer out{text, size, 0};
    auto put2 = [&](int v) { out.Put(char('0' + v / 10)); out.Put(char('0' + v % 10)); };
    for (const char* c = days[weekday]; *c; ++c) out.Put(*c);
    out.Put(' ');
    for (const char* c = months[month - 1]; *c; ++c) out.Put(*c);
    out.Put(' ');
    put2(day);
    out.Put(' ');
    put2(int(rest / 3600));
    out.Put(':');
    put2(int(rest / 60 % 60));
    out.Put(':');
    put2(int(rest % 60));
    out.Put(' ');
    PutUnsigned(out, (unsigned long long)year, 10, false, 4, true, false, false);
    out.Put('\n');
    text[out.used < size ? out.used : size - 1] = '\0';
}

// Folds ASCII letters only and asks no locale. Both texts must have n readable characters; the
// callers compare the lengths first.
bool EqualNoCase(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The integer key "Exceptions" of section "Config", by the private-profile rules:
// names without case, leading blanks skipped, the value's leading digits, default 0.
// -1 when there is no settings file: only a regular file counts, and nothing here may
// wait (a pipe or a device of that name would hold the crash handler for good).
int ReadExceptionsKey(const char* pszPath)
{
    int fd = open(pszPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    // The kind of file is checked on the opened descriptor, so the answer is about the very file
    // that is read.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    // Static, so that 16 KB do not land on the stack the handler runs on. Only the first 16383
    // bytes of the file are looked at.
    static char text[16384];
    ssize_t n = read(fd, text, sizeof(text) - 1);
    close(fd);
    // A file that is empty or cannot be read counts as present without the key, so the result is 0
    // and not -1.
    if (n <= 0) return 0;
    text[n] = '\0';
    bool inConfig = false;
    // A blank line does not end the loop: its first character is still the line feed when it is
    // tested. After the last line next is null.
    for (char* line = text; line && *line;) {
        char* next = std::strchr(line, '\n');
        if (next) *next++ = '\0';
        while (*line == ' ' || *line == '\t') ++line;
        size_t len = std::strlen(line);
        while (len && (line[len - 1] == '\r' || line[len - 1] == ' ' || line[len - 1] == '\t')) line[--len] = '\0';
        if (line[0] == '[') {
            char* close = std::strchr(line, ']');
            // The name between the brackets must be exactly six characters long, so "[config]"
            // opens the section and "[Config2]" closes it. Any other heading ends the section as
            // well.
            inConfig = close && size_t(close - line - 1) == 6 && EqualNoCase(line + 1, "Config", 6);
        } else if (inConfig) {
            char* eq = std::strchr(line, '=');
            if (eq) {
                // Blanks before the sign are not part of the key, which lets "Exceptions = 1"
                // match with its ten letters. The first matching key decides, and later ones are
                // not read.
                char* keyEnd = eq;
                while (keyEnd > line && (keyEnd[-1] == ' ' || keyEnd[-1] == '\t')) --keyEnd;
                if (size_t(keyEnd - line) == 10 && EqualNoCase(line, "Exceptions", 10)) {
                    const char* v = eq + 1;
                    while (*v == ' ' || *v == '\t') ++v;
                    bool negative = *v == '-';
                    if (*v == '-' || *v == '+') ++v;
                    long long value = 0;
                    while (*v >= '0' && *v <= '9' && value < 0x7FFFFFFF) value = value * 10 + (*v++ - '0');
                    return int(negative ? -value : value);
                }
            }
        }
        line = next;
    }
    return 0;
}

// Cuts a text that is too long and always terminates; size must be at least 1.
void CopyBounded(char* to, size_t size, const char* from)
{
    size_t n = std::strlen(from);
    if (n >= size) n = size - 1;
    std::memcpy(to, from, n);
    to[n] = '\0';
}

} // namespace

void MakeReportPath(const char* pszProgramPath, char* pszReportPath, size_t cchReportPath)
{
    CopyBounded(pszReportPath, cchReportPath, pszProgramPath);
    // Only a dot in the file name starts an extension; one in a folder name does not.
    char* name = std::strrchr(pszReportPath, '/');
    name = name ? name + 1 : pszReportPath;
    char* dot = std::strrchr(name, '.');
    // "/games/prog.exe" is cut at its dot and becomes "/games/prog.ERR"; "/games.d/prog" has no
    // dot in its file name and gets the extension added at the end.
    size_t at = dot ? size_t(dot - pszReportPath) : std::strlen(pszReportPath);
    // The extension and its terminator take five bytes. A path that leaves less room loses its
    // tail, so the extension still fits whole.
    if (at + 5 > cchReportPath) at = cchReportPath > 5 ? cchReportPath - 5 : 0;
    CopyBounded(pszReportPath + at, cchReportPath - at, ".ERR");
}

CExceptionReporter::CExceptionReporter() { Install(GetProgramPath()); }

CExceptionReporter::CExceptionReporter(const char* pszProgramPath) { Install(pszProgramPath); }

// Fills the shared paths before it registers the filter, because an exception may call the filter
// from that moment on. The filter is a static function without an object, which is why its data
// live in the globals above.
void CExceptionReporter::Install(const char* pszProgramPath)
{
    MakeReportPath(pszProgramPath, g_szReportPath, sizeof(g_szReportPath));
    // "3ZUDE.CFG" in the program's folder; the lower-case name too, for folders
    // copied from a file system that ignored case.
    CopyBounded(g_szConfigPath, sizeof(g_szConfigPath), pszProgramPath);
    char* slash = std::strrchr(g_szConfigPath, '/');
    // The length of the folder with its slash. Without a slash it is 0, and the bare name is then
    // looked up in the working directory.
    size_t folder = slash ? size_t(slash - g_szConfigPath + 1) : 0;
    CopyBounded(g_szConfigPath + folder, sizeof(g_szConfigPath) - folder, "3ZUDE.CFG");
    CopyBounded(g_szConfigPathLower, sizeof(g_szConfigPathLower), g_szConfigPath);
    CopyBounded(g_szConfigPathLower + folder, sizeof(g_szConfigPathLower) - folder, "3zude.cfg");
    g_pPreviousFilter = SetUnhandledExceptionFilter(&CExceptionReporter::ExceptionReportFilter);
    ++g_nInstalled;
}

// Hands control back to the filter that was in force at Install.
CExceptionReporter::~CExceptionReporter()
{
    SetUnhandledExceptionFilter(g_pPreviousFilter);
    g_pPreviousFilter = nullptr;
    --g_nInstalled;
}

const char* CExceptionReporter::GetReportPath() { return g_szReportPath; }

// The settings are read anew at each call, so an edit counts without a restart. The lower-case
// name is tried only after a negative result, and with neither file the reports are off.
int CExceptionReporter::AreExceptionReportsEnabled()
{
    int value = ReadExceptionsKey(g_szConfigPath);
    if (value < 0) value = ReadExceptionsKey(g_szConfigPathLower);
    return value < 0 ? 0 : value;
}

// Returns constant strings, so it allocates nothing and the caller has nothing to free.
const char* CExceptionReporter::GetExceptionName(DWORD dwCode)
{
    switch (dwCode) {
    case EXCEPTION_GUARD_PAGE: return "GUARD_PAGE";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "DATATYPE_MISALIGNMENT";
    case EXCEPTION_BREAKPOINT: return "BREAKPOINT";
    case EXCEPTION_SINGLE_STEP: return "SINGLE_STEP";
    case EXCEPTION_ACCESS_VIOLATION: return "ACCESS_VIOLATION";
    case EXCEPTION_IN_PAGE_ERROR: return "IN_PAGE_ERROR";
    case EXCEPTION_INVALID_HANDLE: return "INVALID_HANDLE";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "ILLEGAL_INSTRUCTION";
    case EXCEPTION_NONCONTINUABLE_EXCEPTION: return "NONCONTINUABLE_EXCEPTION";
    case EXCEPTION_INVALID_DISPOSITION: return "INVALID_DISPOSITION";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "ARRAY_BOUNDS_EXCEEDED";
    case EXCEPTION_FLT_DENORMAL_OPERAND: return "FLT_DENORMAL_OPERAND";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: return "FLT_DIVIDE_BY_ZERO";
    case EXCEPTION_FLT_INEXACT_RESULT: return "FLT_INEXACT_RESULT";
    case EXCEPTION_FLT_INVALID_OPERATION: return "FLT_INVALID_OPERATION";
    case EXCEPTION_FLT_OVERFLOW: return "FLT_OVERFLOW";
    case EXCEPTION_FLT_STACK_CHECK: return "FLT_STACK_CHECK";
    case EXCEPTION_FLT_UNDERFLOW: return "FLT_UNDERFLOW";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "INT_DIVIDE_BY_ZERO";
    case EXCEPTION_INT_OVERFLOW: return "INT_OVERFLOW";
    case EXCEPTION_PRIV_INSTRUCTION: return "PRIV_INSTRUCTION";
    case EXCEPTION_STACK_OVERFLOW: return "STACK_OVERFLOW";
    // No system message table stands behind other codes here.
    default: return "unknown exception";
    }
}

// Each call formats at most 1023 characters and writes them at once. What was reported before a
// second fault has therefore already been handed to the system.
void CExceptionReporter::ReportPrintf(const char* pszFormat, ...)
{
    if (g_hReportFile < 0) return;
    char piece[1024];
    OutBuffer out{piece, sizeof(piece), 0};
    va_list args;
    va_start(args, pszFormat);
    FormatV(out, pszFormat, args);
    va_end(args);
    WriteAll(g_hReportFile, piece, out.used < sizeof(piece) ? out.used : sizeof(piece) - 1);
}

bool CExceptionReporter::GetLogicalAddress(const void* pAddress, char* pszModule, DWORD cchModule,
                                           DWORD* pdwSection, uintptr_t* pOffset)
{
    return GetModuleSegmentOfAddress(pAddress, pszModule, cchModule, pdwSection, pOffset);
}

// Follows the chain of saved frame pointers from the registers of the fault. It works as far as
// the code on the stack keeps RBP as its frame pointer, and ends at the first frame that does not
// look like one.
void CExceptionReporter::WriteCallStack(const CONTEXT* pContext)
{
    ReportPrintf("\nCall stack:\n");
    ReportPrintf("Address   Frame     Logical addr  Module\n");
    uintptr_t pc = uintptr_t(pContext->Rip);
    uintptr_t frame = uintptr_t(pContext->Rbp);
    // The cap keeps a runaway recursion from filling the report.
    for (int depth = 0; depth < 256; ++depth) {
        char module[512];
        DWORD section = 0;
        uintptr_t offset = 0;
        if (!GetLogicalAddress(reinterpret_cast<const void*>(pc), module, sizeof(module), &section, &offset))
            CopyBounded(module, sizeof(module), "(unknown module)");
        // The line is written before the frame is examined, so the faulting address appears even
        // when RBP is useless. The widths are minimums: a longer 64-bit address is printed in full
        // and pushes the columns to the right.
        ReportPrintf("%08llX  %08llX  %04X:%08llX %s\n", (unsigned long long)pc, (unsigned long long)frame,
                     unsigned(section), (unsigned long long)offset, module);
        // The caller's frame: the saved frame pointer at [frame], the return address after it.
        if (frame == 0 || (frame & (sizeof(void*) - 1)) != 0) break;
        // The frame may be damaged by the very fault being reported, and reading it unchecked
        // could fault again inside the handler.
        if (!IsReadableMemory(reinterpret_cast<const void*>(frame), 2 * sizeof(void*))) break;
        const uintptr_t* words = reinterpret_cast<const uintptr_t*>(frame);
        uintptr_t nextFrame = words[0];
        uintptr_t returnAddress = words[1];
        // The stack grows downwards, so a caller's frame must lie higher. Demanding that also
        // rules out loops in a damaged chain, and a saved pointer of 0 ends the walk here.
        if (nextFrame <= frame || (nextFrame & (sizeof(void*) - 1)) != 0) break;
        if (!IsReadableMemory(reinterpret_cast<const void*>(nextFrame), 2 * sizeof(void*))) break;
        pc = returnAddress;
        frame = nextFrame;
    }
}

// Writes one report from top to bottom through ReportPrintf, so g_hReportFile must be open. The
// call stack comes last because it reads memory that the fault may have damaged; the header and
// registers are out by then.
void CExceptionReporter::WriteReport(EXCEPTION_POINTERS* pInfo)
{
    const EXCEPTION_RECORD* record = pInfo->ExceptionRecord;
    const CONTEXT* ctx = pInfo->ContextRecord;
    int version[4];
    GetProgramVersion(version);
    char timeText[64];
    FormatTime(time(nullptr), timeText, sizeof(timeText));

    ReportPrintf("=====================================================\n");
    // Only the low byte of each version part is shown.
    ReportPrintf("Exe Version %d.%d.%d.%d\n", version[0] & 0xFF, version[1] & 0xFF, version[2] & 0xFF,
                 version[3] & 0xFF);
    // The time text brings its own line feed.
    ReportPrintf("%s", timeText);
    ReportPrintf("Exception code: %08X %s\n", unsigned(record->ExceptionCode), GetExceptionName(record->ExceptionCode));
    char module[512];
    DWORD section = 0;
    uintptr_t offset = 0;
    if (!GetLogicalAddress(record->ExceptionAddress, module, sizeof(module), &section, &offset))
        CopyBounded(module, sizeof(module), "(unknown module)");
    // The section is padded to two digits here and to four in the call stack; the address and
    // offset get at least eight.
    ReportPrintf("Fault address:  %08llX %02X:%08llX %s\n", (unsigned long long)uintptr_t(record->ExceptionAddress),
                 unsigned(section), (unsigned long long)offset, module);
    // The x86-64 registers under the names of their 32-bit halves.
    ReportPrintf("\nRegisters:\n");
    ReportPrintf("EAX:%08llX\nEBX:%08llX\nECX:%08llX\nEDX:%08llX\nESI:%08llX\nEDI:%08llX\n",
                 (unsigned long long)ctx->Rax, (unsigned long long)ctx->Rbx, (unsigned long long)ctx->Rcx,
                 (unsigned long long)ctx->Rdx, (unsigned long long)ctx->Rsi, (unsigned long long)ctx->Rdi);
    ReportPrintf("CS:EIP:%04X:%08llX\n", unsigned(ctx->SegCs), (unsigned long long)ctx->Rip);
    ReportPrintf("SS:ESP:%04X:%08llX  EBP:%08llX\n", unsigned(ctx->SegSs), (unsigned long long)ctx->Rsp,
                 (unsigned long long)ctx->Rbp);
    ReportPrintf("DS:%04X  ES:%04X  FS:%04X  GS:%04X\n", unsigned(ctx->SegDs), unsigned(ctx->SegEs),
                 unsigned(ctx->SegFs), unsigned(ctx->SegGs));
    ReportPrintf("Flags:%08X\n", unsigned(ctx->EFlags));
    WriteCallStack(ctx);
    ReportPrintf("\n");
}

// Reports only when the settings ask for it, but passes the exception on either way: the earlier
// filter's answer is returned when there is one, and otherwise the search for a handler goes on.
LONG CExceptionReporter::ExceptionReportFilter(EXCEPTION_POINTERS* pInfo)
{
    if (AreExceptionReportsEnabled()) {
        // Appended, never through a link, written through to the disk; only to a regular
        // file, and without waiting on a pipe of that name.
        g_hReportFile = open(g_szReportPath,
                             O_WRONLY | O_CREAT | O_APPEND | O_SYNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
        struct stat st;
        // O_NONBLOCK keeps the open from waiting, and this test then drops whatever turned out not
        // to be a regular file. The handle goes back to -1 so that nothing is written.
        if (g_hReportFile >= 0 && (fstat(g_hReportFile, &st) != 0 || !S_ISREG(st.st_mode))) {
            close(g_hReportFile);
            g_hReportFile = -1;
        }
        if (g_hReportFile >= 0) {
            WriteReport(pInfo);
            close(g_hReportFile);
            g_hReportFile = -1;
        }
    }
    if (g_pPreviousFilter) return g_pPreviousFilter(pInfo);
    return EXCEPTION_CONTINUE_SEARCH;
}
