// The top-down map's marker library: the map's colour of each player, the flat marker shape
// of each unit kind, the colour of each resource kind's disc texture and the keyframed styles
// of the pings. The map builds it once per level and its passes only read it.
#pragma once

#include "interface/map/TimedPings.h"

#include "3dmath.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A flat triangle list in the plane y = 0 for a unit of size 1, nose toward +z.
using Marker_Shape = std::vector<Vec3>;

// A player's packed colour (red in the low byte) as the map shows it: the hue kept, the
// saturation x 0.53 (at most 1), the brightness 0.95.
Vec3 MapPlayerColour(uint32_t dwPacked);

// The shapes of the unit kinds by full type code, and the shape of every other code. Entries
// already in the map are kept for the five codes that draw nothing, replaced for the others.
void FillMarkerShapes(std::map<uint32_t, Marker_Shape>* pShapes, Marker_Shape* pDefault);

// The fill colour (0xAARRGGBB) of the disc texture of resource kinds 0..10; 0 outside.
constexpr int kMapResourceKinds = 11;
uint32_t MapResourceColour(int nKind);

// The converter of a 32-bit ARGB colour into the raw pixel value of a surface whose red,
// green, blue and alpha masks are given (each channel keeps its top bits).
uint32_t ArgbToPixel(uint32_t dwArgb, uint32_t dwRedMask, uint32_t dwGreenMask, uint32_t dwBlueMask,
                     uint32_t dwAlphaMask);

// The ping kinds the map registers (0..58) and, for each, the pictures and keys of its styles
// in list order. A texture is named by its picture's file name.
constexpr int kPingKinds = 59;
struct Ping_Style_Def {
    const char* pszTexture;
    Ping_Style::Keys keys;
};
std::vector<Ping_Style_Def> PingStylesOfKind(int nKind);
// The texture a ping picture names: the level's flare and head-light textures, the effects'
// others (null while none is loaded).
IDirect3DTexture2* PingTexture(const char* pszPicture);
