#include "LaunchCommon.h"
#include "win/platform.h"

#include <gtest/gtest.h>

#include <string>

// What a run of the game leads to: the process status it left with, through the platform's
// mapping, to the exit code and the next start.
TEST(RestartProtocol, ExitCodesChooseTheNextStart)
{
    struct Case {
        uint32_t code;
        const char* before;   // the switch of the run that ended
        bool again;
        const char* next;
    } cases[] = {
        {0, " /MENU", false, " /MENU"},
        {19064, " /MENU", false, " /MENU"},
        {19065, " /MENU", true, " /LOBBY"},
        {19066, " /MENU", true, " /MULTI"},
        {19067, " /MENU", true, " /SINGLE"},
        {19068, " /MENU", true, " /BOOTCAMP"},
        {19069, " /SINGLE", true, " /TOURN"},
        // Higher codes start again in the mode of the run before.
        {19070, " /MENU", true, " /MENU"},
        {19070, " /SINGLE", true, " /SINGLE"},
        {0x80000003u, " /MENU", true, " /MENU"},
        {0xFFFFFFFFu, " /TOURN", true, " /TOURN"},
        // A crash (a signal reports 3) and any other small code end the loop.
        {3, " /LOBBY", false, " /LOBBY"},
        {255, " /MENU", false, " /MENU"},
    };
    for (const Case& c : cases) {
        std::string current = c.before;
        EXPECT_EQ(ContinueAfterExitCode(c.code, &current), c.again) << c.code;
        EXPECT_EQ(current, c.next) << c.code;
    }
}

TEST(RestartProtocol, ProcessStatusesComeBackAsTheGamesCodes)
{
    struct Case {
        int status;
        uint32_t code;
    } cases[] = {
        {0, 0}, {65, 19065}, {66, 19066}, {67, 19067}, {68, 19068}, {69, 19069}, {64, 64}, {70, 70}, {255, 255},
    };
    for (const Case& c : cases) EXPECT_EQ(ProcessStatusToExitCode(c.status), c.code) << c.status;
    // And the game's side leaves every restart code as the status that comes back to it.
    for (uint32_t code = 19065; code <= 19069; ++code)
        EXPECT_EQ(ProcessStatusToExitCode(ExitCodeToProcessStatus(code)), code);
    // No status of a process that ended on its own asks for a restart beyond the five modes.
    std::string current = " /MENU";
    for (int status = 0; status < 256; ++status) {
        uint32_t code = ProcessStatusToExitCode(status);
        EXPECT_EQ(ContinueAfterExitCode(code, &current), status >= 65 && status <= 69) << status;
    }
}
