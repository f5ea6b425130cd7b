// The game program: takes the platform layer's own switches off the command line,
// runs the game's WinMain and leaves with the process status its exit code maps to.
#include "shell/ExceptionReporter.h"
#include "win/platform.h"
#include "win/windows.h"

#include <cstdio>
#include <string>

// Installed before the program's entry runs and removed after it returns.
CExceptionReporter g_ExceptionReporter;

int main(int argc, char** argv)
{
    std::string error;
    auto commandLine = PlatformStartup(argc, argv, &error);
    if (!commandLine) {
        std::fprintf(stderr, "kolvane: %s\n", error.c_str());
        return PlatformStartupFailureStatus();
    }
    std::string cmdLine = *commandLine;
    int nExitCode = WinMain(nullptr, nullptr, cmdLine.data(), SW_SHOWNORMAL);
    PlatformShutdown();
    return ExitCodeToProcessStatus(uint32_t(nExitCode));
}
