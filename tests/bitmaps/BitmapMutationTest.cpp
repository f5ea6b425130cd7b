// Damaged pictures by the thousand: valid files of every bit count with bytes overwritten,
// header fields set to extreme values and tails cut off. Nothing may crash or read out of
// bounds (the sanitizer build checks); the fuzz target in tools/bmpfuzz runs the same body.
#include "BitmapFuzzBody.h"
#include "BitmapTestSupport.h"
#include "../support/TestSequence.h"

#include <gtest/gtest.h>

using namespace bmptest;

TEST(BitmapMutation, DamagedPicturesNeverCrash)
{
    const uint32_t extremes[] = {0, 1, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFF, 0xFFFF, 65, 3};
    struct Seed {
        int bits;
        uint32_t compression;
    };
    const Seed seeds[] = {{1, 0}, {4, 0}, {8, 0}, {16, 0}, {16, 3}, {24, 0}, {32, 0}, {32, 3}};
    TestSequence rng{12345};  // every run damages the same bytes
    int pictures = 0;
    for (const Seed& s : seeds) {
        BmpBytes base = MakeBmp(9, 7, s.bits, s.compression);
        for (int round = 0; round < 150; ++round) {
            std::vector<uint8_t> bytes = base.bytes;
            int edits = 1 + int(rng.Next() % 4);
            for (int e = 0; e < edits && !bytes.empty(); ++e) {
                uint32_t kind = rng.Next() % 3;
                if (kind == 0) {
                    bytes[rng.Next() % bytes.size()] = uint8_t(rng.Next());
                } else if (kind == 1) {
                    size_t at = 2 + 4 * (rng.Next() % 13); // a header field
                    uint32_t v = extremes[rng.Next() % 8];
                    for (int i = 0; i < 4 && at + i < bytes.size(); ++i) bytes[at + i] = uint8_t(v >> (8 * i));
                } else {
                    bytes.resize(rng.Next() % bytes.size());
                }
            }
            if (bmpfuzz::ExerciseBitmapBytes(bytes.data(), bytes.size())) ++pictures;
        }
    }
    // Enough of the damaged files still read as pictures to reach the conversions.
    EXPECT_GT(pictures, 200);
}
