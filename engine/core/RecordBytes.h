#pragma once
// Little-endian fields of saved records, written and read one by one so a record never depends
// on the compiler's layout of a structure.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

inline void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

inline void PutI32(std::vector<uint8_t>& out, int32_t v) { PutU32(out, uint32_t(v)); }

inline void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Where the floats of a record lie, for the tests that damage them one by one: while a list is
// set here, PutF32 notes the vector and the offset of each float it writes.
struct WrittenFloat {
    const std::vector<uint8_t>* pOut;
    size_t nAt;
};
inline std::vector<WrittenFloat>*& WrittenFloatsList()
{
    static std::vector<WrittenFloat>* s_pList = nullptr;
    return s_pList;
}

inline void PutF32(std::vector<uint8_t>& out, float f)
{
    if (std::vector<WrittenFloat>* pList = WrittenFloatsList())
        pList->push_back(WrittenFloat{&out, out.size()});
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(out, v);
}

inline uint32_t GetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline float GetF32(const uint8_t* p)
{
    const uint32_t v = GetU32(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// A saved record never holds a number that is not finite (NaN or an infinity): no value of the
// world is one, and a CRC-32 does not find one that a writer wrote. The readers of saved records
// take their floats through GetFiniteF32, which refuses such a number and notes that it did, so
// that the reader of a whole saved game can say why it refuses the file.
inline bool& NonFiniteNumberNoted()
{
    static thread_local bool s_bNoted = false;
    return s_bNoted;
}

inline bool GetFiniteF32(const uint8_t* p, float* pOut)
{
    const float f = GetF32(p);
    if (!std::isfinite(f)) {
        NonFiniteNumberNoted() = true;
        return false;
    }
    *pOut = f;
    return true;
}

// Checks the floats of a record at p, nCount of them nStride bytes apart, without reading them
// out (a check pass).
inline bool AreFiniteF32(const uint8_t* p, int nCount, size_t nStride = 4)
{
    float f = 0.0f;
    for (int i = 0; i < nCount; ++i)
        if (!GetFiniteF32(p + size_t(i) * nStride, &f))
            return false;
    return true;
}
