// What the effects system offers the objects that carry effects: the 124-byte spawn
// request, the emitter that repeats one at a rate while it runs, and the debris of a
// broken model. The effects themselves are not built yet: their owner installs
// g_EffectHooks at start-up; without hooks nothing is spawned or drawn.
#pragma once

#include "AnimController.h"

#include <cstdint>

class C3DModel;
class C3DObject;
class CLandscape;

// A spawn request of 31 32-bit words: word 0 flags, word 1 kind, words 2-4 the position
// relative to the object, words 8-11 four sizes, words 12-13 two tags, words 17-19 a
// direction, word 20 a further figure. Float words hold their bits.
struct EffectSpawnInfo {
    uint32_t adwWords[31];

    void SetFloat(int nWord, float f);
    float GetFloat(int nWord) const;
};
static_assert(sizeof(EffectSpawnInfo) == 124);

struct EffectHooks {
    // One effect of the emitter's request at its object.
    void (*pfnEmit)(const EffectSpawnInfo* pInfo, C3DObject* pObject) = nullptr;
    // Breaks the object's model into flying fragments.
    void (*pfnSpawnDebris)(C3DObject* pObject, uint32_t dwTime, CLandscape* pLandscape, const float afSize[2],
                           int nFlags, float f1, float f2, float f3) = nullptr;
    // The break-up pieces of a model, made once per model and released with it.
    void (*pfnPrepareDebrisModel)(C3DModel* pModel, int nFragments) = nullptr;
    void (*pfnReleaseDebrisModel)(C3DModel* pModel) = nullptr;
};
extern EffectHooks g_EffectHooks;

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

void SpawnDebris(C3DObject* pObject, uint32_t dwTime, CLandscape* pLandscape, const float afSize[2], int nFlags,
                 float f1, float f2, float f3);
void PrepareDebrisModel(C3DModel* pModel, int nFragments);
void ReleaseDebrisModel(C3DModel* pModel);
