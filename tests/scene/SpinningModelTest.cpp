// The spinning model node: its turn follows the time it is animated with, from the time it
// was made or its spin was restarted; a cycle ends 100 ms early and the next goes on from
// where the model stands; a stopped model stays where it is.
#include "SpinningModel.h"

#include <gtest/gtest.h>

namespace {

constexpr float kQuarter = 1.5707963f;

TEST(SpinningModel, TurnsOnceInSixteenSecondsFromItsStart)
{
    CSpinningModel node(1000);
    const struct {
        DWORD dwTime;
        float fAngle;
    } cases[] = {{1000, 0.0f}, {5000, kQuarter}, {9000, 2 * kQuarter}, {13000, 3 * kQuarter}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dwTime);
        EXPECT_NEAR(node.SpinAngleAt(c.dwTime), c.fAngle, 1e-5f);
        node.Animate(c.dwTime);
        EXPECT_NEAR(node.eRot.y, c.fAngle, 1e-5f);
    }
}

TEST(SpinningModel, TheNextCycleStartsAHundredMillisecondsEarlyFromWhereTheModelStands)
{
    CSpinningModel node(0);
    // 15900 ms into the cycle is not yet past its end less 100 ms: the cycle goes on.
    node.Animate(15900);
    const float fAt15900 = 15900.0f / 16000.0f * 6.2831853f;
    EXPECT_NEAR(node.eRot.y, fAt15900, 1e-5f);
    EXPECT_NEAR(node.SpinAngleAt(16000), 6.2831853f, 1e-5f);
    // One millisecond later the next cycle begins at 15901, from the rotation reached there.
    node.Animate(15901);
    const float fAt15901 = 15901.0f / 16000.0f * 6.2831853f;
    EXPECT_NEAR(node.eRot.y, fAt15901, 1e-5f);
    EXPECT_NEAR(node.SpinAngleAt(15901), 0.0f, 1e-6f);
    node.Animate(15901 + 4000);
    EXPECT_NEAR(node.eRot.y, fAt15901 + kQuarter - 6.2831853f, 1e-4f) << "kept within one turn";
    // A frame long after the end of a cycle turns it by the whole cycle only, then restarts.
    CSpinningModel late(0);
    late.Animate(40000);
    EXPECT_NEAR(late.eRot.y, 0.0f, 1e-4f);
    late.Animate(44000);
    EXPECT_NEAR(late.eRot.y, kQuarter, 1e-4f);
}

TEST(SpinningModel, SetRotationAndStartSpinRestartFromTheRotation)
{
    g_dwFrameTime = 2000;
    CSpinningModel node(0);
    node.SetRotation(0.2617994f, 1.0f, 0.0f);
    node.Animate(6000);
    EXPECT_NEAR(node.eRot.y, 1.0f + kQuarter, 1e-5f);
    EXPECT_NEAR(node.eRot.x, 0.2617994f, 1e-6f);
    node.RotateY(0.5f);
    node.StartSpin(7000);
    node.Animate(7000);
    EXPECT_NEAR(node.eRot.y, 1.0f + kQuarter + 0.5f, 1e-5f);
    g_dwFrameTime = 0;
}

TEST(SpinningModel, AStoppedModelKeepsItsOrientationUntilItsSpinIsStartedAgain)
{
    g_dwFrameTime = 0;
    CSpinningModel node(0);
    node.Animate(4000);
    node.Stop();
    EXPECT_TRUE(node.IsStopped());
    for (DWORD t : {8000u, 17000u, 40000u}) {
        node.Animate(t);
        EXPECT_NEAR(node.eRot.y, kQuarter, 1e-5f) << t;
    }
    // A new rotation while stopped stands still too.
    node.SetRotation(0.0f, 2.0f, 0.0f);
    node.Animate(50000);
    EXPECT_NEAR(node.eRot.y, 2.0f, 1e-6f);
    EXPECT_TRUE(node.IsStopped());
    node.StartSpin(50000);
    node.Animate(54000);
    EXPECT_NEAR(node.eRot.y, 2.0f + kQuarter, 1e-5f);
}

} // namespace
