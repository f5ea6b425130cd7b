/*
 * Checks that programs start with the right words, that their exit codes come back in the game's
 * terms, and that only web addresses are handed to a browser. Small shell scripts stand in for the
 * programs: a test writes them into its temporary folders, starts them by name and looks at the
 * exit code or at a file the script left behind. The time-out test works on the process handle
 * directly, because it has to act while the child is still running.
 */
#include "LayerInternal.h"
#include "TempFolders.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Starts a program, waits for its end and returns its exit code, or 0xDEAD if it did not start;
// GetLastError then still tells the caller why. The line is copied because CreateProcessA takes a
// writable, terminated buffer.
DWORD RunAndWait(const std::string& commandLine, const char* application = nullptr)
{
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(application, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 0xDEAD;
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

void WriteScript(const fs::path& path, const std::string& body)
{
    TempFolders::Write(path, "#!/bin/sh\n" + body);
    // Without the execute permission the script could not be started as a program.
    fs::permissions(path, fs::perms::owner_all);
}

} // namespace

TEST(Processes, CommandLinesSplitIntoWordsWithoutAShell)
{
    // Backslashes are halved only before a quote: x\\"y z" gives x\y z, while a\\b keeps both. An
    // empty pair of quotes is an empty word, and a doubled quote inside quotes is one literal
    // quote.
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"kolvane.exe /MENU", {"kolvane.exe", "/MENU"}},
        {"  a\t b  ", {"a", "b"}},
        {"\"C:\\Program Files\\K\\Kolvane.exe\" /LOBBY", {"C:\\Program Files\\K\\Kolvane.exe", "/LOBBY"}},
        {"a\\\\b \"\" c", {"a\\\\b", "", "c"}},
        {"say \\\"hi\\\"", {"say", "\"hi\""}},
        {"x\\\\\"y z\"", {"x\\y z"}},
        {"semi;colon $(rm) `x` | y", {"semi;colon", "$(rm)", "`x`", "|", "y"}},
        {"\"a \"\"quoted\"\" word\"", {"a \"quoted\" word"}},
    };
    for (const auto& c : cases) EXPECT_EQ(kv::SplitCommandLine(c.line), c.words) << c.line;
}

TEST(Processes, ExitCodesComeBack)
{
    TempFolders folders;
    // The file has neither an ending nor capitals throughout, so "helper.exe" and "HELPER" find it
    // only if the lookup ignores case and the .exe ending.
    WriteScript(folders.game / "Helper", "exit \"$1\"\n");
    // The script kills itself with a signal and so has no exit status of its own; the layer must
    // supply a code, here 3.
    WriteScript(folders.game / "crasher", "kill -SEGV $$\n");
    struct Case {
        std::string line;
        DWORD code;
    } cases[] = {
        {"helper.exe 0", 0},
        {"HELPER 7", 7},
        {"Helper.exe 66", 19066},  // a restart request keeps its meaning
        {"crasher", 3},            // a crash never asks for a restart
        {"/bin/sh -c \"exit 5\"", 5},
    };
    for (const auto& c : cases) EXPECT_EQ(RunAndWait(c.line), c.code) << c.line;
    EXPECT_EQ(RunAndWait("missing.exe"), 0xDEADu);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(Processes, ArgumentsArriveWhole)
{
    TempFolders folders;
    WriteScript(folders.game / "echoargs", "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$0.out\"\n");
    // A shell would end the command at the semicolon and expand $HOME. The script writes its
    // arguments beside itself, and the wait guarantees that the file is complete when it is read.
    EXPECT_EQ(RunAndWait("echoargs \"two words\" ;rm $HOME"), 0u);
    EXPECT_EQ(TempFolders::Read(folders.game / "echoargs.out"), "[two words][;rm][$HOME]");
}

TEST(Processes, WaitingWithATimeOut)
{
    TempFolders folders;
    char line[] = "/bin/sh -c \"read x\"";
    // The child waits for a line on a pipe that we hold open.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int savedIn = dup(0);
    // The child inherits standard input, so the pipe takes its place just for the start. It is
    // restored before the ASSERT below, so that a failed start does not leave the test process
    // reading from the pipe.
    dup2(fds[0], 0);
    STARTUPINFOA si = {};
    PROCESS_INFORMATION pi = {};
    BOOL started = CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    dup2(savedIn, 0);
    close(savedIn);
    close(fds[0]);
    ASSERT_TRUE(started);
    // A time-out of 0 only polls; the child cannot have ended, since its read has no line yet.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_TIMEOUT);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));
    // The line must be sent before the pipe is closed: at end of file the shell's read would fail,
    // and the exit code would not be 0.
    ASSERT_EQ(write(fds[1], "go\n", 3), 3);
    close(fds[1]);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 0u);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

TEST(Processes, OnlyWebAddressesReachTheBrowser)
{
    TempFolders folders;
    fs::path record = folders.root / "browser.out";
    // The script records its argument count and first argument under a temporary name and then
    // renames the file, so the polling loop below cannot see a half-written record.
    WriteScript(folders.root / "browser", "printf '%s:%s' \"$#\" \"$1\" > \"" + record.string() + ".tmp\" && mv \"" +
                                              record.string() + ".tmp\" \"" + record.string() + "\"\n");
    setenv("KOLVANE_BROWSER", (folders.root / "browser").c_str(), 1);
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "http://a b", "-http://x", "https://x\n", ""})
        EXPECT_FALSE(PlatformOpenWebAddress(bad)) << bad;
    EXPECT_TRUE(PlatformOpenWebAddress("HTTPS://example.com/a?b=c;rm&d=$(x)"));
    // The browser may still be running when the call returns, so this waits for its record, 1000
    // times 10 ms or about 10 s at most.
    for (int i = 0; i < 1000 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The leading 1 proves that the address arrived as a single argument, with its semicolon and
    // $(x) untouched.
    EXPECT_EQ(TempFolders::Read(record), "1:HTTPS://example.com/a?b=c;rm&d=$(x)");
    unsetenv("KOLVANE_BROWSER");
}
