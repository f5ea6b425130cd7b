// The short light of an explosion, a muzzle flash or a flame: a point light carried by a
// scene node that moves and changes its range over the effect's time, then goes out.
#pragma once

#include "LightDesc.h"
#include "LightObject.h"

#include <cstdint>
#include <vector>

struct EffectSpawnInfo;

class CEffectLight : public C3DLightObject {
public:
    CEffectLight();
    ~CEffectLight() override;
    void Prerender() override;
    int Render() override { return 1; }

    CLightDesc m_StartDesc;
    CLightDesc m_EndDesc;
    uint32_t m_dwElapsed = 0;
    uint32_t m_dwDuration = 0;
    uint32_t m_dwLastTime = 0;
};

// Every live flash in creation order (each is also a child of its landscape tile, which owns
// it as a node; a flash that goes with its tile leaves this list itself).
extern std::vector<CEffectLight*> g_EffectLights;

// Flashes lit at once at most; a request beyond them gets its sprite without a flash.
constexpr int kMaxLitFlashes = 8;
// The frame rate at or below which no flash is made.
constexpr float kFlashMinFrameRate = 8.0f;

// The flash's time in milliseconds for a request (timed mode: its last frame; else its
// frames at its rate).
uint32_t LightFlashDuration(const EffectSpawnInfo* pInfo);
// Makes the flash of a request with bit 0x100; returns it or null.
CEffectLight* AddLightFlash(const EffectSpawnInfo* pInfo);
// Deletes the flashes that have gone out, or all of them.
void RemoveFinishedLightFlashes(bool bAll);
