// Animation controllers: the seven play modes against worked values, rates, pauses
// and the save record.
#include "AnimController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Steps are milliseconds; one frame lasts m_nPeriod of them, the rest is kept.
class FrameController : public CAnimController {
public:
    int32_t m_nPeriod = 1;
    std::vector<std::string> m_Events;
    // Moves on without regard to the range: with a period of 1, frame 3 plus 3 ms gives 6 even
    // where the last frame is 4, and the base class then clamps, wraps or reflects it.
    void Advance(int32_t nAmount) override
    {
        m_nCurrent += nAmount / m_nPeriod;
        m_nRemainder = int32_t(uint32_t(nAmount) % uint32_t(m_nPeriod));
    }
    void OnFrameChanged(bool bChanged) override { m_Events.push_back(bChanged ? "changed" : "same"); }
    // Logs the call and then forwards it, because the base class sets the ANIM_STOPPED state that
    // PlayModes reads.
    void Stop() override
    {
        m_Events.push_back("stop");
        CAnimController::Stop();
    }
};

// A last frame below the first is raised to it, so 5 to 2 becomes the single frame 5.
TEST(AnimController, InitKeepsTheRangeOrdered)
{
    FrameController c;
    c.Init(5, 2, 1);
    EXPECT_EQ(5, c.m_nFirst);
    EXPECT_EQ(5, c.m_nLast);
    EXPECT_EQ(ANIM_STOPPED, c.m_dwState);
}

struct ModeCase {
    uint32_t mode;
    int32_t first, last;
    int32_t step;                    // milliseconds (one frame each) per update
    std::vector<int32_t> frames;     // the frame after each update
    size_t stopsAfter;               // update after which it has stopped (0: never)
};

// With five frames and steps of 3, mode 1 clamps 6 to 4 and stops, mode 2 wraps 6 to 1, and mode 3
// reflects 6 to 2. Modes 4 to 6 mirror these from frame 4 downwards, and mode 7 reflects at both
// ends without stopping.
TEST(AnimController, PlayModes)
{
    const ModeCase cases[] = {
        {1, 0, 4, 3, {3, 4}, 2},
        {2, 0, 4, 3, {3, 1, 4, 2}, 0},
        {3, 0, 4, 3, {3, 2, 1}, 3},
        {4, 0, 4, 3, {1, 0}, 2},
        {5, 0, 4, 3, {1, 3, 0, 2}, 0},
        {6, 0, 4, 3, {1, 2, 3}, 3},
        {7, 0, 4, 3, {3, 2, 1, 4, 1}, 0},
    };
    for (const ModeCase& m : cases) {
        SCOPED_TRACE(m.mode);
        FrameController c;
        c.Init(m.first, m.last, m.mode);
        c.Start(1000);
        uint32_t t = 1000;
        for (size_t i = 0; i < m.frames.size(); ++i) {
            t += uint32_t(m.step);
            c.Update(t);
            EXPECT_EQ(m.frames[i], c.m_nCurrent) << "update " << i + 1;
            EXPECT_EQ(m.stopsAfter != 0 && i + 1 >= m.stopsAfter, c.m_dwState == ANIM_STOPPED) << "update " << i + 1;
        }
    }
}

TEST(AnimController, LoopKeepsTheRemainder)
{
    FrameController c;
    c.m_nPeriod = 100;
    c.Init(0, 9, 2);
    c.Start(0);
    // Seven steps of 150 ms make 1050 ms: ten frames, which lead from 0 round to 0 again, and 50
    // ms left over. Dropping the remainder at each step would give seven frames instead.
    for (uint32_t t = 150; t <= 1050; t += 150)
        c.Update(t);
    EXPECT_EQ(0, c.m_nCurrent);
    EXPECT_EQ(50, c.m_nRemainder);
}

TEST(AnimController, OnceReportsTheFrameBeforeStopping)
{
    FrameController c;
    c.Init(0, 4, 1);
    c.Start(0);
    c.m_Events.clear();
    c.Update(10);
    EXPECT_EQ(4, c.m_nCurrent);
    const std::vector<std::string> expected = {"changed", "stop"};
    EXPECT_EQ(expected, c.m_Events);
}

TEST(AnimController, RatesPausesAndEarlierTimes)
{
    FrameController c;
    c.Init(0, 1000, 1);
    c.SetRate(0.5f);
    c.Start(0);
    c.Update(100);
    EXPECT_EQ(50, c.m_nCurrent);
    c.Update(99);   // earlier: nothing
    EXPECT_EQ(50, c.m_nCurrent);
    EXPECT_EQ(100u, c.m_dwLastUpdate);
    c.Update(101);  // half a step: the time is not taken, so short intervals add up
    EXPECT_EQ(100u, c.m_dwLastUpdate);
    c.Pause(1);
    c.Update(300);  // paused time is dropped
    EXPECT_EQ(50, c.m_nCurrent);
    c.Pause(0);
    // The paused update moved the clock on to 300, so 100 ms at half rate add 50 frames; counting
    // from 100 would have given 200.
    c.Update(400);
    EXPECT_EQ(100, c.m_nCurrent);
}

TEST(AnimController, SaveRecordRoundTrip)
{
    FrameController c;
    c.Init(3, 40, 7);
    c.SetRate(2.0f);
    c.Start(0);
    c.Update(7);
    std::vector<uint8_t> bytes;
    c.Save(bytes);
    ASSERT_EQ(size_t(CAnimController::RECORD_BYTES), bytes.size());
    FrameController d;
    ASSERT_TRUE(d.Load(bytes.data(), uint32_t(bytes.size()), 9000));
    // The clock restarts at the time given to Load. The equal bytes below show that the record
    // does not hold the last update time.
    EXPECT_EQ(9000u, d.m_dwLastUpdate);
    std::vector<uint8_t> again;
    d.Save(again);
    EXPECT_EQ(bytes, again);

    FrameController e;
    EXPECT_FALSE(e.Load(bytes.data(), 31, 0));
    bytes[24] = 9;  // no such mode
    EXPECT_FALSE(e.Load(bytes.data(), uint32_t(bytes.size()), 0));
    // Both refused loads must leave the controller as it was: 1 is the mode it was constructed
    // with.
    EXPECT_EQ(1u, e.m_dwMode);
}

} // namespace
