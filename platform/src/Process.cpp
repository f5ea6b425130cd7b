// Starting programs (never through a shell), waiting for them and their exit
// codes; opening a web address in the user's browser.
#include "LayerInternal.h"
#include "win/platform.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kv;

namespace {

// What a process that died of a signal reports: a crash, never a restart request.
constexpr DWORD kCrashExitCode = 3;

// What is known of one child, shared by its handles and by a thread that waits for it. A child can
// be reaped only once, so the first Wait that sees it end stores the result here for the others.
// The lock guards exited and exitCode.
struct ProcessState {
    std::mutex lock;
    pid_t pid = -1;
    bool exited = false;
    DWORD exitCode = STILL_ACTIVE;

    // The caller holds the lock. A normal end goes through ProcessStatusToExitCode, so a child's
    // status 66 is reported as 19066.
    void Record(int wstatus)
    {
        exited = true;
        if (WIFEXITED(wstatus)) exitCode = ProcessStatusToExitCode(WEXITSTATUS(wstatus));
        else exitCode = kCrashExitCode;
    }

    // Polls (timeout 0), waits up to the time-out, or for good (INFINITE).
    bool Wait(DWORD timeoutMs)
    {
        // INFINITE has no deadline; the 0 only keeps the huge number out of the sum, and the test
        // below does not look at the deadline then.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs == INFINITE ? 0 : timeoutMs);
        for (;;) {
            {
                std::lock_guard<std::mutex> guard(lock);
                // Another caller may have reaped the child already; a second waitpid would fail
                // with ECHILD and the true exit code would be lost.
                if (exited) return true;
                int wstatus = 0;
                // With WNOHANG the call returns 0 while the child runs, and the loop goes on to
                // the deadline test.
                pid_t r = waitpid(pid, &wstatus, timeoutMs == INFINITE ? 0 : WNOHANG);
                if (r == pid) { Record(wstatus); return true; }
                // Any error but an interruption means this child can no longer be waited for. It
                // is recorded as a crash, so that callers do not poll forever.
                if (r < 0 && errno != EINTR) { exited = true; exitCode = kCrashExitCode; return true; }
            }
            // Tested after the poll, so a time-out of 0 still looks at the child once.
            if (timeoutMs != INFINITE && std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

// The kernel object behind a process handle. The process and thread handles of one child are two
// such objects over the same state, so either can be waited on, and closing one leaves the other
// working.
struct ProcessObject : KernelObject {
    explicit ProcessObject(std::shared_ptr<ProcessState> s, Kind k = Kind::Process) : KernelObject(k), state(std::move(s)) {}
    std::shared_ptr<ProcessState> state;
    bool IsWaitable() const override { return true; }
    bool Wait(DWORD timeoutMs) override { return state->Wait(timeoutMs); }
    bool Close() override
    {
        // The last handle of a running child: reap it when it ends.
        if (state.use_count() == 1 && !state->Wait(0)) {
            // The thread keeps its own reference, so the state outlives this object. Without it
            // the child would stay a zombie after its end for as long as this process runs.
            std::thread([s = state] { s->Wait(INFINITE); }).detach();
        }
        return true;
    }
};

// Follows symbolic links; a folder or device of that name does not count.
bool ExistsAsFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EndsWithExe(const std::string& name)
{
    // The length must exceed 4, so a name that is just ".exe" is not cut down to nothing.
    return name.size() > 4 && EqualNoCase(name.substr(name.size() - 4), ".exe");
}

// The host program a name stands for: a game path, a program of the game folder,
// or a program on the search path; ".exe" may be left off on this system.
bool ResolveProgram(const std::string& name, std::string* pHost)
{
    std::vector<std::string> candidates{name};
    // The name as given is tried first: "tool.exe" before "tool".
    if (EndsWithExe(name)) candidates.push_back(name.substr(0, name.size() - 4));
    // A name with a separator or a drive colon is a path and is not looked up on the search path.
    bool bare = name.find_first_of("\\/:") == std::string::npos;
    for (const auto& candidate : candidates) {
        std::string host;
        // Mapped paths come before the search path, so a program of the game folder wins over an
        // installed one of the same name.
        if (PlatformMapPath(candidate.c_str(), &host) && ExistsAsFile(host)) {
            *pHost = host;
            return true;
        }
    }
    if (bare) {
        const char* pathEnv = std::getenv("PATH");
        std::string path = pathEnv ? pathEnv : "/usr/bin:/bin";
        for (const auto& candidate : candidates) {
            size_t pos = 0;
            // For "/a:/b" pos goes 0, 3, 6 and stops, as 6 is beyond the length 5. An empty entry,
            // as in "/a::/b", is skipped below.
            while (pos <= path.size()) {
                size_t end = path.find(':', pos);
                if (end == std::string::npos) end = path.size();
                std::string folder = path.substr(pos, end - pos);
                if (!folder.empty()) {
                    std::string full = folder + "/" + candidate;
                    if (ExistsAsFile(full) && access(full.c_str(), X_OK) == 0) {
                        *pHost = full;
                        return true;
                    }
                }
                pos = end + 1;
            }
        }
    }
    return false;
}

// Starts a program with the given words; the child's exec failure comes back
// through a pipe. Returns the child's id, or -1 with errno set.
pid_t Spawn(const std::string& program, const std::vector<std::string>& words, const std::string& folder)
{
    std::vector<char*> argv;
    // The argument array is built before fork: other threads may hold the allocator's lock at that
    // moment, and a child allocating memory could then hang. The pointers lead into this copy, so
    // it must not change until execv.
    std::vector<std::string> copy = words;
    for (auto& w : copy) argv.push_back(w.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    // Close-on-exec makes the pipe a signal: a successful exec closes the child's end and the
    // parent reads nothing, while a failure sends the errno first.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        // Nothing of ours but the standard three passes on (the pipe closes on exec too).
        if (close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) != 0)
            for (int fd = 3; fd < 1024; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
        // Changed in the child only, so the parent's working folder stays as it is.
        if (!folder.empty() && chdir(folder.c_str()) != 0) {
            // Saved at once, because write may change errno.
            int err = errno;
            (void)!write(pipeFds[1], &err, sizeof err);
            // _exit skips the exit handlers and stream buffers copied from the parent, which would
            // otherwise run or be written twice.
            _exit(127);
        }
        execv(program.c_str(), argv.data());
        int err = errno;
        (void)!write(pipeFds[1], &err, sizeof err);
        _exit(127);
    }
    // The parent's copy of the write end must go first, or the read below would never see the end
    // of the pipe.
    close(pipeFds[1]);
    if (pid < 0) {
        int err = errno;
        close(pipeFds[0]);
        errno = err;
        return -1;
    }
    int childErr = 0;
    ssize_t n;
    // Blocks until the child has either started the program or failed, so the caller learns the
    // outcome before Spawn returns.
    do n = read(pipeFds[0], &childErr, sizeof childErr);
    while (n < 0 && errno == EINTR);
    close(pipeFds[0]);
    if (n == sizeof childErr) {
        // The failed child is about to exit and nobody else knows its id, so it is reaped here.
        waitpid(pid, nullptr, 0);
        // Set after waitpid, which may change errno; CreateProcessA turns this value into its
        // error.
        errno = childErr;
        return -1;
    }
    return pid;
}

} // namespace

namespace kv {

// Splits a command line into words as the old system did: white space separates,
// double quotes group, \" is a quote, and 2n backslashes before a quote are n.
std::vector<std::string> SplitCommandLine(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    // haveWord tells an empty quoted word from no word at all: "" on the line gives an empty
    // argument, blanks give none.
    bool inQuotes = false, haveWord = false;
    for (size_t i = 0; i < line.size();) {
        char c = line[i];
        if (c == '\\') {
            size_t count = 0;
            while (i < line.size() && line[i] == '\\') { ++count; ++i; }
            if (i < line.size() && line[i] == '"') {
                // Three backslashes and a quote give one backslash and a literal quote. Two give
                // one backslash, and the quote is left for the next round, where it opens or
                // closes a group.
                word.append(count / 2, '\\');
                if (count % 2) { word += '"'; ++i; }
            } else {
                // Backslashes not followed by a quote stay as they are, so C:\game\data needs no
                // doubling.
                word.append(count, '\\');
            }
            haveWord = true;
        } else if (c == '"') {
            // Inside quotes a doubled quote is one literal quote and the group stays open: "a""b"
            // becomes a"b.
            if (inQuotes && i + 1 < line.size() && line[i + 1] == '"') { word += '"'; i += 2; }
            else { inQuotes = !inQuotes; ++i; }
            haveWord = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (haveWord) words.push_back(word);
            word.clear();
            haveWord = false;
            ++i;
        } else {
            word += c;
            haveWord = true;
            ++i;
        }
    }
    // The last word has no white space after it. An unclosed quote simply takes in the rest of the
    // line.
    if (haveWord) words.push_back(word);
    return words;
}

} // namespace kv

namespace {

// Tests make the first starts of a process fail: $KOLVANE_TEST_FAILED_STARTS of them.
bool StartFailsForTest()
{
    static std::mutex lock;
    // The variable is read once, at the first call; later calls count down from there. Unset or
    // not a number means no failures.
    static int remaining = [] {
        const char* env = std::getenv("KOLVANE_TEST_FAILED_STARTS");
        return env ? std::atoi(env) : 0;
    }();
    std::lock_guard<std::mutex> guard(lock);
    if (remaining <= 0) return false;
    --remaining;
    return true;
}

} // namespace

// Finds the program, maps the working folder to a host path and spawns the child; a failed exec is
// reported here as a failed call. The parameters without a name have no effect.
BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD, LPVOID, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA, LPPROCESS_INFORMATION lpProcessInformation)
{
    if (StartFailsForTest()) {
        Trace("CreateProcess: failing this start as the test asks");
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    std::vector<std::string> words = SplitCommandLine(lpCommandLine ? lpCommandLine : "");
    // The application name decides which program runs; without it the first word of the command
    // line does.
    std::string name = lpApplicationName ? lpApplicationName : (words.empty() ? "" : words[0]);
    if (name.empty()) return Fail(ERROR_INVALID_PARAMETER);
    // There must be a first word, as it is replaced by the host path below.
    if (words.empty()) words.push_back(name);
    std::string program;
    if (!ResolveProgram(name, &program)) {
        Trace("CreateProcess: no program \"%s\"", name.c_str());
        return Fail(ERROR_FILE_NOT_FOUND);
    }
    std::string folder;
    if (!PlatformMapPath(lpCurrentDirectory ? lpCurrentDirectory : ".", &folder)) return FALSE;
    words[0] = program;
    pid_t pid = Spawn(program, words, folder);
    if (pid < 0) return FailWithErrno();
    auto state = std::make_shared<ProcessState>();
    state->pid = pid;
    if (lpProcessInformation) {
        // Both handles share one state, so the child is left to a waiting thread only when the
        // second of them is closed while it still runs.
        lpProcessInformation->hProcess = RegisterObject(new ProcessObject(state));
        lpProcessInformation->hThread = RegisterObject(new ProcessObject(state));
        lpProcessInformation->dwProcessId = DWORD(pid);
        lpProcessInformation->dwThreadId = DWORD(pid);
    } else {
        ProcessObject orphan(state);
        orphan.Close();
    }
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode)
{
    auto* process = ObjectOf<ProcessObject>(hProcess, KernelObject::Kind::Process);
    if (!process) return FALSE;
    if (!lpExitCode) return Fail(ERROR_INVALID_PARAMETER);
    // The exit code changes only when someone reaps the child, so it is polled first; a running
    // child gives STILL_ACTIVE. Wait takes the lock itself, which is why it is locked here only
    // afterwards.
    process->state->Wait(0);
    std::lock_guard<std::mutex> guard(process->state->lock);
    *lpExitCode = process->state->exitCode;
    return TRUE;
}

DWORD GetCurrentProcessId() { return DWORD(getpid()); }

namespace {

// Starts the user's opener (xdg-open, or $KOLVANE_BROWSER) with one argument, without
// waiting for it.
bool StartOpener(const std::string& argument)
{
    const char* browser = std::getenv("KOLVANE_BROWSER");
    std::string program;
    if (!ResolveProgram((browser && *browser) ? browser : "xdg-open", &program)) {
        Note("no program to open %s (xdg-open is missing)", argument.c_str());
        return false;
    }
    // The argument is passed as one word without a shell, so characters such as & or ; in an
    // address have no special meaning. The empty folder keeps the current one.
    pid_t pid = Spawn(program, {program, argument}, "");
    if (pid < 0) return false;
    auto state = std::make_shared<ProcessState>();
    state->pid = pid;
    // No handle is given out, so this thread is what reaps the opener when it ends.
    std::thread([state] { state->Wait(INFINITE); }).detach();
    return true;
}

} // namespace

bool PlatformOpenWebAddress(const char* address)
{
    if (!address) return false;
    std::string url = address;
    bool web = (url.size() > 7 && EqualNoCase(url.substr(0, 7), "http://")) ||
               (url.size() > 8 && EqualNoCase(url.substr(0, 8), "https://"));
    if (!web || url.size() > 2048) {
        Note("not opening \"%s\": only http and https addresses are opened", url.c_str());
        return false;
    }
    // Taken as unsigned, so bytes from 0x80 up, as in UTF-8 text, are not negative and do not
    // count as control characters.
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7F) {
            Note("not opening an address with spaces or control characters");
            return false;
        }
    }
    return StartOpener(url);
}

bool PlatformOpenGameFile(const char* gamePath, const char* gameFolder)
{
    std::string file, folder;
    if (!gamePath || !gameFolder || !PlatformMapPath(gamePath, &file) || !PlatformMapPath(gameFolder, &folder))
        return false;
    // Both paths are resolved first, so that ".." and symbolic links are gone before they are
    // compared. A missing file or folder gives null, then an empty text, and is refused.
    char* realFile = realpath(file.c_str(), nullptr);
    char* realFolder = realpath(folder.c_str(), nullptr);
    std::string fileText = realFile ? realFile : "", folderText = realFolder ? realFolder : "";
    std::free(realFile);
    std::free(realFolder);
    struct stat st;
    // The slash after the prefix matters: "/g/database/x" begins with "/g/data" but has 'b' at
    // that place, so it lies outside. The root folder ends in its own slash and needs no such
    // test.
    bool inside = !fileText.empty() && !folderText.empty() && fileText.size() > folderText.size() + 1 &&
                  fileText.compare(0, folderText.size(), folderText) == 0 &&
                  (folderText == "/" || fileText[folderText.size()] == '/');
    if (!inside || stat(fileText.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Note("not opening \"%s\": only a file of the game folder is opened", gamePath);
        return false;
    }
    // The resolved path is passed on, so the opener gets the very name that was checked.
    return StartOpener(fileText);
}
