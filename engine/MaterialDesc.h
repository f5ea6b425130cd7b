// The 42-byte description of a material as model files store it (version 9 on):
// packed colours, specular power, ramp size, material flags and the texture name.
#pragma once

#include <cstdint>
#include <cstring>

enum : uint32_t {
    MATF_COLORKEY = 0x4,
    MATF_ALPHA = 0x8,
    MATF_PLAYERCOLOUR = 0x10,
    MATF_ANIMATED = 0x20,
    MATF_CLAMPU = 0x100,
    MATF_CLAMPV = 0x200,
    MATF_MIRRORU = 0x400,
    MATF_MIRRORV = 0x800,
    MATF_DECAL = 0x1000,
};

#pragma pack(push, 1)
struct CMaterialDesc {
    uint32_t m_dwColour;
    uint32_t m_dwSpecular;
    uint32_t m_dwEmissive;
    uint32_t m_dwPower;
    uint32_t m_dwRampSize;
    uint32_t m_dwMaterialFlags;
    uint32_t m_bTextured;
    char m_szTexture[14];

    CMaterialDesc() { Clear(); }
    void Clear()
    {
        std::memset(this, 0, sizeof(*this));
        m_dwColour = 0xFFFFFF;
        m_dwSpecular = 0xFFFFFF;
        m_dwPower = 16;
        m_dwRampSize = 4;
    }
};
#pragma pack(pop)
static_assert(sizeof(CMaterialDesc) == 42);
