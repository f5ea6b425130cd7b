// The top-down map's work per frame and per second: what each part of the map costs.
#include <benchmark/benchmark.h>

// ---- Night lights ------------------------------------------------------------------------

#include "match/LightPointSets.h"

#include <vector>

namespace {

// The map's night scan once a second: 200 units and buildings spread over a 3000-unit level,
// merged into at most 20 lights of the map's group (aim: well under 1 ms).
void BM_NightScan200To20(benchmark::State& state)
{
    std::vector<Vec3> positions;
    std::vector<float> radii;
    uint32_t seed = 4711;
    auto next = [&seed] {
        seed = seed * 214013u + 2531011u;
        return float((seed >> 16) & 0x7FFF) / 32767.0f * 3000.0f - 1500.0f;
    };
    for (int i = 0; i < 200; ++i) {
        const float x = next();
        const float z = next();
        positions.emplace_back(x, 0.0f, z);
        radii.push_back(i % 5 == 0 ? 500.0f : 400.0f);
    }
    CLightGroup group(Vec3(1.0f, 1.0f, 1.0f), 400.0f, 400.0f, 2000.0f, 0.5f, 2);
    size_t nLights = 0;
    for (auto _ : state) {
        group.m_Positions = positions;
        group.m_Radii = radii;
        group.CalculateDelaunayTriangulation(20);
        nLights = group.m_Lights.size();
        group.ClearInputs();
    }
    state.counters["lights"] = double(nLights);
}
BENCHMARK(BM_NightScan200To20)->Unit(benchmark::kMicrosecond);

} // namespace

// ---- The minimap ---------------------------------------------------------------------------

#include "BenchDisplay.h"
#include "gui/DDWindow.h"
#include "interface/map/IconMap.h"
#include "landscape/Landscape.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "match/Slices.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"

#include <memory>

namespace {

// The headless display at 640x480x16, once.
bool SetUpMinimapDisplay()
{
    static const bool s_bReady = SetUpBenchDisplay("", "kvbench-topdown");
    return s_bReady;
}

// One full draw of a 148-pixel minimap at zoom 1: the thumbnail, the camera's arrow and 200
// units of two players over a 3000-unit level, each a turned pattern (aim: well under 2 ms).
void BM_MinimapRender200Units(benchmark::State& state)
{
    if (!SetUpMinimapDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    SetUpTwoTankPlayers();
    for (int p = 0; p < 2; ++p) g_aPlayers[p].SetColour(p ? 40 : 220, 60, p ? 220 : 40);
    InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
    CLandscape land;
    land.aBox[0] = Vec3(0.0f, 0.0f, 0.0f);
    land.aBox[7] = Vec3(3000.0f, 100.0f, 3000.0f);
    g_pLandscape = &land;
    for (int i = 0; i < 200; ++i) {
        const int nPlayer = i % 2;
        const ObjectBirthMessage msg =
            MakeBirthMessage(uint16_t(nPlayer * kObjectIdsPerPlayer + 1 + i / 2), nPlayer, 0,
                             Vec3{100.0f + float(i % 20) * 70.0f, 0.0f, 100.0f + float(i / 20) * 70.0f}, float(i) * 0.1f);
        if (CGameObject* p = BirthObject(&msg)) p->m_dwSeenBy = 0xFFFFFFFFu;
    }
    CSurface thumbnail;
    thumbnail.Create(256, 256);
    thumbnail.Fill(RGB(0, 96, 0));
    {
        CIconMap map(0, 0, 148, 148, &thumbnail);
        map.m_bFollowCamera = 0;
        map.m_nMode = 1;
        for (auto _ : state) map.Render();
    }
    thumbnail.Release();
    g_pLandscape = nullptr;
    ResetAllGlobals();
}
BENCHMARK(BM_MinimapRender200Units)->Unit(benchmark::kMicrosecond);

} // namespace

// ---- One map frame -------------------------------------------------------------------------

#include "Direct3DDevice.h"
#include "Viewport.h"
#include "economy/Deposits.h"
#include "interface/map/TopdownMap.h"
#include "landscape/Landscape.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "shell/Shell.h"
#include "units/Tunnel.h"
#include "units/TunnelEntrance.h"

#include <memory>

namespace {

// The map draws on the minimap's headless display.
bool StartMapDisplay() { return SetUpMinimapDisplay() && g_lpD3DDevice3; }

// The map of a 3000-unit level over the bottom-right corner at zoom 1: 200 units of two
// players (each drawn as two layers), 20 pings in flight, 40 known deposits and a tunnel of
// ten known sections with four units inside (aim: under 2 ms on one core).
void BM_MapFrame(benchmark::State& state)
{
    if (!StartMapDisplay()) {
        state.SkipWithError("no headless display");
        return;
    }
    SetUpTwoTankPlayers();
    g_nHumanPlayers = 2;
    g_nComputerPlayers = 0;
    for (int p = 0; p < 2; ++p) {
        UnitSpec& t = g_aUnitSpecs[p][1];
        t = UnitSpec{};
        t.nIndex = 1;
        t.nTypeCode = 0x200101;
        t.pszName = "Tunnel";
        t.nHitPoints = 100;
        t.nCategory = 6;
        g_anUnitSpecCount[p] = 2;
    }
    InitMapSquares(-1500.0f, -1500.0f, 1500.0f, 1500.0f);
    CLandscape land;
    land.aBox[0] = Vec3(-1500.0f, -50.0f, -1500.0f);
    land.aBox[7] = Vec3(1500.0f, 0.0f, 1500.0f);
    g_pLandscape = &land;
    std::vector<CGameObject*> units;
    for (int i = 0; i < 200; ++i) {
        const int p = i % 2;
        const ObjectBirthMessage msg =
            MakeBirthMessage(uint16_t(p * kObjectIdsPerPlayer + 1 + i / 2), p, 0,
                             Vec3{-1400.0f + float(i % 20) * 140.0f, 0.0f, -1400.0f + float(i / 20) * 280.0f}, 0.0f);
        if (CGameObject* o = BirthObject(&msg)) {
            o->SetVisibleInView(true, 0);
            o->fRadius = 6.0f;
            units.push_back(o);
        }
    }
    auto* pMap = new _Topdown_Map();
    g_pTopdownMap = pMap;
    const float rc[4] = {384.0f, 640.0f, 224.0f, 480.0f};
    pMap->Set_View_Rect(rc);
    std::vector<std::unique_ptr<CResourceDeposit>> deposits;
    for (int i = 0; i < 40; ++i) {
        auto d = std::make_unique<CResourceDeposit>();
        d->m_resource = 4 + i % 6;
        d->m_vPos = Vec3(-1300.0f + float(i % 8) * 350.0f, 0.0f, -1200.0f + float(i / 8) * 600.0f);
        d->SetExploredBy(0);
        pMap->m_Deposits.push_back(d.get());
        deposits.push_back(std::move(d));
    }
    CTunnel tunnel;
    CTunnelSection sections[10];
    CTunnel_Item items[4];
    for (int i = 0; i < 10; ++i) {
        sections[i].m_vEndA = Vec3(-1000.0f + 100.0f * float(i), -20.0f, 700.0f + 30.0f * float(i % 3));
        sections[i].m_vEndB = Vec3(-900.0f + 100.0f * float(i), -20.0f, 700.0f + 30.0f * float((i + 1) % 3));
        sections[i].SetKnownTo(0);
        sections[i].m_nDisplayLevel = 7;
        tunnel.m_Sections.Append(&sections[i]);
    }
    for (int i = 0; i < 4 && size_t(i) < units.size(); ++i) {
        items[i].m_oiUnit = units[size_t(i)]->m_oi;
        items[i].m_pSection = &sections[2 * i];
        items[i].m_vVirtualPos = sections[2 * i].m_vEndA;
        tunnel.m_QueueA.Append(&items[i]);
    }
    // The tunnel is reached through its entrance.
    const ObjectBirthMessage door = MakeBirthMessage(uint16_t(150), 0, 1, Vec3{-1000.0f, 0.0f, 700.0f}, 0.0f);
    CTunnelEntrance* pEntrance = AsTunnelEntrance(BirthStructure(&door, 0));
    if (pEntrance) pEntrance->m_pTunnel = &tunnel;
    pMap->m_Clock.fNow = 50.0f;
    PingInfo info;
    info.fScale = 3.0f;
    for (int i = 0; i < 20; ++i) {
        info.vPosition = Vec3(-1200.0f + 120.0f * float(i), 0.0f, float(i % 5) * 200.0f - 400.0f);
        pMap->Add_Ping(i % 2 ? 3 : 39, &info);
    }
    pMap->m_Clock.fNow = 50.5f;
    if (!g_lpD3DDevice2 || !viewport[kTopdownViewport].GetViewport()) {
        state.SkipWithError("no map viewport");
    } else {
        g_lpD3DDevice2->SetCurrentViewport(viewport[kTopdownViewport].GetViewport());
        for (auto _ : state) {
            g_lpD3DDevice3->BeginScene();
            pMap->Render();
            g_lpD3DDevice3->EndScene();
        }
        state.counters["markers"] = double(pMap->m_Markers.nUsed);
        state.counters["pings"] = double(pMap->m_TimedPings.size());
    }
    if (pEntrance) pEntrance->m_pTunnel = nullptr;
    DeleteTopdownMap();
    viewport[kTopdownViewport].Release();
    g_pLandscape = nullptr;
    ResetAllGlobals();
}
BENCHMARK(BM_MapFrame)->Unit(benchmark::kMicrosecond);

} // namespace
