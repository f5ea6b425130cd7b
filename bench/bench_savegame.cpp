// Saved games of a full world: eight players of 300 moving units each are written, and the
// file is read back into an empty world. The goal is 20 ms for each.
#include "BenchWorld.h"
#include "match/GameSetup.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/SavedGame.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"

#include "3derr.h"

#include <benchmark/benchmark.h>

#include <cfenv>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Times WriteSavedGame and BeginSavedGameFromBytes on the same generated world, using byte buffers
// in memory. FullWorld empties the global game state and then births the units; both benchmarks
// start from it and reset the globals at the end. Loading reuses one image, written before its
// loop.
constexpr int kPlayers = 8;
constexpr int kUnitsPerPlayer = 300;

void NoTrace(const char*) {}

void EmptyWorld()
{
    EmptyBenchWorld();
    g_GameSetup.m_nHumans = 1;
    g_GameSetup.m_nComputers = kPlayers - 1;
}

// The full world, built once per benchmark.
void FullWorld()
{
    std::fesetround(FE_TOWARDZERO);
    SetEngineTraceSink(NoTrace);
    EmptyWorld();
    for (int p = 0; p < kPlayers; ++p)
        for (int i = 0; i < kUnitsPerPlayer; ++i) {
            // Each player gets a block of 20 columns by 15 rows, 30 apart. A block is 570 wide and
            // the next starts 700 further on, so blocks never overlap.
            const float x = 200.0f + float(p) * 700.0f + float(i % 20) * 30.0f;
            const float z = 200.0f + float(i / 20) * 30.0f;
            const ObjectBirthMessage msg =
                MakeBirthMessage(uint16_t(p * kObjectIdsPerPlayer + 1 + i), p, i % 2, Vec3(x, 0.0f, z), 0.5f);
            // Stops the run, as a missing unit would make the timings describe a smaller world.
            if (!BirthObject(&msg)) std::abort();
        }
}

void BM_SaveWorld(benchmark::State& state)
{
    FullWorld();
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        // Clearing keeps the capacity, so later passes reuse the first one's memory.
        bytes.clear();
        WriteSavedGame(bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = double(bytes.size());
    ResetAllGlobals();
}
BENCHMARK(BM_SaveWorld)->Unit(benchmark::kMillisecond);

void BM_LoadWorld(benchmark::State& state)
{
    FullWorld();
    std::vector<uint8_t> bytes;
    WriteSavedGame(bytes);
    for (auto _ : state) {
        state.PauseTiming();
        // Each load needs an empty world again, and emptying it is kept out of the timing.
        EmptyWorld();
        state.ResumeTiming();
        std::string why;
        if (!BeginSavedGameFromBytes(bytes.data(), bytes.size(), false, &why)) {
            state.SkipWithError(why.c_str());
            break;
        }
    }
    ResetAllGlobals();
}
BENCHMARK(BM_LoadWorld)->Unit(benchmark::kMillisecond);

} // namespace
