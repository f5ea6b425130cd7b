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
