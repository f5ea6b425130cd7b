/*
 * Drives the governor with hand-made millisecond clocks and checks the measured frame rate and the
 * detail values scaled by it. A rate is the frames since the last measurement divided by the
 * seconds since then, and it stays in force until the next one.
 */
#include "FrameRateGovernor.h"

#include <gtest/gtest.h>

TEST(FrameRateGovernor, MeasuresOverMoreThanPointEightSeconds)
{
    CFrameRateGovernor g;
    g.Update(0); // 0 s is not past the last time 0: no measurement
    EXPECT_EQ(g.m_fCurrentFps, 30.0f);
    g.m_nFramesAtLastMeasure = g.m_nFrames; // as after a measurement at 0 s
    for (uint32_t ms = 100; ms <= 1000; ms += 100) {
        g.Update(ms);
        if (ms < 900) {
            EXPECT_EQ(g.m_fCurrentFps, 30.0f) << ms;
        }
        if (ms == 900) {
            // 800 ms is not yet past the limit; at 900 ms it is 9 frames / 0.9 s = 10.
            EXPECT_FLOAT_EQ(g.m_fCurrentFps, 10.0f);
        }
    }
    EXPECT_FLOAT_EQ(g.m_fLastTime, 0.9f);
}

TEST(FrameRateGovernor, ClockGoingBackMeasuresAtOnce)
{
    CFrameRateGovernor g;
    g.Update(4000); // the first frame measures over the whole time since 0
    EXPECT_FLOAT_EQ(g.m_fCurrentFps, 0.25f);
    for (uint32_t ms : {4250u, 4500u, 4750u, 5000u})
        g.Update(ms);
    EXPECT_EQ(g.m_fLastTime, 5.0f);
    EXPECT_EQ(g.m_fCurrentFps, 4.0f);
    g.Update(1000);
    // One frame over 1 s - 5 s gives 1 / -4, so the rate turns negative.
    EXPECT_EQ(g.m_fCurrentFps, -0.25f);
    EXPECT_EQ(g.m_fLastTime, 1.0f);
}

TEST(FrameRateGovernor, ScalingOffPassesValuesUnchanged)
{
    CFrameRateGovernor g;
    EXPECT_EQ(g.ScaleDetailValue({0x100, -3.5f}), -3.5f);
    EXPECT_EQ(g.m_aDetailCurves.size(), 18u);
}

TEST(FrameRateGovernor, ScalingOnUsesTheCurves)
{
    CFrameRateGovernor g;
    g.m_bScaling = 1;
    struct Case {
        float fps;
        uint32_t flags;
        float factor;
    } cases[] = {{15, 0, 2.0f}, {15, 0x100, 1.6f}, {1, 0, 10.0f}, {1, 0x100, 3.0f}, {3000, 0, 0.01f}};
    for (const Case& c : cases) {
        g.m_fCurrentFps = c.fps;
        // At 15 frames the plain factor is 30 / 15 = 2. The scaled result is positive although the
        // value passed in is negative.
        EXPECT_FLOAT_EQ(g.ScaleDetailValue({c.flags, -2.0f}), 2.0f * c.factor) << c.fps << " " << c.flags;
    }
}
