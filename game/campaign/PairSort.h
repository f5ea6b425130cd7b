// The program's own sort of (key, value) pairs, highest value first: a quicksort that leaves
// runs of at most ten pairs, then an insertion pass. Standings and the world ladder are
// ordered with it, and the order it leaves teams that are level decides places and so the
// simulated results: it is kept step by step.
#pragma once

#include <cstdint>

struct SortPair {
    int32_t nKey;    // a team index or a country
    int32_t nValue;  // points or wins
};
static_assert(sizeof(SortPair) == 8);

void SortPairsDescending(SortPair* pPairs, int nCount);
// The quicksort phase; returns at once for fewer than 11 pairs.
void QuickSortPairs(SortPair* pPairs, int nCount);
// Moves the median of the first, middle and last pair's values to the front.
void MedianOfThreeToFront(SortPair* pPairs, int nCount);
// Returns the size of the left part.
int PartitionPairs(SortPair* pPairs, int nCount);
void InsertionSortPairs(SortPair* pPairs, int nCount);
