// The sweep's triangulation: its degenerate inputs, the room of the caller's buffer and the
// empty-circle property of what it finds.
#include "interface/map/VoronoiSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace {

// Neither a possible count nor a site index, so wherever it survives a call, nothing was written
// there.
constexpr int32_t kUntouched = -7;

struct Result {
    int32_t nTriangles = kUntouched;
    std::vector<int32_t> sites;   // three per triangle
    bool bPastRoomUntouched = true;
};

// Runs one triangulation with room for nRoom triangles and keeps the evidence of what was written.
Result Sweep(const std::vector<float>& xy, int32_t nRoom = 1000)
{
    Result r;
    // Four spare triangles, 12 slots, lie past the room handed over, so a small overrun lands in
    // memory the vector owns and shows up as a changed slot.
    std::vector<int32_t> buffer(size_t(nRoom + 4) * 3, kUntouched);
    Triangulate(xy.data(), xy.data() + xy.size(), &r.nTriangles, buffer.data(), nRoom);
    // A count left at kUntouched is negative and would put the end of the range before its
    // beginning.
    if (r.nTriangles > 0) r.sites.assign(buffer.begin(), buffer.begin() + 3 * r.nTriangles);
    // The check starts at the reported count, not at the room: with room 1000 and 3 triangles,
    // slots 9 to 3011 must all be unchanged. An untouched count is taken as 0, so then the whole
    // buffer is checked.
    for (size_t i = size_t(std::max(r.nTriangles, 0)) * 3; i < buffer.size(); ++i)
        if (buffer[i] != kUntouched) r.bPastRoomUntouched = false;
    return r;
}

// Duplicates and order drop out, so a case can state which points take part without fixing how the
// triangles are listed.
std::set<int32_t> SitesNamed(const Result& r) { return std::set<int32_t>(r.sites.begin(), r.sites.end()); }

// A small fixed generator for point clouds.
struct Cloud {
    uint32_t seed;
    float Next(float fSpan)
    {
        // Unsigned arithmetic wraps, so a given seed yields the same cloud on every run and the
        // fixed thresholds below stay meaningful.
        seed = seed * 214013u + 2531011u;
        return float((seed >> 16) & 0x7FFF) / 32767.0f * fSpan;
    }
    std::vector<float> Points(int n, float fSpan)
    {
        std::vector<float> xy;
        for (int i = 0; i < 2 * n; ++i) xy.push_back(Next(fSpan));
        return xy;
    }
};

} // namespace

TEST(VoronoiSweepTest, DegenerateInputs)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInf = std::numeric_limits<float>::infinity();
    const struct {
        const char* pszCase;
        std::vector<float> xy;
        // kUntouched here means the count must not be written at all, which differs from a written
        // 0.
        int32_t nTriangles;
        std::set<int32_t> named;
    } cases[] = {
        {"no point leaves the count", {}, kUntouched, {}},
        {"half a point is none", {1.0f}, kUntouched, {}},
        {"one point", {1.0f, 2.0f}, 0, {}},
        {"two points", {0.0f, 0.0f, 5.0f, 1.0f}, 0, {}},
        {"three points", {0.0f, 0.0f, 10.0f, 0.0f, 3.0f, 8.0f}, 1, {0, 1, 2}},
        {"three on a row", {0.0f, 4.0f, 10.0f, 4.0f, 3.0f, 4.0f}, 0, {}},
        {"five on a column", {2.0f, 0.0f, 2.0f, 9.0f, 2.0f, 3.0f, 2.0f, 1.0f, 2.0f, 7.0f}, 0, {}},
        {"three the same", {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, 0, {}},
        // The second of the two equal points (index 3) takes no part.
        {"five with two equal", {0.0f, 0.0f, 10.0f, 0.0f, 5.0f, 9.0f, 10.0f, 0.0f, 4.0f, 3.0f}, 3, {0, 1, 2, 4}},
        {"a square", {0.0f, 0.0f, 10.0f, 0.0f, 10.0f, 10.0f, 0.0f, 11.0f}, 2, {0, 1, 2, 3}},
        {"undefined points take no part", {0.0f, 0.0f, kNaN, 1.0f, 10.0f, 0.0f, 2.0f, kInf, 3.0f, 8.0f}, 1, {0, 2, 4}},
        {"only undefined points", {kNaN, kNaN, kInf, -kInf}, 0, {}},
    };
    for (const auto& c : cases) {
        const Result r = Sweep(c.xy);
        EXPECT_EQ(r.nTriangles, c.nTriangles) << c.pszCase;
        EXPECT_EQ(SitesNamed(r), c.named) << c.pszCase;
        EXPECT_TRUE(r.bPastRoomUntouched) << c.pszCase;
    }
}

TEST(VoronoiSweepTest, EveryTriangleHasAnEmptyCircle)
{
    Cloud cloud{12345};
    const std::vector<float> xy = cloud.Points(200, 1000.0f);
    const Result r = Sweep(xy);
    // By the formula below, more than 300 triangles means fewer than 98 points on the hull; at
    // least three are on it, hence the upper bound of 400 - 5 = 395.
    ASSERT_GT(r.nTriangles, 300);
    // 200 points in general position: 2n - 2 - (points on the hull) triangles, all of them
    // named.
    EXPECT_LE(r.nTriangles, 2 * 200 - 5);
    EXPECT_EQ(SitesNamed(r).size(), 200u);
    for (int32_t t = 0; t < r.nTriangles; ++t) {
        double p[3][2];
        for (int k = 0; k < 3; ++k) {
            const int32_t s = r.sites[size_t(3 * t + k)];
            // These must stop the test, since s indexes xy right after.
            ASSERT_GE(s, 0);
            ASSERT_LT(s, 200);
            p[k][0] = xy[size_t(2 * s)];
            p[k][1] = xy[size_t(2 * s + 1)];
        }
        const double ax = p[0][0], ay = p[0][1], bx = p[1][0], by = p[1][1], cx = p[2][0], cy = p[2][1];
        // Four times the signed area, and the divisor of the circumcentre below: (0, 0), (10, 0),
        // (3, 8) give d = 160 and the centre (5, 2.6875).
        const double d = 2.0 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
        ASSERT_NE(d, 0.0) << "triangle " << t << " is flat";
        const double ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) + (cx * cx + cy * cy) * (ay - by)) / d;
        const double uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) + (cx * cx + cy * cy) * (bx - ax)) / d;
        const double r2 = (ax - ux) * (ax - ux) + (ay - uy) * (ay - uy);
        for (int i = 0; i < 200; ++i) {
            const double dx = xy[size_t(2 * i)] - ux, dy = xy[size_t(2 * i + 1)] - uy;
            // The triangle's own corners are among the 200 points and lie on the circle, so
            // rounding needs the small relative slack.
            EXPECT_GE(dx * dx + dy * dy, r2 * (1.0 - 1e-6)) << "point " << i << " inside triangle " << t;
        }
    }
}

TEST(VoronoiSweepTest, StopsWhenTheBufferIsFull)
{
    // 600 points give far more triangles than the night lights' 1000; any room is respected.
    Cloud cloud{777};
    const std::vector<float> xy = cloud.Points(600, 5000.0f);
    const struct {
        int32_t nRoom;
        int32_t nWant;
    } rooms[] = {{1000, 1000}, {10, 10}, {1, 1}, {0, 0}};
    for (const auto& room : rooms) {
        const Result r = Sweep(xy, room.nRoom);
        // With room 0 the count must still be written as 0, not left at kUntouched.
        EXPECT_EQ(r.nTriangles, room.nWant) << room.nRoom;
        EXPECT_TRUE(r.bPastRoomUntouched) << room.nRoom;
    }
    // 600 points give at most 2 * 600 - 5 = 1195 triangles, so 5000 is ample room; passing 1000
    // here shows that the buffer was what stopped the first case.
    EXPECT_GT(Sweep(xy, 5000).nTriangles, 1000);
}
