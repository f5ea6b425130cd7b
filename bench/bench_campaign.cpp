// The campaign's screens on the build's starter data, headless, on one render thread, in a game
// folder of the benchmark's own (the starter files linked, the tournament written there):
// - a 640x480x16 frame of the Round screen of a 32-team league (its background, the spinning
//   globe with the meeting's links, the landscape preview) and of the draw of that league (its
//   48 cell plates); the issue asks for 60 frames a second or more on one core;
// - the Round screen of that league built and confirmed: the tournament read, the standings,
//   the coming match's set-up, and OK's simulation of the round's fifteen other meetings, each
//   saved to the tournament file (judged against 200 ms).
#include "BenchPicture.h"

#include "DataLibrary.h"
#include "EngineConfig.h"
#include "Render.h"
#include "campaign/CampaignScreens.h"
#include "campaign/DrawScreen.h"
#include "campaign/Tournament.h"
#include "directx.h"
#include "gui/MenuScreen.h"
#include "match/GameSetup.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "win/backend.h"
#include "win/ddlayer.h"
#include "win/platform.h"
#include "win/windows.h"

#include <benchmark/benchmark.h>

#include <cfenv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

LRESULT CALLBACK CampaignBenchProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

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

// The headless display and main window, the toolkit, the texts, fonts and libraries of the
// game folder, as the program has them when the front end runs; a new 32-team league.
struct CampaignBench {
    CampaignBench()
    {
        std::fesetround(FE_TOWARDZERO);
        PlatformUseBackend(PlatformBackend::Headless);
        m_root = MakeGameFolder();
        PlatformSetFoldersForTest((m_root / "game").string(), (m_root / "user").string());
        WNDCLASSA wc = {};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = CampaignBenchProc;
        wc.lpszClassName = "KvBenchCampaign";
        RegisterClassA(&wc);
        g_hwndMain = CreateWindowExA(0, "KvBenchCampaign", "Kolvane", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                                     nullptr, nullptr);
        ReadEngineConfig(&g_EngineConfig);
        g_EngineConfig.Width = 640;
        g_EngineConfig.Height = 480;
        g_EngineConfig.BitDepth = 16;
        g_EngineConfig.Fullscreen = 1;
        g_EngineConfig.ReadFromLibrary = 1;
        g_bFullScreen = 1;
        g_nScreenWidth = 640;
        g_nScreenHeight = 480;
        int mode = -1;
        bOk = g_hwndMain && InitDirectDraw() && SetCooperativeLevel() && FindDisplayMode(640, 480, 16, &mode) &&
              SetModeByIndex(mode) && OpenDataLibraries() && InitRender();
        if (!bOk) return;
        g_bUseFlip = 0;
        g_bScreenReady = 1;
        g_bAppActive = 1;
        InstallProgramHooks();
        InitWindowToolkit();
        LoadGameText();
        LoadMenuFonts();
        PlatformSetRenderThreads(1);
        g_GameSetup.Reset();
        CGameSetup& s = g_GameSetup;
        s.m_Settings.m_nTournamentFlags = int32_t(TFLAG_ONE_A_TEAM | TFLAG_ONE_MEETING | TFLAG_FIXED_ARENA);
        s.m_Settings.m_nArenaSize = 4000;
        s.m_Settings.m_nArenaHeight = 500;
        s.m_aPlayers[0].m_nTeam = 1;  // Australia, a landscape of the starter data
        s.m_aPlayers[0].m_nModels = 2;
        CTournamentSetup tournament(&s);
        bOk = tournament.StartNew();
        std::ifstream in(m_root / "game" / "data" / GetTournamentFileName(), std::ios::binary);
        m_fresh.assign(std::istreambuf_iterator<char>(in), {});
        bOk = bOk && !m_fresh.empty();
    }
    ~CampaignBench()
    {
        FreeMenuFonts();
        FreeGameText();
        DoneWindowToolkit();
        if (bOk) DoneRender();
        DoneDirectX();
        if (g_hwndMain) DestroyWindow(g_hwndMain);
        g_hwndMain = nullptr;
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    // The league as it was made, before any round was played.
    void RestoreTournament() const
    {
        std::ofstream(m_root / "game" / "data" / GetTournamentFileName(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(m_fresh.data()), std::streamsize(m_fresh.size()));
    }

    bool bOk = false;
    fs::path m_root;
    std::vector<char> m_fresh;
};

// A screen in its modal loop: once it runs, the benchmark's frames are drawn one after the
// other, each 16 ms of menu time after the last, then the screen ends.
template <class Screen>
class CTimedScreen : public Screen {
public:
    template <class... Args>
    explicit CTimedScreen(benchmark::State* pState, Args... args) : Screen(args...), m_pState(pState)
    {
    }
    void OnIdle() override
    {
        Screen::OnIdle();
        if (this->GetPhase() != MENUPHASE_RUNNING || m_bTimed) return;
        m_bTimed = true;
        for (auto _ : *m_pState) {
            g_dwMenuTime += 16;
            Screen::OnIdle();
            WaitForPicture();
        }
        this->EndDialog(2);
    }

private:
    benchmark::State* m_pState;
    bool m_bTimed = false;
};

void BM_RoundScreenFrame(benchmark::State& state)
{
    CampaignBench bench;
    if (!bench.bOk) {
        state.SkipWithError("no display or no starter data");
        return;
    }
    {
        CTimedScreen<CRoundScreen> screen(&state, &g_GameSetup);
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
        CTimedScreen<CDrawScreen> screen(&state);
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
