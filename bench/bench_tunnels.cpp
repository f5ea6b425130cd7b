// Tunnels: one slice of the tunnel network with 8 tunnels of 40 sections of 50 each and 100
// units travelling in each, spread along it and heading for the far door of their tunnel.
// The units crawl (1 map unit a second), start at least 50 from either door and turn round
// every 2500 slices (outside the timing), so that none arrives while the benchmark runs and
// every slice has the same work: each tunnel's step visits its sections and its items, and
// each item moves, looks 6 sections ahead and tests its arrival. Goal: 0.1 ms a slice.
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectSeams.h"
#include "objects/UnitRecord.h"
#include "units/Tunnel.h"
#include "units/TunnelEntrance.h"

#include <benchmark/benchmark.h>

#include <cfenv>
#include <memory>
#include <vector>

namespace {

constexpr int kTunnels = 8;
constexpr int kSections = 40;
constexpr int kItemsPerTunnel = 100;
constexpr float kSectionLength = 50.0f;

struct TunnelWorld {
    TunnelWorld()
    {
        std::fesetround(FE_TOWARDZERO);
        ResetAllGlobals();
        ResetObjectSeams();
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
        g_dwGameTime = 1000;
        g_nLocalPlayer = 0;
        g_anUnitSpecCount[0] = 2;
        g_aUnitSpecs[0][0].nTypeCode = 0xA201;
        g_aUnitSpecs[0][0].nHitPoints = 100;
        g_aUnitSpecs[0][0].ground.wSpeed = 1;
        g_aUnitSpecs[0][1].nIndex = 1;
        g_aUnitSpecs[0][1].nTypeCode = int32_t(TYPE_TUNNEL);
        g_aUnitSpecs[0][1].nHitPoints = 500;

        uint16_t oi = 1;
        auto make = [&](const Vec3& v) {
            const ObjectBirthMessage msg = MakeBirthMessage(oi++, 0, 0, v, 0.0f);
            objects.push_back(std::make_unique<CGameObject>(&msg, &g_aUnitSpecs[0][0]));
            objects.back()->vWorldPos = v;
            return objects.back().get();
        };
        // The doors are tunnel entrances that do not make their own tunnels.
        auto door = [&](const Vec3& v) {
            const ObjectBirthMessage msg = MakeBirthMessage(oi++, 0, 1, v, 0.0f);
            auto pEntrance = std::make_unique<CTunnelEntrance>(&msg, &g_aUnitSpecs[0][1], false, false);
            CTunnelEntrance* p = pEntrance.get();
            p->vWorldPos = v;
            objects.push_back(std::move(pEntrance));
            return p;
        };
        for (int t = 0; t < kTunnels; ++t) {
            const float z = 100.0f + 300.0f * float(t);
            CTunnelEntrance* pA = door(Vec3(100.0f, 0.0f, z));
            CTunnelEntrance* pB = door(Vec3(100.0f + kSectionLength * float(kSections), 0.0f, z));
            auto* pTunnel = new CTunnel(pA);
            for (int s = 1; s <= kSections; ++s)
                pTunnel->AppendSection(Vec3(100.0f + kSectionLength * float(s), 0.0f, z));
            pTunnel->SetDoorB(pB);
            pA->m_pTunnel = pB->m_pTunnel = pTunnel;
            pA->m_pEndSection = pTunnel->m_Sections.m_pFirst;
            pB->m_pEndSection = pTunnel->m_Sections.m_pLast;
            CTunnelSection* pSection = pTunnel->m_Sections.m_pFirst->Next()->Next();
            for (int i = 0; i < kItemsPerTunnel; ++i) {
                // Four items to a section, over 25 sections.
                if (i > 0 && i % 4 == 0 && pSection->Next()) pSection = pSection->Next();
                CGameObject* pUnit = make(pSection->m_vEndA);
                auto* pItem = new CTunnel_Item(pUnit, pA, nullptr, -1, 0);
                pItem->Hide();
                pTunnel->AddItem(pItem);
                pItem->EnterSection(pSection);
            }
        }
        // The set-up step and the one that sets them moving.
        Slice();
        Slice();
    }
    ~TunnelWorld()
    {
        // The units are the world's own: the items let them go rather than dispose of them.
        for (auto& p : objects) p->m_ptItem = nullptr;
        g_TunnelObjects.Reset();
        objects.clear();
        ResetAllGlobals();
    }
    static void Slice()
    {
        g_dwGameTime += 100;
        g_TunnelObjects.StepAll();
        ++g_nAISlice;
    }
    std::vector<std::unique_ptr<CGameObject>> objects;
};

void BM_TunnelSlice(benchmark::State& state)
{
    TunnelWorld world;
    int nSlices = 0;
    for (auto _ : state) {
        if (++nSlices % 2500 == 0) {
            state.PauseTiming();
            for (CTunnelObject* p = g_TunnelObjects.First(); p; p = p->m_pNextObject) {
                if (p->m_nKind != TUNNEL_KIND_ITEM) continue;
                auto* pItem = static_cast<CTunnel_Item*>(p);
                pItem->SetHeading(pItem->Get_Opposite_Door());
            }
            state.ResumeTiming();
        }
        TunnelWorld::Slice();
    }
    state.counters["items"] = kTunnels * kItemsPerTunnel;
}
BENCHMARK(BM_TunnelSlice)->Unit(benchmark::kMillisecond);

}  // namespace
