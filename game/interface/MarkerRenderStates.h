// The render states of the markers drawn over the 3D scene (selection markers, the
// selection preview, the look-at marker) and the marker texture they use.
#pragma once

#include "win/d3d.h"

// The selection-marker texture: null until the in-game interface has made it.
extern IDirect3DTexture2* g_pMarkerTexture;

// On: no culling, no fog, additive blending (ONE, ONE) and the marker texture on stage 0.
// Off: culling counter-clockwise, blending off, fog on. Nothing without a device.
void SetMarkerRenderStates(IDirect3DDevice3* pDevice, bool bOn);
