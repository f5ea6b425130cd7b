#include "shell/ExceptionReporter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path MakeFolder()
{
    std::string pattern = (fs::temp_directory_path() / "kolvane-crash-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Crashes a child process with a real access violation while a reporter for a
// program in `folder` is installed; returns the signal the child died of. A crash
// handler that waits for ever is ended by an alarm instead (SIGALRM).
int CrashChild(const fs::path& folder)
{
    pid_t pid = fork();
    if (pid == 0) {
        alarm(60);
        CExceptionReporter reporter((folder / "kolvane").c_str());
        // An address the compiler cannot see through, so the fault really happens.
        volatile uintptr_t address = 0x10;
        *reinterpret_cast<volatile int*>(uintptr_t(address)) = 1;
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

int CountOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

} // namespace

TEST(ExceptionReporter, ReportPathReplacesTheProgramsExtension)
{
    struct Case { const char* program; const char* report; };
    const Case cases[] = {
        {"/games/kolvane/KOLVANE.EXE", "/games/kolvane/KOLVANE.ERR"},
        {"/games/kolvane/kolvane", "/games/kolvane/kolvane.ERR"},
        {"/games/kolvane.d/kolvane", "/games/kolvane.d/kolvane.ERR"},
        {"/games/a.b.c", "/games/a.b.ERR"},
        {"kolvane", "kolvane.ERR"},
    };
    for (const Case& c : cases) {
        char report[260];
        MakeReportPath(c.program, report, sizeof(report));
        EXPECT_STREQ(report, c.report) << c.program;
    }
}

TEST(ExceptionReporter, NamesFollowTheCodeTable)
{
    struct Case { DWORD code; const char* name; };
    const Case cases[] = {
        {0xC0000005, "ACCESS_VIOLATION"},  {0xC0000094, "INT_DIVIDE_BY_ZERO"},
        {0x80000003, "BREAKPOINT"},        {0xC00000FD, "STACK_OVERFLOW"},
        {0xC000001D, "ILLEGAL_INSTRUCTION"}, {0x12345678, "unknown exception"},
    };
    for (const Case& c : cases) EXPECT_STREQ(CExceptionReporter::GetExceptionName(c.code), c.name);
}

TEST(ExceptionReporter, SignalsMapToExceptionCodes)
{
    struct Case { int signal; int code; DWORD exception; };
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, EXCEPTION_ACCESS_VIOLATION},
        {SIGFPE, FPE_INTDIV, EXCEPTION_INT_DIVIDE_BY_ZERO},
        {SIGFPE, FPE_FLTDIV, EXCEPTION_FLT_DIVIDE_BY_ZERO},
        {SIGILL, ILL_ILLOPC, EXCEPTION_ILLEGAL_INSTRUCTION},
        {SIGBUS, BUS_ADRALN, EXCEPTION_DATATYPE_MISALIGNMENT},
        {SIGTRAP, TRAP_BRKPT, EXCEPTION_BREAKPOINT},
    };
    for (const Case& c : cases) EXPECT_EQ(ExceptionCodeFromSignal(c.signal, c.code), c.exception) << c.signal;
}

TEST(ExceptionReporter, CrashWritesAReportOnlyWhenAskedAndAppendsEachCrash)
{
    fs::path folder = MakeFolder();
    ASSERT_FALSE(folder.empty());
    fs::path report = folder / "kolvane.ERR";

    // No settings file, then "Exceptions" set to 0: nothing is written.
    EXPECT_EQ(CrashChild(folder), SIGSEGV);
    EXPECT_FALSE(fs::exists(report));
    std::ofstream(folder / "3ZUDE.CFG") << "[Config]\nExceptions=0\n";
    EXPECT_EQ(CrashChild(folder), SIGSEGV);
    EXPECT_FALSE(fs::exists(report));

    // Set: every crash appends one report.
    std::ofstream(folder / "3ZUDE.CFG") << "; engine settings\n[other]\nExceptions=0\n[config]\n  exceptions = 1\n";
    EXPECT_EQ(CrashChild(folder), SIGSEGV);
    EXPECT_EQ(CrashChild(folder), SIGSEGV);
    std::string text = Slurp(report);
    EXPECT_EQ(CountOf(text, "=====================================================\n"), 2) << text;
    EXPECT_EQ(CountOf(text, "Exe Version 0.1.0.0\n"), 2) << text;
    EXPECT_EQ(CountOf(text, "Exception code: C0000005 ACCESS_VIOLATION\n"), 2) << text;
    EXPECT_EQ(CountOf(text, "Fault address:  "), 2) << text;
    EXPECT_EQ(CountOf(text, "\nRegisters:\nEAX:"), 2) << text;
    EXPECT_EQ(CountOf(text, "\nCall stack:\nAddress   Frame     Logical addr  Module\n"), 2) << text;
    // The fault lies in this test program, so its frame names the module.
    EXPECT_NE(text.find("shell_tests"), std::string::npos) << text;
    if (!std::getenv("KOLVANE_KEEP_CRASH")) fs::remove_all(folder);
}

TEST(ExceptionReporter, NamesThatAreNoFilesArePassedOverWithoutWaiting)
{
    // The crash handler may not wait on a name it reads or writes. "3ZUDE.CFG" is a pipe nobody
    // writes to, or a folder: neither is the settings file, so the handler neither waits on it
    // nor takes it for a file without the key; it goes on to the lower-case name, which asks
    // for the report.
    struct Case {
        const char* what;
        bool (*make)(const fs::path&);
    } cases[] = {
        {"a pipe", [](const fs::path& p) { return mkfifo(p.c_str(), 0600) == 0; }},
        {"a folder", [](const fs::path& p) { return fs::create_directory(p); }},
    };
    for (const Case& c : cases) {
        fs::path folder = MakeFolder();
        ASSERT_FALSE(folder.empty());
        ASSERT_TRUE(c.make(folder / "3ZUDE.CFG")) << c.what;
        std::ofstream(folder / "3zude.cfg") << "[Config]\nExceptions=1\n";
        EXPECT_EQ(CrashChild(folder), SIGSEGV) << c.what;
        EXPECT_EQ(CountOf(Slurp(folder / "kolvane.ERR"), "Exception code: C0000005 ACCESS_VIOLATION\n"), 1) << c.what;
        fs::remove_all(folder);
    }
    // The report's own name is a pipe nobody reads: no report, and no wait either.
    fs::path folder = MakeFolder();
    ASSERT_FALSE(folder.empty());
    std::ofstream(folder / "3ZUDE.CFG") << "[Config]\nExceptions=1\n";
    ASSERT_EQ(mkfifo((folder / "kolvane.ERR").c_str(), 0600), 0);
    EXPECT_EQ(CrashChild(folder), SIGSEGV);
    fs::remove_all(folder);
}
