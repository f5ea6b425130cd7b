// The judge of whether a device's drawing threads pay for each part of a frame: by what
// the part drew the last time, then by the time of one trial in many drawn the other way.
#include "DrawQueue.h"

#include <gtest/gtest.h>

#include <vector>

using kvd3d::FrameJudge;

namespace {

// What a part of a frame draws: its pixels, calls and primitives, and its seconds with
// the threads and alone.
struct Drawn {
    uint64_t nPixels, nCalls, nPrims;
    double fThreads, fAlone;
};

// A landscape: many pixels in few calls of large triangles, the threads twice as fast.
constexpr Drawn kLandscape = {300000, 64, 8192, 0.001, 0.002};

// Frames of the parts given, each after a clear of its own key (1, 2, ...); returns,
// part by part and frame by frame, whether the part was drawn alone.
struct Frames {
    FrameJudge judge;
    double fNow = 100.0;
    uint64_t nPixels = 0, nCalls = 0, nPrims = 0;

    std::vector<std::vector<bool>> Draw(int nThreads, const std::vector<Drawn>& parts, int nFrames,
                                        const std::vector<uintptr_t>& keys = {})
    {
        std::vector<std::vector<bool>> alone(parts.size());
        for (int f = 0; f < nFrames; ++f)
            for (size_t i = 0; i < parts.size(); ++i) {
                judge.Clears(fNow, nThreads, keys.empty() ? uintptr_t(i + 1) : keys[i], nPixels, nCalls, nPrims);
                alone[i].push_back(judge.Alone());
                const Drawn& d = parts[i];
                fNow += alone[i].back() ? d.fAlone : d.fThreads;
                nPixels += d.nPixels;
                nCalls += d.nCalls;
                nPrims += d.nPrims;
            }
        return alone;
    }
};

int Count(const std::vector<bool>& v, size_t from, size_t to)
{
    int n = 0;
    for (size_t i = from; i < to && i < v.size(); ++i) n += v[i] ? 1 : 0;
    return n;
}

} // namespace

TEST(FrameJudge, PartsOfLittleWorkOrLittleACallAreDrawnAlone)
{
    // Whatever the clock says (the threads are timed faster in every case).
    constexpr uint64_t kWork = FrameJudge::kMinWork, kPerCall = FrameJudge::kMinWorkPerCall;
    struct Case {
        const char* name;
        Drawn part;
        bool bAlone;
    } cases[] = {
        {"a landscape of large triangles", kLandscape, false},
        {"200 models of many small triangles to put together", {31607, 200, 100000, 0.001, 0.002}, false},
        {"a far landscape of many small tiles: little a call", {262113, 952, 14846, 0.001, 0.002}, true},
        {"little work (a match frame's models)", {23721, 13, 1978, 0.001, 0.002}, true},
        {"just enough work, and a call", {kWork / 2, kWork / kPerCall, kWork / 2 / FrameJudge::kPrimitivePixels, 0.001, 0.002},
         false},
        {"a call too many", {kWork / 2, kWork / kPerCall + 1, kWork / 2 / FrameJudge::kPrimitivePixels, 0.001, 0.002}, true},
        {"a pixel too few", {kWork / 2 - 1, 1, kWork / 2 / FrameJudge::kPrimitivePixels, 0.001, 0.002}, true},
    };
    for (const Case& c : cases) {
        Frames frames;
        const std::vector<bool> alone = frames.Draw(4, {c.part}, 39)[0];
        // The first time nothing is known: the threads draw.
        EXPECT_FALSE(alone[0]) << c.name;
        // Where the threads pay, a trial alone every eighth frame, no more.
        EXPECT_EQ(Count(alone, 1, alone.size()), c.bAlone ? 38 : 3) << c.name;
    }
}

TEST(FrameJudge, TheFasterWayDrawsAndTrialsOfTheOtherAreFew)
{
    struct Case {
        const char* name;
        int nThreads;
        double fThreads, fAlone;
        bool bAloneAfter;
    } cases[] = {
        {"threads twice as fast", 4, 0.003, 0.006, false},
        {"threads slower (a busy machine)", 4, 0.012, 0.006, true},
        {"threads faster by less than the margin", 4, 0.0056, 0.006, false}, // in force: they stay
        {"threads a little slower", 4, 0.0062, 0.006, true},
        {"one thread: never judged", 1, 0.012, 0.006, false},
    };
    for (const Case& c : cases) {
        Frames frames;
        Drawn part = kLandscape;
        part.fThreads = c.fThreads;
        part.fAlone = c.fAlone;
        const std::vector<bool> alone = frames.Draw(c.nThreads, {part}, 1000)[0];
        // The threads first, until the first trial.
        EXPECT_EQ(Count(alone, 0, FrameJudge::kFirstTrialEvery - 1), 0) << c.name;
        // After the trials that decide, the winner, with one trial of the other way in 64 frames at most.
        const int nAlone = Count(alone, 500, 1000);
        if (c.bAloneAfter) {
            EXPECT_GE(nAlone, 500 - 500 / 64 - 1) << c.name;
        } else {
            EXPECT_LE(nAlone, c.nThreads > 1 ? 500 / 64 + 1 : 0) << c.name;
        }
        // The losing way drew few frames all along: the first trials are eight frames apart,
        // and a losing way in force gives way after three.
        int nLosing = 0;
        for (bool b : alone) nLosing += b == (c.fAlone > c.fThreads) ? 1 : 0;
        if (c.nThreads > 1) EXPECT_LE(nLosing, 1000 / 16) << c.name;
    }
}

TEST(FrameJudge, EachPartOfAFrameIsJudgedByItself)
{
    // The landscape after its viewport's clear, the models after a second clear of another
    // viewport (twice in a row, as a frame clears the depth again): few pixels, drawn alone.
    Frames frames;
    const Drawn models = {23721, 413, 1978, 0.0004, 0.0005};
    const Drawn empty = {0, 0, 0, 0.0, 0.0};
    const std::vector<std::vector<bool>> alone = frames.Draw(4, {kLandscape, empty, models}, 200, {5, 7, 7});
    EXPECT_LE(Count(alone[0], 1, 200), 200 / 8);
    EXPECT_EQ(Count(alone[1], 1, 200), 199);
    EXPECT_EQ(Count(alone[2], 1, 200), 199);
}

TEST(FrameJudge, TimesAnotherProcessSlowedDoNotDecideAlone)
{
    // The threads draw in 3 ms and the caller alone in 6, but another process takes the
    // cores from one trial in three (its frame costs 20 ms): the threads stay.
    Frames frames;
    std::vector<bool> alone;
    int nTrial = 0;
    for (int i = 0; i < 400; ++i) {
        frames.judge.Clears(frames.fNow, 4, 1, frames.nPixels, frames.nCalls, frames.nPrims);
        alone.push_back(frames.judge.Alone());
        frames.fNow += alone.back() ? (nTrial++ % 3 == 0 ? 0.020 : 0.006) : 0.003;
        frames.nPixels += kLandscape.nPixels;
        frames.nCalls += kLandscape.nCalls;
        frames.nPrims += kLandscape.nPrims;
    }
    EXPECT_LE(Count(alone, 0, 400), 400 / 8);
    EXPECT_GE(nTrial, 4);
}

TEST(FrameJudge, NewThreadCountsAndNewLoadsAreJudgedAfresh)
{
    Frames frames;
    Drawn busy = kLandscape;
    busy.fThreads = 0.010;
    busy.fAlone = 0.004;
    ASSERT_TRUE(frames.Draw(8, {busy}, 200)[0].back());
    // Another thread count: the threads draw again at once.
    EXPECT_FALSE(frames.Draw(4, {busy}, 1)[0][0]);
    // The load goes: after the next trials the threads draw once more.
    Frames idle;
    ASSERT_TRUE(idle.Draw(4, {busy}, 200)[0].back());
    Drawn quiet = busy;
    quiet.fThreads = 0.001;
    EXPECT_FALSE(idle.Draw(4, {quiet}, 400)[0].back());
}
