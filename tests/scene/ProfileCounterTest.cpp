// Profiling counters: fifteen named counters that only accumulate while profiling is on,
// and a report that clears them.
#include "PerfCounters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ProfileScope {
    ProfileScope()
    {
        RegisterProfileCounters();
        SetProfiling(0, 0, 0);
    }
    ~ProfileScope()
    {
        SetProfiling(0, 0, 0);
        CollectProfileReport();
    }
};

TEST(ProfileCounters, FifteenNamedCounters)
{
    ProfileScope scope;
    ASSERT_EQ(15u, g_ProfileCounters.size());
    EXPECT_EQ("__Prerender", g_ProfileCounters[0].m_strName);
    EXPECT_EQ("__Landscape_Prerender", g_ProfileCounters[10].m_strName);
    EXPECT_EQ("__Pre_and_Render", g_ProfileCounters[14].m_strName);
    EXPECT_GT(g_qwPerfFrequency, 0);
}

TEST(ProfileCounters, NothingMovesWhileProfilingIsOff)
{
    ProfileScope scope;
    StartProfileCounter(PROFILE_RENDER);
    EXPECT_EQ(0, g_ProfileCounters[PROFILE_RENDER].m_bRunning);
    g_ProfileCounters[PROFILE_RENDER].m_bRunning = 1;
    g_ProfileCounters[PROFILE_RENDER].m_qwStart = 0;
    StopProfileCounter(PROFILE_RENDER);
    EXPECT_EQ(1, g_ProfileCounters[PROFILE_RENDER].m_bRunning);
    EXPECT_EQ(0, g_ProfileCounters[PROFILE_RENDER].m_qwAccumulated);
}

TEST(ProfileCounters, StopAccumulatesOnlyARunningCounter)
{
    ProfileScope scope;
    SetProfiling(1, 0, 0);
    g_ProfileCounters[PROFILE_RENDER].m_qwAccumulated = 500;
    StopProfileCounter(PROFILE_RENDER);
    EXPECT_EQ(500, g_ProfileCounters[PROFILE_RENDER].m_qwAccumulated) << "not running";
    StartProfileCounter(PROFILE_RENDER);
    StopProfileCounter(PROFILE_RENDER);
    EXPECT_GE(g_ProfileCounters[PROFILE_RENDER].m_qwAccumulated, 500);
    EXPECT_EQ(0, g_ProfileCounters[PROFILE_RENDER].m_bRunning);
    StopProfileCounter(99);   // no such counter
}

TEST(ProfileCounters, ReportListsEveryCounterAndATotalThenClears)
{
    ProfileScope scope;
    g_ProfileCounters[3].m_qwAccumulated = g_qwPerfFrequency / 100;   // 10 ms
    g_ProfileCounters[3].m_bRunning = 1;
    const auto lines = CollectProfileReport();
    ASSERT_EQ(16u, lines.size());
    EXPECT_EQ("__AiSlice 10.0", lines[3]);
    EXPECT_EQ("__Prerender  0.0", lines[0]);
    EXPECT_EQ("__Total 10.0", lines[15]);
    for (const CProfileCounter& c : g_ProfileCounters) {
        EXPECT_EQ(0, c.m_qwAccumulated);
        EXPECT_EQ(0, c.m_bRunning);
    }
}

} // namespace
