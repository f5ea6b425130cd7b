// Runs one of the real programs headless, with a script of timed input events and
// the virtual clock, in a fresh folder of its own, and hands back what it did.
#pragma once

#include "ReferencePicture.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct ProgramRunOptions {
    std::string program = "kolvane";          // a program of the game folder
    std::vector<std::string> args;            // the game's own command line words
    std::string script;                       // input script text; empty for none
    unsigned virtualStepMs = 10;              // 0 runs on the real clock
    bool headless = true;
    std::string soundOut;                     // file name inside the run folder, or empty
    std::map<std::string, std::string> env;   // extra environment
    int timeoutSeconds = 120;
    // A script's wait for a text that never came fails the test (the script's note of it names
    // the text, so a test that looks for the text afterwards would find it there); a test that
    // is about such a wait says so here.
    bool waitsMayRunOut = false;
};

struct RunFolderKeeper;

struct ProgramRun {
    int status = -1;          // process exit status; -1 when killed by a signal
    int signal = 0;           // the signal that ended it, or 0
    bool timedOut = false;    // killed at the deadline
    std::string hangReport;   // at the deadline: what the program was doing (threads, stacks)
    // (A signal or the deadline also adds a test failure that says what ended the program.)
    std::string out;          // standard output
    std::string err;          // standard error (the trace)
    std::filesystem::path folder;   // the folder it ran in: screenshots and other files
    std::filesystem::path configHome; // its per-user settings folder
    // Removes the folder when the last copy of the run goes, unless the test has failed by then
    // or KOLVANE_KEEP_RUNS is set (then the folder stays for a look, and its path is printed).
    std::shared_ptr<RunFolderKeeper> keeper;

    // Files the run left in its folder with the given extension (".bmp", ".png").
    std::vector<std::filesystem::path> FilesWithExtension(const std::string& ext) const;
    // Text of a file in the run folder; empty when it is not there.
    std::string ReadFile(const std::string& name) const;
    // The picture of a PNG screenshot in the run folder; empty (and a failure added) when it
    // is not there or not readable.
    kvtest::Picture Screenshot(const std::string& name) const;
};

// The folder the build lays the programs and the starter data out in.
std::filesystem::path GameFolder();

ProgramRun RunProgram(const ProgramRunOptions& options);
// Starts words[0] (a path) with the other words in the folder (none: this one), with the
// environment plus env, its standard output and error to the files (one file when the paths
// are the same) and its input from fdIn (-1: nothing); the child's pid, or -1. Safe to call
// from a test process that runs threads.
int SpawnProcess(const std::vector<std::string>& words, const std::map<std::string, std::string>& env,
                 const std::filesystem::path& folder, const std::filesystem::path& outPath,
                 const std::filesystem::path& errPath, int fdIn = -1);
// The options of a run of the game from its menus in a game folder of the test's own (the
// single-player start, the trace on), as the tests that load a saved game from the menu use it.
ProgramRunOptions GameMenuRunOptions(const std::filesystem::path& root, int nTimeoutSeconds);
// One line of an input script: the virtual time in milliseconds and the action.
std::string ScriptLine(int nMs, const std::string& line);
// The script's steps after a match that ended, from nFromMs on: Back on the question whether
// to keep the replay, then each result screen's OK, nStepMs apart (twelve of each).
std::string MatchEndScript(int nFromMs, int nStepMs = 5000);

// The match runner with its words (the match file last) on the virtual clock, one 300 ms slice a
// step, given ten minutes; bTrace: the program's trace in err.
ProgramRun RunMatchRunner(std::vector<std::string> args, bool bTrace = false);

// How many times slower than the plain build the programs of this build run: a test that
// watches a program in real time waits this many times longer for each thing it looks at.
int SlowBuildFactor();

// The front-end commands a run handled, in their order, read from its trace.
std::vector<int> FrontEndCommands(const std::string& trace);
// The orders the interface sent, in their order, as the trace words them ("26 for 4 ids, the
// first 1").
std::vector<std::string> InterfaceCommandLines(const std::string& trace);

// A game folder of the test's own in /tmp: links to the game folder's programs and starter
// data, but its own copies of "data/KOLVANE.INI" and "3ZUDE.CFG" (the options screen writes them)
// and of every folder of "data" (the designer writes "data/units", the plan editor each
// landscape's plans), and no screenshots. Empty when it cannot be made; the test removes it.
std::filesystem::path PrivateGameFolder();

// A short match on the starter level, the player's truck and tank against the computer player,
// as the runner saves it at slice 10 for the program tests that play it from "Load Game".
inline constexpr const char* kShortMatchAgainstTheComputer =
    "[Match]\nLevel=pocket\n"
    "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\nInitial.Credits=100000\n"
    "[Seat0]\nKind=scripted\nCountry=3\nUnits=2 -200 -150  2 -150 -150\n"
    "[Seat1]\nKind=computer\nCountry=5\n";
inline constexpr int kShortMatchSaveSlice = 10;

// The match runner plays the match file's text (written as data/NAME.txt of the game folder
// and removed again) and saves it at the slice: data/NAME-SLICE.sav, the saved game the
// program's "Load Game" offers. The runner's run; its status is 0 when the game was saved.
ProgramRun WriteRunnerSavedGame(const std::filesystem::path& root, const std::string& strName,
                                const std::string& strMatch, int nSaveSlice);

// A run of the game that wrote its command log (KOLVANE_COMMAND_LOG): what it sent, as the match
// runner's script lines, and its world after every slice.
struct CommandLogRun {
    ProgramRun run;
    std::string commands;
    std::string slices;
    // The files of the game folder's data folder the caller asked for, by their names there.
    std::map<std::string, std::string> dataFiles;
};
// The runner saves the match at the slice (WriteRunnerSavedGame, in a game folder of the run's
// own), then the game plays the input script from its menus (GameMenuRunOptions; the script
// loads the saved game) with the extra environment and its command log on.
// The files named in dataFiles (relative to the data folder) are read before the folder goes.
CommandLogRun PlaySavedMatchWithCommandLog(const std::string& strName, const std::string& strMatch, int nSaveSlice,
                                           const std::string& script, const std::map<std::string, std::string>& env,
                                           int nTimeoutSeconds, const std::vector<std::string>& dataFiles = {});
// A corpus scenario played from a saved game: its match file up to its script's lines of the
// saved slice (the base the runner plays before it saves) and the lines after it (what the
// program sent).
void SplitCorpusScript(const std::string& match, int nSaveSlice, std::string* pBase, std::string* pSent);
// A corpus scenario (the path less its extension: NAME.match and NAME.log) recorded from a
// program's run: the match file's script ends with what the program sent, its log holds the
// program's world; each a test failure when not (the program's commands are printed, to write
// the scenario anew from).
void ExpectScenarioHoldsTheProgramsRun(const std::filesystem::path& scenario, const CommandLogRun& run);
// Whether a runner's slice log holds a program's slice log (KOLVANE_COMMAND_LOG's, from the
// slice the program started at) unchanged; else why not.
bool LogHoldsSlices(const std::string& log, const std::string& slices, std::string* pWhy);

// A 64-bit FNV-1a checksum, as 16 hex digits, of the pixel rows of a BMP file's contents (what
// follows its 54-byte header); empty when the text is too short to be one.
std::string BitmapPixelChecksum(const std::string& bmp);
// That checksum of the picture's BMP file, as the program's screenshots were once kept.
std::string ScreenshotChecksum(const kvtest::Picture& picture);
