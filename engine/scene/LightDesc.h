// The 56-byte description of a light: kind, packed colour (red in the low byte),
// position, direction, range, attenuation and the cone angles in degrees.
#pragma once

#include "3dmath.h"

#include <cstdint>

struct CLightDesc {
    int32_t m_nType;          // 1 point, 2 spot, 3 directional, 4 parallel point
    uint32_t m_dwColour;
    Vec3 m_vPosition;
    Vec3 m_vDirection;
    float m_fRange;
    float m_fAttenuation0;
    float m_fAttenuation1;
    float m_fAttenuation2;
    float m_fTheta;
    float m_fPhi;

    CLightDesc()
        : m_nType(1), m_dwColour(0x808080), m_vPosition(0, 0, 0), m_vDirection(0, 0, 1), m_fRange(100),
          m_fAttenuation0(0), m_fAttenuation1(1), m_fAttenuation2(0), m_fTheta(30), m_fPhi(60)
    {
    }
};
static_assert(sizeof(CLightDesc) == 56);
