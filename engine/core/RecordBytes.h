#pragma once
// Little-endian fields of saved records, written and read one by one so a record never depends
// on the compiler's layout of a structure.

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

inline void PutF32(std::vector<uint8_t>& out, float f)
{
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
