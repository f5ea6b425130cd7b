// Ostrel, the re-launcher: starts the game and starts it again in the mode its exit code
// asks for; when the player leaves the game, it hands over to the start-up menu. It opens
// no window and shows nothing; its command line is not read.
#include "LaunchCommon.h"

#include <string>

namespace {

// Waits on the game in slices of this many milliseconds.
constexpr DWORD kWaitSliceMs = 2000;

int OstrelMain()
{
    std::string launchPath;
    BuildLaunchPath(true, &launchPath);
    RunGameLoop(launchPath, kWaitSliceMs);
    std::string menuPath;
    if (BuildLaunchPath(false, &menuPath)) HandOverTo(menuPath);
    return 0;
}

} // namespace

int main() { return OstrelMain(); }
