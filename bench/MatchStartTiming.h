// The match runner's start timed alone, for the benchmarks that measure how long a match
// takes to start (the level load with its armies).
#pragma once

#include "MatchRun.h"

#include "win/platform.h"

#include <benchmark/benchmark.h>

#include <string>

// The headless display and the virtual clock, once a process, as the runner's own runs have them.
inline void PrepareHeadlessRuns()
{
    static const bool s_bDone = [] {
        PlatformUseBackend(PlatformBackend::Headless);
        PlatformSetVirtualClock(300);
        return true;
    }();
    (void)s_bDone;
}

// Starts the match of the text once an iteration and plays one slice; the start alone, in
// seconds a start, is reported as the counter named.
inline void TimeMatchStarts(benchmark::State& state, const std::string& text, const char* pszCounter)
{
    PrepareHeadlessRuns();
    MatchFile match;
    std::string error;
    if (!ParseMatchFile(text, &match, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    RunnerOptions options;
    options.strSourceFolder = KV_GAME_DIR;
    options.dwGameTime = 300;
    double fStart = 0.0;
    for (auto _ : state) {
        const RunResult result = RunMatch(match, options, nullptr);
        if (!result.strError.empty()) {
            state.SkipWithError(result.strError.c_str());
            return;
        }
        fStart += result.fStartSeconds;
    }
    state.counters[pszCounter] = benchmark::Counter(fStart, benchmark::Counter::kAvgIterations);
}
