// The key sort of (object id, key) pairs.
#include "landscape/KeySort.h"

#include <utility>

// Splits around a median key, recurses into the left part and loops on the right. The limit of 10
// is tested only on entry, so left parts stop there while the right part is split down to one
// record.
void QuickSortByKey(OiKey* pItems, int nCount)
{
    if (nCount <= 10)
        return;
    int nStart = 0;
    while (nCount > 1) {
        OiKey* p = pItems + nStart;
        if (nCount > 2) {
            // Median of the first, middle and last key to the front.
            const int nMid = nCount / 2;
            const int a = p[0].key, b = p[nMid].key, c = p[nCount - 1].key;
            if (a < b) {
                if (b < c)
                    std::swap(p[0], p[nMid]);
                else if (a < c)
                    std::swap(p[0], p[nCount - 1]);
            } else if (b < c) {
                if (c <= a)
                    std::swap(p[0], p[nCount - 1]);
            } else {
                std::swap(p[0], p[nMid]);
            }
        }
        const int v = p[0].key;
        int i = -1;
        int j = nCount;
        // Both scans stop on keys equal to v, so equal records get swapped too. The pivot at the
        // front bounds the first scans, and both parts end up non-empty, so the outer loop ends.
        while (i < j) {
            do
                --j;
            while (p[j].key > v);
            do
                ++i;
            while (p[i].key < v);
            if (i < j)
                std::swap(p[i], p[j]);
        }
        const int nLeft = j + 1;
        QuickSortByKey(p, nLeft);
        nStart += nLeft;
        nCount -= nLeft;
    }
}

void InsertionSortByKey(OiKey* pItems, int nCount)
{
    for (int i = 1; i < nCount; ++i) {
        if (pItems[i].key >= pItems[i - 1].key)
            continue;
        const OiKey item = pItems[i];
        int j = i;
        // The strict comparison never moves a record past an equal key.
        while (j > 0 && pItems[j - 1].key > item.key) {
            pItems[j] = pItems[j - 1];
            --j;
        }
        pItems[j] = item;
    }
}
