// Driving one step: top speed of the kinds and carriers, reversing close to a destination
// behind and giving it up for a far one or a later order, turning on the spot, holding,
// arrival with the destination cell taken, the stuck rule and a unit that cannot drive.
#include "NavFixture.h"

#include "movement/DriveStep.h"
#include "movement/PathPlanner.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

[[maybe_unused]] constexpr uint32_t kTruck = 0x205;     // an unarmed ground vehicle
constexpr uint32_t kInfantry = 0xC205;

// The unit's forward direction in x and z.
Vec3 Forward(const CMoveable* pUnit) { return Vec3(pUnit->mLocal._31, 0.0f, pUnit->mLocal._33); }

Vec3 Ahead(const CMoveable* pUnit, float fDistance)
{
    const Vec3 f = Forward(pUnit);
    return Vec3(pUnit->vPos.x + f.x * fDistance, 0.0f, pUnit->vPos.z + f.z * fDistance);
}

PathStep Step(const Vec3& v, float fRadius, float fLess = 0.0f, int32_t nType = STEP_PENDING)
{
    PathStep s;
    s.vPos = v;
    s.fCloseEnoughRadius = fRadius;
    s.fLessAmountToMove = fLess;
    s.Type = nType;
    s.why = 2;
    s.dwTimeStarted = g_dwGameTime;
    return s;
}

// Evaluates one step the way a re-plan does: the track starts at the unit's place, the
// unit is simulated and put back afterwards.
int Evaluate(CMoveable* pUnit, PathStep& s)
{
    CNavigator& nav = pUnit->m_Navigator;
    nav.m_Spline.Clear();
    nav.m_Spline.AddKey(0, &pUnit->vPos, &pUnit->eRot, -1);
    g_NavScratch.CopyTransform(pUnit);
    const int r = nav.EvaluateStep(s);
    pUnit->CopyTransform(&g_NavScratch);
    return r;
}

float EndHeading(const CNavigator& nav)
{
    CEuler rot;
    nav.m_Spline.GetEndRotation(&rot);
    return rot.y;
}

TEST(DriveTest, TopSpeedOfCarriersFollowsTheirLoad)
{
    struct Case {
        uint32_t dwType;
        uint16_t wSpeed;
        int32_t nCargo, nFigure;
        float fExpected;
    };
    const Case cases[] = {
        {0x1A01, 40, 0, 30, 40.0f},     // empty
        {0x1A01, 40, 3, 30, 36.0f},     // 40 - 3 / (30 / 40)
        {0x1A01, 40, 30, 30, 7.0f},     // never below 7
        {0x1A01, 40, 3, 0, 40.0f},      // no cargo figure: no reduction
        {0x19A01, 100, 5, 10, 99.0f},   // 100 - trunc(15 / 10), in the air
        {0x19A01, 10, 5, 10, 10.0f},    // 15 at least, but never above its speed
        {0x19A01, 100, 5, 0, 100.0f},
        {0x81A01, 20, 5, 10, 19.0f},
        {0x81A01, 10, 5, 10, 15.0f},    // a ship's floor of 15 may lie above its speed
        {0x81A01, 20, 5, 0, 20.0f},
        {kTank, 0, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        NavWorld world;
        world.Build();
        CTestUnit* pUnit = world.Birth(world.AddSpec(int32_t(c.dwType), c.wSpeed), 500.0f, 500.0f);
        pUnit->m_nCargo = c.nCargo;
        pUnit->m_nCargoFigure = c.nFigure;
        EXPECT_EQ(pUnit->m_Navigator.GetSpeed(), c.fExpected) << std::hex << c.dwType << std::dec << " load " << c.nCargo;
    }
}

TEST(DriveTest, SpeedLimitAndFollowSpeedComeFirst)
{
    NavWorld world;
    world.Build();
    CTestUnit* pUnit = world.Birth(world.AddSpec(kTank, 30), 500.0f, 500.0f);
    CNavigator& nav = pUnit->m_Navigator;
    nav.m_fSpeedLimit = 12.0f;
    EXPECT_EQ(nav.GetSpeed(), 12.0f);
    nav.m_fSpeedLimit = 0.0f;  // lifts the cap
    EXPECT_EQ(nav.GetSpeed(), 30.0f);
    const Vec3 offset;
    nav.FollowObject(nullptr, 8.0f, &offset, nullptr);
    EXPECT_EQ(nav.GetSpeed(), 8.0f);
    nav.FollowObject(nullptr, 0.5f, &offset, nullptr);  // not above 1.0: the unit's own
    EXPECT_EQ(nav.GetSpeed(), 30.0f);
}

TEST(DriveTest, TurnRadiusByKind)
{
    struct Case {
        uint32_t dwType;
        uint32_t dwFlight;
        float fSpeed, fExpected;
    };
    // Radius 5.
    const Case cases[] = {
        {kTank, 0, 4.0f, 9.0f},          // r + min(2r, v)
        {kTank, 0, 40.0f, 15.0f},
        {0xC205, 0, 4.0f, 4.0f},         // turns on the spot: min(2r, v)
        {0x80205, 0, 40.0f, 9.0f},       // ship: r + min(0.8 r, 0.8 v)
        {0x201, 0, 40.0f, 7.0f},         // resource transporter: e = 0.4 r
        {0x100205, 0, 4.0f, 7.0f},       // r + min(2r, v / 2)
        {0x10205, 0, 4.0f, 24.0f},       // aircraft in the air: 4.8 r
        {0x18A05, 0, 4.0f, 15.0f},       // 3 r
        {0x10205, 0x10001, 4.0f, 9.0f},  // aircraft on the ground drive like vehicles
    };
    for (const Case& c : cases) {
        NavWorld world;
        world.Build();
        CTestUnit* pUnit = world.Birth(world.AddSpec(int32_t(c.dwType), 30), 500.0f, 500.0f);
        pUnit->m_dwFlightState = c.dwFlight;
        EXPECT_FLOAT_EQ(pUnit->m_Navigator.GetTurnRadius(c.fSpeed), c.fExpected) << std::hex << c.dwType;
    }
}

TEST(DriveTest, TurnRateRisesAsTheUnitSlowsDown)
{
    NavWorld world;
    world.Build();
    CTestUnit* pUnit = world.Birth(world.AddSpec(kTank, 30), 500.0f, 500.0f);
    const CNavigator& nav = pUnit->m_Navigator;
    // At top speed f = 1.18: 30 / (15 x 2 pi) x pi (in degrees to radians) x 1.18 = 1.18.
    EXPECT_NEAR(nav.GetTurnRate(30.0f), 1.18f, 1e-5f);
    // At 3 the radius is 8 and f = 1.18 + 0.9 / 0.82.
    EXPECT_NEAR(nav.GetTurnRate(3.0f), 3.0f / 8.0f * 0.5f * (1.18f + 0.9f / 0.82f), 1e-5f);
}

TEST(DriveTest, ReversesToADestinationCloseBehindButTurnsRoundForAFarOne)
{
    struct Case {
        float fDistance;
        bool bAttacking;
        int32_t nReversing;
    };
    const Case cases[] = {
        {20.0f, false, 1},
        {200.0f, false, 0},
        {20.0f, true, 0},  // an attacking armed unit never reverses
    };
    for (const Case& c : cases) {
        NavWorld world;
        world.Build();
        CTestUnit* pUnit = world.Birth(world.AddSpec(kTank, 30), 1000.0f, 1000.0f, 0.0f, 5.0f);
        pUnit->m_bAttacking = c.bAttacking;
        const float fHeading = pUnit->eRot.y;
        PathStep s = Step(Ahead(pUnit, -c.fDistance), 10.0f);
        Evaluate(pUnit, s);
        const CNavigator& nav = pUnit->m_Navigator;
        EXPECT_EQ(nav.m_bWasReversing[1], c.nReversing) << c.fDistance;
        Vec3 vEnd;
        nav.m_Spline.GetEndPosition(&vEnd);
        const float fTurned = std::fabs(WrapAnglePi(EndHeading(nav) - fHeading));
        if (c.nReversing) {
            // It backs towards the destination with its nose where it was.
            EXPECT_LT(fTurned, 0.01f);
            EXPECT_LT(OctagonalLengthXZ(&vEnd, &s.vPos), c.fDistance - 5.0f);
        } else {
            EXPECT_GT(fTurned, 0.5f) << c.fDistance;
        }
    }
}

TEST(DriveTest, AMovingUnitKeepsReversingOnlyWhileItsDestinationIsCloseBehindOrToItsSide)
{
    struct Case {
        const char* pszName;
        float fAhead, fSide;  // the destination, in the unit's frame
        bool bMoving;
        int32_t nReversing;
    };
    const Case cases[] = {
        {"close behind", -20.0f, 0.0f, true, 1},
        // Backing straight at a far destination (within 45 degrees of its turned heading): it
        // gives up and turns round.
        {"far behind", -300.0f, 0.0f, true, 0},
        {"ahead", 200.0f, 0.0f, true, 0},
        {"to the side", 0.0f, 100.0f, true, 1},
        {"to the side, standing", 0.0f, 100.0f, false, 0},
    };
    for (const Case& c : cases) {
        NavWorld world;
        world.Build();
        CTestUnit* pUnit = world.Birth(world.AddSpec(kTank, 30), 1000.0f, 1000.0f, 0.0f, 5.0f);
        if (c.bMoving)
            pUnit->SetState(STATE_MOVING_KEPT);
        CNavigator& nav = pUnit->m_Navigator;
        nav.m_fCurrentSpeed = 10.0f;
        nav.m_bWasReversing[1] = 1;
        const Vec3 f = Forward(pUnit);
        PathStep s = Step(Vec3(1000.0f + f.x * c.fAhead + f.z * c.fSide, 0.0f, 1000.0f + f.z * c.fAhead - f.x * c.fSide),
                          10.0f);
        Evaluate(pUnit, s);
        EXPECT_EQ(nav.m_bWasReversing[1], c.nReversing) << c.pszName;
    }
}

TEST(DriveTest, AUnitThatReversedDrivesForwardsToALaterOrder)
{
    // It starts backing to a point close behind; at once it is sent far behind, to its side
    // or ahead. Sent to its side it backs round until its rear points there; then, as in the
    // other cases, it gives up reversing and does not take it up again on the long way: it
    // arrives driving forwards.
    struct Case {
        const char* pszName;
        float fAhead, fSide;
        int nSlicesBacking;  // reversing, counted after the second order and each slice
    };
    const Case cases[] = {{"far behind", -300.0f, 0.0f, 0}, {"to the side", 0.0f, 300.0f, 4}, {"ahead", 300.0f, 0.0f, 0}};
    for (const Case& c : cases) {
        NavWorld world;
        world.Build();
        CTestUnit* pUnit = world.Birth(world.AddSpec(kTank, 30), 1000.0f, 1000.0f, 0.0f, 5.0f);
        CNavigator& nav = pUnit->m_Navigator;
        g_dwGameTime = 1000;
        const Vec3 vClose = Ahead(pUnit, -25.0f);
        nav.MoveTo(&vClose, 0.0f, 10.0f, 2);
        ASSERT_EQ(nav.m_bWasReversing[1], 1) << c.pszName;
        const Vec3 f = Forward(pUnit);
        const Vec3 vTo(1000.0f + f.x * c.fAhead + f.z * c.fSide, 0.0f, 1000.0f + f.z * c.fAhead - f.x * c.fSide);
        nav.MoveTo(&vTo, 0.0f, 10.0f, 2);
        int nBacking = nav.m_bWasReversing[1];
        Vec3 vWas = pUnit->vPos;
        for (int i = 0; i < 60; ++i) {
            world.RunSlices(1);
            nBacking += nav.m_bWasReversing[1];
            if (OctagonalLengthXZ(&pUnit->vPos, &vTo) > 40.0f) vWas = pUnit->vPos;
        }
        EXPECT_EQ(nBacking, c.nSlicesBacking) << c.pszName;
        EXPECT_LT(OctagonalLengthXZ(&pUnit->vPos, &vTo), 10.0f) << c.pszName;
        // Its nose points along the last stretch it drove.
        const Vec3 vNose = Forward(pUnit);
        EXPECT_GT(vNose.x * (pUnit->vPos.x - vWas.x) + vNose.z * (pUnit->vPos.z - vWas.z), 0.0f) << c.pszName;
    }
}

TEST(DriveTest, AStandingKindThatTurnsOnTheSpotTurnsFirst)
{
    NavWorld world;
    world.Build();
    CTestUnit* pUnit = world.Birth(world.AddSpec(kInfantry, 10), 1000.0f, 1000.0f);
    const Vec3 f = Forward(pUnit);
    // 40 degrees to the side, 100 away.
    const float c = std::cos(0.6981317f), s40 = std::sin(0.6981317f);
    const Vec3 vSide(f.z, 0.0f, -f.x);
    const Vec3 vTarget(1000.0f + (f.x * c + vSide.x * s40) * 100.0f, 0.0f, 1000.0f + (f.z * c + vSide.z * s40) * 100.0f);
    PathStep s = Step(vTarget, 10.0f);
    EXPECT_EQ(Evaluate(pUnit, s), 2);
    const CNavigator& nav = pUnit->m_Navigator;
    ASSERT_EQ(nav.m_Spline.GetKeyCount(), 2u);
    Vec3 vEnd;
    nav.m_Spline.GetEndPosition(&vEnd);
    EXPECT_EQ(vEnd.x, pUnit->vPos.x);
    EXPECT_EQ(vEnd.z, pUnit->vPos.z);
    EXPECT_NEAR(std::fabs(WrapAnglePi(EndHeading(nav) - pUnit->eRot.y)), 0.6981317f, 1e-3f);
}

TEST(DriveTest, ReachingTheSteeringPointAtOnceHoldsTheUnit)
{
    NavWorld world;
    world.Build();
    CTestUnit* pUnit = world.Birth(world.AddSpec(kTank, 30), 1000.0f, 1000.0f);
    // Stops 30 short with radius 1: 31.5 away it is within stopDist of the steering
    // point but 1.5 away from being reached.
    PathStep s = Step(Ahead(pUnit, 31.5f), 1.0f, 30.0f);
    EXPECT_EQ(Evaluate(pUnit, s), 3);
    const CNavigator& nav = pUnit->m_Navigator;
    ASSERT_EQ(nav.m_Spline.GetKeyCount(), 2u);
    EXPECT_EQ(nav.m_Spline.GetDuration(), 1000u);  // the horizon of an active planner
    EXPECT_EQ(s.dwTime, 1000u);
}

TEST(DriveTest, ArrivalAtTheRadiusEdgeAndWithTheDestinationCellTaken)
{
    struct Case {
        float dx;
        bool bBlocker;
        int nResult;
    };
    // Octagonal lengths of (dx, 4): 10 for dx 8 (exactly R), 9.5 for dx 7.5.
    const Case cases[] = {
        {8.0f, false, 2},
        {8.0f, true, 2},
        {7.5f, false, 2},
        {7.5f, true, 0},
    };
    for (const Case& c : cases) {
        NavWorld world;
        world.Build();
        const int nSpec = world.AddSpec(kInfantry, 10);
        // At the right edge of its cell, so that the step lies in the next one.
        CTestUnit* pUnit = world.Birth(nSpec, 1019.0f, 1000.0f);
        if (c.bBlocker)
            world.Birth(nSpec, 1028.0f, 1004.0f);
        // Steering straight at the step: the blocker's push plays no part.
        pUnit->m_Navigator.m_pPlanner->m_dwFlags = 0;
        const Vec3 f = Forward(pUnit);
        ASSERT_NEAR(f.z, 1.0f, 1e-6f);
        PathStep s = Step(Vec3(1019.0f + c.dx, 0.0f, 1004.0f), 10.0f);
        EXPECT_EQ(Evaluate(pUnit, s), c.nResult) << c.dx << " " << c.bBlocker;
    }
}

TEST(DriveTest, AStuckStepStopsShorterAndWaitsLonger)
{
    struct Case {
        float fDistance;  // ahead of the unit
        float fRadius;
        int nResult;
        uint32_t dwMoved;
    };
    const Case cases[] = {
        {31.5f, 1.0f, 3, 2000},   // held
        {900.0f, 1.0f, 2, 3000},  // not reached within the horizon
    };
    for (const Case& c : cases) {
        NavWorld world;
        world.Build();
        CTestUnit* pUnit = world.Birth(world.AddSpec(kTank, 30), 1000.0f, 1000.0f, 0.0f, 5.0f);
        g_dwGameTime = 7000;
        PathStep s = Step(Ahead(pUnit, c.fDistance), c.fRadius, 30.0f);
        s.dwTimeStarted = 1000;
        s.dwFlags = 0x6;
        EXPECT_EQ(Evaluate(pUnit, s), c.nResult);
        EXPECT_EQ(s.fLessAmountToMove, 20.0f);
        EXPECT_EQ(s.dwTimeStarted, 1000u + c.dwMoved);
        EXPECT_EQ(s.dwFlags, 0u);
    }
}

TEST(DriveTest, AStuckStepWithNothingToShortenCountsAsReachedAfter20Seconds)
{
    NavWorld world;
    world.Build();
    CTestUnit* pUnit = world.Birth(world.AddSpec(kTank, 30), 1000.0f, 1000.0f);
    g_dwGameTime = 30000;
    PathStep s = Step(Ahead(pUnit, 900.0f), 1.0f, 0.5f);
    s.dwTimeStarted = 9000;  // 21000 ms on the step
    EXPECT_EQ(Evaluate(pUnit, s), 0);
    EXPECT_EQ(s.dwTime, 1u);
}

TEST(DriveTest, AUnitWithoutSpeedDoesNotMove)
{
    NavWorld world;
    world.Build();
    CTestUnit* pUnit = world.Birth(world.AddSpec(kTank, 0), 1000.0f, 1000.0f);
    const Vec3 vStart = pUnit->vPos;
    const Vec3 vTarget = Ahead(pUnit, 200.0f);
    EXPECT_EQ(pUnit->m_Navigator.MoveTo(&vTarget, 0.0f, 10.0f, 2), 1);
    world.RunSlices(5);
    EXPECT_EQ(pUnit->vPos.x, vStart.x);
    EXPECT_EQ(pUnit->vPos.z, vStart.z);
    EXPECT_EQ(pUnit->m_Navigator.m_fCurrentSpeed, 0.0f);
    EXPECT_EQ(pUnit->m_Navigator.TurnToFace(&vTarget), 0);  // no NaN in the turn either
}

}  // namespace
