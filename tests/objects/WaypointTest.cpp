// Waypoint lines: segments, texture repeats, moving points and the scrolling texture.
#include "objects/WaypointDisplay.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the geometry of waypoint lines without drawing anything. ComputeSegment turns a segment's
// two ends into a unit direction and a number of texture repeats; AddPoint and MovePoint keep
// neighbouring segments joined, so that one segment's end is the next one's start. WaypointScroll
// is checked apart from them, as a function of time alone.
TEST(WaypointSegment, TextureRepeatsFollowTheOctagonalLength)
{
    struct Case {
        Vec3 end;
        float fRepeats;
    } cases[] = {
        {{30, 0, 0}, 1.0f},
        {{30, 0, 30}, 1.5f},    // (30 + 30 - 15) / 30
        {{0, 0, -60}, 2.0f},
        {{0, 30, 0}, 1.0f},     // climbing counts as well
        {{30, 30, 0}, 1.5f},
        {{0, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        WaypointSegment s;
        s.vStart = Vec3(5, 2, 7);
        // The case gives the end relative to a start away from the origin, so a result computed
        // from the end alone would show.
        s.vEnd = Vec3(5 + c.end.x, 2 + c.end.y, 7 + c.end.z);
        CWaypointDisplay::ComputeSegment(&s);
        EXPECT_FLOAT_EQ(c.fRepeats, s.fTextureLength) << c.end.x << " " << c.end.y << " " << c.end.z;
        // This is the squared length: 1 for a unit direction, and 0 when both ends coincide and
        // there is no direction to give.
        const float fLength = DotProduct(s.vDirection, s.vDirection);
        EXPECT_NEAR(c.fRepeats > 0 ? 1.0f : 0.0f, fLength, 1e-6f) << "a unit direction";
    }
}

TEST(WaypointDisplay, PointsMakeSegmentsAndMoveTheirNeighbours)
{
    CWaypointDisplay display(0x0000FF);
    EXPECT_EQ(0xFFu, display.m_MaterialDesc.m_dwColour);
    const Vec3 a(0, 0, 0), b(30, 0, 0), c(30, 0, 30), d(60, 0, 30);
    auto hA = display.AddPoint(&a);
    auto hB = display.AddPoint(&b);
    auto hC = display.AddPoint(&c);
    ASSERT_EQ(3, display.GetSegmentCount());
    EXPECT_EQ(0.0f, hA->fTextureLength) << "the first point only marks the start";
    EXPECT_EQ(0.0f, hB->vStart.x);
    EXPECT_EQ(30.0f, hB->vEnd.x);
    EXPECT_EQ(30.0f, hC->vStart.x);

    // Moving the last point changes the last segment only.
    display.MovePoint(hC, &d);
    EXPECT_EQ(60.0f, hC->vEnd.x);
    EXPECT_EQ(30.0f, hB->vEnd.x);
    EXPECT_FLOAT_EQ(1.5f, hC->fTextureLength);

    // Moving a middle point moves the start of the segment after it.
    const Vec3 b2(30, 0, -30);
    display.MovePoint(hB, &b2);
    EXPECT_EQ(-30.0f, hB->vEnd.z);
    EXPECT_EQ(-30.0f, hC->vStart.z);
    EXPECT_FLOAT_EQ(2.5f, hC->fTextureLength);   // (30 + 60 - 15) / 30
    // A null handle is accepted and leaves the number of segments as it was.
    display.MovePoint(nullptr, &a);
    EXPECT_EQ(3, display.GetSegmentCount());
}

TEST(WaypointDisplay, TextureRunsTwoRepeatsASecond)
{
    // The offset falls from 0 towards -1 and starts again every 500 ms: 1125 leaves 125, and 125 /
    // 500 gives -0.25.
    struct Case {
        uint32_t dwTime;
        float fOffset;
    } cases[] = {{0, 0.0f}, {250, -0.5f}, {500, 0.0f}, {1125, -0.25f}, {3750, -0.5f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.fOffset, WaypointScroll(c.dwTime)) << c.dwTime;
}

} // namespace
