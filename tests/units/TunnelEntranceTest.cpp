// The tunnel entrance: its tunnel made in its first update, units going in through its
// door, burrowers leaving last, the teardown when it is destroyed or packed up, its
// information rows and cursor, and its record and references.
#include "TunnelDoorTestWorld.h"

#include "objects/ObjectInfo.h"
#include "objects/ObjectRecord.h"

#include <gtest/gtest.h>

namespace {

// Drives tunnel entrances and entry doors by hand, with the tests moving the shared clock
// g_dwGameTime themselves. AddWaiting lists a unit, ServeTunnelDoor passes it through the single
// door item m_pDoorItem, and once inside it is hidden and joins one of the tunnel's queues; the
// exit queue feeds the same door item on the way out. An entrance has no tunnel until MakeTunnel
// has run, while an official entry door already has one after its birth. The items live in
// g_TunnelObjects, whose StepAll removes the dead ones together with their hidden units.
class TunnelEntrance : public ::testing::Test, public TunnelDoorTestWorld {
protected:
    // A unit called into the entrance's door and standing inside it.
    CTunnel_Item* GoIn(CTunnelEntrance* pEntrance, CGameObject* pUnit)
    {
        pEntrance->AddWaiting(pUnit);
        g_dwGameTime += 100;
        pEntrance->ServeTunnelDoor();
        // Kept before the second call, which empties m_pDoorItem once it finds the unit inside.
        CTunnel_Item* pItem = pEntrance->m_pDoorItem;
        if (!pItem) return nullptr;
        // The door's walk is the door's: here the unit simply arrives inside.
        pUnit->m_oiContainedBy = pEntrance->m_oi;
        g_dwGameTime += 100;
        // This call finds the unit contained by the entrance and moves it on into the tunnel,
        // which frees the door for the next one.
        pEntrance->ServeTunnelDoor();
        return pItem;
    }
};

TEST_F(TunnelEntrance, MakesItsTunnelInItsFirstUpdateAndJoinsTheList)
{
    CTunnelEntrance* a = Entrance(0, 1000.0f, 1000.0f);
    COfficial_Entry_Door* b = Door(0, 500.0f, 500.0f);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(nullptr, a->GetTunnel());
    EXPECT_EQ(a, g_TunnelEntrances.pFirst);
    EXPECT_EQ(b, g_TunnelEntrances.pLast);
    EXPECT_EQ(2, g_TunnelEntrances.nCount);
    a->MakeTunnel();
    ASSERT_NE(nullptr, a->GetTunnel());
    EXPECT_EQ(a, a->GetTunnel()->DoorA());
    ASSERT_NE(nullptr, a->GetEndSection());
    // Nothing is dug yet: the end section is a point at the entrance itself, of length 0.
    EXPECT_EQ(0.0f, a->GetEndSection()->m_fLength);
    EXPECT_EQ(1000.0f, a->GetEndSection()->m_vEndB.x);
    // The entrance removed is the head of the list, so pFirst has to pass on to the door.
    RemoveObjectById(a->m_oi);
    EXPECT_EQ(b, g_TunnelEntrances.pFirst);
    EXPECT_EQ(1, g_TunnelEntrances.nCount);
}

TEST_F(TunnelEntrance, AUnitInsideTheDoorIsHiddenAndJoinsTheTunnel)
{
    CTunnelEntrance* pEntrance = Entrance(0, 1000.0f, 1000.0f);
    pEntrance->MakeTunnel();
    CGameObject* pTank = Unit(0, m_anTank[0], 1000.0f, 1030.0f);
    CGameObject* pBurrower = Unit(0, m_anBurrower[0], 1000.0f, 1030.0f);
    CTunnel_Item* pItem = GoIn(pEntrance, pTank);
    ASSERT_NE(nullptr, pItem);
    EXPECT_EQ(nullptr, pEntrance->m_pDoorItem);
    EXPECT_EQ(pItem, pTank->m_ptItem);
    EXPECT_TRUE(pTank->State & 0x10000);
    EXPECT_EQ(pEntrance->GetTunnel(), pItem->m_pTunnel);
    EXPECT_TRUE(pEntrance->GetTunnel()->m_QueueA.Contains(pItem));
    EXPECT_EQ(pEntrance->GetEndSection(), pItem->m_pSection);
    EXPECT_FALSE(pEntrance->IsQueuedOrAtDoor(pTank));

    CTunnel_Item* pDigger = GoIn(pEntrance, pBurrower);
    ASSERT_NE(nullptr, pDigger);
    EXPECT_EQ(TUNNEL_KIND_BURROWER_ITEM, pDigger->m_nKind);
    EXPECT_TRUE(pEntrance->GetTunnel()->m_QueueB.Contains(pDigger));
}

TEST_F(TunnelEntrance, BurrowersComeOutOnlyWhenNoOtherUnitWaits)
{
    CTunnelEntrance* pEntrance = Entrance(0, 1000.0f, 1000.0f);
    pEntrance->MakeTunnel();
    CGameObject* pBurrower = Unit(0, m_anBurrower[0], 1000.0f, 1000.0f);
    CGameObject* pTank = Unit(0, m_anTank[0], 1000.0f, 1000.0f);
    // The burrower is queued first, so plain first come, first served would let it out ahead of
    // the tank.
    for (CGameObject* p : {pBurrower, pTank}) {
        CTunnel_Item* pItem = p == pBurrower ? new CBurrower_Item(p, pEntrance, nullptr, -1, 0)
                                             : new CTunnel_Item(p, pEntrance, nullptr, -1, 0);
        pItem->Hide();
        pEntrance->EnqueueForExit(pItem, TRANSIT_ARRIVED);
    }
    g_dwGameTime = 100;
    pEntrance->ServeTunnelDoor();
    ASSERT_NE(nullptr, pEntrance->m_pDoorItem);
    EXPECT_EQ(pTank->m_oi, pEntrance->m_pDoorItem->m_oiUnit);
    EXPECT_EQ(std::vector<uint16_t>{pBurrower->m_oi}, ExitIds(pEntrance));
    // The tank out of the door: the door item is done with and the burrower is next.
    WalkOut(pEntrance, pTank);
    // This call only finishes with the tank. The burrower stays queued until a later one, even
    // though the door is already free.
    pEntrance->ServeTunnelDoor();
    EXPECT_EQ(nullptr, pEntrance->m_pDoorItem);
    EXPECT_EQ(nullptr, pTank->m_ptItem);
    // 5000 ms after the first serve the next exit is due, and with no other unit queued the
    // burrower may go.
    g_dwGameTime = 5100;
    pEntrance->ServeTunnelDoor();
    ASSERT_NE(nullptr, pEntrance->m_pDoorItem);
    EXPECT_EQ(pBurrower->m_oi, pEntrance->m_pDoorItem->m_oiUnit);
}

TEST_F(TunnelEntrance, ADoorItemWhoseUnitIsGoneIsDeleted)
{
    CTunnelEntrance* pEntrance = Entrance(0, 1000.0f, 1000.0f);
    pEntrance->MakeTunnel();
    CGameObject* pTank = Unit(0, m_anTank[0], 1000.0f, 1030.0f);
    pEntrance->AddWaiting(pTank);
    pEntrance->ServeTunnelDoor();
    ASSERT_NE(nullptr, pEntrance->m_pDoorItem);
    const int32_t nCount = g_TunnelObjects.m_nCount;
    // The item knows its unit by id, not by pointer, so it can be left behind here and still find
    // out that the unit is gone.
    RemoveObjectById(pTank->m_oi);
    pEntrance->ServeTunnelDoor();
    EXPECT_EQ(nullptr, pEntrance->m_pDoorItem);
    EXPECT_EQ(nCount - 1, g_TunnelObjects.m_nCount);
}

TEST_F(TunnelEntrance, TeardownKillsTheQueueAndCollapsesTheTunnelFromThisEnd)
{
    COfficial_Entry_Door* pDoor = Door(0, 500.0f, 500.0f);
    // Taken now because Teardown clears the door's own pointers, while the tunnel and its section
    // live on to collapse.
    CTunnel* pTunnel = pDoor->GetTunnel();
    CTunnelSection* pEnd = pDoor->GetEndSection();
    CGameObject* a = Unit(0, m_anTank[0], 500.0f, 500.0f);
    CGameObject* b = Unit(0, m_anTank[0], 500.0f, 500.0f);
    pDoor->ReceiveUnit(a, -1, 0, false);
    pDoor->ReceiveUnit(b, -1, 0, true);
    CTunnel_Item* pItemA = a->m_ptItem;
    g_nAISlice = 70000;  // collapses work past slice 65535 too
    pDoor->Teardown();
    EXPECT_TRUE(ExitIds(pDoor).empty());
    EXPECT_EQ(TUNNEL_OBJECT_DEAD, pItemA->m_nState);
    EXPECT_EQ(nullptr, pTunnel->DoorA());
    EXPECT_EQ(nullptr, pDoor->GetTunnel());
    EXPECT_EQ(nullptr, pDoor->GetEndSection());
    // The trigger slice keeps the low 16 bits: 70000 - 65536 leaves 4464.
    EXPECT_EQ(uint16_t(70000 & 0xFFFF), pEnd->m_wTriggerSlice);
    EXPECT_EQ(kTunnelCollapseCountdown, pEnd->m_nCountdown);
    // The registry takes the dead items and their hidden units away.
    const uint16_t oiA = a->m_oi;
    // The id is copied beforehand because this call deletes the unit, and a may not be read
    // afterwards.
    g_TunnelObjects.StepAll();
    EXPECT_EQ(nullptr, GetGameObject(oiA));
    // A second teardown finds nothing left to do.
    pDoor->Teardown();
}

TEST_F(TunnelEntrance, AnEntranceRemovedWithoutTeardownLeavesNoItemLinkedToIt)
{
    COfficial_Entry_Door* pDoor = Door(0, 500.0f, 500.0f);
    CGameObject* a = Unit(0, m_anTank[0], 500.0f, 500.0f);
    pDoor->ReceiveUnit(a, -1, 0, false);
    CTunnel_Item* pItem = a->m_ptItem;
    ASSERT_NE(nullptr, pItem);
    // Removal alone has to empty the exit queue here. An item still linked would point into an
    // entrance that no longer exists.
    RemoveObjectById(pDoor->m_oi);
    EXPECT_EQ(nullptr, pItem->m_QueueLink.pList);
    EXPECT_EQ(TUNNEL_OBJECT_DEAD, pItem->m_nState);
    const uint16_t oiA = a->m_oi;
    g_TunnelObjects.StepAll();
    EXPECT_EQ(nullptr, GetGameObject(oiA));
}

TEST_F(TunnelEntrance, APackedUpEntranceTearsDownToo)
{
    CTunnelEntrance* pEntrance = Entrance(0, 1000.0f, 1000.0f);
    pEntrance->MakeTunnel();
    CTunnel* pTunnel = pEntrance->GetTunnel();
    const uint16_t oi = pEntrance->m_oi;
    // The pack-up's steps until the entrance is gone, its last one tearing the entrance down.
    pEntrance->StartPackUp();
    // The lookup by id ends the loop as soon as the entrance is gone, before the pointer is used
    // again; 20 steps of 300 ms are the bound if it never goes.
    for (int n = 0; n < 20 && GetGameObject(oi) == pEntrance; ++n) {
        g_dwGameTime += 300;
        if (pEntrance->PackUpStep() == 0) break;
    }
    EXPECT_EQ(nullptr, GetGameObject(oi));
    EXPECT_EQ(nullptr, pTunnel->DoorA());
}

TEST_F(TunnelEntrance, WithoutATargetItShowsTheInstructionsAndTheDigCursor)
{
    m_Interface.bPanelShown = true;
    CTunnelEntrance* pEntrance = Entrance(0, 1000.0f, 1000.0f);
    EXPECT_NE(kCursorDigTarget, pEntrance->GetCursorIdFor(nullptr));  // no tunnel yet
    pEntrance->MakeTunnel();
    // The building's own rows come first.
    pEntrance->CBuilding::ShowInfo();
    // The qualified call skips the override and records the base rows alone. They become the start
    // of the expected list, so the check covers the tunnel's four rows and their place after the
    // building's.
    std::vector<std::string> expected = m_TunnelCalls.texts;
    m_TunnelCalls.texts.clear();
    pEntrance->ShowInfo();
    for (const std::string& row : {std::string("|") + GetGameText(kTextDigHelp1),
                                   std::string("|") + GetGameText(kTextDigHelp2), std::string("Burrowers|0"),
                                   std::string("Units|0")})
        expected.push_back(row);
    EXPECT_EQ(expected, m_TunnelCalls.texts);
    EXPECT_EQ(kCursorDigTarget, pEntrance->GetCursorIdFor(nullptr));
    CGameObject* pOther = Unit(0, m_anTank[0], 1000.0f, 1030.0f);
    EXPECT_NE(kCursorDigTarget, pEntrance->GetCursorIdFor(pOther));
    // Once digging has started the target cannot change: no dig cursor.
    pEntrance->GetTunnel()->m_dwFlags |= TUNNEL_TARGET_SET | TUNNEL_TARGET_LOCKED;
    EXPECT_NE(kCursorDigTarget, pEntrance->GetCursorIdFor(nullptr));
    // Another player's entrance shows nothing of its tunnel.
    CTunnelEntrance* pForeign = Entrance(1, 2000.0f, 2000.0f);
    pForeign->MakeTunnel();
    m_TunnelCalls.texts.clear();
    pForeign->CBuilding::ShowInfo();
    const std::vector<std::string> building = m_TunnelCalls.texts;
    m_TunnelCalls.texts.clear();
    pForeign->ShowInfo();
    // Equal lists mean that neither the help nor the two counts were added.
    EXPECT_EQ(building, m_TunnelCalls.texts);
}

TEST_F(TunnelEntrance, TheRecordAndTheReferencesSaveLoadAndSaveAgainTheSame)
{
    CTunnelEntrance* a = Entrance(0, 1000.0f, 1000.0f);
    CTunnelEntrance* b = Entrance(0, 1200.0f, 1000.0f);
    a->MakeTunnel();
    a->m_dwNextExitTime = 777;
    const std::vector<uint8_t> record = SaveOf(a);
    std::vector<uint8_t> refs;
    a->WriteTunnelItemRef(refs);

    ASSERT_TRUE(LoadInto(b, record));
    EXPECT_EQ(777u, b->m_dwNextExitTime);
    // The second entrance stood at another place, so equal bytes show that loading replaced
    // everything the record holds.
    EXPECT_EQ(record, SaveOf(b));

    CRecordReader in(refs.data(), refs.size());
    CTunnel* pTunnel = a->GetTunnel();
    CTunnelSection* pEnd = a->GetEndSection();
    // Cleared so that the read has to find both again from the ids in refs. The tunnel itself
    // stays alive in g_TunnelObjects.
    a->m_pTunnel = nullptr;
    a->m_pEndSection = nullptr;
    ASSERT_TRUE(a->ReadTunnelItemRef(in, int(refs.size())));
    EXPECT_EQ(0u, in.Left());
    EXPECT_EQ(pTunnel, a->GetTunnel());
    EXPECT_EQ(pEnd, a->GetEndSection());
    EXPECT_EQ(b, a->GetNextEntrance());
    std::vector<uint8_t> again;
    a->WriteTunnelItemRef(again);
    EXPECT_EQ(refs, again);
}

TEST_F(TunnelEntrance, DamagedReferencesAreRefusedAndUnknownIdsAreNone)
{
    CTunnelEntrance* a = Entrance(0, 1000.0f, 1000.0f);
    a->MakeTunnel();
    std::vector<uint8_t> refs;
    a->WriteTunnelItemRef(refs);
    CTunnel* pTunnel = a->GetTunnel();

    // One byte short is enough to refuse the whole block, and the tunnel pointer set before stays
    // as it was.
    std::vector<uint8_t> cut(refs.begin(), refs.end() - 1);
    CRecordReader inCut(cut.data(), cut.size());
    EXPECT_FALSE(a->ReadTunnelItemRef(inCut, int(cut.size())));
    EXPECT_EQ(pTunnel, a->GetTunnel());

    // The tunnel's id changed to one that names nothing: the reference reads as none.
    std::vector<uint8_t> unknown = refs;
    // The building's references, then the tunnel's flag and id.
    std::vector<uint8_t> building;
    // Written on its own only to learn its length: the tunnel's id starts right after it and 4
    // bytes of flag.
    a->CBuilding::WriteTunnelItemRef(building);
    const size_t nTunnelId = building.size() + 4;
    ASSERT_LT(nTunnelId, unknown.size());
    unknown[nTunnelId] = 0x7F;
    CRecordReader inUnknown(unknown.data(), unknown.size());
    // The read still succeeds here, unlike with the cut block: an id without an object is no
    // damage to the data.
    ASSERT_TRUE(a->ReadTunnelItemRef(inUnknown, int(unknown.size())));
    EXPECT_EQ(nullptr, a->GetTunnel());
}

} // namespace
