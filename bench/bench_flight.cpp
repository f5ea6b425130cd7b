// Flight planning: one slice in which 64 aircraft in the air plan their tracks (goal: 0.4 ms
// for all 64). They fly in a block of 8 x 8, 100 apart, at 150 over rolling ground of 16
// tiles, each bound for a point 900 away and off its heading, so that every step turns,
// climbs and asks the ground under it.
#include "../tests/landscape/TileFixture.h"

#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "units/Aircraft.h"

#include <benchmark/benchmark.h>

#include <cfenv>
#include <memory>
#include <vector>

namespace {

constexpr int kAircraft = 64;
constexpr float kWorld = 2000.0f;

float RollingGround(float x, float z)
{
    return 20.0f + 10.0f * float((int(x / 250.0f) + int(z / 125.0f)) % 3);
}

struct FlightWorld {
    FlightWorld()
    {
        std::fesetround(FE_TOWARDZERO);
        ResetAllGlobals();
        InitMapSquares(0.0f, 0.0f, kWorld, kWorld);
        g_GameRules.m_adwPlayerState[0] |= 0x4;
        g_nSliceLength = 300;
        g_dwGameTime = 1000;

        land = std::make_unique<CLandscape>();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                land->Attach(MakeTile(500.0f * float(c), 500.0f * float(r), 500.0f, RollingGround, r * 4 + c), 1);
        g_pLandscape = land.get();

        UnitSpec& spec = g_aUnitSpecs[0][0];
        spec = UnitSpec{};
        spec.nTypeCode = int32_t(TYPE_AIRCRAFT_GUNS);
        spec.nHitPoints = 500;
        spec.air.wSpeed = 40;
        spec.ground.wSpeed = 10;
        spec.nFuelCapacity = 1000;
        g_anUnitSpecCount[0] = 1;
        for (int i = 0; i < kAircraft; ++i) {
            const float x = 600.0f + 100.0f * float(i % 8);
            const float z = 600.0f + 100.0f * float(i / 8);
            const ObjectBirthMessage msg = MakeBirthMessage(uint16_t(1 + i), 0, 0, Vec3(x, 0.0f, z), 0.0f);
            auto* a = new CAircraftStd(&msg, &spec);
            a->m_fFlyTurnRadius = 50.0f;
            a->m_fMax_turn_per_sec = 0.5f;
            a->m_fMax_climb_per_sec = 0.5f;
            a->SetPlaneState(PLANE_FLYING);
            a->SetPosition(x, 150.0f, z);
            g_pLandscape->AssignToTile(a);
            a->UpdateTransform(0);
            PathStep step;
            step.vPos = Vec3(x + 500.0f, 60.0f, z + 750.0f);
            step.fCloseEnoughRadius = 10.0f;
            step.why = 2;
            a->m_Navigator.m_path.Append(step);
            aircraft.push_back(a);
        }
    }
    ~FlightWorld()
    {
        // The object table deletes the aircraft, taking them off their tiles first.
        aircraft.clear();
        ResetAllGlobals();
        g_pLandscape = nullptr;
        land.reset();
        g_anUnitSpecCount[0] = 0;
    }
    std::unique_ptr<CLandscape> land;
    std::vector<CAircraft*> aircraft;
};

void BM_SliceOf64FlightPlans(benchmark::State& state)
{
    FlightWorld world;
    for (auto _ : state) {
        // The navigator's update runs the aircraft's dispatch, which plans the flight;
        // the planner leaves every aircraft where it was, so each pass plans the same.
        for (CAircraft* a : world.aircraft)
            a->m_Navigator.UpdateMovement();
    }
    if (world.aircraft.front()->m_Navigator.m_Spline.GetKeyCount() != 7)
        state.SkipWithError("the aircraft did not plan a slice's track");
    state.SetItemsProcessed(state.iterations() * kAircraft);
}
BENCHMARK(BM_SliceOf64FlightPlans)->Unit(benchmark::kMicrosecond);

}  // namespace
