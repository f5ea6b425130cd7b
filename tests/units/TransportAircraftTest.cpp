// The transport aircraft and what both flying carriers share: the units they take, the
// walk-off and evacuation patterns, the unload once set down, the loss of the units
// aboard, the record and the checksum.
#include "TransportAircraftWorld.h"
#include "../support/ObjectRecordBytes.h"

#include "match/MatchGlobals.h"
#include "objects/ObjectRecord.h"

#include <gtest/gtest.h>

namespace {

// Fixture for the transport aircraft tests. It joins the carrier world to the test framework, so
// each test starts with fresh kinds and specs and births its own carriers. The tests set carrier
// fields directly and then call a single step, such as TakeAboard, CountCarriedCasualties or one
// RunSlice, rather than playing out a whole flight.
class TransportAircraftTest : public ::testing::Test, public TransportAircraftWorld {
protected:
    // The units of the soldier kind born since the carrier came.
    std::vector<CGameObject*> Born(int nPlayer, const std::vector<CGameObject*>& known) const
    {
        // Pass the carrier itself in known, as the tests below do, so that the result holds only
        // units that came out of it.
        return SoldiersBornBy(nPlayer, m_anSoldier[nPlayer], known);
    }
};

TEST(FlyingCarrierPatterns, WalkOffPlacesRepeatAfterEightAndEndAt32)
{
    struct Case {
        int n;
        bool bPlace;
        float x, z;
    };
    // Place n takes the offset of n % 8, so 8 repeats 0, and 31 repeats 7 at (-20, 0). From 32 up,
    // or below 0, there is no place and the offset expected is zero.
    const Case cases[] = {
        {0, true, 20.0f, 0.0f},   {1, true, 10.0f, -10.0f}, {2, true, 10.0f, 10.0f},  {3, true, 0.0f, -20.0f},
        {4, true, 0.0f, 20.0f},   {5, true, -10.0f, -10.0f}, {6, true, -10.0f, 10.0f}, {7, true, -20.0f, 0.0f},
        {8, true, 20.0f, 0.0f},   {31, true, -20.0f, 0.0f},  {32, false, 0.0f, 0.0f},  {-1, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // Starting away from the origin shows that the offset is added to the vector rather than
        // written over it, that y is kept, and that a refused n leaves the vector as it was.
        Vec3 v(100.0f, 7.0f, 200.0f);
        EXPECT_EQ(GetWalkOffOffset(&v, c.n), c.bPlace) << c.n;
        EXPECT_EQ(v.x, 100.0f + c.x) << c.n;
        EXPECT_EQ(v.y, 7.0f) << c.n;
        EXPECT_EQ(v.z, 200.0f + c.z) << c.n;
    }
}

TEST(FlyingCarrierPatterns, EvacuationPlacesRunOutAlongEightRays)
{
    struct Case {
        int n;
        bool bPlace;
        float x, z;
    };
    // n / 4 picks the ray and n % 4 the step along it. A straight ray runs 15 to 18, a diagonal
    // one 7.5 to 10.5 on both axes. So 19 is ray 4, step 3: (0, 15 + 3).
    const Case cases[] = {
        {0, true, 15.0f, 0.0f},    {3, true, 18.0f, 0.0f},   {4, true, 7.5f, -7.5f},   {7, true, 10.5f, -10.5f},
        // The ninth to the twelfth unit.
        {8, true, 7.5f, 7.5f},     {9, true, 8.5f, 8.5f},    {10, true, 9.5f, 9.5f},   {11, true, 10.5f, 10.5f},
        {12, true, 0.0f, -15.0f},  {19, true, 0.0f, 18.0f},  {20, true, -7.5f, -7.5f}, {27, true, -10.5f, 10.5f},
        {28, true, -15.0f, 0.0f},  {31, true, -18.0f, 0.0f}, {32, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Vec3 v(0.0f, 0.0f, 0.0f);
        EXPECT_EQ(GetEvacuationOffset(&v, c.n), c.bPlace) << c.n;
        EXPECT_EQ(v.x, c.x) << c.n;
        EXPECT_EQ(v.z, c.z) << c.n;
    }
}

TEST_F(TransportAircraftTest, TakesOneVehicleAloneOrInfantryOfFiveKinds)
{
    struct Case {
        const char* what;
        int nPlayer;
        int32_t nType;
        bool bTransport, bPlane;
    };
    const Case cases[] = {
        {"infantry 0xCA01", 0, 0xCA01, true, true},
        {"infantry 0xCA05", 0, 0xCA05, true, true},
        {"engineer 0xCA06 (a ground carrier takes it)", 0, 0xCA06, false, false},
        {"tank 0xAA01 into an empty carrier", 0, 0xAA01, true, true},
        {"armed land vehicle 0xA01", 0, 0xA01, true, true},
        {"construction truck 0x202", 0, 0x202, true, true},
        {"another player's infantry", 1, 0xCA01, false, false},
        {"a ground transport (a carrier)", 0, 0x1A01, false, false},
        {"an aircraft", 0, 0x18A01, false, false},
        {"a building", 0, 0x101, false, false},
    };
    // One carrier of each kind serves all the cases. CanCarry is only asked and nothing is listed
    // or boarded, so every unit is judged against an empty carrier.
    CTransportAircraft* t = BirthTransportAircraft(0, 1000.0f, 1000.0f);
    CParaDropPlane* p = BirthParaDropPlane(0, 1200.0f, 0.0f, 1000.0f);
    for (const Case& c : cases) {
        CArmed* u = BirthKind(c.nPlayer, c.nType, 1050.0f, 1000.0f);
        EXPECT_EQ(t->CanCarry(u), c.bTransport) << c.what;
        EXPECT_EQ(p->CanCarry(u), c.bPlane) << c.what;
    }
}

TEST_F(TransportAircraftTest, InfantryMayJoinAListedTankUntilItBoardsThenTheBarShowsOneOfOne)
{
    CTransportAircraft* t = BirthTransportAircraft(0, 1000.0f, 1000.0f);
    CArmed* tank = BirthKind(0, 0xAA01, 1010.0f, 1000.0f);
    CArmed* soldier = BirthSoldier(0, 1020.0f, 1000.0f);
    CArmed* secondTank = BirthKind(0, 0xAA01, 1030.0f, 1000.0f);
    ASSERT_TRUE(t->CanCarry(tank));
    t->AddToPickUpList(tank->m_oi);
    EXPECT_FALSE(t->CanCarry(secondTank));  // a vehicle is listed
    EXPECT_TRUE(t->CanCarry(soldier));
    t->AddToPickUpList(soldier->m_oi);

    // The tank boards.
    t->m_PickUp = {PickUpEntry{tank->m_oi, 0}};
    // The list was replaced by the tank alone, so the soldier listed before cannot board in this
    // call and m_nCarrying must be exactly 1.
    t->TakeAboard();
    EXPECT_EQ(t->m_bLoadedTank, 1);
    EXPECT_EQ(t->m_nCarrying, 1);
    EXPECT_FALSE(t->CanCarry(soldier));
    EXPECT_EQ(t->InfoBarMaximum(), 1);

    // A construction truck boards without filling the carrier.
    CTransportAircraft* t2 = BirthTransportAircraft(0, 2000.0f, 2000.0f);
    CArmed* truck = BirthKind(0, 0x202, 2010.0f, 2000.0f);
    t2->m_PickUp = {PickUpEntry{truck->m_oi, 0}};
    t2->TakeAboard();
    // The flag, not the count aboard, separates the two cases: one unit is aboard each carrier,
    // yet the bar's maximum is 1 with the tank and 12 with the truck.
    EXPECT_EQ(t2->m_bLoadedTank, 0);
    EXPECT_EQ(t2->InfoBarMaximum(), kFlyingCapacity);
}

TEST_F(TransportAircraftTest, UnitsLeaveOnlyOnceSetDownAndWalkToThePattern)
{
    CTransportAircraft* t = BirthTransportAircraft(0, 1000.0f, 1000.0f);
    PutAboard(t, 9);
    t->m_nUnloadAmount = 9;
    t->m_CarrierState = CARRIER_UNLOADING;
    const std::vector<CGameObject*> known = {t};

    t->State &= ~uint32_t(STATE_STOPPED);
    // The clock is set far ahead so that the unload interval cannot be what holds the units back;
    // only the missing STATE_STOPPED does.
    g_dwGameTime = 50000;
    t->RunSlice();
    EXPECT_EQ(t->m_nCarrying, 9);

    t->State |= STATE_STOPPED;
    for (int i = 0; i < 9; ++i) {
        // Just over two seconds, so each pass lets one unit out and nine passes empty the carrier.
        g_dwGameTime += 2001;
        t->RunSlice();
        // Set again so that the next pass starts with the carrier set down, whatever the slice did
        // to State.
        t->State |= STATE_STOPPED;
    }
    EXPECT_EQ(t->m_nCarrying, 0);
    EXPECT_EQ(t->m_CarrierState, CARRIER_COLLECTING);
    // The place counter returns to 0 with the last unit, so the next unload starts again at the
    // first walk-off place.
    EXPECT_EQ(t->m_nDeployed, 0);
    const std::vector<CGameObject*> born = Born(0, known);
    ASSERT_EQ(born.size(), 9u);
    // The first and the ninth walk to +20 in x, the fourth to -20 in z.
    for (size_t i : {size_t(0), size_t(8)}) {
        CNavigator* nav = GetNavigator(born[i]);
        ASSERT_NE(nav, nullptr);
        EXPECT_EQ(nav->GetCurrentTarget()->x, 1020.0f) << i;
        EXPECT_EQ(nav->GetCurrentTarget()->z, 1000.0f) << i;
    }
    EXPECT_EQ(GetNavigator(born[3])->GetCurrentTarget()->z, 980.0f);
}

TEST_F(TransportAircraftTest, ShotDownInFlightLosesEveryUnitOnTheGroundTheyComeOut)
{
    CTransportAircraft* t = BirthTransportAircraft(0, 1000.0f, 1000.0f);
    PutAboard(t, 4);
    t->m_PlaneState = PLANE_FLYING;
    // The call in flight only counts: the same four units are still aboard for the second half of
    // the test.
    EXPECT_EQ(t->CountCarriedCasualties(), 4);
    EXPECT_TRUE(Born(0, {t}).empty());

    t->m_PlaneState = PLANE_ON_GROUND;
    // Evacuation starts from the count already deployed. With 8, the four units take places 8 to
    // 11, the third ray, at 7.5 to 10.5 on both axes.
    t->m_nDeployed = 8;
    EXPECT_EQ(t->CountCarriedCasualties(), 0);
    EXPECT_EQ(t->m_nCarrying, 0);
    const std::vector<CGameObject*> born = Born(0, {t});
    ASSERT_EQ(born.size(), 4u);
    const float afOffset[4] = {7.5f, 8.5f, 9.5f, 10.5f};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(born[i]->vWorldPos.x, 1000.0f + afOffset[i]) << i;
        EXPECT_EQ(born[i]->vWorldPos.z, 1000.0f + afOffset[i]) << i;
        // Hit points 10, 11, 12 and 13 tell the units apart, so this also checks that they come
        // out in order and keep their own values.
        EXPECT_EQ(born[i]->m_dwCurrentHitPoints, uint32_t(10 + i)) << i;
    }
}

TEST_F(TransportAircraftTest, UnloadOrderKeepsTheAircraftFlyingWithItsList)
{
    CTransportAircraft* t = BirthTransportAircraft(0, 1000.0f, 1000.0f);
    CArmed* soldier = BirthSoldier(0, 1100.0f, 1000.0f);
    t->AddToPickUpList(soldier->m_oi);
    PutAboard(t, 1);
    t->m_CarrierState = CARRIER_BOARDING;
    // Called in the middle of boarding: the order only raises its three flags. The state and the
    // pick-up list must survive it, hence the last two checks.
    t->PrepareUnload();
    EXPECT_EQ(t->m_bReadyToUnload, 1);
    EXPECT_EQ(t->m_bUnloadOrdered, 1);
    EXPECT_EQ(t->m_bChoosingUnloadPoint, 1);
    EXPECT_EQ(t->m_CarrierState, CARRIER_BOARDING);
    EXPECT_EQ(t->m_noiToPickUp, 1);
}

TEST_F(TransportAircraftTest, RecordSavesLoadsAndSavesAgainIdentically)
{
    CTransportAircraft* a = BirthTransportAircraft(0, 1000.0f, 1000.0f);
    PutAboard(a, 2);
    a->m_bLoadedTank = 1;
    a->m_vUnLoad = Vec3(5.0f, 6.0f, 7.0f);
    const std::vector<uint8_t> first = SaveOf(a);
    CTransportAircraft* b = BirthTransportAircraft(0, 0.0f, 0.0f);
    CRecordReader in(first.data(), first.size());
    ASSERT_TRUE(b->LoadRecord(in, 1));
    // Nothing left over means the load read exactly as many bytes as the save wrote; a mismatch
    // would shift whatever follows in a longer stream.
    EXPECT_EQ(in.Left(), 0u);
    EXPECT_EQ(b->m_bLoadedTank, 1);
    EXPECT_EQ(SaveOf(b), first);
    b->ComputeChecksum();
    const uint32_t dwLoaded = b->Checksum;
    // This is the only field changed between the two sums, so a different result proves that the
    // tank flag is part of the checksum.
    b->m_bLoadedTank = 0;
    b->ComputeChecksum();
    EXPECT_NE(b->Checksum, dwLoaded);
}

} // namespace
