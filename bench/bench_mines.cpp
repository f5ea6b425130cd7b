// Mine fields: one slice of 512 armed mines of one player lying under 400 moving units of
// his enemy, with 16 of the enemy's sweepers looking, on open ground of a 3000 x 3000 world
// with its object grid. The mines lie 60 apart; each unit drives 30 beyond a mine along both
// axes, in the next grid cell, near enough to be tested and far enough never to set one off,
// so that every slice has the same work. A slice updates every mine and runs one look of
// every sweeper. Goal: 0.15 ms a slice.
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "movement/Navigator.h"
#include "movement/ObjectGrid.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "units/LandMine.h"
#include "units/MineSweeper.h"

#include <benchmark/benchmark.h>

#include <cfenv>
#include <memory>
#include <vector>

namespace {

constexpr int kMines = 512;
constexpr int kUnits = 400;
constexpr int kSweepers = 16;

struct MineFieldWorld {
    MineFieldWorld()
    {
        std::fesetround(FE_TOWARDZERO);
        ResetAllGlobals();
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
        g_pObjectGrid = new CObjectGrid(nullptr, 30.0f);
        g_nSliceLength = 100;
        g_dwGameTime = 1000;
        for (int p = 0; p < 2; ++p) {
            g_GameRules.CreateTeam(nullptr, p);
            g_GameRules.m_adwPlayerState[p] |= PSTATE_SCOUTED | PSTATE_ATTACK;
        }
        Spec(0, 0, int32_t(CLandMine::TYPE));
        Spec(1, 0, 0xAA01);
        Spec(1, 1, int32_t(CMineSweeper::TYPE));
        g_anUnitSpecCount[0] = 1;
        g_anUnitSpecCount[1] = 2;

        uint16_t oi = 1;
        for (int i = 0; i < kMines; ++i) {
            const Vec3 v(300.0f + 60.0f * float(i % 32), 0.0f, 600.0f + 60.0f * float(i / 32));
            const ObjectBirthMessage msg = MakeBirthMessage(oi++, 0, 0, v, 0.0f);
            auto pMine = std::make_unique<CLandMine>(&msg, &g_aUnitSpecs[0][0]);
            pMine->m_nMineState = MINE_ARMED;
            pMine->vWorldPos = v;
            mines.push_back(std::move(pMine));
        }
        oi = kObjectIdsPerPlayer + 1;
        for (int i = 0; i < kUnits; ++i) {
            const Vec3 v(330.0f + 60.0f * float(i % 20), 0.0f, 630.0f + 60.0f * float(i / 20));
            const ObjectBirthMessage msg = MakeBirthMessage(oi++, 1, 0, v, 0.0f);
            auto pUnit = std::make_unique<CGameObject>(&msg, &g_aUnitSpecs[1][0]);
            pUnit->vWorldPos = v;
            pUnit->fRadiusXZ = 5.0f;
            pUnit->State = STATE_MOVING;
            units.push_back(std::move(pUnit));
        }
        for (int i = 0; i < kSweepers; ++i) {
            const Vec3 v(400.0f + 500.0f * float(i % 4), 0.0f, 700.0f + 300.0f * float(i / 4));
            const ObjectBirthMessage msg = MakeBirthMessage(oi++, 1, 1, v, 0.0f);
            auto pSweeper = std::make_unique<CMineSweeper>(&msg, &g_aUnitSpecs[1][1]);
            pSweeper->vWorldPos = v;
            pSweeper->fRadiusXZ = 5.0f;
            sweepers.push_back(std::move(pSweeper));
        }
    }
    ~MineFieldWorld()
    {
        sweepers.clear();
        units.clear();
        mines.clear();
        ResetAllGlobals();
        g_anUnitSpecCount[0] = g_anUnitSpecCount[1] = 0;
    }

    static void Spec(int nPlayer, int nIndex, int32_t nType)
    {
        UnitSpec& spec = g_aUnitSpecs[nPlayer][nIndex];
        spec = UnitSpec{};
        spec.nIndex = nIndex;
        spec.nTypeCode = nType;
        spec.nHitPoints = 1000;
    }

    // Returns the mines still there.
    int Slice()
    {
        g_dwGameTime += uint32_t(g_nSliceLength);
        ++g_nAISlice;
        int nLeft = 0;
        for (auto& p : mines)
            nLeft += p->UpdateSlice(1);
        for (auto& p : sweepers)
            p->RevealAround(p->m_wSquare);
        return nLeft;
    }

    std::vector<std::unique_ptr<CLandMine>> mines;
    std::vector<std::unique_ptr<CGameObject>> units;
    std::vector<std::unique_ptr<CMineSweeper>> sweepers;
};

void BM_MineFieldSlice(benchmark::State& state)
{
    MineFieldWorld world;
    world.Slice();
    int nLeft = 0;
    for (auto _ : state)
        nLeft = world.Slice();
    size_t nDetected = 0;
    for (auto& p : world.sweepers)
        nDetected += p->MineList().size();
    state.counters["mines"] = double(nLeft);
    state.counters["detections"] = double(nDetected);
    state.SetItemsProcessed(state.iterations() * kMines);
}
BENCHMARK(BM_MineFieldSlice)->Unit(benchmark::kMicrosecond);

}  // namespace
