// The render states of the markers drawn over the 3D scene (selection markers, the
// selection preview, the look-at marker) and the marker texture they use.
#pragma once

#include "win/d3d.h"

// The selection box's texture: null until the in-game interface has made it.
extern IDirect3DTexture2* g_pMarkerTexture;

// On: no culling, no material, no fog, z writes on, additive blending (ONE, ONE), the flat
// white texture on stages 0 and 1 and the main view's viewport current. Off: culling
// counter-clockwise, blending off, z writes on, fog on. Nothing without a device.
void SetMarkerRenderStates(IDirect3DDevice3* pDevice, bool bOn);
