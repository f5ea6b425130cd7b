/*
 * Starts the match runner on a match text and turns what it prints into data that tests can check.
 * The public run functions all end in one helper, which builds the command line, reports failures
 * to the running test and returns the first run's output. That output can then go to the object
 * reader, while the trace, taken from the runner's error stream, goes to the effects reader. Both
 * readers work on plain text and skip lines that lack the fields they need.
 */
#include "ScenarioRun.h"

#include "setup/DesignMaths.h"

#include "ProgramRunner.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cfenv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <stdlib.h>

namespace fs = std::filesystem;

std::string RunScenarioTwice(const std::string& matchText, int nTimeMs)
{
    // The explicit std::string() picks the game folder overload; bare braces would fit the extra
    // options overload equally well and not compile.
    return RunScenarioTwice(matchText, nTimeMs, std::string());
}

namespace {

std::string RunTwice(const std::string& matchText, int nTimeMs, const std::string& strGameFolder,
                     const std::vector<std::string>& extraArgs, std::string* pstrTrace = nullptr)
{
    const ScratchFolder folder("matchrun-scenario");
    const fs::path file = folder / "match.txt";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the runner opens it.
    std::ofstream(file) << matchText;
    std::vector<std::string> args = {"--checksums", "--twice", "--time=" + std::to_string(nTimeMs)};
    if (!strGameFolder.empty()) args.push_back("--game=" + strGameFolder);
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    args.push_back(file.string());
    const ProgramRun run = RunMatchRunner(std::move(args), pstrTrace != nullptr);
    // Handed over before the checks below, so the caller has the trace of a failed run too.
    if (pstrTrace) *pstrTrace = run.err;
    if (run.timedOut || run.status != 0) {
        ADD_FAILURE() << "the runner " << (run.timedOut ? "did not end" : "failed") << ": " << run.err;
        return {};
    }
    const size_t nSecond = run.out.find("second run\n");
    if (nSecond == std::string::npos) {
        ADD_FAILURE() << "the runner played the match once: " << run.err;
        return {};
    }
    const std::string first = run.out.substr(0, nSecond);
    // 11 is the length of "second run\n". With "A\nsecond run\nA\n" both sides are "A\n" and the
    // runs agree.
    if (run.out.substr(nSecond + 11) != first) {
        ADD_FAILURE() << "the second run differs from the first: " << run.err;
        return {};
    }
    return first;
}

} // namespace

std::string RunScenarioTwice(const std::string& matchText, int nTimeMs, const std::string& strGameFolder)
{
    return RunTwice(matchText, nTimeMs, strGameFolder, {});
}

std::string RunScenarioTwice(const std::string& matchText, int nTimeMs, const std::vector<std::string>& extraArgs)
{
    return RunTwice(matchText, nTimeMs, std::string(), extraArgs);
}

std::string RunScenarioTwiceTraced(const std::string& matchText, int nTimeMs, std::string* pstrTrace)
{
    return RunTwice(matchText, nTimeMs, std::string(), {}, pstrTrace);
}

std::vector<LiveEffectsLine> ReadLiveEffectsLines(const std::string& trace)
{
    std::vector<LiveEffectsLine> lines;
    for (size_t at = trace.find("Effects live by slice "); at != std::string::npos;
         at = trace.find("Effects live by slice ", at + 1)) {
        LiveEffectsLine l;
        // Counts a line only if all nine numbers are read: one cut off after the trails gives 6
        // and is dropped.
        if (std::sscanf(trace.c_str() + at,
                        "Effects live by slice %d: %d sprites in %d batches, %d light flashes, %d debris, %d trails, "
                        "%d head lights, %d glare quads drawn, %d flares lit",
                        &l.nSlice, &l.nSprites, &l.nBatches, &l.nLights, &l.nDebris, &l.nTrails, &l.nHeadLights,
                        &l.nGlareQuads, &l.nFlaresLit) == 9)
            lines.push_back(l);
    }
    return lines;
}

ObjectSlices ReadObjectSlices(const std::string& out)
{
    ObjectSlices slices;
    std::istringstream in(out);
    int nSlice = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("slice ", 0) == 0) {
            nSlice = std::stoi(line.substr(6));
            // Makes the entry at once, so a slice without objects is still in the map, with an
            // empty inner map.
            slices[nSlice];
            continue;
        }
        if (line.rfind("  object ", 0) != 0) continue;
        const size_t nPlayer = line.find(" player "), nType = line.find(" type 0x"), nState = line.find(" state 0x"),
                     nHit = line.find(" hit points "), nIn = line.find(" contained by "),
                     nPos = line.find(" position (");
        if (nPlayer == std::string::npos || nType == std::string::npos || nState == std::string::npos ||
            nHit == std::string::npos || nIn == std::string::npos || nPos == std::string::npos)
            continue;
        ObjectLine o;
        // Each offset added is the length of its label, here the 8 characters of " player ", so
        // the parse starts at the value.
        o.nPlayer = std::atoi(line.c_str() + nPlayer + 8);
        o.dwType = uint32_t(std::strtoul(line.c_str() + nType + 8, nullptr, 16));
        o.dwState = uint32_t(std::strtoul(line.c_str() + nState + 9, nullptr, 16));
        o.nHitPoints = std::atoi(line.c_str() + nHit + 12);
        o.nContainedBy = std::atoi(line.c_str() + nIn + 14);
        char c = 0;
        // c swallows the separator between two coordinates.
        std::istringstream(line.substr(nPos + 11)) >> o.x >> c >> o.y >> c >> o.z;
        slices[nSlice][std::stoi(line.substr(9))] = o;
    }
    return slices;
}

int RaiderHitPoints()
{
    const int nMode = std::fegetround();
    std::fesetround(FE_TOWARDZERO);
    const int n = CalcDesignHitPoints(20, 15, 10);
    // The rounding mode holds for the whole thread; left changed, it would alter later
    // floating-point results of the test process.
    std::fesetround(nMode);
    return n;
}
