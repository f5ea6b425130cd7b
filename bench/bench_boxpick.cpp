// The selection box over 200 units on screen: the pick of a finished box (filed, filtered and
// decided into the selection) and the frame's preview of what a box being dragged would
// catch. Both run on every frame or release with a box dragged, so each must stay far below
// a frame of 60 per second.
#include "input/ClickTargets.h"
#include "input/Keyboard.h"
#include "input/ViewMouse.h"
#include "interface/ObjectIdList.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Slices.h"
#include "objects/ArmedVehicle.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kUnits = 200;

struct BoxWorld {
    BoxWorld()
    {
        ResetAllGlobals();
        ResetKeyboardState();
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
        g_nLocalPlayer = 0;
        for (int p = 0; p < 2; ++p) {
            UnitSpec& spec = g_aUnitSpecs[p][0];
            spec = UnitSpec{};
            spec.nTypeCode = 0xA01;
            spec.nHitPoints = 100;
            g_anUnitSpecCount[p] = 1;
        }
        // Two players' units in a block of 20 x 10 on screen, 30 x 30 pixels each.
        for (int i = 0; i < kUnits; ++i) {
            const int p = i % 4 == 3 ? 1 : 0;
            const Vec3 at(300.0f + 10.0f * float(i % 20), 0.0f, 300.0f + 10.0f * float(i / 20));
            ObjectBirthMessage msg = MakeBirthMessage(uint16_t(p * kObjectIdsPerPlayer + 1 + i), p, 0, at, 0.0f);
            units.push_back(std::make_unique<CArmedVehicle>(&msg, &g_aUnitSpecs[p][0]));
            CGameObject* u = units.back().get();
            u->SetVisibleInView(true, 0);
            u->SetCulled(false, 0);
            const RECT r = {20 + 30 * (i % 20), 20 + 30 * (i / 20), 45 + 30 * (i % 20), 45 + 30 * (i / 20)};
            u->SetScreenRect(&r, 0);
        }
        RebuildObjectChain();
    }
    ~BoxWorld()
    {
        g_OwnSelection.Clear();
        g_OtherSelection.Clear();
        units.clear();
        ResetAllGlobals();
        g_anUnitSpecCount[0] = g_anUnitSpecCount[1] = 0;
    }
    std::vector<std::unique_ptr<CArmedVehicle>> units;
};

void BM_BoxPickAndSelect(benchmark::State& state)
{
    BoxWorld world;
    const RECT box = {0, 0, 640, 400};
    for (auto _ : state) {
        CClickTargets t;
        PickInBox(t, box);
        ApplyBoxSelection(t);
        benchmark::DoNotOptimize(g_OwnSelection.GetCount());
    }
}
BENCHMARK(BM_BoxPickAndSelect)->Unit(benchmark::kMicrosecond);

void BM_BoxPreview(benchmark::State& state)
{
    BoxWorld world;
    const RECT box = {0, 0, 640, 400};
    std::vector<uint16_t> ids;
    for (auto _ : state) {
        ids.clear();
        CollectObjectsInRect(&ids, box, true);
        benchmark::DoNotOptimize(ids.size());
    }
}
BENCHMARK(BM_BoxPreview)->Unit(benchmark::kMicrosecond);

} // namespace
