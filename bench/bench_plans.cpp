// Formations: the follow order a formation builds for 220 units on a circle (slots, matching
// and the message), and a slice of a 100-unit formation: the leader asks for its speed (the
// lag of every follower) and every follower takes its slot step. Goal: 0.1 ms each.
#include "interface/ObjectIdList.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "movement/FollowerList.h"
#include "movement/Navigator.h"
#include "movement/ObjectGrid.h"
#include "objects/GameObject.h"
#include "objects/Moveable.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "plans/Formation.h"

#include "BenchWorld.h"

#include <benchmark/benchmark.h>

#include <cfenv>
#include <memory>
#include <vector>

namespace {

// Slot 0 of g_apObjects stays empty: unit i is born with number 1 + i and entered at that same
// index. The table holds plain pointers, while the vector owns the units.
struct FormationWorld {
    explicit FormationWorld(int nUnits)
    {
        UnitSpec& spec = OpenGroundTankWorld();
        for (int i = 0; i < nUnits; ++i) {
            // Rows of 20, 40 apart both ways: unit 45 is in column 5 of row 2, at x 800, z 680.
            const float x = 600.0f + 40.0f * float(i % 20);
            const float z = 600.0f + 40.0f * float(i / 20);
            const ObjectBirthMessage msg = MakeBirthMessage(uint16_t(1 + i), 0, 0, Vec3(x, 0.0f, z), 0.0f);
            units.push_back(std::make_unique<CMoveable>(&msg, &spec));
            g_apObjects[1 + i] = units.back().get();
        }
    }
    ~FormationWorld()
    {
        // The slots are emptied first, so the table never points at a destroyed unit.
        for (size_t i = 0; i < units.size(); ++i)
            g_apObjects[1 + i] = nullptr;
        // Cleared by hand because a member is otherwise destroyed after this body, and the units
        // must go before the globals are reset.
        units.clear();
        ResetAllGlobals();
        g_anUnitSpecCount[0] = 0;
    }
    std::vector<std::unique_ptr<CMoveable>> units;
};

CFormation Circle()
{
    CFormation f;
    FormationShapeRecord r;
    r.nKind = SHAPE_CIRCLE;
    r.fScaleX = r.fScaleY = 8.0f;
    f.records = {r};
    f.BuildShapes();
    return f;
}

void BM_FollowOrderFor220Units(benchmark::State& state)
{
    FormationWorld world(220);
    CObjectIdList units(220);
    for (const auto& p : world.units)
        units.Add(p->m_oi);
    CFormation f = Circle();
    // Kept outside the loop so that storage it already holds can serve the next pass.
    std::vector<uint8_t> message;
    for (auto _ : state) {
        f.BuildFollowOrder(units, &message);
        benchmark::DoNotOptimize(message.data());
    }
    // Counts units, so the reported rate is units per second, not orders.
    state.SetItemsProcessed(state.iterations() * 220);
}
BENCHMARK(BM_FollowOrderFor220Units)->Unit(benchmark::kMicrosecond);

void BM_SliceOfA100UnitFormation(benchmark::State& state)
{
    FormationWorld world(100);
    CMoveable* pLeader = world.units[0].get();
    auto* pList = new CFollowerList(pLeader);
    const Vec3 vNone;
    pLeader->m_Navigator.FollowObject(nullptr, 20.0f, &vNone, pList);
    pLeader->SetState(STATE_MOVING);
    // Unit 0 leads, which leaves 99 followers.
    for (size_t i = 1; i < world.units.size(); ++i) {
        CMoveable* p = world.units[i].get();
        // The offset is the unit's present distance from the leader, less 10 in z: unit 21 at
        // (640, 640) with the leader at (600, 600) gets (40, 0, 30).
        const Vec3 vOffset(p->vWorldPos.x - pLeader->vWorldPos.x, 0.0f, p->vWorldPos.z - pLeader->vWorldPos.z - 10.0f);
        p->m_Navigator.FollowObject(pLeader, 30.0f, &vOffset, nullptr);
        p->m_Navigator.SetFollowerNode(pList->AddSorted(vOffset.x, vOffset.z, p));
        p->SetState(STATE_MOVING);   // moving followers: the step looks and gives no order
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(pLeader->m_Navigator.GetFollowSpeed());
        pList->PruneDead();
        // pNext is read after the step, so a step must leave its own node alive.
        for (CFollowerNode* n = pList->m_pFirst; n; n = n->pNext)
            pList->IdleFollowerStep(n);
    }
    // The 100 takes in the leader's speed query beside the 99 follower steps.
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_SliceOfA100UnitFormation)->Unit(benchmark::kMicrosecond);

} // namespace
