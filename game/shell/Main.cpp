// Program entry of the game.
#include "shell/ExceptionReporter.h"
#include "win/platform.h"
#include "win/windows.h"

#include <cstdio>

// Installed before the program's entry runs and removed after it returns.
CExceptionReporter g_ExceptionReporter;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR lpCmdLine, int)
{
    const PlatformOptions& options = GetPlatformOptions();
    std::printf("Kolvane: started with the %s backend, command line \"%s\"\n",
                PlatformBackendName(options.backend), lpCmdLine ? lpCmdLine : "");
    std::printf("Kolvane: no screens are built yet; quitting with exit code 0\n");
    return 0;
}
