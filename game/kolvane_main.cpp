// The game program: takes the platform layer's own switches off the command line,
// runs the game's WinMain and leaves with the process status its exit code maps to.
#include "interface/InterfaceSeams.h"
#include "net/LockStep.h"
#include "shell/CommandStreamLog.h"
#include "shell/ExceptionReporter.h"
#include "win/platform.h"
#include "win/windows.h"

#include <cstdio>
#include <cstdlib>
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
    // A test tool: the commands sent and the world after each slice, written for the match runner.
    if (const char* pszLog = std::getenv("KOLVANE_COMMAND_LOG"); pszLog && *pszLog) {
        if (!InstallCommandStreamLog(pszLog, &error)) {
            std::fprintf(stderr, "kolvane: %s\n", error.c_str());
            PlatformShutdown();
            return 2;
        }
    }
    // A test tool: KOLVANE_OVERLAYS=0 shows a match without unit icons and selection markers.
    if (const char* pszOverlays = std::getenv("KOLVANE_OVERLAYS"); pszOverlays && *pszOverlays) {
        const std::string overlays = pszOverlays;
        if (overlays != "0" && overlays != "1") {
            std::fprintf(stderr, "kolvane: KOLVANE_OVERLAYS must be 0 or 1, not \"%s\"\n", pszOverlays);
            PlatformShutdown();
            return 2;
        }
        SetMatchOverlaysShown(overlays == "1");
    }
    // A test tool: KOLVANE_START_ACK_MS=MS is how long a game host waits for each player's
    // acknowledgement of the start (1 to 180000 ms; 180000 unless given).
    if (const char* pszAck = std::getenv("KOLVANE_START_ACK_MS"); pszAck && *pszAck) {
        char* pEnd = nullptr;
        const long nMs = std::strtol(pszAck, &pEnd, 10);
        if (pEnd == pszAck || *pEnd || nMs < 1 || nMs > 180000) {
            std::fprintf(stderr, "kolvane: KOLVANE_START_ACK_MS must be 1 to 180000 ms, not \"%s\"\n", pszAck);
            PlatformShutdown();
            return 2;
        }
        LockStepTimeouts timeouts;
        timeouts.dwStartAck = uint32_t(nMs);
        SetLockStepTimeouts(timeouts);
    }
    std::string cmdLine = *commandLine;
    int nExitCode = WinMain(nullptr, nullptr, cmdLine.data(), SW_SHOWNORMAL);
    PlatformShutdown();
    return ExitCodeToProcessStatus(uint32_t(nExitCode));
}
