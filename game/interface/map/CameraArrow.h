// The main camera's arrow on the top-down map and the frame of the map's view area.
#pragma once

#include "3dmath.h"

struct RECT;

// The arrow's four corners in the world: the tip at the camera, the wings along its right
// axis and back along whichever of its up and forward axes lies nearer to the ground plane
// (forward on a tie), at fHeight. A camera whose chosen axis has no ground part gives an
// arrow folded onto its right axis.
void CameraArrowCorners(const C3DMatrix& mCamera, float fHeight, Vec3 aOut[4]);
extern const uint16_t g_aCameraArrowIndices[6];

// The screen frame (left, right, top, bottom) of the map's view area in the viewport
// (left, top, right, bottom): the rectangle the shown part (vx by vz world units, centred
// on (cx, cz)) takes when the whole landscape, fWidth wide and its origin in the middle,
// fills the viewport. False, with nothing set, for an empty viewport, a landscape without
// width or a shown part that is not finite.
bool ViewAreaFrame(const RECT& rcViewport, float fWidth, float vx, float vz, float cx, float cz, float aOut[4]);
