// The runner of whole-program tests tells how a program ended.
#include "ProgramRunner.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>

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
}

TEST(ProgramRunner, AnExitStatusIsNoFailureOfTheRunner)
{
    const ProgramRun run = RunShell("exit 3");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.signal, 0);
    EXPECT_FALSE(run.timedOut);
}
