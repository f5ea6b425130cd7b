// What the fuzz targets of saved object records do with one record: the object's reader
// either refuses it and leaves the object as it was (and the reader where it was), or
// takes it, and then the record the object writes, read into a fresh object of the same
// id, must write the same bytes again. Any other outcome aborts, for libFuzzer to keep.
#pragma once

#include "match/ObjectRemoval.h"
#include "objects/GameObject.h"
#include "objects/ObjectRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace recordfuzz {

inline void Fail()
{
    std::abort();
}

// The record anything with a Save writes.
template <class T>
std::vector<uint8_t> SaveOf(const T* p)
{
    std::vector<uint8_t> out;
    p->Save(out);
    return out;
}

// Takes object oi out of the world; it must be gone.
inline void Drop(uint16_t oi)
{
    RemoveObjectById(oi);
    if (g_apObjects[oi]) Fail();
}

// One record of the saved game's length value nLength for an object that pfnBorn births
// (with id oi) from unit record nSpec.
inline void FuzzObject(CGameObject* (*pfnBorn)(int), uint16_t oi, int nSpec, int nLength, const uint8_t* pData,
                       size_t nSize)
{
    CGameObject* p = pfnBorn(nSpec);
    if (!p) Fail();
    const std::vector<uint8_t> before = SaveOf(p);
    CRecordReader in(pData, nSize);
    if (!p->LoadRecord(in, nLength)) {
        if (in.Offset() != 0 || SaveOf(p) != before) Fail();
        Drop(oi);
        return;
    }
    if (nLength <= 0) {
        Drop(oi);
        return;
    }
    const std::vector<uint8_t> written = SaveOf(p);
    Drop(oi);
    CGameObject* pFresh = pfnBorn(nSpec);
    if (!pFresh) Fail();
    CRecordReader again(written.data(), written.size());
    if (!pFresh->LoadRecord(again, nLength) || again.Left() != 0 || SaveOf(pFresh) != written) Fail();
    Drop(oi);
}

// A sound record damaged as an input asks: its bytes XORed from its start, and nCut bytes
// cut off its end.
inline std::vector<uint8_t> Damaged(std::vector<uint8_t> record, uint8_t nCut, const uint8_t* pDamage,
                                    size_t nDamage)
{
    for (size_t i = 0; i < nDamage && !record.empty(); ++i) record[i % record.size()] ^= pDamage[i];
    record.resize(record.size() > nCut ? record.size() - nCut : 0);
    return record;
}

} // namespace recordfuzz
