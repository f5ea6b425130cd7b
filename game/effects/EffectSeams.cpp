#include "EffectSeams.h"

// Asked by the shell, the front end and the toolkit.

void DrawEffectLists(IDirect3DDevice3*) {}
void AdvanceVertexAnimation(uint32_t) {}
void FreeDebrisTemplates() {}
bool GetDayCycle(float*, float*) { return false; }
void SetDayLength(float) {}
void SetDayTime(float) {}

// Asked by the match session and its slices.

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.
