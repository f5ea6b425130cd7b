// The keyframe tracks of the top-down map's pings (Ping_Key and Ping_Style live with the map):
// a style is a track of keys (time in seconds since the ping started -> colour, size and
// rotation) and a texture; the ping pass interpolates the key of a ping's age and draws one
// additive textured quad with it.
#pragma once

#include "interface/map/TopdownMap.h"

#include <cstdint>

// lo + (hi - lo) x f for colour, size and rotation, f held to 0..1; the result is valid.
Ping_Key Ping_Key_Lerp(const Ping_Key& lo, const Ping_Key& hi, float f);

// The key of a style at time t (already held to its range): cleared when there is no pair of
// keys around t (before the first key, at or after the last, a style of one key or none),
// else the keys' interpolation.
Ping_Key PingKeyAt(const Ping_Style& style, float t);

// The 32-bit diffuse colour of a ping's key: with its own colour (bHasColour) the ping's
// base colour scaled by the key colour's length relative to white's, held to 0..1; else the
// key's colour as it stands. Each channel is taken at 0.65 and truncated; alpha is opaque.
uint32_t PingDiffuse(const Ping_Key& key, bool bHasColour, const Vec3& vBase);
