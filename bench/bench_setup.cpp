// The set-up screens on the build's starter data, headless, on one render thread: a
// 640x480x16 frame of the player set-up (its background, the spinning globe with its ring,
// the buttons, the graphs and the turning camouflage preview; the issue asks for 60 frames a
// second or more on one core), and a switch of the landscape selection to the next
// landscape (its file read, its library opened, its preview model made and the libraries
// put back; judged against 50 ms).
#include "BenchFrontEnd.h"

#include "gui/Menu3D.h"
#include "setup/LandscapeSelect.h"
#include "setup/PlayerSetup.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The front end on the game folder's starter data, with a user folder of the benchmark's own.
struct SetupBench : FrontEndBench {
    SetupBench() : FrontEndBench(KV_GAME_DIR, MakeUserFolder().string()) {}
    ~SetupBench()
    {
        std::error_code ec;
        fs::remove_all(UserFolder(), ec);
    }
    static fs::path UserFolder() { return fs::temp_directory_path() / ("kolvane-bench-setup-" + std::to_string(::getpid())); }
    static fs::path MakeUserFolder()
    {
        fs::create_directories(UserFolder());
        return UserFolder();
    }
};

void BM_PlayerSetupFrame(benchmark::State& state)
{
    SetupBench bench;
    if (!bench.bOk) {
        state.SkipWithError("no display or no starter data");
        return;
    }
    {
        CTimedScreen<CPlayerSetupScreen> screen(&state, IDOK, &g_GameSetup, 0);
        screen.DoModal();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayerSetupFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The landscape selection's right arrow, going round the starter levels: each switch reads
// the next landscape's file, opens its library and makes its preview model.
void BM_LandscapeSwitch(benchmark::State& state)
{
    SetupBench bench;
    if (!bench.bOk) {
        state.SkipWithError("no display or no starter data");
        return;
    }
    CLandscapeSelectScreen screen(&g_GameSetup);
    if (screen.m_ppszLandscapes.size() < 2) {
        state.SkipWithError("fewer than two landscapes beside the program");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(screen.WndProc(WM_COMMAND, IDC_LAND_RIGHT, 0));
    state.counters["switches"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LandscapeSwitch)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
