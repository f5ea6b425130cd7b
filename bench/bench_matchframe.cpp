// The match frame a player sees: lakeland from the match's own camera at the start, with 200
// units of the local player standing in view (far:1, the camera high and looking far over them
// toward the horizon, as the level viewer starts it), drawn by the program's own frame (the landscape,
// the sky, the units, the markers and the match interface, then the flip) at 640x480x16, as the
// match runner plays the match headless on the starter data. range(0): drawing threads (0: one
// per core this process may run on). The counter "fps" is the frames a second (the goal is 120
// or more on one core: taskset -c N); "general" is the share of the 3D pixels that the
// rasteriser's general per-pixel code drew (the goal is under 0.05), "pixels" the 3D pixels of
// a frame. With KOLVANE_BENCH_STATES=1 the frame's state combinations and their pixels are
// printed once, KOLVANE_BENCH_PICTURE=FILE.png writes the frame's picture, and
// KOLVANE_BENCH_CAPTURE=FOLDER writes the frames there for bench_peer; KOLVANE_BENCH_WARM_FRAMES=N
// draws N frames more before the timed ones (for a profiler). "min_ms" and "median_ms" are the
// fastest and the median frame. BM_MatchFrameThreadsAgainstOne draws the frame with range(0)
// threads and with one in turns and reports their ratio.
#include "BenchPicture.h"
#include "MatchFrame.h"

#include "win/backend.h"
#include "win/platform.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sched.h>
#include <string>
#include <thread>

namespace {

int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return int(std::thread::hardware_concurrency());
}

// Plays the match to its frame and calls time(drawFrame) there, once (range(1): far); the
// threads in force meanwhile are nThreads. False when it was skipped with an error.
template <class Time> bool TimeMatchFrame(benchmark::State& state, int nThreads, Time time)
{
    MatchFile match;
    RunnerOptions options;
    std::string error;
    if (!PrepareMatchFrame(KV_GAME_DIR, &match, &options, &error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    const bool bFar = state.range(1) != 0;
    double fGeneral = 0.0, fPixels = 0.0;
    bool bTimed = false;
    options.afterSlice = [&](int32_t nSlice, const std::function<void()>& drawFrame) {
        if (nSlice != kMatchFrameSlice || bTimed) return;
        bTimed = true;
        if (bFar) LookFarOverTheUnits();
        drawFrame(); // textures and caches made once
        if (nThreads == 1) CaptureFrameIfAsked(bFar ? "matchframe_far" : "matchframe", drawFrame);
        PlatformSetRenderThreads(uint32_t(nThreads));
        PlatformCountRasterStates(true);
        drawFrame();
        PlatformCountRasterStates(false);
        std::string strTable = PlatformRasterStateReport(&fGeneral);
        fPixels = double(RasterStatePixels(strTable));
        static bool s_bPrinted = false;
        const char* pszStates = std::getenv("KOLVANE_BENCH_STATES");
        if (pszStates && *pszStates == '1' && !s_bPrinted) {
            s_bPrinted = true;
            std::fprintf(stderr, "the match frame's state combinations (pixels, primitives, code, state):\n%s",
                         strTable.c_str());
        }
        if (const char* pszPicture = std::getenv("KOLVANE_BENCH_PICTURE"); pszPicture && *pszPicture)
            BackendSaveScreenshot(pszPicture);
        if (const char* pszFrames = std::getenv("KOLVANE_BENCH_WARM_FRAMES"))
            for (int i = std::atoi(pszFrames); i > 0; --i) drawFrame(); // for a profiler
        time(drawFrame);
        PlatformSetRenderThreads(1);
    };
    const RunResult result = RunMatch(match, options, nullptr);
    if (!result.strError.empty()) {
        state.SkipWithError(result.strError.c_str());
        return false;
    }
    if (!bTimed) {
        state.SkipWithError("the match ended before its frames were drawn");
        return false;
    }
    state.counters["general"] = fGeneral;
    state.counters["pixels"] = fPixels;
    return true;
}

void BM_MatchFrame200Units(benchmark::State& state)
{
    const int nThreads = int(state.range(0));
    auto time = [&](const std::function<void()>& drawFrame) { TimeEachFrame(state, drawFrame); };
    if (!TimeMatchFrame(state, nThreads, time)) return;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["threads"] = double(nThreads ? nThreads : UsableCores());
}
BENCHMARK(BM_MatchFrame200Units)
    ->ArgsProduct({{1, 2, 4, 8}, {0, 1}})
    ->ArgNames({"threads", "far"})
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same frame with range(0) drawing threads against one thread, in turns (TimeThreadsAgainstOne):
// "ratio" above 1 is a frame the threads make slower; threads:1 (one against one) shows how far
// the ratio strays with the machine alone. An iteration is 256 frames.
void BM_MatchFrameThreadsAgainstOne(benchmark::State& state)
{
    const uint32_t nThreads = uint32_t(state.range(0));
    TimeMatchFrame(state, 1, [&](const std::function<void()>& drawFrame) {
        TimeThreadsAgainstOne(state, nThreads, drawFrame);
    });
}
BENCHMARK(BM_MatchFrameThreadsAgainstOne)
    ->ArgsProduct({{1, 2, 4, 8}, {0, 1}})
    ->ArgNames({"threads", "far"})
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
