// The vertical-take-off aircraft: lifting off at 90 from its target, the climb and turn,
// shuttle and patrol legs, fighting from the hover, setting down on plain ground, the trip
// to a repair vehicle and back, and its record.
#include "AircraftTestWorld.h"

#include "economy/RepairVehicle.h"
#include "match/GameRules.h"
#include "match/Player.h"
#include "movement/ObjectGrid.h"
#include "objects/ObjectRecord.h"
#include "objects/Weapon.h"
#include "units/AircraftExt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kTypeRepairVehicle = 0x203;

class AircraftExtTest : public ::testing::Test, public AircraftTestWorld {
protected:
    AircraftExtTest()
    {
        g_WorldBounds[0] = g_WorldBounds[1] = 0.0f;
        g_WorldBounds[2] = g_WorldBounds[3] = 4000.0f;
        g_pObjectGrid = new CObjectGrid(nullptr, 30.0f);
        for (int n = 0; n < kPlayerCount; ++n) g_aPlayers[n].m_fScoutingRadius = 100000.0f;
    }
    ~AircraftExtTest() override
    {
        delete g_pObjectGrid;
        g_pObjectGrid = nullptr;
        for (float& f : g_WorldBounds) f = 0.0f;
    }

    // A vertical-take-off aircraft of player 0 standing at (x, y, z), heading +z.
    CAircraftExt* Vtol(const Vec3& v, uint32_t dwType = TYPE_AIRCRAFT_VTOL)
    {
        if (m_nSpec < 0 || g_aUnitSpecs[0][m_nSpec].nTypeCode != int32_t(dwType))
            m_nSpec = AircraftSpec(0, int32_t(dwType), {0x604});
        auto* p = BirthUnit<CAircraftExt>(0, m_nSpec, v.x, v.z);
        Place(p, v);
        return p;
    }

    static void Place(CAircraftExt* p, const Vec3& v)
    {
        p->SetPosition(v.x, v.y, v.z);
        p->UpdateTransform(0);
        p->vWorldPos = p->vPos;
        p->nFieldOn = g_pObjectGrid->GetCellIndex(v.x, v.z);
    }

    // A pending step at the point: the aircraft's current target.
    static void Order(CAircraft* p, const Vec3& v)
    {
        p->m_Navigator.m_path.Clear();
        PathStep step;
        step.vPos = v;
        step.fCloseEnoughRadius = 10.0f;
        step.Type = STEP_PENDING;
        step.why = 2;
        p->m_Navigator.m_path.Append(step);
    }

    static Vec3 Target(CAircraft* p) { return *p->m_Navigator.GetCurrentTarget(); }

    static std::vector<CSplineKey> Keys(const CAircraft* p)
    {
        const auto& keys = p->m_Navigator.m_Spline.GetKeys();
        return std::vector<CSplineKey>(keys.begin(), keys.end());
    }

    static void SetEconomy(bool bOn)
    {
        CGameSettings settings = g_GameRules.GetSettings();
        settings.m_nOptions = bOn ? (settings.m_nOptions | OPT_ECONOMY) : (settings.m_nOptions & ~OPT_ECONOMY);
        g_GameRules.SetSettings(settings);
    }

    CGameObject* RepairVehicle(float x, float z)
    {
        if (m_nRepairSpec < 0) m_nRepairSpec = AddSpec(0, int32_t(kTypeRepairVehicle), 500);
        CGameObject* p = Birth(0, m_nRepairSpec, x, z);
        p->UpdateTransform(0);
        p->vWorldPos = p->vPos;
        return p;
    }

    // The aircraft attacks an enemy vehicle standing at the point, its focus and current enemy
    // (for the reason why), with nRounds of its gun's 10 and a range of 300.
    void Attacking(CAircraftExt* p, const Vec3& vEnemy, int nRounds, int32_t why)
    {
        CGameObject* pEnemy = Birth(1, AddSpec(1, 0xA01, 500), vEnemy.x, vEnemy.z);
        pEnemy->UpdateTransform(0);
        pEnemy->vWorldPos = pEnemy->vPos;
        if (p->m_nWeapons > 0) {
            p->m_apWeapons[0]->m_nMaxRounds = 10;
            p->m_apWeapons[0]->m_nRounds = uint16_t(nRounds);
            p->m_apWeapons[0]->m_nRange = 300;
        }
        p->foc = pEnemy->m_oi;
        p->NumEnemies = 1;
        p->CurrEnemy = 0;
        p->m_aEnemies[0].oi = pEnemy->m_oi;
        p->m_aEnemies[0].why = why;
        p->m_aEnemies[0].ti.vAim = pEnemy->vWorldPos;
        p->m_nAttackState = 4;
    }

    int m_nSpec = -1;
    int m_nRepairSpec = -1;
};

TEST_F(AircraftExtTest, ANewOneStandsReadyForItsFirstOutboundLeg)
{
    CAircraftExt* p = Vtol(Vec3(1000.0f, 0.0f, 1000.0f));
    EXPECT_EQ(p->m_bPatrolOutbound, 1);
    EXPECT_EQ(p->m_bOnLandingCell, 0);
    EXPECT_EQ(p->m_vPatrolStart.x, 0.0f);
    EXPECT_EQ(p->m_vPatrolEnd.z, 0.0f);
    EXPECT_EQ(p->m_PlaneState, uint32_t(PLANE_ON_GROUND));
    for (int nEvent = 0; nEvent <= 3; ++nEvent) EXPECT_EQ(p->GetSoundId(nEvent), 19) << nEvent;
}

TEST_F(AircraftExtTest, ItDrivesUpTo80AndLiftsOffAt90)
{
    struct Case {
        float fDistance;
        bool bLifts;
    };
    const Case cases[] = {{80.0f, false}, {89.0f, false}, {90.0f, true}, {400.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fDistance));
        const Vec3 vAt(1000.0f, 0.0f, 1000.0f);
        CAircraftExt* p = Vtol(vAt);
        // The target lies to its side: a quarter turn after the climb.
        Order(p, Vec3(vAt.x + c.fDistance, 0.0f, vAt.z));
        p->UpdateOnGround();
        EXPECT_EQ(p->m_PlaneState, c.bLifts ? uint32_t(PLANE_TAKING_OFF) : uint32_t(PLANE_ON_GROUND));
        EXPECT_EQ(p->m_vActualObjective.x, vAt.x + c.fDistance);
        if (!c.bLifts) continue;
        EXPECT_FALSE(p->m_Navigator.IsPlannerActive()) << "in the air the grid does not block it";
        const std::vector<CSplineKey> keys = Keys(p);
        ASSERT_EQ(keys.size(), 3u);
        EXPECT_EQ(keys[1].m_dwTime, 4000u);
        EXPECT_FLOAT_EQ(keys[1].m_vPosition.y, 1.2f * p->m_fFlyHeight);
        EXPECT_FLOAT_EQ(keys[2].m_vPosition.y, keys[1].m_vPosition.y);
        // pi/2 at 60 degrees a second: 1500 ms, one less with the truncations.
        EXPECT_NEAR(double(keys[2].m_dwTime), 5500.0, 1.0);
    }
}

TEST_F(AircraftExtTest, ATurnOnTheSpotTakesAtLeast100Ms)
{
    const Vec3 vAt(1000.0f, 0.0f, 1000.0f);
    CAircraftExt* p = Vtol(vAt);
    Order(p, Vec3(vAt.x, 0.0f, vAt.z + 500.0f));
    p->UpdateOnGround();
    const std::vector<CSplineKey> keys = Keys(p);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[2].m_dwTime, 4100u);
}

TEST_F(AircraftExtTest, DirectMovesSetThePatrolLeg)
{
    CAircraftExt* p = Vtol(Vec3(1000.0f, 0.0f, 1000.0f));
    p->m_bPatrolOutbound = 0;
    const Vec3 vEnd(1500.0f, 0.0f, 1200.0f);
    p->m_Navigator.MoveDirect2(&vEnd);
    EXPECT_EQ(p->m_vPatrolStart.x, 1000.0f);
    EXPECT_EQ(p->m_vPatrolStart.z, 1000.0f);
    EXPECT_EQ(p->m_vPatrolEnd.x, 1500.0f);
    EXPECT_EQ(p->m_vPatrolEnd.z, 1200.0f);
    EXPECT_EQ(p->m_bPatrolOutbound, 1);
}

// Flying from A to B: the shuttle comes back to A and hovers there; the patrol goes on.
TEST_F(AircraftExtTest, TheShuttleReturnsAndHoversThePatrolGoesOnForEver)
{
    const Vec3 a(1000.0f, 120.0f, 1000.0f), b(1600.0f, 120.0f, 1000.0f);
    struct Leg {
        const Vec3* pAt;         // where it arrives
        float fNextX;            // the target it then takes
        int32_t bOutbound;
        uint32_t dwState;
    };
    struct Case {
        int nMoveType;
        std::vector<Leg> legs;
    };
    const Case cases[] = {
        {MOVE_THERE_AND_BACK, {{&b, a.x, 0, PLANE_FLYING}, {&a, a.x, 1, PLANE_HOVERING}}},
        {MOVE_PATROL, {{&b, a.x, 0, PLANE_FLYING}, {&a, b.x, 1, PLANE_FLYING}, {&b, a.x, 0, PLANE_FLYING}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nMoveType);
        CAircraftExt* p = Vtol(a);
        p->SetPlaneState(PLANE_FLYING);
        p->SetDirectFlight(&a, &b);
        p->m_Navigator.m_mt = c.nMoveType;
        for (const Leg& leg : c.legs) {
            Place(p, *leg.pAt);
            Order(p, *leg.pAt);
            p->DecideInFlight(1);
            EXPECT_EQ(p->m_bPatrolOutbound, leg.bOutbound);
            EXPECT_EQ(p->m_PlaneState, leg.dwState);
            EXPECT_NEAR(double(Target(p).x), double(leg.fNextX), 1.0);
            p->SetPlaneState(PLANE_FLYING);
        }
    }
}

TEST_F(AircraftExtTest, AHoveringGunshipFliesAfterAnEnemyOutOfReach)
{
    struct Case {
        float fDistance;
        uint32_t dwState;
    };
    const Case cases[] = {{60.0f, PLANE_HOVERING}, {3000.0f, PLANE_FLYING}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fDistance));
        const Vec3 vAt(500.0f, 100.0f, 500.0f);
        CAircraftExt* p = Vtol(vAt);
        p->SetPlaneState(PLANE_HOVERING);
        Order(p, vAt);
        // Its guns loaded, the enemy its focus and current enemy, attacking.
        Attacking(p, Vec3(vAt.x + c.fDistance, 0.0f, vAt.z), 10, 3);
        p->DecideHover(1);
        EXPECT_EQ(p->m_PlaneState, c.dwState);
        EXPECT_NEAR(double(Target(p).x), double(vAt.x + c.fDistance), 1.0);
    }
}

// In flight to a point far off, with an enemy in sight: loaded, it goes for it and takes up
// position to fire; with its weapons empty it neither chases it nor stops to fire at it, but
// flies on where it was sent.
TEST_F(AircraftExtTest, WithItsWeaponsEmptyItChasesNoEnemyAndFliesOnWhereItWasSent)
{
    struct Case {
        const char* pszName;
        int nRounds;
        int bPursues;
        uint32_t dwState;
        float fTargetX;   // of its current target after the decision
    };
    const Vec3 vAt(500.0f, 100.0f, 500.0f);
    const Vec3 vSent(3500.0f, 0.0f, 500.0f);
    const Case cases[] = {{"loaded", 10, 1, PLANE_HOVERING, 560.0f}, {"empty", 0, 0, PLANE_FLYING, vSent.x}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CAircraftExt* p = Vtol(vAt);
        p->SetPlaneState(PLANE_FLYING);
        Order(p, vSent);
        Attacking(p, Vec3(vAt.x + 60.0f, 0.0f, vAt.z), c.nRounds, 2);
        EXPECT_EQ(p->ShouldPursueEnemy(&p->m_aEnemies[0]), c.bPursues);
        p->DecideInFlight(1);
        EXPECT_EQ(p->m_PlaneState, c.dwState);
        EXPECT_NEAR(double(Target(p).x), double(c.fTargetX), 1.0);
    }
}

// In flight after an enemy it cannot fire at, it closes in: for ever, when it has no weapon at
// all (a transport) or the enemy stays out of its reach. Once dry it gives the chase up, hovers,
// sets down on plain ground and stays down: a target 400 off does not lift it off again.
TEST_F(AircraftExtTest, DryItGivesUpAChaseItCannotEndSetsDownAndStaysDown)
{
    SetEconomy(true);
    struct Case {
        const char* pszName;
        uint32_t dwType;
        float fEnemy;   // the enemy's distance ahead of it
        bool bDry;
        uint32_t dwState;   // after its decision in flight
    };
    const Case cases[] = {
        {"a transport without a weapon, dry", TYPE_TRANSPORT_AIRCRAFT, 60.0f, true, PLANE_HOVERING},
        {"a gunship out of reach, dry", TYPE_AIRCRAFT_VTOL, 3000.0f, true, PLANE_HOVERING},
        {"a transport without a weapon, fuelled", TYPE_TRANSPORT_AIRCRAFT, 60.0f, false, PLANE_FLYING},
        {"a gunship out of reach, fuelled", TYPE_AIRCRAFT_VTOL, 3000.0f, false, PLANE_FLYING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const Vec3 vAt(500.0f, 100.0f, 500.0f);
        if (c.dwType == TYPE_TRANSPORT_AIRCRAFT) m_nSpec = AircraftSpec(0, int32_t(c.dwType));
        CAircraftExt* p = Vtol(vAt, c.dwType);
        ASSERT_EQ(p->m_nWeapons > 0, c.dwType == TYPE_AIRCRAFT_VTOL);
        p->SetPlaneState(PLANE_FLYING);
        const Vec3 vEnemy(vAt.x, 0.0f, vAt.z + c.fEnemy);
        Order(p, vEnemy);
        Attacking(p, vEnemy, 10, 2);
        if (c.bDry) {
            p->m_fFuelGuzzled = float(kFuelCapacity);
            p->m_bOutOfFuel = 1;
        }
        p->DecideInFlight(1);
        EXPECT_EQ(p->m_PlaneState, c.dwState);
        if (!c.bDry) {
            EXPECT_TRUE(p->IsAttacking()) << "it keeps closing in";
            continue;
        }
        EXPECT_FALSE(p->IsAttacking());
        EXPECT_EQ(p->foc, kNoObject);
        p->DecideHover(1);
        ASSERT_EQ(p->m_PlaneState, uint32_t(PLANE_LANDING));
        p->UpdateLanding();
        p->DecideLanding(1);
        ASSERT_EQ(p->m_PlaneState, uint32_t(PLANE_ON_GROUND));
        Order(p, Vec3(vAt.x + 400.0f, 0.0f, vAt.z));
        p->UpdateOnGround();
        EXPECT_EQ(p->m_PlaneState, uint32_t(PLANE_ON_GROUND)) << "dry, it does not lift off";
        // Refuelled, it flies where it is sent.
        p->m_fFuelGuzzled = 0.0f;
        p->m_bOutOfFuel = 0;
        Order(p, Vec3(vAt.x + 400.0f, 0.0f, vAt.z));
        p->UpdateOnGround();
        EXPECT_EQ(p->m_PlaneState, uint32_t(PLANE_TAKING_OFF));
    }
}

TEST_F(AircraftExtTest, ATransportSetsDownAtItsDestinationOnlyOverPlainGround)
{
    for (bool bPlain : {true, false}) {
        SCOPED_TRACE(bPlain);
        const Vec3 vAt(700.0f, 90.0f, 700.0f);
        CAircraftExt* p = Vtol(vAt, TYPE_TRANSPORT_AIRCRAFT);
        p->SetPlaneState(PLANE_HOVERING);
        Order(p, vAt);
        CGridCell& cell = g_pObjectGrid->pCells[p->nFieldOn];
        cell.dwFlags = bPlain ? CELL_LAND : CELL_WATER;
        p->DecideHover(1);
        EXPECT_EQ(p->m_PlaneState, bPlain ? uint32_t(PLANE_LANDING) : uint32_t(PLANE_HOVERING));
        cell.dwFlags = CELL_LAND;
    }
}

TEST_F(AircraftExtTest, ACancelOverPlainGroundSetsItDownInAnEconomyGame)
{
    SetEconomy(true);
    const Vec3 vAt(700.0f, 90.0f, 700.0f);
    CAircraftExt* p = Vtol(vAt);
    p->SetPlaneState(PLANE_HOVERING);
    Order(p, vAt);
    EXPECT_EQ(p->CancelOrder(), 1);
    EXPECT_EQ(p->m_bOnLandingCell, 1);
    p->DecideHover(1);
    EXPECT_EQ(p->m_PlaneState, uint32_t(PLANE_LANDING));
    p->DecideLanding(1);
    EXPECT_EQ(p->m_bOnLandingCell, 0);
}

TEST_F(AircraftExtTest, LowOnFuelItFliesToTheRepairVehicleSetsDownNearItAndReturns)
{
    SetEconomy(true);
    const Vec3 vStart(1000.0f, 120.0f, 1000.0f);
    CAircraftExt* p = Vtol(vStart);
    p->SetPlaneState(PLANE_FLYING);
    Order(p, vStart);
    p->m_apWeapons[0]->m_nMaxRounds = p->m_apWeapons[0]->m_nRounds = 10;
    p->m_fFuelGuzzled = 0.81f * float(kFuelCapacity);
    RepairVehicle(1160.0f, 1000.0f);

    ASSERT_EQ(p->UpdateSlice(1), 1);
    EXPECT_EQ(p->m_bReturnHome, 1);
    EXPECT_EQ(p->m_vReturnPosition.x, vStart.x);
    EXPECT_NEAR(double(Target(p).x), 1160.0, 1.0);
    // On its way the point where the trip began stays.
    Place(p, Vec3(1005.0f, 120.0f, 1000.0f));
    p->UpdateSlice(1);
    EXPECT_EQ(p->m_vReturnPosition.x, vStart.x);

    // 190 from the vehicle, hovering over plain ground: it sets down.
    const Vec3 vNear(970.0f, 120.0f, 1000.0f);
    Place(p, vNear);
    p->SetPlaneState(PLANE_HOVERING);
    Order(p, vNear);
    p->DecideHover(1);
    EXPECT_EQ(p->m_PlaneState, uint32_t(PLANE_LANDING));
    // Landed and serviced, it goes back to where it started the trip.
    p->DecideLanding(1);
    EXPECT_EQ(p->m_PlaneState, uint32_t(PLANE_ON_GROUND));
    EXPECT_EQ(p->m_bReturnToPosition, 1);
    // Still dry beside the vehicle it waits to be served.
    p->DecideOnGround(1);
    EXPECT_EQ(p->m_bReturnToPosition, 1);
    p->m_fFuelGuzzled = 0.0f;
    p->DecideOnGround(1);
    EXPECT_EQ(p->m_bReturnToPosition, 0);
    EXPECT_NEAR(double(Target(p).x), double(vStart.x), 1.0);
}

// Set down beside a repair vehicle after a service trip, it stays until the vehicle has
// given it all it can: leaving with its first round it would soon be back for the rest. A
// vehicle with nothing to give lets it go, unless its guns are empty.
TEST_F(AircraftExtTest, BackFromATripItStaysUntilTheVehicleHasGivenAllItCan)
{
    const struct Case {
        const char* what;
        uint16_t nRounds;
        int32_t nVehicleRounds;
        float fFuelUsed;
        float fVehicleFuel;
        bool bWaits;
    } cases[] = {
        {"rounds missing, the vehicle has some", 3, 20000, 0.0f, 1000.0f, true},
        {"full", 10, 20000, 0.0f, 1000.0f, false},
        {"rounds missing, the vehicle has none", 3, 0, 0.0f, 1000.0f, false},
        {"empty, the vehicle has none", 0, 0, 0.0f, 1000.0f, true},
        {"a little fuel used, the vehicle has fuel", 10, 20000, 0.5f, 1000.0f, true},
        {"a little fuel used, the vehicle has none", 10, 20000, 0.5f, 0.0f, false},
    };
    SetEconomy(true);
    float x = 500.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        x += 800.0f;
        CAircraftExt* p = Vtol(Vec3(x, 0.0f, 1000.0f));
        p->m_apWeapons[0]->m_nMaxRounds = 10;
        p->m_apWeapons[0]->m_nRounds = c.nRounds;
        p->m_fFuelGuzzled = c.fFuelUsed;
        p->m_bReturnToPosition = 1;
        p->m_vReturnPosition = Vec3(x, 120.0f, 1500.0f);
        if (m_nRepairSpec < 0) m_nRepairSpec = AddSpec(0, int32_t(kTypeRepairVehicle), 500);
        auto* pVehicle = BirthUnit<CRepairVehicle>(0, m_nRepairSpec, x + 100.0f, 1000.0f);
        pVehicle->UpdateTransform(0);
        pVehicle->vWorldPos = pVehicle->vPos;
        pVehicle->m_nAmmoStocks = c.nVehicleRounds;
        pVehicle->m_fFuelStocks = c.fVehicleFuel;
        p->DecideOnGround(1);
        EXPECT_EQ(p->m_bReturnToPosition, c.bWaits ? 1 : 0);
    }
}

TEST_F(AircraftExtTest, OnlyAKindWithWeaponsGoesForAmmunition)
{
    struct Case {
        const char* pszName;
        bool bWeapons;
        bool bGoes;
    };
    const Case cases[] = {{"empty guns", true, true}, {"no weapons at all", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const Vec3 vAt(1000.0f, 120.0f, 1000.0f);
        m_nSpec = c.bWeapons ? AircraftSpec(0, int32_t(TYPE_AIRCRAFT_VTOL), {0x604})
                             : AircraftSpec(0, int32_t(TYPE_AIRCRAFT_VTOL));
        auto* p = BirthUnit<CAircraftExt>(0, m_nSpec, vAt.x, vAt.z);
        Place(p, vAt);
        p->SetPlaneState(PLANE_FLYING);
        Order(p, vAt);
        RepairVehicle(1400.0f, 1000.0f);
        ASSERT_EQ(p->UpdateSlice(1), 1);
        EXPECT_EQ(p->m_bReturnHome, c.bGoes ? 1 : 0);
    }
}

TEST_F(AircraftExtTest, TheRecordSavesLoadsAndSavesAgainTheSame)
{
    CAircraftExt* p = Vtol(Vec3(1000.0f, 0.0f, 1000.0f));
    p->m_bOnLandingCell = 1;
    p->SetDirectFlight(&p->vPos, &p->m_vReturnPosition);
    p->m_vPatrolEnd = Vec3(1.5f, -2.0f, 3000.25f);
    p->m_bPatrolOutbound = 0;
    std::vector<uint8_t> first;
    p->Save(first);
    CAircraftExt* q = Vtol(Vec3(10.0f, 0.0f, 10.0f));
    ASSERT_TRUE(q->Load(first.data(), int(first.size())));
    EXPECT_EQ(q->m_bOnLandingCell, 1);
    EXPECT_EQ(q->m_vPatrolEnd.z, 3000.25f);
    EXPECT_EQ(q->m_bPatrolOutbound, 0);
    std::vector<uint8_t> second;
    q->Save(second);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_TRUE(std::equal(first.end() - kAircraftExtRecordBytes, first.end(), second.end() - kAircraftExtRecordBytes));
}

TEST_F(AircraftExtTest, WithoutTheAircraftsFieldsTheKindReadsNoneOfItsOwn)
{
    // A record read with length 0 holds only the node records: the kind reads exactly as
    // much of it as a standard aircraft does.
    CAircraftExt* p = Vtol(Vec3(1000.0f, 0.0f, 1000.0f));
    CAircraft* pStd = Aircraft(0, AircraftSpec(0, int32_t(TYPE_AIRCRAFT_GUNS), {0x604}), 1000.0f, 1000.0f);
    std::vector<uint8_t> ext, std;
    p->Save(ext);
    pStd->Save(std);
    CRecordReader inExt(ext.data(), ext.size());
    CRecordReader inStd(std.data(), std.size());
    ASSERT_TRUE(Vtol(Vec3(1.0f, 0.0f, 1.0f))->LoadRecord(inExt, 0));
    ASSERT_TRUE(Aircraft(0, pStd->m_pSpec->nIndex, 1.0f, 1.0f)->LoadRecord(inStd, 0));
    EXPECT_EQ(ext.size() - inExt.Left(), std.size() - inStd.Left());
}

TEST_F(AircraftExtTest, DamagedRecordsAreRefusedAndChangeNothing)
{
    CAircraftExt* p = Vtol(Vec3(1000.0f, 0.0f, 1000.0f));
    std::vector<uint8_t> good;
    p->Save(good);
    struct Case {
        const char* pszName;
        size_t nCut;
        bool bNaN;
    };
    const Case cases[] = {{"one byte short", 1, false}, {"kind's part missing", 29, false}, {"patrol point NaN", 0, true}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bad(good.begin(), good.end() - std::ptrdiff_t(c.nCut));
        if (c.bNaN) {
            const float f = std::numeric_limits<float>::quiet_NaN();
            std::memcpy(&bad[bad.size() - 4 - 12], &f, 4);
        }
        CAircraftExt* q = Vtol(Vec3(10.0f, 0.0f, 10.0f));
        q->m_bPatrolOutbound = 7;
        EXPECT_FALSE(q->Load(bad.data(), int(bad.size()))) << c.pszName;
        EXPECT_EQ(q->m_bPatrolOutbound, 7) << c.pszName;
    }
}

} // namespace
