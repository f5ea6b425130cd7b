// Held-key intervals: the list operations the camera steering builds on, and the intervals
// rebuilt from the buffered key events.
#include "input/KeyIntervals.h"

#include "InputDispatcher.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Pairs = std::vector<std::pair<float, float>>;

IntervalList List(const Pairs& pairs)
{
    IntervalList l;
    l.m_Intervals = pairs;
    return l;
}

DIDEVICEOBJECTDATA Record(uint32_t dwKey, bool bDown, uint32_t dwMs)
{
    DIDEVICEOBJECTDATA r{};
    r.dwOfs = dwKey;
    r.dwData = bDown ? 0x80 : 0;
    r.dwTimeStamp = dwMs;
    return r;
}

} // namespace

TEST(IntervalList, StartsEmptyWithAFiveSecondWindow)
{
    const IntervalList l;
    EXPECT_TRUE(l.Empty());
    EXPECT_FALSE(l.m_bOpen);
    EXPECT_EQ(l.m_fWindow, 5.0f);
}

TEST(IntervalList, NormaliseSortsDropsReversedAndMergesOverlaps)
{
    const struct {
        Pairs in, out;
    } cases[] = {
        {{}, {}},
        {{{3, 4}, {1, 2}}, {{1, 2}, {3, 4}}},
        {{{1, 3}, {2, 5}, {5, 6}}, {{1, 6}}},          // overlapping and touching pairs merge
        {{{2, 1}, {4, 4}, {1, 1.5f}}, {{1, 1.5f}, {4, 4}}},  // reversed dropped, empty kept
        {{{1, 10}, {2, 3}}, {{1, 10}}},                // contained
        {{{1, 2}, {1, 1.5f}}, {{1, 2}}},               // same start: shorter first, merged
    };
    for (const auto& c : cases) {
        IntervalList l = List(c.in);
        l.Normalise();
        EXPECT_EQ(l.m_Intervals, c.out);
    }
}

TEST(IntervalList, LengthsTrimAndSetOperations)
{
    const IntervalList a = List({{0, 2}, {3, 5}});
    EXPECT_FLOAT_EQ(a.TotalLength(), 4.0f);
    EXPECT_FLOAT_EQ(a.LengthWithin(1, 4), 2.0f);
    EXPECT_FLOAT_EQ(a.LengthWithin(6, 9), 0.0f);

    IntervalList t = List({{0, 1}, {2, 4}, {5, 6}});
    t.Trim(3);
    EXPECT_EQ(t.m_Intervals, (Pairs{{3, 4}, {5, 6}}));

    IntervalList u = List({{0, 2}});
    u.Union(List({{1, 3}, {7, 7}, {5, 6}}));
    EXPECT_EQ(u.m_Intervals, (Pairs{{0, 3}, {5, 6}})) << "empty pairs go";

    IntervalList out;
    out.m_fWindow = 0.4f;
    IntervalList::Intersect(&out, List({{0, 4}, {6, 9}}), List({{1, 2}, {3, 7}, {8, 10}}));
    EXPECT_EQ(out.m_Intervals, (Pairs{{1, 2}, {3, 4}, {6, 7}, {8, 9}}));
    EXPECT_EQ(out.m_fWindow, 0.4f) << "the output keeps its own window";
    IntervalList::Unite(&out, List({{4, 5}}), List({{0, 1}, {4.5f, 6}}));
    EXPECT_EQ(out.m_Intervals, (Pairs{{0, 1}, {4, 6}}));

    // The complement as the steering builds it: everything but Ctrl.
    const float big = std::numeric_limits<float>::max();
    IntervalList::Intersect(&out, List({{1, 3}}), List({{-big, 2}, {2.5f, big}}));
    EXPECT_EQ(out.m_Intervals, (Pairs{{1, 2}, {2.5f, 3}}));
}

TEST(KeyIntervals, RebuiltFromTheBufferedKeyEvents)
{
    CInputDispatcher& d = g_InputDispatcher;
    const DIDEVICEOBJECTDATA events[] = {
        Record(203, true, 10000), Record(203, false, 10200),  // 10.0 .. 10.2
        Record(203, true, 10400),                             // then held
        Record(205, false, 11000),                            // released, pressed before the window
        Record(200, true, 9000),                              // pressed before any window asked
    };
    d.Append(events, events + std::size(events));
    d.Dispatch();

    const struct {
        int nKey;
        float from, to;
        Pairs expected;
    } cases[] = {
        {203, 9.5f, 10.5f, {{10.0f, 10.2f}, {10.4f, 10.5f}}},
        {203, 10.1f, 10.3f, {{10.1f, 10.2f}}},  // a release first: the interval starts at from
        {205, 10.5f, 12.0f, {{10.5f, 11.0f}}},
        {200, 11.0f, 12.0f, {{11.0f, 12.0f}}},  // no event in the span: held as last known
        {205, 11.5f, 12.0f, {}},                // no event, last known up
        {0, 9.0f, 12.0f, {}},                   // key code 0 gives nothing
        {203, 12.0f, 11.0f, {}},                // empty span
    };
    for (const auto& c : cases) {
        IntervalList l = List({{1, 2}});
        GetKeyIntervals(&l, c.nKey, c.from, c.to);
        EXPECT_EQ(l.m_Intervals, c.expected) << c.nKey << " " << c.from << ".." << c.to;
    }
    // Leave every key up for the tests after this one.
    const DIDEVICEOBJECTDATA ups[] = {Record(203, false, 13000), Record(200, false, 13000)};
    d.Append(ups, ups + 2);
    d.Dispatch();
}
