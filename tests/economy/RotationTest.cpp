// Turning a building: the short way round and the time it takes, the waiting states of
// the per-slice update, a second order during a turn, headings that are no numbers, and
// the marker that allies see.
#include "PackUpTestWorld.h"

#include "Spline.h"
#include "match/MatchGlobals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct HeadingCase {
    const char* pszWhat;
    float fCurrent;
    float fTarget;
    float fReduced;
    uint32_t dwMs;
};

class RotationTest : public ::testing::Test {
protected:
    RotationTest() { g_dwGameTime = 1000; }
    // The states the update goes through, one slice of 300 ms each, until the building is
    // at rest; the per-slice update does nothing else meanwhile (0).
    static std::vector<int32_t> RunToRest(CBuilding* p)
    {
        std::vector<int32_t> states;
        for (int n = 0; n < 20 && p->m_nRotationState != 1; ++n) {
            states.push_back(p->m_nRotationState);
            g_dwGameTime += 300;
            EXPECT_EQ(p->RotationStep(), 0);
        }
        return states;
    }
    PackUpTestWorld m_World;
};

TEST_F(RotationTest, TheShortWayRoundAt20DegreesASecond)
{
    const HeadingCase cases[] = {
        // 0.2831853 the short way; the exact 811.27 ms are 811 here as well.
        {"3.0 to -3.0", 3.0f, -3.0f, 3.2831855f, 811},
        {"-3.0 to 3.0", -3.0f, 3.0f, -3.2831855f, 811},
        {"no turn still takes 10 ms", 1.0f, 1.0f, 1.0f, 10},
        {"a tiny turn takes 10 ms", 0.0f, 0.001f, 0.001f, 10},
        {"a quarter turn", 0.0f, 1.5707964f, 1.5707964f, 4500},
        {"exactly half a turn stays", 0.0f, 3.1415927f, 3.1415927f, 9000},
        {"a whole turn is none", 0.5f, 6.7831855f, 0.5f, 10},
    };
    for (const HeadingCase& c : cases) {
        const float fReduced = ReduceTargetHeading(c.fCurrent, c.fTarget);
        EXPECT_FLOAT_EQ(fReduced, c.fReduced) << c.pszWhat;
        EXPECT_EQ(RotationDuration(c.fCurrent, fReduced), c.dwMs) << c.pszWhat;
    }
    // Headings many turns away come within half a turn at once.
    for (const float fTarget : {1.0e6f, -3.0e7f, 1.0e30f, -1.0e38f}) {
        const float fReduced = ReduceTargetHeading(0.25f, fTarget);
        EXPECT_LE(std::fabs(fReduced - 0.25f), 3.1415927f) << fTarget;
    }
}

TEST_F(RotationTest, From3ToMinus3In811Ms)
{
    CBuilding* p = m_World.Building(0x60101, 600.0f, 600.0f, 0, 3.0f);
    const CEuler target(0.0f, -3.0f, 0.0f, CEuler::ORDER_513);
    p->StartRotation(&target);
    ASSERT_NE(p->m_pRotationSpline, nullptr);
    EXPECT_EQ(p->m_pRotationSpline->m_dwFlags, 34u);
    EXPECT_EQ(p->m_pRotationSpline->GetDuration(), 811u);
    CEuler eEnd;
    p->m_pRotationSpline->GetEndRotation(&eEnd);
    EXPECT_FLOAT_EQ(eEnd.y, 3.2831855f);
    EXPECT_EQ(p->m_nRotationState, 0);

    // Three waiting slices; the track starts with state 4 at 1900 and ends at 2711: the
    // slice at 2500 is still turning, the one at 2800 ends the turn.
    for (int32_t nNext : {2, 3, 4}) {
        g_dwGameTime += 300;
        p->RotationStep();
        EXPECT_EQ(p->m_nRotationState, nNext);
    }
    EXPECT_EQ(p->m_pRotationSpline->m_dwStartTime, 1900u);
    g_dwGameTime = 2200;
    p->RotationStep();
    g_dwGameTime = 2500;
    p->RotationStep();
    EXPECT_EQ(p->m_nRotationState, 4);
    EXPECT_GT(p->eRot.y, 3.0f);
    EXPECT_LT(p->eRot.y, 3.2831855f);
    g_dwGameTime = 2800;
    p->RotationStep();
    EXPECT_EQ(p->m_nRotationState, 1);
    EXPECT_EQ(p->m_pRotationSpline, nullptr);
    EXPECT_FLOAT_EQ(p->eRot.y, 3.2831855f);
}

TEST_F(RotationTest, ATurnByNothingStillWaitsThreeSlices)
{
    CBuilding* p = m_World.Building(0x60101);
    const CEuler target(0.0f, 0.0f, 0.0f, CEuler::ORDER_513);
    p->StartRotation(&target);
    EXPECT_EQ(p->m_pRotationSpline->GetDuration(), 10u);
    EXPECT_EQ(RunToRest(p), (std::vector<int32_t>{0, 2, 3, 4}));
}

TEST_F(RotationTest, ASecondOrderRestartsFromState3WithTheNewTarget)
{
    CBuilding* p = m_World.Building(0x60101);
    const CEuler first(0.0f, 1.0f, 0.0f, CEuler::ORDER_513);
    const CEuler second(0.0f, -1.0f, 0.0f, CEuler::ORDER_513);
    p->StartRotation(&first);
    g_dwGameTime += 300;
    p->RotationStep();
    ASSERT_EQ(p->m_nRotationState, 2);
    p->StartRotation(&second);
    EXPECT_EQ(p->m_nRotationState, 3);
    RunToRest(p);
    EXPECT_FLOAT_EQ(p->eRot.y, -1.0f);
}

TEST_F(RotationTest, HeadingsThatAreNoNumbersAreRefused)
{
    CBuilding* p = m_World.Building(0x60101, 600.0f, 600.0f, 0, 0.5f);
    const float fInf = std::numeric_limits<float>::infinity();
    const float fNan = std::numeric_limits<float>::quiet_NaN();
    for (const CEuler& target : {CEuler(0.0f, fInf, 0.0f, 513), CEuler(0.0f, -fInf, 0.0f, 513),
                                 CEuler(0.0f, fNan, 0.0f, 513), CEuler(fNan, 0.0f, 0.0f, 513),
                                 CEuler(0.0f, 0.0f, fInf, 513)}) {
        p->StartRotation(&target);
        EXPECT_EQ(p->m_nRotationState, 1);
        EXPECT_EQ(p->m_pRotationSpline, nullptr);
    }
    EXPECT_TRUE(m_World.m_Log.empty());
    // A heading of many turns is a heading all the same.
    const Vec3 vFar(0.0f, 1.0e9f, 0.0f);
    p->StartRotation(vFar);
    ASSERT_NE(p->m_pRotationSpline, nullptr);
    EXPECT_LE(p->m_pRotationSpline->GetDuration(), 9000u);
}

TEST_F(RotationTest, AlliesSeeTheMarkerUntilTheTurnEnds)
{
    CBuilding* pOwn = m_World.Building(0x60101);
    CBuilding* pRival = m_World.Building(0x60101, 900.0f, 900.0f, 1);
    const CEuler target(0.0f, 0.5f, 0.0f, CEuler::ORDER_513);
    pRival->StartRotation(&target);
    EXPECT_TRUE(m_World.m_Log.empty());
    EXPECT_EQ(pRival->m_pRotationMarker, nullptr);
    pOwn->StartRotation(&target);
    ASSERT_EQ(m_World.m_Log.size(), 1u);
    EXPECT_EQ(m_World.m_Log[0], "marker 0.500000 " + std::to_string(pOwn->m_oi));
    EXPECT_NE(pOwn->m_pRotationMarker, nullptr);
    RunToRest(pOwn);
    EXPECT_EQ(m_World.m_Log.back(), "marker deleted");
    EXPECT_EQ(pOwn->m_pRotationMarker, nullptr);
}

TEST_F(RotationTest, TheTurnComesBeforeThePackUp)
{
    CBuilding* p = m_World.Building(0x60101);
    const CEuler target(0.0f, 0.5f, 0.0f, CEuler::ORDER_513);
    p->StartRotation(&target);
    p->StartPackUp();
    for (int n = 0; n < 3; ++n) {
        g_dwGameTime += 300;
        EXPECT_EQ(p->UpdateSlice(1), 0);
    }
    EXPECT_EQ(p->m_nPackUpMode, 1);
}

} // namespace
