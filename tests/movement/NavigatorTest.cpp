// The navigator: orders become steps, re-plans at slice boundaries, the frames play the
// track, and the navigator record is saved, loaded and refused when damaged.
#include "NavFixture.h"

#include "RecordBytes.h"
#include "movement/DriveStep.h"
#include "movement/PathPlanner.h"
#include "objects/ObjectRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct OneUnit {
    NavWorld world;
    CTestUnit* pUnit = nullptr;
    explicit OneUnit(float x = 1000.0f, float z = 1000.0f, uint32_t dwType = kTank, uint16_t wSpeed = 30)
    {
        world.Build();
        pUnit = world.Birth(world.AddSpec(int32_t(dwType), wSpeed), x, z);
    }
    CNavigator& Nav() { return pUnit->m_Navigator; }
};

TEST(NavigatorTest, MoveToRefusesANaNTarget)
{
    OneUnit u;
    const Vec3 vFirst(1200.0f, 0.0f, 1000.0f);
    u.Nav().MoveTo(&vFirst, 0.0f, 10.0f, 2);
    const uint32_t dwState = u.pUnit->State;
    const size_t nKeys = u.Nav().m_Spline.GetKeyCount();
    const Vec3 vBad(std::numeric_limits<float>::quiet_NaN(), 0.0f, 1000.0f);
    EXPECT_EQ(u.Nav().MoveTo(&vBad, 0.0f, 10.0f, 2), 0);
    EXPECT_EQ(u.Nav().m_path.nSteps, 1);
    EXPECT_EQ(u.Nav().m_path.pSteps[0].vPos.x, 1200.0f);
    EXPECT_EQ(u.pUnit->State, dwState);
    EXPECT_EQ(u.Nav().m_Spline.GetKeyCount(), nKeys);
    EXPECT_EQ(u.Nav().GetBearingTo(&vBad), 0.0f);
    EXPECT_EQ(u.Nav().TurnToFace(&vBad), 0);
}

TEST(NavigatorTest, ArrivalRadiusGrowsWithTheDistance)
{
    struct Case {
        float fDistance, fGiven, fExpected;
    };
    const Case cases[] = {
        {5.0f, 10.0f, 10.0f},  // the larger of 2.5 and 10
        {5.0f, 1.0f, 2.5f},
        {20.0f, 1.0f, 10.0f},
        {50.0f, 1.0f, 30.0f},
        {150.0f, 10.0f, 50.0f},
        {100.0f, 1.0f, 50.0f},
    };
    for (const Case& c : cases) {
        OneUnit u;
        const Vec3 vTarget(1000.0f + c.fDistance, 0.0f, 1000.0f);
        u.Nav().MoveTo(&vTarget, 0.0f, c.fGiven, 2);
        const int i = u.Nav().m_path.FirstPending();
        ASSERT_GE(i, 0);
        EXPECT_EQ(u.Nav().m_path.pSteps[i].fCloseEnoughRadius, c.fExpected) << c.fDistance;
    }
    // Without an active planner the given radius stands.
    OneUnit u;
    u.Nav().m_pPlanner->m_dwFlags = 0;
    const Vec3 vTarget(1150.0f, 0.0f, 1000.0f);
    u.Nav().MoveTo(&vTarget, 0.0f, 10.0f, 2);
    EXPECT_EQ(u.Nav().m_path.pSteps[u.Nav().m_path.FirstPending()].fCloseEnoughRadius, 10.0f);
}

TEST(NavigatorTest, ASecondMoveReplacesTheFirstDestination)
{
    OneUnit u;
    const Vec3 vFirst(1100.0f, 0.0f, 1000.0f);
    const Vec3 vSecond(1000.0f, 0.0f, 1100.0f);
    u.Nav().MoveTo(&vFirst, 0.0f, 10.0f, 2);
    u.Nav().MoveTo(&vSecond, 0.0f, 10.0f, 2);
    int nPending = 0;
    for (int i = 0; i < u.Nav().m_path.nSteps; ++i)
        nPending += u.Nav().m_path.pSteps[i].Type == STEP_PENDING;
    EXPECT_EQ(nPending, 1);
    EXPECT_EQ(u.Nav().m_path.pSteps[u.Nav().m_path.FirstPending()].vPos.z, 1100.0f);
    EXPECT_NE(u.pUnit->State & STATE_MOVING_KEPT, 0u);
}

TEST(NavigatorTest, AStandingUnitDropsThePlannerPointsOfAFarAwayOldTarget)
{
    struct Case {
        float fNewX;
        int nSteps;
    };
    const Case cases[] = {
        {1250.0f, 2},  // 250 from the old target: its planner point stays
        {1400.0f, 1},  // 400 away: dropped
    };
    for (const Case& c : cases) {
        OneUnit u;
        PathStep via;
        via.vPos = Vec3(1050.0f, 0.0f, 1000.0f);
        via.Type = STEP_VIA;
        via.why = 2;
        PathStep order;
        order.vPos = Vec3(1000.0f, 0.0f, 1000.0f);
        order.why = 2;
        u.Nav().m_path.Append(via);
        u.Nav().m_path.Append(order);
        u.Nav().m_pPlanner->m_dwFlags = PLANNER_ACTIVE;
        const Vec3 vNew(c.fNewX, 0.0f, 1000.0f);
        // Only the path's bookkeeping is looked at: the unit stands.
        u.Nav().m_pPlanner->m_dwFlags = PLANNER_ACTIVE;
        g_dwGameTime = 0;
        u.Nav().MoveTo(&vNew, 0.0f, 10.0f, 2);
        int nVia = 0;
        for (int i = 0; i < u.Nav().m_path.nSteps; ++i)
            nVia += u.Nav().m_path.pSteps[i].Type == STEP_VIA && u.Nav().m_path.pSteps[i].vPos.x == 1050.0f;
        EXPECT_EQ(nVia, c.nSteps - 1) << c.fNewX;
    }
}

TEST(NavigatorTest, AWaypointGoesInFrontOfThePendingOrder)
{
    OneUnit u;
    const Vec3 vOrder(1500.0f, 0.0f, 1000.0f);
    u.Nav().MoveTo(&vOrder, 0.0f, 10.0f, 2);
    const Vec3 vWay(1200.0f, 0.0f, 1200.0f);
    u.Nav().AddPathPoint(&vWay, 10.0f, 1);
    const int i = u.Nav().m_path.FirstPending();
    ASSERT_GE(i, 1);
    EXPECT_EQ(u.Nav().m_path.pSteps[i - 1].vPos.z, 1200.0f);
    EXPECT_EQ(u.Nav().m_path.pSteps[i - 1].Type, STEP_VIA);
    EXPECT_EQ(u.Nav().m_path.pSteps[i - 1].why, 1);
}

TEST(NavigatorTest, StopLiftsTheSpeedCapAndStandsTheUnit)
{
    OneUnit u;
    u.Nav().m_fSpeedLimit = 5.0f;
    const Vec3 vTarget(1500.0f, 0.0f, 1000.0f);
    u.Nav().MoveTo(&vTarget, 0.0f, 10.0f, 2);
    u.Nav().Stop();
    EXPECT_EQ(u.Nav().m_fSpeedLimit, 0.0f);
    EXPECT_EQ(u.Nav().GetSpeed(), 30.0f);
    EXPECT_EQ(u.Nav().m_path.nSteps, 0);
    EXPECT_EQ(u.Nav().m_Spline.GetKeyCount(), 0u);
    EXPECT_EQ(u.Nav().m_whyMoving, 0);
    EXPECT_EQ(u.pUnit->State & (STATE_STOPPED | STATE_MOVING_KEPT), STATE_STOPPED);
}

// A running track of 1000 ms of which 750 have been played at a slice boundary.
void SetTrackLeft250(CNavigator& nav, CMoveable* pUnit)
{
    nav.m_Spline.Clear();
    nav.m_Spline.AddKey(0, &pUnit->vPos, &pUnit->eRot, -1);
    const Vec3 v(pUnit->vPos.x, pUnit->vPos.y, pUnit->vPos.z + 30.0f);
    nav.m_Spline.AddKey(1000, &v, &pUnit->eRot, -1);
    nav.m_Spline.Start(g_dwGameTime - 750);
    nav.m_Spline.m_dwLastTime = g_dwGameTime;
    nav.m_LastSplineState = NAV_TRACK_RUNNING;
}

TEST(NavigatorTest, ATrackWithLessThanASliceLeftIsRePlanned)
{
    struct Case {
        int nSteps;
        uint32_t dwFirstTime;
        bool bRePlanned;
    };
    const Case cases[] = {
        {2, 900, true},
        {1, 900, false},  // a single timed step runs out its track
        {1, 0, true},
    };
    for (const Case& c : cases) {
        OneUnit u;
        g_dwGameTime = 6000;
        g_nSliceLength = 300;
        u.pUnit->SetState(STATE_MOVING);
        u.Nav().m_whyMoving = 2;
        for (int i = 0; i < c.nSteps; ++i) {
            PathStep s;
            s.vPos = Vec3(1000.0f, 0.0f, 1400.0f + 100.0f * float(i));
            s.fCloseEnoughRadius = 10.0f;
            s.why = 2;
            s.dwTime = i == 0 ? c.dwFirstTime : 0;
            s.dwTimeStarted = 5000;
            u.Nav().m_path.Append(s);
        }
        SetTrackLeft250(u.Nav(), u.pUnit);
        u.Nav().SliceUpdate();
        EXPECT_EQ(u.Nav().m_Spline.m_dwStartTime == 6000u, c.bRePlanned) << c.nSteps << " " << c.dwFirstTime;
        EXPECT_EQ(u.Nav().m_LastSplineState, NAV_TRACK_IDLE);
    }
}

TEST(NavigatorTest, ATankDrivesToItsTargetAndStops)
{
    OneUnit u;
    const Vec3 vTarget(1400.0f, 0.0f, 1300.0f);
    ASSERT_EQ(u.Nav().MoveTo(&vTarget, 0.0f, 10.0f, 2), 1);
    EXPECT_EQ(u.Nav().m_Spline.m_dwStartTime, g_dwGameTime);
    u.world.RunSlices(80);
    EXPECT_LT(OctagonalLengthXZ(&u.pUnit->vPos, &vTarget), 50.0f);
    EXPECT_EQ(u.Nav().m_whyMoving, 0);
    EXPECT_EQ(u.Nav().m_path.nSteps, 0);
    EXPECT_EQ(u.Nav().m_fCurrentSpeed, 0.0f);
    EXPECT_EQ(u.pUnit->State & (STATE_STOPPED | STATE_MOVING_KEPT), STATE_STOPPED);
}

TEST(NavigatorTest, APatrolGoesBackAndForth)
{
    OneUnit u;
    const Vec3 vStart = u.pUnit->vPos;
    const Vec3 vFar(1000.0f, 0.0f, 1250.0f);
    u.Nav().MoveDirect2(&vFar);
    EXPECT_EQ(u.Nav().m_mt, MOVE_PATROL);
    float fNearest[2] = {1e9f, 1e9f};
    for (int i = 0; i < 120; ++i) {
        u.world.RunSlice();
        if (i > 60)
            fNearest[0] = std::min(fNearest[0], OctagonalLengthXZ(&u.pUnit->vPos, &vStart));
        if (i <= 60)
            fNearest[1] = std::min(fNearest[1], OctagonalLengthXZ(&u.pUnit->vPos, &vFar));
    }
    EXPECT_LT(fNearest[1], 60.0f);
    EXPECT_LT(fNearest[0], 60.0f);
    EXPECT_EQ(u.Nav().m_path.nSteps, 2);
}

TEST(NavigatorTest, TurnToFacePlaysATurnOnTheSpot)
{
    OneUnit u;
    const Vec3 vSide(1100.0f, 0.0f, 1100.0f);
    const float fBefore = u.pUnit->eRot.y;
    EXPECT_EQ(u.Nav().TurnToFace(&vSide), 1);  // an eighth of a turn at 1.18 rad/s: 666 ms
    EXPECT_EQ(u.pUnit->eRot.y, fBefore);        // the frames play it
    EXPECT_EQ(u.Nav().m_Spline.GetKeyCount(), 2u);
    g_dwGameTime += 2000;
    u.Nav().UpdateFrame();
    // The world heading is taken up at the next slice.
    u.Nav().SliceUpdate();
    EXPECT_NEAR(u.Nav().GetBearingTo(&vSide), 0.0f, 1e-3f);
}

TEST(NavigatorTest, TiltTowardsAPointAboveTheUnit)
{
    struct Case {
        float fHeight;  // of the point 100 ahead
        int nResult;
    };
    const Case cases[] = {
        {50.0f, 1},   // atan2(50, 100) = 0.4636: 590 ms
        {5.0f, 0},    // 0.05 rad: 63 ms, too short to count
        {-50.0f, 1},
    };
    for (const Case& c : cases) {
        OneUnit u;
        const Vec3 p(1000.0f + u.pUnit->mLocal._31 * 100.0f, c.fHeight, 1000.0f + u.pUnit->mLocal._33 * 100.0f);
        EXPECT_NEAR(u.Nav().GetPitchTo(&p), std::atan2(c.fHeight, 100.0f), 1e-5f);
        EXPECT_EQ(u.Nav().TiltTowards(&p), c.nResult) << c.fHeight;
        EXPECT_EQ(u.pUnit->eRot.x, 0.0f);  // the frames play the tilt
        ASSERT_EQ(u.Nav().m_Spline.GetKeyCount(), 2u);
        CEuler end;
        u.Nav().m_Spline.GetEndRotation(&end);
        EXPECT_NEAR(std::fabs(end.x), std::fabs(std::atan2(c.fHeight, 100.0f)), 1e-4f);
    }
}

TEST(NavigatorTest, PredictPositionLooksAheadAtThePresentSpeed)
{
    OneUnit u;
    u.Nav().m_fCurrentSpeed = 10.0f;
    Vec3 v;
    u.Nav().PredictPosition(&v, 2.0f);
    EXPECT_NEAR(v.x, 1000.0f + u.pUnit->mLocal._31 * 20.0f, 1e-3f);
    EXPECT_NEAR(v.z, 1000.0f + u.pUnit->mLocal._33 * 20.0f, 1e-3f);
}

TEST(NavigatorTest, MoveAwayFromLeadsOffTheGivenDistanceAndSidestepsOnEvenGround)
{
    struct Case {
        int noGrid;
        float fExpectedX, fExpectedZ;
    };
    // From (900, 1000) the way out is +x. On even ground no cell beats both side cells, so
    // with the grid the point moves one cell to the side (the side of -q on a tie).
    const Case cases[] = {
        {1, 1200.0f, 1000.0f},
        {0, 1200.0f, 970.0f},
    };
    for (const Case& c : cases) {
        OneUnit u;
        u.Nav().m_pPlanner->m_dwFlags = 0;  // the order's point is kept as given
        const Vec3 vFrom(900.0f, 0.0f, 1000.0f);
        ASSERT_EQ(u.Nav().MoveAwayFrom(&vFrom, 200.0f, c.noGrid), 1);
        const PathStep& s = u.Nav().m_path.pSteps[u.Nav().m_path.FirstPending()];
        EXPECT_FLOAT_EQ(s.vPos.x, c.fExpectedX) << c.noGrid;
        EXPECT_FLOAT_EQ(s.vPos.z, c.fExpectedZ) << c.noGrid;
    }
    // From the unit's own place there is no way out.
    OneUnit u;
    const Vec3 vHere = u.pUnit->vPos;
    EXPECT_EQ(u.Nav().MoveAwayFrom(&vHere, 200.0f, 1), 0);
    EXPECT_EQ(u.Nav().m_path.nSteps, 0);
}

TEST(NavigatorTest, CopiedOrdersStartAfreshOnTheOtherUnit)
{
    NavWorld world;
    world.Build();
    const int nSpec = world.AddSpec(kTank, 30);
    CTestUnit* pA = world.Birth(nSpec, 1000.0f, 1000.0f);
    CTestUnit* pB = world.Birth(nSpec, 1100.0f, 1000.0f);
    const Vec3 vFar(1100.0f, 0.0f, 1600.0f);
    pA->m_Navigator.MoveDirect(&vFar);
    world.RunSlices(3);
    pB->m_Navigator.CopyOrdersFrom(pA->m_Navigator);
    EXPECT_EQ(pB->m_Navigator.m_mt, MOVE_THERE_AND_BACK);
    EXPECT_EQ(pB->m_Navigator.m_whyMoving, 1);
    ASSERT_EQ(pB->m_Navigator.m_path.nSteps, pA->m_Navigator.m_path.nSteps);
    EXPECT_NE(pB->m_Navigator.m_Spline.GetKeyCount(), 0u);
    EXPECT_NE(pB->State & STATE_MOVING_KEPT, 0u);
}

TEST(NavigatorTest, AViaPointIsDrivenAtSpeedButADestinationIsBrakedFor)
{
    struct Case {
        int32_t nType;
        bool bSlowAtTheEnd;
    };
    const Case cases[] = {{STEP_VIA, false}, {STEP_PENDING, true}};
    for (const Case& c : cases) {
        OneUnit u;
        u.Nav().m_pPlanner->m_dwFlags = 0;  // no horizon: the whole way in one track
        u.pUnit->SetState(STATE_MOVING);
        u.Nav().m_fCurrentSpeed = 30.0f;
        PathStep s;
        s.vPos = Vec3(1000.0f + u.pUnit->mLocal._31 * 300.0f, 0.0f, 1000.0f + u.pUnit->mLocal._33 * 300.0f);
        s.fCloseEnoughRadius = 10.0f;
        s.Type = c.nType;
        s.why = 2;
        s.dwTimeStarted = g_dwGameTime;
        u.Nav().m_Spline.Clear();
        u.Nav().m_Spline.AddKey(0, &u.pUnit->vPos, &u.pUnit->eRot, -1);
        g_NavScratch.CopyTransform(u.pUnit);
        u.Nav().EvaluateStep(s);
        u.pUnit->CopyTransform(&g_NavScratch);
        EXPECT_EQ(u.Nav().m_fCurrentSpeed < 10.0f, c.bSlowAtTheEnd) << c.nType << " " << u.Nav().m_fCurrentSpeed;
    }
}

// ---- The record ---------------------------------------------------------------------------

// The record of a unit halfway along an order, and where its track puts it 100 ms after
// the save. Made in a world of its own (the worlds share the match globals).
struct SavedRecord {
    std::vector<uint8_t> record;
    std::vector<uint8_t> object;
    uint32_t dwStart = 0, dwLast = 0;
    int nSteps = 0;
    Vec3 vLater;
    float fLaterHeading = 0.0f;
};

SavedRecord MakeRecord()
{
    SavedRecord r;
    OneUnit u;
    const Vec3 vTarget(1600.0f, 0.0f, 1200.0f);
    u.Nav().MoveTo(&vTarget, 0.0f, 10.0f, 2);
    u.world.RunSlices(5, 70);
    u.Nav().Save(r.record);
    u.pUnit->Save(r.object);
    r.dwStart = u.Nav().m_Spline.m_dwStartTime;
    r.dwLast = u.Nav().m_Spline.m_dwLastTime;
    r.nSteps = u.Nav().m_path.nSteps;
    g_dwGameTime = r.dwLast + 100;
    u.Nav().UpdateFrame();
    r.vLater = u.pUnit->vPos;
    r.fLaterHeading = u.pUnit->eRot.y;
    return r;
}

TEST(NavigatorTest, ARecordLoadsAndSavesAgainByteForByte)
{
    const SavedRecord a = MakeRecord();
    ASSERT_GT(a.nSteps, 0);
    OneUnit b;
    CRecordReader in(a.record.data(), a.record.size());
    ASSERT_TRUE(b.Nav().Load(in, int(a.record.size()), a.dwLast));
    EXPECT_EQ(in.Left(), 0u);
    std::vector<uint8_t> again;
    b.Nav().Save(again);
    EXPECT_EQ(again, a.record);
}

TEST(NavigatorTest, ALoadedTrackGoesOnFromTheLoadTime)
{
    const SavedRecord a = MakeRecord();
    OneUnit b;
    const uint32_t dwLoad = a.dwLast + 50000;
    CRecordReader in(a.record.data(), a.record.size());
    ASSERT_TRUE(b.Nav().Load(in, int(a.record.size()), dwLoad));
    EXPECT_EQ(b.Nav().m_Spline.m_dwLastTime, dwLoad);
    EXPECT_EQ(b.Nav().m_Spline.m_dwStartTime, dwLoad - (a.dwLast - a.dwStart));
    // Played on at the same offset, the track puts the unit where the saved one went.
    g_dwGameTime = dwLoad + 100;
    b.Nav().UpdateFrame();
    EXPECT_EQ(b.pUnit->vPos.x, a.vLater.x);
    EXPECT_EQ(b.pUnit->vPos.z, a.vLater.z);
    EXPECT_EQ(b.pUnit->eRot.y, a.fLaterHeading);
}

TEST(NavigatorTest, DamagedRecordsAreRefusedAndChangeNothing)
{
    const SavedRecord a = MakeRecord();
    const size_t nPathEnd = 4 + 8 + 40 * size_t(a.nSteps);
    struct Damage {
        const char* pszWhat;
        size_t nOffset;
        uint32_t dwValue;
    };
    const size_t nWords = a.record.size() - CPathPlanner::RECORD_BYTES - NAV_RECORD_WORDS_BYTES;
    const Damage damages[] = {
        {"negative step count", 4, 0xFFFFFFFFu},
        {"huge step count", 4, 0x7FFFFFFFu},
        {"current step past the end", 8, 9},
        {"track state 2", nWords, 2},
        {"move type 7", nWords + 4, 7},
        {"NaN speed", nWords + 12, 0x7FC00000u},
        {"track without its end", nPathEnd, 0x7FFFFFFF},
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> bytes = a.record;
        if (d.nOffset == nPathEnd) {
            // Cut the record inside the track.
            bytes.resize(nPathEnd + 20);
        } else {
            for (int i = 0; i < 4; ++i)
                bytes[d.nOffset + size_t(i)] = uint8_t(d.dwValue >> (8 * i));
        }
        OneUnit b;
        std::vector<uint8_t> before;
        b.Nav().Save(before);
        CRecordReader in(bytes.data(), bytes.size());
        EXPECT_FALSE(b.Nav().Load(in, int(bytes.size()), g_dwGameTime)) << d.pszWhat;
        EXPECT_EQ(in.Offset(), 0u);
        std::vector<uint8_t> after;
        b.Nav().Save(after);
        EXPECT_EQ(after, before) << d.pszWhat;
    }
    // Every cut short of the whole record is refused.
    for (size_t n = 1; n < a.record.size(); ++n) {
        OneUnit b;
        CRecordReader in(a.record.data(), n);
        EXPECT_FALSE(b.Nav().Load(in, int(n), g_dwGameTime)) << n;
    }
}

TEST(NavigatorTest, TheMovingUnitCarriesItsNavigatorInItsObjectRecord)
{
    const SavedRecord a = MakeRecord();
    {
        OneUnit b;
        g_dwGameTime = a.dwLast;
        ASSERT_TRUE(b.pUnit->Load(a.object.data(), int(a.object.size())));
        std::vector<uint8_t> nav;
        b.Nav().Save(nav);
        EXPECT_EQ(nav, a.record);
    }
    // A record cut inside the navigator's part is refused whole.
    OneUnit c;
    const Vec3 vBefore = c.pUnit->vPos;
    EXPECT_FALSE(c.pUnit->Load(a.object.data(), int(a.object.size() - 10)));
    EXPECT_EQ(c.pUnit->vPos.x, vBefore.x);
    EXPECT_EQ(c.Nav().m_path.nSteps, 0);
}

}  // namespace

// A service unit that follows a target's destination sets its own step to that point every
// slice. Told the same point again, the step keeps the arrival its last re-plan found, and
// the unit stops there; told a new point, it drives on to that one.
TEST(NavigatorTest, TheSamePointSetEverySliceLetsTheUnitArrive)
{
    for (const float fMoveOn : {0.0f, 100.0f}) {
        SCOPED_TRACE(fMoveOn);
        OneUnit u;
        const Vec3 vTarget(1200.0f, 0.0f, 1000.0f);
        ASSERT_EQ(u.Nav().MoveTo(&vTarget, 0.0f, 10.0f, 2), 1);
        Vec3 vNow = vTarget;
        int nStopped = -1;
        for (int n = 0; n < 80 && nStopped < 0; ++n) {
            u.world.UpdateSlice();
            if (n == 20)
                vNow.x = vNow.x + fMoveOn;
            u.Nav().SetCurrentStepPosition(vNow.x, vNow.y, vNow.z);
            u.world.RunFrames(100);
            if (u.Nav().m_path.nSteps == 0)
                nStopped = n;
        }
        ASSERT_GE(nStopped, 0);
        EXPECT_LT(OctagonalLengthXZ(&u.pUnit->vPos, &vNow), 15.0f);
        EXPECT_EQ(u.Nav().m_whyMoving, 0);
        EXPECT_EQ(u.pUnit->State & (STATE_STOPPED | STATE_MOVING_KEPT), STATE_STOPPED);
    }
}

// A unit sent back to a point just behind it, beside which two others stand, is pushed by
// them off that point by about as much as it stands from it: its steering point falls behind
// it, and it used to drive away and circle there. It turns and reaches the point; so does a
// unit whose neighbours only bend its way without turning it off the point.
TEST(NavigatorTest, AUnitSentBackBesideStandingUnitsReachesThePoint)
{
    for (const float fBeside : {10.0f, 40.0f}) {
        SCOPED_TRACE(fBeside);
        OneUnit u(1000.0f, 900.0f);
        const Vec3 vAhead(1000.0f, 0.0f, 1300.0f);
        ASSERT_EQ(u.Nav().MoveTo(&vAhead, 0.0f, 10.0f, 2), 1);
        u.world.RunSlices(5);
        ASSERT_TRUE(u.pUnit->State & STATE_MOVING_KEPT) << "the unit drives on when it is sent back";
        const Vec3 vBack(u.pUnit->vPos.x, 0.0f, u.pUnit->vPos.z - 25.0f);
        const int nSpec = u.world.AddSpec(int32_t(kTank), 30);
        for (const float fSide : {-fBeside, fBeside})
            u.world.Birth(nSpec, vBack.x + fSide, vBack.z + 5.0f, 0.0f, 14.0f);
        ASSERT_EQ(u.Nav().MoveTo(&vBack, 0.0f, 10.0f, 2), 1);
        int nStopped = -1;
        for (int n = 0; n < 40 && nStopped < 0; ++n) {
            u.world.RunSlice();
            if (u.Nav().m_path.nSteps == 0)
                nStopped = n;
        }
        ASSERT_GE(nStopped, 0) << "still moving at (" << u.pUnit->vPos.x << ", " << u.pUnit->vPos.z << ")";
        EXPECT_LT(OctagonalLengthXZ(&u.pUnit->vPos, &vBack), 15.0f);
    }
}
