// The strengths of the countries' weapon sets that the player set-up's three graphs show,
// from the member "strengths.dat" of the component library "compnent.qbl".
#pragma once

#include <cstddef>
#include <cstdint>

// The strengths of each country's weapon sets: row c for country c + 1, values 3w to 3w + 2
// for weapon set w + 1 (the top, middle and bottom graph), each 0..100.
constexpr int kStrengthRows = 32;
constexpr int kStrengthValues = 12;
constexpr size_t kStrengthLineChars = 1023;
typedef int32_t StrengthTable[kStrengthRows][kStrengthValues];
// Reads the table from the text of "strengths.dat": 32 lines (at most 1023 characters each,
// the rest of a longer line dropped), up to 12 whole numbers a line separated by blanks or
// tabs; what is missing counts 0, a value outside 0..100 is clamped. The number of values
// clamped (for the trace).
int ParseStrengths(const char* pData, size_t cbData, StrengthTable* pTable);
// The table of the component library's member "strengths.dat"; all 0 without it.
void ReadStrengths(StrengthTable* pTable);
