// matchrun: plays a match headless from a match file, a line per slice.
//   matchrun [platform switches] [--time=MS] [--seed=N] [--checksums] [--screenshots=N]
//            [--screenshot-folder=DIR] [--division=N] [--twice] [--game=DIR] [--keep] [--log=FILE]
//            [--against=LOG] [--record=REPLAY | --play=REPLAY] [--save-at=SLICE[,SLICE...]] [--load=FILE]
//            [--surrender=yes|no] [--plans] [--report[=FILE]]
//            [--net-host=PORT | --net-join=HOST:PORT --seat=N] [--diverge=SLICE:OBJECT] [--vanish=SLICE]
//            [--frame-rate=N] [--window-shots=DIR] MATCHFILE
#include "MatchRun.h"

#include "win/platform.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

bool HasSwitch(int argc, char** argv, const char* pszPrefix)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], pszPrefix, std::strlen(pszPrefix)) == 0) return true;
    return false;
}

const char* const kUsage =
    "usage: matchrun [platform switches] [--time=MS] [--seed=N] [--checksums] [--screenshots=N]\n"
    "                [--screenshot-folder=DIR] [--division=N] [--twice] [--game=DIR] [--keep] [--log=FILE]\n"
    "                [--against=LOG] [--record=REPLAY | --play=REPLAY] [--save-at=SLICE[,SLICE...]] [--load=FILE]\n"
    "                [--surrender=yes|no] [--plans] [--report[=FILE]]\n"
    "                [--net-host=PORT | --net-join=HOST:PORT --seat=N] [--diverge=SLICE:OBJECT] [--vanish=SLICE]\n"
    "                [--frame-rate=N] [--window-shots=DIR] MATCHFILE\n"
    "       (with --play the match file may be left out)\n"
    "       --report=FILE writes the match report (every game minute and at the end, per player) into FILE\n"
    "       and a CSV of it beside FILE with the extension .csv; --report alone prints the text after the\n"
    "       slice lines and writes no CSV\n"
    "       --net-host=PORT plays seat 0 of a network match and hosts its session on PORT; every other\n"
    "       human seat is a process of its own with --net-join=HOST:PORT --seat=N\n"
    "       --diverge=SLICE:OBJECT (a test tool) halves the object's hit points on this machine alone after\n"
    "       the slice, a difference the resynchronisation of a network match repairs; --vanish=SLICE (a test\n"
    "       tool) ends a machine of a network match after the slice without a word to the others\n"
    "       --frame-rate=N (a test tool, 0 to 1000) holds the frame rate the effects see at N frames a second\n"
    "       --window-shots=DIR (a test tool) keeps the first frame drawn with the countdown box of a network\n"
    "       match up as DIR/countdown.png, and the first with its resynchronisation picture up as DIR/resync.png\n";

} // namespace

int main(int argc, char** argv)
{
    // The runner's own words apart from the platform's switches; always headless, always on
    // the virtual clock (a step of one slice, 300 ms, unless one is given).
    std::vector<const char*> args(argv, argv + 1);
    std::vector<std::string> runnerWords;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.rfind("--", 0) != 0 || IsRunnerOption(word)) runnerWords.push_back(word);
        else args.push_back(argv[i]);
    }
    if (!HasSwitch(argc, argv, "--headless") && !HasSwitch(argc, argv, "--backend")) args.push_back("--headless");
    // A network match runs on the real clock: its machines wait for each other in real time.
    const bool bNetwork = HasSwitch(argc, argv, "--net-host") || HasSwitch(argc, argv, "--net-join");
    if (!HasSwitch(argc, argv, "--virtual-clock") && !bNetwork) args.push_back("--virtual-clock=300");
    std::string error;
    auto commandLine = PlatformStartup(int(args.size()), args.data(), &error);
    if (!commandLine) {
        std::fprintf(stderr, "matchrun: %s\n%s", error.c_str(), kUsage);
        return PlatformStartupFailureStatus();
    }
    RunnerOptions options;
    options.strSourceFolder = PlatformGameFolder();
    if (!ReadRunnerOptions(runnerWords, &options, &error)) {
        std::fprintf(stderr, "matchrun: %s\n%s", error.c_str(), kUsage);
        PlatformShutdown();
        return 2;
    }
    // The runs work in folders of their own: names given here are taken from here.
    for (std::string* pPath : {&options.strMatchFile, &options.strScreenshotFolder, &options.strSourceFolder,
                               &options.strLogFile, &options.strAgainstLog, &options.strRecordFile, &options.strPlayFile,
                               &options.strLoadFile, &options.strReportFile, &options.strWindowShotFolder}) {
        std::error_code ec;
        if (!pPath->empty()) *pPath = std::filesystem::absolute(*pPath, ec).string();
    }
    const int nStatus = RunMatchCommand(options, stdout, stderr);
    std::fflush(stdout);
    PlatformShutdown();
    return nStatus;
}
