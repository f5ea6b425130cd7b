// The judge of whether a device's drawing threads pay: by turns a few frames
// with the threads and a few by the caller alone, then the faster of the two.
#include "DrawQueue.h"

#include <gtest/gtest.h>

#include <vector>

using kvd3d::FrameJudge;

namespace {

// Frames of fThreads seconds with the threads and fAlone alone, for nFrames
// frames on nThreads threads; returns, frame by frame, whether it was alone.
// With bSecondViewport each frame clears a second viewport after a third of it.
std::vector<bool> Judge(FrameJudge& judge, double& fNow, int nThreads, double fThreads, double fAlone, int nFrames,
                        bool bSecondViewport = false)
{
    std::vector<bool> alone;
    for (int i = 0; i < nFrames; ++i) {
        judge.FrameStarts(fNow, nThreads, 7);
        alone.push_back(judge.Alone());
        const double fFrame = alone.back() ? fAlone : fThreads;
        if (bSecondViewport) judge.FrameStarts(fNow + fFrame / 3.0, nThreads, 9);
        fNow += fFrame;
    }
    return alone;
}

int Count(const std::vector<bool>& v, size_t from, size_t to)
{
    int n = 0;
    for (size_t i = from; i < to && i < v.size(); ++i) n += v[i] ? 1 : 0;
    return n;
}

} // namespace

TEST(FrameJudge, TheFasterWayDrawsOnceTheTrialsAreOver)
{
    // Frames of 3 ms or more: a window (20 ms at least) is 8 frames, so the
    // trials take kTrials x 8 frames and the winner draws the next 12 windows or more.
    const size_t nTrials = FrameJudge::kTrials * 8;
    struct Case {
        const char* name;
        int nThreads;
        double fThreads, fAlone;
        bool bAloneAfter;
    } cases[] = {
        {"threads twice as fast", 4, 0.003, 0.006, false},
        {"threads slower (a busy machine)", 4, 0.012, 0.006, true},
        {"threads faster by less than the margin", 4, 0.0056, 0.006, true},
        {"threads faster by more than the margin", 4, 0.0048, 0.006, false},
        {"one thread: never judged", 1, 0.012, 0.006, false},
    };
    for (const Case& c : cases) {
        for (bool bSecondViewport : {false, true}) {
            SCOPED_TRACE(bSecondViewport ? "with a second viewport's clears" : "one viewport");
            FrameJudge judge;
            double fNow = 100.0;
            const std::vector<bool> alone = Judge(judge, fNow, c.nThreads, c.fThreads, c.fAlone, 400, bSecondViewport);
            // The threads draw first, so that short runs of frames use them.
            EXPECT_FALSE(alone[0]) << c.name;
            EXPECT_EQ(Count(alone, 0, 8), 0) << c.name;
            // Every other window of the trials was alone.
            EXPECT_EQ(Count(alone, 0, nTrials), c.nThreads > 1 ? int(nTrials / 2) : 0) << c.name;
            EXPECT_EQ(Count(alone, 8, 16), c.nThreads > 1 ? 8 : 0) << c.name;
            // After the trials, within the winner's windows, one way only.
            const int nAfter = Count(alone, nTrials + 8, nTrials + 88);
            EXPECT_EQ(nAfter, c.bAloneAfter ? 80 : 0) << c.name;
        }
    }
}

TEST(FrameJudge, ClearsOfAnotherViewportCountFramesOnlyOnceTheFirstOneStops)
{
    FrameJudge judge;
    double fNow = 1.0;
    // A viewport cleared once (a screen before the match), then the match's frames.
    judge.FrameStarts(fNow, 4, 3);
    std::vector<bool> alone = Judge(judge, fNow, 4, 0.012, 0.006, 300);
    // Its key counted until the match's clears took over: then trials and the winner.
    const size_t nFrom = FrameJudge::kOtherClears, nTrials = FrameJudge::kTrials * 8;
    EXPECT_EQ(Count(alone, 0, nFrom + 8), 0);
    EXPECT_EQ(Count(alone, nFrom + 8, nFrom + 16), 8);
    EXPECT_EQ(Count(alone, nFrom + nTrials + 8, nFrom + nTrials + 88), 80);
}

TEST(FrameJudge, NewThreadCountsAndNewLoadsAreJudgedAfresh)
{
    FrameJudge judge;
    double fNow = 5.0;
    // Busy: the caller alone wins.
    std::vector<bool> alone = Judge(judge, fNow, 8, 0.010, 0.004, 200);
    ASSERT_TRUE(alone.back());
    // Another thread count: the threads draw again at once.
    alone = Judge(judge, fNow, 4, 0.002, 0.004, 1);
    EXPECT_FALSE(alone[0]);
    // The load goes: after the next trials the threads draw once more.
    FrameJudge idle;
    alone = Judge(idle, fNow, 4, 0.010, 0.004, 200);
    ASSERT_TRUE(alone.back());
    alone = Judge(idle, fNow, 4, 0.001, 0.004, 4000);
    EXPECT_FALSE(alone.back());
}

TEST(FrameJudge, OneTrialWindowSlowedByAnotherProcessDoesNotDecide)
{
    // The threads draw in 3 ms and the caller alone in 6, but another process takes the
    // cores through the first window: its frames cost 20 ms.
    FrameJudge judge;
    double fNow = 1.0;
    std::vector<bool> alone;
    for (int i = 0; i < 200; ++i) {
        judge.FrameStarts(fNow, 4, 7);
        alone.push_back(judge.Alone());
        fNow += i < 8 ? 0.020 : alone.back() ? 0.006 : 0.003;
    }
    const size_t nTrials = FrameJudge::kTrials * 8;
    EXPECT_EQ(Count(alone, nTrials + 8, nTrials + 88), 0);
}
