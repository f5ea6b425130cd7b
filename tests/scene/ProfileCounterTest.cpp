// Profiling counters: fifteen named counters that only accumulate while profiling is on,
// a report that clears them, and the engine setting that switches them on with the
// report in the trace.
#include "PerfCounters.h"
#include "SceneDevice.h"

#include "3DObject.h"
#include "../engine/TraceCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Starts and stops the counters of the global table g_ProfileCounters by index and checks what
// they gather. Start marks a counter as running, Stop adds the elapsed ticks to its sum, and
// CollectProfileReport turns the sums into lines of milliseconds and clears them. The table
// outlives each test, so ProfileScope registers the counters with profiling off and leaves them
// cleared. The parameterised test at the end goes through the engine setting and a rendered frame
// instead.
struct ProfileScope {
    ProfileScope()
    {
        // Runs again for each test. The report test still finds 15 counters and a total, so
        // registering twice adds no duplicates.
        RegisterProfileCounters();
        SetProfiling(0, 0, 0);
    }
    ~ProfileScope()
    {
        SetProfiling(0, 0, 0);
        // Called for its side effect: the report clears the sums and the running marks.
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
    // Made to look running since tick 0. A Stop that did its work would clear the mark and add a
    // huge elapsed time.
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
    // Not strictly greater, since Start and Stop may fall on the same tick.
    EXPECT_GE(g_ProfileCounters[PROFILE_RENDER].m_qwAccumulated, 500);
    EXPECT_EQ(0, g_ProfileCounters[PROFILE_RENDER].m_bRunning);
    // Beyond the 15 entries, so the call has to return without touching the table.
    StopProfileCounter(99);   // no such counter
}

TEST(ProfileCounters, ReportListsEveryCounterAndATotalThenClears)
{
    ProfileScope scope;
    // Ticks divided by the frequency are seconds. At 10,000,000 ticks a second this stores
    // 100,000, which is 0.01 s.
    g_ProfileCounters[3].m_qwAccumulated = g_qwPerfFrequency / 100;   // 10 ms
    g_ProfileCounters[3].m_bRunning = 1;
    const auto lines = CollectProfileReport();
    ASSERT_EQ(16u, lines.size());
    EXPECT_EQ("__AiSlice 10.0", lines[3]);
    // Two spaces, because the number is padded to four characters: " 0.0" beside "10.0".
    EXPECT_EQ("__Prerender  0.0", lines[0]);
    EXPECT_EQ("__Total 10.0", lines[15]);
    for (const CProfileCounter& c : g_ProfileCounters) {
        EXPECT_EQ(0, c.m_qwAccumulated);
        EXPECT_EQ(0, c.m_bRunning);
    }
}

} // namespace

namespace {

// The engine settings' "Profiling" key as the render pass sees it, off and on.
class ProfilingSwitchTest : public SceneDeviceTest, public ::testing::WithParamInterface<uint8_t> {
protected:
    // Start calls this before it brings up the display and the render pass, so InitRender already
    // sees the setting.
    void ConfigureEngine(CEngineConfig& c) override { c.Profiling = GetParam(); }
    void TearDown() override
    {
        // The root is a local of the test body and is gone by now, so the viewport must drop it
        // before the base class shuts the render pass down.
        viewport[0].m_pRoot = nullptr;
        SceneDeviceTest::TearDown();
        // The render pass switched the global on, and later tests expect it off.
        SetProfiling(0, 0, 0);
    }
};

TEST_P(ProfilingSwitchTest, TheSettingSwitchesCountersAndTheirReportInTheTrace)
{
    const uint8_t on = GetParam();
    Start();
    EXPECT_EQ(on, g_bProfiling);
    EXPECT_EQ(on, g_bProfileDisplay);
    TraceCapture trace;
    C3DObject root;
    root.Show();
    viewport[0].m_pRoot = &root;
    ASSERT_EQ(1, RenderFrame(100));
    const std::string& text = TraceCapture::Debug();
    const size_t at = text.find("Profile (ms):  __Prerender ");
    if (!on) {
        EXPECT_EQ(std::string::npos, at) << text;
        return;
    }
    ASSERT_NE(std::string::npos, at) << text;
    // Cuts the report out of the trace up to its line end. Without a line end the count is huge
    // and substr takes the rest.
    const std::string line = text.substr(at, text.find('\n', at) - at);
    EXPECT_NE(std::string::npos, line.find("  __Pre_and_Render ")) << line;
    EXPECT_NE(std::string::npos, line.find("  __Total ")) << line;
    for (const CProfileCounter& c : g_ProfileCounters)
        EXPECT_EQ(0, c.m_qwAccumulated) << "cleared by the report";
}

INSTANTIATE_TEST_SUITE_P(OffAndOn, ProfilingSwitchTest, ::testing::Values(uint8_t(0), uint8_t(1)));

} // namespace
