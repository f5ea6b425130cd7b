/*
 * Turns the program's arguments and environment into platform options, starts the chosen backend
 * with them and shuts it down again. PlatformStartup drives it: the switches are parsed into a
 * local set of options, the display is checked, the input script is loaded, and only then are the
 * options stored for GetPlatformOptions and passed to clock, renderer and backend. When it returns
 * nothing, the caller finds the reason in *pError and the process status in
 * PlatformStartupFailureStatus. The later functions translate exit codes to and from process
 * statuses and pass raster captures and counts on to the software rasterizer.
 */
#include "win/platform.h"
#include "LayerInternal.h"
#include "BackendImpl.h"
#include "d3d/RasterCapture.h"
#include "d3d/SoftRaster.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Keeps its defaults until PlatformStartup has parsed the switches and loaded the script; a start
// that fails before that leaves it unchanged.
PlatformOptions g_platformOptions;
// 2 stands for bad switches or an input script that does not load, 1 for a window that cannot be
// opened.
int g_nStartupFailureStatus = 2;

// Exact and case-sensitive; on an unknown name *pBackend keeps its value.
bool ParseBackendName(const std::string& name, PlatformBackend* pBackend)
{
    if (name == "sdl") { *pBackend = PlatformBackend::Sdl; return true; }
    if (name == "headless") { *pBackend = PlatformBackend::Headless; return true; }
    return false;
}

// "--name=value" or "--name": true when the word is this switch; *pValue gets
// the text after '=' (empty without one) and *pHasValue tells which form it was.
bool MatchSwitch(const char* word, const char* name, std::string* pValue, bool* pHasValue)
{
    // The character after the matched prefix decides: "--backendx" starts with "--backend" but
    // goes on with 'x', so it is no match and ends up as an unknown switch.
    size_t n = std::strlen(name);
    if (std::strncmp(word, name, n) != 0) return false;
    if (word[n] == '\0') { pValue->clear(); *pHasValue = false; return true; }
    if (word[n] == '=') { *pValue = word + n + 1; *pHasValue = true; return true; }
    return false;
}

bool ParseStep(const std::string& text, uint32_t* pStep)
{
    // Six digits at most keep the sum within 999999, so the multiplication below cannot overflow
    // before the range check.
    if (text.empty() || text.size() > 6) return false;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint32_t(c - '0');
    }
    // Zero is refused, which leaves 0 free to mean "no virtual clock" in PlatformStartup.
    if (value == 0 || value > 100000) return false;
    *pStep = value;
    return true;
}

// A bare --render-threads arrives here with an empty value and is refused by the same check as a
// malformed count. *pOptions changes only on success.
bool ApplyRenderThreads(const std::string& value, PlatformOptions* pOptions, std::string* pError)
{
    uint32_t n = 0;
    // Three digits reach 999 at most, so the sum cannot overflow; 257 to 999 fall to the range
    // check.
    bool ok = !value.empty() && value.size() <= 3;
    for (char c : value) ok = ok && c >= '0' && c <= '9';
    if (ok) {
        for (char c : value) n = n * 10 + uint32_t(c - '0');
        ok = n <= 256;
    }
    if (!ok) {
        *pError = "--render-threads takes a count from 0 (one per core) to 256, not \"" + value + "\"";
        return false;
    }
    pOptions->renderThreads = n;
    return true;
}

bool ApplyCalendar(const std::string& value, PlatformOptions* pOptions, std::string* pError)
{
    int64_t n = 0;
    // Eleven digits fit easily in 64 bits, so a value such as 99999999999 is summed correctly and
    // then refused by the range check instead of wrapping round.
    bool ok = !value.empty() && value.size() <= 11;
    for (char c : value) ok = ok && c >= '0' && c <= '9';
    if (ok) {
        for (char c : value) n = n * 10 + int64_t(c - '0');
        // Zero is refused because PlatformStartup reads calendarSeconds == 0 as "no calendar time
        // given".
        ok = n > 0 && n <= int64_t(0xFFFFFFFFu);
    }
    if (!ok) {
        *pError = "--calendar takes a time in seconds since 1970, from 1 to 4294967295, not \"" + value + "\"";
        return false;
    }
    pOptions->calendarSeconds = n;
    return true;
}

// Without a value the step already in the options stays. With KOLVANE_VIRTUAL_CLOCK=50 in the
// environment, a bare --virtual-clock therefore keeps 50 ms, while --virtual-clock=20 replaces it.
bool ApplyVirtualClock(const std::string& value, bool hasValue, PlatformOptions* pOptions, std::string* pError)
{
    pOptions->virtualClock = true;
    if (hasValue && !ParseStep(value, &pOptions->virtualStepMs)) {
        *pError = "--virtual-clock takes a step in milliseconds from 1 to 100000, not \"" + value + "\"";
        return false;
    }
    return true;
}

std::string NumberedSoundFile(const std::string& path, int nStart)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder, not to an extension. "out.d/sound" with
    // start 2 becomes "out.d/sound.2", not "out.2.d/sound".
    const size_t at = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path.size() : dot;
    return path.substr(0, at) + "." + std::to_string(nStart) + path.substr(at);
}

} // namespace

// Returns the words that are not platform switches, joined by blanks, as the command line for the
// program; this is an empty string, not nullopt, when there are none. Everything is gathered in a
// local copy, so *pOptions is untouched on failure. pError must not be null, since each failure
// writes to it.
std::optional<std::string> ParsePlatformSwitches(int argc, const char* const* argv,
                                                 PlatformOptions* pOptions, std::string* pError)
{
    PlatformOptions options;
    std::string error;

    // The environment first, so that a switch on the command line wins.
    if (const char* env = std::getenv("KOLVANE_BACKEND"); env && *env) {
        // An empty variable counts as unset, but a wrong name stops the start instead of falling
        // back to the default.
        if (!ParseBackendName(env, &options.backend)) {
            *pError = std::string("KOLVANE_BACKEND must be \"sdl\" or \"headless\", not \"") + env + "\"";
            return std::nullopt;
        }
    }
    if (const char* env = std::getenv("KOLVANE_INPUT_SCRIPT"); env && *env) options.inputScript = env;
    if (const char* env = std::getenv("KOLVANE_SOUND_OUT"); env && *env) options.soundOut = env;
    if (const char* env = std::getenv("KOLVANE_VIRTUAL_CLOCK"); env && *env) {
        std::string value = env;
        // In the environment "1" just turns the clock on and keeps the default step. Another value
        // is a step in milliseconds, so a step of 1 ms can only be had from the switch, as
        // --virtual-clock=1.
        bool hasValue = value != "1";
        if (!ApplyVirtualClock(value, hasValue, &options, pError)) {
            *pError = "KOLVANE_VIRTUAL_CLOCK: " + *pError;
            return std::nullopt;
        }
    }

    if (const char* env = std::getenv("KOLVANE_RENDER_THREADS"); env && *env) {
        if (!ApplyRenderThreads(env, &options, pError)) {
            *pError = "KOLVANE_RENDER_THREADS: " + *pError;
            return std::nullopt;
        }
    }

    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        // Only words with two dashes are taken as platform switches; "-x" and plain words go on to
        // the program in their order.
        if (std::strncmp(word, "--", 2) != 0) {
            if (!commandLine.empty()) commandLine += ' ';
            commandLine += word;
            continue;
        }
        std::string value;
        bool hasValue = false;
        // "--headless=1" matches the name but carries a value, so it drops through the chain to
        // the unknown switch error.
        if (MatchSwitch(word, "--headless", &value, &hasValue) && !hasValue) {
            options.backend = PlatformBackend::Headless;
        } else if (MatchSwitch(word, "--backend", &value, &hasValue)) {
            if (!hasValue || !ParseBackendName(value, &options.backend)) {
                *pError = "--backend must be --backend=sdl or --backend=headless";
                return std::nullopt;
            }
        } else if (MatchSwitch(word, "--input-script", &value, &hasValue)) {
            if (!hasValue || value.empty()) { *pError = "--input-script needs a file: --input-script=FILE"; return std::nullopt; }
            options.inputScript = value;
        } else if (MatchSwitch(word, "--sound-out", &value, &hasValue)) {
            if (!hasValue || value.empty()) { *pError = "--sound-out needs a file: --sound-out=FILE.wav"; return std::nullopt; }
            options.soundOut = value;
        } else if (MatchSwitch(word, "--virtual-clock", &value, &hasValue)) {
            if (!ApplyVirtualClock(value, hasValue, &options, pError)) return std::nullopt;
        } else if (MatchSwitch(word, "--render-threads", &value, &hasValue)) {
            if (!ApplyRenderThreads(value, &options, pError)) return std::nullopt;
        } else if (MatchSwitch(word, "--calendar", &value, &hasValue)) {
            if (!hasValue || !ApplyCalendar(value, &options, pError)) {
                // ApplyCalendar was not called for a bare --calendar, so the message has to be set
                // here; otherwise it has set its own.
                if (!hasValue) *pError = "--calendar needs a time: --calendar=SECONDS";
                return std::nullopt;
            }
        } else {
            *pError = std::string("unknown switch \"") + word +
                      "\" (the platform's switches are --headless, --backend=, --input-script=, --virtual-clock[=MS], --sound-out=, --render-threads=, --calendar=)";
            return std::nullopt;
        }
    }
    *pOptions = options;
    return commandLine;
}

// A variable that is set but empty counts as no display. This looks only at the environment;
// whether a window really opens shows once the backend is started.
bool PlatformHasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

const PlatformOptions& GetPlatformOptions() { return g_platformOptions; }

namespace kv {
void ShutDownBackend();
}

int PlatformStartupFailureStatus() { return g_nStartupFailureStatus; }

// Returns the program's part of the command line, or nullopt with *pError and the failure status
// set.
std::optional<std::string> PlatformStartup(int argc, const char* const* argv, std::string* pError)
{
    // Reset first, because an earlier failed attempt may have left 1 here.
    g_nStartupFailureStatus = 2;
    PlatformOptions options;
    auto commandLine = ParsePlatformSwitches(argc, argv, &options, pError);
    if (!commandLine) return std::nullopt;
    // A window was asked for (no --headless): without a display the program would wait for
    // input that never comes, so it says why it cannot start instead.
    if (options.backend == PlatformBackend::Sdl && !PlatformHasDisplay()) {
        *pError = "there is no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set); "
                  "--headless runs without a window";
        g_nStartupFailureStatus = 1;
        return std::nullopt;
    }
    kv::NoteMainThread();
    if (!options.inputScript.empty() && !PlatformLoadInputScript(options.inputScript, pError)) return std::nullopt;
    // Each start of a script of several starts writes its sound apart: "sound.wav" of the
    // second start is "sound.2.wav".
    if (const int nStart = kv::InputScriptStart(); nStart > 0 && !options.soundOut.empty())
        options.soundOut = NumberedSoundFile(options.soundOut, nStart);
    // Stored after the sound file got its number and before the backend starts, so code that asks
    // for the options sees the final name.
    g_platformOptions = options;
    // The step counts only when the virtual clock was asked for; otherwise 0 is passed, which no
    // switch can give as a step.
    PlatformSetVirtualClock(options.virtualClock ? options.virtualStepMs : 0);
    PlatformSetRenderThreads(options.renderThreads);
    // A scripted run starts at time zero, not at however long the start-up took, so that
    // its script, its pictures and its sound fall on the same passes every time.
    if (options.virtualClock) PlatformSetVirtualTime(0);
    if (options.calendarSeconds) PlatformSetCalendarTime(options.calendarSeconds);
    PlatformUseBackend(options.backend);
    // The name of the backend now in use tells whether the request for a window was met.
    if (options.backend == PlatformBackend::Sdl && std::strcmp(kv::Backend().Name(), "sdl") != 0) {
        const char* x11 = std::getenv("DISPLAY");
        // PlatformHasDisplay was true above, so if DISPLAY is unset or empty, WAYLAND_DISPLAY is a
        // real string and the message below never gets a null pointer.
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        *pError = std::string("no window can be opened on the display \"") + (x11 && *x11 ? x11 : wayland) +
                  "\"; --headless runs without a window";
        kv::ShutDownBackend();
        g_nStartupFailureStatus = 1;
        return std::nullopt;
    }
    // Settings and other files of the player are written through temporary files
    // beside them; a process killed while writing leaves its temporary file behind.
    for (const std::string& folder : {PlatformGameFolder(), PlatformGameFolder() + "/data", PlatformUserFolder()})
        PlatformRemoveStaleTempFiles(folder);
    return commandLine;
}

void PlatformShutdown() { kv::ShutDownBackend(); }

// A process status keeps only its low 8 bits: 19065 would arrive as 121. The codes 19065 to 19069
// are therefore moved to 65 to 69, and 19000 counts as success like 0.
int ExitCodeToProcessStatus(uint32_t dwExitCode)
{
    if (dwExitCode == 0 || dwExitCode == 19000) return 0;
    if (dwExitCode >= 19065 && dwExitCode <= 19069) return int(dwExitCode - 19000);
    // Plain codes from 65 up are not passed through, since ProcessStatusToExitCode would read 65
    // to 69 as 19065 to 19069. They become 1.
    if (dwExitCode < 65) return int(dwExitCode);
    return 1;
}

// Undoes ExitCodeToProcessStatus for a child's status: 67 becomes 19067 again. 19000 does not come
// back, as it was sent as 0.
uint32_t ProcessStatusToExitCode(int nStatus)
{
    if (nStatus >= 65 && nStatus <= 69) return uint32_t(nStatus + 19000);
    return uint32_t(nStatus);
}

// The limit is applied before the cast, so a huge unsigned count cannot turn into a negative int.
void PlatformSetRenderThreads(uint32_t nThreads) { kvd3d::SetRenderThreads(int(std::min(nThreads, 256u))); }

void PlatformCountRasterStates(bool bOn) { kvd3d::CountRasterStates(bOn); }

void PlatformBeginRasterCapture() { kvd3d::BeginRasterCapture(); }

// Fails with its own message when there is no capture to take; a failed write is reported by
// WriteRasterCapture through the same pError.
bool PlatformEndRasterCapture(const std::string& path, std::string* pError)
{
    kvd3d::RasterCapture capture;
    if (!kvd3d::EndRasterCapture(&capture)) {
        *pError = "nothing was drawn";
        return false;
    }
    return kvd3d::WriteRasterCapture(capture, path, pError);
}

// One line per counted state: pixels, primitives, "general" or "fast", then the state.
// *pGeneralShare gets the general part of all pixels, so 300 of 1200 give 0.25; the pointer may be
// null.
std::string PlatformRasterStateReport(double* pGeneralShare)
{
    uint64_t nAll = 0, nGeneral = 0;
    std::string text;
    for (const kvd3d::RasterStateCount& c : kvd3d::RasterStateCounts()) {
        nAll += c.nPixels;
        if (c.bGeneral) nGeneral += c.nPixels;
        // Even two counts of 20 digits need only 51 bytes with the path name, blanks and final
        // zero. The state text has no fixed length and is appended outside the buffer.
        char szLine[64];
        std::snprintf(szLine, sizeof szLine, "%10llu %8llu %s ", static_cast<unsigned long long>(c.nPixels),
                      static_cast<unsigned long long>(c.nPrimitives), c.bGeneral ? "general" : "fast   ");
        text += szLine + c.strState + "\n";
    }
    // With no pixels counted the share is 0 instead of a division by zero.
    if (pGeneralShare) *pGeneralShare = nAll ? double(nGeneral) / double(nAll) : 0.0;
    return text;
}

// Gives the spellings that ParseBackendName accepts.
const char* PlatformBackendName(PlatformBackend backend)
{
    return backend == PlatformBackend::Headless ? "headless" : "sdl";
}
