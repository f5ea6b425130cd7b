// Tunnels on the top-down map: every tunnel section the local player knows of as a grey strip
// 20 units wide, and the units travelling inside as markers moving along the strips.
#pragma once

#include "3dmath.h"

// The heading of a section's direction d in the ground plane: the angle from +z toward +x,
// 0 .. 2 pi; 0 for a direction without ground length or one that is not finite.
float TunnelHeading(const Vec3& d);
// The pitch of d: arcsine(-d.y / |d|); 0 for a direction of no length or not finite.
float TunnelPitch(const Vec3& d);

// The world matrix of a strip: RotY(heading) then the move to the section's start.
C3DMatrix TunnelStripMatrix(const Vec3& vStart, float fHeading);
