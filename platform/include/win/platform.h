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
    uint32_t renderThreads = 1;   // --render-threads=N (KOLVANE_RENDER_THREADS): 3D drawing threads, 0 one per core
    int64_t calendarSeconds = 0;  // --calendar=SECONDS: the date and time the calendar clock starts at
                                  // (seconds since 1970; 0 the system's), for runs that must not
                                  // depend on the day or the hour they are made at
};

// Reads the layer's switches (each begins with "--") from the command line and
// from the environment; the switch wins over the environment. Returns the game's
// own command line (the remaining words joined by single spaces), or nothing and
// a message in *pError when a switch is unknown or malformed.
std::optional<std::string> ParsePlatformSwitches(int argc, const char* const* argv,
                                                 PlatformOptions* pOptions, std::string* pError);

// The options in force, set by PlatformStartup.
const PlatformOptions& GetPlatformOptions();

// Parses the switches, chooses the backend (a window unless headless is asked for) and
// remembers the options. Returns the game's command line, or nothing and a message in
// *pError: a mistake in the switches or the input script, or a window asked for where no
// display is (or none can be opened).
std::optional<std::string> PlatformStartup(int argc, const char* const* argv, std::string* pError);
// The process status a program leaves with when PlatformStartup refused to start: 1 when
// there is no display for the window, 2 for a mistake in the switches or the input script.
int PlatformStartupFailureStatus();
void PlatformShutdown();

// A display to open a window on: $DISPLAY or $WAYLAND_DISPLAY is set.
bool PlatformHasDisplay();

// The game's exit codes have 32 bits, a process status 8: the restart codes
// 19065-19069 leave as 65-69, 0 and the quit code 19000 as 0.
int ExitCodeToProcessStatus(uint32_t dwExitCode);
// The launchers' side: the process status back to the game's code.
uint32_t ProcessStatusToExitCode(int nStatus);

const char* PlatformBackendName(PlatformBackend backend);

// Threads that draw the 3D picture, each a band of rows (PlatformStartup sets it
// from --render-threads; 0 is one per processor core). The pixels are the same
// for every count.
void PlatformSetRenderThreads(uint32_t nThreads);
// Benchmarks and tools: counts the 3D pixels drawn from now on by the state
// combination they were drawn with (switched on, the counts start afresh).
// The report gives a line per combination, the most pixels first: its pixels,
// its primitives, "general" or "fast" (the general per-pixel code, or one
// specialised for it) and the state in words; *pGeneralShare (when given) is
// the share of the pixels that the general code drew.
void PlatformCountRasterStates(bool bOn);
std::string PlatformRasterStateReport(double* pGeneralShare = nullptr);
// Benchmarks: the 3D rasteriser's work drawn on this thread between the two calls (with
// one drawing thread), the frame's target alone, written to a file that bench_peer draws
// again, with this rasteriser at any thread count and with other renderers.
void PlatformBeginRasterCapture();
bool PlatformEndRasterCapture(const std::string& path, std::string* pError);

// ---- Folders and paths ----------------------------------------------------------
// The game folder: $KOLVANE_ROOT when set, else the folder of the running program.
const std::string& PlatformGameFolder();
// The per-user folder that stands in for the Windows folder (bare settings file
// names, the registry file, the developer trace files and the drive-letter paths):
// $XDG_CONFIG_HOME/kolvane, by default ~/.config/kolvane, created owner-only.
const std::string& PlatformUserFolder();
// Maps one of the game's paths onto the host's file system: backslashes become
// slashes, a relative name lies in the current folder (the game folder at start),
// a drive-letter path ("c:\trace2.txt") lies in the per-user folder, and each
// existing name is found without regard to case. False (and a message in *pError
// when given) for an empty name or a relative name that climbs out of its folder.
bool PlatformMapPath(const char* gamePath, std::string* pHostPath, std::string* pError = nullptr);
// A host path written the game's way (with backslashes).
std::string PlatformGamePathOf(const std::string& hostPath);
// Writes a whole file through a temporary file and a rename, so the old file stays
// whole when anything fails. The path is one of the game's.
bool PlatformReplaceFile(const char* gamePath, const void* pData, size_t cbData);
// Settings writes between these two calls are gathered in memory (reads see them) and
// each file they touch is replaced once, whole, by the last End. End answers whether
// every file was written; calls nest.
void PlatformBeginSettingsBatch();
bool PlatformEndSettingsBatch();
// Removes the temporary files that writes of ours left in a host folder when the
// process writing them died (a file still being written by a live process stays).
void PlatformRemoveStaleTempFiles(const std::string& hostFolder);
// Sets the folders for tests (empty leaves one unchanged) and forgets the cached ones.
void PlatformSetFoldersForTest(const std::string& gameFolder, const std::string& userFolder);

// Opens an http or https address in the user's browser (xdg-open, or the program
// named by $KOLVANE_BROWSER) with the address as one argument; false for any other
// address or when the browser cannot be started.
bool PlatformOpenWebAddress(const char* address);
// Opens a file of the given folder (both game paths) with the same program, the file's
// path as one argument; false when it is not a file inside that folder or the program
// cannot be started.
bool PlatformOpenGameFile(const char* gamePath, const char* gameFolder);

// ---- Clock ----------------------------------------------------------------------
// Switches the virtual clock on (step > 0, in milliseconds per main-loop pass) or
// off (0); PlatformStartup does this from --virtual-clock.
void PlatformSetVirtualClock(uint32_t stepMs);
// Sets the virtual clock's time (tests start it near the 32-bit wrap).
void PlatformSetVirtualTime(uint32_t now);
// Advances the virtual clock (the main loop's pass, a Sleep); a no-op on the real clock.
void PlatformAdvanceClock(uint32_t ms);
// Whether frames are paced: on the real clock a window's wait for its display's vertical
// blank, and a headless run draws no faster than a window would show; never on the virtual
// clock.
bool PlatformPacesFrames();
// Whether presented pictures are shown as they come (a window); headless they are only
// kept for whoever reads the picture (a screenshot).
bool PlatformShowsPictures();
// Whether the program should draw the frame it is about to draw. Always where frames are shown
// (a window), and on a virtual clock that a test set itself. Headless on the real clock, where
// nobody sees them, only when someone wants the picture: a screenshot of the input script that
// is due (it waits for the frame drawn now). Headless in a program started on the virtual clock
// (unless KOLVANE_SCRIPTED_FRAMES=0 asks for every frame) only the frames just before an event
// of the input script (a screenshot takes the picture presented last before it, as when every
// frame is drawn; the other events may read the screen or start a loop that draws nothing).
// Every frame for a test that asks for every picture.
bool PlatformPictureWanted();
// Whether frames that nobody sees are drawn only when PlatformPictureWanted says so: headless on
// the real clock, or in a program started on the virtual clock (the second alone:
// PlatformDrawsOnlyScriptedFrames; KOLVANE_SCRIPTED_FRAMES=0 draws every frame there).
bool PlatformDrawsOnlyWantedFrames();
bool PlatformDrawsOnlyScriptedFrames();
// Tests: every frame drawn headless (true), or only those wanted (false).
void PlatformWantEveryPictureForTest(bool bEvery);
// Tests: headless on the virtual clock, only the frames before the input script's events drawn
// (true), as in a program started on the virtual clock, or every frame (false).
void PlatformDrawScriptedPicturesForTest(bool bOn);
// Paced frames that nobody sees (headless on the real clock): rests until the next blank a
// display would have, 60 a second, where a window's frames would wait for theirs. Returns at
// once elsewhere.
void PlatformRestBetweenUnseenFrames();
// Tests: frames paced as in a window (1) or not (0) whatever the backend, or as the
// backend says again (-1). The virtual clock still never waits for a blank.
void PlatformSetFramePacingForTest(int paced);

// The calendar clock: seconds since 1970, the system's (the C run time's time()) unless a
// test has pinned it; a pinned calendar then goes on with the clock of timeGetTime, so that
// a run on the virtual clock sees its dates exactly. 0 goes back to the system's clock.
int64_t PlatformCalendarTime();
void PlatformSetCalendarTime(int64_t seconds);

// ---- Backend and input -------------------------------------------------------------
// Chooses the backend (PlatformStartup does it from the switches; tests call it).
void PlatformUseBackend(PlatformBackend backend);
// Loads a script of timed input events (the README's format). False with a message
// naming the line when the script is unreadable or malformed.
bool PlatformLoadInputScript(const std::string& path, std::string* pError);
bool PlatformSetInputScriptText(const std::string& text, std::string* pError);
// Lets the backend's events through to the window messages and the input sink now
// (PeekMessage does this by itself).
void PlatformPumpEvents();
// Mouse messages posted by the backend (on by default); the game's mouse thread may
// post its own instead.
void PlatformSetBackendMouseMessages(bool bOn);
// The system mouse settings SystemParametersInfo(SPI_GETMOUSE) reports: thresholds 1 and
// 2 and the acceleration (6, 10 and 0 unless a test sets others).
void PlatformSetMouseParameters(int nThreshold1, int nThreshold2, int nAcceleration);
// Tracing of OutputDebugString and of the layer's own notes (KOLVANE_TRACE=1).
void PlatformSetTrace(bool bOn);
bool PlatformTraceOn();
