// A fixed sequence of numbers, the same on every run and every machine: a 32-bit linear
// congruential generator, for tests that draw or damage many things of their own choosing.
#pragma once

#include <cstdint>

struct TestSequence {
    uint32_t state = 12345;

    // The whole next state.
    uint32_t Bits()
    {
        state = state * 1664525u + 1013904223u;
        return state;
    }
    // Its top 24 bits.
    uint32_t Next() { return Bits() >> 8; }
    // A float in [lo, hi).
    float Next(float lo, float hi) { return lo + (hi - lo) * float(Bits() >> 8) / 16777216.0f; }
};
