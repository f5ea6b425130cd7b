// The unit markers of the top-down map: a flat shape per unit kind, turned to the unit's
// heading and sized from its bounding radius, drawn as a shadow layer in a health colour and
// a front layer in the owner's colour (white for highlighted and selected units). Every drawn
// marker is recorded for the map's pick.
#pragma once

#include <cstdint>

class C3DObject;
class CGameObject;

// How a unit's marker is drawn: size, height, the owner colour's factor and the yaw.
struct Unit_Marker_Look {
    float fSize;
    float fHeight;
    float fColourFactor;
    float fYaw;
};

// The look of a unit of Type and State words T and S and bounding radius r over a landscape
// whose top is fTop, facing fYaw; a turret's own yaw (pTurretYaw, null without a turret node)
// turns units whose marker follows their turret.
Unit_Marker_Look UnitMarkerLook(uint32_t T, uint32_t S, float fRadius, float fTop, float fYaw,
                                const float* pTurretYaw);
// Whether the unit's marker follows its turret.
bool MarkerFollowsTurret(uint32_t T);
// The node whose yaw such a marker takes: the unit's first child drawn with a model (its
// turret), past the head lights and other nodes without a model; null without one.
const C3DObject* MarkerTurretNode(const CGameObject* pUnit);

// The front layer's owner colour (packed owner colour with red in the low byte, scaled by k,
// as opaque 0xAARRGGBB) and the shadow's health colour from the hit points (a maximum of 0
// counts as no health).
uint32_t MarkerOwnerColour(uint32_t dwPacked, float k);
uint32_t MarkerHealthColour(uint32_t dwCurrent, uint32_t dwMaximum);

// The visible rectangle {min x, max x, min z, max z} widened: every bound moves away from
// the world origin by a tenth of its distance to it.
void WidenDrawRect(float aRect[4]);

// The shadow layer's offset from the front layer: right and up on the map by d, down by 6.
float MarkerShadowOffset(uint32_t T);
constexpr float kMarkerShadowDepth = 6.0f;
