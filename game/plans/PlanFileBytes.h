// The little-endian fields of the formation and battle plan files: a reader that says when
// the bytes end, the writers, and the refusal that names why a file is damaged.
#pragma once

#include "match/GameMessage.h"

#include <cstdint>
#include <string>
#include <vector>

struct PlanFileReader {
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    size_t Left() const { return bytes.size() - at; }
    bool I32(int32_t* p)
    {
        if (Left() < 4) return false;
        *p = ReadMessageI32(bytes.data(), at);
        at += 4;
        return true;
    }
    bool F32(float* p)
    {
        if (Left() < 4) return false;
        *p = ReadMessageF32(bytes.data(), at);
        at += 4;
        return true;
    }
};

inline void PutPlanI32(std::vector<uint8_t>& out, int32_t n)
{
    out.resize(out.size() + 4);
    WriteMessageI32(out.data(), out.size() - 4, n);
}

inline void PutPlanF32(std::vector<uint8_t>& out, float f)
{
    out.resize(out.size() + 4);
    WriteMessageF32(out.data(), out.size() - 4, f);
}

inline bool RefusePlanFile(std::string* pstrError, const char* pszWhy)
{
    if (pstrError) *pstrError = pszWhy;
    return false;
}
