// The carrier protocol: the pick-up list and its order, unload offsets, the carried-unit
// and carrier records, the checksum, the unload steps and their gates, destruction, and
// what the commands do through the order seams.
#include "CarrierTestWorld.h"
#include "../movement/GridFixture.h"
#include "../support/InterfaceStandIn.h"
#include "../support/ObjectRecordBytes.h"

#include "input/Keyboard.h"
#include "match/CombatOrders.h"
#include "match/GameMessage.h"
#include "match/MatchGlobals.h"
#include "objects/ObjectInfo.h"
#include "objects/ObjectRecord.h"
#include "objects/Weapon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Checks a carrier through its public fields: a test births carriers and soldiers in the fixture's
// world, puts units aboard by hand, sets state, flags and game time directly, then runs one step
// and reads the fields back. GoogleTest builds a new fixture for each test, but the cases of a
// table inside one test mostly share the world, so units born for earlier cases are still there in
// later ones.
class CarrierTest : public ::testing::Test, public CarrierTestWorld {};

// Ids no object has: the sort keeps the priorities of their entries.
constexpr uint16_t kGoneId = 7000;

// Sorts lists of several lengths and compares the priorities with what std::sort gives. The order
// among equal priorities is left open here, because the longer lists go through quicksort passes;
// the next test pins it for short lists.
TEST_F(CarrierTest, PickUpListEndsInAscendingPriority)
{
    CTransportVehicle* c = BirthTransport(0, 1000.0f, 1000.0f);
    // Sizes around the point where the quicksort passes begin, with many equal keys.
    for (int n : {0, 1, 2, 3, 9, 10, 11, 12, 17, 40, 101}) {
        // The one carrier is reused for each length, so the old entries must go first. The list is
        // filled directly and m_noiToPickUp is not set, so the sort has to go by the vector's own
        // size.
        c->m_PickUp.clear();
        // A small fixed generator seeded with the length, so a failing length fails again with the
        // same keys.
        uint32_t x = 12345u + uint32_t(n);
        for (int i = 0; i < n; ++i) {
            x = x * 1103515245u + 12345u;
            // The remainder is taken while the value is still unsigned, so the keys run from -3 to
            // 3. With seven possible keys, 101 entries must repeat many of them, and negative
            // priorities are covered too.
            c->m_PickUp.push_back(PickUpEntry{uint16_t(kGoneId + i), int32_t((x >> 16) % 7u) - 3});
        }
        std::vector<int32_t> expected;
        for (const PickUpEntry& e : c->m_PickUp) expected.push_back(e.priority);
        std::sort(expected.begin(), expected.end());
        c->SortPickUpList();
        std::vector<int32_t> got;
        std::vector<uint16_t> ids;
        for (const PickUpEntry& e : c->m_PickUp) {
            got.push_back(e.priority);
            ids.push_back(e.oi);
        }
        EXPECT_EQ(got, expected) << n;
        // Sorting the ids puts equal ones side by side. They were all different going in, and the
        // count is already checked through the priorities, so no neighbouring pair means that each
        // id is still there once.
        std::sort(ids.begin(), ids.end());
        EXPECT_TRUE(std::adjacent_find(ids.begin(), ids.end()) == ids.end()) << n;  // nothing lost or doubled
    }
}

TEST_F(CarrierTest, ShortListKeepsTheOrderOfEqualPriorities)
{
    // Up to ten entries only the insertion pass runs, which never passes an equal entry.
    CTransportVehicle* c = BirthTransport(0, 1000.0f, 1000.0f);
    const int32_t priorities[] = {5, 3, 5, 1, 3, 5, 0, 1, 3, 5};
    for (int i = 0; i < 10; ++i) c->m_PickUp.push_back(PickUpEntry{uint16_t(kGoneId + i), priorities[i]});
    c->SortPickUpList();
    // Indices into the list above, grouped by priority: 6 has 0, then 3 and 7 have 1, then 1, 4
    // and 8 have 3, and 0, 2, 5 and 9 have 5. Within a group the indices rise, which is the stable
    // order.
    const uint16_t order[] = {6, 3, 7, 1, 4, 8, 0, 2, 5, 9};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(c->m_PickUp[size_t(i)].oi, kGoneId + order[i]) << i;
}

// The distance is the larger axis difference plus half the smaller one, written as the sum less
// half the smaller, and the fraction is dropped.
TEST_F(CarrierTest, PriorityIsTheTruncatedOctagonalDistanceOfLiveUnits)
{
    CTransportVehicle* c = BirthTransport(0, 1000.0f, 1000.0f);
    // Truncation matters for this pair: 12.9 becomes 12 and ties with b, so a stays first. Rounded
    // to 13 it would fall behind b.
    CArmed* a = BirthSoldier(0, 1010.9f, 1004.0f);   // 10.9 + 4 - 2 = 12.9
    CArmed* b = BirthSoldier(0, 996.0f, 990.0f);     // 4 + 10 - 2 = 12
    c->AddToPickUpList(a->m_oi);
    c->AddToPickUpList(b->m_oi);
    ASSERT_EQ(c->m_noiToPickUp, 2);
    EXPECT_EQ(c->m_PickUp[0].oi, a->m_oi);  // equal keys keep their order
    EXPECT_EQ(c->m_PickUp[0].priority, 12);
    EXPECT_EQ(c->m_PickUp[1].priority, 12);
}

// The offset is added to the vector passed in, so the start point is subtracted again before
// measuring. The length counts all three axes, height included.
TEST_F(CarrierTest, UnloadOffsetsLie7_5To20AwayTowardsGrowingAxes)
{
    for (int i = 0; i < 500; ++i) {
        Vec3 v(100.0f, 5.0f, -40.0f);
        RandomUnloadOffset(&v);
        const Vec3 d(v.x - 100.0f, v.y - 5.0f, v.z + 40.0f);
        const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        EXPECT_GE(d.x, 0.0f);
        EXPECT_GE(d.y, 0.0f);
        EXPECT_GE(d.z, 0.0f);
        // The bounds are 0.01 wider than 7.5 and 20 to leave room for float rounding in the sums.
        EXPECT_GE(l, 7.49f);
        EXPECT_LE(l, 20.01f);
    }
    // The same seed gives the same offset on every machine.
    SeedGameRand(77);
    Vec3 a;
    RandomUnloadOffset(&a);
    // Seeding again restarts the sequence. Without it the second call would go on from where the
    // first stopped and give another offset. The comparison is of the bytes, so even a difference
    // in the last bit fails.
    SeedGameRand(77);
    Vec3 b;
    RandomUnloadOffset(&b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
}

// Writes a carried unit, reads it and writes it again; equal bytes show that the reader and the
// writer agree on the layout. The reader must also leave its offset alone when it refuses a
// record.
TEST_F(CarrierTest, CarriedUnitRecordKeepsItsRounds)
{
    CarriedUnit r;
    r.index = 3;
    r.m_dwHitPoints = 77;
    r.m_fDistTravelled = 1.5f;
    r.m_fDistTravelledAtLastFuel = 0.25f;
    r.m_fFuelGuzzled = 9.0f;
    r.m_lWeight = 2;
    r.ingroup[4] = 1;
    // A different value in each place, so rounds stored in the wrong slot would show: slot 4 holds
    // 104.
    for (int i = 0; i < kCarriedRounds; ++i) r.rounds[i] = 100 + i;
    std::vector<uint8_t> out;
    PutCarriedUnit(out, r);
    ASSERT_EQ(out.size(), kCarriedUnitRecordBytes);
    CRecordReader in(out.data(), out.size());
    CarriedUnit back;
    ASSERT_TRUE(ReadCarriedUnit(in, &back));
    std::vector<uint8_t> again;
    PutCarriedUnit(again, back);
    EXPECT_EQ(again, out);
    EXPECT_EQ(back.rounds[4], 104);

    // One byte short: refused, nothing read.
    CRecordReader shortIn(out.data(), out.size() - 1);
    EXPECT_FALSE(ReadCarriedUnit(shortIn, &back));
    EXPECT_EQ(shortIn.Offset(), 0u);
    // A fuel figure that is no number: refused, and the reader stays where it was.
    std::vector<uint8_t> nan = out;
    // The bit pattern of a quiet NaN, copied in as bytes so that no float conversion touches it.
    const uint32_t dwNaN = 0x7FC00000u;
    std::memcpy(nan.data() + 12, &dwNaN, 4);
    CRecordReader nanIn(nan.data(), nan.size());
    EXPECT_FALSE(ReadCarriedUnit(nanIn, &back));
    EXPECT_EQ(nanIn.Offset(), 0u);
}

// Fills the carrier's fields with values unlike their defaults, saves it, loads the record into a
// second carrier and expects the same bytes from that one.
TEST_F(CarrierTest, RecordSavesLoadsAndSavesAgainTheSame)
{
    CTransportVehicle* c = BirthTransport(0, 1000.0f, 1000.0f);
    PutAboard(c, 2);
    c->m_Carried[1].rounds[0] = 33;
    c->m_Carried[1].ingroup[7] = 1;
    // The same id stands in the list twice on purpose: a repeated order lists a unit again, so the
    // record must keep duplicates. The count is set by hand to match the three entries.
    c->m_PickUp = {{kGoneId, 4}, {kGoneId + 1, 9}, {kGoneId, 12}};
    c->m_noiToPickUp = 3;
    c->m_CarrierState = CARRIER_UNLOADING;
    c->m_dwLastUnload = 4567;
    c->m_vUnLoad = Vec3(1.0f, 2.0f, 3.0f);
    c->m_nUnloadAmount = 2;
    c->m_bUnloadOrdered = 1;
    const std::vector<uint8_t> saved = SaveOf(c);

    CTransportVehicle* d = BirthTransport(0, 500.0f, 500.0f);
    ASSERT_TRUE(LoadInto(d, saved));
    EXPECT_EQ(SaveOf(d), saved);
    EXPECT_EQ(d->m_nCarrying, 2);
    EXPECT_EQ(d->m_Carried[1].rounds[0], 33);  // the rounds come back with the record
    EXPECT_EQ(d->m_noiToPickUp, 3);
    EXPECT_EQ(d->m_nUnloadAmount, 2);
    // Two soldiers of weight 2 each.
    EXPECT_EQ(d->m_lWeightInside, 4);
}

// A refused record must leave the carrier exactly as it was, so loading has to check the whole
// carrier part before it changes the object.
TEST_F(CarrierTest, DamagedRecordsAreRefusedWhole)
{
    CTransportVehicle* c = BirthTransport(0, 1000.0f, 1000.0f);
    PutAboard(c, 1);
    c->m_PickUp = {{kGoneId, 4}};
    c->m_noiToPickUp = 1;
    const std::vector<uint8_t> saved = SaveOf(c);
    // The carrier's part: 16 + 84 + 4 + 6 + 28 + 12 + 8 bytes at the end.
    const size_t nCarrier = 16 + kCarriedUnitRecordBytes + 4 + kPickUpEntryRecordBytes + 28 + 12 + 8;
    // Counted back from the end, so the test does not depend on the size of the part before it.
    // The offsets hold just for this record, with one unit aboard and one pick-up entry: the part
    // is 158 bytes, the pick-up count lies 100 bytes into it and the limit 110.
    const size_t nBase = saved.size() - nCarrier;
    auto put32 = [](std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); };
    const size_t nPickUpCount = nBase + 16 + kCarriedUnitRecordBytes;
    const size_t nLimit = nPickUpCount + 4 + kPickUpEntryRecordBytes;
    struct Case {
        const char* pszWhat;
        size_t nAt;  // where a value goes in (0: the record is cut instead)
        int32_t nValue;
        size_t nCut;
    };
    // The pick-up count of 2 shows the length check: two entries and the fixed tail need 60 bytes
    // after the count, but the record has 54 left there.
    const Case cases[] = {
        {"more aboard than the capacity", nBase + 12, CarrierTestWorld::kCapacity + 1, 0},
        {"a negative count aboard", nBase + 12, -1, 0},
        {"a huge count aboard", nBase + 12, 0x7FFFFFFF, 0},
        {"a pick-up list past the object slots", nPickUpCount, 9000, 0},
        {"a pick-up list past the record", nPickUpCount, 2, 0},
        {"another capacity than the kind's", nLimit, 50, 0},
        {"cut inside a carried unit", 0, 0, nBase + 60},
        {"cut before the unload amount", 0, 0, saved.size() - 2},
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> bad = saved;
        if (k.nCut) bad.resize(k.nCut);
        else put32(bad, k.nAt, k.nValue);
        CTransportVehicle* d = BirthTransport(0, 500.0f, 500.0f);
        // Saved before the load, so the comparison afterwards catches a field that was changed
        // before the refusal.
        const std::vector<uint8_t> before = SaveOf(d);
        EXPECT_FALSE(LoadInto(d, bad)) << k.pszWhat;
        EXPECT_EQ(SaveOf(d), before) << k.pszWhat;
    }
}

// Each case makes one change and tells whether the checksum must move. The group flags stay out of
// it, since groups are given back on the owner's machine alone.
TEST_F(CarrierTest, ChecksumCountsRoundsButNotGroupsOrTheGroundTransportsCursorFlags)
{
    CTransportVehicle* c = BirthTransport(0, 1000.0f, 1000.0f);
    PutAboard(c, 1);
    // Computes the sum afresh at each call; reading Checksum alone would give the value from
    // before the change.
    auto sum = [c] {
        c->ComputeChecksum();
        return c->Checksum;
    };
    struct Case {
        const char* pszWhat;
        void (*pfnChange)(CCarrier*);
        bool bCounts;
    };
    const Case cases[] = {
        {"rounds aboard", [](CCarrier* p) { p->m_Carried[0].rounds[2] += 1; }, true},
        {"hit points aboard", [](CCarrier* p) { p->m_Carried[0].m_dwHitPoints += 1; }, true},
        {"unload amount", [](CCarrier* p) { p->m_nUnloadAmount += 1; }, true},
        {"unload point height", [](CCarrier* p) { p->m_vUnLoad.y += 1.0f; }, false},
        {"group flags", [](CCarrier* p) { p->m_Carried[0].ingroup[3] ^= 1; }, false},
        {"unload ordered", [](CCarrier* p) { p->m_bUnloadOrdered ^= 1; }, false},
        {"choosing the point", [](CCarrier* p) { p->m_bChoosingUnloadPoint ^= 1; }, false},
    };
    // The changes pile up on one carrier, so the sum to compare with is taken again just before
    // each of them.
    for (const Case& k : cases) {
        const uint32_t a = sum();
        k.pfnChange(c);
        EXPECT_EQ(sum() != a, k.bCounts) << k.pszWhat;
    }
}

// The wait must be more than 2000 ms: at 12000 exactly 2000 have passed and nobody leaves, at
// 12001 one unit does. One slice lets out one unit and starts the wait again from the current
// time.
TEST_F(CarrierTest, UnloadWaitsTwoSecondsAfterTheLastUnitLeft)
{
    CTransportVehicle* c = BirthTransport(0, 1000.0f, 1000.0f);
    PutAboard(c, 2);
    c->m_CarrierState = CARRIER_UNLOADING;
    c->m_dwLastUnload = 10000;
    g_dwGameTime = 12000;
    c->RunSlice();
    EXPECT_EQ(c->m_nCarrying, 2);
    g_dwGameTime = 12001;
    c->RunSlice();
    EXPECT_EQ(c->m_nCarrying, 1);
    EXPECT_EQ(c->m_dwLastUnload, 12001u);
}

// The amount is a limit for one order, not for the whole load. With five aboard and an amount of
// 2, the first order leaves 3 and the second leaves 1; an amount of 9 ends when the carrier is
// empty.
TEST_F(CarrierTest, UnloadAmountBoundsOneOrder)
{
    struct Case {
        int32_t nAmount;
        int32_t nLeftAfterFirst, nLeftAfterSecond;
    };
    // 0 or below never equals the count let out: every unit leaves.
    const Case cases[] = {{0, 0, 0}, {-3, 0, 0}, {2, 3, 1}, {5, 0, 0}, {9, 0, 0}};
    for (const Case& k : cases) {
        CarrierTestWorld world;
        CTransportVehicle* c = world.BirthTransport(0, 1000.0f, 1000.0f);
        world.PutAboard(c, 5);
        c->m_nUnloadAmount = k.nAmount;
        // The second round stands for a new order: state and flag are set again, but the amount is
        // not, so it must outlast the first order. The count of units let out must be back at 0,
        // or the second order would start part of the way through.
        for (int32_t nLeft : {k.nLeftAfterFirst, k.nLeftAfterSecond}) {
            c->m_CarrierState = CARRIER_UNLOADING;
            c->m_bUnloadOrdered = 1;
            // Steps of 2001 ms lie just past the wait between two units.
            RunWhile(c, CARRIER_UNLOADING, 2001, 20);
            EXPECT_EQ(c->m_nCarrying, nLeft) << k.nAmount;
            EXPECT_EQ(c->m_CarrierState, CARRIER_COLLECTING) << k.nAmount;
            EXPECT_EQ(c->m_nDeployed, 0) << k.nAmount;
            EXPECT_EQ(c->m_bUnloadOrdered, 0) << k.nAmount;
        }
    }
}

TEST_F(CarrierTest, AUnitLeavesBehindTheCarrierAndWalksOff)
{
    CTransportVehicle* c = BirthTransport(0, 1000.0f, 1000.0f);
    PutAboard(c, 1);
    c->m_Carried[0].ingroup[2] = 1;
    c->m_Carried[0].ingroup[9] = 1;
    c->m_Carried[0].m_fFuelGuzzled = 12.0f;
    c->m_CarrierState = CARRIER_UNLOADING;
    g_dwGameTime = 5000;
    c->RunSlice();
    const std::vector<CGameObject*> born = SoldiersBornBy(0, m_anSoldier[0], {});
    ASSERT_EQ(born.size(), 1u);
    CArmed* u = born[0]->AsArmedObject();
    ASSERT_NE(u, nullptr);
    // Born 3 behind a carrier that faces +z.
    EXPECT_FLOAT_EQ(u->vWorldPos.x, 1000.0f);
    EXPECT_FLOAT_EQ(u->vWorldPos.z, 997.0f);
    // The hit points are those the unit had aboard, not the full ones of its kind; the fuel used
    // is carried over in the same way.
    EXPECT_EQ(u->GetHitPoints(), 10u);
    EXPECT_FLOAT_EQ(u->m_fFuelGuzzled, 12.0f);
    EXPECT_EQ(u->m_Navigator.m_whyMoving, kCarrierMoveSelf);
    const Vec3 t = *u->m_Navigator.GetCurrentTarget();
    // The walk goes to a point on the growing side of both axes, as the unload offsets do,
    // although the unit is born behind the carrier.
    EXPECT_GE(t.x, 1000.0f);
    EXPECT_GE(t.z, 1000.0f);
    // The reborn unit has an id of its own, so each group flag has to be turned into a membership
    // under that id, followed by a refresh of the group's button, in rising group order.
    const std::vector<std::string> groups = {"group 2 " + std::to_string(u->m_oi), "button 2",
                                             "group 9 " + std::to_string(u->m_oi), "button 9"};
    EXPECT_EQ(m_Calls.log, groups);
    EXPECT_EQ(c->m_lWeightInside, 0);
    EXPECT_EQ(c->m_CarrierState, CARRIER_COLLECTING);
}

// The carrier belongs to player 1, who is not the local player here. The unit still leaves, since
// that is part of the game on each machine, but neither groups nor buttons are touched.
TEST_F(CarrierTest, GroupsComeBackOnlyOnTheOwnersMachine)
{
    CTransportVehicle* c = BirthTransport(1, 1000.0f, 1000.0f);
    PutAboard(c, 1);
    c->m_Carried[0].ingroup[2] = 1;
    c->m_CarrierState = CARRIER_UNLOADING;
    g_dwGameTime = 5000;
    c->RunSlice();
    EXPECT_EQ(c->m_nCarrying, 0);
    EXPECT_TRUE(m_Calls.log.empty());
}

// A failed birth must lose nothing: unit and weight stay and the state remains unloading. It still
// sets the time of the last unload, so the next try waits like any other: 1000 ms after the
// failure is too soon, 2001 ms is enough.
TEST_F(CarrierTest, AUnitThatCannotBeBornStaysAboardAndIsTriedAgain)
{
    CTransportVehicle* c = BirthTransport(0, 1000.0f, 1000.0f);
    PutAboard(c, 1);
    c->m_Carried[0].index = 150;  // no such kind (yet)
    c->m_CarrierState = CARRIER_UNLOADING;
    g_dwGameTime = 5000;
    c->RunSlice();
    EXPECT_EQ(c->m_nCarrying, 1);
    EXPECT_EQ(c->m_lWeightInside, 2);
    EXPECT_EQ(c->m_dwLastUnload, 5000u);
    EXPECT_EQ(c->m_CarrierState, CARRIER_UNLOADING);
    EXPECT_EQ(c->m_bUnLoading, 0);
    c->m_Carried[0].index = m_anSoldier[0];
    g_dwGameTime = 6000;
    c->RunSlice();
    EXPECT_EQ(c->m_nCarrying, 1);  // the interval holds
    g_dwGameTime = 7001;
    c->RunSlice();
    EXPECT_EQ(c->m_nCarrying, 0);
}

// Counting the casualties is also what lets the units out, so the call has a side effect and its
// result covers just those that were lost.
TEST_F(CarrierTest, ADestroyedGroundTransportLetsEveryoneOut)
{
    CTransportVehicle* c = BirthTransport(0, 1000.0f, 1000.0f);
    PutAboard(c, 3);
    EXPECT_EQ(CountCasualties(c), 1);  // the transport itself
    const std::vector<CGameObject*> born = SoldiersBornBy(0, m_anSoldier[0], {});
    ASSERT_EQ(born.size(), 3u);
    std::vector<uint32_t> hitPoints;
    for (CGameObject* u : born) {
        const float dx = u->vWorldPos.x - 1000.0f, dz = u->vWorldPos.z - 1000.0f;
        EXPECT_GE(dx, 0.0f);
        EXPECT_GE(dz, 0.0f);
        EXPECT_LE(std::sqrt(dx * dx + dz * dz), 20.01f);
        // The height is included here because the least distance holds for the offset in three
        // dimensions; on the ground alone a unit may be nearer than 7.5.
        EXPECT_GE(dx * dx + dz * dz + u->vWorldPos.y * u->vWorldPos.y, 7.49f * 7.49f);
        hitPoints.push_back(u->GetHitPoints());
    }
    // Sorted, so that the order of the births does not matter. The values 10, 11 and 12 are what
    // the three had aboard.
    std::sort(hitPoints.begin(), hitPoints.end());
    EXPECT_EQ(hitPoints, (std::vector<uint32_t>{10, 11, 12}));
    EXPECT_EQ(c->m_nCarrying, 0);
    EXPECT_EQ(c->m_lWeightInside, 6);  // an evacuation leaves the weight as it was
}

TEST_F(CarrierTest, CasualtiesCountUnitsThatCannotGetOutAndNoMines)
{
    // (Born before the evacuation takes the first free ids.)
    CGameObject* pMine = Birth(0, AddSpec(0, 0x2000201, 10), 10.0f, 10.0f);
    CGameObject* pTank = Birth(0, AddSpec(0, 0xAA01, 10), 20.0f, 10.0f);
    CTransportVehicle* c = BirthTransport(0, 1000.0f, 1000.0f);
    PutAboard(c, 2);
    // One of the two cannot be born and is lost with the transport, giving 2; the other gets out
    // and is not counted.
    c->m_Carried[1].index = 150;
    EXPECT_EQ(CountCasualties(c), 2);
    EXPECT_EQ(CountCasualties(pMine), 0);
    EXPECT_EQ(CountCasualties(pTank), 1);
}

// The list refuses the carrier itself and takes nobody once the carrier is full, but it does not
// look for duplicates, so its count may exceed the number of different units.
TEST_F(CarrierTest, LoadOrdersFillThePickUpList)
{
    CTransportVehicle* c = BirthTransport(0, 1000.0f, 1000.0f);
    CArmed* s = BirthSoldier(0, 1100.0f, 1100.0f);
    c->AddToPickUpList(c->m_oi);  // the carrier itself
    EXPECT_EQ(c->m_noiToPickUp, 0);
    c->AddToPickUpList(s->m_oi);
    c->AddToPickUpList(s->m_oi);  // listed twice
    EXPECT_EQ(c->m_noiToPickUp, 2);
    // Full: the ground transport takes no more.
    PutAboard(c, CarrierTestWorld::kCapacity);
    c->AddToPickUpList(BirthSoldier(0, 1050.0f, 1050.0f)->m_oi);
    EXPECT_EQ(c->m_noiToPickUp, 2);
    // Setting the amount gives no order: the load is unchanged.
    c->SetUnloadAmount(3);
    EXPECT_EQ(c->m_nUnloadAmount, 3);
    EXPECT_EQ(c->m_nCarrying, CarrierTestWorld::kCapacity);
}

TEST_F(CarrierTest, WhoTheGroundTransportCarries)
{
    CTransportVehicle* c = BirthTransport(0, 1000.0f, 1000.0f);
    struct Case {
        int nPlayer;
        int32_t nType;
        bool bCarried;
    };
    // The ground transport takes its own player's infantry of the kinds 0xCA01 and 0xCA06, but not
    // the neighbouring 0xCA00 and 0xCA07, nor a parachutist, a tank or another player's soldier.
    const Case cases[] = {{0, 0xCA01, true}, {0, 0xCA06, true},  {0, 0xCA07, false}, {0, 0xCA00, false},
                          {1, 0xCA01, false}, {0, 0x1CA01, false}, {0, 0xAA01, false}};
    for (const Case& k : cases)
        EXPECT_EQ(c->CanCarry(BirthSoldier(k.nPlayer, 1010.0f, 1010.0f, k.nType)), k.bCarried)
            << k.nPlayer << " " << std::hex << k.nType;
    EXPECT_FALSE(c->CanCarry(nullptr));
}

TEST_F(CarrierTest, PrepareAndCancelUnload)
{
    CTransportVehicle* c = BirthTransport(0, 1000.0f, 1000.0f);
    c->m_PickUp = {{kGoneId, 1}};
    c->m_noiToPickUp = 1;
    c->PrepareUnload();
    EXPECT_EQ(c->m_bChoosingUnloadPoint, 1);
    EXPECT_EQ(c->m_bUnloadOrdered, 1);
    EXPECT_EQ(c->m_bReadyToUnload, 1);
    EXPECT_EQ(c->m_noiToPickUp, 0);  // the ground transport drops its list
    EXPECT_EQ(c->CarrierCursorIdFor(), kCursorCarrierPoint);
    // Cancelling works only while setting out or unloading.
    EXPECT_FALSE(c->CancelUnload());
    EXPECT_EQ(c->m_bUnloadOrdered, 1);
    for (int32_t nState : {CARRIER_SETTING_OUT, CARRIER_UNLOADING}) {
        c->m_CarrierState = nState;
        // All four flags are set by hand, so the zero sum below shows that cancelling clears each
        // of them and not just those that happened to be set.
        c->m_bUnloadOrdered = c->m_bReadyToUnload = c->m_bChoosingUnloadPoint = c->m_bUnLoading = 1;
        EXPECT_TRUE(c->CancelUnload());
        EXPECT_EQ(c->m_CarrierState, CARRIER_COLLECTING);
        EXPECT_EQ(c->m_bUnloadOrdered + c->m_bReadyToUnload + c->m_bChoosingUnloadPoint + c->m_bUnLoading, 0);
    }
}

// One command has two meanings, chosen by the load. The same message goes to both carriers, with
// only the id changed.
TEST_F(CarrierTest, GoOrUnloadCommandMovesAnEmptyCarrierAndUnloadsALoadedOne)
{
    CTransportVehicle* empty = BirthTransport(0, 1000.0f, 1000.0f);
    CTransportVehicle* loaded = BirthTransport(0, 1200.0f, 1000.0f);
    PutAboard(loaded, 1);
    for (CTransportVehicle* c : {empty, loaded}) {
        // A message of 28 bytes: the three floats of the point lie at 12 to 23, followed by 1 and
        // the carrier's id as 16-bit values.
        uint8_t ab[28] = {};
        WriteMessageI32(ab, 0, 24);
        WriteMessageI32(ab, 4, 28);
        const float p[3] = {1500.0f, 0.0f, 1500.0f};
        std::memcpy(ab + 12, p, 12);
        WriteMessageU16(ab, 24, 1);
        WriteMessageU16(ab, 26, c->m_oi);
        OnCommandGotoOrUnload(reinterpret_cast<const CGameMessage*>(ab));
    }
    EXPECT_EQ(empty->m_bUnloadOrdered, 0);
    EXPECT_NE(empty->m_nAttackState, 0);  // ordered like any other armed unit
    // No ground to unload on here: the loaded one moves there and stays ready to unload.
    EXPECT_EQ(loaded->m_bUnloadOrdered, 1);
    EXPECT_EQ(loaded->m_bReadyToUnload, 1);
    EXPECT_EQ(loaded->m_CarrierState, CARRIER_COLLECTING);
    EXPECT_EQ(loaded->m_Navigator.m_whyMoving, kCarrierMovePlayer);
}

// An order from the player overrides collecting: the pick-up list is dropped and the move itself
// goes through to the new point.
TEST_F(CarrierTest, APlayersMoveOrderEndsCollecting)
{
    CTransportVehicle* c = BirthTransport(0, 1000.0f, 1000.0f);
    c->AddToPickUpList(BirthSoldier(0, 1200.0f, 1000.0f)->m_oi);
    c->RunSlice();
    ASSERT_EQ(c->m_noiToPickUp, 1);
    const Vec3 to(1500.0f, 0.0f, 1500.0f);
    c->m_Navigator.MoveTo(&to, 0.0f, 10.0f, kCarrierMovePlayer);
    EXPECT_EQ(c->m_noiToPickUp, 0);
    EXPECT_EQ(c->m_CarrierState, CARRIER_COLLECTING);
    EXPECT_EQ(c->m_Navigator.m_whyMoving, kCarrierMovePlayer);
    EXPECT_FLOAT_EQ(c->m_Navigator.GetCurrentTarget()->x, 1500.0f);
    // The stop order cancels the same way.
    c->AddToPickUpList(BirthSoldier(0, 1200.0f, 1000.0f)->m_oi);
    // This reads like a plain question, but asking it empties the pick-up list, so it must not be
    // called just to look.
    EXPECT_EQ(c->m_Navigator.AcceptsStopOrder(), 1);
    EXPECT_EQ(c->m_noiToPickUp, 0);
}

TEST_F(CarrierTest, TheUnloadPointMustLieOnLand)
{
    // Land to the west of x = 1500, water to the east.
    GridWorld grid(3000.0f, 100);
    // A hundred columns of 30 units: the first fifty are land, up to 1500. The point at 600 falls
    // in column 20 and the one at 2400 in column 80.
    std::vector<std::string> rows(100, std::string(50, '.') + std::string(50, '~'));
    // Holds pointers into the strings of rows, which must therefore stay alive and unchanged while
    // the grid is drawn.
    std::vector<const char*> text;
    for (const std::string& r : rows) text.push_back(r.c_str());
    grid.Draw(text);
    grid.Build(30.0f);
    struct Case {
        float x;
        int32_t nState;
        int32_t bReady;
    };
    const Case cases[] = {{600.0f, CARRIER_SETTING_OUT, 1}, {2400.0f, CARRIER_COLLECTING, 1}};
    for (const Case& k : cases) {
        CTransportVehicle* c = BirthTransport(0, 1000.0f, 1000.0f);
        PutAboard(c, 2);
        c->PrepareUnload();
        const Vec3 p(k.x, 0.0f, 1500.0f);
        c->m_Navigator.MoveTo(&p, 0.0f, 10.0f, kCarrierMovePlayer);
        EXPECT_EQ(c->m_CarrierState, k.nState) << k.x;
        EXPECT_EQ(c->m_bReadyToUnload, k.bReady) << k.x;
        if (k.nState != CARRIER_SETTING_OUT) {
            // Water: it simply goes there and stays ready for a point on land.
            EXPECT_EQ(c->m_Navigator.m_whyMoving, kCarrierMovePlayer);
            continue;
        }
        EXPECT_FLOAT_EQ(c->m_vUnLoad.x, k.x);
        c->RunSlice();  // sets out, the unload flags cleared
        EXPECT_EQ(c->m_CarrierState, CARRIER_UNLOADING);
        EXPECT_EQ(c->m_bReadyToUnload + c->m_bChoosingUnloadPoint + c->m_bUnloadOrdered, 0);
        EXPECT_EQ(c->m_Navigator.m_whyMoving, kCarrierMovePlayer);
        // On its way it lets nobody out.
        c->State = STATE_MOVING;
        // Takes the two-second wait out of the way, so that it is the journey alone that keeps
        // both units aboard.
        g_dwGameTime += 5000;
        c->RunSlice();
        EXPECT_EQ(c->m_nCarrying, 2);
        // Within the square root of 15 of the point it does.
        c->SetPosition(k.x + 3.0f, 0.0f, 1500.0f + 2.0f);
        c->UpdateTransform(0);
        c->RunSlice();
        EXPECT_EQ(c->m_nCarrying, 1);
    }
}

TEST_F(CarrierTest, CursorsOverAndFromTheCarrier)
{
    CTransportVehicle* c = BirthTransport(0, 1000.0f, 1000.0f);
    CArmed* soldier = BirthSoldier(0, 1010.0f, 1010.0f);
    CArmed* enemy = BirthSoldier(1, 1010.0f, 1010.0f);
    struct Case {
        int32_t bOrdered, nAboard;
        bool bSelected;
        CGameObject* pFirst;
        int nCursor;
    };
    // An unload order shows the unload cursor even with nobody aboard. Otherwise a selected,
    // loaded carrier shows it, and a soldier it could take shows the pick-up point while there is
    // room. The rest fall back to the base class's cursor, fetched by a qualified call that goes
    // round the override.
    const Case cases[] = {
        {1, 0, false, nullptr, kCursorCarrierUnload},
        {0, 1, true, nullptr, kCursorCarrierUnload},
        {0, 1, false, nullptr, c->CGameObject::GetCursorId()},
        {0, 0, false, soldier, kCursorCarrierPoint},
        {0, 0, false, enemy, c->CGameObject::GetCursorId()},
        {0, CarrierTestWorld::kCapacity, false, soldier, c->CGameObject::GetCursorId()},
    };
    for (const Case& k : cases) {
        // PutAboard adds to what is there, so the load of the case before is removed first.
        c->m_Carried.clear();
        c->m_nCarrying = 0;
        PutAboard(c, k.nAboard);
        c->m_bUnloadOrdered = k.bOrdered;
        m_Calls.bSelected = k.bSelected;
        m_Calls.pFirstSelected = k.pFirst;
        EXPECT_EQ(c->GetCursorId(), k.nCursor) << k.bOrdered << k.nAboard << k.bSelected;
    }
}

// Over empty ground with Ctrl held, a carrier kind first in the selection shows the unload
// cursor while it carries someone.
TEST_F(CarrierTest, CtrlOverTheGroundShowsTheUnloadCursorOfALoadedCarrier)
{
    CTransportVehicle* c = BirthTransport(0, 1000.0f, 1000.0f);
    CTransportVehicle* other = BirthTransport(0, 1200.0f, 1000.0f);
    struct Case {
        bool bCtrl;
        int nAboard;
        int nCursor;
    };
    const Case cases[] = {{true, 2, kCursorUnloadHere}, {true, 0, kCursorPointer}, {false, 2, kCursorPointer}};
    m_Calls.pFirstSelected = c;
    for (const Case& k : cases) {
        c->m_Carried.clear();
        c->m_nCarrying = 0;
        PutAboard(c, k.nAboard);
        // 0x1D is the scan code of the left Ctrl key, and the high bit marks a key as held.
        g_abKeyboardState[0x1D] = k.bCtrl ? 0x80 : 0;
        // Asked of the other carrier with no object under the mouse: the answer must depend on the
        // first selected unit, not on the object that is asked.
        EXPECT_EQ(other->CGameObject::GetCursorIdFor(nullptr), k.nCursor) << k.bCtrl << k.nAboard;
    }
    // The key table is global and outlives the test, so a key left down would change the cursors
    // seen by later tests.
    g_abKeyboardState[0x1D] = 0;
    m_Calls.pFirstSelected = nullptr;
}

TEST_F(CarrierTest, InfoRowsOnlyForTheOwnerSide)
{
    // Static, so that the callbacks below can reach them without capturing anything. Statics keep
    // their values between runs of the test, hence the clearing.
    static std::vector<std::pair<int, int>> s_bars;
    static int s_nTexts = 0;
    s_bars.clear();
    s_nTexts = 0;
    InterfaceStandIn panel;
    panel.bPanelShown = true;
    panel.onBar = [](const char*, int n, int m, int, int) { s_bars.push_back({n, m}); };
    panel.onText = [](const char*, const char*) { ++s_nTexts; };
    CTransportVehicle* own = BirthTransport(0, 1000.0f, 1000.0f);
    CTransportVehicle* other = BirthTransport(1, 1000.0f, 1000.0f);
    PutAboard(own, 2);
    own->AddInfoRows();
    other->AddInfoRows();
    // One bar with 2 of the capacity, from the player's own carrier; the other player's adds
    // neither a bar nor a text.
    EXPECT_EQ(s_bars, (std::vector<std::pair<int, int>>{{2, CarrierTestWorld::kCapacity}}));
    EXPECT_EQ(s_nTexts, 1);
    own->m_CarrierState = 7;  // no state text for other values
    own->AddInfoRows();
    EXPECT_EQ(s_nTexts, 1);
}

} // namespace
