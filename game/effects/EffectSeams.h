// What the game asks of the visual effects before they are built.
// Each function here stands in for the part of the game that will own it: its body is what the
// game does until that part is built, and the work that builds it replaces the body; no caller
// changes.
#pragma once

#include <cstdint>

// Asked by the shell, the front end and the toolkit.

// Asked by the match session and its slices.

// The 3D effects of the level, loaded with its armies (nothing without effects).
void LoadEffects();

// The slices' parts of the effects: the light envelopes evaluated for the game time, the 3D
// effects' slice step, and between slices the night-light mesh of the lights to show at night
// (nothing until there are effects).
void EvaluateLightEnvelopes(uint32_t dwGameTime);
void UpdateEffectsSlice();
void UpdateNightLightMesh();

// The hour of the game day (0..24) at a game time, from the sun settings: without a day cycle
// it is always noon.
float GetHourOfDay(uint32_t dwGameTime);

// What a test sets for the parts above that it steers, while the effects are not built: one
// stand-in at a time (null: none).
class CMatchEffectsStandIn {
public:
    virtual ~CMatchEffectsStandIn() = default;
    virtual float GetHourOfDay(uint32_t /*dwGameTime*/) { return 12.0f; }
    virtual void EvaluateLightEnvelopes(uint32_t /*dwGameTime*/) {}
    virtual void UpdateEffectsSlice() {}
};
void SetMatchEffectsStandIn(CMatchEffectsStandIn* pStandIn);

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.
