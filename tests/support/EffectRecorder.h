// Records the effects the game objects start (blasts, flashes, splashes ...) into a list
// for as long as it lives; the effects themselves are not built.
#pragma once

#include "effects/EffectEmitter.h"
#include "effects/EffectSeams.h"

#include <vector>

class EffectRecorder final : public ObjectEffectListener {
public:
    explicit EffectRecorder(std::vector<EffectSpawnInfo>& effects) : m_Effects(effects)
    {
        SetObjectEffectListener(this);
    }
    ~EffectRecorder() override { SetObjectEffectListener(nullptr); }
    EffectRecorder(const EffectRecorder&) = delete;
    EffectRecorder& operator=(const EffectRecorder&) = delete;

    void SpawnEffect(const EffectSpawnInfo* pInfo) override { m_Effects.push_back(*pInfo); }

private:
    std::vector<EffectSpawnInfo>& m_Effects;
};
