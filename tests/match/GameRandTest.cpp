/*
 * Pins the random generator to known results and checks that a seed fixes its sequence; the state
 * is global, so each test seeds before drawing.
 */
#include "match/GameRand.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct RandCase {
    int32_t nSeed;
    int nFirst;
    uint32_t nSeedAfter;
};

TEST(GameRand, FirstDrawsFromKnownSeeds)
{
    // The seed becomes seed * 214013 + 2531011 and bits 16 to 30 are returned: 1 gives 2745024,
    // and 2745024 >> 16 is 41.
    const RandCase aCases[] = {
        {0, 38, 2531011u},
        {1, 41, 2745024u},
        // The seed wraps round 32 bits; the result keeps 15 bits.
        {-1, 35, 2316998u},
    };
    for (const RandCase& c : aCases) {
        SeedGameRand(c.nSeed);
        EXPECT_EQ(GameRand(), c.nFirst) << "seed " << c.nSeed;
        EXPECT_EQ(g_nRandSeed, c.nSeedAfter) << "seed " << c.nSeed;
    }
}

TEST(GameRand, SameSeedSameSequence)
{
    // Seeding on each call keeps the previous call's leftover seed out of the comparison.
    auto draw = [](int32_t nSeed) {
        SeedGameRand(nSeed);
        std::vector<int> v;
        for (int i = 0; i < 1000; ++i) {
            const int n = GameRand();
            EXPECT_GE(n, 0);
            EXPECT_LE(n, 32767);
            v.push_back(n);
        }
        return v;
    };
    EXPECT_EQ(draw(12345), draw(12345));
    EXPECT_NE(draw(12345), draw(12346));
}

} // namespace
