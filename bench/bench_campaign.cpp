// The campaign's screens on the build's starter data, headless, on one render thread, in a game
// folder of the benchmark's own (the starter files linked, the tournament written there):
// - a 640x480x16 frame of the Round screen of a 32-team league (its background, the spinning
//   globe with the meeting's links, the landscape preview) and of the draw of that league (its
//   48 cell plates); the issue asks for 60 frames a second or more on one core;
// - the Round screen of that league built and confirmed: the tournament read, the standings,
//   the coming match's set-up, and OK's simulation of the round's fifteen other meetings, each
//   saved to the tournament file (judged against 200 ms).
#include "BenchFrontEnd.h"

#include "campaign/CampaignScreens.h"
#include "campaign/DrawScreen.h"
#include "campaign/Tournament.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The starter game folder linked file by file into one of the benchmark's own; the files the
// campaign writes (the settings among them) are its own copies.
fs::path MakeGameFolder()
{
    const fs::path root = fs::temp_directory_path() / ("kolvane-bench-campaign-" + std::to_string(::getpid()));
    fs::create_directories(root / "game" / "data");
    fs::create_directories(root / "user");
    for (const auto& entry : fs::directory_iterator(KV_GAME_DIR)) {
        if (entry.path().filename() == "data") continue;
        fs::create_symlink(entry.path(), root / "game" / entry.path().filename());
    }
    for (const auto& entry : fs::directory_iterator(fs::path(KV_GAME_DIR) / "data")) {
        const fs::path name = entry.path().filename();
        if (name == "KOLVANE.INI") fs::copy_file(entry.path(), root / "game" / "data" / name);
        else if (entry.is_regular_file()) fs::create_symlink(entry.path(), root / "game" / "data" / name);
    }
    return root;
}

// The front end on that folder, with a new 32-team league.
struct CampaignBench : FrontEndBench {
    explicit CampaignBench(const fs::path& root = MakeGameFolder())
        : FrontEndBench((root / "game").string(), (root / "user").string()), m_root(root)
    {
        if (!bOk) return;
        CGameSetup& s = g_GameSetup;
        s.m_Settings.m_nTournamentFlags = int32_t(TFLAG_ONE_A_TEAM | TFLAG_ONE_MEETING | TFLAG_FIXED_ARENA);
        s.m_Settings.m_nArenaSize = 4000;
        s.m_Settings.m_nArenaHeight = 500;
        s.m_aPlayers[0].m_nTeam = 1;  // Australia, a landscape of the starter data
        s.m_aPlayers[0].m_nModels = 2;
        CTournamentSetup tournament(&s);
        bOk = tournament.StartNew();
        std::ifstream in(TournamentFile(), std::ios::binary);
        m_fresh.assign(std::istreambuf_iterator<char>(in), {});
        bOk = bOk && !m_fresh.empty();
    }
    ~CampaignBench()
    {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    fs::path TournamentFile() const { return m_root / "game" / "data" / GetTournamentFileName(); }
    // The league as it was made, before any round was played.
    void RestoreTournament() const
    {
        std::ofstream(TournamentFile(), std::ios::binary | std::ios::trunc)
            .write(m_fresh.data(), std::streamsize(m_fresh.size()));
    }

    fs::path m_root;
    std::vector<char> m_fresh;
};

void BM_RoundScreenFrame(benchmark::State& state)
{
    CampaignBench bench;
    if (!bench.bOk) {
        state.SkipWithError("no display or no starter data");
        return;
    }
    {
        CTimedScreen<CRoundScreen> screen(&state, 2, &g_GameSetup);
        screen.DoModal();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RoundScreenFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawScreenFrame(benchmark::State& state)
{
    CampaignBench bench;
    if (!bench.bOk) {
        state.SkipWithError("no display or no starter data");
        return;
    }
    {
        CTimedScreen<CDrawScreen> screen(&state, 1);
        screen.DoModal();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawScreenFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The Round screen of the new league built and its OK pressed, from the same file each time.
void BM_RoundScreenBuildAndPlay(benchmark::State& state)
{
    CampaignBench bench;
    if (!bench.bOk) {
        state.SkipWithError("no display or no starter data");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        bench.RestoreTournament();
        state.ResumeTiming();
        CRoundScreen screen(&g_GameSetup);
        benchmark::DoNotOptimize(screen.WndProc(WM_COMMAND, IDC_CAMPAIGN_OK, 0));
    }
}
BENCHMARK(BM_RoundScreenBuildAndPlay)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
