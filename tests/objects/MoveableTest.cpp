// The moving unit: distance and fuel, the service trip, kamikaze, the info speed and its
// saved record.
#include "../support/InterfaceStandIn.h"
#include "../landscape/TileFixture.h"
#include "../support/OneNodeRouteGraph.h"
#include "MoveableTestWorld.h"

#include "RecordBytes.h"
#include "objects/Armed.h"
#include "objects/Door.h"
#include "objects/Weapon.h"
#include "match/ComponentData.h"
#include "match/ObjectRemoval.h"
#include "match/Player.h"
#include "shell/Shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kTank = 0x401201;

// Gives each test a fresh world with one tank kind for player 0. Tests adjust that kind through
// g_aUnitSpecs[0][m_nSpec], and most do so before a unit is born from it.
class MoveableTest : public ::testing::Test {
protected:
    MoveableTest()
    {
        m_nSpec = m_World.AddSpec(0, kTank, 1000);
        UnitSpec& spec = g_aUnitSpecs[0][m_nSpec];
        spec.nFuelCapacity = 100;
        spec.nWeight = 40000;   // 1.0 of fuel per charge from the weight: 0.25 a charge
        spec.ground.wSpeed = 10;
    }
    MoveableTestWorld m_World;
    int m_nSpec = 0;
};

// For legs of 3 and 4 the sum is 7, less half of 3, which gives 5.5. The 3D form applies the same
// rule again to the flat result and the height: flat 6 and height 8 give 14 - 3 = 11. Differences
// count without their sign, as the row from -2 to 2 shows.
TEST(OctagonalDistance, IsTheSumLessHalfTheSmaller)
{
    struct Case {
        Vec3 a, b;
        float fXZ, f3D;
    };
    const Case cases[] = {
        {Vec3(0, 0, 0), Vec3(3, 0, 4), 5.5f, 5.5f},
        {Vec3(10, 0, 10), Vec3(0, 0, 0), 15.0f, 15.0f},
        {Vec3(0, 0, 0), Vec3(0, 8, 6), 6.0f, 11.0f},
        {Vec3(-2, 0, 0), Vec3(2, 0, 0), 4.0f, 4.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(OctagonalDistanceXZ(c.a, c.b), c.fXZ);
        EXPECT_FLOAT_EQ(OctagonalDistance3D(c.a, c.b), c.f3D);
    }
    const Vec3 a(0, 0, 0), b(3, 50, 4);
    // The limit is a squared distance and the comparison is strict: 3 x 3 + 4 x 4 = 25 is not
    // within 25 but is within 25.01. The height difference of 50 plays no part. This is the true
    // distance, not the octagonal one, whose square would be 30.25.
    EXPECT_FALSE(IsWithinDistanceXZ(&a, &b, 25.0f));
    EXPECT_TRUE(IsWithinDistanceXZ(&a, &b, 25.01f));
}

TEST_F(MoveableTest, FuelIsChargedInStepsOf250)
{
    struct Case {
        float fDriven;
        int nCharges;
    };
    const Case cases[] = {{0.0f, 0}, {249.0f, 0}, {250.0f, 1}, {499.0f, 1}, {500.0f, 2}, {1000.0f, 4}};
    for (const Case& c : cases) {
        CMoveable* p = m_World.BirthUnit(0, m_nSpec, 100.0f, 100.0f);
        // Distance grows by 1 per update because the charge depends on how far the unit has come
        // since the last one. Whole numbers are exact in a float, so the loop reaches the limit
        // itself, and the charge falls due at 250, not beyond it.
        for (float d = 0.0f; d <= c.fDriven; d += 1.0f) {
            p->m_fDistTravelled = d;
            p->UpdateFuel();
        }
        EXPECT_FLOAT_EQ(p->m_fFuelGuzzled, 0.25f * float(c.nCharges)) << c.fDriven;
        EXPECT_EQ(p->m_bOutOfFuel, 0);
    }
}

// With the weight at 0 the engine alone sets the use, so each 250 driven burns exactly 1.0 of a
// tank of 3. The third charge empties it and raises the out-of-fuel flag.
TEST_F(MoveableTest, TheEngineAndWeightSetTheChargeAndAnEmptyTankStops)
{
    // A kind built from parts whose engine burns 400: 4.0, a quarter of it a charge.
    EngineRecord engine;
    engine.nFuel = 400;
    DesignRecord design;
    design.pEngine = &engine;
    UnitSpec& spec = g_aUnitSpecs[0][m_nSpec];
    spec.pDesign = &design;
    spec.nWeight = 0;
    spec.nFuelCapacity = 3;
    std::vector<std::pair<int, uint16_t>> radio;
    // Collects the radio events in a list, so the test can check how many warnings came, which
    // event they carried and which unit they named.
    InterfaceStandIn window([&](int nEvent, uint16_t oi) { radio.push_back({nEvent, oi}); });
    CMoveable* p = m_World.BirthUnit(0, m_nSpec, 100.0f, 100.0f);
    CMoveable* pOther = m_World.BirthUnit(1, m_World.AddSpec(1, kTank, 1000), 200.0f, 100.0f);
    // Sharing the record gives both units the same engine and tank, so their fuel must run alike
    // and only the radio may differ.
    pOther->m_pSpec = &spec;   // the same kind, of a player who is not watching
    const size_t anRadio[] = {0, 1, 2};   // the low-fuel warning past 65 % (2 of 3), again at each charge
    for (int i = 1; i <= 3; ++i) {
        for (CMoveable* pUnit : {p, pOther}) {
            pUnit->m_fDistTravelled = 250.0f * float(i);
            pUnit->UpdateFuel();
            EXPECT_FLOAT_EQ(pUnit->m_fFuelGuzzled, float(i));
            EXPECT_EQ(pUnit->m_bOutOfFuel, i == 3 ? 1 : 0);
        }
        // Counted after both units have been charged, so a warning raised for the other player's
        // unit would show up here as one too many.
        ASSERT_EQ(radio.size(), anRadio[i - 1]);
        if (!radio.empty()) {
            EXPECT_EQ(radio.back().first, 22);
            EXPECT_EQ(radio.back().second, p->m_oi);
        }
    }
    // Driven on dry (an aircraft flies on), the tank stays empty and no emptier: a refuel
    // takes one tank's worth.
    for (int i = 4; i <= 6; ++i) {
        p->m_fDistTravelled = 250.0f * float(i);
        p->UpdateFuel();
        EXPECT_FLOAT_EQ(p->m_fFuelGuzzled, 3.0f) << i;
        EXPECT_EQ(p->m_bOutOfFuel, 1);
    }
    // Ten units go into a tank that lacks three. The fuel used stops at 0 instead of going
    // negative, which would amount to a tank fuller than its capacity.
    p->AddFuel(10.0f);
    EXPECT_EQ(p->m_fFuelGuzzled, 0.0f);
    // The design lives on this test's stack while the record sits in a global table, so the
    // pointer is cleared before the design goes out of scope.
    spec.pDesign = nullptr;
}

// A moving heavy ground unit at full texture detail leaves a track record of its slice's way
// on the landscape tile that carries it, and a second, wider one (a third of its bounding
// radius) when it came over from another tile; the others leave none.
TEST_F(MoveableTest, AHeavyGroundUnitLeavesTracksOnItsTile)
{
    // Two tiles side by side: x 0..1000 and 1000..2000.
    const auto pLand = std::make_unique<CLandscape>();
    CLandscapeTile* apTiles[2];
    for (int i = 0; i < 2; ++i) {
        apTiles[i] = MakeTile(1000.0f * float(i), 0.0f, 1000.0f, [](float, float) { return 0.0f; }, i);
        pLand->Attach(apTiles[i], 0);
    }
    // Both globals are saved here and put back after the loop. The landscape belongs to this test,
    // so g_pLandscape must not keep pointing at it once the test returns.
    CLandscape* pOldLand = g_pLandscape;
    const int32_t bOldDetail = g_bTextureResolutionFull;
    g_pLandscape = pLand.get();
    struct Case {
        const char* what;
        uint32_t dwType;
        int32_t nWeight;
        int32_t bDetail;
        uint32_t dwState;
        float fFromX;
        bool bOnTile;
        std::vector<float> widths;
    };
    const Case cases[] = {
        {"a heavy tank on its tile", kTank, 40000, 1, 0, 490.0f, true, {1.0f}},
        {"a heavy tank from the next tile", kTank, 40000, 1, 0, 1010.0f, true, {1.0f, 2.0f}},
        {"at the weight limit", kTank, 5000, 1, 0, 490.0f, true, {}},
        {"at low detail", kTank, 40000, 0, 0, 490.0f, true, {}},
        {"in a one-shot state", kTank, 40000, 1, STATE_ONE_SHOT, 490.0f, true, {}},
        {"off the landscape's tiles", kTank, 40000, 1, 0, 490.0f, false, {}},
        {"an aircraft", 0x18A01, 40000, 1, 0, 490.0f, true, {}},
        {"a ship", 0x80A01, 40000, 1, 0, 490.0f, true, {}},
        {"a resource transporter", 0x201, 40000, 1, 0, 490.0f, true, {}},
        {"a second transporter kind", 0x204, 40000, 1, 0, 490.0f, true, {}},
    };
    for (const Case& c : cases) {
        const int nSpec = m_World.AddSpec(0, int32_t(c.dwType), 1000);
        g_aUnitSpecs[0][nSpec].nWeight = c.nWeight;
        g_bTextureResolutionFull = c.bDetail;
        CMoveable* p = m_World.BirthUnit(0, nSpec, 500.0f, 500.0f);
        if (c.bOnTile) {
            m_World.m_Tile.Detach(p, 0);
            apTiles[0]->Attach(p, 0);
        }
        // A radius of 6 makes the wider track 6 / 3 = 2.0, the second width expected when the unit
        // starts from x = 1010 on the other tile.
        p->fRadius = 6.0f;
        p->State |= c.dwState;
        // These two positions are the ends of the slice's way: the track runs from the place of
        // the last update to the present world position.
        p->m_vPosAtLastAI = Vec3(c.fFromX, 0.0f, 500.0f);
        p->vWorldPos = Vec3(500.0f, 0.0f, 500.0f);
        p->AddTracks();
        std::vector<float> widths;
        for (const TrackSegment& t : apTiles[0]->m_Tracks) {
            widths.push_back(t.fWidth);
            EXPECT_EQ(t.vFrom.x, c.fFromX) << c.what;
            EXPECT_EQ(t.vTo.x, 500.0f) << c.what;
        }
        EXPECT_EQ(widths, c.widths) << c.what;
        // Even the unit that came over from this tile leaves both tracks on the tile that now
        // carries it.
        EXPECT_TRUE(apTiles[1]->m_Tracks.empty()) << c.what;
        // The tile is shared by all cases, so its tracks are cleared and the unit removed before
        // the next one is measured.
        apTiles[0]->m_Tracks.clear();
        RemoveObjectById(p->m_oi);
    }
    g_pLandscape = pOldLand;
    g_bTextureResolutionFull = bOldDetail;
}

// The fraction is dropped twice, before and after the factor 3.6: 10.9 becomes 10 and reads 36,
// where converting first would read 39. Likewise 1 gives 3.6 and reads 3.
TEST_F(MoveableTest, SpeedRowReadsKilometresPerHourOfTheWholeMetres)
{
    const std::pair<float, int> cases[] = {{10.9f, 36}, {0.0f, 0}, {1.0f, 3}, {25.0f, 90}};
    for (const auto& [f, n] : cases)
        EXPECT_EQ(CMoveable::SpeedToKmh(f), n) << f;
}

// Walks one unit through the order's states. A target and a ground point exclude each other, so
// setting the ground point drops the target's flag and id, and switching the order off clears
// whatever was set.
TEST_F(MoveableTest, KamikazeTargetsGroundAndToggle)
{
    const int nPlane = m_World.AddSpec(1, 0x10A01, 100);
    const int nTarget = m_World.AddSpec(1, kTank, 100);
    CMoveable* p = m_World.BirthUnit(0, m_nSpec, 100.0f, 100.0f);
    CGameObject* pPlane = m_World.Birth(1, nPlane, 300.0f, 300.0f);
    CGameObject* pTarget = m_World.Birth(1, nTarget, 400.0f, 300.0f);

    p->ToggleKamikaze();
    EXPECT_EQ(p->m_dwKamikazeFlags, KAMIKAZE_ON);
    // An aircraft and an id with no object behind it are both refused, and a refusal must leave
    // the flags and the target as they were.
    EXPECT_FALSE(p->SetKamikazeTarget(pPlane->m_oi));
    EXPECT_FALSE(p->SetKamikazeTarget(4000));
    EXPECT_EQ(p->m_dwKamikazeFlags, KAMIKAZE_ON);
    EXPECT_EQ(p->m_oiKamikazeTarget, kNoObject);
    EXPECT_FALSE(p->IsKamikazeInRange());   // no target or ground point: only waits

    EXPECT_TRUE(p->SetKamikazeTarget(pTarget->m_oi));
    EXPECT_EQ(p->m_dwKamikazeFlags, KAMIKAZE_ON | KAMIKAZE_TARGET);
    const Vec3 vGround(110.0f, 0.0f, 100.0f);
    p->SetKamikazeGround(&vGround);
    EXPECT_EQ(p->m_dwKamikazeFlags, KAMIKAZE_ON | KAMIKAZE_GROUND);
    EXPECT_EQ(p->m_oiKamikazeTarget, kNoObject);
    // The ground point is 10 away from the unit, inside the 20 set here.
    p->m_fKamikazeNearEnoughDistance = 20.0f;
    EXPECT_TRUE(p->IsKamikazeInRange());

    EXPECT_TRUE(p->SetKamikazeTarget(pTarget->m_oi));
    p->ToggleKamikaze();
    EXPECT_EQ(p->m_dwKamikazeFlags, 0u);
    EXPECT_EQ(p->m_oiKamikazeTarget, kNoObject);
}

// With 40 of 100 burnt, 60 is left; at ten per unit of fuel that is 600, and 0.4 of it is the 240
// expected. The radius is six times the unit's own: 6 x 10.5 = 63.
TEST_F(MoveableTest, KamikazeBlastOfFuelLeft)
{
    const int nInfantry = m_World.AddSpec(0, 0xC201, 100);
    g_aUnitSpecs[0][nInfantry].nFuelCapacity = 100;
    CMoveable* p = m_World.BirthUnit(0, m_nSpec, 100.0f, 100.0f);
    p->fRadius = 10.5f;
    p->m_fFuelGuzzled = 40.0f;
    EXPECT_EQ(p->GetKamikazeBlastStrength(), 240);   // 600 * 0.4
    EXPECT_EQ(p->GetKamikazeBlastRadius(), 63);
    // The blast: the full 240 at the centre, where the unit stands; a neighbour whose sphere
    // reaches to 31.5 of the centre, half way out, takes half; one 100 away nothing. No unit
    // is credited with it (no source); its owner is.
    const int nPost = m_World.AddSpec(1, 0x100, 1000);
    CGameObject* pNear = m_World.Birth(1, nPost, 100.0f + 31.5f + 2.0f, 100.0f);
    pNear->fRadius = 2.0f;
    CGameObject* pFar = m_World.Birth(1, nPost, 200.0f, 100.0f);
    pFar->fRadius = 2.0f;
    p->KamikazeExplode();
    EXPECT_EQ(p->GetHitPoints(), 1000u - 240u);
    EXPECT_EQ(pNear->GetHitPoints(), 1000u - 120u);
    EXPECT_EQ(pFar->GetHitPoints(), 1000u);
    // The owner's tally includes the damage the unit did to itself: 240 for its own loss and 120
    // for the neighbour's.
    EXPECT_EQ(g_aPlayers[0].m_anPeriod[STAT_DAMAGE_DEALT], 240 + 120);

    // This kind has a full tank of 100 as well, so the 0 comes from its type and not from a lack
    // of fuel.
    CMoveable* pMan = m_World.BirthUnit(0, nInfantry, 100.0f, 100.0f);
    EXPECT_EQ(pMan->GetKamikazeBlastStrength(), 0);   // infantry carry no fuel into it
}

TEST_F(MoveableTest, KamikazeBlastOfWeaponsCountsUnlimitedRoundsAs2000)
{
    const int nArmed = m_World.AddSpec(0, 0x401A01, 100);
    const ObjectBirthMessage msg = MakeBirthMessage(700, 0, nArmed, Vec3(100.0f, 0.0f, 100.0f), 0.0f);
    CArmed* p = new CArmed(&msg, &g_aUnitSpecs[0][nArmed], 0);
    m_World.m_Tile.Attach(p, 0);
    // Weapons the constructor may have fitted are deleted first, so the strength comes from the
    // two mounted below alone. The slots are set to null before they are filled again.
    for (int i = 0; i < p->m_nWeapons; ++i) {
        delete p->m_apWeapons[i];
        p->m_apWeapons[i] = nullptr;
    }
    p->m_nWeapons = 2;
    p->m_apWeapons[0] = CreateWeapon(0x601);
    p->m_apWeapons[0]->m_nRounds = kUnlimitedRounds;
    p->m_apWeapons[1] = CreateWeapon(0x601);
    p->m_apWeapons[1]->m_nRounds = 10;   // no unit record: no damage per round
    EXPECT_EQ(p->GetKamikazeBlastStrength(), 800);   // 2000 * 0.4, no fuel capacity
}

// Hit points are out of 1000 and the threshold is a percentage, so 50 puts the line at 500, and
// 500 itself is not below it. Between a repair vehicle and a yard the lower route cost wins, and a
// tie goes to the yard.
TEST_F(MoveableTest, ServiceIsSoughtBelowTheThreshold)
{
    // Each case is played by a player of its own, whose repair vehicle stands east of the
    // unit and whose stock yard north of it, at the case's distances (0: none). The route
    // graph's one node is where the unit stands: the route costs are those distances.
    BuildOneNodeRouteGraph(100.0f, 100.0f);
    enum Target { NONE, REPAIR, YARD };
    struct Case {
        const char* what;
        int nThreshold;
        uint32_t dwHitPoints;
        float fRepair;
        float fYard;
        int nState;
        Target target;
    };
    const Case cases[] = {
        {"threshold 0 never", 0, 1, 800.0f, 0.0f, SERVICE_IDLE, NONE},
        {"at half: not below", 50, 500, 800.0f, 0.0f, SERVICE_IDLE, NONE},
        {"below half: drives", 50, 499, 800.0f, 0.0f, SERVICE_DRIVING, REPAIR},
        {"repair within 150: waits", 50, 100, 100.0f, 0.0f, SERVICE_IDLE, NONE},
        {"a cheaper yard: queued", 50, 100, 900.0f, 500.0f, SERVICE_QUEUED, YARD},
        {"an equal yard: queued", 50, 100, 500.0f, 500.0f, SERVICE_QUEUED, YARD},
        {"a dearer yard: repair", 50, 100, 400.0f, 500.0f, SERVICE_DRIVING, REPAIR},
        {"a yard alone: queued", 50, 100, 0.0f, 900.0f, SERVICE_QUEUED, YARD},
    };
    // Each case uses up one player number, so a table longer than the number of players would
    // index past the per-player tables.
    static_assert(std::size(cases) <= kMaxPlayers);
    int nPlayer = 0;
    for (const Case& c : cases) {
        // Player 0 already has the tank record from the fixture; the other players need one of
        // their own.
        const int nTank = nPlayer == 0 ? m_nSpec : m_World.AddSpec(nPlayer, kTank, 1000);
        CGameObject* pRepair = nullptr;
        CBuilding* pYard = nullptr;
        if (c.fRepair > 0.0f)
            pRepair = m_World.Birth(nPlayer, m_World.AddSpec(nPlayer, 0x203, 100), 100.0f + c.fRepair, 100.0f);
        if (c.fYard > 0.0f)
            pYard = m_World.BirthBuilding(nPlayer, m_World.AddSpec(nPlayer, 0x60107, 100), 100.0f, 100.0f + c.fYard);
        CMoveable* p = m_World.BirthUnit(nPlayer, nTank, 100.0f, 100.0f);
        p->m_nServiceThreshold = c.nThreshold;
        p->m_dwCurrentHitPoints = c.dwHitPoints;
        p->UpdateService();
        // A pointer is followed only when the case expects that target, and such a case has placed
        // the object, so the null pointers of the other rows are not touched.
        const uint16_t oiTarget = c.target == REPAIR ? pRepair->m_oi : c.target == YARD ? pYard->m_oi : kNoObject;
        EXPECT_EQ(p->m_nServiceState, c.nState) << c.what;
        EXPECT_EQ(p->m_oiServiceTarget, oiTarget) << c.what;
        if (pYard) {
            // Choosing the yard has two sides that must agree: the unit takes the queued state,
            // and the yard lists it as waiting. A unit that is idle or driving to a repair vehicle
            // must not be on that list.
            EXPECT_EQ(pYard->IsWaiting(p->m_oi), c.target == YARD) << c.what;
        }
        ++nPlayer;
    }
}

// One unit serves for all three states because each pass has to bring it back to idle. Nothing in
// this test has the id 77, so the update finds no target, whatever stage the trip had reached.
TEST_F(MoveableTest, AVanishedServiceTargetEndsTheTrip)
{
    CMoveable* p = m_World.BirthUnit(0, m_nSpec, 100.0f, 100.0f);
    for (int nState : {SERVICE_DRIVING, SERVICE_QUEUED, SERVICE_PARKED}) {
        p->m_nServiceState = nState;
        p->m_oiServiceTarget = 77;
        p->UpdateService();
        EXPECT_EQ(p->m_nServiceState, SERVICE_IDLE) << nState;
        EXPECT_EQ(p->m_oiServiceTarget, kNoObject) << nState;
    }
}

TEST_F(MoveableTest, RecordSavesLoadsAndSavesAgainAlike)
{
    CMoveable* p = m_World.BirthUnit(0, m_nSpec, 100.0f, 100.0f);
    p->m_fDistTravelled = 612.5f;
    p->m_fDistTravelledAtLastFuelDeduction = 500.0f;
    p->m_fFuelGuzzled = 0.5f;
    p->m_bOutOfFuel = 1;
    p->m_vPosAtLastAI = Vec3(1.0f, 2.0f, 3.0f);
    p->m_nDiscoverResourceCounter = 5;
    p->m_bEnteredTransport = 1;
    p->m_oiServiceTarget = 321;
    p->m_nServiceState = SERVICE_PARKED;
    const std::vector<uint8_t> record = SaveOf(p);
    // The moving unit's own fields are the last RECORD_BYTES of the record, behind those of its
    // base. The checks below pin the layout: the distance at offset 0, the service target as two
    // bytes at 36, low byte first, and the service state at 38.
    const std::vector<uint8_t> tail(record.end() - CMoveable::RECORD_BYTES, record.end());
    EXPECT_EQ(GetF32(&tail[0]), 612.5f);
    EXPECT_EQ(tail[36] | tail[37] << 8, 321);
    EXPECT_EQ(GetU32(&tail[38]), uint32_t(SERVICE_PARKED));

    CMoveable* pCopy = m_World.BirthUnit(0, m_nSpec, 500.0f, 500.0f);
    ASSERT_TRUE(LoadInto(pCopy, record));
    // Comparing the saved bytes covers the whole record at once, including fields that the test
    // does not look at one by one.
    EXPECT_EQ(SaveOf(pCopy), record);
    EXPECT_EQ(pCopy->m_oiServiceTarget, 321);

    // Length 0: only the node; the fuel members keep their constructed values.
    CMoveable* pFresh = m_World.BirthUnit(0, m_nSpec, 500.0f, 500.0f);
    CRecordReader in(record.data(), record.size());
    ASSERT_TRUE(pFresh->LoadRecord(in, 0));
    EXPECT_EQ(pFresh->m_fFuelGuzzled, 0.0f);
    EXPECT_EQ(pFresh->m_bOutOfFuel, 0);
}

// The order is written straight into the fields, so no object with the id 1030 has to be set up,
// and the load still accepts it. The damaged record test shows the limit: an id past the object
// table is refused.
TEST_F(MoveableTest, AKamikazeOrderAndTheServiceThresholdComeBackWithTheRecord)
{
    CMoveable* p = m_World.BirthUnit(0, m_nSpec, 100.0f, 100.0f);
    p->m_dwKamikazeFlags = 3;
    p->m_oiKamikazeTarget = 1030;
    p->m_vKamikazeGround = Vec3(10.0f, 2.0f, 30.0f);
    p->m_fKamikazeNearEnoughDistance = 25.0f;
    p->m_nServiceThreshold = 40;
    const std::vector<uint8_t> record = SaveOf(p);

    CMoveable* pCopy = m_World.BirthUnit(0, m_nSpec, 100.0f, 100.0f);
    ASSERT_TRUE(LoadInto(pCopy, record));
    EXPECT_EQ(pCopy->m_dwKamikazeFlags, 3u);
    EXPECT_EQ(pCopy->m_oiKamikazeTarget, 1030);
    EXPECT_EQ(pCopy->m_vKamikazeGround.z, 30.0f);
    EXPECT_EQ(pCopy->m_fKamikazeNearEnoughDistance, 25.0f);
    EXPECT_EQ(pCopy->m_nServiceThreshold, 40);
    EXPECT_EQ(SaveOf(pCopy), record);
}

// Two kinds of damage are tried: records cut short and complete records with a bad value. The
// service state has to lie between 0 and 3, so 4 and -1 are both refused.
TEST_F(MoveableTest, ADamagedRecordIsRefusedWhole)
{
    CMoveable* p = m_World.BirthUnit(0, m_nSpec, 100.0f, 100.0f);
    const std::vector<uint8_t> good = SaveOf(p);
    const size_t nTail = good.size() - CMoveable::RECORD_BYTES;
    struct Case {
        const char* what;
        size_t nSize;
        size_t nAt;
        uint32_t dwValue;
    };
    const Case cases[] = {
        {"the fields missing", nTail, 0, 0},
        {"cut in the middle", nTail + 20, 0, 0},
        {"one byte short", good.size() - 1, 0, 0},
        {"a service state of 4", good.size(), nTail + 38, 4},
        {"a negative service state", good.size(), nTail + 38, 0xFFFFFFFF},
        {"a kamikaze target past the object table", good.size(), nTail + 46, 9000},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad(good.begin(), good.begin() + long(c.nSize));
        // An offset of 0 marks the rows that are only cut. The others get their value written over
        // four bytes, low byte first.
        if (c.nAt)
            for (int i = 0; i < 4; ++i)
                bad[c.nAt + size_t(i)] = uint8_t(c.dwValue >> (8 * i));
        CMoveable* pInto = m_World.BirthUnit(0, m_nSpec, 700.0f, 700.0f);
        // An unusual value makes the unit differ from a newly built one, so a load that reset or
        // partly filled it before failing would be noticed.
        pInto->m_fFuelGuzzled = 7.0f;
        const std::vector<uint8_t> before = SaveOf(pInto);
        CRecordReader in(bad.data(), bad.size());
        EXPECT_FALSE(pInto->LoadRecord(in, 1)) << c.what;
        // A refused load has to leave the unit byte for byte as it was, so LoadRecord must check
        // the record before it changes the unit.
        EXPECT_EQ(SaveOf(pInto), before) << c.what;
    }
}

// Putting the old fuel value back has to bring the old checksum back. The sum is therefore
// computed afresh from the fields on each call and must not build on the previous result.
TEST_F(MoveableTest, ChecksumFollowsTheMovingFields)
{
    CMoveable* p = m_World.BirthUnit(0, m_nSpec, 100.0f, 100.0f);
    p->ComputeChecksum();
    const uint32_t dwBefore = p->Checksum;
    p->m_fFuelGuzzled = 1.0f;
    p->ComputeChecksum();
    EXPECT_NE(p->Checksum, dwBefore);
    p->m_fFuelGuzzled = 0.0f;
    p->ComputeChecksum();
    EXPECT_EQ(p->Checksum, dwBefore);
}

} // namespace

namespace {

TEST_F(MoveableTest, AKamikazeWhoseTargetIsGoneSwitchesOff)
{
    CMoveable* p = m_World.BirthUnit(0, m_nSpec, 100.0f, 100.0f);
    p->EnableKamikaze();
    // The target is set by hand because SetKamikazeTarget refuses an id without an object. This
    // reproduces a target that was lost after the order was given.
    p->m_dwKamikazeFlags |= KAMIKAZE_TARGET;
    p->m_oiKamikazeTarget = 3000;   // nothing lives there
    // A result of 1 goes with a unit that carries on; the slice in which it explodes returns 0.
    EXPECT_EQ(p->UpdateSlice(1), 1);
    EXPECT_EQ(p->m_dwKamikazeFlags, 0u);
    EXPECT_EQ(p->GetHitPoints(), 1000u);   // no blast

    const Vec3 vHere = p->vWorldPos;
    p->EnableKamikaze();
    p->SetKamikazeGround(&vHere);
    EXPECT_EQ(p->UpdateSlice(1), 0);
    // The unit is still read after the slice returned 0, so UpdateSlice must not free it itself.
    EXPECT_LT(p->GetHitPoints(), 1000u);   // at the ground point: it explodes and takes the blast
    EXPECT_EQ(p->m_fKamikazeNearEnoughDistance, 20.0f);
}

} // namespace

namespace {

// The panel callbacks below capture nothing and reach the list of rows through this pointer. It
// points at a local of the test and is set back to null before that local is gone.
std::vector<std::string>* g_pRows = nullptr;

TEST_F(MoveableTest, InfoRowsOfSpeedFuelAndKamikaze)
{
    std::vector<std::string> rows;
    g_pRows = &rows;
    InterfaceStandIn panel;
    panel.bPanelShown = true;
    panel.onText = [](const char*, const char* pszText) { g_pRows->push_back(pszText); };
    // Bars are stored as text, value over maximum, with the fractions dropped, so they can be
    // searched in the same list as the plain rows.
    panel.onBarF = [](const char*, float fValue, float fMax, int, int) {
        g_pRows->push_back(std::to_string(int(fValue)) + "/" + std::to_string(int(fMax)));
    };
    CMoveable* p = m_World.BirthUnit(0, m_nSpec, 100.0f, 100.0f);
    p->m_fFuelGuzzled = 30.0f;
    p->m_Navigator.m_fCurrentSpeed = 10.9f;
    p->EnableKamikaze();
    p->ShowInfo();
    // 30 of the 100 is used, so the bar shows the 70 that is left rather than the fuel burnt.
    EXPECT_NE(std::find(rows.begin(), rows.end(), "70/100"), rows.end());
    // Only the start of the row is compared, because the maximum speed behind the slash is not
    // what is tested: 10.9 reads as 36.
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const std::string& s) { return s.rfind("36/", 0) == 0; }));
    const size_t nOwnRows = rows.size();

    rows.clear();
    g_nLocalPlayer = 3;   // a stranger sees the base rows only
    p->ShowInfo();
    // The stranger's panel lacks exactly three rows, matching the speed, fuel and kamikaze rows of
    // the test's name. Adding 3 on this side keeps the unsigned sizes from wrapping below zero.
    EXPECT_EQ(rows.size() + 3, nOwnRows);
    g_pRows = nullptr;
}

// The cursor depends on the pairing of unit type and building: the yard serves 0x401A01 but not
// 0x80201, which goes to the harbour. No unit here is damaged or short of fuel, so the cursor
// shows what a building can do for the kind and not whether the unit needs it.
TEST_F(MoveableTest, ServiceCursorOverTheBuildingsThatServeTheKind)
{
    const int nYard = m_World.AddSpec(0, 0x60107, 100);
    const int nTunnel = m_World.AddSpec(0, 0x200101, 100);
    const int nHarbour = m_World.AddSpec(0, 0x60104, 100);
    const int nPlant = m_World.AddSpec(0, 0x20101, 100);
    CGameObject* pYard = m_World.Birth(0, nYard, 500.0f, 500.0f);
    CGameObject* pTunnel = m_World.Birth(0, nTunnel, 600.0f, 500.0f);
    CGameObject* pHarbour = m_World.Birth(0, nHarbour, 700.0f, 500.0f);
    CGameObject* pPlant = m_World.Birth(0, nPlant, 800.0f, 500.0f);
    struct Case {
        uint32_t dwType;
        CGameObject* pHovered;
        bool bService;
    };
    const Case cases[] = {
        {0x401A01, pYard, true},     {0x401A01, pTunnel, true},  {0x401A01, pPlant, false},
        {0x203, pYard, true},        {0x80201, pHarbour, true},  {0x80201, pYard, false},
        {0x80C201, pPlant, true},    {0x80C201, pYard, true},    {0x408201, pTunnel, true},
        {0x408201, pYard, false},    {0x201, pTunnel, false},    {0x10201, pTunnel, false},
        {0x80202, pTunnel, false},
    };
    for (const Case& c : cases) {
        const int nSpec = m_World.AddSpec(0, int32_t(c.dwType), 100);
        CMoveable* p = m_World.BirthUnit(0, nSpec, 100.0f, 100.0f);
        // Comparing the two truth values checks both directions, so a service cursor shown over
        // the wrong building fails as well.
        EXPECT_EQ(p->GetCursorIdFor(c.pHovered) == kCursorService, c.bService) << std::hex << c.dwType;
    }
}

} // namespace

namespace {

TEST_F(MoveableTest, AQueuedUnitIsRepairedOnceInsideTheStockYardAndLeavesItsQueue)
{
    const int nYard = m_World.AddSpec(0, 0x60107, 100);
    CBuilding* pYard = m_World.BirthBuilding(0, nYard, 500.0f, 500.0f);
    CMoveable* p = m_World.BirthUnit(0, m_nSpec, 500.0f, 500.0f);
    pYard->AddWaiting(p->m_oi);
    p->m_dwMaxHitPoints = 2000000;
    p->m_dwCurrentHitPoints = 1000000;
    p->m_nServiceState = SERVICE_QUEUED;
    p->m_oiServiceTarget = pYard->m_oi;

    // The unit stands at the yard's own position, yet nothing is repaired: being inside is decided
    // by m_oiContainedBy and not by distance.
    p->UpdateService();   // still outside: it waits
    EXPECT_EQ(p->m_nServiceState, SERVICE_QUEUED);
    EXPECT_EQ(p->m_dwCurrentHitPoints, 1000000u);

    p->m_oiContainedBy = pYard->m_oi;
    p->UpdateService();
    // One step adds 500000 and leaves the unit at 1.5 of 2 million. The trip still ends here, so a
    // finished service does not mean full hit points.
    EXPECT_EQ(p->m_dwCurrentHitPoints, 1500000u);
    // Neither rounds nor fuel were taken: the step reports completion after one repair.
    EXPECT_EQ(p->m_nServiceState, SERVICE_IDLE);
    EXPECT_EQ(p->m_oiServiceTarget, kNoObject);
    // Ending the trip must also clear the yard's side, or the yard would go on listing a unit that
    // is no longer coming.
    EXPECT_FALSE(pYard->IsWaiting(p->m_oi));
}

// The yard's door took the unit in and holds it; served, the unit is let out. A door left
// holding it would let no lorry into the yard again, while the unit drove off still counted
// inside (on strait a scout car held a depot's door from minute 12 to the end, and the lorries
// queued there stood for good).
TEST_F(MoveableTest, AUnitServedInsideTheStockYardIsLetOutThroughTheDoor)
{
    const int nYard = m_World.AddSpec(0, 0x60107, 100);
    CBuilding* pYard = m_World.BirthBuilding(0, nYard, 500.0f, 500.0f);
    ASSERT_NE(pYard->GetDoor(), nullptr);
    CMoveable* p = m_World.BirthUnit(0, m_nSpec, 500.0f, 500.0f);
    p->m_dwMaxHitPoints = 2000000;
    p->m_dwCurrentHitPoints = 1000000;
    p->m_nServiceState = SERVICE_QUEUED;
    p->m_oiServiceTarget = pYard->m_oi;
    // The door is used here instead of setting the field by hand, because it does two things that
    // the service step must later undo: it marks the unit as contained and reserves itself for it.
    pYard->GetDoor()->LetUnitIn(p->m_oi);
    ASSERT_EQ(p->m_oiContainedBy, pYard->m_oi);
    ASSERT_EQ(pYard->DoorReservedFor(), p->m_oi);

    p->UpdateService();
    EXPECT_EQ(p->m_nServiceState, SERVICE_IDLE);
    // The door lets it out: it is leaving, or already through and the door free again.
    const int nDoor = pYard->GetDoor()->GetState();
    EXPECT_TRUE(nDoor == DOOR_LEAVING || nDoor == DOOR_RELEASED || nDoor == DOOR_IDLE) << nDoor;
    EXPECT_NE(nDoor, DOOR_CLOSING);
}

} // namespace
