// The bitmap button of the set-up and campaign screens (a picture behind a centred caption;
// id -1 makes it a passive picture), and small helpers the game shares: the partial
// quicksort, the packing of a floating-point colour and the grow and remove of record arrays.
#pragma once

#include "DDControls.h"

#include "3dmath.h"

#include <cstdint>

class CBitmapButton : public CDDButton {
public:
    CBitmapButton(int left, int top, int right, int bottom, int nId, const char* pszText, const char* pszBitmap);
    void DrawContents() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnPress(bool bDown) override;
};

// One partition pass with the first element as pivot; returns the size of the left part.
template <typename T, typename Less>
int PartitionByFirst(T* items, int count, Less less)
{
    const T pivot = items[0];
    int i = count, j = -1;
    for (;;) {
        do
            --i;
        while (less(pivot, items[i]));
        do
            ++j;
        while (less(items[j], pivot));
        if (j < i) {
            T t = items[i];
            items[i] = items[j];
            items[j] = t;
        } else {
            break;
        }
    }
    return i + 1;
}

// Sorts runs longer than ten elements roughly; the caller finishes with InsertionSort.
template <typename T, typename Less>
void QuickSortPartial(T* items, int count, Less less)
{
    if (count <= 10)
        return;
    while (count > 1) {
        if (count > 2) {
            // Median of three into the first place.
            const int mid = count / 2, last = count - 1;
            int m;
            const T& a = items[0];
            const T& b = items[mid];
            const T& c = items[last];
            if (less(a, b))
                m = less(b, c) ? mid : (less(a, c) ? last : 0);
            else
                m = less(a, c) ? 0 : (less(b, c) ? last : mid);
            if (m != 0) {
                T t = items[0];
                items[0] = items[m];
                items[m] = t;
            }
        }
        const int left = PartitionByFirst(items, count, less);
        if (left >= count)
            break; // nothing moved to the right: the rest is left to the insertion pass
        QuickSortPartial(items, left, less);
        items += left;
        count -= left;
    }
}

template <typename T, typename Less>
void InsertionSort(T* items, int count, Less less)
{
    for (int k = 1; k < count; ++k) {
        T v = items[k];
        int j = k - 1;
        while (j >= 0 && less(v, items[j])) {
            items[j + 1] = items[j];
            --j;
        }
        items[j + 1] = v;
    }
}

// Each component clamped into 0..255 after scaling by 255; red in the lowest byte.
uint32_t PackColour(const Vec3* pColour);

// Grows a heap array of records by extra default records (the old ones copied first).
template <typename Record>
Record* GrowRecordArray(Record* pOld, int* pCount, int nExtra)
{
    *pCount += nExtra;
    Record* pNew = new Record[static_cast<size_t>(*pCount)];
    for (int i = 0; i < *pCount - nExtra; ++i)
        pNew[i] = pOld[i];
    delete[] pOld;
    return pNew;
}

// Removes one record; null with count 0 when none is left. An index outside the array
// removes nothing.
template <typename Record>
Record* RemoveRecord(Record* pOld, int* pCount, int nIndex)
{
    if (nIndex < 0 || nIndex >= *pCount)
        return pOld;
    *pCount -= 1;
    if (*pCount <= 0) {
        *pCount = 0;
        delete[] pOld;
        return nullptr;
    }
    Record* pNew = new Record[static_cast<size_t>(*pCount)];
    for (int i = 0, k = 0; i <= *pCount; ++i)
        if (i != nIndex)
            pNew[k++] = pOld[i];
    delete[] pOld;
    return pNew;
}
