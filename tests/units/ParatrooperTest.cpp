// Parachutists: the flight track (free fall share, drift, scatter, chute time, descent),
// drowning, landing as the unit carried with its state, move orders, record and checksum.
#include "InfantryTestWorld.h"

#include "../movement/GridFixture.h"
#include "interface/InterfaceSeams.h"
#include "match/ComponentData.h"
#include "match/GameRand.h"
#include "match/MatchStart.h"
#include "objects/ObjectRecord.h"
#include "units/Paratrooper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

// Checks parachutists from the drop to the landing by comparing their flight tracks, flags and
// player counters with figures worked out in the tests. The fixture builds a world half land and
// half water, makes a parachutist with Trooper(), gives it a track with DropAt() and, where the
// landing matters, plays it out with Fly(). DropAt() has to come before a track is read or flown,
// because Drop() lays down the keys. Time, the random sequence, the unit specs and the recorded
// interface calls are shared globals, so tests note ids and counters before a flight that deletes
// the object.
constexpr int32_t kRifleman = 0xCA01;
constexpr int32_t kMachineGunner = 0xCA05;
constexpr int32_t kTank = 0xAA01;
// Land west of x = 1500, water east of it; flat ground at height 0.
constexpr float kLandX = 500.0f;
constexpr float kWaterX = 2500.0f;

// The interface stand-ins: unit groups, marked buttons and the selection, as recorded.
std::set<std::pair<int, uint16_t>> g_Groups;
// A vector rather than a set, so that the order of the marks and repeated marks show: the landing
// test expects exactly 2, then 5.
std::vector<int> g_Marked;
std::set<uint16_t> g_Selected;

// The interface's unit groups and selection, kept in the sets above.
class Selection : public UnitInterfaceStandIn {
public:
    // Membership is one pair per group and unit, so a unit in groups 2 and 5 has two entries.
    bool IsInUnitGroup(int nGroup, uint16_t oi) override { return g_Groups.count({nGroup, oi}) != 0; }
    void AddToUnitGroup(uint16_t oi, int nGroup) override { g_Groups.insert({nGroup, oi}); }
    void MarkUnitGroupButton(int nGroup) override { g_Marked.push_back(nGroup); }
    bool IsOwnSelected(uint16_t oi) override { return g_Selected.count(oi) != 0; }
    // Stores the id and not the pointer, so an entry stays usable after the object is deleted.
    void SelectOwnObject(CGameObject* p) override { g_Selected.insert(p->m_oi); }
};

// A plain copy of one spline key: the time in milliseconds on the track's own clock, which starts
// at 0, and the position at that time.
struct Key {
    uint32_t dwTime;
    Vec3 v;
};

// Copies the track out of the navigator, so that an earlier state can be compared with a later
// one, as the move order test does.
std::vector<Key> Keys(const CParatrooper* p)
{
    std::vector<Key> keys;
    for (const CSplineKey& k : p->m_Navigator.m_Spline.GetKeys())
        keys.push_back({k.m_dwTime, k.m_vPosition});
    return keys;
}

// The value of the first draw after seeding.
int FirstDraw(int32_t nSeed)
{
    // Seeding again with the same number replays the sequence, so a test can learn the draw first
    // and then let the drop consume it.
    SeedGameRand(nSeed);
    return GameRand();
}

} // namespace

// Trooper() needs the instance because it adds spec records and attaches to the tile. The other
// helpers are static: they reach what they need through the parachutist or the global tables.
class ParatrooperTest : public ::testing::Test, public InfantryTestWorld {
protected:
    ParatrooperTest() : m_Grid(3000.0f, 300)
    {
        // The grid is 3000 wide with 300 columns, so a column is 10 wide and column 150 begins at
        // x = 1500. kLandX falls in column 50 and kWaterX in column 250, both far from that edge.
        for (int r = 0; r < 300; ++r)
            for (int c = 150; c < 300; ++c)
                m_Grid.Map(c, r) = 0x20;
        // Cells and ground height are set before Build(), so that the grid is built from them.
        m_Grid.SetGround([](float, float) { return 0.0f; });
        m_Grid.Build();
        // Has to agree with the 300 in Fly(), which runs a slice at multiples of that time.
        g_nSliceLength = 300;
        SetUnitInterfaceStandIn(&m_Selection);
        // The recorded sets are globals and would otherwise carry groups and selections from one
        // test into the next.
        g_Groups.clear();
        g_Marked.clear();
        g_Selected.clear();
        SeedGameRand(1234);
    }
    // The interface holds a pointer to m_Selection, a member of this fixture. The destructor body
    // runs before members are destroyed, so the pointer is withdrawn while its target still
    // exists.
    ~ParatrooperTest() override { SetUnitInterfaceStandIn(nullptr); }

    // A parachutist of player 0 standing for a unit of a new record of the carried type; it
    // is made from the record of nOwnType (the carried one when 0).
    CParatrooper* Trooper(int32_t nCarriedType, int32_t nOwnType = 0, uint32_t dwHitPoints = 60)
    {
        // By default one record serves as both the carried and the own one. With nOwnType set two
        // records are added: the parachutist is made from the second and carries the first.
        const int nCarried = AddSpec(0, nCarriedType, 100);
        const int nOwn = nOwnType ? AddSpec(0, nOwnType, 100) : nCarried;
        const uint16_t oi = GetNextObjectId(0);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, 0, nOwn, Vec3(kLandX, 0.0f, 500.0f), 0.0f);
        auto* p = new CParatrooper(&msg, &g_aUnitSpecs[0][nOwn]);
        m_Tile.Attach(p, 0);
        const int32_t anGroups[kUnitGroupCount] = {};
        // Travel, fuel and groups start at zero and no rounds are given; a test that needs other
        // values calls SetCarriedState() again.
        p->SetCarriedState(dwHitPoints, 0.0f, anGroups, 0.0f, 0.0f, nCarried, nullptr, 0);
        return p;
    }

    // Drops from (x, y, z) towards ground height 0 below, level flight at the plane speed.
    static void DropAt(CParatrooper* p, float x, float y, float z, float fHeading = 0.0f, float fPlaneSpeed = 60.0f,
                       float fTargetY = 0.0f)
    {
        // The target has the drop point's own x and z, so sideways movement in the track comes
        // from the plane's speed and the scatter. An fTargetY above y leaves no fall that can
        // reach it, which the short track test uses.
        p->Drop(CEuler(0.0f, fHeading, 0.0f, 513), x, y, z, Vec3(x, fTargetY, z), fPlaneSpeed, nullptr);
    }

    // Runs slices and the frames between them until the parachutist removes itself; returns
    // the game time it landed at (0 when it was still there after two minutes).
    static uint32_t Fly(uint16_t oi)
    {
        // Steps the clock by 100 ms and runs the animations at each step, but a slice only at
        // multiples of 300: from time 0 that is animations at 100 and 200, then animations and a
        // slice at 300.
        for (uint32_t t = g_dwGameTime + 100; t < g_dwGameTime + 120000; t += 100) {
            g_dwGameTime = t;
            // Looked up by id on each step, since the parachutist removes itself and a pointer
            // kept from an earlier step could dangle.
            CGameObject* p = GetGameObject(oi);
            if (!p)
                return t;
            p->UpdateAnimations();
            // A zero from UpdateSlice() means that the parachutist is finished, so p is not used
            // after it.
            if (t % 300 == 0 && !p->UpdateSlice(1))
                return t;
        }
        return 0;
    }

    // The key that ends the free fall: the last key of a track without a chute descent, the
    // one before it otherwise.
    static Key LastFreeFallKey(const CParatrooper* p, bool bDescent)
    {
        // The chute descent adds one key at the end. With keys at 0, 200 and 400 and a landing key
        // after them, bDescent picks index 2, the one at 400. The track must have at least two
        // keys then, as the unsigned index would wrap below that.
        const std::vector<Key> keys = Keys(p);
        return keys[keys.size() - (bDescent ? 2 : 1)];
    }

    // The one object of player 0 with the record index, or null.
    static CGameObject* UnitOfRecord(int nSpec)
    {
        // Compares the address of the spec, so a unit counts when it was made from this very
        // record and not merely from another one of the same type.
        for (int oi = 1; oi < kObjectIdsPerPlayer; ++oi)
            if (CGameObject* p = GetGameObject(uint16_t(oi)); p && p->m_pSpec == &g_aUnitSpecs[0][nSpec])
                return p;
        return nullptr;
    }

    GridWorld m_Grid;
    Selection m_Selection;
};

// From a height of 300 the free fall ends at 300 - 210 = 90 for the machine gunner and at 300 - 90
// = 210 for the other two. The tank shows that 30 percent holds outside the infantry as well.
TEST_F(ParatrooperTest, AMachineGunnerFallsFreelySeventyPercentOfTheHeightOthersThirty)
{
    struct Case {
        int32_t nType;
        float fShare;
    };
    for (const Case& c : {Case{kMachineGunner, 0.7f}, Case{kRifleman, 0.3f}, Case{kTank, 0.3f}}) {
        CParatrooper* p = Trooper(c.nType);
        DropAt(p, kLandX, 300.0f, 500.0f);
        const Key k = LastFreeFallKey(p, true);
        EXPECT_NEAR(k.v.y, 300.0f - 300.0f * c.fShare, 0.01f) << std::hex << c.nType;
        // Keys every 200 ms from 0.
        const std::vector<Key> keys = Keys(p);
        // The last key is left out: it ends the chute descent, whose length follows from height
        // and speed and not from the 200 ms step.
        for (size_t i = 0; i + 1 < keys.size(); ++i)
            EXPECT_EQ(keys[i].dwTime, uint32_t(200 * i));
        Delete(p);
    }
}

// Heading 0 points along +z, a quarter turn along +x and a half turn along -z. At 30 units per
// second, half the plane's speed, a free fall of 2000 ms would drift 60 units.
TEST_F(ParatrooperTest, TheDriftFollowsThePlanesHeading)
{
    struct Case {
        float fHeading;
        float dx;
        float dz;
    };
    // 60 for the plane, 30 for the parachutist.
    for (const Case& c : {Case{0.0f, 0.0f, 1.0f}, Case{1.5707964f, 1.0f, 0.0f}, Case{3.1415927f, 0.0f, -1.0f}}) {
        CParatrooper* p = Trooper(kRifleman);
        DropAt(p, kLandX, 300.0f, 500.0f, c.fHeading);
        // Measured at the end of the free fall, because the landing point is shifted by the random
        // scatter as well.
        const Key k = LastFreeFallKey(p, true);
        const float fAlong = float(k.dwTime) / 1000.0f * 30.0f;
        EXPECT_NEAR(k.v.x - kLandX, c.dx * fAlong, 0.01f) << c.fHeading;
        EXPECT_NEAR(k.v.z - 500.0f, c.dz * fAlong, 0.01f) << c.fHeading;
        Delete(p);
    }
}

// Half of a plane speed of 0 would give no drift at all. The expected 12 units per second still
// run along the heading, here +z: 24 units after 2000 ms.
TEST_F(ParatrooperTest, APlaneStandingStillDropsAtTwelve)
{
    CParatrooper* p = Trooper(kRifleman);
    DropAt(p, kLandX, 300.0f, 500.0f, 0.0f, 0.0f);
    const Key k = LastFreeFallKey(p, true);
    EXPECT_NEAR(k.v.z - 500.0f, float(k.dwTime) / 1000.0f * 12.0f, 0.01f);
    Delete(p);
}

TEST_F(ParatrooperTest, ItLandsWithin25ShiftedAlikeAlongXAndZFromOneDraw)
{
    for (int32_t nSeed : {1, 77, 1234, 40000}) {
        // The seed is set twice: once to learn the first two draws, then again so that the drop
        // starts at the first one.
        const int r = FirstDraw(nSeed);
        const int nSecond = GameRand();
        SeedGameRand(nSeed);
        CParatrooper* p = Trooper(kRifleman);
        DropAt(p, kLandX, 300.0f, 500.0f);
        // One draw per parachutist: the next one is the second of the sequence.
        EXPECT_EQ(GameRand(), nSecond) << nSeed;

        const Key k = LastFreeFallKey(p, true);
        // The draw runs from 0 to 32767 and is spread over -25 to 25: 0 gives -25 and 32767 gives
        // 25.
        const float j = float(r) / 32767.0f * 50.0f - 25.0f;
        EXPECT_EQ(p->m_vLastPos.x - k.v.x, p->m_vLastPos.z - k.v.z) << nSeed;
        EXPECT_NEAR(p->m_vLastPos.x - k.v.x, j, 0.001f) << nSeed;
        EXPECT_LE(std::fabs(p->m_vLastPos.x - k.v.x), 25.0f) << nSeed;
        EXPECT_EQ(p->m_vLastPos.y, 0.0f);

        // The same draw sets the descent speed: 4.5 for infantry, shifted by -1.25..1.25.
        const float v = 4.5f + float(r) / 32767.0f * 2.5f - 1.25f;
        const std::vector<Key> keys = Keys(p);
        // The speed lies between 3.25 and 5.75. From 210 up at 4.5 per second the descent takes
        // about 46667 ms; key times are whole milliseconds, hence the tolerance of 1.
        const uint32_t dwDescent = keys.back().dwTime - k.dwTime;
        EXPECT_NEAR(float(dwDescent), k.v.y / v * 1000.0f, 1.0f) << nSeed;
        Delete(p);
    }
}

// The formula is the infantry's with 6 as its middle, so speeds run from 4.75 to 7.25. At 6 the
// descent from 210 lasts 35 seconds instead of about 47.
TEST_F(ParatrooperTest, OtherKindsComeDownFaster)
{
    const int r = FirstDraw(99);
    SeedGameRand(99);
    // A tank dropped from a parachutist made from its own record.
    CParatrooper* p = Trooper(kTank);
    DropAt(p, kLandX, 300.0f, 500.0f);
    const Key k = LastFreeFallKey(p, true);
    const float v = 6.0f + float(r) / 32767.0f * 2.5f - 1.25f;
    EXPECT_NEAR(float(Keys(p).back().dwTime - k.dwTime), k.v.y / v * 1000.0f, 1.0f);
    Delete(p);
}

// From a height of 3 the free fall covers 0.9 units and is over before 600 ms. Taking 600 from
// such a time would wrap the unsigned value to a huge one, so the expected opening time is 0.
TEST_F(ParatrooperTest, TheChuteOpens600msBeforeTheFreeFallEndsOrAtOnce)
{
    struct Case {
        const char* what;
        float fHeight;
        bool bAtOnce;
    };
    const Case cases[] = {
        {"a long fall", 300.0f, false},
        {"a fall that ends before 600 ms", 3.0f, true},
    };
    for (const Case& c : cases) {
        CParatrooper* p = Trooper(kRifleman);
        DropAt(p, kLandX, c.fHeight, 500.0f);
        const Key k = LastFreeFallKey(p, true);
        if (c.bAtOnce) {
            EXPECT_LE(k.dwTime, 600u) << c.what;
            EXPECT_EQ(p->m_dwTimeToOpenChute, 0u) << c.what;
        } else {
            EXPECT_EQ(p->m_dwTimeToOpenChute, k.dwTime - 600u) << c.what;
        }
        Delete(p);
    }
}

TEST_F(ParatrooperTest, WithoutABallisticSolutionAShortTrackAndTheChuteAtOnce)
{
    struct Case {
        const char* what;
        float x;
        bool bDrowning;
        float fEndY;
    };
    // The target lies above the drop point: no fall reaches it.
    const Case cases[] = {{"over land", kLandX, false, 100.0f}, {"over water", kWaterX, true, 75.0f}};
    for (const Case& c : cases) {
        CParatrooper* p = Trooper(kRifleman);
        // A value that no case here expects, so the 0 checked below must have been written by the
        // drop.
        p->m_dwTimeToOpenChute = 5000;
        DropAt(p, c.x, 100.0f, 500.0f, 0.0f, 60.0f, 200.0f);
        const std::vector<Key> keys = Keys(p);
        // The track is a start key and one more at 200 ms. Over land it ends at the drop height of
        // 100, over water 25 lower, at 75.
        ASSERT_EQ(keys.size(), 2u) << c.what;
        EXPECT_EQ(keys.back().dwTime, 200u) << c.what;
        EXPECT_EQ(keys.back().v.y, c.fEndY) << c.what;
        EXPECT_EQ(p->m_dwTimeToOpenChute, 0u) << c.what;
        EXPECT_EQ(p->m_bDrowning, c.bDrowning ? 1 : 0) << c.what;
        EXPECT_EQ(p->m_bCreatedSpline, 1) << c.what;
        Delete(p);
    }
}

TEST_F(ParatrooperTest, ADropOverWaterDrownsTwentyBelowAndNoUnitIsBorn)
{
    CParatrooper* p = Trooper(kRifleman);
    const uint16_t oi = p->m_oi;
    const int nCarried = p->m_Carried.nSpecIndex;
    // Heading 0 drifts along z and the scatter is at most 25, so x stays between 2475 and 2525 and
    // the landing point is over water.
    DropAt(p, kWaterX, 300.0f, 500.0f);
    EXPECT_EQ(p->m_bDrowning, 1);
    EXPECT_EQ(Keys(p).back().v.y, -20.0f);
    EXPECT_EQ(p->m_vLastPos.y, -20.0f);

    // Noted before the flight, since the loss is counted in the course of it.
    const int nLostBefore = g_aPlayers[0].m_anPeriod[STAT_LOSSES];
    EXPECT_NE(Fly(oi), 0u);
    EXPECT_EQ(GetGameObject(oi), nullptr);
    EXPECT_EQ(UnitOfRecord(nCarried), nullptr);
    EXPECT_EQ(g_aPlayers[0].m_anPeriod[STAT_LOSSES], nLostBefore + 1);
}

TEST_F(ParatrooperTest, ItLandsAsTheUnitItCarriedWithItsState)
{
    CParatrooper* p = Trooper(kRifleman, 0, 42);
    const int nCarried = p->m_Carried.nSpecIndex;
    // The spec keeps a pointer to this local, so pDesign is set back to null at the end of the
    // test, before the record goes out of scope.
    DesignRecord design;
    g_aUnitSpecs[0][nCarried].pDesign = &design;
    g_aUnitSpecs[0][nCarried].nFuelCapacity = 50;
    int32_t anGroups[kUnitGroupCount] = {};
    anGroups[2] = anGroups[5] = 1;
    // Replaces the state given by Trooper() with values other than zero, so that anything not
    // handed on to the new unit shows after the landing.
    p->SetCarriedState(42, 812.5f, anGroups, 800.0f, 60.0f, nCarried, nullptr, 0);
    EXPECT_TRUE(IsUnitInGroup(2, p->m_oi));
    g_Selected.insert(p->m_oi);
    // Marks made so far are dropped, so the {2, 5} expected below has to come from the flight and
    // landing.
    g_Marked.clear();
    // The id, and below it the landing point, are copied out because p is gone once Fly() returns.
    const uint16_t oi = p->m_oi;
    DropAt(p, kLandX, 300.0f, 500.0f);
    const Vec3 vLanding = p->m_vLastPos;
    EXPECT_EQ(p->GetChuteNode()->IsVisible(), false);

    const int nLostBefore = g_aPlayers[0].m_anPeriod[STAT_LOSSES];
    ASSERT_NE(Fly(oi), 0u);
    // Asks for a parachutist and not for just any object under the id, so a new unit that took
    // over the same number would not fail the check.
    EXPECT_EQ(AsParatrooper(GetGameObject(oi)), nullptr) << "the parachutist has removed itself";

    auto* pUnit = dynamic_cast<CInfantry*>(UnitOfRecord(nCarried));
    ASSERT_NE(pUnit, nullptr);
    // The cast to infantry alone would not rule out a parachutist that is still there; this one
    // does.
    EXPECT_EQ(dynamic_cast<CParatrooper*>(pUnit), nullptr);
    EXPECT_EQ(pUnit->Type, uint32_t(kRifleman));
    // Born where the track ended, its position held to thousandths.
    EXPECT_NEAR(pUnit->vPos.x, vLanding.x, 0.001f);
    EXPECT_NEAR(pUnit->vPos.z, vLanding.z, 0.001f);
    EXPECT_EQ(pUnit->GetHitPoints(), 42u);
    EXPECT_EQ(pUnit->m_fDistTravelled, 812.5f);
    EXPECT_EQ(pUnit->m_fDistTravelledAtLastFuelDeduction, 800.0f);
    EXPECT_EQ(pUnit->m_fFuelGuzzled, 47.0f) << "capped at the capacity - 3";
    EXPECT_TRUE(IsUnitInGroup(2, pUnit->m_oi));
    EXPECT_TRUE(IsUnitInGroup(5, pUnit->m_oi));
    EXPECT_FALSE(IsUnitInGroup(3, pUnit->m_oi));
    EXPECT_EQ(g_Marked, (std::vector<int>{2, 5}));
    EXPECT_TRUE(IsOwnSelected(pUnit->m_oi));
    EXPECT_EQ(g_aPlayers[0].m_anPeriod[STAT_LOSSES], nLostBefore);
    Delete(pUnit);
    g_aUnitSpecs[0][nCarried].pDesign = nullptr;
}

// Calls RestoreCarriedTravel() directly, without a flight. With a capacity of 50 the cap is 47: 10
// passes unchanged and 60 becomes 47. Without a design record the 5 set beforehand survives, while
// both distances are still taken over.
TEST_F(ParatrooperTest, DistanceAndFuelComeBackAsTheKindKeepsThem)
{
    struct Case {
        const char* what;
        bool bDesign;
        float fFuelGiven;
        float fFuelKept;
    };
    const Case cases[] = {
        {"fuel used below the cap", true, 10.0f, 10.0f},
        {"fuel used above the capacity - 3", true, 60.0f, 47.0f},
        {"a kind without a design part record keeps its own figure", false, 60.0f, 5.0f},
    };
    for (const Case& c : cases) {
        DesignRecord design;
        CArmed* pUnit = BirthArmed(0, 0xAA01, 300.0f, 300.0f);
        UnitSpec& spec = g_aUnitSpecs[0][pUnit->m_pSpec->nIndex];
        spec.nFuelCapacity = 50;
        spec.pDesign = c.bDesign ? &design : nullptr;
        pUnit->m_fFuelGuzzled = 5.0f;
        RestoreCarriedTravel(pUnit, 120.0f, 100.0f, c.fFuelGiven);
        EXPECT_EQ(pUnit->m_fDistTravelled, 120.0f) << c.what;
        EXPECT_EQ(pUnit->m_fDistTravelledAtLastFuelDeduction, 100.0f) << c.what;
        EXPECT_EQ(pUnit->m_fFuelGuzzled, c.fFuelKept) << c.what;
        // design ends with this pass of the loop, so the spec must not go on pointing to it.
        spec.pDesign = nullptr;
        Delete(pUnit);
    }
}

TEST_F(ParatrooperTest, TheChuteOpensDuringTheFlight)
{
    CParatrooper* p = Trooper(kRifleman);
    DropAt(p, kLandX, 300.0f, 500.0f);
    const uint32_t dwStart = g_dwGameTime;
    const uint32_t dwOpen = p->m_dwTimeToOpenChute;
    // Leaves room for at least one slice with the chute still closed, which bSeenClosed asks for
    // at the end.
    ASSERT_GT(dwOpen, 600u);
    bool bSeenClosed = false;
    for (uint32_t t = 300; t < 120000; t += 300) {
        g_dwGameTime = t;
        p->UpdateAnimations();
        ASSERT_EQ(p->UpdateSlice(1), 1);
        // The chute opens at the first slice at or after its time. With a drop at 0 and an opening
        // time of 5000, the slice at 4800 finds it closed and the one at 5100 open.
        const bool bOpen = t - dwStart >= dwOpen;
        EXPECT_EQ(p->m_bOpenedChute != 0, bOpen) << t;
        EXPECT_EQ(p->GetChuteNode()->IsVisible(), bOpen) << t;
        bSeenClosed = bSeenClosed || !bOpen;
        if (bOpen)
            break;
    }
    EXPECT_TRUE(bSeenClosed);
    Delete(p);
}

// A landing on ground that finds no usable record ends like a drowning: the object goes, no unit
// takes its place and one loss is counted.
TEST_F(ParatrooperTest, AParachutistThatCannotBeBornAgainCountsAsLost)
{
    struct Case {
        const char* what;
        int32_t nSpecIndex;
    };
    const Case cases[] = {{"nothing stored", -1}, {"a record that is not there", 120}};
    for (const Case& c : cases) {
        CParatrooper* p = Trooper(kRifleman);
        // Overwrites the good index stored by Trooper(), so the landing is the first to meet the
        // bad one.
        p->m_Carried.nSpecIndex = c.nSpecIndex;
        const uint16_t oi = p->m_oi;
        DropAt(p, kLandX, 100.0f, 500.0f);
        const int nLostBefore = g_aPlayers[0].m_anPeriod[STAT_LOSSES];
        // Counted with the parachutist still there, so one less afterwards means that it went and
        // nothing was born.
        const int nObjects = g_nObjects;
        EXPECT_NE(Fly(oi), 0u) << c.what;
        EXPECT_EQ(GetGameObject(oi), nullptr) << c.what;
        EXPECT_EQ(g_nObjects, nObjects - 1) << c.what;
        EXPECT_EQ(g_aPlayers[0].m_anPeriod[STAT_LOSSES], nLostBefore + 1) << c.what;
    }
}

// The drop track is what carries the parachutist down, so an order must not replace it: MoveTo()
// returns 0, no path steps appear and the number of keys stays the same.
TEST_F(ParatrooperTest, MoveOrdersAreIgnored)
{
    CParatrooper* p = Trooper(kRifleman);
    DropAt(p, kLandX, 300.0f, 500.0f);
    const std::vector<Key> before = Keys(p);
    const Vec3 vTo(900.0f, 0.0f, 900.0f);
    EXPECT_EQ(p->m_Navigator.MoveTo(&vTo, 0.0f, 5.0f, 1), 0);
    EXPECT_EQ(p->m_Navigator.m_path.nSteps, 0);
    EXPECT_EQ(Keys(p).size(), before.size());
    Delete(p);
}

TEST_F(ParatrooperTest, RoundsFillItsOwnWeaponsThenItsTurrets)
{
    CParatrooper* p = Trooper(kRifleman);
    ShellSpec shell;
    AddWeapon(p, 0, 100, &shell);
    AddWeapon(p, 0, 100, &shell);
    CArmed* pTurret = AttachTurret(p, 1);
    AddWeapon(pTurret, 0, 100, &shell);
    AddWeapon(pTurret, 0, 100, &shell);
    const int32_t anGroups[kUnitGroupCount] = {};
    const int32_t anRounds[3] = {7, 8, 9};
    // The rounds are handed out during this call, so the weapons and the turret have to be
    // attached before it. There are three figures for four weapons: 7 and 8 go to its own slots, 9
    // to the turret's first.
    p->SetCarriedState(50, 0.0f, anGroups, 0.0f, 0.0f, p->m_Carried.nSpecIndex, anRounds, 3);
    EXPECT_EQ(p->m_apWeapons[0]->m_nRounds, 7);
    EXPECT_EQ(p->m_apWeapons[1]->m_nRounds, 8);
    EXPECT_EQ(pTurret->m_apWeapons[0]->m_nRounds, 9);
    EXPECT_EQ(pTurret->m_apWeapons[1]->m_nRounds, 0) << "the list is used up";
    EXPECT_EQ(p->GetHitPoints(), 50u);
    Delete(p);
}

// The tank's record is both its own and the carried one, yet Type does not become the tank's. The
// carried unit is remembered by its record index, 0 for the first record added.
TEST_F(ParatrooperTest, TheTypeIsAlwaysTheParachutistsAndItsBodyPlaysNothing)
{
    CParatrooper* p = Trooper(kTank);
    EXPECT_EQ(p->Type, kParatrooperType);
    EXPECT_EQ(p->pModelAnim, nullptr);
    EXPECT_EQ(AsParatrooper(p), p);
    EXPECT_EQ(p->m_Carried.nSpecIndex, 0);
    Delete(p);
}

TEST_F(ParatrooperTest, RecordSavesLoadsAndSavesAgainTheSame)
{
    CParatrooper* p = Trooper(kRifleman);
    int32_t anGroups[kUnitGroupCount] = {};
    anGroups[9] = 1;
    p->SetCarriedState(33, 12.5f, anGroups, 10.0f, 2.0f, p->m_Carried.nSpecIndex, nullptr, 0);
    DropAt(p, kLandX, 300.0f, 500.0f);
    // Opened by hand, so the record holds an open chute without a flight up to the opening time.
    p->OpenChute();
    std::vector<uint8_t> first;
    p->Save(first);

    // The copy is never dropped, so its landing point and its chute have to come from the record.
    CParatrooper* pCopy = Trooper(kRifleman);
    CRecordReader in(first.data(), first.size());
    ASSERT_TRUE(pCopy->LoadRecord(in, 1));
    EXPECT_EQ(in.Left(), 0u);
    EXPECT_EQ(pCopy->m_vLastPos.x, p->m_vLastPos.x);
    EXPECT_EQ(pCopy->m_Carried.Groups[9], 1);
    EXPECT_EQ(pCopy->m_Carried.m_dwHitPoints, 33);
    ASSERT_NE(pCopy->GetChuteNode(), nullptr) << "a loaded parachutist gets its chute back";
    EXPECT_TRUE(pCopy->GetChuteNode()->IsVisible());
    std::vector<uint8_t> second;
    pCopy->Save(second);
    EXPECT_EQ(first, second);

    // A record of a closed chute closes an open one.
    p->m_bOpenedChute = 0;
    std::vector<uint8_t> closed;
    p->Save(closed);
    CRecordReader inClosed(closed.data(), closed.size());
    ASSERT_TRUE(pCopy->LoadRecord(inClosed, 1));
    EXPECT_FALSE(pCopy->GetChuteNode()->IsVisible());

    // The checksum counts the stored unit.
    pCopy->ComputeChecksum();
    const uint32_t dwBefore = pCopy->Checksum;
    pCopy->m_Carried.Groups[3] = 1;
    // Checksum is a stored value and has to be computed again before the changed group can show in
    // it.
    pCopy->ComputeChecksum();
    EXPECT_NE(pCopy->Checksum, dwBefore);
    Delete(p);
    Delete(pCopy);
}

TEST_F(ParatrooperTest, DamagedRecordsAreRefusedWithTheParachutistUnchanged)
{
    CParatrooper* p = Trooper(kRifleman);
    DropAt(p, kLandX, 300.0f, 500.0f);
    std::vector<uint8_t> good;
    p->Save(good);
    // The parachutist's own fields are the last RECORD_BYTES of the record; the offsets in the
    // table below count from their start.
    const size_t nOwn = good.size() - CParatrooper::RECORD_BYTES;
    // Writes the word low byte first: 155 becomes 9B 00 00 00.
    auto putU32 = [](std::vector<uint8_t>& b, size_t at, uint32_t w) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8_t(w >> (8 * i));
    };
    // An nAt of 0 means that no word is overwritten and an nCut of 0 that nothing is cut off, so
    // each row does one kind of damage.
    struct Case {
        const char* what;
        size_t nAt;
        uint32_t w;
        size_t nCut;
    };
    const Case cases[] = {
        {"short by one byte", 0, 0, 1},
        {"cut inside the groups", 0, 0, 40},
        {"landing point not a number", nOwn, 0x7FC00000u, 0},
        {"infinite fuel", nOwn + 80, 0x7F800000u, 0},
        {"record index below -1", nOwn + 72, uint32_t(-2), 0},
        {"record index past the table", nOwn + 72, 155, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        if (c.nAt)
            putU32(bad, c.nAt, c.w);
        bad.resize(bad.size() - c.nCut);
        CParatrooper* pTarget = Trooper(kRifleman);
        // A recognisable value, so a load that wrote fields before finding the damage would be
        // noticed.
        pTarget->m_vLastPos = Vec3(1.0f, 2.0f, 3.0f);
        CRecordReader in(bad.data(), bad.size());
        EXPECT_FALSE(pTarget->LoadRecord(in, 1)) << c.what;
        // A refused load leaves the reader where it stood. The target was never dropped, so a
        // chute node found below would be a leftover of that load.
        EXPECT_EQ(in.Offset(), 0u) << c.what;
        EXPECT_EQ(pTarget->m_vLastPos.x, 1.0f) << c.what;
        EXPECT_EQ(pTarget->GetChuteNode(), nullptr) << c.what;
        Delete(pTarget);
    }
    Delete(p);
}
