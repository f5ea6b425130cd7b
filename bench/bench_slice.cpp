// One slice of a world of 2000 game objects: chain rebuild, quantising, fog, every object's
// update and a checksum of each (the network games' checksum slice).
#include "match/GameClock.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Slices.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"

#include "3derr.h"

#include <benchmark/benchmark.h>

namespace {

void NoTrace(const char*) {}

void BuildWorld(int nObjects)
{
    SetEngineTraceSink(NoTrace);
    ResetAllGlobals();
    for (int p = 0; p < kMaxPlayers; ++p) {
        g_aUnitSpecs[p][0] = UnitSpec{};
        g_aUnitSpecs[p][0].nTypeCode = 0xA01;    // armed, moving
        g_aUnitSpecs[p][0].nHitPoints = 100;
        g_aUnitSpecs[p][1] = UnitSpec{};
        g_aUnitSpecs[p][1].nIndex = 1;
        g_aUnitSpecs[p][1].nTypeCode = 0x408201; // moving
        g_aUnitSpecs[p][1].nHitPoints = 50;
        g_anUnitSpecCount[p] = 2;
    }
    InitMapSquares(0.0f, 0.0f, 12000.0f, 12000.0f);
    for (int i = 0; i < nObjects; ++i) {
        const int nPlayer = i / 1000;
        const uint16_t oi = uint16_t(nPlayer * 1024 + 1 + i % 1000);
        const float x = float((i * 7919) % 12000);
        const float z = float((i * 104729) % 12000);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, i % 2, Vec3{x, 0.0f, z}, 0.0f);
        BirthObject(&msg);
    }
    // Every slice is a checksum slice.
    g_bNetworkGame = 1;
    g_nNetCheckInterval = 1;
}

void BM_SliceOf2000Objects(benchmark::State& state)
{
    BuildWorld(int(state.range(0)));
    for (auto _ : state) {
        g_dwGameTime += uint32_t(g_nSliceLength);
        benchmark::DoNotOptimize(DoAISlice());
    }
    state.counters["checksummed"] = double(g_ObjectChecksums.entries.size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
    g_bNetworkGame = 0;
    g_nNetCheckInterval = 6;
    ResetAllGlobals();
}
BENCHMARK(BM_SliceOf2000Objects)->Arg(2000)->Unit(benchmark::kMillisecond);

// The same world in the slices between checksums (and in single-player games).
void BM_SliceOf2000ObjectsWithoutChecksums(benchmark::State& state)
{
    BuildWorld(int(state.range(0)));
    g_bNetworkGame = 0;
    for (auto _ : state) {
        g_dwGameTime += uint32_t(g_nSliceLength);
        benchmark::DoNotOptimize(DoAISlice());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    g_nNetCheckInterval = 6;
    ResetAllGlobals();
}
BENCHMARK(BM_SliceOf2000ObjectsWithoutChecksums)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
