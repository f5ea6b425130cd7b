// The para-drop plane: the drop run and its zone, the jumps, orders on the ground, the
// units it takes, its record and its checksum.
#include "TransportAircraftWorld.h"
#include "../support/ObjectRecordBytes.h"

#include "match/MatchGlobals.h"
#include "objects/ObjectRecord.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class ParaDropTest : public ::testing::Test, public TransportAircraftWorld {
protected:
    // A plane at (1000, 100, 1000) flying along +z with n soldiers aboard.
    CParaDropPlane* FlyingPlane(int n)
    {
        CParaDropPlane* p = BirthParaDropPlane(0, 1000.0f, 100.0f, 1000.0f);
        p->m_PlaneState = PLANE_FLYING;
        PutAboard(p, n);
        p->m_nUnloadAmount = n;
        return p;
    }

    // The drop ordered at (x, z) as command 24 gives it.
    static void OrderDropAt(CParaDropPlane* p, float x, float z)
    {
        const Vec3 t(x, 0.0f, z);
        p->UnloadAt(&t);
    }

    // The plane moved to v, as its track leaves it.
    static void Place(CParaDropPlane* p, const Vec3& v)
    {
        p->SetPosition(v);
        p->UpdateTransform(0);
    }

    std::vector<CParatrooper*> Paratroopers() const
    {
        std::vector<CParatrooper*> out;
        for (CGameObject* o : g_apObjects)
            if (CParatrooper* t = AsParatrooper(o)) out.push_back(t);
        return out;
    }
};

TEST_F(ParaDropTest, DropRunEndsOneHundredBeyondTheTargetOrReplacesItAhead)
{
    // The plane at z 1000 flies along +z; the run's end lies on the z axis through it.
    struct Case {
        const char* what;
        float fTargetZ;
        float fRunEndZ;
    };
    const Case cases[] = {
        {"100 ahead: nearer than 120, the point 140 ahead is taken", 1100.0f, 1240.0f},
        {"130 ahead: the target itself", 1130.0f, 1230.0f},
        {"150 behind: nearer than 160, the point 140 ahead is taken", 850.0f, 1240.0f},
        {"170 behind: the plane turns to the target itself", 830.0f, 730.0f},
    };
    for (const Case& c : cases) {
        CParaDropPlane* p = FlyingPlane(2);
        OrderDropAt(p, 1000.0f, c.fTargetZ);
        EXPECT_EQ(p->m_CarrierState, CARRIER_SETTING_OUT) << c.what;
        EXPECT_EQ(p->m_bReadyToUnload, 0) << c.what;
        EXPECT_NEAR(p->m_vUnLoad.x, 1000.0f, 0.01f) << c.what;
        EXPECT_NEAR(p->m_vUnLoad.z, c.fRunEndZ, 0.01f) << c.what;
    }
}

TEST_F(ParaDropTest, ZoneGrowsByEighteenForEachPairOfUnits)
{
    CParaDropPlane* p = FlyingPlane(5);
    p->m_vUnLoad = Vec3(1000.0f, 0.0f, 1240.0f);
    struct Case {
        int32_t nAmount;
        float fZone;
    };
    // Integer halves: 4 and 5 units give the same zone.
    for (const Case& c : {Case{0, 160.0f}, Case{1, 160.0f}, Case{4, 196.0f}, Case{5, 196.0f}, Case{10, 250.0f}}) {
        p->m_nUnloadAmount = c.nAmount;
        Place(p, Vec3(1000.0f, 100.0f, 1240.0f - c.fZone));
        EXPECT_TRUE(p->IsInDropZone()) << c.nAmount;
        Place(p, Vec3(1000.0f, 100.0f, 1240.0f - c.fZone - 0.5f));
        EXPECT_FALSE(p->IsInDropZone()) << c.nAmount;
    }
}

TEST_F(ParaDropTest, UnitsJumpOneEvery600MsOnceInTheZoneThenThePlaneCollectsAgain)
{
    CParaDropPlane* p = FlyingPlane(3);
    g_dwGameTime = 10000;
    OrderDropAt(p, 1000.0f, 1100.0f);
    p->RunSlice();  // state 4: the run is flown
    ASSERT_EQ(p->m_CarrierState, CARRIER_UNLOADING);
    // Outside the zone nothing happens, however often the slice runs.
    for (int i = 0; i < 3; ++i) {
        g_dwGameTime += 300;
        p->RunSlice();
    }
    EXPECT_EQ(p->m_nCarrying, 3);
    EXPECT_EQ(p->m_bDropping, 0);

    Place(p, Vec3(1000.0f, 100.0f, 1240.0f - 160.0f));
    g_dwGameTime += 300;
    p->RunSlice();
    EXPECT_EQ(p->m_nCarrying, 2);
    EXPECT_EQ(p->m_bDropping, 1);
    const uint32_t dwFirst = g_dwGameTime;
    // Once begun the drop goes on outside the zone too, each jump strictly after 600 ms.
    Place(p, Vec3(1000.0f, 100.0f, 500.0f));
    g_dwGameTime = dwFirst + 600;
    p->RunSlice();
    EXPECT_EQ(p->m_nCarrying, 2);
    g_dwGameTime = dwFirst + 601;
    p->RunSlice();
    EXPECT_EQ(p->m_nCarrying, 1);
    g_dwGameTime += 601;
    p->RunSlice();
    EXPECT_EQ(p->m_nCarrying, 0);
    EXPECT_EQ(p->m_CarrierState, CARRIER_COLLECTING);
    EXPECT_EQ(p->m_bDropping, 0);
    EXPECT_EQ(p->m_nDeployed, 0);
    EXPECT_EQ(p->m_lWeightInside, 0);

    // Each parachutist stands for its record: the hit points 10, 11, 12 in order.
    const std::vector<CParatrooper*> troopers = Paratroopers();
    ASSERT_EQ(troopers.size(), 3u);
    for (size_t i = 0; i < troopers.size(); ++i) {
        EXPECT_EQ(troopers[i]->m_Carried.m_dwHitPoints, int32_t(10 + i));
        EXPECT_EQ(troopers[i]->m_Carried.nSpecIndex, m_anSoldier[0]);
        EXPECT_EQ(troopers[i]->m_bCreatedSpline, 1);
    }
}

TEST_F(ParaDropTest, AJumperThatCannotBeBornStaysAboard)
{
    CParaDropPlane* p = FlyingPlane(2);
    OrderDropAt(p, 1000.0f, 1100.0f);
    p->RunSlice();
    Place(p, Vec3(1000.0f, 100.0f, 1200.0f));
    // The soldier's unit record is outside the owner's table for a moment: the birth is refused.
    const int nCount = g_anUnitSpecCount[0];
    g_anUnitSpecCount[0] = m_anSoldier[0];
    g_dwGameTime += 1000;
    p->RunSlice();
    EXPECT_EQ(p->m_nCarrying, 2);
    EXPECT_EQ(p->m_nDeployed, 0);
    EXPECT_EQ(p->m_lWeightInside, 4);
    EXPECT_EQ(p->m_CarrierState, CARRIER_UNLOADING);
    EXPECT_TRUE(Paratroopers().empty());
    // The next jump, 600 ms on, succeeds.
    g_anUnitSpecCount[0] = nCount;
    g_dwGameTime += 601;
    p->RunSlice();
    EXPECT_EQ(p->m_nCarrying, 1);
    EXPECT_EQ(Paratroopers().size(), 1u);
}

TEST_F(ParaDropTest, UnloadOrdersOnTheGroundChangeNothing)
{
    CParaDropPlane* p = BirthParaDropPlane(0, 1000.0f, 0.0f, 1000.0f);
    PutAboard(p, 2);
    const Vec3 vBefore = p->vWorldPos;
    p->PrepareUnload();
    OrderDropAt(p, 1000.0f, 1300.0f);
    EXPECT_EQ(p->m_bReadyToUnload, 0);
    EXPECT_EQ(p->m_bUnloadOrdered, 0);
    EXPECT_EQ(p->m_bChoosingUnloadPoint, 0);
    EXPECT_EQ(p->m_CarrierState, CARRIER_COLLECTING);
    EXPECT_EQ(p->m_Navigator.m_path.nSteps, 0);
    EXPECT_EQ(std::memcmp(&vBefore, &p->vWorldPos, sizeof(Vec3)), 0);
}

TEST_F(ParaDropTest, APlayersMoveCancelsTheDropAndTheUnitsStayAboard)
{
    CParaDropPlane* p = FlyingPlane(2);
    OrderDropAt(p, 1000.0f, 1100.0f);
    p->RunSlice();
    ASSERT_EQ(p->m_CarrierState, CARRIER_UNLOADING);
    const Vec3 vElsewhere(1500.0f, 0.0f, 1500.0f);
    p->m_Navigator.MoveTo(&vElsewhere, 0.0f, 10.0f, kCarrierMovePlayer);
    EXPECT_EQ(p->m_CarrierState, CARRIER_COLLECTING);
    EXPECT_EQ(p->m_nCarrying, 2);
}

TEST_F(ParaDropTest, LoadedPlaneGivesTheUnloadCursorOnlyInTheAir)
{
    CParaDropPlane* p = BirthParaDropPlane(0, 1000.0f, 0.0f, 1000.0f);
    PutAboard(p, 1);
    m_Calls.bSelected = true;
    EXPECT_NE(p->GetCursorId(), kCursorCarrierUnload);
    p->m_PlaneState = PLANE_FLYING;
    EXPECT_EQ(p->GetCursorId(), kCursorCarrierUnload);
}

TEST_F(ParaDropTest, RecordSavesLoadsAndSavesAgainIdentically)
{
    CParaDropPlane* a = FlyingPlane(3);
    OrderDropAt(a, 1000.0f, 1100.0f);
    a->m_bDropping = 1;
    a->m_bLoadedTank = 1;
    // Its node waits for a transform update, as every loaded node does.
    a->SetPosition(a->vPos);
    const std::vector<uint8_t> first = SaveOf(a);

    CParaDropPlane* b = BirthParaDropPlane(0, 0.0f, 0.0f, 0.0f);
    CRecordReader in(first.data(), first.size());
    ASSERT_TRUE(b->LoadRecord(in, 1));
    EXPECT_EQ(in.Left(), 0u);
    EXPECT_EQ(b->m_bDropping, 1);
    EXPECT_EQ(b->m_bLoadedTank, 1);
    EXPECT_EQ(b->m_nCarrying, 3);
    EXPECT_EQ(SaveOf(b), first);

    // Each of the two flags of its own enters the checksum.
    b->ComputeChecksum();
    const uint32_t dwLoaded = b->Checksum;
    for (int32_t CParaDropPlane::*pFlag : {&CParaDropPlane::m_bDropping, &CParaDropPlane::m_bLoadedTank}) {
        b->*pFlag = 0;
        b->ComputeChecksum();
        EXPECT_NE(b->Checksum, dwLoaded);
        b->*pFlag = 1;
    }

    // A record cut short anywhere in the plane's own part is refused and changes nothing.
    CParaDropPlane* c = BirthParaDropPlane(0, 0.0f, 0.0f, 0.0f);
    const std::vector<uint8_t> untouched = SaveOf(c);
    for (size_t nCut : {size_t(4), size_t(8), size_t(12)}) {
        CRecordReader cut(first.data(), first.size() - nCut);
        EXPECT_FALSE(c->LoadRecord(cut, 1)) << nCut;
        EXPECT_EQ(SaveOf(c), untouched) << nCut;
    }
}

} // namespace
