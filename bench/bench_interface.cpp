// A match frame at 640x480x16 with the match screen's interface: the program's frame over a
// match world of 200 units in the main view's field, 100 of them selected, ten radio lines,
// the command panel, the unit information rows and the resource window, on one core. The
// frame's own figure (frames a second) is the counter "fps"; the 3D scene of a level is left
// out (the render benchmarks measure it). The markers of the 100 selected units with the strip
// of 30 icons are measured on their own ("fps" again), and the icon textures of 155 kinds as a
// level load makes them.
#include "BenchDisplay.h"
#include "EngineConfig.h"
#include "ShellServices.h"
#include "Direct3DDevice.h"
#include "Render.h"
#include "Viewport.h"
#include "directx.h"
#include "economy/Building.h"
#include "economy/windows/InstallationWindow.h"
#include "economy/windows/TradeWindows.h"
#include "surface.h"
#include "gui/DDWindow.h"
#include "gui/ScreenBlits.h"
#include "interface/CommandPanel.h"
#include "interface/IconDisplay.h"
#include "interface/SelectionMarkers.h"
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

// The headless display, the toolkit with the starter pictures of the game folder, once.
bool SetUpDisplay()
{
    static const bool s_bReady = [] {
        if (!SetUpBenchDisplay(KV_GAME_DIR, "kvbench-interface")) return false;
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
    SetUpTwoTankPlayers();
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

// The same world in a match with the economy, a factory of five workers selected and the
// installation window open on it: the whole frame (counter "fps"), then one refresh of the
// window's figures as its timer gives it.
CInstallationWindow* OpenInstallationWindow()
{
    BuildWorld();
    for (int p = 0; p < 2; ++p) {
        UnitSpec& s = g_aUnitSpecs[p][1];
        s = UnitSpec{};
        s.nIndex = 1;
        s.nTypeCode = 0x60102;
        s.pszName = "Factory";
        s.nHitPoints = 100;
        s.nCategory = 6;
        g_anUnitSpecCount[p] = 2;
    }
    CGameSettings settings = g_GameRules.GetSettings();
    settings.m_nOptions |= 1;
    g_GameRules.SetSettings(settings);
    const ObjectBirthMessage msg = MakeBirthMessage(201, 0, 1, Vec3{900.0f, 0.0f, 900.0f}, 0.0f);
    CBuilding* pFactory = AsBuilding(BirthStructure(&msg, 0));
    if (!pFactory) return nullptr;
    pFactory->m_Workers.assign(5, WorkerRecord{80.0f, 60.0f, 50, 70, 201, 60});
    LevelInfoRecord info;
    std::snprintf(info.szName, sizeof(info.szName), "%s", "pocket");
    CreateMasterInterface(info);
    g_OwnSelection.Clear();
    g_OwnSelection.Add(201);
    g_dwGameTime = 100000;
    g_bMatchRunning = 1;
    CDDWindow* pWindow = g_pMasterInterface ? g_pMasterInterface->FindChild(kInstallationWindowId) : nullptr;
    auto* pInstallation = dynamic_cast<CInstallationWindow*>(pWindow);
    if (pInstallation) pInstallation->Show();
    return pInstallation && pInstallation->IsShown() ? pInstallation : nullptr;
}

void CloseMatch()
{
    g_bMatchRunning = 0;
    DestroyMasterInterface();
    ResetAllGlobals();
}

// The display and the match with the window open, or the benchmark skipped with the reason.
CInstallationWindow* StartWithTheInstallationWindow(benchmark::State& state)
{
    if (!SetUpDisplay()) {
        state.SkipWithError("no headless display");
        return nullptr;
    }
    CInstallationWindow* pWindow = OpenInstallationWindow();
    if (!pWindow) {
        state.SkipWithError("the installation window did not open");
        CloseMatch();
    }
    return pWindow;
}

void BM_MatchFrameWithTheInstallationWindow(benchmark::State& state)
{
    CInstallationWindow* pWindow = StartWithTheInstallationWindow(state);
    if (!pWindow) return;
    int nFrames = 0;
    for (auto _ : state) {
        g_dwGameTime += 33;
        UpdateResourceWindow();
        RunFrame(g_pMasterInterface);
        ++nFrames;
    }
    state.counters["fps"] = benchmark::Counter(double(nFrames), benchmark::Counter::kIsRate);
    CloseMatch();
}
BENCHMARK(BM_MatchFrameWithTheInstallationWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InstallationWindowRefresh(benchmark::State& state)
{
    CInstallationWindow* pWindow = StartWithTheInstallationWindow(state);
    if (!pWindow) return;
    for (auto _ : state) pWindow->OnTimer();
    CloseMatch();
}
BENCHMARK(BM_InstallationWindowRefresh)->Unit(benchmark::kMicrosecond);
// The marker pass of a frame with 100 selected units (their bands) and the icon strip (30 of
// the 100 drawn with glow and bars), the units 200 to 800 in front of the view.
void BM_MarkersAndIcons(benchmark::State& state)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    sched_setaffinity(0, sizeof(one), &one);
    if (!SetUpDisplay() || !g_lpD3DDevice3) {
        state.SkipWithError("no headless 3D device");
        return;
    }
    BuildWorld();
    IDirect3DDevice3* d = g_lpD3DDevice3;
    C3DMatrix view(1), projection(0);
    projection._11 = 1.0f;
    projection._22 = 1.333f;
    projection._33 = 1.0f;
    projection._34 = 1.0f;
    projection._43 = -1.0f;
    d->SetTransform(D3DTRANSFORMSTATE_VIEW, reinterpret_cast<LPD3DMATRIX>(&view));
    d->SetTransform(D3DTRANSFORMSTATE_PROJECTION, reinterpret_cast<LPD3DMATRIX>(&projection));
    g_OwnSelection.Clear();
    for (uint16_t oi = 1; oi <= 100; ++oi) {
        CGameObject* p = GetGameObject(oi);
        if (!p) continue;
        p->aBox[0] = Vec3(-6.0f, 0.0f, -9.0f);
        p->aBox[7] = Vec3(6.0f, 7.0f, 9.0f);
        p->mWorld = C3DMatrix(1);
        p->mWorld._41 = float(int(oi) % 10) * 40.0f - 200.0f;
        p->mWorld._42 = -20.0f;
        p->mWorld._43 = 200.0f + float(int(oi) / 10) * 60.0f;
        g_OwnSelection.Add(oi);
    }
    viewport[Main_Viewport()].m_rcScreen = {0, 0, 640, 444};
    g_IconDisplay.m_bIconsEnabled = 1;
    g_IconDisplay.m_bReady = 1;
    int nFrames = 0;
    for (auto _ : state) {
        d->BeginScene();
        for (int i = 0; i < g_OwnSelection.GetCount(); ++i)
            g_MarkerRecords.push_back(MarkerRecordOf(GetGameObject(g_OwnSelection[i])));
        DrawCollectedMarkers(d);
        UpdateUnitIcons();
        d->EndScene();
        ++nFrames;
    }
    state.counters["fps"] = benchmark::Counter(double(nFrames), benchmark::Counter::kIsRate);
    g_IconDisplay.m_bIconsEnabled = 0;
    g_IconDisplay.m_bReady = 0;
    ResetAllGlobals();
}
BENCHMARK(BM_MarkersAndIcons)->Unit(benchmark::kMillisecond)->UseRealTime();

// The icon textures of 155 kinds from their 64 x 64 pictures, as a level load makes them.
void BM_CreateIconTextures(benchmark::State& state)
{
    if (!SetUpDisplay()) {
        state.SkipWithError("no headless display");
        return;
    }
    CSurface picture;
    if (!picture.Create(64, 64)) {
        state.SkipWithError("no picture");
        return;
    }
    picture.Fill(0);
    picture.FillArea(8, 8, 56, 56, RGB(150, 160, 120));
    g_IconDisplay.m_bIconsEnabled = 1;
    for (auto _ : state) {
        g_IconDisplay.ReleaseTextures();
        for (int nKind = 0; nKind < 155; ++nKind) g_IconDisplay.CreateIconTexture(nKind, picture.m_lpSurface);
    }
    g_IconDisplay.ReleaseTextures();
    g_IconDisplay.m_bIconsEnabled = 0;
    picture.Release();
}
BENCHMARK(BM_CreateIconTextures)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
