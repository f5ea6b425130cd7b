// The platform layer's own start-up: its switches, its backend and the mapping of
// the game's 32-bit exit codes onto an 8-bit process status and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class PlatformBackend { Sdl, Headless };

struct PlatformOptions {
    PlatformBackend backend = PlatformBackend::Sdl;
    std::string inputScript;      // --input-script=FILE  (KOLVANE_INPUT_SCRIPT)
    bool virtualClock = false;    // --virtual-clock[=MS] (KOLVANE_VIRTUAL_CLOCK)
    uint32_t virtualStepMs = 10;  // milliseconds the virtual clock advances per main-loop pass
    std::string soundOut;         // --sound-out=FILE.wav (KOLVANE_SOUND_OUT)
};

// Reads the layer's switches (each begins with "--") from the command line and
// from the environment; the switch wins over the environment. Returns the game's
// own command line (the remaining words joined by single spaces), or nothing and
// a message in *pError when a switch is unknown or malformed.
std::optional<std::string> ParsePlatformSwitches(int argc, const char* const* argv,
                                                 PlatformOptions* pOptions, std::string* pError);

// The options in force, set by PlatformStartup.
const PlatformOptions& GetPlatformOptions();

// Parses the switches, chooses the backend (headless when asked for or when no
// display is there) and remembers the options. Returns the game's command line.
std::optional<std::string> PlatformStartup(int argc, const char* const* argv, std::string* pError);
void PlatformShutdown();

// A display to open a window on: $DISPLAY or $WAYLAND_DISPLAY is set.
bool PlatformHasDisplay();

// The game's exit codes have 32 bits, a process status 8: the restart codes
// 19065-19069 leave as 65-69, 0 and the quit code 19000 as 0.
int ExitCodeToProcessStatus(uint32_t dwExitCode);
// The launchers' side: the process status back to the game's code.
uint32_t ProcessStatusToExitCode(int nStatus);

const char* PlatformBackendName(PlatformBackend backend);
