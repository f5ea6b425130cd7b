// What the top-down map's frame computes that its tests read: the map's ambient light from
// the day's (red in the low byte) and the view of the camera above a centre; and what the
// map's passes share: the landscape's box and their render states.
#pragma once

#include "3dmath.h"

#include "win/d3d.h"

#include <cstdint>

// Each of the day's channels at 0.8, held to 0.1..1, as opaque 0xAARRGGBB.
uint32_t TopdownAmbient(uint32_t dwDay);
// The terrain's world matrix: the preview model's box (vMin..vMax, the model's own units: the
// starter previews are 120 units across, made for the landscape selection) stretched onto the
// landscape's box in x and z, the heights by the across scale. A preview without extent or
// with a non-finite one keeps the arena's scale fArenaScale in x and z.
C3DMatrix TopdownTerrainMatrix(const Vec3& vMin, const Vec3& vMax, float fMinX, float fMaxX, float fMinZ, float fMaxZ,
                               float fArenaScale);
// The inverse of RotX(pi / 2) x T(cx, 1000, cz): world +x to screen right, +z up.
C3DMatrix TopdownViewMatrix(float cx, float cz);

// The current landscape's bounding box: minimum and maximum x and z, and its top (maximum y),
// the base height of every overlay of the map. False without a landscape.
bool GetMapLandscapeBox(float* pMinX, float* pMaxX, float* pMinZ, float* pMaxZ, float* pTop);

// A render state of the map's passes set, a failure reported with the call's text and line.
void SetTopdownState(IDirect3DDevice3* D, int nLine, const char* pszCall, D3DRENDERSTATETYPE state, DWORD dwValue);
// Additive blending of the passes: alpha blending on, then source and destination blend one.
void SetTopdownAdditive(IDirect3DDevice3* D, int nLine);
