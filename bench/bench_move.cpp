// Movement: one slice in which 200 moving units all re-plan their tracks, on open ground of
// a 3000 x 3000 world with its object grid; the units stand in a block of 20 x 10, 60
// apart, each bound for a point 900 away, so that they see each other on the grid.
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "movement/Navigator.h"
#include "movement/ObjectGrid.h"
#include "objects/Moveable.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"

#include "BenchWorld.h"

#include <benchmark/benchmark.h>

#include <cfenv>
#include <memory>
#include <vector>

namespace {

constexpr int kUnits = 200;

struct MoveWorld {
    MoveWorld()
    {
        UnitSpec& spec = OpenGroundTankWorld();
        g_dwGameTime = 1000;
        for (int i = 0; i < kUnits; ++i) {
            const float x = 600.0f + 60.0f * float(i % 20);
            const float z = 600.0f + 60.0f * float(i / 20);
            const ObjectBirthMessage msg = MakeBirthMessage(uint16_t(1 + i), 0, 0, Vec3(x, 0.0f, z), 0.0f);
            units.push_back(std::make_unique<CMoveable>(&msg, &spec));
            units.back()->fRadius = 6.0f;
            const Vec3 vTarget(x + 300.0f, 0.0f, z + 850.0f);
            units.back()->m_Navigator.MoveTo(&vTarget, 0.0f, 10.0f, 2);
        }
    }
    ~MoveWorld()
    {
        units.clear();
        ResetAllGlobals();
        g_anUnitSpecCount[0] = 0;
    }
    std::vector<std::unique_ptr<CMoveable>> units;
};

void BM_SliceOf200Replans(benchmark::State& state)
{
    MoveWorld world;
    for (auto _ : state) {
        // Every track has run out: each unit re-plans in its slice update.
        for (auto& p : world.units)
            p->m_Navigator.m_LastSplineState = NAV_TRACK_FINISHED;
        for (auto& p : world.units)
            p->UpdateSlice(1);
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_SliceOf200Replans)->Unit(benchmark::kMillisecond);

// What a slice adds before the first re-plan: every moving unit is put onto its track at
// the slice boundary.
void BM_SyncOf200Units(benchmark::State& state)
{
    MoveWorld world;
    for (auto _ : state) {
        ++g_dwGameTime;
        SyncMovingUnitsToGameTime();
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_SyncOf200Units)->Unit(benchmark::kMicrosecond);

}  // namespace
