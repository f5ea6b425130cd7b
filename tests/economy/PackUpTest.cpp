// Packing a building up: what the start lets go of, the modes one slice each, the truck
// that takes the building's place with its stores, workers and share of hit points, and
// the building's leaving the game and the base plan.
#include "PackUpTestWorld.h"

#include "economy/Factory.h"
#include "match/GameMessage.h"
#include "match/MatchGlobals.h"
#include "match/ObjectRemoval.h"
#include "match/Player.h"
#include "match/ProductionOrders.h"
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
    // A factory kind halts; a building that holds resources drops out of the routes of its
    // owner's transporters.
    struct Case {
        int32_t nType;
        bool bHalts;
        bool bReleases;
    };
    const Case cases[] = {
        {0x60102, true, true}, {0x60104, true, true}, {0x60103, true, true},
        {0x60101, false, true}, {0x20101, false, true}, {0x102, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nType);
        CBuilding* p = c.bHalts ? static_cast<CBuilding*>(m_World.Building<CFactory>(c.nType))
                                : m_World.Building(c.nType);
        CResourceTransporter* pLorry = m_World.Lorry(p);
        const uint16_t oiA = m_World.Birth(0, m_World.m_nTruck, 100.0f, 100.0f)->m_oi;
        const uint16_t oiB = m_World.Birth(0, m_World.m_nTruck, 200.0f, 100.0f)->m_oi;
        p->AddWaiting(oiA);
        p->StartPackUp();
        if (c.bHalts) EXPECT_EQ(AsFactory(p)->m_bHalted, 1);
        EXPECT_EQ(pLorry->m_bOnDedicatedPath, c.bReleases ? 0 : 1);
        EXPECT_EQ(p->m_nPackUpMode, 1);
        EXPECT_TRUE(p->m_Waiting.empty());
        // A second order changes nothing (the entry is put in by hand: a packing building
        // queues no one itself).
        p->m_Waiting.push_back(OiKey{oiB, 0});
        pLorry->m_bOnDedicatedPath = 1;
        p->StartPackUp();
        EXPECT_EQ(pLorry->m_bOnDedicatedPath, 1);
        EXPECT_EQ(p->m_Waiting.size(), 1u);
    }
}

TEST_F(PackUpTest, ThroughCommand17)
{
    // Command 17 with one object: its id at +14 after a u16 count of 1 at +12.
    const auto haltWork = [](uint16_t oi) {
        uint8_t ab[16] = {};
        WriteMessageI32(ab, 0, CMD_HALT_WORK);
        WriteMessageI32(ab, 4, int32_t(sizeof ab));
        WriteMessageU16(ab, 12, 1);
        WriteMessageU16(ab, 14, oi);
        OnCommandHaltWork(reinterpret_cast<const CGameMessage*>(ab));
    };
    HolderBuilding* p = m_World.Building(0x60101);
    haltWork(p->m_oi);
    EXPECT_EQ(p->m_nPackUpMode, 1);
    CGameObject* pPlain = m_World.Birth(0, m_World.m_nTruck, 10.0f, 10.0f);
    pPlain->Type |= TYPE_STRUCTURE;   // a structure's Type word, but no building
    haltWork(pPlain->m_oi);
    EXPECT_EQ(GetGameObject(pPlain->m_oi), pPlain);
}

TEST_F(PackUpTest, ATransporterInTheDoorIsReleasedAndTheFoldWaitsForTheDoor)
{
    HolderBuilding* p = m_World.Building(0x60101);
    CResourceTransporter* pLorry = m_World.Lorry(p, 600.0f, 600.0f);
    p->GetDoor()->LetUnitIn(pLorry->m_oi);
    p->StartPackUp();
    // The truck in the door takes its own release step: the door lets it out.
    EXPECT_EQ(p->GetDoor()->GetState(), DOOR_LEAVING);
    EXPECT_EQ(p->GetDoor()->GetUnit(), pLorry->m_oi);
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

// An object of the entry door's Type that is no tunnel entrance has nothing of a tunnel to
// clean up and leaves all the same (the entrance's own clean-up is tested with the tunnels).
TEST_F(PackUpTest, TheEntryDoorCleansUpWhenItPacksUp)
{
    HolderBuilding* p = m_World.Building(0x200102);
    const uint16_t oi = p->m_oi;
    p->StartPackUp();
    RunToTheTruck(p);
    EXPECT_EQ(GetGameObject(oi), nullptr);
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
