// The repair vehicle: the service states on a needy tank, refuelling figures, the candidate
// list and its priorities, the combat settings it switches and puts back, parking, the
// stock yard, and its record.
#include "ServiceTestWorld.h"

#include "Model.h"
#include "units/MineLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>


namespace {

// Runs one service slice.
void Slice(CRepairVehicle* p) { p->UpdateSlice(1); }
// The test world has no landscape to drive on: the vehicle is put where its move ends.
void Arrive(CRepairVehicle* p) { p->m_Navigator.Stop(); }

TEST(RepairVehicle, BornWithItsRatesStocksAndCentre)
{
    ServiceTestWorld world;
    CRepairVehicle* p = world.BirthService(0, 120.0f, 80.0f);
    EXPECT_EQ(p->m_RepairRate, 240);
    EXPECT_EQ(p->m_RefuelRate, 1.5f);
    EXPECT_EQ(p->m_fFuelStocks, 1000.0f);
    EXPECT_EQ(p->m_nAmmoStocks, 20000);
    EXPECT_EQ(p->m_nAmmoCapacity, 20000);
    EXPECT_EQ(p->m_RepairState, REPAIR_IDLE);
    EXPECT_EQ(p->m_oiRepairing, kNoObject);
    EXPECT_EQ(p->m_oiStockYard, kNoObject);
    EXPECT_EQ(p->m_vRepairRadius.x, 120.0f);
    EXPECT_EQ(p->m_vRepairRadius.z, 80.0f);
    EXPECT_EQ(p->m_AttackMode, 2);
    EXPECT_EQ(p->m_AttackStyle, 2);
    EXPECT_EQ(p->m_ArmedState, 0);
}

// A damaged, unfuelled tank short of three rounds beside the vehicle: repaired by the rate
// each slice, rearmed a round a slice, refuelled 1.5 a slice from stocks that lose 1, then
// the vehicle finishes and heads back to its centre.
TEST(RepairVehicle, ServesADamagedUnfuelledTankStateByState)
{
    ServiceTestWorld world;
    CRepairVehicle* pVehicle = world.BirthService(0, 100.0f, 100.0f);
    CArmed* pTank = world.BirthTank(0, 104.0f, 100.0f, 100, 1000, 3, 3.0f);
    ASSERT_TRUE(pVehicle->StartService(pTank, true));
    EXPECT_EQ(pVehicle->m_RepairState, REPAIR_APPROACH);
    EXPECT_EQ(pVehicle->m_vRepairRadius.x, 104.0f);
    EXPECT_TRUE(pVehicle->IsMovingState());
    Slice(pVehicle);  // still driving
    EXPECT_EQ(pVehicle->m_RepairState, REPAIR_APPROACH);
    Arrive(pVehicle);

    struct Row {
        int32_t nState;
        uint32_t dwHit;
        int nRounds;
        float fGuzzled;
        float fStocks;
        int32_t nAmmo;
    };
    const int nFull = pTank->m_apWeapons[0]->m_nMaxRounds;
    const Row rows[] = {
        {REPAIR_REPAIR, 340, nFull - 3, 3.0f, 1000.0f, 20000},  // approach, aim and the first repair at once
        {REPAIR_REPAIR, 580, nFull - 3, 3.0f, 1000.0f, 20000},
        {REPAIR_REPAIR, 820, nFull - 3, 3.0f, 1000.0f, 20000},
        {REPAIR_REARM, 1000, nFull - 3, 3.0f, 1000.0f, 20000},  // capped at the maximum
        {REPAIR_REARM, 1000, nFull - 2, 3.0f, 1000.0f, 19990},  // a round costs its shell's 10
        {REPAIR_REARM, 1000, nFull - 1, 3.0f, 1000.0f, 19980},
        {REPAIR_REFUEL, 1000, nFull, 3.0f, 1000.0f, 19970},
        {REPAIR_REFUEL, 1000, nFull, 1.5f, 999.0f, 19970},
        {REPAIR_FINISH, 1000, nFull, 0.0f, 998.0f, 19970},
        {REPAIR_IDLE, 1000, nFull, 0.0f, 998.0f, 19970},
    };
    int nSlice = 0;
    for (const Row& r : rows) {
        Slice(pVehicle);
        ++nSlice;
        EXPECT_EQ(pVehicle->m_RepairState, r.nState) << "slice " << nSlice;
        EXPECT_EQ(pTank->m_dwCurrentHitPoints, r.dwHit) << "slice " << nSlice;
        EXPECT_EQ(pTank->m_apWeapons[0]->m_nRounds, r.nRounds) << "slice " << nSlice;
        EXPECT_EQ(pTank->m_fFuelGuzzled, r.fGuzzled) << "slice " << nSlice;
        EXPECT_EQ(pVehicle->m_fFuelStocks, r.fStocks) << "slice " << nSlice;
        EXPECT_EQ(pVehicle->m_nAmmoStocks, r.nAmmo) << "slice " << nSlice;
    }
    EXPECT_EQ(pVehicle->m_oiRepairing, kNoObject);
    EXPECT_TRUE(pVehicle->IsMovingState());  // back to the centre
    // Sparks: green while repairing, red while rearming, blue while refuelling; the tank is
    // shown, so every working slice sparks.
    std::vector<uint32_t> colours;
    for (const SparkCall& s : world.m_Sparks) colours.push_back(s.dwColour);
    const std::vector<uint32_t> expected = {0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00, 0xFF0000,
                                            0xFF0000, 0xFF0000, 0x1919FF, 0x1919FF};
    EXPECT_EQ(colours, expected);
}

// A model with one named point, as the starter models carry "t1" and "m1".
std::unique_ptr<C3DModel> ModelWithPoint(const char* pszPoint, const Vec3& v)
{
    auto p = std::make_unique<C3DModel>();
    CNamedPoint point = {};
    std::snprintf(point.m_szName, sizeof point.m_szName, "%s", pszPoint);
    point.m_vPosition = v;
    p->m_Points.push_back(point);
    p->m_dwFlags |= MODELF_POINTS;
    const Vec3 vMin(-2.0f, 0.0f, -3.0f), vMax(2.0f, 4.0f, 3.0f);
    p->SetBounds(&vMin, &vMax);
    return p;
}

// With its crane at "t1" and arm at "m1", the vehicle turns the crane towards a target at
// its side before it works, and the crane faces it afterwards.
TEST(RepairVehicle, CraneAndArmTurnTowardsTheTarget)
{
    // The models and records outlive the world and its objects.
    const std::unique_ptr<C3DModel> pBody = ModelWithPoint("t1", Vec3(0.0f, 4.0f, -1.0f));
    const std::unique_ptr<C3DModel> pCrane = ModelWithPoint("m1", Vec3(0.0f, 1.0f, 2.0f));
    const std::unique_ptr<C3DModel> pArm = ModelWithPoint("tip", Vec3());
    WeaponRecord crane;
    crane.pModel = pCrane.get();
    WeaponRecord arm;
    arm.pModel = pArm.get();
    arm.nSpecial = ServiceTestWorld::kRateBase;
    ServiceTestWorld world;
    const int nSpec = world.AddSpec(0, kTypeRepairVehicle, 500);
    UnitSpec& spec = g_aUnitSpecs[0][nSpec];
    spec.pModel = pBody.get();
    spec.apWeapons[0] = &crane;
    spec.apWeapons[1] = &arm;
    CRepairVehicle* pVehicle = world.BirthUnit<CRepairVehicle>(0, nSpec, 100.0f, 100.0f, 0);
    ASSERT_NE(pVehicle->m_pTurretPart, nullptr);
    ASSERT_NE(pVehicle->m_pArmPart, nullptr);
    EXPECT_EQ(pVehicle->m_pTurretPart->pParent, pVehicle);
    EXPECT_EQ(pVehicle->m_pArmPart->pParent, pVehicle->m_pTurretPart);
    EXPECT_EQ(pVehicle->m_pTurretPart->vPos.y, 4.0f);
    EXPECT_EQ(pVehicle->m_pTurretPart->vPos.z, -1.0f);
    EXPECT_EQ(pVehicle->m_pArmPart->vPos.z, 2.0f);
    EXPECT_EQ(pVehicle->m_pArmPart->m_wPlayer, 0);

    for (float fSide : {30.0f, -30.0f}) {
        CArmed* pTank = world.BirthTank(0, 100.0f + fSide, 100.0f, 100, 1000, 0, 0.0f);
        ASSERT_TRUE(pVehicle->StartService(pTank, false));
        Arrive(pVehicle);
        Slice(pVehicle);
        EXPECT_EQ(pVehicle->m_RepairState, REPAIR_AIM) << fSide;
        Slice(pVehicle);
        EXPECT_EQ(pVehicle->m_RepairState, REPAIR_REPAIR) << fSide;
        pVehicle->UpdateTransformTree();
        const float fLeft = pVehicle->m_pTurretPart->m_Navigator.GetBearingTo(&pTank->vWorldPos);
        EXPECT_LT(std::fabs(fLeft), 0.035f) << fSide;
        pVehicle->m_Navigator.AcceptsStopOrder();
        EXPECT_EQ(pVehicle->m_RepairState, REPAIR_IDLE) << fSide;
    }
}

TEST(RepairVehicle, RefuelStocksShrinkByTheWholePartOfTheRate)
{
    struct Case {
        float fStocks;
        float fStocksAfter;
    };
    const Case cases[] = {
        {1000.0f, 999.0f},  // 1.5 rounds down to 1
        {1.0f, 0.0f},
        {0.5f, 0.5f},       // below 1 the stock no longer shrinks, the target still gains 1.5
    };
    for (const Case& c : cases) {
        ServiceTestWorld world;
        CRepairVehicle* pVehicle = world.BirthService(0, 100.0f, 100.0f);
        CArmed* pTank = world.BirthTank(0, 104.0f, 100.0f, 1000, 1000, 0, 9.0f);
        pVehicle->m_fFuelStocks = c.fStocks;
        ASSERT_TRUE(pVehicle->StartService(pTank, false));
        pVehicle->m_RepairState = REPAIR_REFUEL;
        Slice(pVehicle);
        EXPECT_EQ(pTank->m_fFuelGuzzled, 7.5f) << c.fStocks;
        EXPECT_EQ(pVehicle->m_fFuelStocks, c.fStocksAfter) << c.fStocks;
        EXPECT_EQ(pVehicle->m_RepairState, REPAIR_REFUEL) << c.fStocks;
    }
}

// A mine layer's placed mines come back one a slice at the ammunition they weigh.
TEST(RepairVehicle, MineLayerGetsItsMinesBack)
{
    ServiceTestWorld world;
    CRepairVehicle* pVehicle = world.BirthService(0, 100.0f, 100.0f);
    CMineLayer* pLayer = world.BirthUnit<CMineLayer>(0, world.AddSpec(0, kTypeMineLayer, 100), 104.0f, 100.0f, 0);
    pLayer->Time_Last_AI = 1;
    pLayer->m_usMinesPlaced = 2;
    ASSERT_TRUE(pVehicle->NeedsService(pLayer->m_oi));
    ASSERT_TRUE(pVehicle->StartService(pLayer, false));
    Arrive(pVehicle);
    const int32_t states[] = {REPAIR_REARM, REPAIR_REARM, REPAIR_REFUEL, REPAIR_FINISH};
    const int32_t stocks[] = {20000, 19800, 19600, 19600};
    for (size_t i = 0; i < 4; ++i) {
        Slice(pVehicle);
        EXPECT_EQ(pVehicle->m_RepairState, states[i]) << i;
        EXPECT_EQ(pVehicle->m_nAmmoStocks, stocks[i]) << i;
    }
    EXPECT_EQ(pLayer->m_usMinesPlaced, 0);
    EXPECT_FALSE(pVehicle->NeedsService(pLayer->m_oi));
}

TEST(RepairVehicle, KindsItServes)
{
    ServiceTestWorld world;
    CRepairVehicle* pVehicle = world.BirthService(0, 100.0f, 100.0f);
    struct Case {
        uint32_t dwType;
        bool bServed;
    };
    const Case cases[] = {
        {0xAA01, true},  {0x60107, true}, {0x80202, false}, {0x80201, false},
        {0x18A05, true}, {0x19A01, true}, {0x10A01, false},
    };
    for (const Case& c : cases) {
        CGameObject* p = world.BirthTarget(0, int32_t(c.dwType), 110.0f, 100.0f);
        p->m_dwCurrentHitPoints = 1;
        EXPECT_EQ(pVehicle->CanServiceKind(p), c.bServed) << std::hex << c.dwType;
        EXPECT_EQ(pVehicle->NeedsService(p->m_oi), c.bServed) << std::hex << c.dwType;
    }
    // Another player's damaged unit is never his to serve, nor one that needs nothing.
    CGameObject* pRival = world.BirthTarget(1, 0xAA01, 110.0f, 100.0f);
    pRival->m_dwCurrentHitPoints = 1;
    EXPECT_FALSE(pVehicle->NeedsService(pRival->m_oi));
    CGameObject* pWhole = world.BirthTarget(0, 0xAA01, 110.0f, 100.0f);
    EXPECT_FALSE(pVehicle->StartService(pWhole, true));
    EXPECT_EQ(pVehicle->m_RepairState, REPAIR_IDLE);
}

// The reveal sweep lists the owner's stopped, needy units near the centre.
TEST(RepairVehicle, CandidatesFromTheRevealSweep)
{
    ServiceTestWorld world;
    CRepairVehicle* pVehicle = world.BirthService(0, 100.0f, 100.0f);
    const auto damaged = [&](int nPlayer, int32_t nType, float x, float z) {
        CGameObject* p = world.BirthTarget(nPlayer, nType, x, z);
        p->m_dwCurrentHitPoints = 50;
        return p;
    };
    CGameObject* pNear = damaged(0, 0xAA01, 150.0f, 120.0f);
    CGameObject* pFar = damaged(0, 0xAA01, 100.0f, 290.0f);
    CGameObject* pDiagonal = damaged(0, 0xAA01, 290.0f, 290.0f);  // 190 + 190 - 95 = 285 from the centre
    CGameObject* pMoving = damaged(0, 0xAA01, 120.0f, 120.0f);
    pMoving->State = STATE_MOVING;
    CGameObject* pOtherVehicle = damaged(0, kTypeRepairVehicle, 130.0f, 130.0f);
    CGameObject* pWhole = world.BirthTarget(0, 0xAA01, 140.0f, 140.0f);
    CGameObject* pRival = damaged(1, 0xAA01, 140.0f, 150.0f);
    pVehicle->RevealSquare(0, 0);
    std::vector<uint16_t> listed;
    for (const AutoRepairEntry& e : pVehicle->m_pAutoRepairList) listed.push_back(e.oi);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<uint16_t>{pNear->m_oi, pFar->m_oi, pDiagonal->m_oi}));
    EXPECT_EQ(pVehicle->m_nAutoRepairList, 3);
    (void)pOtherVehicle;
    (void)pWhole;
    (void)pRival;
    // A second sweep lists nothing twice; the list never grows past five.
    for (int i = 0; i < 4; ++i) damaged(0, 0xAA01, 110.0f + float(i), 105.0f);
    pVehicle->RevealSquare(0, 0);
    EXPECT_EQ(pVehicle->m_nAutoRepairList, kMaxAutoRepairEntries);
    // The centre decides the reach: far from it nothing is listed.
    pVehicle->m_pAutoRepairList.clear();
    pVehicle->m_nAutoRepairList = 0;
    pVehicle->m_vRepairRadius = Vec3(2000.0f, 0.0f, 2000.0f);
    pVehicle->RevealSquare(0, 0);
    EXPECT_EQ(pVehicle->m_nAutoRepairList, 0);
}

TEST(RepairVehicle, ParkedOrRestockingItCollectsNothing)
{
    const int32_t states[] = {REPAIR_PARKED, REPAIR_SEEK_YARD, REPAIR_WAIT_ENTER, REPAIR_RESTOCK, REPAIR_LEAVE_YARD};
    for (int32_t nState : states) {
        ServiceTestWorld world;
        CRepairVehicle* pVehicle = world.BirthService(0, 100.0f, 100.0f);
        world.BirthTarget(0, 0xAA01, 110.0f, 100.0f)->m_dwCurrentHitPoints = 1;
        pVehicle->m_RepairState = nState;
        pVehicle->RevealSquare(0, 0);
        EXPECT_EQ(pVehicle->m_nAutoRepairList, 0) << nState;
    }
}

// With two or more candidates the neediest and nearest comes first; a unit whose kind has
// no fuel capacity counts as 1.1 and never divides by zero.
TEST(RepairVehicle, ChoosesByNeedAndDistance)
{
    ServiceTestWorld world;
    CRepairVehicle* pVehicle = world.BirthService(0, 100.0f, 100.0f);
    CArmed* pLight = world.BirthTank(0, 200.0f, 100.0f, 900, 1000, 0, 0.0f);     // 0.9 x 100 = 90
    CArmed* pHeavy = world.BirthTank(0, 300.0f, 100.0f, 200, 1000, 0, 0.0f);     // 0.2 x 200 = 40
    CArmed* pDry = world.BirthTank(0, 160.0f, 100.0f, 1000, 1000, 0, 5.0f, 0);   // no capacity: 1.1 x 60 = 66
    pDry->m_dwCurrentHitPoints = 999;                                            // 0.999 x 60
    DesignRecord design;
    for (CArmed* p : {pLight, pHeavy, pDry}) g_aUnitSpecs[0][p->m_pSpec->nIndex].pDesign = &design;
    pVehicle->m_pAutoRepairList = {{pLight->m_oi, -1.0f}, {pHeavy->m_oi, -1.0f}, {pDry->m_oi, -1.0f}};
    pVehicle->m_nAutoRepairList = 3;
    pVehicle->ChooseNextTarget();
    EXPECT_EQ(pVehicle->m_oiRepairing, pHeavy->m_oi);
    ASSERT_EQ(pVehicle->m_nAutoRepairList, 2);
    EXPECT_EQ(pVehicle->m_pAutoRepairList[0].oi, pDry->m_oi);
    EXPECT_FALSE(std::isnan(pVehicle->m_pAutoRepairList[0].fPriority));
    EXPECT_NEAR(pVehicle->m_pAutoRepairList[0].fPriority, 59.94f, 0.01f);
    EXPECT_EQ(pVehicle->m_pAutoRepairList[1].oi, pLight->m_oi);
    for (CArmed* p : {pLight, pHeavy, pDry}) g_aUnitSpecs[0][p->m_pSpec->nIndex].pDesign = nullptr;
}

TEST(RepairVehicle, OneCandidateIsServedWhereverItMoved)
{
    ServiceTestWorld world;
    CRepairVehicle* pVehicle = world.BirthService(0, 100.0f, 100.0f);
    CArmed* pGone = world.BirthTank(0, 1500.0f, 100.0f, 10, 1000, 0, 0.0f);
    pVehicle->m_pAutoRepairList = {{pGone->m_oi, -1.0f}};
    pVehicle->m_nAutoRepairList = 1;
    pVehicle->ChooseNextTarget();
    EXPECT_EQ(pVehicle->m_oiRepairing, pGone->m_oi);
    EXPECT_EQ(pVehicle->m_RepairState, REPAIR_APPROACH);

    // With two, the far one is dropped: stale entries sort first and go one per slice.
    ServiceTestWorld world2;
    CRepairVehicle* pSecond = world2.BirthService(0, 100.0f, 100.0f);
    CArmed* pFar = world2.BirthTank(0, 1500.0f, 100.0f, 10, 1000, 0, 0.0f);
    CArmed* pNear = world2.BirthTank(0, 150.0f, 100.0f, 10, 1000, 0, 0.0f);
    pSecond->m_pAutoRepairList = {{pNear->m_oi, -1.0f}, {pFar->m_oi, -1.0f}};
    pSecond->m_nAutoRepairList = 2;
    pSecond->ChooseNextTarget();
    EXPECT_EQ(pSecond->m_RepairState, REPAIR_IDLE);
    EXPECT_EQ(pSecond->m_oiRepairing, kNoObject);
    ASSERT_EQ(pSecond->m_nAutoRepairList, 1);
    EXPECT_EQ(pSecond->m_pAutoRepairList[0].oi, pNear->m_oi);
}

TEST(RepairVehicle, ABusyRepairVehicleIsSkipped)
{
    ServiceTestWorld world;
    CRepairVehicle* pVehicle = world.BirthService(0, 100.0f, 100.0f);
    CRepairVehicle* pOther = world.BirthService(0, 120.0f, 100.0f);
    pOther->m_dwCurrentHitPoints = 10;
    pOther->m_RepairState = REPAIR_REARM;
    pVehicle->m_pAutoRepairList = {{pOther->m_oi, -1.0f}};
    pVehicle->m_nAutoRepairList = 1;
    pVehicle->ChooseNextTarget();
    EXPECT_EQ(pVehicle->m_RepairState, REPAIR_IDLE);
    EXPECT_EQ(pVehicle->m_oiRepairing, kNoObject);
    EXPECT_EQ(pVehicle->m_nAutoRepairList, 0);
}

TEST(RepairVehicle, AnEmptyStockSendsItRestockingOnlyWhenIdle)
{
    struct Case {
        int32_t nAmmo;
        float fFuel;
        int32_t nState;
    };
    const Case cases[] = {
        {0, 500.0f, REPAIR_SEEK_YARD},
        {500, 0.0f, REPAIR_SEEK_YARD},
        {500, 500.0f, REPAIR_IDLE},
    };
    for (const Case& c : cases) {
        ServiceTestWorld world;
        CRepairVehicle* pVehicle = world.BirthService(0, 100.0f, 100.0f);
        pVehicle->m_nAmmoStocks = c.nAmmo;
        pVehicle->m_fFuelStocks = c.fFuel;
        pVehicle->ChooseNextTarget();
        EXPECT_EQ(pVehicle->m_RepairState, c.nState) << c.nAmmo << " " << c.fFuel;
    }
}

// The vehicle restocks at a yard that runs dry: it takes what is there and is released.
TEST(RepairVehicle, AnEmptyStockYardReleasesIt)
{
    ServiceTestWorld world;
    CRepairVehicle* pVehicle = world.BirthService(0, 100.0f, 100.0f);
    CPlantVariant* pYard = world.AddStockYard(0, 400.0f, 100.0f, 150);
    pVehicle->m_nAmmoStocks = 0;
    pVehicle->m_fFuelStocks = 900.0f;
    pVehicle->m_dwCurrentHitPoints = 5;

    Slice(pVehicle);  // idle: a stock is empty
    EXPECT_EQ(pVehicle->m_RepairState, REPAIR_SEEK_YARD);
    Slice(pVehicle);  // the nearest yard with ammunition: queue there
    EXPECT_EQ(pVehicle->m_RepairState, REPAIR_WAIT_ENTER);
    EXPECT_EQ(pVehicle->m_oiStockYard, pYard->m_oi);
    EXPECT_EQ(AttackTestWorld::Queue(pYard), std::vector<uint16_t>{pVehicle->m_oi});
    Slice(pVehicle);
    EXPECT_EQ(pVehicle->m_RepairState, REPAIR_WAIT_ENTER);
    AttackTestWorld::PutInside(pVehicle, pYard);
    Slice(pVehicle);
    EXPECT_EQ(pVehicle->m_RepairState, REPAIR_RESTOCK);

    Slice(pVehicle);  // repaired in full; 120 rounds' worth (work rate 1) and no fuel
    EXPECT_EQ(pVehicle->m_dwCurrentHitPoints, pVehicle->m_dwMaxHitPoints);
    EXPECT_EQ(pVehicle->m_nAmmoStocks, 120);
    EXPECT_EQ(pVehicle->m_fFuelStocks, 900.0f);
    EXPECT_EQ(pVehicle->m_RepairState, REPAIR_RESTOCK);
    Slice(pVehicle);  // the last 30
    EXPECT_EQ(pVehicle->m_nAmmoStocks, 150);
    EXPECT_EQ(pVehicle->m_RepairState, REPAIR_RESTOCK);
    Slice(pVehicle);  // nothing left: released with what it holds
    EXPECT_EQ(pVehicle->m_RepairState, REPAIR_LEAVE_YARD);
    EXPECT_TRUE(pYard->m_Waiting.empty());
    Slice(pVehicle);
    EXPECT_EQ(pVehicle->m_RepairState, REPAIR_LEAVE_YARD);
    pVehicle->m_oiContainedBy = kNoObject;
    Slice(pVehicle);
    EXPECT_EQ(pVehicle->m_RepairState, REPAIR_IDLE);
    EXPECT_EQ(pVehicle->m_oiStockYard, kNoObject);
}

TEST(RepairVehicle, WithoutAYardItIdlesAndAsksAgain)
{
    ServiceTestWorld world;
    CRepairVehicle* pVehicle = world.BirthService(0, 100.0f, 100.0f);
    world.AddStockYard(0, 400.0f, 100.0f, 0);  // no ammunition: not a yard to go to
    pVehicle->m_nAmmoStocks = 0;
    for (int i = 0; i < 4; ++i) {
        Slice(pVehicle);
        EXPECT_EQ(pVehicle->m_RepairState, i % 2 == 0 ? REPAIR_SEEK_YARD : REPAIR_IDLE) << i;
    }
}

TEST(RepairVehicle, StockYardOrder)
{
    ServiceTestWorld world;
    CRepairVehicle* pVehicle = world.BirthService(0, 100.0f, 100.0f);
    CGameObject* pYard = world.AddStockYard(0, 400.0f, 100.0f, 10);
    CGameObject* pTank = world.BirthTarget(0, 0xAA01, 300.0f, 100.0f);
    // Full in all three respects: nothing happens.
    pVehicle->SetStockYard(pYard->m_oi);
    EXPECT_EQ(pVehicle->m_RepairState, REPAIR_IDLE);
    // Not a stock yard: nothing happens.
    pVehicle->m_nAmmoStocks = 5;
    pVehicle->SetStockYard(pTank->m_oi);
    EXPECT_EQ(pVehicle->m_RepairState, REPAIR_IDLE);
    pVehicle->m_pAutoRepairList = {{pTank->m_oi, -1.0f}};
    pVehicle->m_nAutoRepairList = 1;
    pVehicle->SetStockYard(pYard->m_oi);
    EXPECT_EQ(pVehicle->m_RepairState, REPAIR_SEEK_YARD);
    EXPECT_EQ(pVehicle->m_oiStockYard, pYard->m_oi);
    EXPECT_EQ(pVehicle->m_nAutoRepairList, 0);
}

// A move order in state 2 takes the vehicle off the queue while the state stays; in
// state 1 nothing is left and the next step queues it again.
TEST(RepairVehicle, MoveOrderWhileRestocking)
{
    ServiceTestWorld world;
    CRepairVehicle* pVehicle = world.BirthService(0, 100.0f, 100.0f);
    CPlantVariant* pYard = world.AddStockYard(0, 400.0f, 100.0f, 10);
    pVehicle->m_nAmmoStocks = 0;
    pVehicle->SetStockYard(pYard->m_oi);
    Slice(pVehicle);
    ASSERT_EQ(pVehicle->m_RepairState, REPAIR_WAIT_ENTER);
    const Vec3 vTo(600.0f, 0.0f, 600.0f);
    pVehicle->m_Navigator.MoveTo(&vTo, 0.0f, 10.0f, 1);
    EXPECT_EQ(pVehicle->m_RepairState, REPAIR_WAIT_ENTER);
    EXPECT_TRUE(pYard->m_Waiting.empty());
    EXPECT_EQ(pVehicle->m_vRepairRadius.x, 600.0f);
}

// An armed target's combat settings are switched to (2, 2, 0) for the service and put
// back at its end; (2, 2, 0) and (2, 2, 1) are left alone.
TEST(RepairVehicle, CombatSettingsSwitchedAndPutBack)
{
    struct Case {
        int32_t nMode, nStance, nState;
        bool bSwitched;
    };
    const Case cases[] = {
        {2, 2, 0, false},
        {2, 2, 1, false},
        {1, 2, 0, true},
        {2, 0, 0, true},
        {2, 2, 3, true},
    };
    for (const Case& c : cases) {
        ServiceTestWorld world;
        CRepairVehicle* pVehicle = world.BirthService(0, 100.0f, 100.0f);
        CArmed* pTank = world.BirthTank(0, 104.0f, 100.0f, 100, 1000, 0, 0.0f);
        pTank->AM = c.nMode;
        pTank->m_nStance = c.nStance;
        pTank->m_nAttackState = c.nState;
        ASSERT_TRUE(pVehicle->StartService(pTank, false));
        Arrive(pVehicle);
        Slice(pVehicle);
        ASSERT_EQ(pVehicle->m_RepairState, REPAIR_REPAIR);
        EXPECT_EQ(pVehicle->m_bSetArmedStates, c.bSwitched ? 1 : 0) << c.nMode << c.nStance << c.nState;
        if (c.bSwitched) {
            EXPECT_EQ(pTank->AM, 2);
            EXPECT_EQ(pTank->m_nStance, 2);
            EXPECT_EQ(pTank->m_nAttackState, 0);
        }
        pVehicle->m_Navigator.AcceptsStopOrder();  // the cancel order finishes the service
        EXPECT_EQ(pVehicle->m_RepairState, REPAIR_IDLE);
        EXPECT_EQ(pTank->AM, c.nMode);
        EXPECT_EQ(pTank->m_nStance, c.nStance);
        EXPECT_EQ(pTank->m_nAttackState, c.nState) << c.nMode << c.nStance << c.nState;
        EXPECT_EQ(pVehicle->m_AttackMode, 2);
        EXPECT_EQ(pVehicle->m_bSetArmedStates, 0);
    }
}

TEST(RepairVehicle, ParkingAndLeavingIt)
{
    ServiceTestWorld world;
    CRepairVehicle* pVehicle = world.BirthService(0, 100.0f, 100.0f);
    world.BirthTarget(0, 0xAA01, 110.0f, 100.0f)->m_dwCurrentHitPoints = 1;
    pVehicle->ResetService(true);
    EXPECT_EQ(pVehicle->m_RepairState, REPAIR_PARKED);
    EXPECT_FALSE(pVehicle->IsBusy());
    pVehicle->RevealSquare(0, 0);
    EXPECT_EQ(pVehicle->m_nAutoRepairList, 0);
    const Vec3 vTo(300.0f, 0.0f, 300.0f);
    pVehicle->m_Navigator.MoveTo(&vTo, 0.0f, 10.0f, 2);  // not a player's order: still parked
    EXPECT_EQ(pVehicle->m_RepairState, REPAIR_PARKED);
    pVehicle->m_Navigator.MoveTo(&vTo, 0.0f, 10.0f, 1);
    EXPECT_EQ(pVehicle->m_RepairState, REPAIR_IDLE);
    EXPECT_EQ(pVehicle->m_vRepairRadius.z, 300.0f);
    // Without parking (a tunnel), the centre becomes its own position.
    pVehicle->ResetService(false);
    EXPECT_EQ(pVehicle->m_RepairState, REPAIR_IDLE);
    EXPECT_EQ(pVehicle->m_vRepairRadius.x, pVehicle->vWorldPos.x);
}

TEST(RepairVehicle, TargetGoneMidService)
{
    ServiceTestWorld world;
    CRepairVehicle* pVehicle = world.BirthService(0, 100.0f, 100.0f);
    CArmed* pTank = world.BirthTank(0, 104.0f, 100.0f, 100, 1000, 0, 0.0f);
    ASSERT_TRUE(pVehicle->StartService(pTank, false));
    Arrive(pVehicle);
    Slice(pVehicle);
    ASSERT_EQ(pVehicle->m_RepairState, REPAIR_REPAIR);
    pVehicle->OnObjectRemoved(pTank);
    EXPECT_EQ(pVehicle->m_RepairState, REPAIR_IDLE);
    EXPECT_EQ(pVehicle->m_oiRepairing, kNoObject);
}

// The record: save, load into a fresh vehicle, save again gives the same bytes and the
// same checksum.
TEST(RepairVehicle, RecordRoundTrip)
{
    ServiceTestWorld world;
    CRepairVehicle* pVehicle = world.BirthService(0, 100.0f, 100.0f);
    CGameObject* pYard = world.AddStockYard(0, 400.0f, 100.0f, 10);
    pVehicle->m_vRepairRadius = Vec3(11.5f, 2.0f, -7.25f);
    pVehicle->m_RepairState = REPAIR_REARM;
    pVehicle->m_oiRepairing = 77;
    pVehicle->m_fFuelStocks = 123.5f;
    pVehicle->m_nAmmoStocks = 4321;
    pVehicle->m_oiStockYard = pYard->m_oi;
    pVehicle->m_AttackMode = 1;
    pVehicle->m_AttackStyle = 0;
    pVehicle->m_ArmedState = 3;
    pVehicle->m_bSetArmedStates = 1;
    pVehicle->m_pAutoRepairList = {{12, 3.5f}, {13, -1.0f}};
    pVehicle->m_nAutoRepairList = 2;
    const std::vector<uint8_t> bytes = SaveOf(pVehicle);

    CRepairVehicle* pCopy = world.BirthService(0, 900.0f, 900.0f);
    ASSERT_TRUE(LoadInto(pCopy, bytes));
    EXPECT_EQ(SaveOf(pCopy), bytes);
    EXPECT_EQ(pCopy->m_nAutoRepairList, 2);
    EXPECT_EQ(pCopy->m_pAutoRepairList[1].oi, 13);
    EXPECT_EQ(pCopy->m_RepairState, REPAIR_REARM);
    // Loading its own record back over changed fields gives the checksum of the first
    // load (the moving unit's own part is compared from a load on, as it is for any unit).
    ASSERT_TRUE(LoadInto(pVehicle, bytes));
    pVehicle->ComputeChecksum();
    const uint32_t dwChecksum = pVehicle->Checksum;
    pVehicle->m_nAmmoStocks = 1;
    pVehicle->m_pAutoRepairList.clear();
    pVehicle->m_nAutoRepairList = 0;
    ASSERT_TRUE(LoadInto(pVehicle, bytes));
    pVehicle->ComputeChecksum();
    EXPECT_EQ(pVehicle->Checksum, dwChecksum);
}

// Damaged records are refused whole and change nothing.
TEST(RepairVehicle, DamagedRecordsRefused)
{
    ServiceTestWorld world;
    CRepairVehicle* pVehicle = world.BirthService(0, 100.0f, 100.0f);
    pVehicle->m_pAutoRepairList = {{12, 3.5f}};
    pVehicle->m_nAutoRepairList = 1;
    const std::vector<uint8_t> good = SaveOf(pVehicle);
    // The service fields sit at the end: list entry (8), the four settings, ... The count
    // of the list lies 4 + 4 + 4 + 4 + 2 + 4 + 4 x 4 + 8 bytes from the end.
    const size_t nTail = 8 + 16 + 4 + 2 + 4 + 4 + 4 + 4;  // entry, settings, rate, yard, ammo, fuel, refuel, count
    const size_t nCountAt = good.size() - nTail;
    const size_t nStateAt = nCountAt - 2 - 4;
    const auto with = [&](size_t nAt, int32_t nValue) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; ++i) b[nAt + size_t(i)] = uint8_t(uint32_t(nValue) >> (8 * i));
        return b;
    };
    struct Case {
        const char* pszWhat;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"count 6", with(nCountAt, 6)},
        {"count -1", with(nCountAt, -1)},
        {"count past the data", with(nCountAt, 2)},
        {"state 12", with(nStateAt, 12)},
        {"state -1", with(nStateAt, -1)},
        {"centre no number", with(nStateAt - 12, 0x7FC00000)},
        {"fuel stocks infinite", with(nCountAt + 8, 0x7F800000)},
        {"short", std::vector<uint8_t>(good.begin(), good.end() - 3)},
    };
    CRepairVehicle* pTarget = world.BirthService(0, 500.0f, 500.0f);
    pTarget->m_nAmmoStocks = 77;
    const std::vector<uint8_t> before = SaveOf(pTarget);
    for (const Case& c : cases) {
        CRecordReader in(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(pTarget->LoadRecord(in, 1) && in.Left() == 0) << c.pszWhat;
        EXPECT_EQ(SaveOf(pTarget), before) << c.pszWhat;
    }
}

TEST(RepairVehicle, CursorOverWhatItCouldServe)
{
    ServiceTestWorld world;
    CRepairVehicle* pVehicle = world.BirthService(0, 100.0f, 100.0f);
    CGameObject* pDamaged = world.BirthTarget(0, 0xAA01, 110.0f, 100.0f);
    pDamaged->m_dwCurrentHitPoints = 1;
    CGameObject* pWhole = world.BirthTarget(0, 0xAA01, 120.0f, 100.0f);
    EXPECT_EQ(pVehicle->GetCursorIdFor(pDamaged), kCursorServiceAt);
    EXPECT_EQ(pVehicle->GetCursorIdFor(pWhole), pVehicle->CMoveable::GetCursorIdFor(pWhole));
    EXPECT_NE(pVehicle->GetCursorIdFor(pWhole), kCursorServiceAt);
}

TEST(RepairVehicle, ADamagedUnitDrivesToTheVehiclesServicePosition)
{
    ServiceTestWorld world;
    CRepairVehicle* pVehicle = world.BirthService(0, 100.0f, 100.0f);
    pVehicle->m_vRepairRadius = Vec3(50.0f, 0.0f, 60.0f);
    CArmed* pTank = world.BirthTank(0, 300.0f, 100.0f, 10, 1000, 0, 0.0f);
    pTank->m_nServiceThreshold = 50;
    pTank->UpdateService();
    EXPECT_EQ(pTank->m_nServiceState, SERVICE_DRIVING);
    EXPECT_EQ(pTank->m_oiServiceTarget, pVehicle->m_oi);
    const CPath& path = pTank->m_Navigator.m_path;
    ASSERT_GT(path.nSteps, 0);
    EXPECT_EQ(path.pSteps[path.nSteps - 1].vPos.x, 50.0f);
    EXPECT_EQ(path.pSteps[path.nSteps - 1].vPos.z, 60.0f);
    EXPECT_EQ(pVehicle->CarriedBlastSum(), 10 * 1000 + 20000);
    EXPECT_EQ(pVehicle->m_RepairState, REPAIR_IDLE);
    pVehicle->m_nAmmoStocks = 0;
    pVehicle->ResetService(true);
    EXPECT_EQ(pVehicle->m_RepairState, REPAIR_PARKED);
}

} // namespace
