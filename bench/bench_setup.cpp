// The front-end screens on the build's starter data, headless, on one render thread: a
// 640x480x16 frame of the main menu as it idles (its breathing background, the emblems, the
// buttons and the wandering pointer; the pixels of its last frame by state go to the error
// output, general_share is the share the rasteriser's general path drew), a frame of the
// player set-up (its background, the spinning globe with its ring,
// the buttons, the graphs and the turning camouflage preview; the issue asks for 60 frames a
// second or more on one core), and a switch of the landscape selection to the next
// landscape (its file read, its library opened, its preview model made and the libraries
// put back; judged against 50 ms).
#include "BenchFrontEnd.h"

#include "gui/ButtonMenu.h"
#include "gui/Menu3D.h"
#include "setup/LandscapeSelect.h"
#include "setup/PlayerSetup.h"

#include <benchmark/benchmark.h>

#include <cstdio>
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

void BM_MainMenuFrame(benchmark::State& state)
{
    SetupBench bench;
    if (!bench.bOk) {
        state.SkipWithError("no display or no starter data");
        return;
    }
    static const char* const apszPlaces[6] = {"1", "2", "3", "4", "5", "6"};
    double dGeneral = 0.0;
    {
        CTimedScreen<CMainMenuScreen> screen(&state, IDOK);
        // Each frame 67 ms after the last, as a window draws at every fourth blank.
        screen.m_dwStepMs = 67;
        screen.m_bCountStates = true;
        screen.Create("mb01.bmp", apszPlaces);
        screen.DoModal();
        dGeneral = screen.m_dGeneralShare;
        std::fprintf(stderr, "%s", screen.m_strStates.c_str());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["general_share"] = dGeneral;
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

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
