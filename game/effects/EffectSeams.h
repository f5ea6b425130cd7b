// What the game asks of the visual effects before they are built.
// Each function here stands in for the part of the game that will own it: its body is what the
// game does until that part is built, and the work that builds it replaces the body; no caller
// changes.
#pragma once

#include <cstdint>

// Asked by the shell, the front end and the toolkit.

struct IDirect3DDevice3;

// The render's effects pass after the main view (the four effect lists), the landscape's
// vertex animation, the debris templates freed at the program's end, and the day cycle as the
// developer console changes it (length and time of day in minutes; false while there is no cycle).
void DrawEffectLists(IDirect3DDevice3* pDevice);
void AdvanceVertexAnimation(uint32_t dwNow);
void FreeDebrisTemplates();
bool GetDayCycle(float* pfLengthMinutes, float* pfTimeMinutes);
void SetDayLength(float fMinutes);
void SetDayTime(float fMinutes);

// Asked by the match session and its slices.

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.
