// The rotation that looks along a direction: every yaw quadrant and the short vectors.
#include "input/ViewDirection.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(DirectionToRotation, PitchAndYawByQuadrant)
{
    const float pi = 3.14159265f;
    const float a = 0.6435011f;  // asin(0.6): |x| = 3 of h = 5
    const struct {
        Vec3 v;
        float pitch, yaw;
    } cases[] = {
        {{0, 0, 1}, 0, 0},
        {{3, 0, 4}, 0, a},                 // x >= 0, z > 0
        {{3, 0, -4}, 0, pi - a},           // x >= 0, z <= 0
        {{0, 0, -1}, 0, pi},
        {{-3, 0, -4}, 0, pi + a},          // x < 0, z <= 0
        {{-3, 0, 4}, 0, 2 * pi - a},       // x < 0, z > 0
        {{5, 0, 0}, 0, pi / 2},            // z = 0 counts with z <= 0: pi - pi/2
        {{0, -1, 0}, pi / 2, 0},           // straight down: h below 1e-7
        {{0, 3, 4}, -a, 0},                // looking up has a negative pitch
        {{1e-8f, 1e-8f, 0}, 0, 0},         // shorter than 1e-7: no pitch, no yaw
    };
    for (const auto& c : cases) {
        Vec3 r(9, 9, 9);
        DirectionToRotation(&r, &c.v);
        EXPECT_NEAR(r.x, c.pitch, 1e-6f) << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_NEAR(r.y, c.yaw, 1e-6f) << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_EQ(r.z, 0.0f);
    }
}

TEST(DirectionToRotation, RoundingNeverLeavesTheRangeOfAsin)
{
    // |x| / h and -y / |v| can round just above 1.
    const Vec3 vs[] = {{1.1e-7f, 0, 0}, {0, -1.3e-7f, 0}, {3.4e38f, 0, 0}, {16777215.0f, 0, 1e-7f}};
    for (const Vec3& v : vs) {
        Vec3 r;
        DirectionToRotation(&r, &v);
        EXPECT_FALSE(std::isnan(r.x) || std::isnan(r.y)) << v.x << " " << v.y << " " << v.z;
    }
}
