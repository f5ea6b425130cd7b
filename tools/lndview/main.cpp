// lndview: flies over a landscape of the starter data.
//   lndview [platform switches] LEVEL [spline]
// LEVEL is a landscape name of the game folder ("pocket") or the path of a ".lnd" file;
// "spline" flies the engine's spline camera instead of the match's terrain camera.
#include "LevelView.h"

#include "win/platform.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    std::string error;
    auto commandLine = PlatformStartup(argc, argv, &error);
    if (!commandLine) {
        std::fprintf(stderr, "lndview: %s\n", error.c_str());
        return PlatformStartupFailureStatus();
    }
    LevelViewOptions options;
    if (!ReadLevelViewOptions(*commandLine, &options, &error)) {
        std::fprintf(stderr, "lndview: %s\nusage: lndview [platform switches] LEVEL [spline]\n", error.c_str());
        PlatformShutdown();
        return 2;
    }
    const int nStatus = RunLevelView(options);
    PlatformShutdown();
    return nStatus;
}
