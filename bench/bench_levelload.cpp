// The level load of a match on each starter level, through the match runner's start (the
// program's own match start and level load: landscape scene, armies, effects, starts, the
// first frame's view), two seats, the headless display. The "load" counter is the match start
// alone, in seconds; the goal is under 2 s for the largest level (lakeland) on one core
// (taskset -c 0 build/bench/bench_levelload).
#include "MatchRun.h"

#include "win/platform.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void Prepare()
{
    static const bool s_bDone = [] {
        PlatformUseBackend(PlatformBackend::Headless);
        PlatformSetVirtualClock(300);
        return true;
    }();
    (void)s_bDone;
}

void BM_LevelLoad(benchmark::State& state, const char* pszLevel)
{
    Prepare();
    MatchFile match;
    std::string error;
    const std::string text = std::string("[Match]\nLevel=") + pszLevel +
                             "\n[Profile]\nTime.Total=1\n[Seat0]\nKind=scripted\n[Seat1]\nKind=computer\n";
    if (!ParseMatchFile(text, &match, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    RunnerOptions options;
    options.strSourceFolder = KV_GAME_DIR;
    options.dwGameTime = 300;
    double fLoad = 0.0;
    for (auto _ : state) {
        const RunResult result = RunMatch(match, options, nullptr);
        if (!result.strError.empty()) {
            state.SkipWithError(result.strError.c_str());
            return;
        }
        fLoad += result.fStartSeconds;
    }
    state.counters["load"] = benchmark::Counter(fLoad, benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_LevelLoad, pocket, "pocket")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_LevelLoad, strait, "strait")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_LevelLoad, lakeland, "lakeland")->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
