// The damage smoke and fire of game objects (CGameObject::UpdateDamageEffects and
// CGameObject::AddFireEffect are defined with them).
#pragma once

// Smoke puffs per second of an object with the ratio r of its hit points left; 0 from 0.5 up
// (the emitter keeps its rate).
int DamageSmokeRate(float r);
