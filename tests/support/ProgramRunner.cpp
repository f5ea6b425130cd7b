/*
 * Runs the game's programs as child processes for the tests and gathers what they leave behind.
 * RunProgram makes a temporary folder, has SpawnProcess start the program there, polls until it
 * ends or its deadline passes, then reads its output and reports crashes, hangs and vain waits as
 * test failures. The other runners build their options and go through it. PrivateGameFolder makes
 * a game folder a run may write to, and the remaining functions take traces, logs, scripts and
 * pictures apart or compare them.
 */
#include "ProgramRunner.h"

#include "FileContents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// mkdtemp writes the chosen name over the X's, so it gets a writable, zero-terminated copy of the
// pattern. When it fails, the fixed path returned does not exist yet; RunProgram creates it along
// with the config folder inside.
fs::path MakeRunFolder()
{
    fs::path base = fs::temp_directory_path();
    std::string pattern = (base / "kolvane-run-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) return base / "kolvane-run-failed";
    return fs::path(buffer.data());
}

} // namespace

// Removes a run's folder when the last copy of its ProgramRun goes, since the copies share one
// keeper. The test's failures are looked at only then, so a check that fails after the run still
// keeps the folder for a look.
struct RunFolderKeeper {
    fs::path folder;
    ~RunFolderKeeper()
    {
        const char* keep = std::getenv("KOLVANE_KEEP_RUNS");
        // An empty KOLVANE_KEEP_RUNS or "0" counts as not set.
        if ((keep && *keep && std::string(keep) != "0") || ::testing::Test::HasFailure()) {
            std::fprintf(stderr, "the run's folder is kept: %s\n", folder.c_str());
            return;
        }
        // The overload with an error code does not throw a filesystem error, which would end the
        // test program from inside a destructor.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

// A non-empty KOLVANE_GAME_DIR wins over the folder fixed when the tests were built.
fs::path GameFolder()
{
    if (const char* dir = std::getenv("KOLVANE_GAME_DIR"); dir && *dir) return dir;
    return KOLVANE_PROGRAM_DIR;
}

// The extension is given with its dot, as path::extension() returns it. Folders list their entries
// in no set order, so the result is sorted to be the same on each run.
std::vector<fs::path> ProgramRun::FilesWithExtension(const std::string& ext) const
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ext) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string ProgramRun::ReadFile(const std::string& name) const { return Slurp(folder / name); }

std::vector<int> FrontEndCommands(const std::string& trace)
{
    std::vector<int> ids;
    const std::string key = "Front-end command ";
    // atoi stops at the first character that is no digit, so whatever follows the number on the
    // line does not matter.
    for (size_t at = trace.find(key); at != std::string::npos; at = trace.find(key, at + 1))
        ids.push_back(std::atoi(trace.c_str() + at + key.size()));
    return ids;
}

std::vector<std::string> InterfaceCommandLines(const std::string& trace)
{
    std::vector<std::string> lines;
    const std::string key = "The interface sends command ";
    for (size_t at = trace.find(key); at != std::string::npos; at = trace.find(key, at + 1)) {
        const size_t from = at + key.size();
        // On a last line without a newline, find gives npos and the length becomes huge; substr
        // cuts it to the end of the text.
        lines.push_back(trace.substr(from, trace.find('\n', from) - from));
    }
    return lines;
}

// RunProgram multiplies its time limit by this: 60 seconds become 180 in an instrumented build.
int SlowBuildFactor()
{
#ifdef KOLVANE_INSTRUMENTED_BUILD
    return 3;
#else
    return 1;
#endif
}

ProgramRunOptions GameMenuRunOptions(const std::filesystem::path& root, int nTimeoutSeconds)
{
    ProgramRunOptions options;
    options.args = {"/SINGLE"};
    options.env["KOLVANE_ROOT"] = root.string();
    options.env["KOLVANE_TRACE"] = "1";
    options.timeoutSeconds = nTimeoutSeconds;
    return options;
}

std::string ScriptLine(int nMs, const std::string& line) { return std::to_string(nMs) + " " + line + "\n"; }

std::string MatchEndScript(int nFromMs, int nStepMs)
{
    // Twelve rounds click two spots in turn, the second half a step after the first. From 1000
    // with a step of 500 the clicks fall at 1000, 1250, 1500 and so on, the last at 6750.
    std::string script;
    for (int i = 0; i < 12; ++i)
        script += ScriptLine(nFromMs + nStepMs * i, "click 359 355") +
                  ScriptLine(nFromMs + nStepMs / 2 + nStepMs * i, "click 593 466");
    return script;
}

// Returns the child's process id, or -1 when the fork fails; the caller has to wait for the child.
// The words must not be empty, and the first is the program's path, since execve does not search
// PATH. An empty folder leaves the child in the test's own; otherwise relative output paths count
// from the given folder, as they are opened after the change to it. Exit status 126 means the
// child could not set itself up, 127 that the program could not be started.
int SpawnProcess(const std::vector<std::string>& words, const std::map<std::string, std::string>& env,
                   const fs::path& folder, const fs::path& outPath, const fs::path& errPath, int fdIn)
{
    // Everything the child needs is made here, before the fork: the test process has threads
    // of its own (a network session, the gtest runner's), and a child that allocates could
    // wait forever for a lock one of them held at the moment of the fork. The child then makes
    // only system calls.
    std::vector<std::string> environment;
    extern char** environ;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string line = *entry;
        const size_t eq = line.find('=');
        // An inherited variable that the caller sets too is left out, as a name that stands twice
        // would leave it to the program which value it finds.
        if (eq != std::string::npos && env.count(line.substr(0, eq))) continue;
        environment.push_back(line);
    }
    for (const auto& [name, value] : env) environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    // The pointers lead into the strings of the vector, which must not grow or change from here
    // until the fork. The same holds for the argument words below.
    for (auto& line : environment) envp.push_back(line.data());
    envp.push_back(nullptr);
    std::vector<std::string> argWords = words;
    std::vector<char*> argv;
    for (auto& word : argWords) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string folderText = folder.string();
    const std::string outText = outPath.string();
    const std::string errText = errPath.string();
    const std::string cannotStart = "cannot start " + words.front() + "\n";
    struct rlimit core;
    const bool bCoreLimit = getrlimit(RLIMIT_CORE, &core) == 0;
    // A process may raise its soft limit up to the hard one without special rights.
    if (bCoreLimit) core.rlim_cur = core.rlim_max;

    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (!folderText.empty() && chdir(folderText.c_str()) != 0) _exit(126);
    const int out = open(outText.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // When both streams go to one file they share one descriptor and so one write position; two
    // separate opens would write over each other.
    const int err = errText == outText ? out : open(errText.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0) _exit(126);
    dup2(out, 1);
    dup2(err, 2);
    const int in = fdIn >= 0 ? fdIn : open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, 0);
    // A crash leaves its core in the run's folder where the system writes cores there,
    // for a look afterwards (the folder stays when the test fails).
    if (bCoreLimit) setrlimit(RLIMIT_CORE, &core);
    // Returns only when the program cannot be started. The message then goes to the new standard
    // error, so the caller finds it in that file.
    execve(argv[0], argv.data(), envp.data());
    if (write(2, cannotStart.data(), cannotStart.size()) < 0) _exit(127);
    // _exit and not exit: the child is still a copy of the test program and must not run its exit
    // handlers or flush its buffered output a second time.
    _exit(127);
}

// What a process that hangs is doing, for the failure that reports it: the program it runs
// (a child that never reached its program still runs the test's), each thread's name and the
// kernel's wait, and, where gdb is installed, every thread's stack (also kept in the folder).
static std::string DescribeHungProcess(pid_t pid, const fs::path& folder)
{
    // Has to run while the process is still there, so RunProgram calls it before the kill. With
    // the error code given, a /proc entry that cannot be read leaves a gap in the text and does
    // not throw.
    std::ostringstream text;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code ec;
    text << "program: " << fs::read_symlink(proc + "/exe", ec).string() << "\n";
    for (const auto& task : fs::directory_iterator(proc + "/task", ec)) {
        auto first = [](const fs::path& path) {
            std::string line;
            std::ifstream in(path);
            std::getline(in, line);
            return line;
        };
        text << "thread " << task.path().filename().string() << " " << first(task.path() / "comm") << ": waits in "
             << first(task.path() / "wchan") << "\n";
    }
    if (access("/usr/bin/gdb", X_OK) == 0) {
        const fs::path stacks = folder / "hang-stacks.txt";
        // No folder is given, so gdb stays in the test's own; both its streams go into the one
        // stacks file.
        const int gdb = SpawnProcess({"/usr/bin/gdb", "-batch", "-nx", "-p", std::to_string(pid), "-ex",
                                      "thread apply all bt 40"},
                                     {}, {}, stacks, stacks);
        if (gdb > 0) {
            // gdb may hang on the process as well, so it gets 60 seconds of its own before it is
            // killed and waited for.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            int status = 0;
            while (waitpid(gdb, &status, WNOHANG) != gdb) {
                if (std::chrono::steady_clock::now() > until) {
                    kill(gdb, SIGKILL);
                    waitpid(gdb, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            const std::string all = Slurp(stacks);
            // Only the last 12000 characters go into the message; the file holds the whole.
            text << "stacks (" << stacks.string() << "):\n" << all.substr(all.size() > 12000 ? all.size() - 12000 : 0);
        }
    }
    return text.str();
}

// A non-zero exit status is not a failure here: the caller checks it. The run's folder lasts as
// long as some copy of the returned ProgramRun, so files in it have to be read before then.
ProgramRun RunProgram(const ProgramRunOptions& options)
{
    ProgramRun run;
    run.folder = MakeRunFolder();
    run.keeper = std::make_shared<RunFolderKeeper>();
    run.keeper->folder = run.folder;
    run.configHome = run.folder / "config";
    fs::create_directories(run.configHome);

    std::vector<std::string> words;
    words.push_back((GameFolder() / options.program).string());
    if (options.headless) words.push_back("--headless");
    if (!options.script.empty()) {
        // The stream is a temporary that closes at the end of the statement, so the whole script
        // is in the file before the program starts.
        std::ofstream(run.folder / "input.txt") << options.script;
        words.push_back("--input-script=" + (run.folder / "input.txt").string());
    }
    if (options.virtualStepMs) words.push_back("--virtual-clock=" + std::to_string(options.virtualStepMs));
    if (!options.soundOut.empty()) words.push_back("--sound-out=" + (run.folder / options.soundOut).string());
    // The caller's own arguments come last, after the switches made from the options.
    for (const auto& arg : options.args) words.push_back(arg);

    fs::path outPath = run.folder / "stdout.txt";
    fs::path errPath = run.folder / "stderr.txt";

    std::map<std::string, std::string> env = options.env;
    // emplace leaves an XDG_CONFIG_HOME from the options as it is; otherwise the program's
    // settings go into the run's folder.
    env.emplace("XDG_CONFIG_HOME", run.configHome.string());
    const pid_t pid = SpawnProcess(words, env, run.folder, outPath, errPath);
    if (pid < 0) {
        run.err = std::string("fork failed: ") + std::strerror(errno);
        return run;
    }

    // Programs built with the sanitizers run several times slower; on a busy machine a
    // long scripted run would otherwise hit a deadline meant for the plain build.
    const int nTimeoutSeconds = options.timeoutSeconds * SlowBuildFactor();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(nTimeoutSeconds);
    int wstatus = 0;
    for (;;) {
        // WNOHANG returns at once while the child still runs, which lets the loop watch the
        // deadline between its sleeps of 5 ms.
        pid_t done = waitpid(pid, &wstatus, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) break;
        if (std::chrono::steady_clock::now() > deadline) {
            run.timedOut = true;
            run.hangReport = DescribeHungProcess(pid, run.folder);
            kill(pid, SIGKILL);
            // Takes the killed child's status, so that no zombie stays behind. The run then
            // carries SIGKILL as its signal too.
            waitpid(pid, &wstatus, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus)) run.signal = WTERMSIG(wstatus);
    run.out = Slurp(outPath);
    run.err = Slurp(errPath);
    // A program that a signal ended crashed or was killed, and one that outlived its deadline
    // hangs: either fails the test whatever it checks afterwards, and says so, since the
    // status alone (-1) does not tell what happened.
    const std::string tail = run.err.substr(run.err.size() > 4000 ? run.err.size() - 4000 : 0);
    // The deadline is asked about first: a run that was killed for it also has a signal, and would
    // otherwise be reported as a crash.
    if (run.timedOut)
        ADD_FAILURE() << options.program << " did not end within " << nTimeoutSeconds
                      << " s, so the runner killed it; the end of its standard error:\n"
                      << tail << "\nwhere it stood:\n" << run.hangReport;
    else if (run.signal != 0) {
        std::string core;
        std::error_code ec;
        // Systems name the file "core" or add to that name, so the start of the name decides.
        for (const auto& entry : fs::directory_iterator(run.folder, ec))
            if (entry.path().filename().string().rfind("core", 0) == 0) core = " (its core: " + entry.path().string() + ")";
        ADD_FAILURE() << options.program << " was ended by signal " << run.signal << " (" << strsignal(run.signal)
                      << ")" << core << "; the end of its standard error:\n"
                      << tail;
    }
    if (!options.waitsMayRunOut) {
        // Looks for the program's own message about a script wait that ran out, and reports the
        // whole line around the first one. Runs that expect such a wait set waitsMayRunOut.
        const size_t at = run.err.find(" ms in vain for \"");
        if (at != std::string::npos) {
            const size_t from = run.err.rfind('\n', at);
            const size_t to = run.err.find('\n', at);
            ADD_FAILURE() << options.program << "'s input script waited in vain: "
                          << run.err.substr(from == std::string::npos ? 0 : from + 1,
                                            to == std::string::npos ? std::string::npos : to - (from + 1));
        }
    }
    return run;
}

ProgramRun RunMatchRunner(std::vector<std::string> args, bool bTrace)
{
    ProgramRunOptions options;
    options.program = "matchrun";
    options.virtualStepMs = 300;
    options.timeoutSeconds = 600;
    options.args = std::move(args);
    if (bTrace) options.env["KOLVANE_TRACE"] = "1";
    return RunProgram(options);
}

// Mixes in the bytes after the first 54, the usual length of a BMP's two headers, so only the
// pixel data counts. The multiplication wraps at 64 bits and makes the order of the bytes matter.
// Shorter input gives an empty string; otherwise the result is 16 hex digits.
std::string BitmapPixelChecksum(const std::string& bmp)
{
    if (bmp.size() < 54) return {};
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 54; i < bmp.size(); ++i) {
        h ^= uint8_t(bmp[i]);
        h *= 1099511628211ull;
    }
    char hash[32];
    std::snprintf(hash, sizeof(hash), "%016llx", static_cast<unsigned long long>(h));
    return hash;
}

// Plays a match in the runner up to a slice and leaves the saved game in the root's data folder,
// as NAME-SLICE.sav. The match file is only needed for the run and goes again afterwards.
ProgramRun WriteRunnerSavedGame(const std::filesystem::path& root, const std::string& strName,
                                const std::string& strMatch, int nSaveSlice)
{
    const fs::path match = root / "data" / (strName + ".txt");
    std::ofstream(match) << strMatch;
    ProgramRunOptions save;
    save.program = "matchrun";
    save.virtualStepMs = 300;
    // A slice takes 300 ms, the runner's clock step, and the run goes on for two more after the
    // save: saving at slice 10 gives a time of 3600.
    save.args = {"--time=" + std::to_string(300 * (nSaveSlice + 2)), "--save-at=" + std::to_string(nSaveSlice),
                 match.string()};
    ProgramRun run = RunProgram(save);
    std::error_code ec;
    fs::remove(match, ec);
    // A run that ended well but left no saved game counts as failed, so callers need to look only
    // at the status.
    if (run.status == 0 && !fs::exists(root / "data" / (strName + "-" + std::to_string(nSaveSlice) + ".sav")))
        run.status = -1;
    return run;
}

// Makes a saved game with the runner, plays the game program on it in a private folder, and
// returns the logs and data files as text. A failed save is reported but the program still runs.
CommandLogRun PlaySavedMatchWithCommandLog(const std::string& strName, const std::string& strMatch, int nSaveSlice,
                                           const std::string& script, const std::map<std::string, std::string>& env,
                                           int nTimeoutSeconds, const std::vector<std::string>& dataFiles)
{
    CommandLogRun r;
    const fs::path root = PrivateGameFolder();
    if (root.empty()) {
        ADD_FAILURE() << "no game folder";
        return r;
    }
    const ProgramRun saving = WriteRunnerSavedGame(root, strName, strMatch, nSaveSlice);
    EXPECT_EQ(saving.status, 0) << saving.err;
    ProgramRunOptions options = GameMenuRunOptions(root, nTimeoutSeconds);
    for (const auto& [key, value] : env) options.env[key] = value;
    // Set after the caller's variables, so the log is written where it is read below. The match
    // file of the same name lay in the data folder, so the two do not meet.
    options.env["KOLVANE_COMMAND_LOG"] = (root / (strName + ".txt")).string();
    options.script = script;
    r.run = RunProgram(options);
    r.commands = ReadFileText(root / (strName + ".txt"));
    r.slices = ReadFileText(root / (strName + ".log"));
    for (const std::string& name : dataFiles) r.dataFiles[name] = ReadFileText(root / "data" / name);
    std::error_code ec;
    // The logs and data files must be read before this. Links are removed as links, so the game
    // folder they lead to stays whole.
    fs::remove_all(root, ec);
    return r;
}

void ExpectScenarioHoldsTheProgramsRun(const std::filesystem::path& scenario, const CommandLogRun& run)
{
    const std::string match = ReadFileText(fs::path(scenario.string() + ".match"));
    ASSERT_FALSE(run.commands.empty()) << "the program sent nothing";
    // The newlines on both sides make the first command match a whole line of the scenario, not
    // the tail of a longer one.
    const size_t nFirst = match.find("\n" + run.commands.substr(0, run.commands.find('\n') + 1));
    ASSERT_NE(nFirst, std::string::npos) << "write the corpus scenario anew from the program's commands:\n" << run.commands;
    // From that line on the scenario must equal the program's commands to its very end, so further
    // commands on either side fail too.
    EXPECT_EQ(match.substr(nFirst + 1), run.commands) << "write the corpus scenario anew from the program's commands";
    std::string why;
    EXPECT_TRUE(LogHoldsSlices(ReadFileText(fs::path(scenario.string() + ".log")), run.slices, &why)) << why;
}

// Makes a game folder that a run can write to: links for what it only reads, copies for what it
// may change. The caller removes it; an empty path means it could not be made. Programs still
// start from GameFolder(), so a run is pointed here by its settings, such as KOLVANE_ROOT.
std::filesystem::path PrivateGameFolder()
{
    char tmpl[] = "/tmp/kvgameXXXXXX";
    if (!mkdtemp(tmpl)) return {};
    const fs::path root = tmpl;
    for (const auto& entry : fs::directory_iterator(GameFolder())) {
        // A link to the data folder would send each new file into the build's, so a real one is
        // made below and filled entry by entry.
        if (entry.path().filename() == "data") continue;
        fs::create_symlink(entry.path(), root / entry.path().filename());
    }
    fs::create_directory(root / "data");
    for (const auto& entry : fs::directory_iterator(GameFolder() / "data")) {
        const fs::path name = entry.path().filename();
        // Nor the texture cache: tests that load levels in place fill the build's as they run,
        // and a copy taken meanwhile finds files come and go. The run makes its own.
        if (name == "screenshots" || name == "_texcache") continue;
        if (name == "replays") {
            // The run's own replays folder: the build's replays (the automatic demo) copied
            // into it, so what the run records and rewrites stays the run's.
            fs::create_directory(root / "data" / name);
            for (const auto& replay : fs::directory_iterator(entry.path()))
                fs::copy_file(replay.path(), root / "data" / name / replay.path().filename());
            continue;
        }
        if (entry.is_directory()) {
            // The other folders too (the design files, each landscape's battle plans): the
            // designer and the plan editor write there, and a run must never write the build's.
            fs::copy(entry.path(), root / "data" / name, fs::copy_options::recursive);
            continue;
        }
        // Writing through a link changes the file it leads to, so a file that runs rewrite has to
        // be copied here like the settings.
        if (name == "KOLVANE.INI") fs::copy_file(entry.path(), root / "data" / name);
        else fs::create_symlink(entry.path(), root / "data" / name);
    }
    // The engine settings too are the run's own.
    fs::remove(root / "3ZUDE.CFG");
    // copy_file refuses a target that exists, so the link made in the first loop has to be gone by
    // now.
    fs::copy_file(GameFolder() / "3ZUDE.CFG", root / "3ZUDE.CFG");
    return root;
}

// Going through the BMP form makes the result comparable with BitmapPixelChecksum of a BMP file's
// bytes.
std::string ScreenshotChecksum(const kvtest::Picture& picture)
{
    return BitmapPixelChecksum(kvtest::BmpFileBytes(picture));
}

// A picture that cannot be read fails the test and comes back empty, and the test goes on.
kvtest::Picture ProgramRun::Screenshot(const std::string& name) const
{
    kvtest::Picture picture;
    std::string error;
    if (!kvtest::ReadPngFile(folder / name, &picture, &error)) {
        ADD_FAILURE() << "no screenshot: " << error;
        return {};
    }
    return picture;
}

// True when the slices stand in the log as one unbroken stretch; the log may hold more before and
// after it. A log of slices 1 to 5 holds a run of slices 3 and 4. The reason is written only when
// the answer is false.
bool LogHoldsSlices(const std::string& log, const std::string& slices, std::string* pWhy)
{
    const std::string first = slices.substr(0, slices.find('\n') + 1);
    // The program starts from a saved game, so its first slice line is looked up and the
    // comparison starts there.
    const size_t nFrom = first.empty() ? std::string::npos : log.find(first);
    if (nFrom == std::string::npos) {
        *pWhy = "the log does not hold the program's first slice: " + first;
        return false;
    }
    if (log.compare(nFrom, slices.size(), slices) != 0) {
        // The first line that differs, or the end of the log the program played past.
        size_t nAt = 0;
        while (nAt < slices.size() && nFrom + nAt < log.size() && log[nFrom + nAt] == slices[nAt]) ++nAt;
        const size_t nLine = slices.rfind('\n', nAt) == std::string::npos ? 0 : slices.rfind('\n', nAt) + 1;
        const std::string program = slices.substr(nLine, slices.find('\n', nLine) - nLine);
        *pWhy = "the runner's log of the scenario differs from the program's world: the program's line \"" + program + "\", ";
        if (nFrom + nAt >= log.size()) {
            *pWhy += "after the log's end";
        } else {
            // Both texts are the same up to the difference, so the line starts at the same
            // distance in each.
            const size_t nLogLine = nFrom + nLine;
            *pWhy += "the log's \"" + log.substr(nLogLine, log.find('\n', nLogLine) - nLogLine) + "\"";
        }
        return false;
    }
    return true;
}

// Cuts a scenario at the slice of its save: the base keeps everything through the script lines of
// that slice, and the later lines are what remains to be sent. Without a script the whole text is
// base and nothing is sent.
void SplitCorpusScript(const std::string& match, int nSaveSlice, std::string* pBase, std::string* pSent)
{
    pBase->clear();
    pSent->clear();
    const size_t nScript = match.find("[Script]\n");
    if (nScript == std::string::npos) {
        *pBase = match;
        return;
    }
    *pBase = match.substr(0, nScript + 9);
    std::istringstream lines(match.substr(nScript + 9));
    // Each line starts with its slice number. With a save at slice 10, a line of slice 10 goes to
    // the base and one of slice 11 to the sent part. A line that starts with no number reads as 0.
    for (std::string line; std::getline(lines, line);)
        (std::atoi(line.c_str()) <= nSaveSlice ? *pBase : *pSent) += line + "\n";
}
