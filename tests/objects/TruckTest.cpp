// The construction truck: driving to the build position, the modes up to the building,
// what a packed truck hands on, and its saved record.
#include "MoveableTestWorld.h"

#include "RecordBytes.h"
#include "ai/BasePlan.h"
#include "economy/Extractor.h"
#include "economy/ProcessingPlant.h"
#include "match/MatchStart.h"
#include "match/ObjectRemoval.h"
#include "../scene/DescribedModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

class TruckTest : public ::testing::Test {
protected:
    TruckTest()
    {
        m_nTruck = m_World.AddSpec(0, 0x202, 1000);
        m_nYard = m_World.AddSpec(0, 0x60107, 800);
        g_aUnitSpecs[0][m_nTruck].ground.wSpeed = 8;
        // Player 0's records, with an empty base plan.
        g_aPlayers[0].ResetForGame();
    }
    ConstructionTruck* Truck(float x = 1000.0f, float z = 1000.0f)
    {
        return m_World.BirthTruck(0, m_nTruck, m_nYard, x, z);
    }
    MoveableTestWorld m_World;
    int m_nTruck = 0;
    int m_nYard = 0;
};

TEST_F(TruckTest, UnpacksOnlyBelow15FromTheBuildPosition)
{
    struct Case {
        float fAway;
        int nMode;
    };
    // Without an unpacking animation the truck is through unpacking in the same slice.
    const Case cases[] = {{15.0f, TRUCK_WAITING}, {20.0f, TRUCK_WAITING}, {14.9f, TRUCK_PLACING}, {0.0f, TRUCK_PLACING}};
    for (const Case& c : cases) {
        ConstructionTruck* p = Truck();
        const Vec3 vAt(1000.0f + c.fAway, 0.0f, 1000.0f);
        const Vec3 vRot;
        p->SetBuildPosition(&vAt, &vRot);
        p->UpdateSlice(1);
        EXPECT_EQ(p->m_nConstructionMode, c.nMode) << c.fAway;
    }
}

// A truck whose model raises a crane over 2000 ms: it unpacks for as long as the crane
// takes, whatever its driving speed, and then places its building.
TEST_F(TruckTest, UnpackingPlaysTheCraneOnceInItsOwnTime)
{
    const std::unique_ptr<C3DModel> pModel(LoadDescribedModel(
        "material metal\n  colour 150 150 155\nend\n"
        "node unpack\n  node crane\n    box metal 0 8 0 1 12 1\n"
        "    key 0 position 0 -6 0\n    key 2000 position 0 2 0\n  end\nend\n"));
    ASSERT_NE(pModel, nullptr);
    g_aUnitSpecs[0][m_nTruck].pModel = pModel.get();
    g_dwGameTime = 1000;
    ConstructionTruck* p = Truck();
    ASSERT_NE(p->pModelAnim, nullptr);
    const Vec3 vAt(1000.0f, 0.0f, 1000.0f), vRot;
    p->SetBuildPosition(&vAt, &vRot);
    p->UpdateSlice(1);
    EXPECT_EQ(p->m_nConstructionMode, TRUCK_UNPACKING);
    int nSlices = 0;
    while (p->m_nConstructionMode == TRUCK_UNPACKING && nSlices < 50) {
        g_dwGameTime += 300;
        p->UpdateSlice(1);
        ++nSlices;
    }
    EXPECT_EQ(p->m_nConstructionMode, TRUCK_PLACING);   // in the slice the crane stopped
    EXPECT_EQ(nSlices, 7);   // 2100 ms: the first slice past the crane's 2000 ms
    g_aUnitSpecs[0][m_nTruck].pModel = nullptr;
    g_dwGameTime = 0;
}

// The building is born under the owner's next free index: the truck's own range is set to
// the truck's index and, when given, one free index after it.
void SetIdRange(uint16_t wFirst, uint16_t wLast)
{
    g_awObjectIdFirst[0] = wFirst;
    g_awObjectIdLast[0] = wLast;
    g_awObjectIdCurrent[0] = wFirst;
}

TEST_F(TruckTest, GoesThroughTheModesAndBecomesTheBuilding)
{
    ConstructionTruck* p = Truck();
    p->m_dwCurrentHitPoints = 500;
    const uint16_t oiTruck = p->m_oi;
    SetIdRange(oiTruck, uint16_t(oiTruck + 1));
    const Vec3 vAt(1000.0f, 0.0f, 1000.0f), vRot;
    p->SetBuildPosition(&vAt, &vRot);
    const int anModes[] = {TRUCK_PLACING, TRUCK_GROWING, TRUCK_FINAL};
    for (int nMode : anModes) {
        ASSERT_EQ(p->UpdateSlice(1), 1);
        EXPECT_EQ(p->m_nConstructionMode, nMode);
    }
    EXPECT_EQ(p->UpdateSlice(1), 0);
    EXPECT_EQ(GetGameObject(oiTruck), nullptr);
    CGameObject* pBuilt = GetGameObject(uint16_t(oiTruck + 1));
    ASSERT_NE(pBuilt, nullptr);
    EXPECT_EQ(pBuilt->Type, 0x60107u);
    EXPECT_EQ(pBuilt->vWorldPos.x, 1000.0f);
    EXPECT_EQ(pBuilt->m_dwCurrentHitPoints, 400u);   // half of 800
    // The truck's site in the base plan went over to its building.
    const CBasePlan* pPlan = GetPlayerBasePlan(0);
    ASSERT_EQ(pPlan->m_nEntries, 1);
    EXPECT_EQ(pPlan->m_pFirst->m_oi, pBuilt->m_oi);
}

TEST_F(TruckTest, WithoutAFreeIndexTheTruckWaitsInMode8)
{
    ConstructionTruck* p = Truck();
    const uint16_t oiTruck = p->m_oi;
    SetIdRange(oiTruck, oiTruck);
    p->m_nConstructionMode = TRUCK_FINAL;
    EXPECT_EQ(p->UpdateSlice(1), 1);
    EXPECT_EQ(p->m_nConstructionMode, TRUCK_CREATING);
    EXPECT_EQ(GetGameObject(oiTruck), p);
    SetIdRange(oiTruck, uint16_t(oiTruck + 1));
    EXPECT_EQ(p->UpdateSlice(1), 0);
    EXPECT_EQ(GetGameObject(oiTruck), nullptr);
    ASSERT_NE(GetGameObject(uint16_t(oiTruck + 1)), nullptr);
}

TEST_F(TruckTest, BasePlanGetsOneEntry)
{
    ConstructionTruck* p = Truck();
    p->BeginConstruction();
    p->m_nConstructionMode = TRUCK_WAITING;
    p->BeginConstruction();
    const CBasePlan* pPlan = GetPlayerBasePlan(0);
    ASSERT_EQ(pPlan->m_nEntries, 1);
    EXPECT_EQ(pPlan->m_pFirst->m_oi, p->m_oi);
    // The truck that leaves the game takes its site with it, and leaves its owner's chain.
    EXPECT_EQ(g_aPlayers[0].GetFirstConstructionTruck(), p);
    RemoveObjectById(p->m_oi);
    EXPECT_EQ(pPlan->m_nEntries, 0);
    EXPECT_EQ(g_aPlayers[0].GetFirstConstructionTruck(), nullptr);
}

TEST_F(TruckTest, PackedContentsByBuildingKind)
{
    const int nFactory = m_World.AddSpec(0, 0x60102, 100);
    const int nStore = m_World.AddSpec(0, 0x60106, 100);
    const int nMine = m_World.AddSpec(0, 0x20101, 100);
    // Every stock of the buildings starts at 7, so that a stock handed on as 0 shows; the
    // store makes power (6) and the mine iron (5).
    for (int nSpec : {nFactory, nStore, nMine, m_nYard})
        std::fill_n(g_aUnitSpecs[0][nSpec].anTables[SPEC_INITIAL], kResourceCodes, 7);
    g_aUnitSpecs[0][nStore].anTables[SPEC_RATE][6] = 1;
    g_aUnitSpecs[0][nMine].anTables[SPEC_RATE][5] = 1;
    using Stocks = std::vector<std::pair<int, int32_t>>;
    struct Case {
        const char* what;
        int nSpec;
        bool bPacked;
        Stocks expected;
    };
    const Case cases[] = {
        {"factory, bought", nFactory, false, {{3, 30}, {8, 80}}},
        {"factory, packed", nFactory, true, {{3, 30}, {2, 0}, {8, 80}}},
        {"store", nStore, true, {{6, 60}, {9, 0}}},
        {"stock yard", m_nYard, false, {{8, 80}}},
        {"extractor", nMine, false, {{5, 50}}},
    };
    for (const Case& c : cases) {
        ConstructionTruck* p = Truck();
        p->m_bBeenPacked = c.bPacked ? 1 : 0;
        p->m_alInitial[3] = 30;
        p->m_alInitial[5] = 50;
        p->m_alInitial[6] = 60;
        p->m_alInitial[8] = 80;
        // The resource buildings' own stores: the mine's product, the plants' product and
        // input reserves.
        const uint16_t oi = uint16_t(600 + (&c - cases));
        const ObjectBirthMessage msg = MakeBirthMessage(oi, 0, c.nSpec, Vec3(500.0f, 0.0f, 500.0f), 0.0f);
        const UnitSpec* pSpec = &g_aUnitSpecs[0][c.nSpec];
        CGameObject* pBuilding = c.nSpec == nMine ? static_cast<CGameObject*>(new CExtractor(&msg, pSpec))
                                                  : new CProcessingPlant(&msg, pSpec);
        m_World.m_Tile.Attach(pBuilding, 0);
        std::vector<int32_t> want(kResourceCodes);
        for (int k = 0; k < kResourceCodes; ++k) want[size_t(k)] = ExtractorStockOf(pBuilding, k);
        for (const auto& [nStock, nValue] : c.expected) want[size_t(nStock)] = nValue;
        p->ApplyPackedContents(pBuilding);
        std::vector<int32_t> have(kResourceCodes);
        for (int k = 0; k < kResourceCodes; ++k) have[size_t(k)] = ExtractorStockOf(pBuilding, k);
        EXPECT_EQ(have, want) << c.what;
    }
}

TEST_F(TruckTest, OneWorkerRecordStaysWithTheTruck)
{
    // The truck's records carry skills 10, 11, ...; the building's own records are the
    // ones it was born with.
    const auto skills = [](const std::vector<WorkerRecord>& records) {
        std::vector<int32_t> out;
        for (const WorkerRecord& w : records) out.push_back(w.m_nSkillLevel);
        return out;
    };
    for (int nWorkers : {0, 1, 2, 3}) {
        ConstructionTruck* p = Truck();
        p->m_Workers = GrowWorkerArray(p->m_Workers, nWorkers);
        for (size_t i = 0; i < p->m_Workers.size(); ++i) p->m_Workers[i].m_nSkillLevel = int32_t(10 + i);
        CBuilding* pBuilding = m_World.BirthBuilding(0, m_nYard, 500.0f, 500.0f);
        const std::vector<int32_t> own = skills(pBuilding->m_Workers);
        p->ApplyPackedContents(pBuilding);
        EXPECT_EQ(skills(pBuilding->m_Workers), p->m_Workers.size() > 1 ? skills(p->m_Workers) : own) << nWorkers;
    }
}

TEST_F(TruckTest, RecordRoundTripAndDamagedRecords)
{
    ConstructionTruck* p = Truck();
    p->m_nConstructionMode = TRUCK_GROWING;
    p->m_vBuildPosition = Vec3(5.0f, 6.0f, 7.0f);
    p->m_bBuildPosSet = 1;
    p->m_nAmmo = 12;
    p->m_bBeenPacked = 1;
    p->m_Workers = GrowWorkerArray(p->m_Workers, 2);
    p->m_Workers[1].m_nSkillLevel = 77;
    p->m_Workers[1].m_oiEmployer = 900;
    const std::vector<uint8_t> good = SaveOf(p);
    EXPECT_EQ(GetU32(good.data()), uint32_t(TRUCK_GROWING));   // the mode leads

    ConstructionTruck* pCopy = Truck(300.0f, 300.0f);
    ASSERT_TRUE(LoadInto(pCopy, good));
    EXPECT_EQ(SaveOf(pCopy), good);
    EXPECT_EQ(pCopy->m_Workers.size(), 2u);
    EXPECT_EQ(pCopy->m_Workers[1].m_oiEmployer, 900);

    const size_t nCountAt = good.size() - 2 * kWorkerRecordBytes - 12;
    auto withCount = [&](uint32_t n) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; ++i)
            b[nCountAt + size_t(i)] = uint8_t(n >> (8 * i));
        return b;
    };
    std::vector<uint8_t> mode7 = good;
    mode7[0] = 7;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"a negative worker count", withCount(0xFFFFFFFF)},
        {"a huge worker count", withCount(0x7FFFFFFF)},
        {"one worker more than there is", withCount(3)},
        {"a worker record cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"mode 7", mode7},
        {"no mode", std::vector<uint8_t>(good.begin(), good.begin() + 3)},
    };
    for (const Case& c : cases) {
        ConstructionTruck* pInto = Truck(200.0f, 200.0f);
        const std::vector<uint8_t> before = SaveOf(pInto);
        CRecordReader in(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(pInto->LoadRecord(in, 1)) << c.what;
        EXPECT_EQ(SaveOf(pInto), before) << c.what;
    }
}

} // namespace
