// The front-end screens on the build's starter data, headless, on one render thread: a
// 640x480x16 frame of the main menu as it idles (its breathing background, the emblems, the
// buttons and the wandering pointer; the pixels of its last frame by state go to the error
// output, general_share is the share the rasteriser's general path drew), a frame of the
// player set-up (its background, the spinning globe with its ring, the buttons, the graphs
// and the turning camouflage preview; the issue asks for 60 frames a second or more on one
// core), and a switch of the landscape selection to the next landscape (its file read, its
// library opened, its preview model made and the libraries put back; judged against 50 ms).
#include "BenchPicture.h"

#include "DataLibrary.h"
#include "EngineConfig.h"
#include "Render.h"
#include "directx.h"
#include "gui/ButtonMenu.h"
#include "gui/DDWindow.h"
#include "gui/Menu3D.h"
#include "gui/MenuScreen.h"
#include "match/GameSetup.h"
#include "setup/LandscapeSelect.h"
#include "setup/PlayerSetup.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "win/backend.h"
#include "win/ddlayer.h"
#include "win/platform.h"
#include "win/windows.h"

#include <benchmark/benchmark.h>

#include <cfenv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

LRESULT CALLBACK BenchWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The headless display and main window, the toolkit, the texts, fonts and libraries of the
// game folder, as the program has them when the front end runs.
struct SetupBench {
    SetupBench()
    {
        std::fesetround(FE_TOWARDZERO);
        PlatformUseBackend(PlatformBackend::Headless);
        m_user = fs::temp_directory_path() / ("kolvane-bench-setup-" + std::to_string(::getpid()));
        fs::create_directories(m_user);
        PlatformSetFoldersForTest(KV_GAME_DIR, m_user.string());
        WNDCLASSA wc = {};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = BenchWindowProc;
        wc.lpszClassName = "KvBenchSetup";
        RegisterClassA(&wc);
        g_hwndMain =
            CreateWindowExA(0, "KvBenchSetup", "Kolvane", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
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
        g_GameSetup.Reset();
        PlatformSetRenderThreads(1);
    }
    ~SetupBench()
    {
        FreeMenuFonts();
        FreeGameText();
        DoneWindowToolkit();
        if (bOk) DoneRender();
        DoneDirectX();
        if (g_hwndMain) DestroyWindow(g_hwndMain);
        g_hwndMain = nullptr;
        std::error_code ec;
        fs::remove_all(m_user, ec);
    }

    bool bOk = false;
    fs::path m_user;
};

// A screen in its modal loop: once it runs, the benchmark's frames are drawn one after the
// other, each dwStepMs of menu time after the last; with bCountStates one frame more has its
// pixels counted by the state they were drawn with. Then the screen ends.
template <class TScreen>
class CTimedScreen : public TScreen {
public:
    template <class... TArgs>
    CTimedScreen(benchmark::State* pState, DWORD dwStepMs, bool bCountStates, TArgs&&... args)
        : TScreen(std::forward<TArgs>(args)...), m_pState(pState), m_dwStepMs(dwStepMs), m_bCountStates(bCountStates)
    {
    }
    void OnIdle() override
    {
        TScreen::OnIdle();
        if (this->GetPhase() != MENUPHASE_RUNNING || m_bTimed) return;
        m_bTimed = true;
        for (auto _ : *m_pState) {
            g_dwMenuTime += m_dwStepMs;
            TScreen::OnIdle();
            WaitForPicture();
        }
        if (m_bCountStates) {
            PlatformCountRasterStates(true);
            g_dwMenuTime += m_dwStepMs;
            TScreen::OnIdle();
            WaitForPicture();
            PlatformCountRasterStates(false);
            m_strStates = PlatformRasterStateReport(&m_dGeneralShare);
        }
        this->EndDialog(IDOK);
    }
    std::string m_strStates;
    double m_dGeneralShare = 0.0;

private:
    benchmark::State* m_pState;
    DWORD m_dwStepMs;
    bool m_bCountStates;
    bool m_bTimed = false;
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
        // Each frame 33 ms after the last, as a window draws at every other blank.
        CTimedScreen<CMainMenuScreen> screen(&state, 33, true);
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
        CTimedScreen<CPlayerSetupScreen> screen(&state, 16, false, &g_GameSetup, 0);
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
