// The level load of a match on each starter level, through the match runner's start (the
// program's own match start and level load: landscape scene, armies, effects, starts, the
// first frame's view), two seats, the headless display. The "load" counter is the match start
// alone, in seconds; the goal is under 2 s for the largest level (lakeland) on one core
// (taskset -c 0 build/bench/bench_levelload).
#include "MatchStartTiming.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_LevelLoad(benchmark::State& state, const char* pszLevel)
{
    TimeMatchStarts(state,
                    std::string("[Match]\nLevel=") + pszLevel +
                        "\n[Profile]\nTime.Total=1\n[Seat0]\nKind=scripted\n[Seat1]\nKind=computer\n",
                    "load");
}
BENCHMARK_CAPTURE(BM_LevelLoad, pocket, "pocket")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_LevelLoad, strait, "strait")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_LevelLoad, lakeland, "lakeland")->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
