#include "ProgramRunner.h"

#include <gtest/gtest.h>

TEST(HeadlessStart, GameStartsAndEndsWithZero)
{
    ProgramRunOptions options;
    options.env["KOLVANE_TRACE"] = "1";
    // Escape leaves the main menu once the intro movie and the menu's intro have played.
    options.script = "5000 key VK_ESCAPE\n8000 close\n";
    ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    // Without a switch the program opens the main menu first.
    EXPECT_NE(run.err.find("Front-end command 19001"), std::string::npos) << run.err;
}

TEST(HeadlessStart, UnknownPlatformSwitchIsRefusedClearly)
{
    ProgramRunOptions options;
    options.args = {"--no-such-switch"};
    ProgramRun run = RunProgram(options);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("unknown switch \"--no-such-switch\""), std::string::npos) << run.err;
}
