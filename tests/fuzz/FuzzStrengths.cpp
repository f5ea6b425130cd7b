// libFuzzer entry: every input is the member "strengths.dat" of the component library, read
// into the player set-up's table of strengths; every value lies within 0..100.
#include "setup/Strengths.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StrengthTable table;
    const int nClamped = ParseStrengths(reinterpret_cast<const char*>(data), size, &table);
    if (nClamped < 0) std::abort();
    for (const auto& row : table)
        for (int32_t v : row)
            if (v < 0 || v > 100) {
                std::fprintf(stderr, "strengths fuzz target: a value %d outside 0..100\n", int(v));
                std::abort();
            }
    return 0;
}
