// What the effects system offers the objects that carry effects: the 124-byte spawn
// request and the emitter that repeats one at a rate while it runs. The effects themselves
// are not built yet: an emitted effect and the debris of a broken model go to the effects'
// seam (effects/EffectSeams.h), which draws nothing until then.
#pragma once

#include "AnimController.h"

#include <cstdint>

class C3DObject;

// A spawn request of 31 32-bit words: word 0 flags, word 1 kind, words 2-4 the position
// relative to the object, words 8-11 four sizes, words 12-13 two tags, words 17-19 a
// direction, word 20 a further figure. Float words hold their bits.
struct EffectSpawnInfo {
    uint32_t adwWords[31];

    void SetFloat(int nWord, float f);
    float GetFloat(int nWord) const;
};
static_assert(sizeof(EffectSpawnInfo) == 124);

// Repeats its spawn request from its object while its frames move on.
class CEffectEmitter : public CAnimController {
public:
    void Advance(int32_t nAmount) override { m_nCurrent = int32_t(uint32_t(m_nCurrent) + uint32_t(nAmount)); }
    void OnFrameChanged(bool bChanged) override;

    void SetEffect(const EffectSpawnInfo* pInfo) { m_Info = *pInfo; }
    void SetObject(C3DObject* pObject) { m_pObject = pObject; }
    // Frames per second (the controller steps in milliseconds).
    void SetRate(int nPerSecond) { CAnimController::SetRate(float(nPerSecond) / 1000.0f); }

    const EffectSpawnInfo& GetEffect() const { return m_Info; }
    C3DObject* GetObject() const { return m_pObject; }

private:
    EffectSpawnInfo m_Info = {};
    C3DObject* m_pObject = nullptr;
};
