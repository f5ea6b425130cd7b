// The engine's preview view (view 1 with its own camera), which the camouflage preview and
// the landscape preview take over in turn: the one whose view set-up ran last owns it.
#pragma once

#include "win/windows.h"

class C3DObject;

constexpr int kPreviewViewIndex = 1;

// Gives view 1 the screen rectangle, its camera (reset to its default view), the scene
// root and a projection from fNear to fFar whose depth is scaled by the main view's far
// distance over fFar; the view is made first when the display has none yet.
void TakePreviewView(const RECT& rcScreen, C3DObject* pRoot, float fNear, float fFar);
// The view is switched off and loses its scene, when it still shows that root.
void ReleasePreviewView(const C3DObject* pRoot);
