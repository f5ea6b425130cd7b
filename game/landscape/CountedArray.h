// Record arrays kept at their exact size: a heap array and an int32 count held by the
// owner, reallocated on every insertion and removal (the count is small and changes
// seldom). The array is null exactly when the count is 0. Appended records are
// default-constructed (plain records: zero-filled); removal keeps the others in order.
#pragma once

#include <algorithm>
#include <cstdint>

class CEffectEmitter;

// Appends n records to the array and returns the new array; the old one is freed.
// n below 1 changes nothing.
template <class T>
T* GrowCountedArray(T* pArray, int* pCount, int n)
{
    if (n < 1)
        return pArray;
    const int nOld = pArray ? *pCount : 0;
    *pCount = nOld + n;
    T* pNew = new T[size_t(*pCount)]();
    if (pArray) {
        std::copy(pArray, pArray + nOld, pNew);
        delete[] pArray;
    }
    return pNew;
}

// Removes record nIndex and returns the new array (null when it was the last record);
// the old one is freed. An index outside the array changes nothing.
template <class T>
T* RemoveCountedAt(T* pArray, int* pCount, int nIndex)
{
    if (!pArray || nIndex < 0 || nIndex >= *pCount)
        return pArray;
    const int nOld = *pCount;
    *pCount = nOld - 1;
    T* pNew = nullptr;
    if (*pCount < 1) {
        *pCount = 0;
    } else {
        pNew = new T[size_t(*pCount)]();
        std::copy(pArray, pArray + nIndex, pNew);
        std::copy(pArray + nIndex + 1, pArray + nOld, pNew + nIndex);
    }
    delete[] pArray;
    return pNew;
}

// The attached effect arrays of game objects and burning decorations.
CEffectEmitter* GrowEffectArray(CEffectEmitter* pArray, int* pCount, int n);
CEffectEmitter* RemoveEffectAt(CEffectEmitter* pArray, int* pCount, int nIndex);
// Frees a whole effect array (count 0, array null).
void FreeEffectArray(CEffectEmitter** ppArray, int* pCount);

// The plain 22-byte record of the employer buildings.
struct CEmployerRecord {
    uint8_t abData[22];
};
static_assert(sizeof(CEmployerRecord) == 22);

CEmployerRecord* RemoveRecordAt(CEmployerRecord* pArray, int* pCount, int nIndex);
