// Digging a tunnel: the dig target, the burrowers' progress, the sections laid behind the
// dig head, the break-out and the burrower item's record.
#include "TunnelDoorTestWorld.h"

#include "objects/ObjectRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

class Burrower : public ::testing::Test, public TunnelDoorTestWorld {
protected:
    // An entrance at (1000, 1000) with its tunnel.
    CTunnel* NewTunnel()
    {
        m_pEntrance = Entrance(0, 1000.0f, 1000.0f);
        m_pEntrance->MakeTunnel();
        return m_pEntrance->GetTunnel();
    }
    // A burrower item in queue B, standing at the dig head when bAtHead.
    CBurrower_Item* AddBurrower(CTunnel* pTunnel, bool bAtHead)
    {
        CGameObject* pUnit = Unit(0, m_anBurrower[0], 1000.0f, 1000.0f);
        auto* p = new CBurrower_Item(pUnit, m_pEntrance, pTunnel, -1, 0);
        pTunnel->m_QueueB.Append(p);
        pTunnel->m_dwFlags |= TUNNEL_QUEUE_B;
        if (bAtHead) p->m_dwState |= ITEM_AT_HEADING;
        return p;
    }
    // Dig steps of 300 ms while the tunnel digs, at most nSteps; the game time reached.
    static uint32_t Dig(CTunnel* pTunnel, int nSteps)
    {
        for (int i = 0; i < nSteps && (pTunnel->m_dwFlags & TUNNEL_DIGGING); ++i) {
            g_dwGameTime += 300;
            DigStep(pTunnel);
            pTunnel->m_dwLastStepTime = g_dwGameTime;
        }
        return g_dwGameTime;
    }
    static std::vector<float> Lengths(const CTunnel* pTunnel)
    {
        std::vector<float> out;
        for (CTunnelSection* s = pTunnel->m_Sections.m_pFirst; s; s = s->Next()) out.push_back(s->m_fLength);
        return out;
    }

    CTunnelEntrance* m_pEntrance = nullptr;
};

TEST_F(Burrower, OneBurrowerDigs120UnitsIn120SecondsAndLaysSectionsOf50_50_20)
{
    CTunnel* pTunnel = NewTunnel();
    ASSERT_NE(nullptr, pTunnel);
    ASSERT_TRUE(SetDigTarget(pTunnel, Vec3(1120.0f, 0.0f, 1000.0f)));
    AddBurrower(pTunnel, true);
    pTunnel->m_dwLastStepTime = g_dwGameTime;
    StartDigging(pTunnel);
    ASSERT_TRUE(pTunnel->m_dwFlags & TUNNEL_DIGGING);

    Dig(pTunnel, 100);  // 30 s
    EXPECT_NEAR(30.0f, pTunnel->m_fDug, 0.001f);
    EXPECT_NEAR(1030.0f, pTunnel->m_vDigHead.x, 0.001f);

    const uint32_t dwEnd = Dig(pTunnel, 1000);
    EXPECT_FALSE(pTunnel->m_dwFlags & TUNNEL_DIGGING);
    EXPECT_TRUE(pTunnel->m_dwFlags & TUNNEL_DUG);
    EXPECT_EQ(120.0f, pTunnel->m_fDug);
    // 1.0 / 1000 rounds towards zero, so the last few thousandths take one step more than
    // 120 s; the step that finds the tunnel complete comes after that.
    EXPECT_LE(dwEnd, 120900u);
    EXPECT_GE(dwEnd, 120300u);
    const std::vector<float> lengths = Lengths(pTunnel);
    ASSERT_EQ(3u, lengths.size());
    EXPECT_EQ(50.0f, lengths[0]);
    EXPECT_EQ(50.0f, lengths[1]);
    EXPECT_NEAR(20.0f, lengths[2], 0.001f);
    EXPECT_NEAR(1120.0f, pTunnel->m_Sections.m_pLast->m_vEndB.x, 0.001f);
    EXPECT_NEAR(120.0f, pTunnel->m_Sections.m_pLast->m_fDistFromOrigin, 0.001f);
}

TEST_F(Burrower, OnlyBurrowersAtTheDigHeadDig)
{
    CTunnel* pTunnel = NewTunnel();
    ASSERT_TRUE(SetDigTarget(pTunnel, Vec3(1000.0f, 0.0f, 1300.0f)));
    AddBurrower(pTunnel, true);
    CBurrower_Item* pTravelling = AddBurrower(pTunnel, false);
    EXPECT_EQ(1.0f, GetDigRate(pTunnel));
    pTravelling->m_dwState |= ITEM_AT_HEADING;
    EXPECT_EQ(2.0f, GetDigRate(pTunnel));
}

TEST_F(Burrower, DiggingNeedsBurrowersAndStopsWhenTheLastLeaves)
{
    CTunnel* pTunnel = NewTunnel();
    ASSERT_TRUE(SetDigTarget(pTunnel, Vec3(1000.0f, 0.0f, 1300.0f)));
    StartDigging(pTunnel);
    EXPECT_FALSE(pTunnel->m_dwFlags & (TUNNEL_DIGGING | TUNNEL_TARGET_LOCKED));

    CBurrower_Item* p = AddBurrower(pTunnel, true);
    StartDigging(pTunnel);
    EXPECT_TRUE(pTunnel->m_dwFlags & TUNNEL_DIGGING);
    EXPECT_EQ(g_dwGameTime, p->m_dwDigStartTime);
    pTunnel->m_QueueB.Remove(p);
    Dig(pTunnel, 1);
    EXPECT_FALSE(pTunnel->m_dwFlags & TUNNEL_DIGGING);
    EXPECT_EQ(0.0f, pTunnel->m_fDug);
}

TEST_F(Burrower, TheTargetIsLockedOnceDiggingHasStarted)
{
    CTunnel* pTunnel = NewTunnel();
    // Before digging each order replaces the target and starts the count again.
    EXPECT_TRUE(m_pEntrance->SetDigTarget(Vec3(1000.0f, 0.0f, 1300.0f)));
    pTunnel->m_fDug = 12.0f;
    EXPECT_TRUE(m_pEntrance->SetDigTarget(Vec3(1200.0f, 0.0f, 1000.0f)));
    EXPECT_EQ(1200.0f, pTunnel->m_vTarget.x);
    EXPECT_EQ(0.0f, pTunnel->m_fDug);
    EXPECT_EQ(200.0f, pTunnel->m_fDigDistance);

    AddBurrower(pTunnel, true);
    StartDigging(pTunnel);
    EXPECT_FALSE(m_pEntrance->SetDigTarget(Vec3(1000.0f, 0.0f, 1500.0f)));
    EXPECT_EQ(1200.0f, pTunnel->m_vTarget.x);
}

TEST_F(Burrower, ATargetOnGroundThatCannotBeDugIsRefused)
{
    CTunnel* pTunnel = NewTunnel();
    PaintGrid(CELL_WATER);
    EXPECT_FALSE(SetDigTarget(pTunnel, Vec3(1000.0f, 0.0f, 1300.0f)));
    EXPECT_FALSE(pTunnel->m_dwFlags & TUNNEL_TARGET_SET);
    // Land under the target is not enough: the cells under every corner of the square 10
    // around it must be land too. (1020, 1320) lies in cell (34, 44); its south-west corner
    // in cell (33, 43).
    PaintGrid(CELL_LAND);
    const Vec3 vTarget(1020.0f, 0.0f, 1320.0f);
    EXPECT_TRUE(IsDigTargetValid(vTarget));
    g_pObjectGrid->Cell(33, 43)->dwFlags = CELL_WATER;
    EXPECT_FALSE(IsDigTargetValid(vTarget));
    // Without any grid nothing can be dug either.
    ResetObjectGrid();
    EXPECT_FALSE(IsDigTargetValid(Vec3(1000.0f, 0.0f, 1300.0f)));
}

// A dug tunnel from (1000, 1000) to (1000, 1120), waiting for its break-out.
class BreakOut : public Burrower {
protected:
    CTunnel* DugTunnel()
    {
        CTunnel* pTunnel = NewTunnel();
        SetDigTarget(pTunnel, Vec3(1000.0f, 0.0f, 1120.0f));
        AddBurrower(pTunnel, true);
        pTunnel->m_dwLastStepTime = g_dwGameTime;
        StartDigging(pTunnel);
        Dig(pTunnel, 1000);
        return pTunnel;
    }
    // Break-out steps until done, at most nSteps.
    static void Run(CTunnel* pTunnel, int nSteps)
    {
        for (int i = 0; i < nSteps && pTunnel->m_nBreakOutState != BREAKOUT_DONE; ++i) {
            g_dwGameTime += 300;
            UpdateBreakOut(pTunnel);
        }
    }
};

TEST_F(BreakOut, TheNewEntranceStandsAtTheTargetFacingAlongTheTunnel)
{
    CTunnel* pTunnel = DugTunnel();
    ASSERT_TRUE(pTunnel->m_dwFlags & TUNNEL_DUG);
    RequestBreakOut(pTunnel);
    EXPECT_EQ(BREAKOUT_START, pTunnel->m_nBreakOutState);
    // Without a second model of the kind there is nothing to watch: the door comes next.
    Run(pTunnel, 5);
    EXPECT_EQ(BREAKOUT_DONE, pTunnel->m_nBreakOutState);
    auto* pDoorB = dynamic_cast<CTunnelEntrance*>(pTunnel->DoorB());
    ASSERT_NE(nullptr, pDoorB);
    EXPECT_EQ(m_pEntrance->m_pSpec, pDoorB->m_pSpec);
    EXPECT_EQ(0, pDoorB->m_wPlayer);
    EXPECT_EQ(1000.0f, pDoorB->vPos.x);
    EXPECT_EQ(1120.0f, pDoorB->vPos.z);
    EXPECT_EQ(pTunnel, pDoorB->GetTunnel());
    EXPECT_EQ(pTunnel->m_Sections.m_pLast, pDoorB->GetEndSection());
    // The tunnel runs along +z: atan2(-0, 120) = 0.
    EXPECT_EQ(0.0f, LastSectionHeading(pTunnel));
    EXPECT_EQ(LastSectionHeading(pTunnel), pDoorB->eRot.y);
}

TEST_F(BreakOut, IsRefusedBeforeDiggingIsCompleteAndAfterItWasRequested)
{
    CTunnel* pTunnel = NewTunnel();
    SetDigTarget(pTunnel, Vec3(1000.0f, 0.0f, 1120.0f));
    RequestBreakOut(pTunnel);
    EXPECT_EQ(0, pTunnel->m_bBreakOutRequested);
    pTunnel->m_dwFlags |= TUNNEL_DUG;
    RequestBreakOut(pTunnel);
    EXPECT_EQ(1, pTunnel->m_bBreakOutRequested);
    pTunnel->m_nBreakOutState = BREAKOUT_ANIMATING;
    RequestBreakOut(pTunnel);
    EXPECT_EQ(BREAKOUT_ANIMATING, pTunnel->m_nBreakOutState);
}

TEST_F(BreakOut, ADoorThatCannotBeBornIsTriedAgain)
{
    CTunnel* pTunnel = DugTunnel();
    RequestBreakOut(pTunnel);
    // Every free id of player 0 taken.
    std::vector<CGameObject*> fillers;
    for (uint16_t oi = GetNextObjectId(0); oi != kNoObject; oi = GetNextObjectId(0))
        fillers.push_back(Birth(0, m_anTank[0], 10.0f, 10.0f, oi));
    Run(pTunnel, 5);
    EXPECT_EQ(BREAKOUT_CREATE_DOOR, pTunnel->m_nBreakOutState);
    EXPECT_EQ(nullptr, pTunnel->DoorB());
    RemoveObjectById(fillers.back()->m_oi);
    Run(pTunnel, 1);
    EXPECT_EQ(BREAKOUT_DONE, pTunnel->m_nBreakOutState);
    EXPECT_NE(nullptr, pTunnel->DoorB());
}

TEST_F(BreakOut, ATunnelReadBackWhileTheModelRoseStillMakesItsDoor)
{
    CTunnel* pTunnel = DugTunnel();
    // The model is not saved: a tunnel read in state 2 has none.
    pTunnel->m_bBreakOutRequested = 1;
    pTunnel->m_nBreakOutState = BREAKOUT_ANIMATING;
    pTunnel->m_pBreakOutModel = nullptr;
    Run(pTunnel, 3);
    EXPECT_EQ(BREAKOUT_DONE, pTunnel->m_nBreakOutState);
    EXPECT_NE(nullptr, pTunnel->DoorB());
}

TEST_F(Burrower, TheItemRecordSavesLoadsAndSavesAgainTheSame)
{
    CTunnel* pTunnel = NewTunnel();
    CBurrower_Item* p = AddBurrower(pTunnel, true);
    p->SetDigStart(4321);
    p->m_fDigRate = 1.5f;
    std::vector<uint8_t> first;
    p->Save(first);

    CBurrower_Item copy;
    CRecordReader in(first.data(), first.size());
    ASSERT_TRUE(copy.Load(in, 1, true));
    EXPECT_EQ(0u, in.Left());
    EXPECT_EQ(4321u, copy.m_dwDigStartTime);
    EXPECT_EQ(1.5f, copy.m_fDigRate);
    EXPECT_EQ(TUNNEL_KIND_BURROWER_ITEM, copy.m_nKind);
    // The registry's reader puts the items' serial counter back as the record had it.
    g_nTunnelItemSerial = copy.m_nSerialCounterRead;
    std::vector<uint8_t> second;
    copy.Save(second);
    EXPECT_EQ(first, second);
}

TEST_F(Burrower, ADamagedItemRecordIsRefused)
{
    CTunnel* pTunnel = NewTunnel();
    CBurrower_Item* p = AddBurrower(pTunnel, true);
    std::vector<uint8_t> good;
    p->Save(good);
    const float fNaN = std::nanf("");
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> shortRecord(good.begin(), good.end() - 2);
    std::vector<uint8_t> nanRate = good;
    std::memcpy(nanRate.data() + nanRate.size() - 4, &fNaN, 4);
    std::vector<uint8_t> negativeRate = good;
    const float fNegative = -1.0f;
    std::memcpy(negativeRate.data() + negativeRate.size() - 4, &fNegative, 4);
    for (const Case& c : {Case{"short", shortRecord}, Case{"nan rate", nanRate}, Case{"negative", negativeRate}}) {
        CBurrower_Item copy;
        CRecordReader in(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(copy.Load(in, 1, false)) << c.what;
        EXPECT_EQ(kBurrowerDigRate, copy.m_fDigRate) << c.what;
    }
}

} // namespace
