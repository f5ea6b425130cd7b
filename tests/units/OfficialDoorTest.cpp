// The official entry door: purchases arriving hidden, coming out 5000 ms apart, held
// construction vehicles, refunds of what the door kept, the rally point, the nearest door
// and the door's record.
#include "TunnelDoorTestWorld.h"

#include "match/Offers.h"
#include "objects/Moveable.h"
#include "objects/ObjectRecord.h"

#include <gtest/gtest.h>

namespace {

class OfficialDoor : public ::testing::Test, public TunnelDoorTestWorld {
protected:
    // Runs the door's traffic at each game time from now in steps of 100 ms up to dwUntil;
    // units that come out walk off at once. The ids in the order they came out, with times.
    std::vector<std::pair<uint16_t, uint32_t>> RunDoor(COfficial_Entry_Door* pDoor, uint32_t dwUntil)
    {
        std::vector<std::pair<uint16_t, uint32_t>> out;
        while (g_dwGameTime < dwUntil) {
            g_dwGameTime += 100;
            pDoor->ServeTunnelDoor();
            if (CTunnel_Item* p = pDoor->m_pDoorItem; p && p->m_State == TRANSIT_COMING_OUT) {
                out.push_back({p->m_oiUnit, g_dwGameTime});
                WalkOut(pDoor, p->Unit());
                pDoor->ServeTunnelDoor();
            }
        }
        return out;
    }
};

TEST_F(OfficialDoor, ABoughtUnitArrivesHiddenInTheExitQueue)
{
    COfficial_Entry_Door* pDoor = Door(0, 500.0f, 500.0f);
    ASSERT_NE(nullptr, pDoor);
    EXPECT_NE(nullptr, pDoor->GetTunnel());  // the door has its tunnel from the start
    CGameObject* pTank = Unit(0, m_anTank[0], 500.0f, 500.0f);
    pDoor->ReceiveUnit(pTank, 17, 900, false);
    ASSERT_NE(nullptr, pTank->m_ptItem);
    EXPECT_TRUE(pTank->State & 0x10000);
    EXPECT_EQ(kNoObject, pTank->m_wSquare);
    EXPECT_EQ(TRANSIT_ARRIVED, pTank->m_ptItem->m_State);
    EXPECT_EQ(17, pTank->m_ptItem->m_nOrderValue);
    EXPECT_EQ(900, pTank->m_ptItem->m_nRefund);
    EXPECT_EQ(std::vector<uint16_t>{pTank->m_oi}, ExitIds(pDoor));
}

TEST_F(OfficialDoor, PurchasesComeOut5000msApartAndAHeldVehicleIsPassed)
{
    COfficial_Entry_Door* pDoor = Door(0, 500.0f, 500.0f);
    CGameObject* a = Unit(0, m_anTank[0], 500.0f, 500.0f);
    CGameObject* truck = Unit(0, m_nWorker, 500.0f, 500.0f);
    CGameObject* b = Unit(0, m_anTank[0], 500.0f, 500.0f);
    CGameObject* c = Unit(0, m_anTank[0], 500.0f, 500.0f);
    pDoor->ReceiveUnit(a, -1, 0, false);
    pDoor->ReceiveUnit(truck, -1, 600, true);
    pDoor->ReceiveUnit(b, -1, 0, false);
    pDoor->ReceiveUnit(c, -1, 0, false);

    const auto out = RunDoor(pDoor, 16000);
    ASSERT_EQ(3u, out.size());
    EXPECT_EQ(a->m_oi, out[0].first);
    EXPECT_EQ(b->m_oi, out[1].first);
    EXPECT_EQ(c->m_oi, out[2].first);
    EXPECT_EQ(5000u, out[1].second - out[0].second);
    EXPECT_EQ(5000u, out[2].second - out[1].second);
    // The held one waits until it is released.
    EXPECT_EQ(std::vector<uint16_t>{truck->m_oi}, ExitIds(pDoor));
    ASSERT_NE(nullptr, pDoor->ReleaseHeldUnit(truck->m_oi));
    const auto later = RunDoor(pDoor, 22000);
    ASSERT_EQ(1u, later.size());
    EXPECT_EQ(truck->m_oi, later[0].first);
    EXPECT_FALSE(truck->State & 0x10000);
}

TEST_F(OfficialDoor, AHandedBackUnitGivesBackWhatTheDoorKeptOnlyWhileItWaits)
{
    COfficial_Entry_Door* pDoor = Door(0, 500.0f, 500.0f);
    CGameObject* a = Unit(0, m_anTank[0], 500.0f, 500.0f);
    CGameObject* b = Unit(0, m_anTank[0], 500.0f, 500.0f);
    const uint16_t oiB = b->m_oi;
    pDoor->ReceiveUnit(a, -1, 700, false);
    pDoor->ReceiveUnit(b, -1, 800, false);
    RunDoor(pDoor, 200);  // a comes out
    EXPECT_EQ(0, pDoor->Cancel_Unit(a->m_oi));
    EXPECT_EQ(800, pDoor->Cancel_Unit(oiB));
    EXPECT_EQ(nullptr, GetGameObject(oiB));
    EXPECT_TRUE(ExitIds(pDoor).empty());
    EXPECT_EQ(0, pDoor->Cancel_Unit(oiB));
}

TEST_F(OfficialDoor, AWithdrawnOrderGivesBackOnlyTheRefundOfTheItemFound)
{
    COfficial_Entry_Door* pDoor = Door(0, 500.0f, 500.0f);
    CGameObject* a = Unit(0, m_anTank[0], 500.0f, 500.0f);
    const uint16_t oiA = a->m_oi;
    pDoor->ReceiveUnit(a, 41, 300, false);
    int32_t nRefund = -5;
    EXPECT_FALSE(pDoor->CancelOrder(99, &nRefund));
    EXPECT_EQ(0, nRefund);
    EXPECT_TRUE(pDoor->CancelOrder(41, &nRefund));
    EXPECT_EQ(300, nRefund);
    EXPECT_EQ(nullptr, GetGameObject(oiA));
    EXPECT_FALSE(pDoor->CancelOrder(41, &nRefund));
    EXPECT_EQ(0, nRefund);
}

TEST_F(OfficialDoor, AWithdrawnWorkerGoesBackOnOffer)
{
    COfficial_Entry_Door* pDoor = Door(0, 500.0f, 500.0f);
    CWorker* pWorker = Worker(500.0f, 500.0f);
    pWorker->m_fWorkEfficiency = 80.0f;
    pWorker->m_nSkillLevel = 33;
    const int nBefore = g_OfferList.nCount;
    pDoor->ReceiveUnit(pWorker, 5, 250, false);
    int32_t nRefund = 0;
    EXPECT_TRUE(pDoor->CancelOrder(5, &nRefund));
    EXPECT_EQ(nBefore + 1, g_OfferList.nCount);
}

TEST_F(OfficialDoor, TheRallyPointIsUsedOnlyAfterAnOrderedMoveAndOnlyByInfantry)
{
    COfficial_Entry_Door* pDoor = Door(0, 500.0f, 500.0f);
    EXPECT_EQ(0, pDoor->m_bRallyPointSet);
    // A move order without a pending rally order sets nothing.
    const Vec3 vRally(700.0f, 0.0f, 650.0f);
    CBuilding* pBuilding = pDoor;   // the orders reach the door as a building
    EXPECT_FALSE(pBuilding->TakeRallyPoint(vRally));
    EXPECT_EQ(0, pDoor->m_bRallyPointSet);
    pBuilding->SetAutoMove(1);
    EXPECT_TRUE(pBuilding->TakeRallyPoint(vRally));
    EXPECT_EQ(1, pDoor->m_bRallyPointSet);
    EXPECT_EQ(0, pDoor->m_bRallyOrderPending);
    EXPECT_EQ(700.0f, pDoor->m_vRallyPoint.x);
    EXPECT_EQ(650.0f, pDoor->m_vRallyPoint.z);

    CMoveable* pSoldier = AsMoveable(Unit(0, m_anSoldier[0], 500.0f, 500.0f));
    CMoveable* pTank = AsMoveable(Unit(0, m_anTank[0], 500.0f, 500.0f));
    ASSERT_NE(nullptr, pSoldier);
    ASSERT_NE(nullptr, pTank);
    pDoor->SendToRallyPoint(pSoldier->m_oi);
    pDoor->SendToRallyPoint(pTank->m_oi);
    EXPECT_EQ(kDoorRallyMoveMode, pSoldier->m_Navigator.m_whyMoving);
    EXPECT_EQ(0, pTank->m_Navigator.m_whyMoving);
}

TEST_F(OfficialDoor, APurchaseGoesToTheDoorNearestTheBaseCentreTheEarlierOnATie)
{
    COfficial_Entry_Door* pFar = Door(0, 100.0f, 100.0f);
    COfficial_Entry_Door* pNear = Door(0, 900.0f, 900.0f);
    COfficial_Entry_Door* pTwin = Door(0, 900.0f, 900.0f);
    // The player's object list decides ties: the earlier of the twins in it wins.
    COfficial_Entry_Door* pEarlier = nullptr;
    COfficial_Entry_Door* pFirst = nullptr;
    for (CGameObject* p = g_aPlayers[0].GetFirstObject(); p; p = p->GetNextPlayerObject()) {
        if (!pFirst && AsOfficialEntryDoor(p)) pFirst = AsOfficialEntryDoor(p);
        if (!pEarlier && (p == pNear || p == pTwin)) pEarlier = AsOfficialEntryDoor(p);
    }
    ASSERT_NE(nullptr, pEarlier);
    COfficial_Entry_Door* pLater = pEarlier == pNear ? pTwin : pNear;
    const Vec3 vCentre(1000.0f, 0.0f, 1000.0f);
    EXPECT_EQ(pEarlier, FindNearestOfficialEntryDoor(0, &vCentre));
    pEarlier->State |= STATE_DESTROYED;
    EXPECT_EQ(pLater, FindNearestOfficialEntryDoor(0, &vCentre));
    // Without a position the first live one of the list.
    EXPECT_EQ(pFirst == pEarlier ? pLater : pFirst, FindNearestOfficialEntryDoor(0, nullptr));
    (void)pFar;
    EXPECT_EQ(nullptr, FindNearestOfficialEntryDoor(1, &vCentre));
    EXPECT_EQ(nullptr, FindNearestOfficialEntryDoor(9, &vCentre));
}

TEST_F(OfficialDoor, TheProductionPanelLearnsOfTheDoorAndOfItsEnd)
{
    COfficial_Entry_Door* pDoor = Door(0, 500.0f, 500.0f);
    Door(1, 900.0f, 900.0f);  // another player's: the panel is not told
    ASSERT_EQ(1u, m_TunnelCalls.buttons.size());
    EXPECT_EQ("1 2097410", m_TunnelCalls.buttons[0]);
    RemoveObjectById(pDoor->m_oi);
    ASSERT_EQ(2u, m_TunnelCalls.buttons.size());
    EXPECT_EQ("0 2097410", m_TunnelCalls.buttons[1]);
}

TEST_F(OfficialDoor, TheRecordSavesLoadsAndSavesAgainTheSame)
{
    COfficial_Entry_Door* pDoor = Door(0, 500.0f, 500.0f);
    pDoor->OrderRallyPoint(Vec3(640.0f, 0.0f, 610.0f));
    pDoor->m_dwNextExitTime = 12345;
    const std::vector<uint8_t> first = SaveOf(pDoor);

    COfficial_Entry_Door* pCopy = Door(0, 200.0f, 200.0f);
    ASSERT_TRUE(LoadInto(pCopy, first));
    EXPECT_EQ(12345u, pCopy->m_dwNextExitTime);
    EXPECT_EQ(1, pCopy->m_bRallyPointSet);
    EXPECT_EQ(640.0f, pCopy->m_vRallyPoint.x);
    EXPECT_EQ(first, SaveOf(pCopy));
}

TEST_F(OfficialDoor, TheRallyPointIsInTheChecksum)
{
    COfficial_Entry_Door* pDoor = Door(0, 500.0f, 500.0f);
    auto sum = [pDoor] {
        pDoor->ComputeChecksum();
        return pDoor->Checksum;
    };
    const uint32_t dwBase = sum();
    pDoor->m_vRallyPoint.x += 1.0f;
    EXPECT_NE(dwBase, sum());
    pDoor->m_vRallyPoint.x -= 1.0f;
    pDoor->m_vRallyPoint.z += 1.0f;
    EXPECT_NE(dwBase, sum());
    pDoor->m_vRallyPoint.z -= 1.0f;
    pDoor->m_bRallyOrderPending = 1;
    EXPECT_NE(dwBase, sum());
    pDoor->m_bRallyOrderPending = 0;
    pDoor->m_bRallyPointSet = 1;
    EXPECT_NE(dwBase, sum());
    pDoor->m_bRallyPointSet = 0;
    EXPECT_EQ(dwBase, sum());
}

TEST_F(OfficialDoor, ADamagedRecordIsRefusedAndChangesNothing)
{
    COfficial_Entry_Door* pDoor = Door(0, 500.0f, 500.0f);
    pDoor->OrderRallyPoint(Vec3(640.0f, 0.0f, 610.0f));
    const std::vector<uint8_t> good = SaveOf(pDoor);
    std::vector<uint8_t> shortRecord(good.begin(), good.end() - 3);
    std::vector<uint8_t> badFlag = good;
    badFlag[badFlag.size() - 1] = 7;  // rally point set: 0x07000001
    COfficial_Entry_Door* pOther = Door(0, 200.0f, 200.0f);
    const std::vector<uint8_t> before = SaveOf(pOther);
    for (const auto& bytes : {shortRecord, badFlag}) {
        EXPECT_FALSE(LoadInto(pOther, bytes));
        EXPECT_EQ(before, SaveOf(pOther));
    }
}

TEST_F(OfficialDoor, AWaitingPurchaseKeepsItsRefundAndItsPlaceInTheQueueThroughTheRegistrysRecord)
{
    COfficial_Entry_Door* pDoor = Door(0, 500.0f, 500.0f);
    CGameObject* a = Unit(0, m_anTank[0], 500.0f, 500.0f);
    CGameObject* b = Unit(0, m_anTank[0], 500.0f, 500.0f);
    pDoor->ReceiveUnit(a, 5, 700, false);
    pDoor->ReceiveUnit(b, 6, 800, false);
    const std::vector<uint16_t> queue = ExitIds(pDoor);
    std::vector<uint8_t> block;
    g_TunnelObjects.Save(block);

    // The registry read back in place of itself: the items are new, the door's queue is
    // made again from them.
    CRecordReader in(block.data(), block.size());
    ASSERT_TRUE(g_TunnelObjects.Load(in, 1));
    pDoor->RebuildExitQueue();
    EXPECT_EQ(queue, ExitIds(pDoor));
    std::vector<int32_t> refunds;
    for (CTunnelObject* p = g_TunnelObjects.First(); p; p = p->m_pNextObject)
        if (auto* pItem = dynamic_cast<CTunnel_Item*>(p)) refunds.push_back(pItem->m_nRefund);
    EXPECT_EQ(refunds, (std::vector<int32_t>{700, 800}));
    std::vector<uint8_t> again;
    g_TunnelObjects.Save(again);
    EXPECT_EQ(again, block);
}

} // namespace
