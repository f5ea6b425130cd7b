// Combat: one slice of two armies of 200 armed vehicles each engaging one another, with
// their projectiles in flight, on open ground of a 3000 x 3000 world with its object grid.
// The armies stand in blocks of 20 x 10, 30 apart, their fronts 200 apart, within range of
// each other; the units are made too tough to die, so that every slice has the same work.
// A slice updates the units as the match's slices do: an armed unit gets its full update
// every third slice by its birth phase, or when it is due (its enemy list is next
// refreshed); a second case gives every unit its full update in every slice.
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Slices.h"
#include "movement/Navigator.h"
#include "movement/ObjectGrid.h"
#include "objects/ArmedVehicle.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectSeams.h"
#include "objects/UnitRecord.h"
#include "units/Projectile.h"

#include <benchmark/benchmark.h>

#include <cfenv>
#include <memory>
#include <vector>

namespace {

constexpr int kUnitsPerArmy = 200;

struct CombatWorld {
    CombatWorld()
    {
        std::fesetround(FE_TOWARDZERO);
        ResetAllGlobals();
        ResetObjectSeams();
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
        g_pObjectGrid = new CObjectGrid(nullptr, 30.0f);
        g_nSliceLength = 100;
        g_dwGameTime = 1000;
        shell.nTypeCode = 0x601;
        shell.nDamage = 10;
        shell.nRadius = 1;
        shell.wCost = 1;
        for (int p = 0; p < 2; ++p) {
            // Two rivals, each a team of his own, with scouting over and attacks allowed.
            g_GameRules.CreateTeam(nullptr, p);
            g_GameRules.m_adwPlayerState[p] |= PSTATE_SCOUTED | PSTATE_ATTACK;
            UnitSpec& spec = g_aUnitSpecs[p][0];
            spec = UnitSpec{};
            spec.nTypeCode = 0xCA01;
            spec.nHitPoints = 1000000000;
            spec.ground.wSpeed = 30;
            spec.nMountCount = 1;
            spec.aWeaponSlots[0].apShells[0] = &shell;
            spec.aWeaponSlots[0].nShells = 1;
            g_anUnitSpecCount[p] = 1;
        }
        for (int p = 0; p < 2; ++p)
            for (int i = 0; i < kUnitsPerArmy; ++i) {
                const float x = 1200.0f + 30.0f * float(i % 20);
                const float zFront = p == 0 ? 1400.0f : 1600.0f;
                const float z = p == 0 ? zFront - 30.0f * float(i / 20) : zFront + 30.0f * float(i / 20);
                ObjectBirthMessage msg = MakeBirthMessage(uint16_t(p * kObjectIdsPerPlayer + 1 + i), p, 0,
                                                          Vec3(x, 0.0f, z), p == 0 ? 0.0f : 3.1415927f);
                msg.nExtra = 30000;
                units.push_back(std::make_unique<CArmedVehicle>(&msg, &g_aUnitSpecs[p][0]));
                units.back()->fRadius = 6.0f;
                units.back()->Time_Last_AI = 1;
            }
    }
    ~CombatWorld()
    {
        DropAllProjectiles();
        units.clear();
        ResetAllGlobals();
        ResetObjectSeams();
        g_anUnitSpecCount[0] = g_anUnitSpecCount[1] = 0;
    }

    void Slice(bool bEveryUnitFull)
    {
        g_dwGameTime += uint32_t(g_nSliceLength);
        ++g_nAISlice;
        g_nSlicePhase = g_nSlicePhase >= 2 ? 0 : g_nSlicePhase + 1;
        for (auto& p : units)
            p->UpdateSlice(bEveryUnitFull || IsFullUpdate(p.get()) ? 1 : 0);
        UpdateProjectilesSlice();
        // The frame between slices moves the shells along their tracks.
        UpdateProjectilesBetweenSlices();
    }

    ShellSpec shell;
    std::vector<std::unique_ptr<CArmedVehicle>> units;
};

void BM_CombatSliceOf2x200(benchmark::State& state)
{
    const bool bEveryUnitFull = state.range(0) != 0;
    CombatWorld world;
    // Let the armies find each other and open fire first.
    for (int i = 0; i < 50; ++i)
        world.Slice(bEveryUnitFull);
    int64_t nShotsBefore = 0;
    for (auto& p : world.units)
        nShotsBefore += p->m_num_shots_fired;
    for (auto _ : state)
        world.Slice(bEveryUnitFull);
    int64_t nShots = 0;
    for (auto& p : world.units)
        nShots += p->m_num_shots_fired;
    state.counters["shots/slice"] = double(nShots - nShotsBefore) / double(state.iterations());
    state.counters["in flight"] = double(g_ProjectileList.size());
    state.SetItemsProcessed(state.iterations() * 2 * kUnitsPerArmy);
}
BENCHMARK(BM_CombatSliceOf2x200)->ArgName("every_unit_full")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
