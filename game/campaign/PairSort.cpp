/*
 * Orders pairs in place, highest value first: SortPairsDescending gives larger inputs to the
 * quicksort for coarse ordering, and the insertion pass then finishes the whole array.
 */
#include "PairSort.h"

#include <utility>

void MedianOfThreeToFront(SortPair* p, int n)
{
    const int32_t f = p[0].nValue, m = p[n / 2].nValue, l = p[n - 1].nValue;
    // -1 leaves the front pair where it is; with values 5, 9, 7 the last pair is picked, since 7
    // lies between.
    int nPick = -1;
    if (m < f) {
        if (l < m) nPick = n / 2;
        else if (l < f) nPick = n - 1;
    } else {
        if (l >= m) nPick = n / 2;
        else if (l >= f) nPick = n - 1;
    }
    if (nPick > 0) std::swap(p[0], p[nPick]);
}

int PartitionPairs(SortPair* p, int n)
{
    const int32_t nPivot = p[0].nValue;
    int i = -1, j = n;
    while (i < j) {
        do --j;
        while (p[j].nValue < nPivot);
        do ++i;
        while (p[i].nValue > nPivot);
        if (i < j) std::swap(p[i], p[j]);
    }
    // With the pivot at the front and n at least 2, this lies between 1 and n - 1, so neither part
    // is empty and the caller's loop shrinks on each pass.
    return j + 1;
}

void QuickSortPairs(SortPair* p, int n)
{
    if (n < 11) return;
    int nStart = 0, nLength = n;
    while (nLength > 1) {
        SortPair* pPart = p + nStart;
        if (nLength > 2) MedianOfThreeToFront(pPart, nLength);
        const int k = PartitionPairs(pPart, nLength);
        QuickSortPairs(pPart, k);
        nStart += k;
        nLength -= k;
    }
}

void InsertionSortPairs(SortPair* p, int n)
{
    for (int i = 1; i < n; ++i) {
        // The comparison is strict, so this pass leaves level pairs in the order it finds them.
        if (!(p[i - 1].nValue < p[i].nValue)) continue;
        const SortPair lifted = p[i];
        int j = i;
        while (j > 0 && p[j - 1].nValue < lifted.nValue) {
            p[j] = p[j - 1];
            --j;
        }
        p[j] = lifted;
    }
}

void SortPairsDescending(SortPair* p, int n)
{
    if (n > 10) QuickSortPairs(p, n);
    InsertionSortPairs(p, n);
}
