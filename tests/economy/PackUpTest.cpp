// Packing a building up: what the start lets go of, the modes one slice each, the truck
// that takes the building's place with its stores, workers and share of hit points, and
// the building's leaving the game and the base plan.
#include "PackUpTestWorld.h"

#include "match/MatchGlobals.h"
#include "match/ObjectRemoval.h"
#include "match/Player.h"
#include "objects/Door.h"

#include <gtest/gtest.h>

namespace {

class PackUpTest : public ::testing::Test {
protected:
    // Runs the pack-up steps until the building is gone; the modes it went through.
    static std::vector<int32_t> RunToTheTruck(CBuilding* p)
    {
        std::vector<int32_t> modes;
        for (int n = 0; n < 20; ++n) {
            modes.push_back(p->m_nPackUpMode);
            g_dwGameTime += 300;
            if (p->PackUpStep() == 0)
                break;
        }
        return modes;
    }
    static ConstructionTruck* TheTruck() { return g_aPlayers[0].GetFirstConstructionTruck(); }

    PackUpTestWorld m_World;
};

TEST_F(PackUpTest, TheStartLetsGoOfWhatTheBuildingServesOnce)
{
    struct Case {
        int32_t nType;
        std::vector<std::string> log; // besides the door
    };
    const Case cases[] = {
        {0x60102, {"halt", "release transporter"}},
        {0x60104, {"halt", "release transporter"}},
        {0x60103, {"halt", "release transporter"}},
        {0x60101, {"release transporter"}},
        {0x20101, {"release transporter"}},
        {0x102, {}},
    };
    for (const Case& c : cases) {
        m_World.m_Log.clear();
        HolderBuilding* p = m_World.Building(c.nType);
        const uint16_t oiA = m_World.Birth(0, m_World.m_nTruck, 100.0f, 100.0f)->m_oi;
        const uint16_t oiB = m_World.Birth(0, m_World.m_nTruck, 200.0f, 100.0f)->m_oi;
        p->AddWaiting(oiA);
        p->StartPackUp();
        std::vector<std::string> want;
        for (const std::string& s : c.log)
            want.push_back(s + " " + std::to_string(p->m_oi));
        EXPECT_EQ(m_World.m_Log, want) << std::hex << c.nType;
        EXPECT_EQ(p->m_nPackUpMode, 1);
        EXPECT_TRUE(p->m_Waiting.empty());
        // A second order changes nothing (the entry is put in by hand: a packing building
        // queues no one itself).
        p->m_Waiting.push_back(OiKey{oiB, 0});
        p->StartPackUp();
        EXPECT_EQ(m_World.m_Log.size(), want.size());
        EXPECT_EQ(p->m_Waiting.size(), 1u);
    }
}

TEST_F(PackUpTest, ThroughCommand17)
{
    HolderBuilding* p = m_World.Building(0x60101);
    ASSERT_NE(g_EconomyOrderHooks.pfnStartPackUp, nullptr);
    g_EconomyOrderHooks.pfnStartPackUp(p);
    EXPECT_EQ(p->m_nPackUpMode, 1);
    CGameObject* pPlain = m_World.Birth(0, m_World.m_nTruck, 10.0f, 10.0f);
    g_EconomyOrderHooks.pfnStartPackUp(pPlain); // no building: nothing
}

TEST_F(PackUpTest, ATransporterInTheDoorIsReleasedAndTheFoldWaitsForTheDoor)
{
    HolderBuilding* p = m_World.Building(0x60101);
    CGameObject* pLorry = m_World.Birth(0, m_World.AddSpec(0, 0x201, 100), 600.0f, 600.0f);
    p->GetDoor()->LetUnitIn(pLorry->m_oi);
    p->StartPackUp();
    EXPECT_EQ(m_World.m_Log.back(), "door release " + std::to_string(pLorry->m_oi));
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(p->PackUpStep(), 1);
        EXPECT_EQ(p->m_nPackUpMode, 1);
    }
    RemoveObjectById(pLorry->m_oi);
    g_dwGameTime = 5000;
    EXPECT_EQ(p->PackUpStep(), 1);
    EXPECT_EQ(p->m_nPackUpMode, 2);
    EXPECT_EQ(p->m_dwPackUpTime, 18000u);
    EXPECT_FALSE(p->GetDoor()->IsVisible());
}

// The door works while the building begins to pack up, so a unit on its way through it
// gets out and the fold can start; once folding, or while turning, the door rests. A packing
// building queues no one new.
TEST_F(PackUpTest, TheDoorLetsItsUnitGoUntilTheFoldBegins)
{
    HolderBuilding* p = m_World.Building(0x102);
    struct Case {
        int32_t nPackUp, nRotation;
        bool bWorking;
    } const kCases[] = {{0, 1, true}, {1, 1, true}, {2, 1, false}, {6, 1, false}, {0, 2, false}, {1, 0, false}};
    for (const Case& c : kCases) {
        p->m_nPackUpMode = c.nPackUp;
        p->m_nRotationState = c.nRotation;
        EXPECT_EQ(NavigatorDoorDriver().IsBuildingWorking(p), c.bWorking) << c.nPackUp << " " << c.nRotation;
    }
    p->m_nRotationState = 1;
    p->m_nPackUpMode = 0;
    p->State |= STATE_DESTROYED;
    EXPECT_FALSE(NavigatorDoorDriver().IsBuildingWorking(p));
    p->State &= ~STATE_DESTROYED;

    CGameObject* pWorker = m_World.Birth(0, m_World.AddSpec(0, 0x80C201, 100), 650.0f, 650.0f);
    p->m_nPackUpMode = 1;
    p->AddWaiting(pWorker->m_oi);
    EXPECT_TRUE(p->m_Waiting.empty());
    p->m_nPackUpMode = 0;
}

TEST_F(PackUpTest, APowerStationBecomesATruckWithItsPowerCoalWorkersAndHalfItsHitPoints)
{
    HolderBuilding* p = m_World.Building(0x60106, 630.0f, 660.0f);
    p->m_nProduct = RESOURCE_POWER;
    p->m_nStore = 60;
    p->m_anReserves[RESOURCE_COAL] = 90;
    p->m_anReserves[RESOURCE_STEEL] = 30;
    p->m_Workers = {WorkerRecord{90.0f, 80.0f, 7, 60, p->m_oi, 55}, WorkerRecord{70.0f, 65.0f, 3, 40, p->m_oi, 20}};
    p->m_dwCurrentHitPoints = p->m_dwMaxHitPoints / 2;
    const uint16_t oiBuilding = p->m_oi;
    const UnitSpec* pBuildingSpec = p->m_pSpec;
    auto* pEntry = new CBasePlanEntry();
    pEntry->m_oi = oiBuilding;
    g_aPlayers[0].m_pBasePlan->AddBuilding(pEntry, 0);

    p->StartPackUp();
    EXPECT_EQ(RunToTheTruck(p), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(GetGameObject(oiBuilding), nullptr);
    EXPECT_EQ(g_aPlayers[0].m_pBasePlan->m_nEntries, 0);

    ConstructionTruck* pTruck = TheTruck();
    ASSERT_NE(pTruck, nullptr);
    EXPECT_EQ(pTruck->m_pBuildingSpec, pBuildingSpec);
    EXPECT_EQ(pTruck->vWorldPos.x, 630.0f);
    EXPECT_EQ(pTruck->vWorldPos.z, 660.0f);
    EXPECT_EQ(pTruck->m_bBeenPacked, 1);
    EXPECT_EQ(pTruck->m_bBirthFlag, 0);
    EXPECT_EQ(pTruck->m_dwCurrentHitPoints, 500u);
    int32_t want[kResourceCodes] = {};
    want[RESOURCE_POWER] = 60;
    want[RESOURCE_COAL] = 90;
    EXPECT_EQ(std::vector<int32_t>(pTruck->m_alInitial, pTruck->m_alInitial + kResourceCodes),
              std::vector<int32_t>(want, want + kResourceCodes));
    ASSERT_EQ(pTruck->m_Workers.size(), 2u);
    EXPECT_EQ(pTruck->m_Workers[0].m_fCurrentWorkEfficiency, 80.0f);
    EXPECT_EQ(pTruck->m_Workers[1].m_nSkillLevel, 3);
    EXPECT_EQ(pTruck->m_Workers[1].m_oiEmployer, oiBuilding);
    EXPECT_EQ(pTruck->m_Workers[0].m_nMorale, 0);
    EXPECT_EQ(pTruck->m_Workers[1].m_nMorale, 0);
}

TEST_F(PackUpTest, TheTrucksHitPointsFollowTheBuildingsShare)
{
    struct Case {
        uint32_t dwCurrent; // of 800
        uint32_t dwTruck;   // of 1000
    };
    // A building at 0 counts as whole.
    const Case cases[] = {{800, 1000}, {400, 500}, {200, 250}, {0, 1000}};
    for (const Case& c : cases) {
        HolderBuilding* p = m_World.Building(0x60101);
        p->m_dwCurrentHitPoints = c.dwCurrent;
        p->StartPackUp();
        RunToTheTruck(p);
        ASSERT_NE(TheTruck(), nullptr);
        EXPECT_EQ(TheTruck()->m_dwCurrentHitPoints, c.dwTruck) << c.dwCurrent;
        RemoveObjectById(TheTruck()->m_oi);
    }
}

TEST_F(PackUpTest, WithoutAFreeIndexTheBuildingStillLeaves)
{
    HolderBuilding* p = m_World.Building(0x60101);
    const uint16_t oi = p->m_oi;
    // Every other index of player 0 is taken.
    for (int i = 1; i < kObjectIdsPerPlayer; ++i)
        if (!g_apObjects[i])
            m_World.Birth(0, m_World.m_nTruck, 0.0f, 0.0f, uint16_t(i));
    p->StartPackUp();
    RunToTheTruck(p);
    EXPECT_EQ(GetGameObject(oi), nullptr);
    EXPECT_EQ(TheTruck(), nullptr);
}

TEST_F(PackUpTest, TheEntryDoorCleansUpWhenItPacksUp)
{
    HolderBuilding* p = m_World.Building(0x200102);
    const uint16_t oi = p->m_oi;
    p->StartPackUp();
    RunToTheTruck(p);
    EXPECT_EQ(m_World.m_Log.back(), "entry door " + std::to_string(oi));
}

struct TransferCase {
    const char* pszWhat;
    int32_t nType;
    int32_t nProduct;
    bool bPlant;
    std::vector<std::pair<int, int32_t>> carried;
};

TEST_F(PackUpTest, WhatEachKindCarriesIntoTheTruck)
{
    // Every building holds 5 in its store and 10 x code in each input reserve.
    const TransferCase cases[] = {
        {"vehicle factory", 0x60102, 3, true, {{2, 20}, {3, 30}, {8, 80}}},
        {"shipyard", 0x60104, 3, true, {{2, 20}, {3, 30}, {8, 80}}},
        {"airfield", 0x60103, 3, true, {{2, 20}, {3, 30}, {8, 80}}},
        {"power station", 0x60106, 6, true, {{6, 5}, {9, 90}}},
        {"stock yard", 0x60107, 2, true, {{2, 20}, {8, 80}}},
        {"ammunition plant", 0x60101, 2, true, {{2, 5}, {3, 30}, {4, 40}}},
        {"steel works", 0x60101, 3, true, {{3, 5}}},
        {"mine", 0x20101, 9, false, {{9, 5}}},
        {"recreation", 0x102, 0, false, {}},
    };
    for (const TransferCase& c : cases) {
        HolderBuilding* p = m_World.Building(c.nType);
        p->m_nProduct = c.nProduct;
        p->m_nStore = 5;
        p->m_bPlant = c.bPlant;
        for (int i = 0; i < kResourceCodes; ++i)
            p->m_anReserves[i] = 10 * i;
        ConstructionTruck* pTruck = m_World.Truck();
        p->TransferToTruck(pTruck);
        std::vector<int32_t> want(kResourceCodes, 0);
        for (const auto& [nCode, nAmount] : c.carried)
            want[size_t(nCode)] = nAmount;
        EXPECT_EQ(std::vector<int32_t>(pTruck->m_alInitial, pTruck->m_alInitial + kResourceCodes), want) << c.pszWhat;
        EXPECT_EQ(pTruck->m_Workers.size(), p->m_Workers.size()) << c.pszWhat;
    }
}

} // namespace
