// The 42-byte description of a material as model files store it (version 9 on):
// packed colours, specular power, ramp size, material flags and the texture name.
#pragma once

#include <cstdint>
#include <cstring>
#include <strings.h>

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
    MATF_DOUBLESIDED = 0x2000,
    MATF_SHARETEXTURE = 0x4000,
    MATF_ZWRITE = 0x8000,
    MATF_ADDITIVE = 0x10000,
    MATF_PLAYERTEXTURE = 0x20000,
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
    // The texture name as a terminated string (the stored field need not hold a NUL).
    void GetTextureName(char (&szName)[sizeof(m_szTexture) + 1]) const
    {
        std::memcpy(szName, m_szTexture, sizeof(m_szTexture));
        szName[sizeof(m_szTexture)] = '\0';
    }
    // Two descriptions make the same material when their colours agree (or both take
    // the player's colour) and both have no texture or the same texture name, compared
    // without case. Specular, emissive, power, ramp size and other flags do not count.
    bool Matches(const CMaterialDesc& other) const
    {
        const bool bPlayer = (m_dwMaterialFlags & MATF_PLAYERCOLOUR) != 0;
        const bool bOtherPlayer = (other.m_dwMaterialFlags & MATF_PLAYERCOLOUR) != 0;
        if (bPlayer != bOtherPlayer)
            return false;
        if (!bPlayer && (m_dwColour & 0xFFFFFF) != (other.m_dwColour & 0xFFFFFF))
            return false;
        if (!m_bTextured || !other.m_bTextured)
            return !m_bTextured && !other.m_bTextured;
        char szA[sizeof(m_szTexture) + 1], szB[sizeof(m_szTexture) + 1];
        GetTextureName(szA);
        other.GetTextureName(szB);
        return strcasecmp(szA, szB) == 0;
    }
};
#pragma pack(pop)
static_assert(sizeof(CMaterialDesc) == 42);
