// Matches played by the headless match runner on the starter data of the build's game
// folder: the start of a match on the largest starter level with eight armies (the level
// load, the first slice and the release; the "start" counter is the load alone), and eight scripted armies for ten game minutes, whose
// "speed" counter is game time over real time (run it on one core: taskset -c 0).
#include "EightArmies.h"
#include "MatchRun.h"
#include "MatchStartTiming.h"

#include "win/platform.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

RunnerOptions Options()
{
    RunnerOptions options;
    options.strSourceFolder = KV_GAME_DIR;
    return options;
}

// The match start alone (the level load with its armies), in seconds a start.
void BM_StartWithEightArmies(benchmark::State& state) { TimeMatchStarts(state, EightArmiesMatch(1, 1), "start"); }
BENCHMARK(BM_StartWithEightArmies)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_EightScriptedArmiesTenMinutes(benchmark::State& state)
{
    PrepareHeadlessRuns();
    MatchFile match;
    std::string error;
    if (!ParseMatchFile(EightArmiesMatch(8, 10), &match, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const RunnerOptions options = Options();
    double fGameSeconds = 0.0, fRealSeconds = 0.0;
    size_t nObjects = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const RunResult result = RunMatch(match, options, nullptr);
        fRealSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!result.strError.empty() || result.slices.empty()) {
            state.SkipWithError(result.strError.empty() ? "no slices" : result.strError.c_str());
            return;
        }
        fGameSeconds += double(result.slices.back().dwGameTime) / 1000.0;
        nObjects = result.slices.back().objects.size();
    }
    state.counters["speed"] = fRealSeconds > 0.0 ? fGameSeconds / fRealSeconds : 0.0;
    state.counters["objects"] = double(nObjects);
}
BENCHMARK(BM_EightScriptedArmiesTenMinutes)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
