// What the effects system offers the objects that carry effects: the 124-byte spawn
// request and the emitter that repeats one at a rate while it runs.
#pragma once

#include "AnimController.h"
#include "3dmath.h"

#include <cstdint>

class C3DObject;

// Three floats laid out as a Vec3. The request keeps them without a constructor so that its
// named members and its 31 words share one storage; they read and write as a Vec3.
struct EffectVec3 {
    float x, y, z;

    operator Vec3() const { return Vec3(x, y, z); }
    EffectVec3& operator=(const Vec3& v)
    {
        x = v.x;
        y = v.y;
        z = v.z;
        return *this;
    }
};

// Bits of EffectSpawnInfo::m_dwFlags.
enum : uint32_t {
    FX_END_POS = 0x1,
    FX_SIZE = 0x2,
    FX_END_SIZE = 0x4,
    FX_FRAMES = 0x8,
    FX_PINGPONG = 0x10,
    FX_REVERSE_PINGPONG = 0x20,
    FX_LIGHT = 0x100,
    FX_LIGHT_TOO = 0x200,
    FX_LIGHT_END_RANGE = 0x400,
    FX_FRAME_RATE = 0x1000,
    FX_POS_JITTER = 0x10000,
    FX_END_POS_JITTER = 0x20000,
    FX_SIZE_JITTER = 0x40000,
    FX_END_SIZE_JITTER = 0x80000,
    FX_TIMED = 0x10000000,
    FX_STRIP = 0x20000000,
    FX_FLAT = 0x40000000,
    FX_PLANE = 0x80000000,
};

// The spawn request: 31 32-bit words, passed by pointer and copied by its users. The words
// can also be read and written by number (word 0 flags, 1 kind, 2-4 position, 5-7 end
// position, 8-11 sizes, 12-13 frames, 14-16 light, 17-19 axis, 20 frame rate, 21-30 jitter).
struct EffectSpawnInfo {
    union {
        struct {
            uint32_t m_dwFlags;
            int32_t m_nKind;                // 0..10; -1 none
            EffectVec3 m_vPos;
            EffectVec3 m_vEndPos;
            float m_fWidth, m_fHeight;
            float m_fEndWidth, m_fEndHeight;
            int32_t m_nFirstFrame, m_nLastFrame;  // timed mode: the frame shown and the lifetime in ms
            uint32_t m_dwLightColour;       // red in the low byte
            float m_fLightRange;
            float m_fLightEndRange;
            EffectVec3 m_vAxis;
            int32_t m_nFrameRate;
            EffectVec3 m_vPosJitter;
            EffectVec3 m_vEndPosJitter;
            float m_fWidthJitter, m_fHeightJitter;
            float m_fEndWidthJitter, m_fEndHeightJitter;
        };
        uint32_t adwWords[31];
    };

    EffectSpawnInfo() : adwWords{} {}

    void SetFloat(int nWord, float f);
    float GetFloat(int nWord) const;
};
static_assert(sizeof(EffectSpawnInfo) == 124);

// Repeats its spawn request from its object: one spawn per change of frame, one frame per
// period; the owner ticks it with the game clock in milliseconds (rate 1).
class CEffectEmitter : public CAnimController {
public:
    CEffectEmitter();

    void Advance(int32_t nAmount) override;
    void OnFrameChanged(bool bChanged) override;

    void SetEffect(const EffectSpawnInfo* pInfo) { m_Effect = *pInfo; }
    void SetObject(C3DObject* pObject) { m_pObject = pObject; }
    // Spawns per second, 1 to 1000 (a rate outside is taken as the nearest of them).
    void SetRate(int nPerSecond);
    using CAnimController::SetRate;

    const EffectSpawnInfo& GetEffect() const { return m_Effect; }
    C3DObject* GetObject() const { return m_pObject; }
    uint32_t GetPeriod() const { return m_dwPeriod; }

    EffectSpawnInfo m_Effect;
    C3DObject* m_pObject = nullptr;
    uint32_t m_dwPeriod = 66;
};

// Milliseconds per frame of a rate in frames per second, the rate kept within 1..1000.
uint32_t FramePeriod(int nPerSecond);
