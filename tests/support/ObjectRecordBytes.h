// A game object's whole record as bytes, and such bytes loaded back into an object.
#pragma once

#include "objects/GameObject.h"
#include "objects/ObjectRecord.h"

#include <cstdint>
#include <vector>

inline std::vector<uint8_t> SaveOf(const CGameObject* p)
{
    std::vector<uint8_t> out;
    p->Save(out);
    return out;
}

// True when the object took the whole record.
inline bool LoadInto(CGameObject* p, const std::vector<uint8_t>& bytes)
{
    CRecordReader in(bytes.data(), bytes.size());
    return p->LoadRecord(in, 1) && in.Left() == 0;
}
