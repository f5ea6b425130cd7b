// One slice of the economy with the transport dispatch: eight bases of 25 buildings (mines,
// plants, power, a refinery, a stock yard and factories) and 12 transporters each, every
// consumer asking for its inputs. The goal is 0.3 ms, a fifth of what a slice may take at 200
// times real time.
#include "economy/Building.h"
#include "economy/Extractor.h"
#include "economy/ProcessingPlant.h"
#include "economy/ResourceTransporter.h"
#include "economy/Resources.h"
#include "economy/TransportDispatch.h"
#include "economy/TransportRequests.h"
#include "landscape/Landscape.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "match/Slices.h"
#include "objects/GameObject.h"
#include "objects/KindLookup.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "objects/Vehicle.h"

#include "3derr.h"

#include <benchmark/benchmark.h>

#include <cfenv>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>


namespace {

using Table = std::initializer_list<std::pair<int, int32_t>>;

// The layout is four columns by two rows: BuildBase places base p at column p % 4 and row p / 4,
// and the land measures 4 by 2 spacings. A ninth base would start beyond the land's edge, so this
// count and those divisors change together.
constexpr int kBases = 8;
constexpr int kTransporters = 12;
constexpr float kBaseSpacing = 1400.0f;

void NoTrace(const char*) {}

// Appends one row to the player's table and returns its index, which BuildBase uses both in birth
// messages and to find the row again. Capacities go to anTables[0] and rates to anTables[2], keyed
// by resource code, where a positive rate is output and a negative one is input. The row count is
// not checked against the table's size here.
int AddSpec(int nPlayer, int32_t nType, Table capacity, Table rate, int nKind = -1)
{
    const int i = g_anUnitSpecCount[nPlayer]++;
    UnitSpec& s = g_aUnitSpecs[nPlayer][i];
    s = UnitSpec{};
    s.nIndex = i;
    s.nTypeCode = nType;
    s.nHitPoints = 100000;
    s.ground.wSpeed = 20;
    for (auto [k, v] : capacity) s.anTables[0][k] = v;
    for (auto [k, v] : rate) s.anTables[2][k] = v;
    // A type's entry takes a row only while it is still negative, so of several rows with one type
    // code, such as the three mines, a later one does not displace an earlier one.
    for (int t = 0; t < kSpecIndexTypeTables; ++t)
        if (g_anSpecIndexTypes[t] == nType && g_aSpecIndexTables[t][nPlayer] < 0)
            g_aSpecIndexTables[t][nPlayer] = i;
    // The entries by kind lie behind those by type and are written unconditionally, so a second
    // row with the same nKind would replace the first.
    if (nKind >= 0)
        g_aSpecIndexTables[kSpecIndexTypeTables + nKind][nPlayer] = i;
    return i;
}

// Both lists borrow their objects: nothing here deletes them, and the pointers are of no use once
// the globals are reset.
struct Base {
    std::vector<CGameObject*> buildings;
    std::vector<CResourceTransporter*> trucks;
};

class EconomyWorld {
public:
    EconomyWorld()
    {
        // The rounding mode outlives this object, so the destructor sets it back to nearest for
        // whatever runs next on the thread.
        std::fesetround(FE_TOWARDZERO);
        SetEngineTraceSink(NoTrace);
        ResetAllGlobals();
        g_nHumanPlayers = 1;
        g_nComputerPlayers = kBases - 1;
        // Corners 0 and 7 are the opposite ends of the box, here (0, 0, 0) and (5600, 0, 2800),
        // the same area the map squares cover.
        m_Land.aBox[0] = Vec3(0.0f, 0.0f, 0.0f);
        m_Land.aBox[7] = Vec3(kBaseSpacing * 4, 0.0f, kBaseSpacing * 2);
        g_pLandscape = &m_Land;
        InitMapSquares(0.0f, 0.0f, kBaseSpacing * 4, kBaseSpacing * 2);
        // The match's reset leaves the kinds' table to the level load: each world (one per
        // repetition) numbers its kinds from the first row again, or the rows run past the table.
        for (int p = 0; p < kMaxPlayers; ++p) g_anUnitSpecCount[p] = 0;
        for (int p = 0; p < kBases; ++p) {
            g_GameRules.m_adwPlayerState[p] |= PSTATE_MINE;
            BuildBase(p);
        }
        // The loops below write into the dispatchers, so these must be set up first. A route's key
        // holds the first building's id in the upper 16 bits and the second's in the lower: ids 1
        // and 2 give 65538, and the way back has an entry of its own.
        SetUpTransportDispatchers();
        // The route costs of every pair a base's dispatcher meets are known after its first
        // passes: the benchmark measures the passes after that.
        for (int p = 0; p < kBases; ++p)
            for (CGameObject* a : m_aBases[p].buildings)
                for (CGameObject* b : m_aBases[p].buildings)
                    g_aTransportDispatchers[size_t(p)]->m_RouteCosts[uint32_t(a->m_oi) << 16 | b->m_oi] =
                        OctagonalDistanceXZ(a->vWorldPos, b->vWorldPos) * 1.25f;
    }
    ~EconomyWorld()
    {
        // The reset runs while the landscape pointer still leads to m_Land; the pointer is cleared
        // next, before the member itself is destroyed.
        ResetAllGlobals();
        g_pLandscape = nullptr;
        std::fesetround(FE_TONEAREST);
    }

    // Every truck idle again and every consumer's requests queued, as before a pass.
    void Refill()
    {
        for (int p = 0; p < kBases; ++p) {
            for (CResourceTransporter* pTruck : m_aBases[p].trucks) {
                // The truck leaves the waiting lists of both its ends while it still knows their
                // ids. Clearing the ids first would leave it listed at buildings it no longer
                // serves.
                for (uint16_t oi : {pTruck->m_oiSource, pTruck->m_oiDestination})
                    if (CBuilding* pBuilding = AsBuilding(GetGameObject(oi))) pBuilding->RemoveWaitingId(pTruck->m_oi);
                pTruck->m_nState = TRIP_IDLE;
                pTruck->m_oiSource = kNoObject;
                pTruck->m_oiDestination = kNoObject;
            }
            TransportRequestQueue& q = *GetTransportRequestQueue(p);
            // Resetting the counters is enough to empty the queue, as each slot is written afresh
            // before it counts again.
            q.nCount = q.nFirst = q.nNext = 0;
            for (CGameObject* pBuilding : m_aBases[p].buildings) {
                CProcessingPlant* pPlant =
                    HasType(pBuilding->Type, kTypeProcessingPlant) ? AsProcessingPlant(pBuilding) : nullptr;
                if (!pPlant) continue;
                for (int k = 0; k < kResourceCodes; ++k) {
                    // Only a negative rate asks for a delivery: a plant with 10 for code 3 and -10
                    // for codes 5 and 9 queues two requests, 5 before 9. Once the slots are full,
                    // further requests are dropped.
                    if (pPlant->m_anResourceProductionRate[k] >= 0 || q.nCount >= kTransportRequestSlots) continue;
                    TransportRequest& r = q.aEntries[q.nCount++];
                    r = TransportRequest{};
                    r.oiBuilding = pPlant->m_oi;
                    r.nKind = k;
                    r.nPriority = 5;
                    pPlant->m_abWaitingForDelivery[k] = 1;
                }
            }
            q.nNext = q.nCount;
        }
    }

private:
    void BuildBase(int p)
    {
        const int nCoal = AddSpec(p, 0x20101, {{9, 100000}}, {{9, 100}}, 2);
        const int nIron = AddSpec(p, 0x20101, {{5, 100000}}, {{5, 100}}, 3);
        const int nPhosnit = AddSpec(p, 0x20101, {{4, 100000}}, {{4, 100}}, 4);
        const int nSteel = AddSpec(p, 0x60101, {{3, 20000}, {9, 2000}, {5, 2000}}, {{3, 10}, {9, -10}, {5, -10}}, 0);
        const int nAmmo = AddSpec(p, 0x60101, {{2, 20000}, {3, 2000}, {4, 2000}}, {{2, 10}, {3, -10}, {4, -10}}, 1);
        const int nPower = AddSpec(p, 0x60106, {{6, 20000}, {9, 2000}}, {{6, 10}, {9, -10}});
        const int nRefinery = AddSpec(p, 0x60105, {{8, 20000}, {7, 2000}}, {{8, 10}, {7, -10}});
        const int nYard = AddSpec(p, 0x60107, {{2, 2000}, {8, 2000}}, {{2, -1}, {8, -1}});
        const int nFactory = AddSpec(p, 0x60102, {{2, 2000}, {3, 2000}, {8, 2000}}, {{2, -1}, {3, -1}, {8, -1}});
        const int nLorry = AddSpec(p, 0x201, {{2, 500}, {9, 500}}, {{2, 50}, {9, 50}});
        const int nTanker = AddSpec(p, 0x204, {{7, 300}, {8, 300}}, {{7, 30}, {8, 30}});
        // 6 + 4 + 3 mines, 3 steel works, 2 ammunition works, 2 power stations, 2 refineries,
        // a stock yard and 2 factories: 25 buildings.
        const std::pair<int, int> kinds[] = {{nCoal, 6}, {nIron, 4}, {nPhosnit, 3}, {nSteel, 3}, {nAmmo, 2},
                                             {nPower, 2}, {nRefinery, 2}, {nYard, 1}, {nFactory, 2}};
        // Base 5, for example, lies in column 1 and row 1, so its first building stands at x 1600,
        // z 1600.
        const float x0 = float(p % 4) * kBaseSpacing + 200.0f;
        const float z0 = float(p / 4) * kBaseSpacing + 200.0f;
        int n = 0;
        Base& base = m_aBases[p];
        for (auto [nSpec, nCount] : kinds) {
            for (int i = 0; i < nCount; ++i, ++n) {
                // n runs on across the kinds, five buildings to a row: number 7 stands at x0 +
                // 360, z0 + 180.
                const Vec3 at(x0 + float(n % 5) * 180.0f, 0.0f, z0 + float(n / 5) * 180.0f);
                // Buildings take the ids 1 to 25 of the player's range and transporters 100 to
                // 111, so a base may grow to 99 buildings before the two meet.
                const uint16_t oi = uint16_t(p * kObjectIdsPerPlayer + 1 + n);
                const ObjectBirthMessage msg = MakeBirthMessage(oi, p, nSpec, at, 0.0f);
                // A building stands at once, as a construction truck leaves it.
                CGameObject* pBuilding = ConstructBirthClass(
                    GetStructureEntry(g_aUnitSpecs[p][nSpec].nTypeCode).eClass, &msg, &g_aUnitSpecs[p][nSpec]);
                // A failed birth leaves a gap, since n still advances and the other buildings keep
                // their places and ids.
                if (!pBuilding) continue;
                if (CExtractor* pHolder = AsExtractor(pBuilding)) {
                    pHolder->Remaining = 6000 + 1000 * n;
                    if (CBuilding* pEmployer = AsBuilding(pBuilding)) pEmployer->m_fWorkRate = 1.0f;
                }
                base.buildings.push_back(pBuilding);
            }
        }
        for (int i = 0; i < kTransporters; ++i) {
            const Vec3 at(x0 + float(i) * 40.0f, 0.0f, z0 + 950.0f);
            // The first ten are lorries for codes 2 and 9, the last two tankers for codes 7 and 8.
            const ObjectBirthMessage msg =
                MakeBirthMessage(uint16_t(p * kObjectIdsPerPlayer + 100 + i), p, i < 10 ? nLorry : nTanker, at, 0.0f);
            if (CResourceTransporter* pTruck = AsResourceTransporter(BirthObject(&msg))) base.trucks.push_back(pTruck);
        }
    }

    // g_pLandscape points at this member, so the world must stay at one address for as long as it
    // lives.
    CLandscape m_Land;
    Base m_aBases[kBases];
};

void BM_EconomySliceWithDispatch(benchmark::State& state)
{
    auto pWorld = std::make_unique<EconomyWorld>();
    int nAssigned = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pWorld->Refill();
        // Setting the lowest bit makes the slice number odd: 6 becomes 7, and 7 stays.
        g_nAISlice |= 1;   // a dispatch slice
        state.ResumeTiming();
        g_dwGameTime += uint32_t(g_nSliceLength);
        benchmark::DoNotOptimize(DoAISlice());
        state.PauseTiming();
        // The count starts over in each pass, so the counter reports the last pass and not a sum.
        nAssigned = 0;
        for (CGameObject* p = GetFirstGameObject(); p; p = p->m_pNextObject)
            if (CResourceTransporter* pTruck = AsResourceTransporter(p))
                nAssigned += pTruck->m_nState != TRIP_IDLE ? 1 : 0;
        state.ResumeTiming();
    }
    state.counters["assigned"] = double(nAssigned);
}
BENCHMARK(BM_EconomySliceWithDispatch)->Unit(benchmark::kMillisecond);

// The dispatch pass alone on the same world.
void BM_TransportDispatch(benchmark::State& state)
{
    auto pWorld = std::make_unique<EconomyWorld>();
    for (auto _ : state) {
        state.PauseTiming();
        pWorld->Refill();
        state.ResumeTiming();
        RunTransportDispatch();
    }
}
BENCHMARK(BM_TransportDispatch)->Unit(benchmark::kMicrosecond);

} // namespace
