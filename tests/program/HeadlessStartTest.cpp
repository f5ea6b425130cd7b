#include "ProgramRunner.h"

#include <gtest/gtest.h>

TEST(HeadlessStart, GameStartsAndEndsWithZero)
{
    ProgramRunOptions options;
    ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("headless"), std::string::npos) << run.out;
}

TEST(HeadlessStart, UnknownPlatformSwitchIsRefusedClearly)
{
    ProgramRunOptions options;
    options.args = {"--no-such-switch"};
    ProgramRun run = RunProgram(options);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("unknown switch \"--no-such-switch\""), std::string::npos) << run.err;
}
