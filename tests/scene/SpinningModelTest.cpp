// The spinning model node: its turn follows the time it is animated with, from the time it
// was made or its spin was restarted.
#include "SpinningModel.h"

#include <gtest/gtest.h>

namespace {

TEST(SpinningModel, TurnsOnceInSixteenSecondsFromItsStart)
{
    CSpinningModel node(1000);
    const struct {
        DWORD dwTime;
        float fAngle;
    } cases[] = {{1000, 0.0f}, {5000, 1.5707963f}, {9000, 3.1415927f}, {17000, 0.0f}, {21000, 1.5707963f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dwTime);
        EXPECT_NEAR(node.SpinAngleAt(c.dwTime), c.fAngle, 1e-5f);
        node.Animate(c.dwTime);
        EXPECT_NEAR(node.eRot.y, c.fAngle, 1e-5f);
    }
}

TEST(SpinningModel, SetRotationAndStartSpinRestartFromTheRotation)
{
    g_dwFrameTime = 2000;
    CSpinningModel node(0);
    node.SetRotation(0.2617994f, 1.0f, 0.0f);
    node.Animate(6000);
    EXPECT_NEAR(node.eRot.y, 1.0f + 1.5707963f, 1e-5f);
    EXPECT_NEAR(node.eRot.x, 0.2617994f, 1e-6f);
    node.RotateY(0.5f);
    node.StartSpin(7000);
    node.Animate(7000);
    EXPECT_NEAR(node.eRot.y, 1.0f + 1.5707963f + 0.5f, 1e-5f);
    g_dwFrameTime = 0;
}

} // namespace
