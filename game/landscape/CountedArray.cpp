// Exact-size record arrays for the effect emitters and the employer records.
#include "landscape/CountedArray.h"

#include "effects/EffectEmitter.h"

CEffectEmitter* GrowEffectArray(CEffectEmitter* pArray, int* pCount, int n)
{
    // The template is instantiated here because the header only declares CEffectEmitter, while
    // new[], copying and delete[] need the complete type.
    return GrowCountedArray(pArray, pCount, n);
}

CEffectEmitter* RemoveEffectAt(CEffectEmitter* pArray, int* pCount, int nIndex)
{
    return RemoveCountedAt(pArray, pCount, nIndex);
}

void FreeEffectArray(CEffectEmitter** ppArray, int* pCount)
{
    // delete[] does nothing on null, so an empty array may be freed again.
    delete[] *ppArray;
    *ppArray = nullptr;
    *pCount = 0;
}

CEmployerRecord* RemoveRecordAt(CEmployerRecord* pArray, int* pCount, int nIndex)
{
    return RemoveCountedAt(pArray, pCount, nIndex);
}
