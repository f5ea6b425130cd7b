// lndview: flies over a landscape of the starter data.
//   lndview [platform switches] LEVEL
// LEVEL is a landscape name of the game folder ("pocket") or the path of a ".lnd" file.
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
        return 2;
    }
    LevelViewOptions options;
    if (!ReadLevelViewOptions(*commandLine, &options, &error)) {
        std::fprintf(stderr, "lndview: %s\nusage: lndview [platform switches] LEVEL\n", error.c_str());
        PlatformShutdown();
        return 2;
    }
    const int nStatus = RunLevelView(options);
    PlatformShutdown();
    return nStatus;
}
