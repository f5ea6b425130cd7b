// The headless match runner: the program's start-up, a match started through the set-up
// path from a match file, and the program's main loop and frame on the virtual clock
// until the game time asked for, with a line per slice.
#pragma once

#include "MatchFile.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct RunnerOptions {
    std::string strMatchFile;
    uint32_t dwGameTime = 0;         // game ms to run; 0: the profile's "Time.Total"
    int32_t nSeed = 1;               // the start seed of the random generator
    bool bObjectChecksums = false;   // a line per object after each slice line
    int nScreenshotEvery = 0;        // a screenshot every n slices (0: none)
    std::string strScreenshotFolder = ".";
    int nDivision = 0;               // 1..5, 0: as the game finds it
    bool bTwice = false;
    std::string strSourceFolder;     // the game folder whose data the runs use
    bool bKeepFolders = false;
    std::string strLogFile;          // the slice log of the (first) run is written here
    std::string strAgainstLog;       // the run is compared with this slice log
    std::string strRecordFile;       // the match is recorded into this replay, its log beside it
    std::string strPlayFile;         // this replay is played back instead of the script
    std::vector<int32_t> saveAtSlices; // a saved game is written after each of these slices
    std::string strLoadFile;         // the match starts from this saved game (empty: from its set-up)
    bool bAcceptSurrender = false;   // the answer to a computer player's surrender offer (--surrender)
    bool bPlanChecksums = false;     // a line of the players' base plan checksums after each slice line
    bool bReport = false;            // a match report (MatchReport.h) of the (first) run
    std::string strReportFile;       // ... written here, its CSV beside it; empty: the text to the output
    // One machine of a network match per process: the host's port (--net-host), or the host
    // to join (--net-join), and the seat this machine plays (--seat; the host plays seat 0).
    uint16_t nNetHostPort = 0;
    std::string strNetJoinHost;
    uint16_t nNetJoinPort = 0;
    int nSeat = -1;
    // A test tool: after this slice (the first of that number) this machine alone halves the
    // hit points of this object, a difference no command carries (-1: none).
    int32_t nDivergeSlice = -1;
    uint16_t nDivergeObject = 0;
    // A test tool: after this slice the process ends at once, saying nothing to the session,
    // as a machine that is killed or loses its network (-1: never).
    int32_t nVanishSlice = -1;
    // A test tool: the frame rate the effects see, held so whatever frames are drawn or not
    // (-1: as the frames drawn measure it).
    int nFrameRate = -1;
    // A test tool: the first frame drawn with the network match's countdown box up, and the
    // first with the resynchronisation picture up, are kept as "countdown.png" and "resync.png"
    // in this folder (empty: none).
    std::string strWindowShotFolder;
    bool IsSessionRun() const { return nNetHostPort != 0 || !strNetJoinHost.empty(); }
    // Benchmarks: called after each slice is recorded, with a function that draws the program's
    // frame of the match as its main loop draws it, and returns once its picture is there.
    std::function<void(int32_t nSlice, const std::function<void()>& drawFrame)> afterSlice;
};

// The CSV written beside the match report: its path with the extension ".csv".
std::string CsvPathOfReport(const std::string& strReport);

// The log written beside a recorded replay: its path with the extension ".log".
std::string LogPathOfReplay(const std::string& strReplay);
// The saved game that --save-at writes: beside the match file, "<match file's stem>-<slice>.sav".
std::string SavedGamePathFor(const std::string& strMatchFile, int32_t nSlice);

// The state of one object after a slice, as the runner prints it.
struct ObjectState {
    uint16_t nObject = 0;
    uint16_t nPlayer = 0;
    uint32_t dwType = 0;
    uint32_t dwState = 0;
    uint32_t dwHitPoints = 0;
    uint32_t dwChecksum = 0;
    uint16_t nContainedBy = 0;
    uint32_t dwSeenBy = 0;
    uint32_t dwLastSeen = 0;
    uint32_t dwTimeLastAI = 0;
    int32_t nNextAiToStep = 0;
    float afPosition[3] = {};
    float fHeading = 0.0f;
};
std::string FormatObjectState(const ObjectState& o);

struct SliceRecord {
    int32_t nSlice = 0;
    uint32_t dwGameTime = 0;
    uint32_t dwChecksum = 0;
    std::vector<ObjectState> objects;
};

// Exit statuses besides the program's own.
constexpr int kRunnerBadInput = 2;
constexpr int kRunnerDivergence = 3;   // --twice or --against found a difference

struct RunResult {
    int nStatus = 0;                 // the program's status (0, 65..69), or kRunnerBadInput
    std::string strError;            // why the match could not run
    std::vector<SliceRecord> slices;
    int32_t nDecidedSlice = -1;      // the slice after which the rules held the match decided
    int nGameOver = 0;               // the game over's reason (0: none), which ends the run
    int32_t nGameOverSlice = -1;
    double fStartSeconds = 0.0;      // wall time of the match start (the level load)
    std::string strReport;           // the match report's text and CSV, when asked for
    std::string strReportCsv;
};

// Plays one match of the file; the slice lines go to pOut as the slices run (null: none).
// The first match of a process starts the program in a writable game folder of its own,
// laid out from options.strSourceFolder, and makes it the current folder.
RunResult RunMatch(const MatchFile& match, const RunnerOptions& options, FILE* pOut);
// The program's end, as its entry ends it: the main window goes (and with it the display
// and the sound), then the text table. Also run at the process's exit once a match ran.
void StopMatchProgram();
// The first slice where the second run differs from the first: a message naming the slice
// and the object with the states of both runs; empty when they agree.
std::string CompareRuns(const RunResult& first, const RunResult& second);
// The whole command: one run, or two with --twice; returns the process status.
int RunMatchCommand(const RunnerOptions& options, FILE* pOut, FILE* pErr);

// Whether a word of the command line is one of the runner's own options (the others that
// begin with "--" are the platform's switches).
bool IsRunnerOption(const std::string& word);
// Reads the runner's options and the match file's name; false with a message when one
// is malformed or unknown.
bool ReadRunnerOptions(const std::vector<std::string>& words, RunnerOptions* pOptions, std::string* pError);
