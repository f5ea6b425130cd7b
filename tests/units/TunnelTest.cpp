// Tunnels: travel between the doors, the dig head, the loss of a door, the collapse, the
// recall and the tunnel orders, and units that vanish while inside.
#include "TunnelTestWorld.h"

#include "match/ObjectRemoval.h"
#include "match/TunnelOrders.h"

#include <cmath>

class TunnelTest : public TunnelTestWorld {
protected:
    // Doors at x = 0 and x = 120, sections of 40 between them (after door A's first, empty one).
    void TwoDoors()
    {
        m_pA = Door(0.0f, 0.0f);
        m_pB = Door(120.0f, 0.0f);
        m_pTunnel = MakeTunnel(m_pA, {Vec3(40.0f, 0.0f, 0.0f), Vec3(80.0f, 0.0f, 0.0f), Vec3(120.0f, 0.0f, 0.0f)},
                               m_pB);
    }
    // Slices until the item has arrived (state 9); the game time taken, or 0 when it never did.
    uint32_t TimeToArrive(CTunnel_Item* pItem, int nMaxSlices = 400)
    {
        const uint32_t dwStart = g_dwGameTime;
        for (int i = 0; i < nMaxSlices; ++i) {
            Slice();
            if (pItem->m_State == TRANSIT_AT_EXIT) return g_dwGameTime - dwStart;
        }
        return 0;
    }
    CTunnelEntrance* m_pA = nullptr;
    CTunnelEntrance* m_pB = nullptr;
    CTunnel* m_pTunnel = nullptr;
};

TEST_F(TunnelTest, AnItemTravelsToTheOppositeDoorAtItsUnitsSpeed)
{
    // 120 at 10 a second: 12 s, plus the set-up slice and the one that starts it moving,
    // less the last 3 (within 3.0 it has arrived), plus the slice that hands it on.
    struct Case {
        bool bByA;
        bool bForward;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.bByA ? "in by A" : "in by B");
        TwoDoors();
        CTunnelEntrance* pIn = c.bByA ? m_pA : m_pB;
        CTunnelEntrance* pOut = c.bByA ? m_pB : m_pA;
        CGameObject* pTank = Tank(pIn->vWorldPos.x, 0.0f);
        CTunnel_Item* pItem = Enter(pTank, pIn, m_pTunnel);
        EXPECT_EQ(pTank->m_wSquare, kNoObject);
        EXPECT_EQ(g_TunnelChain, pTank);
        const uint32_t dwTaken = TimeToArrive(pItem);
        EXPECT_GE(dwTaken, 11900u);
        EXPECT_LE(dwTaken, 12100u);
        EXPECT_EQ(pItem->IsForward(), c.bForward);
        EXPECT_TRUE(pOut->GetExitQueue().Contains(pItem));
        EXPECT_EQ(pItem->m_pSection, nullptr);
        EXPECT_TRUE(m_pTunnel->m_QueueA.Empty());
        EXPECT_EQ(m_pTunnel->m_dwFlags & TUNNEL_QUEUE_A, 0u);
        EXPECT_TRUE(pTank->State & 0x10000) << "hidden until its door lets it out";
        TearDown();
        SetUp();
    }
}

TEST_F(TunnelTest, InATunnelOfOneSectionItemsTravelBackwardWhicheverDoorTheyEnteredBy)
{
    // (The entrances always give a tunnel a first section of length 0 at door A; one of
    // length 30 shows the direction.)
    m_pA = Door(0.0f, 0.0f);
    m_pB = Door(30.0f, 0.0f);
    m_pTunnel = new CTunnel(m_pA);
    CTunnelSection* pOnly = m_pTunnel->AppendSection(m_pB->vWorldPos);
    m_pTunnel->SetDoorB(m_pB);
    Connect(m_pA, m_pTunnel, pOnly);
    Connect(m_pB, m_pTunnel, pOnly);
    CTunnel_Item* pFromA = Enter(Tank(0.0f, 0.0f), m_pA, m_pTunnel);
    CTunnel_Item* pFromB = Enter(Tank(30.0f, 0.0f), m_pB, m_pTunnel);
    Slice();
    EXPECT_FALSE(pFromA->IsForward());
    EXPECT_FALSE(pFromB->IsForward());
    EXPECT_EQ(pFromA->HeadingDoor(), m_pB);
    EXPECT_NE(TimeToArrive(pFromB), 0u);
    EXPECT_TRUE(m_pA->GetExitQueue().Contains(pFromB));
}

TEST_F(TunnelTest, WithOnlyItsFirstDoorUnitsWaitAtTheDigHeadThenLeaveWhenTheSecondDoorIsMade)
{
    m_pA = Door(0.0f, 0.0f);
    m_pTunnel = MakeTunnel(m_pA, {Vec3(40.0f, 0.0f, 0.0f), Vec3(80.0f, 0.0f, 0.0f)}, nullptr);
    CTunnel_Item* pItem = Enter(Tank(0.0f, 0.0f), m_pA, m_pTunnel);
    for (int i = 0; i < 120; ++i) Slice();
    EXPECT_EQ(pItem->m_State, TRANSIT_TRAVELLING);
    EXPECT_EQ(pItem->HeadingDoor(), nullptr);
    EXPECT_FLOAT_EQ(pItem->m_vVirtualPos.x, 80.0f);
    EXPECT_TRUE(pItem->m_dwState & ITEM_AT_HEADING);

    // The break-out makes door B at the dig head: the waiting item leaves through it.
    m_pB = Door(80.0f, 0.0f);
    m_pTunnel->SetDoorB(m_pB);
    Connect(m_pB, m_pTunnel, m_pTunnel->m_Sections.m_pLast);
    Slice();
    Slice();
    EXPECT_EQ(pItem->m_State, TRANSIT_AT_EXIT);
    EXPECT_TRUE(m_pB->GetExitQueue().Contains(pItem));
}

TEST_F(TunnelTest, AnItemTravellingPastTheLastSectionStaysAtItsEnd)
{
    TwoDoors();
    CTunnel_Item* pItem = Enter(Tank(0.0f, 0.0f), m_pA, m_pTunnel);
    Slice();
    Slice();
    pItem->StepAlongSections(500.0f);
    EXPECT_EQ(pItem->m_pSection, m_pTunnel->m_Sections.m_pLast);
    EXPECT_GT(pItem->m_fDistAlongSection, pItem->m_pSection->m_fLength);
    pItem->UpdatePosition(0.0f);
    EXPECT_FLOAT_EQ(pItem->m_vVirtualPos.x, 120.0f);
}

TEST_F(TunnelTest, TheOppositeDoorChecksForNoneAndForDoorsThatAreGone)
{
    TwoDoors();
    EXPECT_EQ(m_pTunnel->Get_Opposite_Door(nullptr), nullptr);
    EXPECT_EQ(m_pTunnel->Get_Opposite_Door(m_pA), m_pB);
    EXPECT_EQ(m_pTunnel->Get_Opposite_Door(m_pB), m_pA);
    RemoveObjectById(m_pB->m_oi);
    EXPECT_EQ(m_pTunnel->Get_Opposite_Door(m_pA), m_pA) << "door A answers when door B is gone";
    EXPECT_EQ(m_pTunnel->GetNearestDoor(Vec3(200.0f, 0.0f, 0.0f)), m_pA);
    CTunnelEntrance* pA = m_pA;
    RemoveObjectById(m_pA->m_oi);
    EXPECT_EQ(m_pTunnel->Get_Opposite_Door(pA), nullptr);
    EXPECT_EQ(m_pTunnel->GetNearestDoor(Vec3(0.0f, 0.0f, 0.0f)), nullptr);
}

TEST_F(TunnelTest, LosingDoorAKillsEveryoneInsideAndTheCollapseRunsSectionBySection)
{
    TwoDoors();
    CGameObject* pTank = Tank(0.0f, 0.0f);
    const uint16_t oiTank = pTank->m_oi;
    Enter(pTank, m_pA, m_pTunnel);
    Enter(Tank(120.0f, 0.0f, 1), m_pB, m_pTunnel);
    for (int i = 0; i < 5; ++i) Slice();

    // What the entrance does when it is taken down: the items die, its end section collapses.
    m_pTunnel->OnDoorLost(m_pA);
    EXPECT_EQ(GetGameObject(oiTank), nullptr);
    EXPECT_TRUE(m_pTunnel->m_QueueA.Empty());
    EXPECT_EQ(g_TunnelChain, nullptr);
    const int32_t nStart = g_nAISlice;
    m_pTunnel->m_Sections.m_pFirst->Schedule(nStart, kTunnelCollapseCountdown);

    std::vector<int32_t> sections;
    for (CTunnelSection* s = m_pTunnel->m_Sections.m_pFirst; s; s = s->Next()) sections.push_back(s->m_nId);
    std::vector<int32_t> gone(sections.size(), -1);
    for (int i = 0; i < 60; ++i) {
        Slice();
        for (size_t k = 0; k < sections.size(); ++k)
            if (gone[k] < 0 && !g_TunnelObjects.Find(sections[k])) gone[k] = g_nAISlice - 1 - nStart;
    }
    // Dying from T + 1, its neighbour scheduled at countdown 2 (T + 7) for T + 8, deleted
    // when its countdown ends (T + 9): each next section 8 slices later.
    EXPECT_EQ(gone, (std::vector<int32_t>{9, 17, 25, 33}));
    EXPECT_EQ(g_TunnelObjects.Find(m_pTunnel->m_nId), m_pTunnel) << "door B still stands";
}

TEST_F(TunnelTest, ACollapsingSectionKillsWhatIsInItAndTurnsThoseHeadingIntoIt)
{
    TwoDoors();
    CGameObject* pTank = Tank(0.0f, 0.0f);
    const uint16_t oiTank = pTank->m_oi;
    CTunnel_Item* pItem = Enter(pTank, m_pA, m_pTunnel);
    for (int i = 0; i < 20; ++i) Slice();  // about 18 along, in the second section
    CTunnelSection* pLast = m_pTunnel->m_Sections.m_pLast;
    pLast->Schedule(g_nAISlice, kTunnelCollapseCountdown);
    // Triggered, then dying in its own step, then seen by the item's look-ahead.
    Slice();
    Slice();
    Slice();
    EXPECT_EQ(pItem->HeadingDoor(), m_pA) << "a dying section ahead turns it to the nearest door";

    // A section whose countdown reaches 2 kills what is inside it.
    CTunnel_Item* pOther = Enter(Tank(120.0f, 0.0f), m_pB, m_pTunnel);
    const uint16_t oiOther = pOther->m_oiUnit;
    for (int i = 0; i < 10; ++i) Slice();
    EXPECT_EQ(GetGameObject(oiOther), nullptr);
    EXPECT_NE(GetGameObject(oiTank), nullptr);
}

TEST_F(TunnelTest, ASurvivorOfADoorLossNeverKeepsTheLostDoor)
{
    // Door A gone: losing door B is the one case in which the units inside live on.
    TwoDoors();
    CTunnel_Item* pItem = Enter(Tank(0.0f, 0.0f), m_pA, m_pTunnel);
    for (int i = 0; i < 5; ++i) Slice();
    ASSERT_EQ(pItem->HeadingDoor(), m_pB);
    RemoveObjectById(m_pA->m_oi);
    m_pTunnel->OnDoorLost(m_pB);
    ASSERT_EQ(g_TunnelObjects.Find(pItem->m_nId), pItem);
    EXPECT_EQ(pItem->HeadingDoor(), nullptr);
    EXPECT_EQ(pItem->m_oiHeading, kNoObject);
    EXPECT_FALSE(pItem->IsMoving());
}

TEST_F(TunnelTest, AnItemWhoseDoorIsGoneHeadsForTheNearestDoorThatRemains)
{
    TwoDoors();
    CTunnel_Item* pItem = Enter(Tank(0.0f, 0.0f), m_pA, m_pTunnel);
    for (int i = 0; i < 30; ++i) Slice();
    ASSERT_EQ(pItem->HeadingDoor(), m_pB);
    RemoveObjectById(m_pB->m_oi);
    Slice();
    EXPECT_EQ(pItem->HeadingDoor(), m_pA);
    EXPECT_NE(TimeToArrive(pItem), 0u);
    EXPECT_TRUE(m_pA->GetExitQueue().Contains(pItem));
}

TEST_F(TunnelTest, AUnitRemovedWhileInsideLeavesNoTraceAndAKilledOneDiesAtTheNextStep)
{
    TwoDoors();
    CTunnel_Item* pGone = Enter(Tank(0.0f, 0.0f), m_pA, m_pTunnel);
    CGameObject* pShot = Tank(0.0f, 0.0f);
    const uint16_t oiShot = pShot->m_oi;
    Enter(pShot, m_pA, m_pTunnel);
    Slice();
    const int32_t nGone = pGone->m_nId;
    RemoveObjectById(pGone->m_oiUnit);
    // The slice reads the chain of hidden units before the tunnel's step deletes the item.
    int nHidden = 0;
    for (CGameObject* p = FirstTunnelObject(); p; p = p->m_pNextInSquare) ++nHidden;
    EXPECT_EQ(nHidden, 1);
    pShot->m_dwCurrentHitPoints = 0;
    Slice();
    EXPECT_EQ(g_TunnelObjects.Find(nGone), nullptr);
    EXPECT_EQ(GetGameObject(oiShot), nullptr);
    EXPECT_TRUE(m_pTunnel->m_QueueA.Empty());
    EXPECT_EQ(g_TunnelChain, nullptr);
}

TEST_F(TunnelTest, KillingAnItemWhoseUnitIsStillOnItsSquareLeavesTheSquaresChainSound)
{
    // An item made for a unit at a door, not yet hidden.
    TwoDoors();
    CGameObject* pTank = Tank(0.0f, 0.0f);
    const uint16_t wSquare = pTank->m_wSquare;
    ASSERT_NE(wSquare, kNoObject);
    auto* pItem = new CTunnel_Item(pTank, m_pA, nullptr, -1, 0);
    pItem->Kill();
    delete pItem;
    int nOnSquare = 0;
    for (CGameObject* p = GetMapSquare(wSquare)->pFirstObject; p && nOnSquare < 100; p = p->m_pNextInSquare)
        ++nOnSquare;
    EXPECT_EQ(nOnSquare, 2) << "the two doors, and no dangling unit";
    EXPECT_NE(Tank(0.0f, 0.0f), nullptr);
}

TEST_F(TunnelTest, TheRecallTurnsEveryItemToItsNearestDoor)
{
    TwoDoors();
    CTunnel_Item* pNearA = Enter(Tank(0.0f, 0.0f), m_pA, m_pTunnel);
    for (int i = 0; i < 20; ++i) Slice();
    CTunnel_Item* pNearB = Enter(Tank(120.0f, 0.0f), m_pB, m_pTunnel);
    Slice();
    Slice();
    ASSERT_EQ(pNearA->HeadingDoor(), m_pB);
    ASSERT_EQ(pNearB->HeadingDoor(), m_pA);
    m_pTunnel->m_dwFlags |= TUNNEL_DIGGING;
    RecallTunnel(m_pA);
    EXPECT_EQ(m_pTunnel->m_dwFlags & TUNNEL_DIGGING, 0u) << "the recall stops the digging";
    EXPECT_EQ(pNearA->HeadingDoor(), m_pA);
    EXPECT_EQ(pNearB->HeadingDoor(), m_pB);
    EXPECT_FALSE(pNearA->IsForward());
    EXPECT_NE(TimeToArrive(pNearA), 0u);
    EXPECT_TRUE(m_pA->GetExitQueue().Contains(pNearA));
}

TEST_F(TunnelTest, TheTunnelOrdersReachOnlyEntrancesThatHaveATunnel)
{
    // A tunnel dug to its target from door A alone, a burrower inside.
    m_pA = Door(0.0f, 0.0f);
    m_pTunnel = MakeTunnel(m_pA, {Vec3(40.0f, 0.0f, 0.0f)}, nullptr);
    m_pTunnel->m_dwFlags |= TUNNEL_TARGET_SET | TUNNEL_DUG;
    CGameObject* pBurrower = Tank(0.0f, 0.0f);
    pBurrower->Type = kTypeBurrower;
    Enter(pBurrower, m_pA, m_pTunnel);
    ASSERT_FALSE(m_pTunnel->m_QueueB.Empty());
    CTunnelEntrance* pNoTunnel = Door(500.0f, 500.0f);
    CTunnelEntrance* pOfficial = Door(600.0f, 500.0f);
    pOfficial->Type = kTypeOfficialEntryDoor;
    Connect(pOfficial, m_pTunnel, m_pTunnel->m_Sections.m_pLast);

    const uint32_t dwFlags = m_pTunnel->m_dwFlags;
    for (CGameObject* p : {pNoTunnel, pOfficial}) {
        StopTunnelDigging(p);
        ToggleTunnelDigging(p);
        BreakOutTunnel(p);
    }
    EXPECT_EQ(m_pTunnel->m_dwFlags, dwFlags);
    EXPECT_EQ(m_pTunnel->m_nBreakOutState, BREAKOUT_NONE);

    struct Step {
        const char* what;
        void (*pfnOrder)(CGameObject*);
        bool bDigging;
    };
    const Step steps[] = {
        {"the toggle starts", ToggleTunnelDigging, true},
        {"the toggle stops", ToggleTunnelDigging, false},
        {"the toggle starts again", ToggleTunnelDigging, true},
        {"the stop stops", StopTunnelDigging, false},
        {"a stop while stopped changes nothing", StopTunnelDigging, false},
    };
    for (const Step& step : steps) {
        step.pfnOrder(m_pA);
        EXPECT_EQ((m_pTunnel->m_dwFlags & TUNNEL_DIGGING) != 0, step.bDigging) << step.what;
    }
    BreakOutTunnel(m_pA);
    EXPECT_EQ(m_pTunnel->m_nBreakOutState, BREAKOUT_START);

    // Once the far door stands, its orders reach the same tunnel.
    m_pB = Door(40.0f, 0.0f);
    m_pTunnel->SetDoorB(m_pB);
    Connect(m_pB, m_pTunnel, m_pTunnel->m_Sections.m_pLast);
    ToggleTunnelDigging(m_pB);
    EXPECT_NE(m_pTunnel->m_dwFlags & TUNNEL_DIGGING, 0u);
    StopTunnelDigging(m_pB);
    EXPECT_EQ(m_pTunnel->m_dwFlags & TUNNEL_DIGGING, 0u);
}

TEST_F(TunnelTest, OrdersToAUnitInsideChooseADoorOrTheDigHead)
{
    m_pA = Door(0.0f, 0.0f);
    m_pTunnel = MakeTunnel(m_pA, {Vec3(40.0f, 0.0f, 0.0f), Vec3(80.0f, 0.0f, 0.0f)}, nullptr);
    CGameObject* pTank = Tank(0.0f, 0.0f);
    CTunnel_Item* pItem = Enter(pTank, m_pA, m_pTunnel);
    for (int i = 0; i < 30; ++i) Slice();
    // A point nearer the door than the dig head: back to the door.
    RetargetTunnelItem(pTank, m_pA->vWorldPos);
    EXPECT_EQ(pItem->HeadingDoor(), m_pA);
    const Vec3 vFar(90.0f, 0.0f, 0.0f);
    RetargetTunnelItem(pTank, vFar);
    EXPECT_EQ(pItem->HeadingDoor(), nullptr);
    EXPECT_FLOAT_EQ(pItem->m_vHeading.x, 80.0f);
    CancelTunnelItem(pTank);
    EXPECT_FALSE(pItem->IsMoving());
    EXPECT_EQ(pItem->m_bHeading, 0);
    // An Enter order counts only for one of the tunnel's own doors.
    CGameObject* pElsewhere = Door(300.0f, 0.0f);
    EnterTunnelDoor(pTank, pElsewhere);
    EXPECT_EQ(pItem->HeadingDoor(), nullptr);
    EnterTunnelDoor(pTank, m_pA);
    EXPECT_EQ(pItem->HeadingDoor(), m_pA);
}
