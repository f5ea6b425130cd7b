// The ground transport: its birth and capacity, how it meets and takes aboard the soldiers
// listed for it, what a unit keeps aboard, and its speed under load.
#include "CarrierTestWorld.h"

#include "objects/Weapon.h"

#include <gtest/gtest.h>

namespace {

// Walks a ground carrier through its work by running single slices by hand and reading its state
// afterwards. A soldier comes in by way of AddToPickUpList; RunSlice then takes the carrier from
// CARRIER_COLLECTING through CARRIER_BOARDING and CARRIER_TAKING_ABOARD and back to collecting,
// with the soldier kept as a CarriedUnit record. Some tests set m_CarrierState directly to skip
// the approach. The unit records in g_aUnitSpecs are shared by the units born from them, so a test
// that needs other speeds or no chassis changes or adds a record before the birth.
class TransportVehicleTest : public ::testing::Test, public CarrierTestWorld {};

TEST_F(TransportVehicleTest, FactoryBuildsItWithTheChassisCapacity)
{
    const ObjectBirthMessage msg = MakeBirthMessage(40, 0, m_anTransport[0], Vec3(100.0f, 0.0f, 100.0f), 0.0f);
    CGameObject* p = BirthObject(&msg);
    auto* c = dynamic_cast<CTransportVehicle*>(p);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(AsCarrier(p), static_cast<CCarrier*>(c));
    EXPECT_EQ(c->m_nLimit, CarrierTestWorld::kCapacity);
    EXPECT_EQ(c->m_nUnloadAmount, CarrierTestWorld::kCapacity);
    EXPECT_EQ(c->m_CarrierState, CARRIER_COLLECTING);
    EXPECT_EQ(c->m_Navigator.m_pOrders, static_cast<INavigatorOrders*>(c));
}

TEST_F(TransportVehicleTest, AKindWithoutAChassisCarriesNobody)
{
    DesignRecord bare;
    struct Case {
        const char* pszWhat;
        DesignRecord* pDesign;
    };
    const Case cases[] = {{"no design part record", nullptr}, {"no chassis", &bare}};
    for (const Case& k : cases) {
        const int nSpec = AddSpec(0, 0x1A01, 400);
        g_aUnitSpecs[0][nSpec].pDesign = k.pDesign;
        CTransportVehicle* c = BirthTransport(0, 1000.0f, 1000.0f, nSpec);
        EXPECT_EQ(c->m_nLimit, 0) << k.pszWhat;
        // He stands only about 14 units away, so distance is no reason to refuse him: with a limit
        // of 0 the list takes nobody.
        c->AddToPickUpList(BirthSoldier(0, 1010.0f, 1010.0f)->m_oi);
        EXPECT_EQ(c->m_noiToPickUp, 0) << k.pszWhat;
    }
}

TEST_F(TransportVehicleTest, NearSoldiersAreCalledOverFartherOnesMet)
{
    struct Case {
        float fDistance;
        int32_t nState;
    };
    // The calling distance is 25 with the limit included: at 25 the soldier is called over, at
    // 25.01 both sides start to move.
    const Case cases[] = {{24.0f, CARRIER_BOARDING}, {25.0f, CARRIER_BOARDING}, {25.01f, CARRIER_COLLECTING}};
    for (const Case& k : cases) {
        CarrierTestWorld world;
        CTransportVehicle* c = world.BirthTransport(0, 1000.0f, 1000.0f);
        CArmed* s = world.BirthSoldier(0, 1000.0f + k.fDistance, 1000.0f);
        c->AddToPickUpList(s->m_oi);
        c->RunSlice();
        EXPECT_EQ(c->m_CarrierState, k.nState) << k.fDistance;
        // Both ways the move counts as the carrier's own errand. A soldier whose reason changes to
        // kCarrierMovePlayer is dropped from the list.
        EXPECT_EQ(s->m_Navigator.m_whyMoving, kCarrierMoveSelf) << k.fDistance;
        const Vec3 t = *s->m_Navigator.GetCurrentTarget();
        if (k.nState == CARRIER_BOARDING) {
            // Straight to the carrier, its planner no longer minding the grid.
            EXPECT_FLOAT_EQ(t.x, 1000.0f) << k.fDistance;
            EXPECT_FALSE(s->m_Navigator.IsPlannerActive()) << k.fDistance;
        } else {
            // Both head for the meeting point, 30 / (30 + 6) of the way from the carrier.
            const float w = 30.0f / 36.0f;
            // For the 25.01 case this is about 1020.84: the carrier is five times as fast, so it
            // covers five sixths of the gap and the two arrive together.
            EXPECT_FLOAT_EQ(c->Defence.x, 1000.0f + w * (s->vWorldPos.x - 1000.0f)) << k.fDistance;
            EXPECT_FLOAT_EQ(t.x, c->Defence.x) << k.fDistance;
            EXPECT_EQ(c->m_Navigator.m_whyMoving, kCarrierMoveSelf) << k.fDistance;
        }
    }
}

TEST_F(TransportVehicleTest, KindsThatCannotMoveGiveNoMeetingPoint)
{
    // With both speeds 0 the share of the way, speed / (speed + speed), would be 0 / 0, so a
    // meeting point cannot be worked out from it.
    g_aUnitSpecs[0][m_anTransport[0]].ground.wSpeed = 0;
    g_aUnitSpecs[0][m_anSoldier[0]].ground.wSpeed = 0;
    CTransportVehicle* c = BirthTransport(0, 1000.0f, 1000.0f);
    CArmed* s = BirthSoldier(0, 1100.0f, 1000.0f);
    c->AddToPickUpList(s->m_oi);
    c->RunSlice();
    // The carrier goes to the unit itself.
    EXPECT_FLOAT_EQ(c->Defence.x, 1100.0f);
    EXPECT_FLOAT_EQ(c->Defence.z, 1000.0f);
    EXPECT_EQ(c->m_CarrierState, CARRIER_COLLECTING);
}

TEST_F(TransportVehicleTest, ASoldierIsTakenAboardWhenHeHasStopped)
{
    // Only bit 5 is set, so the record must show group 5 and not its neighbour 4.
    m_Calls.dwGroupsOf = 1u << 5;
    CTransportVehicle* c = BirthTransport(0, 1000.0f, 1000.0f);
    CArmed* s = BirthSoldier(0, 1010.0f, 1000.0f);
    CArmed* t = BirthSoldier(0, 1300.0f, 1000.0f);
    s->m_dwCurrentHitPoints = 41;
    s->m_fDistTravelled = 7.0f;
    // The farther soldier goes in first, so the order checked next comes from distance (10 before
    // 300) and not from the order of adding.
    c->AddToPickUpList(t->m_oi);
    c->AddToPickUpList(s->m_oi);
    ASSERT_EQ(c->m_PickUp[0].oi, s->m_oi);  // nearest first
    c->RunSlice();
    ASSERT_EQ(c->m_CarrierState, CARRIER_BOARDING);
    // Boarding waits for this state: the slice after it moves on to CARRIER_TAKING_ABOARD, and one
    // more makes the record.
    s->SetState(STATE_STOPPED);
    c->RunSlice();
    ASSERT_EQ(c->m_CarrierState, CARRIER_TAKING_ABOARD);
    EXPECT_TRUE(s->m_Navigator.IsPlannerActive());
    c->RunSlice();
    EXPECT_EQ(c->m_CarrierState, CARRIER_COLLECTING);
    ASSERT_EQ(c->m_nCarrying, 1);
    EXPECT_EQ(c->m_Carried[0].index, m_anSoldier[0]);
    EXPECT_EQ(c->m_Carried[0].m_dwHitPoints, 41u);
    EXPECT_FLOAT_EQ(c->m_Carried[0].m_fDistTravelled, 7.0f);
    EXPECT_EQ(c->m_Carried[0].ingroup[5], 1);
    EXPECT_EQ(c->m_Carried[0].ingroup[4], 0);
    EXPECT_EQ(c->m_lWeightInside, 2);
    EXPECT_EQ(s->m_bEnteredTransport, 1);
    EXPECT_TRUE(s->State & STATE_DESTROYED);
    // His removal is no death: his death step finds him aboard and leaves nothing; the
    // soldier still to be picked up has not gone aboard.
    EXPECT_EQ(t->m_bEnteredTransport, 0);
    ASSERT_EQ(c->m_noiToPickUp, 1);
    EXPECT_EQ(c->m_PickUp[0].oi, t->m_oi);
}

TEST_F(TransportVehicleTest, AFullTransportDropsTheRestOfItsList)
{
    CTransportVehicle* c = BirthTransport(0, 1000.0f, 1000.0f);
    PutAboard(c, CarrierTestWorld::kCapacity - 1);
    CArmed* s = BirthSoldier(0, 1010.0f, 1000.0f);
    c->AddToPickUpList(s->m_oi);
    c->AddToPickUpList(BirthSoldier(0, 1200.0f, 1000.0f)->m_oi);
    // One place is left and two soldiers are listed. Starting in this state skips the approach, so
    // a single slice fills the place; the second soldier must then go from the list, since there
    // is no room for him.
    c->m_CarrierState = CARRIER_TAKING_ABOARD;
    c->RunSlice();
    EXPECT_EQ(c->m_nCarrying, CarrierTestWorld::kCapacity);
    EXPECT_EQ(c->m_noiToPickUp, 0);
}

TEST_F(TransportVehicleTest, TwoTransportsCannotBothTakeTheSameSoldier)
{
    CTransportVehicle* a = BirthTransport(0, 1000.0f, 1000.0f);
    CTransportVehicle* b = BirthTransport(0, 1020.0f, 1000.0f);
    CArmed* s = BirthSoldier(0, 1010.0f, 1000.0f);
    for (CTransportVehicle* c : {a, b}) {
        c->AddToPickUpList(s->m_oi);
        c->m_CarrierState = CARRIER_TAKING_ABOARD;
    }
    a->RunSlice();
    b->RunSlice();
    // A sum of 2 would mean one soldier recorded in two vehicles, who could then be let out twice.
    EXPECT_EQ(a->m_nCarrying + b->m_nCarrying, 1);
    // The second lets go of him when he leaves the world.
    b->OnObjectRemoved(s);
    EXPECT_EQ(b->m_noiToPickUp, 0);
    EXPECT_EQ(b->m_CarrierState, CARRIER_COLLECTING);
}

TEST_F(TransportVehicleTest, ASoldierOrderedElsewhereLeavesTheList)
{
    CTransportVehicle* c = BirthTransport(0, 1000.0f, 1000.0f);
    CArmed* s = BirthSoldier(0, 1100.0f, 1000.0f);
    c->AddToPickUpList(s->m_oi);
    // A player's order wins over the pick-up, and the next slice of the carrier is where the
    // change is noticed.
    s->m_Navigator.m_whyMoving = kCarrierMovePlayer;
    c->RunSlice();
    EXPECT_EQ(c->m_noiToPickUp, 0);
    EXPECT_EQ(c->m_CarrierState, CARRIER_COLLECTING);
    // A listed unit that is removed leaves the list too.
    CArmed* t = BirthSoldier(0, 1100.0f, 1000.0f);
    c->AddToPickUpList(t->m_oi);
    c->OnObjectRemoved(t);
    EXPECT_EQ(c->m_noiToPickUp, 0);
}

TEST_F(TransportVehicleTest, FiveWeaponsAreKeptInOrder)
{
    ShellSpec shell;
    auto arm = [&shell](CArmed* p, int n, uint16_t nFirst) {
        // Rounds count up from nFirst, which lets each weapon be told by its number: three from 11
        // hold 11, 12 and 13.
        for (int i = 0; i < n; ++i) ArmedTestWorld::AddWeapon(p, uint16_t(nFirst + i), 500, &shell);
    };
    // Three weapons of its own and three on a turret: the first five go aboard.
    CArmed* a = BirthSoldier(0, 100.0f, 100.0f);
    arm(a, 3, 11);
    arm(AttachTurret(a, 0), 3, 21);
    CarriedUnit r;
    RecordCarriedUnit(&r, a);
    EXPECT_EQ(std::vector<int32_t>(r.rounds, r.rounds + 5), (std::vector<int32_t>{11, 12, 13, 21, 22}));

    // The same layout of weapons as the first soldier's, since the rounds are handed back by
    // position; the low counts 1 to 3 cannot be mistaken for restored ones.
    CArmed* b = BirthSoldier(0, 200.0f, 100.0f);
    arm(b, 3, 1);
    arm(AttachTurret(b, 0), 3, 1);
    RestoreCarriedUnit(r, b);
    EXPECT_EQ(b->m_apWeapons[2]->m_nRounds, 13);
    CArmed* pTurret = b->GetFirstArmedChild();
    ASSERT_NE(pTurret, nullptr);
    // The body's own weapons use slots 0 to 2, so the turret's weapon 1 reads slot 3 + 1 = 4.
    EXPECT_EQ(pTurret->m_apWeapons[1]->m_nRounds, 22);
    EXPECT_EQ(pTurret->m_apWeapons[2]->m_nRounds, 3);  // the sixth keeps what it was born with
}

TEST_F(TransportVehicleTest, FuelUsedIsCappedAtCapacityLessThree)
{
    struct Case {
        float fRecorded;
        bool bDesign;
        float fResult;
    };
    const float fBorn = 1.0f;
    // The cap is 47: 49 is cut, 47 is let through and 10 is far below. Without a design nothing is
    // restored, and the unit keeps the value it had.
    const Case cases[] = {
        {49.0f, true, 47.0f}, {47.0f, true, 47.0f}, {10.0f, true, 10.0f}, {49.0f, false, fBorn},
    };
    for (const Case& k : cases) {
        CArmed* u = BirthSoldier(0, 100.0f, 100.0f);
        u->m_fFuelGuzzled = fBorn;
        if (!k.bDesign) {
            const int nSpec = AddSpec(0, 0xCA01, 60);
            // The capacity is kept the same, so the missing design alone can account for the
            // different result.
            g_aUnitSpecs[0][nSpec].nFuelCapacity = CarrierTestWorld::kFuelCapacity;
            u->m_pSpec = &g_aUnitSpecs[0][nSpec];
        }
        CarriedUnit r;
        r.m_fFuelGuzzled = k.fRecorded;
        RestoreCarriedUnit(r, u);
        EXPECT_FLOAT_EQ(u->m_fFuelGuzzled, k.fResult) << k.fRecorded << " " << k.bDesign;
    }
}

TEST_F(TransportVehicleTest, LoadSlowsItDownToNoLessThanSeven)
{
    struct Case {
        int nAboard;
        float fSpeed;
    };
    // 30 - n / (6 / 30), never below 7.
    const Case cases[] = {{0, 30.0f}, {1, 25.0f}, {3, 15.0f}, {5, 7.0f}, {6, 7.0f}};
    // Each soldier costs 5, so three leave 15. Five would leave 5 and six would leave 0; both are
    // raised to 7.
    for (const Case& k : cases) {
        CarrierTestWorld world;
        CTransportVehicle* c = world.BirthTransport(0, 1000.0f, 1000.0f);
        world.PutAboard(c, k.nAboard);
        EXPECT_FLOAT_EQ(c->m_Navigator.GetSpeed(), k.fSpeed) << k.nAboard;
    }
}

} // namespace
