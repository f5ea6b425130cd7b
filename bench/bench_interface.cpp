// A match frame at 640x480x16 with the match screen's interface: the program's frame over a
// match world of 200 units in the main view's field, 100 of them selected, ten radio lines,
// the command panel, the unit information rows and the resource window, on one core. The
// frame's own figure (frames a second) is the counter "fps"; the 3D scene of a level is left
// out (the render benchmarks measure it), as are the unit icons and markers, not built yet.
#include "EngineConfig.h"
#include "ShellServices.h"
#include "directx.h"
#include "economy/windows/TradeWindows.h"
#include "gui/DDWindow.h"
#include "gui/ScreenBlits.h"
#include "interface/CommandPanel.h"
#include "interface/MasterInterface.h"
#include "interface/ObjectIdList.h"
#include "interface/RadioMessages.h"
#include "interface/ResourceWindow.h"
#include "interface/UnitInfoWindow.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "shell/Shell.h"
#include "shell/ShellState.h"

#include "win/ddlayer.h"
#include "win/devicedesc.h"
#include "win/platform.h"
#include "win/windows.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include <sched.h>

namespace {

LRESULT CALLBACK BenchProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// The headless display, the toolkit with the starter pictures of the game folder, once.
bool SetUpDisplay()
{
    static const bool s_bReady = [] {
        PlatformUseBackend(PlatformBackend::Headless);
        PlatformSetVirtualClock(10);
        const std::filesystem::path user = std::filesystem::temp_directory_path() / "kvbench-interface";
        std::filesystem::create_directories(user);
        PlatformSetFoldersForTest(KV_GAME_DIR, user.string());
        WNDCLASSA wc = {};
        wc.lpfnWndProc = BenchProc;
        wc.lpszClassName = "KvBenchInterface";
        RegisterClassA(&wc);
        g_hwndMain = CreateWindowExA(0, "KvBenchInterface", "Kolvane", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                     nullptr, nullptr, nullptr);
        KvResetDeviceDescription();
        g_EngineConfig = CEngineConfig();
        g_EngineConfig.Device = 3;
        g_EngineConfig.Width = 640;
        g_EngineConfig.Height = 480;
        g_EngineConfig.BitDepth = 16;
        g_nScreenWidth = 640;
        g_nScreenHeight = 480;
        if (InitDirectDraw() != 1 || SetCooperativeLevel() != 1 || SetVideoMode(640, 480, 16) != 1) return false;
        g_bUseFlip = 0;
        g_bScreenReady = 1;
        g_bAppActive = 1;
        InstallProgramHooks();
        InitWindowToolkit();
        return true;
    }();
    return s_bReady;
}

// 200 armed units of player 0 over the field, the first 100 selected, ten radio lines.
void BuildWorld()
{
    ResetAllGlobals();
    g_nLocalPlayer = 0;
    for (int p = 0; p < 2; ++p) {
        UnitSpec& s = g_aUnitSpecs[p][0];
        s = UnitSpec{};
        s.nTypeCode = 0xA01;
        s.pszName = "Tank";
        s.nHitPoints = 100;
        g_anUnitSpecCount[p] = 1;
        g_GameRules.CreateTeam(nullptr, p);
    }
    CGameSettings settings = g_GameRules.GetSettings();
    settings.m_nPlayStyle = 1;
    settings.m_nTimeTotal = 30;
    g_GameRules.SetSettings(settings);
    InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
    for (int i = 0; i < 200; ++i) {
        const ObjectBirthMessage msg = MakeBirthMessage(uint16_t(1 + i), 0, 0,
                                                        Vec3{200.0f + float(i % 20) * 30.0f, 0.0f, 200.0f + float(i / 20) * 30.0f}, 0.0f);
        BirthObject(&msg);
    }
}

void BM_MatchFrameWithTheInterface(benchmark::State& state)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    sched_setaffinity(0, sizeof(one), &one);
    if (!SetUpDisplay()) {
        state.SkipWithError("no headless display");
        return;
    }
    BuildWorld();
    LevelInfoRecord info;
    std::snprintf(info.szName, sizeof(info.szName), "%s", "pocket");
    CreateMasterInterface(info);
    g_OwnSelection.Clear();
    for (uint16_t oi = 1; oi <= 100; ++oi) g_OwnSelection.Add(oi);
    g_dwGameTime = 100000;
    for (int i = 0; i < 10; ++i) g_pRadioMsgWindow->PostEvent(5, uint16_t(1 + 20 * i));
    g_bMatchRunning = 1;
    int nFrames = 0;
    for (auto _ : state) {
        // Each frame a little game time passes: the panel, the radio lines and the resource
        // window refresh as they would in a match.
        g_dwGameTime += 33;
        UpdateResourceWindow();
        RunFrame(g_pMasterInterface);
        ++nFrames;
    }
    g_bMatchRunning = 0;
    state.counters["fps"] = benchmark::Counter(double(nFrames), benchmark::Counter::kIsRate);
    DestroyMasterInterface();
    ResetAllGlobals();
}
BENCHMARK(BM_MatchFrameWithTheInterface)->Unit(benchmark::kMillisecond)->UseRealTime();

// The trade toolbar of the match screen, open on one of its windows (0 trickle, 1 buy, 2 sell,
// 3 give-unit with a tank shown); null when the screen has none.
CTradeToolbar* OpenTradeToolbar(int nWindow)
{
    CGameSettings settings = g_GameRules.GetSettings();
    settings.m_nOptions |= 0x10;
    g_GameRules.SetSettings(settings);
    LevelInfoRecord info;
    std::snprintf(info.szName, sizeof(info.szName), "%s", "pocket");
    CreateMasterInterface(info);
    CDDWindow* p = g_pMasterInterface ? g_pMasterInterface->FindChild(kTradeToolbarId) : nullptr;
    if (!p || !p->IsKindOf("CTradeToolbar")) return nullptr;
    auto* pBar = static_cast<CTradeToolbar*>(p);
    pBar->Show();
    g_OwnSelection.Clear();
    g_OwnSelection.Add(1);
    const int kButtons[4] = {IDC_TRADE_TRICKLE, IDC_TRADE_BUY, IDC_TRADE_SELL, IDC_TRADE_GIVEUNIT};
    pBar->WndProc(WM_COMMAND, WPARAM(kButtons[nWindow & 3]), 0);
    return pBar;
}

// The display, the world and the toolbar open on the window; null (the benchmark skipped)
// when one of them is missing.
CTradeToolbar* TradeBench(benchmark::State& state, int nWindow)
{
    if (!SetUpDisplay()) {
        state.SkipWithError("no headless display");
        return nullptr;
    }
    BuildWorld();
    g_dwGameTime = 100000;
    CTradeToolbar* pBar = OpenTradeToolbar(nWindow);
    if (!pBar || !pBar->GetSubWindow()) state.SkipWithError("no trade toolbar");
    return pBar && pBar->GetSubWindow() ? pBar : nullptr;
}

// The match frame with the toolbar open: the sub-window refreshes once a second of game time.
void BM_MatchFrameWithTheTradeToolbar(benchmark::State& state)
{
    if (!TradeBench(state, int(state.range(0)))) return;
    g_bMatchRunning = 1;
    int nFrames = 0;
    for (auto _ : state) {
        g_dwGameTime += 33;
        RunFrame(g_pMasterInterface);
        ++nFrames;
    }
    g_bMatchRunning = 0;
    state.counters["fps"] = benchmark::Counter(double(nFrames), benchmark::Counter::kIsRate);
    DestroyMasterInterface();
    ResetAllGlobals();
}
BENCHMARK(BM_MatchFrameWithTheTradeToolbar)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// One refresh of the market's sell window (the holdings summed again, every row and figure set)
// and of the give-unit window's data sheet.
void BM_TradeWindowRefresh(benchmark::State& state)
{
    CTradeToolbar* pBar = TradeBench(state, state.range(0) ? 3 : 2);
    CGameSubDialog* pWindow = pBar ? pBar->GetSubWindow() : nullptr;
    if (!pWindow) return;
    for (auto _ : state) {
        if (state.range(0))
            static_cast<CGiveUnitWindow*>(pWindow)->Refresh();
        else
            static_cast<CAuctionWindow*>(pWindow)->Refresh();
    }
    DestroyMasterInterface();
    ResetAllGlobals();
}
BENCHMARK(BM_TradeWindowRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
