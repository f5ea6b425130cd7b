// Two small armies fight on open ground: the same start gives the same world in every
// slice (per-object checksums), shots are fired and shells fly; and every armed class's
// record saves, loads and saves again byte for byte.
#include "AttackTestWorld.h"
#include "match/GameRand.h"
#include "match/MapSquares.h"
#include "movement/Navigator.h"
#include "movement/ObjectGrid.h"
#include "objects/ArmedVehicle.h"
#include "objects/ObjectRecord.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <memory>
#include <vector>

namespace {

constexpr int kPerArmy = 6;
constexpr int kSlices = 120;

// Runs one fight from a fixed start and returns, slice by slice, every unit's checksum.
struct FightTrace {
    // One row per slice, with the units in birth order, so the same place in two traces belongs to
    // the same unit and whole rows can be compared.
    std::vector<std::vector<uint32_t>> sums;
    int64_t nShots = 0;
    size_t nMostInFlight = 0;
};

FightTrace RunFight()
{
    FightTrace trace;
    AttackTestWorld world;
    g_pObjectGrid = new CObjectGrid(nullptr, 30.0f);
    // Seeded anew in each run; otherwise the second fight would draw its numbers from where the
    // first one stopped.
    SeedGameRand(77);
    g_nSliceLength = 100;
    g_dwGameTime = 1000;
    const ShellSpec* pShell = world.AddShell(0x601, 1, 10);
    std::vector<CArmed*> units;
    for (int p = 0; p < 2; ++p) {
        g_GameRules.m_adwPlayerState[p] |= 0x4;
        const int nSpec = world.AddArmedSpec(p, 0xCA01, {pShell});
        // Twelve units with 200 rounds of 10 damage carry 24000 in all, far below these hit
        // points. The units are meant to outlast the fight, since the loops below use the raw
        // pointers without asking whether they still stand.
        g_aUnitSpecs[p][nSpec].nHitPoints = 100000;
        g_aUnitSpecs[p][nSpec].ground.wSpeed = 30;
        for (int i = 0; i < kPerArmy; ++i) {
            const float x = 1400.0f + 40.0f * float(i % 3);
            // Three columns and two rows per army: unit 4 stands at x 1440, z 1360 for player 0
            // and z 1690 for player 1. The front rows are 250 apart, and the second rows lie
            // behind them.
            const float z = p == 0 ? 1400.0f - 40.0f * float(i / 3) : 1650.0f + 40.0f * float(i / 3);
            CArmedVehicle* pUnit = world.BirthUnit<CArmedVehicle>(p, nSpec, x, z, 200);
            pUnit->fRadius = 6.0f;
            units.push_back(pUnit);
        }
    }
    for (int s = 0; s < kSlices; ++s) {
        // Time moves on before anyone acts: the first slice runs at 1100, the last at 13000.
        g_dwGameTime += uint32_t(g_nSliceLength);
        ++g_nAISlice;
        for (CArmed* p : units)
            p->UpdateSlice(1);
        UpdateProjectilesSlice();
        UpdateProjectilesBetweenSlices();
        // Counted after the shells have moved, so one that is fired and gone within the same slice
        // does not show here.
        trace.nMostInFlight = std::max(trace.nMostInFlight, g_ProjectileList.size());
        std::vector<uint32_t> row;
        for (CArmed* p : units) {
            p->ComputeChecksum();
            row.push_back(p->Checksum);
        }
        trace.sums.push_back(row);
    }
    for (CArmed* p : units)
        trace.nShots += p->m_num_shots_fired;
    // The shells go while the grid still stands, and the grid's pointer is cleared so that nothing
    // later finds a deleted grid.
    DropAllProjectiles();
    delete g_pObjectGrid;
    g_pObjectGrid = nullptr;
    return trace;
}

TEST(CombatDeterminism, SameStartSameWorldEverySlice)
{
    // The rounding mode outlives the test, so it is kept and put back. Both fights run under the
    // same one.
    const int nRound = std::fegetround();
    std::fesetround(FE_TOWARDZERO);
    const FightTrace a = RunFight();
    const FightTrace b = RunFight();
    std::fesetround(nRound);
    // Two worlds in which nobody fires would match as well, so the fight must be shown to have
    // happened.
    EXPECT_GT(a.nShots, 0);
    EXPECT_GT(a.nMostInFlight, 0u);
    ASSERT_EQ(a.sums.size(), b.sums.size());
    for (size_t s = 0; s < a.sums.size(); ++s)
        ASSERT_EQ(a.sums[s], b.sums[s]) << "slice " << s;
    EXPECT_EQ(a.nShots, b.nShots);
}

TEST(CombatDeterminism, ArmedClassRecordsRoundTrip)
{
    struct Case {
        int32_t nType;
        int nClass;  // 0 vehicle, 1 second vehicle class, 2 ship
    };
    const Case cases[] = {{0xAA01, 0}, {0x100A04, 1}, {0x80A01, 2}};
    for (const Case& c : cases) {
        AttackTestWorld world;
        const int nSpec = world.AddArmedSpec(0, c.nType, {world.AddShell(0x601), world.AddShell(0x605)});
        auto birth = [&](float x) -> CArmed* {
            if (c.nClass == 0) return world.BirthUnit<CArmedVehicle>(0, nSpec, x, 100.0f, 9);
            if (c.nClass == 1) return world.BirthUnit<CArmedVehicleB>(0, nSpec, x, 100.0f, 9);
            return world.BirthUnit<CArmedShip>(0, nSpec, x, 100.0f, 9);
        };
        CArmed* p = birth(100.0f);
        CGameObject* t = world.BirthTarget(1, 0xAA01, 160.0f, 100.0f);
        p->AttackObject(t->m_oi, WHY_ORDERED);
        // Changed after birth, so the record holds something that birth alone did not set.
        p->m_apWeapons[1]->m_nRounds = 4;
        std::vector<uint8_t> first;
        p->Save(first);
        // Born at another x on purpose: its second record can match the first only if the position
        // is loaded too.
        CArmed* q = birth(300.0f);
        CRecordReader in(first.data(), first.size());
        ASSERT_TRUE(q->LoadRecord(in, int(first.size()))) << std::hex << c.nType;
        std::vector<uint8_t> second;
        q->Save(second);
        EXPECT_EQ(first, second) << std::hex << c.nType;
        EXPECT_EQ(q->m_nAttackState, ATTACK_ENGAGING);
        EXPECT_EQ(q->foc, t->m_oi);

        // Cut short, the record is refused and the unit keeps what it had.
        CArmed* r = birth(500.0f);
        // Whole records are compared before and after, so a field written ahead of the refusal
        // would show up.
        std::vector<uint8_t> before;
        r->Save(before);
        CRecordReader cut(first.data(), first.size() - 3);
        EXPECT_FALSE(r->LoadRecord(cut, int(first.size() - 3))) << std::hex << c.nType;
        std::vector<uint8_t> after;
        r->Save(after);
        EXPECT_EQ(before, after) << std::hex << c.nType;
    }
}

} // namespace
