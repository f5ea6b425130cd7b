// The airfield cycle of an aircraft: taxiing or queueing on the ground, the tether to its
// airfield, the take-off and landing tracks, going home once for fuel, lining up for the
// runway, the crash of a dry or diving aircraft and the pilot's ejection.
#include "../landscape/TileFixture.h"
#include "AircraftTestWorld.h"

#include "economy/Building.h"
#include "match/MatchStart.h"
#include "match/ObjectRemoval.h"
#include "objects/Attack.h"
#include "units/Airfield.h"
#include "units/FlightPlanner.h"
#include "units/Paratrooper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.1415927f;

class AircraftCycleTest : public ::testing::Test, public AircraftTestWorld {
protected:
    AircraftCycleTest()
    {
        SetPlayStyle(1);
    }

    // An aircraft of player 0 at the point, heading yaw, at home on the airfield.
    CAircraft* HomedAircraft(CAirfield* pHome, const Vec3& v, float fYaw = 0.0f)
    {
        CAircraft* p = Aircraft(0, AircraftSpec(0, int32_t(TYPE_AIRCRAFT_GUNS)), v.x, v.z);
        p->SetPosition(v.x, v.y, v.z);
        p->eRot.y = fYaw;
        p->SetRotation(p->eRot.x, fYaw, p->eRot.z);
        p->UpdateTransform(0);
        p->vWorldPos = p->vPos;
        p->m_oiParent = pHome->m_oi;
        return p;
    }

    // A flat level 4000 square from its low corner (x0, z0), made the world's landscape.
    static void FlatLevel(CLandscape* pLevel, float x0, float z0)
    {
        pLevel->Attach(MakeTile(x0, z0, 4000.0f, [](float, float) { return 0.0f; }), 1);
        // The box of a node without a model of its own holds the origin: keep the tile's.
        pLevel->aBox[0].x = x0;
        pLevel->aBox[0].z = z0;
        pLevel->aBox[7].x = x0 + 4000.0f;
        pLevel->aBox[7].z = z0 + 4000.0f;
        g_pLandscape = pLevel;
    }

    // A pending step at the point: the aircraft's current target.
    static void Order(CAircraft* p, const Vec3& v)
    {
        PathStep step;
        step.vPos = v;
        step.fCloseEnoughRadius = 10.0f;
        step.Type = STEP_PENDING;
        step.why = 2;
        p->m_Navigator.m_path.Append(step);
    }

    // An aircraft going home, flying at the point with the heading, not ready to land, after
    // its decision in flight (its way round for the runway); null when it was ready to land.
    CAircraft* GoneRoundForTheRunway(CAirfield* pField, const Vec3& at, float fYaw)
    {
        CAircraft* p = HomedAircraft(pField, at, fYaw);
        p->SetPlaneState(PLANE_FLYING);
        p->m_fFlyTurnRadius = 100.0f;
        p->m_fMax_turn_per_sec = 0.5f;
        p->m_bReturnHome = 1;
        if (p->IsReadyToLand() != 0)
            return nullptr;
        p->DecideInFlight(1);
        return p;
    }

    // A dry aircraft flying at the point, heading along +z (yaw 0), that can turn and climb;
    // already sent home once, so that no new decision is in the way.
    CAircraft* DryAircraftFlying(CAirfield* pHome, const Vec3& v)
    {
        CAircraft* p = HomedAircraft(pHome, v, 0.0f);
        p->m_bReturnHome = 1;
        p->SetPlaneState(PLANE_FLYING);
        p->m_fMax_turn_per_sec = p->m_fMax_climb_per_sec = 1.0f;
        p->m_bOutOfFuel = 1;
        return p;
    }

    static std::vector<CSplineKey> Keys(const CAircraft* p)
    {
        const auto& keys = p->m_Navigator.m_Spline.GetKeys();
        return std::vector<CSplineKey>(keys.begin(), keys.end());
    }
};

TEST_F(AircraftCycleTest, AGroundedAircraftTaxisNearItsAirfieldAndQueuesForFarOrders)
{
    struct Case {
        float fDistance;
        bool bQueued;
    };
    // Near means within the airfield's bounding radius (40) + 125.
    const Case cases[] = {{50.0f, false}, {160.0f, false}, {170.0f, true}, {300.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fDistance));
        CAirfield* pField = Field();
        CAircraft* p = HomedAircraft(pField, Vec3(1000.0f, 0.0f, 1030.0f));
        const Vec3 vOrder(1000.0f + c.fDistance, 0.0f, 1000.0f);
        Order(p, vOrder);
        p->UpdateOnGround();
        EXPECT_EQ(pField->IsQueued(p) != 0, c.bQueued);
        EXPECT_EQ(p->m_vActualObjective.x, vOrder.x);
        EXPECT_EQ(p->m_Navigator.m_path.nSteps == 0, c.bQueued);
        EXPECT_NE(p->dwFlags & NODE_TAKEOFF_PENDING, 0u);
    }
}

TEST_F(AircraftCycleTest, AnOrderedTargetIsKeptForTheFlightAndAnUnorderedOneDropped)
{
    CGameObject* pTarget = Birth(1, AddSpec(1, 0xAA01, 100), 2000.0f, 2000.0f);
    for (int nWhy : {3, 1}) {
        SCOPED_TRACE(nWhy);
        CAirfield* pField = Field();
        CAircraft* p = HomedAircraft(pField, Vec3(1000.0f, 0.0f, 1030.0f));
        p->foc = pTarget->m_oi;
        p->why = nWhy;
        const Vec3 vOrder(2000.0f, 0.0f, 2000.0f);
        Order(p, vOrder);
        p->UpdateOnGround();
        ASSERT_TRUE(pField->IsQueued(p));
        EXPECT_EQ(p->m_oiTargetOnGround, nWhy == 3 ? pTarget->m_oi : kNoObject);
        EXPECT_EQ(p->m_whyOnGround, nWhy == 3 ? 3 : 0);
    }
}

TEST_F(AircraftCycleTest, ACancelOnTheGroundTakesTheAircraftOutOfItsAirfieldsQueues)
{
    CAirfield* pField = Field();
    CAircraft* p = HomedAircraft(pField, Vec3(1000.0f, 0.0f, 1030.0f));
    Order(p, Vec3(2000.0f, 0.0f, 2000.0f));
    p->UpdateOnGround();
    ASSERT_TRUE(pField->IsQueued(p));
    p->m_Navigator.AcceptsStopOrder();
    EXPECT_FALSE(pField->IsQueued(p));
    EXPECT_EQ(p->m_bSentHome, 0);   // not sent home
}

TEST_F(AircraftCycleTest, ANewFarOrderOnTheWayOutKeepsTheTaxiToTheDoorAndChangesTheDestination)
{
    enum Next { TO_DOOR, TO_NEW_POINT, STOPPED_IN_QUEUE };
    struct Case {
        const char* pszName;
        bool bQueued;      // in the door queue, taxiing to the door
        float fDistance;   // of the new order from the airfield
        Next next;         // where the navigator then takes it
    };
    // The airfield's radius (40) + 125: 100 is about the airfield, a taxi order.
    const Case cases[] = {
        {"far order in the door queue", true, 1000.0f, TO_DOOR},
        {"near order in the door queue", true, 100.0f, TO_NEW_POINT},
        {"far order standing free", false, 1000.0f, STOPPED_IN_QUEUE},
    };
    const Vec3 vDoor(1000.0f, 0.0f, 960.0f);
    const Vec3 vFirst(1000.0f, 0.0f, 2000.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CAirfield* pField = Field();
        CAircraft* p = HomedAircraft(pField, Vec3(1000.0f, 0.0f, 1030.0f));
        if (c.bQueued) {
            Order(p, vFirst);
            p->UpdateOnGround();
            ASSERT_TRUE(pField->IsQueued(p));
            Order(p, vDoor);   // the door's call
            p->m_whyOnGround = 3;
            p->m_oiTargetOnGround = p->m_oi;
        }
        // A move order as its handler gives it: the test, the path cleared, the move.
        const Vec3 vNew(1000.0f - c.fDistance, 0.0f, 1000.0f);
        CNavigator& nav = p->m_Navigator;
        ASSERT_TRUE(nav.AcceptsMoveOrder());
        nav.ClearPath();
        nav.MoveTo(&vNew, 0.0f, 10.0f, WHY_MOVE_PLAYER);
        const Vec3 vTarget = *nav.GetCurrentTarget();
        const Vec3 vExpected = c.next == TO_DOOR ? vDoor : c.next == TO_NEW_POINT ? vNew : p->vWorldPos;
        EXPECT_EQ(vTarget.x, vExpected.x);
        EXPECT_EQ(vTarget.z, vExpected.z);
        EXPECT_TRUE(pField->IsQueued(p));
        if (c.next != TO_NEW_POINT) {
            // It takes off for the new point.
            EXPECT_EQ(p->m_vActualObjective.x, vNew.x);
            EXPECT_EQ(p->m_vActualObjective.z, vNew.z);
        }
        if (c.next == TO_DOOR) {
            // The player's new destination replaces the attack remembered on the ground.
            EXPECT_EQ(p->m_whyOnGround, 0);
            EXPECT_EQ(p->m_oiTargetOnGround, kNoObject);
        }
        EXPECT_EQ(p->m_bOrderOnWayOut, 0);
        EXPECT_EQ(p->m_TaxiPathOnWayOut.nSteps, 0);
    }
}

TEST_F(AircraftCycleTest, AMovingGroundedAircraftIsTetheredToItsAirfield)
{
    struct Case {
        float fDistance;
        bool bSentBack;
    };
    const Case cases[] = {{140.0f, true}, {130.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fDistance));
        CAirfield* pField = Field();
        CAircraft* p = HomedAircraft(pField, Vec3(1000.0f + c.fDistance, 0.0f, 1000.0f));
        const Vec3 vAway(1500.0f, 0.0f, 1000.0f);
        Order(p, vAway);
        p->State = STATE_MOVING;
        p->DecideOnGround(0);
        const CPath& path = p->m_Navigator.m_path;
        ASSERT_GE(path.nSteps, 1);
        const Vec3 vGoal = path.pSteps[path.nSteps - 1].vPos;
        EXPECT_EQ(vGoal.x == 1000.0f && vGoal.z == 1000.0f, c.bSentBack);
        EXPECT_EQ(vGoal.x == vAway.x, !c.bSentBack);
    }
}

TEST_F(AircraftCycleTest, TheTakeOffTurnsOnTheSpotThenRunsTwentyKeysIntoTheAir)
{
    CAirfield* pField = Field();
    // Facing along +z (yaw 0) while the runway heads the other way (yaw pi).
    CAircraft* p = HomedAircraft(pField, pField->m_vHanger, 0.0f);
    p->m_fMax_turn_per_sec = 0.5f;
    p->SetPlaneState(PLANE_TAKING_OFF);
    p->dwFlags |= NODE_TAKEOFF_PENDING;
    ASSERT_EQ(p->UpdateTakeOff(), 1);
    EXPECT_EQ(p->dwFlags & NODE_TAKEOFF_PENDING, 0u);
    const std::vector<CSplineKey> keys = Keys(p);
    ASSERT_EQ(keys.size(), 22u);
    EXPECT_EQ(keys[0].m_dwTime, 0u);
    // pi x 0.5 x 1000, truncated.
    EXPECT_EQ(keys[1].m_dwTime, 1570u);
    EXPECT_NEAR(std::fabs(keys[1].m_Rotation.y), kPi, 1e-5f);
    // The last run point lies just short of the point in the air (t just below 1).
    EXPECT_NEAR(keys.back().m_vPosition.z, pField->m_vAir.z, 0.05f);
    EXPECT_NEAR(keys.back().m_vPosition.y, pField->m_vAir.y, 0.05f);
    for (size_t i = 1; i < keys.size(); ++i)
        EXPECT_GT(keys[i].m_dwTime, keys[i - 1].m_dwTime);
    // The track is built once per stay on the ground.
    EXPECT_EQ(p->UpdateTakeOff(), 0);
}

TEST_F(AircraftCycleTest, WithoutAnAirfieldNoTrackIsBuilt)
{
    CAircraft* p = Aircraft();
    p->SetPlaneState(PLANE_TAKING_OFF);
    EXPECT_EQ(p->UpdateTakeOff(), 0);
    p->dwFlags |= NODE_LANDING_PENDING;
    EXPECT_EQ(p->UpdateLanding(), 0);
    EXPECT_EQ(p->m_Navigator.m_Spline.GetKeyCount(), 0u);
    // On the ground it is stopped every slice.
    p->SetPlaneState(PLANE_ON_GROUND);
    const Vec3 vFar(2000.0f, 0.0f, 2000.0f);
    Order(p, vFar);
    p->UpdateOnGround();
    EXPECT_EQ(p->m_Navigator.m_path.nSteps, 0);
}

TEST_F(AircraftCycleTest, TheLandingTrackEndsInTheHangar)
{
    CAirfield* pField = Field();
    CAircraft* p = HomedAircraft(pField, Vec3(1000.0f, 150.0f, 700.0f), 0.0f);
    p->SetPlaneState(PLANE_LANDING);
    p->dwFlags |= NODE_LANDING_PENDING;
    ASSERT_EQ(p->UpdateLanding(), 1);
    EXPECT_NE(p->dwFlags & NODE_TAKEOFF_PENDING, 0u);
    const std::vector<CSplineKey> keys = Keys(p);
    // The start key, at most 20 approach keys, touch-down, roll-out and the hangar.
    ASSERT_GE(keys.size(), 5u);
    ASSERT_LE(keys.size(), 24u);
    const CSplineKey& touch = keys[keys.size() - 3];
    EXPECT_EQ(touch.m_vPosition.y, pField->m_vEnd.y + 3.0f);
    EXPECT_EQ(touch.m_Rotation.x, 0.34906584f);
    EXPECT_EQ(keys.back().m_vPosition.z, pField->m_vHanger.z);
    EXPECT_EQ(p->UpdateLanding(), 0);
}

TEST_F(AircraftCycleTest, ALandingIsBrokenOffWhenTheAirfieldPacksUp)
{
    CAirfield* pField = Field();
    CAircraft* p = HomedAircraft(pField, Vec3(1000.0f, 100.0f, 800.0f));
    p->SetPlaneState(PLANE_LANDING);
    pField->m_nPackUpMode = 3;
    p->DecideLanding(0);
    EXPECT_EQ(p->m_PlaneState, uint32_t(PLANE_FLYING));
    EXPECT_EQ(p->m_oiParent, kNoObject);
}

TEST_F(AircraftCycleTest, AnAircraftGoesHomeOnceForFuelAndComesBackAfterLanding)
{
    CAirfield* pField = Field();
    CAircraft* p = HomedAircraft(pField, Vec3(2000.0f, 150.0f, 2000.0f));
    p->SetPlaneState(PLANE_FLYING);
    p->m_fFuelGuzzled = 0.66f * float(kFuelCapacity);
    p->DecideInFlight(0);
    // Sent home to its airfield's approach by the return order.
    EXPECT_EQ(p->m_bSentHome, 1);
    EXPECT_EQ(p->m_oiParent, pField->m_oi);
    ASSERT_GE(p->m_Navigator.m_path.nSteps, 1);
    EXPECT_EQ(p->m_Navigator.m_path.pSteps[p->m_Navigator.m_path.nSteps - 1].vPos.z, pField->m_vApproach.z);
    // Once: the next decision gives no second order.
    p->m_bSentHome = 0;
    p->DecideInFlight(0);
    EXPECT_EQ(p->m_bSentHome, 0);
    EXPECT_EQ(p->m_bReturnHome, 1);
    EXPECT_EQ(p->m_vReturnPosition.x, 2000.0f);
    EXPECT_EQ(p->m_vReturnPosition.z, 2000.0f);
    // Landed, it is to fly back to where it turned home.
    p->SetPlaneState(PLANE_LANDING);
    p->DecideLanding(1);
    EXPECT_EQ(p->m_PlaneState, uint32_t(PLANE_ON_GROUND));
    EXPECT_EQ(p->m_bReturnHome, 0);
    EXPECT_EQ(p->m_bReturnToPosition, 1);
}

// After the landing that ended a trip home the aircraft is served and let out by its
// airfield; only then does it set off back to where it turned home, as an order away from
// the airfield that takes it through the door queue to a take-off. Started at once, the
// way back would be lost under the door's own moves and the aircraft would stay home.
TEST_F(AircraftCycleTest, ALandedAircraftSetsOffBackOnlyOnceItsAirfieldHasLetItOut)
{
    const struct {
        const char* what;
        bool bQueued;
        bool bInDoor;
        bool bSetsOff;
    } cases[] = {
        {"waiting in the hangar queue", true, false, false},
        {"being let out by the door", false, true, false},
        {"let out", false, false, true},
    };
    const Vec3 vTurnedHome(2000.0f, 150.0f, 2000.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CAirfield* pField = Field();
        CAircraft* p = HomedAircraft(pField, Vec3(1000.0f, 17.0f, 1030.0f));
        p->SetPlaneState(PLANE_LANDING);
        p->m_bReturnHome = 1;
        p->m_vReturnPosition = vTurnedHome;
        p->DecideLanding(1);
        if (c.bQueued)
            pField->QueueAtHangar(p);
        if (c.bInDoor)
            p->m_oiContainedBy = pField->m_oi;
        p->DecideOnGround(1);
        EXPECT_EQ(p->m_bReturnToPosition, c.bSetsOff ? 0 : 1);
        // The way back is far from the airfield: the move makes the aircraft wait at the door
        // for a take-off towards it.
        const bool bBound = p->m_vActualObjective.x == vTurnedHome.x && p->m_vActualObjective.z == vTurnedHome.z;
        EXPECT_EQ(bBound, c.bSetsOff);
        if (c.bSetsOff) {
            EXPECT_EQ(pField->IsQueued(p), 1);
        }
    }
}

TEST_F(AircraftCycleTest, InASkirmishNoAircraftGoesHomeByItself)
{
    SetPlayStyle(0);
    CAirfield* pField = Field();
    CAircraft* p = HomedAircraft(pField, Vec3(2000.0f, 150.0f, 2000.0f));
    p->SetPlaneState(PLANE_FLYING);
    p->m_fFuelGuzzled = 0.9f * float(kFuelCapacity);
    p->DecideInFlight(0);
    EXPECT_EQ(p->m_bSentHome, 0);
    EXPECT_EQ(p->m_bReturnHome, 0);
}

TEST_F(AircraftCycleTest, OnlyAnAircraftComingInOverTheRunwayEndIsReadyToLand)
{
    struct Case {
        const char* what;
        Vec3 at;
        float fYaw;
        int nReady;
    };
    // The runway end is at z 960, the hangar at z 1030; yaw 0 heads along +z.
    const Case cases[] = {
        {"lined up beyond the end", Vec3(1000.0f, 60.0f, 850.0f), 0.0f, 1},
        {"too far out", Vec3(1000.0f, 60.0f, 700.0f), 0.0f, 0},
        {"heading away", Vec3(1000.0f, 60.0f, 850.0f), kPi, 0},
        {"from the hangar side", Vec3(1000.0f, 60.0f, 1100.0f), kPi, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAirfield* pField = Field();
        CAircraft* p = HomedAircraft(pField, c.at, c.fYaw);
        p->SetPlaneState(PLANE_FLYING);
        EXPECT_EQ(p->IsReadyToLand(), c.nReady);
    }
}

TEST_F(AircraftCycleTest, AnAircraftThatIsNotReadyToLandGoesRoundLinedUpOnTheRunway)
{
    enum Via { kNone, kFar, kBeside };
    struct Case {
        const char* what;
        Vec3 at;
        float fYaw;
        Via via;
        float fSide; // the side of the runway line of the point beside the far approach point
    };
    // The approach point is at (1000, 840), the far approach point at (1000, 360): the runway
    // line runs out along -z; yaw 0 heads along +z, yaw 0.84 off it towards -x.
    const Case cases[] = {
        {"on the line, too far out to land", Vec3(1000.0f, 150.0f, 500.0f), 0.0f, kNone, 0.0f},
        {"within 30 degrees of the line", Vec3(1150.0f, 150.0f, 500.0f), -0.5f, kNone, 0.0f},
        {"out beside the line", Vec3(1400.0f, 150.0f, 400.0f), 1.57f, kFar, 0.0f},
        {"over the approach point, 48 degrees off", Vec3(1000.0f, 150.0f, 840.0f), 0.84f, kBeside, -1.0f},
        {"from the hangar side", Vec3(1050.0f, 150.0f, 1200.0f), kPi, kBeside, 1.0f},
        // The point beside (840, 360) lies within a turning circle's breadth: it would come to
        // it across the line, and turn away from the line from there.
        {"across the line by the far approach point", Vec3(800.0f, 150.0f, 500.0f), -1.57f, kFar, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAirfield* pField = Field();
        CAircraft* p = GoneRoundForTheRunway(pField, c.at, c.fYaw);
        ASSERT_NE(p, nullptr);
        const CPath& path = p->m_Navigator.m_path;
        ASSERT_EQ(path.nSteps, c.via == kNone ? 1 : 2);
        const Vec3& vLast = path.pSteps[path.nSteps - 1].vPos;
        EXPECT_EQ(vLast.x, pField->m_vApproach.x);
        EXPECT_EQ(vLast.z, pField->m_vApproach.z);
        if (c.via == kNone) continue;
        // A turning circle's breadth: twice the speed over the turn rate.
        const float fCircle = 2.0f * p->m_Navigator.GetSpeed() / 0.5f;
        ASSERT_GT(fCircle, 100.0f);
        const Vec3 vVia = c.via == kFar ? pField->m_vApproachWarmup
                                        : Vec3(1000.0f + c.fSide * fCircle, 57.0f, pField->m_vApproachWarmup.z);
        EXPECT_NEAR(path.pSteps[0].vPos.x, vVia.x, 0.01f);
        EXPECT_NEAR(path.pSteps[0].vPos.z, vVia.z, 0.01f);
    }
}

// Going home with the approach point (1000, 840) the one step left: ready to land as it comes
// in over it, it lands from there, not a slice later when the point has been passed and
// dropped from its path; not ready, it flies on over the point.
TEST_F(AircraftCycleTest, AnAircraftComingInOverTheApproachPointReadyToLandLandsFromThere)
{
    struct Case {
        const char* what;
        float fYaw;
        bool bLands;
    };
    const Case cases[] = {
        {"lined up on the runway", 0.0f, true},
        {"48 degrees off it", 0.84f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAirfield* pField = Field();
        CAircraft* p = HomedAircraft(pField, Vec3(1000.0f, 60.0f, 850.0f), c.fYaw);
        p->SetPlaneState(PLANE_FLYING);
        p->m_fFlyTurnRadius = 100.0f;
        p->m_fMax_turn_per_sec = 0.5f;
        p->m_bReturnHome = 1;
        Order(p, pField->m_vApproach);
        p->DecideInFlight(1);
        EXPECT_EQ(p->m_PlaneState, c.bLands ? PLANE_LANDING : PLANE_FLYING);
        EXPECT_EQ(pField->IsQueued(p) != 0, c.bLands);
        if (!c.bLands) {
            // Still bound for the approach point, with no way round added yet.
            ASSERT_EQ(p->m_Navigator.m_path.nSteps, 1);
            EXPECT_EQ(p->m_Navigator.m_path.pSteps[0].vPos.z, pField->m_vApproach.z);
        }
    }
}

// Going round for its runway over a level whose edge cuts the runway line short: the far
// approach point (1000, 360) beyond the edge, or within the aircraft's keep-in margin of it (it
// turns about there and swings out beyond the point by up to a turning circle's breadth), is
// drawn in along the line to the margin inside the edge however short the line left over the
// level, and the point beside it is held the margin inside the level. Only where the approach
// point (1000, 840) itself lies within the margin of the edge does the far point keep its place.
TEST_F(AircraftCycleTest, TheWayRoundOntoTheRunwayIsDrawnInToTheEdgeOfTheLevel)
{
    struct Case {
        const char* what;
        float x0, z0;   // the level's low corner; it reaches 4000 further
        Vec3 at;
        float fYaw;
        Vec3 via;       // a coordinate of -1: the level's low edge and the margin
    };
    const Case cases[] = {
        {"the far point over the level", 0.0f, 0.0f, Vec3(1400.0f, 150.0f, 400.0f), 1.57f, Vec3(1000.0f, 57.0f, 360.0f)},
        {"the far point within the margin of the edge", 0.0f, 100.0f, Vec3(1400.0f, 150.0f, 600.0f), 1.57f,
         Vec3(1000.0f, 57.0f, -1.0f)},
        {"the far point beyond the edge", 0.0f, 500.0f, Vec3(1400.0f, 150.0f, 600.0f), 1.57f,
         Vec3(1000.0f, 57.0f, -1.0f)},
        {"the approach point within the margin of the edge", 0.0f, 700.0f, Vec3(1800.0f, 150.0f, 800.0f), 1.57f,
         Vec3(1000.0f, 57.0f, 360.0f)},
        {"the point beside it beyond the edge", 900.0f, 0.0f, Vec3(1000.0f, 150.0f, 840.0f), 0.84f,
         Vec3(-1.0f, 57.0f, 360.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLandscape level;
        FlatLevel(&level, c.x0, c.z0);
        CAirfield* pField = Field();
        CAircraft* p = GoneRoundForTheRunway(pField, c.at, c.fYaw);
        ASSERT_NE(p, nullptr);
        const float m = GetKeepInMargin(p);
        g_pLandscape = nullptr;
        // A turning circle's breadth and a slice's way, both at its fastest (1.7 times its
        // speed, diving): 292.4 here, under the 840 the approach point lies from the low edge.
        EXPECT_NEAR(m, 1.7f * (2.0f * p->m_Navigator.GetSpeed() / p->m_fMax_turn_per_sec +
                               p->m_Navigator.GetSpeed() * float(g_nSliceLength) / 1000.0f), 0.05f);
        const CPath& path = p->m_Navigator.m_path;
        ASSERT_EQ(path.nSteps, 2);
        EXPECT_NEAR(path.pSteps[0].vPos.x, c.via.x < 0.0f ? c.x0 + m : c.via.x, 0.01f);
        EXPECT_NEAR(path.pSteps[0].vPos.z, c.via.z < 0.0f ? c.z0 + m : c.via.z, 0.01f);
        EXPECT_EQ(path.pSteps[1].vPos.z, pField->m_vApproach.z);
    }
}

// Going round for a runway that runs out diagonally over the edge (its hangar to the north-east,
// its far approach point to the south-west), with the approach point within the keep-in margin
// of the west edge: the planner steers for no point on the way home further west than the
// approach point, and so for the far approach point held in to there, due south of the
// approach point. The way round is laid along that line, and goes by way of the point a
// turning circle's breadth east of the held point, inside the level: its turn onto the leg in
// is then of about a quarter. (It used to steer for the far point as held, with the turn about
// there from its way out ending a circle's breadth off the leg: it came in 45 degrees or more
// off the runway, was never ready to land, and went round so until its tank ran dry.)
TEST_F(AircraftCycleTest, AWayRoundHeldInByTheEdgeIsLaidAlongTheLineItFliesIn)
{
    const float r = 0.70710678f;
    const Vec3 vIn(1000.0f, 57.0f, 840.0f);
    struct Case {
        const char* what;
        Vec3 at;
        float fYaw;   // yaw 0 heads along +z, yaw pi/2 along -x
        bool bWayRound;
    };
    const Case cases[] = {
        {"over the approach point, heading north-west", vIn, 0.7f, true},
        {"over the approach point, heading east-south-east", vIn, -2.0f, true},
        {"out along the line it flies in", Vec3(1000.0f, 150.0f, 600.0f), 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLandscape measure;
        FlatLevel(&measure, -2000.0f, -2000.0f);
        CAirfield* pField = Field();
        pField->m_vApproach = vIn;
        pField->m_vEnd = Vec3(vIn.x + 120.0f * r, 17.0f, vIn.z + 120.0f * r);
        pField->m_vAir = Vec3(vIn.x + 80.0f * r, 37.0f, vIn.z + 80.0f * r);
        pField->m_vHanger = Vec3(vIn.x + 190.0f * r, 17.0f, vIn.z + 190.0f * r);
        pField->m_vApproachWarmup = Vec3(vIn.x - 480.0f * r, 57.0f, vIn.z - 480.0f * r);
        CAircraft* p = HomedAircraft(pField, c.at, c.fYaw);
        p->SetPlaneState(PLANE_FLYING);
        p->m_fFlyTurnRadius = 100.0f;
        p->m_fMax_turn_per_sec = 0.5f;
        const float m = GetKeepInMargin(p);
        const float fCircle = 2.0f * p->m_Navigator.GetSpeed() / p->m_fMax_turn_per_sec;
        // The west edge 0.8 of the margin out from the approach point; south and east far off.
        CLandscape level;
        FlatLevel(&level, vIn.x - 0.8f * m, -2000.0f);
        ASSERT_NEAR(GetKeepInMargin(p), m, 0.01f);
        p->m_bReturnHome = 1;
        ASSERT_EQ(p->IsReadyToLand(), 0);
        p->DecideInFlight(1);
        const CPath& path = p->m_Navigator.m_path;
        const float zHeld = vIn.z - 480.0f * r;
        if (!c.bWayRound) {
            g_pLandscape = nullptr;
            ASSERT_EQ(path.nSteps, 1);
            EXPECT_EQ(path.pSteps[0].vPos.z, vIn.z);
            continue;
        }
        ASSERT_EQ(path.nSteps, 3);
        EXPECT_NEAR(path.pSteps[0].vPos.x, vIn.x + fCircle, 0.01f);
        EXPECT_NEAR(path.pSteps[0].vPos.z, zHeld, 0.01f);
        EXPECT_NEAR(path.pSteps[1].vPos.x, vIn.x, 0.01f);
        EXPECT_NEAR(path.pSteps[1].vPos.z, zHeld, 0.01f);
        EXPECT_EQ(path.pSteps[2].vPos.x, vIn.x);
        EXPECT_EQ(path.pSteps[2].vPos.z, vIn.z);
        // The planner steers for the points where they are.
        for (int i = 0; i < 2; ++i) {
            Vec3 v = path.pSteps[i].vPos;
            EXPECT_FALSE(KeepPointOverLevel(&v, m, &vIn)) << "step " << i;
        }
        g_pLandscape = nullptr;
        // Coming in along that line, it is ready to land before it reaches the approach point.
        CAircraft* pIn = HomedAircraft(pField, Vec3(vIn.x, 150.0f, vIn.z - 60.0f), 0.0f);
        pIn->SetPlaneState(PLANE_FLYING);
        EXPECT_EQ(pIn->IsReadyToLand(), 1);
    }
}

// Going home while it still chases an enemy (as a VTOL aircraft does) over a level whose edge
// runs 140 outside the approach point (1000, 840): the enemy it steers for beyond the edge is
// drawn in to its keep-in margin, but the approach point it lands from, within that margin of
// the edge, stays where it is. A point it flies by on its way there, beyond the edge, is held
// no further out than the approach point.
TEST_F(AircraftCycleTest, GoingHomeAChaseIsKeptOverTheLevelAndTheApproachPointIsNot)
{
    struct Case {
        const char* what;
        bool bApproach;   // it steers for the approach point, else for a point at (1000, 600)
        bool bChasing;    // an enemy at that point, else a point to fly by to the approach point
        float fExpectedZ; // -1: the level's low edge and the margin
    };
    const Case cases[] = {
        {"the approach point", true, true, 840.0f},
        {"an enemy beyond the edge", false, true, -1.0f},
        {"a point to fly by beyond the edge", false, false, 840.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLandscape level;
        FlatLevel(&level, 0.0f, 700.0f);
        CAirfield* pField = Field();
        CAircraft* p = HomedAircraft(pField, Vec3(1000.0f, 150.0f, 1400.0f), 3.14f);
        p->SetPlaneState(PLANE_FLYING);
        p->m_fFlyTurnRadius = 100.0f;
        p->m_fMax_turn_per_sec = 0.5f;
        p->m_bReturnHome = 1;
        p->m_nAttackState = c.bChasing ? ATTACK_ENGAGING : ATTACK_IDLE;
        const Vec3 vStep = c.bApproach ? pField->m_vApproach : Vec3(1000.0f, 57.0f, 600.0f);
        Order(p, vStep);
        if (!c.bChasing) {
            p->m_Navigator.m_path.pSteps[0].Type = STEP_VIA;
            Order(p, pField->m_vApproach);
        }
        p->UpdateFlight();
        const float m = GetKeepInMargin(p);
        g_pLandscape = nullptr;
        ASSERT_GT(m, 140.0f);
        const Vec3& v = p->m_Navigator.m_path.pSteps[0].vPos;
        EXPECT_EQ(v.x, 1000.0f);
        EXPECT_NEAR(v.z, c.fExpectedZ < 0.0f ? 700.0f + m : c.fExpectedZ, 0.01f);
    }
}

TEST_F(AircraftCycleTest, AnAttackerThatOvershootsACloseTargetTurnsAroundOntoIt)
{
    struct Case {
        const char* what;
        Vec3 target;
        bool bTurnsAround;
    };
    // The aircraft at (1000, 150, 1000) heads along +z; its turn radius is 100, so a target
    // within 150 and more than 60 degrees off its heading has been overshot.
    const Case cases[] = {
        {"close behind", Vec3(1000.0f, 0.0f, 900.0f), true},
        {"close ahead", Vec3(1000.0f, 0.0f, 1100.0f), false},
        {"far behind", Vec3(1000.0f, 0.0f, 600.0f), false},
    };
    // A Skirmish: the unarmed test aircraft does not go home for ammunition first.
    SetPlayStyle(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGameObject* pTarget = Birth(1, AddSpec(1, 0xAA01, 100), c.target.x, c.target.z);
        CAircraft* p = Aircraft(0, AircraftSpec(0, int32_t(TYPE_AIRCRAFT_GUNS)), 1000.0f, 1000.0f);
        p->SetPosition(1000.0f, 150.0f, 1000.0f);
        p->UpdateTransform(0);
        p->vWorldPos = p->vPos;
        p->SetPlaneState(PLANE_FLYING);
        p->m_fFlyTurnRadius = 100.0f;
        p->m_nAttackState = ATTACK_ENGAGING;
        p->foc = pTarget->m_oi;
        p->NumEnemies = 1;
        p->CurrEnemy = 0;
        p->m_aEnemies[0].oi = pTarget->m_oi;
        p->m_aEnemies[0].why = 3;
        p->m_aEnemies[0].ti.vAim = c.target;
        p->DecideInFlight(1);
        // The turn-around pattern: three via points, then the target.
        const CPath& path = p->m_Navigator.m_path;
        EXPECT_EQ(path.nSteps == 4, c.bTurnsAround);
        ASSERT_GE(path.nSteps, 1);
        EXPECT_EQ(path.pSteps[path.nSteps - 1].vPos.z, c.target.z);
    }
}

TEST_F(AircraftCycleTest, ADryOrDivingAircraftEjectsItsPilotAndCrashesNearTheGround)
{
    struct Case {
        const char* what;
        bool bKamikaze;
        float fHeight;
        bool bDestroyed;
    };
    const Case cases[] = {
        {"dry, high", false, 100.0f, false},
        {"dry, low", false, 15.0f, true},
        {"diving kamikaze, low", true, 15.0f, true},
    };
    const int nPost = AddSpec(1, 0x100, 100000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A building of another player on the ground under the aircraft.
        CGameObject* pBelow = Birth(1, nPost, 1000.0f, 1000.0f);
        pBelow->fRadius = 5.0f;
        CAircraft* p = Aircraft();
        p->fRadius = 10.0f;
        p->SetPosition(1000.0f, c.fHeight, 1000.0f);
        p->UpdateTransform(0);
        p->vWorldPos = p->vPos;
        p->SetPlaneState(PLANE_FLYING);
        if (c.bKamikaze) {
            p->EnableKamikaze();
            p->m_bKamikazeDiving = 1;
        } else {
            p->m_bOutOfFuel = 1;
        }
        p->DecideInFlight(1);
        EXPECT_EQ(p->m_bEjected, 1);
        EXPECT_EQ((p->State & STATE_DESTROYED) != 0, c.bDestroyed);
        // Only the kamikaze's blast reaches the building.
        EXPECT_EQ(pBelow->GetHitPoints() < 100000u, c.bKamikaze);
        RemoveObjectById(pBelow->m_oi);
    }
}

// A dry aircraft is not stopped like a dry ground unit: its slice update keeps planning its
// flight, which now heads for the ground, so that it comes down and crashes instead of hanging
// where its last track ended. A fuelled one keeps its height.
TEST_F(AircraftCycleTest, ADryAircraftKeepsFlyingAndHeadsForTheGround)
{
    const struct {
        const char* what;
        bool bDry;
        bool bDescends;
    } cases[] = {
        {"dry", true, true},
        {"fuelled", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CAirfield* pField = Field();
        const Vec3 vAt(1000.0f, 300.0f, 600.0f);
        CAircraft* p = HomedAircraft(pField, vAt, kPi);
        p->m_bReturnHome = 1;   // already sent home once: no new decision in the way
        p->SetPlaneState(PLANE_FLYING);
        Order(p, Vec3(1000.0f, 300.0f, 100.0f));
        p->m_fMax_turn_per_sec = p->m_fMax_climb_per_sec = 1.0f;   // a plane that can turn and climb
        p->m_bOutOfFuel = c.bDry ? 1 : 0;
        p->UpdateSlice(1);
        const std::vector<CSplineKey> keys = Keys(p);
        ASSERT_FALSE(keys.empty());
        EXPECT_EQ(keys.back().m_vPosition.y < vAt.y - 5.0f, c.bDescends) << keys.back().m_vPosition.y;
    }
}

// A dry aircraft whose track has ended with nothing left to fly to still gets a new one:
// a glide on ahead of its nose, steered for the ground, rather than hanging where it is.
TEST_F(AircraftCycleTest, ADryAircraftWithNowhereToGoGlidesOnDownwards)
{
    CAirfield* pField = Field();
    const Vec3 vAt(1000.0f, 300.0f, 600.0f);
    CAircraft* p = DryAircraftFlying(pField, vAt);
    ASSERT_EQ(p->m_Navigator.m_path.nSteps, 0);
    p->UpdateSlice(1);
    EXPECT_EQ(p->State & STATE_DESTROYED, 0u);
    const std::vector<CSplineKey> keys = Keys(p);
    ASSERT_FALSE(keys.empty());
    // Nose down from level flight (the pitch changes a little every step).
    EXPECT_LT(keys.back().m_vPosition.y, vAt.y);
    // On ahead: yaw 0 heads along +z.
    EXPECT_GT(keys.back().m_vPosition.z, vAt.z);
    EXPECT_NE(p->State & STATE_MOVING_KEPT, 0u);
}

// A dry aircraft heading for the level's edge glides on towards a point over the level: the
// point ahead of its nose beyond the edge is drawn in to its keep-in margin.
TEST_F(AircraftCycleTest, ADryAircraftGlidingTowardsTheEdgeSteersForAPointOverTheLevel)
{
    CLandscape level;
    FlatLevel(&level, 0.0f, 0.0f);
    CAirfield* pField = Field();
    const Vec3 vAt(1000.0f, 300.0f, 3700.0f);
    CAircraft* p = DryAircraftFlying(pField, vAt);
    p->UpdateSlice(1);
    const float m = GetKeepInMargin(p);
    g_pLandscape = nullptr;
    ASSERT_GT(m, 0.0f);
    ASSERT_EQ(p->m_Navigator.m_path.nSteps, 1);
    // Ahead of its nose (yaw 0 heads along +z) 1000 on lies beyond the edge at 4000.
    const Vec3& v = p->m_Navigator.m_path.pSteps[0].vPos;
    EXPECT_EQ(v.x, 1000.0f);
    EXPECT_NEAR(v.z, 4000.0f - m, 0.01f);
}

TEST_F(AircraftCycleTest, APilotWhoCannotBeBornIsOnlyMarkedEjected)
{
    CAircraft* p = Aircraft();
    const uint16_t oiNext = GetNextObjectId(0);
    p->EjectPilot(1000.0f, 0.0f, 1000.0f);
    EXPECT_EQ(p->m_bEjected, 1);
    EXPECT_EQ(GetGameObject(oiNext), nullptr);
}

TEST_F(AircraftCycleTest, ThePilotBailsOutOnceAsAParachutist)
{
    AddSpec(0, 0xCA01, 60);
    CAircraft* p = Aircraft();
    p->SetPosition(1000.0f, 200.0f, 1000.0f);
    const uint16_t oiPilot = GetNextObjectId(0);
    p->EjectPilot(1000.0f, 0.0f, 1000.0f);
    auto* pPilot = dynamic_cast<CParatrooper*>(GetGameObject(oiPilot));
    ASSERT_NE(pPilot, nullptr);
    EXPECT_EQ(pPilot->m_wPlayer, 0);
    const uint16_t oiAfter = GetNextObjectId(0);
    p->EjectPilot(1000.0f, 0.0f, 1000.0f);
    EXPECT_EQ(GetNextObjectId(0), oiAfter);
}

} // namespace
