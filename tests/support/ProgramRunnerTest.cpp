// The runner of whole-program tests tells how a program ended.
#include "ProgramRunner.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

#include <sys/wait.h>

namespace {

// A program of the host that ends the way the shell command says, without the game's switches.
ProgramRun RunShell(const char* pszCommand, int nTimeoutSeconds = 60)
{
    ProgramRunOptions options;
    options.timeoutSeconds = nTimeoutSeconds;
    options.program = "/bin/sh";
    options.args = {"-c", pszCommand};
    options.headless = false;
    options.virtualStepMs = 0;
    return RunProgram(options);
}

} // namespace

TEST(ProgramRunner, AProgramEndedByASignalFailsTheTestAndTheSignalIsNamed)
{
    EXPECT_NONFATAL_FAILURE(RunShell("echo last words >&2; kill -SEGV $$"), "was ended by signal 11");
    EXPECT_NONFATAL_FAILURE(RunShell("kill -KILL $$"), "was ended by signal 9");
}

TEST(ProgramRunner, AProgramThatOutlivesItsDeadlineFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(RunShell("exec sleep 60", 1).timedOut), "so the runner killed it");
    // The failure says where the program stood: it had reached its program (here sleep).
    EXPECT_NONFATAL_FAILURE(RunShell("exec sleep 60", 1), "bin/sleep\n");
}

TEST(ProgramRunner, AnExitStatusIsNoFailureOfTheRunner)
{
    const ProgramRun run = RunShell("exit 3");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.signal, 0);
    EXPECT_FALSE(run.timedOut);
}

// The tests that start programs have threads of their own (a network session of the test's):
// a child that allocated between the fork and the program's start could wait forever for a
// lock another thread held at the fork. Many starts while a thread allocates all the time each
// reach the program and pass the environment on.
TEST(ProgramRunner, ProgramsStartedWhileAnotherThreadAllocatesAllStartAndGetTheirEnvironment)
{
    std::atomic<bool> bStop{false};
    std::thread allocator([&] {
        while (!bStop) {
            std::vector<std::unique_ptr<std::string>> strings;
            for (int i = 0; i < 64; ++i) strings.push_back(std::make_unique<std::string>(size_t(100 + i), 'x'));
        }
    });
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::filesystem::path out = folder / ("kolvane-spawn-" + std::to_string(getpid()) + ".txt");
    int nStarted = 0, nHung = 0;
    for (int i = 0; i < 200; ++i) {
        const int pid = SpawnProcess({"/bin/sh", "-c", "test \"$KOLVANE_SPAWN_CHECK\" = yes"},
                                     {{"KOLVANE_SPAWN_CHECK", "yes"}}, {}, out, out);
        ASSERT_GT(pid, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) != pid) {
            if (std::chrono::steady_clock::now() > deadline) {
                ++nHung;
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ++nStarted;
    }
    bStop = true;
    allocator.join();
    std::filesystem::remove(out);
    EXPECT_EQ(nHung, 0);
    EXPECT_EQ(nStarted, 200);
}
