#include "EffectSeams.h"

// Asked by the shell, the front end and the toolkit.

// Asked by the match session and its slices.

namespace {
CMatchEffectsStandIn* s_pMatchEffectsStandIn = nullptr;
} // namespace

void LoadEffects() {}

void EvaluateLightEnvelopes(uint32_t dwGameTime)
{
    if (s_pMatchEffectsStandIn) s_pMatchEffectsStandIn->EvaluateLightEnvelopes(dwGameTime);
}

void UpdateEffectsSlice()
{
    if (s_pMatchEffectsStandIn) s_pMatchEffectsStandIn->UpdateEffectsSlice();
}

void UpdateNightLightMesh() {}

float GetHourOfDay(uint32_t dwGameTime)
{
    return s_pMatchEffectsStandIn ? s_pMatchEffectsStandIn->GetHourOfDay(dwGameTime) : 12.0f;
}

void SetMatchEffectsStandIn(CMatchEffectsStandIn* pStandIn) { s_pMatchEffectsStandIn = pStandIn; }

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.
